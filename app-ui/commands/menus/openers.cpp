#include "app-ui/commands/menus/openers.h"

#include <atomic>

#include <fmt/format.h>

namespace vt::app_ui::menus::openers {
namespace {

constexpr Openers k_none{};
// Atomic: each main window installs on its own thread, and tests make many.
std::atomic<const Openers*> g_installed{&k_none};

}  // namespace

std::string not_installed(std::string_view command) { return fmt::format("`{}` is not built yet", command); }

void install(const Openers& openers) noexcept { g_installed.store(&openers, std::memory_order_release); }

const Openers& installed() noexcept { return *g_installed.load(std::memory_order_acquire); }

}  // namespace vt::app_ui::menus::openers
