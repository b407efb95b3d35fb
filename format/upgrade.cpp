#include "format/upgrade.h"

#include "base/json.h"
#include "doc/mark_records.h"
#include "format/limits.h"

namespace vt::format {

namespace json = base::json;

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
      content->second.is_object()) {
    const json::Value& c = content->second;
    const auto type = c.find("type");
    const auto options = c.find("options");
    if (type != c.end() && *type == "text" && options != c.end() && options->is_object()) {
      const auto vertical = options->find("vertical");
      if (vertical != options->end() && *vertical == true) ids.insert(id->second.get<std::uint64_t>());
    }
  }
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
    if (!story.is_object() || story.contains("vertical")) continue;
    const auto frames = story.find("frames");
    if (frames == story.end() || !frames->is_array() || frames->empty()) continue;
    const json::Value& first = frames->front();
    if (first.is_number_unsigned() && ids.contains(first.get<std::uint64_t>())) story["vertical"] = true;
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
