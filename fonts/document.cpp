/*
 * Loads the fonts that lie directly in one folder and registers their faces as a set under a fresh
 * scope key. Candidates pass the access check, are sorted by path and cut to a maximum count; each
 * is then held against a per-file limit and a running folder total before its bytes are parsed.
 * Parsed faces are cached by path and stamp, so a later call can skip reading an unchanged file. A
 * file refused on the way adds a line to not_loaded and the loop goes on. The cache and the scope
 * map each have their own lock, and neither is held while a file is read.
 */
#include <fmt/format.h>

#include <algorithm>
#include <atomic>

#include "base/numeric.h"
#include "base/utf8.h"
#include "fonts/db.h"
#include "fonts/limits.h"
#include "fonts/names.h"
#include "fonts/system_internal.h"

namespace vt::fonts {

namespace fs = std::filesystem;

namespace {

// Scope keys of document sets; 0 stands for no document fonts, so keys start at 1.
std::atomic<std::uint32_t> next_scope{1};

// Rounds down to whole units of 1,048,576 bytes: 5,767,168 bytes (5.5 units) gives 5.
std::uint64_t megabytes(std::uint64_t bytes) { return bytes >> 20; }

}  // namespace

std::string too_large() { return fmt::format("larger than {} MB", megabytes(k_max_document_font_bytes)); }

std::string over_total() {
  return fmt::format("over the {} MB the folder's fonts may take in all", megabytes(k_max_document_folder_bytes));
}

DocumentFonts FontDb::load_document_fonts(const fs::path& folder, const AccessCheck& check) {
  DocumentFonts result;
  // 1.
  if (auto allowed = check(folder); !allowed) {
    result.not_loaded.push_back(std::move(allowed.error()));
    return result;
  }
  // 2. Direct entries only; sub-folders and other extensions are ignored without a line.
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return result;
  std::vector<fs::path> paths;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path& path = it->path();
    // Tested before the access check, so a refused file of another kind leaves no line.
    if (!has_font_extension(path)) continue;
    if (auto allowed = check(path); !allowed) {
      result.not_loaded.push_back(std::move(allowed.error()));
      continue;
    }
    std::error_code type_ec;
    if (fs::is_regular_file(path, type_ec)) paths.push_back(path);
  }
  // 3.
  std::sort(paths.begin(), paths.end());
  // Bytes charged so far. A file is charged only after it was shown to fit what is left, so this
  // never passes the folder limit and the subtraction below can't wrap.
  std::uint64_t used = 0;
  FaceList faces;
  // 4.
  const std::size_t taken = std::min(paths.size(), k_max_document_font_files);
  for (std::size_t i = 0; i < taken; ++i) {
    const fs::path& path = paths[i];
    // 5.
    const std::string name = base::utf8::sanitize(path.has_filename() ? path.filename().string() : path.string());
    const FileStamp stamp = file_stamp(path).value_or(FileStamp{});
    std::string reason;
    FaceList file_faces;
    std::uint64_t size = stamp.size;
    if (stamp.size > k_max_document_font_bytes) {
      reason = too_large();
    } else if (base::saturating_add(used, stamp.size) > k_max_document_folder_bytes) {
      reason = over_total();
    } else {
      bool cached = false;
      {
        // Held just for the lookup and the copy of the list. Two threads may therefore parse the
        // same file at once; the later store then replaces the earlier one.
        std::lock_guard lock(document_files_lock_);
        if (auto hit = document_files_.find(path); hit != document_files_.end() && hit->second.stamp == stamp) {
          file_faces = hit->second.faces;
          cached = true;
        }
      }
      if (!cached) {
        // The one extra byte lets the size test tell a file over the limit from one exactly at it,
        // even if the file grew after its stamp was taken.
        auto bytes = read_file_bytes(path, k_max_document_font_bytes + 1);
        if (!bytes) {
          reason = fmt::format("can't be read ({})", bytes.error().message());
        } else if (bytes->size() > k_max_document_font_bytes) {
          reason = too_large();
        } else if (k_max_document_folder_bytes - used < std::max<std::uint64_t>(stamp.size, bytes->size())) {
          // With a limit of 100 and 70 used, a file stamped 20 passes the first test, but if 40
          // bytes were read it is refused here, since 30 < 40.
          reason = over_total();
        } else {
          size = bytes->size();
          const FontData data = FontData::shared(std::make_shared<const std::vector<std::byte>>(std::move(*bytes)));
          for (auto& entry : enumerate_faces(data.bytes())) {
            if (auto face = make_face(data, FontSource{FontSourceKind::document, path}, entry.index,
                                      std::move(entry.family), std::move(entry.style), std::move(entry.variations))) {
              file_faces.push_back(std::move(face));
            }
          }
          if (file_faces.empty()) {
            reason = "not a font Pellam Layout can read";
          } else {
            std::lock_guard lock(document_files_lock_);
            // Only files that gave a face are stored, so a failed one is tried afresh on the next
            // call.
            document_files_[path] = DocumentFile{stamp, file_faces};
          }
        }
      }
    }
    if (!reason.empty()) {
      // h.
      result.not_loaded.push_back(fmt::format("{}: {}", name, reason));
      continue;
    }
    // g. The first face of a family and style in path order wins.
    for (auto& face : file_faces) {
      if (!names::has_face(faces, face->family(), face->style())) faces.push_back(std::move(face));
    }
    // Charged for cached files too, and even when all the file's faces lost to earlier duplicates.
    used = base::saturating_add(used, size);
  }
  if (paths.size() > taken) {
    result.not_loaded.push_back(fmt::format("{} more font files not loaded (at most {} are)", paths.size() - taken,
                                            k_max_document_font_files));
  }
  // 7.
  if (faces.empty()) return result;
  result.face_count = faces.size();
  // The counter wraps after 2^32 sets; 0 must never name one.
  do result.scope = next_scope.fetch_add(1); while (result.scope == 0);
  // Built before the lock is taken, so the lock covers little more than one map store.
  auto set = std::make_shared<const FaceList>(std::move(faces));
  std::unique_lock lock(scopes_lock_);
  scopes_[result.scope] = std::move(set);
  return result;
}

}  // namespace vt::fonts
