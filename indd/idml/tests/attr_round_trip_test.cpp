// Text attribute values through the whole path: a kit INDD run or paragraph holding one
// attribute, converted to IDML and opened by our own IDML import, gives the model value the
// written IDML value means; every row of a plain kind the import reads changes the model. The
// rows our import does not read are listed, so that a row it learns to read fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json.h"
#include "doc/document.h"
#include "doc/table_grid.h"
#include "idml/import/char_attrs.h"
#include "idml/import/entry.h"
#include "idml/import/para_attrs.h"
#include "idml/import/para_lists.h"
#include "idml/import/table_attrs.h"
#include "idml/import/text_helpers.h"
#include "indd/idml/attrs/mapping.h"
#include "indd/idml/tests/package_files.h"
#include "indd/idml/write.h"
#include "indd/tests/kit/document.h"
#include "indd/tests/kit/fonts.h"
#include "indd/tests/kit/styles.h"
#include "indd/tests/kit/swatches.h"
#include "indd/tests/kit/table.h"
#include "indd/tests/kit/text_story.h"
#include "indd/tests/kit/xml.h"

namespace vt::indd::idml {
namespace {

/// `ref` is a (value, 0) pair of words, as stroke references are stored.
enum class Shape : std::uint8_t { u16, u32, f64, ref };
enum class On : std::uint8_t { run, paragraph };

struct Case {
  std::string_view idml;  ///< the row, found in the mapping table by its name
  Shape shape;
  double value;
  On on;
  std::string_view expected;  ///< the model's compact JSON member the import sets
  /// The record's data in place of `shape` and `value`.
  kit::Bytes (*raw)(kit::Order) = nullptr;
};

kit::Bytes data(Shape s, double v, kit::Order o) {
  kit::Bytes b;
  if (s == Shape::u16)
    kit::append16(b, static_cast<std::uint16_t>(v), o);
  else if (s == Shape::u32)
    kit::append32(b, static_cast<std::uint32_t>(v), o);
  else if (s == Shape::ref) {
    kit::append32(b, static_cast<std::uint32_t>(v), o);
    kit::append32(b, 0, o);
  }
  else
    kit::append_f64(b, v, o);
  return b;
}

std::uint32_t code_of(std::string_view idml) {
  for (const mapping::TextRow& r : mapping::text_rows())
    if (r.name == idml) return r.code;
  ADD_FAILURE() << "no text row " << idml;
  return 0;
}

/// `d` converted and opened by our import: the package and the document; none after a failure,
/// which is added.
struct Opened {
  std::vector<std::uint8_t> idml;
  doc::Document document;
};
std::optional<Opened> convert_and_open(const kit::Description& d, std::string_view name) {
  auto converted = indd::convert(kit::document(d).bytes, name);
  if (!converted) {
    ADD_FAILURE() << converted.error().text();
    return std::nullopt;
  }
  auto imported = vt::idml::import::import_idml(converted->idml);
  if (!imported) {
    ADD_FAILURE() << imported.error().reason;
    return std::nullopt;
  }
  return Opened{std::move(converted->idml), std::move(*imported)};
}

/// The story's first paragraph format and first run, imported from the converted file.
struct Imported {
  std::string run, para;
};

/// `major` is the file's format version (some rows are written only from 13.1 on).
Imported round_trip(const Case& c, kit::Order o, std::uint32_t major = 8, const std::vector<kit::DocObject>& extra = {}) {
  const kit::StoryWriter w{o};
  std::vector<kit::AttrRecord> records;
  if (!c.idml.empty())
    records.push_back({.code = code_of(c.idml), .parts = {{.id = 1, .data = c.raw ? c.raw(o) : data(c.shape, c.value, o)}}});
  std::vector<kit::DocObject> story = kit::text_story(o, 0x1a0, 0x300, {u"Styled text"});
  for (kit::DocObject& ob : story) {
    if (c.on == On::paragraph && ob.uid == 0x306)
      ob.chunks = {{0x262, w.block(0x204, {w.format(12, 0, records)})}};
    if (c.on == On::run && ob.uid == 0x307) ob.chunks = {{0x262, w.block(0x203, {w.format(12, 0, records)})}};
  }
  kit::Description d = kit::framed_description(std::move(story), o);
  d.major = major;
  d.objects.insert(d.objects.end(), extra.begin(), extra.end());
  auto opened = convert_and_open(d, "Attr.indd");
  if (!opened) return {};
  const doc::Document* imported = &opened->document;
  const doc::TextFrame* tf = (*imported->spreads)[0]->items.at(0)->content.text_frame();
  if (tf == nullptr) {
    ADD_FAILURE() << "no text frame";
    return {};
  }
  const doc::Story& s = *imported->stories->at(tf->story);
  const auto runs = s.runs();
  const auto paras = s.para_formats();
  Imported out;
  if (!runs.empty()) out.run = base::json::to_text(runs[0].format.over, base::json::Style::compact);
  if (!paras.empty())
    out.para = base::json::to_text(paras[0].para, base::json::Style::compact) +
               base::json::to_text(paras[0].chars, base::json::Style::compact);
  return out;
}

// One or more cases for each kind of conversion the import reads back; the expected members are
// what the IDML values mean in the model (points, fractions of one, names), not the INDD values.
TEST(AttrRoundTrip, ValuesMeanInTheModelWhatTheyMeantInTheFile) {
  const Case cases[] = {
      // number: points as they are
      {"PointSize", Shape::f64, 14, On::run, R"("size":14.0)"},
      {"BaselineShift", Shape::f64, -3.5, On::run, R"("baselineShift":-3.5)"},
      {"Skew", Shape::f64, 12, On::run, R"("skew":12.0)"},
      {"LeftIndent", Shape::f64, 18, On::paragraph, R"("leftIndent":18.0)"},
      {"SpaceBefore", Shape::f64, 6, On::paragraph, R"("spaceBefore":6.0)"},
      // percent: a fraction in the file, per cent in IDML, a fraction again in the model
      {"HorizontalScale", Shape::f64, 0.8, On::run, R"("hScale":0.8)"},
      {"VerticalScale", Shape::f64, 1.25, On::run, R"("vScale":1.25)"},
      // scaled: thousandths of an em in the file times 1000
      {"Tracking", Shape::f64, 0.05, On::run, R"("tracking":50.0)"},
      // number or automatic leading
      {"Leading", Shape::f64, 16, On::run, R"("leading":{"kind":"points","value":16.0})"},
      {"Leading", Shape::f64, -1, On::run, R"("leading":{"kind":"auto"})"},
      // flag equal to a number
      {"Underline", Shape::u32, 1, On::run, R"("underline":true)"},
      {"Underline", Shape::u32, 0, On::run, R"("underline":false)"},
      {"Ligatures", Shape::u32, 0, On::run, R"("ligatures":false)"},
      {"KeepLinesTogether", Shape::u32, 1, On::paragraph, R"("keepLinesTogether":true)"},
      // boolean
      {"StrikeThru", Shape::u32, 1, On::run, R"("strikethrough":true)"},
      // enumerations by name
      {"Capitalization", Shape::u32, 2, On::run, R"("capitalization":"allCaps")"},
      {"Capitalization", Shape::u32, 1, On::run, R"("capitalization":"smallCaps")"},
      {"Position", Shape::u32, 1, On::run, R"("position":"superscript")"},
      {"Position", Shape::u32, 2, On::run, R"("position":"subscript")"},
      {"Justification", Shape::u32, 1, On::paragraph, R"("align":"center")"},
      {"Justification", Shape::u32, 3, On::paragraph, R"("align":"fullyJustified")"},
      {"StartParagraph", Shape::u32, 2, On::paragraph, R"("startParagraph":"nextPage")"},
      // CJK names
      {"LeadingModel", Shape::u32, 2, On::run, R"("leadingModel":"akiAbove")"},
      {"CharacterAlignment", Shape::u32, 1, On::run, R"("characterAlignment":"emCenter")"},
      {"GridAlignment", Shape::u32, 1, On::paragraph, R"("gridAlign":"allLines","gridReference":"baseline")"},
      // thousandths: the manual kerning, read with the kerning method
      {"KerningValue", Shape::f64, -0.04, On::run, R"("kerning":{"kind":"manual","value":-40.0})"},
      // flag equal to 3
      {"Hyphenation", Shape::u32, 3, On::paragraph, R"("hyphenate":true)"},
      {"Hyphenation", Shape::u32, 1, On::paragraph, R"("hyphenate":false)"},
      // numbers and per cent of paragraphs and runs, and a rule's one setting
      {"DropCapLines", Shape::f64, 3, On::paragraph, R"("dropCapLines":3)"},
      {"MinimumWordSpacing", Shape::f64, 0.8, On::paragraph, R"("wordSpaceMin":0.8)"},
      {"FillTint", Shape::f64, 40, On::run, R"("fillTint":0.4)"},
      {"AutoLeading", Shape::f64, 1.2, On::paragraph, R"("autoLeading":1.2)"},
      {"RuleAboveLineWeight", Shape::f64, 2, On::paragraph, R"("ruleAbove":{"on":false,"weight":2.0,)"},
      // a number IDML gives in per cent
      {"Tsume", Shape::f64, 50, On::run, R"("tsume":0.5)"},
  };
  for (const kit::Order o : {kit::Order::little, kit::Order::big})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.idml << " " << c.value << (o == kit::Order::big ? " big" : " little"));
      const Imported got = round_trip(c, o);
      const std::string& where = c.on == On::run ? got.run : got.para;
      EXPECT_NE(where.find(c.expected), std::string::npos) << where;
    }
}

// The text rows whose IDML names our import reads through a row table; a table's row may stand for
// several names: a "{}" for the side, a rule's stem and its settings, a box's four corners.
bool read_by_a_row(std::string_view name) {
  namespace im = vt::idml::import;
  auto para_row = [&](const im::ParaRow& r) {
    if (const auto at = r.idml.find("{}"); at != std::string_view::npos)
      return name.starts_with(r.idml.substr(0, at)) && name.ends_with(r.idml.substr(at + 2)) &&
             name.size() > r.idml.size() - 2;
    if (r.read == im::ParaRead::rule)
      return std::ranges::any_of(im::rule_suffixes(), [&](std::string_view suffix) {
        return name.size() == r.idml.size() + suffix.size() && name.starts_with(r.idml) &&
               name.ends_with(suffix);
      });
    if (r.read == im::ParaRead::corners)
      return name.starts_with(r.idml) && (name.ends_with("CornerOption") || name.ends_with("CornerRadius"));
    return name == r.idml;
  };
  return std::ranges::any_of(im::char_rows(), [&](const im::CharRow& r) { return r.idml == name; }) ||
         std::ranges::any_of(im::para_rows(), para_row) ||
         std::ranges::any_of(im::para_list_start_rows(), para_row) ||
         std::ranges::any_of(im::para_list_rows(), para_row) ||
         std::ranges::any_of(im::otf_switches(), [&](const im::OtfSwitch& r) { return r.idml == name; });
}

// Every text row is read by a row table of the import, read inside another row's rule, or not
// read at all; the two lists say which, so that a change on either side shows here.
TEST(AttrRoundTrip, RowsTheImportDoesNotReadAreKnown) {
  // Read with another row: the kerning method's manual value, the ruby and kenten settings with
  // the ruby flag and kenten kind, the split column gutters with the span, and so on.
  const std::set<std::string_view> read_with_another = {
      "GridAlignFirstLineOnly",
      "KeepRuleAboveInFrame",
      "KentenCustomCharacter",
      "KerningValue",
      "NumberingStartAt",
      "OTFFigureStyle",
      "OTFStylisticSets",
      "RubyAlignment",
      "RubyAutoAlign",
      "RubyAutoScaling",
      "RubyAutoTcyAutoScale",
      "RubyAutoTcyDigits",
      "RubyAutoTcyIncludeRoman",
      "RubyFill",
      "RubyFont",
      "RubyFontSize",
      "RubyFontStyle",
      "RubyOpenTypePro",
      "RubyOverhang",
      "RubyOverprintFill",
      "RubyOverprintStroke",
      "RubyParentOverhangAmount",
      "RubyParentScalingPercent",
      "RubyParentSpacing",
      "RubyPosition",
      "RubyString",
      "RubyStroke",
      "RubyStrokeTint",
      "RubyTint",
      "RubyType",
      "RubyWeight",
      "RubyXOffset",
      "RubyXScale",
      "RubyYOffset",
      "RubyYScale",
      "SpanSplitColumnCount",
      "SplitColumnInsideGutter",
      "SplitColumnOutsideGutter",
  };
  // Not read by the text import: frame and gradient settings of text, the CJK rows without a model
  // field, the strike-through details under the published names (the import reads "StrikeThru…").
  const std::set<std::string_view> unread = {
      "AllLineStyles",
      "CharacterRotation",
      "CjkGridTracking",
      "CustomGlyph",
      "EndJoin",
      "GradientFillAngle",
      "GradientFillLength",
      "GradientFillStart",
      "GradientStrokeAngle",
      "GradientStrokeLength",
      "GradientStrokeStart",
      "KeepWithPrevious",
      "KeyboardDirection",
      "MiterLimit",
      "OTFOverlapSwash",
      "OTFStretchedAlternate",
      "OpenTypeFeatures",
      "OverprintFill",
      "OverprintStroke",
      "PageNumberType",
      "ParagraphBorderGapOverprint",
      "ParagraphBorderOverprint",
      "ParagraphBreakType",
      "ParagraphShadingOverprint",
      "ProviderHyphenationStyle",
      "RuleAboveGapOverprint",
      "RuleAboveOverprint",
      "RuleBelowGapOverprint",
      "RuleBelowOverprint",
      "ScaleAffectsLineHeight",
      "StrikeThroughColor",
      "StrikeThroughGapColor",
      "StrikeThroughGapOverprint",
      "StrikeThroughGapTint",
      "StrikeThroughOffset",
      "StrikeThroughOverprint",
      "StrikeThroughTint",
      "StrikeThroughType",
      "StrikeThroughWeight",
      "UnderlineGapColor",
      "UnderlineGapOverprint",
      "UnderlineGapTint",
      "UnderlineOverprint",
      "UnderlineType",
  };
  std::set<std::string_view> left;
  for (const mapping::TextRow& r : mapping::text_rows())
    if (!read_by_a_row(r.name)) left.insert(r.name);
  for (const auto name : left)
    EXPECT_TRUE(read_with_another.contains(name) || unread.contains(name))
        << name << " is not read by the import";
  for (const auto name : read_with_another)
    EXPECT_TRUE(left.contains(name)) << name << " has a row of its own now";
  for (const auto name : unread)
    EXPECT_TRUE(left.contains(name)) << name << " is read now: add a case for it";
}

// Every row of a plain kind that the import reads by its own name: a value away from the default,
// written and imported, changes the run or the paragraph. A row whose written name or value form
// the import reads differently shows here.
TEST(AttrRoundTrip, EveryReadRowOfAPlainKindChangesTheModel) {
  using K = kind::Case;
  // The values tried; a row is taken when one of them changes the model (a flag's default may be
  // either value), an enumeration name when it does.
  auto samples = [](const kind::Kind& k) -> std::vector<std::pair<Shape, double>> {
    switch (k.which) {
      case K::number:
      case K::percent:
      case K::scaled:
      case K::thousandths:
        return {{Shape::f64, 0.7}};
      case K::flag_equals:
        return {{Shape::u32, static_cast<double>(k.n)}, {Shape::u32, 0}};
      case K::boolean:
        return {{Shape::u32, 1}, {Shape::u32, 0}};
      default:
        return {};
    }
  };
  const Imported plain = round_trip({"", Shape::u32, 0, On::run, ""}, kit::Order::little, 14);
  auto changes = [&](std::string_view name, Shape shape, double value) {
    const Imported got = round_trip({name, shape, value, On::paragraph, ""}, kit::Order::little, 14);
    return got.run != plain.run || got.para != plain.para;
  };
  std::vector<std::string> unchanged;
  std::size_t walked = 0;
  for (const mapping::TextRow& r : mapping::text_rows()) {
    if (!read_by_a_row(r.name)) continue;
    if (r.kind.which == K::enumeration && r.kind.table.size() > 1) {
      ++walked;
      // The first name is the model's default in most tables; every other one must arrive.
      for (const kind::EnumEntry& e : r.kind.table.subspan(1))
        if (!changes(r.name, Shape::u32, e.value))
          unchanged.push_back(std::string(r.name) + "=" + std::string(e.name));
      continue;
    }
    const auto tried = samples(r.kind);
    if (tried.empty()) continue;
    ++walked;
    if (std::ranges::none_of(tried, [&](const auto& t) { return changes(r.name, t.first, t.second); }))
      unchanged.emplace_back(r.name);
  }
  EXPECT_GT(walked, 100u);
  // The model has no lower case; the import reads character alignment only as "AlignIcfTop" and
  // "AlignIcfBottom" while the rows write "AlignICF…"; a continued numbering is read only beside
  // its start number.
  const std::vector<std::string> expected = {"Capitalization=LowerCase", "NumberingContinue",
                                             "CharacterAlignment=AlignICFTop",
                                             "CharacterAlignment=AlignICFBottom"};
  EXPECT_EQ(unchanged, expected) << "rows whose value the import does not take";
}

// [SECTION] Tables, cells, rows and edges

enum class In : std::uint8_t { table, cell, row };

/// One table, cell, row or edge row: its IDML name, where the kit file holds it, and the codes
/// that carry its value (a border's four sides alike).
struct TableRow {
  std::string name;
  In in;
  std::vector<std::uint32_t> codes;
  kind::Kind kind;
};

std::vector<TableRow> table_rows() {
  std::vector<TableRow> out;
  for (const mapping::CellRow& r : mapping::cell_rows()) out.push_back({std::string(r.names[0]), In::cell, {r.code}, r.kind});
  for (const mapping::EdgeRow& r : mapping::edge_rows())
    for (std::size_t i = 0; i < 4; ++i) out.push_back({std::string(r.names[i]), In::cell, {r.codes[i]}, r.kind});
  for (const kind::Row& r : mapping::row_rows()) out.push_back({std::string(r.name), In::row, {r.code}, r.kind});
  for (const auto rows : {mapping::table_rows(), mapping::story_table_rows()})
    for (const kind::Row& r : rows) out.push_back({std::string(r.name), In::table, {r.code}, r.kind});
  for (const mapping::GroupRow& r : mapping::group_rows())
    if (r.count == 4) out.push_back({std::string(r.names[0]), In::table, {r.codes.begin(), r.codes.end()}, r.kind});
  return out;
}

const TableRow& table_row(std::string_view name) {
  static const std::vector<TableRow> rows = table_rows();
  const auto it = std::ranges::find(rows, name, &TableRow::name);
  if (it == rows.end()) throw std::out_of_range(std::string(name));
  return *it;
}

struct TableOpened {
  std::string part;          ///< the converted story part
  nlohmann::json table;      ///< the imported table
};

/// The kit's table with `row` set to `value` on the table, on every cell or on both rows,
/// converted and imported.
TableOpened table_round_trip(const TableRow* row, Shape shape, double value, kit::Order o,
                             const std::vector<kit::DocObject>& extra = {}) {
  kit::TableAttrs attrs;
  if (row != nullptr) {
    auto& list = row->in == In::table ? attrs.table : row->in == In::cell ? attrs.cells : attrs.rows;
    for (const std::uint32_t code : row->codes) list.push_back({.code = code, .parts = {{.id = 1, .data = data(shape, value, o)}}});
  }
  kit::Description d = kit::framed_description(kit::table_story(o, 0x1a0, 0x300, attrs), o);
  // From 11 on cells write their text insets.
  d.major = 11;
  d.objects.insert(d.objects.end(), extra.begin(), extra.end());
  auto opened = convert_and_open(d, "Table.indd");
  if (!opened) return {};
  TableOpened out{.part = files::entry(opened->idml, "Stories/Story_u1a0.xml"), .table = {}};
  for (const auto& [id, story] : *opened->document.stories)
    for (const auto& [key, table] : story->tables)
      out.table = nlohmann::json::parse(base::json::to_text(*table, base::json::Style::compact));
  if (out.table.is_null()) ADD_FAILURE() << "no table";
  return out;
}

/// Where a row's value lands: the first cell, the rows, or the table's options.
const nlohmann::json& landing(const nlohmann::json& table, In in) {
  static const nlohmann::json none;
  if (!table.is_object()) return none;
  return in == In::cell ? table["cells"][0] : in == In::row ? table["rows"] : table["options"];
}

struct TableCase {
  std::string_view idml;
  Shape shape;
  double value;
  std::string_view expected;  ///< in the compact JSON of the first cell, the rows or the options
  std::optional<In> at = std::nullopt;  ///< where it lands when not where the row is held
};

// What the written values mean in the imported table; the cell's sides go top, left, bottom,
// right. Each expected member is absent from the table of the file without the value.
TEST(AttrRoundTrip, TableCellRowAndEdgeValuesMeanWhatTheyMeantInTheFile) {
  const TableCase cases[] = {
      // cells: points, per cent as fractions, names, degrees
      {"TextTopInset", Shape::f64, 7, R"("insets":[7.0,4.0,4.0,4.0])"},
      {"TextLeftInset", Shape::f64, 7.5, R"("insets":[4.0,7.5,4.0,4.0])"},
      {"TextBottomInset", Shape::f64, 0, R"("insets":[4.0,4.0,0.0,4.0])"},
      {"TextRightInset", Shape::f64, 9, R"("insets":[4.0,4.0,4.0,9.0])"},
      {"FillTint", Shape::f64, 30, R"("fillTint":0.3)"},
      {"VerticalJustification", Shape::u32, 1, R"("vj":"center")"},
      {"VerticalJustification", Shape::u32, 3, R"("vj":"justify")"},
      {"FirstBaselineOffset", Shape::u32, 3, R"("firstBaseline":"emboxHeight")"},
      {"RotationAngle", Shape::f64, 90, R"("rotation":90.0)"},
      // edges: weight in points, tints as fractions (-1 is a full tint), priorities
      {"LeftEdgeStrokeWeight", Shape::f64, 2, R"("strokeDefined":[false,true,false,false])"},
      {"LeftEdgeStrokeWeight", Shape::f64, 2, R"({"color":"[Black]","kind":{"kind":"solid"},"tint":1.0,"weight":2.0})"},
      {"TopEdgeStrokeTint", Shape::f64, 50, R"([{"color":"[Black]","kind":{"kind":"solid"},"tint":0.5,"weight":1.0})"},
      {"BottomEdgeStrokeTint", Shape::f64, -1, R"("strokeDefined":[false,false,true,false])"},
      {"RightEdgeStrokePriority", Shape::u32, 2, R"("strokePriorities":[0,0,0,2])"},
      {"LeftEdgeStrokeGapTint", Shape::f64, 40, R"("gapTint":0.4)"},
      // rows: a row that does not grow keeps its height exactly
      {"AutoGrow", Shape::u32, 0, R"({"height":20.0,"kind":"header","mode":"exactly"})"},
      // the table: spaces in points, counts, tints as fractions
      {"SpaceBefore", Shape::f64, 6, R"("spaceBefore":6.0)"},
      {"SpaceAfter", Shape::f64, 3, R"("spaceAfter":3.0)"},
      {"StartRowFillCount", Shape::u32, 2, R"("altRows":{"first":2,)"},
      {"EndRowFillCount", Shape::u32, 3, R"("next":3,)"},
      {"StartRowFillTint", Shape::f64, 60, R"("firstTint":0.6)"},
      {"EndRowFillTint", Shape::f64, 60, R"("nextTint":0.6)"},
      {"SkipFirstAlternatingFillRows", Shape::u32, 1, R"("skipFirst":1,"skipLast":0})"},
      {"StartRowStrokeCount", Shape::u32, 2, R"("rowStrokes":{"first":2,)"},
      {"StartRowStrokeWeight", Shape::f64, 3, R"("firstStroke":{"color":"[Black]","kind":{"kind":"solid"},"tint":1.0,"weight":3.0})"},
      {"StartRowStrokeTint", Shape::f64, 60, R"("firstStroke":{"color":"[Black]","kind":{"kind":"solid"},"tint":0.6,)"},
      {"SkipFirstAlternatingStrokeRows", Shape::u32, 1, R"("rowStrokes":{"first":0,)"},
      // a story table's own inset reaches the cells that set none
      {"LeftInset", Shape::f64, 7, R"("insets":[4.0,7.0,4.0,4.0])", In::cell},
      // a border's four sides alike
      {"TopBorderStrokeWeight", Shape::f64, 3, R"("borders":[{"color":"[Black]","kind":{"kind":"solid"},"tint":1.0,"weight":3.0},)"},
      {"TopBorderStrokeTint", Shape::f64, 60, R"("borders":[{"color":"[Black]","kind":{"kind":"solid"},"tint":0.6,)"},
  };
  const TableOpened plain = table_round_trip(nullptr, Shape::u32, 0, kit::Order::little);
  for (const kit::Order o : {kit::Order::little, kit::Order::big})
    for (const TableCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.idml << " " << c.value << (o == kit::Order::big ? " big" : " little"));
      const TableRow& row = table_row(c.idml);
      const In at = c.at.value_or(row.in);
      const std::string got = landing(table_round_trip(&row, c.shape, c.value, o).table, at).dump();
      EXPECT_NE(got.find(c.expected), std::string::npos) << got;
      EXPECT_EQ(landing(plain.table, at).dump().find(c.expected), std::string::npos) << "the default already";
    }
}

// Every table, cell, row and edge row of a plain kind is written into the package; its value,
// away from the default, changes the imported table unless the row is on the list of rows the
// import does not read.
TEST(AttrRoundTrip, TableRowsTheImportDoesNotReadAreKnown) {
  using K = kind::Case;
  auto samples = [](const kind::Kind& k) -> std::vector<std::pair<Shape, double>> {
    switch (k.which) {
      case K::number:
        // A cell turns by quarter turns only.
        return {{Shape::f64, 7}, {Shape::f64, 90}};
      case K::hundred_for_minus_one:
        return {{Shape::f64, 7}};
      case K::long_value:
        return {{Shape::u32, 2}};
      case K::boolean:
        return {{Shape::u32, 1}, {Shape::u32, 0}};
      case K::enumeration: {
        // The first name is the default in most tables; a table of one name has only it.
        std::vector<std::pair<Shape, double>> out;
        for (const kind::EnumEntry& e : k.table.size() > 1 ? k.table.subspan(1) : k.table) out.emplace_back(Shape::u32, e.value);
        return out;
      }
      default:
        return {};
    }
  };
  const TableOpened plain = table_round_trip(nullptr, Shape::u32, 0, kit::Order::little);
  std::vector<std::string> unread;
  std::size_t walked = 0;
  for (const TableRow& row : table_rows()) {
    const auto tried = samples(row.kind);
    if (tried.empty()) continue;
    ++walked;
    bool changed = false;
    for (const auto& [shape, value] : tried) {
      const TableOpened got = table_round_trip(&row, shape, value, kit::Order::little);
      EXPECT_NE(got.part.find(" " + row.name + "=\""), std::string::npos) << row.name << " is not written";
      changed = changed || got.table != plain.table;
    }
    if (!changed) unread.push_back((row.in == In::table ? "table " : row.in == In::row ? "row " : "cell ") + row.name);
  }
  EXPECT_GT(walked, 60u);
  // Written, and read by no table reader of the import: graphic-cell insets and clipping (graphic
  // cells are not converted yet), overprints, writing direction, text clipping, a row's start
  // and keep settings, the fill priority and the header break.
  const std::vector<std::string> expected = {
      "cell GraphicLeftInset",
      "cell GraphicTopInset",
      "cell GraphicRightInset",
      "cell GraphicBottomInset",
      "cell OverprintFill",
      "cell WritingDirection",
      "cell ClipContentToCell",
      "cell DiagonalLineStrokeOverprint",
      "cell LeftEdgeStrokeOverprint",
      "cell RightEdgeStrokeOverprint",
      "cell TopEdgeStrokeOverprint",
      "cell BottomEdgeStrokeOverprint",
      "cell LeftEdgeStrokeGapOverprint",
      "cell RightEdgeStrokeGapOverprint",
      "cell TopEdgeStrokeGapOverprint",
      "cell BottomEdgeStrokeGapOverprint",
      "row StartRow",
      "row KeepWithNextRow",
      "table ColumnFillsPriority",
      "table GraphicLeftInset",
      "table GraphicTopInset",
      "table GraphicRightInset",
      "table GraphicBottomInset",
      "table ClipContentToGraphicCell",
      "table BreakHeaders",
  };
  EXPECT_EQ(unread, expected) << "rows whose value the import does not take: " << testing::PrintToString(unread);
}

/// Two tab stops: left at 72 points, and on "." at 144 with the leader " .".
kit::Bytes two_tabs(kit::Order o) {
  kit::Bytes b;
  kit::append16(b, 2, o);
  kit::append_f64(b, 72, o);
  kit::append16(b, 0, o);
  kit::append16(b, 0, o);
  kit::append_f64(b, 144, o);
  kit::append16(b, 3, o);
  kit::append16(b, u'.', o);
  kit::append16(b, 2, o);
  kit::append16(b, u' ', o);
  kit::append16(b, u'.', o);
  return b;
}

/// A list of one style entry (code 7029 nested, 7098 GREP): the style 0x45 and `text`.
kit::Bytes one_entry(kit::Order o, std::u16string_view text) {
  kit::Bytes b;
  kit::append32(b, 1, o);
  kit::append32(b, 0x45, o);
  kit::append32(b, static_cast<std::uint32_t>(text.size()), o);
  const kit::Bytes units = kit::units_text(text, o);
  b.insert(b.end(), units.begin(), units.end());
  return b;
}
/// "Emphasis" up to and with the second tab.
kit::Bytes nested_through_two_tabs(kit::Order o) { return one_entry(o, u"(^t)2"); }
/// "Emphasis" on runs of digits.
kit::Bytes grep_digits(kit::Order o) { return one_entry(o, u"\\d+"); }

/// The objects references name: the colours "Brand Red" (0x40) and "Ocean" (0x41), the
/// character style "Emphasis" (0x45), the language "English: USA" (0x46) and the font family
/// "Minion" (0x47).
std::vector<kit::DocObject> referenced(kit::Order o) {
  return {kit::color_object(0x40, {.name = u"Brand Red", .values = {1, 0, 0}, .model = 0}, o),
          kit::color_object(0x41, {.name = u"Ocean", .space = 6, .values = {1, 0.5, 0, 0}, .model = 1}, o),
          {0x45, 0x205, {{0x230, kit::style_record({.name = u"Emphasis"}, o)}}, {}},
          {0x46, 0x2D07, {{0x2D0F, kit::language_record(u"English: USA", u"English", u"USA", 0x10, {3, u"Proximity"}, {4, u"Duden"}, o)}}, {}},
          {0x47, 0x3E03,
           {{0x3E05, kit::family_record(u"Minion", false, u"Minion",
                                        {{u"Regular", u"Minion-Regular", u"Minion Regular", u"Regular", u"Minion Regular", true, 6, u"1.0"}},
                                        0, 1, o)}},
           {}}};
}

// A reference to an object the file holds, or to a built-in stroke style, arrives as that
// object's name, in nested and GREP styles too; a tab list stop by stop.
TEST(AttrRoundTrip, ReferencesAndTabStopsArriveAsTheFileHoldsThem) {
  const Case text[] = {
      {"FillColor", Shape::u32, 0x40, On::run, R"({"fill":"Brand Red"})"},
      {"StrokeColor", Shape::u32, 0x41, On::run, R"({"stroke":"Ocean"})"},
      {"UnderlineColor", Shape::u32, 0x41, On::run, R"("underlineColor":"Ocean")"},
      {"ParagraphShadingColor", Shape::u32, 0x40, On::paragraph, R"({"shadingColor":"Brand Red"})"},
      {"BulletsCharacterStyle", Shape::u32, 0x45, On::paragraph, R"({"bulletCharStyle":"Emphasis"})"},
      {"AppliedLanguage", Shape::u32, 0x46, On::run, R"({"language":"English: USA"})"},
      {"AppliedFont", Shape::u32, 0x47, On::run, R"({"fontFamily":"Minion"})"},
      {"AllNestedStyles", Shape::u32, 0, On::paragraph,
       R"({"nestedStyles":[{"style":"Emphasis","through":true,"count":2,"until":{"kind":"tab"}}]})", nested_through_two_tabs},
      {"AllGREPStyles", Shape::u32, 0, On::paragraph, R"({"grepStyles":[{"style":"Emphasis","pattern":"\\d+"}]})", grep_digits},
      {"TabList", Shape::u32, 0, On::paragraph,
       R"({"tabs":[{"position":72.0,"align":"left"},{"position":144.0,"align":"char","leader":" .","alignOn":"."}]})", two_tabs},
  };
  const TableCase table[] = {
      {"FillColor", Shape::u32, 0x40, R"("fill":"Brand Red")"},
      {"LeftEdgeStrokeColor", Shape::u32, 0x41, R"({"color":"Ocean",)"},
      {"StartRowFillColor", Shape::u32, 0x41, R"("firstColor":"Ocean")"},
      {"TopBorderStrokeColor", Shape::u32, 0x40, R"("borders":[{"color":"Brand Red",)"},
      // built-in stroke styles, which no object of the file holds
      {"LeftEdgeStrokeType", Shape::ref, 23097, R"({"color":"[Black]","kind":{"kind":"dotted"},)"},
      {"TopBorderStrokeType", Shape::ref, 23082, R"("borders":[{"color":"[Black]","kind":{"kind":"dashed",)"},
  };
  for (const kit::Order o : {kit::Order::little, kit::Order::big}) {
    for (const Case& c : text) {
      SCOPED_TRACE(testing::Message() << c.idml << (o == kit::Order::big ? " big" : " little"));
      const Imported got = round_trip(c, o, 8, referenced(o));
      const std::string& where = c.on == On::run ? got.run : got.para;
      EXPECT_NE(where.find(c.expected), std::string::npos) << where;
    }
    for (const TableCase& c : table) {
      SCOPED_TRACE(testing::Message() << c.idml << (o == kit::Order::big ? " big" : " little"));
      const TableRow& row = table_row(c.idml);
      const std::string got = landing(table_round_trip(&row, c.shape, c.value, o, referenced(o)).table, row.in).dump();
      EXPECT_NE(got.find(c.expected), std::string::npos) << got;
    }
  }
}

}  // namespace
}  // namespace vt::indd::idml
