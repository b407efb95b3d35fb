#pragma once
// The program's command registry with one command's runs counted, for benchmarks that check how
// often a frame asks a query.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "engine/command.h"
#include "engine/families.h"

namespace vt::bench {

/// A command id as a template argument.
template <std::size_t N>
struct Id {
  char text[N]{};
  constexpr Id(const char (&s)[N]) { std::copy_n(s, N, text); }  // NOLINT: implicit on purpose
  [[nodiscard]] constexpr std::string_view view() const { return {text, N - 1}; }
};

template <Id Command>
struct Counted {
  static inline std::atomic<std::uint64_t> runs{0};
  static inline engine::CommandFn original = nullptr;

  static engine::CmdResult run(engine::Session& session, const base::json::Value& params) {
    runs.fetch_add(1, std::memory_order_relaxed);
    return original(session, params);
  }
  static const engine::Registry& registry() {
    static const engine::Registry counted = [] {
      std::vector<engine::CommandSpec> specs(engine::command_registry().specs().begin(),
                                             engine::command_registry().specs().end());
      for (engine::CommandSpec& s : specs)
        if (s.id == Command.view()) {
          original = s.run;
          s.run = &Counted::run;
        }
      return engine::Registry(std::move(specs));
    }();
    return counted;
  }
};

}  // namespace vt::bench
