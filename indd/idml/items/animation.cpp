/*
 * Writes the animation of a page item and the timing lists of an owner, and works out which uids a
 * timing target may name. Both uid sets are built on first request and stored in the Writer, the
 * target set starting from a copy of the media set. Later calls return the stored set, so what
 * `written_page_items` reports must be settled before the first call. Timing entries are filtered
 * against the target set before any XML is started. Values with no known text or outside their
 * range are left out with a warning while the rest of the element is written.
 */
#include "indd/idml/items/animation.h"

#include <array>
#include <charconv>
#include <vector>

#include <fmt/format.h>

#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/designmap.h"
#include "indd/idml/format.h"
#include "indd/idml/state.h"
#include "indd/idml/write.h"

namespace vt::indd::idml::animation {

namespace {

using model::item::PageItem;
using CodeTable = std::span<const std::pair<std::int32_t, std::string_view>>;

// Codes missing here, such as 2, have no text, so the list is written without TriggerEvent and a
// warning is given.
constexpr std::pair<std::int32_t, std::string_view> k_trigger[] = {
    {1, "OnPageLoad"}, {5, "OnClick"}, {6, "OnRelease"}, {7, "OnRollover"}};
constexpr std::pair<std::int32_t, std::string_view> k_design[] = {{0, "FromCurrentAppearance"}, {2, "ToCurrentLocation"}};
constexpr std::pair<std::int32_t, std::string_view> k_ease[] = {{0, "NoEase"}, {4, "CustomEase"}};
// Track property on the left, element name on the right. The order here decides the order of the
// elements, whatever order the item's tracks have.
constexpr std::pair<std::string_view, std::string_view> k_tracks[] = {
    {"Alpha_Amount", "OpacityArray"}, {"Rotation_Z", "RotationArray"}, {"Scale_X", "ScaleXArray"}, {"Scale_Y", "ScaleYArray"}};

/// Every item of a form state, and everything under it, as the page-item writer writes them.
void state_items(const PageItem& form_item, std::vector<const PageItem*>& stack) {
  // Pushes only the direct items of the states; the caller's loop follows their children and any
  // forms nested in them. Items that are not forms push nothing.
  if (const auto* f = std::get_if<model::item::Form>(&form_item.kind))
    for (const auto& s : f->states)
      for (const PageItem& i : s.items) stack.push_back(&i);
}

}  // namespace

std::optional<std::string_view> code(CodeTable table, std::int32_t value) {
  for (const auto& [c, text] : table)
    if (c == value) return text;
  return std::nullopt;
}

std::string six_digits(double v) {
  // One digit before the point and five after make six significant digits. Parsing that text and
  // printing it again gets rid of the exponent form: 123.456789 becomes "1.23457e+02", then
  // 123.457, then "123.457".
  const std::string text = fmt::format("{:.5e}", v);
  double parsed = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // If the rounded text does not parse to its end, the unrounded value is printed instead.
  if (ec != std::errc{} || end != text.data() + text.size()) return format::num(v);
  return format::num(parsed);
}

std::string point(double x, double y) { return format::num(x) + " " + format::num(y); }

// The returned reference points into the Writer and stays good as long as its stored set is not
// reset. Listed items give their own media and open their form states; a work stack rather than
// recursion then handles the contents of the states, however deeply they nest.
const std::unordered_set<std::uint32_t>& written_media(const Writer& w) {
  if (w.written_media) return *w.written_media;
  std::unordered_set<std::uint32_t> out;
  std::vector<const PageItem*> stack;
  for (const PageItem* i : written_page_items(w)) {
    for (const auto& m : i->media) out.insert(m.uid);
    state_items(*i, stack);
  }
  // State members are written whole, so their own members' media are in the package too.
  while (!stack.empty()) {
    const PageItem* i = stack.back();
    stack.pop_back();
    for (const auto& m : i->media) out.insert(m.uid);
    for (const PageItem& c : i->children) stack.push_back(&c);
    state_items(*i, stack);
  }
  return w.written_media.emplace(std::move(out));
}

// Behaviours count for buttons only; those of other form kinds are not added, so a timing target
// naming one is dropped.
const std::unordered_set<std::uint32_t>& timing_targets(const Writer& w) {
  if (w.timing_targets) return *w.timing_targets;
  std::unordered_set<std::uint32_t> out = written_media(w);
  for (const PageItem* i : written_page_items(w)) {
    out.insert(i->uid);
    if (const auto* f = std::get_if<model::item::Form>(&i->kind); f && f->kind == model::item::FormKind::button)
      for (const auto& b : f->behaviors) out.insert(b.uid);
  }
  return w.timing_targets.emplace(std::move(out));
}

void timing_setting(const Writer& w, vt::idml::xml::Xml& x, std::string_view owner,
                    std::span<const model::animation::TimingList> lists) {
  const auto& targets = timing_targets(w);
  // 1. Positions stay those before filtering.
  struct Kept {
    // Indices into the unfiltered `lists`, needed both for finding the group again and for its
    // Self. The target pointers borrow from `lists`, which must outlive this.
    std::size_t list, group;
    std::vector<const model::animation::TimingTarget*> targets;
  };
  std::vector<Kept> kept;
  for (std::size_t l = 0; l < lists.size(); ++l)
    for (std::size_t g = 0; g < lists[l].groups.size(); ++g) {
      Kept k{l, g, {}};
      for (const auto& t : lists[l].groups[g].targets) {
        // A target the package does not hold would be a dangling reference. Groups left without
        // targets are not kept, and a list without groups then disappears too.
        if (targets.contains(t.target)) k.targets.push_back(&t);
        else warn(w, fmt::format("timing target {} of \"{}\" is not written; left out", t.target, owner));
      }
      if (!k.targets.empty()) kept.push_back(std::move(k));
    }
  // 2.
  if (kept.empty()) return;
  // 3.
  x.start("TimingSetting");
  // The inner loop advances `at`, so this one has no increment. Kept groups lie in list order,
  // which makes each list one run: (0,0), (0,2), (2,1) gives TimingList0 with groups 0 and 2, then
  // TimingList2 with group 1.
  for (std::size_t at = 0; at < kept.size();) {
    const std::size_t l = kept[at].list;
    const model::animation::TimingList& list = lists[l];
    const std::string list_self = fmt::format("{}TimingSetting1TimingList{}", owner, l);
    x.start("TimingList").attr("Self", list_self);
    if (const auto trigger = code(k_trigger, static_cast<std::int32_t>(list.trigger_event))) x.attr("TriggerEvent", *trigger);
    else warn(w, fmt::format("{}: trigger code {} is not known; TriggerEvent left out", list_self, list.trigger_event));
    // 4.
    for (; at < kept.size() && kept[at].list == l; ++at) {
      const model::animation::TimingGroup& group = list.groups[kept[at].group];
      const std::string group_self = fmt::format("{}TimingGroup{}", list_self, kept[at].group);
      x.start("TimingGroup").attr("Self", group_self);
      if (group.plays >= 1 && group.plays <= 100) x.attr("Plays", fmt::format("{}", group.plays));
      else warn(w, fmt::format("{}: Plays {} left out", group_self, group.plays));
      x.attr("PlaysLoop", "false");
      // 5.
      for (std::size_t p = 0; p < kept[at].targets.size(); ++p) {
        const model::animation::TimingTarget& t = *kept[at].targets[p];
        // The target's uid is in hexadecimal, so target 31 ends the Self with "i1f".
        const std::string self = fmt::format("{}i{:x}", group_self, t.target);
        x.start("TimingTarget").attr("Self", self).attr("DynamicTarget", format::uref(t.target));
        // Both bounds are allowed. NaN fails the comparison as well and ends in the warning.
        if (t.delay >= 0 && t.delay <= 60) x.attr("DelaySeconds", format::num(t.delay));
        else warn(w, fmt::format("{}: DelaySeconds {} left out", self, t.delay));
        x.attr("ReverseAnimation", "false").attr("TargetRole", fmt::format("{}", t.first));
        // Placement counts the kept targets, unlike the list and group numbers: if the first of
        // three targets was dropped, the other two get "0" and "1".
        x.attr("TargetAction", fmt::format("{}", t.second)).attr("Placement", fmt::format("{}", p)).end();
      }
      x.end();
    }
    x.end();
  }
  // 6.
  x.end();
}

void animation_setting(const Writer& w, vt::idml::xml::Xml& x, std::uint32_t uid, const model::animation::Animation& a) {
  // 1.
  x.start("AnimationSetting");
  x.attr("TransformOffsets", six_digits(a.transform_offsets.first) + " " + six_digits(a.transform_offsets.second));
  // From an eighth of a second to a minute, both ends included; 0.1 is left out with a warning.
  if (a.duration >= 0.125 && a.duration <= 60) x.attr("Duration", format::num(a.duration));
  else warn(w, fmt::format("item {}: animation Duration {} left out", uid, a.duration));
  if (const auto d = code(k_design, a.design_option)) x.attr("DesignOption", *d);
  else warn(w, fmt::format("item {}: animation design option {} is not known; left out", uid, a.design_option));
  if (const auto e = code(k_ease, a.ease)) x.attr("EaseType", *e);
  else warn(w, fmt::format("item {}: animation ease code {} is not known; left out", uid, a.ease));
  if (a.plays >= 1 && a.plays <= 100) x.attr("Plays", fmt::format("{}", a.plays));
  else warn(w, fmt::format("item {}: animation Plays {} left out", uid, a.plays));
  x.attr("PlaysLoop", "false").attr("InitiallyHidden", "false").attr("HiddenAfter", "false");
  x.attr("HasCustomSettings", a.custom_settings ? "true" : "false");
  // 2.
  x.start("Properties");
  // A preset of 0 means none, so no Preset element is written.
  if (a.preset != 0)
    x.start("Preset").attr("type", "object").text(format::uref(static_cast<std::uint32_t>(a.preset))).end();
  // Key frames take precedence: path points are written only when there are no key frames, never
  // both.
  if (!a.key_frames.empty()) {
    x.start("MotionPath");
    for (const auto& k : a.key_frames) {
      // The anchor and both direction handles share one point, so the segments between points are
      // straight.
      const std::string p = point(k.x, k.y);
      x.start("AnimationDataPathKeyFrameType").attr("KeyFrame", fmt::format("{}", k.frame));
      x.start("PathPoint").attr("Anchor", p).attr("LeftDirection", p).attr("RightDirection", p).end();
      x.end();
    }
    x.end();
  } else if (!a.path_points.empty()) {
    x.start("MotionPathPoints").attr("PathOpen", "true").start("PathPointArray");
    for (const auto& [px, py] : a.path_points) {
      const std::string p = point(px, py);
      x.start("PathPointType").attr("Anchor", p).attr("LeftDirection", p).attr("RightDirection", p).end();
    }
    x.end().end();
  }
  for (const auto& [property, array] : k_tracks) {
    // The first track with the property counts. A missing track and one without entries are
    // treated alike and give no element.
    const auto track = std::ranges::find(a.tracks, property, &model::animation::Track::property);
    if (track == a.tracks.end() || track->entries.empty()) continue;
    x.start(array);
    for (const auto& [frame, value] : track->entries)
      x.start("AnimationDataKeyFrameType").attr("KeyFrame", fmt::format("{}", frame)).attr("Value", format::num(value)).end();
    x.end();
  }
  // 3.
  x.end().end();
}

}  // namespace vt::indd::idml::animation
