#pragma once
// The graphics backend a start may use, and its record `gpu.json` in the settings folder: a
// backend whose start never showed a frame is not simply tried again at the next start.
//
// The record moves through three writes per run, each through the atomic writer so that a crash
// during a write leaves the old record whole: "trying" the chosen backend at the start, the backend
// in use when the window exists (only when it differs), and "trying" null once the first frames
// were shown (and again at exit, which then writes nothing). A run killed before the third write
// leaves "trying" set, and the next start of the same version counts that backend as failed.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt::shell::gpu::backend {

enum class Backend : std::uint8_t { dx12 = 0, vulkan = 1, metal = 2, gl = 3 };

/// "Dx12", "Vulkan", "Metal", "Gl": the texts of the skip list and of the log's lists.
[[nodiscard]] std::string_view key(Backend b);
/// "DirectX 12", "Vulkan", "Metal", "OpenGL".
[[nodiscard]] std::string_view name(Backend b);
/// The backend's bit in a backend set: Vulkan 2, Metal 4, DirectX 12 8, OpenGL 16.
[[nodiscard]] std::uint32_t bit(Backend b);
/// "dx12", "vulkan", "metal", "gl".
[[nodiscard]] std::string_view stored_form(Backend b);
/// Exactly one of the keys, letter case included ("Gl" yes, "gl" no).
[[nodiscard]] std::optional<Backend> from_key(std::string_view text);
/// Exactly one of the stored forms.
[[nodiscard]] std::optional<Backend> from_stored(std::string_view text);

/// The backend identifiers the GPU layer reports; `none` and `browser_webgpu` map to no backend.
enum class LayerBackend : std::uint8_t { none, vulkan, metal, dx12, gl, browser_webgpu };
[[nodiscard]] std::optional<Backend> of(LayerBackend b);

/// The backends this build may try, in order of preference. The window draws through OpenGL 3.3
/// alone, so the Linux list is [Gl]; it is also the backend used when every one is skipped.
inline constexpr Backend k_platform_list[] = {Backend::gl};
inline constexpr Backend k_default_backend = Backend::gl;

/// "[Vulkan, Gl]".
[[nodiscard]] std::string list_text(std::span<const Backend> list);

/// The environment variable through which the user forces the backend; with it naming a backend
/// the start-up fallback is off.
inline constexpr std::string_view k_backend_variable = "VELLUMTROVE_GPU_BACKEND";
/// Whether a value of that variable names a non-empty set: comma-separated keys or stored forms,
/// any letter case, "opengl" and "gles" counting as OpenGL; unknown names add nothing.
[[nodiscard]] std::uint32_t backend_set_of(std::string_view value);

/// The content of gpu.json.
struct Record {
  std::string version;
  std::optional<Backend> trying;
  /// Oldest first, no repeats.
  std::vector<Backend> failed;
  friend bool operator==(const Record&, const Record&) = default;
};

/// The record is small; a larger file is no record.
inline constexpr std::size_t k_max_record_bytes = 64 * 1024;
/// Nesting deeper than the record's own (an object holding an array) is no record.
inline constexpr std::size_t k_max_record_depth = 4;

/// The record in `text`, or none: invalid JSON, a root that is not an object, a value of the wrong
/// type, a stored form outside the four, text past the byte cap. Missing keys take their empty
/// value; other keys are skipped; a repeated backend in "failed" counts once.
[[nodiscard]] std::optional<Record> parse_record(std::string_view text);
/// The record read from `path`; none for a file that is missing, unreadable, not a regular file,
/// past the byte cap or not a record.
[[nodiscard]] std::optional<Record> read_record(const std::filesystem::path& path);
/// The stored text: "version", "trying", "failed" in that order, two-space indent, no newline
/// after the closing brace. Refuses (naming the field) what `parse_record` would not read back.
[[nodiscard]] std::expected<std::string, std::string> record_text(const Record& record);
/// Creates the missing parent folders and replaces the file through the atomic writer. Gives the
/// error text of whichever step failed.
[[nodiscard]] std::optional<std::string> write(const std::filesystem::path& path, const Record& record);

/// The backends named in a skip list (the entries that are exactly a key), in list order.
[[nodiscard]] std::vector<Backend> skipped_backends(std::span<const std::string> skip_list);

/// The fallback state of one run. After `begin` it is only touched under the start-up state's
/// mutex (`Startup::with_fallback`).
class Fallback {
 public:
  /// Reads the record at `path` (none: no record, nothing written), chooses the backend, writes the
  /// new record and logs the decision. None when VELLUMTROVE_GPU_BACKEND names a backend.
  /// `platform` is this build's list; another is for tests of other lists.
  [[nodiscard]] static std::optional<Fallback> begin(const std::optional<std::filesystem::path>& path,
                                                     std::string_view running_version,
                                                     std::span<const Backend> skipped,
                                                     std::span<const Backend> platform = k_platform_list);

  /// The backend set the GPU layer may use.
  [[nodiscard]] std::uint32_t backends() const { return backends_; }
  [[nodiscard]] Backend started() const { return started_; }
  [[nodiscard]] std::optional<Backend> previous() const { return previous_; }
  [[nodiscard]] const Record& record() const { return record_; }

  /// The backend the GPU layer actually uses, once the window exists: saved when it is not the one
  /// being tried.
  void started_with(Backend b);
  /// Puts back a "trying" value (a relaunch that could not be started); saved when it changed.
  void retry(std::optional<Backend> b);
  /// Takes "trying" out, saving the record when there was one; gives the old value.
  std::optional<Backend> finished();
  /// The backend a relaunch could try next: the first of the platform list outside the backend
  /// set, the skipped backends and the failed ones.
  [[nodiscard]] std::optional<Backend> next_after(std::span<const Backend> skipped) const;
  /// The notice after a switch of backend; none when nothing was switched.
  [[nodiscard]] std::optional<std::string> status_line() const;
  /// Writes the record when there is a path; a failure is a warning and the state stays in memory.
  void save() const;

 private:
  Record record_;
  std::optional<std::filesystem::path> path_;
  std::uint32_t backends_ = 0;
  Backend started_ = k_default_backend;
  std::optional<Backend> previous_;
  std::vector<Backend> platform_;
};

}  // namespace vt::shell::gpu::backend
