/*
 * Saves documents and checks the archives that come out, or the reason a save is refused.
 * PackageLayout has Python, zipinfo and 7z read the file, so the layout is judged by other
 * programs; the PackageWriter tests list entries with the project's own Archive instead. Expected
 * names are built from the ids place() returns, and an unused and an empty asset are placed as
 * well to show that they get no entry. Size limits are tried on bare numbers through refuse_sizes.
 */
#include <cmath>
#include <limits>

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
using testing::sample_document;
using testing::text_of;

constexpr std::string_view k_eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n";

// One archive member as Python reports it: data is already decompressed, and method is a word such
// as stored or deflated.
struct Entry {
  std::string name;
  std::string method;
  Bytes data;
};

class PackageLayout : public testing::ScratchFolder {
 protected:
  // The archive as Python's zipfile reads it; checks testzip() and the 1980 date of every entry.
  std::vector<Entry> python_entries(const Bytes& package) {
    const auto path = at("doc.vellumtrove");
    testing::write_file(path, package);
    const auto r = testing::oracle("inspect " + path.string());
    EXPECT_EQ(r.status, 0) << r.out;
    auto v = base::json::parse(r.out);
    EXPECT_TRUE(v) << r.out;
    // The EXPECT above does not stop the function, so it returns here; the caller's ASSERT on the
    // number of entries then ends the test.
    if (!v) return {};
    // testzip() names the first member that fails its check, so null means that all of them read
    // back.
    EXPECT_TRUE((*v)["testzip"].is_null()) << r.out;
    std::vector<Entry> out;
    for (const auto& e : (*v)["entries"]) {
      // A fixed date keeps the clock out of the file; saving equal documents to equal bytes
      // depends on it.
      EXPECT_EQ(e["date_time"], base::json::Value::parse("[1980,1,1,0,0,0]")) << e["name"];
      // The script sends contents as base64 because a JSON string cannot hold arbitrary bytes.
      out.push_back({e["name"].get<std::string>(), e["method"].get<std::string>(),
                     *base::base64::decode(e["data"].get<std::string>())});
      if (out.size() == 1) {
        // The media type is found without the directory: 30 + 8 + the extra field's length.
        EXPECT_EQ(e["header_offset"], 0);
        const std::size_t at = 38 + e["local_extra"].get<std::size_t>();
        EXPECT_EQ(text_of(std::span(package).subspan(at, k_media_type.size())), k_media_type);
      }
    }
    return out;
  }
};

TEST_F(PackageLayout, EntriesInOrderWithTheirMethodsAsPythonReadsThem) {
  doc::Document d = sample_document();
  const auto png = place(d, "image/png", "\x89PNG one");
  const auto eps = place(d, "application/postscript", k_eps);
  const auto shouting = place(d, "IMAGE/PNG", "not quite png");
  const auto jpeg = place(d, "image/jpeg", "\xFF\xD8\xFF jpeg");
  const auto gif = place(d, "image/gif", "GIF89a used");
  const auto webp = place(d, "image/webp", "RIFF webp");
  const auto tiff = place(d, "image/tiff", "II* tiff");
  place(d, "image/jpeg", "");                     // no bytes: no entry
  place(d, "image/gif", "GIF89a unused", true);   // nothing uses it: dropped
  const Bytes preview = bytes_of("\x89PNG preview");
  const std::string before = *doc::write_document(d);

  auto saved = save_with_preview(d, preview);
  ASSERT_TRUE(saved) << saved.error().message();
  const auto entries = python_entries(*saved);

  doc::Document compacted = d;
  compacted.compact_assets();
  // Four fixed entries come first, then the assets in order of id. PNG, JPEG, GIF and WebP are
  // stored; EPS, TIFF and the capitalised type that falls to .bin are deflated. An entry for the
  // empty or the unused asset would raise the count past 11.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"mimetype", "stored"},
      {"meta.json", "deflated"},
      {"preview.png", "stored"},
      {"document.json", "deflated"},
      {fmt::format("assets/{}.png", png.value), "stored"},
      {fmt::format("assets/{}.eps", eps.value), "deflated"},
      {fmt::format("assets/{}.bin", shouting.value), "deflated"},
      {fmt::format("assets/{}.jpg", jpeg.value), "stored"},
      {fmt::format("assets/{}.gif", gif.value), "stored"},
      {fmt::format("assets/{}.webp", webp.value), "stored"},
      {fmt::format("assets/{}.tif", tiff.value), "deflated"},
  };
  ASSERT_EQ(entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(entries[i].name, expected[i].first);
    EXPECT_EQ(entries[i].method, expected[i].second) << entries[i].name;
  }
  // Spelled out instead of using k_media_type, so a change of the constant shows as a change of
  // format. The next line pins the generator text and version 3 in the same way.
  EXPECT_EQ(text_of(entries[0].data), "application/vnd.vellumtrove+zip");
  EXPECT_EQ(text_of(entries[1].data), R"({"format":"vellumtrove","generator":"Pellam Layout 0.14.0","version":3})");
  EXPECT_EQ(entries[2].data, preview);
  EXPECT_EQ(text_of(entries[3].data), *doc::write_document(compacted));
  EXPECT_EQ(text_of(entries[4].data), "\x89PNG one");
  EXPECT_EQ(text_of(entries[5].data), k_eps);
  EXPECT_EQ(*doc::write_document(d), before) << "the caller's document changed";
  EXPECT_TRUE(starts_vellumtrove(*saved));
  EXPECT_TRUE(is_vellumtrove(*saved));
}

TEST_F(PackageLayout, ZipinfoAnd7zAcceptThePackage) {
  doc::Document d = sample_document();
  place(d, "image/jpeg", "\xFF\xD8\xFF jpeg");
  place(d, "application/pdf", "%PDF-1.4 pdf");
  auto saved = save_with_preview(d, bytes_of("png"));
  ASSERT_TRUE(saved);
  const auto path = at("doc.vellumtrove");
  testing::write_file(path, *saved);
  const auto info = testing::run("zipinfo -v " + path.string());
  EXPECT_EQ(info.status, 0) << info.out;
  // Finding the text once proves it for at least one entry; python_entries is what checks the date
  // of each.
  EXPECT_NE(info.out.find("compression method:                             none (stored)"), std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("file last modified on (DOS date/time):          1980 Jan 1 00:00:00"), std::string::npos)
      << info.out;
  EXPECT_EQ(info.out.find("error"), std::string::npos) << info.out;
  const auto seven = testing::run("7z t " + path.string());
  EXPECT_EQ(seven.status, 0) << seven.out;
  EXPECT_NE(seven.out.find("Everything is Ok"), std::string::npos) << seven.out;
}

// Saves a copy as well, so output that depended on more than the document's content, such as an
// address in memory, could show up as a difference.
TEST(PackageWriter, EqualDocumentsSaveByteForByteEqual) {
  doc::Document d = sample_document();
  place(d, "image/png", "png bytes");
  place(d, "application/octet-stream", std::string(5000, 'x'));
  const doc::Document copy = d;
  auto a = save(d);
  auto b = save(copy);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
}

// The entries our own reader lists, by name, with the version meta.json names.
struct Listing {
  std::vector<std::string> names;
  std::string meta;
};
Listing list(const Bytes& package) {
  Listing l;
  auto archive = Archive::open(package);
  EXPECT_TRUE(archive);
  if (!archive) return l;
  for (std::uint64_t i = 0; i < archive->entry_count(); ++i) l.names.emplace_back(*archive->entry_name(i));
  std::uint64_t budget = limits::k_max_load_bytes;
  // An error and an absent entry both leave meta empty, which then fails the comparison in the
  // test.
  if (auto meta = read_entry(*archive, "meta.json", limits::k_max_meta_bytes, budget); meta && *meta)
    l.meta = text_of(**meta);
  return l;
}

TEST(PackageWriter, EntriesFollowTheDocumentsAssets) {
  {
    SCOPED_TRACE("no assets, no preview: three entries");
    const auto l = list(*save(sample_document()));
    EXPECT_EQ(l.names, (std::vector<std::string>{"mimetype", "meta.json", "document.json"}));
    EXPECT_EQ(l.meta, R"({"format":"vellumtrove","generator":"Pellam Layout 0.14.0","version":2})");
  }
  {
    SCOPED_TRACE("an empty preview is still an entry");
    // An empty span is a preview of zero bytes and differs from having none, which is what save()
    // in the block above gives.
    auto saved = save_with_preview(sample_document(), std::span<const std::uint8_t>());
    ASSERT_TRUE(saved);
    auto archive = Archive::open(*saved);
    std::uint64_t budget = limits::k_max_load_bytes;
    auto preview = read_entry(*archive, "preview.png", limits::k_max_preview_bytes, budget);
    ASSERT_TRUE(preview && *preview);
    EXPECT_TRUE((*preview)->empty());
  }
  {
    SCOPED_TRACE("ids in ascending order: 3 before 12");
    doc::Document d = sample_document();
    // Gives the asset an id of two digits. As text 12 sorts before 3, so the order expected below
    // needs ids compared as numbers.
    d.next_id = 11;
    const auto twelve = place(d, "image/png", "twelve");
    d.next_id = std::max<std::uint64_t>(d.next_id, 2);
    // place() would hand out the next id, so asset 3 is put in by hand. It goes in after the
    // larger one, so insertion order cannot give the expected result either.
    doc::Asset three;
    three.id = doc::AssetId{3};
    three.mime = "image/png";
    three.bytes = base::Shared<doc::Bytes>(bytes_of("three"));
    d.assets.make_mut().insert_or_assign(three.id, base::Shared<doc::Asset>(three));
    // Saving drops assets that nothing uses, so an item has to refer to asset 3.
    doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle, {});
    doc::Graphic g;
    g.asset = three.id;
    item.content.kind = g;
    ASSERT_TRUE(d.insert_item(doc::SpreadRef::doc_spread(0), std::move(item)));
    const auto l = list(*save(d));
    ASSERT_EQ(l.names.size(), 5u);
    EXPECT_EQ(l.names[3], "assets/3.png");
    EXPECT_EQ(l.names[4], fmt::format("assets/{}.png", twelve.value));
  }
  {
    SCOPED_TRACE("graphic-layer options beside an EPS asset: version 4");
    doc::Document d = sample_document();
    place(d, "application/postscript", k_eps);
    const auto pdf = place(d, "application/pdf", "%PDF");
    // One option on the PDF's item is enough to raise the whole package to version 4.
    d.update_items_where([&](const doc::Item& i) { return i.graphic() && i.graphic()->asset == pdf; },
                         [](doc::Item& i) { i.extras.make_mut().pdf_layer_override = true; });
    EXPECT_EQ(list(*save(d)).meta, R"({"format":"vellumtrove","generator":"Pellam Layout 0.14.0","version":4})");
  }
}

// Upper case or a trailing space is enough to miss a type, and an unmatched or empty one falls
// back to bin.
TEST(PackageWriter, ExtensionsByMediaTypeByteForByte) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"image/png", "png"},       {"image/gif", "gif"},           {"image/jpeg", "jpg"}, {"image/webp", "webp"},
      {"image/tiff", "tif"},      {"image/svg+xml", "svg"},       {"application/pdf", "pdf"},
      {"application/postscript", "eps"}, {"IMAGE/PNG", "bin"},    {"image/png ", "bin"}, {"", "bin"},
  };
  for (const auto& [mime, ext] : cases) EXPECT_EQ(ext_for(mime), ext) << mime;
}

TEST(PackageWriter, RefusesWhatTheReaderWouldRefuseNamingIt) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  {
    SCOPED_TRACE("item geometry that is not finite");
    doc::Document d = sample_document();
    place(d, "image/png", "png");
    // Ends as the id of the last item visited, and the expected error names that one.
    doc::ItemId bad{};
    d.update_items_where([](const doc::Item&) { return true; },
                         [&](doc::Item& i) {
                           i.xf = geom::Affine::translate({nan, 0});
                           bad = i.id;
                         });
    auto r = save(d);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), FormatError::cannot_save(
                             fmt::format("object {} has a position or size that is not a finite number", bad.value)));
  }
  {
    SCOPED_TRACE("a number that is not finite outside item geometry: the model's text, not an archive failure");
    doc::Document d = sample_document();
    // Bleed lies outside the items, so the refusal comes from the model's writer; its text names
    // the field and must arrive unchanged.
    d.settings.bleed[2] = std::numeric_limits<double>::infinity();
    auto r = save(d);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, FormatErrorKind::cannot_save);
    EXPECT_EQ(r.error().message(), doc::write_document(d).error().message());
    EXPECT_NE(r.error().message().find("bleed"), std::string::npos) << r.error().message();
  }
  {
    SCOPED_TRACE("groups nested past the reader's nesting limit");
    doc::Document d = sample_document();
    // Built from the inside out: each pass wraps the current item in a new group. A group takes
    // more than one level of JSON, which is how 100 of them pass the limit of 256.
    doc::Item inner = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle, {});
    for (int i = 0; i < 100; ++i) {
      doc::Item group = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::group, {});
      group.content.kind = doc::Content::Group{{base::Shared<doc::Item>(inner)}};
      inner = std::move(group);
    }
    // The model accepts the nesting, so the refusal tested is that of saving.
    ASSERT_TRUE(d.insert_item(doc::SpreadRef::doc_spread(0), inner));
    auto r = save(d);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, FormatErrorKind::cannot_save);
    // The model's writer refuses it first, naming the path; the package passes that text on.
    EXPECT_EQ(r.error().message(), doc::write_document(d).error().message());
    EXPECT_NE(r.error().message().find("nests deeper than 256 levels"), std::string::npos) << r.error().message();
  }
}

// refuse_sizes works on byte counts alone, so limits of gigabytes are tried without holding such
// data.
TEST(PackageWriter, SizeLimitsAtAndPastEach) {
  using package_detail::StoredSizes;
  constexpr std::uint64_t GiB = std::uint64_t{1} << 30;
  struct Case {
    const char* what;
    std::uint64_t document_json;
    std::vector<StoredSizes::AssetSize> assets;
    std::optional<std::string> refusal;
  };
  const auto asset = [](std::uint64_t id, std::uint64_t bytes) { return StoredSizes::AssetSize{doc::AssetId{id}, bytes}; };
  // With three other entries, 99997 assets reach 100000 and 99998 give 100001. The repeated id
  // does not matter here, since the number of assets is what is tested.
  std::vector<StoredSizes::AssetSize> many(limits::k_max_entries - 3, asset(1, 1));
  std::vector<StoredSizes::AssetSize> too_many(limits::k_max_entries - 2, asset(1, 1));
  // In the whole-document cases, 40 bytes of meta.json, 60 of document.json and four assets
  // totalling 4 GiB less 100 make exactly 4294967296. One byte more is refused, and the text names
  // the asset that crosses the limit.
  const Case cases[] = {
      {"document.json at its limit", GiB, {}, std::nullopt},
      {"document.json past it", GiB + 1, {}, "document.json would hold 1073741825 bytes, more than the 1073741824-byte limit"},
      {"an asset at its limit", 100, {asset(7, GiB)}, std::nullopt},
      {"an asset past it", 100, {asset(7, GiB + 1)},
       "asset 7 holds 1073741825 bytes, more than the 1073741824-byte limit for one asset"},
      {"the whole at the load's budget", 60, {asset(1, GiB), asset(2, GiB), asset(3, GiB), asset(4, GiB - 100)},
       std::nullopt},
      {"the whole one byte past it", 60, {asset(1, GiB), asset(2, GiB), asset(3, GiB), asset(4, GiB - 99)},
       "asset 4 brings the document to 4294967297 bytes, more than the 4294967296-byte limit for a whole document"},
      {"entries at the limit", 100, many, std::nullopt},
      {"one entry more", 100, too_many, "99998 assets would make 100001 entries, more than the 100000 a document file may hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // meta.json counts against the load's budget with document.json and the assets.
    const StoredSizes sizes{.meta = 40, .document_json = c.document_json, .other_entries = 3, .assets = c.assets};
    // An empty optional means the sizes are accepted; otherwise it holds the error text.
    EXPECT_EQ(package_detail::refuse_sizes(sizes), c.refusal);
  }
  // A preview is one more entry.
  const StoredSizes with_preview{.meta = 40, .document_json = 10, .other_entries = 4, .assets = many};
  // The same 99997 assets passed with three other entries; with the preview as a fourth they make
  // 100001.
  EXPECT_TRUE(package_detail::refuse_sizes(with_preview));
}

}  // namespace
}  // namespace vt::format
