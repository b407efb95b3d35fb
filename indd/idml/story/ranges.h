#pragma once
// A story's text as IDML ranges: paragraph ranges where the paragraph style, attributes or record
// change, one character range per run (runs are never merged), Content, Br and the objects at mark
// characters through the writer's mark table. Positions count UTF-16 units from the story's start,
// shared by its main text and its nested texts (notes, cells, deleted text), which recurse through
// `ranges` under a guard: a mark met again inside its own text, or past `k_max_mark_depth` nested
// texts, is written as its plain character with a warning.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "indd/idml/story/marks.h"
#include "indd/model/story.h"

namespace vt::idml::xml {
class Xml;
}

namespace vt::indd::idml::story {

/// The paragraph range being written: the open character range and the pending text of the run.
class Text {
 public:
  Text(const Writer& w, vt::idml::xml::Xml& x) : w_(w), x_(x) {}
  /// Writes the pending text as one Content.
  void flush();
  /// Starts the character range of the current run unless one is open.
  void open_csr();
  /// Ends the elements opened inside the character range, then the range.
  void close_csr();
  [[nodiscard]] bool csr_open() const { return csr_open_; }

 private:
  friend class RunLoop;
  friend void ranges(const Writer&, vt::idml::xml::Xml&, std::span<const model::story::TextRun>,
                     const model::story::Story&, std::string_view, bool);
  const Writer& w_;
  vt::idml::xml::Xml& x_;
  const model::story::TextRun* run_ = nullptr;
  std::string pending_;
  bool csr_open_ = false;
  /// The XML elements open inside the character range, and those open between its character ranges.
  std::vector<model::xml::Key> inline_elements_, between_elements_;
};

/// Two neighbouring runs are in one paragraph range when they share the paragraph style, equal
/// paragraph attributes and the paragraph record.
[[nodiscard]] bool same_paragraph(const model::story::TextRun& a, const model::story::TextRun& b);

/// The runs cut at every point strictly inside one, on UTF-16 units; half of a surrogate pair a cut
/// leaves alone becomes U+FFFD on its side. Each piece keeps its run's formatting.
[[nodiscard]] std::vector<model::story::TextRun> split_runs_at(std::span<const model::story::TextRun> runs,
                                                               std::vector<std::size_t> points);

/// Writes `runs` (text order, contiguous) of `story` into `x`. `top_level` is set for a story, the
/// backing story and cells, clear for the texts nested in marks.
void ranges(const Writer& w, vt::idml::xml::Xml& x, std::span<const model::story::TextRun> runs,
            const model::story::Story& story, std::string_view base_id, bool top_level);

/// Adds one warning per kind of the marks left out since the last call, naming `story_uid`.
void warn_marks_left_out(const Writer& w, std::uint32_t story_uid);

}  // namespace vt::indd::idml::story
