// The lenient XML tokenizer on arbitrary bytes, with the default limits and with small ones: every
// token is a view inside the input at or after the previous one, the open elements and counted
// tokens never pass their limits, and each attribute value normalises or is refused without
// growing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/utf8.h"
#include "format/xml/tokens.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

bool inside(std::string_view part, std::string_view whole) {
  return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

void run(std::string_view input, vt::format::xml::Limits limits) {
  namespace xml = vt::format::xml;
  xml::Tokenizer t(input, limits);
  std::size_t last = 0;
  for (;;) {
    const auto token = t.next();
    check(t.consumed() <= input.size());
    check(t.depth() <= limits.depth && t.nodes() <= limits.nodes);
    if (!token) {
      check(token.error().offset <= input.size());
      return;
    }
    check(token->offset >= last && inside(token->name, input) && inside(token->data, input));
    last = token->offset;
    if (token->kind == xml::TokenKind::end_of_input) return;
    for (const xml::Attribute& a : t.attributes()) {
      check(inside(a.name, input) && inside(a.raw, input));
      const auto value = xml::normalize_attribute(a.raw);
      if (value) check(value->size() <= a.raw.size() && vt::base::utf8::is_valid(*value));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  run(input, {});
  run(input, {.depth = 4, .nodes = 64});
  return 0;
}
