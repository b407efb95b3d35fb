// The package streamed into its sink: the same bytes as the parts written whole and packed in
// memory by the ZIP library, a file that takes them without the package being held, embedded
// contents counted against the import's limits, and the heap a write holds beside its model.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "base/tests/alloc_counts.h"
#include "format/zip_writer.h"
#include "idml/import/entry.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/package.h"
#include "indd/idml/tests/one_page.h"
#include "indd/idml/tests/package_files.h"
#include "indd/idml/write.h"

namespace vt::indd::idml {
namespace {

using model::document::Document;
namespace fs = std::filesystem;

model::item::SharedBytes shared(std::size_t size, std::uint8_t seed) {
  auto owner = std::make_shared<std::vector<std::uint8_t>>(size);
  for (std::size_t k = 0; k < size; ++k) (*owner)[k] = static_cast<std::uint8_t>((k * 131 + seed) ^ (k >> 9));
  return {owner, std::span<const std::uint8_t>(*owner)};
}

void embed(model::item::PageItem& frame, std::uint32_t uid, model::item::SharedBytes bytes) {
  model::item::Graphic& g = frame.graphics.emplace_back();
  g.uid = uid;
  g.bounds = {0, 0, 2, 1};
  g.contents = std::move(bytes);
}

/// Contents in a spread (one past a CDATA section, one of a single byte), in a second spread, and
/// in a frame anchored in a story's text.
Document with_contents() {
  Document d;
  model::spread::Spread& s = files::one_page(d);
  embed(files::rectangle_frame(s, 0x200, 100, 50), 0x300, shared(300'000, 1));
  embed(files::rectangle_frame(s, 0x201, 100, 50), 0x301, shared(1, 2));
  model::spread::Spread& second = d.spreads.emplace_back();
  second.uid = 0x110;
  second.pages.emplace_back().uid = 0x111;
  second.pages.back().bounds = {0, 0, 612, 792};
  embed(files::rectangle_frame(second, 0x202, 10, 10), 0x302, shared(4'000, 3));
  model::story::Story& story = d.stories.emplace_back();
  story.uid = 0x500;
  story.runs = {files::plain_run("Anchor \xEF\xBF\xBC here\r", 0)};
  model::spread::Spread scratch;
  model::item::PageItem anchored = files::rectangle_frame(scratch, 0x203, 20, 20);
  embed(anchored, 0x303, shared(70'000, 4));
  story.anchored[7] = {std::move(anchored)};
  return d;
}

std::span<const std::uint8_t> bytes_of(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

/// The parts packed the way the writer packed them before it streamed: whole, through the ZIP
/// library, into memory.
std::vector<std::uint8_t> packed_whole(const Parts& parts) {
  // Stored entries are read when the archive is finished.
  static const std::string media(k_media_type);
  format::ZipWriter zip(0);
  EXPECT_TRUE(zip.add("mimetype", bytes_of(media), false));
  for (const auto& [name, text] : parts) EXPECT_TRUE(zip.add(name, bytes_of(text), false));
  auto archive = zip.finish();
  EXPECT_TRUE(archive) << archive.error();
  return archive ? std::vector<std::uint8_t>(archive->begin(), archive->end()) : std::vector<std::uint8_t>{};
}

std::vector<std::uint8_t> file_bytes(const fs::path& at) {
  std::ifstream in(at, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Package, StreamedEqualsTheWholePartsPackedInMemory) {
  const Document d = with_contents();
  const Written whole = write_parts(d, "a.indd", false);
  const Written deferred = write_parts(d, "a.indd", true);
  ASSERT_EQ(whole.parts.size(), deferred.parts.size());
  // The contents are left out of two spreads and the story only.
  std::vector<std::string> holding;
  for (const auto& [name, contents] : deferred.deferred) holding.push_back(name);
  EXPECT_EQ(holding, (std::vector<std::string>{"Spreads/Spread_u100.xml", "Spreads/Spread_u110.xml", "Stories/Story_u500.xml"}));
  EXPECT_LT(deferred.parts.at("Spreads/Spread_u100.xml").size(), 10'000u);
  EXPECT_EQ(swatch_refs(whole.parts), swatch_refs(deferred.parts));

  const std::vector<std::uint8_t> streamed = files::written(d, "a.indd");
  EXPECT_EQ(streamed, packed_whole(whole.parts));
  // Packed without deferred contents, the streaming writer gives the library's bytes too.
  std::vector<std::uint8_t> parts_only;
  ASSERT_TRUE(pack(whole.parts, parts_only));
  EXPECT_EQ(parts_only, streamed);
  files::expect_checker_clean(streamed, "streamed.idml");
  auto imported = vt::idml::import::import_idml(streamed);
  ASSERT_TRUE(imported) << imported.error().reason;
  EXPECT_EQ(imported->spreads->size(), 2u);
}

// From the file's own offset on, the bytes the vector gets; a file that cannot be written in place
// is an error, never a package.
TEST(Package, FileSinkTakesTheSameBytesFromItsOffset) {
  const Document d = with_contents();
  const std::vector<std::uint8_t> in_memory = files::written(d, "a.indd");
  const fs::path at = fs::path(testing::TempDir()) / fmt::format("{}-file-sink.idml", ::getpid());
  const int fd = ::open(at.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "head", 4), 4);
  FileSink sink(fd);
  const auto w = write(d, "a.indd", sink);
  ::close(fd);
  ASSERT_TRUE(w) << w.error();
  std::vector<std::uint8_t> want = {'h', 'e', 'a', 'd'};
  want.insert(want.end(), in_memory.begin(), in_memory.end());
  EXPECT_EQ(file_bytes(at), want);
  fs::remove(at);

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  FileSink pipe(ends[1]);
  const auto refused = write(d, "a.indd", pipe);
  ::close(ends[0]);
  ::close(ends[1]);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the package's file cannot be written in place");
  // Appending, the checksums would land at the end and the package be corrupt.
  const int appending = ::open(at.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
  ASSERT_GE(appending, 0);
  FileSink append(appending);
  const auto appended = write(d, "a.indd", append);
  ::close(appending);
  fs::remove(at);
  ASSERT_FALSE(appended);
  EXPECT_EQ(appended.error(), "the package's file cannot be written in place");
}

// A rewrite lands in the file, in the buffer, or across the two; each side of the buffer's size.
TEST(Package, FileSinkRewritesOnEachSideOfItsBuffer) {
  constexpr std::size_t n = FileSink::k_buffer;
  struct Case {
    std::size_t appended, at;
  };
  for (const Case c : {Case{n - 1, 0}, Case{n - 1, n - 5}, Case{n + 2, n - 2}, Case{n + 2, n - 4}, Case{n + 8, n + 1},
                       Case{2 * n + 3, 5}}) {
    SCOPED_TRACE(fmt::format("{} appended, rewrite at {}", c.appended, c.at));
    const fs::path at = fs::path(testing::TempDir()) / fmt::format("{}-rewrite.bin", ::getpid());
    const int fd = ::open(at.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    std::vector<std::uint8_t> want(c.appended);
    for (std::size_t k = 0; k < want.size(); ++k) want[k] = static_cast<std::uint8_t>(k * 7);
    {
      FileSink sink(fd);
      // In uneven pieces, so that the buffer fills mid-piece.
      for (std::size_t k = 0; k < want.size(); k += 300'001)
        ASSERT_TRUE(sink.append(std::span(want).subspan(k, std::min<std::size_t>(300'001, want.size() - k))));
      const std::uint8_t patch[4] = {0xDE, 0xAD, 0xBE, 0xEF};
      ASSERT_TRUE(sink.rewrite(c.at, patch));
      std::copy(std::begin(patch), std::end(patch), want.begin() + static_cast<std::ptrdiff_t>(c.at));
      ASSERT_TRUE(sink.finish());
    }
    ::close(fd);
    EXPECT_EQ(file_bytes(at), want);
    fs::remove(at);
  }
}

// A part is as large as its text and its contents' Base64: a part or a package at the import's
// limits is written, one byte past them refused before anything is given to the sink, and contents
// placed past the text refused.
TEST(Package, EmbeddedContentsCountAgainstTheImportLimits) {
  const auto owner = shared(1'000, 9);
  const Parts parts{{"a.xml", "<C></C>"}};
  const Deferred deferred{{"a.xml", {{3, owner.data}}}};
  const std::uint64_t part = 7 + vt::idml::xml::Base64Cdata(owner.data).size(), all = part + k_media_type.size();
  struct Case {
    std::uint64_t part, budget;
    const char* refusal;
  };
  for (const Case& c : {Case{part, all, nullptr}, Case{part - 1, all, "part a.xml is larger than the IDML import reads"},
                        Case{part, all - 1, "the parts are larger together than the IDML import reads"}}) {
    SCOPED_TRACE(fmt::format("{} {}", c.part, c.budget));
    std::vector<std::uint8_t> out;
    VectorSink sink(out);
    const auto packed = pack(parts, deferred, sink, {c.part, c.budget});
    if (c.refusal) {
      ASSERT_FALSE(packed);
      EXPECT_EQ(packed.error(), c.refusal);
      EXPECT_TRUE(out.empty());
      continue;
    }
    ASSERT_TRUE(packed) << packed.error();
    const fs::path at = files::save(out, "limit-contents.idml");
    int error = 0;
    zip_t* z = zip_open(at.c_str(), ZIP_CHECKCONS | ZIP_RDONLY, &error);
    ASSERT_NE(z, nullptr) << error;
    zip_stat_t st;
    ASSERT_EQ(zip_stat(z, "a.xml", 0, &st), 0);
    EXPECT_EQ(st.size, part);
    std::string text(st.size, '\0');
    zip_file_t* f = zip_fopen(z, "a.xml", 0);
    ASSERT_NE(f, nullptr) << "the checksum holds";
    EXPECT_EQ(zip_fread(f, text.data(), text.size()), static_cast<zip_int64_t>(text.size()));
    zip_fclose(f);
    zip_discard(z);
    vt::idml::xml::Xml x;
    x.start("C").base64_cdata(owner.data).end();
    EXPECT_EQ(text, x.finish().substr(vt::idml::xml::k_declaration.size()));
    fs::remove(at);
  }
  std::vector<std::uint8_t> out;
  VectorSink sink(out);
  const auto misplaced = pack(parts, Deferred{{"a.xml", {{8, owner.data}}}}, sink, import_limits());
  ASSERT_FALSE(misplaced);
  EXPECT_EQ(misplaced.error(), "part a.xml holds its contents out of place");
  EXPECT_TRUE(out.empty());
}

// The sections joined are the one call's bytes, and the length is counted before encoding.
TEST(Package, Base64SectionsJoinedAreTheWholeEncoding) {
  for (const std::size_t size : {0, 1, 56, 57, 58, 3403 * 57 - 1, 3403 * 57, 3404 * 57, 3404 * 57 + 1, 500'000}) {
    const auto bytes = shared(size, 5);
    for (const std::size_t section : {std::size_t{1}, std::size_t{154}, vt::idml::xml::k_cdata_section}) {
      SCOPED_TRACE(fmt::format("{} bytes, sections of {}", size, section));
      vt::idml::xml::Xml x;
      x.start("C").base64_cdata(bytes.data, section).end();
      const std::string whole = x.finish().substr(vt::idml::xml::k_declaration.size());
      vt::idml::xml::Base64Cdata sections(bytes.data, section);
      std::string joined = "<C>";
      std::size_t count = 0;
      while (sections.next(joined)) ++count;
      joined += "</C>";
      EXPECT_EQ(joined, whole);
      EXPECT_EQ(sections.size() + 7, whole.size());
      EXPECT_EQ(count == 0, size == 0);
    }
  }
}

// Written to a file, the write holds a small part of its contents on the heap; into memory, the
// package and little more.
TEST(Package, HeapHeldBesideTheModel) {
  if (!test_tools::HeapPeak::available()) GTEST_SKIP() << "no sanitizer to count the heap with";
  constexpr std::size_t k_images = 4, k_image = 4'000'000;
  Document d;
  model::spread::Spread& s = files::one_page(d);
  for (std::uint32_t k = 0; k < k_images; ++k) embed(files::rectangle_frame(s, 0x200 + k, 10, 10), 0x300 + k, shared(k_image, k));
  const fs::path at = fs::path(testing::TempDir()) / fmt::format("{}-heap.idml", ::getpid());
  const int fd = ::open(at.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  std::size_t to_file = 0;
  {
    test_tools::HeapPeak peak;
    FileSink sink(fd);
    ASSERT_TRUE(write(d, "a.indd", sink));
    to_file = peak.peak();
  }
  ::close(fd);
  const std::size_t package = fs::file_size(at);
  fs::remove(at);
  EXPECT_GT(package, k_images * k_image * 4 / 3);
  EXPECT_LT(to_file, k_images * k_image / 4) << "bytes held writing to a file";
  std::size_t to_memory = 0;
  {
    test_tools::HeapPeak peak;
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(write(d, "a.indd", out));
    EXPECT_EQ(out.size(), package);
    to_memory = peak.peak();
  }
  EXPECT_LT(to_memory, package + k_images * k_image / 4) << "bytes held writing into memory";
}

}  // namespace
}  // namespace vt::indd::idml
