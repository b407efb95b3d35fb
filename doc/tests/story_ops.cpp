// The generators alone: their rapidcheck instantiations are the dearest part to compile, so they
// are paid for once here rather than in every property unit.

#include "doc/tests/story_ops.h"

#include <rapidcheck.h>

namespace vt::doc::story_test {

rc::Gen<std::vector<char32_t>> gen_text() {
  return rc::gen::container<std::vector<char32_t>>(rc::gen::elementOf(k_alphabet));
}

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

// Sequences stay short: the model is slow by design, and a long block makes the story large.
rc::Gen<std::vector<Op>> gen_ops() {
  return rc::gen::mapcat(rc::gen::inRange<std::size_t>(0, 24),
                         [](std::size_t n) { return rc::gen::container<std::vector<Op>>(n, gen_op()); });
}

}  // namespace vt::doc::story_test
