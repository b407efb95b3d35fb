/*
 * Stores the texts of the first 20 warnings of a kind and merely counts the rest, which bounds
 * what one kind can take up. `add` is the one way into `kept_`, and `append` goes through it;
 * `entries` derives the overflow lines from the counts.
 */
#include "idml/import/report.h"

#include <fmt/format.h>

namespace vt::idml::import {

namespace {

std::string more_entry(std::size_t n) { return fmt::format("… and {} more", n); }

}  // namespace

void Report::add(std::string_view kind, std::string text) {
  auto [it, added] = counts_.try_emplace(std::string(kind), 0);
  if (++it->second <= k_entries_per_kind) kept_.push_back({std::string(kind), std::move(text)});
}

void Report::append(const Report& other) {
  std::map<std::string, std::size_t, std::less<>> seen;
  for (const Kept& k : other.kept_) {
    ++seen[k.kind];
    add(k.kind, k.text);
  }
  // What `other` dropped is counted here as well.
  for (const auto& [kind, count] : other.counts_) {
    // With 25 counted and 20 kept in `other`, the loop above added 20 and this adds the missing 5.
    const std::size_t kept = seen[kind];
    if (count > kept) counts_[kind] += count - kept;
  }
}

std::vector<std::string> Report::entries() const {
  std::vector<std::string> out;
  out.reserve(kept_.size() + counts_.size());
  std::map<std::string_view, std::size_t> left;
  // Counting down from these totals shows which kept entry is the last of its kind.
  for (const Kept& k : kept_) left[k.kind] += 1;
  for (const Kept& k : kept_) {
    out.push_back(k.text);
    if (--left[k.kind] == 0) {
      const std::size_t total = counts_.find(k.kind)->second;
      if (total > k_entries_per_kind) out.push_back(more_entry(total - k_entries_per_kind));
    }
  }
  return out;
}

std::string join_entries(const std::vector<std::string>& entries) {
  std::string out;
  const std::size_t shown = std::min(entries.size(), k_entries_per_kind);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i) out += "; ";
    out += entries[i];
  }
  if (entries.size() > shown) out += "; " + more_entry(entries.size() - shown);
  return out;
}

}  // namespace vt::idml::import
