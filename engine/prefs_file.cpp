#include "engine/prefs_file.h"

#include "base/json.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "format/atomic.h"
#include "format/linked_file.h"

namespace vt::engine {
namespace json = base::json;
namespace {

std::string too_long() { return fmt::format("the preferences are longer than {} bytes", k_max_prefs_file_bytes); }

/// At most k_max_prefs_file_bytes + 1 bytes, so a longer file is told apart without reading it all.
std::expected<std::string, std::string> read_capped(format::File& file, std::uint64_t& bytes_read) {
  std::string text;
  char buffer[64 * 1024];
  while (text.size() <= k_max_prefs_file_bytes) {
    const std::size_t want = std::min<std::uint64_t>(sizeof buffer, k_max_prefs_file_bytes + 1 - text.size());
    const ssize_t got = ::read(file.fd(), buffer, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(format::io_error(errno).message);
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    bytes_read += static_cast<std::uint64_t>(got);
  }
  return text;
}

/// The top-level key whose value alone fails the record as the whole text did; none when no one
/// key does (broken text, a repeated key, a rule across keys).
std::optional<std::string> refused_key(std::string_view text, const json::Error& whole) {
  auto tree = json::parse(text);
  if (!tree || !tree->is_object()) return std::nullopt;
  for (auto& [key, value] : tree->items()) {
    json::Value alone = json::Value::object();
    alone[key] = std::move(value);
    if (auto one = json::from_value<Prefs>(alone); !one && one.error() == whole) return key;
  }
  return std::nullopt;
}

/// Renames without replacing anything: a kept copy is the user's only record of those settings.
bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to, int& error) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  error = errno;
  if (error != EINVAL && error != ENOSYS) return false;
  // A file system without the flag: a hard link fails on a taken name as well.
  if (::link(from.c_str(), to.c_str()) != 0) {
    error = errno;
    return false;
  }
  if (::unlink(from.c_str()) != 0) {
    error = errno;
    ::unlink(to.c_str());
    return false;
  }
  return true;
}

}  // namespace

json::Result<Prefs> read_prefs_text(std::string_view text) {
  if (text.size() > k_max_prefs_file_bytes) return std::unexpected(json::Error{too_long()});
  // The parser refuses what the writer refuses: numbers past the double range and text that is not
  // UTF-8.
  auto prefs = json::read_text<Prefs>(text);
  if (!prefs) {
    if (std::optional<std::string> key = refused_key(text, prefs.error()))
      return std::unexpected(
          json::Error{fmt::format("the key `{}` was refused: {}", *key, prefs.error().message)});
    return prefs;
  }
  // Preferences "prefs.set" would refuse could never be changed again, whatever was asked.
  if (auto problem = prefs->check()) return std::unexpected(json::Error{std::move(*problem)});
  prefs->trim_recent_files();
  return prefs;
}

std::expected<std::string, std::string> prefs_text(const Prefs& prefs) {
  if (auto problem = unstorable_field(prefs)) return std::unexpected(std::move(*problem));
  if (auto problem = prefs.check()) return std::unexpected(std::move(*problem));
  std::string text = json::to_text(prefs, json::Style::pretty);
  if (text.size() > k_max_prefs_file_bytes) return std::unexpected(too_long());
  return text;
}

PrefsLoad load_prefs_file(const std::filesystem::path& path) {
  PrefsLoad load;
  auto file = format::open_regular_file(path);
  if (!file) {
    if (!file.error().refused && file.error().error.kind == format::IoErrorKind::not_found) return load;
    // Nothing was read and nothing moved: writing here would replace what the user has.
    load.problem = file.error().text();
    load.may_save = false;
    return load;
  }
  auto text = read_capped(*file, load.bytes_read);
  (void)file->close();
  std::string problem;
  if (text) {
    auto prefs = read_prefs_text(*text);
    if (prefs) {
      load.prefs = std::move(*prefs);
      return load;
    }
    problem = std::move(prefs.error().message);
  } else {
    problem = std::move(text.error());
  }
  load.problem = std::move(problem);
  int error = 0;
  for (int n = 1; n <= k_last_unreadable_prefs_copy; ++n) {
    std::filesystem::path aside = path;
    aside += n == 1 ? std::string(k_unreadable_suffix) : fmt::format("{}-{}", k_unreadable_suffix, n);
    if (rename_no_replace(path, aside, error)) {
      load.kept_aside = std::move(aside);
      return load;
    }
    if (error != EEXIST && error != ENOTEMPTY && error != EISDIR) break;
  }
  load.problem =
      fmt::format("{}; it could not be kept aside: {}", *load.problem, format::io_error(error).message);
  load.may_save = false;
  return load;
}

std::expected<void, std::string> save_prefs_file(const std::filesystem::path& path, const Prefs& prefs) {
  auto text = prefs_text(prefs);
  if (!text) return std::unexpected(std::move(text.error()));
  if (auto written = format::atomic_write(path, std::string_view(*text), format::NewFile::owner_only);
      !written)
    return std::unexpected(std::move(written.error().message));
  return {};
}

}  // namespace vt::engine
