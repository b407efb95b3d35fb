/*
 * Keeps the loaded faces, the catalogue of installed ones, the per-document sets and the variable
 * instances, each behind its own lock. A folder scan fills the catalogue; load_cataloged then
 * reads the files of one family and appends the faces not yet present. reload_fonts rescans and
 * drops what came from files whose stamps no longer match those read_installed recorded. Changes
 * to faces, catalogue or instances advance one generation counter under the changed part's lock.
 * Font files are read and parsed with neither the face lock nor the catalogue lock held.
 */
#include "fonts/db.h"

#include <pthread.h>

#include <algorithm>
#include <limits>
#include <thread>

#include "fonts/builtin.h"
#include "fonts/limits.h"
#include "fonts/names.h"
#include "fonts/system_internal.h"

namespace vt::fonts {

namespace fs = std::filesystem;

namespace {

// Built-in and compiled-in fonts: every face the bytes list, without a duplicate check.
void append_compiled_faces(std::span<const std::byte> bytes, FaceList& out) {
  // The data only borrows the bytes, so they must outlive every face made here; embedded bytes do.
  const FontData data = FontData::borrowed(bytes);
  for (auto& entry : enumerate_faces(bytes)) {
    if (auto face = make_face(data, FontSource{FontSourceKind::built_in, {}}, entry.index, std::move(entry.family),
                              std::move(entry.style), std::move(entry.variations))) {
      out.push_back(std::move(face));
    }
  }
}

// The paths must be sorted, as the search is binary, and spelled as when the face was loaded,
// since they are compared as paths, not as files.
bool installed_at(const FontFace& face, const std::vector<fs::path>& sorted_paths) {
  return face.source().kind == FontSourceKind::installed &&
         std::binary_search(sorted_paths.begin(), sorted_paths.end(), face.source().path);
}

}  // namespace

FontDb::FontDb(std::vector<fs::path> dirs, FontFiles font_files, Coverage coverage)
    : font_dirs_(std::move(dirs)), font_files_(std::move(font_files)), coverage_(std::move(coverage)) {
  // No lock is needed while constructing, as no other thread can hold the object yet. Built-in
  // faces go in first, so insert_faces later skips an installed face whose family and style match
  // one of them.
  for (auto bytes : built_in_fonts()) append_compiled_faces(bytes, faces_);
  // The Japanese document fonts of the fallback chain and the compiled-in Hebrew and Devanagari
  // faces come next; both tables are empty in this build.
  for (std::string_view family : {"Noto Sans Hebrew", "Noto Sans Devanagari"}) {
    auto it = std::find_if(k_plait_fonts.begin(), k_plait_fonts.end(), [&](const PlaitFont& p) {
      return p.family == family && p.style == "Regular";
    });
    if (it != k_plait_fonts.end()) append_compiled_faces(it->data, faces_);
  }
}

// Scan threads are detached and can't be joined, yet they use this object; the count reaching zero
// is the only sign that they have finished with it.
FontDb::~FontDb() {
  std::unique_lock lock(scan_threads_lock_);
  scan_threads_done_.wait(lock, [&] { return scan_threads_ == 0; });
}

FontDb& FontDb::global() {
  static FontDb* const db = with_font_dirs(
                                system_font_dirs(), [] { return available_font_files(); },
                                [](char32_t c) { return font_files_covering(c); })
                                .release();
  return *db;
}

std::unique_ptr<FontDb> FontDb::with_font_dirs(std::vector<fs::path> dirs, FontFiles font_files, Coverage coverage) {
  return std::unique_ptr<FontDb>(new FontDb(std::move(dirs), std::move(font_files), std::move(coverage)));
}

ScopedFonts FontDb::scoped(std::uint32_t scope) {
  SharedFaceList set;
  // Scope 0 and an unknown or closed scope both give a view with a null set. The copied pointer
  // keeps the set alive after close_scope erases its entry.
  if (scope != 0) {
    std::shared_lock lock(scopes_lock_);
    if (auto it = scopes_.find(scope); it != scopes_.end()) set = it->second;
  }
  return ScopedFonts(*this, std::move(set));
}

void FontDb::close_scope(std::uint32_t scope) {
  // Declared outside the locked block so that, if this was the last owner, the faces are destroyed
  // after the lock is released.
  SharedFaceList removed;
  {
    std::unique_lock lock(scopes_lock_);
    auto it = scopes_.find(scope);
    if (it == scopes_.end()) return;
    removed = std::move(it->second);
    scopes_.erase(it);
  }
}

FontDb::FacesGuard FontDb::read_faces() const { return FacesGuard(std::shared_lock(faces_lock_), faces_); }

bool FontDb::is_loaded(std::string_view family) const {
  std::shared_lock lock(faces_lock_);
  return std::any_of(faces_.begin(), faces_.end(), [&](const SharedFace& f) {
    return names::equal_ascii_ci(f->family(), family) ||
           (f->wws_names() && names::equal_ascii_ci(f->wws_names()->first, family));
  });
}

FaceList FontDb::new_faces(std::vector<std::byte> bytes, const FontSource& source) const {
  // The buffer has shared ownership because several faces of one file point into it, and each may
  // outlive this call.
  const FontData data = FontData::shared(std::make_shared<const std::vector<std::byte>>(std::move(bytes)));
  FaceList out;
  for (auto& entry : enumerate_faces(data.bytes())) {
    {
      // The lock covers only the name test and is released before make_face parses, so the answer
      // may be stale by the time the face is inserted. Two faces of the same name within this file
      // both pass here; insert_faces keeps the first.
      std::shared_lock lock(faces_lock_);
      if (names::has_face(faces_, entry.family, entry.style)) continue;
    }
    if (auto face = make_face(data, source, entry.index, std::move(entry.family), std::move(entry.style),
                              std::move(entry.variations))) {
      out.push_back(std::move(face));
    }
  }
  return out;
}

std::size_t FontDb::insert_faces(const FaceList& faces) {
  // The test of new_faces again, under the write lock: two threads loading one file append each
  // face once.
  std::unique_lock lock(faces_lock_);
  std::size_t count = 0;
  for (const auto& face : faces) {
    // The test sees faces appended earlier in this loop, so duplicates within the list are dropped
    // too.
    if (!face || names::has_face(faces_, face->family(), face->style())) continue;
    faces_.push_back(face);
    ++count;
  }
  if (count != 0) advance_generation();
  return count;
}

bool FontDb::load_cataloged(std::string_view family) {
  ensure_catalog();
  std::vector<fs::path> paths;
  {
    // Paths are copied out so that the catalogue lock isn't held while files are read.
    std::shared_lock lock(catalog_lock_);
    for (const auto& entry : catalog_) {
      if (names::in_catalog_family(entry, family)) paths.push_back(entry.path);
    }
  }
  std::sort(paths.begin(), paths.end());
  // A file has one catalogue entry per face: a collection with four faces of the family gives its
  // path four times but is read once.
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  FaceList gathered;
  for (const auto& path : paths) {
    auto bytes = read_installed(path);
    if (!bytes) continue;
    auto faces = new_faces(std::move(*bytes), FontSource{FontSourceKind::installed, path});
    gathered.insert(gathered.end(), std::make_move_iterator(faces.begin()), std::make_move_iterator(faces.end()));
  }
  // False also when every face was already loaded or no file could be read, so it doesn't mean
  // that the family is absent.
  return insert_faces(gathered) != 0;
}

void FontDb::ensure_catalog() {
  std::call_once(catalog_ready_, [&] {
    scan_font_dirs();
    // Set only after the scan has swapped in its entries; the release store pairs with the acquire
    // load in system_fonts_cataloged.
    cataloged_.store(true, std::memory_order_release);
  });
}

void FontDb::scan_in_background() {
  if (system_fonts_cataloged()) return;
  {
    std::lock_guard lock(scan_threads_lock_);
    // Counted before the thread starts, so the destructor can't see zero while a scan is about to
    // begin.
    ++scan_threads_;
  }
  auto finished = [this] {
    std::lock_guard lock(scan_threads_lock_);
    // Notified with the lock still held: the waiting destructor can't go on to destroy the
    // condition variable until this thread has let go of it.
    if (--scan_threads_ == 0) scan_threads_done_.notify_all();
  };
  try {
    std::thread([this, finished] {
      pthread_setname_np(pthread_self(), "font-scan");
      // A failed scan leaves the run-once cell open: the next query that needs the catalogue scans.
      try {
        ensure_catalog();
      } catch (...) {
      }
      finished();
    }).detach();
  } catch (const std::system_error&) {
    // No thread: the first query that needs the catalogue runs the scan itself.
    finished();
  }
}

FontDb::CatalogGuard FontDb::read_catalog() {
  // Must come before the shared lock is taken, because the scan needs the same lock exclusively
  // and would deadlock.
  ensure_catalog();
  return CatalogGuard(std::shared_lock(catalog_lock_), catalog_);
}

std::size_t FontDb::scan_font_dirs() {
  std::vector<CatalogEntry> entries;
  std::set<fs::path> visited;
  std::set<fs::path> seen;
  auto add_file = [&](const fs::path& path) {
    for (auto& face : file_face_names(path)) {
      CatalogEntry entry;
      static_cast<ScannedFace&>(entry) = std::move(face);
      entry.path = path;
      entries.push_back(std::move(entry));
    }
  };
  std::vector<fs::path> stack = font_dirs_;
  while (!stack.empty()) {
    const fs::path folder = std::move(stack.back());
    stack.pop_back();
    std::error_code ec;
    fs::path canonical = fs::canonical(folder, ec);
    if (ec) canonical = folder;
    // Canonical paths stop a symbolic link to a parent folder from looping for ever, and
    // overlapping font folders from being walked twice.
    if (!visited.insert(canonical).second) continue;
    fs::directory_iterator it(folder, ec);
    if (ec) continue;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      const fs::path& path = it->path();
      // An entry whose type can't be read is skipped; only regular files are opened, so a FIFO
      // or device named like a font is never waited on.
      std::error_code type_ec;
      const fs::file_status status = fs::status(path, type_ec);
      if (type_ec) continue;
      if (fs::is_directory(status)) {
        stack.push_back(path);
        continue;
      }
      if (!fs::is_regular_file(status) || !has_font_extension(path)) continue;
      std::error_code canon_ec;
      fs::path file = fs::canonical(path, canon_ec);
      // Recorded in canonical form where possible, so that the listed files below can be checked
      // against what the folders already gave.
      seen.insert(canon_ec ? path : std::move(file));
      add_file(path);
    }
  }
  if (font_files_) {
    for (const auto& path : unscanned_font_files(font_files_(), seen)) add_file(path);
  }
  // Counted before the swap, after which the vector holds the previous catalogue; that is freed on
  // return, outside the lock.
  const std::size_t count = entries.size();
  {
    std::unique_lock lock(catalog_lock_);
    catalog_.swap(entries);
    advance_generation();
  }
  return count;
}

std::size_t FontDb::load_system_fonts() {
  std::size_t count = 0;
  bool ran = false;
  std::call_once(catalog_ready_, [&] {
    count = scan_font_dirs();
    ran = true;
    cataloged_.store(true, std::memory_order_release);
  });
  // The flag was already set, perhaps by a scan this call has just waited for, so a fresh scan
  // runs. Otherwise the lambda did the first scan and a second would be wasted.
  if (!ran) count = scan_font_dirs();
  {
    // Forgotten only after the new catalogue is in place, so that characters and families that
    // failed against the old one get another try.
    std::lock_guard lock(sys_fallback_lock_);
    ++sys_fallback_.generation;
    sys_fallback_.tried_chars.clear();
    sys_fallback_.tried_families.clear();
  }
  return count;
}

std::optional<std::vector<std::byte>> FontDb::read_installed(const fs::path& path) {
  // The stamp is taken before the bytes: if the file is replaced in between, the older stamp is
  // recorded and the next reload sees a difference.
  auto stamp = file_stamp(path);
  if (!stamp || stamp->size > k_max_installed_font_bytes) return std::nullopt;
  // One byte past the cap tells a file that grew past it since its stamp was read.
  auto bytes = read_file_bytes(path, k_max_installed_font_bytes + 1);
  if (!bytes || bytes->size() > k_max_installed_font_bytes) return std::nullopt;
  std::lock_guard lock(stamps_lock_);
  stamps_[path] = *stamp;
  return std::move(*bytes);
}

std::pair<std::vector<fs::path>, std::size_t> FontDb::reload_fonts() {
  // 1.
  const std::size_t count = load_system_fonts();
  // 2.
  std::vector<fs::path> changed;
  {
    std::lock_guard lock(stamps_lock_);
    for (auto it = stamps_.begin(); it != stamps_.end();) {
      // A file that can no longer be stamped yields an empty optional, which differs from any
      // stamp, so deleted files count as changed. Erasing the entry means the path is reported
      // once, until it is read again.
      if (file_stamp(it->first) != it->second) {
        changed.push_back(it->first);
        it = stamps_.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::sort(changed.begin(), changed.end());
  // 3.
  if (!changed.empty()) {
    std::vector<std::uint32_t> removed;
    {
      std::unique_lock lock(faces_lock_);
      std::erase_if(faces_, [&](const SharedFace& f) {
        if (!installed_at(*f, changed)) return false;
        removed.push_back(f->id());
        return true;
      });
      if (!removed.empty()) advance_generation();
    }
    // Ids were gathered in load order; the binary search below needs them ascending.
    std::sort(removed.begin(), removed.end());
    {
      std::unique_lock lock(instances_lock_);
      if (std::erase_if(instances_, [&](const auto& entry) {
            // Matches instances made from a removed face, and also those whose own source is a
            // changed file though their parent wasn't among the faces just removed.
            return std::binary_search(removed.begin(), removed.end(), entry.first.first) ||
                   installed_at(*entry.second, changed);
          }) != 0) {
        advance_generation();
      }
    }
    outlines_.forget_faces(removed);
  }
  return {std::move(changed), count};
}

SharedFace FontDb::instance(std::uint32_t face_id, std::string_view style) const {
  std::shared_lock lock(instances_lock_);
  auto it = instances_.find(std::pair<std::uint32_t, std::string>(face_id, std::string(style)));
  return it == instances_.end() ? nullptr : it->second;
}

std::size_t FontDb::instance_count(std::uint32_t face_id) const {
  std::shared_lock lock(instances_lock_);
  const auto first = instances_.lower_bound({face_id, std::string()});
  // Keys sort by face id, then style, and the empty string sorts first, so face 7 spans from (7,
  // "") up to (8, ""). For the largest id, adding 1 would wrap to 0, so the end of the map is
  // used.
  const auto last = face_id == UINT32_MAX ? instances_.end() : instances_.lower_bound({face_id + 1, std::string()});
  return std::size_t(std::distance(first, last));
}

SharedFace FontDb::insert_instance(std::uint32_t face_id, std::string style, SharedFace face) {
  std::unique_lock lock(instances_lock_);
  // When two threads build the same instance, the second insertion changes nothing and both get
  // the first face back, so the generation stays put.
  const auto [it, inserted] = instances_.try_emplace({face_id, std::move(style)}, std::move(face));
  if (inserted) advance_generation();
  return it->second;
}

FontDb::FallbackGuard FontDb::lock_sys_fallback() {
  // The mutex isn't recursive: calling load_system_fonts or reload_fonts on the same thread while
  // holding this guard would deadlock.
  return FallbackGuard(std::unique_lock(sys_fallback_lock_), sys_fallback_);
}

}  // namespace vt::fonts
