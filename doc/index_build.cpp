#include "doc/index_build.h"

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <type_traits>
#include <variant>

#include "base/fault.h"
#include "base/utf8.h"
#include "doc/language.h"
#include "doc/white_space.h"

namespace vt::doc::index {
namespace {

bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0; }

bool is_alphanumeric(char32_t c) {
  if (is_alphabetic(c)) return true;
  const auto t = u_charType(static_cast<UChar32>(c));
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

icu::UnicodeString unicode_of(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

// The section a top-level key belongs to: a letter's first upper-case character (Georgian letters
// as they are), "#" for anything else.
std::string initial_of(std::string_view key) {
  const auto first = base::utf8::decode(key, 0);
  if (first.length == 0 || !is_alphabetic(first.code_point)) return "#";
  if (!capitalizes(first.code_point)) return std::string(key.substr(0, first.length));
  std::string upper;
  unicode_of(key.substr(0, first.length)).toUpper(icu::Locale::getRoot()).toUTF8String(upper);
  return std::string(upper.substr(0, base::utf8::next_boundary(upper, 0)));
}

}  // namespace

std::string lower_case(std::string_view text) {
  std::string out;
  unicode_of(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

std::string level_style(std::size_t level) {
  return "Index Level " + std::to_string(std::clamp<std::size_t>(level, 1, k_max_levels));
}

std::string sort_key(std::string_view topic) {
  // 1. Trimmed; 2. leading characters that are neither alphabetic nor numeric dropped.
  std::string_view rest = trim_white_space(topic);
  while (!rest.empty()) {
    const auto d = base::utf8::decode(rest, 0);
    if (is_alphanumeric(d.code_point)) break;
    rest.remove_prefix(d.length);
  }
  // 3. Lower case; 4. a topic of nothing else keeps its whole text.
  std::string key = lower_case(rest);
  return key.empty() ? lower_case(topic) : key;
}

Node& descend(Tree& tree, std::span<const std::pair<std::string, std::string>> path) {
  VT_CHECK(!path.empty(), "index path without a topic");
  Tree* level = &tree;
  Node* node = nullptr;
  for (const auto& [key, name] : path) {
    auto [it, inserted] = level->try_emplace(key);
    if (inserted) it->second.name = name;
    node = &it->second;
    level = &node->children;
  }
  return *node;
}

std::string entry_text(const IndexSpec& spec, const Node& node, const PageLabel& page_label) {
  // 1. Sorted, exact repeats removed.
  std::vector<PageSpan> pages = node.pages;
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  // 2. Single pages that a range covers go; ranges stay as they are, overlapping or not.
  std::vector<PageSpan> ranges;
  for (const PageSpan& p : pages)
    if (p.first != p.second) ranges.push_back(p);
  std::erase_if(pages, [&](const PageSpan& p) {
    return p.first == p.second && std::any_of(ranges.begin(), ranges.end(), [&](const PageSpan& r) {
             return r.first <= p.first && p.first <= r.second;
           });
  });
  // 3. Each pair written.
  std::vector<std::string> written;
  written.reserve(pages.size());
  for (const PageSpan& p : pages)
    written.push_back(p.first == p.second ? page_label(p.first)
                                          : page_label(p.first) + spec.page_range + page_label(p.second));
  // 4. to 6. Name, page references, See, See also.
  std::string text = node.name;
  if (!written.empty()) text += spec.following_topic + join(written, spec.between_pages);
  if (!node.see.empty())
    text += (written.empty() ? spec.following_topic : spec.before_cross_ref) + "See " + join(node.see, spec.between_entries);
  if (!node.see_also.empty()) text += spec.before_cross_ref + "See also " + join(node.see_also, spec.between_entries);
  return text;
}

std::vector<std::string> run_in_subtopics(const IndexSpec& spec, const Node& node, const PageLabel& page_label) {
  std::vector<std::string> out;
  for (const auto& [key, child] : node.children) {
    out.push_back(entry_text(spec, child, page_label));
    std::vector<std::string> deeper = run_in_subtopics(spec, child, page_label);
    out.insert(out.end(), std::make_move_iterator(deeper.begin()), std::make_move_iterator(deeper.end()));
  }
  return out;
}

void emit(const IndexSpec& spec, const Node& node, std::size_t level, const PageLabel& page_label,
          std::vector<Paragraph>& out) {
  level = std::clamp<std::size_t>(level, 1, k_max_levels);
  // 1. A run-in level-1 topic holds all its sub-entries.
  if (level == 1 && spec.run_in) {
    std::string text = entry_text(spec, node, page_label);
    const std::vector<std::string> subs = run_in_subtopics(spec, node, page_label);
    if (!subs.empty()) text += ": " + join(subs, spec.between_entries);
    out.push_back({level_style(1), std::move(text)});
    return;
  }
  // 2. One paragraph a topic, sub-topics one level further in.
  out.push_back({level_style(level), entry_text(spec, node, page_label)});
  for (const auto& [key, child] : node.children) emit(spec, child, std::min(level + 1, k_max_levels), page_label, out);
}

std::vector<Paragraph> paragraphs(const IndexSpec& spec, const Tree& tree, const PageLabel& page_label) {
  std::vector<Paragraph> out;
  // 3. The title.
  if (!spec.title.empty()) out.push_back({std::string(k_title_style), spec.title});
  // 4. Top-level topics in key order, a head before each new initial.
  std::optional<std::string> previous;
  for (const auto& [key, node] : tree) {
    if (spec.section_headings) {
      std::string initial = initial_of(key);
      if (initial != previous) {
        out.push_back({std::string(k_section_head_style), initial == "#" ? std::string(k_symbols_head) : initial});
        previous = std::move(initial);
      }
    }
    emit(spec, node, 1, page_label, out);
  }
  return out;
}

std::vector<Paragraph> build(const IndexSpec& spec, std::span<const Resolved> references, const PageLabel& page_label) {
  // 1. An empty tree.
  Tree tree;
  std::vector<std::pair<std::string, std::string>> path;
  for (const Resolved& ref : references) {
    // 2a. The topics not blank, at most four; b. each level's composed key and name.
    path.clear();
    for (const std::string& topic : ref.topics) {
      if (path.size() == k_max_levels) break;
      const std::string_view name = trim_white_space(topic);
      if (name.empty()) continue;
      const std::size_t level = path.size();
      // The trimmed topic sorts, so that blanks around a topic never make a second entry.
      const std::string_view source = level < ref.sort.size() && !ref.sort[level].empty() ? std::string_view(ref.sort[level]) : name;
      std::string key = sort_key(source);
      key += '\0';
      key += name;
      path.emplace_back(std::move(key), std::string(name));
    }
    if (path.empty()) continue;
    // c. The nodes along the path; d. what the range adds at its end.
    Node& node = descend(tree, path);
    std::visit(
        [&](const auto& range) {
          using R = std::decay_t<decltype(range)>;
          if constexpr (std::is_same_v<R, IndexRange::SuppressPageRange>) {
          } else if constexpr (std::is_same_v<R, IndexRange::See>) {
            node.see.push_back(range.text);
          } else {
            if constexpr (std::is_same_v<R, IndexRange::SeeAlso>) node.see_also.push_back(range.text);
            if (ref.pages) node.pages.push_back(*ref.pages);
          }
        },
        ref.range.kind);
  }
  // 3. and 4.
  return paragraphs(spec, tree, page_label);
}

}  // namespace vt::doc::index
