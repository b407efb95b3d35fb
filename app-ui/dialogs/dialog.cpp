#include "app-ui/dialogs/shortcuts/host.h"
#include "app-ui/dialogs/dialog.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/kit.h"
#include "app-ui/dialogs/preview.h"
#include "app-ui/dialogs/new_document/model.h"
#include "app-ui/dialogs/new_document/preview.h"
#include "app-ui/kit/theme/tokens.h"
#include "engine/cmd/find/find.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;

/// A length from a field: a number is points, a text is typed in `bare` for numbers without unit.
std::optional<double> length(const Json* v, geom::Unit bare) {
  if (!v) return std::nullopt;
  if (v->is_number()) return v->get<double>();
  if (!v->is_string()) return std::nullopt;
  const auto r = geom::parse_measure(v->get_ref<const std::string&>(), bare);
  if (!r) return std::nullopt;
  return *r;
}

void adjust(std::string_view id, Json& f) {
  if (id == "frameSize") {
    for (const char* key : {"width", "height"})
      if (auto it = f.find(key); it != f.end() && it->is_number())
        *it = geom::format_measure(it->get<double>(), geom::Unit::picas);
  } else if (id == "footnoteOptions") {
    if (auto it = f.find("rule"); it != f.end()) {
      Json rule = std::move(*it);
      f.erase(it);
      if (rule.is_object())
        for (auto m = rule.begin(); m != rule.end(); ++m) f["rule." + m.key()] = std::move(*m);
    }
    std::string sep;
    if (auto it = f.find("separator"); it != f.end() && it->is_string()) sep = it->get<std::string>();
    f["separator"] = dialogs::to_codes(std::move(sep));
    if (!f.contains("tab")) f["tab"] = "numbering";
  } else if (id == "paragraphStyleOptions" || id == "characterStyleOptions") {
    if (!f.contains("section")) f["section"] = "general";
  } else if (id == "ruby") {
    if (!f.contains("section")) f["section"] = "cjk.rubyPlacement";
  }
}

/// The members of the find/change fields the find domain depends on ("scope", "story").
Json find_domain(const Json& fields) {
  Json out = Json::object();
  for (const char* key : {"scope", "story"})
    if (auto it = fields.find(key); it != fields.end()) out[key] = *it;
  return out;
}

void append_utf16(std::string& out, const UChar* s, int32_t n) {
  for (int32_t i = 0; i < n;) {
    UChar32 c = 0;
    U16_NEXT(s, i, n, c);
    char buf[4];
    int32_t len = 0;
    [[maybe_unused]] UBool bad = false;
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
  UChar dst[8];
  UErrorCode err = U_ZERO_ERROR;
  const int32_t m = upper ? u_strToUpper(dst, 8, src, n, "", &err) : u_strToLower(dst, 8, src, n, "", &err);
  if (U_FAILURE(err)) {
    append_utf16(out, src, n);
    return;
  }
  append_utf16(out, dst, m);
}

}  // namespace

// [SECTION] The record

Dialog Dialog::make(std::string id, Json given, const DialogDefaults& defaults) {
  Dialog out{.id = std::move(id), .fields = Json::object()};
  if (given.is_object()) out.fields = std::move(given);
  if (defaults) {
    Json d = defaults(out.id);
    if (d.is_object())
      for (auto it = d.begin(); it != d.end(); ++it)
        if (!out.fields.contains(it.key())) out.fields[it.key()] = std::move(*it);
  }
  adjust(out.id, out.fields);
  return out;
}

const Json* Dialog::field(std::string_view key) const {
  if (!fields.is_object()) return nullptr;
  const auto it = fields.find(key);
  return it == fields.end() ? nullptr : &*it;
}

bool Dialog::b(std::string_view key) const {
  const Json* v = field(key);
  return v && v->is_boolean() && v->get<bool>();
}

std::optional<double> Dialog::n(std::string_view key) const {
  const Json* v = field(key);
  if (!v) return std::nullopt;
  if (v->is_number()) return v->get<double>();
  if (v->is_string()) return dialogs::parse_decimal(dialogs::trim_blanks(v->get_ref<const std::string&>()));
  return std::nullopt;
}

std::string Dialog::s(std::string_view key) const {
  const Json* v = field(key);
  if (!v) return {};
  if (v->is_string()) return v->get<std::string>();
  return v->dump();
}

std::optional<double> Dialog::m(std::string_view key) const { return length(field(key), unit); }
std::optional<double> Dialog::pt(std::string_view key) const { return length(field(key), geom::Unit::points); }
std::optional<double> Dialog::m_in(std::string_view key, geom::Unit bare) const { return length(field(key), bare); }

Json Dialog::field_or(std::string_view key, Json fallback) const {
  const Json* v = field(key);
  return v ? *v : std::move(fallback);
}

bool Dialog::set_field(std::string_view key, Json value) {
  const bool watched = id == "findChange" && (key == "scope" || key == "story" || key == "objectMode");
  const bool old_mode = watched && b("objectMode");
  const Json old_domain = watched ? find_domain(fields) : Json();
  if (!fields.is_object()) fields = Json::object();
  fields[std::string(key)] = std::move(value);
  if (!watched) return false;
  if (b("objectMode") != old_mode) return true;
  return !engine::cmd::find::same_find_domain(old_domain, find_domain(fields));
}

Json Dialog::to_json() const { return Json{{"fields", fields}, {"id", id}}; }

// [SECTION] Table-of-contents rows

Json TocRow::to_json() const {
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

std::expected<TocRow, std::string> TocRow::read(const Json& v) {
  if (!v.is_object()) return std::unexpected(std::string("expected struct TocRow"));
  TocRow row;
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
  if (id == "insertTable") return Json{{"bodyRows", 4}, {"columns", 4}, {"headerRows", 0}, {"footerRows", 0}};
  if (id == "goToPage") return Json{{"page", "1"}};
  if (id == "newDocument") return new_document::defaults();
  // "footnoteOptions", the style options and "ruby" get theirs in the adjustments, after the given
  // fields.
  return Json::object();
}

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

bool edited(const Dialog& dialog, std::string_view key) {
  const Json* now = dialog.field(key);
  const Json* shown = dialog.field("_shown");
  if (!shown || !shown->is_object()) return now != nullptr;
  const auto it = shown->find(key);
  if (it == shown->end()) return now != nullptr;
  if (!now) return false;
  const std::string recorded = it->is_string() ? it->get<std::string>() : it->dump();
  return dialogs::trim_blanks(dialog.s(key)) != dialogs::trim_blanks(recorded);
}

// [SECTION] Closing

void cancel(VellumtroveApp& app) {
  if (app.dialog && app.dialog->id == "findChange") app.session.reset_find_scope();
  std::optional<Dialog> gone = std::exchange(app.dialog, std::nullopt);
  // The Keyboard Shortcuts dialog drops its edits.
  if (gone && gone->id == "keyboardShortcuts") (void)shortcuts_dialog::close(app, false);
  if (gone) drop_preview(app, *gone);
  new_document::end_preview(app);
  app.cancel_pdf_import();
  if (!gone || gone->id != "preferences") return;
  // The Preferences dialog switches language and brightness live; cancelling switches them back.
  if (const Json* lang = gone->field("openedLanguage"); lang && lang->is_string() && *lang != app.state.language)
    (void)app.run("app.language", Json{{"lang", *lang}});
  if (const Json* b = gone->field("openedBrightness");
      b && b->is_string() && b->get_ref<const std::string&>() != theme::id(app.state.brightness))
    (void)app.run("window.brightness", Json{{"brightness", *b}});
}

std::expected<Json, std::string> confirm(VellumtroveApp& app) {
  std::optional<Dialog> taken = std::exchange(app.dialog, std::nullopt);
  if (!taken) return std::unexpected(std::string("no dialog open"));
  if (taken->id == "keyboardShortcuts") {
    // On a failure the close has put the dialog back.
    if (auto closed = shortcuts_dialog::close(app, true); !closed) return std::unexpected(std::move(closed.error()));
    return Json(nullptr);
  }
  // Its names and text belong to a document no longer active: OK there would edit another one.
  if (outlived_document(app, *taken)) {
    drop_preview(app, *taken);
    return std::unexpected(std::string("the dialog's document is no longer the active one"));
  }
  if (taken->id == "paragraphStyleOptions" || taken->id == "characterStyleOptions") drop_preview(app, *taken);
  if (!(taken->id == "pdfImport" && taken->b("async"))) app.cancel_pdf_import();
  return confirm_dialog(app, std::move(*taken));
}

}  // namespace dialogs
}  // namespace vt::app_ui
