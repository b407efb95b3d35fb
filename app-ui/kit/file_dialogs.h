#pragma once
// The pieces of the native file questions that need no application object: the open filters per
// kind, the suggested save name's start folder and extension, and the completion of a chosen save
// path. The questions themselves are `AppCore::ask_open` and `ask_save`, which the main-window
// object answers (app/file_dialogs.cpp).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app-ui/kit/file_questions.h"
#include "base/json.h"

namespace vt::app_ui::file_dialogs {

/// The subfolder of the cloud folder every file dialog starts in.
inline constexpr std::string_view k_start_subfolder = "Pellam Layout";

/// The filters of an open dialog for `kind`, compared exactly; unknown kinds get the documents'.
[[nodiscard]] std::vector<native::Filter> open_filters(std::string_view kind);
/// The parent of `path` when it is not empty and an existing folder, as its bytes, and the file name
/// (the whole text when it has none) with invalid UTF-8 replaced.
[[nodiscard]] std::pair<std::optional<std::string>, std::string> save_dialog_start(std::string_view path);
/// The extension of the name's file-name component when it is valid UTF-8 without white space.
[[nodiscard]] std::optional<std::string> suggested_extension(std::string_view name);
/// The parent of `path` when it is not empty, invalid UTF-8 replaced.
[[nodiscard]] std::optional<std::string> folder_of(std::string_view path);
/// A chosen save path completed with `extension`: a document name gets the document extension,
/// any other extension is added to a file name that has none of its own.
[[nodiscard]] std::string picked_save_path(std::string_view path, const std::optional<std::string>& extension);
/// `params` (or an empty object when they are not one) with `key` set to `path`.
[[nodiscard]] base::json::Value with_path(const base::json::Value& params, std::string_view key, std::string_view path);

}  // namespace vt::app_ui::file_dialogs
