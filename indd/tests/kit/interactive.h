#pragma once
// Interactive and media records for kit documents, from their byte layout alone: form states and
// state lists, export options, EPS text records, timing lists, animation settings, motion
// presets, playback settings, behaviour lists and behaviour data. Header only. Names are a flag
// byte and a string (`flagged`).

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "indd/tests/kit/kit.h"
#include "indd/tests/kit/styles.h"

namespace vt::indd::kit {

inline void append_all(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

struct FormStateEntry {
  std::uint32_t type = 0;
  std::uint16_t enabled = 1;
  std::uint16_t key = 0;
};
/// Chunk 0x14521: the active type, the count (or `count`), the entries of 10 bytes.
inline Bytes form_states(std::uint32_t active, const std::vector<FormStateEntry>& states, Order o,
                         std::optional<std::uint32_t> count = {}) {
  Bytes b;
  append32(b, active, o);
  append32(b, count.value_or(static_cast<std::uint32_t>(states.size())), o);
  for (const FormStateEntry& s : states) {
    append32(b, s.type, o);
    append16(b, s.enabled, o);
    append16(b, s.key, o);
    append16(b, 0, o);
  }
  return b;
}

/// Chunk 0x14526: 8 spare bytes, the count (or `count`), then per list its key and counted uids.
inline Bytes state_lists(const std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>& lists, Order o,
                         std::optional<std::uint32_t> count = {}) {
  Bytes b(8, 0);
  append32(b, count.value_or(static_cast<std::uint32_t>(lists.size())), o);
  for (const auto& [key, uids] : lists) {
    append32(b, key, o);
    append32(b, static_cast<std::uint32_t>(uids.size()), o);
    for (const std::uint32_t u : uids) append32(b, u, o);
  }
  return b;
}

struct ExportOptionsRecord {
  std::int32_t alt_source = 0;
  std::u16string custom_alt, alt_prefix, alt_path;
  std::int32_t actual_source = 0;
  std::u16string custom_actual, actual_prefix, actual_path;
  std::int32_t apply_tag = 0;
};
/// Chunk 0x1E206.
inline Bytes export_options(const ExportOptionsRecord& r, Order o) {
  Bytes b;
  append32(b, static_cast<std::uint32_t>(r.alt_source), o);
  for (const auto* s : {&r.custom_alt, &r.alt_prefix, &r.alt_path}) append_all(b, flagged(*s, 0, o));
  append32(b, static_cast<std::uint32_t>(r.actual_source), o);
  for (const auto* s : {&r.custom_actual, &r.actual_prefix, &r.actual_path}) append_all(b, flagged(*s, 0, o));
  append32(b, static_cast<std::uint32_t>(r.apply_tag), o);
  return b;
}

/// A string block of an EPS text record: the tag word (marker high), one byte, the unit count
/// (or `units`) and the segments.
struct EpsBlock {
  std::uint8_t low = 0, extra = 0;
  std::vector<Segment> segments;
  std::optional<std::uint16_t> units;
};
struct EpsRecord {
  std::uint32_t head = 0;
  EpsBlock first;
  std::array<double, 9> numbers{};
  EpsBlock second;
  std::uint32_t tail_head = 0;
  std::uint16_t tail_word = 0;
  /// Bytes past the 210 of the tail (negative: fewer).
  int tail_delta = 0;
};
inline Bytes eps_block(const EpsBlock& blk, Order o, std::uint8_t marker) {
  Bytes b;
  append16(b, static_cast<std::uint16_t>(marker << 8 | blk.low), o);
  b.push_back(blk.extra);
  std::size_t n = 0;
  for (const Segment& s : blk.segments) n += s.units.size();
  append16(b, blk.units.value_or(static_cast<std::uint16_t>(n)), o);
  append_all(b, segments(blk.segments, o));
  return b;
}
/// Chunk 0x6611. The tail's copied stretches count up from 1 and its two spare stretches hold 0xEE.
inline Bytes eps_record(const EpsRecord& r, Order o, std::uint8_t marker = 2) {
  Bytes b;
  append32(b, r.head, o);
  append_all(b, eps_block(r.first, o, marker));
  for (const double v : r.numbers) append_f64(b, v, o);
  append_all(b, eps_block(r.second, o, marker));
  append32(b, r.tail_head, o);
  for (int i = 0; i < 68; ++i) b.push_back(static_cast<std::uint8_t>(1 + i));
  b.insert(b.end(), 4, 0xEE);
  append16(b, r.tail_word, o);
  b.insert(b.end(), 4, 0xEE);
  for (int i = 0; i < 128; ++i) b.push_back(static_cast<std::uint8_t>(100 + i));
  if (r.tail_delta > 0) b.insert(b.end(), static_cast<std::size_t>(r.tail_delta), 0);
  else b.resize(b.size() - static_cast<std::size_t>(-r.tail_delta));
  return b;
}

struct Target {
  std::uint32_t item = 0;
  std::int32_t first = 0, second = 0;
  double delay = 0;
};
struct Group {
  std::vector<Target> targets;
  std::int32_t plays = 1;
};
struct Timing {
  std::uint32_t event = 0;
  std::vector<Group> groups;
};
/// A timing chunk.
inline Bytes timing(const std::vector<Timing>& lists, Order o) {
  Bytes b;
  append32(b, static_cast<std::uint32_t>(lists.size()), o);
  for (const Timing& l : lists) {
    append32(b, l.event, o);
    append32(b, static_cast<std::uint32_t>(l.groups.size()), o);
    for (const Group& g : l.groups) {
      append32(b, static_cast<std::uint32_t>(g.targets.size()), o);
      for (const Target& t : g.targets) {
        append32(b, t.item, o);
        append32(b, static_cast<std::uint32_t>(t.first), o);
        append32(b, static_cast<std::uint32_t>(t.second), o);
        append32(b, 0, o);
        append_f64(b, t.delay, o);
      }
      append32(b, static_cast<std::uint32_t>(g.plays), o);
      append16(b, 0, o);
    }
  }
  return b;
}

/// A u32 unit count and the units in segments.
inline Bytes counted_text(std::u16string_view text, Order o) {
  Bytes b;
  append32(b, static_cast<std::uint32_t>(text.size()), o);
  if (!text.empty()) {
    Segment s;
    s.units.assign(text.begin(), text.end());
    s.latin1 = std::all_of(text.begin(), text.end(), [](char16_t u) { return u < 0x100; });
    append_all(b, segments({s}, o));
  }
  return b;
}

struct AnimationTrack {
  std::u16string property, second;
  std::vector<std::pair<std::uint32_t, double>> entries;
};
struct AnimationRecord {
  std::uint16_t custom = 1;
  std::int32_t preset = 0;
  double duration = 0;
  std::int32_t design = 0, plays = 0, ease = 0;
  double ox = 0, oy = 0;
  std::vector<std::array<double, 3>> key_frames;  ///< frame, x, y
  std::vector<std::pair<double, double>> points;
  std::vector<AnimationTrack> tracks;
};
/// Chunk 0x2055F.
inline Bytes animation(const AnimationRecord& a, Order o) {
  Bytes b;
  append16(b, 0, o);
  append16(b, a.custom, o);
  append32(b, static_cast<std::uint32_t>(a.preset), o);
  append_f64(b, a.duration, o);
  b.insert(b.end(), 8, 0);
  append32(b, static_cast<std::uint32_t>(a.design), o);
  append32(b, 0, o);
  append32(b, static_cast<std::uint32_t>(a.plays), o);
  append16(b, 0, o);
  append32(b, static_cast<std::uint32_t>(a.ease), o);
  append_f64(b, a.ox, o);
  append_f64(b, a.oy, o);
  append32(b, static_cast<std::uint32_t>(a.key_frames.size()), o);
  for (const auto& k : a.key_frames) {
    append32(b, static_cast<std::uint32_t>(k[0]), o);
    append32(b, 0, o);
    append_f64(b, k[1], o);
    append_f64(b, k[2], o);
  }
  append32(b, static_cast<std::uint32_t>(a.points.size()), o);
  for (const auto& [x, y] : a.points) {
    append32(b, 0, o);
    append_f64(b, x, o);
    append_f64(b, y, o);
  }
  append32(b, static_cast<std::uint32_t>(a.tracks.size()), o);
  for (const AnimationTrack& t : a.tracks) {
    append_all(b, counted_text(t.property, o));
    append_all(b, counted_text(t.second, o));
    append32(b, static_cast<std::uint32_t>(t.entries.size()), o);
    for (const auto& [frame, value] : t.entries) {
      append32(b, frame, o);
      append32(b, 0, o);
      append_f64(b, value, o);
    }
  }
  return b;
}

/// Chunk 0x20532 of a motion preset: the contents, 4 spare bytes, a dropped name, the name.
inline Bytes motion_preset(std::u16string_view contents, std::u16string_view name, bool builtin, Order o) {
  Bytes b = counted_text(contents, o);
  b.insert(b.end(), 4, 0);
  append_all(b, flagged(u"dropped", 0, o));
  append_all(b, flagged(name, builtin ? 1 : 0, o));
  return b;
}

struct PlaybackSettings {
  std::vector<std::pair<std::uint32_t, std::uint16_t>> flags;
  std::uint32_t skipped = 0;
  std::array<std::uint32_t, 4> fixed{};
  std::vector<std::pair<std::uint32_t, std::u16string>> strings;
};
/// Chunk 0x14004.
inline Bytes playback_settings(const PlaybackSettings& s, Order o) {
  Bytes b;
  append32(b, static_cast<std::uint32_t>(s.flags.size()), o);
  for (const auto& [key, value] : s.flags) {
    append32(b, key, o);
    append16(b, value, o);
  }
  append32(b, s.skipped, o);
  b.insert(b.end(), std::size_t{s.skipped} * 8, 0);
  for (const std::uint32_t v : s.fixed) append32(b, v, o);
  append32(b, static_cast<std::uint32_t>(s.strings.size()), o);
  for (const auto& [key, text] : s.strings) {
    append32(b, key, o);
    append_all(b, flagged(text, 0, o));
  }
  return b;
}

/// Chunk 0x15601: groups of an event and its behaviour uids.
inline Bytes behaviour_list(const std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>& groups, Order o) {
  Bytes b;
  append32(b, static_cast<std::uint32_t>(groups.size()), o);
  for (const auto& [event, uids] : groups) {
    append32(b, event, o);
    append32(b, static_cast<std::uint32_t>(uids.size()), o);
    for (const std::uint32_t u : uids) append32(b, u, o);
  }
  return b;
}

/// A behaviour's data chunk: two spare i32, the name, the enabled word, then `payload`.
inline Bytes behaviour_data(std::u16string_view name, std::uint16_t enabled, const Bytes& payload, Order o) {
  Bytes b(8, 0);
  append_all(b, flagged(name, 0, o));
  append16(b, enabled, o);
  append_all(b, payload);
  return b;
}

}  // namespace vt::indd::kit
