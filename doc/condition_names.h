#pragma once
// Which conditions a story's text names, and whether a name counts as hidden: what decides which
// compositions and repaints a change of the document's conditions reaches.

#include <string>
#include <string_view>
#include <vector>

namespace vt::doc {

class Story;
struct Styles;
struct Document;

/// The condition names the runs of the story's text list, and those of every text nested in it
/// (table cells and footnotes, at any depth), sorted, each once.
[[nodiscard]] std::vector<std::string> carried_conditions(const Story& story);
/// The condition names any paragraph or character style sets, sorted, each once: text in such a
/// style carries them without its runs listing them.
[[nodiscard]] std::vector<std::string> style_conditions(const Styles& styles);
/// Some condition of the document with this name is not visible (`Document::conditions_hide` asks
/// this of every name of a run).
[[nodiscard]] bool condition_hidden(const Document& doc, std::string_view name);

}  // namespace vt::doc
