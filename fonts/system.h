#pragma once
// Installed fonts without loading them: the folders to walk, the system's own list of font files
// (through fontconfig), and the few names the catalogue needs, read from each face's table
// directory and its name, OS/2, meta and (only when the group must be probed) cmap tables, each
// under a size cap. Every failure here means fewer folders, paths or records, never an error.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fonts/group.h"

namespace vt::fonts {

/// One face of one installed file as the catalogue knows it.
struct ScannedFace {
  std::string family;
  std::string style;
  std::vector<std::string> family_aliases;
  std::optional<std::pair<std::string, std::string>> wws_names;
  std::optional<std::string> postscript_name;
  std::optional<std::string> localized;
  FontGroup group = FontGroup::general;
  friend bool operator==(const ScannedFace&, const ScannedFace&) = default;
};

/// A scanned face and the file it lives in (as found by the walk or reported by the system).
struct CatalogEntry : ScannedFace {
  std::filesystem::path path;
};

/// (size in bytes, modification time when the system gives one).
struct FileStamp {
  std::uint64_t size = 0;
  std::optional<std::filesystem::file_time_type> modified;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

/// The font folders of the current fontconfig configuration (its <dir> entries, not their
/// sub-folders), in its order.
[[nodiscard]] std::vector<std::filesystem::path> system_font_dirs();
/// Every font file the current fontconfig configuration offers, brought up to date with the disk
/// first; duplicates removed, at most 65,536. Empty when fontconfig gives nothing.
[[nodiscard]] std::vector<std::filesystem::path> available_font_files();
/// The same two lists from the configuration file `conf` alone (not the system's): for tools and
/// tests that must see a known set of fonts.
[[nodiscard]] std::vector<std::filesystem::path> config_font_dirs(const std::filesystem::path& conf);
[[nodiscard]] std::vector<std::filesystem::path> config_font_files(const std::filesystem::path& conf);

/// Which files of the current fontconfig configuration have a character: `known` holds every file
/// fontconfig lists, `covering` those whose character set has it. None when fontconfig gives nothing.
struct FontFileCoverage {
  std::set<std::filesystem::path> known;
  std::set<std::filesystem::path> covering;
};
[[nodiscard]] std::optional<FontFileCoverage> font_files_covering(char32_t c);

/// A face of an installed file: its path and index inside the file.
struct InstalledFace {
  std::filesystem::path path;
  std::uint32_t index = 0;
  friend bool operator==(const InstalledFace&, const InstalledFace&) = default;
};
/// The upright face of the family (exact name, ASCII case ignored) nearest to normal width and
/// regular weight, as fontconfig's cache lists it: no file is opened, so it serves before the
/// catalogue scan has finished. None when fontconfig lists no such face.
[[nodiscard]] std::optional<InstalledFace> installed_regular_face(std::string_view family);

/// The catalogue records of a file's faces in face order (at most 256 for a collection). Faces
/// without outline tables or readable names are left out; empty for a file that is no font.
[[nodiscard]] std::vector<ScannedFace> file_face_names(const std::filesystem::path& path);

/// The file's stamp (links followed); none when its metadata can't be read.
[[nodiscard]] std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

/// The paths of `paths` that are regular files whose canonical path is not yet in `seen` (which
/// gains them), so repeats and files the folder walk found are dropped. Paths are kept as given.
[[nodiscard]] std::vector<std::filesystem::path> unscanned_font_files(const std::vector<std::filesystem::path>& paths,
                                                                      std::set<std::filesystem::path>& seen);

/// Whether a file name's extension (ASCII case ignored) is one the catalogue and document fonts read:
/// ttf, otf, ttc, otc.
[[nodiscard]] bool has_font_extension(const std::filesystem::path& path);

}  // namespace vt::fonts
