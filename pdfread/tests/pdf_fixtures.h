#pragma once
// Small PDFs written as text for the tests, with a correct cross-reference table, and the qpdf
// runs that normalise them into other shapes (object streams, encryption).

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/tests/tool_run.h"
#include "pdfread/tests/pdf_builder.h"

namespace vt::test_pdf {

inline std::vector<std::uint8_t> to_bytes(const std::string& s) { return {s.begin(), s.end()}; }
inline std::string to_string(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }


/// A one-page PDF of the given size whose page draws `content`; `resources` is the page's
/// resource dictionary text, `page_extra` more page entries and `extra` further objects, numbered
/// from 5.
inline std::string one_page(const std::string& content, double w = 200, double h = 100,
                            const std::string& page_extra = "", const std::string& resources = "<< >>",
                            const std::vector<std::string>& extra = {}) {
  Builder b;
  b.add("<< /Type /Catalog /Pages 2 0 R >>");
  b.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.add(fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {} {}] /Contents 4 0 R /Resources {} {} >>", w, h,
                    resources, page_extra));
  b.add_stream("", content);
  for (const auto& o : extra) b.add(o);
  return b.build(1);
}

/// A file of its own under the test temporary directory, removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::string& contents = "") {
    std::string pattern = ::testing::TempDir() + "vtpdfXXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) ::close(fd);
    path_ = pattern;
    std::ofstream(path_, std::ios::binary) << contents;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string read() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string path_;
};

/// `qpdf <args> in out`; the output, empty when qpdf failed (exit 0 and 3, warnings, pass).
inline std::string qpdf(const std::string& pdf, const std::string& args) {
  TempFile in(pdf), out;
  const auto run = test_tools::run_command(fmt::format("qpdf {} {} {} 2>/dev/null", args, in.path(), out.path()));
  if (run.status != 0 && run.status != 3) return {};
  return out.read();
}

/// True when `qpdf --check` passes without warnings.
inline bool qpdf_check(const std::string& pdf) {
  TempFile in(pdf);
  return test_tools::run_command(fmt::format("qpdf --check {} >/dev/null 2>&1", in.path())).status == 0;
}

}  // namespace vt::test_pdf
