// What OK does in the page, layout and document dialogs: going to a page, drawing a frame of a
// typed size and creating a table are handled here; the other kinds call the confirm their own
// module specifies.

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/confirm.h"
#include "engine/session.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

Outcome go_to_page(AppCore& app, Dialog d) {
  // A number stored by a script is looked up as the text it prints as.
  const std::string page = d.field("page") ? d.s("page") : std::string("1");
  const std::optional<std::size_t> index = app.session.resolve_page(page);
  if (!index) return closed(std::unexpected(fmt::format("no page \"{}\"", page)));
  app.go_to_page(*index);
  return closed(Json(nullptr));
}

/// A position is read only from a number: the dialog is opened with the place already chosen.
double coordinate(const Dialog& d, std::string_view key) {
  const Json* v = d.field(key);
  return v && v->is_number() ? v->get<double>() : 0.0;
}

Outcome frame_size(AppCore& app, Dialog d) {
  constexpr double k_default_side = 72.0;
  const double x = coordinate(d, "x");
  const double y = coordinate(d, "y");
  const double width = d.m("width").value_or(k_default_side);
  const double height = d.m("height").value_or(k_default_side);
  Json params{{"spread", d.field_or("spread", Json(0))},
              {"shape", d.s("shape")},
              {"content", d.s("content")},
              {"rect", Json::array({x, y, x + width, y + height})}};
  return closed(app.run("frame.create", std::move(params)));
}

/// A count of at least `least`, truncated; `fallback` when the field does not read as a number.
std::int64_t count_of(const Dialog& d, std::string_view key, std::int64_t least, std::int64_t fallback) {
  return std::max(least, d.n_as<std::int64_t>(key).value_or(fallback));
}

Outcome insert_table(AppCore& app, Dialog d) {
  Json params{{"rows", count_of(d, "bodyRows", 1, 4)},
              {"cols", count_of(d, "columns", 1, 4)},
              {"headerRows", count_of(d, "headerRows", 0, 0)},
              {"footerRows", count_of(d, "footerRows", 0, 0)}};
  return closed(app.run("table.insert", std::move(params)));
}

template <OwnedFailure F>
Outcome owned(AppCore& app, Dialog d) {
  return owned_confirm(app, std::move(d), F);
}

}  // namespace

void add_page_layout_confirms(ConfirmTable& table) {
  table.emplace("goToPage", go_to_page);
  table.emplace("frameSize", frame_size);
  table.emplace("insertTable", insert_table);
  for (const char* id : {"fileInfo"})
    table.emplace(id, owned<OwnedFailure::status_line>);
}

}  // namespace vt::app_ui::dialogs
