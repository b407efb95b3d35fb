/*
 * Lists the copies in a recovery folder by id and reads their files back within fixed limits. A
 * listing comes only after the folder has passed its check and relock. Sidecar reads go through
 * read_regular and then parse_sidecar, and a failure in either ends as an empty object, so callers
 * need no separate error path.
 */
#include "engine/recovery/entries.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <sys/stat.h>
#include <cerrno>
#include <system_error>

#include "base/json.h"
#include "engine/recovery/runs.h"

namespace vt::engine::recovery {
namespace json = base::json;

// The extension is 11 characters without its dot, so "+7.vellumtrove" keeps "+7." and becomes
// "+7.json".
std::string Entry::sidecar() const { return document.substr(0, document.size() - 11) + "json"; }

std::vector<Entry> document_entries(const std::filesystem::path& folder) {
  // Only an error from relock empties the list; its plain false, for a folder that is no run of
  // this process, still lists.
  if (!validate_recovery_dir(folder) || !relock(folder, false)) return {};
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return {};
  std::vector<Entry> out;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (auto uid = entry_uid(name, "vellumtrove")) out.push_back(Entry{*uid, std::move(name)});
  }
  std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.uid < b.uid; });
  return out;
}

json::Value parse_sidecar(std::string_view text) {
  json::ParseOptions options;
  options.max_depth = k_max_sidecar_depth;
  auto parsed = json::parse(text, options);
  if (!parsed || !parsed->is_object()) return json::Value::object();
  return std::move(*parsed);
}

bool is_written_sidecar(const json::Value& sidecar) {
  // With exactly three members, finding the three names below also rules out a fourth key.
  if (!sidecar.is_object() || sidecar.size() != 3) return false;
  const auto path = sidecar.find("path");
  const auto saved = sidecar.find("saved");
  const auto title = sidecar.find("title");
  return path != sidecar.end() && (path->is_string() || path->is_null()) && saved != sidecar.end() &&
         saved->is_number_unsigned() && title != sidecar.end() && title->is_string();
}

json::Value read_sidecar(const std::filesystem::path& path) {
  auto text = read_regular(path, k_max_sidecar_bytes);
  if (!text) return json::Value::object();
  return parse_sidecar(*text);
}

posix::Result<std::string> read_regular(const std::filesystem::path& path, std::uint64_t cap) {
  // O_NONBLOCK lets the open of a pipe without a writer return at once, so the kind check below
  // can refuse it.
  auto fd = posix::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (!fd) return std::unexpected(fd.error());
  auto meta = posix::fstat(fd->get());
  if (!meta) return std::unexpected(meta.error());
  if (!meta->is_regular()) return std::unexpected(posix::Error{EINVAL, "not a regular file"});
  // Meta carries no size, so the descriptor is queried again.
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return std::unexpected(posix::error_of(errno));
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > cap)
    return std::unexpected(posix::Error{EFBIG, "the file is larger than a recovery copy may be"});
  // The size was read first: a file that grows meanwhile is cut there, never read past the cap.
  auto head = posix::read_head(fd->get(), static_cast<std::size_t>(st.st_size));
  if (!head) return std::unexpected(head.error());
  return std::move(*head);
}

}  // namespace vt::engine::recovery
