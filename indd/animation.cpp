// Animation: the timing lists of spreads and buttons, an item's animation setting and the
// document's motion presets. Nothing here fails a read: each failure is warned and its record
// left out.
#include "indd/animation.h"

#include <fmt/format.h>

#include "indd/forms.h"
#include "indd/reader.h"

namespace vt::indd::model {

namespace animation {

namespace {

// Declares `out` as the whole Result and leaves the enclosing function with its error on failure;
// the value is then `*out`. It expands to two statements, so it needs a braced block, and `out`
// must be a new name in that scope. Skipped fields get a name too, because their failure must also
// end the parse.
#define VT_READ(out, expr)                             \
  auto out = (expr);                                   \
  if (!out) return std::unexpected(out.error())

// `entry_size` is the least an entry can take, so that a count can be held against the bytes left.
// The callable gets the count and words it for the message.
template <class Text>
Result<std::uint32_t> count(object::Cursor& c, std::size_t entry_size, Text&& text) {
  return entry_count(c, entry_size, std::forward<Text>(text));
}

}  // namespace

// A zero count returns before segments is called, so an empty text takes up four bytes of the
// record.
Result<std::string> text(object::Cursor& c) {
  VT_READ(n, c.u32());
  if (*n == 0) return std::string();
  return c.segments(*n);
}

// Lists hold groups and groups hold targets, each level led by its own count. One list with one
// group and one target takes 4 + 8 + 10 + 24 = 46 bytes. The first failed read drops the lists
// already built, so a caller gets the whole chunk or an error.
Result<std::vector<TimingList>> parse_timing(object::Cursor& c) {
  // 1. A list takes at least 8 bytes, a group 10, a target 24.
  VT_READ(lists, count(c, 8, [](std::int32_t n) { return fmt::format("{} timing lists", n); }));
  std::vector<TimingList> out;
  out.reserve(*lists);
  for (std::uint32_t i = 0; i < *lists; ++i) {
    TimingList l;
    VT_READ(event, c.u32());
    l.trigger_event = *event;
    VT_READ(groups, count(c, 10, [](std::int32_t n) { return fmt::format("{} timing groups", n); }));
    l.groups.reserve(*groups);
    // 2.
    for (std::uint32_t g = 0; g < *groups; ++g) {
      TimingGroup grp;
      // The 24 bytes are three 4-byte fields, 4 skipped bytes and a double. The skip has to stay
      // between `second` and `delay`, or the double would be read from the wrong place.
      VT_READ(targets, count(c, 24, [](std::int32_t n) { return fmt::format("{} timing targets", n); }));
      grp.targets.reserve(*targets);
      for (std::uint32_t t = 0; t < *targets; ++t) {
        TimingTarget tt;
        VT_READ(target, c.u32());
        VT_READ(first, i32(c));
        VT_READ(second, i32(c));
        VT_READ(skipped, c.skip(4));
        VT_READ(delay, c.f64());
        tt.target = *target;
        tt.first = *first;
        tt.second = *second;
        tt.delay = *delay;
        grp.targets.push_back(tt);
      }
      // The play count is stored after the targets, so it can be read only once the loop has used
      // them all up. With the target count and the two skipped bytes it makes up the 10-byte
      // minimum of a group.
      VT_READ(plays, i32(c));
      VT_READ(tail, c.skip(2));
      grp.plays = *plays;
      l.groups.push_back(std::move(grp));
    }
    out.push_back(std::move(l));
  }
  // 3.
  VT_READ(end, at_end(c));
  // Reached only when at_end has accepted the cursor, so a layout that does not account for the
  // whole chunk gives an error instead of half-right lists.
  return out;
}

// The fixed part takes 58 bytes, skips included, and three counted lists follow it: key frames,
// path points and tracks. With all three empty the chunk is 58 + 3 * 4 = 70 bytes. The fields have
// no tags, so a changed width or skip shifts everything after it.
Result<Animation> parse_animation(object::Cursor& c) {
  Animation a;
  // 1.
  VT_READ(s0, c.skip(2));
  VT_READ(custom, c.u16());
  VT_READ(preset, i32(c));
  VT_READ(duration, c.f64());
  VT_READ(s1, c.skip(8));
  VT_READ(design, i32(c));
  VT_READ(s2, c.skip(4));
  VT_READ(plays, i32(c));
  VT_READ(s3, c.skip(2));
  VT_READ(ease, i32(c));
  VT_READ(ox, c.f64());
  VT_READ(oy, c.f64());
  // Just the value 1 counts as set; another nonzero word reads as false.
  a.custom_settings = *custom == 1;
  a.preset = *preset;
  a.duration = *duration;
  a.design_option = *design;
  a.plays = *plays;
  a.ease = *ease;
  a.transform_offsets = {*ox, *oy};
  // 2.
  VT_READ(frames, count(c, 24, [](std::int32_t n) { return fmt::format("{} key frames", n); }));
  // The count has been checked against 24 bytes an entry (frame, 4 skipped bytes, two doubles),
  // which keeps this reservation in proportion to the data.
  a.key_frames.reserve(*frames);
  for (std::uint32_t i = 0; i < *frames; ++i) {
    VT_READ(frame, c.u32());
    VT_READ(s, c.skip(4));
    VT_READ(x, c.f64());
    VT_READ(y, c.f64());
    a.key_frames.push_back({*frame, *x, *y});
  }
  // 3.
  VT_READ(points, count(c, 20, [](std::int32_t n) { return fmt::format("{} motion path points", n); }));
  a.path_points.reserve(*points);
  for (std::uint32_t i = 0; i < *points; ++i) {
    VT_READ(s, c.skip(4));
    VT_READ(x, c.f64());
    VT_READ(y, c.f64());
    a.path_points.emplace_back(*x, *y);
  }
  // 4. A track takes at least 12 bytes, an entry 16.
  VT_READ(tracks, count(c, 12, [](std::int32_t n) { return fmt::format("{} animation tracks", n); }));
  a.tracks.reserve(*tracks);
  for (std::uint32_t i = 0; i < *tracks; ++i) {
    Track t;
    VT_READ(property, text(c));
    // This second text is not kept, but its length varies, so it has to be parsed to find where
    // the entry count starts. The two text counts and the entry count make the 12-byte minimum of
    // a track.
    VT_READ(dropped, text(c));
    t.property = std::move(*property);
    VT_READ(entries, count(c, 16, [](std::int32_t n) { return fmt::format("{} track entries", n); }));
    t.entries.reserve(*entries);
    for (std::uint32_t e = 0; e < *entries; ++e) {
      VT_READ(frame, c.u32());
      VT_READ(s, c.skip(4));
      VT_READ(value, c.f64());
      t.entries.emplace_back(*frame, *value);
    }
    a.tracks.push_back(std::move(t));
  }
  // 5.
  VT_READ(end, at_end(c));
  return a;
}

#undef VT_READ

}  // namespace animation

namespace reader {

namespace {

constexpr std::uint32_t k_preset_list_class = 0x2202;
constexpr std::uint32_t k_preset_list_tag = 0x2053E;
constexpr std::uint32_t k_preset_class = 0x20517;
constexpr std::uint32_t k_preset_chunk = 0x20532;
constexpr std::uint32_t k_animation_chunk = 0x2055F;

}  // namespace

// A missing chunk and a failed one both give an empty list; the warning is what tells them apart.
std::vector<animation::TimingList> Reader::timing(std::uint32_t uid, std::uint32_t tag) {
  auto ch = chunk(uid, tag);
  // Starts as a successful empty result, so an object without the chunk passes the test below and
  // returns quietly.
  Result<std::vector<animation::TimingList>> parsed = std::vector<animation::TimingList>{};
  if (!ch) {
    parsed = std::unexpected(ch.error());
  } else if (*ch) {
    object::Cursor c((*ch)->data, encoding());
    parsed = animation::parse_timing(c);
  }
  if (parsed) return std::move(*parsed);
  warn(fmt::format("object {}: timing left out: {}", uid, parsed.error().text()));
  return {};
}

std::optional<animation::Animation> Reader::animation(std::uint32_t uid) {
  auto ch = chunk(uid, k_animation_chunk);
  if (!ch) {
    warn(fmt::format("item {}: animation left out: {}", uid, ch.error().text()));
    return std::nullopt;
  }
  // A chunk of two bytes or fewer counts as no setting and gives no warning. One of three bytes
  // goes to the parser, runs out of data and is warned about.
  if (!*ch || (*ch)->data.size() <= 2) return std::nullopt;
  object::Cursor c((*ch)->data, encoding());
  auto parsed = animation::parse_animation(c);
  if (parsed) return std::move(*parsed);
  warn(fmt::format("item {}: animation left out: {}", uid, parsed.error().text()));
  return std::nullopt;
}

// Works in three steps: find the object that owns the preset list, read its uids, then decode each
// preset by itself. No owner means no presets and no warning, while an unreadable uid list is
// warned about once.
std::vector<animation::MotionPreset> Reader::motion_presets() {
  // 1.
  std::optional<std::uint32_t> owner;
  // The search stops at the first object of the class, so a second list object would not be looked
  // at.
  for (const auto& [uid, cls] : db().classes())
    if (cls == k_preset_list_class) {
      owner = uid;
      break;
    }
  if (!owner) return {};
  // 2.
  auto uids = uid_list(*owner, k_preset_list_tag);
  if (!uids) {
    warn(fmt::format("motion presets left out: {}", uids.error().text()));
    return {};
  }
  // 3.
  std::vector<animation::MotionPreset> out;
  for (const std::uint32_t uid : *uids) {
    // A preset listed many times is decoded once, so that the list cannot multiply its work.
    if (!once(Once::motion_preset, "motion preset", uid)) continue;
    // The lambda gathers the failures of one preset into a single Result. A return in it ends that
    // preset alone, and the loop goes on with the next uid.
    auto preset = [&]() -> Result<animation::MotionPreset> {
      // The class is checked before the chunk is read, so a uid that points at another kind of
      // object is not parsed as a preset.
      if (class_of(uid) != k_preset_class) return std::unexpected(Error::corrupt("not a motion preset"));
      auto ch = required(uid, k_preset_chunk);
      if (!ch) return std::unexpected(ch.error());
      object::Cursor c(ch->data, encoding());
      animation::MotionPreset p;
      p.uid = uid;
      auto contents = animation::text(c);
      if (!contents) return std::unexpected(contents.error());
      p.contents = std::move(*contents);
      // Four bytes and a first name lie between the contents and the name that is kept. Both must
      // be consumed in this order for the cursor to reach it.
      if (auto s = c.skip(4); !s) return std::unexpected(s.error());
      if (auto dropped = c.name(); !dropped) return std::unexpected(dropped.error());
      auto name = c.name();
      if (!name) return std::unexpected(name.error());
      p.name = std::move(*name);
      if (auto end = at_end(c); !end) return std::unexpected(end.error());
      return p;
    }();
    if (preset) out.push_back(std::move(*preset));
    else warn(fmt::format("motion preset {} left out: {}", uid, preset.error().text()));
  }
  // Presets keep the order of the uid list, with failed and repeated ones missing, so an index
  // here need not match an index there.
  return out;
}

}  // namespace reader

}  // namespace vt::indd::model
