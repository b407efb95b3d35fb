/*
 * Turns the numbering at the page in view into dialog fields, and the edited fields back into the
 * parameters of one command. Opening reads the document and its chapter numbering once into a JSON
 * object; after that the object is the only state, which the body edits and params() reads.
 * Confirming builds the parameters, stops at the first check that fails and otherwise runs the
 * command. The host's wrapper then closes the dialog, or puts it back with its entries and the
 * error. The body, the confirm step and the opener all use the same dialog id, which ties them
 * together.
 */
#include "app-ui/dialogs/section_options/section_options.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/kit.h"
#include "app-ui/dialogs/open.h"
#include "base/enum_names.h"
#include "doc/doc_settings.h"
#include "doc/document.h"
#include "engine/cmd/layout/sections.h"
#include "engine/session.h"

namespace vt::app_ui::section_options {
namespace {

using Json = base::json::Value;

// The first entry doubles as the label for unknown values. It should stay "arabic", the style that
// open() and params() fall back to, or the menu would show one style and send another.
constexpr auto k_styles = std::to_array<Style>({
    {"arabic", "1, 2, 3, 4\u2026"},
    {"upperRoman", "I, II, III, IV\u2026"},
    {"lowerRoman", "i, ii, iii, iv\u2026"},
    {"upperLetters", "A, B, C, D\u2026"},
    {"lowerLetters", "a, b, c, d\u2026"},
    {"arabicLeadingZero", "01, 02, 03\u2026"},
    {"arabicThreeDigits", "001, 002, 003\u2026"},
    {"arabicFourDigits", "0001, 0002, 0003\u2026"},
});

/// A whole number from 1 that fits 32 bits. Read through the dialogs' saturating count, so a huge
/// text saturates instead of wrapping; a saturated or fractional value is then no such number.
std::optional<std::uint32_t> whole_from_one(const Dialog& d, std::string_view key) {
  const std::optional<std::uint64_t> n = dialogs::field_count<std::uint64_t>(d, key, 1.0);
  // 4294967295 passes and 4294967296 does not, so the cast below cannot lose digits. A text of
  // "2.5" fails the last comparison, since no whole count equals it. The field is dereferenced
  // only after a count was obtained from it.
  if (!n || *n > std::numeric_limits<std::uint32_t>::max() || static_cast<double>(*n) != *d.n(key))
    return std::nullopt;
  return static_cast<std::uint32_t>(*n);
}

doc::ChapterSource chapter_source(const Dialog& d) {
  const Json* v = d.field("chapterSource");
  if (!v || !v->is_string()) return doc::ChapterSource::automatic;
  return base::enum_from_name<doc::ChapterSource>(v->get_ref<const std::string&>())
      .value_or(doc::ChapterSource::automatic);
}

// A member that is present but null counts as missing, so the caller gets the fallback in both
// cases.
Json member_or(const Json& object, const char* key, Json fallback) {
  const auto it = object.find(key);
  return it != object.end() && !it->is_null() ? *it : std::move(fallback);
}

// The dialog is taken by value because on failure it must be handed back with the user's entries.
// confirm() only reads it, so it is still whole when it is moved into kept_open().
dialogs::Outcome confirm_in_host(AppCore& app, Dialog d) {
  dialogs::Outcome r = confirm(app, d);
  if (r) return dialogs::closed(std::move(r));
  return dialogs::kept_open(app, std::move(d), std::move(r.error()));
}

}  // namespace

std::span<const Style> styles() noexcept { return k_styles; }

std::string_view style_label(const Json* value) noexcept {
  if (value && value->is_string())
    for (const Style& s : k_styles)
      if (s.value == value->get_ref<const std::string&>()) return s.label;
  return k_styles.front().label;
}

void open(AppCore& app) {
  // 1. The chapter numbering; none means no active document.
  const engine::CmdResult chapter = engine::cmd::layout::sections::chapter_numbering(app.session);
  const engine::DocState* active = app.session.active();
  // Both results are checked before the document behind `active` is touched.
  if (!chapter || !active) return;
  const doc::Document& document = *active->doc;
  // 2. The page in view now, within the document.
  const std::size_t last = std::max<std::size_t>(document.page_count(), 1) - 1;
  // With no page in view the first page is taken, and index 40 in a document of twelve pages
  // becomes 11. The count is raised to at least 1 before the subtraction, as an unsigned 0 - 1
  // would wrap.
  const std::size_t index =
      std::min(app.current_page().value_or(0), last);
  // 3. The section counting at the page (the last listed of those starting at the same page).
  const doc::Section* source = document.section_of(index);
  const bool starts_here = source && source->start == index;
  // The first page is never announced as a new section, even if no section was found for it.
  const bool new_section = !starts_here && index != 0;
  // 4.
  Json f = Json::object();
  // The field counts pages from 1, the index from 0.
  f["page"] = index + 1;
  f["newSection"] = new_section;
  f["startSection"] = true;
  // Off only if a section starts on this very page with a number of its own; a section that
  // continues the previous numbers opens as automatic.
  f["automatic"] = !starts_here || !source->start_number;
  // Kept as text because the field is edited as text. An existing section offers the number its
  // page bears now: if numbering starts with 20 on page 5 and runs on, page 9 offers "24".
  f["startNumber"] = new_section ? std::string("1") : std::to_string(document.page_number(index));
  f["prefix"] = source ? source->prefix : std::string();
  f["marker"] = source ? source->marker : std::string();
  f["style"] = source ? std::string(base::name_of(source->style)) : std::string("arabic");
  f["includePrefix"] = source && source->include_prefix;
  f["chapterStyle"] = member_or(*chapter, "style", Json("arabic"));
  f["chapterSource"] = member_or(*chapter, "source", Json("automatic"));
  const auto number = chapter->find("chapterNumber");
  // The unsigned test comes first so that a large unsigned value is not read as a signed one.
  // Anything but a whole number of 0 or more is replaced by "1".
  const bool whole = number != chapter->end() && number->is_number_integer() &&
                     (number->is_number_unsigned() || number->get<std::int64_t>() >= 0);
  f["chapterStart"] = whole ? number->dump() : std::string("1");
  f["book"] = member_or(*chapter, "book", Json(nullptr));
  // 5.
  app.open_dialog(std::string(k_id), std::move(f));
}

std::expected<Json, std::string> params(const AppCore& app, const Dialog& d) {
  // 1.
  const std::optional<std::uint32_t> page = whole_from_one(d, "page");
  if (!page) return std::unexpected(app.tr("no page"));
  // 2. The chapter: only a user-defined source sends a start; the others keep the stored one.
  const doc::ChapterSource source = chapter_source(d);
  // The style goes out as stored, without a check against the menu's list, so a style the menu
  // lacks survives a round trip.
  Json chapter{{"style", d.field_or("chapterStyle", Json("arabic"))},
               {"source", std::string(base::name_of(source))}};
  if (source == doc::ChapterSource::user_defined) {
    const std::optional<std::uint32_t> start = whole_from_one(d, "chapterStart");
    if (!start) return std::unexpected(app.tr("Start Chapter Numbering at: a whole number from 1"));
    chapter["start"] = *start;
  }
  // 3. The first page always starts a section.
  if (*page != 1 && !d.b("startSection"))
    return Json{{"page", *page}, {"remove", true}, {"chapter", std::move(chapter)}};
  // 4.
  Json start_number(nullptr);
  // The start number stays null under automatic numbering, which lets the section carry on from
  // the pages before it; whatever text the field holds is then not read.
  if (!d.b("automatic")) {
    const std::optional<std::uint32_t> n = whole_from_one(d, "startNumber");
    if (!n) return std::unexpected(app.tr("Start Page Numbering at: a whole number from 1"));
    start_number = *n;
  }
  return Json{{"page", *page},
              {"startNumber", std::move(start_number)},
              {"style", d.field_or("style", Json("arabic"))},
              {"prefix", d.s("prefix")},
              {"marker", d.s("marker")},
              {"includePrefix", d.b("includePrefix")},
              {"chapter", std::move(chapter)}};
}

dialogs::Outcome confirm(AppCore& app, const Dialog& d) {
  std::expected<Json, std::string> p = params(app, d);
  // A failed check returns here, before any command has run, so the document and its undo history
  // stay as they were.
  if (!p) return std::unexpected(std::move(p.error()));
  // 5.
  return app.run("layout.numberingOptions", std::move(*p));
}

void add_body(dialogs::BodyTable& table) {
  // Registering again replaces the earlier entry. The action argument is left unnamed because the
  // body never closes or confirms by itself.
  table.insert_or_assign(std::string(k_id),
                         +[](AppCore& app, ui::Context& ctx, Dialog& d, dialogs::BodyArea area,
                             dialogs::Action&) { body(app, ctx, d, area); });
}

void add_confirm(dialogs::ConfirmTable& table) { table.insert_or_assign(std::string(k_id), confirm_in_host); }

}  // namespace vt::app_ui::section_options
