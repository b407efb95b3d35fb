/*
 * Chooses a filter from a file's leading bytes, falling back on the extension of its name, and
 * builds a story only when the choice is plain text. Control runs from import to text_kind, and a
 * missing kind or one other than plain ends there as an error carrying the name. Otherwise the
 * same bytes are viewed as characters and passed to import_plain, which checks them before
 * cleaning them. Both functions skip a leading byte-order mark for themselves, since text_kind
 * hands back a kind and not the shortened bytes.
 */
#include "engine/cmd/text/place_text_import.h"

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"
#include "doc/story_marks.h"
#include "engine/cmd/readers.h"

namespace vt::engine::cmd::place_text {

namespace {

// Only the last path component is searched, so a dot in a folder name doesn't count. "a/b.tar.TXT"
// gives "txt", while "notes" and ".txt" give an empty string, which matches no filter.
std::string extension_of(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return base::ascii_lowered(base.substr(dot + 1));
}

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

constexpr std::string_view k_utf8_bom = "\xEF\xBB\xBF";

}  // namespace

std::optional<TextKind> text_kind(std::string_view name, std::span<const std::uint8_t> bytes) {
  std::span<const std::uint8_t> body = bytes;
  if (starts_with(body, k_utf8_bom)) body = body.subspan(k_utf8_bom.size());
  // Tested before the extension, so a file named "a.txt" that opens with this signature is refused
  // as not built instead of having its control words placed as text.
  if (starts_with(body, "{\\rtf")) return TextKind::rtf;
  for (std::string_view tag : {"<ASCII-", "<UNICODE-", "<ANSI-", "<BOM>"})
    if (starts_with(body, tag)) return TextKind::tagged;
  const std::string ext = extension_of(name);
  if (ext == "docx" || ext == "doc" || ext == "docm" || ext == "dotx") return TextKind::word;
  if (ext == "xlsx" || ext == "xls" || ext == "xlsm") return TextKind::excel;
  if (ext == "rtf") return TextKind::rtf;
  if (ext == "tag") return TextKind::tagged;
  if (ext == "txt" || ext == "text" || ext == "md") return TextKind::plain;
  return std::nullopt;
}

std::expected<Imported, ImportError> import_plain(std::string_view name, std::string_view bytes) {
  if (bytes.starts_with(k_utf8_bom)) bytes.remove_prefix(k_utf8_bom.size());
  if (const auto bad = base::utf8::first_invalid(bytes))
    return std::unexpected(ImportError{ImportError::Kind::unreadable,
                                       fmt::format("{} is not UTF-8 text (byte {})", name, *bad)});
  Imported out;
  out.story = doc::Story::with_text(doc::StoryId{0}, doc::clean_outside_text(normalize_text(bytes)), doc::ParaFormat{});
  return out;
}

std::expected<Imported, ImportError> import(std::string_view name, std::span<const std::uint8_t> bytes) {
  const std::optional<TextKind> kind = text_kind(name, bytes);
  if (!kind) return std::unexpected(ImportError{ImportError::Kind::unsupported, std::string(name)});
  if (*kind != TextKind::plain) return std::unexpected(ImportError{ImportError::Kind::not_built, std::string(name)});
  return import_plain(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace vt::engine::cmd::place_text
