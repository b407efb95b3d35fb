/*
 * Finds the size of an EPS file and makes a picture of it while understanding just a small part of
 * PostScript. Data flows from sections, which separates the PostScript from a preview, through
 * bounding_box to box_size_ok; without an acceptable box there is neither a size nor a proxy.
 * eps_pixel_size and eps_proxy choose between preview, drawing and placeholder by the same tests
 * in the same order, so a change to one needs the same change in the other. render_rectangles
 * serves both, once as a check and once to paint.
 */
#include "images/eps.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "base/utf8.h"
#include "images/codec.h"
#include "images/images.h"

namespace vt::images::eps {

namespace {

constexpr std::array<std::uint8_t, 4> k_dos_signature{0xC5, 0xD0, 0xD3, 0xC6};
constexpr std::array<std::uint8_t, 4> k_placeholder_fill{228, 228, 228, 255};
constexpr std::array<std::uint8_t, 4> k_placeholder_ink{150, 150, 150, 255};

// Put together byte by byte, so the result does not depend on the host's byte order. The caller
// must make sure that at + 3 is inside d.
std::uint32_t le32(Bytes d, std::size_t at) {
  return std::uint32_t{d[at]} | (std::uint32_t{d[at + 1]} << 8) | (std::uint32_t{d[at + 2]} << 16) |
         (std::uint32_t{d[at + 3]} << 24);
}

std::string_view text_of(Bytes b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

// CR and LF are left out because the line scanners cut at them first; Tokens::next tests for them
// itself.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\0'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

/// Lines cut at every CR and every LF, so CR LF gives an empty line between.
template <typename F>
void each_line(std::string_view text, F&& f) {
  // The callback returns false to stop. "a\r\nb" is passed on as "a", "" and "b", and an empty
  // text still gives one call with an empty line.
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (!f(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start))) return;
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

bool starts_any(std::string_view line, std::initializer_list<std::string_view> prefixes) {
  return std::ranges::any_of(prefixes, [&](std::string_view p) { return line.starts_with(p); });
}

// The first line with the key wins, even if its value later fails to parse. The result is a view
// into head, so head must outlive it.
std::optional<std::string_view> header_value(std::string_view head, std::string_view key) {
  std::optional<std::string_view> found;
  each_line(head, [&](std::string_view line) {
    // The header comments end at the first line that is neither blank nor a comment.
    if (!line.starts_with('%') && !trim(line).empty()) return false;
    // Tested before the key, so that a box belonging to an embedded document or a later section is
    // not taken for the file's own.
    if (starts_any(line, {"%%EndComments", "%%BeginDocument", "%%BeginProlog", "%%BeginSetup", "%%BeginData",
                          "%%BeginBinary", "%%BeginResource", "%%Page:"}))
      return false;
    if (line.starts_with(key)) {
      found = line.substr(key.size());
      return false;
    }
    return true;
  });
  return found;
}

/// A decimal number as PostScript writes it (a leading "+" allowed); none when not finite.
std::optional<double> number(std::string_view token) {
  // std::from_chars does not accept a leading plus, so it is cut off: "+5" becomes "5". "+-5"
  // keeps its plus and is refused below.
  if (token.size() > 1 && token.front() == '+' && token[1] != '-' && token[1] != '+') token.remove_prefix(1);
  if (token.empty()) return std::nullopt;
  const char c = token.front();
  if (!(c == '-' || c == '.' || (c >= '0' && c <= '9'))) return std::nullopt;  // no "inf" or "nan"
  double v = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
  // The whole token must be used up, so "12pt" is not a number.
  if (end != token.data() + token.size()) return std::nullopt;
  // Both callers test for a finite value. Infinity lets them refuse the token as a number, where
  // an empty result would make the interpreter look it up as a name.
  if (ec == std::errc::result_out_of_range) return HUGE_VAL;  // parsed, but not finite
  if (ec != std::errc{}) return std::nullopt;
  return v;
}

std::optional<Box> box_size_ok(std::optional<Box> box) {
  if (!box) return std::nullopt;
  const double w = box->width(), h = box->height();
  // Written as a negated conjunction so that a NaN side, for which each comparison is false, is
  // refused too.
  if (!(w >= k_min_points && w <= k_max_points && h >= k_min_points && h <= k_max_points)) return std::nullopt;
  return box;
}

std::uint32_t round_side(double v, std::uint32_t least, std::uint32_t most) {
  // Clamping happens while the value is still a double, since converting one that is out of range
  // to an integer is undefined.
  return static_cast<std::uint32_t>(std::clamp(std::round(v), double(least), double(most)));
}

PixelSize placeholder_size(const Box& box) {
  return {round_side(k_placeholder_scale * box.width(), 2, k_max_side),
          round_side(k_placeholder_scale * box.height(), 2, k_max_side)};
}

struct Canvas {
  double scale = 0;
  PixelSize size;
};

Canvas drawing_canvas(const Box& box) {
  // Fits the longer side to k_max_side, but magnifies no more than k_max_scale. A box of 1000 ×
  // 500 gets scale 4 and 4000 × 2000 pixels; one of 100 × 50 would get 40, is held at 8 and
  // becomes 800 × 400.
  const double s = std::min(k_max_side / std::max(box.width(), box.height()), k_max_scale);
  return {s, {round_side(box.width() * s, 1, k_max_side), round_side(box.height() * s, 1, k_max_side)}};
}

std::optional<PixelSize> usable_preview(const Sections& s) {
  if (!s.preview) return std::nullopt;
  const auto size = pixel_size(*s.preview);
  if (!size || size->width == 0 || size->height == 0) return std::nullopt;
  // The product is formed in 64 bits, where two 32-bit sides cannot overflow.
  if (std::uint64_t{size->width} * size->height > k_max_preview_pixels) return std::nullopt;
  return size;
}

std::optional<std::vector<std::uint8_t>> placeholder_png(PixelSize size) {
  const auto [w, h] = size;
  RgbaImage img{w, h, {}};
  img.pixels.resize(std::size_t{w} * h * 4);
  for (std::size_t i = 0; i < std::size_t{w} * h; ++i) std::memcpy(&img.pixels[i * 4], k_placeholder_fill.data(), 4);
  auto plot = [&](std::uint32_t x, std::uint32_t y) {
    std::memcpy(&img.pixels[(std::size_t{y} * w + x) * 4], k_placeholder_ink.data(), 4);
  };
  const std::uint64_t m = std::max(w, h);
  // Steps along the longer side so that the diagonals have no gaps. For 4 × 2, x runs 0, 1, 2, 3
  // while y runs 0, 0, 1, 1; the mirrored row draws the second diagonal.
  for (std::uint64_t n = 0; n < m; ++n) {
    const auto x = static_cast<std::uint32_t>(std::min<std::uint64_t>(n * w / m, w - 1));
    const auto y = static_cast<std::uint32_t>(std::min<std::uint64_t>(n * h / m, h - 1));
    plot(x, y);
    plot(x, h - 1 - y);
  }
  // The frame relies on sides of at least 1, as w - 1 and h - 1 would wrap at 0; placeholder_size
  // gives at least 2.
  for (std::uint32_t x = 0; x < w; ++x) plot(x, 0), plot(x, h - 1);
  for (std::uint32_t y = 0; y < h; ++y) plot(0, y), plot(w - 1, y);
  return codec::encode_png(img);
}

}  // namespace

Sections sections(Bytes d) {
  // Without the signature there is no binary header, and the whole input is the PostScript.
  if (d.size() < 4 || !std::equal(k_dos_signature.begin(), k_dos_signature.end(), d.begin())) return {d, std::nullopt};
  Sections out;
  // The length field at offset 8 ends with byte 11, so that byte must exist; the preview's fields
  // below need byte 27 in the same way.
  if (d.size() > 11) {
    const std::uint64_t off = le32(d, 4), len = le32(d, 8);
    // Offset and length are held in 64 bits, so their sum cannot wrap past the test. A range that
    // leaves the data gives an empty section.
    if (off + len <= d.size()) out.postscript = d.subspan(static_cast<std::size_t>(off), static_cast<std::size_t>(len));
  }
  if (d.size() > 27) {
    const std::uint64_t off = le32(d, 20), len = le32(d, 24);
    if (off != 0 && len != 0 && off + len <= d.size())
      out.preview = d.subspan(static_cast<std::size_t>(off), static_cast<std::size_t>(len));
  }
  return out;
}

std::optional<Box> parse_box(std::string_view value) {
  std::array<double, 4> v{};
  std::size_t n = 0;
  std::size_t pos = 0;
  for (;;) {
    while (pos < value.size() && is_space(value[pos])) ++pos;
    if (pos == value.size()) break;
    std::size_t end = pos;
    while (end < value.size() && !is_space(value[end])) ++end;
    // A fifth value makes the whole line invalid; this test also keeps v[n++] inside the array.
    if (n == 4) return std::nullopt;
    const auto x = number(value.substr(pos, end - pos));
    if (!x || !std::isfinite(*x)) return std::nullopt;
    v[n++] = *x;
    pos = end;
  }
  // The strict comparisons refuse boxes that are empty or turned round, so width and height of a
  // parsed box are above zero.
  if (n != 4 || !(v[0] < v[2]) || !(v[1] < v[3])) return std::nullopt;
  return Box{v[0], v[1], v[2], v[3]};
}

// Walks the lines from last to first. Blocks are therefore entered at their End line, which raises
// depth, and left at their Begin line, which lowers it.
std::optional<Box> trailer_box(std::string_view text, std::string_view key) {
  std::size_t end = text.size();
  int depth = 0;
  for (;;) {
    // At end 0 there is nothing left to search, and end - 1 would wrap. For "a\nb" the first round
    // cuts at 1 and yields "b", the second finds no cut and yields "a".
    const std::size_t cut = end == 0 ? std::string_view::npos : text.find_last_of("\r\n", end - 1);
    const std::size_t start = cut == std::string_view::npos ? 0 : cut + 1;
    const std::string_view line = text.substr(start, end - start);
    if (starts_any(line, {"%%EndDocument", "%%EndData", "%%EndBinary", "%%EndResource"})) {
      ++depth;
    } else if (starts_any(line, {"%%BeginDocument", "%%BeginData", "%%BeginBinary", "%%BeginResource"})) {
      // A Begin without an End after it means that the lines read so far were inside an open
      // block, so the search gives up.
      if (depth == 0) return std::nullopt;
      --depth;
    } else if (depth == 0 && line.starts_with(key)) {
      // A line that does not parse, such as one saying "(atend)", does not end the search; an
      // earlier one may still serve.
      if (auto box = parse_box(line.substr(key.size()))) return box;
    }
    if (cut == std::string_view::npos) return std::nullopt;
    end = cut;
  }
}

std::optional<Box> bounding_box(Bytes data) {
  const Bytes ps = sections(data).postscript;
  // hi and lo below are views into this string, so it has to stay alive and unchanged until the
  // function returns.
  const std::string head = base::utf8::sanitize(text_of(ps.first(std::min(ps.size(), k_comment_window))));
  static constexpr std::string_view hires = "%%HiResBoundingBox:", plain = "%%BoundingBox:";
  const auto hi = header_value(head, hires);
  const auto lo = header_value(head, plain);
  if (hi)
    if (auto box = parse_box(*hi)) return box;
  const bool hi_atend = hi && trim(*hi) == "(atend)", lo_atend = lo && trim(*lo) == "(atend)";
  std::string tail;
  // One deferred box is enough to read the trailer, and the HiRes key is tried there first. A
  // HiRes box in the trailer thus wins over a plain box in the header.
  if (hi_atend || lo_atend) {
    tail = base::utf8::sanitize(text_of(ps.last(std::min(ps.size(), k_comment_window))));
    if (auto box = trailer_box(tail, hires)) return box;
  }
  if (lo)
    if (auto box = parse_box(*lo)) return box;
  // tail is filled at this point, because lo_atend was one of the conditions for reading it.
  if (lo_atend) return trailer_box(tail, plain);
  return std::nullopt;
}

std::optional<NaturalSize> eps_size(Bytes data) {
  const auto box = box_size_ok(bounding_box(data));
  if (!box) return std::nullopt;
  return NaturalSize{box->width(), box->height()};
}

std::optional<PixelSize> eps_pixel_size(Bytes data) {
  const auto box = box_size_ok(bounding_box(data));
  if (!box) return std::nullopt;
  const Sections s = sections(data);
  if (auto preview = usable_preview(s)) return preview;
  // The size of what the proxy will hold: a drawing is checked (never drawn) to know it will be one.
  const std::string_view text = text_of(s.postscript);
  if (base::utf8::is_valid(text)) {
    const Canvas c = drawing_canvas(*box);
    // The null canvas runs the same tests as the real drawing without allocating or painting
    // pixels.
    const Drawing d = render_rectangles(text, *box, c.scale, c.size.width, c.size.height, nullptr);
    if (d.ok) return c.size;
  }
  return placeholder_size(*box);
}

std::optional<Proxy> eps_proxy(Bytes data) {
  const auto box = box_size_ok(bounding_box(data));
  if (!box) return std::nullopt;
  const Sections s = sections(data);
  // The preview is copied, so the proxy owns its bytes and can outlive the input.
  if (usable_preview(s)) return Proxy{{s.preview->begin(), s.preview->end()}, box->width(), box->height()};
  const std::string_view text = text_of(s.postscript);
  if (base::utf8::is_valid(text)) {
    const Canvas c = drawing_canvas(*box);
    std::vector<std::uint8_t> canvas(std::size_t{c.size.width} * c.size.height * 4, 0);
    // A failed run may have painted part of the canvas; that canvas is dropped and the placeholder
    // takes its place.
    if (render_rectangles(text, *box, c.scale, c.size.width, c.size.height, &canvas).ok)
      if (auto png = codec::encode_png(RgbaImage{c.size.width, c.size.height, std::move(canvas)}))
        return Proxy{std::move(*png), box->width(), box->height()};
  }
  auto png = placeholder_png(placeholder_size(*box));
  if (!png) return std::nullopt;
  return Proxy{std::move(*png), box->width(), box->height()};
}

std::optional<std::vector<std::uint8_t>> eps_png(Bytes data) {
  auto proxy = eps_proxy(data);
  if (!proxy) return std::nullopt;
  // A drawing or placeholder is a PNG already and is handed over as it is; a TIFF preview has to
  // be decoded and encoded anew.
  if (codec::guess_format(proxy->bytes) == codec::Format::png) return std::move(proxy->bytes);
  const auto image = decode_rgba(proxy->bytes);
  if (!image) return std::nullopt;
  return codec::encode_png(*image);
}

// word_ keeps what is left of the current word between calls, so "{rectfill}" comes out as "{",
// "rectfill" and "}" over three calls.
std::optional<std::string_view> Tokens::next() {
  for (;;) {
    if (read_ >= k_max_tokens) return std::nullopt;
    if (!word_.empty()) {
      std::size_t len = word_.find_first_of("{}");
      // A brace at the front is a token of its own; otherwise the token runs up to the next brace.
      if (len == 0) len = 1;
      const std::string_view token = word_.substr(0, len);
      // len is npos when the word has no brace, and removing more than the view holds is
      // undefined, hence the min.
      word_.remove_prefix(std::min(len, word_.size()));
      ++read_;
      return token;
    }
    // The next word of the current line, skipping comments and line ends.
    std::size_t i = 0;
    while (i < rest_.size() && (is_space(rest_[i]) || rest_[i] == '\r' || rest_[i] == '\n')) ++i;
    if (i == rest_.size()) return std::nullopt;
    if (rest_[i] == '%') {
      const std::size_t eol = rest_.find_first_of("\r\n", i);
      // The line end itself stays in rest_ and is skipped as white space in the next round.
      rest_ = eol == std::string_view::npos ? std::string_view{} : rest_.substr(eol);
      continue;
    }
    std::size_t end = i;
    while (end < rest_.size() && !is_space(rest_[end]) && rest_[end] != '\r' && rest_[end] != '\n' && rest_[end] != '%')
      ++end;
    word_ = rest_.substr(i, end - i);
    rest_.remove_prefix(end);
  }
}

// A small stack machine: numbers are pushed, definitions fill aliases, and other words run as
// operators on the stack and the current colour. It is strict, so that anything it cannot
// reproduce makes the run fail instead of giving a wrong picture.
Drawing render_rectangles(std::string_view text, const Box& box, double scale, std::uint32_t w, std::uint32_t h,
                          std::vector<std::uint8_t>* canvas) {
  Tokens tokens(text);
  std::vector<double> stack;
  std::vector<std::array<std::uint8_t, 4>> saved;
  std::map<std::string, std::string, std::less<>> aliases;
  std::array<std::uint8_t, 4> colour{0, 0, 0, 255};
  std::uint64_t area = 0;
  // Bounds the painting work however many rectangles overlap: a canvas of 100 × 50 allows 20,000
  // painted pixels in all.
  const std::uint64_t most_area = 4 * std::uint64_t{w} * h;
  Drawing out;
  auto fail = [&] {
    out.ok = false;
    out.tokens = tokens.read();
    return out;
  };
  // The top n operands in the order they were pushed.
  auto pop = [&](std::size_t n) -> std::optional<std::array<double, 4>> {
    // Too few operands give none and leave the stack as it was. n may be at most 4, the size of
    // the array.
    if (stack.size() < n) return std::nullopt;
    std::array<double, 4> v{};
    std::copy(stack.end() - static_cast<std::ptrdiff_t>(n), stack.end(), v.begin());
    stack.resize(stack.size() - n);
    return v;
  };
  auto byte = [](double v) { return static_cast<std::uint8_t>(std::round(std::clamp(v, 0.0, 1.0) * 255)); };
  // Sorting the two edges allows negative widths and heights. Edges 10.4 and 2.6 with limit 8 give
  // 3 to 8. end is never below start, so the unsigned differences taken later cannot wrap.
  auto range = [](double a, double b, std::uint32_t limit) {
    const double lo = std::round(std::min(a, b)), hi = std::round(std::max(a, b));
    const auto start = static_cast<std::uint32_t>(std::clamp(lo, 0.0, double(limit)));
    const auto end = static_cast<std::uint32_t>(std::clamp(hi, double(start), double(limit)));
    return std::pair{start, end};
  };

  while (const auto token = tokens.next()) {
    if (const auto v = number(*token)) {
      if (!std::isfinite(*v)) return fail();
      stack.push_back(*v);
      continue;
    }
    if (token->starts_with('/')) {
      std::array<std::string_view, 5> body;
      std::size_t n = 0;
      bool closed = false;
      while (const auto t = tokens.next()) {
        if (*t == "def") {
          closed = true;
          break;
        }
        if (n == body.size()) return fail();
        body[n++] = *t;
      }
      // Accepts a body of exactly one word in braces, with at most one token such as bind before
      // def: "/R { rectfill } bind def" gives n = 4. Longer procedures fail the drawing.
      if (!closed || n < 3 || n > 4 || body[0] != "{" || body[2] != "}") return fail();
      aliases.insert_or_assign(std::string(token->substr(1)), std::string(body[1]));
      continue;
    }
    std::string_view op = *token;
    // Looked up once, so an alias that names another alias is not followed. op then points into
    // the map, which is not changed while the operator runs.
    if (const auto it = aliases.find(op); it != aliases.end()) op = it->second;
    if (op == "pop") {
      if (!pop(1)) return fail();
    } else if (op == "setgray") {
      const auto g = pop(1);
      if (!g) return fail();
      const std::uint8_t v = byte((*g)[0]);
      colour = {v, v, v, 255};
    } else if (op == "setrgbcolor") {
      const auto c = pop(3);
      if (!c) return fail();
      colour = {byte((*c)[0]), byte((*c)[1]), byte((*c)[2]), 255};
    } else if (op == "setcmykcolor") {
      const auto c = pop(4);
      if (!c) return fail();
      // The share of light that black lets through; each ink takes its part from it. With cyan 0.2
      // and black 0.5, red is 0.8 * 0.5 * 255 = 102.
      const double k = 1 - std::clamp((*c)[3], 0.0, 1.0);
      auto ink = [&](double v) { return static_cast<std::uint8_t>(std::round((1 - std::clamp(v, 0.0, 1.0)) * k * 255)); };
      colour = {ink((*c)[0]), ink((*c)[1]), ink((*c)[2]), 255};
    } else if (op == "rectfill") {
      const auto r = pop(4);
      if (!r) return fail();
      if (out.rectangles == k_max_rectangles) return fail();
      ++out.rectangles;
      const auto [x, y, rw, rh] = *r;
      const auto [x0, x1] = range(scale * (x - box.x0), scale * (x + rw - box.x0), w);
      // PostScript's y grows upwards and canvas rows grow downwards, so the box's top edge becomes
      // row 0. With y1 = 10, scale 2, y = 1 and height 3, the rows run from 12 to 18.
      const auto [y0, y1] = range(scale * (box.y1 - (y + rh)), scale * (box.y1 - y), h);
      area += std::uint64_t{x1 - x0} * (y1 - y0);  // at most W × H a rectangle: no overflow
      if (area > most_area) return fail();
      // The limits above are tested with or without a canvas, so a check and a real drawing of the
      // same text agree on ok.
      if (canvas)
        for (std::uint32_t y = y0; y < y1; ++y)
          for (std::uint32_t x = x0; x < x1; ++x) std::memcpy(canvas->data() + (std::size_t{y} * w + x) * 4, colour.data(), 4);
    } else if (op == "gsave" || op == "save") {
      // The colour is the only graphics state kept here, so it is all that needs saving.
      if (saved.size() == k_max_saves) return fail();
      saved.push_back(colour);
    } else if (op == "grestore" || op == "restore") {
      // A restore with nothing saved is ignored and does not fail the run.
      if (!saved.empty()) colour = saved.back(), saved.pop_back();
    } else if (op == "newpath" || op == "showpage" || op == "bind" || op == "begin" || op == "end") {
    } else {
      // An unknown word could move, clip or paint something this interpreter does not model, so
      // the whole drawing is given up.
      return fail();
    }
  }
  // A text that paints no rectangle does not count as a drawing; its picture would be blank, and
  // the placeholder is used instead.
  out.ok = out.rectangles > 0;
  out.tokens = tokens.read();
  return out;
}

}  // namespace vt::images::eps
