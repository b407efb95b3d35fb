/*
 * Keeps a dialog as an id and a JSON object of loosely typed fields. Creation merges the given
 * fields with the defaults and then reshapes them for particular dialogs; after that the readers
 * look a key up through one lookup and convert what they find, giving none, false or empty text
 * when it is missing. Writing a field also reports whether a find/change search now covers
 * something else. Two helpers swap special white space for caret codes and back.
 */
#include "app-ui/kit/dialog/record.h"

#include "engine/cmd/find/find.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;

/// A length from a field: a number is points, a text is typed in `bare` for numbers without unit.
std::optional<double> length(const Json* v, geom::Unit bare) {
  // Only texts use `bare`: with inches, the text "1" is one inch while the number 1 stays one
  // point. Text that does not parse gives none.
  if (!v) return std::nullopt;
  if (v->is_number()) return v->get<double>();
  if (!v->is_string()) return std::nullopt;
  const auto r = geom::parse_measure(v->get_ref<const std::string&>(), bare);
  if (!r) return std::nullopt;
  return *r;
}

// Reshapes the merged fields in place for the few dialogs that need it; other ids pass through
// unchanged.
void adjust(std::string_view id, Json& f) {
  if (id == "frameSize") {
    // Numbers become picas text, while a size that is already text is kept as it was given.
    for (const char* key : {"width", "height"})
      if (auto it = f.find(key); it != f.end() && it->is_number())
        *it = geom::format_measure(it->get<double>(), geom::Unit::picas);
  } else if (id == "footnoteOptions") {
    // Flattens the nested object: {"rule": {"weight": 1}} becomes "rule.weight": 1. The value is
    // moved out before the erase, which ends the iterator's life, and a rule that is not an object
    // is dropped.
    if (auto it = f.find("rule"); it != f.end()) {
      Json rule = std::move(*it);
      f.erase(it);
      if (rule.is_object())
        for (auto m = rule.begin(); m != rule.end(); ++m) f["rule." + m.key()] = std::move(*m);
    }
    // A missing or non-text separator becomes empty text, so the field is a string from here on.
    std::string sep;
    if (auto it = f.find("separator"); it != f.end() && it->is_string()) sep = it->get<std::string>();
    f["separator"] = dialogs::to_codes(std::move(sep));
    if (!f.contains("tab")) f["tab"] = "numbering";
  } else if (id == "paragraphStyleOptions" || id == "characterStyleOptions") {
    if (!f.contains("section")) f["section"] = "general";
  } else if (id == "ruby") {
    if (!f.contains("section")) f["section"] = "cjk.rubyPlacement";
  }
}

/// The members of the find/change fields the find domain depends on ("scope", "story").
Json find_domain(const Json& fields) {
  Json out = Json::object();
  for (const char* key : {"scope", "story"})
    if (auto it = fields.find(key); it != fields.end()) out[key] = *it;
  return out;
}

}  // namespace

// [SECTION] The record

Dialog Dialog::make(std::string id, Json given, const DialogDefaults& defaults) {
  // Given fields that are not an object count as none.
  Dialog out{.id = std::move(id), .fields = Json::object()};
  if (given.is_object()) out.fields = std::move(given);
  if (defaults) {
    Json d = defaults(out.id);
    // Defaults fill only absent keys, so a given null still wins over a default.
    if (d.is_object())
      for (auto it = d.begin(); it != d.end(); ++it)
        if (!out.fields.contains(it.key())) out.fields[it.key()] = std::move(*it);
  }
  // Runs last so that values from the defaults are reshaped too.
  adjust(out.id, out.fields);
  return out;
}

// The pointer leads into `fields`, so it must not be kept across a change to them. A member
// holding null is found; only an absent key gives nullptr.
const Json* Dialog::field(std::string_view key) const {
  if (!fields.is_object()) return nullptr;
  const auto it = fields.find(key);
  return it == fields.end() ? nullptr : &*it;
}

bool Dialog::b(std::string_view key) const {
  const Json* v = field(key);
  // Only a JSON true counts; the number 1 and the text "true" read as false.
  return v && v->is_boolean() && v->get<bool>();
}

std::optional<double> Dialog::n(std::string_view key) const {
  const Json* v = field(key);
  if (!v) return std::nullopt;
  if (v->is_number()) return v->get<double>();
  // The whole trimmed text must be a number: " 12.5 " gives 12.5, "12 pt" gives none.
  if (v->is_string()) return dialogs::parse_decimal(dialogs::trim_blanks(v->get_ref<const std::string&>()));
  return std::nullopt;
}

std::string Dialog::s(std::string_view key) const {
  const Json* v = field(key);
  if (!v) return {};
  if (v->is_string()) return v->get<std::string>();
  // Values other than text come back as JSON, so 12 gives "12" and null gives "null".
  return v->dump();
}

std::optional<double> Dialog::m(std::string_view key) const { return length(field(key), unit); }
std::optional<double> Dialog::pt(std::string_view key) const { return length(field(key), geom::Unit::points); }
std::optional<double> Dialog::m_in(std::string_view key, geom::Unit bare) const { return length(field(key), bare); }

Json Dialog::field_or(std::string_view key, Json fallback) const {
  const Json* v = field(key);
  return v ? *v : std::move(fallback);
}

// Returns true when a find/change edit switches the object mode or changes the find domain, and
// false for any other dialog or key.
bool Dialog::set_field(std::string_view key, Json value) {
  const bool watched = id == "findChange" && (key == "scope" || key == "story" || key == "objectMode");
  // The old mode and domain must be taken before the write below replaces them.
  const bool old_mode = watched && b("objectMode");
  const Json old_domain = watched ? find_domain(fields) : Json();
  if (!fields.is_object()) fields = Json::object();
  fields[std::string(key)] = std::move(value);
  if (!watched) return false;
  // Compared as read by `b`, so going from absent to false is no change.
  if (b("objectMode") != old_mode) return true;
  return !engine::cmd::find::same_find_domain(old_domain, find_domain(fields));
}

Json Dialog::to_json() const { return Json{{"fields", fields}, {"id", id}}; }

namespace dialogs {
namespace {

constexpr std::string_view k_tab = "\t";
constexpr std::string_view k_em = "\u2003";
constexpr std::string_view k_en = "\u2002";

// The search resumes after the inserted text, so a replacement is not scanned again. `from` must
// not be empty, or the loop would never end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

// A tab becomes "^t", an em space "^m" and an en space "^>", so these blanks can be seen and typed
// in a text field.
std::string to_codes(std::string text) {
  text = replace_all(std::move(text), k_tab, "^t");
  text = replace_all(std::move(text), k_em, "^m");
  return replace_all(std::move(text), k_en, "^>");
}

std::string from_codes(std::string text) {
  text = replace_all(std::move(text), "^t", k_tab);
  text = replace_all(std::move(text), "^m", k_em);
  return replace_all(std::move(text), "^>", k_en);
}

}  // namespace dialogs

}  // namespace vt::app_ui
