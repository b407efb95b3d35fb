/*
 * Lists font folders and files through fontconfig, and reads the few names the catalogue needs
 * straight from font files. The fontconfig queries hold a counted reference to the current
 * configuration, or build a private one from a given file, and copy what they need before freeing
 * the lists. The reading half opens a file through FontFile, finds each face's table directory and
 * rebuilds a small font from a few size-capped tables to ask for names and group. Failures become
 * empty lists or missing values, except in FontFile::open, read_all and read_file_bytes, which
 * return an error code.
 */
#include "fonts/system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "base/ascii.h"
#include "base/kept_for_good.h"
#include "base/read_to_end.h"
#include "fonts/limits.h"
#include "fonts/names.h"
#include "fonts/sfnt.h"
#include "fonts/system_internal.h"

namespace vt::fonts {

namespace fs = std::filesystem;

namespace {

// FcConfigDestroy gives up one reference and frees the configuration with the last. The same
// deleter therefore suits both a configuration created here and one obtained from
// FcConfigReference.
struct ConfigRelease {
  void operator()(FcConfig* c) const noexcept { FcConfigDestroy(c); }
};
using ConfigPtr = std::unique_ptr<FcConfig, ConfigRelease>;

// A configuration read from one file only; it never touches the process's current configuration.
ConfigPtr load_config(const fs::path& conf) {
  ConfigPtr config(FcConfigCreate());
  if (!config) return nullptr;
  const auto* file = reinterpret_cast<const FcChar8*>(conf.c_str());
  // Parsing must come first, because it supplies the folders that FcConfigBuildFonts then scans.
  // FcTrue makes a missing file a failure. On either failure `config` releases the half-built
  // configuration.
  if (!FcConfigParseAndLoad(config.get(), file, FcTrue) || !FcConfigBuildFonts(config.get())) return nullptr;
  return config;
}

// The configuration's font folders. FcConfigGetConfigDirs lists the folders of configuration files,
// not of fonts; FcConfigGetFontDirs lists the font folders with every sub-folder it has seen, and the
// scan descends by itself, so folders inside another listed folder are dropped.
std::vector<fs::path> dirs_of(FcConfig* config) {
  // The strings belong to fontconfig's list, so they are copied into paths before FcStrListDone.
  std::vector<fs::path> all;
  FcStrList* list = FcConfigGetFontDirs(config);
  if (!list) return all;
  while (FcChar8* dir = FcStrListNext(list)) all.emplace_back(reinterpret_cast<const char*>(dir));
  FcStrListDone(list);
  auto inside = [](const fs::path& dir, const fs::path& root) {
    // Compares whole path components, not characters: /usr/share/fonts/truetype is inside
    // /usr/share/fonts, but /usr/share/fonts2 is not. Something of `dir` must be left over, so
    // equal paths are not inside each other and a folder does not drop itself.
    auto [d, r] = std::mismatch(dir.begin(), dir.end(), root.begin(), root.end());
    return r == root.end() && d != dir.end();
  };
  std::vector<fs::path> out;
  for (const auto& dir : all) {
    if (std::none_of(all.begin(), all.end(), [&](const fs::path& root) { return inside(dir, root); })) {
      out.push_back(dir);
    }
  }
  return out;
}

// An empty pattern matches every font of the configuration. The set, the object set and the
// pattern are freed by hand, so an early return added between here and the end would leak them.
std::vector<fs::path> files_of(FcConfig* config) {
  std::vector<fs::path> out;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* set = (pattern && objects) ? FcFontList(config, pattern, objects) : nullptr;
  if (set) {
    // Listing with FC_FILE alone gives one pattern per file, but a file may still repeat
    // across configured folders reached twice.
    std::set<std::string> seen;
    // The limit counts distinct paths already kept, not patterns looked at, so repeats don't use
    // it up.
    for (int i = 0; i < set->nfont && out.size() < k_max_system_font_files; ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
      std::string path(reinterpret_cast<const char*>(file));
      if (seen.insert(path).second) out.emplace_back(std::move(path));
    }
    FcFontSetDestroy(set);
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return out;
}

// One 16-byte entry of the table directory, without the checksum at byte 4. The offset counts from
// the start of the file, also for a face inside a collection.
struct TableRecord {
  std::uint32_t tag = 0;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

constexpr std::uint32_t k_name = sfnt::make_tag("name");
constexpr std::uint32_t k_os2 = sfnt::make_tag("OS/2");
constexpr std::uint32_t k_meta = sfnt::make_tag("meta");
constexpr std::uint32_t k_cmap = sfnt::make_tag("cmap");

// The probe font of the tables read so far, opened without the tables a loaded face needs.
std::optional<FontTables> probe_font(const std::vector<group::TableBytes>& tables) {
  // The tables are joined into a new font in memory, so the probe font has its own bytes and
  // doesn't depend on the file.
  auto bytes = group::sfnt(tables);
  if (!bytes) return std::nullopt;
  return FontTables::open_partial(FontData::shared(std::make_shared<const std::vector<std::byte>>(std::move(*bytes))));
}

// Reads one face whose table directory starts at byte `directory`: 0 for a plain font, an offset
// from the header for a collection. None means the face is left out of the catalogue.
std::optional<ScannedFace> read_face(const FontFile& in, std::uint32_t directory) {
  // a. The table directory.
  auto header = in.read_at(directory, 12);
  if (!header) return std::nullopt;
  const std::uint16_t count = sfnt::Reader(*header).u16(4).value_or(0);
  // The records follow the 12-byte header: 10 tables in a plain font are 160 bytes from byte 12.
  // The count has 16 bits, so at most 1,048,560 bytes are asked for.
  auto records_bytes = in.read_at(std::uint64_t(directory) + 12, std::uint64_t(count) * 16);
  // A count of 0 reads successfully as an empty buffer, so the size is tested as well.
  if (!records_bytes || records_bytes->size() < 16) return std::nullopt;
  std::vector<TableRecord> records;
  const sfnt::Reader dir(*records_bytes);
  for (std::size_t at = 0; at + 16 <= dir.size(); at += 16) {
    // The dereferences rely on the loop condition, which guarantees 16 bytes from `at`.
    records.push_back({*dir.u32(at), *dir.u32(at + 8), *dir.u32(at + 12)});
  }
  // If a tag is repeated, the first record counts.
  auto first = [&](std::uint32_t tag) -> const TableRecord* {
    auto it = std::find_if(records.begin(), records.end(), [&](const TableRecord& r) { return r.tag == tag; });
    return it == records.end() ? nullptr : &*it;
  };
  // b. Faces without outlines (bitmap-only fonts) are not catalogued.
  constexpr std::array outline_tags{sfnt::make_tag("glyf"), sfnt::make_tag("CFF "), sfnt::make_tag("CFF2"),
                                    sfnt::make_tag("VARC")};
  if (std::none_of(outline_tags.begin(), outline_tags.end(), [&](std::uint32_t t) { return first(t) != nullptr; })) {
    return std::nullopt;
  }
  auto read_table = [&](std::uint32_t tag, std::uint32_t cap) -> std::optional<std::vector<std::byte>> {
    const TableRecord* r = first(tag);
    // The length comes from the file, so it is held against the cap before read_at allocates a
    // buffer of that size. A missing, oversized or cut-off table gives none.
    if (!r || r->length > cap) return std::nullopt;
    return in.read_at(r->offset, r->length);
  };
  // c, d. The name table is required; OS/2 and meta are used when small enough.
  std::vector<std::pair<std::uint32_t, std::vector<std::byte>>> held;
  auto name = read_table(k_name, k_max_catalog_name_bytes);
  if (!name) return std::nullopt;
  held.emplace_back(k_name, std::move(*name));
  for (std::uint32_t tag : {k_os2, k_meta}) {
    if (auto t = read_table(tag, k_max_catalog_small_table_bytes)) held.emplace_back(tag, std::move(*t));
  }
  auto table_list = [&] {
    std::vector<group::TableBytes> list;
    for (const auto& [tag, bytes] : held) list.push_back({tag, bytes});
    return list;
  };
  // e, f.
  auto font = probe_font(table_list());
  if (!font) return std::nullopt;
  auto names_pair = names::face_names(*font);
  if (!names_pair) return std::nullopt;
  ScannedFace face;
  face.family = std::move(names_pair->first);
  face.style = std::move(names_pair->second);
  // g. The group: declared by the tables, else probed through the character map.
  if (auto declared = group::declared_group(*font, face.family)) {
    face.group = *declared;
    face.localized = group::classify(*font, face.family).second;
  } else {
    if (auto cmap = read_table(k_cmap, k_max_catalog_cmap_bytes)) held.emplace_back(k_cmap, std::move(*cmap));
    // A missing or oversized cmap is no reason to drop the face; the probe is then made without
    // it. The names below still come from the first probe font.
    auto with_cmap = probe_font(table_list());
    if (!with_cmap) return std::nullopt;
    std::tie(face.group, face.localized) = group::classify(*with_cmap, face.family);
  }
  // h.
  constexpr std::uint16_t ps_id[] = {6};
  constexpr std::uint16_t family_ids[] = {16, 1};
  face.postscript_name = names::name(*font, ps_id);
  face.wws_names = names::wws_names(*font, face.family, face.style);
  face.family_aliases = names::aliases(*font, family_ids);
  return face;
}

}  // namespace

namespace {

// Loads fontconfig's system configuration once per process. Its parse keeps a few blocks for good
// where no pointer leads, which a leak check would lay at our door.
bool init_fontconfig() {
  // A named local, so that it is still alive while FcInit runs in the return statement.
  const base::KeptForGood kept;
  return FcInit();
}

}  // namespace

std::vector<fs::path> system_font_dirs() {
  if (!init_fontconfig()) return {};
  ConfigPtr config(FcConfigReference(nullptr));
  return config ? dirs_of(config.get()) : std::vector<fs::path>{};
}

// The order of the three calls matters: a reference taken before the update could hold the older
// configuration, and the list would miss newly installed fonts.
std::vector<fs::path> available_font_files() {
  if (!init_fontconfig()) return {};
  // Picks up fonts installed since the last call before listing.
  FcInitBringUptoDate();
  // Held by reference: another caller's rescan may replace the current configuration meanwhile.
  ConfigPtr config(FcConfigReference(nullptr));
  return config ? files_of(config.get()) : std::vector<fs::path>{};
}

// Needs no init_fontconfig, since load_config makes its own configuration. A file that can't be
// loaded gives an empty list.
std::vector<fs::path> config_font_dirs(const fs::path& conf) {
  auto config = load_config(conf);
  return config ? dirs_of(config.get()) : std::vector<fs::path>{};
}

std::vector<fs::path> config_font_files(const fs::path& conf) {
  auto config = load_config(conf);
  return config ? files_of(config.get()) : std::vector<fs::path>{};
}

// None means fontconfig gave no list; two empty sets mean it gave a list without files.
std::optional<FontFileCoverage> font_files_covering(char32_t c) {
  if (!init_fontconfig()) return std::nullopt;
  ConfigPtr config(FcConfigReference(nullptr));
  if (!config) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  // Asking for the character set too can yield several patterns for one file. The sets absorb the
  // repeats, and the file counts as covering if any of its patterns has the character.
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_CHARSET, nullptr);
  FcFontSet* set = (pattern && objects) ? FcFontList(config.get(), pattern, objects) : nullptr;
  std::optional<FontFileCoverage> out;
  if (set) {
    out.emplace();
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
      fs::path path(reinterpret_cast<const char*>(file));
      FcCharSet* chars = nullptr;
      if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) == FcResultMatch && chars &&
          FcCharSetHasChar(chars, FcChar32(c))) {
        // Copied here because the path is moved into `known` just below; each covering file is
        // thus in `known` as well, and so is a file without a character set.
        out->covering.insert(path);
      }
      out->known.insert(std::move(path));
    }
    FcFontSetDestroy(set);
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return out;
}

std::optional<InstalledFace> installed_regular_face(std::string_view family) {
  if (!init_fontconfig()) return std::nullopt;
  ConfigPtr config(FcConfigReference(nullptr));
  if (!config) return std::nullopt;
  // A string_view need not end in a null character, which FcPatternAddString requires, hence the
  // copy.
  const std::string name(family);
  FcPattern* pattern = FcPatternCreate();
  if (pattern) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_SLANT, FC_WEIGHT, FC_WIDTH, nullptr);
  FcFontSet* set = (pattern && objects) ? FcFontList(config.get(), pattern, objects) : nullptr;
  std::optional<InstalledFace> best;
  int best_distance = 0;
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* font = set->fonts[i];
      FcChar8* file = nullptr;
      // A property that can't be read as an integer leaves its variable as it is, so a face
      // without a stated weight or width counts as regular or normal, and one without a slant as
      // upright.
      int index = 0, slant = 0, weight = FC_WEIGHT_REGULAR, width = FC_WIDTH_NORMAL;
      if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
      FcPatternGetInteger(font, FC_INDEX, 0, &index);
      FcPatternGetInteger(font, FC_SLANT, 0, &slant);
      FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(font, FC_WIDTH, 0, &width);
      // Variable fonts list their named instances with the index's upper bits set.
      if (slant != FC_SLANT_ROMAN || index < 0 || index > 0xffff) continue;
      // Weights in fontconfig differ by far less than 1000, so width decides first. A bold of
      // normal width scores 200 - 80 = 120, a semi-condensed regular (100 - 87) * 1000 = 13000,
      // and the bold wins. Equal scores keep the face listed first.
      const int distance = std::abs(width - FC_WIDTH_NORMAL) * 1000 + std::abs(weight - FC_WEIGHT_REGULAR);
      if (best && distance >= best_distance) continue;
      best = InstalledFace{fs::path(reinterpret_cast<const char*>(file)), std::uint32_t(index)};
      best_distance = distance;
    }
    FcFontSetDestroy(set);
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return best;
}

// Faces that can't be read are skipped and the rest still returned, so a position in the result is
// not the face's index in the file.
std::vector<ScannedFace> file_face_names(const fs::path& path) {
  auto file = FontFile::open(path);
  if (!file) return {};
  const FontFile& in = *file;
  auto header = in.read_at(0, 12);
  if (!header) return {};
  std::vector<std::uint32_t> directories;
  const sfnt::Reader h(*header);
  if (h.u32(0) == sfnt::make_tag("ttcf")) {
    // A collection has its face count at byte 8 and one 4-byte directory offset per face from byte
    // 12; 3 faces take bytes 12 to 23. The count is capped before it sets the size of the read.
    const std::uint32_t count = std::min(*h.u32(8), k_max_catalog_collection_faces);
    auto offsets = in.read_at(12, std::uint64_t(count) * 4);
    if (!offsets) return {};
    const sfnt::Reader o(*offsets);
    for (std::uint32_t i = 0; i < count; ++i) directories.push_back(*o.u32(std::size_t(i) * 4));
  } else {
    directories.push_back(0);
  }
  std::vector<ScannedFace> out;
  for (std::uint32_t d : directories) {
    if (auto face = read_face(in, d)) out.push_back(std::move(*face));
  }
  return out;
}

// The size is essential, the time is not: if the time can't be read, the stamp is still returned
// without it, and it then differs from one that has it.
std::optional<FileStamp> file_stamp(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  FileStamp stamp{size, std::nullopt};
  const auto time = fs::last_write_time(path, ec);
  if (!ec) stamp.modified = time;
  return stamp;
}

std::vector<fs::path> unscanned_font_files(const std::vector<fs::path>& paths, std::set<fs::path>& seen) {
  std::vector<fs::path> out;
  for (const auto& path : paths) {
    std::error_code ec;
    fs::path canonical = fs::canonical(path, ec);
    if (ec || !fs::is_regular_file(canonical, ec)) continue;
    // `seen` holds canonical paths while `out` keeps the given ones. If a link and its target are
    // both listed, the first of them is returned and the second dropped. Passing the same `seen`
    // again yields nothing for those files.
    if (seen.insert(std::move(canonical)).second) out.push_back(path);
  }
  return out;
}

bool has_font_extension(const fs::path& path) {
  const std::string ext = path.extension().string();
  // The extension includes its dot, so ".TTF" has size 4 and becomes "ttf". A file named just
  // ".ttf" has no extension and is refused.
  if (ext.size() != 4) return false;
  const std::string lower = base::ascii_lowered(std::string_view(ext).substr(1));
  return lower == "ttf" || lower == "otf" || lower == "ttc" || lower == "otc";
}

std::expected<FontFile, std::error_code> FontFile::open(const fs::path& path) {
  // O_NONBLOCK keeps the open from waiting on a pipe that has no writer, and O_NOCTTY keeps a
  // terminal from becoming the process's controlling one. Both can be met because the kind of file
  // is checked only after opening.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  // From here on `file` owns the descriptor, so the returns below close it. The check uses fstat
  // on the descriptor, not the path, and so concerns the very file that was opened.
  FontFile file(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  if (!S_ISREG(st.st_mode)) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  file.size_ = std::uint64_t(st.st_size);
  return file;
}

FontFile::~FontFile() {
  // A negative `fd_` stands for an object that owns no descriptor.
  if (fd_ >= 0) ::close(fd_);
}

// Returns exactly `length` bytes or none; running into the end of the file gives none, and a
// length of 0 gives an empty buffer. The whole buffer is allocated first, so callers limit
// `length` beforehand. pread leaves the file position alone, so reads may come in any order.
std::optional<std::vector<std::byte>> FontFile::read_at(std::uint64_t offset, std::uint64_t length) const {
  std::vector<std::byte> bytes(static_cast<std::size_t>(length));
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A read may return less than asked: if 1000 of 4096 bytes from offset 100 arrive, the next
    // turn asks for 3096 from 1100.
    const ssize_t got = ::pread(fd_, bytes.data() + done, bytes.size() - done, off_t(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    done += std::size_t(got);
  }
  return bytes;
}

std::expected<std::vector<std::byte>, std::error_code> FontFile::read_all(std::uint64_t limit) const {
  // Every face made from the file keeps these bytes: a buffer grown to find the end would be kept too.
  auto bytes = base::read_to_end<std::byte>(fd_, size_, limit);
  if (!bytes) return std::unexpected(std::error_code(bytes.error(), std::generic_category()));
  return std::move(*bytes);
}

// The file is closed on return, and the error may come from opening or from reading.
std::expected<std::vector<std::byte>, std::error_code> read_file_bytes(const fs::path& path, std::uint64_t limit) {
  auto file = FontFile::open(path);
  if (!file) return std::unexpected(file.error());
  return file->read_all(limit);
}

}  // namespace vt::fonts
