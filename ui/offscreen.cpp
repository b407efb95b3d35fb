#include "ui/offscreen.h"

#include <imgui.h>

#include <utility>

namespace vt::ui::offscreen {
namespace {

// The interface thread alone submits and runs, as it alone draws.
RenderHook g_hook = nullptr;
std::vector<Job>& pending() {
  static std::vector<Job> jobs;
  return jobs;
}

}  // namespace

void set_hook(RenderHook hook) noexcept {
  g_hook = hook;
  if (!hook) pending().clear();
}

bool available() noexcept { return g_hook != nullptr; }

void submit(Job job) {
  if (!g_hook || !job.list || job.texture == 0) return;
  pending().push_back(std::move(job));
}

void run_pending() {
  std::vector<Job> jobs = std::exchange(pending(), {});
  if (!g_hook) return;
  for (const Job& job : jobs) g_hook(job);
}

}  // namespace vt::ui::offscreen
