// The dialog record's readers on fields from outside (a script's "ui.dialog.open" and
// "ui.dialog.set"): the bytes as a decimal number, then as a JSON object made into a dialog of
// every kind whose defaults or adjustments differ, read through every reader under every key, a
// table-of-contents row read back from what it writes, and the find-domain flag of each key.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "app-ui/dialogs/dialog.h"
#include "base/fault.h"
#include "base/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace dialogs = vt::app_ui::dialogs;
  using vt::app_ui::Dialog;
  using Json = vt::base::json::Value;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto d = dialogs::parse_decimal(text); d && std::isfinite(*d)) {
    // The shortest text of the number reads back as the same number.
    VT_CHECK(dialogs::parse_decimal(fmt::format("{}", *d)) == *d, "a number reads back from its text");
  }
  (void)dialogs::humanize(text);
  auto parsed = vt::base::json::parse(text);
  if (!parsed) return 0;
  if (const auto row = vt::app_ui::TocRow::read(*parsed))
    VT_CHECK(vt::app_ui::TocRow::read(row->to_json()) == *row, "a row reads back as written");
  for (const char* id : {"findChange", "footnoteOptions", "frameSize", "pdfExport", "ruby", "x"}) {
    Dialog d = Dialog::make(id, *parsed, dialogs::defaults);
    VT_CHECK(d.fields.is_object(), "the fields are an object");
    VT_CHECK(d.to_json().size() == 2, "the JSON form holds id and fields");
    std::vector<std::string> keys;
    for (auto it = d.fields.begin(); it != d.fields.end(); ++it) keys.push_back(it.key());
    for (const std::string& k : keys) {
      (void)d.b(k);
      (void)d.n(k);
      (void)d.n_as<int>(k);
      (void)d.n_as<std::uint8_t>(k);
      (void)d.s(k);
      (void)d.m(k);
      (void)d.pt(k);
      (void)d.nums<3>(k);
      (void)dialogs::edited(d, k);
      if (const Json* v = d.field(k)) {
        if (const auto row = vt::app_ui::TocRow::read(*v))
          VT_CHECK(vt::app_ui::TocRow::read(row->to_json()) == *row, "a row reads back as written");
        Json copy = *v;
        (void)d.set_field(k, std::move(copy));
      }
    }
  }
  return 0;
}
