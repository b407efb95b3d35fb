// The Find/Change dialog's fields as the one parameter object of the text find commands, so that
// Find Next, Change All, Count and OK map the fields to parameters in exactly one way.

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/references.h"
#include "base/translatable.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

// Turns the dialog's fields into one parameter object, runs the command of the pressed button with
// it and writes a short text into "status". The answer's shape differs by button: null or a match
// for Find Next, an object with "count" for Change All, an array for Count. A failed command puts
// its error text there instead.
void replace_once(std::string& text, std::string_view what, std::string_view with) {
  if (const std::size_t at = text.find(what); at != std::string::npos) text.replace(at, what.size(), with);
}

std::string outcome(const AppCore& app, FindButton button, const Json& answer) {
  std::string text;
  switch (button) {
    case FindButton::find_next:
      return app.tr(answer.is_null() ? TR_NOOP("No matches") : TR_NOOP("Found"));
    case FindButton::change_all: {
      const auto it = answer.is_object() ? answer.find("count") : answer.end();
      text = app.tr(TR_NOOP("{count} replacement(s) made"));
      // An object without "count", or an answer that is no object, reads as 0.
      replace_once(text, "{count}", answer.is_object() && it != answer.end() ? it->dump() : std::string("0"));
      return text;
    }
    case FindButton::count:
      text = app.tr(TR_NOOP("{count} match(es)"));
      replace_once(text, "{count}", std::to_string(answer.is_array() ? answer.size() : 0));
      return text;
  }
  return text;
}

}  // namespace

Json find_change_params(const Dialog& d) {
  Json out = Json::object();
  out["find"] = d.s("find");
  out["change"] = d.s("change");
  out["grep"] = d.b("grep");
  out["caseSensitive"] = d.b("caseSensitive");
  out["wholeWord"] = d.b("wholeWord");
  out["scope"] = d.s("scope");
  if (const Json* story = d.field("story")) out["story"] = *story;
  if (const Json* format = d.field("changeFormat"); format && format->is_object()) {
    // Styles are passed only as strings and "chars" only as a non-empty object, renamed to
    // "attrs"; anything else in the format is dropped.
    for (const char* key : {"charStyle", "paraStyle"})
      if (const auto it = format->find(key); it != format->end() && it->is_string()) out[key] = *it;
    if (const auto it = format->find("chars"); it != format->end() && it->is_object() && !it->empty())
      out["attrs"] = *it;
  }
  return out;
}

void press_find_button(AppCore& app, Dialog& d, FindButton button) {
  // Indexed by the button's numeric value, so the order must match FindButton's enumerators: a new
  // button needs its command at the same position.
  static constexpr std::string_view k_commands[] = {"find.next", "find.change", "find.find"};
  Outcome r = app.run(k_commands[static_cast<std::size_t>(button)], find_change_params(d));
  d.fields["status"] = r ? outcome(app, button, *r) : r.error();
}

}  // namespace vt::app_ui::dialogs
