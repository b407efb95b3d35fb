// The default text wrap, story orientation, bleed and slug, text and text-frame preferences, the
// document's interface colour and smart text reflow.
#include <fmt/format.h>

#include "indd/prefs/reader.h"
#include "indd/prefs/try.h"
#include "indd/prefs/values.h"

namespace vt::indd::model::prefs {

namespace {

constexpr std::uint32_t k_wrap_chunk = 0x3720;
constexpr std::uint32_t k_text_chunk = 0x280;
constexpr std::uint32_t k_bleed_chunk = 0x533;
constexpr std::uint32_t k_doc_color_chunk = 0x2834;
constexpr std::uint32_t k_reflow_chunk = 0x28BE;

// Codes 2, 4, 5 and those above 6 have no name here; the caller then omits the mode but still
// writes the offsets.
std::optional<std::string_view> wrap_mode(std::uint32_t code) {
  switch (code) {
    case 0: return "None";
    case 1: return "JumpObjectTextWrap";
    case 3: return "BoundingBoxTextWrap";
    case 6: return "Contour";
    default: return std::nullopt;
  }
}

// The position in this table is the stored code, so the order must stay: byte value 2 selects
// "CapHeight".
constexpr std::string_view k_baseline_offsets[] = {"LeadingOffset", "AscentOffset", "CapHeight", "EmboxHeight", "XHeight"};

// A row without a third member is read as an f64, because `kind` defaults to `number`; flags have
// to say so.
struct Field {
  std::size_t at;
  std::string_view name;
  enum Kind : std::uint8_t { number, flag } kind = number;
};

// A missing chunk still produces output from the initial values below, whereas a chunk of the
// wrong length produces none.
Result<void> text_wrap(Build& b) {
  VT_PREFS_TRY(wrap, b.chunk(k_wrap_chunk));
  // These are the values for a missing chunk: mode 0 is written as "None", and flag 1 as "false"
  // because the flag is inverted further down.
  std::uint32_t mode = 0, flag = 1;
  std::array<double, 4> offsets{};  // left, top, right, bottom
  if (wrap) {
    // 40 bytes are one u32, four f64 values and one u32: 4 + 32 + 4.
    if (wrap->data.size() != 40) return {};
    object::Cursor c(wrap->data, b.encoding());
    VT_PREFS_TRY(m, c.u32());
    mode = m;
    for (double& v : offsets) {
      VT_PREFS_TRY(f, c.f64());
      v = f;
    }
    VT_PREFS_TRY(f, c.u32());
    flag = f;
  }
  if (auto name = wrap_mode(mode)) b.push("TextWrapPreference", "TextWrapMode", std::string(*name));
  // The stored flag is the reverse of the written one: 0 gives "true", 1 gives "false", and
  // anything larger is left out.
  if (flag <= 1) b.push("TextWrapPreference", "ApplyToMasterPageOnly", std::string(bool_text(flag == 0)));
  // The offsets are stored left, top, right, bottom but written top, left, bottom, right, hence
  // the indexes 1, 0, 3, 2.
  b.out.properties.push_back({"TextWrapPreference", "TextWrapOffset",
                              PropAttributes{{{"Top", num(offsets[1])},
                                              {"Left", num(offsets[0])},
                                              {"Bottom", num(offsets[3])},
                                              {"Right", num(offsets[2])}}}});
  return {};
}

Result<void> bleed_slug(Build& b) {
  VT_PREFS_TRY(bleed, b.chunk(k_bleed_chunk));
  if (!bleed) return {};
  const std::size_t size = bleed->data.size();
  // How far the fields lie below their table offsets. In a 126-byte record the distance is 20, so
  // the flag listed at 102 is read at 82 and the one at 136 is read at 116. Records of 146 bytes
  // or more use the table as it stands, and other lengths are skipped.
  std::size_t lower = 0;
  if (size == 126)
    lower = 20;
  else if (size < 146)
    return {};
  static constexpr Field k_fields[] = {
      {102, "DocumentBleedUniformSize", Field::flag}, {104, "SlugInsideOrLeftOffset"},
      {112, "SlugTopOffset"},                         {120, "SlugRightOrOutsideOffset"},
      {128, "SlugBottomOffset"},                      {136, "DocumentSlugUniformSize", Field::flag},
  };
  for (const Field& f : k_fields) {
    const std::size_t at = f.at - lower;
    if (f.kind == Field::flag) {
      if (auto t = flag_at(bleed->data, at)) b.push("DocumentPreference", f.name, std::string(*t));
    } else {
      VT_PREFS_TRY(v, f64_at(bleed->data, at, b.encoding()));
      b.push("DocumentPreference", f.name, num(v));
    }
  }
  return {};
}

// A nonzero uid in the chunk takes precedence over `last`. If that uid yields no colour, `last` is
// not consulted and the field keeps what it had.
Result<void> doc_ui_color(Build& b, std::optional<bool> last) {
  VT_PREFS_TRY(color, b.chunk(k_doc_color_chunk));
  const std::optional<std::uint32_t> uid = color ? u32_at_20(color->data, b.encoding()) : std::nullopt;
  if (uid && *uid != 0) {
    VT_PREFS_TRY(rgb, b.reader.ui_color(*uid));
    if (rgb) b.out.doc_ui_color = DocUiRgb{{rgb->red, rgb->green, rgb->blue}};
  } else if (last) {
    // Reached when the chunk gives no uid or uid 0. With `last` empty as well, nothing is
    // assigned.
    b.out.doc_ui_color = *last ? DocUiColor(DocUiFlagTrue{}) : DocUiColor(DocUiFlagFalse{});
  }
  return {};
}

// Expects at least 174 bytes, which `wrap_text` checks before calling. The fixed offsets up to 162
// and the direct index at 142 depend on that; later fields have their own length checks.
Result<void> text_prefs(Build& b, Data d) {
  static constexpr Field k_fields[] = {
      {0, "SmallCap"},
      {8, "SuperscriptSize"},
      {16, "SubscriptSize"},
      {24, "SuperscriptPosition"},
      {32, "SubscriptPosition"},
      {88, "LeadingKeyIncrement"},
      {96, "BaselineShiftKeyIncrement"},
      {104, "KerningKeyIncrement"},
      {118, "TypographersQuotes", Field::flag},
      {130, "LinkTextFilesWhenImporting", Field::flag},
      {162, "UseParagraphLeading", Field::flag},
  };
  const object::Encoding e = b.encoding();
  for (const Field& f : k_fields) {
    if (f.kind == Field::flag) {
      if (auto t = flag_at(d, f.at)) b.push("TextPreference", f.name, std::string(*t));
      continue;
    }
    // For the field at 104, a stored 0.02 is handed to `num` as 20; the other numbers pass through
    // unscaled.
    VT_PREFS_TRY(v, f64_at(d, f.at, e));
    // Stored per em, written per thousand.
    b.push("TextPreference", f.name, num(f.at == 104 ? v * 1000 : v));
  }
  // The length asked for is well past the flag itself: a record of 190 bytes contains byte 184,
  // yet the value is left out.
  if (d.size() >= 212)
    if (auto t = flag_at(d, 184)) b.push("TextPreference", "QuoteCharactersRotatedInVertical", std::string(*t));
  if (d.size() >= 214)
    if (auto t = flag_at(d, 212)) b.push("TextPreference", "ShapeIndicAndLatinWithHarbuzz", std::string(*t));

  VT_PREFS_TRY(gutter, f64_at(d, 40, e));
  b.push("TextFramePreference", "TextColumnGutter", num(gutter));
  VT_PREFS_TRY(columns, i32_at(d, 112, e));
  // The signed read is reinterpreted as unsigned, so a stored -1 would be written as 4294967295.
  b.push("TextFramePreference", "TextColumnCount", fmt::format("{}", static_cast<std::uint32_t>(columns)));
  // Codes 5 and up have no entry in the table and push nothing.
  if (d[142] < std::size(k_baseline_offsets))
    b.push("TextFramePreference", "FirstBaselineOffset", std::string(k_baseline_offsets[d[142]]));
  return {};
}

// Four defaults stand in for a missing chunk, but a chunk under 14 bytes gives no values at all.
// "SmartTextReflowSync" has no default and needs 16 bytes.
Result<void> smart_reflow(Build& b) {
  VT_PREFS_TRY(reflow, b.chunk(k_reflow_chunk));
  if (!reflow) {
    b.push("TextPreference", "SmartTextReflow", "false");
    b.push("TextPreference", "LimitToMasterTextFrames", "true");
    b.push("TextPreference", "DeleteEmptyPages", "false");
    b.push("TextPreference", "PreserveFacingPageSpreads", "false");
    return {};
  }
  const Data d = reflow->data;
  if (d.size() < 14) return {};
  static constexpr Field k_fields[] = {
      {4, "SmartTextReflow"}, {6, "LimitToMasterTextFrames"}, {8, "DeleteEmptyPages"},
      {10, "PreserveFacingPageSpreads"}, {12, "SmartTextReflowSync"}};
  for (const Field& f : k_fields) {
    // This ends the loop rather than skipping one row, which works because the row at 12 is last;
    // a row added after it would be lost for short chunks too.
    if (f.at == 12 && d.size() < 16) break;
    if (auto t = flag_at(d, f.at)) b.push("TextPreference", f.name, std::string(*t));
  }
  return {};
}

}  // namespace

// The order of the calls is the order of the output. The text chunk is looked up twice because the
// story orientation goes out before the bleed and slug values, and the rest of that chunk after
// them.
Result<void> wrap_text(Build& b) {
  VT_PREFS_TRY_VOID(text_wrap(b));

  VT_PREFS_TRY(text, b.chunk(k_text_chunk));
  if (text)
    if (auto orientation = byte_at_116(text->data); orientation && *orientation <= 1)
      b.push("StoryPreference", "StoryOrientation", *orientation == 1 ? "Vertical" : "Horizontal");

  VT_PREFS_TRY_VOID(bleed_slug(b));

  const std::optional<bool> last = last_record_flag(b.reader);
  VT_PREFS_TRY(again, b.chunk(k_text_chunk));
  // This length check also covers the interface colour: without a text chunk of 174 bytes,
  // `doc_ui_color` is not called.
  if (again && again->data.size() >= 174) {
    const Data d = again->data;
    // One pair of bytes feeds both settings, and they count only when they agree: 1 and 1 write
    // "true" twice, while 1 and 0 write nothing.
    if (d[168] == d[170] && d[168] <= 1) {
      const std::string t(bool_text(d[168] == 1));
      b.push("TextPreference", "UseCidMojikumi", t);
      b.push("TextPreference", "UseNewVerticalScaling", t);
    }
    VT_PREFS_TRY_VOID(doc_ui_color(b, last));
    VT_PREFS_TRY_VOID(text_prefs(b, d));
  }
  // Runs whether or not the text chunk was found, so the reflow defaults do not depend on it.
  return smart_reflow(b);
}

}  // namespace vt::indd::model::prefs
