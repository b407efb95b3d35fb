#pragma once
// Running the reference tools that tests compare against. A test that needs a tool asserts on what it
// expected to read, so a missing tool fails the test rather than passing it.

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt::test_tools {

struct ToolRun {
  std::string out;
  int status = -1;  ///< the exit code; -1 when the command could not start or did not exit
};

/// Runs a shell command and collects its standard output.
inline ToolRun run_command(const std::string& command) {
  ToolRun r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
  const int status = ::pclose(pipe);
  r.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

/// The command's standard output; empty when it cannot start.
inline std::string command_output(const std::string& command) { return run_command(command).out; }

/// The lines of a text, without their line ends.
inline std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

/// One shell word, whatever the text holds.
inline std::string shell_quote(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

/// What a program run by Debian's Python prints, as lines: the first python3 on the PATH may lack
/// Debian's modules.
inline std::vector<std::string> python_lines(std::string_view program) {
  return lines_of(command_output("/usr/bin/python3 -W ignore -c " + shell_quote(program)));
}

/// Writes a ZIP of the entries (name, content) at `path` with Python's zipfile, compressed with
/// DEFLATE; whether it was written. The contents go through files, so they may be of any size.
inline bool python_zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string command = "/usr/bin/python3 -c " +
                        shell_quote("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                                    "for i in range(2, len(sys.argv), 2): z.write(sys.argv[i], sys.argv[i + 1])\n"
                                    "z.close()\n") +
                        " " + shell_quote(path);
  std::vector<std::string> files;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    files.push_back(path + ".part" + std::to_string(i));
    std::ofstream(files.back(), std::ios::binary) << entries[i].second;
    command += " " + shell_quote(files.back()) + " " + shell_quote(entries[i].first);
  }
  const bool written = run_command(command).status == 0;
  for (const std::string& f : files) std::remove(f.c_str());
  return written;
}

}  // namespace vt::test_tools
