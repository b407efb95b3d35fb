#pragma once
// The interface fonts. The program carries Source Sans 3 Regular and Semibold and JetBrains Mono;
// the toolkit's own faces after them are DejaVu Sans and DejaVu Sans Mono, which hold the
// interface's marks ("✓", "→", ...) that Source Sans lacks. For the scripts these lack, one
// installed font per script group is found through the font database once its background scan has
// finished, and appended to every family: the CJK ones first, the interface language's CJK script
// leading them.
//
// Families: "proportional", "monospace", "semibold", "italic", "arabic", "arabic-semibold". With no extra
// program fonts the two Arabic families would hold exactly the faces of "proportional" and
// "semibold", so the toolkit bakes them once (`k_baked_sizes` lists no Arabic family) and
// `font_family` answers the family they equal.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/db.h"
#include "fonts/features.h"
#include "ui/font_atlas.h"
#include "ui/toolkit.h"

namespace vt::app_ui::theme {

inline constexpr std::string_view k_semibold = "semibold";
inline constexpr std::string_view k_italic = "italic";
inline constexpr std::string_view k_arabic = "arabic";
inline constexpr std::string_view k_arabic_semibold = "arabic-semibold";

/// The text styles' sizes, each family baked at each of its sizes: body (the default font), small,
/// the ruler's labels, the heading, the body in italics and monospace.
inline constexpr std::array<std::pair<std::string_view, float>, 8> k_baked_sizes{{
    {"proportional", 11.0f},
    {"proportional", 10.0f},
    {"proportional", 9.0f},
    {"proportional", 15.0f},
    {k_semibold, 11.0f},
    {k_semibold, 15.0f},
    {k_italic, 11.0f},
    {"monospace", 11.5f},
}};

/// A font choice: a family at a size in points.
struct FontChoice {
  std::string_view family;
  float points = 0.0f;
  friend bool operator==(const FontChoice&, const FontChoice&) = default;
};
/// Headings, tab titles and emphasised labels.
[[nodiscard]] FontChoice semibold(float points) noexcept;
/// Labels of what holds for only part of a selection.
[[nodiscard]] FontChoice italic(float points) noexcept;
/// The family the toolkit baked for `family`: the Arabic families are the proportional and
/// semibold ones while the program carries no extra fonts.
[[nodiscard]] std::string_view font_family(std::string_view family) noexcept;
/// The baked font for a choice; null in a toolkit that draws nothing.
[[nodiscard]] ImFont* font(ui::Context& ctx, FontChoice choice);
/// Asks the toolkit to bake `choice` too, from the next frame on, for a text at a size the person
/// sets; one such size per family is kept.
void want_font(ui::Context& ctx, FontChoice choice);

/// One script group of the system fallback search.
struct ScriptGroup {
  /// ISO 15924.
  std::string_view tag;
  /// A character the face must have.
  char32_t test;
  std::span<const std::string_view> candidates;
};
/// The 22 groups of the interface languages and user names (Japanese, Chinese, Korean, the Indic,
/// South-East Asian, Hebrew, Armenian, Georgian and Ethiopic scripts), then Arabic.
[[nodiscard]] std::span<const ScriptGroup> script_groups() noexcept;

/// A fallback face found on the system.
struct SystemFont {
  std::string family;
  std::string script;
  /// The file's bytes, shared by every face taken from the same file.
  fonts::FontData data;
  std::uint32_t index = 0;
  /// How far the face's glyphs move down to sit with "ui", as a fraction of the font size.
  float tweak = 0.0f;
  std::filesystem::path path;
  /// The face itself, which answers what it covers.
  fonts::SharedFace face;
};

/// For each group in order, the first candidate the database has whose "Regular" face reports that
/// family (ASCII case ignored), has data and the test character; a group whose candidate is already
/// taken, or whose tag an extra program font carries, adds nothing.
[[nodiscard]] std::vector<SystemFont> installed_ui_fonts(fonts::FontDb& db, std::span<const fonts::PlaitFont> extra);

/// The leading CJK script of a language code, compared exactly: "Hans" for "zh", "zh-cn",
/// "zh-hans"; "Hant" for "zh-tw", "zh-hk", "zh-hant"; "Kore" for "ko"; "Jpan" otherwise.
[[nodiscard]] std::string_view cjk_script(std::string_view language) noexcept;

/// The offset that aligns a fallback's vertical metrics with "ui"'s, as a fraction of the font
/// size (positive moves down), within [-0.5, 0.5]; 0 when either is unknown or the result is not
/// finite.
[[nodiscard]] float vertical_tweak(const std::optional<fonts::LineMetrics>& ui,
                                   const std::optional<fonts::LineMetrics>& fallback) noexcept;

/// The toolkit's own faces: DejaVu Sans for the proportional families, DejaVu Sans Mono for
/// monospace. Either list may be empty when the system lacks them.
struct ToolkitFaces {
  std::vector<std::pair<std::string, ui::FontFile>> proportional;
  std::vector<std::pair<std::string, ui::FontFile>> monospace;
};
/// What the toolkit's faces serve: punctuation, arrows, technical marks, shapes and dingbats, and
/// the replacement marks. The scripts they also hold (Arabic, Hebrew, Armenian, Georgian) are the
/// script groups' to serve, so they do not hide a group's face from a language.
inline constexpr std::array<ui::CharRange, 2> k_toolkit_marks{{{0x2000, 0x2BFF}, {0xFFF0, 0xFFFF}}};
/// The toolkit's faces from their files, limited to `k_toolkit_marks`; a file without bytes is left out.
[[nodiscard]] ToolkitFaces toolkit_faces(std::optional<ui::FontFile> proportional, std::optional<ui::FontFile> monospace);
/// Looks the toolkit's faces up in fontconfig's cache and reads their files: no catalogue scan.
[[nodiscard]] ToolkitFaces installed_toolkit_faces(fonts::FontDb& db);

/// The font definitions for `language` over the fallbacks found (none before the scan finished).
[[nodiscard]] ui::FontDefinitions font_definitions(const ToolkitFaces& toolkit, std::span<const SystemFont> system,
                                                   std::string_view language);

/// Every character the interface must show from the first frame: Latin-1, general punctuation and
/// the marks its own texts use.
[[nodiscard]] std::string_view interface_characters() noexcept;

/// Installs the fonts in a context. The fallbacks are searched once, the first time the catalogue
/// is complete, and kept; later installs only rebuild the family lists.
class FontInstaller {
 public:
  /// Over `db` and its catalogue; `extra` are the program's extra fonts. The toolkit's faces are
  /// looked up in fontconfig at the first install unless given: a database over fixed folders and
  /// given toolkit faces pin every font, as the tests do.
  explicit FontInstaller(fonts::FontDb& db, std::span<const fonts::PlaitFont> extra = fonts::k_plait_fonts,
                         std::optional<ToolkitFaces> toolkit = std::nullopt);
  /// True when the catalogue was complete; otherwise asks for the background scan and installs
  /// the definitions without fallbacks.
  bool install(ui::Context& ctx, std::string_view language);
  [[nodiscard]] bool system_fonts_ready() const noexcept { return db_->system_fonts_cataloged(); }
  /// The fallbacks kept; none before the first complete install.
  [[nodiscard]] const std::optional<std::vector<SystemFont>>& system_fonts() const noexcept { return system_; }

 private:
  fonts::FontDb* db_;
  std::span<const fonts::PlaitFont> extra_;
  std::optional<ToolkitFaces> toolkit_;
  std::optional<std::vector<SystemFont>> system_;
};

/// The process's installer over `FontDb::global()`.
bool install_fonts(ui::Context& ctx, std::string_view language);
[[nodiscard]] bool system_fonts_ready();

}  // namespace vt::app_ui::theme
