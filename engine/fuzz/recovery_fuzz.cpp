// A recovery folder's outside input on arbitrary bytes: the sidecar beside a copy, read through the
// listing (capped read, depth-limited parse), and the file-name reader of ids. A sidecar the reader
// takes as written by a save is written again, and the text written reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/fault.h"
#include "base/json.h"
#include "engine/recovery/copies.h"
#include "engine/recovery/entries.h"

namespace {

const std::filesystem::path& folder() {
  static const std::filesystem::path made = [] {
    std::string pattern = "/tmp/vt-recovery-fuzz-XXXXXX";
    VT_CHECK(::mkdtemp(pattern.data()) != nullptr, "a temporary folder is made");
    std::ofstream(std::filesystem::path(pattern) / "1.vellumtrove") << "x";
    return std::filesystem::path(pattern);
  }();
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace rec = vt::engine::recovery;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::ofstream(folder() / "1.json", std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(size));
  const auto listed = rec::list(folder());
  VT_CHECK(listed.size() == 1 && listed[0].first == 1 && listed[0].second.is_object(), "the copy is listed once");
  const vt::base::json::Value& sidecar = listed[0].second;
  if (rec::is_written_sidecar(sidecar)) {
    std::optional<std::filesystem::path> path;
    if (sidecar["path"].is_string()) path = sidecar["path"].get<std::string>();
    auto again = rec::sidecar_text(1, path, sidecar["title"].get<std::string>(), sidecar["saved"].get<std::uint64_t>());
    VT_CHECK(again.has_value(), "a sidecar that was read is written");
    VT_CHECK(rec::parse_sidecar(*again) == sidecar, "the written sidecar reads back the same");
  }
  for (const std::string_view extension : {"json", "vellumtrove"}) {
    if (const auto uid = rec::entry_uid(text, extension))
      VT_CHECK(rec::entry_uid(fmt::format("{}.{}", *uid, extension), extension) == uid, "an id reads back");
  }
  return 0;
}
