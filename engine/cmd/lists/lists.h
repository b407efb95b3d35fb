#pragma once
// Family "lists": the Bulleted List and Numbered List buttons and the document's list definitions.
// A button sets paragraph overrides only: the list kind and, for a paragraph without indents, the
// default hanging indent marked "listHang", so that switching the list off takes exactly that
// indent away again. Numbering itself is the composer's.

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "base/json_fwd.h"
#include "doc/rules_lists.h"
#include "engine/cmd/text/format.h"
#include "engine/command.h"
#include "engine/engine_error.h"

namespace vt::doc {
struct Document;
struct ParaFormat;
class Story;
struct Styles;
}  // namespace vt::doc

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::lists {

/// The hanging indent a button gives a paragraph without indents: left `k_hang`, first line
/// −`k_hang`, in points.
inline constexpr double k_hang = 18.0;

/// The byte range whose paragraphs the target covers: up to the larger offset, less a line feed
/// just before it when the range is not empty and does not reach the end of the text, so that a
/// selection stopping at the start of a paragraph leaves that paragraph out.
[[nodiscard]] std::pair<std::size_t, std::size_t> para_span(const doc::Story& story, const text::Target& target);
/// Every paragraph the targets cover resolves to `list`; true without targets, false when a
/// target's text is missing.
[[nodiscard]] bool all_have(const doc::Document& document, std::span<const text::Target> targets, doc::ListType list);
/// One button press on one paragraph (`on`: switch `list` on, else off). A write equal to what the
/// paragraph's style gives clears the override instead.
void set_para_list(doc::ParaFormat& format, const doc::Styles& styles, bool on, doc::ListType list);

/// "list.bullets" (`list` bullets) and "list.numbers": {"on"}.
CmdResult apply_list(Session& session, const base::json::Value& params, doc::ListType list);

/// The family's four declarations in registry order.
[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::lists
