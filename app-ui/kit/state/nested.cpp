/*
 * Reads and writes the nested interface-state records as JSON. Records with named fields go
 * through one static schema used in both directions, while pairs and hidden panels are written and
 * read by hand. Docking values are accepted whatever they hold: reading brings them to the docking
 * model's written form where that model understands them, and writing goes through the model
 * again. Shortcut overrides are split over two keys by `write_first` and `write_more`, which must
 * agree on which texts count as blank, and `deserialize` joins the two again.
 */
#include "app-ui/kit/state/nested.h"

#include "base/json.h"

#include <algorithm>
#include <unordered_map>

#include "doc/white_space.h"
#include "ui/docking/json.h"

namespace vt::app_ui::state {
namespace json = base::json;
namespace docking = ui::docking;
namespace {

// One fixed error for every mismatch of shape, so the caller learns that nothing matched but not
// which element was at fault.
json::Status no_shape() { return std::unexpected(json::Error{std::string(k_untagged_shape)}); }

}  // namespace

// [SECTION] Stored values

StoredJson::StoredJson() : value_(std::make_shared<const json::Value>()) {}
// Copies the tree once; later copies of the holder share it, which is sound because the tree is
// const.
StoredJson::StoredJson(const json::Value& value) : value_(std::make_shared<const json::Value>(value)) {}
// Copies share one tree, so the pointer test settles most of their comparisons; separately read
// values are compared in depth.
bool operator==(const StoredJson& a, const StoredJson& b) { return a.value_ == b.value_ || *a.value_ == *b.value_; }

namespace {

/// Writes `held` through the docking model's writer, in its key order, when it reads as a `T`;
/// otherwise as it is (`ui_json_text` refuses a state holding such a value).
template <class T>
void write_typed(json::Out& o, const StoredJson& held) {
  // Used only when the read succeeds, so whatever a failed read leaves in `typed` never reaches
  // the output.
  T typed;
  if (docking::read_json(held.value(), typed))
    docking::write_json(o, typed);
  else
    o.value(held.value());
}

/// What reads as a `T` is held in the value tree of its written form, so that a value read from a
/// file equals the one read again after it was written; anything else is held as it is.
template <class T>
StoredJson hold_typed(const json::Value& v) {
  T typed;
  if (docking::read_json(v, typed)) return StoredJson(json::to_value(typed));
  return StoredJson(v);
}

}  // namespace

void write_json(json::Out& o, const Layout& v) { write_typed<docking::Layout>(o, v.json); }
// Always succeeds, so an unreadable layout does not make the enclosing record fail; it is held as
// it came and found later by whoever reads it as a docking layout.
json::Status read_json(const json::Value& v, Layout& out) {
  out.json = hold_typed<docking::Layout>(v);
  return {};
}
void write_json(json::Out& o, const Location& v) { write_typed<docking::Location>(o, v.json); }
json::Status read_json(const json::Value& v, Location& out) {
  out.json = hold_typed<docking::Location>(v);
  return {};
}

// [SECTION] Screen mode and PDF export settings

std::span<const base::EnumName<ScreenMode>> enum_names(ScreenMode) {
  // Static because the returned span points at the table, which must outlive the call. The unnamed
  // parameter only selects the overload.
  static constexpr base::EnumName<ScreenMode> names[] = {{ScreenMode::normal, "normal"},
                                                         {ScreenMode::preview, "preview"},
                                                         {ScreenMode::bleed, "bleed"},
                                                         {ScreenMode::slug, "slug"},
                                                         {ScreenMode::presentation, "presentation"}};
  return names;
}

namespace {
const json::Record<PdfExportSettings>& pdf_export_schema() {
  using P = PdfExportSettings;
  // Built once, on the first call, and shared by reading and writing, so a key cannot differ
  // between the two. Changing a key here makes files holding the old one fall back to that field's
  // default.
  static const auto s = json::Record<P>("PdfExportSettings")
                            .field("preset", &P::preset)
                            .field("standard", &P::standard)
                            .field("compressImages", &P::compress_images)
                            .field("flatten", &P::flatten)
                            .field("spreads", &P::spreads)
                            .field("bleed", &P::bleed)
                            .field("marksCrop", &P::marks_crop)
                            .field("marksBleed", &P::marks_bleed)
                            .field("marksPageInfo", &P::marks_page_info)
                            .field("marksWeight", &P::marks_weight)
                            .field("marksOffset", &P::marks_offset)
                            .field("tagged", &P::tagged);
  return s;
}
}  // namespace

void write_json(json::Out& o, const PdfExportSettings& v) { pdf_export_schema().write(o, v); }
json::Status read_json(const json::Value& v, PdfExportSettings& out) { return pdf_export_schema().read(v, out); }

// [SECTION] Floating panels and hidden panels

void write_json(json::Out& o, const FloatingPanel& v) {
  o.begin_array();
  o.string(v.panel);
  json::write(o, v.position);
  o.end_array();
}
json::Status read_json(const json::Value& v, FloatingPanel& out) {
  static constexpr std::string_view expected = "a tuple of size 2";
  if (!v.is_array()) return std::unexpected(json::invalid_type(v, expected));
  // Checked before indexing: `["tabs", [10, 20]]` passes, while a third element is refused rather
  // than ignored.
  if (v.size() != 2) return std::unexpected(json::invalid_length(v.size(), expected));
  // Filled apart from `out`, so a failure in either element leaves the caller's panel as it was.
  FloatingPanel r;
  if (auto s = json::Codec<std::string>::read(v[0], r.panel); !s) return s;
  if (auto s = json::Codec<std::array<float, 2>>::read(v[1], r.position); !s) return s;
  out = std::move(r);
  return {};
}

void HiddenPanels::insert(std::string id, Location location) {
  // Must come before the append, which moves `id` away. It also sends a known id to the end:
  // inserting "a" into a, b gives b, a.
  remove(id);
  entries_.emplace_back(std::move(id), std::move(location));
}

// The pointer leads into `entries_`, so it holds only until the next insertion, removal or
// clearing.
const Location* HiddenPanels::get(std::string_view id) const {
  for (const auto& [k, v] : entries_)
    if (k == id) return &v;
  return nullptr;
}

// `id` must not view a string inside `entries_`, since erasing moves later entries over earlier
// ones while the comparison still runs.
void HiddenPanels::remove(std::string_view id) {
  std::erase_if(entries_, [&](const auto& e) { return e.first == id; });
}

// Returns copies, so the ids stay usable while panels are inserted or removed.
std::vector<std::string> HiddenPanels::keys() const {
  std::vector<std::string> r;
  r.reserve(entries_.size());
  for (const auto& e : entries_) r.push_back(e.first);
  return r;
}

void write_json(json::Out& o, const HiddenPanels& v) {
  // An array of pairs keeps the insertion order, which an object would replace with its own key
  // order.
  o.begin_array();
  for (const auto& [id, location] : v.entries()) {
    o.begin_array();
    o.string(id);
    write_json(o, location);
    o.end_array();
  }
  o.end_array();
}

json::Status read_json(const json::Value& v, HiddenPanels& out) {
  // Inserting pair by pair gives each id its last location at the place of its last pair. A file
  // holds many pairs, so that order is built at once: each pair survives when no later pair names
  // its id.
  std::vector<std::pair<std::string_view, const json::Value*>> pairs;
  if (v.is_array()) {
    pairs.reserve(v.size());
    for (const auto& e : v) {
      // The tests run left to right, so elements are indexed only once `e` is known to be an array
      // of two.
      if (!e.is_array() || e.size() != 2 || !e[0].is_string()) return no_shape();
      pairs.emplace_back(e[0].get_ref<const std::string&>(), &e[1]);
    }
  } else if (v.is_object()) {
    pairs.reserve(v.size());
    for (const auto& [id, location] : v.items()) pairs.emplace_back(id, &location);
  } else {
    return no_shape();
  }
  std::unordered_map<std::string_view, std::size_t> last;
  // Later indices overwrite earlier ones: for the ids a, b, a this leaves a at 2 and b at 1, so
  // the loop below skips index 0 and yields b, a.
  for (std::size_t i = 0; i < pairs.size(); ++i) last[pairs[i].first] = i;
  HiddenPanels r;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (last[pairs[i].first] != i) continue;
    Location location;
    if (!read_json(*pairs[i].second, location)) return no_shape();
    r.entries_.emplace_back(std::string(pairs[i].first), std::move(location));
  }
  out = std::move(r);
  return {};
}

// [SECTION] Saved workspaces

namespace {
const json::Record<SavedWorkspace>& saved_workspace_schema() {
  using W = SavedWorkspace;
  // The function after a member tells when its key is left out of the output: it returns true for
  // an absent, empty or false value.
  static const auto s =
      json::Record<W>("SavedWorkspace")
          .field("name", &W::name)
          .field("controlBar", &W::control_bar)
          .field("taskBar", &W::task_bar)
          .field("taskBarPin", &W::task_bar_pin)
          .field("toolsDoubleColumn", &W::tools_double_column)
          .field("dockTab", &W::dock_tab)
          .field("dockExpanded", &W::dock_expanded)
          .field("openPanel", &W::open_panel)
          .field("floating", &W::floating)
          .field("docking", &W::docking, [](const std::optional<Layout>& d) { return !d; })
          .field("dockingHidden", &W::docking_hidden, [](const HiddenPanels& h) { return h.is_empty(); })
          .field("iconGroups", &W::icon_groups, [](const std::optional<IconGroups>& g) { return !g; })
          .field("keepPanels", &W::keep_panels, [](bool keep) { return !keep; })
          .field("hiddenMenuItems", &W::hidden_menu_items,
                 [](const std::optional<std::vector<std::string>>& items) { return !items; });
  return s;
}
}  // namespace

void write_json(json::Out& o, const SavedWorkspace& v) { saved_workspace_schema().write(o, v); }
json::Status read_json(const json::Value& v, SavedWorkspace& out) { return saved_workspace_schema().read(v, out); }

// [SECTION] Shortcut overrides

namespace saved_shortcuts {

bool is_blank(std::string_view text) { return doc::trim_white_space(text).empty(); }

namespace {
// The views point into `texts`, which must outlive the result. Trimming only decides what is
// blank; a kept text retains its outer white space.
std::vector<std::string_view> non_blank(const std::vector<std::string>& texts) {
  std::vector<std::string_view> r;
  for (const auto& t : texts)
    if (!is_blank(t)) r.push_back(t);
  return r;
}
}  // namespace

void write_first(json::Out& o, const Overrides& overrides) {
  o.begin_object();
  for (const auto& [key, texts] : overrides.entries()) {
    const auto kept = non_blank(texts);
    o.key(key);
    // A key with only blank texts is still written, with an empty text, so that the key itself is
    // not lost.
    o.string(kept.empty() ? std::string_view() : kept.front());
  }
  o.end_object();
}

void write_more(json::Out& o, const Overrides& overrides) {
  o.begin_object();
  for (const auto& [key, texts] : overrides.entries()) {
    const auto kept = non_blank(texts);
    if (kept.size() < 2) continue;
    o.key(key);
    o.begin_array();
    // Starts at 1 because `write_first` has stored text 0: the texts "", "X", "Y" give "X" there
    // and ["Y"] here.
    for (std::size_t i = 1; i < kept.size(); ++i) o.string(kept[i]);
    o.end_array();
  }
  o.end_object();
}

// Uses the same limit as `write_more`, so it is true exactly when that function would write an
// empty object, including when there are no overrides.
bool no_more(const Overrides& overrides) {
  return std::ranges::all_of(overrides.entries(), [](const auto& e) { return non_blank(e.second).size() < 2; });
}

Overrides deserialize(const json::Value& object) {
  // Static so that `member` can return a reference to it when the key is missing or `object` is
  // not an object.
  static const json::Value empty = json::Value::object();
  const auto member = [&](std::string_view key) -> const json::Value& {
    if (!object.is_object()) return empty;
    const auto it = object.find(key);
    return it == object.end() ? empty : *it;
  };
  Overrides first = Overrides::read(member(k_first_key));
  const Overrides more = Overrides::read(member(k_more_key));
  for (const auto& [key, texts] : more.entries()) {
    const auto* held = first.get(key);
    if (!held) continue;
    // A copy, because `held` points into `first`, which the insertion below changes.
    std::vector<std::string> merged = *held;
    for (const auto& t : texts) {
      // The texts of "shortcuts" come first and count towards the limit: one held text and 16
      // further ones keep 16, and the last is dropped.
      if (merged.size() == k_max_binding_texts) break;
      merged.push_back(t);
    }
    first.insert(key, std::move(merged));
  }
  return first;
}

}  // namespace saved_shortcuts

// [SECTION] Views

namespace {
const json::Record<View>& view_schema() {
  static const auto s =
      json::Record<View>("View")
          .field("zoom", &View::zoom)
          .custom(
              "origin",
              [](json::Out& o, const View& v) {
                o.begin_object();
                o.key("x");
                o.number(v.origin[0]);
                o.key("y");
                o.number(v.origin[1]);
                o.end_object();
              },
              [](const json::Value& value, View& v) -> json::Status {
                if (!value.is_object()) return std::unexpected(json::invalid_type(value, "struct Point"));
                for (std::size_t i = 0; i < 2; ++i) {
                  const auto it = value.find(i == 0 ? "x" : "y");
                  // Both coordinates are required once "origin" is given; with both missing, the
                  // error names "x".
                  if (it == value.end()) return std::unexpected(json::missing_field(i == 0 ? "x" : "y"));
                  if (auto s = json::Codec<double>::read(*it, v.origin[i]); !s) return s;
                }
                return {};
              })
          .field("fitted", &View::fitted)
          .field("rotation", &View::rotation);
  return s;
}
}  // namespace

void write_json(json::Out& o, const View& v) { view_schema().write(o, v); }
json::Status read_json(const json::Value& v, View& out) { return view_schema().read(v, out); }

}  // namespace vt::app_ui::state
