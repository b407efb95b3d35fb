/*
 * Writes the attributes of form objects and, for buttons, one element per behaviour.
 * form_behaviors picks the element by the kind's variant index, lets kind_attrs add what is
 * special to that kind, then adds the shared name, state and event. Attributes belong to the
 * element open at that moment, so they must all be written before a child is started; for that
 * reason kind_attrs hands its property back and does not write it. An unknown zoom, operation or
 * event code costs only its attribute and a warning, and the behaviour itself is still written.
 */
#include "indd/idml/items/forms.h"

#include <array>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "idml/xml/write.h"
#include "indd/idml/format.h"
#include "indd/idml/items/animation.h"
#include "indd/idml/items/item.h"
#include "indd/idml/write.h"

namespace vt::indd::idml::items {

namespace {

namespace k = model::behavior::k;
using model::behavior::Behavior;

// An empty string means that the edition has no name for the action; behavior_name turns it into
// an empty optional.
struct Translation {
  std::string_view action, english, korean, chinese;
};
constexpr Translation k_behavior_names[] = {
    {"GoTo Anchor", "Go To Destination", "대상으로 이동", ""},
    {"GoTo First Page", "", "첫 페이지로 이동", "跳至第一頁"},
    {"GoTo Next Page", "", "다음 페이지로 이동", "跳至下一頁"},
    {"GoTo Previous Page", "", "이전 페이지로 이동", "跳至上一頁"},
    {"GoTo Next View", "", "다음 보기로 이동", ""},
    {"GoTo Page", "", "", "跳至頁面"},
    {"GoTo URL", "", "", "前往 URL"},
    {"Open File", "", "", "開啟檔案"},
    {"Reset Form", "", "", "清除表格"},
    {"Print Form", "", "", "列印表格"},
    {"Submit Form", "", "", "送出表格"},
    {"Show/Hide Fields", "", "", "顯示/隱藏欄位"},
    {"SwitchToMSOState", "", "상태로 이동", "跳至狀態"},
    {"SwitchToNextMSOState", "", "다음 상태로 이동", "跳至下一個狀態"},
    {"SwitchToPrevMSOState", "", "이전 상태로 이동", "跳至上一個狀態"},
    {"Movie", "", "", "影片"},
    {"Sound", "", "", "聲音"},
};

// Indexed by the active alternative of BehaviorKind, so the order here must follow the order of
// the variant's alternatives.
constexpr std::array<std::string_view, 17> k_elements = {
    "GotoFirstPageBehavior",  "GotoNextPageBehavior",      "GotoPreviousPageBehavior", "GotoNextViewBehavior",
    "GotoPageBehavior",       "GotoAnchorBehavior",        "GotoURLBehavior",          "OpenFileBehavior",
    "SubmitFormBehavior",     "ClearFormBehavior",         "PrintFormBehavior",        "ShowHideFieldsBehavior",
    "GotoStateBehavior",      "GotoNextStateBehavior",     "GotoPreviousStateBehavior", "MovieBehavior",
    "SoundBehavior"};
// Catches an alternative added or removed, but not two that changed places; the order has to be
// kept by hand.
static_assert(k_elements.size() == std::variant_size_v<model::behavior::BehaviorKind>);

std::string_view form_bool(bool b) { return b ? "true" : "false"; }

void unknown_code(const Writer& w, const Behavior& b, std::string_view what, std::int64_t value) {
  warn(w, fmt::format("behaviour {}: {} code {} is not known; left out", b.uid, what, value));
}

// Only 0 and 2 have a name. A code such as 1 leaves the attribute out and is reported with the
// behaviour's uid.
void zoom_attr(const Writer& w, vt::idml::xml::Xml& x, const Behavior& b, std::int32_t code) {
  if (code == 0) x.attr("ZoomSetting", "InheritZoom");
  else if (code == 2) x.attr("ZoomSetting", "FitWindow");
  else unknown_code(w, b, "zoom", code);
}

// The reference is written only when the set of written media holds the uid, so that it cannot
// name an item outside that set. Otherwise the attribute is left out without a warning.
void media_item(const Writer& w, vt::idml::xml::Xml& x, std::string_view name, std::int32_t uid) {
  const auto u = static_cast<std::uint32_t>(uid);
  if (animation::written_media(w).contains(u)) x.attr(name, format::uref(u));
}

// Code 1 is valid for sounds only; on a movie it is reported as unknown.
void operation(const Writer& w, vt::idml::xml::Xml& x, const Behavior& b, std::int32_t code, bool sound) {
  if (code == 0) x.attr("Operation", "Play");
  else if (sound && code == 1) x.attr("Operation", "Stop");
  else unknown_code(w, b, "operation", code);
}

// Called once per visibility to split one list into two, keeping the record's order and putting
// single spaces between references. With no match the result is empty, and the caller still writes
// the attribute.
std::string field_refs(const k::ShowHideFields& s, bool shown) {
  std::string out;
  for (const auto& [uid, show] : s.fields)
    if (show == shown) out += (out.empty() ? "" : " ") + format::uref(uid);
  return out;
}

/// The kind's own attributes, and its property (name and number) when it has one.
std::optional<std::pair<std::string_view, std::int64_t>> kind_attrs(const Writer& w, vt::idml::xml::Xml& x, const Behavior& b) {
  std::optional<std::pair<std::string_view, std::int64_t>> property;
  // The branch is chosen at compile time for each alternative. A kind without a branch, such as
  // the one for printing a form, adds no attributes and returns no property.
  std::visit(
      [&]<class T>(const T& v) {
        if constexpr (std::is_same_v<T, k::GotoFirstPage> || std::is_same_v<T, k::GotoNextPage> ||
                      std::is_same_v<T, k::GotoPreviousPage> || std::is_same_v<T, k::GotoNextView>) {
          zoom_attr(w, x, b, v.value);
        } else if constexpr (std::is_same_v<T, k::GotoPage>) {
          // The page index, then the zoom code.
          zoom_attr(w, x, b, v.second);
          // Turns the zero-based index into a page number: 0 gives 1. Widening before the addition
          // keeps the largest 32-bit index from overflowing.
          x.attr("PageNumber", fmt::format("{}", static_cast<std::int64_t>(v.first) + 1));
        } else if constexpr (std::is_same_v<T, k::GotoAnchor>) {
          // The anchor item (0 for none), then the zoom code; the text is the file's path.
          x.attr("AnchorName", "$ID/");
          zoom_attr(w, x, b, v.second);
          x.attr("FilePath", v.anchor);
          // Going through unsigned keeps a uid with its top bit set positive in the 64-bit
          // property: -1 would come out as 4294967295.
          property.emplace("AnchorItem", static_cast<std::uint32_t>(v.first));
        } else if constexpr (std::is_same_v<T, k::GotoUrl> || std::is_same_v<T, k::SubmitForm>) {
          if (v.url) x.attr("URL", *v.url);
        } else if constexpr (std::is_same_v<T, k::OpenFile>) {
          x.attr("FilePath", v.path);
        } else if constexpr (std::is_same_v<T, k::ShowHideFields>) {
          x.attr("FieldsToHide", field_refs(v, false)).attr("FieldsToShow", field_refs(v, true));
        } else if constexpr (std::is_same_v<T, k::GotoState>) {
          x.attr("AssociatedMultiStateObject", format::uref(static_cast<std::uint32_t>(v.first)));
          x.attr("GoBackOnRollOff", "false");
          // Becomes a child element, so it is returned for the caller to write inside Properties.
          property.emplace("Statetype", v.second);
        } else if constexpr (std::is_same_v<T, k::GotoNextState> || std::is_same_v<T, k::GotoPreviousState>) {
          x.attr("AssociatedMultiStateObject", format::uref(static_cast<std::uint32_t>(v.value)));
          x.attr("LoopsToNextOrPrevious", "true");
        } else if constexpr (std::is_same_v<T, k::Movie>) {
          media_item(w, x, "MovieItem", v.first);
          if (v.third) x.attr("NavigationPointID", fmt::format("{}", *v.third));
          operation(w, x, b, v.second, false);
        } else if constexpr (std::is_same_v<T, k::Sound>) {
          media_item(w, x, "SoundItem", v.first);
          operation(w, x, b, v.second, true);
        }
      },
      b.kind);
  return property;
}

}  // namespace

// The key must begin with the prefix, and the rest must match an action exactly. "$$$/Forms
// Action/GoTo URL" gives "前往 URL" for the Chinese edition and nothing for the Korean one, whose
// entry is empty.
std::optional<std::string_view> behavior_name(Edition edition, std::string_view key) {
  constexpr std::string_view prefix = "$$$/Forms Action/";
  if (!key.starts_with(prefix)) return std::nullopt;
  key.remove_prefix(prefix.size());
  for (const Translation& t : k_behavior_names) {
    if (t.action != key) continue;
    const std::string_view text = edition == Edition::english  ? t.english
                                  : edition == Edition::korean ? t.korean
                                  : edition == Edition::chinese ? t.chinese
                                                                : std::string_view();
    if (text.empty()) return std::nullopt;
    return text;
  }
  return std::nullopt;
}

void form_attrs(vt::idml::xml::Xml& x, const model::item::Form& f) {
  using model::item::FormKind;
  x.attr_opt("Name", f.name).attr_opt("Description", f.description).attr_opt("ExportValue", f.export_value);
  // A range test on the enumerators: it depends on their order in FormKind, so a kind inserted
  // between these two would start to write Required.
  const bool with_required = f.kind >= FormKind::check_box && f.kind <= FormKind::signature_field;
  if (with_required && f.required) x.attr("Required", form_bool(*f.required));
  if (f.multiline) x.attr("Multiline", form_bool(*f.multiline));
  if (f.scrollable) x.attr("Scrollable", form_bool(*f.scrollable));
  if (f.font_size) x.attr("FontSize", format::num(*f.font_size));
  // The style is nested in the font, so FontStyle cannot appear without AppliedFont.
  if (f.font) {
    x.attr("AppliedFont", f.font->family);
    if (f.font->style) x.attr("FontStyle", *f.font->style);
  }
}

void form_behaviors(const Writer& w, vt::idml::xml::Xml& x, const model::item::PageItem& item, const model::item::Form& form) {
  // 1.
  if (form.behaviors.empty()) return;
  // 2.
  if (form.kind != model::item::FormKind::button) {
    warn(w, fmt::format("item {}: behaviours of a {} left out", item.uid, model::item::name_of(form.kind)));
    return;
  }
  // 3.
  for (const Behavior& b : form.behaviors) {
    x.start(k_elements[b.kind.index()]);
    x.attr("Self", format::uref(b.uid));
    // Writes attributes now but only holds on to the property, since starting Properties here
    // would come before Name, EnableBehavior and BehaviorEvent.
    const auto property = kind_attrs(w, x, b);
    // A custom name is written as stored. A built-in one is a key to translate, and Name is left
    // out when the saving edition has no text for it.
    if (!b.name.builtin) x.attr("Name", b.name.text);
    else if (const auto name = behavior_name(w.saving_edition(), b.name.text)) x.attr("Name", *name);
    x.attr("EnableBehavior", form_bool(b.enabled));
    switch (b.event) {
      case 87554: x.attr("BehaviorEvent", "MouseDown"); break;
      case 87555: x.attr("BehaviorEvent", "MouseUp"); break;
      case 87556: x.attr("BehaviorEvent", "MouseEnter"); break;
      default: unknown_code(w, b, "event", b.event);
    }
    // Opened only when there is something to put in it: a property, a label or both. An AnchorItem
    // of 0 still counts, because the test is for presence and not for the value.
    if (property || !b.label.empty()) {
      x.start("Properties");
      if (property) x.start(property->first).attr("type", "long").text(fmt::format("{}", property->second)).end();
      label(x, b.label);
      x.end();
    }
    x.end();
  }
}

}  // namespace vt::indd::idml::items
