#include "shell/entry.h"

#include <sstream>

#include <gtest/gtest.h>

namespace vt::shell {
namespace {

TEST(EntryTest, VersionPrintsTheVersionLine) {
  const std::vector<std::string_view> args{"--sample", "--version"};
  std::ostringstream out;
  EXPECT_EQ(run(args, out), 0);
  EXPECT_EQ(out.str(), "vellumtrove 0.14.0\n");
}

TEST(EntryTest, ReadsTheCommandLineInOrder) {
  const std::vector<std::string_view> args{"a.vellumtrove", "--control", "9000", "--gpu-skip=Intel,,AMD", "b.idml"};
  const CommandLine cl = parse_command_line(args);
  EXPECT_EQ(cl.control_port, "9000");
  EXPECT_EQ(cl.gpu_skip, (std::vector<std::string>{"Intel", "AMD"}));
  EXPECT_EQ(cl.paths, (std::vector<std::string>{"a.vellumtrove", "b.idml"}));
  EXPECT_FALSE(cl.version);
}

TEST(EntryTest, OtherArgumentsGiveANoticeAndSucceed) {
  const std::vector<std::string_view> args{"--sample"};
  std::ostringstream out;
  EXPECT_EQ(run(args, out), 0);
  EXPECT_NE(out.str().find("not built yet"), std::string::npos);
}

}  // namespace
}  // namespace vt::shell
