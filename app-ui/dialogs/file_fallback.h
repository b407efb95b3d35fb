#pragma once
// The file and message dialogs drawn in the main window, for a desktop with neither zenity nor
// kdialog: a path field that takes the keyboard at once, the folder's listing under the chosen
// filter, and the buttons. Enter in the field confirms, Escape cancels.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app-ui/kit/native_dialogs.h"
#include "ui/toolkit.h"

namespace vt::app_ui::dialogs {

/// The toolkit name of the window it draws in.
inline constexpr std::string_view k_fallback_window = "file_fallback";
/// A folder's listing stops after this many entries.
inline constexpr std::size_t k_fallback_listing = 5000;

/// One entry of the folder shown.
struct FallbackEntry {
  std::string name;
  bool folder = false;
  friend bool operator==(const FallbackEntry&, const FallbackEntry&) = default;
};

/// The folder's entries that `filter` lets through (folders always), folders first, each group by
/// name; at most `k_fallback_listing` read. A folder that cannot be read lists nothing.
[[nodiscard]] std::vector<FallbackEntry> fallback_listing(const std::string& folder,
                                                          const app_ui::native::Filter* filter);

/// What Enter or OK answers for the text in the path field and, for several files, the files
/// picked in the listing: a folder opens in the listing (none returned) unless a folder is asked
/// for, an empty field is not an answer either.
[[nodiscard]] std::optional<app_ui::native::Answer> fallback_confirm(const app_ui::native::FileDialog& dialog,
                                                                  const std::string& typed,
                                                                  const std::vector<std::string>& picked = {});

class FileFallback final : public app_ui::native::DialogHost {
 public:
  /// The interface's translation of an English text.
  using Translate = std::function<std::string(std::string_view)>;
  explicit FileFallback(Translate translate = {}) : translate_(std::move(translate)) {}
  void present(std::uint64_t ticket, const app_ui::native::Request& request) override;
  std::vector<std::pair<std::uint64_t, app_ui::native::Answer>> poll() override;
  /// Focuses the path field again.
  void raise() override { focus_ = true; }

  /// Draws the request on screen, if any; once per pass, after the interface.
  void draw(ui::Context& ctx);
  [[nodiscard]] bool showing() const noexcept { return shown_.has_value(); }

 private:
  struct Shown {
    std::uint64_t ticket = 0;
    app_ui::native::Request request;
    std::string path;
    std::string folder;
    std::size_t filter = 0;
    std::vector<FallbackEntry> listing;
    /// The files picked in the listing, for several files.
    std::vector<std::string> picked;
  };
  [[nodiscard]] std::string tr(std::string_view english) const {
    return translate_ ? translate_(english) : std::string(english);
  }
  void answer(app_ui::native::Answer answer);
  void open_folder(std::string folder);
  void draw_file(ui::Context& ctx, const app_ui::native::FileDialog& dialog);
  void draw_message(const app_ui::native::Message& message);

  Translate translate_;
  std::optional<Shown> shown_;
  std::vector<std::pair<std::uint64_t, app_ui::native::Answer>> done_;
  bool focus_ = false;
};

}  // namespace vt::app_ui::dialogs
