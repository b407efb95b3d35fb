/*
 * Gives each running process its own locked folder under a recovery root, and moves the copies of
 * ended runs into it. run_dir makes the folder and keeps its lock and folder descriptors in a
 * process-wide list; relock and access later check against that list before a folder is used.
 * take_over tells an ended run by its lock being free, then moves its copies and clears its
 * folder. Folders that are no run of this process are covered by a second shared set, which
 * remembers the ids recorded for them.
 */
#include "engine/recovery/runs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/log.h"
#include "engine/doc_state.h"
#include "engine/recovery/entries.h"

namespace vt::engine::recovery {
namespace {

constexpr std::string_view k_log_target = "recovery";

// The open `lock` descriptor is what keeps the run claimed. `dir` pins the folder's identity, so
// relock can tell whether the path still leads to the same folder.
struct Run {
  Path root;
  Path folder;
  posix::Fd lock;
  posix::Fd dir;
};

// The mutex guards the list and the runs in it; a pointer from find_run may be used only while it
// is held.
struct Runs {
  std::mutex mutex;
  std::vector<std::unique_ptr<Run>> list;
};

Runs& runs() {
  static Runs* r = new Runs;  // never destroyed: the locks last until the process ends
  return *r;
}

// Pairs of a folder's canonical path and a copy's id, noted by Access::record for folders outside
// this process's own runs.
struct Written {
  std::mutex mutex;
  std::set<std::pair<std::string, std::uint64_t>> entries;
};

Written& written() {
  static Written* w = new Written;
  return *w;
}

// Counts the locks made by this process, so two markers with the same process id and clock reading
// still differ.
std::atomic<std::uint64_t> next_lock{0};

EngineError failed(const Path& path, std::string_view text) {
  return EngineError::message(fmt::format("{}: {}", path.string(), text));
}
EngineError failed(const Path& path, const posix::Error& e) { return failed(path, e.text); }

// validate_lock gives this one error for each of its failures, whichever step found the mismatch.
EngineError lock_lost(const Path& folder) {
  return EngineError::message(fmt::format("{}: this run no longer owns its recovery lock", folder.string()));
}

EngineError foreign_run(const Path& folder) {
  return EngineError::message(fmt::format(
      "{}: another running Pellam Layout keeps its recovery data here; choose another recovery folder",
      folder.string()));
}

// Compares the paths as written, without resolving them: a run is found only under the spelling
// that run_dir returned.
Run* find_run(std::vector<std::unique_ptr<Run>>& list, const Path& folder) {
  for (auto& run : list)
    if (run->folder == folder) return run.get();
  return nullptr;
}

// substr stops at the end of `s`, so a text shorter than the prefix just compares unequal.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool ends_with(std::string_view s, std::string_view suffix) {
  // The length is checked first because the subtraction would wrap for a shorter text.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

/// Names of the folder's entries; none when the folder or one of its entries cannot be read.
std::optional<std::vector<std::string>> entry_names(const Path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::vector<std::string> names;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return std::nullopt;
    names.push_back(it->path().filename().string());
  }
  // A failed step turns the iterator into the end iterator and so leaves the loop; without this
  // check a partial list would pass as complete.
  if (ec) return std::nullopt;
  return names;
}

}  // namespace

// Takes the extension without its dot. With "json", both "12.json" and "+12.json" give 12 and
// "007.json" gives 7, while ".json", "-1.json" and "++1.json" give none.
std::optional<std::uint64_t> entry_uid(std::string_view name, std::string_view extension) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.substr(dot + 1) != extension) return std::nullopt;
  std::string_view stem = name.substr(0, dot);
  if (!stem.empty() && stem.front() == '+') stem.remove_prefix(1);
  if (stem.empty() || !std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(stem.data(), stem.data() + stem.size(), value);
  // A number too large for 64 bits is refused here: "18446744073709551616.json", one past the
  // maximum, is no entry.
  if (ec != std::errc() || end != stem.data() + stem.size()) return std::nullopt;
  return value;
}

// A variable that is unset, empty or relative counts as missing, so the search moves on from
// XDG_CONFIG_HOME to HOME. With only HOME=/home/u set, the result is
// /home/u/.config/vellumtrove/Recovery.
std::optional<Path> default_dir() {
  const auto absolute = [](const char* name) -> std::optional<Path> {
    const char* value = std::getenv(name);
    if (!value || !*value || !Path(value).is_absolute()) return std::nullopt;
    return Path(value);
  };
  if (auto xdg = absolute("XDG_CONFIG_HOME")) return *xdg / "vellumtrove" / "Recovery";
  if (auto home = absolute("HOME")) return *home / ".config" / "vellumtrove" / "Recovery";
  return std::nullopt;
}

Outcome validate_recovery_dir(const Path& path) {
  // lstat looks at the path itself; a call that follows links would describe the target, and the
  // link test below could never match.
  auto meta = posix::lstat(path);
  if (!meta) return std::unexpected(failed(path, meta.error()));
  if (meta->is_link())
    return std::unexpected(
        EngineError::message(fmt::format("{} must not be a symbolic link or reparse point", path.string())));
  if (!meta->is_dir()) return std::unexpected(EngineError::message(fmt::format("{} is not a directory", path.string())));
  return {};
}

Outcome validate_private_dir(const Path& path) {
  if (auto valid = validate_recovery_dir(path); !valid) return valid;
  auto meta = posix::lstat(path);
  if (!meta) return std::unexpected(failed(path, meta.error()));
  // 022 are the write bits of group and others: a folder with mode 0755 passes, one with 0775 does
  // not.
  if (meta->uid != ::geteuid() || (meta->mode & 022) != 0)
    return std::unexpected(failed(path, "recovery folders must belong to this user and be writable by nobody else"));
  return {};
}

// True when this call made the folder, false when it was there already or another process made it
// first. An existing folder keeps its permission bits; callers that need it private check that
// separately.
Result<bool> secure_recovery_dir(const Path& path) {
  // 1.–2.
  if (auto meta = posix::lstat(path)) {
    if (auto valid = validate_recovery_dir(path); !valid) return std::unexpected(std::move(valid.error()));
    return false;
  } else if (meta.error().code != ENOENT) {
    return std::unexpected(failed(path, meta.error()));
  }
  // 3. Parents first, from the top, each 0700; one that exists already is fine.
  if (path.has_parent_path() && path.parent_path() != path) {
    std::vector<Path> missing;
    // Climbs from the parent to the first path that exists. For /a/b/c/d with only /a present it
    // collects /a/b/c and then /a/b; the reverse loop below makes /a/b first.
    for (Path p = path.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
      if (posix::lstat(p)) break;
      missing.push_back(p);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
      if (auto made = posix::make_dir(*it, 0700); !made && made.error().code != EEXIST)
        return std::unexpected(failed(*it, made.error()));
  }
  bool made_now = true;
  if (auto made = posix::make_dir(path, 0700); !made) {
    // EEXIST means the path appeared after the first look. It may be a link or a file, so the
    // check below decides whether it can be used.
    if (made.error().code != EEXIST) return std::unexpected(failed(path, made.error()));
    made_now = false;
  }
  // 4.
  if (auto valid = validate_recovery_dir(path); !valid) return std::unexpected(std::move(valid.error()));
  return made_now;
}

Outcome sync_recovery_dir(const Path& folder) {
  if (auto valid = validate_recovery_dir(folder); !valid) return valid;
  if (auto synced = posix::sync_dir(folder); !synced) return std::unexpected(failed(folder, synced.error()));
  return {};
}

// Resolves links and relative parts, so different spellings of one folder give one key. The folder
// must exist.
Result<Path> directory_key(const Path& folder) {
  std::error_code ec;
  Path key = std::filesystem::canonical(folder, ec);
  if (ec) return std::unexpected(failed(folder, ec.message()));
  return key;
}

// Equal spellings match even when the folder is missing. Otherwise both must resolve, and a
// failure on either side counts as different.
bool same_directory(const Path& a, const Path& b) {
  if (a == b) return true;
  auto ka = directory_key(a);
  auto kb = directory_key(b);
  return ka && kb && *ka == *kb;
}

// Creates the lock file and fills it, but does not lock it: callers must still call try_lock and
// then validate_lock. An existing lock file makes the exclusive creation fail, so a marker is
// never overwritten.
Result<posix::Fd> new_lock(const Path& folder) {
  // 1.
  auto dir = posix::open_dir(folder);
  if (!dir) return std::unexpected(failed(folder, dir.error()));
  auto fd = posix::create_exclusive(dir->get(), std::string(k_lock_name), 0600);
  if (!fd) return std::unexpected(failed(folder / k_lock_name, fd.error()));
  // 2.
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // A negative count would wrap to a huge number in the unsigned cast below.
  if (since.count() < 0) return std::unexpected(failed(folder / k_lock_name, "the clock is before 1970"));
  const auto nanos = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
  // Process id, counter and nanoseconds since 1970, for instance "4120:0:1700000000000000000".
  const std::string marker = fmt::format("{}:{}:{}", static_cast<std::uint32_t>(::getpid()), next_lock++, nanos);
  if (auto w = posix::write_all(fd->get(), marker); !w) return std::unexpected(failed(folder / k_lock_name, w.error()));
  if (auto s = posix::sync(fd->get()); !s) return std::unexpected(failed(folder / k_lock_name, s.error()));
  // 3.
  return std::move(*fd);
}

Result<std::string> lock_marker(int fd) {
  // Asks for one byte more than allowed, which tells a marker of exactly the maximum length from
  // one that is too long.
  auto head = posix::read_head(fd, k_max_marker_bytes + 1);
  if (!head) return std::unexpected(EngineError::message(head.error().text));
  if (head->size() > k_max_marker_bytes) return std::unexpected(EngineError::message("invalid recovery lock marker"));
  return std::move(*head);
}

// Proves that the lock file at the path is still the one behind `fd`. It compares three views, the
// path, a fresh open of it and the held descriptor, by device and inode and then by marker. The
// caller must already hold the lock on `fd`, since nothing here tests that.
Outcome validate_lock(const Path& folder, int fd) {
  const Path lock = folder / k_lock_name;
  // 1.
  auto first = posix::lstat(lock);
  if (!first || !first->is_regular()) return std::unexpected(lock_lost(folder));
  // 2.
  auto reopened = posix::open(lock, O_RDONLY | O_NOFOLLOW);
  if (!reopened) return std::unexpected(lock_lost(folder));
  // 3.
  auto held = posix::fstat(fd);
  auto fresh = posix::fstat(reopened->get());
  if (!held || !fresh || !held->same_file(*first) || !fresh->same_file(*first)) return std::unexpected(lock_lost(folder));
  // 4.
  auto a = lock_marker(fd);
  auto b = lock_marker(reopened->get());
  if (!a || !b || *a != *b) return std::unexpected(lock_lost(folder));
  // 5.
  auto again = posix::lstat(lock);
  // Looks at the path once more, so a file swapped in while the markers were read is noticed.
  if (!again || !again->is_regular() || !again->same_file(*first)) return std::unexpected(lock_lost(folder));
  return {};
}

// Returns the same folder for repeated calls with the same root. The mutex is held throughout, so
// two threads cannot make two folders for one root.
Result<Path> run_dir(const Path& root) {
  Runs& r = runs();
  const std::scoped_lock hold(r.mutex);
  // 1.
  for (const auto& run : r.list)
    if (run->root == root) return run->folder;
  // 2. Whoever can write the root can plant copies that are reopened at start-up.
  if (auto made = secure_recovery_dir(root); !made) return std::unexpected(std::move(made.error()));
  if (auto private_root = validate_private_dir(root); !private_root)
    return std::unexpected(std::move(private_root.error()));
  // 3.
  const auto pid = static_cast<std::uint32_t>(::getpid());
  for (std::size_t n = 0; n < k_run_attempts; ++n) {
    // The process id comes after the prefix, then the attempt: process 4120 tries "4120-0", then
    // "4120-1".
    const Path folder = root / fmt::format("{}{}-{}", k_run_prefix, pid, n);
    if (auto made = posix::make_dir(folder, 0700); !made) {
      // The name may be left from an ended process that had the same id; its folder is not touched
      // and the next number is tried.
      if (made.error().code == EEXIST) continue;
      return std::unexpected(failed(folder, made.error()));
    }
    const auto give_up = [&](EngineError e) -> Result<Path> {
      (void)::rmdir(folder.c_str());
      return std::unexpected(std::move(e));
    };
    if (auto valid = validate_recovery_dir(folder); !valid) return give_up(failed(folder, valid.error().text()));
    auto lock = new_lock(folder);
    if (!lock) return give_up(failed(folder, lock.error().text()));
    auto locked = posix::try_lock(lock->get());
    if (!locked) return give_up(failed(folder, locked.error()));
    // Between the creation of the lock file and this lock, another process in take_over may have
    // locked it as an ended run. That folder is left to it; if it has already removed the file,
    // validate_lock below fails.
    if (*locked == posix::Lock::held) continue;
    if (auto valid = validate_lock(folder, lock->get()); !valid) return give_up(std::move(valid.error()));
    // 5.
    auto dir = posix::open_dir(folder);
    if (!dir) return std::unexpected(failed(folder, dir.error()));
    // Both descriptors move into the list and stay open, which keeps the folder claimed after this
    // function returns.
    r.list.push_back(std::make_unique<Run>(Run{root, folder, std::move(*lock), std::move(*dir)}));
    return folder;
  }
  // 4.
  return std::unexpected(failed(root, "no free folder for this run"));
}

// False means that the folder is no run of this process, which is not an error. True means that
// the run's lock is in place, made anew if its file had vanished. It takes the list's mutex, so it
// must not be called with that mutex held.
Result<bool> relock(const Path& folder, bool just_created) {
  Runs& r = runs();
  const std::scoped_lock hold(r.mutex);
  // 1.
  Run* run = find_run(r.list, folder);
  if (!run) return false;
  // 2.
  if (auto valid = validate_private_dir(run->root); !valid) return std::unexpected(std::move(valid.error()));
  // 3.
  auto now = posix::lstat(folder);
  if (!now) return std::unexpected(failed(folder, now.error()));
  auto held = posix::fstat(run->dir.get());
  if (!held) return std::unexpected(failed(folder, held.error()));
  // A different folder at the same path is accepted only when the caller says it has just created
  // it.
  if (!now->same_file(*held) && !just_created)
    return std::unexpected(
        EngineError::message(fmt::format("{}: this run no longer owns its recovery folder", folder.string())));
  // 4.
  auto lock_meta = posix::lstat(folder / k_lock_name);
  // A lock file that is present must be the one this run holds. Only a missing one is replaced
  // below; a foreign one is an error.
  if (lock_meta) {
    if (auto valid = validate_lock(folder, run->lock.get()); !valid) return std::unexpected(std::move(valid.error()));
    return true;
  }
  if (lock_meta.error().code != ENOENT) return std::unexpected(failed(folder / k_lock_name, lock_meta.error()));
  auto lock = new_lock(folder);
  if (!lock) return std::unexpected(std::move(lock.error()));
  auto locked = posix::try_lock(lock->get());
  if (!locked) return std::unexpected(failed(folder, locked.error()));
  if (*locked == posix::Lock::held) return std::unexpected(failed(folder, posix::error_of(EWOULDBLOCK)));
  if (auto valid = validate_lock(folder, lock->get()); !valid) return std::unexpected(std::move(valid.error()));
  auto dir = posix::open_dir(folder);
  if (!dir) return std::unexpected(failed(folder, dir.error()));
  auto dir_meta = posix::fstat(dir->get());
  // Ties the new folder descriptor to the folder examined at the start, so a swap during the
  // repair is not adopted.
  if (!dir_meta || !dir_meta->same_file(*now))
    return std::unexpected(
        EngineError::message(fmt::format("{}: recovery folder changed while restoring its lock", folder.string())));
  if (auto valid = validate_lock(folder, lock->get()); !valid) return std::unexpected(std::move(valid.error()));
  // The run changes only after all checks have passed; an earlier return leaves the old
  // descriptors in place. The assignments close the old ones.
  run->lock = std::move(*lock);
  run->dir = std::move(*dir);
  return true;
}

// In its own run folder the process owns each id. Elsewhere it owns only those it recorded, so
// copies put there by others are not taken for its own.
bool Access::owns(std::uint64_t uid) const {
  if (own_run) return true;
  Written& w = written();
  const std::scoped_lock hold(w.mutex);
  return w.entries.contains({directory_key.string(), uid});
}

void Access::record(std::uint64_t uid) const {
  if (own_run) return;
  Written& w = written();
  const std::scoped_lock hold(w.mutex);
  w.entries.insert({directory_key.string(), uid});
}

// Erasing a pair that was never recorded does nothing, so own runs need no special case.
void Access::forget(std::uint64_t uid) const {
  Written& w = written();
  const std::scoped_lock hold(w.mutex);
  w.entries.erase({directory_key.string(), uid});
}

// Decides whether this process may use the folder and under which key. An own run passes through
// relock; another folder passes when it has no lock file or when the lock can be taken, which
// shows that its holder has ended.
Result<Access> access(const Path& folder, bool just_created) {
  // 1.
  auto own = relock(folder, just_created);
  if (!own) return std::unexpected(std::move(own.error()));
  // 2.
  if (!*own) {
    const Path lock = folder / k_lock_name;
    if (auto meta = posix::lstat(lock)) {
      // Something other than a regular file under the lock's name cannot be tested, so the folder
      // is treated as in use.
      if (!meta->is_regular()) return std::unexpected(foreign_run(folder));
      auto fd = posix::open(lock, O_RDWR | O_NOFOLLOW);
      if (!fd) return std::unexpected(failed(lock, fd.error()));
      auto locked = posix::try_lock(fd->get());
      if (!locked) return std::unexpected(failed(lock, locked.error()));
      if (*locked == posix::Lock::held) return std::unexpected(foreign_run(folder));
      // Granted: its holder has ended; closing the handle lets the lock go again.
    } else if (meta.error().code != ENOENT) {
      return std::unexpected(failed(lock, meta.error()));
    }
  }
  // 3.
  auto key = directory_key(folder);
  if (!key) return std::unexpected(std::move(key.error()));
  return Access{std::move(*key), *own};
}

std::optional<Path> run_root(const Path& run_folder) {
  Runs& r = runs();
  const std::scoped_lock hold(r.mutex);
  if (Run* run = find_run(r.list, run_folder)) return run->root;
  return std::nullopt;
}

bool in_recovery_root(const Path& folder) {
  // The roots are copied so that the path lookups below run without the mutex.
  std::vector<Path> roots;
  {
    Runs& r = runs();
    const std::scoped_lock hold(r.mutex);
    for (const auto& run : r.list) roots.push_back(run->root);
  }
  // A path with a trailing slash has an empty file name: "/r/x/" is read as name "x" in parent
  // "/r", the same as "/r/x".
  const Path name = folder.filename().empty() ? folder.parent_path().filename() : folder.filename();
  const Path parent = folder.filename().empty() ? folder.parent_path().parent_path() : folder.parent_path();
  for (const Path& root : roots) {
    if (same_directory(folder, root)) return true;
    // The prefix alone is enough here, so the run folders of other processes under a known root
    // count as well.
    if (starts_with(name.string(), k_run_prefix) && same_directory(parent, root)) return true;
  }
  return false;
}

// Moves each copy under a new id, because ids from different runs may be equal. A copy that cannot
// be moved stays behind with its sidecar; a sidecar that cannot be moved does not hold back its
// copy.
void move_entries(const Path& source, const Path& target) {
  for (const Entry& entry : document_entries(source)) {
    const std::uint64_t uid = new_uid();
    const EntryFiles to = files(target, uid);
    // The rename refuses an existing target, so a copy already in the target folder is not
    // replaced.
    if (!posix::rename_at(AT_FDCWD, (source / entry.document).string(), AT_FDCWD, to.document.string(), false)) continue;
    (void)posix::rename_at(AT_FDCWD, (source / entry.sidecar()).string(), AT_FDCWD, to.sidecar.string(), false);
  }
}

// Removes a run folder only if it holds nothing but the lock file, sidecars and staging files. The
// names are sorted out before the first deletion, so a copy that could not be moved, or an unknown
// file, leaves the whole folder as it was.
void remove_emptied(const Path& folder) {
  // 1.
  const std::optional<std::vector<std::string>> names = entry_names(folder);
  if (!names) return;
  // 2.
  std::vector<std::string> leftovers;
  for (const std::string& name : *names) {
    if (name == k_lock_name) continue;
    const bool stray_sidecar = entry_uid(name, "json").has_value();
    const bool staging = starts_with(name, k_staging_prefix) && ends_with(name, k_staging_suffix);
    if (!stray_sidecar && !staging) return;
    leftovers.push_back(name);
  }
  // 3.
  std::error_code ec;
  for (const std::string& name : leftovers) std::filesystem::remove(folder / name, ec);
  // The lock file goes last, so the folder stays claimed while the leftovers are deleted.
  std::filesystem::remove(folder / k_lock_name, ec);
  (void)::rmdir(folder.c_str());
}

// Gathers into this run's folder the copies that lie directly in the root and then those of ended
// runs beside it. A folder that is no run of this process has no root, and nothing happens.
void take_over(const Path& run_folder) {
  // 1.
  const std::optional<Path> root = run_root(run_folder);
  if (!root) return;
  // 2.
  move_entries(*root, run_folder);
  // 3.
  const std::optional<std::vector<std::string>> names = [&]() -> std::optional<std::vector<std::string>> {
    std::error_code ec;
    std::filesystem::directory_iterator it(*root, ec);
    if (ec) return std::nullopt;
    std::vector<std::string> out;
    // The names are collected before anything moves, since remove_emptied deletes folders from the
    // directory being listed.
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      out.push_back(it->path().filename().string());
    }
    return out;
  }();
  if (!names) return;
  for (const std::string& name : *names) {
    const Path entry = *root / name;
    if (entry == run_folder || name == run_folder.filename().string() || !starts_with(name, k_run_prefix)) continue;
    // Someone else's folder, or one others may write to, may hold planted copies.
    if (!validate_private_dir(entry)) continue;
    const Path lock = entry / k_lock_name;
    auto meta = posix::lstat(lock);
    // A run folder without a regular lock file cannot be shown to have ended, so it is passed
    // over.
    if (!meta || !meta->is_regular()) continue;
    auto fd = posix::open(lock, O_RDWR | O_NOFOLLOW);
    if (!fd) continue;
    auto locked = posix::try_lock(fd->get());
    // The run is still going; that is normal and not logged, unlike the problems below.
    if (locked && *locked == posix::Lock::held) continue;
    std::string problem;
    if (!locked) {
      problem = locked.error().text;
    } else if (auto valid = validate_lock(entry, fd->get()); !valid) {
      problem = valid.error().text();
    } else {
      // `fd` keeps the ended run's lock during the move and the clean-up, so another process
      // starting now finds it held and skips the folder.
      move_entries(entry, run_folder);
      remove_emptied(entry);
      continue;
    }
    base::log(base::LogLevel::warn, k_log_target,
              fmt::format("recovery data in {} is left there: {}", entry.string(), problem));
  }
}

// A read error fails the whole call instead of returning a partial set, in which a taken id would
// look free.
Result<std::set<std::uint64_t>> occupied_uids(const Path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return std::unexpected(failed(folder, ec.message()));
  std::set<std::uint64_t> out;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return std::unexpected(failed(folder, ec.message()));
    const std::string name = it->path().filename().string();
    if (auto uid = entry_uid(name, "vellumtrove")) out.insert(*uid);
    else if (auto sidecar = entry_uid(name, "json")) out.insert(*sidecar);
  }
  if (ec) return std::unexpected(failed(folder, ec.message()));
  return out;
}

Outcome reserve_uid(DocState& state, std::set<std::uint64_t>& in_use) {
  // One more try than there are taken ids: with {3, 5} in use, three different candidates must
  // include a free one.
  const std::size_t attempts = in_use.size() + 1;
  for (std::size_t i = 0; i < attempts; ++i) {
    // A successful insert both tests and claims the id, so the next document checked against the
    // same set cannot get it.
    if (in_use.insert(state.uid).second) return {};
    state.uid = new_uid();
  }
  return std::unexpected(EngineError::message("no free recovery document uid"));
}

// Names made here carry no "+", although entry_uid accepts one: id 7 gives "7.vellumtrove" and
// "7.json".
EntryFiles files(const Path& folder, std::uint64_t uid) {
  return EntryFiles{folder / fmt::format("{}.vellumtrove", uid), folder / fmt::format("{}.json", uid)};
}

}  // namespace vt::engine::recovery
