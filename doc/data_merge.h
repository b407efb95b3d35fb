#pragma once
// The data-merge setup: the linked data sources with their fields and rows as last read, the
// placeholders binding a field to a text range or an item, and the merge options. Linking,
// reading and merging are the data-merge commands'; this is the record they keep in the document.
//
// Source paths are outside input. This library stores them as text only and never turns them into
// filesystem paths or opens them; whoever reads a source must pass its path through the link-path
// checks of the native file layer first.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/enum_names.h"
#include "base/json_fwd.h"
#include "doc/ids.h"
#include "doc/shared_list.h"

namespace vt::doc {

enum class DataFieldKind : std::uint8_t { text, image, qr };
enum class PlaceholderRole : std::uint8_t { text, image, qr, hyperlink };
enum class Delimiter : std::uint8_t { comma, tab, semicolon };
/// Whether the file is as it was when last read.
enum class SourceStatus : std::uint8_t { ok, missing, modified };
std::span<const base::EnumName<DataFieldKind>> enum_names(DataFieldKind);
std::span<const base::EnumName<PlaceholderRole>> enum_names(PlaceholderRole);
std::span<const base::EnumName<Delimiter>> enum_names(Delimiter);
std::span<const base::EnumName<SourceStatus>> enum_names(SourceStatus);

/// ",", tab or ";". Names parse through `base::enum_from_name`, exactly.
[[nodiscard]] char delimiter_char(Delimiter d);

struct DataField {
  /// The column heading.
  std::string name;
  DataFieldKind kind = DataFieldKind::text;
  friend bool operator==(const DataField&, const DataField&) = default;
};

/// The file's size and modification time (whole seconds since 1970) when it was last read.
struct Fingerprint {
  std::uint64_t size = 0;
  std::int64_t mtime = 0;
  friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};

struct DataSource {
  /// Unique among the sources; placeholders name their source by it.
  std::uint64_t id = 0;
  /// Outside input, text only: see the header comment.
  std::optional<std::string> path;
  /// Relative to the document, as the data-merge commands computed it; outside input as well.
  std::optional<std::string> relative_path;
  std::string name;
  Delimiter delimiter = Delimiter::comma;
  /// The sheet of a spreadsheet source.
  std::optional<std::string> sheet;
  std::vector<DataField> fields;
  /// One list per record, one text per field; shared between document copies, so a large source
  /// is not copied with every edit.
  SharedList<std::vector<std::string>> rows;
  std::optional<Fingerprint> fingerprint;
  SourceStatus status = SourceStatus::ok;
  /// As shown to the user after the last reading.
  std::vector<std::string> warnings;
  friend bool operator==(const DataSource&, const DataSource&) = default;
};

namespace data_merge {
/// A byte range of a story's text.
struct TextAnchor {
  StoryId story;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const TextAnchor&, const TextAnchor&) = default;
};
/// A page item as a whole.
struct ItemAnchor {
  ItemId id;
  friend bool operator==(const ItemAnchor&, const ItemAnchor&) = default;
};
}  // namespace data_merge

/// Where a placeholder sits; stored tagged by "kind" ("text", "item") with the fields beside it.
struct PlaceholderAnchor {
  using Text = data_merge::TextAnchor;
  using Item = data_merge::ItemAnchor;
  std::variant<Text, Item> kind;
  friend bool operator==(const PlaceholderAnchor&, const PlaceholderAnchor&) = default;
};

struct Placeholder {
  /// Drawn from the document's id counter.
  std::uint64_t id = 0;
  std::uint64_t source_id = 0;
  std::string field;
  PlaceholderRole role = PlaceholderRole::text;
  PlaceholderAnchor anchor;
  friend bool operator==(const Placeholder&, const Placeholder&) = default;
};

/// How the merge runs; the merge applies the meanings, this fixes the stored form and defaults.
struct MergeOptions {
  /// "all", "one" or "range".
  std::string records = "all";
  /// The record for "one", from 1.
  std::uint32_t one = 1;
  /// The range for "range", as typed.
  std::string range;
  std::string per_page = "single";
  /// "rows" or "columns".
  std::string arrange = "rows";
  /// Of the area records fill on a page, in points.
  std::array<double, 4> insets{36.0, 36.0, 36.0, 36.0};
  double column_spacing = 0.0;
  double row_spacing = 0.0;
  /// A fitting name of placed graphics.
  std::string fitting = "fitProportionally";
  bool center = false;
  /// Assets made for merged images record the image file's path as their link.
  bool link_images = true;
  std::optional<std::uint32_t> limit;

  [[nodiscard]] bool is_default() const { return *this == MergeOptions{}; }
  friend bool operator==(const MergeOptions&, const MergeOptions&) = default;
};

struct DataMerge {
  std::vector<DataSource> sources;
  std::vector<Placeholder> placeholders;
  MergeOptions options;

  /// No sources, no placeholders, default options: the document leaves "dataMerge" out.
  [[nodiscard]] bool is_empty() const { return sources.empty() && placeholders.empty() && options.is_default(); }
  friend bool operator==(const DataMerge&, const DataMerge&) = default;
};

// Stored forms. A source leaves out absent optionals and empty warnings; a setup leaves out empty
// lists and default options; options write "limit" only when set.
void write_json(base::json::Out&, const DataField&);
base::json::Status read_json(const base::json::Value&, DataField&);
void write_json(base::json::Out&, const Fingerprint&);
base::json::Status read_json(const base::json::Value&, Fingerprint&);
void write_json(base::json::Out&, const DataSource&);
base::json::Status read_json(const base::json::Value&, DataSource&);
void write_json(base::json::Out&, const PlaceholderAnchor&);
base::json::Status read_json(const base::json::Value&, PlaceholderAnchor&);
void write_json(base::json::Out&, const Placeholder&);
base::json::Status read_json(const base::json::Value&, Placeholder&);
void write_json(base::json::Out&, const MergeOptions&);
base::json::Status read_json(const base::json::Value&, MergeOptions&);
void write_json(base::json::Out&, const DataMerge&);
base::json::Status read_json(const base::json::Value&, DataMerge&);

}  // namespace vt::doc
