#pragma once
// The benchmarks' catalogue, shaped like the application's: dotted command ids, a menu path each,
// most commands in "Application", some in panels and the text context, tools in families, one or
// two defaults each; and overrides of 4,096 entries, one per command (a fifth with two texts) and
// the rest for commands the catalogue does not have, as an imported set brings.

#include <string>
#include <vector>

#include <fmt/format.h>

#include "keymap/keymap.h"
#include "keymap/limits.h"
#include "keymap/reserved.h"

namespace vt::keymap::bench {

// Every chord once, in an order that spreads neighbouring commands over keys and modifiers.
inline std::vector<Chord> all_chords() {
  std::vector<Chord> out;
  for (unsigned m = 0; m < 16; ++m)
    for (std::size_t k = 0; k < k_key_count; ++k) out.push_back(Chord{Mods::from_bits((m * 7) % 16), key::at((k * 31) % k_key_count)});
  return out;
}

inline const char* const k_scopes[] = {"Application", "Application", "Application", "Pages", "Text", "Swatches"};

inline Scopes scopes() {
  Scopes s;
  s.locals = {*Scope::make("Pages"), *Scope::make("Layers"), *Scope::make("Swatches")};
  s.shared = {{*Scope::make("Pages"), *Scope::make("Layers")}};
  return std::move(s).with_context("Text");
}

inline std::vector<Bindable> catalogue(std::size_t n) {
  static const std::vector<Chord> chords = all_chords();
  std::vector<Bindable> out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string id = fmt::format("menu.group{:02}.command{:04}", i % 40, i);
    Bindable b(CommandRef(id), fmt::format("Command {}", i), *Scope::make(k_scopes[i % 6]));
    b = std::move(b).with_menu({fmt::format("Menu {}", i % 12), fmt::format("Submenu {}", i % 5), b.label});
    if (i % 25 == 0) b = std::move(b).with_kind(Kind::of_family(fmt::format("tools{}", i % 4)));
    b = std::move(b).with_default(Binding(Trigger(chords[next++ % chords.size()])));
    if (i % 2 == 0) b = std::move(b).with_default(Binding(Trigger(chords[next++ % chords.size()])));
    out.push_back(std::move(b));
  }
  return out;
}

inline Overrides full_overrides(std::size_t catalogue_size) {
  static const std::vector<Chord> chords = all_chords();
  Overrides o;
  for (std::size_t i = 0; i < k_max_commands; ++i) {
    const std::string key = i < catalogue_size ? fmt::format("menu.group{:02}.command{:04}", i % 40, i)
                                               : fmt::format("imported.command{:04}", i);
    std::vector<std::string> texts{chords[(i * 5 + 3) % chords.size()].canonical()};
    if (i % 5 == 0) texts.push_back("Text: " + chords[(i * 11 + 1) % chords.size()].canonical());
    o.insert(key, std::move(texts));
  }
  return o;
}

inline Keymap build(std::vector<Bindable> entries, Overrides o) {
  return Keymap(std::move(entries), scopes(), Platform::Mac)
      .with_reserved(reserved::system(Platform::Mac))
      .with_overrides(std::move(o));
}

}  // namespace vt::keymap::bench
