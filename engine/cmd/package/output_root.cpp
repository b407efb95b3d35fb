/*
 * Writes output files beneath one chosen directory and refuses paths that lead out of it, by name
 * or through a symbolic link. `OutputRoot::make` opens the directory once, and later folders are
 * reached from that descriptor one component at a time. A write checks the target, fills a
 * `TempFile` beside it, checks again and renames it into place, so a failure before the rename
 * leaves an existing file as it was. The free functions turn arbitrary text into file names that
 * are usable and distinct.
 */
#include "engine/cmd/package/output_root.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "base/utf8.h"
#include "engine/file_access.h"

namespace vt::engine::cmd::package {
namespace {

constexpr std::string_view k_outside = "output path is outside the selected directory";
constexpr std::string_view k_resolves_outside = "output directory resolves outside the selected directory";
constexpr std::string_view k_no_parent = "output file has no parent directory";
constexpr std::string_view k_file_outside = "output file is outside the selected directory";
constexpr std::string_view k_not_file = "output path is not a regular file";
constexpr std::string_view k_redirected_file = "refusing to replace a redirected output file";
constexpr std::string_view k_not_dir = "output path is not a directory";
constexpr std::string_view k_redirected_dir = "refusing a redirected output directory";
constexpr std::string_view k_redirected_creating = "output directory was redirected while it was being created";
constexpr std::string_view k_bad_child = "invalid output directory name";
// Counted in UTF-8 bytes, not in characters.
constexpr std::size_t k_max_component = 200;
constexpr int k_temp_attempts = 64;

std::string errno_text(int err) { return std::generic_category().message(err); }

// `err` is passed by value, so the `errno` of the failed call is captured before the formatting
// can overwrite it.
EngineError sys_error(const fs::path& path, int err) { return path_error(path, errno_text(err)); }

/// `dir` without a trailing separator, so that a child's parent compares equal to it.
fs::path folder_form(const fs::path& dir) { return (dir / "").parent_path(); }

/// The components of `path` after those of `base`, or none when `path` does not lie under it.
std::optional<std::vector<fs::path>> under(const fs::path& path, const fs::path& base) {
  // Compares whole components, not characters: /out/pack2 is not under /out/pack, which a text
  // prefix test would accept. For /out/pack/a/b under /out/pack the result is a, b; for equal
  // paths it is an empty list, not none. Empty components come from a trailing separator and are
  // dropped. The disk is not consulted and ".." is an ordinary component here, so callers have to
  // deal with it.
  std::vector<fs::path> a;
  std::vector<fs::path> b;
  for (const fs::path& c : path)
    if (!c.empty()) a.push_back(c);
  for (const fs::path& c : base)
    if (!c.empty()) b.push_back(c);
  if (b.size() > a.size()) return std::nullopt;
  for (std::size_t i = 0; i < b.size(); ++i)
    if (a[i] != b[i]) return std::nullopt;
  return std::vector<fs::path>(a.begin() + static_cast<std::ptrdiff_t>(b.size()), a.end());
}

// Device and inode together identify a folder whatever path led to it. A failed `fstat` counts as
// a difference, so the caller refuses.
bool same_inode(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Builds a key for comparing names without regard to case. Normalizing before and after folding
// makes a precomposed é equal to e plus a combining accent. With `compatibility`, full-width
// letters and superscript digits also become their plain forms. If the normalizers cannot be
// loaded, case folding alone is used.
icu::UnicodeString folded(std::string_view text, bool compatibility) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  if (U_FAILURE(status)) return s.foldCase();
  s = nfd->normalize(s, status);
  const icu::Normalizer2* after = compatibility ? nfkd : nfd;
  s = after->normalize(s.foldCase(), status);
  if (compatibility) s = nfkd->normalize(s.foldCase(), status);
  return s;
}

bool is_forbidden(char32_t c) {
  // Covers the C0 controls, DEL and the C1 controls; the list below adds the characters Windows
  // does not allow in file names, both path separators among them.
  if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  return std::u32string_view(U"\"*/:<>?\\|").find(c) != std::u32string_view::npos;
}

void strip_trailing_dots_spaces(std::string& s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.pop_back();
}

}  // namespace

TempFile::~TempFile() {
  // Any early return between creating the file and `place` ends here and removes it. The name is
  // resolved against the open folder, so the removal still works if that folder has been renamed.
  // After a successful rename `placed_` keeps this from running.
  if (!placed_ && dir_.is_open() && !name_.empty()) ::unlinkat(dir_.fd(), name_.c_str(), 0);
}

std::expected<void, EngineError> TempFile::write_all(std::span<const std::uint8_t> bytes) {
  // The error names the target file, since the random temporary name would tell the user nothing.
  if (auto w = file_.write_all(std::as_bytes(bytes)); !w) return std::unexpected(path_error(target_, w.error().message));
  return {};
}

EngineError path_error(const fs::path& path, std::string_view text) {
  // POSIX paths are plain bytes and need not be valid UTF-8, so the path is cleaned before it goes
  // into a message.
  return EngineError::message(fmt::format("{}: {}", base::utf8::sanitize(path.native()), text));
}

// Creates `path` and its missing parents, and refuses a symbolic link as the last component. With
// `ancestor` set a link to a directory is accepted: if /link points to a folder, /link/out can be
// created, but /link itself is refused as the output directory. Parents are looked at one by one
// only when `path` does not exist yet.
std::expected<void, EngineError> ensure_real_directory(const fs::path& path, bool ancestor) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    if (S_ISLNK(st.st_mode)) {
      struct stat target {};
      if (ancestor && ::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) return {};
      return std::unexpected(path_error(path, k_redirected_dir));
    }
    return std::unexpected(path_error(path, k_not_dir));
  }
  if (errno != ENOENT) return std::unexpected(sys_error(path, errno));
  const fs::path parent = path.parent_path();
  // The recursion ends at an empty parent, as for the relative path "out", or at the root, which
  // is its own parent.
  if (!parent.empty() && parent != path)
    if (auto up = ensure_real_directory(parent, true); !up) return up;
  // Another process may create the directory between the first look and this call, so EEXIST is no
  // error. The `lstat` that follows decides whether what is there now is a real directory and not
  // a link.
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return std::unexpected(sys_error(path, errno));
  if (::lstat(path.c_str(), &st) != 0) return std::unexpected(sys_error(path, errno));
  if (!S_ISDIR(st.st_mode)) return std::unexpected(path_error(path, k_redirected_creating));
  return {};
}

bool is_reserved_windows_name(std::string_view stem) {
  // The compatibility form catches look-alikes: "COM¹" becomes "com1" and is reserved as well.
  const icu::UnicodeString key = folded(stem, true);
  static constexpr std::array<std::string_view, 4> k_plain = {"con", "prn", "aux", "nul"};
  for (std::string_view name : k_plain)
    if (key == icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size()))))
      return true;
  // The digit has to be 1 to 9, so "com1" and "LPT9" are reserved while "com0" and "com10" are
  // not.
  if (key.length() != 4) return false;
  const bool com = key.startsWith(icu::UnicodeString(u"com"));
  const bool lpt = key.startsWith(icu::UnicodeString(u"lpt"));
  return (com || lpt) && key.charAt(3) >= u'1' && key.charAt(3) <= u'9';
}

// Turns arbitrary text into a single file name, using `fallback` when nothing usable remains. The
// steps depend on their order: trailing dots and spaces are stripped after the cut, because the
// cut may expose new ones, and the reserved-name test sees the finished text.
std::string safe_component(std::string_view text, std::string_view fallback) {
  // 1. The last piece that is not empty.
  std::string_view piece;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // The end of the text acts as a closing separator. Empty pieces do not replace the one found
    // before, so "a/b/" yields "b".
    if (i == text.size() || text[i] == '/' || text[i] == '\\') {
      if (i > start) piece = text.substr(start, i - start);
      start = i + 1;
    }
  }
  // 2. Unicode white space trimmed.
  std::vector<char32_t> chars;
  for (std::size_t pos = 0; pos < piece.size();) {
    const base::utf8::Decoded d = base::utf8::decode(piece, pos);
    chars.push_back(d.code_point);
    pos += d.length;
  }
  std::size_t first = 0;
  std::size_t last = chars.size();
  while (first < last && u_isUWhiteSpace(static_cast<UChar32>(chars[first]))) ++first;
  while (last > first && u_isUWhiteSpace(static_cast<UChar32>(chars[last - 1]))) --last;
  // 3. Forbidden characters replaced, cut before a character that would pass 200 bytes.
  std::string out;
  for (std::size_t i = first; i < last; ++i) {
    const std::string enc = base::utf8::encode(is_forbidden(chars[i]) ? U'_' : chars[i]);
    // Stops before a character that does not fit whole: with 199 bytes written, a two-byte
    // character is left out and the result stays valid UTF-8.
    if (out.size() + enc.size() > k_max_component) break;
    out += enc;
  }
  // 4. and 5.
  strip_trailing_dots_spaces(out);
  // The fallback is returned exactly as given, without passing through the steps above, so the
  // caller has to supply a usable name.
  if (out.empty() || out == "." || out == "..") return std::string(fallback);
  // 6.
  std::string stem = out.substr(0, out.find('.'));
  strip_trailing_dots_spaces(stem);
  if (is_reserved_windows_name(stem)) out.insert(0, "_");
  return out;
}

// Finds a name that differs from those in `taken` by more than case or accent encoding, and adds
// it to the list. Names meant for one folder therefore have to share the same vector. With
// "photo.jpg" taken, "Photo.jpg" becomes "Photo 2.jpg", then "Photo 3.jpg".
std::string unique_name(std::string_view name, std::vector<std::string>& taken) {
  const std::size_t dot = name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
  std::vector<icu::UnicodeString> keys;
  keys.reserve(taken.size());
  for (const std::string& t : taken) keys.push_back(folded(t, false));
  std::string candidate(name);
  for (std::uint64_t counter = 2;; ++counter) {
    const icu::UnicodeString key = folded(candidate, false);
    bool clash = false;
    for (const icu::UnicodeString& k : keys)
      if (k == key) {
        clash = true;
        break;
      }
    if (!clash) break;
    // Built from the original stem each time, so numbers do not pile up as in "a 2 3.pdf". The
    // split is at the last dot: "a.b.pdf" gives "a.b 2.pdf".
    candidate = fmt::format("{} {}{}", stem, counter, ext);
  }
  taken.push_back(candidate);
  return candidate;
}

std::expected<fs::path, EngineError> package_output_path(const fs::path& dir, std::string_view stem,
                                                         std::string_view ext) {
  const fs::path joined = dir / fmt::format("{}.{}", stem, ext);
  // A stem with a separator, such as "x/y", moves the parent one level down, and an absolute stem
  // replaces `dir` altogether; both fail this comparison.
  if (joined.parent_path() != folder_form(dir))
    return std::unexpected(
        EngineError::invalid_params("file.package", "an output filename would be outside the selected directory"));
  return joined;
}

// The order matters: write permission is asked before anything is created, the directory has to
// exist before `canonical` can resolve it, and the descriptor is taken from the resolved path. The
// result keeps both spellings, the requested one for checks on names and the resolved one for
// checks after links are followed.
std::expected<OutputRoot, EngineError> OutputRoot::make(const fs::path& dir) {
  if (auto refused = file_access::check_write(dir)) return std::unexpected(EngineError::message(*refused));
  if (auto made = ensure_real_directory(dir, false); !made) return std::unexpected(std::move(made.error()));
  std::error_code ec;
  fs::path resolved = fs::canonical(dir, ec);
  if (ec) return std::unexpected(path_error(dir, ec.message()));
  Fd root(::open(resolved.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!root.is_open()) return std::unexpected(sys_error(dir, errno));
  // The folder opened must be the one checked by name, not one swapped in since.
  struct stat named {};
  struct stat opened {};
  if (::lstat(dir.c_str(), &named) != 0 || ::fstat(root.fd(), &opened) != 0 || named.st_dev != opened.st_dev ||
      named.st_ino != opened.st_ino)
    return std::unexpected(path_error(dir, k_redirected_dir));
  return OutputRoot(dir, std::move(resolved), std::move(root));
}

std::expected<fs::path, EngineError> OutputRoot::child(std::string_view name) const {
  const fs::path joined = requested_ / name;
  // The parent comparison refuses names that contain a separator or are absolute. "." and ".."
  // need their own test because joining them leaves the parent unchanged.
  if (name.empty() || name == "." || name == ".." || joined.parent_path() != folder_form(requested_))
    return std::unexpected(path_error(joined, k_bad_child));
  return joined;
}

// Walks from the root descriptor to `dir`, opening each component relative to the one before.
// `O_NOFOLLOW` covers just the last component of a path, so going step by step is what applies it
// to all of them.
std::expected<Fd, EngineError> OutputRoot::open_dir(const fs::path& dir, bool create) const {
  auto rel = under(dir, requested_);
  if (!rel) return std::unexpected(path_error(dir, k_outside));
  // Opening "." yields a separate descriptor, so the walk can replace and return it while `root_`
  // stays open. When `dir` is the root itself, this is the result.
  Fd cur(::openat(root_.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!cur.is_open()) return std::unexpected(sys_error(dir, errno));
  for (const fs::path& c : *rel) {
    // `under` lets ".." through as an ordinary name, and opening it would climb out of the root.
    if (c == "." || c == "..") return std::unexpected(path_error(dir, k_outside));
    constexpr int k_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    Fd next(::openat(cur.fd(), c.c_str(), k_flags));
    bool made = false;
    if (!next.is_open() && errno == ENOENT && create) {
      if (::mkdirat(cur.fd(), c.c_str(), 0777) != 0 && errno != EEXIST) return std::unexpected(sys_error(dir, errno));
      made = true;
      next = Fd(::openat(cur.fd(), c.c_str(), k_flags));
    }
    if (!next.is_open()) {
      // Saved now because the `fstatat` below may overwrite `errno`.
      const int err = errno;
      struct stat st {};
      // This second look only chooses the message; the open has failed either way. An entry that
      // is there although the walk just made it means something else took its place.
      if (::fstatat(cur.fd(), c.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (made) return std::unexpected(path_error(dir, k_redirected_creating));
        if (S_ISLNK(st.st_mode)) return std::unexpected(path_error(dir, k_redirected_dir));
        if (!S_ISDIR(st.st_mode)) return std::unexpected(path_error(dir, k_not_dir));
      }
      return std::unexpected(sys_error(dir, err));
    }
    cur = std::move(next);
  }
  return cur;
}

std::expected<void, EngineError> OutputRoot::validate_directory(const fs::path& dir) const {
  // 1.
  if (!under(dir, requested_)) return std::unexpected(path_error(dir, k_outside));
  // 2.
  if (auto made = ensure_real_directory(dir, false); !made) return made;
  // 3.
  std::error_code ec;
  const fs::path resolved = fs::canonical(dir, ec);
  if (ec) return std::unexpected(path_error(dir, ec.message()));
  // A link in the middle of the path passes the check by name, so the resolved path is compared
  // with the resolved root.
  if (!under(resolved, resolved_)) return std::unexpected(path_error(dir, k_resolves_outside));
  // The same folder reached by descriptor from the root.
  auto fd = open_dir(dir, true);
  // Stricter than the step before: a linked folder inside the path is refused here even if it
  // points back into the root, because `open_dir` follows no link.
  if (!fd) return std::unexpected(std::move(fd.error()));
  return {};
}

// Checks the target of a write and returns its open parent folder, with true when a regular file
// is already there. Missing parent folders are created on the way, also for callers that just ask.
std::expected<std::pair<Fd, bool>, EngineError> OutputRoot::entry(const fs::path& file) const {
  // 1. to 3.
  const fs::path parent = file.parent_path();
  // A path ending in a separator has no file name and is refused here.
  if (parent.empty() || !file.has_filename()) return std::unexpected(path_error(file, k_no_parent));
  if (auto ok = validate_directory(parent); !ok) return std::unexpected(std::move(ok.error()));
  auto rel = under(file, requested_);
  if (!rel || rel->empty()) return std::unexpected(path_error(file, k_file_outside));
  auto dir = open_dir(parent, false);
  if (!dir) return std::unexpected(std::move(dir.error()));
  // 4.
  struct stat st {};
  // Looks at the entry itself, so a dangling link is found and refused instead of passing for a
  // missing file.
  if (::fstatat(dir->fd(), file.filename().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::pair{std::move(*dir), false};
    return std::unexpected(sys_error(file, errno));
  }
  if (S_ISLNK(st.st_mode)) return std::unexpected(path_error(file, k_redirected_file));
  if (!S_ISREG(st.st_mode)) return std::unexpected(path_error(file, k_not_file));
  return std::pair{std::move(*dir), true};
}

std::expected<bool, EngineError> OutputRoot::validate_file_entry(const fs::path& file) const {
  auto e = entry(file);
  if (!e) return std::unexpected(std::move(e.error()));
  return e->second;
}

// Creates an empty file in the target's own folder, since a rename works only within one file
// system. `mode` is used just when `keep_mode` is set.
std::expected<TempFile, EngineError> OutputRoot::temporary_file(const fs::path& file, bool keep_mode,
                                                                unsigned mode) const {
  const fs::path parent = file.parent_path();
  if (parent.empty()) return std::unexpected(path_error(file, k_no_parent));
  if (auto ok = validate_directory(parent); !ok) return std::unexpected(std::move(ok.error()));
  auto dir = open_dir(parent, false);
  if (!dir) return std::unexpected(std::move(dir.error()));
  static constexpr std::string_view k_alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < k_temp_attempts; ++attempt) {
    std::array<unsigned char, 6> random{};
    if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size()))
      return std::unexpected(sys_error(file, errno));
    std::string name = ".vellumtrove-package-";
    // The remainder picks one of 62 characters: a byte of 63 gives 1, the letter b.
    for (unsigned char r : random) name += k_alphabet[r % k_alphabet.size()];
    name += ".tmp";
    // `O_EXCL` makes the call fail if the name exists, so another file is never opened by mistake.
    // That case tries a new name; other errors end the attempt.
    Fd fd(::openat(dir->fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.is_open()) {
      if (errno == EEXIST) continue;
      return std::unexpected(sys_error(file, errno));
    }
    // `dir` is moved away here, so the loop must not go round again after this point; both paths
    // below return. From now on the destructor removes the file, also when `fchmod` fails.
    TempFile temp(std::move(*dir), std::move(fd), std::move(name), file);
    // The mode given to `openat` is reduced by the umask, so the old permission bits have to be
    // set separately.
    if (keep_mode && ::fchmod(temp.fd(), static_cast<mode_t>(mode & 07777)) != 0)
      return std::unexpected(sys_error(file, errno));
    return temp;
  }
  return std::unexpected(sys_error(file, EEXIST));
}

std::expected<void, EngineError> OutputRoot::place(TempFile& temp, const fs::path& file) const {
  // Checked again because the target may have become a link or a directory while the temporary
  // file was being filled.
  auto e = entry(file);
  if (!e) return std::unexpected(std::move(e.error()));
  // The folder the temporary file sits in must still be the one the root leads to.
  if (!same_inode(e->first.fd(), temp.dir_fd())) return std::unexpected(path_error(file.parent_path(), k_resolves_outside));
  // The rename replaces an existing file in one step: a reader opening the name gets the old
  // content or the new, never a part.
  if (::renameat(temp.dir_fd(), temp.name().c_str(), e->first.fd(), file.filename().c_str()) != 0)
    return std::unexpected(sys_error(file, errno));
  // The temporary name no longer exists, so the destructor has nothing to remove.
  temp.placed_ = true;
  return {};
}

// Replaces or creates `file` as a whole and keeps the permission bits of a file that was there.
// For a new file `mode` stays 0 and goes unused, and the umask decides.
std::expected<void, EngineError> OutputRoot::write(const fs::path& file, std::span<const std::uint8_t> bytes) const {
  auto e = entry(file);
  if (!e) return std::unexpected(std::move(e.error()));
  unsigned mode = 0;
  if (e->second) {
    struct stat st {};
    if (::fstatat(e->first.fd(), file.filename().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return std::unexpected(sys_error(file, errno));
    mode = st.st_mode & 07777;
  }
  auto temp = temporary_file(file, e->second, mode);
  if (!temp) return std::unexpected(std::move(temp.error()));
  // Returning here drops `temp`, which deletes the partly written file; the old target has not
  // been touched yet.
  if (auto w = temp->write_all(bytes); !w) return w;
  return place(*temp, file);
}

}  // namespace vt::engine::cmd::package
