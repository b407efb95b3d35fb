// Document-wide settings kept as single chunks of the preference object: the ruler zero point,
// layout adjustment, text threads, the index header setting, chapter numbering, composition, the
// alternate layouts' adjust-layout switches and the watermark. Codes outside the known tables leave
// their one value out.
#include <fmt/format.h>

#include "indd/prefs/later_steps.h"
#include "indd/prefs/try.h"
#include "indd/resources/note_index_options.h"

namespace vt::indd::model::prefs {

namespace {

constexpr std::uint32_t k_zero_point = 0x54A;
constexpr std::uint32_t k_layout_adjustment = 0x7006;
constexpr std::uint32_t k_text_threads = 0xCA0B;
constexpr std::uint32_t k_index_header = 0x1300E;
constexpr std::uint32_t k_chapter_number = 0x1A4C4;
constexpr std::uint32_t k_composition = 0x2806;
constexpr std::uint32_t k_adjust_layout = 0x7020;
constexpr std::uint32_t k_watermark = 0x16344;

constexpr std::size_t k_adjust_layout_bytes = 26;
constexpr std::uint32_t k_first_adjust_layout_major = 14;
constexpr std::size_t k_watermark_start = 10;

// A code outside these four drops the format alone; the source and the number are still written.
std::optional<std::string_view> chapter_format(std::uint32_t code) {
  switch (code) {
    case 0x1A473: return "001,002,003...";
    case 0x1A477: return "1, 2, 3, 4...";
    case 0x1A479: return "i, ii, iii, iv...";
    case 0x1A47A: return "A, B, C, D...";
    default: return std::nullopt;
  }
}

std::optional<std::string_view> chapter_source(std::uint32_t code) {
  switch (code) {
    case 1: return "UserDefined";
    case 3: return "ContinueFromPreviousDocument";
    default: return std::nullopt;
  }
}

/// Text threads are shown from major version 22, and from 21 after its first minor version.
bool keeps_text_threads(std::uint32_t major, std::uint32_t minor) { return major >= 22 || (major == 21 && minor != 0); }

// The format goes into the property list as typed text, not through `push` like its two
// companions. Both the default and the stored value take this route.
void chapter_format_property(Build& b, std::string_view text) {
  b.out.properties.push_back({"ChapterNumberPreference", "ChapterNumberFormat", PropText{std::string(text), "string"}});
}

Result<void> chapter_numbering(Build& b) {
  constexpr std::string_view element = "ChapterNumberPreference";
  VT_PREFS_TRY(c, b.chunk(k_chapter_number));
  if (!c) {
    chapter_format_property(b, "1, 2, 3, 4...");
    b.push(element, "ChapterNumberSource", "ContinueFromPreviousDocument");
    b.push(element, "ChapterNumber", "1");
    return {};
  }
  // Three u32 values need 12 bytes. A shorter chunk writes nothing and does not fall back to the
  // defaults above.
  if (c->data.size() < 12) return {};
  object::Cursor cur(c->data, b.encoding());
  // All three are read before the first is written, in stored order: format, source, number.
  VT_PREFS_TRY(format, cur.u32());
  VT_PREFS_TRY(source, cur.u32());
  VT_PREFS_TRY(number, cur.u32());
  if (const auto f = chapter_format(format)) chapter_format_property(b, *f);
  if (const auto s = chapter_source(source)) b.push(element, "ChapterNumberSource", std::string(*s));
  b.push(element, "ChapterNumber", fmt::format("{}", number));
  return {};
}

}  // namespace

// Runs independent steps in output order. A failed read ends the function and skips the later
// steps, but values already pushed stay in the build.
Result<void> zero_to_composition(Build& b) {
  const object::Encoding e = b.encoding();
  VT_PREFS_TRY(zero, b.chunk(k_zero_point));
  // The default is for an absent chunk; one under 16 bytes, too short for two f64 values, writes
  // no zero point.
  if (!zero) {
    b.push("Document", "ZeroPoint", "0 0");
  } else if (zero->data.size() >= 16) {
    VT_PREFS_TRY(x, f64_at(zero->data, 0, e));
    VT_PREFS_TRY(y, f64_at(zero->data, 8, e));
    b.push("Document", "ZeroPoint", num(x) + " " + num(y));
  }

  VT_PREFS_TRY(adjustment, b.chunk(k_layout_adjustment));
  if (!adjustment) {
    b.push("LayoutAdjustmentPreference", "EnableLayoutAdjustment", "false");
  } else {
    // The switch and the snap zone are checked separately, so a chunk too short for the f64 at
    // bytes 12 to 19 can still supply the switch.
    if (const Flag on = byte_bool_at(adjustment->data, 0)) b.push("LayoutAdjustmentPreference", "EnableLayoutAdjustment", std::string(*on));
    if (adjustment->data.size() >= 20) {
      VT_PREFS_TRY(zone, f64_at(adjustment->data, 12, e));
      b.push("LayoutAdjustmentPreference", "SnapZone", num(zone));
    }
  }

  if (keeps_text_threads(b.major, b.minor)) {
    VT_PREFS_TRY(threads, b.chunk(k_text_threads));
    // Once the version qualifies, a value is always written: a missing chunk counts as "false".
    // Version 21.0 writes none, while 21.1 and 22.0 do.
    b.push("ViewPreference", "ShowTextThreads", std::string(bool_text(threads && u16_is_one(threads->data, e))));
  }

  VT_PREFS_TRY(header, b.chunk(k_index_header));
  if (header) {
    // A header that cannot be decoded costs a warning and not the whole step, so chapter numbering
    // and composition below still run.
    auto setting = index_header(e, header->data);
    if (!setting) {
      b.reader.warn(fmt::format("index header setting left out: {}", setting.error().text()));
    } else {
      // The values and then the groups are moved out of `setting`, which must not be read after
      // this block.
      for (PrefValue& v : setting->values) b.out.values.push_back(std::move(v));
      b.out.properties.push_back({"IndexHeaderSetting", "ListOfIndexHeaderGroup", PropNodes{std::move(setting->groups)}});
    }
  }

  VT_PREFS_TRY_VOID(chapter_numbering(b));

  VT_PREFS_TRY(composition, b.chunk(k_composition));
  // The presence of the chunk alone decides; its bytes are not looked at.
  b.push("DictionaryPreference", "Composition", composition ? "UseDocument" : "Both");
  return {};
}

// Writes nothing for older versions, a missing chunk or another length; there are no defaults
// here.
Result<void> adjust_layout(Build& b) {
  if (b.major < k_first_adjust_layout_major) return {};
  VT_PREFS_TRY(c, b.chunk(k_adjust_layout));
  if (!c || c->data.size() != k_adjust_layout_bytes) return {};
  // Byte offsets of three u16 switches. The last one occupies bytes 24 and 25, the end of the
  // 26-byte record, so the exact length check above keeps each `subspan` in range.
  const std::pair<std::size_t, std::string_view> fields[] = {
      {0, "EnableAdjustLayout"}, {4, "AllowFontSizeAndLeadingAdjustment"}, {24, "EnableAutoAdjustMargins"}};
  for (const auto& [offset, name] : fields) {
    object::Cursor cur(c->data.subspan(offset), b.encoding());
    VT_PREFS_TRY(v, cur.u16());
    if (v <= 1) b.push("AdjustLayoutPreference", name, std::string(bool_text(v == 1)));
  }
  return {};
}

Result<void> watermark(Build& b) {
  VT_PREFS_TRY(c, b.chunk(k_watermark));
  // At least one byte must follow the first 10; a chunk of exactly 10 bytes is treated like a
  // missing one.
  if (!c || c->data.size() <= k_watermark_start) return {};
  object::Cursor cur(c->data.subspan(k_watermark_start), b.encoding());
  VT_PREFS_TRY(family, counted_string(cur));
  VT_PREFS_TRY(style, counted_string(cur));
  // Read just to move the cursor on. Without it the next read would take this word for the colour
  // uid.
  VT_PREFS_TRY_VOID(cur.u32());
  VT_PREFS_TRY(color_uid, cur.u32());
  // Pushed after the record has been read through, so a truncated chunk leaves no half-written
  // font. An error in the colour lookup below comes after these pushes and does not undo them.
  b.push("WatermarkPreference", "WatermarkFontFamily", std::move(family));
  b.push("WatermarkPreference", "WatermarkFontStyle", std::move(style));
  VT_PREFS_TRY(rgb, b.reader.ui_color(color_uid));
  // The colour goes to its own list, not among the text values, and is omitted when the uid names
  // no usable colour object.
  if (rgb) b.out.ui_colors.push_back({"WatermarkPreference", "WatermarkFontColor", {rgb->red, rgb->green, rgb->blue}});
  return {};
}

}  // namespace vt::indd::model::prefs
