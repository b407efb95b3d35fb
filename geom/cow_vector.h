#pragma once
// A vector held by reference count and shared between copies until one of them changes it: a copy
// of a path copies one pointer, not its sub-paths and their anchors. Items are copied whole for
// every change that reaches them (a fill, a swatch rename), and most of those changes leave the
// outline alone.
//
// Const members read the shared elements. Every non-const member that reaches an element or changes
// the list first takes this copy's own elements (copying them while another copy holds them), so
// no copy sees another's change. An empty list holds no object and allocates nothing.
//
// A reference, pointer or iterator taken for change reaches this copy's elements only until the
// list is next copied; take it again after the copy.

#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

namespace vt::geom {

template <class T>
class CowVector {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using iterator = T*;
  using const_iterator = const T*;

  CowVector() noexcept = default;
  CowVector(std::vector<T> items) {  // NOLINT: implicit by design, read as the vector it was
    if (!items.empty()) node_ = new Node(std::move(items));
  }
  CowVector(std::initializer_list<T> items) : CowVector(std::vector<T>(items)) {}
  template <std::input_iterator It>
  CowVector(It first, It last) : CowVector(std::vector<T>(first, last)) {}
  CowVector(const CowVector& other) noexcept : node_(other.node_) {
    if (node_) node_->holders.fetch_add(1, std::memory_order_relaxed);
  }
  CowVector(CowVector&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  CowVector& operator=(const CowVector& other) noexcept {
    CowVector(other).swap(*this);
    return *this;
  }
  CowVector& operator=(CowVector&& other) noexcept {
    CowVector(std::move(other)).swap(*this);
    return *this;
  }
  CowVector& operator=(std::vector<T> items) {
    CowVector(std::move(items)).swap(*this);
    return *this;
  }
  CowVector& operator=(std::initializer_list<T> items) {
    CowVector(items).swap(*this);
    return *this;
  }
  ~CowVector() { release(); }

  void swap(CowVector& other) noexcept { std::swap(node_, other.node_); }
  friend void swap(CowVector& a, CowVector& b) noexcept { a.swap(b); }

  // Reads.
  [[nodiscard]] const std::vector<T>& items() const noexcept { return node_ ? node_->items : none(); }
  operator const std::vector<T>&() const noexcept { return items(); }  // NOLINT: reads as the vector
  [[nodiscard]] std::size_t size() const noexcept { return node_ ? node_->items.size() : 0; }
  [[nodiscard]] bool empty() const noexcept { return size() == 0; }
  [[nodiscard]] const T* data() const noexcept { return items().data(); }
  [[nodiscard]] const T* begin() const noexcept { return data(); }
  [[nodiscard]] const T* end() const noexcept { return data() + size(); }
  [[nodiscard]] const T* cbegin() const noexcept { return begin(); }
  [[nodiscard]] const T* cend() const noexcept { return end(); }
  [[nodiscard]] const T& operator[](std::size_t i) const noexcept { return node_->items[i]; }
  [[nodiscard]] const T& at(std::size_t i) const { return items().at(i); }
  [[nodiscard]] const T& front() const noexcept { return node_->items.front(); }
  [[nodiscard]] const T& back() const noexcept { return node_->items.back(); }
  /// Both hold the very same elements (two empty lists hold none).
  [[nodiscard]] bool same_object(const CowVector& other) const noexcept { return node_ == other.node_; }

  // Changes: each takes this copy's own elements first.
  /// This copy's own elements, for any change the members below do not name.
  [[nodiscard]] std::vector<T>& mut() {
    if (!node_) {
      node_ = new Node(std::vector<T>{});
    } else if (node_->holders.load(std::memory_order_acquire) != 1) {
      // Acquire above orders our later writes after every other holder's release of its count.
      Node* own = new Node(std::as_const(node_->items));
      release();
      node_ = own;
    }
    return node_->items;
  }
  // Without elements nothing is allocated: begin and end of an empty list are both null.
  [[nodiscard]] T* data() { return node_ ? mut().data() : nullptr; }
  [[nodiscard]] T* begin() { return data(); }
  [[nodiscard]] T* end() { return node_ ? mut().data() + node_->items.size() : nullptr; }
  [[nodiscard]] T& operator[](std::size_t i) { return mut()[i]; }
  [[nodiscard]] T& at(std::size_t i) { return mut().at(i); }
  [[nodiscard]] T& front() { return mut().front(); }
  [[nodiscard]] T& back() { return mut().back(); }

  void push_back(const T& value) { mut().push_back(value); }
  void push_back(T&& value) { mut().push_back(std::move(value)); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    return mut().emplace_back(std::forward<Args>(args)...);
  }
  void pop_back() { mut().pop_back(); }
  void clear() noexcept {
    release();
    node_ = nullptr;
  }
  void reserve(std::size_t n) {
    if (n > 0) mut().reserve(n);
  }
  void resize(std::size_t n) {
    if (n != size()) mut().resize(n);
  }
  void resize(std::size_t n, const T& value) {
    if (n != size()) mut().resize(n, value);
  }
  template <std::input_iterator It>
  void assign(It first, It last) {
    *this = std::vector<T>(first, last);
  }
  // Positions are pointers into this copy's own elements (from the non-const `begin`).
  T* insert(const T* at, const T& value) {
    const std::ptrdiff_t i = offset(at);
    std::vector<T>& v = mut();
    return &*v.insert(v.begin() + i, value);
  }
  T* insert(const T* at, T&& value) {
    const std::ptrdiff_t i = offset(at);
    std::vector<T>& v = mut();
    return &*v.insert(v.begin() + i, std::move(value));
  }
  template <std::input_iterator It>
  T* insert(const T* at, It first, It last) {
    const std::ptrdiff_t i = offset(at);
    std::vector<T>& v = mut();
    v.insert(v.begin() + i, first, last);
    return v.data() + i;
  }
  T* insert(const T* at, std::initializer_list<T> values) { return insert(at, values.begin(), values.end()); }
  T* erase(const T* at) { return erase(at, at + 1); }
  T* erase(const T* first, const T* last) {
    const std::ptrdiff_t i = offset(first);
    const std::ptrdiff_t k = offset(last);
    std::vector<T>& v = mut();
    v.erase(v.begin() + i, v.begin() + k);
    return v.data() + i;
  }

  friend bool operator==(const CowVector& a, const CowVector& b) { return a.same_object(b) || a.items() == b.items(); }
  friend bool operator==(const CowVector& a, const std::vector<T>& b) { return a.items() == b; }

 private:
  /// The elements and their holder count in one allocation.
  struct Node {
    explicit Node(std::vector<T> v) : items(std::move(v)) {}
    std::atomic<std::size_t> holders{1};
    std::vector<T> items;
  };

  static const std::vector<T>& none() noexcept {
    static const std::vector<T> empty;
    return empty;
  }
  [[nodiscard]] std::ptrdiff_t offset(const T* at) const noexcept { return node_ ? at - node_->items.data() : 0; }
  void release() noexcept {
    // The last holder deletes: acquire orders the deletion after every other holder's last use.
    if (node_ && node_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete node_;
  }

  Node* node_ = nullptr;
};

}  // namespace vt::geom
