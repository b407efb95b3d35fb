#include "geom/qr.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <qrencode.h>

namespace vt::geom::qr {
namespace {

struct Symbol {
  int width = 0;
  std::vector<unsigned char> modules;  // rows from the top; bit 0 set for dark
  bool dark(int x, int y) const { return (modules[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x] & 1) != 0; }
};

constexpr unsigned k_eci_utf8 = 26;

using Code = std::unique_ptr<QRcode, decltype(&QRcode_free)>;

// One encoding at a level, the version at least `version` (0: the smallest that fits).
Code encode_at(std::string_view text, int version, QRecLevel level) {
  if (text.empty()) {
    // The encoder refuses an empty string but encodes an input without data.
    std::unique_ptr<QRinput, decltype(&QRinput_free)> input(QRinput_new2(version, level), QRinput_free);
    if (!input) return {nullptr, QRcode_free};
    return {QRcode_encodeInput(input.get()), QRcode_free};
  }
  // Readers take 8-bit data without a designator as Latin-1 or Shift-JIS: text beyond ASCII says
  // it is UTF-8 (ECI 26) first.
  if (std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    std::unique_ptr<QRinput, decltype(&QRinput_free)> input(QRinput_new2(version, level), QRinput_free);
    if (!input || QRinput_appendECIheader(input.get(), k_eci_utf8) != 0 ||
        QRinput_append(input.get(), QR_MODE_8, static_cast<int>(text.size()),
                       reinterpret_cast<const unsigned char*>(text.data())) != 0)
      return {nullptr, QRcode_free};
    return {QRcode_encodeInput(input.get()), QRcode_free};
  }
  if (text.find('\0') == std::string_view::npos) {
    std::string z(text);
    // Mode selection over the whole text, case kept.
    return {QRcode_encodeString(z.c_str(), version, level, QR_MODE_8, 1), QRcode_free};
  }
  return {QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), version,
                            level),
          QRcode_free};
}

// No version-1 symbol at level H holds more characters than this (17 digits).
constexpr std::size_t k_most_at_1h = 17;

std::optional<Symbol> encode(std::string_view text) {
  if (text.size() > 8000) return std::nullopt;  // beyond any version's capacity
  // Each encoding tries eight masks on the whole symbol, so the level is found in as few as may be:
  // what version 1 holds at H is that (the smallest version at M is 1, and H is as high as it
  // goes); otherwise the smallest version at M, then H, else Q, where that version still holds it.
  Code code{nullptr, QRcode_free};
  if (text.size() <= k_most_at_1h)
    if (Code h = encode_at(text, 1, QR_ECLEVEL_H); h && h->version == 1) code = std::move(h);
  if (!code) {
    code = encode_at(text, 0, QR_ECLEVEL_M);
    if (!code) return std::nullopt;
    for (QRecLevel level : {QR_ECLEVEL_H, QR_ECLEVEL_Q}) {
      Code higher = encode_at(text, code->version, level);
      if (higher && higher->version == code->version) {
        code = std::move(higher);
        break;
      }
    }
  }
  Symbol s;
  s.width = code->width;
  s.modules.assign(code->data, code->data + static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width));
  return s;
}

}  // namespace

std::optional<std::uint32_t> qr_size(std::string_view text) {
  auto s = encode(text);
  if (!s) return std::nullopt;
  return static_cast<std::uint32_t>(s->width);
}

std::optional<PathData> qr_path(std::string_view text, const Rect& frame) {
  auto s = encode(text);
  if (!s) return std::nullopt;
  const int n = s->width;
  // 1–2. A centred square with a two-module quiet zone.
  double f = std::fmin(frame.x1 - frame.x0, frame.y1 - frame.y0);
  double g = f / (n + 4);
  double x0 = (frame.x0 + frame.x1) / 2 - f / 2 + 2 * g, y0 = (frame.y0 + frame.y1) / 2 - f / 2 + 2 * g;
  // 3–4. One rectangle per run of dark modules.
  PathData out;
  for (int r = 0; r < n; ++r) {
    double top = y0 + g * r, bottom = y0 + g * (r + 1);
    for (int j = 0; j < n;) {
      if (!s->dark(j, r)) {
        ++j;
        continue;
      }
      int k = j;
      while (k < n && s->dark(k, r)) ++k;
      const Point corners[] = {{x0 + g * j, top}, {x0 + g * k, top}, {x0 + g * k, bottom}, {x0 + g * j, bottom}};
      out.subpaths.push_back(SubPath::polyline(corners, true));
      j = k;
    }
  }
  return out;
}

}  // namespace vt::geom::qr
