// Placed videos and sounds: geometry, link, playback settings, poster and the parts media share
// with other page items.
#include "indd/media.h"

#include <fmt/format.h>

#include "indd/forms.h"
#include "indd/reader.h"

namespace vt::indd::model {

namespace media {

// Declares `out` in the enclosing scope and returns its error to the caller. It expands to several
// statements without braces, so it cannot be the sole body of an `if` or a loop.
#define VT_READ(out, expr)   \
  auto out = (expr);         \
  if (!out) return std::unexpected(out.error())

// The blocks follow one another without offsets, so each must be consumed in full before the next
// can be read. An error in any block, the strings included, discards the flags already read.
Result<MediaSettings> media_settings(object::Encoding e, std::span<const std::uint8_t> record) {
  object::Cursor c(record, e);
  MediaSettings s;
  // 1. An entry is an i32 key and a u16.
  VT_READ(flags, entry_count(c, 6, [](std::int32_t n) { return fmt::format("{} playback flags", n); }));
  for (std::uint32_t i = 0; i < *flags; ++i) {
    VT_READ(key, c.u32());
    VT_READ(value, c.u16());
    bool* flag = nullptr;
    switch (*key) {
      case 0x14003: flag = &s.custom_poster; break;
      case 0x14004: flag = &s.embed_in_pdf; break;
      case 0x14006: flag = &s.play_on_page_turn; break;
      case 0x1400C: flag = &s.show_controller; break;
      case 0x1400D: flag = &s.stop_on_page_turn; break;
      case 0x1400E: flag = &s.loop; break;
      default: break;
    }
    // Only a stored 1 sets a flag and any other value clears it, so the last entry wins when a key
    // is repeated. Entries with unknown keys have already been consumed and are ignored.
    if (flag != nullptr) *flag = *value == 1;
  }
  // 2.
  VT_READ(skipped, entry_count(c, 8, [](std::int32_t n) { return fmt::format("{} playback entries", n); }));
  VT_READ(over, c.skip(std::size_t{*skipped} * 8));
  // 3.
  for (int i = 0; i < 4; ++i) {
    VT_READ(v, c.u32());
    // Returns before `layout_known` is set; `Reader::media` warns when it is false but keeps the
    // flags.
    if (*v != 0) return s;
  }
  // 4. A string entry takes at least its key and flag.
  VT_READ(strings, entry_count(c, 5, [](std::int32_t n) { return fmt::format("{} playback strings", n); }));
  for (std::uint32_t i = 0; i < *strings; ++i) {
    VT_READ(key, c.u32());
    VT_READ(flag, c.flag());
    // The text is read before the key is examined, so an entry with an unknown key still moves the
    // cursor on to the next one.
    VT_READ(text, c.string());
    if (*key == 0x14000) s.name = std::move(*text);
    else if (*key == 0x14002) s.description = std::move(*text);
    else if (*key == 0x14008) s.controller_skin = std::move(*text);
  }
  // 5.
  s.layout_known = true;
  return s;
}

#undef VT_READ

}  // namespace media

namespace reader {

// None means that the object is not a video or sound, or that it has been read before. `page_item`
// then tries its other readers, whose class tests turn such an object away, so a repeated medium
// does not appear twice.
Result<std::optional<media::Media>> Reader::media(std::uint32_t uid) {
  // 1.
  const auto cls = class_of(uid);
  if (cls != media::k_video_class && cls != media::k_sound_class) return std::nullopt;
  if (!once(Once::media, "media", uid)) return std::nullopt;
  const auto e = encoding();
  media::Media m;
  m.uid = uid;
  m.sound = cls == media::k_sound_class;
#define VT_CHUNK(name, tag)      \
  auto name = chunk(uid, tag);   \
  if (!name) return std::unexpected(name.error())
  // 2.
  VT_CHUNK(transform, 0x151);
  if (*transform) {
    object::Cursor c((*transform)->data, e);
    auto t = item::Matrix::read(c);
    if (!t) return std::unexpected(t.error());
    m.transform = *t;
  }
  // 3.
  VT_CHUNK(bounds, 0x1633);
  if (*bounds) {
    object::Cursor c((*bounds)->data, e);
    for (double& b : m.bounds) {
      auto v = c.f64();
      if (!v) return std::unexpected(v.error());
      b = *v;
    }
  }
  // 4.
  VT_CHUNK(link_ref, 0x8CBC);
  // The link's uid is the u32 at offset 8, which needs 12 bytes. A shorter chunk leaves the medium
  // without a link, but an error while reading the link fails the medium.
  if (*link_ref && (*link_ref)->data.size() >= 12) {
    auto l = link(header::read_u32(e.byte_order, (*link_ref)->data, 8));
    if (!l) return std::unexpected(l.error());
    if (*l) m.link = std::move((*l)->link);
  }
  // 5.
  VT_CHUNK(settings, 0x14004);
  if (*settings) {
    auto s = media::media_settings(e, (*settings)->data);
    // Bad playback settings cost only themselves; geometry, link and poster are still kept. Errors
    // in the transform or the bounds above fail the whole medium.
    if (!s) {
      warn(fmt::format("media {}: playback settings left out: {}", uid, s.error().text()));
    } else {
      if (!s->layout_known) warn(fmt::format("media {}: playback settings of unknown layout; strings left out", uid));
      m.settings = std::move(*s);
    }
  }
  // 6.
  auto kids = children(uid, 0x15B);
  if (!kids) return std::unexpected(kids.error());
  for (const std::uint32_t child : *kids) {
    // The first child that yields a graphic becomes the poster and later children are not read.
    // Having no such child is not an error.
    auto g = graphic(child);
    if (!g) return std::unexpected(g.error());
    if (*g) {
      m.poster = std::move(**g);
      break;
    }
  }
  // 7.
  auto p = paths(uid);
  if (!p) return std::unexpected(p.error());
  m.paths = std::move(*p);
  if (auto props = item_props(uid)) m.props = std::move(*props);
  else warn(fmt::format("media {}: settings left out: {}", uid, props.error().text()));
  // 8.
  VT_CHUNK(style, 0x1B916);
  // A style of 0 means none, and a chunk under four bytes is treated the same way.
  if (*style && (*style)->data.size() >= 4)
    if (const std::uint32_t s = header::read_u32(e.byte_order, (*style)->data, 0); s != 0) m.object_style = s;
  // 9.
  VT_CHUNK(attrs, 0x6E03);
  if (*attrs) {
    auto a = attrs_or_warn(fmt::format("media {}", uid), attrs::Attrs::parse(e, (*attrs)->data, audit::List::general, recorder()));
    // Attributes that cannot be parsed leave the defaults in place, and the medium is kept.
    if (a) m.attrs = std::move(*a);
  }
#undef VT_CHUNK
  // 10.
  auto wrap = text_wrap(uid);
  if (!wrap) return std::unexpected(wrap.error());
  m.text_wrap = std::move(*wrap);
  // 11.
  if (auto l = item_label(uid, *cls)) m.label = std::move(*l);
  else warn(fmt::format("media {}: label left out: {}", uid, l.error().text()));
  return m;
}

}  // namespace reader

}  // namespace vt::indd::model
