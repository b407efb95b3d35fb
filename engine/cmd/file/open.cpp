/*
 * Turns a path, a base64 string or an index into the recent list into an open document of the
 * session, telling the kind of file by its bytes before its name. The path commands meet in
 * open_path: it hands IDML and INDD to interchange, while native content is loaded, has its links,
 * data sources and fonts resolved, and only then joins the session. file_open_bytes takes a
 * shorter way, since without a path there is no folder to search, no disk identity and no recent
 * entry. The recent_entry and recent_preview helpers only read the disk and never touch the
 * session.
 */
#include "engine/cmd/file/open.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/ascii.h"
#include "base/json.h"
#include "base/utf8.h"
#include "doc/styles.h"
#include "engine/cmd/datamerge/sources.h"
#include "engine/cmd/file/bytes.h"
#include "engine/cmd/file/linked.h"
#include "engine/cmd/interchange/interchange.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/style/grep_checks.h"
#include "engine/file_access.h"
#include "engine/io.h"
#include "engine/session.h"
#include "fonts/db.h"
#include "format/package.h"
#include "idml/package_basics.h"
#include "images/codec.h"
#include "images/images.h"

namespace vt::engine::cmd::file::open {
namespace fs = std::filesystem;
namespace json = base::json;

namespace {

constexpr std::array<std::uint8_t, 16> k_indd_signature{0x06, 0x06, 0xED, 0xF5, 0xD8, 0x1D, 0x46, 0xE5,
                                                        0xBD, 0x31, 0xEF, 0xE7, 0xFE, 0x74, 0xB7, 0x1D};

/// The native route after the bytes were read: what `load_bytes` gives, repaired and warned about.
struct Opened {
  doc::Document document;
  std::vector<std::string> warnings;
};

void append(std::vector<std::string>& to, std::vector<std::string> more) {
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Starting from an array value makes an answer without warnings hold an empty list rather than
// null.
json::Value texts(const std::vector<std::string>& lines) {
  json::Value out = json::Value::array();
  for (const std::string& line : lines) out.push_back(line);
  return out;
}

// On the native route each refusal returns before add_document, so a file that fails to load
// leaves neither a new document nor a recent entry.
CmdResult open_path(Session& session, const std::string& path) {
  // Before the bytes: a change made while they are read shows at the next save.
  const std::optional<DiskIdentity> on_disk = disk_identity(path);
  // 2.
  auto bytes = io::read_file(path);
  if (!bytes) return std::unexpected(EngineError::message(bytes.error()));
  // 3.–5.
  const Kind kind = recognise(path, *bytes);
  if (kind == Kind::unknown)
    return std::unexpected(bad("file.open", fmt::format("{}: not a Pellam Layout or IDML file", path)));
  // INDD files go the same way as IDML ones, and the path joins the recent list only if open_idml
  // succeeded.
  if (kind != Kind::native) {
    // The IDML route reads the file again from its request: let go of this copy first.
    io::Bytes().swap(*bytes);
    auto opened = interchange::open_idml(session, json::Value{{"path", path}});
    if (opened) session.prefs.note_recent_file(path);
    return opened;
  }
  // 7.1
  auto loaded = bytes::load_bytes(*bytes);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  // The file's bytes are done with: the document holds its own.
  io::Bytes().swap(*bytes);
  // A reference into `loaded`: the steps below change the document in place, and DocState takes it
  // by move at the end. Whatever needs the document, such as the warnings, has to be done before
  // that move.
  doc::Document& document = loaded->document;
  std::vector<std::string> warnings = std::move(loaded->warnings);
  const fs::path at(path);
  // 7.2–7.5
  append(warnings, linked::resolve_packaged_links(document, at));
  datamerge::resolve_sources_on_open(document, at);
  DocumentFonts fonts = load_document_fonts(document, at);
  append(warnings, std::move(fonts.warnings));
  append(warnings, style::grep_style_warnings(document));
  // 7.6–7.7
  DocState state(std::move(document), at);
  // The state takes over the scope. If `fonts` stayed its only holder, the scope would close on
  // return while the document still names it in font_scope.
  state.font_scope = std::move(fonts.scope);
  state.on_disk = on_disk;
  const std::size_t index = session.add_document(std::move(state));
  // 8.
  session.prefs.note_recent_file(path);
  return json::Value{{"documentFonts", fonts.faces}, {"index", index}, {"warnings", texts(warnings)}};
}

}  // namespace

bool is_idml(std::span<const std::uint8_t> bytes) { return idml::is_idml(bytes); }

bool is_indd(std::string_view name, std::span<const std::uint8_t> bytes) {
  // The length is tested first because first(16) on a shorter span is undefined. A shorter file
  // can still count as INDD by its name.
  if (bytes.size() >= k_indd_signature.size() && std::ranges::equal(bytes.first(k_indd_signature.size()), k_indd_signature))
    return true;
  return base::ascii_iends_with(name, ".indd") || base::ascii_iends_with(name, ".indt");
}

bool is_native(std::span<const std::uint8_t> bytes) {
  if (format::is_vellumtrove(bytes)) return true;
  // The first byte that is not white space decides: a line feed and two spaces before "{" give
  // true, "[" gives false, and so does a byte order mark before the brace. Empty or all-blank
  // input runs out of the loop and gives false.
  for (const std::uint8_t b : bytes) {
    if (b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' ') continue;
    return b == '{';
  }
  return false;
}

std::string extension(std::string_view name) {
  // "Photo.INDD" gives "indd". "notes." has only a dot for its extension and ".indd" counts as a
  // name without one, so both give an empty string.
  const std::string ext = fs::path(std::string(name)).extension().string();
  if (ext.size() < 2 || !base::utf8::is_valid(ext)) return {};
  return base::ascii_lowered(std::string_view(ext).substr(1));
}

// The order matters: a file named "a.indd" whose content starts with "{" is native, because
// content is asked before the INDD name.
Kind recognise(std::string_view name, std::span<const std::uint8_t> bytes) {
  if (idml::is_idml(bytes, name)) return Kind::idml;
  if (is_native(bytes)) return Kind::native;
  if (is_indd(name, bytes)) return Kind::indd;
  const std::string ext = extension(name);
  // Reached when the content told nothing. Answering native sends the file on to load_bytes, so
  // the caller gets that loader's error and not the general "not a" message.
  if (ext == bytes::k_extension) return Kind::native;
  return Kind::unknown;
}

std::optional<DiskIdentity> disk_identity(const fs::path& path) {
  auto st = io::metadata(path);
  if (!st) return std::nullopt;
  // The time is one count of nanoseconds: 2 s and 5 ns become 2,000,000,005. Whole seconds would
  // hide a second write within the same second.
  return DiskIdentity{static_cast<std::uint64_t>(st->st_dev), static_cast<std::uint64_t>(st->st_ino),
                      static_cast<std::uint64_t>(st->st_size),
                      static_cast<std::int64_t>(st->st_mtim.tv_sec) * 1'000'000'000 + st->st_mtim.tv_nsec};
}

DocumentFonts load_document_fonts(doc::Document& document, const fs::path& path) {
  DocumentFonts out;
  // 1. Only a path naming something in a folder has a folder beside it.
  if (!path.has_filename() || path == path.root_path()) return out;
  const fs::path parent = path.parent_path();
  // 2.
  fs::path folder = parent / "Document Fonts";
  // The folder is listed only when the exact name is missing, and the first entry that matches
  // wins. Without a match `folder` keeps the exact name and the font database is asked for that. A
  // bare file name has an empty parent, hence "." for the listing.
  if (!io::is_dir(folder)) {
    // 3.
    if (auto entries = io::read_dir(parent.empty() ? fs::path(".") : parent)) {
      for (const fs::path& entry : *entries) {
        const std::string name = entry.filename().string();
        if (base::ascii_iequal(name, "Document Fonts") && io::is_dir(entry)) {
          folder = entry;
          break;
        }
      }
    }
  }
  // 4.
  const fonts::AccessCheck check = [](const fs::path& p) -> std::expected<void, std::string> {
    // check_read answers with a value when it refuses, so the sense is turned round here: a value
    // becomes the error, none becomes success.
    if (auto refused = file_access::check_read(p)) return std::unexpected(std::move(*refused));
    return {};
  };
  fonts::DocumentFonts loaded = fonts::FontDb::global().load_document_fonts(folder, check);
  // 5.
  document.font_scope = loaded.scope;
  // Scope 0 means there is nothing to close, so the pointer stays null and close_scope is never
  // called for it.
  if (loaded.scope != 0)
    out.scope = std::make_shared<const FontScope>(loaded.scope, [](std::uint32_t n) { fonts::FontDb::global().close_scope(n); });
  out.faces = loaded.face_count;
  out.warnings = std::move(loaded.not_loaded);
  return out;
}

json::Value recent_entry(std::string_view entry) {
  const fs::path path{std::string(entry)};
  std::string name = path.filename().string();
  // A path ending in a separator has no last component, so the whole entry serves as the name.
  if (name.empty()) name = std::string(entry);
  return json::Value{{"path", entry}, {"name", base::utf8::sanitize(name)}, {"exists", io::is_file(path)}};
}

std::uint32_t preview_sample_side(images::PixelSize full, PreviewBox box) noexcept {
  // Keeps the divisions below from dividing by zero.
  if (full.width == 0 || full.height == 0) return 1;
  // For 320 × 240 in a box of 100 × 50 the fits are 0.3125 and about 0.2083. The smaller one gives
  // 66.7, rounded up to 67. A box with a zero side gives 0, which the return raises to 1.
  const double fit = std::min({double(box.width) / full.width, double(box.height) / full.height, 1.0});
  const double side = std::ceil(double(std::max(full.width, full.height)) * fit);
  return side < 1.0 ? 1u : static_cast<std::uint32_t>(std::min(side, double(k_preview_max_side)));
}

std::optional<images::RgbaImage> recent_preview(const fs::path& path, std::optional<PreviewBox> box) {
  auto file = io::open(path);
  if (!file) return std::nullopt;
  std::optional<format::Bytes> png = format::read_preview(*file);
  if (!png) return std::nullopt;
  const images::codec::Limits limits{.max_alloc = k_preview_max_alloc};
  // The header decides before any pixel is decoded.
  const std::optional<images::PixelSize> size = images::codec::read_dimensions(*png, limits);
  // The limits themselves are allowed: 2000 × 2000 is exactly 4,000,000 pixels and passes, 2001 ×
  // 2000 does not.
  if (!size || size->width == 0 || size->height == 0 || size->width > k_preview_max_side ||
      size->height > k_preview_max_side || std::uint64_t{size->width} * size->height > k_preview_max_pixels)
    return std::nullopt;
  if (!box) return images::decode_rgba(*png, limits);
  std::optional<images::SampledRgba> sampled = images::decode_rgba_sampled(*png, preview_sample_side(*size, *box), limits);
  if (!sampled) return std::nullopt;
  return std::move(sampled->image);
}

CmdResult file_open(Session& session, const json::Value& params) {
  // 1.
  const auto path = need_path(params, "file.open");
  if (!path) return std::unexpected(path.error());
  return open_path(session, *path);
}

CmdResult file_open_bytes(Session& session, const json::Value& params) {
  // 1.
  const std::vector<std::uint8_t> data = base::base64_decode(str_param(params, "base64").value_or(""));
  const std::optional<std::string> name = str_param(params, "name");
  // 2. Content first; a name alone sends only INDD files elsewhere.
  const Kind kind = recognise(name.value_or(""), data);
  // The whole parameters go on, since open_idml reads the bytes and the name from them itself.
  if (kind == Kind::indd || kind == Kind::idml) return interchange::open_idml(session, params);
  // 3.
  auto loaded = bytes::load_bytes(data);
  // Unknown content comes this far too, unlike in open_path, and is refused or accepted by
  // load_bytes.
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  datamerge::resolve_sources_on_open(loaded->document, std::nullopt);
  if (name) loaded->document.title = *name;
  const std::size_t index = session.add_document(DocState(std::move(loaded->document)));
  // 4.
  return json::Value{{"index", index}, {"warnings", texts(loaded->warnings)}};
}

CmdResult file_open_recent(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::uint64_t> index = id_param(params, "index");
  if (!index) return std::unexpected(bad("file.openRecent", "missing `index`"));
  // 2.
  const std::vector<std::string>& list = session.prefs.recent_files;
  // With an empty list even index 0 is refused.
  if (*index >= list.size())
    return std::unexpected(bad("file.openRecent", fmt::format("no recent file {} (the list has {})", *index, list.size())));
  // 3.
  const std::string entry = list[*index];
  if (!io::is_file(entry))
    return std::unexpected(EngineError::message(fmt::format(
        "{} can't be found: it was moved, renamed or deleted, or its disk isn't connected", entry)));
  // 4.
  return open_path(session, entry);
}

}  // namespace vt::engine::cmd::file::open
