#pragma once
// `Document::first_pages` without a walk over every spread per call: a pass that asks for it once
// per story or frame would otherwise walk the spreads once each. Each document keeps the count of
// its own spread list, holding that very list, so the count is never taken for another list.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vt::doc {

struct Document;

/// The index of each document spread's first page, as `Document::first_pages` gives it, counted
/// once for the document's spread list and shared with the document's copies while they hold it.
[[nodiscard]] std::shared_ptr<const std::vector<std::uint64_t>> shared_first_pages(const Document& d);

/// A document's last count of its first pages, with the spread list it was counted for. Holding the
/// list keeps it shared, so it is copied rather than changed in place; the accessors that hand the
/// list out for change let go of it first. Copies of a document share the count.
class FirstPagesMemo {
 public:
  FirstPagesMemo() = default;
  FirstPagesMemo(const FirstPagesMemo& other);
  FirstPagesMemo& operator=(const FirstPagesMemo& other);
  ~FirstPagesMemo();

  /// Lets go of the count and its list.
  void forget() const;

 private:
  friend std::shared_ptr<const std::vector<std::uint64_t>> shared_first_pages(const Document& d);
  struct Counted;
  // Composition reads one document from several threads at once.
  mutable std::mutex mutex_;
  mutable std::shared_ptr<const Counted> counted_;
};

}  // namespace vt::doc
