#pragma once
// A small catalogue for the keymap's tests: the application scope, the context "Text", the local
// scopes "Pages", "Layers" (shared with "Pages"), "Swatches" and "Story", plain commands and two
// tool families. Every entry binds what the lookup tests need to tell the rules apart.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "keymap/keymap.h"

namespace vt::keymap::testing {

inline Trigger trigger(std::string_view text) { return *Trigger::parse(text); }
inline Scope scope(std::string_view name) { return *Scope::make(name); }
inline Binding binding(std::string_view text) { return *Binding::parse(text); }

inline Scopes fixture_scopes(bool background = false) {
  Scopes s;
  s.locals = {scope("Pages"), scope("Layers"), scope("Swatches"), scope("Story")};
  s.shared = {{scope("Pages"), scope("Layers")}};
  s.background = background;
  return std::move(s).with_context("Text");
}

/// `id`: a plain command in `scope_name` with the defaults given as binding texts.
inline Bindable entry(std::string_view id, std::string_view scope_name, std::initializer_list<std::string_view> defaults,
                      Kind kind = Kind::plain()) {
  Bindable b(CommandRef(std::string(id)), std::string(id), scope(scope_name));
  for (const auto text : defaults) b = std::move(b).with_default(binding(text));
  return std::move(b).with_kind(std::move(kind));
}

inline std::vector<Bindable> fixture_catalogue() {
  const Kind shapes = Kind::of_family("shapes"), pens = Kind::of_family("pens");
  // A command with parameters, whose key is `view.zoom {"fit":true,"level":2}`.
  Bindable zoom(CommandRef::with_params("view.zoom", *base::json::parse(R"({"level": 2, "fit": true})")), "Zoom",
                Scope::app());
  zoom = std::move(zoom).with_default(binding("Cmd+2"));
  return {
      entry("app.bold", "Application", {"Cmd+B"}),
      entry("text.bold", "Text", {"Cmd+B"}),
      entry("edit.first", "Application", {"Cmd+E"}),
      entry("edit.second", "Application", {"Cmd+E"}),
      entry("tools.frame", "Application", {"F", "Text: Cmd+Alt+F"}, shapes),
      entry("tools.rect", "Application", {"F"}, shapes),
      entry("tools.pen", "Application", {"P"}, pens),
      entry("view.pixels", "Application", {"P"}),
      entry("tools.curve", "Application", {"G"}, pens),
      entry("tools.ellipse", "Application", {"G"}, shapes),
      entry("app.new", "Application", {"Cmd+N"}),
      entry("pages.new", "Pages", {"Cmd+N"}),
      entry("layers.new", "Layers", {"Cmd+N", "Cmd+L"}),
      entry("swatches.new", "Swatches", {"Cmd+Alt+N"}),
      entry("tools.select", "Application", {"A", "Shift+A", "Escape", "Cmd+A", "Alt+B", "F5", "Cmd+Z", "Cmd+Y"}),
      entry("text.all", "Text", {"Cmd+A"}),
      entry("file.save", "Application", {"Cmd+S"}),
      entry("file.send", "Application", {"Ctrl+S"}),
      entry("view.kerning", "Application", {"Cmd+K"}),
      entry("view.kerning.twice", "Application", {"Cmd+K Cmd+K"}),
      entry("story.find", "Story", {"Cmd+F"}),
      zoom,
  };
}

/// "" for none, "a" for one command, "a|b" for a family's several.
inline std::string describe(const Lookup& l) {
  if (const auto* one = std::get_if<lookup::One>(&l)) return one->command.key();
  if (const auto* many = std::get_if<lookup::Many>(&l)) {
    std::string out;
    for (const auto& c : many->commands) out += (out.empty() ? "" : "|") + c.key();
    return out;
  }
  return "";
}

/// One key press and what is active for it.
struct Press {
  std::string_view chord;
  bool twice = false;
  std::vector<std::string_view> contexts{};
  std::optional<std::string_view> focus{};
  bool typing = false;
};

inline std::string look(const Keymap& km, const Press& p) {
  const ActiveScopes active{p.contexts, p.focus, p.typing};
  return describe(km.lookup(*Chord::parse(p.chord), p.twice, active));
}

inline Keymap fixture_keymap(Platform platform = Platform::Mac, bool background = false) {
  return Keymap(fixture_catalogue(), fixture_scopes(background), platform);
}

}  // namespace vt::keymap::testing
