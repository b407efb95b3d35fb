// Every panel in Arabic: the texts it hands the toolkit's own widgets (buttons, check boxes, list
// entries, menu items, headers, combo faces, fields, plain texts) and the texts it paints reach the
// toolkit joined and in display order. The toolkit's text log records each text it draws itself
// and each the painter draws, so a text drawn as given shows there with the base Arabic letters,
// where a shaped one holds only presentation forms.
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app-ui/app/app.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/panel_registry.h"
#include "app-ui/panels/every_body.h"
#include "app-ui/tests/panel_kit.h"
#include "base/json.h"
#include "base/utf8.h"

namespace vt::app_ui {
namespace {

struct Letters {
  std::size_t logical = 0;  // base Arabic letters that join: drawn as given
  std::size_t shaped = 0;   // presentation forms
  std::string first_logical_line;
};

Letters letters_of(std::string_view log) {
  Letters out;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < log.size();) {
    const auto [c, n] = base::utf8::decode(log, i);
    if (c == U'\n') line_start = i + 1;
    // Hamza (U+0621) joins with nothing, so shaping leaves it as it is.
    if (c >= 0x0622 && c <= 0x064A) {
      if (out.logical++ == 0)
        out.first_logical_line = std::string(log.substr(line_start, log.find('\n', i) - line_start));
    }
    if ((c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)) ++out.shaped;
    i += n;
  }
  return out;
}

/// Every panel drawn for a few frames in `language` with the toolkit's log on; the log of each.
std::vector<std::pair<std::string, std::string>> logs(kit::PanelKit& k, std::string_view language) {
  dock::BodyTable bodies;
  panels::add_every_body(bodies);
  k.app.state.language = std::string(language);
  std::vector<std::pair<std::string, std::string>> out;
  for (const panel_docking::Panel& p : panel_docking::registry()) {
    std::string log;
    k.body([&](ui::Area& area) {
      ImGui::LogToBuffer();
      dock::panel_body(bodies, k.app, area, p.id);
      // The toolkit ends its log at the end of any window but a child: a panel that drew one (a
      // popup, a tool tip) would go unread from there on.
      EXPECT_TRUE(GImGui->LogEnabled) << p.id << ": the log ended early";
      log.append(GImGui->LogBuffer.c_str(), static_cast<std::size_t>(GImGui->LogBuffer.size()));
      ImGui::LogFinish();
    });
    k.step(3);
    out.emplace_back(std::string(p.id), std::move(log));
  }
  return out;
}

void with_selection(kit::PanelKit& k, bool text) {
  k.open_swatch_document();
  if (text)
    (void)k.text_frame({36, 36, 436, 236}, "Hello world");
  else
    (void)k.rectangle({36, 36, 236, 236});
}

/// Page labels and a parent's prefix in Arabic, as the Pages panel's icons and badges show them.
void with_arabic_names(kit::PanelKit& k) {
  using Json = base::json::Value;
  const auto section = k.app.run("layout.section", Json{{"page", 1}, {"prefix", "ص-"}, {"includePrefix", true}});
  EXPECT_TRUE(section) << section.error();
  const auto parent = k.app.run("layout.parents.new", Json{{"prefix", "ب"}});
  EXPECT_TRUE(parent) << parent.error();
}

TEST(ArabicPanels, EveryTextReachesTheToolkitJoinedInDisplayOrder) {
  for (const bool text : {false, true}) {
    SCOPED_TRACE(text ? "text selected" : "rectangle selected");
    kit::PanelKit k;
    with_selection(k, text);
    with_arabic_names(k);
    std::set<std::string> shaped;
    for (const auto& [panel, log] : logs(k, "ar")) {
      const Letters l = letters_of(log);
      EXPECT_EQ(l.logical, 0u) << panel << " drew Arabic as given: \"" << l.first_logical_line << "\"";
      if (l.shaped > 0) shaped.insert(panel);
    }
    // The log does see Arabic the toolkit draws (the others draw theirs through the label painter).
    for (const char* panel : {"color", "conditions", "dataMerge", "gradient", "swatches"})
      EXPECT_TRUE(shaped.contains(panel)) << panel;
  }
}

TEST(ArabicPanels, EnglishTextsReachTheToolkitAsWritten) {
  kit::PanelKit k;
  with_selection(k, true);
  std::string all;
  for (const auto& [panel, log] : logs(k, "en")) all += log;
  EXPECT_EQ(letters_of(all).shaped, 0u);
  // A button, texts and a caption the panels route through the shaping, byte for byte.
  for (const std::string_view label : {"[ Add to Swatches ]", "Tint:", "Location:", "Reverse"})
    EXPECT_NE(all.find(label), std::string::npos) << label;
}

}  // namespace
}  // namespace vt::app_ui
