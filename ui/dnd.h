#pragma once
// Drag and drop between widgets: one typed payload held from the moment a drag starts until the
// pointer's primary button is let go. In the frame of the release every reader sees it as
// released, and the first target under the pointer takes it; the frame after, it is gone whether
// or not anyone took it. Kept in the context's temporary memory, so nothing outlives the run.

#include <any>
#include <optional>
#include <utility>

#include "ui/toolkit.h"

namespace vt::ui::dnd {

namespace detail {
struct Store {
  std::any payload;
  bool released = false;
  int release_frame = 0;
};
/// The store after this frame's bookkeeping: a held payload whose button is up is released now; a
/// payload released in an earlier frame is dropped.
Store& store(Context& ctx);
}  // namespace detail

/// Starts holding `payload`, replacing whatever was held.
template <class T>
void start(Context& ctx, T payload) {
  detail::Store& s = detail::store(ctx);
  s.payload = std::move(payload);
  s.released = false;
}

/// The payload while it is held or in the frame it was released, when it is a `T`.
template <class T>
[[nodiscard]] const T* held(Context& ctx) {
  return std::any_cast<T>(&detail::store(ctx).payload);
}

/// In the frame of the release, takes the payload when it is a `T`: no later reader gets it.
template <class T>
[[nodiscard]] std::optional<T> take_released(Context& ctx) {
  detail::Store& s = detail::store(ctx);
  if (!s.released) return std::nullopt;
  T* p = std::any_cast<T>(&s.payload);
  if (!p) return std::nullopt;
  std::optional<T> out(std::move(*p));
  s.payload.reset();
  return out;
}

/// Drops whatever is held.
void cancel(Context& ctx);

}  // namespace vt::ui::dnd
