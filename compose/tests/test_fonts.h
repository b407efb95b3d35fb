/*
 * Turns font bytes into faces that tests can measure and draw with. Bytes come either from a file
 * on disk, read whole into memory, or from the table of built-in fonts, and both go through
 * make_face with a check that a face came back. The fixed faces and the built-in list are
 * function-local statics, so they are made on first use and shared by later callers. DocumentFonts
 * puts a list of such faces in force for as long as the object lives.
 */
#pragma once
// Faces for the tests, loaded from Debian's font packages (fonts-dejavu-core, fonts-noto-cjk).

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/fault.h"
#include "fonts/builtin.h"
#include "fonts/db.h"
#include "fonts/face.h"

namespace vt::compose::testing {

/// A face of a font file under the given family name.
inline fonts::SharedFace load_shared_face(const std::string& path, const std::string& family, std::uint32_t index = 0) {
  std::ifstream in(path, std::ios::binary);
  VT_CHECK(in.good(), "test font missing: install the packages in scripts/deps.d/compose.list");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The bytes go into a shared_ptr because the local buffer ends with this function.
  auto bytes = std::make_shared<std::vector<std::byte>>(chars.size());
  std::memcpy(bytes->data(), chars.data(), chars.size());
  fonts::SharedFace face = fonts::make_face(fonts::FontData::shared(bytes), {}, index, family, "Regular", {});
  VT_CHECK(face != nullptr, "test font did not load");
  return face;
}

inline fonts::FaceRef load_face(const std::string& path, std::uint32_t index = 0) {
  return fonts::FaceRef::of(load_shared_face(path, "Test", index));
}

inline fonts::FaceRef dejavu_sans() {
  // Read on the first call only; later calls return the same face.
  static const fonts::FaceRef face = load_face("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  return face;
}

inline fonts::FaceRef noto_sans_cjk_jp() {
  static const fonts::FaceRef face = load_face("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  return face;
}

/// A built-in face with its file's bytes.
struct BuiltInFace {
  std::string name;
  fonts::FaceRef face;
  std::span<const std::byte> bytes;
};

/// Every built-in face, Source Serif 4 (the default text face) first.
inline const std::vector<BuiltInFace>& built_in_faces() {
  static const std::vector<BuiltInFace> faces = [] {
    std::vector<BuiltInFace> out;
    for (std::size_t i = 0; i < fonts::k_built_in_count; ++i) {
      const fonts::BuiltInFont& f = fonts::k_built_in_fonts[i];
      // Both tables are read with the same index, so entry i of each must be the same font.
      const std::span<const std::byte> bytes = fonts::built_in_fonts()[i];
      fonts::SharedFace face = fonts::make_face(fonts::FontData::borrowed(bytes), {}, 0, std::string(f.family),
                                                std::string(f.style), {});
      VT_CHECK(face != nullptr, "a built-in face did not load");
      out.push_back({std::string(f.postscript_name), fonts::FaceRef::of(face), bytes});
    }
    // Stable, so both groups keep their table order: A, SourceSerif4-Regular, B becomes
    // SourceSerif4-Regular, A, B.
    std::stable_partition(out.begin(), out.end(),
                          [](const BuiltInFace& f) { return f.name.starts_with("SourceSerif4"); });
    return out;
  }();
  return faces;
}

/// A font database without font folders whose document fonts are the faces given.
struct DocumentFonts {
  // Declared before `fonts`, so it is built first and destroyed last; `fonts` is made from *db.
  std::unique_ptr<fonts::FontDb> db = fonts::FontDb::with_font_dirs({});
  std::optional<fonts::ScopedFonts> fonts;
  explicit DocumentFonts(fonts::FaceList faces) {
    fonts.emplace(*db, std::make_shared<fonts::FaceList>(std::move(faces)));
  }
};

}  // namespace vt::compose::testing
