// Story text and character formatting written by the export and read back by the import.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/json.h"
#include "base/tests/tool_run.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "base/utf8.h"
#include "doc/anchored.h"
#include "doc/mark_records.h"
#include "doc/new_document.h"
#include "doc/otf.h"
#include "geom/shapes.h"
#include "idml/export/char_attrs.h"
#include "idml/export/context.h"
#include "idml/export/designmap.h"
#include "idml/export/entry.h"
#include "idml/export/stories.h"
#include "idml/export/parts.h"
#include "idml/import/char_attrs.h"
#include "idml/package/package.h"
#include "idml/tests/export_kit.h"
#include "idml/values/format.h"
#include "idml/xml/parse.h"
#include "idml/xml/write.h"
#include "render/renderer.h"

namespace vt::idml::exporter {
namespace {

using A = doc::CharAttr;
using Bytes = std::vector<std::uint8_t>;
namespace json = base::json;

// Records are compared as compact JSON text, so a failed comparison prints both records in full
// instead of a bare mismatch.
std::string compact(const doc::CharAttrs& a) { return json::to_text(a, json::Style::compact); }

/// The record written onto a range and read back by the import's reader, with the swatches and
/// conditions resolved as the import resolves the package's.
struct Trip {
  // The member order matters: ex is built from d and options, and members are initialised in the
  // order they are declared, so both have to stand above it.
  doc::Document d = doc::make_document({});
  ExportOptions options;
  Ex ex{d, options};
  // Maps a condition's self reference to its name, the direction the reader needs. back() adds to
  // it on each call, so entries from earlier records stay.
  std::unordered_map<std::string, std::string> conditions;

  // Writes the record as attributes on the range plus child property elements, joins the two,
  // passes the result through XML text and hands the parsed element to the import's reader. What
  // comes back therefore depends on the writer, the serialiser, the parser and the reader
  // together.
  doc::CharAttrs back(const doc::CharAttrs& a) {
    xml::El range = xml::El::make("CharacterStyleRange");
    std::vector<xml::El> props;
    char_attrs(ex, range, props, a);
    range = with_props(std::move(range), std::move(props));
    // Through the XML text, as a package carries it.
    xml::El read = [&] {
      // EXPECT is used here because an ASSERT returns without a value, which a lambda returning an
      // element can't do. A failed parse gives an empty element, so the caller's comparison still
      // runs and nothing is dereferenced.
      const std::string text = xml::document(range);
      auto parsed = xml::parse(text);
      EXPECT_TRUE(parsed) << text;
      return parsed ? std::move(*parsed) : xml::El();
    }();
    // A record without conditions yields an empty list, so nothing is registered. The conditional
    // produces a temporary list, which the range-for keeps alive for the whole loop.
    for (const std::string& name : a.conditions() ? *a.conditions() : doc::Texts{})
      conditions.insert_or_assign(condition_self(name), name);
    // ex.swatches goes from name to self reference, so resolving a reference back to its name
    // means searching the values. An unknown reference gives nullopt. The refs hold this and a
    // pointer to conditions, which is fine for an object that ends with the call.
    const import::CharRefs refs{[this](std::string_view r) -> std::optional<std::string> {
                                  for (const auto& [name, self] : ex.swatches)
                                    if (self == r) return name;
                                  return std::nullopt;
                                },
                                nullptr, &conditions};
    return import::read_char_attrs(read, refs);
  }
};

/// A value of the key's type that the row's reader keeps, and the automatic state besides where
/// the type has one.
std::vector<doc::CharAttrs> samples(const import::CharRow& row) {
  // visit_attr turns the row's runtime key into the compile-time K, so the branches can pick
  // samples by the attribute's C++ type and then, where one type serves several meanings, by the
  // row's rule. A type or rule with no branch adds nothing; unless another record carries its key,
  // the coverage check in the table test then names it.
  std::vector<doc::CharAttrs> out;
  doc::visit_attr<A, doc::k_char_attr_count>(row.key, [&]<A K>(doc::CharAttrTag<K>) {
    using T = doc::CharAttrType<K>;
    // Each sample sets just this one attribute, so a difference after the trip points at a single
    // row.
    const auto add = [&](T v) { out.push_back(doc::CharAttrs{}.set<K>(std::move(v))); };
    if constexpr (std::is_same_v<T, double>) {
      // Scales and fractions are stored as factors: 1.25 under the percent rule, 0.25 under the
      // fraction rule. Other doubles get 3.5.
      if (row.rule == import::CharRule::percent) add(1.25);
      else if (row.rule == import::CharRule::fraction) add(0.25);
      else add(3.5);
    } else if constexpr (std::is_same_v<T, float>) {
      add(0.3f);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
      add(3);
    } else if constexpr (std::is_same_v<T, bool>) {
      // The emphasis switch is held to whole records below.
      if (row.rule == import::CharRule::kenten_kind) return;
      // Both states are tried because a writer that treated false as unset would pass with true
      // alone.
      add(true);
      add(false);
    } else if constexpr (std::is_same_v<T, doc::OptNumber>) {
      add(2.5);
      // A set attribute holding nullopt is a state of its own, distinct from an attribute that
      // isn't set, and has to survive as such.
      add(std::nullopt);
    } else if constexpr (std::is_same_v<T, doc::OptSingle>) {
      add(0.3f);
      add(std::nullopt);
    } else if constexpr (std::is_same_v<T, doc::Leading>) {
      add(doc::Leading::points(15));
      add(doc::Leading::automatic());
    } else if constexpr (std::is_same_v<T, doc::Kerning>) {
      // The three named modes are tried beside manual values, and manual(0) is included so that a
      // zero amount isn't taken for no kerning or for a missing value.
      for (const doc::Kerning k : {doc::Kerning::metrics(), doc::Kerning::optical(), doc::Kerning::none(),
                                   doc::Kerning::manual(-20), doc::Kerning::manual(0)})
        add(k);
    } else if constexpr (std::is_enum_v<T>) {
      add(static_cast<T>(1));
    } else if constexpr (std::is_same_v<T, std::string>) {
      // All these attributes are plain strings to the compiler, so the rule decides which kind of
      // name is tried. Where an empty string is added too, it is a stored value that must come
      // back as empty rather than vanish.
      switch (row.rule) {
        case import::CharRule::swatch: add("[Registration]"); break;
        case import::CharRule::text_or_swatch:
          add("[Black]");
          add("");
          break;
        case import::CharRule::kenten_font:
        case import::CharRule::kenten_style:
          add("Kozuka Mincho");
          add("");
          break;
        case import::CharRule::language: add("German: 2006 Reform"); break;
        default: add("Source Sans 3 Light"); break;
      }
    } else if constexpr (std::is_same_v<T, doc::Texts>) {
      // The second name holds a colon and a percent sign, characters that a reference has to
      // escape, so it checks that condition_self gives the same key the writer puts in the XML.
      // Other rows with a list of texts get no sample here; the OpenType features have their own
      // below.
      if (row.rule == import::CharRule::conditions) add({"Draft", "Print: 100%"});
    }
  });
  return out;
}

// The rows whose rule writes a group of attributes are held to records the reader gives back
// whole; their keys join the covered set below.
doc::CharAttrs features_sample() {
  // The feature list gathers several kinds of setting in one attribute: a feature on, a feature
  // off, a figure style and stylistic sets. They are built with the otf helpers so the list has
  // the form the model itself produces, which the text comparison depends on.
  doc::Texts f;
  doc::otf::set(f, "dlig", true);
  doc::otf::set(f, "calt", false);
  EXPECT_TRUE(doc::otf::set_figures(f, "proportionalOldstyle"));
  doc::otf::set_stylistic_sets(f, 5);
  return doc::CharAttrs{}.set_otf_features(f);
}

doc::CharAttrs ruby_sample() {
  // Besides ordinary values the record holds an empty font style, an empty stroke and nullopt for
  // the stroke tint and weight. These are set attributes, so the comparison fails if the writer or
  // reader drops them.
  doc::CharAttrs a;
  a.set_ruby("かな");
  a.set_ruby_type(doc::RubyType::per_character);
  a.set_ruby_alignment(static_cast<doc::RubyAlignment>(2));
  a.set_ruby_position(doc::RubyPosition::below_left);
  a.set_ruby_x_offset(1.5).set_ruby_y_offset(-2);
  a.set_ruby_font("Kozuka Gothic").set_ruby_font_style("");
  a.set_ruby_font_size(6.0).set_ruby_x_scale(0.9).set_ruby_y_scale(1.1);
  a.set_ruby_open_type_pro(false).set_ruby_auto_tcy_digits(2).set_ruby_auto_tcy_include_roman(true);
  a.set_ruby_auto_tcy_auto_scale(false).set_ruby_overhang(true);
  a.set_ruby_overhang_amount(static_cast<doc::RubyOverhang>(2));
  a.set_ruby_parent_spacing(static_cast<doc::RubyParentSpacing>(1));
  a.set_ruby_auto_align(false).set_ruby_auto_scaling(true).set_ruby_scaling_min(0.75);
  a.set_ruby_fill("[Registration]").set_ruby_stroke("");
  a.set_ruby_fill_tint(0.5f).set_ruby_stroke_tint(std::nullopt).set_ruby_stroke_weight(std::nullopt);
  a.set_ruby_overprint_fill(static_cast<doc::AdornmentOverprint>(1));
  a.set_ruby_overprint_stroke(static_cast<doc::AdornmentOverprint>(2));
  return a;
}

TEST(IdmlExportCharAttrs, EveryRowOfTheImportTableReadsBackWhatItWrites) {
  Trip t;
  // Collects the attributes that some case has set, and is compared with the whole model at the
  // end.
  std::set<A> covered;
  std::vector<doc::CharAttrs> cases;
  for (const import::CharRow& row : import::char_rows())
    for (doc::CharAttrs& a : samples(row)) cases.push_back(std::move(a));
  cases.push_back(features_sample());
  cases.push_back(ruby_sample());
  // Emphasis marks: the kind with its own mark, a custom character, and the sesame dot of the
  // plain switch.
  cases.push_back(doc::CharAttrs{}.set_kenten(true).set_kenten_kind(doc::KentenKind::white_triangle).set_kenten_character("\u25B3"));
  cases.push_back(doc::CharAttrs{}.set_kenten(true).set_kenten_kind(doc::KentenKind::custom).set_kenten_character("※"));
  cases.push_back(doc::CharAttrs{}.set_kenten(true).set_kenten_kind(doc::KentenKind::sesame_dot).set_kenten_character("\uFE45"));
  // Switched off with an empty character is still a record with two set attributes, unlike the
  // wholly empty one that follows.
  cases.push_back(doc::CharAttrs{}.set_kenten(false).set_kenten_character(""));
  // Unset writes nothing.
  cases.emplace_back();
  for (const doc::CharAttrs& a : cases) {
    // The comparison works both ways: an attribute lost on the trip fails, and so does one the
    // reader adds that the record never set. Being an EXPECT, it lets the remaining cases run and
    // the coverage go on filling.
    EXPECT_EQ(compact(t.back(a)), compact(a));
    // keys() gives names, so each is searched in k_char_attr_keys, and its index there is the
    // value of the enumerator.
    for (const std::string_view key : a.keys())
      for (std::size_t i = 0; i < doc::k_char_attr_count; ++i)
        if (doc::k_char_attr_keys[i] == key) covered.insert(static_cast<A>(i));
  }
  // Every attribute of the model but the two written elsewhere (the tracked change as a `Change`,
  // the tag by the structure) goes through a row and back.
  std::vector<std::string_view> missing;
  // An attribute added to the model without a row in the import table, or without a sample that
  // sets it, ends up in this list and fails the test by name.
  for (std::size_t i = 0; i < doc::k_char_attr_count; ++i)
    if (const A key = static_cast<A>(i); key != A::change && key != A::xml_tag && !covered.contains(key))
      missing.push_back(doc::key_of(key));
  EXPECT_TRUE(missing.empty()) << fmt::format("{}", fmt::join(missing, ", "));
}

TEST(IdmlExportCharAttrs, EmphasisSwitchedOffStaysOffWhateverKindOrCharacterIsStored) {
  Trip t;
  const doc::CharAttrs off_custom = doc::CharAttrs{}.set_kenten(false).set_kenten_character("※");
  const doc::CharAttrs off_kind = doc::CharAttrs{}.set_kenten(false).set_kenten_kind(doc::KentenKind::custom).set_kenten_character("※");
  // The first record stores a character without a kind and the second stores the custom kind as
  // well. In both, the switch has to win over what is stored.
  for (const doc::CharAttrs& a : {off_custom, off_kind}) {
    xml::El range = xml::El::make("CharacterStyleRange");
    std::vector<xml::El> props;
    char_attrs(t.ex, range, props, a);
    // Off is written out as an explicit kind, not left out, so that the range can override a style
    // that turns emphasis on.
    EXPECT_EQ(attr(range, "KentenKind"), "None");
    EXPECT_EQ(attr(range, "KentenCustomCharacter"), "<absent>");
    const doc::CharAttrs back = t.back(a);
    // The switch must be present in the record before its value is read. The rest of the record
    // isn't compared, because the stored kind and character are not written and so can't return.
    ASSERT_TRUE(back.kenten());
    EXPECT_FALSE(*back.kenten());
  }
  // A kind after a custom character drops the character.
  xml::El range = xml::El::make("CharacterStyleRange");
  std::vector<xml::El> props;
  char_attrs(t.ex, range, props, doc::CharAttrs{}.set_kenten_character("※").set_kenten_kind(doc::KentenKind::bullseye));
  EXPECT_EQ(attr(range, "KentenCustomCharacter"), "<absent>");
}

TEST(IdmlExportCharAttrs, FontsAreNotedWithTheirStylesAndCompositeFontsByReference) {
  Trip t;
  doc::CompositeFont mix;
  mix.name = "Mincho: Mix";
  // The composite font joins the document after Trip has built ex, so the test relies on the name
  // being looked up in the document when the attributes are written.
  t.d.styles.make_mut().composite_fonts.push_back(mix);
  const auto props_of = [&](const doc::CharAttrs& a) {
    xml::El range = xml::El::make("CharacterStyleRange");
    std::vector<xml::El> props;
    char_attrs(t.ex, range, props, a);
    return xml::document(with_props(std::move(range), std::move(props)));
  };
  // A composite font is written as an object reference rather than a plain family name, and the
  // colon in its name is escaped: "Mincho: Mix" becomes "Mincho%3a Mix".
  EXPECT_NE(props_of(doc::CharAttrs{}.set_font_family("Mincho: Mix")).find(
                R"(<AppliedFont type="object">CompositeFont/Mincho%3a Mix</AppliedFont>)"),
            std::string::npos);
  (void)props_of(doc::CharAttrs{}.set_font_family("Source Serif 4"));
  (void)props_of(doc::CharAttrs{}.set_font_family("Source Serif 4").set_font_style("Bold"));
  (void)props_of(doc::CharAttrs{}.set_ruby_font("Kozuka Gothic").set_ruby_font_style("B"));
  // The calls above are made for what they note in ex.fonts. A family without a style counts as
  // Regular, so Source Serif 4 gathers Regular from the first call and Bold from the second. A
  // ruby font is noted like any other, while the composite font is absent.
  const std::map<std::string, std::set<std::string>> expected{{"Kozuka Gothic", {"B"}},
                                                              {"Source Serif 4", {"Bold", "Regular"}}};
  EXPECT_EQ(t.ex.fonts, expected);
}


// The bytes that stand in the story text for a mark of this kind. The data behind the mark, such
// as a note or an anchor, sits in a separate list of the story.
std::string mark(doc::MarkKind k) { return std::string(doc::mark_bytes(k)); }
std::string ch(char32_t c) { return base::utf8::encode(c); }

doc::CharFormat styled(std::string style, doc::CharAttrs over = {}) { return {std::move(style), std::move(over)}; }

/// One page whose frame shows a story with formatted runs, special characters, a footnote, a
/// text anchor and a cross-reference to it, an index reference, a variable, a page break, an
/// empty paragraph set larger than its neighbours and tracked changes.
doc::Document storied() {
  doc::NewDocument setup;
  // The primary text frame gives the new document the story and frame that are reused below;
  // taking the first story depends on it.
  setup.primary_text_frame = true;
  doc::Document d = doc::make_document(setup);
  // Declared in the document because a run below applies this condition by name.
  d.conditions.push_back({"Print copy", {10, 20, 30}, true});
  auto& stories = d.stories.make_mut();
  auto& [id, shared] = *stories.begin();
  // Copied before the story is replaced: the new story is built from text and formats alone and
  // would otherwise belong to no frame.
  const std::vector<doc::ItemId> frames = shared->frames;
  // Each piece becomes one character run. The cross-reference stands before the anchor it points
  // to, so the import has to resolve a target it meets later in the text.
  std::vector<std::pair<std::string, doc::CharFormat>> pieces{
      {"Héllo ", styled("[None]")},
      {"world", styled("[None]", doc::CharAttrs{}.set_font_style("Bold").set_size(14).set_fill("[Registration]"))},
      {" page " + ch(doc::k_page_number) + ch(doc::k_indent_to_here) + " & <" + mark(doc::MarkKind::footnote) + " end",
       styled("[None]")},
      // Line feeds formatted apart from the text before them: the second is all an empty
      // paragraph holds, and sets its height.
      {"\n\n", styled("[None]", doc::CharAttrs{}.set_size(30))},
      {"See " + mark(doc::MarkKind::xref) + " at ", styled("Emphasis", doc::CharAttrs{}.set_underline(true))},
      {mark(doc::MarkKind::anchor) + "here" + mark(doc::MarkKind::index_ref) + ch(doc::k_first_variable) + "\t" +
           ch(doc::k_page_break) + "\n",
       styled("[None]")},
      {"kept ", styled("[None]", doc::CharAttrs{}.set_conditions({"Print copy"}))},
      {"added", styled("[None]", doc::CharAttrs{}.set_change(doc::ChangeMark::inserted))},
      {"gone\n", styled("[None]", doc::CharAttrs{}.set_change(doc::ChangeMark::deleted))},
      {"last" + ch(doc::k_forced_line_break) + "line", styled("[None]")},
  };
  std::string text;
  std::vector<doc::CharRun> runs;
  for (auto& [t, f] : pieces) {
    text += t;
    // Run lengths are in bytes, not characters: "Héllo " has six characters but counts seven, as é
    // takes two bytes in UTF-8.
    runs.push_back({t.size(), f});
  }
  // The count must match the text. The pieces hold four line feeds, two in the large run, one
  // after the page break and one after "gone", which makes five paragraphs. Index 2 is the one
  // starting with "See"; index 1 is the empty one.
  std::vector<doc::ParaFormat> paras(5);
  paras[2].style = "Body";
  auto story = doc::Story::from_parts(id, text, paras, runs);
  EXPECT_TRUE(story) << story.error();
  story->frames = frames;
  // One record follows for each mark placed in the text: a footnote, an anchor, a cross-reference
  // and an index reference. The 1 in the cross-reference is the id of the anchor beneath the note,
  // so the two have to change together.
  story->notes.emplace_back(doc::Footnote{1, doc::Story::with_text(doc::StoryId{0}, "A note.", doc::ParaFormat{})});
  story->anchors.emplace_back(doc::TextAnchor{1, "here"});
  story->xrefs.emplace_back(doc::CrossRef{1, "Full Paragraph"});
  // Topics and sort keys run in parallel by level: "Alpha" has an empty sort key and "Beta" sorts
  // as "b".
  story->index_refs.emplace_back(doc::IndexRef{{"Alpha", "Beta"}, {"", "b"}, {}});
  // Replaces the story under its existing key; from_parts was given that same id, so key and story
  // agree.
  shared = base::Shared<doc::Story>(std::move(*story));
  return d;
}

Bytes exported(const doc::Document& d) {
  // A failed export is reported here and gives empty bytes, leaving the caller to fail in its own
  // checks.
  auto bytes = export_idml_with(d, {});
  EXPECT_TRUE(bytes) << bytes.error();
  return bytes ? *bytes : Bytes{};
}

const doc::Story& only_story(const doc::Document& d) {
  // The returned reference points into the document, so the caller has to keep that document alive
  // while using it.
  EXPECT_EQ(d.stories->size(), 1u);
  return *d.stories->begin()->second;
}

TEST(IdmlExportStories, TextRunsParagraphsAndMarksReadBackAndWriteTheSameBytesAgain) {
  const doc::Document d = storied();
  const Reimported r = reimported(exported(d));
  // The import must have had nothing to report. The report lines become the failure message.
  EXPECT_TRUE(r.report.empty()) << fmt::format("{}", fmt::join(r.report, "\n"));
  const doc::Story& a = only_story(d);
  const doc::Story& b = only_story(r.document);
  // The next and previous page numbers are written as the page number; the rest is kept exactly.
  EXPECT_EQ(b.text(), a.text());
  // Comparing the runs as text covers their lengths, style names and overrides, so the boundaries
  // between runs must survive as well as the formatting.
  EXPECT_EQ(json::to_text(json::to_value(b.runs()), json::Style::compact),
            json::to_text(json::to_value(a.runs()), json::Style::compact));
  // The count is asserted first because the loop indexes both stories with it.
  ASSERT_EQ(b.para_count(), a.para_count());
  for (std::size_t i = 0; i < a.para_count(); ++i) EXPECT_EQ(b.para_format(i).style, a.para_format(i).style) << i;
  ASSERT_EQ(b.notes.size(), 1u);
  EXPECT_EQ(b.notes[0]->text.text(), "A note.");
  ASSERT_EQ(b.anchors.size(), 1u);
  EXPECT_EQ(b.anchors[0]->name, "here");
  ASSERT_EQ(b.xrefs.size(), 1u);
  // The target is compared with the id of the anchor as read back, not with the original 1, since
  // what matters is that the pair still belongs together.
  EXPECT_EQ(b.xrefs[0]->target, b.anchors[0]->id);
  ASSERT_EQ(b.index_refs.size(), 1u);
  EXPECT_EQ(b.index_refs[0]->topics, a.index_refs[0]->topics);
  EXPECT_EQ(b.index_refs[0]->sort, a.index_refs[0]->sort);
  // The second export is compared with a third one made from its own reimport. The first export
  // isn't part of the comparison, so the test asks that the output settles after one round trip.
  const Bytes second = exported(r.document);
  EXPECT_EQ(exported(reimported(second).document), second);
}


TEST(IdmlExportStories, StoryPagesRenderAsTheyDidBeforeTheRoundTrip) {
  const doc::Document d = storied();
  const Reimported r = reimported(exported(d));
  render::Renderer renderer;
  // Each document has its own cache, so that the layout composed for one can't be handed out for
  // the other and hide a difference.
  compose::cache::Cache ours{compose::cache_seams()}, theirs{compose::cache_seams()};
  ASSERT_EQ(r.document.page_count(), d.page_count());
  for (std::size_t page = 0; page < d.page_count(); ++page) {
    const auto a = renderer.render_page(d, ours, page, false, {}, 0.5);
    const auto b = renderer.render_page(r.document, theirs, page, false, {}, 0.5);
    ASSERT_TRUE(a && b) << page;
    EXPECT_TRUE(a->pixels == b->pixels) << "page " << page;
    // Two blank pages would also be equal, so each page must hold at least one byte that isn't
    // 0xff.
    EXPECT_GT(std::ranges::count_if(a->pixels, [](std::uint8_t v) { return v != 0xff; }), 0) << page;
  }
}

TEST(IdmlExportStories, TheStoryPartIsTheTextOfItsWholeTree) {
  const doc::Document d = storied();
  const doc::Story& story = only_story(d);
  const ExportOptions options;
  // Exporting notes things in the context, fonts for one, so the two ways of writing the story
  // each start from a fresh one.
  Ex streamed(d, options), whole(d, options);
  const Part part = story_part(streamed, story);
  xml::El element = story_el(whole, story);
  // Builds the whole tree in memory: the story element, then its paragraphs moved in as children.
  // Its text is the reference for what story_part wrote.
  for (xml::El& para : story_paras(whole, story)) element.push(std::move(para));
  const xml::El root = pkg_root("Story").child(std::move(element));
  EXPECT_EQ(part.text, xml::document(root));
  // The depth is reported by the part along with its text and has to equal the depth measured on
  // the full tree.
  EXPECT_EQ(part.depth, open_depth(root));
  // This marker text must not be left in the finished part. The equality above wouldn't notice it
  // if both ways of writing contained it.
  EXPECT_EQ(part.text.find("ParagraphsGoHere"), std::string::npos);
}

// Items anchored in text: inline, above the line and custom, each with its settings.
TEST(IdmlExportStories, AnchoredItemsReadBackWithTheirPositions) {
  doc::Document d = storied();
  auto& story = d.stories.make_mut().begin()->second.make_mut();
  doc::AnchorPosition::Custom custom;
  // The two axes get different references, and offsets of different size and sign, so that
  // swapping x and y or losing a sign shows up.
  custom.x_relative = doc::AnchorRelative::text_frame;
  custom.y_relative = doc::AnchorRelative::page_margin;
  custom.x_offset = 6;
  custom.y_offset = -4;
  custom.object_point = 2;
  custom.ref_point = 0;
  custom.keep_within_column = true;
  const std::vector<doc::AnchorPosition> positions{
      {doc::AnchorPosition::Inline{-3}},
      {doc::AnchorPosition::AboveLine{doc::AnchorAlign::center, 4, 5}},
      {custom},
  };
  // Objects go in at 3, 7 and 11, in rising order, so the story's object list follows the order of
  // positions and the two can be compared by index.
  std::size_t at = 3;
  for (const doc::AnchorPosition& position : positions) {
    doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.layers.front().id, doc::Shape::rectangle,
                                     geom::shapes::rectangle({0, 0, 20, 10}));
    story.insert_object(at, base::Shared<doc::AnchoredObject>(doc::AnchoredObject::make(std::move(item), position)));
    at += 4;
  }
  const Reimported r = reimported(exported(d));
  EXPECT_TRUE(r.report.empty()) << fmt::format("{}", fmt::join(r.report, "\n"));
  const doc::Story& back = only_story(r.document);
  EXPECT_EQ(back.text(), story.text());
  ASSERT_EQ(back.objects.size(), positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    EXPECT_EQ(back.objects[i]->position, positions[i]) << i;
    // The size is checked apart from the position, against the object in the source story.
    EXPECT_EQ(back.objects[i]->size(), story.objects[i]->size()) << i;
  }
}

// Anchor ids hold the issuing story in their upper bits: past story 255 they pass 32 bits, and the
// destination and the hyperlink naming it must still write one key.
TEST(IdmlExportStories, AnchorNumbersPast32BitsKeepOneKeyOnDestinationAndHyperlink) {
  doc::Document d = storied();
  // 300 shifted left by 24 bits plus 7 is 5033164807, above the 32-bit limit of 4294967296. Cut to
  // 32 bits it would become 738197511, so a narrowing on either side shows as a wrong key.
  const std::uint64_t big = (std::uint64_t{300} << 24) + 7;
  auto& story = d.stories.make_mut().begin()->second.make_mut();
  // The anchor's id and the cross-reference's target are changed together, as the target is
  // matched by id.
  story.anchors[0].make_mut().id = big;
  story.xrefs[0].make_mut().target = big;
  const Bytes bytes = exported(d);
  auto package = Package::open(bytes);
  ASSERT_TRUE(package);
  std::string destination, hyperlink;
  // The two elements live in different parts: the hyperlink in the design map, its destination in
  // the story's own part. Each part is paired with the string that receives its key.
  for (const auto& [name, key] : {std::pair{std::string("designmap.xml"), &hyperlink},
                                  std::pair{story_entry(story.id), &destination}}) {
    const auto part = package->part(name);
    // Two things are checked: that the lookup succeeded and that the part exists.
    ASSERT_TRUE(part && *part) << name;
    const auto root = xml::parse(std::string_view(reinterpret_cast<const char*>((*part)->data()), (*part)->size()));
    ASSERT_TRUE(root) << name;
    // A depth-first walk with an explicit stack finds the element at whatever depth it sits. The
    // stack holds pointers into root, which isn't changed during the walk.
    std::vector<const xml::El*> stack{&*root};
    while (!stack.empty()) {
      const xml::El* e = stack.back();
      stack.pop_back();
      if (e->local() == "Hyperlink" || e->local() == "HyperlinkTextDestination")
        *key = std::string(e->get("DestinationUniqueKey").value_or(""));
      for (const xml::El& c : e->elements()) stack.push_back(&c);
    }
  }
  EXPECT_EQ(destination, std::to_string(big));
  EXPECT_EQ(hyperlink, std::to_string(big));
  const Reimported r = reimported(bytes);
  const doc::Story& back = only_story(r.document);
  ASSERT_EQ(back.xrefs.size(), 1u);
  EXPECT_EQ(back.xrefs[0]->target, back.anchors[0]->id);
}

// Tables have no writer yet: a table is left out and the text around it reads back.
TEST(IdmlExportStories, AStoryOpeningWithATableKeepsItAndTheRestOfItsText) {
  doc::Document d = storied();
  auto& story = d.stories.make_mut().begin()->second.make_mut();
  // The table goes in at the very start of the text, so the story opens with it and the original
  // text follows.
  ASSERT_TRUE(story.insert_table(0, doc::Table::make(d.alloc(), 2, 2, 0, 0, 200)));
  const Reimported r = reimported(exported(d));
  const doc::Story& back = only_story(r.document);
  EXPECT_EQ(back.text(), story.text());
  ASSERT_EQ(back.tables.size(), 1u);
  // The table has to be attached to the first paragraph, and the pointer is asserted before its
  // row and column counts are read.
  ASSERT_NE(back.para_table(0), nullptr);
  EXPECT_EQ(back.para_table(0)->nrows(), 2u);
  EXPECT_EQ(back.para_table(0)->ncols(), 2u);
}

// Each block as "type|text|delimiter|include".
doc::TabStop stop(double at, doc::TabAlign align = doc::TabAlign::left) {
  doc::TabStop t;
  t.position = at;
  t.align = align;
  return t;
}

// The package has no list tab: a list paragraph's list tab travels as an extra tab stop, on the
// style that sets it and on paragraphs whose own settings change it, so the labels' tabs land where
// they did; a paragraph that stops being a list drops the stop it would inherit.
TEST(IdmlExportStories, AListTabTravelsAsATabStopAndTheLabelsStayPut) {
  doc::NewDocument setup;
  setup.primary_text_frame = true;
  doc::Document d = doc::make_document(setup);
  doc::TabStop at100;
  at100.position = 100.0;
  {
    auto& styles = d.styles.make_mut();
    doc::ParagraphStyle steps;
    steps.name = "Steps";
    // The style has a list tab at 40 and an ordinary stop at 100, so the exported style should
    // hold stops at 40 and 100.
    steps.para.set_list_type(doc::ListType::numbers).set_list_tab(40.0).set_tabs({at100});
    styles.paragraph.push_back(std::move(steps));
    doc::ParagraphStyle plain;
    plain.name = "Plain";
    styles.paragraph.push_back(std::move(plain));
  }
  std::vector<doc::ParaFormat> paras(5);
  paras[0].style = "Steps";
  paras[1].style = "Plain";
  // The list settings are the paragraph's own here, as its style has none, so the extra stop at 30
  // has to be written on the paragraph.
  paras[1].para.set_list_type(doc::ListType::bullets).set_list_tab(30.0);
  paras[2].style = "Steps";
  // Still based on Steps but no longer a list: it must not pick up the stop at 40 that the
  // exported style now carries, so its own stops have to be written as 100 alone.
  paras[2].para.set_list_type(doc::ListType::none);
  paras[3].style = "Steps";
  // Its own stops replace the inherited stop at 100, and one of them already stands at the list
  // tab, so 40 must appear once.
  paras[3].para.set_tabs({stop(40.0)});
  paras[4].style = "Steps";
  const std::string text = "First\tat 100\nA bullet\nNot a list\tat 100\nStop at 40\tx\nSecond\tat 100";
  {
    auto& stories = d.stories.make_mut();
    auto& [id, shared] = *stories.begin();
    // Four line feeds give the five paragraphs that paras describes, and a single run spans the
    // whole text.
    auto story = doc::Story::from_parts(id, text, paras, {{text.size(), doc::CharFormat{}}});
    ASSERT_TRUE(story) << story.error();
    story->frames = shared->frames;
    shared = base::Shared<doc::Story>(std::move(*story));
  }
  const Reimported r = reimported(exported(d));
  EXPECT_TRUE(r.report.empty()) << fmt::format("{}", fmt::join(r.report, "\n"));
  const doc::Styles& styles = *r.document.styles;
  const auto positions = [](const doc::TabStops& tabs) {
    std::vector<double> out;
    for (const doc::TabStop& t : tabs) out.push_back(t.position);
    return out;
  };
  EXPECT_EQ(positions(styles.resolve_para_style("Steps").first.tabs), (std::vector<double>{40.0, 100.0}));
  const doc::Story& back = only_story(r.document);
  ASSERT_EQ(back.para_count(), 5u);
  // These are the resolved stops, style and paragraph together, in the order of the paragraphs
  // above.
  const std::vector<std::vector<double>> want = {{40.0, 100.0}, {30.0}, {100.0}, {40.0}, {40.0, 100.0}};
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(positions(styles.resolve_para(back.para_format(i)).first.tabs), want[i]) << "paragraph " << i;
  // The first paragraph's own record stays without tab stops: the style carries the extra one.
  EXPECT_FALSE(back.para_format(0).para.has(doc::ParaAttr::tabs));

  render::Renderer renderer;
  compose::cache::Cache ours{compose::cache_seams()}, theirs{compose::cache_seams()};
  // Equal positions alone don't prove that the labels stay put, so the page is also drawn from
  // both documents and compared pixel by pixel.
  const auto a = renderer.render_page(d, ours, 0, false, {}, 1.0);
  const auto b = renderer.render_page(r.document, theirs, 0, false, {}, 1.0);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->pixels == b->pixels) << "the page draws as before the round trip";
}

// A list tab becomes a stop only for a list whose tab is a finite position, not negative, where no
// stop stands already; a record that touches neither the list nor the stops is left alone.
TEST(IdmlExportStories, OnlyAUsableListTabIsFoldedIntoTheStops) {
  // Builds the settings as they stand after styles are resolved, which is the form list_tab_stop
  // judges.
  const auto resolved = [](doc::ListType type, std::optional<double> tab, doc::TabStops tabs) {
    doc::ParaProps p;
    p.list_type = type;
    p.list_tab = tab;
    p.tabs = std::move(tabs);
    return p;
  };
  const doc::TabStops none;
  EXPECT_EQ(list_tab_stop(resolved(doc::ListType::numbers, 12.0, none)), 12.0);
  // Zero is a usable position; the bound is on negative values.
  EXPECT_EQ(list_tab_stop(resolved(doc::ListType::bullets, 0.0, none)), 0.0);
  EXPECT_EQ(list_tab_stop(resolved(doc::ListType::none, 12.0, none)), std::nullopt);
  EXPECT_EQ(list_tab_stop(resolved(doc::ListType::numbers, std::nullopt, none)), std::nullopt);
  EXPECT_EQ(list_tab_stop(resolved(doc::ListType::numbers, -0.5, none)), std::nullopt);
  EXPECT_EQ(list_tab_stop(resolved(doc::ListType::numbers, std::nan(""), none)), std::nullopt);
  // A stop 5e-7 away counts as standing at the same place, so none is added, while one 2e-6 away
  // is a different stop. The tolerance lies between the two.
  EXPECT_EQ(list_tab_stop(resolved(doc::ListType::numbers, 12.0, {stop(12.0 + 5e-7)})), std::nullopt);
  EXPECT_EQ(list_tab_stop(resolved(doc::ListType::numbers, 12.0, {stop(12.0 + 2e-6)})), 12.0);
  doc::ParaAttrs untouched;
  untouched.set_space_before(6.0);
  const doc::ParaProps list = resolved(doc::ListType::numbers, 12.0, none);
  // The resolved settings do have a usable list tab at 12, yet the record sets just the space
  // before, so it has to come back unchanged and without stops of its own.
  EXPECT_EQ(with_list_tab(untouched, list, doc::ParaProps{}), untouched);
  // Stops stay in order, the list's inserted among them stably.
  doc::ParaAttrs own;
  own.set_list_tab(50.0);
  const doc::ParaProps self = resolved(doc::ListType::numbers, 50.0,
                                       {stop(20.0), stop(80.0, doc::TabAlign::right)});
  // The record sets the list tab and no stops, but the result carries the full list 20, 50, 80: a
  // record's own stops replace inherited ones, so writing 50 alone would lose the other two.
  const doc::ParaAttrs folded = with_list_tab(own, self, doc::ParaProps{});
  ASSERT_NE(folded.tabs(), nullptr);
  ASSERT_EQ(folded.tabs()->size(), 3u);
  EXPECT_EQ((*folded.tabs())[1].position, 50.0);
  // The added stop is left-aligned, and the stop at 80 keeps its right alignment after being
  // pushed back by one place.
  EXPECT_EQ((*folded.tabs())[1].align, doc::TabAlign::left);
  EXPECT_EQ((*folded.tabs())[2].align, doc::TabAlign::right);
}

// Turns each building block into one line, so a mismatch is easy to read. The text "page " with no
// delimiter gives "CustomStringBuildingBlock|page |$ID/|false", where $ID/ is what is written for
// an empty value.
std::vector<std::string> blocks_of(const xml::El& format) {
  std::vector<std::string> out;
  for (const xml::El& b : format.find_all("BuildingBlock"))
    out.push_back(fmt::format("{}|{}|{}|{}", attr(b, "BlockType"), attr(b, "CustomText"), attr(b, "AppliedDelimiter"),
                              attr(b, "IncludeDelimiter")));
  return out;
}

TEST(IdmlExportXrefFormats, DefinitionsSplitIntoTheBlocksTheImportReads) {
  struct Case {
    std::string definition;
    std::vector<std::string> blocks;
  };
  // In the third case the unknown tag is kept as literal text in a block of its own, "<  fullPara/
  // >" is recognised despite its spaces, and the unclosed "<pageNum" stays joined to the text " b
  // " before it. An empty definition gives no blocks.
  const Case cases[] = {
      {"page <pageNum />",
       {"CustomStringBuildingBlock|page |$ID/|false", "PageNumberBuildingBlock|$ID/|$ID/|false"}},
      {R"(<partialPara delim="." includeDelim="true" /><partialPara/>)",
       {"PartialParagraphBuildingBlock|$ID/|.|true", "PartialParagraphBuildingBlock|$ID/|$ID/|false"}},
      {"<cs name=\"x\">a <  fullPara/ > b <pageNum",
       {"CustomStringBuildingBlock|<cs name=\"x\">|$ID/|false", "CustomStringBuildingBlock|a |$ID/|false",
        "FullParagraphBuildingBlock|$ID/|$ID/|false", "CustomStringBuildingBlock| b <pageNum|$ID/|false"}},
      // Every closing slash is dropped before the name is read, as the definition's own reader does.
      {"<pageNum//><paraNum / />", {"PageNumberBuildingBlock|$ID/|$ID/|false", "ParagraphNumberBuildingBlock|$ID/|$ID/|false"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    // The index passed in becomes part of the element's identity: 3 gives
    // "CrossReferenceFormat/f3".
    const xml::El el = designmap_res::xref_format_el(3, {"F", c.definition});
    EXPECT_EQ(attr(el, "Self"), "CrossReferenceFormat/f3");
    EXPECT_EQ(blocks_of(el), c.blocks) << c.definition;
  }
}

using IdmlExportStoriesChecked = ExportFolder;

TEST_F(IdmlExportStoriesChecked, StoryPartsPassThePackageChecker) {
  const std::string path = save(exported(storied()));
  // VT_IDML_CHECKER has to be a string literal, as it is joined to its neighbours at compile time.
  // The saved path is known only at run time, so it is quoted for the shell.
  const test_tools::ToolRun checked = test_tools::run_command("/usr/bin/python3 " VT_IDML_CHECKER " " + test_tools::shell_quote(path));
  // A failing status ends the test here with the checker's output as the message, before that
  // output is parsed as JSON.
  ASSERT_EQ(checked.status, 0) << checked.out;
  const auto report = json::parse(checked.out);
  ASSERT_TRUE(report) << checked.out;
  // The styles part is not written yet: the styles the ranges and the frame name are all that
  // stays unresolved; the topics, hyperlinks, conditions and variables the story names resolve.
  std::size_t styles = 0;
  for (const auto& p : (*report)["problems"]) {
    const std::string text = p.get<std::string>();
    EXPECT_TRUE(names_a_style(text)) << text;
    // Adds one for each problem about an applied character style, which is the kind that the
    // story's ranges give rise to.
    styles += text.starts_with("AppliedCharacterStyle of ");
  }
  // Without this, a checker that skipped the story and listed no problems would pass the loop
  // above unnoticed.
  EXPECT_GT(styles, 0u) << "the checker reads the story part";
}

}  // namespace
}  // namespace vt::idml::exporter
