/*
 * Checks the basic package functions: recognising an IDML file from its bytes, sniffing the type
 * and size of an image, base64 in both directions, and the wording of errors. Where an outside
 * tool can give the answer, the expected value comes from that tool, run on files in a per-test
 * scratch directory. Byte sequences made by hand cover the exact lengths at which an answer
 * changes. The tests therefore need Python, zipinfo, unzip, ImageMagick, `file` and `base64` on
 * the machine.
 */
#include "idml/package_basics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/tests/tool_run.h"
#include "format/tests/xml_kit.h"
#include "images/eps.h"

namespace vt::idml {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the whole view, zero bytes included. A literal containing a zero byte needs its length
// spelled out by the caller, because a view made from a plain literal stops at the first zero.
Bytes bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// A file that cannot be opened gives an empty vector, not an error.
Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A directory that lives as long as the test body. Process id and test name keep parallel runs
// apart, but two objects in one test would share a directory, and the first to go would delete it
// for both. It must be created inside a running test, since the name comes from the current test
// info.
struct Scratch {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("idml-package-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  Scratch() { std::filesystem::create_directories(dir); }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string path(std::string_view name) const { return (dir / name).string(); }
};

TEST(IdmlPackage, ErrorTexts) {
  EXPECT_EQ(IdmlError::not_idml("3 entries (at most 2)").text(), "not an IDML package: 3 entries (at most 2)");
  EXPECT_EQ(IdmlError::part_error("Stories/Story_u1.xml", "empty document").text(),
            "IDML part Stories/Story_u1.xml: empty document");
  EXPECT_EQ(IdmlError::invalid_document("bad row").text(), "invalid IDML document: bad row");
}

TEST(IdmlPackage, LocalHeaderRuleOnPrefixes) {
  // A hand-made local header: name "mimetype" at 30, extra field length at 28.
  const auto header = [](std::uint16_t extra, std::string_view data) {
    Bytes b = bytes_of(std::string_view("PK\x03\x04", 4));
    // Every field not set below stays zero, including the compression method, where 0 means
    // stored.
    b.resize(30, 0);
    // Writes just the low byte of the two-byte length, so this helper is good for extra fields of
    // up to 255 bytes.
    b[28] = static_cast<std::uint8_t>(extra);
    const Bytes name = bytes_of("mimetype");
    b.insert(b.end(), name.begin(), name.end());
    b.resize(b.size() + extra, 0xAB);
    const Bytes d = bytes_of(data);
    b.insert(b.end(), d.begin(), d.end());
    return b;
  };
  EXPECT_TRUE(is_idml(header(0, k_media_type)));
  // The content starts after the extra field, at 30 + 8 + 4 = 42 here, so a fixed offset of 38
  // would fail.
  EXPECT_TRUE(is_idml(header(4, k_media_type)));
  // The media type is matched as a prefix, so bytes after it do no harm, while a shortened type is
  // refused.
  EXPECT_TRUE(is_idml(header(0, std::string(k_media_type) + "trailing")));
  EXPECT_FALSE(is_idml(header(0, k_media_type.substr(0, 42))));
  EXPECT_FALSE(is_idml(header(0, "application/zip")));
  // Shorter than 38 bytes, whatever it holds.
  const Bytes full = header(0, k_media_type);
  // 38 is the 30-byte header plus the 8 letters of "mimetype". Giving a name with the right
  // extension does not help a prefix this short.
  EXPECT_FALSE(is_idml(std::span(full).first(37), "x.idml"));
  // An extra field running past the end.
  Bytes past = header(0, "");
  // The header now claims that content starts at 38 + 255 = 293 in a buffer of 38 bytes, so the
  // offset has to be checked before anything is read there.
  past[28] = 0xFF;
  EXPECT_FALSE(is_idml(past));
}

// Packages made by Python's zipfile: mimetype first stored or deflated, later, or missing.
constexpr std::string_view k_make_packages = R"(
import sys, zipfile
d = sys.argv[1]
mt = 'application/vnd.adobe.indesign-idml-package'
def make(name, entries):
    with zipfile.ZipFile(d + '/' + name, 'w') as z:
        for entry, data, method in entries:
            z.writestr(zipfile.ZipInfo(entry), data, method)
S, D = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED
make('first.idml', [('mimetype', mt, S), ('designmap.xml', '<Document/>', D)])
make('deflated.idml', [('mimetype', mt, D), ('designmap.xml', '<Document/>', D)])
make('other.idml', [('mimetype', 'application/zip', S), ('designmap.xml', '<Document/>', D)])
make('later.idml', [('designmap.xml', '<Document/>', D), ('mimetype', mt, S)])
make('later_deflated.idml', [('designmap.xml', '<Document/>', D), ('mimetype', mt, D)])
make('later_no_designmap.idml', [('Stories/a.xml', '<a/>', D), ('mimetype', mt, S)])
make('later_wrong.idml', [('designmap.xml', '<Document/>', D), ('mimetype', 'text/plain', S)])
with zipfile.ZipFile(d + '/commented.idml', 'w') as z:
    z.comment = b'x' * 1000
    z.writestr(zipfile.ZipInfo('designmap.xml'), '<Document/>', D)
    z.writestr(zipfile.ZipInfo('mimetype'), mt, S)
with zipfile.ZipFile(d + '/comment_max.idml', 'w') as z:
    z.comment = b'PK\x05\x06' + b'y' * 65531
    z.writestr(zipfile.ZipInfo('designmap.xml'), '<Document/>', D)
    z.writestr(zipfile.ZipInfo('mimetype'), mt, S)
for n in (100000, 100001):
    with zipfile.ZipFile(d + '/entries_%d.idml' % n, 'w') as z:
        z.writestr(zipfile.ZipInfo('designmap.xml'), '', S)
        for i in range(n - 2):
            z.writestr(zipfile.ZipInfo('%d' % i), '', S)
        z.writestr(zipfile.ZipInfo('mimetype'), mt, S)
big = [('mimetype', mt, S)] + [('Stories/s%d.xml' % i, ('<a>%d</a>' % i) * 2000, S) for i in range(40)]
make('big.idml', big)
)";

// The expected answer is rebuilt from what zipinfo and unzip report on the first entry: its name,
// its method and its content. later.idml counts as negative here because no file name is passed.
TEST(IdmlPackage, ContentTestAgreesWithZipinfo) {
  Scratch scratch;
  ASSERT_EQ(test_tools::run_command("/usr/bin/python3 -c " + test_tools::shell_quote(k_make_packages) + " " +
                                    scratch.dir.string()).status, 0);
  for (const char* name : {"first.idml", "deflated.idml", "other.idml", "later.idml", "big.idml"}) {
    SCOPED_TRACE(name);
    const std::string path = scratch.path(name);
    // The first entry, its method, and its content as unzip gives it.
    const auto first = test_tools::lines_of(test_tools::command_output("zipinfo -1 " + path));
    // Has to stop the test, since `first[0]` is used in the commands that follow.
    ASSERT_FALSE(first.empty());
    const auto listing = test_tools::lines_of(test_tools::command_output("zipinfo -s " + path + " " + first[0]));
    ASSERT_EQ(listing.size(), 1u);
    const bool stored = listing[0].find(" stor ") != std::string::npos;
    const std::string content = test_tools::command_output("unzip -p " + path + " " + first[0]);
    const bool expected = first[0] == "mimetype" && stored && content.starts_with(k_media_type);
    const Bytes bytes = read_file(path);
    EXPECT_EQ(is_idml(bytes), expected);
    // A drop reads 64 KiB and no name: the answer comes from the prefix.
    EXPECT_EQ(is_idml(std::span(bytes).first(std::min<std::size_t>(bytes.size(), 65536))), expected);
  }
  // Guards the prefix check above: unless big.idml is longer than 64 KiB, no file in the list
  // would really be cut.
  EXPECT_GT(read_file(scratch.path("big.idml")).size(), 65536u);
}

// Given a name ending in .idml, the check may go on to the directory at the end of the archive. It
// then wants a designmap.xml and a stored mimetype entry with the right content, wherever they
// stand.
TEST(IdmlPackage, NamedFallbackReadsTheCentralDirectory) {
  Scratch scratch;
  ASSERT_EQ(test_tools::run_command("/usr/bin/python3 -c " + test_tools::shell_quote(k_make_packages) + " " +
                                    scratch.dir.string()).status, 0);
  // In comment_max the comment is 4 + 65,531 = 65,535 bytes, the most a 16-bit length can hold,
  // and the end record must still be found in front of it. In entries_100000 the mimetype entry
  // comes last, so the whole directory has to be walked.
  const std::pair<const char*, bool> cases[] = {
      {"later.idml", true},        {"commented.idml", true},           {"later_deflated.idml", false},
      // A comment of the most bytes, itself beginning like an end record; the most entries and one
      // more (past 65,535 the counts are in the ZIP64 end record).
      {"comment_max.idml", true},  {"entries_100000.idml", true},      {"entries_100001.idml", false},
      {"later_wrong.idml", false}, {"later_no_designmap.idml", false}, {"deflated.idml", false},
      {"other.idml", false},
  };
  // The step of the cutting loop grows with the file, which keeps it to about 500 prefixes even
  // for the archives with 100,000 entries.
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    const Bytes bytes = read_file(scratch.path(name));
    EXPECT_EQ(is_idml(bytes, name), expected);
    // The extension is compared without regard to case, and the rest of the name plays no part.
    EXPECT_EQ(is_idml(bytes, "Upper.IDML"), expected);
    EXPECT_FALSE(is_idml(bytes)) << "without a name only the first entry counts";
    // Another extension switches the fallback off, though the bytes are the same.
    EXPECT_FALSE(is_idml(bytes, "later.zip"));
    // Cut anywhere, the directory is gone or cut short: never recognised, never read past the end.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 7 + bytes.size() / 500)
      EXPECT_FALSE(is_idml(std::span(bytes).first(cut), name));
  }
}

TEST(IdmlPackage, SniffImageAgreesWithFileAndIdentify) {
  Scratch scratch;
  struct Made {
    const char* name;
    const char* convert;  // ImageMagick options, or null for a file written here
  };
  // An empty string still runs the converter, with no extra options; a null pointer marks the two
  // files written by hand below. The interlaced JPEG is there because it uses a different frame
  // marker from the plain one.
  const Made made[] = {{"a.png", ""},  {"a.jpg", ""},  {"p.jpg", "-interlace Plane"}, {"a.gif", ""},
                       {"a.webp", ""}, {"a.tif", ""},  {"a.pdf", nullptr},            {"a.eps", nullptr}};
  std::ofstream(scratch.path("a.pdf"), std::ios::binary) << "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n";
  std::ofstream(scratch.path("a.eps"), std::ios::binary)
      << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 17 9\n%%EndComments\n0 0 17 9 rectfill\n";
  for (const Made& m : made) {
    SCOPED_TRACE(m.name);
    const std::string path = scratch.path(m.name);
    if (m.convert) {
      ASSERT_EQ(test_tools::run_command(std::string("convert -size 17x9 xc:red ") + m.convert + " " + path).status, 0);
    }
    const Bytes bytes = read_file(path);
    const auto kind = sniff_image(bytes);
    ASSERT_TRUE(kind);
    const auto mime = test_tools::lines_of(test_tools::command_output("file -b --mime-type " + path));
    ASSERT_EQ(mime.size(), 1u);
    EXPECT_EQ(kind->media_type, mime[0]);
    const std::string type(kind->media_type);
    // A size is promised for PNG, JPEG, GIF and EPS. WebP, TIFF and PDF are recognised by type
    // alone, and the last branch pins that down.
    if (type == "image/png" || type == "image/jpeg" || type == "image/gif") {
      ASSERT_TRUE(kind->size);
      EXPECT_EQ(std::to_string(kind->size->width) + " " + std::to_string(kind->size->height),
                test_tools::command_output("identify -format '%w %h' " + path));
    } else if (type == "application/postscript") {
      // The EPS size is compared with the program's own EPS reader, so the two cannot drift apart.
      const auto eps = images::eps::eps_pixel_size(bytes);
      ASSERT_TRUE(eps);
      EXPECT_EQ(kind->size, (PixelSize{eps->width, eps->height}));
    } else {
      EXPECT_EQ(kind->size, std::nullopt);
    }
  }
}

TEST(IdmlPackage, SniffImageHeaderBounds) {
  // Signature (8 bytes), chunk length (4), IHDR (4), then width 00 00 01 00 = 256 and height 00 00
  // 00 80 = 128, both big-endian. That is 24 bytes in all.
  const Bytes png = bytes_of(std::string_view("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\1\0\0\0\0\x80", 24));
  // The type is known from the 8 signature bytes on, but the size needs the last byte of the
  // height. A shorter prefix gives a kind without a size.
  for (std::size_t n = 8; n <= 24; ++n) {
    SCOPED_TRACE(n);
    const auto kind = sniff_image(std::span(png).first(n));
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->media_type, "image/png");
    EXPECT_EQ(kind->size.has_value(), n == 24);
  }
  EXPECT_EQ(sniff_image(png)->size, (PixelSize{256, 128}));
  // A progressive frame marker after an APP0 segment; the size needs p + 9 inside the data.
  const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xC2, 0x00, 0x11, 0x08,
                      0x00, 0x09, 0x00, 0x11, 0x03, 0x01, 0x00};
  // The APP0 segment at 2 has length 4, so the next marker is at 2 + 2 + 4 = 8. Its height is at
  // 13 (00 09) and its width at 15 (00 11), hence 17 by 9.
  EXPECT_EQ(sniff_image(jpeg)->size, (PixelSize{17, 9}));
  EXPECT_EQ(sniff_image(std::span(jpeg).first(18))->size, (PixelSize{17, 9}));
  // With p = 8 the rule asks for index 17, which 17 bytes do not have, although the width ends at
  // index 16.
  EXPECT_EQ(sniff_image(std::span(jpeg).first(17))->size, std::nullopt) << "p + 9 reaches the length";
  EXPECT_EQ(sniff_image(std::span(jpeg).first(11))->size, std::nullopt);
  // The table's order: DHT (C4) is not a frame.
  const Bytes dht = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x02, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x02, 0x00, 0x03, 0x03};
  // Taking C4 for a frame would read the size out of the following marker (C0 00 and 11 08).
  // Skipped by its length of 2, it leads to the real frame at 6, with height 2 and width 3.
  EXPECT_EQ(sniff_image(dht)->size, (PixelSize{3, 2}));
  // Unlike a cut PNG, a GIF too short for its size is not recognised at all.
  EXPECT_EQ(sniff_image(bytes_of(std::string_view("GIF89a\x05\x00\x03", 9))), std::nullopt) << "9 bytes: 10 needed";
  EXPECT_EQ(sniff_image(bytes_of(std::string_view("GIF89a\x05\x00\x03\x00", 10)))->size, (PixelSize{5, 3}));
  // RIFF is a container for several formats, so the four letters at offset 8 decide.
  EXPECT_EQ(sniff_image(bytes_of(std::string_view("RIFF\4\0\0\0WAVE", 12))), std::nullopt);
  EXPECT_EQ(sniff_image(bytes_of(std::string_view("RIFF\4\0\0\0WEBP", 12)))->media_type, "image/webp");
  EXPECT_EQ(sniff_image(bytes_of(std::string_view("MM\0*", 4)))->media_type, "image/tiff");
  EXPECT_EQ(sniff_image(bytes_of("hello")), std::nullopt);
  EXPECT_EQ(sniff_image({}), std::nullopt);
}

TEST(IdmlPackage, Base64DecodeTable) {
  // Characters outside the alphabet are skipped, both the standard and the URL form of the last
  // two digits are accepted, and missing padding is fine. Bits that do not fill a byte are
  // dropped: "Q" carries 6 bits and gives nothing, "QUI" carries 18 and gives two bytes.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"QQ==", "A"},    {"Q Q\n=\r=", "A"}, {"Q", ""},       {"====", ""},   {"QUI", "AB"},
      {"QUJD", "ABC"},  {"-_-_", "\xFB\xFF\xBF"}, {"+/+/", "\xFB\xFF\xBF"}, {"Q\xC3\xA9Q*", "A"}, {"", ""},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    const auto got = base64_decode(text);
    EXPECT_EQ(std::string(got.begin(), got.end()), expected);
  }
}

TEST(IdmlPackage, Base64AgainstBase64AndPython) {
  Scratch scratch;
  // A fixed seed gives the same data and junk on each run, so a failure can be repeated.
  std::mt19937 rng(20261219);
  // 57 bytes make exactly one line of 76 characters, so 56, 57 and 58 surround the first line
  // break and 114 fills two lines.
  for (const std::size_t n : {0, 1, 2, 3, 56, 57, 58, 114, 1000}) {
    SCOPED_TRACE(n);
    Bytes data(n);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    const std::string path = scratch.path("data");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(n));
    const std::string encoded = base64_encode(data);
    // The tool ends its output with a newline; the encoder puts newlines between lines and none at
    // the end.
    EXPECT_EQ(n == 0 ? encoded : encoded + "\n", test_tools::command_output("base64 -w 76 " + path));
    EXPECT_EQ(encoded.find('\r'), std::string::npos);
    // Junk between the characters (never "=") is skipped, as Python's lenient decoder skips it.
    std::string junky;
    for (const char c : encoded) {
      junky += c;
      // Picks single bytes, so the two bytes of the accented letter can turn up apart and the
      // decoder also meets broken UTF-8.
      if (rng() % 3 == 0) junky += " \n*!\xC3\xA9\t"[rng() % 7];
    }
    std::ofstream(path, std::ios::binary) << junky;
    const auto python = test_tools::python_lines(
        "import base64; print(base64.b64decode(open('" + path + "', 'rb').read(), validate=False).hex())");
    const Bytes ours = base64_decode(junky);
    ASSERT_EQ(python.size(), 1u);
    EXPECT_EQ(format::xml::test::hex_of(std::string_view(reinterpret_cast<const char*>(ours.data()), ours.size())), python[0]);
    // Agreeing with Python is not enough: the junk must leave the original data intact as well.
    EXPECT_EQ(ours, data);
  }
  EXPECT_EQ(base64_encode(bytes_of("AB")), "QUI=");
  EXPECT_EQ(base64_encode(bytes_of("A")), "QQ==");
  EXPECT_EQ(base64_encode(Bytes(57, 0)).size(), 76u);
  // The 58th byte starts a new line: 57 zero bytes give 76 times "A", and the last one gives
  // "AA==" after the break.
  EXPECT_EQ(base64_encode(Bytes(58, 0)), std::string(76, 'A') + "\nAA==");
}

}  // namespace
}  // namespace vt::idml
