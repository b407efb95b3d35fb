// `submit` and `printers` against substitute `lp` and `lpstat` scripts put first on the search
// path, recording what they were given.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "print/print.h"
#include "print/process.h"

namespace vt::print {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class FakeSpooler : public ::testing::Test {
 protected:
  fs::path dir, bin;
  std::string saved_path;

  void SetUp() override {
    char tmpl[] = "/tmp/vt-print-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
    bin = dir / "bin";
    fs::create_directory(bin);
    saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", saved_path.c_str(), 1);
    fs::remove_all(dir);
  }

  /// A tool of that name whose shell body may use $REC, the test's folder.
  void tool(const std::string& name, const std::string& body) {
    const fs::path p = bin / name;
    std::ofstream(p) << "#!/bin/sh\nREC='" << dir.string() << "'\n" << body << "\n";
    ::chmod(p.c_str(), 0755);
  }

  /// `lp` recording one argument a line and its standard input, then answering as the spooler does.
  void recording_lp(const std::string& tail = "echo 'request id is Office-7 (0 file(s))'") {
    tool("lp", "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$REC/argv\"; done\ncat > \"$REC/stdin\"\n" + tail);
  }
};

std::vector<std::uint8_t> bytes_of(std::size_t n) {
  std::vector<std::uint8_t> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i * 131 + (i >> 11));
  return out;
}

TEST_F(FakeSpooler, SubmitFeedsThePdfAndPassesArgvUntouched) {
  recording_lp();
  Job job = Job::defaults();
  job.destination = "Office";
  job.title = "It's $HOME; `x` \"q\"";
  job.fit_to_page = true;
  // Larger than a pipe holds, so writing and reading must overlap.
  const std::vector<std::uint8_t> pdf = bytes_of(3 << 20);
  const auto sent = submit(pdf, job);
  ASSERT_TRUE(sent) << sent.error().text;
  EXPECT_EQ(*sent, "request id is Office-7");
  std::string expected_argv;
  for (const std::string& a : lp_args(job)) expected_argv += a + "\n";
  EXPECT_EQ(slurp(dir / "argv"), expected_argv);
  const std::string got = slurp(dir / "stdin");
  ASSERT_EQ(got.size(), pdf.size());
  EXPECT_TRUE(std::equal(pdf.begin(), pdf.end(), reinterpret_cast<const std::uint8_t*>(got.data())));
}

TEST_F(FakeSpooler, ChattySpoolerDoesNotDeadlock) {
  // 256 KiB on standard error before it reads anything: a caller that drained nothing would hang.
  tool("lp", "head -c 262144 /dev/zero >&2\ncat > \"$REC/stdin\"\necho done");
  const auto sent = submit(bytes_of(1 << 20), Job::defaults());
  ASSERT_TRUE(sent) << sent.error().text;
  EXPECT_EQ(*sent, "done");
  EXPECT_EQ(fs::file_size(dir / "stdin"), 1u << 20);
}

TEST_F(FakeSpooler, FailuresGiveTheirTexts) {
  tool("lp", "cat >/dev/null\nexit 1");
  EXPECT_EQ(submit(bytes_of(10), Job::defaults()).error().text, "the print job was refused");
  tool("lp", "cat >/dev/null\nprintf '  lp: The printer or class does not exist.\\n' >&2\nexit 1");
  EXPECT_EQ(submit(bytes_of(10), Job::defaults()).error().text, "lp: The printer or class does not exist.");
  tool("lp", "kill -9 $$");
  EXPECT_EQ(submit(bytes_of(10), Job::defaults()).error().text, "the print job was refused");
  // Exits at once with success while the PDF is far from sent.
  tool("lp", "exit 0");
  EXPECT_EQ(submit(bytes_of(8 << 20), Job::defaults()).error().text,
            "the print job could not be sent to the spooler: Broken pipe");
}

TEST_F(FakeSpooler, MissingSpooler) {
  ::setenv("PATH", bin.c_str(), 1);
  EXPECT_EQ(submit(bytes_of(10), Job::defaults()).error().text,
            "the print spooler is not available: No such file or directory");
  EXPECT_TRUE(printers().empty());
}

TEST_F(FakeSpooler, PrintersAskBothListingsUnderTheCLocale) {
  tool("lpstat",
       "echo \"$LC_ALL $LANG $SOFTWARE $*\" >> \"$REC/calls\"\n"
       "if [ \"$1\" = -e ]; then printf 'Office\\nRemote\\n'; exit 3; fi\n"
       "printf 'printer Office idle\\n\\tDescription: Laser\\nsystem default destination: Remote\\n'");
  const std::vector<Printer> got = printers();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].name, "Office");
  EXPECT_EQ(got[0].description, "Laser");
  EXPECT_EQ(got[1].name, "Remote");
  EXPECT_TRUE(got[1].is_default);
  EXPECT_EQ(slurp(dir / "calls"), "C C Plait -l -p -d\nC C Plait -e\n");
}

TEST_F(FakeSpooler, ListingIsReadUpToItsCap) {
  // "printer B" ends exactly at the cap and "X" follows it: one byte more would name "BX", one
  // byte less would leave "printer " with no name.
  const std::string head = "printer A\n", tail = "printer B";
  std::string listing = head + std::string(k_max_tool_output - head.size() - tail.size() - 1, '#') + "\n" + tail;
  ASSERT_EQ(listing.size(), k_max_tool_output);
  listing += "X\nprinter C\n";
  std::ofstream(dir / "listing", std::ios::binary) << listing;
  tool("lpstat", "[ \"$1\" = -e ] || cat \"$REC/listing\"");
  const std::vector<Printer> got = printers();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].name, "B");
}

TEST_F(FakeSpooler, OutputBeyondTheCapIsDrainedNotKept) {
  const Command cmd{.program = "sh", .args = {"-c", "head -c 100000 /dev/zero; head -c 5 /dev/zero >&2; exit 4"}, .env = {}};
  const auto ran = process::run(cmd, std::nullopt, 1000);
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran->out.size(), 1000u);
  EXPECT_EQ(ran->err.size(), 5u);
  EXPECT_EQ(ran->status, 4);
}

}  // namespace
}  // namespace vt::print
