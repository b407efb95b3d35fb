#pragma once
// A FontFace is one face loaded from font-file bytes: a built-in font, an installed font file or a
// font that travels with a document. It is complete when make_face returns it and never changes
// afterwards, except for values worked out once on first request (coverage, boxes, group, name),
// each behind its own once-cell: safe when several threads ask at once, lock-free once filled.
//
// Bytes from outside go through make_face, which refuses what HarfBuzz or our own checks cannot
// open; a face that exists can always be read, so its methods need no error path. Metrics are in
// font units at the face's variation location, y up from the baseline.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fonts/group.h"
#include "fonts/kind.h"
#include "fonts/tables.h"

namespace vt::fonts {

/// Where a face's bytes came from. `memory` is bytes handed over without a file (a font read from a
/// package or made by a test); only installed and document fonts have a path.
enum class FontSourceKind : std::uint8_t { built_in, memory, installed, document };
struct FontSource {
  FontSourceKind kind = FontSourceKind::memory;
  std::filesystem::path path;
  friend bool operator==(const FontSource&, const FontSource&) = default;
};

/// A value worked out at most once, on first request, whichever thread asks first.
template <class T>
class OnceCell {
 public:
  template <class Make>
  const T& get(Make&& make) const {
    std::call_once(flag_, [&] { value_.emplace(make()); });
    return *value_;
  }

 private:
  mutable std::once_flag flag_;
  mutable std::optional<T> value_;
};

/// (top, bottom) of a box in font units, y up.
struct VBox {
  double top = 0;
  double bottom = 0;
  friend bool operator==(const VBox&, const VBox&) = default;
};

class FontFace;
using SharedFace = std::shared_ptr<const FontFace>;

/// An entry of enumerate_faces: ready to pass to make_face.
struct FaceEntry {
  std::uint32_t index = 0;
  std::string family;
  std::string style;
  std::vector<Variation> variations;
};

/// Loads a face; null when the bytes can't be opened at `index`.
[[nodiscard]] SharedFace make_face(FontData data, FontSource source, std::uint32_t index, std::string family,
                                   std::string style, std::vector<Variation> variations);
/// The faces a file offers: one per collection member (at most 1,024), or one per distinct named
/// instance of a variable font. Empty for bytes that are no font.
[[nodiscard]] std::vector<FaceEntry> enumerate_faces(std::span<const std::byte> file);
/// True when the value is present and within (0, 4 em].
[[nodiscard]] bool plausible(bool present, double value, double units_per_em) noexcept;
/// The top of the first of `chars` that maps to a glyph with an outline whose top is plausible.
[[nodiscard]] std::optional<double> measured_top(const FontTables& font, std::span<const char32_t> chars,
                                                 double units_per_em);

class FontFace {
  struct Key {};

 public:
  FontFace(Key, FontTables tables);
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  [[nodiscard]] std::uint32_t id() const noexcept { return id_; }
  [[nodiscard]] std::uint32_t index() const noexcept { return index_; }
  [[nodiscard]] std::span<const std::byte> data() const noexcept { return data_.bytes(); }
  [[nodiscard]] const FontData& font_data() const noexcept { return data_; }
  [[nodiscard]] const FontSource& source() const noexcept { return source_; }
  [[nodiscard]] const std::string& family() const noexcept { return family_; }
  [[nodiscard]] const std::string& style() const noexcept { return style_; }
  [[nodiscard]] const std::vector<Variation>& variations() const noexcept { return variations_; }
  [[nodiscard]] const std::vector<float>& location() const noexcept { return location_; }
  [[nodiscard]] bool is_variable() const noexcept { return !variations_.empty(); }
  [[nodiscard]] const std::vector<std::string>& family_aliases() const noexcept { return family_aliases_; }
  [[nodiscard]] const std::vector<std::string>& style_aliases() const noexcept { return style_aliases_; }
  [[nodiscard]] const std::optional<std::pair<std::string, std::string>>& wws_names() const noexcept {
    return wws_names_;
  }
  [[nodiscard]] double units_per_em() const noexcept { return units_per_em_; }
  [[nodiscard]] double ascent() const noexcept { return ascent_; }
  [[nodiscard]] double descent() const noexcept { return descent_; }
  [[nodiscard]] double typo_ascender() const noexcept { return typo_ascender_; }
  [[nodiscard]] double cap_height() const noexcept { return cap_height_; }
  [[nodiscard]] double x_height() const noexcept { return x_height_; }
  [[nodiscard]] float weight() const noexcept { return weight_; }
  [[nodiscard]] bool italic() const noexcept { return italic_; }

  /// (ascent, descent), descent positive below the baseline: for line extents and caret heights.
  [[nodiscard]] std::pair<double, double> vertical_metrics() const noexcept { return {ascent_, descent_}; }
  /// The font-table reader over the face's bytes and index, at its location.
  [[nodiscard]] const FontTables& font_tables() const noexcept { return tables_; }
  /// The shaping engine's font, set to the face's variation coordinates.
  [[nodiscard]] hb_font_t* shaper() const noexcept { return tables_.hb_font(); }

  /// The glyph of a character; 0 when unmapped.
  [[nodiscard]] std::uint32_t glyph_for(char32_t ch) const;
  /// Whether the face maps the character (never for a placeholder face).
  [[nodiscard]] bool covers(char32_t ch) const;
  /// Every (character, glyph) the character map gives, sorted by character.
  [[nodiscard]] std::vector<std::pair<char32_t, std::uint32_t>> chars() const;
  /// The horizontal advance in font units; half an em for a glyph the font has no advance for.
  [[nodiscard]] double advance(std::uint32_t glyph) const;
  /// Whether GDEF classes the glyph as a combining mark.
  [[nodiscard]] bool glyph_is_mark(std::uint32_t glyph) const;
  /// OS/2 embedding permissions: restricted-licence embedding only; bitmap embedding only.
  [[nodiscard]] bool restricted_licence() const;
  [[nodiscard]] bool bitmap_only() const;

  /// The ideographic em box; the same only when the font's data decided it; the ICF box.
  [[nodiscard]] VBox em_box() const;
  [[nodiscard]] std::optional<VBox> declared_em_box() const;
  [[nodiscard]] VBox icf_box() const;
  /// Vertical origin y and vertical advance of a glyph, for top-to-bottom text.
  [[nodiscard]] double v_origin(std::uint32_t glyph) const;
  [[nodiscard]] double v_advance(std::uint32_t glyph) const;

  /// Format, class and PANOSE digits; a class the tables leave open is settled by the outline test.
  [[nodiscard]] const FaceKind& kind() const;
  /// The font-menu group and the family's localized name for it.
  [[nodiscard]] const std::pair<FontGroup, std::optional<std::string>>& menu_group() const;
  /// name ID 6; none for a variable instance.
  [[nodiscard]] const std::optional<std::string>& postscript_name() const;
  /// Whether the family is the last-resort family: such a face covers nothing.
  [[nodiscard]] bool is_placeholder() const noexcept { return placeholder_; }
  /// When the face's file was added (its creation time, else its modification time); none without a file.
  [[nodiscard]] std::optional<std::chrono::system_clock::time_point> added() const;

 private:
  friend SharedFace make_face(FontData, FontSource, std::uint32_t, std::string, std::string,
                              std::vector<Variation>);
  struct EmBox {
    VBox box;
    bool derived = false;
  };
  const EmBox& em_box_cell() const;

  FontTables tables_;
  FontData data_;
  FontSource source_;
  std::uint32_t index_ = 0;
  std::string family_;
  std::string style_;
  std::vector<Variation> variations_;
  std::vector<float> location_;
  std::vector<std::string> family_aliases_;
  std::vector<std::string> style_aliases_;
  std::optional<std::pair<std::string, std::string>> wws_names_;
  double units_per_em_ = 1000;
  double ascent_ = 0;
  double typo_ascender_ = 0;
  double descent_ = 0;
  double cap_height_ = 0;
  double x_height_ = 0;
  std::uint32_t id_ = 0;
  float weight_ = 400;
  bool italic_ = false;
  bool placeholder_ = false;

  OnceCell<std::array<std::uint64_t, 1024>> coverage_;
  OnceCell<EmBox> em_box_;
  OnceCell<VBox> icf_box_;
  OnceCell<std::pair<FontGroup, std::optional<std::string>>> menu_group_;
  OnceCell<FaceKind> kind_;
  OnceCell<std::optional<std::string>> postscript_name_;
};

/// A plain reference to a face that stays valid until the process ends: the face is registered in a
/// process-wide table on first use and never released. Equal when the face ids are equal.
class FaceRef {
 public:
  /// Registers the face (or finds the face registered under its id first) and refers to it.
  [[nodiscard]] static FaceRef of(const SharedFace& face);
  /// Faces the process-wide table holds: one per face ever registered.
  [[nodiscard]] static std::size_t registered();

  [[nodiscard]] const FontFace& get() const noexcept { return *face_; }
  const FontFace& operator*() const noexcept { return *face_; }
  const FontFace* operator->() const noexcept { return face_; }
  friend bool operator==(FaceRef a, FaceRef b) noexcept { return a.face_->id() == b.face_->id(); }

 private:
  explicit FaceRef(const FontFace* face) noexcept : face_(face) {}
  const FontFace* face_;
};

}  // namespace vt::fonts
