/*
 * Turns the saved label of a storage provider into a folder for file dialogs to start in. `dir` is
 * the main path: it reads the label through `current`, looks it up in a fresh list from `choices`
 * and creates the subfolder there. `choice_file` settles where the label is kept, for reading and
 * saving alike.
 */
#include "app-ui/kit/pellam_brand/cloud.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "base/utf8.h"
#include "format/atomic.h"

namespace vt::app_ui::pellam_brand::cloud {
namespace {

using Path = std::filesystem::path;

/// An environment variable that names an absolute path; an empty or relative one counts as unset.
std::optional<Path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  Path p(value);
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

std::optional<Path> home() { return absolute_env("HOME"); }

// With the error code form, a path that is missing or cannot be examined counts as no directory
// instead of throwing.
bool is_dir(const Path& p) {
  std::error_code ec;
  return std::filesystem::is_directory(p, ec);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

// Directory entries come in no set order, so the smallest path is kept: of "Dropbox-Work" and
// "Dropbox-Home" the latter is given. A read error part-way ends the search with the best found so
// far.
std::optional<Path> first_match(const Path& folder, std::string_view prefix) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::optional<Path> best;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const Path& p = it->path();
    // Sanitised for the comparison only; the path that is kept holds the name as it is on disk.
    if (!base::utf8::sanitize(p.filename().native()).starts_with(prefix)) continue;
    if (!best || p < *best) best = p;
  }
  return best;
}

std::vector<Choice> choices() {
  std::vector<Choice> out;
  const std::optional<Path> h = home();
  if (h) {
    const Path c = *h / "Library/CloudStorage";
    const auto offer = [&out](std::string_view label, const std::optional<Path>& folder) {
      if (folder && is_dir(*folder)) out.push_back({std::string(label), *folder});
    };
    std::optional<Path> dropbox = first_match(c, "Dropbox");
    // The folder in the home directory is offered only when no entry of the cloud storage folder
    // matches.
    offer("Dropbox", dropbox ? dropbox : *h / "Dropbox");
    offer("iCloud Drive", *h / "Library/Mobile Documents/com~apple~CloudDocs");
    offer("Google Drive", first_match(c, "GoogleDrive"));
    offer("OneDrive", first_match(c, "OneDrive"));
    offer("pCloud", *h / "pCloud Drive");
    offer("MEGA", *h / "MEGA");
    offer("Box", first_match(c, "Box"));
  }
  out.push_back({std::string(k_local), h ? *h / "Documents" : Path()});
  return out;
}

std::optional<Path> choice_file() {
  if (std::optional<Path> xdg = absolute_env("XDG_CONFIG_HOME")) return *xdg / "Corvalis" / "speicherort.txt";
  if (std::optional<Path> h = home()) return *h / ".config" / "Corvalis" / "speicherort.txt";
  return std::nullopt;
}

// The size is tested before trimming, so 4097 bytes are too many even if some are blank. For "
// Box\n" the bounds end at 1 and 4, which leaves "Box".
std::string parse_choice(std::string_view bytes) {
  if (bytes.size() > k_max_choice_bytes) return std::string(k_local);
  std::size_t begin = 0;
  std::size_t end = bytes.size();
  while (begin < end && is_blank(bytes[begin])) ++begin;
  while (end > begin && is_blank(bytes[end - 1])) --end;
  if (begin == end) return std::string(k_local);
  return base::utf8::sanitize(bytes.substr(begin, end - begin));
}

std::string current() {
  const std::optional<Path> file = choice_file();
  if (!file) return std::string(k_local);
  std::ifstream in(*file, std::ios::binary);
  if (!in) return std::string(k_local);
  // One byte past the limit tells a file that is too long from one that just fits.
  std::string bytes(k_max_choice_bytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the buffer sets the end and fail flags but not this one, so it is no
  // error; `gcount` then tells how much was read.
  if (in.bad()) return std::string(k_local);
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return parse_choice(bytes);
}

void set(std::string_view label) {
  // `XDG_CONFIG_HOME` alone could still yield a choice file, so the home folder is tested by
  // itself.
  if (!home()) return;
  const std::optional<Path> file = choice_file();
  if (!file) return;
  std::error_code ec;
  std::filesystem::create_directories(file->parent_path(), ec);
  if (ec) return;
  (void)format::atomic_write(*file, label);
}

std::optional<Path> dir(std::string_view subfolder) {
  // Without this test "Lokal" would match with an empty folder, and the path built from it would
  // be relative to the working directory.
  if (!home()) return std::nullopt;
  // 1, 2.
  const std::string label = current();
  for (const Choice& choice : choices()) {
    // A saved provider whose folder has since gone is not in the list; the loop then ends with
    // none and does not fall back to "Lokal".
    if (choice.label != label) continue;
    // 3, 4.
    Path folder = choice.folder / "Corvalis" / Path(subfolder);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !is_dir(folder)) return std::nullopt;
    return folder;
  }
  return std::nullopt;
}

}  // namespace vt::app_ui::pellam_brand::cloud
