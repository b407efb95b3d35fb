/*
 * Checks that open_regular_file yields a readable descriptor for a regular file, also through a
 * symbolic link, and otherwise an error that tells a refused kind of file from a failed open.
 */
#include "format/linked_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "scratch_folder.h"

namespace vt::format {
namespace {

using OpenRegularFile = testing::ScratchFolder;

TEST_F(OpenRegularFile, OpensARegularFileForReading) {
  put(at("a.png"), "pixels");
  std::filesystem::create_symlink("a.png", at("link.png"));
  for (const char* name : {"a.png", "link.png"}) {
    SCOPED_TRACE(name);
    auto file = open_regular_file(at(name));
    ASSERT_TRUE(file) << file.error().text();
    // Zero-filled and longer than the six bytes read, so the text is terminated for the
    // string_view below.
    char buffer[16] = {};
    EXPECT_EQ(::read(file->fd(), buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string_view(buffer), "pixels");
  }
}

// Opening any of these as a document or an asset would hang, flood or poke the system.
TEST_F(OpenRegularFile, RefusesFoldersDevicesFifosAndKernelFiles) {
  // A plain open of a FIFO for reading blocks until a writer comes, so a regression here can hang
  // the test instead of failing it.
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);
  // stat reports this proc file as regular, so the file type alone cannot refuse it, and the link
  // must be judged by its target.
  std::filesystem::create_symlink("/proc/self/status", at("status-link"));
  const std::pair<std::filesystem::path, docpath::Refused> cases[] = {
      {dir_, docpath::Refused::not_a_file_path},       {at("fifo"), docpath::Refused::device},
      {"/dev/zero", docpath::Refused::device},         {"/dev/null", docpath::Refused::device},
      {"/proc/self/status", docpath::Refused::device}, {at("status-link"), docpath::Refused::device},
  };
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path);
    auto file = open_regular_file(path);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().refused, reason);
    EXPECT_EQ(file.error().text(), docpath::display_text(reason));
  }
}

TEST_F(OpenRegularFile, MissingFileIsAnErrorNotARefusal) {
  auto file = open_regular_file(at("gone.png"));
  ASSERT_FALSE(file);
  // With no refusal set, text() gives the system's message.
  EXPECT_FALSE(file.error().refused);
  EXPECT_EQ(file.error().error.kind, IoErrorKind::not_found);
  EXPECT_EQ(file.error().text(), "No such file or directory");
}

}  // namespace
}  // namespace vt::format
