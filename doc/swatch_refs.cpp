// Swatch references follow their swatch through a rename, and gradient stops keep the colour of the
// swatch they name. Every record type that holds a swatch name has one `visit` overload here, so the
// rename and any later walk over swatch names share a single list of places.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "color/swatch.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/item_prefetch.h"
#include "doc/mark_records.h"
#include "doc/table_grid.h"
#include "doc/styles.h"
#include "doc/swatch_refs.h"
#include "doc/table_styles.h"

namespace vt::doc {
namespace {

/// `T` is `U` or `const U`: the walks below take both, renaming what they reach when it may change
/// and only counting it when it is const, so that a look for the name and the rename share one
/// list of places.
template <class T, class U>
concept is = std::same_as<std::remove_const_t<T>, U>;

template <class T>
inline constexpr bool k_optional = false;
template <class T>
inline constexpr bool k_optional<std::optional<T>> = true;
template <class T>
inline constexpr bool k_array = false;
template <class T, std::size_t N>
inline constexpr bool k_array<std::array<T, N>> = true;

/// Paint blocks met in one rename and the changed blocks made for them, so that items sharing a
/// paint share the changed one. Direct-mapped and bounded: a document holds few distinct paints,
/// and a collision costs only a second changed copy. Each entry holds the old block, so its address
/// cannot be reused by a new block while the entry stands.
template <class B>
class PaintMemo {
 public:
  /// The changed block made for `old`, or null.
  const B* find(const B& old) const {
    const Entry& e = entries_[slot(old)];
    return e.filled && e.old.same_object(old) ? &e.changed : nullptr;
  }
  void keep(const B& old, const B& changed) { entries_[slot(old)] = {old, changed, true}; }

 private:
  static constexpr std::size_t k_slots = 64;
  struct Entry {
    B old;
    B changed;
    bool filled = false;
  };
  static std::size_t slot(const B& b) {
    const auto at = reinterpret_cast<std::uintptr_t>(&b.get());
    return (at >> 6 ^ at >> 12) % k_slots;
  }
  std::array<Entry, k_slots> entries_{};
};

struct Names {
  std::string_view old_name;
  std::string_view new_name;
  /// How many references were rewritten, or found by a read-only walk.
  mutable std::size_t hits = 0;
  struct Memos {
    PaintMemo<Block<Fill>> fills;
    PaintMemo<Block<Stroke, NoStroke>> strokes;
  };
  /// Set for a rename; a walk that only counts needs none. Held here rather than pointed to, so the
  /// walk carries no address of its caller's frame.
  mutable std::optional<Memos> memos{};

  void s(std::string& name) const {
    if (name != old_name) return;
    name.assign(new_name);
    ++hits;
  }
  void s(const std::string& name) const {
    if (name == old_name) ++hits;
  }
  void o(is<std::optional<std::string>> auto& name) const {
    if (name) s(*name);
  }

  void visit(is<color::Swatch> auto& swatch) const {
    if (auto* tint = std::get_if<color::SwatchTint>(&swatch.value)) s(tint->base);
    if (auto* gradient = std::get_if<color::SwatchGradient>(&swatch.value))
      for (auto& stop : gradient->gradient.stops) o(stop.swatch);
  }
  void visit(is<Fill> auto& fill) const { s(fill.swatch); }
  void visit(is<Stroke> auto& stroke) const {
    s(stroke.swatch);
    s(stroke.gap_swatch);
  }
  // Bevel colours are names like the rest, so they follow the rename too.
  void visit(is<Effects> auto& e) const {
    s(e.drop_shadow.color);
    s(e.inner_shadow.color);
    s(e.outer_glow.color);
    s(e.inner_glow.color);
    s(e.bevel.highlight);
    s(e.bevel.shadow);
    s(e.satin.color);
  }
  // An item's shared part is unshared only when it names the swatch.
  template <class T, class D>
  void visit(const Block<T, D>& part) const {
    visit(*part);
  }
  template <class T, class D>
  void visit(Block<T, D>& part) const {
    const std::size_t found = count(*part);
    if (found == 0) return;
    if constexpr (std::is_same_v<T, Fill>) {
      if (memos) return memoized(part, found, memos->fills);
    } else if constexpr (std::is_same_v<T, Stroke>) {
      if (memos) return memoized(part, found, memos->strokes);
    }
    visit(part.make_mut());
  }
  template <class T>
  [[nodiscard]] std::size_t count(const T& value) const {
    const Names look{old_name, old_name};
    look.visit(value);
    return look.hits;
  }
  // The changed block counts the references it renamed as if this part had been renamed itself.
  template <class B>
  void memoized(B& part, std::size_t found, PaintMemo<B>& memo) const {
    if (const B* changed = memo.find(part)) {
      part = *changed;
      hits += found;
      return;
    }
    const B old = part;
    visit(part.make_mut());
    memo.keep(old, part);
  }
  void visit(is<TextFrameOptions> auto& options) const { s(options.column_rule_color); }
  void visit(is<TextFrame> auto& frame) const { visit(frame.options); }
  void visit(is<Graphic> auto& graphic) const { visit(graphic.fill); }
  void visit(is<Rule> auto& rule) const {
    s(rule.color);
    s(rule.gap_color);
  }
  void visit(is<CellStroke> auto& stroke) const {
    s(stroke.color);
    s(stroke.gap_color);
  }
  void visit(is<CellStrokeAttrs> auto& stroke) const {
    o(stroke.color);
    o(stroke.gap_color);
  }
  void visit(is<AltFills> auto& fills) const {
    s(fills.first_color);
    s(fills.next_color);
  }
  void visit(is<AltFillsAttrs> auto& fills) const {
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
  void visit(is<TableOptions> auto& options) const {
    visit(options.border);
    visit(options.borders);
    visit(options.alt_rows);
    visit(options.alt_cols);
    visit(options.row_strokes);
    visit(options.column_strokes);
  }
  void visit(is<Cell> auto& cell) const {
    s(cell.fill);
    visit(cell.strokes);
  }
  template <class O>
    requires k_optional<std::remove_const_t<O>>
  void visit(O& record) const {
    if (record) visit(*record);
  }
  template <class A>
    requires k_array<std::remove_const_t<A>>
  void visit(A& records) const {
    for (auto& r : records) visit(r);
  }

  void visit(is<ObjectStyle> auto& style) const {
    visit(style.fill);
    visit(style.stroke);
    visit(style.text_frame);
    visit(style.effects);
  }
  void visit(is<CellStyle> auto& style) const {
    o(style.fill);
    visit(style.stroke);
    visit(style.strokes);
  }
  void visit(is<TableStyle> auto& style) const {
    visit(style.border);
    visit(style.borders);
    visit(style.alt_rows);
    visit(style.row_fills);
    visit(style.column_fills);
    visit(style.row_strokes);
    visit(style.column_strokes);
  }

  template <class A>
    requires is<A, ParaAttrs>
  void para(A& attrs) const {
    if (const Rule* r = attrs.rule_above()) {
      if constexpr (std::is_const_v<A>)
        visit(*r);
      else
        attrs.set_rule_above(renamed(*r));
    }
    if (const Rule* r = attrs.rule_below()) {
      if constexpr (std::is_const_v<A>)
        visit(*r);
      else
        attrs.set_rule_below(renamed(*r));
    }
    rename_attr<ParaAttr::shading_color>(attrs);
    rename_attr<ParaAttr::border_color>(attrs);
    rename_attr<ParaAttr::border_gap_color>(attrs);
  }
  void chars(is<CharAttrs> auto& attrs) const {
    rename_attr<CharAttr::fill>(attrs);
    rename_attr<CharAttr::stroke>(attrs);
    rename_attr<CharAttr::underline_color>(attrs);
    rename_attr<CharAttr::strikethrough_color>(attrs);
    rename_attr<CharAttr::kenten_fill>(attrs);
    rename_attr<CharAttr::kenten_stroke>(attrs);
    rename_attr<CharAttr::ruby_fill>(attrs);
    rename_attr<CharAttr::ruby_stroke>(attrs);
  }

  /// Whether a read-only walk of the unit finds the name; the count is left as it was.
  template <class T>
  [[nodiscard]] bool names(const T& unit) const {
    const std::size_t before = hits;
    walk(unit);
    const bool found = hits > before;
    hits = before;
    return found;
  }

  // Members are taken from a work list rather than by recursion, so no nesting depth is too deep.
  // Only members naming the swatch are copied for the change. An item without members, nearly
  // every one, needs no list.
  void item(base::Shared<Item>& top) const {
    if (names(*top)) item(top.make_mut());
  }
  void item(Item& top) const {
    std::vector<Item*> pending;
    const auto fields = [&](Item& it) {
      own_fields(it);
      if (ItemList* members = it.children_mut())
        for (std::size_t i = 0; i < members->size(); ++i)
          if (names(*std::as_const(*members).at(i))) pending.push_back(&(*members)[i].make_mut());
    };
    fields(top);
    while (!pending.empty()) {
      Item& it = *pending.back();
      pending.pop_back();
      fields(it);
    }
  }
  void walk(const Item& top) const {
    own_fields(top);
    if (top.children().empty()) return;
    std::vector<const Item*> pending;
    for (const base::Shared<Item>& m : top.children()) pending.push_back(&*m);
    while (!pending.empty()) {
      const Item& it = *pending.back();
      pending.pop_back();
      own_fields(it);
      for (const base::Shared<Item>& m : it.children()) pending.push_back(&*m);
    }
  }

  // One text; `Story::for_each_text_mut` takes it to the texts of cells and footnotes and raises
  // each revision.
  void story(Story& st) const {
    st.edit_formats([this](ParaFormat& p) {
      para(p.para);
      chars(p.chars);
    }, [this](CharFormat& c) { chars(c.over); });
    for (base::Shared<AnchoredObject>& object : st.objects)
      if (names(object->item)) item(object.make_mut().item);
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
  // The same texts read: each distinct cell once, as `for_each_mut` changes them.
  void walk(const Story& top) const {
    const auto each = [this](const Story& root) {
      std::vector<const Story*> pending{&root};
      while (!pending.empty()) {
        const Story& st = *pending.back();
        pending.pop_back();
        for (const base::Shared<StoryPiece>& piece : st.pieces()) {
          for (const ParaFormat& p : piece->paras) {
            para(p.para);
            chars(p.chars);
          }
          for (const CharRun& r : piece->runs) chars(r.format.over);
        }
        for (const base::Shared<AnchoredObject>& object : st.objects) walk(object->item);
        for (const auto& [key, table] : st.tables) {
          visit(table->options);
          std::unordered_set<const Cell*> seen;
          for (const auto& cell : table->cells.handles())
            if (seen.insert(&*cell).second) {
              visit(*cell);
              pending.push_back(&cell->text);
            }
        }
        for (const base::Shared<Footnote>& note : st.notes) pending.push_back(&note->text);
      }
    };
    each(top);
    for (const base::Shared<Footnote>& note : top.endnotes) each(note->text);
  }

  void styles(is<Styles> auto& sheets) const {
    for (auto& p : sheets.paragraph) {
      para(p.para);
      chars(p.chars);
    }
    for (auto& c : sheets.character) chars(c.chars);
    for (auto& o : sheets.object) visit(o);
    for (auto& c : sheets.cell) visit(c);
    for (auto& t : sheets.table) visit(t);
  }
  void walk(const Styles& sheets) const { styles(sheets); }
  void walk(const SwatchList& list) const {
    for (const color::Swatch& sw : list) visit(sw);
  }

 private:
  void own_fields(is<Item> auto& it) const {
    visit(it.fill);
    visit(it.stroke);
    visit(it.effects);
    // The frame's block, so that it is unshared only when its options name the swatch.
    if (auto* frame = std::get_if<Block<TextFrame>>(&it.content.kind)) visit(*frame);
    // A graphic's own colour (a coloured grey image) is a name like the frame's.
    if (auto* graphic = std::get_if<Block<Graphic>>(&it.content.kind)) visit(*graphic);
  }
  [[nodiscard]] Rule renamed(Rule rule) const {
    visit(rule);
    return rule;
  }
  template <ParaAttr K, class A>
  void rename_attr(A& attrs) const {
    if (const std::string* v = attrs.template get<K>(); v && *v == old_name) {
      if constexpr (!std::is_const_v<A>) attrs.template set<K>(std::string(new_name));
      ++hits;
    }
  }
  template <CharAttr K, class A>
  void rename_attr(A& attrs) const {
    if (const std::string* v = attrs.template get<K>(); v && *v == old_name) {
      if constexpr (!std::is_const_v<A>) attrs.template set<K>(std::string(new_name));
      ++hits;
    }
  }
};

bool same_color(const color::Color& a, const color::Color& b) { return a.value == b.value; }

}  // namespace

void Document::rename_swatch_refs(std::string_view old_name, std::string_view new_name) {
  (void)rename_swatch_refs_counted(*this, old_name, new_name);
}

// Only what names the swatch is copied: a spread, an item, a story or the style sheets that
// do not name it stay shared with the document before, and their caches stay good.
std::size_t rename_swatch_refs_counted(Document& d, std::string_view old_name, std::string_view new_name) {
  if (old_name == new_name) return 0;
  const Names names{old_name, new_name, 0, Names::Memos{}};
  if (names.names(*d.swatches))
    for (color::Swatch& sw : d.swatches_mut().all_mut()) names.visit(sw);
  for (ColorGroup& group : d.color_groups)
    for (std::string& member : group.swatches) names.s(member);
  for (std::string& ink : d.inks.to_process) names.s(ink);
  for (auto& pair : d.inks.aliases)
    for (std::string& ink : pair) names.s(ink);
  if (d.footnote_options->rule.color == old_name) names.s(d.footnote_options.make_mut().rule.color);
  names.s(d.settings.new_object.fill);
  names.s(d.settings.new_object.stroke);
  if (names.names(*d.styles)) names.styles(d.styles_mut());
  // One pass: each item is copied right after it is read, and a spread (and the list) only at its
  // first item naming the swatch.
  bool items = false;
  for (base::Shared<SpreadList>* list : {&d.spreads, &d.parents}) {
    SpreadList* spreads = nullptr;
    for (std::size_t i = 0; i < (*list)->size(); ++i) {
      ItemList* all = nullptr;
      const std::size_t count = (**list)[i]->items.size();
      for (std::size_t k = 0; k < count; ++k) {
        // Read through the list as it stands: once unshared, the spread read is the copy.
        const ItemList& read = (**list)[i]->items;
        if (k + k_prefetch_ahead < count) prefetch_item(*read.at(k + k_prefetch_ahead));
        if (!names.names(*read.at(k))) continue;
        if (!all) {
          if (!spreads) spreads = &list->make_mut();
          all = &(*spreads)[i].make_mut().items;
        }
        names.item((*all)[k].make_mut());
      }
      items = items || all;
    }
  }
  if (items) d.forget_item_index();
  // The map is sorted by id, which is the ascending order the revision counters are raised in.
  // Each story is changed right after it is read, while its runs are still in the cache.
  std::vector<StoryId> ids;
  ids.reserve(d.stories->size());
  for (const auto& [id, st] : *d.stories) ids.push_back(id);
  StoryMap* stories = nullptr;
  for (StoryId id : ids) {
    if (!names.names(*d.stories->at(id))) continue;
    if (!stories) stories = &d.stories.make_mut();
    names.texts(stories->at(id).make_mut());
  }
  return names.hits;
}

std::size_t count_swatch_refs(const Document& d, std::string_view name) {
  const Names names{name, name};
  names.walk(*d.swatches);
  for (const ColorGroup& group : d.color_groups)
    for (const std::string& member : group.swatches) names.s(member);
  for (const std::string& ink : d.inks.to_process) names.s(ink);
  for (const auto& pair : d.inks.aliases)
    for (const std::string& ink : pair) names.s(ink);
  names.s(d.footnote_options->rule.color);
  names.s(std::as_const(d.settings.new_object.fill));
  names.s(std::as_const(d.settings.new_object.stroke));
  names.walk(*d.styles);
  for (const base::Shared<SpreadList>* list : {&d.spreads, &d.parents})
    for (const base::Shared<Spread>& spread : **list)
      for (const base::Shared<Item>& it : spread->items) names.walk(*it);
  for (const auto& [id, st] : *d.stories) names.walk(*st);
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
  for (color::Swatch& sw : swatches_mut().all_mut())
    if (auto* g = std::get_if<color::SwatchGradient>(&sw.value))
      for (color::GradientStop& stop : g->gradient.stops)
        if (names_it(stop)) stop.swatch.reset();
}

}  // namespace vt::doc
