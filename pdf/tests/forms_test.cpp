/*
 * Checks that form fields and media clips can be appended to a finished PDF, from single strings
 * up to the whole export. The AddFields tests call add_fields through added, which turns a refusal
 * into a marker string. They then compare the written objects as text through body_of, or read the
 * fields back through qpdf with acroform. New objects take the next free numbers after those of
 * the input, so the expected numbers shift when a fixture gains or loses an object. The last tests
 * start from a document instead, collecting its fields and clips and running the export step.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "compose/entry.h"
#include "pdf/export/exporter.h"
#include "pdf/export/pipeline.h"
#include "pdf/forms.h"
#include "pdf/tests/export_fixtures.h"
#include "pdf/tests/update_fixtures.h"
#include "pdf/transitions.h"

namespace vt::pdf::forms {
namespace {

using test_update::bytes;
using test_update::pages_pdf;
using test_update::text;
using test_update::tool_complaints;

// The rectangle reads left, bottom, right, top in points from the page's bottom left, so the field
// is 100 wide and 20 high. The check box drawing expected further down is worked out from that
// size.
Field text_field(std::string name, std::string value, std::size_t page = 0) {
  Field f;
  f.name = std::move(name);
  f.value = std::move(value);
  f.page = page;
  f.rect = {10, 20, 110, 40};
  return f;
}

std::string added(const std::string& pdf, const std::vector<Field>& fields, const std::vector<Media>& media = {}) {
  const auto out = add_fields(bytes(pdf), fields, media);
  return out ? text(*out) : std::string("(none)");
}

// Gives the text between "obj" and "endobj" with its line breaks, which is why expected bodies
// start and end with one. For an object that an update writes again, the tests rely on getting the
// newer copy, although the old one is still in the file.
std::string body_of(const std::string& pdf, std::uint64_t num) {
  const auto at = transitions::object(pdf, num);
  return at ? pdf.substr(at->start, at->end - at->start) : std::string("(missing)");
}

// The fields as qpdf's form reader sees them.
nlohmann::json acroform(const std::string& pdf) {
  test_pdf::TempFile file(pdf);
  const auto out = test_tools::command_output(fmt::format("qpdf --json --json-key=acroform {} 2>/dev/null", file.path()));
  // With exceptions off, output that isn't JSON gives a discarded value. It becomes an empty
  // array, so the callers' size checks fail instead of the test throwing.
  auto j = nlohmann::json::parse(out, nullptr, false);
  if (j.is_discarded() || !j.contains("acroform")) return nlohmann::json::array();
  // Strings come as "u:" and their text.
  auto fields = j["acroform"]["fields"];
  for (auto& f : fields)
    for (auto& v : f.items())
      if (v.value().is_string() && v.value().get<std::string>().starts_with("u:"))
        v.value() = v.value().get<std::string>().substr(2);
  return fields;
}

// [SECTION] texts

TEST(FormTexts, PdfStringsEscapeWhatReadersWouldChange) {
  struct Case {
    std::string_view text, written;
  };
  // ASCII is written as a literal string with parentheses and backslashes escaped. Anything else
  // becomes hex UTF-16BE after the mark FEFF: é is 00E9, and U+1F600 needs a surrogate pair, where
  // F600 is left after subtracting 10000 and gives D83D DE00. A byte that isn't valid UTF-8
  // becomes FFFD instead of failing.
  const Case cases[] = {
      {"Ann", "(Ann)"},
      {"a(b)c\\d", "(a\\(b\\)c\\\\d)"},
      // A bare carriage return would come back as a line feed.
      {"one\rtwo\nthree\ttab", "(one\\rtwo\\nthree\ttab)"},
      {"", "()"},
      {"\xC3\xA9t\xC3\xA9", "<FEFF00E9007400E9>"},
      {"\xF0\x9F\x98\x80", "<FEFFD83DDE00>"},
      {"a\xFF", "<FEFF0061FFFD>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(pdf_string(c.text), c.written);
  }
  EXPECT_EQ(pdf_name("video/mp4"), "video#2Fmp4");
  EXPECT_EQ(pdf_name("a b#!$&*+-.@^_~|"), "a#20b#23!$&*+-.@^_~|");
}

TEST(FormTexts, CheckboxBorderIsInsetByHalfItsWidth) {
  // A stroke is centred on its path, so the rectangle moves in by half the width on each side: 2
  // wide in a 20 by 10 box starts at 1, 1 and leaves 20 - 2 = 18 by 10 - 2 = 8.
  EXPECT_EQ(checkbox_border(2, 20, 10), "0.45 G 2.00 w 1.00 1.00 18.00 8.00 re S");
  // A border wider than the box would give 20 - 30 = -10, so the size is held at 0 while the inset
  // stays 15.
  EXPECT_EQ(checkbox_border(30, 20, 10), "0.45 G 30.00 w 15.00 15.00 0.00 0.00 re S");
  EXPECT_EQ(checkbox_border(0, 20, 10), "");
  EXPECT_EQ(checkbox_border(std::nan(""), 20, 10), "");
}

// A dot separates parent and child in a PDF field name, so "a.b" becomes "a_b". Repeats take the
// first free number among the names already given out: the second A gets "A 2", the field really
// called "A 2" then becomes "A 2 2", and the third A moves on to "A 3". The last a_b clashes with
// the converted a.b.
TEST(FormTexts, ExportedNamesAreFlatAndUnique) {
  std::vector<Field> fields;
  for (const auto* n : {"A", "a.b", "A", "A 2", "A", "a_b"}) fields.push_back(text_field(n, ""));
  EXPECT_EQ(exported_names(fields),
            (std::vector<std::string>{"A", "a_b", "A 2", "A 2 2", "A 3", "a_b 2"}));
}

// [SECTION] the update

TEST(AddFields, NothingToAddKeepsTheBytes) {
  EXPECT_EQ(added("not even a PDF", {}), "not even a PDF");
  // Records only past the last page add nothing either: no font, no empty section.
  const std::string pdf = pages_pdf(1);
  Media past{"a.mp4", "video/mp4", base::Shared<doc::Bytes>(doc::Bytes{1}), 1, {}, {}, false, false, false};
  EXPECT_EQ(added(pdf, {text_field("a", "", 1)}, {past}), pdf);
}

TEST(AddFields, ATextFieldIsOneFontAndOneFieldTheToolsRead) {
  // Objects 1 to 6 are in use, with the second page as object 5, so the font becomes 7, the field
  // 8 and the new Size 9.
  const std::string pdf = pages_pdf(2);  // Size 7
  auto f = text_field("Name", "Ann", 1);
  f.font_size = 11;
  f.required = true;
  const std::string out = added(pdf, {f});
  ASSERT_NE(out, "(none)");
  // The update only appends. The original bytes must stay as a prefix, since /Prev leads back to
  // the old cross-reference table, whose offsets still have to hold.
  EXPECT_EQ(out.substr(0, pdf.size()), pdf);
  EXPECT_EQ(tool_complaints(out), "");
  EXPECT_EQ(body_of(out, 7), "\n<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>\n");
  EXPECT_EQ(body_of(out, 8),
            "\n<</Type/Annot/Subtype/Widget/T(Name)/Rect[10.00 20.00 110.00 40.00]/F 4/P 5 0 R/MK<</BG[1 1 1]>>"
            "/BS<</W 0>>/DA(/Helv 11.0 Tf 0 g)/FT/Tx/Ff 2/V(Ann)/DV(Ann)>>\n");
  EXPECT_NE(body_of(out, 5).find("/Annots[8 0 R]"), std::string::npos);
  // The field has no appearance stream, so NeedAppearances asks the viewer to draw its text. /DR
  // ties the name Helv used in /DA to font object 7.
  EXPECT_NE(body_of(out, 1).find("/AcroForm<</Fields[8 0 R]/NeedAppearances true/DA(/Helv 0 Tf 0 g)"
                                 "/DR<</Font<</Helv 7 0 R>>>>>>"),
            std::string::npos);
  EXPECT_NE(out.find("trailer\n<</Size 9/Root 1 0 R/Prev "), std::string::npos);
  // Sections of one entry each, by number: 1, 5, 7, 8.
  const auto xref = out.rfind("\nxref\n");
  ASSERT_NE(xref, std::string::npos);
  // Six characters skip the line "xref" and its two line breaks. Each section is a 4-byte header
  // and one 20-byte entry, so the headers stand at 0, 24, 48 and 72. This holds only while the
  // object numbers have one digit.
  const std::string section = out.substr(xref + 6, 4 * 24);
  EXPECT_EQ(section.substr(0, 4), "1 1\n");
  EXPECT_EQ(section.substr(24, 4), "5 1\n");
  EXPECT_EQ(section.substr(48, 4), "7 1\n");
  EXPECT_EQ(section.substr(72, 4), "8 1\n");
  const auto fields = acroform(out);
  ASSERT_EQ(fields.size(), 1U) << fields;
  EXPECT_EQ(fields[0]["fullname"], "Name");
  EXPECT_EQ(fields[0]["fieldtype"], "/Tx");
  EXPECT_EQ(fields[0]["fieldflags"], 2);
  EXPECT_EQ(fields[0]["value"], "Ann");
  EXPECT_EQ(fields[0]["pageposfrom1"], 2);
}

TEST(AddFields, EveryKindWithNamesViewersKeepApart) {
  const std::string pdf = pages_pdf(1);
  std::vector<Field> fields;
  auto a = text_field("notes.long", "line one\rline two");
  a.multiline = true;
  fields.push_back(a);
  auto combo = text_field("size", "M");
  combo.kind = doc::FieldKind::combo_box;
  combo.options = {"S", "M", "L (large)"};
  fields.push_back(combo);
  auto list = text_field("size", "\xC3\xA9");
  list.kind = doc::FieldKind::list_box;
  list.options = {"a", "\xC3\xA9"};
  list.required = true;
  fields.push_back(list);
  auto on = text_field("agree", "Yes");
  on.kind = doc::FieldKind::check_box;
  on.border_width = 1;
  fields.push_back(on);
  auto off = text_field("spam", "Off");
  off.kind = doc::FieldKind::check_box;
  fields.push_back(off);
  auto sig = text_field("sign", "");
  sig.kind = doc::FieldKind::signature;
  fields.push_back(sig);
  auto past = text_field("nowhere", "", 1);  // past the last page: skipped
  fields.push_back(past);
  const std::string out = added(pdf, fields);
  ASSERT_NE(out, "(none)");
  // Ghostscript notes that it draws no signature field without an appearance (there is none to
  // draw until the field is signed): the file without it must be clean.
  EXPECT_TRUE(test_pdf::qpdf_check(out));
  std::vector<Field> unsigned_fields = fields;
  unsigned_fields.erase(unsigned_fields.begin() + 5);
  EXPECT_EQ(tool_complaints(added(pdf, unsigned_fields)), "");
  const auto read = acroform(out);
  ASSERT_EQ(read.size(), 6U) << read;
  struct Want {
    std::string_view name, type;
    int flags;
    std::string value;
  };
  // The flags are single bits: 4096 for multiline, 131072 for a combo box, 2 for required. The
  // list box has the same type /Ch as the combo box and differs by lacking its bit; its name was
  // taken, hence "size 2".
  const Want want[] = {{"notes_long", "/Tx", 4096, "line one\rline two"},
                       {"size", "/Ch", 131072, "M"},
                       {"size 2", "/Ch", 2, "\xC3\xA9"},
                       {"agree", "/Btn", 0, "/On"},
                       {"spam", "/Btn", 0, "/Off"},
                       {"sign", "/Sig", 0, ""}};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(std::string(want[i].name));
    EXPECT_EQ(read[i]["fullname"], want[i].name);
    EXPECT_EQ(read[i]["fieldtype"], want[i].type);
    EXPECT_EQ(read[i]["fieldflags"], want[i].flags);
    if (i != 5) {
      EXPECT_EQ(read[i]["value"], want[i].value);
    }
  }
  EXPECT_EQ(read[1]["choices"], (nlohmann::json{"S", "M", "L (large)"}));
  EXPECT_EQ(read[2]["choices"], (nlohmann::json{"a", "\xC3\xA9"}));
  // Check boxes: the state twice; a border only where the item had a stroke, and a mark in the
  // border's grey or in black.
  EXPECT_NE(out.find("/V/On/AS/On/AP<<"), std::string::npos);
  EXPECT_NE(out.find("/V/Off/AS/Off/AP<<"), std::string::npos);
  EXPECT_EQ(test_export::count(out, "/BC[0.45 0.45 0.45]"), 1U);
  // For the 100 by 20 box with a border 1 wide, the border is inset by 0.5 and measures 99 by 19.
  // The tick's points are fractions of the box: 22 is 0.22 of 100 and 10.40 is 0.52 of 20. The
  // tick is stroked, so it takes the grey that the border set with 0.45 G.
  EXPECT_NE(out.find("0.45 G 1.00 w 0.50 0.50 99.00 19.00 re S 0 g 2.40 w 1 J 1 j 22.00 10.40 m 42.00 5.60 l "
                     "78.00 15.20 l S"),
            std::string::npos);
  // Without a border the tick is stroked in the default black. This is the box whose state is Off:
  // it still carries the drawing for its checked state.
  EXPECT_NE(out.find("stream\n 0 g 2.40 w 1 J 1 j"), std::string::npos);
}

TEST(AddFields, TheToolsDrawACheckedBoxAndAFilledTextField) {
  // Apart from each other, over a page that draws nothing but a square at the bottom left.
  auto box = text_field("agree", "Yes");
  box.kind = doc::FieldKind::check_box;
  box.rect = {120, 40, 160, 80};
  auto name = text_field("name", "WWWWWW");
  name.font_size = 14;
  name.rect = {60, 50, 110, 80};
  const std::string out = added(pages_pdf(1), {box, name});
  { std::ofstream("/tmp/px5/fields.pdf", std::ios::binary) << out; }
  for (const std::string tool : {"pdftoppm -r 72 -gray -f 1 -l 1 {} 2>/dev/null",
                                 "mutool draw -q -r 72 -c gray -F pnm -o - {} 1 2>/dev/null"}) {
    SCOPED_TRACE(tool);
    test_pdf::TempFile file(out);
    const auto pgm = test_tools::command_output(fmt::vformat(tool, fmt::make_format_args(file.path())));
    // The PGM header ends with the highest grey value and a line break, so the pixels start 4
    // bytes after this match. The size check that follows keeps the indexing in dark within the
    // data.
    const auto header = pgm.find("255\n");
    ASSERT_NE(header, std::string::npos);
    ASSERT_EQ(pgm.size(), header + 4 + 200 * 100);
    // Dark pixels inside each field's rectangle (rows counted from the top).
    const auto dark = [&](const PageRect& r) {
      int n = 0;
      // PDF heights count from the bottom and image rows from the top, so the box from 40 to 80
      // covers rows 20 to 59. At 72 dpi one pixel is one point.
      for (int y = 100 - int(r.top); y < 100 - int(r.bottom); ++y)
        for (int x = int(r.left); x < int(r.right); ++x) n += static_cast<unsigned char>(pgm[header + 4 + y * 200 + x]) < 160;
      return n;
    };
    EXPECT_GT(dark(box.rect), 20);
    EXPECT_GT(dark(name.rect), 20);
  }
}

TEST(AddFields, ExistingAnnotationArraysKeepTheirEntries) {
  // Inline, with and without a blank, and as an object of its own.
  for (const std::string annots : {"/Annots [ 99 0 R ]", "/Annots[99 0 R]"}) {
    SCOPED_TRACE(annots);
    const std::string pdf = pages_pdf(1, annots);
    const std::string out = added(pdf, {text_field("a", "")});
    const std::string page = body_of(out, 3);
    EXPECT_NE(page.find("99 0 R"), std::string::npos) << page;
    // The blank before the number matters: without it the last R and the 6 would run together.
    EXPECT_NE(page.find(" 6 0 R]"), std::string::npos) << page;
    EXPECT_EQ(test_export::count(body_of(out, 3), "/Annots"), 1U);
  }
  test_pdf::Builder b;
  b.add("<< /Type /Catalog /Pages 2 0 R >>");
  b.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Annots 4 0 R >>");
  b.add("[ 5 0 R ]");
  b.add("<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] >>");
  const std::string pdf = b.build(1);
  const std::string out = added(pdf, {text_field("a", "")});
  ASSERT_NE(out, "(none)");
  EXPECT_EQ(body_of(out, 4), "\n[ 5 0 R 7 0 R]\n");
  EXPECT_EQ(body_of(out, 3), body_of(pdf, 3));  // the page itself is not written again
  EXPECT_EQ(tool_complaints(out), "");
  EXPECT_EQ(acroform(out).size(), 1U);
}

TEST(AddFields, MediaAreFourObjectsEachWithTheAssetsBytes) {
  const std::string pdf = pages_pdf(1);  // Size 5
  const doc::Bytes clip = {'R', 'I', 'F', 'F', 0, 1, 2, 255, '\r', '\n'};
  // The three flags at the end are opposite in the two clips. The first clip starts when its page
  // opens (/AA with /PO), repeats without end (/RC 0) and shows no controls (/C false); the second
  // has no /AA, plays once and shows controls.
  Media first{"intro.mp4", "video/mp4", base::Shared<doc::Bytes>(clip), 0, {0, 0, 100, 50}, {}, true, true, false};
  Media second{"b\xC3\xA9.mp3", "audio/mpeg", base::Shared<doc::Bytes>(doc::Bytes{1, 2, 3}), 0, {0, 50, 100, 100},
               {}, false, false, true};
  const std::string out = added(pdf, {}, {first, second});
  ASSERT_NE(out, "(none)");
  EXPECT_EQ(tool_complaints(out), "");
  EXPECT_EQ(body_of(out, 5).substr(0, 55), "\n<</Type/EmbeddedFile/Subtype/video#2Fmp4/Length 10>>\ns");
  // The objects form a chain, each naming the one before: data 5, file specification 6, rendition
  // 7, annotation 8. The second clip takes 9 to 12 in the same order. With no field there is no
  // font to number first.
  EXPECT_EQ(body_of(out, 6), "\n<</Type/Filespec/F(intro.mp4)/UF(intro.mp4)/EF<</F 5 0 R>>>>\n");
  EXPECT_EQ(body_of(out, 7),
            "\n<</Type/Rendition/S/MR/N(intro.mp4)/C<</Type/MediaClip/S/MCD/N(intro.mp4)/CT(video/mp4)/D 6 0 R"
            "/P<</TF(TEMPACCESS)>>>>/P<</BE<</C false/RC 0>>>>>>\n");
  EXPECT_EQ(body_of(out, 8),
            "\n<</Type/Annot/Subtype/Screen/Rect[0.00 0.00 100.00 50.00]/P 3 0 R/F 4/T(intro.mp4)"
            "/A<</S/Rendition/OP 0/AN 8 0 R/R 7 0 R>>/AA<</PO<</S/Rendition/OP 0/AN 8 0 R/R 7 0 R>>>>>>\n");
  EXPECT_NE(body_of(out, 9).find("/Subtype/audio#2Fmpeg/Length 3"), std::string::npos);
  EXPECT_NE(body_of(out, 11).find("/P<</BE<</C true/RC 1>>>>"), std::string::npos);
  EXPECT_EQ(body_of(out, 12).find("/AA"), std::string::npos);
  EXPECT_NE(body_of(out, 3).find("/Annots[8 0 R 12 0 R]"), std::string::npos);
  EXPECT_EQ(body_of(out, 1), body_of(pdf, 1));  // no field: no form in the catalog
  EXPECT_NE(out.find("<</Size 13/Root 1 0 R"), std::string::npos);
  // The embedded bytes are the asset's, as the reader decodes the stream.
  test_pdf::TempFile file(out);
  const auto raw =
      test_tools::command_output(fmt::format("qpdf --show-object=5 --raw-stream-data {} 2>/dev/null", file.path()));
  EXPECT_EQ(raw, std::string(clip.begin(), clip.end()));
}

TEST(AddFields, MissingPiecesGiveNone) {
  const std::string pdf = pages_pdf(1);
  // The text to replace must occur in the PDF, as replacing at npos throws. The replacements keep
  // the length, so offsets stay right and each case breaks just one thing.
  const auto swap = [&](std::string_view from, std::string_view to) {
    std::string s = pdf;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  for (const std::string& bad : {swap("trailer", "trailor"), swap("1 0 obj", "1 0 ob_"), swap("/Kids", "/Kidz"),
                                swap("3 0 obj", "3 0 ob_"), swap("/Contents 4 0 R >>", "/Contents 4 0 R   "),
                                swap("/Pages 2 0 R >>", "/Pages 2 0 R   ")}) {
    EXPECT_EQ(added(bad, {text_field("a", "")}), "(none)");
  }
  // An indirect annotation array that is missing, or has no "]".
  EXPECT_EQ(added(pages_pdf(1, "/Annots 40 0 R"), {text_field("a", "")}), "(none)");
  // The given-up buffer is kept as it was.
  Bytes given = bytes("junk");
  const std::vector<Field> one = {text_field("a", "")};
  // The buffer is handed over as an rvalue, yet a refusal must leave it alone. The last test
  // expects the same of the pipeline step, which keeps its PDF when nothing can be added.
  EXPECT_FALSE(add_fields(std::move(given), one, {}));
  EXPECT_EQ(text(given), "junk");
}

// [SECTION] collecting and the pipeline step

struct FieldDocument : ::testing::Test {
  doc::Document d = [] {
    auto field = test_export::rect(1, {36, 40, 136, 60});
    field.extras.make_mut().form_field = doc::FormField{doc::FieldKind::text_field, "email", "a@b.c", {}, false, true, 9};
    field.stroke = doc::Stroke{};
    field.stroke.make_mut().weight = 1.5;
    auto outside = test_export::rect(2, {-500, 0, -400, 10});
    // Has form data but lies wholly left of the page, so collect must drop it.
    outside.extras.make_mut().form_field = doc::FormField{};
    auto video = test_export::rect(3, {36, 100, 236, 200});
    auto d = test_export::document(1, {field, outside, video});
    doc::Asset asset;
    asset.name = "clip.mp4";
    asset.mime = "video/mp4";
    asset.bytes = doc::Bytes{0, 0, 0, 24, 'f', 't', 'y', 'p'};
    const auto id = d.assets.make_mut().insert(asset);
    auto& items = d.spreads.make_mut()[0].make_mut().items;
    auto& v = items.back().make_mut();
    doc::Graphic g;
    g.asset = id;
    v.content.kind = g;
    v.extras.make_mut().media = doc::MediaOptions{};
    return d;
  }();
};

TEST_F(FieldDocument, CollectsOnPageRectanglesFromTheBottomLeft) {
  const auto sheets = pipeline::sheets(d, PdfOptions{});
  ASSERT_TRUE(sheets);
  const auto fields = collect(d, *sheets);
  ASSERT_EQ(fields.size(), 1U);
  // Items are measured down from the top of the page, so the page height turns them over: 40 to 60
  // below the top is h - 60 to h - 40 above the bottom.
  const double h = (*sheets)[0].media.y1 - (*sheets)[0].media.y0;
  EXPECT_EQ(fields[0].name, "email");
  EXPECT_TRUE(fields[0].required);
  EXPECT_EQ(fields[0].page, 0U);
  EXPECT_EQ(fields[0].rect, (PageRect{36, h - 60, 136, h - 40}));
  EXPECT_EQ(fields[0].border_width, 1.5);
  const auto media = collect_media(d, *sheets);
  ASSERT_EQ(media.size(), 1U);
  EXPECT_EQ(media[0].name, "clip.mp4");
  EXPECT_EQ(media[0].rect, (PageRect{36, h - 200, 236, h - 100}));
}

TEST_F(FieldDocument, ThePipelineStepAddsThemOrWarnsUnderAStandard) {
  compose::cache::Cache cache(compose::cache_seams());
  PdfOptions o;
  o.media = true;
  const auto exported = export_pdf(d, cache, o);
  ASSERT_TRUE(exported) << exported.error().text();
  const std::string out = text(*exported);
  EXPECT_EQ(tool_complaints(out), "");
  const auto read = acroform(out);
  ASSERT_EQ(read.size(), 1U);
  EXPECT_EQ(read[0]["fullname"], "email");
  EXPECT_NE(out.find("/Subtype/Screen"), std::string::npos);

  const auto sheets = pipeline::sheets(d, o);
  ASSERT_TRUE(sheets);
  // The first three cases are settled by the standard, whose name heads the warning. The last one
  // allows fields, but the bytes can't be read as a PDF, so the reason differs. In each case the
  // buffer stays as it was and exactly one warning is given.
  for (const auto& [standard, warning] :
       {std::pair{Standard::pdf_x4, "PDF/X-4: form fields and media were left out"},
        std::pair{Standard::pdf_x1a, "PDF/X-1a: form fields and media were left out"},
        std::pair{Standard::pdf_a2b, "PDF/A-2b: form fields and media were left out"},
        std::pair{Standard::none, "form fields and media couldn't be added to this PDF"}}) {
    Bytes pdf = bytes("not a PDF");
    pipeline::Warnings warnings;
    pipeline::add_form_fields(pdf, warnings, d, *sheets, false, standard);
    EXPECT_EQ(text(pdf), "not a PDF");
    EXPECT_EQ(warnings.texts(), std::vector<std::string>{warning});
  }
}

}  // namespace
}  // namespace vt::pdf::forms
