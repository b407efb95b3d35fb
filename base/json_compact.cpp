/*
 * Turns a sequence of writer calls into JSON text held in one growing buffer. `CompactOut` checks
 * that the calls nest properly before passing them to `CompactText`, which appends the characters.
 * Its state is `open_`, a stack with true for an object and false for an array, and `after_key_`,
 * set between a key and its value.
 */
#include "base/json_compact.h"

#include "base/fault.h"
#include "base/json.h"
#include "base/json_walk.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace vt::base::json {

void CompactText::escaped(std::string_view s) {
  scratch_.clear();
  append_quoted(scratch_, s);
  put(scratch_);
}

void CompactText::grow(std::size_t bytes) {
  // Doubling, and without filling what is about to be written over.
  const std::size_t size = std::max(len_ + bytes, 2 * buf_.size());
  // The callback returns `n`, so the string's size covers unwritten room; the text ends at `len_`,
  // and bytes past it hold nothing meaningful.
  buf_.resize_and_overwrite(size, [](char*, std::size_t n) { return n; });
  // Tens of megabytes are written front to back into fresh memory: in huge pages that takes one
  // page fault for each 2 MB instead of 512. Only a hint; without it the pages come small.
  constexpr std::uintptr_t k_huge = 2u << 20;
  if (size >= 4 * k_huge) {
    const auto at = reinterpret_cast<std::uintptr_t>(buf_.data());
    // Rounds inwards to whole 2 MB pages: 8 MB starting at 3 MB gives 4 to 10 MB. The size
    // threshold keeps `last` above `first`.
    const std::uintptr_t first = (at + k_huge - 1) & ~(k_huge - 1);
    const std::uintptr_t last = (at + size) & ~(k_huge - 1);
    (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
}

void CompactOut::before_value() {
  VT_CHECK(after_key_ || open_.empty() || !open_.back(), "a value inside an object needs a key first");
  // Uses up the key, so the next member needs its own.
  after_key_ = false;
}

CompactText& CompactOut::whole_value() {
  before_value();
  return text_;
}

void CompactOut::key(std::string_view key) {
  VT_CHECK(!open_.empty() && open_.back() && !after_key_, "a key outside an object");
  text_.key(key);
  after_key_ = true;
}

void CompactOut::begin_object() {
  before_value();
  text_.begin_object();
  open_.push_back(true);
}

void CompactOut::begin_array() {
  before_value();
  text_.begin_array();
  open_.push_back(false);
}

void CompactOut::end_object() {
  // A pending key also fails here, since its value was never written.
  VT_CHECK(!open_.empty() && open_.back() && !after_key_, "end_object without an open object");
  open_.pop_back();
  text_.end_object();
}

void CompactOut::end_array() {
  VT_CHECK(!open_.empty() && !open_.back(), "end_array without an open array");
  open_.pop_back();
  text_.end_array();
}

void CompactOut::null() { whole_value().null(); }
void CompactOut::boolean(bool v) { whole_value().boolean(v); }
void CompactOut::integer(std::int64_t v) { whole_value().integer(v); }
void CompactOut::unsigned_integer(std::uint64_t v) { whole_value().unsigned_integer(v); }
void CompactOut::number(double v) { whole_value().number(v); }
void CompactOut::number_f32(float v) { whole_value().number_f32(v); }
void CompactOut::string(std::string_view v) { whole_value().string(v); }
// Leaves the key pending for `walk`, which writes through this object; `whole_value` would already
// have used it up.
void CompactOut::value(const Value& v) { walk(*this, v); }

}  // namespace vt::base::json
