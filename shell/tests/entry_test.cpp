#include "shell/entry.h"

#include <sstream>

#include <gtest/gtest.h>

#include "base/log.h"
#include "shell/tests/temp_env.h"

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
  EXPECT_EQ(cl.control_ports, (std::vector<std::optional<std::string>>{"9000"}));
  EXPECT_EQ(cl.gpu_skip, (std::vector<std::string>{"Intel", "AMD"}));
  EXPECT_EQ(cl.paths, (std::vector<std::string>{"a.vellumtrove", "b.idml"}));
  EXPECT_FALSE(cl.version);
  // The last skip argument wins, even an empty one; its pieces are trimmed.
  const std::vector<std::string_view> twice{"--gpu-skip=A", "--gpu-skip= B , C"};
  EXPECT_EQ(parse_command_line(twice).gpu_skip, (std::vector<std::string>{"B", "C"}));
  const std::vector<std::string_view> emptied{"--gpu-skip=A", "--gpu-skip= ,"};
  EXPECT_TRUE(parse_command_line(emptied).gpu_skip.empty());
  EXPECT_TRUE(parse_command_line(emptied).paths.empty());
}

TEST(EntryTest, ControlPortFromTheVariableAndTheCommandLine) {
  struct Case {
    std::optional<std::string> variable;
    std::vector<std::string_view> args;
    std::optional<std::uint16_t> port;
    std::size_t warnings;
  };
  const Case cases[] = {
      {std::nullopt, {}, 7984, 0},
      {"", {}, 7984, 0},
      {"\xff", {}, 7984, 0},
      {" 9001 ", {}, 9001, 0},
      {"letters", {}, std::nullopt, 1},
      {"letters", {"--control", "9000"}, 9000, 1},
      {std::nullopt, {"--control", "9000", "--control"}, std::nullopt, 0},
      {std::nullopt, {"--control", "--sample"}, std::nullopt, 1},
      {std::nullopt, {"--control", "x", "--control", "0"}, 0, 1},
      {std::nullopt, {"--control", "x", "--version", "--control", "y"}, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    testing::ScopedEnv env({{"VELLUMTROVE_CONTROL_PORT", c.variable}});
    base::ScopedLogCapture capture;
    const CommandLine cl = parse_command_line(c.args);
    EXPECT_EQ(control_port(cl), c.port) << c.variable.value_or("(unset)") << " " << c.args.size();
    EXPECT_EQ(capture.records().size(), c.warnings);
    EXPECT_FALSE(cl.sample);
  }
}

}  // namespace
}  // namespace vt::shell
