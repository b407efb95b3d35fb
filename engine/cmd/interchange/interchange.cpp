/*
 * Opens IDML packages, and INDD files converted to IDML first, as new documents of the session,
 * and declares the family's two command rows. The request is first turned into one set of bytes,
 * name, optional path and title, whichever way it came in; conversion, import, title, fonts and
 * GREP checks then run in that order. The document joins the session only at the end, so a failure
 * in an earlier step returns before anything is added. Warnings gather in one list in the order of
 * the steps and go back with the reply.
 */
#include "engine/cmd/interchange/interchange.h"

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/base64.h"
#include "base/json.h"
#include "base/utf8.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/cmd/style/grep_checks.h"
#include "engine/io.h"
#include "engine/session.h"

namespace vt::engine::cmd::interchange {
namespace fs = std::filesystem;
namespace json = base::json;

namespace {

// Cuts the last extension only when it is one of the three layout ones, ignoring case:
// "Flyer.v2.IDML" gives "Flyer.v2", while "Flyer.v2" stays whole.
std::string title_stem(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::string(name);
  const std::string_view ext = name.substr(dot + 1);
  if (base::ascii_iequal(ext, "idml") || base::ascii_iequal(ext, "indd") || base::ascii_iequal(ext, "indt")) return std::string(name.substr(0, dot));
  return std::string(name);
}

/// What the request names: the bytes, the file name, the opened file and the title it gives.
struct Source {
  std::vector<std::uint8_t> bytes;
  std::string name;
  // Set only for a request by path. The import resolves links from it, and the font step is
  // skipped without it.
  std::optional<fs::path> path;
  std::string stem;
};

// With both `base64` and a path in the request, the path is not even read.
std::expected<Source, EngineError> source(const json::Value& params) {
  // 1.
  if (auto text = str_param(params, "base64")) {
    Source s;
    s.bytes = base::base64_decode(*text);
    s.name = str_param(params, "name").value_or("");
    s.stem = title_stem(s.name);
    return s;
  }
  // 2.
  auto given = path_param(params, "file.openIdml");
  // A path that can't be accepted ends the request with its own error; one that is merely absent
  // falls through to step 3.
  if (!given) return std::unexpected(std::move(given.error()));
  if (auto& path = *given) {
    auto bytes = io::read_file(*path);
    if (!bytes) return std::unexpected(EngineError::message(bytes.error()));
    const fs::path at(*path);
    // A path ending in a separator has no filename part, so the whole given text stands in as the
    // name.
    std::string name = at.has_filename() ? base::utf8::sanitize(at.filename().string()) : *path;
    return Source{.bytes = std::move(*bytes), .name = std::move(name), .path = at,
                  .stem = base::utf8::sanitize(at.stem().string())};
  }
  // 3.
  return std::unexpected(bad(k_open, "missing `path` or `base64`"));
}

json::Value texts(const std::vector<std::string>& lines) {
  json::Value out = json::Value::array();
  for (const std::string& line : lines) out.push_back(line);
  return out;
}

}  // namespace

CmdResult open_idml(Session& session, const json::Value& params) {
  // 1.–3.
  auto src = source(params);
  if (!src) return std::unexpected(std::move(src.error()));
  // 4.
  std::vector<std::string> warnings;
  // Stays empty for a plain IDML, so both kinds of file go through the same import call.
  IdmlPreviews previews;
  if (is_indd(src->name, src->bytes)) {
    auto converted = session.seams().indd_convert(src->bytes, src->name);
    if (!converted)
      return std::unexpected(EngineError::message(
          fmt::format("can't convert the INDD file: {}. Save it as an IDML package in the program that made it "
                      "and open the .idml in Pellam Layout.",
                      converted.error())));
    // From here the bytes are IDML, but `src->path` still names the INDD file, so links and fonts
    // are looked for beside that.
    src->bytes = std::move(converted->idml);
    std::ranges::move(converted->warnings, std::back_inserter(warnings));
    for (InddConversion::Preview& preview : converted->previews) {
      // One image can serve several ids. It is wrapped once and the map entries share it; an id
      // that comes up again takes the later image.
      const base::Shared<doc::Bytes> image(std::move(preview.image));
      for (std::string& id : preview.ids) previews.insert_or_assign(std::move(id), image);
    }
  }
  // 5.–6.
  auto imported = import_report_with_previews(session.seams(), src->bytes, src->path, previews);
  if (!imported) return std::unexpected(std::move(imported.error()));
  std::ranges::move(imported->warnings, std::back_inserter(warnings));
  // A reference into `imported`: the title, the fonts and the GREP checks all need it before step
  // 10 moves the document out.
  doc::Document& document = imported->document;
  // 7.
  if (!src->stem.empty()) document.title = src->stem;
  // 8. Base64 wins over a path, and brings no folder to load fonts from.
  file::open::DocumentFonts fonts;
  if (src->path) {
    fonts = file::open::load_document_fonts(document, *src->path);
    std::ranges::move(fonts.warnings, std::back_inserter(warnings));
  }
  // 9.
  std::ranges::move(style::grep_style_warnings(document), std::back_inserter(warnings));
  // 10.
  DocState state(std::move(document));
  state.font_scope = std::move(fonts.scope);
  const std::size_t index = session.add_document(std::move(state));
  // Only the scope and the warnings were moved out of `fonts`, so `faces` can still be read here.
  return json::Value{{"documentFonts", fonts.faces}, {"index", index}, {"warnings", texts(warnings)}};
}

// Opening is listed under `always`, since it needs no open document; export depends on `has_doc`.
std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, k_open, "Open IDML", {}, R"~({path | base64, name?} — opens an IDML package, or an INDD document or template (.indd, .indt: converted to IDML first; its conversion warnings join `warnings`), as a new document (linked images are read next to the file or from its Links/ folder; the fonts in a `Document Fonts` folder beside it load first) → {index, documentFonts, warnings: conversion warnings, package parts missing, font files skipped, GREP styles whose pattern can't compile})~", always, open_idml, true, false),
      row(std::nullopt, k_export, "Export IDML…", {}, R"~({path?, embedImages?: true} — writes an IDML package to `path`, or returns {base64} without a path)~", has_doc, export_idml, false, false),
  };
}

}  // namespace vt::engine::cmd::interchange
