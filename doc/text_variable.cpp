/*
 * Writes text variables to JSON and reads them back, builds the list a new document starts with,
 * and converts between list positions and mark characters. Each kind that has keys describes them
 * once in a kind_fields specialization; the writer uses that description directly and the reader
 * reaches it through kind_schema, so a key added there takes effect in both directions. The
 * descriptions are function-local statics, built on first use and then shared. The stored type
 * names, the variant's member order and the schema have to agree.
 */
#include "doc/text_variable.h"

#include <type_traits>

#include "base/json.h"

namespace vt::doc {

namespace json = base::json;
using namespace var_kind;

namespace {

constexpr std::array<base::EnumName<Use>, 2> k_use_names{{
    {Use::first_on_page, "firstOnPage"},
    {Use::last_on_page, "lastOnPage"},
}};

// The marks run from U+E100 to U+E1FF (0xE100 + 255), inside Unicode's private use area, so no
// assigned character can be mistaken for one.
constexpr char32_t k_first_var_char = 0xE100;
constexpr std::size_t k_var_chars = 256;

// Declared without a general body, so a kind used here without its own specialization does not
// build. K appears only in the return type and has to be named at the call.
template <class K>
const json::Record<K>& kind_fields();

template <>
const json::Record<Custom>& kind_fields() {
  static const auto s = json::Record<Custom>("Custom").field("text", &Custom::text, json::required);
  return s;
}
template <>
const json::Record<LastPageNumber>& kind_fields() {
  static const auto s = json::Record<LastPageNumber>("LastPageNumber").field("section", &LastPageNumber::section);
  return s;
}
template <>
const json::Record<FileName>& kind_fields() {
  static const auto s = json::Record<FileName>("FileName").field("extension", &FileName::extension);
  return s;
}
// Each D gets its own static, so the three date kinds never share a record. The name counts only
// on the first call for a given D.
template <class D>
const json::Record<D>& date_fields(std::string_view name) {
  static const auto s = json::Record<D>(name).field("format", &D::format, json::required);
  return s;
}
template <>
const json::Record<CreationDate>& kind_fields() {
  return date_fields<CreationDate>("CreationDate");
}
template <>
const json::Record<ModificationDate>& kind_fields() {
  return date_fields<ModificationDate>("ModificationDate");
}
template <>
const json::Record<OutputDate>& kind_fields() {
  return date_fields<OutputDate>("OutputDate");
}
template <>
const json::Record<RunningHeader>& kind_fields() {
  static const auto s = json::Record<RunningHeader>("RunningHeader")
                            .field("style", &RunningHeader::style, json::required)
                            .field("use", &RunningHeader::use)
                            .field("character", &RunningHeader::character);
  return s;
}
template <>
const json::Record<Imported>& kind_fields() {
  // Snake case, unlike the other keys of the document.
  static const auto s = json::Record<Imported>("Imported")
                            .field("variable_type", &Imported::variable_type, json::required)
                            .field("result", &Imported::result)
                            .field("settings_element", &Imported::settings_element, json::omit_default)
                            .field("settings", &Imported::settings, json::omit_default);
  return s;
}

// Stored names in the order of the variant's members.
constexpr std::array<std::string_view, std::variant_size_v<VarKind>> k_kind_names{
    "custom",           "lastPageNumber", "chapterNumber", "fileName", "creationDate",
    "modificationDate", "outputDate",     "runningHeader", "imported",
};

// The positions are written by hand and must follow the variant's order, because the writer picks
// the name by variant index. A RunningHeader has index 7 and is written as "runningHeader", which
// entry 7 maps back to the same kind.
const json::Variant<VarKind>& kind_schema() {
  static const auto s = [] {
    json::Variant<VarKind> v("VarKind", json::Internal{"type"});
    v.record<Custom>(k_kind_names[0], kind_fields<Custom>())
        .record<LastPageNumber>(k_kind_names[1], kind_fields<LastPageNumber>())
        .unit<ChapterNumber>(k_kind_names[2])
        .record<FileName>(k_kind_names[3], kind_fields<FileName>())
        .record<CreationDate>(k_kind_names[4], kind_fields<CreationDate>())
        .record<ModificationDate>(k_kind_names[5], kind_fields<ModificationDate>())
        .record<OutputDate>(k_kind_names[6], kind_fields<OutputDate>())
        .record<RunningHeader>(k_kind_names[7], kind_fields<RunningHeader>())
        .record<Imported>(k_kind_names[8], kind_fields<Imported>());
    return v;
  }();
  return s;
}

// An absent key is a success that leaves `out` as it was; a key that is present has to pass the
// string codec.
json::Status read_text_field(const json::Value& v, std::string_view key, std::string& out) {
  const auto it = v.find(key);
  if (it == v.end()) return {};
  return json::Codec<std::string>::read(*it, out);
}

}  // namespace

// The argument only selects the overload by its type. The span views a constant with static
// lifetime, so it never dangles.
std::span<const base::EnumName<Use>> enum_names(Use) { return k_use_names; }

TextVariable TextVariable::make(std::string name, VarKind kind) {
  return TextVariable{std::move(name), std::move(kind), {}, {}};
}

void write_json(json::Out& o, const TextVariable& v) {
  o.begin_object();
  o.key("name");
  o.string(v.name);
  o.key("type");
  o.string(k_kind_names[v.kind.index()]);
  std::visit(
      [&o](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        // ChapterNumber has no keys and no kind_fields specialization, so the call must be
        // discarded at compile time. Its object holds just the name, the type and the optional
        // texts.
        if constexpr (!std::is_same_v<K, ChapterNumber>) kind_fields<K>().write_fields(o, k);
      },
      v.kind);
  // Leaving out an empty text loses nothing, since the reader leaves the field empty when the key
  // is absent.
  if (!v.before.empty()) {
    o.key("before");
    o.string(v.before);
  }
  if (!v.after.empty()) {
    o.key("after");
    o.string(v.after);
  }
  o.end_object();
}

json::Status read_json(const json::Value& v, TextVariable& out) {
  if (!v.is_object()) return std::unexpected(json::invalid_type(v, "struct TextVariable"));
  // Filled locally and moved out at the end, so a failed read leaves the caller's variable
  // unchanged.
  TextVariable r;
  const auto name = v.find("name");
  if (name == v.end()) return std::unexpected(json::missing_field("name"));
  if (auto s = json::Codec<std::string>::read(*name, r.name); !s) return s;
  // The kind's reader finds "type" and its own keys in the same object, ignoring the others.
  if (auto s = kind_schema().read(v, r.kind); !s) return s;
  if (auto s = read_text_field(v, "before", r.before); !s) return s;
  if (auto s = read_text_field(v, "after", r.after); !s) return s;
  out = std::move(r);
  return {};
}

namespace vars {

// The order decides the marks: Chapter Number is entry 0, shown by U+E100, and Running Header is
// entry 6, shown by U+E106.
TextVariableList defaults() {
  return {
      TextVariable::make("Chapter Number", ChapterNumber{}),
      TextVariable::make("Creation Date", CreationDate{"MM/dd/yy"}),
      TextVariable::make("File Name", FileName{false}),
      TextVariable::make("Last Page Number", LastPageNumber{false}),
      TextVariable::make("Modification Date", ModificationDate{"MMMM d, yyyy h:mm aa"}),
      TextVariable::make("Output Date", OutputDate{"MM/dd/yy"}),
      TextVariable::make("Running Header", RunningHeader{"[Basic Paragraph]", Use::first_on_page, false}),
  };
}

const base::Shared<TextVariableList>& shared_defaults() {
  static const base::Shared<TextVariableList> s(defaults());
  return s;
}

std::optional<char32_t> var_char(std::size_t n) {
  // Tested before the addition, so a huge n cannot wrap into the range: 255 gives U+E1FF, 256
  // gives nothing.
  if (n >= k_var_chars) return std::nullopt;
  return static_cast<char32_t>(k_first_var_char + n);
}

// The inverse of var_char. The index may still lie past the end of a shorter list, which the
// caller has to check.
std::optional<std::size_t> var_index(char32_t c) {
  if (c < k_first_var_char || c >= k_first_var_char + k_var_chars) return std::nullopt;
  return static_cast<std::size_t>(c - k_first_var_char);
}

}  // namespace vars

}  // namespace vt::doc
