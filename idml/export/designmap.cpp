/*
 * Assembles the package's root document element, with its references to the other parts, and the
 * small XMP metadata text. `designmap` runs the element builders in a fixed sequence and
 * serialises the tree behind a processing instruction. It reads the cross-reference links and
 * index topics that the story writer leaves in `Ex`, so it has to run after the stories are
 * written. Sections, hyperlinks and the root colour group draw on the shared id counter while they
 * are built, so moving one of these steps changes the ids of the ones after it.
 */
#include "idml/export/designmap.h"

#include <algorithm>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <unordered_set>

#include <fmt/format.h>

#include "base/name_escape.h"
#include "idml/export/stories.h"

#include "doc/mark_records.h"
#include "doc/table_grid.h"
#include "doc/vars.h"
#include "idml/names/enums.h"
#include "idml/values/format.h"
#include "idml/xml/write.h"

namespace vt::idml::exporter {

namespace {

// All eight arguments are string views, so the compiler does not notice two that are swapped.
// `vendor` fills both the hyphenation and the spelling attribute.
xml::El language(std::string_view self, std::string_view name, std::string_view single_quotes,
                 std::string_view double_quotes, std::string_view primary, std::string_view sub, std::string_view id,
                 std::string_view vendor) {
  return xml::El::make("Language")
      .attr("Self", self)
      .attr("Name", name)
      .attr("SingleQuotes", single_quotes)
      .attr("DoubleQuotes", double_quotes)
      .attr("PrimaryLanguageName", primary)
      .attr("SublanguageName", sub)
      .attr("Id", id)
      .attr("HyphenationVendor", vendor)
      .attr("SpellingVendor", vendor);
}

// 3. By name; a later set of a name replaces the earlier one's lists.
std::map<std::string, doc::Kinsoku> kinsoku_in_use(const doc::Document& document) {
  // The ordered map makes the tables come out in name order, wherever in the document a set is met
  // first.
  std::map<std::string, doc::Kinsoku> sets;
  auto take = [&](const doc::ParaAttrs& para) {
    const doc::OptKinsoku* setting = para.kinsoku();
    // Three cases are passed over: the attribute is not set, it is set to no kinsoku, or the set
    // has no name. The `Self` in `kinsoku_el` is built from the name, so a nameless set would have
    // no id of its own.
    if (!setting || !*setting || (*setting)->name.empty()) return;
    sets.insert_or_assign((*setting)->name, **setting);
  };
  // Styles come before the stories, so where both hold a set of one name, the lists found in story
  // text win.
  for (const doc::ParagraphStyle& style : document.styles->paragraph) take(style.para);
  // Cells and notes hold paragraphs too, and their settings are written as the story's are.
  std::vector<const doc::Story*> pending;
  for (const auto& [id, story] : *document.stories) pending.push_back(&*story);
  // A work list in place of recursion: it grows while it is walked, so a note inside a cell inside
  // another table is reached too. The loop goes by index because `push_back` may move the vector's
  // storage and invalidate iterators; `story` refers to the story itself, not to the vector's
  // slot, and stays valid.
  for (std::size_t k = 0; k < pending.size(); ++k) {
    const doc::Story& story = *pending[k];
    for (std::size_t i = 0; i < story.para_count(); ++i) take(story.para_format(i).para);
    for (const auto& [key, table] : story.tables)
      for (const doc::Cell& cell : table->cells) pending.push_back(&cell.text);
    for (const auto& note : story.notes) pending.push_back(&note->text);
  }
  return sets;
}

xml::El kinsoku_el(const doc::Kinsoku& set) {
  // The id carries the escaped name, while `Name` keeps the name as the document has it.
  return xml::El::make("KinsokuTable")
      .attr("Self", "KinsokuTable/" + base::escape_name(set.name))
      .attr("Name", set.name)
      .attr("CantBeginLineChars", set.no_start)
      .attr("CantEndLineChars", set.no_end)
      .attr("CantBeSeparatedChars", set.inseparable)
      .attr("HangingPunctuationChars", set.hanging);
}

xml::El condition_el(const doc::Condition& c) {
  // Name, colour and visibility come from the document; the indicator's method and appearance are
  // fixed values.
  return xml::El::make("Condition")
      .attr("Self", condition_self(c.name))
      .attr("Name", c.name)
      .attr("IndicatorColor", fmt::format("{} {} {}", c.color[0], c.color[1], c.color[2]))
      .attr("IndicatorMethod", "UseUnderline")
      .attr("UnderlineIndicatorAppearance", "Solid")
      .attr("Visible", bool_s(c.visible));
}

// Used both for the two variable elements and for `fixed_variable_ids`. The texts must be
// identical, or a document variable could be given an id that one of these elements already has.
std::string xref_number_variable_name(std::string_view which) { return fmt::format("<?AID 001b?>TV {}", which); }

xml::El xref_number_variable(std::string_view which, std::string_view type) {
  const std::string name = xref_number_variable_name(which);
  return xml::El::make("TextVariable")
      .attr("Self", fmt::format("dTextVariablen{}", name))
      .attr("Name", name)
      .attr("VariableType", type);
}

// The variable's type and its preference element without `TextAfter`; no element for an imported
// variable that came without one.
std::pair<std::string, std::optional<xml::El>> variable_kind(const doc::TextVariable& v) {
  namespace k = doc::var_kind;
  // Starts a preference element with `TextBefore`; the branches below add their own attributes,
  // and `text_variable_el` adds `TextAfter` at the end.
  const auto pref = [&](std::string_view name) { return xml::El::make(name).attr("TextBefore", v.before); };
  const auto date = [&](std::string_view type, const std::string& format) {
    return std::pair{std::string(type), std::optional{pref("DateVariablePreference").attr("Format", format)}};
  };
  // The lambda is compiled once for each kind in the variant, keeping just the matching branch. A
  // new kind without a branch of its own lands in the last one, which compiles only if the kind
  // has the members used there.
  return std::visit(
      [&](const auto& kind) -> std::pair<std::string, std::optional<xml::El>> {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, k::Custom>) {
          return {"CustomTextType", pref("CustomTextVariablePreference").attr("Contents", kind.text)};
        } else if constexpr (std::is_same_v<K, k::LastPageNumber>) {
          return {"LastPageNumberType", pref("PageNumberVariablePreference")
                                            .attr("Format", "Current")
                                            .attr("Scope", kind.section ? "SectionScope" : "DocumentScope")};
        } else if constexpr (std::is_same_v<K, k::ChapterNumber>) {
          return {"ChapterNumberType", pref("ChapterNumberVariablePreference").attr("Format", "Current")};
        } else if constexpr (std::is_same_v<K, k::FileName>) {
          return {"FileNameType", pref("FileNameVariablePreference")
                                      .attr("IncludePath", "false")
                                      .attr("IncludeExtension", bool_s(kind.extension))};
        } else if constexpr (std::is_same_v<K, k::CreationDate>) {
          return date("CreationDateType", kind.format);
        } else if constexpr (std::is_same_v<K, k::ModificationDate>) {
          return date("ModificationDateType", kind.format);
        } else if constexpr (std::is_same_v<K, k::OutputDate>) {
          return date("OutputDateType", kind.format);
        } else if constexpr (std::is_same_v<K, k::RunningHeader>) {
          // The `character` flag decides the element, the style attribute and the variable type
          // below together. They have to agree, since the style name is looked up among either
          // character or paragraph styles.
          xml::El el = kind.character ? pref("MatchCharacterStylePreference")
                                            .attr("AppliedCharacterStyle", character_self(kind.style))
                                      : pref("MatchParagraphStylePreference")
                                            .attr("AppliedParagraphStyle", paragraph_self(kind.style));
          el.set("SearchStrategy", kind.use == doc::Use::last_on_page ? "LastOnPage" : "FirstOnPage");
          el.set("ChangeCase", "None");
          el.set("DeleteEndPunctuation", "false");
          return {kind.character ? "MatchCharacterStyleType" : "MatchParagraphStyleType", std::move(el)};
        } else {
          // An imported variable goes out under the type, element name and attributes it came
          // with, so neither `TextBefore` nor `TextAfter` is added to it.
          if (kind.settings_element.empty()) return {kind.variable_type, std::nullopt};
          xml::El el = xml::El::make(kind.settings_element);
          for (const auto& [key, value] : kind.settings) el.attrs.emplace_back(xml::Name(key), value);
          return {kind.variable_type, std::move(el)};
        }
      },
      v.kind);
}

xml::El ref(std::string_view kind, std::string_view src) {
  return xml::El::make(fmt::format("idPkg:{}", kind)).attr("src", src);
}

// 5. The topics the story writer collected.
std::optional<xml::El> index_el(Ex& ex) {
  // Either list is enough for an index: with see entries alone the element is still written.
  if (ex.index_topics.empty() && ex.index_xrefs.empty()) return std::nullopt;
  // A topic that see and see-also entries name is listed even without page references.
  for (const IndexXref& x : ex.index_xrefs) ex.index_topics.try_emplace(TopicPath{x.topic}, std::string());
  // `index_topic_els` gets the added topics through `ex`, which is why the table was changed in
  // place before this call. `try_emplace` left topics that were already there untouched, and a see
  // entry's target was added as a path of a single level.
  xml::El index = xml::El::make("Index").attr("Self", "ix");
  for (xml::El& topic : index_topic_els(ex)) index.push(std::move(topic));
  return index;
}

// Ties a source in the text to its destination. Anchor 7 appears twice, as the key "7" and inside
// "HyperlinkTextDestination/a7"; both come from `link.anchor` and so cannot disagree.
xml::El hyperlink_el(Ex& ex, const XrefLink& link) {
  xml::El el = xml::El::make("Hyperlink")
                   .attr("Self", ex.fresh())
                   .attr("Name", "Cross-Reference")
                   .attr("Source", link.source)
                   .attr("Visible", "false")
                   .attr("Highlight", "None")
                   .attr("Width", "Thin")
                   .attr("BorderStyle", "Solid")
                   .attr("Hidden", "false")
                   .attr("DestinationUniqueKey", std::to_string(link.anchor));
  std::vector<xml::El> props;
  props.push_back(p("Destination", "object", anchor_self(link.anchor)));
  return with_props(std::move(el), std::move(props));
}

// 7. G is the counter's next value, used up once the group is written.
xml::El root_color_group(Ex& ex) {
  xml::El group = xml::El::make("ColorGroup")
                      .attr("Self", "ColorGroup/[Root Color Group]")
                      .attr("Name", "[Root Color Group]")
                      .attr("IsRootColorGroup", "true");
  // The value `fresh` would hand out next. With the counter at 511 it is 512, and the entries are
  // named "u200ColorGroupSwatch0", "u200ColorGroupSwatch1" and so on, the index in hexadecimal as
  // well.
  const std::uint64_t g = ex.counter() + 1;
  std::unordered_set<std::string> listed;
  for (const color::Swatch& s : *ex.document.swatches) {
    std::string self = ex.sw(s.name);
    // Different swatch names can lead to one id, for instance two swatches that both hold the
    // paper colour; the group refers to each id once.
    if (listed.contains(self)) continue;
    group.push(xml::El::make("ColorGroupSwatch")
                   .attr("Self", fmt::format("u{:x}ColorGroupSwatch{:x}", g, listed.size()))
                   .attr("SwatchItemRef", self));
    // Inserted after the entry is built: until then `listed.size()` is the entry's index, and
    // `self` is still needed for the reference. Skipped repeats leave no gap in the numbering.
    listed.insert(std::move(self));
  }
  // Uses up the number taken as `g`, so that a later `fresh` does not return the id prefix the
  // entries carry.
  ex.skip();
  return group;
}

std::string joined_story_ids(const doc::Document& document) {
  std::string out;
  for (const auto& [id, story] : *document.stories) {
    // The separator goes before every id but the first, so there is no trailing space, and a
    // document without stories gives an empty list.
    if (!out.empty()) out += ' ';
    out += uid(id.value);
  }
  return out;
}

}  // namespace

std::string paragraph_self(std::string_view name) {
  return values::style_self("ParagraphStyle", values::k_paragraph_builtins, name);
}

std::string character_self(std::string_view name) {
  // No name and "[None]" both mean that no character style applies, and share one fixed id.
  // Paragraph styles have no such case above.
  return name.empty() || name == "[None]" ? std::string("CharacterStyle/$ID/[No character style]")
                                          : values::style_self("CharacterStyle", values::k_character_builtins, name);
}

std::vector<xml::El> section_els(Ex& ex) {
  const doc::Document& d = ex.document;
  // A copy, because the list is sorted and may gain an entry, while the document is read-only
  // here.
  std::vector<doc::Section> sections = d.sections;
  // Each length below is measured up to the next entry, which needs ascending starts. The stable
  // sort keeps sections with equal starts in document order.
  std::ranges::stable_sort(sections, {}, &doc::Section::start);
  // The pages ahead of the first section need one too, so a default section numbered from 1 is put
  // in front, also when the document has none.
  if (sections.empty() || sections.front().start != 0) {
    doc::Section first;
    first.start_number = 1;
    sections.insert(sections.begin(), std::move(first));
  }
  const std::size_t pages = d.page_count();
  std::vector<xml::El> out;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const doc::Section& s = sections[i];
    // Sections that begin past the last page are left out before `fresh` is called, so they use no
    // id. With no pages at all the result is empty.
    if (s.start >= pages) continue;
    const std::optional<doc::PageLoc> at = d.page_loc(static_cast<std::size_t>(s.start));
    if (!at) continue;
    // With 10 pages and starts 0, 4 and 12, the first section runs 4 pages, the second is cut off
    // at 10 and gets 6, and the third was skipped above.
    const std::uint64_t end = i + 1 < sections.size() ? std::min<std::uint64_t>(sections[i + 1].start, pages) : pages;
    // The length does not go below 1: when the next section starts on the same page, the
    // difference would be 0.
    const std::uint64_t length = end > s.start ? end - s.start : 1;
    const doc::Page& page = (*d.spreads)[at->spread]->pages[at->page];
    xml::El el = xml::El::make("Section")
                     .attr("Self", ex.fresh())
                     .attr("Length", std::to_string(length))
                     .attr("Name", s.prefix)
                     .attr("ContinueNumbering", bool_s(!s.start_number))
                     .attr("IncludeSectionPrefix", bool_s(s.include_prefix));
    // Present only when the section sets its own number; otherwise `ContinueNumbering` is "true"
    // and there is no start to give.
    if (s.start_number) el.set("PageNumberStart", std::to_string(*s.start_number));
    el.set("Marker", s.marker);
    el.set("PageStart", uid(page.id.value));
    el.set("SectionPrefix", s.prefix);
    std::vector<xml::El> props;
    props.push_back(p("PageNumberStyle", "enumeration", std::string(names::number_style_out(s.style))));
    out.push_back(with_props(std::move(el), std::move(props)));
  }
  return out;
}

std::string aid_instruction() {
  // The product text takes its number from `k_dom_version`, so it stays in step with the
  // `DOMVersion` attribute of the root.
  return fmt::format("<?aid style=\"50\" type=\"document\" readerVersion=\"6.0\" featureSet=\"257\" product=\"{}(1)\" ?>",
                     k_dom_version);
}

// Children are pushed in the order they appear in the file, so reordering the calls reorders the
// output. `names` supplies the `src` values of the parent, spread and story parts; the four
// resource parts have fixed paths.
std::string designmap(Ex& ex, const PartNames& names) {
  const doc::Document& d = ex.document;
  const geom::Point zero = d.zero_point();
  xml::El root = xml::El::make("Document")
                     .attr("xmlns:idPkg", k_packaging_namespace)
                     .attr("DOMVersion", k_dom_version)
                     .attr("Self", "d")
                     .attr("StoryList", joined_story_ids(d))
                     .attr("Name", d.title + ".indd")
                     .attr("ZeroPoint", values::pt(zero.x, zero.y))
                     .attr("ActiveLayer", d.layers.empty() ? std::string("n") : uid(d.layers.front().id.value));
  // 1.
  root.push(language("Language/$ID/[No Language]", "$ID/[No Language]", "''", "\"\"", "$ID/[No Language]",
                     "$ID/[No Language]", "0", "$ID/"));
  // The colon is written as "%3a" in the `Self` but stays a plain colon in `Name`.
  root.push(language("Language/$ID/English%3a USA", "$ID/English: USA", "\u2018\u2019", "\u201c\u201d", "$ID/English",
                     "$ID/USA", "269", "Hunspell"));
  // 2.–3.
  for (const auto& [name, set] : kinsoku_in_use(d)) root.push(kinsoku_el(set));
  {
    const std::vector<doc::MojikumiTable>& tables = d.styles->mojikumi_tables;
    // Views into the document's own table names, which outlive this block. `selfs` matches
    // `tables` by position, so both have to be walked with the same index.
    std::vector<std::string_view> table_names;
    for (const doc::MojikumiTable& t : tables) table_names.push_back(t.name);
    const std::vector<std::string> selfs = first_named_selfs("MojikumiTable/", table_names);
    for (std::size_t i = 0; i < tables.size(); ++i) root.push(designmap_res::mojikumi_table_el(tables[i], selfs[i]));
  }
  // 4.–6.
  root.push(ref("Graphic", "Resources/Graphic.xml"));
  root.push(ref("Fonts", "Resources/Fonts.xml"));
  root.push(ref("Styles", "Resources/Styles.xml"));
  root.push(xml::El::make("NumberingList")
                .attr("Self", "NumberingList/$ID/[Default]")
                .attr("Name", "$ID/[Default]")
                .attr("ContinueNumbersAcrossStories", "false")
                .attr("ContinueNumbersAcrossDocuments", "false"));
  root.push(ref("Preferences", "Resources/Preferences.xml"));
  // 7.–8.
  for (const doc::Condition& c : d.conditions) root.push(condition_el(c));
  root.push(xref_number_variable("XRefChapterNumber", "XrefChapterNumberType"));
  root.push(xref_number_variable("XRefPageNumber", "XrefPageNumberType"));
  // One set serves all the variables and already holds the ids of the two elements just pushed.
  // Each call adds to it, so the order of the variables decides which of two equal names gets the
  // number.
  std::unordered_set<std::string> variable_ids = designmap_res::fixed_variable_ids();
  for (const doc::TextVariable& v : *d.text_variables) root.push(designmap_res::text_variable_el(v, variable_ids));
  // 9. The last layer first.
  for (auto layer = d.layers.rbegin(); layer != d.layers.rend(); ++layer) root.push(designmap_res::layer_el(*layer));
  // 10.–12.
  for (const std::string& name : names.parents) root.push(ref("MasterSpread", name));
  for (const std::string& name : names.spreads) root.push(ref("Spread", name));
  // Takes one id for each section written, ahead of the hyperlinks and the colour group.
  for (xml::El& section : section_els(ex)) root.push(std::move(section));
  if (std::optional<xml::El> index = index_el(ex)) root.push(std::move(*index));
  // 13.
  for (std::size_t i = 0; i < d.xref_formats->size(); ++i) root.push(designmap_res::xref_format_el(i, (*d.xref_formats)[i]));
  // 14.–16.
  for (const std::string& name : names.stories) root.push(ref("Story", name));
  for (const XrefLink& link : ex.xref_links) root.push(hyperlink_el(ex, link));
  // Reads the counter directly, so it belongs after the hyperlinks, which still take ids of their
  // own.
  root.push(root_color_group(ex));
  return xml::document_with_pi(root, aid_instruction());
}

namespace designmap_res {

// `Self` comes from the caller, because numbering a repeated name needs the whole list of tables.
// `Name` is escaped here, unlike that of a kinsoku table.
xml::El mojikumi_table_el(const doc::MojikumiTable& table, std::string_view self) {
  xml::El el = xml::El::make("MojikumiTable").attr("Self", self).attr("Name", base::escape_name(table.name));
  if (!table.based_on.empty()) el.set("BasedOnMojikumiSet", table.based_on);
  // Without overrides the element gets no `Properties` child at all, not an empty list.
  if (table.overrides.empty()) return el;
  xml::El list = xml::El::make("OverrideMojikumiAkiList");
  for (const doc::MojikumiAki& aki : table.overrides)
    list.push(xml::El::make("OverrideMojikumiAkiType")
                  .attr("TargetMojikumiClass", std::to_string(aki.target_class))
                  .attr("SideMojikumiClass", std::to_string(aki.side_class))
                  .attr("SideIsAfterTarget", bool_s(aki.after))
                  .attr("Minimum", values::num(aki.minimum))
                  .attr("Desired", values::num(aki.desired))
                  .attr("Maximum", values::num(aki.maximum))
                  .attr("CompressionPriority", std::to_string(aki.priority))
                  .attr("AkiDoesNotFloat", bool_s(aki.does_not_float)));
  std::vector<xml::El> props;
  props.push_back(std::move(list));
  return with_props(std::move(el), std::move(props));
}

xml::El layer_el(const doc::Layer& layer) {
  xml::El el = xml::El::make("Layer")
                   .attr("Self", uid(layer.id.value))
                   .attr("Name", layer.name)
                   .attr("Visible", bool_s(layer.visible))
                   .attr("Locked", bool_s(layer.locked))
                   .attr("IgnoreWrap", bool_s(layer.suppress_wrap_when_hidden))
                   .attr("ShowGuides", bool_s(layer.show_guides))
                   .attr("LockGuides", "false")
                   .attr("UI", "true")
                   .attr("Expendable", "true")
                   .attr("Printable", bool_s(layer.printable));
  xml::El color;
  // A colour with a name goes out as that one word. Any other becomes a list with one item per
  // channel, in the order the layer stores them.
  if (const std::optional<std::string_view> named = values::layer_color_out(layer.color)) {
    color = p("LayerColor", "enumeration", std::string(*named));
  } else {
    color = xml::El::make("LayerColor").attr("type", "list");
    // `std::to_string` promotes the 8-bit channel to int, so 200 is written as "200" and not as a
    // character.
    for (std::uint8_t channel : layer.color) color.push(p("ListItem", "double", std::to_string(channel)));
  }
  std::vector<xml::El> props;
  props.push_back(std::move(color));
  return with_props(std::move(el), std::move(props));
}

std::unordered_set<std::string> fixed_variable_ids() {
  std::unordered_set<std::string> ids;
  for (std::string_view which : {"XRefChapterNumber", "XRefPageNumber"})
    ids.insert("dTextVariablen" + xref_number_variable_name(which));
  return ids;
}

// Adds its result to `used`, so asking twice for one name gives two ids. Whoever needs the same
// ids again has to start from `fixed_variable_ids` and go through the variables in the same order.
std::string text_variable_self(std::string_view name, std::unordered_set<std::string>& used) {
  // Escaped and numbered on a repeat: a name may hold ":" and two variables may share one.
  const std::string base = "dTextVariablen" + base::escape_name(name);
  std::string self = base;
  for (std::uint64_t n = 2; used.contains(self); ++n) self = fmt::format("{} {}", base, n);
  used.insert(self);
  return self;
}

namespace {

/// The value of `name="…"` in a tag: up to the next quote, or the tag's end; empty when absent.
std::string_view tag_value(std::string_view tag, std::string_view name) {
  // The opening quote is part of the key, so a longer attribute name that merely starts with
  // `name` does not match. The search is case-sensitive: looking for "delim" passes over
  // `includeDelim="`.
  const std::string key = std::string(name) + "=\"";
  const std::size_t at = tag.find(key);
  if (at == std::string_view::npos) return {};
  const std::string_view rest = tag.substr(at + key.size());
  // Without a closing quote `find` returns `npos`, and `substr` then takes everything up to the
  // end.
  return rest.substr(0, rest.find('"'));
}

}  // namespace

// Splits the definition into literal text and tags and writes a building block for each piece. If
// `<T>` is a tag with a known type, "on <T>." gives three blocks: the text "on ", the tag's type
// and the text ".".
xml::El xref_format_el(std::size_t index, const doc::XrefFormat& format) {
  const std::string self = xref_format_self(index);
  xml::El el = xml::El::make("CrossReferenceFormat").attr("Self", self).attr("Name", format.name).attr("AppliedCharacterStyle", "n");
  // Counts the blocks written, so the numbers in their ids run on without gaps even where `custom`
  // drops an empty text.
  std::size_t n = 0;
  const auto block = [&](std::string_view type, std::string_view text, std::string_view delimiter, bool include) {
    el.push(xml::El::make("BuildingBlock")
                .attr("Self", fmt::format("{}BuildingBlock{}", self, n++))
                .attr("BlockType", type)
                .attr("AppliedCharacterStyle", "n")
                .attr("CustomText", text.empty() ? std::string("$ID/") : std::string(text))
                .attr("AppliedDelimiter", delimiter.empty() ? std::string("$ID/") : std::string(delimiter))
                .attr("IncludeDelimiter", bool_s(include)));
  };
  const auto custom = [&](std::string_view text) {
    if (!text.empty()) block("CustomStringBuildingBlock", text, {}, false);
  };
  std::string_view rest = format.definition;
  while (!rest.empty()) {
    const std::size_t open = rest.find('<');
    // The search for ">" starts at the "<", so a ">" standing earlier is ordinary text. When there
    // is no "<", `close` becomes `npos` as well, and one test covers both cases.
    const std::size_t close = open == std::string_view::npos ? open : rest.find('>', open);
    if (close == std::string_view::npos) {
      // No complete tag is left, so the remainder is text, including a "<" that is not closed.
      custom(rest);
      break;
    }
    custom(rest.substr(0, open));
    const std::string_view content = rest.substr(open + 1, close - open - 1);
    const std::string_view type = values::xref_block_type(content);
    const std::string_view tag = values::xref_tag(content);
    // A tag without a known type is kept as text with its angle brackets, so nothing of the
    // definition is lost.
    if (type.empty()) custom(rest.substr(open, close - open + 1));
    else if (type == "PartialParagraphBuildingBlock")
      block(type, {}, tag_value(tag, "delim"), tag_value(tag, "includeDelim") == "true");
    else block(type, {}, {}, false);
    // Drops at least the tag itself in every round, so the loop comes to an end.
    rest.remove_prefix(close + 1);
  }
  return el;
}

xml::El text_variable_el(const doc::TextVariable& variable, std::unordered_set<std::string>& used) {
  const std::string self = text_variable_self(variable.name, used);
  auto [type, pref] = variable_kind(variable);
  xml::El el = xml::El::make("TextVariable").attr("Self", self).attr("Name", variable.name).attr("VariableType", type);
  if (pref) {
    // An imported variable's settings go out as they came in, so `TextAfter` is not added to them.
    // The other kinds get it last, after the attributes from `variable_kind`.
    if (!std::holds_alternative<doc::var_kind::Imported>(variable.kind)) pref->set("TextAfter", variable.after);
    el.push(std::move(*pref));
  }
  return el;
}

std::string xmp_date(std::int64_t seconds) {
  // In C++ the remainder of a negative number is zero or negative, so 60 is added and the
  // remainder taken again: for -1 that is -1, 59, 59, while 75 gives 15.
  const std::int64_t s = ((seconds % 60) + 60) % 60;
  return fmt::format("{}:{:02}Z", doc::vars::format_date(seconds, "yyyy-MM-ddTHH:mm"), s);
}

std::string metadata_xmp(const doc::Document& document) {
  // A document without a modification time is given its creation time for both dates.
  const std::int64_t modified = document.modified > 0 ? document.modified : document.created;
  // Filled in as plain text rather than built from `xml::El`, so nothing is escaped on the way; a
  // value added here that can hold markup characters would have to be escaped first.
  return fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
      "   <xmp:CreateDate>{}</xmp:CreateDate>\n"
      "   <xmp:ModifyDate>{}</xmp:ModifyDate>\n"
      "  </rdf:Description>\n"
      " </rdf:RDF>\n"
      "</x:xmpmeta>\n",
      xmp_date(document.created), xmp_date(modified));
}

}  // namespace designmap_res

}  // namespace vt::idml::exporter
