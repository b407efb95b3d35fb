#pragma once
// Composed text for the text-drawing tests, built in code: lines shaped in a real face and placed
// as the line placer places them (pen plus offsets, points per font unit), run styles, and a
// helper drawing one frame through `Renderer::draw_text` into a pixmap of its own.

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/fault.h"
#include "compose/composed.h"
#include "compose/shaping.h"
#include "fonts/face.h"
#include "render/renderer.h"
#include "render/text.h"

namespace vt::render::test {

inline constexpr std::string_view kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline std::vector<std::byte> file_bytes(std::string_view path) {
  std::ifstream in{std::string(path), std::ios::binary};
  VT_CHECK(in.good(), "test font missing: install the packages in scripts/deps.d/fonts.list");
  std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::byte> out(chars.size());
  std::memcpy(out.data(), chars.data(), chars.size());
  return out;
}

inline fonts::FaceRef dejavu() {
  static const fonts::FaceRef face = [] {
    auto bytes = std::make_shared<std::vector<std::byte>>(file_bytes(kDejaVu));
    auto f = fonts::make_face(fonts::FontData::shared(bytes), {}, 0, "DejaVu Sans", "Book", {});
    VT_CHECK(f != nullptr, "DejaVu Sans did not load");
    return fonts::FaceRef::of(f);
  }();
  return face;
}

inline compose::RunStyle run_style(std::string fill = "[Black]") {
  compose::RunStyle s;
  s.fill = std::move(fill);
  s.stroke = "[None]";
  s.size = 12;
  return s;
}

inline char32_t char_at(std::string_view text, std::size_t at, std::size_t& len) {
  const auto b = static_cast<unsigned char>(text[at]);
  len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  char32_t c = len == 1 ? b : b & (0x7F >> len);
  for (std::size_t i = 1; i < len && at + i < text.size(); ++i) c = (c << 6) | (text[at + i] & 0x3F);
  return c;
}

/// `text` shaped in `face` at `size` points, the pen starting at `x` on `baseline`.
inline compose::Line shaped_line(fonts::FaceRef face, std::string_view text, double size, double x, double baseline,
                                 std::uint32_t style = 0) {
  compose::Line line;
  const double k = size / face->units_per_em();
  line.baseline = baseline;
  line.ascent = face->ascent() * k;
  line.descent = face->descent() * k;
  line.x0 = x;
  line.end = text.size();
  double pen = x;
  for (const auto& s : compose::shape::shape(*face, text, {})) {
    compose::PlacedGlyph g;
    g.face = face;
    g.x = pen + s.x_offset * k;
    g.y = -s.y_offset * k;
    g.advance = s.x_advance * k;
    g.scale_x = g.scale_y = k;
    g.line_offset = line.offset_of(s.cluster);
    std::size_t len = 1;
    g.ch = char_at(text, s.cluster, len);
    g.text_len = len;
    g.glyph = s.glyph;
    g.style = style;
    g.inked = g.ch != U'\t' && g.ch != U'\n';
    line.glyphs.push_back(g);
    pen += g.advance;
  }
  line.end_x = line.x1 = pen;
  return line;
}

inline compose::SharedComposition composition(std::vector<compose::FrameText> frames,
                                              std::vector<compose::RunStyle> styles) {
  auto c = std::make_shared<compose::ComposedStory>();
  for (compose::FrameText& f : frames) c->frames.push_back(std::move(f));
  c->styles = std::move(styles);
  return c;
}

inline compose::FrameText frame_of(std::vector<compose::Line> lines, std::uint64_t id = 500) {
  compose::FrameText f;
  f.lines = std::move(lines);
  f.frame = doc::ItemId{id};
  return f;
}

/// Premultiplied RGBA of one drawing.
struct Pixmap {
  std::vector<std::uint8_t> px;
  std::uint32_t width = 0, height = 0;
  [[nodiscard]] std::array<int, 4> at(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
  }
  /// Summed alpha of each column, 0 to 255 a pixel.
  [[nodiscard]] std::vector<double> columns() const {
    std::vector<double> c(width, 0);
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x) c[x] += px[(std::size_t{y} * width + x) * 4 + 3];
    return c;
  }
};

/// Draws the frame with `Renderer::draw_text` at `scale` pixels a point, `xf` mapping text to spread
/// coordinates; the pixmap starts transparent.
inline Pixmap draw_frame(Renderer& r, const doc::Document& d, const RenderOptions& options,
                         const compose::SharedComposition& c, const compose::FrameText& f, std::uint32_t w,
                         std::uint32_t h, double scale = 1, const geom::Affine& xf = {}) {
  auto rc = RasterContext::make(w, h, 0);
  VT_CHECK(rc.has_value(), "test pixmap refused");
  DrawCx cx;
  cx.doc = &d;
  cx.options = &options;
  cx.xf = geom::Affine::scale(scale);
  cx.visible = {0, 0, w / scale, h / scale};
  cx.pixel = 1 / scale;
  r.draw_text(*rc, cx, c, f, xf);
  rc->flush();
  Pixmap out{std::vector<std::uint8_t>(std::size_t{w} * h * 4, 0), w, h};
  rc->render_into(out.px);
  return out;
}

}  // namespace vt::render::test
