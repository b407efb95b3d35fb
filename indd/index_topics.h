#pragma once
// The topic records of an index section, read depth first into the topic tree. `Reader::index`
// (reader.h) finds the sections.

#include <vector>

#include "indd/model/index.h"
#include "indd/record.h"

namespace vt::indd::model::index {

/// The section's top-level topics. A record more than one level below the one before it, or
/// deeper than `k_max_topic_level`, fails the section before anything more is read.
[[nodiscard]] Result<std::vector<Topic>> read_topics(object::Cursor& c);

}  // namespace vt::indd::model::index
