#pragma once
// The random text edits shared by the story property tests, and their effect on the naive model.
// Defined out of line (story_ops.cpp, story_ops_apply.cpp) so that the property units, each of
// which is costly to compile, do not instantiate them again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <rapidcheck.h>

#include "doc/story.h"
#include "doc/tests/story_model.h"

namespace vt::doc::story_test {

enum class OpKind : std::uint8_t {
  insert_outside,
  insert_marked,
  insert_with,
  insert_raw,
  delete_range,
  replace_outside,
  replace_marked,
  end_paragraphs,
  set_para,
  long_block,
};

struct Op {
  OpKind kind = OpKind::insert_outside;
  std::size_t a = 0;
  std::size_t b = 0;
  std::vector<char32_t> text;
  std::size_t format = 0;
};

rc::Gen<std::vector<char32_t>> gen_text();
rc::Gen<Op> gen_op();
rc::Gen<std::vector<Op>> gen_ops();

/// Applies `op` to the model and gives the revision steps the story must take.
std::uint64_t apply_model(const Op& op, StoryModel& m);
void apply_story(const Op& op, Story& s);
/// Both of the above: the steps the story's revision must advance by.
std::uint64_t apply(const Op& op, Story& s, StoryModel& m);

}  // namespace vt::doc::story_test
