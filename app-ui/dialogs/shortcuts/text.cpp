/*
 * Builds strings for the shortcut views: a trigger with the host's key name swapped in, and a text
 * converted for display around a chord that must stay untouched.
 */
#include "app-ui/dialogs/shortcuts/text.h"

namespace vt::keymap::ui {

std::string trigger_text(const Text& text, Trigger trigger, Platform platform) {
  const std::optional<std::string> host = text.key(trigger.key(), platform);
  if (!host) return trigger.display(platform);
  std::string once = trigger.chord().display(platform);
  const std::string_view own = platform == Platform::Mac ? key::mac_symbol(trigger.key()) : key::text_name(trigger.key());
  // Only the tail is replaced, so the modifiers in front survive. If the display text does not end
  // in the keymap's own key name, the host's name is not used.
  if (std::string_view(once).ends_with(own)) once.replace(once.size() - own.size(), own.size(), *host);
  if (!trigger.twice()) return once;
  std::string out;
  out.reserve(once.size() * 2 + 1);
  out.append(once).append(" ").append(once);
  return out;
}

std::string visual_around(const Text& text, std::string_view whole, std::string_view piece) {
  const std::size_t at = piece.empty() ? std::string_view::npos : whole.find(piece);
  if (at == std::string_view::npos) return text.visual(whole);
  const std::string before = text.visual(whole.substr(0, at));
  const std::string after = text.visual(whole.substr(at + piece.size()));
  std::string out;
  out.reserve(before.size() + piece.size() + after.size());
  // Each side is already converted, so right to left only the order of the parts is mirrored.
  if (text.rtl()) out.append(after).append(piece).append(before);
  else out.append(before).append(piece).append(after);
  return out;
}

}  // namespace vt::keymap::ui
