#pragma once
// The import report: plain-text warnings in the order they were made. A hostile package can make
// one kind of warning thousands of times, so each kind keeps its first 20 entries, followed by one
// "… and {} more" entry for the rest.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vt::idml::import {

inline constexpr std::size_t k_entries_per_kind = 20;

class Report {
 public:
  /// Records a warning of `kind` (a key of the reader's choosing, never shown).
  void add(std::string_view kind, std::string text);
  /// Every entry of `other`, after this report's own, kinds counted together.
  void append(const Report& other);
  /// The entries, each kind's "… and {} more" right after its last kept entry.
  [[nodiscard]] std::vector<std::string> entries() const;
  [[nodiscard]] bool empty() const noexcept { return kept_.empty(); }

 private:
  struct Kept {
    std::string kind;
    std::string text;
  };
  std::vector<Kept> kept_;
  /// Entries of each kind, the dropped ones included.
  std::map<std::string, std::size_t, std::less<>> counts_;
};

/// The first 20 entries joined with "; ", then "… and {} more" when there are more.
[[nodiscard]] std::string join_entries(const std::vector<std::string>& entries);

}  // namespace vt::idml::import
