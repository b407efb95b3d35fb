// The style pass: conditions, numbered lists, then paragraph, character, cell, table and object
// styles from the root style groups, with the reference maps every later reader resolves through.
#include "idml/import/styles.h"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "idml/import/frame_options.h"
#include "idml/import/importer.h"
#include "idml/import/table_attrs.h"
#include "idml/import/text_helpers.h"
#include "idml/names/enums.h"
#include "idml/values/format.h"
#include "idml/values/parse.h"

namespace vt::idml::import {

namespace {


std::string style_name(const xml::El& e, values::BuiltinStyles table) {
  return values::style_name_in(table, e.get("Name").value_or(""));
}

/// Stores styles of one kind by name: a name already in the list is replaced where it stands.
/// A name that an earlier style of the package already gave is reported with both `Self`s, since
/// such a package loses the earlier style.
template <class T>
class Upsert {
 public:
  // `at_` is seeded from the list but `from_` starts empty, so replacing a style the list held
  // beforehand gives no warning; a second style of that name put through this object does. The
  // list and the importer are held by reference and must outlive it.
  Upsert(std::vector<T>& list, Importer& im, std::string_view kind) : list_(list), im_(im), kind_(kind) {
    for (std::size_t i = 0; i < list_.size(); ++i) at_.try_emplace(list_[i].name, i);
  }
  // With a list of A and B, putting B with `Self` "u1" overwrites index 1 silently; putting B
  // again with "u2" overwrites it again and warns that "u2" replaces "u1". Both maps copy the name
  // before the style is moved into the list, and the size is taken before the append, so it is the
  // new style's index.
  void put(T style, std::string_view self) {
    const auto [slot, added] = at_.try_emplace(style.name, list_.size());
    const auto [earlier, first] = from_.try_emplace(style.name, self);
    if (!first) {
      im_.warn("styles", fmt::format("{} style \"{}\": \"{}\" replaces \"{}\", which has the same name", kind_,
                                     style.name, self, earlier->second));
      earlier->second = std::string(self);
    }
    if (added) list_.push_back(std::move(style));
    else list_[slot->second] = std::move(style);
  }

 private:
  std::vector<T>& list_;
  Importer& im_;
  std::string_view kind_;
  std::unordered_map<std::string, std::size_t> at_;
  std::unordered_map<std::string, std::string> from_;
};

template <class T>
std::vector<T> copied(const doc::StyleList<T>& list) {
  // The paragraph and character passes fill this copy and assign it back at their end, so until
  // then the importer's own list stays as it was before the pass.
  return std::vector<T>(list.begin(), list.end());
}

/// A based-on or next style naming the style itself names nothing.
void drop_self(std::optional<std::string>& reference, const std::string& name) {
  // An empty reference equals no name, so it simply stays empty.
  if (reference == name) reference.reset();
}

/// The all-sides stroke when the four edges make one, else the four overrides.
void edges(const doc::EdgeAttrs& read, std::optional<doc::CellStroke>& stroke, doc::EdgeAttrs& strokes) {
  // The assignment inside the condition also clears `stroke` when the edges differ or are
  // incomplete, so the two outputs cannot both carry values.
  if ((stroke = uniform_cell_stroke(read))) strokes = {};
  else strokes = read;
}

// The order fixes what index 0 to 3 means in the inset and edge arrays below, and the words are
// spliced into names such as "TextTopInset", "TopEdge" and "TopBorder".
constexpr std::array<std::string_view, 4> k_sides = {"Top", "Left", "Bottom", "Right"};

}  // namespace

// Recursion happens at the place where the nested group stands, which keeps document order.
// Children with any other name are passed over together with what they contain. The results point
// into the tree below `group`, so that tree has to outlive `out`.
void walk_styles(const xml::El& group, std::string_view style, std::string_view group_name, std::vector<StyleFound>& out) {
  for (const xml::El& child : group.elements()) {
    if (child.local() == style) out.emplace_back(child.get("Self").value_or(""), &child);
    else if (child.local() == group_name) walk_styles(child, style, group_name, out);
  }
}

// For a character style both a missing `BasedOn` and a reference to "[None]" give no base. For a
// paragraph style the resolved name is returned whatever it is; the caller skips this call for
// "[No Paragraph Style]" and drops a reference to the style itself.
std::optional<std::string> Importer::based_on(const xml::El& e, bool paragraph) const {
  const auto text = e.prop("BasedOn");
  if (!text) return std::nullopt;
  const std::string_view reference = xml::trim(*text);
  if (paragraph) return para_style_ref(reference);
  std::string name = char_style_ref(reference);
  if (name == "[None]") return std::nullopt;
  return name;
}

// The order of the passes matters: names are filed by `Self` before the styles that refer to them
// are read, so a style may name one that stands later in the document. Object styles come last,
// when the paragraph styles they name are known.
void Importer::read_styles(Elements all) {
  // 1. Conditions: ranges and styles name them by `Self`.
  for (const xml::El& e : all)
    if (e.local() == "Condition")
      if (auto condition = condition_of(e)) {
        // The name is copied into the map here, before the next line moves the whole condition
        // away.
        condition_refs.insert_or_assign(std::move(condition->first), condition->second.name);
        conditions.push_back(std::move(condition->second));
      }
  // 2. Numbered lists, each name once.
  std::unordered_set<std::string> lists;
  // Starting from the lists already held keeps a list of the same name from being added a second
  // time.
  for (const doc::NumberedList& list : numbered_lists) lists.insert(list.name);
  for (const xml::El& e : all) {
    if (e.local() != "NumberingList") continue;
    const auto name = e.get("Name");
    // The insertion stands last in the chain, so a name is recorded once it has passed the other
    // tests. Of two lists with one name the first is kept, unlike styles, where the later one
    // wins.
    if (!name || name->empty() || name->starts_with("$ID/") || !lists.emplace(*name).second) continue;
    numbered_lists.push_back({std::string(*name), e.get("ContinueNumbersAcrossStories") == "true"});
  }
  // 3.
  std::vector<StyleFound> paras, chars, objects, cells, tables;
  for (const xml::El& e : all) {
    const std::string_view local = e.local();
    if (local == "RootParagraphStyleGroup") walk_styles(e, "ParagraphStyle", "ParagraphStyleGroup", paras);
    else if (local == "RootCharacterStyleGroup") walk_styles(e, "CharacterStyle", "CharacterStyleGroup", chars);
    else if (local == "RootObjectStyleGroup") walk_styles(e, "ObjectStyle", "ObjectStyleGroup", objects);
    else if (local == "RootCellStyleGroup") walk_styles(e, "CellStyle", "CellStyleGroup", cells);
    else if (local == "RootTableStyleGroup") walk_styles(e, "TableStyle", "TableStyleGroup", tables);
  }
  // 4.
  for (const auto& [self, e] : paras) para_style_refs.insert_or_assign(std::string(self), style_name(*e, values::k_paragraph_builtins));
  for (const auto& [self, e] : chars) char_style_refs.insert_or_assign(std::string(self), style_name(*e, values::k_character_builtins));
  for (const auto& [self, e] : objects) {
    // When two elements share a `Self`, the later one takes over both the name and the element,
    // which keeps the two maps in agreement.
    object_style_refs.insert_or_assign(std::string(self), style_name(*e, values::k_object_builtins));
    object_styles.insert_or_assign(std::string(self), *e);
  }
  // `para_setting` climbs the based-on chain through these elements, so they are filed for the
  // whole package before any paragraph style is read.
  for (const auto& [self, e] : paras) para_style_elements.insert_or_assign(std::string(self), *e);
  // 5.
  std::vector<doc::ParagraphStyle> para_list = copied(styles.paragraph);
  {
    Upsert<doc::ParagraphStyle> store(para_list, *this, "paragraph");
    for (const auto& [self, e] : paras) {
      doc::ParagraphStyle s;
      s.name = style_name(*e, values::k_paragraph_builtins);
      if (s.name != "[No Paragraph Style]") s.based_on = based_on(*e, true);
      drop_self(s.based_on, s.name);
      if (const auto next = e->get("NextStyle")) s.next_style = para_style_ref(*next);
      drop_self(s.next_style, s.name);
      const std::string label = fmt::format("paragraph style \"{}\"", s.name);
      s.para = para_attrs(*e, label);
      s.chars = char_attrs(*e);
      report_char_ranges(label);
      // Either the style's own `SplitDocument` or that of an export map for EPUB is enough; a map
      // for another export type is ignored.
      bool split = e->get("SplitDocument") == "true";
      for (const xml::El& map : e->find_all("StyleExportTagMap"))
        split = split || (map.get("ExportType") == "EPUB" && map.get("SplitDocument") == "true");
      // The prefix marks a paragraph style, so a style named Chapter is filed as "p:Chapter". The
      // entry is created on demand and just this flag is set; a style without the split leaves an
      // existing entry untouched.
      if (split) styles.export_tags["p:" + s.name].split = true;
      // The style is moved from here, so everything that reads `s.name`, such as the label and the
      // export tag key, has to come before.
      store.put(std::move(s), self);
    }
  }
  styles.paragraph = std::move(para_list);
  // 6.
  std::vector<doc::CharacterStyle> char_list = copied(styles.character);
  {
    Upsert<doc::CharacterStyle> store(char_list, *this, "character");
    for (const auto& [self, e] : chars) {
      doc::CharacterStyle s;
      s.name = style_name(*e, values::k_character_builtins);
      // "[None]" is the root of the character styles and gets no base, even if the element states
      // one.
      if (s.name != "[None]") s.based_on = based_on(*e, false);
      drop_self(s.based_on, s.name);
      s.chars = char_attrs(*e);
      report_char_ranges(fmt::format("character style \"{}\"", s.name));
      store.put(std::move(s), self);
    }
  }
  styles.character = std::move(char_list);
  // 7. Table styles name cell styles, so both kinds are known by `Self` before either is read.
  for (const auto& [self, e] : cells) cell_style_refs.insert_or_assign(std::string(self), style_name(*e, values::k_cell_builtins));
  for (const auto& [self, e] : tables) table_style_refs.insert_or_assign(std::string(self), style_name(*e, values::k_table_builtins));
  // 8.
  {
    Upsert<doc::CellStyle> store(styles.cell, *this, "cell");
    for (const auto& [self, e] : cells) {
      doc::CellStyle s;
      s.name = style_name(*e, values::k_cell_builtins);
      const auto base = e->prop("BasedOn");
      // Without a stated base a cell style rests on "[None]". For the style "[None]" itself that
      // would be a reference to itself, which the next line removes.
      s.based_on = base ? cell_style_ref(*base) : std::string("[None]");
      drop_self(s.based_on, s.name);
      if (const auto fill = e->prop("FillColor")) s.fill = swatch_ref(*fill);
      s.fill_tint = values::tint(e->num("FillTint"));
      doc::InsetAttrs insets;
      for (std::size_t i = 0; i < k_sides.size(); ++i) {
        // As a cell's: "TextTopInset" and so on first, then "TopInset".
        std::string inset = fmt::format("Text{}Inset", k_sides[i]);
        // `inset` ends up as the name actually read, which is also the name reported if the value
        // is moved. The plain name is tried when the "Text" one gives no number, not just when it
        // is missing.
        if (!e->num(inset)) inset = fmt::format("{}Inset", k_sides[i]);
        // The table commands take no negative inset.
        if ((insets[i] = e->num(inset)) && *insets[i] < 0.0) {
          // An inset of -2 becomes 0 and its name is noted; `report_table_values` below turns the
          // noted names into one entry for this style.
          insets[i] = 0.0;
          table_values_moved.push_back(inset);
        }
      }
      // Four stated insets make one complete array. With a top inset of 4 alone, the overrides
      // hold 4 for the top and nothing for the other sides, so unstated sides stay distinguishable
      // from a stated 0.
      if (std::ranges::all_of(insets, [](const auto& v) { return v.has_value(); }))
        s.insets = std::array<double, 4>{*insets[0], *insets[1], *insets[2], *insets[3]};
      else s.inset_overrides = insets;
      if (const auto v = e->get("VerticalJustification")) s.vj = names::vj_in(*v);
      if (const auto v = e->get("FirstBaselineOffset")) s.first_baseline = names::first_baseline_in(*v);
      // A stated 9000 is stored as 8640 and a negative value as 0; an unstated one stays unset.
      if (const auto v = e->num("MinimumFirstBaselineOffset")) s.first_baseline_min = std::clamp(*v, 0.0, 8640.0);
      doc::EdgeAttrs read;
      for (std::size_t i = 0; i < k_sides.size(); ++i) read[i] = cell_stroke_attrs(*e, fmt::format("{}Edge", k_sides[i]));
      edges(read, s.stroke, s.strokes);
      // A reference to "[No Paragraph Style]" is treated like no reference, so the cell style then
      // sets no paragraph style.
      if (const auto p = e->get("AppliedParagraphStyle"))
        if (std::string name = para_style_ref(*p); name != "[No Paragraph Style]") s.paragraph_style = std::move(name);
      // This comes after the insets and the edges, both of which may note moved values, and before
      // the next style is read, whose entry would otherwise carry this style's names.
      report_table_values(fmt::format("cell style \"{}\"", s.name));
      store.put(std::move(s), self);
    }
  }
  // 9.
  {
    Upsert<doc::TableStyle> store(styles.table, *this, "table");
    for (const auto& [self, e] : tables) {
      doc::TableStyle s;
      s.name = style_name(*e, values::k_table_builtins);
      const auto base = e->prop("BasedOn");
      // As with cell styles, a missing base becomes the root name, and `drop_self` clears it again
      // on the root itself.
      s.based_on = base ? table_style_ref(*base) : std::string("[No table style]");
      drop_self(s.based_on, s.name);
      // The value "n" stands for no cell style and is stored as "[None]", which is a stated
      // choice; a missing attribute leaves the region unset.
      const auto region = [&](std::string_view attribute, std::optional<std::string>& out) {
        if (const auto v = e->get(attribute)) out = *v == "n" ? std::string("[None]") : cell_style_ref(*v);
      };
      region("HeaderRegionCellStyle", s.header);
      region("BodyRegionCellStyle", s.body);
      region("FooterRegionCellStyle", s.footer);
      region("LeftColumnRegionCellStyle", s.left_column);
      region("RightColumnRegionCellStyle", s.right_column);
      s.header_same_as_body = e->boolean("HeaderRegionSameAsBodyRegion");
      s.footer_same_as_body = e->boolean("FooterRegionSameAsBodyRegion");
      s.left_column_same_as_body = e->boolean("LeftColumnRegionSameAsBodyRegion");
      s.right_column_same_as_body = e->boolean("RightColumnRegionSameAsBodyRegion");
      doc::EdgeAttrs read;
      // The table's outer border is read with the same family reader as a cell's edges, with stems
      // such as "TopBorder", and is likewise folded into one stroke when all four sides agree.
      for (std::size_t i = 0; i < k_sides.size(); ++i) read[i] = cell_stroke_attrs(*e, fmt::format("{}Border", k_sides[i]));
      edges(read, s.border, s.borders);
      s.row_fills = alt_fill_attrs(*e, "Row");
      s.column_fills = alt_fill_attrs(*e, "Column");
      s.row_strokes = alt_stroke_attrs(*e, "Row");
      s.column_strokes = alt_stroke_attrs(*e, "Column");
      s.space_before = e->num("SpaceBefore");
      s.space_after = e->num("SpaceAfter");
      report_table_values(fmt::format("table style \"{}\"", s.name));
      store.put(std::move(s), self);
    }
  }
  // 10.
  {
    Upsert<doc::ObjectStyle> store(styles.object, *this, "object");
    // `object_style_of` gets `self` as well as the element because it looks up the style's chain
    // by that key.
    for (const auto& [self, e] : objects) store.put(object_style_of(*e, self), self);
  }
}

// Fill, stroke, paragraph style and frame options are read from the element itself and stay unset
// when not enabled, whereas effects are searched along the based-on chain. A base of "[None]" or
// of the style's own name counts as no base.
doc::ObjectStyle Importer::object_style_of(const xml::El& e, std::string_view self) {
  doc::ObjectStyle s;
  s.name = style_name(e, values::k_object_builtins);
  if (const auto base = e.prop("BasedOn"))
    if (std::string name = object_style_ref(*base); name != "[None]" && name != s.name) s.based_on = std::move(name);
  // An enable flag switches a setting on or off; without one, stating the setting switches it on.
  const auto enabled = [&](std::string_view flag, std::string_view setting) {
    // `EnableFill` "false" beside a stated `FillColor` gives no fill setting, while the same
    // colour without the flag does. The flag is compared with "true", so any other text switches
    // the setting off.
    const auto v = e.get(flag);
    return v ? *v == "true" : e.get(setting).has_value();
  };
  if (enabled("EnableFill", "FillColor")) {
    doc::Fill fill = doc::Fill::none();
    // With the flag on but no colour stated, the swatch falls back to "Swatch/None", so the style
    // states an empty fill instead of leaving the fill open. A missing tint becomes 1.
    fill.swatch = swatch_ref(e.get("FillColor").value_or("Swatch/None"));
    fill.tint = values::tint(e.num("FillTint")).value_or(1.0f);
    s.fill = std::move(fill);
  }
  if (enabled("EnableStroke", "StrokeColor")) s.stroke = stroke_from(e, false);
  if (enabled("EnableParagraphStyle", "AppliedParagraphStyle"))
    s.paragraph_style = para_style_ref(e.get("AppliedParagraphStyle").value_or(""));
  // Here the flag must be stated as "true"; the mere presence of a `TextFramePreference` does not
  // switch the options on, unlike the settings above.
  if (e.get("EnableTextFrameGeneralOptions") == "true")
    if (const xml::El* preference = e.find("TextFramePreference")) {
      const Prefs prefs{{preference}};
      doc::TextFrameOptions options = text_frame_options(prefs);
      // The column rule's colour is resolved here, on top of what `text_frame_options` returns,
      // because it needs the importer's swatch references.
      if (const auto color = prefs.prop("ColumnRuleStrokeColor")) options.column_rule_color = swatch_ref(*color);
      s.text_frame = std::move(options);
    }
  // Effects: the drop shadow and feather along the style's chain, switched by the first category
  // settings found on it.
  std::vector<const xml::El*> chain = object_style_bases(self);
  // When the lookup by `self` yields no chain, the style alone serves as one, so its own effects
  // are still read.
  if (chain.empty()) chain.push_back(&e);
  // The first category element met decides both effects by itself; flags on styles further along
  // the chain are not merged in.
  const xml::El* category = nullptr;
  for (const xml::El* style : chain)
    if ((category = style->find("ObjectStyleObjectEffectsCategorySettings"))) break;
  xml::El settings = xml::El::make("TransparencySetting");
  bool any = false;
  // Each effect is searched separately, so the shadow may come from one style and the feather from
  // another. A style whose `TransparencySetting` lacks the wanted child does not stop the search.
  for (const auto& [setting, flag] : {std::pair<std::string_view, std::string_view>{"DropShadowSetting", "EnableDropShadow"},
                                     {"FeatherSetting", "EnableFeather"}}) {
    const xml::El* found = nullptr;
    for (const xml::El* style : chain)
      if (const xml::El* transparency = style->find("TransparencySetting"))
        if ((found = transparency->find(setting))) break;
    // With a category element a missing flag means off, whatever the setting says. Without one,
    // the setting must state a `Mode` other than "None".
    const bool on = category ? category->get(flag) == "true" : found && found->get("Mode") && found->get("Mode") != "None";
    if (on && found) settings.push(*found);
    // An effect switched on by its flag counts even when no setting was found; `effects_in` then
    // works from an element without that child.
    any = any || on;
  }
  // With both effects off the style's effects stay unset, which differs from storing effects that
  // are empty.
  if (any) s.effects = effects_in(settings, doc::Effects{});
  return s;
}

}  // namespace vt::idml::import
