#pragma once
// The parameters of an engine command's parameter text, as the rows of the generic command form.

#include <string>
#include <string_view>
#include <vector>

namespace vt::app_ui::dialogs {

/// One row of the form.
struct CommandField {
  /// The parameter name, also the dialog field's key.
  std::string name;
  /// The words of a closed list, in declared order; empty otherwise.
  std::vector<std::string> choices;
  /// The declared type after the colon, trimmed.
  std::string hint;
  bool optional = false;
  bool boolean = false;
  friend bool operator==(const CommandField&, const CommandField&) = default;
};

/// The parameters of a parameter text in declared order; never fails, text it cannot read gives
/// fewer fields.
[[nodiscard]] std::vector<CommandField> command_fields(std::string_view params);

}  // namespace vt::app_ui::dialogs
