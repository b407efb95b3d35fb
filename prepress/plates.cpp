/*
 * Turns one PDF page into 8-bit ink planes: plates() picks a CMYK conversion from the page's
 * output intents or the caller's fallback, discovers which spots the page uses, then renders
 * batches of inks and sorts the film channels into planes by ink id. PlateFilter is the link to
 * the renderer: it takes in source colours, turns them into CMYK and hands back film, where white
 * is no ink. Discovery comes first, since it settles the ink list and which batches are drawn ink
 * by ink. The rest reads intent texts and profiles and bounds the scale.
 */
#include "prepress/plates.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/utf8.h"
#include "pdfread/separations.h"

namespace vt::prepress {

namespace {

// PDFDocEncoding where it differs from Latin-1: 0x18 … 0x1F and 0x7F … 0xA0 (0 undefined).
constexpr std::array<char32_t, 8> k_doc_low{0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
// Indexed by the byte minus 0x7F: 0x80 is entry 1, the bullet U+2022, and 0xA0 is the last entry,
// the euro sign. The 0 entries, for 0x7F and 0x9F, become U+FFFD in decoded.
constexpr std::array<char32_t, 34> k_doc_high{
    0,      0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152,
    0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0,      0x20AC};

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Steps by the length that decode reports, so the loop ends only if that is at least 1, for
// malformed bytes too.
std::u32string utf8_chars(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto d = base::utf8::decode(s, i);
    out += d.code_point;
    i += d.length;
  }
  return out;
}

// Decoded, without control characters.
std::u32string decoded(std::string_view b) {
  std::u32string chars;
  if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFE && static_cast<unsigned char>(b[1]) == 0xFF) {
    // Starting at 2 skips the byte-order mark; a last byte without a partner is ignored.
    for (std::size_t i = 2; i + 1 < b.size(); i += 2) {
      const char32_t u = static_cast<char32_t>(static_cast<unsigned char>(b[i]) << 8 | static_cast<unsigned char>(b[i + 1]));
      if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
        const char32_t lo = static_cast<char32_t>(static_cast<unsigned char>(b[i + 2]) << 8 | static_cast<unsigned char>(b[i + 3]));
        // A surrogate pair makes one character: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600. The extra step of 2 here and the loop's own step pass over both units.
        if (lo >= 0xDC00 && lo <= 0xDFFF) {
          chars += 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
          i += 2;
          continue;
        }
      }
      // A surrogate that found no partner would be no valid character in UTF-8, so it is replaced.
      chars += u >= 0xD800 && u <= 0xDFFF ? char32_t{0xFFFD} : u;
    }
  } else if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF") {
    chars = utf8_chars(b.substr(3));
  } else {
    for (char ch : b) {
      const auto c = static_cast<unsigned char>(ch);
      if (c >= 0x18 && c <= 0x1F) chars += k_doc_low[c - 0x18];
      else if (c >= 0x7F && c <= 0xA0) chars += k_doc_high[c - 0x7F] ? k_doc_high[c - 0x7F] : char32_t{0xFFFD};
      else if (c == 0xAD) chars += char32_t{0xFFFD};
      else chars += c;
    }
  }
  // Done on characters rather than bytes, so PDFDocEncoding's 0x18 … 0x1F have already become
  // accents and stay. Tabs and line breaks go without leaving a space: A, line feed, B gives AB.
  std::erase_if(chars, is_control);
  return chars;
}

bool is_space(char32_t c) { return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x2028 || c == 0x2029 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A); }

// Trims the ends only; white space inside stays as it is. Text of nothing but white space gives an
// empty string.
std::string trimmed_utf8(std::u32string_view chars) {
  while (!chars.empty() && is_space(chars.front())) chars.remove_prefix(1);
  while (!chars.empty() && is_space(chars.back())) chars.remove_suffix(1);
  std::string out;
  for (char32_t c : chars) base::utf8::encode(c, out);
  return out;
}

// Takes a null conversion too, and gives the fixed name for it as for a profile without a
// description.
std::string name_of(const std::shared_ptr<const CmsConversion>& c) {
  if (c)
    if (auto d = c->description()) return *d;
  return "unnamed CMYK profile";
}

// The film of the colours the shim hands on, for the inks of one render (a process ink 0 … 3,
// else -1), one ink in each of red, green and blue; channels past the inks repeat the first.
class PlateFilter final : public pdf::raster::ColorFilter {
 public:
  // Inks {0, 1, 2} fill the channels in order, {3} gives 3, 3, 3, and no inks give -1 throughout.
  // A spot's -1 makes source colours white on its film, as tint_of gives 0 for it.
  PlateFilter(const CmsConversion* conversion, std::vector<int> inks) : conversion_(conversion) {
    for (std::size_t c = 0; c < 3; ++c) plates_[c] = c < inks.size() ? inks[c] : inks.empty() ? -1 : inks[0];
  }

  // The handle returned here comes back to color and pixels and selects the case in to_cmyk, so
  // the numbers must agree in all of them. An ICC space is reduced to its component count; -1
  // makes to_cmyk refuse the colour.
  std::optional<int> space(const pdf::raster::ColorSpaceSeen& s) override {
    using K = pdf::raster::ColorSpaceSeen::Kind;
    switch (s.kind) {
      case K::gray: return 0;
      case K::rgb: return 1;
      case K::cmyk: return 2;
      case K::lab: return 3;
      case K::icc: return s.components == 1 ? 0 : s.components == 4 ? 2 : s.components == 3 ? 1 : -1;
    }
    return -1;
  }

  // Film is the complement of the tint: with inks {0, 1, 2}, a magenta of 0.9 gives a green of
  // 0.1. On failure rgb is left unwritten.
  bool color(int handle, std::span<const float> in, std::span<float, 3> rgb) override {
    std::array<float, 4> cmyk{};
    if (!to_cmyk(handle, in.data(), 1, cmyk.data())) return false;
    for (std::size_t c = 0; c < 3; ++c) rgb[c] = 1.0f - tint_of(cmyk.data(), c);
    return true;
  }

  bool pixels(int handle, const std::uint8_t* in, std::size_t in_stride, std::uint8_t* out, std::size_t out_stride,
              std::size_t count) override {
    // Components per pixel for the handle. The strides are bytes from one pixel to the next and
    // may be larger than this.
    const std::size_t n = handle == 0 ? 1 : handle == 2 ? 4 : 3;
    std::vector<float> values(count * n);
    for (std::size_t i = 0; i < count; ++i)
      for (std::size_t c = 0; c < n; ++c) values[i * n + c] = in[i * in_stride + c] / 255.0f;
    if (handle == 3)  // Lab bytes: L 0..100, a and b offset by 128
      for (std::size_t i = 0; i < count; ++i) {
        values[i * 3] *= 100.0f;
        // Undoes the division by 255 above, so a byte of 128 gives exactly the neutral 0, and 0
        // gives -128.
        values[i * 3 + 1] = values[i * 3 + 1] * 255.0f - 128.0f;
        values[i * 3 + 2] = values[i * 3 + 2] * 255.0f - 128.0f;
      }
    std::vector<float> cmyk(count * 4);
    // The whole run is converted before anything is written, so a failure leaves out untouched.
    if (!to_cmyk(handle, values.data(), count, cmyk.data())) return false;
    // When the three channels show the same ink, as for Black alone, one tint is worked out and
    // copied.
    const bool grey = plates_[1] == plates_[0] && plates_[2] == plates_[0];
    for (std::size_t i = 0; i < count; ++i) {
      std::uint8_t* px = out + i * out_stride;
      px[0] = static_cast<std::uint8_t>(255 - byte(tint_of(&cmyk[i * 4], 0)));
      if (grey) {
        px[1] = px[2] = px[0];
      } else {
        px[1] = static_cast<std::uint8_t>(255 - byte(tint_of(&cmyk[i * 4], 1)));
        px[2] = static_cast<std::uint8_t>(255 - byte(tint_of(&cmyk[i * 4], 2)));
      }
    }
    return true;
  }

 private:
  // An ink outside 0 … 3 takes no tint from process colours.
  [[nodiscard]] float tint_of(const float* cmyk, std::size_t channel) const {
    const int p = plates_[channel];
    return p >= 0 && p < 4 ? cmyk[p] : 0.0f;
  }

  // The renderer's own formulas when there is no profile.
  static void formulas(const float* rgb, float* cmyk) {
    const auto out = device_cmyk_of_rgb({rgb[0], rgb[1], rgb[2]});
    std::copy(out.begin(), out.end(), cmyk);
  }

  // Single colours and image runs both come through here, so a fill and a picture of the same
  // colour land on the same tints. A null conversion_ selects the formulas; false means an unknown
  // handle or a failed conversion.
  bool to_cmyk(int handle, const float* in, std::size_t count, float* cmyk) const {
    switch (handle) {
      case 0:
        // Grey goes to Black alone, bypassing the profile: 0.25 gives K 0.75 and no Cyan, Magenta
        // or Yellow. Through a profile, grey text could spread over four plates.
        for (std::size_t i = 0; i < count; ++i) {
          cmyk[4 * i] = cmyk[4 * i + 1] = cmyk[4 * i + 2] = 0;
          cmyk[4 * i + 3] = 1 - std::clamp(in[i], 0.0f, 1.0f);
        }
        return true;
      case 1:
        if (conversion_) return conversion_->from_srgb({in, count * 3}, {cmyk, count * 4});
        for (std::size_t i = 0; i < count; ++i) formulas(in + 3 * i, cmyk + 4 * i);
        return true;
      case 2:
        // CMYK keeps its own numbers, whatever profile it came with; clamping only keeps them
        // within the range of a tint.
        for (std::size_t i = 0; i < count * 4; ++i) cmyk[i] = std::clamp(in[i], 0.0f, 1.0f);
        return true;
      case 3: {
        if (conversion_) {
          // With a profile, Lab goes through XYZ, the profile connection space, and so isn't cut
          // to the sRGB gamut on the way.
          std::vector<float> xyz(count * 3);
          for (std::size_t i = 0; i < count; ++i) {
            const auto v = lab_to_xyz({in[3 * i], in[3 * i + 1], in[3 * i + 2]});
            std::copy(v.begin(), v.end(), xyz.begin() + static_cast<std::ptrdiff_t>(3 * i));
          }
          return conversion_->from_pcs_xyz(xyz, {cmyk, count * 4});
        }
        // Without a profile, Lab takes the way through 8-bit sRGB, since the formulas start from
        // RGB.
        std::vector<std::uint8_t> rgb(count * 3);
        if (!lab_to_srgb8({in, count * 3}, rgb)) return false;
        for (std::size_t i = 0; i < count; ++i) {
          const float f[3] = {rgb[3 * i] / 255.0f, rgb[3 * i + 1] / 255.0f, rgb[3 * i + 2] / 255.0f};
          formulas(f, cmyk + 4 * i);
        }
        return true;
      }
      default: return false;
    }
  }

  // Not owned: plates() holds the shared pointer in chosen for as long as its filters live.
  const CmsConversion* conversion_;
  std::array<int, 3> plates_{};
};

// The screen colour of a spot at full tint, from its alternate colour. It stays black when the
// alternate has no kind, is ICC or has too few components.
std::array<std::uint8_t, 3> alternate_srgb(const pdf::separations::SpotSeen& s, const CmsConversion* conversion) {
  using K = pdf::raster::ColorSpaceSeen::Kind;
  std::array<std::uint8_t, 3> rgb{0, 0, 0};
  const auto a = s.alternate;
  if (!s.kind) return rgb;
  switch (*s.kind) {
    case K::gray:
      if (a.size() >= 1) rgb = {byte(a[0]), byte(a[0]), byte(a[0])};
      break;
    case K::rgb:
      if (a.size() >= 3) rgb = {byte(a[0]), byte(a[1]), byte(a[2])};
      break;
    case K::cmyk:
      if (a.size() >= 4) {
        const std::array<std::uint8_t, 4> cmyk{byte(a[0]), byte(a[1]), byte(a[2]), byte(a[3])};
        // Without a profile, or when it fails, each of C, M and Y is darkened by K: 0, 0.2, 1, 0
        // gives red 1, green 0.8 and blue 0.
        if (!conversion || !conversion->to_srgb8(cmyk, rgb)) {
          const float k = a[3];
          rgb = {byte((1 - a[0]) * (1 - k)), byte((1 - a[1]) * (1 - k)), byte((1 - a[2]) * (1 - k))};
        }
      }
      break;
    case K::lab:
      if (a.size() >= 3) {
        // Converted into a separate array, so a failure leaves rgb black.
        std::array<std::uint8_t, 3> out{};
        if (lab_to_srgb8(a.first(3), out)) rgb = out;
      }
      break;
    case K::icc: break;
  }
  return rgb;
}

}  // namespace

std::string pdf_text(std::string_view bytes) { return trimmed_utf8(decoded(bytes)); }

std::optional<std::string> intent_text(const std::optional<std::string>& bytes) {
  if (!bytes) return std::nullopt;
  std::u32string chars = decoded(*bytes);
  // Counts characters, not bytes, so the cut can't fall inside a UTF-8 sequence. Leading white
  // space counts towards the limit, as trimming comes after.
  if (chars.size() > k_max_intent_text) chars.resize(k_max_intent_text);
  std::string out = trimmed_utf8(chars);
  if (out.empty()) return std::nullopt;
  return out;
}

// Only the field belonging to kind is read; the others hold their defaults. Render errors leave
// the switch and are worded last.
std::string PlatesError::text() const {
  switch (kind) {
    case Kind::open: return open.text();
    case Kind::page_missing: return fmt::format("page {} does not exist", page);
    case Kind::bad_resolution: return "the resolution must be positive and finite";
    case Kind::fallback: return fmt::format("the fallback profile can't be a printing condition: {}", profile.text());
    case Kind::render: break;
  }
  return std::string(render.text());
}

// The first report of a name fixes its colour; later ones are ignored. Checking and adding happen
// under one lock, so two threads can't both add the same name.
void SpotLog::report(std::string_view name, const std::array<std::uint8_t, 3>& srgb) {
  const std::lock_guard lock(mutex_);
  if (list_.size() >= k_max_spot_log || seen_.contains(name)) return;
  seen_.emplace(name);
  list_.emplace_back(std::string(name), srgb);
}

// Empties the list but keeps seen_, so a name already taken isn't listed again.
std::vector<std::pair<std::string, std::array<std::uint8_t, 3>>> SpotLog::take() {
  const std::lock_guard lock(mutex_);
  return std::exchange(list_, {});
}

namespace {

// The usable intents in order: GTS_PDFX first, the others after, each group in file order.
template <class Accept>
auto first_usable(const pdf::read::Document& doc, std::uint32_t page, const Accept& accept)
    -> decltype(accept(std::declval<const pdf::separations::IntentEntry&>(), std::declval<std::vector<std::uint8_t>>())) {
  const auto entries = pdf::separations::output_intents(doc, page, k_max_output_intents);
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indexes, not entries, because intent_profile wants the position in the file. With only
  // the second of three marked pdfx, the order is 1, 0, 2.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return entries[a].pdfx && !entries[b].pdfx; });
  for (std::size_t i : order) {
    auto icc = pdf::separations::intent_profile(doc, page, k_max_output_intents, i, k_max_profile_bytes);
    // An intent whose profile can't be had, or which accept turns down below, doesn't end the
    // search; the next one is tried.
    if (!icc) continue;
    if (auto found = accept(entries[i], std::move(*icc))) return found;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::pair<std::shared_ptr<const CmsConversion>, Conversion>> output_intent(const pdf::read::Document& doc,
                                                                                         std::uint32_t page) {
  return first_usable(doc, page, [](const pdf::separations::IntentEntry& e, std::vector<std::uint8_t> icc)
                                     -> std::optional<std::pair<std::shared_ptr<const CmsConversion>, Conversion>> {
    auto conv = CmsConversion::from_bytes(icc);
    if (!conv) return std::nullopt;
    auto shared = std::make_shared<const CmsConversion>(std::move(*conv));
    // texts[0] is the identifier and is kept whatever the name. The name prefers the profile's own
    // description, then the condition in texts[1], then the identifier.
    Conversion c{Conversion::Kind::output_intent, {}, intent_text(e.texts[0])};
    if (auto d = shared->description()) c.name = *d;
    else if (auto cond = intent_text(e.texts[1])) c.name = *cond;
    else if (c.identifier) c.name = *c.identifier;
    else c.name = "unnamed CMYK profile";
    return std::pair{std::move(shared), std::move(c)};
  });
}

std::optional<IntentProfile> output_intent_profile(const pdf::read::Document& doc, std::uint32_t page) {
  return first_usable(doc, page, [](const pdf::separations::IntentEntry& e, std::vector<std::uint8_t> icc)
                                     -> std::optional<IntentProfile> {
    const auto fogra = CmsConversion::fogra39_bytes();
    // The built-in profile is recognised by its exact bytes, length included, and accepted without
    // parsing; other bytes must open as a conversion. The bytes are handed on as embedded.
    const bool builtin = std::equal(icc.begin(), icc.end(), fogra.begin(), fogra.end());
    if (!builtin && !CmsConversion::from_bytes(icc)) return std::nullopt;
    return IntentProfile{std::move(icc), intent_text(e.texts[0]), intent_text(e.texts[1]), intent_text(e.texts[2]),
                         intent_text(e.texts[3])};
  });
}

std::expected<std::pair<std::shared_ptr<const CmsConversion>, Conversion>, ProfileError> fallback(
    const FallbackProfile& profile) {
  switch (profile.kind) {
    case FallbackProfile::Kind::fogra39: {
      auto c = std::make_shared<const CmsConversion>(CmsConversion::fogra39());
      return std::pair{c, Conversion{Conversion::Kind::fallback, name_of(c), std::nullopt}};
    }
    case FallbackProfile::Kind::icc: {
      // A null icc becomes an empty span, so the pointer isn't followed and from_bytes decides the
      // outcome.
      auto conv = CmsConversion::from_bytes(profile.icc ? std::span<const std::uint8_t>(*profile.icc)
                                                        : std::span<const std::uint8_t>());
      if (!conv) return std::unexpected(conv.error());
      auto c = std::make_shared<const CmsConversion>(std::move(*conv));
      return std::pair{c, Conversion{Conversion::Kind::fallback, name_of(c), std::nullopt}};
    }
    case FallbackProfile::Kind::none: break;
  }
  // A null conversion is a valid result here: it tells PlateFilter and alternate_srgb to use the
  // formulas.
  return std::pair{std::shared_ptr<const CmsConversion>(), Conversion{Conversion::Kind::device_formulas, {}, std::nullopt}};
}

float plate_scale(float w, float h, float dpi) {
  // At least one point a side keeps the divisions below finite. With 1.0f as the first argument,
  // std::max also turns a NaN side into 1.
  const double pw = std::max(1.0f, w), ph = std::max(1.0f, h);
  // The tightest limit wins. For 595 × 842 points at 300 dpi, the resolution allows 4.17, the
  // pixel budget about 2.83 and the side 9.73, so the scale is 2.83, about 203 dpi.
  const double s = std::min({static_cast<double>(dpi) / 72.0, std::sqrt(k_pixel_budget / (pw * ph)),
                             k_max_plate_side / std::max(pw, ph)});
  const float f = static_cast<float>(s);
  // A scale that has shrunk to 0, as for an infinite side, becomes the smallest normal float, so
  // callers get a positive number.
  return std::isfinite(f) && f > 0 ? f : std::numeric_limits<float>::min();
}

namespace {

PlatesError failure(PlatesError::Kind kind) {
  PlatesError e;
  e.kind = kind;
  return e;
}

}  // namespace

std::expected<Plates, PlatesError> plates(std::span<const std::uint8_t> bytes, std::uint32_t page, float dpi,
                                          const PlateOptions& options) {
  using Kind = PlatesError::Kind;
  if (!std::isfinite(dpi) || !(dpi > 0)) return std::unexpected(failure(Kind::bad_resolution));
  auto doc = pdf::read::open_slice(bytes);
  if (!doc) return std::unexpected([&] { auto e = failure(Kind::open); e.open = doc.error(); return e; }());
  auto chosen = output_intent(*doc, page);
  // The fallback is looked at only when no intent is usable, so a broken fallback profile does no
  // harm to a PDF that brings its own.
  if (!chosen) {
    auto fb = fallback(options.fallback);
    if (!fb) return std::unexpected([&] { auto e = failure(Kind::fallback); e.profile = fb.error(); return e; }());
    chosen = std::move(*fb);
  }
  const auto count = doc->page_count();
  // Pages count from 0, so page equal to the count is already missing.
  if (!count || page >= *count) return std::unexpected([&] { auto e = failure(Kind::page_missing); e.page = page; return e; }());
  const auto info = doc->page(page);
  if (!info) return std::unexpected([&] { auto e = failure(Kind::page_missing); e.page = page; return e; }());
  const float scale = plate_scale(info->width, info->height, dpi);
  const CmsConversion* conversion = chosen->first.get();

  // Discovery: every object's colours, whatever its size, and whether Cyan, Magenta and Yellow
  // can be drawn together under the page's overprint.
  SpotLog log;
  // No inks are named, since this pass is run for what it reports, not for film.
  PlateFilter discovery_filter(conversion, {});
  pdf::separations::PlateRequest together;
  for (std::uint8_t i = 0; i < 3; ++i) together.inks.push_back({i, {}});
  together.overprint = options.overprint;
  const auto found = pdf::separations::discover(
      *doc, page, discovery_filter,
      [&](const pdf::separations::SpotSeen& s) { log.report(s.name, alternate_srgb(s, conversion)); }, {together});
  if (!found) return std::unexpected([&] { auto e = failure(Kind::render); e.render = found.error(); return e; }());

  Plates out;
  std::vector<std::string> separated;
  for (auto& [name, srgb] : log.take()) {
    // The four process inks are counted too, so 36 leaves room for 32 spots; names after that are
    // only listed.
    if (out.inks.inks().size() >= k_max_plates) {
      out.unseparated.push_back(std::move(name));
      continue;
    }
    const LabSpot lab = srgb8_to_lab(srgb).value_or(LabSpot{0, 0, 0});
    const std::size_t before = out.inks.inks().size();
    const auto id = out.inks.add_decoded(Spot{name, lab});
    // An id equal to the old size means a new ink was appended. A name that landed on an ink
    // already there, or got no id, must stay out of separated, or separated[i - 4] would no longer
    // name ink i.
    if (id && *id == before) separated.push_back(std::move(name));
    else out.unseparated.push_back(std::move(name));
  }

  pdf::raster::RasterSettings settings;
  settings.x_scale = settings.y_scale = scale;
  settings.background = {255, 255, 255, 255};
  // Cyan, Magenta and Yellow are drawn together, since the non-separable blend modes mix them;
  // Black alone, and the spots three at a time, drawing those modes as Normal as spots blend.
  const std::size_t ink_count = out.inks.inks().size();
  std::vector<std::vector<std::size_t>> batches{{0, 1, 2}, {3}};
  // With five spots, ink_count is 9 and the batches are {4, 5, 6} and {7, 8}. A batch can't hold
  // more inks than the film has colour channels.
  for (std::size_t i = 4; i < ink_count; i += pdf::separations::k_inks_per_render) {
    batches.emplace_back();
    for (std::size_t k = i; k < std::min(ink_count, i + pdf::separations::k_inks_per_render); ++k)
      batches.back().push_back(k);
  }
  out.planes.resize(ink_count);
  const auto request_of = [&](const std::vector<std::size_t>& batch) {
    pdf::separations::PlateRequest request;
    for (std::size_t i : batch) {
      pdf::separations::PlateInk ink;
      if (i < 4) ink.process = static_cast<std::uint8_t>(i);
      else ink.spot = separated[i - 4];
      request.inks.push_back(std::move(ink));
    }
    // The full list goes with every request, not just this batch's spots, so spots with plates
    // elsewhere can be told from those printing through their alternate.
    request.separated = separated;
    request.overprint = options.overprint;
    request.normal_nonseparable = batch.front() >= 4;
    return request;
  };
  // True means the planes are stored, false that the renderer found the batch must be split and
  // nothing was stored.
  const auto render = [&](const std::vector<std::size_t>& batch) -> std::expected<bool, PlatesError> {
    std::vector<int> process;
    for (std::size_t i : batch) process.push_back(i < 4 ? static_cast<int>(i) : -1);
    PlateFilter filter(conversion, std::move(process));
    auto plane = pdf::separations::plate(*doc, page, filter, request_of(batch), settings);
    if (!plane) return std::unexpected([&] { auto e = failure(Kind::render); e.render = plane.error(); return e; }());
    if (plane->split) return false;
    out.width = plane->width;
    out.height = plane->height;
    // Channel c of the film belongs to the c-th ink of the batch, so the request and the filter
    // must list the inks in the same order.
    for (std::size_t c = 0; c < batch.size(); ++c) out.planes[batch[c]] = std::move(plane->values[c]);
    return true;
  };
  // Where an object overprints some inks of a batch and not others, each ink is drawn on its own:
  // the process inks as discovery found, the spots wherever a spot colour overprints.
  std::vector<bool> split(batches.size(), found->overprinted_colorants && options.overprint);
  split[0] = !found->split.empty() && found->split[0];
  // Black is a batch of one, so there is nothing to split.
  split[1] = false;
  for (std::size_t b = 0; b < batches.size(); ++b) {
    // Starts as not drawn, so a batch known to be split goes straight to single inks. One that
    // render itself reports as split is drawn again the same way.
    std::expected<bool, PlatesError> whole = false;
    if (!split[b]) whole = render(batches[b]);
    if (!whole) return std::unexpected(whole.error());
    if (!*whole)
      for (std::size_t i : batches[b])
        if (auto alone = render({i}); !alone) return std::unexpected(alone.error());
  }
  // The renderer composites soft masks in 8 bits, which leaves a level of ink here and there on
  // a plate nothing paints (white over white under a partial mask); such a plate is empty, unless
  // a blend mode can make ink from empty tints. A spot without a plate prints through its
  // alternate, on any process ink.
  if (!found->ink_from_blend && !found->all_inked) {
    // On a page with black text only, this is false, false, false, true, and the first three
    // planes are cleared to 0.
    std::array<bool, 4> process = found->process_inked;
    for (const auto& name : found->spots_inked)
      if (std::find(separated.begin(), separated.end(), name) == separated.end()) process.fill(true);
    for (std::size_t i = 0; i < ink_count; ++i) {
      const bool inked = i < 4 ? process[i] : found->spots_inked.contains(separated[i - 4]);
      if (!inked) std::ranges::fill(out.planes[i], std::uint8_t{0});
    }
  }
  out.conversion = std::move(chosen->second);
  // Handed over after the last render, since the filters used the bare pointer taken from it.
  out.cms = std::move(chosen->first);
  // The resolution really used, which is below the one asked for when plate_scale had to lower it.
  out.dpi = scale * 72.0f;
  return out;
}

}  // namespace vt::prepress
