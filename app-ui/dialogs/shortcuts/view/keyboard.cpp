/*
 * Draws a US keyboard whose caps are coloured by the shortcuts they hold under the current
 * modifiers, next to a list of the shortcuts on the picked key. The `keyboard` namespace has the
 * parts that need no drawing: layout, modifier arithmetic, sizes, text wrapping and lookups in
 * `KeyIndex`. `keyboard_pane` works out the effective modifiers once per frame and passes them to
 * `cap` and `key_list`, which report clicks through a shared `KeyResults`. The pane applies these
 * results after drawing, so one frame shows a single consistent set of modifiers and one picked
 * key.
 */
#include "app-ui/dialogs/shortcuts/view/keyboard.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "base/translatable.h"
#include "app-ui/dialogs/shortcuts/view/draw.h"
#include "app-ui/dialogs/shortcuts/view/paint.h"
#include "plait_i18n/fmt.h"
#include "ui/access.h"
#include "ui/ids.h"
#include "ui/interact.h"

namespace vt::keymap::ui::view {

namespace vui = vt::ui;

namespace keyboard {

namespace {

// The cap stores the key's index, which `Draw::cap` turns back with `key::at`. Widths are in units
// of one ordinary key. Inside the body `key::` still names the namespace, because lookup before
// `::` ignores functions.
constexpr Cap key(Key k, float w = 1.0f) { return {CapKind::Key, static_cast<std::uint8_t>(key::index(k)), w}; }
// Stores the enumerator's value; `Draw::cap` casts it back, so `code` can be read only together
// with `kind`.
constexpr Cap mod(Modifier m, float w) { return {CapKind::Modifier, static_cast<std::uint8_t>(m), w}; }
constexpr Cap gap(float w) { return {CapKind::Gap, 0, w}; }

std::vector<Placed> build(bool mac) {
  using K = Key;
  // The widths of each row add up to 15 units, so the right edges line up: the second row is 13
  // keys of 1 plus a Backspace of 2. A changed width has to be made up for in the same row.
  const std::vector<std::vector<Cap>> rows{
      {key(K::Escape), gap(1.0f), key(K::F1), key(K::F2), key(K::F3), key(K::F4), gap(0.5f), key(K::F5), key(K::F6),
       key(K::F7), key(K::F8), gap(0.5f), key(K::F9), key(K::F10), key(K::F11), key(K::F12)},
      {key(K::Backtick), key(K::Num1), key(K::Num2), key(K::Num3), key(K::Num4), key(K::Num5), key(K::Num6),
       key(K::Num7), key(K::Num8), key(K::Num9), key(K::Num0), key(K::Minus), key(K::Equals), key(K::Backspace, 2.0f)},
      {key(K::Tab, 1.5f), key(K::Q), key(K::W), key(K::E), key(K::R), key(K::T), key(K::Y), key(K::U), key(K::I),
       key(K::O), key(K::P), key(K::OpenBracket), key(K::CloseBracket), key(K::Backslash, 1.5f)},
      {{CapKind::CapsLock, 0, 1.75f}, key(K::A), key(K::S), key(K::D), key(K::F), key(K::G), key(K::H), key(K::J),
       key(K::K), key(K::L), key(K::Semicolon), key(K::Quote), key(K::Enter, 2.25f)},
      {mod(Modifier::Shift, 2.25f), key(K::Z), key(K::X), key(K::C), key(K::V), key(K::B), key(K::N), key(K::M),
       key(K::Comma), key(K::Period), key(K::Slash), mod(Modifier::Shift, 2.75f)},
      mac ? std::vector<Cap>{mod(Modifier::Control, 1.5f), mod(Modifier::Alt, 1.25f), mod(Modifier::Command, 1.5f),
                             key(K::Space, 6.5f), mod(Modifier::Command, 1.5f), mod(Modifier::Alt, 1.25f),
                             mod(Modifier::Control, 1.5f)}
          : std::vector<Cap>{mod(Modifier::Command, 1.5f), {CapKind::System, 0, 1.25f}, mod(Modifier::Alt, 1.5f),
                             key(K::Space, 6.5f), mod(Modifier::Alt, 1.5f), {CapKind::System, 0, 1.25f},
                             mod(Modifier::Command, 1.5f)},
  };
  std::vector<Placed> out;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    float x = 0.0f;
    for (const Cap& c : rows[r]) {
      // A gap produces no cap but still moves `x`, which is why F1 starts at 2.0: one unit for
      // Escape and one for the gap.
      if (c.kind != CapKind::Gap) out.push_back({c, r, x});
      x += c.width;
    }
  }
  // The navigation block: three columns.
  const struct {
    // Rows are those of the main block, so the keys line up with it. Up is in row 4, column 1,
    // directly above Down in row 5.
    std::size_t row, column;
    Key k;
  } nav[] = {{1, 0, K::Insert}, {1, 1, K::Home},  {1, 2, K::PageUp}, {2, 0, K::Delete}, {2, 1, K::End},
             {2, 2, K::PageDown}, {4, 1, K::Up}, {5, 0, K::Left},   {5, 1, K::Down},   {5, 2, K::Right}};
  for (const auto& n : nav) out.push_back({key(n.k), n.row, k_navigation_left + static_cast<float>(n.column)});
  return out;
}

}  // namespace

const std::vector<Placed>& caps(bool mac) {
  // Both layouts are built on the first call and kept for the life of the program, so the returned
  // reference stays valid.
  static const std::vector<Placed> mac_caps = build(true), other_caps = build(false);
  return mac ? mac_caps : other_caps;
}

// A bit mask: 1 for an Application holder, 2 for a holder in another scope, 3 for both and 0 for
// none. `Draw::cap` uses it as an index into its fills and its spoken classes, so those arrays
// must keep this order.
std::uint8_t key_class(std::span<const KeyHolder> holders) noexcept {
  std::uint8_t c = 0;
  for (const KeyHolder& h : holders) c |= h.scope == "Application" ? 1 : 2;
  return c;
}

std::string cap_name(Key k, bool mac) {
  switch (k) {
    case Key::Escape: return mac ? "esc" : "Esc";
    case Key::Tab: return mac ? "tab" : std::string(key::text_name(k));
    case Key::Backspace: return mac ? "delete" : std::string(key::text_name(k));
    case Key::Enter: return mac ? "return" : std::string(key::text_name(k));
    // On the Mac the cap stays blank, and `Draw::cap` then paints no main text.
    case Key::Space: return mac ? "" : std::string(key::text_name(k));
    case Key::Insert: return mac ? "ins" : "Ins";
    case Key::Delete: return mac ? "fwd del" : "Del";
    case Key::Home: return mac ? "home" : std::string(key::text_name(k));
    case Key::End: return mac ? "end" : std::string(key::text_name(k));
    case Key::PageUp: return mac ? "page up" : "PgUp";
    case Key::PageDown: return mac ? "page down" : "PgDn";
    case Key::Up:
    case Key::Down:
    case Key::Left:
    case Key::Right: return std::string(key::mac_symbol(k));
    default: return std::string(key::text_name(k));
  }
}

std::string_view mod_word(Modifier m, bool mac) noexcept {
  switch (m) {
    // Off the Mac the command modifier is the Ctrl key, so the layout places `Modifier::Command`
    // caps there and this words them "Ctrl". The result is untranslated source text;
    // `Draw::mod_word` translates it.
    case Modifier::Command: return mac ? TR_NOOP("Command") : TR_NOOP("Ctrl");
    case Modifier::Control: return mac ? TR_NOOP("Control") : TR_NOOP("Ctrl");
    case Modifier::Alt: return mac ? TR_NOOP("Option") : TR_NOOP("Alt");
    case Modifier::Shift: return TR_NOOP("Shift");
  }
  return TR_NOOP("Shift");
}

std::string_view mod_symbol(Modifier m) noexcept {
  // Indexed by the enumerator's value, so the order has to follow that of `Modifier`. The mask
  // keeps the index within the four entries.
  constexpr std::string_view symbols[] = {"\u2318", "\u2303", "\u2325", "\u21E7"};
  return symbols[static_cast<std::size_t>(m) & 3u];
}

// Names for ids and tags, the same on each platform and in each language, unlike `mod_word`.
std::string_view mod_name(Modifier m) noexcept {
  constexpr std::string_view names[] = {"cmd", "ctrl", "alt", "shift"};
  return names[static_cast<std::size_t>(m) & 3u];
}

bool has(Mods mods, Modifier m) noexcept {
  switch (m) {
    case Modifier::Command: return mods.cmd;
    case Modifier::Control: return mods.ctrl;
    case Modifier::Alt: return mods.alt;
    case Modifier::Shift: return mods.shift;
  }
  return false;
}

Mods with(Mods mods, Modifier m, bool on) noexcept {
  switch (m) {
    case Modifier::Command: mods.cmd = on; break;
    case Modifier::Control: mods.ctrl = on; break;
    case Modifier::Alt: mods.alt = on; break;
    case Modifier::Shift: mods.shift = on; break;
  }
  return mods;
}

Mods toggled(Mods mods, Modifier m) noexcept { return with(mods, m, !has(mods, m)); }

// Held and latched modifiers add up: Shift held with Command latched gives both. While a shortcut
// is being recorded the held keys belong to the recording, so only the latched ones count.
Mods effective(Mods held, Mods latched, bool recording) noexcept {
  const Mods h = recording ? Mods{} : held;
  return Mods::from_bits(h.bits() | latched.bits());
}

// A modifier held on the real keyboard is on already, so a click on it only removes its latch;
// toggling could leave it latched after the key is released. With Command and Shift latched and
// Shift held, a click on Shift leaves Command latched.
Mods after_click(Mods latched, Mods held, Modifier m) noexcept {
  return has(held, m) ? with(latched, m, false) : toggled(latched, m);
}

// The side of a one-unit key: the largest that fits both ways, but at least 1. A result that is
// not finite also gives 1, so later divisions and sizes get a usable number.
float key_size(float width, float height) noexcept {
  const float h = std::fmin(width / k_units_wide, height / k_units_high);
  return std::isfinite(h) ? std::fmax(h, 1.0f) : 1.0f;
}

// The function row stands a quarter key apart from the rest. With h = 40 the rows start at 0, 50,
// 90 and so on.
float row_top(std::size_t row, float h) noexcept {
  return static_cast<float>(row) * h + (row > 0 ? h / 4.0f : 0.0f);
}

// Three tenths of the pane, between 160 and 320, but not more than half of it. A width of 1000
// gives 300, 400 gives 160, and 200 gives 100 because the half wins over the minimum.
float list_width(float w) noexcept { return std::fmin(std::clamp(w * 0.3f, 160.0f, 320.0f), w * 0.5f); }

CapMetrics metrics(float h) noexcept {
  // For h = 40 the three values are 2, 10.4 and 4. The limits keep text readable on small keys and
  // stop it from growing on large ones.
  return {std::clamp(h * 0.05f, 1.0f, 2.0f), std::clamp(h * 0.26f, 7.0f, 12.0f), std::clamp(h * 0.1f, 2.0f, 4.0f)};
}

// The command label gets a second row only on a cap taller than four text heights: one 36 high
// with a 10.4 font stays at one row, since 4 × 10.4 is 41.6.
std::size_t small_rows(float cap_height, float font) noexcept { return cap_height <= 4.0f * font ? 1 : 2; }

std::size_t main_rows(float cap_height, float font, bool small_text) noexcept {
  // A cap that also shows small text leaves one row for the main text, so the two blocks do not
  // meet.
  return small_text || cap_height <= 3.0f * font ? 1 : 2;
}

namespace {

std::size_t next_char(std::string_view s, std::size_t at) {
  // `at` is the start of a UTF-8 character, and bytes of the form 10xxxxxx continue it. Stepping
  // this way means text is never cut inside a character.
  ++at;
  while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) ++at;
  return at;
}

}  // namespace

// Fills rows greedily and ends the last allowed one with an ellipsis if text is left over. With
// one unit per character, width 6 and 2 rows, "Save file as" gives "Save" and "file …". Empty or
// blank text gives no rows.
std::vector<std::string> wrap(std::string_view text, float width, std::size_t rows,
                              const std::function<float(std::string_view)>& measure) {
  std::vector<std::string> out;
  if (rows == 0) return out;
  constexpr std::string_view dots = "\u2026";
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty()) {
    if (measure(text) <= width) {
      out.emplace_back(text);
      return out;
    }
    // This is the last row allowed and the rest did not fit, so the ellipsis is measured together
    // with the text. If not even one character fits beside it, the row is the ellipsis alone.
    if (out.size() + 1 == rows) {
      // The last row: the longest front that fits with the ellipsis.
      std::size_t fit = 0;
      for (std::size_t at = next_char(text, 0); at <= text.size(); at = next_char(text, at)) {
        if (measure(std::string(text.substr(0, at)) + std::string(dots)) > width) break;
        fit = at;
        if (at == text.size()) break;
      }
      out.push_back(std::string(text.substr(0, fit)) + std::string(dots));
      return out;
    }
    // The longest front that fits, broken after a blank when there is one; at least a character.
    std::size_t fit = 0, blank = 0;
    for (std::size_t at = next_char(text, 0); at <= text.size(); at = next_char(text, at)) {
      if (measure(text.substr(0, at)) > width) break;
      fit = at;
      // The position after the blank is kept, so the blank belongs to the finished row. Leading
      // blanks were removed before, so a row cut here has visible text.
      if (text[at - 1] == ' ') blank = at;
      if (at == text.size()) break;
    }
    // A word wider than the row is cut where it stops fitting. At least one character is taken, so
    // each row uses up text even when the width is smaller than a character.
    const std::size_t cut = blank > 0 ? blank : std::max<std::size_t>(fit, next_char(text, 0));
    std::string_view line = text.substr(0, cut);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    out.emplace_back(line);
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  return out;
}

// Lookup, highlighting and assignment all build their chord here, so the chord a cap shows is the
// one that gets assigned. Folding gives the form under which the index is searched.
Trigger chord_of(Mods mods, Key k, Platform platform) noexcept { return Trigger(Chord{mods, k}.folded(platform)); }

// The span points into the index, so it is valid only while that index lives unchanged. A chord
// nobody holds gives an empty span.
std::span<const KeyHolder> holders_of(const KeyIndex& index, Mods mods, Key k, Platform platform) {
  const auto it = index.map.find(chord_of(mods, k, platform).packed());
  if (it == index.map.end()) return {};
  return it->second;
}

std::vector<ListEntry> entries_on(const KeyIndex& index, Key k) {
  std::vector<ListEntry> out;
  // The map's order is the packed order: modifier bits (Command highest) before the key.
  for (const auto& [packed, holders] : index.map) {
    // Undoes the packing: modifier bits from bit 8 up, the key's index in bits 1 to 7. For
    // example, 522 is 2 × 256 + 5 × 2, so the modifier bits are 2 and the key index is 5.
    const Trigger chord(Chord{Mods::from_bits(packed >> 8u), key::at((packed >> 1u) & 0x7Fu)});
    if (chord.key() != k) continue;
    const std::size_t first = out.size();
    // The entry points at the holder inside the index, so the list must not outlive it.
    for (const KeyHolder& h : holders) out.push_back({chord, &h});
    // Sorts only the entries just added, which keeps the chords in the map's order. Being stable,
    // it leaves several holders of one command in their index order.
    std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                     [](const ListEntry& a, const ListEntry& b) { return a.holder->command.id() < b.holder->command.id(); });
  }
  return out;
}

}  // namespace keyboard

// [SECTION] Drawing

namespace {

using keyboard::CapKind;
using keyboard::Modifier;

// The colour is premultiplied, so alpha is scaled together with the channels. `f` has to lie
// between 0 and 1, or the result would not fit in a byte.
vui::Premul scaled(vui::Premul c, float f) {
  const auto s = [&](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * f)); };
  return {s(c.r), s(c.g), s(c.b), s(c.a)};
}

/// Dark text on a light fill, light text on a dark one.
vui::Premul text_on(vui::Premul fill) {
  // Brightness is judged on the straight colour; premultiplied channels would make a translucent
  // fill seem darker than it is. A grey of 160 gives 160, above the limit, and so dark text.
  const vui::Rgba8 s = vui::to_straight(fill);
  const double luma = 0.299 * s.r + 0.587 * s.g + 0.114 * s.b;
  return luma > 150.0 ? vui::Premul{24, 24, 24, 255} : vui::Premul{240, 240, 240, 255};
}

/// The main text's colour: each channel at 85 %, alpha 217 (the text colours are opaque).
vui::Premul main_color(vui::Premul c) {
  // The factor 217/255 premultiplies the channel for the new alpha. A channel of 240 becomes 240 ×
  // 0.85 × 217 / 255, rounded to 174.
  const auto d = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * 0.85 * 217.0 / 255.0)); };
  return {d(c.r), d(c.g), d(c.b), 217};
}

/// The lines drawn from `at` down in the dialog's font at `size`.
float paint_lines(ImDrawList& list, ImVec2 at, const std::vector<std::string>& lines, float size, vui::Premul color) {
  ImFont* font = ImGui::GetFont();
  for (const std::string& l : lines) {
    list.AddText(font, size, at, col(color), l.data(), l.data() + l.size());
    // Lines are exactly one font size apart. `cap` relies on this when it computes the height of
    // the main text to set it on the lower edge.
    at.y += size;
  }
  return static_cast<float>(lines.size()) * size;
}

std::vector<std::string> wrapped(const std::string& text, float width, std::size_t rows, float size) {
  ImFont* font = ImGui::GetFont();
  // Measures with the font and size that `paint_lines` draws with; other values would let text run
  // over the cap. The width is kept at 1 or more for caps that are almost all padding.
  return keyboard::wrap(text, std::fmax(width, 1.0f), rows, [&](std::string_view t) {
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, t.data(), t.data() + t.size()).x;
  });
}

Mods held_mods(Platform platform) {
  const ImGuiIO& io = ImGui::GetIO();
  // The toolkit's Ctrl is the command modifier on every keyboard it feeds.
  (void)platform;
  // Control is never reported as held, so the Mac's Control cap and button light up only through a
  // latch.
  return Mods{io.KeyCtrl, false, io.KeyAlt, io.KeyShift};
}

}  // namespace

std::string Draw::mod_word(Modifier m) const {
  return ui(keyboard::mod_word(m, env.keymap.platform() == Platform::Mac));
}

std::string Draw::holder_text(const KeyHolder& holder) const {
  const std::string label = label_of(holder.command);
  // Application is the general scope and is left unnamed; any other scope follows the label in
  // brackets.
  if (holder.scope == "Application") return label;
  return plait_i18n::fmt(ui("{label} ({scope})"), {{"label", label}, {"scope", scope_name(holder.scope)}});
}

std::string Draw::key_name(Key k) const {
  // A name supplied by the host takes precedence over the built-in one. `cap` follows the same
  // rule for its main text.
  if (auto host = env.text.key(k, env.keymap.platform())) return *host;
  return std::string(key::name(k));
}

void Draw::keyboard_pane(vui::Rect rect) const {
  const Platform platform = env.keymap.platform();
  const bool mac = platform == Platform::Mac;
  const Mods held = held_mods(platform);
  // Taken once and used for drawing as well as for the assignment at the end, so a binding gets
  // the modifiers the user saw.
  const Mods eff = keyboard::effective(held, state.latched_mods, state.recording.has_value());
  KeyResults results;
  ImDrawList& list = *ImGui::GetWindowDrawList();
  // 1.
  const vui::theme::Stroke line = visuals.widgets.noninteractive.bg_stroke;
  list.AddLine({rect.min.x, rect.min.y}, {rect.max.x, rect.min.y}, col(line.color), std::fmax(line.width, 1.0f));
  ImGui::SetCursorScreenPos({rect.min.x, rect.min.y + 4.0f});
  // 2. The header row, wrapping.
  {
    Flow row{*this, {{rect.min.x, 0.0f}, rect.max}};
    row.text(vis(ui(mac ? TR_NOOP("Keyboard: US (macOS)") : TR_NOOP("Keyboard: US"))), weak_color());
    row.x += 8.0f;
    // Control has its own button only on the Mac; elsewhere the command modifier already is Ctrl.
    const std::vector<Modifier> mods = mac ? std::vector<Modifier>{Modifier::Command, Modifier::Control, Modifier::Alt, Modifier::Shift}
                                           : std::vector<Modifier>{Modifier::Command, Modifier::Alt, Modifier::Shift};
    for (const Modifier m : mods) {
      std::string text = mod_word(m);
      if (mac) text = std::string(keyboard::mod_symbol(m)) + " " + text;
      text = vis(text);
      const float w = ImGui::CalcTextSize(text.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
      const vui::Rect r = row.place(w);
      const std::string name(keyboard::mod_name(m));
      // The selectables all share the label "##mod", so the pushed name is what tells their ids
      // apart.
      ImGui::PushID(name.c_str());
      // Shows held as well as latched modifiers, so the button lights up while the real key is
      // down.
      const bool on = keyboard::has(eff, m);
      if (ImGui::Selectable("##mod", on, 0, {w, r.height()})) results.modifier = m;
      ImGui::PopID();
      const float top = r.min.y + (r.height() - ImGui::GetTextLineHeight()) / 2.0f;
      list.AddText({r.min.x + ImGui::GetStyle().FramePadding.x, top}, col(text_color()), text.c_str());
      tagged("shortcuts.mod." + name, r, text);
    }
    row.x += 12.0f - ImGui::GetStyle().ItemSpacing.x;
    // The first three colours repeat the assigned fills in `cap`, in the order of `key_class`, and
    // the last is that of a modifier that is on. They have to change together.
    const std::pair<const char*, vui::Premul> legend[] = {{TR_NOOP("Application"), style.selection_c},
                                                          {TR_NOOP("Panel or context"), style.warning_b},
                                                          {TR_NOOP("Both"), style.error},
                                                          {TR_NOOP("Modifier on"), style.active_fill}};
    for (const auto& [label, color] : legend) {
      const vui::Rect s = row.place(12.0f);
      const float top = s.min.y + (s.height() - 12.0f) / 2.0f;
      list.AddRectFilled({s.min.x, top}, {s.max.x, top + 12.0f}, col(color), 2.0f);
      row.text(vis(ui(label)), weak_color());
    }
    row.end();
  }
  // 3.
  const float top = ImGui::GetCursorScreenPos().y + ImGui::GetStyle().ItemSpacing.y;
  const float w = rect.width();
  const float lw = keyboard::list_width(w);
  const bool rtl = env.text.rtl();
  // The list sits on the right, or on the left in a right-to-left language, with 12 pixels
  // between. For a pane from 0 to 1000 the list is 300 wide: keys 0 to 688 and list 700 to 1000,
  // or list 0 to 300 and keys 312 to 1000. The key layout itself is not mirrored.
  const vui::Rect keys{{rtl ? rect.min.x + lw + 12.0f : rect.min.x, top}, {rtl ? rect.max.x : rect.max.x - lw - 12.0f, rect.max.y}};
  const vui::Rect list_rect{{rtl ? rect.min.x : rect.max.x - lw, top}, {rtl ? rect.min.x + lw : rect.max.x, rect.max.y}};
  // 4, 5.
  if (keys.width() > 0.0f && keys.height() > 0.0f) {
    const float h = keyboard::key_size(keys.width(), keys.height());
    const KeyIndex& index = *state.key_index.index(env.keymap);
    for (const keyboard::Placed& p : keyboard::caps(mac)) {
      const float left = keys.min.x + p.x * h;
      const float y = keys.min.y + keyboard::row_top(p.row, h);
      cap({{left, y}, {left + p.cap.width * h, y + h}}, p.cap, eff, index, results, h);
    }
  }
  // 6.
  if (list_rect.width() > 0.0f && list_rect.height() > 0.0f)
    (void)child("keylist.pane", list_rect, [&](vui::Rect) { key_list(eff, results); });
  // The children leave the cursor wherever they ended; this puts it at the lower edge of the pane
  // for whatever is drawn next.
  ImGui::SetCursorScreenPos({rect.min.x, rect.max.y});
  // 7. Applied after drawing.
  if (results.modifier) state.latched_mods = keyboard::after_click(state.latched_mods, held, *results.modifier);
  if (results.key) state.picked_key = *results.key;
  if (results.go_to) state.go_to(*results.go_to);
  // The conditions are checked again here, since the steps just above may have changed the picked
  // key or the selection.
  if (results.assign && state.selected && env.keymap.bindable(*state.selected) && state.picked_key) {
    const Trigger trigger = keyboard::chord_of(eff, *state.picked_key, platform);
    std::optional<Binding> binding;
    if (state.context) {
      // A context name that `Scope::make` rejects leaves `binding` empty, and nothing is
      // committed.
      if (auto scope = Scope::make(*state.context)) binding = Binding::in_scope(trigger, std::move(*scope));
    } else {
      binding = Binding(trigger);
    }
    if (binding) {
      // A copy, so the command stays the same whatever the following calls do to the selection.
      const CommandRef command = *state.selected;
      state.stop_recording();
      state.commit(env, command, std::nullopt, *binding);
    }
  }
}

void Draw::cap(vui::Rect rect, const keyboard::Cap& c, Mods eff, const KeyIndex& index, KeyResults& results,
               float key_size) const {
  if (c.kind == CapKind::Gap) return;
  const Platform platform = env.keymap.platform();
  const bool mac = platform == Platform::Mac;
  const keyboard::CapMetrics m = keyboard::metrics(key_size);
  // Only the painting is inset. Interaction uses the full `rect`, so neighbouring caps meet and a
  // click between two of them still hits one.
  const vui::Rect r{{rect.min.x + m.inset, rect.min.y + m.inset}, {rect.max.x - m.inset, rect.max.y - m.inset}};
  ImDrawList& list = *ImGui::GetWindowDrawList();
  vui::Premul fill = style.inactive_fill;
  std::string main, small;
  std::span<const KeyHolder> holders;
  // Meaningful for caps of kind Key only; for the others `code` is a modifier's value or 0.
  const Key k = key::at(c.code);
  switch (c.kind) {
    case CapKind::Key: {
      holders = keyboard::holders_of(index, eff, k, platform);
      const vui::Premul fills[] = {style.inactive_fill, style.selection_c, style.warning_b, style.error};
      fill = fills[keyboard::key_class(holders)];
      const std::optional<std::string> host = env.text.key(k, platform);
      main = host ? *host : keyboard::cap_name(k, mac);
      if (!holders.empty()) {
        // The cap has room for one command. One from the Application scope goes first, otherwise
        // the first holder is shown; the tooltip names the others.
        const auto app = std::ranges::find_if(holders, [](const KeyHolder& h) { return h.scope == "Application"; });
        small = label_of((app != holders.end() ? *app : holders.front()).command);
      }
      break;
    }
    case CapKind::Modifier: {
      const auto mod = static_cast<Modifier>(c.code);
      fill = keyboard::has(eff, mod) ? style.active_fill : style.inactive_fill;
      main = mod_word(mod);
      if (mac) small = std::string(keyboard::mod_symbol(mod));
      break;
    }
    case CapKind::CapsLock:
    case CapKind::System:
      // Dimmer than an unassigned key, because these caps cannot be picked or toggled.
      fill = scaled(style.inactive_fill, 0.7f);
      main = c.kind == CapKind::CapsLock ? ui("Caps Lock")
                                         : ui(platform == Platform::Windows ? TR_NOOP("Win") : TR_NOOP("Super"));
      break;
    case CapKind::Gap: return;
  }
  list.AddRectFilled(im(r.min), im(r.max), col(fill), 3.0f);
  const vui::Premul ink = text_on(fill);
  const float inner = std::fmax(r.width() - 2.0f * m.padding, 1.0f);
  if (!small.empty()) {
    const auto lines = wrapped(vis(small), inner, keyboard::small_rows(r.height(), m.font), m.font);
    (void)paint_lines(list, {r.min.x + m.padding, r.min.y + m.padding / 2.0f}, lines, m.font, ink);
  }
  if (!main.empty()) {
    const auto lines = wrapped(vis(main), inner, keyboard::main_rows(r.height(), m.font, !small.empty()), m.font);
    // The small text hangs from the upper edge and the main text stands on the lower one, so the
    // main block's height is needed before it is painted.
    const float height = static_cast<float>(lines.size()) * m.font;
    (void)paint_lines(list, {r.min.x + m.padding, r.max.y - m.padding / 2.0f - height}, lines, m.font, main_color(ink));
  }
  // Interaction.
  if (c.kind == CapKind::Modifier) {
    const auto mod = static_cast<Modifier>(c.code);
    // Shift and most other modifiers appear twice on the keyboard. The left edge is part of the id
    // so that the two caps do not share their hover and click state.
    const vui::Response resp = vui::interact(ctx, vui::dock_id(id, "kbmod", keyboard::mod_name(mod), static_cast<std::int64_t>(rect.min.x)),
                                             rect, vui::Sense::clicks());
    if (resp.clicked) results.modifier = mod;
    if (resp.hovered) list.AddRect(im(r.min), im(r.max), col(ink), 3.0f, 0, 1.5f);
    return;
  }
  // Caps Lock and system caps are painted but take no clicks, focus or tags.
  if (c.kind != CapKind::Key) return;
  const std::string name(key::name(k));
  const vui::WidgetId cap_id = vui::dock_id(id, "key", name);
  const vui::Response resp = vui::interact(ctx, cap_id, rect, vui::Sense{true, false, true});
  std::vector<std::string> labels;
  for (const KeyHolder& h : holders) {
    std::string l = label_of(h.command);
    // A command can hold the chord in several scopes, so its label is taken only once.
    if (std::ranges::find(labels, l) == labels.end()) labels.push_back(std::move(l));
  }
  // Without modifiers the key's own name is used; with them, the whole chord. The spoken text is
  // then, for example, "Ctrl+S: Save".
  const std::string chord = eff.any() ? trigger_text(env.text, keyboard::chord_of(eff, k, platform), platform) : key_name(k);
  std::string joined_labels;
  for (const std::string& l : labels) joined_labels += (joined_labels.empty() ? "" : ", ") + l;
  const char* classes[] = {TR_NOOP("Not assigned"), TR_NOOP("Application"), TR_NOOP("Panel or context"),
                           TR_NOOP("Both")};
  const std::string spoken = labels.empty() ? chord : chord + ": " + joined_labels;
  vui::access::publish(ctx, vui::access::Node{.id = cap_id,
                                              .role = vui::access::Role::button,
                                              .label = spoken,
                                              .selected = state.picked_key == k,
                                              .description = ui(classes[keyboard::key_class(holders)])});
  tagged("shortcuts.key." + name, rect, spoken);
  // One outline at most: picked wins over focused, and focused over hovered.
  if (state.picked_key == k) list.AddRect(im(r.min), im(r.max), col(visuals.widgets.active.fg_stroke.color), 3.0f, 0, 2.0f);
  else if (resp.has_focus) list.AddRect(im(r.min), im(r.max), col(visuals.selection_stroke), 3.0f, 0, 1.0f);
  else if (resp.hovered) list.AddRect(im(r.min), im(r.max), col(ink), 3.0f, 0, 1.5f);
  // Activation counts like a click, so a focused key can be picked without the mouse.
  if (resp.clicked || resp.activated) results.key = k;
  if (resp.hovered && !labels.empty()) {
    std::string tip;
    for (const std::string& l : labels) tip += (tip.empty() ? "" : "\n") + vis(l);
    ImGui::SetTooltip("%s", tip.c_str());
  }
}

// Reads the picked key from the state, where a click on a cap arrives only after this call. The
// list therefore follows a click one frame later.
void Draw::key_list(Mods eff, KeyResults& results) const {
  const Platform platform = env.keymap.platform();
  // 1.
  if (!state.picked_key) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(col(weak_color())));
    ImGui::TextWrapped("%s", vis(ui("Click a key to see its shortcuts")).c_str());
    ImGui::PopStyleColor();
    return;
  }
  const Key k = *state.picked_key;
  // 2.
  const std::string title = vis(plait_i18n::fmt(ui("Key: {key}"), {{"key", key_name(k)}}));
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(col(strong_color())));
  ImGui::TextUnformatted(title.c_str());
  ImGui::PopStyleColor();
  // 3.
  if (env.options.editable) {
    // A selection alone is not enough: the command must still be known to the keymap as bindable.
    const bool can = state.selected && env.keymap.bindable(*state.selected);
    if (button(can, ui("Assign to Selected"), "shortcuts.assignKey")) results.assign = true;
    // The flag lets a disabled button show its tooltip too, which is where the user learns that a
    // command has to be selected first.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
      std::string tip;
      if (!can) {
        tip = ui("Select a command first");
      } else {
        const std::string chord = trigger_text(env.text, keyboard::chord_of(eff, k, platform), platform);
        const std::string text = plait_i18n::fmt(ui("Assign {chord} to {label}"), {{"chord", chord}, {"label", label_of(*state.selected)}});
        // The chord is passed along with the sentence so that it can be kept whole in a
        // right-to-left line.
        tip = visual_around(env.text, text, chord);
      }
      ImGui::SetTooltip("%s", tip.c_str());
    }
  }
  // 4.
  const KeyIndex& index = *state.key_index.index(env.keymap);
  const std::vector<keyboard::ListEntry> entries = keyboard::entries_on(index, k);
  if (entries.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(col(weak_color())));
    ImGui::TextWrapped("%s", vis(ui("Nothing uses this key")).c_str());
    ImGui::PopStyleColor();
    return;
  }
  // 5.
  const Trigger current = keyboard::chord_of(eff, k, platform);
  ImGui::BeginChild("keylist", {0.0f, 0.0f}, false);
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(entries.size()));
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const keyboard::ListEntry& e = entries[static_cast<std::size_t>(i)];
      const ImVec2 at = ImGui::GetCursorScreenPos();
      // The text comes from the holder's own trigger, whereas the comparison below uses the chord
      // rebuilt from the index, which has the same folded form as `current`.
      const std::string chord = vis(trigger_text(env.text, e.holder->trigger, platform));
      const vui::Premul c = e.chord == current ? strong_color() : text_color();
      ImGui::GetWindowDrawList()->AddText(at, col(c), chord.c_str());
      // `AddText` does not move the cursor, so the link is placed by hand, in a column 72 pixels
      // from the start of the row.
      ImGui::SetCursorScreenPos({at.x + 72.0f, at.y});
      // Each link has the id "holder", so the row index is needed to keep them apart.
      ImGui::PushID(i);
      const std::string text = holder_text(*e.holder);
      if (link(vis(text), "holder", visuals.selection_stroke)) results.go_to = e.holder->command;
      ImGui::PopID();
      tagged("shortcuts.keylist." + std::to_string(i), item_rect(), text);
    }
  }
  ImGui::EndChild();
}

}  // namespace vt::keymap::ui::view
