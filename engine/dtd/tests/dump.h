#pragma once
// A DTD as lines that tests compare: "name: EMPTY", "name: ANY", "name: mixed(a b)", "name: <model>",
// then "name required: a b" for each element with required attributes.

#include <ostream>
#include <string>
#include <vector>

#include "engine/dtd/dtd.h"

namespace vt::engine::dtd {

inline void PrintTo(const Problem& problem, std::ostream* out) {
  *out << "{\"" << problem.path << "\", \"" << problem.message << "\"}";
}

}  // namespace vt::engine::dtd

namespace vt::engine::dtd::testing {

inline std::string model_text(const Model& model) {
  switch (model.kind) {
    case Model::Kind::empty:
      return "EMPTY";
    case Model::Kind::any:
      return "ANY";
    case Model::Kind::mixed: {
      std::string out = "mixed(";
      for (std::size_t i = 0; i < model.names.size(); ++i) out += (i ? " " : "") + model.names[i];
      return out + ")";
    }
    case Model::Kind::children:
      return show(model.particle);
  }
  return {};
}

inline std::vector<std::string> dump(const Dtd& dtd) {
  std::vector<std::string> lines;
  for (const auto& [name, model] : dtd.elements) lines.push_back(name + ": " + model_text(model));
  for (const auto& [name, attributes] : dtd.required) {
    std::string line = name + " required:";
    for (const std::string& a : attributes) line += " " + a;
    lines.push_back(line);
  }
  return lines;
}

/// The reading's error, empty when it succeeded.
inline std::string error_of(const std::expected<Dtd, std::string>& read) {
  return read ? std::string() : read.error();
}

}  // namespace vt::engine::dtd::testing
