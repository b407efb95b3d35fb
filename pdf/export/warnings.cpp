/*
 * Keeps texts in order of arrival: warn searches the whole list before adding, and finish moves
 * the list out of an expiring object.
 */
#include "pdf/export/warnings.h"

#include <algorithm>

namespace vt::pdf::pipeline {

void Warnings::warn(std::string text) {
  if (std::find(texts_.begin(), texts_.end(), text) == texts_.end()) texts_.push_back(std::move(text));
}

std::vector<std::string> Warnings::finish() && {
  texts_.erase(std::unique(texts_.begin(), texts_.end()), texts_.end());
  return std::move(texts_);
}

}  // namespace vt::pdf::pipeline
