// The keyboard layer over keymaps compiled offline with libxkbcommon (us, de, fr, ru and "us,ru"):
// for every key the layer names, the logical key, the shifted character and the Latin character
// are compared with what xkbcommon's own state machine types for that key with and without Shift
// in each group, and with what a compiled US keymap types where no group is Latin; the keypad, the
// spot checks of the layouts and the translator with the layer attached follow.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>

#include "base/utf8.h"
#include "keymap/chord.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/sdl_events.h"

namespace vt::shell::platform {
namespace {

struct ContextDeleter {
  void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct KeymapDeleter {
  void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};
struct StateDeleter {
  void operator()(xkb_state* s) const { xkb_state_unref(s); }
};
using KeymapPtr = std::shared_ptr<xkb_keymap>;

KeymapPtr compile(const char* layout, const char* variant = "") {
  static const std::unique_ptr<xkb_context, ContextDeleter> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  const xkb_rule_names names{"evdev", "pc105", layout, variant, ""};
  xkb_keymap* k = xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  EXPECT_NE(k, nullptr) << layout;
  return KeymapPtr(k, KeymapDeleter{});
}

/// The layer's reading of a compiled keymap, with the active group set by the test.
class CompiledSymbols final : public KeySymbols {
 public:
  explicit CompiledSymbols(KeymapPtr keymap, std::uint32_t* group, int* reloads = nullptr)
      : keymap_(std::move(keymap)), group_(group), reloads_(reloads) {}
  [[nodiscard]] std::uint32_t groups() const override { return xkb_keymap_num_layouts(keymap_.get()); }
  [[nodiscard]] std::uint32_t active_group() const override { return *group_; }
  [[nodiscard]] std::uint32_t keysym(std::uint32_t code, std::uint32_t group, std::uint32_t level) const override {
    if (code < xkb_keymap_min_keycode(keymap_.get()) || code > xkb_keymap_max_keycode(keymap_.get())) return 0;
    if (group >= xkb_keymap_num_layouts_for_key(keymap_.get(), code)) return 0;
    const xkb_keysym_t* syms = nullptr;
    const int n = xkb_keymap_key_get_syms_by_level(keymap_.get(), code, group, level, &syms);
    return n > 0 ? syms[0] : 0;
  }
  void reload() override {
    if (reloads_) ++*reloads_;
  }

 private:
  KeymapPtr keymap_;
  std::uint32_t* group_;
  int* reloads_;
};

/// What xkbcommon's state types for the key in the locked group, with or without Shift.
char32_t typed(xkb_keymap* keymap, std::uint32_t code, std::uint32_t group, bool shift, bool num_lock = false) {
  const std::unique_ptr<xkb_state, StateDeleter> state(xkb_state_new(keymap));
  xkb_mod_mask_t mods = 0;
  if (shift) mods |= 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
  xkb_mod_mask_t locked = 0;
  if (num_lock) locked |= 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_NUM);
  xkb_state_update_mask(state.get(), mods, 0, locked, 0, 0, group);
  const char32_t c = xkb_state_key_get_utf32(state.get(), code);
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) ? 0 : c;
}

std::string name_of(char32_t c) {
  const std::optional<keymap::Key> k = c ? keymap::key::from_char(c) : std::nullopt;
  return k ? keymap::key::toolkit_name(*k) : std::string();
}
std::string text_of(char32_t c) { return c ? base::utf8::encode(c) : std::string(); }

bool is_keypad(SDL_Scancode scan) { return scan >= SDL_SCANCODE_KP_DIVIDE && scan <= SDL_SCANCODE_KP_EQUALS; }

TEST(Keyboard, EveryKeyAsTheCompiledKeymapTypesIt) {
  struct Layouts {
    const char* names;
    std::vector<bool> latin;  // per group
  };
  const Layouts layouts[] = {{"us", {true}}, {"de", {true}}, {"fr", {true}}, {"ru", {false}}, {"us,ru", {true, false}}};
  const KeymapPtr us = compile("us");
  std::size_t checked = 0;
  for (const Layouts& l : layouts) {
    const KeymapPtr keymap = compile(l.names);
    ASSERT_TRUE(keymap);
    std::uint32_t group = 0;
    const Keyboard keyboard(std::make_unique<CompiledSymbols>(keymap, &group));
    ASSERT_EQ(keyboard.symbols().groups(), l.latin.size()) << l.names;
    // The first Latin group, where a Latin character comes from.
    std::optional<std::uint32_t> first_latin;
    for (std::uint32_t g = 0; g < l.latin.size(); ++g)
      if (l.latin[g] && !first_latin) first_latin = g;
    for (group = 0; group < l.latin.size(); ++group) {
      EXPECT_EQ(keyboard.group_is_latin(group), l.latin[group]) << l.names << " group " << group;
      for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
        const auto scan = static_cast<SDL_Scancode>(s);
        const std::optional<std::uint32_t> evdev = evdev_code(scan);
        if (!evdev || is_keypad(scan)) continue;
        const std::uint32_t code = *evdev + 8;
        const std::string physical = physical_name(scan);
        const std::optional<KeyFacts> f = keyboard.facts(*evdev, physical, false);
        const std::string label = fmt::format("{} group {} key {} ({})", l.names, group, code, physical);
        if (!f) {
          EXPECT_EQ(xkb_keymap_num_layouts_for_key(keymap.get(), code), 0u) << label << ": only a key without symbols";
          continue;
        }
        ++checked;
        KeyFacts want;
        want.key = name_of(typed(keymap.get(), code, group, false));
        const char32_t shifted = typed(keymap.get(), code, group, true);
        if (!name_of(shifted).empty()) want.shifted = text_of(shifted);
        want.latin_layout = l.latin[group];
        if (!l.latin[group]) {
          // Where no group is Latin, the character a US keyboard types at the position, for the
          // positions a US keyboard names.
          if (first_latin) want.latin = text_of(typed(keymap.get(), code, *first_latin, false));
          else if (!physical.empty()) want.latin = text_of(typed(us.get(), code, 0, false));
        }
        EXPECT_EQ(*f, want) << label << ": " << f->key << "/" << f->shifted << "/" << f->latin;
      }
    }
  }
  EXPECT_GT(checked, 5u * 47u) << "every layout's character keys were read";
}

TEST(Keyboard, TheLayoutsTheirOwnWay) {
  struct Row {
    const char* layouts;
    std::uint32_t group;
    SDL_Scancode scan;
    KeyFacts want;
  };
  const Row rows[] = {
      // German: the key right of 0 types ß, with Shift "?" (a US table would read "_").
      {"de", 0, SDL_SCANCODE_MINUS, {"", "?", "", true}},
      {"de", 0, SDL_SCANCODE_Y, {"Z", "Z", "", true}},
      // French: the A position types q; the 1 position types & and, with Shift, the digit.
      {"fr", 0, SDL_SCANCODE_A, {"Q", "Q", "", true}},
      {"fr", 0, SDL_SCANCODE_1, {"", "1", "", true}},
      {"fr", 0, SDL_SCANCODE_M, {"Comma", "?", "", true}},
      // Russian alone: ф at A with the US keyboard's a; with us first, us's a.
      {"ru", 0, SDL_SCANCODE_A, {"", "", "a", false}},
      {"ru", 0, SDL_SCANCODE_PERIOD, {"", "", ".", false}},
      {"us,ru", 1, SDL_SCANCODE_A, {"", "", "a", false}},
      {"us,ru", 1, SDL_SCANCODE_SLASH, {"Period", ",", "/", false}},
      {"us,ru", 0, SDL_SCANCODE_A, {"A", "A", "", true}},
  };
  for (const Row& r : rows) {
    std::uint32_t group = r.group;
    const Keyboard keyboard(std::make_unique<CompiledSymbols>(compile(r.layouts), &group));
    const std::optional<KeyFacts> f = keyboard.facts(*evdev_code(r.scan), physical_name(r.scan), false);
    ASSERT_TRUE(f) << r.layouts;
    EXPECT_EQ(*f, r.want) << r.layouts << " " << physical_name(r.scan) << ": " << f->key << "/" << f->shifted << "/"
                        << f->latin;
  }
}

TEST(Keyboard, TheKeypadReadsItsKeys) {
  std::uint32_t group = 0;
  const KeymapPtr keymap = compile("us");
  const Keyboard keyboard(std::make_unique<CompiledSymbols>(keymap, &group));
  struct Row {
    SDL_Scancode scan;
    bool num_lock;
    std::string_view key;
  };
  const Row rows[] = {
      {SDL_SCANCODE_KP_1, true, "1"},           {SDL_SCANCODE_KP_0, true, "0"},
      {SDL_SCANCODE_KP_9, true, "9"},           {SDL_SCANCODE_KP_1, false, "End"},
      {SDL_SCANCODE_KP_8, false, "ArrowUp"},    {SDL_SCANCODE_KP_9, false, "PageUp"},
      {SDL_SCANCODE_KP_0, false, "Insert"},     {SDL_SCANCODE_KP_PERIOD, true, "Period"},
      {SDL_SCANCODE_KP_PERIOD, false, "Delete"}, {SDL_SCANCODE_KP_ENTER, false, "Enter"},
      {SDL_SCANCODE_KP_PLUS, false, "Plus"},    {SDL_SCANCODE_KP_MINUS, true, "Minus"},
      {SDL_SCANCODE_KP_DIVIDE, false, "Slash"}, {SDL_SCANCODE_KP_EQUALS, false, "Equals"},
      {SDL_SCANCODE_KP_MULTIPLY, false, ""},    {SDL_SCANCODE_KP_5, false, ""},
  };
  for (const Row& r : rows) {
    const std::optional<KeyFacts> f = keyboard.facts(*evdev_code(r.scan), physical_name(r.scan), r.num_lock);
    ASSERT_TRUE(f) << SDL_GetScancodeName(r.scan);
    EXPECT_EQ(f->key, r.key) << SDL_GetScancodeName(r.scan) << (r.num_lock ? " with Num Lock" : "");
    EXPECT_EQ(f->shifted, "") << "the keypad has no shifted character";
    // The digits typed with Num Lock are what xkbcommon's state types there.
    const char32_t c = typed(keymap.get(), *evdev_code(r.scan) + 8, 0, false, r.num_lock);
    if (c >= '0' && c <= '9') {
      EXPECT_EQ(f->key, std::string(1, char(c)));
    }
  }
}

SDL_Event key_event(SDL_Keycode sym, SDL_Scancode scan, std::uint16_t mod) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scan;
  e.key.keysym.mod = mod;
  return e;
}

TEST(Keyboard, TheTranslatorTakesTheLayersFacts) {
  std::uint32_t group = 1;
  int reloads = 0;
  EventTranslator t([] { return std::string("clip"); });
  t.set_keyboard(std::make_unique<Keyboard>(std::make_unique<CompiledSymbols>(compile("us,ru"), &group, &reloads)));
  ui::RawInput in;
  WindowRecord record;
  // Russian: Ctrl with the key that types "с" is a copy (the Latin c), and the right Alt key is its own.
  t.translate(key_event(0x441, SDL_SCANCODE_C, KMOD_LCTRL), in, record);
  t.translate(key_event(SDLK_RALT, SDL_SCANCODE_RALT, KMOD_RALT), in, record);
  t.translate(key_event('/', SDL_SCANCODE_SLASH, KMOD_LSHIFT), in, record);
  ASSERT_EQ(in.events.size(), 4u);
  const auto& c = std::get<ui::event::Key>(in.events[0]);
  EXPECT_EQ(c.key, "");
  EXPECT_EQ(c.physical, "C");
  EXPECT_EQ(c.latin, "c");
  EXPECT_EQ(c.latin_layout, false);
  EXPECT_TRUE(std::holds_alternative<ui::event::Copy>(in.events[1]));
  const auto& alt = std::get<ui::event::Key>(in.events[2]);
  EXPECT_EQ(alt.key, "AltRight");
  EXPECT_EQ(alt.physical, "AltRight");
  // The slash position types "." in Russian and "," with Shift: no US "?".
  const auto& slash = std::get<ui::event::Key>(in.events[3]);
  EXPECT_EQ(slash.key, "Period");
  EXPECT_EQ(slash.shifted, ",");
  // A changed map is read again.
  SDL_Event changed{};
  changed.type = SDL_KEYMAPCHANGED;
  t.translate(changed, in, record);
  EXPECT_EQ(reloads, 1);
}

}  // namespace
}  // namespace vt::shell::platform
