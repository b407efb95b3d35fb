// The writer's frame: the parts in the package's order, stored and dated 1980 as zipfile, unzip
// and xmllint read them, byte-identical writes, a part written twice, the entry limits on both
// sides, the swatch-reference scan, and the conversion entry through the real writer.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>

#include "base/tests/tool_run.h"
#include "idml/package/package.h"
#include "indd/document.h"
#include "indd/idml/write.h"
#include "indd/idml/tests/package_files.h"
#include "idml/xml/write.h"
#include "indd/tests/kit/document.h"
#include "indd/tests/kit/text_story.h"
#include "doc/document.h"
#include "idml/import/entry.h"

namespace vt::indd::idml {
namespace {

using model::document::Document;
namespace fs = std::filesystem;

// Records a failed write with EXPECT, since ASSERT needs a void function, and returns whatever
// bytes `out` then holds. `warnings` is replaced only on success; a caller that passes none learns
// nothing of them.
std::vector<std::uint8_t> written(const Document& d, std::vector<std::string>* warnings = nullptr) {
  std::vector<std::uint8_t> out;
  auto w = write(d, "a.indd", out);
  EXPECT_TRUE(w) << (w ? "" : w.error());
  if (w && warnings != nullptr) *warnings = *w;
  return out;
}

using files::save;

// Each entry's name, method and date as Python's zipfile reads them, then testzip's verdict.
constexpr std::string_view k_zipfile = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
for i in z.infolist(): print(i.filename, i.compress_type, '%04d-%02d-%02d %02d:%02d:%02d' % i.date_time, len(i.extra))
print('testzip', z.testzip())
)";

// The script goes to `python3 -c`, so the path after it becomes `sys.argv[1]`. Each entry gives
// one line such as "mimetype 0 1980-01-01 00:00:00 0": the first 0 is the stored method, the last
// the length of the extra field. The closing "testzip None" means that zipfile read every entry
// and found each checksum right.
std::string zipfile_listing(const fs::path& at) {
  return test_tools::command_output("/usr/bin/python3 -c " + test_tools::shell_quote(std::string(k_zipfile)) + " " +
                                    test_tools::shell_quote(at.string()));
}

// The uids are added in another order than their part names sort, so the listing shows that the
// package follows the names. "Spread_u10f" comes before "Spread_u1a" because "0" sorts before "a",
// and "Story_u1a.xml" before "Story_u1a0.xml" because "." sorts before "0".
Document with_parts() {
  Document d;
  for (const std::uint32_t uid : {0x30u}) d.master_spreads.emplace_back().uid = uid;
  for (const std::uint32_t uid : {0x1au, 0x10fu}) d.spreads.emplace_back().uid = uid;
  d.stories.emplace_back().uid = 0x1a0;
  d.stories.emplace_back().uid = 0x1a;
  return d;
}

TEST(Write, PartsInPackageOrderStoredAndDated1980) {
  const auto bytes = written(Document{});
  const fs::path at = save(bytes, "empty.idml");
  // After "mimetype" the names stand in byte order, where upper case precedes lower case, so
  // "designmap.xml" ends the list.
  EXPECT_EQ(zipfile_listing(at),
            "mimetype 0 1980-01-01 00:00:00 0\n"
            "META-INF/container.xml 0 1980-01-01 00:00:00 0\n"
            "Resources/Fonts.xml 0 1980-01-01 00:00:00 0\n"
            "Resources/Graphic.xml 0 1980-01-01 00:00:00 0\n"
            "Resources/Preferences.xml 0 1980-01-01 00:00:00 0\n"
            "Resources/Styles.xml 0 1980-01-01 00:00:00 0\n"
            "XML/BackingStory.xml 0 1980-01-01 00:00:00 0\n"
            "XML/Tags.xml 0 1980-01-01 00:00:00 0\n"
            "designmap.xml 0 1980-01-01 00:00:00 0\n"
            "testzip None\n");
  // `unzip -t` reads each entry and checks its CRC; only its exit status counts here, as its
  // output is thrown away.
  EXPECT_EQ(test_tools::run_command("unzip -tq " + test_tools::shell_quote(at.string()) + " > /dev/null").status, 0);
  int error = 0;
  // ZIP_CHECKCONS makes libzip compare the local headers with the central directory and refuse the
  // archive where they differ, which a plain open would let pass.
  zip_t* z = zip_open(at.string().c_str(), ZIP_CHECKCONS | ZIP_RDONLY, &error);
  EXPECT_NE(z, nullptr) << "libzip's consistency check, error " << error;
  if (z != nullptr) {
    // "mimetype" and the eight fixed parts that even an empty document gets.
    EXPECT_EQ(zip_get_num_entries(z, 0), 9);
    // Frees the handle without writing anything back to the archive.
    zip_discard(z);
  }
  // Must stop the test when it fails, because the next lines build iterators at these offsets. A
  // ZIP local header is 30 bytes long and the name "mimetype" 8, so with no extra field the stored
  // contents begin at byte 38.
  ASSERT_GT(bytes.size(), 38 + k_media_type.size());
  EXPECT_EQ(std::string(bytes.begin() + 30, bytes.begin() + 38), "mimetype");
  EXPECT_EQ(std::string(bytes.begin() + 38, bytes.begin() + 38 + 43), k_media_type);
  EXPECT_EQ(written(Document{}), bytes) << "two writes are byte-identical";

  const fs::path many = save(written(with_parts()), "parts.idml");
  const std::string listing = zipfile_listing(many);
  const std::vector<std::string> order = {"MasterSpreads/MasterSpread_u30.xml", "Resources/Fonts.xml",
                                          "Spreads/Spread_u10f.xml", "Spreads/Spread_u1a.xml", "Stories/Story_u1a.xml",
                                          "Stories/Story_u1a0.xml", "XML/Tags.xml", "designmap.xml"};
  // Zero serves as the start because the "mimetype" line opens the listing, so even the first name
  // looked for is found after position 0.
  std::size_t last = 0;
  for (const std::string& name : order) {
    // The " 0 " after the name makes the search also require that the entry is stored.
    const std::size_t at_name = listing.find(name + " 0 ");
    ASSERT_NE(at_name, std::string::npos) << name;
    EXPECT_GT(at_name, last) << name << " after the one before";
    last = at_name;
  }
  // Every part is well-formed XML.
  const fs::path dir = fs::path(testing::TempDir()) / (std::to_string(::getpid()) + "-indd_idml_parts");
  // Clears what an earlier run with the same process id may have left, which would be counted
  // among the parts below or make unzip ask about overwriting.
  fs::remove_all(dir);
  ASSERT_EQ(test_tools::run_command("unzip -q -d " + test_tools::shell_quote(dir.string()) + " " + test_tools::shell_quote(many.string())).status, 0);
  std::size_t parts = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    // Passes over the directories and "mimetype", which is plain text and not XML.
    if (e.path().extension() != ".xml") continue;
    ++parts;
    // With --noout xmllint prints nothing but its complaints, and those go to the error stream, so
    // an empty merged output means a well-formed part.
    EXPECT_EQ(test_tools::run_command("xmllint --noout " + test_tools::shell_quote(e.path().string()) + " 2>&1").out, "")
        << e.path();
  }
  // The eight fixed parts, one master spread, two spreads and two stories.
  EXPECT_EQ(parts, 13u);
  fs::remove_all(dir);
}

TEST(Write, ContainerIsTheFixedText) {
  const fs::path at = save(written(Document{}), "container.idml");
  const std::string text = test_tools::command_output("unzip -p " + test_tools::shell_quote(at.string()) + " META-INF/container.xml");
  EXPECT_EQ(text.size(), 252u);
  EXPECT_EQ(text,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n\t<rootfiles>\n"
            "\t\t<rootfile full-path=\"designmap.xml\" media-type=\"text/xml\">\n\t\t</rootfile>\n\t</rootfiles>\n</container>");
}

// A story part without text and a resource part whose writer is not built yet, byte for byte.
TEST(Write, StoryAndResourcePartTexts) {
  Document d;
  // The major version comes back as DOMVersion="16.0" in both parts compared below.
  d.major = 16;
  d.stories.emplace_back().uid = 0x1a0;
  const fs::path at = save(written(d), "story.idml");
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  EXPECT_EQ(test_tools::command_output("unzip -p " + test_tools::shell_quote(at.string()) + " Stories/Story_u1a0.xml"),
            head + "<idPkg:Story xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\" DOMVersion=\"16.0\">\n"
                   "\t<Story Self=\"u1a0\" UserText=\"true\" IsEndnoteStory=\"false\" StoryTitle=\"$ID/\" AppliedTOCStyle=\"n\">\n"
                   "\t\t<StoryPreference OpticalMarginAlignment=\"false\" OpticalMarginSize=\"12\" FrameType=\"TextFrameType\" "
                   "StoryOrientation=\"Horizontal\" StoryDirection=\"LeftToRightDirection\" />\n"
                   "\t\t<InCopyExportOption />\n\t</Story>\n</idPkg:Story>");
  EXPECT_EQ(test_tools::command_output("unzip -p " + test_tools::shell_quote(at.string()) + " Resources/Fonts.xml"),
            head + "<idPkg:Fonts xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\" DOMVersion=\"16.0\" />");
  fs::remove(at);
}

TEST(Write, APartWrittenTwiceKeepsTheFirst) {
  Document d;
  // Both stories get the name Stories/Story_u5.xml, since a story's part is named by nothing but
  // its uid.
  d.stories.emplace_back().uid = 5;
  d.stories.emplace_back().uid = 5;
  std::vector<std::string> warnings;
  (void)written(d, &warnings);
  // The whole list is compared, so a further warning for this small document would fail the test
  // too.
  EXPECT_EQ(warnings, std::vector<std::string>{"part Stories/Story_u5.xml written twice; the second was left out"});
}

// 65,535 entries fit (mimetype, the eight fixed parts and 65,526 stories); one more is refused
// before anything is written.
TEST(Write, EntryLimitsOnBothSides) {
  Document d;
  // 1 + 8 + 65,526 gives 65,535, the largest number that the 16-bit entry count at the end of a
  // ZIP archive can hold.
  for (std::uint32_t uid = 1; uid <= 65526; ++uid) d.stories.emplace_back().uid = uid;
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(write(d, "a.indd", out));
  const fs::path at = save(out, "limit.idml");
  EXPECT_EQ(test_tools::command_output("/usr/bin/python3 -c 'import sys, zipfile; print(len(zipfile.ZipFile(sys.argv[1]).infolist()))' " +
                                       test_tools::shell_quote(at.string())),
            "65535\n");
  fs::remove(at);
  // The uid has to be a new one: a repeated uid would be dropped as a duplicate part and leave the
  // package at its limit instead of past it.
  d.stories.emplace_back().uid = 65527;
  // `write` expects an empty vector, and the check that nothing was written would otherwise see
  // the first package's bytes.
  out.clear();
  auto refused = write(d, "a.indd", out);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "too many entries for an IDML package");
  EXPECT_TRUE(out.empty());
  // `pack` is called directly so that the test can choose the name; through `write` names come
  // only from fixed paths and hexadecimal uids.
  Parts long_name{{std::string(k_max_name + 1, 'a'), "x"}};
  EXPECT_EQ(pack(long_name, out).error(), "entry name too long for an IDML package");
  Parts at_limit{{std::string(k_max_name, 'a'), "x"}};
  EXPECT_TRUE(pack(at_limit, out));
}

// What the import would refuse for its size is refused: one part past its limit, or the parts
// together past its budget; each limit itself is written.
TEST(Write, ImportSizeLimitsOnBothSides) {
  // Ties the writer's default limits to the import's own constants, so that changing one side
  // alone shows up here.
  EXPECT_EQ(import_limits().part, vt::idml::k_part_limit);
  EXPECT_EQ(import_limits().budget, vt::idml::k_package_budget);
  // The budget counts the contents of "mimetype" as well, so two parts of 10 bytes need this size
  // plus 20.
  const std::uint64_t mimetype = k_media_type.size();
  struct Case {
    std::size_t first, second;
    std::uint64_t part, budget;
    const char* refusal;
  };
  // The first case sits exactly on both limits and passes. The third breaks both, with a part of
  // 11 bytes and 21 bytes in all against 20, and expects the part's message, so the part limit is
  // reported ahead of the total. In the last each part fits but the sum is one byte over.
  for (const Case& c : {Case{10, 10, 10, mimetype + 20, nullptr},
                        Case{11, 0, 10, mimetype + 20, "part a.xml is larger than the IDML import reads"},
                        Case{10, 11, 10, mimetype + 20, "part b.xml is larger than the IDML import reads"},
                        Case{10, 10, 10, mimetype + 19, "the parts are larger together than the IDML import reads"}}) {
    SCOPED_TRACE(testing::Message() << c.first << " " << c.second << " " << c.budget);
    const Parts parts{{"a.xml", std::string(c.first, 'a')}, {"b.xml", std::string(c.second, 'b')}};
    std::vector<std::uint8_t> out;
    const auto packed = pack(parts, out, {c.part, c.budget});
    if (c.refusal) {
      ASSERT_FALSE(packed);
      EXPECT_EQ(packed.error(), c.refusal);
      // A refusal must come before the first byte is put out, or the caller would be left with
      // half a package.
      EXPECT_TRUE(out.empty());
    } else {
      EXPECT_TRUE(packed) << packed.error();
      EXPECT_FALSE(out.empty());
    }
  }
}

TEST(Write, SwatchReferences) {
  // Part "a" has a reference as attribute value, one as element text and one with upper-case
  // digits, whose spelling is kept. Refused are "xColor/u3" for the letter before it, "Color/u"
  // for having no digits and "Color/u4x" for the "x" after them. Part "b" repeats Color/u1f, which
  // the set holds once. In "c" the reference starts the text and in "d" it ends it, so one of the
  // two delimiters is absent.
  const Parts parts = {
      {"a", R"(<Color Self="Color/u1f"/><Fill>Color/u2a</Fill> xColor/u3 "Color/u" "Color/u4x" "Gradient/uAb" )"},
      {"b", R"(>PastedSmoothShade/u10<"Color/u1f")"},
      {"c", "Color/u7\""},
      {"d", "\"Color/u8"},
  };
  EXPECT_EQ(swatch_refs(parts), (std::set<std::string>{"Color/u1f", "Color/u2a", "Gradient/uAb", "PastedSmoothShade/u10"}));
}

TEST(Write, CdataText) {
  // An empty `out` means that no section is written. In the second case the text ends with "]]>",
  // so no empty third section follows; in the last, U+FFFE and the control character 0x01 vanish
  // without splitting the section.
  struct Case {
    std::string_view text, out;
  } cases[] = {
      {"a]]>b", "<![CDATA[a]]]]><![CDATA[>]]><![CDATA[b]]>"},
      {"]]>", "<![CDATA[]]]]><![CDATA[>]]>"},
      {"", ""},
      {"x\xEF\xBF\xBEy\x01z", "<![CDATA[xyz]]>"},
  };
  for (const Case& c : cases) {
    vt::idml::xml::Xml x;
    x.start("C");
    cdata_text(x, c.text);
    x.end();
    const std::string out = x.finish().substr(vt::idml::xml::k_declaration.size());
    // An element that received no section closes itself, so the empty text must give "<C />" and
    // not an empty CDATA section.
    EXPECT_EQ(out, c.out.empty() ? std::string("<C />") : "<C>" + std::string(c.out) + "</C>") << c.text;
  }
}

TEST(Write, ConvertThroughTheWriter) {
  kit::Description d;
  // The uids listed here are those of the objects below, and they come back in hexadecimal in the
  // part names: 0x20 in Spread_u20.xml.
  d.spreads = {0x20};
  d.stories = {0x1a0};
  d.objects = {{0x20, 0x900, {kit::no_containers(d.order)}, {}}, {0x1a0, 0x201, {kit::textless_strands(0x1a0, d.order)}, {}}};
  auto c = indd::convert(kit::document(d).bytes, "Brochure.indd");
  ASSERT_TRUE(c) << c.error().text();
  const std::string listing = zipfile_listing(save(c->idml, "converted.idml"));
  EXPECT_NE(listing.find("Spreads/Spread_u20.xml 0 "), std::string::npos) << listing;
  EXPECT_NE(listing.find("Stories/Story_u1a0.xml 0 "), std::string::npos) << listing;
  EXPECT_NE(listing.find("testzip None"), std::string::npos);
}

// An INDD file of one spread of two pages and a section on its first page (upper-case roman from
// 5, prefix "A" included) opens in the program's own IDML import with both pages named and its
// guides where they were: one on the second page and one on the pasteboard across the pages. The
// guides' layer is not among the document's, so they name none.
TEST(Write, AConvertedFileOpensWithItsPagesNamed) {
  using kit::Bytes;
  const kit::Order o = kit::Order::little;
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
  };
  auto words = [o](std::initializer_list<std::uint32_t> vs) {
    Bytes b;
    for (const auto v : vs) kit::append32(b, v, o);
    return b;
  };
  auto f64s = [o](std::initializer_list<double> vs) {
    Bytes b;
    for (const auto v : vs) kit::append_f64(b, v, o);
    return b;
  };
  // The first chunk is an identity matrix moved by `x`, the second the page's box. Pages at -600
  // and 0, each 600 wide, therefore make a spread that reaches from -600 to 600.
  auto page = [&](std::uint32_t uid, double x) {
    return kit::DocObject{uid, 0x50F, {{0x151, f64s({1, 0, 0, 1, x, 0})}, {0x154, f64s({0, 0, 600, 800})}}, {}};
  };
  // `on` is the uid of the guide's page, or 0 for a guide on the pasteboard. The fields take 28
  // bytes (8, 4, 2, 8, 4 and 2), and zeros fill the record up to 40.
  auto guide = [&](std::uint32_t uid, double location, std::uint32_t on, std::uint16_t horizontal) {
    Bytes rec = cat({f64s({location}), words({on})});
    kit::append16(rec, horizontal, o);
    rec = cat({rec, f64s({0.05}), words({6})});
    kit::append16(rec, 0, o);
    rec.resize(40, 0);
    return kit::DocObject{uid, 0x3301, {{0x3308, rec}}, {}};
  };
  kit::Description d;
  d.spreads = {20};
  d.sections = {40};
  // The numbers begin with 60, the uid of the section's first page, and 5, its starting page
  // number.
  const Bytes section = cat({Bytes{0}, kit::string(u"A", o, 2), Bytes{0}, kit::string(u"M", o, 2), words({60, 5, 0x4C16, 0}),
                             Bytes{0, 0, 1, 0}});
  // The objects are linked by uid: spread 20 names 50, and 50 lists pages 60 and 61 with guides 70
  // and 71.
  d.objects = {{20, 0x900, {{0x503, cat({Bytes(8, 0), kit::u32_list({50}, o)})}}, {}},
               {50, 0x301, {{0x302, words({30})}, {0x303, cat({Bytes(8, 0), kit::u32_list({60, 61, 70, 71}, o)})}}, {}},
               page(60, -600),
               page(61, 0),
               guide(70, 100, 61, 0),
               guide(71, 50, 0, 1),
               {40, 0x900, {{0x4C02, section}}, {}}};
  auto c = indd::convert(kit::document(d).bytes, "Brochure.indd");
  ASSERT_TRUE(c) << c.error().text();
  auto imported = vt::idml::import::import_idml(c->idml);
  ASSERT_TRUE(imported) << imported.error().reason;
  // Stops the test on a wrong count, because the names and pages are then fetched by index.
  ASSERT_EQ(imported->page_count(), 2u);
  // The prefix "A" stands before the roman number: 5 gives "AV", and the next page counts on to 6,
  // "AVI".
  EXPECT_EQ(imported->page_name(0), "AV");
  EXPECT_EQ(imported->page_name(1), "AVI");
  const auto& pages = (*imported->spreads)[0]->pages;
  ASSERT_EQ(pages[0].guides.size(), 1u);
  EXPECT_EQ(pages[0].guides[0].orientation, doc::Orientation::horizontal);
  // The horizontal guide has no page of its own and comes back on the first page, at the 50 it was
  // given.
  EXPECT_NEAR(pages[0].guides[0].position, 50, 1e-9);
  ASSERT_EQ(pages[1].guides.size(), 1u);
  EXPECT_EQ(pages[1].guides[0].orientation, doc::Orientation::vertical);
  // The guide lies at 100 in the spread's coordinates and the left edge at -600, so its position
  // is 100 + 600 = 700.
  EXPECT_NEAR(pages[1].guides[0].position, 700, 1e-9) << "measured from the spread's left edge";
  files::expect_checker_clean(c->idml, "pages.idml");
  // A story's part holds its element, which the import reads: the document still opens.
  d.stories = {0x1a0};
  // The object has no chunks, so there is no text to convert. The rest of the description is the
  // one that has just passed, which puts a failure here down to the added story.
  d.objects.push_back({0x1a0, kit::k_story_class, {}, {}});
  auto with_story = indd::convert(kit::document(d).bytes, "Brochure.indd");
  ASSERT_TRUE(with_story) << with_story.error().text();
  auto opened = vt::idml::import::import_idml(with_story->idml);
  ASSERT_TRUE(opened) << opened.error().reason;
  EXPECT_EQ(opened->page_count(), 2u);
}

// A kit INDD file with a text frame on its page, in either byte order: the import finds the frame
// where the file puts it on the page, with its columns, its inset on the left and its story's text.
TEST(Write, AConvertedFileShowsItsFrameWithItsStoryOnItsPage) {
  for (const kit::Order o : {kit::Order::little, kit::Order::big}) {
    SCOPED_TRACE(o == kit::Order::big ? "big" : "little");
    auto c = indd::convert(kit::framed_text_document({u"Dear reader,", u"the text came along."}, o), "Letter.indd");
    ASSERT_TRUE(c) << c.error().text();
    // Other warnings are allowed; one that mentions an item would mean that the frame did not come
    // through whole.
    for (const auto& w : c->warnings) EXPECT_EQ(w.text.find("item"), std::string::npos) << w.text;
    files::expect_checker_clean(c->idml, "framed.idml");
    auto imported = vt::idml::import::import_idml(c->idml);
    ASSERT_TRUE(imported) << imported.error().reason;
    ASSERT_EQ(imported->spreads->size(), 1u);
    const doc::Spread& s = *(*imported->spreads)[0];
    ASSERT_EQ(s.pages.size(), 1u);
    ASSERT_EQ(s.items.size(), 1u);
    const doc::Item& frame = *s.items[0];
    const doc::TextFrame* tf = frame.content.text_frame();
    ASSERT_TRUE(tf);
    // The two paragraphs given to the kit come back as one text, with a line feed between them.
    EXPECT_EQ(imported->stories->at(tf->story)->text(), "Dear reader,\nthe text came along.");
    EXPECT_EQ(tf->options.columns, 2u);
    EXPECT_EQ(tf->options.gutter, 12);
    // The second value is the left side.
    EXPECT_EQ(tf->options.inset, (doc::Sides{0, 6, 0, 0}));
    const geom::Rect box = frame.bounds();
    const doc::Page& page = s.pages[0];
    // The imported box is in spread coordinates and the kit's box is relative to the page, so the
    // page's `x` is taken off. The vertical values are compared as they are, which also requires
    // the page's top to lie at 0.
    EXPECT_NEAR(box.x0 - page.x, kit::k_frame_box[0], 1e-6);
    EXPECT_NEAR(box.y0, kit::k_frame_box[1], 1e-6);
    EXPECT_NEAR(box.x1 - page.x, kit::k_frame_box[2], 1e-6);
    EXPECT_NEAR(box.y1, kit::k_frame_box[3], 1e-6);
  }
}

// A converted story keeps its table at its mark: the import finds its rows, columns, header row,
// the cell its layout width makes span two columns, and each cell's text.
TEST(Write, AConvertedTableComesBackWithItsCells) {
  for (const kit::Order o : {kit::Order::little, kit::Order::big}) {
    SCOPED_TRACE(o == kit::Order::big ? "big" : "little");
    auto c = indd::convert(kit::framed_table_document(o), "Table.indd");
    ASSERT_TRUE(c) << c.error().text();
    for (const auto& w : c->warnings) EXPECT_EQ(w.text.find("table"), std::string::npos) << w.text;
    files::expect_checker_clean(c->idml, "table.idml");
    auto imported = vt::idml::import::import_idml(c->idml);
    ASSERT_TRUE(imported) << imported.error().reason;
    const doc::TextFrame* tf = (*imported->spreads)[0]->items.at(0)->content.text_frame();
    ASSERT_TRUE(tf);
    const doc::Story& story = *imported->stories->at(tf->story);
    ASSERT_EQ(story.tables.size(), 1u);
    // There is just one table, as asserted above, so the first entry is the right one whatever
    // mark it is keyed by.
    const doc::Table& t = *story.tables.begin()->second;
    ASSERT_EQ(t.nrows(), 2u);
    ASSERT_EQ(t.ncols(), 3u);
    EXPECT_EQ(t.header_rows(), 1u);
    EXPECT_EQ(t.columns[2].width, 50);
    // The cell covers columns 0 and 1 of the second row, so the next cell there is at column 2.
    EXPECT_EQ(t.cell(1, 0)->col_span, 2u);
    std::vector<std::string> texts;
    // Five cells and not six: (1, 1) is left out because the wide cell covers it.
    for (const auto& [r, col] : {std::pair{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 2}}) texts.push_back(t.cell(r, col)->text.text());
    EXPECT_EQ(texts, (std::vector<std::string>{"H1", "H2", "H3", "Wide", "End"}));
  }
}

// A converted frame keeps the object style it applies: the styles part holds the style based on
// the root "[None]", the frame names it, and the import gives the frame the style's stroke weight.
TEST(Write, AConvertedFrameKeepsItsObjectStyle) {
  for (const kit::Order o : {kit::Order::little, kit::Order::big}) {
    SCOPED_TRACE(o == kit::Order::big ? "big" : "little");
    kit::Description d = kit::framed_description(kit::text_story(o, 0x1a0, 0x300, {u"Styled frame"}), o);
    kit::Bytes style_uid;
    kit::append32(style_uid, 0x91, o);
    // Gives the uid of the style "Framed" to object 80. If the kit's description had no object
    // with that uid, nothing would be attached and the AppliedObjectStyle check below would fail.
    for (kit::DocObject& ob : d.objects)
      if (ob.uid == 80) ob.chunks.push_back({0x1B916, style_uid});
    kit::Bytes weight;
    kit::append_f64(weight, 3, o);
    const auto object_style = [](std::uint32_t uid, std::vector<kit::Chunk> chunks) {
      return kit::DocObject{.uid = uid, .class_id = 0x1B901, .chunks = std::move(chunks), .placement = {}};
    };
    d.objects.push_back(object_style(0x90, {{0x1B907, kit::object_style_name(0, u"[None]", true, std::nullopt, o)}}));
    // The first argument of the name record is the uid of the style it is based on: 0x90, the root
    // added just before, while the root itself has 0. The stroke weight of 3 is set on this style
    // alone.
    d.objects.push_back(object_style(0x91, {{0x1B907, kit::object_style_name(0x90, u"Framed", false, std::nullopt, o)},
                                            {0x1B92B, kit::attr_list({{0x6E65, {{28264, weight}}}}, o, true)}}));
    auto c = indd::convert(kit::document(d).bytes, "Styled.indd");
    ASSERT_TRUE(c) << c.error().text();
    files::expect_checker_clean(c->idml, "styled.idml");
    const std::string styles = files::entry(c->idml, "Resources/Styles.xml");
    EXPECT_NE(styles.find("<ObjectStyle Self=\"ObjectStyle/$ID/[None]\""), std::string::npos) << styles;
    EXPECT_NE(styles.find("<BasedOn type=\"string\">$ID/[None]</BasedOn>"), std::string::npos);
    // The spread's uid is 20, written in hexadecimal as u14.
    EXPECT_NE(files::entry(c->idml, "Spreads/Spread_u14.xml").find("AppliedObjectStyle=\"ObjectStyle/Framed\""), std::string::npos);
    auto imported = vt::idml::import::import_idml(c->idml);
    ASSERT_TRUE(imported) << imported.error().reason;
    const doc::Item& frame = *(*imported->spreads)[0]->items.at(0);
    EXPECT_EQ(*frame.object_style, "Framed");
    // This test sets no weight on the frame itself, so the 3 shows that the import looked it up
    // through the style.
    EXPECT_EQ(frame.stroke->weight, 3);
  }
}

}  // namespace
}  // namespace vt::indd::idml
