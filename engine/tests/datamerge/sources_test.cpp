// Data sources through the program's registry and seams, on temporary folders: selecting by a path
// relative to another working folder, saving and reopening after the folders moved, the field list
// served from the session's last reading, the refusals, and a pipe refused at once.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/json.h"
#include "base/tests/tool_run.h"
#include "engine/cmd/datamerge/sources.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/families/file_kit.h"
#include "engine/tests/scenario.h"
#include "engine/tests/tooling_kit.h"

namespace vt::engine {
namespace {

namespace fs = std::filesystem;
namespace json = base::json;
namespace dm = cmd::datamerge;

void write_text(const fs::path& at, std::string_view text) { std::ofstream(at, std::ios::binary) << text; }

/// Sets the file's modification time `ago` seconds before now (negative: in the future).
void set_age(const fs::path& at, std::int64_t ago) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  const timespec times[2] = {{static_cast<time_t>(now.count() - ago), 0}, {static_cast<time_t>(now.count() - ago), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, at.c_str(), times, 0), 0);
}

/// The working folder for the object's life.
class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& at) : before_(fs::current_path()) { fs::current_path(at); }
  ~WorkingFolder() { fs::current_path(before_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  fs::path before_;
};

/// Counts the family's readings of data files.
class CountedReads {
 public:
  CountedReads()
      : previous_(dm::for_tests::set_source_reader([count = count_](const fs::path& p) {
          ++*count;
          return dm::parse::read_source(p);
        })) {}
  ~CountedReads() { dm::for_tests::set_source_reader(std::move(previous_)); }
  CountedReads(const CountedReads&) = delete;
  CountedReads& operator=(const CountedReads&) = delete;
  [[nodiscard]] int count() const { return *count_; }

 private:
  std::shared_ptr<int> count_ = std::make_shared<int>(0);
  dm::for_tests::SourceReader previous_;
};

class DataMergeSources : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "data");
    fs::create_directories(root_ / "docs");
    fs::create_directories(root_ / "work");
    csv_ = root_ / "data" / "people.csv";
    write_text(csv_, "name,@photo\nAnn,a.png\nBo,b.png\n");
    set_age(csv_, 100);
    kit::TextDocument t("Hello");
    story_ = t.story;
    session_.add_document(DocState(std::move(t.doc)));
  }

  json::Value must(std::string_view id, const json::Value& params = json::Value::object()) {
    auto r = session_.execute(id, params);
    if (!r) throw std::runtime_error(fmt::format("{}: {}", id, r.error().text()));
    return std::move(*r);
  }
  [[nodiscard]] const doc::Document& document() const { return *session_.active()->doc; }
  [[nodiscard]] const doc::DataSource& source() const { return document().data_merge.sources.at(0); }

  file_kit::TempDir tmp_{"vt-datamerge"};
  fs::path root_ = tmp_.path() / "a";
  fs::path csv_;
  doc::StoryId story_;
  Session session_{command_registry(), program_seams()};
};

const json::Value k_people_fields = json::parse(R"([{"name": "name", "kind": "text"}, {"name": "photo", "kind": "image"}])").value();

TEST_F(DataMergeSources, RelativePathFromAnotherFolderSurvivesSaveMoveAndReopen) {
  {
    // Read against the working folder it was given in, and stored absolute at once.
    const WorkingFolder in(root_ / "work");
    const json::Value selected = must("data.source.select", json::Value{{"path", "../data/people.csv"}});
    EXPECT_EQ(selected, (json::Value{{"fields", k_people_fields}, {"records", 2}, {"warnings", json::Value::array()}}));
  }
  EXPECT_EQ(source().path, csv_.string());
  EXPECT_EQ(source().name, "people.csv");
  EXPECT_EQ(source().relative_path, std::nullopt);
  const std::uint64_t id = source().id;
  must("data.placeholder.add", json::Value{{"field", "name"}, {"story", story_.value}, {"at", 0}});
  must("file.saveAs", json::Value{{"path", (root_ / "docs" / "t.vellumtrove").string()}});
  EXPECT_EQ(source().relative_path, "../data/people.csv");
  must("file.close");
  // The document and its data move together; the stored path no longer names the file.
  const fs::path moved = tmp_.path() / "b";
  fs::rename(root_, moved);
  must("file.open", json::Value{{"path", (moved / "docs" / "t.vellumtrove").string()}});
  EXPECT_EQ(source().id, id);
  EXPECT_EQ(source().path, (moved / "data" / "people.csv").string());
  EXPECT_EQ(source().relative_path, "../data/people.csv");
  EXPECT_EQ(source().status, doc::SourceStatus::ok);
  ASSERT_TRUE(source().fingerprint.has_value());
  EXPECT_EQ(source().fingerprint->size, fs::file_size(moved / "data" / "people.csv"));
  const auto ran = scenario::run(session_, R"~([
    {"command": "data.fields", "params": {"$expect": {"result": [{"name": "name", "kind": "text", "uses": 1}, {"name": "photo", "kind": "image", "uses": 0}]}}},
    {"command": "data.source.remove", "params": {"$expect": {"result": null}}},
    {"command": "data.fields", "params": {"$expect": {"result": []}}},
    {"command": "edit.undo", "params": {}},
    {"command": "data.fields", "params": {"$expect": {"at": {"/0/uses": 1, "/1/name": "photo"}}}}
  ])~");
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(source().id, id);
  // Gone from both places: missing, the path kept as the file stores it.
  must("file.close");
  fs::remove(moved / "data" / "people.csv");
  must("file.open", json::Value{{"path", (moved / "docs" / "t.vellumtrove").string()}});
  EXPECT_EQ(source().status, doc::SourceStatus::missing);
  EXPECT_EQ(source().path, csv_.string());
}

// A workbook openpyxl writes is a source like the delimited file of the same rows.
TEST_F(DataMergeSources, WorkbookSelectedByPath) {
  const fs::path book = root_ / "data" / "people.xlsx";
  const std::string out = test_tools::command_output(
      "/usr/bin/python3 -c " + test_tools::shell_quote("import openpyxl, sys\nwb = openpyxl.Workbook(); ws = wb.active\n"
                                                       "for r in [['name', '@photo'], ['Ann', 'a.png'], ['Bo', 'b.png']]: ws.append(r)\n"
                                                       "wb.save(sys.argv[1]); print('ok')") +
      " " + test_tools::shell_quote(book.string()));
  ASSERT_EQ(out, "ok\n") << "openpyxl wrote the workbook";
  const json::Value selected = must("data.source.select", json::Value{{"path", book.string()}});
  EXPECT_EQ(selected, (json::Value{{"fields", k_people_fields}, {"records", 2}, {"warnings", json::Value::array()}}));
  EXPECT_EQ(source().name, "people.xlsx");
}

TEST_F(DataMergeSources, RefusalsAndOneOffTables) {
  const std::string b64_xy = base::base64::encode(std::string_view("x\n1\n"));
  const std::string b64_y = base::base64::encode(std::string_view("y\n2\n"));
  const auto ran = scenario::run(session_, fmt::format(R"~([
    {{"command": "data.fields", "params": {{"$expect": {{"result": []}}}}}},
    {{"command": "data.source.update", "params": {{"$expect": {{"error": "invalid parameters for `data.source.update`: select a data source"}}}}}},
    {{"command": "data.source.select", "params": {{"$expect": {{"error": "invalid parameters for `data.source.select`: pass path or bytes"}}}}}},
    {{"command": "data.source.select", "params": {{"base64": "{1}", "$expect": {{"error": "invalid parameters for `data.source.select`: missing `name`"}}}}}},
    {{"command": "data.source.select", "params": {{"base64": "{1}", "name": "old.xls", "$expect": {{"error": "invalid parameters for `data.source.select`: xls workbooks are not supported"}}}}}},
    {{"command": "data.source.select", "params": {{"base64": "{1}", "name": "book.XLSX", "$expect": {{"error": "invalid parameters for `data.source.select`: can't read the file: Not a zip archive"}}}}}},
    {{"command": "data.source.select", "params": {{"path": "{0}/none.csv", "$expect": {{"error": "invalid parameters for `data.source.select`: {0}/none.csv: the file is missing"}}}}}},
    {{"command": "data.source.select", "params": {{"base64": "{1}", "name": "a.csv", "delimiter": "pipe", "$expect": {{"error": "invalid parameters for `data.source.select`: unknown delimiter \"pipe\""}}}}}},
    {{"command": "data.fields", "params": {{"rows": 3, "$expect": {{"error": "invalid parameters for `data.fields`: rows must be an array"}}}}}},
    {{"command": "data.fields", "params": {{"csv": 3, "$expect": {{"error": "invalid parameters for `data.fields`: csv must be a string"}}}}}},
    {{"command": "data.fields", "params": {{"csv": "a,@b\n1,2\n", "$expect": {{"result": [{{"name": "a", "kind": "text", "uses": 0}}, {{"name": "b", "kind": "image", "uses": 0}}]}}}}}},
    {{"command": "data.fields", "params": {{"rows": [{{"k": 1}}], "$expect": {{"at": {{"/0/name": "k"}}}}}}}},
    {{"command": "data.fields", "params": {{"$expect": {{"result": []}}}}}},
    {{"command": "data.source.select", "params": {{"bytes": "{1}", "base64": "{2}", "name": "c.csv", "$expect": {{"at": {{"/fields/0/name": "x"}}}}}}}},
    {{"command": "data.source.update", "params": {{"$expect": {{"error": "invalid parameters for `data.source.update`: this source has no file to update"}}}}}}
  ])~", root_.string(), b64_xy, b64_y));
  ASSERT_TRUE(ran) << ran.error();
  const std::uint64_t id = source().id;
  EXPECT_EQ(source().path, std::nullopt);
  // A second source takes the first one's place and its id.
  must("data.source.select", json::Value{{"path", csv_.string()}});
  ASSERT_EQ(document().data_merge.sources.size(), 1U);
  EXPECT_EQ(source().id, id);
  EXPECT_EQ(source().name, "people.csv");
}

TEST_F(DataMergeSources, FieldListReadsTheFileOnlyWhenItChanged) {
  must("data.source.select", json::Value{{"path", csv_.string()}});
  const CountedReads reads;
  for (int i = 0; i < 300; ++i) ASSERT_EQ(must("data.fields").size(), 2U);
  EXPECT_EQ(reads.count(), 1);
  // A touch: the next call reads again, the one after does not.
  set_age(csv_, 50);
  must("data.fields");
  must("data.fields");
  EXPECT_EQ(reads.count(), 2);
  // Rewritten with another header: listed as the file now has it, the document's rows untouched.
  write_text(csv_, "name,@photo,extra\nAnn,a.png,1\n");
  set_age(csv_, 40);
  EXPECT_EQ(must("data.fields").size(), 3U);
  EXPECT_EQ(source().fields.size(), 2U);
  EXPECT_EQ(reads.count(), 3);
  // Written within the last second: never kept, since a write later in that second would not show.
  set_age(csv_, 0);
  must("data.fields");
  must("data.fields");
  EXPECT_EQ(reads.count(), 5);
  set_age(csv_, 2);
  must("data.fields");
  must("data.fields");
  EXPECT_EQ(reads.count(), 6);
  // The same file selected to be read another way is read that way.
  must("data.source.select", json::Value{{"path", csv_.string()}, {"delimiter", "semicolon"}});
  EXPECT_EQ(must("data.fields").size(), 1U);
}

TEST_F(DataMergeSources, AFileJustWrittenComparesByItsStoredTimeAndSize) {
  const auto merge_warns = [&] {
    const json::Value warnings = must("data.merge")["warnings"];
    session_.set_active(0);
    return std::ranges::any_of(warnings, [](const json::Value& w) {
      return w.get<std::string>() == "The data file changed since it was read. This merge used the cached rows.";
    });
  };
  // Selected, or updated, within the second it was saved: unchanged, it never reads as changed.
  for (const std::string_view id : {"data.source.select", "data.source.update"}) {
    write_text(csv_, "name,@photo\nCy,c.png\n");
    set_age(csv_, 0);
    must(id, json::Value{{"path", csv_.string()}});
    EXPECT_FALSE(merge_warns()) << id;
    EXPECT_FALSE(merge_warns()) << id;
    doc::Document reopened = document();
    dm::resolve_sources_on_open(reopened, root_ / "docs" / "t.vellumtrove");
    EXPECT_EQ(reopened.data_merge.sources.at(0).status, doc::SourceStatus::ok) << id;
  }
  // Written again in that second with another size, or touched later: changed.
  write_text(csv_, "name,@photo\nCyd,c.png\n");
  set_age(csv_, 0);
  EXPECT_TRUE(merge_warns());
  must("data.source.update");
  EXPECT_FALSE(merge_warns());
  set_age(csv_, 5);
  EXPECT_TRUE(merge_warns());
}

TEST_F(DataMergeSources, RelativePathsOfADocumentNamedRelatively) {
  must("data.source.select", json::Value{{"path", csv_.string()}});
  const WorkingFolder in(root_);
  doc::Document d = document();
  dm::refresh_relative_paths(d, "docs/t.vellumtrove");
  EXPECT_EQ(d.data_merge.sources.at(0).relative_path, "../data/people.csv");
  // Found from there when the stored path names nothing, and written against the same folder.
  d.data_merge.sources.at(0).path = (root_ / "gone" / "people.csv").string();
  dm::resolve_sources_on_open(d, fs::path("docs/t.vellumtrove"));
  EXPECT_EQ(d.data_merge.sources.at(0).path, csv_.string());
  EXPECT_EQ(d.data_merge.sources.at(0).relative_path, "../data/people.csv");
  EXPECT_EQ(d.data_merge.sources.at(0).status, doc::SourceStatus::ok);
}

TEST(DataMergeCappedRead, PipeRefusedAtOnceAndCapOnBothSides) {
  const file_kit::TempDir tmp("vt-datamerge-pipe");
  const fs::path pipe = tmp.path() / "rows.csv";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Nothing ever writes to the pipe: a reader that opened it would wait for ever, until the alarm
  // ends the run.
  ::alarm(20);
  Session session{command_registry(), program_seams()};
  session.add_document(DocState(kit::TextDocument("x").doc));
  EXPECT_FALSE(session.execute("data.source.select", json::Value{{"path", pipe.string()}}).has_value());
  EXPECT_FALSE(dm::read_path_capped(pipe.string(), 100).has_value());
  ::alarm(0);
  const fs::path ten = tmp.path() / "ten";
  write_text(ten, "0123456789");
  EXPECT_EQ(dm::read_path_capped(ten.string(), 10).value().size(), 10U);
  EXPECT_EQ(dm::read_path_capped(ten.string(), 9).error(), ten.string() + ": the file is larger than 0 MiB");
  EXPECT_EQ(dm::read_path_capped((tmp.path() / "none").string(), 9).error(),
            (tmp.path() / "none").string() + ": the file is missing");
}

}  // namespace
}  // namespace vt::engine
