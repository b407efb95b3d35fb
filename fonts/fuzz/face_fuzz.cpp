// Font file reading on arbitrary bytes: the catalogue's probe of the file (file_face_names), the
// faces it offers (enumerate_faces), each loaded (make_face), our own table readers over its
// tables, and what the rest of the program asks of a loaded face (metrics, boxes, kind, group,
// names, outlines). A face that loads must answer all of it without a fault. BASE and meta are
// read through the boxes and the group.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fonts/face.h"
#include "fonts/outline.h"
#include "fonts/sfnt.h"
#include "fonts/system.h"
#include "fonts/vertical.h"

namespace {

using namespace vt::fonts;

void read_tables(const FontTables& font) {
  using sfnt::make_tag;
  (void)sfnt::read_os2(font.table(make_tag("OS/2")));
  (void)sfnt::read_fixed_pitch(font.table(make_tag("post")));
  for (const auto& record : sfnt::read_name_records(font.table(make_tag("name")), 64)) (void)record.decode();
  const auto long_metrics = sfnt::read_vhea_long_metrics(font.table(make_tag("vhea")));
  const auto glyphs = sfnt::read_num_glyphs(font.table(make_tag("maxp")));
  if (long_metrics && glyphs) {
    if (auto vmtx = sfnt::Vmtx::parse(font.table(make_tag("vmtx")), *long_metrics, *glyphs)) {
      for (const std::uint32_t g : {0u, 1u, std::uint32_t{*long_metrics}, 65535u}) {
        (void)vmtx->advance(g);
        (void)vmtx->top_side_bearing(g);
      }
    }
  }
  if (auto vorg = sfnt::Vorg::parse(font.table(make_tag("VORG")))) {
    for (const std::uint32_t g : {0u, 1u, 100u, 65535u}) (void)vorg->origin(g);
  }
}

void exercise(const FontFace& face) {
  read_tables(face.font_tables());
  (void)face.em_box();
  (void)face.declared_em_box();
  (void)face.icf_box();
  (void)face.kind();
  (void)face.menu_group();
  (void)face.postscript_name();
  (void)face.restricted_licence();
  (void)face.bitmap_only();
  (void)missing_box(face);
  for (const char32_t ch : {U'A', U'g', U'\u3042', U'\u6c34', U'\U0001F600'}) {
    const std::uint32_t glyph = face.glyph_for(ch);
    (void)face.covers(ch);
    (void)face.advance(glyph);
    (void)face.v_origin(glyph);
    (void)face.v_advance(glyph);
    (void)face.glyph_is_mark(glyph);
    (void)font_outline(face, glyph);
  }
}

/// The catalogue reads files by path: the bytes go to an in-memory file.
void probe_file(const std::uint8_t* data, std::size_t size) {
  static const int fd = memfd_create("font", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) __builtin_trap();
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  (void)file_face_names(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  probe_file(data, size);
  const auto bytes = std::as_bytes(std::span(data, size));
  const auto file = FontData::shared(std::make_shared<const std::vector<std::byte>>(bytes.begin(), bytes.end()));
  const auto entries = enumerate_faces(bytes);
  // Loading every member of a large collection is the catalogue's work; two show what a face does.
  for (std::size_t i = 0; i < entries.size() && i < 2; ++i) {
    const auto& e = entries[i];
    if (auto face = make_face(file, FontSource{}, e.index, e.family, e.style, e.variations)) exercise(*face);
  }
  if (entries.empty()) {
    if (auto face = make_face(file, FontSource{}, 0, "Fuzz", "Regular", {})) exercise(*face);
  }
  return 0;
}
