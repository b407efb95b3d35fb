// Video and sound placed by "file.place", their options and report, and the exported file: qpdf
// gives each embedded media stream's bytes back, equal to the placed file's.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/graphic.h"
#include "engine/tests/export/export_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using export_kit::Stage;
using export_kit::TempFile;

// Runs `file.place`, `media.options` and `media.get` on a one-page stage and checks both their
// answers and the document behind them. The small helpers turn an answer into an item id, an item
// into its frame and a file into its bytes, so that expectations compare as plain values. A placed
// item becomes the selection, and commands given no ids act on the selection, so the order of
// calls within a test matters. The export test carries placed files through to a PDF and compares
// what qpdf extracts with the files on disk.
const std::filesystem::path k_data = VT_TESTDATA_DIR;

// Binary mode keeps the bytes free of newline translation, which an exact comparison needs. A file
// that cannot be opened gives an empty string.
std::string bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

/// The item's frame in spread coordinates, (x0, y0, x1, y1).
std::vector<double> frame_of(Stage& s, doc::ItemId id) {
  const doc::Item* item = s.doc().item(id);
  // A missing item gives an empty list, which fails the comparison with a four-number frame
  // instead of dereferencing null.
  if (item == nullptr) return {};
  const geom::Rect r = item->bounds();
  return {r.x0, r.y0, r.x1, r.y1};
}

// A failure here is recorded but not fatal, since gtest's ASSERT macros cannot be used in a
// function that returns a value. The caller then gets a default id and runs on, so a test that
// goes on to read the answer needs its own ASSERT.
doc::ItemId placed_id(const CmdResult& r) {
  EXPECT_TRUE(r) << r.error().text();
  return r ? doc::ItemId{(*r)["id"].get<std::uint64_t>()} : doc::ItemId{};
}

TEST(MediaPlace, NewFramesTheirSizeAndPlace) {
  const std::string video = (k_data / "tiny.mp4").string(), sound = (k_data / "tiny.mp3").string();
  const struct {
    const char* name;
    std::string path;
    Value more;
    // Expected corners (x0, y0, x1, y1). With no size given the video is 320 by 180, so from (36,
    // 36) it ends at (356, 216). A sound is 200 by 48; giving the width leaves the height at 48,
    // and giving the height leaves the width at 200, hence 10 + 200 = 210 and 20.5 + 30 = 50.5.
    std::vector<double> frame;
  } cases[] = {
      {"a video at the margin corner", video, Value::object(), {36, 36, 356, 216}},
      {"a sound of another width", sound, Value{{"width", 100}}, {36, 36, 136, 84}},
      {"at a point", sound, Value{{"x", 10}, {"y", 20.5}, {"height", 30}}, {10, 20.5, 210, 50.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s(1);
    Value params = c.more;
    params["path"] = c.path;
    const CmdResult r = s.session.execute("file.place", params);
    const doc::ItemId id = placed_id(r);
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["media"], true);
    EXPECT_EQ(frame_of(s, id), c.frame);
    EXPECT_EQ(s.state().selection, doc::Selection::of_items({id}));
    const doc::Item& item = *s.doc().item(id);
    // The defaults: one flag on and no poster. `media.get` shows in FlagsPosterAndReport that the
    // flag is `controls`.
    EXPECT_EQ(*item.extras->media, (doc::MediaOptions{false, false, true, std::nullopt}));
    const doc::Asset& asset = *s.doc().assets->at(doc::AssetId{(*r)["asset"].get<std::uint64_t>()});
    // The asset holds the file unconverted, which the export test depends on.
    EXPECT_EQ(std::string(asset.bytes->begin(), asset.bytes->end()), bytes_of(c.path));
    EXPECT_EQ(asset.link, c.path);
  }
}

TEST(MediaPlace, AnEmptyFrameTakesTheMediaATextFrameOrAGroupDoesNot) {
  Stage s(1);
  const doc::ItemId empty = s.rect(0, {50, 60, 150, 110});
  const auto [text, story] = s.text(0, {10, 200, 100, 260}, "words");
  // The text frame comes first in the selection and is passed over; the answer must name the
  // existing empty rectangle.
  s.state().selection = doc::Selection::of_items({text, empty});
  const doc::ItemId into = placed_id(s.session.execute("file.place", Value{{"path", (k_data / "tiny.mp4").string()}}));
  EXPECT_EQ(into, empty);
  const doc::Graphic* g = s.doc().item(empty)->graphic();
  ASSERT_NE(g, nullptr);
  // The media takes the frame's size, 150 - 50 by 110 - 60, not the video's own 320 by 180.
  EXPECT_EQ(g->size, (std::array<double, 2>{100, 50}));
  EXPECT_EQ(frame_of(s, empty), (std::vector<double>{50, 60, 150, 110}));
  s.state().selection = doc::Selection::of_items({text});
  const doc::ItemId made = placed_id(s.session.execute("file.place", Value{{"path", (k_data / "tiny.mp3").string()}}));
  EXPECT_NE(made, text);
  EXPECT_EQ(frame_of(s, made), (std::vector<double>{36, 36, 236, 84}));
  EXPECT_EQ(s.doc().story(story)->text(), "words");
  // The sound just placed is now selected, so the text frame has to be selected again for the next
  // case.
  s.state().selection = doc::Selection::of_items({text});
  // Each number is finite, but x + width is 2e308, beyond the largest double, so the right edge
  // would be infinite.
  const CmdResult far = s.session.execute(
      "file.place", Value{{"path", (k_data / "tiny.mp3").string()}, {"x", 1e308}, {"width", 1e308}, {"frame", nullptr}});
  ASSERT_FALSE(far);
  EXPECT_EQ(far.error().text(), "invalid parameters for `file.place`: the position and size must stay finite numbers");
}

TEST(MediaOptions, FlagsPosterAndReport) {
  Stage s(1);
  const doc::ItemId plain = s.rect(0, {200, 200, 250, 250});
  const doc::ItemId video = placed_id(s.session.execute("file.place", Value{{"path", (k_data / "tiny.mp4").string()}}));
  const TempFile text("poster.txt", "not a picture");
  const struct {
    const char* name;
    Value params;
    const char* refusal;
  } refused[] = {
      {"no media frame", Value{{"ids", Value::array({plain.value})}, {"loop", true}}, "select a video or sound"},
      {"a text poster", Value{{"poster", Value{{"path", text.path().string()}}}}, "the poster isn't a readable image"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    // Keeps the old document value for the identity check below, which even an equal copy would
    // fail.
    const base::Shared<doc::Document> before = s.state().doc;
    const CmdResult r = s.session.execute("media.options", c.params);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), fmt::format("invalid parameters for `media.options`: {}", c.refusal));
    EXPECT_TRUE(s.state().doc.same_object(before));
  }
  // Passes no id, so the answer follows whatever is selected at the time of the call.
  const auto get = [&] { return s.session.execute("media.get", Value::object()); };
  const Value fresh = *get();
  EXPECT_EQ(fresh, base::json::parse(R"({"kind": "video", "name": "tiny.mp4", "playOnPageLoad": false, "loop": false,
                                        "controls": true, "poster": null})").value());
  // Values of the wrong type are ignored, not refused: the command succeeds and the report stays
  // the same.
  ASSERT_TRUE(s.session.execute("media.options", Value{{"loop", "yes"}, {"controls", 0}}));
  EXPECT_EQ(*get(), fresh) << "flags only as booleans";
  const std::size_t assets = s.doc().assets->size();
  ASSERT_TRUE(s.session.execute("media.options", Value{{"loop", true}, {"playOnPageLoad", true},
                                                       {"poster", Value{{"path", (k_data / "sample-page-2.png").string()}}}}));
  // The poster is stored as one more asset, and the report gives its id.
  EXPECT_EQ(s.doc().assets->size(), assets + 1);
  const Value shown = *get();
  EXPECT_EQ(shown["loop"], true);
  EXPECT_EQ(shown["playOnPageLoad"], true);
  ASSERT_TRUE(shown["poster"].is_number_unsigned());
  const doc::Asset& poster = *s.doc().assets->at(doc::AssetId{shown["poster"].get<std::uint64_t>()});
  EXPECT_EQ(poster.mime, "image/png");
  EXPECT_EQ(poster.pixels, (std::array<std::uint32_t, 2>{306, 396}));
  ASSERT_TRUE(s.session.execute("media.options", Value{{"poster", nullptr}}));
  EXPECT_EQ((*get())["poster"], nullptr);
  s.state().selection = doc::Selection::of_items({plain});
  const CmdResult not_media = get();
  ASSERT_FALSE(not_media);
  EXPECT_EQ(not_media.error().text(), "invalid parameters for `media.get`: not a video or sound");
  // The plain rectangle is still selected here, so this refusal and the next answer show that an
  // id outranks the selection.
  const CmdResult missing = s.session.execute("media.get", Value{{"id", 999999}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "invalid parameters for `media.get`: no such object");
  EXPECT_EQ((*s.session.execute("media.get", Value{{"id", video.value}}))["kind"], "video");
}

/// The bytes of every embedded file stream of the PDF, in object order, as qpdf gives them raw.
std::vector<std::string> embedded(const std::string& pdf) {
  const TempFile file("media.pdf", pdf);
  const auto j = base::json::parse(test_tools::command_output(
      fmt::format("qpdf --json=2 --json-key=qpdf '{}' 2>/dev/null", file.path().string())));
  std::vector<std::string> out;
  if (!j) return out;
  // In version 2 of qpdf's JSON, element 1 of the "qpdf" array maps object keys to objects;
  // element 0 is a header.
  for (const auto& [key, value] : (*j)["qpdf"][1].items()) {
    if (!key.starts_with("obj:") || !value.contains("stream")) continue;
    if (value["stream"]["dict"].value("/Type", "") != "/EmbeddedFile") continue;
    // For "obj:12 0 R" the first space is at 6, so two characters from position 4 give "12".
    const std::string number = key.substr(4, key.find(' ') - 4);
    // Raw data has no filter undone, so a match with the placed file also shows that the stream
    // was stored unfiltered.
    out.push_back(test_tools::command_output(
        fmt::format("qpdf --show-object={} --raw-stream-data '{}' 2>/dev/null", number, file.path().string())));
  }
  return out;
}

TEST(MediaExport, TheFileCarriesEachPlacedFileOnce) {
  Stage s(1);
  (void)placed_id(s.session.execute("file.place", Value{{"path", (k_data / "tiny.mp4").string()}}));
  ASSERT_TRUE(s.session.execute("media.options",
                                Value{{"poster", Value{{"path", (k_data / "sample-page-2.png").string()}}}}));
  // The video frame is selected, and would take the sound in place of the video.
  s.state().selection = {};
  (void)placed_id(s.session.execute("file.place", Value{{"path", (k_data / "tiny.mp3").string()}, {"y", 300}}));
  const std::string pdf = s.export_pdf(Value{{"media", true}});
  EXPECT_EQ(export_kit::field_check(pdf), "");
  std::vector<std::string> streams = embedded(pdf);
  // Object order need not follow the order of placing, so both lists are sorted. Comparing whole
  // lists also checks the count: a file embedded twice, or the poster embedded as a file, would
  // fail.
  std::ranges::sort(streams);
  std::vector<std::string> files{bytes_of(k_data / "tiny.mp4"), bytes_of(k_data / "tiny.mp3")};
  std::ranges::sort(files);
  EXPECT_EQ(streams, files);
}

}  // namespace
}  // namespace vt::engine
