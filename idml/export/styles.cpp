// `styles_part`: character, paragraph, cell, table and object styles, grouped, with their settings, and
// the numbered lists.
#include "idml/export/styles.h"

#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>

#include "base/name_escape.h"
#include "idml/export/char_attrs.h"
#include "idml/export/designmap.h"
#include "idml/export/items.h"
#include "idml/export/para_attrs.h"
#include "idml/export/stories.h"
#include "idml/export/tables.h"
#include "idml/names/enums.h"
#include "idml/values/format.h"
#include "idml/xml/write.h"

namespace vt::idml::exporter {

namespace {

using xml::El;

// Starts a style element with the two attributes that identify it. `self` is the id other elements
// refer to and `name` the display name, so callers pass both ready-made: `self` from the kind's
// `*_self` function, `name` already in the package's form.
El style_el(std::string_view kind, std::string self, std::string name) {
  return El::make(kind).attr("Self", std::move(self)).attr("Name", std::move(name));
}

/// The based-on property leads the style's properties, as the reader looks for it there. Every style
/// states its base: none, or the kind's empty style, is that style's built-in name as a string.
void based_on(std::vector<El>& props, const std::optional<std::string>& base, std::string_view empty_style,
              std::string_view empty_name, std::string (*self_of)(std::string_view)) {
  // Inserted at the front, so it leads even though callers have collected other properties by now.
  // For a cell style, a missing base or "[None]" gives the string "$ID/[None]", while a base
  // "Body" gives an object reference made by `self_of("Body")`.
  if (!base || *base == empty_style) props.insert(props.begin(), p("BasedOn", "string", std::string(empty_name)));
  else props.insert(props.begin(), p("BasedOn", "object", self_of(*base)));
}

// The built-in style is pushed straight onto the root, ahead of the document's styles, which are
// first collected in a `StyleGroup` and emitted together once the loop is done.
El character_group(Ex& ex) {
  const auto& styles = ex.document.styles->character;
  El root = El::make("RootCharacterStyleGroup").attr("Self", ex.fresh());
  root.push(style_el("CharacterStyle", character_self("[None]"), "$ID/[No character style]"));
  StyleGroup groups;
  for (const doc::CharacterStyle& style : styles) {
    // "[None]" already has its element above; writing it again would put two elements with the
    // same `Self` into the package. A style without a name could not be referred to.
    if (style.name.empty() || style.name == "[None]") continue;
    El el = style_el("CharacterStyle", character_self(style.name),
                     values::style_name_out(values::k_character_builtins, style.name));
    std::vector<El> props;
    // Fills both targets: attributes on `el`, and the values that need elements of their own in
    // `props`. It has to run before `with_props`, which takes both by move.
    char_attrs(ex, el, props, style.chars);
    based_on(props, style.based_on, "[None]", "$ID/[No character style]", character_self);
    groups.insert(style.name, with_props(std::move(el), std::move(props)));
  }
  // Emitting consumes the collected groups, so it comes once, after the last insert. A style named
  // "Body/Intro" ends up as part of a nested group "Body".
  std::move(groups).emit(root, "CharacterStyleGroup", "");
  return root;
}

/// The root style with every attribute stated: a package's styles and paragraphs that name it as
/// their base take what it states, and what it leaves out each reader fills in its own way.
El root_paragraph_style(Ex& ex) {
  // What a single default set has in common with itself is each of its values, so `common` over a
  // one-element array turns the defaults into a record with its fields set.
  doc::ParaAttrs para = doc::ParaProps::common(std::array{doc::ParaProps{}});
  doc::CharAttrs chars = doc::CharProps::common(std::array{doc::CharProps{}});
  const doc::ParagraphStyle* stored = ex.document.styles->para("[No Paragraph Style]");
  // The document's own settings for this style, if it stores any, go over the defaults; fields it
  // leaves unset keep the default value just stated.
  if (stored) {
    para.merge(stored->para);
    chars.merge(stored->chars);
  }
  El el = style_el("ParagraphStyle", paragraph_self("[No Paragraph Style]"), "$ID/[No paragraph style]");
  std::vector<El> props;
  // Resolved from the merged record before that record is moved into `with_list_tab`, which needs
  // both: the record to extend and the resolved values to find the list tab in.
  doc::ParaProps resolved;
  resolved.apply(para);
  // This style is the bottom of the chain, so the list tab is compared with plain defaults and no
  // applied style is passed.
  para_attrs(ex, el, props, with_list_tab(std::move(para), resolved, doc::ParaProps{}), std::nullopt);
  char_attrs(ex, el, props, chars);
  return with_props(std::move(el), std::move(props));
}

El paragraph_group(Ex& ex) {
  const auto& styles = ex.document.styles->paragraph;
  El root = El::make("RootParagraphStyleGroup").attr("Self", ex.fresh());
  root.push(root_paragraph_style(ex));
  // Decides who writes the basic style: a stored one goes through the loop below with its
  // settings, otherwise a bare element is pushed here. Doing both would repeat its `Self`.
  const bool has_basic = std::ranges::any_of(styles, [](const doc::ParagraphStyle& s) { return s.name == "[Basic Paragraph]"; });
  // Ranges without a style of their own name the basic one.
  if (!has_basic)
    root.push(style_el("ParagraphStyle", paragraph_self("[Basic Paragraph]"), "$ID/NormalParagraphStyle"));
  StyleGroup groups;
  for (const doc::ParagraphStyle& style : styles) {
    // `root_paragraph_style` has already written "[No Paragraph Style]" with its stored settings
    // merged in, so the loop passes over it.
    if (style.name.empty() || style.name == "[No Paragraph Style]") continue;
    El el = style_el("ParagraphStyle", paragraph_self(style.name),
                     values::style_name_out(values::k_paragraph_builtins, style.name));
    // The format's next style is never missing: none means the style itself.
    el.set("NextStyle", paragraph_self(style.next_style.value_or(style.name)));
    std::vector<El> props;
    // The view points into `style.based_on` or a literal, both of which outlive this iteration.
    // The fallback name only tells `para_attrs` what the style lies over; it does not cause a
    // `BasedOn` to be written.
    const std::string_view applied = style.based_on ? std::string_view(*style.based_on) : std::string_view("[No Paragraph Style]");
    // Only a record that touches the list type, list tab or tab stops can need the extra stop, so
    // the two style resolutions are spared for the others.
    if (touches_list_tab(style.para)) {
      const doc::Styles& resolving = *ex.document.styles;
      // What the style is laid over: its based-on style, else the defaults.
      const doc::ParaProps base = style.based_on ? resolving.resolve_para_style(*style.based_on).first : doc::ParaProps{};
      // `self` is the style resolved with its own settings and `base` the same without them. The
      // difference tells `with_list_tab` whether to add a stop or to restate the stops so that an
      // inherited extra one does not apply.
      para_attrs(ex, el, props, with_list_tab(style.para, resolving.resolve_para_style(style.name).first, base), applied);
    } else {
      para_attrs(ex, el, props, style.para, applied);
    }
    // Paragraph and character settings share one element and one property list, since a paragraph
    // style carries both.
    char_attrs(ex, el, props, style.chars);
    // A paragraph style's stated base, even the empty style, reads back as stored: one stored
    // without a base is written without one, or it would come back based on the empty style.
    if (style.based_on) based_on(props, style.based_on, "[No Paragraph Style]", "$ID/[No paragraph style]", paragraph_self);
    groups.insert(style.name, with_props(std::move(el), std::move(props)));
  }
  std::move(groups).emit(root, "ParagraphStyleGroup", "");
  return root;
}

// The order is that of the side index in the document's inset and stroke arrays; changing it here
// would write one side's values under another side's name.
constexpr std::array<std::string_view, 4> k_sides = {"Top", "Left", "Bottom", "Right"};

/// Each side: the all-sides stroke, then that side's override over it.
void edge_attrs(const Ex& ex, El& e, std::string_view suffix, const std::optional<doc::CellStroke>& all, const doc::EdgeAttrs& sides) {
  // With an all-sides stroke of weight 1 and an override of weight 2 at index 1, the left side is
  // written with weight 2 and its other fields from the shared stroke, and the remaining three
  // sides with weight 1. With neither set, the record stays empty and nothing is written for that
  // side.
  for (std::size_t i = 0; i < 4; ++i) {
    doc::CellStrokeAttrs a = all ? doc::CellStrokeAttrs::from_stroke(*all) : doc::CellStrokeAttrs{};
    a.merge(sides[i]);
    cell_stroke_attrs(ex, e, fmt::format("{}{}", k_sides[i], suffix), a);
  }
}

// Unlike the character styles, a stored "[None]" is written by the loop with its own settings; the
// bare element is pushed only when the list has none.
El cell_group(Ex& ex) {
  El root = El::make("RootCellStyleGroup").attr("Self", ex.fresh());
  const auto& styles = ex.document.styles->cell;
  // Cells without a style name the built-in one.
  if (std::ranges::none_of(styles, [](const doc::CellStyle& s) { return s.name == "[None]"; }))
    root.push(style_el("CellStyle", cell_style_self("[None]"), "$ID/[None]"));
  StyleGroup groups;
  for (const doc::CellStyle& style : styles) {
    if (style.name.empty()) continue;
    El el = style_el("CellStyle", cell_style_self(style.name), values::style_name_out(values::k_cell_builtins, style.name));
    if (style.fill) el.set("FillColor", ex.sw(*style.fill));
    if (style.fill_tint) el.set("FillTint", pct(*style.fill_tint));
    for (std::size_t i = 0; i < 4; ++i) {
      // A side's own inset wins over the four-sided one. With insets of 4 all round and an
      // override of 8 at index 1, `LeftInset` is 8 and the others 4; with neither, the attribute
      // is left out, so the style stays silent on that side.
      std::optional<double> inset = style.inset_overrides[i];
      if (!inset && style.insets) inset = (*style.insets)[i];
      if (inset) el.set(fmt::format("{}Inset", k_sides[i]), values::num(*inset));
    }
    if (style.vj) el.set("VerticalJustification", names::vj_out(*style.vj));
    if (style.first_baseline) el.set("FirstBaselineOffset", names::first_baseline_out(*style.first_baseline));
    if (style.first_baseline_min) el.set("MinimumFirstBaselineOffset", values::num(*style.first_baseline_min));
    // The suffix makes stems such as "TopEdge", the same ones a cell's own strokes are written
    // under in the table export.
    edge_attrs(ex, el, "Edge", style.stroke, style.strokes);
    if (style.paragraph_style) el.set("AppliedParagraphStyle", paragraph_self(*style.paragraph_style));
    std::vector<El> props;
    // "[None]" is the root of this kind, and a stated base would make it based on itself.
    if (style.name != "[None]") based_on(props, style.based_on, "[None]", "$ID/[None]", cell_style_self);
    groups.insert(style.name, with_props(std::move(el), std::move(props)));
  }
  std::move(groups).emit(root, "CellStyleGroup", "");
  return root;
}

El table_group(Ex& ex) {
  El root = El::make("RootTableStyleGroup").attr("Self", ex.fresh());
  const auto& styles = ex.document.styles->table;
  // Tables without a style name the basic one.
  if (std::ranges::none_of(styles, [](const doc::TableStyle& s) { return s.name == "[Basic Table]"; }))
    root.push(with_props(style_el("TableStyle", table_style_self("[Basic Table]"), "$ID/[Basic Table]"),
                         {p("BasedOn", "string", "$ID/[No table style]")}));
  StyleGroup groups;
  for (const doc::TableStyle& style : styles) {
    if (style.name.empty()) continue;
    El el = style_el("TableStyle", table_style_self(style.name), values::style_name_out(values::k_table_builtins, style.name));
    // An unset region gets no attribute at all, which differs from naming the "[None]" cell style
    // for it.
    const auto region = [&](std::string_view attribute, const std::optional<std::string>& name) {
      if (name) el.set(attribute, cell_style_self(*name));
    };
    region("HeaderRegionCellStyle", style.header);
    region("BodyRegionCellStyle", style.body);
    region("FooterRegionCellStyle", style.footer);
    region("LeftColumnRegionCellStyle", style.left_column);
    region("RightColumnRegionCellStyle", style.right_column);
    // Three states are kept apart: true and false are both written out, and only an unset flag is
    // omitted.
    const auto flag = [&](std::string_view attribute, const std::optional<bool>& v) {
      if (v) el.set(attribute, *v);
    };
    flag("HeaderRegionSameAsBodyRegion", style.header_same_as_body);
    flag("FooterRegionSameAsBodyRegion", style.footer_same_as_body);
    flag("LeftColumnRegionSameAsBodyRegion", style.left_column_same_as_body);
    flag("RightColumnRegionSameAsBodyRegion", style.right_column_same_as_body);
    edge_attrs(ex, el, "Border", style.border, style.borders);
    // The complete row pattern is spread into an override record first, then the single fields go
    // over it. A pattern with counts 1 and 1 and a `row_fills.first` of 2 is written as
    // `StartRowFillCount` 2 and `EndRowFillCount` 1. Columns have no such complete pattern here,
    // so their record is written directly.
    doc::AltFillsAttrs rows = style.alt_rows ? fills_attrs(*style.alt_rows) : doc::AltFillsAttrs{};
    rows.merge(style.row_fills);
    alt_fill_attrs(ex, el, "Row", rows);
    alt_fill_attrs(ex, el, "Column", style.column_fills);
    alt_stroke_attrs(ex, el, "Row", style.row_strokes);
    alt_stroke_attrs(ex, el, "Column", style.column_strokes);
    if (style.space_before) el.set("SpaceBefore", values::num(*style.space_before));
    if (style.space_after) el.set("SpaceAfter", values::num(*style.space_after));
    std::vector<El> props;
    // The root of the table styles is "[No table style]", not "[Basic Table]": the basic one does
    // state a base, as the bare element pushed above does too.
    if (style.name != "[No table style]") {
      based_on(props, style.based_on, "[No table style]", "$ID/[No table style]", table_style_self);
    }
    groups.insert(style.name, with_props(std::move(el), std::move(props)));
  }
  std::move(groups).emit(root, "TableStyleGroup", "");
  return root;
}

El object_group(Ex& ex) {
  El root = El::make("RootObjectStyleGroup").attr("Self", ex.fresh());
  const auto& styles = ex.document.styles->object;
  // Items without a style name the built-in one.
  if (std::ranges::none_of(styles, [](const doc::ObjectStyle& s) { return s.name == "[None]"; }))
    root.push(style_el("ObjectStyle", object_style_self("[None]"), "$ID/[None]"));
  StyleGroup groups;
  for (const doc::ObjectStyle& style : styles) {
    if (style.name.empty()) continue;
    El el = style_el("ObjectStyle", object_style_self(style.name), values::style_name_out(values::k_object_builtins, style.name));
    // Each setting is switched by its flag: a style silent on one leaves the item's own.
    el.set("EnableFill", style.fill.has_value());
    // The flag is written in either case, the values only with a fill; the stroke, paragraph style
    // and text frame options below follow the same pattern.
    if (style.fill) {
      el.set("FillColor", ex.sw(style.fill->swatch));
      el.set("FillTint", pct(style.fill->tint));
    }
    el.set("EnableStroke", style.stroke.has_value());
    if (style.stroke) stroke_attrs(ex, el, *style.stroke);
    el.set("EnableParagraphStyle", style.paragraph_style.has_value());
    if (style.paragraph_style) el.set("AppliedParagraphStyle", paragraph_self(*style.paragraph_style));
    el.set("EnableTextFrameGeneralOptions", style.text_frame.has_value());
    std::vector<El> props;
    if (style.name != "[None]") based_on(props, style.based_on, "[None]", "$ID/[None]", object_style_self);
    // The properties are attached before the text frame and effects elements are pushed, so those
    // are added to an element that already has its base. `el` is moved from here on; later
    // additions go to `styled`.
    El styled = with_props(std::move(el), std::move(props));
    if (style.text_frame) styled.push(text_frame_pref(*style.text_frame, ex.sw(style.text_frame->column_rule_color)));
    if (style.effects) {
      const doc::Effects& fx = *style.effects;
      // A style with an effects record states both switches, even when they are off; one without a
      // record gets neither this element nor the transparency settings. A feather of 0 counts as
      // off.
      styled.push(El::make("ObjectStyleObjectEffectsCategorySettings")
                      .attr("EnableDropShadow", fx.drop_shadow.on)
                      .attr("EnableFeather", fx.feather > 0.0));
      El transparency = El::make("TransparencySetting");
      for (El& effect : effect_els(ex, fx, false)) transparency.push(std::move(effect));
      styled.push(std::move(transparency));
    }
    groups.insert(style.name, std::move(styled));
  }
  std::move(groups).emit(root, "ObjectStyleGroup", "");
  return root;
}

}  // namespace

/// The table of contents the stories name, when its story is among them.
std::optional<El> toc_style(Ex& ex) {
  const std::optional<doc::Toc>& toc = ex.document.toc;
  // Without a table of contents, or with one whose story is no longer in the document, there is no
  // element and the caller adds nothing.
  if (!toc || !ex.document.stories->contains(toc->story)) return std::nullopt;
  // The id and name are fixed, as the document holds at most one table of contents. A missing
  // title style falls back to "TOC Title".
  El el = El::make("TOCStyle")
              .attr("Self", "TOCStyle/Table of Contents")
              .attr("Name", "Table of Contents")
              .attr("Title", toc->title)
              .attr("TitleStyle", paragraph_self(toc->title_style.value_or("TOC Title")))
              .attr("RunIn", false)
              .attr("IncludeHidden", false)
              .attr("IncludeBookDocuments", false)
              .attr("CreateBookmarks", toc->create_bookmarks);
  // An entry without a character style for its number or separator names "[None]", so the
  // reference is always written.
  const auto char_self = [](const std::optional<std::string>& name) { return character_self(name.value_or("[None]")); };
  for (const doc::TocEntry& entry : toc->entries) {
    using T = doc::TocPageNumber;
    // The switch for the whole table overrides the entries: with `page_numbers` off, an entry set
    // to `before` is still written as "NoPageNumber".
    const T at = toc->page_numbers ? entry.page_number : T::none;
    // `Name` is the paragraph style being gathered, written as a name, while `FormatStyle` is a
    // reference to the style its line gets. An entry at level 2 without an `entry_style` refers to
    // "TOC Level 2", and a missing separator becomes a tab.
    el.push(El::make("TOCStyleEntry")
                .attr("Self", ex.fresh())
                .attr("Name", values::style_name_out(values::k_paragraph_builtins, entry.style))
                .attr("FormatStyle", paragraph_self(entry.entry_style.value_or(fmt::format("TOC Level {}", entry.level))))
                .attr("Level", std::to_string(entry.level))
                .attr("PageNumberPosition", at == T::none ? "NoPageNumber" : at == T::before ? "BeforeEntry" : "AfterEntry")
                .attr("Separator", values::toc_separator_out(entry.separator.value_or("\t")))
                .attr("PageNumberStyle", char_self(entry.page_number_style))
                .attr("SeparatorStyle", char_self(entry.separator_style))
                .attr("Sort", entry.sort));
  }
  return el;
}

// Builds the whole tree before turning it into text. The group builders draw ids from `ex.fresh()`
// and the styles' fonts are noted in `ex`, so a call changes the export's shared state and the
// order of the groups affects which ids they get.
std::string styles_part(Ex& ex) {
  El root = pkg_root("Styles");
  root.push(character_group(ex));
  root.push(paragraph_group(ex));
  root.push(cell_group(ex));
  root.push(table_group(ex));
  // Every list, used or not.
  for (const doc::NumberedList& list : ex.document.settings.lists)
    root.push(El::make("NumberingList")
                  .attr("Self", "NumberingList/" + base::escape_name(list.name))
                  .attr("Name", list.name)
                  .attr("ContinueNumbersAcrossStories", list.continue_across_stories)
                  .attr("ContinueNumbersAcrossDocuments", false));
  root.push(object_group(ex));
  if (std::optional<El> toc = toc_style(ex)) root.push(std::move(*toc));
  return xml::document(root);
}

}  // namespace vt::idml::exporter
