// "swatch.load" and "swatch.save": colour swatches from and to swatch exchange files, given as
// Base64 text or by path through the automation file access.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "base/base64.h"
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
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '-' || c == '_';
}

/// The bytes the lenient decoder would give, counted without decoding.
std::size_t decoded_size(std::string_view text) {
  const auto symbols = static_cast<std::size_t>(std::ranges::count_if(text, base64_symbol));
  return symbols / 4 * 3 + symbols % 4 * 3 / 4;
}

std::expected<std::vector<std::uint8_t>, EngineError> file_bytes(const json::Value& params) {
  // 4.1
  // Read in place: the text is the whole file once more.
  if (const json::Value* given = member(params, "base64"); given && given->is_string()) {
    const std::string& text = given->get_ref<const std::string&>();
    // Counted only when the text's length alone does not already keep it within the limit.
    if (text.size() / 4 * 3 + 2 > k_max_swatch_file_bytes && decoded_size(text) > k_max_swatch_file_bytes)
      return std::unexpected(bad(k_load, too_large_text()));
    return base::base64_decode(text);
  }
  const std::optional<std::string> path = str_param(params, "path");
  if (!path) return std::unexpected(bad(k_load, "give `path` or `base64`"));
  // The size is asked first so that a large file is not read at all; the read is checked again
  // for a file that grew in between.
  if (auto status = io::metadata(*path); status && static_cast<std::uint64_t>(status->st_size) > k_max_swatch_file_bytes)
    return std::unexpected(bad(k_load, too_large_text()));
  auto bytes = io::read_file(*path);
  if (!bytes) return std::unexpected(bad(k_load, bytes.error()));
  if (bytes->size() > k_max_swatch_file_bytes) return std::unexpected(bad(k_load, too_large_text()));
  return std::move(*bytes);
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

FileNames::FileNames(std::span<const color::Swatch> document, std::size_t expected) {
  names_.reserve(document.size() + expected);
  for (std::size_t i = 0; i < document.size(); ++i) names_.try_emplace(document[i].name, Entry{i});
}

std::optional<std::size_t> FileNames::unique(std::string& name) {
  // A new key views `name`, which keeps it: only a name already handed out is replaced.
  Entry& first = names_.try_emplace(name).first->second;
  if (!first.given) {
    first.given = true;
    return first.document;
  }
  for (;;) {
    std::string candidate = fmt::format("{} {}", name, ++first.counter);
    auto found = names_.find(candidate);
    if (found != names_.end() && found->second.given) continue;
    name = std::move(candidate);
    if (found == names_.end()) found = names_.try_emplace(name).first;
    found->second.given = true;
    return found->second.document;
  }
}

CmdResult load_swatches(Session& session, const json::Value& params) {
  auto bytes = file_bytes(params);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  // 4.2
  auto read = color::ase::read(std::as_bytes(std::span(*bytes)));
  if (!read) return std::unexpected(bad(k_load, read.error().message()));
  const bool replace = bool_or(params, "replace", false);
  // 4.3
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Every swatch of the file is named first and placed after, so that the names the table views
    // stay put: the file's in `read`, the document's in the list as it was before the load.
    const base::Shared<doc::SwatchList> before = d.swatches;
    FileNames names(*before, read->size());
    constexpr std::size_t k_added = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> place(read->size(), k_added);
    std::size_t added = 0, replaced = 0;
    for (std::size_t i = 0; i < read->size(); ++i) {
      color::Swatch& s = (*read)[i];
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
    if (added == 0 && replaced == 0) return json::Value{{"added", 0}, {"replaced", 0}};
    doc::SwatchList& out = d.swatches_mut();
    out.reserve(out.size() + added);
    for (std::size_t i = 0; i < read->size(); ++i) {
      color::Swatch& s = (*read)[i];
      if (place[i] == k_added) {
        out.push_back(std::move(s));
        continue;
      }
      color::Swatch& there = out[place[i]];
      if (there.locked || !replace) continue;
      there.value = std::move(s.value);
      there.hidden = false;
    }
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
  if (const std::optional<std::string> path = str_param(params, "path")) {
    if (auto written = io::write_file(*path, raw); !written) return std::unexpected(bad(k_save, written.error()));
    return json::Value{{"path", *path}, {"bytes", bytes.size()}};
  }
  return json::Value{{"base64", base::base64::encode(raw)}};
}

}  // namespace vt::engine::cmd::style
