/*
 * Turns shortcut text into a new active set and words the outcome for the status line. The text is
 * read into a foreign set, planned against the app's present keys and stored, and the result comes
 * back as a JSON report. Delivered bytes are offered to the open dialog first; if it does not take
 * them, they are decoded and imported through a command, whose report is condensed into one
 * message.
 */
#include "app-ui/commands/shortcut_import/import.h"

#include <filesystem>
#include <utility>

#include <fmt/format.h>

#include "app-ui/commands/keys/keys.h"
#include "app-ui/kit/app_core.h"
#include "base/json.h"
#include "engine/io.h"
#include "plait_i18n/fmt.h"

namespace vt::app_ui::shortcut_import {
namespace {

using Json = base::json::Value;
namespace im = keymap::import;

}  // namespace

std::expected<std::string, std::string> read_file(std::string_view path) {
  auto bytes = engine::io::read_capped(std::filesystem::path(std::string(path)), k_max_bytes);
  if (!bytes) return std::unexpected(fmt::format("can't read {}: {}", path, bytes.error().message));
  return decode(std::as_bytes(std::span(*bytes)));
}

std::expected<Json, std::string> import(AppCore& app, std::string_view all) {
  // 1.
  auto set = read_set(all);
  if (!set) return std::unexpected(std::move(set.error()));
  // 2-4.
  app.sync_keymap();
  // Planning comes after the keymap sync because it compares the foreign set with the app's
  // current keys. A text that cannot be read has already returned by then, before the app is
  // touched.
  const im::ImportPlan plan = im::plan(*set, app.shortcut_keys(), import_options(app.shortcut_import_choices()));
  // 5.
  auto added = app.state.shortcut_sets.import_plan(plan, app.shortcut_keys(), std::nullopt, keys::builtins());
  if (!added) return std::unexpected(added.error().message());
  // 6, 7.
  keys::load_active_set(app);
  Json report = report_json(added->second);
  report["shortcutSet"] = added->first;
  return report;
}

std::string delivered_message(const AppCore& app, const Json& report) {
  // 4.
  const auto count_of = [&](const char* key) -> std::uint64_t {
    // A missing member or one that is not an integer counts as 0, and so does a negative number,
    // which would otherwise wrap to a huge unsigned value.
    const auto it = report.find(key);
    if (it == report.end() || !it->is_number_integer()) return 0;
    return it->is_number_unsigned() ? it->get<std::uint64_t>() : std::uint64_t(std::max<std::int64_t>(0, it->get<std::int64_t>()));
  };
  const auto array_of = [&](const char* key) -> const Json* {
    const auto it = report.find(key);
    return it != report.end() && it->is_array() ? &*it : nullptr;
  };
  const auto set_it = report.find("set");
  const std::string set = set_it != report.end() && set_it->is_string() ? set_it->get<std::string>() : std::string();
  const auto reason_is = [](const Json& e, std::string_view r) {
    // For an entry that is not an object the entry's own end iterator stands in, so the comparison
    // below stays within one value and the answer is false.
    const auto it = e.is_object() ? e.find("reason") : e.end();
    return it != e.end() && it->is_string() && it->get_ref<const std::string&>() == r;
  };
  // Entries with the reason "context" are left out of the unmatched count: five entries, two of
  // them "context", are reported as 3. An entry with a null reason still counts.
  std::size_t unmatched = 0, reserved = 0;
  if (const Json* list = array_of("unmatched"))
    for (const Json& e : *list) unmatched += reason_is(e, "context") ? 0 : 1;
  if (const Json* list = array_of("skipped"))
    for (const Json& e : *list) reserved += reason_is(e, "reserved") ? 1 : 0;
  const Json* unreadable = array_of("unreadable");
  // 5, 6.
  const std::string count = std::to_string(count_of("imported")), not_matched = std::to_string(unmatched),
                    bad = std::to_string(unreadable != nullptr ? unreadable->size() : 0);
  // Every placeholder is filled in one pass, so a set's name is never scanned for another.
  std::string message =
      plait_i18n::fmt(app.tr("Imported {count} shortcuts from “{set}”; {unmatched} items not matched, {unreadable} unreadable."),
                      {{"count", count}, {"set", set}, {"unmatched", not_matched}, {"unreadable", bad}});
  if (reserved > 0) {
    const std::string n = std::to_string(reserved);
    message += ' ';
    message += plait_i18n::fmt(app.tr("{count} shortcuts are reserved by the system and were left out."), {{"count", n}});
  }
  return message;
}

void import_delivered(AppCore& app, std::span<const std::byte> bytes) {
  // 1.
  if (app.deliver_to_shortcuts_dialog(bytes)) return;
  // 2.
  auto decoded = decode(bytes);
  if (!decoded) {
    app.status(std::move(decoded.error()));
    return;
  }
  // 3.
  auto report = app.run("window.importShortcuts", Json{{"text", std::move(*decoded)}});
  // A decoding error and a failed command both end as the status line, since this function returns
  // nothing to its caller.
  if (!report) {
    app.status(std::move(report.error()));
    return;
  }
  // 4-7.
  app.status(delivered_message(app, *report));
}

}  // namespace vt::app_ui::shortcut_import
