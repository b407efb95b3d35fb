#pragma once
// The read audit: an optional recorder of what a conversion read. The conversion entry installs
// none; a reader without one performs no audit operation at all.

#include <cstdint>

namespace vt::indd::audit {

/// Which kind of attribute list a record belongs to.
enum class List : std::uint8_t { text, general, table, cell, style };

class Recorder {
 public:
  virtual ~Recorder() = default;
  virtual void object_read(std::uint32_t /*uid*/) {}
  virtual void chunk_read(std::uint32_t /*uid*/, std::uint32_t /*tag*/) {}
  virtual void attrs_parsed(List /*list*/, std::uint32_t /*code*/) {}
  virtual void attr_read(List /*list*/, std::uint32_t /*code*/) {}
  virtual void unknown_code(List /*list*/, std::uint32_t /*code*/, std::uint64_t /*raw*/) {}
  virtual void unknown_strand_kind(std::uint32_t /*kind*/) {}
};

}  // namespace vt::indd::audit
