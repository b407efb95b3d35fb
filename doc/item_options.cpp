// Stored forms of the items' export, liquid, form-field, button, media and live-caption settings.

#include "doc/item_options.h"

#include "base/json.h"
#include "doc/stored_form_internal.h"

namespace vt::doc {

namespace json = base::json;

namespace {

// Each stored spelling is paired with its enumerator by value, not by position, so reordering the
// enum leaves stored names intact. A kind added to the enum needs its own row here, or this table
// has no name for it.
constexpr base::EnumName<FieldKind> k_field_kind_names[] = {{FieldKind::text_field, "textField"},
                                                            {FieldKind::check_box, "checkBox"},
                                                            {FieldKind::combo_box, "comboBox"},
                                                            {FieldKind::list_box, "listBox"},
                                                            {FieldKind::signature, "signature"}};

// The function-local static is built on the first call and shared by later ones; C++ makes that
// construction thread-safe, so no lock is needed here. Each row ties a stored key to a member
// pointer: a member can be renamed freely, but a changed string changes the stored form, as with
// page_break_before, kept as "pageBreakBefore".
const json::Record<ExportOptions>& export_schema() {
  static const auto s = json::Record<ExportOptions>("ExportOptions")
                            .field("artifact", &ExportOptions::artifact)
                            .field("rasterize", &ExportOptions::rasterize)
                            .field("align", &ExportOptions::align)
                            .field("pageBreakBefore", &ExportOptions::page_break_before);
  return s;
}

// The rows are independent and no combination is ruled out here: opposite pins such as pinLeft and
// pinRight may both be true, together with resizeWidth.
const json::Record<ObjectLiquid>& liquid_schema() {
  static const auto s = json::Record<ObjectLiquid>("ObjectLiquid")
                            .field("resizeWidth", &ObjectLiquid::resize_width)
                            .field("resizeHeight", &ObjectLiquid::resize_height)
                            .field("pinTop", &ObjectLiquid::pin_top)
                            .field("pinBottom", &ObjectLiquid::pin_bottom)
                            .field("pinLeft", &ObjectLiquid::pin_left)
                            .field("pinRight", &ObjectLiquid::pin_right);
  return s;
}

// Only the kind and the name are marked as required. The four rows with omit_default need not
// appear while they hold their defaults, and fontSize carries neither mark. The row "required" is
// the form field's own flag and has nothing to do with json::required.
const json::Record<FormField>& form_field_schema() {
  static const auto s = json::Record<FormField>("FormField")
                            .field("kind", &FormField::kind, json::required)
                            .field("name", &FormField::name, json::required)
                            .field("value", &FormField::value, json::omit_default)
                            .field("options", &FormField::options, json::omit_default)
                            .field("multiline", &FormField::multiline, json::omit_default)
                            .field("required", &FormField::required, json::omit_default)
                            .field("fontSize", &FormField::font_size);
  return s;
}

const json::Variant<ButtonAction::Kind>& button_schema() {
  using B = ButtonAction;
  // Only the two actions that carry data need a record of their own. Both are declared before the
  // variant schema because its initialiser uses them, and as statics they are destroyed after it.
  static const auto page = json::Record<B::GoToPage>("variant ButtonAction::GoToPage")
                               .field("page", &B::GoToPage::page, json::required);
  static const auto url =
      json::Record<B::GoToUrl>("variant ButtonAction::GoToUrl").field("url", &B::GoToUrl::url, json::required);
  // The action's name sits under "kind" beside the action's own fields, so {"kind": "goToPage",
  // "page": 2} leads to the third page, the index being 0-based. An alternative added to B::Kind
  // needs an entry here too.
  static const auto s = json::Variant<B::Kind>("ButtonAction", json::Internal{"kind"})
                            .record<B::GoToPage>("goToPage", page)
                            .unit<B::GoToFirstPage>("goToFirstPage")
                            .unit<B::GoToLastPage>("goToLastPage")
                            .unit<B::GoToNextPage>("goToNextPage")
                            .unit<B::GoToPreviousPage>("goToPreviousPage")
                            .record<B::GoToUrl>("goToUrl", url);
  return s;
}

const json::Record<MediaOptions>& media_schema() {
  // The member behind the key "loop" is called looping, and poster is the one row given a
  // predicate, since it is an optional rather than a flag.
  static const auto s = json::Record<MediaOptions>("MediaOptions")
                            .field("playOnPageLoad", &MediaOptions::play_on_page_load)
                            .field("loop", &MediaOptions::looping)
                            .field("controls", &MediaOptions::controls)
                            .field("poster", &MediaOptions::poster, stored::is_absent);
  return s;
}

const json::Record<LiveCaption>& caption_schema() {
  // "template" is a C++ keyword, hence the differing member name.
  static const auto s = json::Record<LiveCaption>("LiveCaption")
                            .field("source", &LiveCaption::source, json::required)
                            .field("template", &LiveCaption::template_text, json::required);
  return s;
}

}  // namespace

// The argument's value is ignored; its type alone picks the overload.
std::span<const base::EnumName<FieldKind>> enum_names(FieldKind) { return k_field_kind_names; }

// Writing and reading of a type share one schema, so their keys cannot drift apart. The reader's
// status is passed on unchanged.
void write_json(json::Out& o, const ExportOptions& v) { export_schema().write(o, v); }
json::Status read_json(const json::Value& v, ExportOptions& out) { return export_schema().read(v, out); }
void write_json(json::Out& o, const ObjectLiquid& v) { liquid_schema().write(o, v); }
json::Status read_json(const json::Value& v, ObjectLiquid& out) { return liquid_schema().read(v, out); }
void write_json(json::Out& o, const FormField& v) { form_field_schema().write(o, v); }
json::Status read_json(const json::Value& v, FormField& out) { return form_field_schema().read(v, out); }
// The schema describes the variant, so the wrapper hands over its kind member and ButtonAction
// adds no level of its own to the stored form.
void write_json(json::Out& o, const ButtonAction& v) { button_schema().write(o, v.kind); }
json::Status read_json(const json::Value& v, ButtonAction& out) { return button_schema().read(v, out.kind); }
void write_json(json::Out& o, const MediaOptions& v) { media_schema().write(o, v); }
json::Status read_json(const json::Value& v, MediaOptions& out) { return media_schema().read(v, out); }
void write_json(json::Out& o, const LiveCaption& v) { caption_schema().write(o, v); }
json::Status read_json(const json::Value& v, LiveCaption& out) { return caption_schema().read(v, out); }

}  // namespace vt::doc
