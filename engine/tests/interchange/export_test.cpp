/*
 * Runs IDML export as a session command and checks both the document handed to the writer and the
 * package that comes out. The earlier tests put a fake writer behind the session's seam, or call
 * the layer-variant step directly: a placed PDF with layer choices must reach the writer as an
 * asset of rewritten bytes, with the session's own document unchanged. The later ones use the
 * program's own seams, some with altered pack settings, and import the package again to compare it
 * with its source. Without a path the package comes back as base64; with one it goes to a file.
 */
#include <gtest/gtest.h>

#include <fmt/ranges.h>

#include "base/base64.h"
#include "base/tests/tool_run.h"
#include "engine/idml_seams.h"
#include "engine/tests/interchange/interchange_kit.h"
#include "geom/shapes.h"
#include "idml/import/entry.h"
#include "idml/tests/export_kit.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "render/pdf_layers.h"
#include "render/renderer.h"
#include "render/tests/pdf_oracles.h"

namespace vt::engine {
namespace {

using namespace interchange_kit;
namespace interchange = cmd::interchange;

/// Both layers on by default, so hiding one changes only where it draws.
Bytes layered() { return test_pdf::to_bytes(test_pdf::layered_pdf("<< /Order [5 0 R 6 0 R] >>")); }

Bytes png_bytes() { return place_kit::read_all(place_kit::magick("-size 2x2 xc:blue", "blue.png")); }

std::string shell(const std::string& command) { return test_tools::command_output(command); }

/// The names of the groups the file's default configuration turns off, as qpdf's JSON shows them.
std::string off_groups(const test_pdf::TempFile& file) {
  // qpdf's JSON lists objects under keys such as "obj:5 0 R" and writes a reference as the string
  // "5 0 R", so `get` follows one reference and passes direct values through. Text strings carry a
  // "u:" prefix, which is cut off. A missing /OFF counts as an empty list, and print then gives a
  // lone newline.
  const std::string program = R"(
import json, sys
objects = json.load(sys.stdin)["qpdf"][1]
def get(v):
    return objects["obj:" + v]["value"] if isinstance(v, str) and v.endswith(" R") else v
catalog = get(objects["trailer"]["value"]["/Root"])
d = get(get(catalog["/OCProperties"])["/D"])
print(" ".join(get(r)["/Name"].removeprefix("u:") for r in get(d.get("/OFF", []))))
)";
  // The script holds newlines and double quotes, so it is quoted to reach python as a single
  // argument.
  return shell(fmt::format("qpdf --json {} | /usr/bin/python3 -c {}", file.path(), test_tools::shell_quote(program)));
}

TEST(InterchangeExport, WithoutLayerChoicesTheDocumentGoesToTheWriterAsItIs) {
  struct Case {
    const char* params;
    bool embed;
  };
  // Only a real boolean changes the option: the string "no" and null both leave embedding on, as
  // if the parameter were absent.
  for (const Case& c : {Case{R"({})", true}, Case{R"({"embedImages": false})", false}, Case{R"({"embedImages": "no"})", true},
                        Case{R"({"embedImages": null})", true}}) {
    SCOPED_TRACE(c.params);
    Fakes f;
    doc::Document d = letter();
    // The PNG gets both a hidden layer name and the override flag, the strongest choice a
    // placement can carry, to show that the asset's type decides whether it counts.
    interchange_kit::place(d, add_asset(d, "blue.png", "image/png", png_bytes()), {2, 2}, {"Red"}, true);
    f.session.add_document(DocState(std::move(d)));
    // This handle and the revision are taken before the command, so the checks below can tell
    // whether the export replaced the session's document or counted as an edit.
    const base::Shared<doc::Document> before = f.session.active()->doc;
    const auto revision = f.session.active()->revision;
    const CmdResult r = f.run("file.exportIdml", *json::parse(c.params));
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(f.writer->options.embed_images, c.embed);
    // The addresses are compared, not the contents: an equal but freshly copied spread list would
    // fail here.
    EXPECT_EQ(&*f.writer->written->spreads, &*before->spreads) << "nothing copied: a layer choice on a PNG is ignored";
    EXPECT_EQ(&*f.writer->written->assets, &*before->assets);
    EXPECT_EQ(*base::base64::decode(r->at("base64").get<std::string>()), f.writer->package);
    EXPECT_EQ(r->at("bytes").get<std::uint64_t>(), f.writer->package.size());
    EXPECT_TRUE(f.session.active()->doc.same_object(before));
    EXPECT_EQ(f.session.active()->revision, revision);
    EXPECT_FALSE(f.session.active()->is_dirty());
  }
  // The second half gives a path. The whole answer is compared, so it also proves that the base64
  // text is absent when the package goes to a file.
  Fakes f;
  f.session.add_document(DocState(letter()));
  const fs::path at = place_kit::scratch() / "out.idml";
  const CmdResult r = f.run("file.exportIdml", json::Value{{"path", at.string()}});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, (json::Value{{"bytes", f.writer->package.size()}, {"path", at.string()}, {"warnings", json::Value::array()}}));
  EXPECT_EQ(place_kit::read_all(at), f.writer->package);
}

// Four placements share one PDF asset, and three of them carry a layer choice. Each of the three
// must end up on an asset of its own, while the fourth stays on the original.
TEST(InterchangeExport, LayerChoicesBecomeIncrementallyUpdatedAssets) {
  const Bytes source = layered();
  Fakes f;
  doc::Document d = letter();
  const doc::AssetId original = add_asset(d, "layers.pdf", "application/pdf", source, "/x/layers.pdf");
  const doc::ItemId no_red = interchange_kit::place(d, original, {200, 100}, {"Red"});
  const doc::ItemId no_blue = interchange_kit::place(d, original, {200, 100}, {"Blue"});
  // The flag with an empty list is still a choice, namely that no layer is hidden, so it gets a
  // variant too.
  const doc::ItemId flag_only = interchange_kit::place(d, original, {200, 100}, {}, true);
  const doc::ItemId plain = interchange_kit::place(d, original, {200, 100});
  f.session.add_document(DocState(std::move(d)));
  const base::Shared<doc::Document> before = f.session.active()->doc;

  const CmdResult r = f.run("file.exportIdml", json::Value::object());
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_TRUE(f.session.active()->doc.same_object(before));
  const doc::Document& out = *f.writer->written;
  EXPECT_TRUE(out.assets->contains(original)) << "the placed asset stays among the written ones";
  // The original and one variant for each of the three choices: 1 + 3 = 4.
  EXPECT_EQ(out.assets->size(), 4U);
  EXPECT_EQ(out.item(plain)->graphic()->asset, original);
  std::set<doc::AssetId> variants;
  for (const doc::ItemId id : {no_red, no_blue, flag_only}) {
    const doc::Item& item = *out.item(id);
    EXPECT_FALSE(item.has_pdf_layer_override()) << "choices are cleared in the export";
    const doc::Asset& a = *out.assets->at(item.graphic()->asset);
    EXPECT_NE(a.id, original);
    // A variant differs from its source in id and bytes only as far as the outside can see: the
    // name and the link still point at the file the user placed.
    EXPECT_EQ(a.name, "layers.pdf");
    EXPECT_EQ(a.link, "/x/layers.pdf");
    variants.insert(a.id);
  }
  EXPECT_EQ(variants.size(), 3U);
  EXPECT_TRUE(before->item(no_red)->has_pdf_layer_override()) << "the session's items keep their choices";

  const std::string original_text = test_pdf::to_string(source);
  const test_pdf::TempFile original_file(original_text);
  const test_pdf::Rgb original_page = test_pdf::pdftoppm_ppm(original_text, 36);
  struct Expect {
    doc::ItemId item;
    std::string off;
  };
  // The flag-only case expects an empty list of hidden groups and a page that looks just like the
  // original.
  for (const Expect& e : {Expect{no_red, "Red"}, Expect{no_blue, "Blue"}, Expect{flag_only, ""}}) {
    SCOPED_TRACE(e.off);
    const std::string variant = test_pdf::to_string(*out.assets->at(out.item(e.item)->graphic()->asset)->bytes);
    const test_pdf::TempFile file(variant);
    EXPECT_TRUE(test_pdf::qpdf_check(variant));
    EXPECT_EQ(off_groups(file), e.off + "\n");
    // The comparison stops after the source's length, so whatever the rewrite appended is left out
    // of it. A variant shorter than the source would fail as well.
    EXPECT_EQ(test_tools::run_command(fmt::format("cmp -n {} {} {}", source.size(), original_file.path(), file.path())).status, 0)
        << "an incremental update: the original bytes come first";
    // Red fills the left half above the bar, Blue the right half: only the hidden one's pixels change.
    const test_pdf::Rgb page = test_pdf::pdftoppm_ppm(variant, 36);
    // The loop reads both pages at the same coordinates, so unequal sizes have to end the test
    // first.
    ASSERT_EQ(page.width, original_page.width);
    ASSERT_EQ(page.height, original_page.height);
    std::size_t changed = 0, stray = 0;
    for (std::uint32_t y = 0; y < page.height; ++y)
      for (std::uint32_t x = 0; x < page.width; ++x) {
        if (page.at(x, y) == original_page.at(x, y)) continue;
        ++changed;
        // Columns 49 and 50 belong to both halves, because pixels on the shared edge may be
        // blended from the two colours. Rows below 40 belong to neither, so a change in the bar
        // counts as stray.
        const bool in_red = x <= 50 && y <= 40, in_blue = x >= 49 && y <= 40;
        if (!(e.off == "Red" ? in_red : e.off == "Blue" ? in_blue : false)) ++stray;
      }
    EXPECT_EQ(stray, 0U);
    // The red region is 51 columns by 41 rows, 2091 pixels, so more than 1500 changes means that
    // the fill itself went and not just its edge. With nothing hidden every change is stray, so
    // the two checks together demand an identical page.
    EXPECT_EQ(changed > 1500, !e.off.empty()) << changed;
  }
}

// Rewriting a PDF is done once for each pair of source and hidden list, however many placements
// use it. A hundred placements with ten lists must cost ten rewrites.
TEST(InterchangeExport, OneRewritePerSourceAndHiddenList) {
  doc::Document d = letter();
  const doc::AssetId pdf_asset = add_asset(d, "layers.pdf", "application/pdf", layered());
  // The lists are told apart exactly as written: Red, Blue and Blue, Red are two entries, and
  // names that match no layer in the file still make a list of their own.
  const std::vector<std::vector<std::string>> choices = {{"Red"}, {"Blue"}, {"Red", "Blue"}, {"Blue", "Red"}, {}, {"Gone"},
                                                         {"Red", "Gone"}, {"Blue", "Gone"}, {"Gone", "Red"}, {"X"}};
  std::vector<doc::ItemId> items;
  // Each list is used by ten placements. The flag is set on all of them so that the empty list
  // counts as a choice too; without it those ten would stay on the original asset.
  for (std::size_t i = 0; i < 100; ++i)
    items.push_back(interchange_kit::place(d, pdf_asset, {200, 100}, choices[i % 10], true));
  std::size_t calls = 0;
  // The counter passes the work on to the real rewrite, so the bytes of the resulting assets can
  // be checked as well as the number of calls.
  const interchange::HideLayers counting = [&](std::span<const std::uint8_t> bytes, const std::vector<std::string>& hidden) {
    ++calls;
    return render::pdf_hide_layers(bytes, hidden);
  };
  auto out = interchange::with_pdf_layer_variants(d, counting);
  ASSERT_TRUE(out) << out.error();
  // The result has two layers: the outer one holds an error, the inner one is empty when no
  // placement needed a variant and the document can be used as it is.
  ASSERT_TRUE(*out);
  EXPECT_EQ(calls, 10U);
  // Ten variants beside the original asset, which is kept although no placement uses it any more.
  EXPECT_EQ((*out)->assets->size(), 11U);
  for (std::size_t i = 0; i < 100; ++i) {
    const doc::Asset& a = *(*out)->assets->at((*out)->item(items[i])->graphic()->asset);
    EXPECT_NE(a.id, pdf_asset);
    // The rewrite is run afresh for comparison, which relies on it giving the same bytes for the
    // same source and list.
    EXPECT_EQ(*a.bytes, *render::pdf_hide_layers(layered(), choices[i % 10])) << i;
  }
}

TEST(InterchangeExport, PlacementsSharingAnIdMustAgree) {
  // The same item twice on the spread (as a damaged file might have it): equal choices share one
  // variant, different ones are refused.
  for (const bool agree : {true, false}) {
    SCOPED_TRACE(agree);
    doc::Document d = letter();
    const doc::ItemId id = interchange_kit::place(d, add_asset(d, "layers.pdf", "application/pdf", layered()), {200, 100}, {"Red"});
    // The copy keeps the item's id, which is what makes the two placements clash. Its layer list
    // is changed through `make_mut`, so the first placement keeps its own choice.
    doc::Item twin = *d.item(id);
    if (!agree) twin.extras.make_mut().pdf_hidden_layers = {"Blue"};
    d.spread_mut(doc::SpreadRef::doc_spread(0))->items.push_back(base::Shared<doc::Item>(std::move(twin)));
    auto out = interchange::with_pdf_layer_variants(d);
    if (!agree) {
      ASSERT_FALSE(out);
      EXPECT_EQ(out.error(), fmt::format("PDF layer choices: placements sharing id {} have different sources or layer choices",
                                         id.value));
      continue;
    }
    ASSERT_TRUE(out && *out) << (out ? "" : out.error());
    EXPECT_EQ((*out)->assets->size(), 2U);
    // Goes through the spread's items because a lookup by id gives a single item, and the choices
    // must be cleared on both twins.
    for (const auto& item : (*out)->spread(doc::SpreadRef::doc_spread(0))->items) {
      if (item->id == id) {
        EXPECT_FALSE(item->has_pdf_layer_override());
      }
    }
  }
}

TEST(InterchangeExport, RefusalsLeaveTheSessionAndTheDiskAlone) {
  const auto stage = [](Fakes& f) {
    doc::Document d = letter();
    interchange_kit::place(d, add_asset(d, "layers.pdf", "application/pdf", layered()), {200, 100}, {"Red"});
    f.session.add_document(DocState(std::move(d)));
  };
  const fs::path at = place_kit::scratch() / "refused.idml";
  {
    Fakes f;
    stage(f);
    // A variant exists only as bytes inside the exported document, and its link still names the
    // source file, so layer choices cannot be combined with linked images. The refusal comes
    // before the writer is called at all.
    const CmdResult r = f.run("file.exportIdml", json::Value{{"embedImages", false}, {"path", at.string()}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "PDF layer choices require embedded images in IDML export");
    EXPECT_EQ(f.writer->calls, 0U);
  }
  {
    doc::Document d = letter();
    interchange_kit::place(d, add_asset(d, "layers.pdf", "application/pdf", layered()), {200, 100}, {"Red"});
    // A rewrite that gives no bytes fails the whole export step, with the asset's name in front of
    // the message, and does not fall back to the unmodified PDF.
    auto out = interchange::with_pdf_layer_variants(
        d, [](std::span<const std::uint8_t>, const std::vector<std::string>&) { return std::optional<doc::Bytes>(); });
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), "layers.pdf: PDF layer choices could not be applied");
  }
  {
    Fakes f;
    f.run("file.new", json::Value::object());
    // An empty package leaves no bytes whose writing could fail, so the missing folder must be
    // noticed without them.
    f.writer->package.clear();
    const CmdResult r = f.run("file.exportIdml", json::Value{{"path", (place_kit::scratch() / "no" / "such" / "x.idml").string()}});
    EXPECT_FALSE(r) << "a folder that does not exist";
  }
  EXPECT_FALSE(fs::exists(at));
}

// The quick question and the real work must agree: whenever no override is applicable, making the
// variants succeeds and returns nothing.
TEST(InterchangeExport, ApplicableOverridesNeedAPdfAssetOfTheDocument) {
  struct Case {
    const char* what;
    bool pdf;
    bool asset_exists;
    std::vector<std::string> hidden;
    bool flag;
    bool applicable;
  };
  for (const Case& c : {Case{"pdf, hidden", true, true, {"Red"}, false, true}, Case{"pdf, flag", true, true, {}, true, true},
                        Case{"pdf, no choice", true, true, {}, false, false}, Case{"png", false, true, {"Red"}, true, false},
                        Case{"missing asset", true, false, {"Red"}, true, false}}) {
    SCOPED_TRACE(c.what);
    doc::Document d = letter();
    // The missing case uses an id allocated from the document with no asset behind it. Such a
    // dangling placement is passed over and is not an error.
    const doc::AssetId a = c.asset_exists ? add_asset(d, "f", c.pdf ? "application/pdf" : "image/png", c.pdf ? layered() : png_bytes())
                                          : doc::AssetId{d.alloc()};
    interchange_kit::place(d, a, {10, 10}, c.hidden, c.flag);
    EXPECT_EQ(interchange::has_applicable_pdf_layer_overrides(d), c.applicable);
    auto out = interchange::with_pdf_layer_variants(d);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->has_value(), c.applicable);
  }
}

// [SECTION] The program's own writer behind the seam

/// The session with `export_idml` behind the seam, packing with `settings`.
struct Real {
  // Read at the time of each export, so a test may change the settings after the session is built.
  // They are declared before the session because the session's seam refers to them.
  idml::exporter::PackSettings settings;
  Session session{command_registry(), [this] {
                    Seams s = program_seams();
                    // Only the export seam is replaced; the rest stay the program's own. The
                    // lambda holds `this`, so an object of this type must stay where it was
                    // constructed.
                    s.export_idml_with = [this](const doc::Document& d, const IdmlExportOptions& o) {
                      return export_idml(d, o, settings);
                    };
                    return s;
                  }()};
  CmdResult run(std::string_view id, const json::Value& params) { return session.execute(id, params); }
};

TEST(InterchangeExport, TheProgramsWriterMakesPackagesThatReopen) {
  // The program's own seams, not the test's.
  Session session(command_registry(), program_seams());
  ASSERT_TRUE(session.execute("file.new", json::Value{{"pages", 3}}));
  const fs::path at = place_kit::scratch() / "real.idml";
  const CmdResult written = session.execute("file.exportIdml", json::Value{{"path", at.string()}});
  ASSERT_TRUE(written) << written.error().text();
  const Bytes bytes = place_kit::read_all(at);
  EXPECT_EQ(written->at("bytes").get<std::uint64_t>(), bytes.size());
  EXPECT_EQ(written->at("warnings"), json::Value::array()) << "nothing is left out of a document without tables";
  // The second export has no path. Equal bytes show that the package depends neither on where it
  // goes nor on anything that changes between two runs.
  const CmdResult answered = session.execute("file.exportIdml", json::Value::object());
  ASSERT_TRUE(answered) << answered.error().text();
  EXPECT_EQ(*base::base64::decode(answered->at("base64").get<std::string>()), bytes) << "the same bytes both ways";
  auto package = idml::Package::open(bytes);
  ASSERT_TRUE(package) << package.error().text();
  // Readers recognise this kind of zip package by its mimetype entry, which has to be the first in
  // the archive.
  EXPECT_EQ(package->archive().entry_name(0), "mimetype");
  idml::xml::NodeBudget nodes;
  idml::import::Report report;
  auto gathered = idml::import::gather(*package, nodes, report);
  ASSERT_TRUE(gathered) << gathered.error().text();
  EXPECT_TRUE(report.entries().empty());
  std::size_t spreads = 0;
  // Each comparison adds 0 or 1, which counts the Spread elements among those gathered.
  for (const auto& e : gathered->elements) spreads += e.local() == "Spread";
  const doc::Document& ours = *session.active()->doc;
  EXPECT_EQ(spreads, ours.spreads->size());
  // The program opens what it wrote, with the same swatches in the same order.
  const std::vector<color::Swatch> swatches(ours.swatches->begin(), ours.swatches->end());
  // The count and the swatches are copied out before opening, because the open command makes
  // another document the active one and the comparison should not lean on `ours` after that.
  const std::size_t spread_count = ours.spreads->size();
  const CmdResult opened = session.execute("file.openIdml", json::Value{{"path", at.string()}});
  ASSERT_TRUE(opened) << opened.error().text();
  const doc::Document& back = *session.active()->doc;
  EXPECT_EQ(back.spreads->size(), spread_count);
  const std::vector<color::Swatch> read(back.swatches->begin(), back.swatches->end());
  EXPECT_EQ(read, swatches);
}

TEST(InterchangeExport, TheSampleOpensAgainFromThePackageWrittenOfIt) {
  // The document the window starts with, exported and opened as the File menu does.
  Session session(command_registry(), program_seams());
  ASSERT_TRUE(session.execute("file.newSample", json::Value::object()));
  const doc::Document& ours = *session.active()->doc;
  // A copy of the whole document, since the table sizes are compared only after the package has
  // been opened in the same session.
  const doc::Document ours_copy = ours;
  const std::size_t spread_count = ours.spreads->size();
  const std::vector<color::Swatch> swatches(ours.swatches->begin(), ours.swatches->end());
  const fs::path at = place_kit::scratch() / "sample.idml";
  std::size_t tables = 0;
  for (const auto& [id, story] : *ours.stories) tables += story->tables.size();
  // Without a table in the sample, the size check at the end would compare two empty lists and
  // prove nothing.
  ASSERT_GT(tables, 0u) << "the sample holds a table";
  const CmdResult written = session.execute("file.exportIdml", json::Value{{"path", at.string()}});
  ASSERT_TRUE(written) << written.error().text();
  EXPECT_EQ(written->at("warnings"), json::Value::array()) << "the sample leaves nothing out";
  const CmdResult opened = session.execute("file.open", json::Value{{"path", at.string()}});
  ASSERT_TRUE(opened) << opened.error().text();
  const doc::Document& back = *session.active()->doc;
  EXPECT_EQ(back.spreads->size(), spread_count);
  EXPECT_EQ(std::vector<color::Swatch>(back.swatches->begin(), back.swatches->end()), swatches);
  // Its tables come back with their sizes.
  const auto sizes = [](const doc::Document& d) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (const auto& [id, story] : *d.stories)
      for (const auto& [key, table] : story->tables) out.emplace_back(table->nrows(), table->ncols());
    // Sorted so that the result does not depend on the order in which the two documents keep their
    // stories and tables.
    std::ranges::sort(out);
    return out;
  };
  EXPECT_EQ(sizes(back), sizes(ours_copy));
}

TEST(InterchangeExport, TheAnswerNamesWhatTheWriterLeftOut) {
  Session session(command_registry(), program_seams());
  doc::Document d = letter();
  const doc::StoryId id{d.alloc()};
  doc::Story story = doc::Story::with_text(id, "Before", doc::ParaFormat{});
  // The reference goes at the end of "Before", byte 6. The story has no frame, so the warning must
  // cover stories that are not placed on a page as well.
  ASSERT_TRUE(story.insert_endnote(story.text().size(), "The note.", doc::ParaFormat{}));
  d.stories.make_mut().emplace(id, std::move(story));
  session.add_document(DocState(std::move(d)));
  const CmdResult answered = session.execute("file.exportIdml", json::Value::object());
  ASSERT_TRUE(answered) << answered.error().text();
  EXPECT_EQ(answered->at("warnings"),
            json::Value::array({"IDML packages hold no endnotes: 1 endnote reference was left out; the endnotes' text is kept as a story"}));
}

TEST(InterchangeExport, TypeOnAPathMadeByItsCommandsReadsBack) {
  Session session(command_registry(), program_seams());
  doc::Document d = letter();
  doc::Item oval = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::oval,
                                   geom::shapes::ellipse({100, 100, 400, 260}));
  // The turn makes the b and c terms of the matrix nonzero; on an unrotated oval, losing or
  // swapping them would go unseen.
  oval.xf = geom::Affine::rotate(0.25);
  const doc::ItemId id = *d.insert_item(doc::SpreadRef::doc_spread(0), std::move(oval));
  session.add_document(DocState(std::move(d)));
  ASSERT_TRUE(session.execute("type.onPath", json::Value{{"id", id.value}, {"start", 12.5}, {"flip", true}, {"align", "descender"}}));
  // Sends only the end, as a separate command after the path type exists, so the exported options
  // are the outcome of two commands.
  ASSERT_TRUE(session.execute("type.pathOptions", json::Value{{"id", id.value}, {"end", 400}}));
  const doc::Document& ours = *session.active()->doc;
  const doc::Item& made = *ours.item(id);
  ASSERT_TRUE(made.text_frame() && made.text_frame()->options.path);
  // Checked against the number itself, because the later comparison only sets the two documents
  // side by side and would pass if both lacked the end.
  EXPECT_EQ(made.text_frame()->options.path->end, 400.0);
  const CmdResult answered = session.execute("file.exportIdml", json::Value::object());
  ASSERT_TRUE(answered) << answered.error().text();
  const idml::exporter::Reimported r = idml::exporter::reimported(*base::base64::decode(answered->at("base64").get<std::string>()));
  EXPECT_TRUE(r.report.empty()) << fmt::format("{}", fmt::join(r.report, "\n"));
  const doc::Document& back = r.document;
  ASSERT_EQ(back.spreads->size(), 1u);
  ASSERT_EQ((*back.spreads)[0]->items.size(), 1u);
  const doc::Item& read = *(*back.spreads)[0]->items[0];
  EXPECT_EQ(read.shape, made.shape);
  // All six terms of the transform are compared within a small tolerance, since they pass through
  // decimal text in the package.
  for (const auto& [x, y] : {std::pair{made.xf.a, read.xf.a}, {made.xf.b, read.xf.b}, {made.xf.c, read.xf.c},
                             {made.xf.d, read.xf.d}, {made.xf.e, read.xf.e}, {made.xf.f, read.xf.f}})
    EXPECT_NEAR(y, x, 1e-9);
  ASSERT_TRUE(read.text_frame());
  EXPECT_EQ(read.text_frame()->options, made.text_frame()->options);
  const doc::Story* story = back.story(read.text_frame()->story);
  ASSERT_NE(story, nullptr);
  // The link runs both ways: the frame names its story, and the story must list that frame, and no
  // other, in return.
  EXPECT_EQ(story->frames.size(), 1u);
  EXPECT_EQ(story->frames.front(), read.id);
}

// A story made as a person makes it — typed, with bullets and numbers, a condition, a footnote and
// tracked insertions and deletions — exported and opened again holds the same text,
// runs, paragraph formats and notes; its package exported again is the same bytes.
TEST(InterchangeExport, AStoryMadeWithTheCommandsReadsBackAndExportsTheSameAgain) {
  Session session(command_registry(), program_seams());
  // Uses EXPECT because gtest's ASSERT macros cannot return from a function that yields a value. A
  // failed command gives an empty value, so callers must check for a key before reading it.
  const auto run = [&](std::string_view id, json::Value params) {
    const CmdResult r = session.execute(id, std::move(params));
    EXPECT_TRUE(r) << id << ": " << (r ? "" : r.error().text());
    return r ? *r : json::Value();
  };
  run("file.new", json::Value{{"pages", 2}});
  const std::string text = "First point\nSecond point\nA body paragraph\nA numbered one\nAnother numbered one";
  const json::Value made = run("frame.create", json::Value{{"rect", json::Value::array({72, 72, 540, 720})},
                                                         {"content", "text"},
                                                         {"text", text}});
  ASSERT_TRUE(made.contains("story")) << made.dump();
  const auto story_id = made.at("story").get<std::uint64_t>();
  const auto select = [&](std::size_t anchor, std::size_t focus) {
    run("text.select", json::Value{{"story", story_id}, {"anchor", anchor}, {"focus", focus}});
  };
  const auto at = [&](std::string_view what) { return text.find(what); };
  // "First point" and its newline take 12 bytes, so the selection runs from 0 to 15 and ends
  // inside the second paragraph. The list command thus gets a paragraph that is only partly
  // selected.
  select(0, at("Second point") + 3);
  run("list.bullets", json::Value::object());
  select(at("A numbered one"), text.size());
  run("list.numbers", json::Value::object());
  run("condition.new", json::Value{{"name", "Print copy"}});
  select(at("body"), at("body") + 4);
  run("condition.apply", json::Value{{"name", "Print copy"}});
  // Anchor and focus are both 11, a caret at the end of the first paragraph just before its
  // newline. This is the last use of offsets into the typed text.
  select(at("First point") + 11, at("First point") + 11);
  run("footnote.insert", json::Value{{"text", "A footnote."}});
  // Tracking starts only now, so the text, lists, condition and footnote above are plain content
  // and just the insertion and deletion below are tracked.
  run("changes.track", json::Value{{"on", true}});
  const doc::Story* typed = session.active()->doc->story(doc::StoryId{story_id});
  ASSERT_NE(typed, nullptr);
  // The length is asked of the story, as the inserted footnote may have made it differ from that
  // of the typed text.
  const std::size_t end = typed->text().size();
  select(end, end);
  run("text.insert", json::Value{{"text", " and more"}});
  const std::size_t body = typed->text().find("A body");
  select(body, body + 2);
  run("text.delete", json::Value::object());

  const doc::Document ours = *session.active()->doc;
  const CmdResult answered = session.execute("file.exportIdml", json::Value::object());
  ASSERT_TRUE(answered) << answered.error().text();
  EXPECT_EQ(answered->at("warnings"), json::Value::array());
  const Bytes first = *base::base64::decode(answered->at("base64").get<std::string>());
  const idml::exporter::Reimported r = idml::exporter::reimported(first);
  EXPECT_TRUE(r.report.empty()) << fmt::format("{}", fmt::join(r.report, "\n"));
  const doc::Story& a = *ours.story(doc::StoryId{story_id});
  const doc::Story* b = nullptr;
  // The story is found by its text and not by its id, so the test does not require ids to survive
  // the package.
  for (const auto& [id, s] : *r.document.stories)
    if (s->text() == a.text()) b = &*s;
  ASSERT_NE(b, nullptr) << "no story reads back with the text " << a.text();
  // Compared as JSON text, so that a mismatch prints readable runs.
  EXPECT_EQ(json::to_text(json::to_value(b->runs()), json::Style::compact), json::to_text(json::to_value(a.runs()), json::Style::compact));
  // The loop indexes both stories by the same paragraph number, so the counts must agree before it
  // starts.
  ASSERT_EQ(b->para_count(), a.para_count());
  for (std::size_t i = 0; i < a.para_count(); ++i) {
    EXPECT_EQ(b->para_format(i).style, a.para_format(i).style) << i;
    // All but the note that the list command gave the paragraph its indent, which has no place in
    // the format (its indents come back).
    doc::ParaAttrs want = a.para_format(i).para;
    want.clear(doc::ParaAttr::list_hang);
    EXPECT_EQ(json::to_text(json::to_value(b->para_format(i).para), json::Style::compact),
              json::to_text(json::to_value(want), json::Style::compact))
        << "paragraph " << i;
  }
  ASSERT_EQ(b->notes.size(), 1u);
  EXPECT_EQ(b->notes[0]->text.text(), "A footnote.");
  EXPECT_EQ(r.document.conditions.size(), ours.conditions.size());
  // Every page draws as it did.
  render::Renderer renderer;
  // One cache for each document, so that a page of the imported one cannot be drawn from lines
  // composed for the other.
  compose::cache::Cache before{compose::cache_seams()}, after{compose::cache_seams()};
  ASSERT_EQ(r.document.page_count(), ours.page_count());
  for (std::size_t page = 0; page < ours.page_count(); ++page) {
    const auto x = renderer.render_page(ours, before, page, false, {}, 1.0);
    const auto y = renderer.render_page(r.document, after, page, false, {}, 1.0);
    ASSERT_TRUE(x && y) << page;
    EXPECT_TRUE(x->pixels == y->pixels) << "page " << page;
  }
  // export(import(export(D))) is the first package byte for byte once it has been through the import.
  const auto again = idml::exporter::export_idml_with(r.document, {});
  // The comparison begins with the export of an imported document: `again` is the second package,
  // and importing and exporting it once more must reproduce it exactly.
  ASSERT_TRUE(again) << again.error();
  const auto third = idml::exporter::export_idml_with(idml::exporter::reimported(*again).document, {});
  ASSERT_TRUE(third) << third.error();
  EXPECT_TRUE(*third == *again) << "the second and third exports differ";
}

// The package has no endnotes: an export of a story with one says that its reference is left out,
// and the endnote's text comes back as the text of a story.
TEST(InterchangeExport, EndnoteReferencesLeftOutAreNamed) {
  Session session(command_registry(), program_seams());
  ASSERT_TRUE(session.execute("file.new", json::Value{{"pages", 1}}));
  const CmdResult made = session.execute(
      "frame.create", json::Value{{"rect", json::Value::array({72, 72, 540, 720})}, {"content", "text"}, {"text", "Noted here."}});
  ASSERT_TRUE(made) << made.error().text();
  const auto story = made->at("story").get<std::uint64_t>();
  // The caret sits between "Noted" and " here.", so leaving out the reference has to join the two
  // halves again without a trace.
  ASSERT_TRUE(session.execute("text.select", json::Value{{"story", story}, {"anchor", 5}, {"focus", 5}}));
  ASSERT_TRUE(session.execute("endnote.insert", json::Value{{"text", "An endnote."}}));
  const CmdResult answered = session.execute("file.exportIdml", json::Value::object());
  ASSERT_TRUE(answered) << answered.error().text();
  EXPECT_EQ(answered->at("warnings"),
            json::Value::array({"IDML packages hold no endnotes: 1 endnote reference was left out; the endnotes' text is kept as a story"}));
  const idml::exporter::Reimported r = idml::exporter::reimported(*base::base64::decode(answered->at("base64").get<std::string>()));
  // The note's text is searched for inside a story, which may hold more than the note, while the
  // main story must match in full. Each must occur exactly once.
  std::size_t kept = 0, referenced = 0;
  for (const auto& [id, s] : *r.document.stories) {
    kept += s->text().find("An endnote.") != std::string::npos;
    referenced += s->text() == "Noted here.";
  }
  EXPECT_EQ(kept, 1u);
  EXPECT_EQ(referenced, 1u) << "the story's text without the reference";
}

TEST(InterchangeExport, AFailedPackageLeavesTheDestinationAsItWas) {
  const fs::path at = place_kit::scratch() / "kept.idml";
  const Bytes old{'o', 'l', 'd'};
  // The write is refused at the first entry and at two later ones, so the destination must stay
  // untouched even after part of the package has been made. The last case needs a package of at
  // least nine entries, or nothing would be refused.
  for (const std::size_t k : {0U, 3U, 8U}) {
    SCOPED_TRACE(k);
    // The temporary stream closes at the end of the statement, so the old content is on disk
    // before the export runs. It is written anew in each round.
    std::ofstream(at, std::ios::binary | std::ios::trunc) << "old";
    Real f;
    f.settings.refuse_entry = [k](std::size_t entry) -> std::optional<std::string> {
      return entry == k ? std::optional<std::string>("Write error") : std::nullopt;
    };
    ASSERT_TRUE(f.run("file.new", json::Value::object()));
    const CmdResult r = f.run("file.exportIdml", json::Value{{"path", at.string()}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "IDML export: Write error");
    EXPECT_EQ(place_kit::read_all(at), old);
  }
}

TEST(InterchangeExport, OversizedPartsAreRefusedWithAdviceWhereItCanBeTaken) {
  struct Case {
    bool layer_choice;
    const char* params;
    bool advice;
  };
  // The advice to link images appears only where it would help: not when they are linked already,
  // and not when a layer choice is present, since that combination is itself refused.
  for (const Case& c : {Case{false, R"({})", true}, Case{false, R"({"embedImages": false})", false},
                        Case{true, R"({})", false}}) {
    SCOPED_TRACE(c.params);
    Real f;
    f.settings.limits.part = 400;  // the designmap of a new document is larger
    doc::Document d = letter();
    if (c.layer_choice)
      interchange_kit::place(d, add_asset(d, "layers.pdf", "application/pdf", layered()), {200, 100}, {"Red"});
    f.session.add_document(DocState(std::move(d)));
    const fs::path at = place_kit::scratch() / "big.idml";
    std::error_code gone;
    // Clears what an earlier round or run may have left, so that the last check speaks of this
    // export. With an error code passed, a file that is not there does not throw.
    fs::remove(at, gone);
    json::Value params = *json::parse(c.params);
    params["path"] = at.string();
    const CmdResult r = f.run("file.exportIdml", params);
    ASSERT_FALSE(r);
    const std::string text = r.error().text();
    EXPECT_TRUE(text.starts_with("IDML export: designmap.xml would be ")) << text;
    EXPECT_NE(text.find("bytes, more than the 400-byte part limit"), std::string::npos) << text;
    // Comparing with the expected flag checks both directions: the advice must be present in the
    // first case and absent in the other two.
    EXPECT_EQ(text.ends_with("; export with images linked instead"), c.advice) << text;
    EXPECT_FALSE(fs::exists(at));
  }
}

}  // namespace
}  // namespace vt::engine
