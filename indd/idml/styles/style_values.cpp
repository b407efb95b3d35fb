/*
 * Flattens an object style's based-on chain into one shared set of values. The walk runs from the
 * applied style towards the root, and each step only fills what is still unset, so the visiting
 * order alone decides which style wins.
 */
#include "indd/idml/styles/style_values.h"

#include <algorithm>
#include <unordered_set>

#include "indd/document.h"
#include "indd/idml/state.h"
#include "indd/idml/styles/object_style.h"
#include "indd/model/style.h"

namespace vt::indd::idml::styles {

namespace {

// A name already in `list` keeps its value, so callers must merge the nearest style first.
void add_missing(items::Pairs& list, const values::Attrs& more) {
  for (const auto& [name, value] : more)
    if (std::ranges::find(list, name, &std::pair<std::string, std::string>::first) == list.end()) list.emplace_back(name, value);
}

}  // namespace

items::SharedStyle resolve_style_values(const Writer& w, std::uint32_t uid) {
  const auto& styles = w.document.object_styles;
  // 2.
  const auto applied = styles.find(uid);
  if (applied == styles.end()) return nullptr;
  // 3.
  const model::style::ObjectStyle* root = document_root_object_style(w);
  // 4.
  auto out = std::make_shared<items::StyleValues>();
  out->categories = applied->second.categories;
  out->root = root_object_style(applied->second);
  // If A is based on B and B on A, the walk takes A, then B, and stops at A without reaching the
  // root.
  std::unordered_set<std::uint32_t> visited;
  const model::style::ObjectStyle* current = &applied->second;
  // 5.
  while (current != nullptr && visited.insert(current->uid).second) {
    const bool is_root = root_object_style(*current);
    const values::Node node = object_style_node(w, *current, is_root);
    add_missing(out->values, node.attributes);
    if (const auto& f = current->text_frame) {
      // Footnote settings are taken as a group from the nearest style that has them, never mixed
      // from two styles.
      if (!out->footnotes && f->footnotes)
        out->footnotes = items::StyleValues::Footnotes{f->footnotes->min_spacing, f->footnotes->span, f->footnotes->space_between};
      if (!out->baseline_grid) out->baseline_grid = f->baseline_grid;
      if (!out->insets) out->insets = f->insets;
    }
    if (current->text_frame || is_root)
      if (const values::Node* preference = node.child("TextFramePreference")) add_missing(out->frame_values, preference->attributes);
    const model::style::ObjectStyle* next = nullptr;
    if (current->based_on)
      if (const auto base = styles.find(*current->based_on); base != styles.end()) next = &base->second;
    // A missing or unknown base continues at the document's root style; the root itself ends the
    // walk.
    if (next == nullptr && !is_root) next = root;
    current = next;
  }
  // 6.
  if (out->frame_values.empty())
    if (const values::Node node = object_style_node(w, applied->second, false); const values::Node* p = node.child("TextFramePreference"))
      out->frame_values = p->attributes;
  return out;
}

}  // namespace vt::indd::idml::styles
