/*
 * Carries what dialogs of all kinds share: the fields they start with, the test for whether a
 * field was edited, and the two ways to end, `cancel` and `confirm`. Both endings first move the
 * dialog out of `app.dialog`, so the steps that follow work on a dialog that is no longer open,
 * and a step that fails may put it back. `confirm` turns away a dialog whose document is no longer
 * active, ends previews and imports that must not outlive it, and hands the rest to
 * `confirm_dialog`. Beside these stand the JSON form of a table of contents row and the making of
 * readable labels from field keys.
 */
#include "app-ui/dialogs/dialog.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/kit.h"
#include "app-ui/dialogs/preview.h"
#include "app-ui/dialogs/new_document/model.h"
#include "app-ui/dialogs/new_document/preview.h"
#include "app-ui/kit/theme/tokens.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;

void append_utf16(std::string& out, const UChar* s, int32_t n) {
  // `U16_NEXT` moves `i` itself, by two for a surrogate pair, so the loop must not step it.
  for (int32_t i = 0; i < n;) {
    UChar32 c = 0;
    U16_NEXT(s, i, n, c);
    char buf[4];
    int32_t len = 0;
    [[maybe_unused]] UBool bad = false;
    // A lone surrogate has no UTF-8 form: `len` stays 0 and nothing is appended.
    U8_APPEND(reinterpret_cast<uint8_t*>(buf), len, 4, c, bad);
    out.append(buf, static_cast<std::size_t>(len));
  }
}

/// The full case mapping of one code point (upper when `upper`, else lower) in the root locale.
void append_mapped(std::string& out, UChar32 c, bool upper) {
  UChar src[2];
  int32_t n = 0;
  [[maybe_unused]] UBool bad = false;
  U16_APPEND(src, n, 2, c, bad);
  // Longer than the source because a mapping can grow: "ß" in upper case is "SS".
  UChar dst[8];
  UErrorCode err = U_ZERO_ERROR;
  const int32_t m = upper ? u_strToUpper(dst, 8, src, n, "", &err) : u_strToLower(dst, 8, src, n, "", &err);
  // A failed mapping keeps the character unchanged rather than losing it. A missing terminator is
  // only a warning in ICU and does no harm, as the length `m` is used.
  if (U_FAILURE(err)) {
    append_utf16(out, src, n);
    return;
  }
  append_utf16(out, dst, m);
}

}  // namespace

// [SECTION] Table-of-contents rows

Json TocRow::to_json() const {
  // These keys must match the ones `read` looks up. A misspelt one would not be reported there,
  // since a missing key keeps its default.
  Json out = Json::object();
  out["style"] = style;
  out["level"] = level;
  out["entryStyle"] = entry_style;
  out["pageNumber"] = page_number;
  out["separator"] = separator;
  out["pageNumberStyle"] = page_number_style;
  out["separatorStyle"] = separator_style;
  out["sort"] = sort;
  return out;
}

// Missing keys keep the defaults of `TocRow` and unknown ones are ignored, but a key with a value
// of the wrong type refuses the whole row.
std::expected<TocRow, std::string> TocRow::read(const Json& v) {
  if (!v.is_object()) return std::unexpected(std::string("expected struct TocRow"));
  TocRow row;
  // Returns the error, so an empty result means success, also when the key is absent.
  const auto text = [&](const char* key, std::string& into) -> std::optional<std::string> {
    const auto it = v.find(key);
    if (it == v.end()) return std::nullopt;
    if (!it->is_string()) return fmt::format("`{}`: expected a string", key);
    into = it->get<std::string>();
    return std::nullopt;
  };
  for (const auto& [key, into] : {std::pair<const char*, std::string*>{"style", &row.style},
                                  {"entryStyle", &row.entry_style},
                                  {"pageNumber", &row.page_number},
                                  {"separator", &row.separator},
                                  {"pageNumberStyle", &row.page_number_style},
                                  {"separatorStyle", &row.separator_style}})
    if (auto e = text(key, *into)) return std::unexpected(std::move(*e));
  if (const auto it = v.find("level"); it != v.end()) {
    // The type is tested before the value is read, so 2.5 is refused. The range is tested before
    // the cast below, where 256 would turn into 0.
    if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 255)
      return std::unexpected(std::string("`level`: expected a whole number from 0 to 255"));
    row.level = static_cast<std::uint8_t>(it->get<std::int64_t>());
  }
  if (const auto it = v.find("sort"); it != v.end()) {
    if (!it->is_boolean()) return std::unexpected(std::string("`sort`: expected a boolean"));
    row.sort = it->get<bool>();
  }
  return row;
}

namespace dialogs {

// [SECTION] Defaults

Json defaults(std::string_view id) {
  if (id == "pdfExport")
    return Json{{"preset", "Desktop Printing"}, {"standard", "none"},    {"compressImages", false},
                {"flatten", ""},                {"spreads", false},      {"bleed", true},
                {"marksCrop", false},           {"marksBleed", false},   {"marksPageInfo", false},
                {"marksWeight", "0.25"},        {"marksOffset", "6"},    {"tagged", true}};
  if (id == "epubExport") return Json{{"mode", "style"}, {"split", false}, {"style", "[Basic Paragraph]"}};
  if (id == "findChange")
    return Json{{"find", ""},          {"change", ""},     {"grep", false},
                {"caseSensitive", false}, {"wholeWord", false}, {"scope", "document"}};
  if (id == "insertXref") return Json{{"linkTo", "paragraph"}, {"style", ""}, {"target", ""}, {"format", ""}};
  if (id == "qrCode") return Json{{"type", "url"}, {"content", "https://"}, {"color", "[Black]"}};
  // The same numbers `insert_table` falls back on when a field does not read as a number; keep the
  // two in step.
  if (id == "insertTable") return Json{{"bodyRows", 4}, {"columns", 4}, {"headerRows", 0}, {"footerRows", 0}};
  if (id == "goToPage") return Json{{"page", "1"}};
  if (id == "newDocument") return new_document::defaults();
  // "footnoteOptions", the style options and "ruby" get theirs in the adjustments, after the given
  // fields.
  return Json::object();
}

// Makes a label from a camel-case key: "marksPageInfo" becomes "Marks page info". Each capital
// after the start gets its own space, so a run of them is split: "GREPFind" gives "G r e p find".
std::string humanize(std::string_view key) {
  std::string out;
  out.reserve(key.size() + 8);
  const auto* s = reinterpret_cast<const uint8_t*>(key.data());
  const auto n = static_cast<int32_t>(key.size());
  for (int32_t i = 0; i < n;) {
    const int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(s, i, n, c);
    if (c < 0) {
      // Bytes that are not UTF-8 are copied as they stand.
      out.append(key.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
      continue;
    }
    // The first character is raised without a space before it, even when it is a capital already.
    if (start == 0) {
      append_mapped(out, c, true);
    } else if (u_isUUppercase(c)) {
      out.push_back(' ');
      append_mapped(out, c, false);
    } else {
      out.append(key.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  return out;
}

// Compares the field with the text recorded for it in "_shown". Without a record, any field that
// is present counts as edited; a recorded field that has since been removed does not.
bool edited(const Dialog& dialog, std::string_view key) {
  const Json* now = dialog.field(key);
  const Json* shown = dialog.field("_shown");
  if (!shown || !shown->is_object()) return now != nullptr;
  const auto it = shown->find(key);
  if (it == shown->end()) return now != nullptr;
  if (!now) return false;
  // Both sides are compared as text without outer blanks, so a recorded number 12 and a typed "12
  // " are equal.
  const std::string recorded = it->is_string() ? it->get<std::string>() : it->dump();
  return dialogs::trim_blanks(dialog.s(key)) != dialogs::trim_blanks(recorded);
}

// [SECTION] Closing

void cancel(AppCore& app) {
  // Has to look at `app.dialog` before the next line empties it.
  if (app.dialog && app.dialog->id == "findChange") app.session.reset_find_scope();
  std::optional<Dialog> gone = std::exchange(app.dialog, std::nullopt);
  // The Keyboard Shortcuts dialog drops its edits.
  if (gone && gone->id == "keyboardShortcuts") (void)app.close_shortcuts_dialog(false);
  if (gone) drop_preview(app, *gone);
  // This and the import's cancel run even when no dialog was open, so `cancel` also clears up what
  // was left without one.
  new_document::end_preview(app);
  app.cancel_pdf_import();
  // From here on `gone` holds the Preferences dialog, so the lines below may use it without a
  // test.
  if (!gone || gone->id != "preferences") return;
  // The Preferences dialog switches language and brightness live; cancelling switches them back.
  if (const Json* lang = gone->field("openedLanguage"); lang && lang->is_string() && *lang != app.state.language)
    (void)app.run("app.language", Json{{"lang", *lang}});
  // The command runs only if the brightness differs from the one recorded at opening.
  if (const Json* b = gone->field("openedBrightness");
      b && b->is_string() && b->get_ref<const std::string&>() != theme::id(app.state.brightness))
    (void)app.run("window.brightness", Json{{"brightness", *b}});
}

std::expected<Json, std::string> confirm(AppCore& app) {
  // From here the dialog stays closed unless a later step puts it back, as a handler does when it
  // keeps the dialog open with a message.
  std::optional<Dialog> taken = std::exchange(app.dialog, std::nullopt);
  if (!taken) return std::unexpected(std::string("no dialog open"));
  // This kind has its own close, which saves, and never reaches `confirm_dialog`.
  if (taken->id == "keyboardShortcuts") {
    // On a failure the close has put the dialog back.
    if (auto closed = app.close_shortcuts_dialog(true); !closed) return std::unexpected(std::move(closed.error()));
    return Json(nullptr);
  }
  // Its names and text belong to a document no longer active: OK there would edit another one.
  if (outlived_document(app, *taken)) {
    // The preview is still taken down, though no command runs and the dialog stays closed.
    drop_preview(app, *taken);
    return std::unexpected(std::string("the dialog's document is no longer the active one"));
  }
  if (taken->id == "paragraphStyleOptions" || taken->id == "characterStyleOptions") drop_preview(app, *taken);
  // An import under way is stopped by OK in any dialog except the "pdfImport" one marked "async",
  // whose confirm still needs it.
  if (!(taken->id == "pdfImport" && taken->b("async"))) app.cancel_pdf_import();
  return confirm_dialog(app, std::move(*taken));
}

}  // namespace dialogs
}  // namespace vt::app_ui
