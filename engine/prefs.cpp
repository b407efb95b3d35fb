/*
 * Turns the engine preferences into their stored JSON form and back, checks their ranges and keeps
 * the recent-files list in order. Two schemas, one for the default units and one for the whole
 * record, tie each stored key to a member, and reading and writing both go through them, so the
 * two directions can't drift apart. Reading tests the form of the data, while the ranges are
 * tested by the separate check methods. The unstorable-field functions run the same writers to
 * find a value that the stored text could not carry.
 */
#include "engine/prefs.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include <fmt/format.h>

#include "base/json_storable.h"
#include "base/numeric.h"
#include "base/utf8.h"

namespace vt::engine {
namespace json = base::json;
namespace {

// The schema is built on the first call and shared by every later one. The strings are the stored
// keys: renaming one makes existing files read as if the key were missing, so that member falls
// back to its default.
const json::Record<DefaultUnits>& default_units_schema() {
  using D = DefaultUnits;
  static const auto s = json::Record<D>("DefaultUnits")
                            .field("horizontalUnits", &D::horizontal_units)
                            .field("verticalUnits", &D::vertical_units)
                            .field("rulerOrigin", &D::ruler_origin)
                            .field("keyboardIncrement", &D::keyboard_increment)
                            .field("kerningIncrement", &D::kerning_increment);
  return s;
}

/// Stored as [word, correction] pairs.
using StoredCorrections = std::vector<std::array<std::string, 2>>;

// Pairs are written in list order, so {"teh", "the"} becomes ["teh","the"] inside the outer array.
// An empty list gives an empty array, which is different from a missing key: the missing key
// brings the default corrections back.
void write_corrections(json::Out& o, const Prefs& p) {
  o.begin_array();
  for (const auto& [word, correction] : p.autocorrect_list) {
    o.begin_array();
    o.string(word);
    o.string(correction);
    o.end_array();
  }
  o.end_array();
}

// Decodes into a local list first, so a malformed value returns its error before the preferences'
// own list is touched.
json::Status read_corrections(const json::Value& v, Prefs& p) {
  StoredCorrections stored;
  if (auto s = json::Codec<StoredCorrections>::read(v, stored); !s) return s;
  // A new record already holds the default corrections; without clearing, the stored pairs would
  // be added after them and the list would grow on each load.
  p.autocorrect_list.clear();
  p.autocorrect_list.reserve(stored.size());
  for (auto& [word, correction] : stored) p.autocorrect_list.emplace_back(std::move(word), std::move(correction));
  return {};
}

// Declaration order here is the order of keys in the file. The corrections need their own reader
// and writer because they are kept as std::pair but stored as two-element arrays.
const json::Record<Prefs>& prefs_schema() {
  using P = Prefs;
  static const auto s = json::Record<P>("Prefs")
                            .field("showHiddenCharacters", &P::show_hidden_characters)
                            .field("typographersQuotes", &P::typographers_quotes)
                            .field("polygonSides", &P::polygon_sides)
                            .field("starInset", &P::star_inset)
                            .field("scaleStrokes", &P::scale_strokes)
                            .field("dimensionsIncludeStroke", &P::dimensions_include_stroke)
                            .field("transformationsAreTotals", &P::transformations_are_totals)
                            .field("absolutePageNumbers", &P::absolute_page_numbers)
                            .field("highlightHj", &P::highlight_hj)
                            .field("highlightKeeps", &P::highlight_keeps)
                            .field("highlightCustomTracking", &P::highlight_custom_tracking)
                            .field("highlightSubstitutedFonts", &P::highlight_substituted_fonts)
                            .field("richBlackOutput", &P::rich_black_output)
                            .field("favoriteFonts", &P::favorite_fonts)
                            .field("recentFonts", &P::recent_fonts)
                            .field("showFontNamesInEnglish", &P::show_font_names_in_english)
                            .field("cjkFeatures", &P::cjk_features)
                            .field("smartTextReflow", &P::smart_text_reflow)
                            .field("autocorrect", &P::autocorrect)
                            .custom("autocorrectList", write_corrections, read_corrections)
                            .field("showAddedText", &P::show_added_text)
                            .field("showNoteAnchors", &P::show_note_anchors)
                            .field("recoveryMinutes", &P::recovery_minutes)
                            .field("documentPresets", &P::document_presets)
                            .field("linkTextFiles", &P::link_text_files)
                            .field("recentFiles", &P::recent_files)
                            .field("recentFilesMax", &P::recent_files_max)
                            .field("defaultUnits", &P::default_units)
                            .field("automationFolders", &P::automation_folders);
  return s;
}

// NaN and infinities fail, as does 0, while exactly 1000 passes.
bool increment_in_range(double v) { return std::isfinite(v) && v > 0.0 && v <= k_max_increment; }

}  // namespace

std::vector<Autocorrection> default_autocorrect_list() {
  return {{"teh", "the"},         {"adn", "and"},     {"taht", "that"},   {"recieve", "receive"},
          {"seperate", "separate"}, {"occured", "occurred"}, {"untill", "until"}, {"wich", "which"},
          {"becuase", "because"}, {"definately", "definitely"}, {"thier", "their"}, {"alot", "a lot"}};
}

// Only the first bad value is reported: with a keyboard increment of 0 and a kerning increment of
// 2000, the message names `keyboardIncrement`. The limit is spelled out in the message, so it must
// change together with k_max_increment.
std::optional<std::string> DefaultUnits::check() const {
  const std::pair<std::string_view, double> increments[] = {{"keyboardIncrement", keyboard_increment},
                                                            {"kerningIncrement", kerning_increment}};
  for (const auto& [key, value] : increments)
    if (!increment_in_range(value)) return fmt::format("`defaultUnits.{}` must be more than 0 and at most 1000", key);
  return std::nullopt;
}

void DefaultUnits::apply(doc::DocSettings& settings, bool from_preset) const {
  // The horizontal units are only compared, never written. A document whose horizontal units
  // differ from these defaults keeps its own vertical units too.
  if (!from_preset && settings.horizontal_units == horizontal_units) settings.vertical_units = vertical_units;
  settings.ruler_origin = ruler_origin;
  settings.keyboard_increment = keyboard_increment;
  settings.kerning_increment = kerning_increment;
}

std::optional<std::string> Prefs::check() const {
  if (auto problem = default_units.check()) return problem;
  // Written as a negated range so that NaN, for which both comparisons are false, is refused as
  // well.
  if (!(star_inset >= 0.0 && star_inset <= 1.0)) return "`starInset` must be a fraction from 0 to 1";
  if (document_presets.size() > k_max_saved_presets)
    return fmt::format("`documentPresets` holds more than {} presets", k_max_saved_presets);
  // A relative folder would be granted against whatever the working folder happens to be.
  for (std::size_t i = 0; i < automation_folders.size(); ++i)
    if (!std::filesystem::path(automation_folders[i]).is_absolute())
      return fmt::format("`automationFolders[{}]` must be an absolute path", i);
  return std::nullopt;
}

void Prefs::note_recent_file(std::string_view path) {
  // 1. The stored form could not carry a text that is not UTF-8: it would make the file unreadable.
  if (path.empty() || path.size() > k_max_recent_path_bytes || !base::utf8::is_valid(path)) return;
  // 2., 3.
  std::erase(recent_files, path);
  // Erasing every equal entry first keeps the path unique: noting b in [a, b, c] gives [b, a, c].
  // Equality is by exact text, so two spellings of one file stay separate entries.
  recent_files.insert(recent_files.begin(), std::string(path));
  // 4.
  trim_recent_files();
}

void Prefs::trim_recent_files() {
  // The limit is capped before it is used: a limit of 250 with 120 entries becomes 100, and the 20
  // oldest entries drop off the end. A limit of 0 empties the list.
  recent_files_max = std::min(recent_files_max, k_max_recent_files);
  // The size test matters because resize would otherwise pad a shorter list with empty paths.
  if (recent_files.size() > recent_files_max) recent_files.resize(recent_files_max);
}

std::chrono::milliseconds Prefs::recovery_interval() const noexcept {
  // The default of 0.5 minutes gives 30000 ms; 0.05 gives 3000 ms, which the next step raises to
  // 5000. The saturating cast is needed because converting an out-of-range double to an integer
  // directly is undefined.
  const auto ms = base::sat_cast<std::int64_t>(recovery_minutes * 60'000.0);
  return std::max(std::chrono::milliseconds(ms), k_min_recovery_interval);
}

// Both are objects only: the kit's array form of records is no stored form of these.
void write_json(json::Out& o, const DefaultUnits& v) { default_units_schema().write(o, v); }
json::Status read_json(const json::Value& v, DefaultUnits& out) {
  if (!v.is_object()) return std::unexpected(json::invalid_type(v, default_units_schema().expected()));
  return default_units_schema().read_fields(v, out);
}
void write_json(json::Out& o, const Prefs& v) { prefs_schema().write(o, v); }
json::Status read_json(const json::Value& v, Prefs& out) {
  if (!v.is_object()) return std::unexpected(json::invalid_type(v, prefs_schema().expected()));
  return prefs_schema().read_fields(v, out);
}

// Going through the real writer means a field added to the schema is covered here without further
// work.
std::optional<std::string> unstorable_field(const Prefs& prefs) {
  return json::first_unstorable([&](json::Out& o) { write_json(o, prefs); });
}

std::optional<std::string> unstorable_field(const doc::DocSettings& settings) {
  return json::first_unstorable([&](json::Out& o) { doc::write_json(o, settings); });
}

}  // namespace vt::engine
