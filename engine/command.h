#pragma once
// Command declarations and the registry that joins every family's table in one fixed order.
//
// Each family under cmd/ offers `specs()`, a fresh list of its declarations. The one list of all
// families in order, and the program's registry built from it, live in `vt_engine_families`
// (engine/families.h), which links the libraries built after the core; the core knows only its own
// families. A Session reads whichever Registry it was given, so tests run sessions over the core's
// families or a small fake family.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "engine/engine_error.h"

namespace vt::engine {

class Session;

/// None when the command can run now, else a short lower-case reason ("no document open").
using Availability = std::optional<std::string> (*)(const Session&);
using CommandFn = CmdResult (*)(Session&, const base::json::Value& params);
/// A command's answer written to `out` as it is made, never held whole as a tree: for answers too
/// large to build as one. It checks everything before it writes, so a failure writes nothing.
using CommandWriter = std::expected<void, EngineError> (*)(Session&, const base::json::Value& params,
                                                           base::json::Out& out);
/// The tree `write` writes, as a `CommandFn` answers it: the `run` of a command with a writer.
CmdResult tree_of(CommandWriter write, Session& session, const base::json::Value& params);

/// What a declared command whose body has not landed answers, and the body that answers it.
inline constexpr std::string_view k_not_built = "not built yet";
CmdResult not_built(Session&, const base::json::Value&);

/// A command as listed: {"id", "label", "menu", "shortcut" (null when none), "params", "enabled",
/// "disabled_reason" (only when not enabled)}, in that order.
struct CommandInfo {
  std::string id;
  std::string label;
  std::vector<std::string> menu;
  std::optional<std::string> shortcut;
  std::string params;
  bool enabled = true;
  std::optional<std::string> disabled_reason;
  friend bool operator==(const CommandInfo&, const CommandInfo&) = default;
};
void write_json(base::json::Out& out, const CommandInfo& info);

/// One declared command. Every text is static.
struct CommandSpec {
  /// Modifiers from "Cmd", "Alt", "Shift" in that order, then the key, joined by "+".
  std::optional<std::string_view> shortcut = std::nullopt;
  /// Dotted, unique in the registry.
  std::string_view id = {};
  /// Shown to the user, and the label of the undo step the command makes.
  std::string_view label = {};
  /// A top menu, then submenus; empty when the command is in no menu.
  std::vector<std::string_view> menu = {};
  /// "{name?: type, ...} — what it does → result"; the parameter-key check reads the names from it.
  std::string_view params = {};
  Availability available = nullptr;
  CommandFn run = nullptr;
  /// Acts on the session or a document: ends composition and a data-merge preview first, and is
  /// logged.
  bool acts = false;
  /// Changes the document: may make an undo step and triggers the after-edit work. Implies `acts`.
  bool edits = false;
  /// The answer as written rather than built: `Session::execute_to` writes through it. `run` of
  /// such a command answers the tree the writer writes (`tree_of`), so both carry the same answer.
  CommandWriter write = nullptr;

  /// The listing with availability as the session is now. A spec without a test is available.
  [[nodiscard]] CommandInfo info(const Session& session) const;
};

/// One family's table.
using FamilySpecs = std::vector<CommandSpec> (*)();
struct Family {
  std::string_view name;
  FamilySpecs specs;
};

class Registry {
 public:
  Registry() = default;
  /// Joins the families' tables in the order given.
  [[nodiscard]] static Registry from_families(std::span<const Family> families);
  explicit Registry(std::vector<CommandSpec> specs);

  [[nodiscard]] std::span<const CommandSpec> specs() const noexcept { return specs_; }
  /// The first declaration whose id equals `id` byte for byte, or none.
  [[nodiscard]] const CommandSpec* find(std::string_view id) const noexcept;

 private:
  // The ids in order, each with its declaration's place, earlier places first among equal ids:
  // every command looks its id up, and a walk over the declarations reads one cold line for each.
  struct Entry {
    std::string_view id;
    std::size_t at = 0;
  };
  std::vector<CommandSpec> specs_;
  std::vector<Entry> by_id_;
};

/// The families the core builds (core_families.h), in registry order.
[[nodiscard]] std::span<const Family> core_families();

/// The registry of the core's families alone, built once on first use (thread-safe): what the
/// core's tests and a session made without a registry run on. The program's is `command_registry()`.
[[nodiscard]] const Registry& core_registry();

}  // namespace vt::engine
