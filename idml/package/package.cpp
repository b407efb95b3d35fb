#include "idml/package/package.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"
#include "idml/package/end_record.h"

namespace vt::idml {

namespace {

// The ZIP reader's texts for the failures a package reader is expected to name.
constexpr std::string_view k_multi_disk = "Support for multi-disk files is not implemented";
constexpr std::string_view k_oversized_directory = "Oversized central directory";

IdmlError part_too_large(std::string_view name) {
  return IdmlError::part_error(
      std::string(name), fmt::format("larger than the {}-byte part limit (or the package is larger than {} bytes)",
                                     k_part_limit, k_package_budget));
}

constexpr auto hex_value = base::ascii_hex_value;

std::string decode_escapes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '%' && i + 2 < bytes.size()) {
      const int hi = hex_value(bytes[i + 1]), lo = hex_value(bytes[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi << 4 | lo));
        i += 2;
        continue;
      }
    }
    out.push_back(bytes[i]);
  }
  return out;
}

bool has_control(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20) return true;
  return false;
}

}  // namespace

std::string percent_decode(std::string_view bytes) { return base::utf8::sanitize(decode_escapes(bytes)); }

std::string normalize_part_name(std::string_view name) {
  // 1.
  std::string slashed(name);
  for (char& c : slashed)
    if (c == '\\') c = '/';
  // 2.
  const std::string decoded = percent_decode(slashed);
  // 3.
  std::string_view rest = decoded;
  for (;;) {
    if (rest.starts_with("./")) rest.remove_prefix(2);
    else if (rest.starts_with("/")) rest.remove_prefix(1);
    else break;
  }
  // 4. ASCII needs no case table; anything else takes the full mapping.
  bool ascii = true;
  for (const char c : rest) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    return base::ascii_lowered(rest);
  }
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(rest.data(), static_cast<std::int32_t>(rest.size())));
  text.toLower(icu::Locale::getRoot());
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::optional<std::string> uri_to_path(std::string_view uri) {
  std::string_view path = uri;
  // 1.
  if (uri.starts_with("file://")) {
    const std::string_view rest = uri.substr(7);
    const std::size_t cut = rest.find_first_of("/\\");
    const std::string_view authority = rest.substr(0, cut == std::string_view::npos ? rest.size() : cut);
    if (authority.empty() || (authority.size() == 2 && base::ascii_letter(authority[0]) && authority[1] == ':')) {
      path = rest;
    } else if (authority.size() == 9 && base::ascii_istarts_with(authority, "localhost")) {
      path = rest.substr(authority.size());
    } else {
      // Another host: a network share, which a link read must never reach.
      return std::nullopt;
    }
  } else if (uri.starts_with("file:")) {
    // 2.
    path = uri.substr(5);
  }
  // 3.
  if (path.size() > 3 && path[0] == '/' && path[2] == ':') path.remove_prefix(1);
  // 4. A decoded control could make the checked path differ from the one opened.
  const std::string decoded = decode_escapes(path);
  if (has_control(decoded)) return std::nullopt;
  // A path of "//host/..." would reach a network share as well.
  if (decoded.starts_with("//") || decoded.starts_with("\\\\")) return std::nullopt;
  return base::utf8::sanitize(decoded);
}

std::expected<Package, IdmlError> Package::open(std::span<const std::uint8_t> bytes, PackageLimits limits,
                                                base::MemoryBudget* memory) {
  // The ZIP reader takes no bytes for an empty archive, which would then fail for want of a
  // directory: say what the file is instead.
  if (bytes.empty()) return std::unexpected(IdmlError::not_idml("the file is empty"));
  // The directory's own figures, before the ZIP reader trusts them.
  if (const auto end = find_end_record(bytes)) {
    if (end->disk != 0 || end->directory_disk != 0) return std::unexpected(IdmlError::not_idml(std::string(k_multi_disk)));
    if (end->offset > end->at || end->size > end->at - end->offset)
      return std::unexpected(IdmlError::not_idml(std::string(k_oversized_directory)));
  }
  // 1.
  auto archive = format::Archive::open(bytes);
  if (!archive) return std::unexpected(IdmlError::not_idml(std::move(archive.error())));
  // 2.
  const std::uint64_t count = archive->entry_count();
  if (count > k_max_package_entries)
    return std::unexpected(IdmlError::not_idml(fmt::format("{} entries (at most {})", count, k_max_package_entries)));
  // As the native reader does: entries sharing stored bytes are refused before any is inflated.
  if (auto overlap = format::overlapping_entries(bytes)) return std::unexpected(IdmlError::not_idml(std::move(*overlap)));
  Package package(std::move(*archive), limits, memory);
  // 3.
  package.names_.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto stored = package.archive_.entry_name(i);
    if (!stored || stored->ends_with('/')) continue;
    package.names_.try_emplace(normalize_part_name(*stored), i);
  }
  // 4.
  package.budget_ = limits.budget;
  return package;
}

std::expected<std::optional<std::vector<std::uint8_t>>, IdmlError> Package::part(std::string_view name) {
  // 1.
  std::optional<std::uint64_t> index;
  if (!name.ends_with('/')) index = archive_.find(name);
  // 2.
  if (!index) {
    const auto hit = names_.find(normalize_part_name(name));
    if (hit == names_.end()) return std::nullopt;
    index = hit->second;
  }
  // 3.
  if (auto problem = archive_.entry_problem(*index)) return std::unexpected(IdmlError::not_idml(std::move(*problem)));
  // 4.–6. The memory budget bounds the read as well: the buffer is of the size the read allows.
  const std::uint64_t limit = std::min(limits_.part, budget_);
  const bool memory_binds = memory_ != nullptr && memory_->left() < limit;
  std::vector<std::uint8_t> bytes;
  switch (archive_.read(*index, memory_binds ? memory_->left() : limit, bytes)) {
    case format::Archive::ReadOutcome::too_large:
      if (memory_binds) {
        (void)memory_->take(memory_->left() + 1);
        return std::unexpected(IdmlError::part_error(std::string(name), memory_->refusal()));
      }
      return std::unexpected(part_too_large(name));
    case format::Archive::ReadOutcome::unreadable:
      return std::unexpected(IdmlError::part_error(std::string(name), "damaged compressed data or checksum"));
    case format::Archive::ReadOutcome::ok:
      break;
  }
  // 7.
  budget_ -= std::min<std::uint64_t>(budget_, bytes.size());
  if (memory_ != nullptr && !memory_->take(bytes.capacity()))
    return std::unexpected(IdmlError::part_error(std::string(name), memory_->refusal()));
  return bytes;
}

void Package::release(std::vector<std::uint8_t>& bytes) {
  if (memory_ != nullptr) memory_->give_back(bytes.capacity());
  bytes = {};
}

}  // namespace vt::idml
