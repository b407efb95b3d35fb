// Binding texts on arbitrary bytes. A text that reads is written back, with its scope whenever the
// command's scope differs, and reads back to the same binding (but for the one ambiguity of the
// text form, below).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fault.h"
#include "keymap/binding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt::keymap;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto b = Binding::parse(input);
  if (!b) {
    VT_CHECK(!b.error().message().empty(), "every refusal has a text");
    return 0;
  }
  static const Scope app = Scope::app();
  static const Scope other = *Scope::make("Fuzz");
  for (const Scope* command_scope : {&app, &other}) {
    const std::string text = b->text(*command_scope);
    const auto again = Binding::parse(text);
    if (b->scope && *b->scope != *command_scope && Trigger::parse(text)) {
      // A scope name that reads as the first half of a double press of the Colon key with the
      // trigger's modifiers ("Cmd+" and Cmd+:, written "Cmd+: Cmd+:") is read back as that double
      // press: the text form cannot tell them apart, and the trigger reading comes first.
      VT_CHECK(again && !again->scope && again->trigger.twice() && again->trigger.key() == Key::Colon,
               "only a double press of Colon reads in place of a scoped binding");
    } else if (b->scope && *b->scope == *command_scope) {
      VT_CHECK(again && !again->scope && again->trigger == b->trigger, "the command's own scope is left out");
    } else {
      VT_CHECK(again && *again == *b, "a binding's text reads back");
    }
    VT_CHECK(text.size() <= 64 + 2 + 64, "a binding text is a scope, a separator and a trigger");
  }
  return 0;
}
