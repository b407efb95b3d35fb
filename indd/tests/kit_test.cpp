// The kit against an independent encoder: Python's struct module writes the same small file from
// the byte tables, and the bytes must be equal.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "base/tests/tool_run.h"
#include "indd/tests/kit/kit.h"

namespace vt::indd {
namespace {

using kit::Bytes;

// Three objects: 40 bytes on a data page, 5000 bytes on two, and 12 bytes in a chain of three
// records; their three leaves; the page directory and one page-map page; an XMP record behind.
constexpr std::string_view k_encoder = R"~(
import struct, sys
big = sys.argv[1] == 'big'
P = 4096
pages = 11
f = bytearray(P * pages)
def u32(page, off, v): struct.pack_into('<I', f, page * P + off, v)
def typ(page, t): u32(page, 4084, t)
data1 = bytes((1 + i * 7 + (i >> 8)) & 255 for i in range(40))
data2 = bytes((2 + i * 7 + (i >> 8)) & 255 for i in range(5000))
data3 = bytes(range(100, 112))
for m in (0, 1):
    b = m * P
    f[b:b + 16] = bytes.fromhex('0606EDF5D81D46E5BD31EFE7FE74B71D')
    f[b + 24] = 2 if big else 1
    struct.pack_into('>II' if big else '<II', f, b + 29, 8, 0)
    struct.pack_into('<Q', f, b + 264, 1)
    u32(m, 280, pages); u32(m, 936, 2)
    for k, (root, count) in enumerate([(5, 4), (6, 3), (7, 0)]):
        u32(m, 2940 + 4 * k, root); u32(m, 2952 + 8 * k, count)
typ(2, 4); u32(2, 128, 3)
typ(3, 5)
for logical in range(1, 8): u32(3, 128 + 4 * logical, logical + 3)
typ(4, 8); f[4 * P:4 * P + 40] = data1
typ(5, 8); f[5 * P:5 * P + 3952] = data2[:3952]
typ(6, 8); f[6 * P:6 * P + 1048] = data2[3952:]
typ(7, 9)
at = 0
for slot, piece, nxt in [(1, data3[0:3], 2), (2, data3[3:7], 3), (3, data3[7:], None)]:
    base = 7 * P + at
    u32(7, 4060 - 4 * slot, at)
    if nxt:
        struct.pack_into('<HHII', f, base, 12 + len(piece), 0x8000 | slot, nxt << 16, 4)
        f[base + 12:base + 12 + len(piece)] = piece
        at += 12 + len(piece)
    else:
        struct.pack_into('<HH', f, base, 4 + len(piece), slot)
        f[base + 4:base + 4 + len(piece)] = piece
        at += 4 + len(piece)
def leaf(page, entries):
    typ(page, 6); u32(page, 0, len(entries))
    for i, e in enumerate(entries): struct.pack_into('<IIII', f, page * P + 4 + 16 * i, *e)
leaf(8, [(1, 1, 40, 4), (1, 2, 3952, 5), (2, 2, 1048, 6), (1, 3, (1 << 16) | 12, 4)])
leaf(9, [(0, 1, 0x10, 0), (0, 2, 0x20, 0), (0, 3, 0x30, 0)])
leaf(10, [])
packet = b'<?xpacket begin=""?><x/><?xpacket end="w"?>'
stream = struct.pack('>I' if big else '<I', len(packet)) + packet
f += bytes.fromhex('DE39397951884B6C8E63EEF8AEE0DD38') + struct.pack('<IIII', 1, 0, len(stream), 0) + stream
f += bytes.fromhex('FDCEDB70F7864B4FA4D3C728B3417106') + struct.pack('<IIII', 1, 0, len(stream), 0)
sys.stdout.buffer.write(f)
)~";

// Produces the bytes that the script's data1 and data2 hold, wrapping at 256 as its "& 255" does.
// Without the i >> 8 term the run would repeat every 256 bytes and a piece copied from 256 bytes
// off would still match. With seed 2, byte 0 is 2 and byte 256 is 2 + 1792 + 1 = 1795, which wraps
// to 3.
Bytes pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
  return b;
}

// Builds one file twice for each byte order, once through FileBuilder and once by running the
// script, then looks for the first byte that differs. A change to the layout on either side has to
// be made on the other too.
TEST(Kit, MatchesAnIndependentEncoder) {
  for (const auto order : {kit::Order::little, kit::Order::big}) {
    SCOPED_TRACE(order == kit::Order::big ? "big" : "little");
    kit::Options o;
    o.order = order;
    kit::FileBuilder b(o);
    Bytes three(12);
    for (std::size_t i = 0; i < 12; ++i) three[i] = static_cast<std::uint8_t>(100 + i);
    // Object 2 is added before object 1 on purpose. The script puts object 1 on page 4 and object
    // 2 on pages 5 and 6, so the bytes match only if the builder lays objects out by uid and not
    // in call order.
    b.add({.uid = 2, .class_id = 0x20, .data = pattern(5000, 2), .placement = {}});
    b.add({.uid = 1, .class_id = 0x10, .data = pattern(40, 1), .placement = {}});
    // The lengths 3, 4 and 5 add up to the 12 bytes of data and match the script's slices
    // data3[0:3], [3:7] and [7:], which it stores in slots 1, 2 and 3.
    b.add({.uid = 3, .class_id = 0x30, .data = three, .placement = {true, 0, {{3, 4, 5}}}});
    // The byte order is passed again here because the stream carries its own length word, which
    // the script also packs in the order of the file.
    b.contig(1, 0, kit::xmp_stream("<?xpacket begin=\"\"?><x/><?xpacket end=\"w\"?>", order));
    const Bytes ours = b.build().bytes;
    // The script is a single shell argument and holds quotes and newlines itself, so it has to go
    // through shell_quote. The word after it arrives as sys.argv[1], where anything but "big"
    // means little-endian.
    const std::string theirs = test_tools::command_output("/usr/bin/python3 -c " + test_tools::shell_quote(k_encoder) +
                                                          (order == kit::Order::big ? " big" : " little"));
    // Has to stop the test on a mismatch, since the loop below indexes both buffers up to
    // ours.size().
    ASSERT_EQ(theirs.size(), ours.size());
    // The size itself stands for "no difference", as no real index can reach it.
    std::size_t first_difference = ours.size();
    for (std::size_t i = 0; i < ours.size(); ++i) {
      // char may be signed, so without the cast a byte such as 0xFF would compare as -1 against
      // 255.
      if (static_cast<std::uint8_t>(theirs[i]) != ours[i]) {
        first_difference = i;
        break;
      }
    }
    // Splits the index into the page and offset used by the script: with 4096-byte pages, index
    // 8320 is page 2, offset 128, where the script writes the directory's first entry.
    EXPECT_EQ(first_difference, ours.size()) << "page " << first_difference / kit::k_page << " offset "
                                             << first_difference % kit::k_page;
  }
}

}  // namespace
}  // namespace vt::indd

namespace vt::indd {
namespace {

// The kit's field encodings, written out by hand from the byte tables.
TEST(Kit, FieldEncodingsFollowTheTables) {
  using kit::Order;
  // In the string rows 0x4003 heads three one-byte characters and 0x8001 heads one UTF-16 unit;
  // the last argument of 1 keeps each segment to one character, so "ab" becomes two segments. An
  // attribute list's length word covers what follows it: count 2 + id 4 + length 2 + data 2 = 10
  // in the u32 row, and just the count, 2, where there are no attributes.
  struct Case {
    const char* what;
    Bytes ours;
    Bytes expected;
  } cases[] = {
      {"string, little-endian, marker 2", kit::string(u"abc", Order::little, 2), {0x02, 0x00, 0x03, 0x00, 0x03, 0x40, 'a', 'b', 'c'}},
      {"string, big-endian, marker 1", kit::string(u"ab", Order::big, 1), {0x01, 0x00, 0x00, 0x00, 0x02, 0x40, 0x02, 'a', 'b'}},
      {"string split into UTF-16 and Latin-1 segments", kit::string(u"\u0416ab", Order::little, 2, 1),
       {0x02, 0x00, 0x03, 0x00, 0x01, 0x80, 0x16, 0x04, 0x01, 0x40, 'a', 0x01, 0x40, 'b'}},
      {"chunks", kit::chunks({{0x0102, {9}}, {7, {}}}, Order::big),
       {0, 0, 1, 2, 0, 0, 0, 1, 9, 0, 0, 0, 7, 0, 0, 0, 0}},
      {"attribute list, u32 count", kit::attr_list({{6914, {{28260, {1, 2}}}}}, Order::little),
       {1, 0, 0, 0, 0x02, 0x1B, 0, 0, 10, 0, 1, 0, 0x64, 0x6E, 0, 0, 2, 0, 1, 2}},
      {"attribute list, u16 count", kit::attr_list({{1, {}}}, Order::big, true), {0, 1, 0, 0, 0, 1, 0, 2, 0, 0}},
      {"XMP length swapped", kit::xmp_stream("<?", Order::little, true), {0, 0, 0, 2, '<', '?'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.ours, c.expected);
  }
  // One record with a successor and one without, to cover both header forms: 12 bytes before the
  // data if a next record is named, 4 if not.
  const Bytes page = kit::record_page({{3, {0xAA}, kit::Record::Next{5, 77}}, {4, {0xBB, 0xCC}, {}}});
  // The offset of slot n is stored at 4060 - 4 * n. Slot 3 starts the page at 0, and slot 4
  // follows its 12 + 1 bytes, at 13.
  EXPECT_EQ(kit::get_le32(page, 4060 - 12), 0u);
  EXPECT_EQ(kit::get_le32(page, 4060 - 16), 13u);
  // The first record's slot word is 0x8003, the slot number with the top bit set because a next
  // record follows. That next record, slot 5, is stored as 5 << 16.
  EXPECT_EQ(Bytes(page.begin(), page.begin() + 19),
            (Bytes{13, 0, 3, 0x80, 0, 0, 5, 0, 77, 0, 0, 0, 0xAA, 6, 0, 4, 0, 0xBB, 0xCC}));
  EXPECT_EQ(kit::get_le32(page, 4084), 9u);
}

}  // namespace
}  // namespace vt::indd
