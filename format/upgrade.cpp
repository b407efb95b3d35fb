#include "format/upgrade.h"

#include "base/json.h"
#include "doc/mark_records.h"
#include "format/limits.h"

namespace vt::format {

namespace json = base::json;

namespace {

// A frame's "content" that makes it a vertical text frame.
bool vertical_text(const json::Value& c) {
  if (!c.is_object()) return false;
  const auto type = c.find("type");
  const auto options = c.find("options");
  if (type == c.end() || *type != "text" || options == c.end() || !options->is_object()) return false;
  const auto vertical = options->find("vertical");
  return vertical != options->end() && *vertical == true;
}

// The first frame of a story the upgrade may mark: an object without "vertical" whose "frames"
// begin with a non-negative integer.
std::optional<std::uint64_t> unmarked_first_frame(const json::Value& story) {
  if (!story.is_object() || story.contains("vertical")) return std::nullopt;
  const auto frames = story.find("frames");
  if (frames == story.end() || !frames->is_array() || frames->empty()) return std::nullopt;
  const json::Value& first = frames->front();
  if (!first.is_number_unsigned()) return std::nullopt;
  return first.get<std::uint64_t>();
}

}  // namespace

void vertical_frames(const json::Value& value, std::set<std::uint64_t>& ids, std::uint64_t depth) {
  if (depth > limits::k_max_upgrade_depth) return;
  // The containers are walked directly: the tree's own iteration proxies cost more than the test.
  if (value.is_array()) {
    for (const auto& e : value.get_ref<const json::Value::array_t&>())
      if (e.is_structured()) vertical_frames(e, ids, depth + 1);
    return;
  }
  if (!value.is_object()) return;
  const auto& members = value.get_ref<const json::Value::object_t&>();
  const auto id = members.find("id");
  const auto content = members.find("content");
  if (id != members.end() && id->second.is_number_unsigned() && content != members.end() &&
      vertical_text(content->second))
    ids.insert(id->second.get<std::uint64_t>());
  for (const auto& [key, member] : members)
    if (member.is_structured()) vertical_frames(member, ids, depth + 1);
}

void upgrade_json(json::Value& document) {
  std::set<std::uint64_t> ids;
  vertical_frames(document, ids, 0);
  if (ids.empty() || !document.is_object()) return;
  const auto stories = document.find("stories");
  if (stories == document.end() || !stories->is_object()) return;
  for (auto& [key, story] : stories->items()) {
    const auto first = unmarked_first_frame(story);
    if (first && ids.contains(*first)) story["vertical"] = true;
  }
}

void VerticalUpgrade::see(const doc::TextPiece& piece) {
  // A root that is not an object has no stories to mark.
  if (piece.depth == 0) return;
  vertical_frames(piece.value, frames_, piece.depth);
  if (piece.depth == 1) {
    if (piece.key == "id" && piece.value.is_number_unsigned()) root_id_ = piece.value.get<std::uint64_t>();
    if (piece.key == "content") root_content_vertical_ = vertical_text(piece.value);
    return;
  }
  if (piece.key != "stories") return;
  // A key that is no id fails the read, which then needs no upgrade.
  const auto key = json::parse_numeric_key(piece.name);
  if (!key) return;
  if (const auto first = unmarked_first_frame(piece.value)) stories_.emplace_back(doc::StoryId{*key}, *first);
}

void VerticalUpgrade::apply(doc::Document& document) const {
  const auto vertical = [&](std::uint64_t frame) {
    return frames_.contains(frame) || (root_content_vertical_ && root_id_ == frame);
  };
  for (const auto& [id, frame] : stories_) {
    if (!vertical(frame)) continue;
    auto& stories = document.stories.make_mut();
    if (const auto it = stories.find(id); it != stories.end()) it->second.make_mut().vertical = true;
  }
}

void pin_para_default(doc::Document& document, ParaFlag flag, bool value) {
  // 1. The tops of the chains in which no style sets the attribute.
  std::set<std::string> tops;
  const doc::Styles& styles = *document.styles;
  for (const auto& style : styles.paragraph) {
    const auto chain = styles.para_chain(style.name);
    if (chain.empty()) continue;
    bool set_somewhere = false;
    for (const auto* s : chain) set_somewhere = set_somewhere || (s->para.*flag.get)() != nullptr;
    if (!set_somewhere) tops.insert(chain.front()->name);
  }
  // 2. Pinned there, every style of those chains inherits the value.
  if (!tops.empty()) {
    doc::Styles& mut = document.styles_mut();
    for (auto& style : mut.paragraph)
      if (tops.contains(style.name)) (style.para.*flag.set)(value);
  }
  // 3. Paragraphs of unknown styles that do not set it themselves.
  const doc::Styles& known = *document.styles;
  const auto pin = [&](doc::ParaFormat& format) {
    if (known.para(format.style) == nullptr && (format.para.*flag.get)() == nullptr) (format.para.*flag.set)(value);
  };
  const auto keep_run = [](doc::CharFormat&) {};
  if (document.stories->empty()) return;
  for (auto& [id, story] : document.stories.make_mut()) {
    doc::Story& s = story.make_mut();
    s.for_each_text_mut(pin, keep_run);
    // Endnotes are outside the walk; each is entered one level deep.
    for (auto& note : s.endnotes) note.make_mut().text.for_each_text_mut(pin, keep_run);
  }
}

void upgrade(doc::Document& document, std::uint64_t version) {
  if (version >= 2) return;
  pin_para_default(document, k_keep_all_lines, true);
  pin_para_default(document, k_drop_cap_align_left, false);
}

}  // namespace vt::format
