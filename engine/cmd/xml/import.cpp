// The XML import: libxml2's SAX2 parser with every entity an empty one of ours, so that no
// declaration, file or network address is ever expanded, then the elements placed into the
// tagged text frames, each story rebuilt whole.

#include <algorithm>
#include <cstring>
#include <mutex>

#include <fmt/format.h>

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include "base/utf8.h"
#include "doc/story.h"
#include "doc/white_space.h"
#include "engine/cmd/xml/xml.h"

namespace vt::engine::cmd::xml {
namespace {

struct Reading {
  xmlParserCtxtPtr ctxt = nullptr;
  /// What every entity reference other than the five predefined ones reads as.
  xmlEntity empty{};
  std::vector<Element> elements;
  std::optional<std::pair<std::string, std::string>> pending;
  int depth = 0;
  /// The end event of an empty-element tag, which changes nothing.
  bool skip_end = false;
  std::string error;
};

std::string local_name(const xmlChar* name) {
  return base::utf8::sanitize(name != nullptr ? reinterpret_cast<const char*>(name) : "");
}

void on_start(void* user, const xmlChar* local, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
              const xmlChar**) {
  auto& r = *static_cast<Reading*>(user);
  // The parser calls here before it steps over the tag's end, so "/>" still lies ahead.
  const xmlChar* cur = r.ctxt->input != nullptr ? r.ctxt->input->cur : nullptr;
  const bool empty_tag = cur != nullptr && cur[0] == '/' && cur[1] == '>';
  if (empty_tag) {
    r.skip_end = true;
    if (r.depth == 1) r.elements.push_back({local_name(local), {}, {}});
    return;
  }
  if (r.depth == 1) r.elements.push_back({local_name(local), {}, {}});
  else if (r.depth == 2) r.pending.emplace(local_name(local), std::string());
  ++r.depth;
}

void on_end(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto& r = *static_cast<Reading*>(user);
  if (r.skip_end) {
    r.skip_end = false;
    return;
  }
  if (r.depth == 3 && r.pending && !r.elements.empty()) {
    r.elements.back().children.push_back(std::move(*r.pending));
    r.pending.reset();
  }
  if (r.depth > 0) --r.depth;
}

void on_text(void* user, const xmlChar* text, int len) {
  auto& r = *static_cast<Reading*>(user);
  const std::string_view piece(reinterpret_cast<const char*>(text), static_cast<std::size_t>(len));
  if (r.depth == 2 && !r.elements.empty()) r.elements.back().text += piece;
  else if (r.depth == 3 && r.pending) r.pending->second += piece;
}

xmlEntityPtr on_entity(void* user, const xmlChar*) { return &static_cast<Reading*>(user)->empty; }

void on_error(void* user, xmlErrorPtr error) {
  auto& r = *static_cast<Reading*>(user);
  if (error == nullptr || error->level < XML_ERR_ERROR || !r.error.empty()) return;
  // Namespace errors leave the text well-formed; only the parser's verdict decides.
  if (error->domain == XML_FROM_NAMESPACE) return;
  std::string message = error->message != nullptr ? error->message : "unreadable XML";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  r.error = fmt::format("line {}: {}", error->line, base::utf8::sanitize(message));
}

xmlParserInputPtr no_loading(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

/// Appends outside text as a story may hold it: the mark characters are the story's own.
void story_text_into(std::string_view text, std::string& out) {
  for (std::size_t at = 0; at < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    if (d.code_point < 0xE000 || d.code_point > 0xE1FF) out.append(text.substr(at, d.length));
    at += d.length;
  }
}

/// A story's new text, built once, with the paragraphs that take a mapped style.
struct Placement {
  doc::StoryId story;
  std::string text;
  std::vector<std::pair<std::size_t, std::string>> styles;
};

}  // namespace

std::expected<std::vector<Element>, std::string> read_elements(std::string_view xml) {
  // A second guard: nothing below asks for an outside file, and none is ever opened.
  static std::once_flag guarded;
  std::call_once(guarded, [] { xmlSetExternalEntityLoader(no_loading); });
  if (xml.size() > k_max_file_bytes) return std::unexpected(std::string("the text is too large"));
  Reading r;
  r.empty.type = XML_ENTITY_DECL;
  r.empty.name = reinterpret_cast<const xmlChar*>("");
  r.empty.etype = XML_INTERNAL_GENERAL_ENTITY;
  r.empty.content = reinterpret_cast<xmlChar*>(const_cast<char*>(""));
  r.empty.orig = r.empty.content;
  r.empty.length = 0;
  // Already looked at: the parser never expands it, and never counts it as unread.
  r.empty.checked = 1;

  // Only the callbacks below: libxml2's own SAX2 ones would build a tree and read our state as
  // their parser.
  xmlSAXHandler version;
  std::memset(&version, 0, sizeof version);
  xmlSAXVersion(&version, 2);
  xmlSAXHandler h;
  std::memset(&h, 0, sizeof h);
  h.initialized = version.initialized;
  h.startElementNs = on_start;
  h.endElementNs = on_end;
  h.characters = on_text;
  h.cdataBlock = on_text;
  h.ignorableWhitespace = on_text;
  h.getEntity = on_entity;
  h.serror = on_error;

  xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(xml.data(), static_cast<int>(xml.size()));
  if (ctxt == nullptr) return std::unexpected(std::string("out of memory"));
  r.ctxt = ctxt;
  xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_IGNORE_ENC);
  *ctxt->sax = h;
  ctxt->userData = &r;
  xmlParseDocument(ctxt);
  const bool well_formed = ctxt->wellFormed != 0;
  // Entity declarations are kept in a document of the parser's own even without a tree ("for
  // expat compatibility"), which the context does not free.
  if (ctxt->myDoc != nullptr) {
    xmlFreeDoc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
  }
  xmlFreeParserCtxt(ctxt);
  if (!well_formed) return std::unexpected(r.error.empty() ? std::string("unreadable XML") : r.error);
  return std::move(r.elements);
}

Imported import_xml(doc::Document& d, std::vector<Element> elements) {
  struct Candidate {
    std::string_view tag;
    doc::StoryId story;
    bool taken = false;
  };
  std::vector<Candidate> candidates;
  for (const doc::ItemId id : tagged(d))
    if (const doc::Item* item = d.item(id))
      if (const doc::TextFrame* frame = item->content.text_frame())
        candidates.push_back({item->extras->xml_tag, frame->story, false});
  Imported out;
  std::vector<Placement> placements;
  const auto style_of = [&](std::string_view name) -> const std::string* {
    for (const auto& pair : d.xml.style_map)
      if (pair[1] == name) return &pair[0];
    return nullptr;
  };
  for (Element& e : elements) {
    const auto free = std::ranges::find_if(candidates, [&](const Candidate& c) { return !c.taken && c.tag == e.name; });
    if (free == candidates.end()) {
      ++out.unmatched;
      continue;
    }
    free->taken = true;
    Placement p{free->story, {}, {}};
    std::size_t paras = 0;
    const auto add_para = [&](std::string_view text) {
      if (paras > 0) p.text += '\n';
      const std::size_t from = p.text.size();
      story_text_into(doc::trim_white_space(text), p.text);
      const std::size_t first = paras;
      paras += static_cast<std::size_t>(std::count(p.text.begin() + static_cast<std::ptrdiff_t>(from), p.text.end(), '\n')) + 1;
      return first;
    };
    if (!e.children.empty()) {
      for (const auto& [name, text] : e.children) {
        const std::size_t first = add_para(text);
        if (const std::string* style = style_of(name)) p.styles.emplace_back(first, *style);
      }
    } else {
      const std::string_view text = doc::trim_white_space(e.text);
      std::size_t at = 0;
      while (true) {
        const std::size_t lf = text.find('\n', at);
        add_para(text.substr(at, lf == std::string_view::npos ? lf : lf - at));
        if (lf == std::string_view::npos) break;
        at = lf + 1;
      }
    }
    p.text.shrink_to_fit();
    placements.push_back(std::move(p));
    // What was read goes as it is placed: the text is held once, not twice.
    e = Element{};
  }
  elements = {};
  // The frames are read before the first story changes: the tags and stories they name stay put.
  candidates.clear();
  for (Placement& p : placements) {
    doc::Story* story = d.story_mut(p.story);
    if (story == nullptr) continue;
    const doc::ParaFormat base = story->para_count() > 0 ? story->para_format(0) : doc::ParaFormat{};
    doc::Story rebuilt = doc::Story::with_text(p.story, p.text, base);
    // Each text goes once its story holds it, so the new stories never sit beside all of them.
    p.text = std::string();
    for (const auto& [first, style] : p.styles) {
      if (first >= rebuilt.para_count()) continue;
      doc::ParaFormat f = rebuilt.para_format(first);
      f.style = style;
      rebuilt.set_para_format(first, std::move(f));
    }
    rebuilt.frames = story->frames;
    rebuilt.rev = story->rev + 1;
    *story = std::move(rebuilt);
  }
  out.placed = placements.size();
  return out;
}

}  // namespace vt::engine::cmd::xml
