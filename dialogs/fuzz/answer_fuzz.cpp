// A dialog tool's output and exit status as the host reads them: the first byte picks the
// request and the status, the rest is the standard output. No fault; a file dialog answers at most
// one path, one of the output's lines and never empty; output over the bound is refused whole; a
// message box answers one of its own buttons.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fault.h"
#include "dialogs/zenity.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace d = vt::dialogs;
  if (size == 0) return 0;
  const std::uint8_t pick = data[0];
  vt::update::process::Outcome outcome;
  outcome.out.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  const int statuses[] = {0, 1, 2, 5, 255, -1};
  outcome.status = statuses[(pick >> 2) % 6];
  outcome.signal = outcome.status < 0 ? 11 : 0;
  const d::Tool tool = (pick & 1) ? d::Tool::kdialog : d::Tool::zenity;
  d::Request request;
  if (pick & 2) {
    d::FileDialog f;
    // Two bits choose the kind: open, several, folder, save.
    f.kind = static_cast<d::Kind>((pick >> 6) & 3);
    if (f.kind == d::Kind::save) f.file_name = "a.pdf";
    request = f;
  } else {
    request = d::Message{"t", "d", static_cast<d::Buttons>((pick >> 5) % 7), d::Level::info, {"One", "Two", "Three"}};
  }
  const d::Answer a = d::answer_of(tool, request, outcome);
  if (const auto* paths = std::get_if<d::answer::Paths>(&a)) {
    const bool many = std::get<d::FileDialog>(request).kind == d::Kind::open_many;
    VT_CHECK(!paths->paths.empty() && (many || paths->paths.size() == 1), "one path unless several were asked");
    for (const std::string& path : paths->paths) {
      VT_CHECK(!path.empty(), "no empty path");
      VT_CHECK(path.find('\n') == std::string::npos, "a path is one line");
      VT_CHECK(outcome.out.find(path) != std::string::npos, "the path came from the output");
    }
    VT_CHECK(outcome.out.size() <= d::k_max_answer, "output over the bound is refused");
  }
  if (const auto* pressed = std::get_if<d::answer::Pressed>(&a)) {
    VT_CHECK(std::holds_alternative<d::Message>(request), "only a message box answers a button");
    bool known = false;
    const auto& m = std::get<d::Message>(request);
    for (std::size_t i = 0; i < d::button_captions(m).size(); ++i) known = known || d::button_at(m, i) == *pressed;
    VT_CHECK(known, "the button is one of the box's own");
  }
  return 0;
}
