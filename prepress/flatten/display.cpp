/*
 * Tests whether a group leaves its children's painting unchanged, and compares groups recursively,
 * defined where both `Item` and `Mask` are complete types.
 */
#include "prepress/flatten/display.h"

namespace vt::prepress::flatten {

bool GroupItem::trivial() const {
  return !clip && !text && !mask && opacity == 1.0f && blend == 0 && !isolated && !knockout;
}

bool operator==(const GroupItem& a, const GroupItem& b) {
  return a.items == b.items && a.clip == b.clip && a.text == b.text && a.mask == b.mask && a.opacity == b.opacity &&
         a.isolated == b.isolated && a.knockout == b.knockout && a.blend == b.blend;
}

}  // namespace vt::prepress::flatten
