// Validation on arbitrary text. The input is a DTD, a NUL byte and the XML; without a NUL, the
// whole input is XML checked against a fixed DTD. The problems follow the validator's contract: one
// problem with an empty path when the text is unreadable, otherwise paths that start at the root,
// and each problem writes as JSON.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/json.h"
#include "engine/dtd/dtd.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

constexpr std::string_view k_fixed_dtd = R"(
<!ELEMENT doc (head?, (p | list)*, end)>
<!ELEMENT head (#PCDATA)>
<!ELEMENT p (#PCDATA | em)*>
<!ELEMENT em (#PCDATA)>
<!ELEMENT list ((item, item?)+ | (item*, end)*)>
<!ELEMENT item (#PCDATA | list)*>
<!ELEMENT end EMPTY>
<!ATTLIST doc version CDATA #REQUIRED>
<!ATTLIST item id ID #REQUIRED>
)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt::engine::dtd;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const Dtd fixed = *parse(k_fixed_dtd);
  const std::size_t nul = input.find('\0');
  Dtd own;
  const Dtd* dtd = &fixed;
  std::string_view xml = input;
  if (nul != std::string_view::npos) {
    auto read = parse(input.substr(0, nul));
    if (!read) return 0;
    own = std::move(*read);
    dtd = &own;
    xml = input.substr(nul + 1);
  }
  const std::vector<Problem> problems = validate(*dtd, xml);
  for (const Problem& problem : problems) {
    require(!problem.message.empty());
    if (problem.path.empty()) {
      require(problems.size() == 1);
      require(problem.message.starts_with("not well-formed XML: "));
    } else {
      require(problem.path.substr(0, problem.path.find('/')) ==
              problems.front().path.substr(0, problems.front().path.find('/')));
    }
    const nlohmann::ordered_json written = problem;
    require(!written.dump().empty());
  }
  return 0;
}
