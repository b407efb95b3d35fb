#pragma once
// The host services the shell hands to the main-window object. The desktop shell leaves the
// file-picking service, the download service and the delivered-files list absent; a host with its
// own file picker (a browser, say) fills them.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vt::app_ui {

/// A file a host's own picker delivered: its display name and bytes, the kind of file asked for
/// ("open", "place", "drop", "swatches", "shortcuts", "styles", "styles:paragraph", ...) and the
/// document that was active when it was asked for.
struct DeliveredFile {
  std::string name;
  std::vector<std::byte> bytes;
  std::string kind = "open";
  std::optional<std::uint64_t> document;
};

/// The files a host delivered, shared with the host's thread; take them under `mutex`.
struct DeliveredFiles {
  std::mutex mutex;
  std::vector<DeliveredFile> files;
};

/// What the host lets the user pick (the extensions, without points) and what it is for: the kind
/// of file and the document active when asking, both handed back with the delivered file.
struct PickRequest {
  std::vector<std::string> extensions;
  bool multiple = false;
  std::string kind;
  std::optional<std::uint64_t> document;
};

struct Services {
  /// The bytes of a file, or the reason they cannot be had.
  std::function<std::expected<std::vector<std::byte>, std::string>(const std::string& path)> read_file;
  /// Writes through the atomic file writer: the file is replaced only once completely written.
  std::function<std::expected<void, std::string>(const std::string& path, const std::vector<std::byte>& bytes)>
      write_file;
  /// Asks the host's picker; the files arrive later in `delivered`.
  std::optional<std::function<void(const PickRequest&)>> pick_files;
  /// Offers bytes to the user as a download under a file name.
  std::optional<std::function<void(const std::string& name, const std::vector<std::byte>& bytes)>> download;
  /// The system clipboard's text, none when it holds none.
  std::function<std::optional<std::string>()> read_clipboard;
  std::shared_ptr<DeliveredFiles> delivered;
};

/// The services with the file reader and writer asking the thread's file-access policy first
/// (engine/file_access.h), refusing with its text: while a control request is served, what it
/// reaches through them is confined like the engine's own file commands. Absent ones stay absent.
[[nodiscard]] Services confine(Services services);

}  // namespace vt::app_ui
