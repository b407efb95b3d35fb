#include "indd/idml/story/markers.h"

#include <algorithm>
#include <string>
#include <variant>

#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/designmap.h"
#include "indd/idml/format.h"
#include "indd/idml/state.h"
#include "indd/idml/story/ranges.h"

namespace vt::indd::idml::story {

namespace {

constexpr std::uint32_t k_match_paragraph_style = 0xCAAA;

bool on_a_master(const model::document::Document& d, std::uint32_t story) {
  return std::ranges::any_of(d.master_spreads, [&](const auto& s) { return on_master::has(s.items, story); });
}

}  // namespace

void destinations_mark(const Writer&, vt::idml::xml::Xml& x, const Mark& m) {
  m.text.flush();
  m.text.open_csr();
  for (const model::hyperlink::Destination& d : m.story.destinations.at(m.at)) {
    // Page, URL and external destinations belong to the designmap; in text they would name nothing.
    const bool paragraph = std::holds_alternative<model::hyperlink::ParagraphDestination>(d.kind);
    if (!paragraph && !std::holds_alternative<model::hyperlink::TextDestination>(d.kind)) continue;
    x.start(paragraph ? "ParagraphDestination" : "HyperlinkTextDestination")
        .attr("Self", d.reference())
        .attr("Name", d.name)
        .attr("Hidden", d.hidden ? "true" : "false");
    if (d.unique_key) x.attr("DestinationUniqueKey", std::to_string(*d.unique_key));
    x.end();
  }
}

void page_reference_mark(const Writer& w, vt::idml::xml::Xml& x, const Mark& m) {
  const model::story::IndexMarker& marker = m.story.index_markers.at(m.at);
  m.text.flush();
  m.text.open_csr();
  x.start("PageReference").attr("Self", format::uref(marker.uid));
  if (marker.current_page) x.attr("PageReferenceType", "CurrentPage");
  if (const auto topic = w.topic_refs.find(marker.uid); topic != w.topic_refs.end()) x.attr("ReferencedTopic", topic->second);
  if (marker.topic) x.attr("Id", std::to_string(*marker.topic));
  x.end();
}

void variable_mark(const Writer& w, vt::idml::xml::Xml& x, const Mark& m) {
  const model::variable::Instance& instance = m.story.variables.at(m.at);
  m.text.flush();
  const std::string name = format::variable_name(instance.name);
  x.start("TextVariableInstance").attr("Self", format::uref(instance.uid)).attr("Name", name);
  const auto& variables = w.document.text_variables;
  const auto variable = std::ranges::find(variables, instance.name, &model::variable::TextVariable::name);
  // The file-name and chapter-number results need the variable's flag byte and number style, which
  // the model does not read yet: those instances have no result text.
  if (variable != variables.end() && variable->class_id == k_match_paragraph_style && variable->settings &&
      on_a_master(w.document, m.story.uid))
    x.attr("ResultText", variable->settings->text_before + "<" + instance.name + ">" + variable->settings->text_after);
  // The designmap writes no text variables yet, so "dTextVariablen" + name would name nothing: the
  // instance goes without its AssociatedTextVariable and the import shows its result text.
  x.end();
}

void add_marker_writers(MarkWriters& marks) {
  marks[static_cast<std::size_t>(MarkKind::destinations)] = destinations_mark;
  marks[static_cast<std::size_t>(MarkKind::index_marker)] = page_reference_mark;
  marks[static_cast<std::size_t>(MarkKind::variable)] = variable_mark;
}

}  // namespace vt::indd::idml::story
