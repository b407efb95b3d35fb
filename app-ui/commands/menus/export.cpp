/*
 * Turns menu and command requests into exported files, and keeps the setting of the separations
 * preview. An export first checks for a document, then looks for "path": without one it asks for
 * it and passes itself, or an equivalent call, as the continuation, so the second pass starts
 * again from the top with "path" set. With a path, the PNG export renders here while the others
 * run an engine command and unpack its answer. Bytes bound for a path go through `write`, and
 * errors come back as text in the `Outcome`.
 */
#include "app-ui/commands/menus/export.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/file_dialogs.h"
#include "app-ui/kit/control/params.h"
#include "base/ascii.h"
#include "base/base64.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "doc/document.h"
#include "engine/compose_seams.h"
#include "render/renderer.h"

namespace vt::app_ui::menus::export_ {
namespace {

using Json = base::json::Value;
using run::Outcome;

Outcome fail(std::string_view text) { return std::unexpected(std::string(text)); }

/// The path counts only as a JSON text; anything else means "ask".
std::optional<std::string> path_of(const Json& params) {
  const std::string* path = run::text_member(params, "path");
  return path ? std::optional(*path) : std::nullopt;
}

// Menu entries may carry null parameters; an empty object lets callers add and erase members
// without checking again.
Json object_of(const Json& params) { return params.is_object() ? params : Json::object(); }

// A missing member becomes JSON null, so the export's answer has the same keys whatever the engine
// returned.
Json member_or_null(const Json& answer, const char* key) {
  if (!answer.is_object()) return nullptr;
  const auto it = answer.find(key);
  return it == answer.end() ? Json(nullptr) : *it;
}

std::vector<std::byte> decoded(const Json& answer) {
  std::vector<std::byte> out;
  if (!answer.is_object()) return out;
  const auto it = answer.find("base64");
  if (it == answer.end() || !it->is_string()) return out;
  const std::vector<std::uint8_t> bytes = base::base64_decode(it->get_ref<const std::string&>());
  out.resize(bytes.size());
  // Guarded because `data()` of an empty vector may be null, which `memcpy` must not be given even
  // for zero bytes.
  if (!bytes.empty()) std::memcpy(out.data(), bytes.data(), bytes.size());
  return out;
}

std::expected<void, std::string> write(AppCore& app, const std::string& path, const std::vector<std::byte>& bytes) {
  if (!app.services.write_file) return std::unexpected(std::string(k_no_writer));
  return app.services.write_file(path, bytes);
}

/// Writes the file; its answer is `answer` with "path" and "bytes" added.
Outcome write_answer(AppCore& app, const std::string& path, const std::vector<std::byte>& bytes,
                     Json answer = Json::object()) {
  if (auto written = write(app, path, bytes); !written) return std::unexpected(std::move(written.error()));
  answer["path"] = path;
  answer["bytes"] = bytes.size();
  return answer;
}

/// Asks where to save under `name`; the answer runs `again` with the parameters and "path" set.
template <class Again>
Outcome ask_then_export(AppCore& app, const std::string& name, Json params, Again again,
                        const std::source_location& at) {
  // The callback owns its parameters and its continuation and is handed the `AppCore`, so it
  // relies on no local of the export that asked.
  return app.ask_save(
      name, false,
      [params = std::move(params), again](AppCore& a, const std::string& path) -> Outcome {
        return again(a, file_dialogs::with_path(params, "path", path));
      },
      at);
}

using base::ascii_iequal;

// Prefers the session's shared cache, which may already hold composed text. The fallback is owned
// by the caller's `own`, so that pointer must outlive each use of the returned reference.
compose::cache::Cache& composition_cache(engine::Session& session, std::unique_ptr<compose::cache::Cache>& own) {
  if (session.cache)
    if (compose::cache::Cache* shared = engine::composer_cache(*session.cache)) return *shared;
  own = std::make_unique<compose::cache::Cache>(compose::cache_seams());
  return *own;
}

}  // namespace

std::expected<void, std::string> write_base64(AppCore& app, const std::string& path, const Json& answer) {
  return write(app, path, decoded(answer));
}

Outcome export_pdf(AppCore& app, const Json& params) {
  if (!app.session.active()) return fail(k_no_document);
  const std::optional<std::string> path = path_of(params);
  if (!path)
    return ask_then_export(app, fmt::format("{}.pdf", run::proposed_title(app)), params, export_pdf,
                           std::source_location::current());
  // Defaults are filled in here, after the path is known, so the parameters that travel through
  // the dialog are the caller's own. `contains` lets an explicit false for "bleed" or "tagged"
  // stand.
  Json args = object_of(params);
  // The path is for the host's writer, not an argument of the engine command.
  args.erase("path");
  if (!args.contains("bleed")) args["bleed"] = true;
  if (!args.contains("tagged")) args["tagged"] = true;
  // The remembered preset applies only when one is set and the caller named none.
  if (!app.state.flattener.empty() && !args.contains("flatten")) args["flatten"] = app.state.flattener;
  Outcome answer = app.run("file.exportPdf", std::move(args));
  if (!answer) return answer;
  return write_answer(app, *path, decoded(*answer),
                      Json{{"pages", member_or_null(*answer, "pages")}, {"warnings", member_or_null(*answer, "warnings")}});
}

// Checks page, scale and image size before asking for a path, and again on the second pass, since
// the document may have changed while the dialog was open.
Outcome export_png(AppCore& app, const Json& params) {
  const engine::DocState* active = app.session.active();
  if (!active) return fail(k_no_document);
  const doc::Document& document = *active->doc;
  const std::expected<std::size_t, std::string> page =
      control::page_index(params, app.current_page().value_or(0), document.page_count());
  if (!page) return std::unexpected(page.error());
  // The scale and the image's size are refused before a dialog opens: a zero, negative or
  // non-finite scale would write a one-pixel file, and a huge one would build the pixmap first.
  double scale = k_png_scale;
  if (params.is_object())
    if (const auto it = params.find("scale"); it != params.end() && it->is_number()) scale = it->get<double>();
  if (!std::isfinite(scale) || !(scale > 0.0)) return fail(k_bad_scale);
  const std::optional<geom::Rect> area = render::page_area(document, *page, false);
  if (!area) return fail("no such page");
  const std::uint64_t w = render::pixel_side(area->width(), scale), h = render::pixel_side(area->height(), scale);
  if (std::optional<std::string> refused = control::render_refusal(*page, scale, w, h)) return fail(*refused);

  const std::optional<std::string> path = path_of(params);
  if (!path) {
    Json fixed = object_of(params);
    // Pins the page, so moving to another one while the dialog is open does not change what is
    // exported. The index counts from 0 and the file name from 1: index 2 proposes a name ending
    // in "-p3.png".
    fixed["page"] = *page;
    return ask_then_export(app, fmt::format("{}-p{}.png", run::proposed_title(app), *page + 1), std::move(fixed),
                           export_png, std::source_location::current());
  }
  render::Renderer renderer;
  render::RenderOptions options;
  options.preview = true;
  options.rich_black = app.session.prefs.rich_black_output;
  // Declared before the render because it may own the cache the renderer works with.
  std::unique_ptr<compose::cache::Cache> own;
  const std::optional<render::Rendered> rendered = renderer.render_page(
      document, composition_cache(app.session, own), *page, false, options, scale);
  if (!rendered) return fail("no such page");
  const std::vector<std::uint8_t> png = rendered->to_png();
  if (png.empty()) return fail("the page could not be encoded as PNG");
  std::vector<std::byte> bytes(png.size());
  std::memcpy(bytes.data(), png.data(), png.size());
  // Uses `write` directly, since this answer gives the image's width and height instead of a byte
  // count.
  if (auto written = write(app, *path, bytes); !written) return std::unexpected(std::move(written.error()));
  return Json{{"path", *path}, {"width", rendered->width}, {"height", rendered->height}};
}

// The caller's parameters serve only to carry "path" through the dialog; the command gets an empty
// object.
Outcome export_idml(AppCore& app, const Json& params) {
  if (!app.session.active()) return fail(k_no_document);
  const std::optional<std::string> path = path_of(params);
  if (!path)
    return ask_then_export(app, fmt::format("{}.idml", run::proposed_title(app)), params, export_idml,
                           std::source_location::current());
  Outcome answer = app.run("file.exportIdml", Json::object());
  if (!answer) return answer;
  return write_answer(app, *path, decoded(*answer), Json{{"warnings", member_or_null(*answer, "warnings")}});
}

Outcome export_bytes(AppCore& app, const Json& params, std::string_view extension, std::string_view command) {
  if (!app.session.active()) return fail(k_no_document);
  const std::optional<std::string> path = path_of(params);
  if (!path) {
    // Copies both names into strings, because the views may no longer be valid when the dialog is
    // answered.
    auto again = [ext = std::string(extension), cmd = std::string(command)](AppCore& a, const Json& p) {
      return export_bytes(a, p, ext, cmd);
    };
    return ask_then_export(app, fmt::format("{}.{}", run::proposed_title(app), extension), params, std::move(again),
                           std::source_location::current());
  }
  Json args = object_of(params);
  args.erase("path");
  // The chosen file name decides the format, replacing any "format" given: "notes.TXT" is written
  // as txt, any other ending as rtf.
  if (command == "file.exportText") args["format"] = base::ascii_iends_with(*path, ".txt") ? "txt" : "rtf";
  Outcome answer = app.run(command, std::move(args));
  if (!answer) return answer;
  std::vector<std::byte> bytes;
  // A "text" member is written byte for byte and wins over "base64", which is decoded only when
  // there is no text.
  if (const std::string* text_answer = run::text_member(*answer, "text")) {
    const std::string& text = *text_answer;
    bytes.resize(text.size());
    if (!text.empty()) std::memcpy(bytes.data(), text.data(), text.size());
  } else {
    bytes = decoded(*answer);
  }
  return write_answer(app, *path, bytes);
}

Outcome export_epub(AppCore& app, const Json& params) {
  Json args = object_of(params);
  // Set before the hand-over because the pass after the dialog re-enters `export_bytes`, not this
  // function.
  if (!args.contains("cover")) args["cover"] = true;
  return export_bytes(app, args, "epub", "file.exportEpub");
}

// [SECTION] The separations preview's setting

namespace {

// The spelling stored for a process ink, whatever case the caller used.
constexpr std::string_view k_process_inks[] = {"Cyan", "Magenta", "Yellow", "Black"};

}  // namespace

// Each parameter has three cases: absent keeps the current value, null clears it, and a valid
// value sets it and turns the preview on. The result is built in locals and stored once both
// "plate" and "inkLimit" have been accepted, so a refused value leaves the setting as it was.
Outcome separations_view(AppCore& app, const Json& params) {
  const SeparationsSetting& current = app.separations;
  bool on = current.on;
  // Plate and limit carry over only while the preview is on; from off, both start unset.
  std::optional<std::string> plate = current.on ? current.plate : std::nullopt;
  std::optional<float> limit = current.on ? current.ink_limit : std::nullopt;
  if (const Json* p = run::member(params, "plate")) {
    if (p->is_null()) {
      plate.reset();
      on = false;
    } else if (p->is_string()) {
      const std::string& name = p->get_ref<const std::string&>();
      plate.reset();
      // An unset plate stands for all inks, so an empty name and "all" in any case both end up
      // there.
      if (!name.empty() && !ascii_iequal(name, "all")) {
        plate = name;
        // "cyan" is stored as "Cyan", since the check against the sheet's inks below compares
        // names exactly. Other names are kept as given.
        for (std::string_view ink : k_process_inks)
          if (ascii_iequal(name, ink)) plate = std::string(ink);
      }
      on = true;
    } else {
      return fail(fmt::format("`plate`: an ink name, \"all\" or null, not {}", p->dump()));
    }
  }
  if (const Json* l = run::member(params, "inkLimit")) {
    if (l->is_null()) {
      limit.reset();
    } else if (l->is_number() && std::isfinite(l->get<double>()) && !(l->get<double>() < 0.0)) {
      limit = static_cast<float>(l->get<double>());
      on = true;
    } else {
      return fail(fmt::format("`inkLimit`: a percentage, not {}", l->dump()));
    }
  } else if (limit) {
    on = true;
  }
  // Read last, so an explicit boolean overrides what the plate and limit implied; other types are
  // ignored.
  if (const Json* o = run::member(params, "on"); o && o->is_boolean()) on = o->get<bool>();
  // Turning the preview off stores a default setting, which forgets the plate and the limit.
  app.separations = on ? SeparationsSetting{true, std::move(plate), limit} : SeparationsSetting{};

  const SeparationsSetting& now = app.separations;
  Json out{{"on", now.on},
           {"plate", now.plate ? Json(*now.plate) : Json("all")},
           {"inkLimit", now.ink_limit ? Json(*now.ink_limit) : Json(nullptr)}};
  if (!now.on || !app.session.active()) return out;
  const auto sheet = app.separations_sheet();
  if (!sheet) return out;
  // The setting has already been stored, so a sheet that failed is reported as a member of a
  // successful answer.
  if (!*sheet) {
    out["error"] = sheet->error();
    return out;
  }
  const SeparationsSheet& s = **sheet;
  // A plate this spread lacks is only a warning; the setting stays, as another spread may print
  // that ink.
  if (now.plate && std::ranges::none_of(s.inks, [&](const SeparationsSheet::Ink& i) { return i.name == *now.plate; }))
    out["warning"] = fmt::format("this spread prints no `{}` plate", *now.plate);
  out["spread"] = s.spread;
  out["dpi"] = s.dpi;
  Json inks = Json::array();
  for (const SeparationsSheet::Ink& i : s.inks) inks.push_back(Json{{"name", i.name}, {"spot", i.spot}});
  out["inks"] = std::move(inks);
  return out;
}

// [SECTION] Downloads

Outcome download_document(AppCore& app) {
  if (!app.session.active()) return fail(k_no_document);
  // The host uses the name as the path it offers, so it is built from the sanitised title too.
  const std::string name = fmt::format("{}.vellumtrove", run::proposed_title(app));
  // Serialising and the service check come before the hand-over and "file.saveAs", so if either
  // fails the document is not saved under the new name. On success the caller gets the answer of
  // "file.saveAs".
  Outcome serialized = app.run("file.serialize", Json::object());
  if (!serialized) return serialized;
  const std::vector<std::byte> bytes = decoded(*serialized);
  if (!app.services.download) return fail(k_no_download);
  (*app.services.download)(name, bytes);
  return app.run("file.saveAs", Json{{"path", name}});
}

}  // namespace vt::app_ui::menus::export_
