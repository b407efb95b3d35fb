#pragma once
// Stored file links as documents keep them (written on this or another computer, for POSIX or
// Windows, absolute, relative to the document, or as file: URLs) turned into local paths, or
// refused with a reason the user is shown. Web and other URLs, network shares other than the
// document's own, device namespaces, device names where they name devices (on Windows), and texts
// with control characters or look-alike slashes are refused. "." and ".." are resolved textually
// and never climb above a root.
//
// Everything here works on text and never touches the file system: a path that resolves may still
// name a device or a kernel file on this machine. Open what it names with open_regular_file()
// (format/linked_file.h), which refuses anything but a regular file.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::format::docpath {

enum class Refused { on_another_computer, device, not_a_file_path, not_valid };

/// "the path is on another computer", "the path names a device, not a file", ...
[[nodiscard]] std::string_view display_text(Refused reason);

enum class RootKind { none, rooted, drive_relative, drive, verbatim_drive, share };

struct Root {
  RootKind kind = RootKind::none;
  char letter = 0;        ///< drive kinds: the letter as written
  std::string server;     ///< share
  std::string share;      ///< share
  bool verbatim = false;  ///< share: written with the "\\?\UNC\" prefix
  friend bool operator==(const Root&, const Root&) = default;
};

/// A stored path taken apart: its root and its components, none holding a separator.
struct Parsed {
  Root root;
  std::vector<std::string> components;
  friend bool operator==(const Parsed&, const Parsed&) = default;
};

/// "/" and "\" alike (inside verbatim paths only "\" separates).
[[nodiscard]] constexpr bool is_sep(char c) {
  return c == '/' || c == '\\';
}

/// Resolves a stored link against the document's path (made absolute by the caller, or as given
/// when that failed). Relative links stay relative without a document; Windows forms come back
/// as Windows texts.
[[nodiscard]] std::expected<std::filesystem::path, Refused> resolve(
    std::string_view stored, const std::optional<std::filesystem::path>& document);

/// resolve(), refusing as not_valid what is not an absolute path on this system.
[[nodiscard]] std::expected<std::filesystem::path, Refused> resolve_absolute(
    std::string_view stored, const std::optional<std::filesystem::path>& document);

/// Takes a path apart; `check` refuses components made only of dots and blanks and, on Windows,
/// device names.
[[nodiscard]] std::expected<Parsed, Refused> parse(std::string_view text, bool check);
/// A share from what follows the leading separators (or the "\\?\UNC\" prefix when verbatim).
[[nodiscard]] std::expected<Parsed, Refused> parse_share(std::string_view rest, bool verbatim, bool check);
/// Splits at either separator, dropping empty parts.
[[nodiscard]] std::expected<std::vector<std::string>, Refused> comps(std::string_view text, bool check);
/// Splits at "\" only; refuses empty parts but a final one, ".", ".." and parts holding "/".
[[nodiscard]] std::expected<std::vector<std::string>, Refused> verbatim_comps(std::string_view text,
                                                                              bool check);

/// True for a Windows device name: con, prn, aux, nul, conin$, conout$, com0-9 and lpt0-9 (with
/// ¹²³ as digits too), in any case, before any ":" or "." and ignoring trailing blanks.
[[nodiscard]] bool is_dos_device(std::string_view component);
/// True for a component made only of dots and blanks that is neither "." nor "..".
[[nodiscard]] bool is_dot_name(std::string_view component);
/// The components without the last one.
[[nodiscard]] std::vector<std::string> folder(const std::vector<std::string>& components);

}  // namespace vt::format::docpath
