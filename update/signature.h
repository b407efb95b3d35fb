#pragma once
// The release's authenticity: "SHA256SUMS.txt" must carry an Ed25519 signature by the developer's
// key, in the two-line-pair signature format of the minisign tool ("SHA256SUMS.txt.minisig"):
//
//   untrusted comment: <anything>
//   base64("Ed" or "ED", key id[8], signature[64])      "ED": over BLAKE2b-512 of the list
//   trusted comment: <text>                             "Ed": over the list itself
//   base64(global signature[64])                        over signature[64] + text
//
// Both signatures are checked, with OpenSSL 3. A signature file larger than
// `k_max_signature_bytes` is refused unread; the list itself is only hashed or verified, once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vt::update {

/// The developer's release key, as minisign prints it (the base64 line of its ".pub" file).
/// Empty until the project's release key is set: every installation is refused.
inline constexpr std::string_view k_release_public_key = "";

/// The name of the list's signature among a release's assets.
inline constexpr std::string_view k_sums_signature_name = "SHA256SUMS.txt.minisig";
inline constexpr std::size_t k_max_signature_bytes = 16384;
/// What a person is told whenever the check fails, whatever the reason.
inline constexpr std::string_view k_unsigned_message =
    "the release isn't signed by its developer, so it wasn't installed";

struct PublicKey {
  std::array<std::uint8_t, 8> id{};
  std::array<std::uint8_t, 32> key{};
};

/// A key from the base64 line minisign prints, or from its whole ".pub" file; none for anything
/// else, the empty text included.
[[nodiscard]] std::optional<PublicKey> parse_public_key(std::string_view text);
/// A key id as minisign writes it: 16 upper-case hexadecimal digits of the little-endian number.
[[nodiscard]] std::string key_id_text(const std::array<std::uint8_t, 8>& id);

struct SignatureFile {
  /// Signed over the BLAKE2b-512 of the file rather than the file itself ("ED").
  bool prehashed = false;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

/// The four lines of a signature file (CRLF accepted, blank lines after them ignored), or a reason.
[[nodiscard]] std::expected<SignatureFile, std::string> parse_signature(std::string_view text);

enum class SignatureFault : std::uint8_t { no_key, malformed, other_key, bad_signature, bad_comment };

struct SignatureError {
  SignatureFault fault;
  /// For the log; a person is shown `k_unsigned_message`.
  std::string detail;
};

/// Whether `sig_text` is a valid signature of `sums_text` by `key` (minisign's base64 key line);
/// its trusted comment when it is. An empty or unreadable key refuses every list, after the
/// signature has been read.
[[nodiscard]] std::expected<std::string, SignatureError> verify_sums(std::string_view sums_text,
                                                                    std::string_view sig_text,
                                                                    std::string_view key = k_release_public_key);

}  // namespace vt::update
