// Writes the faces the interface bakes for each language, for po/check's glyph check: one line a
// face of a family, "language<TAB>family<TAB>face<TAB>file<TAB>index<TAB>ranges", ranges being
// the characters the face may serve ("" for all of its own, else "first-last,..." in hex). The
// faces' bytes go into FOLDER (each file once), so the check reads exactly what the program bakes,
// the system fallbacks found as the program finds them.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <fmt/format.h>

#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/theme/fonts.h"
#include "fonts/db.h"

namespace theme = vt::app_ui::theme;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vt_ui_fonts FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  vt::fonts::FontDb& db = vt::fonts::FontDb::global();
  db.ensure_catalog();
  const theme::ToolkitFaces toolkit = theme::installed_toolkit_faces(db);
  const std::vector<theme::SystemFont> system = theme::installed_ui_fonts(db, vt::fonts::k_plait_fonts);

  // One file per distinct block of bytes: the CJK groups are faces of one collection.
  std::map<const std::byte*, std::string> written;
  const auto file_of = [&](const vt::ui::FontFile& f) -> std::string {
    const auto at = written.find(f.bytes.data());
    if (at != written.end()) return at->second;
    const std::filesystem::path path = folder / fmt::format("face-{}.bin", written.size());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
    if (!out) return {};
    return written.emplace(f.bytes.data(), path.string()).first->second;
  };

  for (const vt::app_ui::i18n::PickerLanguage& language : vt::app_ui::i18n::interface_languages()) {
    const vt::ui::FontDefinitions defs = theme::font_definitions(toolkit, system, language.code);
    for (const auto& [family, faces] : defs.families)
      for (const std::string& name : faces) {
        const auto data = defs.data.find(name);
        if (data == defs.data.end() || data->second.bytes.empty()) continue;
        const std::string file = file_of(data->second);
        if (file.empty()) {
          std::fprintf(stderr, "vt_ui_fonts: cannot write into %s\n", folder.c_str());
          return 1;
        }
        std::string ranges;
        for (const vt::ui::CharRange& r : data->second.only)
          ranges += fmt::format("{}{:X}-{:X}", ranges.empty() ? "" : ",", std::uint32_t(r.first), std::uint32_t(r.last));
        std::printf("%s\t%s\t%s\t%s\t%u\t%s\n", std::string(language.code).c_str(), family.c_str(), name.c_str(),
                    file.c_str(), data->second.index, ranges.c_str());
      }
  }
  return 0;
}
