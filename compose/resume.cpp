/*
 * Supports taking over parts of an earlier composition: it adds up the memory the kept states
 * hold, turns a cursor's paragraph keys relative and back, finds the old frame a paragraph falls
 * in, and moves old lines to new text positions. The functions keep no state of their own.
 */
#include "compose/resume.h"

namespace vt::compose::resume {

namespace {

// The sum goes through a signed type so that removed text, a negative `by`, moves a position down:
// 100 by -20 gives 80.
std::uint64_t moved(std::uint64_t v, std::int64_t by) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(v) + by); }

template <class T>
std::size_t vector_bytes(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}

}  // namespace

std::size_t States::bytes() const {
  std::size_t n = sizeof(States) + points.bytes() + infos.bytes() + push.bytes() + limits.bytes() +
                  no_hyphens.bytes() + span_next_frame.bytes() + chained.bytes() + space_before.bytes() +
                  named.bytes() + vector_bytes(frame_decos) + vector_bytes(notes) +
                  (runs ? runs->bytes() : 0);
  points.for_each([&](const std::shared_ptr<const Point>& p) {
    if (!p) return;
    n += sizeof(Point) + p->notes.span_heights.size() * 48;
    // A string of capacity 15 or less is taken to hold its characters within itself, so it adds no
    // heap bytes.
    for (const std::string& l : p->snapshot.carry.list.labels) n += l.capacity() > 15 ? l.capacity() : 0;
  });
  no_hyphens.for_each([&](const std::vector<std::uint64_t>& h) { n += vector_bytes(h); });
  // The tables' memos without the cell compositions and fragments, which the result holds too.
  for (const auto& [key, m] : tables) {
    if (!m) continue;
    n += sizeof(table::TableMemo) + vector_bytes(m->in.edges) + vector_bytes(m->owners) + vector_bytes(m->cells) +
         vector_bytes(m->layouts) + vector_bytes(m->inner) + vector_bytes(m->heights) + vector_bytes(m->frags);
  }
  return n;
}

Cursor keys_back(Cursor cursor, std::size_t para) {
  // Modular: applied twice it gives the key back, whatever the key.
  const auto back = [&](ParaKey k) { return static_cast<ParaKey>(para) - k; };
  // With `para` 10, key 7 becomes 3; once two paragraphs are added before it, `para` 12 turns 3
  // into 9, the same paragraph.
  cursor.frame_key = back(cursor.frame_key);
  cursor.limit_key = back(cursor.limit_key);
  return cursor;
}

bool holds_keys(const Point& point) {
  const Cursor& c = point.snapshot.cursor;
  return !c.limits->empty() || !c.split_limits->empty() || c.span || c.split || point.trials.span || point.trials.split;
}

std::optional<std::size_t> first_para(const ComposedStory& old, std::size_t frame) {
  if (frame >= old.frames.size() || old.frames.layout(frame).empty()) return std::nullopt;
  return static_cast<std::size_t>(old.frames.layout(frame).para(0));
}

std::optional<std::size_t> frame_of(const ComposedStory& old, std::size_t para) {
  std::optional<std::size_t> last;
  for (std::size_t f = 0; f < old.frames.size(); ++f) {
    const FrameList::Layout lines = old.frames.layout(f);
    if (lines.empty()) continue;
    last = f;
    // With frames ending in paragraphs 2 and 5, paragraph 3 gives the second frame.
    if (lines.para(lines.line_count() - 1) >= para) return f;
  }
  return last;
}

void shift(Line& line, std::int64_t bytes, std::int64_t paras) {
  line.start = moved(line.start, bytes);
  line.end = moved(line.end, bytes);
  line.para = moved(line.para, paras);
  if (line.drop_cap) line.drop_cap->end = moved(line.drop_cap->end, bytes);
}

void shift(FrameText& frame, std::int64_t bytes, std::int64_t paras) {
  // The byte positions move here, so the loop changes only paragraph numbers; the `Line` overload
  // would move the bytes twice.
  shift_text(frame, bytes);
  for (Line& l : frame.lines) l.para = moved(l.para, paras);
}

}  // namespace vt::compose::resume
