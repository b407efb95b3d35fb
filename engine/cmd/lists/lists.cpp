/*
 * Works out which paragraphs a list button covers, whether they all have the list already, and
 * what one press writes to a paragraph. `all_have` takes its range from `para_span`, and
 * `set_para_list` compares each value with the paragraph style's own so that no needless override
 * stays. The session's selection query relies on the same test.
 */
#include "engine/cmd/lists/lists.h"

#include "base/json.h"

#include <algorithm>

#include "doc/document.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::lists {
namespace json = base::json;
using text::Target;

namespace {

/// Sets the override, or clears it when the style gives that value already.
template <doc::ParaAttr A>
void write(doc::ParaAttrs& own, const doc::ParaAttrType<A>& value, const doc::ParaAttrType<A>& style_value) {
  if (value == style_value)
    own.clear(A);
  else
    own.set<A>(value);
}

}  // namespace

std::pair<std::size_t, std::size_t> para_span(const doc::Story& story, const Target& target) {
  std::size_t end = std::max(target.start, target.end);
  // For "ab\ncd" selected from 0 to 3, the byte before 3 is the line feed, so the range becomes 0
  // to 2 and the second paragraph stays out.
  if (end < story.len() && target.start < end && story.slice(end - 1, end) == "\n") --end;
  return {target.start, end};
}

bool all_have(const doc::Document& document, std::span<const Target> targets, doc::ListType list) {
  for (const Target& t : targets) {
    const doc::Story* story = document.text_story(t.story, t.cell);
    if (story == nullptr) return false;
    const auto [start, end] = para_span(*story, t);
    if (start > story->len() || end > story->len()) return false;
    // The last paragraph is included, so an empty range still tests the paragraph the caret is in.
    const std::size_t last = story->para_at(end);
    for (std::size_t p = story->para_at(start); p <= last; ++p) {
      if (p >= story->para_count()) return false;
      if (document.styles->resolve_para(story->para_format(p)).first.list_type != list) return false;
    }
  }
  return true;
}

void set_para_list(doc::ParaFormat& format, const doc::Styles& styles, bool on, doc::ListType list) {
  using A = doc::ParaAttr;
  // 1., 2. Switching one kind off leaves the other kind's paragraphs alone.
  const doc::ParaProps now = styles.resolve_para(format).first;
  if (!on && now.list_type != list) return;
  // 3.
  const doc::ParaProps style = styles.resolve_para_style(format.style).first;
  doc::ParaAttrs& own = format.para;
  // 4. The indent is as the button left it only while nobody changed it since.
  const bool* hang = own.list_hang();
  // Left 18, first line −18 and the mark give true; a left indent since changed to 24 gives false,
  // and step 7 then leaves it.
  const bool as_applied = hang && *hang && now.left_indent == k_hang && now.first_line_indent == -k_hang;
  // 5.
  write<A::list_type>(own, on ? list : doc::ListType::none, style.list_type);
  // Changing bullets to numbers finds 18 and −18 in place, so the indents and their mark stay as
  // they are.
  if (on) {
    // 6.
    if (now.left_indent == 0.0 && now.first_line_indent == 0.0) {
      write<A::left_indent>(own, k_hang, style.left_indent);
      write<A::first_line_indent>(own, -k_hang, style.first_line_indent);
      write<A::list_hang>(own, true, style.list_hang);
    }
    return;
  }
  // 7.
  if (as_applied) {
    // Zero goes through `write` too: where the style indents by 12 and the paragraph had
    // overridden that with 0, the 0 override comes back.
    write<A::left_indent>(own, 0.0, style.left_indent);
    write<A::first_line_indent>(own, 0.0, style.first_line_indent);
  }
  own.clear(A::list_hang);
}

}  // namespace vt::engine::cmd::lists

namespace vt::engine {

bool Session::selection_has_list(doc::ListType list) const {
  const DocState* state = active();
  if (state == nullptr) return false;
  const std::vector<cmd::text::Target> targets = cmd::text::format_targets_pub(*this);
  // No targets must be tested apart, since `all_have` is true for none.
  return !targets.empty() && cmd::lists::all_have(*state->doc, targets, list);
}

}  // namespace vt::engine
