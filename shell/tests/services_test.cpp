// The host file reader and writer, and the copies of an unreadable ui.json.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "shell/entry.h"
#include "shell/services.h"
#include "shell/tests/temp_env.h"

namespace vt::shell {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;

// Builds the string from pointer and length, so zero bytes are kept and an empty vector gives an
// empty string.
std::string text_of(const std::vector<std::byte>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(ServicesTest, TheReaderRefusesWhatIsNotARegularFileWithoutReadingIt) {
  TempDir tmp;
  const fs::path fifo = tmp.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO without a writer would block a plain open; /dev/zero would never end.
  for (const fs::path& p : {fifo, fs::path("/dev/zero"), tmp.path()}) {
    // The pipe, the device and the folder must all give the same error, whatever the cap.
    auto r = read_regular_file(p, 1024);
    ASSERT_FALSE(r.has_value()) << p;
    EXPECT_EQ(r.error(), fmt::format("{}: not a regular file", p.string()));
  }
  auto missing = read_regular_file(tmp.path() / "none", 1024);
  ASSERT_FALSE(missing.has_value());
  // A missing file reports the system's own error text instead, so callers can tell the two apart.
  EXPECT_EQ(missing.error(), fmt::format("{}: No such file or directory", (tmp.path() / "none").string()));
}

TEST(ServicesTest, TheReaderTakesFilesUpToItsCap) {
  TempDir tmp;
  const fs::path p = tmp.path() / "f";
  std::ofstream(p, std::ios::binary) << std::string(100, 'x');
  // The cap is inclusive: 100 bytes pass at 100 and are refused at 99.
  auto at_cap = read_regular_file(p, 100);
  ASSERT_TRUE(at_cap.has_value());
  EXPECT_EQ(text_of(*at_cap), std::string(100, 'x'));
  auto over = read_regular_file(p, 99);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), fmt::format("{}: the file is larger than 99 bytes", p.string()));
  std::ofstream(tmp.path() / "empty") << "";
  // An empty file fits even a cap of 0 and gives an empty result, not an error.
  auto empty = read_regular_file(tmp.path() / "empty", 0);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

TEST(ServicesTest, TheWriterReplacesAtomicallyAndKeepsTheMode) {
  TempDir tmp;
  const app_ui::Services s = host_services();
  const fs::path p = tmp.path() / "doc";
  std::ofstream(p) << "old";
  // 0600 is narrower than the mode a new file usually gets, so a replacement that did not carry
  // the old mode over would show.
  fs::permissions(p, fs::perms(0600));
  const std::string text = "new bytes";
  const std::vector<std::byte> bytes(reinterpret_cast<const std::byte*>(text.data()),
                                     reinterpret_cast<const std::byte*>(text.data()) + text.size());
  ASSERT_TRUE(s.write_file(p.string(), bytes).has_value());
  EXPECT_EQ(read_file(p), text);
  EXPECT_EQ(fs::status(p).permissions() & fs::perms::mask, fs::perms(0600));
  // A folder as the target is refused with an error, not replaced.
  auto into_folder = s.write_file(tmp.path().string(), bytes);
  ASSERT_FALSE(into_folder.has_value());
  EXPECT_NE(into_folder.error().find("not a regular file"), std::string::npos) << into_folder.error();
  auto read = s.read_file(p.string());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(text_of(*read), text);
  EXPECT_FALSE(s.read_clipboard().has_value());
  // pick_files and download are themselves left empty, so they must be tested before a call;
  // read_clipboard can be called but returns no value.
  EXPECT_FALSE(s.pick_files.has_value());
  EXPECT_FALSE(s.download.has_value());
}

TEST(ServicesTest, UnreadableUiJsonCopiesTakeTheFirstFreeName) {
  TempDir tmp;
  const fs::path ui = tmp.path() / "ui.json";
  // The flag is global to the process, so the test sets it before it starts and clears it again at
  // the end.
  KEEP_UI_PREFS.store(false);
  keep_unreadable_prefs(ui, "first");
  keep_unreadable_prefs(ui, "second");
  EXPECT_EQ(read_file(tmp.path() / "ui.unreadable.json"), "first");
  EXPECT_EQ(read_file(tmp.path() / "ui.unreadable-2.json"), "second");
  // While a copy could be written, the flag stays false.
  EXPECT_FALSE(KEEP_UI_PREFS.load());
  // The last numbered name is still used; past it the file is kept instead.
  for (int n = 3; n < k_last_unreadable_copy; ++n) std::ofstream(tmp.path() / fmt::format("ui.unreadable-{}.json", n)) << "";
  // The loop filled the numbers from 3 up to one below the last, so exactly one name is free.
  keep_unreadable_prefs(ui, "last");
  EXPECT_EQ(read_file(tmp.path() / fmt::format("ui.unreadable-{}.json", k_last_unreadable_copy)), "last");
  EXPECT_FALSE(KEEP_UI_PREFS.load());
  // With each name taken, no further number is tried, the text is not copied, and the flag turns
  // true.
  keep_unreadable_prefs(ui, "no room");
  EXPECT_FALSE(fs::exists(tmp.path() / fmt::format("ui.unreadable-{}.json", k_last_unreadable_copy + 1)));
  EXPECT_TRUE(KEEP_UI_PREFS.load());
  // Cleared so that the next check sees the flag set by its own call.
  KEEP_UI_PREFS.store(false);
  // A folder that cannot take a file at all.
  keep_unreadable_prefs(tmp.path() / "missing" / "ui.json", "x");
  EXPECT_TRUE(KEEP_UI_PREFS.load());
  KEEP_UI_PREFS.store(false);
}

}  // namespace
}  // namespace vt::shell
