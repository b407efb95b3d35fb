/*
 * Writes colour groups, custom bullets, assignments and articles into the root document. Each
 * function walks its own list in the model and appends elements to the shared writer. Entries that
 * cannot be expressed or resolved are skipped one by one, so a bad member does not cost the rest
 * of the list.
 */
#include <fmt/format.h>

#include <set>

#include "base/name_escape.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/defaults.h"
#include "indd/idml/designmap.h"
#include "indd/idml/designmap/resources.h"
#include "indd/idml/format.h"
#include "indd/idml/state.h"
#include "indd/idml/write.h"

namespace vt::indd::idml::families {

namespace {

void string_property(vt::idml::xml::Xml& x, std::string_view name, std::string_view value) {
  x.start(name).attr("type", "string").text(value).end();
}

}  // namespace

void color_groups(const Writer& w, vt::idml::xml::Xml& x) {
  const model::document::Document& d = w.document;
  const auto [major, minor] = w.dom_numbers();
  // DOM 11.2 still identifies a group by its uid; from 11.3 on the escaped name is used.
  const bool by_uid = major < 11 || (major == 11 && minor < 3);
  for (std::size_t g = 0; g < d.color_groups.size(); ++g) {
    const model::color::ColorGroup& group = d.color_groups[g];
    x.start("ColorGroup")
        .attr("Self", by_uid ? format::uref(group.uid) : "ColorGroup/" + base::escape_name(group.name))
        .attr("Name", group.name)
        .attr("IsRootColorGroup", g == 0 ? "true" : "false");
    // `i` counts skipped members too, so the numbers in "Self" can have gaps: if the second of
    // three members has no swatch reference, the suffixes are 0 and 2.
    for (std::size_t i = 0; i < group.members.size(); ++i) {
      const auto ref = d.swatch_refs.find(group.members[i]);
      if (ref == d.swatch_refs.end()) continue;
      x.start("ColorGroupSwatch")
          .attr("Self", fmt::format("{}ColorGroupSwatch{:x}", format::uref(group.uid), i))
          .attr("SwatchItemRef", ref->second)
          .end();
    }
    x.end();
  }
}

void bullets(const Writer& w, vt::idml::xml::Xml& x) {
  static constexpr std::string_view k_types[] = {"UnicodeOnly", "UnicodeWithFont", "GlyphWithFont"};
  const model::document::Document& d = w.document;
  for (std::size_t i = 0; i < d.bullets.size(); ++i) {
    const model::settings::Bullet& b = d.bullets[i];
    // The type indexes `k_types`, so a value past 2 must be skipped before the lookup below.
    if (b.character_type >= std::size(k_types)) continue;
    std::string family = "$ID/";
    // Font 0 means no font and leaves the family as "$ID/". A font uid the document does not hold
    // drops the bullet instead, and the following bullets keep the numbers of their list
    // positions.
    if (b.font != 0) {
      const auto font = d.fonts.find(b.font);
      if (font == d.fonts.end()) continue;
      family = w.family_names(font->second).first;
    }
    x.start("ABullet")
        .attr("Self", fmt::format("dABullet{:x}", i))
        .attr("CharacterType", k_types[b.character_type])
        .attr("CharacterValue", std::to_string(b.character_value));
    x.start("Properties");
    string_property(x, "BulletsFont", family);
    string_property(x, "BulletsFontStyle", b.font_style.idml());
    x.end().end();
  }
}

void assignments(const Writer& w, vt::idml::xml::Xml& x) {
  const model::document::Document& d = w.document;
  if (d.assignments.empty()) return;
  // Apart from "Self", the whole element comes from the table. When the table has no entry for
  // this version, no assignment is written.
  const auto element = values::element("Assignment", d.major);
  if (!element) return;
  for (const std::uint32_t uid : d.assignments) {
    values::Node node = element->clone();
    node.name = "Assignment";
    // Inserted at the front so that "Self" is the first attribute written; the clone keeps it out
    // of the next assignment's node.
    node.attributes.insert(node.attributes.begin(), {"Self", format::uref(uid)});
    node.write(x);
  }
}

void articles(const Writer& w, vt::idml::xml::Xml& x) {
  const model::document::Document& d = w.document;
  if (d.articles.empty()) return;
  // Fetched once, since building the set walks every page item.
  const std::set<std::uint32_t> written = written_items(w);
  for (const model::document::Article& a : d.articles) {
    const std::string self = format::uref(a.uid);
    x.start("Article").attr("Self", self).attr("Name", a.name).attr("ArticleExportStatus", "true");
    std::size_t count = 0;
    for (const std::uint32_t member : a.members) {
      if (!written.contains(member)) {
        warn(w, fmt::format("article {}: member {} left out: not written", a.uid, member));
        continue;
      }
      // `count` advances only for members that are written, so the suffixes run without gaps, in
      // decimal, unlike those of the swatches above.
      x.start("ArticleMember").attr("Self", fmt::format("{}ArticleMember{}", self, count++)).attr("ItemRef", format::uref(member)).end();
    }
    x.end();
  }
}

}  // namespace vt::indd::idml::families
