/*
 * Reads, moves, resets and locks the ruler zero point kept in the document's settings. Both
 * commands first read the settings as they stand and open `session.edit` only when a value would
 * change; otherwise they answer straight away. The lock holds back `zero_point` alone, while
 * `lock` runs in either state. `keep_zero_point` works on two document values and needs no
 * session.
 */
#include "engine/cmd/rulers.h"

#include "base/json.h"

#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::rulers {
namespace json = base::json;
namespace {

constexpr std::string_view k_zero_point = "view.zeroPoint";
constexpr std::string_view k_lock = "view.lockZeroPoint";

json::Value locked(bool on) { return json::Value{{"locked", on}}; }

}  // namespace

json::Value state(const doc::Document& document) {
  const doc::DocSettings& s = document.settings;
  // The inner braces hold two numbers, not key and value pairs, so they become a JSON array.
  return json::Value{{"zeroPoint", {s.zero_point[0], s.zero_point[1]}}, {"locked", s.zero_point_locked}};
}

// A reset wins over "at", yet a malformed "at" is still refused beside it: {"reset": true, "at":
// 5} fails. "reset" counts only when it equals JSON true.
CmdResult zero_point(Session& session, const json::Value& params) {
  // 1.
  const bool reset = params.is_object() && params.contains("reset") && params["reset"] == json::Value(true);
  // 2. Checked before a document is demanded, so the caller learns of a malformed point first.
  std::optional<geom::Point> at;
  // A null "at" counts as not given and leads to the report, while a value of the wrong form is an
  // error.
  if (params.is_object() && params.contains("at") && !params["at"].is_null()) {
    at = point_param(params, "at");
    if (!at) return std::unexpected(bad(k_zero_point, "at must be [x, y] in points"));
  }
  // 3.
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  const doc::Document& current = *(*found)->doc;
  // 4.
  geom::Point target{};
  if (!reset) {
    // The report comes before the lock test, so it also works while the zero point is locked.
    if (!at) return state(current);
    // The clamped point, not the one asked for, is compared with the current one and stored.
    const std::optional<geom::Point> kept = current.clamp_zero_point(*at);
    if (!kept) return std::unexpected(bad(k_zero_point, "at must be finite"));
    target = *kept;
  }
  // 5.
  if (current.settings.zero_point_locked) return std::unexpected(bad(k_zero_point, "the zero point is locked"));
  // 6.
  if (current.settings.zero_point[0] == target.x && current.settings.zero_point[1] == target.y) return state(current);
  // 7.
  auto edited = session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    d.settings.zero_point = {target.x, target.y};
    return state(d);
  });
  return edited;
}

// Anything but a boolean "on" toggles: {"on": "yes"} locks an unlocked document.
CmdResult lock(Session& session, const json::Value& params) {
  // 1.
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  const bool current = (*found)->doc->settings.zero_point_locked;
  // 2.
  const bool on = bool_or(params, "on", !current);
  // 3.
  if (on == current) return locked(current);
  // 4.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    d.settings.zero_point_locked = on;
    return locked(on);
  });
}

void keep_zero_point(const doc::Document& replaced, base::Shared<doc::Document>& replacing) {
  const doc::DocSettings& from = replaced.settings;
  const doc::DocSettings& to = replacing->settings;
  // Comparing first spares `make_mut`, and with it a copy of a shared document, when nothing
  // differs.
  if (to.zero_point == from.zero_point && to.zero_point_locked == from.zero_point_locked) return;
  // Writes go through this new reference, since `to` may still refer to the shared value from
  // before the copy.
  doc::DocSettings& settings = replacing.make_mut().settings;
  settings.zero_point = from.zero_point;
  settings.zero_point_locked = from.zero_point_locked;
}

std::vector<CommandSpec> specs() {
  return {
      {.id = k_zero_point,
       .label = "Ruler Zero Point",
       .params = "{at?: [x, y] (points right of and below the ruler origin — document.preferences "
           "rulerOrigin: spread|page|spine; kept on the pasteboard), reset?: bool} → {zeroPoint: [x, "
           "y], locked}; with neither, reports it. Not an undo step; refused while locked",
       .available = has_doc,
       .run = zero_point,
       .acts = true},
      {.id = k_lock,
       .label = "Lock Zero Point",
       .params = "{on?: bool (default: toggle)} → {locked} — a locked zero point can't be dragged, moved or "
           "reset",
       .available = has_doc,
       .run = lock,
       .acts = true},
  };
}

}  // namespace vt::engine::cmd::rulers
