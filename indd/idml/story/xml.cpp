/*
 * Pairs the XML markers of a text into spans and decides which elements enclose whole paragraph
 * ranges, whole character ranges or neither. The calls have an order: `xml_plan` works on the
 * uncut runs and gives the split points, then `add_character_level` takes the runs after all cuts
 * and adds to the same plan. Both rebuild the spans with `xml_spans` and look up positions through
 * `RunIndex`.
 */
#include "indd/idml/story/xml.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "base/name_escape.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/format.h"
#include "indd/idml/state.h"
#include "indd/idml/story/ranges.h"

namespace vt::indd::idml::story {

namespace {

using model::story::Story;
using model::story::TextRun;
using model::story::XmlMarker;

/// The runs' starts and ends, to find the run holding a position by binary search.
class RunIndex {
 public:
  // The runs must be in text order, since `run_at` searches the starts by halves. The two vectors
  // share their indexes.
  explicit RunIndex(std::span<const TextRun> runs) {
    starts_.reserve(runs.size());
    ends_.reserve(runs.size());
    for (const TextRun& r : runs) {
      starts_.push_back(r.start);
      ends_.push_back(r.start + r.units());
    }
  }
  [[nodiscard]] std::optional<std::size_t> run_at(std::size_t p) const {
    const auto after = std::ranges::upper_bound(starts_, p);
    if (after == starts_.begin()) return std::nullopt;
    // Takes the last run starting at or before `p`. With runs 0–5 and 8–10, position 4 gives run
    // 0, while 6 also lands on run 0 but lies past its end and gives none.
    const auto i = static_cast<std::size_t>(after - starts_.begin()) - 1;
    if (p >= ends_[i]) return std::nullopt;
    return i;
  }
  [[nodiscard]] std::size_t first() const { return starts_.empty() ? 0 : starts_.front(); }
  [[nodiscard]] std::size_t last() const { return ends_.empty() ? 0 : ends_.back(); }

 private:
  std::vector<std::size_t> starts_, ends_;
};

const model::story::XmlElement* element_of(const Writer& w, const model::xml::Key& key) {
  const auto found = w.document.xml.elements.find(key);
  return found == w.document.xml.elements.end() ? nullptr : &found->second;
}

// The range is half open and may include markers in gaps between runs, which is why `xml_spans`
// checks each position again. It points into the story's map.
auto markers_within(const Story& s, const RunIndex& index) {
  return std::ranges::subrange(s.xml_markers.lower_bound(index.first()), s.xml_markers.lower_bound(index.last()));
}

/// Each old empty element's marker with the first position after it that holds no end marker.
/// Files before version 11 close the character range after such an element.
std::vector<std::pair<std::size_t, std::size_t>> old_empty_elements(const Writer& w, const Story& s, const RunIndex& index) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  if (w.document.major >= 11) return out;
  for (const auto& [q, m] : markers_within(s, index)) {
    if (m.kind != XmlMarker::Kind::lone) continue;
    const model::story::XmlElement* e = element_of(w, m.node);
    if (!e || !e->story) continue;
    // A lone marker at 7 followed by end markers at 8 and 9 gives the pair (7, 10).
    std::size_t r = q + 1;
    for (auto next = s.xml_markers.find(r); next != s.xml_markers.end() && next->second.kind == XmlMarker::Kind::end;
         next = s.xml_markers.find(r))
      ++r;
    out.emplace_back(q, r);
  }
  return out;
}

}  // namespace

std::vector<XmlSpan> xml_spans(const Writer& w, const Story& s, std::span<const TextRun> runs) {
  std::vector<XmlSpan> out;
  if (s.xml_markers.empty() || runs.empty()) return out;
  const RunIndex index(runs);
  std::map<model::xml::Key, std::size_t> open;
  for (const auto& [q, m] : markers_within(s, index)) {
    if (!index.run_at(q)) continue;
    if (m.kind == XmlMarker::Kind::start) {
      if (element_of(w, m.node)) open.insert_or_assign(m.node, q);
    } else if (m.kind == XmlMarker::Kind::end) {
      if (const auto at = open.find(m.node); at != open.end()) {
        out.push_back({m.node, at->second, q});
        open.erase(at);
      }
    }
  }
  // Spans were collected as they closed, inner before outer: 5–9 comes before 2–20. Sorting by
  // start puts the outer element first.
  std::ranges::stable_sort(out, {}, &XmlSpan::start);
  return out;
}

XmlPlan xml_plan(const Writer& w, const Story& s, std::span<const TextRun> runs) {
  XmlPlan plan;
  const std::vector<XmlSpan> spans = xml_spans(w, s, runs);
  if (spans.empty()) return plan;
  const RunIndex index(runs);
  std::vector<std::size_t> group(runs.size());
  // Numbers the paragraph groups: three runs of which the last differs get 0, 0, 1.
  for (std::size_t i = 1; i < runs.size(); ++i) group[i] = group[i - 1] + (same_paragraph(runs[i - 1], runs[i]) ? 0 : 1);
  for (const XmlSpan& span : spans) {
    // Adjacent markers enclose nothing, so there is no content to span paragraphs.
    if (span.start + 1 >= span.end) continue;
    const auto a = index.run_at(span.start), b = index.run_at(span.end - 1);
    if (!a || !b || group[*a] == group[*b]) continue;
    plan.around.insert_or_assign(span.key, Around::paragraphs);
    plan.paragraph_level.push_back(span);
    // The cuts fall after the start marker and before the end marker: span 4–20 is cut at 5 and
    // 20, leaving both markers outside the enclosed runs.
    plan.split_points.push_back(span.start + 1);
    plan.split_points.push_back(span.end);
  }
  return plan;
}

void add_character_level(const Writer& w, const Story& s, std::span<const TextRun> cut, XmlPlan& plan) {
  const std::vector<XmlSpan> spans = xml_spans(w, s, cut);
  if (spans.empty()) return;
  const RunIndex index(cut);
  const auto old_empty = old_empty_elements(w, s, index);
  for (const XmlSpan& span : spans) {
    if (plan.around.contains(span.key)) continue;
    bool between = index.run_at(span.start) != index.run_at(span.end - 1);
    // The ends after old empty elements grow with their markers, so the first inside the span has
    // the smallest.
    if (const auto first = std::ranges::lower_bound(old_empty, span.start, {}, [](const auto& p) { return p.first; });
        !between && first != old_empty.end() && first->first < span.end)
      between = first->second < span.end;
    // An empty element at 5 in span 3–12 has the pair (5, 6), and 6 < 12 breaks the character
    // range inside the span. In span 3–6 the pair is (5, 7), so the break comes after the span and
    // the element stays inline.
    if (between) plan.around.emplace(span.key, Around::characters);
  }
}

void xml_element_start(vt::idml::xml::Xml& x, const model::story::XmlElement& element) {
  x.start("XMLElement").attr("Self", element.path).attr("MarkupTag", "XMLTag/" + base::escape_name(element.tag));
  if (element.content) x.attr("XMLContent", format::uref(*element.content));
  // An attribute's Self is made from its name: a second of one name would repeat the first's.
  std::set<std::string_view> names;
  for (const auto& [name, value] : element.attributes) {
    if (!names.insert(name).second) continue;
    // Each child is ended at once, leaving the XMLElement open for the content. Path "di2" and
    // name "id" give "di2XMLAttributenid".
    x.start("XMLAttribute").attr("Self", element.path + "XMLAttributen" + name).attr("Name", name).attr("Value", value).end();
  }
}

}  // namespace vt::indd::idml::story
