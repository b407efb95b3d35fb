// The DTD reader: declarations split out of the text, parameter entities collected and expanded,
// ELEMENT content models and ATTLIST "#REQUIRED" attributes read.

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "base/utf8.h"
#include "engine/dtd/dtd_internal.h"

namespace vt::engine::dtd {
namespace {

/// The expansion with its byte budget given.
std::expected<std::string, std::string> expand_within(std::string_view text, const Entities& entities,
                                                      std::size_t budget);

/// A conditional section's keyword expands to a word: more than this many bytes beyond its own
/// text cannot be INCLUDE or IGNORE.
constexpr std::size_t k_keyword_slack = 64;

// The `{}` takes `k_max_passes`. One text serves both causes, because an entity cycle and a
// nesting that is too deep look alike once the passes run out.
constexpr std::string_view k_nesting_error =
    "parameter entities refer to themselves or nest deeper than {} levels";

/// Unicode white space.
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

/// The length of the white-space character at `at`, 0 when another character stands there.
std::size_t space_at(std::string_view text, std::size_t at) {
  // The cast keeps bytes from 0x80 up positive where `char` is signed. Without it they would pass
  // the ASCII test below and never be decoded. `at` must lie inside the text.
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return is_space(byte) ? 1 : 0;
  const base::utf8::Decoded d = base::utf8::decode(text, at);
  return is_space(d.code_point) ? d.length : 0;
}

// Returns the text's length when only white space is left, so callers test the result against the
// size before they index with it.
std::size_t skip_space(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    const std::size_t n = space_at(text, at);
    if (n == 0) break;
    at += n;
  }
  return at;
}

// Steps by whole decoded characters, so white space is looked for only where a character begins.
// The minimum of 1 keeps the loop moving whatever length the decoder reports.
std::size_t skip_word(std::string_view text, std::size_t at) {
  while (at < text.size() && space_at(text, at) == 0) {
    const auto byte = static_cast<unsigned char>(text[at]);
    at += byte < 0x80 ? 1 : std::max<std::size_t>(1, base::utf8::decode(text, at).length);
  }
  return at;
}

// Scans forward only, since a multi-byte space is recognised from its first byte. `end` moves only
// after a word, so trailing blanks stay out: in " (a, b) " the words end at 4 and 7, and the
// result is the 6 bytes from 1. The result is a view into the argument.
std::string_view trim(std::string_view text) {
  const std::size_t begin = skip_space(text, 0);
  std::size_t end = begin;
  for (std::size_t at = begin; at < text.size();) {
    if (const std::size_t n = space_at(text, at)) {
      at += n;
    } else {
      at = skip_word(text, at);
      end = at;
    }
  }
  return text.substr(begin, end - begin);
}

/// XML's S, for conditional-section keywords.
bool is_xml_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trim_xml(std::string_view text) {
  while (!text.empty() && is_xml_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_xml_space(text.back())) text.remove_suffix(1);
  return text;
}

/// The position just after the "]]>" that closes an IGNORE section whose content starts at `at`,
/// nested sections counted; the text's end when it is never closed.
std::size_t skip_ignored(std::string_view text, std::size_t at) {
  // Starts at 1 for the section whose opening the caller has already passed. For "a<![b]]>c]]>d"
  // read from 0, the depth goes 1, 2, 1, 0 and the result is 12, the position of "d".
  int depth = 1;
  while (true) {
    const std::size_t open = text.find("<![", at), close = text.find("]]>", at);
    if (close == std::string_view::npos) return text.size();
    // `npos` is the largest value, so when no further section opens this is false and the close is
    // taken.
    if (open < close) {
      ++depth;
      at = open + 3;
      continue;
    }
    at = close + 3;
    if (--depth == 0) return at;
  }
}

/// The ">" ending a declaration whose body starts at `at`, outside quotes; npos when there is none.
std::size_t declaration_end(std::string_view text, std::size_t at) {
  // Holds the quote character that is open, or 0. Only the same character closes it, so an
  // apostrophe inside double quotes is plain content, and so is a ">" there.
  char quote = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return at;
    }
  }
  return std::string_view::npos;
}

// Characters that stop the scan for a reference's name. Only ";" makes it a reference; stopping at
// "%" lets the next reference begin there.
bool is_reference_end(char c) {
  return c == ';' || c == '%' || c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

/// Whether an entity's definition after its name starts an external identifier.
bool is_external(std::string_view rest) {
  // The keyword must be followed by a quote, white space or the end, so a longer word such as
  // "SYSTEMS" does not count as external.
  for (const std::string_view keyword : {std::string_view("SYSTEM"), std::string_view("PUBLIC")}) {
    if (!rest.starts_with(keyword)) continue;
    if (rest.size() == keyword.size()) return true;
    const char next = rest[keyword.size()];
    if (next == '"' || next == '\'' || space_at(rest, keyword.size())) return true;
  }
  return false;
}

// Recursive descent over the tokens: reads one particle starting at `at` and leaves `at` just past
// it, which is how the caller knows where to go on. `depth` counts the groups already open. "(a,
// b?)*" becomes a "*" repeat around a sequence of the name a and a "?" repeat of b.
std::expected<Cp, std::string> particle(const std::vector<std::string_view>& toks, std::size_t& at,
                                        int depth) {
  auto unexpected = [](std::string_view what) {
    return std::unexpected(fmt::format("unexpected `{}` in a content model", what));
  };
  if (at >= toks.size()) return unexpected("end");
  Cp result;
  const std::string_view tok = toks[at];
  if (tok == "(") {
    // Groups open at depths 0 to 63, so the 65th nested one fails. This also bounds the recursion
    // of `show` and `Matcher::add` over any particle read here.
    if (depth >= k_max_group_depth) {
      return std::unexpected(fmt::format("content model nested more than {} levels", k_max_group_depth));
    }
    ++at;
    char separator = 0;
    std::vector<Cp> members;
    // At least one member is required: for "()" this call meets ")" and fails.
    auto first = particle(toks, at, depth + 1);
    if (!first) return first;
    members.push_back(std::move(*first));
    while (true) {
      if (at >= toks.size()) return unexpected("end");
      const std::string_view next = toks[at];
      if (next == ")") {
        ++at;
        break;
      }
      if (next != "," && next != "|") return unexpected(next);
      // The first separator fixes the group's kind. "(a, b | c)" fails at "|", while "((a, b) |
      // c)" is accepted because the inner group has a separator of its own.
      if (separator && separator != next[0])
        return std::unexpected(std::string("mixed `,` and `|` in one group"));
      separator = next[0];
      ++at;
      auto member = particle(toks, at, depth + 1);
      if (!member) return member;
      members.push_back(std::move(*member));
    }
    // A group without a separator is a sequence of one, not the bare member, so `show` can print
    // its parentheses back and the model reads the same again.
    result.kind = separator == '|' ? Cp::Kind::choice : Cp::Kind::sequence;
    result.members = std::move(members);
  } else if (tok.size() == 1 && std::string_view(")|,?*+").find(tok[0]) != std::string_view::npos) {
    return unexpected(tok);
  } else {
    result.name = std::string(tok);
    ++at;
  }
  // Takes one occurrence character at most. In "a?*" the "*" is left for the caller, which rejects
  // it as an unexpected token.
  if (at < toks.size() && (toks[at] == "?" || toks[at] == "*" || toks[at] == "+")) {
    Cp repeat;
    repeat.kind = Cp::Kind::repeat;
    repeat.occurrence = toks[at][0];
    repeat.members.push_back(std::move(result));
    ++at;
    return repeat;
  }
  return result;
}

/// ATTLIST tokens: white space separates outside parentheses and quotes.
std::vector<std::string_view> attlist_tokens(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = std::string_view::npos;
  int depth = 0;
  char quote = 0;
  // Closes the token in progress, if there is one, and marks that none is open. A run of blanks
  // may therefore call it repeatedly without adding empty tokens.
  auto finish = [&](std::size_t end) {
    if (start != std::string_view::npos && end > start) out.push_back(text.substr(start, end - start));
    start = std::string_view::npos;
  };
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    // Blanks and parentheses inside quotes are content, so a default value such as "a b" stays one
    // token, its quotes included.
    if (quote) {
      if (c == quote) quote = 0;
      ++at;
      continue;
    }
    // Blanks inside parentheses do not separate, which keeps an enumeration such as "(a | b)" one
    // token. An unmatched ")" takes the depth below zero; that counts as outside, and the next
    // blank resets it.
    if (const std::size_t n = space_at(text, at); n && depth <= 0) {
      finish(at);
      depth = 0;
      at += n;
      continue;
    }
    if (start == std::string_view::npos) start = at;
    if (c == '"' || c == '\'')
      quote = c;
    else if (c == '(')
      ++depth;
    else if (c == ')')
      --depth;
    ++at;
  }
  finish(text.size());
  return out;
}

void read_attlist(std::string_view body, Dtd& dtd) {
  const std::vector<std::string_view> toks = attlist_tokens(body);
  if (toks.empty()) return;
  const std::string_view element = toks[0];
  // After the element name come groups of attribute name, type and default. An incomplete group at
  // the end is ignored.
  for (std::size_t at = 1; at + 2 < toks.size();) {
    const std::string_view default_decl = toks[at + 2];
    if (default_decl == "#REQUIRED") {
      auto it = dtd.required.find(element);
      if (it == dtd.required.end())
        it = dtd.required.emplace(std::string(element), std::vector<std::string>{}).first;
      it->second.emplace_back(toks[at]);
    }
    // "#FIXED" is followed by its value, one token more. In `doc version CDATA #FIXED "1" id ID
    // #REQUIRED` the position goes from 1 to 5, and "id" is recorded as required.
    at += default_decl == "#FIXED" ? 4 : 3;
  }
}

}  // namespace

std::vector<std::string> Dtd::element_names() const {
  std::vector<std::string> names;
  names.reserve(elements.size());
  for (const auto& [name, model] : elements) names.push_back(name);
  return names;
}

std::expected<void, std::string> walk_declarations(std::string_view text,
                                                   const std::function<Section(std::string_view)>& on_keyword,
                                                   const std::function<void(std::string_view)>& on_body) {
  // Where the search resumes. Each branch that goes on sets it past what it consumed, so the walk
  // always advances.
  std::size_t pos = 0;
  while (true) {
    const std::size_t at = text.find("<!", pos);
    if (at == std::string_view::npos) break;
    // Comments must be recognised before declarations: they also begin with "<!", and a quote or
    // ">" inside one would mislead `declaration_end`.
    if (text.compare(at, 4, "<!--") == 0) {
      // The search starts after the opening dashes, so they cannot serve as part of the closing
      // "-->". An unclosed comment ends the walk without an error.
      const std::size_t end = text.find("-->", at + 4);
      if (end == std::string_view::npos) break;
      pos = end + 3;
      continue;
    }
    if (text.compare(at, 3, "<![") == 0) {
      // XML's conditional sections: INCLUDE content is read on, IGNORE content skipped to its own
      // "]]>" (nested sections counted); the closing "]]>" of an included one is text between
      // declarations.
      const std::size_t open = text.find('[', at + 3);
      const Section section =
          open == std::string_view::npos ? Section::bad : on_keyword(text.substr(at + 3, open - at - 3));
      if (section == Section::bad) {
        return std::unexpected(std::string("conditional section keyword must be INCLUDE or IGNORE"));
      }
      // Included content is walked by this same loop, which is how sections nested in it are found
      // without recursion.
      pos = section == Section::include ? open + 1 : skip_ignored(text, open + 1);
      continue;
    }
    const std::size_t end = declaration_end(text, at + 2);
    if (end == std::string_view::npos) {
      // A declaration that is never closed still counts: the rest of the text is its body, and the
      // walk ends successfully.
      on_body(text.substr(at + 2));
      break;
    }
    on_body(text.substr(at + 2, end - at - 2));
    pos = end + 1;
  }
  return {};
}

// The comparison is exact and case-sensitive. A keyword still holding an unexpanded reference is
// `bad`.
Section section_of(std::string_view keyword) {
  keyword = trim_xml(keyword);
  if (keyword == "INCLUDE") return Section::include;
  if (keyword == "IGNORE") return Section::ignore;
  return Section::bad;
}

// The bodies are views into `text`, which must outlive them.
std::expected<std::vector<std::string_view>, std::string> declarations(std::string_view text) {
  std::vector<std::string_view> bodies;
  auto walked = walk_declarations(text, section_of, [&](std::string_view body) { bodies.push_back(body); });
  if (!walked) return std::unexpected(std::move(walked.error()));
  return bodies;
}

Entities collect_parameter_entities(std::string_view text) {
  // Both callbacks below share this: `body` adds entities while `keyword` reads those found so
  // far. With `<!ENTITY % draft "IGNORE">` first, a later "<![%draft;[" is skipped, and so are the
  // entities declared in it.
  Entities entities;
  auto keyword = [&](std::string_view raw) {
    const auto expanded = expand_within(raw, entities, raw.size() + k_keyword_slack);
    const Section section = expanded ? section_of(*expanded) : Section::bad;
    // A keyword that cannot be resolved yet is no error here. The strict test comes in
    // `declarations`, once the whole text is expanded.
    return section == Section::bad ? Section::include : section;
  };
  auto body = [&](std::string_view body) {
    if (!body.starts_with("ENTITY")) return;
    std::size_t at = skip_space(body, 6);
    // Without the "%" this is a general entity, which plays no part in expansion.
    if (at >= body.size() || body[at] != '%') return;
    at = skip_space(body, at + 1);
    const std::size_t name_end = skip_word(body, at);
    const std::string_view name = body.substr(at, name_end - at);
    // Both containers are checked, so an external entity declared first also blocks a later
    // internal one of the same name.
    if (entities.values.contains(name) || entities.external.contains(name)) return;
    at = skip_space(body, name_end);
    if (at >= body.size()) return;
    if (is_external(body.substr(at))) {
      entities.external.emplace(name);
      return;
    }
    const char quote = body[at];
    const std::size_t close = body.find(quote, at + 1);
    if (close == std::string_view::npos) return;
    // The value is stored as written. References inside it are left to the later passes of
    // `expand_within`.
    entities.values.emplace(std::string(name), std::string(body.substr(at + 1, close - at - 1)));
  };
  (void)walk_declarations(text, keyword, body);
  return entities;
}

std::expected<std::string, std::string> expand_parameter_entities(std::string_view text,
                                                                  const Entities& entities) {
  // Saturates, because a sum that wrapped round would give a tiny budget.
  const std::size_t budget = text.size() > std::numeric_limits<std::size_t>::max() - k_expansion_slack
                                 ? std::numeric_limits<std::size_t>::max()
                                 : text.size() + k_expansion_slack;
  return expand_within(text, entities, budget);
}

namespace {

std::expected<std::string, std::string> expand_within(std::string_view text, const Entities& entities,
                                                      std::size_t budget) {
  const std::string budget_error = fmt::format("parameter entities expand the DTD beyond {} bytes", budget);
  std::string current(text);
  if (entities.values.empty() && entities.external.empty()) return current;
  // Each pass replaces the references it sees but does not rescan the inserted text; the next pass
  // does. With a = "%b;" and b = "x", "%a;" becomes "%b;", then "x", and the third pass replaces
  // nothing and returns.
  for (int pass = 1;; ++pass) {
    std::string out;
    bool replaced = false, over = false;
    auto copy = [&](std::string_view piece) {
      // `out` never grows beyond the budget, so the subtraction cannot wrap, whereas adding the
      // two sizes might.
      if (piece.size() > budget - out.size()) {
        over = true;
        return;
      }
      out.append(piece);
    };
    const std::string_view in(current);
    std::size_t copied = 0;
    for (std::size_t at = in.find('%'); at != std::string_view::npos; at = in.find('%', at)) {
      std::size_t end = at + 1;
      while (end < in.size() && !is_reference_end(in[end])) ++end;
      if (end < in.size() && in[end] == ';') {
        const std::string_view name = in.substr(at + 1, end - at - 1);
        if (const auto it = entities.values.find(name); it != entities.values.end()) {
          // An entity whose value is exactly its own reference fails at once. Longer cycles run
          // until the pass limit or the byte budget stops them.
          if (pass > k_max_passes || it->second == in.substr(at, end + 1 - at)) {
            return std::unexpected(fmt::format(fmt::runtime(k_nesting_error), k_max_passes));
          }
          copy(in.substr(copied, at - copied));
          copy(it->second);
          if (over) return std::unexpected(budget_error);
          replaced = true;
          copied = at = end + 1;
          continue;
        }
        if (entities.external.contains(name))
          return std::unexpected(std::string("the DTD refers to external modules"));
      }
      // Not a known reference, so the "%" stays in the text, as in the "<!ENTITY % name"
      // declarations themselves. The search goes on right behind it.
      ++at;
    }
    copy(in.substr(copied));
    if (over) return std::unexpected(budget_error);
    if (!replaced) return out;
    current = std::move(out);
  }
}

}  // namespace

std::vector<std::string_view> tokens(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = std::string_view::npos;
  auto finish = [&](std::size_t end) {
    if (start != std::string_view::npos && end > start) out.push_back(text.substr(start, end - start));
    start = std::string_view::npos;
  };
  for (std::size_t at = 0; at < text.size();) {
    if (const std::size_t n = space_at(text, at)) {
      finish(at);
      at += n;
      continue;
    }
    const char c = text[at];
    if (std::string_view("()|,?*+").find(c) != std::string_view::npos) {
      // The name in progress is closed before the punctuation is added, which keeps the tokens in
      // text order: "b?)" gives "b", "?", ")".
      finish(at);
      out.push_back(text.substr(at, 1));
      ++at;
      continue;
    }
    if (start == std::string_view::npos) start = at;
    ++at;
  }
  finish(text.size());
  return out;
}

std::expected<std::pair<std::string, Model>, std::string> parse_element(std::string_view body) {
  const std::size_t name_start = skip_space(body, 0);
  const std::size_t name_end = skip_word(body, name_start);
  std::string name(body.substr(name_start, name_end - name_start));
  const std::string_view content = trim(body.substr(name_end));
  Model model;
  // Only the whole trimmed content counts as the keyword; "(ANY)" is read as a group holding an
  // element named ANY.
  if (content == "ANY") {
    model.kind = Model::Kind::any;
  } else if (content == "EMPTY") {
    model.kind = Model::Kind::empty;
  } else if (content.find("#PCDATA") != std::string_view::npos) {
    model.kind = Model::Kind::mixed;
    std::string spaced;
    for (std::size_t at = 0; at < content.size();) {
      if (content.compare(at, 7, "#PCDATA") == 0) {
        // The added blanks make it a token of its own even when other characters touch it.
        spaced += " #PCDATA ";
        at += 7;
      } else {
        spaced += content[at++];
      }
    }
    // Mixed content is not checked against the group grammar; whatever is not punctuation or
    // "#PCDATA" is taken as a name. "(#PCDATA | em)*" gives just "em". The tokens view `spaced`,
    // so the names are copied out.
    for (const std::string_view tok : tokens(spaced)) {
      if (tok != "#PCDATA" && tok != "(" && tok != ")" && tok != "|" && tok != "*")
        model.names.emplace_back(tok);
    }
  } else {
    const std::vector<std::string_view> toks = tokens(content);
    std::size_t at = 0;
    auto cp = particle(toks, at, 0);
    if (!cp) return std::unexpected(fmt::format("<!ELEMENT {}>: {}", name, cp.error()));
    // `particle` stops after one complete particle, so tokens left over, as in "(a) b", are an
    // error. Empty content has already failed above with "unexpected `end`".
    if (at < toks.size()) {
      return std::unexpected(
          fmt::format("<!ELEMENT {}>: unexpected `{}` after the content model", name, toks[at]));
    }
    model.kind = Model::Kind::children;
    model.particle = std::move(*cp);
  }
  return std::pair{std::move(name), std::move(model)};
}

std::expected<Dtd, std::string> parse(std::string_view text) {
  // 1. Parameter entities, from the text as written.
  const Entities entities = collect_parameter_entities(text);
  // 2. Their references replaced.
  auto expanded = expand_parameter_entities(text, entities);
  if (!expanded) return std::unexpected(std::move(expanded.error()));
  // 3. and 4. ELEMENT and ATTLIST declarations of the expanded text, the first error ending it.
  const auto bodies = declarations(*expanded);
  if (!bodies) return std::unexpected(bodies.error());
  Dtd dtd;
  // The bodies point into `expanded`, which has to stay alive through this loop. An ATTLIST may
  // come before its element, as `required` is keyed by name alone.
  for (const std::string_view body : *bodies) {
    if (body.starts_with("ELEMENT")) {
      auto element = parse_element(body.substr(7));
      if (!element) return std::unexpected(std::move(element.error()));
      dtd.elements.push_back(std::move(*element));
    } else if (body.starts_with("ATTLIST")) {
      read_attlist(body.substr(7), dtd);
    }
  }
  // 5.
  if (dtd.elements.empty()) return std::unexpected(std::string("no element declarations"));
  return dtd;
}

std::string show(const Cp& particle) {
  switch (particle.kind) {
    case Cp::Kind::name:
      return particle.name;
    case Cp::Kind::repeat:
      // Relies on a repeat holding one inner particle, as `particle` builds it.
      return show(particle.members.front()) + particle.occurrence;
    case Cp::Kind::sequence:
    case Cp::Kind::choice: {
      const std::string_view separator = particle.kind == Cp::Kind::sequence ? ", " : " | ";
      // Each group prints its own parentheses, nested ones too, so the grouping survives: "(a, (b
      // | c)+)" prints back unchanged.
      std::string out = "(";
      for (std::size_t i = 0; i < particle.members.size(); ++i) {
        if (i) out += separator;
        out += show(particle.members[i]);
      }
      return out + ")";
    }
  }
  // Reached only if `kind` holds none of the enumerators.
  return {};
}

}  // namespace vt::engine::dtd
