/*
 * Turns math notation into an SVG picture. to_svg parses the text, lay_out measures the tree from
 * the leaves up into boxes, Boxes::elements flattens those into placed elements, and to_svg writes
 * them out. Boxes refer to their children by BoxId within one Boxes store, so a child is added
 * before the box that holds it. Inside a box y grows downward from a baseline at 0, with height
 * counted above it and depth below. Both walks keep their stacks on the heap, so deep nesting
 * costs no call stack.
 */
#include "engine/math/typeset.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "base/fault.h"
#include "base/utf8.h"
#include "engine/math/parse.h"
#include "fonts/builtin.h"

namespace vt::engine::math {
namespace {

template <class F>
void each_char(std::string_view text, F&& f) {
  for (std::size_t i = 0; i < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, i);
    f(d.code_point);
    // At least one byte is consumed each time, so a decode that reports length 0 cannot loop
    // forever.
    i += std::max<std::size_t>(d.length, 1);
  }
}

// The same index is used for the table of names and for the table of font bytes, so the two must
// stay in the same order.
fonts::SharedFace built_in_face(std::size_t i) {
  const fonts::BuiltInFont& b = fonts::k_built_in_fonts[i];
  fonts::SharedFace f = fonts::make_face(fonts::FontData::borrowed(fonts::built_in_fonts()[i]),
                                         fonts::FontSource{fonts::FontSourceKind::built_in, {}}, 0,
                                         std::string(b.family), std::string(b.style), {});
  VT_CHECK(f != nullptr, "a compiled-in face parses");
  return f;
}

// Looks for an exact match of family and style. The callers pass fixed names, so not finding one
// is a mistake in the build and fails the check.
std::size_t built_in_index(std::string_view family, std::string_view style) {
  for (std::size_t i = 0; i < fonts::k_built_in_count; ++i)
    if (fonts::k_built_in_fonts[i].family == family && fonts::k_built_in_fonts[i].style == style) return i;
  VT_CHECK(false, "the typesetter's faces are built in");
  return 0;
}

// [SECTION] Layout

std::optional<SymbolClass> spacing_class(const Node& n) {
  if (const auto* s = std::get_if<Symbol>(&n.kind)) return s->cls;
  // A symbol with scripts is spaced like the bare symbol, so =^2 still gets a relation's space.
  // This holds only when the base is the symbol itself; a base in braces is a Row and has no
  // class.
  if (const auto* s = std::get_if<Scripts>(&n.kind))
    if (s->base)
      if (const auto* b = std::get_if<Symbol>(&s->base->kind)) return b->cls;
  return std::nullopt;
}

// The space a class wants before it, in multiples of the size. A node without a class, such as a
// fraction, asks for nothing.
double left_ask(std::optional<SymbolClass> c) {
  if (c == SymbolClass::binary) return 4.0 / 18;
  if (c == SymbolClass::relation) return 5.0 / 18;
  return 0;
}
// The space wanted after a class. It differs from left_ask only for punctuation, which stands
// close to what precedes it.
double right_ask(std::optional<SymbolClass> c) {
  if (c == SymbolClass::punctuation) return 3.0 / 18;
  return left_ask(c);
}

/// The gap before each child of a row, in multiples of the size.
std::vector<double> row_gaps(const Row& row) {
  std::vector<double> gaps;
  gaps.reserve(row.items.size());
  std::optional<SymbolClass> previous;
  for (std::size_t i = 0; i < row.items.size(); ++i) {
    std::optional<SymbolClass> c = spacing_class(*row.items[i]);
    // A binary operator with nothing to its left to join is a sign, and gets no space of its own:
    // the minus in -a or in a=-b.
    if (c == SymbolClass::binary &&
        (i == 0 || previous == SymbolClass::binary || previous == SymbolClass::relation ||
         previous == SymbolClass::punctuation))
      c = SymbolClass::ordinary;
    // The larger request wins and they are not added: between a comma asking 3/18 and an equals
    // sign asking 5/18 the gap is 5/18.
    gaps.push_back(i == 0 ? 0.0 : std::max(left_ask(c), right_ask(previous)));
    // Keeps the class after the change above. In a+--b the first minus has become ordinary, so the
    // second one counts as binary again.
    previous = c;
  }
  return gaps;
}

/// A base with scripts being assembled.
struct ScriptLayout {
  // Grows as scripts are added, while the base measures below stay as they were, so neither
  // script's position depends on the other.
  MBox box;
  double base_width, base_height, base_depth, size;
  // True puts the scripts centred above and below the base, false puts them to its right.
  bool limits;

  ScriptLayout(BoxId base, const MBox& b, double s, bool limits_in)
      : base_width(b.width), base_height(b.height), base_depth(b.depth), size(s), limits(limits_in) {
    box.parts.emplace_back(Child{base, 0, 0});
    box.width = b.width;
    box.height = b.height;
    box.depth = b.depth;
  }

  void add(BoxId id, const MBox& script, bool superscript) {
    const double s = size;
    double x, shift;
    if (!limits) {
      x = base_width + 0.05 * s;
      // The script moves by a minimum, or further for a tall or deep base. At size 12 an x has
      // height 8.64 and its script height 6.05, so 8.64 - 3.63 = 5.01 loses to the minimum of
      // 5.04.
      shift = superscript ? std::max(0.42 * s, base_height - 0.6 * script.height) : std::max(0.2 * s, 0.8 * base_depth);
      box.width = std::max(box.width, base_width + script.width + 0.05 * s);
    } else {
      // Negative when the script is wider than the base; finish() moves everything right again.
      x = (base_width - script.width) / 2;
      shift = superscript ? 0.1 * s + base_height + script.depth : 0.1 * s + base_depth + script.height;
      box.width = std::max(box.width, script.width);
    }
    // y grows downward, so raising a script needs a negative offset.
    box.parts.emplace_back(Child{id, x, superscript ? -shift : shift});
    if (superscript) box.height = std::max(box.height, shift + script.height);
    else box.depth = std::max(box.depth, shift + script.depth);
  }

  MBox finish() {
    if (limits) {
      // Moves all parts so that the widest one starts at 0. With a base 10 wide and a script 16
      // wide the script was put at -3; dx is 3, and the base ends up at 3 and the script at 0.
      const double dx = (box.width - base_width) / 2;
      for (auto& p : box.parts) std::get<Child>(p).dx += dx;
    }
    // Moves the box out, so this is the last call on the object.
    return std::move(box);
  }
};

/// The children a node lays out first, each with its size.
std::vector<std::pair<const Node*, double>> parts_of(const Node& n, double s) {
  // The order here is a contract with combine, which finds the finished children by index:
  // numerator, denominator; radicand, index; base, superscript, subscript. A node with an empty
  // list is laid out at once as a leaf.
  std::vector<std::pair<const Node*, double>> out;
  // Stands in for a null child. It is static because lay_out holds the pointer after this function
  // has returned.
  static const Node k_empty;
  const auto at = [&](const NodePtr& p, double size) { out.emplace_back(p ? p.get() : &k_empty, size); };
  if (const auto* r = std::get_if<Row>(&n.kind)) {
    out.reserve(r->items.size());
    for (const NodePtr& i : r->items) at(i, s);
  } else if (const auto* f = std::get_if<Fraction>(&n.kind)) {
    // Sizes multiply as fractions nest: 12, then 10.2, then 8.67.
    at(f->numerator, 0.85 * s);
    at(f->denominator, 0.85 * s);
  } else if (const auto* r = std::get_if<Radical>(&n.kind)) {
    at(r->radicand, s);
    // Added only when present, so combine can tell from the number of finished children whether
    // there is an index.
    if (r->index) at(r->index, 0.55 * s);
  } else if (const auto* sc = std::get_if<Scripts>(&n.kind)) {
    at(sc->base, s);
    if (sc->sup) at(sc->sup, 0.7 * s);
    if (sc->sub) at(sc->sub, 0.7 * s);
  } else if (const auto* d = std::get_if<Delimited>(&n.kind)) {
    at(d->body, s);
  }
  return out;
}

MBox leaf(const Node& n, double s, const Fonts& f) {
  // Only variables are slanted; digits, operators and text stay upright.
  if (const auto* sym = std::get_if<Symbol>(&n.kind)) return text_box(f, sym->text, sym->cls == SymbolClass::variable, s);
  if (const auto* t = std::get_if<Text>(&n.kind)) return text_box(f, t->text, false, s);
  // The width can be negative, as for \!, and then pulls the next item back.
  if (const auto* sp = std::get_if<Space>(&n.kind)) return MBox{{}, sp->em * s, 0, 0};
  const auto& op = std::get<BigOperator>(n.kind);
  MBox b = text_box(f, op.text, false, 1.5 * s);
  // These fixed measures replace the ones text_box derived from the larger glyph size.
  b.height = 1.05 * s;
  b.depth = 0.35 * s;
  std::get<TextElem>(std::get<Elem>(b.parts.front())).y = 0.32 * s;
  return b;
}

MBox delimiter_box(const Fonts& f, const std::string& text, double s, double h, double d) {
  // The empty side of \left. takes no width and draws nothing.
  if (text.empty()) return {};
  // The glyph grows with the body but never drops below the surrounding size.
  const double size = std::max(h + d, s);
  MBox b = text_box(f, text, false, size);
  // (d - h) / 2 is the middle of the body. A text box reaches from 0.72 above to 0.22 below its
  // baseline, so its own middle lies 0.25 of its size above; adding that puts the two middles
  // together. Around a single x at size 12 this is -3 + 3 = 0.
  std::get<TextElem>(std::get<Elem>(b.parts.front())).y = (d - h) / 2 + 0.25 * size;
  b.height = std::max(h, 0.72 * s);
  b.depth = std::max(d, 0.22 * s);
  return b;
}

// Builds the box of one node from its finished children, whose ids stand in done in the order
// parts_of gave them. A node without children comes here with an empty done.
MBox combine(const Node& n, double s, const std::vector<BoxId>& done, const Fonts& f, Boxes& boxes) {
  if (const auto* r = std::get_if<Row>(&n.kind)) {
    const std::vector<double> gaps = row_gaps(*r);
    std::vector<std::pair<BoxId, double>> parts;
    parts.reserve(done.size());
    for (std::size_t i = 0; i < done.size(); ++i) parts.emplace_back(done[i], gaps[i] * s);
    return hbox(parts, boxes);
  }
  if (std::holds_alternative<Fraction>(n.kind)) {
    const MBox &num = boxes[done[0]], &den = boxes[done[1]];
    // t is the rule's thickness, a the height of its middle above the baseline, and g the clear
    // space on either side of it.
    const double t = std::max(0.06 * s, 0.4), a = 0.25 * s, g = 0.15 * s;
    const double w = std::max(num.width, den.width) + 0.2 * s;
    // u lifts the numerator's baseline and v lowers the denominator's, so that each box ends g
    // away from the rule. For a over b at size 12 the parts are set at 10.2, giving u = 3 + 0.36 +
    // 1.8 + 2.244 = 7.404 and v = 1.8 + 0.36 - 3 + 7.344 = 6.504.
    const double u = a + t / 2 + g + num.depth, v = g + t / 2 - a + den.height;
    MBox b;
    b.parts.emplace_back(Elem{RectElem{0, -(a + t / 2), w, t}});
    b.parts.emplace_back(Child{done[0], (w - num.width) / 2, -u});
    b.parts.emplace_back(Child{done[1], (w - den.width) / 2, v});
    b.width = w;
    b.height = u + num.height;
    b.depth = v + den.depth;
    return b;
  }
  if (std::holds_alternative<Radical>(n.kind)) {
    const MBox& rad = boxes[done[0]];
    const double t = std::max(0.05 * s, 0.4);
    // The radicand's height, a gap and the bar's full thickness.
    const double top = rad.height + 0.12 * s + t;
    MBox b;
    b.width = 0.55 * s + rad.width + 0.1 * s;
    b.height = top;
    b.depth = rad.depth;
    // A short tick, the foot at the radicand's depth, the long upstroke and the bar. The stroke is
    // centred on its points, so the bar runs half a thickness below top and its upper edge meets
    // the box.
    b.parts.emplace_back(Elem{PolyElem{{{0, -0.15 * s},
                                        {0.1375 * s, -0.25 * s},
                                        {0.3025 * s, rad.depth},
                                        {0.55 * s, t / 2 - top},
                                        {b.width, t / 2 - top}},
                                       t}});
    b.parts.emplace_back(Child{done[0], 0.55 * s, 0});
    if (done.size() > 1) {
      const MBox& index = boxes[done[1]];
      // The index ends at 0.165 of the size, or starts at 0 when it is too wide for that.
      b.parts.emplace_back(Child{done[1], std::max(0.165 * s - index.width, 0.0), -0.35 * s});
      b.height = std::max(top, 0.35 * s + index.height);
    }
    return b;
  }
  if (const auto* sc = std::get_if<Scripts>(&n.kind)) {
    // Only a bare big operator takes limits; wrapped in braces it is a Row and gets its scripts at
    // the side.
    const bool limits = sc->base && std::holds_alternative<BigOperator>(sc->base->kind);
    ScriptLayout l(done[0], boxes[done[0]], s, limits);
    std::size_t next = 1;
    // next steps over the superscript only when there is one, matching the order in parts_of.
    if (sc->sup) l.add(done[next], boxes[done[next]], true), ++next;
    if (sc->sub) l.add(done[next], boxes[done[next]], false);
    return l.finish();
  }
  if (const auto* d = std::get_if<Delimited>(&n.kind)) {
    const MBox& body = boxes[done[0]];
    // Copied before boxes.add is called, because adding a box may move the stored ones and leave
    // body dangling.
    const double h = body.height, dp = body.depth;
    const BoxId left = boxes.add(delimiter_box(f, d->left, s, h, dp));
    const BoxId right = boxes.add(delimiter_box(f, d->right, s, h, dp));
    return hbox({{left, 0}, {done[0], 0.05 * s}, {right, 0.05 * s}}, boxes);
  }
  return leaf(n, s, f);
}

// [SECTION] Writing

void number(std::string& out, double v, int decimals) {
  // Room for any double in fixed notation: up to 309 digits before the point, a sign, the point
  // and the few decimals asked for.
  std::array<char, 400> buf;
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
  // Infinities and NaN are written as 0, so an attribute always holds a number.
  if (r.ec != std::errc{} || !std::isfinite(v)) {
    out += "0";
    return;
  }
  std::string_view s(buf.data(), std::size_t(r.ptr - buf.data()));
  // A value that rounds to zero is written without a sign.
  if (s.starts_with('-') && s.find_first_not_of("-0.") == std::string_view::npos) s.remove_prefix(1);
  out += s;
}

/// XML 1.0 forbids most C0 controls and U+FFFE/U+FFFF in text: the blank-like ones become a blank
/// and the others are left out, so that the picture always parses.
void xml_char(std::string& out, char32_t c) {
  // Only element text passes through here, never an attribute value, so quotes need no escape.
  switch (c) {
    case U'&': out += "&amp;"; return;
    case U'<': out += "&lt;"; return;
    case U'>': out += "&gt;"; return;
    case 0x0B:
    case 0x0C:
    case 0x85: out += ' '; return;
    default: break;
  }
  if ((c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0xFFFE || c == 0xFFFF) return;
  base::utf8::encode(c, out);
}

}  // namespace

// Made on first use and kept until the program ends, so the reference may be held freely.
const Fonts& Fonts::built_in() {
  static const Fonts f{built_in_face(built_in_index("Source Serif 4", "Regular")),
                       built_in_face(built_in_index("Source Serif 4", "Italic")),
                       built_in_face(built_in_index("Source Sans 3", "Regular"))};
  return f;
}

// A character the serif face lacks is taken from the sans face, even when italic was asked for.
const fonts::FontFace& Fonts::face(char32_t c, bool italic) const {
  const fonts::FontFace& s = italic ? *serif_italic : *serif;
  return s.covers(c) ? s : *sans;
}

double Fonts::advance(char32_t c, bool italic, double size) const {
  const fonts::FontFace& f = face(c, italic);
  // Converts font units to the size: 500 units of 1000 at size 12 make 6. The lower bound of 1
  // prevents a division by zero.
  return size * f.advance(f.glyph_for(c)) / std::max(f.units_per_em(), 1.0);
}

// A plain sum of advances without kerning. to_svg steps by the same advances, so the measured
// width matches what is drawn.
double Fonts::width(std::string_view text, bool italic, double size) const {
  double w = 0;
  each_char(text, [&](char32_t c) { w += advance(c, italic, size); });
  return w;
}

// The id is the position in the store, so it stays valid as more boxes are added, unlike a
// reference to a box.
BoxId Boxes::add(MBox b) {
  boxes_.push_back(std::move(b));
  return BoxId{std::uint32_t(boxes_.size() - 1)};
}

// Walks the boxes depth first and adds up the offsets on the way, so elements come out in the
// order of the parts, with positions relative to the root's baseline.
std::vector<Elem> Boxes::elements(BoxId root) const {
  struct Frame {
    const MBox* box;
    std::size_t next;
    double x, y;
  };
  std::vector<Elem> out;
  std::vector<Frame> stack{{&(*this)[root], 0, 0, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.box->parts.size()) {
      stack.pop_back();
      continue;
    }
    const auto& part = f.box->parts[f.next++];
    // Copied because the push_back below may move the stack and leave f dangling; next was already
    // advanced for the same reason.
    const double x = f.x, y = f.y;
    if (const auto* c = std::get_if<Child>(&part)) {
      stack.push_back({&(*this)[c->box], 0, x + c->dx, y + c->dy});
      continue;
    }
    // A copy is shifted, so the stored box keeps its relative coordinates.
    Elem e = std::get<Elem>(part);
    std::visit(
        [&](auto& k) {
          using K = std::decay_t<decltype(k)>;
          if constexpr (std::is_same_v<K, PolyElem>) {
            for (auto& [px, py] : k.points) px += x, py += y;
          } else {
            k.x += x;
            k.y += y;
          }
        },
        e);
    out.push_back(std::move(e));
  }
  return out;
}

// Height and depth are fixed shares of the size and not the glyphs' own extents, so all text of
// one size has the same measures.
MBox text_box(const Fonts& f, std::string text, bool italic, double size) {
  MBox b;
  b.width = f.width(text, italic, size);
  b.height = 0.72 * size;
  b.depth = 0.22 * size;
  b.parts.emplace_back(Elem{TextElem{std::move(text), 0, 0, size, italic}});
  return b;
}

// Sets boxes side by side on one baseline; each number is the gap before its box.
MBox hbox(const std::vector<std::pair<BoxId, double>>& parts, const Boxes& boxes) {
  MBox b;
  b.parts.reserve(parts.size());
  double x = 0;
  for (const auto& [id, gap] : parts) {
    const MBox& p = boxes[id];
    x += gap;
    b.parts.emplace_back(Child{id, x, 0});
    x += p.width;
    b.height = std::max(b.height, p.height);
    b.depth = std::max(b.depth, p.depth);
  }
  // Negative spaces can bring x below 0, for instance in a row holding only \!.
  b.width = std::max(x, 0.0);
  return b;
}

BoxId lay_out(const Node& root, double size, const Fonts& f, Boxes& boxes) {
  struct Frame {
    const Node* node;
    double size;
    std::vector<std::pair<const Node*, double>> todo;
    std::size_t next = 0;
    std::vector<BoxId> done{};
  };
  std::vector<Frame> stack;
  stack.push_back({&root, size, parts_of(root, size)});
  for (;;) {
    Frame& top = stack.back();
    if (top.next < top.todo.size()) {
      // Copied out of the frame, since pushing a new frame may move the stack and invalidate top.
      const auto [child, s] = top.todo[top.next++];
      std::vector<std::pair<const Node*, double>> todo = parts_of(*child, s);
      // Leaves and empty rows need no frame of their own.
      if (todo.empty()) {
        top.done.push_back(boxes.add(combine(*child, s, {}, f, boxes)));
      } else {
        stack.push_back({child, s, std::move(todo)});
      }
      continue;
    }
    const BoxId id = boxes.add(combine(*top.node, top.size, top.done, f, boxes));
    stack.pop_back();
    if (stack.empty()) return id;
    stack.back().done.push_back(id);
  }
}

Picture to_svg(std::string_view text, double size) { return to_svg(text, size, Fonts::built_in()); }

// The picture is the root box with a margin of a tenth of the size on each side. For x at size 12
// the height is 8.64 + 2.64 + 2.4 = 13.68.
Picture to_svg(std::string_view text, double size, const Fonts& f) {
  const Node root = parse(text);
  Boxes boxes;
  const BoxId id = lay_out(root, size, f, boxes);
  const MBox& box = boxes[id];
  const double p = 0.1 * size;
  const double w = box.width + 2 * p, h = box.height + box.depth + 2 * p;
  // Elements have y = 0 on the baseline while SVG counts from the top edge, so this is added to
  // each y below.
  const double baseline = p + box.height;

  Picture pic{{}, w, h};
  std::string& out = pic.svg;
  out += R"(<svg xmlns="http://www.w3.org/2000/svg" width=")";
  number(out, w, 2);
  out += R"(pt" height=")";
  number(out, h, 2);
  out += R"(pt" viewBox="0 0 )";
  number(out, w, 3);
  out += ' ';
  number(out, h, 3);
  out += R"(">)";
  for (const Elem& e : boxes.elements(id)) {
    if (const auto* r = std::get_if<RectElem>(&e)) {
      out += R"(<rect x=")";
      number(out, r->x + p, 3);
      out += R"(" y=")";
      number(out, r->y + baseline, 3);
      out += R"(" width=")";
      number(out, r->width, 3);
      out += R"(" height=")";
      number(out, r->height, 3);
      out += R"("/>)";
    } else if (const auto* l = std::get_if<PolyElem>(&e)) {
      out += R"(<polyline points=")";
      for (std::size_t i = 0; i < l->points.size(); ++i) {
        if (i > 0) out += ' ';
        number(out, l->points[i].first + p, 3);
        out += ',';
        number(out, l->points[i].second + baseline, 3);
      }
      out += R"(" fill="none" stroke="black" stroke-width=")";
      number(out, l->stroke, 3);
      out += R"(" stroke-linejoin="round"/>)";
    } else {
      const auto& t = std::get<TextElem>(e);
      double x = t.x;
      // Each character gets its own element at a computed x, so kerning or ligatures in the viewer
      // cannot shift the text.
      each_char(t.text, [&](char32_t c) {
        const bool serif = &f.face(c, t.italic) != f.sans.get();
        out += R"(<text x=")";
        number(out, x + p, 3);
        out += R"(" y=")";
        number(out, t.y + baseline, 3);
        out += serif ? R"(" font-family="'Source Serif 4'" font-size=")" : R"(" font-family="'Source Sans 3'" font-size=")";
        number(out, t.size, 3);
        // The sans face is upright only, so a character that fell back to it is not marked italic.
        out += t.italic && serif ? R"(" font-style="italic">)" : R"(">)";
        xml_char(out, c);
        out += "</text>";
        // Advances even when xml_char left the character out, which keeps the text in step with
        // the width measured for its box.
        x += f.advance(c, t.italic, t.size);
      });
    }
  }
  out += "</svg>";
  return pic;
}

}  // namespace vt::engine::math
