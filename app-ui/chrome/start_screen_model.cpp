/*
 * Turns recent labels, presets and sizes into the names, rows and rectangles the start screen's
 * cards use, drawing nothing itself and keeping no state between calls. Text widths come from a
 * callback, so wrapping follows whatever font the caller measures with. The involved part is
 * wrap_name: break_points asks ICU for line breaks, rows are filled greedily from them, and
 * fitting_prefix cuts where no break fits or the rows run out.
 */
#include "app-ui/chrome/start_screen_model.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "base/utf8.h"
#include "geom/units.h"

namespace vt::app_ui::chrome {
namespace {

constexpr std::string_view k_extension = ".vellumtrove";
constexpr std::string_view k_ellipsis = "\u2026";

/// The byte offsets where a line may break in `text`, after 0 and ending with its size.
std::vector<std::size_t> break_points(std::string_view text) {
  std::vector<std::size_t> out;
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
  // ICU calls do nothing once status holds a failure, so this one check covers both opens. After a
  // failure the list holds just the text's size, and wrap_name cuts an overlong text between
  // characters.
  if (U_SUCCESS(status) && it) {
    it->setText(ut, status);
    for (std::int32_t b = it->next(); U_SUCCESS(status) && b != icu::BreakIterator::DONE; b = it->next())
      out.push_back(static_cast<std::size_t>(b));
  }
  utext_close(ut);
  if (out.empty() || out.back() != text.size()) out.push_back(text.size());
  return out;
}

/// The longest prefix of `text` on character boundaries that measures at most `width` with
/// `suffix` after it; at least one character.
std::size_t fitting_prefix(std::string_view text, float width, std::string_view suffix,
                           const std::function<float(std::string_view)>& measure) {
  std::size_t best = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(std::max(base::utf8::next_boundary(text, at), at + 1), text.size());
    // The first character is taken unmeasured, however narrow the row; wrap_name needs that to
    // move forward on every round.
    if (best > 0 && measure(fmt::format("{}{}", text.substr(0, end), suffix)) > width) break;
    best = end;
    at = end;
  }
  return best;
}

std::string_view trim_end(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool state_fresh(double read_at, double now) noexcept {
  const double age = now - read_at;
  // Read at 5000, a state is fresh at 7999 and stale at 8000. At 4000 the age is -1000, so a clock
  // set back makes it stale too.
  return age >= 0.0 && age < k_state_ms;
}

std::string card_name(std::string_view label) {
  // The strict size test keeps a label that is nothing but the extension, which would otherwise
  // give an empty name.
  if (label.size() > k_extension.size() && label.ends_with(k_extension)) label.remove_suffix(k_extension.size());
  return std::string(label);
}

std::vector<std::string> wrap_name(std::string_view text, float width, std::uint32_t max_rows,
                                   const std::function<float(std::string_view)>& measure) {
  std::vector<std::string> rows;
  if (text.empty() || max_rows == 0) return rows;
  const std::vector<std::size_t> breaks = break_points(text);
  std::size_t start = 0;
  while (start < text.size()) {
    const bool last_row = rows.size() + 1 == max_rows;
    // The furthest break whose row fits.
    std::size_t end = start;
    for (const std::size_t b : breaks) {
      if (b <= start) continue;
      if (measure(trim_end(text.substr(start, b - start))) > width) break;
      end = b;
    }
    // A word wider than the row is cut between characters.
    if (end == start) end = start + fitting_prefix(text.substr(start), width, "", measure);
    // The last row is cut afresh with room for the ellipsis, even inside a word. With one unit per
    // character, width 6 and two rows, "Summer poster draft" gives "Summer", then "poster" fits
    // but text is left over, so the row becomes "poste…".
    if (last_row && end < text.size()) {
      const std::string_view rest = text.substr(start);
      const std::size_t cut = fitting_prefix(rest, width, k_ellipsis, measure);
      rows.push_back(fmt::format("{}{}", trim_end(rest.substr(0, cut)), k_ellipsis));
      return rows;
    }
    rows.emplace_back(trim_end(text.substr(start, end - start)));
    start = end;
  }
  return rows;
}

std::vector<doc::Preset> print_presets() {
  std::vector<doc::Preset> out;
  for (const doc::Preset& p : doc::presets())
    if (p.intent == doc::Intent::print) out.push_back(p);
  return out;
}

ui::Vec2 preset_silhouette(const doc::Preset& preset) noexcept {
  const double longer = std::fmax(preset.width, preset.height);
  if (!(longer > 0.0)) return {0.0f, 0.0f};
  const double s = 80.0 / longer;
  return {static_cast<float>(preset.width * s), static_cast<float>(preset.height * s)};
}

std::string preset_size_text(const doc::Preset& preset) {
  return fmt::format("{} × {}", geom::format_measure(preset.width, preset.units),
                     geom::format_measure(preset.height, preset.units));
}

ui::Rect preview_rect(ui::Rect box, ui::Vec2 size) noexcept {
  if (!(size.x > 0.0f) || !(size.y > 0.0f)) return {box.min, box.min};
  // The smaller ratio keeps both sides inside: a 200 × 100 image in the 100 × 108 preview box gets
  // 0.5 and is drawn 100 × 50. Smaller images are enlarged the same way.
  const float s = std::fmin(box.width() / size.x, box.height() / size.y);
  return centred({(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f}, {size.x * s, size.y * s});
}

ui::Rect centred(ui::Vec2 centre, ui::Vec2 size) noexcept {
  return {{centre.x - size.x * 0.5f, centre.y - size.y * 0.5f}, {centre.x + size.x * 0.5f, centre.y + size.y * 0.5f}};
}

std::vector<ui::Vec2> flow_cards(std::size_t count, ui::Vec2 card, float gap, ui::Vec2 origin, float width, bool rtl) {
  std::vector<ui::Vec2> out;
  out.reserve(count);
  float x = 0.0f, y = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    // The x > 0 test lets a card wider than the row still take a row of its own. Cards of 140 ×
    // 170 with gap 8 in width 300 start at 0 and 148; the third would end at 436, so it moves to y
    // 178.
    if (x > 0.0f && x + card.x > width) {
      x = 0.0f;
      y += card.y + gap;
    }
    out.push_back({rtl ? origin.x + width - x - card.x : origin.x + x, origin.y + y});
    x += card.x + gap;
  }
  return out;
}

}  // namespace vt::app_ui::chrome
