#pragma once
// Reading the fragments the exports write with xmllint, as a reading system would.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "base/tests/tool_run.h"

namespace vt::epub::test {

/// Whether xmllint reads the fragment, put inside one element that declares the EPUB namespace,
/// as well-formed XML. One file per test: ctest runs the tests of an executable at once.
inline bool well_formed(std::string_view fragment) {
  const std::string path =
      ::testing::TempDir() + "epub_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".xml";
  std::ofstream(path, std::ios::binary) << "<body xmlns:epub=\"http://www.idpf.org/2007/ops\">" << fragment
                                        << "</body>";
  const bool ok =
      test_tools::run_command("xmllint --noout " + test_tools::shell_quote(path) + " 2>/dev/null").status == 0;
  std::remove(path.c_str());
  return ok;
}

}  // namespace vt::epub::test
