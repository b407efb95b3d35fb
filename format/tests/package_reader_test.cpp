/*
 * Loads saved, Python-written and altered packages, then checks the document, the error or the
 * work counters that result. The PackageReading tests share one sample document with one asset;
 * package() writes that document out when it is called, so a test places further assets first and
 * builds its archive afterwards. Python makes these archives because they need repeated names, a
 * foreign compression method or false declared sizes. One style attribute shows whether a file was
 * read as version 1. The BufferPool tests use no archive and count hashes and comparisons on the
 * pool itself.
 */
#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/json.h"
#include "doc/document_json.h"
#include "format/archive.h"
#include "format/limits.h"
#include "format/package.h"
#include "format/package_internal.h"
#include "format/tests/package_kit.h"
#include "format/tests/scratch_folder.h"

namespace vt::format {
namespace {

using testing::bytes_of;
using testing::place;
using testing::python_zip;
using testing::sample_document;
using testing::text_of;
using testing::ZipEntry;

std::string stored_form(const doc::Document& d) { return *doc::write_document(d); }

// Null means the style leaves the attribute unset. A version 1 load sets it to true, so the tests
// take a non-null result as the mark of version 1.
const bool* keep_all_lines(const doc::Document& d) {
  return d.styles->para("[Basic Paragraph]")->para.keep_all_lines();
}

class PackageReading : public testing::ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    asset_ = place(doc_, "image/png", "original");
    // If the sample already set the attribute, a non-null pointer would say nothing about the
    // version read.
    ASSERT_EQ(keep_all_lines(doc_), nullptr) << "the fixture must leave the attribute to the defaults";
  }

  // A package written by Python with the given meta.json (none when empty), this document's
  // document.json and the extra entries.
  Bytes package(std::string_view meta, std::vector<ZipEntry> extra = {}, std::vector<testing::SizePatch> patches = {}) {
    std::vector<ZipEntry> entries = {{"mimetype", std::string(k_media_type), "stored"}};
    if (!meta.empty()) entries.push_back({"meta.json", std::string(meta)});
    // doc_ is written out here, so assets placed after this call are not in the package.
    entries.push_back({"document.json", stored_form(doc_)});
    for (auto& e : extra) entries.push_back(std::move(e));
    // A patch changes the size declared for an entry and leaves its data alone: {"document.json",
    // 10} makes that entry claim 10 bytes.
    return python_zip(dir_, entries, patches);
  }
  std::string asset_name(std::string_view ext = "png") const { return fmt::format("assets/{}.{}", asset_.value, ext); }
  std::string bytes_of_asset(const doc::Document& d) const { return text_of(*d.assets->at(asset_)->bytes); }

  doc::Document doc_ = sample_document();
  doc::AssetId asset_;
};

TEST_F(PackageReading, ASavedDocumentReadsBackWithItsAssetsAndSharedBuffers) {
  // Equal bytes under different media types stay two assets, but one buffer after loading.
  const auto twin = place(doc_, "application/octet-stream", "original");
  const auto eps = place(doc_, "application/postscript", "%!PS-Adobe-3.0 EPSF-3.0\n");
  auto saved = save(doc_);
  ASSERT_TRUE(saved) << saved.error().message();
  auto loaded = load(*saved);
  ASSERT_TRUE(loaded) << loaded.error().message();
  // save() leaves out unused assets, so the comparison is with a compacted copy.
  doc::Document expected = doc_;
  expected.compact_assets();
  EXPECT_EQ(stored_form(loaded->document), stored_form(expected));
  EXPECT_TRUE(loaded->unreadable_assets.empty());
  const auto& assets = *loaded->document.assets;
  EXPECT_EQ(text_of(*assets.at(asset_)->bytes), "original");
  EXPECT_EQ(text_of(*assets.at(eps)->bytes), "%!PS-Adobe-3.0 EPSF-3.0\n");
  // same_object asks for one buffer, not merely equal bytes, although the twin has its own id and
  // entry.
  EXPECT_TRUE(assets.at(asset_)->bytes.same_object(assets.at(twin)->bytes));
  EXPECT_FALSE(assets.at(asset_)->bytes.same_object(assets.at(eps)->bytes));
}

// Contents of one size are told apart by samples (64 bytes at each end and in the middle, or all
// of a buffer up to 192 bytes) without hashing them whole; where samples agree each buffer is
// hashed whole once, and only equal contents share.
TEST(BufferPool, HashesWholeOnlyWhereSamplesAgree) {
  package_detail::BufferPool pool;
  const auto with = [](std::size_t size, std::size_t at) {
    Bytes b(size, 0);
    b[at] = 1;
    return b;
  };
  // The plain buffer is alone in its size, so nothing is hashed yet. The samples of 10000 bytes
  // cover 0 to 63, 4968 to 5031 and 9936 to 9999; the loop tries the first and last byte of each.
  const auto base = pool.intern(Bytes(10000, 0));
  // Within a sample: told apart at once.
  for (const std::size_t at : {0u, 63u, 4968u, 5031u, 9936u, 9999u}) (void)pool.intern(with(10000, at));
  EXPECT_EQ(pool.hashed_bytes(), 0u);
  // Just outside each sample: the samples agree with the plain buffer's, so both are hashed.
  const auto outside = pool.intern(with(10000, 64));
  // 10000 bytes for the newcomer and 10000 for the plain buffer, whose hash was put off until a
  // sample matched. Later newcomers cost 10000 each, as that hash is kept.
  EXPECT_EQ(pool.hashed_bytes(), 20000u);
  EXPECT_FALSE(outside.same_object(base));
  (void)pool.intern(with(10000, 4967));
  (void)pool.intern(with(10000, 9935));
  EXPECT_EQ(pool.hashed_bytes(), 40000u);
  // Equal contents share; the match costs one more whole hash, of the newcomer only.
  EXPECT_TRUE(pool.intern(with(10000, 64)).same_object(outside));
  EXPECT_EQ(pool.hashed_bytes(), 50000u);

  // Up to 192 bytes the sample is the whole buffer; at 193 byte 128 lies between the samples.
  (void)pool.intern(Bytes(192, 0));
  (void)pool.intern(with(192, 128));
  // Three samples of 64 bytes cover 192 exactly, so byte 128 is the first of the last sample and
  // the difference is seen without a hash.
  EXPECT_EQ(pool.hashed_bytes(), 50000u);
  (void)pool.intern(Bytes(193, 0));
  (void)pool.intern(with(193, 128));
  // At 193 bytes the middle sample ends at 127 and the last begins at 129. The difference at 128
  // goes unseen, so both buffers are hashed: 386 bytes more.
  EXPECT_EQ(pool.hashed_bytes(), 50000u + 2 * 193u);
}

// A meta.json that is absent, broken or without an unsigned integer as its version means version
// 1, not an error. Versions 2 and 4 load without the version 1 setting; 5 is refused, and the
// error carries the number found.
TEST_F(PackageReading, VersionsFromMetaJson) {
  struct Case {
    const char* meta;
    std::optional<std::uint64_t> newer;  // refused as a newer format
    bool pinned;                          // read as version 1
  };
  const Case cases[] = {
      {"", std::nullopt, true},
      {R"({"version":"2"})", std::nullopt, true},
      {R"({"version":-1})", std::nullopt, true},
      {R"({"version":2.0})", std::nullopt, true},
      {R"([2])", std::nullopt, true},
      {R"({"version":)", std::nullopt, true},
      {R"({"version":1})", std::nullopt, true},
      {R"({"version":2})", std::nullopt, false},
      {R"({"format":"vellumtrove","version":4})", std::nullopt, false},
      {R"({"version":5})", 5, false},
      {R"({"version":18446744073709551615})", 18446744073709551615u, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.meta);
    auto r = load(package(c.meta));
    if (c.newer) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), FormatError::newer_format(*c.newer));
      continue;
    }
    ASSERT_TRUE(r) << r.error().message();
    const bool* keep = keep_all_lines(r->document);
    EXPECT_EQ(keep != nullptr, c.pinned);
    if (keep) {
      EXPECT_TRUE(*keep);
    }
  }
  // A newer format is refused before document.json is looked for.
  const Bytes no_document = python_zip(dir_, {{"mimetype", std::string(k_media_type), "stored"},
                                              {"meta.json", R"({"version":5})"}});
  // The archive has no document.json, so an error about the missing entry would show that the
  // version was checked too late.
  EXPECT_EQ(load(no_document).error().message(), "document is from a newer Pellam Layout (format 5); please update");
}

TEST_F(PackageReading, EntryCountsUpToTheLimit) {
  const auto base = at("base.vellumtrove");
  testing::write_file(base, *save(doc_));
  // The limit itself loads and one entry more is refused. The error text below spells out both
  // counts, so it has to follow a change of k_max_entries.
  for (const std::uint64_t n : {limits::k_max_entries, limits::k_max_entries + 1}) {
    const auto out = at("many.vellumtrove");
    const auto made = testing::oracle(fmt::format("many {} {} {}", base.string(), n, out.string()));
    ASSERT_EQ(made.status, 0) << made.out;
    auto r = load(testing::read_file(out));
    if (n == limits::k_max_entries) {
      EXPECT_TRUE(r) << r.error().message();
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), FormatError::not_a_document("100001 entries (at most 100000)"));
    }
  }
}

// An entry belongs to an asset when its name is assets/, at most one plus sign and a decimal id
// that fits 64 bits; the extension plays no part. Of several such entries the last supplies the
// bytes.
TEST_F(PackageReading, AssetEntriesByIdTheLaterWinning) {
  const std::string id = std::to_string(asset_.value);
  struct Case {
    const char* what;
    std::vector<ZipEntry> entries;
    std::string bytes;
  };
  // 18446744073709551616 is one past the 64-bit maximum and must not wrap to 0. The id with a 0
  // appended stands after the good entry, so matching by prefix would let it win.
  const Case cases[] = {
      {"a plus sign is allowed, the later entry wins",
       {{asset_name(), "first"}, {"assets/+" + id + ".bin", "second"}}, "second"},
      {"the same name twice: the later",
       {{asset_name(), "first", "stored"}, {asset_name(), "second", "stored"}}, "second"},
      {"names that give no id are skipped",
       {{"assets/x" + id + ".png", "x"}, {"assets/sub/" + id + ".png", "sub"}, {"assets/.png", "dot"},
        {"assets/++" + id + ".png", "plus"}, {"assets/-" + id + ".png", "minus"}, {"assets/ " + id + ".png", "blank"},
        {"assets/18446744073709551616.png", "over"}, {"Assets/" + id + ".png", "case"}, {asset_name(), "kept"},
        {"assets/" + id + "0.png", "another id"}},
       "kept"},
      {"no extension", {{"assets/" + id, "bare"}}, "bare"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = load(package(R"({"version":2})", c.entries));
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(bytes_of_asset(r->document), c.bytes);
    EXPECT_TRUE(r->unreadable_assets.empty());
  }
}

// A declared size ends the load when it passes the entry's limit, but it does not decide how much
// of document.json is read: with 10 declared, the whole text still loads.
TEST_F(PackageReading, DeclaredSizesAreCheckedAndNeverTrusted) {
  const std::string json = stored_form(doc_);
  {
    SCOPED_TRACE("document.json declared far smaller than it is");
    auto r = load(package(R"({"version":2})", {{asset_name(), "bytes"}}, {{"document.json", 10}}));
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(bytes_of_asset(r->document), "bytes");
  }
  {
    SCOPED_TRACE("document.json declared at its limit is read for what it holds");
    // The limit is inclusive: a claim of exactly 1073741824 bytes passes, and the next block adds
    // one.
    auto r = load(package(R"({"version":2})", {{asset_name(), "bytes"}}, {{"document.json", limits::k_max_document_json_bytes}}));
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(bytes_of_asset(r->document), "bytes");
  }
  {
    SCOPED_TRACE("document.json declared one byte past its limit");
    auto r = load(package(R"({"version":2})", {}, {{"document.json", limits::k_max_document_json_bytes + 1}}));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), FormatError::archive_failure("document.json is larger than the 1073741824-byte limit (or the "
                                                      "archive is larger than 4294967296 bytes)"));
  }
  {
    SCOPED_TRACE("meta.json declared one byte past its limit ends the load, not read as version 1");
    // 268435457 is 256 MiB plus one. Falling back to version 1 here would load a version 2
    // document with the wrong paragraph setting.
    auto r = load(package(R"({"version":2})", {}, {{"meta.json", 268435457}}));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), FormatError::archive_failure("meta.json is larger than the 268435456-byte limit (or the "
                                                      "archive is larger than 4294967296 bytes)"));
  }
  {
    SCOPED_TRACE("an asset declared past its limit ends the load");
    auto r = load(package(R"({"version":2})", {{asset_name(), "bytes"}}, {{asset_name(), 1073741825}}));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), asset_name() + " is larger than the 1073741824-byte limit (or the archive is "
                                                  "larger than 4294967296 bytes)");
  }
  {
    SCOPED_TRACE("a stored asset declared larger than it is, within its limit: unreadable, listed");
    // 1000 bytes declared against 5 stored is a contradiction, but within the limit it costs this
    // asset its bytes and not the whole load.
    auto r = load(package(R"({"version":2})", {{asset_name(), "bytes", "stored"}}, {{asset_name(), 1000}}));
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_FALSE(r->document.assets->at(asset_)->has_bytes());
    EXPECT_EQ(r->unreadable_assets, std::vector<doc::AssetId>{asset_});
  }
}

// The record of entry `name` in the central directory.
std::size_t directory_record(std::span<const std::uint8_t> zip, std::string_view name) {
  // 46 bytes is the fixed part of a directory record, so the fixed fields read below lie inside
  // the archive.
  for (std::size_t at = 0; at + 46 <= zip.size(); ++at) {
    if (zip[at] != 'P' || zip[at + 1] != 'K' || zip[at + 2] != 1 || zip[at + 3] != 2) continue;
    // The name's length is two bytes at offset 28, low byte first: 13 and 0 for document.json. The
    // name itself follows the fixed part.
    const std::size_t len = zip[at + 28] | std::size_t(zip[at + 29]) << 8;
    if (text_of(zip.subspan(at + 46, len)) == name) return at;
  }
  ADD_FAILURE() << "no record of " << name;
  return 0;
}
// Writes v low byte first, as ZIP stores numbers: 0x01020304 becomes 04 03 02 01. The four bytes
// must lie within the archive.
void put_u32(Bytes& zip, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) zip[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Reverses put_u32. The casts come before the shifts because a byte would otherwise be shifted as
// a signed int, where a top byte of 128 or more reaches the sign bit.
std::uint32_t get_u32(std::span<const std::uint8_t> zip, std::size_t at) {
  return zip[at] | std::uint32_t(zip[at + 1]) << 8 | std::uint32_t(zip[at + 2]) << 16 | std::uint32_t(zip[at + 3]) << 24;
}

// Directory records that share data would inflate one kernel once per record: refused before
// anything is inflated.
TEST_F(PackageReading, EntriesSharingBytesAreRefusedBeforeAnyIsRead) {
  const auto second = place(doc_, "application/pdf", "");
  const std::string kernel(200'000, 'k');
  const std::string other_name = fmt::format("assets/{}.pdf", second.value);
  const Bytes made = package(R"({"version":2})", {{asset_name(), kernel}, {other_name, kernel}});
  const std::size_t first = directory_record(made, asset_name()), next = directory_record(made, other_name);
  Bytes same_offset = made;
  // Offset 42 of a record holds the place of the entry's own header. Copying it makes both records
  // name one stretch of data.
  put_u32(same_offset, next + 42, get_u32(made, first + 42));
  Bytes running_on = made;
  // Offset 20 is the compressed size. The two assets are written one after the other, so one byte
  // more reaches into the second one's header.
  put_u32(running_on, first + 20, get_u32(made, first + 20) + 1);
  Bytes doc_into_meta = made;
  // One byte past the start of meta.json's entry there is no header, hence the different error
  // text.
  put_u32(doc_into_meta, directory_record(made, "document.json") + 42,
          get_u32(made, directory_record(made, "meta.json") + 42) + 1);
  struct Case {
    const char* what;
    const Bytes& bytes;
    std::string detail;
  };
  const Case cases[] = {
      {"two records, one offset", same_offset,
       fmt::format("entries {} and {} share bytes of the archive", asset_name(), other_name)},
      {"compressed data one byte into the next header", running_on,
       fmt::format("entries {} and {} share bytes of the archive", asset_name(), other_name)},
      {"a record pointing inside another entry", doc_into_meta, "the record of document.json points at no entry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    package_detail::LoadCounts counts;
    auto r = package_detail::load_package(c.bytes, counts);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), FormatError::not_a_document(c.detail).message());
    // Zero covers meta.json too: the overlap check comes before even the version is read.
    EXPECT_EQ(counts.bytes_inflated, 0u);
  }
  // The unaltered archive has to load, or the refusals above could have another cause. Equal
  // kernels at separate offsets are allowed and end up in one buffer.
  package_detail::LoadCounts counts;
  auto r = package_detail::load_package(made, counts);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_TRUE(r->document.assets->at(asset_)->bytes.same_object(r->document.assets->at(second)->bytes));
}

// Each asset costs one hash of its bytes and no comparison when its content is new, however many
// share its size and sampled bytes; of several entries for one id only the last is read.
TEST_F(PackageReading, AssetsCostOneHashEachAndOnlyTheLastEntryOfAnIdIsRead) {
  constexpr std::size_t k_assets = 1000, k_size = 1000;
  std::vector<ZipEntry> entries;
  std::vector<doc::AssetId> ids = {asset_};
  // Starts at 1 because asset_ is already the first id. The assets need no bytes, just an id in
  // document.json for the entries to fill.
  for (std::size_t i = 1; i < k_assets; ++i) ids.push_back(place(doc_, "application/pdf", ""));
  for (std::size_t i = 0; i < k_assets; ++i) {
    std::string bytes(k_size, 'x');
    // Between the first and the middle sample, so every buffer samples alike.
    bytes[100] = static_cast<char>(i % 251);
    // Splitting i by 251 makes each pair of bytes unique: 999 gives 246 and 3. At 1000 bytes the
    // samples cover 0 to 63, 468 to 531 and 936 to 999, so neither byte is sampled.
    bytes[101] = static_cast<char>(i / 251);
    entries.push_back({fmt::format("assets/{}.bin", ids[i].value), bytes, "stored"});
  }
  // A twin of the first buffer, and an overridden entry for the second id.
  entries.push_back({fmt::format("assets/{}.bin", ids[2].value), entries[0].data, "stored"});
  // Stands in front of the second id's regular entry and so loses to it. It has to come after the
  // twin is made, since the insert shifts entries[0].
  entries.insert(entries.begin(), {fmt::format("assets/{}.bin", ids[1].value), std::string(50'000, 'o'), "stored"});
  const Bytes zip = package(R"({"version":2})", entries);
  package_detail::LoadCounts counts;
  auto r = package_detail::load_package(zip, counts);
  ASSERT_TRUE(r) << r.error().message();
  const auto& assets = *r->document.assets;
  EXPECT_TRUE(assets.at(ids[2])->bytes.same_object(assets.at(ids[0])->bytes));
  EXPECT_EQ(assets.at(ids[1])->bytes->size(), k_size);
  // 1000 ids with one entry read for each, 1000 bytes apiece. The twin adds nothing, because it
  // replaces the third id's own entry.
  EXPECT_EQ(counts.hashed_bytes, k_assets * k_size);
  EXPECT_EQ(counts.buffers_compared, 1u) << "only the twin meets a buffer of its hash";
  // {"version":2} is 13 characters. The mimetype entry is not in the count, while stored assets
  // are, although nothing in them is compressed.
  const std::uint64_t meta = 13, json = stored_form(doc_).size();
  EXPECT_EQ(counts.bytes_inflated, meta + json + k_assets * k_size) << "the overridden 50,000 bytes are not read";
}

// A weak hash makes buffers collide: a hash keeps the first four buffers, and a newcomer is
// compared with those alone.
TEST(BufferPool, ComparesANewcomerWithAtMostFourBuffersOfItsHash) {
  package_detail::BufferPool pool([](std::span<const std::uint8_t>) -> std::size_t { return 0; });
  // Byte 300 lies outside the samples of a 1000-byte buffer, so the buffers sample alike and the
  // constant hash decides.
  const auto buffer = [](int v) {
    Bytes b(1000, 0);
    b[300] = static_cast<std::uint8_t>(v);
    return b;
  };
  std::vector<base::Shared<Bytes>> kept;
  // Contents 0 to 3 fill the four places; 4 and 5 come back as buffers of their own that the pool
  // does not offer again.
  for (int v = 0; v < 6; ++v) kept.push_back(pool.intern(buffer(v)));
  for (int v = 1; v < 6; ++v) EXPECT_FALSE(kept[v].same_object(kept[0]));
  for (int v = 0; v < 6; ++v) {
    const std::uint64_t before = pool.buffers_compared();
    const bool same = pool.intern(buffer(v)).same_object(kept[static_cast<std::size_t>(v)]);
    // Past the fourth, equal contents stop sharing. That costs memory but never gives an asset the
    // bytes of another.
    EXPECT_EQ(same, v < 4) << v;
    EXPECT_LE(pool.buffers_compared() - before, 4u);
  }
}

TEST_F(PackageReading, DamagedAssetsLoadWithoutBytesAndAreListed) {
  const auto other = place(doc_, "application/pdf", std::string(3000, 'p'));
  Bytes saved = *save(doc_);
  // A PNG is stored uncompressed, so the flipped bit changes a content byte and the entry's
  // checksum is what shows it.
  saved[testing::entry_data_offset(saved, asset_name()) + 2] ^= 0x01;
  auto r = load(saved);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_FALSE(r->document.assets->at(asset_)->has_bytes());
  EXPECT_EQ(r->unreadable_assets, std::vector<doc::AssetId>{asset_});
  EXPECT_EQ(r->document.assets->at(other)->bytes->size(), 3000u);

  // A method other than stored and DEFLATE is unreadable too, though the ZIP library inflates it.
  auto bz = load(package(R"({"version":2})", {{asset_name(), "bzip2 bytes", "bzip2"}}));
  ASSERT_TRUE(bz) << bz.error().message();
  EXPECT_EQ(bz->unreadable_assets, std::vector<doc::AssetId>{asset_});
  // A later readable entry for the same id fills it.
  auto mended = load(package(R"({"version":2})", {{asset_name(), "bz", "bzip2"}, {asset_name("bin"), "good"}}));
  ASSERT_TRUE(mended);
  EXPECT_TRUE(mended->unreadable_assets.empty());
  EXPECT_EQ(bytes_of_asset(mended->document), "good");
}

TEST_F(PackageReading, RefusalsAsNotADocument) {
  Bytes flipped = *save(doc_);
  // The flipped bit lands inside the compressed data. The entry is still listed, yet the error
  // says missing, because unreadable and absent get the same text.
  flipped[testing::entry_data_offset(flipped, "document.json") + 20] ^= 0x10;
  doc::Document behind = doc_;
  // Puts next_id no higher than ids already in use, so the JSON is well formed and the model's
  // check has to refuse it.
  behind.next_id = 1;
  // substr(1) drops the opening brace, so a second title stands in front of the object's own
  // fields.
  const std::string repeated = "{\"title\": \"x\"," + stored_form(doc_).substr(1);
  struct Case {
    const char* what;
    Bytes bytes;
    // Empty where the wording is left open; then the kind and a non-empty detail are what is
    // checked.
    std::string message;
  };
  const Case cases[] = {
      {"document.json damaged", flipped, "not a Pellam Layout document: missing document.json"},
      {"document.json of an unknown method",
       python_zip(dir_, {{"mimetype", std::string(k_media_type), "stored"}, {"document.json", stored_form(doc_), "bzip2"}}),
       "not a Pellam Layout document: missing document.json"},
      {"no document.json", python_zip(dir_, {{"mimetype", std::string(k_media_type), "stored"}}),
       "not a Pellam Layout document: missing document.json"},
      {"document.json not JSON", python_zip(dir_, {{"document.json", "{\"title\":"}}), ""},
      {"document.json repeating a key", python_zip(dir_, {{"document.json", repeated}}),
       "not a Pellam Layout document: duplicate field `title` at /title"},
      {"the single-file form repeating a key", bytes_of(repeated),
       "not a Pellam Layout document: duplicate field `title` at /title"},
      {"a model that fails its check",
       python_zip(dir_, {{"document.json", std::string(doc::write_document(behind).value_or(""))}}), ""},
      {"PK and no directory", bytes_of("PK\x03\x04 and nothing else of a ZIP"), ""},
      {"not JSON either", bytes_of("\x89PNG\r\n"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = load(c.bytes);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, FormatErrorKind::not_a_document);
    if (!c.message.empty()) {
      EXPECT_EQ(r.error().message(), c.message);
    }
    EXPECT_FALSE(r.error().detail.empty());
  }
}

TEST_F(PackageReading, TheSingleFileFormFillsAssetsFromBase64AndIsVersionOne) {
  const std::string id = std::to_string(asset_.value);
  doc::Document without_bytes = doc_;
  without_bytes.assets.make_mut().set_bytes(asset_, base::Shared<doc::Bytes>());
  // The two bytes above ASCII put slashes in the base64 text, c2luZ2xl//4gZmlsZQ==, and a length
  // of 13 leaves two padding signs. The other form becomes c2luZ2xl__4gZmlsZQ, so the changed
  // alphabet and the missing padding are both tried.
  const std::string raw = "single\xff\xfe file";
  const std::string standard = base::base64::encode(raw);
  std::string url_safe = standard;
  for (char& ch : url_safe) ch = ch == '+' ? '-' : ch == '/' ? '_' : ch;
  while (url_safe.ends_with('=')) url_safe.pop_back();
  struct Case {
    const char* what;
    base::json::Value asset_data;
    std::string bytes;
  };
  // A key that is no id, an id the document lacks and a value that is no string leave the asset
  // empty without failing the load.
  const Case cases[] = {
      {"standard alphabet", {{id, standard}}, raw},
      {"URL-safe without padding", {{id, url_safe}}, raw},
      {"a plus sign", {{"+" + id, standard}}, raw},
      {"names and values that give nothing", {{id + "x", standard}, {"99999", standard}}, ""},
      {"a number", {{id, 42}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    base::json::Value v = *doc::document_value(without_bytes);
    v["assetData"] = c.asset_data;
    auto r = load(bytes_of(v.dump()));
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(bytes_of_asset(r->document), c.bytes);
    // This form carries no meta.json entry, so it is read as version 1 whatever its assets hold.
    ASSERT_NE(keep_all_lines(r->document), nullptr);
    EXPECT_TRUE(*keep_all_lines(r->document));
  }
}

}  // namespace
}  // namespace vt::format
