#pragma once
// Tracked changes in story text: the attributes of a Change element and the deleted text kept at
// the position it was deleted from.

#include <string_view>

#include "indd/idml/story/marks.h"
#include "indd/model/story.h"

namespace vt::indd::idml::story {

/// Date, ChangeType, UserName and AppliedDocumentUser of `entry` on the open Change element.
void change_attrs(const Writer& w, vt::idml::xml::Xml& x, const model::story::ChangeEntry& entry, std::string_view type);
/// The deletions at the mark's position, each a "DeletedText" Change around its own text, matched in
/// order to the deletion entries of the change runs starting there; one without an entry carries
/// only its ChangeType.
void deleted_text_mark(const Writer& w, vt::idml::xml::Xml& x, const Mark& m);

}  // namespace vt::indd::idml::story
