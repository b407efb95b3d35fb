// Recovery copies through the commands and hooks: what a save writes, replaces and removes, what
// blocks it, listing, reopening (once, and leaving a user's own files where they are), a failed move,
// the timer's background save against the synchronous one, and the seams.

#include <unistd.h>

#include <chrono>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/json.h"
#include "engine/cmd/file/bytes.h"
#include "engine/recovery/copies.h"
#include "engine/recovery/entries.h"
#include "engine/recovery/hooks.h"
#include "engine/tests/families/recovery_kit.h"

namespace vt::engine {
namespace {

namespace fs = std::filesystem;
namespace json = base::json;
namespace rec = recovery;
using recovery_kit::add_unsaved;
using recovery_kit::mode_of;
using recovery_kit::names_in;
using recovery_kit::Root;

// Exercises recovery by giving a session unsaved documents, saving copies through the commands,
// the seam, the timer or the exit hook, and then comparing folder listings, file bytes and error
// texts. A document's copy is a pair of files named after its uid, and its `recovery_checkpoints`
// record the folder and uid of the pairs it answers for. Saving or closing the document follows
// those records to remove the files, so a test that imitates a crash clears them before its
// session ends. Opening a folder gives the documents new uids and, where the move succeeds, new
// files.
json::Value dir_param(const fs::path& dir) { return json::Value{{"dir", dir.string()}}; }

// `names_in` orders names as text, so expected lists need the same order: `10.json` comes before
// `9.json`, and `lock` follows the digits.
std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

std::string copy_name(std::uint64_t uid) { return fmt::format("{}.vellumtrove", uid); }
std::string sidecar_name(std::uint64_t uid) { return fmt::format("{}.json", uid); }

// Uses the program's own serializer, so a recovery copy can be compared with the document byte for
// byte.
std::string package_text(const doc::Document& d) {
  auto bytes = cmd::file::bytes::to_bytes(d);
  VT_CHECK(bytes.has_value(), "the test document saves");
  return std::string(bytes->begin(), bytes->end());
}

class RecoveryCopies : public ::testing::Test {
 protected:
  CmdResult run(std::string_view id, const json::Value& params) { return session_.execute(id, params); }
  // Takes a position, not an identity: closing an earlier document shifts the later ones down,
  // while their uids stay the same.
  std::uint64_t uid(std::size_t index) { return session_.state(index)->uid; }

  // Declared before the session so that it is destroyed after it; the folder still exists while
  // the session cleans up its copies.
  Root tmp_{"vt-rec-copies"};
  Session session_{command_registry(), program_seams()};
};

TEST_F(RecoveryCopies, SaveWritesUnsavedReplacesItsOwnAndRemovesClean) {
  const fs::path dir = tmp_ / "copies";
  const std::size_t a = add_unsaved(session_, "A");
  add_unsaved(session_, "B", tmp_ / "b.vellumtrove");
  const std::size_t c = add_unsaved(session_, "C");
  CmdResult r = run("file.recovery.save", dir_param(dir));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ((*r)["saved"], 3);
  DocState& clean = *session_.state(c);
  // `add_unsaved` makes a document dirty by giving it a separate but equal value. Pointing `saved`
  // at the current value makes C clean again, so the next save writes two pairs and drops C's.
  clean.saved = clean.doc;
  r = run("file.recovery.save", dir_param(dir));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ((*r)["saved"], 2);
  EXPECT_EQ(names_in(dir),
            sorted({copy_name(uid(0)), sidecar_name(uid(0)), copy_name(uid(1)), sidecar_name(uid(1))}));
  // The save created this folder itself; the folder and the files in it are open to the owner
  // alone.
  EXPECT_EQ(mode_of(dir), "700");
  EXPECT_EQ(mode_of(dir / copy_name(uid(a))), "600");
  EXPECT_EQ(mode_of(dir / sidecar_name(uid(a))), "600");
  const std::string sidecar = recovery_kit::read(dir / sidecar_name(uid(1)));
  // The save time varies, so only the text around it is compared. The title is the file name from
  // the path, not the document's own title `B`.
  EXPECT_TRUE(sidecar.starts_with(fmt::format(R"({{"path":"{}","saved":)", (tmp_ / "b.vellumtrove").string())))
      << sidecar;
  EXPECT_TRUE(sidecar.ends_with(R"(,"title":"b.vellumtrove"})")) << sidecar;
  EXPECT_EQ(recovery_kit::read(dir / copy_name(uid(a))), package_text(*session_.state(a)->doc));
  // The documents remember the folder once, whatever the number of saves.
  EXPECT_EQ(session_.state(a)->recovery_checkpoints, (std::vector<RecoveryCheckpoint>{{dir, uid(a)}}));
  // C's record of the folder goes together with its files.
  EXPECT_TRUE(session_.state(c)->recovery_checkpoints.empty());
}

TEST_F(RecoveryCopies, ForeignEntryBlocksTheSaveBeforeAnythingIsWritten) {
  const fs::path dir = tmp_ / "shared";
  fs::create_directory(dir);
  add_unsaved(session_, "A");
  add_unsaved(session_, "B");
  // The name matches B's uid, but B has no checkpoint for this folder, so the file counts as
  // foreign.
  recovery_kit::write(dir / copy_name(uid(1)), "someone else's");
  const CmdResult r = run("file.recovery.save", dir_param(dir));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), (dir / copy_name(uid(1))).string() +
                                  ": recovery data this run did not write is there; recover it or choose another "
                                  "recovery folder");
  // A comes before B, yet no copy of A exists: the names of all the documents are checked before
  // the first write.
  EXPECT_EQ(names_in(dir), std::vector<std::string>{copy_name(uid(1))});
}

TEST_F(RecoveryCopies, SixteenFoldersPerDocumentThenRefusedBeforeWriting) {
  add_unsaved(session_, "A");
  // With a limit of sixteen, this fills f0 to f15, and f16 below would be the seventeenth folder.
  for (std::size_t n = 0; n < DocState::k_max_recovery_checkpoints; ++n) {
    const CmdResult r = run("file.recovery.save", dir_param(tmp_ / fmt::format("f{}", n)));
    ASSERT_TRUE(r) << n << ": " << r.error().text();
  }
  // Saving again into a folder it already has is no new place.
  ASSERT_TRUE(run("file.recovery.save", dir_param(tmp_ / "f3")));
  const CmdResult r = run("file.recovery.save", dir_param(tmp_ / "f16"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "too many recovery checkpoints; save or close the document before choosing another recovery folder");
  // The refusal comes before the folder is created, so no empty one is left behind.
  EXPECT_FALSE(fs::exists(tmp_ / "f16"));
  // Closing it removes the copy from all sixteen.
  ASSERT_TRUE(run("file.close", json::Value::object()));
  for (std::size_t n = 0; n < DocState::k_max_recovery_checkpoints; ++n)
    EXPECT_TRUE(names_in(tmp_ / fmt::format("f{}", n)).empty()) << n;
}

TEST_F(RecoveryCopies, ListTakesEachSidecarOrNothing) {
  const fs::path dir = tmp_ / "list";
  fs::create_directory(dir);
  recovery_kit::write(dir / "3.vellumtrove", "x");
  recovery_kit::write(dir / "3.json", R"({"path":"/d/t.vellumtrove","saved":5,"title":"t.vellumtrove"})");
  recovery_kit::write(dir / "1.vellumtrove", "x");
  recovery_kit::write(dir / "1.json", R"({"path":)");
  // A sidecar without a copy: the listing goes by the copies, so uid 2 does not appear.
  recovery_kit::write(dir / "2.json", R"({"path":null,"saved":1,"title":"orphan"})");
  recovery_kit::write(dir / "4.vellumtrove", "x");
  recovery_kit::write(dir / "4.json", "[[[[[[[[[[]]]]]]]]]]");
  const CmdResult r = run("file.recovery.list", dir_param(dir));
  ASSERT_TRUE(r) << r.error().text();
  // A sidecar that is cut short (1) or is not an object (4) costs the entry its details, not its
  // place in the list. Entries come in uid order.
  EXPECT_EQ(*r, kit::json_of(R"([{"uid": 1},
      {"path": "/d/t.vellumtrove", "saved": 5, "title": "t.vellumtrove", "uid": 3}, {"uid": 4}])"));
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_EQ(*run("file.recovery.list", dir_param(tmp_ / "missing")), json::Value::array());
}

TEST_F(RecoveryCopies, ReopenedDocumentsAreUnsavedKeepTheirPathAndOpenOnce) {
  const fs::path dir = tmp_ / "left";
  std::uint64_t old_a = 0;
  {
    Session before{command_registry(), program_seams()};
    add_unsaved(before, "A");
    add_unsaved(before, "B", tmp_ / "b.vellumtrove");
    old_a = before.state(0)->uid;
    ASSERT_TRUE(before.execute("file.recovery.save", dir_param(dir)));
    // Ended without discarding, as a crash ends.
    for (const auto& state : before.documents()) const_cast<DocState&>(*state).recovery_checkpoints.clear();
  }
  CmdResult r = run("file.recovery.open", dir_param(dir));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ((*r)["opened"], kit::json_of("[0, 1]"));
  ASSERT_EQ(session_.document_count(), 2U);
  // These references outlive the next commands, but `a` must not be read once document 0 is closed
  // below; `b` still is.
  const DocState& a = *session_.state(0);
  const DocState& b = *session_.state(1);
  EXPECT_TRUE(a.is_dirty());
  EXPECT_TRUE(b.is_dirty());
  EXPECT_FALSE(a.path);
  EXPECT_EQ(a.doc->title, "A");
  EXPECT_EQ(b.path, tmp_ / "b.vellumtrove");
  // The new uid means a new file name, so the old pair has to be replaced and not just adopted.
  EXPECT_NE(a.uid, old_a);
  // Without a session folder the copies move within the folder, under the new ids.
  EXPECT_EQ(names_in(dir), sorted({copy_name(a.uid), sidecar_name(a.uid), copy_name(b.uid), sidecar_name(b.uid)}));
  r = run("file.recovery.open", dir_param(dir));
  ASSERT_TRUE(r) << r.error().text();
  // The entries now belong to open documents, so a second open passes over them instead of loading
  // duplicates.
  EXPECT_EQ((*r)["opened"], json::Value::array());
  EXPECT_EQ(session_.document_count(), 2U);
  // Closing one removes its copy.
  ASSERT_TRUE(run("file.close", json::Value{{"index", 0}}));
  EXPECT_EQ(names_in(dir), sorted({copy_name(b.uid), sidecar_name(b.uid)}));
}

TEST_F(RecoveryCopies, OpeningAUserFolderLeavesItsFiles) {
  auto run_folder = rec::run_dir(tmp_ / "Recovery");
  ASSERT_TRUE(run_folder) << run_folder.error().text();
  session_.recovery_dir = *run_folder;
  const fs::path user = tmp_ / "work";
  fs::create_directory(user);
  const std::string mine = package_text(kit::document("Year"));
  // The name looks like a uid, but no sidecar stands beside it, so nothing shows that a save wrote
  // it. It is opened and copied to the run folder, and the original stays.
  recovery_kit::write(user / "2024.vellumtrove", mine);
  CmdResult r = run("file.recovery.open", dir_param(user));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ((*r)["opened"], kit::json_of("[0]"));
  EXPECT_EQ(recovery_kit::read(user / "2024.vellumtrove"), mine);
  EXPECT_EQ(names_in(*run_folder).size(), 3U);  // the lock, the copy and its sidecar
  ASSERT_TRUE(run("file.close", json::Value::object()));
  EXPECT_EQ(names_in(user), std::vector<std::string>{"2024.vellumtrove"});
  EXPECT_EQ(recovery_kit::read(user / "2024.vellumtrove"), mine);
  EXPECT_EQ(names_in(*run_folder), std::vector<std::string>{"lock"});
  // An entry a save wrote (its sidecar says so) moves even from an ordinary folder.
  recovery_kit::write(user / "2025.vellumtrove", mine);
  // A sidecar with path, save time and title marks the pair as recovery data, so both 2025 files
  // leave the folder.
  recovery_kit::write(user / "2025.json", R"({"path":null,"saved":9,"title":"Year"})");
  r = run("file.recovery.open", dir_param(user));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(names_in(user), std::vector<std::string>{"2024.vellumtrove"});
}

TEST_F(RecoveryCopies, FailedMoveKeepsTheSourceUntilTheDocumentCloses) {
  const fs::path dir = tmp_ / "src";
  {
    Session before{command_registry(), program_seams()};
    add_unsaved(before, "A");
    ASSERT_TRUE(before.execute("file.recovery.save", dir_param(dir)));
    const_cast<DocState&>(*before.documents()[0]).recovery_checkpoints.clear();
  }
  const std::vector<std::string> left = names_in(dir);
  auto run_folder = rec::run_dir(tmp_ / "Recovery");
  ASSERT_TRUE(run_folder);
  session_.recovery_dir = *run_folder;
  // Fails every publish without touching the target, as a full disk might, so the move into the
  // run folder cannot complete.
  const rec::Publisher refuse = [](const fs::path& target, std::string_view, bool) -> rec::Outcome {
    return std::unexpected(EngineError::message(target.string() + ": disk full"));
  };
  auto opened = rec::open_with_publisher(session_, dir, refuse);
  ASSERT_TRUE(opened) << opened.error().text();
  // The document still opens; only the transfer of its copy failed.
  EXPECT_EQ(*opened, std::vector<std::size_t>{0});
  EXPECT_EQ(names_in(dir), left);
  // A second document tracking the same entry keeps it through the first one's close.
  session_.add_document(DocState(kit::document("Other")));
  // Both documents now answer for the same pair, so the files may go only when the last of them
  // closes.
  session_.state(1)->recovery_checkpoints = session_.state(0)->recovery_checkpoints;
  session_.close_document(0);
  EXPECT_EQ(names_in(dir), left);
  // Index 0 again: the second document moved down when the first one closed.
  session_.close_document(0);
  EXPECT_TRUE(names_in(dir).empty());
}

TEST_F(RecoveryCopies, ReusingAFolderAnotherDocumentCameFromIsRefused) {
  const fs::path dir = tmp_ / "reuse";
  add_unsaved(session_, "A");
  add_unsaved(session_, "Recovered");
  // Makes the second document look as if it had been reopened from this folder under A's uid.
  // Saving A there would write to the very name that `Recovered` still depends on.
  session_.state(1)->recovery_checkpoints.push_back(RecoveryCheckpoint{dir, uid(0)});
  const CmdResult r = run("file.recovery.save", dir_param(dir));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "save or close recovered document Recovered before reusing its recovery folder");
}

TEST_F(RecoveryCopies, WithoutAFolderTheCommandsAskForOne) {
  add_unsaved(session_, "A");
  for (const std::string_view id : {"file.recovery.save", "file.recovery.list", "file.recovery.open"}) {
    const CmdResult r = run(id, json::Value::object());
    ASSERT_FALSE(r) << id;
    // The message names the family `file.recovery`, so one text fits all three commands.
    EXPECT_EQ(r.error().text(), "invalid parameters for `file.recovery`: no recovery folder (give `dir`)") << id;
  }
}

TEST_F(RecoveryCopies, SavingAndClosingRemoveTheCopy) {
  auto run_folder = rec::run_dir(tmp_ / "Recovery");
  ASSERT_TRUE(run_folder);
  session_.recovery_dir = *run_folder;
  add_unsaved(session_, "A");
  add_unsaved(session_, "B");
  ASSERT_TRUE(run("file.recovery.save", json::Value::object()));
  // The lock and two pairs make five.
  ASSERT_EQ(names_in(*run_folder).size(), 5U);
  // `file.save` gets no index below and so works on the active document; without this line it
  // could save B instead of A.
  session_.set_active(0);
  ASSERT_TRUE(run("file.save", json::Value{{"path", (tmp_ / "a.vellumtrove").string()}}));
  EXPECT_EQ(names_in(*run_folder), sorted({copy_name(uid(1)), sidecar_name(uid(1)), "lock"}));
  // A is saved but still open at index 0, so B is still at index 1.
  ASSERT_TRUE(run("file.close", json::Value{{"index", 1}}));
  EXPECT_EQ(names_in(*run_folder), std::vector<std::string>{"lock"});
}

TEST_F(RecoveryCopies, EmergencySeamWritesWithoutRemembering) {
  const fs::path dir = tmp_ / "fault";
  add_unsaved(session_, "A");
  // Calls the seam directly with a folder. It writes the pair but records no checkpoint, so a
  // later save or close has nothing that leads it back to these files.
  const auto saved = session_.seams().save_recovery(session_, dir);
  ASSERT_TRUE(saved) << saved.error().text();
  EXPECT_EQ(names_in(dir).size(), 2U);
  EXPECT_TRUE(session_.state(0)->recovery_checkpoints.empty());
}

TEST_F(RecoveryCopies, TimerSavesInTheBackgroundAsTheCommandWould) {
  auto run_folder = rec::run_dir(tmp_ / "Recovery");
  ASSERT_TRUE(run_folder);
  session_.recovery_dir = *run_folder;
  session_.prefs.recovery_minutes = 0;  // the shortest wait, 5 s
  add_unsaved(session_, "A");
  add_unsaved(session_, "B", tmp_ / "b.vellumtrove");
  using Clock = rec::Timer::Clock;
  // Times are passed in, so the test crosses the waits without sleeping.
  const Clock::time_point start{};
  rec::Timer timer(start);
  // The wait must be exceeded, not just reached: at exactly 5,000 ms nothing starts, at 5,001 ms
  // the save does. `tick` gives a false result both times, so the folder's contents tell the two
  // apart.
  EXPECT_FALSE(timer.tick(session_, start + std::chrono::seconds(5)));
  EXPECT_FALSE(rec::background_running());
  EXPECT_EQ(names_in(*run_folder), std::vector<std::string>{"lock"});
  EXPECT_FALSE(timer.tick(session_, start + std::chrono::milliseconds(5001)));
  // Waits for the background write; the folder must not be read before this.
  EXPECT_FALSE(rec::finish_background(session_));
  std::vector<std::string> contents;
  // Names are sorted and both folders use the same uids, so the two lists of contents line up.
  for (const std::string& name : names_in(*run_folder))
    if (name.ends_with(".vellumtrove")) contents.push_back(recovery_kit::read(*run_folder / name));
  // The same copies the command writes.
  const fs::path afresh = tmp_ / "afresh";
  ASSERT_TRUE(run("file.recovery.save", dir_param(afresh)));
  std::vector<std::string> expected;
  for (const std::string& name : names_in(afresh))
    if (name.ends_with(".vellumtrove")) expected.push_back(recovery_kit::read(afresh / name));
  EXPECT_EQ(contents, expected);
  EXPECT_EQ(contents.size(), 2U);
  // One checkpoint for the run folder and one for `afresh`.
  EXPECT_EQ(session_.state(0)->recovery_checkpoints.size(), 2U);
  // A document saved while its copy is written loses the copy; one closed as well.
  DocState& a = *session_.state(0);
  // A fresh value counts as a new change, so the next tick has something to write.
  a.doc = base::Shared<doc::Document>(doc::Document(*a.doc));
  // Eleven seconds is more than 5 s past the last save, so another one begins. No
  // `finish_background` follows, so the save and the close below may meet a write that is still
  // running.
  EXPECT_FALSE(timer.tick(session_, start + std::chrono::seconds(11)));
  session_.set_active(0);
  ASSERT_TRUE(run("file.save", json::Value{{"path", (tmp_ / "a.vellumtrove").string()}}));
  session_.close_document(1);
  EXPECT_EQ(names_in(*run_folder), std::vector<std::string>{"lock"});
}

TEST_F(RecoveryCopies, ExitSavesAndSaysWhenItCannot) {
  add_unsaved(session_, "A");
  // Without a recovery folder the hook returns a message for the user; an empty result means that
  // the documents were preserved.
  EXPECT_EQ(rec::at_exit(session_), "Recovery is unavailable; unsaved documents could not be preserved on exit");
  auto run_folder = rec::run_dir(tmp_ / "Recovery");
  ASSERT_TRUE(run_folder);
  session_.recovery_dir = *run_folder;
  EXPECT_EQ(rec::at_exit(session_), std::nullopt);
  EXPECT_EQ(names_in(*run_folder).size(), 3U);
  fs::remove_all(*run_folder);
  // An ordinary file now stands where the folder was, so no copy can be created inside it and the
  // exit save has to fail.
  recovery_kit::write(*run_folder, "not a folder");
  const std::optional<std::string> failed = rec::at_exit(session_);
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->starts_with("Couldn't preserve documents on exit: ")) << *failed;
  fs::remove(*run_folder);
}

TEST(RecoverySidecar, WriterRefusesWhatTheReaderWould) {
  // The uid 3 does not appear in the text; it serves to name the file in errors, as in `3.json`
  // below.
  auto fine = rec::sidecar_text(3, fs::path("/a/b.vellumtrove"), "b.vellumtrove", 7);
  ASSERT_TRUE(fine);
  EXPECT_EQ(*fine, R"({"path":"/a/b.vellumtrove","saved":7,"title":"b.vellumtrove"})");
  EXPECT_TRUE(rec::is_written_sidecar(rec::parse_sidecar(*fine)));
  // The byte 0xff cannot occur in UTF-8, so this path has no valid JSON form and is refused when
  // written, not when read back.
  auto bad_path = rec::sidecar_text(3, fs::path("/a/\xff.vellumtrove"), "t", 7);
  ASSERT_FALSE(bad_path);
  EXPECT_EQ(bad_path.error().text(), "3.json: `path` must be UTF-8 text");
  for (const std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
    // The sidecar with an empty title is 34 bytes long, and each `t` adds one. With `extra` 0 the
    // text is exactly `k_max_sidecar_bytes` long and is accepted; with 1 it is a byte over and
    // refused.
    const std::size_t frame = std::string_view(R"({"path":null,"saved":7,"title":""})").size();
    const std::string title(rec::k_max_sidecar_bytes - frame + extra, 't');
    auto text = rec::sidecar_text(3, std::nullopt, title, 7);
    EXPECT_EQ(text.has_value(), extra == 0);
    if (text) {
      // A text at the limit must also be readable, so that the writer and the reader agree on the
      // same bound.
      EXPECT_TRUE(rec::is_written_sidecar(rec::parse_sidecar(*text)));
    }
  }
}

}  // namespace
}  // namespace vt::engine
