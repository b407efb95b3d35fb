/*
 * Parses a minisign public key and signature file, and accepts a checksum list only when both
 * signatures in that file hold. `verify_sums` ties the parts together: it parses the signature,
 * then the key, compares their ids, checks the signature over the list, and last the one over the
 * comment. Parsing works on string views consumed line by line by `next_line`, while
 * `decode_exactly` fixes the size of every base64 field. No state is kept between calls, and every
 * failure comes back as an empty optional or an error value.
 */
#include "update/signature.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "base/base64.h"
#include "update/text_internal.h"

namespace vt::update {
namespace {

constexpr std::string_view k_untrusted_prefix = "untrusted comment: ";
constexpr std::string_view k_trusted_prefix = "trusted comment: ";

struct KeyFree {
  void operator()(EVP_PKEY* k) const noexcept { EVP_PKEY_free(k); }
};
struct ContextFree {
  void operator()(EVP_MD_CTX* c) const noexcept { EVP_MD_CTX_free(c); }
};

/// The next line of `text` without its line end, or none at the end.
std::optional<std::string_view> next_line(std::string_view& text) {
  // Takes the line off the front of `text`, so successive calls walk through the file. With
  // "a\r\nb" the first call returns "a" and leaves "b", the second returns "b" and the third none.
  // An empty line in the middle is returned as an empty view, which differs from none.
  if (text.empty()) return std::nullopt;
  const std::size_t lf = text.find('\n');
  std::string_view line = text.substr(0, lf);
  text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// For N = 74 the text must have (74 + 2) / 3 * 4 = 100 characters; for 42 it is 56 and for 64 it
// is 88. The size is checked again after decoding because padding varies: 100 characters can also
// hold 73 or 75 bytes.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> decode_exactly(std::string_view text) {
  // The longest text that can hold N bytes: a longer one is refused before it is decoded.
  if (text.size() != (N + 2) / 3 * 4) return std::nullopt;
  const auto bytes = base::base64::decode(text);
  if (!bytes || bytes->size() != N) return std::nullopt;
  std::array<std::uint8_t, N> out;
  std::ranges::copy(*bytes, out.begin());
  return out;
}

bool ed25519_verify(const PublicKey& key, std::span<const std::uint8_t> signature,
                    std::span<const std::uint8_t> message) {
  const std::unique_ptr<EVP_PKEY, KeyFree> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()));
  const std::unique_ptr<EVP_MD_CTX, ContextFree> ctx(EVP_MD_CTX_new());
  // No digest is named because Ed25519 hashes the message itself; OpenSSL accepts it only through
  // the one-shot `EVP_DigestVerify`.
  if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  // The result is compared with 1 because OpenSSL may answer a negative number on an error, which
  // would count as true.
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

std::optional<std::array<std::uint8_t, 64>> blake2b512(std::string_view text) {
  std::array<std::uint8_t, 64> digest{};
  unsigned length = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_blake2b512(), nullptr) != 1 ||
      length != digest.size())
    return std::nullopt;
  return digest;
}

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

std::optional<PublicKey> parse_public_key(std::string_view text) {
  text = detail::trim_space(text);
  // A whole ".pub" file: its comment line goes.
  if (text.starts_with(k_untrusted_prefix)) {
    // Called only to move `text` past the comment. When no key line follows, the remaining text is
    // empty and fails the length check below.
    next_line(text);
    text = detail::trim_space(text);
  }
  // 42 bytes: the two letters "Ed", 8 of key id and 32 of key, hence the offsets 2 and 10.
  const auto bytes = decode_exactly<42>(text);
  if (!bytes || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') return std::nullopt;
  PublicKey key;
  std::copy_n(bytes->begin() + 2, 8, key.id.begin());
  std::copy_n(bytes->begin() + 10, 32, key.key.begin());
  return key;
}

std::string key_id_text(const std::array<std::uint8_t, 8>& id) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  // Runs from the last byte to the first, since the id is stored little-endian: bytes 01 02 03 04
  // 05 06 07 08 give "0807060504030201".
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    out += digits[*it >> 4];
    out += digits[*it & 0xF];
  }
  return out;
}

std::expected<SignatureFile, std::string> parse_signature(std::string_view text) {
  if (text.size() > k_max_signature_bytes) return std::unexpected("the signature file is too large");
  std::string_view rest = text;
  const auto untrusted = next_line(rest);
  if (!untrusted || !untrusted->starts_with(k_untrusted_prefix))
    return std::unexpected("the signature file has no untrusted comment line");
  const auto sig_line = next_line(rest);
  // 74 bytes: 2 of algorithm, 8 of key id and 64 of signature.
  const auto sig = sig_line ? decode_exactly<74>(*sig_line) : std::nullopt;
  if (!sig) return std::unexpected("the signature line is not 74 bytes of base64");
  SignatureFile file;
  const std::string_view alg(reinterpret_cast<const char*>(sig->data()), 2);
  if (alg != "Ed" && alg != "ED") return std::unexpected("the signature is not an Ed25519 one");
  file.prehashed = alg == "ED";
  std::copy_n(sig->begin() + 2, 8, file.key_id.begin());
  std::copy_n(sig->begin() + 10, 64, file.signature.begin());
  const auto trusted = next_line(rest);
  if (!trusted || !trusted->starts_with(k_trusted_prefix))
    return std::unexpected("the signature file has no trusted comment line");
  // Kept without its prefix and line end, because the global signature covers exactly this text.
  file.trusted_comment = trusted->substr(k_trusted_prefix.size());
  const auto global_line = next_line(rest);
  const auto global = global_line ? decode_exactly<64>(*global_line) : std::nullopt;
  if (!global) return std::unexpected("the comment's signature is not 64 bytes of base64");
  file.global_signature = *global;
  if (!detail::trim_space(rest).empty()) return std::unexpected("the signature file goes on after its signatures");
  return file;
}

std::expected<std::string, SignatureError> verify_sums(std::string_view sums_text, std::string_view sig_text,
                                                      std::string_view key_text) {
  // 1. The signature is read whether or not there is a key to check it with.
  auto file = parse_signature(sig_text);
  if (!file) return std::unexpected(SignatureError{SignatureFault::malformed, std::move(file.error())});
  const auto key = parse_public_key(key_text);
  if (!key)
    return std::unexpected(SignatureError{
        SignatureFault::no_key, key_text.empty() ? "this build has no release key" : "the release key is unreadable"});
  // 2. By this key.
  if (file->key_id != key->id)
    return std::unexpected(SignatureError{SignatureFault::other_key, "signed by key " + key_id_text(file->key_id) +
                                                                         ", not by " + key_id_text(key->id)});
  // 3. Over this list.
  bool signed_list = false;
  if (file->prehashed) {
    const auto digest = blake2b512(sums_text);
    // The digest itself becomes the message; a failed hash leaves `signed_list` false.
    signed_list = digest && ed25519_verify(*key, file->signature, *digest);
  } else {
    signed_list = ed25519_verify(*key, file->signature, bytes_of(sums_text));
  }
  if (!signed_list)
    return std::unexpected(SignatureError{SignatureFault::bad_signature, "the checksum list's signature is not valid"});
  // 4. With this trusted comment.
  std::vector<std::uint8_t> comment(file->signature.begin(), file->signature.end());
  // Signature first, then comment, the order that was signed. This binds the comment to this one
  // signature, so a comment taken from another signature file fails.
  comment.insert(comment.end(), file->trusted_comment.begin(), file->trusted_comment.end());
  if (!ed25519_verify(*key, file->global_signature, comment))
    return std::unexpected(SignatureError{SignatureFault::bad_comment, "the trusted comment's signature is not valid"});
  return std::move(file->trusted_comment);
}

}  // namespace vt::update
