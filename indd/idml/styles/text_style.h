#pragma once
// One "ParagraphStyle" or "CharacterStyle" element: identity, based-on chain, converted attributes,
// version defaults, keyboard shortcuts, export flags and export tag maps.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt::idml::xml {
class Xml;
}
namespace vt::indd::model::style {
struct Style;
struct StyleExport;
}
namespace vt::indd::idml {
struct Writer;
}
namespace vt::indd::idml::attrs {
struct Property;
}

namespace vt::indd::idml::styles {

void style_element(const Writer& w, vt::idml::xml::Xml& x, const model::style::Style& style, std::string_view element);

/// `KeyboardShortcut` and `ExtendedKeyboardShortcut`; a keypad key needs the saving platform
/// (0 Mac OS, 3 Windows) for its first text.
struct ShortcutTexts {
  std::optional<std::string> shortcut;
  std::optional<std::string> extended;
  friend bool operator==(const ShortcutTexts&, const ShortcutTexts&) = default;
};
[[nodiscard]] ShortcutTexts style_shortcut(const model::style::Style& style, std::optional<std::uint16_t> platform);

/// "SplitDocument", "EmitCss" and "IncludeClass" as far as the versions carry them; object styles
/// (`text_style` false) never split.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> export_flags(const std::optional<model::style::StyleExport>& e,
                                                                            const Writer& w, bool text_style);

/// Without the empty "TabList" properties, which packages before major version 8 do not carry.
void root_lists(std::vector<attrs::Property>& properties, std::uint32_t major);

/// Whether the style is "[No paragraph style]" or "[No character style]".
[[nodiscard]] bool root_text_style(const model::style::Style& style);

}  // namespace vt::indd::idml::styles
