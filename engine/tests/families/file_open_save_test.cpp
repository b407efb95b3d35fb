// Opening, saving, reverting and closing native documents: what a file is taken for, the state a
// document is left in by each command, a save killed midway, and the document fonts beside a file
// (faces counted against fontconfig's fc-scan).

#include "base/json.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/tests/tool_run.h"
#include "base/utf8.h"
#include "doc/document_json.h"
#include "engine/cmd/file/bytes.h"
#include "engine/cmd/file/open.h"
#include "engine/cmd/style/grep_checks.h"
#include "engine/cmd/file/registry.h"
#include "engine/file_access.h"
#include "engine/io.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/families/file_kit.h"
#include "engine/tests/scenario.h"
#include "fonts/db.h"
#include "format/atomic.h"
#include "format/package.h"

extern char** environ;

namespace vt::engine {
namespace {

namespace fs = std::filesystem;
namespace json = base::json;
using cmd::file::bytes::Bytes;
using kit::json_of;

using file_kit::file_registry;

Bytes package_of(const doc::Document& d) {
  auto bytes = cmd::file::bytes::to_bytes(d);
  VT_CHECK(bytes.has_value(), "the test document saves");
  return std::move(*bytes);
}

Bytes text_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

/// The first local header of an IDML package and its media type: all the recognition reads.
Bytes idml_bytes() {
  Bytes b(30, 0);
  b[0] = 'P', b[1] = 'K', b[2] = 3, b[3] = 4, b[26] = 8;
  for (const char c : std::string_view("mimetypeapplication/vnd.adobe.indesign-idml-package")) b.push_back(static_cast<std::uint8_t>(c));
  return b;
}

/// A package whose stored `mimetype` follows `designmap.xml`: IDML by its central directory, for a
/// ".idml" name only.
Bytes later_mimetype_bytes() {
  Bytes b, directory;
  const auto le = [](Bytes& out, std::size_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const std::pair<std::string_view, std::string_view> entries[] = {
      {"designmap.xml", "<Document/>"}, {"mimetype", "application/vnd.adobe.indesign-idml-package"}};
  for (const auto& [name, data] : entries) {
    const std::size_t offset = b.size();
    // Local header: signature, version, flags, method (stored), time and date, CRC, sizes, name length, extra length.
    for (const auto& [v, n] : {std::pair<std::size_t, int>{0x04034b50, 4}, {20, 2}, {0, 2}, {0, 2}, {0, 4}, {0, 4},
                               {data.size(), 4}, {data.size(), 4}, {name.size(), 2}, {0, 2}})
      le(b, v, n);
    b.insert(b.end(), name.begin(), name.end());
    b.insert(b.end(), data.begin(), data.end());
    // Directory record: as above with the versions, comment, disk and attributes, and the offset.
    for (const auto& [v, n] : {std::pair<std::size_t, int>{0x02014b50, 4}, {20, 2}, {20, 2}, {0, 2}, {0, 2}, {0, 4},
                               {0, 4}, {data.size(), 4}, {data.size(), 4}, {name.size(), 2}, {0, 2}, {0, 2}, {0, 2},
                               {0, 2}, {0, 4}, {offset, 4}})
      le(directory, v, n);
    directory.insert(directory.end(), name.begin(), name.end());
  }
  const std::size_t at = b.size();
  b.insert(b.end(), directory.begin(), directory.end());
  for (const auto& [v, n] : {std::pair<std::size_t, int>{0x06054b50, 4}, {0, 2}, {0, 2}, {2, 2}, {2, 2},
                             {directory.size(), 4}, {at, 4}, {0, 2}})
    le(b, v, n);
  return b;
}

Bytes indd_bytes() {
  return Bytes{0x06, 0x06, 0xED, 0xF5, 0xD8, 0x1D, 0x46, 0xE5, 0xBD, 0x31, 0xEF, 0xE7, 0xFE, 0x74, 0xB7, 0x1D, 0, 0};
}

class FileOpenSave : public ::testing::Test {
 protected:
  CmdResult run(std::string_view id, const json::Value& params) { return session_.execute(id, params); }
  CmdResult open(const fs::path& path) { return run("file.open", json::Value{{"path", path.string()}}); }
  fs::path write(std::string_view name, const Bytes& bytes) { return tmp_.write(name, bytes); }
  /// An edit as far as the file commands can tell: a new current value.
  void edit(std::string title) {
    DocState& state = *session_.active();
    doc::Document changed = *state.doc;
    changed.title = std::move(title);
    state.doc = base::Shared<doc::Document>(std::move(changed));
    state.bump_revision();
  }

  file_kit::TempDir tmp_{"vt-file-open"};
  const fs::path& dir_ = tmp_.path();
  std::shared_ptr<kit::Calls> calls_ = std::make_shared<kit::Calls>();
  Session session_{file_registry(), kit::recording_seams(calls_)};
};

TEST_F(FileOpenSave, WhatAFileIsTakenForContentBeforeName) {
  const Bytes native = package_of(kit::document("Native"));
  const std::string legacy = doc::document_value(kit::document("Legacy"))->dump();
  const std::string garbage_error = format::load(text_bytes("garbage")).error().message();
  const std::string vt_error = format::load(text_bytes("\v" + legacy)).error().message();
  const std::string ff_error = format::load(text_bytes("\f" + legacy)).error().message();
  struct Case {
    std::string_view name;
    Bytes bytes;
    /// Empty when the file opens.
    std::string open_error;
    std::string bytes_error;
  };
  // The INDD route converts before it imports; these seams keep the converter at its default.
  const std::string indd_error = "can't convert the INDD file: not built yet: INDD reading. Save it as an IDML package in "
                                 "the program that made it and open the .idml in Pellam Layout.";
  const auto not_ours = [&](std::string_view name) {
    return fmt::format("invalid parameters for `file.open`: {}: not a Pellam Layout or IDML file", (dir_ / name).string());
  };
  const std::vector<Case> cases{
      {"no-extension", native, "", ""},
      {"native.indd", native, "", ""},
      {"native.idml", native, "", ""},
      {"legacy.json", text_bytes("\n  \r\n\t " + legacy), "", ""},
      // A form feed is white space to the recognition, not to the JSON reader.
      {"formfeed.json", text_bytes("\f" + legacy), ff_error, ff_error},
      {"vtab.json", text_bytes("\v" + legacy), not_ours("vtab.json"), vt_error},
      {"vtab.vellumtrove", text_bytes("\v" + legacy), vt_error, vt_error},
      // A name alone never makes a file IDML; a ".idml" name lets the directory say so.
      {"TEXT.IDML", text_bytes("plain text"), not_ours("TEXT.IDML"), format::load(text_bytes("plain text")).error().message()},
      {"later.IDML", later_mimetype_bytes(), "not built yet: IDML import", "not built yet: IDML import"},
      {"later.zip", later_mimetype_bytes(), not_ours("later.zip"), format::load(later_mimetype_bytes()).error().message()},
      {"package.vellumtrove", idml_bytes(), "not built yet: IDML import", "not built yet: IDML import"},
      {"signature.bin", indd_bytes(), indd_error, indd_error},
      {"named.INDT", text_bytes("garbage"), indd_error, indd_error},
      {"garbage.vellumtrove", text_bytes("garbage"), garbage_error, garbage_error},
      {"garbage.txt", text_bytes("garbage"), not_ours("garbage.txt"), garbage_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = write(c.name, c.bytes);
    const std::size_t before = session_.document_count();
    const std::vector<std::string> recent = session_.prefs.recent_files;
    const CmdResult opened = open(path);
    EXPECT_EQ(opened ? "" : opened.error().text(), c.open_error);
    if (opened) {
      EXPECT_EQ(session_.document_count(), before + 1);
      EXPECT_EQ(session_.prefs.recent_files.front(), path.string());
      EXPECT_EQ(session_.active()->path, path);
      EXPECT_FALSE(session_.active()->is_dirty());
    } else {
      EXPECT_EQ(session_.document_count(), before);
      EXPECT_EQ(session_.prefs.recent_files, recent);
    }
    const CmdResult from_bytes = run("file.openBytes", json::Value{{"name", std::string(c.name)},
                                                                   {"base64", base::base64::encode(std::span<const std::uint8_t>(c.bytes))}});
    EXPECT_EQ(from_bytes ? "" : from_bytes.error().text(), c.bytes_error);
    if (from_bytes) {
      EXPECT_EQ(session_.active()->path, std::nullopt);
      EXPECT_EQ(session_.active()->title(), c.name);
    }
  }
}

TEST_F(FileOpenSave, OpenRefusalsAndTheRecentList) {
  const fs::path a = write("a.vellumtrove", package_of(kit::document("A")));
  const auto ran = scenario::run(session_, fmt::format(R"~([
    {{"command": "file.open", "params": {{"$expect": {{"error": "invalid parameters for `file.open`: missing `path`"}}}}}},
    {{"command": "file.open", "params": {{"path": "{0}/missing.vellumtrove", "$expect": {{"error": "{0}/missing.vellumtrove: No such file or directory"}}}}}},
    {{"command": "file.open", "params": {{"path": "{1}", "$expect": {{"result": {{"index": 0, "documentFonts": 0, "warnings": []}}}}}}}},
    {{"command": "file.open", "params": {{"path": "{1}", "$expect": {{"at": {{"/index": 1}}}}}}}},
    {{"command": "file.openRecent", "params": {{"index": -1, "$expect": {{"error": "invalid parameters for `file.openRecent`: missing `index`"}}}}}},
    {{"command": "file.openRecent", "params": {{"index": 1, "$expect": {{"error": "invalid parameters for `file.openRecent`: no recent file 1 (the list has 1)"}}}}}},
    {{"command": "file.openRecent", "params": {{"index": 0, "$expect": {{"at": {{"/index": 2}}}}}}}}
  ])~", dir_.string(), a.string()));
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(session_.prefs.recent_files, std::vector<std::string>{a.string()});
  // A file that went stays listed; the cap of 100 is stored back.
  session_.prefs.recent_files = {(dir_ / "gone.vellumtrove").string(), a.string()};
  EXPECT_EQ(run("file.openRecent", json_of(R"({"index": 0})")).error().text(),
            (dir_ / "gone.vellumtrove").string() +
                " can't be found: it was moved, renamed or deleted, or its disk isn't connected");
  EXPECT_EQ(session_.prefs.recent_files.size(), 2U);
  session_.prefs.recent_files_max = 500;
  for (int i = 0; i < 120; ++i) session_.prefs.recent_files.push_back(fmt::format("/r{}", i));
  ASSERT_TRUE(run("file.openRecent", json_of(R"({"index": 1})")));
  EXPECT_EQ(session_.prefs.recent_files_max, 100U);
  EXPECT_EQ(session_.prefs.recent_files.size(), 100U);
  EXPECT_EQ(session_.prefs.recent_files.front(), a.string());
  // The policy refuses before anything is read.
  file_access::Scope scope(std::make_shared<const file_access::AutomationRoots>(std::vector<file_access::Root>{},
                                                                                std::vector<file_access::Root>{}));
  const CmdResult refused = open(a);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), *file_access::check_read(a));
}

/// One row of the state a command leaves: the active document's path, whether it is clean at the
/// revision last saved, and what the session kept.
struct State {
  std::optional<fs::path> path;
  bool dirty = false;
  std::vector<std::string> recent;
  std::size_t discards = 0;
};

TEST_F(FileOpenSave, TheStateEachCommandLeaves) {
  const fs::path a = write("a.vellumtrove", package_of(kit::document("A")));
  const fs::path b = dir_ / "b.vellumtrove";
  const fs::path copy = dir_ / "copy.vellumtrove";
  const auto state = [&] {
    const DocState& s = *session_.active();
    EXPECT_EQ(s.is_dirty(), s.revision != s.saved_revision);
    return State{s.path, s.is_dirty(), session_.prefs.recent_files, calls_->discards.size()};
  };
  const auto expect = [&](const State& want, std::string_view step) {
    SCOPED_TRACE(step);
    const State got = state();
    EXPECT_EQ(got.path, want.path);
    EXPECT_EQ(got.dirty, want.dirty);
    EXPECT_EQ(got.recent, want.recent);
    EXPECT_EQ(got.discards, want.discards);
  };
  ASSERT_TRUE(open(a));
  const std::uint64_t uid = session_.active()->uid;
  expect({a, false, {a.string()}, 0}, "opened");
  EXPECT_EQ(cmd::file::registry::can_revert(session_), "no changes since the last save");
  edit("A2");
  expect({a, true, {a.string()}, 0}, "edited");

  // A copy changes nothing in the session, and the copy holds the edit.
  const CmdResult copied = run("file.saveACopy", json::Value{{"path", (dir_ / "copy").string()}});
  ASSERT_TRUE(copied) << copied.error().text();
  EXPECT_EQ((*copied)["path"], copy.string());
  EXPECT_EQ((*copied)["bytes"], fs::file_size(copy));
  expect({a, true, {a.string()}, 0}, "copied");
  EXPECT_EQ(cmd::file::bytes::from_bytes(*io::read_file(copy))->title, "A2");
  EXPECT_EQ(cmd::file::registry::can_revert(session_), std::nullopt);

  // A save that fails says why and changes nothing.
  const fs::path blocked = dir_ / "blocked";
  fs::create_directory(blocked);
  const CmdResult failed = run("file.saveAs", json::Value{{"path", (blocked / "sub" / "x").string()}});
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().text().find((blocked / "sub" / "x.vellumtrove").string()), std::string::npos) << failed.error().text();
  expect({a, true, {a.string()}, 0}, "failed save");
  {
    file_access::Scope scope(std::make_shared<const file_access::AutomationRoots>(
        std::vector<file_access::Root>{*file_access::root_of(dir_)}, std::vector<file_access::Root>{*file_access::root_of(blocked)}));
    const CmdResult refused = run("file.save", json_of("{}"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), *file_access::check_write(a));
    expect({a, true, {a.string()}, 0}, "refused save");
  }

  ASSERT_TRUE(run("file.save", json_of("{}")));
  expect({a, false, {a.string()}, 1}, "saved");
  EXPECT_EQ(calls_->discards.back().index, 0U);
  EXPECT_EQ(cmd::file::bytes::from_bytes(*io::read_file(a))->title, "A2");
  EXPECT_EQ(cmd::file::registry::can_revert(session_), "no changes since the last save");

  edit("A3");
  const CmdResult saved_as = run("file.saveAs", json::Value{{"path", (dir_ / "b").string()}});
  ASSERT_TRUE(saved_as);
  EXPECT_EQ((*saved_as)["path"], b.string());
  expect({b, false, {b.string(), a.string()}, 2}, "saved as");

  // Reverting after an edit: the file's value, a fresh state with the same recovery id.
  edit("A4");
  session_.active()->selection.items = {doc::ItemId{1}};
  const CmdResult reverted = run("file.revert", json_of("{}"));
  ASSERT_TRUE(reverted) << reverted.error().text();
  EXPECT_EQ(*reverted, (json::Value{{"path", b.string()}}));
  expect({b, false, {b.string(), a.string()}, 3}, "reverted");
  EXPECT_EQ(session_.active()->doc->title, "A3");
  EXPECT_EQ(session_.active()->uid, uid);
  EXPECT_TRUE(session_.active()->selection.items.empty());
  EXPECT_TRUE(session_.active()->history.undo.empty());
  EXPECT_EQ(run("file.revert", json_of("{}")).error().text(),
            "command `file.revert` is not available right now: no changes since the last save");

  // A document without a file.
  ASSERT_TRUE(run("file.openBytes", json::Value{{"base64", base::base64::encode(std::span<const std::uint8_t>(package_of(kit::document("Bytes"))))}}));
  EXPECT_EQ(run("file.save", json_of("{}")).error().text(),
            "invalid parameters for `file.save`: missing `path` (document has never been saved)");
  EXPECT_EQ(run("file.saveAs", json_of("{}")).error().text(),
            "invalid parameters for `file.save`: missing `path` (document has never been saved)");
  EXPECT_EQ(run("file.saveACopy", json_of("{}")).error().text(), "invalid parameters for `file.saveACopy`: missing `path`");
  EXPECT_EQ(cmd::file::registry::can_revert(session_), "the document has never been saved");
}

// Another program's edit of the open document's file is not replaced without a word: the save is
// refused until it is asked again with "overwrite", and the program's bytes stay until then.
TEST_F(FileOpenSave, AFileChangedByAnotherProgramIsNotOverwrittenUnasked) {
  const fs::path a = write("a.vellumtrove", package_of(kit::document("A")));
  const fs::path other = write("other.vellumtrove", package_of(kit::document("Theirs, longer")));
  const std::string refusal =
      "a.vellumtrove was changed by another program since it was opened; save it under another name, or save "
      "again with \"overwrite\": true";
  const auto title_on_disk = [&] { return cmd::file::bytes::from_bytes(*io::read_file(a))->title; };
  const struct {
    const char* how;
    std::string shell;
  } changes[] = {
      {"rewritten in place", fmt::format("cat '{}' > '{}'", other.string(), a.string())},
      {"replaced by a rename", fmt::format("cp '{}' '{}.new' && mv '{}.new' '{}'", other.string(), a.string(),
                                           a.string(), a.string())},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.how);
    ASSERT_TRUE(write("a.vellumtrove", package_of(kit::document("A"))) == a);
    ASSERT_TRUE(open(a));
    edit("Mine");
    ASSERT_EQ(std::system(change.shell.c_str()), 0);
    const CmdResult refused = run("file.save", json_of("{}"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), refusal);
    EXPECT_EQ(title_on_disk(), "Theirs, longer");
    EXPECT_TRUE(session_.active()->is_dirty());
    // The same through "file.saveAs" naming the document's own file.
    EXPECT_EQ(run("file.saveAs", json::Value{{"path", a.string()}}).error().text(), refusal);
    // Asked again: written, and the file as written is the one later saves compare with.
    ASSERT_TRUE(run("file.save", json::Value{{"overwrite", true}}));
    EXPECT_EQ(title_on_disk(), "Mine");
    edit("Mine again");
    ASSERT_TRUE(run("file.save", json_of("{}")));
    EXPECT_EQ(title_on_disk(), "Mine again");
    ASSERT_TRUE(run("file.close", json_of("{}")));
  }
  // Saved under another name, or once the file is gone, nothing is lost by writing.
  ASSERT_TRUE(open(a));
  edit("Elsewhere");
  ASSERT_EQ(std::system(changes[0].shell.c_str()), 0);
  ASSERT_TRUE(run("file.saveAs", json::Value{{"path", (dir_ / "b.vellumtrove").string()}}));
  EXPECT_EQ(title_on_disk(), "Theirs, longer");
  ASSERT_TRUE(open(a));
  fs::remove(a);
  edit("Back");
  ASSERT_TRUE(run("file.save", json_of("{}")));
  EXPECT_EQ(title_on_disk(), "Back");
}

// A name that is not UTF-8 (Latin-1 "café") goes as its bytes: saved there, guarded there and
// reopened from there, and answered as text people can read beside the bytes.
TEST_F(FileOpenSave, AFileNameThatIsNotUtf8IsSavedReopenedAndGuardedByItsBytes) {
  const std::string raw = (dir_ / "caf\xe9").native();
  const std::string file = raw + ".vellumtrove";
  const auto bytes_of = [](std::string_view path) { return base::base64::encode(path); };
  const auto title_on_disk = [&] { return cmd::file::bytes::from_bytes(*io::read_file(file))->title; };
  ASSERT_TRUE(open(write("plain.vellumtrove", package_of(kit::document("Mine")))));
  // The extension is added to the bytes as to any name.
  const CmdResult saved = run("file.saveAs", json::Value{{"pathBytes", bytes_of(raw)}});
  ASSERT_TRUE(saved) << saved.error().text();
  EXPECT_EQ(saved->at("path"), base::utf8::sanitize(file));
  EXPECT_EQ(saved->at("pathBytes"), bytes_of(file));
  ASSERT_TRUE(fs::exists(fs::path(file)));
  EXPECT_EQ(title_on_disk(), "Mine");
  EXPECT_EQ(session_.active()->path->native(), file);
  // The lossy text names no file.
  EXPECT_FALSE(run("file.open", json::Value{{"path", base::utf8::sanitize(file)}}));
  // Changed by another program under that name: refused, named as it reads, until asked again.
  edit("Mine, edited");
  ASSERT_TRUE(io::write_file(file, package_of(kit::document("Theirs"))));
  const CmdResult refused = run("file.save", json_of("{}"));
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().text().find("caf\ufffd.vellumtrove was changed by another program"), std::string::npos)
      << refused.error().text();
  EXPECT_EQ(run("file.saveAs", json::Value{{"pathBytes", bytes_of(file)}}).error().text(), refused.error().text());
  EXPECT_EQ(title_on_disk(), "Theirs");
  ASSERT_TRUE(run("file.save", json::Value{{"overwrite", true}}));
  EXPECT_EQ(title_on_disk(), "Mine, edited");
  // Reverted and reopened from the same bytes.
  edit("Unsaved");
  const CmdResult reverted = run("file.revert", json_of("{}"));
  ASSERT_TRUE(reverted) << reverted.error().text();
  EXPECT_EQ(reverted->at("pathBytes"), bytes_of(file));
  EXPECT_EQ(session_.active()->doc->title, "Mine, edited");
  ASSERT_TRUE(run("file.close", json_of("{}")));
  const CmdResult reopened = run("file.open", json::Value{{"pathBytes", bytes_of(file)}});
  ASSERT_TRUE(reopened) << reopened.error().text();
  EXPECT_EQ(session_.active()->doc->title, "Mine, edited");
  EXPECT_EQ(session_.active()->path->native(), file);
  // A copy under such a name leaves the document where it was.
  const std::string copy = raw + " copy.vellumtrove";
  ASSERT_TRUE(run("file.saveACopy", json::Value{{"pathBytes", bytes_of(copy)}}));
  EXPECT_TRUE(fs::exists(fs::path(copy)));
  EXPECT_EQ(session_.active()->path->native(), file);
}

TEST_F(FileOpenSave, TheStartScreenPreviewIsTheOneTheSaveStored) {
  session_.add_document(DocState(kit::document("Preview", 2)));
  const fs::path path = dir_ / "p.vellumtrove";
  ASSERT_TRUE(run("file.saveAs", json::Value{{"path", path.string()}}));
  const std::optional<images::RgbaImage> image = cmd::file::open::recent_preview(path);
  ASSERT_TRUE(image);
  EXPECT_EQ(std::max(image->width, image->height), 320U);
  EXPECT_EQ(image->pixels.size(), std::size_t{image->width} * image->height * 4);
  // A package without a preview, a file that is none, a missing one and a refused one give none.
  const fs::path plain = write("plain.vellumtrove", package_of(kit::document("Plain")));
  EXPECT_EQ(cmd::file::open::recent_preview(plain), std::nullopt);
  EXPECT_EQ(cmd::file::open::recent_preview(write("text.vellumtrove", text_bytes("text"))), std::nullopt);
  EXPECT_EQ(cmd::file::open::recent_preview(dir_ / "missing.vellumtrove"), std::nullopt);
  file_access::Scope scope(std::make_shared<const file_access::AutomationRoots>(std::vector<file_access::Root>{},
                                                                                std::vector<file_access::Root>{}));
  EXPECT_EQ(cmd::file::open::recent_preview(path), std::nullopt);
}

TEST_F(FileOpenSave, ClosingByIndex) {
  for (const char* title : {"0", "1", "2"}) session_.add_document(DocState(kit::document(title)));
  ASSERT_EQ(session_.active_index(), 2U);
  // Closing one before the active one makes the one moving into its place active.
  ASSERT_TRUE(run("file.close", json_of(R"({"index": 0})")));
  EXPECT_EQ(session_.document_count(), 2U);
  EXPECT_EQ(session_.active_index(), 0U);
  EXPECT_EQ(session_.active()->doc->title, "1");
  ASSERT_EQ(calls_->discards.size(), 1U);
  EXPECT_EQ(calls_->discards[0].index, 0U);
  // Past the end: the discard runs, nothing closes.
  ASSERT_TRUE(run("file.close", json_of(R"({"index": 9})")));
  EXPECT_EQ(session_.document_count(), 2U);
  EXPECT_EQ(calls_->discards.size(), 2U);
  // Without an index the active one; the last one closed leaves none active.
  ASSERT_TRUE(run("file.activate", json_of(R"({"index": 1})")));
  ASSERT_TRUE(run("file.close", json_of("{}")));
  EXPECT_EQ(session_.active()->doc->title, "1");
  ASSERT_TRUE(run("file.close", json_of("{}")));
  EXPECT_EQ(session_.active(), nullptr);
  EXPECT_EQ(run("file.save", json_of("{}")).error().text(), "command `file.save` is not available right now: no document open");
}

TEST_F(FileOpenSave, ANativeFileNamedIdmlReverts) {
  const fs::path path = write("stored.idml", package_of(kit::document("Stored")));
  ASSERT_TRUE(open(path));
  edit("Changed");
  const CmdResult reverted = run("file.revert", json_of("{}"));
  ASSERT_TRUE(reverted) << reverted.error().text();
  EXPECT_EQ(session_.active()->doc->title, "Stored");
  // A save keeps the stored name whatever its extension; the content stays native.
  edit("Again");
  ASSERT_TRUE(run("file.save", json_of("{}")));
  EXPECT_TRUE(format::is_vellumtrove(*io::read_file(path)));
}

TEST_F(FileOpenSave, OpenWarnsOfGrepPatternsThatCannotCompile) {
  doc::Document d = kit::document("Grep");
  doc::ParaAttrs bad;
  bad.set<doc::ParaAttr::grep_styles>(doc::GrepStyles{{"Bold", "[a-"}, {"Bold", ""}});
  doc::ParaAttrs good;
  good.set<doc::ParaAttr::grep_styles>(doc::GrepStyles{{"Bold", "\\d+"}});
  auto& styles = d.styles.make_mut();
  doc::ParagraphStyle style;
  style.name = "Broken \"one\"";
  style.para = bad;
  styles.paragraph.push_back(style);
  doc::Story story;
  doc::ParaFormat format;
  format.para = bad;
  story.set_para_format(0, format);
  d.stories.make_mut().insert_or_assign(doc::StoryId{7}, base::Shared<doc::Story>(story));
  format.para = good;
  story.set_para_format(0, format);
  d.stories.make_mut().insert_or_assign(doc::StoryId{8}, base::Shared<doc::Story>(story));
  const std::vector<std::string> warnings = cmd::style::grep_style_warnings(d);
  ASSERT_EQ(warnings.size(), 2U);
  EXPECT_TRUE(warnings[0].starts_with("paragraph style \"Broken \\\"one\\\"\": GREP style not applied: bad GREP: ")) << warnings[0];
  EXPECT_TRUE(warnings[0].ends_with(" (pattern \"[a-\")")) << warnings[0];
  EXPECT_TRUE(warnings[1].starts_with("story 7 paragraph 1: GREP style not applied: bad GREP: ")) << warnings[1];
}

TEST_F(FileOpenSave, DocumentFontsAreTheFacesFcScanFinds) {
  const std::vector<fs::path> files{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"};
  const fs::path fonts = dir_ / "document fonts";
  fs::create_directory(fonts);
  std::size_t expected = 0;
  for (const fs::path& f : files) {
    ASSERT_TRUE(fs::exists(f)) << f;
    fs::copy_file(f, fonts / f.filename());
    const std::string listed = test_tools::command_output("fc-scan --format '%{file}:%{index}\\n' " + test_tools::shell_quote(f.string()));
    expected += static_cast<std::size_t>(std::ranges::count(listed, '\n'));
  }
  ASSERT_GT(expected, 2U) << "the collection holds several faces";
  const fs::path path = write("fonts.vellumtrove", package_of(kit::document("Fonts")));
  // The folder in other case is found when the exact name is missing.
  const CmdResult opened = open(path);
  ASSERT_TRUE(opened) << opened.error().text();
  EXPECT_EQ((*opened)["documentFonts"], expected);
  EXPECT_EQ((*opened)["warnings"], json::Value::array());
  const std::uint32_t scope = session_.active()->font_scope->number();
  EXPECT_EQ(session_.active()->doc->font_scope, scope);
  EXPECT_EQ(fonts::FontDb::global().scoped(scope).document_faces()->size(), expected);
  // With both, the exact name wins; an empty one loads nothing.
  fs::create_directory(dir_ / "Document Fonts");
  EXPECT_EQ((*open(path))["documentFonts"], 0);
  // The faces go with the document.
  ASSERT_TRUE(run("file.close", json_of(R"({"index": 0})")));
  EXPECT_EQ(fonts::FontDb::global().scoped(scope).document_faces(), nullptr);
}

// [SECTION] A save killed midway

constexpr std::string_view k_kill_step = "VT_TEST_KILL_STEP";
constexpr std::string_view k_kill_path = "VT_TEST_KILL_PATH";

void kill_now(format::AtomicStep step, int fd) {
  const char* wanted = std::getenv(k_kill_step.data());
  if (!wanted || std::atoi(wanted) != static_cast<int>(step)) return;
  // Half a file of garbage first, as a write cut short leaves it.
  if (fd >= 0) {
    const std::string junk(4096, 'x');
    (void)!::write(fd, junk.data(), junk.size());
  }
  ::raise(SIGKILL);
}

// Run only as the child of the test below: opens the file, edits and saves it, and is killed by
// the writer's hook at the step asked for.
TEST(FileSaveKilled, Child) {
  const char* path = std::getenv(k_kill_path.data());
  if (!path) GTEST_SKIP() << "run by FileSaveKilled.TheOldFileOpensIntactAtEveryStep";
  Session session(file_registry(), kit::recording_seams(std::make_shared<kit::Calls>()));
  ASSERT_TRUE(session.execute("file.open", json::Value{{"path", path}}));
  doc::Document changed = *session.active()->doc;
  changed.title = "New";
  session.active()->doc = base::Shared<doc::Document>(std::move(changed));
  format::set_atomic_step_hook(kill_now);
  (void)session.execute("file.save", json::Value::object());
  ADD_FAILURE() << "the save was not stopped";
}

TEST(FileSaveKilled, TheOldFileOpensIntactAtEveryStep) {
  const file_kit::TempDir tmp("vt-file-kill");
  const fs::path& dir = tmp.path();
  const fs::path path = dir / "old.vellumtrove";
  const Bytes old = package_of(kit::document("Old", 3));
  using format::AtomicStep;
  for (const AtomicStep step : {AtomicStep::created, AtomicStep::written, AtomicStep::permissions_set,
                                AtomicStep::synced, AtomicStep::renamed, AtomicStep::folder_synced}) {
    const int k = static_cast<int>(step);
    SCOPED_TRACE(k);
    ASSERT_TRUE(format::atomic_write(path, std::as_bytes(std::span(old))));
    const std::string step_var = fmt::format("{}={}", k_kill_step, k);
    const std::string path_var = fmt::format("{}={}", k_kill_path, path.string());
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(const_cast<char*>(step_var.c_str()));
    env.push_back(const_cast<char*>(path_var.c_str()));
    env.push_back(nullptr);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=FileSaveKilled.Child";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, env.data()), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    // Before the rename the old file is there whole, after it the new one.
    auto now = format::load(*io::read_file(path));
    ASSERT_TRUE(now) << now.error().message();
    EXPECT_EQ(now->document.title, step < AtomicStep::renamed ? "Old" : "New");
    if (step < AtomicStep::renamed) {
      EXPECT_EQ(*io::read_file(path), old);
    }
    // The next save clears what the killed one left.
    Session session(file_registry(), kit::recording_seams(std::make_shared<kit::Calls>()));
    ASSERT_TRUE(session.execute("file.open", json::Value{{"path", path.string()}}));
    ASSERT_TRUE(session.execute("file.saveAs", json::Value{{"path", path.string()}}));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 1U);
  }
}

}  // namespace
}  // namespace vt::engine
