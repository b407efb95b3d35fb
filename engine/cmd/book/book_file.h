#pragma once
// The open book and its ".vtbook" file: an ordered list of chapter files and the index of the
// chapter whose styles and swatches the others take over. Only the data and the file's text live
// here, so the chapter report can read the session's book without the family's commands.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>


namespace vt::engine {

/// A chapter file's identity and size, its change time to the nanosecond: an atomic replacement
/// changes the inode, a rewrite in place the time.
struct ChapterStamp {
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const ChapterStamp&, const ChapterStamp&) = default;
};

/// What "book.list" last learnt of a chapter file, kept while its stamp stays the same.
struct ChapterSeen {
  ChapterStamp fingerprint;
  std::uint64_t pages = 0;
  bool failed = false;
};

struct Book {
  /// As given to "book.new" or "book.open"; never stored in the file.
  std::string path;
  /// Absolute chapter paths in book order (relative ones made absolute against the working folder
  /// when added, against the book's folder when read).
  std::vector<std::string> documents;
  std::uint64_t style_source = 0;
  /// Resolved chapter path → what it held when last read.
  std::map<std::string, ChapterSeen, std::less<>> seen;
};

}  // namespace vt::engine

namespace vt::engine::cmd::book {

using vt::engine::Book;

/// The largest book file read.
inline constexpr std::uint64_t k_max_book_bytes = std::uint64_t{64} << 20;

struct BookFile {
  std::vector<std::string> documents;
  std::uint64_t style_source = 0;
  friend bool operator==(const BookFile&, const BookFile&) = default;
};

/// The file's text read as a book: an object with optional "documents" and "styleSource" (unknown
/// keys ignored, a repeated key refused), or an array of at most those two. The error is the JSON
/// reader's message.
[[nodiscard]] std::expected<BookFile, std::string> parse_book(std::string_view text);

/// Pretty JSON, two-space indentation, "documents" then "styleSource", no final line feed.
[[nodiscard]] std::string book_text(const BookFile& book);

/// The book's folder: the book path made absolute, its parent (the path as given when that fails).
[[nodiscard]] std::filesystem::path book_folder(std::string_view book_path);

/// `stored` as the file keeps it: relative to `folder` when it lies beneath it, else unchanged.
[[nodiscard]] std::string stored_path(std::string_view absolute, const std::filesystem::path& folder);

}  // namespace vt::engine::cmd::book
