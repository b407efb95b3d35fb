#pragma once
// Animation and timing of page items and spreads, with the two sets of objects the package holds
// that timing targets and media references may name: filled on first use and kept for the write.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "indd/model/animation.h"

namespace vt::idml::xml {
class Xml;
}

namespace vt::indd::idml {
struct Writer;
}

namespace vt::indd::idml::animation {

/// The text of the first pair with `code`; none without.
[[nodiscard]] std::optional<std::string_view> code(std::span<const std::pair<std::int32_t, std::string_view>> table,
                                                   std::int32_t value);
/// Six significant digits, formatted as every number is.
[[nodiscard]] std::string six_digits(double v);
/// The two numbers joined by one space.
[[nodiscard]] std::string point(double x, double y);

/// The uids of the media of every written page item and of the items in their form states.
[[nodiscard]] const std::unordered_set<std::uint32_t>& written_media(const Writer& w);
/// The written media, every written page item and the behaviours of the written buttons.
[[nodiscard]] const std::unordered_set<std::uint32_t>& timing_targets(const Writer& w);

/// "TimingSetting" of the owner's lists, keeping only targets the package holds; nothing when no
/// target is left. `owner` is the owner's Self.
void timing_setting(const Writer& w, vt::idml::xml::Xml& x, std::string_view owner,
                    std::span<const model::animation::TimingList> lists);
/// "AnimationSetting" of the item `uid`; values outside the ranges the format accepts are left out
/// with a warning each.
void animation_setting(const Writer& w, vt::idml::xml::Xml& x, std::uint32_t uid, const model::animation::Animation& a);

}  // namespace vt::indd::idml::animation
