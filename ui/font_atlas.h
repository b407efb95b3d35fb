#pragma once
// The interface fonts as the toolkit takes them, and their ImGui atlas. `FontDefinitions` names
// font files (bytes kept alive by their owner, shared, never copied) and lists the faces of each
// family in order of preference; a family becomes one ImFont per size, its first face with the
// others merged in, so a character comes from the first face that has it.
//
// The atlas holds only the characters in a `GlyphSet`: the interface's own texts, the translation
// in use and whatever it was asked to draw. A whole CJK block would take about half a second and a
// 2048² texture at 15 px; the set keeps a build to what the screen shows. ImGui forbids changing the
// atlas inside a frame, so a new character is baked before the next one.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct ImFont;
struct ImFontAtlas;

namespace vt::ui {

/// An inclusive range of characters.
struct CharRange {
  char32_t first = 0;
  char32_t last = 0;
  friend bool operator==(const CharRange&, const CharRange&) = default;
};

/// A font file's bytes, kept alive by `owner`, and the face to take from it.
struct FontFile {
  std::span<const std::byte> bytes;
  std::shared_ptr<const void> owner;
  /// The face's index inside a collection.
  std::uint32_t index = 0;
  /// How far to move the face's glyphs down, as a fraction of the font size.
  float y_offset = 0.0f;
  /// The characters the face may serve; all of its own when empty.
  std::vector<CharRange> only{};
  /// Whether the face has a glyph for a character. When given, a face is baked with only the
  /// characters that no face before it in the family has, and not at all when that leaves none;
  /// without it the face is handed every character and FreeType finds out.
  std::function<bool(char32_t)> covers{};
  /// Whether the face may serve `c` (whether it has a glyph is the face's matter).
  [[nodiscard]] bool serves(char32_t c) const noexcept;
};

inline constexpr std::string_view k_proportional = "proportional";
inline constexpr std::string_view k_monospace = "monospace";

struct FontDefinitions {
  /// Faces by name; a second face under a name replaces the first.
  std::map<std::string, FontFile, std::less<>> data;
  /// Each family's face names, first choice first; a name appears at most once.
  std::map<std::string, std::vector<std::string>, std::less<>> families;
};

/// A family baked at a size in points.
struct FontSize {
  std::string family;
  float points = 0.0f;
  friend bool operator==(const FontSize&, const FontSize&) = default;
};

/// The characters the atlas must hold. ImGui keeps 16-bit characters, so only the Basic
/// Multilingual Plane counts; others are ignored (ImGui draws them as U+FFFD).
class GlyphSet {
 public:
  /// Adds every character of the UTF-8 text (invalid bytes are skipped); true when one was new.
  bool add(std::string_view utf8);
  bool add(char32_t c);
  [[nodiscard]] bool contains(char32_t c) const noexcept { return c < k_size && bits_.test(c); }
  [[nodiscard]] std::size_t size() const noexcept { return count_; }
  /// The characters in ascending order.
  [[nodiscard]] std::vector<char32_t> characters() const;
  /// ImGui's glyph ranges: inclusive pairs, closed by a zero; only characters within `within`
  /// when it is not empty.
  [[nodiscard]] std::vector<std::uint16_t> ranges(std::span<const CharRange> within = {}) const;

 private:
  static constexpr std::size_t k_size = 0x10000;
  std::bitset<k_size> bits_;
  std::size_t count_ = 0;
};

/// One baked font: a family at a size, null when the family named no usable face.
struct BakedFont {
  FontSize size;
  ImFont* font = nullptr;
};

struct AtlasFigures {
  int width = 0;
  int height = 0;
  /// The texture's RGBA bytes.
  std::size_t bytes = 0;
  std::size_t glyphs = 0;
};

/// What was baked into an ImGui atlas, and the glyph ranges ImGui keeps pointing at.
class FontAtlas {
 public:
  /// Rebuilds `atlas` from scratch: each size of `sizes` with its family's faces, at `points ×
  /// pixels_per_point` pixels, through FreeType, limited to `glyphs`. When a face cannot be baked
  /// the atlas is built again from the first face of each family alone, then from ImGui's own font,
  /// so there is always a font. Never call it inside a frame.
  AtlasFigures build(ImFontAtlas& atlas, const FontDefinitions& definitions, std::span<const FontSize> sizes,
                     const GlyphSet& glyphs, float pixels_per_point);
  /// The baked font of `family` nearest in size to `points`; null when the family has none.
  [[nodiscard]] ImFont* nearest(std::string_view family, float points) const;
  [[nodiscard]] std::span<const BakedFont> baked() const noexcept { return baked_; }

 private:
  // One face of a family's chain with the characters it is baked with (an index into `ranges_`).
  struct Part {
    const std::string* name;
    const FontFile* file;
    std::size_t ranges;
  };
  std::vector<Part> plan(const FontDefinitions& definitions, const std::vector<std::string>& family,
                         bool first_face_only);
  bool try_build(ImFontAtlas& atlas, const FontDefinitions& definitions, std::span<const FontSize> sizes,
                 float pixels_per_point, bool first_faces_only);

  // ImGui keeps pointing at each face's ranges until the next build.
  std::vector<std::vector<std::uint16_t>> ranges_;
  std::vector<char32_t> characters_;
  std::vector<BakedFont> baked_;
};

}  // namespace vt::ui
