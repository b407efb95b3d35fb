// The content tokens on arbitrary bytes: every operator and operand is a view inside the bytes,
// operators come in byte order after their operands, each operand's text has its kind's shape,
// the operand stack stays within its bound, and a second reading gives the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "pdf/content_tokens.h"
#include "pdf/limits.h"

namespace {

// Aborting makes the fuzzer record the input as a crash; a returned failure would go unnoticed.
void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "content tokens fuzz check failed: %s\n", what);
    std::abort();
  }
}

bool inside(std::string_view part, std::string_view whole) {
  // Addresses are compared, not contents, so an equal text stored elsewhere fails. An empty view
  // at the very end of the whole still passes.
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

// Only the outer delimiters are tested, not what lies between them. Kinds without delimiters of
// their own need just one byte of text.
bool shaped(const vt::pdf::content::Operand& o) {
  using vt::pdf::content::Kind;
  const std::string_view t = o.text;
  switch (o.kind) {
    case Kind::name: return t.starts_with('/');
    case Kind::string: return t.starts_with('(') && t.ends_with(')');
    case Kind::hex_string: return t.starts_with('<') && t.ends_with('>');
    case Kind::array: return t.starts_with('[') && t.ends_with(']');
    case Kind::dictionary: return t.starts_with("<<") && t.ends_with(">>");
    default: return !t.empty();
  }
}

// What two passes over the same bytes must agree on: both counts and the error, if any, that ended
// the reading.
struct Reading {
  std::size_t operations = 0, operands = 0;
  std::optional<vt::pdf::content::TokenError> error;
};

// Here last is the end of the latest token taken from the data. Each operand must start there or
// later, so tokens can neither overlap nor run backwards: an operand of two bytes at offset 3
// moves it to 5.
Reading read(std::string_view data) {
  vt::pdf::content::Tokens tokens(data);
  vt::pdf::content::Operation o;
  Reading r;
  const char* last = data.data();
  while (tokens.next(o)) {
    ++r.operations;
    r.operands += o.operands.size();
    check(!o.op.empty(), "an operator has a name");
    check(o.op == "EI" || inside(o.op, data), "operator inside the bytes");
    // The bound is twice kMaxOperands, 128, because a run is shortened to its last 64 only on
    // reaching that length.
    check(o.operands.size() <= 2 * vt::pdf::limits::kMaxOperands, "operand stack bounded");
    for (const auto& operand : o.operands) {
      check(inside(operand.text, data), "operand inside the bytes");
      check(operand.text.data() >= last, "operands in byte order");
      check(shaped(operand), "operand shaped as its kind");
      last = operand.text.data() + operand.text.size();
      (void)vt::pdf::content::integer_value(operand);
      // The slash is not part of the value, which alone makes it a byte shorter; a #xx escape
      // turns three bytes into one.
      if (operand.kind == vt::pdf::content::Kind::name)
        check(vt::pdf::content::name_value(operand).size() < operand.text.size(), "a name's value is shorter");
    }
    // EI is allowed to lie outside the data, so its address says nothing about order, and last
    // stays at the end of the operands.
    if (o.op != "EI") {
      check(o.op.data() >= last, "operator after its operands");
      last = o.op.data() + o.op.size();
    }
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Reading first = read(bytes), second = read(bytes);
  check(first.operations == second.operations && first.operands == second.operands && first.error == second.error,
        "the same reading twice");
  // An operator takes at least one byte, so empty input must give none.
  check(first.operations <= size, "no more operators than bytes");
  return 0;
}
