#include "engine/prefs_file.h"

#include "base/json.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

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

}  // namespace

json::Result<Prefs> read_prefs_text(std::string_view text) {
  if (text.size() > k_max_prefs_file_bytes) return std::unexpected(json::Error{too_long()});
  // The parser refuses what the writer refuses: numbers past the double range and text that is not
  // UTF-8.
  auto prefs = json::read_text<Prefs>(text);
  if (!prefs) return prefs;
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
  std::filesystem::path aside = path;
  aside += std::string(k_unreadable_suffix);
  std::error_code ec;
  std::filesystem::rename(path, aside, ec);
  if (ec) {
    load.problem = fmt::format("{}; it could not be kept aside: {}", *load.problem, ec.message());
    load.may_save = false;
  } else {
    load.kept_aside = std::move(aside);
  }
  return load;
}

std::expected<void, std::string> save_prefs_file(const std::filesystem::path& path, const Prefs& prefs) {
  auto text = prefs_text(prefs);
  if (!text) return std::unexpected(std::move(text.error()));
  if (auto written = format::atomic_write(path, std::string_view(*text)); !written)
    return std::unexpected(std::move(written.error().message));
  return {};
}

}  // namespace vt::engine
