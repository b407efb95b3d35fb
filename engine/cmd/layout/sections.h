#pragma once
// Numbering sections and the document's chapter numbering.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/doc_settings.h"
#include "doc/document.h"
#include "doc/number_style.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::layout::sections {

inline constexpr std::uint32_t k_max_start = 99999;

/// One page's section settings as read; absent fields stay as they are.
struct SectionEdit {
  std::uint64_t page = 0;
  bool remove = false;
  /// Set: a start number, or none to continue.
  std::optional<std::optional<std::uint32_t>> start_number;
  std::optional<doc::NumberStyle> style;
  std::optional<std::string> prefix;
  std::optional<std::string> marker;
  std::optional<bool> include_prefix;

  [[nodiscard]] static std::expected<SectionEdit, EngineError> parse(std::string_view id, const Session& session,
                                                                     const base::json::Value& params);
  /// Changes the section list and repaginates.
  void apply(doc::Document& document) const;
};

struct ChapterEdit {
  std::optional<std::uint32_t> start;
  std::optional<doc::ChapterSource> source;
  std::optional<doc::NumberStyle> style;

  [[nodiscard]] static std::expected<ChapterEdit, EngineError> parse(std::string_view id, const base::json::Value& value);
  void apply(doc::Document& document) const;
};

/// A whole number from 1 to 99999, else the refusal naming `key`.
[[nodiscard]] std::expected<std::uint32_t, EngineError> start_number(std::string_view id, std::string_view key,
                                                                     const base::json::Value& value);

/// The open book as the chapter report needs it: its file and its members' files in book order.
struct OpenBook {
  std::filesystem::path path;
  std::vector<std::filesystem::path> documents;
};
/// The session's open book, its chapters resolved against its folder (one that resolves to no local
/// file left out).
[[nodiscard]] std::optional<OpenBook> open_book(const Session& session);
/// The book's name (its file name without extension, else its whole path) when `document` is one
/// of its members, compared as paths; else none.
[[nodiscard]] std::optional<std::string> book_name(const std::optional<OpenBook>& book,
                                                   const std::optional<std::filesystem::path>& document);

/// {"chapterNumber", "label", "style", "source", "book"} of the active document.
[[nodiscard]] CmdResult chapter_numbering(const Session& session);
/// The names of pages 0 to `page_count` − 1 in one pass over the sections.
[[nodiscard]] std::vector<std::string> page_names(const doc::Document& document);

[[nodiscard]] CmdResult section(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult chapter(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult numbering_options(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::layout::sections
