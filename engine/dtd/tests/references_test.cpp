// The reader against lxml's reading of real DTDs (libxml2 loading their modules itself), element by
// element: the model in one normal form and the required attributes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "base/tests/tool_run.h"
#include "engine/dtd/dtd.h"
#include "engine/dtd/tests/dump.h"

namespace vt::engine::dtd {
namespace {

/// Splices groups of the parent's kind without occurrence into it and drops one-member groups, the
/// form in which libxml2's binary trees print.
Cp normal(const Cp& cp) {
  if (cp.kind == Cp::Kind::name) return cp;
  if (cp.kind == Cp::Kind::repeat) {
    Cp out = cp;
    // A repeat keeps its own node and only its body is normalised. Its kind differs from that of
    // the sequence around it, so (a, (b, c)+) stays as it is.
    out.members = {normal(cp.members.front())};
    return out;
  }
  Cp out;
  out.kind = cp.kind;
  for (const Cp& member : cp.members) {
    Cp n = normal(member);
    // The kind is tested after normalising, because a one-member group may have turned into its
    // content. In (a, ((b, c))) the extra group around (b, c) collapses first, then b and c join
    // the parent, giving (a, b, c).
    if (n.kind == cp.kind) {
      for (Cp& m : n.members) out.members.push_back(std::move(m));
    } else {
      out.members.push_back(std::move(n));
    }
  }
  if (out.members.size() == 1) return std::move(out.members.front());
  return out;
}

// Builds one line for each declared name and a second one if the name has an entry in `required`.
// Returning a set takes declaration order out of the comparison.
std::set<std::string> our_lines(const Dtd& dtd) {
  std::set<std::string> lines, declared;
  for (const auto& [name, model] : dtd.elements) {
    // A repeated declaration gives no line: the first one counts, as it does in `validate`.
    if (!declared.insert(name).second) continue;
    Model shown = model;
    if (shown.kind == Model::Kind::children) shown.particle = normal(shown.particle);
    lines.insert(name + ": " + testing::model_text(shown));
  }
  for (const auto& [name, attributes] : dtd.required) {
    if (!declared.contains(name)) continue;
    // Sorted and without duplicates, so the line doesn't depend on the order in which the
    // attributes were declared.
    std::set<std::string> sorted(attributes.begin(), attributes.end());
    std::string line = name + " required:";
    for (const std::string& a : sorted) line += " " + a;
    lines.insert(line);
  }
  return lines;
}

std::string script() {
  return std::string(VT_DTD_TESTS_DIR) + "/dtd_reference.py";
}

// Asks the same interpreter that runs the script, since lxml installed for another Python would
// not help.
bool have_lxml() {
  return test_tools::run_command("/usr/bin/python3 -c 'import lxml.etree' 2>/dev/null").status == 0;
}

struct Reference {
  const char* what;
  const char* path;
  const char* package;
  bool flatten;  ///< whether its external modules must be put in first
};

// `DocBookNeedsItsModules` takes entry 0 by index, so DocBook has to stay first.
constexpr Reference k_references[] = {
    {"DocBook 4.5", "/usr/share/xml/docbook/schema/dtd/4.5/docbookx.dtd", "docbook-xml", true},
    {"SVG 1.0", "/usr/share/xml/svg/svg10.dtd", "sgml-data", false},
    {"SVG 1.1 (flat)", "/usr/share/xml/svg/svg11.dtd", "sgml-data", false},
    {"fontconfig", "/usr/share/xml/fontconfig/fonts.dtd", "fontconfig-config", false},
    {"D-Bus introspection", "/usr/share/xml/dbus-1/introspect.dtd", "libdbus-1-dev", false},
};

TEST(DtdReferences, ElementsAgreeWithLxml) {
  if (!have_lxml()) GTEST_SKIP() << "python3-lxml is not installed";
  std::string missing_packages;
  for (const Reference& ref : k_references) {
    SCOPED_TRACE(ref.what);
    if (!std::filesystem::exists(ref.path)) {
      // An absent DTD doesn't stop the others; its package is named in the skip at the end.
      missing_packages += std::string(" ") + ref.package;
      continue;
    }
    const std::string quoted = test_tools::shell_quote(ref.path);
    const auto lxml = test_tools::run_command("/usr/bin/python3 " + script() + " elements " + quoted);
    ASSERT_EQ(lxml.status, 0);
    const std::vector<std::string> expected_lines = test_tools::lines_of(lxml.out);
    const std::set<std::string> expected(expected_lines.begin(), expected_lines.end());
    // Stops a script that succeeds but prints next to nothing from passing as a reference.
    ASSERT_GT(expected.size(), 5u);

    std::string text;
    if (ref.flatten) {
      const auto flat = test_tools::run_command("/usr/bin/python3 " + script() + " flatten " + quoted);
      ASSERT_EQ(flat.status, 0);
      text = flat.out;
    } else {
      std::ifstream in(ref.path, std::ios::binary);
      text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto dtd = parse(text);
    ASSERT_TRUE(dtd) << dtd.error();
    const std::set<std::string> ours = our_lines(*dtd);
    std::vector<std::string> missing, extra;
    // Both inputs are sets, so they are sorted as std::set_difference requires. With both
    // directions taken, a model that differs shows up twice: lxml's line in `missing`, ours in
    // `extra`.
    std::set_difference(expected.begin(), expected.end(), ours.begin(), ours.end(),
                        std::back_inserter(missing));
    std::set_difference(ours.begin(), ours.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    EXPECT_THAT(missing, ::testing::IsEmpty()) << "lxml's lines that we lack";
    EXPECT_THAT(extra, ::testing::IsEmpty()) << "our lines that lxml lacks";
  }
  // Comes after the loop so that the installed DTDs are compared first; GoogleTest still reports a
  // failure if one of them disagreed.
  if (!missing_packages.empty()) GTEST_SKIP() << "DTDs not installed, from:" << missing_packages;
}

TEST(DtdReferences, DocBookNeedsItsModules) {
  // Unflattened, the driver file refers to its modules: they are never fetched, and the reader says so.
  const char* path = k_references[0].path;
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "docbook-xml is not installed";
  std::ifstream in(path, std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(testing::error_of(parse(text)), "the DTD refers to external modules");
}

}  // namespace
}  // namespace vt::engine::dtd
