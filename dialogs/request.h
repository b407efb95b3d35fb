#pragma once
// What a native dialog asks and what it answers: the main-window object's own requests, answers
// and host interface (app-ui/app/native_dialogs.h), which this service shows.

#include <string>
#include <vector>

#include "app-ui/kit/native_dialogs.h"

namespace vt::dialogs {

using app_ui::native::Answer;
using app_ui::native::Buttons;
using app_ui::native::DialogHost;
using app_ui::native::FileDialog;
using app_ui::native::Filter;
using app_ui::native::k_no_answer;
using app_ui::native::Level;
using app_ui::native::Message;
using app_ui::native::Request;
namespace answer = app_ui::native::answer;

/// A file dialog with a suggested name saves.
[[nodiscard]] inline bool saves(const FileDialog& d) { return d.file_name.has_value(); }

/// The patterns of a save dialog's filter: each extension without its leading dots, in lower
/// case, empty ones and repeats dropped, in order.
[[nodiscard]] std::vector<std::string> save_patterns(const Filter& filter);

}  // namespace vt::dialogs
