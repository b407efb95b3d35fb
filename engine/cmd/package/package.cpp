/*
 * Runs the commands "file.package" and "links.copyTo" and builds their text report. Both go
 * through `write_links`, which puts the bytes of placed files in a folder and returns a copy of
 * the document linked to them; `copy_links` then edits the session's document with that result,
 * while `package` saves the relinked copy and leaves the session's document as it was. Files are
 * written through an `OutputRoot`, and a name held on disk by a different file is passed over for
 * the next free one. The order matters in `package`: links come before the saved document, the
 * IDML and the PDF, which are made from the relinked copy, and the report comes last because it
 * tells how the other steps went.
 */
#include "engine/cmd/package/package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <system_error>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/json.h"
#include "base/utf8.h"
#include "compose/cache.h"
#include "compose/composed.h"
#include "compose/table.h"
#include "engine/cmd/export/formats.h"
#include "engine/cmd/export/pdf.h"
#include "engine/cmd/file/bytes.h"
#include "engine/cmd/interchange/interchange.h"
#include "engine/cmd/links/links.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/io.h"
#include "engine/session.h"
#include "fonts/db.h"

namespace vt::engine::cmd::package {
namespace {

namespace json = base::json;
// The two names serve both as the registered command names in `specs` and as the command name
// handed to `need_path`, so changing one here changes both uses.
constexpr std::string_view k_package = "file.package";
constexpr std::string_view k_copy_to = "links.copyTo";
// Limits the recursion of `drawn_faces`. A story starts at depth 0, so tables and notes nested 16
// levels down are still read and a 17th level is passed over.
constexpr std::uint32_t k_max_depth = 16;
// 1 MiB. It bounds one `copy_file_range` call and sizes the fallback buffer of `copy_into`;
// `same_contents` allocates two buffers of this size.
constexpr std::size_t k_copy_chunk = 1 << 20;

// The path as text for reports, JSON and links. Invalid UTF-8 is replaced, so for a name holding
// such bytes the text differs from the bytes on disk.
std::string text_of(const fs::path& path) { return base::utf8::sanitize(path.native()); }

/// Both exist and are one file (same device and inode: a hard link or a path through a symbolic
/// link counts).
bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // The overload with an error code doesn't throw on filesystem errors; a missing path or a failed
  // lookup counts as "not the same file".
  return fs::equivalent(a, b, ec) && !ec;
}

/// The file holds exactly `bytes` (read no further than their length and one byte more).
bool holds_bytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
  auto held = io::read_capped(path, bytes.size());
  // A file that can't be read counts as different, which makes `write_links` choose another name
  // rather than take the file for its own copy.
  return held && std::ranges::equal(*held, bytes);
}

// The string under `key`, or an empty one when the key is absent or holds another type, so an odd
// row leaves a gap in the report instead of ending the command.
std::string json_text(const json::Value& row, std::string_view key) {
  const json::Value* v = member(row, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

// Only a JSON boolean true counts: an absent key, the number 1 or the string "true" all give
// false.
bool json_true(const json::Value& row, std::string_view key) {
  const json::Value* v = member(row, key);
  return v && v->is_boolean() && v->get<bool>();
}

// Looks at the text after the last dot only, in any ASCII case: "Foo.TTF" passes, "Foo.ttf.bak"
// and "Foo" don't.
bool has_font_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string ext = base::ascii_lowered(name.substr(dot + 1));
  return ext == "ttf" || ext == "otf" || ext == "ttc" || ext == "otc";
}

// Picks an extension from the first four bytes of the font data; `copy_font` uses it when the file
// name has no font extension. Data shorter than four bytes, or with another signature, gives
// nothing.
std::optional<std::string_view> signature_extension(std::span<const std::byte> data) {
  if (data.size() < 4) return std::nullopt;
  const std::string_view head(reinterpret_cast<const char*>(data.data()), 4);
  // The explicit length 4 is needed because the signature begins with a NUL byte, where a view
  // made from the bare literal would end.
  if (head == "true" || head == std::string_view("\x00\x01\x00\x00", 4)) return "ttf";
  if (head == "ttcf") return "ttc";
  if (head == "OTTO") return "otf";
  return std::nullopt;
}

/// The source copied into the temporary file, in-kernel where the filesystems allow.
std::expected<void, EngineError> copy_into(int from, int to, const fs::path& destination) {
  bool kernel = true;
  std::vector<char> buffer;
  for (;;) {
    if (kernel) {
      // Null offsets make the call advance both descriptors' own file positions. If a later call
      // falls back to `read` and `write`, these go on exactly where the kernel copy stopped, with
      // nothing repeated or lost.
      const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, k_copy_chunk, 0);
      if (n > 0) continue;
      if (n == 0) return {};
      if (errno == EINTR) continue;
      // These four codes mean that this pair of files or this kernel can't do the in-kernel copy,
      // so the plain loop takes over. Other errors, such as a full disk, end the copy.
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return std::unexpected(path_error(destination, std::generic_category().message(errno)));
      kernel = false;
      // The buffer gets its size only here, so a copy done wholly in the kernel allocates none.
      // `read` needs it non-empty, since a zero-length read would look like the end of the file.
      buffer.resize(k_copy_chunk);
    }
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n == 0) return {};
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(path_error(destination, std::generic_category().message(errno)));
    }
    // `write` may accept fewer bytes than offered. With n = 1000 and a first write of 600, the
    // next round offers the 400 bytes from offset 600.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(path_error(destination, std::generic_category().message(errno)));
      }
      done += w;
    }
  }
}

/// Both are regular files of the same bytes, read side by side a chunk at a time.
bool same_contents(const fs::path& a, const fs::path& b) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path names a FIFO; the
  // regular-file test below then rejects it.
  Fd fa(::open(a.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  Fd fb(::open(b.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat sa {}, sb {};
  if (!fa.is_open() || !fb.is_open() || ::fstat(fa.fd(), &sa) != 0 || ::fstat(fb.fd(), &sb) != 0) return false;
  // Unequal sizes settle the answer before any content is read or any buffer allocated.
  if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size) return false;
  std::vector<char> ba(k_copy_chunk), bb(k_copy_chunk);
  // Fills the whole buffer unless the file ends first. Single reads may come back short at
  // different points in the two files, and the chunks compared below would then not line up.
  const auto fill = [](int fd, std::vector<char>& buffer) -> ssize_t {
    std::size_t got = 0;
    while (got < buffer.size()) {
      const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
  };
  for (;;) {
    const ssize_t na = fill(fa.fd(), ba);
    const ssize_t nb = fill(fb.fd(), bb);
    // Testing `na` alone for failure is enough: if only `nb` is -1, the two counts differ.
    // Differing counts also catch a file that changed length after the size check.
    if (na < 0 || na != nb) return false;
    // Both files ended together with every earlier chunk equal. Two files of 2.5 MiB take rounds
    // of 1, 1 and 0.5 MiB, then one of 0 that returns true; two empty files return true at once.
    if (na == 0) return true;
    if (!std::equal(ba.begin(), ba.begin() + na, bb.begin())) return false;
  }
}

// What `font_destination` decided. `write` is false when the file at `path` already is the font or
// has the same bytes, and the caller then copies nothing but still lists the file.
struct FontDestination {
  fs::path path;
  bool write = true;
  // The name the run gave it was held by another file.
  bool displaced = false;
};

/// Where the font file goes in the fonts folder: its own name, or the next free one when the folder
/// holds another file of that name (an earlier package's copy of the very bytes is taken as it is).
std::expected<FontDestination, EngineError> font_destination(const OutputRoot& root, const fs::path& source,
                                                             const fs::path& fonts_dir, const std::string& name,
                                                             std::vector<std::string>& taken) {
  // 7.
  if (auto ok = root.validate_directory(fonts_dir); !ok) return std::unexpected(std::move(ok.error()));
  // `unique_name` adds each name it gives to `taken`, so every round tries a new one. If "A.ttf"
  // on disk holds another font, the second round tries "A 2.ttf" with `displaced` true. If "A.ttf"
  // is merely in `taken` from this run, the first round already tries "A 2.ttf" and `displaced`
  // stays false.
  for (bool displaced = false;; displaced = true) {
    fs::path destination = fonts_dir / unique_name(name, taken);
    auto exists = root.validate_file_entry(destination);
    if (!exists) return std::unexpected(std::move(exists.error()));
    if (!*exists) return FontDestination{std::move(destination), true, displaced};
    // 8.
    if (same_file(destination, source) || same_contents(destination, source))
      return FontDestination{std::move(destination), false, displaced};
  }
}

std::expected<void, EngineError> copy_font_file(const OutputRoot& root, const fs::path& source,
                                                const fs::path& destination) {
  // Opened without blocking, so a FIFO at the source can't hang the command. The checks below use
  // this descriptor, so they apply to the same file that is then copied, even if the path is
  // replaced meanwhile.
  Fd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!from.is_open()) return std::unexpected(path_error(source, std::generic_category().message(errno)));
  struct stat st {};
  if (::fstat(from.fd(), &st) != 0) return std::unexpected(path_error(source, std::generic_category().message(errno)));
  if (!S_ISREG(st.st_mode)) return std::unexpected(path_error(source, "output path is not a regular file"));
  // The mask drops the file-type bits and keeps the permission bits, so the copy gets the mode of
  // the source.
  auto temp = root.temporary_file(destination, true, st.st_mode & 07777);
  if (!temp) return std::unexpected(std::move(temp.error()));
  // On failure `temp` goes out of scope without having been placed, and its destructor removes the
  // partial file; `destination` is reached only through `place`.
  if (auto copied = copy_into(from.fd(), temp->fd(), destination); !copied) return copied;
  return root.place(*temp, destination);
}

/// The name a file of the package folder is written under: `wanted`, or the next free name when the
/// folder already holds a file of it. This run writes each of these names once, so whatever is
/// there is somebody else's (an earlier package, the user's own file) and must not be replaced.
std::expected<fs::path, EngineError> free_path(const OutputRoot& root, const fs::path& wanted,
                                              std::vector<std::string>& taken, std::vector<RenamedLink>& renamed) {
  const std::string name = wanted.filename().string();
  for (;;) {
    // Each name tried stays in `taken`, so the loop moves on past existing files: with
    // "Report.pdf" on disk the second round tries "Report 2.pdf".
    fs::path candidate = wanted.parent_path() / unique_name(name, taken);
    auto exists = root.validate_file_entry(candidate);
    if (!exists) return std::unexpected(std::move(exists.error()));
    if (*exists) continue;
    // Compares with the wanted path, so a name changed because this run had already taken it is
    // reported too, not just one held by a file on disk.
    if (candidate != wanted) renamed.push_back({name, candidate.filename().string()});
    return candidate;
  }
}

}  // namespace

// Writes the stored bytes of the used assets into `target` and returns a relinked copy of
// `document`, with the files and renames. Without `ids` all used assets are taken; an empty set
// takes none. `prefix` chooses the form of the new links. The first error ends the run, and files
// placed before it stay on disk.
std::expected<WrittenLinks, EngineError> write_links(const OutputRoot& root, const doc::Document& document,
                                                     const std::optional<fs::path>& document_path,
                                                     const fs::path& target,
                                                     const std::optional<std::set<doc::AssetId>>& ids,
                                                     const std::optional<std::string>& prefix) {
  // 1. and 2.
  if (auto ok = root.validate_directory(target); !ok) return std::unexpected(std::move(ok.error()));
  // Assets that the loop below passes over keep the link they had, since this starts as a full
  // copy.
  WrittenLinks out{document, {}, {}};
  std::vector<std::string> taken;
  doc::AssetMap& assets = out.relinked.assets.make_mut();
  // Links whose originals lie in the target keep them, by their own names, and link to them there:
  // their bytes may be newer than the stored ones, and no other asset's copy may take their place.
  std::map<doc::AssetId, std::string> originals;
  for (const auto& [id, asset] : *document.assets) {
    if (!asset->link) continue;
    auto linked = links::resolved(*asset->link, document_path);
    // The parent folder is compared by identity, not by spelling, so another route to the same
    // folder matches. That needs `target` to exist, which `validate_directory` above has seen to.
    if (!linked || !io::is_file(*linked) || !same_file(linked->parent_path(), target)) continue;
    originals.emplace(id, text_of(linked->filename()));
  }
  // 3.
  for (const doc::AssetId id : document.used_assets()) {
    if (ids && !ids->contains(id)) continue;
    const auto found = document.assets->find(id);
    // An asset without stored bytes has nothing to write, so it is neither copied nor relinked.
    if (found == document.assets->end() || !found->second->has_bytes()) continue;
    const doc::Asset& asset = *found->second;
    const auto original = originals.find(id);
    // The link's last piece gives the name, or the asset's own name when it has no link:
    // "/photos/map.png" gives "map.png". When nothing usable is left, an asset with id 7 becomes
    // "asset-7".
    const std::string wanted =
        safe_component(asset.link ? *asset.link : asset.name, fmt::format("asset-{}", id.value));
    std::string name;
    fs::path destination;
    bool write = true;
    if (original != originals.end()) {
      name = original->second;
      // Reserves the original's name, so that `unique_name` gives later copies a different one.
      taken.push_back(name);
      destination = target / name;
      // Nothing will be written here; the call matters for its error, which refuses a link, folder
      // or device at that name.
      auto exists = root.validate_file_entry(destination);
      if (!exists) return std::unexpected(std::move(exists.error()));
      write = false;
    } else {
      // A file there that this run did not write is somebody's (another link's original, an
      // earlier package's copy of other bytes): the copy takes the next free name instead.
      for (bool displaced = false;; displaced = true) {
        // If "map.png" on disk holds other bytes, the next round gives "map 2.png" and the rename
        // is recorded. A file that already holds these bytes is taken as the copy, with `write`
        // false.
        name = unique_name(wanted, taken);
        destination = target / name;
        auto exists = root.validate_file_entry(destination);
        if (!exists) return std::unexpected(std::move(exists.error()));
        if (*exists && !holds_bytes(destination, *asset.bytes)) continue;
        write = !*exists;
        if (displaced) out.renamed.push_back({wanted, name});
        break;
      }
    }
    if (write)
      if (auto w = root.write(destination, *asset.bytes); !w) return std::unexpected(std::move(w.error()));
    doc::Asset relinked = asset;
    // With the prefix "Links" and the name "map 2.png" the link becomes "Links/map 2.png", free of
    // any absolute folder; without a prefix it is the destination path.
    relinked.link = prefix ? fmt::format("{}/{}", *prefix, name) : text_of(destination);
    assets.insert_or_assign(id, base::Shared<doc::Asset>(std::move(relinked)));
    // Copies found already in place with equal bytes are listed too. Originals are left out,
    // because the run made no copy of them.
    if (original == originals.end()) out.written.push_back(destination);
  }
  return out;
}

// Copies one face's font file and returns the note that ends its report line, empty when the file
// is in the folder. Failures come back as text, so a font that can't be copied doesn't stop the
// package. The lists are shared by all calls of one run.
std::string copy_font(const OutputRoot& root, const vt::fonts::FontFace& face, const fs::path& fonts_dir,
                      std::vector<fs::path>& copied, std::vector<std::string>& taken, std::vector<fs::path>& written,
                      std::vector<RenamedLink>& renamed) {
  using Kind = vt::fonts::FontSourceKind;
  // 1.
  if (face.source().kind == Kind::built_in) return " \u2014 included with Pellam Layout";
  // The source path is used only after built-in and in-memory faces have been turned away here.
  if (face.source().kind == Kind::memory) return " \u2014 not copied: no font file";
  // 2.
  if (face.restricted_licence()) return " \u2014 not copied: its licence doesn't allow it";
  // 3.
  const fs::path& source = face.source().path;
  // Several faces may come from one file, such as a collection; the first call copies it and later
  // ones return an empty note. A source enters `copied` only on success, so after a failure the
  // next face from that file tries again.
  if (std::ranges::find(copied, source) != copied.end()) return "";
  // 4. and 5.
  std::string name = safe_component(text_of(source.filename()), "font");
  if (!has_font_extension(name))
    if (const auto ext = signature_extension(face.data())) {
      // Leading dots are dropped before the extension is added: "Foo" with an "OTTO" signature
      // becomes "Foo.otf", ".foo" becomes "foo.otf", and a name of dots alone becomes "font.otf".
      const std::size_t lead = name.find_first_not_of('.');
      name = fmt::format("{}.{}", lead == std::string::npos ? std::string("font") : name.substr(lead), *ext);
    }
  // 6. to 8.
  auto destination = font_destination(root, source, fonts_dir, name, taken);
  if (!destination) return fmt::format(" \u2014 not copied: {}", destination.error().text());
  if (destination->write)
    if (auto done = copy_font_file(root, source, destination->path); !done)
      return fmt::format(" \u2014 not copied: {}", done.error().text());
  // 9.
  copied.push_back(source);
  // Reached also when an equal file was already there, so the package's file list names it
  // although nothing was copied.
  written.push_back(destination->path);
  if (destination->displaced) renamed.push_back({name, text_of(destination->path.filename())});
  return "";
}

// Adds to `faces` each face that placed glyphs use, once and in the order first met, going into
// table cells and notes through their own compositions. Cells and notes without a composition are
// passed over.
void drawn_faces(const compose::ComposedStory& composition, std::uint32_t depth, std::vector<vt::fonts::FaceRef>& faces) {
  if (depth > k_max_depth) return;
  for (const compose::FrameText& frame : composition.frames) {
    for (const compose::Line& line : frame.lines)
      for (const compose::PlacedGlyph& glyph : line.glyphs)
        if (std::ranges::find(faces, glyph.face) == faces.end()) faces.push_back(glyph.face);
    for (const compose::TableFrag& table : frame.tables)
      for (const auto& cell : table.cells)
        if (cell.composition) drawn_faces(*cell.composition, depth + 1, faces);
    for (const compose::PlacedNote& note : frame.notes)
      if (note.composition) drawn_faces(*note.composition, depth + 1, faces);
  }
}

// Copies the placed files to a folder and relinks the session's document to them. All files are
// written before the document is edited, so an error while writing leaves its links unchanged.
CmdResult copy_links(Session& session, const json::Value& params) {
  // 1. A relative folder is made absolute here, so that the stored links name what was written.
  const auto dir_text = need_path(params, k_copy_to, "dir");
  if (!dir_text) return std::unexpected(dir_text.error());
  std::error_code ec;
  const fs::path dir = fs::absolute(fs::path(*dir_text), ec);
  if (ec) return std::unexpected(path_error(*dir_text, ec.message()));
  // 2.
  std::optional<std::set<doc::AssetId>> ids;
  if (auto listed = ids_param(params, "assets")) {
    // Creates the set even if the list turns out empty: an empty set selects no asset, while no
    // set at all selects every used one.
    ids.emplace();
    for (const doc::ItemId id : *listed) ids->insert(doc::AssetId{id.value});
  }
  // 3. and 4.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  auto root = OutputRoot::make(dir);
  if (!root) return std::unexpected(std::move(root.error()));
  // 5.
  auto links = write_links(*root, *(*state)->doc, (*state)->path, dir, ids, std::nullopt);
  if (!links) return std::unexpected(std::move(links.error()));
  // 6.
  const base::Shared<doc::AssetMap> assets = links->relinked.assets;
  // Only the asset map is replaced; the rest of the document is left alone by this edit.
  auto done = session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    d.assets = assets;
    return json::Value(nullptr);
  });
  if (!done) return done;
  // 7.
  json::Value renamed = json::Value::array();
  for (const RenamedLink& r : links->renamed) renamed.push_back(json::Value{{"name", r.wanted}, {"path", text_of(dir / r.name)}});
  // "copied" also counts files that were already there with equal bytes, but not originals lying
  // in the folder. "renamed" holds only the names displaced by a different file on disk.
  return json::Value{{"copied", links->written.size()}, {"renamed", std::move(renamed)}};
}

// Builds the package folder step by step. Errors in the links, the document or the report end the
// command, and what was written before stays; failed font copies, and failures to make or write
// the IDML or PDF, become lines of the report.
CmdResult package(Session& session, const json::Value& params) {
  // 1.
  const auto dir_text = need_path(params, k_package, "dir");
  if (!dir_text) return std::unexpected(dir_text.error());
  const fs::path dir(*dir_text);
  // 2. and 3.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const std::string title = (*state)->doc->title;
  const std::string name = safe_component(title, "Untitled");
  // Worked out before `OutputRoot::make`, so that a refused name, or a clash with the open
  // document, ends the command before the folder is created.
  auto document_file = package_output_path(dir, name, "vellumtrove");
  if (!document_file) return std::unexpected(std::move(document_file.error()));
  // Writing the package copy over the open document's own file would replace it outside Save.
  if ((*state)->path && same_file(*document_file, *(*state)->path))
    return std::unexpected(EngineError::message("the package would replace the open document"));
  auto root = OutputRoot::make(dir);
  if (!root) return std::unexpected(std::move(root.error()));
  // 4.
  auto font_rows = session.execute("font.list", json::Value::object());
  if (!font_rows) return font_rows;
  auto link_rows = session.execute("links.list", json::Value::object());
  if (!link_rows) return link_rows;
  auto preflight = session.execute("preflight.run", json::Value::object());
  // A failed preflight doesn't end the command, unlike the two lists above: the checks become null
  // and the report goes without them.
  const json::Value checks = preflight ? std::move(*preflight) : json::Value(nullptr);
  // 5. The state may have changed under the commands above; take it afresh.
  state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // Holds this one state for the remaining steps, so links, fonts and compositions all come from
  // the same document.
  const base::Shared<doc::Document> current = (*state)->doc;
  const std::optional<fs::path> current_path = (*state)->path;
  auto links_dir = root->child("Links");
  if (!links_dir) return std::unexpected(std::move(links_dir.error()));
  auto links = write_links(*root, *current, current_path, *links_dir, std::nullopt, std::string("Links"));
  if (!links) return std::unexpected(std::move(links.error()));
  // 6.
  auto saved = file::bytes::to_bytes(links->relinked);
  if (!saved) return std::unexpected(std::move(saved.error()));
  // Shared by the document, IDML, PDF and report names, so that no two of these files can be given
  // the same name in one run.
  std::vector<std::string> top_taken;
  std::vector<RenamedLink> top_renamed;
  // `package_output_path` gives the wanted name, this the one used: with "Report.vellumtrove" on
  // disk from an earlier package, the document goes to "Report 2.vellumtrove".
  auto document_free = free_path(*root, *document_file, top_taken, top_renamed);
  if (!document_free) return std::unexpected(std::move(document_free.error()));
  if (auto w = root->write(*document_free, *saved); !w) return std::unexpected(std::move(w.error()));
  std::vector<fs::path> files{*document_free};
  files.insert(files.end(), links->written.begin(), links->written.end());
  // 7.
  auto fonts_dir = root->child("Document Fonts");
  if (!fonts_dir) return std::unexpected(std::move(fonts_dir.error()));
  const vt::fonts::ScopedFonts view = vt::fonts::FontDb::global().scoped(current->font_scope);
  // `copied` and `taken` serve both font passes, the listed fonts here and the fallback fonts
  // below, so a file used by both is copied once and names don't collide between them.
  std::vector<fs::path> copied;
  std::vector<std::string> taken;
  std::vector<RenamedLink> fonts_renamed;
  std::vector<std::uint32_t> listed;
  std::string font_lines;
  if (font_rows->is_array())
    for (const json::Value& row : *font_rows) {
      const std::string family = json_text(row, "family");
      const std::string style = json_text(row, "style");
      const vt::fonts::SharedFace face = view.face(family, style);
      if (face) listed.push_back(face->id());
      std::string note;
      // The missing flags win over a face that was found: such a row is marked and nothing is
      // copied for it.
      if (json_true(row, "missing") || json_true(row, "styleMissing"))
        note = " \u2014 MISSING";
      else if (face)
        note = copy_font(*root, *face, *fonts_dir, copied, taken, files, fonts_renamed);
      font_lines += fmt::format("  {} {}{}\n", family, style, note);
    }
  // 8.
  std::unique_ptr<compose::cache::Cache> own_cache;
  // The PDF step below prints with this same cache.
  compose::cache::Cache& cache = export_::formats::cache_of(session, own_cache);
  std::vector<vt::fonts::FaceRef> drawn;
  for (const auto& [id, story] : *current->stories)
    if (const compose::SharedComposition c = cache.get(*current, id, compose::cache::ShownOn::none())) drawn_faces(*c, 0, drawn);
  // Taking out the faces of the font list leaves those that the composed text draws with but the
  // list doesn't name: the fallback fonts.
  std::erase_if(drawn, [&](vt::fonts::FaceRef f) { return std::ranges::find(listed, f->id()) != listed.end(); });
  // Sorted by family, then style, so the report doesn't depend on the order in which the stories
  // met the faces; faces equal in both keep that order.
  std::ranges::stable_sort(drawn, [](vt::fonts::FaceRef a, vt::fonts::FaceRef b) {
    return std::tie(a->family(), a->style()) < std::tie(b->family(), b->style());
  });
  std::string fallback_lines;
  for (const vt::fonts::FaceRef f : drawn)
    fallback_lines +=
        fmt::format("  {} {}{}\n", f->family(), f->style(), copy_font(*root, *f, *fonts_dir, copied, taken, files, fonts_renamed));
  // 9. The IDML and PDF copies are extras: a failure is reported, the package stands.
  std::string skipped;
  bool layer_note = false;
  // On by default: only a boolean false turns the IDML copy off, so an absent key, null or the
  // string "false" still makes one.
  if (const json::Value* idml = member(params, "idml"); !(idml && idml->is_boolean() && !idml->get<bool>())) {
    auto idml_file = package_output_path(dir, name, "idml");
    if (!idml_file) return std::unexpected(std::move(idml_file.error()));
    IdmlExportOptions options;
    options.embed_images = false;
    // The export function may be unset; its place is then taken by an error, which ends up in the
    // report as a skipped copy.
    auto bytes = session.seams().export_idml_with
                     ? session.seams().export_idml_with(links->relinked, options)
                     : std::expected<doc::Bytes, std::string>(std::unexpected("not built yet: IDML export"));
    std::vector<RenamedLink> renamed;
    // The default value in the failure case is only a filler; the chain below tests `bytes` first
    // and never reads it. `renamed` is local so that a rename reaches the report only once the
    // file is really written.
    auto idml_free = bytes ? free_path(*root, *idml_file, top_taken, renamed) : std::expected<fs::path, EngineError>();
    if (!bytes) {
      skipped += fmt::format("\nIDML copy skipped: {}\n", bytes.error());
    } else if (!idml_free) {
      skipped += fmt::format("\nIDML copy skipped: {}\n", idml_free.error().text());
    } else if (auto w = root->write(*idml_free, *bytes); !w) {
      skipped += fmt::format("\nIDML copy skipped: {}\n", w.error().text());
    } else {
      files.push_back(*idml_free);
      top_renamed.insert(top_renamed.end(), renamed.begin(), renamed.end());
      layer_note = interchange::has_applicable_pdf_layer_overrides(links->relinked);
    }
  }
  // 10.
  if (json_true(params, "pdf")) {
    auto pdf_file = package_output_path(dir, name, "pdf");
    if (!pdf_file) return std::unexpected(std::move(pdf_file.error()));
    const doc::Document boxed = export_::pdf::with_pdf_boxes(links->relinked);
    const std::size_t count = boxed.page_count();
    // The page count is capped rather than cast straight, because a count above 32 bits would
    // otherwise wrap to a small number.
    auto options = export_::pdf::options(json::Value::object(), count > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(count));
    auto pdf = options ? export_::pdf::print_pdf(boxed, cache, *options, std::nullopt)
                       : std::expected<vt::pdf::ExportReport, EngineError>(std::unexpected(options.error()));
    std::vector<RenamedLink> renamed;
    // Handled as for the IDML copy: a failed print, name search or write adds a "skipped" line,
    // and the rename is reported only after a successful write.
    auto pdf_free = pdf ? free_path(*root, *pdf_file, top_taken, renamed) : std::expected<fs::path, EngineError>();
    if (!pdf) {
      skipped += fmt::format("\nPDF copy skipped: {}\n", pdf.error().text());
    } else if (!pdf_free) {
      skipped += fmt::format("\nPDF copy skipped: {}\n", pdf_free.error().text());
    } else if (auto w = root->write(*pdf_free, pdf->pdf); !w) {
      skipped += fmt::format("\nPDF copy skipped: {}\n", w.error().text());
    } else {
      files.push_back(*pdf_free);
      top_renamed.insert(top_renamed.end(), renamed.begin(), renamed.end());
    }
  }
  // 11. The report's own name is taken first, so that the report can say where it went.
  auto instructions_file = free_path(*root, dir / "Instructions.txt", top_taken, top_renamed);
  if (!instructions_file) return std::unexpected(std::move(instructions_file.error()));
  std::string report = fmt::format("Package report: {}\n\n", title);
  const std::string instructions = json_text(params, "instructions");
  // Empty text counts as blank too, since `all_of` holds for an empty range. The parameter is an
  // unsigned char because `isspace` is undefined for negative values, which bytes above 127 would
  // be where char is signed.
  const bool blank = std::ranges::all_of(instructions, [](unsigned char c) { return std::isspace(c) != 0; });
  if (!blank) report += fmt::format("Instructions\n{}\n\n", instructions);
  report += "Fonts\n" + font_lines;
  if (!fallback_lines.empty()) report += "\nFallback fonts (for characters the fonts above lack)\n" + fallback_lines;
  report += "\nLinks\n";
  if (link_rows->is_array())
    for (const json::Value& row : *link_rows)
      report += fmt::format("  {} ({})\n", json_text(row, "name"), json_text(row, "status"));
  // One heading covers the three lists. Each line gives the wanted name and the place used, as in
  // "map.png → Links/map 2.png"; files at the top level have no folder in front.
  if (!links->renamed.empty() || !fonts_renamed.empty() || !top_renamed.empty()) {
    report += "\nCopied under another name (the folder already held a different file of that name)\n";
    for (const RenamedLink& r : links->renamed) report += fmt::format("  {} \u2192 Links/{}\n", r.wanted, r.name);
    for (const RenamedLink& r : fonts_renamed)
      report += fmt::format("  {} \u2192 Document Fonts/{}\n", r.wanted, r.name);
    for (const RenamedLink& r : top_renamed) report += fmt::format("  {} \u2192 {}\n", r.wanted, r.name);
  }
  if (layer_note)
    report +=
        "\nPlaced PDF layers\nThe IDML copy links the placed PDFs, so it shows their file defaults. The Pellam Layout "
        "document keeps each placement's Object Layer Options choice.\n";
  report += skipped;
  if (const json::Value* issues = member(checks, "issues"); issues && issues->is_array()) {
    report += fmt::format("\nPreflight: {} issue(s)\n", issues->size());
    for (const json::Value& issue : *issues) report += fmt::format("  {}\n", json_text(issue, "message"));
  }
  // A view into `report`, which must stay unchanged until the write is done; it is moved into the
  // result only afterwards.
  const std::string_view report_view = report;
  if (auto w = root->write(*instructions_file, std::span(reinterpret_cast<const std::uint8_t*>(report_view.data()), report_view.size()));
      !w)
    return std::unexpected(std::move(w.error()));
  files.push_back(*instructions_file);
  // 12.
  json::Value listed_files = json::Value::array();
  for (const fs::path& f : files) listed_files.push_back(text_of(f));
  json::Value out{{"files", std::move(listed_files)}, {"report", std::move(report)}};
  put_path(out, "dir", *dir_text);
  return out;
}

// Registers both commands; the parameter texts state the defaults that the handlers apply, so a
// change to a default in `package` or `copy_links` belongs here as well.
std::vector<CommandSpec> specs() {
  constexpr auto none = std::nullopt;
  return {
      row(none, k_package, "Package\u2026", {"File"},
          "{dir: folder to create, dirBytes?: base64 of a folder name that is not UTF-8, idml?: true, pdf?: false, "
          "instructions?: text} \u2014 the document (its placed files relinked to Links/), Links/, the font files that "
          "draw its text in Document Fonts/ (fallback fonts included; unless their licence restricts it), an IDML copy "
          "(linking the files in Links/, nothing embedded), an optional PDF and a report \u2192 {dir, files, report}",
          has_doc, package, true, false),
      row(none, k_copy_to, "Copy Link(s) To\u2026", {},
          "{dir, dirBytes?, assets?: [asset ids] (default: all)} \u2014 write the placed files to `dir` and relink to "
          "the copies \u2192 {copied}",
          has_doc, copy_links, true, true),
  };
}

}  // namespace vt::engine::cmd::package
