#pragma once
// The benchmarks' packages written to temporary files, and Scribus opening one headless, timed by
// the wall clock around it (it runs in a process of its own).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vt::idml::bench {

/// The package written to a temporary file named by `tag`, removed with its unzipped folder when
/// the run ends.
inline std::string package_file(const std::vector<std::uint8_t>& bytes, std::string_view tag) {
  struct File {
    std::filesystem::path path;
    File(const std::vector<std::uint8_t>& bytes, std::string_view tag)
        : path(std::filesystem::temp_directory_path() / ("idml-bench-" + std::to_string(::getpid()) + std::string(tag) + ".idml")) {
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~File() {
      std::error_code ignored;
      std::filesystem::remove_all(path.string() + ".d", ignored);
      std::filesystem::remove_all(path.string() + ".scribus", ignored);
      std::filesystem::remove(path, ignored);
    }
  };
  static std::map<std::string, File, std::less<>> files;
  auto at = files.find(tag);
  if (at == files.end()) at = files.try_emplace(std::string(tag), bytes, tag).first;
  return at->second.path.string();
}

/// Scribus headless with a script that opens `file` (none: opens nothing), in the home `dir` of
/// its own.
inline void run_scribus(benchmark::State& state, const std::string& file, const std::string& dir) {
  std::filesystem::create_directories(dir);
  const std::string script = dir + "/open.py";
  std::ofstream(script) << "import sys\nimport scribus\nif len(sys.argv) > 1:\n    scribus.openDoc(sys.argv[1])\n"
                           "    scribus.closeDoc()\n";
  const std::string command = "HOME=" + dir + " XDG_CONFIG_HOME=" + dir + " XDG_RUNTIME_DIR=" + dir +
                              " xvfb-run -a scribus -g -ns -py " + script + " " + file + " >/dev/null 2>&1";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("scribus failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

}  // namespace vt::idml::bench
