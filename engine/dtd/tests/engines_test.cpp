// Validation against three validating engines on random content models and trees near them:
// libxml2 (xmllint --dtdvalid), Xerces-C (SAX2Count -v=always) and OpenSP (onsgmls -wxml).
//
// Known differences by design, kept out of the cases: attribute types and IDs are not checked here
// (every attribute is CDATA); non-deterministic models such as ((a, b) | (a, c)) are accepted here
// and refused by the engines (such a DTD is skipped); text after the root is never read here
// (none is generated); EMPTY elements holding only white space pass here (none is generated).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include <fmt/format.h>

#include "base/tests/tool_run.h"
#include "engine/dtd/dtd.h"

namespace vt::engine::dtd {
namespace {

constexpr std::string_view k_names[] = {"a", "b", "c", "e", "f"};
constexpr int k_name_count = 5;

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : rng_(seed) {}

  static Cp group(Cp member) {
    Cp out;
    out.kind = Cp::Kind::sequence;
    out.members.push_back(std::move(member));
    return out;
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int percent) { return pick(100) < percent; }

  Cp particle(int depth) {
    Cp cp;
    const int kind = depth >= 2 ? 0 : pick(4);
    if (kind == 0) {
      cp.name = std::string(k_names[pick(k_name_count)]);
    } else if (kind == 3) {
      cp.kind = Cp::Kind::repeat;
      cp.occurrence = "?*+"[pick(3)];
      Cp inner = particle(depth + 1);
      // One occurrence character per particle: a repeated repeat goes in a group.
      if (inner.kind == Cp::Kind::repeat) inner = group(std::move(inner));
      cp.members.push_back(std::move(inner));
    } else {
      cp.kind = kind == 1 ? Cp::Kind::sequence : Cp::Kind::choice;
      for (int i = 0, n = 1 + pick(3); i < n; ++i) cp.members.push_back(particle(depth + 1));
    }
    return cp;
  }

  /// A DTD for r and the names; each declares the attribute "id", required or not.
  std::string dtd_text() {
    std::string text;
    for (const std::string_view name : {"r", "a", "b", "c", "e", "f"}) {
      const int kind = name == "r" ? 3 : pick(10);
      std::string model;
      if (kind == 0)
        model = "EMPTY";
      else if (kind == 1)
        model = "ANY";
      else if (kind == 2)
        model = chance(50) ? "(#PCDATA)" : "(#PCDATA | a | c)*";
      else {
        Cp top = particle(0);
        // An element's model is a group.
        if (top.kind != Cp::Kind::sequence && top.kind != Cp::Kind::choice) top = group(std::move(top));
        model = show(top);
      }
      text += fmt::format("<!ELEMENT {} {}>\n", name, model);
      text += fmt::format("<!ATTLIST {} id CDATA {}>\n", name, chance(30) ? "#REQUIRED" : "#IMPLIED");
    }
    return text;
  }

  /// Child names drawn from the particle's language, then sometimes spoiled.
  void word(const Cp& cp, std::vector<std::string>& out) {
    switch (cp.kind) {
      case Cp::Kind::name:
        out.push_back(cp.name);
        break;
      case Cp::Kind::sequence:
        for (const Cp& m : cp.members) word(m, out);
        break;
      case Cp::Kind::choice:
        word(cp.members[pick(static_cast<int>(cp.members.size()))], out);
        break;
      case Cp::Kind::repeat: {
        const int low = cp.occurrence == '+' ? 1 : 0, high = cp.occurrence == '?' ? 1 : 2;
        for (int i = 0, n = low + pick(high - low + 1); i < n; ++i) word(cp.members.front(), out);
        break;
      }
    }
  }

  std::string element(const Dtd& dtd, const std::string& name, int depth) {
    std::string out = "<" + name;
    if (chance(dtd.required.contains(name) ? 85 : 50)) out += " id=\"x\"";
    out += ">";
    const Model* model = nullptr;
    for (const auto& [n, m] : dtd.elements)
      if (n == name) {
        model = &m;
        break;
      }
    std::vector<std::string> children;
    bool text = false;
    if (depth < 3 && model) {
      switch (model->kind) {
        case Model::Kind::empty:
          break;
        case Model::Kind::any:
        case Model::Kind::mixed:
          for (int i = 0, n = pick(3); i < n; ++i)
            children.push_back(std::string(k_names[pick(k_name_count)]));
          text = chance(50);
          break;
        case Model::Kind::children:
          word(model->particle, children);
          break;
      }
    }
    // Trees near the valid ones: one child dropped, added or swapped, text or a stranger added.
    if (chance(25)) {
      const int change = pick(5);
      if (change == 0 && !children.empty())
        children.erase(children.begin() + pick(static_cast<int>(children.size())));
      else if (change == 1)
        children.insert(children.begin() + pick(static_cast<int>(children.size()) + 1),
                        std::string(k_names[pick(k_name_count)]));
      else if (change == 2 && children.size() > 1)
        std::swap(children[0], children.back());
      else if (change == 3)
        text = true;
      else if (change == 4 && depth > 0)
        children.push_back("d");
    }
    if (depth >= 3) children.clear();
    for (const std::string& child : children) {
      if (text && chance(50)) out += "t";
      out += element(dtd, child, depth + 1);
    }
    if (text) out += "t";
    return out + "</" + name + ">";
  }

 private:
  std::mt19937 rng_;
};

struct Verdict {
  bool valid = false;
  bool skip = false;  ///< the engine refused the DTD itself as non-deterministic
};

bool have(const char* program) {
  return test_tools::run_command(fmt::format("command -v {} >/dev/null 2>&1", program)).status == 0;
}

/// The names of elements with findings in xmllint's report ("file:line: element NAME: validity error").
std::set<std::string> xmllint_elements(const std::string& report) {
  std::set<std::string> names;
  for (const std::string& line : test_tools::lines_of(report)) {
    const auto at = line.find(": element ");
    const auto end = line.find(": validity error");
    if (at != std::string::npos && end != std::string::npos && end > at + 10)
      names.insert(line.substr(at + 10, end - at - 10));
  }
  return names;
}

TEST(DtdEngines, ValidationAgrees) {
  struct Engine {
    const char* program;
    const char* package;
    bool present;
  };
  Engine engines[] = {{"xmllint", "libxml2-utils", have("xmllint")},
                      {"SAX2Count", "libxerces-c-samples", have("SAX2Count")},
                      {"onsgmls", "opensp", have("onsgmls")}};
  std::string missing;
  for (const Engine& e : engines)
    if (!e.present) missing += std::string(" ") + e.package;
  if (!engines[0].present && !engines[1].present && !engines[2].present)
    GTEST_SKIP() << "no engine installed:" << missing;

  const auto dir = std::filesystem::temp_directory_path() / fmt::format("vt-dtd-engines-{}", ::getpid());
  std::filesystem::create_directories(dir);
  const std::string dtd_path = (dir / "case.dtd").string(), xml_path = (dir / "case.xml").string();
  const std::string dcl = "/usr/share/sgml/declaration/xml.dcl";

  Generator gen(20261231);
  int compared = 0, valid_cases = 0, invalid_cases = 0, skipped = 0;
  for (int round = 0; round < 150; ++round) {
    const std::string dtd_text = gen.dtd_text();
    const auto dtd = parse(dtd_text);
    ASSERT_TRUE(dtd) << dtd.error() << "\n" << dtd_text;
    std::ofstream(dtd_path) << dtd_text;
    // The engines refuse a model that is not deterministic: such a DTD is skipped (OpenSP reports
    // it for the DTD as a whole, libxml2 only for an element it checks).
    std::ofstream(xml_path) << "<!DOCTYPE r SYSTEM \"case.dtd\">\n<r/>";
    const auto probe = test_tools::run_command(
        fmt::format("cd {} && SP_CHARSET_FIXED=YES SP_ENCODING=XML onsgmls -wxml -s {} case.xml 2>&1; "
                    "xmllint --noout --dtdvalid case.dtd case.xml 2>&1",
                    test_tools::shell_quote(dir.string()), dcl));
    if (probe.out.find("ambiguous") != std::string::npos ||
        probe.out.find("determinist") != std::string::npos) {
      ++skipped;
      continue;
    }
    for (int tree = 0; tree < 3; ++tree) {
      const std::string body = gen.element(*dtd, "r", 0);
      std::ofstream(xml_path) << "<!DOCTYPE r SYSTEM \"case.dtd\">\n" << body;
      const std::vector<Problem> problems = validate(*dtd, body);
      const bool ours = problems.empty();
      (ours ? valid_cases : invalid_cases)++;
      SCOPED_TRACE(dtd_text + body);
      const std::string cd = "cd " + test_tools::shell_quote(dir.string()) + " && ";
      if (engines[0].present) {
        const auto run = test_tools::run_command(cd + "xmllint --noout --dtdvalid case.dtd case.xml 2>&1");
        EXPECT_EQ(ours, run.status == 0) << "xmllint: " << run.out;
        std::set<std::string> names;
        for (const Problem& p : problems) {
          const auto slash = p.path.rfind('/');
          std::string last = slash == std::string::npos ? p.path : p.path.substr(slash + 1);
          names.insert(last.substr(0, last.find('[')));
        }
        EXPECT_EQ(names, xmllint_elements(run.out)) << "xmllint: " << run.out;
      }
      if (engines[1].present) {
        const auto run = test_tools::run_command(cd + "SAX2Count -v=always case.xml 2>&1");
        EXPECT_EQ(ours, run.out.find("Error at") == std::string::npos) << "SAX2Count: " << run.out;
      }
      if (engines[2].present) {
        const auto run = test_tools::run_command(
            cd + "SP_CHARSET_FIXED=YES SP_ENCODING=XML onsgmls -wxml -s " + dcl + " case.xml 2>&1");
        EXPECT_EQ(ours, run.out.find(":E:") == std::string::npos) << "onsgmls: " << run.out;
      }
      ++compared;
    }
  }
  std::filesystem::remove_all(dir);
  EXPECT_GT(valid_cases, 60);
  EXPECT_GT(invalid_cases, 60);
  EXPECT_LT(skipped, 75);
  std::printf(
      "engines: %d trees compared (%d valid, %d invalid here), %d DTDs skipped as not deterministic\n",
      compared, valid_cases, invalid_cases, skipped);
  if (!missing.empty()) GTEST_SKIP() << compared << " trees compared; engines not installed:" << missing;
}

}  // namespace
}  // namespace vt::engine::dtd
