/*
 * Carries out the link commands on placed graphics and on stories tied to a text file, and
 * registers them through specs(). Relinking and updating load files before session.edit, so a file
 * that can't be read ends the command while the document is still untouched. Graphics go through
 * relinked_asset, which calls reload and decodes and returns a complete replacement that the edit
 * stores under the same id. Text goes through read_text and then reimport, which runs inside the
 * edit. Whether a link needs work is decided by status and text_status, using the caches of the
 * session.
 */
#include <sys/stat.h>

#include <cmath>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "base/json.h"
#include "base/utf8.h"
#include "engine/cmd/datamerge/parse.h"
#include "engine/cmd/file/place.h"
#include "engine/cmd/links/links.h"
#include "engine/cmd/links/verdicts.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/file_access.h"
#include "engine/io.h"
#include "engine/session.h"
#include "images/eps.h"
#include "images/images.h"
#include "render/decode.h"
#include "render/images.h"
#include "render/pdf_raster.h"

namespace vt::engine::cmd::links {
namespace {

namespace fs = std::filesystem;
using Json = base::json::Value;

// Names the source of errors from helpers that several commands share and that don't know which
// command called them.
constexpr std::string_view k_family = "links";
constexpr std::string_view k_relink = "links.relink";
constexpr std::string_view k_relink_folder = "links.relinkFolder";
constexpr std::string_view k_update = "links.update";
constexpr std::string_view k_embed = "links.embed";
constexpr std::string_view k_go_to = "links.goTo";
constexpr std::string_view k_device = "the path names a device, not a file";
/// The limits as the messages show them.
constexpr int k_shown_mb = 256;

// For errors about a file on disk, giving "path: why"; errors about the request itself go through
// bad() with a command name.
EngineError failed(const fs::path& path, std::string_view why) {
  return EngineError::message(fmt::format("{}: {}", path.string(), why));
}

// The pointer reaches into the document's asset table, so use it before that table is changed. An
// unknown id gives nullptr.
const doc::Asset* asset_of(const doc::Document& d, std::uint64_t id) {
  const auto it = d.assets->find(doc::AssetId{id});
  return it == d.assets->end() ? nullptr : &*it->second;
}

/// The given path made absolute against the working folder, so the stored link names the file
/// that was read whatever folder the document is later resolved against.
std::string absolute_text(const std::string& given) {
  // The result is normalized as text only, without following symbolic links: "../art/a.png" given
  // in /work/docs becomes "/work/art/a.png". If the working folder can't be determined, the given
  // text is used as it stands.
  std::error_code ec;
  const fs::path absolute = fs::absolute(fs::path(given), ec);
  return ec ? given : absolute.lexically_normal().string();
}

/// Every item of the document spreads, then of the parent spreads, depth first, showing the asset.
void placed_items(const doc::Item& item, doc::AssetId asset, std::vector<doc::ItemId>& out) {
  // The item is tested before its children are visited, so a group's members follow in document
  // order, and a frame that both shows the asset and has children is still searched further.
  if (const doc::Graphic* g = item.graphic(); g && g->asset == asset) out.push_back(item.id);
  for (const auto& child : item.children()) placed_items(*child, asset, out);
}

// Replaces the last extension: "photo.tar.gz" with "tif" gives "photo.tar.tif". An empty extension
// takes the old one off, so "logo.psd" becomes "logo". With ".cover" the dot is at position 0,
// nothing is erased, and the result is ".cover.tif". The extension must come without its dot,
// which relink_folder sees to.
std::string extension_swapped(std::string name, const std::string& extension) {
  const std::size_t dot = name.rfind('.');
  // A leading dot names a hidden file, not an extension.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  if (!extension.empty()) name += "." + extension;
  return name;
}

CmdResult relink(Session& session, const Json& params) {
  // Two layers are checked: the outer result fails when the parameter is unusable, while an empty
  // optional inside it means that no path was given.
  const auto read = path_param(params, k_relink);
  if (!read) return std::unexpected(read.error());
  const std::optional<std::string>& given = *read;
  if (!given) return std::unexpected(bad(k_relink, "missing path"));
  const std::string link = absolute_text(*given);
  const fs::path path(link);
  // A story takes precedence when both "story" and "asset" are given. Its file is read before the
  // edit opens, so a failed read changes nothing.
  if (const std::optional<std::uint64_t> story = id_param(params, "story")) {
    auto file = read_text(path);
    if (!file) return std::unexpected(std::move(file.error()));
    const TextImporter importer = session.seams().import_text;
    auto warnings = session.edit([&](doc::Document& d, doc::Selection&) {
      return reimport(d, doc::StoryId{*story}, link, *file, importer);
    });
    if (!warnings) return std::unexpected(std::move(warnings.error()));
    return Json{{"name", file_name(link)}, {"warnings", *warnings}};
  }
  const std::optional<std::uint64_t> id = id_param(params, "asset");
  if (!id) return std::unexpected(bad(k_relink, "missing asset"));
  const DocState* state = std::as_const(session).active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  // This pointer is used only until relinked_asset has made its copy; the edit below replaces the
  // entry it points to.
  const doc::Asset* old = asset_of(*state->doc, *id);
  if (old == nullptr) return std::unexpected(bad(k_relink, "no such graphic"));
  auto fresh = relinked_asset(*old, path, link);
  if (!fresh) return std::unexpected(std::move(fresh.error()));
  // Copied now because the edit moves the whole asset out of fresh, and the reply still needs the
  // name.
  std::string name = fresh->name;
  auto done = session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // The new asset keeps the old id, so every frame that refers to the id shows the new file
    // without being changed itself.
    d.assets.make_mut().insert_or_assign(fresh->id, base::Shared<doc::Asset>(std::move(*fresh)));
    return Json(nullptr);
  });
  if (!done) return done;
  return Json{{"name", std::move(name)}};
}

// Works in phases: check the parameters, find a candidate file for each asset, load all
// candidates, then store them in one edit. The assets that got no candidate are returned by name
// and don't fail the command, but a candidate that is found and can't be loaded does.
CmdResult relink_folder(Session& session, const Json& params) {
  // 1.
  auto dir_read = path_param(params, k_relink_folder, "dir");
  if (!dir_read) return std::unexpected(std::move(dir_read.error()));
  const std::optional<std::string> dir = std::move(*dir_read);
  if (dir)
    if (const std::optional<std::string> refusal = file_access::check_read(*dir))
      return std::unexpected(EngineError::message(*refusal));
  // 2.
  std::optional<std::string> extension = str_param(params, "extension");
  if (extension) {
    // Leading dots are dropped, so ".tif" and "tif" mean the same. Text made of dots alone becomes
    // empty, which still counts as a given extension and makes extension_swapped remove the old
    // one.
    extension->erase(0, extension->find_first_not_of('.') == std::string::npos ? extension->size()
                                                                                 : extension->find_first_not_of('.'));
    // The length 3 is needed: without it the view would end at the NUL and that character would
    // not be searched for.
    if (extension->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
      return std::unexpected(bad(k_relink_folder, "extension must not contain path separators or NUL"));
  }
  // 3.
  if (!dir && !extension) return std::unexpected(bad(k_relink_folder, "give `dir` and/or `extension`"));
  // 4.
  const bool missing_only = bool_or(params, "missingOnly", dir && !extension);
  // 5.
  std::optional<std::set<std::uint64_t>> only;
  if (const Json* assets = member(params, "assets"); assets && assets->is_array()) {
    only.emplace();
    for (const Json& v : *assets)
      if (is_index(v)) only->insert(v.get<std::uint64_t>());
  }
  const DocState* state = std::as_const(session).active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  const doc::Document& d = *state->doc;
  const DocPath& document = state->path;
  Caches& caches = caches_of(session);
  // 6.
  std::vector<std::pair<const doc::Asset*, fs::path>> found;
  Json not_found = Json::array();
  for (const auto& [id, held] : *d.assets) {
    // Assets left out by the filters are skipped entirely and don't appear in notFound.
    if (only && !only->contains(id.value)) continue;
    const doc::Asset& asset = *held;
    // Looking reads no file contents: "missing" is decided before any read.
    if (missing_only && status(asset, document, &caches, Reading::view) != k_missing) continue;
    // The name to look for is the last component of the link, or of the asset's name when it is
    // embedded. For "/art/old/logo.psd" with dir "/new" and extension "tif", the name becomes
    // "logo.tif" and the candidate "/new/logo.tif".
    const std::string source = asset.link.value_or(asset.name);
    const std::size_t slash = source.rfind('/');
    std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
    // A link that ends in a slash leaves nothing after it, so the asset's own name is used
    // instead.
    if (name.empty()) name = asset.name;
    if (extension) name = extension_swapped(std::move(name), *extension);
    std::optional<fs::path> folder;
    if (dir) {
      folder = fs::path(*dir);
    } else if (asset.link) {
      // Without a dir, each link is searched for in its own folder, resolved against the document.
      // The root is its own parent, which the last test excludes. An embedded asset, or a link
      // that doesn't resolve, gets no folder and ends up in notFound.
      if (auto path = resolved(*asset.link, document); path && path->has_parent_path() && path->parent_path() != *path)
        folder = path->parent_path();
    }
    bool accepted = false;
    // The name comes from stored document data, so it has to be a single plain component before it
    // is joined to the folder. A backslash is refused as well as a slash.
    if (folder && base::utf8::is_valid(name) && name.find_first_of("/\\") == std::string::npos && !name.empty()) {
      if (auto candidate = io::folder_path(name, *folder)) {
        // Both folders are compared in canonical form, so different spellings of the same folder
        // still match. Together with the unchanged file name, this proves that the candidate lies
        // directly in the wanted folder and not above or below it.
        auto parent = io::canonicalize(candidate->parent_path());
        auto wanted = io::canonicalize(*folder);
        if (parent && wanted && *parent == *wanted && candidate->filename().string() == name &&
            io::exists(*candidate)) {
          found.emplace_back(&asset, *candidate);
          accepted = true;
        }
      }
    }
    if (!accepted) not_found.push_back(base::utf8::sanitize(name));
  }
  // 7.
  std::vector<doc::Asset> fresh;
  for (const auto& [asset, candidate] : found) {
    // The stored link is the full text of the candidate path, so later lookups use the file found
    // here.
    auto made = relinked_asset(*asset, candidate, candidate.string());
    if (!made) return std::unexpected(std::move(made.error()));
    fresh.push_back(std::move(*made));
  }
  // 8.
  if (!fresh.empty()) {
    auto done = session.edit([&](doc::Document& doc, doc::Selection&) -> CmdResult {
      // The parameter is called doc like the namespace, but a name before :: is looked up only
      // among namespaces, types and templates, so doc::Asset still names the type.
      for (doc::Asset& a : fresh) doc.assets.make_mut().insert_or_assign(a.id, base::Shared<doc::Asset>(std::move(a)));
      return Json(nullptr);
    });
    if (!done) return done;
  }
  // 9.
  return Json{{"relinked", found.size()}, {"notFound", std::move(not_found)}};
}

// Gathers the modified graphics and text files first, then applies them in a single edit. Links
// that are missing, unresolved or unchanged are passed over without an error, but a modified file
// that fails to load stops the command before the edit.
CmdResult update(Session& session, const Json& params) {
  const std::optional<std::uint64_t> only_asset = id_param(params, "asset");
  const std::optional<std::uint64_t> only_story = id_param(params, "story");
  const bool everything = !only_asset && !only_story;
  const DocState* state = std::as_const(session).active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  const doc::Document& d = *state->doc;
  const DocPath& document = state->path;
  Caches& caches = caches_of(session);
  // 2.
  std::vector<doc::Asset> assets;
  for (const auto& [id, held] : *d.assets) {
    // An empty optional differs from every id, so a request that names only a story skips all
    // assets here, and one that names only an asset skips all stories below. When both are named,
    // both are considered.
    if (!everything && only_asset != id.value) continue;
    const doc::Asset& asset = *held;
    // status gives k_modified only for an asset that has a link, so the link can be dereferenced
    // below.
    if (status(asset, document, &caches) != k_modified) continue;
    auto path = resolved(*asset.link, document);
    if (!path) continue;
    // The file is read from the resolved path, but the link is stored again exactly as it was, so
    // a relative link stays relative.
    auto made = relinked_asset(asset, *path, *asset.link);
    if (!made) return std::unexpected(std::move(made.error()));
    assets.push_back(std::move(*made));
  }
  // 3.
  std::vector<std::pair<doc::StoryId, TextFile>> stories;
  for (const auto& [id, story] : *d.stories) {
    if (!everything && only_story != id.value) continue;
    // Files reported as k_too_large are skipped here too, since only k_modified passes.
    if (!story->file_link || text_status(*story->file_link, document, &caches) != k_modified) continue;
    auto path = resolved(story->file_link->path, document);
    if (!path) continue;
    auto file = read_text(*path);
    if (!file) return std::unexpected(std::move(file.error()));
    stories.emplace_back(id, std::move(*file));
  }
  // 4.
  if (assets.empty() && stories.empty()) return Json{{"updated", 0}};
  // 5.
  const TextImporter importer = session.seams().import_text;
  const std::size_t updated = assets.size() + stories.size();
  // Graphics and stories share one edit. Warnings from the stories are collected in story order
  // into one flat array, which becomes the value of the edit.
  auto warnings = session.edit([&](doc::Document& doc, doc::Selection&) -> std::expected<Json, EngineError> {
    for (doc::Asset& a : assets) doc.assets.make_mut().insert_or_assign(a.id, base::Shared<doc::Asset>(std::move(a)));
    Json all = Json::array();
    for (const auto& [id, file] : stories) {
      // Copied, not viewed: reimport receives the link as a view and works on the very story that
      // holds the original text. The story and its link exist because they were gathered from this
      // document above.
      const std::string link = doc.story(id)->file_link->path;
      auto got = reimport(doc, id, link, file, importer);
      if (!got) return std::unexpected(std::move(got.error()));
      for (std::string& w : *got) all.push_back(std::move(w));
    }
    return all;
  });
  if (!warnings) return std::unexpected(std::move(warnings.error()));
  // 6.
  return Json{{"updated", updated}, {"warnings", std::move(*warnings)}};
}

// For a story only the tie to the file is removed; the text stays as it is. For a graphic the link
// is cleared while the bytes already in the document are kept.
CmdResult embed(Session& session, const Json& params) {
  if (const std::optional<std::uint64_t> story = id_param(params, "story"))
    return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
      doc::Story* s = d.story_mut(doc::StoryId{*story});
      if (s == nullptr) return std::unexpected(bad(k_embed, "no such story"));
      s->file_link.reset();
      return Json(nullptr);
    });
  const std::optional<std::uint64_t> id = id_param(params, "asset");
  if (!id) return std::unexpected(bad(k_embed, "missing asset"));
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const doc::Asset* asset = asset_of(d, *id);
    if (asset == nullptr) return std::unexpected(bad(k_embed, "no such graphic"));
    // Already embedded counts as success, so repeating the command does no harm.
    if (!asset->link) return Json(nullptr);
    // The change is made on a copy that then replaces the table entry, because the asset is
    // reached here through a const pointer into the shared table.
    doc::Asset embedded = *asset;
    embedded.link.reset();
    d.assets.make_mut().insert_or_assign(embedded.id, base::Shared<doc::Asset>(std::move(embedded)));
    return Json(nullptr);
  });
}

// Replaces the whole selection with the frames found and returns their ids. It sets the selection
// on the active state directly, not through session.edit, so it has to bump the revision itself.
CmdResult go_to(Session& session, const Json& params) {
  DocState* state = session.active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  const doc::Document& d = *state->doc;
  std::vector<doc::ItemId> ids;
  if (const std::optional<std::uint64_t> story = id_param(params, "story")) {
    // An unknown story adds no ids and so ends in the same error as one without frames.
    if (const doc::Story* s = d.story(doc::StoryId{*story}))
      for (const doc::ItemId frame : s->frames) ids.push_back(frame);
  } else {
    const std::optional<std::uint64_t> id = id_param(params, "asset");
    if (!id) return std::unexpected(bad(k_go_to, "missing asset"));
    // Document spreads come before parent spreads, and that order carries over to the selection
    // and the returned ids.
    for (const auto* spreads : {&*d.spreads, &*d.parents})
      for (const auto& spread : *spreads)
        for (const auto& item : spread->items) placed_items(*item, doc::AssetId{*id}, ids);
  }
  if (ids.empty()) return std::unexpected(bad(k_go_to, "the graphic isn't placed"));
  doc::Selection selection;
  selection.items = ids;
  state->selection = std::move(selection);
  state->bump_revision();
  Json out = Json::array();
  for (const doc::ItemId i : ids) out.push_back(i.value);
  return Json{{"ids", std::move(out)}};
}

CmdResult list(Session& session, const Json&) {
  // list_rows returns an empty array when no document is open; this check turns that case into an
  // error, so an empty list means there are no links.
  if (!std::as_const(session).active()) return std::unexpected(EngineError::no_active_document());
  // An exact reading compares file contents where it must, so this list doesn't report k_checking.
  return list_rows(session, Reading::exact);
}

}  // namespace

// Loads an image file whole and takes its size from the header. It doesn't prove that the image
// can be drawn; relinked_asset does that afterwards with decodes.
std::expected<Reloaded, EngineError> reload(const fs::path& path) {
  // A device or FIFO would block the read: only regular files are opened.
  if (auto st = io::metadata(path); st && !S_ISREG(st->st_mode)) return std::unexpected(failed(path, k_device));
  count_read();
  auto bytes = io::read_capped(path, k_read_cap);
  if (!bytes) return std::unexpected(failed(path, bytes.error().message));
  if (bytes->size() > k_read_cap)
    return std::unexpected(
        bad(k_family, fmt::format("{}: the linked file is larger than {} MB", path.string(), k_shown_mb)));
  const auto size = render::image_size(*bytes);
  if (!size) return std::unexpected(bad(k_family, fmt::format("{}: unsupported or corrupt image", path.string())));
  return Reloaded{std::move(*bytes), size->first, size->second};
}

// Decides whether the stored bytes can be drawn. PDF, SVG and EPS are accepted on their signature
// alone, and only other images whose header can be read are actually decoded. No bytes at all
// gives false.
bool decodes(const doc::Asset& asset) {
  if (!asset.has_bytes()) return false;
  const images::Bytes bytes(asset.bytes->data(), asset.bytes->size());
  if (images::is_pdf(bytes) || images::is_svg(bytes) || images::eps::is_eps(bytes)) return true;
  // Bytes whose header does not even read are no image this judges (a reload refuses them).
  if (!render::image_size(*asset.bytes)) return true;
  return render::decoded(asset.bytes, 0) != nullptr;
}

std::expected<TextFile, EngineError> read_text(const fs::path& path) {
  // 1.
  if (const std::optional<std::string> refusal = file_access::check_read(path))
    return std::unexpected(EngineError::message(*refusal));
  // 2.
  auto st = io::metadata(path);
  if (!st) return std::unexpected(failed(path, st.error().message));
  // 3.
  if (!S_ISREG(st->st_mode)) return std::unexpected(failed(path, "not a file"));
  // 4.
  const std::string too_large = fmt::format("larger than {} MiB", k_shown_mb);
  // Rejects a large file before any of it is read. The length is checked again after the read,
  // because the file can grow in between.
  if (static_cast<std::uint64_t>(st->st_size) > k_read_cap) return std::unexpected(failed(path, too_large));
  // 5.
  count_read();
  auto bytes = io::read_capped(path, k_read_cap);
  if (!bytes) return std::unexpected(failed(path, bytes.error().message));
  if (bytes->size() > k_read_cap) return std::unexpected(failed(path, too_large));
  // 6.
  return TextFile{std::move(*bytes), datamerge::parse::fingerprint_from(*st)};
}

// Builds the replacement for an asset without touching the document: a copy of the old one,
// keeping its id and other settings, with bytes, size, type, name and link taken from the new
// file. The path says where to read and the link what to store; they differ for relative links.
std::expected<doc::Asset, EngineError> relinked_asset(const doc::Asset& asset, const fs::path& path,
                                                      std::string_view link) {
  // 1.
  auto got = reload(path);
  if (!got) return std::unexpected(std::move(got.error()));
  // 2.
  const bool pdf = render::is_pdf(got->bytes);
  // The chosen page survives only when the new file is a PDF too. Going from page 3 of a PDF to a
  // PNG resets it to 0.
  const std::uint32_t page = pdf ? asset.page : 0;
  std::array<std::uint32_t, 2> pixels{got->width, got->height};
  // 3.
  if (page != 0) {
    const auto size = render::pdf_page_size(got->bytes, page);
    if (!size)
      return std::unexpected(bad(k_family, fmt::format("{}: can't read PDF page {}", path.string(), page + 1)));
    // Rounds to whole units but not below 1: 595.28 gives 595, and 0.3 gives 1, not 0.
    const auto px = [](double v) { return static_cast<std::uint32_t>(std::max(1.0, std::round(v))); };
    pixels = {px(size->first), px(size->second)};
  }
  // 4.
  doc::Asset out = asset;
  // The type must be read before the next line moves the bytes away.
  out.mime = std::string(render::image_mime(got->bytes));
  out.bytes = base::Shared<doc::Bytes>(std::move(got->bytes));
  out.pixels = pixels;
  out.page = page;
  out.name = file_name(link);
  out.link = std::string(link);
  // The copied box belongs to the old file, so it is cleared before the crop is worked out for the
  // new one.
  out.pdf_box.reset();
  // The header alone gives the size: a file cut short would be linked and then draw nothing.
  if (!decodes(out)) return std::unexpected(bad(k_family, fmt::format("{}: unsupported or corrupt image", path.string())));
  (void)file::place::crop_pdf(out);
  return out;
}

// Imports a file's text into a story again and puts a warning first when that replaced edits made
// in the layout. It changes the document it is given, so call it inside an edit, as relink and
// update do.
std::expected<std::vector<std::string>, EngineError> reimport(doc::Document& document, doc::StoryId story,
                                                             std::string_view link, const TextFile& file,
                                                             const TextImporter& importer) {
  // 1.
  const doc::Story* before = document.story(story);
  // This must be worked out before the import, which replaces the text being compared. A link
  // without a stored hash counts as edited, since nothing shows that the text is unchanged.
  const bool edited = before && before->file_link &&
                      (before->file_link->story_hash.empty() || story_hash(*before) != before->file_link->story_hash);
  // 2.
  const place_text::FileFingerprint fingerprint{file.fingerprint.size, file.fingerprint.mtime};
  // The session may have no importer set; the other overload is then called without one.
  auto warnings = importer ? place_text::reimport(document, story, link, file.bytes, fingerprint, std::nullopt, importer)
                           : place_text::reimport(document, story, link, file.bytes, fingerprint);
  if (!warnings) return warnings;
  // 3.
  if (edited)
    warnings->insert(warnings->begin(),
                     fmt::format("{}: edits made to story {} in the layout were replaced by the file's text",
                                 file_name(link), story.value));
  return warnings;
}

// The table that ties command names to their handlers. The usage texts spell out parameter and
// reply names, so change them together with the keys the handlers read and return; the rows of
// links.list are built in list_rows.
std::vector<CommandSpec> specs() {
  const std::vector<std::string_view> menu{"Window", "Links"};
  return {
      row(std::nullopt, "links.list", "Links", {},
          "{} → [{asset, name, path, status: ok|modified|missing|embedded, refused?: why a missing link isn't followed "
          "(a path on another computer, a device), pixels, pdfCrop (placed PDFs: the box shown), uses: [{id, page, "
          "ppi}]}], then linked text files: [{story, name, path, status (also tooLarge: unchanged size, too big to "
          "check), edited (the story was changed in the layout), uses: [{id, page}]}]",
          has_doc, list, false, false),
      row(std::nullopt, k_relink, "Relink\u2026", menu,
          "{asset | story, path} — use another file for every placement of the graphic (keeps the selected PDF "
          "page; error if missing), or import another text file into the linked story",
          has_doc, relink, true, true),
      row(std::nullopt, k_relink_folder, "Relink to Folder\u2026", menu,
          "{dir?: folder to look in (default: each link's own folder), dirBytes?, extension?: e.g. \"tif\" (Relink File "
          "Extension), assets?: [ids], missingOnly?: bool (default true with `dir`)} → {relinked, notFound: [names]}",
          has_doc, relink_folder, true, true),
      row(std::nullopt, k_update, "Update Link", menu,
          "{asset? | story?} — reload modified links from their files (all when neither); a linked text file is "
          "imported again into its story with the import options it was placed with, replacing edits made in the "
          "layout → {updated, warnings}",
          has_doc, update, true, true),
      row(std::nullopt, k_embed, "Embed Link", menu,
          "{asset | story} — keep only the copy in the document (a text file: unlink the story)", has_doc, embed, true,
          true),
      row(std::nullopt, k_go_to, "Go To Link", menu,
          "{asset | story} — selects the frames showing the graphic or the linked text", has_doc, go_to, true, false),
  };
}

}  // namespace vt::engine::cmd::links
