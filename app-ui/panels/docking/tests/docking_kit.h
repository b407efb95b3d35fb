#pragma once
// A main-window object in English for the docking command tests, with the commands run through
// `shared_command` and the layout read back as the docking model types it.

#include "base/json.h"

#include <gtest/gtest.h>

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/app/docking_seams.h"
#include "app-ui/panels/docking/show.h"
#include "app-ui/panels/docking/layouts.h"
#include "app-ui/panels/docking/shared_command.h"
#include "app-ui/kit/state/read.h"
#include "app-ui/tests/app_kit.h"
#include "ui/docking/json.h"
#include "ui/docking/places.h"

namespace vt::app_ui::panel_docking::testing {

namespace dk = ui::docking;
using Json = base::json::Value;

struct Docking {
  kit::AppFixture f;
  Docking() { f.app->state.language = ""; }
  VellumtroveApp& app() { return *f.app; }
  state::UiState& st() { return f.app->state; }

  std::expected<base::json::Value, std::string> run(std::string_view id, std::string_view params = "{}") {
    return shared_command(app(), id, base::json::Value::parse(params));
  }
  /// Runs a command that must succeed.
  void ok(std::string_view id, std::string_view params) {
    auto r = run(id, params);
    ASSERT_TRUE(r) << id << " " << params << ": " << r.error();
  }
  [[nodiscard]] ui::docking::Layout layout() { return *layout_of(st()); }
  /// ui.json as written.
  [[nodiscard]] std::string ui_json() {
    auto t = state::ui_json_text(st());
    EXPECT_TRUE(t) << t.error();
    return t ? *t : std::string();
  }
  void store(std::string_view layout_json) {
    auto l = ui::docking::read_layout(layout_json);
    ASSERT_TRUE(l) << l.error().message;
    st().docking = stored(*l);
  }
};

/// The same with the docking connected to the runner as the program connects it, over a stored
/// layout: commands run as the menus and the control channel run them.
struct Connected : Docking {
  std::shared_ptr<const dock::BodyTable> bodies = std::make_shared<dock::BodyTable>();
  explicit Connected(std::string_view layout) {
    connect(f.app->seams, bodies);
    store(layout);
  }
  std::expected<base::json::Value, std::string> ui(std::string_view id, std::string_view params = "{}") {
    return app().run(id, base::json::Value::parse(params));
  }
  void ui_ok(std::string_view id, std::string_view params = "{}") {
    auto r = ui(id, params);
    ASSERT_TRUE(r) << id << " " << params << ": " << r.error();
  }
};

/// Whether the layout keeps `panel` in the same tab group as `other`.
inline bool grouped(const ui::docking::Layout& l, std::string_view panel, std::string_view other) {
  return l.contains(panel) && l.contains(other) && l.same_group(panel, other);
}

/// For each dock column of the current layout, whether it is collapsed to icons.
inline std::vector<bool> iconic_columns(Docking& d) {
  std::vector<bool> out;
  const ui::docking::Layout l = d.layout();
  for (const ui::docking::Column* c : dock_columns(l)) out.push_back(c->iconic);
  return out;
}

inline bool floating(const ui::docking::Layout& l, std::string_view panel) {
  for (const ui::docking::Floating& w : l.floating)
    if (w.contains(panel)) return true;
  return false;
}

}  // namespace vt::app_ui::panel_docking::testing
