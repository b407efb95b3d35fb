/*
 * Turns a keymap into a printable list of shortcuts, as plain text or as one HTML page. Both
 * renderers walk the result of groups(), so they show the same commands in the same order, and
 * differ in how they clean strings: text() passes them through one_line(), html() through
 * escape_html(). Each shortcut is worded once, by binding_text(), while the groups are built.
 * Nothing is kept between calls.
 */
#include "app-ui/dialogs/shortcuts/summary.h"

#include <algorithm>

#include "app-ui/dialogs/shortcuts/rows.h"
#include "plait_i18n/fmt.h"

namespace vt::keymap::ui::summary {

namespace {

// Goes into the page unescaped, so it must stay free of anything that would close the style
// element. The start and inline-end properties follow the page's dir attribute, which lets one
// sheet serve both directions.
constexpr std::string_view k_style =
    "body{font-family:system-ui,sans-serif;margin:2em;color:#111;background:#fff}h1{font-size:1.4em}h2{font-size:1.1em;"
    "margin-top:1.5em;border-bottom:1px solid #ccc}table{border-collapse:collapse;width:100%}th,td{padding:.2em .6em;"
    "vertical-align:top}th{font-weight:normal;text-align:start;width:60%}tr:nth-child(even){background:#f4f4f4}kbd{"
    "font-family:inherit;border:1px solid #bbb;border-radius:3px;padding:0 .3em;margin-inline-end:.3em;white-space:"
    "nowrap}@media print{body{margin:0}tr{break-inside:avoid}}";

}  // namespace

std::string binding_text(const Keymap& keymap, const Text& host, const Binding& binding, const Scope& entry_scope) {
  std::string chord = trigger_text(host, binding.trigger, keymap.platform());
  // A binding without a scope, or with the command's own, needs no suffix.
  if (!binding.scope || *binding.scope == entry_scope) return chord;
  const std::string& name = binding.scope->name();
  // The application scope's name is looked up as interface text, other scope names as segments.
  const std::string scope = *binding.scope == Scope::app() ? host.ui(name) : host.segment(name);
  return plait_i18n::fmt(host.ui("{chord} ({scope})"), {{"chord", chord}, {"scope", scope}});
}

std::vector<Group> groups(const Keymap& keymap, const Text& host) {
  std::vector<Group> out;
  const AreaId all = AreaId::all();
  for (const Bindable& e : keymap.entries()) {
    const std::vector<Binding> bound = keymap.bindings(e.command);
    if (bound.empty()) continue;
    std::vector<std::string> shortcuts;
    shortcuts.reserve(bound.size());
    for (const Binding& b : bound) shortcuts.push_back(binding_text(keymap, host, b, e.scope));
    Heading h = group(all, e, false, host);
    std::string title = h.label.value_or(std::string());
    // Commands under one heading need not be adjacent in the catalogue, so the search covers all
    // groups so far. Equal titles with different ranks stay separate groups.
    auto g = std::find_if(out.begin(), out.end(), [&](const Group& x) { return x.rank == h.rank && x.title == title; });
    // The iterator is taken from insert because growing the vector invalidates the old one.
    if (g == out.end()) g = out.insert(out.end(), Group{std::move(title), {}, h.rank});
    g->rows.emplace_back(host.command(e), std::move(shortcuts));
  }
  // Stability keeps groups of equal rank in the order their first command appeared.
  std::stable_sort(out.begin(), out.end(), [](const Group& a, const Group& b) { return a.rank < b.rank; });
  return out;
}

std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      // A line break written as CR LF becomes two blanks.
      out += ' ';
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // These characters take two bytes in UTF-8, so both are consumed for one blank: C2 85
      // becomes a single space, while C2 A0 is copied unchanged.
      out += ' ';  // U+0080 to U+009F
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input means the ampersands it writes are not escaped again: a<b gives
  // a&lt;b.
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string text(const Keymap& keymap, const Text& host, std::string_view title) {
  std::string out = one_line(title) + "\n";
  for (const Group& g : groups(keymap, host)) {
    out += "\n" + one_line(g.title) + "\n";
    for (const auto& [label, shortcuts] : g.rows) {
      std::string joined;
      for (const std::string& s : shortcuts) joined += (joined.empty() ? "" : ", ") + s;
      // Cleaning label and shortcuts separately leaves the tab between them as the row's sole tab,
      // so the line splits reliably into two columns.
      out += "  " + one_line(label) + "\t" + one_line(joined) + "\n";
    }
  }
  return out;
}

std::string html(const Keymap& keymap, const Text& host, std::string_view title) {
  const std::string t = escape_html(title);
  std::string out = "<!DOCTYPE html>\n<html dir=\"";
  out += host.rtl() ? "rtl" : "ltr";
  out += "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + t + "</title>\n<style>";
  out += k_style;
  out += "</style>\n</head>\n<body>\n<h1>" + t + "</h1>\n";
  for (const Group& g : groups(keymap, host)) {
    out += "<h2>" + escape_html(g.title) + "</h2>\n<table>\n";
    for (const auto& [label, shortcuts] : g.rows) {
      out += "<tr><th scope=\"row\">" + escape_html(label) + "</th><td>";
      // Chords keep their left-to-right order even on a right-to-left page.
      for (const std::string& s : shortcuts) out += "<kbd dir=\"ltr\">" + escape_html(s) + "</kbd>";
      out += "</td></tr>\n";
    }
    out += "</table>\n";
  }
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace vt::keymap::ui::summary
