/*
 * Picks the graphics backend for a start and keeps a small JSON record of those that failed.
 * Fallback::begin reads the last record, counts a leftover "trying" as a failure, chooses a
 * backend and attempts to save the new record before it returns. Later, started_with, retry and
 * finished change that record in memory and save each change. parse_record and record_text are the
 * two directions of the file format, and one table supplies the names and bits. finished has to
 * come after started_with, since a "trying" left in the file counts against that backend at the
 * next begin.
 */
#include "shell/gpu/backend.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "base/ascii.h"
#include "base/json.h"
#include "base/log.h"
#include "base/utf8.h"
#include "engine/io.h"
#include "format/atomic.h"
#include "shell/profile.h"

namespace vt::shell::gpu::backend {
namespace {

constexpr std::string_view k_log = "vellumtrove::gpu::backend";

struct Row {
  Backend value;
  std::string_view key;
  std::string_view name;
  std::uint32_t bit;
  std::string_view stored;
};
// The rows must stand in the order of the Backend values, because row() uses the value as an
// index: `gl` is 3 and finds the fourth row. The bits are separate and do not follow that order.
constexpr Row k_rows[] = {
    {Backend::dx12, "Dx12", "DirectX 12", 8, "dx12"},
    {Backend::vulkan, "Vulkan", "Vulkan", 2, "vulkan"},
    {Backend::metal, "Metal", "Metal", 4, "metal"},
    {Backend::gl, "Gl", "OpenGL", 16, "gl"},
};

const Row& row(Backend b) { return k_rows[static_cast<std::size_t>(b)]; }

bool contains(std::span<const Backend> list, Backend b) { return std::find(list.begin(), list.end(), b) != list.end(); }

// A value that is not a string and a string that names no backend both give none, and parse_record
// rejects the record for either.
std::optional<Backend> backend_of_stored(const base::json::Value& v) {
  if (!v.is_string()) return std::nullopt;
  return from_stored(v.get_ref<const std::string&>());
}

/// The variable's value, none when unset or not UTF-8.
std::optional<std::string> variable(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  if (v == nullptr || !base::utf8::is_valid(v)) return std::nullopt;
  return std::string(v);
}

}  // namespace

std::string_view key(Backend b) { return row(b).key; }
std::string_view name(Backend b) { return row(b).name; }
std::uint32_t bit(Backend b) { return row(b).bit; }
std::string_view stored_form(Backend b) { return row(b).stored; }

std::optional<Backend> from_key(std::string_view text) {
  for (const Row& r : k_rows)
    if (r.key == text) return r.value;
  return std::nullopt;
}

std::optional<Backend> from_stored(std::string_view text) {
  for (const Row& r : k_rows)
    if (r.stored == text) return r.value;
  return std::nullopt;
}

std::optional<Backend> of(LayerBackend b) {
  switch (b) {
    case LayerBackend::vulkan: return Backend::vulkan;
    case LayerBackend::metal: return Backend::metal;
    case LayerBackend::dx12: return Backend::dx12;
    case LayerBackend::gl: return Backend::gl;
    case LayerBackend::none:
    case LayerBackend::browser_webgpu: break;
  }
  return std::nullopt;
}

std::string list_text(std::span<const Backend> list) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ", ";
    out += key(list[i]);
  }
  return out + "]";
}

// "OpenGL, Vulkan, foo" gives 16 | 2 = 18, the unknown word adding nothing. Zero means that no
// backend was named, which begin treats like an unset variable.
std::uint32_t backend_set_of(std::string_view value) {
  std::uint32_t set = 0;
  while (true) {
    const std::size_t comma = value.find(',');
    std::string word;
    // White space is dropped anywhere in the piece, not only at its ends. The cast is needed
    // because isspace is undefined for negative char values other than EOF.
    for (char c : value.substr(0, comma))
      if (!std::isspace(static_cast<unsigned char>(c))) word += base::ascii_lower(c);
    // The aliases are replaced before the lookup, as from_stored knows only "gl". Lower-casing is
    // what lets the keys pass as well, since each key in lower case equals its stored form.
    if (word == "opengl" || word == "gles") word = "gl";
    if (auto b = from_stored(word)) set |= bit(*b);
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return set;
}

// One bad value rejects the whole record, so a caller never gets a partly read one. The size is
// tested before parsing to bound the work.
std::optional<Record> parse_record(std::string_view text) {
  if (text.size() > k_max_record_bytes) return std::nullopt;
  auto parsed = base::json::parse(text, {.max_depth = k_max_record_depth});
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const base::json::Value& root = *parsed;
  Record record;
  if (auto it = root.find("version"); it != root.end()) {
    if (!it->is_string()) return std::nullopt;
    record.version = it->get<std::string>();
  }
  // A missing "trying" and a null one both mean that no start is pending. Any other value must
  // name a backend.
  if (auto it = root.find("trying"); it != root.end() && !it->is_null()) {
    record.trying = backend_of_stored(*it);
    if (!record.trying) return std::nullopt;
  }
  if (auto it = root.find("failed"); it != root.end()) {
    if (!it->is_array()) return std::nullopt;
    for (const base::json::Value& v : *it) {
      const std::optional<Backend> b = backend_of_stored(v);
      if (!b) return std::nullopt;
      // Dropping repeats keeps this list to four entries at most, however long the array in the
      // file is.
      if (!contains(record.failed, *b)) record.failed.push_back(*b);
    }
  }
  return record;
}

std::optional<Record> read_record(const std::filesystem::path& path) {
  auto bytes = engine::io::read_capped(path, k_max_record_bytes);
  if (!bytes || bytes->size() > k_max_record_bytes) return std::nullopt;
  return parse_record(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

// Applies the reader's size limit on writing, so that an oversized record is refused here and not
// lost at the next start. With no repeats in `failed` the version is the only part that can grow
// large, hence the field named in the error.
std::expected<std::string, std::string> record_text(const Record& record) {
  if (!base::utf8::is_valid(record.version)) return std::unexpected(std::string("version: not valid UTF-8"));
  base::json::TextOut out(base::json::Style::pretty);
  out.begin_object();
  out.key("version");
  out.string(record.version);
  out.key("trying");
  if (record.trying)
    out.string(stored_form(*record.trying));
  else
    out.null();
  out.key("failed");
  out.begin_array();
  for (Backend b : record.failed) out.string(stored_form(b));
  out.end_array();
  out.end_object();
  std::string text = std::move(out).text();
  if (text.size() > k_max_record_bytes)
    return std::unexpected(fmt::format("version: the record would be larger than {} bytes", k_max_record_bytes));
  return text;
}

// An empty result means success and a text means failure. The record is turned into text first, so
// one that is refused leaves the disk untouched.
std::optional<std::string> write(const std::filesystem::path& path, const Record& record) {
  auto text = record_text(record);
  if (!text) return text.error();
  std::error_code ec;
  // A bare file name has an empty parent, and then there is no folder to create.
  if (const std::filesystem::path parent = path.parent_path(); !parent.empty()) {
    ec = profile::create_private_dirs(parent);
    if (ec) return fmt::format("{}: {}", parent.string(), ec.message());
  }
  if (auto written = format::atomic_write(path, std::string_view(*text), format::NewFile::owner_only);
      !written)
    return written.error().message;
  return std::nullopt;
}

// Only a bare key such as "Gl" skips a whole backend; an adapter label such as "Gl:10de:1c82" is
// not a key and passes through without effect here.
std::vector<Backend> skipped_backends(std::span<const std::string> skip_list) {
  std::vector<Backend> out;
  for (const std::string& entry : skip_list)
    if (auto b = from_key(entry)) out.push_back(*b);
  return out;
}

// With the platform list [Vulkan, Gl] and a record of the same version still trying Vulkan,
// `failed` becomes [Vulkan], Gl is chosen, `previous_` is Vulkan and the backend set is 16. The
// new record then holds trying "gl" and failed ["vulkan"].
std::optional<Fallback> Fallback::begin(const std::optional<std::filesystem::path>& path, std::string_view running_version,
                                        std::span<const Backend> skipped, std::span<const Backend> platform) {
  // 1.
  if (std::optional<std::string> forced = variable(k_backend_variable); forced && backend_set_of(*forced) != 0) {
    base::log(base::LogLevel::info, k_log,
              fmt::format("graphics: {} is set, so the GPU layer picks the backend and the start-up fallback is off",
                          k_backend_variable));
    return std::nullopt;
  }
  // 2, 3.
  std::vector<Backend> failed;
  std::optional<Backend> prev;
  if (path) {
    // A record of another version is ignored as a whole, so each new version starts with no
    // failures held against any backend.
    if (std::optional<Record> old = read_record(*path); old && old->version == running_version) {
      failed = old->failed;
      prev = old->trying;
    }
  }
  // 4.
  std::erase_if(failed, [&](Backend b) { return !contains(platform, b); });
  // 5.
  if (prev && !contains(failed, *prev)) failed.push_back(*prev);
  // 6.
  const auto first_left = [&]() -> std::optional<Backend> {
    for (Backend b : platform)
      if (!contains(failed, b) && !contains(skipped, b)) return b;
    return std::nullopt;
  };
  std::optional<Backend> chosen = first_left();
  if (!chosen) {
    // Nothing is left once failed and skipped backends are taken out, so the failures are
    // forgotten and the search runs again. Skipped backends stay excluded in this second round; if
    // they cover the whole list, the fallback below uses its first entry regardless.
    failed.clear();
    chosen = first_left();
  }
  if (!chosen) chosen = platform.empty() ? k_default_backend : platform.front();
  // 7.
  Fallback f;
  // `failed` is copied and not moved, because the backend set and the log lines below still read
  // it.
  f.record_ = Record{std::string(running_version), *chosen, failed};
  f.path_ = path;
  f.platform_.assign(platform.begin(), platform.end());
  f.started_ = *chosen;
  f.previous_ = prev != chosen ? prev : std::nullopt;
  // OpenGL joins the set as a reserve unless it has failed: Vulkan chosen gives 2 | 16 = 18, or
  // just 2 once OpenGL is in `failed`.
  f.backends_ = bit(*chosen) | (contains(failed, Backend::gl) ? 0u : bit(Backend::gl));
  // 8.
  f.save();
  // 9.
  if (!f.previous_ && failed.empty()) {
    base::log(base::LogLevel::info, k_log,
              fmt::format("graphics: {} (nothing has failed before; set {} to choose another)", name(*chosen),
                          k_backend_variable));
  } else if (!f.previous_) {
    base::log(base::LogLevel::info, k_log,
              fmt::format("graphics: {} (the first that hasn't failed before, after {}; set {} to choose another)",
                          name(*chosen), list_text(failed), k_backend_variable));
  } else {
    base::log(base::LogLevel::warn, k_log,
              fmt::format("graphics: the last start with {} never showed a frame; trying {} (failed so far: {})",
                          name(*f.previous_), name(*chosen), list_text(failed)));
  }
  return f;
}

// Call it before finished(): afterwards "trying" is empty, so the comparison fails and the backend
// would be recorded as pending again.
void Fallback::started_with(Backend b) {
  if (record_.trying == b) return;
  started_ = b;
  record_.trying = b;
  save();
}

// Takes the value that finished() returned and, unlike started_with, leaves `started_` alone, so
// the status line keeps naming the backend of this run.
void Fallback::retry(std::optional<Backend> b) {
  if (record_.trying == b) return;
  record_.trying = b;
  save();
}

// A second call finds "trying" already empty, writes nothing and returns none.
std::optional<Backend> Fallback::finished() {
  const std::optional<Backend> old = std::exchange(record_.trying, std::nullopt);
  if (old) save();
  return old;
}

// Backends in this run's set are left out along with the skipped ones. With [DirectX 12, Vulkan,
// OpenGL] and DirectX 12 chosen, the set is 8 | 16 = 24, so Vulkan, bit 2, is next. With OpenGL as
// the whole list the result is none.
std::optional<Backend> Fallback::next_after(std::span<const Backend> skipped) const {
  std::uint32_t set = backends_;
  for (Backend b : skipped) set |= bit(b);
  for (Backend b : platform_)
    if ((set & bit(b)) == 0 && !contains(record_.failed, b)) return b;
  return std::nullopt;
}

std::optional<std::string> Fallback::status_line() const {
  if (!previous_) return std::nullopt;
  return fmt::format("Graphics: switched from {} to {} — the last start with {} never showed a frame (set {} to choose).",
                     name(*previous_), name(started_), name(*previous_), k_backend_variable);
}

void Fallback::save() const {
  if (!path_) return;
  if (std::optional<std::string> failed = write(*path_, record_))
    base::log(base::LogLevel::warn, k_log, fmt::format("graphics: {}: {}", path_->string(), *failed));
}

}  // namespace vt::shell::gpu::backend
