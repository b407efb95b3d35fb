// A Find/Change request on arbitrary text: the input is a switch byte, then the find text, the
// change-to text and the story text, split at NUL bytes. Listing, a few Find Next steps and Change
// All run on a document holding the text; whatever they answer, no command contains a fault, the
// document stays sound and a listing stays within its limit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fault.h"
#include "base/json.h"
#include "base/utf8.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/cmd/find/find.h"
#include "engine/families.h"
#include "engine/fuzz/fuzz_input.h"
#include "engine/session.h"

namespace {

void run(const std::uint8_t* data, std::size_t size) {
  namespace engine = vt::engine;
  namespace json = vt::base::json;
  if (size == 0) return;
  const std::uint8_t switches = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string_view fields[3];
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t cut = i < 2 ? rest.find('\0') : std::string_view::npos;
    fields[i] = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  }
  // Text the session would refuse before any command runs is not a request.
  for (std::string_view f : fields)
    if (!vt::base::utf8::is_valid(f)) return;
  static const vt::doc::Document base = vt::doc::make_document(vt::doc::NewDocument{});
  vt::doc::Document d = base;
  const auto made = d.add_text_frame(vt::doc::SpreadRef::doc_spread(0), {36, 36}, {300, 400}, d.default_layer(), "", {});
  // The text as it would arrive from a file, marks and breaks included, with their records.
  d.story_mut(made->second)->insert_raw(0, vt::doc::MarkedText{fields[2]});
  // A reader refuses a document that fails the check (two object marks make two items of one id),
  // so no command ever meets one.
  if (!d.check()) return;
  engine::Session session{engine::command_registry(), engine::program_seams()};
  session.add_document(engine::DocState(std::move(d)));
  const json::Value params{{"find", fields[0]},
                           {"change", fields[1]},
                           {"grep", (switches & 1) != 0},
                           {"caseSensitive", (switches & 2) != 0},
                           {"wholeWord", (switches & 4) != 0},
                           {"first", (switches & 8) != 0},
                           {"scope", (switches & 16) != 0 ? "story" : "document"}};
  // A fault a command contained is still a fault.
  const auto answered = [&](std::string_view id) {
    engine::CmdResult r = session.execute(id, params);
    VT_CHECK(r || r.error().kind != engine::EngineErrorKind::internal, r.error().text());
    return r;
  };
  if (auto listed = answered("find.find"))
    VT_CHECK(listed->size() <= vt::engine::cmd::find::k_max_listed, "a listing stays within its limit");
  for (int i = 0; i < 4; ++i)
    if (auto next = answered("find.next"); !next || next->is_null()) break;
  (void)answered("find.change");
  const auto sound = session.active()->doc->check();
  VT_CHECK(sound.has_value(), "a change leaves the document sound: " + engine::EngineError::from(sound.error()).text());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return vt::engine::fuzz::run_input([&] { run(data, size); });
}
