/*
 * Describes a colour as the JSON fields the picker dialog starts from, and opens that dialog on a
 * named colour of a document. The hex is written for every colour model; the component array is
 * added only for RGB and CMYK, in that model's own scale.
 */
#include "app-ui/kit/dialog/picker_fields.h"

#include <string>
#include <utility>
#include <variant>

#include "app-ui/kit/app_core.h"
#include "doc/document.h"

namespace vt::app_ui::panels::swatches {

using Json = base::json::Value;

Json picker_fields(const std::optional<color::Color>& colour, bool stroke) {
  const color::Color c = colour.value_or(color::Color::rgb(0.0f, 0.0f, 0.0f));
  Json out = Json::object();
  out["target"] = stroke ? "stroke" : "fill";
  out["hex"] = c.to_hex();
  // A component of 0.5 becomes 127.5 here and 50 in the CMYK branch.
  if (const auto* rgb = std::get_if<color::Color::Rgb>(&c.value)) {
    out["model"] = "rgb";
    out["rgb"] = Json::array({double(rgb->r) * 255.0, double(rgb->g) * 255.0, double(rgb->b) * 255.0});
  } else if (const auto* cmyk = std::get_if<color::Color::Cmyk>(&c.value)) {
    out["model"] = "cmyk";
    out["cmyk"] = Json::array({double(cmyk->c) * 100.0, double(cmyk->m) * 100.0, double(cmyk->y) * 100.0,
                               double(cmyk->k) * 100.0});
  } else {
    // The dialog takes a grey from its hex.
    out["model"] = "rgb";
  }
  return out;
}

}  // namespace vt::app_ui::panels::swatches

namespace vt::app_ui::dialogs {

void open_color_picker(AppCore& app, const doc::Document& doc, std::string_view name, bool stroke, bool text) {
  // If the name resolves to no colour, the picker starts from black.
  base::json::Value fields = panels::swatches::picker_fields(doc.resolve_color(name, 1.0f), stroke);
  fields["text"] = text;
  app.open_dialog(std::string(color_picker::k_dialog), std::move(fields));
}

}  // namespace vt::app_ui::dialogs
