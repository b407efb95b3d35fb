/*
 * Shows the open book as rows of chapters with their page ranges and turns clicks into engine
 * commands. `book` fetches the listing, `book_view` reads it into plain values that tolerate
 * missing or malformed fields, and the rows are drawn from those. A click in a row is only noted
 * and runs at the end, while the buttons above and below act at once. Commands that need a file
 * hand a `book_step` continuation to the file question, which runs the command on the chosen path.
 * When the listing fails, only the opening buttons and a note appear.
 */
#include <fmt/format.h>
#include <imgui.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/library.h"
#include "app-ui/panels/library_bits.h"
#include "app-ui/panels/row_bits.h"
#include "base/json.h"
#include "base/translatable.h"
#include "base/utf8.h"
#include "engine/session.h"
#include "ui/interact.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::library {

using Json = base::json::Value;

namespace {

constexpr float k_mark_width = 16.0f;
// Smaller than the normal text, so the range's measured width has to be scaled by it.
constexpr float k_range_size = 10.5f;

// None for a record that is no object, a missing key, a fraction or a negative number: 12 gives
// 12, while -1 and 2.0 give none. Unsigned values are read as such first, because a large one
// would not fit the signed type.
std::optional<std::uint64_t> count_of(const Json& record, std::string_view key) {
  if (!record.is_object()) return std::nullopt;
  const auto it = record.find(key);
  if (it == record.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  const auto n = it->get<std::int64_t>();
  return n < 0 ? std::nullopt : std::optional<std::uint64_t>(std::uint64_t(n));
}

/// A continuation running `id` on the chosen path; its failure reads "Book: …".
Continuation book_step(std::string_view id) {
  // The id is copied into the closure because the view may not outlive the call. The continuation
  // answers success even after a failed run: the failure has been reported here already, and
  // returning it would pass it on a second time.
  return [id = std::string(id)](AppCore& a, const std::string& path) {
    if (auto ran = a.run(id, Json{{"path", path}}); !ran) report_err(a, TR_NOOP("Book"), ran.error());
    return std::expected<Json, std::string>(Json(nullptr));
  };
}

}  // namespace

// Anything unreadable falls back to a default instead of failing: no documents, style source 0,
// first page 1, no pages.
BookView book_view(const Json& listed) {
  BookView out;
  out.style_source = std::size_t(count_of(listed, "styleSource").value_or(0));
  if (!listed.is_object()) return out;
  const auto docs = listed.find("documents");
  if (docs == listed.end() || !docs->is_array()) return out;
  for (const Json& d : *docs) {
    // An entry that is no object still gets a row. The row's position is the index sent back in
    // commands, so skipping one would shift every later row onto the wrong document.
    BookDoc doc;
    if (d.is_object()) doc.path = rows::text_of(d, "path");
    doc.first_page = count_of(d, "firstPage").value_or(1);
    doc.pages = count_of(d, "pages").value_or(0);
    out.documents.push_back(std::move(doc));
  }
  return out;
}

std::string page_range(const BookDoc& doc) {
  // The last page is inclusive: first page 5 with 3 pages reads 5–7. Zero pages reads 5–5; without
  // that case the unsigned subtraction would wrap and give 5–4.
  const std::uint64_t last = doc.pages == 0 ? doc.first_page : doc.first_page + (doc.pages - 1);
  return fmt::format("{}\u2013{}", doc.first_page, last);
}

// Removes only the last extension, so "a/Intro.final.txt" gives "Intro.final". File names may hold
// bytes that are not UTF-8, hence the cleaning before the text is shown.
std::string file_stem(std::string_view path) {
  return base::utf8::sanitize(std::filesystem::path(std::string(path)).stem().native());
}

void book_open_buttons(AppCore& app, ui::Context& ctx) {
  const std::array<rows::RowButton, 2> row{{{app.tr(TR_NOOP("New Book…"))}, {app.tr(TR_NOOP("Open…"))}}};
  const std::optional<std::size_t> clicked = rows::buttons(ctx, row, i18n::is_rtl(app.state.language), "book:open");
  // An empty optional equals neither index, so a frame without a click falls through both
  // branches.
  if (clicked == 0)
    report(app, TR_NOOP("Book"), app.ask_save("Book.vtbook", true, book_step("book.new")));
  else if (clicked == 1)
    app.ask_open("book", true, book_step("book.open"));
}

void book_action_buttons(AppCore& app, ui::Context& ctx) {
  const std::array<rows::RowButton, 4> row{{{app.tr(TR_NOOP("Add Document…"))},
                                            {app.tr(TR_NOOP("Update Numbering"))},
                                            {app.tr(TR_NOOP("Synchronize"))},
                                            {app.tr(TR_NOOP("Export PDF…"))}}};
  // 4 is one past the last button and stands for no click; a fifth button would need a higher
  // value here.
  switch (rows::buttons(ctx, row, i18n::is_rtl(app.state.language), "book:actions").value_or(4)) {
    case 0:
      app.ask_open("open", true, book_step("book.add"));
      break;
    case 1:
      (void)app.run("book.paginate", Json::object());
      break;
    case 2:
      (void)app.run("book.syncStyles", Json::object());
      break;
    case 3:
      report(app, TR_NOOP("Book"), app.ask_save("Book.pdf", true, book_step("book.exportPdf")));
      break;
    default:
      break;
  }
}

void book(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  // 1.
  book_open_buttons(app, ctx);
  // 2. Asked every frame: the book is a file of its own, outside every document's revision.
  const engine::CmdResult listed = app.session.execute("book.list", Json::object());
  // A failed listing is taken to mean that no book is open. The shown rows are emptied too, or
  // scripts would still find those of the last frame.
  if (!listed) {
    control::set_shown_rows(ctx, {});
    bits::label(ctx, app.tr(TR_NOOP("No book open.")), 11.0f, bits::Tone::muted);
    return;
  }
  const BookView view = book_view(*listed);
  // 3.
  ImGui::Separator();
  // 4. One command at most, run after the rows: "file.open" adds a document, and nothing read
  // before it may be used after it.
  std::optional<std::pair<std::string, Json>> run;
  const std::string source_tip = app.tr(TR_NOOP("Style source")), open_tip = app.tr(TR_NOOP("Open"));
  // Each row as it reads, for scripts that check or pick it as a person would.
  control::ShownFields shown;
  const bool mirrored = i18n::is_rtl(app.state.language);
  const std::string remove_label = app.tr(TR_NOOP("Remove"));
  for (std::size_t i = 0; i < view.documents.size(); ++i) {
    const BookDoc& d = view.documents[i];
    // Each row uses the same widget names, "mark" and "name"; the row index in the id scope keeps
    // them apart.
    const ui::scope::Id scoped{int(i)};
    const bool source = i == view.style_source;
    const std::string name = file_stem(d.path), range = page_range(d);
    // The minimum width leaves something to click when the stem is short or empty.
    const float name_w = std::max(ImGui::CalcTextSize(name.c_str()).x, 24.0f);
    // The text is measured at the current font size but drawn at the smaller one: 40 wide at size
    // 14 becomes 30 at 10.5.
    const float range_w = ImGui::CalcTextSize(range.c_str()).x * k_range_size / ImGui::GetFontSize();
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // Mirrored, the row reads from its right edge: the mark, the name, the range, and Remove at the
    // left edge; each piece is placed where the left-to-right row would put its mirror image.
    const float row_left = ImGui::GetCursorScreenPos().x, row_y = ImGui::GetCursorScreenPos().y;
    const float row_right = row_left + ImGui::GetContentRegionAvail().x;
    // Does nothing from left to right, where `SameLine` moves the cursor. Mirrored, with the right
    // edge at 300, the 16-wide mark at offset 0 starts at 284.
    const auto place = [&](float from_left, float width) {
      if (mirrored) ImGui::SetCursorScreenPos({row_right - from_left - width, row_y});
    };
    place(0.0f, k_mark_width);
    if (bits::selectable(ctx, "mark", source ? "\u25c6" : "\u25c7", source, source_tip, k_mark_width).clicked)
      run = {"book.styleSource", Json{{"index", i}}};
    if (!mirrored) ImGui::SameLine();
    place(k_mark_width + spacing, name_w);
    if (bits::selectable(ctx, "name", name, false, open_tip, name_w).clicked)
      run = {"file.open", Json{{"path", d.path}}};
    // Must be read before the range is drawn, since ImGui answers for the last item only.
    const ImVec2 name_min = ImGui::GetItemRectMin();
    if (!mirrored) ImGui::SameLine();
    place(k_mark_width + name_w + 2 * spacing, range_w);
    bits::label(ctx, range, k_range_size, bits::Tone::muted);
    const ImVec2 range_min = ImGui::GetItemRectMin(), range_max = ImGui::GetItemRectMax();
    // The name and its range as they read, for scripts that check or pick the row.
    const ui::Rect read = mirrored ? ui::Rect{{range_min.x, range_min.y}, {name_min.x + name_w, range_max.y}}
                                   : ui::Rect{{name_min.x, name_min.y}, {range_max.x, range_max.y}};
    // The first row might read "chapter:0:Intro 5–7". The index comes first, so two chapters with
    // the same name stay distinct.
    shown.push_back({fmt::format("chapter:{}:{} {}", i, name, range), read});
    const std::array<rows::RowButton, 1> remove{{{remove_label}}};
    if (bits::right_buttons(ctx, remove, {}, mirrored)) run = {"book.remove", Json{{"index", i}}};
  }
  control::set_shown_rows(ctx, std::move(shown));
  // 5.
  ImGui::Separator();
  // 6.
  book_action_buttons(app, ctx);
  if (run) (void)app.run(run->first, std::move(run->second));
}

}  // namespace vt::app_ui::panels::library
