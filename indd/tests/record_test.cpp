// Chunk lists, the field cursor in both byte orders and marker values, strings of Latin-1 and
// UTF-16 segments (Python's UTF-16 decoder is the oracle for surrogates), names and u32 lists.
#include <gtest/gtest.h>

#include <random>

#include "base/tests/alloc_counts.h"
#include "base/tests/tool_run.h"
#include "indd/record.h"
#include "indd/tests/kit/kit.h"

namespace vt::indd {
namespace {

using kit::Bytes;
using object::Cursor;
using object::Encoding;

// The second value of an Encoding is the marker. A little-endian string opens with it as its tag;
// big-endian data puts it as a byte ahead of flags and strings. The three constants cover both
// orders at marker 2, and little-endian at marker 1.
constexpr Encoding k_le2{header::ByteOrder::little, 2};
constexpr Encoding k_be2{header::ByteOrder::big, 2};
constexpr Encoding k_le1{header::ByteOrder::little, 1};

kit::Order order_of(Encoding e) { return e.byte_order == header::ByteOrder::big ? kit::Order::big : kit::Order::little; }

std::string err(const Error& e) { return e.text(); }

// What `read` returns; `bytes` is set to what it asked of operator new.
template <class Read>
auto allocating(std::uint64_t& bytes, Read&& read) {
  test_tools::arm_alloc_counts(true);
  // The counter may already hold a total, so the result is the difference between two readings.
  // Both are taken while counting is armed, the second after the result is built, so memory that
  // the result still holds is counted too.
  const auto before = test_tools::alloc_counts();
  auto result = read();
  bytes = (test_tools::alloc_counts() - before).bytes;
  test_tools::arm_alloc_counts(false);
  return result;
}

TEST(Chunks, MustFillTheBytesExactly) {
  for (const Encoding e : {k_le2, k_be2}) {
    // A chunk is a 4-byte tag, a 4-byte length and then the data, with both numbers in the
    // encoding's byte order. Tag 0x10 is stored twice and 0x20 is empty, so the list must keep
    // duplicates and tell an empty chunk from an absent one.
    const Bytes two = kit::chunks({{0x10, {1, 2, 3}}, {0x20, {}}, {0x10, {9}}}, order_of(e));
    const auto list = e.chunks(two);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].tag, 0x10u);
    EXPECT_EQ(list[1].data.size(), 0u);
    object::Object ob(4, 0x99, e, two);
    ASSERT_TRUE(ob.chunk(0x10));
    EXPECT_EQ(Bytes(ob.chunk(0x10)->begin(), ob.chunk(0x10)->end()), (Bytes{1, 2, 3})) << "the first of two";
    EXPECT_FALSE(ob.chunk(0x30));
    // A copy and a move keep their chunks pointing at their own bytes.
    object::Object copy = ob;
    object::Object moved = std::move(ob);
    // The first chunk's data starts 8 bytes in, past its tag and length. Addresses are compared,
    // not contents, because a copy still pointing into the source's buffer would show equal bytes
    // for as long as that buffer lived.
    EXPECT_EQ(copy.chunk(0x10)->data(), copy.data().data() + 8);
    EXPECT_EQ(moved.chunk(0x20)->size(), 0u);

    Bytes stray = two;
    // Five bytes cannot hold the 8-byte head of another chunk. The whole list is refused then, not
    // just its tail, so the three good chunks are gone as well.
    stray.insert(stray.end(), {1, 2, 3, 4, 5});
    EXPECT_TRUE(e.chunks(stray).empty());
    Bytes eight = two;
    eight.insert(eight.end(), 8, 0);  // a chunk of length 0 more
    EXPECT_EQ(e.chunks(eight).size(), 4u);
    Bytes long_chunk = kit::chunks({{1, {1, 2}}}, order_of(e));
    // The stored length still says 2, but one byte is left.
    long_chunk.pop_back();
    EXPECT_TRUE(e.chunks(long_chunk).empty());
    Bytes huge = kit::chunks({{1, {}}}, order_of(e));
    // Offset 4 is the length field. In 32-bit arithmetic 8 + 0xFFFFFFFF wraps to 7 and would seem
    // to fit in the 8 bytes present, so the length has to be compared with the bytes left.
    kit::put32(huge, 4, 0xFFFFFFFF, order_of(e));
    EXPECT_TRUE(e.chunks(huge).empty());
    EXPECT_TRUE(e.chunks({}).empty());
    // An object is still made from bytes that do not parse; it just has no chunks.
    EXPECT_TRUE(object::Object(4, {}, e, stray).chunks().empty());
  }
}

TEST(Cursor, NumbersInTheByteOrder) {
  // After a u8, a u16 and a u32 the cursor stands at 7, where 3F F0 and six zeros make the
  // big-endian double 1.0. The offset is odd, so the reads must not count on alignment.
  const Bytes b = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0};
  Cursor le(b, k_le2), be(b, k_be2);
  EXPECT_EQ(le.u8().value(), 0x01);
  EXPECT_EQ(le.u16().value(), 0x0302);
  EXPECT_EQ(le.u32().value(), 0x07060504u);
  EXPECT_EQ(be.u8().value(), 0x01);
  EXPECT_EQ(be.u16().value(), 0x0203);
  EXPECT_EQ(be.u32().value(), 0x04050607u);
  EXPECT_EQ(be.skip(0), Result<void>());
  EXPECT_EQ(be.f64().value(), 1.0);
  Bytes le_one;
  kit::append_f64(le_one, -2.5, kit::Order::little);
  EXPECT_EQ(Cursor(le_one, k_le2).f64().value(), -2.5);
}

// Every read past the end names "bytes" and where it began, and leaves the position there.
TEST(Cursor, ReadsPastTheEndFailWhereTheyBegan) {
  const Bytes b = {1, 2, 3};
  using Read = std::function<Error(Cursor&)>;
  // Reads cast to void only move the position: u16 then fails at 2 with one byte left, flag and u8
  // at 3 with none. The others start at 0, and the list fails on its 4-byte count, before any
  // element.
  const std::pair<const char*, Read> reads[] = {
      {"u32", [](Cursor& c) { return c.u32().error(); }},
      {"f64", [](Cursor& c) { return c.f64().error(); }},
      {"u16", [](Cursor& c) { (void)c.u8(); (void)c.u8(); return c.u16().error(); }},
      {"skip", [](Cursor& c) { return c.skip(4).error(); }},
      {"bytes", [](Cursor& c) { return c.bytes(std::size_t(-1)).error(); }},
      {"u32 list count", [](Cursor& c) { return c.u32_list().error(); }},
      {"flag", [](Cursor& c) { (void)c.skip(3); return c.flag().error(); }},
      {"u8", [](Cursor& c) { (void)c.skip(3); return c.u8().error(); }},
  };
  for (const auto& [what, read] : reads) {
    SCOPED_TRACE(what);
    Cursor c(b, k_le2);
    const Error e = read(c);
    const std::size_t at = c.pos();
    // The expected text is built from the position after the failure, so it matches only if the
    // message and the cursor agree. The check after it catches the two agreeing on a place outside
    // the three bytes.
    EXPECT_EQ(err(e), fmt::format("corrupt database: chunk data ends while reading bytes at {}", at));
    EXPECT_LE(at, 3u);
  }
}

TEST(Cursor, FlagStepsOverAMarkerInBigEndianDataOnly) {
  // Big-endian: the first byte equals the marker, so flag() skips it, returns the 1 behind it and
  // remembers the marker. Little-endian: the same first byte is the flag itself, with value 2.
  const Bytes marked = {0x02, 0x01};
  Cursor be(marked, k_be2);
  EXPECT_EQ(be.flag().value(), 1);
  EXPECT_TRUE(be.marked());
  EXPECT_EQ(be.pos(), 2u);
  Cursor le(marked, k_le2);
  EXPECT_EQ(le.flag().value(), 2);
  EXPECT_FALSE(le.marked());
  // A marker byte that is the last byte is the flag itself.
  const Bytes last = {0x02};
  Cursor end(last, k_be2);
  EXPECT_EQ(end.flag().value(), 2);
  EXPECT_FALSE(end.marked());
}

// A big-endian string may rely on a marker that an earlier read consumed. In the passing cases its
// unit count stands three bytes after the marker, whoever read that marker. A marked flag has used
// up one of the two bytes between them, a plain byte read neither.
enum class Before : std::uint8_t { nothing, flag, byte };

struct StringCase {
  const char* what;
  Encoding encoding;
  Bytes bytes;
  Before before;  // what is read ahead of the string
  // The decoded text or, when the read fails, the complete error text.
  std::string result;
};

TEST(Cursor, Strings) {
  // A little-endian string is a 2-byte tag, a 2-byte unit count and segments. The top two bits of
  // a segment header give its kind, 01 for Latin-1 and 10 for UTF-16, and the low 14 bits its
  // length in units. So 0x4003 announces three Latin-1 bytes, and 0x8001 one UTF-16 unit, here
  // 0x043A, which is D0 BA in UTF-8. The segments must add up to the unit count: 3 + 4 fails for
  // 5.
  const StringCase cases[] = {
      {"little-endian marker 2", k_le2, {0x02, 0x00, 0x03, 0x00, 0x03, 0x40, 'a', 'b', 'c'}, Before::nothing, "abc"},
      {"little-endian, wrong tag", k_le2, {0x01, 0x00, 0x03, 0x00, 0x03, 0x40, 'a', 'b', 'c'}, Before::nothing,
       "corrupt database: string tag 1 at 0, expected 2"},
      {"little-endian marker 1", k_le1, {0x01, 0x07, 0x01, 0x00, 0x01, 0x80, 0x3A, 0x04}, Before::nothing, "\xD0\xBA"},
      {"big-endian, tag of its own", k_be2, {0x02, 0x00, 0x00, 0x00, 0x02, 0x40, 0x02, 'h', 'i'}, Before::nothing, "hi"},
      {"big-endian, no tag", k_be2, {0x03, 0x00, 0x00, 0x00, 0x02, 0x40, 0x02, 'h', 'i'}, Before::nothing,
       "corrupt database: no string tag at 0"},
      {"big-endian after a marked flag", k_be2, {0x02, 0x01, 0x00, 0x00, 0x01, 0x40, 0x01, 'x'}, Before::flag, "x"},
      {"big-endian after a marker byte", k_be2, {0x02, 0xAA, 0xBB, 0x00, 0x01, 0x40, 0x01, 'y'}, Before::byte, "y"},
      {"big-endian after a plain flag", k_be2, {0x05, 0x02, 0x00, 0x00, 0x00, 0x01, 0x40, 0x01, 'z'}, Before::flag, "z"},
      {"empty", k_le2, {0x02, 0x00, 0x00, 0x00}, Before::nothing, ""},
      {"segments of 3 and 4 for 5", k_le2, {0x02, 0x00, 0x05, 0x00, 0x03, 0x40, 'a', 'b', 'c', 0x04, 0x40, 'd', 'e', 'f', 'g'},
       Before::nothing, "corrupt database: text segments hold 7 units, expected 5"},
      {"kind 11", k_le2, {0x02, 0x00, 0x01, 0x00, 0x01, 0xC0, 'a'}, Before::nothing,
       "corrupt database: unknown text segment header 0xc001 at 4"},
      {"kind 00", k_le2, {0x02, 0x00, 0x01, 0x00, 0x01, 0x00, 'a'}, Before::nothing,
       "corrupt database: unknown text segment header 0x0001 at 4"},
      {"empty segment", k_le2, {0x02, 0x00, 0x01, 0x00, 0x00, 0x80}, Before::nothing, "corrupt database: empty text segment at 4"},
      {"segment body cut", k_le2, {0x02, 0x00, 0x04, 0x00, 0x04, 0x80, 'a', 0, 'b'}, Before::nothing,
       "corrupt database: chunk data ends while reading bytes at 6"},
      {"unit count cut", k_le2, {0x02, 0x00, 0x04}, Before::nothing, "corrupt database: chunk data ends while reading bytes at 2"},
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.what);
    Cursor cur(c.bytes, c.encoding);
    if (c.before == Before::flag) {
      ASSERT_TRUE(cur.flag());
    } else if (c.before == Before::byte) {
      ASSERT_TRUE(cur.u8());
    }
    // Taken after the lead-in read, because a failed string goes back to here and not to the start
    // of the data.
    const std::size_t start = cur.pos();
    auto s = cur.string();
    if (s) {
      EXPECT_EQ(*s, c.result);
      EXPECT_EQ(cur.pos(), c.bytes.size());
      // A string that was read leaves no marker pending, even when it relied on one from a flag or
      // byte ahead of it.
      EXPECT_FALSE(cur.marked());
    } else {
      EXPECT_EQ(err(s.error()), c.result);
      EXPECT_EQ(cur.pos(), start) << "a failed string leaves the position";
    }
  }
}

TEST(Cursor, KitStringsReadBackInBothOrders) {
  // 40000 units exceed 16383, the most that 14 length bits can express, so at that segment size
  // the text takes three segments (16383 + 16383 + 7234). The total still fits the 2-byte unit
  // count.
  const std::u16string texts[] = {u"", u"Black", u"caf\u00e9", u"\u65e5\u672c\u8a9e \U0001F600", std::u16string(40000, u'\u00e9')};
  for (const Encoding e : {k_le2, k_be2, k_le1}) {
    for (const auto& t : texts) {
      for (const std::size_t segment : {std::size_t{3}, std::size_t{16383}}) {
        // The leading 1 is the flag that name() reads first. Under k_be2 it differs from marker 2,
        // so the string behind it carries its own tag.
        Bytes b = {1};
        const Bytes s = kit::string(t, order_of(e), e.marker, segment);
        b.insert(b.end(), s.begin(), s.end());
        Cursor c(b, e);
        auto n = c.name();
        ASSERT_TRUE(n) << err(n.error());
        EXPECT_EQ(kit::utf16(n->text), t);
        EXPECT_EQ(c.remaining(), 0u);
      }
    }
  }
}

// Unpaired surrogates become one U+FFFD each, as Python's UTF-16 decoder replaces them.
TEST(Cursor, SurrogatesDecodeAsPythonDoes) {
  // The fixed seed gives the same inputs on each run, so an index printed on failure leads back to
  // the same string.
  std::mt19937 random(20270102);
  // Both ends of the high range (D800, DBFF) and of the low range (DC00, DFFF) are here, so random
  // strings can hold valid pairs as well as lone, doubled and reversed halves.
  const char16_t alphabet[] = {u'a', 0x00E9, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xD83D, 0xDE00, 0xFFFD, 0x4E00};
  std::vector<std::u16string> inputs = {{0xD800}, {0xDC00, 0xD800}, {0xD83D, 0xDE00}, {0xD83D, u'x', 0xDE00}, {u'a', 0xDBFF}};
  for (int i = 0; i < 200; ++i) {
    std::u16string s;
    for (std::size_t n = 1 + random() % 8; n > 0; --n) s.push_back(alphabet[random() % std::size(alphabet)]);
    inputs.push_back(s);
  }
  // Text goes in and out as hex, since a lone surrogate has no valid UTF-8 form to pass as an
  // argument, and printed text would depend on the locale.
  const std::string program =
      "import sys\nfor h in sys.argv[1:]:\n  print(bytes.fromhex(h).decode('utf-16-le','replace').encode('utf-8').hex())\n";
  std::string command = "/usr/bin/python3 -c " + test_tools::shell_quote(program);
  for (const auto& s : inputs) {
    command += ' ';
    // Low byte first, as utf-16-le expects: 0xD83D is passed as 3dd8.
    for (const char16_t u : s) command += fmt::format("{:02x}{:02x}", u & 0xFF, u >> 8);
  }
  const auto lines = test_tools::lines_of(test_tools::command_output(command));
  // Must stop the test here, because lines[i] is indexed below and a Python that did not run
  // leaves too few lines.
  ASSERT_EQ(lines.size(), inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto& s = inputs[i];
    const Bytes b = kit::segments({{false, std::vector<std::uint16_t>(s.begin(), s.end())}}, kit::Order::little);
    Cursor c(b, k_le2);
    // segments() takes the unit count from its caller, so these bytes have neither tag nor count
    // in front.
    auto text = c.segments(s.size());
    ASSERT_TRUE(text);
    std::string hex;
    // Where char is signed, a byte such as 0xEF would be formatted as a negative number; the cast
    // makes it print as ef.
    for (const char ch : *text) hex += fmt::format("{:02x}", static_cast<unsigned char>(ch));
    EXPECT_EQ(hex, lines[i]) << i;
  }
}

TEST(Cursor, U32Lists) {
  for (const Encoding e : {k_le2, k_be2}) {
    Bytes b;
    kit::append32(b, 3, order_of(e));
    for (std::uint32_t v : {7u, 8u, 0xFFFFFFFFu}) kit::append32(b, v, order_of(e));
    Cursor c(b, e);
    EXPECT_EQ(c.u32_list().value(), (std::vector<std::uint32_t>{7, 8, 0xFFFFFFFF}));
    struct Case {
      std::uint32_t count;
      const char* text;
    } cases[] = {{4, "list of 4 at 4 is too long"},
                 {0x40000001, "list of 1073741825 at 4 is too long"},  // × 4 wraps to 4 in 32 bits
                 {0xFFFFFFFF, "list of 4294967295 at 4 is too long"}};  // −1 as an i32
    for (const Case& k : cases) {
      // Only the count at offset 0 changes. The 12 bytes behind it hold three values, so a count
      // of 4, which needs 16 bytes, is the smallest that must fail.
      Bytes bad = b;
      kit::put32(bad, 0, k.count, order_of(e));
      Cursor cur(bad, e);
      std::uint64_t used = 0;
      auto r = allocating(used, [&] { return cur.u32_list(); });
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text(), std::string("corrupt database: ") + k.text);
      // The message names 4, where the elements would start, yet the cursor goes back to 0, before
      // the count.
      EXPECT_EQ(cur.pos(), 0u);
      EXPECT_LE(used, 200u) << "nothing is reserved for a count that does not fit";
    }
  }
}

TEST(Cursor, AStoredUnitCountReservesNoMoreThanTheBytesLeft) {
  // Tag 2, then a count of 65535 units, then a single segment holding one letter.
  const Bytes b = {0x02, 0x00, 0xFF, 0xFF, 0x01, 0x40, 'a'};
  Cursor c(b, k_le2);
  std::uint64_t used = 0;
  auto s = allocating(used, [&] { return c.string(); });
  ASSERT_FALSE(s);
  // The limit leaves room for building the error, but not for 65535 units.
  EXPECT_LT(used, 400u);
}

TEST(Name, IdmlForm) {
  EXPECT_EQ((object::Name{"Black", true}).idml(), "$ID/Black");
  EXPECT_EQ((object::Name{"Black", false}).idml(), "Black");
  EXPECT_EQ(object::builtin_key("[None]"), "$ID/[None]");
  const Bytes plain = {0x00, 0x02, 0x00, 0x01, 0x00, 0x01, 0x40, 'B'};
  EXPECT_EQ(Cursor(plain, k_le2).name().value(), (object::Name{"B", false}));
  // The one byte 02 serves the flag as its marker and the string as its tag, so no second tag
  // follows the flag 01.
  const Bytes builtin = {0x02, 0x01, 0x00, 0x00, 0x01, 0x40, 0x01, 'B'};
  EXPECT_EQ(Cursor(builtin, k_be2).name().value(), (object::Name{"B", true}));
}

TEST(Database, GetGivesChunksClassAndEncoding) {
  for (const auto order : {kit::Order::little, kit::Order::big}) {
    kit::Options o;
    o.order = order;
    // Files of this major version are read with marker 1, as checked below, so the string in the
    // object is written with marker 1 too.
    o.major = 2;
    kit::FileBuilder b(o);
    const Bytes attrs = kit::attr_list({{6914, {{28260, {1, 2, 3, 4}}}}}, order);
    const Bytes data = kit::chunks({{0x0C, attrs}, {0x0D, kit::string(u"Name", order, 1)}}, order);
    b.add({.uid = 3, .class_id = 0x1234, .data = data, .placement = {true, 0, {{5, data.size() - 5}}}});
    // Two bytes are too short for a chunk head, and there is no class. The object can still be
    // fetched; it has no class id and an empty chunk list.
    b.add({.uid = 4, .class_id = {}, .data = {1, 2}, .placement = {}});
    const Bytes file = b.build().bytes;
    auto c = container::Container::parse(file);
    ASSERT_TRUE(c);
    auto db = database::Database::open(*c);
    ASSERT_TRUE(db) << db.error().text();
    auto ob = db->get(3);
    // get() has three outcomes: an error, a successful nullopt for a uid that is not in the
    // database (5 below), or an object. Both layers are tested before the object is used.
    ASSERT_TRUE(ob && *ob) << (ob ? "absent" : ob.error().text());
    EXPECT_EQ((*ob)->class_id(), 0x1234u);
    EXPECT_EQ((*ob)->encoding().marker, 1);
    ASSERT_TRUE((*ob)->chunk(0x0D));
    Cursor name(*(*ob)->chunk(0x0D), (*ob)->encoding());
    EXPECT_EQ(name.string().value(), "Name");
    Cursor list(*(*ob)->chunk(0x0C), (*ob)->encoding());
    EXPECT_EQ(list.u32().value(), 1u);
    EXPECT_EQ(list.u32().value(), 6914u);
    auto four = db->get(4);
    ASSERT_TRUE(four && *four);
    EXPECT_EQ((*four)->class_id(), std::nullopt);
    EXPECT_TRUE((*four)->chunks().empty());
    EXPECT_EQ(db->get(5).value(), std::nullopt);
  }
}

}  // namespace
}  // namespace vt::indd
