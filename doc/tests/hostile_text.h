#pragma once
// Random document texts for comparing two readers of one stored form: a random document's value
// tree, damaged in place (wrong types, missing and unknown members, odd map keys, nesting at and
// one past the limit, edge numbers), written with members in random order and sometimes a member
// twice, and sometimes cut short or with a byte replaced.

#include <algorithm>
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

#include <rapidcheck.h>

#include "base/json.h"
#include "doc/document.h"
#include "doc/document_json.h"
#include "doc/limits.h"
#include "doc/new_document.h"

namespace vt::doc::hostile {

namespace json = base::json;

/// A document of a few pages with threaded text frames, some extra text frames and their stories.
inline Document random_document() {
  NewDocument spec;
  spec.pages = *rc::gen::inRange<std::uint64_t>(1, 6);
  spec.facing_pages = *rc::gen::arbitrary<bool>();
  spec.primary_text_frame = *rc::gen::arbitrary<bool>();
  Document d = make_document(spec);
  const auto frames = *rc::gen::inRange(0, 4);
  for (int i = 0; i < frames; ++i) {
    const double x = 10.0 * i;
    const auto text = *rc::gen::element<std::string>("", "one", "two\nparas", "ünï\tcode");
    (void)d.add_text_frame(SpreadRef::doc_spread(0), {x, x}, {x + 100, x + 50}, d.default_layer(), text, ParaFormat{});
  }
  return d;
}

// A node of the tree with the path to it (object keys and array indices).
struct Node {
  json::Value* value;
  std::size_t depth;  // containers around it
};

inline void collect(json::Value& v, std::size_t depth, std::vector<Node>& out) {
  out.push_back({&v, depth});
  if (v.is_object())
    for (auto& [k, e] : v.items()) collect(e, depth + 1, out);
  else if (v.is_array())
    for (auto& e : v) collect(e, depth + 1, out);
}

inline json::Value nested_arrays(std::size_t levels) {
  json::Value v = json::Value::array();
  for (std::size_t i = 1; i < levels; ++i) v = json::Value::array({std::move(v)});
  return v;
}

inline json::Value edge_value() {
  switch (*rc::gen::inRange(0, 13)) {
    case 0: return nullptr;
    case 1: return true;
    case 2: return 0;
    case 3: return -1;
    case 4: return std::numeric_limits<std::uint64_t>::max();
    case 5: return std::numeric_limits<std::int64_t>::min();
    case 6: return 1.5;
    case 7: return 1e300;
    case 8: return "x";
    case 9: return "";
    case 10: return json::Value::array();
    case 11: return json::Value::object();
    default: return 4294967296u;
  }
}

/// A vertical text frame's members, for the upgrade that marks stories starting in one.
inline void make_vertical_frame(json::Value& object, std::uint64_t id) {
  object["id"] = id;
  object["content"] = {{"type", "text"}, {"options", {{"vertical", true}}}};
}

// The first frames of the stories, for frames made vertical.
inline std::vector<std::uint64_t> first_frames(const json::Value& root) {
  std::vector<std::uint64_t> out;
  const auto stories = root.find("stories");
  if (stories == root.end() || !stories->is_object()) return out;
  for (const auto& [k, s] : stories->items()) {
    const auto f = s.find("frames");
    if (f != s.end() && f->is_array() && !f->empty() && f->front().is_number_unsigned())
      out.push_back(f->front().get<std::uint64_t>());
  }
  return out;
}

inline void damage(json::Value& root) {
  std::vector<Node> nodes;
  collect(root, 0, nodes);
  const Node n = *rc::gen::elementOf(nodes);
  json::Value& v = *n.value;
  switch (*rc::gen::inRange(0, 7)) {
    case 0: v = edge_value(); break;
    case 1:  // a member gone (a required one is missed)
      if (v.is_object() && !v.empty()) {
        auto keys = std::vector<std::string>();
        for (auto& [k, e] : v.items()) keys.push_back(k);
        v.erase(*rc::gen::elementOf(keys));
      }
      break;
    case 2:
      if (v.is_object()) v["unknownMember"] = edge_value();
      break;
    case 3:  // a map key that is no id, or names one twice in number
      if (v.is_object() && !v.empty()) {
        auto keys = std::vector<std::string>();
        for (auto& [k, e] : v.items()) keys.push_back(k);
        const std::string from = *rc::gen::elementOf(keys);
        const std::string to = *rc::gen::element<std::string>("0" + from, "x", "-1", "18446744073709551616", "+1",
                                                              "4294967296", "a~b/c");
        if (!v.contains(to)) {
          json::Value moved = std::move(v[from]);
          v.erase(from);
          v[to] = std::move(moved);
        }
      }
      break;
    case 4: {  // nesting just within and just past the limit
      const std::size_t limit = limits::k_max_document_depth;
      const std::size_t room = limit > n.depth ? limit - n.depth : 1;
      v = nested_arrays(*rc::gen::elementOf(std::vector<std::size_t>{room, room + 1, std::max<std::size_t>(room, 2) - 1}));
      break;
    }
    case 5: {
      const auto frames = first_frames(root);
      if (!frames.empty() && v.is_object()) make_vertical_frame(v, *rc::gen::elementOf(frames));
      break;
    }
    default:
      if (v.is_number()) v = *rc::gen::element<json::Value>(1e308, -0.0, 9007199254740993u, -9223372036854775807);
      break;
  }
}

// Writes `v` with each object's members in one of four orders (sorted as a tree dumps them,
// reversed, or turned by one or by half) chosen from `seed`, and the members of the object at
// `repeat_at` (counted in writing order) with one written twice.
struct Emitter {
  Emitter(std::uint64_t s, std::size_t r) : seed(s), repeat_at(r) {}
  std::uint64_t seed;
  std::size_t repeat_at;
  std::size_t objects = 0;
  std::string out;

  void emit(const json::Value& v) {
    if (v.is_object()) {
      std::vector<std::pair<std::string, const json::Value*>> members;
      for (const auto& [k, e] : v.items()) members.emplace_back(k, &e);
      const std::size_t ordinal = objects++;
      const std::uint64_t order = (seed + ordinal * 2654435761u) % 4;
      if (order == 1) std::reverse(members.begin(), members.end());
      if (order >= 2 && !members.empty())
        std::rotate(members.begin(), members.begin() + (order == 2 ? 1 : members.size() / 2) % members.size(),
                    members.end());
      if (ordinal == repeat_at && !members.empty()) members.push_back(members[(seed >> 8) % members.size()]);
      out += '{';
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) out += ',';
        json::append_quoted(out, members[i].first);
        out += ':';
        emit(*members[i].second);
      }
      out += '}';
    } else if (v.is_array()) {
      out += '[';
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (i > 0) out += ',';
        emit(v[i]);
      }
      out += ']';
    } else {
      out += json::dump(v, json::Style::compact);
    }
  }
};

// Makes some objects (the root now and then) vertical text frames named by stories' first frames.
inline void add_vertical_frames(json::Value& root) {
  const auto frames = first_frames(root);
  if (frames.empty()) return;
  const auto count = *rc::gen::inRange(1, 3);
  for (int i = 0; i < count; ++i) {
    // Gathered again each time: the last change may have dropped nodes.
    std::vector<Node> nodes;
    collect(root, 0, nodes);
    std::erase_if(nodes, [](const Node& n) { return !n.value->is_object(); });
    json::Value* at = *rc::gen::inRange(0, 4) == 0 ? &root : (*rc::gen::elementOf(nodes)).value;
    make_vertical_frame(*at, *rc::gen::elementOf(frames));
  }
}

/// The stored text of a random document, damaged in a few random ways or not at all; with
/// `vertical`, often with vertical text frames added first.
inline std::string random_text(bool vertical = false) {
  json::Value root = *document_value(random_document());
  if (vertical && *rc::gen::inRange(0, 3) > 0) add_vertical_frames(root);
  const auto damages = *rc::gen::inRange(0, 4);
  for (int i = 0; i < damages; ++i) damage(root);
  // One text in eight has a member written twice.
  const std::size_t repeat_at = *rc::gen::inRange(0, 8) == 0 ? *rc::gen::inRange<std::size_t>(0, 100) : std::size_t(-1);
  Emitter e{*rc::gen::arbitrary<std::uint64_t>(), repeat_at};
  e.emit(root);
  std::string text = std::move(e.out);
  switch (*rc::gen::inRange(0, 12)) {
    case 0: text.resize(*rc::gen::inRange<std::size_t>(0, text.size() + 1)); break;
    case 1:
      if (!text.empty())
        text[*rc::gen::inRange<std::size_t>(0, text.size())] = *rc::gen::element<char>('\0', '"', '}', ']', '1', '\xff');
      break;
    case 2: text = *rc::gen::element<std::string>("[]", "null", "7", "\"doc\"", "[\"t\"]", "{}", " "); break;
    default: break;
  }
  return text;
}

/// What a read gives, for comparing two readers: the message of a failure, or the compact text
/// of the document read (or the message of the writer's refusal of it).
inline std::string outcome(const std::expected<Document, DocError>& read) {
  if (!read) return "failed: " + read.error().message();
  auto text = write_document(*read, json::Style::compact);
  return text ? *text : "unwritable: " + text.error().message();
}

using Reader = std::function<std::expected<Document, DocError>(std::string_view, const AfterRootRead&)>;

struct Compared {
  std::string first;
  std::string second;
};

/// The outcomes of two readers of one text, each followed by the root record its after-root hook
/// was shown.
inline Compared read_both(std::string_view text, const Reader& first, const Reader& second) {
  const auto outcome_with_hook = [text](const Reader& read) {
    std::string seen;
    const auto hook = [&seen](Document& d) -> std::expected<void, DocError> {
      json::TextOut out(json::Style::compact);
      write_json(out, d);
      seen = std::move(out).text();
      return {};
    };
    std::string result = outcome(read(text, hook));
    return result + "\nhook: " + seen;
  };
  return {outcome_with_hook(first), outcome_with_hook(second)};
}

}  // namespace vt::doc::hostile
