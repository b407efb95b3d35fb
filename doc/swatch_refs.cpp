// Swatch references follow their swatch through a rename, and gradient stops keep the colour of the
// swatch they name. Every record type that holds a swatch name has one `visit` overload here, so the
// rename and any later walk over swatch names share a single list of places.

#include <utility>
#include <variant>
#include <vector>

#include "color/swatch.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/mark_records.h"
#include "doc/table_grid.h"
#include "doc/styles.h"
#include "doc/swatch_refs.h"
#include "doc/table_styles.h"

namespace vt::doc {
namespace {

struct Names {
  std::string_view old_name;
  std::string_view new_name;
  /// How many references were rewritten.
  mutable std::size_t hits = 0;

  void s(std::string& name) const {
    if (name != old_name) return;
    name.assign(new_name);
    ++hits;
  }
  void o(std::optional<std::string>& name) const {
    if (name) s(*name);
  }

  void visit(color::Swatch& swatch) const {
    if (auto* tint = std::get_if<color::SwatchTint>(&swatch.value)) s(tint->base);
    if (auto* gradient = std::get_if<color::SwatchGradient>(&swatch.value))
      for (color::GradientStop& stop : gradient->gradient.stops) o(stop.swatch);
  }
  void visit(Fill& fill) const { s(fill.swatch); }
  void visit(Stroke& stroke) const {
    s(stroke.swatch);
    s(stroke.gap_swatch);
  }
  // Bevel colours are names like the rest, so they follow the rename too.
  void visit(Effects& e) const {
    s(e.drop_shadow.color);
    s(e.inner_shadow.color);
    s(e.outer_glow.color);
    s(e.inner_glow.color);
    s(e.bevel.highlight);
    s(e.bevel.shadow);
    s(e.satin.color);
  }
  void visit(TextFrameOptions& options) const { s(options.column_rule_color); }
  void visit(Rule& rule) const {
    s(rule.color);
    s(rule.gap_color);
  }
  void visit(CellStroke& stroke) const {
    s(stroke.color);
    s(stroke.gap_color);
  }
  void visit(CellStrokeAttrs& stroke) const {
    o(stroke.color);
    o(stroke.gap_color);
  }
  void visit(AltFills& fills) const {
    s(fills.first_color);
    s(fills.next_color);
  }
  void visit(AltFillsAttrs& fills) const {
    o(fills.first_color);
    o(fills.next_color);
  }
  // Alternating strokes, as a table holds them and as a table style overrides them.
  template <class Strokes>
    requires requires(Strokes& a) {
      a.first_stroke;
      a.next_stroke;
    }
  void visit(Strokes& strokes) const {
    visit(strokes.first_stroke);
    visit(strokes.next_stroke);
  }
  void visit(TableOptions& options) const {
    visit(options.border);
    visit(options.borders);
    visit(options.alt_rows);
    visit(options.alt_cols);
    visit(options.row_strokes);
    visit(options.column_strokes);
  }
  void visit(Cell& cell) const {
    s(cell.fill);
    visit(cell.strokes);
  }
  template <class T>
  void visit(std::optional<T>& record) const {
    if (record) visit(*record);
  }
  template <class T, std::size_t N>
  void visit(std::array<T, N>& records) const {
    for (T& r : records) visit(r);
  }

  void visit(ObjectStyle& style) const {
    visit(style.fill);
    visit(style.stroke);
    visit(style.text_frame);
    visit(style.effects);
  }
  void visit(CellStyle& style) const {
    o(style.fill);
    visit(style.stroke);
    visit(style.strokes);
  }
  void visit(TableStyle& style) const {
    visit(style.border);
    visit(style.borders);
    visit(style.alt_rows);
    visit(style.row_fills);
    visit(style.column_fills);
    visit(style.row_strokes);
    visit(style.column_strokes);
  }

  void para(ParaAttrs& attrs) const {
    if (const Rule* r = attrs.rule_above()) attrs.set_rule_above(renamed(*r));
    if (const Rule* r = attrs.rule_below()) attrs.set_rule_below(renamed(*r));
    rename_attr<ParaAttr::shading_color>(attrs);
    rename_attr<ParaAttr::border_color>(attrs);
    rename_attr<ParaAttr::border_gap_color>(attrs);
  }
  void chars(CharAttrs& attrs) const {
    rename_attr<CharAttr::fill>(attrs);
    rename_attr<CharAttr::stroke>(attrs);
    rename_attr<CharAttr::underline_color>(attrs);
    rename_attr<CharAttr::strikethrough_color>(attrs);
    rename_attr<CharAttr::kenten_fill>(attrs);
    rename_attr<CharAttr::kenten_stroke>(attrs);
    rename_attr<CharAttr::ruby_fill>(attrs);
    rename_attr<CharAttr::ruby_stroke>(attrs);
  }

  // Members are taken from a work list rather than by recursion, so no nesting depth is too deep.
  void item(base::Shared<Item>& top) const { item(top.make_mut()); }
  void item(Item& top) const {
    std::vector<Item*> pending{&top};
    while (!pending.empty()) {
      Item& it = *pending.back();
      pending.pop_back();
      visit(it.fill);
      visit(it.stroke);
      visit(it.effects);
      if (TextFrame* frame = it.text_frame_mut()) visit(frame->options);
      if (ItemList* members = it.children_mut())
        for (base::Shared<Item>& m : members->all_mut()) pending.push_back(&m.make_mut());
    }
  }

  // One text; `Story::for_each_text_mut` takes it to the texts of cells and footnotes and raises
  // each revision.
  void story(Story& st) const {
    st.edit_formats([this](ParaFormat& p) {
      para(p.para);
      chars(p.chars);
    }, [this](CharFormat& c) { chars(c.over); });
    for (base::Shared<AnchoredObject>& object : st.objects) item(object.make_mut().item);
    for (auto& [key, table] : st.tables) {
      Table& t = table.make_mut();
      visit(t.options);
      t.cells.for_each_mut([this](Cell& cell) { visit(cell); });
    }
  }
  void texts(Story& st) const {
    const auto step = [this](Story& text) { story(text); };
    st.for_each_text_mut(step);
    for (base::Shared<Footnote>& note : st.endnotes) note.make_mut().text.for_each_text_mut(step);
  }

  void styles(Styles& sheets) const {
    for (ParagraphStyle& p : sheets.paragraph) {
      para(p.para);
      chars(p.chars);
    }
    for (CharacterStyle& c : sheets.character) chars(c.chars);
    for (ObjectStyle& o : sheets.object) visit(o);
    for (CellStyle& c : sheets.cell) visit(c);
    for (TableStyle& t : sheets.table) visit(t);
  }

 private:
  [[nodiscard]] Rule renamed(Rule rule) const {
    visit(rule);
    return rule;
  }
  template <ParaAttr A>
  void rename_attr(ParaAttrs& attrs) const {
    if (const std::string* v = attrs.get<A>(); v && *v == old_name) {
      attrs.set<A>(std::string(new_name));
      ++hits;
    }
  }
  template <CharAttr A>
  void rename_attr(CharAttrs& attrs) const {
    if (const std::string* v = attrs.get<A>(); v && *v == old_name) {
      attrs.set<A>(std::string(new_name));
      ++hits;
    }
  }
};

bool same_color(const color::Color& a, const color::Color& b) { return a.value == b.value; }

}  // namespace

void Document::rename_swatch_refs(std::string_view old_name, std::string_view new_name) {
  (void)rename_swatch_refs_counted(*this, old_name, new_name);
}

std::size_t rename_swatch_refs_counted(Document& d, std::string_view old_name, std::string_view new_name) {
  if (old_name == new_name) return 0;
  const Names names{old_name, new_name};
  for (color::Swatch& sw : d.swatches_mut()) names.visit(sw);
  for (ColorGroup& group : d.color_groups)
    for (std::string& member : group.swatches) names.s(member);
  for (std::string& ink : d.inks.to_process) names.s(ink);
  for (auto& pair : d.inks.aliases)
    for (std::string& ink : pair) names.s(ink);
  names.s(d.footnote_options.make_mut().rule.color);
  names.s(d.settings.new_object.fill);
  names.s(d.settings.new_object.stroke);
  names.styles(d.styles_mut());
  for (base::Shared<SpreadList>* list : {&d.spreads, &d.parents})
    for (base::Shared<Spread>& spread : list->make_mut())
      for (base::Shared<Item>& top : spread.make_mut().items.all_mut()) names.item(top);
  d.forget_item_index();
  // The map is sorted by id, which is the ascending order the revision counters are raised in.
  for (auto& [id, st] : d.stories.make_mut()) names.texts(st.make_mut());
  return names.hits;
}

void Document::refresh_gradient_stops() {
  struct Change {
    std::size_t swatch;
    std::size_t stop;
    color::Color color;
  };
  std::vector<Change> changes;
  const SwatchList& list = *swatches;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto* gradient = std::get_if<color::SwatchGradient>(&list[i].value);
    if (!gradient) continue;
    const auto& stops = gradient->gradient.stops;
    for (std::size_t k = 0; k < stops.size(); ++k) {
      if (!stops[k].swatch || color::resolve_gradient(list, *stops[k].swatch)) continue;
      const std::optional<color::Color> now = color::resolve(list, *stops[k].swatch, 1.0f);
      if (now && !same_color(*now, stops[k].color)) changes.push_back({i, k, *now});
    }
  }
  if (changes.empty()) return;
  SwatchList& out = swatches_mut();
  for (const Change& c : changes) {
    auto* gradient = std::get_if<color::SwatchGradient>(&out[c.swatch].value);
    if (gradient && c.stop < gradient->gradient.stops.size()) gradient->gradient.stops[c.stop].color = c.color;
  }
}

void Document::forget_gradient_stop_swatch(std::string_view name) {
  const auto names_it = [name](const color::GradientStop& stop) { return stop.swatch && *stop.swatch == name; };
  bool any = false;
  for (const color::Swatch& sw : *swatches)
    if (const auto* g = std::get_if<color::SwatchGradient>(&sw.value))
      for (const color::GradientStop& stop : g->gradient.stops) any = any || names_it(stop);
  if (!any) return;
  for (color::Swatch& sw : swatches_mut())
    if (auto* g = std::get_if<color::SwatchGradient>(&sw.value))
      for (color::GradientStop& stop : g->gradient.stops)
        if (names_it(stop)) stop.swatch.reset();
}

}  // namespace vt::doc
