// What OK does in Place PDF: it reads the one page to place and places it, into the pending
// import or into the document that asked. Print and the exports confirm in their own files.

#include <charconv>
#include <cstdint>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/confirm.h"
#include "base/translatable.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

constexpr std::string_view k_one_page = TR_NOOP("Enter a single page number; one page is placed at a time");

/// Empty text is page 1; otherwise an optional "+" and decimal digits, from 1 to the largest
/// 64-bit number. Ranges, lists, signs and letters are refused: one page is placed at a time.
std::optional<std::uint64_t> pdf_page(std::string_view text) {
  text = trim_blanks(text);
  if (text.empty()) return 1;
  if (text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint64_t page = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), page);
  if (ec != std::errc() || end != text.data() + text.size() || page == 0) return std::nullopt;
  return page;
}

Outcome pdf_import(AppCore& app, Dialog d) {
  std::string box = d.s("crop");
  if (box.empty()) box = "crop";
  const Json* typed = d.field("page");
  const std::optional<std::uint64_t> page =
      pdf_page(typed && !typed->is_null() ? d.s("page") : std::string());
  if (!page) return kept_open_with_message(app, std::move(d), app.tr(k_one_page));
  if (d.b("async")) return closed(app.confirm_pdf_import(*page, box));
  if (const Json* target = d.field("target"); target && target->is_number_integer()) {
    const bool whole = target->is_number_unsigned() || target->get<std::int64_t>() >= 0;
    if (whole)
      if (auto r = app.activate_import_target(target->get<std::uint64_t>()); !r) return closed(std::move(r));
  }
  return closed(app.place_file(Json{{"path", d.s("path")}, {"pdfPage", *page}, {"pdfCrop", box}}));
}

}  // namespace

void add_output_confirms(ConfirmTable& table) {
  table.emplace("pdfImport", pdf_import);
}

}  // namespace vt::app_ui::dialogs
