// Placed graphics: kinds, links and their records, embedded data shared and capped, previews,
// clipping, image properties and the layers of placed files.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/tests/alloc_counts.h"
#include "indd/convert.h"
#include "indd/reader.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using kit::Bytes;
using kit::Order;
using model::reader::Reader;
using tests::words;
using tests::cat;
using tests::ob;

constexpr Order k_le = Order::little;



// Names inside records are a zero byte followed by the string. The layer, format and input-output
// preference records below share this form.
Bytes name(std::u16string_view text) { return cat({{0}, kit::string(text, k_le, 2)}); }

// A text as its count of UTF-16 units followed by the segments. Empty text writes the zero count
// alone, so the next field follows directly.
Bytes units(std::u16string_view text) {
  kit::Segment s;
  s.units.assign(text.begin(), text.end());
  return cat({words({static_cast<std::uint32_t>(text.size())}), text.empty() ? Bytes{} : kit::segments({s}, k_le)});
}

// Link chunk 0x8C9B naming resource `resource`, with the import record's parts.
Bytes link_record(std::uint32_t resource, std::uint32_t modified = 0, std::uint16_t show = 1,
                  std::u16string_view stamp = u"", bool times = true) {
  // The resource uid sits at offset 8 and the modified word at offset 12. That word reads
  // inverted: 0 gives a resource_modified of true and 1 gives false.
  Bytes b = words({0, 0, resource, modified, 0});
  kit::append16(b, show, k_le);
  // The five words and the 16-bit flag take 22 bytes; padding to 32 puts the count of the stamp at
  // a fixed offset.
  b.resize(32, 0);
  b = cat({b, units(stamp)});
  // Two 64-bit times, each with its high word first: words 1 and 2 read back as (1 << 32) | 2.
  if (times) b = cat({b, words({1, 2, 3, 4})});
  return b;
}

// Resource chunk 0x8C92: the URI, then storage, data uid, the unit list, size and format.
Bytes resource_record(std::string_view uri, std::uint32_t storage, std::uint32_t data, bool tail = true) {
  Bytes b{0};
  // The length counts bytes, not characters, so a URI with an accented letter announces its UTF-8
  // size.
  kit::append32(b, static_cast<std::uint32_t>(uri.size()), k_le);
  b.insert(b.end(), uri.begin(), uri.end());
  b = cat({b, Bytes(8, 0), words({storage, data})});
  // Without this tail the record ends after the data uid, and a link read from it has neither size
  // nor format.
  if (tail) b = cat({b, units(u"x"), Bytes(8, 0), words({0, 1234}), name(u"PNG")});
  return b;
}

// The announced count is independent of the names given, so a test can claim more layers than the
// record holds.
Bytes layers_record(std::uint32_t announced, const std::vector<std::u16string>& names) {
  Bytes b;
  kit::append16(b, 1, k_le);
  b = cat({b, Bytes(8, 0), words({announced})});
  std::uint32_t id = 10;
  // Ids run from 10 in list order. The words 1 and 0 after the id read back as placed_visible and
  // current_visible, followed by the parent, where 0xFFFFFFFF is used for both layers, and the
  // flags.
  for (const auto& n : names) b = cat({b, name(n), words({id++, 1, 0, 0xFFFFFFFF, 8})});
  return b;
}

// A count, then for each entry its tag, the payload size, one zero byte and the payload. The size
// does not include that zero byte.
Bytes image_record(const std::vector<std::pair<std::uint32_t, Bytes>>& entries) {
  Bytes b = words({static_cast<std::uint32_t>(entries.size())});
  for (const auto& [tag, payload] : entries) b = cat({b, words({tag, static_cast<std::uint32_t>(payload.size())}), {0}, payload});
  return b;
}

std::unique_ptr<tests::Opened> open(std::vector<kit::DocObject> objects) {
  kit::Description d;
  d.objects = std::move(objects);
  return tests::open(d);
}

std::string text(const std::optional<model::item::SharedBytes>& b) {
  // A visible marker keeps absent data apart from data that is present but empty.
  if (!b) return "(none)";
  return {b->data.begin(), b->data.end()};
}

TEST(Graphics, KindsContentsAndPreviews) {
  // 50 raw data "IMG", 51 "PRV" behind preview object 52; a link 60 embedding 50 through resource 61.
  const std::vector<kit::DocObject> shared{
      ob(50, 0x129, {{1, {'I', 'M', 'G'}}}),
      ob(51, 0x129, {{1, {'P', 'R', 'V'}}}),
      ob(52, 0x1708, {{0x119, words({51})}}),
      ob(60, 0x8C01, {{0x8C9B, link_record(61)}}),
      ob(61, 0x8C02, {{0x8C92, resource_record("file:a.png", 0, 50)}}),
  };
  // The link uid is the third word of the reference chunk.
  const Bytes link_ref = words({0, 0, 60});
  // The preview chunk names object 52, which in turn names raw data 51. A graphic reports the raw
  // data's uid, so the cases expect 51 and not 52.
  const kit::Chunk preview{0x170D, words({52})};
  struct Case {
    const char* what;
    std::uint32_t cls;
    std::vector<kit::Chunk> chunks;
    std::uint8_t kind;
    const char* contents;
    std::optional<std::uint32_t> preview;
    bool link;
  };
  // A preview uid is reported only where no contents were found. An image with neither data nor an
  // old link takes the preview's bytes as its contents, while an old link stops that. The EPS case
  // points its data chunk at object 52, whose class is not raw data, so it ends up with the
  // preview alone.
  const std::vector<Case> cases{
      {"image with embedded link data", 0x1702, {{0x8CBC, link_ref}, preview}, 0, "\x01\x00\x00\x00\x03\x00\x00\x00IMG", {}, true},
      {"pdf data chunk", 0x2501, {{0x2521, words({50})}, preview}, 1, "\x01\x00\x00\x00\x03\x00\x00\x00IMG", {}, false},
      {"eps data chunk of another class", 0x6601, {{0x8C23, words({52})}, preview}, 2, "(none)", 51, false},
      {"image with an old link", 0x1702, {{0x8C1B, words({1})}, preview}, 0, "(none)", 51, false},
      {"image without old link takes the preview", 0x1702, {preview}, 0, "\x01\x00\x00\x00\x03\x00\x00\x00PRV", {}, false},
      {"svg keeps the preview uid", 0x6639, {preview}, 3, "(none)", 51, false},
      {"imported page", 0x6607, {{0x2505, words({4})}}, 4, "(none)", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case works on its own copy of the shared objects and its own reader. Uid 100 is used
    // again in each, and a reader hands out a graphic only once.
    auto objects = shared;
    objects.push_back(ob(100, c.cls, c.chunks));
    auto f = open(objects);
    Reader r(*f->db);
    auto g = r.graphic(100);
    ASSERT_TRUE(g) << g.error().text();
    ASSERT_TRUE(*g);
    EXPECT_EQ((*g)->kind, c.kind);
    // The contents hold zero bytes, so the length must be given: a string built from the pointer
    // alone would stop after its first byte. The 11 bytes are the words 1 and 3 and the three data
    // bytes; "(none)" has 6.
    EXPECT_EQ(text((*g)->contents), std::string(c.contents, c.contents == std::string_view("(none)") ? 6 : 11));
    EXPECT_EQ((*g)->preview, c.preview);
    EXPECT_EQ((*g)->link.has_value(), c.link);
    EXPECT_EQ((*g)->page_index, c.kind == 4 ? std::optional<std::int32_t>(4) : std::nullopt);
    // Falling back from unusable data to the preview is normal reading and leaves no warning.
    EXPECT_TRUE(r.warnings().empty());
  }
  auto f = open(shared);
  Reader r(*f->db);
  auto none = r.graphic(52);
  // An object of another class is a success with an empty result, not an error, so callers have to
  // test both levels.
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none) << "a preview object is no graphic";
}

TEST(Graphics, LinkRecords) {
  auto f = open({
      ob(50, 0x129, {{1, {'D'}}}),
      ob(60, 0x8C01, {{0x8C9B, link_record(61, 1, 0, u"stamp")}, {0x1B6, words({77})}}),
      ob(61, 0x8C02, {{0x8C92, resource_record("file:é.pdf", 3, 50)}}),
      // No stamp units, but the times; no tail in the resource: no size or format.
      ob(62, 0x8C01, {{0x8C9B, link_record(63, 7, 9)}}),
      ob(63, 0x8C02, {{0x8C92, resource_record("x", 0, 0, false)}}),
      // A URI announcing more bytes than the record holds is cut at its end.
      ob(64, 0x8C01, {{0x8C9B, link_record(65, 0, 1, u"", false)}}),
      ob(65, 0x8C02, {{0x8C92, cat({{0}, words({1000}), {'a', 'b', 'c'}})}}),
      ob(66, 0x8C01, {{0x8C9B, Bytes(11, 0)}}),
  });
  Reader r(*f->db);
  // Reads the link and follows it to its resource: the stamp, times and flags come from the link's
  // record, the URI, size, format and data from the resource's.
  auto a = r.link(60);
  ASSERT_TRUE(a) << a.error().text();
  ASSERT_TRUE(*a);
  const auto& l = (*a)->link;
  EXPECT_EQ(l.uid, 60u);
  EXPECT_EQ(l.class_id, 0x8C01u);
  EXPECT_EQ(l.uri, "file:é.pdf");
  // The storage word and the data uid act separately: storage 3 makes the link contained, a data
  // uid that leads to raw data makes it embedded. Link 62 has 0 for both and is neither.
  EXPECT_TRUE(l.contained);
  EXPECT_TRUE(l.embedded);
  EXPECT_TRUE((*a)->bytes);
  EXPECT_EQ(l.size, (std::pair<std::uint32_t, std::uint32_t>{0, 1234}));
  EXPECT_EQ(l.format, "PNG");
  EXPECT_EQ(l.import_stamp, "stamp");
  EXPECT_EQ(l.import_times, (std::pair<std::uint64_t, std::uint64_t>{(1ull << 32) | 2, (3ull << 32) | 4}));
  EXPECT_EQ(l.resource_modified, false);
  EXPECT_EQ(l.show_in_ui, false);
  EXPECT_EQ(l.pdf_identifier, 77u);

  auto b = r.link(62);
  ASSERT_TRUE(b && *b);
  EXPECT_EQ((*b)->link.uri, "x");
  EXPECT_FALSE((*b)->link.embedded);
  EXPECT_FALSE((*b)->link.contained);
  EXPECT_FALSE((*b)->link.size);
  EXPECT_FALSE((*b)->link.format);
  // An empty stamp reads as no stamp, not as an empty string.
  EXPECT_FALSE((*b)->link.import_stamp);
  EXPECT_TRUE((*b)->link.import_times) << "an empty stamp keeps the times";
  // The modified word 7 and the show flag 9 are outside the known values 0 and 1, so both results
  // stay empty instead of being taken as true.
  EXPECT_FALSE((*b)->link.resource_modified);
  EXPECT_FALSE((*b)->link.show_in_ui);

  auto c = r.link(64);
  ASSERT_TRUE(c && *c);
  // The record announces 1000 bytes and holds three. The length is limited to what is there, and
  // the link is still returned.
  EXPECT_EQ((*c)->link.uri, "abc");
  EXPECT_EQ((*c)->link.resource_modified, true);
  EXPECT_EQ((*c)->link.show_in_ui, true);
  EXPECT_FALSE((*c)->link.import_times) << "the record ends before the times";

  // Uid 0, a link whose record is only 11 bytes long and a uid with no object each give an empty
  // result without an error.
  for (const std::uint32_t uid : {0u, 66u, 999u}) {
    auto n = r.link(uid);
    ASSERT_TRUE(n) << uid;
    EXPECT_FALSE(*n) << uid;
  }
}

TEST(Graphics, ClippingImagePropertiesAndLayers) {
  // The record is 26 bytes: the type in the first word, the threshold at offset 20, a 16-bit index
  // at 23 and the flags at 25. The index 0xFFFF reads back as -1 because it is signed.
  Bytes clip = cat({words({3}), Bytes(16, 0), {7, 0, 0}});
  kit::append16(clip, 0xFFFF, k_le);
  clip.push_back(2);
  ASSERT_EQ(clip.size(), 26u);
  // One byte less than the full record, which is enough for the reader to treat the clipping as
  // absent.
  const Bytes short_clip(clip.begin(), clip.end() - 1);
  // Resolutions are 16.16 fixed point, so 72 << 16 means 72.0. Tag 0x6F has no payload and counts
  // by being present, 0x7D starts with its own length byte, and the unrelated tag 0x99 must be
  // passed over by its size.
  const Bytes ppi = image_record({{0x67, words({2})}, {0x6C, words({72 << 16})}, {0x6D, words({144 << 16})},
                                  {0x6F, {}}, {0x7D, {4, 'P', 'a', 't', 'h'}}, {0x99, {1, 2}}});
  // One resolution without the other, and a path name holding 0x7F. Each makes just its own
  // property come back empty.
  const Bytes half = image_record({{0x6C, words({72 << 16})}, {0x7D, {3, 'a', 0x7F, 'b'}}});
  // One path of a corner without handles and a smooth point.
  Bytes path = words({1, 2, 2});
  for (double v : {0.0, 0.0}) kit::append_f64(path, v, k_le);
  path = cat({path, words({0})});
  for (double v : {10.0, 0.0, 10.0, 5.0, 10.0, 10.0}) kit::append_f64(path, v, k_le);
  kit::append16(path, 1, k_le);
  Bytes pdf = words({3, 0, 7});
  // Byte 6 lies within the second word, and it alone is the transparent background flag. The page
  // is the first word and the crop the third.
  pdf[6] = 1;
  Bytes io = cat({words({0}), {1, 0, 0, 0}, name(u"Alpha 1")});
  const Bytes alpha = cat({words({1}), {0}, kit::string(u"Alpha 1", k_le, 2)});
  // Graphic 100 has complete records. Graphic 101 repeats most of them cut short, zero or out of
  // range, to show that one bad chunk does not cost the graphic or its other properties.
  auto f = open({
      ob(100, 0x1702, {{0x2C1A, clip}, {0x1708, ppi}, {0x177A, layers_record(2, {u"Back", u"Text"})}, {0x162B, path},
                       {0x7C0F, words({3})}, {0x7C42, words({0, 1, 0, 3})}, {0x251B, pdf}, {0x9209, words({0, 5})},
                       {0x1714, io}, {0x177C, alpha}, {0x1B916, words({44})}}),
      ob(101, 0x1702, {{0x2C1A, short_clip}, {0x1708, half}, {0x177A, layers_record(1000, {})}, {0x162B, path},
                       {0x7C0F, Bytes(3, 0)}, {0x7C42, words({0, 1, 0})}, {0x9209, words({5})}, {0x1B916, words({0})}}),
  });
  // A thousand layers cannot fit in 200 bytes, so the count is refused before any layer is read.
  Bytes big = layers_record(1000, {});
  big.resize(200, 0);
  Reader r(*f->db);
  auto a = r.graphic(100);
  ASSERT_TRUE(a && *a);
  // The first star opens the expected, the second the optional. Both were checked on the line
  // above.
  const auto& g = **a;
  EXPECT_TRUE(g.clipping.present);
  EXPECT_EQ(g.clipping.clip_type, 3);
  EXPECT_EQ(g.clipping.threshold, 7);
  EXPECT_EQ(g.clipping.index, -1);
  EXPECT_EQ(g.clipping.flags, 2);
  ASSERT_EQ(g.clip_paths.size(), 1u) << "a clipping type reads the graphic's paths";
  EXPECT_EQ(g.clip_paths[0].points.size(), 2u);
  EXPECT_EQ(g.profile_policy, 3);
  EXPECT_EQ(g.vector_policies, (std::array<std::int32_t, 4>{0, 1, 0, 3}));
  ASSERT_TRUE(g.pdf_attributes);
  EXPECT_EQ(g.pdf_attributes->page, 3u);
  EXPECT_EQ(g.pdf_attributes->transparent_background, 1);
  EXPECT_EQ(g.pdf_attributes->crop, 7);
  // The value is the second word of the chunk, so the four-byte chunk of graphic 101 has none to
  // give.
  EXPECT_EQ(g.layer_comp, 5);
  ASSERT_TRUE(g.io_preference);
  EXPECT_TRUE(g.io_preference->first);
  EXPECT_EQ(g.io_preference->second.text, "Alpha 1");
  EXPECT_EQ(g.alpha_channel, "Alpha 1");
  EXPECT_EQ(g.object_style, 44u);
  ASSERT_TRUE(g.image);
  EXPECT_EQ(g.image->ppi, (std::pair{72.0, 144.0}));
  EXPECT_EQ(g.image->color_space, 2);
  EXPECT_TRUE(g.image->indexed);
  EXPECT_EQ(g.image->path_name, "Path");
  ASSERT_TRUE(g.layers);
  EXPECT_TRUE(g.layers->keep_overrides);
  ASSERT_EQ(g.layers->layers.size(), 2u);
  EXPECT_EQ(g.layers->layers[1].name.text, "Text");
  // The second layer got id 11 from the builder, which shows that the layers were read in their
  // stored order.
  EXPECT_EQ(g.layers->layers[1].id, 11u);
  EXPECT_EQ(g.layers->layers[1].parent, 0xFFFFFFFFu);
  EXPECT_EQ(g.layers->layers[1].flags, 8u);
  EXPECT_TRUE(g.layers->layers[1].placed_visible);
  EXPECT_FALSE(g.layers->layers[1].current_visible);

  auto b = r.graphic(101);
  ASSERT_TRUE(b && *b);
  EXPECT_FALSE((*b)->clipping.present) << "25 bytes count as no record";
  EXPECT_EQ((*b)->clipping.clip_type, 0);
  // The image record itself is readable, so the object exists even though the two properties
  // checked next are missing from it.
  ASSERT_TRUE((*b)->image);
  EXPECT_FALSE((*b)->image->ppi) << "one resolution alone";
  EXPECT_FALSE((*b)->image->path_name) << "a byte outside printable ASCII";
  EXPECT_FALSE((*b)->layers);
  EXPECT_TRUE((*b)->clip_paths.empty()) << "no clipping type, no clipping path";
  EXPECT_FALSE((*b)->profile_policy) << "3 bytes";
  EXPECT_FALSE((*b)->vector_policies) << "12 bytes";
  EXPECT_FALSE((*b)->layer_comp) << "4 bytes";
  EXPECT_FALSE((*b)->object_style) << "style 0 is none";
  // Only the layer count is reported. The short clipping, policy and layer comp chunks are passed
  // over silently, and so is the unrelated image tag of graphic 100.
  EXPECT_EQ(r.warnings(), (std::vector<std::string>{"graphic 101: layers left out: corrupt database: 1000 graphic layers"}));
  // Called directly, the layer reader returns the error that graphic() above turned into a
  // warning.
  auto refused = r.graphic_layers(r.encoding(), big);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "corrupt database: 1000 graphic layers");
  // Here the count is plausible for the length, so the failure has to come from the zero-filled
  // layers themselves and must carry another message.
  Bytes ten = layers_record(10, {});
  ten.resize(200, 0);
  auto counted = r.graphic_layers(r.encoding(), ten);
  ASSERT_FALSE(counted) << "ten layers announced in 200 bytes pass the count and fail on reading";
  EXPECT_NE(counted.error().text(), "corrupt database: 10 graphic layers");
}

// Graphics 100 + i each link to one raw object of `size` bytes.
std::unique_ptr<tests::Opened> sharing(std::uint32_t graphics, std::size_t size) {
  std::vector<kit::DocObject> objects{
      ob(50, 0x129, {{1, Bytes(size, 0xAB)}}),
      ob(51, 0x129, {{1, {'P'}}}),
      ob(52, 0x1708, {{0x119, words({51})}}),
      ob(60, 0x8C01, {{0x8C9B, link_record(61)}}),
      ob(61, 0x8C02, {{0x8C92, resource_record("file:big.tif", 0, 50)}}),
  };
  // Each graphic has both a link to the shared data and a preview, so there is something to fall
  // back on once the data is over the cap.
  for (std::uint32_t i = 0; i < graphics; ++i)
    objects.push_back(ob(100 + i, 0x1702, {{0x8CBC, words({0, 0, 60})}, {0x170D, words({52})}}));
  return open(objects);
}

TEST(Graphics, EmbeddedDataIsOneSharedBufferWithinItsCap) {
  // One buffer holds the 10 MB however many graphics name it; a copy per graphic would hold one
  // per graphic within the cap. Graphic `fit` - 1 reaches the cap without passing it, graphic
  // `fit` would pass it.
  constexpr std::size_t k_size = 10 << 20;
  auto f = sharing(100, k_size);
  const bool counted = test_tools::HeapPeak::available();
  std::optional<test_tools::HeapPeak> heap;
  // Measuring starts after the file has been built, so the file's own bytes do not count towards
  // the peak.
  if (counted) heap.emplace();
  // The graphics are kept until the end. If they were dropped in the loop, separate copies would
  // be freed one by one and the peak would not reveal them.
  std::vector<model::item::Graphic> kept;
  Reader r(*f->db);
  const std::size_t budget = model::reader::k_embedded_factor * f->db->file_size();
  // Each use costs the data plus its two header words, 8 bytes in all. Integer division gives the
  // largest number of graphics whose total stays within the budget.
  const std::size_t fit = budget / (k_size + 8);
  // The loop has to pass both below and above the cap, or one of its branches would go untested.
  ASSERT_GT(fit, 1u);
  ASSERT_LT(fit, 100u);
  const std::uint8_t* first = nullptr;
  for (std::uint32_t i = 0; i < 100; ++i) {
    auto g = r.graphic(100 + i);
    ASSERT_TRUE(g && *g);
    ASSERT_TRUE((*g)->link) << i;
    // The link still says embedded when its bytes are over the cap: the flag tells what the file
    // holds, not what was handed out.
    EXPECT_TRUE((*g)->link->embedded) << i;
    if (i < fit) {
      ASSERT_TRUE((*g)->contents) << i;
      EXPECT_EQ((*g)->contents->data.size(), k_size + 8);
      // The first graphic's buffer address is remembered; the others must point to the same
      // address, since equal bytes alone would not show sharing.
      if (first == nullptr) first = (*g)->contents->data.data();
      EXPECT_EQ((*g)->contents->data.data(), first) << "graphic " << i << " holds its own copy";
      EXPECT_FALSE((*g)->preview);
    } else {
      EXPECT_FALSE((*g)->contents) << i;
      EXPECT_EQ((*g)->preview, 51u) << "the preview is kept in place of the data";
    }
    kept.push_back(std::move(**g));
  }
  if (counted) {
    // A second full copy would bring the peak to at least twice the size, so staying below that
    // allows one buffer and small overhead.
    EXPECT_LT(heap->peak(), 2 * k_size) << "the raw object is held once, in the reader's cache";
  }
  // The total counts each graphic that names the data, although the buffer is held once. The cap
  // therefore limits what would be written out, not the memory in use.
  EXPECT_EQ(r.embedded_bytes(), fit * (k_size + 8));
  EXPECT_EQ(r.warnings().front(),
            fmt::format("graphic {}: embedded data left out (more than {} bytes embedded in all)", 100 + fit, budget));
}

// The reader remembers which graphics it has handed out. The second request succeeds with an empty
// result and a warning, so a graphic listed twice does not appear twice.
TEST(Graphics, AGraphicNamedTwiceIsReadOnce) {
  auto f = open({ob(100, 0x1702)});
  Reader r(*f->db);
  ASSERT_TRUE(r.graphic(100).value());
  EXPECT_FALSE(r.graphic(100).value());
  EXPECT_EQ(r.warnings(), (std::vector<std::string>{"graphic 100 is listed more than once; left out"}));
}

TEST(Graphics, PreviewsOfTheConversionInWalkOrderByPreviewUid) {
  // Spread 20 holds frames 70 and 71; their graphics name previews 80 (raw data 91) and 81 (90).
  auto listed = [](std::vector<std::uint32_t> uids) { return cat({Bytes(8, 0), kit::u32_list(uids, k_le)}); };
  kit::Description d;
  d.spreads = {20};
  // The chain runs from spread 20 through object 50 to the frames and then to their graphics.
  // Graphic uids are written in hex because the result names them that way, as in "u65".
  d.objects = {ob(20, 0x900, {{0x503, listed({50})}}),
               ob(50, 0x301, {{0x303, listed({70, 71})}}),
               ob(70, 0x6201, {{0x15B, listed({0x64, 0x65})}}),
               ob(71, 0x6201, {{0x15B, listed({0x66})}}),
               ob(0x64, 0x6639, {{0x170D, words({80})}}),
               ob(0x65, 0x6601, {{0x170D, words({81})}}),
               ob(0x66, 0x6639, {{0x170D, words({80})}}),
               ob(80, 0x1708, {{0x119, words({91})}}),
               ob(81, 0x1708, {{0x119, words({90})}}),
               ob(90, 0x129, {{1, {'A'}}}),
               ob(91, 0x129, {{1, {'B'}}})};
  const kit::Built built = kit::document(d);
  // The callback replaces the IDML writer and returns two fixed bytes, so the test depends on how
  // convert gathers previews and not on the written package.
  auto c = convert(built.bytes, "a.indd",
                   [](const model::document::Document&, std::string_view, std::vector<std::uint8_t>& out)
                       -> std::expected<std::vector<std::string>, std::string> {
                     out = {'P', 'K'};
                     return std::vector<std::string>{};
                   });
  ASSERT_TRUE(c) << c.error().text();
  // Three graphics but two previews: graphics that share preview data are gathered into one entry.
  ASSERT_EQ(c->previews.size(), 2u);
  // The walk takes the last frame first.
  EXPECT_EQ(c->previews[0].ids, (std::vector<std::string>{"u65"}));
  // The walk meets 0x66, 0x65 and 0x64 in that order, which gives the order of ids within an
  // entry. The entries themselves go by raw data uid, 90 before 91; by preview object, 80 would
  // have come before 81 and this entry would be first.
  EXPECT_EQ(c->previews[1].ids, (std::vector<std::string>{"u66", "u64"}));
  // Preview data has the same head as embedded contents: the word 1, the length, here 1, and then
  // the bytes.
  EXPECT_EQ(c->previews[0].data, (Bytes{1, 0, 0, 0, 1, 0, 0, 0, 'A'}));
  EXPECT_EQ(c->previews[1].data, (Bytes{1, 0, 0, 0, 1, 0, 0, 0, 'B'}));
}

}  // namespace
}  // namespace vt::indd
