#pragma once
// The dialogs that menu commands and panels open by themselves, which live above them: the dialogs
// register them (`dialogs::menu_openers`) and the main window installs them when it is made, so
// activating a command or a panel's entry reaches them without knowing the dialogs.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/json.h"

namespace vt::doc {
struct NewDocument;
}
namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::menus::openers {

/// Opens the dialog of a command that has one of its own.
using Opener = void (*)(AppCore&);

struct Openers {
  /// Command id to its dialog's opener.
  std::span<const std::pair<std::string_view, Opener>> dedicated;
  /// Opens the options of the named paragraph (or character) style.
  void (*style_options)(AppCore&, bool paragraph, std::string_view name) = nullptr;
  /// Opens the page of a dialog of pages that the command names; false when it names none.
  bool (*page)(AppCore&, std::string_view command) = nullptr;
  /// Opens the Effects dialog at the page of that id; false for an id of no page.
  bool (*effects)(AppCore&, std::string_view page) = nullptr;
  void (*pdf_export)(AppCore&) = nullptr;
  void (*epub_export)(AppCore&) = nullptr;
  /// The failure to show when the selection has no cell, else opens Cell Options.
  std::optional<std::string> (*cell_options)(AppCore&) = nullptr;
  /// The New Document dialog's fields for the settings given.
  base::json::Value (*new_document_fields)(const doc::NewDocument&) = nullptr;
  /// The Delete Pages question (or the deletion, when nothing needs asking).
  std::expected<base::json::Value, std::string> (*delete_pages)(AppCore&, std::span<const std::size_t>) = nullptr;
  std::expected<void, std::string> (*layer_options)(AppCore&, std::optional<std::uint64_t> layer) = nullptr;
  std::expected<void, std::string> (*swatch_options)(AppCore&, std::string_view name) = nullptr;
  std::expected<void, std::string> (*color_group_options)(AppCore&, std::string_view name) = nullptr;
  /// Opens Insert Pages at a 0-based page (the Pages panel's menus).
  void (*insert_pages)(AppCore&, std::size_t page) = nullptr;
  void (*document_setup)(AppCore&) = nullptr;
  /// The Pages panel's Panel Options.
  void (*pages_panel_options)(AppCore&) = nullptr;
};

/// The failure of a command whose dialog has no opener installed: "`{command}` is not built yet".
[[nodiscard]] std::string not_installed(std::string_view command);

/// Kept, not copied: `openers` lives as long as the program.
void install(const Openers& openers) noexcept;
/// What was installed; nothing before the main window was made.
[[nodiscard]] const Openers& installed() noexcept;

}  // namespace vt::app_ui::menus::openers
