/*
 * Decides whether a path may be read or written by resolving it and testing it against a list of
 * resolved root folders. check_read and check_write fetch the policy through current(), then
 * AutomationRoots::check runs locate, which calls resolve and inside. The policy comes from a
 * thread-local slot that Scope fills and restores, or from a process-wide value published through
 * an atomic state. for_automation builds the root list once, so a policy is a snapshot: documents
 * opened later do not widen it.
 */
#include "engine/file_access.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <system_error>
#include <utility>

#include <sys/stat.h>

#include <fmt/format.h>

#include "engine/session.h"

namespace vt::engine::file_access {
namespace fs = std::filesystem;

namespace {

std::string error_text(int error) { return std::generic_category().message(error); }

std::string cannot_resolve(const fs::path& path, int error) {
  return fmt::format("automation path rejected: cannot resolve {}: {}", path.string(), error_text(error));
}

std::expected<fs::path, int> real_path(const fs::path& path) {
  // With a null buffer realpath allocates the result itself, so it has to be released with free
  // once copied.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return std::unexpected(errno);
  fs::path out(resolved);
  std::free(resolved);
  return out;
}

/// Absolute against the current folder, repeated separators and "." dropped, ".." kept.
std::expected<fs::path, std::error_code> absolute_form(const fs::path& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return std::unexpected(ec);
  fs::path out;
  for (const fs::path& part : absolute) {
    // An empty part comes from a final separator. Dropping it matters to resolve: lstat on "link/"
    // would follow the link, and filename() would be empty. ".." stays because after a link it
    // means the parent of the link's target, which only realpath can tell.
    if (part.empty() || part == ".") continue;
    out /= part;
  }
  return out;
}

std::string joined(const std::vector<Root>& roots) {
  std::string out;
  for (const Root& r : roots) {
    if (!out.empty()) out += ", ";
    out += r.shown;
  }
  return out;
}

// `set` is separate from `roots` because a null policy inside a scope means unconfined, while no
// scope at all falls back to the process-wide policy.
struct Slot {
  bool set = false;
  Policy roots;
  /// A deferred scope's maker, run by the first `current()` inside it.
  std::function<Policy()> make;
};
// A thread started inside a scope does not inherit it; it begins with an unset slot.
thread_local Slot t_slot;

// Set once: 0 unset, 1 being set, 2 set. The value is written before 2 is published.
std::atomic<int> g_state{0};
Policy g_process;

}  // namespace

std::expected<fs::path, std::string> resolve(const fs::path& path) {
  // 1.
  if (path.empty()) return std::unexpected(std::string("automation path rejected: path is empty"));
  // 2.
  auto absolute = absolute_form(path);
  if (!absolute) {
    return std::unexpected(fmt::format("automation path rejected: cannot resolve {}: {}", path.string(),
                                       absolute.error().message()));
  }
  // 3.
  fs::path current = std::move(*absolute);
  std::deque<fs::path> missing;
  for (;;) {
    auto canonical = real_path(current);
    if (canonical) {
      fs::path out = std::move(*canonical);
      for (const fs::path& name : missing) out /= name;
      return out;
    }
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) {
      // Saved at once, since later calls may overwrite errno. Anything but ENOENT, such as ENOTDIR
      // for a path below a regular file, ends the search instead of stepping up.
      const int error = errno;
      if (error != ENOENT) return std::unexpected(cannot_resolve(path, error));
      const fs::path name = current.filename();
      if (name == "..") {
        return std::unexpected(fmt::format(
            "automation path rejected: parent traversal below a folder that doesn't exist: {}", path.string()));
      }
      // The parent of "/" is "/" itself, so without this stop the loop would never end.
      if (name.empty() || name == "." || !current.has_relative_path()) {
        return std::unexpected(cannot_resolve(path, ENOENT));
      }
      missing.push_front(name);
      current = current.parent_path();
      continue;
    }
    // The entry exists although realpath failed, so a link here has a target that cannot be
    // resolved. Treating it as a missing name would approve the link's own location while a write
    // could land at its target.
    if (S_ISLNK(st.st_mode)) {
      return std::unexpected(fmt::format("automation path rejected: a link that leads nowhere: {}", path.string()));
    }
    return std::unexpected(cannot_resolve(path, canonical.error()));
  }
}

bool inside(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (const fs::path& part : root) {
    // A root written with a final separator ends in an empty name.
    if (part.empty()) continue;
    // Comparing whole names keeps /data/ab out of the root /data/a, which a plain string prefix
    // would let in.
    if (p == path.end() || p->native() != part.native()) return false;
    ++p;
  }
  return true;
}

std::expected<std::pair<fs::path, const Root*>, std::string> AutomationRoots::locate(const fs::path& path,
                                                                                     bool write) const {
  const std::vector<Root>& roots = write ? write_ : read_;
  // Refused before resolve, so without any root the file system is not consulted.
  if (roots.empty()) {
    return std::unexpected(fmt::format("automation filesystem access is not granted: {} authority is absent: {}",
                                       write ? "write" : "read", path.string()));
  }
  auto resolved = resolve(path);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  for (const Root& root : roots) {
    // The first matching root in list order wins, even if a later one is nested deeper. The
    // pointer refers into this policy and is valid only while the policy lives.
    if (inside(*resolved, root.resolved)) return std::pair{std::move(*resolved), &root};
  }
  const char* kind = write ? "write" : "read";
  if (roots.size() == 1) {
    return std::unexpected(
        fmt::format("automation path rejected: outside the {} root {}: {}", kind, roots.front().shown, path.string()));
  }
  return std::unexpected(
      fmt::format("automation path rejected: outside the {} roots {}: {}", kind, joined(roots), path.string()));
}

std::optional<std::string> AutomationRoots::check(const fs::path& path, bool write) const {
  auto found = locate(path, write);
  if (!found) return std::move(found.error());
  return std::nullopt;
}

std::optional<Root> root_of(const fs::path& folder) {
  if (folder.empty()) return std::nullopt;
  auto resolved = real_path(folder);
  if (!resolved) return std::nullopt;
  std::error_code ec;
  // The error code overload reports failure as false, so an unreadable folder is simply not a
  // root.
  if (!fs::is_directory(*resolved, ec)) return std::nullopt;
  return Root{std::move(*resolved), folder.string()};
}

namespace {

std::optional<fs::path> automation_folder() {
  fs::path base;
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && fs::path(data).is_absolute()) {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home && fs::path(home).is_absolute()) {
    base = fs::path(home) / ".local" / "share";
  } else {
    return std::nullopt;
  }
  const fs::path folder = base / "vellumtrove" / "automation";
  std::error_code ec;
  // The error is not examined here: if the parent is still missing, the mkdir below fails and no
  // folder is returned.
  fs::create_directories(folder.parent_path(), ec);
  // Created owner-only so that other users cannot plant files scripts will read.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  return folder;
}

}  // namespace

Policy AutomationRoots::for_automation(std::span<const fs::path> document_paths, std::span<const fs::path> granted) {
  std::vector<fs::path> folders;
  for (const fs::path& p : document_paths) {
    auto absolute = absolute_form(p);
    if (absolute && absolute->has_parent_path()) folders.push_back(absolute->parent_path());
  }
  if (auto own = automation_folder()) folders.push_back(*own);
  std::error_code ec;
  if (fs::path temp = fs::temp_directory_path(ec); !ec) folders.push_back(std::move(temp));
  folders.insert(folders.end(), granted.begin(), granted.end());

  std::vector<Root> roots;
  for (const fs::path& folder : folders) {
    auto root = root_of(folder);
    if (!root) continue;
    bool seen = false;
    // Compared in resolved form, so two spellings of one folder make one root, shown as it was
    // first given.
    for (const Root& r : roots) seen = seen || r.resolved == root->resolved;
    if (!seen) roots.push_back(std::move(*root));
  }
  return std::make_shared<const AutomationRoots>(roots, roots);
}

Policy AutomationRoots::for_automation(const Session& session) {
  std::vector<fs::path> paths;
  for (const auto& state : session.documents()) {
    if (state->path) paths.push_back(*state->path);
  }
  const std::vector<fs::path> granted(session.prefs.automation_folders.begin(), session.prefs.automation_folders.end());
  return for_automation(paths, granted);
}

// The initialisers move the outer state out before the body overwrites the slot. Scopes must
// therefore end in reverse order, on the thread that made them.
Scope::Scope(Policy roots)
    : had_(t_slot.set), previous_(std::move(t_slot.roots)), previous_make_(std::move(t_slot.make)) {
  t_slot.set = true;
  t_slot.roots = std::move(roots);
  t_slot.make = nullptr;
}

// Delegating first saves the outer state and clears the slot; the maker is stored only afterwards.
Scope::Scope(Deferred deferred) : Scope(Policy{}) { t_slot.make = std::move(deferred.make); }

Scope::~Scope() {
  t_slot.set = had_;
  t_slot.roots = std::move(previous_);
  t_slot.make = std::move(previous_make_);
}

bool set_process_policy(Policy roots) {
  int expected = 0;
  // Only the caller that moves 0 to 1 may write g_process. Until 2 is stored, current() on other
  // threads still sees no process-wide policy.
  if (!g_state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) return false;
  g_process = std::move(roots);
  g_state.store(2, std::memory_order_release);
  return true;
}

Policy current() {
  if (t_slot.set) {
    if (t_slot.make) {
      // The maker leaves the slot before it runs, so it runs at most once and a nested current()
      // does not start it again. A null result becomes a policy without roots, which locate
      // refuses for every path.
      Policy made = std::exchange(t_slot.make, nullptr)();
      t_slot.roots = made ? std::move(made) : std::make_shared<const AutomationRoots>(std::vector<Root>{}, std::vector<Root>{});
    }
    return t_slot.roots;
  }
  // The acquire load pairs with the release store of 2, so g_process is complete here, and as it
  // is never written again it needs no lock.
  if (g_state.load(std::memory_order_acquire) == 2) return g_process;
  return nullptr;
}

std::optional<std::string> check_read(const fs::path& path) {
  // The local copy keeps the policy alive through the check.
  const Policy policy = current();
  return policy ? policy->check(path, false) : std::nullopt;
}

std::optional<std::string> check_write(const fs::path& path) {
  const Policy policy = current();
  return policy ? policy->check(path, true) : std::nullopt;
}

}  // namespace vt::engine::file_access
