#pragma once
// Opening PDF bytes with the reader, within fixed limits, and the reader's services that page
// rendering uses: page sizes, boxes and transforms, the catalog and its optional content, and a
// page run into a device of ours (device.h).
//
// Every call is total: input past the limits is refused before anything is parsed, and a failure
// inside the reader comes back as an error value. A Document owns its own reader context (and so
// its own resource cache and memory budget): use one Document from one thread at a time.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geom/affine.h"
#include "geom/rect.h"

namespace vt::pdf::read {

/// The largest PDF accepted, in bytes.
inline constexpr std::uint64_t kMaxInput = 536'870'912;
/// The reader's memory budget for one document, in bytes.
inline constexpr std::uint64_t kResourceLimit = 268'435'456;

struct OpenOptions {
  std::uint64_t max_input = kMaxInput;
  std::uint64_t resource_limit = kResourceLimit;
};

enum class OpenErrorKind : std::uint8_t { too_large, alloc, rejected, internal };

struct OpenError {
  OpenErrorKind kind = OpenErrorKind::internal;
  /// The limit, for too_large.
  std::uint64_t limit = 0;
  /// The reader's own description, for rejected.
  std::string reason;
  /// "PDF exceeds the {}-byte input limit", "PDF input could not be allocated",
  /// "PDF parser rejected the document: {}", "PDF parser failed internally".
  [[nodiscard]] std::string text() const;
  friend bool operator==(const OpenError&, const OpenError&) = default;
};

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct ObjRef {
  std::uint32_t num = 0, gen = 0;
  friend bool operator==(const ObjRef&, const ObjRef&) = default;
};

/// A page as the reader sees it. Boxes are in PDF user space; `crop` is the media box when the
/// page has none; the art, trim and bleed boxes are absent when the page dictionary lacks them.
struct PageInfo {
  /// The rendered size in points (32-bit, as the reader reports it).
  float width = 0, height = 0;
  /// User space to the rendered space: y downwards, one unit a point, rotation applied.
  geom::Affine ctm;
  geom::Rect media, crop;
  std::optional<geom::Rect> art, trim, bleed;
};

/// One optional-content group of the catalog's list.
struct Group {
  ObjRef ref;
  /// The Name string's bytes (a UTF-16 name with a byte order mark comes as UTF-8).
  std::string name;
};

struct OptionalContent {
  bool has_properties = false;  ///< the catalog has an OCProperties dictionary
  bool has_groups_array = false;
  std::size_t groups_array_length = 0;
  /// The OCGs entries that are references to dictionaries, in order.
  std::vector<Group> groups;
  bool has_default = false;  ///< OCProperties has a D dictionary
  bool base_state_off = false;
  std::vector<ObjRef> on, off;
};

/// Where an indirect object's text is: at a byte offset of the file (its "N G obj" header), or,
/// inside an object stream, only as the reader's own serialisation of the value.
struct ObjectSource {
  std::optional<std::uint64_t> offset;
  std::string text;
};

class Device;
class Cancel;
struct Budget;

class Document {
 public:
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

  [[nodiscard]] const SharedBytes& bytes() const { return bytes_; }
  /// None when the reader cannot count them.
  [[nodiscard]] std::optional<std::uint32_t> page_count() const;
  [[nodiscard]] std::optional<PageInfo> page(std::uint32_t index) const;
  /// The trailer's Root, when it is a reference to a dictionary.
  [[nodiscard]] std::optional<ObjRef> catalog() const;
  [[nodiscard]] std::optional<OptionalContent> optional_content() const;
  [[nodiscard]] std::optional<ObjectSource> object_source(std::uint32_t num) const;
  /// Runs the page's content (through its own transform) into `device`; false when the page
  /// cannot be loaded, the run was cancelled or failed.
  bool run(std::uint32_t index, Device& device, const Cancel* cancel = nullptr) const;
  /// The reader's heap use for this document now and at its highest, in bytes.
  [[nodiscard]] std::pair<std::size_t, std::size_t> memory() const;

  /// Frame-internal.
  [[nodiscard]] void* handle() const { return handle_; }

 private:
  friend std::expected<Document, OpenError> open_with_options(SharedBytes, std::optional<std::string_view>,
                                                              const OpenOptions&);
  Document(void* handle, SharedBytes bytes) : handle_(handle), bytes_(std::move(bytes)) {}
  void* handle_ = nullptr;
  SharedBytes bytes_;
};

/// `open_slice_with_options` with the default limits.
[[nodiscard]] std::expected<Document, OpenError> open_slice(std::span<const std::uint8_t> bytes,
                                                            std::optional<std::string_view> password = {});
/// Refuses input longer than `max_input` (too_large, reading none of it), copies the bytes into a
/// shared buffer (alloc) and opens them.
[[nodiscard]] std::expected<Document, OpenError> open_slice_with_options(std::span<const std::uint8_t> bytes,
                                                                         std::optional<std::string_view> password,
                                                                         const OpenOptions& options);
/// The same length check, then the reader opens the shared bytes with the password (absent: the
/// empty one) under `resource_limit`: its refusal is rejected, a fault internal.
[[nodiscard]] std::expected<Document, OpenError> open_with_options(SharedBytes bytes,
                                                                   std::optional<std::string_view> password,
                                                                   const OpenOptions& options);

}  // namespace vt::pdf::read
