#pragma once
// The engine preferences the session holds and the shell stores as prefs.json. Here the record with
// its defaults; its stored form, checks and the recent-files list come with the preference commands.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "doc/doc_settings.h"
#include "doc/new_document.h"
#include "geom/units.h"

namespace vt::engine {

/// Units and increments given to new documents.
struct DefaultUnits {
  geom::Unit horizontal_units = geom::Unit::picas;
  geom::Unit vertical_units = geom::Unit::picas;
  doc::RulerOrigin ruler_origin = doc::RulerOrigin::spread;
  /// Points.
  double keyboard_increment = 1.0;
  /// Thousandths of an em.
  double kerning_increment = 20.0;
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
  /// Percent.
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
};

}  // namespace vt::engine
