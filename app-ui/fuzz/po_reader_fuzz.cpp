// The catalogue reader on arbitrary text: a catalogue or a refusal, within the bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app-ui/kit/i18n/po_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto cat = vt::app_ui::i18n::read_po(text);
  if (cat) {
    if (cat->entries.size() > vt::app_ui::i18n::k_max_po_entries) __builtin_trap();
    for (const auto& e : cat->entries)
      if (e.strs.empty() || e.strs.size() > vt::app_ui::i18n::k_max_plural_forms) __builtin_trap();
    (void)vt::app_ui::i18n::header_field(cat->header, "Plural-Forms");
  }
  return 0;
}
