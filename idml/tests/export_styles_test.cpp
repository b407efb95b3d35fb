// The styles part: groups, based-on and next styles, and the settings the import reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/json.h"
#include "base/tests/tool_run.h"
#include "doc/new_document.h"
#include "idml/export/context.h"
#include "idml/export/designmap.h"
#include "idml/export/entry.h"
#include "idml/export/items.h"
#include "idml/export/styles.h"
#include "idml/export/tables.h"
#include "idml/import/char_attrs.h"
#include "idml/import/importer.h"
#include "idml/tests/export_kit.h"
#include "idml/xml/parse.h"
#include "idml/xml/write.h"

namespace vt::idml::exporter {
namespace {

using xml::El;
namespace json = base::json;

/// Paragraph styles three groups deep with a based-on chain and next styles, and grouped
/// character styles.
doc::Document styled() {
  // The new document brings the built-in styles with it, which is why "[Basic Paragraph]" can
  // serve as a base here and "[No Paragraph Style]" can be edited in a later test.
  doc::Document d = doc::make_document({});
  auto& sheets = d.styles.make_mut();
  const auto style = [](std::string name, std::optional<std::string> base, std::optional<std::string> next) {
    doc::ParagraphStyle s;
    s.name = std::move(name);
    s.based_on = std::move(base);
    s.next_style = std::move(next);
    return s;
  };
  // A slash in a name divides groups, so "Heads/Chapter" is the style Chapter in group Heads.
  // Because the next style is called "Heads/Chapter/Title", Chapter is both a style and a group,
  // and the two must not collide in the part.
  doc::ParagraphStyle chapter = style("Heads/Chapter", "[Basic Paragraph]", "Body");
  chapter.para.set_align(doc::Align::center).set_space_before(24).set_left_indent(6);
  chapter.chars.set_size(20);
  doc::ParagraphStyle title = style("Heads/Chapter/Title", "Heads/Chapter", std::nullopt);
  title.para.set_first_line_indent(-3);
  // Body names itself as its next style while Title names none at all. The first test expects both
  // to be written with their own Self as NextStyle, so the stated and the implied case are both
  // covered.
  doc::ParagraphStyle body = style("Body", std::nullopt, "Body");
  body.para.set_hyph_min_word(7);
  // Bases go in before the styles built on them, but Chapter's next style, Body, comes after it in
  // the list. The references therefore run both backwards and forwards.
  for (auto* s : {&chapter, &title, &body}) sheets.paragraph.push_back(*s);
  sheets.character.push_back(doc::CharacterStyle{.name = "Accents/Strong", .based_on = std::nullopt,
                                                 .chars = doc::CharAttrs{}.set_font_style("Bold"), .shortcut = ""});
  // Loud is based on Strong and sits in a group named after it, the same pairing as Chapter and
  // Title. It sets only a size, so the Bold it inherits must not turn up among its own settings.
  sheets.character.push_back(doc::CharacterStyle{.name = "Accents/Strong/Loud", .based_on = "Accents/Strong",
                                                 .chars = doc::CharAttrs{}.set_size(30), .shortcut = ""});
  return d;
}

// Writes the styles part for the document and parses it into a tree the caller owns. A parse
// failure is recorded with EXPECT, since ASSERT needs a function returning void, and an empty
// element comes back so that the caller's own checks fail next.
El styles_of(const doc::Document& d) {
  const ExportOptions options;
  Ex ex(d, options);
  auto parsed = xml::parse(styles_part(ex));
  EXPECT_TRUE(parsed);
  return parsed ? std::move(*parsed) : El();
}

/// Every element with a `Self` under `e`, by it; `path` holds the group names above each.
void index(const El& e, const std::string& path, std::map<std::string, std::pair<const El*, std::string>>& out) {
  for (const El& c : e.elements()) {
    // The map keeps pointers into the tree, so the root element has to outlive it. A repeated Self
    // fails the test without stopping it, and the later element then replaces the earlier one in
    // the map.
    if (const auto self = c.get("Self")) {
      EXPECT_FALSE(out.contains(std::string(*self))) << "Self repeats: " << *self;
      out[std::string(*self)] = {&c, path};
    }
    // Root groups such as RootParagraphStyleGroup add nothing to the path; only named groups below
    // them do. Title, inside Heads and then Chapter, gets "/Heads/Chapter", and a style directly
    // under a root group gets "". A group's own entry holds the path above it, because its name is
    // added only for its children.
    const bool group = c.local().ends_with("StyleGroup") && !c.local().starts_with("Root");
    index(c, group ? path + "/" + std::string(c.get("Name").value_or("")) : path, out);
  }
}

std::string based_on(const El& style) {
  const El* p = style.prop_el("BasedOn");
  return p ? p->text_content() : std::string("<none>");
}

TEST(IdmlExportStyles, StylesSitInTheirGroupsWithTheirBasesAndNextStyles) {
  const doc::Document d = styled();
  const El root = styles_of(d);
  std::map<std::string, std::pair<const El*, std::string>> selves;
  index(root, "", selves);
  // The basic style's next style is whatever the new document gives it.
  std::string basic_next = paragraph_self("[Basic Paragraph]");
  // The fallback set above is the style's own Self, the same rule that applies to any paragraph
  // style without a next style. It is replaced only if the new document gives the basic style a
  // next style.
  for (const doc::ParagraphStyle& s : d.styles->paragraph)
    if (s.name == "[Basic Paragraph]" && s.next_style) basic_next = paragraph_self(*s.next_style);
  struct Case {
    std::string self, name, group, based_on, next;
  };
  for (const Case& c : std::vector<Case>{
           {"ParagraphStyle/$ID/[No paragraph style]", "$ID/[No paragraph style]", "", "<none>", "<absent>"},
           {paragraph_self("[Basic Paragraph]"), "$ID/NormalParagraphStyle", "", "<none>", basic_next},
           {paragraph_self("Heads/Chapter"), "Heads:Chapter", "/Heads", paragraph_self("[Basic Paragraph]"), paragraph_self("Body")},
           // Without a next style of its own a style is followed by itself.
           {paragraph_self("Heads/Chapter/Title"), "Heads:Chapter:Title", "/Heads/Chapter", paragraph_self("Heads/Chapter"),
            paragraph_self("Heads/Chapter/Title")},
           {paragraph_self("Body"), "Body", "", "<none>", paragraph_self("Body")},
           {character_self("[None]"), "$ID/[No character style]", "", "<none>", "<absent>"},
           // Every other kind states a missing base as its empty style.
           {character_self("Accents/Strong"), "Accents:Strong", "/Accents", "$ID/[No character style]", "<absent>"},
           {character_self("Accents/Strong/Loud"), "Accents:Strong:Loud", "/Accents/Strong", character_self("Accents/Strong"), "<absent>"},
       }) {
    // ASSERT stops here on an unknown Self, because the at() on the next line would throw and hide
    // which style was the cause.
    ASSERT_TRUE(selves.contains(c.self)) << c.self;
    const auto& [el, group] = selves.at(c.self);
    EXPECT_EQ(attr(*el, "Name"), c.name) << c.self;
    EXPECT_EQ(group, c.group) << c.self;
    EXPECT_EQ(based_on(*el), c.based_on) << c.self;
    EXPECT_EQ(attr(*el, "NextStyle"), c.next) << c.self;
  }
  // Every style named by another resolves within the part.
  for (const auto& [self, entry] : selves) {
    // A base named as text is the kind's built-in "nothing".
    if (const std::string base = based_on(*entry.first); base != "<none>" && !base.starts_with("$ID/")) {
      EXPECT_TRUE(selves.contains(base)) << base;
    }
    if (const auto next = entry.first->get("NextStyle")) {
      EXPECT_TRUE(selves.contains(std::string(*next))) << *next;
    }
  }
  // A group's Self escapes the path the import splits.
  EXPECT_TRUE(selves.contains("ParagraphStyleGroup/Heads%3aChapter"));
}

TEST(IdmlExportStyles, ListsComeBeforeTheObjectStylesAndEveryKindStatesAMissingBase) {
  doc::Document d = styled();
  // One list is enough to make a NumberingList element appear, and the comparison of child names
  // below then fixes its place between the table style group and the object style group.
  d.settings.lists = {{"Steps", false}};
  auto& sheets = d.styles.make_mut();
  doc::CellStyle plain, under;
  plain.name = "Plain";
  under.name = "Under";
  under.based_on = "Plain";
  doc::ObjectStyle boxed;
  boxed.name = "Boxed";
  sheets.cell.push_back(plain);
  sheets.cell.push_back(under);
  sheets.object.push_back(boxed);
  const El root = styles_of(d);
  // Comparing whole vectors checks the order and the number of children at once, so an extra,
  // absent or moved group fails here.
  EXPECT_EQ(child_names(root), (std::vector<std::string>{"RootCharacterStyleGroup", "RootParagraphStyleGroup", "RootCellStyleGroup",
                                                         "RootTableStyleGroup", "NumberingList", "RootObjectStyleGroup"}));
  std::map<std::string, std::pair<const El*, std::string>> selves;
  index(root, "", selves);
  for (const auto& [self, base] : std::vector<std::pair<std::string, std::string>>{
           {cell_style_self("[None]"), "<none>"},
           {cell_style_self("Plain"), "$ID/[None]"},
           {cell_style_self("Under"), cell_style_self("Plain")},
           {object_style_self("[None]"), "<none>"},
           {object_style_self("Boxed"), "$ID/[None]"},
           {table_style_self("[Basic Table]"), "$ID/[No table style]"},
       }) {
    ASSERT_TRUE(selves.contains(self)) << self;
    EXPECT_EQ(based_on(*selves.at(self).first), base) << self;
  }
  // Each reads back with the base it had.
  const auto bytes = export_idml_with(d, {});
  ASSERT_TRUE(bytes) << bytes.error();
  const doc::Document back = reimported(*bytes).document;
  for (const std::string_view name : {"Plain", "Under"}) {
    const auto at = std::ranges::find(back.styles->cell, name, &doc::CellStyle::name);
    ASSERT_NE(at, back.styles->cell.end()) << name;
    // Plain went out with no base but comes back based on "[None]", since the part states the
    // empty style for it. Object and character styles differ: the checks below expect their absent
    // base to read back as unset.
    EXPECT_EQ(at->based_on, name == "Plain" ? std::optional<std::string>("[None]") : std::optional<std::string>("Plain"));
  }
  const auto read = std::ranges::find(back.styles->object, "Boxed", &doc::ObjectStyle::name);
  ASSERT_NE(read, back.styles->object.end());
  EXPECT_EQ(read->based_on, std::nullopt);
  const auto strong = std::ranges::find(back.styles->character, "Accents/Strong", &doc::CharacterStyle::name);
  ASSERT_NE(strong, back.styles->character.end());
  EXPECT_EQ(strong->based_on, std::nullopt);
}

TEST(IdmlExportStyles, TheRootParagraphStyleStatesItsFormattingWhichItsDependantsReadBack) {
  // What a package's root style gave its dependants: a family, a language, paragraph settings.
  doc::Document d = styled();
  auto& sheets = d.styles.make_mut();
  // The pointer leads into the sheets, so the writes through it are finished before Lean is
  // pushed, as adding a style may move the others.
  doc::ParagraphStyle* root = sheets.para_mut("[No Paragraph Style]");
  ASSERT_NE(root, nullptr);
  root->chars.set_font_family("Source Sans 3").set_language("German: 2006 Reform").set_size(9.5);
  root->para.set_align(doc::Align::right).set_hyphenate(false).set_keep_first(3).set_space_after(4);
  doc::ParagraphStyle lean;
  lean.name = "Lean";
  lean.based_on = "[No Paragraph Style]";
  sheets.paragraph.push_back(lean);

  std::map<std::string, std::pair<const El*, std::string>> selves;
  const El written = styles_of(d);
  index(written, "", selves);
  // The reference points into the written tree, which has to live until the last line of the test,
  // where this element is compared with the one from the second pass.
  const El& el = *selves.at(paragraph_self("[No Paragraph Style]")).first;
  EXPECT_EQ(attr(el, "PointSize"), "9.5");
  EXPECT_EQ(attr(el, "AppliedLanguage"), "$ID/German: 2006 Reform");
  EXPECT_EQ(attr(el, "Hyphenation"), "false");
  // What the style leaves to the defaults is stated as well.
  EXPECT_EQ(attr(el, "Tracking"), "0");
  EXPECT_EQ(attr(el, "LeftIndent"), "0");
  EXPECT_EQ(attr(el, "NextStyle"), "<absent>");
  // Passes when there is no Properties element at all as well as when there is one without a
  // BasedOn. The root style heads the chain, so it must not name a base.
  EXPECT_FALSE(el.find("Properties") && el.find("Properties")->find("BasedOn"));

  const auto bytes = export_idml_with(d, {});
  ASSERT_TRUE(bytes) << bytes.error();
  const doc::Document read = reimported(*bytes).document;
  // The import finds values such as Tracking 0 stated on the root style although the document
  // never set them. Putting both documents through the same helper lets the resolved styles be
  // compared on equal terms.
  const doc::Document back = with_root_stated(read);
  const doc::Document stated = with_root_stated(d);
  // The root is checked itself, then Lean, which sets nothing and takes its formatting from the
  // root, and then Body, which has settings of its own and names no base.
  for (const std::string_view name : {"[No Paragraph Style]", "Lean", "Body"}) {
    const auto [para, chars] = stated.styles->resolve_para_style(name);
    const auto [para_back, chars_back] = back.styles->resolve_para_style(name);
    EXPECT_EQ(json::to_text(para_back.serialize(), json::Style::compact), json::to_text(para.serialize(), json::Style::compact)) << name;
    EXPECT_EQ(json::to_text(chars_back.serialize(), json::Style::compact), json::to_text(chars.serialize(), json::Style::compact)) << name;
  }
  // The comparisons above would also pass if both sides resolved without the root's settings. This
  // one proves that the family really reaches a dependant.
  EXPECT_EQ(back.styles->resolve_para_style("Lean").second.font_family, "Source Sans 3");
  // A second pass writes the same root element.
  std::map<std::string, std::pair<const El*, std::string>> again;
  // The second pass starts from the import's own result and not from the copy the helper changed,
  // so it shows that export followed by import leaves the root element stable.
  const El rewritten = styles_of(read);
  index(rewritten, "", again);
  const auto text = [](const El& e) {
    std::string out;
    xml::write(e, out, 0);
    return out;
  };
  EXPECT_EQ(text(*again.at(paragraph_self("[No Paragraph Style]")).first), text(el));
}

TEST(IdmlExportStyles, TheImportReadsEachStylesOwnSettingsBack) {
  const doc::Document d = styled();
  const El root = styles_of(d);
  std::map<std::string, std::pair<const El*, std::string>> selves;
  index(root, "", selves);
  import::Importer im({}, {});
  for (const doc::ParagraphStyle& style : d.styles->paragraph) {
    // Stated in full: the round trips compare it by what it resolves to.
    if (style.name == "[No Paragraph Style]") continue;
    const auto found = selves.find(paragraph_self(style.name));
    ASSERT_NE(found, selves.end()) << style.name;
    // Compares the settings the style itself holds and not the resolved ones. Title sets only a
    // first line indent of -3, so writing Chapter's centring onto it as well would fail here even
    // though the page would look the same.
    EXPECT_EQ(json::to_text(im.para_attrs(*found->second.first, style.name), json::Style::compact),
              json::to_text(style.para, json::Style::compact))
        << style.name;
    EXPECT_EQ(json::to_text(import::read_char_attrs(*found->second.first, {}), json::Style::compact),
              json::to_text(style.chars, json::Style::compact))
        << style.name;
  }
  for (const doc::CharacterStyle& style : d.styles->character) {
    if (style.name == "[None]") continue;
    const auto found = selves.find(character_self(style.name));
    ASSERT_NE(found, selves.end()) << style.name;
    EXPECT_EQ(json::to_text(import::read_char_attrs(*found->second.first, {}), json::Style::compact),
              json::to_text(style.chars, json::Style::compact))
        << style.name;
  }
}

TEST(IdmlExportStyles, TheTableOfContentsReadsBackWithItsEntriesAndStyles) {
  doc::NewDocument setup;
  setup.primary_text_frame = true;
  doc::Document d = doc::make_document(setup);
  {
    // The block ends the life of the mutable reference before the document is copied for the
    // separate cases below.
    auto& sheets = d.styles.make_mut();
    for (const char* name : {"TOC Title", "TOC Level 1", "TOC Level 2", "Heads/Chapter", "Entry", "Contents Head"}) {
      doc::ParagraphStyle style;
      style.name = name;
      sheets.paragraph.push_back(std::move(style));
    }
    sheets.character.push_back(doc::CharacterStyle{.name = "Folio", .based_on = std::nullopt, .chars = {}, .shortcut = ""});
  }
  doc::TocEntry chapter = doc::TocEntry::make("Heads/Chapter", 1);
  chapter.entry_style = "Entry";
  chapter.page_number = doc::TocPageNumber::before;
  chapter.separator = "^ .";
  chapter.page_number_style = "Folio";
  chapter.separator_style = "Folio";
  chapter.sort = true;
  // This entry leaves its styles unset and switches its page number off, against the chapter
  // entry, which sets nearly every field. Between them they cover stated and unstated values.
  doc::TocEntry plain = doc::TocEntry::make("[Basic Paragraph]", 2);
  plain.page_number = doc::TocPageNumber::none;
  doc::Toc toc;
  toc.story = d.stories->begin()->first;
  toc.title = "Contents";
  toc.entries = {chapter, plain};
  toc.page_numbers = true;
  toc.create_bookmarks = true;
  // Takes the document by value, so one case cannot leave its table of contents behind for the
  // next. An empty result means either a failed export, which is recorded as a failure, or a
  // package that came back without a table of contents.
  const auto read = [](doc::Document doc, const doc::Toc& written) -> std::optional<doc::Toc> {
    doc.toc = written;
    auto bytes = export_idml_with(doc, {});
    EXPECT_TRUE(bytes) << bytes.error();
    if (!bytes) return std::nullopt;
    Reimported back = reimported(*bytes);
    // The import gives stories its own numbers. With a single story the target is certain, so the
    // number is checked against it and then set back to the written one, which lets the whole
    // struct be compared with ==.
    if (back.document.toc && back.document.stories->size() == 1) {
      EXPECT_EQ(back.document.toc->story, back.document.stories->begin()->first);
      back.document.toc->story = written.story;
    }
    return back.document.toc;
  };
  EXPECT_EQ(read(d, toc), toc);
  doc::Toc titled = toc;
  titled.title_style = "Contents Head";
  titled.create_bookmarks = false;
  EXPECT_EQ(read(d, titled), titled);
  // Page numbers switched off for the whole table come back as off for every entry.
  doc::Toc unnumbered = toc;
  unnumbered.page_numbers = false;
  doc::Toc expected = toc;
  // The expected value starts from the numbered table, so its page_numbers stays true. Only the
  // entries change: the chapter's "before" becomes "none", while its separator and styles are
  // kept.
  for (doc::TocEntry& e : expected.entries) e.page_number = doc::TocPageNumber::none;
  EXPECT_EQ(read(d, unnumbered), expected);
  // The title and entry styles left unset name "TOC Title" and "TOC Level 2"; without those styles
  // in the document they still read back unset.
  doc::Document bare = d;
  for (const char* name : {"TOC Title", "TOC Level 1", "TOC Level 2"}) {
    auto& paragraph = bare.styles.make_mut().paragraph;
    // erase needs a valid position, so each name must be present; all three were added at the top
    // of the test. The copy is changed through make_mut, which leaves the styles of d as they
    // were, and the size check below relies on that.
    paragraph.erase(std::ranges::find(paragraph, std::string(name), &doc::ParagraphStyle::name));
  }
  ASSERT_EQ(bare.styles->paragraph.size() + 3, d.styles->paragraph.size());
  EXPECT_EQ(read(bare, toc), toc);
  // A table of contents whose story is gone is not written.
  doc::Toc orphan = toc;
  orphan.story = doc::StoryId{999999};
  // The export itself must still succeed, since the helper records a failure otherwise. Only the
  // table of contents is dropped, not the package.
  EXPECT_EQ(read(d, orphan), std::nullopt);
}

TEST(IdmlExportStyles, ObjectStylesReadBackWithEachSettingTheirFlagsSwitchOn) {
  doc::NewDocument setup;
  setup.primary_text_frame = true;
  doc::Document d = doc::make_document(setup);
  doc::ObjectStyle boxed;
  boxed.name = "Frames/Boxed";
  boxed.fill = doc::Fill::of_swatch("[Registration]");
  boxed.fill->tint = 0.5f;
  doc::Stroke edge;
  edge.weight = 2.5;
  edge.swatch = "[Black]";
  edge.tint = 0.75f;
  edge.join = doc::Join::round;
  boxed.stroke = edge;
  doc::ObjectStyle shadowed;
  shadowed.name = "Frames/Boxed/Shadowed";
  // Shadowed sets its effects and nothing else. Its fill and stroke must come back unset, not
  // filled in from Boxed, because the loop below compares the style's own fields.
  shadowed.based_on = "Frames/Boxed";
  doc::Effects fx;
  fx.drop_shadow.on = true;
  fx.drop_shadow.size = 3;
  fx.drop_shadow.opacity = 0.5f;
  shadowed.effects = fx;
  doc::ObjectStyle captions;
  captions.name = "Captions";
  captions.paragraph_style = "[Basic Paragraph]";
  doc::TextFrameOptions two;
  two.columns = 2;
  two.gutter = 9;
  two.inset = {1, 2, 3, 4};
  captions.text_frame = two;
  doc::ObjectStyle plain;
  // Has no settings at all, so it shows that a setting whose flag is off reads back as unset and
  // not as a default value.
  plain.name = "Plain";
  for (auto* o : {&boxed, &shadowed, &captions, &plain}) d.styles.make_mut().object.push_back(*o);
  auto bytes = export_idml_with(d, {});
  ASSERT_TRUE(bytes) << bytes.error();
  const Reimported back = reimported(*bytes);
  EXPECT_TRUE(back.report.empty()) << fmt::format("{}", fmt::join(back.report, "\n"));
  for (const doc::ObjectStyle& ours : d.styles->object) {
    const auto found = std::ranges::find(back.document.styles->object, ours.name, &doc::ObjectStyle::name);
    ASSERT_NE(found, back.document.styles->object.end()) << ours.name;
    EXPECT_EQ(found->based_on, ours.based_on) << ours.name;
    EXPECT_EQ(found->fill, ours.fill) << ours.name;
    // A stroke of no colour is written at weight 0, as page items' are: it draws nothing either way.
    if (ours.stroke && ours.stroke->is_none())
      EXPECT_TRUE(found->stroke && found->stroke->is_none()) << ours.name;
    else
      EXPECT_EQ(found->stroke, ours.stroke) << ours.name;
    EXPECT_EQ(found->paragraph_style, ours.paragraph_style) << ours.name;
    EXPECT_EQ(found->text_frame, ours.text_frame) << ours.name;
    // ASSERT, because the lines below dereference both optionals; they may do so only once both
    // sides are known to agree on having effects.
    ASSERT_EQ(found->effects.has_value(), ours.effects.has_value()) << ours.name;
    if (ours.effects) {
      const doc::DropShadow &a = found->effects->drop_shadow, &b = ours.effects->drop_shadow;
      EXPECT_EQ(a.on, b.on);
      EXPECT_EQ(a.size, b.size);
      EXPECT_EQ(a.opacity, b.opacity);
      EXPECT_NEAR(a.distance, b.distance, 1e-9);
    }
  }
}

using IdmlExportStylesChecked = ExportFolder;

TEST_F(IdmlExportStylesChecked, WithTheStylesPartEveryStyleARangeNamesResolves) {
  doc::NewDocument setup;
  setup.primary_text_frame = true;
  doc::Document d = styled();
  {
    // The styles are first copied into a document that has a primary text frame, and that document
    // then replaces d. The frame is needed because the story edited below must be placed
    // somewhere.
    doc::Document framed = doc::make_document(setup);
    framed.styles = d.styles;
    d = std::move(framed);
  }
  // The binding refers to the entry inside the document's own map, so assigning to story further
  // down replaces the document's story.
  auto& [id, story] = *d.stories.make_mut().begin();
  doc::ParaFormat title;
  title.style = "Heads/Chapter/Title";
  doc::ParaFormat basic;
  doc::CharFormat loud;
  loud.style = "Accents/Strong/Loud";
  // The runs' lengths: "Title\n" and "Text".
  auto made = doc::Story::from_parts(id, "Title\nText", {title, basic}, {{6, loud}, {4, doc::CharFormat{}}});
  ASSERT_TRUE(made) << made.error();
  // The rebuilt story is given the old one's frames, and this has to happen before the next line
  // overwrites that story.
  made->frames = story->frames;
  story = base::Shared<doc::Story>(std::move(*made));
  const ExportOptions options;
  Ex ex(d, options);
  std::vector<Part> parts = build(ex);
  // Only the text of the styles part is set again, using the same context that built the other
  // parts, so the references in them and the styles come from one source.
  for (Part& part : parts)
    if (part.name == "Resources/Styles.xml") part.text = styles_part(ex);
  auto bytes = pack(parts);
  ASSERT_TRUE(bytes) << bytes.error();
  const std::string path = save(*bytes);
  const test_tools::ToolRun checked = test_tools::run_command("/usr/bin/python3 " VT_IDML_CHECKER " " + test_tools::shell_quote(path));
  // The status is checked before the output is parsed. Problems with the package are read from the
  // JSON report, and each becomes a failure of its own below.
  ASSERT_EQ(checked.status, 0) << checked.out;
  const auto report = json::parse(checked.out);
  ASSERT_TRUE(report) << checked.out;
  // The frame's object style resolves too, now that object styles are in the part.
  for (const auto& p : (*report)["problems"]) ADD_FAILURE() << p.get<std::string>();
}

}  // namespace
}  // namespace vt::idml::exporter
