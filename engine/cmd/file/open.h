#pragma once
// Bringing documents into the session: "file.open", "file.openBytes", "file.openRecent", the kind
// of a file told by its content, the `Document Fonts` folder beside a document, the GREP patterns
// that cannot compile, and the start screen's recent entry and preview.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "engine/command.h"
#include "engine/doc_state.h"
#include "images/image.h"

namespace vt::engine {
class FontScope;
}

namespace vt::engine::cmd::file::open {

/// The kinds of file the open commands tell apart.
enum class Kind : std::uint8_t { idml, indd, native, unknown };

/// An IDML package by its first bytes (`idml::is_idml` without a name): a ZIP whose first entry is
/// a stored `mimetype` holding the IDML media type.
[[nodiscard]] bool is_idml(std::span<const std::uint8_t> bytes);
/// An INDD document or template: its database signature, or a name ending ".indd" or ".indt"
/// (ASCII case ignored).
[[nodiscard]] bool is_indd(std::string_view name, std::span<const std::uint8_t> bytes);
/// A native package, or a legacy JSON document: "{" after ASCII white space other than vertical tab.
[[nodiscard]] bool is_native(std::span<const std::uint8_t> bytes);
/// The name's extension, ASCII lower-cased; empty without one or when it is not UTF-8.
[[nodiscard]] std::string extension(std::string_view name);
/// What a file is, first match: an IDML package (`idml::is_idml` with the name: the stored
/// `mimetype` first, or for a ".idml" name listed in the directory beside `designmap.xml`), native
/// content, INDD signature or name, the extension "vellumtrove"; otherwise unknown. A name never
/// makes a file IDML without its content.
[[nodiscard]] Kind recognise(std::string_view name, std::span<const std::uint8_t> bytes);

/// The fonts of a document's `Document Fonts` folder, loaded as a scope of their own.
struct DocumentFonts {
  /// Held by the document state; its release closes the scope. Null when nothing was loaded.
  std::shared_ptr<const FontScope> scope;
  std::size_t faces = 0;
  std::vector<std::string> warnings;
};

/// Loads the fonts of the `Document Fonts` folder beside `path` (a folder of that name in other
/// ASCII case when the exact one is missing) through the font database, every path it reads
/// passing the file-access policy; records the scope in the document.
/// The file at `path` as the disk holds it now (device, inode, size, modification time), links
/// followed; none when it cannot be examined.
[[nodiscard]] std::optional<DiskIdentity> disk_identity(const std::filesystem::path& path);

[[nodiscard]] DocumentFonts load_document_fonts(doc::Document& document, const std::filesystem::path& path);

/// {"path", "name", "exists"} of a recent file.
[[nodiscard]] base::json::Value recent_entry(std::string_view path);
/// A stored preview whose header gives a longer side or more pixels than these counts as none: the
/// program's own previews are 320 pixels, and an interlaced PNG is decoded whole.
inline constexpr std::uint32_t k_preview_max_side = 8192;
inline constexpr std::uint64_t k_preview_max_pixels = 4'000'000;
/// The most a preview's decode may allocate.
inline constexpr std::uint64_t k_preview_max_alloc = std::uint64_t{32} << 20;
/// The pixels a preview is shown in: the decode keeps no more than fits in it.
struct PreviewBox {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
/// The longest side a decode of an image of `full` pixels keeps to fit `box`: the longer side scaled
/// by the smaller of the two fits (never up), rounded up, at least 1.
[[nodiscard]] std::uint32_t preview_sample_side(images::PixelSize full, PreviewBox box) noexcept;
/// The preview a native file stores, decoded, sampled down to fit `box` when given; none on any
/// failure on the way or past the limits above.
[[nodiscard]] std::optional<images::RgbaImage> recent_preview(const std::filesystem::path& path,
                                                              std::optional<PreviewBox> box = std::nullopt);

/// "file.open" {path}.
[[nodiscard]] CmdResult file_open(Session& session, const base::json::Value& params);
/// "file.openBytes" {name, base64}.
[[nodiscard]] CmdResult file_open_bytes(Session& session, const base::json::Value& params);
/// "file.openRecent" {index}.
[[nodiscard]] CmdResult file_open_recent(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::file::open
