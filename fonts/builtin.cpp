/*
 * Builds two things on first use: the spans over the embedded bytes, and a face parsed from the
 * first of them. Both are function-local statics, so concurrent first calls wait for one
 * initialisation.
 */
#include "fonts/builtin.h"

#include "base/fault.h"
#include "fonts/builtin_internal.h"

namespace vt::fonts {

std::span<const std::span<const std::byte>, k_built_in_count> built_in_fonts() noexcept {
  static const std::array<std::span<const std::byte>, k_built_in_count> spans = [] {
    std::array<std::span<const std::byte>, k_built_in_count> s;
    for (std::size_t i = 0; i < k_built_in_count; ++i) s[i] = built_in_font_bytes(i);
    return s;
  }();
  return spans;
}

SharedFace last_resort_face() {
  static const SharedFace face = [] {
    // Names come from entry 0 of the table and bytes from span 0, so both must list the same font
    // first.
    const BuiltInFont& f = k_built_in_fonts[0];
    SharedFace made = make_face(FontData::borrowed(built_in_fonts()[0]), FontSource{FontSourceKind::built_in, {}},
                                0, std::string(f.family), std::string(f.style), {});
    VT_CHECK(made != nullptr, "the compiled-in Source Sans 3 Regular parses");
    return made;
  }();
  return face;
}

}  // namespace vt::fonts
