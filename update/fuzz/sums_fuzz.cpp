// The readers of a release's checksum list and of its signature file, on arbitrary text. Every
// list entry has a digest of 64 lower-case hexadecimal characters and a name that passes the
// file-name rule and stands in the text; there are no more entries than lines and they hold no more
// bytes than the text. A signature file is read only within its bound, and is checked against the
// test fixtures' list and key (update/testdata/signature) so that the verifier runs on it too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fault.h"
#include "update/release.h"
#include "update/signature.h"

namespace {

constexpr std::string_view k_key = "RWQtuZdTAUq/hzeAVAFoAAD7mnTJjZ23DPGovA/FUGiSx5HTMwHKYBcq";
constexpr std::string_view k_sums =
    "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824  vellumtrove-1.3.0-linux-x86_64.tar.gz\n"
    "486ea46224d1bb4fb680f34f7c9ad96a8f24ec88be73ea8e5a6c65260e9cb8a7  vellumtrove-1.3.0-macos-universal.dmg\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace update = vt::update;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto entries = update::parse_sha256sums(text);
  VT_CHECK(entries.size() <= static_cast<std::size_t>(std::ranges::count(text, '\n')) + 1, "one entry per line at most");
  std::size_t held = 0;
  for (const auto& e : entries) {
    VT_CHECK(e.digest.size() == 64 && std::ranges::all_of(e.digest, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
             }),
             "a digest is 64 lower-case hexadecimal characters");
    VT_CHECK(update::valid_file_name(e.name), "every name passes the file-name rule");
    VT_CHECK(text.find(e.name) != std::string_view::npos, "a name is taken from the text as written");
    held += e.digest.size() + e.name.size();
  }
  VT_CHECK(held <= size, "the entries hold no more than the text");

  const auto file = update::parse_signature(text);
  if (file) {
    VT_CHECK(size <= update::k_max_signature_bytes, "no signature file is read past the bound");
    VT_CHECK(file->trusted_comment.find('\n') == std::string::npos, "the trusted comment is one line");
  }
  const auto verdict = update::verify_sums(k_sums, text, k_key);
  VT_CHECK(!verdict || file, "only a readable signature file verifies");
  VT_CHECK(!update::verify_sums(k_sums, text).has_value(), "nothing verifies without a built-in key");
  return 0;
}
