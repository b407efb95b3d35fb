// "file.info" and "file.info.get": keyword cleaning, clearing, the refusals in key order, and no
// undo step for a request that changes nothing.

#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/new_document.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/scenario.h"

namespace vt::engine::cmd::file_info {
namespace {
using base::json::Value;

// Drives the two commands through a real session and compares whole JSON replies, so a field that
// changes by accident fails a test as surely as the one under test. Each test opens its own
// session with one new document, sends "file.info" requests, then reads the stored fields back
// through "file.info.get". The undo list size and the revision, taken before a group of requests,
// show whether the document was touched. Steps within a test share that document, so their order
// matters: values set early are what later requests must clear, keep or restore.
struct Stage {
  Session session{command_registry(), program_seams()};
  Stage() { session.add_document(DocState(doc::make_document(doc::NewDocument{}))); }
  [[nodiscard]] DocState& state() { return *session.active(); }
  // Relies on the document the constructor opened, since the result is dereferenced without a
  // check.
  [[nodiscard]] Value info() { return *session.execute("file.info.get", Value::object()); }
};

// Expands a few fields into the full six-field reply, so equality also proves that the fields not
// named are empty. Empty keywords are an empty list, not "".
Value info_with(Value fields) {
  Value out{{"author", ""},          {"copyrightInfoUrl", ""}, {"copyrightNotice", ""},
            {"description", ""},     {"documentTitle", ""},    {"keywords", Value::array()}};
  for (auto& [k, v] : fields.items()) out[k] = v;
  return out;
}

TEST(FileInfo, KeywordsAndTextsAreCleanedAndCleared) {
  struct Case {
    Value params;
    Value stored;  // the fields that differ from empty afterwards
  };
  // Keywords given as one string split at both ";" and ",". "a; b, ,a" gives "a", " b", " " and
  // "a"; trimming, dropping the blank and dropping the repeat leave a and b in first-seen order.
  // Repeats are found after trimming (" x " and "x" are one) and by exact case ("Red" and "red"
  // are two).
  const Case cases[] = {
      {Value{{"keywords", "a; b, ,a"}}, Value{{"keywords", {"a", "b"}}}},
      {Value{{"keywords", "red;green,blue;;red"}}, Value{{"keywords", {"red", "green", "blue"}}}},
      {Value{{"keywords", {"Red", "red", " "}}}, Value{{"keywords", {"Red", "red"}}}},
      {Value{{"keywords", {" x ", "y", "x"}}}, Value{{"keywords", {"x", "y"}}}},
      {Value{{"author", "  Ada \t"}, {"documentTitle", "\u3000Title\u2003"}},
       Value{{"author", "Ada"}, {"documentTitle", "Title"}}},
      {Value{{"description", "d"}, {"copyrightNotice", "(c)"}, {"copyrightInfoUrl", "https://example.org/"}},
       Value{{"description", "d"}, {"copyrightNotice", "(c)"}, {"copyrightInfoUrl", "https://example.org/"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(base::json::dump(c.params, base::json::Style::compact));
    // A new document for each case, so the undo list below holds that case's step alone.
    Stage s;
    Value step = c.params;
    step["$expect"] = Value{{"result", info_with(c.stored)}};
    // On the scenario runner: one undo step, and the document saves and reopens with it.
    const auto ran = scenario::run(s.session, "file.info " + base::json::dump(step, base::json::Style::compact));
    ASSERT_TRUE(ran) << ran.error();
    // The step checked the reply; this asks the document again, to show the values were stored.
    EXPECT_EQ(s.info(), info_with(c.stored));
    EXPECT_EQ(s.state().history.undo.size(), 1u);
  }
  // "" and null both clear, for texts and keywords alike.
  Stage s;
  ASSERT_TRUE(s.session.execute("file.info", Value{{"author", "Ada"}, {"keywords", "k"}, {"description", "d"}}));
  auto cleared = s.session.execute("file.info", Value{{"author", ""}, {"keywords", nullptr}, {"description", nullptr}});
  ASSERT_TRUE(cleared);
  EXPECT_EQ(*cleared, info_with(Value::object()));
  // Keywords are empty again by now, so they need a value before "" has anything to clear.
  ASSERT_TRUE(s.session.execute("file.info", Value{{"keywords", "k"}}));
  EXPECT_EQ(*s.session.execute("file.info", Value{{"keywords", ""}}), info_with(Value::object()));
}

TEST(FileInfo, RefusalsInKeyOrderLeaveEverything) {
  Stage s;
  ASSERT_TRUE(s.session.execute("file.info", Value{{"author", "Ada"}}));
  // Taken after the author is set, so that one step is part of the baseline.
  const std::size_t steps = s.state().history.undo.size();
  const std::uint64_t revision = s.state().revision;
  const std::string bad = "invalid parameters for `file.info`: ";
  struct Case {
    Value params;
    std::string error;
  };
  // The braces in {{"a", "b"}} build an object, not a nested list, hence the same refusal as for
  // the number 3. A list holding a non-string gets the other message, "must be strings".
  const Case cases[] = {
      {Value::array({1}), bad + "the parameters must be an object of fields"},
      {Value("author"), bad + "the parameters must be an object of fields"},
      {Value{{"author", 5}}, bad + "`author` must be a string"},
      {Value{{"description", {"x"}}}, bad + "`description` must be a string"},
      {Value{{"copyrightInfoUrl", true}}, bad + "`copyrightInfoUrl` must be a string"},
      {Value{{"keywords", {"a", 1}}}, bad + "`keywords` must be strings"},
      {Value{{"keywords", 3}}, bad + "`keywords` must be a list of strings or one string"},
      {Value{{"keywords", {{"a", "b"}}}}, bad + "`keywords` must be a list of strings or one string"},
      // A valid member before the unknown one is not kept.
      {Value{{"author", "Bea"}, {"title", "T"}}, bad + "unknown field `title`"},
      // Members are met in key order: "author" before "zzz".
      {Value{{"zzz", 1}, {"author", 5}}, bad + "`author` must be a string"},
      {Value{{"documentTitle", "T"}, {"keywords", {nullptr}}}, bad + "`keywords` must be strings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const auto r = s.session.execute("file.info", c.params);
    // Must stop the test here, because error() may only be read when there is no value.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), c.error);
  }
  // All refused cases ran on this one document, so a leak from any of them, such as the author
  // "Bea", would show here.
  EXPECT_EQ(s.info(), info_with(Value{{"author", "Ada"}}));
  EXPECT_EQ(s.state().history.undo.size(), steps);
  EXPECT_EQ(s.state().revision, revision);
}

TEST(FileInfo, AnUnchangedResultRecordsNothing) {
  Stage s;
  ASSERT_TRUE(s.session.execute("file.info", Value{{"author", "Ada"}, {"keywords", {"a", "b"}}}));
  const std::size_t steps = s.state().history.undo.size();
  const std::uint64_t revision = s.state().revision;
  const Value stored = info_with(Value{{"author", "Ada"}, {"keywords", {"a", "b"}}});
  // The stored values again (spelt differently), null and {} only read.
  for (const Value& params : {Value{{"author", " Ada "}, {"keywords", "a;b"}}, Value(nullptr), Value::object(),
                              Value{{"keywords", {"a", "a", "b"}}}}) {
    SCOPED_TRACE(base::json::dump(params, base::json::Style::compact));
    // Each request cleans to what is stored: " Ada " to "Ada", "a;b" and a, a, b to the list a, b.
    // Null as the whole request reads, whereas null for one field clears it.
    const auto r = s.session.execute("file.info", params);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, stored);
  }
  // Has to hold before the real change below, which counts its single step from the same baseline.
  EXPECT_EQ(s.state().history.undo.size(), steps);
  EXPECT_EQ(s.state().revision, revision);
  EXPECT_EQ(s.info(), stored);
  // A change is one step, and undo gives the stored values back.
  ASSERT_TRUE(s.session.execute("file.info", Value{{"author", "Bea"}}));
  EXPECT_EQ(s.state().history.undo.size(), steps + 1);
  ASSERT_TRUE(s.session.execute("edit.undo", Value::object()));
  EXPECT_EQ(s.info(), stored);
  // Without a document neither command is available.
  Session none{command_registry(), program_seams()};
  for (const char* id : {"file.info", "file.info.get"}) {
    const auto r = none.execute(id, Value::object());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), fmt::format("command `{}` is not available right now: no document open", id));
  }
}

}  // namespace
}  // namespace vt::engine::cmd::file_info
