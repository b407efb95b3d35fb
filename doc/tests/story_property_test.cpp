// Random edit sequences over a story and the naive model of story_model.h, checked after every
// step; seeds come from RC_PARAMS, which the test run fixes.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "doc/story.h"
#include "doc/tests/story_model.h"

namespace vt::doc::story_test {
namespace {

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

rc::Gen<std::vector<char32_t>> gen_text() {
  return rc::gen::container<std::vector<char32_t>>(rc::gen::elementOf(k_alphabet));
}

// Sequences stay short: the model is slow by design, and a long block makes the story large.
rc::Gen<std::vector<Op>> gen_ops();

rc::Gen<Op> gen_op() {
  return rc::gen::exec([] {
    Op op;
    op.kind = *rc::gen::weightedElement<OpKind>({{4, OpKind::insert_outside},
                                                 {4, OpKind::insert_marked},
                                                 {2, OpKind::insert_with},
                                                 {1, OpKind::insert_raw},
                                                 {4, OpKind::delete_range},
                                                 {1, OpKind::replace_outside},
                                                 {2, OpKind::replace_marked},
                                                 {1, OpKind::end_paragraphs},
                                                 {1, OpKind::set_para},
                                                 {1, OpKind::long_block}});
    // Offsets reach past the end and into characters; the story snaps them.
    op.a = *rc::gen::inRange<std::size_t>(0, 400);
    op.b = op.a + *rc::gen::inRange<std::size_t>(0, 60);
    op.text = *gen_text();
    op.format = *rc::gen::inRange<std::size_t>(0, format_palette().size());
    if (op.kind == OpKind::long_block) {
      // Past a piece's largest size, so edits cut and join pieces.
      std::vector<char32_t> unit = op.text;
      unit.push_back(U'\n');
      while (op.text.size() < 9000) op.text.insert(op.text.end(), unit.begin(), unit.end());
    }
    return op;
  });
}

// Applies `op` to both and gives the revision steps the story must take.
std::uint64_t apply(const Op& op, Story& s, StoryModel& m) {
  const std::string bytes = encode(op.text);
  const std::vector<char32_t> outside = cleaned(op.text);
  const std::size_t before = m.chars.size();
  switch (op.kind) {
    case OpKind::insert_outside: {
      m.insert(op.a, outside, m.insert_format_at(op.a));
      s.insert(op.a, bytes);
      return outside.empty() ? 0 : 1;
    }
    case OpKind::insert_marked: {
      m.insert(op.a, op.text, m.insert_format_at(op.a));
      s.insert(op.a, MarkedText{bytes});
      return op.text.empty() ? 0 : 1;
    }
    case OpKind::insert_with:
    case OpKind::long_block: {
      m.insert(op.a, op.text, op.format);
      s.insert_with(op.a, MarkedText{bytes}, format_palette()[op.format]);
      return op.text.empty() ? 0 : 1;
    }
    case OpKind::insert_raw: {
      m.insert(op.a, op.text, m.char_format_at(op.a));
      s.insert_raw(op.a, MarkedText{bytes});
      return op.text.empty() ? 0 : 1;
    }
    case OpKind::delete_range: {
      m.erase(op.a, op.b);
      s.delete_range(op.a, op.b);
      return m.chars.size() == before ? 0 : 1;
    }
    case OpKind::replace_outside:
    case OpKind::replace_marked: {
      const auto& text = op.kind == OpKind::replace_outside ? outside : op.text;
      const std::size_t f = op.a < op.b ? m.format_after(op.a) : m.insert_format_at(op.a);
      m.erase(op.a, op.b);
      const std::uint64_t deleted = m.chars.size() == before ? 0 : 1;
      m.insert(op.a, text, f);
      if (op.kind == OpKind::replace_outside) {
        s.replace(op.a, op.b, bytes);
      } else {
        s.replace(op.a, op.b, MarkedText{bytes});
      }
      return deleted + (text.empty() ? 0 : 1);
    }
    case OpKind::end_paragraphs: {
      std::uint64_t added = 0;
      for (std::size_t i = m.chars.size(); i-- > 0;) {
        if (!is_break_char(m.chars[i].cp)) continue;
        if (i + 1 < m.chars.size() && m.chars[i + 1].cp == U'\n') continue;
        m.insert(m.byte_offset(i + 1), {U'\n'}, m.chars[i].format);
        ++added;
      }
      s.end_paragraphs_at_breaks();
      return added;
    }
    case OpKind::set_para: {
      const std::size_t i = op.a % m.paras.size();
      const ParaFormat& f = para_palette()[op.format % para_palette().size()];
      m.paras[i] = f;
      s.set_para_format(i, f);
      return 0;
    }
  }
  return 0;
}

rc::Gen<std::vector<Op>> gen_ops() {
  return rc::gen::mapcat(rc::gen::inRange<std::size_t>(0, 24),
                         [](std::size_t n) { return rc::gen::container<std::vector<Op>>(n, gen_op()); });
}

struct Snapshot {
  std::string text;
  std::vector<CharRun> runs;
  std::vector<ParaFormat> paras;
  std::vector<const void*> records;
  std::uint64_t rev = 0;
  explicit Snapshot(const Story& s)
      : text(s.text()), runs(s.runs()), paras(s.para_formats()), records(all_records(s)), rev(s.rev) {}
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

RC_GTEST_PROP(StoryProperty, EditsAgreeWithTheNaiveModelAndLeaveSnapshotsAlone, ()) {
  const auto ops = *gen_ops();
  Story story = Story::empty(StoryId{5});
  StoryModel model;
  for (const Op& op : ops) {
    const Story earlier = story;  // what an undo step keeps
    const Snapshot seen(earlier);
    const std::uint64_t steps = apply(op, story, model);
    const std::string differs = verify(story, model, seen.records);
    RC_ASSERT(differs == std::string());
    RC_ASSERT(story.rev == seen.rev + steps);
    RC_ASSERT(Snapshot(earlier) == seen);
  }
}

RC_GTEST_PROP(StoryProperty, InsertingThenDeletingTheSameTextRestoresTheStory, ()) {
  const auto ops = *gen_ops();
  Story story = Story::empty(StoryId{5});
  StoryModel model;
  for (const Op& op : ops) apply(op, story, model);
  RC_PRE(!story.is_empty());
  const std::size_t at = story.floor_char_boundary(*rc::gen::inRange<std::size_t>(0, story.len() + 8));
  const std::string text = encode(*gen_text());
  const Snapshot before(story);
  const auto notes = story.notes;
  story.insert(at, MarkedText{text});
  story.delete_range(at, at + text.size());
  Snapshot after(story);
  RC_ASSERT(after.rev == before.rev + (text.empty() ? 0 : 2));
  after.rev = before.rev;
  RC_ASSERT(after == before);
  RC_ASSERT(story.notes == notes);
  RC_ASSERT(story.check() == std::nullopt);
}

}  // namespace
}  // namespace vt::doc::story_test
