/*
 * Drives the dialog's state for a host through an environment built anew for each call. Every
 * entry point begins the state on that environment before it acts. Only `ui` draws; the others
 * change the state between frames, and what they leave to report comes out of a later frame's
 * `finish`.
 */
#include "app-ui/dialogs/shortcuts/dialog.h"

#include "app-ui/dialogs/shortcuts/view/draw.h"

namespace vt::keymap::ui {

namespace {

/// Runs `fn` with the handle completed into an environment, the state begun.
template <class Fn>
auto with(const ShortcutsDialog& d, Fn&& fn) {
  // Declared before `env` so that it outlives it; both end with the call, so nothing `fn` returns
  // may refer to them.
  const Options defaults;
  Env env{d.keymap, d.options ? *d.options : defaults, d.text, d.profiles, d.builtins};
  return std::forward<Fn>(fn)(env);
}

}  // namespace

// `finish` also runs for a closed dialog, so a request left since the last frame is still
// returned. `changed` is read after it and so tells what is owed beyond this frame's outcome.
std::optional<Outcome> frame(vt::ui::Area& area, Env& env, DialogState& state) {
  // 1.
  state.begin(env);
  // 3. A dialog closed by an entry point or an earlier frame draws nothing.
  if (state.phase != 2) view::body(area, env, state);
  // 4.
  std::optional<Outcome> out = state.finish();
  // 5.
  if (state.changed) area.context.repainter().request_repaint();
  return out;
}

std::optional<Outcome> ShortcutsDialog::ui(vt::ui::Area& area, DialogState& state) const {
  return with(*this, [&](Env& env) { return frame(area, env, state); });
}

void ShortcutsDialog::ok(DialogState& state) const {
  with(*this, [&](Env& env) {
    state.begin(env);
    state.ok(env);
  });
}

void ShortcutsDialog::cancel(DialogState& state) const {
  with(*this, [&](Env& env) {
    state.begin(env);
    state.cancel(env);
  });
}

std::optional<std::string> ShortcutsDialog::import_json(DialogState& state, std::string_view bytes) const {
  return with(*this, [&](Env& env) {
    state.begin(env);
    return state.import_json(env, bytes);
  });
}

void ShortcutsDialog::review_import(DialogState& state, std::shared_ptr<const ForeignSet> foreign,
                                    ImportOptions import) const {
  with(*this, [&](Env& env) {
    state.begin(env);
    state.review_import(env, std::move(foreign), std::move(import));
  });
}

}  // namespace vt::keymap::ui
