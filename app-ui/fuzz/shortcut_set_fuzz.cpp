// An import file's bytes as the shortcut import reads them: decoded, read as a printed shortcut
// list, and planned against a keymap of menu commands. Decoding never fails within 8 MB; a set read
// keeps at most 20,000 items of at most 64 shortcuts, each item from a line of the text; the plan
// changes nothing, and its report becomes JSON.
#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>
#include <vector>

#include "app-ui/commands/shortcut_import/import.h"
#include "base/fault.h"
#include "base/json.h"
#include "base/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace si = vt::app_ui::shortcut_import;
  static const vt::keymap::Keymap keymap = [] {
    std::vector<vt::keymap::Bindable> catalogue;
    for (const auto& [id, label, menu, shortcut] :
         {std::tuple{"edit.copy", "Copy", "Edit", "Cmd+C"}, std::tuple{"edit.paste", "Paste", "Edit", "Cmd+V"},
          std::tuple{"view.rulers", "Rulers", "View", "Cmd+R"}, std::tuple{"type.bold", "Bold", "Type", "Shift+Cmd+B"}}) {
      vt::keymap::Bindable b(vt::keymap::CommandRef(id), label, vt::keymap::Scope::app());
      catalogue.push_back(std::move(b).with_default(*vt::keymap::Binding::parse(shortcut)).with_menu({menu, label}));
    }
    return vt::keymap::Keymap(std::move(catalogue), vt::keymap::Scopes{}, vt::keymap::k_build_platform);
  }();
  const auto bytes = std::as_bytes(std::span(data, size));
  const auto text = si::decode(bytes);
  VT_CHECK(text.has_value() == (size <= si::k_max_bytes), "decoding fails only past 8 MB");
  if (!text) return 0;
  VT_CHECK(vt::base::utf8::is_valid(*text), "decoded text is UTF-8");
  VT_CHECK(text->size() <= 3 * size + 3, "decoding grows at most by replacement characters");
  const auto parsed = si::parse(*text);
  if (!parsed) return 0;
  VT_CHECK(parsed->items.size() <= si::k_max_items, "at most 20,000 items are kept");
  std::size_t last = 0;
  for (const si::SetItem& item : parsed->items) {
    VT_CHECK(item.entries.size() <= si::k_max_shortcuts, "at most 64 shortcuts an item");
    VT_CHECK(item.line > last, "items keep their lines' order");
    VT_CHECK(!item.area_index || *item.area_index < parsed->areas.size(), "an item's area exists");
    last = item.line;
  }
  const auto set = si::read_set(*text);
  VT_CHECK(set.has_value(), "a text that parses reads as a set");
  VT_CHECK(set->entries.size() == parsed->items.size() && set->truncated == parsed->truncated,
           "every item becomes an entry");
  const vt::keymap::import::ImportPlan plan = vt::keymap::import::plan(*set, keymap, si::import_options({}));
  vt::keymap::Keymap applied = keymap;
  const vt::keymap::import::ImportReport report = plan.apply(applied);
  const vt::base::json::Value json = si::report_json(report);
  VT_CHECK(json.at("imported") == report.changed.size(), "the report counts what changed");
  return 0;
}
