// The file header, the choice of master page, the file-length check, the contiguous objects and the
// XMP search, on files the kit writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "base/tests/tool_run.h"
#include "indd/container.h"
#include "indd/database.h"
#include "indd/tests/kit/kit.h"

namespace vt::indd {
namespace {

using kit::Bytes;

// exiftool shows no XMP from a packet whose begin attribute lacks the byte-order mark.
constexpr std::string_view k_packet =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format>application/octet-stream"
    "</dc:format></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"r\"?>";

// Builds the smallest useful file: one object of four bytes. Tests patch the returned copy, so a
// failure comes from the patched bytes and not from the contents.
Bytes small_file(kit::Options o = {}) {
  kit::FileBuilder b(std::move(o));
  b.add({.uid = 1, .class_id = 0x201, .data = {1, 2, 3, 4}, .placement = {}});
  return b.build().bytes;
}

// Takes the file by value, so the caller's bytes stay as they were. The word at 280 is the page
// count, which parsing multiplies by the page size and compares with the file's length.
Bytes patched_pages(Bytes b, std::size_t pages) {
  kit::patch_masters_u32(b, 280, static_cast<std::uint32_t>(pages));
  return b;
}

// Folds success and failure into one string, so a table of cases can compare either with a single
// EXPECT_EQ.
std::string error_text(std::span<const std::uint8_t> bytes) {
  auto c = container::Container::parse(bytes);
  return c ? std::string("parsed") : c.error().text();
}

// Length is checked in stages, and each stage names its own need: 37 bytes to reach the end of the
// version words, 8192 for the two master pages, then the page count times 4096.
TEST(Header, ErrorsCarryTheirNumbers) {
  Bytes valid = small_file();
  // The major version starts at byte 29, so 30 bytes cut it after its first byte. 36 is one byte
  // short of the required 37, and 37 just passes on to the 8192-byte check.
  Bytes thirty(valid.begin(), valid.begin() + 30);
  Bytes thirty_six(valid.begin(), valid.begin() + 36);
  Bytes five_thousand(valid.begin(), valid.begin() + 5000);
  Bytes thirty_seven(valid.begin(), valid.begin() + 37);
  Bytes old = valid;
  // Breaking the first signature byte is needed here: the text at 92 is what then separates the
  // old layout from a foreign file, which has the same broken byte without the text.
  old[0] = 0;
  std::copy_n("DOCUMENT", 8, old.begin() + 92);
  Bytes foreign = valid;
  foreign[0] = 0;
  Bytes flag3 = valid, flag0 = valid, flag_ab = valid;
  flag3[24] = 3;
  flag0[24] = 0;
  flag_ab[24] = 0xAB;
  Bytes second_broken = valid;
  // Both masters must be valid, even the one that loses the choice. With sequence 9 in the first
  // master, the broken second one would not be used, yet the parse still fails.
  second_broken[kit::k_page + 5] ^= 0xFF;
  kit::put_le64(second_broken, 264, 9);  // the first would win the choice
  Bytes second_flag = valid;
  second_flag[kit::k_page + 24] = 7;
  Bytes too_many = valid;
  kit::patch_masters_u32(too_many, 280, 1000);
  // The smallest page count that must be refused. Together with the exact count accepted at the
  // end of the test, it pins the boundary from both sides.
  const Bytes one_more = patched_pages(valid, valid.size() / kit::k_page + 1);
  Bytes all_pages = valid;
  // 0xFFFFFFFF pages of 4096 bytes make 17592186040320. A product kept in 32 bits would wrap to
  // 0xFFFFF000 and show a different number in the message.
  kit::patch_masters_u32(all_pages, 280, 0xFFFFFFFF);
  struct Case {
    const char* what;
    // A reference to one of the buffers above, not a copy, so those buffers must outlive the
    // table.
    const Bytes& bytes;
    std::string text;
  } cases[] = {
      {"30 bytes", thirty, "file truncated: need 37 bytes, got 30"},
      {"first master only, past its version words", five_thousand, "file truncated: need 8192 bytes, got 5000"},
      {"36 bytes", thirty_six, "file truncated: need 37 bytes, got 36"},
      {"37 bytes: the versions fit", thirty_seven, "file truncated: need 8192 bytes, got 37"},
      {"first-generation layout", old, "not supported yet: INDD 1.x file layout"},
      {"another signature", foreign, "not an INDD file"},
      {"flag 3", flag3, "unknown byte-order flag 0x03"},
      {"flag 0", flag0, "unknown byte-order flag 0x00"},
      {"flag 0xab", flag_ab, "unknown byte-order flag 0xab"},
      {"second master's signature", second_broken, "not an INDD file"},
      {"second master's flag", second_flag, "unknown byte-order flag 0x07"},
      {"one page more than the file", one_more,
       fmt::format("file truncated: need {} bytes, got {}", (valid.size() / kit::k_page + 1) * kit::k_page, valid.size())},
      {"more pages than the file", too_many, "file truncated: need 4096000 bytes, got " + std::to_string(valid.size())},
      {"page count without overflow", all_pages,
       "file truncated: need 17592186040320 bytes, got " + std::to_string(valid.size())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(error_text(c.bytes), c.text);
  }
  EXPECT_EQ(error_text(valid), "parsed");
  // A page count that ends exactly at the file's last byte is accepted.
  EXPECT_EQ(error_text(patched_pages(valid, valid.size() / kit::k_page)), "parsed") << "every page of the file";
}

TEST(Header, FirstGenerationNeedsItsTextAtNinetyTwo) {
  // The eight letters at 92 occupy bytes 92 to 99, so they need 100 bytes. With 99 the seven
  // letters that fit must not count as a match, nor may the check read past the end; adding the T
  // completes it.
  Bytes page(99, 0);
  std::copy_n("DOCUMENT", 7, page.begin() + 92);  // 99 bytes cannot hold it
  EXPECT_EQ(header::Header::parse(page).error(), Error::not_indd());
  page.push_back('T');
  EXPECT_EQ(header::Header::parse(page).error(), Error::unsupported("INDD 1.x file layout"));
}

// Fixes the wording for users: an io error passes its text through unchanged, a corrupt one gains
// a prefix, and offsets are printed in hex.
TEST(ErrorText, EveryKind) {
  EXPECT_EQ(Error::io("disk full").text(), "disk full");
  EXPECT_EQ(Error::contig_trailer(0x3000).text(), "contiguous object at 0x3000 has no matching trailer");
  EXPECT_EQ(Error::corrupt("object tree is too deep").text(), "corrupt database: object tree is too deep");
  EXPECT_EQ(Error::no_database(7, 7).text(),
            "no object database: the page directory is page 7, but the file has only 7 database pages");
}

TEST(Container, ChoosesTheMasterWithTheGreaterSequence) {
  // The large values catch a wrong comparison. 2^63 against 0 would lose if the sequences were
  // signed, and 2^40 against 5 would lose if they were cut to 32 bits, since the low half of 2^40
  // is 0. Equal sequences choose the first master.
  struct Case {
    std::uint64_t first, second;
    int current;
  } cases[] = {{1, 1, 0}, {1, 2, 1}, {2, 1, 0}, {0, std::uint64_t{1} << 63, 1}, {std::uint64_t{1} << 40, 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " vs " << c.second);
    Bytes b = small_file();
    kit::put_le64(b, 264, c.first);
    kit::put_le64(b, kit::k_page + 264, c.second);
    // Tell the masters apart by their versions.
    kit::put_le32(b, 29, 100);
    kit::put_le32(b, kit::k_page + 29, 200);
    auto parsed = container::Container::parse(b);
    ASSERT_TRUE(parsed) << parsed.error().text();
    EXPECT_EQ(parsed->current, c.current);
    // The header has to come from the chosen master; reading it from the first page regardless
    // would give 100 in the cases where the second wins.
    EXPECT_EQ(parsed->header.major, c.current == 0 ? 100u : 200u);
    // Both sequences are kept after parsing, the losing master's too.
    EXPECT_EQ(parsed->masters[0].sequence, c.first);
    EXPECT_EQ(parsed->masters[1].sequence, c.second);
  }
}

// The flag says how the version words are stored, while the sequence and page count are
// little-endian in either kind of file. A reader that applied the flag to them as well would fail
// in the big-endian round.
TEST(Container, OnlyTheVersionWordsFollowTheFlag) {
  for (const auto order : {kit::Order::little, kit::Order::big}) {
    kit::Options o;
    o.order = order;
    // The bytes differ so that a wrong order shows: 0x0102 read the other way round is 0x02010000.
    // The two halves of the sequence below differ for the same reason.
    o.major = 0x0102;
    o.minor = 0x0304;
    o.sequence[1] = 0x0000000100000002;
    const Bytes b = small_file(o);
    auto c = container::Container::parse(b);
    ASSERT_TRUE(c) << c.error().text();
    EXPECT_EQ(c->header.byte_order, order == kit::Order::big ? header::ByteOrder::big : header::ByteOrder::little);
    EXPECT_EQ(c->header.major, 0x0102u);
    EXPECT_EQ(c->header.minor, 0x0304u);
    EXPECT_EQ(c->current, 1);
    EXPECT_EQ(c->masters[1].sequence, 0x0000000100000002u);
    EXPECT_EQ(std::uint64_t{c->masters[1].page_count} * kit::k_page, b.size());
  }
}

// A file with the given contiguous records behind its database pages.
Bytes with_contig(const std::vector<Bytes>& records, kit::Order order = kit::Order::little) {
  kit::Options o;
  o.order = order;
  Bytes b = small_file(o);
  // Records go straight after the last database page, and the masters' page count stays as it was,
  // so the contiguous area starts at page count times page size.
  for (const Bytes& r : records) b.insert(b.end(), r.begin(), r.end());
  return b;
}

// Each next() gives two layers: the outer one is empty when the iteration is over, the inner one
// holds either a record or the error met while reading it.
TEST(ContigObjects, ReadsRecordsUntilTheMarkerEnds) {
  const Bytes first = kit::contig_object(7, 0xABCD, {1, 2, 3});
  const Bytes second = kit::contig_object(8, 0, {});
  // Forty zero bytes follow the second record. They carry no marker, which is the normal end of
  // the area and not an error.
  Bytes b = with_contig({first, second, Bytes(40, 0)});
  auto c = container::Container::parse(b);
  ASSERT_TRUE(c);
  auto it = c->contig_objects();
  const std::uint64_t start = std::uint64_t{c->masters[0].page_count} * kit::k_page;
  auto one = it.next();
  ASSERT_TRUE(one && *one);
  EXPECT_EQ((*one)->uid, 7u);
  EXPECT_EQ((*one)->value, 0xABCDu);
  EXPECT_EQ((*one)->offset, start);
  EXPECT_EQ(Bytes((*one)->stream.begin(), (*one)->stream.end()), (Bytes{1, 2, 3}));
  auto two = it.next();
  ASSERT_TRUE(two && *two);
  // Records follow one another without padding: the first has a three-byte stream, and the second
  // still starts right at its end.
  EXPECT_EQ((*two)->offset, start + first.size());
  EXPECT_TRUE((*two)->stream.empty());
  EXPECT_FALSE(it.next());
  // A second call after the end must also report the end, so callers may ask again.
  EXPECT_FALSE(it.next());
}

TEST(ContigObjects, BrokenTrailersNameTheRecord) {
  const Bytes good = kit::contig_object(7, 0, {1, 2, 3, 4});
  // Offsets count from the start of the record: a 32-byte header with the length at 24, the four
  // stream bytes, then the trailer at 36 with its marker at 0, uid at 16 and length at 24. A
  // length of 8 therefore makes the reader look for the trailer at 40, inside the real one.
  auto broken = [&](std::size_t at, std::uint32_t v) {
    Bytes r = good;
    kit::put_le32(r, at, v);
    return r;
  };
  struct Case {
    const char* what;
    Bytes record;
    bool last = false;  // the file ends with it
  } cases[] = {
      {"trailer uid", broken(32 + 4 + 16, 8)},
      {"trailer length", broken(32 + 4 + 24, 5)},
      {"trailer marker", broken(32 + 4, 0)},
      {"length past the end", broken(24, 0xFFFFFFFF)},
      {"length leaving no trailer", broken(24, 8)},
      {"trailer cut short", Bytes(good.begin(), good.end() - 1), true},
      {"no room for a trailer", Bytes(good.begin(), good.begin() + 36), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A cut record has to be the last thing in the file, because a following record would supply
    // the bytes it lacks. The others get a good record behind them, which the iteration must not
    // reach.
    Bytes b = c.last ? with_contig({good, c.record}) : with_contig({good, c.record, good});
    auto parsed = container::Container::parse(b);
    ASSERT_TRUE(parsed);
    auto it = parsed->contig_objects();
    ASSERT_TRUE(it.next().value());
    auto bad = it.next();
    ASSERT_TRUE(bad);
    ASSERT_FALSE(*bad);
    // The good record in front is read first, so the error must name the offset of the second
    // record and not the start of the area.
    const std::uint64_t at = std::uint64_t{parsed->masters[0].page_count} * kit::k_page + good.size();
    EXPECT_EQ(bad->error(), Error::contig_trailer(at));
    EXPECT_FALSE(it.next()) << "the iteration ends at a broken record";
    // The search for the packet walks the same records and passes the error on instead of
    // reporting that there is no packet.
    EXPECT_EQ(parsed->xmp().error(), Error::contig_trailer(at));
  }
}

TEST(Xmp, FindsThePacketWhicheverOrderItsLengthIsIn) {
  // XML that is no packet, stored in the first record: the search must look at what the stream
  // holds and go on to later records.
  const std::string other = "<?xml version=\"1.0\"?><not-a-packet/>";
  for (const auto order : {kit::Order::little, kit::Order::big}) {
    for (const bool swapped : {false, true}) {
      SCOPED_TRACE(testing::Message() << "big " << (order == kit::Order::big) << " swapped " << swapped);
      // The length word counts fewer bytes than the stream holds: the packet is that long.
      Bytes padded = kit::xmp_stream(k_packet, order, swapped);
      // These ten spaces lie beyond the length word's count, so they must be missing from the
      // result compared below.
      padded.insert(padded.end(), 10, ' ');
      const Bytes b = with_contig({kit::contig_object(1, 0, kit::xmp_stream(other, order, swapped)),
                                   kit::contig_object(2, 0, {1, 2, 3}),  // too short to look at
                                   kit::contig_object(3, 0, padded)},
                                  order);
      auto c = container::Container::parse(b);
      ASSERT_TRUE(c);
      auto x = c->xmp();
      ASSERT_TRUE(x) << x.error().text();
      ASSERT_TRUE(*x);
      EXPECT_EQ(std::string((*x)->begin(), (*x)->end()), k_packet);
    }
  }
}

TEST(Xmp, LengthWordsPastTheStreamSkipIt) {
  Bytes stream = kit::xmp_stream(k_packet, kit::Order::little);
  // The bytes are 7F FF FF 7F, the same in either direction, so both readings give about two
  // billion. The record is passed over without an error.
  kit::put_le32(stream, 0, 0x7FFFFF7F);  // both readings exceed the stream
  auto c0 = with_contig({kit::contig_object(1, 0, stream)});
  EXPECT_EQ(container::Container::parse(c0)->xmp().value(), std::nullopt);
  // Nothing at the area's start, or no area: no packet and no error.
  for (const Bytes& b : {small_file(), with_contig({Bytes(100, 0xDE)})}) {
    auto c = container::Container::parse(b);
    ASSERT_TRUE(c);
    auto x = c->xmp();
    // A missing packet is a success holding an empty optional, unlike a broken trailer, which is
    // an error.
    ASSERT_TRUE(x);
    EXPECT_FALSE(*x);
  }
}

// exiftool recognises a kit file as INDD, takes the same master page and finds the same packet.
TEST(Xmp, ExiftoolAgrees) {
  // Needs exiftool to be installed. The cases cover a win for each master and a tie, which both
  // readers must give to the first.
  struct Case {
    std::uint64_t first, second;
    int current;
  } cases[] = {{5, 1, 0}, {1, 5, 1}, {1, 1, 0}};
  for (const Case& k : cases) {
    const int current = k.current;
    SCOPED_TRACE(testing::Message() << k.first << " vs " << k.second);
    kit::Options o;
    o.sequence[0] = k.first;
    o.sequence[1] = k.second;
    kit::FileBuilder builder(o);
    builder.add({.uid = 1, .class_id = 0x201, .data = {1, 2, 3, 4}, .placement = {}});
    builder.contig(1, 0, kit::xmp_stream(k_packet, kit::Order::little));
    Bytes b = builder.build().bytes;
    // The other master counts fewer pages: read from there, the contiguous area holds no record,
    // so finding the packet shows which master was taken.
    kit::put_le32(b, std::size_t(1 - current) * kit::k_page + 280, 3);
    auto c = container::Container::parse(b);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->current, current);
    EXPECT_TRUE(c->database()) << "the kit's database opens from either master";
    const std::string path = testing::TempDir() + "indd_xmp_" + std::to_string(current) + ".indd";
    // The stream is a temporary that closes at the end of this statement, so the whole file is on
    // disk before exiftool opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    const std::string type = test_tools::command_output("exiftool -s3 -FileType " + test_tools::shell_quote(path));
    EXPECT_EQ(type, "INDD\n");
    // With -b the packet is printed raw, without the newline that follows the file type above, so
    // it can be compared byte for byte.
    const std::string packet = test_tools::command_output("exiftool -xmp -b " + test_tools::shell_quote(path));
    auto ours = c->xmp();
    ASSERT_TRUE(ours && *ours);
    EXPECT_EQ(packet, std::string((*ours)->begin(), (*ours)->end()));
    // Swapped counts: both readers now look for the area at page 3 and find nothing.
    const std::uint32_t pages = kit::get_le32(b, std::size_t(current) * kit::k_page + 280);
    // The real count was read just before, since this write destroys it. It now goes to the losing
    // master, so a reader using that one would still find the packet and fail the checks below.
    kit::put_le32(b, std::size_t(current) * kit::k_page + 280, 3);
    kit::put_le32(b, std::size_t(1 - current) * kit::k_page + 280, pages);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    EXPECT_EQ(container::Container::parse(b)->xmp().value(), std::nullopt);
    EXPECT_EQ(test_tools::command_output("exiftool -xmp -b " + test_tools::shell_quote(path)), "");
    std::remove(path.c_str());
  }
}

}  // namespace
}  // namespace vt::indd
