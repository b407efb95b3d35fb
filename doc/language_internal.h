#pragma once
// The table of tags made from codes, on its own so that its bound can be tried on a fresh table.

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "doc/language.h"

namespace vt::doc::detail {

/// The codes made at run time, each stored once. A deque, so that held texts never move.
class TagTable {
 public:
  /// The held text equal to `code`, else `code` added while fewer than
  /// `k_max_interned_language_tags` are held, else none.
  [[nodiscard]] std::optional<LanguageTag> intern(std::string code);
  [[nodiscard]] std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> tags_;
};

/// The process-wide table `language_tag` uses; it lives until the process ends.
TagTable& tag_table();

}  // namespace vt::doc::detail
