// "file.place" of a page of a native layout document: which items a page takes by their centre,
// where they land, the swatches and text styles they bring, and what a refusal leaves behind.

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "doc/pagination.h"
#include "engine/cmd/file/registry.h"
#include "engine/tests/interchange/interchange_kit.h"
#include "engine/tests/place/place_kit.h"
#include "idml/package_basics.h"
#include "idml/tests/kit/package_kit.h"

namespace vt::engine::place_kit {
namespace {

constexpr doc::PageRules k_facing{.facing_pages = true, .right_to_left_binding = false, .page_width = 300.0,
                                  .page_height = 400.0};

/// Three facing pages: page 1 alone on the first spread, pages 2 and 3 side by side on the second.
doc::Document facing_three() {
  doc::Document d = cmd::place_text::kit::document(k_facing, 3, 1, 20.0);
  d.settings.facing_pages = true;
  // The setting comes first, and repaginate then regroups the pages into spreads of one and two.
  // The tests' coordinates rest on that grouping, with page 3 starting at x 300.
  doc::repaginate(d, k_facing);
  return d;
}

/// A frame of the second spread and the page whose objects it belongs to.
struct Edge {
  const char* name;
  geom::Rect rect;
  // Counted from 1 through the whole document, as `layoutPage` counts.
  std::uint64_t page;
  bool hidden = false;
};

// The spine of the second spread is at x 300.
const Edge k_edges[] = {
    {"inside page 2", {20, 20, 120, 120}, 2},
    {"inside page 3", {320, 20, 420, 120}, 3},
    {"across the spine, its centre on page 3", {250, 30, 450, 130}, 3},
    {"its centre on the spine", {200, 40, 400, 140}, 3},
    {"its centre just left of the spine", {199.8, 50, 400, 150}, 2},
    {"left of the spread", {-500, 60, -400, 160}, 2},
    {"right of the spread", {700, 70, 800, 170}, 3},
    {"hidden on page 2", {40, 200, 80, 240}, 2, true},
};

struct Fixture {
  doc::Document doc = facing_three();
  doc::ItemId on_page_one;

  Fixture() {
    // The only frame of page 1, at the bounds WhereTheItemsLand uses as its source; hiding it
    // leaves the page with nothing to place.
    on_page_one = frame_on(doc, 0, {50, 60, 150, 110});
    for (const Edge& e : k_edges) {
      // Every table frame goes onto spread 1 whichever page it names, so its position alone
      // decides the page. A centre at x 350 falls to page 3, one at exactly 300 also to page 3,
      // one at 299.9 to page 2; centres outside the spread, at -450 and 750, fall to the page on
      // that side.
      const doc::ItemId id = frame_on(doc, 1, e.rect);
      doc.update_item(id, [&](doc::Item& it) { it.hidden = e.hidden; });
    }
  }
  [[nodiscard]] json::Value params(std::string_view more = "{}") const {
    // The document is packed anew at each call, so a test may change doc first, as Refusals does
    // by hiding a frame.
    return inline_file(package_of(doc), "Layout.vellumtrove", more);
  }
};

/// The frames' bounds as placed: the group's members, or the one item.
std::vector<geom::Rect> placed_bounds(const doc::Document& d, doc::ItemId id) {
  const doc::Item& item = *d.item(id);
  std::vector<geom::Rect> out;
  if (const auto* group = item.content.group()) {
    // A member's bounds are in the group's own coordinates, so the group's transform brings them
    // onto the spread, where a single item's bounds already are.
    for (const auto& member : group->items) out.push_back(item.xf.transform_rect_bbox(member->bounds()));
  } else {
    out.push_back(item.bounds());
  }
  return out;
}

void expect_rects(const std::vector<geom::Rect>& got, const std::vector<geom::Rect>& want) {
  // Stops before the loop could read past the shorter list. The rects are then compared by
  // position, so the order of the items counts as well.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(got[k].x0, want[k].x0, 1e-9);
    EXPECT_NEAR(got[k].y0, want[k].y0, 1e-9);
    EXPECT_NEAR(got[k].x1, want[k].x1, 1e-9);
    EXPECT_NEAR(got[k].y1, want[k].y1, 1e-9);
  }
}

geom::Rect moved(const geom::Rect& r, double dx, double dy) { return {r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy}; }

TEST(PlaceLayoutPage, APageTakesTheVisibleItemsWhoseCentreItHolds) {
  const Fixture f;
  const doc::Spread& second = *f.doc.spreads->at(1);
  ASSERT_EQ(second.pages.size(), 2U);
  ASSERT_EQ(second.pages[0].bounds().x0, 0.0);
  ASSERT_EQ(second.pages[1].bounds().x0, 300.0);
  for (const std::uint64_t page : {2U, 3U}) {
    SCOPED_TRACE(page);
    // The left edge of the page within its spread. Placed items are relative to their page, so the
    // frame at x 320 to 420 is expected at 20 to 120, and the one across the spine, 250 to 450, at
    // -50 to 150.
    const double x0 = page == 2 ? 0.0 : 300.0;
    std::vector<geom::Rect> want;
    for (const Edge& e : k_edges)
      if (e.page == page && !e.hidden) want.push_back(moved(e.rect, -x0, 0.0));
    Stage s;
    const std::uint64_t before = s.doc().next_id;
    // The reply counts the objects taken, three for page 2 and four for page 3, while the spread
    // gains a single group that is also the selection.
    step(s.session, "file.place", f.params(fmt::format(R"({{"layoutPage": {}}})", page)),
         json::Value{{"at", json::Value{{"/items", want.size()}}}});
    const doc::ItemId group{s.session.active()->selection.items.at(0)};
    EXPECT_GT(group.value, before);
    expect_rects(placed_bounds(s.doc(), group), want);
    EXPECT_EQ(s.doc().spreads->front()->items.size(), 1U) << "the copies are one group";
  }
}

TEST(PlaceLayoutPage, WhereTheItemsLand) {
  // Moved by x 10 and y 20 this becomes {60, 80, 160, 130}. Both coordinates are needed: with x
  // alone the frame keeps its place on the page. A `layoutPage` given as a string is not refused
  // but falls back to page 1, which the unchanged rect shows.
  const geom::Rect source{50, 60, 150, 110};
  struct Case {
    const char* name;
    std::string params;
    geom::Rect rect;
    std::size_t spread = 0;
  };
  // Page 1 stands alone on its spread; its corner is the spread's origin.
  const Case cases[] = {
      {"relative to the page", "{}", source},
      {"the page's corner at x, y", R"({"x": 10, "y": 20})", moved(source, 10, 20)},
      {"x alone is ignored", R"({"x": 10})", source},
      {"a layoutPage that is no number places page 1", R"({"layoutPage": "2"})", source},
      {"on the spread asked for", R"({"spread": 1, "x": 5, "y": 5})", moved(source, 5, 5), 1},
  };
  const Fixture f;
  ASSERT_EQ(f.doc.spreads->front()->pages.at(0).bounds().x0, 0.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s(letter(true));
    const std::uint64_t before = s.doc().next_id;
    step(s.session, "file.place", f.params(c.params), json::Value{{"at", json::Value{{"/items", 1}}}});
    const std::vector<doc::ItemId>& selected = s.session.active()->selection.items;
    ASSERT_EQ(selected.size(), 1U);
    const doc::ItemId id = selected.front();
    EXPECT_GT(id.value, before) << "a fresh id";
    ASSERT_EQ(s.doc().spreads->at(c.spread)->items.size(), 1U);
    EXPECT_EQ(s.doc().spreads->at(c.spread)->items.front()->id, id);
    expect_rects(placed_bounds(s.doc(), id), {c.rect});
  }
}

TEST(PlaceLayoutPage, Refusals) {
  Fixture hidden_only;
  hidden_only.doc.update_item(hidden_only.on_page_one, [](doc::Item& it) { it.hidden = true; });
  const Fixture f;
  const Bytes not_a_package{'n', 'o', 'p', 'e'};
  const std::string inv = "invalid parameters for `file.place`: ";
  struct Case {
    json::Value params;
    std::string error;
  };
  // 0 and 4 lie just outside the valid pages 1 to 3. The two bad packages take their expected text
  // from format::load, so its wording is not fixed here. The bytes of interchange_kit pass as IDML
  // by content but are no zip archive, so they are refused here, while the importer test below
  // places the same bytes through a fake.
  const Case cases[] = {
      {f.params(R"({"layoutPage": 0})"), inv + "the document has 3 page(s)"},
      {f.params(R"({"layoutPage": 4})"), inv + "the document has 3 page(s)"},
      {hidden_only.params(), inv + "page 1 has no objects"},
      {f.params(R"({"spread": "x"})"), inv + "`spread` must be a non-negative integer or {kind: doc|parent, index}"},
      {f.params(R"({"spread": 7})"), "no spread Doc(7)"},
      {inline_file(not_a_package, "Other.VellumTrove"), format::load(not_a_package).error().message()},
      {inline_file(interchange_kit::idml_bytes(), "Layout.idml"), inv + "not an IDML package: Not a zip archive"},
      // A package the importer reads: its one page, which holds nothing to place.
      {inline_file(idml::kit::pages_package({{612, 792}}), "Pages.idml"), inv + "page 1 has no objects"},
      {inline_file(idml::kit::pages_package({{612, 792}}), "Pages.idml", R"({"layoutPage": 2})"),
       inv + "the document has 1 page(s)"},
      {inline_file(idml::kit::zip({{"mimetype", std::string(idml::k_media_type), idml::kit::Entry::Method::stored},
                                   {"designmap.xml", "<Doc/>"}}),
                   "Stories.idml"),
       inv + "not an IDML package: designmap root is <Doc>"},
      // IDML by content: a name alone reads the bytes as a native package.
      {inline_file(not_a_package, "Other.idml"), format::load(not_a_package).error().message()},
  };
  // Bytes that are no text: the refusal is still text a reply can carry.
  const Bytes binaries[] = {
      {0xFF, 0xFE, 0x80, 0x00, 0xC3}, {'{', '"', 'a', 0xFF, '"'}, {'{', '"', 'a', '"', ':', 0xC3, 0x28}};
  for (const Bytes& binary : binaries) {
    for (const char* name : {"Other.IDML", "Other.vellumtrove"}) {
      Stage s;
      const CmdResult r = s.session.execute("file.place", inline_file(binary, name));
      ASSERT_FALSE(r);
      EXPECT_TRUE(base::utf8::is_valid(r.error().text())) << name;
      EXPECT_NO_THROW((void)json::Value(r.error().text()).dump()) << name;
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Stage s;
    // Placing also brings swatches in, so a refusal that came after that step would show as a
    // larger count.
    const std::size_t swatches = s.doc().swatches->size();
    step(s.session, "file.place", c.params, json::Value{{"error", c.error}});
    EXPECT_EQ(s.doc().swatches->size(), swatches);
  }
}

TEST(PlaceLayoutPage, AnIdmlPageComesThroughTheImporterItsLinksBesideThePath) {
  const fs::path job = scratch() / "idml-job";
  fs::create_directories(job / "Links");
  write_file("idml-job/Links/photo.png", read_all(magick("-size 4x4 xc:red", "idml-photo.png")));
  interchange_kit::Fakes f;
  // The fake importer answers with the fixture's document, so what gets placed can be predicted
  // although the bytes are no readable package. requests names the link it will ask for.
  f.importer->document = Fixture().doc;
  f.importer->requests = {"Links/photo.png"};
  f.session.add_document(DocState(letter()));
  // The bytes come as Base64; "path" still says where the package's links lie.
  json::Value params = inline_file(interchange_kit::idml_bytes(), "Job.IDML", R"({"layoutPage": 3, "x": 0, "y": 0})");
  // Only the folder of this path matters: the test writes no Job.idml, and the importer still
  // receives the inline bytes.
  params["path"] = (job / "Job.idml").string();
  const CmdResult r = f.run("file.place", params);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->at("items"), 4);
  EXPECT_EQ(f.importer->calls, 1U);
  EXPECT_EQ(f.importer->bytes, interchange_kit::idml_bytes());
  ASSERT_EQ(f.importer->answers.size(), 1U);
  EXPECT_NE(f.importer->answers[0].second, nullptr) << "the link was read beside the path";
  EXPECT_TRUE(f.importer->preview_ids.empty()) << "a confined import asks for no previews";

  f.importer->error = "Spreads/Spread_u1.xml: malformed";
  const CmdResult refused = f.run("file.place", params);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "invalid parameters for `file.place`: Spreads/Spread_u1.xml: malformed");
}

TEST(PlaceLayoutPage, AGroupingRefusedLeavesNoCopiesBehind) {
  // A registry of the file family alone has no "object.group".
  const Registry files(cmd::file::registry::specs());
  Session session(files, program_seams());
  session.add_document(DocState(letter()));
  const DocState& state = *session.active();
  // Keeps a handle on the document itself, so same_object can later tell that no new one took its
  // place, even one with equal contents.
  const auto before = state.doc;
  const std::uint64_t revision = state.revision;
  // Page 2 yields three frames that have to be grouped, so the refusal comes from the grouping,
  // after the package has been read, and must take the copies with it.
  const CmdResult r = session.execute("file.place", Fixture().params(R"({"layoutPage": 2})"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "unknown command `object.group`");
  EXPECT_TRUE(session.active()->doc.same_object(before));
  EXPECT_EQ(session.active()->revision, revision);
  EXPECT_TRUE(session.active()->selection.items.empty());
  EXPECT_TRUE(session.active()->history.undo.empty());
}

TEST(PlaceLayoutPage, SwatchesAndTextStylesComeOnceAndTheDocumentsOwnDefinitionsWin) {
  doc::Document source = facing_three();
  source.swatches_mut().push_back(color::Swatch::color("Teal", color::Color::rgb(0, 0.5f, 0.5f)));
  // A tint refers to its base by name, and the frame uses only the tint, so Teal has to come along
  // or the copy's fill would have no colour behind it.
  source.swatches_mut().push_back(color::Swatch{"Teal 50", color::SwatchTint{"Teal", 0.5f}, false, true, false});
  source.styles_mut().paragraph.push_back(para_style("Body", 14));
  // Heading clashes with the target's style of that name, 30 against 9, and the 9 must survive. No
  // text here uses Em, yet it is expected in the target, so styles come whether used or not.
  source.styles_mut().paragraph.push_back(para_style("Heading", 30));
  doc::CharacterStyle em;
  em.name = "Em";
  source.styles_mut().character.push_back(em);
  doc::ParaFormat body;
  body.style = "Body";
  // The frame lies on page 1, the page taken when `layoutPage` is not given, so the parameters
  // below need no page.
  const auto [frame, story] = *source.add_text_frame(doc::SpreadRef::doc_spread(0), {40, 40}, {200, 200},
                                                     source.default_layer(), "Some text", body);
  source.update_item(frame, [](doc::Item& it) { it.fill = doc::Fill::of_swatch("Teal 50"); });
  const json::Value params = inline_file(package_of(source), "Styles.vellumtrove");

  doc::Document target = letter();
  target.styles_mut().paragraph.push_back(para_style("Heading", 9));
  Stage s(std::move(target));
  // Counted once before both rounds, so "two more" must hold after the second as well: that
  // placement finds the names the first one brought and adds nothing.
  const std::size_t swatches = s.doc().swatches->size();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    step(s.session, "file.place", params, json::Value{{"at", json::Value{{"/items", 1}}}});
    const doc::Document& d = s.doc();
    EXPECT_EQ(named(*d.swatches, "Teal"), 1U);
    EXPECT_EQ(named(*d.swatches, "Teal 50"), 1U);
    EXPECT_EQ(d.swatches->size(), swatches + 2);
    EXPECT_EQ(named(d.styles->paragraph, "Body"), 1U);
    EXPECT_EQ(named(d.styles->character, "Em"), 1U);
    ASSERT_EQ(named(d.styles->paragraph, "Heading"), 1U);
    EXPECT_EQ(*d.styles->para("Heading")->chars.get<doc::CharAttr::size>(), 9.0);
    EXPECT_EQ(*d.styles->para("Body")->chars.get<doc::CharAttr::size>(), 14.0);
  }
  // The selection is now the copy from the second round, which must name the swatch and style that
  // the first round brought in.
  const doc::Item& copy = *s.doc().item(s.session.active()->selection.items.at(0));
  EXPECT_EQ(copy.fill->swatch, "Teal 50");
  const doc::Story& text = *s.doc().story(copy.content.text_frame()->story);
  EXPECT_EQ(text.text(), "Some text");
  EXPECT_EQ(text.para_format(0).style, "Body");

  // Undone, the swatches and styles leave with the items.
  ASSERT_TRUE(s.run("edit.undo", "{}"));
  // One undo for each round: a placement with its swatches and styles is a single step.
  ASSERT_TRUE(s.run("edit.undo", "{}"));
  EXPECT_EQ(named(*s.doc().swatches, "Teal"), 0U);
  EXPECT_EQ(named(s.doc().styles->paragraph, "Body"), 0U);
}

}  // namespace
}  // namespace vt::engine::place_kit
