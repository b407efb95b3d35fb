/*
 * Parses short tables of shortcut texts into chords on first use and serves them by platform. A
 * query turns the platform into a slot number with `at` and returns a view of that slot in the one
 * `Tables` object, so the slot order must match the numbers of the Platform enumerators. Nothing
 * changes the lists once they are built.
 */
#include "keymap/reserved.h"

#include <array>
#include <string_view>
#include <vector>


namespace vt::keymap::reserved {
namespace {

// The tables as texts, read once with the chord reader.
constexpr std::string_view k_mac_system[] = {"Cmd+Tab", "Cmd+Shift+Tab", "Cmd+Alt+Escape", "Cmd+`"};
// Written in folded form: off the Mac, folding turns Ctrl into Cmd, so "Cmd+Escape" stands for a
// pressed Ctrl+Escape. An entry spelled with Ctrl would equal no folded chord.
constexpr std::string_view k_windows_system[] = {"Alt+Tab",        "Alt+Shift+Tab", "Alt+F4",
                                                 "Cmd+Alt+Delete", "Cmd+Escape",    "Cmd+Shift+Escape"};
constexpr std::string_view k_linux_system[] = {
    "Alt+Tab",     "Alt+Shift+Tab", "Alt+F4",      "Cmd+Alt+Delete", "Cmd+Alt+F1",  "Cmd+Alt+F2",
    "Cmd+Alt+F3",  "Cmd+Alt+F4",    "Cmd+Alt+F5",  "Cmd+Alt+F6",     "Cmd+Alt+F7",  "Cmd+Alt+F8",
    "Cmd+Alt+F9",  "Cmd+Alt+F10",   "Cmd+Alt+F11", "Cmd+Alt+F12"};

constexpr std::string_view k_mac_editing[] = {
    "Cmd+Z",          "Cmd+Shift+Z",     "Cmd+A",         "Alt+Left",       "Alt+Right",       "Alt+Shift+Left",
    "Alt+Shift+Right", "Alt+Backspace",  "Alt+Delete",    "Cmd+Left",       "Cmd+Right",       "Cmd+Shift+Left",
    "Cmd+Shift+Right", "Cmd+Backspace",  "Cmd+Delete",    "Cmd+Up",         "Cmd+Down",        "Cmd+Shift+Up",
    "Cmd+Shift+Down",  "Ctrl+A",         "Ctrl+E",        "Ctrl+B",         "Ctrl+F",          "Ctrl+P",
    "Ctrl+N",          "Ctrl+H",         "Ctrl+K",        "Ctrl+U",         "Ctrl+W"};
constexpr std::string_view k_pc_editing[] = {
    "Cmd+Z",     "Cmd+Y",        "Cmd+Shift+Z",    "Cmd+A",         "Cmd+Left",          "Cmd+Right",
    "Cmd+Shift+Left", "Cmd+Shift+Right", "Cmd+Backspace", "Cmd+Delete", "Cmd+Home",   "Cmd+End",
    "Cmd+Shift+Home", "Cmd+Shift+End",   "Cmd+Up",        "Cmd+Down",   "Cmd+Shift+Up", "Cmd+Shift+Down"};

// A text that does not read is left out; the tests count every table.
std::vector<Chord> read_all(std::span<const std::string_view> texts) {
  std::vector<Chord> out;
  for (const std::string_view t : texts)
    if (auto c = Chord::parse(t)) out.push_back(*c);
  return out;
}

struct Tables {
  std::array<std::vector<Chord>, 3> system;
  std::array<std::vector<Chord>, 3> editing;
};

const Tables& tables() {
  // Built during the first call; the language makes concurrent first calls wait for that one
  // initialisation. The object is static and const, so the spans handed out do not dangle when a
  // query returns.
  static const Tables t{
      {read_all(k_mac_system), read_all(k_windows_system), read_all(k_linux_system)},
      {read_all(k_mac_editing), read_all(k_pc_editing), read_all(k_pc_editing)},
  };
  return t;
}

// The remainder keeps the index inside the arrays: 2 stays 2, while a value of 3 would wrap to
// slot 0.
std::size_t at(Platform p) noexcept { return static_cast<std::size_t>(p) % 3; }

}  // namespace

std::span<const Chord> system(Platform platform) { return tables().system[at(platform)]; }
std::span<const Chord> text_editing(Platform platform) { return tables().editing[at(platform)]; }

}  // namespace vt::keymap::reserved
