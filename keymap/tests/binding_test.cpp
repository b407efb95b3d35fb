#include "keymap/binding.h"

#include <gtest/gtest.h>

#include <variant>

namespace vt::keymap {
namespace {

Trigger t(std::string_view text) { return *Trigger::parse(text); }
Scope s(std::string_view name) { return *Scope::make(name); }

TEST(BindingParse, Table) {
  using BK = BindingError::Kind;
  using PK = ParseError::Kind;
  const std::string at_limit = std::string(123, ' ') + "Cmd+S";  // 128 bytes
  const std::string over = std::string(124, ' ') + "Cmd+S";      // 129 bytes
  const std::string long_scope = std::string(65, 'a') + ": Cmd+S";
  const std::string over_scope = std::string(129, 'a');           // too long before the scope is read
  struct Case {
    std::string_view text;
    std::variant<Binding, BindingError> want;
  };
  const Case cases[] = {
      {"Cmd+S", Binding(t("Cmd+S"))},
      {"  Cmd+S\t", Binding(t("Cmd+S"))},
      {at_limit, Binding(t("Cmd+S"))},
      {"Text: Cmd+A", Binding::in_scope(t("Cmd+A"), s("Text"))},
      {" Text :  cmd+a ", Binding::in_scope(t("Cmd+A"), s("Text"))},
      {"Swatches panel: Cmd+K Cmd+K", Binding::in_scope(t("Cmd+K Cmd+K"), s("Swatches panel"))},
      {"Text: Cmd+:", Binding::in_scope(t("Cmd+:"), s("Text"))},
      {"Cmd+:", Binding(t("Cmd+:"))},
      {"Text:Cmd+A", BindingError{BK::Parse, {PK::UnknownModifier, "Text:Cmd"}}},
      {": Cmd+A", BindingError{BK::BadScope}},
      {"a:b: Cmd+A", BindingError{BK::BadScope}},
      {long_scope, BindingError{BK::BadScope}},
      {"Text: Cmd+Foo", BindingError{BK::Parse, {PK::UnknownKey, "Foo"}}},
      {"Text: ", BindingError{BK::Parse, {PK::UnknownKey, "Text:"}}},
      {"Text: : Cmd+A", BindingError{BK::Parse, {PK::Sequence}}},  // ":" is the Colon key
      {"", BindingError{BK::Parse, {PK::Empty}}},
      {over, BindingError{BK::TooLong}},
      {over_scope, BindingError{BK::TooLong}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = Binding::parse(c.text);
    if (const auto* want = std::get_if<Binding>(&c.want)) {
      ASSERT_TRUE(got) << got.error().message();
      EXPECT_EQ(*got, *want);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), std::get<BindingError>(c.want)) << got.error().message();
    }
  }
}

// The text form has one ambiguity: a scope name that reads as the first half of a double press of
// the Colon key with the trigger's modifiers. The trigger reading comes first, so the double press
// of Cmd+: keeps its canonical text, and such a scoped binding reads back as that double press.
TEST(BindingParse, TriggerReadingComesFirst) {
  const auto colon_twice = Binding::parse("Cmd+: Cmd+:");
  ASSERT_TRUE(colon_twice);
  EXPECT_EQ(*colon_twice, Binding(t("Cmd+: Cmd+:")));
  const Binding odd = Binding::in_scope(t("Cmd+:"), s("Cmd+"));
  EXPECT_EQ(odd.text(Scope::app()), "Cmd+: Cmd+:");
  EXPECT_EQ(Binding::parse(odd.text(Scope::app())), *colon_twice);
  // With any other name the scoped reading is the only one.
  const Binding plain = Binding::in_scope(t("Cmd+:"), s("Text"));
  EXPECT_EQ(Binding::parse(plain.text(Scope::app())), plain);
}

TEST(BindingError, Texts) {
  EXPECT_EQ(BindingError{BindingError::Kind::TooLong}.message(), "binding text over 128 bytes");
  EXPECT_EQ(BindingError{BindingError::Kind::BadScope}.message(), "bad scope name");
  EXPECT_EQ(fmt::format("{}", BindingError{BindingError::Kind::Parse, {ParseError::Kind::UnknownKey, "Foo"}}),
            "unknown key `Foo`");
}

TEST(BindingText, ScopeShownOnlyWhenItDiffersFromTheCommands) {
  const Scope app = Scope::app();
  EXPECT_EQ(Binding::in_scope(t("Cmd+S"), app).text(app), "Cmd+S");
  EXPECT_EQ(Binding::in_scope(t("Cmd+A"), s("Text")).text(app), "Text: Cmd+A");
  EXPECT_EQ(Binding(t("Cmd+S")).text(app), "Cmd+S");
  EXPECT_EQ(Binding(t("Cmd+S")).text(s("Text")), "Cmd+S");
  EXPECT_EQ(Binding::in_scope(t("Cmd+S"), app).text(s("Text")), "Application: Cmd+S");
}

TEST(BindingEquality, ScopesBothAbsentOrEqual) {
  EXPECT_EQ(Binding(t("Cmd+S")), Binding(t("cmd+s")));
  EXPECT_NE(Binding(t("Cmd+S")), Binding::in_scope(t("Cmd+S"), Scope::app()));
  EXPECT_NE(Binding::in_scope(t("Cmd+S"), s("Text")), Binding::in_scope(t("Cmd+S"), s("text")));
  EXPECT_NE(Binding(t("Cmd+S")), Binding(t("Cmd+S Cmd+S")));
  EXPECT_NE(Binding(t("Cmd+S")), Binding(t("Ctrl+S")));  // exact: no folding here
}

TEST(EntryFault, StoredValues) {
  EXPECT_EQ(static_cast<int>(EntryFault::KeyTooLong), 0);
  EXPECT_EQ(static_cast<int>(EntryFault::Unreadable), 1);
  EXPECT_EQ(static_cast<int>(EntryFault::NotText), 2);
  EXPECT_EQ(static_cast<int>(EntryFault::TextTooLong), 3);
  EXPECT_EQ(static_cast<int>(EntryFault::TooManyTexts), 4);
  static_assert(sizeof(EntryFault) == 1);
  // The variants in their order, as the problem report lists them.
  EXPECT_EQ(Problem(problem::Overflow{3}).index(), 6u);
  EXPECT_EQ(Problem(problem::UnknownCommand{"x"}).index(), 0u);
}

}  // namespace
}  // namespace vt::keymap
