// File Info: six texts seeded from "file.info.get", and OK as one "file.info" on the document the
// dialog was opened for. When another document became active meanwhile, that one is left active
// again afterwards with the data-merge record it was showing, whatever failed in between.

#include <imgui.h>

#include <algorithm>
#include <array>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/info_theme_font.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/widgets.h"
#include "base/translatable.h"
#include "doc/file_info.h"
#include "engine/session.h"
#include "ui/mirror.h"
#include "ui/scopes.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

// Seeds a dialog with six texts, lets them be edited in a two-column table and sends them back as
// one command. open_file_info stores the active document's uid among the fields, and
// confirm_file_info uses that uid to choose the document to write to, activating it for the moment
// if another is active. Keywords take a path of their own: the text as first shown and the stored
// value travel along as extra fields, so that file_info_params can tell an edit from an untouched
// list.
constexpr std::array<std::string_view, 6> k_keys = {"documentTitle",   "author",          "description",
                                                    "keywords",        "copyrightNotice", "copyrightInfoUrl"};
// Paired with k_keys by index, so a change of order or a new entry has to be made in both arrays;
// the table shows its rows in this order.
constexpr std::array<std::string_view, 6> k_labels = {
    TR_NOOP("Document Title:"), TR_NOOP("Author:"),           TR_NOOP("Description:"),
    TR_NOOP("Keywords:"),       TR_NOOP("Copyright Notice:"), TR_NOOP("Copyright Info URL:")};
constexpr float k_field_width = 320.0f;
constexpr std::string_view k_closed = "the document is no longer open";

// Joins the string elements of an array and skips the others: ["a", 3, "b"] gives "a; b". A value
// that is neither string nor array, null included, gives an empty text.
std::string text_of(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (!v.is_array()) return {};
  std::string out;
  for (const Json& e : v)
    if (e.is_string()) out += (out.empty() ? "" : "; ") + e.get<std::string>();
  return out;
}

// Reads back the uid that file_info_fields stored. A null, negative or non-numeric value gives
// nothing, which confirm_file_info takes as "use the active document".
std::optional<std::uint64_t> uid_of(const Dialog& d) {
  const Json* v = d.field("uid");
  if (!v) return std::nullopt;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  // The sign is tested before the cast, since -1 would otherwise turn into 18446744073709551615.
  if (v->is_number_integer() && v->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v->get<std::int64_t>());
  return std::nullopt;
}

// The position in the session's list, which is what "file.activate" is given. It holds only as
// long as the list does, so callers look it up right before each activation.
std::optional<std::size_t> index_of(const engine::Session& s, std::uint64_t uid) {
  std::size_t i = 0;
  for (const engine::DocState* state : s.documents()) {
    if (state->uid == uid) return i;
    ++i;
  }
  return std::nullopt;
}

void description_field(ui::Context& ctx, Dialog& d) {
  std::string value = d.s("description");
  // ImGui calls this when the text's length changes. Resizing may move the string's storage, so
  // Buf has to be pointed at the new data or ImGui would go on writing to the old block.
  const auto resize = [](ImGuiInputTextCallbackData* data) {
    auto* s = static_cast<std::string*>(data->UserData);
    s->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = s->data();
    return 0;
  };
  // Three lines of text plus the frame's padding above and below.
  const float height = 3.0f * ImGui::GetTextLineHeight() + 2.0f * ImGui::GetStyle().FramePadding.y;
  // Moved whole in a reflected body, so that the caret stays with the text.
  const ui::mirror::Keep whole(ctx);
  // The size passed counts the terminating zero, hence capacity plus one.
  if (ImGui::InputTextMultiline("##description", value.data(), value.capacity() + 1, {k_field_width, height},
                                ImGuiInputTextFlags_CallbackResize, resize, &value))
    d.fields["description"] = value;
}

void file_info_body(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  const ui::scope::StyleVar cell(ImGuiStyleVar_CellPadding, ImVec2(4.0f, 3.0f));
  // EndTable may only follow a BeginTable that returned true, so this leaves without it.
  if (!ImGui::BeginTable("file_info", 2, ImGuiTableFlags_SizingFixedFit)) return;
  for (std::size_t i = 0; i < k_keys.size(); ++i) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    widgets::caption_right(ctx, app.state.language, app.tr(k_labels[i]));
    ImGui::TableNextColumn();
    if (k_keys[i] == "description") description_field(ctx, d);
    else (void)widgets::text_field(ctx, d, k_keys[i], k_field_width);
    // The rectangle is that of the last item drawn, so this must come straight after the field.
    // The author's field, for one, is published as "dialog:author".
    control::add_shown_field(ctx, std::string("dialog:") + std::string(k_keys[i]),
                             {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                              {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}});
  }
  ImGui::EndTable();
}

}  // namespace

std::span<const std::string_view> file_info_keys() noexcept { return k_keys; }

// Every key gets a string, empty where the info lacks it or is no object, so each input has
// something to edit.
Json file_info_fields(const Json& info, std::optional<std::uint64_t> uid) {
  Json fields = Json::object();
  for (const std::string_view key : k_keys) {
    const auto it = info.is_object() ? info.find(key) : info.end();
    fields[std::string(key)] = it == info.end() ? std::string() : text_of(*it);
  }
  // The text as seeded, which the body leaves alone; file_info_params compares the edited text
  // with it.
  fields["keywordsShown"] = fields["keywords"];
  const auto stored = info.is_object() ? info.find("keywords") : info.end();
  // The raw value, not the joined text: a stored ["a; b", "c"] shows as "a; b; c", from which the
  // two entries can't be told apart again.
  fields["keywordsStored"] = stored == info.end() ? Json(nullptr) : *stored;
  fields["uid"] = uid ? Json(*uid) : Json(nullptr);
  return fields;
}

void open_file_info(AppCore& app) {
  // A query: its refusal (no document) opens nothing and says nothing.
  const engine::CmdResult info = app.session.execute("file.info.get", Json::object());
  if (!info) return;
  // The uid is noted now because the active document may be another one by the time OK is pressed.
  const engine::DocState* active = app.session.active();
  app.open_dialog("fileInfo", file_info_fields(*info, active ? std::optional(active->uid) : std::nullopt));
}

Json file_info_params(const Dialog& d) {
  const Json* shown = d.field("keywordsShown");
  // Without a seeded string to compare with, the keywords count as edited and are sent.
  const bool edited = !(shown && shown->is_string() && shown->get_ref<const std::string&>() == d.s("keywords"));
  Json params = Json::object();
  for (const std::string_view key : k_keys) {
    const Json* v = d.field(key);
    // A field the dialog doesn't hold is left out of the command instead of being sent empty.
    if (!v) continue;
    if (key != "keywords") {
      params[std::string(key)] = *v;
      continue;
    }
    // Untouched keywords are left out, so that merely pressing OK doesn't send the joined text
    // back as a new list.
    if (!edited) continue;
    if (!v->is_string()) {
      params["keywords"] = *v;
      continue;
    }
    std::vector<std::string> stored;
    if (const Json* s = d.field("keywordsStored"); s && s->is_array())
      for (const Json& e : *s)
        if (e.is_string()) stored.push_back(e.get<std::string>());
    // The stored entries go along with the edited text, as the text alone doesn't show which "; "
    // belongs inside an entry.
    params["keywords"] = doc::parse_keywords_keeping(v->get_ref<const std::string&>(), stored);
  }
  return params;
}

std::expected<Json, std::string> confirm_file_info(AppCore& app, const Dialog& d) {
  Json params = file_info_params(d);
  const engine::DocState* active = app.session.active();
  const std::optional<std::uint64_t> uid = uid_of(d);
  // Nothing to switch when the dialog has no uid or its document is already active.
  if (!uid || (active && active->uid == *uid)) return app.run("file.info", std::move(params));
  const std::optional<std::size_t> target = index_of(app.session, *uid);
  if (!target) {
    app.status(std::string(k_closed));
    // A closed document ends as a null value with a status text, not as an error.
    return Json(nullptr);
  }
  // Activating another document ends the merge preview of this one: noted to be shown again.
  const std::optional<std::uint64_t> before = active ? std::optional(active->uid) : std::nullopt;
  // Read before the activation below, which ends the preview.
  const std::optional<std::uint32_t> record = active ? active->merge_preview : std::nullopt;
  if (auto r = app.run("file.activate", Json{{"index", *target}}); !r) return r;
  // The result is held, not returned at once, so that a refusal still passes through the switch
  // back.
  std::expected<Json, std::string> applied = app.run("file.info", std::move(params));
  if (!before) return applied;
  // Looked up afresh by uid. If the earlier document is gone, the switch back is skipped; if the
  // switch or the preview fails, that error replaces the result of "file.info".
  if (const std::optional<std::size_t> back = index_of(app.session, *before)) {
    if (auto r = app.run("file.activate", Json{{"index", *back}}); !r) return r;
    if (record)
      if (auto r = app.run("data.preview", Json{{"record", *record}}); !r) return r;
  }
  return applied;
}

void add_info_theme_font_bodies(BodyTable& table) {
  table.emplace("fileInfo", file_info_body);
  add_color_theme_body(table);
  add_find_font_body(table);
}

}  // namespace vt::app_ui::dialogs
