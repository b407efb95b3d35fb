/*
 * Runs one random edit on the naive model and on a real story, so that a property test can compare
 * the two afterwards. The model side also predicts how many steps the story's revision must
 * advance, and the caller checks that number. Both sides get the same unsnapped offsets and draw
 * on the same palettes.
 */
#include "doc/tests/story_ops.h"

namespace vt::doc::story_test {

std::uint64_t apply_model(const Op& op, StoryModel& m) {
  const std::vector<char32_t> outside = cleaned(op.text);
  const std::size_t before = m.chars.size();
  switch (op.kind) {
    case OpKind::insert_outside: {
      // The story is handed the uncleaned bytes and has to clean them itself; text that cleans
      // down to nothing costs no step.
      m.insert(op.a, outside, m.insert_format_at(op.a));
      return outside.empty() ? 0 : 1;
    }
    case OpKind::insert_marked: {
      m.insert(op.a, op.text, m.insert_format_at(op.a));
      return op.text.empty() ? 0 : 1;
    }
    case OpKind::insert_with:
    case OpKind::long_block: {
      m.insert(op.a, op.text, op.format);
      return op.text.empty() ? 0 : 1;
    }
    case OpKind::insert_raw: {
      m.insert(op.a, op.text, m.char_format_at(op.a));
      return op.text.empty() ? 0 : 1;
    }
    case OpKind::delete_range: {
      m.erase(op.a, op.b);
      // Judged by length, since a range past the end or inside one character removes nothing.
      return m.chars.size() == before ? 0 : 1;
    }
    case OpKind::replace_outside:
    case OpKind::replace_marked: {
      const auto& text = op.kind == OpKind::replace_outside ? outside : op.text;
      // Read before the erase, which takes away the character a nonempty range gets its format
      // from.
      const std::size_t f = op.a < op.b ? m.format_after(op.a) : m.insert_format_at(op.a);
      m.erase(op.a, op.b);
      const std::uint64_t deleted = m.chars.size() == before ? 0 : 1;
      m.insert(op.a, text, f);
      return deleted + (text.empty() ? 0 : 1);
    }
    case OpKind::end_paragraphs: {
      std::uint64_t added = 0;
      // Back to front, so an insertion shifts only characters already visited: with lone breaks at
      // indexes 0 and 2, line feeds go in at 3 and then at 1, for 2 steps.
      for (std::size_t i = m.chars.size(); i-- > 0;) {
        if (!is_break_char(m.chars[i].cp)) continue;
        if (i + 1 < m.chars.size() && m.chars[i + 1].cp == U'\n') continue;
        m.insert(m.byte_offset(i + 1), {U'\n'}, m.chars[i].format);
        ++added;
      }
      return added;
    }
    case OpKind::set_para: {
      m.paras[op.a % m.paras.size()] = para_palette()[op.format % para_palette().size()];
      // A paragraph format change must not advance the revision.
      return 0;
    }
  }
  return 0;
}

void apply_story(const Op& op, Story& s) {
  const std::string bytes = encode(op.text);
  switch (op.kind) {
    case OpKind::insert_outside: s.insert(op.a, bytes); break;
    case OpKind::insert_marked: s.insert(op.a, MarkedText{bytes}); break;
    case OpKind::insert_with:
    case OpKind::long_block: s.insert_with(op.a, MarkedText{bytes}, format_palette()[op.format]); break;
    case OpKind::insert_raw: s.insert_raw(op.a, MarkedText{bytes}); break;
    case OpKind::delete_range: s.delete_range(op.a, op.b); break;
    case OpKind::replace_outside: s.replace(op.a, op.b, bytes); break;
    case OpKind::replace_marked: s.replace(op.a, op.b, MarkedText{bytes}); break;
    case OpKind::end_paragraphs: s.end_paragraphs_at_breaks(); break;
    case OpKind::set_para: {
      // A paragraph style change leaves the table the paragraph holds where it is.
      const std::size_t i = op.a % s.para_count();
      ParaFormat f = para_palette()[op.format % para_palette().size()];
      f.table = s.para_format(i).table;
      s.set_para_format(i, std::move(f));
      break;
    }
  }
}

std::uint64_t apply(const Op& op, Story& s, StoryModel& m) {
  const std::uint64_t steps = apply_model(op, m);
  apply_story(op, s);
  return steps;
}

}  // namespace vt::doc::story_test
