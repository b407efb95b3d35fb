// Reading docking commands from JSON: the "command" key selects the kind, the other keys are its
// fields; "ui.dock" carries an action or an operation, read untagged from the same object.
#include "base/json.h"
#include "ui/docking/command.h"
#include "ui/docking/json_internal.h"

#include <array>

namespace vt::ui::docking::command {
namespace {

namespace json = base::json;
using json::Status;
using json::Value;
using json_internal::fail;
using json_internal::read_into;

// The position of a name is the number kind() switches on, so this order and the case labels must
// change together: "window.workspace" sits at 11 and is read by case 11. The last name, "ui.dock"
// at 17, has no label and reaches the default branch.
constexpr std::array<std::string_view, 18> k_ids{
    "window.panel.layout",     "window.panel.move",        "window.panel.float",       "window.panel.dock",
    "window.panel.activate",   "window.panel.close",       "window.panel.closeGroup",  "window.panel.closeOthers",
    "window.panel.minimize",   "window.panel.iconic",      "window.panel.window",      "window.workspace",
    "window.workspace.new",    "window.workspace.delete",  "ui.dock.reset",            "window.workspace.reset",
    "window.workspace.lock",   "ui.dock"};

// operation() switches on the position here in the same way: "float" is 3, and "resizeSplit" at 8
// falls to the default. A name added at the end without its own case would be read as a
// ResizeSplit.
constexpr std::array<std::string_view, 9> k_operations{"open",  "close",        "activate",    "float",      "moveFloating",
                                                       "move",  "setStackOpen", "resizeStack", "resizeSplit"};

struct ZoneText {
  std::string_view text;
  ZoneName zone;
};
// Center and the four sides are accepted capitalised and in lower case; "tab", "above" and "below"
// have a single spelling. The match is exact, so "LEFT" is refused. The array length also sizes
// the name list in zone().
constexpr std::array<ZoneText, 13> k_zones{{{"tab", ZoneName::tab},
                                            {"Center", ZoneName::center},
                                            {"center", ZoneName::center},
                                            {"Left", ZoneName::left},
                                            {"left", ZoneName::left},
                                            {"Right", ZoneName::right},
                                            {"right", ZoneName::right},
                                            {"Top", ZoneName::top},
                                            {"top", ZoneName::top},
                                            {"Bottom", ZoneName::bottom},
                                            {"bottom", ZoneName::bottom},
                                            {"above", ZoneName::above},
                                            {"below", ZoneName::below}}};

// Returns a pointer into `o`, so it must not outlive that object. A key that is present with a
// null value gives a non-null pointer, which is why callers test is_null() themselves where null
// has a meaning.
const Value* find(const Value& o, std::string_view key) {
  const auto at = o.find(key);
  return at == o.end() ? nullptr : &*at;
}

// Only absence is reported as a missing field; a null counts as present and goes to read_into,
// which decides whether the type accepts it.
template <class T>
Status required(const Value& o, std::string_view key, T& out) {
  const Value* v = find(o, key);
  if (!v) return fail(json::missing_field(key));
  return read_into(*v, out);
}

// Absent or null: not given.
template <class T>
Status optional(const Value& o, std::string_view key, std::optional<T>& out) {
  const Value* v = find(o, key);
  if (!v || v->is_null()) {
    // Clears a value that the field held before, so a default in the struct does not survive,
    // unlike in flag(), which keeps it.
    out.reset();
    return {};
  }
  // Reading goes into a local first, so a failed read leaves `out` as it was.
  T t{};
  if (Status s = read_into(*v, t); !s) return s;
  out = std::move(t);
  return {};
}

// An absent key keeps the default the field was built with. Null is not treated as absence here,
// but handed to read_into as a value.
Status flag(const Value& o, std::string_view key, bool& out) {
  const Value* v = find(o, key);
  if (!v) return {};
  return read_into(*v, out);
}

Status zone(const Value& o, std::optional<ZoneName>& out) {
  const Value* v = find(o, "zone");
  if (!v || v->is_null()) return {};
  if (!v->is_string()) return fail(json::invalid_type(*v, "enum ZoneName"));
  const auto& s = v->get_ref<const std::string&>();
  for (const ZoneText& z : k_zones)
    if (z.text == s) {
      out = z.zone;
      return {};
    }
  std::array<std::string_view, k_zones.size()> names{};
  for (std::size_t i = 0; i < k_zones.size(); ++i) names[i] = k_zones[i].text;
  return fail(json::unknown_variant(s, names));
}

// Absent, null (explicitly none) or a panel.
Status before(const Value& o, Before& out) {
  const Value* v = find(o, "before");
  if (!v) return {};
  // Null stores an empty optional in `out`, while the absent key above does not touch it. That
  // difference is why this field does not go through optional(), which folds both cases into one.
  if (v->is_null()) {
    out = std::optional<PanelId>();
    return {};
  }
  PanelId p;
  if (Status s = read_into(*v, p); !s) return s;
  out = std::optional<PanelId>(std::move(p));
  return {};
}

// Runs the readers in order, stopping at the first failure.
template <class... F>
Status all(F&&... steps) {
  // Starts as success, and the comma fold then runs from left to right, calling a step only while
  // `s` still holds. With "panel" missing and "zone" misspelt in a move, only the panel error
  // comes back, so the argument order decides which error is reported.
  Status s;
  ((s ? void(s = steps()) : void()), ...);
  return s;
}

json::Result<DockOperation> operation(const Value& o) {
  const Value* v = find(o, "operation");
  if (!v) return fail(json::missing_field("operation"));
  if (!v->is_string()) return fail(json::invalid_type(*v, "internally tagged enum DockOperation"));
  const auto& name = v->get_ref<const std::string&>();
  const auto at = std::find(k_operations.begin(), k_operations.end(), name);
  if (at == k_operations.end()) return fail(json::unknown_variant(name, k_operations));
  PanelId panel;
  // Fills the shared `panel` before calling `make`; the lambdas passed in capture it by reference,
  // so they see the value just read.
  const auto with_panel = [&](auto make) -> json::Result<DockOperation> {
    if (Status s = required(o, "panel", panel); !s) return fail(s.error());
    return make();
  };
  switch (at - k_operations.begin()) {
    case 0: return with_panel([&] { return DockOperation{DockOperation::Open{panel}}; });
    case 1: return with_panel([&] { return DockOperation{DockOperation::Close{panel}}; });
    case 2: return with_panel([&] { return DockOperation{DockOperation::Activate{panel}}; });
    case 3:
    case 4: {
      Bounds rect;
      if (Status s = all([&] { return required(o, "panel", panel); }, [&] { return required(o, "rect", rect); }); !s)
        return fail(s.error());
      if (at - k_operations.begin() == 3) return DockOperation{DockOperation::Float{panel, rect}};
      return DockOperation{DockOperation::MoveFloating{panel, rect}};
    }
    case 5: {
      DockOperation::Move m;
      if (Status s = all([&] { return required(o, "panel", m.panel); }, [&] { return required(o, "target", m.target); },
                         [&] { return zone(o, m.zone); }, [&] { return before(o, m.before); });
          !s)
        return fail(s.error());
      return DockOperation{std::move(m)};
    }
    case 6: {
      DockOperation::SetStackOpen m;
      if (Status s = all([&] { return required(o, "panel", m.panel); }, [&] { return required(o, "open", m.open); }); !s)
        return fail(s.error());
      return DockOperation{std::move(m)};
    }
    case 7: {
      DockOperation::ResizeStack m;
      // The key must be there although its value may be null, which leaves the height empty.
      // optional() alone would accept a missing key too, hence this separate check; it also makes
      // a missing height reported before a missing panel.
      if (!find(o, "height")) return fail(json::missing_field("height"));
      if (Status s = all([&] { return required(o, "panel", m.panel); }, [&] { return optional(o, "height", m.height); });
          !s)
        return fail(s.error());
      return DockOperation{std::move(m)};
    }
    default: {
      DockOperation::ResizeSplit m;
      if (Status s = all([&] { return required(o, "path", m.path); }, [&] { return required(o, "size", m.size); }); !s)
        return fail(s.error());
      return DockOperation{std::move(m)};
    }
  }
}

// Tries the action first and the operation second. An action that fails to read is not an error
// yet: its message is dropped and the object is tried as an operation. If both would read well,
// the action wins. If both fail, only a general message comes back.
json::Result<UiDock> ui_dock(const Value& o) {
  if (const Value* a = find(o, "action")) {
    Action::Close placeholder{};
    Action action{placeholder};
    if (read_into(*a, action)) return UiDock{std::move(action)};
  }
  if (auto op = operation(o)) return UiDock{std::move(*op)};
  return fail(json::Error{"data did not match any variant of untagged enum UiDock"});
}

using C = DockCommand;

json::Result<DockCommand> kind(const Value& o, std::size_t id) {
  PanelId panel;
  const auto panel_only = [&](auto make) -> json::Result<DockCommand> {
    if (Status s = required(o, "panel", panel); !s) return fail(s.error());
    return make();
  };
  // `v` is a reference, so writing std::move(m) at a call moves nothing by itself; the move
  // happens in the body, after the readers have filled `m`. With `v` taken by value, an unfilled
  // `m` could be moved first, since the order in which call arguments are evaluated is not fixed.
  const auto done = [](Status s, auto&& v) -> json::Result<DockCommand> {
    if (!s) return fail(s.error());
    return DockCommand{std::move(v)};
  };
  switch (id) {
    case 0: {
      const Value* a = find(o, "action");
      if (!a) return fail(json::missing_field("action"));
      Action action{Action::Close{}};
      if (Status s = read_into(*a, action); !s) return fail(s.error());
      return DockCommand{C::Layout{std::move(action)}};
    }
    case 1: {
      C::Move m;
      return done(all([&] { return required(o, "panel", m.panel); }, [&] { return required(o, "anchor", m.anchor); },
                      [&] { return zone(o, m.zone); }, [&] { return before(o, m.before); },
                      [&] { return flag(o, "group", m.group); }, [&] { return optional(o, "placement", m.placement); }),
                  std::move(m));
    }
    case 2: {
      // The rectangle's parts are separate keys of the command object, and one may be given
      // without the others.
      C::Float m;
      return done(all([&] { return required(o, "panel", m.panel); }, [&] { return optional(o, "x", m.rect.x); },
                      [&] { return optional(o, "y", m.rect.y); }, [&] { return optional(o, "width", m.rect.width); },
                      [&] { return optional(o, "height", m.rect.height); }, [&] { return flag(o, "group", m.group); },
                      [&] { return flag(o, "column", m.column); }),
                  std::move(m));
    }
    case 3: {
      C::Dock m;
      return done(all([&] { return required(o, "panel", m.panel); }, [&] { return optional(o, "anchor", m.anchor); },
                      [&] { return zone(o, m.zone); }, [&] { return before(o, m.before); },
                      [&] { return flag(o, "group", m.group); }, [&] { return flag(o, "column", m.column); },
                      [&] { return optional(o, "side", m.side); }),
                  std::move(m));
    }
    case 4: return panel_only([&] { return DockCommand{C::Activate{panel}}; });
    case 5: return panel_only([&] { return DockCommand{C::Close{panel}}; });
    case 6: return panel_only([&] { return DockCommand{C::CloseGroup{panel}}; });
    case 7: return panel_only([&] { return DockCommand{C::CloseOthers{panel}}; });
    case 8: {
      // A missing "minimized" stays an empty optional, distinct from an explicit false; cases 9,
      // 10 and 16 treat their flags the same way.
      C::Minimize m;
      return done(all([&] { return required(o, "panel", m.panel); },
                      [&] { return optional(o, "minimized", m.minimized); }),
                  std::move(m));
    }
    case 9: {
      C::Iconic m;
      return done(all([&] { return required(o, "panel", m.panel); }, [&] { return optional(o, "iconic", m.iconic); }),
                  std::move(m));
    }
    case 10: {
      C::Window m;
      return done(all([&] { return required(o, "panel", m.panel); }, [&] { return optional(o, "native", m.native); }),
                  std::move(m));
    }
    case 11: {
      C::Workspace m;
      return done(required(o, "name", m.name), std::move(m));
    }
    case 12: {
      C::NewWorkspace m;
      return done(required(o, "name", m.name), std::move(m));
    }
    case 13: {
      C::DeleteWorkspace m;
      return done(required(o, "name", m.name), std::move(m));
    }
    // "ui.dock.reset" and "window.workspace.reset" are two names for one command, and no further
    // key is read.
    case 14:
    case 15: return DockCommand{C::ResetWorkspace{}};
    case 16: {
      C::Lock m;
      return done(optional(o, "locked", m.locked), std::move(m));
    }
    default: {
      auto u = ui_dock(o);
      if (!u) return fail(u.error());
      return DockCommand{std::move(*u)};
    }
  }
}

}  // namespace

// Checks from the outside in: object, presence of "command", string, known name, and only then the
// fields of that kind. Keys that the chosen kind does not ask for are not looked at, so they cause
// no error here.
json::Result<DockCommand> read_command_value(const Value& v) {
  if (!v.is_object()) return fail(json::invalid_type(v, "internally tagged enum DockCommand"));
  const Value* c = find(v, "command");
  if (!c) return fail(json::missing_field("command"));
  if (!c->is_string()) return fail(json::invalid_type(*c, "internally tagged enum DockCommand"));
  const auto& name = c->get_ref<const std::string&>();
  const auto at = std::find(k_ids.begin(), k_ids.end(), name);
  if (at == k_ids.end()) return fail(json::unknown_variant(name, k_ids));
  return kind(v, std::size_t(at - k_ids.begin()));
}

json::Result<DockCommand> read_command(std::string_view text) {
  // Commands come from the control channel: bounded as a stored layout is, a key twice refused.
  auto tree = json::parse(text, {.strict_keys = true, .max_depth = k_max_layout_nesting});
  if (!tree) return fail(tree.error());
  return read_command_value(*tree);
}

}  // namespace vt::ui::docking::command
