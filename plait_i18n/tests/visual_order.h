#pragma once
// ICU's visual order of one line of text, for tests that check what a reader sees: the direction
// from its first strong letter (`default_rtl` when it has none), explicit controls removed.

#include <string>
#include <string_view>

#include <unicode/ubidi.h>
#include <unicode/ustring.h>

namespace vt::plait_i18n::testing {

inline std::string visual_order(std::string_view logical, bool default_rtl) {
  std::u16string u(logical.size() + 1, u'\0');
  int32_t n = 0;
  UErrorCode e = U_ZERO_ERROR;
  u_strFromUTF8(reinterpret_cast<UChar*>(u.data()), static_cast<int32_t>(u.size()), &n, logical.data(),
                static_cast<int32_t>(logical.size()), &e);
  u.resize(static_cast<std::size_t>(n));
  UBiDi* bidi = ubidi_open();
  ubidi_setPara(bidi, reinterpret_cast<const UChar*>(u.data()), n, default_rtl ? UBIDI_DEFAULT_RTL : UBIDI_DEFAULT_LTR,
                nullptr, &e);
  std::u16string v(u.size() * 2 + 4, u'\0');
  const int32_t m = ubidi_writeReordered(bidi, reinterpret_cast<UChar*>(v.data()), static_cast<int32_t>(v.size()),
                                         UBIDI_REMOVE_BIDI_CONTROLS, &e);
  ubidi_close(bidi);
  if (U_FAILURE(e)) return "<ICU: " + std::string(u_errorName(e)) + ">";
  std::string out(static_cast<std::size_t>(m) * 3 + 1, '\0');
  int32_t k = 0;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &k, reinterpret_cast<const UChar*>(v.data()), m, &e);
  out.resize(static_cast<std::size_t>(k));
  return out;
}

}  // namespace vt::plait_i18n::testing
