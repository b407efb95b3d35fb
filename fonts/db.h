#pragma once
// The process-wide font database: the loaded faces (built-in first, installed families loaded on
// demand, one file at a time), the catalogue of installed faces read from a few small tables per
// file, the font sets that travel with open documents, variable instances, the outline cache, the
// stamps of the installed files read, the cache of document font files and the system fallback's
// memory. Many threads use it at once, so each mutable part has its own lock.
//
// Locks may be taken while another is held only in this order: sys_fallback → (the first scan's
// wait) → catalog → stamps → faces. The scan holds no lock while it reads files.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fonts/face.h"
#include "fonts/outline.h"
#include "fonts/system.h"

namespace vt::fonts {

using FaceList = std::vector<SharedFace>;
using SharedFaceList = std::shared_ptr<const FaceList>;

/// A value read under its lock; the lock is held for the guard's lifetime. Iterate the guard itself
/// (`for (auto& f : db.read_faces())`): in `for (auto& f : *db.read_faces())` the guard is a
/// temporary that releases the lock before the loop runs.
template <class T, class Lock>
class Guarded {
 public:
  Guarded(Lock lock, T& value) : lock_(std::move(lock)), value_(&value) {}
  T& operator*() const noexcept { return *value_; }
  T* operator->() const noexcept { return value_; }
  auto begin() const { return value_->begin(); }
  auto end() const { return value_->end(); }

 private:
  Lock lock_;
  T* value_;
};

/// What the system fallback already tried; emptied by each rescan of the installed fonts.
struct SysFallback {
  std::set<char32_t> tried_chars;
  std::set<std::string, std::less<>> tried_families;
  std::uint64_t generation = 0;
};

/// A font compiled into the program beyond the built-in fonts.
struct PlaitFont {
  std::string_view family;
  std::string_view style;
  std::span<const std::string_view> scripts;
  std::span<const std::byte> data;
};
/// The compiled-in extra fonts: none.
inline constexpr std::span<const PlaitFont> k_plait_fonts{};

/// The result of loading a document's own fonts.
struct DocumentFonts {
  std::vector<std::string> not_loaded;
  std::size_t face_count = 0;
  std::uint32_t scope = 0;
};
/// The caller's access check on a path: success, or the message to report.
using AccessCheck = std::function<std::expected<void, std::string>(const std::filesystem::path&)>;
/// "larger than 256 MB" and "over the 512 MB the folder's fonts may take in all".
[[nodiscard]] std::string too_large();
[[nodiscard]] std::string over_total();

class FontDb;

/// One style of a family's style list.
struct StyleRecord {
  bool italic = false;
  float weight = 400;
  std::string style;
  friend bool operator==(const StyleRecord&, const StyleRecord&) = default;
};

/// A variation axis, values in the axis's user units.
struct AxisRecord {
  std::string tag;
  std::string name;
  float min = 0;
  float def = 0;
  float max = 0;
  friend bool operator==(const AxisRecord&, const AxisRecord&) = default;
};

/// The database seen with one document's own faces in front (none for scope 0 or a closed set):
/// every family, style and fallback question is asked through a view. A view is cheap; holding one
/// keeps the document's set alive.
class ScopedFonts {
 public:
  ScopedFonts(FontDb& db, SharedFaceList document);
  [[nodiscard]] FontDb& db() const noexcept { return *db_; }
  /// The document's faces; null without a document set.
  [[nodiscard]] const SharedFaceList& document_faces() const noexcept { return document_; }

  /// The face for a family and style; never fails: other names of the family, then substitutes,
  /// then the built-in sans family, then any face, then the last-resort face. May wait for the
  /// first catalogue scan and load installed files. Answers are remembered by the view (and its
  /// copies) while the database's generation stays the same.
  [[nodiscard]] SharedFace face(std::string_view family, std::string_view style) const;
  /// The answers the view remembers, current or not.
  [[nodiscard]] std::size_t remembered_faces() const;
  /// A loaded face of the family (its nearest style); a style with "{...}" names variation
  /// coordinates and gives a shared instance. Null for an unknown family or unreadable coordinates.
  [[nodiscard]] SharedFace find(std::string_view family, std::string_view style) const;
  /// The family's name as the fonts spell it, from loaded faces, then the catalogue.
  [[nodiscard]] std::optional<std::string> canonical_family(std::string_view name) const;
  [[nodiscard]] bool has_family(std::string_view name) const;
  /// A metric-compatible or same-script family that is present; "Source Sans 3" otherwise.
  [[nodiscard]] std::string substitute_family(std::string_view name) const;
  /// The requested face, or the candidate family's face covering most of `chars`.
  [[nodiscard]] SharedFace replacement_face(std::string_view family, std::string_view style,
                                            std::span<const char32_t> chars) const;
  /// Another face that has the character: the script's family chain, then any loaded face, then the
  /// installed fonts. Never the face `excluded`; null when nothing covers it.
  [[nodiscard]] SharedFace fallback_for(char32_t c, std::uint32_t excluded,
                                        std::optional<std::string_view> language = std::nullopt) const;
  /// A loaded face (built-in sans first, upright, nearest to 400) covering the character.
  [[nodiscard]] SharedFace loaded_fallback(char32_t c, std::uint32_t excluded) const;

  // Family questions, answered from the loaded faces and the catalogue (which they wait for).
  /// A family's styles: upright before italic, then by weight, then by name.
  [[nodiscard]] std::vector<std::string> styles(std::string_view family) const;
  /// The same with their traits, trying the family's other spellings when it has none.
  [[nodiscard]] std::vector<StyleRecord> style_traits(std::string_view family) const;
  /// The same without other spellings: by family, else by weight-width-slope family.
  [[nodiscard]] std::vector<StyleRecord> exact_style_traits(std::string_view family) const;
  [[nodiscard]] std::vector<StyleRecord> named_style_traits(std::string_view family, bool by_wws) const;
  /// (weight, italic) of a style of the family; read from the style name when the family lacks it.
  [[nodiscard]] std::pair<float, bool> traits_of(std::string_view family, std::string_view style) const;
  [[nodiscard]] bool has_style(std::string_view family, std::string_view style) const;
  /// The style to switch to when bold or italic is turned on or off (unchanged when not given).
  [[nodiscard]] std::optional<std::string> linked_style(std::string_view family, std::string_view current,
                                                        std::optional<bool> bold, std::optional<bool> italic) const;
  /// Every family once (ASCII case ignored), sorted by lower-cased name.
  [[nodiscard]] std::vector<std::string> families() const;
  /// The font menu's entries, unsorted: document and loaded faces first, then the catalogue.
  [[nodiscard]] std::vector<FamilyInfo> family_infos() const;
  /// The kind of a family's representative face (Regular, else its first style) and when its file
  /// was added. An unloaded family's file is read for this answer only.
  [[nodiscard]] std::optional<std::pair<FaceKind, std::optional<std::chrono::system_clock::time_point>>> family_kind(
      std::string_view family) const;
  /// The variation axes of the face for the family and style; empty for a static font.
  [[nodiscard]] std::vector<AxisRecord> axes(std::string_view family, std::string_view style) const;
  /// The (family, style) of a PostScript name, from loaded faces, then the catalogue.
  [[nodiscard]] std::optional<std::pair<std::string, std::string>> postscript_face(std::string_view name) const;

  [[nodiscard]] SharedPath outline(const FontFace& face, std::uint32_t glyph) const;
  [[nodiscard]] std::optional<geom::BezPath> missing_box(const FontFace& face) const;

 private:
  struct Memo;
  [[nodiscard]] SharedFace resolve(std::string_view family, std::string_view style) const;

  FontDb* db_;
  SharedFaceList document_;
  // Shared by copies, which answer alike; null only in a moved-from view.
  std::shared_ptr<Memo> memo_;
};

class FontDb {
 public:
  using FontFiles = std::function<std::vector<std::filesystem::path>()>;
  using Coverage = std::function<std::optional<FontFileCoverage>(char32_t)>;
  using FacesGuard = Guarded<const FaceList, std::shared_lock<std::shared_mutex>>;
  using CatalogGuard = Guarded<const std::vector<CatalogEntry>, std::shared_lock<std::shared_mutex>>;
  using FallbackGuard = Guarded<SysFallback, std::unique_lock<std::mutex>>;

  /// The process's database over the system's font folders and font list; built on the first call,
  /// never dropped. The catalogue scan is not started here.
  [[nodiscard]] static FontDb& global();
  /// A database over the given folders with the built-in faces loaded and everything else empty;
  /// `font_files` lists files beyond the folders (none when empty); `coverage` tells which files
  /// have a character, so the system fallback need not open the others (all are opened when empty).
  [[nodiscard]] static std::unique_ptr<FontDb> with_font_dirs(std::vector<std::filesystem::path> dirs,
                                                              FontFiles font_files = {}, Coverage coverage = {});
  FontDb(const FontDb&) = delete;
  FontDb& operator=(const FontDb&) = delete;
  /// Waits for a background scan still running.
  ~FontDb();

  [[nodiscard]] const std::vector<std::filesystem::path>& font_dirs() const noexcept { return font_dirs_; }

  /// Advanced, under the lock of what changed, by every change of the loaded faces, the catalogue
  /// or the variable instances: an answer worked out at one generation holds while it lasts.
  [[nodiscard]] std::uint64_t generation() const noexcept { return generation_.load(std::memory_order_acquire); }

  // Scopes.
  [[nodiscard]] ScopedFonts scoped(std::uint32_t scope);
  void close_scope(std::uint32_t scope);
  /// Reads the font files directly in `folder` (at most 200, 256 MiB each, 512 MiB in all) into a
  /// new document set. Unusable files give one report line each; nothing fails.
  [[nodiscard]] DocumentFonts load_document_fonts(const std::filesystem::path& folder, const AccessCheck& check);

  // Loaded faces.
  [[nodiscard]] FacesGuard read_faces() const;
  /// Whether a loaded face (document sets aside) has this family or weight-width-slope family.
  [[nodiscard]] bool is_loaded(std::string_view family) const;
  /// The file's faces that are not loaded yet, all sharing one buffer of the bytes.
  [[nodiscard]] FaceList new_faces(std::vector<std::byte> bytes, const FontSource& source) const;
  /// Appends the faces whose family and style are not loaded yet; the number appended.
  std::size_t insert_faces(const FaceList& faces);
  /// Loads every catalogued file holding a face of the family (all faces of each file); true when
  /// a face was appended.
  bool load_cataloged(std::string_view family);

  // Catalogue.
  /// Runs the first scan on this thread, or waits for the one running.
  void ensure_catalog();
  /// Starts the first scan on thread "font-scan" unless it has finished.
  void scan_in_background();
  /// Whether the first scan has finished; never blocks.
  [[nodiscard]] bool system_fonts_cataloged() const noexcept { return cataloged_.load(std::memory_order_acquire); }
  [[nodiscard]] CatalogGuard read_catalog();
  /// Scans now and replaces the catalogue; the number of entries.
  std::size_t scan_font_dirs();
  /// The first scan or a rescan; then the fallback's memory is forgotten. The number of entries.
  std::size_t load_system_fonts();
  /// The bytes of an installed file, its stamp recorded; none when the stamp or bytes can't be read.
  [[nodiscard]] std::optional<std::vector<std::byte>> read_installed(const std::filesystem::path& path);
  /// Rescans and drops the loaded faces, instances and outlines of installed files that changed since
  /// they were read: (the changed paths, sorted; the number of catalogue entries).
  std::pair<std::vector<std::filesystem::path>, std::size_t> reload_fonts();

  // Variable instances, keyed by the face they were made from and the full style text.
  [[nodiscard]] SharedFace instance(std::uint32_t face_id, std::string_view style) const;
  /// Instances recorded for one face.
  [[nodiscard]] std::size_t instance_count(std::uint32_t face_id) const;
  /// Records an instance; the one already recorded under the key wins and is returned.
  SharedFace insert_instance(std::uint32_t face_id, std::string style, SharedFace face);

  // Queries without document faces: ScopedFonts' of the same name.
  [[nodiscard]] SharedFace face(std::string_view family, std::string_view style) { return scoped(0).face(family, style); }
  [[nodiscard]] bool has_family(std::string_view family) { return scoped(0).has_family(family); }
  [[nodiscard]] std::vector<std::string> styles(std::string_view family) { return scoped(0).styles(family); }
  [[nodiscard]] std::optional<std::pair<std::string, std::string>> postscript_face(std::string_view name) {
    return scoped(0).postscript_face(name);
  }
  [[nodiscard]] SharedFace fallback_for(char32_t c, std::uint32_t excluded,
                                        std::optional<std::string_view> language = std::nullopt) {
    return scoped(0).fallback_for(c, excluded, language);
  }
  /// Searches the installed fonts for the character and loads the first file that has it; true when
  /// a loaded face now covers it. A character found nowhere is not searched again until a rescan.
  bool system_fallback(char32_t c);

  /// The system fallback's memory, locked; no other font lock may be held when taking it.
  [[nodiscard]] FallbackGuard lock_sys_fallback();

  // Outlines.
  [[nodiscard]] SharedPath outline(const FontFace& face, std::uint32_t glyph) { return outlines_.outline(face, glyph); }
  [[nodiscard]] std::optional<geom::BezPath> missing_box(const FontFace& face) const { return fonts::missing_box(face); }
  [[nodiscard]] const OutlineCache& outline_cache() const noexcept { return outlines_; }

 private:
  FontDb(std::vector<std::filesystem::path> dirs, FontFiles font_files, Coverage coverage);
  struct DocumentFile {
    FileStamp stamp;
    FaceList faces;
  };

  // Called with the changed part's write lock held, after the change.
  void advance_generation() noexcept { generation_.fetch_add(1, std::memory_order_acq_rel); }

  std::vector<std::filesystem::path> font_dirs_;
  FontFiles font_files_;
  Coverage coverage_;
  std::atomic<std::uint64_t> generation_{0};

  mutable std::shared_mutex faces_lock_;
  FaceList faces_;

  mutable std::shared_mutex catalog_lock_;
  std::vector<CatalogEntry> catalog_;
  std::once_flag catalog_ready_;
  std::atomic<bool> cataloged_{false};

  mutable std::shared_mutex scopes_lock_;
  std::map<std::uint32_t, SharedFaceList> scopes_;

  std::mutex stamps_lock_;
  std::map<std::filesystem::path, FileStamp> stamps_;

  mutable std::shared_mutex instances_lock_;
  std::map<std::pair<std::uint32_t, std::string>, SharedFace> instances_;

  std::mutex document_files_lock_;
  std::map<std::filesystem::path, DocumentFile> document_files_;

  OutlineCache outlines_;

  std::mutex sys_fallback_lock_;
  SysFallback sys_fallback_;

  // Background scans still running, so that a database is never dropped under one.
  std::mutex scan_threads_lock_;
  std::condition_variable scan_threads_done_;
  int scan_threads_ = 0;
};

}  // namespace vt::fonts
