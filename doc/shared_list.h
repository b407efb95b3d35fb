#pragma once
// A list held shared between document copies, as the document's other large parts are: copying it
// copies a pointer, and a change through `mut` copies the elements only while another copy still
// holds them. Read, it is a const vector.

#include <initializer_list>
#include <utility>
#include <vector>

#include "base/shared.h"

namespace vt::doc {

template <class T>
class SharedList {
 public:
  SharedList() = default;
  SharedList(std::vector<T> items) : items_(std::move(items)) {}  // NOLINT: implicit by design
  SharedList(std::initializer_list<T> items) : items_(std::vector<T>(items)) {}
  SharedList& operator=(std::initializer_list<T> items) {
    items_ = base::Shared<std::vector<T>>(std::vector<T>(items));
    return *this;
  }

  [[nodiscard]] const std::vector<T>& operator*() const { return *items_; }
  [[nodiscard]] const std::vector<T>* operator->() const { return &*items_; }
  [[nodiscard]] const std::vector<T>& items() const { return *items_; }
  [[nodiscard]] auto begin() const { return items_->begin(); }
  [[nodiscard]] auto end() const { return items_->end(); }
  [[nodiscard]] std::size_t size() const { return items_->size(); }
  [[nodiscard]] bool empty() const { return items_->empty(); }
  [[nodiscard]] const T& operator[](std::size_t i) const { return (*items_)[i]; }

  /// For change, copied first while another copy holds the elements.
  [[nodiscard]] std::vector<T>& mut() { return items_.make_mut(); }
  [[nodiscard]] bool same_object(const SharedList& o) const { return items_.same_object(o.items_); }

  friend bool operator==(const SharedList&, const SharedList&) = default;

 private:
  base::Shared<std::vector<T>> items_;
};

}  // namespace vt::doc
