/*
 * Maps the interface state to and from its stored JSON. One schema, built on first use, serves
 * both directions: the writer walks it in declared order, and the reader fills a fresh record from
 * it, rebuilds the shortcut overrides from the whole object and only then replaces the caller's
 * state. The Pages panel's options pass through as raw JSON with only their outer kind checked.
 * The defaults for those options and for the scripts are defined here too, so they decide what a
 * file without those keys reads as.
 */
#include "app-ui/kit/state/ui_state.h"

#include "base/json.h"
#include "keymap/files.h"

namespace vt::app_ui::state {
namespace json = base::json;

// The unnamed argument only selects the overload; its value is never looked at. The texts are what
// the file stores, so changing one makes files that hold the old text fail the whole read.
std::span<const base::EnumName<Brightness>> enum_names(Brightness) {
  // Static storage is needed because the returned span only points at the array; a plain local
  // would be gone once the function returns.
  static constexpr base::EnumName<Brightness> names[] = {{Brightness::dark, "Dark"},
                                                         {Brightness::medium_dark, "MediumDark"},
                                                         {Brightness::medium_light, "MediumLight"},
                                                         {Brightness::light, "Light"},
                                                         {Brightness::high_contrast, "HighContrast"}};
  return names;
}

std::span<const base::EnumName<DisplayQuality>> enum_names(DisplayQuality) {
  static constexpr base::EnumName<DisplayQuality> names[] = {
      {DisplayQuality::fast, "fast"}, {DisplayQuality::typical, "typical"}, {DisplayQuality::high, "high"}};
  return names;
}

// [SECTION] Held neighbour values

namespace {

/// Writes `held` as stored, unless it is `fallback`, which is written with its keys in `order`.
void write_held(json::Out& o, const StoredJson& held, const StoredJson& fallback,
                std::span<const std::string_view> order) {
  // A value that differs in any way is written whole, with no defaults merged in: a held
  // {"pageSize": "large"} comes out with that single key.
  if (!(held == fallback)) {
    o.value(held.value());
    return;
  }
  o.begin_object();
  // The order comes from this list, not from the stored value. A key of the fallback that is
  // missing from the list would silently be left out of the text.
  for (const auto key : order) {
    o.key(key);
    o.value(fallback.value().at(std::string(key)));
  }
  o.end_object();
}

// Must name the same seven keys as the default value below, since the writer looks each of them up
// there.
constexpr std::string_view k_panel_option_keys[] = {"pageSize",        "pageThumbnails", "parentSize", "parentThumbnails",
                                                    "parentsVertical", "pagesOnTop",     "resize"};
// Built once and shared: the constructor starts from it and the writer compares against it, so
// untouched options are recognised as the default.
const StoredJson& default_panel_options() {
  static const StoredJson v(json::Value{{"pageSize", "medium"},
                                        {"pageThumbnails", true},
                                        {"parentSize", "small"},
                                        {"parentThumbnails", true},
                                        {"parentsVertical", true},
                                        {"pagesOnTop", false},
                                        {"resize", "parentsFixed"}});
  return v;
}

}  // namespace

PanelOptions::PanelOptions() : json(default_panel_options()) {}
void write_json(json::Out& o, const PanelOptions& v) {
  write_held(o, v.json, default_panel_options(), k_panel_option_keys);
}
// Keys and their values are not checked here. An empty object is accepted and stays empty rather
// than being filled with the defaults, and it is written back as empty. On failure `out` keeps
// what it had.
json::Status read_json(const json::Value& v, PanelOptions& out) {
  if (!v.is_object() && !v.is_array()) return std::unexpected(json::invalid_type(v, "struct PanelOptions"));
  out.json = StoredJson(v);
  return {};
}

// The refusal is swallowed here, so a caller cannot tell a refused value from a stored collection
// that is empty.
keymap::Profiles lenient_sets(const json::Value& value) {
  auto read = keymap::Profiles::read_stored(value);
  return read ? std::move(*read) : keymap::Profiles();
}

std::vector<Script> default_scripts() {
  return {
      {"Number the pages",
       "# A page-number frame at the bottom of the current page.\n"
       "frame.create {\"rect\": [288, 740, 324, 760], \"content\": \"text\", \"text\": \"\"}\n"
       "text.select {\"story\": \"$0.story\", \"anchor\": 0, \"focus\": 0}\n"
       "text.insert {\"text\": \"\\ue000\", \"raw\": true}"},
      {"Two-column grid",
       "# Four text frames in a 2 \u00d7 2 grid.\n"
       "frame.grid {\"rect\": [36, 36, 576, 756], \"cols\": 2, \"rows\": 2, \"gutter\": 12}"},
  };
}

// [SECTION] The record

namespace {

// The test for leaving a key out of the text. It loses nothing on the way back, because a missing
// key reads as the default and the fields that use it default to none.
template <class T>
bool absent(const std::optional<T>& v) {
  return !v.has_value();
}

// The order of the calls is the order of the keys in the text. A member of `UiState` without an
// entry here is neither written nor read and starts from its default on each run, as `status` and
// `focused_panel` do. A test given as last argument must hold only for the member's default value,
// or the skipped value would be lost on the next read.
const json::Record<UiState>& ui_state_schema() {
  using U = UiState;
  static const auto s =
      json::Record<U>("UiState")
          .field("brightness", &U::brightness)
          .field("screenMode", &U::screen_mode)
          .field("presentationReturn", &U::presentation_return)
          .field("frameEdges", &U::frame_edges)
          .field("rulers", &U::rulers)
          .field("guides", &U::guides)
          .field("baselineGrid", &U::baseline_grid)
          .field("documentGrid", &U::document_grid)
          .field("textThreads", &U::text_threads)
          .field("hiddenCharacters", &U::hidden_characters)
          .field("taggedFrames", &U::tagged_frames)
          .field("hiddenMenuItems", &U::hidden_menu_items)
          .field("showFullMenus", &U::show_full_menus)
          .field("scripts", &U::scripts)
          .field("tagMarkers", &U::tag_markers)
          .field("hiddenPanels", &U::hidden_panels)
          .field("skipDeletePagesWarning", &U::skip_delete_pages_warning)
          .field("pagesParentsHeight", &U::pages_parents_height)
          .field("pagesPanel", &U::pages_panel)
          .field("colorSettings", &U::color_settings)
          .field("colorProfiles", &U::color_profiles)
          .field("proofColors", &U::proof_colors)
          .field("proofSetup", &U::proof_setup)
          .field("dynamicSpelling", &U::dynamic_spelling)
          .field("storyEditorSize", &U::story_editor_size)
          .field("storyEditorDepthRuler", &U::story_editor_depth_ruler)
          .field("language", &U::language)
          .field("flattener", &U::flattener)
          .field("pdfExport", &U::pdf_export)
          .field("stylePreview", &U::style_preview)
          .field("displayQuality", &U::display_quality)
          .field("uiScale", &U::ui_scale)
          .field("richBlack", &U::rich_black)
          .field("overprintPreview", &U::overprint_preview)
          // The overrides are rebuilt from both keys after the record is read (read_json below).
          .custom(
              saved_shortcuts::k_first_key,
              [](json::Out& o, const U& u) { saved_shortcuts::write_first(o, u.shortcuts); },
              [](const json::Value&, U&) { return json::Status{}; })
          .custom(
              saved_shortcuts::k_more_key,
              [](json::Out& o, const U& u) { saved_shortcuts::write_more(o, u.shortcuts); },
              [](const json::Value&, U&) { return json::Status{}; },
              [](const U& u) { return saved_shortcuts::no_more(u.shortcuts); })
          .custom(
              "shortcutSets", [](json::Out& o, const U& u) { keymap::write_json(o, u.shortcut_sets); },
              [](const json::Value& v, U& u) {
                // A collection that does not read leaves the user without sets; the rest still reads.
                u.shortcut_sets = lenient_sets(v);
                return json::Status{};
              })
          .field("controlBar", &U::control_bar)
          .field("toolsDoubleColumn", &U::tools_double_column)
          .field("dockTab", &U::dock_tab)
          .field("openPanel", &U::open_panel)
          .field("floating", &U::floating)
          .field("docking", &U::docking, absent<Layout>)
          .field("dockingHidden", &U::docking_hidden, [](const HiddenPanels& h) { return h.is_empty(); })
          .field("autoCollapseIconicPanels", &U::auto_collapse_iconic_panels)
          .field("dockExpanded", &U::dock_expanded)
          .field("iconGroups", &U::icon_groups, absent<IconGroups>)
          .field("units", &U::units)
          .field("workspace", &U::workspace)
          .field("customWorkspaces", &U::custom_workspaces)
          .field("recentNewDocuments", &U::recent_new_documents)
          .field("lastSaveFolder", &U::last_save_folder, absent<std::string>)
          .field("fontSample", &U::font_sample)
          .field("fontPreviewSize", &U::font_preview_size)
          .field("refPoint", &U::ref_point)
          .field("alignTo", &U::align_to)
          .field("textStyleTab", &U::text_style_tab)
          .field("guidesLocked", &U::guides_locked)
          .field("smartGuides", &U::smart_guides)
          .field("snapToGuides", &U::snap_to_guides)
          .field("snapToDocumentGrid", &U::snap_to_document_grid)
          .field("alignEdges", &U::align_edges)
          .field("alignCenters", &U::align_centers)
          .field("smartDimensions", &U::smart_dimensions)
          .field("smartSpacing", &U::smart_spacing)
          .field("snapZone", &U::snap_zone)
          .field("formattingAffectsText", &U::formatting_affects_text)
          .field("taskBar", &U::task_bar)
          .field("taskBarPin", &U::task_bar_pin)
          .field("about", &U::about)
          .field("pendingUrls", &U::pending_urls);
  return s;
}

}  // namespace

void write_json(json::Out& o, const UiState& v) { ui_state_schema().write(o, v); }

// On success the whole of `out` is replaced, transient fields included, so reading into a state in
// use also resets its `status` and panel references. On any failure `out` is left as it was.
json::Status read_json(const json::Value& v, UiState& out) {
  if (!v.is_object()) return std::unexpected(json::invalid_type(v, ui_state_schema().expected()));
  // Starting from a new record is what gives missing keys their defaults; reading straight into
  // `out` would let its earlier values show through.
  UiState r;
  if (auto s = ui_state_schema().read_fields(v, r); !s) return s;
  // Takes the whole object because the overrides are spread over two keys, which no single field
  // reader sees together. The schema's own readers for these keys do nothing, so without this line
  // stored shortcuts would be lost.
  r.shortcuts = saved_shortcuts::deserialize(v);
  out = std::move(r);
  return {};
}

engine::SnapView UiState::snap_view() const {
  // The names must follow the order in which `SnapView` declares its members, or this does not
  // compile. `guides` is the same switch that is stored under "guides", so the tools receive it
  // along with the snapping switches. A default state gives a zone of 4.0 with smart guides on and
  // the document grid off.
  return engine::SnapView{.snap_zone = snap_zone,
                          .snap_to_guides = snap_to_guides,
                          .snap_to_document_grid = snap_to_document_grid,
                          .guides = guides,
                          .smart_guides = smart_guides,
                          .align_edges = align_edges,
                          .align_centers = align_centers,
                          .smart_dimensions = smart_dimensions,
                          .smart_spacing = smart_spacing,
                          .guides_locked = guides_locked};
}

}  // namespace vt::app_ui::state
