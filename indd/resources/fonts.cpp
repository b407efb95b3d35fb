// Font families (class 0x3E03): the family record of chunk 0x3E05 in its three layouts (a full
// record, a record of fonts missing at save time, a reference to another family), the font
// identifier list of chunk 0x3EEB, and the dispatcher's handling, which follows a reference one
// level only so that a family naming itself or a ring of families is read once.
#include <algorithm>

#include <fmt/format.h>

#include "base/ascii.h"
#include "indd/document.h"
#include "indd/model/font.h"

namespace vt::indd::model {

namespace {

constexpr std::uint32_t k_family_class = 0x3E03;
constexpr std::uint32_t k_record = 0x3E05;
constexpr std::uint32_t k_identifiers = 0x3EEB;
// The first byte of a record. `reference` accepts only this kind; `parse` looks for the
// missing-font kind, and only in layout 0.
constexpr std::uint8_t k_reference_kind = 2;
constexpr std::uint8_t k_missing_kind = 3;
// The length of the four skipped bytes and the u16 count with no font behind them.
constexpr std::size_t k_missing_empty = 6;
constexpr std::size_t k_missing_skipped = 10;
// The fewest bytes a full record's font entry takes: four flagged empty strings, the PostScript
// name's length and the font type.
constexpr std::size_t k_min_font_entry = 26;

// Returns the error from the enclosing function, or declares `out` with the value moved out. It
// declares two variables, so a name can be used once in a scope and the use needs a braced block.
#define VT_FONT_TRY(out, expr)                                     \
  auto out##_result = (expr);                                      \
  if (!out##_result) return std::unexpected(out##_result.error()); \
  auto out = std::move(*out##_result)

#define VT_FONT_TRY_VOID(expr) \
  if (auto r_ = (expr); !r_) return std::unexpected(r_.error())

/// A byte that is not read, then a string.
Result<std::string> skipped_string(object::Cursor& cur) {
  // Read with `flag()` and not `skip(1)`, because in big-endian data it also takes the marker
  // before the byte and keeps it for the string.
  VT_FONT_TRY_VOID(cur.flag());
  return cur.string();
}

/// A u32 count and that many UTF-16 units, never trusted past the bytes left.
Result<std::string> counted_units(object::Cursor& cur) {
  VT_FONT_TRY(m, cur.u32());
  // Dividing the room avoids the overflow that doubling a 32-bit count could bring. Once this
  // passes, the unchecked `*cur.u16()` reads cannot run out.
  if (m > cur.remaining() / 2)
    return std::unexpected(Error::corrupt(fmt::format("{} text units at {} run past the record", m, cur.pos())));
  std::u16string units;
  units.reserve(m);
  for (std::uint32_t i = 0; i < m; ++i) units.push_back(static_cast<char16_t>(*cur.u16()));
  return object::utf16_to_utf8(units);
}

Result<font::Font> full_font(object::Cursor& cur, int layout) {
  font::Font f;
  VT_FONT_TRY(name, skipped_string(cur));
  f.name = std::move(name);
  // Layout 0 stores the PostScript name as a u16 length and Latin-1 bytes; layouts 1 and 2 store
  // it as a flagged string like the other names.
  if (layout == 0) {
    VT_FONT_TRY(length, cur.u16());
    VT_FONT_TRY(latin1, cur.bytes(length));
    f.postscript_name.reserve(length);
    for (const std::uint8_t c : latin1) {
      // Bytes from 0x80 up become two UTF-8 bytes: 0xE9 gives C3 A9.
      if (c >= 0x80) f.postscript_name.push_back(static_cast<char>(0xC0 | (c >> 6)));
      f.postscript_name.push_back(static_cast<char>(c < 0x80 ? c : 0x80 | (c & 0x3F)));
    }
  } else {
    VT_FONT_TRY(ps, skipped_string(cur));
    f.postscript_name = std::move(ps);
  }
  VT_FONT_TRY(full, skipped_string(cur));
  f.full_name = std::move(full);
  VT_FONT_TRY(style, cur.name());
  // `idml()` keeps the "$ID/" before a built-in style name, which the plain text would lose.
  f.style_name_native = style.idml();
  VT_FONT_TRY(native, skipped_string(cur));
  f.full_name_native = std::move(native);
  VT_FONT_TRY(type, cur.u32());
  // The same 32 bits read as signed, so 0xFFFFFFFF becomes -1.
  f.font_type = static_cast<std::int32_t>(type);
  // Layout 2 differs from layout 1 only here: its entries end without a version text.
  if (layout != 2) {
    VT_FONT_TRY(version, counted_units(cur));
    f.version = std::move(version);
  }
  return f;
}

}  // namespace

namespace font {

Result<std::vector<Font>> missing_fonts(object::Cursor& cur) {
  std::vector<Font> fonts;
  // Decided by length alone; the count inside these six bytes is not looked at.
  if (cur.remaining() == k_missing_empty) {
    VT_FONT_TRY_VOID(cur.skip(k_missing_empty));
    return fonts;
  }
  VT_FONT_TRY_VOID(cur.skip(4));
  VT_FONT_TRY(n, cur.u16());
  for (std::uint16_t i = 0; i < n; ++i) {
    VT_FONT_TRY(a, cur.name());
    VT_FONT_TRY(b, cur.name());
    // The third name is not kept, but its length varies, so it must be read to reach the skipped
    // bytes and the next font.
    VT_FONT_TRY(c, cur.name());
    VT_FONT_TRY_VOID(cur.skip(k_missing_skipped));
    Font f;
    f.name = std::move(a.text);
    f.builtin = a.builtin;
    f.style_name_native = b.idml();
    f.platform_name = f.style_name_native;
    fonts.push_back(std::move(f));
  }
  // Bytes left over mean the record was not of this form. The error goes through `parse` to
  // `FontFamily::read`, which then tries the other layouts.
  if (cur.remaining() != 0) return std::unexpected(Error::corrupt("missing-font record: bytes left"));
  return fonts;
}

Result<FontFamily> parse(object::Encoding encoding, std::uint32_t uid, std::span<const std::uint8_t> chunk, int layout) {
  object::Cursor cur(chunk, encoding);
  VT_FONT_TRY(kind, cur.u8());
  VT_FONT_TRY_VOID(cur.skip(1));
  VT_FONT_TRY(name, cur.name());
  VT_FONT_TRY(native, cur.name());
  FontFamily family;
  family.uid = uid;
  family.name = std::move(name.text);
  family.builtin = name.builtin;
  family.native_name = std::move(native.text);
  // Layouts 1 and 2 do not test the kind, so a record of kind 3 that fails here is then tried as a
  // full record.
  if (layout == 0 && kind == k_missing_kind) {
    VT_FONT_TRY(fonts, missing_fonts(cur));
    family.fonts = std::move(fonts);
    return family;
  }
  VT_FONT_TRY_VOID(cur.skip(6));
  VT_FONT_TRY(n, cur.u16());
  // Reserves no more than the bytes left could hold: a count of 65535 with 260 bytes left reserves
  // 10.
  family.fonts.reserve(std::min<std::size_t>(n, cur.remaining() / k_min_font_entry));
  for (std::uint16_t i = 0; i < n; ++i) {
    VT_FONT_TRY(f, full_font(cur, layout));
    family.fonts.push_back(std::move(f));
  }
  VT_FONT_TRY(script, cur.u32());
  family.writing_script = script;
  // Layouts 1 and 2 are tried only after layout 0 has failed, so they must use up the record
  // exactly to be believed. Layout 0 accepts bytes after the writing script.
  if (layout != 0 && cur.remaining() != 0) return std::unexpected(Error::corrupt(fmt::format("font family {}: unknown record", uid)));
  return family;
}

std::optional<std::pair<std::uint32_t, std::uint16_t>> reference(object::Encoding encoding, std::span<const std::uint8_t> chunk) {
  object::Cursor cur(chunk, encoding);
  auto kind = cur.u8();
  if (!kind || *kind != k_reference_kind || !cur.skip(1)) return std::nullopt;
  auto referred = cur.u32();
  // A failed uid read is carried over into `count`, so the single test below covers both reads.
  auto count = referred ? cur.u16() : Result<std::uint16_t>(std::unexpected(referred.error()));
  if (!count) return std::nullopt;
  return std::pair{*referred, *count};
}

Result<std::optional<FontFamily>> FontFamily::read(std::uint32_t uid, const object::Object& object) {
  const auto chunk = object.chunk(k_record);
  if (!chunk) return std::nullopt;
  // 1.–2. The first layout that decodes the record; layout 0's error when none does.
  auto family = parse(object.encoding(), uid, *chunk, 0);
  // `family` is overwritten only by a success, so layout 0's error is still there when the others
  // fail too. The order matters, because the first layout that decodes wins.
  for (int layout = 1; !family && layout <= 2; ++layout)
    if (auto other = parse(object.encoding(), uid, *chunk, layout)) family = std::move(other);
  if (!family) return std::unexpected(family.error());
  // 3. Extra identifiers are ignored; fonts past the list keep the default.
  if (const auto ids = object.chunk(k_identifiers)) {
    object::Cursor cur(*ids, object.encoding());
    VT_FONT_TRY(k, cur.u32());
    // Identifiers go to fonts by position. The loop runs to the stored count and not to the number
    // of fonts, so an unreadable identifier past the last font still fails the whole read.
    for (std::uint32_t i = 0; i < k; ++i) {
      VT_FONT_TRY(id, cur.name());
      if (i < family->fonts.size()) family->fonts[i].typekit_id = std::move(id);
    }
  }
  return std::optional(std::move(*family));
}

FontFamily FontFamily::referring(const FontFamily& family, std::uint32_t uid) {
  FontFamily copy = family;
  copy.uid = uid;
  return copy;
}

std::string FontFamily::unescaped_name() const {
  std::string out;
  std::u16string escaped;  // consecutive escapes, decoded together so that a surrogate pair joins
  const auto flush = [&] {
    out += object::utf16_to_utf8(escaped);
    escaped.clear();
  };
  for (std::size_t i = 0; i < name.size();) {
    // An escape is exactly six characters, a "<", four hex digits and a ">", so "A<0042>C" becomes
    // "ABC". The length is tested before the closing character is looked at.
    if (name[i] == '<' && i + 5 < name.size() && name[i + 5] == '>') {
      int value = 0;
      bool ok = true;
      for (std::size_t k = 1; k <= 4 && ok; ++k) {
        const int d = base::ascii_hex_value(name[i + k]);
        ok = d >= 0;
        value = value * 16 + d;
      }
      if (ok) {
        // Held back as a UTF-16 unit and not converted at once: "<D842><DFB7>" has to reach the
        // converter as one pair to give U+20BB7.
        escaped.push_back(static_cast<char16_t>(value));
        i += 6;
        continue;
      }
    }
    // Pending escapes must go out before the literal character to keep the order. With none
    // pending this adds nothing.
    flush();
    out.push_back(name[i]);
    ++i;
  }
  flush();
  return out;
}

}  // namespace font

namespace reader {

Result<std::optional<font::FontFamily>> Reader::font_family(std::uint32_t uid) {
  VT_FONT_TRY(record, chunk(uid, k_record));
  // 1. A reference record: the referred family, itself no reference, read once.
  if (record) {
    if (const auto ref = font::reference(encoding(), record->data)) {
      const auto [referred, own] = *ref;
      std::optional<font::FontFamily> target;
      // A family that refers to itself or to an object of another class is not fetched, so
      // `target` stays empty and the warning below follows.
      if (referred != uid && class_of(referred) == k_family_class) {
        VT_FONT_TRY(o, object(referred));
        // The target must not be a reference itself. That keeps the lookup to one step, so two
        // families naming each other both end in the warning.
        if (const auto data = o->chunk(k_record); data && !font::reference(encoding(), *data)) {
          // An unreadable target is not passed on as an error; it leaves `target` empty. A failure
          // to fetch the object two lines above does leave the function.
          auto read = font::FontFamily::read(referred, *o);
          if (read && *read) target = std::move(**read);
        }
      }
      if (!target) {
        warn(fmt::format("font family {}: refers to family {}, which cannot be read; left out", uid, referred));
        return std::nullopt;
      }
      font::FontFamily family = font::FontFamily::referring(*target, uid);
      // The fonts copied from the target are dropped as well, so the result keeps the target's
      // names but has an empty font list.
      if (own != 0) {
        warn(fmt::format("font family {}: refers to family {} and lists {} fonts of its own; fonts left out", uid, referred, own));
        family.fonts.clear();
      }
      return std::optional(std::move(family));
    }
  }
  // 2.
  VT_FONT_TRY(o, object(uid));
  auto read = font::FontFamily::read(uid, *o);
  // An unreadable identifier list leads here too, not just an unreadable record. The family is
  // then reduced to its uid and the string `find_string` gives for the record, with everything
  // else at its default.
  if (!read) {
    warn(fmt::format("font family {}: fonts left out: {}", uid, read.error().text()));
    VT_FONT_TRY(again, chunk(uid, k_record));
    if (!again) return std::nullopt;
    auto found = strings::find_string(encoding(), again->data, 0);
    if (!found) return std::nullopt;
    font::FontFamily family;
    family.uid = uid;
    family.name = std::move(*found);
    return std::optional(std::move(family));
  }
  // With the top bit set the value does not fit a signed 32-bit integer. Only a warning is given
  // here; the value stays in the returned family.
  if (*read && ((*read)->writing_script & 0x80000000U) != 0)
    warn(fmt::format("font family {}: writing script {:#x} is not an IDML integer; left out", uid, (*read)->writing_script));
  return std::move(*read);
}

}  // namespace reader

#undef VT_FONT_TRY
#undef VT_FONT_TRY_VOID

}  // namespace vt::indd::model
