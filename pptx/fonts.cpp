/*
 * Derives family name, bold and italic of a text run from a font face, answers character and glyph
 * lookups, and wraps TrueType faces in EOT containers for embedding. use_face() records the first
 * face seen for each distinct run font, and embedded() works through that record, so it must come
 * after the text has been written. Names and character maps are built once per face id and kept. A
 * face that cannot be embedded is reported with its reason, and the remaining ones still go
 * through.
 */
#include "pptx/fonts.h"

#include <hb-ot.h>

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"
#include "fonts/sfnt.h"

namespace vt::pptx {

namespace {

// Also the reason given when the container would outgrow its 32-bit size field.
constexpr std::string_view k_not_truetype = "not a TrueType font";

// Returns a view into the argument, so it lives no longer than that text.
std::string_view trimmed(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

/// Big-endian fields of a table; 0 where the table does not reach.
std::uint32_t be(std::span<const std::byte> t, std::size_t at, std::size_t size) {
  if (at + size > t.size()) return 0;
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < size; ++i) v = (v << 8) | std::to_integer<std::uint32_t>(t[at + i]);
  return v;
}

// Lowest byte first: 0x504C in two bytes is appended as 4C 50.
void le(std::vector<std::uint8_t>& out, std::uint32_t v, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

/// Zero padding, the byte count and the name.
void eot_name(std::vector<std::uint8_t>& out, std::string_view text) {
  std::vector<std::uint8_t> name;
  utf16_name(name, text);
  le(out, 0, 2);
  // The count is in bytes, not characters; the limit in utf16_name() makes it fit the two-byte
  // field.
  le(out, static_cast<std::uint32_t>(name.size()), 2);
  out.insert(out.end(), name.begin(), name.end());
}

}  // namespace

// Returns the first name of this id that is not blank and is either English or has no language
// tag. A null face handle or an absent name gives no value, and callers fall back to the face's
// own strings.
std::optional<std::string> english(const fonts::FontFace& face, std::uint32_t name_id) {
  hb_face_t* hb = face.font_tables().hb_face();
  if (!hb) return std::nullopt;
  unsigned count = 0;
  const hb_ot_name_entry_t* entries = hb_ot_name_list_names(hb, &count);
  for (unsigned i = 0; entries && i < count; ++i) {
    const hb_ot_name_entry_t& e = entries[i];
    if (e.name_id != name_id) continue;
    const char* tag = hb_language_to_string(e.language);
    // Comparing two letters accepts regional tags such as en-US as well.
    if (tag && *tag && std::strncmp(tag, "en", 2) != 0) continue;
    // Called without a buffer, HarfBuzz returns the full length without the terminating zero,
    // hence the extra byte below.
    unsigned size = hb_ot_name_get_utf8(hb, e.name_id, e.language, nullptr, nullptr);
    std::string text(size + 1, '\0');
    unsigned cap = size + 1;
    hb_ot_name_get_utf8(hb, e.name_id, e.language, &cap, text.data());
    // The second call has set cap to the length written without the terminator, so this cuts the
    // zero off.
    text.resize(cap);
    if (!trimmed(text).empty()) return text;
  }
  return std::nullopt;
}

void utf16_name(std::vector<std::uint8_t>& out, std::string_view text) {
  // At most 65,534 bytes, never splitting a surrogate pair.
  constexpr std::size_t k_max = 65534;
  // The limit applies to this name alone, not to what the buffer already held.
  const std::size_t start = out.size();
  for (std::size_t at = 0; at < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    at += d.length;
    const char32_t c = d.code_point;
    const std::size_t need = c >= 0x10000 ? 4 : 2;
    // Checked before anything is appended: after 65,532 bytes a two-byte character still fits, but
    // a surrogate pair would reach 65,536 and ends the name.
    if (out.size() - start + need > k_max) break;
    const base::utf8::Utf16 u = base::utf8::to_utf16(c);
    for (std::size_t i = 0; i < u.count; ++i) le(out, u.units[i], 2);
  }
}

std::expected<doc::Bytes, std::string> eot(const fonts::FontFace& face) {
  const std::span<const std::byte> data = face.data();
  const auto starts = [&](std::string_view tag) {
    return data.size() >= 4 && std::memcmp(data.data(), tag.data(), 4) == 0;
  };
  // 1.
  const fonts::FontTables& tables = face.font_tables();
  // Only a plain, static face with glyf outlines passes: later faces of a collection, variable
  // fonts, CFF outlines and collection files are turned down.
  if (face.index() != 0 || face.is_variable() || starts("OTTO") || starts("ttcf") || !tables.hb_face() ||
      !tables.has_table(fonts::sfnt::make_tag("glyf")))
    return std::unexpected(std::string(k_not_truetype));
  // 2.
  const std::span<const std::byte> os2 = tables.table(fonts::sfnt::make_tag("OS/2"));
  const std::span<const std::byte> head = tables.table(fonts::sfnt::make_tag("head"));
  // A table too short to hold the field counts as 0, which sets no restriction bit.
  const std::uint32_t fs_type = os2.size() >= 10 ? be(os2, 8, 2) : 0;
  if ((fs_type & 0x0200) != 0 || face.restricted_licence()) return std::unexpected(std::string("its licence forbids embedding"));
  // 3.
  std::vector<std::uint8_t> out;
  out.reserve(data.size() + 512);
  // The header's length depends on the names, so both sizes start as placeholders.
  le(out, 0, 4);  // EOTSize, filled in last
  le(out, 0, 4);  // FontDataSize, likewise
  le(out, 0x00020001, 4);
  le(out, 0, 4);  // no compression, no obfuscation
  for (std::size_t i = 0; i < 10; ++i) out.push_back(os2.size() >= 42 ? std::to_integer<std::uint8_t>(os2[32 + i]) : 0);
  out.push_back(1);  // the default character set
  out.push_back(face.italic() ? 1 : 0);
  // Without a usable OS/2 table the weight is taken as 400, the regular one.
  le(out, os2.size() >= 6 ? be(os2, 4, 2) : 400, 4);
  le(out, fs_type, 2);
  le(out, 0x504C, 2);
  for (const std::size_t at : {42u, 46u, 50u, 54u}) le(out, be(os2, at, 4), 4);
  // A version 0 OS/2 table has no code page fields, so zeros are written instead of whatever bytes
  // lie there.
  const bool ranges = be(os2, 0, 2) != 0;
  for (const std::size_t at : {78u, 82u}) le(out, ranges ? be(os2, at, 4) : 0, 4);
  le(out, head.size() >= 12 ? be(head, 8, 4) : 0, 4);
  le(out, 0, 4);
  le(out, 0, 4);
  le(out, 0, 4);
  le(out, 0, 4);
  const std::string family = english(face, 1).value_or(face.family());
  const std::string style = english(face, 2).value_or(face.style());
  eot_name(out, family);
  eot_name(out, style);
  eot_name(out, english(face, 5).value_or(""));
  eot_name(out, english(face, 4).value_or(fmt::format("{} {}", family, style)));
  le(out, 0, 2);  // the root string: padding and no bytes
  le(out, 0, 2);
  // Tested before the casts below, which would silently cut off a larger sum.
  if (out.size() + data.size() > UINT32_MAX) return std::unexpected(std::string(k_not_truetype));
  const auto total = static_cast<std::uint32_t>(out.size() + data.size());
  const auto size = static_cast<std::uint32_t>(data.size());
  // Overwrites the two placeholders at offsets 0 and 4. The total covers header and font, the
  // second value the font alone.
  for (std::size_t i = 0; i < 4; ++i) {
    out[i] = static_cast<std::uint8_t>(total >> (8 * i));
    out[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  out.insert(out.end(), bytes, bytes + data.size());
  return out;
}

RunFont Fonts::use_face(fonts::FaceRef face) {
  const std::uint32_t id = face->id();
  auto found = names_.find(id);
  if (found == names_.end()) {
    RunFont run;
    run.family = english(*face, 1).value_or(face->family());
    // A variable face's name table names its default instance; the face's own style is the
    // instance in use.
    const std::string style = face->is_variable() ? face->style() : english(*face, 2).value_or(face->style());
    const std::string low = base::ascii_lowered(style);
    if (face->is_variable()) {
      // These four styles can be expressed by the family name plus the two flags, so the name
      // stays as it is.
      if (low == "regular" || low == "bold" || low == "italic" || low == "bold italic") {
        run.bold = face->weight() >= 650;
      } else {
        std::string plain = style;
        // Italic moves from the name to the flag: family "Sample" with style "Light Italic"
        // becomes "Sample Light", italic.
        for (std::size_t at; (at = plain.find(" Italic")) != std::string::npos;) plain.erase(at, 7);
        run.family = fmt::format("{} {}", run.family, plain);
      }
      run.italic = face->italic();
    } else {
      // A substring test, so "SemiBold" counts as bold too.
      run.bold = low.find("bold") != std::string::npos;
      run.italic = low.find("italic") != std::string::npos || low.find("oblique") != std::string::npos;
    }
    found = names_.emplace(id, std::move(run)).first;
  }
  // Two faces with the same run font share one entry, and the first one is the face that gets
  // embedded.
  if (std::ranges::none_of(used_, [&](const auto& u) { return u.first == found->second; }))
    used_.emplace_back(found->second, face);
  return found->second;
}

// Walks the face's whole character list on first use and fills both directions at once; later
// calls only look up.
const Fonts::Maps& Fonts::maps(fonts::FaceRef face) {
  auto found = maps_.find(face->id());
  if (found != maps_.end()) return found->second;
  Maps m;
  const auto list = face->chars();
  m.glyphs.reserve(list.size());
  m.chars.reserve(list.size());
  for (const auto& [ch, glyph] : list) {
    m.glyphs.emplace(ch, glyph);
    // If two characters share a glyph, char_of() therefore returns the one listed earlier.
    m.chars.emplace(glyph, ch);  // the first character of a glyph stays
  }
  return maps_.emplace(face->id(), std::move(m)).first->second;
}

std::optional<std::uint32_t> Fonts::glyph(fonts::FaceRef face, char32_t ch) {
  const Maps& m = maps(face);
  const auto found = m.glyphs.find(ch);
  return found == m.glyphs.end() ? std::nullopt : std::optional(found->second);
}

std::optional<char32_t> Fonts::char_of(fonts::FaceRef face, std::uint32_t glyph) {
  const Maps& m = maps(face);
  const auto found = m.chars.find(glyph);
  return found == m.chars.end() ? std::nullopt : std::optional(found->second);
}

std::optional<double> Fonts::advance(fonts::FaceRef face, char32_t ch) {
  const auto g = glyph(face, ch);
  return g ? std::optional(face->advance(*g)) : std::nullopt;
}

std::pair<std::vector<EmbeddedFont>, std::vector<std::string>> Fonts::embedded() const {
  std::vector<EmbeddedFont> fonts;
  std::vector<std::string> refused;
  for (const auto& [run, face] : used_) {
    auto blob = eot(*face);
    if (!blob) {
      refused.push_back(fmt::format("{} {} ({})", face->family(), face->style(), blob.error()));
      continue;
    }
    // Faces of one family are gathered in a single entry, looked up by name.
    auto family = std::ranges::find(fonts, run.family, &EmbeddedFont::name);
    if (family == fonts.end()) {
      fonts.push_back({run.family, {}});
      family = fonts.end() - 1;
    }
    // The slots are regular 0, bold 1, italic 2 and bold italic 3.
    family->blobs[(run.italic ? 2 : 0) + (run.bold ? 1 : 0)] = std::move(*blob);
  }
  return {std::move(fonts), std::move(refused)};
}

}  // namespace vt::pptx
