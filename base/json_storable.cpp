/*
 * Runs a record writer against an `Out` that keeps no text and only tracks where the writer
 * stands. Each open container has a level on a stack with its current key or index, and the first
 * value that fails turns that stack into the path of the message. The writer still runs to its
 * end, later failures being ignored.
 */
#include "base/json_storable.h"
#include "base/json_walk.h"

#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "base/utf8.h"

namespace vt::base::json {

namespace {

/// Follows a writer's keys and indexes and remembers the first value the text could not carry.
class StorableCheck final : public Out {
 public:
  void begin_object() override {
    before_value();
    stack_.push_back(Level{.object = true});
  }
  // Needs an open object, as `back` on an empty stack is undefined.
  void key(std::string_view key) override { stack_.back().key = key; }
  void end_object() override { stack_.pop_back(); }
  void begin_array() override {
    before_value();
    stack_.push_back(Level{.object = false});
  }
  void end_array() override { stack_.pop_back(); }
  void null() override { before_value(); }
  void boolean(bool) override { before_value(); }
  void integer(std::int64_t) override { before_value(); }
  void unsigned_integer(std::uint64_t) override { before_value(); }
  void number(double v) override {
    before_value();
    if (!std::isfinite(v)) fail("must be a finite number");
  }
  // Widening to double is exact and keeps infinities and NaN, so one check serves both.
  void number_f32(float v) override { number(v); }
  void string(std::string_view v) override {
    before_value();
    if (!utf8::is_valid(v)) fail("is not UTF-8");
  }
  void value(const Value& v) override { walk(*this, v); }

  const std::optional<std::string>& problem() const { return problem_; }

 private:
  struct Level {
    bool object = false;
    std::string key = {};
    std::size_t next = 0;
    std::size_t index = 0;
  };
  // Runs before a container pushes its own level, so the index moves in the parent array: its
  // third element gets `index` 2 and leaves `next` at 3.
  void before_value() {
    if (!stack_.empty() && !stack_.back().object) stack_.back().index = stack_.back().next++;
  }
  void fail(std::string_view what) {
    if (problem_) return;
    std::string path;
    for (const Level& l : stack_) {
      if (l.object) {
        // A dot goes only before a key, so an index joins directly, as in `pages[2].name`.
        if (!path.empty()) path += '.';
        path += l.key;
      } else {
        path += fmt::format("[{}]", l.index);
      }
    }
    problem_ = fmt::format("`{}` {}", path, what);
  }
  std::vector<Level> stack_;
  std::optional<std::string> problem_;
};

}  // namespace

std::optional<std::string> first_unstorable(const std::function<void(Out&)>& write) {
  StorableCheck check;
  write(check);
  return check.problem();
}

}  // namespace vt::base::json
