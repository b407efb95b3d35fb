// The New Document dialog's model on fields from outside (a script's "ui.dialog.open" and
// "ui.dialog.set"): the argument object of "file.new" keeps its counts and lengths in range for
// any fields, a dialog the validity check passes sends a size, every unit change and arrow step
// leaves readable measures readable, and the recent list's reading of the stored form never fails
// on what `params` builds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app-ui/dialogs/dialog.h"
#include "app-ui/dialogs/new_document/model.h"
#include "base/fault.h"
#include "base/json.h"
#include "doc/new_document.h"
#include "geom/units.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace nd = vt::app_ui::new_document;
  namespace dialogs = vt::app_ui::dialogs;
  using vt::app_ui::Dialog;
  using Json = vt::base::json::Value;
  auto parsed = vt::base::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  Dialog d = Dialog::make("newDocument", std::move(*parsed), dialogs::defaults);
  const Json p = nd::params(d);
  for (const std::string_view key : nd::k_count_keys) {
    const Json& c = p[std::string(key)];
    VT_CHECK(c.is_number_integer() && c.get<std::int64_t>() >= 1 && c.get<std::int64_t>() <= 9999,
             "counts are sent within 1 .. 9999");
  }
  VT_CHECK(p["gutter"].is_number() && p["gutter"].get<double>() >= 0.0, "the gutter is sent at least 0");
  for (const char* side : {"top", "bottom", "inside", "outside"})
    VT_CHECK(p["margins"][side].get<double>() >= 0.0, "margins are sent at least 0");
  const bool valid = !nd::invalid_field(d);
  if (valid && d.field("width") && d.field("height"))
    VT_CHECK(p["width"].is_number() && p["height"].is_number(), "a valid dialog sends its size");
  // What a preset stores and a recent entry reads: no nulls, and it reads as settings.
  const Json stored = nd::stored_params(d);
  for (auto it = stored.begin(); it != stored.end(); ++it) VT_CHECK(!it->is_null(), "no null is stored");
  vt::doc::NewDocument settings;
  (void)vt::doc::read_json(stored, settings);
  // Unit changes and arrow steps keep what reads readable.
  for (const vt::geom::Unit u : vt::geom::k_all_units) {
    Dialog copy = d;
    nd::set_units(copy, u);
    for (const std::string_view key : nd::k_measure_keys)
      if (nd::measure(d, key)) VT_CHECK(nd::measure(copy, key).has_value(), "a readable measure stays readable");
  }
  for (const std::string_view key : nd::k_measure_keys) {
    for (const int dir : {-1, 1}) {
      Dialog copy = d;
      nd::nudge(copy, key, nd::Kind::measure, dir, 1.0);
      const auto v = nd::measure(copy, key);
      // Within what the unit's text keeps of a length.
      VT_CHECK(v && *v >= 1.0 - 0.05 && *v <= nd::k_max_measure + 0.05, "an arrow step stays within its limits");
    }
  }
  for (const std::string_view key : nd::k_count_keys) {
    Dialog copy = d;
    nd::nudge(copy, key, nd::Kind::count, 1, 1.0);
    const auto v = copy.n(key);
    VT_CHECK(v && *v >= 1.0 && *v <= 9999.0, "a count step stays within 1 .. 9999");
  }
  (void)nd::fields_for(settings);
  return 0;
}
