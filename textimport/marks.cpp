#include "textimport/marks.h"

namespace vt::textimport {

std::string strip_story_marks(std::string_view text) {
  // U+E000 to U+E1FF are the three bytes EE 80 80 to EE 87 BF; in valid UTF-8 an EE lead byte
  // always has its two continuation bytes.
  std::string out;
  out.reserve(text.size());
  std::size_t kept = 0;
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (lead == 0xEE && second >= 0x80 && second <= 0x87) {
      out.append(text.substr(kept, i - kept));
      i += 2;
      kept = i + 1;
    }
  }
  out.append(text.substr(kept));
  return out;
}

}  // namespace vt::textimport
