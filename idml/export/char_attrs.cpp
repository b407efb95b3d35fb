/*
 * Writes the character attributes that are set in a doc::CharAttrs onto an IDML element, partly as
 * XML attributes and partly as property elements collected for the caller. A Writer walks the
 * import's row table, which supplies the names and rules. Most rows are written one value at a
 * time, in a form chosen by the value's type and the row's rule, while features, ruby and emphasis
 * marks are each written as a group. Font families and styles met on the way are noted in the
 * shared export state.
 */
#include "idml/export/char_attrs.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>

#include <fmt/format.h>

#include "base/name_escape.h"
#include "doc/otf.h"
#include "doc/styles.h"
#include "idml/import/char_attrs.h"
#include "idml/import/cjk_tables.h"
#include "idml/import/text_helpers.h"
#include "idml/names/enums.h"
#include "idml/values/format.h"

namespace vt::idml::exporter {

namespace {

using A = doc::CharAttr;
using U = import::CharRule;
using import::CharRow;
namespace cjk = import::cjk;
namespace arabic = import::arabic;
namespace ruby = import::ruby;

// The import reads percentages by moving the decimal point, so these are written the same way and
// read back as the very fraction written.
std::string percent(double fraction) { return import::percent_text(fraction); }
std::string tint(float fraction) { return pct(static_cast<double>(fraction)); }

std::string_view name_out(doc::LeadingModel v) { return cjk::leading_out(v); }
std::string_view name_out(doc::CharacterAlignment v) { return cjk::alignment_out(v); }
std::string_view name_out(doc::Capitalization v) { return names::caps_out(v); }
std::string_view name_out(doc::Position v) { return names::position_out(v); }
std::string_view name_out(doc::WarichuAlignment v) { return cjk::warichu_align_out(v); }
std::string_view name_out(doc::Digits v) { return names::digits_out(v); }
std::string_view name_out(doc::CharacterDirection v) { return arabic::direction_out(v); }
std::string_view name_out(doc::DiacriticPosition v) { return arabic::diacritic_out(v); }
std::string_view name_out(doc::KentenPosition v) { return cjk::kenten_position_out(v); }
std::string_view name_out(doc::KentenAlignment v) { return cjk::kenten_alignment_out(v); }
std::string_view name_out(doc::AdornmentOverprint v) { return cjk::overprint_out(v); }

// True for types with a name_out overload above. A type that fits no branch of Writer::value and
// has no overload compiles and writes nothing, so a new enum needs its overload, placed before
// this concept so that lookup finds it.
template <class T>
concept Named = requires(T v) { name_out(v); };

/// Calls `f` with the value `key` holds in `a`, when set.
template <class F>
void with_value(const doc::CharAttrs& a, A key, F&& f) {
  // Turns the runtime key into a compile-time one, so that get returns the attribute's own type,
  // or null when it is unset. The callback is therefore compiled for every attribute type and has
  // to accept them all.
  doc::visit_attr<A, doc::k_char_attr_count>(key, [&]<A K>(doc::CharAttrTag<K>) {
    if (const auto* v = a.get<K>()) f(*v);
  });
}


// Serves a single char_attrs call: it holds only references, so the element, the property list and
// the attributes must outlive it.
class Writer {
 public:
  Writer(Ex& ex, xml::El& e, std::vector<xml::El>& props, const doc::CharAttrs& a)
      : ex_(ex), e_(e), props_(props), a_(a) {}

  void run() {
    // Rows sharing a number have to stand together in the table, or their group is written twice.
    // Starting from 0 also means that a group row numbered 0 at the head of the table would not
    // count as first.
    std::uint8_t last = 0;
    for (const CharRow& row : import::char_rows()) {
      // Rows of several names repeat their row number; the rules that write a whole group run once.
      const bool first_of_row = row.row != last;
      // Updated before the switch, since the branches that continue skip the rest of the loop
      // body.
      last = row.row;
      switch (row.rule) {
        case U::features:
          if (first_of_row) features();
          continue;
        case U::ruby:
          if (first_of_row) ruby_settings();
          continue;
        case U::kenten_kind:
          if (first_of_row) kenten();
          continue;
        case U::kerning: kerning(); continue;
        case U::conditions: conditions(); continue;
        default: break;
      }
      with_value(a_, row.key, [&](const auto& v) { value(row, v); });
    }
  }

 private:
  void attr(std::string_view name, std::string value) { e_.set(name, value); }

  // Picks the written form from the value's C++ type first and uses the row's rule or key only
  // where one type has several forms, as a double may be a percentage or a plain number.
  template <class T>
  void value(const CharRow& row, const T& v) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, double>) {
      if (row.rule == U::percent || row.rule == U::fraction) attr(row.idml, percent(v));
      else attr(row.idml, values::num(v));
    } else if constexpr (std::is_same_v<V, float>) {
      attr(row.idml, tint(v));
    } else if constexpr (std::is_same_v<V, std::uint32_t>) {
      attr(row.idml, std::to_string(v));
    } else if constexpr (std::is_same_v<V, bool>) {
      // Two switches are stored as bool but written as a choice between two named values; the
      // others go through bool_s.
      if (row.key == A::stroke_behind_fill) attr(row.idml, v ? "OutsideAlignment" : "CenterAlignment");
      else if (row.key == A::allow_kashidas) attr(row.idml, v ? "DefaultKashidas" : "KashidasOff");
      else attr(row.idml, std::string(bool_s(v)));
    } else if constexpr (std::is_same_v<V, doc::OptNumber>) {
      // Each automatic form is one the import reads back as automatic.
      const std::string_view automatic = row.rule == U::line_detail ? "-9999" : "-1";
      attr(row.idml, v ? values::num(*v) : std::string(automatic));
    } else if constexpr (std::is_same_v<V, doc::OptSingle>) {
      // Caps the value at 1 before formatting, so 1.2 is written just as 1.0 is. An empty value
      // becomes -1.
      attr(row.idml, v ? pct(static_cast<double>(std::min(*v, 1.0f))) : std::string("-1"));
    } else if constexpr (std::is_same_v<V, std::string>) {
      text(row, v);
    } else if constexpr (std::is_same_v<V, doc::Leading>) {
      // Written as a property because its type varies: an enumeration for automatic leading, a
      // unit for a measured one.
      if (v.kind == doc::LeadingKind::automatic) props_.push_back(p("Leading", "enumeration", "Auto"));
      else props_.push_back(p("Leading", "unit", values::num(v.value)));
    } else if constexpr (Named<V>) {
      attr(row.idml, std::string(name_out(v)));
    }
  }

  // Handles string values, where an empty string often has a meaning of its own and is written as
  // a special value instead of being left out.
  void text(const CharRow& row, const std::string& v) {
    switch (row.rule) {
      case U::font_family: return font_family(v);
      case U::swatch: return attr(row.idml, ex_.sw(v));
      case U::text_or_swatch:
        if (!v.empty()) return attr(row.idml, ex_.sw(v));
        // Underline and strike-through colours are attributes, emphasis-mark colours properties.
        if (row.key == A::kenten_fill || row.key == A::kenten_stroke) props_.push_back(p(row.idml, "string", "Text Color"));
        else attr(row.idml, "Text Color");
        return;
      case U::kenten_font: props_.push_back(p(row.idml, "string", v.empty() ? std::string("$ID/") : v)); return;
      case U::kenten_style:
        props_.push_back(v.empty() ? p(row.idml, "enumeration", "Nothing") : p(row.idml, "string", v));
        return;
      case U::language: return attr(row.idml, "$ID/" + v);
      default: return attr(row.idml, v);
    }
  }

  void font_family(const std::string& family) {
    // A composite font is written as a reference to its object, with the name escaped, and returns
    // before note_font, so its name is not noted as a font family.
    if (const doc::CompositeFont* font = ex_.document.styles->composite_font(family)) {
      props_.push_back(p("AppliedFont", "object", "CompositeFont/" + base::escape_name(font->name)));
      return;
    }
    props_.push_back(p("AppliedFont", "string", family));
    // The style is looked up only for the font note here; with none set, Regular is noted.
    const std::string* style = a_.font_style();
    note_font(ex_, family, style ? *style : std::string("Regular"));
  }

  // Writes either a method or a value, not both: manual kerning sets KerningValue alone, the other
  // kinds KerningMethod alone.
  void kerning() {
    const doc::Kerning* k = a_.kerning();
    if (!k) return;
    switch (k->kind) {
      case doc::KerningKind::metrics: return attr("KerningMethod", "$ID/Metrics");
      case doc::KerningKind::optical: return attr("KerningMethod", "$ID/Optical");
      case doc::KerningKind::none: return attr("KerningMethod", "None");
      case doc::KerningKind::manual: return attr("KerningValue", values::num(k->value));
    }
  }

  // Joins the conditions with single spaces. A list that is set but empty still writes an empty
  // AppliedConditions, which keeps it distinct from an unset one.
  void conditions() {
    const doc::Texts* names = a_.conditions();
    if (!names) return;
    std::string out;
    for (const std::string& name : *names) {
      if (!out.empty()) out += ' ';
      out += condition_self(name);
    }
    attr("AppliedConditions", std::move(out));
  }

  void features() {
    const doc::Texts* list = a_.otf_features();
    if (!list) return;
    // Once a feature list is set, each switch is written, on or off, so a feature absent from the
    // list is stated as off.
    for (const import::OtfSwitch& s : import::otf_switches()) attr(s.idml, std::string(bool_s(doc::otf::is_on(*list, s.tag))));
    // Figures that match none of the known styles leave OTFFigureStyle unwritten.
    const std::string_view figures = doc::otf::figures(*list);
    for (const doc::otf::FigureStyle& style : doc::otf::k_figure_styles)
      if (style.name == figures) attr("OTFFigureStyle", std::string(style.interchange_name));
    attr("OTFStylisticSets", std::to_string(doc::otf::stylistic_sets(*list)));
  }

  // Emphasis marks: an emphasis switched off writes "None" and nothing else, so that no stored
  // kind or custom character turns it back on when read.
  void kenten() {
    // The steps go from general to specific and rely on a later set replacing an earlier one: the
    // plain mark for a bare switch, then Custom if a character is stored, then the stored kind. An
    // unset switch does not stop the later steps; only one set to false does.
    const bool* on = a_.kenten();
    if (on) attr("KentenKind", *on ? "KentenSesameDot" : "None");
    if (on && !*on) return;
    const std::string* custom = a_.kenten_character();
    if (custom && !custom->empty()) {
      attr("KentenKind", "Custom");
      attr("KentenCustomCharacter", *custom);
    }
    if (const doc::KentenKind* kind = a_.kenten_kind()) {
      attr("KentenKind", std::string(cjk::kenten_kind_out(*kind)));
      // A stored kind other than custom wins over a stored character. With a character and such a
      // kind, the step above has already written KentenCustomCharacter, so it has to be taken off
      // again.
      if (*kind != doc::KentenKind::custom) std::erase_if(e_.attrs, [](const auto& a) { return a.first == "KentenCustomCharacter"; });
      else if (custom) attr("KentenCustomCharacter", *custom);
    }
  }

  void ruby_settings() {
    if (const std::string* text = a_.ruby()) {
      // An empty ruby text is still written, with flag 0, so that it differs from ruby that is not
      // set at all.
      attr("RubyFlag", text->empty() ? "0" : "1");
      attr("RubyString", *text);
    }
    // A type without a name falls back to GroupRuby, while an alignment or position without one is
    // left out.
    if (const auto* v = a_.ruby_type()) attr("RubyType", std::string(ruby::name(ruby::k_types, *v).value_or("GroupRuby")));
    if (const auto* v = a_.ruby_alignment())
      if (const auto n = ruby::name(ruby::k_alignments, *v)) attr("RubyAlignment", std::string(*n));
    if (const auto* v = a_.ruby_position())
      if (const auto n = ruby::name(ruby::k_positions, *v)) attr("RubyPosition", std::string(*n));
    if (const double* v = a_.ruby_x_offset()) attr("RubyXOffset", values::num(*v));
    if (const double* v = a_.ruby_y_offset()) attr("RubyYOffset", values::num(*v));
    if (const std::string* v = a_.ruby_font()) props_.push_back(p("RubyFont", "string", v->empty() ? std::string("$ID/") : *v));
    if (const std::string* v = a_.ruby_font_style())
      props_.push_back(v->empty() ? p("RubyFontStyle", "enumeration", "Nothing") : p("RubyFontStyle", "string", *v));
    if (const doc::OptNumber* v = a_.ruby_font_size()) attr("RubyFontSize", *v ? values::num(**v) : std::string("-1"));
    if (const double* v = a_.ruby_x_scale()) attr("RubyXScale", percent(*v));
    if (const double* v = a_.ruby_y_scale()) attr("RubyYScale", percent(*v));
    ruby::write_parent_options(e_, a_);
    // The callback is compiled for every attribute type, so the check for a string keeps its body
    // from being built for the rest. An empty name stands for the text's own colour, and any other
    // becomes an object reference.
    for (const auto& [key, name] : {std::pair{A::ruby_fill, "RubyFill"}, std::pair{A::ruby_stroke, "RubyStroke"}})
      with_value(a_, key, [&](const auto& v) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(v)>, std::string>)
          props_.push_back(v.empty() ? p(name, "string", "Text Color") : p(name, "object", ex_.sw(v)));
      });
    if (const doc::OptSingle* v = a_.ruby_fill_tint()) attr("RubyTint", *v ? tint(**v) : std::string("-1"));
    if (const doc::OptSingle* v = a_.ruby_stroke_tint()) attr("RubyStrokeTint", *v ? tint(**v) : std::string("-1"));
    if (const doc::OptNumber* v = a_.ruby_stroke_weight()) attr("RubyWeight", *v ? values::num(**v) : std::string("-1"));
    if (const auto* v = a_.ruby_overprint_fill()) attr("RubyOverprintFill", std::string(cjk::overprint_out(*v)));
    if (const auto* v = a_.ruby_overprint_stroke()) attr("RubyOverprintStroke", std::string(cjk::overprint_out(*v)));
    // Notes the ruby font as font_family does for the main one, with Regular standing in for a
    // style that is unset or empty.
    if (const std::string* font = a_.ruby_font(); font && !font->empty()) {
      const std::string* style = a_.ruby_font_style();
      note_font(ex_, *font, style && !style->empty() ? *style : std::string("Regular"));
    }
  }

  Ex& ex_;
  xml::El& e_;
  std::vector<xml::El>& props_;
  const doc::CharAttrs& a_;
};

}  // namespace

// The first style noted for a family creates its entry.
void note_font(Ex& ex, const std::string& family, const std::string& style) { ex.fonts[family].insert(style); }

// Adds to props without clearing it, so properties the caller has already put there stay in front.
// Empty attributes leave the element, the properties and the noted fonts untouched.
void char_attrs(Ex& ex, xml::El& element, std::vector<xml::El>& props, const doc::CharAttrs& attrs) {
  if (attrs.is_empty()) return;
  Writer(ex, element, props, attrs).run();
}

}  // namespace vt::idml::exporter
