#pragma once
// Text frames for the PDF text tests: faces loaded from font files, lines placed by hand or shaped
// in a face, and a one-page document whose composer is a fake handing back the composition given.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/fault.h"
#include "compose/cache.h"
#include "doc/document.h"
#include "doc/story.h"
#include "fonts/face.h"
#include "pdf/export/exporter.h"
#include "pdf/tests/export_fixtures.h"
#include "render/tests/render_fixtures.h"
#include "render/tests/text_fixtures.h"

namespace vt::pdf::test_text {

inline constexpr std::string_view kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

/// A face of the file at `path` (member `index`), registered for the process.
inline fonts::FaceRef face_of(std::string_view path, std::string family, std::string style, std::uint32_t index = 0,
                              std::vector<fonts::Variation> variations = {}) {
  auto bytes = std::make_shared<std::vector<std::byte>>(render::test::file_bytes(path));
  auto f = fonts::make_face(fonts::FontData::shared(bytes), {}, index, std::move(family), std::move(style),
                            std::move(variations));
  VT_CHECK(f != nullptr, "test face did not load");
  return fonts::FaceRef::of(f);
}

/// DejaVu Sans with its OS/2 embedding bits set to `fs_type`; with `rename_glyf`, its glyf table
/// renamed, so that it holds no outlines the writer knows.
inline fonts::FaceRef dejavu_licensed(std::uint16_t fs_type, std::string style, bool rename_glyf = false) {
  auto bytes = std::make_shared<std::vector<std::byte>>(render::test::file_bytes(render::test::kDejaVu));
  auto be = [&](std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | std::uint32_t((*bytes)[at + std::size_t(i)]);
    return v;
  };
  const std::uint32_t tables = be(4, 2);
  for (std::uint32_t t = 0; t < tables; ++t) {
    const std::size_t rec = 12 + 16 * std::size_t(t);
    if (be(rec, 4) == 0x4F532F32) {  // 'OS/2'; fsType at offset 8
      const std::size_t at = be(rec + 8, 4) + 8;
      (*bytes)[at] = std::byte(fs_type >> 8);
      (*bytes)[at + 1] = std::byte(fs_type & 0xff);
    }
    if (rename_glyf && be(rec, 4) == 0x676C7966) (*bytes)[rec + 3] = std::byte{'X'};  // 'glyf' → 'glyX'
  }
  auto f = fonts::make_face(fonts::FontData::shared(bytes), {}, 0, "DejaVu Sans", std::move(style), {});
  VT_CHECK(f != nullptr, "patched DejaVu did not load");
  return fonts::FaceRef::of(f);
}

/// `story.substr(start, len)` shaped in `face` at `size`, the pen at `x` on `baseline`.
inline compose::Line line_of(fonts::FaceRef face, std::string_view story, std::size_t start, std::size_t len,
                             double size, double x, double baseline, std::uint32_t style = 0) {
  compose::Line line = render::test::shaped_line(face, story.substr(start, len), size, x, baseline, style);
  line.start = start;
  line.end = start + len;
  return line;
}

/// A glyph placed by hand: `glyph` of `face` at `x`, covering story bytes [start, start + len) of
/// a line starting at 0.
inline compose::PlacedGlyph glyph(fonts::FaceRef face, std::uint32_t id, double x, double size, std::uint64_t start,
                                  std::uint64_t len, double advance = 6) {
  compose::PlacedGlyph g;
  g.face = face;
  g.glyph = id;
  g.x = x;
  g.advance = advance;
  g.scale_x = g.scale_y = size / face->units_per_em();
  g.line_offset = start;
  g.text_len = len;
  g.inked = true;
  return g;
}

/// One page of 300 × 200 points holding text frames (ids 500, 501, …) of story 7, whose composer
/// hands back `composition`.
struct Scene {
  compose::ComposedStory composition;
  doc::Document d;
  compose::cache::Cache cache{seams()};

  compose::cache::Seams seams() {
    compose::cache::Seams s;
    s.compose_among = [this](const doc::Document&, doc::StoryId, const compose::cache::ComposeOptions&,
                             std::span<const compose::SharedComposition>) { return composition; };
    return s;
  }
  explicit Scene(std::string_view story, std::vector<geom::Rect> frames = {{0, 0, 300, 200}}) {
    std::vector<doc::Item> items;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      doc::Item frame = render::test::rect_item(500 + i, frames[i], "[None]");
      frame.content.kind = doc::TextFrame{doc::StoryId{7}, {}};
      items.push_back(std::move(frame));
    }
    d = render::test::document({render::test::spread(1, {render::test::page(0, 300, 200)}, std::move(items))});
    d.stories.make_mut().insert_or_assign(doc::StoryId{7},
                                          base::Shared<doc::Story>(doc::Story::with_text(doc::StoryId{7}, doc::MarkedText{story}, {})));
    composition.story = doc::StoryId{7};
    composition.styles = {render::test::run_style()};
  }
  /// Frame `i` of the composition, made on first use.
  compose::FrameText& frame(std::size_t i = 0) {
    while (composition.frames.size() <= i) {
      compose::FrameText f;
      f.frame = doc::ItemId{500 + composition.frames.size()};
      composition.frames.push_back(std::move(f));
    }
    return composition.frames.mut(i);
  }
  [[nodiscard]] std::expected<ExportReport, PdfError> export_pdf(const PdfOptions& options = {}) {
    compose::cache::Cache fresh{seams()};
    return export_pdf_with_report(d, fresh, options);
  }
};

inline std::string text_of(const ExportReport& r) { return std::string(r.pdf.begin(), r.pdf.end()); }

/// A tool's output on the PDF (its path replaces `{}`).
inline std::string tool(const std::string& pdf, const std::string& command) {
  test_pdf::TempFile file(pdf);
  return test_tools::command_output(fmt::format(fmt::runtime(command), file.path()));
}

}  // namespace vt::pdf::test_text
