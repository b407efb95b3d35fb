#pragma once
// Layers (optional-content groups) of placed PDFs: listing them, and PDF bytes in which exactly
// the chosen layers are off, made by appending an incremental update that replaces the catalog
// with a copy whose default optional-content configuration is changed. The page content is
// never touched. Our own readers of the file's cross-reference sections and dictionaries work on
// the bytes as they stand; each is bounded (limits below) and reports only absence.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/shared.h"
#include "doc/asset.h"
#include "pdfread/read.h"
#include "pdfread/syntax.h"

namespace vt::render {

/// "startxref" is sought in the file's last bytes.
inline constexpr std::size_t kStartxrefWindow = 1024;
/// A cross-reference section with its trailer, and a dictionary's text.
using pdf::syntax::kMaxDictEntries;
using pdf::syntax::kMaxSections;
using pdf::syntax::kMaxSubsectionEntries;
using pdf::syntax::kMaxSubsections;
using pdf::syntax::kSectionWindow;

struct PdfLayer {
  std::string name;
  bool visible = false;
  friend bool operator==(const PdfLayer&, const PdfLayer&) = default;
};

struct LayerRecord {
  pdf::read::ObjRef ref;
  std::string name;  ///< UTF-8, ill-formed sequences replaced
  bool visible = false;
};

/// Names and default visibility in group order; empty when unreadable or without groups.
[[nodiscard]] std::vector<PdfLayer> pdf_layers(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::vector<LayerRecord> ocgs(const pdf::read::Document& doc);
/// A non-empty OCGs array, or a D with a non-empty ON or OFF array.
[[nodiscard]] bool has_optional_content(const pdf::read::Document& doc);

/// The input followed by an update in which exactly the groups named in `hidden` are off and all
/// others on; none when that cannot be done safely (over the input limit, no groups, no usable
/// "startxref", an unreadable, looping or over-long chain of sections, encryption or a hybrid
/// cross-reference anywhere in the chain, an unusable catalog or Size, a dictionary that cannot
/// be walked, or a result in which the reader does not see exactly that state).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> pdf_hide_layers(std::span<const std::uint8_t> bytes,
                                                                       const std::vector<std::string>& hidden);

/// The shared readers of the file's own syntax.
using pdf::syntax::dict_value;
using pdf::syntax::has_non_null_entry;
using pdf::syntax::patch_dict;
using pdf::syntax::trailer_at;

using SharedBytes = base::Shared<doc::Bytes>;

/// Patched copies kept per source buffer and hidden-name list, least recently used first out once
/// they hold more than their byte bound. Patching runs outside the lock, so a slow patch never
/// holds up other placements; two threads that miss the same key both patch, and the first
/// result stored is kept.
class LayeredCache {
 public:
  using Patch = std::function<std::optional<doc::Bytes>(std::span<const std::uint8_t>, const std::vector<std::string>&)>;
  /// The process cache's bound.
  static constexpr std::size_t kMaxBytes = std::size_t{1} << 30;
  /// What an entry costs beyond its buffers.
  static constexpr std::size_t kEntryOverhead = 256;

  LayeredCache(std::size_t max_bytes, Patch patch);
  [[nodiscard]] std::optional<SharedBytes> get(const SharedBytes& source, const std::vector<std::string>& hidden);
  [[nodiscard]] std::size_t bytes() const;
  [[nodiscard]] std::size_t size() const;
  [[nodiscard]] std::size_t capacity() const { return max_bytes_; }

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
  std::size_t max_bytes_;
};

/// The process-wide cache, bounded by LayeredCache::kMaxBytes, patching with pdf_hide_layers.
[[nodiscard]] LayeredCache& layered_cache();
/// `pdf_hide_layers` of the source through the process cache.
[[nodiscard]] std::optional<SharedBytes> layered(const SharedBytes& source, const std::vector<std::string>& hidden);

/// What a placement with a layer override draws: the patched bytes; the source itself when the
/// PDF has no optional content (a relinked file, say); and, when a layered PDF cannot be patched
/// (encrypted, hybrid), the source with a warning logged under "vellumtrove_render::pdf_layers".
[[nodiscard]] SharedBytes placed_pdf_bytes(const SharedBytes& source, const std::vector<std::string>& hidden);

}  // namespace vt::render
