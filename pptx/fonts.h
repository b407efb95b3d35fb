#pragma once
// The export's font collector: names each face as the presentation program selects fonts (a
// family and bold and italic flags), remembers the faces the slides used, answers the text
// writer's character and glyph questions from maps built once per face, and at the end wraps each
// permitted TrueType face in an Embedded OpenType header, grouped by family into the four style
// slots. Faces that may not or cannot be embedded are described instead.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fonts/face.h"
#include "pptx/package.h"

namespace vt::pptx {

struct RunFont {
  std::string family;
  bool bold = false;
  bool italic = false;
  friend bool operator==(const RunFont&, const RunFont&) = default;
};

/// The face's first English (or untagged) localized name of that name id with any text.
[[nodiscard]] std::optional<std::string> english(const fonts::FontFace& face, std::uint32_t name_id);
/// The text as UTF-16 little-endian appended to `out`.
void utf16_name(std::vector<std::uint8_t>& out, std::string_view text);

/// The face's font file in an Embedded OpenType wrapper (version 0x00020001, no compression), or
/// the reason it may not be embedded: "not a TrueType font" or "its licence forbids embedding".
[[nodiscard]] std::expected<doc::Bytes, std::string> eot(const fonts::FontFace& face);

class Fonts {
 public:
  /// Names the face and records it as used.
  RunFont use_face(fonts::FaceRef face);
  [[nodiscard]] std::optional<std::uint32_t> glyph(fonts::FaceRef face, char32_t ch);
  [[nodiscard]] std::optional<char32_t> char_of(fonts::FaceRef face, std::uint32_t glyph);
  [[nodiscard]] std::optional<double> advance(fonts::FaceRef face, char32_t ch);

  /// The font parts of the used faces and the descriptions ("{family} {style} ({reason})") of
  /// those left out.
  [[nodiscard]] std::pair<std::vector<EmbeddedFont>, std::vector<std::string>> embedded() const;
  /// The used faces in the order first used, one per distinct RunFont.
  [[nodiscard]] const std::vector<std::pair<RunFont, fonts::FaceRef>>& used() const { return used_; }

 private:
  struct Maps {
    std::unordered_map<char32_t, std::uint32_t> glyphs;
    std::unordered_map<std::uint32_t, char32_t> chars;
  };
  const Maps& maps(fonts::FaceRef face);

  std::vector<std::pair<RunFont, fonts::FaceRef>> used_;
  std::unordered_map<std::uint32_t, RunFont> names_;
  std::unordered_map<std::uint32_t, Maps> maps_;
};

}  // namespace vt::pptx
