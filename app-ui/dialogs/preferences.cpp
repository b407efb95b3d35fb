// The Preferences dialog's frame and its OK sequence.

#include "app-ui/dialogs/preferences.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/kit.h"
#include "app-ui/kit/dialog/numbers.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/translatable.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

// One entry of the section list. document_only defaults to false, so an entry written without the
// second value is listed with or without a document.
struct Listed {
  widgets::Section section;
  bool document_only = false;
};
/// Every section in its place; without a document those marked are left out.
const std::array<Listed, 18> k_listed{{{{"general", TR_NOOP("General")}},
                                       {{"interface", TR_NOOP("Interface")}},
                                       {{"uiScaling", TR_NOOP("UI Scaling")}},
                                       {{"type", TR_NOOP("Type")}},
                                       {{"advancedType", TR_NOOP("Advanced Type")}, true},
                                       {{"composition", TR_NOOP("Composition")}},
                                       {{"units", TR_NOOP("Units & Increments")}},
                                       {{"grids", TR_NOOP("Grids")}, true},
                                       {{"guides", TR_NOOP("Guides & Pasteboard")}, true},
                                       {{"dictionary", TR_NOOP("Dictionary")}, true},
                                       {{"spelling", TR_NOOP("Spelling")}},
                                       {{"autocorrect", TR_NOOP("Autocorrect")}},
                                       {{"notes", TR_NOOP("Notes")}},
                                       {{"trackChanges", TR_NOOP("Track Changes")}},
                                       {{"storyEditor", TR_NOOP("Story Editor Display")}},
                                       {{"display", TR_NOOP("Display Performance")}},
                                       {{"black", TR_NOOP("Appearance of Black")}, true},
                                       {{"files", TR_NOOP("File Handling")}}}};

// Keeps the order of k_listed, since the list is drawn in the order returned. Five of the eighteen
// entries are marked document_only, so listed(false) gives thirteen.
std::vector<widgets::Section> listed(bool document) {
  std::vector<widgets::Section> out;
  for (const Listed& l : k_listed)
    if (document || !l.document_only) out.push_back(l.section);
  return out;
}

// Each name serves both as the dialog field and as the key in the "prefs.set" arguments, so the
// two spellings must stay the same. A flag is sent only when the dialog holds its field.
constexpr std::array<const char*, 16> k_flags{
    "scaleStrokes",     "dimensionsIncludeStroke", "transformationsAreTotals", "absolutePageNumbers",
    "highlightHj",      "highlightKeeps",          "highlightCustomTracking",  "highlightSubstitutedFonts",
    "richBlackOutput",  "typographersQuotes",      "showFontNamesInEnglish",   "smartTextReflow",
    "autocorrect",      "showAddedText",           "showNoteAnchors",          "linkTextFiles"};

// Used when the field is present but does not read as a finite number; an absent field is left out
// of the arguments instead. The same holds for the recent files fallback below.
constexpr double k_recovery_fallback = 0.5;
constexpr std::int64_t k_recent_fallback = 20;
constexpr std::int64_t k_recent_max = 100;
// An inclusive range. std::clamp needs lo <= hi, and a NaN would pass through it unchanged, so
// callers read their value through finite() first.
struct Range {
  double lo, hi;
  [[nodiscard]] double clamp(double v) const { return std::clamp(v, lo, hi); }
};
// The threshold is a fraction, compared after the percent in the dialog has been divided by 100,
// so it allows 5% to 4000%. The size and position ranges apply to the percent as typed.
constexpr Range k_story{8.0, 36.0}, k_threshold{0.05, 40.0}, k_kerning{1.0, 1000.0}, k_size{1.0, 200.0},
    k_position{-500.0, 500.0};
constexpr std::int64_t k_subdivisions_max = 100;
// The floor for a document's cursor key step: a typed 0 or a negative length becomes 0.001, so the
// step stays above zero.
constexpr double k_least_increment = 0.001;
constexpr float k_list_width = 170.0f, k_least_height = 240.0f, k_most_height = 440.0f;

/// A number, or a text that reads as one; "nan" and "inf" do not, so prefs.json never gets a null.
std::optional<double> finite(const Dialog& d, std::string_view key) {
  const std::optional<double> v = d.n(key);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

/// A whole count through the saturating reader, then the clamp.
std::optional<std::int64_t> count(const Dialog& d, std::string_view key, std::int64_t lo, std::int64_t hi) {
  const auto v = field_count<std::int64_t>(d, key, std::numeric_limits<double>::lowest());
  if (!v) return std::nullopt;
  // A value outside the range moves to the nearer end and is not refused: 250 recent files with a
  // maximum of 100 gives 100. Only a field that does not read gives nullopt.
  return std::clamp(*v, lo, hi);
}

// Lower-cases UTF-8 one code point at a time with ICU's simple mapping, which knows neither locale
// nor context: a capital sigma becomes the ordinary small sigma even at the end of a word.
std::string lower(std::string_view text) {
  std::string out;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto n = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < n;) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(s, i, n, c);
    // U8_NEXT yields a negative value for an ill-formed sequence and has already moved i past it.
    // Those bytes are copied unchanged, so malformed input is neither lost nor able to stall the
    // loop.
    if (c < 0) {
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
      continue;
    }
    // The result is encoded apart from the source because its length can differ: the Kelvin sign
    // takes three bytes and its lower-case form, k, takes one.
    std::array<std::uint8_t, U8_MAX_LENGTH> buf{};
    std::int32_t len = 0;
    UBool bad = false;
    U8_APPEND(buf.data(), len, U8_MAX_LENGTH, u_tolower(c), bad);
    (void)bad;  // a lower-case mapping of a valid code point always fits
    out.append(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(len));
  }
  return out;
}

// Splits at newlines without copying: the views point into the caller's text, which must outlive
// them. "a\nb\n" gives "a" and "b" with no empty last line, "a\n\nb" keeps the empty middle one,
// and empty text gives nothing.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    out.push_back(text.substr(0, end));
    // Needed for a last line without a newline: npos + 1 wraps to 0, so remove_prefix would remove
    // nothing and the loop would never end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

// Turns each line into a [word, correction] pair, in the order typed and with repeated words kept.
// "Adn -> And" gives ["adn", "And"]: the word is lower-cased, the correction keeps its case.
Json autocorrect_list(std::string_view text) {
  Json out = Json::array();
  for (const std::string_view line : lines(text)) {
    // The arrow character wins over "->" wherever the two stand, and the first arrow splits the
    // line. In "a -> b → c" the word is "a -> b" and the correction is "c".
    std::size_t at = line.find("\u2192");
    // The arrow's width is counted in bytes, three in UTF-8, because find and substr work on
    // bytes.
    std::size_t width = std::string_view("\u2192").size();
    if (at == std::string_view::npos) {
      at = line.find("->");
      width = 2;
    }
    // A line without an arrow is dropped without a message, as is one whose word or correction is
    // blank after trimming.
    if (at == std::string_view::npos) continue;
    const std::string word = lower(trim_blanks(line.substr(0, at)));
    const std::string_view correction = trim_blanks(line.substr(at + width));
    if (!word.empty() && !correction.empty()) out.push_back(Json::array({word, std::string(correction)}));
  }
  return out;
}

Json flag(const Dialog& d, std::string_view key) { return d.b(key); }

// Both callers check that the field exists first, so the fallback serves a field that is there but
// holds something other than an array.
Json color_or(const Dialog& d, std::string_view key, std::array<int, 3> fallback) {
  if (const Json* v = d.field(key); v && v->is_array()) return *v;
  return Json::array({fallback[0], fallback[1], fallback[2]});
}

/// A measurement in the dialog's unit, kept when it is greater than 0.
void positive_length(Json& out, const char* name, const Dialog& d, std::string_view key) {
  // A length that is missing, unreadable, zero or negative leaves the key out, so the command
  // receives no value for it.
  if (const auto v = field_length(d, key); v && *v > 0.0) out[name] = *v;
}

// For the steps after "prefs.set": earlier changes have already been made by then, so the dialog
// closes with the error and is not offered again for a second OK.
Outcome step_failed(Outcome r) { return closed(std::move(r)); }

}  // namespace

std::span<const widgets::Section> preference_sections(const Dialog& d) {
  // Built once, on the first call, and kept for the life of the program, so the returned spans
  // stay valid after the dialog is gone.
  static const std::vector<widgets::Section> with_document = listed(true), without = listed(false);
  // The unit fields are also present when the dialog edits the defaults for new documents, so
  // their presence alone does not prove that there is a document.
  if (d.field("horizontalUnits") && !d.b("defaults")) return with_document;
  return without;
}

// Runs no command; app only translates the messages. An error can arise only in the "defaults"
// branch, and the cursor key is checked first, so if both increments are unreadable the message
// names that one.
std::expected<Json, std::string> prefs_set_params(AppCore& app, const Dialog& d) {
  // Only what the dialog holds: a dialog opened with a few fields (a script's) must not reset the
  // rest, and the person's autocorrect list least of all.
  Json p = Json::object();
  for (const char* key : k_flags)
    if (d.field(key)) p[key] = flag(d, key);
  if (d.field("recoveryMinutes")) p["recoveryMinutes"] = finite(d, "recoveryMinutes").value_or(k_recovery_fallback);
  // The lower bound of 0 makes the cast to unsigned exact. A field holding "abc" gives 20, and one
  // holding 250 gives 100.
  if (d.field("recentFilesMax"))
    p["recentFilesMax"] = static_cast<std::uint64_t>(
        count(d, "recentFilesMax", 0, k_recent_max).value_or(k_recent_fallback));
  // An emptied box still sends the key, with an empty array; only an absent field leaves it out.
  if (d.field("autocorrectText")) p["autocorrectList"] = autocorrect_list(d.s("autocorrectText"));
  // Sent only when it differs from the value the dialog recorded at opening, or when no such value
  // was recorded.
  if (const Json* now = d.field("cjkFeatures"); now && now->is_boolean())
    if (const Json* initial = d.field("cjkFeatures.initial"); !initial || *initial != *now) p["cjkFeatures"] = *now;
  if (d.b("defaults")) {
    Json units = Json::object();
    for (const char* key : {"horizontalUnits", "verticalUnits", "rulerOrigin"})
      if (const Json* v = d.field(key); v && v->is_string()) units[key] = *v;
    const std::optional<double> step = field_length(d, "keyboardIncrement", {.bare = Bare::points});
    // Here both increments are required, while document_preferences_params simply skips one that
    // does not read.
    if (!step) return std::unexpected(fill_in(app.tr("Cursor Key: `{}` is not a measurement"), d.s("keyboardIncrement")));
    const std::optional<double> kerning = finite(d, "kerningIncrement");
    if (!kerning)
      return std::unexpected(fill_in(app.tr("Kerning/Tracking: `{}` is not a number"), d.s("kerningIncrement")));
    units["keyboardIncrement"] = *step;
    units["kerningIncrement"] = *kerning;
    p["defaultUnits"] = std::move(units);
  }
  return p;
}

// Never fails: a value that does not read is left out and the others still go through. Nested
// objects are added only when they hold at least one key.
Json document_preferences_params(const Dialog& d) {
  Json p = Json::object();
  if (const Json* v = d.field("horizontalUnits")) p["horizontalUnits"] = *v;
  if (const Json* v = d.field("verticalUnits")) p["verticalUnits"] = *v;
  if (const Json* v = d.field("rulerOrigin"); v && v->is_string()) p["rulerOrigin"] = *v;

  Json bg = Json::object();
  if (const Json* relative = d.field("bg.relativeTo")) bg["relativeTo"] = relative->is_string() ? *relative : Json("");
  if (d.field("bg.color")) bg["color"] = color_or(d, "bg.color", {140, 205, 230});
  // A start of 0 is valid and negatives are raised to it, whereas the increment below must be
  // greater than 0 to be sent.
  if (const auto start = field_length(d, "bg.start")) bg["start"] = std::max(0.0, *start);
  positive_length(bg, "increment", d, "bg.increment");
  // The field holds a percent and the command takes a fraction: 75 becomes 0.75, while 1 becomes
  // 0.01 and is raised to 0.05.
  if (const auto t = finite(d, "bg.viewThreshold")) bg["viewThreshold"] = k_threshold.clamp(*t / 100.0);
  if (!bg.empty()) p["baselineGrid"] = std::move(bg);

  Json grid = Json::object();
  if (d.field("grid.inBack")) grid["inBack"] = flag(d, "grid.inBack");
  if (d.field("grid.color")) grid["color"] = color_or(d, "grid.color", {200, 200, 200});
  positive_length(grid, "horizontal", d, "grid.horizontal");
  positive_length(grid, "vertical", d, "grid.vertical");
  if (const auto n = count(d, "grid.subdivisions", 1, k_subdivisions_max)) grid["subdivisions"] = static_cast<std::uint64_t>(*n);
  if (!grid.empty()) p["grid"] = std::move(grid);

  for (const char* key : {"marginColor", "columnColor", "bleedColor", "slugColor"})
    if (const Json* v = d.field(key)) p[key] = *v;
  const auto h = field_length(d, "pasteboard.h");
  const auto v = field_length(d, "pasteboard.v");
  // The two margins travel as one pair, so if either does not read, neither is sent.
  if (h && v) p["pasteboard"] = Json::array({std::max(0.0, *h), std::max(0.0, *v)});
  if (const auto step = field_length(d, "keyboardIncrement", {.bare = Bare::points}))
    p["keyboardIncrement"] = std::max(k_least_increment, *step);
  if (const auto k = finite(d, "kerningIncrement")) p["kerningIncrement"] = k_kerning.clamp(*k);

  Json advanced = Json::object();
  for (const char* key : {"superscriptSize", "superscriptPosition", "subscriptSize", "subscriptPosition"}) {
    const std::string field = std::string("adv.") + key;
    const auto n = finite(d, field);
    if (!n) continue;
    // The ending of the key picks the range: -10 becomes 1 as a size but stays -10 as a position,
    // since a position may go below the baseline value of 0.
    const bool size = std::string_view(key).ends_with("Size");
    advanced[key] = (size ? k_size : k_position).clamp(*n);
  }
  if (!advanced.empty()) p["advancedType"] = std::move(advanced);
  for (const char* key : {"overprintBlack", "glyphFallback"})
    if (d.field(key)) p[key] = flag(d, key);
  return p;
}

// Takes the dialog by value and moves it only on the paths that return it to the screen, so the
// later steps can still read its fields.
Outcome preferences_ok(AppCore& app, Dialog d, const PrefsRunner& run) {
  // 1–2: a refusal here loses nothing, so the dialog stays open.
  auto params = prefs_set_params(app, d);
  if (!params) {
    // The status line is set before the error text is moved into the reopened dialog; in the other
    // order it could show an empty message.
    app.status(params.error());
    return kept_open_with_message(app, std::move(d), std::move(params.error()));
  }
  // With none of its fields in the dialog, "prefs.set" is not run at all.
  if (!params->empty())
    if (Outcome r = run("prefs.set", std::move(*params)); !r)
      return kept_open_with_message(app, std::move(d), std::move(r.error()));
  // 3.
  if (d.field("dynamicSpelling")) app.state.dynamic_spelling = d.b("dynamicSpelling");
  // 4.
  if (d.field("userWords")) {
    Json list = Json::array();
    // lines() returns views into this string, so it has to live until the loop ends.
    const std::string text = d.s("userWords");
    for (const std::string_view line : lines(text))
      if (const std::string_view w = trim_blanks(line); !w.empty()) list.push_back(std::string(w));
    if (Outcome r = run("spelling.setWords", Json{{"words", std::move(list)}}); !r) return step_failed(std::move(r));
  }
  // 5.
  if (const auto size = finite(d, "storyEditorSize"))
    app.state.story_editor_size = static_cast<float>(k_story.clamp(*size));
  // 6.
  if (d.field("displayQuality")) {
    const std::string quality = d.s("displayQuality");
    // Any value other than "fast" or "typical" means high quality, the same rule the Display
    // Performance section uses for what it shows.
    const char* view = quality == "fast" ? "view.fastDisplay" : quality == "typical" ? "view.typicalDisplay"
                                                                                     : "view.highQualityDisplay";
    if (Outcome r = run(view, Json::object()); !r) return step_failed(std::move(r));
  }
  // 7.
  if (d.field("richBlack"))
    if (Outcome r = run("window.richBlack", Json{{"on", d.b("richBlack")}}); !r) return step_failed(std::move(r));
  // 8.
  if (const Json* b = d.field("brightness");
      b && b->is_string() && b->get_ref<const std::string&>() != theme::id(app.state.brightness))
    if (Outcome r = run("window.brightness", Json{{"brightness", *b}}); !r) return step_failed(std::move(r));
  // 9.
  if (d.field("toolsColumns"))
    if (Outcome r = run("window.toolsDoubleColumn", Json{{"on", d.s("toolsColumns") == "double"}}); !r)
      return step_failed(std::move(r));
  // 10.
  if (const auto scale = finite(d, "uiScale"))
    if (Outcome r = run("window.uiScale", Json{{"scale", *scale / 100.0}}); !r) return step_failed(std::move(r));
  // 11.
  if (const Json* c = d.field("autoCollapseIconicPanels"); c && c->is_boolean())
    app.state.auto_collapse_iconic_panels = c->get<bool>();
  // 12.
  if (d.field("snap.alignEdges")) {
    // The presence of snap.alignEdges stands for the whole group: the other three flags are read
    // without a check of their own, and the zone is added only when it is a finite number.
    Json snap{{"alignEdges", d.b("snap.alignEdges")},
              {"alignCenters", d.b("snap.alignCenters")},
              {"smartDimensions", d.b("snap.dimensions")},
              {"smartSpacing", d.b("snap.spacing")}};
    if (const auto zone = finite(d, "snap.zone")) snap["zone"] = *zone;
    if (Outcome r = run("view.snapPreferences", std::move(snap)); !r) return step_failed(std::move(r));
  }
  // 13.
  if (!d.b("defaults") && d.field("horizontalUnits"))
    if (Outcome r = run("document.preferences", document_preferences_params(d)); !r) return step_failed(std::move(r));
  // 14.
  return closed(Json(nullptr));
}

Outcome confirm_preferences(AppCore& app, Dialog d) {
  // The lambda holds app by reference, which is enough because preferences_ok calls it only before
  // returning.
  return preferences_ok(app, std::move(d),
                        [&app](std::string_view id, Json params) { return app.run(id, std::move(params)); });
}

void preferences_body(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area, Action&) {
  const std::span<const widgets::Section> shown = preference_sections(d);
  const std::vector<widgets::Section> sections(shown.begin(), shown.end());
  // Both bounds are capped by the available height, so the lower never exceeds the upper, as
  // std::clamp requires. A height of 200 stays 200, 300 stays 300 and 600 becomes 440.
  const float h = std::clamp(area.height, std::min(area.height, k_least_height), std::min(area.height, k_most_height));
  // Copied before the list is drawn, so the body shows the section held at the start of the frame,
  // even if drawing the list changes the field.
  const std::string section = d.s("section");
  // In a right-to-left language the dialog's frame draws the whole body reflected.
  ImGui::BeginChild("##prefs_sections", {k_list_width, h});
  (void)widgets::section_list(app.state.language, ctx, d, false, sections);
  // ImGui requires EndChild after every BeginChild, whatever BeginChild returned, so neither call
  // here sits under a condition.
  ImGui::EndChild();
  ImGui::SameLine();
  ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
  ImGui::SameLine();
  ImGui::BeginChild("##prefs_body", {0.0f, h});
  preference_section(app, ctx, d, section);
  ImGui::EndChild();
}

// insert_or_assign lets a repeated registration replace the earlier entry instead of being
// ignored.
void add_preferences_body(BodyTable& table) { table.insert_or_assign("preferences", preferences_body); }
void add_preferences_confirm(ConfirmTable& table) { table.insert_or_assign("preferences", confirm_preferences); }

}  // namespace vt::app_ui::dialogs
