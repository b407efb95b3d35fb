#include "compose/resume.h"

namespace vt::compose::resume {

namespace {

std::uint64_t moved(std::uint64_t v, std::int64_t by) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(v) + by); }

template <class T>
std::size_t vector_bytes(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}

}  // namespace

std::size_t States::bytes() const {
  std::size_t n = sizeof(States) + vector_bytes(points) + vector_bytes(infos) + push.capacity() / 8 +
                  vector_bytes(limits) + vector_bytes(no_hyphens) + span_next_frame.capacity() / 8 +
                  chained.capacity() / 8 + vector_bytes(space_before) +
                  vector_bytes(named) + vector_bytes(frame_decos) + vector_bytes(notes);
  for (const auto& p : points) {
    if (!p) continue;
    n += sizeof(Point) + p->notes.span_heights.size() * 48;
    for (const std::string& l : p->snapshot.carry.list.labels) n += l.capacity() > 15 ? l.capacity() : 0;
  }
  for (const auto& h : no_hyphens) n += vector_bytes(h);
  // The tables' memos without the cell compositions and fragments, which the result holds too.
  for (const auto& [key, m] : tables) {
    if (!m) continue;
    n += sizeof(table::TableMemo) + vector_bytes(m->in.edges) + vector_bytes(m->owners) + vector_bytes(m->cells) +
         vector_bytes(m->layouts) + vector_bytes(m->inner) + vector_bytes(m->heights) + vector_bytes(m->frags);
  }
  return n;
}

std::optional<std::size_t> first_para(const ComposedStory& old, std::size_t frame) {
  if (frame >= old.frames.size() || old.frames[frame].lines.empty()) return std::nullopt;
  return static_cast<std::size_t>(old.frames[frame].lines.front().para);
}

std::optional<std::size_t> frame_of(const ComposedStory& old, std::size_t para) {
  std::optional<std::size_t> last;
  for (std::size_t f = 0; f < old.frames.size(); ++f) {
    const std::vector<Line>& lines = old.frames[f].lines;
    if (lines.empty()) continue;
    last = f;
    if (lines.back().para >= para) return f;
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
  frame.start = moved(frame.start, bytes);
  frame.end = moved(frame.end, bytes);
  for (Line& l : frame.lines) shift(l, bytes, paras);
  for (TableFrag& t : frame.tables) t.mark = moved(t.mark, bytes);
}

}  // namespace vt::compose::resume
