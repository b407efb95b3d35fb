// "swatch.load" and "swatch.save": colour swatches from and to swatch exchange files, given as
// Base64 text or by path through the automation file access.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/base64.h"
#include "base/fault.h"
#include "base/json.h"
#include "base/utf8.h"
#include "color/ase.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/style/swatch_manage.h"
#include "engine/io.h"
#include "engine/session.h"

namespace vt::engine::cmd::style {
namespace json = base::json;

namespace {

constexpr std::string_view k_load = "swatch.load";
constexpr std::string_view k_save = "swatch.save";

std::string too_large_text() {
  return fmt::format("a swatch exchange file holds at most {} bytes", k_max_swatch_file_bytes);
}

bool base64_symbol(char c) {
  return base::ascii_alnum(c) || c == '+' || c == '/' || c == '-' || c == '_';
}

/// The bytes the lenient decoder would give, counted without decoding.
std::size_t decoded_size(std::string_view text) {
  const auto symbols = static_cast<std::size_t>(std::ranges::count_if(text, base64_symbol));
  return symbols / 4 * 3 + symbols % 4 * 3 / 4;
}

/// A file's bytes: decoded from Base64 into a buffer made for them (not cleared first, as the decoder
/// writes every byte it gives), or read from a path.
struct FileBytes {
  std::unique_ptr<std::uint8_t[]> decoded;
  std::vector<std::uint8_t> read;
  std::span<const std::uint8_t> bytes;
};

std::expected<FileBytes, EngineError> file_bytes(const json::Value& params) {
  // 4.1
  // Read in place: the text is the whole file once more.
  if (const json::Value* given = member(params, "base64"); given && given->is_string()) {
    const std::string& text = given->get_ref<const std::string&>();
    // Counted only when the text's length alone does not already keep it within the limit.
    if (base::base64_decoded_bound(text.size()) > k_max_swatch_file_bytes && decoded_size(text) > k_max_swatch_file_bytes)
      return std::unexpected(bad(k_load, too_large_text()));
    FileBytes file;
    const std::size_t room = base::base64_decoded_bound(text.size());
    file.decoded = std::make_unique_for_overwrite<std::uint8_t[]>(room);
    file.bytes = std::span(file.decoded.get(), base::base64_decode_into(text, std::span(file.decoded.get(), room)));
    return file;
  }
  auto path_read = path_param(params, k_load);
  if (!path_read) return std::unexpected(std::move(path_read.error()));
  const std::optional<std::string> path = std::move(*path_read);
  if (!path) return std::unexpected(bad(k_load, "give `path` or `base64`"));
  // The size is asked first so that a large file is not read at all; the read is checked again
  // for a file that grew in between.
  if (auto status = io::metadata(*path); status && static_cast<std::uint64_t>(status->st_size) > k_max_swatch_file_bytes)
    return std::unexpected(bad(k_load, too_large_text()));
  auto bytes = io::read_file(*path);
  if (!bytes) return std::unexpected(bad(k_load, bytes.error()));
  if (bytes->size() > k_max_swatch_file_bytes) return std::unexpected(bad(k_load, too_large_text()));
  FileBytes file;
  file.read = std::move(*bytes);
  file.bytes = file.read;
  return file;
}

/// The swatches "swatch.save" takes, in document order.
std::vector<color::Swatch> saved_swatches(const doc::Document& d, const json::Value& params) {
  const bool listed = params.is_object() && params.contains("names") && params["names"].is_array();
  std::vector<std::string_view> names;
  if (listed)
    for (const json::Value& n : params["names"])
      if (n.is_string()) names.push_back(n.get_ref<const std::string&>());
  std::ranges::sort(names);
  std::vector<color::Swatch> out;
  for (const color::Swatch& s : *d.swatches) {
    if (listed && !std::ranges::binary_search(names, std::string_view(s.name))) continue;
    // What the writer leaves out is left out here, so the checks below count only what is written.
    if (s.locked || s.hidden || !std::holds_alternative<color::SwatchColor>(s.value)) continue;
    out.push_back(s);
  }
  return out;
}

std::size_t utf16_units(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = base::utf8::decode(text, pos);
    pos += d.length;
    units += d.code_point >= 0x10000 ? 2 : 1;
  }
  return units;
}

/// What the reader would refuse or not give back whole, refused before writing.
std::expected<void, EngineError> writable(std::span<const color::Swatch> swatches) {
  if (swatches.size() > color::ase::k_max_colors)
    return std::unexpected(
        bad(k_save, fmt::format("a swatch exchange file holds at most {} colors", color::ase::k_max_colors)));
  for (const color::Swatch& s : swatches)
    if (utf16_units(s.name) > k_max_exchange_name_units)
      return std::unexpected(bad(k_save, fmt::format("the name of swatch `{}…` is longer than a swatch exchange file holds",
                                                     s.name.substr(0, 32))));
  return {};
}

}  // namespace

FileNames::FileNames(color::SwatchView document, std::size_t expected) {
  VT_CHECK(document.size() < k_none, "too many swatches to name against");
  slots_.resize(std::bit_ceil((document.size() + expected) * 4 / 3 + 16));
  for (std::size_t i = 0; i < document.size(); ++i)
    if (Entry& e = at(document[i].name); e.document == k_none) e.document = static_cast<std::uint32_t>(i);
}

FileNames::Entry* FileNames::find(std::string_view name) {
  const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>{}(name));
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t k = hash & mask;; k = (k + 1) & mask) {
    Entry& e = slots_[k];
    if (e.name.data() == nullptr) return nullptr;
    if (e.hash == hash && e.name == name) return &e;
  }
}

FileNames::Entry& FileNames::at(std::string_view name) {
  const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>{}(name));
  for (;;) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t k = hash & mask;
    for (; slots_[k].name.data() != nullptr; k = (k + 1) & mask)
      if (slots_[k].hash == hash && slots_[k].name == name) return slots_[k];
    if (4 * (used_ + 1) > 3 * slots_.size()) {
      grow();
      continue;
    }
    ++used_;
    Entry& e = slots_[k];
    // The view of an empty name must still mark the slot as taken.
    e.name = name.data() != nullptr ? name : std::string_view("", 0);
    e.hash = hash;
    return e;
  }
}

void FileNames::grow() {
  std::vector<Entry> old(2 * slots_.size());
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Entry& e : old) {
    if (e.name.data() == nullptr) continue;
    std::size_t k = e.hash & mask;
    while (slots_[k].name.data() != nullptr) k = (k + 1) & mask;
    slots_[k] = e;
  }
}

std::optional<std::size_t> FileNames::unique(std::string& name) {
  const auto index = [](const Entry& e) -> std::optional<std::size_t> {
    if (e.document == k_none) return std::nullopt;
    return e.document;
  };
  // A new key views `name`, which keeps it: only a name already handed out is replaced.
  Entry& first = at(name);
  if (!first.given) {
    first.given = true;
    return index(first);
  }
  // The entry is found again by name after each candidate: a candidate added may grow the table.
  const std::string_view base = first.name;
  for (;;) {
    std::string candidate = fmt::format("{} {}", base, ++find(base)->counter);
    if (const Entry* found = find(candidate); found && found->given) continue;
    name = std::move(candidate);
    Entry& e = at(name);
    e.given = true;
    return index(e);
  }
}

CmdResult load_swatches(Session& session, const json::Value& params) {
  auto file = file_bytes(params);
  if (!file) return std::unexpected(std::move(file.error()));
  const bool replace = bool_or(params, "replace", false);
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // The file's colours are put at the end of the document's list and named there; those that
    // meet a swatch of the document are taken out again at the end. The table views the names
    // where they are: the document's in the list as it was before the load, the file's in the new
    // list, whose elements stay in place while nothing is added or removed.
    const base::Shared<doc::SwatchList> before = d.swatches;
    // 4.2
    std::vector<color::Swatch> incoming;
    auto read = color::ase::read_into(std::as_bytes(file->bytes), incoming);
    if (!read) return std::unexpected(bad(k_load, read.error().message()));
    doc::SwatchList& out = d.swatches_mut();
    const std::size_t first = out.size();
    for (color::Swatch& s : incoming) out.push_back(std::move(s));
    // 4.3
    FileNames names(*before, *read);
    constexpr std::size_t k_added = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> place(*read, k_added);
    std::size_t added = 0, replaced = 0;
    for (std::size_t i = 0; i < *read; ++i) {
      color::Swatch& s = out[first + i];
      const auto* value = std::get_if<color::SwatchColor>(&s.value);
      if (s.name.empty() && value) {
        s.name = color::value_name(value->color);
        s.named = false;
      }
      if (const std::optional<std::size_t> there = names.unique(s.name)) {
        place[i] = *there;
        if (replace && !(*before)[*there].locked) ++replaced;
      } else {
        ++added;
      }
    }
    if (added == 0 && replaced == 0) {
      d.swatches = before;
      return json::Value{{"added", 0}, {"replaced", 0}};
    }
    std::size_t kept = first;
    for (std::size_t i = 0; i < *read; ++i) {
      color::Swatch& s = out[first + i];
      if (place[i] == k_added) {
        if (kept != first + i) out[kept] = std::move(s);
        ++kept;
        continue;
      }
      color::Swatch& there = out[place[i]];
      if (there.locked || !replace) continue;
      there.value = std::move(s.value);
      there.hidden = false;
    }
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(kept), out.end());
    // Gradient stops naming a replaced colour take its new value, as after the swatch options.
    if (replaced > 0) d.refresh_gradient_stops();
    // 4.4
    return json::Value{{"added", added}, {"replaced", replaced}};
  });
}

CmdResult save_swatches(Session& session, const json::Value& params) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // 5.1, 5.2
  const std::vector<color::Swatch> swatches = saved_swatches(*(*state)->doc, params);
  if (auto fits = writable(swatches); !fits) return std::unexpected(std::move(fits.error()));
  const std::vector<std::byte> bytes = color::ase::write(swatches);
  if (bytes.size() > k_max_swatch_file_bytes) return std::unexpected(bad(k_save, too_large_text()));
  const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  // 5.3
  auto path = path_param(params, k_save);
  if (!path) return std::unexpected(std::move(path.error()));
  if (*path) {
    if (auto written = io::write_file(**path, raw); !written) return std::unexpected(bad(k_save, written.error()));
    json::Value out{{"bytes", bytes.size()}};
    put_path(out, "path", **path);
    return out;
  }
  return json::Value{{"base64", base::base64::encode(raw)}};
}

}  // namespace vt::engine::cmd::style
