// Hiding layers: whatever is patched reopens with exactly the named layers off; our own trailer
// and dictionary readers stay within the bytes they were given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "render/fuzz/check.h"
#include "render/pdf_layers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt::render;
  using fuzz::check;
  const std::span<const std::uint8_t> bytes(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The second offset starts the trailer search in the middle of the input; for empty input both
  // are 0.
  for (std::size_t offset : {std::size_t{0}, size / 2}) {
    if (const auto t = trailer_at(text, offset)) {
      // The trailer must be a view into the input, not a copy, for the pointers to compare.
      check(t->data() >= text.data() && t->data() + t->size() <= text.data() + text.size(), "a trailer outside the bytes");
      (void)has_non_null_entry(*t, "Prev");
      const std::pair<std::string_view, std::string_view> pairs[] = {{"Root", "1 0 R"}, {"Type", ""}};
      if (const auto p = patch_dict(*t, pairs)) check(p->starts_with("<<") && p->ends_with(" >>"), "a patched text that is no dictionary");
    }
  }
  const auto before = pdf_layers(bytes);
  if (before.empty()) return 0;
  // Layers are hidden by name, so all that share the first one's name are expected to go off
  // together.
  const std::vector<std::string> hidden = {before.front().name};
  const auto patched = pdf_hide_layers(bytes, hidden);
  if (!patched) return 0;
  // The patch must append to the file. The size test comes first, so `std::equal` cannot run past
  // the patched bytes.
  check(patched->size() > size && std::equal(bytes.begin(), bytes.end(), patched->begin()), "the input was not kept");
  const auto after = pdf_layers(*patched);
  check(after.size() == before.size(), "the patched file lost its layers");
  // Layers with other names must come out visible, even if they were off before.
  for (const auto& layer : after) check(layer.visible == (layer.name != hidden.front()), "a layer in the wrong state");
  return 0;
}
