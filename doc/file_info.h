#pragma once
// The document's file information, which exports write into their metadata, and how a typed
// keyword text becomes a keyword list.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"

namespace vt::doc {

struct FileInfo {
  /// Empty (after trimming): the document's own title is used.
  std::string document_title;
  std::string author;
  std::string description;
  /// Each trimmed, non-empty and unique.
  std::vector<std::string> keywords;
  std::string copyright_notice;
  /// Outside input, kept as text.
  std::string copyright_info_url;

  /// No text and no keywords: the document leaves "fileInfo" out.
  [[nodiscard]] bool is_empty() const;
  friend bool operator==(const FileInfo&, const FileInfo&) = default;
};

/// Each piece trimmed of Unicode white space, empty pieces and repeats (exact comparison) dropped,
/// in first-seen order.
[[nodiscard]] std::vector<std::string> clean_keywords(std::span<const std::string_view> pieces);
[[nodiscard]] std::vector<std::string> clean_keywords(std::span<const std::string> pieces);
/// The text split at every "," and ";", then cleaned.
[[nodiscard]] std::vector<std::string> parse_keywords(std::string_view text);
/// As `parse_keywords`, except that a current keyword holding "," or ";" stays one keyword where
/// the text holds it followed by the end or a separator (longest such keyword first).
[[nodiscard]] std::vector<std::string> parse_keywords_keeping(std::string_view text,
                                                              std::span<const std::string> current);

// Stored form: all six keys always written, every one optional when read.
void write_json(base::json::Out&, const FileInfo&);
base::json::Status read_json(const base::json::Value&, FileInfo&);

}  // namespace vt::doc
