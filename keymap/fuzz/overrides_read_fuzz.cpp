// The overrides reader on any JSON text. Whatever the value, the result holds the limits (at most
// 4,096 entries of at most 16 texts, keys of 256 and texts of 128 bytes, 64 problems), and what is
// written of it, in the chosen form and in the list form, reads back to equal entries without a
// problem.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fault.h"
#include "base/json.h"
#include "keymap/limits.h"
#include "keymap/overrides.h"

namespace {

void check_reads_back(const vt::keymap::Overrides& o, bool list) {
  vt::base::json::TextOut out(vt::base::json::Style::compact);
  if (list) write_list(out, o);
  else write_json(out, o);
  const auto tree = vt::base::json::parse(out.text());
  VT_CHECK(tree.has_value(), "what is written parses");
  const auto back = vt::keymap::Overrides::read(*tree);
  VT_CHECK(back == o, "what is written reads back to equal entries");
  VT_CHECK(back.problems().empty(), "what is written reads without problems");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt::keymap;
  const auto tree = vt::base::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!tree) return 0;
  const Overrides o = Overrides::read(*tree);
  VT_CHECK(o.problems().size() <= k_max_problems, "at most 64 problems");
  VT_CHECK(o.size() <= k_max_commands, "at most 4,096 entries");
  for (const auto& [key, texts] : o.entries()) {
    VT_CHECK(key.size() <= k_binding_key_bytes, "keys of at most 256 bytes");
    VT_CHECK(texts.size() <= k_max_bindings, "at most 16 texts");
    for (const auto& t : texts) VT_CHECK(t.size() <= k_binding_text_bytes, "texts of at most 128 bytes");
  }
  if (tree->is_object() || tree->is_array()) {
    check_reads_back(o, false);
    check_reads_back(o, true);
  }
  return 0;
}
