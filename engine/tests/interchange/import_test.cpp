/*
 * Opens IDML and INDD files through session commands and checks the documents, links, warnings and
 * errors that come out. Some tests use the program's real seams with packages built by the kits;
 * others use Fakes, whose importer and converter answer with what the test set beforehand and
 * record what they were handed, so a fake is filled before the command runs and inspected after
 * it. The later tests give a plain document the same content through commands and compare it with
 * the imported one by list answers, text runs or glyph positions. Files go into a common scratch
 * folder, where equal names would overwrite each other.
 */
#include <gtest/gtest.h>

#include "base/base64.h"
#include "compose/entry.h"
#include "engine/file_access.h"
#include "engine/tests/interchange/interchange_kit.h"
#include "idml/package_basics.h"
#include "idml/tests/kit/package_kit.h"
#include "indd/tests/kit/text_story.h"

namespace vt::engine {
namespace {

using namespace interchange_kit;
using place_kit::gs_bbox;
using place_kit::magick;
using place_kit::pdf;
using place_kit::pdfinfo_box;
using place_kit::scratch;

// A folder that already exists is accepted and keeps its contents, so files of an earlier run may
// still be in it; `write` and `png` replace theirs.
fs::path folder(std::string_view name) {
  const fs::path at = scratch() / name;
  fs::create_directories(at / "Links");
  return at;
}

// The temporary stream closes at the end of the statement, so a command can open the returned path
// at once.
fs::path write(const fs::path& at, const Bytes& bytes) {
  std::ofstream(at, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return at;
}

// Without the overwrite option copy_file throws when the target exists, which would break a second
// run in the same scratch folder. The target's folder must be there already.
fs::path png(const fs::path& at) {
  fs::copy_file(magick("-size 4x3 xc:red", "red.png"), at, fs::copy_options::overwrite_existing);
  return at;
}

/// A kit INDD file of one spread and one story of two paragraphs.
Bytes indd_with_text() { return indd::kit::text_document({u"Dear reader,", u"the text came along."}); }

// The path must exist, or canonical throws. Links that were read are reported with symlinks
// resolved, so an expected path has to be resolved the same way before the two are compared.
std::string real(const fs::path& p) { return fs::canonical(p).string(); }

json::Value path_params(const fs::path& p) { return json::Value{{"path", p.string()}}; }

// The program's seams reach the IDML importer: its package checks answer, packages of pages and of
// stories open with them, and what a package holds that the import makes nothing of is left out
// with a warning while the rest opens.
TEST(InterchangeSeams, TheRealSeamsReachTheIdmlImporter) {
  // Two spreads of one page each: 500 × 700 and 300 × 400. The checks below take the width from
  // the first and the height from the second, so swapped pages or swapped sides would show.
  const Bytes pages = idml::kit::pages_package({{500, 700}, {300, 400}});
  const Bytes with_stories = idml::kit::left_out_package();
  // The suffix is in capitals on purpose: the title must still come out as "notes".
  const fs::path on_disk = write(scratch() / "notes.IDML", pages);
  const fs::path stories_on_disk = write(scratch() / "stories.idml", with_stories);
  // A sound zip with the right media type, stored uncompressed as the format asks, so that the
  // design map's root element is the one thing left to refuse.
  const Bytes wrong_root = idml::kit::zip({{"mimetype", std::string(idml::k_media_type), idml::kit::Entry::Method::stored},
                                           {"designmap.xml", "<Doc/>"}});
  const std::string not_idml = "not an IDML package: designmap root is <Doc>";
  const fs::path wrong_on_disk = write(scratch() / "wrong.idml", wrong_root);
  // `message` is the expected error text here; the INDD block further down uses the same struct
  // and keeps the expected title in it.
  struct Case {
    const char* id;
    json::Value params;
    std::string message;
  };
  // The bare signature is enough to be taken for an INDD file but too short to convert: the
  // converter needs 37 bytes and finds 16.
  const std::string indd = "can't convert the INDD file: file truncated: need 37 bytes, got 16. Save it as an IDML package in "
                           "the program that made it and open the .idml in Pellam Layout.";
  // One bad package goes in by every route, inline and from disk, through the opening and the
  // style commands, and each must give the same words. The third case is named "a.bin", so its
  // bytes and not its name send it to the converter.
  const std::vector<Case> refused = {
      {"file.openIdml", place_kit::inline_file(wrong_root, "a.idml"), not_idml},
      {"file.openIdml", place_kit::inline_file(idml_bytes(), "a.idml"), "not an IDML package: Not a zip archive"},
      {"file.openIdml", place_kit::inline_file(k_indd_signature, "a.bin"), indd},
      {"file.openBytes", place_kit::inline_file(wrong_root, "a"), not_idml},
      {"file.open", path_params(wrong_on_disk), not_idml},
      {"style.load.list", path_params(wrong_on_disk), not_idml},
      {"style.load", place_kit::inline_file(wrong_root, "styles.idml"), not_idml},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.id);
    Session session{command_registry(), program_seams()};
    // Gives the style commands a document to work on, and makes the count below tell: one before,
    // still one after the refusal.
    session.add_document(DocState(letter()));
    const CmdResult r = session.execute(c.id, c.params);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), c.message);
    EXPECT_EQ(session.documents().size(), 1U) << "a failed import adds no document";
  }
  // The package of pages opens whole; the one with a spread child the import makes no item of
  // opens with its story, and the import's report entry comes back as the command's warning.
  struct Opened {
    const char* id;
    json::Value params;
    std::string title;
    bool left_out = false;
  };
  const std::vector<Opened> opened = {
      {"file.openIdml", place_kit::inline_file(pages, "a.idml"), "a"},
      {"file.openBytes", place_kit::inline_file(pages, "b"), "b"},
      {"file.open", path_params(on_disk), "notes"},
      {"file.openIdml", place_kit::inline_file(with_stories, "a.idml"), "a", true},
      {"file.openBytes", place_kit::inline_file(with_stories, "b"), "b", true},
      {"file.open", path_params(stories_on_disk), "stories", true},
  };
  for (const Opened& c : opened) {
    // The command ids occur twice in the table, so the trace also says which of the two packages
    // was open.
    SCOPED_TRACE(c.id + std::string(c.left_out ? " of a package with a child left out" : ""));
    Session session{command_registry(), program_seams()};
    const CmdResult r = session.execute(c.id, c.params);
    ASSERT_TRUE(r) << r.error().text();
    // The session started empty, so the one document is the imported one.
    ASSERT_EQ(session.documents().size(), 1U);
    const doc::Document& d = *session.active()->doc;
    EXPECT_EQ(d.title, c.title);
    if (c.left_out) {
      ASSERT_EQ(d.stories->size(), 1U);
      EXPECT_EQ(d.stories->begin()->second->text(), "Paragraph 1 of st0.\nParagraph 2 of st0.\n");
      EXPECT_EQ(strings(r->at("warnings")),
                (std::vector<std::string>{
                    "1 TimingSetting element(s) on the spreads were left out: the import makes no page item of them"}));
      // The checks after this describe the package of pages, which the other package does not
      // match.
      continue;
    }
    // The kit makes a spread for each page size it is given, so two sizes mean two spreads.
    ASSERT_EQ(d.spreads->size(), 2U);
    EXPECT_EQ(d.spreads->at(0)->pages.at(0).width, 500);
    EXPECT_EQ(d.spreads->at(1)->pages.at(0).height, 400);
    ASSERT_EQ(d.layers.size(), 1U);
    EXPECT_EQ(d.layers[0].name, "Art");
    ASSERT_EQ(d.sections.size(), 1U);
    EXPECT_EQ(d.sections[0].start_number, 5U);
    EXPECT_TRUE(strings(r->at("warnings")).empty());
  }
  {
    // An INDD file converts and opens with its story's text, by path, inline and as bytes.
    const Bytes indd_file = indd_with_text();
    const fs::path indd_on_disk = write(scratch() / "Letter.indd", indd_file);
    // The three routes also cover three names: ".indd", the template suffix ".indt", and "Memo"
    // with no suffix, which can be recognised by its bytes alone.
    const std::vector<Case> indd_opened = {
        {"file.open", path_params(indd_on_disk), "Letter"},
        {"file.openIdml", place_kit::inline_file(indd_file, "Letter.indt"), "Letter"},
        {"file.openBytes", place_kit::inline_file(indd_file, "Memo"), "Memo"},
    };
    for (const Case& c : indd_opened) {
      SCOPED_TRACE(c.id);
      Session session{command_registry(), program_seams()};
      const CmdResult r = session.execute(c.id, c.params);
      ASSERT_TRUE(r) << r.error().text();
      const doc::Document& d = *session.active()->doc;
      EXPECT_EQ(d.title, c.message);
      EXPECT_EQ(d.spreads->size(), 1U);
      ASSERT_EQ(d.stories->size(), 1U);
      // The paragraphs are joined by a newline with none after the last, unlike the IDML stories
      // above, whose text ends in one.
      EXPECT_EQ(d.stories->begin()->second->text(), "Dear reader,\nthe text came along.");
    }
  }
  {
    // A story's text opens in the frame that shows it.
    Session stories{command_registry(), program_seams()};
    const CmdResult r = stories.execute("file.openIdml", place_kit::inline_file(idml::kit::small_package(), "s.idml"));
    ASSERT_TRUE(r) << r.error().text();
    const doc::Document& d = *stories.active()->doc;
    ASSERT_EQ(d.stories->size(), 1U);
    const doc::Story& story = *d.stories->begin()->second;
    EXPECT_EQ(story.text(), "Paragraph 1 of st0.\nParagraph 2 of st0.\n");
    ASSERT_EQ(story.frames.size(), 1U);
    // The tie has to hold from both ends: the story lists the frame, and that id belongs to the
    // first item on the spread.
    EXPECT_EQ(story.frames[0], d.spreads->at(0)->items.at(0)->id);
  }
  // Reverting a document saved as IDML reads the package again.
  Session session{command_registry(), program_seams()};
  // The state is built from a plain letter with the package as its file, and its document is then
  // swapped for an edited one, so there is a change to revert. Two spreads and a width of 500
  // afterwards can only come from the package, not from the letter the state began with.
  DocState state(letter(), on_disk);
  doc::Document edited = letter();
  edited.title = "edited";
  state.doc = base::Shared<doc::Document>(std::move(edited));
  session.add_document(std::move(state));
  const CmdResult reverted = session.execute("file.revert", json::Value::object());
  ASSERT_TRUE(reverted) << reverted.error().text();
  EXPECT_EQ(session.active()->doc->spreads->size(), 2U);
  EXPECT_EQ(session.active()->doc->spreads->at(0)->pages.at(0).width, 500);
  // A package that cannot be read again leaves the document as it was.
  DocState stale(letter(), wrong_on_disk);
  stale.doc = base::Shared<doc::Document>([] {
    doc::Document d = letter();
    d.title = "kept";
    return d;
  }());
  // The added document becomes the active one, which is what the next revert acts on.
  session.add_document(std::move(stale));
  const CmdResult failed = session.execute("file.revert", json::Value::object());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), not_idml);
  // The title was set in memory alone, so finding it again shows that the failed read replaced
  // nothing.
  EXPECT_EQ(session.active()->doc->title, "kept");
  // Only native and IDML files revert: a saved file that now holds an INDD is bytes that are not a
  // document, whatever its name.
  for (const char* name : {"now-indd.vellumtrove", "now-indd.indd"}) {
    SCOPED_TRACE(name);
    // The saved path stays the same while its contents become an INDD file, as if another program
    // had written over it.
    const fs::path replaced = write(scratch() / name, indd_with_text());
    DocState saved(letter(), replaced);
    saved.doc = base::Shared<doc::Document>([] {
      doc::Document d = letter();
      d.title = "kept";
      return d;
    }());
    session.add_document(std::move(saved));
    const CmdResult refused = session.execute("file.revert", json::Value::object());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(),
              "not a Pellam Layout document: parse error at line 1, column 1: syntax error while parsing value - invalid "
              "literal; last read: '<U+0006>'");
    EXPECT_EQ(session.active()->doc->title, "kept");
  }
}

// Page sizes and a bleed the document setup refuses open at sizes it accepts, each named in the
// report, and the document exports and saves.
TEST(InterchangeSeams, ImportedPageSizesStayWithinWhatTheSetupAccepts) {
  struct Case {
    Bytes package;
    std::vector<std::string> warnings;
  };
  // The tail shared by both page messages; each case puts the page's name and its size in front.
  const std::string size = "is outside 0 < size ≤ 216 in; the document's page size 612 × 792 pt is used";
  // The first two cases have a width the setup refuses, zero and 1e300, and get the document's 612
  // × 792 instead. The message writes 1e300 out in full, a 1 with 300 zeros. The third has a good
  // page but a bleed of 1e9, which is brought down to the limit on each of the four sides: 216 in
  // × 72 = 15552 pt.
  const std::vector<Case> cases = {
      {idml::kit::pages_package({{0, 792}}), {"page pg0: the size 0 × 792 pt " + size}},
      {idml::kit::pages_package({{1e300, 792}}), {"page pg0: the size 1" + std::string(300, '0') + " × 792 pt " + size}},
      {idml::kit::pages_package({{612, 792}}, 1e9),
       {"DocumentPreference DocumentBleedTopOffset: 1000000000 pt is outside 0 … 216 in; 15552 pt is used",
        "DocumentPreference DocumentBleedBottomOffset: 1000000000 pt is outside 0 … 216 in; 15552 pt is used",
        "DocumentPreference DocumentBleedInsideOrLeftOffset: 1000000000 pt is outside 0 … 216 in; 15552 pt is used",
        "DocumentPreference DocumentBleedOutsideOrRightOffset: 1000000000 pt is outside 0 … 216 in; 15552 pt is used"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Session session{command_registry(), program_seams()};
    const CmdResult r = session.execute("file.openIdml", place_kit::inline_file(cases[i].package, "odd.idml"));
    ASSERT_TRUE(r) << r.error().text();
    // The whole list is compared, so an extra warning fails as surely as a missing one.
    EXPECT_EQ(strings(r->at("warnings")), cases[i].warnings);
    const doc::Page& page = session.active()->doc->spreads->at(0)->pages.at(0);
    EXPECT_EQ(page.width, 612);
    // The case number goes into the file name, so an output of one case can't be taken for that of
    // another.
    const fs::path out = scratch() / fmt::format("odd-{}.pdf", i);
    const CmdResult pdf_out = session.execute("file.exportPdf", path_params(out));
    ASSERT_TRUE(pdf_out) << pdf_out.error().text();
    const std::array<double, 4> trim = pdfinfo_box(out, 1, "TrimBox");
    // Read back from the exported PDF, so the accepted size is shown to reach the output; the
    // tolerance covers the rounding of printed box values.
    EXPECT_NEAR(trim[2] - trim[0], 612, 0.01);
    const fs::path saved = scratch() / fmt::format("odd-{}.vellumtrove", i);
    const CmdResult save = session.execute("file.saveAs", path_params(saved));
    ASSERT_TRUE(save) << save.error().text();
  }
}

// The fake importer asks for each link in `requests` and keeps the answers as pointers, which lets
// the test tell one shared buffer from two equal ones.
TEST(InterchangeOpen, LinksAreReadBesideThePackageOnceAndPointAtWhatWasRead) {
  const fs::path job = folder("job");
  const fs::path idml = write(job / "job.idml", idml_bytes());
  const fs::path photo = png(job / "Links" / "photo.png");
  Fakes f;
  doc::Document& d = f.importer->document;
  // This path does not exist here. The file is found by looking beside the package, where
  // Links/photo.png lies, and the relative spelling below ends at the same file.
  const doc::AssetId moved = add_asset(d, "photo.png", "image/png", {}, "/Volumes/Work/Job/Links/photo.png");
  const doc::AssetId relative = add_asset(d, "photo.png", "image/png", {}, "Links/photo.png");
  const doc::AssetId gone = add_asset(d, "gone.png", "image/png", {}, "gone.png");
  f.importer->report = {"Stories/u12.xml is missing"};
  // Many graphics linking one file, under three spellings.
  f.importer->requests = {"/Volumes/Work/Job/Links/photo.png", "Links/photo.png", "gone.png"};
  // Even turns add a Windows path and odd ones the relative link, which makes 53 requests in all,
  // 52 of them for the photo.
  for (int i = 0; i < 50; ++i) f.importer->requests.push_back(i % 2 ? "Links/photo.png" : "C:\\Job\\Links\\photo.png");

  const CmdResult r = f.run("file.openIdml", path_params(idml));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(f.importer->calls, 1U);
  EXPECT_EQ(f.importer->bytes, idml_bytes());
  // Null would mean that the link was not read. The first request is for the photo, so its buffer
  // is what the other answers are measured against.
  const doc::Bytes* first = f.importer->answers[0].second;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first, place_kit::read_all(photo));
  // The pointers themselves are compared: a second read of the photo would have equal bytes in
  // another buffer and fail.
  for (const auto& [link, got] : f.importer->answers)
    EXPECT_EQ(got, link == "gone.png" ? nullptr : first) << link << ": one read serves every graphic of the file";

  const doc::Document& opened = f.doc();
  EXPECT_EQ(opened.assets->at(moved)->link, real(photo)) << "the link becomes the file read";
  EXPECT_EQ(opened.assets->at(relative)->link, real(photo));
  EXPECT_EQ(opened.assets->at(gone)->link, "gone.png");
  EXPECT_EQ(opened.title, "job");
  EXPECT_FALSE(f.session.active()->path) << "the document is new and untitled";
  // No fonts are put beside this package, so there are none to count.
  EXPECT_EQ(r->at("documentFonts").get<std::uint64_t>(), 0U);
  const auto warnings = strings(r->at("warnings"));
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings.front(), "Stories/u12.xml is missing") << "the report comes first";
  // The asset's number is part of the text, and it comes from the id given when the asset was
  // added.
  EXPECT_NE(std::ranges::find(warnings, fmt::format("asset {}: linked file not found: gone.png", gone.value)), warnings.end());
  // The photo lies under the package's folder, so reading it must not bring up the warning about
  // files from elsewhere.
  for (const std::string& w : warnings) EXPECT_EQ(w.find("outside"), std::string::npos) << w;
}

TEST(InterchangeOpen, TheOpenCommandsHandIdmlOn) {
  const fs::path job = folder("routes");
  // The name has no suffix at all, so "file.open" can tell what this is by its contents alone.
  const fs::path idml = write(job / "no-extension", idml_bytes());
  Fakes f;
  f.importer->report = {"from the importer"};
  const CmdResult opened = f.run("file.open", path_params(idml));
  ASSERT_TRUE(opened) << opened.error().text();
  EXPECT_EQ(strings(opened->at("warnings")).front(), "from the importer");
  EXPECT_EQ(f.session.prefs.recent_files.front(), idml.string()) << "file.open notes the recent file";
  // An import has a source but no file of its own, so the path stays empty even though "file.open"
  // was given one.
  EXPECT_FALSE(f.session.active()->path);
  // Index 0 is the package that "file.open" has just noted, so this is a second import of the same
  // file.
  const CmdResult recent = f.run("file.openRecent", json::Value{{"index", 0}});
  ASSERT_TRUE(recent) << recent.error().text();
  const CmdResult bytes = f.run("file.openBytes", place_kit::inline_file(idml_bytes(), "b.idml"));
  ASSERT_TRUE(bytes) << bytes.error().text();
  // One import each for "file.open", "file.openRecent" and "file.openBytes", and each of them
  // added a document.
  EXPECT_EQ(f.importer->calls, 3U);
  EXPECT_EQ(f.session.document_count(), 3U);
  EXPECT_EQ(f.doc().title, "b");

  // From here on the fake refuses. Its words must reach the user unchanged, and the count must
  // stay at three.
  f.importer->error = "not an IDML package";
  const CmdResult failed = f.run("file.open", path_params(idml));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "not an IDML package");
  EXPECT_EQ(f.session.document_count(), 3U);
}

TEST(InterchangeOpen, FilesFromOutsideTheFolderAreNamedAndAScopeRefusesThem) {
  const fs::path job = folder("private-job");
  const fs::path idml = write(job / "job.idml", idml_bytes());
  // The file lies in a sibling folder, so the link names an existing file that is not under the
  // package's folder.
  const fs::path secret = png(folder("private-elsewhere") / "secret.png");
  // Sets up and runs the same import for both blocks. The caller owns the fakes, so it can look at
  // the answers afterwards and can hold a scope open around the call.
  const auto run = [&](Fakes& f) {
    add_asset(f.importer->document, "secret.png", "image/png", {}, secret.string());
    f.importer->requests = {secret.string()};
    return f.run("file.openIdml", path_params(idml));
  };
  {
    Fakes f;
    const CmdResult r = run(f);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_NE(f.importer->answers[0].second, nullptr);
    const auto warnings = strings(r->at("warnings"));
    EXPECT_NE(std::ranges::find(warnings, "linked file read from outside the document's folder: " + real(secret)),
              warnings.end());
  }
  {
    Fakes f;
    // The first list grants the job's folder and the second is empty. The scope must be made
    // before `run` and still be alive while it works, since that is when the link is read.
    const file_access::Scope scope(std::make_shared<const file_access::AutomationRoots>(
        std::vector<file_access::Root>{*file_access::root_of(job)}, std::vector<file_access::Root>{}));
    const CmdResult r = run(f);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(f.importer->answers[0].second, nullptr) << "the policy holds inside the import";
    // The refused file was not read, so the warning that it was read from outside must not appear
    // either.
    for (const std::string& w : strings(r->at("warnings"))) EXPECT_EQ(w.find("outside"), std::string::npos) << w;
  }
}

TEST(InterchangeOpen, InddFilesAreConvertedFirst) {
  Fakes f;
  // The fake converter returns IDML bytes, warnings and preview images. Each image comes with the
  // ids it serves, so the first goes to both "u1" and "u2".
  f.converter->result.idml = idml_bytes();
  f.converter->result.warnings = {"text frame 7 dropped", "ruby ignored"};
  f.converter->result.previews = {{{"u1", "u2"}, Bytes{1, 2, 3}}, {{"u9"}, Bytes{4}}};
  f.importer->report = {"report line"};
  const CmdResult r = f.run("file.openIdml", place_kit::inline_file(k_indd_signature, "Brochure.INDT"));
  ASSERT_TRUE(r) << r.error().text();
  // The converter gets the name as given, suffix and capitals included; the title further down is
  // the same name without its suffix.
  EXPECT_EQ(f.converter->name, "Brochure.INDT");
  EXPECT_EQ(f.importer->bytes, idml_bytes()) << "the IDML replaces the INDD bytes";
  EXPECT_EQ(f.importer->preview_ids, (std::vector<std::string>{"u1", "u2", "u9"}));
  // The addresses are compared, not the contents: a copy for each id would hold equal bytes and
  // still fail.
  EXPECT_EQ(&*f.importer->previews.at("u1"), &*f.importer->previews.at("u2")) << "ids of one image share its buffer";
  EXPECT_EQ(*f.importer->previews.at("u9"), Bytes{4});
  // What the conversion dropped is listed first, in its own order, and the importer's report
  // follows.
  EXPECT_EQ(strings(r->at("warnings")), (std::vector<std::string>{"text frame 7 dropped", "ruby ignored", "report line"}));
  EXPECT_EQ(f.doc().title, "Brochure");

  struct Route {
    const char* name;
    Bytes bytes;
    bool converted;
  };
  // Either sign is enough to send a file to the converter: INDD bytes under an .idml name, or an
  // .indd or .indt name over IDML bytes, whatever its capitals. Only "z.idml", where name and
  // bytes both say IDML, goes straight to the importer.
  for (const Route& c : {Route{"x.idml", k_indd_signature, true}, Route{"y.indd", idml_bytes(), true},
                         Route{"z.idml", idml_bytes(), false}, Route{"w.Indt", idml_bytes(), true}}) {
    SCOPED_TRACE(c.name);
    Fakes g;
    // With the converter set to fail, the outcome gives the route away: a file that was sent to it
    // is refused, and one that went past it opens.
    g.converter->error = "no object database";
    const CmdResult rr = g.run("file.openIdml", place_kit::inline_file(c.bytes, c.name));
    EXPECT_EQ(g.converter->calls, c.converted ? 1U : 0U);
    EXPECT_EQ(static_cast<bool>(rr), !c.converted);
    if (c.converted) {
      EXPECT_EQ(rr.error().text(), "can't convert the INDD file: no object database. Save it as an IDML package in the "
                                   "program that made it and open the .idml in Pellam Layout.");
    }
  }
}

TEST(InterchangeOpen, Base64WinsOverAPathAndBringsNoFolder) {
  const fs::path job = folder("b64");
  // The file on disk holds two bytes that are no package, so the importer's record of its input
  // shows which source was used.
  const fs::path idml = write(job / "job.idml", {'n', 'o'});
  const fs::path photo = png(job / "Links" / "photo.png");
  Fakes f;
  // The same picture linked in two ways. A relative link needs the package's folder, which inline
  // bytes don't have, while an absolute one can be read without it.
  const doc::AssetId relative = add_asset(f.importer->document, "p", "image/png", {}, "Links/photo.png");
  const doc::AssetId absolute = add_asset(f.importer->document, "q", "image/png", {}, photo.string());
  f.importer->requests = {"Links/photo.png", photo.string()};
  json::Value params = place_kit::inline_file(idml_bytes(), "given.idml");
  // Both sources are now present, one of them useless, which makes the choice between them
  // visible.
  params["path"] = idml.string();
  const CmdResult r = f.run("file.openIdml", params);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(f.importer->bytes, idml_bytes());
  EXPECT_EQ(f.importer->answers[0].second, nullptr) << "a relative link has no folder to resolve in";
  EXPECT_NE(f.importer->answers[1].second, nullptr);
  EXPECT_EQ(f.doc().assets->at(relative)->link, "Links/photo.png");
  // Only the link that was read is rewritten; the relative one above keeps its text.
  EXPECT_EQ(f.doc().assets->at(absolute)->link, real(photo));
  EXPECT_EQ(r->at("documentFonts").get<std::uint64_t>(), 0U);
  EXPECT_EQ(f.doc().title, "given");

  const CmdResult none = f.run("file.openIdml", json::Value::object());
  ASSERT_FALSE(none);
  EXPECT_NE(none.error().text().find("missing `path` or `base64`"), std::string::npos) << none.error().text();
}

/// A page of 200 × 100 with a trim box and one drawn rectangle.
const fs::path& trimmed_pdf() {
  // A static, so the PDF is written on the first call and later calls get the same path back.
  static const fs::path at = [] {
    // The rectangle starts at 40, 20 and measures 60 × 30, so the drawn content runs from 40 to
    // 100 across and from 20 to 50 up.
    place_kit::PdfPage page = place_kit::page_of({0, 0, 200, 100}, "0 0 1 rg 40 20 60 30 re f");
    // Leaves 10 pt on each side, so the trim size is 180 × 80 and differs from both the page and
    // the drawn content; a box taken from the wrong source gives other numbers.
    page.trim = {10, 10, 190, 90};
    return place_kit::write_file("trimmed.pdf", pdf({page}).bytes);
  }();
  return at;
}

TEST(InterchangeCrops, PlacedPdfsGetTheirBoxesAndUnsizedGraphicsTheirSizes) {
  const Bytes bytes = place_kit::read_all(trimmed_pdf());
  // The expected boxes are measured on the file by pdfinfo and Ghostscript, so the program's own
  // PDF reading is not checked against itself.
  const auto trim = pdfinfo_box(trimmed_pdf(), 1, "TrimBox");
  const auto drawn = gs_bbox(trimmed_pdf());
  doc::Document d = letter();
  // Gives every crop an asset of its own over the same bytes, since the resolved box is stored on
  // the asset and not on the graphic.
  const auto pdf_asset = [&](doc::PdfCrop crop) { return add_asset(d, "t.pdf", "application/pdf", bytes, std::nullopt, crop); };
  const doc::AssetId trimmed = pdf_asset(doc::PdfCrop::trim);
  const doc::AssetId trimmed_sized = pdf_asset(doc::PdfCrop::trim);
  const doc::AssetId content = pdf_asset(doc::PdfCrop::content_all);
  const doc::AssetId content_sized = pdf_asset(doc::PdfCrop::content_visible);
  const doc::AssetId whole = pdf_asset(doc::PdfCrop::crop);
  // A size of 0 × 0 marks a graphic that still needs one. A single zero is enough, as the 0 × 5
  // graphic below shows: both of its sides are replaced.
  const doc::ItemId unsized = interchange_kit::place(d, trimmed, {0, 0});
  const doc::ItemId sized = interchange_kit::place(d, trimmed_sized, {33, 44});
  const doc::ItemId unsized_content = interchange_kit::place(d, content, {0, 5});
  interchange_kit::place(d, content_sized, {20, 20});
  const doc::ItemId unsized_whole = interchange_kit::place(d, whole, {0, 0});
  // The copy shares its parts with `d` until one is written to, so comparing addresses later shows
  // which parts the call replaced.
  const doc::Document before = d;

  cmd::interchange::resolve_pdf_crops(d);
  const auto box = [&](doc::AssetId id) { return d.assets->at(id)->pdf_box; };
  // Turns left, bottom, right, top in points into fractions from the top left. The trim box 10,
  // 10, 190, 90 on the 200 × 100 page gives 0.05, 0.1, 0.95, 0.9.
  const std::array<double, 4> trim_fractions{trim[0] / 200, 1 - trim[3] / 100, trim[2] / 200, 1 - trim[1] / 100};
  for (const doc::AssetId id : {trimmed, trimmed_sized}) {
    ASSERT_TRUE(box(id));
    for (int k = 0; k < 4; ++k) EXPECT_NEAR((*box(id))[k], trim_fractions[k], 1e-9);
  }
  EXPECT_NEAR(d.item(unsized)->graphic()->size[0], trim[2] - trim[0], 1e-9);
  EXPECT_NEAR(d.item(unsized)->graphic()->size[1], trim[3] - trim[1], 1e-9);
  // A graphic that came with a size keeps it, even though its asset did get a box.
  EXPECT_EQ(d.item(sized)->graphic()->size, (std::array<double, 2>{33, 44}));
  ASSERT_TRUE(box(content)) << "measured because a graphic needs its size";
  // Goes back from fractions to points: the left edge times 200 should be near 40, and the bottom,
  // counted from the top, near 20. Content boxes are measured from the drawing, hence the
  // tolerance of half a point.
  EXPECT_NEAR((*box(content))[0] * 200, drawn[0], 0.5);
  EXPECT_NEAR((1 - (*box(content))[3]) * 100, drawn[1], 0.5);
  EXPECT_NEAR(d.item(unsized_content)->graphic()->size[0], drawn[2] - drawn[0], 0.5);
  EXPECT_NEAR(d.item(unsized_content)->graphic()->size[1], drawn[3] - drawn[1], 0.5);
  EXPECT_FALSE(box(content_sized)) << "no graphic needs it: left for output";
  EXPECT_FALSE(box(whole));
  // The whole-page crop has nothing to resolve, so neither the box nor the missing size is filled
  // in.
  EXPECT_EQ(d.item(unsized_whole)->graphic()->size, (std::array<double, 2>{0, 0}));
  // Only the path to a change was copied.
  EXPECT_EQ(&*d.assets->at(whole), &*before.assets->at(whole));
  // Addresses again: the sized item is still the very object the copy holds, while the unsized one
  // had to be replaced to take its new size.
  EXPECT_EQ(d.item(sized), before.item(sized));
  EXPECT_NE(d.item(unsized), before.item(unsized));

  // A document whose PDFs all show content boxes and whose graphics all have sizes stays as it was.
  doc::Document all_sized = letter();
  interchange_kit::place(all_sized, add_asset(all_sized, "v", "application/pdf", bytes, std::nullopt,
                                              doc::PdfCrop::content_visible), {10, 10});
  const doc::Document kept = all_sized;
  cmd::interchange::resolve_pdf_crops(all_sized);
  // The containers themselves are still shared with the copy, so the call did not even touch them
  // when it had nothing to change.
  EXPECT_EQ(&*all_sized.assets, &*kept.assets);
  EXPECT_EQ(&*all_sized.spreads, &*kept.spreads);
}

// The confined import is a plain function that returns a document or an error text. It reads links
// as the command does but leaves their text as the package had it, and it still resolves the PDF
// crops.
TEST(InterchangeConfined, ReadsLinksButNeitherPreviewsNorRewritesThem) {
  const fs::path job = folder("confined");
  const fs::path idml = write(job / "job.idml", idml_bytes());
  png(job / "Links" / "photo.png");
  Fakes f;
  doc::Document& d = f.importer->document;
  const doc::AssetId linked = add_asset(d, "p", "image/png", {}, "Links/photo.png");
  const doc::AssetId pdf_asset = add_asset(d, "t.pdf", "application/pdf", place_kit::read_all(trimmed_pdf()), std::nullopt,
                                           doc::PdfCrop::trim);
  interchange_kit::place(d, pdf_asset, {0, 0});
  f.importer->requests = {"Links/photo.png"};
  f.importer->report = {"dropped"};

  auto imported = cmd::interchange::import_idml_confined(f.session.seams(), idml_bytes(), idml);
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_TRUE(f.importer->preview_ids.empty());
  EXPECT_NE(f.importer->answers[0].second, nullptr);
  EXPECT_EQ(imported->assets->at(linked)->link, "Links/photo.png") << "links are not rewritten";
  EXPECT_TRUE(imported->assets->at(pdf_asset)->pdf_box) << "crops are resolved";

  // The same fake now fails, and its message must come back as it is, with nothing added in front.
  f.importer->error = "Spreads/Spread_u1.xml: not well-formed";
  auto failed = cmd::interchange::import_idml_confined(f.session.seams(), idml_bytes(), idml);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Spreads/Spread_u1.xml: not well-formed");

  // Reverting a document saved as IDML imports it the same way.
  f.importer->error.reset();
  // The counter still holds the two imports above; set to zero, it counts the revert alone.
  f.importer->calls = 0;
  DocState state(letter(), idml);
  state.doc = base::Shared<doc::Document>([] {
    doc::Document changed = letter();
    changed.title = "edited";
    return changed;
  }());
  f.session.add_document(std::move(state));
  const CmdResult reverted = f.run("file.revert", json::Value::object());
  ASSERT_TRUE(reverted) << reverted.error().text();
  EXPECT_EQ(f.importer->calls, 1U);
  // The command would have turned this into the path of the file read, so the unchanged link shows
  // that revert takes the confined way.
  EXPECT_EQ(f.doc().assets->at(linked)->link, "Links/photo.png");
  // Unlike an import through the open commands, a reverted document keeps the file it was saved
  // to.
  EXPECT_EQ(f.session.active()->path, idml);
}

}  // namespace
}  // namespace vt::engine

namespace vt::engine {
namespace {

using idml::xml::El;

/// A package of one page whose frame shows one story of the given content.
Bytes story_package(El story) {
  // The story's Self must be "st", because the text frame names that id as its parent story. Story
  // and spread sit in the design map itself, so the package needs no further parts.
  El root = El::make("Document").attr("Name", "Notes.indd");
  root.push(std::move(story));
  root.push(El::make("Spread").attr("Self", "sp")
                .child(El::make("Page").attr("Self", "pg").attr("GeometricBounds", "0 0 792 612").attr("ItemTransform", "1 0 0 1 0 0"))
                .child(El::make("TextFrame").attr("Self", "tf").attr("ParentStory", "st").attr("ItemTransform", "1 0 0 1 0 0")));
  return idml::kit::package(root, {});
}

/// The answer's rows with the story id left out: the two documents number their stories apart.
json::Value without_story(json::Value rows) {
  // `rows` is taken by value, so the answer itself keeps its ids and a failure can still print
  // them.
  for (auto& row : rows) row.erase("story");
  return rows;
}

// The Notes and Track Changes panels read "footnote.list" and "changes.list": an imported story
// answers them as the same story made with the program's own commands does.
TEST(InterchangeSeams, ImportedNotesAndChangesListAsTheirCommandsMakeThem) {
  const auto range = [](std::vector<El> children) {
    El r = El::make("CharacterStyleRange");
    for (El& c : children) r.push(std::move(c));
    return r;
  };
  // The story reads "Hello", a footnote, "new" marked as inserted and "old" marked as deleted. The
  // note's content opens with a tab that the native command is not given, and the two lists must
  // agree all the same.
  El story = El::make("Story").attr("Self", "st").child(El::make("ParagraphStyleRange").child(range({
      El::make("Content").text("Hello"),
      El::make("Footnote").child(El::make("ParagraphStyleRange").child(range({El::make("Content").text("\tnote text")}))),
      El::make("Change").attr("ChangeType", "InsertedText").child(El::make("Content").text("new")),
      El::make("Change").attr("ChangeType", "DeletedText").child(El::make("Content").text("old")),
  })));
  Session imported{command_registry(), program_seams()};
  ASSERT_TRUE(imported.execute("file.openIdml", place_kit::inline_file(story_package(std::move(story)), "i.idml")));

  Session native{command_registry(), program_seams()};
  // Holds the text as it was before any tracked change: "old" is there to be deleted, and "new" is
  // still to be typed.
  ASSERT_TRUE(native.execute("file.openIdml", place_kit::inline_file(story_package(El::make("Story").attr("Self", "st").child(
                                                  El::make("Content").text("Helloold"))), "n.idml")));
  const doc::Document& d = *native.active()->doc;
  const doc::StoryId id = d.stories->begin()->first;
  const doc::ItemId frame = d.stories->begin()->second->frames[0];
  // Offsets count in the text as it stands at that moment, so they must allow for what the earlier
  // commands put in. Equal values give a caret, different ones a range.
  const auto caret = [&](std::size_t from, std::size_t to) {
    doc::TextSel sel = doc::TextSel::caret(id, from);
    sel.focus = to;
    sel.frame = frame;
    native.active()->selection = doc::Selection::of_text(sel);
  };
  // Offset 5 is just after "Hello". The note goes in before tracking is turned on, or it would be
  // recorded as a change itself.
  caret(5, 5);
  ASSERT_TRUE(native.execute("footnote.insert", json::Value{{"text", "note text"}}));
  ASSERT_TRUE(native.execute("changes.track", json::Value{{"on", true}}));
  // The note's reference takes three places in the text, which moves the end of "Hello" from 5 to
  // 8. "new" then fills 8 to 11, and "old" lies from 11 to 14.
  caret(8, 8);
  ASSERT_TRUE(native.execute("text.insert", json::Value{{"text", "new"}}));
  caret(11, 14);
  // With tracking on, the deletion is recorded as a change, the counterpart of the package's
  // DeletedText.
  ASSERT_TRUE(native.execute("text.delete", json::Value::object()));

  for (const char* list : {"footnote.list", "changes.list"}) {
    SCOPED_TRACE(list);
    const CmdResult ours = imported.execute(list, json::Value::object());
    const CmdResult theirs = native.execute(list, json::Value::object());
    ASSERT_TRUE(ours && theirs);
    // Two empty answers would agree as well, so there must be rows to compare.
    EXPECT_FALSE(ours->empty());
    EXPECT_EQ(without_story(*ours), without_story(*theirs)) << ours->dump() << "\n" << theirs->dump();
  }
}

}  // namespace
}  // namespace vt::engine

namespace vt::engine {
namespace {

using idml::xml::El;

// The same one-page layout as above, with the conditions ahead of the story whose ranges refer to
// them by id. The story's Self has to be "st" here too.
Bytes condition_package(El story, std::vector<El> conditions) {
  El root = El::make("Document").attr("Name", "Conditions.indd");
  for (El& c : conditions) root.push(std::move(c));
  root.push(std::move(story));
  root.push(El::make("Spread").attr("Self", "sp")
                .child(El::make("Page").attr("Self", "pg").attr("GeometricBounds", "0 0 792 612").attr("ItemTransform", "1 0 0 1 0 0"))
                .child(El::make("TextFrame").attr("Self", "tf").attr("ParentStory", "st").attr("ItemTransform", "1 0 0 1 0 0")));
  return idml::kit::package(root, {});
}

// One entry for each run of the first story, in text order, and an empty one where the run has no
// conditions, so the result shows how the text is divided as well as what applies.
std::vector<doc::Texts> run_conditions(const doc::Document& d) {
  std::vector<doc::Texts> out;
  for (const doc::CharRun& run : d.stories->begin()->second->runs())
    out.push_back(run.format.over.conditions() ? *run.format.over.conditions() : doc::Texts{});
  return out;
}

// The Conditional Text panel reads "condition.list" and edits through "condition.options": the
// conditions of a package list, show and hide as the same conditions made with the commands do.
TEST(InterchangeSeams, ImportedConditionsListShowAndHideAsNativeOnes) {
  const auto range = [](std::string_view applied, std::string_view text) {
    El r = El::make("CharacterStyleRange");
    // Plain text has no attribute at all, not an empty one.
    if (!applied.empty()) r.set("AppliedConditions", applied);
    return std::move(r).child(El::make("Content").text(std::string(text)));
  };
  std::vector<El> conditions;
  conditions.push_back(El::make("Condition").attr("Self", "Condition/Draft").attr("Name", "Draft").attr("IndicatorColor", "255 0 0"));
  // The indicator colour is a name here and three numbers in the condition before it; the native
  // side gives LightBlue as 79, 153, 255. This condition also starts hidden.
  conditions.push_back(
      El::make("Condition").attr("Self", "Condition/Print").attr("Name", "Print").attr("IndicatorColor", "LightBlue").attr("Visible", "false"));
  // The ranges cover 0 to 5, 5 to 10 and 10 to 15 of "keep both draft", which are the offsets
  // selected on the native side.
  El story = El::make("Story").attr("Self", "st").child(El::make("ParagraphStyleRange")
                                                            .child(range("", "keep "))
                                                            .child(range("Condition/Print Condition/Draft", "both "))
                                                            .child(range("Condition/Draft", "draft")));
  Session imported{command_registry(), program_seams()};
  ASSERT_TRUE(imported.execute("file.openIdml", place_kit::inline_file(condition_package(std::move(story), std::move(conditions)), "c.idml")));

  Session native{command_registry(), program_seams()};
  ASSERT_TRUE(native.execute("file.openIdml", place_kit::inline_file(condition_package(El::make("Story").attr("Self", "st").child(
                                                  El::make("Content").text("keep both draft")), {}), "n.idml")));
  // Made in the package's order, Draft and then Print, because the two lists are compared row by
  // row.
  ASSERT_TRUE(native.execute("condition.new", json::Value{{"name", "Draft"}, {"color", json::Value::array({255, 0, 0})}}));
  ASSERT_TRUE(native.execute("condition.new", json::Value{{"name", "Print"}, {"color", json::Value::array({79, 153, 255})},
                                                          {"visible", false}}));
  const doc::Document& d = *native.active()->doc;
  const doc::StoryId id = d.stories->begin()->first;
  const doc::ItemId frame = d.stories->begin()->second->frames[0];
  const auto select = [&](std::size_t from, std::size_t to) {
    doc::TextSel sel = doc::TextSel::caret(id, from);
    sel.focus = to;
    sel.frame = frame;
    native.active()->selection = doc::Selection::of_text(sel);
  };
  // Print goes on "both " alone, then Draft on "both draft". The text from 5 to 10 ends with Print
  // before Draft, the order in which the package names them.
  select(5, 10);
  ASSERT_TRUE(native.execute("condition.apply", json::Value{{"name", "Print"}}));
  select(5, 15);
  ASSERT_TRUE(native.execute("condition.apply", json::Value{{"name", "Draft"}}));

  // An ASSERT in here leaves only the lambda, not the test; the failure is still recorded and the
  // later steps go on.
  const auto lists_agree = [&] {
    const CmdResult ours = imported.execute("condition.list", json::Value::object());
    const CmdResult theirs = native.execute("condition.list", json::Value::object());
    ASSERT_TRUE(ours && theirs);
    EXPECT_EQ(ours->size(), 2u);
    EXPECT_EQ(*ours, *theirs) << ours->dump() << "\n" << theirs->dump();
  };
  lists_agree();
  // One entry per run: "keep " has none, "both " has Print and Draft, "draft" has Draft alone.
  const std::vector<doc::Texts> applied{{}, {"Print", "Draft"}, {"Draft"}};
  EXPECT_EQ(run_conditions(*imported.active()->doc), applied);
  EXPECT_EQ(run_conditions(*native.active()->doc).size(), 3u);
  // Print starts hidden and Draft shown. Each is turned the other way in turn, and the lists are
  // compared after each step, so both showing and hiding are covered.
  for (Session* s : {&imported, &native})
    ASSERT_TRUE(s->execute("condition.options", json::Value{{"name", "Print"}, {"visible", true}}));
  lists_agree();
  for (Session* s : {&imported, &native})
    ASSERT_TRUE(s->execute("condition.options", json::Value{{"name", "Draft"}, {"visible", false}}));
  lists_agree();
}

}  // namespace
}  // namespace vt::engine

namespace vt::engine {
namespace {

// The defaulted comparison is exact for the doubles too: a glyph off by the smallest fraction
// counts as different, and that strictness is what the test is after.
struct Set {
  double x, y, advance, scale_x, scale_y;
  std::uint32_t glyph;
  friend bool operator==(const Set&, const Set&) = default;
};
struct Laid {
  std::uint64_t start, end;
  double baseline;
  std::vector<Set> glyphs;
  friend bool operator==(const Laid&, const Laid&) = default;
};

// Lines from all frames go into one list in order, so a difference in breaks, baselines or glyphs
// shows up as unequal lists. The first story alone is composed.
std::vector<Laid> laid_out(const doc::Document& d) {
  const compose::ComposedStory c = compose::compose_story(d, d.stories->begin()->first, {});
  std::vector<Laid> out;
  for (const auto& frame : c.frames)
    for (const compose::Line& line : frame.lines) {
      Laid l{line.start, line.end, line.baseline, {}};
      for (const compose::PlacedGlyph& g : line.glyphs) l.glyphs.push_back({g.x, g.y, g.advance, g.scale_x, g.scale_y, g.glyph});
      out.push_back(std::move(l));
    }
  return out;
}

// Imported character formatting composes as the same formatting given with "type.char" does:
// the same line breaks and every glyph at the same place, exactly.
TEST(InterchangeSeams, ImportedCharacterFormattingComposesAsTypeCharMakesIt) {
  Session imported{command_registry(), program_seams()};
  ASSERT_TRUE(imported.execute("file.openIdml", place_kit::inline_file(idml::kit::styled_package(), "s.idml")));
  Session native{command_registry(), program_seams()};
  // With `false` the kit gives the same text without the formatting, which the commands below then
  // add.
  ASSERT_TRUE(native.execute("file.openIdml", place_kit::inline_file(idml::kit::styled_package(false), "n.idml")));
  const doc::Document& d = *native.active()->doc;
  const doc::Story& story = *d.stories->begin()->second;
  const std::string text = story.text();
  ASSERT_EQ(text, "Wide words are tracked and shifted up then set plain until the line breaks further on.\nGrey");
  const doc::StoryId id = d.stories->begin()->first;
  const doc::ItemId frame = story.frames[0];
  // Finds the first place where `from` occurs and formats `length` bytes from there; `from` marks
  // the start and may be shorter than the stretch. Text that isn't found would give a useless
  // offset, so the full text is asserted beforehand.
  const auto format = [&](std::string_view from, std::size_t length, json::Value attrs) {
    const std::size_t at = text.find(from);
    doc::TextSel sel = doc::TextSel::caret(id, at);
    sel.focus = at + length;
    sel.frame = frame;
    native.active()->selection = doc::Selection::of_text(sel);
    const CmdResult done = native.execute("type.char", json::Value{{"attrs", std::move(attrs)}});
    ASSERT_TRUE(done) << done.error().text();
  };
  // Has to be taken before the first call to `format`, as it is the unformatted state that the
  // last checks compare with.
  const std::vector<Laid> plain = laid_out(d);
  // One past the newline, so the first format below covers the whole first paragraph with its
  // break, and "Grey" starts right at this offset.
  const std::size_t first = text.find('\n') + 1;
  format("Wide", first, {{"size", 18}, {"leading", {{"kind", "points"}, {"value", 22}}}});
  // The 23 bytes are "Wide words are tracked " with the space after it, and the 15 of the next
  // call are "and shifted up ". Both stretches already have size 18 and leading 22, and these
  // attributes are added to them.
  format("Wide", 23, {{"tracking", 40}, {"hScale", 1.2}});
  format("and shifted", 15, {{"baselineShift", 3}, {"vScale", 0.9}});
  format("Grey", 4, {{"size", 36}, {"fillTint", 0.5}, {"fontFamily", "DejaVu Serif"}, {"fontStyle", "Book"}});

  const std::vector<Laid> ours = laid_out(*imported.active()->doc);
  const std::vector<Laid> theirs = laid_out(*native.active()->doc);
  // "Grey" takes a line of its own, so three lines mean that the first paragraph broke at least
  // once; with no break there would be none to compare.
  ASSERT_GE(ours.size(), 3u) << "the first paragraph breaks into lines";
  EXPECT_EQ(ours, theirs);
  // The formatting moved the text: unformatted, the lines break elsewhere and sit higher.
  ASSERT_FALSE(plain.empty());
  EXPECT_NE(plain, ours);
  // Baselines grow down the page, so the smaller value is the higher line: at size 18 with a
  // leading of 22 the first line sits lower than it did unformatted.
  EXPECT_LT(plain.front().baseline, ours.front().baseline);
}

}  // namespace
}  // namespace vt::engine
