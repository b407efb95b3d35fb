#include "base/json.h"
#include "engine/cmd/captions/captions.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "doc/document.h"
#include "doc/item.h"
#include "engine/live_captions.h"
#include "engine/tests/board_kit.h"

namespace vt::engine::cmd::captions {
namespace {

namespace json = base::json;
using board_kit::Board;

constexpr std::string_view k_all = "{label}|{name}|{path}|{altText}|{format}|{dimensions}|{ppi}|{nope}";

doc::AssetId add_photo(doc::Document& d, std::string name) {
  doc::Asset a;
  a.id = doc::AssetId{d.alloc()};
  a.name = std::move(name);
  a.mime = "image/png";
  a.link = "/pictures/" + a.name;
  a.pixels = std::array<std::uint32_t, 2>{3000, 2000};
  return d.add_asset(std::move(a));
}

/// A 720 × 480 pt frame showing the asset at its natural size times `image_scale`.
doc::Item graphic(Board& b, const std::string& name, doc::AssetId asset, double image_scale = 1.0) {
  doc::Item it = b.make(name, {0, 0, 720, 480});
  doc::Graphic g;
  g.asset = asset;
  g.size = {720, 480};
  g.xf = geom::Affine{image_scale, 0, 0, image_scale, 0, 0};
  it.content.kind = g;
  return it;
}

std::string caption_text(const Board& b, doc::ItemId frame) {
  const doc::Item* item = b.doc().item(frame);
  return b.doc().story(item->text_frame()->story)->text();
}

doc::ItemId only_id(const CmdResult& r) {
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text());
  return doc::ItemId{(*r)["ids"][0].get<std::uint64_t>()};
}

// Every variable for each kind of item, against texts worked out by hand: 3000 px over 720 pt
// (10 in) is 300 ppi, over half of that 600, and a rotation leaves the width's length alone.
TEST(Captions, EveryVariableForEachKindOfItem) {
  Board b;
  const doc::AssetId photo = add_photo(b.d, "photo.png");
  doc::Item full = graphic(b, "full", photo);
  full.label = "Label";
  full.extras.make_mut().alt_text = "A photo";
  b.put(std::move(full));
  b.put(graphic(b, "half", photo, 0.5));
  doc::Item turned = graphic(b, "turned", photo);
  turned.xf = geom::Affine{0, 1, -1, 0, 600, 0};
  b.put(std::move(turned));
  b.put(b.group("scaled", {graphic(b, "member", photo)}, geom::Affine{2, 0, 0, 2, 0, 0}));
  doc::Item lost = graphic(b, "lost", doc::AssetId{9999});
  lost.label = "gone";
  b.put(std::move(lost));
  b.box("shape", {0, 0, 50, 50});
  b.open();
  ASSERT_TRUE(b.session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    auto added = d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 0}, {100, 100}, d.default_layer(), "words", {});
    b.ids["text"] = added->first.value;
    return nullptr;
  }));
  const struct {
    const char* item;
    const char* text;
  } cases[] = {
      {"full", "Label|photo.png|/pictures/photo.png|A photo|PNG|3000 \u00d7 2000|300|"},
      {"half", "|photo.png|/pictures/photo.png||PNG|3000 \u00d7 2000|600|"},
      {"turned", "|photo.png|/pictures/photo.png||PNG|3000 \u00d7 2000|300|"},
      {"member", "|photo.png|/pictures/photo.png||PNG|3000 \u00d7 2000|150|"},  // the group doubles it
      {"scaled", "|||||||"},
      {"lost", "gone|||||||"},
      {"shape", "|||||||"},
      {"text", "|||||||"},
  };
  for (const auto& c : cases) {
    const json::Value params = json::Value::object({{"ids", json::Value::array({b.id(c.item).value})}, {"text", k_all}});
    const doc::ItemId frame = only_id(b.session.execute("object.caption", params));
    EXPECT_EQ(caption_text(b, frame), c.text) << c.item;
  }
  // No template: the file name; none for a shape, whose caption frame is still made.
  EXPECT_EQ(caption_text(b, only_id(b.session.execute("object.caption", json::Value::object({{"id", b.id("half").value}})))),
            "photo.png");
  EXPECT_EQ(caption_text(b, only_id(b.session.execute("object.caption", json::Value::object({{"id", b.id("shape").value}})))),
            "");
}

TEST(Captions, TemplateBraces) {
  Board b;
  b.put(graphic(b, "g", add_photo(b.d, "p.png")));
  b.open();
  const struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"[{name}]", "[p.png]"},
      {"a {name", "a {name"},           // no closing brace: kept with what follows
      {"x{unknown}y", "xy"},            // unknown: nothing
      {"{{name}}", "}"},                // the name "{name" is unknown; the second brace stays
      {"{name}{format}", "p.pngPNG"},
      {"}{", "}{"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fill(b.doc(), b.item("g"), {}, c.text), c.want) << c.text;
}

// Beside the source's bounds by position; a negative offset moves the caption into them. Side
// captions are 144 pt wide and as tall as the source; the height, at least 1, is for above and below.
TEST(Captions, PlacedBesideTheBoundsByPosition) {
  Board b;
  b.put(graphic(b, "g", add_photo(b.d, "p.png")));
  b.open();
  const struct {
    const char* position;
    double height;
    geom::Rect want;
  } cases[] = {
      {"below", 24, {0, 470, 720, 494}},
      {"above", 24, {0, -14, 720, 10}},
      {"left", 24, {-134, 0, 10, 480}},
      {"right", 24, {710, 0, 854, 480}},
      {"below", 0, {0, 470, 720, 471}},
  };
  for (const auto& c : cases) {
    const json::Value params = json::Value::object(
        {{"id", b.id("g").value}, {"position", c.position}, {"offset", -10}, {"height", c.height}});
    const doc::ItemId frame = only_id(b.session.execute("object.caption", params));
    const geom::Rect got = b.doc().item(frame)->bounds();
    EXPECT_EQ(std::tuple(got.x0, got.y0, got.x1, got.y1), std::tuple(c.want.x0, c.want.y0, c.want.x1, c.want.y1))
        << c.position;
    EXPECT_EQ(b.session.active()->selection.items, std::vector{frame});
  }
  // Without a height, 24 pt.
  const doc::ItemId frame = only_id(b.session.execute("object.caption", json::Value::object({{"id", b.id("g").value}})));
  EXPECT_EQ(b.doc().item(frame)->bounds().y1 - b.doc().item(frame)->bounds().y0, 24.0);
}

// Refusals change nothing. A caption frame out past a million points, or at infinity, would be
// stored as null and the document would not open again; the bound is checked on both sides.
TEST(Captions, RefusalsChangeNothing) {
  Board b;
  b.put(graphic(b, "g", add_photo(b.d, "p.png")));
  b.open({"g"});
  const std::uint64_t revision = b.session.active()->revision;
  const std::string g = std::to_string(b.id("g").value);
  const struct {
    std::string params;
    const char* reason;
  } cases[] = {
      {R"({"position": "middle", "style": "nope"})", "unknown position `middle`"},
      {R"({"style": "nope"})", "no paragraph style `nope`"},
      {R"({"ids": [999]})", "nothing to caption"},
      {R"({"offset": 1e308, "height": 1e308})", "`offset` puts the caption frame beyond ±1000000 pt"},
      {R"({"height": 1e308})", "`height` puts the caption frame beyond ±1000000 pt"},
      {R"({"offset": 999521})", "`offset` puts the caption frame beyond ±1000000 pt"},  // 480 + o + 1 pt
      {R"({"position": "right", "offset": 999137})", "`offset` puts the caption frame beyond ±1000000 pt"},
  };
  for (const auto& c : cases) {
    const CmdResult r = b.session.execute("object.caption", json::Value::parse(c.params));
    ASSERT_FALSE(r) << c.params;
    EXPECT_EQ(r.error().text(), std::string("invalid parameters for `object.caption`: ") + c.reason) << c.params;
  }
  EXPECT_EQ(b.session.active()->revision, revision);
  // Just inside the bound on both sides.
  EXPECT_TRUE(b.session.execute("object.caption", json::Value::parse(R"({"offset": 999519, "height": 1})")));
  EXPECT_TRUE(b.session.execute("object.caption", json::Value::parse(R"({"position": "right", "offset": 999136})")));
}

// A live caption follows its source within the command that changed it: one undo takes back the
// change and the refill, a redo gives both again; a deleted source leaves the last text.
TEST(Captions, LiveCaptionsRefillInTheSameUndoStep) {
  Board b;
  b.put(graphic(b, "g", add_photo(b.d, "p.png")));
  b.open({"g"});
  const doc::ItemId frame = only_id(b.session.execute("object.caption", json::Value::parse(R"({"text": "{ppi}", "live": true})")));
  EXPECT_EQ(caption_text(b, frame), "300");
  EXPECT_EQ(b.doc().item(frame)->live_caption->source, b.id("g"));
  ASSERT_TRUE(b(R"(transform.scale {"sx": 0.5, "sy": 0.5, "ids": [@g]})"));
  EXPECT_EQ(caption_text(b, frame), "600");
  const std::size_t steps = b.session.active()->history.undo.size();
  ASSERT_TRUE(b("edit.undo"));
  EXPECT_EQ(caption_text(b, frame), "300");
  EXPECT_EQ(b.item("g").xf.a, 1.0);
  ASSERT_TRUE(b("edit.redo"));
  EXPECT_EQ(caption_text(b, frame), "600");
  EXPECT_EQ(b.session.active()->history.undo.size(), steps);
  // A static caption stays as written.
  const doc::ItemId fixed = only_id(b.session.execute("object.caption", json::Value::parse(R"({"text": "{ppi}", "ids": [)" + std::to_string(b.id("g").value) + "]}")));
  ASSERT_TRUE(b(R"(transform.scale {"sx": 2, "sy": 2, "ids": [@g]})"));
  EXPECT_EQ(caption_text(b, frame), "300");
  EXPECT_EQ(caption_text(b, fixed), "600");
  ASSERT_TRUE(b(R"(edit.clear {"ids": [@g]})"));
  EXPECT_EQ(caption_text(b, frame), "300");
}

// The frames the session keeps are those of a fresh walk over random commands that make, group,
// ungroup, copy and delete live captions, with undo and redo between them.
RC_GTEST_PROP(CaptionsProperty, KeptFramesAnswerAsAFreshWalkThroughUndoAndRedo, ()) {
  Board b;
  const doc::AssetId photo = add_photo(b.d, "p.png");
  for (int i = 0; i < 3; ++i) b.put(graphic(b, "g" + std::to_string(i), photo));
  b.open();
  const int steps = *rc::gen::inRange(1, 25);
  for (int step = 0; step < steps; ++step) {
    const std::vector<doc::ItemId> all = b.doc().all_items();
    if (all.empty()) {
      RC_ASSERT(b.session.execute("edit.undo", json::Value::object()).has_value());
      continue;
    }
    const json::Value some = json::Value::array({all[*rc::gen::inRange<std::size_t>(0, all.size())].value,
                                                 all[*rc::gen::inRange<std::size_t>(0, all.size())].value});
    switch (*rc::gen::inRange(0, 8)) {
      case 0:
        (void)b.session.execute("object.caption", json::Value::object({{"ids", some}, {"live", true}}));
        break;
      case 1:
        (void)b.session.execute("object.group", json::Value::object({{"ids", some}}));
        break;
      case 2:
        (void)b.session.execute("object.ungroup", json::Value::object({{"ids", some}}));
        break;
      case 3:
        (void)b.session.execute("edit.clear", json::Value::object({{"ids", some}}));
        break;
      case 4:
        (void)b.session.execute("edit.stepAndRepeat", json::Value::object({{"ids", some}, {"dx", 5}}));
        break;
      case 5:
      case 6:
        (void)b.session.execute("edit.undo", json::Value::object());
        break;
      default:
        (void)b.session.execute("edit.redo", json::Value::object());
        break;
    }
    const std::span<const doc::ItemId> kept = b.session.live_caption_frames();
    RC_ASSERT(std::vector(kept.begin(), kept.end()) == walk_live_captions(b.doc()));
  }
}

}  // namespace
}  // namespace vt::engine::cmd::captions
