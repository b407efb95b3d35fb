/*
 * Turns pointer state on the app bar's empty strip into window actions, pass by pass. `empty_area`
 * starts the reader through `prefetch`, then gives `decide` whatever `setting` returns at that
 * moment, without waiting for the settings tool. The reader thread shares its result through
 * atomics; the pending drag press and the movable state last between passes in the caller's
 * `ui::Memory`. `window_movable` later reads back what `decide` stored.
 */
#include "window/title_bar.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/utf8.h"
#include "update/process.h"

namespace vt::window::title_bar {
namespace {

// Lies outside the `DoubleClick` values, 0 to 2, so an unread setting differs from a stored
// maximize, which is 0.
constexpr std::int32_t k_unwritten = -1;
std::atomic<std::int32_t> g_setting{k_unwritten};
std::atomic<std::uint32_t> g_reads{0};
std::once_flag g_read;

struct Movable {
  std::uint64_t pass = 0;
  bool movable = true;
};

ui::MemoryId drag_press_id() { return ui::MemoryId::of("title_bar_empty").with(0x647261675f707265ULL); }

void read_setting() {
  g_reads.fetch_add(1);
  update::process::Command c = update::process::command("gsettings");
  c.arg("get").arg("org.gnome.desktop.wm.preferences").arg("action-double-click-titlebar");
  // The settings tool may leave a session bus of its own holding its output: what it printed
  // by the time it ended is the answer.
  const auto ran = update::process::exchange(
      c, update::process::Options{.cap = 4096, .limit = std::chrono::seconds(3), .linger = std::chrono::milliseconds(250)});
  const DoubleClick found =
      ran && ran->status == 0 && !ran->timed_out ? parse(base::utf8::sanitize(ran->out)) : DoubleClick::maximize;
  // Only the first result is stored. A failed or timed-out run stores maximize, so `setting_known`
  // turns true then too.
  std::int32_t unwritten = k_unwritten;
  g_setting.compare_exchange_strong(unwritten, static_cast<std::int32_t>(found));
}

}  // namespace

DoubleClick parse(std::string_view printed) {
  constexpr std::string_view space = " \t\r\n\f\v";
  const std::size_t first = printed.find_first_not_of(space);
  if (first == std::string_view::npos) return DoubleClick::maximize;
  // For "  'minimize' \r\n", first is 2 and last is 11, so 10 characters stay, quotes included.
  printed = printed.substr(first, printed.find_last_not_of(space) - first + 1);
  // A lone quote is both front and back; the size test keeps it from passing as a pair.
  if (printed.size() >= 2 && printed.front() == '\'' && printed.back() == '\'')
    printed = printed.substr(1, printed.size() - 2);
  if (printed == "minimize") return DoubleClick::minimize;
  if (printed == "none") return DoubleClick::none;
  return DoubleClick::maximize;
}

void prefetch() {
  std::call_once(g_read, [] {
    // Catching inside the callable lets `call_once` count as done, so a thread that fails to start
    // is not tried again.
    try {
      std::thread([] {
        pthread_setname_np(pthread_self(), "title-bar-setting");
        read_setting();
      }).detach();
    } catch (const std::system_error&) {
      // The setting stays maximize.
    }
  });
}

DoubleClick setting() {
  const std::int32_t v = g_setting.load();
  return v == k_unwritten ? DoubleClick::maximize : static_cast<DoubleClick>(v);
}

bool setting_known() { return g_setting.load() != k_unwritten; }

std::uint32_t setting_reads() { return g_reads.load(); }

ui::MemoryId movable_id() { return ui::MemoryId::of("title_bar_window_movable"); }

Action decide(ui::Memory& memory, std::uint64_t pass, const Pointer& pointer, bool full_screen, DoubleClick chosen) {
  // Stored ahead of the early returns, so full screen and double-clicks refresh it too.
  memory.set_temporary(movable_id(), Movable{pass, !pointer.covered});
  if (full_screen) {
    memory.remove(drag_press_id());
    return Action::none;
  }
  // Comes before the press handling: `clicked` may be set in the same pass and would otherwise arm
  // a drag.
  if (pointer.double_clicked && pointer.free) {
    memory.remove(drag_press_id());
    switch (chosen) {
      case DoubleClick::maximize: return Action::toggle_maximize;
      case DoubleClick::minimize: return Action::minimize;
      case DoubleClick::none: return Action::none;
    }
  }
  // Where the press began decides: one begun off the free strip clears the mark, so dragging onto
  // the strip later does nothing.
  if (pointer.clicked) {
    if (pointer.free)
      memory.set_temporary(drag_press_id(), true);
    else
      memory.remove(drag_press_id());
  }
  if (!pointer.down) {
    memory.remove(drag_press_id());
  } else if (memory.temporary<bool>(drag_press_id()) && pointer.dragging) {
    // A press starts at most one window drag.
    memory.remove(drag_press_id());
    return Action::drag;
  }
  return Action::none;
}

Action empty_area(ui::Memory& memory, std::uint64_t pass, const Pointer& pointer, bool full_screen) {
  prefetch();
  return decide(memory, pass, pointer, full_screen, setting());
}

bool window_movable(ui::Memory& memory, std::uint64_t pass) {
  const Movable* stored = memory.temporary<Movable>(movable_id());
  // Covered stored at pass 10 holds for 10 and 11; at 12, 10 + 1 < 12 makes the window movable
  // again.
  return stored == nullptr || stored->movable || stored->pass + 1 < pass;
}

void sync_movable(ui::Context& context, std::optional<bool>& remembered) {
  (void)context;
  (void)remembered;
}

}  // namespace vt::window::title_bar
