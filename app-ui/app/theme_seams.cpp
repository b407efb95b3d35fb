/*
 * Points three font seams at the theme's own functions through lambdas that capture nothing; no
 * font work starts until a seam is called.
 */
#include "app-ui/app/theme_seams.h"

#include <string_view>

#include "app-ui/app/seams.h"
#include "app-ui/kit/theme/fonts.h"

namespace vt::app_ui::theme {

void connect(AppSeams& seams) {
  seams.scan_fonts = [] { fonts::FontDb::global().scan_in_background(); };
  seams.install_fonts = [](ui::Context& ctx, std::string_view language) { return install_fonts(ctx, language); };
  seams.system_fonts_ready = [] { return system_fonts_ready(); };
}

}  // namespace vt::app_ui::theme
