/*
 * Writes two package parts, each as a complete string: the text of the XML structure and the list
 * of XML tags. The backing story is taken from the stories written ahead if it is there, and
 * otherwise goes through the shared range writer.
 */
#include "indd/idml/story/backing.h"

#include <algorithm>

#include "base/name_escape.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/format.h"
#include "indd/idml/properties.h"
#include "indd/idml/state.h"
#include "indd/idml/story/part.h"
#include "indd/idml/story/ranges.h"

namespace vt::indd::idml::story {

std::string backing_story(const Writer& w) {
  // A version already written ahead is moved out and returned as the whole part, so nothing below
  // runs for it.
  if (const auto& s = w.document.xml.backing_story)
    if (auto ahead = take_written_ahead(w, *s)) return std::move(*ahead);
  vt::idml::xml::Xml x;
  w.package_root(x, "BackingStory");
  if (const auto& s = w.document.xml.backing_story) {
    story_start(w, x, "XmlStory", *s);
    ranges(w, x, s->runs, *s, format::uref(s->uid), true);
    warn_marks_left_out(w, s->uid);
    x.end();
  }
  return x.finish();
}

std::string tags(const Writer& w) {
  vt::idml::xml::Xml x;
  w.package_root(x, "Tags");
  std::vector<const model::document::XmlTag*> sorted;
  sorted.reserve(w.document.xml_tags.size());
  for (const auto& t : w.document.xml_tags) sorted.push_back(&t);
  // Sorting pointers leaves the document's own order untouched, and the stable sort keeps tags of
  // equal name in that order.
  std::ranges::stable_sort(sorted, {}, &model::document::XmlTag::name);
  for (const model::document::XmlTag* t : sorted) {
    x.start("XMLTag").attr("Self", "XMLTag/" + base::escape_name(t->name)).attr("Name", t->name);
    if (t->color)
      if (const auto name = format::xml_tag_color({t->color->red, t->color->green, t->color->blue})) {
        const attrs::Property colour{"TagColor", "enumeration", std::string(*name)};
        format::properties_with(x, std::span(&colour, 1));
      }
    x.end();
  }
  return x.finish();
}

}  // namespace vt::indd::idml::story
