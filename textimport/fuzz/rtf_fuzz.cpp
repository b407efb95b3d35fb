// The RTF reader on any bytes: refused only without the signature; otherwise a story within the
// reader's bounds, whatever the braces, escapes, "\bin" counts and "\u" fallbacks say, and at most
// its limit of footnotes, none within another.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/fault.h"
#include "doc/mark_records.h"
#include "textimport/fuzz/check.h"
#include "textimport/rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto imported = vt::textimport::rtf::import(bytes);
  if (!imported) {
    VT_CHECK(imported.error().text() == "can't read the file: not an RTF file", "the one refusal");
    return 0;
  }
  vt::textimport::fuzz::check_imported(*imported, 4 * bytes.size(), true, true);
  VT_CHECK(imported->story.notes.size() <= vt::textimport::rtf::k_max_notes, "at most the limit of footnotes");
  for (const auto& note : imported->story.notes) {
    VT_CHECK(!note->text.check(), "a consistent note");
    VT_CHECK(note->text.len() <= 4 * bytes.size(), "a note's text within its bound");
    VT_CHECK(note->text.notes.empty(), "no note within a note");
  }
  return 0;
}
