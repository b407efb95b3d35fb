#include "compose/footprint.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "compose/resume.h"

namespace vt::compose {

namespace detail {
struct FrameBlocks {
  static const FrameText& composed(const FrameList& l, std::size_t i) { return l.frames_.at(i).composed(); }
  static bool moved(const FrameList& l, std::size_t i) {
    return l.frames_.at(i).moved() != 0 || l.frames_.at(i).paras_moved() != 0;
  }
  static const FrameText* shifted(const FrameList& l, std::size_t i) { return l.frames_.at(i).shifted(); }
};
}  // namespace detail

// The glyph record is the bulk of every composition: at a book's 40–50 glyphs a line it is about
// nine tenths of the result, so its size is the first thing a result budget pays for.
static_assert(sizeof(PlacedGlyph) <= 80, "a placed glyph outgrew its 80 bytes");

namespace {

// A std::make_shared block: the control block's vtable pointer and two counts, then the value.
constexpr std::size_t k_shared_header = 16;

template <class T>
std::size_t vector_block(const std::vector<T>& v) {
  return heap_block(v.capacity() * sizeof(T));
}

std::size_t string_block(const std::string& s) {
  return s.capacity() > 15 ? heap_block(s.capacity() + 1) : 0;
}

struct Counter {
  Footprint out;
  std::unordered_set<const void*> seen;
  /// How a frame's glyph blocks count: once however many lines hold them, once per line (no two
  /// lines of one frame share theirs), or not at all (a moved copy shares them with its frame).
  enum class Glyphs : std::uint8_t { once, per_line, shared } glyphs = Glyphs::once;

  // Whether `p` is met for the first time; null is never counted.
  bool first(const void* p) { return p != nullptr && seen.insert(p).second; }

  void beside_frames(const ComposedStory& c) {
    for (const RunStyle& s : c.styles) out.bytes += string_block(s.fill) + string_block(s.stroke);
    out.bytes += vector_block(c.styles);
    out.bytes += heap_block(c.frames.size() * FrameList::k_entry_bytes);
    if (c.resume && first(c.resume.get())) out.bytes += heap_block(k_shared_header + c.resume->bytes());
  }

  void story(const ComposedStory& c) {
    beside_frames(c);
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      // What is held, without making the moved copies a read would make.
      const FrameText& f = detail::FrameBlocks::composed(c.frames, i);
      if (first(&f)) frame(f, k_shared_header);
      if (const FrameText* moved = detail::FrameBlocks::shifted(c.frames, i); moved && first(moved)) frame(*moved, 0);
    }
  }

  void frame(const FrameText& f, std::size_t header) {
    out.bytes += heap_block(header + sizeof(FrameText));
    out.bytes += vector_block(f.lines) + vector_block(f.decos) + vector_block(f.columns) + vector_block(f.tables) +
                 vector_block(f.notes) + vector_block(f.objects);
    for (const Line& l : f.lines) {
      if (glyphs == Glyphs::shared || (glyphs == Glyphs::once ? !first(l.glyphs.data()) : l.glyphs.data() == nullptr))
        continue;
      out.glyphs += l.glyphs.size();
      // The vector sits in the shared block; its elements in a block of their own, kept exact.
      const std::size_t records = heap_block(l.glyphs.size() * sizeof(PlacedGlyph));
      out.glyph_bytes += records;
      out.bytes += heap_block(k_shared_header + sizeof(std::vector<PlacedGlyph>)) + records;
    }
    for (const Deco& d : f.decos) {
      out.bytes += string_block(d.color);
      if (d.path) out.bytes += vector_block(d.path->elements());
    }
    for (const TableFrag& t : f.tables) {
      out.bytes += vector_block(t.cells) + vector_block(t.strokes);
      for (const table::PlacedCell& cell : t.cells)
        if (glyphs != Glyphs::shared && cell.composition && first(cell.composition.get())) nested(*cell.composition);
    }
    for (const PlacedNote& n : f.notes) {
      out.bytes += string_block(n.text);
      if (glyphs != Glyphs::shared && n.composition && first(n.composition.get())) nested(*n.composition);
    }
  }

  void nested(const ComposedStory& c) {
    out.bytes += heap_block(k_shared_header + sizeof(ComposedStory));
    story(c);
  }
};

}  // namespace

Footprint footprint(const ComposedStory& c) {
  Counter n;
  n.story(c);
  return n.out;
}

const void* frame_identity(const FrameList& frames, std::size_t i) { return &detail::FrameBlocks::composed(frames, i); }

FrameBytes frame_bytes(const FrameList& frames, std::size_t i) {
  const FrameText& f = detail::FrameBlocks::composed(frames, i);
  Counter whole;
  whole.glyphs = Counter::Glyphs::per_line;
  whole.frame(f, k_shared_header);
  // The moved copy holds its own lines, and shares their glyph blocks and the nested compositions.
  Counter copy;
  copy.glyphs = Counter::Glyphs::shared;
  copy.frame(f, 0);
  return {whole.out.bytes, copy.out.bytes};
}

bool frame_moved(const FrameList& frames, std::size_t i) { return detail::FrameBlocks::moved(frames, i); }

std::size_t bytes_beside_frames(const ComposedStory& c) {
  Counter n;
  n.beside_frames(c);
  return n.out.bytes;
}

}  // namespace vt::compose
