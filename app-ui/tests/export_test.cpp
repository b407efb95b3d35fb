// The export commands: the bytes written against the engine's answer, the answers' shapes, the
// writer and document checks, asking without a path and the run after the answer, the PNG page
// against the renderer, the proposed names of hostile titles, the file policy of control requests
// and the separations preview's setting.

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include <fmt/format.h>

#include "app-ui/commands/menus/export.h"
#include "app-ui/commands/menus/safe_title.h"
#include "app-ui/tests/commands_kit.h"
#include "base/ascii.h"
#include "compose/cache.h"
#include "engine/idml_seams.h"
#include "images/codec.h"
#include "render/renderer.h"

namespace vt::app_ui {
namespace {

using namespace commands_kit;
using native::answer::Paths;

// One export as seen from both sides: `id` is the window's command the test runs, `engine` the
// command it hands on to, under which the kit records the parameters it was given. `extension` has
// no dot, since the tests use it for the path, for the proposed name and for the dialog's filter.
struct Row {
  std::string_view id;
  std::string_view engine;
  std::string_view extension;
  // True where the engine answers plain text, which must be written as it stands; false where the
  // expected bytes are the kit's payload for the engine command.
  bool text;
  /// The members of the answer besides "path" and "bytes".
  bool pages_and_warnings;
  // Follows the member above unless a row sets it. IDML is the row that does: its answer carries
  // warnings but no page count.
  bool warnings = pages_and_warnings;
};
// Several tests count calls per engine command and expect exactly one, so no two rows may share an
// `engine` value.
const Row k_rows[] = {
    {"app.exportIdml", "file.exportIdml", "idml", false, false, true},
    {"app.exportEpub", "file.exportEpub", "epub", false, false},
    {"app.exportFixedEpub", "file.exportFixedEpub", "epub", false, false},
    {"app.exportHtml", "file.exportHtml", "html", true, false},
    {"app.exportPptx", "file.exportPptx", "pptx", false, false},
    {"app.exportText", "file.exportText", "rtf", true, false},
    {"app.exportXml", "file.exportXml", "xml", true, false},
    {"app.printBooklet", "file.printBooklet", "pdf", false, false},
    {"app.exportInteractivePdf", "file.exportPdf", "pdf", false, true},
};

// The text holds an é as two UTF-8 bytes, so it is 11 characters but 12 bytes. A size counted in
// characters would therefore fail against the `bytes` member of the answer.
std::string expected_bytes(const Row& r) { return r.text ? std::string("<p>caf\xc3\xa9</p>") : payload(r.engine); }

// Runs each row with a path, then compares the file on disk, the whole answer and the parameters
// that reached the engine. The answer is compared as a whole, so an extra member fails as well as
// a missing one.
TEST(Export, EveryRowWritesTheDecodedAnswer) {
  Fixture t;
  t.letter();
  for (const Row& r : k_rows) {
    SCOPED_TRACE(r.id);
    const std::string path = (t.tmp.path() / fmt::format("out.{}", r.extension)).string();
    const Json answer = t.ok(r.id, {{"path", path}, {"title", "T"}});
    const std::string want = expected_bytes(r);
    EXPECT_EQ(t.file(path), want);
    Json shape{{"path", path}, {"bytes", want.size()}};
    if (r.pages_and_warnings) shape["pages"] = 2;
    if (r.warnings) shape["warnings"] = Json::array({"w"});
    EXPECT_EQ(answer, shape);
    // The engine never sees the path: it answers the bytes, the interface writes them.
    const Json& given = seen().last.at(std::string(r.engine));
    EXPECT_FALSE(given.contains("path")) << given.dump();
    // `title` stands for a parameter the interface has no use for itself: it must arrive at the
    // engine in every row but IDML, whose engine command gets an empty object.
    EXPECT_EQ(given.contains("title"), r.id != "app.exportIdml") << "IDML passes nothing on";
  }
  // The members the engine's answer lacks are null.
  seen().bare = true;
  // With `bare` set the engine's answer has no page count and no warnings. The PDF row is used
  // because it reports both, and both keys must stay in the answer as null instead of vanishing.
  const std::string path = (t.tmp.path() / "bare.pdf").string();
  EXPECT_EQ(t.ok("app.exportInteractivePdf", {{"path", path}}),
            (Json{{"path", path}, {"bytes", payload("file.exportPdf").size()}, {"pages", nullptr}, {"warnings", nullptr}}));
}

// Covers two refusals that come at different moments: a missing writer is noticed after the engine
// has answered, a missing document before the engine, the dialog or the writer is touched.
TEST(Export, WithoutAWriterOrADocument) {
  {
    // A document is open here, so the writer is the one thing lacking.
    Fixture t({.writer = false});
    t.letter();
    for (const Row& r : k_rows) {
      EXPECT_EQ(t.error(r.id, {{"path", (t.tmp.path() / "x").string()}}), "no writer") << r.id;
      EXPECT_EQ(seen().count(r.engine), 1) << r.id << ": the engine ran first";
    }
    EXPECT_EQ(t.error("app.exportPng", {{"path", (t.tmp.path() / "x.png").string()}}), "no writer");
  }
  // This fixture has a writer but opens no document. It also has to start with an empty record,
  // because the block above made engine calls and the check on `seen().calls` below expects none.
  Fixture t;
  for (const Row& r : k_rows) {
    EXPECT_EQ(t.error(r.id, {{"path", (t.tmp.path() / "x").string()}}), "no document") << r.id;
    // Without a path the command would normally ask for one; the document check has to come first,
    // or the user would choose a file for an export that cannot happen.
    EXPECT_EQ(t.error(r.id), "no document") << r.id;
  }
  EXPECT_EQ(t.error("app.exportPng"), "no document");
  EXPECT_EQ(menus::export_::download_document(t.app()).error(), "no document");
  EXPECT_TRUE(seen().calls.empty());
  EXPECT_TRUE(t.writes->asked.empty());
  // The list of dialogs is read only after settling, so a question that was merely queued by one
  // of the calls above would still be caught.
  t.settle();
  EXPECT_TRUE(t.host->shown.empty());
}

// Follows an export in two steps: the first run answers null and leaves a question open, and the
// answer to that question runs the command again with the chosen path. The test checks that the
// engine stays idle in between and runs once afterwards.
TEST(Export, WithoutAPathAsksOnceThenRunsWithTheChosenPath) {
  Fixture t;
  t.letter();
  t.title("Report");
  for (std::size_t i = 0; i < std::size(k_rows); ++i) {
    const Row& r = k_rows[i];
    SCOPED_TRACE(r.id);
    if (r.id == "app.exportEpub") continue;  // without a path it opens its options dialog
    t.host->shown.clear();
    // The chosen name has no extension and differs per row, so files cannot be mistaken for one
    // another: row 0 answers `chosen0` and the export must land in `chosen0.idml`.
    const fs::path chosen = t.tmp.path() / fmt::format("chosen{}", i);
    // A single answer is queued although the command runs twice below, as the second run must not
    // open a second dialog.
    t.host->answers.push_back(Paths{{chosen.string()}});
    // A path that is not a text counts as none.
    EXPECT_EQ(t.ok(r.id, {{"path", 7}, {"keep", "me"}}), Json(nullptr));
    // Asking again while the question is open asks nothing new.
    EXPECT_EQ(t.ok(r.id, {{"path", 7}, {"keep", "me"}}), Json(nullptr));
    EXPECT_EQ(seen().count(r.engine), 0) << "nothing runs before the answer";
    t.settle();
    ASSERT_EQ(t.host->shown.size(), 1u);
    EXPECT_EQ(t.shown(0).file_name, fmt::format("Report.{}", r.extension));
    // The filter's label is the extension in capitals while its pattern stays in lower case, for
    // instance `IDML` over `idml`.
    const std::string upper = base::ascii_uppered(r.extension);
    EXPECT_EQ(t.shown(0).filters, (std::vector<native::Filter>{{upper, {std::string(r.extension)}}}));
    // The chosen name gets the proposed extension; the rerun keeps the other parameters.
    const fs::path written = chosen.string() + "." + std::string(r.extension);
    EXPECT_EQ(t.file(written), expected_bytes(r));
    EXPECT_EQ(seen().count(r.engine), 1);
    // `keep` was given only to the first run, so finding it here shows that the rerun used the
    // original parameters. For IDML the lookup falls back to the empty string, because nothing is
    // passed on.
    EXPECT_EQ(seen().last.at(std::string(r.engine)).value("keep", ""), r.id == "app.exportIdml" ? "" : "me");
  }
  // The EPUB row asks through its options dialog first, seeded with one content file.
  EXPECT_EQ(t.ok("app.exportEpub"), Json(nullptr));
  ASSERT_TRUE(t.app().dialog);
  EXPECT_EQ(t.app().dialog->id, "epubExport");
  // One content file is `split` being false; the mode and style fields are filled in even so.
  EXPECT_EQ(t.app().dialog->fields, (Json{{"split", false}, {"mode", "style"}, {"style", "[Basic Paragraph]"}}));
}

// When the host downloads, there is no question to wait for: the command finishes in the same
// call, and the proposed name, title plus extension and no folder, serves as the path for the
// writer and in the answer.
TEST(Export, ADownloadHostWritesUnderTheBareNameWithoutADialog) {
  Fixture t({.download = true});
  t.letter();
  t.title("Report");
  EXPECT_EQ(t.ok("app.exportInteractivePdf"),
            (Json{{"path", "Report.pdf"}, {"bytes", payload("file.exportPdf").size()}, {"pages", 2},
                  {"warnings", Json::array({"w"})}}));
  EXPECT_EQ(t.writes->asked, std::vector<std::string>{"Report.pdf"});
  t.settle();
  EXPECT_TRUE(t.host->shown.empty());
}

// Looks at what the engine is sent rather than at what is written. The steps share one fixture, so
// the flattener preset set halfway stays in force until the step that clears it.
TEST(Export, PdfParameters) {
  Fixture t;
  t.letter();
  const std::string path = (t.tmp.path() / "p.pdf").string();
  // Exports to the same path each time and returns the parameters the engine received last. The
  // path is added here and must be gone again on the engine's side, which the first whole-object
  // comparison below proves.
  const auto sent = [&](Json params) {
    params["path"] = path;
    (void)t.ok("app.exportInteractivePdf", std::move(params));
    return seen().last.at("file.exportPdf");
  };
  // Bleed and tagging are on unless the caller says otherwise; the interactive defaults fill in
  // only what is missing.
  EXPECT_EQ(sent(Json::object()), (Json{{"bleed", true}, {"tagged", true}, {"pageLayout", "single"}, {"view", "fitPage"},
                                        {"bookmarksPanel", true}, {"media", true}}));
  const Json kept = sent({{"bleed", false}, {"tagged", false}, {"view", "actual"}});
  // An explicit false must survive: a default applied by testing the value's truth, not its
  // presence, would switch bleed and tagging back on.
  EXPECT_EQ(kept["bleed"], false);
  EXPECT_EQ(kept["tagged"], false);
  EXPECT_EQ(kept["view"], "actual");
  EXPECT_EQ(kept["bookmarksPanel"], true);
  // The remembered flattener preset goes along unless the caller names one.
  EXPECT_EQ(t.ok("app.flattener", {{"preset", "low"}}), "low");
  EXPECT_EQ(sent(Json::object())["flatten"], "low");
  // The caller's value wins for that one export and does not replace the remembered preset, which
  // is cleared separately in the next step.
  EXPECT_EQ(sent({{"flatten", "high"}})["flatten"], "high");
  // Called without a preset, the command answers the empty string and forgets the old one. After
  // that `flatten` has to be absent from the parameters, not sent as an empty text.
  EXPECT_EQ(t.ok("app.flattener", Json::object()), "");
  EXPECT_FALSE(sent(Json::object()).contains("flatten"));
  // An engine failure is the export's, and nothing is written.
  seen().fail["file.exportPdf"] = "the document has no pages to export";
  // The earlier exports of this test wrote to the same path, so the old file has to go first;
  // otherwise the check that nothing was written would find it.
  fs::remove(path);
  EXPECT_EQ(t.error("app.exportInteractivePdf", {{"path", path}}), "the document has no pages to export");
  EXPECT_FALSE(fs::exists(path));
}

// Uses the engine's real PDF export instead of the kit's fake one and compares the file with a
// second, direct run. The same `created` value goes into both runs because the bytes are compared
// whole.
TEST(Export, RealPdfIsTheEnginesOwnBytes) {
  Fixture t({.fake_pdf = false});
  t.letter(2);
  const std::string path = (t.tmp.path() / "real.pdf").string();
  const Json answer = t.ok("app.exportInteractivePdf", {{"path", path}, {"created", 0}});
  const std::string written = t.file(path);
  // An assertion rather than an expectation, since the later comparisons say nothing useful if the
  // file is not a PDF at all.
  ASSERT_TRUE(written.starts_with("%PDF-")) << written.substr(0, 16);
  EXPECT_EQ(answer["bytes"], written.size());
  EXPECT_EQ(answer["pages"], 2) << answer.dump();
  EXPECT_TRUE(answer["warnings"].is_array()) << answer.dump();
  // A fresh engine run with the parameters the interface sends gives the same file.
  const auto direct = t.app().session.execute(
      "file.exportPdf", {{"created", 0}, {"bleed", true}, {"tagged", true}, {"pageLayout", "single"},
                         {"view", "fitPage"}, {"bookmarksPanel", true}, {"media", true}});
  ASSERT_TRUE(direct) << direct.error().text();
  // The engine answers binary formats as base64 text; decoding it here gives the bytes the
  // interface should have written.
  const std::vector<std::uint8_t> bytes = base::base64_decode((*direct)["base64"].get<std::string>());
  EXPECT_EQ(written, std::string(bytes.begin(), bytes.end()));
}

TEST(Export, ExportXmlWritesTheTextTheEngineAnswers) {
  // Over the program's registry: the interface writes the answer's text as it stands.
  kit::AppFixture f(engine::command_registry(), engine::program_seams(), Services{});
  ASSERT_TRUE(f.app->run("file.new", Json::object()));
  std::string written;
  // Replaces the writer with one that keeps the bytes in memory, so the path in the command below
  // is only a label and no file appears on disk.
  f.app->services.write_file = [&](const std::string&, const std::vector<std::byte>& bytes) -> std::expected<void, std::string> {
    written.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return {};
  };
  const auto out = f.app->run("app.exportXml", {{"path", "/tmp/never-on-disk.xml"}});
  ASSERT_TRUE(out) << out.error();
  // A direct engine run on the unchanged document gives the reference. Its answer has `text`, not
  // `base64`, so there is nothing to decode.
  const engine::CmdResult answer = f.app->session.execute("file.exportXml", Json::object());
  ASSERT_TRUE(answer);
  EXPECT_EQ(written, (*answer)["text"].get<std::string>());
  EXPECT_TRUE(written.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Root>\n")) << written;
}

/// Runs the window's export `app_id` to `path` over the program's seams and checks that the interface
/// wrote there exactly what a fresh run of `engine_id` answers, a ZIP package; that answer.
Json written_as_the_engine_answers(kit::AppFixture& f, std::string_view app_id, std::string_view engine_id,
                                   const std::string& path, Json also = Json::object()) {
  // The path and the bytes are captured separately, so that a right package sent to a wrong place
  // fails as clearly as a wrong package.
  std::string written_path;
  std::vector<std::byte> written;
  f.app->services.write_file = [&](const std::string& to, const std::vector<std::byte>& bytes) -> std::expected<void, std::string> {
    written_path = to;
    written = bytes;
    return {};
  };
  const auto out = f.app->run(app_id, {{"path", path}});
  EXPECT_TRUE(out) << out.error();
  EXPECT_EQ(written_path, path);
  if (out) {
    // `also` starts with the members a format adds to the answer, such as IDML's empty warnings,
    // and is completed here with the two every export has. The comparison is exact, so a caller
    // must pass every extra member it expects.
    also["path"] = path;
    also["bytes"] = written.size();
    EXPECT_EQ(*out, also);
  }
  const auto direct = f.app->session.execute(engine_id, Json::object());
  EXPECT_TRUE(direct) << direct.error().text();
  if (!direct) return Json();
  const std::vector<std::uint8_t> bytes = base::base64_decode((*direct)["base64"].get<std::string>());
  EXPECT_EQ(written.size(), bytes.size());
  // The sizes are compared again before `std::equal`, which takes only the start of the second
  // range and would read past the end of a shorter `written`.
  EXPECT_TRUE(written.size() == bytes.size() && std::equal(bytes.begin(), bytes.end(), written.begin(),
                                                           [](std::uint8_t a, std::byte b) { return std::byte(a) == b; }));
  // These four bytes open a ZIP local file header. Taking at most four, and fewer if the answer is
  // shorter, lets a truncated package fail the comparison instead of reading out of range.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + std::min<std::size_t>(4, bytes.size())), "PK\x03\x04");
  return *direct;
}

TEST(Export, IdmlOverTheProgramsSeamsWritesTheEnginesPackage) {
  kit::AppFixture f(engine::command_registry(), engine::program_seams(), Services{});
  ASSERT_TRUE(f.app->run("file.new", {{"pages", 2}}));
  const Json answer = written_as_the_engine_answers(f, "app.exportIdml", "file.exportIdml", "/tmp/doc.idml",
                                                    Json{{"warnings", Json::array()}});
  const std::vector<std::uint8_t> bytes = base::base64_decode(answer.value("base64", ""));
  // Guards the slice below, which reads up to byte 38.
  ASSERT_GT(bytes.size(), 38U + 43U);
  // A ZIP local header has 30 fixed bytes followed by the entry's name, so the eight letters of
  // `mimetype` fill bytes 30 to 37 when that entry comes first.
  EXPECT_EQ(std::string(bytes.begin() + 30, bytes.begin() + 38), "mimetype") << "the first entry";
}

TEST(Export, AnIdmlPackageTooLargeToReopenIsNotWrittenAndTheStatusSaysWhy) {
  // The import's limits made small, so that a new document's designmap breaks them.
  engine::Seams seams = engine::program_seams();
  // Only the packing limits differ from the normal export; the document and the options are passed
  // through. The seam has to be replaced before the fixture is built, because the seams are moved
  // into it.
  seams.export_idml_with = [](const doc::Document& d, const engine::IdmlExportOptions& o) {
    idml::exporter::PackSettings settings;
    // At most 1000 bytes for one part of the package, which even the designmap of an empty
    // document exceeds.
    settings.limits.part = 1000;
    return engine::export_idml(d, o, settings);
  };
  kit::AppFixture f(engine::command_registry(), std::move(seams), Services{});
  ASSERT_TRUE(f.app->run("file.new", Json::object()));
  // Any call of the writer is a failure in itself, so the test also catches a partial package
  // written before the error is reported.
  f.app->services.write_file = [](const std::string&, const std::vector<std::byte>&) -> std::expected<void, std::string> {
    ADD_FAILURE() << "nothing is written";
    return {};
  };
  const auto out = f.app->run("app.exportIdml", {{"path", "/tmp/never-written.idml"}});
  ASSERT_FALSE(out);
  // The message is checked from both ends, leaving out the actual size in the middle, which
  // depends on what the exporter puts into a new document.
  EXPECT_TRUE(out.error().starts_with("IDML export: designmap.xml would be ")) << out.error();
  EXPECT_TRUE(out.error().ends_with("bytes, more than the 1000-byte part limit; export with images linked instead"))
      << out.error();
  // The user has no other sign of the failure than the status, so it must carry the same text as
  // the command's error.
  EXPECT_EQ(f.app->state.status, out.error());
}

TEST(Export, PptxOverTheProgramsSeamsWritesTheEnginesPackage) {
  kit::AppFixture f(engine::command_registry(), engine::program_seams(), Services{});
  ASSERT_TRUE(f.app->run("file.new", {{"pages", 2}, {"facingPages", false}}));
  // No extra members are passed, so the window's answer must be just the path and the byte count.
  // The slide count below comes from the engine's own answer, which the helper returns.
  const Json answer = written_as_the_engine_answers(f, "app.exportPptx", "file.exportPptx", "/tmp/deck.pptx");
  EXPECT_EQ(answer.value("slides", -1), 2);
}

TEST(Export, EpubAndHtmlOverTheProgramsSeamsWriteTheEnginesFiles) {
  kit::AppFixture f(engine::command_registry(), engine::program_seams(), Services{});
  ASSERT_TRUE(f.app->run("file.new", {{"pages", 2}, {"facingPages", false}}));
  // Keyed by path because the three exports share one writer, and the contents are inspected only
  // after all of them have run.
  std::map<std::string, std::string> written;
  f.app->services.write_file = [&](const std::string& path, const std::vector<std::byte>& bytes) -> std::expected<void, std::string> {
    written[path] = std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return {};
  };
  for (const auto& [id, path] : {std::pair{"app.exportEpub", "/tmp/book.epub"}, std::pair{"app.exportFixedEpub", "/tmp/fixed.epub"},
                                 std::pair{"app.exportHtml", "/tmp/page.html"}}) {
    SCOPED_TRACE(id);
    const auto out = f.app->run(id, {{"path", path}});
    ASSERT_TRUE(out) << out.error();
    ASSERT_TRUE(written.contains(path));
    EXPECT_EQ((*out)["bytes"], written[path].size());
  }
  // Packages whose first entry is the stored mimetype; the page the command answers as text.
  for (const char* path : {"/tmp/book.epub", "/tmp/fixed.epub"})
    EXPECT_EQ(written[path].substr(0, 4) + written[path].substr(30, 28), std::string("PK\x03\x04") + "mimetypeapplication/epub+zip")
        << path;
  // HTML comes back as text, so it is compared directly, without the base64 step the packages
  // need.
  const auto direct = f.app->session.execute("file.exportHtml", Json::object());
  ASSERT_TRUE(direct) << direct.error().text();
  EXPECT_EQ(written["/tmp/page.html"], (*direct)["text"].get<std::string>());
}

TEST(Export, TextFormatFollowsThePath) {
  Fixture t;
  t.letter();
  struct Case {
    std::string_view name;
    std::string_view format;
  };
  // The part after the last dot decides, whatever its case: `a.txt.rtf` is RTF, and a file just
  // called `txt` has no extension and is RTF too. The caller's own `format`, here `tagged`, is
  // overruled each time.
  const Case cases[] = {{"a.txt", "txt"}, {"a.TXT", "txt"}, {"a.Txt", "txt"}, {"a.rtf", "rtf"},
                        {"a", "rtf"},     {"a.txt.rtf", "rtf"}, {"txt", "rtf"}};
  for (const Case& c : cases) {
    (void)t.ok("app.exportText", {{"path", (t.tmp.path() / c.name).string()}, {"format", "tagged"}});
    EXPECT_EQ(seen().last.at("file.exportText")["format"], c.format) << c.name;
  }
  (void)t.ok("app.exportIdml", {{"path", (t.tmp.path() / "a.idml").string()}, {"pages", "1-2"}});
  // The page range given above does not reach the engine: the IDML export drops every parameter.
  EXPECT_EQ(seen().last.at("file.exportIdml"), Json::object());
  (void)t.ok("app.exportEpub", {{"path", (t.tmp.path() / "a.epub").string()}, {"cover", false}});
  EXPECT_EQ(seen().last.at("file.exportEpub"), (Json{{"cover", false}}));
  (void)t.ok("app.exportEpub", {{"path", (t.tmp.path() / "b.epub").string()}});
  // A cover is asked for when the caller says nothing, while the false of the run before was kept.
  EXPECT_EQ(seen().last.at("file.exportEpub"), (Json{{"cover", true}}));
}

// [SECTION] The page as PNG

std::vector<std::uint8_t> decoded_png(const std::string& bytes) {
  // Pictures are compared as RGBA pixels, not as files. If decoding fails the expectation records
  // it and an empty vector is returned, so the caller's comparison still runs.
  auto image = images::codec::decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                     images::codec::Target::rgba8);
  EXPECT_TRUE(image);
  return image ? image->data : std::vector<std::uint8_t>{};
}

// Renders the same page independently, with the renderer and the scale the export should have
// applied, and expects identical pixels. The filled frame lies on the exported page, so there is
// more than blank paper to compare.
TEST(ExportPng, IsTheRenderersPageAtTheScale) {
  Fixture t;
  t.ok("file.new", {{"preset", "Letter"}, {"pages", 3}, {"facingPages", false}});
  t.ok("frame.create", {{"spread", 1}, {"rect", {100, 100, 300, 300}}});
  t.ok("object.fill", {{"swatch", "[Black]"}});
  const std::string path = (t.tmp.path() / "p.png").string();
  // `scale` is JSON because wrong types are among the cases; `applied` is the factor the export is
  // expected to use for it. `"NaN"` here is a text, unlike the real not-a-number refused in the
  // next test.
  struct Case {
    Json scale;
    double applied;
  };
  // A scale that is not a number is the default of 2.
  const Case cases[] = {{1.5, 1.5}, {1, 1.0}, {"NaN", 2.0}, {nullptr, 2.0}, {0.25, 0.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale.dump());
    const Json answer = t.ok("app.exportPng", {{"path", path}, {"page", 1}, {"scale", c.scale}});
    // A Letter page is 612 by 792 points and each side is rounded by itself: scale 1.5 gives 918
    // by 1188 pixels, 0.25 gives 153 by 198.
    const auto w = static_cast<std::uint64_t>(std::round(612 * c.applied));
    const auto h = static_cast<std::uint64_t>(std::round(792 * c.applied));
    EXPECT_EQ(answer, (Json{{"path", path}, {"width", w}, {"height", h}}));
    // Needs the `pngcheck` tool on the machine; where it is missing the shell returns a nonzero
    // status and the test fails.
    EXPECT_EQ(std::system(fmt::format("pngcheck -q '{}' >/dev/null", path).c_str()), 0);
    render::Renderer renderer;
    render::RenderOptions options;
    // The export leaves out what only the editing view shows, so the reference has to be rendered
    // in preview as well or the pixels would differ.
    options.preview = true;
    compose::cache::Cache* cache = engine::composer_cache(*t.app().session.cache);
    ASSERT_NE(cache, nullptr);
    const auto expected = renderer.render_page(*t.app().session.active()->doc, *cache, 1, false, options, c.applied);
    ASSERT_TRUE(expected);
    EXPECT_EQ(expected->width, w);
    EXPECT_EQ(decoded_png(t.file(path)), expected->pixels);
  }
}

TEST(ExportPng, RefusesBeforeAnyDialogOrRender) {
  Fixture t;
  t.letter(4);
  const std::string path = (t.tmp.path() / "never.png").string();
  const std::string bad_scale(menus::export_::k_bad_scale);
  struct Case {
    Json params;
    std::string error;
  };
  // Numbers that cannot be a scale are refused, zero and negative zero included, whereas a scale
  // of the wrong type falls back to 2. A page gets no such fallback: the text `"2"` is an error.
  // Page 4 of four is the first index past the end.
  const Case cases[] = {
      {{{"scale", 0}}, bad_scale},
      {{{"scale", -0.0}}, bad_scale},
      {{{"scale", -1}}, bad_scale},
      {{{"scale", std::nan("")}}, bad_scale},
      {{{"scale", HUGE_VAL}}, bad_scale},
      {{{"scale", 1e6}}, "page 0 at scale 1000000 would be 612000000×792000000 pixels: too large to render"},
      // Just past the largest Letter page the pixel limit lets through (8.3 is accepted below).
      {{{"scale", 8.35}}, "page 0 at scale 8.35 would be 5110×6613 pixels: too large to render"},
      {{{"page", 99}}, "no page 99 (the document has 4 pages, indices are 0-based)"},
      {{{"page", 4}}, "no page 4 (the document has 4 pages, indices are 0-based)"},
      {{{"page", -1}}, "`page` must be a nonnegative integer representable as a page index"},
      {{{"page", "2"}}, "`page` must be a nonnegative integer representable as a page index"},
  };
  for (const Case& c : cases) {
    // Each case runs with and without a path. The run without one shows that the parameters are
    // checked before the question, the run with one that they are checked before anything is
    // written.
    for (const bool with_path : {false, true}) {
      SCOPED_TRACE(c.params.dump() + (with_path ? " with a path" : ""));
      Json params = c.params;
      if (with_path) params["path"] = path;
      const auto out = t.app().run("app.exportPng", params);
      ASSERT_FALSE(out);
      EXPECT_EQ(out.error(), c.error);
    }
  }
  t.settle();
  EXPECT_TRUE(t.host->shown.empty());
  EXPECT_TRUE(t.writes->asked.empty());
  // Scale 8.3 makes a Letter page of 5080 × 6574 pixels, within the limit: it asks.
  EXPECT_EQ(t.ok("app.exportPng", {{"scale", 8.3}}), Json(nullptr));
  t.settle();
  // At 8.3 the page has 33,395,920 pixels and at 8.35, refused above, 33,792,430, so these two
  // cases enclose the limit. Changing it means choosing new scales on both sides.
  EXPECT_EQ(t.host->shown.size(), 1u);
}

TEST(ExportPng, AsksForThePageInViewAndKeepsIt) {
  Fixture t;
  t.ok("file.new", {{"preset", "Letter"}, {"pages", 4}, {"facingPages", false}});
  t.title("Report");
  // Marks page index 2 only, so that its picture differs from the empty first page and a mix-up of
  // the two shows in the pixels.
  t.ok("frame.create", {{"spread", 2}, {"rect", {50, 50, 500, 700}}});
  t.ok("object.fill", {{"swatch", "[Black]"}});
  std::size_t in_view = 2;
  // The view is read through a reference, so changing `in_view` later changes what the command
  // sees as the current page.
  t.app().seams.current_page = [&](const VellumtroveApp&) { return std::optional(in_view); };
  const fs::path chosen = t.tmp.path() / "third";
  t.host->answers.push_back(Paths{{chosen.string()}});
  EXPECT_EQ(t.ok("app.exportPng", {{"scale", 0.5}}), Json(nullptr));
  // If the rerun looked up the page again it would export the first page under the name of the
  // third.
  in_view = 0;  // the view moves on before the answer
  t.settle();
  ASSERT_EQ(t.host->shown.size(), 1u);
  // File names count pages from one, so index 2 becomes `p3`.
  EXPECT_EQ(t.shown(0).file_name, "Report-p3.png");
  const std::string third = t.file(chosen.string() + ".png");
  // No page is given and the view is now at index 0, so this is the first page; 612 points at half
  // scale make it 306 pixels wide.
  const Json first = t.ok("app.exportPng", {{"path", (t.tmp.path() / "first.png").string()}, {"scale", 0.5}});
  EXPECT_EQ(first["width"], 306);
  const Json again = t.ok("app.exportPng", {{"path", (t.tmp.path() / "again.png").string()}, {"scale", 0.5}, {"page", 2}});
  EXPECT_EQ(decoded_png(third), decoded_png(t.file(t.tmp.path() / "again.png")));
  EXPECT_NE(decoded_png(third), decoded_png(t.file(t.tmp.path() / "first.png")));
}

// [SECTION] Proposed names

TEST(ProposedNames, TitlesBecomeOneFileName) {
  struct Case {
    std::string_view title;
    std::string_view safe;
  };
  // Separators and control characters each become one underscore, and so does a dot at the very
  // start; later dots stay. `../x` thus turns into `_._x`: first dot, second dot kept, slash. The
  // title with a NUL needs its length of 5 spelled out, or it would end at `nul`. The two bytes C2
  // 85 are one control character and give one underscore, and an invalid byte becomes U+FFFD.
  const Case cases[] = {
      {"a/b", "a_b"},          {"../x", "_._x"},          {"../../x", "_._.._x"},
      {"/etc/y", "_etc_y"},    {".hidden", "_hidden"},    {"..", "_."},
      {"tab\tname", "tab_name"}, {"a\\b", "a_b"},          {std::string_view("nul\0x", 5), "nul_x"},
      {"del\x7f", "del_"},     {"nel\xc2\x85", "nel_"},   {"\xc3\xa9", "\xc3\xa9"},
      {"a.b", "a.b"},          {"x.", "x."},              {"bad\xff", "bad\xef\xbf\xbd"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(menus::run::safe_title(c.title), c.safe) << c.title;
}

TEST(ProposedNames, NoSeparatorOrControlReachesTheDialogOrThePath) {
  const std::string_view titles[] = {"a/b", "../x", ".hidden", "tab\tname", "\xc3\xa9", "/etc/y", "../../x", ""};
  // An empty name counts as unclean, so the empty title has to get a substitute somewhere after
  // `safe_title`, which leaves it empty. The cast to unsigned matters for é: as signed chars its
  // bytes are negative and would pass for control characters.
  const auto clean = [](const std::string& name) {
    if (name.empty() || name.starts_with('.')) return false;
    return std::ranges::none_of(name, [](char c) { return c == '/' || c == '\\' || (unsigned char)c < 0x20 || c == 0x7f; });
  };
  const char* asking[] = {"app.saveDialog", "app.saveCopyDialog", "app.packageDialog",
                          "app.exportPng",  "app.exportIdml",  "app.exportHtml",     "app.exportInteractivePdf",
                          "app.exportText", "app.printBooklet"};
  {
    Fixture t;
    t.letter();
    const std::string start = (t.home / "Documents" / "Corvalis" / "Pellam Layout").string();
    for (std::string_view title : titles) {
      t.title(std::string(title));
      t.host->shown.clear();
      for (const char* id : asking) {
        // Every question needs its own answer in the queue; cancelling lets the dialog be
        // inspected without anything being saved.
        t.host->answers.push_back(native::answer::Cancelled{});
        EXPECT_EQ(t.ok(id), Json(nullptr)) << id;
      }
      // The save asked before closing or quitting a document never saved.
      t.host->answers.push_back(native::answer::Cancelled{});
      EXPECT_TRUE(t.app().save_then([](VellumtroveApp&, const std::string&) -> std::expected<Json, std::string> {
        return Json(nullptr);
      }));
      t.settle();
      ASSERT_EQ(t.host->shown.size(), std::size(asking) + 1) << title;
      // The loop runs one past the list on purpose: dialogs appear in the order they were asked
      // for, so the last index belongs to the `save_then` question.
      for (std::size_t i = 0; i <= std::size(asking); ++i) {
        const char* what = i < std::size(asking) ? asking[i] : "save_then";
        const native::FileDialog& d = t.shown(i);
        ASSERT_TRUE(d.file_name) << what;
        EXPECT_TRUE(clean(*d.file_name)) << what << ": " << *d.file_name;
        // The start folder is never one the title names.
        EXPECT_EQ(d.directory, start) << what << ": " << *d.file_name;
      }
    }
    // All the questions were cancelled, so the writer must not have been called for any title.
    EXPECT_TRUE(t.writes->asked.empty());
  }
  // A download host takes the proposed name as the path.
  Fixture t({.download = true});
  t.letter();
  for (std::string_view title : titles) {
    t.title(std::string(title));
    t.writes->asked.clear();
    for (const char* id : {"app.exportPng", "app.exportIdml", "app.exportInteractivePdf", "app.exportXml"})
      (void)t.ok(id);
    ASSERT_EQ(t.writes->asked.size(), 4u);
    // With no dialog in between, the proposed name goes straight to the writer, so an unclean
    // title would end up directly in a path.
    for (const std::string& path : t.writes->asked) EXPECT_TRUE(clean(path)) << path;
  }
  t.settle();
  EXPECT_TRUE(t.host->shown.empty());
}

// [SECTION] Control requests

TEST(Export, ControlRequestsWriteOnlyInsideTheGrantedFolders) {
  Fixture t;
  t.letter();
  const std::string outside = "/usr/share/vt-export-refused.rtf";
  for (const char* id : {"app.exportText", "app.exportInteractivePdf", "app.exportPng", "app.exportIdml"}) {
    SCOPED_TRACE(id);
    // The request goes through the control interface, as automation would send it, and `get` waits
    // for the reply. A refusal arrives as a reply with `ok` false and an error text.
    const Json refused = t.f.control("command", {{"command", id}, {"params", {{"path", outside}}}}).get();
    ASSERT_EQ(refused["ok"], false) << refused.dump();
    EXPECT_TRUE(refused["error"].get<std::string>().starts_with("automation path rejected: outside the write roots"))
        << refused.dump();
  }
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_TRUE(t.writes->asked.empty()) << "the policy refused before the host's writer";
  // Inside the temporary folder the same request writes.
  const std::string inside = (t.tmp.path() / "ok.rtf").string();
  const Json written = t.f.control("command", {{"command", "app.exportText"}, {"params", {{"path", inside}}}}).get();
  EXPECT_EQ(written["ok"], true) << written.dump();
  EXPECT_EQ(t.file(inside), "<p>caf\xc3\xa9</p>");
  // At the keyboard the writer is not confined.
  EXPECT_FALSE(engine::file_access::current());
}

// [SECTION] The separations preview's setting

TEST(Separations, PlatesLimitsAndTheSwitch) {
  Fixture t;
  t.letter();
  // Each call changes the setting kept in the app, so the lines below build on one another and
  // cannot be reordered freely.
  const auto set = [&](Json params) { return menus::export_::separations_view(t.app(), params); };
  const auto answer = [](bool on, Json plate, Json limit) {
    return Json{{"on", on}, {"plate", std::move(plate)}, {"inkLimit", std::move(limit)}};
  };
  EXPECT_EQ(*set(Json::object()), answer(false, "all", nullptr));
  // Known names are matched without regard to case and stored in their usual spelling; a name that
  // is not recognised, like the spot ink below, is kept as given. Naming a plate also switches the
  // preview on.
  EXPECT_EQ(*set({{"plate", "magenta"}}), answer(true, "Magenta", nullptr));
  EXPECT_EQ(*set({{"plate", "ALL"}}), answer(true, "all", nullptr));
  EXPECT_EQ(*set({{"plate", "PANTONE 185 C"}}), answer(true, "PANTONE 185 C", nullptr));
  EXPECT_EQ(*set({{"plate", ""}}), answer(true, "all", nullptr));
  EXPECT_EQ(*set({{"plate", nullptr}}), answer(false, "all", nullptr));
  // A null plate turns the preview off only when no ink limit is kept.
  EXPECT_EQ(*set({{"inkLimit", 320}}), answer(true, "all", 320.0));
  EXPECT_EQ(*set({{"plate", nullptr}}), answer(true, "all", 320.0));
  // Switching off overrides the plate given in the same call and drops the limit of 320 kept from
  // before, so the setting is back at its defaults.
  EXPECT_EQ(*set({{"plate", "Black"}, {"on", false}}), answer(false, "all", nullptr)) << "off keeps nothing";
  // Negative zero is not less than zero and passes as a limit, and giving a limit turns the
  // preview on again.
  EXPECT_EQ(*set({{"inkLimit", -0.0}}), answer(true, "all", -0.0));
  EXPECT_EQ(*set({{"inkLimit", nullptr}}), answer(true, "all", nullptr));
  EXPECT_EQ(set({{"inkLimit", 0.1}})->at("inkLimit"), Json(double(0.1f))) << "held as a 32-bit float";
  // Refusals change nothing.
  const SeparationsSetting before = t.app().separations;
  EXPECT_EQ(set({{"inkLimit", -1}}).error(), "`inkLimit`: a percentage, not -1");
  EXPECT_EQ(set({{"inkLimit", "50"}}).error(), "`inkLimit`: a percentage, not \"50\"");
  EXPECT_EQ(set({{"plate", 3}}).error(), "`plate`: an ink name, \"all\" or null, not 3");
  // The plate is valid here and only the limit is wrong. Neither may be stored, so both have to be
  // checked before the setting is touched.
  EXPECT_EQ(set({{"plate", "Cyan"}, {"inkLimit", true}}).error(), "`inkLimit`: a percentage, not true");
  EXPECT_EQ(t.app().separations, before);
}

TEST(Separations, TheSheetOfTheCurrentSpread) {
  Fixture t;
  t.letter();
  // Three states: empty while there is no preview, an error when separating failed, and otherwise
  // the sheet. The seam returns the current value on every call, so assigning to this variable
  // changes the next answer.
  std::optional<std::expected<SeparationsSheet, std::string>> sheet;
  t.app().seams.separations_sheet = [&](VellumtroveApp&) { return sheet; };
  const auto set = [&](Json params) { return *menus::export_::separations_view(t.app(), params); };
  EXPECT_FALSE(set({{"on", true}}).contains("inks")) << "no preview yet: the setting alone";
  sheet = std::unexpected(std::string("the spread could not be separated"));
  // Empty parameters change nothing, so the preview is still on from the call before and the sheet
  // is asked for.
  EXPECT_EQ(set(Json::object())["error"], "the spread could not be separated");
  sheet = SeparationsSheet{1, 150.0, {{"Cyan", false}, {"Black", false}, {"Gold", true}}};
  const Json gold = set({{"plate", "Gold"}});
  EXPECT_FALSE(gold.contains("warning"));
  EXPECT_EQ(gold["spread"], 1);
  EXPECT_EQ(gold["dpi"], 150.0);
  EXPECT_EQ(gold["inks"], (Json::array({{{"name", "Cyan"}, {"spot", false}},
                                        {{"name", "Black"}, {"spot", false}},
                                        {{"name", "Gold"}, {"spot", true}}})));
  // A plate the spread does not print is accepted with a warning, as another spread may well use
  // that ink; the preview stays on.
  const Json silver = set({{"plate", "Silver"}});
  EXPECT_EQ(silver["warning"], "this spread prints no `Silver` plate");
  EXPECT_EQ(silver["on"], true);
  EXPECT_FALSE(set({{"plate", "all"}}).contains("warning"));
  // The sheet with its inks is still available from the seam at this point, so their absence comes
  // from the switch alone.
  EXPECT_FALSE(set({{"on", false}}).contains("inks")) << "off asks for no sheet";
}

}  // namespace
}  // namespace vt::app_ui
