#pragma once
// Family "book": the open book and its chapters. Every change to the book is written to its file
// before the session takes it, so the file is always up to date. Chapters are rewritten only
// through a `ChapterBatch`, which stages every new file before any chapter is replaced.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "engine/cmd/book/book_file.h"
#include "engine/command.h"
#include "engine/engine_error.h"
#include "format/file.h"

namespace vt::engine::cmd::book {

/// The most chapters one book update stages.
inline constexpr std::size_t k_max_batch_chapters = 4096;

/// None when a book is open, else "no book open".
[[nodiscard]] std::optional<std::string> has_book(const Session& session);

/// The chapter's document, read through the checked reader; ".idml" (any case) as an IDML package.
/// The error is the reader's message or "{path}: {error}".
[[nodiscard]] std::expected<doc::Document, EngineError> load(const Session& session, std::string_view path);

/// Chapters read by `load` in this process.
[[nodiscard]] std::uint64_t loads();

/// The stored path resolved against the book's folder, or "{stored}: {reason}".
[[nodiscard]] std::expected<std::string, EngineError> chapter(const Book& book, std::string_view stored);
/// The same against the book's folder worked out once.
[[nodiscard]] std::expected<std::string, EngineError> chapter_in(const std::filesystem::path& folder,
                                                                 std::string_view stored);

/// The checks a chapter passes before `command` may rewrite it, the first failing one answering.
[[nodiscard]] std::expected<void, EngineError> writable_chapter(const Session& session, std::string_view path,
                                                                std::string_view command);

/// Replaces a chapter file with a staged file's content.
using Replace = std::function<std::expected<void, format::IoError>(const std::filesystem::path& destination,
                                                                   const std::filesystem::path& source)>;

class ChapterBatch {
 public:
  [[nodiscard]] static std::expected<ChapterBatch, EngineError> create(std::size_t chapters, std::string_view command);
  ChapterBatch(ChapterBatch&& other) noexcept;
  ChapterBatch& operator=(ChapterBatch&&) = delete;
  ChapterBatch(const ChapterBatch&) = delete;
  ChapterBatch& operator=(const ChapterBatch&) = delete;
  ~ChapterBatch();

  /// The document in the native format, in a file of its own in the batch folder.
  [[nodiscard]] std::expected<void, EngineError> stage(std::string_view chapter_path, const doc::Document& document);
  /// Replaces the chapters in staging order, stopping at the first failure.
  [[nodiscard]] std::expected<void, EngineError> commit_with(const Replace& replace);
  [[nodiscard]] std::expected<void, EngineError> commit();

  [[nodiscard]] const std::filesystem::path& folder() const noexcept { return folder_; }
  [[nodiscard]] const std::vector<std::pair<std::string, std::filesystem::path>>& staged() const noexcept {
    return staged_;
  }

 private:
  ChapterBatch(std::filesystem::path folder, std::string command);
  void drop() noexcept;

  std::filesystem::path folder_;
  std::string command_;
  std::vector<std::pair<std::string, std::filesystem::path>> staged_;
};

/// The book's chapters resolved, in book order; an unresolvable one is left out.
[[nodiscard]] std::vector<std::filesystem::path> resolved_chapters(const Book& book);

/// The page number after a chapter of `pages` pages starting at `first`, or none when it does not fit
/// in 32 bits.
[[nodiscard]] std::optional<std::uint32_t> next_first_page(std::uint32_t first, std::uint64_t pages) noexcept;

/// A chapter's number after the previous chapter's `previous`, by its own source and number.
[[nodiscard]] std::uint32_t chapter_number(std::uint32_t previous, doc::ChapterSource source, std::uint32_t own) noexcept;

/// "book.new" … "book.exportPdf".
[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::book
