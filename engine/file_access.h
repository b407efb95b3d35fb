#pragma once
// The file-access policy that confines automation (the control channel, scripts run from it) to
// granted folders. Every wrapper in engine/io.h asks it before touching a path. The policy of a
// thread is its `Scope` when one is set, else the process-wide policy when it was set, else none,
// and with none every path is allowed: the interface's own commands run unconfined.
//
// Paths are compared in resolved form (absolute, links followed): a path to something that does
// not exist yet resolves to its deepest existing folder plus the missing names, which may not hold
// "..", and a dangling link is never followed into. Containment is by whole components.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vt::engine {
class Session;
}

namespace vt::engine::file_access {

/// One granted folder.
struct Root {
  /// Absolute with links followed; paths are compared with it.
  std::filesystem::path resolved;
  /// As refusal messages show it.
  std::string shown;
  friend bool operator==(const Root&, const Root&) = default;
};

class AutomationRoots;
using Policy = std::shared_ptr<const AutomationRoots>;

/// An immutable policy, shared by reference count so that checks may run on any thread.
class AutomationRoots {
 public:
  AutomationRoots(std::vector<Root> read, std::vector<Root> write) : read_(std::move(read)), write_(std::move(write)) {}

  [[nodiscard]] const std::vector<Root>& read_roots() const noexcept { return read_; }
  [[nodiscard]] const std::vector<Root>& write_roots() const noexcept { return write_; }

  /// None when `path` may be read (or written), else the refusal text.
  [[nodiscard]] std::optional<std::string> check(const std::filesystem::path& path, bool write) const;
  /// The root of the needed kind that holds the resolved path, with that path; or the refusal.
  [[nodiscard]] std::expected<std::pair<std::filesystem::path, const Root*>, std::string> locate(
      const std::filesystem::path& path, bool write) const;

  /// The policy automation runs under: read and write roots alike, in this order: the folders of
  /// the session's documents that have a path, `$XDG_DATA_HOME/vellumtrove/automation` (made 0700
  /// when missing; `$HOME/.local/share` when the variable is unset or relative), the temporary
  /// folder, and the folders the user listed in "automationFolders". Folders that cannot be
  /// resolved are left out; repeated ones are kept once.
  [[nodiscard]] static Policy for_automation(const Session& session);
  /// The same from the documents' paths and the granted folders.
  [[nodiscard]] static Policy for_automation(std::span<const std::filesystem::path> document_paths,
                                             std::span<const std::filesystem::path> granted);

 private:
  std::vector<Root> read_;
  std::vector<Root> write_;
};

/// A root for `folder` resolved now, shown as given; none when it does not resolve to a folder.
[[nodiscard]] std::optional<Root> root_of(const std::filesystem::path& folder);

/// Sets the calling thread's policy for its lifetime, then restores the one before. An empty
/// policy set in a scope allows everything on the thread, whatever the process-wide policy.
class Scope {
 public:
  explicit Scope(Policy roots);
  /// A policy made when first asked for.
  struct Deferred {
    std::function<Policy()> make;
  };
  /// The policy `make` gives, made by the first `current()` in the scope, if any: work that never
  /// touches a path pays nothing for resolving the roots. An empty policy made allows nothing.
  explicit Scope(Deferred deferred);
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  bool had_ = false;
  Policy previous_;
  std::function<Policy()> previous_make_;
};

/// Sets the process-wide policy; false (and nothing changes) when it was set before.
bool set_process_policy(Policy roots);

/// The policy in force on this thread: its scope's, else the process-wide one, else none.
[[nodiscard]] Policy current();

/// None when allowed, else the refusal text.
[[nodiscard]] std::optional<std::string> check_read(const std::filesystem::path& path);
[[nodiscard]] std::optional<std::string> check_write(const std::filesystem::path& path);

/// The fully resolved absolute form of `path`, or the refusal text.
[[nodiscard]] std::expected<std::filesystem::path, std::string> resolve(const std::filesystem::path& path);

/// Whether the resolved `path` lies in (or is) the resolved `root`, component by component.
[[nodiscard]] bool inside(const std::filesystem::path& path, const std::filesystem::path& root);

}  // namespace vt::engine::file_access
