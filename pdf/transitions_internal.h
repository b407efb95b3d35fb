#pragma once
// The pieces of the incremental updates that the other patchers of exported files and the tests
// share.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/transitions.h"

namespace vt::pdf::transitions::detail {

/// The keys of a run of dictionary entries; none when the text is not entries alone.
[[nodiscard]] std::optional<std::vector<std::string_view>> entry_keys(std::string_view entries);
/// An object body with the top-level entries of those keys cut out of its dictionary, every other
/// byte kept; none when the body holds no dictionary that can be walked.
[[nodiscard]] std::optional<std::string> without_keys(std::string_view body, std::span<const std::string_view> keys);
/// Where the body's dictionary closes: the position of its own ">>".
[[nodiscard]] std::optional<std::size_t> dict_close(std::string_view body);
/// The body with `entries` before its dictionary's ">>", in place of entries of the same keys.
[[nodiscard]] std::optional<std::string> inserted(std::string_view body, std::string_view entries);
/// The page objects of the page-tree root's Kids, in order.
[[nodiscard]] std::optional<std::vector<std::uint64_t>> page_numbers(std::string_view bytes, const Trailer& t);
/// What an update appends to `bytes`: a line feed where the input lacks a final one, then the
/// objects, the section and the trailer, with offsets counted from the input's start.
struct Tail {
  std::string text;
  std::size_t base = 0;
  explicit Tail(std::string_view bytes);
  [[nodiscard]] std::size_t offset() const { return base + text.size(); }
};
/// The input and the tail: a copy, or the given-up buffer grown.
[[nodiscard]] Bytes joined(std::span<const std::uint8_t> pdf, std::string_view tail);
[[nodiscard]] Bytes joined(Bytes&& pdf, std::string_view tail);
[[nodiscard]] std::string_view view(std::span<const std::uint8_t> bytes);
/// Without PDF white space at either end.
[[nodiscard]] std::string_view trim(std::string_view s);
/// A one-entry subsection: "N 1" and a 20-byte entry.
[[nodiscard]] std::string xref_entry(std::uint64_t num, std::size_t offset);

}  // namespace vt::pdf::transitions::detail
