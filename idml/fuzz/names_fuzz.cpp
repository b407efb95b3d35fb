// IDML's name and value texts on arbitrary bytes: every `*_in` answers without failing, what it
// reads writes back to a text that reads as the same value, the escapes round-trip, every number
// writes as plain digits, and the selection rules walk whatever tree the bytes make.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/name_escape.h"
#include "base/utf8.h"
#include "idml/import/select.h"
#include "idml/names/enums.h"
#include "idml/values/format.h"
#include "idml/xml/parse.h"

namespace {

namespace names = vt::idml::names;
namespace base = vt::base;
namespace values = vt::idml::values;
namespace import = vt::idml::import;
namespace xml = vt::idml::xml;

void check(bool ok) {
  // The trap stands in any build, where an assert would vanish under NDEBUG, and it stops the run
  // on the input that broke the rule.
  if (!ok) __builtin_trap();
}

// A name read, written and read again gives the same value, and the name written is not empty.
template <class In, class Out>
void stable(In in, Out out, std::string_view text) {
  // Values are compared, not texts: several texts may read as one value, so the name written can
  // differ from `text` and still pass.
  const auto value = in(text);
  const std::string_view name = out(value);
  check(!name.empty() && in(name) == value);
}

// Stricter than `stable`: a text the reader accepts must be exactly the one the writer gives back,
// so a table that also took an alias or trimmed its input would trap here. A text it refuses
// passes.
template <class In, class Out>
void stable_optional(In in, Out out, std::string_view text) {
  const auto value = in(text);
  if (!value) return;
  check(out(*value) == text && in(out(*value)) == value);
}

void texts(std::string_view s) {
  // This must hold for any bytes, valid UTF-8 or not. The bare unescape after it only has to
  // return, since its input need not be something the escape wrote.
  check(base::unescape_name(base::escape_name(s)) == std::string(s));
  (void)base::unescape_name(s);
  for (const values::BuiltinStyles table :
       {values::BuiltinStyles(values::k_paragraph_builtins),
        values::BuiltinStyles(values::k_character_builtins), values::BuiltinStyles(values::k_object_builtins),
        values::BuiltinStyles(values::k_table_builtins), values::BuiltinStyles(values::k_cell_builtins)}) {
    // Here `s` plays the program's own style name, written out and read back; below it plays the
    // package's name, which may grow by at most 32 bytes when read.
    check(values::style_name_in(table, values::style_name_out(table, s)) == std::string(s));
    const std::string program = values::style_name_in(table, s);
    check(program.size() <= s.size() + 32);
  }
  if (const auto family = values::font_family_in(s)) check(!family->empty() && family->size() <= s.size());
  if (const auto rgb = values::layer_color_in(s)) check(values::layer_color_out(*rgb) == s);
  const auto stroke = values::stroke_type_in(s);
  check(values::stroke_type_in(values::stroke_type_out(stroke)) == stroke);
  if (const auto leading = values::leading_in(s)) check(std::isfinite(leading->value));
  for (const std::string_view type : {"string", "enumeration"}) {
    // The writer picks its own type for the value, so the second read takes `out_type`, not the
    // `type` of this round.
    const auto until = values::nested_until_in(type, s);
    const auto [out_type, out_value] = values::nested_until_out(until);
    check(values::nested_until_in(out_type, out_value) == until);
  }
  check(values::toc_separator_in(values::toc_separator_out(s)) == std::string(s));
  check(values::toc_separator_in(s).size() <= s.size());
  // Writing may at most double the text: 3 bytes give 6 or fewer.
  check(values::list_text_out(s).size() <= 2 * s.size());

  stable(
      names::anchor_in, [](std::uint8_t p) { return names::anchor_out(p); }, s);
  stable(names::corner_in, names::corner_out, s);
  stable(names::fitting_in, names::fitting_out, s);
  stable(names::pdf_crop_in, names::pdf_crop_out, s);
  stable(names::auto_size_in, names::auto_size_out, s);
  stable(names::first_baseline_in, names::first_baseline_out, s);
  stable(names::vj_in, names::vj_out, s);
  stable(names::path_align_in, names::path_align_out, s);
  stable(names::wrap_mode_in, names::wrap_mode_out, s);
  stable(names::wrap_side_in, names::wrap_side_out, s);
  stable(names::contour_type_in, names::contour_type_out, s);
  stable(names::stroke_align_in, names::stroke_align_out, s);
  stable(names::cap_in, names::cap_out, s);
  stable(names::join_in, names::join_out, s);
  stable(names::arrow_in, names::arrow_out, s);
  stable(names::blend_in, names::blend_out, s);
  stable(names::unit_in, names::unit_out, s);
  stable(names::liquid_rule_in, names::liquid_rule_out, s);
  stable(names::tab_align_in, names::tab_align_out, s);
  stable(names::box_top_in, names::box_top_out, s);
  stable(names::box_bottom_in, names::box_bottom_out, s);
  stable(names::box_width_in, names::box_width_out, s);
  stable(names::list_align_in, names::list_align_out, s);
  stable(names::number_style_in, names::number_style_out, s);
  stable(names::note_marker_in, names::note_marker_out, s);
  // The writer needs an axis as well as the value, so the lambda fixes the horizontal one to fit
  // the one-argument call in `stable`.
  stable(
      names::anchor_rel_in, [](auto v) { return names::anchor_rel_out(v, names::AnchorAxis::horizontal); },
      s);
  (void)names::note_style_in(s);
  stable_optional(names::clipping_kind_in, names::clipping_kind_out, s);
  stable_optional(names::digits_in, names::digits_out, s);
  stable_optional(names::position_in, names::position_out, s);
  stable_optional(names::caps_in, names::caps_out, s);
  stable_optional(names::align_in, names::align_out, s);
  stable_optional(names::start_para_in, names::start_para_out, s);
  if (const auto style = names::numbering_format_in(s)) check(!names::numbering_format_out(*style).empty());
}

// The first eight bytes are taken as a double, so NaN, infinities and subnormals turn up too. They
// are copied because `data` need not be aligned for a double; shorter input is skipped.
void number(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(double)) return;
  double v;
  std::memcpy(&v, data, sizeof v);
  const std::string text = values::num(v);
  // The largest finite double has 309 digits before the point, which fits within 330. The
  // character test rules out exponents, "inf" and "nan", so a value that is not finite must also
  // come out as digits.
  check(!text.empty() && text.size() <= 330);
  for (const char c : text) check((c >= '0' && c <= '9') || c == '-' || c == '.');
  const auto back = xml::read_number(text);
  check(back.has_value() && std::isfinite(*back));
  // From 1e15 up the number must come back exactly; below that only a finite number is asked for.
  if (std::isfinite(v) && std::fabs(v) >= 1e15) check(*back == v);
}

void trees(std::string_view s, std::size_t limit) {
  const auto tree = xml::parse(s);
  if (!tree) return;
  const import::SwatchNames none;
  // With no swatch names known, no member of a colour group can be resolved, so each list must be
  // empty.
  for (const xml::El* swatch : import::swatch_elements(*tree))
    if (import::swatch_kind(*swatch) == import::SwatchKind::color_group)
      check(import::color_group_members(*swatch, none).empty());
  (void)import::ink_elements(*tree);
  (void)import::stroke_style_elements(*tree);
  check(import::toc_entries(*tree, limit).size() <= limit);
  (void)import::read_sides(*tree, "", "Inset");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  texts(input);
  number(data, size);
  // The first byte sets a limit of 0 to 15 (37 gives 5) and stays part of the input. Empty input
  // has no byte to read, hence the test.
  const std::size_t limit = size == 0 ? 0 : data[0] % 16;
  const std::string title = import::toc_title(input, limit);
  // Characters can be counted only in valid UTF-8; on other input the title just has to be made
  // without failing.
  if (vt::base::utf8::is_valid(input)) check(vt::base::utf8::count_chars(title) <= limit);
  trees(input, limit);
  return 0;
}
