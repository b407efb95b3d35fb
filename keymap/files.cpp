#include "keymap/files.h"

#include <utility>

#include "base/json.h"
#include "base/json_walk.h"
#include "base/utf8.h"
#include "keymap/text.h"

namespace vt::keymap {

using base::json::Value;
namespace json = base::json;

namespace {

using Kind = ProfileError::Kind;

/// A text writer that writes ill-formed UTF-8 as U+FFFD: an exported file is always JSON, whatever
/// bytes a set holds.
class CleanOut final : public json::Out {
 public:
  explicit CleanOut(json::TextOut& out) : out_(out) {}
  void begin_object() override { out_.begin_object(); }
  void key(std::string_view key) override { out_.key(clean(key)); }
  void end_object() override { out_.end_object(); }
  void begin_array() override { out_.begin_array(); }
  void end_array() override { out_.end_array(); }
  void null() override { out_.null(); }
  void boolean(bool v) override { out_.boolean(v); }
  void integer(std::int64_t v) override { out_.integer(v); }
  void unsigned_integer(std::uint64_t v) override { out_.unsigned_integer(v); }
  void number(double v) override { out_.number(v); }
  void number_f32(float v) override { out_.number_f32(v); }
  void string(std::string_view v) override { out_.string(clean(v)); }
  void value(const Value& v) override { json::walk(*this, v); }

 private:
  std::string_view clean(std::string_view s) {
    if (base::utf8::is_valid(s)) return s;
    held_ = base::utf8::sanitize(s);
    return held_;
  }
  json::TextOut& out_;
  std::string held_;
};

const Value* member(const Value& object, std::string_view key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

/// A JSON integer of 0 or more, as the tree holds it; none for anything else (fractions and
/// exponents are floats in the tree, also when their value is whole).
std::optional<std::uint64_t> whole_number(const Value* v) {
  if (v == nullptr) return std::nullopt;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer() && v->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v->get<std::int64_t>());
  return std::nullopt;
}

/// The first 64 characters of a name as read, for its problem.
std::string problem_name(std::string_view name) { return std::string(text::first_chars(name, k_set_name_chars)); }

/// The overrides of a stored set: an object or an array always reads; anything else gives none.
bool has_overrides(const Value* v) { return v != nullptr && (v->is_object() || v->is_array()); }

}  // namespace

// [SECTION] The shortcut-set file

ProfileResult<std::string> Profiles::export_file(std::string_view name, Builtins builtins) const {
  // 1. The collection is neither reconciled nor changed.
  const Overrides* overrides = user_set(name);
  if (overrides == nullptr) {
    const auto b = std::ranges::find(builtins, name, &BuiltinSet::name);
    if (b == builtins.end()) return std::unexpected(ProfileError::of(Kind::NoSuchSet));
    overrides = &b->overrides;
  }
  // 2, 3. Members in name order, two blanks a level, {} and [] when empty, no final line break.
  json::TextOut text(json::Style::pretty);
  CleanOut out(text);
  out.begin_object();
  out.key("format");
  out.string(k_set_file_format);
  out.key("name");
  out.string(name);
  out.key("overrides");
  write_json(out, *overrides);
  out.key("version");
  out.unsigned_integer(k_set_format_version);
  out.end_object();
  // The importer would refuse a longer file: the user would keep a file that never comes back.
  if (text.text().size() > k_max_set_file_bytes) return std::unexpected(ProfileError::of(Kind::TooLarge));
  return std::move(text).text();
}

ProfileResult<std::string> Profiles::import_file(std::string_view text, Builtins builtins) {
  // 1. Before the text is parsed.
  if (text.size() > k_max_set_file_bytes) return std::unexpected(ProfileError::of(Kind::TooLarge));
  Overrides overrides;
  std::string name = "Imported";
  try {
    // 2. A repeated member keeps its later value; nesting is capped.
    const auto tree = json::parse(text);
    if (!tree) return std::unexpected(ProfileError::of(Kind::NotSetFile));
    // 3.
    if (!tree->is_object()) return std::unexpected(ProfileError::of(Kind::WrongFormat));
    const Value* format = member(*tree, "format");
    if (format == nullptr || !format->is_string() || format->get_ref<const std::string&>() != k_set_file_format)
      return std::unexpected(ProfileError::of(Kind::WrongFormat));
    // 4. A whole number written without fraction or exponent, above 0.
    const auto version = whole_number(member(*tree, "version"));
    if (!version || *version == 0) return std::unexpected(ProfileError::of(Kind::NotSetFile));
    if (*version > k_set_format_version) return std::unexpected(ProfileError::of(Kind::Newer, *version));
    // 5. Problems travel with the new set.
    if (const Value* o = member(*tree, "overrides")) {
      if (!has_overrides(o)) return std::unexpected(ProfileError::of(Kind::NotSetFile));
      overrides = Overrides::read(*o);
    }
    // 7 (read before anything changes).
    if (const Value* n = member(*tree, "name"); n != nullptr && n->is_string())
      if (auto valid = set_name(n->get_ref<const std::string&>())) name = std::move(*valid);
  } catch (const Value::exception&) {
    return std::unexpected(ProfileError::of(Kind::NotSetFile));
  }
  // 6, 8.
  reconcile(builtins);
  return add(name, std::move(overrides), builtins);
}

// [SECTION] The stored value

/// The working state of reading stored sets.
struct Loaded {
  Profiles result;
  std::size_t skipped = 0;

  void note(SetProblem p) {
    if (result.problems_.size() < k_max_set_problems) result.problems_.push_back(std::move(p));
  }
  [[nodiscard]] bool full() const { return result.sets_.size() >= k_max_sets; }
  [[nodiscard]] bool holds(std::string_view name) const { return result.sets_.contains(name); }

  void add(std::string_view name, const Value* overrides) {
    // 1. Valid and already trimmed.
    if (set_name(name) != name) return note(set_problem::BadName{problem_name(name)});
    // 2. The first of a name stays.
    if (holds(name)) return note(set_problem::SameName{problem_name(name)});
    // 3.
    if (full()) {
      ++skipped;
      return;
    }
    // 4, 5.
    if (!has_overrides(overrides)) return note(set_problem::NoOverrides{problem_name(name)});
    result.sets_.emplace(std::string(name), Overrides::read(*overrides));
  }

  void read_sets(const Value* sets) {
    if (sets == nullptr) return;
    if (sets->is_array()) {
      for (const Value& item : *sets) {
        const Value* name = item.is_object() ? member(item, "name") : nullptr;
        const Value* overrides = item.is_object() ? member(item, "overrides") : nullptr;
        add(name != nullptr && name->is_string() ? std::string_view(name->get_ref<const std::string&>()) : "",
            overrides);
      }
    } else if (sets->is_object()) {
      // A form the writer never produces; the tree holds its members in name order.
      for (const auto& [name, overrides] : sets->items()) {
        if (full() && !holds(name)) {
          ++skipped;
          continue;
        }
        add(name, &overrides);
      }
    }
  }

  Profiles done(std::optional<std::uint64_t> version) && {
    if (skipped > 0) note(set_problem::Skipped{skipped});
    if (version && *version > k_set_format_version) {
      auto& problems = result.problems_;
      problems.insert(problems.begin(), set_problem::Newer{*version});
      if (problems.size() > k_max_set_problems) problems.resize(k_max_set_problems);
    }
    return std::move(result);
  }
};

std::optional<Profiles> Profiles::read_stored(const Value& value) {
  // 1. An object, or its members in order as an array of at most three items.
  const Value* version = nullptr;
  const Value* active = nullptr;
  const Value* sets = nullptr;
  if (value.is_object()) {
    version = member(value, "version");
    active = member(value, "active");
    sets = member(value, "sets");
  } else if (value.is_array() && value.size() <= 3) {
    const Value** slots[] = {&version, &active, &sets};
    for (std::size_t i = 0; i < value.size(); ++i) *slots[i] = &value[i];
  } else {
    return std::nullopt;
  }
  Loaded loaded;
  // 3. A name that is not valid is resolved later by `active_name`.
  if (active != nullptr && active->is_string())
    if (auto name = set_name(active->get_ref<const std::string&>())) loaded.result.active_ = std::move(*name);
  // 4 to 7.
  loaded.read_sets(sets);
  // 2, 8.
  return std::move(loaded).done(whole_number(version));
}

void write_json(json::Out& out, const Profiles& profiles) {
  out.begin_object();
  out.key("version");
  out.unsigned_integer(k_set_format_version);
  out.key("active");
  out.string(profiles.active());
  out.key("sets");
  out.begin_array();
  for (const auto& [name, overrides] : profiles.sets()) {
    out.begin_object();
    out.key("name");
    out.string(name);
    out.key("overrides");
    write_list(out, overrides);
    out.end_object();
  }
  out.end_array();
  out.end_object();
}

}  // namespace vt::keymap
