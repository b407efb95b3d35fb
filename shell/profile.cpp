#include "shell/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <expected>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "base/log.h"

namespace vt::shell::profile {
namespace {

constexpr std::string_view k_log_target = "vellumtrove::profile";
constexpr std::string_view k_display_name = "Pellam Layout";

std::optional<std::string> env(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// An empty or relative value would put the files wherever the program happened to start.
std::optional<Path> absolute_env(std::string_view name) {
  std::optional<std::string> value = env(name);
  if (!value || value->empty()) return std::nullopt;
  Path path(*value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

// The run isolation of the recovery copies belongs to the engine's recovery code; until this build
// has it, no run can be isolated and the session goes without recovery.
std::expected<Path, std::string> isolate_run(const Path&) {
  return std::unexpected(std::string("this build has no per-run recovery folders"));
}

}  // namespace

std::optional<Path> executable_dir() {
  std::string buffer(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::nullopt;
  buffer.resize(static_cast<std::size_t>(n));
  const Path dir = Path(buffer).parent_path();
  if (dir.empty()) return std::nullopt;
  return dir;
}

std::optional<Path> config_dir() { return config_dir_with(k_system_name, executable_dir()); }

std::optional<Path> config_dir_with(std::string_view system_name, const std::optional<Path>& program_dir) {
  // 1. The override, even empty; 2. else portable mode; 3. an empty candidate is no folder at all.
  std::optional<Path> candidate;
  if (std::optional<std::string> override_dir = env(k_config_dir_variable))
    candidate = Path(*override_dir);
  else if (program_dir)
    candidate = portable_dir(*program_dir);
  if (candidate) {
    if (candidate->empty()) return std::nullopt;
    return candidate;
  }
  // 4. The usual place.
  return usual_dir(system_name);
}

std::optional<Path> usual_dir(std::string_view system_name) {
  if (system_name == "macos") {
    if (std::optional<Path> home = absolute_env("HOME"))
      return *home / "Library/Application Support" / k_display_name;
    return std::nullopt;
  }
  if (system_name == "windows") {
    // Drive paths are not absolute to this system's path type, so only emptiness is judged.
    std::optional<std::string> appdata = env("APPDATA");
    if (!appdata || appdata->empty()) return std::nullopt;
    return Path(*appdata) / k_display_name;
  }
  if (std::optional<Path> xdg = absolute_env("XDG_CONFIG_HOME")) return *xdg / "vellumtrove";
  if (std::optional<Path> home = absolute_env("HOME")) return *home / ".config" / "vellumtrove";
  return std::nullopt;
}

std::optional<Path> marked_data_dir(const Path& program_dir) {
  // A trailing separator leaves an empty last component; the folder is the same without it.
  Path folder = program_dir.has_filename() ? program_dir : program_dir.parent_path();
  Path base = folder;
  const Path contents = folder.parent_path();
  const Path bundle = contents.parent_path();
  if (folder.filename() == "MacOS" && contents.filename() == "Contents" && bundle.extension() == ".app") {
    const Path beside = bundle.parent_path();
    if (!beside.empty()) base = beside;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(base / k_portable_marker, ec)) return std::nullopt;
  return base / k_portable_folder;
}

std::error_code create_private_dirs(const Path& dir) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return {};
  std::vector<Path> missing;
  for (Path p = dir; !p.empty(); p = p.parent_path()) {
    if (std::filesystem::exists(std::filesystem::symlink_status(p, ec))) break;
    missing.push_back(p);
    if (p == p.parent_path() || !p.has_relative_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // mkdir's mode is masked by the creation mask; 0700 less any mask is at most 0700, and the
    // owner's bits are set again so that a mask of 077 or more still leaves the folder usable.
    if (::mkdir(it->c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return {errno, std::system_category()};
    }
    ::chmod(it->c_str(), 0700);
  }
  if (!std::filesystem::is_directory(dir, ec))
    return ec ? ec : std::make_error_code(std::errc::not_a_directory);
  return {};
}

bool writable(const Path& dir) {
  if (create_private_dirs(dir)) return false;
  const Path test = dir / fmt::format(".write-test-{}", ::getpid());
  const int fd = ::open(test.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(test.c_str());
  return true;
}

std::optional<Path> portable_dir(const Path& program_dir) {
  std::optional<Path> marked = marked_data_dir(program_dir);
  if (marked && writable(*marked)) return marked;
  return std::nullopt;
}

std::optional<Path> unwritable_portable_dir() { return unwritable_portable_dir_with(executable_dir()); }

std::optional<Path> unwritable_portable_dir_with(const std::optional<Path>& program_dir) {
  if (env(k_config_dir_variable) || !program_dir) return std::nullopt;
  std::optional<Path> marked = marked_data_dir(*program_dir);
  if (marked && !writable(*marked)) return marked;
  return std::nullopt;
}

std::optional<Path> root_with(const std::optional<Path>& program_dir) {
  if (std::optional<std::string> override_dir = env(k_config_dir_variable)) return Path(*override_dir);
  if (program_dir) return portable_dir(*program_dir);
  return std::nullopt;
}

std::optional<Path> recovery_dir_with(const std::optional<Path>& root) {
  if (!root) {
    std::optional<Path> usual = usual_dir(k_system_name);
    if (!usual) return std::nullopt;
    return *usual / k_recovery_folder;
  }
  if (root->empty()) return std::nullopt;
  return *root / k_recovery_folder;
}

std::optional<Path> recovery_dir() {
  const std::optional<Path> base = recovery_dir_with(root_with(executable_dir()));
  if (!base) return std::nullopt;
  std::expected<Path, std::string> run = isolate_run(*base);
  if (!run) {
    base::log(base::LogLevel::warn, k_log_target,
              fmt::format("recovery is unavailable because this run cannot be isolated: {}", run.error()));
    return std::nullopt;
  }
  return *run;
}

}  // namespace vt::shell::profile
