#include "doc/story.h"

#include "base/json.h"
#include "doc/stored_form_internal.h"

namespace vt::doc {

namespace json = base::json;

namespace {

// A run is its length with its character format flattened into the same object.
const json::Record<CharRun>& char_run_schema() {
  static const auto s = json::Record<CharRun>("CharRun")
                            .field("len", &CharRun::len, json::required)
                            .custom(
                                "style", [](json::Out& o, const CharRun& r) { o.string(r.format.style); },
                                [](const json::Value& v, CharRun& r) {
                                  return json::Codec<std::string>::read(v, r.format.style);
                                },
                                {}, true)
                            .custom(
                                "over", [](json::Out& o, const CharRun& r) { write_json(o, r.format.over); },
                                [](const json::Value& v, CharRun& r) -> json::Status {
                                  auto over = CharAttrs::deserialize(v, CharAttrsSource::run_content);
                                  if (!over) return std::unexpected(over.error());
                                  r.format.over = std::move(*over);
                                  return {};
                                },
                                [](const CharRun& r) { return r.format.over.is_empty(); });
  return s;
}

const json::Record<ParaFormat>& para_format_schema() {
  static const auto s = json::Record<ParaFormat>("ParaFormat")
                            .field("style", &ParaFormat::style, json::required)
                            .field("para", &ParaFormat::para, [](const ParaAttrs& p) { return p.is_empty(); })
                            .field("chars", &ParaFormat::chars, [](const CharAttrs& c) { return c.is_empty(); })
                            .field("table", &ParaFormat::table, stored::is_absent);
  return s;
}

const json::Record<OpticalMargin>& optical_margin_schema() {
  static const auto s =
      json::Record<OpticalMargin>("OpticalMargin").field("on", &OpticalMargin::on).field("size", &OpticalMargin::size);
  return s;
}

const json::Record<TextFileLink>& text_file_link_schema() {
  static const auto s = json::Record<TextFileLink>("TextFileLink")
                            .field("path", &TextFileLink::path, json::required)
                            .field("size", &TextFileLink::size, json::required)
                            .field("hash", &TextFileLink::hash, json::required)
                            .field("mtime", &TextFileLink::mtime, json::omit_default)
                            .field("styleMap", &TextFileLink::style_map, json::omit_default)
                            .field("styleConflicts", &TextFileLink::style_conflicts, json::omit_default)
                            .field("removeStyles", &TextFileLink::remove_styles, json::omit_default)
                            .field("storyHash", &TextFileLink::story_hash, json::omit_default);
  return s;
}

// The link is stored as a two-element array: the source story's id, then its revision.
void write_link(json::Out& o, const Story& s) {
  o.begin_array();
  o.unsigned_integer(s.link->parent.value);
  o.unsigned_integer(s.link->rev);
  o.end_array();
}

json::Status read_link(const json::Value& v, Story& s) {
  if (v.is_null()) {
    s.link.reset();
    return {};
  }
  std::array<std::uint64_t, 2> pair{};
  if (auto st = json::Codec<std::array<std::uint64_t, 2>>::read(v, pair); !st) return st;
  s.link = StoryLink{StoryId{pair[0]}, pair[1]};
  return {};
}

const json::Record<Story>& story_schema() {
  static const auto s = json::Record<Story>("Story")
                            .field("id", &Story::id, json::required)
                            .field("text", &Story::text, json::required)
                            .field("paras", &Story::paras, json::required)
                            .field("chars", &Story::chars, json::required)
                            .field("frames", &Story::frames, json::required)
                            .field("direction", &Story::direction)
                            .field("vertical", &Story::vertical, json::omit_default)
                            .field("opticalMargin", &Story::optical_margin, json::omit_default)
                            .field("rev", &Story::rev)
                            .custom("link", write_link, read_link, [](const Story& st) { return !st.link; })
                            .field("fileLink", &Story::file_link, stored::is_absent);
  return s;
}

}  // namespace

void write_json(json::Out& o, const CharRun& v) { char_run_schema().write(o, v); }
json::Status read_json(const json::Value& v, CharRun& out) { return char_run_schema().read(v, out); }
void write_json(json::Out& o, const ParaFormat& v) { para_format_schema().write(o, v); }
json::Status read_json(const json::Value& v, ParaFormat& out) { return para_format_schema().read(v, out); }
void write_json(json::Out& o, const OpticalMargin& v) { optical_margin_schema().write(o, v); }
json::Status read_json(const json::Value& v, OpticalMargin& out) { return optical_margin_schema().read(v, out); }
void write_json(json::Out& o, const TextFileLink& v) { text_file_link_schema().write(o, v); }
json::Status read_json(const json::Value& v, TextFileLink& out) { return text_file_link_schema().read(v, out); }
void write_json(json::Out& o, const Story& v) { story_schema().write(o, v); }
json::Status read_json(const json::Value& v, Story& out) { return story_schema().read(v, out); }

}  // namespace vt::doc
