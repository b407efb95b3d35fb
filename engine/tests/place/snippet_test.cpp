// "snippet.export" and "snippet.place": a selection carried into another document with its
// stories, images, swatches and styles, where the copies land, the package written, and damaged or
// empty snippets refused without changing anything.

#include <gtest/gtest.h>

#include "doc/story.h"
#include "engine/tests/place/place_kit.h"

namespace vt::engine::place_kit {
namespace {

/// A letter page holding a text frame in the style "Body" (14 pt), a placed PNG, a rectangle
/// filled with the swatch "Teal" and a group of two frames, all selected.
struct Source {
  Stage stage;
  std::vector<doc::ItemId> selected;

  Source() : stage(make()) {
    static const Bytes png = read_all(magick("-size 8x6 xc:'#2080a0'", "snippet.png"));
    const CmdResult placed = stage.run("file.place", inline_file(png, "pic.png", R"({"x": 300, "y": 400})"));
    if (!placed) throw std::runtime_error(placed.error().text());
    for (const auto& item : stage.doc().spreads->front()->items) selected.push_back(item->id);
    stage.session.active()->selection = doc::Selection::of_items(selected);
  }

  static doc::Document make() {
    doc::Document d = letter();
    d.swatches_mut().push_back(color::Swatch::color("Teal", color::Color::rgb(0, 0.5f, 0.5f)));
    d.styles_mut().paragraph.push_back(para_style("Body", 14));
    doc::ParaFormat body;
    body.style = "Body";
    (void)*d.add_text_frame(doc::SpreadRef::doc_spread(0), {72, 90}, {300, 200}, d.default_layer(), "Snippet text",
                            body);
    const doc::ItemId box = frame_on(d, 0, {120, 250, 220, 330});
    d.update_item(box, [](doc::Item& it) { it.fill = doc::Fill::of_swatch("Teal"); });
    (void)group_of_two(d);
    return d;
  }

  /// The snippet as "snippet.export" answers it in Base64.
  [[nodiscard]] Bytes exported() {
    const CmdResult r = stage.run("snippet.export", "{}");
    if (!r) throw std::runtime_error(r.error().text());
    return base::base64_decode(r->at("base64").get<std::string>());
  }
};

json::Value snippet_params(const Bytes& snippet, std::string_view more = "{}") {
  json::Value p = *json::parse(more);
  p["base64"] = base::base64::encode(snippet);
  return p;
}

std::vector<doc::ItemId> ids_of(const json::Value& result) {
  std::vector<doc::ItemId> ids;
  for (const auto& id : result.at("ids")) ids.push_back(doc::ItemId{id.get<std::uint64_t>()});
  return ids;
}

TEST(Snippet, ExportedAndPlacedInAnotherDocumentItCarriesWhatItsItemsUse) {
  Source source;
  const doc::Document& from = source.stage.doc();
  const auto before = source.stage.session.active()->doc;
  const std::uint64_t revision = source.stage.session.active()->revision;
  const Bytes snippet = source.exported();
  EXPECT_TRUE(source.stage.session.active()->doc.same_object(before)) << "exporting changes nothing";
  EXPECT_EQ(source.stage.session.active()->revision, revision);

  doc::Document target_doc = letter();
  target_doc.styles_mut().paragraph.push_back(para_style("Body", 9));
  Stage target(std::move(target_doc));
  const std::uint64_t first_free = target.doc().next_id;
  step(target.session, "snippet.place", snippet_params(snippet), json::Value{{"at", json::Value::object()}});
  const doc::Document& to = target.doc();
  const std::vector<doc::ItemId>& placed = target.session.active()->selection.items;
  ASSERT_EQ(placed.size(), source.selected.size());

  for (std::size_t k = 0; k < placed.size(); ++k) {
    SCOPED_TRACE(k);
    const doc::Item& original = *from.item(source.selected[k]);
    const doc::Item& copy = *to.item(placed[k]);
    EXPECT_GT(copy.id.value, first_free) << "ids are the target's";
    EXPECT_EQ(copy.bounds(), original.bounds()) << "without x and y the copies keep their place";
    EXPECT_EQ(copy.fill, original.fill);
    if (const doc::Graphic* g = original.graphic()) {
      ASSERT_NE(copy.graphic(), nullptr);
      const doc::Asset& a = *to.assets->at(copy.graphic()->asset);
      const doc::Asset& b = *from.assets->at(g->asset);
      EXPECT_EQ(*a.bytes, *b.bytes);
      EXPECT_EQ(a.name, b.name);
    }
    if (const auto* frame = original.content.text_frame()) {
      const auto* copied = copy.content.text_frame();
      ASSERT_NE(copied, nullptr);
      EXPECT_GT(copied->story.value, first_free);
      const doc::Story& text = *to.story(copied->story);
      EXPECT_EQ(text.text(), from.story(frame->story)->text());
      EXPECT_EQ(text.para_format(0).style, "Body");
      EXPECT_EQ(text.frames, std::vector{copy.id});
    }
    if (const auto* group = original.content.group()) {
      EXPECT_EQ(copy.content.group()->items.size(), group->items.size());
    }
  }
  EXPECT_EQ(named(*to.swatches, "Teal"), 1U);
  ASSERT_EQ(named(to.styles->paragraph, "Body"), 1U) << "no second style of a name the target has";
  EXPECT_EQ(*to.styles->para("Body")->chars.get<doc::CharAttr::size>(), 9.0);
  EXPECT_EQ(to.assets->size(), 1U);
}

TEST(Snippet, WhereTheCopiesLand) {
  Source source;
  const Bytes snippet = source.exported();
  geom::Rect all = source.stage.doc().item(source.selected[0])->bounds();
  for (const doc::ItemId id : source.selected) all = all.union_with(source.stage.doc().item(id)->bounds());
  struct Case {
    const char* params;
    double left, top;
  };
  const Case cases[] = {
      {"{}", all.x0, all.y0},
      {R"({"x": 100, "y": 100})", 100, 100},
      {R"({"x": 100})", all.x0, all.y0},
      {R"({"x": -20.5, "y": 0, "spread": 1})", -20.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    Stage target(letter(true));
    const CmdResult r = target.run("snippet.place", snippet_params(snippet, c.params));
    ASSERT_TRUE(r) << r.error().text();
    const std::vector<doc::ItemId> ids = ids_of(*r);
    ASSERT_EQ(ids.size(), source.selected.size());
    geom::Rect got = target.doc().item(ids[0])->bounds();
    for (const doc::ItemId id : ids) got = got.union_with(target.doc().item(id)->bounds());
    EXPECT_NEAR(got.x0, c.left, 1e-9);
    EXPECT_NEAR(got.y0, c.top, 1e-9);
    EXPECT_NEAR(got.width(), all.width(), 1e-9);
  }
}

TEST(Snippet, AnyNativeDocumentPlacesItsFirstSpreadsItems) {
  doc::Document two = letter(true);
  const doc::ItemId first = frame_on(two, 0, {10, 10, 50, 50});
  (void)frame_on(two, 1, {60, 60, 90, 90});
  doc::Document later_only = letter(true);
  (void)frame_on(later_only, 1, {60, 60, 90, 90});

  Stage target;
  const CmdResult placed = target.run("snippet.place", snippet_params(package_of(two)));
  ASSERT_TRUE(placed) << placed.error().text();
  const std::vector<doc::ItemId> ids = ids_of(*placed);
  ASSERT_EQ(ids.size(), 1U);
  EXPECT_EQ(target.doc().item(ids[0])->bounds(), two.item(first)->bounds());
  step(target.session, "snippet.place", snippet_params(package_of(later_only)),
       json::Value{{"error", "invalid parameters for `snippet.place`: the snippet is empty"}});
}

TEST(Snippet, WrittenToAPathItIsAPackageWithoutAPreview) {
  Source source;
  const fs::path at = scratch() / "card";
  const CmdResult r = source.stage.run("snippet.export", json::Value{{"path", at.string()}});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->at("path"), at.string());
  EXPECT_EQ(r->at("items"), source.selected.size());
  EXPECT_EQ(r->at("bytes"), fs::file_size(at));
  EXPECT_FALSE(fs::exists(scratch() / "card.vellumtrove")) << "no extension is added";

  const auto info = run_tool("zipinfo -v " + quote(at));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->find("error"), std::string::npos) << *info;
  EXPECT_EQ(info->find("preview.png"), std::string::npos) << *info;
  const std::size_t first = info->find("Central directory entry #1:");
  const std::size_t second = info->find("Central directory entry #2:");
  ASSERT_NE(second, std::string::npos) << *info;
  const std::string mimetype = info->substr(first, second - first);
  EXPECT_NE(mimetype.find("  mimetype\n"), std::string::npos) << mimetype;
  EXPECT_NE(mimetype.find("compression method:                             none (stored)"), std::string::npos)
      << mimetype;
  EXPECT_NE(info->find("  document.json\n"), std::string::npos);
  EXPECT_NE(info->find("  assets/"), std::string::npos) << "the placed image travels with it";

  // The file places as the Base64 form does.
  Stage target;
  const CmdResult placed = target.run("snippet.place", json::Value{{"path", at.string()}});
  ASSERT_TRUE(placed) << placed.error().text();
  EXPECT_EQ(placed->at("ids").size(), source.selected.size());
}

TEST(Snippet, Refusals) {
  Source source;
  const Bytes snippet = source.exported();
  // A package whose document.json is cut short, written again with zip.
  const fs::path unpacked = scratch() / "unpacked";
  fs::create_directories(unpacked);
  write_file("unpacked/whole.vellumtrove", snippet);
  ASSERT_TRUE(run_tool("cd " + quote(unpacked) + " && unzip -q whole.vellumtrove && rm whole.vellumtrove"));
  fs::resize_file(unpacked / "document.json", fs::file_size(unpacked / "document.json") / 2);
  ASSERT_TRUE(run_tool("cd " + quote(unpacked) + " && zip -q -X -0 ../cut.vellumtrove mimetype && zip -q -X -r ../cut.vellumtrove . -x mimetype"));
  const Bytes cut = read_all(scratch() / "cut.vellumtrove");
  doc::Document unbounded = letter();
  (void)frame_on(unbounded, 0, {-1e308, 0, 1e308, 10});

  const std::string missing = (scratch() / "nowhere" / "x.vellumtrove").string();
  struct Case {
    const char* name;
    std::string command;
    json::Value params;
    std::string error;
  };
  const Case cases[] = {
      {"no source", "snippet.place", json::Value::object(), "invalid parameters for `place`: missing `path` or `base64`"},
      {"a file that is not there", "snippet.place", json::Value{{"path", missing}}, missing + ": No such file or directory"},
      {"document.json cut short", "snippet.place", snippet_params(cut), format::load(cut).error().message()},
      {"cut off before its directory", "snippet.place", snippet_params(Bytes(snippet.begin(), snippet.end() - 30)),
       format::load(Bytes(snippet.begin(), snippet.end() - 30)).error().message()},
      {"a bad spread", "snippet.place", snippet_params(snippet, R"({"spread": -1})"),
       "invalid parameters for `snippet.place`: `spread` must be a non-negative integer"},
      {"a spread that is not there", "snippet.place", snippet_params(snippet, R"({"spread": 5})"), "no spread Doc(5)"},
      // From a left edge of -1e308 to x 1e308 is an offset past the largest number.
      {"copies beyond the finite numbers", "snippet.place", snippet_params(package_of(unbounded), R"({"x": 1e308, "y": 0})"),
       "invalid parameters for `snippet.place`: the position and size must stay finite numbers"},
      {"a folder that is not there", "snippet.export", json::Value{{"path", missing}},
       fmt::format("{0}: cannot save {0}: the folder {1} does not exist (No such file or directory)", missing,
                   (scratch() / "nowhere").string())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Source target;
    step(target.stage.session, c.command, c.params, json::Value{{"error", c.error}});
  }
  Stage nothing_selected;
  step(nothing_selected.session, "snippet.export", json::Value::object(),
       json::Value{{"error", "command `snippet.export` is not available right now: nothing selected"}});
}

TEST(Snippet, DamagedBytesAreRefusedOrReadWhole) {
  Source source;
  const Bytes snippet = source.exported();
  std::size_t refused = 0;
  const auto place = [&](const Bytes& bytes) {
    Stage target;
    const auto before = target.session.active()->doc;
    const CmdResult r = target.run("snippet.place", snippet_params(bytes));
    if (!r) {
      ++refused;
      EXPECT_NE(r.error().kind, EngineErrorKind::internal) << r.error().text();
      EXPECT_TRUE(target.session.active()->doc.same_object(before));
    } else {
      EXPECT_TRUE(target.doc().check()) << "a snippet read despite damage still makes a sound document";
    }
  };
  // Cut anywhere, the package loses its directory.
  std::size_t cuts = 0;
  for (std::size_t cut = 0; cut < snippet.size(); cut += snippet.size() / 16 + 1, ++cuts)
    place(Bytes(snippet.begin(), snippet.begin() + static_cast<std::ptrdiff_t>(cut)));
  EXPECT_EQ(refused, cuts);
  // A changed byte may fall in an asset entry, whose damage the reader tolerates.
  for (std::size_t at = 0; at < snippet.size(); at += snippet.size() / 48 + 1) {
    Bytes flipped = snippet;
    flipped[at] ^= 0x5a;
    place(flipped);
  }
  EXPECT_GT(refused, cuts);
}

}  // namespace
}  // namespace vt::engine::place_kit
