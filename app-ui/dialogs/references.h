#pragma once
// The long-document dialogs: Table of Contents, Footnote Options and New Cross-Reference, and the
// parameters the Find/Change dialog sends to the text find commands. Each keeps everything in its
// fields and changes the document only through one engine command on OK.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/dialog.h"
#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::engine {
struct DocState;
}

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dialogs {

// [SECTION] Footnote Options

/// The argument object of "footnote.options": lengths that do not read are left out, so the
/// command keeps those options as they are.
[[nodiscard]] base::json::Value footnote_params(const Dialog& d);
/// The body of one frame.
void footnote_options(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area);
/// The active document's character or paragraph style names for the style combo; "[None]" first
/// for character styles when no style has that name.
[[nodiscard]] std::vector<std::string> footnote_style_names(const AppCore& app, bool character);

// [SECTION] Find/Change

/// The one parameter object of "find.find", "find.next" and "find.change".
[[nodiscard]] base::json::Value find_change_params(const Dialog& d);
/// The three text-mode buttons.
enum class FindButton : std::uint8_t { find_next, change_all, count };
/// Runs the button's command with `find_change_params` and writes its outcome to "status".
void press_find_button(AppCore& app, Dialog& d, FindButton button);
/// The body of "findChange": text, GREP and object modes with their buttons.
void add_find_change_body(BodyTable& table);
// The Change Format box and its editor: app-ui/dialogs/style/change_format.h.

// [SECTION] Table of Contents

/// Opens "cmd:toc.generate" seeded from the active document's table of contents; nothing without
/// a document.
void open_toc(AppCore& app);
/// The body of one frame.
void toc_dialog(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area);
/// The rows of "included"; an unreadable list is empty.
[[nodiscard]] std::vector<TocRow> toc_rows(const Dialog& d);
/// "« Add": the picked Other Style appended at the next level (at most 9) and selected; nothing
/// when "other" names no style that is not included.
void toc_add(Dialog& d);
/// "Remove »": the selected row out, its style picked in Other Styles.
void toc_remove(Dialog& d);
/// The argument object of "toc.generate".
[[nodiscard]] base::json::Value toc_params(const AppCore& app, const Dialog& d);

// [SECTION] New Cross-Reference

/// Paragraphs shown in the list are cut to this many characters.
inline constexpr std::size_t k_xref_shown_chars = 52;
/// One destination paragraph of the list.
struct XrefParagraph {
  /// "{story}:{paragraph}".
  std::string value;
  /// The cleaned text, at most `k_xref_shown_chars` characters.
  std::string shown;
  friend bool operator==(const XrefParagraph&, const XrefParagraph&) = default;
};
/// Every paragraph of every placed story whose style is `style` (all for the empty text) and
/// whose cleaned text is not empty, in story and paragraph order: the walk afresh.
[[nodiscard]] std::vector<XrefParagraph> xref_paragraphs(const engine::DocState& state, std::string_view style);
/// The list as one run per story, so that an edit rebuilds the runs of the stories it changed.
struct XrefParagraphList {
  std::vector<std::shared_ptr<const std::vector<XrefParagraph>>> runs;
  /// The index past each run's last entry.
  std::vector<std::size_t> ends;
  [[nodiscard]] std::size_t size() const noexcept { return ends.empty() ? 0 : ends.back(); }
  [[nodiscard]] const XrefParagraph& operator[](std::size_t i) const;
  [[nodiscard]] std::vector<XrefParagraph> flat() const;
};
/// `xref_paragraphs` kept in the context's memory: the same list while the document's revision,
/// view and the filter stay; after a change only the stories that changed are walked again (a
/// story is held while kept, so an edit of it always gives it a new address).
[[nodiscard]] std::shared_ptr<const XrefParagraphList> cached_xref_paragraphs(const engine::DocState& state,
                                                                              ui::Context& ctx,
                                                                              std::string_view style);
/// The first `count` characters of UTF-8 `text`, never cutting one apart.
[[nodiscard]] std::string first_chars(std::string_view text, std::size_t count);
/// The parameters of "xref.insert" from "target" and "format"; none when the target has no colon
/// or a number of it does not read.
[[nodiscard]] std::optional<base::json::Value> xref_params(const Dialog& d);
/// The body of one frame.
void insert_xref(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area);

/// The bodies and confirms of "cmd:toc.generate", "footnoteOptions" and "insertXref", and the
/// confirm of "findChange".
void add_reference_bodies(BodyTable& table);
void add_reference_confirms(ConfirmTable& table);

}  // namespace vt::app_ui::dialogs
