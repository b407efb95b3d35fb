/*
 * Exercises listing the layers of a PDF, hiding some by appending an update to the file, and the
 * cache and placed-page drawing that rest on that. The tests build small PDFs as text, patch them,
 * and judge the outcome by exact bytes, by qpdf, and by pixels drawn with mutool, pdftoppm and the
 * program's own rasteriser. Some append cross-reference sections by hand to reach the cases where
 * patching must be refused. The cache tests supply their own patch function and count its calls,
 * so a rise in the count means a miss.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "base/log.h"
#include "render/pdf_layers.h"
#include "render/pdf_raster.h"
#include "render/tests/pdf_oracles.h"

namespace vt::render {
namespace {

using test_pdf::layered_pdf;
using test_pdf::to_bytes;
using test_pdf::to_string;

// Searches from the end because each appended section brings its own startxref, and the last one
// belongs to the newest section. The keyword has 9 letters and a newline follows it, so the number
// begins 10 characters on; stoul stops at the first character that is no digit.
std::size_t startxref_of(const std::string& pdf) {
  const auto at = pdf.rfind("startxref");
  return std::stoul(pdf.substr(at + 10));
}

// Wraps pdf_hide_layers so that the tests can search and compare its result as text. An empty
// optional means that the patch was refused, which several tests expect.
std::optional<std::string> hide(const std::string& pdf, const std::vector<std::string>& names) {
  const auto out = pdf_hide_layers(to_bytes(pdf), names);
  if (!out) return std::nullopt;
  return to_string(*out);
}

// Which of the three marks show at 72 dpi, drawn by a reference tool.
struct Shown {
  bool red, blue, bar;
  friend bool operator==(const Shown&, const Shown&) = default;
};
// Samples one pixel inside each mark of layered_pdf, drawn at one pixel a point with rows counted
// from the top. Row 95 of 100 lies about 5 pt above the bottom edge, inside the 10 pt bar. An
// image that a tool failed to draw gives three falses, which no case here expects, because the bar
// belongs to no layer and must show each time.
Shown shown_in(const test_pdf::Rgb& img) {
  if (img.px.empty()) return {false, false, false};
  return {img.at(50, 40) == std::array<int, 3>{255, 0, 0}, img.at(150, 40) == std::array<int, 3>{0, 0, 255},
          img.at(100, 95) == std::array<int, 3>{0, 0, 0}};
}

TEST(PdfLayersTest, ListsGroupsWithTheirDefaultVisibility) {
  struct Case {
    std::string d;
    std::vector<PdfLayer> layers;
  };
  // Object 5 is Red and object 6 is Blue. The base state applies first and the ON or OFF list then
  // overrides it: with base OFF and ON [5 0 R], Red is on and Blue stays off. Without a base
  // state, or without any default configuration, groups start on.
  const std::vector<Case> cases = {
      {"<< /BaseState /OFF /ON [5 0 R] >>", {{"Red", true}, {"Blue", false}}},
      {"<< /OFF [6 0 R] >>", {{"Red", true}, {"Blue", false}}},
      {"<< /BaseState /ON /OFF [5 0 R 6 0 R] >>", {{"Red", false}, {"Blue", false}}},
      {"", {{"Red", true}, {"Blue", true}}},
      // Entries that are not references are skipped.
      {"<< /BaseState /OFF /ON [5 0 R 42] >>", {{"Red", true}, {"Blue", false}}},
  };
  for (const auto& c : cases) EXPECT_EQ(pdf_layers(to_bytes(layered_pdf(c.d))), c.layers) << c.d;
  // A file without groups and bytes that are no PDF both give an empty list, so a caller can't
  // tell the two apart from this result.
  EXPECT_TRUE(pdf_layers(to_bytes(test_pdf::one_page("0 0 1 1 re f"))).empty());
  EXPECT_TRUE(pdf_layers(to_bytes("garbage")).empty());
}

TEST(PdfLayersTest, TheUpdateIsWrittenToTheByte) {
  const std::string pdf = layered_pdf();
  const auto out = hide(pdf, {"Red"});
  ASSERT_TRUE(out);
  // Only the three visibility keys are rewritten: the old base state and ON list are dropped,
  // /Order stays where it was, and the new keys follow it. Base ON with Red in the OFF list leaves
  // Blue on, although the original had it off.
  const std::string catalog =
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R] /D << /Order [5 0 R 6 0 R] /BaseState /ON "
      "/ON [] /OFF [5 0 R ] >> >> >>";
  // The update begins with a newline, so the new catalog object starts one byte past the old end
  // of the file.
  const std::size_t c = pdf.size() + 1;
  // The table starts right after the object, so its offset is the object's offset plus the lengths
  // of the header line, the catalog text and the endobj line. The final startxref must hold this
  // number.
  const std::size_t x = c + std::string("1 0 obj\n").size() + catalog.size() + std::string("\nendobj\n").size();
  // The original bytes come first and unchanged, so the offsets in the older table still hold. The
  // new table has one entry, for object 1, exactly 20 bytes long: ten digits of offset, the
  // generation, the letter n and a two-byte line end. Size stays 7, since no object number is
  // added to 0 to 6.
  const std::string expected = pdf + "\n1 0 obj\n" + catalog + "\nendobj\nxref\n1 1\n" + fmt::format("{:010}", c) +
                               " 00000 n\r\ntrailer\n" +
                               fmt::format("<< /Size 7 /Root 1 0 R /Prev {} >>", startxref_of(pdf)) +
                               fmt::format("\nstartxref\n{}\n%%EOF\n", x);
  EXPECT_EQ(*out, expected);
  EXPECT_TRUE(test_pdf::qpdf_check(*out));
  const test_pdf::TempFile file(*out);
  // Asks a second reader which offset it resolves for object 1; it must be the new catalog and not
  // the old one, which is still in the file.
  const auto xref = test_tools::command_output(fmt::format("qpdf --show-xref {} 2>&1", file.path()));
  EXPECT_NE(xref.find(fmt::format("1/0: uncompressed; offset = {}", c)), std::string::npos) << xref;
}

TEST(PdfLayersTest, PatchedFilesShowExactlyTheLayersLeftOn) {
  // Classic table, then the same file with object streams (the catalog inside one, a
  // cross-reference stream as the newest section).
  const std::string classic = layered_pdf();
  const std::string streams = test_pdf::qpdf(classic, "--object-streams=generate");
  ASSERT_FALSE(streams.empty());
  ASSERT_TRUE(test_pdf::qpdf_check(streams));
  for (const auto& [name, pdf] : {std::pair{"classic", classic}, std::pair{"streams", streams}}) {
    struct Case {
      std::vector<std::string> hidden;
      Shown shown;
    };
    // Hiding nothing switches every group on, whatever the default was.
    const std::vector<Case> cases = {{{}, {true, true, true}},
                                     {{"Red"}, {false, true, true}},
                                     {{"Blue"}, {true, false, true}},
                                     {{"Red", "Blue", "Nothing"}, {false, false, true}}};
    // A name that matches no group, such as "Nothing", is ignored and doesn't make the patch fail.
    for (const auto& c : cases) {
      const auto out = hide(pdf, c.hidden);
      ASSERT_TRUE(out) << name;
      EXPECT_TRUE(test_pdf::qpdf_check(*out)) << name;
      EXPECT_EQ(shown_in(test_pdf::mutool_ppm(*out, 72)), c.shown) << name << " " << c.hidden.size();
      EXPECT_EQ(shown_in(test_pdf::pdftoppm_ppm(*out, 72)), c.shown) << name << " " << c.hidden.size();
      // The page is 200 pt wide, so a longest side of 200 px gives one pixel a point, and shown_in
      // can sample the same places as in the 72 dpi pictures.
      const auto ours = render_pdf_raster(to_bytes(*out), 0, 200);
      ASSERT_TRUE(ours);
      EXPECT_EQ(shown_in(test_pdf::over_white(std::vector<std::uint8_t>(ours->bytes().begin(), ours->bytes().end()),
                                              ours->width, ours->height)),
                c.shown);
    }
  }
  // The stream dictionary became a plain trailer pointing back at the stream.
  const auto out = hide(streams, {"Red"});
  ASSERT_TRUE(out);
  const auto trailer = trailer_at(*out, startxref_of(*out));
  ASSERT_TRUE(trailer);
  // These keys describe the cross-reference stream's own data. The appended section is a plain
  // table, so carrying them over would describe a stream that isn't there.
  for (const char* gone : {"Type", "Length", "Filter", "DecodeParms", "W", "Index"})
    EXPECT_FALSE(dict_value(*trailer, gone)) << gone;
  // Prev must lead to the old stream, since the new table lists just the replaced catalog and the
  // other objects are found through the older section.
  EXPECT_EQ(dict_value(*trailer, "Prev"), fmt::format("{}", startxref_of(streams)));
}

TEST(PdfLayersTest, SharedNamesAndAMissingDefaultConfiguration) {
  test_pdf::Builder b;
  b.add("<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [4 0 R 5 0 R 6 0 R] >> >>");
  b.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
  b.add("<< /Type /OCG /Name (Twin) >>");
  b.add("<< /Type /OCG /Name (Other) >>");
  b.add("<< /Type /OCG /Name (Twin) >>");
  // Groups are matched by name, and objects 4 and 6 are both called Twin, so one requested name
  // hides two groups.
  const auto out = hide(b.build(1), {"Twin"});
  ASSERT_TRUE(out);
  // The catalog has no /D, so a whole default configuration is added after /OCGs, with both twins
  // in the OFF list.
  EXPECT_NE(out->find("/OCProperties << /OCGs [4 0 R 5 0 R 6 0 R] /D << /BaseState /ON /ON [] /OFF [4 0 R 6 0 R ] >> >>"),
            std::string::npos);
  EXPECT_EQ(pdf_layers(to_bytes(*out)), (std::vector<PdfLayer>{{"Twin", false}, {"Other", true}, {"Twin", false}}));
}

// Sections appended by hand: each a table with no entries whose trailer says `entries`.
std::string with_sections(const std::string& pdf, const std::vector<std::string>& entries) {
  std::string out = pdf;
  // Each new section points back at the one before it, beginning with the newest section of the
  // original file.
  std::size_t prev = startxref_of(pdf);
  for (const auto& e : entries) {
    // The section's text is appended exactly here, so the current length is the offset of its xref
    // keyword and serves as its startxref. The sections have no entries, so objects are still
    // found through the original table.
    const std::size_t x = out.size();
    out += fmt::format("xref\n0 0\ntrailer\n<< /Size 7 /Root 1 0 R /Prev {} {} >>\nstartxref\n{}\n%%EOF\n", prev, e, x);
    prev = x;
  }
  return out;
}

TEST(PdfLayersTest, TheChainOfSectionsDecidesWhetherToPatch) {
  const std::string pdf = layered_pdf();
  struct Case {
    std::string name, file;
    bool patched;
  };
  std::string looped = pdf;
  {
    // A section whose Prev is itself.
    const std::size_t x = looped.size();
    looped += fmt::format("xref\n0 0\ntrailer\n<< /Size 7 /Root 1 0 R /Prev {} >>\nstartxref\n{}\n%%EOF\n", x, x);
  }
  // The original file counts as one section, so 31 more make 32, which is accepted, and 32 more
  // make 33, which is refused. A null Encrypt counts as absent, while a reference there refuses
  // the patch.
  const std::vector<Case> cases = {
      {"31 more sections: 32 in all", with_sections(pdf, std::vector<std::string>(31, "")), true},
      {"32 more sections: a 33rd", with_sections(pdf, std::vector<std::string>(32, "")), false},
      {"Encrypt null", with_sections(pdf, {"/Encrypt null"}), true},
      {"Encrypt", with_sections(pdf, {"/Encrypt 9 0 R"}), false},
      {"XRefStm", with_sections(pdf, {"/XRefStm 100"}), false},
      {"loop", looped, false},
  };
  for (const auto& c : cases) EXPECT_EQ(hide(c.file, {"Red"}).has_value(), c.patched) << c.name;
  // A Prev that is no unsigned integer.
  std::string bad = pdf;
  const std::size_t x = bad.size();
  bad += fmt::format("xref\n0 0\ntrailer\n<< /Size 7 /Root 1 0 R /Prev -5 >>\nstartxref\n{}\n%%EOF\n", x);
  EXPECT_FALSE(hide(bad, {"Red"}));
  // Size not above the catalog's number.
  std::string small = pdf;
  const std::size_t y = small.size();
  small += fmt::format("xref\n0 0\ntrailer\n<< /Size 1 /Root 1 0 R /Prev {} >>\nstartxref\n{}\n%%EOF\n", startxref_of(pdf), y);
  EXPECT_FALSE(hide(small, {"Red"}));
  // A cross-reference stream the reader cannot decode: it rebuilds the table from the objects,
  // would rebuild it again around the update and keep the old catalog, so nothing is returned.
  std::string broken = test_pdf::qpdf(pdf, "--object-streams=generate");
  const auto xref_dict = broken.find("/Type /XRef");
  ASSERT_NE(xref_dict, std::string::npos);
  // The search starts at the cross-reference stream's dictionary so that the filter of an earlier
  // stream isn't changed instead. The replacement has the same 12 characters, which keeps the
  // offsets in the file valid.
  const auto filter = broken.find("/FlateDecode", xref_dict);
  ASSERT_NE(filter, std::string::npos);
  broken.replace(filter, 12, "/FlateDecodX");
  // Reading still succeeds through the rebuilt table, so the refusal on the next check comes from
  // patching and not from a file that can't be read.
  EXPECT_EQ(pdf_layers(to_bytes(broken)).size(), 2u);
  EXPECT_FALSE(hide(broken, {"Red"}));
  // Encrypted by qpdf: never patched.
  const std::string encrypted = test_pdf::qpdf(pdf, "--encrypt '' owner 256 --");
  ASSERT_FALSE(encrypted.empty());
  ASSERT_TRUE(test_pdf::qpdf_check(encrypted));
  EXPECT_FALSE(hide(encrypted, {"Red"}));
}

TEST(PdfLayersTest, TrailersAndDictionaries) {
  struct TrailerCase {
    std::string text;
    std::optional<std::string> trailer;
  };
  // The accepted tables cover both line ends of a 20-byte entry, CR LF and space LF, a comment
  // before xref, several subsections, and a dictionary that touches the trailer keyword. For a
  // cross-reference stream the stream's own dictionary is returned.
  const std::vector<TrailerCase> trailers = {
      {"xref\n0 2\n0000000000 65535 f\r\n0000000015 00000 n\r\ntrailer\n<< /Size 2 >>", "<< /Size 2 >>"},
      {"  % comment\nxref\n0 1\n0000000000 65535 f \n3 1\n0000000100 00000 n \ntrailer<</Root 1 0 R>>", "<</Root 1 0 R>>"},
      {"xref\n0 2\n0000000000 65535 f\r\ntrailer\n<< >>", std::nullopt},          // an entry short
      {"xref\n0 1\n0000000000 65536 f\r\ntrailer\n<< >>", std::nullopt},         // generation too large
      {"xref\n0 1\n0000000000 00000 x\r\ntrailer\n<< >>", std::nullopt},         // neither n nor f
      {"xref\n0 233017\n", std::nullopt},                                          // too many entries
      {"12 0 obj\n<< /Type /XRef /W [1 2 1] >>\nstream\n", "<< /Type /XRef /W [1 2 1] >>"},
      {"12 0 ob\n<< >>", std::nullopt},
  };
  for (const auto& c : trailers) {
    const auto t = trailer_at(c.text, 0);
    EXPECT_EQ(t ? std::optional<std::string>(*t) : std::nullopt, c.trailer) << c.text;
  }
  // Offset 4 is the length of the text, so there is nothing left to read.
  EXPECT_FALSE(trailer_at("xref", 4));

  using Pair = std::pair<std::string_view, std::string_view>;
  struct PatchCase {
    std::optional<std::string> dict;
    std::vector<Pair> pairs;
    std::optional<std::string> out;
  };
  // A pair replaces a key by dropping the old entry and appending the new one at the end; an empty
  // value just drops it. Values must be skipped whole: "1 0 R" is one value of three tokens, and
  // in (a\)b(c)) the escaped bracket closes nothing while the inner pair nests. A key that is no
  // name, an unclosed array or a text that is no dictionary gives no result.
  const std::vector<PatchCase> patches = {
      {std::nullopt, {{"A", "1"}, {"B", ""}}, "<< /A 1 >>"},
      {"<< /A 1 0 R /B (x) /C [1 2 0 R] >>", {{"A", "/N"}}, "<< /B (x) /C [1 2 0 R] /A /N >>"},
      {"<</A 1 0 R/B<</X(a\\)b(c))>>>>", {{"B", ""}}, "<< /A 1 0 R >>"},
      {"<< % note\n/K <0A0B> /L true >>", {{"Z", "0"}}, "<< /K <0A0B> /L true /Z 0 >>"},
      {"<< 3 4 >>", {{"A", "1"}}, std::nullopt},
      {"<< /A [1 2 >>", {{"A", "1"}}, std::nullopt},
      {"[1 2]", {{"A", "1"}}, std::nullopt},
      // A key spelt with an escape is the same key.
      {"<< /Ro#6ft 3 0 R /R#6f 1 >>", {{"Root", "1 0 R"}}, "<< /R#6f 1 /Root 1 0 R >>"},
  };
  for (const auto& c : patches) {
    const auto out = patch_dict(c.dict ? std::optional<std::string_view>(*c.dict) : std::nullopt, c.pairs);
    EXPECT_EQ(out, c.out) << c.dict.value_or("(none)");
  }
  // Nine pairs are more than patch_dict accepts, and it refuses the call as a whole rather than
  // applying some of them.
  const std::vector<Pair> nine(9, Pair{"A", "1"});
  EXPECT_FALSE(patch_dict(std::nullopt, nine));
  EXPECT_TRUE(has_non_null_entry("<< /Encrypt 3 0 R >>", "Encrypt"));
  EXPECT_FALSE(has_non_null_entry("<< /Encrypt null >>", "Encrypt"));
  EXPECT_FALSE(has_non_null_entry("<< /Other 1 >>", "Encrypt"));
  // In a PDF name, #45 stands for the letter E, so this spelling must be found too; otherwise an
  // encrypted file could pass as a plain one.
  EXPECT_TRUE(has_non_null_entry("<< /#45ncrypt 5 0 R >>", "Encrypt"));
}

SharedBytes shared(const std::string& s) { return SharedBytes(to_bytes(s)); }

TEST(LayeredCacheTest, BoundedByBytesLeastRecentFirst) {
  int patches = 0;
  // Each result is 1,000 bytes; each entry costs the overhead, a source of 10 bytes and its names.
  LayeredCache cache(3 * (1000 + 10 + LayeredCache::kEntryOverhead + 1), [&](std::span<const std::uint8_t>, const auto&) {
    ++patches;
    return std::optional<doc::Bytes>(doc::Bytes(1000, 'x'));
  });
  // The four buffers hold equal text but are separate, and the counts below show that the cache
  // tells them apart by buffer and not by content.
  const auto a = shared("0123456789"), b = shared("0123456789"), c = shared("0123456789"), d = shared("0123456789");
  ASSERT_TRUE(cache.get(a, {"L"}));
  ASSERT_TRUE(cache.get(b, {"L"}));
  ASSERT_TRUE(cache.get(c, {"L"}));
  EXPECT_EQ(patches, 3);
  EXPECT_EQ(cache.size(), 3u);
  (void)cache.get(a, {"L"});  // a is now the most recent
  EXPECT_EQ(patches, 3);
  (void)cache.get(d, {"L"});  // one over the bound: b, the least recent, goes
  EXPECT_EQ(patches, 4);
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_LE(cache.bytes(), cache.capacity());
  (void)cache.get(a, {"L"});
  (void)cache.get(c, {"L"});
  // Both were still held. These two hits also leave d as the least recent entry, so d is the one
  // that makes room when b is patched again.
  EXPECT_EQ(patches, 4);
  (void)cache.get(b, {"L"});
  EXPECT_EQ(patches, 5);
  // A different list of names is another entry.
  (void)cache.get(a, {"L", "M"});
  EXPECT_EQ(patches, 6);
}

TEST(LayeredCacheTest, SixtySixPlacementsDoNotEmptyTheCache) {
  // The process cache keeps many small copies: only bytes count, not the number of entries.
  int patches = 0;
  LayeredCache cache(LayeredCache::kMaxBytes, [&](std::span<const std::uint8_t> b, const auto& h) {
    ++patches;
    return pdf_hide_layers(b, h);
  });
  // The shared cache is bounded at 1,073,741,824 bytes.
  EXPECT_EQ(layered_cache().capacity(), std::size_t{1} << 30);
  const std::string pdf = layered_pdf();
  std::vector<SharedBytes> sources;
  for (int i = 0; i < 66; ++i) sources.push_back(shared(pdf));
  for (const auto& s : sources) ASSERT_TRUE(cache.get(s, {"Red"}));
  EXPECT_EQ(patches, 66);
  for (const auto& s : sources) ASSERT_TRUE(cache.get(s, {"Red"}));
  // The second pass visits the buffers in the same order as the first. If even one had been
  // dropped for lack of room, least-recent-first eviction would remove each entry shortly before
  // its turn, and the count would climb again.
  EXPECT_EQ(patches, 66);
  EXPECT_EQ(cache.size(), 66u);
}

TEST(LayeredCacheTest, PatchingHoldsNoLock) {
  // The first request's patch waits until a second request, for another placement, has been
  // served: under one lock held across patching, the second would wait for the first forever.
  std::mutex m;
  std::condition_variable cv;
  bool first_inside = false, second_done = false;
  LayeredCache cache(LayeredCache::kMaxBytes, [&](std::span<const std::uint8_t> bytes, const auto&) {
    // The size tells the two requests apart: "s" has one byte and waits here, while "qq" has two
    // and goes straight through.
    if (bytes.size() == 1) {
      std::unique_lock lock(m);
      first_inside = true;
      cv.notify_all();
      // Waiting releases the mutex, so the second request can see first_inside and later set
      // second_done. The time limit lets the test end even if the second request is stuck.
      cv.wait_for(lock, std::chrono::seconds(30), [&] { return second_done; });
    }
    return std::optional<doc::Bytes>(doc::Bytes(bytes.begin(), bytes.end()));
  });
  const auto slow = shared("s"), quick = shared("qq");
  // The async policy matters: a deferred task would not start until get(), and the two requests
  // would never overlap.
  auto first = std::async(std::launch::async, [&] { return cache.get(slow, {"A"}); });
  auto second = std::async(std::launch::async, [&] {
    {
      // The second request starts only once the first is inside its patch.
      std::unique_lock lock(m);
      cv.wait_for(lock, std::chrono::seconds(30), [&] { return first_inside; });
    }
    // The test's own mutex is released before this call, so if the request blocks, it blocks on
    // the cache.
    auto r = cache.get(quick, {"A"});
    std::lock_guard lock(m);
    second_done = true;
    cv.notify_all();
    return r;
  });
  // The 20 seconds are shorter than the 30 that the first patch waits. With a lock held across
  // patching, the second request would still be blocked at this point and the check would fail,
  // before the first gives up and lets it through.
  ASSERT_EQ(second.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(second.get());
  EXPECT_TRUE(first.get());
  EXPECT_EQ(cache.size(), 2u);
}

TEST(PlacedPdfTest, ALayerOverrideNeverMakesThePageVanish) {
  base::ScopedLogCapture logs;
  struct Case {
    std::string name, pdf;
    bool warned;
  };
  const std::vector<Case> cases = {
      // A relinked file without groups: the original is drawn.
      {"no groups", test_pdf::one_page("1 0 0 rg 0 20 100 80 re f", 200, 100), false},
      // Layered but encrypted: drawn as it is, with a warning.
      {"encrypted", test_pdf::qpdf(layered_pdf(), "--encrypt '' owner 256 --"), true},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.pdf.empty()) << c.name;
    doc::Asset asset;
    asset.mime = "application/pdf";
    asset.bytes = doc::Bytes(to_bytes(c.pdf));
    // No patched copy exists in either case, so the page drawn below must come from the original
    // bytes.
    EXPECT_FALSE(layered(asset.bytes, {"Blue"})) << c.name;
    const auto before = logs.records().size();
    const auto page = render_placed_pdf(asset, std::vector<std::string>{"Blue"}, 200);
    ASSERT_TRUE(page) << c.name;
    ASSERT_EQ(page->width, 200u);
    // Row 40, column 50 is pixel 8050, byte 32,200. It lies in the red area of both files, so red
    // and alpha at 255 show that the page was drawn.
    const auto* px = &page->rgba[(40 * 200 + 50) * 4];
    EXPECT_EQ(px[0], 255) << c.name;
    EXPECT_EQ(px[3], 255) << c.name;
    EXPECT_EQ(logs.records().size() > before, c.warned) << c.name;
  }
  // An override hiding nothing switches on the layer that is off by default.
  doc::Asset layered_asset;
  layered_asset.mime = "application/pdf";
  layered_asset.bytes = doc::Bytes(to_bytes(layered_pdf()));
  // No override keeps the file's default, where Blue is off and its pixel stays empty; an empty
  // list is an override that turns Blue on. The two must not be treated alike.
  for (const auto& [hidden, blue] : {std::pair{std::optional<std::vector<std::string>>{}, 0},
                                     std::pair{std::optional<std::vector<std::string>>{std::vector<std::string>{}}, 255}}) {
    const auto page = render_placed_pdf(layered_asset, hidden, 200);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->rgba[(40 * 200 + 150) * 4 + 2], blue);
  }
  // PNG output keeps its refusal.
  const auto png = pdf_page_png_options_checked(to_bytes(cases[0].pdf), 0, 100, std::vector<std::string>{"Blue"}, {});
  // Drawing a placed page falls back to the original for this same file, whereas PNG output
  // reports an error.
  ASSERT_FALSE(png);
  EXPECT_EQ(png.error().text(), "the selected PDF layers could not be hidden");
}

}  // namespace
}  // namespace vt::render
