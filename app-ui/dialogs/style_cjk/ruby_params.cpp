/*
 * Holds the data side of the ruby dialog: the table from dialog keys to "type.ruby" arguments, the
 * confirm that sends them, and the hook for the body. Drawing code is reached only through the
 * g_body pointer, so this part needs no link to it.
 */
#include "app-ui/dialogs/style_cjk/ruby.h"

#include <array>
#include <utility>

#include "app-ui/kit/app_core.h"

namespace vt::app_ui::dialogs::style_cjk {
namespace {

using Json = base::json::Value;

// The row count is part of the type: a removed row that leaves 26 standing still compiles and adds
// a row with an empty key.
constexpr std::array<RubyArg, 26> k_args = {{
    {"rubyType", "type", 0},
    {"rubyAlignment", "alignment", 0},
    {"rubyPosition", "position", 0},
    {"rubyXOffset", "xOffset", 1},
    {"rubyYOffset", "yOffset", 1},
    {"rubyFont", "font", 0},
    {"rubyFontStyle", "fontStyle", 0},
    {"rubyFontSize", "size", 1},
    {"rubyXScale", "xScale", 100},
    {"rubyYScale", "yScale", 100},
    {"rubyOpenTypePro", "openTypePro", 0},
    {"rubyAutoTcyDigits", "autoTcyDigits", 1},
    {"rubyAutoTcyIncludeRoman", "autoTcyIncludeRoman", 0},
    {"rubyAutoTcyAutoScale", "autoTcyAutoScale", 0},
    {"rubyOverhangAmount", "overhang", 0},
    {"rubyParentSpacing", "parentSpacing", 0},
    {"rubyAutoAlign", "autoAlign", 0},
    {"rubyAutoScaling", "autoScaling", 0},
    {"rubyScalingMin", "scalingPercent", 100},
    {"rubyFill", "fill", 0},
    {"rubyStroke", "stroke", 0},
    {"rubyFillTint", "fillTint", 100},
    {"rubyStrokeTint", "strokeTint", 100},
    {"rubyStrokeWeight", "strokeWeight", 1},
    {"rubyOverprintFill", "overprintFill", 0},
    {"rubyOverprintStroke", "overprintStroke", 0},
}};

RubyBody g_body = nullptr;

}  // namespace

std::span<const RubyArg> ruby_args() noexcept { return k_args; }

Json ruby_params(const Dialog& d) {
  Json out{{"text", d.s("text")}};
  // A key without a field was not edited and is left out, while a stored JSON null is sent. With
  // "rubyXScale" at 0.5 the result has "xScale" 50.0.
  for (const RubyArg& arg : k_args) {
    const Json* v = d.field(std::string(style::k_char_prefix) + std::string(arg.key));
    if (!v) continue;
    out[std::string(arg.argument)] =
        v->is_number() && arg.multiplier != 0.0 ? Json(v->get<double>() * arg.multiplier) : *v;
  }
  return out;
}

Outcome confirm_ruby(AppCore& app, Dialog d) {
  Outcome r = app.run("type.ruby", ruby_params(d));
  // The arguments were built before this move, so the dialog can be handed back whole with its
  // edits.
  if (!r) return kept_open(app, std::move(d), std::move(r.error()));
  return closed(std::move(r));
}

void set_ruby_body(RubyBody body) { g_body = body; }

void add_ruby_body(BodyTable& table) {
  table.emplace(std::string(k_ruby_dialog), [](AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
    // The pointer is read at each draw, so the body may be installed after this entry is added.
    if (g_body) g_body(app, ctx, d);
  });
}

void add_ruby_confirm(ConfirmTable& table) { table.emplace(std::string(k_ruby_dialog), &confirm_ruby); }

}  // namespace vt::app_ui::dialogs::style_cjk
