// Paragraph formatting written by the export and read back by the import.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/json.h"
#include "doc/new_document.h"
#include "idml/export/entry.h"
#include "idml/import/para_attrs.h"
#include "idml/import/para_lists.h"
#include "idml/tests/export_kit.h"

namespace vt::idml::exporter {
namespace {

using P = doc::ParaAttr;
using R = import::ParaRead;
namespace json = base::json;

std::string compact(const doc::ParaAttrs& a) { return json::to_text(a, json::Style::compact); }

/// Rows held to other tests, since their values name the designmap's tables; the test holds
/// every other row to its round trip.
bool unwritten(R read) { return read == R::kinsoku || read == R::mojikumi; }

/// Values of the row's type that its reader keeps, each alone in a record.
std::vector<doc::ParaAttrs> samples(const import::ParaRow& row) {
  std::vector<doc::ParaAttrs> out;
  doc::visit_attr<P, doc::k_para_attr_count>(row.key, [&]<P K>(doc::ParaAttrTag<K>) {
    using T = doc::ParaAttrType<K>;
    const auto add = [&](T v) { out.push_back(doc::ParaAttrs{}.set<K>(std::move(v))); };
    if constexpr (std::is_same_v<T, double>) {
      add(row.read == R::ratio100 ? 0.85 : row.read == R::ratio10 ? 0.7 : 3.5);
      if (row.read == R::length) add(-12.25);
    } else if constexpr (std::is_same_v<T, float>) {
      add(0.3f);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
      add(3);
    } else if constexpr (std::is_same_v<T, bool>) {
      if (row.read == R::drop_cap_detail) return;
      add(true);
      add(false);
    } else if constexpr (std::is_same_v<T, doc::OptNumber>) {
      add(2.5);
      if (row.read == R::same_spacing) add(std::nullopt);
    } else if constexpr (std::is_same_v<T, doc::OptCount>) {
      add(7);
    } else if constexpr (std::is_same_v<T, std::string>) {
      switch (row.read) {
        case R::swatch: add("[Registration]"); break;
        case R::list_name: add("Chapters"); add(""); break;
        case R::bullet_char: add("\u2013"); break;
        case R::bullets_font: add("Minion Pro"); add(""); break;
        case R::bullets_font_style: add("Bold"); add(""); break;
        case R::char_style: break;  // held to the styles part, which names them
        default: add("^#.^t"); break;
      }
    } else if constexpr (std::is_same_v<T, doc::Sides>) {
      add({1.5, 2, 3.25, 4});
    } else if constexpr (std::is_same_v<T, doc::SpanColumns>) {
      add(doc::SpanColumns::span(2));
      add(doc::SpanColumns::split(3));
      add(doc::SpanColumns::single());
    } else if constexpr (std::is_same_v<T, doc::GridAlign> || std::is_same_v<T, doc::CharacterAlignment>) {
      // Held to whole records below: the grid reference is written with its alignment.
    } else if constexpr (std::is_same_v<T, doc::Composer>) {
      for (const T v : {T::paragraph, T::single_line, T::japanese, T::japanese_single_line}) add(v);
    } else if constexpr (std::is_enum_v<T>) {
      add(static_cast<T>(1));
      add(static_cast<T>(0));
    } else if constexpr (std::is_same_v<T, doc::Corners>) {
      add({geom::Corner{geom::CornerShape::rounded, 4}, {geom::CornerShape::bevel, 2.5}, {geom::CornerShape::none, 12},
           {geom::CornerShape::inverse_rounded, 0}});
    } else if constexpr (std::is_same_v<T, doc::TabStops>) {
      // A character stop with its leader, and the longest list the model keeps.
      add({doc::TabStop{36, doc::TabAlign::left, "", ""}, doc::TabStop{72.5, static_cast<doc::TabAlign>(3), ". ", ","}});
      T longest;
      for (int i = 0; i < 100; ++i) longest.push_back(doc::TabStop{6.0 * (i + 1), doc::TabAlign::right, "", ""});
      add(longest);
      add({});
    } else if constexpr (std::is_same_v<T, doc::StrokeType>) {
      add(T{});
    } else if constexpr (std::is_same_v<T, doc::NestedStyles>) {
      // Styles named here are the one every package knows; named ones are held to the test below.
      using U = doc::NestedUntilKind;
      add({doc::NestedStyle{"[None]", false, 3, doc::NestedUntil::any_of(".,;")},
           doc::NestedStyle{"[None]", true, 1, doc::NestedUntil::of(U::sentences)},
           doc::NestedStyle{"[None]", true, 2, doc::NestedUntil::of(U::forced_line_break)}});
      add({});
    } else if constexpr (std::is_same_v<T, doc::NestedLineStyles>) {
      add({doc::NestedLineStyle{"[None]", 2}, doc::NestedLineStyle{"[None]", 1}});
      add({});
    } else if constexpr (std::is_same_v<T, doc::GrepStyles>) {
      add({doc::GrepStyle{"[None]", R"(\d+(?=%)|<b>&amp;)"}});
      add({});
    } else if constexpr (std::is_same_v<T, doc::Rule>) {
      // Every field away from its default (keeping in the frame is the rule above's alone), and
      // a rule switched off.
      doc::Rule r;
      r.on = true;
      r.weight = 2.5;
      r.color = "[Registration]";
      r.tint = 0.4f;
      r.column_width = false;
      r.offset = 3;
      r.left_indent = 1.5;
      r.right_indent = -2;
      r.type = doc::StrokeType{doc::StrokeType::ThickThin{}};
      r.gap_color = "[Black]";
      r.gap_tint = 0.5f;
      r.keep_in_frame = row.idml == "RuleAbove";
      add(r);
      add(doc::Rule{});
    }
  });
  return out;
}

/// One page whose frame's story holds one paragraph for each record.
doc::Document with_paragraphs(const std::vector<doc::ParaAttrs>& records) {
  doc::NewDocument setup;
  setup.primary_text_frame = true;
  doc::Document d = doc::make_document(setup);
  auto& [id, shared] = *d.stories.make_mut().begin();
  std::string text;
  std::vector<doc::ParaFormat> paras;
  for (std::size_t i = 0; i < records.size(); ++i) {
    text += fmt::format("Paragraph {}{}", i, i + 1 < records.size() ? "\n" : "");
    doc::ParaFormat format;
    format.para = records[i];
    paras.push_back(std::move(format));
  }
  auto story = doc::Story::from_parts(id, text, paras, {{text.size(), doc::CharFormat{}}});
  EXPECT_TRUE(story) << story.error();
  story->frames = shared->frames;
  shared = base::Shared<doc::Story>(std::move(*story));
  return d;
}

std::vector<doc::ParaAttrs> read_back(const doc::Document& d, std::vector<std::string>* report = nullptr) {
  auto bytes = export_idml_with(d, {});
  EXPECT_TRUE(bytes) << bytes.error();
  Reimported r = reimported(bytes ? *bytes : std::vector<std::uint8_t>{});
  if (report) *report = r.report;
  std::vector<doc::ParaAttrs> out;
  if (r.document.stories->size() != 1) return out;
  const doc::Story& story = *r.document.stories->begin()->second;
  for (std::size_t i = 0; i < story.para_count(); ++i) out.push_back(story.para_format(i).para);
  return out;
}

TEST(IdmlExportParaAttrs, EveryWrittenRowOfTheImportTableReadsBackThroughAPackage) {
  std::vector<doc::ParaAttrs> cases;
  const auto gather = [&](std::span<const import::ParaRow> rows) {
    for (const import::ParaRow& row : rows)
      if (!unwritten(row.read))
        for (doc::ParaAttrs& a : samples(row)) cases.push_back(std::move(a));
  };
  gather(import::para_rows());
  gather(import::para_list_start_rows());
  gather(import::para_list_rows());
  // Records the writer gives in one piece: both drop-cap flags in one number, the grid
  // reference beside its alignment, several settings of one paragraph at once.
  cases.push_back(doc::ParaAttrs{}.set_drop_cap_align_left(false).set_drop_cap_scale_descenders(true));
  cases.push_back(doc::ParaAttrs{}.set_drop_cap_align_left(true).set_drop_cap_scale_descenders(false));
  cases.push_back(doc::ParaAttrs{}.set_grid_align(doc::GridAlign::first_line_only).set_grid_reference(doc::CharacterAlignment::em_center));
  cases.push_back(doc::ParaAttrs{}.set_grid_align(doc::GridAlign::all_lines).set_grid_reference(doc::CharacterAlignment::icf_bottom));
  cases.push_back(doc::ParaAttrs{}.set_grid_align(doc::GridAlign::none));
  cases.push_back(doc::ParaAttrs{}
                      .set_align(doc::Align::center)
                      .set_left_indent(18)
                      .set_first_line_indent(-9)
                      .set_space_before(6)
                      .set_border_on(true)
                      .set_border_weights({0.5, 1, 1.5, 2})
                      .set_list_type(doc::ListType::numbers)
                      .set_start_at(3));
  // Unset writes nothing.
  cases.emplace_back();
  std::vector<std::string> report;
  const std::vector<doc::ParaAttrs> back = read_back(with_paragraphs(cases), &report);
  EXPECT_TRUE(report.empty()) << fmt::format("{}", fmt::join(report, "\n"));
  ASSERT_EQ(back.size(), cases.size());
  std::set<P> covered;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(compact(back[i]), compact(cases[i])) << "paragraph " << i;
    for (std::size_t k = 0; k < doc::k_para_attr_count; ++k)
      if (cases[i].has(static_cast<P>(k))) covered.insert(static_cast<P>(k));
  }
  // Every written row's field was among the cases, so a row cannot drop out of the walk unseen.
  std::vector<std::string_view> missing;
  const auto check = [&](std::span<const import::ParaRow> rows) {
    for (const import::ParaRow& row : rows)
      if (!unwritten(row.read) && row.read != R::char_style && !covered.contains(row.key)) missing.push_back(row.idml);
  };
  check(import::para_rows());
  check(import::para_list_start_rows());
  check(import::para_list_rows());
  EXPECT_TRUE(missing.empty()) << fmt::format("{}", fmt::join(missing, ", "));
}

TEST(IdmlExportParaAttrs, NestedLineAndGrepStylesNameTheirCharacterStylesAndTheDropCapIsFoldedIn) {
  using N = doc::NestedStyle;
  using U = doc::NestedUntilKind;
  const N lead{"Run/Lead", true, 2, doc::NestedUntil::of(U::words)};
  const N tail{"Lead", false, 1, doc::NestedUntil::any_of(":")};
  struct Case {
    std::string style;
    doc::ParaAttrs own;
    /// What reads back: the drop-cap style (empty: unset) and the nested list (absent: unset).
    std::string drop;
    std::optional<doc::NestedStyles> nested;
  };
  const std::vector<Case> cases{
      // A list of its own, under a style that carries one too: the style's drop cap stays.
      {"Dropped", doc::ParaAttrs{}.set_nested_styles({lead, tail}), "Cap", doc::NestedStyles{N::drop_cap("Cap"), lead, tail}},
      {"Plain", doc::ParaAttrs{}.set_nested_styles({tail}), "", doc::NestedStyles{tail}},
      // The drop-cap style goes in front of the paragraph's list ...
      {"[Basic Paragraph]", doc::ParaAttrs{}.set_drop_cap_style("Cap").set_nested_styles({lead}), "Cap",
       doc::NestedStyles{N::drop_cap("Cap"), lead}},
      // ... or takes the place of the list's drop-cap entry ...
      {"[Basic Paragraph]", doc::ParaAttrs{}.set_drop_cap_style("Cap").set_nested_styles({N::drop_cap("Lead"), tail}), "Cap",
       doc::NestedStyles{N::drop_cap("Cap"), tail}},
      // ... or, without a list of its own, that of its style.
      {"Dropped", doc::ParaAttrs{}.set_drop_cap_style("Lead"), "Lead", doc::NestedStyles{N::drop_cap("Lead"), tail}},
      {"Plain", doc::ParaAttrs{}.set_drop_cap_style("Cap"), "Cap", doc::NestedStyles{N::drop_cap("Cap"), lead}},
      // No drop cap over a style with one keeps the style's other entries.
      {"Dropped", doc::ParaAttrs{}.set_drop_cap_style("[None]"), "[None]", doc::NestedStyles{tail}},
      // Over a style without one there is nothing to say.
      {"Plain", doc::ParaAttrs{}.set_drop_cap_style("[None]"), "", std::nullopt},
      {"Missing", doc::ParaAttrs{}.set_drop_cap_style("Cap"), "Cap", doc::NestedStyles{N::drop_cap("Cap")}},
      {"[Basic Paragraph]",
       doc::ParaAttrs{}
           .set_nested_line_styles({doc::NestedLineStyle{"Run/Lead", 3}})
           .set_grep_styles({doc::GrepStyle{"Cap", "[0-9]+"}, doc::GrepStyle{"Lead", "^\\w+"}}),
       "", std::nullopt},
  };
  std::vector<doc::ParaAttrs> records;
  for (const Case& c : cases) records.push_back(c.own);
  doc::Document d = with_paragraphs(records);
  {
    auto& styles = d.styles.make_mut();
    for (const char* name : {"Cap", "Lead", "Run/Lead"}) {
      doc::CharacterStyle style;
      style.name = name;
      styles.character.push_back(std::move(style));
    }
    doc::ParagraphStyle dropped;
    dropped.name = "Dropped";
    dropped.para.set_drop_cap_style("Cap").set_nested_styles({tail});
    styles.paragraph.push_back(dropped);
    doc::ParagraphStyle plain;
    plain.name = "Plain";
    plain.para.set_nested_styles({lead});
    styles.paragraph.push_back(plain);
  }
  {
    doc::Story& story = d.stories.make_mut().begin()->second.make_mut();
    for (std::size_t i = 0; i < cases.size(); ++i) {
      doc::ParaFormat format = story.para_format(i);
      format.style = cases[i].style;
      story.set_para_format(i, std::move(format));
    }
  }
  auto bytes = export_idml_with(d, {});
  ASSERT_TRUE(bytes) << bytes.error();
  const Reimported r = reimported(*bytes);
  ASSERT_EQ(r.document.stories->size(), 1u);
  const doc::Story& story = *r.document.stories->begin()->second;
  ASSERT_EQ(story.para_count(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const doc::ParaAttrs& back = story.para_format(i).para;
    const std::string* drop = back.drop_cap_style();
    EXPECT_EQ(drop ? *drop : std::string(), cases[i].drop) << "paragraph " << i;
    const doc::NestedStyles* nested = back.nested_styles();
    EXPECT_EQ(nested ? std::optional(*nested) : std::nullopt, cases[i].nested) << "paragraph " << i;
  }
  const doc::ParaAttrs& last = story.para_format(cases.size() - 1).para;
  EXPECT_EQ(compact(doc::ParaAttrs{}.set_nested_line_styles(*last.nested_line_styles()).set_grep_styles(*last.grep_styles())),
            compact(cases.back().own));
  // A style's own list reads back with its drop cap folded in the same way.
  const doc::ParagraphStyle* dropped = r.document.styles->para("Dropped");
  ASSERT_TRUE(dropped);
  ASSERT_TRUE(dropped->para.nested_styles());
  EXPECT_EQ(*dropped->para.nested_styles(), (doc::NestedStyles{N::drop_cap("Cap"), tail}));
}

}  // namespace
}  // namespace vt::idml::exporter
