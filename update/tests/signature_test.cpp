/*
 * Checks verify_sums and parse_public_key against signature fixtures on disk and against the
 * minisign program itself. The helpers split a signature file into lines, change one byte of a
 * base64 payload and join the text again, so that a refusal can be traced to a single change. The
 * tests go from accepted pairs, through a table of damaged inputs with the fault each must give,
 * to the size bound and to random lists that both implementations judge.
 */
#include "update/signature.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>


#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/base64.h"
#include "update/process.h"
#include "update/tests/files.h"

namespace vt::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_files::read_file;
using test_files::write_file;

const fs::path k_fixtures = VT_TESTDATA_DIR "/signature";


/// The base64 line of a minisign ".pub" file.
std::string key_line(const std::string& pub_file) {
  const std::string text = read_file(k_fixtures / pub_file);
  // Takes the text between the first and second newline. With no second newline the count becomes
  // huge and substr cuts it at the end of the text, so a missing final newline does no harm.
  const std::size_t start = text.find('\n') + 1;
  return text.substr(start, text.find('\n', start) - start);
}

// A final newline adds no empty line: "a\nb" and "a\nb\n" both give two lines. Blank lines inside
// the text are kept, and a '\r' stays part of its line.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t lf = std::min(text.find('\n', start), text.size());
    lines.emplace_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  return lines;
}
// Undoes lines_of for a text that ends in a newline; any other text gains one.
std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + '\n';
  return s;
}

/// `sig_text` with one byte of the base64 payload on `line` (1: the signature, 3: the comment's
/// signature) changed, re-encoded so that only that byte differs.
std::string with_payload_byte_flipped(const std::string& sig_text, std::size_t line, std::size_t byte) {
  auto lines = lines_of(sig_text);
  // at() and value() throw on a missing line or an undecodable payload, so a broken fixture can't
  // pass for a changed signature.
  auto bytes = base::base64::decode(lines.at(line)).value();
  bytes.at(byte) ^= 0x01;
  lines[line] = base::base64::encode(std::span<const std::uint8_t>(bytes));
  return joined(lines);
}

// The message says "verified" or "refused" by what verify_sums returned, not by what was expected;
// the test of this helper matches on those words.
void expect_verdict(std::string_view sums, std::string_view sig, std::string_view key, bool valid) {
  const auto verdict = verify_sums(sums, sig, key);
  EXPECT_EQ(verdict.has_value(), valid) << (verdict ? "verified: " + *verdict : "refused: " + verdict.error().detail);
}

TEST(VerifySums, AcceptsListsSignedByTheKeyInBothFormats) {
  const std::string sums = read_file(k_fixtures / "SHA256SUMS.txt");
  const std::string key = key_line("test.pub");
  const auto hashed = verify_sums(sums, read_file(k_fixtures / "SHA256SUMS.txt.minisig"), key);
  ASSERT_TRUE(hashed) << hashed.error().detail;
  EXPECT_EQ(*hashed, "vellumtrove 1.3.0 test release");
  const auto legacy = verify_sums(sums, read_file(k_fixtures / "SHA256SUMS.txt.legacy.minisig"), key);
  ASSERT_TRUE(legacy) << legacy.error().detail;
  EXPECT_EQ(*legacy, "legacy format");
  // The whole ".pub" file names the same key.
  expect_verdict(sums, read_file(k_fixtures / "SHA256SUMS.txt.minisig"), read_file(k_fixtures / "test.pub"), true);
}

TEST(VerifySums, RefusesAChangedListAChangedSignatureAndAnotherKey) {
  const std::string sums = read_file(k_fixtures / "SHA256SUMS.txt");
  const std::string sig = read_file(k_fixtures / "SHA256SUMS.txt.minisig");
  const std::string legacy = read_file(k_fixtures / "SHA256SUMS.txt.legacy.minisig");
  const std::string key = key_line("test.pub");
  // Each row differs from a good list, signature and key in one argument, so the fault points at
  // that argument.
  struct Case {
    std::string what;
    std::string sums, sig, key;
    SignatureFault fault;
  };
  std::vector<Case> cases;
  // First, middle and last byte, so that a check covering only part of the list would show. The
  // length stays the same here; the row after the loop changes it.
  for (const std::size_t at : {std::size_t{0}, sums.size() / 2, sums.size() - 1}) {
    std::string changed = sums;
    changed[at] ^= 0x01;
    cases.push_back({"list byte " + std::to_string(at), changed, sig, key, SignatureFault::bad_signature});
    cases.push_back({"legacy list byte " + std::to_string(at), changed, legacy, key, SignatureFault::bad_signature});
  }
  cases.push_back({"list with a line added", sums + "\n", sig, key, SignatureFault::bad_signature});
  // The decoded line is 2 bytes of algorithm, 8 of key id and 64 of signature. Flipping byte 1
  // turns 'D' into 'E', an unknown algorithm; byte 5 lies in the key id; bytes 10, 40 and 73 below
  // are the first, an inner and the last byte of the signature.
  cases.push_back({"algorithm", sums, with_payload_byte_flipped(sig, 1, 1), key, SignatureFault::malformed});
  cases.push_back({"key id", sums, with_payload_byte_flipped(sig, 1, 5), key, SignatureFault::other_key});
  for (const std::size_t b : {10, 40, 73})
    cases.push_back({"signature byte " + std::to_string(b), sums, with_payload_byte_flipped(sig, 1, b), key,
                     SignatureFault::bad_signature});
  // The legacy and hashed forms differ only in the algorithm's second letter: a signature of one
  // read as the other must not pass.
  {
    auto lines = lines_of(sig);
    auto bytes = base::base64::decode(lines[1]).value();
    // Unlike 'E' above, 'd' names a known algorithm, so the line parses and the refusal has to
    // come from the signature check.
    bytes[1] = 'd';
    lines[1] = base::base64::encode(std::span<const std::uint8_t>(bytes));
    cases.push_back({"hashed read as legacy", sums, joined(lines), key, SignatureFault::bad_signature});
  }
  {
    auto lines = lines_of(sig);
    lines[2] = "trusted comment: vellumtrove 9.9.9 test release";
    cases.push_back({"trusted comment", sums, joined(lines), key, SignatureFault::bad_comment});
  }
  cases.push_back({"comment signature", sums, with_payload_byte_flipped(sig, 3, 20), key, SignatureFault::bad_comment});
  cases.push_back({"another key's signature", sums, read_file(k_fixtures / "SHA256SUMS.txt.other.minisig"), key,
                   SignatureFault::other_key});
  cases.push_back({"checked with another key", sums, sig, key_line("other.pub"), SignatureFault::other_key});
  cases.push_back({"no key", sums, sig, "", SignatureFault::no_key});
  cases.push_back({"not a key", sums, sig, "RWQ", SignatureFault::no_key});
  cases.push_back({"no signature", sums, "", key, SignatureFault::malformed});
  cases.push_back({"the list as its own signature", sums, sums, key, SignatureFault::malformed});
  // Searching from size - 2 skips the final newline, so the cut falls after the third line: in
  // "a\nb\nc\nd\n" the search starts at 6, finds 5 and keeps 6 characters.
  cases.push_back({"three lines", sums, sig.substr(0, sig.rfind('\n', sig.size() - 2) + 1), key,
                   SignatureFault::malformed});
  // Text after the fourth line is refused, while bare newlines there are accepted, as the test of
  // the size bound shows.
  cases.push_back({"lines after", sums, sig + "untrusted comment: more\n", key, SignatureFault::malformed});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto verdict = verify_sums(c.sums, c.sig, c.key);
    ASSERT_FALSE(verdict) << *verdict;
    EXPECT_EQ(verdict.error().fault, c.fault) << verdict.error().detail;
  }
}

TEST(VerifySums, TheVerdictCheckFailsWhenTheExpectedVerdictIsInverted) {
  const std::string sums = read_file(k_fixtures / "SHA256SUMS.txt");
  const std::string sig = read_file(k_fixtures / "SHA256SUMS.txt.minisig");
  const std::string key = key_line("test.pub");
  // The macro passes only if the statement records exactly one non-fatal failure containing the
  // given word, which proves that the helper can fail in both directions.
  EXPECT_NONFATAL_FAILURE(expect_verdict(sums, sig, key, false), "verified");
  EXPECT_NONFATAL_FAILURE(expect_verdict(sums + "x", sig, key, true), "refused");
}

TEST(VerifySums, ReadsASignatureFileUpToItsBoundAndNotBeyond) {
  const std::string sums = read_file(k_fixtures / "SHA256SUMS.txt");
  const std::string sig = read_file(k_fixtures / "SHA256SUMS.txt.minisig");
  const std::string key = key_line("test.pub");
  // Pads to exactly the bound. The subtraction is unsigned, so the fixture must not be longer than
  // the bound.
  std::string padded = sig + std::string(k_max_signature_bytes - sig.size(), '\n');
  expect_verdict(sums, padded, key, true);
  padded += '\n';
  const auto verdict = verify_sums(sums, padded, key);
  ASSERT_FALSE(verdict);
  EXPECT_EQ(verdict.error().detail, "the signature file is too large");
  // CRLF line ends are read as minisign reads them.
  std::string crlf;
  for (const auto& l : lines_of(sig)) crlf += l + "\r\n";
  expect_verdict(sums, crlf, key, true);
}

TEST(VerifySums, AgreesWithMinisignOnFreshlySignedAndChangedLists) {
  test_files::TempDir dir;
  std::mt19937_64 rng(11);
  const auto minisign = [&](std::vector<std::string> args) {
    process::Command c = process::command("minisign");
    for (auto& a : args) c.arg(std::move(a));
    process::Options options;
    options.limit = 60s;
    const auto outcome = process::exchange(c, options);
    EXPECT_TRUE(outcome) << outcome.error().reason << " (minisign comes with scripts/install-deps)";
    return outcome ? *outcome : process::Outcome{};
  };
  const std::string key = key_line("test.pub");
  int refused = 0;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    std::string sums;
    for (int i = 0; i < 3 + round; ++i) {
      std::string digest(64, '0');
      for (char& ch : digest) ch = "0123456789abcdef"[rng() % 16];
      sums += digest + "  vellumtrove-1." + std::to_string(round) + "." + std::to_string(i) + "-linux-x86_64.tar.gz\n";
    }
    const fs::path list = dir.path / "SHA256SUMS.txt", sig = dir.path / "SHA256SUMS.txt.minisig";
    write_file(list, sums);
    std::vector<std::string> sign = {"-S", "-s", (k_fixtures / "test.key").string(), "-m", list.string(),
                                     "-x", sig.string(), "-t", "round " + std::to_string(round)};
    // Odd rounds sign in the legacy format, so each format gets three rounds.
    if (round % 2) sign.insert(sign.begin() + 1, "-l");
    const auto signed_ = minisign(sign);
    ASSERT_EQ(signed_.status, 0) << signed_.err;
    const std::string sig_text = read_file(sig);
    // As signed, then with one byte of the list changed, then with one byte of the signature.
    const std::string changed_sig = with_payload_byte_flipped(sig_text, 1 + 2 * (round % 2), 10 + rng() % 54);
    std::string changed_sums = sums;
    changed_sums[rng() % changed_sums.size()] ^= 0x20;
    for (const auto& [list_text, sig_body] : {std::pair{sums, sig_text}, std::pair{changed_sums, sig_text},
                                              std::pair{sums, changed_sig}}) {
      // minisign reads files and verify_sums takes strings, so both files are rewritten for each
      // pair to have the two judge the same bytes.
      write_file(list, list_text);
      write_file(sig, sig_body);
      const auto checked = minisign({"-V", "-q", "-P", key, "-m", list.string(), "-x", sig.string()});
      const bool theirs = checked.status == 0;
      const bool ours = verify_sums(list_text, sig_body, key).has_value();
      EXPECT_EQ(ours, theirs) << checked.err;
      refused += !ours;
    }
  }
  // Two refusals in each of six rounds. Agreement alone would also hold if both sides refused
  // everything.
  EXPECT_EQ(refused, 12);
}

TEST(PublicKey, ReadsMinisignsKeyLineAndNamesItsIdAsMinisignDoes) {
  const auto key = parse_public_key(key_line("test.pub"));
  ASSERT_TRUE(key);
  const std::string pub = read_file(k_fixtures / "test.pub");
  EXPECT_NE(pub.find("minisign public key " + key_id_text(key->id)), std::string::npos) << pub;
  EXPECT_FALSE(parse_public_key(""));
  // Four more characters are still valid base64 but decode to 3 extra bytes, 45 instead of 42, so
  // the length has to be checked.
  EXPECT_FALSE(parse_public_key(key_line("test.pub") + "AAAA"));
  EXPECT_FALSE(parse_public_key(read_file(k_fixtures / "SHA256SUMS.txt.minisig")));
}

TEST(VerifySums, TheBuiltInKeyIsEmptySoEveryListIsRefused) {
  EXPECT_TRUE(k_release_public_key.empty());
  const auto verdict =
      verify_sums(read_file(k_fixtures / "SHA256SUMS.txt"), read_file(k_fixtures / "SHA256SUMS.txt.minisig"));
  // This pair passes with the test key, so the refusal has to come from the key, which the call
  // leaves to its default.
  ASSERT_FALSE(verdict);
  EXPECT_EQ(verdict.error().fault, SignatureFault::no_key);
}

}  // namespace
}  // namespace vt::update
