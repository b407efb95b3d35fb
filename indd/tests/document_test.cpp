// The document assembly over kit documents: which steps are fatal and which leave a thing out,
// the once-per-object rule against repeated references, frame orientations, the version text of
// the last save, and the shared helpers (anchored stories, percent decoding, the string scans and
// their budget).
#include <gtest/gtest.h>

#include "indd/document.h"
#include "indd/tests/kit/hyperlinks.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using model::reader::Reader;
using tests::words;
namespace document = model::document;
namespace strings = model::strings;


// Layers, spreads, sections and foreign-class objects in these tests are all built by this one
// helper. It takes no byte order, unlike story(): its containers chunk is little-endian even when
// the description around it is big-endian. Passing std::nullopt as the class gives an object
// without one.
kit::DocObject plain(std::uint32_t uid, std::optional<std::uint32_t> cls = 0x900) {
  // Enough for a spread and a layer to be read as well.
  return {.uid = uid, .class_id = cls, .chunks = {{0x1, {0, 0, 0, 0}}, kit::no_containers(kit::Order::little), kit::blank_layer()},
          .placement = {}};
}

// The default class 0x201 is one that assembly accepts as a story; RootListsAndWhatTheyLeaveOut
// also uses 0x2801, which is accepted, and 0x401, which is not. The order given here has to match
// the description's order, because the strands are encoded with it.
kit::DocObject story(std::uint32_t uid, std::uint32_t cls = 0x201, kit::Order o = kit::Order::little) {
  return {.uid = uid, .class_id = cls, .chunks = {kit::textless_strands(uid, o)}, .placement = {}};
}

// Runs the whole path from kit description to assembled document. If the database does not open,
// the result is the not_indd error and the fetched count is left untouched; otherwise the count is
// written even when the assembly itself fails.
Result<document::Document> assemble(const kit::Description& d, std::size_t* fetched = nullptr,
                                    std::function<void(Reader&)> before = {}) {
  auto f = tests::open(d);
  if (!f->db) return std::unexpected(Error::not_indd());
  Reader r(*f->db);
  // The hook has to run between the construction of the reader and the assembly, so that a test
  // can seed reader state which document() then consumes. FrameOrientations depends on this.
  if (before) before(r);
  auto doc = r.document(d.major, d.minor);
  if (fetched != nullptr) *fetched = r.objects_fetched();
  return doc;
}

TEST(Document, RootListsAndWhatTheyLeaveOut) {
  // Both byte orders must give the same lists, warnings and fetch count, so the expectations below
  // do not depend on the order.
  for (const kit::Order o : {kit::Order::little, kit::Order::big}) {
    SCOPED_TRACE(o == kit::Order::big ? "big" : "little");
    kit::Description d;
    d.order = o;
    d.layers = {30, 31};
    d.active_layer = 31;
    d.spreads = {20, 21, 22};  // 21 is not in the file
    d.masters = {23};
    d.stories = {10, 11, 12, 13};  // 10 of class 0x401, 13 not in the file
    d.sections = {40};
    d.objects = {plain(30), plain(31), plain(20), plain(22), plain(23), plain(10, 0x401), story(11, 0x201, o),
                 story(12, 0x2801, o), plain(40)};
    std::size_t fetched = 0;
    auto doc = assemble(d, &fetched);
    ASSERT_TRUE(doc) << doc.error().text();
    auto uids = [](const auto& list) {
      std::vector<std::uint32_t> out;
      for (const auto& v : list) out.push_back(v.uid);
      return out;
    };
    EXPECT_EQ(uids(doc->layers), (std::vector<std::uint32_t>{30, 31}));
    EXPECT_EQ(doc->active_layer, 31u);
    EXPECT_EQ(uids(doc->spreads), (std::vector<std::uint32_t>{20, 22}));
    EXPECT_EQ(uids(doc->master_spreads), std::vector<std::uint32_t>{23});
    EXPECT_EQ(uids(doc->stories), (std::vector<std::uint32_t>{11, 12}));
    EXPECT_EQ(uids(doc->sections), std::vector<std::uint32_t>{40});
    // Only the missing spread leaves a warning. Story 10 is dropped for its class and story 13 for
    // being absent, and neither is mentioned, so a change that starts to report skipped stories
    // fails here.
    EXPECT_EQ(doc->warnings, (std::vector<std::string>{"spread 21 left out: corrupt database: object 21 has no data"}));
    EXPECT_EQ(fetched, 9u) << "the root, two layers, three spreads, two stories, a section: 10 is never read";
  }
}

TEST(Document, FatalStepsEndTheAssembly) {
  // A spread that cannot be read costs a warning and nothing more, but a layer or a section that
  // cannot be read ends the assembly, as does a malformed root chunk. The exact error text is
  // compared, so the offset in it counts too.
  struct Case {
    const char* what;
    kit::Description d;
    std::string text;
  };
  // Puts raw bytes in the root's chunks, which allows lists that contradict their own length; the
  // layers and sections fields of the description can only name uids.
  auto with_root = [](std::vector<kit::Chunk> chunks) {
    kit::Description d;
    d.root_chunks = std::move(chunks);
    return d;
  };
  kit::Description missing_layer;
  missing_layer.layers = {5};
  kit::Description missing_section;
  missing_section.sections = {6};
  // In the layer list the first word claims nine entries while a single one follows; the offset 4
  // in the error is the place just past that count. The 2-byte active layer and the 3-byte story
  // list fail earlier, at offset 0, because not even their first value is complete.
  std::vector<Case> cases = {
      {"a layer that cannot be read", missing_layer, "corrupt database: object 5 has no data"},
      {"a section that cannot be read", missing_section, "corrupt database: object 6 has no data"},
      {"a layer list too long for its chunk", with_root({{0x301, words({9, 1})}}), "corrupt database: list of 9 at 4 is too long"},
      {"an active layer of 2 bytes", with_root({{0x313, {1, 0}}}), "corrupt database: chunk data ends while reading bytes at 0"},
      {"a story list of 3 bytes", with_root({{0x222, {1, 0, 0}}}), "corrupt database: chunk data ends while reading bytes at 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = assemble(c.d);
    // This has to be an ASSERT: calling error() on a result that holds a document is undefined
    // behaviour, so the case must stop here if the assembly succeeds.
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error().text(), c.text);
  }
  // A backing-story chunk shorter than 4 bytes is no backing story, and no failure.
  auto doc = assemble(with_root({{0xBF14, {1, 0, 0}}}));
  ASSERT_TRUE(doc);
  EXPECT_FALSE(doc->xml.backing_story);
}

// The dispatcher's hyperlinks, destinations and bookmarks reach the document, and the root's
// bookmark chunk gives the top-level order by the file's version; a bookmark chunk that cannot be
// read ends the assembly.
TEST(Document, HyperlinksAndTheBookmarkOrder) {
  // The two versions stand for the two record layouts: the kit builders get major > 5 as a flag,
  // and the hyperlink's target is then expected as a key for 8 and as a uid for 5.
  for (const std::uint32_t major : {5u, 8u}) {
    SCOPED_TRACE(major);
    const kit::Order o = kit::Order::little;
    kit::Description d;
    d.major = major;
    // The order 0x46, 0x45 is deliberately not ascending. A result taken from a map sorted by uid
    // would give 0x45 first and fail the check on bookmark_order.
    d.root_chunks = {{0x13501, kit::bookmark_chunk({0x46, 0x45}, major > 5, o)}};
    // The hyperlink and both bookmarks point at the one destination 0x30, and bookmark 0x46 has
    // 0x45 as its child. The root chunk names both bookmarks, so the top-level order and the
    // children are checked independently.
    d.objects = {
        {.uid = 0x10, .class_id = 0x13501, .chunks = {{0x13502, kit::hyperlink_record(0x20, 0x30, 1, u"L", major > 5, o)}}, .placement = {}},
        {.uid = 0x30, .class_id = 0x13506, .chunks = {{0x13509, kit::destination_name(u"https://x", o)}}, .placement = {}},
        {.uid = 0x45, .class_id = 0x1354C, .chunks = {{0x13547, kit::bookmark_record(u"A", 0, {}, 0x30, o)}}, .placement = {}},
        {.uid = 0x46, .class_id = 0x1354C, .chunks = {{0x13547, kit::bookmark_record(u"B", 0, {0x45}, 0x30, o)}}, .placement = {}},
    };
    auto doc = assemble(d);
    ASSERT_TRUE(doc) << doc.error().text();
    EXPECT_EQ(doc->bookmark_order, (std::vector<std::uint32_t>{0x46, 0x45}));
    ASSERT_EQ(doc->hyperlinks.size(), 1u);
    EXPECT_EQ(major > 5 ? doc->hyperlinks[0].destination_key : doc->hyperlinks[0].destination_uid, 0x30u);
    ASSERT_EQ(doc->destinations.size(), 1u);
    EXPECT_EQ(doc->destinations[0].reference(), "HyperlinkURLDestination/https%3a//x");
    EXPECT_EQ(doc->bookmarks.size(), 2u);
    EXPECT_EQ(doc->bookmarks.at(0x46).children, std::vector<std::uint32_t>{0x45});

    // One byte less makes the last entry incomplete. The rest of the description is unchanged, so
    // the failure can only come from the bookmark chunk.
    kit::Bytes cut = kit::bookmark_chunk({0x46, 0x45}, major > 5, o);
    cut.pop_back();
    d.root_chunks = {{0x13501, cut}};
    EXPECT_FALSE(assemble(d));
  }
}

// A root list naming one object 10,000 times decodes it once; a naive reader decodes it for
// every reference.
TEST(Document, ARepeatedReferenceIsDecodedOnce) {
  // The once-only rule reaches across lists: spread 20 is also named as a master, and story 11
  // also as the backing story. Whichever list is read first keeps the object, and the later ones
  // only warn.
  kit::Description d;
  d.spreads.assign(10000, 20);
  d.masters = {20};
  d.stories = {11, 11};
  d.backing_story = 11;
  d.objects = {plain(20), story(11)};
  std::size_t spreads_decoded = 0;
  auto doc = assemble(d);
  ASSERT_TRUE(doc);
  spreads_decoded = doc->spreads.size() + doc->master_spreads.size();
  EXPECT_EQ(spreads_decoded, 1u);
  EXPECT_EQ(doc->stories.size(), 1u);
  EXPECT_FALSE(doc->xml.backing_story) << "the backing story was already read from the root list";
  // The 10,000 references leave 9,999 repeats: twenty are written out and the other 9,979 become
  // one line. The master spread, the second story 11 and the backing story add one line each, 24
  // in all. It is an ASSERT because the indexes below reach 23.
  ASSERT_EQ(doc->warnings.size(), 20u + 1 + 1 + 1 + 1) << "twenty of a kind, then their count";
  EXPECT_EQ(doc->warnings.front(), "spread 20 is listed more than once; left out");
  EXPECT_EQ(doc->warnings[20], "… and 9979 more");
  EXPECT_EQ(doc->warnings[21], "master spread 20 is listed more than once; left out");
  EXPECT_EQ(doc->warnings[22], "story 11 is listed more than once; left out");
  EXPECT_EQ(doc->warnings[23], "XML story 11 is listed more than once; left out");
}

TEST(Document, FrameOrientations) {
  kit::Description d;
  d.stories = {11, 12, 13, 14};
  d.objects = {story(11), story(12), story(13), story(14)};
  // The orientations are seeded by hand, since this description has stories but no frames. Story
  // 11 has two equal values and keeps 1, story 12 has two that differ, and story 13 has an entry
  // with nothing known. Story 14 has no entry at all, so it gets no orientation and, unlike 12 and
  // 13, no warning.
  auto doc = assemble(d, nullptr, [](Reader& r) {
    r.orientations[11] = {1, 1};
    r.orientations[12] = {1, 0};
    r.orientations[13] = {std::nullopt, std::nullopt};
  });
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->stories[0].orientation, 1u);
  EXPECT_EQ(doc->stories[1].orientation, std::nullopt);
  EXPECT_EQ(doc->stories[2].orientation, std::nullopt);
  EXPECT_EQ(doc->stories[3].orientation, std::nullopt);
  EXPECT_EQ(doc->warnings,
            (std::vector<std::string>{
                "story 12: text orientation of its frames is not known or differs; written as horizontal",
                "story 13: text orientation of its frames is not known or differs; written as horizontal"}));
}

TEST(Document, AssignmentStringAndVersion) {
  for (const kit::Order o : {kit::Order::little, kit::Order::big}) {
    kit::Description d;
    d.order = o;
    // The chunk is one leading zero byte followed by the string, so the reader has to step over
    // that byte before decoding.
    kit::Bytes flagged{0};
    const kit::Bytes s = kit::string(u"Assigned", o, 2);
    flagged.insert(flagged.end(), s.begin(), s.end());
    // Object 51 has no chunks, yet it is still listed as an assignment; being listed depends on
    // the class, and the string can come only from object 50.
    d.objects = {{.uid = 50, .class_id = 0x1BE01, .chunks = {{0x1BE1B, flagged}}, .placement = {}},
                 {.uid = 51, .class_id = 0x1BE01, .chunks = {}, .placement = {}}};
    auto doc = assemble(d);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->assignments, (std::vector<std::uint32_t>{50, 51}));
    EXPECT_EQ(doc->assignment_string, "Assigned");
    // Two bytes leave the leading byte and a single byte of the string. The assembly must still
    // succeed, since this string is optional, unlike the root lists.
    d.objects[0].chunks = {{0x1BE1B, {0, 2}}};
    doc = assemble(d);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->assignment_string, std::nullopt) << "an unreadable string is none";
  }
  // Parts are counted from 0 between the dots. One leading plus sign is accepted, a second sign or
  // a minus is not, and an empty or absent part is none. 4294967295 is the largest value that fits
  // in 32 bits; one more gives none and does not wrap round to 0.
  struct Part {
    const char* text;
    std::size_t k;
    std::optional<std::uint32_t> value;
  } parts[] = {{"15.1.2", 0, 15},    {"15.1.2", 1, 1},        {"15.1.2", 2, 2},          {"15.1.2", 3, {}},
               {"+7.x", 0, 7},       {"+7.x", 1, {}},         {"1..2", 1, {}},           {"+", 0, {}},
               {"-", 0, {}},         {"-3", 0, {}},           {"++3", 0, {}},            {"4294967295", 0, 4294967295u},
               {"4294967296", 0, {}}, {"99999999999999999999", 0, {}}, {"", 0, {}}};
  for (const Part& p : parts) {
    SCOPED_TRACE(testing::Message() << p.text << " part " << p.k);
    EXPECT_EQ(document::version_part(p.text, p.k), p.value);
  }
}

TEST(Document, AnchoredStoriesDepthFirstInKeyOrder) {
  using model::item::PageItem;
  using model::item::TextFrame;
  auto frame = [](std::uint32_t uid, std::optional<std::uint32_t> story, std::vector<PageItem> children = {}) {
    PageItem it;
    it.uid = uid;
    it.kind = TextFrame{{}, story, {}, {}};
    it.children = std::move(children);
    return it;
  };
  PageItem group;
  group.uid = 1;
  group.kind = model::item::Group{};
  // The group has no story of its own, but its children are still visited. Frame 4 has no story
  // and adds nothing, and frame 3 sits inside frame 2, so its story 103 must come directly after
  // 102 and before 105.
  group.children = {frame(2, 102, {frame(3, 103)}), frame(4, std::nullopt), frame(5, 105)};
  model::story::Story s;
  // Key 40 is filled before key 7, so the expected list, which ends with 106, shows that the keys
  // are followed in ascending order and not in the order of insertion.
  s.anchored[40] = {frame(6, 106)};
  s.anchored[7] = {group, frame(8, 108)};
  EXPECT_EQ(document::anchored_stories(s), (std::vector<std::uint32_t>{102, 103, 105, 108, 106}));
}

TEST(Document, PercentDecode) {
  struct Case {
    // An escape that is cut short or has no valid hex digits stays as it was written, and digits
    // of either case decode. The decoded bytes must form UTF-8: %C3%A9 becomes one letter, while a
    // lone %FF turns into the replacement character, the bytes EF BF BD.
    std::string_view in, out;
  } cases[] = {{"a%2Fb%zz", "a/b%zz"}, {"%41%4a%4A", "AJJ"}, {"100%", "100%"}, {"%4", "%4"},
               {"%C3%A9t%C3%A9", "\u00e9t\u00e9"}, {"%FFx", "\xEF\xBF\xBDx"}};
  for (const Case& c : cases) EXPECT_EQ(document::percent_decode(c.in), c.out) << c.in;
}

// A flag and a string; in big-endian data the marker stands before the flag.
kit::Bytes name_record(std::u16string_view text, kit::Order o, std::uint8_t flag = 1) {
  kit::Bytes s = kit::string(text, o, 2);
  // The big-endian record overwrites the second byte in place and so is as long as the bare
  // string; the little-endian one grows by a byte. Offsets behind a record therefore differ
  // between the orders and have to be taken from b.size().
  if (o == kit::Order::big) {
    s[1] = flag;
    return s;
  }
  s.insert(s.begin(), flag);
  return s;
}

TEST(Strings, FindFlaggedString) {
  for (const kit::Order o : {kit::Order::little, kit::Order::big}) {
    SCOPED_TRACE(o == kit::Order::big ? "big" : "little");
    const object::Encoding enc{o == kit::Order::big ? header::ByteOrder::big : header::ByteOrder::little, 2};
    const auto any = [](const object::Name&) { return true; };
    kit::Bytes b(5, 0x7F);
    const std::size_t first = b.size();
    kit::Bytes n1 = name_record(u"urn:uuid:1234", o);
    b.insert(b.end(), n1.begin(), n1.end());
    const std::size_t second = b.size();
    kit::Bytes n2 = name_record(u"Body", o, 0);
    b.insert(b.end(), n2.begin(), n2.end());
    b.insert(b.end(), 8, 0x7F);
    auto hit = strings::find_flagged_string(enc, b, 0, any);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->first, first);
    EXPECT_EQ(hit->second, (object::Name{"urn:uuid:1234", true}));
    // A candidate that the predicate refuses does not end the scan. The urn name comes first and
    // is passed over, and the next record is returned with its own offset.
    hit = strings::find_flagged_string(enc, b, 0, [](const object::Name& n) { return !n.text.starts_with("urn:"); });
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->first, second);
    EXPECT_EQ(hit->second.text, "Body");
    EXPECT_FALSE(strings::find_flagged_string(enc, kit::Bytes(6, 2), 0, any)) << "fewer than 7 bytes: no offsets";
    // Starting one byte after the second record's beginning loses it, because the scan only moves
    // forward.
    EXPECT_FALSE(strings::find_flagged_string(enc, b, second + 1, any));
  }
}

TEST(Strings, FindString) {
  for (const kit::Order o : {kit::Order::little, kit::Order::big}) {
    SCOPED_TRACE(o == kit::Order::big ? "big" : "little");
    const object::Encoding enc{o == kit::Order::big ? header::ByteOrder::big : header::ByteOrder::little, 2};
    kit::Bytes b = {2, 0, 0, 0, 0, 0, 9};  // a marker with a zero count: not a candidate
    const kit::Bytes s = kit::string(u"Family Name", o, 2);
    b.insert(b.end(), s.begin(), s.end());
    b.insert(b.end(), 6, 0);
    EXPECT_EQ(strings::find_string(enc, b, 0), "Family Name");
    // The seven bytes above put the string at offset 7, so a scan from 8 has already passed its
    // start and must not find a string in the remainder.
    EXPECT_EQ(strings::find_string(enc, b, 8), std::nullopt);
  }
}

// The scans stop after 16 MiB examined: a name that the budget reaches is found, one beyond it is
// not, and a chunk crafted so that every candidate starts a long failing string read costs the
// budget, not candidates × string length (about 2 × 10^10 bytes by a naive scan).
TEST(Strings, ScansStopAtTheirBudget) {
  const object::Encoding enc{header::ByteOrder::little, 2};
  const auto any = [](const object::Name&) { return true; };
  const kit::Bytes rec = name_record(u"Found", kit::Order::little, 0);
  // Zero filler costs 2 bytes an offset; the record's own read about 12.
  for (const auto& [at, found] : {std::pair{strings::k_scan_budget / 2 - 64, true}, std::pair{strings::k_scan_budget / 2 + 64, false}}) {
    // At two bytes an offset, half the budget in zeros would use all of it. With 64 zeros fewer,
    // 128 bytes are left, enough for the record's read of about 12; with 64 more, the budget runs
    // out before the record is reached.
    kit::Bytes b(at, 0);
    b.insert(b.end(), rec.begin(), rec.end());
    b.insert(b.end(), 16, 0x7F);
    strings::ScanStats stats;
    EXPECT_EQ(strings::find_flagged_string(enc, b, 0, any, &stats).has_value(), found) << at;
    EXPECT_LE(stats.examined, strings::k_scan_budget);
  }
  kit::Bytes bomb;
  // The chunk is 4 MiB, or 524,288 units of 8 bytes, which is a quarter of the budget. Running
  // into the budget therefore has to come from the repeated string reads and not from the length
  // of the chunk.
  for (std::size_t i = 0; i < (std::size_t{4} << 20) / 8; ++i) bomb.insert(bomb.end(), {2, 0, 0xFF, 0x7F, 0x40, 0x40, 0x40, 0x40});
  strings::ScanStats stats;
  EXPECT_EQ(strings::find_string(enc, bomb, 0, &stats), std::nullopt);
  EXPECT_EQ(stats.examined, strings::k_scan_budget) << "the scan ran into its budget";
  strings::ScanStats flagged;
  EXPECT_FALSE(strings::find_flagged_string(enc, bomb, 0, any, &flagged));
  EXPECT_LE(flagged.examined, strings::k_scan_budget);
}

}  // namespace
}  // namespace vt::indd
