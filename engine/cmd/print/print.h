#pragma once
// The print family: "file.print" hands the PDF "file.exportPdf" makes for the same parameters to
// the system spooler; "file.printers" lists the spooler's destinations. Built with the PDF
// production, so a tree without the PDF writer has no rows here.

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "engine/command.h"
#include "print/print.h"

namespace vt::engine::cmd::print {

/// "copies" within the spooler's range when it is a whole non-negative number, else 1.
[[nodiscard]] std::uint32_t copies_param(const base::json::Value& params);

/// The submission a run hands the PDF to; the spooler's own for `print`.
using Submit = std::function<std::expected<std::string, vt::print::Error>(std::span<const std::uint8_t>,
                                                                         const vt::print::Job&)>;

/// The spooler's destinations; `vt::print::printers` for `print`.
using Listing = std::function<std::vector<vt::print::Printer>()>;

/// {printer, copies, pages, command, bytes, warnings}, the same for a dry run, which submits
/// nothing; a submission's failure is an invalid-parameters error of "file.print" holding its text,
/// except that a job for the default printer failing where `list` gives no printer at all says
/// "No printer is set up: {the spooler's text}".
[[nodiscard]] CmdResult print_with(Session& session, const base::json::Value& params, const Submit& submit,
                                   const Listing& list = vt::print::printers);
[[nodiscard]] CmdResult print(Session& session, const base::json::Value& params);
/// {printers: [names], default: the first marked default or null}; never fails.
[[nodiscard]] base::json::Value printer_list(const std::vector<vt::print::Printer>& printers);

#ifdef VT_ENGINE_NO_PDF_WRITER
[[nodiscard]] inline std::vector<CommandSpec> specs() { return {}; }
#else
/// "file.printers" and "file.print", a new list on every call.
[[nodiscard]] std::vector<CommandSpec> specs();
#endif

}  // namespace vt::engine::cmd::print
