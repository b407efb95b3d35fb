// The file family's table, its simple commands, and documents as bytes: serialised Base64 against
// coreutils, packages against Python's zipfile, the save preview against ImageMagick and pngcheck.

#include "base/json.h"

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/tests/tool_run.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "engine/cmd/file/bytes.h"
#include "engine/cmd/file/registry.h"
#include "engine/cmd/params.h"
#include "engine/file_access.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/families/file_kit.h"
#include "format/package.h"

namespace vt::engine {
namespace {

namespace fs = std::filesystem;
namespace json = base::json;
using cmd::file::bytes::Bytes;
using kit::json_of;
using test_tools::command_output;
using test_tools::shell_quote;

using file_kit::file_registry;

// Runs commands by id through a session whose registry holds only the file family's rows. Each
// test gets a new session with no documents and its own temporary folder. Tests set preferences
// and documents directly on session_, call run with JSON text, and compare the result or the exact
// error text. Files that must be judged from outside are written to the folder and handed to
// command-line tools.
class FileFamily : public ::testing::Test {
 protected:
  CmdResult run(std::string_view id, std::string_view params) { return session_.execute(id, json_of(params)); }
  fs::path write(std::string_view name, const Bytes& bytes) { return tmp_.write(name, bytes); }

  file_kit::TempDir tmp_{"vt-file-family"};
  // Refers to the path inside tmp_, so it must stay declared after tmp_: members are built in
  // declaration order.
  const fs::path& dir_ = tmp_.path();
  Session session_{file_registry(), kit::recording_seams(std::make_shared<kit::Calls>())};
};

// Pins the position of each command as well as its fields, so a command that is added or moved
// needs its row changed at the same place here.
TEST_F(FileFamily, TheTableInOrder) {
  struct Expected {
    std::string_view id, label;
    // Empty braces in a row mean no shortcut here, and an empty menu path in the next field.
    std::optional<std::string_view> shortcut;
    std::vector<std::string_view> menu;
    // No row edits without also acting. Both are false for file.presets, file.recentFiles,
    // file.recovery.list, file.serialize, snippet.export and place.styles.
    bool acts, edits;
  };
  const std::vector<std::string_view> file{"File"};
  const std::vector<Expected> rows{
      {"file.new", "Document…", "Cmd+N", {"File", "New"}, true, false},
      {"file.newSample", "Sample Document", {}, {"Help"}, true, false},
      {"file.presets", "Document Presets", {}, {}, false, false},
      {"file.savePreset", "Save Document Preset", {}, {}, true, false},
      {"file.deletePreset", "Delete Document Preset", {}, {}, true, false},
      {"file.open", "Open…", "Cmd+O", file, true, false},
      {"file.openBytes", "Open Bytes", {}, {}, true, false},
      {"file.openRecent", "Open Recent File", {}, {}, true, false},
      {"file.recentFiles", "Recent Files", {}, {}, false, false},
      {"file.clearRecent", "Clear Recent Files", {}, {"File", "Open Recent"}, true, false},
      {"file.save", "Save", "Cmd+S", file, true, false},
      {"file.saveAs", "Save As…", "Cmd+Shift+S", file, true, false},
      {"file.saveACopy", "Save a Copy…", {}, file, true, false},
      {"file.revert", "Revert", {}, file, true, false},
      {"file.recovery.list", "Recovery Data", {}, {}, false, false},
      {"file.recovery.save", "Save Recovery Data", {}, {}, true, false},
      {"file.recovery.open", "Recover Documents", {}, {}, true, false},
      {"file.serialize", "Serialize", {}, {}, false, false},
      {"file.close", "Close", "Cmd+W", file, true, false},
      {"file.activate", "Activate Document", {}, {}, true, false},
      {"snippet.export", "Export Selection as Snippet", {}, {"File", "Export"}, false, false},
      {"place.styles", "Import Options: Styles", {}, {}, false, false},
      {"snippet.place", "Place Snippet", {}, {}, true, true},
      {"place.load", "Load Place Cursor", {}, {}, true, true},
      {"place.drop", "Place Loaded Graphic", {}, {}, true, true},
      {"file.place", "Place…", "Cmd+D", file, true, true},
  };
  const std::vector<CommandSpec> specs = cmd::file::registry::specs();
  // Must stop the test on a mismatch, because the loop below indexes specs by the number of rows.
  ASSERT_EQ(specs.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].id);
    EXPECT_EQ(specs[i].id, rows[i].id);
    EXPECT_EQ(specs[i].label, rows[i].label);
    EXPECT_EQ(specs[i].shortcut, rows[i].shortcut);
    EXPECT_EQ(specs[i].menu, rows[i].menu);
    EXPECT_EQ(specs[i].acts, rows[i].acts);
    EXPECT_EQ(specs[i].edits, rows[i].edits);
  }
}

TEST_F(FileFamily, EveryParameterTextParsesAndNamesTheKeysItsCommandReads) {
  // The check runs one way: a key listed here that the command's parameter text does not accept
  // fails, while an accepted key that is absent here goes unreported.
  const std::map<std::string_view, std::vector<std::string>> reads{
      {"file.activate", {"index"}},
      {"file.close", {"index"}},
      {"file.open", {"path"}},
      {"file.openBytes", {"name", "base64"}},
      {"file.openRecent", {"index"}},
      {"file.save", {"path", "overwrite"}},
      {"file.saveAs", {"path", "overwrite"}},
      {"file.saveACopy", {"path"}},
      {"file.recovery.list", {"dir"}},
      {"file.recovery.save", {"dir"}},
      {"file.recovery.open", {"dir"}},
      {"file.deletePreset", {"name"}},
      {"file.savePreset", {"name", "preset", "width", "margins", "primaryTextFrame"}},
      {"file.new", {"preset", "intent", "units", "width", "height", "pages", "startPage", "facingPages", "columns",
                    "gutter", "margins", "bleed", "slug", "title", "primaryTextFrame"}},
      {"snippet.export", {"path"}},
      {"place.styles", {"path", "base64", "name"}},
      {"snippet.place", {"path", "base64", "spread", "x", "y"}},
      {"place.load", {"path", "base64", "name"}},
      {"place.drop", {"spread", "x", "y", "rect", "frame"}},
      {"file.place", {"path", "base64", "name", "frame", "spread", "x", "y", "width", "height", "pdfPage", "pdfCrop",
                      "loadCursor", "layoutPage", "page", "rect", "autoflow", "removeStyles", "styleMap",
                      "styleConflicts", "link"}},
  };
  for (const CommandSpec& spec : file_registry().specs()) {
    SCOPED_TRACE(spec.id);
    ASSERT_TRUE(cmd::params::doc_keys(spec.params)) << spec.params;
    const auto accepted = cmd::params::accepted(file_registry(), spec.params);
    ASSERT_TRUE(accepted);
    const auto it = reads.find(spec.id);
    // A command without an entry still has its parameter text parsed by the two assertions above,
    // but none of its keys are compared. A new command that reads keys needs an entry in the map.
    if (it == reads.end()) continue;
    for (const std::string& key : it->second) {
      EXPECT_NE(std::ranges::find(*accepted, key), accepted->end()) << key;
    }
  }
  // An unknown key is refused by the check the control channel runs.
  EXPECT_FALSE(cmd::params::check_params(file_registry(), "file.activate", json_of(R"({"indx": 1})")));
}

TEST_F(FileFamily, RecentFilesTellWhatStillExists) {
  // The entries cover a regular file, a missing one, a folder, the root, a symbolic link to a
  // file, and a name that is not valid UTF-8.
  const fs::path kept = write("kept.vellumtrove", {'x'});
  fs::create_directory(dir_ / "folder");
  fs::create_symlink(kept, dir_ / "link");
  session_.prefs.recent_files = {kept.string(), (dir_ / "gone.vellumtrove").string(), (dir_ / "folder").string(),
                                 "/", (dir_ / "link").string(), (dir_ / "bad\xff.vellumtrove").string()};
  const CmdResult r = run("file.recentFiles", "{}");
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->size(), 6U);
  // "exists" means that there is a file to open: the folder and "/" are on disk and still false,
  // while the link is true because it leads to a file. The name is the last part of the path, or
  // "/" itself for the root. The byte 0xFF cannot occur in UTF-8, so the name shows U+FFFD, the
  // three bytes EF BF BD, in its place.
  const std::vector<std::pair<std::string, bool>> expected{
      {"kept.vellumtrove", true}, {"gone.vellumtrove", false}, {"folder", false},
      {"/", false}, {"link", true}, {"bad\xef\xbf\xbd.vellumtrove", false}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The path comes back byte for byte, including the invalid byte; only the name has the
    // replacement character.
    EXPECT_EQ((*r)[i]["path"], session_.prefs.recent_files[i]);
    EXPECT_EQ((*r)[i]["name"], expected[i].first);
    EXPECT_EQ((*r)[i]["exists"], expected[i].second) << i;
  }
  // A file the policy refuses is listed as missing.
  file_access::Scope scope(std::make_shared<const file_access::AutomationRoots>(
      std::vector<file_access::Root>{*file_access::root_of(dir_ / "folder")}, std::vector<file_access::Root>{}));
  // Index 0 is kept.vellumtrove, which lies beside `folder`, the one root given, and not inside
  // it. The same entry was true before the scope began.
  EXPECT_EQ((*run("file.recentFiles", "{}"))[0]["exists"], false);
}

TEST_F(FileFamily, ClearingRecentFiles) {
  EXPECT_EQ(run("file.clearRecent", "{}").error().text(),
            "command `file.clearRecent` is not available right now: no recent files");
  // Neither path has to exist, since clearing empties the list whatever it names.
  session_.prefs.recent_files = {"/a", "/b"};
  ASSERT_TRUE(run("file.clearRecent", "{}"));
  EXPECT_TRUE(session_.prefs.recent_files.empty());
  // The empty list is reported as the command being unavailable, ahead of any complaint about
  // index 0.
  EXPECT_EQ(run("file.openRecent", R"({"index": 0})").error().text(),
            "command `file.openRecent` is not available right now: no recent files");
}

TEST_F(FileFamily, Activation) {
  EXPECT_EQ(run("file.activate", R"({"index": 0})").error().text(),
            "command `file.activate` is not available right now: no document open");
  session_.add_document(DocState(kit::document("A")));
  session_.add_document(DocState(kit::document("B")));
  // Adding a document makes it the active one, so the steps below begin at B, index 1.
  ASSERT_EQ(session_.active_index(), 1U);
  // Each step starts from the document the one before left active. 99 ends on 1, the last of the
  // two documents. The text "1" and the number -1 both move from 1 to 0, so a value that is no
  // index reads as 0 and does not leave the active document alone. 1.5 and a missing index end on
  // 0 as well.
  const std::vector<std::pair<std::string_view, std::size_t>> steps{
      {R"({"index": 99})", 1}, {R"({"index": "1"})", 0}, {R"({"index": 1})", 1},
      {R"({"index": -1})", 0}, {R"({"index": 1.5})", 0}, {R"({})", 0}};
  for (const auto& [params, active] : steps) {
    const CmdResult r = run("file.activate", params);
    ASSERT_TRUE(r) << params;
    // Success gives null and not the index that was chosen, so the active index has to be read
    // from the session.
    EXPECT_EQ(*r, json::Value(nullptr));
    EXPECT_EQ(session_.active_index(), active) << params;
  }
}

TEST_F(FileFamily, SerializeIsTheBase64OfThePackage) {
  EXPECT_EQ(run("file.serialize", "{}").error().text(),
            "command `file.serialize` is not available right now: no document open");
  session_.add_document(DocState(kit::document("Serial", 3)));
  const CmdResult r = run("file.serialize", "{}");
  ASSERT_TRUE(r) << r.error().text();
  // This is a second save of the same document. Comparing it with the command's result also
  // requires that saving gives identical bytes each time, so nothing that varies between calls,
  // such as the current time, may enter the package.
  const auto saved = cmd::file::bytes::to_bytes(*session_.active()->doc);
  ASSERT_TRUE(saved);
  // Counts the bytes of the package, not the characters of the longer Base64 text.
  EXPECT_EQ((*r)["bytes"], saved->size());
  const fs::path file = write("serial.vellumtrove", *saved);
  // With -w0 the tool neither wraps its output nor ends it with a newline, so the text compares as
  // it is.
  EXPECT_EQ((*r)["base64"].get<std::string>(), command_output("base64 -w0 " + shell_quote(file.string())));
  // The package as Python's zipfile reads it: entries in order, the mimetype stored first, no preview.
  const std::string listing = command_output(
      "/usr/bin/python3 -c " +
      shell_quote("import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\n"
                  "for i in z.infolist(): print(i.filename, i.compress_type)\nprint(z.read('mimetype').decode())") +
      " " + shell_quote(file.string()));
  // In zipfile, compression type 0 is stored and 8 is deflated. The mimetype entry must come first
  // and stay uncompressed, and the last line is its content. testzip has checked the checksum of
  // each entry before anything is printed.
  EXPECT_EQ(listing, "mimetype 0\nmeta.json 8\ndocument.json 8\napplication/vnd.vellumtrove+zip\n");
  // Decoding gives the bytes back, and the document reopens.
  const std::vector<std::uint8_t> decoded = base::base64_decode((*r)["base64"].get<std::string>());
  EXPECT_EQ(decoded, *saved);
  auto reopened = cmd::file::bytes::load_bytes(decoded);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->document.title, "Serial");
  EXPECT_TRUE(reopened->warnings.empty());
}

TEST_F(FileFamily, SerializeDuringAPreviewGivesTheDocumentWithoutIt) {
  session_.add_document(DocState(kit::document("Before")));
  // Sets up by hand the state of a running preview: preview_base keeps the document as it was and
  // doc holds the changed copy. The base must be taken before doc is replaced, or "Before" would
  // be lost.
  DocState& state = *session_.active();
  doc::Document previewed = *state.doc;
  previewed.title = "Previewed";
  state.preview_base = state.doc;
  state.doc = base::Shared<doc::Document>(std::move(previewed));
  const CmdResult r = run("file.serialize", "{}");
  ASSERT_TRUE(r);
  auto back = cmd::file::bytes::from_bytes(base::base64_decode((*r)["base64"].get<std::string>()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->title, "Before");
}

TEST(DocumentBytes, LoadingRefusalsAndRecognition) {
  const auto refused = cmd::file::bytes::load_bytes(Bytes{'n', 'o', 'p', 'e'});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, EngineErrorKind::message);
  // The text is the format library's own message for the same bytes, passed on without added
  // words.
  EXPECT_EQ(refused.error().text(), format::load(Bytes{'n', 'o', 'p', 'e'}).error().message());

  const auto package = cmd::file::bytes::to_bytes(kit::document("P"));
  ASSERT_TRUE(package);
  EXPECT_TRUE(cmd::file::bytes::is_document(*package));
  // Braces alone, as a JSON text would have them, are not recognised as a document.
  const Bytes legacy_json{'{', '}'};
  EXPECT_FALSE(cmd::file::bytes::is_document(legacy_json));
  // These four bytes open any ordinary zip file, so the signature alone is not enough to count as
  // a document.
  EXPECT_FALSE(cmd::file::bytes::is_document(Bytes{'P', 'K', 3, 4}));
  EXPECT_FALSE(cmd::file::bytes::is_document({}));
}

TEST(DocumentBytes, TheExtensionRule) {
  // The extension is matched whole and without regard to case, and a path that has it keeps its
  // spelling. Any other ending is kept and the extension added after it, so "a.idml" becomes
  // "a.idml.vellumtrove". A name made only of the extension counts as having none. Paths that name
  // no file, "", "/" and "x/..", come back unchanged.
  const std::vector<std::pair<std::string_view, std::string_view>> cases{
      {"a.vellumtrove", "a.vellumtrove"},
      {"a.Vellumtrove", "a.Vellumtrove"},
      {"/x/a.VELLUMTROVE", "/x/a.VELLUMTROVE"},
      {"a.vellumtrov", "a.vellumtrov.vellumtrove"},
      {"a.vellumtroves", "a.vellumtroves.vellumtrove"},
      {"a.idml", "a.idml.vellumtrove"},
      {"a.", "a..vellumtrove"},
      {"a", "a.vellumtrove"},
      {".vellumtrove", ".vellumtrove.vellumtrove"},
      {"", ""},
      {"/", "/"},
      {"x/..", "x/.."},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(cmd::file::bytes::with_document_extension(path), expected) << path;
  }
}

/// The preview entry of a package, through Python's zipfile; empty when there is none.
Bytes preview_of(const fs::path& package) {
  // The script prints the entry as Base64 because the command's output is read as text. Without
  // the entry it prints an empty line, which decodes to no bytes.
  const std::string out = command_output(
      "/usr/bin/python3 -c " +
      shell_quote("import sys,zipfile,base64\nz=zipfile.ZipFile(sys.argv[1])\nn=z.namelist()\n"
                  "print(base64.b64encode(z.read('preview.png')).decode() if 'preview.png' in n else '')") +
      " " + shell_quote(package.string()));
  return base::base64_decode(out);
}

TEST_F(FileFamily, ThePreviewIs320PixelsOnTheLongerSide) {
  compose::cache::Cache cache{compose::cache_seams()};
  doc::Document document = kit::document("Preview", 2);
  const doc::Page& first = *(*document.spreads)[0]->pages.begin();
  // The expected size below assumes a portrait page: the height becomes 320 and the width follows
  // from it.
  ASSERT_GT(first.height, first.width);
  const auto saved = cmd::file::bytes::to_bytes_with_preview(document, cache);
  ASSERT_TRUE(saved) << saved.error().text();
  const fs::path package = write("with-preview.vellumtrove", *saved);
  const fs::path png = write("preview.png", preview_of(package));
  ASSERT_GT(fs::file_size(png), 0U);
  // The width is rounded to the nearest pixel. A page of 612 by 792 would give 320 * 612 / 792 =
  // 247.27, so 247.
  EXPECT_EQ(command_output("identify -format '%w %h' " + shell_quote(png.string())),
            fmt::format("{} 320", static_cast<int>(std::lround(320 * first.width / first.height))));
  // pngcheck exits with 0 only when it finds no error in the file.
  EXPECT_EQ(test_tools::run_command("pngcheck -q " + shell_quote(png.string())).status, 0);

  // A first page of no size: saved without a preview, and without an error.
  doc::Document empty = kit::document("Empty");
  // The spread list and the first spread are copied out, changed, and wrapped again from the
  // inside out. Changing the copies alone would leave the document with its old page size.
  auto spreads = *empty.spreads;
  doc::Spread spread = *spreads[0];
  spread.pages[0].width = 0;
  spread.pages[0].height = 0;
  spreads[0] = base::Shared<doc::Spread>(std::move(spread));
  empty.spreads = base::Shared<doc::SpreadList>(std::move(spreads));
  // No preview is an empty result here, and the save below must treat it as a reason to leave the
  // entry out, not as a failure.
  EXPECT_EQ(cmd::file::bytes::preview_png(empty, cache), std::nullopt);
  const auto plain = cmd::file::bytes::to_bytes_with_preview(empty, cache);
  ASSERT_TRUE(plain) << plain.error().text();
  EXPECT_TRUE(preview_of(write("plain.vellumtrove", *plain)).empty());
}

}  // namespace
}  // namespace vt::engine
