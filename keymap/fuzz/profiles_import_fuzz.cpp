// Profiles::import_file over arbitrary bytes. The first byte picks the collection imported into
// (empty; 63 sets; 64 sets; a set named like the built-in, which the import reconciles); the rest
// is the file. Whatever the bytes: never more than 64 sets; a refusal changes nothing (a refusal
// for too many sets comes after reconciling, and changes nothing more); a set that imports is
// active under a valid name, and its export (unless too large) imports again to equal overrides without a problem.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/fault.h"
#include "base/json.h"
#include "keymap/files.h"
#include "keymap/profiles.h"

namespace {

using vt::keymap::BuiltinSet;
using vt::keymap::Overrides;
using vt::keymap::ProfileError;
using vt::keymap::Profiles;

const std::vector<BuiltinSet>& builtins() {
  static const std::vector<BuiltinSet> b = {{"Default", Overrides()}};
  return b;
}

Profiles start(std::uint8_t pick) {
  Profiles p;
  switch (pick % 4) {
    case 1:
    case 2:
      for (int i = 0; i < (pick % 4 == 1 ? 63 : 64); ++i)
        VT_CHECK(p.save_as(fmt::format("Set {:02}", i), Overrides(), builtins()).has_value(), "a set of the start");
      break;
    case 3: {
      // Only an older stored value holds such a name.
      auto tree = vt::base::json::parse(R"({"active": "DEFAULT", "sets": [{"name": "DEFAULT", "overrides": []}]})");
      p = *Profiles::read_stored(*tree);
      break;
    }
    default: break;
  }
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  Profiles p = start(data[0]);
  const Profiles before = p;
  Profiles reconciled = p;
  reconciled.reconcile(builtins());
  const auto r = p.import_file(text, builtins());
  VT_CHECK(p.sets().size() <= vt::keymap::k_max_sets, "at most 64 sets");
  if (!r) {
    const bool after_reconciling = r.error().kind == ProfileError::Kind::TooMany;
    VT_CHECK(p == (after_reconciling ? reconciled : before), "a refused import changes nothing");
    return 0;
  }
  VT_CHECK(p.active() == *r && vt::keymap::set_name(*r) == *r, "the new set is active under a valid name");
  VT_CHECK(p.sets().size() == reconciled.sets().size() + 1, "one set more");
  // Pretty-printed, a compact file of nearly 4 MiB may grow past what the importer reads.
  const auto exported = p.export_file(*r, builtins());
  if (!exported) {
    VT_CHECK(exported.error().kind == ProfileError::Kind::TooLarge, "an imported set exports");
    return 0;
  }
  Profiles again;
  const auto back = again.import_file(*exported, builtins());
  VT_CHECK(back.has_value() && again.sets().at(*back) == p.sets().at(*r), "the export imports to equal overrides");
  VT_CHECK(again.sets().at(*back).problems().empty(), "the export imports without problems");
  return 0;
}
