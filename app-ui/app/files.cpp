// Getting files into the program: picked in an open dialog, dropped on the window, named by the
// system, delivered as bytes by a host that picks files itself, or named by a command. Each
// becomes one engine command through the runner; open and place failures go to the alert, import
// warnings to the status line and the alert. A placing goes into the document active when the
// user asked, made active again first.

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "app-ui/commands/shortcut_import/import.h"
#include "app-ui/app/app.h"
#include "app-ui/kit/file_dialogs.h"
#include "app-ui/canvas/view.h"
#include "app-ui/dialogs/open.h"
#include "base/base64.h"
#include "base/ascii.h"
#include "base/log.h"
#include "base/utf8.h"
#include "doc/document.h"
#include "engine/cmd/file/bytes.h"
#include "engine/cmd/file/open.h"
#include "engine/io.h"
#include "render/pdf_raster.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;
using Path = std::filesystem::path;

constexpr std::string_view k_files_log = "vellumtrove_ui::app::files";
/// How much of an extension-less dropped file is read to tell a document by its content.
constexpr std::uint64_t k_sniff_bytes = 65'536;


// Looks at the last part of the path only: "a.b/notes" has no extension, and neither has ".ase",
// where the leading dot counts as part of the name.
bool has_extension(std::string_view name) { return Path{std::string(name)}.filename().has_extension(); }

// A view, not a copy: the vector must outlive the span.
std::span<const std::uint8_t> as_u8(const std::vector<std::byte>& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

/// A native document or an IDML package, by content.
bool is_document_bytes(std::span<const std::uint8_t> bytes) {
  return engine::cmd::file::bytes::is_document(bytes) || engine::cmd::file::open::is_idml(bytes);
}

bool dialog_is(const std::optional<Dialog>& dialog, std::string_view id) { return dialog && dialog->id == id; }

}  // namespace

bool opens_as_document(std::string_view name) {
  // Compares endings without regard to case, so "Book.IDML" counts. The content is not looked at.
  return std::ranges::any_of(std::initializer_list<std::string_view>{".vellumtrove", ".idml", ".indd", ".indt"},
                             [&](std::string_view ext) { return base::ascii_iends_with(name, ext); });
}

// [SECTION] Opening and placing

std::expected<Json, std::string> VellumtroveApp::open_file(std::string_view id, Json params) {
  // Finds the name to show before `params` is moved away. "/a/b/Book.idml" is shown as
  // "Book.idml"; a path that ends in a slash has no file name and is shown whole. With neither
  // "path" nor "name" as a string, it stays empty.
  std::string display;
  if (const auto path = params.find("path"); path != params.end() && path->is_string()) {
    const Path p{path->get<std::string>()};
    display = base::utf8::sanitize(p.has_filename() ? p.filename().native() : p.native());
  } else if (const auto name = params.find("name"); name != params.end() && name->is_string()) {
    display = name->get<std::string>();
  }
  return open_named_file(id, std::move(params), display);
}

// Runs the command and tells the user what came of it. The outcome is also returned, so a caller
// that reports it again shows the error twice: in the alert and, for instance, in the status line.
std::expected<Json, std::string> VellumtroveApp::open_named_file(std::string_view id, Json params,
                                                                 const std::string& display) {
  auto outcome = run(id, std::move(params));
  if (!outcome) {
    const std::string title = id == "file.place" ? "Can't Place the File" : "Can't Open the File";
    dialogs::open_dialog(*this, "alert", Json{{"title", title}, {"file", display}, {"message", outcome.error()}});
    return outcome;
  }
  // Anything in "warnings" that is not a string, or is empty, is passed over; a result without the
  // list counts as having none.
  std::vector<std::string> warnings;
  if (outcome->is_object())
    if (const auto w = outcome->find("warnings"); w != outcome->end() && w->is_array())
      for (const Json& item : *w)
        if (item.is_string() && !item.get_ref<const std::string&>().empty()) warnings.push_back(item.get<std::string>());
  if (!warnings.empty()) {
    // The separator goes only between entries: "a" and "b" give "a; b" for the one-line status,
    // and a line each in the alert.
    const auto joined = [&](std::string_view sep) {
      std::string out;
      for (const std::string& w : warnings) out += (out.empty() ? "" : std::string(sep)) + w;
      return out;
    };
    status(fmt::format("{}: {}", display, joined("; ")));
    // There is one dialog at a time. While "findFont" is up it is left in place, and the warnings
    // are in the status line alone.
    if (!dialog_is(dialog, "findFont"))
      dialogs::open_dialog(*this, "alert",
                           Json{{"title", "Import Warnings"}, {"file", display}, {"message", joined("\n")}});
  }
  return outcome;
}

std::expected<Json, std::string> VellumtroveApp::place_file(Json params) {
  // Sets this one placing apart from the drops further down, which call `open_file` with
  // "file.place" directly and go without the flag.
  if (params.is_object()) params["loadCursor"] = true;
  return open_file("file.place", std::move(params));
}

PickRequest VellumtroveApp::import_request(std::string_view kind) const {
  PickRequest r;
  r.kind = std::string(kind);
  // The host's answer may come much later, so the request names the document that is active now;
  // `activate_import_target` looks for it again.
  if (const engine::DocState* active = session.active()) r.document = active->view_id;
  // Flattens the filters into one list, each extension once and in the order first met: {pdf, png}
  // and {png, jpg} give pdf, png, jpg. "public.data" is left out.
  for (const native::Filter& f : file_dialogs::open_filters(kind))
    for (const std::string& e : f.extensions)
      if (e != "public.data" && std::ranges::find(r.extensions, e) == r.extensions.end()) r.extensions.push_back(e);
  return r;
}

// Null means that the question was put, either to a host that picks files itself or through the
// native dialog. The file arrives later, by `open_delivered` or `open_picked`.
std::expected<Json, std::string> VellumtroveApp::pick_file(std::string_view kind, std::source_location at) {
  if (services.pick_files) {
    (*services.pick_files)(import_request(kind));
    return Json(nullptr);
  }
  // Only a placing is tied to the active document; the other kinds are global and can be answered
  // whatever is open by then. `kind` is copied into the lambda, because the view may be gone when
  // the answer comes.
  ask_open(kind, kind != "place",
           [k = std::string(kind)](VellumtroveApp& app, const std::string& path) { return app.open_picked(k, path); },
           at);
  return Json(nullptr);
}

std::expected<Json, std::string> VellumtroveApp::open_picked(std::string_view kind, const std::string& path) {
  if (kind != "place") {
    return open_file("file.open", Json{{"path", path}});
  }
  if (!base::ascii_iends_with(path, ".pdf")) return place_file(Json{{"path", path}});
  // Stays 1 when there is no reader, or when the file cannot be read or its pages counted. The PDF
  // is then placed at once, and any error comes from the command itself.
  std::uint32_t pages = 1;
  if (services.read_file)
    if (auto bytes = services.read_file(path))
      pages = render::pdf_page_count(as_u8(*bytes)).value_or(1);
  if (pages < 2) return place_file(Json{{"path", path}});
  const engine::DocState* active = session.active();
  // Only the path and the target's view id are kept, in the dialog's fields. No bytes wait here,
  // unlike a delivered PDF, which sits in `pending_pdf_import`.
  dialogs::open_dialog(*this, "pdfImport",
                       Json{{"path", path}, {"page", "1"}, {"pages", pages},
                            {"target", active ? Json(active->view_id) : Json(nullptr)}});
  return Json(nullptr);
}

std::expected<Json, std::string> VellumtroveApp::pick_styles(std::string_view which, std::source_location at) {
  if (!session.active()) return std::unexpected(std::string("no document open"));
  if (services.pick_files) {
    (*services.pick_files)(import_request(which.empty() ? std::string("styles") : fmt::format("styles:{}", which)));
    return Json(nullptr);
  }
  ask_open(
      "styles", false,
      [w = std::string(which)](VellumtroveApp& app, const std::string& path) -> std::expected<Json, std::string> {
        // The file is only listed at this point; nothing is loaded until the user has chosen in
        // the dialog.
        auto listed = app.run("style.load.list", Json{{"path", path}});
        if (!listed) return listed;
        // Tells two cases apart: a kind that was not asked for gives an empty list, one missing
        // from the listing gives null. With `which` as "paragraph", "character" is always the
        // empty list.
        const auto member = [&](const char* kind) {
          if (!w.empty() && w != kind) return Json::array();
          const auto it = listed->is_object() ? listed->find(kind) : listed->end();
          return it == listed->end() ? Json(nullptr) : *it;
        };
        dialogs::open_dialog(app, "loadStyles",
                             Json{{"path", path}, {"paragraph", member("paragraph")},
                                  {"character", member("character")}, {"conflicts", "redefine"}});
        return Json(nullptr);
      },
      at);
  return Json(nullptr);
}

// [SECTION] The pending PDF page choice and host-delivered files

std::expected<Json, std::string> VellumtroveApp::activate_import_target(std::optional<std::uint64_t> document) {
  // A file without a document is treated like one whose document has closed: it is refused and
  // never goes to whichever document happens to be active.
  const std::optional<std::size_t> index = document ? document_index(session, *document) : std::nullopt;
  if (!index) {
    const std::string_view text = "Import cancelled: the originating document has closed";
    // The status line gets the translated text, the caller the plain one.
    status(tr(text));
    return std::unexpected(std::string(text));
  }
  return run("file.activate", Json{{"index", *index}});
}

std::expected<Json, std::string> VellumtroveApp::confirm_pdf_import(std::uint64_t page, std::string_view crop) {
  // The file is taken out before anything can fail, so it is used at most once. A second
  // confirmation finds nothing, and after an error the file has to be chosen again.
  std::optional<ImportedFile> file = std::exchange(pending_pdf_import, std::nullopt);
  if (!file) return std::unexpected(std::string("PDF import cancelled: no pending file"));
  if (auto r = activate_import_target(file->document); !r) return r;
  Json params{{"name", file->name}, {"base64", base::base64::encode(as_u8(file->bytes))}, {"pdfPage", page},
              {"pdfCrop", crop}};
  if (file->kind == "place") return place_file(std::move(params));
  return open_file("file.place", std::move(params));
}

void VellumtroveApp::cancel_pdf_import() { pending_pdf_import.reset(); }

// Keeps one rule: a pending PDF exists only while its document and its page dialog are both open.
// If the document closes, the dialog goes too and the user is told; if just the dialog is gone,
// the file is dropped without a word.
void VellumtroveApp::check_pending_pdf_import() {
  if (!pending_pdf_import) return;
  const bool open = pending_pdf_import->document && document_index(session, *pending_pdf_import->document);
  // "async" marks the dialog opened for delivered bytes. The one from `open_picked` has the same
  // id but works from a path, and must not keep a pending file alive.
  const bool dialog_up = dialog_is(dialog, "pdfImport") && dialog->fields.value("async", Json(false)) == Json(true);
  if (!open) {
    pending_pdf_import.reset();
    if (dialog_up) dialog.reset();
    status(tr("PDF import cancelled: the originating document has closed"));
  } else if (!dialog_up) {
    pending_pdf_import.reset();
  }
}

// Sends a delivered file to one of five ends by its kind, name and content: shortcuts, styles,
// swatches, placing or opening. The order of the tests matters, since the earlier ones return.
void VellumtroveApp::open_delivered(ImportedFile file) {
  const auto report = [&](const std::expected<Json, std::string>& r) {
    if (!r) status(fmt::format("{}: {}", file.name, r.error()));
  };
  // 1.
  if (file.kind == "shortcuts") {
    // Comes before the test for an open dialog, so shortcuts can be delivered while one is up.
    shortcut_import::import_delivered(*this, file.bytes);
    return;
  }
  // 2. Nothing can be shown over the open dialog, and nothing is kept for later.
  if (dialog) {
    std::string text = tr("{name}: import cancelled while a dialog is open; choose the file again");
    if (const auto at = text.find("{name}"); at != std::string::npos) text.replace(at, 6, file.name);
    status(std::move(text));
    return;
  }
  const std::string base64 = base::base64::encode(as_u8(file.bytes));
  // 3.
  if (file.kind.starts_with("styles")) {
    auto r = activate_import_target(file.document);
    if (r) {
      Json params{{"name", file.name}, {"base64", base64}};
      // The empty list shuts out the kind that was not asked for; plain "styles" sends neither
      // list and so leaves both open.
      if (file.kind == "styles:paragraph") params["character"] = Json::array();
      if (file.kind == "styles:character") params["paragraph"] = Json::array();
      r = run("style.load", std::move(params));
    }
    report(r);
    return;
  }
  // 4.
  const bool document = has_extension(file.name) ? opens_as_document(file.name) : is_document_bytes(as_u8(file.bytes));
  const bool ase = base::ascii_iends_with(file.name, ".ase");
  // Dropped or opened files are placed only if they are neither documents nor swatches:
  // "photo.png" is placed, "Book.idml" opens. The kind "place" always takes this route, even for a
  // document.
  const bool place_route =
      file.kind == "place" || ((file.kind == "drop" || file.kind == "open") && !document && !ase);
  const bool swatch_route = !place_route && (ase || file.kind == "swatches");
  std::expected<Json, std::string> r = Json(nullptr);
  // Placing and loading swatches change a document, so the one the file was meant for must be
  // active. Opening makes its own and skips this.
  if (place_route || swatch_route) {
    r = activate_import_target(file.document);
    if (!r) return report(r);
  }
  if (place_route && base::ascii_iends_with(file.name, ".pdf")) {
    // An unreadable page count is taken as one page, which goes straight on to the placing below.
    const std::uint32_t pages = render::pdf_page_count(as_u8(file.bytes)).value_or(1);
    if (pages >= 2) {
      dialogs::open_dialog(*this, "pdfImport",
                           Json{{"async", true}, {"name", file.name}, {"page", "1"}, {"pages", pages}});
      // Moved only now, because the dialog's fields above still read the name. From here
      // `confirm_pdf_import` or `check_pending_pdf_import` ends the wait.
      pending_pdf_import = std::move(file);
      return;
    }
  }
  // Tested before the kind, so an .ase file ends up in the swatches also when it was delivered as
  // "place".
  if (ase || file.kind == "swatches") {
    r = run("swatch.load", Json{{"base64", base64}});
  } else if (file.kind == "place") {
    r = place_file(Json{{"name", file.name}, {"base64", base64}});
  } else if (place_route) {
    r = open_file("file.place", Json{{"name", file.name}, {"base64", base64}});
  } else {
    // Only the last extension is cut: "Book.v2.idml" becomes "Book.v2", and a name without a dot
    // stays whole.
    const std::size_t dot = file.name.rfind('.');
    r = open_file("file.openBytes",
                  Json{{"name", dot == std::string::npos ? file.name : file.name.substr(0, dot)}, {"base64", base64}});
  }
  report(r);
}

// [SECTION] Dropped files and files the system asked to open

std::expected<Json, std::string> VellumtroveApp::open_dropped_at(const std::string& path, std::optional<ui::Vec2> at) {
  // 1. Swatch files report nothing beyond what the runner does.
  if (base::ascii_iends_with(path, ".ase")) return run("swatch.load", Json{{"path", path}});
  // 2.
  if (opens_as_document(path)) return open_file("file.open", Json{{"path", path}});
  // 3. A name without an extension is told by its first bytes; an unreadable one is placed.
  if (!has_extension(path))
    if (auto head = engine::io::read_capped(Path(path), k_sniff_bytes); head && is_document_bytes(*head))
      return open_file("file.open", Json{{"path", path}});
  // 4.
  Json params{{"path", path}};
  // Without a drop point the command gets just the path and chooses the position itself.
  if (const std::optional<tools::SpreadPoint> drop = canvas::view::drop_point(*this, at)) {
    params["spread"] = base::json::to_value(drop->spread);
    params["x"] = drop->at.x;
    params["y"] = drop->at.y;
    const engine::DocState* active = session.active();
    // A parent spread is left out, as its index does not count among the document's spreads.
    if (active && !drop->spread.is_parent()) {
      const doc::Document& d = *active->doc;
      const std::size_t spread = static_cast<std::size_t>(drop->spread.index);
      // A drop beside the pages counts for the first page of the spread.
      std::size_t in_spread = 0;
      if (spread < d.spreads->size())
        in_spread = (*d.spreads)[spread]->page_at_x(drop->at.x).value_or(0);
      // "page" counts from 1. If the spread starts at page index 1 and the drop hits its second
      // page, this gives 1 + 1 + 1 = 3.
      params["page"] = d.first_page_of_spread(spread) + in_spread + 1;
    }
  }
  return open_file("file.place", std::move(params));
}

void VellumtroveApp::open_dropped_files(const std::vector<ui::DroppedFile>& files, std::optional<ui::Vec2> at) {
  // A file that fails does not stop those after it, and all of them get the same point.
  for (const ui::DroppedFile& f : files) {
    // The bytes name the file; the engine is given those of a name that is not UTF-8.
    const std::string& path = f.path;
    if (path.empty()) continue;
    (void)open_dropped_at(path, at);
  }
}

// Only adds to the queue, in the order given; nothing is opened here.
void VellumtroveApp::open_documents_later(const std::vector<std::string>& paths) {
  open_later.insert(open_later.end(), paths.begin(), paths.end());
}

void VellumtroveApp::flush_window_commands(ui::Context& ctx) {
  // The queue is emptied first, so a command added while these are sent waits for the next flush
  // and does not upset the loop.
  for (ui::WindowCommand& c : std::exchange(window_commands, {})) ctx.send_window_command(std::move(c));
}

}  // namespace vt::app_ui
