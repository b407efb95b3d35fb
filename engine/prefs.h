#pragma once
// The engine preferences the session holds and the shell stores as prefs.json: the record with its
// defaults, its stored form, its checks and the recent-files list. The file itself is read and
// written through prefs_file.h.
//
// Stored form: one object, keys written in declared order; a missing key takes its default, an
// unknown key is ignored, and one key of the wrong type fails the whole reading.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_fwd.h"
#include "doc/doc_settings.h"
#include "doc/new_document.h"
#include "geom/units.h"

namespace vt::engine {

/// The largest keyboard and kerning increment new documents may be given.
inline constexpr double k_max_increment = 1000.0;
/// `recentFilesMax` is never above this.
inline constexpr std::uint32_t k_max_recent_files = 100;
/// A longer text is no path the system can open; the recent files never take one.
inline constexpr std::size_t k_max_recent_path_bytes = 4096;
/// The most saved document presets the preferences hold.
inline constexpr std::size_t k_max_saved_presets = 500;
/// The shortest wait between crash-recovery saves, whatever `recoveryMinutes` says.
inline constexpr std::chrono::milliseconds k_min_recovery_interval{5000};

/// Units and increments given to new documents.
struct DefaultUnits {
  geom::Unit horizontal_units = geom::Unit::picas;
  geom::Unit vertical_units = geom::Unit::picas;
  doc::RulerOrigin ruler_origin = doc::RulerOrigin::spread;
  /// Points.
  double keyboard_increment = 1.0;
  /// Thousandths of an em.
  double kerning_increment = 20.0;

  /// The keyboard increment, then the kerning increment: the first that is not a finite number
  /// above 0 and at most 1000 gives "`defaultUnits.{}` must be more than 0 and at most 1000".
  [[nodiscard]] std::optional<std::string> check() const;
  /// What a new document takes: unless it came from a preset, its vertical units become these
  /// vertical units when its horizontal units equal these horizontal units; in every case the ruler
  /// origin and both increments become these.
  void apply(doc::DocSettings& settings, bool from_preset) const;

  friend bool operator==(const DefaultUnits&, const DefaultUnits&) = default;
};

/// A word and its correction.
using Autocorrection = std::pair<std::string, std::string>;

/// The twelve corrections a new preference set starts with, in order.
[[nodiscard]] std::vector<Autocorrection> default_autocorrect_list();

struct Prefs {
  bool show_hidden_characters = false;
  bool typographers_quotes = true;
  std::uint32_t polygon_sides = 6;
  /// A fraction from 0 (a polygon) to 1 (inner points at the centre); the commands read and
  /// report it in percent.
  double star_inset = 0.0;
  bool scale_strokes = true;
  bool dimensions_include_stroke = true;
  bool transformations_are_totals = true;
  /// Page labels and page lookups use absolute numbers instead of section names.
  bool absolute_page_numbers = false;
  bool highlight_hj = false;
  bool highlight_keeps = false;
  bool highlight_custom_tracking = false;
  bool highlight_substituted_fonts = true;
  bool rich_black_output = false;
  std::vector<std::string> favorite_fonts;
  std::vector<std::string> recent_fonts;
  bool show_font_names_in_english = false;
  /// None follows the interface language.
  std::optional<bool> cjk_features;
  bool smart_text_reflow = true;
  bool autocorrect = false;
  std::vector<Autocorrection> autocorrect_list = default_autocorrect_list();
  bool show_added_text = true;
  bool show_note_anchors = true;
  double recovery_minutes = 0.5;
  std::vector<doc::NewDocument> document_presets;
  bool link_text_files = false;
  /// Newest first.
  std::vector<std::string> recent_files;
  std::uint32_t recent_files_max = 20;
  DefaultUnits default_units;
  /// Absolute folders automation may read and write besides its own; only the user may change
  /// them, never a command run under a file-access policy.
  std::vector<std::string> automation_folders;

  /// Puts `path` at the front of the recent files, once, then trims the list. An empty path, one
  /// that is not UTF-8 (the stored form could not carry it back) and one longer than
  /// k_max_recent_path_bytes change nothing.
  void note_recent_file(std::string_view path);
  /// Lowers `recentFilesMax` to 100 when it is above, then shortens the list to it.
  void trim_recent_files();
  /// `recoveryMinutes` as a timer: at least k_min_recovery_interval, saturating for any size (NaN
  /// and negative values give the least).
  [[nodiscard]] std::chrono::milliseconds recovery_interval() const noexcept;
  /// The default units' check, then "`starInset` must be a fraction from 0 to 1", then
  /// "`documentPresets` holds more than 500 presets", then "`automationFolders[i]` must be an
  /// absolute path".
  [[nodiscard]] std::optional<std::string> check() const;

  friend bool operator==(const Prefs&, const Prefs&) = default;
};

void write_json(base::json::Out& out, const DefaultUnits& units);
base::json::Status read_json(const base::json::Value& v, DefaultUnits& units);
void write_json(base::json::Out& out, const Prefs& prefs);
base::json::Status read_json(const base::json::Value& v, Prefs& prefs);

/// The first value the stored text could not carry back, which every reader refuses: a number that
/// is not finite (written as null) or a text that is not UTF-8. The message names the field by its
/// path ("`defaultUnits.keyboardIncrement` must be a finite number", "`recentFiles[2]` is not
/// UTF-8"); none when everything can be stored.
[[nodiscard]] std::optional<std::string> unstorable_field(const Prefs& prefs);
[[nodiscard]] std::optional<std::string> unstorable_field(const doc::DocSettings& settings);

}  // namespace vt::engine
