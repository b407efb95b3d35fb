/*
 * Prints by exporting the document with the PDF export's own code and passing the bytes to a
 * submission function, so paper and exported file come from the same parameters. The submission
 * and the printer listing are arguments of the central function, which lets a caller replace the
 * spooler; the registered command passes the real submission and leaves the listing at its
 * default. The answer is put together before anything is submitted, and a dry run stops just short
 * of that step.
 */
#include "engine/cmd/print/print.h"

#include <algorithm>

#include "base/json.h"
#include "engine/cmd/export/pdf.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::print {
namespace {

namespace json = base::json;
constexpr std::string_view k_print = "file.print";

CmdResult printers_command(Session&, const json::Value&) { return printer_list(vt::print::printers()); }

}  // namespace

// Lenient by design of its returns: a missing, fractional, textual or negative value gives 1, even
// 2.0, which JSON holds as a float. A whole number outside the range is moved to the nearest bound
// instead, so 0 gives the minimum.
std::uint32_t copies_param(const json::Value& params) {
  const json::Value* copies = member(params, "copies");
  if (!copies || !copies->is_number_integer()) return 1;
  std::uint64_t n = 0;
  // Unsigned values are read as such, because one above the signed 64-bit maximum would turn
  // negative if read as signed.
  if (copies->is_number_unsigned())
    n = copies->get<std::uint64_t>();
  else if (const std::int64_t signed_n = copies->get<std::int64_t>(); signed_n >= 0)
    n = static_cast<std::uint64_t>(signed_n);
  else
    return 1;
  // Clamping comes before narrowing: 4294967297 cast to 32 bits first would become 1 copy rather
  // than the maximum.
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(n, vt::print::k_min_copies, vt::print::k_max_copies));
}

json::Value printer_list(const std::vector<vt::print::Printer>& printers) {
  json::Value names = json::Value::array();
  json::Value default_name = nullptr;
  for (const vt::print::Printer& p : printers) {
    names.push_back(p.name);
    // Only the first marked printer is taken; later marks are ignored, and the value stays null
    // when there are none.
    if (p.is_default && default_name.is_null()) default_name = p.name;
  }
  return json::Value{{"printers", std::move(names)}, {"default", std::move(default_name)}};
}

// The parameters are read first, then the export runs, then the submission. A failure at one step
// returns at once, so nothing reaches the printer unless the whole PDF was made.
CmdResult print_with(Session& session, const json::Value& params, const Submit& submit, const Listing& list) {
  // 1.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const base::Shared<doc::Document> doc = (*state)->doc;
  // 2. The options' refusals are the export's.
  const std::size_t count = doc->page_count();
  // The options take a 32-bit page count, so a larger count is capped rather than wrapped to a
  // small one.
  const auto page_count = count > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(count);
  auto opts = export_::pdf::options(params, page_count);
  // The options parsed here serve for early refusal and for the page count in the answer; the
  // export below reads the same parameters again for itself.
  if (!opts) return std::unexpected(std::move(opts.error()));
  // 3. to 5.
  vt::print::Job job = vt::print::Job::defaults();
  job.title = doc->title;
  job.copies = copies_param(params);
  // A "printer" that is not a string leaves the destination unset, which stands for the default
  // printer.
  if (const json::Value* printer = member(params, "printer"); printer && printer->is_string())
    job.destination = printer->get<std::string>();
  job.fit_to_page = true;
  // 6.
  const json::Value* dry = member(params, "dryRun");
  const bool dry_run = dry && dry->is_boolean() && dry->get<bool>();
  // 7.
  const std::size_t pages = opts->pages ? opts->pages->size() : count;
  // 8.
  auto report = export_::pdf::pdf_export(session, params);
  // A dry run gets here too, so it meets the same export errors as a real one and its byte count
  // is that of a PDF really made.
  if (!report) return std::unexpected(std::move(report.error()));
  // 9. and 10.
  json::Value command = json::Value::array();
  // The preview is taken from the same job that is submitted below, so the options it shows are
  // the ones used.
  for (std::string& arg : vt::print::command_preview(job)) command.push_back(std::move(arg));
  json::Value warnings = json::Value::array();
  for (const std::string& w : report->warnings) warnings.push_back(w);
  json::Value out = json::Value::object();
  out["printer"] = job.destination ? json::Value(*job.destination) : json::Value(nullptr);
  out["copies"] = job.copies;
  out["pages"] = pages;
  out["command"] = std::move(command);
  out["bytes"] = report->pdf.size();
  out["warnings"] = std::move(warnings);
  // 11. The spooler's job id is not reported.
  if (!dry_run) {
    // The printers are listed only after a failed submission with no named destination; a
    // successful job never pays for the listing.
    if (auto sent = submit(report->pdf, job); !sent) {
      // Nothing the parameters could change: the machine has no printer to send to.
      if (!job.destination && list().empty())
        return std::unexpected(EngineError::message("No printer is set up: " + sent.error().text));
      return std::unexpected(EngineError::invalid_params(k_print, sent.error().text));
    }
  }
  // 12.
  return out;
}

CmdResult print(Session& session, const json::Value& params) { return print_with(session, params, vt::print::submit); }

std::vector<CommandSpec> specs() {
  constexpr auto none = std::nullopt;
  return {
      row(none, "file.printers", "Printers", {}, "{} → {printers: [names], default}", always, printers_command, false,
          false),
      row("Cmd+P", k_print, "Print…", {"File"},
          R"~({printer?, copies?: 1, pages?: "1-3,5", dryRun?: bool (export and preview submission without printing), …the PDF settings of file.exportPdf (the PDF it writes is what prints)} → {printer, copies, pages, command, bytes, warnings})~",
          has_doc, print, true, false),
  };
}

}  // namespace vt::engine::cmd::print
