// The print and booklet print records, and the print step that files them. A record is read in
// one pass; the attributes that belong after the flattener preset are held back until then, and a
// booklet record silently skips the six attributes that only whole-document printing has.
#include "indd/prefs/print.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <cmath>
#include <optional>
#include <variant>

#include <fmt/format.h>

#include "indd/prefs/later_steps.h"
#include "indd/prefs/try.h"
#include "indd/prefs/values.h"

namespace vt::indd::model::prefs {

namespace {

constexpr std::uint32_t k_print_chunk = 0xA4C;
constexpr std::uint32_t k_booklet_print_chunk = 0xAF2;
constexpr std::string_view k_print = "PrintPreference";
constexpr std::string_view k_booklet_print = "PrintBookletPrintPreference";

// Each size covers the furthest field its reader touches. The output block ends exactly with
// CompositeFrequency (22 + 8 = 30) and the screens block with SpotAngle (90 + 8 = 98), so a new
// field past those ends needs a larger size, which also moves the cursor for whatever follows.
constexpr std::size_t k_page_block = 126, k_output_block = 30, k_scaling_block = 25, k_tiling_block = 48,
                      k_marks_block = 72, k_screens_block = 98;

// Matched by name in `Record::push`, so an attribute renamed at its push site must be renamed here
// too, or booklets start to carry it.
constexpr std::array<std::string_view, 6> k_not_for_booklets = {"PrintSpreads", "Thumbnails",        "Tile",
                                                                 "TilingOverlap", "ThumbnailsPerPage", "IncludeSlugToPrint"};

/// A value from a fixed table by code; codes the table lacks give nothing.
template <std::size_t N>
std::optional<std::string_view> coded(const std::array<std::pair<std::uint32_t, std::string_view>, N>& table, std::uint32_t code) {
  for (const auto& [c, name] : table)
    if (c == code) return name;
  // Nothing is not an error: `push` and `defer` drop it, so an unknown code merely leaves its
  // attribute out and the record is read on.
  return std::nullopt;
}

// The state the block readers share while one record is decoded. It holds a reference to the
// caller's lists and a view of the element name, so both must outlive it. Values go out through
// `push`, at once or by way of `defer`, and properties through `typed`.
struct Record {
  Record(object::Encoding encoding, std::string_view name, PrintLists& lists)
      : e(encoding), element(name), out(lists), booklet(name == k_booklet_print) {}

  object::Encoding e;
  std::string_view element;
  PrintLists& out;
  bool booklet;
  /// Names held back until after the flattener preset, in the order met.
  std::vector<std::pair<std::string_view, std::string>> deferred;

  // The single gate for attribute values; deferred ones pass through it too when they are
  // replayed. Properties bypass it, which is why PageRange tests `booklet` for itself.
  void push(std::string_view name, std::string text) {
    if (booklet && std::ranges::find(k_not_for_booklets, name) != k_not_for_booklets.end()) return;
    push_value(out.values, element, name, std::move(text));
  }
  // Also takes the results of `bool_text`: a string_view does not convert implicitly to
  // std::string, but it does wrap into an optional.
  void push(std::string_view name, std::optional<std::string_view> text) {
    if (text) push(name, std::string(*text));
  }
  // The booklet filter is not applied here but at the replay, so ThumbnailsPerPage may sit in the
  // list of a booklet record and still not be written.
  void defer(std::string_view name, std::optional<std::string_view> text) {
    if (text) deferred.emplace_back(name, std::string(*text));
  }
  void typed(std::string_view name, std::string text, std::string_view kind) {
    out.properties.push_back({element, name, PropText{std::move(text), kind}});
  }
  // Fixed blocks are sized so that every offset read lies inside them.
  [[nodiscard]] Result<std::uint16_t> u16(Data block, std::size_t at) const { return object::Cursor(block.subspan(at), e).u16(); }
  [[nodiscard]] Result<std::uint32_t> u32(Data block, std::size_t at) const { return object::Cursor(block.subspan(at), e).u32(); }
  // Formats with `num`, which the rectangles do not use: their sides go through `plain_decimal`.
  [[nodiscard]] Result<std::string> number(Data block, std::size_t at) const {
    auto v = f64_at(block, at, e);
    if (!v) return std::unexpected(v.error());
    return num(*v);
  }
  // Two adjacent floats, 16 bytes in all: `pair(b, 8)` reads at 8 and 16 and joins the texts with
  // one space.
  [[nodiscard]] Result<std::string> pair(Data block, std::size_t at) const {
    VT_PREFS_TRY(first, number(block, at));
    VT_PREFS_TRY(second, number(block, at + 8));
    return fmt::format("{} {}", first, second);
  }
};

// Takes 32 bytes from the cursor, four floats in the order Left, Top, Right, Bottom. The property
// is added only after the fourth read, so a short record leaves no half-filled rectangle.
Result<void> rectangle(object::Cursor& c, Record& r, std::string_view name) {
  NamedTexts sides;
  for (const std::string_view side : {"Left", "Top", "Right", "Bottom"}) {
    VT_PREFS_TRY(v, c.f64());
    sides.emplace_back(side, plain_decimal(v));
  }
  r.out.properties.push_back({r.element, name, PropAttributes{std::move(sides)}});
  return {};
}

// The three ranges are pairs at 8, 32 and 56, 24 bytes apart though each pair fills only 16; the 8
// bytes after each pair are not read.
Result<void> page_block(Data b, Record& r) {
  VT_PREFS_TRY(width, r.pair(b, 8));
  r.push("PaperWidthRange", std::move(width));
  VT_PREFS_TRY(height, r.pair(b, 32));
  r.push("PaperHeightRange", std::move(height));
  VT_PREFS_TRY(offset, r.pair(b, 56));
  r.push("PaperOffsetRange", std::move(offset));
  VT_PREFS_TRY(orientation, r.u16(b, 84));
  r.push("PrintPageOrientation", coded(std::array<std::pair<std::uint32_t, std::string_view>, 2>{{{0, "Portrait"}, {1, "Landscape"}}}, orientation));
  VT_PREFS_TRY(copies, r.u32(b, 104));
  r.push("Copies", fmt::format("{}", copies));
  r.push("PrintBlankPages", byte_bool_at(b, 118));
  VT_PREFS_TRY(range, r.u16(b, 122));
  // Only code 0 is written. Any other code leaves PageRange out, and a booklet record has none
  // whatever its code.
  if (!r.booklet && range == 0) r.typed("PageRange", "AllPages", "enumeration");
  return {};
}

Result<void> output_block(Data b, Record& r) {
  r.push("PrintSpreads", byte_bool_at(b, 4));
  static constexpr std::array<std::pair<std::uint32_t, std::string_view>, 4> k_outputs = {
      {{0, "CompositeGray"}, {1, "CompositeRGB"}, {2, "CompositeCMYK"}, {5, "CompositeLeaveUnchanged"}}};
  // The two attributes stand or fall together, since the second is derived from the first. Code 1
  // gives CompositeRGB and "false", code 5 gives CompositeLeaveUnchanged and "true", and code 3,
  // which the table lacks, gives neither.
  if (const auto mode = coded(k_outputs, b[6])) {
    r.push("ColorOutput", mode);
    r.push("PreserveColorNumbers", bool_text(*mode != "CompositeRGB"));
  }
  r.push("TextAsBlack", byte_bool_at(b, 10));
  VT_PREFS_TRY(angle, r.number(b, 14));
  r.push("CompositeAngle", std::move(angle));
  VT_PREFS_TRY(frequency, r.number(b, 22));
  r.push("CompositeFrequency", std::move(frequency));
  return {};
}

Result<void> scaling_block(Data b, Record& r) {
  // Held back together with PagePosition, while the scale values between them are pushed at once;
  // the written order therefore differs from the byte order.
  r.defer("ScaleMode", coded(std::array<std::pair<std::uint32_t, std::string_view>, 2>{{{0, "ScaleToFit"}, {1, "ScaleWidthHeight"}}}, b[0]));
  r.push("ScaleProportional", byte_bool_at(b, 4));
  VT_PREFS_TRY(width, r.number(b, 6));
  r.push("ScaleWidth", std::move(width));
  VT_PREFS_TRY(height, r.number(b, 14));
  r.push("ScaleHeight", std::move(height));
  r.defer("PagePosition", coded(std::array<std::pair<std::uint32_t, std::string_view>, 2>{{{0, "UpperLeft"}, {3, "Centered"}}}, b[22]));
  return {};
}

Result<void> tiling_block(Data b, Record& r) {
  // One byte drives two exclusive switches: 0 gives false and false, 1 sets Tile, 2 sets
  // Thumbnails. From 3 up neither is written, rather than both as "false".
  if (const std::uint8_t t = b[0]; t <= 2) {
    r.push("Tile", bool_text(t == 1));
    r.push("Thumbnails", bool_text(t == 2));
  }
  VT_PREFS_TRY(overlap, r.number(b, 8));
  r.push("TilingOverlap", std::move(overlap));
  // The code equals the number of cells: 2 for 1x2, 4 for 2x2, 9 for 3x3. Other counts are left
  // out.
  r.defer("ThumbnailsPerPage", coded(std::array<std::pair<std::uint32_t, std::string_view>, 3>{{{2, "K1x2"}, {4, "K2x2"}, {9, "K3x3"}}}, b[16]));
  r.defer("SendImageData",
          coded(std::array<std::pair<std::uint32_t, std::string_view>, 2>{{{0, "AllImageData"}, {1, "OptimizedSubsampling"}}}, b[20]));
  r.defer("DataFormat", coded(std::array<std::pair<std::uint32_t, std::string_view>, 2>{{{0, "Binary"}, {1, "ASCII"}}}, b[24]));
  VT_PREFS_TRY(resolution, r.u16(b, 30));
  r.push("BitmapResolution", fmt::format("{}", resolution));
  r.defer("FontDownloading",
          coded(std::array<std::pair<std::uint32_t, std::string_view>, 3>{{{0, "None"}, {1, "Complete"}, {2, "Subset"}}}, b[42]));
  r.push("DownloadPPDFonts", byte_bool_at(b, 46));
  return {};
}

Result<void> marks_block(Data b, Record& r) {
  // The codes have a gap: 3 is not in the table and so writes no MarkLineWeight, just like 0 or 6.
  r.defer("MarkLineWeight", coded(std::array<std::pair<std::uint32_t, std::string_view>, 4>{
                                      {{1, "P25pt"}, {2, "P50pt"}, {4, "P07mm"}, {5, "P10mm"}}},
                                  b[0]));
  VT_PREFS_TRY(offset, r.number(b, 4));
  r.push("MarkOffset", std::move(offset));
  static constexpr std::array<std::pair<std::size_t, std::string_view>, 5> k_marks = {
      {{12, "CropMarks"}, {14, "PageInformationMarks"}, {16, "ColorBars"}, {18, "RegistrationMarks"}, {20, "BleedMarks"}}};
  // AllPrinterMarks is not stored but worked out from the five mark bytes. 1 1 1 1 1 gives "true"
  // and 1 1 0 1 1 gives "false". With 1 1 2 1 1 `known` turns false, so neither the summary nor
  // the third mark is written, while the other four marks are.
  bool known = true, all = true;
  for (const auto& [at, name] : k_marks) {
    r.push(name, byte_bool_at(b, at));
    known = known && b[at] <= 1;
    all = all && b[at] == 1;
  }
  if (known) r.push("AllPrinterMarks", bool_text(all));
  r.push("UseDocumentBleedToPrint", byte_bool_at(b, 22));
  VT_PREFS_TRY(top, r.number(b, 24));
  r.push("BleedTop", std::move(top));
  r.push("BleedChain", byte_bool_at(b, 32));
  // BleedTop is read before the loop because BleedChain, at 32, is written between it and the
  // other three sides. The first pair spells out its type since the bare braces after it cannot
  // supply one.
  for (const auto& [at, name] : {std::pair<std::size_t, std::string_view>{34, "BleedInside"}, {42, "BleedBottom"}, {50, "BleedOutside"}}) {
    VT_PREFS_TRY(v, r.number(b, at));
    r.push(name, std::move(v));
  }
  r.push("IncludeSlugToPrint", byte_bool_at(b, 58));
  return {};
}

Result<void> screens_block(Data b, Record& r) {
  // Offsets are listed rather than computed because the spacing is uneven: the first four
  // frequencies lie 18 bytes apart (12, 30, 48, 66), but SpotFrequency follows BlackAngle directly
  // at 74 + 8 = 82, not at 84.
  static constexpr std::array<std::pair<std::size_t, std::string_view>, 10> k_screens = {
      {{12, "CyanFrequency"},
       {20, "CyanAngle"},
       {30, "MagentaFrequency"},
       {38, "MagentaAngle"},
       {48, "YellowFrequency"},
       {56, "YellowAngle"},
       {66, "BlackFrequency"},
       {74, "BlackAngle"},
       {82, "SpotFrequency"},
       {90, "SpotAngle"}}};
  for (const auto& [at, name] : k_screens) {
    VT_PREFS_TRY(v, r.number(b, at));
    r.push(name, std::move(v));
  }
  return {};
}

Result<Data> block(object::Cursor& c, std::size_t n) { return c.bytes(n); }

/// A flagged name read and dropped.
Result<void> unused_name(object::Cursor& c) {
  // The value is of no use, but the read moves the cursor to the next field; leaving it out would
  // shift all later reads.
  auto n = flagged(c);
  if (!n) return std::unexpected(n.error());
  return {};
}

// In each of the three names a first part other than 1 means the text is filed as it stands. With
// 1 the text is a key: the empty one and the ones listed here get a value of their own, and any
// other key writes no property.
void printer_properties(Record& r, const Flagged& preset, const Flagged& printer, const Flagged& ppd) {
  if (preset.first != 1) r.typed("ActivePrinterPreset", preset.second, "string");
  else if (preset.second.empty()) r.typed("ActivePrinterPreset", "Custom", "enumeration");
  else if (preset.second == "kPrSt_DefaultName") r.typed("ActivePrinterPreset", "Default", "enumeration");

  // Kept in a variable because the PPD choice below depends on it as well, which is also why this
  // runs only after all three names are read.
  const bool prepress_file = printer.first == 1 && printer.second == "kPrepress File";
  if (printer.first != 1) r.typed("Printer", printer.second, "string");
  else if (printer.second.empty()) r.typed("Printer", "$ID/", "string");
  else if (prepress_file) r.typed("Printer", "PostscriptFile", "enumeration");

  if (ppd.first != 1) r.typed("PPD", ppd.second, "string");
  else if (ppd.second.empty()) r.typed("PPD", "$ID/", "string");
  else if (ppd.second == "kDevice Independent") {
    // "kDevice Independent" becomes the enumeration only next to a printer filed as
    // PostscriptFile; with any other printer it is written as a built-in key string.
    if (prepress_file) r.typed("PPD", "DeviceIndependent", "enumeration");
    else r.typed("PPD", object::builtin_key(ppd.second), "string");
  }
}

}  // namespace

std::string plain_decimal(double v) {
  // Infinities and NaN print without an exponent, so the splitting below would find no 'e' to work
  // from.
  if (!std::isfinite(v) || v == 0) return num(v);
  std::array<char, 32> buf{};
  // The shortest text that reads back as the same double, taken without its sign. That is at most
  // 17 digits, a point and an exponent such as e-308, 23 characters, so 32 are enough.
  const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v), std::chars_format::scientific);
  const std::string_view sci(buf.data(), end);
  const std::size_t e_at = sci.find('e');
  std::string digits;
  for (const char ch : sci.substr(0, e_at))
    if (ch != '.') digits += ch;
  int exponent = 0;
  const std::string_view exp_text = sci.substr(e_at + 1);
  // from_chars accepts a leading '-' but not a '+', so the plus in an exponent like "+02" is
  // stepped over.
  std::from_chars(exp_text.data() + (exp_text.front() == '+' ? 1 : 0), exp_text.data() + exp_text.size(), exponent);
  // `p` counts the digits before the decimal point. 841.89 arrives as 8.4189e+02: digits 84189, p
  // = 3, split into 841.89. 0.00125 is 1.25e-03: digits 125, p = -2, so two zeros go between "0."
  // and the digits. 1e+21 has p = 22 and one digit, so 21 zeros are appended.
  const long p = exponent + 1;
  const long n = static_cast<long>(digits.size());
  std::string out;
  if (p < 1) out = "0." + std::string(static_cast<std::size_t>(-p), '0') + digits;
  else if (p < n) out = digits.substr(0, static_cast<std::size_t>(p)) + "." + digits.substr(static_cast<std::size_t>(p));
  else out = digits + std::string(static_cast<std::size_t>(p - n), '0');
  // Trailing zeros are trimmed only behind a decimal point; without this test 100 would shrink to
  // 1.
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  return v < 0 ? "-" + out : out;
}

// Walks the record strictly forwards with one cursor, alternating flagged names and fixed blocks.
// No field has an absolute position, so adding, dropping or reordering a read shifts everything
// after it. The order of the pushes is likewise the order of the entries in `out`.
Result<void> print_prefs(object::Encoding e, Data d, std::string_view element, PrintLists& out) {
  Record r(e, element, out);
  object::Cursor c(d, e);
  VT_PREFS_TRY(device_flag, c.u8());
  VT_PREFS_TRY_VOID(c.u8());
  VT_PREFS_TRY(record_size, c.u32());
  VT_PREFS_TRY(record, c.bytes(record_size));
  // Copied out of the record as it stands, with none of it decoded here.
  out.raw.push_back({element, "PrintRecord", {record.begin(), record.end()}});
  VT_PREFS_TRY_VOID(c.u16());
  std::uint32_t device = 0;
  // The type is present only when the flag is set; reading four bytes regardless would misplace
  // the rest. Without it DeviceType is still written, as 0.
  if (device_flag != 0) {
    VT_PREFS_TRY(type, c.u32());
    device = type;
  }
  r.push("DeviceType", fmt::format("{}", device));
  VT_PREFS_TRY(preset, flagged(c));
  VT_PREFS_TRY(destination, c.u32());
  r.push("PrintTo", fmt::format("{}", destination));
  // Derived from the same number as PrintTo: 2 gives "true", any other destination "false".
  r.push("PrintToDisk", bool_text(destination == 2));
  VT_PREFS_TRY(printer, flagged(c));
  VT_PREFS_TRY_VOID(unused_name(c));
  VT_PREFS_TRY(ppd, flagged(c));
  printer_properties(r, preset, printer, ppd);
  VT_PREFS_TRY(ppd_file, flagged(c));
  r.push("PPDFile", style_name(ppd_file));
  VT_PREFS_TRY(level, c.u32());
  r.push("PostScriptLevel", coded(std::array<std::pair<std::uint32_t, std::string_view>, 2>{{{2, "Level2"}, {3, "Level3"}}}, level));
  VT_PREFS_TRY(resolution, c.f64());
  r.push("PrintResolution", num(resolution));
  VT_PREFS_TRY_VOID(rectangle(c, r, "PaperSizeRect"));
  VT_PREFS_TRY_VOID(rectangle(c, r, "ImageablePaperSizeRect"));
  VT_PREFS_TRY(paper_code, c.u32());
  VT_PREFS_TRY(paper_name, flagged(c));
  // The code is read unsigned and compared signed, so 0xFFFFFFFF is -1, Custom. The name was read
  // before the switch because it is in the record for each code, though only -3 uses it. Other
  // codes write no PaperSize.
  switch (static_cast<std::int32_t>(paper_code)) {
    case -1: r.typed("PaperSize", "Custom", "enumeration"); break;
    case -2: r.typed("PaperSize", "DefinedByDriver", "enumeration"); break;
    case -3: r.typed("PaperSize", paper_name.second, "string"); break;
    default: break;
  }
  VT_PREFS_TRY(page, block(c, k_page_block));
  VT_PREFS_TRY_VOID(page_block(page, r));
  VT_PREFS_TRY_VOID(unused_name(c));
  VT_PREFS_TRY(output, block(c, k_output_block));
  VT_PREFS_TRY_VOID(output_block(output, r));
  VT_PREFS_TRY(composite, flagged(c));
  // A name for which `key_or_text` gives nothing leaves its attribute out and does not end the
  // record.
  if (auto t = key_or_text(composite)) r.push("CompositeScreening", std::move(*t));
  VT_PREFS_TRY(separation, flagged(c));
  if (auto t = key_or_text(separation)) r.push("SeparationScreening", std::move(*t));
  VT_PREFS_TRY(scaling, block(c, k_scaling_block));
  VT_PREFS_TRY_VOID(scaling_block(scaling, r));
  VT_PREFS_TRY_VOID(unused_name(c));
  VT_PREFS_TRY(tiling, block(c, k_tiling_block));
  VT_PREFS_TRY_VOID(tiling_block(tiling, r));
  VT_PREFS_TRY(mark_type, flagged(c));
  // JMarkWithCircle is provisional: `print_step` turns it back into Default when the last save
  // record's flag is false.
  if (mark_type.first == 1 && mark_type.second.empty()) r.typed("MarkType", "Default", "enumeration");
  else if (mark_type.first == 1 && mark_type.second == "kJMarksWithCircle") r.typed("MarkType", "JMarkWithCircle", "enumeration");
  VT_PREFS_TRY(marks, block(c, k_marks_block));
  VT_PREFS_TRY_VOID(marks_block(marks, r));
  // Read here from the marks block, at byte 68, after `marks_block` has pushed its values; codes
  // other than 0 and 1 write no Profile.
  if (const auto profile = coded(std::array<std::pair<std::uint32_t, std::string_view>, 2>{{{0, "PostScriptCMS"}, {1, "UseDocument"}}}, marks[68]))
    r.typed("Profile", std::string(*profile), "enumeration");
  VT_PREFS_TRY_VOID(unused_name(c));
  VT_PREFS_TRY_VOID(c.skip(4));
  VT_PREFS_TRY_VOID(unused_name(c));
  VT_PREFS_TRY(screens, block(c, k_screens_block));
  VT_PREFS_TRY_VOID(screens_block(screens, r));
  VT_PREFS_TRY(flattener, flagged(c));
  // First part 1 goes through the built-in key as it is. With 3, only these two texts are
  // recognised, and both are filed under the same key; anything else writes no
  // FlattenerPresetName.
  if (flattener.first == 1) r.push("FlattenerPresetName", object::builtin_key(flattener.second));
  else if (flattener.first == 3 && (flattener.second == "[High Resolution]" || flattener.second == "[Vysoké rozlišení]"))
    r.push("FlattenerPresetName", object::builtin_key("kFlSt_HighDefaultName"));
  VT_PREFS_TRY_VOID(c.skip(6));
  VT_PREFS_TRY(selector_size, c.u32());
  VT_PREFS_TRY(selector, c.bytes(selector_size));
  out.raw.push_back({element, "PaperSizeSelector", {selector.begin(), selector.end()}});
  // Replayed in the order met, from ScaleMode to MarkLineWeight, so they land behind
  // FlattenerPresetName. This comes after the last read, so a record that breaks off earlier has
  // none of them in `out`.
  for (auto& [name, text] : r.deferred) r.push(name, std::move(text));
  return {};
}

// Files the print record first and the booklet record second. A failed chunk lookup ends the step
// with its error, an absent chunk is passed over, and an undecodable record costs only its own
// element plus a warning.
Result<void> print_step(Build& b) {
  for (const auto& [tag, element] : {std::pair{k_print_chunk, k_print}, std::pair{k_booklet_print_chunk, k_booklet_print}}) {
    VT_PREFS_TRY(c, b.chunk(tag));
    if (!c) continue;
    // Built on the side: a record that fails part-way leaves nothing of its element behind.
    PrintLists lists;
    if (!print_prefs(b.encoding(), c->data, element, lists)) {
      b.left_out(element);
      continue;
    }
    std::ranges::move(lists.values, std::back_inserter(b.out.values));
    // True only when a flag exists and is false; an empty optional does not equal false, so
    // without a save record the mark type stays. It must run before the properties are moved out
    // below.
    if (b.last_flag == false)
      for (Property& p : lists.properties)
        if (auto* t = std::get_if<PropText>(&p.content); t && p.name == "MarkType" && t->text == "JMarkWithCircle") t->text = "Default";
    std::ranges::move(lists.properties, std::back_inserter(b.out.properties));
    std::ranges::move(lists.raw, std::back_inserter(b.out.raw));
  }
  return {};
}

}  // namespace vt::indd::model::prefs
