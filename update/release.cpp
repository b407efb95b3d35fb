/*
 * Reads checksum lists, rules on file names and hashes files for comparison with a published
 * digest. `parse_sha256sums` keeps a line only if its name passes `valid_file_name`, and
 * `matches_published` compares what `sha256_file` returns, which `hex` has put into text. The
 * functions share no state; file descriptors and digest contexts are released by small owner types
 * on every return.
 */
#include "update/release.h"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "base/ascii.h"
#include "base/utf8.h"
#include "update/text_internal.h"

namespace vt::update {
namespace {

bool is_hex_digit(char c) noexcept { return base::ascii_hex_value(c) >= 0; }

std::string read_error(const std::filesystem::path& path, int error) {
  return "couldn't read " + path.string() + " (" + std::strerror(error) + ")";
}

struct DigestContext {
  void operator()(EVP_MD_CTX* c) const noexcept { EVP_MD_CTX_free(c); }
};

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// The pointer refers into `assets`, so it is valid only while the release lives and that vector
// isn't changed.
const Asset* Release::sums_asset() const {
  const auto it = std::ranges::find(assets, k_sums_name, &Asset::name);
  return it == assets.end() ? nullptr : &*it;
}

std::string Release::version_label() const { return version ? version->text() : tag; }

bool valid_file_name(std::string_view name) {
  // 1. Length.
  if (name.empty() || name.size() > k_max_file_name_bytes) return false;
  // 2. ".", ".." and hidden names.
  if (name.front() == '.') return false;
  // 3. Characters, read as UTF-8 so that C1 controls are seen; a name that is not UTF-8 is no name.
  if (!base::utf8::is_valid(name)) return false;
  // The step is the decoded length, so a byte inside a longer character isn't mistaken for a
  // control: the second byte of "à" is 0xA0, but the character is U+00E0.
  for (std::size_t pos = 0; pos < name.size();) {
    const auto d = base::utf8::decode(name, pos);
    const char32_t c = d.code_point;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    if (c < 0x80 && std::string_view(R"("*/:<>?\|)").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
    pos += d.length;
  }
  return true;
}

std::vector<SumEntry> parse_sha256sums(std::string_view text) {
  std::vector<SumEntry> entries;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    // 1. Trimmed (a CRLF list loses its CR here).
    line = detail::trim_space(line);
    // 2. The digest ends at the first white space.
    std::size_t end = 0, space = 0;
    // Leaves `end` at the first white space and `space` with its length in bytes, which the name's
    // start is reckoned from.
    while (end < line.size() && (space = detail::space_at_start(line.substr(end))) == 0)
      end += base::utf8::decode(line, end).length;
    // A line without white space, an empty one included, has no name and is skipped.
    if (end == line.size()) continue;
    // 3. 64 hexadecimal characters.
    const std::string_view digest = line.substr(0, end);
    if (digest.size() != 64 || !std::ranges::all_of(digest, is_hex_digit)) continue;
    // 4. The name, without the white space and the binary-mode markers before it.
    std::string_view name = line.substr(end + space);
    while (const std::size_t n = detail::space_at_start(name)) name.remove_prefix(n);
    while (!name.empty() && name.front() == '*') name.remove_prefix(1);
    // 5. A safe name.
    if (!valid_file_name(name)) continue;
    SumEntry entry{base::ascii_lowered(digest), std::string(name)};
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::expected<std::string, std::string> sha256_file(const std::filesystem::path& path) {
  // The descriptor is closed by `Fd` on each way out.
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return std::unexpected(read_error(path, errno));
  const std::unique_ptr<EVP_MD_CTX, DigestContext> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
    return std::unexpected(read_error(path, ENOMEM));
  std::vector<std::uint8_t> buffer(k_hash_chunk);
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer.data(), buffer.size());
    // A read interrupted by a signal is repeated, not reported as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(read_error(path, errno));
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n));
  }
  std::uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &length);
  // Only the first `length` bytes were filled in; the buffer has room for the largest digest.
  return hex(std::span(digest, length));
}

bool matches_published(const std::filesystem::path& path, std::string_view published) {
  // Checked first, so a malformed digest costs no reading of the file.
  if (published.size() != 64) return false;
  const auto digest = sha256_file(path);
  return digest && base::ascii_iequal(*digest, published);
}

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    // The high half comes first: 0x3F gives "3f".
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
  return out;
}

}  // namespace vt::update
