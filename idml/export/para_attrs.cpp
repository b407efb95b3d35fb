// `para_attrs`: the paragraph rows of the import, each written in the form its reader reads.
#include "idml/export/para_attrs.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "base/name_escape.h"
#include "base/utf8.h"
#include "idml/export/designmap.h"
#include "idml/import/para_attrs.h"
#include "idml/import/para_lists.h"
#include "idml/import/text_helpers.h"
#include "idml/names/enums.h"
#include "idml/values/format.h"

namespace vt::idml::exporter {

namespace {

using doc::ParaAttr;
using R = import::ParaRead;
using import::ParaRow;

std::string_view bool_s(bool v) { return v ? "true" : "false"; }

/// Calls `f` with the value `key` holds in `a`, when set.
template <class F>
void with_value(const doc::ParaAttrs& a, ParaAttr key, F&& f) {
  // The visitor turns the runtime key into a compile-time tag, so `get<K>()` yields a pointer of
  // that attribute's own type. `f` is therefore compiled for the attribute types the visitor
  // covers and has to accept them generically. A null pointer means the record leaves the
  // attribute unset, and `f` is not called.
  doc::visit_attr<ParaAttr, doc::k_para_attr_count>(key, [&]<ParaAttr K>(doc::ParaAttrTag<K>) {
    if (const auto* v = a.get<K>()) f(*v);
  });
}

/// The rows in the order the import reads them.
template <class F>
void each_row(F&& f) {
  // The main table is cut right after its `space_before` row so that the list start rows can go in
  // between. With ten rows and `space_before` at index 3, the order is rows 0 to 3, the start
  // rows, rows 4 to 9, then the list rows.
  const auto rows = import::para_rows();
  std::size_t i = 0;
  for (; i < rows.size(); ++i) {
    f(rows[i]);
    if (rows[i].key == ParaAttr::space_before) break;
  }
  for (const ParaRow& row : import::para_list_start_rows()) f(row);
  // The increment steps past the row already passed to `f` before the break. If no row has the
  // `space_before` key, `i` is already at the end and this loop does nothing.
  for (++i; i < rows.size(); ++i) f(rows[i]);
  for (const ParaRow& row : import::para_list_rows()) f(row);
}

// Turns one attribute record into attributes on `e_` and property elements in `props_`. It keeps
// references to everything it is given and a view of the style name, so it must not outlive the
// call that builds it. The record is only read; an attribute it leaves unset shows up as a null
// pointer and normally writes nothing.
class Writer {
 public:
  Writer(Ex& ex, xml::El& e, std::vector<xml::El>& props, const doc::ParaAttrs& a, std::optional<std::string_view> applied)
      : ex_(ex), e_(e), props_(props), a_(a), applied_(applied) {}

  void run() {
    each_row([&](const ParaRow& row) {
      // Rows with a case here combine several attributes, need a property element, or tell unset
      // from explicitly empty, so they fetch their values themselves. The returns leave the lambda
      // for this row only; the walk goes on with the next one.
      switch (row.read) {
        case R::nested: return nested(row);
        case R::nested_lines: return nested_lines(row);
        case R::grep: return grep(row);
        case R::drop_cap_detail: return drop_cap_detail(row);
        case R::grid_align: return grid_align(row);
        case R::span_columns: return span_columns();
        case R::start_at: return start_at(row);
        case R::restart_policy: return restart_policy(row);
        case R::kinsoku: return kinsoku(row);
        case R::mojikumi: return mojikumi(row);
        // The remaining rows are written by the C++ type of their value, with `row.read` choosing
        // between forms where one type has several.
        default: with_value(a_, row.key, [&](const auto& v) { value(row, v); });
      }
    });
  }

 private:
  void attr(std::string_view name, std::string value) { e_.set(name, value); }

  // A named set by the id of the designmap's table of it. No set, like a set without a name, is
  // "Nothing", which reads back as a set holding no characters: it breaks lines as no set does,
  // and a style keeps overriding its base's set with it.
  void kinsoku(const ParaRow& row) {
    const doc::OptKinsoku* set = a_.kinsoku();
    // There are three states here: a null pointer is an unset attribute and writes nothing, an
    // empty optional is an explicit choice of no set, and a filled one names a set.
    if (!set) return;
    if (!*set || (*set)->name.empty()) props_.push_back(p(row.idml, "enumeration", "Nothing"));
    else props_.push_back(p(row.idml, "object", "KinsokuTable/" + base::escape_name((*set)->name)));
  }

  // A table's name escaped as its id is, so that the reference names the designmap's table; the
  // import unescapes a reference it finds no table for, so the stored text comes back either way.
  void mojikumi(const ParaRow& row) {
    const std::string* text = a_.mojikumi();
    if (!text) return;
    constexpr std::string_view k_prefix = "MojikumiTable/";
    // Only the part after the prefix is escaped, because the slash in the prefix is the separator
    // of the reference. "MojikumiTable/My Set" keeps its first 14 characters and has "My Set"
    // escaped; text without the prefix is written unchanged as an enumeration.
    if (text->starts_with(k_prefix))
      props_.push_back(p(row.idml, "object", std::string(k_prefix) + base::escape_name(std::string_view(*text).substr(k_prefix.size()))));
    else props_.push_back(p(row.idml, "enumeration", *text));
  }

  // Picks the written form at compile time from the value's type. The chain has no final else, so
  // a type without a branch compiles and writes nothing; a new attribute type needs its own branch
  // to reach the output.
  template <class T>
  void value(const ParaRow& row, const T& v) {
    using V = std::remove_cvref_t<T>;
    // A number can be stored as a ratio but written on another scale, and the row says which. With
    // `ratio10` a stored 0.5 is written as 5; without a ratio the number is written as it stands.
    if constexpr (std::is_same_v<V, double>) {
      if (row.read == R::ratio100) attr(row.idml, import::percent_text(v));
      else if (row.read == R::ratio10) attr(row.idml, values::num(v * 10.0));
      else attr(row.idml, values::num(v));
    } else if constexpr (std::is_same_v<V, float>) {
      attr(row.idml, pct(static_cast<double>(v)));
    } else if constexpr (std::is_same_v<V, std::uint32_t>) {
      attr(row.idml, std::to_string(v));
    } else if constexpr (std::is_same_v<V, bool>) {
      // Two of the flags are enumerations in the written form, so writing "true" or "false" for
      // them would not give the names used here.
      if (row.read == R::kashidas) attr(row.idml, v ? "DefaultKashidas" : "KashidasOff");
      else if (row.read == R::balance_ragged) attr(row.idml, v ? "FullyBalanced" : "NoBalancing");
      else attr(row.idml, std::string(bool_s(v)));
    } else if constexpr (std::is_same_v<V, doc::OptNumber>) {
      // "None" reads as no number, which is what an explicitly unset spacing is.
      if (v) attr(row.idml, values::num(*v));
      else if (row.read == R::same_spacing) attr(row.idml, "None");
    } else if constexpr (std::is_same_v<V, std::string>) {
      text(row, v);
    } else if constexpr (std::is_same_v<V, doc::Sides>) {
      static constexpr std::array<std::string_view, 4> k_sides{"Top", "Left", "Bottom", "Right"};
      // For sides the row's name is a format pattern with a place for the side, known only at run
      // time, hence `fmt::runtime`. The values are indexed in the order of `k_sides`, so the two
      // orders have to stay in step.
      for (std::size_t i = 0; i < 4; ++i) attr(fmt::format(fmt::runtime(row.idml), k_sides[i]), values::num(v[i]));
    } else if constexpr (std::is_same_v<V, doc::Corners>) {
      static constexpr std::array<std::string_view, 4> k_corners{"TopLeft", "TopRight", "BottomRight", "BottomLeft"};
      // Here the row's name is a plain stem, and the corners run clockwise from the top left. For
      // a stem "X", index 1 writes "XTopRightCornerOption" and "XTopRightCornerRadius".
      for (std::size_t i = 0; i < 4; ++i) {
        attr(fmt::format("{}{}CornerOption", row.idml, k_corners[i]), std::string(names::corner_out(v[i].shape)));
        attr(fmt::format("{}{}CornerRadius", row.idml, k_corners[i]), values::num(v[i].size));
      }
    } else if constexpr (std::is_same_v<V, doc::TabStops>) {
      // The stops become a list of records in their stored order. A set but empty list still
      // produces the list element, which keeps it distinct from an unset one.
      xml::El list = xml::El::make(row.idml).attr("type", "list");
      for (const doc::TabStop& stop : v) {
        xml::El item = xml::El::make("ListItem").attr("type", "record");
        item.push(p("Alignment", "enumeration", std::string(names::tab_align_out(stop.align))));
        // A stop without an alignment character is written with a full stop, so the property is
        // present for every stop.
        item.push(p("AlignmentCharacter", "string", stop.align_on.empty() ? std::string(".") : stop.align_on));
        item.push(p("Leader", "string", stop.leader));
        item.push(p("Position", "unit", values::num(stop.position)));
        list.push(std::move(item));
      }
      props_.push_back(std::move(list));
    } else if constexpr (std::is_same_v<V, doc::Composer>) {
      static constexpr std::array<std::string_view, 4> k_composers{"HL Composer", "HL Single", "HL Composer J", "HL Single J"};
      // The enum value is used as an index, so `k_composers` must follow the order of the
      // enumerators. A value of 4 or more falls back to the first name instead of reading past the
      // array.
      attr(row.idml, std::string(k_composers[static_cast<std::size_t>(v) < 4 ? static_cast<std::size_t>(v) : 0]));
    } else if constexpr (std::is_same_v<V, doc::Align>) {
      attr(row.idml, std::string(names::align_out(v)));
    } else if constexpr (std::is_same_v<V, doc::StartParagraph>) {
      attr(row.idml, std::string(names::start_para_out(v)));
    } else if constexpr (std::is_same_v<V, doc::StrokeType>) {
      attr(row.idml, values::stroke_type_out(v));
    } else if constexpr (std::is_same_v<V, doc::Cap>) {
      attr(row.idml, std::string(names::cap_out(v)));
    } else if constexpr (std::is_same_v<V, doc::Join>) {
      attr(row.idml, std::string(names::join_out(v)));
    } else if constexpr (std::is_same_v<V, doc::BoxWidth>) {
      attr(row.idml, std::string(names::box_width_out(v)));
    } else if constexpr (std::is_same_v<V, doc::BoxTop>) {
      attr(row.idml, std::string(names::box_top_out(v)));
    } else if constexpr (std::is_same_v<V, doc::BoxBottom>) {
      attr(row.idml, std::string(names::box_bottom_out(v)));
    } else if constexpr (std::is_same_v<V, doc::ListAlign>) {
      attr(row.idml, std::string(names::list_align_out(v)));
    } else if constexpr (std::is_same_v<V, doc::NumberStyle>) {
      attr(row.idml, std::string(names::numbering_format_out(v)));
    } else if constexpr (std::is_same_v<V, doc::ListType>) {
      // Any value other than bullets or numbers is written as no list.
      attr(row.idml, v == doc::ListType::bullets ? "BulletList" : v == doc::ListType::numbers ? "NumberedList" : "NoList");
    } else if constexpr (std::is_same_v<V, doc::KinsokuHang>) {
      attr(row.idml, v == doc::KinsokuHang::regular ? "KinsokuHangRegular" : v == doc::KinsokuHang::force ? "KinsokuHangForce" : "None");
    } else if constexpr (std::is_same_v<V, doc::TextDirection>) {
      attr(row.idml, v == doc::TextDirection::right_to_left ? "RightToLeftDirection" : "LeftToRightDirection");
    } else if constexpr (std::is_same_v<V, doc::Rule>) {
      rule(row.idml, v);
    }
  }

  /// Every field, so that nothing is taken from the style chain the reader falls back on.
  void rule(std::string_view stem, const doc::Rule& r) {
    // Attribute names are the row's stem plus a suffix: "RuleBelow" with "Tint" gives
    // "RuleBelowTint". The bare stem is itself the on/off attribute.
    const auto name = [&](std::string_view suffix) { return fmt::format("{}{}", stem, suffix); };
    // "Text Color" is a keyword that follows the text rather than a swatch, so it bypasses the
    // swatch lookup and is written literally.
    const auto color = [&](const std::string& c) { return c == "Text Color" ? c : ex_.sw(c); };
    attr(stem, std::string(bool_s(r.on)));
    attr(name("LineWeight"), values::num(r.weight));
    attr(name("Color"), color(r.color));
    attr(name("Tint"), pct(static_cast<double>(r.tint)));
    attr(name("Width"), r.column_width ? "ColumnWidth" : "TextWidth");
    attr(name("Offset"), values::num(r.offset));
    attr(name("LeftIndent"), values::num(r.left_indent));
    attr(name("RightIndent"), values::num(r.right_indent));
    attr(name("Type"), ex_.stroke_ref(r.type));
    attr(name("GapColor"), color(r.gap_color));
    attr(name("GapTint"), pct(static_cast<double>(r.gap_tint)));
    // This attribute has a fixed name without the stem and exists for the rule above only. Writing
    // it for another rule would overwrite the value of the rule above.
    if (stem == "RuleAbove") attr("KeepRuleAboveInFrame", std::string(bool_s(r.keep_in_frame)));
  }

  void text(const ParaRow& row, const std::string& v) {
    // Names that refer to swatches, styles or lists are turned into references here. The list and
    // bullet font rows also have a written form of their own for an empty text, so an explicit
    // empty value is still written.
    switch (row.read) {
      case R::swatch: return attr(row.idml, ex_.sw(v));
      case R::char_style: return attr(row.idml, character_self(v));
      case R::list_name:
        return attr(row.idml, v.empty() ? std::string("$ID/[Default]") : "NumberingList/" + base::escape_name(v));
      case R::bullet_char: return bullet_char(row, v);
      case R::bullets_font: return attr(row.idml, v.empty() ? std::string("$ID/") : v);
      case R::bullets_font_style: return attr(row.idml, v.empty() ? std::string("Nothing") : v);
      default: return attr(row.idml, v);
    }
  }

  void bullet_char(const ParaRow& row, const std::string& v) {
    // One code point is what the element holds; anything else stays unwritten.
    if (v.empty()) return;
    const auto first = base::utf8::decode(v, 0);
    // The first code point has to span the whole string. The bullet U+2022 takes three bytes and
    // matches a three-byte text, giving "8226"; "ab" decodes to one byte out of two and is
    // skipped.
    if (first.length != v.size()) return;
    props_.push_back(xml::El::make(row.idml)
                         .attr("BulletCharacterType", "UnicodeOnly")
                         .attr("BulletCharacterValue", std::to_string(static_cast<std::uint32_t>(first.code_point))));
  }

  // The drop-cap style travels as the leading drop-cap entry of the nested list, so a record that
  // sets it without a list of its own takes the list its applied style resolves to.
  void nested(const ParaRow& row) {
    const std::string* drop = a_.drop_cap_style();
    const doc::NestedStyles* own = a_.nested_styles();
    // A list of its own replaces the style's whole list, drop-cap entry included, so the drop cap
    // the paragraph inherits goes in front of it or would be lost on reading back.
    std::string inherited;
    // The inherited drop cap is looked up only when the record names none itself, has its own
    // list, and that list does not already start with a drop-cap entry. The `para` check comes
    // before resolving, so an applied name the style table does not hold is treated like no
    // applied style.
    if ((!drop || drop->empty()) && own && (own->empty() || !own->front().is_drop_cap()) && applied_ &&
        ex_.document.styles->para(*applied_)) {
      inherited = drop_cap_of(ex_.document.styles->resolve_para_style(*applied_).first);
      // `drop` now points into `inherited`, which is why that string is declared outside this
      // block: it has to live until the list is built below.
      if (!inherited.empty()) drop = &inherited;
    }
    // Without a drop cap to fold in, an own list is written unchanged, even when empty. If the
    // record sets neither, nothing is written.
    if (!drop || drop->empty()) {
      if (own) props_.push_back(nested_list(row, *own));
      return;
    }
    doc::NestedStyles list;
    if (own) {
      list = *own;
    } else if (applied_ && ex_.document.styles->para(*applied_)) {
      const doc::ParaProps resolved = ex_.document.styles->resolve_para_style(*applied_).first;
      // "[None]" switches an inherited drop cap off. When the style carries none there is nothing
      // to switch off, and writing the list would only copy the style's entries onto this record.
      if (*drop == "[None]" && !carries_drop_cap(resolved)) return;
      list = resolved.nested_styles;
    }
    // The drop cap is at most one entry, at the front. Setting "Initial" turns a list of A and B
    // into Initial, A, B, and a list of an old drop cap and A into Initial, A. With "[None]" an
    // existing front entry stays but takes that name, and no new entry is added.
    if (!list.empty() && list.front().is_drop_cap()) list.front().style = *drop;
    else if (*drop != "[None]") list.insert(list.begin(), doc::NestedStyle::drop_cap(*drop));
    props_.push_back(nested_list(row, list));
  }

  /// The drop-cap character style the resolved values carry; empty when none.
  static std::string drop_cap_of(const doc::ParaProps& p) {
    // A drop cap can sit in the separate field or in the front entry of the nested list, and the
    // field is looked at first. "[None]" counts as absent in both places.
    if (!p.drop_cap_style.empty() && p.drop_cap_style != "[None]") return p.drop_cap_style;
    if (!p.nested_styles.empty() && p.nested_styles.front().is_drop_cap() && p.nested_styles.front().style != "[None]")
      return p.nested_styles.front().style;
    return {};
  }

  static bool carries_drop_cap(const doc::ParaProps& p) { return !drop_cap_of(p).empty(); }

  static xml::El list_el(std::string_view name) { return xml::El::make(name).attr("type", "list"); }
  static xml::El record() { return xml::El::make("ListItem").attr("type", "record"); }

  xml::El nested_list(const ParaRow& row, const doc::NestedStyles& entries) const {
    xml::El list = list_el(row.idml);
    for (const doc::NestedStyle& n : entries) {
      // The property type of the delimiter depends on its value, so one call returns both and they
      // are written together.
      const auto [type, delimiter] = values::nested_until_out(n.until);
      xml::El item = record();
      item.push(p("AppliedCharacterStyle", "object", character_self(n.style)));
      item.push(p("Delimiter", type, delimiter));
      item.push(p("Repetition", "long", std::to_string(n.count)));
      item.push(p("Inclusive", "boolean", std::string(bool_s(n.through))));
      list.push(std::move(item));
    }
    return list;
  }

  /// One record per entry, each naming its character style first, then what `rest` adds.
  template <class Entry, class Rest>
  void styled_list(const ParaRow& row, const std::vector<Entry>* entries, Rest&& rest) {
    // An unset list writes nothing, while a set but empty one writes an empty list element. `rest`
    // runs after the style has been pushed, so what it adds comes second in the record.
    if (!entries) return;
    xml::El list = list_el(row.idml);
    for (const Entry& e : *entries) {
      xml::El item = record();
      item.push(p("AppliedCharacterStyle", "object", character_self(e.style)));
      rest(item, e);
      list.push(std::move(item));
    }
    props_.push_back(std::move(list));
  }

  void nested_lines(const ParaRow& row) {
    styled_list(row, a_.nested_line_styles(), [](xml::El& item, const doc::NestedLineStyle& n) {
      item.push(p("LineCount", "long", std::to_string(n.lines)));
    });
  }

  void grep(const ParaRow& row) {
    styled_list(row, a_.grep_styles(),
                [](xml::El& item, const doc::GrepStyle& g) { item.push(p("GrepExpression", "string", g.pattern)); });
  }

  void drop_cap_detail(const ParaRow& row) {
    const bool* left = a_.drop_cap_align_left();
    const bool* scale = a_.drop_cap_scale_descenders();
    // One of the two flags is enough to write the number; with both unset the attribute is left
    // out.
    if (!left && !scale) return;
    // One number holds both flags; an unset one is written with its default.
    const unsigned bits = ((left ? *left : true) ? 1u : 0u) | ((scale ? *scale : false) ? 2u : 0u);
    // Left alignment is bit 0 and descender scaling bit 1. With only scaling set to true the
    // result is 1 + 2 = 3; with only left alignment set to false it is 0.
    attr(row.idml, std::to_string(bits));
  }

  void grid_align(const ParaRow& row) {
    const doc::GridAlign* align = a_.grid_align();
    if (!align) return;
    // Without alignment the reference and the first-line flag have no use, so neither is written.
    if (*align == doc::GridAlign::none) return attr(row.idml, "None");
    static constexpr std::array<std::string_view, 6> k_refs{"AlignBaseline", "AlignEmTop",  "AlignEmCenter",
                                                            "AlignEmBottom", "AlignICFTop", "AlignICFBottom"};
    const doc::CharacterAlignment* ref = a_.grid_reference();
    // The reference is read only together with an alignment; a record that sets the reference
    // alone writes nothing from here. An unset reference counts as the baseline, and a value
    // beyond the six names falls back to it as well.
    const auto at = static_cast<std::size_t>(ref ? *ref : doc::CharacterAlignment::baseline);
    attr(row.idml, std::string(k_refs[at < k_refs.size() ? at : 0]));
    // Written as "false" too, so that aligning all lines is stated explicitly.
    attr("GridAlignFirstLineOnly", std::string(bool_s(*align == doc::GridAlign::first_line_only)));
  }

  void span_columns() {
    if (const doc::SpanColumns* span = a_.span_columns()) {
      using K = doc::SpanColumnsKind;
      attr("SpanColumnType", span->kind == K::span ? "SpanColumns" : span->kind == K::split ? "SplitColumns" : "SingleColumn");
      // A single column has no count, so the stored one is dropped for it.
      if (span->kind != K::single) attr("SpanSplitColumnCount", std::to_string(span->columns));
    }
    // The gutters are attributes in their own right and are written even when the record sets no
    // span.
    if (const double* v = a_.split_inside_gutter()) attr("SplitColumnInsideGutter", values::num(*v));
    if (const double* v = a_.split_outside_gutter()) attr("SplitColumnOutsideGutter", values::num(*v));
  }

  void restart_policy(const ParaRow& row) {
    const std::uint32_t* level = a_.restart_after_level();
    if (!level) return;
    // Level 0 stands for a restart after any previous level. A level of 3 gives
    // "SpecificPreviousLevel" with "LowerLevel" 3, and "UpperLevel" stays 0 in both cases.
    props_.push_back(xml::El::make(row.idml)
                         .attr("RestartPolicy", *level > 0 ? "SpecificPreviousLevel" : "AnyPreviousLevel")
                         .attr("LowerLevel", std::to_string(*level))
                         .attr("UpperLevel", "0"));
  }

  void start_at(const ParaRow& row) {
    const doc::OptCount* start = a_.start_at();
    if (!start) return;
    // The row's attribute says whether numbering continues, so it is the negation of having a
    // start number. An empty optional writes "true" alone; a start of 5 writes "false" and
    // "NumberingStartAt" 5.
    attr(row.idml, std::string(bool_s(!*start)));
    if (*start) attr("NumberingStartAt", std::to_string(**start));
  }

  Ex& ex_;
  xml::El& e_;
  std::vector<xml::El>& props_;
  const doc::ParaAttrs& a_;
  // Without a value there is no style to resolve, and a drop cap then gets a list holding just its
  // own entry.
  std::optional<std::string_view> applied_;
};

}  // namespace

void para_attrs(Ex& ex, xml::El& element, std::vector<xml::El>& props, const doc::ParaAttrs& attrs,
                std::optional<std::string_view> applied) {
  // Entries already in `props` stay where they are; the new ones follow in the order of the rows.
  Writer(ex, element, props, attrs, applied).run();
}

}  // namespace vt::idml::exporter
