// The print and booklet print records, the booklet margins, the grid records, the master text
// frame, blending space and page shuffle: what each record files in order, what each code gives,
// and that a record that cannot be read costs exactly its element, with its warning.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "indd/prefs/print.h"
#include "indd/tests/prefs_records.h"

namespace vt::indd::model::prefs {
namespace {

using namespace prefs_kit;

/// The values of the full record above, in the order they are filed.
const std::vector<std::pair<std::string, std::string>> k_print_values = {
    {"DeviceType", "5"},
    {"PrintTo", "2"},
    {"PrintToDisk", "true"},
    {"PPDFile", "$ID/file.ppd"},
    {"PostScriptLevel", "Level3"},
    {"PrintResolution", "2400"},
    {"PaperWidthRange", "100 200"},
    {"PaperHeightRange", "300 400"},
    {"PaperOffsetRange", "0 10"},
    {"PrintPageOrientation", "Landscape"},
    {"Copies", "3"},
    {"PrintBlankPages", "true"},
    {"PrintSpreads", "true"},
    {"ColorOutput", "CompositeCMYK"},
    {"PreserveColorNumbers", "true"},
    {"TextAsBlack", "false"},
    {"CompositeAngle", "45"},
    {"CompositeFrequency", "1e-05"},
    {"CompositeScreening", "$ID/Screen"},
    {"SeparationScreening", "Sep"},
    {"ScaleProportional", "true"},
    {"ScaleWidth", "100"},
    {"ScaleHeight", "90"},
    {"Tile", "true"},
    {"Thumbnails", "false"},
    {"TilingOverlap", "12"},
    {"BitmapResolution", "300"},
    {"DownloadPPDFonts", "true"},
    {"MarkOffset", "6"},
    {"CropMarks", "true"},
    {"PageInformationMarks", "true"},
    {"ColorBars", "true"},
    {"RegistrationMarks", "true"},
    {"BleedMarks", "true"},
    {"AllPrinterMarks", "true"},
    {"UseDocumentBleedToPrint", "true"},
    {"BleedTop", "9"},
    {"BleedChain", "false"},
    {"BleedInside", "9.5"},
    {"BleedBottom", "10"},
    {"BleedOutside", "11"},
    {"IncludeSlugToPrint", "true"},
    {"CyanFrequency", "61"},
    {"CyanAngle", "1"},
    {"MagentaFrequency", "62"},
    {"MagentaAngle", "2"},
    {"YellowFrequency", "63"},
    {"YellowAngle", "3"},
    {"BlackFrequency", "64"},
    {"BlackAngle", "4"},
    {"SpotFrequency", "65"},
    {"SpotAngle", "5"},
    {"FlattenerPresetName", "$ID/kFlSt_Med"},
    {"ScaleMode", "ScaleWidthHeight"},
    {"PagePosition", "Centered"},
    {"ThumbnailsPerPage", "K2x2"},
    {"SendImageData", "OptimizedSubsampling"},
    {"DataFormat", "Binary"},
    {"FontDownloading", "Subset"},
    {"MarkLineWeight", "P50pt"},
};

// Puts one element name before each pair, so that the same expected table serves both the print
// and the booklet element.
Listed under(std::string_view element, const std::vector<std::pair<std::string, std::string>>& pairs) {
  Listed out;
  for (const auto& [n, v] : pairs) out.emplace_back(element, n, v);
  return out;
}

// Keeps the filed order, which lets a test compare one element's sequence exactly while other
// steps add their own values to the same list.
Listed of(const Prefs& p, std::string_view element) {
  Listed out;
  for (const PrefValue& v : p.values)
    if (v.element == element) out.emplace_back(v.element, v.name, v.value);
  return out;
}

// The typed counterpart of of(): the filed order is kept and other elements are dropped.
std::vector<Property> properties_of(const Prefs& p, std::string_view element) {
  std::vector<Property> out;
  std::ranges::copy_if(p.properties, std::back_inserter(out), [&](const Property& q) { return q.element == element; });
  return out;
}

// The rectangles are expected in plain decimals, "0.00001" for a value that the untyped
// CompositeFrequency shows as "1e-05" in k_print_values. PlainDecimals tests that form by itself.
std::vector<Property> expected_properties(std::string_view element, bool page_range, std::string_view mark_type) {
  std::vector<Property> out = {
      {element, "ActivePrinterPreset", PropText{"Custom", "enumeration"}},
      {element, "Printer", PropText{"Laser", "string"}},
      {element, "PPD", PropText{"Generic", "string"}},
      {element, "PaperSizeRect", PropAttributes{{{"Left", "0"}, {"Top", "0"}, {"Right", "612"}, {"Bottom", "792"}}}},
      {element, "ImageablePaperSizeRect",
       PropAttributes{{{"Left", "0.00001"}, {"Top", "18"}, {"Right", "594.5"}, {"Bottom", "1000000000000000000000"}}}},
      {element, "PaperSize", PropText{"Letter", "string"}},
  };
  // The page range belongs between the paper size and the mark type, so it is inserted here and
  // not added at the end; the vectors are compared in order.
  if (page_range) out.push_back({element, "PageRange", PropText{"AllPages", "enumeration"}});
  out.push_back({element, "MarkType", PropText{std::string(mark_type), "enumeration"}});
  out.push_back({element, "Profile", PropText{"UseDocument", "enumeration"}});
  return out;
}

TEST(PrefsPrint, BothRecordsInTheirOrder) {
  // The same bytes go into both chunks, so a difference between the two results comes from the
  // element and not from the data.
  const Bytes record = Print{}.bytes();
  const Read r = read({{k_print_chunk, record}, {k_booklet_print_chunk, record}});
  ASSERT_TRUE(r.prefs) << r.prefs.error().text();
  EXPECT_EQ(of(*r.prefs, "PrintPreference"), under("PrintPreference", k_print_values));
  // The same bytes filed for booklets lack six attributes and the page range.
  auto booklet = k_print_values;
  // Removing names from the full table, instead of writing a second one, keeps the order of the
  // remaining values tied to the print element.
  std::erase_if(booklet, [](const auto& v) {
    return std::ranges::count(std::vector<std::string_view>{"PrintSpreads", "Thumbnails", "Tile", "TilingOverlap", "ThumbnailsPerPage",
                                                            "IncludeSlugToPrint"},
                              v.first) != 0;
  });
  // Guards the list of names above: a misspelt one would remove nothing and leave the table one
  // entry too long.
  EXPECT_EQ(booklet.size(), k_print_values.size() - 6);
  EXPECT_EQ(of(*r.prefs, "PrintBookletPrintPreference"), under("PrintBookletPrintPreference", booklet));
  // Without a save record the mark type stays as stored.
  EXPECT_EQ(properties_of(*r.prefs, "PrintPreference"), expected_properties("PrintPreference", true, "JMarkWithCircle"));
  EXPECT_EQ(properties_of(*r.prefs, "PrintBookletPrintPreference"),
            expected_properties("PrintBookletPrintPreference", false, "JMarkWithCircle"));
  // Raw bytes are filed for both elements, print before booklet, and for each the record comes
  // before the paper size selector.
  EXPECT_EQ(r.prefs->raw, (std::vector<RawValue>{{"PrintPreference", "PrintRecord", {1, 2, 3}},
                                                 {"PrintPreference", "PaperSizeSelector", {9, 8}},
                                                 {"PrintBookletPrintPreference", "PrintRecord", {1, 2, 3}},
                                                 {"PrintBookletPrintPreference", "PaperSizeSelector", {9, 8}}}));
  EXPECT_TRUE(r.reader->warnings().empty());
}

TEST(PrefsPrint, MarkTypeFollowsTheLastSaveRecord) {
  // Both documents store the same mark type. A last save record of 0x0100 replaces it with
  // "Default" and 0x0101 keeps it. The full property list is compared, so the record must change
  // nothing else.
  for (const auto& [record, want] : {std::pair<std::uint16_t, std::string_view>{0x0100, "Default"}, {0x0101, "JMarkWithCircle"}}) {
    const Read r = read_doc({{k_print_chunk, Print{}.bytes()}}, saved_with(record));
    ASSERT_TRUE(r.prefs);
    EXPECT_EQ(properties_of(*r.prefs, "PrintPreference"), expected_properties("PrintPreference", true, want)) << record;
  }
}

/// The record after `change`, read alone: its values and typed properties.
struct Decoded {
  // Holds values as plain tuples and properties as decoded, so that value() and typed() can each
  // search one of the lists.
  Listed values;
  std::vector<Property> properties;
};
// Applies one change to an otherwise complete record and decodes it without a document, so a
// differing result is due to that change. No save record takes part here, and mark types are
// therefore seen as the decoder gives them.
Decoded decode(const std::function<void(Print&)>& change, std::string_view element = "PrintPreference") {
  Print p;
  change(p);
  PrintLists lists;
  const Bytes b = p.bytes();
  auto r = print_prefs(k_le, b, element, lists);
  // EXPECT and not ASSERT, because a fatal assertion returns from the function without a value and
  // is allowed only in functions returning void.
  EXPECT_TRUE(r) << r.error().text();
  Decoded d;
  for (const PrefValue& v : lists.values) d.values.emplace_back(v.element, v.name, v.value);
  d.properties = std::move(lists.properties);
  return d;
}

// Returns all matches and not the first, so a comparison with V{} proves that nothing was filed
// and one with a single value also rules out a duplicate.
std::vector<std::string> value(const Decoded& d, std::string_view n) {
  std::vector<std::string> out;
  for (const auto& [e, name, v] : d.values)
    if (name == n) out.push_back(v);
  return out;
}

// Joins text and kind with a slash, so one string checks both: a preset "Mine" of kind "string"
// gives "Mine/string". A property holding attributes, such as PaperSizeRect, gives nothing.
std::vector<std::string> typed(const Decoded& d, std::string_view n) {
  std::vector<std::string> out;
  for (const Property& p : d.properties)
    if (p.name == n)
      if (const auto* t = std::get_if<PropText>(&p.content)) out.push_back(std::string(t->text) + "/" + std::string(t->kind));
  return out;
}

TEST(PrefsPrint, CodesAndNames) {
  // Each row changes one field and names the one result to look at; V{} means that an unknown code
  // leaves the attribute out instead of giving a default. Some results depend on more than their
  // own field: a page information mark of 2 drops that mark and the AllPrinterMarks summary, while
  // 0 turns the summary to "false".
  const struct {
    const char* label;
    std::function<void(Print&)> change;
    std::string_view name;
    V want;
    // Selects the list to search: typed properties when true, plain values otherwise. A typed name
    // looked up among the values would find nothing, and a row expecting V{} would then pass
    // without testing anything.
    bool property = false;
  } cases[] = {
      {"device flag 0 reads no device type", [](Print& p) { p.device_flag = 0; }, "DeviceType", V{"0"}},
      {"destination 1", [](Print& p) { p.destination = 1; }, "PrintToDisk", V{"false"}},
      {"destination 1 in decimal", [](Print& p) { p.destination = 1; }, "PrintTo", V{"1"}},
      {"PostScript level 2", [](Print& p) { p.level = 2; }, "PostScriptLevel", V{"Level2"}},
      {"PostScript level 4", [](Print& p) { p.level = 4; }, "PostScriptLevel", V{}},
      {"PPD file of kind 0", [](Print& p) { p.ppd_file = name(u"x.ppd"); }, "PPDFile", V{"x.ppd"}},
      {"output mode 3", [](Print& p) { p.output[6] = 3; }, "ColorOutput", V{}},
      {"output mode 4 keeps no colour numbers", [](Print& p) { p.output[6] = 4; }, "PreserveColorNumbers", V{}},
      {"RGB output", [](Print& p) { p.output[6] = 1; }, "PreserveColorNumbers", V{"false"}},
      {"unchanged output", [](Print& p) { p.output[6] = 5; }, "ColorOutput", V{"CompositeLeaveUnchanged"}},
      {"a flag byte of 2", [](Print& p) { p.output[4] = 2; }, "PrintSpreads", V{}},
      {"screening of kind 2", [](Print& p) { p.composite = name(u"S", 2); }, "CompositeScreening", V{}},
      {"a mark of 0", [](Print& p) { p.marks[14] = 0; }, "AllPrinterMarks", V{"false"}},
      {"a mark of 2 gives no mark", [](Print& p) { p.marks[14] = 2; }, "PageInformationMarks", V{}},
      {"a mark of 2 gives no summary", [](Print& p) { p.marks[14] = 2; }, "AllPrinterMarks", V{}},
      {"tiling 2", [](Print& p) { p.tiling[0] = 2; }, "Thumbnails", V{"true"}},
      {"tiling 3", [](Print& p) { p.tiling[0] = 3; }, "Tile", V{}},
      {"thumbnails per page 3", [](Print& p) { p.tiling[16] = 3; }, "ThumbnailsPerPage", V{}},
      {"portrait", [](Print& p) { p.page[84] = 0; }, "PrintPageOrientation", V{"Portrait"}},
      {"orientation 2", [](Print& p) { p.page[84] = 2; }, "PrintPageOrientation", V{}},
      {"mark weight 3", [](Print& p) { p.marks[0] = 3; }, "MarkLineWeight", V{}},
      {"flattener of kind 3", [](Print& p) { p.flattener = name(u"[High Resolution]", 3); }, "FlattenerPresetName",
       V{"$ID/kFlSt_HighDefaultName"}},
      {"flattener of kind 3 in Czech", [](Print& p) { p.flattener = name(u"[Vysoké rozlišení]", 3); }, "FlattenerPresetName",
       V{"$ID/kFlSt_HighDefaultName"}},
      {"flattener of kind 0", [](Print& p) { p.flattener = name(u"Mine"); }, "FlattenerPresetName", V{}},
      {"the default preset", [](Print& p) { p.preset = name(u"kPrSt_DefaultName", 1); }, "ActivePrinterPreset", V{"Default/enumeration"}, true},
      {"another built-in preset", [](Print& p) { p.preset = name(u"kOther", 1); }, "ActivePrinterPreset", V{}, true},
      {"a preset of kind 0", [](Print& p) { p.preset = name(u"Mine"); }, "ActivePrinterPreset", V{"Mine/string"}, true},
      {"an empty built-in printer", [](Print& p) { p.printer = name(u"", 1); }, "Printer", V{"$ID//string"}, true},
      {"a PostScript file", [](Print& p) { p.printer = name(u"kPrepress File", 1); }, "Printer", V{"PostscriptFile/enumeration"}, true},
      {"a device-independent PPD for a file",
       [](Print& p) {
         // Two fields change because the PPD's meaning depends on the printer. With a PostScript
         // file as the printer, the device-independent PPD becomes an enumeration; the next row
         // leaves the printer as it was and gets the same name as a "$ID/" string.
         p.printer = name(u"kPrepress File", 1);
         p.ppd = name(u"kDevice Independent", 1);
       },
       "PPD", V{"DeviceIndependent/enumeration"}, true},
      {"a device-independent PPD for a printer", [](Print& p) { p.ppd = name(u"kDevice Independent", 1); }, "PPD",
       V{"$ID/kDevice Independent/string"}, true},
      {"another built-in PPD", [](Print& p) { p.ppd = name(u"kOther", 1); }, "PPD", V{}, true},
      {"custom paper", [](Print& p) { p.paper = -1; }, "PaperSize", V{"Custom/enumeration"}, true},
      {"paper by driver", [](Print& p) { p.paper = -2; }, "PaperSize", V{"DefinedByDriver/enumeration"}, true},
      {"paper code 4", [](Print& p) { p.paper = 4; }, "PaperSize", V{}, true},
      {"a page range of 1", [](Print& p) { p.page[122] = 1; }, "PageRange", V{}, true},
      {"an unknown mark type", [](Print& p) { p.mark_type = name(u"kOther", 1); }, "MarkType", V{}, true},
      {"an empty mark type of kind 0", [](Print& p) { p.mark_type = name(u""); }, "MarkType", V{}, true},
      {"an empty built-in mark type", [](Print& p) { p.mark_type = name(u"", 1); }, "MarkType", V{"Default/enumeration"}, true},
      {"profile 0", [](Print& p) { p.marks[68] = 0; }, "Profile", V{"PostScriptCMS/enumeration"}, true},
      {"profile 2", [](Print& p) { p.marks[68] = 2; }, "Profile", V{}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Decoded d = decode(c.change);
    // For the output mode, compare the rows with the full record: CompositeCMYK files
    // PreserveColorNumbers as "true", mode 1 as "false", and mode 4 does not file it.
    EXPECT_EQ(c.property ? typed(d, c.name) : value(d, c.name), c.want);
  }
  // Device flag 0 consumes two bytes fewer: the rest still lines up.
  EXPECT_EQ(decode([](Print& p) { p.device_flag = 0; }).values.size(), k_print_values.size());
}

TEST(PrefsPrint, PlainDecimals) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // No exponent may appear in either direction: 1e21 is written with all its zeros and 1.5e-7 as
  // "0.00000015". The product 1e300 * 1e10 overflows to infinity, which like NaN gives "0", while
  // negative zero keeps its sign.
  const std::pair<double, std::string_view> cases[] = {
      {0.00001, "0.00001"}, {612, "612"},          {-0.25, "-0.25"}, {1e21, "1000000000000000000000"}, {123.456, "123.456"},
      {1.5e-7, "0.00000015"}, {0, "0"},           {-0.0, "-0"},     {nan, "0"},                      {1e300 * 1e10, "0"},
      {-2.5e-5, "-0.000025"}, {100, "100"},       {0.1, "0.1"},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(plain_decimal(v), want) << v;
}

TEST(PrefsPrint, ABrokenRecordCostsOnlyItsElement) {
  const Print full;
  const Bytes whole = full.bytes();
  // Counted back from the end, since the names earlier in the record vary in length. Subtracting
  // the screens, the flattener, the fixed 6 + 4 bytes and the selector leaves the start of the
  // screens block, and 50 bytes more is a cut inside it.
  const std::size_t screens_at = whole.size() - (full.screens.size() + full.flattener.size() + 6 + 4 + full.selector.size());
  const struct {
    const char* label;
    Bytes print;
  } cases[] = {
      {"cut inside the screens block", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(screens_at + 50))},
      {"one byte short of the selector", Bytes(whole.begin(), whole.end() - 1)},
      {"a print record longer than the chunk", cat({Bytes{1, 0}, words({1000}), Bytes(20, 0)})},
      {"empty", {}},
  };
  // The cuts fall at different depths. The record missing its last byte fails after nearly all of
  // it has been decoded, and the one that announces 1000 bytes with 20 behind it fails near the
  // start; the outcome must be the same.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    PrintLists lists;
    EXPECT_FALSE(print_prefs(k_le, c.print, "PrintPreference", lists));
    // An intact booklet record stands beside the broken one, to show that the failure does not
    // spread to the next step.
    const Read r = read({{k_print_chunk, c.print}, {k_booklet_print_chunk, whole}});
    ASSERT_TRUE(r.prefs) << r.prefs.error().text();
    // Values, properties and raw bytes are checked separately, because a record that fails late
    // has already decoded some of each and none of it may be filed.
    EXPECT_TRUE(of(*r.prefs, "PrintPreference").empty());
    EXPECT_TRUE(properties_of(*r.prefs, "PrintPreference").empty());
    EXPECT_TRUE(std::ranges::none_of(r.prefs->raw, [](const RawValue& v) { return v.element == "PrintPreference"; }));
    EXPECT_EQ(of(*r.prefs, "PrintBookletPrintPreference").size(), k_print_values.size() - 6);
    // The two that remain are the booklet's record and selector.
    EXPECT_EQ(r.prefs->raw.size(), 2u);
    EXPECT_EQ(r.reader->warnings(), std::vector<std::string>{"PrintPreference could not be read; left out"});
  }
}

// Chunk tags of the small steps. The master frame chunk counts by its presence: the cases below
// expect "true" both for an empty chunk and for one holding a 5.
constexpr std::uint32_t k_master_frame = 0x59C,
                        k_blending = 0x1081F, k_shuffle = 0x5A6;

TEST(PrefsBookletGrid, ValuesAndDefaultsInOrder) {
  // Absent and unreadable are different cases. Without a chunk the blending space is "CMYK", but a
  // chunk with the code 1 or with 3 bytes files nothing. Page shuffle has no default at all, and
  // the bytes 0 and 1 are its accepted values. CreatePrimaryTextFrame is filed from version 8 on
  // and repeats the master frame's value.
  const struct {
    const char* label;
    std::vector<kit::Chunk> chunks;
    std::uint32_t major;
    Listed want;
    std::size_t grids;
  } cases[] = {
      {"no chunk, version 7", {}, 7,
       {{"PrintBookletOption", "TopMargin", "36"}, {"PrintBookletOption", "BottomMargin", "36"},
        {"PrintBookletOption", "LeftMargin", "36"}, {"PrintBookletOption", "RightMargin", "36"},
        {"DocumentPreference", "MasterTextFrame", "false"}, {"TransparencyPreference", "BlendingSpace", "CMYK"}},
       0},
      {"every chunk, version 7",
       {{k_booklet_options_chunk, booklet_options(1, 2, 3.5, 4)}, {k_layout_grid_chunk, layout_grid()}, {k_story_grid_chunk, story_grid()},
        {k_master_frame, {}}, {k_blending, words({2})}, {k_shuffle, {1}}},
       7,
       {{"PrintBookletOption", "TopMargin", "1"}, {"PrintBookletOption", "BottomMargin", "2"},
        {"PrintBookletOption", "LeftMargin", "3.5"}, {"PrintBookletOption", "RightMargin", "4"},
        {"DocumentPreference", "MasterTextFrame", "true"}, {"TransparencyPreference", "BlendingSpace", "RGB"},
        {"DocumentPreference", "AllowPageShuffle", "true"}},
       2},
      {"version 8 has the primary frame", {{k_master_frame, {5}}, {k_blending, words({3})}, {k_shuffle, {0}}}, 8,
       {{"PrintBookletOption", "TopMargin", "36"}, {"PrintBookletOption", "BottomMargin", "36"},
        {"PrintBookletOption", "LeftMargin", "36"}, {"PrintBookletOption", "RightMargin", "36"},
        {"DocumentPreference", "MasterTextFrame", "true"}, {"DocumentPreference", "CreatePrimaryTextFrame", "true"},
        {"TransparencyPreference", "BlendingSpace", "CMYK"}, {"DocumentPreference", "AllowPageShuffle", "false"}},
       0},
      {"unknown codes and short values", {{k_blending, words({1})}, {k_shuffle, {5}}}, 8,
       {{"PrintBookletOption", "TopMargin", "36"}, {"PrintBookletOption", "BottomMargin", "36"},
        {"PrintBookletOption", "LeftMargin", "36"}, {"PrintBookletOption", "RightMargin", "36"},
        {"DocumentPreference", "MasterTextFrame", "false"}, {"DocumentPreference", "CreatePrimaryTextFrame", "false"}},
       0},
      {"a blending chunk of 3 bytes and an empty shuffle chunk", {{k_blending, {2, 0, 0}}, {k_shuffle, {}}}, 9,
       {{"PrintBookletOption", "TopMargin", "36"}, {"PrintBookletOption", "BottomMargin", "36"},
        {"PrintBookletOption", "LeftMargin", "36"}, {"PrintBookletOption", "RightMargin", "36"},
        {"DocumentPreference", "MasterTextFrame", "false"}, {"DocumentPreference", "CreatePrimaryTextFrame", "false"}},
       0},
  };
  // Other steps file DocumentPreference values too; only those of these steps are compared.
  const auto mine = [](const std::tuple<std::string, std::string, std::string>& v) {
    const auto& [element, n, text] = v;
    // DocumentPreference is shared with other steps, so its rows are chosen by name as well; the
    // other two elements are taken whole.
    return element == "PrintBookletOption" || element == "TransparencyPreference" ||
           (element == "DocumentPreference" && (n == "MasterTextFrame" || n == "CreatePrimaryTextFrame" || n == "AllowPageShuffle"));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Read r = read(c.chunks, c.major);
    ASSERT_TRUE(r.prefs) << r.prefs.error().text();
    Listed got;
    // The temporary list lives until the end of this statement, which is long enough because the
    // matching rows are copied out of it.
    std::ranges::copy_if(listed(*r.prefs), std::back_inserter(got), mine);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(r.prefs->grids.size(), c.grids);
    // Holds for the unknown codes and short chunks too: these steps pass over them silently, and a
    // warning is kept for a record that fails to decode.
    EXPECT_TRUE(r.reader->warnings().empty());
  }
  // Read again with the grids alone, to look at their content; the table above just counts them.
  const Read grids = read({{k_layout_grid_chunk, layout_grid()}, {k_story_grid_chunk, story_grid()}});
  ASSERT_TRUE(grids.prefs);
  ASSERT_EQ(grids.prefs->grids.size(), 2u);
  EXPECT_EQ(grids.prefs->grids[0].element, "LayoutGridDataInformation");
  EXPECT_EQ(grids.prefs->grids[0].grid.font_style, "Regular");
  // The layout grid has no number, whereas the story grid below carries 14. That is why the field
  // is optional.
  EXPECT_EQ(grids.prefs->grids[0].number, std::nullopt);
  EXPECT_EQ(grids.prefs->grids[1].element, "StoryGridDataInformation");
  EXPECT_EQ(grids.prefs->grids[1].grid.point_size, 10);
  EXPECT_EQ(grids.prefs->grids[1].number, 14);
}

// Every record of these steps broken at once: one warning each, in the order of the steps, and the
// values of the records around them intact.
TEST(PrefsBookletGrid, EachBrokenRecordWarnsOnceInOrder) {
  Bytes cut_booklet = booklet_options(1, 2, 3, 4);
  // Twelve bytes are the whole fourth margin and half of the third, so the top and bottom margins
  // can still be read before the failure.
  cut_booklet.resize(cut_booklet.size() - 12);  // inside the third float
  Bytes cut_grid = layout_grid();
  cut_grid.pop_back();
  Bytes cut_print = Print{}.bytes();
  cut_print.pop_back();
  // The story chunk gets a layout grid, which is a valid grid record but ends before what a story
  // grid holds after it. The blending chunk is good, so that a value after the broken records can
  // be checked.
  const Read r = read({{k_print_chunk, cut_print},
                       {k_booklet_print_chunk, cut_print},
                       {k_booklet_options_chunk, cut_booklet},
                       {k_layout_grid_chunk, cut_grid},
                       {k_story_grid_chunk, layout_grid()},
                       {k_blending, words({2})}});
  ASSERT_TRUE(r.prefs) << r.prefs.error().text();
  EXPECT_EQ(r.reader->warnings(), (std::vector<std::string>{"PrintPreference could not be read; left out",
                                                            "PrintBookletPrintPreference could not be read; left out",
                                                            "PrintBookletOption could not be read; left out",
                                                            "LayoutGridDataInformation could not be read; left out",
                                                            "StoryGridDataInformation could not be read; left out"}));
  // The top margin could be read, and an absent chunk would have given "36". A broken record files
  // neither the value it held nor the default.
  EXPECT_TRUE(values(*r.prefs, "PrintBookletOption", "TopMargin").empty());
  EXPECT_TRUE(r.prefs->grids.empty());
  EXPECT_TRUE(r.prefs->raw.empty());
  EXPECT_EQ(values(*r.prefs, "TransparencyPreference", "BlendingSpace"), V{"RGB"});
  // No master frame chunk is present, so this is the default, filed even though the records around
  // it failed.
  EXPECT_EQ(values(*r.prefs, "DocumentPreference", "MasterTextFrame"), V{"false"});
  // The story grid ending right after its grid record is the one that is left out; the layout grid is kept.
  const Read story = read({{k_layout_grid_chunk, layout_grid()}, {k_story_grid_chunk, layout_grid()}});
  ASSERT_TRUE(story.prefs);
  // The size is asserted first because the next line indexes the vector.
  ASSERT_EQ(story.prefs->grids.size(), 1u);
  EXPECT_EQ(story.prefs->grids[0].element, "LayoutGridDataInformation");
  EXPECT_EQ(story.reader->warnings(), std::vector<std::string>{"StoryGridDataInformation could not be read; left out"});
}

}  // namespace
}  // namespace vt::indd::model::prefs
