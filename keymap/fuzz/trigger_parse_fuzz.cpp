// Chord and trigger texts on arbitrary bytes. A text that reads gives a canonical text that reads
// back to the same trigger, and display texts that read back to it once folded (but for a double
// press of Page Up or Page Down, whose halves hold a blank); a refusal carries a part of the text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fault.h"
#include "keymap/chord.h"

namespace {

using namespace vt::keymap;

void check_error(std::string_view input, const ParseError& e) {
  VT_CHECK(!e.message().empty(), "every refusal has a text");
  VT_CHECK(input.find(e.text) != std::string_view::npos, "a refusal carries a part of the text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const auto c = Chord::parse(input)) {
    const auto again = Chord::parse(c->canonical());
    VT_CHECK(again && *again == *c, "a chord's canonical text reads back");
  } else {
    check_error(input, c.error());
  }
  const auto t = Trigger::parse(input);
  if (!t) {
    check_error(input, t.error());
    return 0;
  }
  const auto again = Trigger::parse(t->canonical());
  VT_CHECK(again && *again == *t, "a trigger's canonical text reads back");
  VT_CHECK(t->canonical().size() <= 64, "a canonical text is within the shortcut limit");
  if (t->twice() && (t->key() == Key::PageUp || t->key() == Key::PageDown)) return 0;
  for (const Platform p : {Platform::Mac, Platform::Windows, Platform::Linux}) {
    const auto shown = Trigger::parse(t->display(p));
    VT_CHECK(shown && shown->folded(p) == t->folded(p), "a display text reads back to its trigger");
  }
  return 0;
}
