/*
 * Holds animation data as plain values and has no reading code of its own. Timing nests in three
 * levels: a list belongs to one trigger event and holds groups, and each group holds the targets
 * with their delays. An item's animation stands apart from this, with its motion given as key
 * frames, path points and named property tracks. Numbers start at zero and containers empty.
 */
#pragma once
// Animation: an item's animation setting, the timing lists of spreads and buttons, and the
// document's motion presets.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "indd/record.h"

namespace vt::indd::model::animation {

struct TimingTarget {
  double delay = 0;
  std::uint32_t target = 0;
  /// Stored as read.
  std::int32_t first = 0, second = 0;
  // Compares every member, the doubles exactly and without tolerance, so a NaN delay makes a
  // target unequal even to itself.
  friend bool operator==(const TimingTarget&, const TimingTarget&) = default;
};

struct TimingGroup {
  std::vector<TimingTarget> targets;
  std::int32_t plays = 0;
  friend bool operator==(const TimingGroup&, const TimingGroup&) = default;
};

struct TimingList {
  std::uint32_t trigger_event = 0;
  std::vector<TimingGroup> groups;
  friend bool operator==(const TimingList&, const TimingList&) = default;
};

struct KeyFrame {
  std::uint32_t frame = 0;
  double x = 0, y = 0;
  friend bool operator==(const KeyFrame&, const KeyFrame&) = default;
};

struct Track {
  std::string property;
  /// Frame and value.
  std::vector<std::pair<std::uint32_t, double>> entries;
  friend bool operator==(const Track&, const Track&) = default;
};

// The preset, option and ease codes are kept as plain numbers, with no check of their range here.
struct Animation {
  bool custom_settings = false;
  std::int32_t preset = 0;
  double duration = 0;
  std::int32_t design_option = 0;
  std::int32_t plays = 0;
  std::int32_t ease = 0;
  std::pair<double, double> transform_offsets{};
  std::vector<KeyFrame> key_frames;
  std::vector<std::pair<double, double>> path_points;
  std::vector<Track> tracks;
  friend bool operator==(const Animation&, const Animation&) = default;
};

struct MotionPreset {
  std::uint32_t uid = 0;
  object::Name name;
  /// Kept as read, control characters included.
  std::string contents;
  friend bool operator==(const MotionPreset&, const MotionPreset&) = default;
};

}  // namespace vt::indd::model::animation
