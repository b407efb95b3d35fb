/*
 * Handles the spelling commands on the active document: finding misspelled words, replacing a
 * range of story text, and keeping the user dictionary and the hyphenation exceptions. Handlers
 * that change something check their required parameters first and then do the work in a callback
 * given to session.edit, while those that only read go through session.doc and return its error if
 * it has one. The check takes its word ranges from misspellings, and the offsets it reports have
 * the form that the change command takes. Both word lists are compared in lower case, but
 * exceptions are stored as given because their case and "~" marks carry information.
 */
#include "engine/cmd/spelling/spelling.h"

#include "base/json.h"

#include <algorithm>

#include "doc/doc_error.h"
#include "doc/document.h"
#include "doc/white_space.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/cmd/spelling/words.h"
#include "engine/session.h"

namespace vt::engine::cmd::spelling {
namespace json = base::json;

namespace {

json::Value string_array(const std::vector<std::string>& words) {
  json::Value out = json::Value::array();
  for (const std::string& w : words) out.push_back(w);
  return out;
}

// Null both when params is not an object and when the key is absent, so callers need one test. The
// pointer refers into params and must not outlive it.
const json::Value* member(const json::Value& params, std::string_view key) {
  if (!params.is_object()) return nullptr;
  const auto it = params.find(std::string(key));
  return it == params.end() ? nullptr : &*it;
}

CmdResult add_exception(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "hyphenation.addException";
  const std::optional<std::string> given = str_param(params, "word");
  const std::string word(given ? doc::trim_white_space(*given) : std::string_view());
  // True for an empty word as well as one made only of "~", since either would give an empty key.
  if (word.find_first_not_of('~') == std::string::npos) return std::unexpected(bad(k_id, "missing word"));
  const std::string key = exception_key(word);
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::vector<std::string>& list = d.hyphenation_exceptions.mut();
    // Entries with the same key go before the new one is added, so a word has one set of breaks:
    // adding "ex~am~ple" replaces "Example", and the new entry lands at the end of the list.
    std::erase_if(list, [&](const std::string& e) { return exception_key(e) == key; });
    list.push_back(word);
    return ok();
  });
}

CmdResult remove_exception(Session& session, const json::Value& params) {
  // A missing word gives the empty key, which matches no entry stored by add_exception, so the
  // command then succeeds without removing one.
  const std::string key = exception_key(str_param(params, "word").value_or(""));
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::erase_if(d.hyphenation_exceptions.mut(), [&](const std::string& e) { return exception_key(e) == key; });
    return ok();
  });
}

CmdResult list_exceptions(Session& session, const json::Value&) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  return string_array(*(*state)->doc->hyphenation_exceptions);
}

CmdResult set_words(Session& session, const json::Value& params) {
  const json::Value* given = member(params, "words");
  if (!given || !given->is_array()) return std::unexpected(bad("spelling.setWords", "`words` required"));
  std::vector<std::string> words;
  for (const json::Value& v : *given) {
    // Entries that are not strings are passed over, as are those left empty by trimming; neither
    // fails the command.
    if (!v.is_string()) continue;
    std::string w = lower(doc::trim_white_space(v.get_ref<const std::string&>()));
    if (!w.empty()) words.push_back(std::move(w));
  }
  // std::unique drops only adjacent equals, so the sort must come first: ["Foo", " foo ", "bar"]
  // becomes ["bar", "foo"] and answers {"words": 2}.
  std::ranges::sort(words);
  words.erase(std::unique(words.begin(), words.end()), words.end());
  // Taken before the callback moves the vector away, after which its size would no longer be the
  // answer.
  const std::size_t count = words.size();
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    d.user_words = std::move(words);
    json::Value out = json::Value::object();
    out["words"] = count;
    return out;
  });
}

CmdResult list_words(Session& session, const json::Value&) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  return string_array(*(*state)->doc->user_words);
}

CmdResult add_word(Session& session, const json::Value& params) {
  const std::optional<std::string> given = str_param(params, "word");
  if (!given) return std::unexpected(bad("spelling.addWord", "missing word"));
  const std::string word = lower(*given);
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // A word already listed leaves the list as it is. A new one goes at the end, so the order
    // set_words produces does not last and the search has to be linear.
    if (std::ranges::find(*d.user_words, word) == d.user_words.end()) d.user_words.mut().push_back(word);
    return ok();
  });
}

CmdResult change(Session& session, const json::Value& params) {
  const std::optional<std::uint64_t> id = id_param(params, "story");
  if (!id) return std::unexpected(bad("spelling.change", "missing story"));
  // Both offsets default to 0 and the text to empty, so leaving out "to" deletes the range and
  // leaving out the offsets inserts at the start.
  const std::uint64_t start = id_param(params, "start").value_or(0);
  const std::uint64_t end = id_param(params, "end").value_or(0);
  const std::string to = str_param(params, "to").value_or("");
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const doc::StoryId sid{*id};
    doc::Story* story = d.story_mut(sid);
    if (!story) return std::unexpected(EngineError::from(doc::DocError::no_such_story(sid)));
    const std::size_t n = story->len();
    // Offsets past the end are held to the story's length: in a story of length 10, 4 to 99
    // replaces 4 to 10.
    story->replace(std::min<std::uint64_t>(start, n), std::min<std::uint64_t>(end, n), to);
    return ok();
  });
}

}  // namespace

std::string exception_key(std::string_view word) {
  std::string plain;
  // Going byte by byte is sound in UTF-8, where "~" never occurs inside a longer sequence.
  for (const char c : word)
    if (c != '~') plain += c;
  return lower(plain);
}

CmdResult check(Session& session, const json::Value& params) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& d = *(*state)->doc;
  const json::Value* flag = member(params, "suggestions");
  // Suggestions are left out only for a literal false; an absent flag or one of another type keeps
  // them on.
  const bool proposals = !(flag && flag->is_boolean() && !flag->get<bool>());
  const std::optional<std::uint64_t> only = id_param(params, "story");
  const auto& speller = Speller::en_us();
  if (!speller) return std::unexpected(EngineError::message(speller.error()));
  const std::vector<std::string>& user_words = *d.user_words;
  json::Value out = json::Value::array();
  for (const auto& [sid, story] : *d.stories) {
    // An id that matches no story filters out every one, so the answer is an empty array and not
    // an error.
    if (only && sid.value != *only) continue;
    const std::string text = story->text();
    for (const WordRange& r : misspellings(d, *story, user_words, **speller)) {
      json::Value record = json::Value::object();
      record["story"] = sid.value;
      record["start"] = r.start;
      record["end"] = r.end;
      const std::string word = text.substr(r.start, r.end - r.start);
      // Suggestions are looked up for the lower-cased word, while "word" below keeps the story's
      // own spelling.
      record["suggestions"] = proposals ? string_array(suggest(**speller, lower(word))) : json::Value::array();
      record["word"] = word;
      out.push_back(std::move(record));
    }
  }
  return out;
}

std::vector<CommandSpec> specs() {
  // Rows whose handler calls session.edit end in true, true, and the reading ones in false, false.
  return {
      row("Cmd+I", "spelling.check", "Check Spelling…", {"Edit", "Spelling"}, R"~({story?, suggestions?: true} → [{story, start, end, word, suggestions}])~", has_doc, check, false, false),  // 0
      row(std::nullopt, "hyphenation.addException", "Add Hyphenation Exception", {"Edit", "Spelling", "User Dictionary"}, R"~({word: "ex~am~ple" (breaks only at ~) or a word with no ~ (never hyphenated)})~", has_doc, add_exception, true, true),  // 1
      row(std::nullopt, "hyphenation.removeException", "Remove Hyphenation Exception", {}, R"~({word} (with or without ~))~", has_doc, remove_exception, true, true),  // 2
      row(std::nullopt, "hyphenation.list", "Hyphenation Exceptions", {}, R"~({} → [word])~", has_doc, list_exceptions, false, false),  // 3
      row(std::nullopt, "spelling.setWords", "User Dictionary", {}, R"~({words: [word]} — replace the document's user dictionary)~", has_doc, set_words, true, true),  // 4
      row(std::nullopt, "spelling.words", "User Dictionary Words", {}, R"~({} → [word])~", has_doc, list_words, false, false),  // 5
      row(std::nullopt, "spelling.addWord", "Add to Dictionary", {"Edit", "Spelling"}, R"~({word})~", has_doc, add_word, true, true),  // 6
      row(std::nullopt, "spelling.change", "Change", {}, R"~({story, start, end, to})~", has_doc, change, true, true),  // 7
  };
}

}  // namespace vt::engine::cmd::spelling
