// The conversion entry with a fake writer that records the model: the order of the warnings, the
// previews in walk order by ascending uid, a preview that cannot be read, the previews' budget, a
// broken XMP trailer, determinism and byte-order independence of the model, and the cap on
// warnings of one kind.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/tests/alloc_counts.h"
#include "indd/convert.h"
#include "indd/tests/dump.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using model::document::Document;
using model::item::Graphic;
using model::item::PageItem;


struct FakeWriter {
  std::vector<std::string> warnings;
  std::optional<std::string> failure;
  std::vector<std::string> dumps;
  std::vector<std::string> names;
  PackageWriter writer() {
    return [this](const Document& d, std::string_view name, std::vector<std::uint8_t>& out) -> std::expected<std::vector<std::string>, std::string> {
      dumps.push_back(tests::dump(d));
      names.emplace_back(name);
      if (!out.empty()) return std::unexpected(std::string("the buffer was not empty"));
      if (failure) return std::unexpected(*failure);
      out = {'P', 'K'};
      return warnings;
    };
  }
};

std::vector<std::string> texts(const Conversion& c) {
  std::vector<std::string> out;
  for (const Warning& w : c.warnings) out.push_back(w.text);
  return out;
}

/// Puts `uid`'s tree-0 entries on a logical page that does not exist, so fetching it fails.
void break_object(kit::Built& built, std::uint32_t uid) {
  for (const std::uint32_t leaf : built.leaves[0]) {
    const std::size_t base = std::size_t{leaf} * kit::k_page;
    const std::uint32_t count = kit::get_le32(built.bytes, base);
    for (std::size_t i = 0; i < count; ++i)
      if (kit::get_le32(built.bytes, base + 4 + 16 * i + 4) == uid) kit::put_le32(built.bytes, base + 4 + 16 * i + 12, 900);
  }
}

kit::DocObject raw(std::uint32_t uid, kit::Bytes data) {
  return {.uid = uid, .class_id = 0x129, .chunks = {{0x1, std::move(data)}}, .placement = {}};
}

kit::Description preview_doc(kit::Order o = kit::Order::little) {
  kit::Description d;
  d.order = o;
  d.spreads = {20, 21};  // 21 is not in the file
  d.objects = {{.uid = 20, .class_id = 0x900, .chunks = {kit::no_containers(o)}, .placement = {}}, raw(70, {1, 2, 3}), raw(71, {4, 5}),
               raw(72, {6})};
  return d;
}

Graphic graphic(std::uint32_t uid, std::optional<std::uint32_t> preview) {
  Graphic g;
  g.uid = uid;
  g.kind = 1;
  g.preview = preview;
  return g;
}

/// Gives the first spread items whose graphics name previews: walked from the end of the list,
/// children and form states pushed after their parent.
void add_items(Document& d) {
  PageItem a;
  a.uid = 0x40;
  a.graphics = {graphic(0x30, 71)};
  PageItem b;
  b.uid = 0x41;
  b.graphics = {graphic(0x31, 71), graphic(0x32, std::nullopt)};
  PageItem child;
  child.uid = 0x42;
  child.graphics = {graphic(0x33, 72)};
  b.children = {child};
  PageItem form;
  form.uid = 0x43;
  PageItem state_item;
  state_item.uid = 0x44;
  state_item.graphics = {graphic(0x34, 70)};
  model::item::Form button;
  button.states.resize(1);
  button.states[0].items = {state_item};
  form.kind = std::move(button);
  model::media::Media video;
  video.uid = 0x45;
  video.poster = graphic(0x35, 71);
  form.media = {video};
  d.spreads.at(0).items = {a, b, form};
  model::story::Story s;
  s.uid = 0x50;
  PageItem anchored;
  anchored.uid = 0x51;
  anchored.graphics = {graphic(0x36, 99)};  // the database does not know 99
  s.anchored[3] = {anchored};
  PageItem cell_item;
  cell_item.uid = 0x52;
  cell_item.graphics = {graphic(0x37, 70)};
  model::table::Cell cell;
  cell.items = {cell_item};
  s.tables[5].cells = {cell};
  s.tables[5].uid = 0x53;
  d.stories.push_back(s);
}

TEST(Convert, WarningsAndPreviewsInTheirOrder) {
  for (const kit::Order o : {kit::Order::little, kit::Order::big}) {
    SCOPED_TRACE(o == kit::Order::big ? "big" : "little");
    kit::Built built = kit::document(preview_doc(o));
    break_object(built, 72);
    FakeWriter fake;
    fake.warnings = {"writer one", "writer two"};
    auto c = convert(built.bytes, "Brochure.indd", fake.writer(), add_items);
    ASSERT_TRUE(c) << c.error().text();
    EXPECT_EQ(c->idml, (std::vector<std::uint8_t>{'P', 'K'}));
    EXPECT_EQ(fake.names, std::vector<std::string>{"Brochure.indd"});
    EXPECT_EQ(texts(*c), (std::vector<std::string>{"spread 21 left out: corrupt database: object 21 has no data",
                                                   "writer one", "writer two",
                                                   fmt::format("preview 72: left out: corrupt database: read past end of file at {:#x}",
                                                               900 * kit::k_page + kit::k_type_at)}));
    ASSERT_EQ(c->previews.size(), 2u);
    // The stack takes the last item first: the cell's item, the anchored one, then the form (its
    // poster, then its state's item), b and its child, and a.
    EXPECT_EQ(c->previews[0].ids, (std::vector<std::string>{"u37", "u34"}));
    EXPECT_EQ(c->previews[1].ids, (std::vector<std::string>{"u35", "u31", "u30"}));
    auto db = tests::open(built.bytes);
    EXPECT_EQ(c->previews[0].data, db->db->object(70).value().value()) << "the object's bytes, unchanged";
    EXPECT_EQ(c->previews[1].data, db->db->object(71).value().value());
  }
}

TEST(Convert, FailuresOfTheFileAndOfTheWriter) {
  FakeWriter fake;
  const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
  auto c = convert(text, "a.indd", fake.writer());
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().text(), "file truncated: need 37 bytes, got 11");
  std::vector<std::uint8_t> page(8192, 0);
  c = convert(page, "a.indd", fake.writer());
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().text(), "not an INDD file");
  EXPECT_TRUE(fake.dumps.empty()) << "nothing reaches the writer";
  fake.failure = "disk full";
  c = convert(kit::document(preview_doc()).bytes, "a.indd", fake.writer());
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().kind, Error::Kind::io);
  EXPECT_EQ(c.error().text(), "disk full");
}

TEST(Convert, ABrokenXmpTrailerCostsOnlyTheDates) {
  kit::Description d = preview_doc();
  d.xmp = "<?xpacket begin=\"\"?><x><xmp:CreateDate>2021-03-04T05:06Z</xmp:CreateDate></x>";
  for (const bool broken : {false, true}) {
    d.broken_trailer = broken;
    FakeWriter fake;
    auto c = convert(kit::document(d).bytes, "a.indd", fake.writer());
    ASSERT_TRUE(c) << c.error().text();
    ASSERT_EQ(fake.dumps.size(), 1u);
    EXPECT_EQ(fake.dumps[0].find("\"xmp_dates\":[[1614834360,0]]") != std::string::npos, !broken) << fake.dumps[0];
    EXPECT_EQ(texts(*c).size(), 1u) << "no warning about the XMP area";
  }
}

/// The tree-0 entry (segment 0) of `uid`: its offset in the file.
std::optional<std::size_t> entry_of(const kit::Built& built, std::uint32_t uid) {
  for (const std::uint32_t leaf : built.leaves[0]) {
    const std::size_t base = std::size_t{leaf} * kit::k_page;
    const std::uint32_t count = kit::get_le32(built.bytes, base);
    for (std::size_t i = 0; i < count; ++i)
      if (kit::get_le32(built.bytes, base + 4 + 16 * i + 4) == uid) return base + 4 + 16 * i;
  }
  return std::nullopt;
}

// A crafted object tree can make many uids name the same bytes; the previews together stay
// within four times the file: the last one that fits is kept, the next one is left out.
TEST(Convert, PreviewsStayWithinTheirBudget) {
  kit::Description d = preview_doc();
  d.objects.push_back(raw(80, kit::Bytes(kit::k_max_data_segment - 8, 7)));
  for (std::uint32_t uid = 100; uid < 300; ++uid) {
    kit::DocObject small = raw(uid, {1});
    small.placement = {true, 0, {{9}}};  // packed on record pages, then pointed at 80's data page
    d.objects.push_back(small);
  }
  kit::Built built = kit::document(d);
  const auto big = entry_of(built, 80);
  ASSERT_TRUE(big);
  for (std::uint32_t uid = 100; uid < 300; ++uid) {
    const auto e = entry_of(built, uid);
    ASSERT_TRUE(e);
    kit::put_le32(built.bytes, *e + 8, kit::get_le32(built.bytes, *big + 8));
    kit::put_le32(built.bytes, *e + 12, kit::get_le32(built.bytes, *big + 12));
  }
  const std::size_t each = kit::k_max_data_segment;
  const std::size_t budget = k_preview_budget_factor * built.bytes.size();
  const std::size_t fit = budget / each;
  ASSERT_LT(fit, 200u) << "the uids name more than the budget";
  FakeWriter fake;
  auto c = convert(built.bytes, "a.indd", fake.writer(), [&](Document& doc) {
    PageItem it;
    it.uid = 0x40;
    for (std::uint32_t uid = 100; uid < 300; ++uid) it.graphics.push_back(graphic(uid + 0x1000, uid));
    doc.spreads.at(0).items = {it};
  });
  ASSERT_TRUE(c);
  ASSERT_EQ(c->previews.size(), fit);
  EXPECT_EQ(c->previews.back().data.size(), each);
  const auto w = texts(*c);
  ASSERT_EQ(w.size(), 1u + 20 + 1);
  EXPECT_EQ(w[1], fmt::format("preview {}: left out: more than {} bytes of previews in all", 100 + fit, budget));
  EXPECT_EQ(w.back(), fmt::format("… and {} more", 200 - fit - 20));
}

TEST(Convert, TheModelIsDeterministicAndIndependentOfByteOrder) {
  kit::Description d = preview_doc();
  d.layers = {30};
  d.objects.push_back({.uid = 30, .class_id = 0x900, .chunks = {kit::blank_layer()}, .placement = {}});
  d.stories = {10};
  d.objects.push_back({.uid = 10, .class_id = 0x201, .chunks = {}, .placement = {}});
  d.xmp = "<?xpacket begin=\"\"?><x xmp:CreateDate=\"2021-03-04T05:06:07+01:00\"/>";
  FakeWriter fake;
  for (const kit::Order o : {kit::Order::little, kit::Order::little, kit::Order::big}) {
    d.order = o;
    for (kit::DocObject& ob : d.objects)
      if (ob.uid == 10) ob.chunks = {kit::textless_strands(10, o)};
    ASSERT_TRUE(convert(kit::document(d).bytes, "a.indd", fake.writer()));
  }
  ASSERT_EQ(fake.dumps.size(), 3u);
  EXPECT_EQ(fake.dumps[0], fake.dumps[1]);
  EXPECT_EQ(fake.dumps[0], fake.dumps[2]);
  EXPECT_NE(fake.dumps[0].find("\"layers\":[30]"), std::string::npos) << fake.dumps[0];
  EXPECT_NE(fake.dumps[0].find("\"stories\":[{\"uid\":10,"), std::string::npos) << fake.dumps[0];
  EXPECT_NE(fake.dumps[0].find("\"xmp_dates\":[[1614830767,3600]]"), std::string::npos) << fake.dumps[0];
}

// Running out of memory anywhere in the conversion fails it `Corrupt` rather than ending the
// program; a 10,000-times repeated spread reference asks for no allocation beyond a few files.
TEST(Convert, RunningOutOfMemoryIsCorrupt) {
  const kit::Built built = kit::document(preview_doc());
  {
    test_tools::AllocWatch watch(std::size_t{64} << 20);
    auto c = convert(built.bytes, "a.indd",
                     [](const Document&, std::string_view, std::vector<std::uint8_t>& out) -> std::expected<std::vector<std::string>, std::string> {
                       out.resize(std::size_t{1} << 30);
                       return std::vector<std::string>{};
                     });
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().text(), "corrupt database: the file needs more memory than there is");
  }
  kit::Description d = preview_doc();
  d.spreads.assign(10000, 20);
  const kit::Built repeated = kit::document(d);
  test_tools::AllocWatch watch;
  FakeWriter fake;
  ASSERT_TRUE(convert(repeated.bytes, "a.indd", fake.writer()));
  EXPECT_LE(watch.largest(), 4 * repeated.bytes.size());
}

// One memory budget bounds the conversion: found by halving, the least budget that converts the
// preview document is a small multiple of its file, and one byte less fails with the budget's
// refusal, which names the file.
TEST(Convert, TheMemoryBudgetRefusesInWordsNamingTheFile) {
  const kit::Built built = kit::document(preview_doc());
  const auto converts = [&](std::uint64_t memory) {
    FakeWriter fake;
    return convert(built.bytes, "Brochure.indd", fake.writer(), {}, memory);
  };
  ASSERT_TRUE(converts(base::k_import_memory));
  std::uint64_t low = 0, high = base::k_import_memory;  // low fails, high converts
  while (high - low > 1) {
    const std::uint64_t mid = low + (high - low) / 2;
    (converts(mid) ? high : low) = mid;
  }
  EXPECT_LE(high, 4 * built.bytes.size());
  auto refused = converts(low);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(),
            fmt::format("Brochure.indd needs more memory to import than the {} one import may use", base::byte_size_text(low)));
  EXPECT_EQ(read_model(built.bytes, low, "Brochure.indd").error(), refused.error()) << "the model read alone the same";
  EXPECT_TRUE(read_model(built.bytes, high));
}

TEST(Convert, WarningsOfOneKindAreCapped) {
  std::vector<std::string> in;
  for (int i = 0; i < 25; ++i) in.push_back("spread " + std::to_string(100 + i) + " is listed more than once; left out");
  in.insert(in.begin() + 3, "other");
  for (int i = 0; i < 20; ++i) in.push_back("item " + std::to_string(i) + " left out");
  const auto out = cap_warnings(in);
  ASSERT_EQ(out.size(), 1u + 20 + 1 + 20);
  EXPECT_EQ(out[3], "other");
  EXPECT_EQ(out[20], "spread 119 is listed more than once; left out");
  EXPECT_EQ(out[21], "… and 5 more") << "in the place of the 21st";
  EXPECT_EQ(out.back(), "item 19 left out") << "twenty of a kind are kept whole";
  const auto again = cap_warnings({"… and 5 more", "… and 7 more"});
  EXPECT_EQ(again, (std::vector<std::string>{"… and 5 more", "… and 7 more"})) << "earlier counts stay";
}

}  // namespace
}  // namespace vt::indd
