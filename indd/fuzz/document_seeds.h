#pragma once
// The seeds that whole kit documents give every INDD corpus: pages, stories, tables, graphics and
// swatches in both byte orders, as files, as structured inputs, as the attribute lists they hold
// and as the object data the cursor reads.
#include <string>

namespace vt::indd::fuzz {

/// Writes the seeds into the corpus folders under `dir` and prints what each document reads as.
/// False when a document no longer reads, or its structured form lost an object or a chunk.
bool write_document_seeds(const std::string& dir);

}  // namespace vt::indd::fuzz
