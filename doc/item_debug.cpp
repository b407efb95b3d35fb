/*
 * Turns a page item, or just its content, into one line of diagnostic text by walking its fields
 * recursively. A call to debug_text makes a fresh Printer, whose overloaded value() methods append
 * to a single string that is moved out at the end. Overload resolution picks the writer for a
 * field's type, so optionals, lists and shared records unwrap themselves and come back to value()
 * for what they hold. Records go through a temporary Fields object that writes the separators and,
 * when destroyed, the closing brace. Groups lead back to the item writer, so the recursion goes as
 * deep as the items are nested.
 */
#include "doc/item_debug.h"

#include <cmath>
#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/json_number.h"

namespace vt::doc {

namespace {

// Indexed by the position of the alternative that the stroke type's variant holds, so the entries
// must stay in the order in which that variant declares its alternatives.
constexpr std::string_view k_stroke_kind_names[] = {
    "Solid", "Dashed", "Dotted", "ThickThin", "ThinThick", "ThinThin", "ThickThick",
    "ThinThickThin", "ThickThinThick", "Wavy", "Hashed", "Stripes", "Style"};
// Looked up by the numeric value of the enumerator, so reordering or extending the enumeration
// means changing this table with it.
constexpr std::string_view k_corner_shape_names[] = {"None", "Rounded", "InverseRounded", "Inset", "Bevel", "Fancy"};
// Stored as "page", "margin", ...: the member names are not derivable from the stored ones.
constexpr std::string_view k_grid_relative_names[] = {"TopOfPage", "TopMargin", "TopOfFrame", "TopInset"};
// Looked up by variant position, like the stroke names: an action inserted in the middle of the
// variant would shift each name after it unless it is inserted here too.
constexpr std::string_view k_button_names[] = {"GoToPage",     "GoToFirstPage",    "GoToLastPage",
                                               "GoToNextPage", "GoToPreviousPage", "GoToUrl"};

// Members are all visible to one another inside the class, so the overloads may call each other
// in any order, nested records and containers included.
class Printer {
 public:
  // The nested writers share this one buffer and only append to it, so the text comes out in the
  // order in which the calls run.
  std::string out;

  /// A record's fields, `Name { a: 1, b: 2 }`; the closing brace is written when the last field is.
  class Fields {
   public:
    // Writes the name alone and leaves the opening brace to the first field, so that a record
    // given no fields stays a bare name.
    Fields(Printer& p, std::string_view name) : p_(p) { p_.out += name; }
    // A copy would be destroyed as well and write a second closing brace.
    Fields(const Fields&) = delete;
    Fields& operator=(const Fields&) = delete;
    // For a temporary this runs at the semicolon ending the chain, after the last field's value is
    // written. Nothing was opened when no field came, so nothing is closed then.
    ~Fields() {
      if (any_) p_.out += " }";
    }
    // Returns the same object so that calls chain. Nested records inside the value are opened and
    // closed within this call, before the next key is written.
    template <class T>
    Fields& operator()(std::string_view key, const T& v) {
      next(key);
      p_.value(v);
      return *this;
    }
    // For two values that are to print as `(a, b)` under one key, such as a graphic's size,
    // without building a pair object first.
    template <class A, class B>
    Fields& pair(std::string_view key, const A& a, const B& b) {
      next(key);
      p_.pair(a, b);
      return *this;
    }

   private:
    // The first key opens the brace and later ones get a comma: x = 1 and y = 2 in a Point give `
    // { x: 1`, then `, y: 2`.
    void next(std::string_view key) {
      p_.out += any_ ? ", " : " { ";
      any_ = true;
      p_.out += key;
      p_.out += ": ";
    }
    Printer& p_;
    bool any_ = false;
  };

  // Returned without a copy, which the deleted copy constructor depends on. Use the result within
  // one statement: a named variable would hold back the closing brace until its scope ends, after
  // whatever else was written meanwhile.
  Fields record(std::string_view name) { return Fields(*this, name); }

  // Bool is an integral type too, but a plain function wins over the template below, so flags
  // print as words and not as 1 or 0.
  void value(bool v) { out += v ? "true" : "false"; }
  template <std::integral I>
  void value(I v) {
    // The unary plus promotes narrow types to int, so a char holding 65 prints as `65` and not as
    // `A`.
    out += fmt::format("{}", +v);
  }
  // NaN and the infinities are handled first because JSON numbers have no spelling for them. The
  // sign of a NaN is not shown.
  void value(double v) {
    if (std::isnan(v))
      out += "NaN";
    else if (std::isinf(v))
      out += v < 0 ? "-inf" : "inf";
    else
      base::json::append_double(out, v);
  }
  // Finite floats keep their own writer instead of being widened: 0.1f as a double is about
  // 0.10000000149, and those extra digits would show. Only the non-finite ones take the double
  // path, where width makes no difference.
  void value(float v) {
    if (!std::isfinite(v)) return value(static_cast<double>(v));
    base::json::append_float(out, v);
  }
  void value(const std::string& s) { quoted(s); }

  // Capitalises the first letter and keeps the rest, so a name `center` prints as `Center`. The
  // empty check protects the access to name[0]; a value without a name writes nothing.
  // Enumerations with a plain overload below do not come here, as that overload is preferred.
  template <base::NamedEnum E>
  void value(E e) {
    const std::string_view name = base::name_of(e);
    if (name.empty()) return;
    out += base::ascii_upper(name[0]);
    out += name.substr(1);
  }
  void value(color::BlendMode m) { out += color::stored_name(m); }
  void value(FrameGridRelative r) { out += k_grid_relative_names[static_cast<std::size_t>(r)]; }
  void value(geom::CornerShape s) { out += k_corner_shape_names[static_cast<std::size_t>(s)]; }
  // A two-way choice: whatever is not a corner prints as `Smooth`, so a third kind would need a
  // case here.
  void value(geom::AnchorKind k) { out += k == geom::AnchorKind::corner ? "Corner" : "Smooth"; }

  template <class Tag>
  void value(Id<Tag> id) {
    out += debug_text(id);
  }

  template <class T>
  void value(const std::optional<T>& v) {
    maybe(v);
  }
  template <class T>
  void value(const OptionalBlock<T>& v) {
    maybe(v);
  }
  // Prints the record itself with no sign of the sharing, so two items pointing to one record and
  // two holding equal copies give the same text.
  template <class T>
  void value(const base::Shared<T>& v) {
    value(*v);
  }
  template <class T>
  void value(const Block<T>& v) {
    value(*v);
  }
  template <class T>
  void value(const std::vector<T>& v) {
    sequence(v);
  }
  template <class T, std::size_t N>
  void value(const std::array<T, N>& v) {
    sequence(v);
  }
  template <class T>
  void value(const ChunkList<T>& v) {
    sequence(v);
  }
  // Keys and values are both quoted, and entries follow the map's own iteration order; an empty
  // map gives `{}`.
  void value(const LayerMap& m) {
    out += '{';
    bool first = true;
    for (const auto& [k, v] : m) {
      if (!first) out += ", ";
      first = false;
      quoted(k);
      out += ": ";
      quoted(v);
    }
    out += '}';
  }

  // [SECTION] Geometry
  void value(const geom::Point& p) { record("Point")("x", p.x)("y", p.y); }
  void value(const geom::Affine& m) { record("Affine")("a", m.a)("b", m.b)("c", m.c)("d", m.d)("e", m.e)("f", m.f); }
  void value(const geom::Anchor& a) {
    record("Anchor")("point", a.point)("in_handle", a.in_handle)("out_handle", a.out_handle)("kind", a.kind);
  }
  void value(const geom::SubPath& s) { record("SubPath")("anchors", s.anchors)("closed", s.closed); }
  void value(const geom::PathData& p) { record("PathData")("subpaths", p.subpaths.items()); }
  void value(const geom::Corner& c) { record("Corner")("shape", c.shape)("size", c.size); }
  void value(const geom::CornerOptions& c) { record("CornerOptions")("corners", c.corners); }

  // [SECTION] Paint
  void value(const StripeBand& b) { pair(b.start, b.width); }
  // Only the three kinds tested here print data; the others end as a bare name. If another kind
  // gains fields, it needs a branch of its own, or strokes differing only in those fields would
  // print alike.
  void value(const StrokeType& t) {
    const std::string_view name = k_stroke_kind_names[t.kind.index()];
    if (const auto* d = std::get_if<StrokeType::Dashed>(&t.kind))
      record(name)("pattern", d->pattern);
    else if (const auto* s = std::get_if<StrokeType::Stripes>(&t.kind))
      record(name)("bands", s->bands);
    else if (const auto* st = std::get_if<StrokeType::Style>(&t.kind))
      record(name)("name", st->name);
    else
      out += name;
  }
  void value(const Fill& f) {
    record("Fill")("swatch", f.swatch)("tint", f.tint)("gradient_angle", f.gradient_angle)(
        "gradient_vector", f.gradient_vector)("overprint", f.overprint);
  }
  void value(const Stroke& s) {
    record("Stroke")("swatch", s.swatch)("tint", s.tint)("weight", s.weight)("kind", s.kind)("align", s.align)(
        "cap", s.cap)("join", s.join)("miter_limit", s.miter_limit)("start", s.start)("end", s.end)(
        "gap_swatch", s.gap_swatch)("gap_tint", s.gap_tint)("overprint", s.overprint)(
        "gap_overprint", s.gap_overprint)("gradient_angle", s.gradient_angle)("gradient_vector", s.gradient_vector);
  }

  // [SECTION] Effects
  void value(const DropShadow& e) {
    record("DropShadow")("on", e.on)("color", e.color)("opacity", e.opacity)("angle", e.angle)(
        "global_light", e.global_light)("distance", e.distance)("size", e.size)("spread", e.spread);
  }
  void value(const InnerShadow& e) {
    record("InnerShadow")("on", e.on)("color", e.color)("opacity", e.opacity)("angle", e.angle)(
        "global_light", e.global_light)("distance", e.distance)("size", e.size)("choke", e.choke);
  }
  void value(const OuterGlow& e) {
    record("OuterGlow")("on", e.on)("color", e.color)("opacity", e.opacity)("size", e.size)("spread", e.spread);
  }
  void value(const InnerGlow& e) {
    record("InnerGlow")("on", e.on)("color", e.color)("opacity", e.opacity)("size", e.size)("choke", e.choke)(
        "center", e.center)("mode", e.mode)("technique", e.technique);
  }
  void value(const Bevel& e) {
    record("Bevel")("on", e.on)("size", e.size)("depth", e.depth)("angle", e.angle)("global_light", e.global_light)(
        "highlight", e.highlight)("highlight_opacity", e.highlight_opacity)("shadow", e.shadow)(
        "shadow_opacity", e.shadow_opacity);
  }
  void value(const Satin& e) {
    record("Satin")("on", e.on)("color", e.color)("opacity", e.opacity)("angle", e.angle)("distance", e.distance)(
        "size", e.size)("invert", e.invert);
  }
  void value(const FeatherOptions& e) { record("FeatherOptions")("choke", e.choke)("corners", e.corners); }
  void value(const DirectionalFeather& e) { record("DirectionalFeather")("on", e.on)("widths", e.widths); }
  void value(const GradientFeather& e) {
    record("GradientFeather")("on", e.on)("radial", e.radial)("angle", e.angle)("start", e.start)("end", e.end)(
        "vector", e.vector);
  }
  void value(const Effects& e) {
    record("Effects")("drop_shadow", e.drop_shadow)("feather", e.feather)("feather_options", e.feather_options)(
        "inner_shadow", e.inner_shadow)("outer_glow", e.outer_glow)("gradient_feather", e.gradient_feather)(
        "inner_glow", e.inner_glow)("bevel", e.bevel)("satin", e.satin)("directional_feather", e.directional_feather);
  }

  // [SECTION] Text frames and wrap
  void value(const TextWrap& w) {
    record("TextWrap")("mode", w.mode)("offsets", w.offsets)("invert", w.invert)("side", w.side)(
        "contour", w.contour)("path", w.path);
  }
  void value(const FrameBaselineGrid& g) {
    record("FrameBaselineGrid")("start", g.start)("increment", g.increment)("relative_to", g.relative_to);
  }
  void value(const PathType& p) {
    record("PathType")("start", p.start)("end", p.end)("flip", p.flip)("align", p.align);
  }
  void value(const TextFrameOptions& o) {
    record("TextFrameOptions")("columns", o.columns)("columns_kind", o.columns_kind)("gutter", o.gutter)(
        "column_width", o.column_width)("balance_columns", o.balance_columns)("inset", o.inset)(
        "vertical_justification", o.vertical_justification)("vj_paragraph_spacing_limit",
                                                            o.vj_paragraph_spacing_limit)(
        "first_baseline", o.first_baseline)("first_baseline_min", o.first_baseline_min)("ignore_wrap", o.ignore_wrap)(
        "auto_size", o.auto_size)("auto_size_ref", o.auto_size_ref)("auto_size_use_min_height",
                                                                    o.auto_size_use_min_height)(
        "auto_size_min_height", o.auto_size_min_height)("auto_size_use_min_width", o.auto_size_use_min_width)(
        "auto_size_min_width", o.auto_size_min_width)("auto_size_no_line_breaks", o.auto_size_no_line_breaks)(
        "column_rule", o.column_rule)("column_rule_weight", o.column_rule_weight)(
        "column_rule_color", o.column_rule_color)("column_rule_tint", o.column_rule_tint)(
        "column_rule_offset", o.column_rule_offset)("column_rule_top_inset", o.column_rule_top_inset)(
        "column_rule_bottom_inset", o.column_rule_bottom_inset)("baseline_grid", o.baseline_grid)("path", o.path);
  }
  void value(const TextFrame& t) { record("TextFrame")("story", t.story)("options", t.options); }

  // [SECTION] Placed graphics
  void value(const ClippingPath& c) {
    record("ClippingPath")("kind", c.kind)("path", c.path)("invert", c.invert)(
        "include_inside_edges", c.include_inside_edges)("restrict_to_frame", c.restrict_to_frame)(
        "use_high_resolution", c.use_high_resolution)("threshold", c.threshold)("tolerance", c.tolerance)(
        "inset", c.inset)("source_name", c.source_name)("source_index", c.source_index);
  }
  void value(const GraphicLayerOptions& l) {
    record("GraphicLayerOptions")("attributes", l.attributes)("layers", l.layers)("parents", l.parents);
  }
  // The size goes through pair() and so prints as `(w, h)`, where the array overload would give
  // `[w, h]`.
  void value(const Graphic& g) {
    record("Graphic")("layer_options", g.layer_options)("asset", g.asset)
        .pair("size", g.size[0], g.size[1])("xf", g.xf)("clip", g.clip)("auto_fit", g.auto_fit)(
            "fit_align", g.fit_align)("crop", g.crop)("wrap", g.wrap)("fill", g.fill);
  }

  // [SECTION] Item options
  void value(const ExportOptions& e) {
    record("ExportOptions")("artifact", e.artifact)("rasterize", e.rasterize)("align", e.align)(
        "page_break_before", e.page_break_before);
  }
  void value(const ObjectLiquid& l) {
    record("ObjectLiquid")("resize_width", l.resize_width)("resize_height", l.resize_height)("pin_top", l.pin_top)(
        "pin_bottom", l.pin_bottom)("pin_left", l.pin_left)("pin_right", l.pin_right);
  }
  void value(const FormField& f) {
    record("FormField")("kind", f.kind)("name", f.name)("value", f.value)("options", f.options)(
        "multiline", f.multiline)("required", f.required)("font_size", f.font_size);
  }
  // Works like the stroke type: the name comes from the variant's position, and only the actions
  // carrying a page or a URL open a record.
  void value(const ButtonAction& b) {
    const std::string_view name = k_button_names[b.kind.index()];
    if (const auto* p = std::get_if<button::GoToPage>(&b.kind))
      record(name)("page", p->page);
    else if (const auto* u = std::get_if<button::GoToUrl>(&b.kind))
      record(name)("url", u->url);
    else
      out += name;
  }
  void value(const MediaOptions& m) {
    record("MediaOptions")("play_on_page_load", m.play_on_page_load)("looping", m.looping)("controls", m.controls)(
        "poster", m.poster);
  }
  // The key differs from the member because `template` is a reserved word in C++.
  void value(const LiveCaption& c) { record("LiveCaption")("source", c.source)("template", c.template_text); }
  void value(const FlexLayout& f) {
    record("FlexLayout")("direction", f.direction)("wrap", f.wrap)("justify", f.justify)("align", f.align)(
        "width", f.width)("height", f.height)("padding", f.padding)("gap_h", f.gap_h)("gap_v", f.gap_v);
  }

  // [SECTION] Items
  void value(const Content& c) {
    // Text and graphic wrap their record in the kind's name, as in `Text(TextFrame { ... })`,
    // while a group is itself the record and its members return to the item writer.
    if (std::holds_alternative<Content::Unassigned>(c.kind)) {
      out += "Unassigned";
    } else if (const auto* t = c.text_frame()) {
      out += "Text(";
      value(*t);
      out += ')';
    } else if (const auto* g = c.graphic()) {
      out += "Graphic(";
      value(*g);
      out += ')';
    } else if (const auto* m = c.group()) {
      record("Group")("items", m->items);
    }
  }
  // The list is kept by hand: a field added to Item or to its extras must be added here, or items
  // differing only in it give equal texts and the change goes unnoticed by whoever compares them.
  // Fields from the extras record print as if they were the item's own.
  void value(const Item& i) {
    record("Item")("id", i.id)("name", i.name)("layer", i.layer)("shape", i.shape)("path", i.path)("xf", i.xf)(
        "fill", i.fill)("stroke", i.stroke)("corners", i.corners)("opacity", i.opacity)("blend", i.blend)(
        "effects", i.effects)("wrap", i.wrap)("locked", i.locked)("hidden", i.hidden)("nonprinting", i.nonprinting)(
        "object_style", i.object_style)("content", i.content)("overrides", i.extras->overrides)("label", i.label)(
        "alt_text", i.extras->alt_text)("liquid", i.extras->liquid)("export_options", i.extras->export_options)("form_field", i.extras->form_field)(
        "live_caption", i.live_caption)("pdf_hidden_layers", i.extras->pdf_hidden_layers)(
        "pdf_layer_override", i.extras->pdf_layer_override)("media", i.extras->media)("button", i.extras->button)("states", i.extras->states)(
        "active_state", i.extras->active_state)("xml_tag", i.extras->xml_tag)("isolate", i.isolate)("knockout", i.knockout)(
        "flex", i.flex);
  }

 private:
  // The wrapper keeps an absent value apart from a present default: no value gives `None`, a
  // present 0 gives `Some(0)`.
  template <class Opt>
  void maybe(const Opt& v) {
    if (!v) {
      out += "None";
      return;
    }
    out += "Some(";
    value(*v);
    out += ')';
  }
  // Separators go before each element but the first, so an empty range gives `[]` and no comma
  // trails.
  template <class Range>
  void sequence(const Range& r) {
    out += '[';
    bool first = true;
    for (const auto& e : r) {
      if (!first) out += ", ";
      first = false;
      value(e);
    }
    out += ']';
  }
  template <class A, class B>
  void pair(const A& a, const B& b) {
    out += '(';
    value(a);
    out += ", ";
    value(b);
    out += ')';
  }

  // Quotes, backslashes and control characters (C0, DEL and C1) escaped; all else as UTF-8.
  void quoted(std::string_view s) {
    // Quoting and escaping keep a text from passing for structure: a name containing a quote and a
    // comma cannot look like the end of one field and the start of another.
    out += '"';
    for (std::size_t i = 0; i < s.size(); ++i) {
      // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and
      // pass the `< 0x20` test below.
      const auto c = static_cast<unsigned char>(s[i]);
      switch (c) {
        // Here `continue` moves the loop on to the next byte, while the `break` in the default
        // case leaves only the switch and falls to the tests below.
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        case '\0': out += "\\0"; continue;
        default: break;
      }
      if (c < 0x20 || c == 0x7f) {
        out += fmt::format("\\u{{{:x}}}", c);
      } else if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(s[i + 1]) <= 0x9f) {
        out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(s[++i]));
      } else {
        // Bytes of other multi-byte characters pass through one by one and so arrive unchanged;
        // the text is not checked for valid UTF-8.
        out += static_cast<char>(c);
      }
    }
    out += '"';
  }
};

}  // namespace

std::string debug_text(const Item& item) {
  Printer p;
  p.value(item);
  // The move is needed because a member of a local object is not moved implicitly on return, and
  // the whole text would be copied.
  return std::move(p.out);
}

// Gives the same text that stands after `content: ` in the full item's output, for callers that
// have no item around it.
std::string debug_text(const Content& content) {
  Printer p;
  p.value(content);
  return std::move(p.out);
}

}  // namespace vt::doc
