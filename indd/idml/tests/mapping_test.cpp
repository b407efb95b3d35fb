// The text attribute table walked over attribute lists: every row once, the first of a repeated
// code, the paired settings, the font style a family supplies, the version gate, manual kerning,
// and the count of code comparisons growing with the runs, not with rows times attributes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "indd/attrs.h"
#include "indd/audit.h"
#include "indd/document.h"
#include "indd/idml/attrs/mapping.h"
#include "indd/idml/state.h"

namespace vt::indd::idml::mapping {
namespace {

using kind::Case;
using model::attrs::Value;
namespace v = model::attrs::v;

// The uids set up here are the ones convertible and the tests put into their records: swatch 5,
// fonts 7 and 8, numbering list 9, language 12, character style 13. Change one here and the
// reference rows that use it no longer resolve.
model::document::Document document() {
  model::document::Document d;
  d.major = 16;
  d.swatch_refs = {{5, "Color/u5"}};
  // Bold stands before Regular on purpose: a font style of Regular can then only come from a
  // search by name, not from taking the first font.
  d.fonts[7] = {.uid = 7, .name = "Minion", .native_name = {}, .writing_script = 0, .builtin = false,
                .fonts = {{.name = "Bold"}, {.name = "Regular"}}};
  // Without a Regular, this family shows the fallback to the first font, Light.
  d.fonts[8] = {.uid = 8, .name = "Kozuka", .native_name = {}, .writing_script = 0, .builtin = false,
                .fonts = {{.name = "Light"}, {.name = "Bold"}}};
  // It shares its name, not its uid, with font family 8. That shared name is what turns family 8
  // into a composite font reference in FontStyleFontsAndVersionGate.
  d.composite_fonts.push_back({.uid = 30, .name = {"Kozuka", false}, .entries = {}});
  d.numbering_lists.push_back({.uid = 9, .name = "Steps"});
  d.language_names = {{12, "English: USA"}};
  d.styles[13] = {.uid = 13, .name = "Em", .builtin = false, .paragraph = false};
  return d;
}

/// The codes the mapping notes as having no IDML form.
struct Unknowns : audit::Recorder {
  /// In ascending order, each once.
  [[nodiscard]] std::vector<std::uint32_t> codes() const {
    // The code is the second part of the log's key. The count is passed over, so a code noted
    // several times under one key still gives one entry.
    std::vector<std::uint32_t> out;
    for (const auto& [key, count] : log().unknown_codes) out.push_back(std::get<1>(key));
    return out;
  }
};

/// A value that the kind converts.
Value convertible(const kind::Kind& k) {
  // A value must have the type its kind reads and, for references, a uid that document() holds;
  // otherwise the row writes nothing and EveryTextRowOnce finds it missing.
  switch (k.which) {
    case Case::long_value:
    case Case::non_zero_long:
    case Case::flag_equals:
    case Case::boolean: return Value{v::U32{1}};
    case Case::number_or_enumeration: return Value{v::F64{k.low}};
    case Case::enumeration:
    // The first entry of the kind's own table always has a name. front() needs that table to be
    // non-empty.
    case Case::enumeration_text: return Value{v::U32{k.table.front().value}};
    case Case::stroke_type_ref: return Value{v::Pair{0, 23081}};
    case Case::point: return Value{v::Point{1, 2}};
    case Case::swatch:
    case Case::swatch_or_text_color:
    case Case::swatch_or_none: return Value{v::U32{5}};
    case Case::font_or_composite_font:
    case Case::font_family:
    case Case::font_family_or_empty: return Value{v::U32{7}};
    case Case::numbering_list_ref: return Value{v::U32{9}};
    case Case::text_value:
    case Case::text_or_nothing:
    case Case::nothing_if_empty: return Value{v::String{"x"}};
    case Case::builtin_text: return Value{v::Glyph{"g"}};
    case Case::open_type_features: return Value{v::Features{{{"ss01", 1}}}};
    case Case::non_empty_text: return Value{v::Text{"r"}};
    case Case::language_ref: return Value{v::U32{12}};
    case Case::character_style_ref: return Value{v::U32{13}};
    case Case::cjk_table_ref: return Value{v::U32{0}};
    case Case::tab_list: return Value{v::TabStops{}};
    case Case::nested_styles:
      return Value{v::Styles{std::vector<model::attrs::NestedStyle>{{model::attrs::Delimiter::tabs, "", 13, 1, true}}, 1}};
    case Case::grep_styles: return Value{v::Styles{std::vector<model::attrs::GrepStyle>{{"a", 13}}, 1}};
    case Case::line_styles: return Value{v::Styles{std::vector<model::attrs::LineStyle>{{13, 1}}, 1}};
    case Case::bullet_char: return Value{v::BulletChar{0, 8226}};
    case Case::restart_policies: return Value{v::Triple{0, 0, 0}};
    // Kinds not named above get the plain number 2. A new kind that reads another type needs its
    // own case, or its row drops out of the output.
    default: return Value{v::F64{2}};
  }
}

// A missing attribute gives nullopt and one written with no text gives an empty string; the font
// style test depends on the difference. The value is copied, so callers may pass a temporary
// TextAttrs.
std::optional<std::string> attribute(const TextAttrs& t, std::string_view name) {
  const auto it = std::ranges::find(t.attributes, name, &std::pair<std::string, std::string>::first);
  if (it == t.attributes.end()) return std::nullopt;
  return it->second;
}

// Every row of the table is met once by a list holding every code: each is written once, under
// its name, as an attribute or a Properties child as its row says, in the table's order.
TEST(Mapping, EveryTextRowOnce) {
  const auto rows = text_rows();
  // The count is fixed, so adding or removing a row means changing it here, and the 45 below if
  // the row is a child.
  ASSERT_EQ(rows.size(), 307u);
  std::set<std::uint32_t> codes;
  std::set<std::string_view> names;
  model::attrs::Attrs list;
  // One record per row goes into a single list, in table order. insert() returns false in its
  // second member for a value already present, which exposes a repeated code or name.
  for (const TextRow& r : rows) {
    EXPECT_TRUE(codes.insert(r.code).second) << r.code;
    EXPECT_TRUE(names.insert(r.name).second) << r.name;
    list.records.emplace_back(r.code, convertible(r.kind));
  }
  const model::document::Document d = document();
  const Writer w(d, "a.indd");
  const TextAttrs t = text_attrs_of(w, list, false);
  std::vector<std::string> written;
  for (const auto& [name, value] : t.attributes) written.push_back(name);
  for (const auto& p : t.properties) written.push_back(p.name);
  std::vector<std::string> expected_attributes, expected_properties;
  // The child flag decides which list a name is expected in. Each list keeps the table's order, so
  // the comparisons below check order as well as presence.
  for (const TextRow& r : rows) (r.child ? expected_properties : expected_attributes).emplace_back(r.name);
  std::vector<std::string> attributes, properties;
  for (const auto& [name, value] : t.attributes) attributes.push_back(name);
  for (const auto& p : t.properties) properties.push_back(p.name);
  EXPECT_EQ(attributes, expected_attributes);
  EXPECT_EQ(properties, expected_properties);
  // With 307 rows in all, 45 children leave 262 plain attributes.
  EXPECT_EQ(expected_properties.size(), 45u);
  // A few rows whose kind decides the text.
  EXPECT_EQ(attribute(t, "HorizontalScale"), "200");
  // The record holds 2 and the text is 2000, a factor of 1000; KerningValue scales the same way.
  EXPECT_EQ(attribute(t, "Tracking"), "2000");
  EXPECT_EQ(attribute(t, "KerningValue"), "2000");
  // A value that does not match is written out as false, not left out.
  EXPECT_EQ(attribute(t, "Hyphenation"), "false") << "Hyphenation is true only for 3";
  EXPECT_EQ(attribute(t, "KerningMethod"), "$ID/Metrics");
  const auto applied = std::ranges::find(t.properties, std::string_view("AppliedFont"), &attrs::Property::name);
  // This has to stop the test, because the iterator is dereferenced next.
  ASSERT_NE(applied, t.properties.end());
  // Family 7 has no composite font of the same name, so it is written as a string holding the
  // family name and not as an object reference.
  EXPECT_EQ(applied->type, "string");
  EXPECT_EQ(std::get<std::string>(applied->value), "Minion");
}

TEST(Mapping, TheFirstOfARepeatedCodeWinsAndUnknownsAreNoted) {
  Unknowns audit;
  model::attrs::Attrs list;
  // The list keeps only a pointer, so the recorder has to outlive it.
  list.recorder = &audit;
  // Of the two 6915 records the 12 is written and the 24 is dropped without a note. The 9 under
  // 6929 converts to nothing, so it is noted and gives no attribute, and the walk still reaches
  // 6920.
  list.records = {{6915, Value{v::F64{12}}}, {6915, Value{v::F64{24}}}, {6929, Value{v::U32{9}}}, {6920, Value{v::U32{1}}}};
  const model::document::Document d = document();
  const TextAttrs t = text_attrs_of(Writer(d, "a.indd"), list, false);
  EXPECT_EQ(t.attributes, (std::vector<std::pair<std::string, std::string>>{{"PointSize", "12"}, {"Ligatures", "true"}}));
  EXPECT_EQ(audit.codes(), std::vector<std::uint32_t>{6929}) << "a capitalization the table does not know";
}

TEST(Mapping, PairedSettings) {
  const model::document::Document d = document();
  const Writer w(d, "a.indd");
  // Each call builds a fresh list without a recorder, so no example can affect the next.
  auto attributes_of = [&](std::vector<std::pair<std::uint32_t, Value>> records) {
    model::attrs::Attrs list;
    list.records = std::move(records);
    return text_attrs_of(w, list, false).attributes;
  };
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  const Value r{v::F64{4}};
  // The four border radii form one group, written only if all four agree.
  EXPECT_EQ(attributes_of({{122634, r}, {122635, r}, {122636, r}, {122637, r}}),
            (Pairs{{"ParagraphBorderTopLeftCornerRadius", "4"}, {"ParagraphBorderTopRightCornerRadius", "4"},
                   {"ParagraphBorderBottomLeftCornerRadius", "4"}, {"ParagraphBorderBottomRightCornerRadius", "4"}}));
  // One 5 among three 4s suppresses the whole group, including the three that are equal.
  EXPECT_EQ(attributes_of({{122634, r}, {122635, r}, {122636, r}, {122637, Value{v::F64{5}}}}), Pairs{});
  // Shading corners go in twos, unlike the border radii: the two right corners are written
  // although the left ones are absent.
  EXPECT_EQ(attributes_of({{122643, r}, {122645, r}}),
            (Pairs{{"ParagraphShadingTopRightCornerRadius", "4"}, {"ParagraphShadingBottomRightCornerRadius", "4"}}));
  EXPECT_EQ(attributes_of({{122638, Value{v::U32{23061}}}, {122640, Value{v::U32{23061}}}}),
            (Pairs{{"ParagraphShadingTopLeftCornerOption", "RoundedCorner"},
                   {"ParagraphShadingBottomLeftCornerOption", "RoundedCorner"}}));
  // The top and bottom codes number their origins differently, so partners are matched by meaning
  // and not by equal numbers: 3 above goes with 2 below for the em box, while the baseline is 1 in
  // both.
  EXPECT_EQ(attributes_of({{7133, Value{v::U32{3}}}, {7134, Value{v::U32{2}}}}),
            (Pairs{{"ParagraphShadingTopOrigin", "EmBoxTopOrigin"}, {"ParagraphShadingBottomOrigin", "EmBoxBottomOrigin"}}));
  EXPECT_EQ(attributes_of({{7133, Value{v::U32{1}}}, {7134, Value{v::U32{1}}}}),
            (Pairs{{"ParagraphShadingTopOrigin", "BaselineTopOrigin"}, {"ParagraphShadingBottomOrigin", "BaselineBottomOrigin"}}));
  EXPECT_EQ(attributes_of({{122648, Value{v::U32{1}}}, {122649, Value{v::U32{1}}}}), Pairs{})
      << "borders have no baseline origin";

  Unknowns audit;
  model::attrs::Attrs list;
  list.recorder = &audit;
  // Three pairs, three outcomes: 2 with 3 is no known origin pair and is noted under 7133; 5 with
  // 5 agrees but has no option name and is noted under 122639; 0 with 23064 disagrees and is
  // dropped silently. A note names just the first code of its pair.
  list.records = {{7133, Value{v::U32{2}}}, {7134, Value{v::U32{3}}}, {122639, Value{v::U32{5}}}, {122641, Value{v::U32{5}}},
                  {122638, Value{v::U32{0}}}, {122640, Value{v::U32{23064}}}};
  EXPECT_TRUE(text_attrs_of(w, list, false).attributes.empty());
  EXPECT_EQ(audit.codes(), (std::vector<std::uint32_t>{7133, 122639})) << "unequal partners note nothing";
}

TEST(Mapping, FontStyleFontsAndVersionGate) {
  model::document::Document d = document();
  // The lambda captures the document by reference and makes a new Writer per call, so the later
  // changes to fonts and versions take effect on the next run. The empty style name in 6914 is
  // what asks for a style from the family.
  auto run = [&](std::uint32_t family, bool plain) {
    model::attrs::Attrs list;
    list.records = {{6914, Value{v::String{""}}}, {6955, Value{v::U32{family}}}, {122655, Value{v::U32{1}}}};
    return text_attrs_of(Writer(d, "a.indd"), list, plain);
  };
  const TextAttrs regular = run(7, false);
  EXPECT_EQ(attribute(regular, "FontStyle"), "Regular");
  EXPECT_EQ(attribute(regular, "MergeConsecutiveParaBorders"), "true");
  const TextAttrs first = run(8, false);
  EXPECT_EQ(attribute(first, "FontStyle"), "Light") << "no Regular: the family's first font";
  // The font is the only child here; the style and the border setting are attributes. The check
  // also guards the index into properties.
  ASSERT_EQ(first.properties.size(), 1u);
  EXPECT_EQ(first.properties[0].type, "object");
  EXPECT_EQ(std::get<std::string>(first.properties[0].value), "CompositeFont/Kozuka");
  // The same family as before, but with the last argument true the composite font is passed over
  // and the name is written.
  const TextAttrs plain = run(8, true);
  EXPECT_EQ(std::get<std::string>(plain.properties[0].value), "Kozuka") << "a character style names the family";
  d.fonts[7].fonts.clear();
  EXPECT_EQ(attribute(run(7, false), "FontStyle"), "") << "a family without fonts leaves the style empty";
  // The gate opens at 13.1, compared by major and then minor: 14.0 passes although its minor is 0,
  // and 12.9 fails although its minor is 9. A saved version of 13.1 lets a 13.0 document through.
  struct Version {
    std::uint32_t major, minor;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> saved;
    bool written;
  } versions[] = {{13, 0, std::nullopt, false}, {13, 1, std::nullopt, true}, {13, 0, std::pair{13u, 1u}, true},
                  {12, 9, std::pair{13u, 0u}, false}, {14, 0, std::nullopt, true}};
  for (const Version& v : versions) {
    d.major = v.major;
    d.minor = v.minor;
    // This is set on every turn, also to nullopt, so that the saved version of one example does
    // not carry over into the next.
    d.writer_version = v.saved;
    EXPECT_EQ(attribute(run(7, false), "MergeConsecutiveParaBorders").has_value(), v.written) << v.major << "." << v.minor;
  }
}

TEST(Mapping, ManualKerning) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // With a method record, a kerning of 0 turns the method to None, and 0.02 (written as 20)
  // inserts Manual right after KerningValue, ahead of Tracking. A kerning of 100000000 (written as
  // 1e+11) changes nothing, and neither does a 0 without the method record.
  struct Example {
    std::vector<std::pair<std::uint32_t, Value>> records;
    Pairs attributes, out;
  } cases[] = {
      {{{6919, Value{v::U32{15972}}}, {6931, Value{v::F64{0}}}},
       {{"KerningMethod", "$ID/Metrics"}, {"KerningValue", "0"}},
       {{"KerningMethod", "$ID/None"}, {"KerningValue", "0"}}},
      {{{6919, Value{v::U32{15972}}}, {6931, Value{v::F64{0.02}}}},
       {{"KerningValue", "20"}, {"Tracking", "0"}},
       {{"KerningValue", "20"}, {"KerningMethod", "$ID/Manual"}, {"Tracking", "0"}}},
      {{{6919, Value{v::U32{15972}}}, {6931, Value{v::F64{100000000}}}},
       {{"KerningMethod", "$ID/Metrics"}, {"KerningValue", "1e+11"}},
       {{"KerningMethod", "$ID/Metrics"}, {"KerningValue", "1e+11"}}},
      {{{6931, Value{v::F64{0}}}}, {{"KerningValue", "0"}}, {{"KerningValue", "0"}}},
  };
  // The reference is not const because manual_kerning edits the attribute list in place.
  for (auto& c : cases) {
    model::attrs::Attrs list;
    list.records = c.records;
    manual_kerning(list, c.attributes);
    EXPECT_EQ(c.attributes, c.out);
  }
}

TEST(Mapping, TablesStylesAndCells) {
  model::document::Document d = document();
  d.cell_styles[14] = {.uid = 14, .name = "Head", .builtin = false};
  Unknowns audit;
  model::attrs::Attrs list;
  list.recorder = &audit;
  const Value one{v::U32{1}};
  // One list serves both the table and the style call, so it holds records that only one of them
  // writes. The position of 66571 matters, since it is changed by index further down.
  list.records = {{46690, Value{v::F64{3}}},   {46723, one},        {46635, Value{v::F64{4}}}, {66568, Value{v::U32{2}}},
                  {66640, Value{v::U32{14}}},  {66647, one},        {66570, one},              {66571, one},
                  {46675, Value{v::F64{0.5}}}, {46678, Value{v::F64{0.5}}}, {46681, Value{v::F64{0.5}}},
                  {46684, Value{v::F64{0.5}}}, {46734, Value{v::TableStroke{66572, 0}}}, {46735, Value{v::TableStroke{45061, 0}}}};
  const Writer w(d, "a.indd");
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(table_attrs(w, list, false),
            (Pairs{{"SpaceBefore", "3"}, {"LeftInset", "4"}, {"BreakHeaders", "OncePerPage"},
                   {"TopBorderStrokeWeight", "0.5"}, {"LeftBorderStrokeWeight", "0.5"}, {"BottomBorderStrokeWeight", "0.5"},
                   {"RightBorderStrokeWeight", "0.5"}, {"SkipFirstHeader", "true"}, {"SkipLastFooter", "true"}}));
  // This is read before the style call, which would add its own notes to the same recorder.
  EXPECT_EQ(audit.codes(), std::vector<std::uint32_t>{46723}) << "ColumnFillsPriority 1 has no name";
  EXPECT_EQ(table_attrs(w, list, true),
            (Pairs{{"SpaceBefore", "3"}, {"HeaderRegionCellStyle", "CellStyle/Head"}, {"HeaderRegionSameAsBodyRegion", "true"},
                   {"TopBorderStrokeWeight", "0.5"}, {"LeftBorderStrokeWeight", "0.5"}, {"BottomBorderStrokeWeight", "0.5"},
                   {"RightBorderStrokeWeight", "0.5"}}))
      << "a style has region cell styles, no insets, and never the story-only header rows";
  // Index 7 is the 66571 record. Once it is 0 while 66570 stays 1, the two disagree and
  // SkipFirstHeader is no longer written.
  list.records[7].second = Value{v::U32{0}};
  const Pairs unequal = table_attrs(w, list, false);
  EXPECT_EQ(std::ranges::count(unequal, std::string("SkipFirstHeader"), &std::pair<std::string, std::string>::first), 0);

  model::attrs::Attrs cell;
  // The four records give three attributes at major version 10. From 11 on, the top inset is
  // written twice with the same value, first as TextTopInset and then as TopInset.
  cell.records = {{46636, Value{v::F64{2}}}, {46653, Value{v::U32{5}}}, {46711, Value{v::U32{3}}}, {46710, Value{v::U32{2}}}};
  d.major = 10;
  EXPECT_EQ(cell_attrs(Writer(d, "a.indd"), cell),
            (Pairs{{"TopInset", "2"}, {"FillColor", "Color/u5"}, {"VerticalJustification", "JustifyAlign"}}));
  d.major = 11;
  EXPECT_EQ(cell_attrs(Writer(d, "a.indd"), cell),
            (Pairs{{"TextTopInset", "2"}, {"TopInset", "2"}, {"FillColor", "Color/u5"}, {"VerticalJustification", "JustifyAlign"}}));
}

TEST(Mapping, EdgeListOrder) {
  // The outer index is the setting and the inner one the edge. Settings 1 and 2 stay unset for
  // every edge and so add nothing.
  std::vector<std::array<std::optional<std::string>, 4>> values(4);
  values[0] = {"1", "2", "3", "4"};                  // weights: left, right, top, bottom
  values[3] = {"10", std::nullopt, "30", "40"};      // tints
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // The output goes edge by edge in the order left, top, right, bottom, while the arrays hold
  // left, right, top, bottom. So the right weight, 2, comes after both top entries, and its
  // missing tint is skipped without a gap.
  EXPECT_EQ(edge_list(values), (Pairs{{"LeftEdgeStrokeWeight", "1"}, {"LeftEdgeStrokeTint", "10"},
                                      {"TopEdgeStrokeWeight", "3"}, {"TopEdgeStrokeTint", "30"},
                                      {"RightEdgeStrokeWeight", "2"}, {"BottomEdgeStrokeWeight", "4"},
                                      {"BottomEdgeStrokeTint", "40"}}));
  EXPECT_EQ(edge_rows().size(), 9u);
  EXPECT_EQ(row_rows().size(), 3u);
  EXPECT_EQ(text_cell_rows().size(), 5u);
}

// The work of a run is a sort of its attributes and a search per row, so four times the runs
// cost four times the comparisons, and a run costs far less than a scan of its list per row.
TEST(Mapping, ComparisonsGrowWithTheRuns) {
  const model::document::Document d = document();
  const Writer w(d, "a.indd");
  const auto rows = text_rows();
  model::attrs::Attrs run;
  // Steps of 7 spread 40 distinct codes over the table; the last index is 39 * 7 = 273, below the
  // 307 rows.
  for (std::size_t i = 0; i < 40; ++i) run.records.emplace_back(rows[i * 7].code, Value{v::F64{double(i)}});
  auto comparisons = [&](std::size_t runs) {
    std::size_t count = 0;
    // The counter is added to across calls and not reset, so it ends as the total for all runs.
    for (std::size_t i = 0; i < runs; ++i) (void)text_attrs_of(w, run, false, &count);
    return count;
  };
  const std::size_t small = comparisons(10'000), large = comparisons(40'000);
  // Linear growth gives 4; the rest up to 5 is tolerance. A cost that grew with the square of the
  // runs would give 16.
  EXPECT_LE(double(large) / double(small), 5.0);
  // The bound is 307 * 40 / 4 = 3070 comparisons per run, against up to 12280 for scanning the
  // list once per row.
  EXPECT_LT(small / 10'000, rows.size() * run.records.size() / 4) << "per run: " << small / 10'000;
}

}  // namespace
}  // namespace vt::indd::idml::mapping
