// "file.place", "place.load", "place.drop" and "place.styles" on the program's session: where a
// graphic goes and how it is scaled, the refusals, the place cursor's life, shared assets.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "base/tests/tool_run.h"
#include "base/utf8.h"
#include "doc/mark_records.h"
#include "engine/cmd/file/bytes.h"
#include "engine/cmd/file/place.h"
#include "engine/file_access.h"
#include "engine/tests/interchange/interchange_kit.h"
#include "engine/tests/place/place_kit.h"
#include "idml/tests/kit/package_kit.h"
#include "engine/tests/scenario.h"
#include "textimport/import.h"

namespace vt::engine::place_kit {
namespace {

/// PNG files of the given pixel size, made once each by ImageMagick.
const Bytes& png(std::uint32_t w, std::uint32_t h) {
  // Keyed by width and height. A map keeps its entries in place when others are added, so the
  // returned references stay valid as more sizes are made. An empty entry means not made yet; if
  // ImageMagick fails, the entry stays empty and the next call tries again.
  static std::map<std::pair<std::uint32_t, std::uint32_t>, Bytes> made;
  auto& b = made[{w, h}];
  if (b.empty()) b = read_all(magick(fmt::format("-size {}x{} xc:'#3366cc'", w, h), fmt::format("p{}x{}.png", w, h)));
  return b;
}

/// Two pages: 200 × 100 and 300 × 150.
const Bytes& two_page_pdf() {
  // The two sizes differ so that tests can tell from the graphic's size which page was placed.
  static const Bytes b = pdf({page_of({0, 0, 200, 100}), page_of({0, 0, 300, 150})}).bytes;
  return b;
}

// What a placement is judged by: the frame's bounds, the graphic's transform as a, b, c, d, e, f,
// and its unscaled size. A size of 100 × 50 under {2, 0, 0, 2, 50, 100} covers x from 50 to 250
// and y from 100 to 200.
struct Placed {
  geom::Rect frame;
  std::array<double, 6> xf;
  std::array<double, 2> size;
};

/// The selected frame's bounds and graphic.
Placed placed_of(const Stage& s) {
  // Relies on placing to select the frame it filled or made. An empty selection throws from
  // `at(0)`; an item that is gone or holds no graphic throws below.
  const doc::Item* it = s.doc().item(s.session.active()->selection.items.at(0));
  const doc::Graphic* g = it ? it->graphic() : nullptr;
  if (!g) throw std::runtime_error("the selection is no graphic frame");
  return {it->inner_bounds(), {g->xf.a, g->xf.b, g->xf.c, g->xf.d, g->xf.e, g->xf.f}, g->size};
}

// Compares with a tolerance because scaled edges such as 36 + 18.36 need not come out bit for bit
// equal.
void expect_rect(const geom::Rect& got, const geom::Rect& want) {
  EXPECT_NEAR(got.x0, want.x0, 1e-9);
  EXPECT_NEAR(got.y0, want.y0, 1e-9);
  EXPECT_NEAR(got.x1, want.x1, 1e-9);
  EXPECT_NEAR(got.y1, want.y1, 1e-9);
}

TEST(FilePlace, WithoutAFileAsksForOne) {
  Stage s;
  // Keeps the shared handle, so the last check can ask for the same object: not only equal
  // content, but no new version of the document at all.
  const auto before = s.session.active()->doc;
  const CmdResult r = s.run("file.place", "{}");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_TRUE(r->is_null());
  ASSERT_EQ(s.session.ui_requests.size(), 1U);
  // The request carries the operation's name and the parameters given, here an empty object.
  EXPECT_EQ(s.session.ui_requests[0], UiRequest(ui_request::PickFile{"place", json::Value::object()}));
  EXPECT_TRUE(s.session.active()->doc.same_object(before));
}

// The frame chosen and the scale, for a 100 × 50 pt image unless said (the cases with a document
// frame of 100 × 100 at (100, 100)).
TEST(FilePlace, WhereTheGraphicGoesAndItsScale) {
  // Each row names the picture, the parameters and whether the frame starts out selected, then the
  // expected bounds and transform. `into_frame` tells whether the existing frame must be used or a
  // new one made.
  struct Case {
    const char* name;
    std::string params;  // "$F" is the frame's id
    std::pair<std::uint32_t, std::uint32_t> image{100, 50};
    bool select_frame = false;
    bool into_frame = false;
    geom::Rect frame;
    std::array<double, 6> xf;
  };
  // Into an existing frame the larger ratio wins, so the picture fills it: 100 × 50 into 100 × 100
  // gives max(1, 2) = 2, a drawing of 200 × 100, centred from x = 150 - 100 = 50. A new frame
  // takes the picture's own size up to 0.6 of the page width: 2000 points shrink by 367.2 / 2000 =
  // 0.1836, and the height of 100 becomes 18.36. A missing "x" or "y" falls back to 36.
  const Case cases[] = {
      {"the selected empty frame, filled and centred", "{}", {100, 50}, true, true, {100, 100, 200, 200}, {2, 0, 0, 2, 50, 100}},
      {"the frame named", R"({"frame": $F})", {100, 50}, false, true, {100, 100, 200, 200}, {2, 0, 0, 2, 50, 100}},
      {"a tall image fills the width", R"({"frame": $F})", {50, 100}, false, true, {100, 100, 200, 200}, {2, 0, 0, 2, 100, 50}},
      {"x given: the selection is passed over", R"({"x": 0})", {100, 50}, true, false, {0, 36, 100, 86}, {1, 0, 0, 1, 0, 36}},
      {"a new frame at the margin corner", "{}", {100, 50}, false, false, {36, 36, 136, 86}, {1, 0, 0, 1, 36, 36}},
      {"2000 pt wide on a 612 pt page", "{}", {2000, 100}, false, false, {36, 36, 36 + 367.2, 36 + 18.36}, {0.1836, 0, 0, 0.1836, 36, 36}},
      {"a width given", R"({"width": 50, "x": 10, "y": 20})", {100, 50}, false, false, {10, 20, 60, 45}, {0.5, 0, 0, 0.5, 10, 20}},
      {"a null width is no width: the selection still counts", R"({"width": null})", {100, 50}, true, true, {100, 100, 200, 200}, {2, 0, 0, 2, 50, 100}},
      {"a spread without pages starts at (36, 36)", R"({"spread": 1})", {100, 50}, false, false, {36, 36, 136, 86}, {1, 0, 0, 1, 36, 36}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second spread, which has no pages, is there for the last row, which places on spread 1.
    doc::Document d = letter(true);
    const doc::ItemId frame = empty_frame(d, {100, 100, 200, 200});
    Stage s(std::move(d));
    if (c.select_frame) s.session.active()->selection = doc::Selection::of_items({frame});
    std::string text = c.params;
    // The frame's id is known only once the document is built, so the marker in the row is
    // replaced here.
    if (const auto at = text.find("$F"); at != std::string::npos) text.replace(at, 2, std::to_string(frame.value));
    const json::Value params = inline_file(png(c.image.first, c.image.second), "pic.png", text);
    // Counted on spread 0 before placing. The other spread starts without items, so the sum over
    // both at the end grows by one for a new frame wherever it lands, and by none when the
    // existing frame is used.
    const std::size_t items = s.doc().spreads->front()->items.size();
    // Runs through `step`, so each row also has to make one undo step and survive saving and
    // reopening. No result values are listed here; the geometry is checked from the document
    // instead.
    step(s.session, "file.place", params, json::Value{{"at", json::Value::object()}});
    const Placed p = placed_of(s);
    expect_rect(p.frame, c.frame);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(p.xf[k], c.xf[k], 1e-9) << k;
    EXPECT_EQ(p.size, (std::array<double, 2>{double(c.image.first), double(c.image.second)}));
    const bool same_frame = s.session.active()->selection.items.at(0) == frame;
    EXPECT_EQ(same_frame, c.into_frame);
    EXPECT_EQ(s.doc().spreads->front()->items.size() + s.doc().spreads->at(1)->items.size(), items + (c.into_frame ? 0 : 1));
  }
}

TEST(FilePlace, TheNewGraphicReplacesTheOldOneWhole) {
  doc::Document d = letter();
  const doc::ItemId frame = empty_frame(d, {0, 0, 100, 100});
  // The clip, fitting, alignment and crop are all given values that differ from those expected at
  // the end, so anything carried over from the old graphic would show.
  d.update_item(frame, [](doc::Item& it) {
    doc::Graphic old;
    old.size = {10, 10};
    old.clip = base::Shared<doc::ClippingPath>(doc::ClippingPath{});
    old.auto_fit = doc::Fitting::fit_proportionally;
    old.fit_align = 0;
    old.crop = {1, 2, 3, 4};
    it.content.kind = old;
  });
  Stage s(std::move(d));
  // Names the frame by id, so the same item must hold the new graphic and can be looked up again
  // by the old id.
  const CmdResult r = s.run("file.place", inline_file(png(100, 50), "a.png", fmt::format(R"({{"frame": {}}})", frame.value)));
  ASSERT_TRUE(r) << r.error().text();
  const doc::Graphic& g = s.graphic(frame.value);
  EXPECT_FALSE(g.clip);
  EXPECT_EQ(g.auto_fit, doc::Fitting::none);
  EXPECT_EQ(g.fit_align, 4);
  EXPECT_EQ(g.crop, (doc::Sides{}));
}

// As written, "frame" took any item and replaced its content: a group lost its members, and a text
// frame's story kept listing a frame that no longer held text.
TEST(FilePlace, OnlyEmptyAndGraphicFramesTakeAGraphic) {
  doc::Document d = letter();
  const doc::ItemId group = group_of_two(d);
  // Returns the frame's id together with its story's id; only the frame is needed here.
  const auto [text, story] = *d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 200}, {100, 300}, d.default_layer(),
                                                "words", doc::ParaFormat{});
  (void)story;
  Stage s(std::move(d));
  // Both are selected from the start, which the explicit "frame" cases don't depend on but the
  // last placement does.
  s.session.active()->selection = doc::Selection::of_items({text, group});
  for (const doc::ItemId id : {group, text}) {
    SCOPED_TRACE(id.value);
    for (const std::string_view command : {"file.place", "place.drop"}) {
      if (command == "place.drop") {
        // A drop needs a loaded cursor, or it would be refused for that reason before the frame is
        // looked at.
        ASSERT_TRUE(s.run("place.load", inline_file(png(10, 10), "a.png")));
      }
      const json::Value params = command == "file.place" ? inline_file(png(10, 10), "a.png", fmt::format(R"({{"frame": {}}})", id.value))
                                                         : json::Value{{"frame", id.value}};
      // The refusal names the command that was run and the item's id with an "i" in front. `step`
      // also checks that the failure changed nothing.
      step(s.session, command, params,
           json::Value{{"error", fmt::format("invalid parameters for `{}`: frame i{} can't hold a graphic", command, id.value)}});
    }
  }
  // The selection route passes over both and makes a new frame.
  const CmdResult r = s.run("file.place", inline_file(png(10, 10), "a.png"));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_NE(r->at("id"), group.value);
  EXPECT_NE(r->at("id"), text.value);
  // The group still has both members and the text frame still holds text, so neither was altered
  // by the refusals or by the placement that passed them over.
  EXPECT_EQ(s.item(group.value).children().size(), 2U);
  EXPECT_TRUE(s.item(text.value).is_text_frame());
}

TEST(FilePlace, Refusals) {
  // A valid EPS first line and nothing more, so the kind is recognised but no bounding box can be
  // found.
  const Bytes bad_eps = {'%', '!', 'P', 'S', '-', 'A', 'd', 'o', 'b', 'e', '-', '3', '.', '0', ' ', 'E', 'P', 'S', 'F', '-', '3', '.', '0', '\n'};
  struct Case {
    json::Value params;
    std::string error;
  };
  const auto with = [](const Bytes& b, std::string_view name, std::string_view more) { return inline_file(b, name, more); };
  const std::string inv = "invalid parameters for `file.place`: ";
  // The whole message is compared, so its wording is part of what is held here. Pages count from
  // 1, which is why 0 and 3 get the same refusal from a two-page file. In the row with 1e308
  // twice, each number is finite by itself, but the right edge, 2e308, is beyond the largest
  // double of about 1.8e308.
  const Case cases[] = {
      {with(png(10, 10), "a.png", R"({"width": 0})"), inv + "`width` must be a finite number greater than zero"},
      {with(png(10, 10), "a.png", R"({"width": -3})"), inv + "`width` must be a finite number greater than zero"},
      {with(png(10, 10), "a.png", R"({"width": "5"})"), inv + "`width` must be a finite number greater than zero"},
      {with(two_page_pdf(), "a.pdf", R"({"pdfPage": 3})"), inv + "the PDF has 2 page(s)"},
      {with(two_page_pdf(), "a.pdf", R"({"pdfPage": 0})"), inv + "the PDF has 2 page(s)"},
      {with(two_page_pdf(), "a.pdf", R"({"pdfCrop": "margins"})"),
       inv + "unknown pdfCrop `margins` (crop, art, trim, bleed, media, contentVisible, contentAll)"},
      {with(Bytes{'n', 'o', 'p', 'e'}, "a.png", "{}"), inv + "unsupported or corrupt image"},
      // A header that reads as an image of no pixels.
      {with(Bytes{56, 66, 80, 83, 71, 73, 77, 56, 57, 97, 4, 0, 103, 65, 3, 0, 0, 0, 0, 0, 0, 0, 97, 5, 0, 0, 0, 19, 0, 0, 0, 0, 0, 0, 0, 32, 99, 143, 9, 0, 5, 0, 0, 0, 0, 59}, "a.psd", "{}"), inv + "unsupported or corrupt image"},
      {with(bad_eps, "a.eps", "{}"), inv + "the EPS has a missing or invalid bounding box (dimensions must be 0.001–20,000 points)"},
      {with(png(10, 10), "a.png", R"({"frame": 999})"), "no such item i999"},
      {with(png(10, 10), "a.png", R"({"spread": 7})"), inv + "no such spread"},
      {with(png(10, 10), "a.png", R"({"spread": "x"})"), inv + "`spread` must be a non-negative integer or {kind: doc|parent, index}"},
      {with(png(10, 10), "a.png", R"({"x": 1e308, "width": 1e308})"), inv + "the position and size must stay finite numbers"},
      // A layout document is IDML by its content, whatever its name says.
      {with(interchange_kit::idml_bytes(), "Spread.IDML", "{}"), inv + "not an IDML package: Not a zip archive"},
      {with(idml::kit::pages_package({{612, 792}}), "Spread.IDML", "{}"), inv + "page 1 has no objects"},
      {with(Bytes{'n', 'o', 'p', 'e'}, "Spread.IDML", "{}"), format::load(Bytes{'n', 'o', 'p', 'e'}).error().message()},
      {with(png(10, 10), "talk.mp4", R"({"frame": 999})"), "no such item i999"},
      {with(Bytes{'P', 'K', 3, 4}, "letter.docx", "{}"), inv + "can't read the file: Not a zip archive"},
      {json::Value{{"path", (scratch() / "missing.png").string()}}, (scratch() / "missing.png").string() + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // A fresh document for each row, so an asset left by one refusal can't be hidden by another.
    // It has two spreads, and spread 7 is still out of range.
    Stage s(letter(true));
    step(s.session, "file.place", c.params, json::Value{{"error", c.error}});
    // A refusal that comes after the file was read must not leave its asset behind.
    EXPECT_TRUE(s.doc().assets->empty());
  }
}

TEST(FilePlace, AFrameTooLargeForFiniteGeometryIsRefused) {
  doc::Document d = letter();
  // Each edge is a finite number, but the width is 2e308, which overflows to infinity. The frame
  // exists already, so it is the placement that has to notice.
  const doc::ItemId huge = empty_frame(d, {-1e308, 0, 1e308, 10});
  Stage s(std::move(d));
  step(s.session, "file.place", inline_file(png(10, 10), "a.png", fmt::format(R"({{"frame": {}}})", huge.value)),
       json::Value{{"error", "invalid parameters for `file.place`: image placement exceeds finite geometry limits"}});
  ASSERT_TRUE(s.run("place.load", inline_file(png(10, 10), "a.png")));
  step(s.session, "place.drop", json::Value{{"frame", huge.value}},
       json::Value{{"error", "invalid parameters for `place.drop`: image placement exceeds finite geometry limits"}});
  // The refused drop leaves the graphic on the cursor, so it can still be dropped somewhere else.
  EXPECT_TRUE(s.session.place_load);
}

TEST(FilePlace, LooseFormsThatStillPlace) {
  struct Case {
    const char* name;
    json::Value params;
    std::uint32_t page;
    std::array<double, 2> size;
  };
  // `page` is the stored index, counted from 0: "pdfPage" 1.5 is cut to 1 and stored as 0, while 2
  // is stored as 1. The crop's name is looked at for PDF files only; the same kind of unknown name
  // on a PDF is among the refusals above.
  const Case cases[] = {
      {"pdfPage 1.5 is the first page", inline_file(two_page_pdf(), "a.pdf", R"({"pdfPage": 1.5})"), 0, {200, 100}},
      {"pdfPage 2", inline_file(two_page_pdf(), "a.pdf", R"({"pdfPage": 2})"), 1, {300, 150}},
      {"a crop on a PNG is ignored", inline_file(png(40, 30), "a.png", R"({"pdfCrop": "trim"})"), 0, {40, 30}},
      {"an unknown crop on a PNG too", inline_file(png(40, 30), "a.png", R"({"pdfCrop": "nonsense"})"), 0, {40, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s;
    const CmdResult r = s.run("file.place", c.params);
    ASSERT_TRUE(r) << r.error().text();
    const doc::Asset& a = s.asset(r->at("asset").get<std::uint64_t>());
    EXPECT_EQ(a.page, c.page);
    // Holds for each row: the PDF rows name no crop and so get the default, and the PNG rows' crop
    // is dropped, not stored.
    EXPECT_EQ(a.pdf_crop, doc::PdfCrop::crop);
    EXPECT_EQ(s.graphic(r->at("id").get<std::uint64_t>()).size, c.size);
  }
}

TEST(FilePlace, SourcesNameTheAsset) {
  Stage s;
  // Neither a name nor a path is given, so the type below can come from the bytes alone and the
  // name falls back to "image".
  json::Value unnamed{{"base64", base::base64::encode(png(8, 8))}};
  const CmdResult a = s.run("file.place", unnamed);
  ASSERT_TRUE(a) << a.error().text();
  EXPECT_EQ(s.asset(a->at("asset").get<std::uint64_t>()).name, "image");
  // A file handed over as Base64 has no place on disk to link to; the one placed by path below
  // records that path.
  EXPECT_FALSE(s.asset(a->at("asset").get<std::uint64_t>()).link);
  EXPECT_EQ(s.asset(a->at("asset").get<std::uint64_t>()).mime, "image/png");
  EXPECT_EQ(s.asset(a->at("asset").get<std::uint64_t>()).pixels, (std::array<std::uint32_t, 2>{8, 8}));
  const fs::path at = write_file("named.png", png(9, 9));
  const CmdResult b = s.run("file.place", json::Value{{"path", at.string()}});
  ASSERT_TRUE(b) << b.error().text();
  EXPECT_EQ(s.asset(b->at("asset").get<std::uint64_t>()).name, "named.png");
  EXPECT_EQ(s.asset(b->at("asset").get<std::uint64_t>()).link, at.string());
  // "base64" wins over "path".
  const CmdResult c = s.run("file.place", json::Value{{"path", "/nowhere.png"}, {"base64", base::base64::encode(png(8, 8))}});
  // The path names no existing file, so success shows that it wasn't read.
  ASSERT_TRUE(c) << c.error().text();
}

TEST(FilePlace, ReadsUnderTheAutomationPolicy) {
  // Written before the policy starts and outside the granted folder, so the file exists and only
  // the policy can refuse it.
  const fs::path at = write_file("guarded.png", png(9, 9));
  fs::create_directories(scratch() / "granted");
  Stage s;
  // The policy is in force from here until `scope` is destroyed at the end of the test. It grants
  // one folder in the first list and nothing in the second.
  file_access::Scope scope(std::make_shared<const file_access::AutomationRoots>(
      std::vector<file_access::Root>{*file_access::root_of(scratch() / "granted")}, std::vector<file_access::Root>{}));
  const CmdResult r = s.run("file.place", json::Value{{"path", at.string()}});
  ASSERT_FALSE(r);
  // The refusal has to name the path, so that the caller can see which file was meant.
  EXPECT_NE(r.error().text().find(at.string()), std::string::npos) << r.error().text();
  EXPECT_TRUE(s.doc().assets->empty());
}

TEST(FilePlace, TheSameFileTwiceSharesOneAsset) {
  const fs::path at = write_file("twice.png", png(30, 20));
  Stage s;
  const CmdResult a = s.run("file.place", json::Value{{"path", at.string()}});
  // The first placement left its frame selected. Giving "x" passes the selection over, so this
  // call makes a second frame.
  const CmdResult b = s.run("file.place", json::Value{{"path", at.string()}, {"x", 300}});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->at("asset"), b->at("asset"));
  EXPECT_NE(a->at("id"), b->at("id"));
  // The two frames refer to one entry, so the file's bytes are kept and saved once.
  EXPECT_EQ(s.doc().assets->size(), 1U);
  // Given as Base64 it is another file (no link) but the same bytes: one buffer for both.
  const CmdResult c = s.run("file.place", inline_file(png(30, 20), "twice.png", R"({"x": 400})"));
  ASSERT_TRUE(c);
  EXPECT_NE(c->at("asset"), a->at("asset"));
  // Compares the buffers by identity, not by content: two assets with equal but separate buffers
  // would fail.
  EXPECT_TRUE(s.asset(c->at("asset").get<std::uint64_t>()).bytes.same_object(s.asset(a->at("asset").get<std::uint64_t>()).bytes));
}

// A name that is not UTF-8 (Latin-1 "café") is read by its bytes; the document keeps it as text
// people can read, so that it still saves.
TEST(FilePlace, AFileNameThatIsNotUtf8PlacesByItsBytes) {
  Stage s;
  // 0xE9 begins a longer sequence in UTF-8 and the "." after it can't continue one, so the name is
  // invalid as UTF-8 though it is a valid file name here.
  const fs::path image = write_file("caf\xe9.png", png(9, 9));
  // A JSON string is Unicode text and can't carry the raw byte, so the path travels as Base64 of
  // its native bytes.
  const json::Value by_bytes{{"pathBytes", base::base64::encode(std::string_view(image.native()))}};
  const CmdResult placed = s.run("file.place", by_bytes);
  ASSERT_TRUE(placed) << placed.error().text();
  const doc::Asset& asset = s.asset(placed->at("asset").get<std::uint64_t>());
  // The one bad byte becomes one replacement character. The link below goes through the same
  // cleaning, applied to the whole path.
  EXPECT_EQ(asset.name, "caf\ufffd.png");
  EXPECT_EQ(asset.pixels, (std::array<std::uint32_t, 2>{9, 9}));
  EXPECT_EQ(asset.link, base::utf8::sanitize(image.native()));
  ASSERT_TRUE(s.run("place.load", by_bytes));
  // The lossy text reaches nothing.
  EXPECT_FALSE(s.run("file.place", json::Value{{"path", base::utf8::sanitize(image.native())}}));
  const fs::path text = write_text("caf\xe9.txt", "Hello.");
  // With "link" the story is tied to its file, so the document has to record this path as well.
  const CmdResult story = s.run("file.place", json::Value{{"pathBytes", base::base64::encode(std::string_view(text.native()))},
                                                          {"link", true}});
  ASSERT_TRUE(story) << story.error().text();
  EXPECT_EQ(s.doc().story(doc::StoryId{story->at("story").get<std::uint64_t>()})->text(), "Hello.");
  // The saved form must accept the names and links recorded above; a raw byte left in one of them
  // would show here.
  const auto saved = cmd::file::bytes::to_bytes(s.doc());
  EXPECT_TRUE(saved) << saved.error().text();
}

TEST(FilePlace, TextFilesGoToTheTextPlacement) {
  Stage s;
  // The extension is in capitals, so the match must not depend on case. The result names a
  // "story", which is how the text route is told from a graphic.
  const CmdResult r = s.run("file.place", json::Value{{"base64", base::base64::encode(std::string_view("Hello."))}, {"name", "note.TXT"}});
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_TRUE(r->contains("story"));
  EXPECT_EQ(s.doc().story(doc::StoryId{r->at("story").get<std::uint64_t>()})->text(), "Hello.");
}

TEST(FilePlace, UnicodeTextAndRtfThroughTheImporters) {
  Stage s;
  // UTF-16 with its mark, CR LF line ends, a table mark the file may not bring.
  const Bytes utf16{0xFF, 0xFE, 'A', 0, 0x09, 0xE0, '\r', 0, '\n', 0, 0xAC, 0x20, 'B', 0};
  const CmdResult text = s.run("file.place", inline_file(utf16, "u16.txt"));
  ASSERT_TRUE(text) << text.error().text();
  const doc::StoryId text_story{text->at("story").get<std::uint64_t>()};
  // The first two bytes mark little-endian UTF-16. The pair 0x09, 0xE0 is U+E009, the mark that is
  // dropped; CR LF becomes one line end; and 0xAC, 0x20 is U+20AC, the euro sign.
  EXPECT_EQ(s.doc().story(text_story)->text(), "A\n\u20acB");
  // Text that is not UTF-8 and has no mark is a legacy code page's, and says how it was read.
  const CmdResult latin = s.run("file.place", inline_file(Bytes{'c', 'a', 'f', 0xE9, ' ', 0x80}, "latin.txt"));
  ASSERT_TRUE(latin) << latin.error().text();
  // Read as Windows-1252, 0xE9 is é and 0x80 is the euro sign, which Latin-1 wouldn't give.
  EXPECT_EQ(s.doc().story(doc::StoryId{latin->at("story").get<std::uint64_t>()})->text(), "caf\u00e9 \u20ac");
  ASSERT_EQ(latin->at("warnings").size(), 1U);
  EXPECT_EQ(latin->at("warnings")[0], std::string(textimport::k_legacy_text_warning));
  // After a UTF-8 mark the file said what it is: a damaged byte stays a replacement character.
  const CmdResult marked = s.run("file.place", inline_file(Bytes{0xEF, 0xBB, 0xBF, 'c', 'a', 'f', 0xE9}, "marked.txt"));
  ASSERT_TRUE(marked) << marked.error().text();
  // The same byte 0xE9 as above, with the opposite result: the mark rules out the legacy reading,
  // so no guess is made.
  EXPECT_EQ(s.doc().story(doc::StoryId{marked->at("story").get<std::uint64_t>()})->text(), "caf\uFFFD");

  const std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Times;}}Plain {\\b bold} {\\i it}\\par caf\\'e9 \\u8364?}";
  const CmdResult placed = s.run("file.place", inline_file(Bytes(rtf.begin(), rtf.end()), "letter.RTF"));
  ASSERT_TRUE(placed) << placed.error().text();
  const doc::StoryId rtf_story{placed->at("story").get<std::uint64_t>()};
  const CmdResult inspected = s.run("document.inspect", "{}");
  ASSERT_TRUE(inspected);
  // The loop checks nothing if the story is missing from the list, so this flag makes its absence
  // a failure.
  bool shown = false;
  for (const json::Value& story : inspected->at("stories"))
    if (story.at("id") == rtf_story.value) {
      shown = true;
      EXPECT_EQ(story.at("preview"), "Plain bold it\ncaf\u00e9 \u20ac");
      EXPECT_EQ(story.at("paragraphs"), 2);
    }
  EXPECT_TRUE(shown);
  const doc::Story& story = *s.doc().story(rtf_story);
  // Rebuilds the text of each run for a readable comparison. Runs store only lengths, so `at`
  // keeps the running offset and has to advance by each length in order.
  std::vector<std::pair<std::string, std::string>> runs;
  std::size_t at = 0;
  for (const doc::CharRun& run : story.runs()) {
    // Null when the run doesn't set a font style of its own; that is listed as an empty string.
    const std::string* style = run.format.over.get<doc::CharAttr::font_style>();
    runs.emplace_back(story.text().substr(at, run.len), style ? *style : "");
    at += run.len;
  }
  // The paragraph break belongs to the run after "it". Since that run has no style of its own, the
  // break and the second paragraph form one run.
  EXPECT_EQ(runs,
            (std::vector<std::pair<std::string, std::string>>{
                {"Plain ", ""}, {"bold", "Bold"}, {" ", ""}, {"it", "Italic"}, {"\ncaf\u00e9 \u20ac", ""}}));

  // The four bytes are a zip entry's signature with nothing behind it, so the name leads to the
  // Word reader, which then can't open the package.
  const CmdResult word = s.run("file.place", inline_file(Bytes{'P', 'K', 3, 4}, "a.docx"));
  ASSERT_FALSE(word);
  EXPECT_EQ(word.error().text(),
            "invalid parameters for `file.place`: can't read the file: Not a zip archive");

  // A ".doc" goes to the text importers, which know it by its content.
  const std::string old_rtf = "{\\rtf1 In a doc\\par}";
  // The name says Word in capitals while the content is RTF, and the content decides.
  const CmdResult doc_rtf = s.run("file.place", inline_file(Bytes(old_rtf.begin(), old_rtf.end()), "Old.DOC"));
  ASSERT_TRUE(doc_rtf) << doc_rtf.error().text();
  EXPECT_EQ(s.doc().story(doc::StoryId{doc_rtf->at("story").get<std::uint64_t>()})->text(), "In a doc");
  // The signature alone is enough for the importer to name the format and tell the user what to do
  // about it.
  const CmdResult legacy = s.run("file.place", inline_file(Bytes{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}, "old.doc"));
  ASSERT_FALSE(legacy);
  EXPECT_EQ(legacy.error().text(),
            "invalid parameters for `file.place`: unsupported text file: legacy Word .doc (save it as .docx)");
}

// Tagged text has no extension of its own: a ".tag" file goes the text route by its first
// characters, with its paragraph style and size, and its style is offered for loading.
TEST(PlaceText, TaggedTextPlacesByItsContentWhateverItsName) {
  Stage s;
  // The size tag opens before "small" and the empty one closes it, so the two words join without a
  // space and differ only in size.
  const std::string tagged = "<ASCII-WIN>\r\n<Version:8>\r\n<ParaStyle:Head>Title<cSize:9>small<cSize:>";
  const CmdResult placed = s.run("file.place", inline_file(Bytes(tagged.begin(), tagged.end()), "notes.tag"));
  ASSERT_TRUE(placed) << placed.error().text();
  const doc::Story& story = *s.doc().story(doc::StoryId{placed->at("story").get<std::uint64_t>()});
  EXPECT_EQ(story.text(), "Titlesmall");
  EXPECT_EQ(story.para_format(0).style, "Head");
  // "Title" is five characters long, so the format after offset 5 is that of "small".
  EXPECT_EQ(*story.format_after(5).over.size(), 9.0);
  const CmdResult styles = s.run("place.styles", inline_file(Bytes(tagged.begin(), tagged.end()), "notes.tag"));
  ASSERT_TRUE(styles) << styles.error().text();
  EXPECT_EQ(styles->at("paragraph").size(), 1U) << styles->dump();
  // Not tagged and not named as text: still no text route.
  EXPECT_FALSE(s.run("file.place", inline_file(Bytes{'<', 'A', 'S', 'C'}, "notes.tag")));
}

TEST(PlaceText, AWordDocumentPlacesWithItsStylesTableAndFootnoteAndSurvivesASave) {
  namespace fs = std::filesystem;
  // The process id keeps parallel runs of the tests out of each other's folder. The folder is
  // removed at the end.
  const fs::path dir = fs::temp_directory_path() / ("vt-place-docx-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string w = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";
  const std::string styles =
      "<w:styles " + w +
      R"(><w:style w:type="paragraph" w:styleId="H"><w:name w:val="Heading Word"/><w:rPr><w:b/></w:rPr></w:style></w:styles>)";
  const std::string notes =
      "<w:footnotes " + w +
      R"(><w:footnote w:id="1"><w:p><w:r><w:t>noted</w:t></w:r></w:p></w:footnote></w:footnotes>)";
  // Three blocks: a paragraph in the style with id "H", one with a reference to footnote 1, and a
  // table of one cell. The ids have to match those in the styles and footnotes parts above.
  const std::string body =
      "<w:document " + w +
      R"(><w:body><w:p><w:pPr><w:pStyle w:val="H"/></w:pPr><w:r><w:t>Title</w:t></w:r></w:p>)"
      R"(<w:p><w:r><w:t>text</w:t></w:r><w:r><w:footnoteReference w:id="1"/></w:r></w:p>)"
      R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl></w:body></w:document>)";
  const fs::path file = dir / "letter.docx";
  // Packs only the three parts the test needs.
  ASSERT_TRUE(test_tools::python_zip(file.string(), {{"word/styles.xml", styles}, {"word/footnotes.xml", notes}, {"word/document.xml", body}}));
  Stage s;
  // What Import Options lists for the file: its styles, none in conflict here.
  const CmdResult listed = s.run("place.styles", json::Value{{"path", file.string()}});
  ASSERT_TRUE(listed) << listed.error().text();
  EXPECT_EQ(listed->at("paragraph"), json::Value::array({"Heading Word"})) << listed->dump();
  EXPECT_EQ(listed->at("conflicts"), json::Value::array());
  const CmdResult placed = s.run("file.place", json::Value{{"path", file.string()}});
  ASSERT_TRUE(placed) << placed.error().text();
  const doc::StoryId id{placed->at("story").get<std::uint64_t>()};
  const doc::Story& story = *s.doc().story(id);
  EXPECT_TRUE(story.text().starts_with("Title\ntext")) << story.text();
  // The paragraph refers to the style by its visible name, "Heading Word", not by the file's
  // internal id "H".
  EXPECT_EQ(story.para_format(0).style, "Heading Word");
  EXPECT_NE(s.doc().styles->para("Heading Word"), nullptr) << "the style came along";
  ASSERT_EQ(story.notes.size(), 1U);
  EXPECT_EQ(story.notes[0]->text.text(), "noted");
  ASSERT_EQ(story.tables.size(), 1U);
  // Checks the document's own consistency before saving, so a bad import is told apart from a bad
  // save.
  EXPECT_TRUE(s.doc().check()) << s.doc().check().error().message();
  const auto saved = cmd::file::bytes::to_bytes(s.doc());
  ASSERT_TRUE(saved) << saved.error().text();
  const auto reopened = cmd::file::bytes::from_bytes(*saved);
  ASSERT_TRUE(reopened) << reopened.error().text();
  // Looks the story up under the id it had before the save and compares it whole, so its text,
  // formats, notes and table must all come back unchanged.
  EXPECT_EQ(*reopened->story(id), story);
  fs::remove_all(dir);
}

// A workbook places as one table of its used range, and the rows a table cannot hold are named.
TEST(PlaceText, AWorkbookPlacesAsATableAndSaysWhichRowsWereCut) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vt-place-xlsx-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Two workbooks: one whose used range doesn't start at the first cell, and one with 20,000 rows,
  // twice what is placed.
  const fs::path small = dir / "small.xlsx", tall = dir / "tall.xlsx";
  // The script is assembled from raw strings with the paths spliced between single quotes. It
  // prints "ok" last, so that line shows that both files were saved.
  const auto written = test_tools::python_lines(R"(
import openpyxl
wb = openpyxl.Workbook(); ws = wb.active
ws['B2'] = 'name'; ws['C2'] = 2.5; ws['B3'] = True; ws['C3'] = '#N/A'
wb.save(')" + small.string() + R"(')
wb = openpyxl.Workbook(write_only=True); ws = wb.create_sheet()
for i in range(20000): ws.append(['r%d' % i])
wb.save(')" + tall.string() + R"(')
print('ok')
)");
  ASSERT_EQ(written, std::vector<std::string>{"ok"}) << "openpyxl wrote the workbooks";
  Stage s;
  const CmdResult placed = s.run("file.place", json::Value{{"path", small.string()}});
  ASSERT_TRUE(placed) << placed.error().text();
  const doc::Story& story = *s.doc().story(doc::StoryId{placed->at("story").get<std::uint64_t>()});
  ASSERT_EQ(story.tables.size(), 1U);
  const doc::Table* table = nullptr;
  // Stops at the first paragraph that holds a table; `table` stays null if there is none, which
  // the next line catches.
  for (std::size_t i = 0; i < story.para_count() && table == nullptr; ++i) table = story.para_table(i);
  ASSERT_NE(table, nullptr);
  // The table begins at B2, with no empty first row or column. Cells are parted by tabs and rows
  // by line ends; the true value reads as TRUE, and the error text is kept as it stands.
  EXPECT_EQ(table->plain_text(), "name\t2.5\nTRUE\t#N/A");
  EXPECT_TRUE(s.doc().check()) << s.doc().check().error().message();
  const CmdResult cut = s.run("file.place", json::Value{{"path", tall.string()}});
  ASSERT_TRUE(cut) << cut.error().text();
  // The workbook still places; the cut at 10,000 of its 20,000 rows is a warning, not a refusal.
  EXPECT_EQ(cut->at("warnings"), json::Value::array({"only the first 10000 rows were placed"})) << cut->dump();
  fs::remove_all(dir);
}

// [SECTION] The place cursor

TEST(PlaceCursor, LoadingAndDroppingScaleAsTheDragAsks) {
  struct Case {
    const char* name;
    std::string drop;
    geom::Rect frame;
    std::array<double, 6> xf;
  };
  // A drag takes the smaller ratio: 200 × 100 into 100 × 100 gives min(0.5, 1) = 0.5, and the new
  // frame shrinks to 100 × 50. An existing frame takes the larger, max(0.5, 1) = 1, so the picture
  // overhangs and is centred from x = 350 - 100 = 250. The drag 2 points wide is too small to
  // count, so "x" and "y" place the picture at full size.
  const Case cases[] = {
      {"a drag of 100 × 100 fits and shrinks the frame", R"({"rect": [0, 0, 100, 100]})", {0, 0, 100, 50}, {0.5, 0, 0, 0.5, 0, 0}},
      {"a drag 2 wide is a click", R"({"rect": [0, 0, 2, 50], "x": 7, "y": 8})", {7, 8, 207, 108}, {1, 0, 0, 1, 7, 8}},
      {"a click", R"({"x": 7, "y": 8})", {7, 8, 207, 108}, {1, 0, 0, 1, 7, 8}},
      {"into a 100 × 100 frame", R"({"frame": $F})", {300, 300, 400, 400}, {1, 0, 0, 1, 250, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::Document d = letter();
    const doc::ItemId frame = empty_frame(d, {300, 300, 400, 400});
    Stage s(std::move(d));
    // Starts from a tool that is neither the place gun nor the selection tool, so the check at the
    // end shows that a drop goes to the selection tool and not back to the earlier one.
    s.session.set_tool("rectangleFrame");
    // The keys are JSON pointers into the command's result: the picture's size, its name and that
    // it is loaded.
    step(s.session, "place.load", inline_file(png(200, 100), "wide.png"),
         json::Value{{"at", json::Value{{"/width", 200}, {"/height", 100}, {"/loaded", true}, {"/name", "wide.png"}}}});
    EXPECT_EQ(s.session.tool_id(), "placeGun");
    ASSERT_TRUE(s.session.place_load);
    std::string text = c.drop;
    if (const auto at = text.find("$F"); at != std::string::npos) text.replace(at, 2, std::to_string(frame.value));
    step(s.session, "place.drop", *json::parse(text), json::Value{{"at", json::Value::object()}});
    const Placed p = placed_of(s);
    expect_rect(p.frame, c.frame);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(p.xf[k], c.xf[k], 1e-9) << k;
    EXPECT_EQ(s.session.tool_id(), "selection");
    // A successful drop uses the load up, so one load gives one frame.
    EXPECT_FALSE(s.session.place_load);
  }
}

TEST(PlaceCursor, LifeCycle) {
  Stage s;
  const std::string inv = "invalid parameters for `place.drop`: ";
  step(s.session, "place.drop", json::Value{{"x", 0}}, json::Value{{"error", inv + "nothing loaded in the place cursor"}});
  // Load, undo the load: the asset is gone, and the cursor empties.
  ASSERT_TRUE(s.run("place.load", inline_file(png(20, 10), "a.png")));
  // Loading adds the asset as an undoable step of its own, so undoing it takes the asset out while
  // the cursor still refers to it.
  ASSERT_TRUE(s.run("edit.undo", "{}"));
  // This refusal also empties the cursor, which is why the same command is refused below with the
  // other message.
  step(s.session, "place.drop", json::Value{{"x", 0}}, json::Value{{"error", inv + "the loaded graphic is no longer in the document"}});
  EXPECT_FALSE(s.session.place_load);
  step(s.session, "place.drop", json::Value{{"x", 0}}, json::Value{{"error", inv + "nothing loaded in the place cursor"}});
  // A failed drop keeps the graphic loaded and the tool.
  const CmdResult first = s.run("place.load", inline_file(png(20, 10), "a.png"));
  ASSERT_TRUE(first);
  // A wrong target is different from a lost graphic: both refusals here leave the cursor loaded,
  // so the user can try again.
  step(s.session, "place.drop", json::Value{{"spread", 9}}, json::Value{{"error", inv + "no such spread"}});
  step(s.session, "place.drop", json::Value{{"frame", 999}}, json::Value{{"error", "no such item i999"}});
  ASSERT_TRUE(s.session.place_load);
  EXPECT_EQ(s.session.tool_id(), "placeGun");
  // A second load replaces the first, which stays in the document unshown.
  const CmdResult second = s.run("place.load", inline_file(png(30, 10), "b.png"));
  ASSERT_TRUE(second);
  // The cursor now refers to the second asset. The first is only replaced on the cursor, not
  // removed from the document.
  EXPECT_EQ(s.session.place_load->asset.value, second->at("asset").get<std::uint64_t>());
  EXPECT_TRUE(s.doc().assets->contains(doc::AssetId{first->at("asset").get<std::uint64_t>()}));
  const CmdResult dropped = s.run("place.drop", json::Value{{"x", 0}});
  ASSERT_TRUE(dropped) << dropped.error().text();
  EXPECT_EQ(s.graphic(dropped->at("id").get<std::uint64_t>()).asset.value, second->at("asset").get<std::uint64_t>());
  // 30 × 10 is the second picture's size; the first was 20 wide, so dropping the wrong one would
  // show.
  EXPECT_EQ(s.graphic(dropped->at("id").get<std::uint64_t>()).size, (std::array<double, 2>{30, 10}));
  // The new frame is the whole selection, as `placed_of` relies on.
  EXPECT_EQ(s.session.active()->selection.items, std::vector<doc::ItemId>{doc::ItemId{dropped->at("id").get<std::uint64_t>()}});
}

// The tool switch keeps the session's rule: only the place gun keeps the cursor loaded; the asset
// stays in the document either way.
TEST(PlaceCursor, ASwitchToAnotherToolEmptiesIt) {
  Stage s;
  const CmdResult loaded = s.run("place.load", inline_file(png(20, 10), "a.png"));
  ASSERT_TRUE(loaded);
  // Goes through the command, as a user's switch would, not through the session's setter.
  ASSERT_TRUE(s.run("tool.select", R"({"tool": "selection"})"));
  EXPECT_FALSE(s.session.place_load);
  EXPECT_TRUE(s.doc().assets->contains(doc::AssetId{loaded->at("asset").get<std::uint64_t>()}));
}

// Asset ids repeat across documents: as written, a drop in another document that happened to hold
// an asset of the same id placed that unrelated asset.
TEST(PlaceCursor, ADropInAnotherDocumentIsRefused) {
  Stage s;
  ASSERT_TRUE(s.run("place.load", inline_file(png(20, 10), "a.png")));
  // Read from the cursor before the other document exists, so that an asset with the very same id
  // can be made for it.
  const doc::AssetId loaded = s.session.place_load->asset;
  // A second document whose own asset has the same id.
  doc::Document other = letter();
  // Raises the document's id counter to at least the borrowed id, so that it doesn't lag behind an
  // id already in use.
  other.next_id = std::max(other.next_id, loaded.value);
  doc::Asset unrelated;
  unrelated.id = loaded;
  unrelated.name = "unrelated.png";
  unrelated.mime = "image/png";
  unrelated.bytes = base::Shared<doc::Bytes>(png(5, 5));
  // The test means something only if both documents hold the same id, so this must stand before
  // the drop is tried.
  ASSERT_EQ(other.add_asset(unrelated), loaded);
  s.session.add_document(DocState(std::move(other)));
  ASSERT_TRUE(s.session.place_load) << "adding a document leaves the cursor alone";
  // The active document does hold an asset under that id, so finding the id is not enough: the
  // drop has to know which document the load belongs to. The refusal reads the same as for an
  // undone load.
  step(s.session, "place.drop", json::Value{{"x", 0}},
       json::Value{{"error", "invalid parameters for `place.drop`: the loaded graphic is no longer in the document"}});
  EXPECT_FALSE(s.session.place_load);
  // Back in the first document there is nothing to drop either: the cursor was emptied.
  s.session.set_active(0);
  // The refusal above emptied the cursor for good; going back to the document that owns the asset
  // doesn't bring it back.
  EXPECT_FALSE(s.run("place.drop", json::Value{{"x", 0}}));
}

TEST(PlaceCursor, FilePlaceLoadsItWhenAsked) {
  Stage s;
  const CmdResult r = s.run("file.place", inline_file(png(20, 10), "a.png", R"({"loadCursor": true})"));
  ASSERT_TRUE(r) << r.error().text();
  // Compares the whole result, so a frame's "id" must not be among its members: nothing has been
  // placed yet.
  EXPECT_EQ(*r, (json::Value{{"asset", r->at("asset")}, {"name", "a.png"}, {"width", 20}, {"height", 10}, {"loaded", true}}));
  EXPECT_EQ(s.session.tool_id(), "placeGun");
  EXPECT_EQ(s.doc().spreads->front()->items.size(), 0U);
  // The load is one undo step, though it put no item on the page.
  EXPECT_EQ(s.session.active()->history.undo.size(), 1U);
  // "x" places a frame instead; "loadCursor" other than true does too.
  for (const char* more : {R"({"loadCursor": true, "x": 5})", R"({"loadCursor": 1})"}) {
    // The first load is still on the cursor at this point, and that must not keep a direct
    // placement from making its frame.
    const CmdResult placed = s.run("file.place", inline_file(png(20, 10), "a.png", more));
    ASSERT_TRUE(placed) << placed.error().text();
    EXPECT_TRUE(placed->contains("id")) << more;
  }
}

TEST(PlaceCursor, LoadRefusals) {
  Stage s;
  // Without a source the refusal names `place`, as it does for `place.styles` below; a picture
  // that can't be read is reported under the command's full name.
  step(s.session, "place.load", json::Value::object(), json::Value{{"error", "invalid parameters for `place`: missing `path` or `base64`"}});
  step(s.session, "place.load", inline_file(Bytes{1, 2, 3}, "x.png"),
       json::Value{{"error", "invalid parameters for `place.load`: unsupported or corrupt image"}});
  // Neither failure may leave a half-made load behind.
  EXPECT_FALSE(s.session.place_load);
}

// [SECTION] The style preview

TEST(PlaceStyles, PlainTextBringsNoStylesAndOtherKindsWaitForTheirFilters) {
  Stage s;
  // Kept for the last check: the preview may read files but must leave the document as the same
  // object, after refusals too.
  const auto before = s.session.active()->doc;
  const CmdResult plain = s.run("place.styles", json::Value{{"base64", base::base64::encode(std::string_view("a\nb"))}, {"name", "a.txt"}});
  ASSERT_TRUE(plain) << plain.error().text();
  // The three lists are present even when there is nothing to put in them, so a caller needn't
  // test for missing members.
  EXPECT_EQ(*plain, (json::Value{{"paragraph", json::Value::array()}, {"character", json::Value::array()}, {"conflicts", json::Value::array()}}));
  const CmdResult rtf = s.run("place.styles", inline_file(Bytes{'{', '\\', 'r', 't', 'f', '}'}, "a.rtf"));
  ASSERT_TRUE(rtf) << rtf.error().text();
  EXPECT_EQ(*rtf, *plain) << "the RTF reader keeps no styles";
  // The name leads to the RTF reader, which judges by the content and refuses a file that doesn't
  // open as RTF.
  EXPECT_EQ(s.run("place.styles", inline_file(Bytes{'x'}, "a.rtf")).error().text(),
            "invalid parameters for `place.styles`: can't read the file: not an RTF file");
  // A package that can't be opened is an error here, not an empty list of styles, which would look
  // like a document without any.
  const CmdResult word = s.run("place.styles", inline_file(Bytes{'P', 'K', 3, 4}, "a.docx"));
  ASSERT_FALSE(word);
  EXPECT_EQ(word.error().text(), "invalid parameters for `place.styles`: can't read the file: Not a zip archive");
  EXPECT_EQ(s.run("place.styles", "{}").error().text(), "invalid parameters for `place`: missing `path` or `base64`");
  EXPECT_TRUE(s.session.active()->doc.same_object(before));
}

}  // namespace
}  // namespace vt::engine::place_kit
