/*
 * Keeps two records per viewport in temporary memory: one open between `begin_window` and
 * `finish_window`, and the output that outlasts it. Both carry a pass number that is compared on
 * reading, so a stale record needs no clearing.
 */
#include "ui/ime.h"

#include "ui/memory.h"
#include "ui/pass_number.h"

namespace vt::ui::ime {

namespace {

struct PassOutput {
  ImeOutput output;
  std::uint64_t pass = 0;
};

// A key apart from `window_key`, so removing the window's record leaves the output in place.
MemoryId output_key(std::string_view viewport) {
  return MemoryId::of("plait_ui::ime::output").with(MemoryId::of(viewport).value);
}

}  // namespace

MemoryId window_key(std::string_view viewport) {
  return MemoryId::of("plait_ui::ime::window").with(MemoryId::of(viewport).value);
}

void begin_window(Context& ctx, std::string_view viewport) {
  // 1.
  ctx.memory().set_temporary(window_key(viewport), Recorded{std::nullopt, pass_number(ctx, viewport)});
}

std::optional<Recorded> current(Context& ctx, std::string_view viewport) {
  // 2.
  const Recorded* r = ctx.memory().temporary<Recorded>(window_key(viewport));
  // A record stamped in pass 7 reads as nothing in pass 8.
  if (!r || r->pass != pass_number(ctx, viewport)) return std::nullopt;
  return *r;
}

void finish_window(Context& ctx, std::string_view viewport) {
  // 3.
  const std::optional<Recorded> r = current(ctx, viewport);
  // `r` is a copy, so it outlives the removal.
  ctx.memory().remove(window_key(viewport));
  if (r && r->output && !output(ctx, viewport)) set_output(ctx, viewport, *r->output);
}

void set_output(Context& ctx, std::string_view viewport, ImeOutput out) {
  ctx.memory().set_temporary(output_key(viewport), PassOutput{out, pass_number(ctx, viewport)});
}

std::optional<ImeOutput> output(Context& ctx, std::string_view viewport) {
  const PassOutput* p = ctx.memory().temporary<PassOutput>(output_key(viewport));
  if (!p || p->pass != pass_number(ctx, viewport)) return std::nullopt;
  return p->output;
}

}  // namespace vt::ui::ime
