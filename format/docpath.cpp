/*
 * Rewrites a stored link as a local path in numbered steps that run through several functions.
 * `resolve` vets the text, unwraps a file: URL, screens schemes and lets `parse` split the rest
 * into a root and components; it then borrows from the document's path, normalises, and has
 * `build` write the text. The order matters: ".." is taken back after the link is joined to the
 * document's folder, so it can climb out of that folder but not past the root. No state is kept
 * between calls, and a refusal from a helper is passed up unchanged.
 */
#include "format/docpath.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/ascii.h"
#include "base/cp1252.h"
#include "base/utf8.h"

namespace vt::format::docpath {

namespace {

using Refusal = std::unexpected<Refused>;

using base::ascii_digit;
using base::ascii_istarts_with;
using base::ascii_letter;

std::size_t find_sep(std::string_view text, std::size_t from = 0) {
  return text.find_first_of("/\\", from);
}

// Controls (C0, DEL and C1) and the characters that look like a slash but do not separate.
bool has_forbidden_char(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto [cp, length] = base::utf8::decode(text, i);
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2215 || cp == 0x29F5 || cp == 0xFF0F ||
        cp == 0xFF3C)
      return true;
    i += length;
  }
  return false;
}

constexpr auto hex_value = base::ascii_hex_value;

bool is_escape(std::string_view text, std::size_t i) {
  // The bound admits an escape that ends the text: in "%41" i is 0 and 2 < 3. A "%" without two
  // hex digits after it is left as plain text.
  return i + 2 < text.size() && text[i] == '%' && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0;
}

// A run of escapes is one UTF-8 text when it is valid, otherwise windows-1252 byte by byte.
std::string percent_decode(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_escape(text, i)) {
      out += text[i++];
      continue;
    }
    std::string run;
    for (; is_escape(text, i); i += 3)
      run += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
    // The whole run is judged at once: "%C3%A9" is valid and gives "é", while "%E9" alone is not
    // and gives "é" through windows-1252. One bad byte sends its entire run that way.
    if (base::utf8::is_valid(run)) {
      out += run;
      continue;
    }
    out += base::cp1252_to_utf8(run);
  }
  return out;
}

// The path a file: URL names, from what follows "file:".
std::expected<std::string, Refused> file_url_path(std::string_view url) {
  // 1. Query and fragment are no part of the path.
  url = url.substr(0, url.find_first_of("?#"));
  // 2-3. Escapes decoded, then checked like the text itself.
  const std::string decoded = percent_decode(url);
  // The caller checked the text with its escapes still in place, so "%0A" shows itself as a
  // control only now.
  if (decoded.empty() || has_forbidden_char(decoded)) return Refusal(Refused::not_valid);
  std::string_view path = decoded;
  // 4. The host: a drive, this computer, or another computer.
  if (path.size() >= 2 && is_sep(path[0]) && is_sep(path[1])) {
    const std::size_t end = std::min(find_sep(path, 2), path.size());
    // For "///C:/x" the host is empty and the rest is "/C:/x", which step 5 turns into "C:/x";
    // "//C|/x" has its drive in the host's place and returns below as "C:/x".
    const std::string_view host = path.substr(2, end - 2);
    const std::string_view rest = path.substr(end);
    if (host.size() == 2 && ascii_letter(host[0]) && (host[1] == ':' || host[1] == '|'))
      return fmt::format("{}:{}", host[0], rest);
    if (!host.empty() && !base::ascii_iequal(host, "localhost")) return Refusal(Refused::on_another_computer);
    if (rest.empty()) return Refusal(Refused::not_valid);
    path = rest;
  }
  // 5. "/C:/x" and "/C|/x" are drive paths.
  if (path.size() >= 3 && is_sep(path[0]) && ascii_letter(path[1]) && (path[2] == ':' || path[2] == '|') &&
      (path.size() == 3 || is_sep(path[3])))
    return fmt::format("{}:{}", path[1], path.substr(3));
  return std::string(path);
}

// Only Windows makes a file name such as CON or aux.png a device; elsewhere it is a name like any
// other (what it opens is checked to be a regular file).
#ifdef _WIN32
constexpr bool k_device_names = true;
#else
constexpr bool k_device_names = false;
#endif

constexpr std::string_view k_url_schemes[] = {
    "about",      "blob",   "data",     "file",        "ftp",       "ftps", "http",  "https", "jar",
    "javascript", "mailto", "news",     "nntp",        "search-ms", "sftp", "shell", "smb",   "sms",
    "ssh",        "tel",    "vbscript", "view-source", "webdav",    "ws",   "wss"};

// A URL or device prefix ("name:"); a single letter is a drive, and an unknown scheme followed by
// something other than a separator is an ordinary name.
std::optional<Refused> scheme_refusal(std::string_view text) {
  const std::size_t colon = text.find(':');
  // A colon at index 1 is a drive such as "C:", and one at 0 has no name before it; neither is a
  // scheme.
  if (colon == std::string_view::npos || colon < 2 || !ascii_letter(text[0])) return std::nullopt;
  const std::string_view scheme = text.substr(0, colon);
  const bool scheme_chars = std::ranges::all_of(scheme, [](char c) {
    return ascii_letter(c) || ascii_digit(c) || c == '+' || c == '-' || c == '.';
  });
  if (!scheme_chars) return std::nullopt;
  // 1. CON:, NUL.txt: and the like.
  if (k_device_names && is_dos_device(scheme)) return Refused::device;
  // 2. "scheme:" alone or followed by a separator.
  if (text.substr(0, find_sep(text)).ends_with(':')) return Refused::not_a_file_path;
  // 3. Known URL schemes, also inside "svn+ssh".
  for (std::size_t start = 0; start <= scheme.size();) {
    // The min ends the last piece at the end of the scheme, and start then passes the size and
    // stops the loop; "svn+ssh" yields "svn", then "ssh".
    const std::size_t end = std::min(scheme.find('+', start), scheme.size());
    const std::string piece = base::ascii_lowered(scheme.substr(start, end - start));
    // "file" matters here although `resolve` unwraps that prefix, because it does so once:
    // "file:file:x" arrives as "file:x" and is refused.
    if (piece.starts_with("ms-") || std::ranges::find(k_url_schemes, piece) != std::end(k_url_schemes))
      return Refused::not_a_file_path;
    start = end + 1;
  }
  return std::nullopt;
}

std::expected<void, Refused> check_component(std::string_view part) {
  if (k_device_names && is_dos_device(part)) return Refusal(Refused::device);
  if (is_dot_name(part)) return Refusal(Refused::not_valid);
  return {};
}

// 6. "." dropped, ".." taken back; only a relative root may keep a "..".
std::expected<std::vector<std::string>, Refused> normalise(const std::vector<std::string>& components,
                                                           RootKind root) {
  std::vector<std::string> kept;
  for (const std::string& c : components) {
    if (c == ".") continue;
    if (c != "..") {
      kept.push_back(c);
    } else if (!kept.empty() && kept.back() != "..") {
      // A kept ".." is not a folder that can be taken back, so "../../x" on a relative root keeps
      // both, whereas "a/../b" becomes "b".
      kept.pop_back();
    } else if (root == RootKind::none || root == RootKind::drive_relative) {
      kept.push_back(c);
    } else {
      // Here the path would climb above a fixed root, as "C:\..\x" does.
      return Refusal(Refused::not_valid);
    }
  }
  return kept;
}

// 8. The text of a resolved path.
std::string build(const Parsed& p) {
  std::string prefix;
  char sep = '\\';
  switch (p.root.kind) {
    case RootKind::none:
      // Everything may have cancelled out, as in "a/.."; an empty text would name nothing, so the
      // folder itself is written.
      if (p.components.empty()) return ".";
      sep = '/';
      break;
    case RootKind::rooted:
      prefix = "/";
      sep = '/';
      break;
    case RootKind::drive_relative:
      // Without a backslash the text stays relative to the drive's current folder: "C:a" and
      // "C:\a" are different paths.
      prefix = fmt::format("{}:", p.root.letter);
      break;
    case RootKind::drive:
      prefix = fmt::format("{}:\\", p.root.letter);
      break;
    case RootKind::verbatim_drive:
      prefix = fmt::format("\\\\?\\{}:\\", p.root.letter);
      break;
    case RootKind::share:
      prefix = p.root.verbatim ? fmt::format("\\\\?\\UNC\\{}\\{}\\", p.root.server, p.root.share)
                               : fmt::format("\\\\{}\\{}\\", p.root.server, p.root.share);
      break;
  }
  return prefix + fmt::format("{}", fmt::join(p.components, std::string_view(&sep, 1)));
}

// A relative link beside a document whose path is not UTF-8: joined with the platform's own
// path operations, so the document's bytes survive.
std::expected<std::filesystem::path, Refused> join_onto_folder(const std::filesystem::path& document,
                                                               const std::vector<std::string>& components) {
  // With the document at "/b/d" and the link "../c/e", the folder goes from "/b" to "/" and ends
  // as "/c/e".
  std::filesystem::path result = document.parent_path();
  for (const std::string& c : components) {
    if (c == ".") continue;
    if (c == "..") {
      // At the root `parent_path` would return the root again and quietly drop the "..", so this
      // is refused instead; an empty folder has no parent to take.
      if (result.empty() || result == result.root_path()) return Refusal(Refused::not_valid);
      result = result.parent_path();
    } else {
      result /= c;
    }
  }
  return result;
}

Root root_of(RootKind kind, char letter = 0) {
  Root root;
  root.kind = kind;
  root.letter = letter;
  return root;
}

std::vector<std::string> concat(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

}  // namespace

std::string_view display_text(Refused reason) {
  switch (reason) {
    case Refused::on_another_computer:
      return "the path is on another computer";
    case Refused::device:
      return "the path names a device, not a file";
    case Refused::not_a_file_path:
      return "the link is not a file path";
    case Refused::not_valid:
      return "the path is not valid";
  }
  return "the path is not valid";
}

bool is_dos_device(std::string_view component) {
  // Cutting at the first ":" or "." makes "aux.tar.gz" count as "aux", and "con .txt" leaves "con
  // ", whose blank is trimmed next.
  std::string_view name = component.substr(0, component.find_first_of(":."));
  while (name.ends_with(' ')) name.remove_suffix(1);
  for (const std::string_view device : {"con", "prn", "aux", "nul", "conin$", "conout$"})
    if (base::ascii_iequal(name, device)) return true;
  if (name.size() < 4 || !(ascii_istarts_with(name, "com") || ascii_istarts_with(name, "lpt"))) return false;
  const std::string_view digit = name.substr(3);
  // The superscript digits take two bytes each in UTF-8, so they are compared as strings and not
  // as one char; "com1" matches, "com12" does not.
  return (digit.size() == 1 && ascii_digit(digit[0])) || digit == "\u00B9" || digit == "\u00B2" ||
         digit == "\u00B3";
}

bool is_dot_name(std::string_view component) {
  return !component.empty() && component != "." && component != ".." &&
         component.find_first_not_of(". ") == std::string_view::npos;
}

std::vector<std::string> folder(const std::vector<std::string>& components) {
  if (components.empty()) return {};
  return {components.begin(), components.end() - 1};
}

std::expected<std::vector<std::string>, Refused> comps(std::string_view text, bool check) {
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= text.size();) {
    // "a//b/" gives "a" and "b": the final empty part starts at the text's size, and after it
    // start lies one past the size and ends the loop.
    const std::size_t end = std::min(find_sep(text, start), text.size());
    const std::string_view part = text.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (check) {
      if (auto ok = check_component(part); !ok) return Refusal(ok.error());
    }
    parts.emplace_back(part);
  }
  return parts;
}

std::expected<std::vector<std::string>, Refused> verbatim_comps(std::string_view text, bool check) {
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\\', start), text.size());
    const std::string_view part = text.substr(start, end - start);
    const bool last = end == text.size();
    start = end + 1;
    if (part.empty()) {
      // A trailing "\" is allowed, so "a\b\" gives two parts, but "a\\b" is refused.
      if (last) break;
      return Refusal(Refused::not_valid);
    }
    // Windows takes verbatim paths literally, without resolving dots or turning "/" into "\", so
    // these parts cannot be treated like those of other paths.
    if (part == "." || part == ".." || part.find('/') != std::string_view::npos)
      return Refusal(Refused::not_valid);
    if (check) {
      if (auto ok = check_component(part); !ok) return Refusal(ok.error());
    }
    parts.emplace_back(part);
  }
  return parts;
}

std::expected<Parsed, Refused> parse_share(std::string_view rest, bool verbatim, bool check) {
  const auto next_sep = [verbatim](std::string_view s) { return verbatim ? s.find('\\') : find_sep(s); };
  const auto after = [](std::string_view s, std::size_t at) {
    // Adding 1 to npos wraps to 0, which would hand back the whole text; a lone "server" would
    // then pass as its own share.
    return at == std::string_view::npos ? std::string_view{} : s.substr(at + 1);
  };
  const std::size_t server_end = next_sep(rest);
  const std::string_view server = rest.substr(0, server_end);
  const std::string_view remaining = after(rest, server_end);
  const std::size_t share_end = next_sep(remaining);
  const std::string_view share = remaining.substr(0, share_end);
  if (server.empty() || share.empty()) return Refusal(Refused::on_another_computer);
  const std::string_view tail = after(remaining, share_end);
  // The tail is split by the same separators as the server and share, so "/" in a verbatim share's
  // tail is refused, not split.
  auto parts = verbatim ? verbatim_comps(tail, check) : comps(tail, check);
  if (!parts) return Refusal(parts.error());
  return Parsed{Root{RootKind::share, 0, std::string(server), std::string(share), verbatim},
                std::move(*parts)};
}

std::expected<Parsed, Refused> parse(std::string_view text, bool check) {
  const auto with_root =
      [](Root root,
         std::expected<std::vector<std::string>, Refused> parts) -> std::expected<Parsed, Refused> {
    if (!parts) return Refusal(parts.error());
    return Parsed{std::move(root), std::move(*parts)};
  };
  const std::size_t n = text.size();
  // 1. Two leading separators: a device namespace or a share.
  if (n >= 2 && is_sep(text[0]) && is_sep(text[1])) {
    if (n >= 3 && (text[2] == '?' || text[2] == '.') && (n == 3 || is_sep(text[3]))) {
      const std::string_view rest = n > 4 ? text.substr(4) : std::string_view{};
      // Only backslashes make the prefix verbatim: "\\?\C:\x" is the drive C with "x", while
      // "//?/C:/x" falls through to the device refusal.
      if (text.starts_with("\\\\?\\")) {
        if (rest.size() >= 3 && ascii_letter(rest[0]) && rest[1] == ':' && rest[2] == '\\')
          return with_root(root_of(RootKind::verbatim_drive, rest[0]), verbatim_comps(rest.substr(3), check));
        if (rest.size() >= 4 && base::ascii_iequal(rest.substr(0, 3), "UNC") && rest[3] == '\\')
          return parse_share(rest.substr(4), true, check);
        return Refusal(Refused::device);
      }
      // The component "UNC" with or without a separator after it: a share, refused by
      // `parse_share` when it names no server.
      if (rest.size() >= 3 && base::ascii_iequal(rest.substr(0, 3), "UNC") && (rest.size() == 3 || is_sep(rest[3])))
        return parse_share(rest.substr(std::min<std::size_t>(rest.size(), 4)), false, check);
      return Refusal(Refused::device);
    }
    return parse_share(text.substr(2), false, check);
  }
  // 2. One leading separator; "\??\" is the kernel's object namespace.
  if (n >= 1 && is_sep(text[0])) {
    if (n >= 3 && text[1] == '?' && text[2] == '?' && (n == 3 || is_sep(text[3])))
      return Refusal(Refused::device);
    return with_root(root_of(RootKind::rooted), comps(text.substr(1), check));
  }
  // 3. A drive, with or without a separator after it.
  if (n >= 2 && ascii_letter(text[0]) && text[1] == ':') {
    if (n >= 3 && is_sep(text[2]))
      return with_root(root_of(RootKind::drive, text[0]), comps(text.substr(3), check));
    return with_root(root_of(RootKind::drive_relative, text[0]), comps(text.substr(2), check));
  }
  // 4. Relative.
  return with_root(root_of(RootKind::none), comps(text, check));
}

std::expected<std::filesystem::path, Refused> resolve(std::string_view stored,
                                                      const std::optional<std::filesystem::path>& document) {
  // 1. Text a link can hold.
  if (stored.empty() || !base::utf8::is_valid(stored) || has_forbidden_char(stored))
    return Refusal(Refused::not_valid);
  std::string text(stored);
  // 2. A file: URL stands for its path.
  if (ascii_istarts_with(text, "file:")) {
    auto path = file_url_path(std::string_view(text).substr(5));
    if (!path) return Refusal(path.error());
    text = std::move(*path);
  }
  // 3. Other URLs and device prefixes.
  if (auto refused = scheme_refusal(text)) return Refusal(*refused);
  // 4.
  auto parsed = parse(text, true);
  if (!parsed) return Refusal(parsed.error());

  // 5. Relative forms take what they lack from the document's path.
  std::optional<Parsed> doc;
  // Kept aside, not returned at once: a link with its own root can do without the document's path,
  // and only a relative one fails on it.
  std::optional<Refused> doc_refused;
  if (document) {
    const std::string& native = document->native();
    if (base::utf8::is_valid(native)) {
      // With the check off, a document whose own path holds a component such as "..." does not
      // stop the link from resolving.
      auto d = parse(native, false);
      if (d)
        doc = std::move(*d);
      else
        doc_refused = d.error();
    } else if (parsed->root.kind == RootKind::none) {
      // Only a link without a root is joined this way; other roots go on as if no document were
      // given.
      return join_onto_folder(*document, parsed->components);
    }
  }
  Parsed result = std::move(*parsed);
  const RootKind doc_root = doc ? doc->root.kind : RootKind::none;
  switch (result.root.kind) {
    case RootKind::none:
      if (doc_refused) return Refusal(*doc_refused);
      // `folder` drops the document's file name: "/b/d" with "img/a" gives "/b/img/a".
      if (doc) result = Parsed{doc->root, concat(folder(doc->components), result.components)};
      break;
    case RootKind::rooted:
      // A rooted link keeps its components and takes the document's drive or share: "/img/a"
      // beside "C:\Book\d" becomes "C:\img\a".
      if (doc && doc_root != RootKind::none && doc_root != RootKind::drive_relative) result.root = doc->root;
      break;
    case RootKind::drive_relative:
      // The current folder of a drive is taken to be the document's folder when the letters agree:
      // "c:x" beside "C:\Book\d" becomes "C:\Book\x". With another letter the link stays
      // drive-relative.
      if (doc && (doc_root == RootKind::drive || doc_root == RootKind::verbatim_drive) &&
          base::ascii_lower(doc->root.letter) == base::ascii_lower(result.root.letter))
        result = Parsed{doc->root, concat(folder(doc->components), result.components)};
      break;
    default:
      break;
  }

  // 6.
  auto normal = normalise(result.components, result.root.kind);
  if (!normal) return Refusal(normal.error());
  result.components = std::move(*normal);

  // 7. A share is this computer's only when the document lies on it.
  if (result.root.kind == RootKind::share) {
    // A link that took its root from the document passes by itself; whether either was written in
    // verbatim form is not compared.
    const bool same_share = doc && doc_root == RootKind::share &&
                            base::ascii_iequal(doc->root.server, result.root.server) &&
                            base::ascii_iequal(doc->root.share, result.root.share);
    if (!same_share) return Refusal(Refused::on_another_computer);
  }
  // 8.
  return std::filesystem::path(build(result));
}

std::expected<std::filesystem::path, Refused> resolve_absolute(
    std::string_view stored, const std::optional<std::filesystem::path>& document) {
  auto path = resolve(stored, document);
  // Drive and share forms, whose texts begin with a letter or a backslash, are refused here, as
  // are links still relative.
  if (path && !path->native().starts_with('/')) return Refusal(Refused::not_valid);
  return path;
}

}  // namespace vt::format::docpath
