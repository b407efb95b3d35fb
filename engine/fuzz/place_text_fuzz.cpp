// A text file as placing reads it: the first byte picks the file name (and so the filter), the
// rest is the file. What the reader keeps is a consistent story of valid UTF-8 holding none of the
// characters a story gives a meaning of its own, at most three bytes per byte read and one
// paragraph per line end; it reconciles with the built-in styles and fills a document's story that
// still passes the document check, and its link records the bytes' length and hash.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/fault.h"
#include "base/utf8.h"
#include "doc/item_lookup.h"
#include "doc/story_marks.h"
#include "doc/styles.h"
#include "engine/cmd/text/place_text.h"

namespace {

namespace pt = vt::engine::cmd::place_text;

constexpr std::array<std::string_view, 8> k_names = {"a.txt", "b.TXT", "c.md", "d.text",
                                                     "e.docx", "f.rtf", "g.tag", "h"};

std::size_t line_ends(std::span<const std::uint8_t> bytes) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view name = k_names[data[0] % k_names.size()];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  auto imported = pt::import(name, bytes);
  if (!imported) {
    VT_CHECK(!imported.error().text().empty(), "a refusal says why");
    return 0;
  }
  const vt::doc::Story& story = imported->story;
  VT_CHECK(!story.check(), "a consistent story");
  const std::string text = story.text();
  VT_CHECK(vt::base::utf8::is_valid(text), "valid UTF-8");
  VT_CHECK(text.size() <= 3 * bytes.size(), "at most three bytes kept per byte read");
  VT_CHECK(story.para_count() == line_ends(bytes) + 1, "one paragraph per line end");
  for (std::size_t at = 0; at < text.size();) {
    const auto d = vt::base::utf8::decode(text, at);
    VT_CHECK(!vt::doc::is_story_special(d.code_point), "no story mark from outside text");
    at += d.length;
  }

  vt::doc::Document doc;
  doc.styles = vt::base::Shared<vt::doc::Styles>(vt::doc::Styles::builtin());
  const vt::doc::StoryId id{doc.alloc()};
  doc.stories.make_mut().emplace(id, vt::doc::Story::empty(id));
  std::vector<std::string> warnings;
  const pt::StyleMap rename = pt::map_styles(doc, *imported, {{"[Basic Paragraph]", "[Basic Paragraph]"}},
                                             pt::Conflict::auto_rename, warnings);
  pt::add_styles(doc, *imported, pt::Conflict::redefine);
  vt::doc::Story* target = doc.story_mut(id);
  VT_CHECK(pt::fill(*target, *imported).has_value(), "plain text always fits a story");
  target->file_link = pt::text_link("/in/a.txt", bytes, pt::FileFingerprint{bytes.size(), 1}, rename,
                                    pt::Conflict::auto_rename, false, *target, 10);
  VT_CHECK(target->text() == text, "the story holds what was read");
  VT_CHECK(target->file_link->size == bytes.size() && target->file_link->hash.size() == 16, "the link fingerprints the bytes");
  VT_CHECK(doc.check().has_value(), "the document stays consistent");
  return 0;
}
