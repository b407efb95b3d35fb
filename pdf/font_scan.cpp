/*
 * Follows the text state through page content and records the names of fonts that show visible
 * text without being embedded. content walks one stream and hands each form it draws to form,
 * which calls content again one level deeper. One FontScan serves the whole document: font, mode
 * and names start afresh on each page, while the operation count, the limit flags and the cache
 * carry on. unembedded_fonts then groups the names by page and words the findings.
 */
#include "pdf/font_scan.h"

#include <fmt/format.h>

#include "base/utf8.h"
#include "pdf/limits.h"
#include "pdf/pdfx4_bytes.h"

namespace vt::pdf::pdfx::fonts {

bool font_embedded(QPDFObjectHandle font) {
  if (!font.isDictionary()) return false;
  QPDFObjectHandle subtype = font.getKey("/Subtype");
  if (subtype.isNameAndEquals("/Type3")) return true;
  // Stays unset when a Type 0 font has no usable descendant; such a font counts as not embedded,
  // as does a simple font without a descriptor.
  QPDFObjectHandle descriptor;
  if (subtype.isNameAndEquals("/Type0")) {
    QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
    if (descendants.isArray() && descendants.getArrayNItems() > 0) {
      QPDFObjectHandle first = descendants.getArrayItem(0);
      if (first.isDictionary()) descriptor = first.getKey("/FontDescriptor");
    }
  } else {
    descriptor = font.getKey("/FontDescriptor");
  }
  if (!descriptor.isDictionary()) return false;
  return descriptor.hasKey("/FontFile") || descriptor.hasKey("/FontFile2") || descriptor.hasKey("/FontFile3");
}

namespace {

std::string font_name(QPDFObjectHandle font) {
  QPDFObjectHandle base = font.getKey("/BaseFont");
  if (!base.isName()) return "(unnamed)";
  // Names may hold any bytes; findings are UTF-8.
  return base::utf8::sanitize(std::string_view(base.getName()).substr(1));
}

bool is_name(const content::Operation& o, std::size_t i) {
  return o.operands.size() > i && o.operands[i].kind == content::Kind::name;
}

bool shows_text(std::string_view op) { return op == "Tj" || op == "TJ" || op == "'" || op == "\""; }

}  // namespace

void FontScan::start_page() {
  current_font.reset();
  mode = 0;
  names.clear();
}

void FontScan::content(std::string_view data, const content::Resources& resources, int depth) {
  // 1.
  if (depth > limits::kContentDepth) return;
  // Local to this stream, so a q left open here doesn't reach the next stream, and a Q without its
  // q changes nothing.
  std::vector<std::pair<std::optional<Font>, std::int64_t>> saved;
  content::walk(data, [&](const content::Operation& o) {
    // 2.
    if (operations >= operation_budget_) {
      // The test comes before the count: with a budget of 3 the fourth operator sets the flag,
      // while a document of exactly 3 operators ends without it.
      operation_limit = true;
      return false;
    }
    ++operations;
    // 3.
    const std::string_view op = o.op;
    if (op == "q") {
      saved.emplace_back(current_font, mode);
    } else if (op == "Q") {
      if (!saved.empty()) {
        std::tie(current_font, mode) = std::move(saved.back());
        saved.pop_back();
      }
    } else if (op == "Tf") {
      // Reset first, so that after a Tf with an unknown font the text isn't blamed on the font set
      // before.
      current_font.reset();
      if (is_name(o, 0)) {
        auto found = resources.locate("/Font", content::name_value(o.operands[0]));
        if (found.value.isDictionary()) current_font = Font{found.value, std::move(found.identity)};
      }
    } else if (op == "Tr") {
      if (auto m = o.operands.empty() ? std::nullopt : content::integer_value(o.operands[0])) mode = *m;
    } else if (shows_text(op)) {
      // Mode 3 neither fills nor strokes, so its text is invisible and needs no embedded font.
      if (mode != 3 && current_font && !font_embedded(current_font->dict)) names.insert(font_name(current_font->dict));
    } else if (op == "Do" && !o.operands.empty() && o.operands.back().kind == content::Kind::name) {
      QPDFObjectHandle x = resources.find("/XObject", content::name_value(o.operands.back()));
      if (x.isStream() && x.getDict().getKey("/Subtype").isNameAndEquals("/Form"))
        return form(x, resources, depth);
    }
    return true;
  });
}

bool FontScan::form(QPDFObjectHandle x, const content::Resources& resources, int depth) {
  const QPDFObjGen id = content::id_of(x);
  // 1. Too deep: a form already being scanned is a cycle, not a depth problem.
  if (depth >= limits::kContentDepth) {
    if (!active_.contains(id)) depth_limit = true;
    return true;
  }
  // 2.
  if (!active_.insert(id).second) return true;
  // 3.
  std::string key = fmt::format("{},{}|{}|{}|{}|", id.getObj(), id.getGen(), resources.identity(),
                                current_font ? current_font->identity : "-", mode);
  // The enclosing forms belong in the key because they decide where a cycle is cut. If forms 5 and
  // 7 draw each other, 7 inside 5 stops at 5, but 7 drawn from the page enters 5 and may find more
  // names.
  for (const auto& f : stack_) key += fmt::format("{},{};", f.getObj(), f.getGen());
  // A use answered from the cache spends the operations its scan made, so the limit stops every
  // scan at the same operator; a use the budget can't pay for is scanned to where it stops.
  auto hit = use_cache_ ? cache_.find(key) : cache_.end();
  // operations never exceeds the budget, so the subtraction can't wrap. With a budget of 100, 90
  // spent and a cached cost of 12, the hit is refused and the form is scanned until the limit
  // stops it.
  if (hit != cache_.end() && hit->second.operations <= operation_budget_ - operations) {
    names.insert(hit->second.names.begin(), hit->second.names.end());
    operations += hit->second.operations;
    active_.erase(id);
    return true;
  }
  // 4.
  const content::Resources inner = resources.inside(x.getDict().getKey("/Resources"), x);
  const auto font = current_font;
  const auto saved_mode = mode;
  // The caller's names are set aside so that the cache entry holds just what this form and the
  // forms inside it show; they are merged back below.
  std::set<std::string> outer = std::move(names);
  names.clear();
  // The difference taken later includes nested forms and their cache hits. A scan cut off by the
  // limit isn't cached, since its names and cost are incomplete.
  const std::uint64_t before = operations;
  stack_.push_back(id);
  if (auto data = content::File::stream_data(x)) content(*data, inner, depth + 1);
  stack_.pop_back();
  // 5.
  if (!operation_limit && use_cache_)
    cache_.emplace(std::move(key), Scanned{names, operations - before});
  names.insert(outer.begin(), outer.end());
  // Do leaves the caller's graphics state as it was, so a Tf or Tr inside the form must not leak
  // out.
  current_font = font;
  mode = saved_mode;
  active_.erase(id);
  // 6.
  return !operation_limit;
}

std::vector<std::string> unembedded_fonts(content::File& file, bool use_cache, std::uint64_t operation_budget) {
  // 1.
  FontScan scan(use_cache, operation_budget);
  std::map<std::string, std::vector<std::uint32_t>> pages;
  // 2.
  std::uint32_t number = 0;
  for (auto& page : file.pages()) {
    ++number;
    scan.start_page();
    if (auto data = content::File::page_content(page)) scan.content(*data, content::File::page_resources(page), 0);
    for (const auto& name : scan.names) pages[name].push_back(number);
    // Comes after the names are stored, so what the interrupted page showed up to the limit is
    // still reported.
    if (scan.operation_limit) break;
  }
  // 3.
  std::vector<std::string> out;
  for (const auto& [name, on] : pages) {
    const auto list = page_list(on);
    out.push_back(fmt::format("the font {} isn't embedded (page{} {}): PDF/X-4 needs every font used for visible "
                              "text embedded",
                              name, list.plural, list.numbers));
  }
  // 4.
  if (scan.operation_limit)
    out.emplace_back("font scan operation limit reached: PDF/X-4 font embedding checks are incomplete");
  if (scan.depth_limit)
    out.emplace_back("font scan nesting depth limit reached: PDF/X-4 font embedding checks are incomplete");
  return out;
}

std::vector<std::string> unembedded_fonts(std::span<const std::uint8_t> pdf) {
  try {
    auto file = content::File::open(pdf);
    if (!file) return {};
    return unembedded_fonts(*file);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace vt::pdf::pdfx::fonts
