#pragma once
// The guarded writer of "file.package" and "links.copyTo": every file they write lands inside the
// folder the user chose, through a temporary file beside it that an atomic rename puts in place.
// The checks by name give the messages; the folders are entered by descriptor (`openat` with
// O_NOFOLLOW from the root opened once) and the descriptor walk is repeated before the rename, so
// that a folder swapped for a symbolic link meanwhile cannot redirect a write. Nothing is flushed.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_error.h"
#include "format/file.h"

namespace vt::engine::cmd::package {

namespace fs = std::filesystem;

/// The plain-message error "{path}: {text}" (the path's invalid UTF-8 replaced by U+FFFD).
[[nodiscard]] EngineError path_error(const fs::path& path, std::string_view text);

/// Makes sure `path` is a folder reached without a final symbolic link, creating it and its missing
/// ancestors; with `ancestor`, a symbolic link to a folder passes.
[[nodiscard]] std::expected<void, EngineError> ensure_real_directory(const fs::path& path, bool ancestor);

/// Whether the stem is one of Windows' device names, under compatibility caseless matching.
[[nodiscard]] bool is_reserved_windows_name(std::string_view stem);
/// A file name made from document text: the last piece after a separator, trimmed, forbidden and
/// control characters made "_", cut at 200 bytes on a character boundary, device names prefixed
/// with "_"; `fallback` (unchanged) when nothing usable is left.
[[nodiscard]] std::string safe_component(std::string_view text, std::string_view fallback);
/// `name`, or "{stem} {n}{ext}" from n = 2, not in `taken` under canonical caseless matching;
/// appended to `taken`.
[[nodiscard]] std::string unique_name(std::string_view name, std::vector<std::string>& taken);
/// `dir` / "{stem}.{ext}", or the invalid-parameters error of "file.package" when that is not
/// directly in `dir`.
[[nodiscard]] std::expected<fs::path, EngineError> package_output_path(const fs::path& dir, std::string_view stem,
                                                                       std::string_view ext);

using Fd = format::File;

/// A temporary file in a folder held by descriptor; removed when dropped unless it was renamed
/// over its target.
class TempFile {
 public:
  TempFile(Fd dir, Fd file, std::string name, fs::path target) noexcept
      : dir_(std::move(dir)), file_(std::move(file)), name_(std::move(name)), target_(std::move(target)) {}
  TempFile(TempFile&&) noexcept = default;
  TempFile& operator=(TempFile&&) = delete;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();
  [[nodiscard]] int fd() const noexcept { return file_.fd(); }
  [[nodiscard]] int dir_fd() const noexcept { return dir_.fd(); }
  [[nodiscard]] const std::string& name() const noexcept { return name_; }
  [[nodiscard]] std::expected<void, EngineError> write_all(std::span<const std::uint8_t> bytes);

 private:
  friend class OutputRoot;
  Fd dir_;
  Fd file_;
  std::string name_;
  fs::path target_;
  bool placed_ = false;
};

class OutputRoot {
 public:
  /// The write-access check on `dir`, `ensure_real_directory`, its resolution and the root's
  /// descriptor.
  [[nodiscard]] static std::expected<OutputRoot, EngineError> make(const fs::path& dir);

  [[nodiscard]] const fs::path& requested() const noexcept { return requested_; }
  [[nodiscard]] const fs::path& resolved() const noexcept { return resolved_; }

  /// The requested folder joined with one component.
  [[nodiscard]] std::expected<fs::path, EngineError> child(std::string_view name) const;
  /// The folder exists as a real folder inside the root (created when missing).
  [[nodiscard]] std::expected<void, EngineError> validate_directory(const fs::path& dir) const;
  /// Whether a regular file is at `file`; refuses links, folders and devices there.
  [[nodiscard]] std::expected<bool, EngineError> validate_file_entry(const fs::path& file) const;
  /// A new temporary file beside `file`, given `mode` when `keep_mode`.
  [[nodiscard]] std::expected<TempFile, EngineError> temporary_file(const fs::path& file, bool keep_mode,
                                                                    unsigned mode) const;
  /// Checks `file` again and renames the temporary over it.
  [[nodiscard]] std::expected<void, EngineError> place(TempFile& temp, const fs::path& file) const;
  /// `bytes` written as `file`, keeping the permission bits of a file it replaces.
  [[nodiscard]] std::expected<void, EngineError> write(const fs::path& file, std::span<const std::uint8_t> bytes) const;

 private:
  OutputRoot(fs::path requested, fs::path resolved, Fd root) noexcept
      : requested_(std::move(requested)), resolved_(std::move(resolved)), root_(std::move(root)) {}
  /// The folder's descriptor, reached from the root one component at a time without following a
  /// link; missing folders made when `create`.
  [[nodiscard]] std::expected<Fd, EngineError> open_dir(const fs::path& dir, bool create) const;
  /// The folder's descriptor after the name checks of `validate_file_entry`, with what is at the
  /// file's name (true: a regular file).
  [[nodiscard]] std::expected<std::pair<Fd, bool>, EngineError> entry(const fs::path& file) const;

  fs::path requested_;
  fs::path resolved_;
  Fd root_;
};

}  // namespace vt::engine::cmd::package
