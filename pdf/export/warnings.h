#pragma once
// The warnings of one export: a drawing module's text is kept once however often it arises; the
// pipeline's own texts and the nesting warning are kept on every occurrence; directly repeated
// texts are dropped when the export ends.

#include <string>
#include <vector>

namespace vt::pdf::pipeline {

class Warnings {
 public:
  /// Appends the text unless an equal one is already there.
  void warn(std::string text);
  /// Appends the text whatever is there.
  void append(std::string text) { texts_.push_back(std::move(text)); }
  [[nodiscard]] const std::vector<std::string>& texts() const { return texts_; }
  /// The texts in order, each run of equal neighbours kept once.
  [[nodiscard]] std::vector<std::string> finish() &&;

 private:
  std::vector<std::string> texts_;
};

}  // namespace vt::pdf::pipeline
