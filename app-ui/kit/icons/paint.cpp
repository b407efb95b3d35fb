/*
 * Turns an icon name into painter calls. paint() looks the name up in a hash index, built on first
 * use from the four drawing lists, and run() then walks the drawing's floats operation by
 * operation and calls the Pen, which scales grid coordinates into the target rectangle as it
 * draws. Stroke width and colour stay in the Pen from one operation to the next, so the order
 * within a list matters. run() does not check a list's structure itself; it relies on lists that
 * well_formed() accepts.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "app-ui/kit/icons/icons.h"
#include "app-ui/kit/icons/table_internal.h"

namespace vt::app_ui::icons {
namespace {

// The longest point list of one operation; `well_formed` refuses longer ones.
constexpr std::size_t k_max_points = 64;
using Points = std::array<ui::Vec2, k_max_points>;

// The result views `out`, so the buffer has to outlive the painter call that reads it. Points
// beyond the buffer's 64 are dropped.
std::span<const ui::Vec2> mapped(const Pen& pen, std::span<const ui::Vec2> grid, Points& out) {
  const std::size_t n = std::min(grid.size(), out.size());
  for (std::size_t i = 0; i < n; ++i) out[i] = pen.pt(grid[i].x, grid[i].y);
  return {out.data(), n};
}

}  // namespace

ui::Premul times(ui::Premul c, float f) noexcept {
  const auto channel = [f](std::uint8_t v) -> std::uint8_t {
    const float x = std::round(static_cast<float>(v) * f);
    // Written as a negation so that NaN also lands here; converting NaN to an integer is
    // undefined. With f = 0.45, 40 becomes 18 and 255 becomes 115 (from 114.75).
    if (!(x > 0.0f)) return 0;
    return x >= 255.0f ? 255 : static_cast<std::uint8_t>(x);
  };
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// [SECTION] The pen

float Pen::scale() const noexcept { return std::fmin(rect.width(), rect.height()) / k_grid; }

ui::Vec2 Pen::pt(float x, float y) const noexcept {
  const float s = scale();
  const float ox = (rect.min.x + rect.max.x) / 2.0f - 10.0f * s;
  const float oy = (rect.min.y + rect.max.y) / 2.0f - 10.0f * s;
  return {ox + x * s, oy + y * s};
}

void Pen::line(std::span<const ui::Vec2> grid_points) const {
  const float w = width * scale();
  if (!(w > 0.0f) || grid_points.size() < 2) return;
  Points buf;
  painter.polyline(mapped(*this, grid_points, buf), w, colour, false);
}

void Pen::closed(std::span<const ui::Vec2> grid_points) const {
  const float w = width * scale();
  if (!(w > 0.0f) || grid_points.size() < 2) return;
  Points buf;
  painter.polyline(mapped(*this, grid_points, buf), w, colour, true);
}

// The stroke width plays no part in fills, so they test the scale alone and still draw when the
// width is 0.
void Pen::fill(ui::Vec2 a, ui::Vec2 b, ui::Vec2 c) const {
  if (!(scale() > 0.0f)) return;
  const ui::Vec2 p[3] = {pt(a.x, a.y), pt(b.x, b.y), pt(c.x, c.y)};
  painter.fill_convex(p, colour);
}

// Sorting the corners lets a drawing give them in either order without producing an inverted
// rectangle.
void Pen::rect_outline(float x0, float y0, float x1, float y1) const {
  const float w = width * scale();
  if (!(w > 0.0f)) return;
  // Centred on the outline, as every other stroke of an icon.
  painter.stroke_rect({pt(std::fmin(x0, x1), std::fmin(y0, y1)), pt(std::fmax(x0, x1), std::fmax(y0, y1))}, w, colour,
                      ui::StrokeAlign::center);
}

void Pen::frect(float x0, float y0, float x1, float y1) const {
  if (!(scale() > 0.0f)) return;
  painter.fill_rect({pt(std::fmin(x0, x1), std::fmin(y0, y1)), pt(std::fmax(x0, x1), std::fmax(y0, y1))}, colour);
}

void Pen::circle(float cx, float cy, float r) const {
  const float w = width * scale();
  if (!(w > 0.0f)) return;
  painter.stroke_circle(pt(cx, cy), r * scale(), w, colour);
}

void Pen::fcircle(float cx, float cy, float r) const {
  if (!(scale() > 0.0f)) return;
  painter.fill_circle(pt(cx, cy), r * scale(), colour);
}

// Dividing by 32, not 31, keeps the last point one step (11.25 degrees) short of the first;
// closed() draws the joining segment.
void Pen::ellipse(float rx, float ry) const {
  std::array<ui::Vec2, 32> g;
  for (std::size_t i = 0; i < g.size(); ++i) {
    const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / 32.0f;
    g[i] = {10.0f + rx * std::cos(a), 10.0f + ry * std::sin(a)};
  }
  closed(g);
}

void Pen::text(std::string_view t, float x, float y, float size) const {
  const float s = scale();
  if (!(s > 0.0f) || t.empty()) return;
  // One painter must both measure and draw, since another font would give another extent and the
  // text would sit off centre.
  ui::Painter& p = glyphs ? *glyphs : painter;
  const float points = size * s;
  const ui::Vec2 extent = p.measure_text(points, t);
  const ui::Vec2 at = pt(x, y);
  p.text({at.x - extent.x / 2.0f, at.y - extent.y / 2.0f}, points, colour, t);
}

void arrow(const Pen& pen, std::span<const ui::Vec2> grid_points) {
  if (!(pen.scale() > 0.0f) || grid_points.size() < 3) return;
  Points buf;
  const std::span<const ui::Vec2> p = mapped(pen, grid_points, buf);
  pen.painter.fill_polygon(p, pen.colour);
  // One physical pixel expressed in points: at 2 pixels per point the edge is 0.5 wide, whatever
  // the pen's width or scale.
  pen.painter.polyline(p, 1.0f / pen.painter.pixels_per_point(), pen.colour, true);
}

// [SECTION] The table

namespace table {
namespace {

// Arguments after the code, or the point count's place (-1) for the lists.
int arguments(float code) noexcept {
  if (code == W || code == K) return 1;
  if (code == E) return 2;
  if (code == O || code == D) return 3;
  if (code == R || code == B || code == T || code == P) return 4;
  if (code == F || code == G) return 6;
  if (code == U) return 0;
  if (code == L || code == C || code == A) return -1;
  return -2;
}

// 64-bit FNV-1a. The cast to unsigned char keeps bytes above 127 from being sign-extended where
// char is signed.
std::uint64_t fnv(std::string_view s) noexcept {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

// Has to exceed the number of drawings, because both probe loops rely on meeting an empty slot.
constexpr std::size_t k_slots = 512;

// Open-addressed table with linear probing. It stores pointers into the drawing lists, so those
// must live as long as the index. If a name occurred twice, find() would return the one inserted
// first and `names` would hold both.
struct Index {
  std::array<const Drawing*, k_slots> slots{};
  std::vector<std::string_view> names;
  Index() {
    for (const auto part : {tools(), panels(), text(), layout()})
      for (const Drawing& d : part) {
        std::size_t i = fnv(d.name) % k_slots;
        while (slots[i] != nullptr) i = (i + 1) % k_slots;
        slots[i] = &d;
        names.push_back(d.name);
      }
    std::sort(names.begin(), names.end());
  }
};

// Built once, on the first call; initialisation of a local static is thread-safe. Spans from
// names() view this object.
const Index& index() {
  static const Index built;
  return built;
}

}  // namespace

// Advances by the same strides as run(). For `L, 2, 2, 10, 18, 10` need is 1 + 2 × 2 = 5, so the
// next code is 6 floats on.
bool well_formed(std::span<const float> ops) noexcept {
  std::size_t i = 0;
  while (i < ops.size()) {
    const int n = arguments(ops[i]);
    if (n == -2) return false;
    // For a list, -1 wraps to a huge value here; the branch below replaces it before use.
    std::size_t need = static_cast<std::size_t>(n);
    if (n == -1) {
      if (i + 1 >= ops.size()) return false;
      const float count = ops[i + 1];
      if (!(count >= 2.0f) || count > static_cast<float>(k_max_points) || count != std::floor(count)) return false;
      need = 1 + 2 * static_cast<std::size_t>(count);
    }
    // i + need is the index of the last argument, so it must lie inside the list.
    if (i + need >= ops.size()) return false;
    if (ops[i] == T) {
      const float k = ops[i + 1];
      if (!(k >= 0.0f) || k >= static_cast<float>(std::size(k_texts)) || k != std::floor(k)) return false;
    }
    if (ops[i] == G) {
      const float count = ops[i + 6];
      // At least 2, because run() divides by the count less one.
      if (!(count >= 2.0f) || count > static_cast<float>(k_max_points)) return false;
    }
    i += 1 + need;
  }
  return true;
}

const Drawing* find(std::string_view name) noexcept {
  const Index& ix = index();
  std::size_t i = fnv(name) % k_slots;
  // The table is under half full, so an empty slot ends every probe.
  while (const Drawing* d = ix.slots[i]) {
    if (d->name.size() == name.size() && std::memcmp(d->name.data(), name.data(), name.size()) == 0) return d;
    i = (i + 1) % k_slots;
  }
  return nullptr;
}

}  // namespace table

namespace {

std::span<const ui::Vec2> points_at(std::span<const float> ops, std::size_t at, std::size_t n, Points& buf) {
  n = std::min(n, buf.size());
  for (std::size_t k = 0; k < n; ++k) buf[k] = {ops[at + 2 * k], ops[at + 2 * k + 1]};
  return {buf.data(), n};
}

// `caller` stays untouched so that K scales the original colour: two K 0.45 in a row give 0.45,
// not 0.2025. Width has no such reset; a list writes W again to return to an earlier one.
void run(Pen& pen, std::span<const float> ops, ui::Premul caller) {
  using namespace table;
  Points buf;
  std::size_t i = 0;
  // Argument k of the current operation. It reads through i, so each branch advances i last.
  const auto a = [&](std::size_t k) { return ops[i + k]; };
  while (i < ops.size()) {
    const float code = ops[i];
    if (code == W) {
      pen.width = a(1);
      i += 2;
    } else if (code == L || code == C || code == A) {
      const auto n = static_cast<std::size_t>(a(1));
      const std::span<const ui::Vec2> p = points_at(ops, i + 2, n, buf);
      if (code == L) pen.line(p);
      if (code == C) pen.closed(p);
      if (code == A) arrow(pen, p);
      i += 2 + 2 * n;
    } else if (code == F) {
      pen.fill({a(1), a(2)}, {a(3), a(4)}, {a(5), a(6)});
      i += 7;
    } else if (code == R || code == B) {
      if (code == R) pen.rect_outline(a(1), a(2), a(3), a(4));
      else pen.frect(a(1), a(2), a(3), a(4));
      i += 5;
    } else if (code == O || code == D) {
      if (code == O) pen.circle(a(1), a(2), a(3));
      else pen.fcircle(a(1), a(2), a(3));
      i += 4;
    } else if (code == E) {
      pen.ellipse(a(1), a(2));
      i += 3;
    } else if (code == G) {
      const auto n = std::min(static_cast<std::size_t>(a(6)), buf.size());
      const float a0 = a(4) * std::numbers::pi_v<float> / 180.0f;
      const float a1 = a(5) * std::numbers::pi_v<float> / 180.0f;
      for (std::size_t k = 0; k < n; ++k) {
        // Both ends are included: `G, 15, 8.5, 3.5, -90, 90, 12` runs from (15, 5) to (15, 12) in
        // 11 segments.
        const float t = a0 + (a1 - a0) * static_cast<float>(k) / static_cast<float>(n - 1);
        buf[k] = {a(1) + a(3) * std::cos(t), a(2) + a(3) * std::sin(t)};
      }
      pen.line({buf.data(), n});
      i += 7;
    } else if (code == T) {
      pen.text(k_texts[static_cast<std::size_t>(a(1))], a(2), a(3), a(4));
      i += 5;
    } else if (code == K) {
      pen.colour = times(caller, a(1));
      i += 2;
    } else if (code == P) {
      // The four values are taken as already premultiplied and have to fit 0 to 255, since nothing
      // rounds or caps them.
      pen.colour = {static_cast<std::uint8_t>(a(1)), static_cast<std::uint8_t>(a(2)), static_cast<std::uint8_t>(a(3)),
                    static_cast<std::uint8_t>(a(4))};
      i += 5;
    } else {
      pen.colour = caller;
      i += 1;
    }
  }
}

}  // namespace

void paint(ui::Painter& painter, ui::Rect rect, std::string_view name, ui::Premul colour, ui::Painter* glyphs) {
  // A fresh pen for each icon, so width and colour changes cannot leak into the next one; width
  // keeps its default.
  Pen pen{painter, glyphs, rect, colour};
  if (!(pen.scale() > 0.0f)) return;
  if (const table::Drawing* d = table::find(name)) {
    run(pen, d->ops, colour);
    return;
  }
  pen.rect_outline(4, 4, 16, 16);
}

std::span<const std::string_view> names() noexcept { return table::index().names; }

bool known(std::string_view name) noexcept { return table::find(name) != nullptr; }

}  // namespace vt::app_ui::icons
