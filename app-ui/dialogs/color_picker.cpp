/*
 * Keeps one colour as RGB bytes, CMYK percentages and hex digits, and lets the user edit it in any
 * of these forms. Each frame `body` reads the fields through `values_of`, draws the widgets,
 * gathers at most one `Edit` and hands it to `apply`, which derives the other forms and writes
 * them all back. The "edited" and "model" fields then decide whether `confirm` runs a command and
 * which form of the colour it sends. The last functions load a colour profile and refresh the
 * Color Settings dialog if it is open.
 */
#include "app-ui/dialogs/color_picker.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/kit/dialog/picker_fields.h"
#include "app-ui/kit/rtl/shown.h"
#include "color/color.h"
#include "color/settings.h"
#include "base/utf8.h"
#include "doc/document.h"
#include "engine/cmd/readers.h"
#include "ui/access.h"
#include "ui/field.h"
#include "ui/interact.h"

namespace vt::app_ui::dialogs::color_picker {
namespace {

using Json = base::json::Value;

constexpr float k_hex_width = 70.0f;
constexpr float k_square_width = 180.0f;

// Rounds to a whole byte within 0 to 255: 127.5 gives 128 and 300 gives 255. NaN and infinities
// give 0, so the conversions to int in `hex_digits` are defined.
double byte_of(double v) { return std::round(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 255.0)); }

// Takes bytes and gives percentages. The conversion uses the active colour settings' intent, so
// the same RGB can give other inks after those settings change.
std::array<double, 4> cmyk_from(const std::array<double, 3>& rgb) {
  const auto c = color::Color::rgb(float(rgb[0] / 255.0), float(rgb[1] / 255.0), float(rgb[2] / 255.0))
                     .to_cmyk_managed(color::active_settings().intent);
  return {double(c[0]) * 100.0, double(c[1]) * 100.0, double(c[2]) * 100.0, double(c[3]) * 100.0};
}

std::array<double, 3> rgb_from_hex(std::string_view text, const std::array<double, 3>& otherwise) {
  const std::optional<color::Color> c = color::Color::from_hex(text);
  if (!c) return otherwise;
  const color::Float3 v = c->to_rgb();
  return {std::round(double(v[0]) * 255.0), std::round(double(v[1]) * 255.0), std::round(double(v[2]) * 255.0)};
}

// Six lower-case digits without "#": {255, 128, 0} gives "ff8000". Going through `byte_of` keeps
// each channel to two digits.
std::string hex_digits(const std::array<double, 3>& rgb) {
  return fmt::format("{:02x}{:02x}{:02x}", int(byte_of(rgb[0])), int(byte_of(rgb[1])), int(byte_of(rgb[2])));
}

template <std::size_t N>
Json array_of(const std::array<double, N>& v) {
  Json a = Json::array();
  for (const double x : v) a.push_back(x);
  return a;
}

// Reads ImGui's last item, so it must follow its widget directly, before anything else is drawn.
void name_last(ui::Context& ctx, ui::access::Role role, std::string name) {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ui::rects::record(ctx, ImGui::GetItemID(), {{a.x, a.y}, {b.x, b.y}});
  ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = role, .label = std::move(name)});
}

/// One number cell: its letter, then a drag number 0 to `max`. The new value when it changed.
std::optional<double> number_cell(ui::Context& ctx, const char* letter, double value, float max, const char* format) {
  ImGui::TableNextColumn();
  ImGui::TextUnformatted(letter);
  ImGui::TableNextColumn();
  float v = float(value);
  ImGui::SetNextItemWidth(64.0f);
  // `AlwaysClamp` also holds numbers typed into the cell to the range, not just dragged ones. The
  // letter forms the widget's ID, so it must be unique within the table.
  const bool changed = ImGui::DragFloat(fmt::format("##{}", letter).c_str(), &v, 0.5f, 0.0f, max, format,
                                        ImGuiSliderFlags_AlwaysClamp);
  name_last(ctx, ui::access::Role::text_field, letter);
  if (!changed) return std::nullopt;
  return double(v);
}

}  // namespace

// Each form falls back on the one before it, so an opener may give only "hex": "#ff0000" alone
// yields RGB 255, 0, 0, inks derived from that, and the RGB model. With no "model" field, the mere
// presence of "cmyk" selects CMYK.
Values values_of(const Dialog& d) {
  Values v;
  // 1.
  if (const auto rgb = d.nums<3>("rgb")) v.rgb = *rgb;
  else v.rgb = rgb_from_hex(d.s("hex"), {0.0, 0.0, 0.0});
  // 2.
  if (const auto cmyk = d.nums<4>("cmyk")) v.cmyk = *cmyk;
  else v.cmyk = cmyk_from(v.rgb);
  // 3.
  if (const Json* model = d.field("model")) v.cmyk_model = model->is_string() && model->get<std::string>() == "cmyk";
  else v.cmyk_model = d.field("cmyk") != nullptr;
  return v;
}

// Even an edit of kind `none` writes the four colour fields, so after the first frame they are all
// present and `values_of` no longer needs its fallbacks.
void apply(Dialog& d, const Edit& edit) {
  Values v = values_of(d);
  using K = Edit::Kind;
  switch (edit.kind) {
    case K::none: break;
    // The model is left as it was: if it is CMYK, the inks derived here are what `confirm_params`
    // will send.
    case K::picker:
      v.rgb = edit.rgb;
      v.cmyk = cmyk_from(v.rgb);
      break;
    case K::hex: {
      // The raw text is kept even when it is not yet a colour, so that half-typed digits are still
      // there on the next frame.
      d.fields["hexEdit"] = edit.text;
      const std::array<double, 3> typed = rgb_from_hex(edit.text, v.rgb);
      std::array<double, 3> bytes{};
      // Compared as bytes because the stored RGB may hold fractions: 127.4 is shown as 7f, and
      // typing 7f again must not count as a change.
      for (std::size_t i = 0; i < 3; ++i) bytes[i] = byte_of(v.rgb[i]);
      // A text that is not a colour, or the colour already shown, changes nothing else.
      if (!color::Color::from_hex(edit.text) || typed == bytes) {
        // The empty edit rewrites the fields with their present values, and returning here avoids
        // setting "edited".
        apply(d, Edit{});
        return;
      }
      v.rgb = typed;
      v.cmyk = cmyk_from(v.rgb);
      break;
    }
    // Editing a number also chooses the model: R, G or B switches to RGB, and an ink switches to
    // CMYK.
    case K::rgb:
      v.rgb.at(edit.channel) = edit.value;
      v.cmyk_model = false;
      v.cmyk = cmyk_from(v.rgb);
      break;
    case K::cmyk: {
      // The inks stay exactly as entered and only RGB is derived from them. Converting back from
      // RGB could alter the other three inks.
      v.cmyk.at(edit.channel) = edit.value;
      v.cmyk_model = true;
      const color::Float3 rgb = color::Color::cmyk(float(v.cmyk[0] / 100.0), float(v.cmyk[1] / 100.0),
                                                   float(v.cmyk[2] / 100.0), float(v.cmyk[3] / 100.0))
                                    .to_rgb();
      for (std::size_t i = 0; i < 3; ++i) v.rgb[i] = byte_of(double(rgb[i]) * 255.0);
      break;
    }
  }
  // `confirm_params` sends nothing without this flag, and later frames without an edit leave it
  // set.
  if (edit.kind != K::none) d.fields["edited"] = true;
  // 6.
  d.fields["rgb"] = array_of(v.rgb);
  d.fields["cmyk"] = array_of(v.cmyk);
  d.fields["model"] = v.cmyk_model ? "cmyk" : "rgb";
  d.fields["hex"] = "#" + hex_digits(v.rgb);
}

void body(AppCore&, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  // A snapshot taken before the widgets run: an edit made in this frame is stored by `apply` at
  // the end and reaches the other widgets on the next one.
  const Values v = values_of(d);
  Edit edit;
  // 4. The square and hue bar on the RGB bytes.
  std::array<float, 3> square{};
  for (std::size_t i = 0; i < 3; ++i) square[i] = float(byte_of(v.rgb[i]) / 255.0);
  ImGui::BeginGroup();
  ImGui::SetNextItemWidth(k_square_width);
  if (ImGui::ColorPicker3("##color_picker_square", square.data(),
                          ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoSidePreview |
                              ImGuiColorEditFlags_NoLabel | ImGuiColorEditFlags_PickerHueBar)) {
    std::array<double, 3> bytes{};
    for (std::size_t i = 0; i < 3; ++i) bytes[i] = std::round(std::clamp(double(square[i]), 0.0, 1.0) * 255.0);
    bool differs = false;
    for (std::size_t i = 0; i < 3; ++i) differs = differs || bytes[i] != byte_of(v.rgb[i]);
    // Only a change of at least one whole byte counts. Otherwise float noise from the picker would
    // become an edit and replace entered inks with derived ones.
    if (differs) edit = {.kind = Edit::Kind::picker, .rgb = bytes, .text = {}};
  }
  name_last(ctx, ui::access::Role::button, "Color Square");
  ImGui::EndGroup();
  ImGui::SameLine();
  ImGui::BeginGroup();
  if (ImGui::BeginTable("cp_values", 4, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoHostExtendX)) {
    constexpr const char* k_rgb[] = {"R", "G", "B"};
    constexpr const char* k_cmyk[] = {"C", "M", "Y", "K"};
    for (std::size_t row = 0; row < 4; ++row) {
      ImGui::TableNextRow();
      if (row < 3) {
        if (const auto n = number_cell(ctx, k_rgb[row], v.rgb[row], 255.0f, "%.0f"))
          edit = {.kind = Edit::Kind::rgb, .channel = row, .value = *n, .text = {}};
      } else {
        // RGB has no fourth channel, so two empty cells keep K in the same columns as C, M and Y.
        ImGui::TableNextColumn();
        ImGui::TableNextColumn();
      }
      if (const auto n = number_cell(ctx, k_cmyk[row], v.cmyk[row], 100.0f, "%.0f%%"))
        edit = {.kind = Edit::Kind::cmyk, .channel = row, .value = *n, .text = {}};
    }
    ImGui::EndTable();
  }
  ImGui::Dummy({0.0f, 6.0f});
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("#");
  ImGui::SameLine();
  // Computed before the field is drawn, so the label and the ID stack must match those of the
  // `text_field` call below, or focus would go unnoticed.
  const ImGuiID hex_id = ImGui::GetID("##color_picker_hex");
  const bool focused = ImGui::GetActiveID() == hex_id;
  // The edit starts from the digits shown, so that a field left unchanged is no edit.
  if (!focused) d.fields.erase("hexEdit");
  // While the field has focus it shows the user's own text. Showing the derived digits instead
  // would overwrite an unfinished entry on each frame.
  std::string text = focused && d.field("hexEdit") ? d.s("hexEdit") : hex_digits(v.rgb);
  ImGui::SetNextItemWidth(k_hex_width);
  const bool typed = rtl::text_field(ctx, "##color_picker_hex", text);
  name_last(ctx, ui::access::Role::text_field, "Hex");
  control::add_shown_field(ctx, "colorPickerHex", {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                                                   {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}});
  if (typed) edit = {.kind = Edit::Kind::hex, .text = text};
  ImGui::EndGroup();
  // 5-6.
  apply(d, edit);
}

// There are three results: an error text, an empty optional when nothing was edited, or the
// command's parameters. Channels are sent as fractions, so 50% cyan becomes 0.5 and a red byte of
// 255 becomes 1.0.
std::expected<std::optional<Json>, std::string> confirm_params(const Dialog& d) {
  if (!d.b("edited")) return std::optional<Json>();
  Json colour;
  if (d.s("model") == "cmyk") {
    const auto c = d.nums<4>("cmyk");
    if (!c) return std::unexpected(std::string("no colour"));
    colour = {{"model", "cmyk"}, {"c", (*c)[0] / 100.0}, {"m", (*c)[1] / 100.0}, {"y", (*c)[2] / 100.0},
              {"k", (*c)[3] / 100.0}};
  } else {
    const auto c = d.nums<3>("rgb");
    if (!c) return std::unexpected(std::string("no colour"));
    colour = {{"model", "rgb"}, {"r", (*c)[0] / 255.0}, {"g", (*c)[1] / 255.0}, {"b", (*c)[2] / 255.0}};
  }
  const Json* text = d.field("text");
  return std::optional<Json>(
      Json{{"color", std::move(colour)}, {"target", d.s("target")}, {"text", text && text->is_boolean() && d.b("text")}});
}

// Confirming without an edit closes the dialog and runs no command. An error from the parameters
// or from the command keeps the dialog open with its fields.
Outcome confirm(AppCore& app, Dialog d) {
  auto params = confirm_params(d);
  if (!params) return kept_open(app, std::move(d), std::move(params.error()));
  if (!*params) return closed(Json(nullptr));
  Outcome r = app.run("object.color", std::move(**params));
  if (!r) return kept_open(app, std::move(d), std::move(r.error()));
  return closed(std::move(r));
}

void add_body(BodyTable& table) { table.insert_or_assign(std::string(k_dialog), body); }
void add_confirm(ConfirmTable& table) { table.insert_or_assign(std::string(k_dialog), confirm); }

}  // namespace vt::app_ui::dialogs::color_picker

namespace vt::app_ui::dialogs {

void load_color_profile(AppCore& app, const std::string& path) {
  // 1-2.
  const engine::CmdResult loaded =
      app.session.execute("color.loadProfile", engine::cmd::with_path_bytes(base::json::Value{{"path", path}}));
  // A failed load is reported and leaves both the stored list and any open dialog as they were.
  if (!loaded) {
    app.status_error("Color Settings", loaded.error());
    return;
  }
  // 3. The stored settings hold text only: a name that is not UTF-8 loads for this run alone.
  if (base::utf8::is_valid(path)) {
    // Erasing first avoids duplicates and moves a reloaded profile to the end: [a, b] becomes [b,
    // a] when a is loaded again.
    std::erase(app.state.color_profiles, path);
    app.state.color_profiles.push_back(path);
  }
  // 4.
  const engine::CmdResult settings = app.session.execute("color.settings", base::json::Value::object());
  // The dialog may be closed, or another may be open. The profile stays loaded either way, and
  // only Color Settings has a list to refresh.
  if (!app.dialog || app.dialog->id != "colorSettings") return;
  const base::json::Value* profiles = nullptr;
  if (settings && settings->is_object())
    if (const auto it = settings->find("profiles"); it != settings->end()) profiles = &*it;
  // The list becomes null if the query failed or returned no "profiles".
  app.dialog->fields["profiles"] = profiles ? *profiles : base::json::Value(nullptr);
}

void ask_color_profile(AppCore& app) {
  // The callback returns null whether or not the load succeeded, since `load_color_profile`
  // reports a failure itself through `status_error`.
  app.ask_open("icc", true, [](AppCore& a, const std::string& path) -> std::expected<base::json::Value, std::string> {
    load_color_profile(a, path);
    return base::json::Value(nullptr);
  });
}

}  // namespace vt::app_ui::dialogs
