// The Buttons and Forms panel over the first selected object: its action on release and its
// form field, read from the document each frame and changed through "button.set", "form.set" and
// "form.clear". Typed texts are sent when their field loses the focus, and only when they differ
// from the document's.

#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/interactive/rules.h"
#include "app-ui/panels/interactive/shared.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/json.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/response.h"

namespace vt::app_ui::panels::interactive {
namespace {

using Json = base::json::Value;

constexpr float k_combo_width = 170.0f;

// A snapshot of the first selected object for one frame. Button and field are copies, so they stay
// readable after a command has changed the document.
struct Target {
  std::uint64_t id = 0;
  std::optional<doc::ButtonAction> button;
  std::optional<doc::FormField> field;
  std::size_t pages = 1;
};

std::optional<Target> target(const AppCore& app) {
  const engine::DocState* state = app.session.active();
  if (!state || state->selection.items.empty()) return std::nullopt;
  const doc::ItemId id = state->selection.items.front();
  // At least one page, so that the page field's range of 1 to pages is never reversed.
  Target out{id.value, std::nullopt, std::nullopt, std::max<std::size_t>(1, state->doc->page_count())};
  // An id gone from the document reads as an object that is neither button nor field.
  if (const doc::Item* item = state->doc->item(id)) {
    out.button = item->extras->button;
    out.field = item->extras->form_field;
  }
  return out;
}

template <std::size_t N>
std::vector<std::string> translated(const AppCore& app, const std::array<ActionChoice, N>& choices) {
  // Keeps the order of the choices, because the index picked in the combo is used to look up the
  // same entry in the original array.
  std::vector<std::string> out;
  for (const ActionChoice& c : choices) out.push_back(app.tr(c.label));
  return out;
}

void label_before(const AppCore& app, ui::Context& ctx, const std::string& text) {
  (void)label(ctx, app.state.language, text);
  ImGui::SameLine();
}

/// Steps 2 to 5: the action's row, its page or URL field, and "button.set" at most once.
void button_rows(AppCore& app, ui::Context& ctx, const Target& t) {
  // The rows below follow the document's action and not the one just picked, so picking "page" or
  // "url" brings up its field in the next frame.
  const ActionShown now = shown_action(t.button);
  std::optional<Json> params;
  bool url_typed = false;
  label_before(app, ctx, app.tr(TR_NOOP("On Release")));
  // Stays empty when the action matches none of the choices, and the combo then has no current
  // entry.
  std::optional<std::size_t> current;
  for (std::size_t i = 0; i < k_actions.size(); ++i)
    if (k_actions[i].value == now.value) current = i;
  if (const auto picked = combo(ctx, "button_action", app.tr(TR_NOOP("On Release Action")), translated(app, k_actions),
                                current, k_combo_width, i18n::is_rtl(app.state.language)))
    params = picked_action(now, k_actions[*picked].value);
  if (now.value == "page") {
    label_before(app, ctx, app.tr(TR_NOOP("Page")));
    // The object's id is part of the field's name, so typing for one object does not carry over to
    // the next one selected. Pages are stored from 0 and shown from 1: page 0 appears as 1.
    const std::optional<double> shown =
        widgets::NumField::number("button_page/" + std::to_string(t.id), double(now.page + 1), "", 0)
            .range(1.0, double(t.pages))
            .name(app.tr(TR_NOOP("Page")))
            .show(ctx);
    const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
    // The field hands back its value but not its widget id, so the id is looked up among the
    // published nodes by label and role, and the rectangle is recorded under it.
    for (const ui::access::Node& n : ui::access::nodes(ctx))
      if (n.label == app.tr(TR_NOOP("Page")) && n.role == ui::access::Role::text_field)
        ui::rects::record(ctx, n.id, {{lo.x, lo.y}, {hi.x, hi.y}});
    // The floor comes before the cast, because converting a negative double to an unsigned integer
    // is undefined.
    if (shown) params = page_action(std::uint64_t(std::max(1.0, *shown)));
  }
  if (now.value == "url") {
    const ui::MemoryId key = ui::MemoryId::of("button_url").with(t.id);
    if (const auto text = commit_field(ctx, key, now.url, app.tr(TR_NOOP("URL")), -1.0f)) {
      // An unchanged URL needs no command, so its edit buffer is dropped here. A changed one keeps
      // its buffer until the command has succeeded.
      if (*text != now.url) {
        params = Json{{"action", "url"}, {"url", *text}};
        url_typed = true;
      } else
        forget_edit(ctx, key);
    }
  }
  if (!params) return;
  auto ran = app.run("button.set", std::move(*params));
  // On failure the typed URL stays in the field, where it can be corrected instead of typed again.
  if (!ran) {
    app.status_error(TR_NOOP("Buttons"), ran.error());
    return;
  }
  if (url_typed) forget_edit(ctx, ui::MemoryId::of("button_url").with(t.id));
}

/// Step 8: the rows of an object that is a form field.
std::optional<Json> field_rows(AppCore& app, ui::Context& ctx, const Target& t) {
  const doc::FormField& f = *t.field;
  const std::string kind(kind_value(f.kind));
  const ui::MemoryId name_key = ui::MemoryId::of("form_edit/name").with(t.id);
  const ui::MemoryId value_key = ui::MemoryId::of("form_edit/value").with(t.id);
  const ui::MemoryId choices_key = ui::MemoryId::of("form_edit/choices").with(t.id);
  const std::string choices_now = join_choices(f.options);
  // Set when any text field commits in this frame. The fields are drawn before anything is
  // decided, since |= evaluates its right side even when left is already true.
  bool left = false;
  label_before(app, ctx, app.tr(TR_NOOP("Name")));
  left |= commit_field(ctx, name_key, f.name, app.tr(TR_NOOP("Name")), -1.0f).has_value();
  std::optional<Json> run;
  if (f.kind == doc::FieldKind::check_box) {
    bool checked = checked_by_default(f.value);
    // A check box stores its default as text: "On" when ticked, empty when not.
    if (widgets::checkbox(ctx, app.tr(TR_NOOP("Checked by default")), checked).changed)
      run = Json{{"kind", kind}, {"value", checked ? "On" : ""}};
  }
  const bool lists = f.kind == doc::FieldKind::combo_box || f.kind == doc::FieldKind::list_box;
  if (lists || f.kind == doc::FieldKind::text_field) {
    label_before(app, ctx, app.tr(TR_NOOP("Default")));
    left |= commit_field(ctx, value_key, f.value, app.tr(TR_NOOP("Default")), -1.0f).has_value();
  }
  if (lists) {
    label_before(app, ctx, app.tr(TR_NOOP("Choices")));
    left |= commit_field(ctx, choices_key, choices_now, app.tr(TR_NOOP("Choices")), -1.0f).has_value();
    if (ImGui::IsItemHovered()) rtl::tooltip(ctx, app.tr(TR_NOOP("Separated by commas")));
  }
  bool required = f.required;
  if (widgets::checkbox(ctx, app.tr(TR_NOOP("Required")), required).changed)
    run = Json{{"kind", kind}, {"required", required}};
  if (f.kind == doc::FieldKind::text_field) {
    bool multiline = f.multiline;
    if (widgets::checkbox(ctx, app.tr(TR_NOOP("Multiline")), multiline).changed)
      run = Json{{"kind", kind}, {"multiline", multiline}};
  }
  // A toggled box is sent as its own change, ahead of any texts. Without either there is nothing
  // to send.
  if (run || !left) return run;
  // Reads what is typed if there is an edit in memory, else the document's text. All three texts
  // can then be sent together although one field was left and the others may never have been
  // touched.
  const auto kept = [&](ui::MemoryId key, const std::string& current) {
    const std::string* text = ctx.memory().temporary<std::string>(key);
    return text ? *text : current;
  };
  const std::string name = kept(name_key, f.name), value = kept(value_key, f.value);
  // Choices are compared as parsed lists and not as typed text, so a difference that parsing
  // removes does not count as a change.
  const std::vector<std::string> options = parse_choices(kept(choices_key, choices_now));
  // A focus loss that changed nothing sends nothing: the document would be the same.
  if (name != f.name || value != f.value || options != f.options)
    return Json{{"kind", kind}, {"name", name}, {"value", value}, {"options", options}};
  // With nothing to send, the buffers are dropped so that the fields show the document's texts
  // again.
  for (const ui::MemoryId key : {name_key, value_key, choices_key}) forget_edit(ctx, key);
  return std::nullopt;
}

}  // namespace

void buttons(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  // 1.
  const std::optional<Target> t = target(app);
  if (!t) {
    hint(ctx, app.tr(TR_NOOP("Select an object to make it a button.")));
    return;
  }
  // 2.–5.
  button_rows(app, ctx, *t);
  // 6.
  note(ctx, app.tr(TR_NOOP("Buttons act in interactive PDF export.")));
  ImGui::Separator();
  // 7.
  label_before(app, ctx, app.tr(TR_NOOP("Form Field")));
  // Entry 0 of the combo stands for no field, so the kinds are shifted up by one: a kind with the
  // value 2 selects entry 3. The order of k_field_kinds has to follow the enum for this to hold.
  const std::optional<std::size_t> current =
      t->field ? std::optional<std::size_t>(std::size_t(t->field->kind) + 1) : std::optional<std::size_t>(0);
  if (const auto picked = combo(ctx, "form_kind", app.tr(TR_NOOP("Form Field Type")), translated(app, k_field_kinds),
                                current, k_combo_width, i18n::is_rtl(app.state.language))) {
    if (*picked == 0)
      (void)app.run("form.clear", Json::object());
    else
      (void)app.run("form.set", Json{{"kind", k_field_kinds[*picked].value}});
    // The command just run may have changed or removed the field, while t still describes the old
    // one; its rows wait for the next frame.
    return;
  }
  // 8.
  if (!t->field) return;
  if (std::optional<Json> run = field_rows(app, ctx, *t)) {
    // Read before the parameters are moved into the command. Of the objects field_rows builds, the
    // one with the typed texts is the one that has "options".
    const bool texts = run->contains("options");
    // Buffers are dropped after the texts were accepted. A refused change keeps them for
    // correction, and a toggled box leaves unfinished typing alone.
    if (app.run("form.set", std::move(*run)) && texts)
      for (const char* key : {"form_edit/name", "form_edit/value", "form_edit/choices"})
        forget_edit(ctx, ui::MemoryId::of(key).with(t->id));
  }
}

}  // namespace vt::app_ui::panels::interactive
