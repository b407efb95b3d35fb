#pragma once
// One record of a data table put into the layout: text placeholders and typed "<<field>>" markers
// become the record's values, image placeholders placed images, QR placeholders QR artwork, and
// hyperlink placeholders links. The preview fills a copy of the template; the merge fills the
// output's own items for the first record and fresh copies of the template's items for the others.
//
// Nothing here fails: every problem becomes a warning and the rest of the record is filled.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/shared.h"
#include "doc/document.h"

namespace vt::engine::cmd::datamerge::fill {

/// Which object of the document being filled stands for each object of the template.
struct Maps {
  std::map<doc::ItemId, doc::ItemId> items;
  std::map<doc::StoryId, doc::StoryId> stories;
};

struct MissingImage {
  std::uint32_t record = 0;
  std::string field;
  /// The cell's value, untrimmed.
  std::string path;
  friend bool operator==(const MissingImage&, const MissingImage&) = default;
};

/// Added once per `fill_row` call; the merge keeps it once per merge.
inline constexpr std::string_view k_parent_warning = "A parent-page placeholder was left unfilled.";

struct FillReport {
  std::vector<MissingImage> missing;
  std::vector<std::string> warnings;
};

/// Image files read for one merge or one preview, each once, their bytes shared by every frame
/// that shows them.
class ImageCache {
 public:
  /// The most the cache keeps, and the largest file it reads.
  static constexpr std::uint64_t k_max_bytes = std::uint64_t{256} << 20;

  /// The file's bytes: from the cache, else read when it holds 1 to `k_max_bytes` bytes and kept
  /// while the total stays within `k_max_bytes`. None for a missing, empty or larger file.
  [[nodiscard]] std::optional<base::Shared<doc::Bytes>> get_or_read(const std::filesystem::path& path);
  [[nodiscard]] std::uint64_t held() const noexcept { return total_; }
  /// How many files were read from the disk.
  [[nodiscard]] std::size_t reads() const noexcept { return reads_; }

 private:
  std::map<std::filesystem::path, base::Shared<doc::Bytes>> files_;
  std::uint64_t total_ = 0;
  std::size_t reads_ = 0;
};

struct FillContext {
  /// "fitting", "center" and "linkImages" are read.
  doc::MergeOptions options;
  ImageCache* images = nullptr;
  std::optional<std::filesystem::path> data_folder;
  std::optional<std::filesystem::path> document_folder;
};

/// Fills `record` (one cell per field) into the objects `maps` names; `number` is the record's
/// place in the table from 1, used in messages only.
FillReport fill_row(doc::Document& document, std::span<const doc::DataField> fields,
                    std::span<const std::string> record, std::uint32_t number, const Maps& maps,
                    const FillContext& context);

/// Every item of the document spreads (members included) and the story of each text frame among
/// them, each standing for itself.
[[nodiscard]] Maps identity_map(const doc::Document& document);

/// Copies the top-level item `item` of `source` onto the top of `spread` in `target`, moved by
/// (dx, dy), with fresh ids recorded in `maps`. Fails only when the insertion does.
[[nodiscard]] std::expected<void, std::string> copy_item(doc::Document& target, const doc::Document& source,
                                                        const doc::Item& item, doc::SpreadRef spread, Maps& maps,
                                                        double dx, double dy);

/// Gives `item` and its members fresh ids of `target`, bringing along the stories and assets of
/// `source` they use; a story already in `maps` is shared, so a thread is rebuilt in copy order.
void renumber(doc::Document& target, const doc::Document& source, doc::Item& item, Maps& maps);

/// What a hyperlink value links to: a web address of the schemes http, https, ftp and mailto, an
/// e-mail address, or a bare host; none for any other scheme and for a value holding a control
/// character or white space after trimming.
[[nodiscard]] std::optional<doc::HyperlinkDest> classify_link(std::string_view text);

/// The value with the story's private mark characters (U+E000 to U+E1FF) left out, so that a cell
/// cannot make anchored objects, notes or references appear.
[[nodiscard]] std::string plain_value(std::string_view value);

/// True when the anchor lies only on parent spreads.
[[nodiscard]] bool anchor_is_parent(const doc::Document& document, const doc::PlaceholderAnchor& anchor);

/// `offset` moved by `delta`, saturating at 0 and at the largest offset.
[[nodiscard]] std::uint64_t add_delta(std::uint64_t offset, std::int64_t delta) noexcept;

}  // namespace vt::engine::cmd::datamerge::fill
