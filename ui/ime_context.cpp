#include "ui/ime_context.h"

#include <algorithm>

#include "base/fault.h"
#include "base/fnv.h"
#include "base/hash_mix.h"
#include "base/utf8.h"

namespace vt::ui::ime {

namespace {

std::size_t ceil_boundary(std::string_view text, std::size_t pos) {
  return base::utf8::is_boundary(text, pos) ? pos : base::utf8::next_boundary(text, pos);
}

}  // namespace

std::optional<Surrounding> surrounding(std::string_view text, std::uint64_t anchor, std::uint64_t focus) {
  return surrounding(text, 0, text.size(), anchor, focus);
}

std::optional<Surrounding> surrounding(std::string_view part, std::uint64_t offset, std::uint64_t size,
                                       std::uint64_t anchor, std::uint64_t focus) {
  const std::uint64_t part_end = offset + part.size();
  for (const std::uint64_t at : {anchor, focus}) {
    if (at > size) return std::nullopt;
    if (at >= offset && at <= part_end && !base::utf8::is_boundary(part, static_cast<std::size_t>(at - offset)))
      return std::nullopt;
  }
  const std::uint64_t lo = std::min(anchor, focus);
  const std::uint64_t hi = std::max(anchor, focus);
  std::uint64_t start = 0;
  std::uint64_t end = size;
  if (size <= k_surrounding_bytes) {
    // The whole text.
  } else if (hi - lo <= k_surrounding_bytes) {
    // The room left is shared before and after the selection; what one side cannot use goes to the
    // other.
    const std::uint64_t room = k_surrounding_bytes - (hi - lo);
    const std::uint64_t front = std::min(lo, room / 2);
    end = std::min(size, hi + (room - front));
    start = lo - std::min(lo, room - (end - hi));
  } else {
    // A selection longer than the window: the window follows the focus.
    start = focus - std::min<std::uint64_t>(focus, k_surrounding_bytes / 2);
    end = std::min(size, start + k_surrounding_bytes);
    start = end - k_surrounding_bytes;
  }
  VT_CHECK(start >= offset && end <= part_end, "the part of the text does not hold the surrounding window");
  // Cut inwards, so the slice never grows past the limit.
  start = offset + ceil_boundary(part, static_cast<std::size_t>(start - offset));
  end = offset + base::utf8::floor_boundary(part, static_cast<std::size_t>(end - offset));
  if (end < start) end = start;
  const auto local = [&](std::uint64_t at) { return std::clamp(at, start, end) - start; };
  return Surrounding{std::string(part.substr(static_cast<std::size_t>(start - offset), static_cast<std::size_t>(end - start))),
                     start, local(anchor), local(focus)};
}

MutationStamp mutation_stamp(const Surrounding& s) noexcept {
  std::uint64_t h = base::fnv1a_64(s.text);
  for (const std::uint64_t v : {s.offset, s.anchor, s.focus}) h = base::hash_mix(h, v);
  return h;
}

void ContextTracker::application_change(std::string_view viewport, std::uint64_t /*frame*/, MemoryId /*stamp*/) {
  // Whichever context the platform holds for the viewport, it reads it again.
  if (const auto it = known_.find(viewport); it != known_.end()) it->second.stale = true;
}

void ContextTracker::input_method_change(std::string_view viewport, const Surrounding& /*before*/,
                                         MutationStamp before_stamp, const Surrounding& /*after*/,
                                         MutationStamp after_stamp) {
  const auto it = known_.find(viewport);
  if (it == known_.end()) return;
  // The platform made this edit to what it was shown: it holds the result already. An edit of a
  // text it was not shown is news to it.
  if (it->second.shown == before_stamp)
    it->second.shown = after_stamp;
  else
    it->second.stale = true;
}

std::optional<Update> ContextTracker::observe(std::string_view viewport, const std::optional<Observed>& now) {
  const auto it = known_.find(viewport);
  if (!now) {
    if (it == known_.end()) return std::nullopt;
    known_.erase(it);
    return Update{};
  }
  // Another pass of the same frame: the one before may have been thrown away.
  if (it != known_.end() && it->second.frame == now->frame) return it->second.update;
  const MutationStamp shown = mutation_stamp(now->text);
  const bool reread = it == known_.end() || it->second.stamp != now->stamp || it->second.stale || it->second.shown != shown;
  Update update{now->text, reread};
  known_.insert_or_assign(std::string(viewport), Known{now->stamp, shown, false, now->frame, update});
  return update;
}

void ContextTracker::forget(std::string_view viewport) {
  if (const auto it = known_.find(viewport); it != known_.end()) known_.erase(it);
}

}  // namespace vt::ui::ime
