// The pieces of the native file questions that need no application object: the open filters per
// kind, the save dialog's start, the suggested extension and the completion of a chosen save path.

#include "app-ui/kit/file_dialogs.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"
#include "doc/white_space.h"
#include "engine/cmd/file/bytes.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;
using Path = std::filesystem::path;

// Names on disk may hold bytes that are not UTF-8. The result can then no longer be used to open
// the file, so it is text to show; `save_dialog_start` returns its folder from `native()` instead.
std::string text_of(const Path& p) { return base::utf8::sanitize(p.native()); }

using base::ascii_iequal;

// Shared by three filters: both "Graphics" entries and the combined "place" list, so an extension
// added here reaches each of them.
const std::vector<std::string> k_graphics = {"png", "jpg", "jpeg", "gif", "webp", "tif", "tiff",
                                             "bmp", "psd", "svg",  "pdf", "ai",   "eps"};

}  // namespace

namespace file_dialogs {

std::vector<native::Filter> open_filters(std::string_view kind) {
  using F = std::vector<native::Filter>;
  if (kind == "place") {
    // The union comes first and is built by hand: a new text or sound extension has to go both
    // into this loop and into its own filter below. IDML and document files are offered through
    // the union alone.
    std::vector<std::string> all = k_graphics;
    for (const char* e : {"txt", "docx", "rtf", "md", "xlsx", "idml", "vellumtrove", "mp4", "m4v", "mov", "webm", "mp3",
                          "m4a", "wav", "ogg"})
      all.emplace_back(e);
    return F{{"Graphics and text", all},
             {"Graphics", k_graphics},
             {"Text (Word, RTF, plain, Excel)", {"docx", "rtf", "txt", "md", "xlsx"}},
             {"Video and sound", {"mp4", "m4v", "mov", "webm", "mp3", "m4a", "wav", "ogg"}}};
  }
  if (kind == "relink") return F{{"Graphics", k_graphics}};
  if (kind == "library") return F{{"Object Library", {"vtlib"}}};
  if (kind == "swatches") return F{{"Swatch Exchange (ASE)", {"ase"}}};
  if (kind == "icc") return F{{"ICC profile", {"icc", "icm"}}};
  if (kind == "script") return F{{"Script", {"vtscript", "txt", "json"}}};
  if (kind == "shortcuts") return F{{"Shortcut set (JSON, printed text)", {"json", "txt"}}};
  if (kind == "book") return F{{"Book", {"vtbook"}}};
  if (kind == "xml") return F{{"XML", {"xml"}}};
  if (kind == "dtd") return F{{"DTD", {"dtd"}}};
  if (kind == "dataMerge") return F{{"Data source (CSV, TSV, text, Excel)", {"csv", "tsv", "tab", "txt", "xlsx"}}};
  // A misspelt kind ends here too. "public.data" is a type identifier, unlike the plain extensions
  // in the other entries.
  return F{{"Pellam Layout, IDML or INDD", {"vellumtrove", "idml", "indd", "indt"}},
           {"Pellam Layout", {"vellumtrove"}},
           {"IDML Package (IDML)", {"idml"}},
           {"INDD Document or Template (INDD, INDT)", {"indd", "indt"}},
           {"All files", {"public.data"}}};
}

// "/a/Doc.idml" gives the folder "/a", if it exists, and the name "Doc.idml"; a bare "Doc" gives
// no folder.
std::pair<std::optional<std::string>, std::string> save_dialog_start(std::string_view path) {
  const Path p{std::string(path)};
  std::string name = p.has_filename() ? text_of(p.filename()) : base::utf8::sanitize(path);
  std::optional<std::string> folder;
  const Path parent = p.parent_path();
  // With the error code, a folder that cannot be examined counts as absent instead of throwing.
  std::error_code ec;
  // The folder is there: its bytes name it, whatever they are.
  if (!parent.empty() && std::filesystem::is_directory(parent, ec)) folder = parent.native();
  return {std::move(folder), std::move(name)};
}

std::optional<std::string> suggested_extension(std::string_view name) {
  if (!base::utf8::is_valid(name)) return std::nullopt;
  const Path ext = Path{std::string(name)}.filename().extension();
  // The extension includes its dot: "name." yields just "." and ".profile" yields nothing, so
  // neither suggests one.
  if (ext.native().size() < 2) return std::nullopt;
  const std::string out = ext.native().substr(1);
  // Steps by code point, so white space of several bytes is found too. In "Draft 1. final" the
  // text after the dot is no extension.
  for (std::size_t i = 0; i < out.size();) {
    const base::utf8::Decoded d = base::utf8::decode(out, i);
    if (doc::is_white_space(d.code_point)) return std::nullopt;
    i += d.length;
  }
  return out;
}

// Unlike `save_dialog_start`, this does not look at the disk, so the folder may not exist.
std::optional<std::string> folder_of(std::string_view path) {
  const Path parent = Path{std::string(path)}.parent_path();
  if (parent.empty()) return std::nullopt;
  return text_of(parent);
}

std::string picked_save_path(std::string_view path, const std::optional<std::string>& extension) {
  if (!extension) return std::string(path);
  // Tested before the general rule, so a document name that already contains a dot still goes
  // through the document completion.
  if (ascii_iequal(*extension, "vellumtrove")) return engine::cmd::file::bytes::with_document_extension(path);
  const Path p{std::string(path)};
  // With "pdf", "report" becomes "report.pdf", but "report.v2" stays, since ".v2" counts as its
  // extension.
  if (p.has_filename() && !p.has_extension()) return fmt::format("{}.{}", path, *extension);
  return std::string(path);
}

Json with_path(const Json& params, std::string_view key, std::string_view path) {
  // Works on a copy: `params` is left as it was, and an existing `key` in the copy is overwritten.
  Json out = params.is_object() ? params : Json::object();
  out[std::string(key)] = std::string(path);
  return out;
}

}  // namespace file_dialogs

}  // namespace vt::app_ui
