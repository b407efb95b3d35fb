/*
 * Counts ended passes per viewport in a temporary-memory record; when the record is missing, the
 * caller installs the counting callback.
 */
#include "ui/pass_number.h"

#include <map>
#include <string>

#include "ui/memory.h"

namespace vt::ui {

namespace {

constexpr std::string_view k_name = "plait-ui-pass-numbers";

struct Ended {
  std::map<std::string, std::uint64_t, std::less<>> by_viewport;
};

MemoryId key() {
  static const MemoryId k = MemoryId::of(k_name);
  return k;
}

}  // namespace

std::uint64_t pass_number(Context& ctx, std::string_view viewport) {
  Memory& memory = ctx.memory();
  Ended* ended = memory.temporary<Ended>(key());
  if (!ended) {
    // Installed from inside a layout pass, the callback already counts the end of this one.
    ctx.on_end_pass(std::string(k_name), [](Context& c, const PassEnd& end) {
      // Looked up afresh at each pass end instead of captured, so counting restarts from an empty
      // record if the old one is gone.
      Ended& e = c.memory().temporary_or(key(), Ended{});
      const auto it = e.by_viewport.find(end.viewport);
      if (it == e.by_viewport.end())
        e.by_viewport.emplace(std::string(end.viewport), 1);
      else
        ++it->second;
    });
    ended = &memory.set_temporary(key(), Ended{});
  }
  const auto it = ended->by_viewport.find(viewport);
  // No entry yet: a viewport reads 0 until its first counted end, then 1.
  return it == ended->by_viewport.end() ? 0 : it->second;
}

}  // namespace vt::ui
