// Text frames: the story and neighbouring frames from the frame thread, and the frame's text
// orientation.
#include <fmt/format.h>

#include "indd/reader.h"

namespace vt::indd::model::reader {

Result<std::optional<std::uint32_t>> Reader::frame_of_column(std::uint32_t column) {
  // A hierarchy chunk shorter than its first u32 names nothing, as a missing one does.
  auto parent = [this](std::uint32_t uid) -> Result<std::optional<std::uint32_t>> {
    auto c = chunk(uid, 0x15B);
    if (!c) return std::unexpected(c.error());
    if (!*c || (*c)->data.size() < 4) return std::nullopt;
    return header::read_u32(db().byte_order(), (*c)->data, 0);
  };
  auto text_object = parent(column);
  if (!text_object || !*text_object) return text_object;
  if (**text_object == 0) return std::nullopt;
  auto frame = parent(**text_object);
  if (!frame || !*frame) return frame;
  if (**frame == 0) return std::nullopt;
  return frame;
}

Result<Reader::Thread> Reader::walk_thread(std::uint32_t thread) {
  if (auto known = threads_.find(thread); known != threads_.end()) return known->second;
  auto walk = [&]() -> Result<Thread> {
    Thread t;
    auto h = chunk(thread, 0x205);
    if (!h) return std::unexpected(h.error());
    if (!*h) return t;
    object::Cursor c((*h)->data, encoding());
    auto story = c.u32();
    if (!story) return std::unexpected(story.error());
    if (*story != 0) t.story = *story;
    auto columns = c.u32_list();
    if (!columns) return std::unexpected(columns.error());
    for (const std::uint32_t col : *columns) {
      auto f = frame_of_column(col);
      if (!f) return std::unexpected(f.error());
      if (!*f || (!t.frames.empty() && t.frames.back() == **f)) continue;
      t.first.emplace(**f, t.frames.size());
      t.frames.push_back(**f);
    }
    return t;
  };
  // Failures are kept too, so that a broken thread costs one walk, not one per frame.
  return threads_.emplace(thread, walk()).first->second;
}

Result<item::TextFrame> Reader::text_frame_links(std::uint32_t column) {
  item::TextFrame out;
  auto link = chunk(column, 0x220);
  if (!link) return std::unexpected(link.error());
  if (!*link) return out;
  object::Cursor c((*link)->data, encoding());
  auto thread = c.u32();
  if (!thread) return std::unexpected(thread.error());
  auto t = walk_thread(*thread);
  if (!t) return std::unexpected(t.error());
  out.story = t->story;
  auto own = frame_of_column(column);
  if (!own) return std::unexpected(own.error());
  if (!*own) return out;
  const auto at = t->first.find(**own);
  if (at == t->first.end()) return out;
  if (at->second > 0) out.previous = t->frames[at->second - 1];
  if (at->second + 1 < t->frames.size()) out.next = t->frames[at->second + 1];
  return out;
}

Result<std::optional<std::optional<story::Orientation>>> Reader::frame_orientation(std::uint32_t text_object) {
  auto o = chunk(text_object, 0x2DE);
  if (!o) return std::unexpected(o.error());
  if (!*o) return std::nullopt;
  std::optional<story::Orientation> entry;
  if ((*o)->data.size() >= 48) {
    object::Cursor c((*o)->data, encoding());
    auto m = item::Matrix::read(c);
    if (!m) return std::unexpected(m.error());
    if (m->a == 1 && m->b == 0 && m->c == 0 && m->d == 1) entry = 0;
    else if (m->a == 0 && m->b == 1 && m->c == -1 && m->d == 0) entry = 1;
  }
  return std::optional<std::optional<story::Orientation>>(entry);
}

}  // namespace vt::indd::model::reader
