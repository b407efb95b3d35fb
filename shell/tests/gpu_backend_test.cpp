// The backend fallback and its record gpu.json: what a start decides from the record left by the
// last one, the record's writes through a run, and what the reader refuses.

#include "shell/gpu/backend.h"

#include <sys/stat.h>

#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/log.h"
#include "shell/tests/temp_env.h"

namespace vt::shell::gpu::backend {
namespace {

using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;

// The tests start with this version, and record_of writes the same one into its text. Both have to
// change together: a record of another version is ignored, as the "older version" case shows, and
// the cases with an earlier failure would then read as a first start.
constexpr std::string_view k_version = "0.14.0";

// Puts both values in as raw JSON, so a caller passes the quotes too: "\"gl\"" for a backend,
// "null" for none. The text has to equal the writer's byte for byte, so a failed list that isn't
// empty carries its own line breaks and indentation.
std::string record_of(std::string_view trying, std::string_view failed) {
  return fmt::format("{{\n  \"version\": \"0.14.0\",\n  \"trying\": {},\n  \"failed\": {}\n}}", trying, failed);
}

// Doesn't create folders; the caller does that first. Binary mode writes the bytes as given.
void put(const std::filesystem::path& p, std::string_view text) { std::ofstream(p, std::ios::binary) << text; }

// Leaves out records of other targets, so that a test can demand an exact number of records from
// the fallback.
std::vector<base::LogRecord> of_target(const std::vector<base::LogRecord>& all) {
  std::vector<base::LogRecord> out;
  for (const auto& r : all)
    if (r.target == "vellumtrove::gpu::backend") out.push_back(r);
  return out;
}

TEST(GpuBackendTest, KeysNamesBitsAndStoredForms) {
  struct Row {
    Backend b;
    std::string_view key, name;
    std::uint32_t bit;
    std::string_view stored;
  };
  // Each bit is a different power of two, so a set of backends is their sum: Vulkan 2 and OpenGL
  // 16 make 18.
  const Row rows[] = {{Backend::dx12, "Dx12", "DirectX 12", 8, "dx12"},
                      {Backend::vulkan, "Vulkan", "Vulkan", 2, "vulkan"},
                      {Backend::metal, "Metal", "Metal", 4, "metal"},
                      {Backend::gl, "Gl", "OpenGL", 16, "gl"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.key);
    EXPECT_EQ(key(r.b), r.key);
    EXPECT_EQ(name(r.b), r.name);
    EXPECT_EQ(bit(r.b), r.bit);
    EXPECT_EQ(stored_form(r.b), r.stored);
    EXPECT_EQ(from_key(r.key), r.b);
    EXPECT_EQ(from_stored(r.stored), r.b);
  }
  // Only the exact key is a backend in the skip list.
  EXPECT_EQ(from_key("gl"), std::nullopt);
  EXPECT_EQ(from_key("GL"), std::nullopt);
  // "gl" has the wrong case, "software" is a word for the adapter choice, and "Gl:llvmpipe" is the
  // label of one adapter; none of them skips a whole backend. The order of the list is kept.
  EXPECT_EQ(skipped_backends(std::vector<std::string>{"Gl", "gl", "software", "Gl:llvmpipe", "Vulkan"}),
            (std::vector<Backend>{Backend::gl, Backend::vulkan}));
  EXPECT_EQ(list_text(std::vector<Backend>{Backend::metal, Backend::gl}), "[Metal, Gl]");
  EXPECT_EQ(list_text({}), "[]");
  // The drawing layer knows values that have no entry in the fallback; they give no backend rather
  // than a default one.
  EXPECT_EQ(of(LayerBackend::gl), Backend::gl);
  EXPECT_EQ(of(LayerBackend::none), std::nullopt);
  EXPECT_EQ(of(LayerBackend::browser_webgpu), std::nullopt);
  EXPECT_EQ(backend_set_of("gl"), 16u);
  // Words are split at commas and trimmed, and "OpenGL" gives the same bit as "gl". Unknown and
  // empty words add nothing, so 0 means that no backend was named.
  EXPECT_EQ(backend_set_of(" Vulkan , OpenGL"), 18u);
  EXPECT_EQ(backend_set_of("bogus,"), 0u);
  EXPECT_EQ(backend_set_of(""), 0u);
}

TEST(GpuBackendTest, RecordTextInFieldOrderAndReadBack) {
  // Vulkan stands before OpenGL in the failed list and has to stay there: the order is kept, not
  // sorted.
  const Record r{"0.14.0", Backend::gl, {Backend::vulkan, Backend::gl}};
  auto text = record_text(r);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, "{\n  \"version\": \"0.14.0\",\n  \"trying\": \"gl\",\n  \"failed\": [\n    \"vulkan\",\n    \"gl\"\n  ]\n}");
  EXPECT_EQ(parse_record(*text), r);
  EXPECT_EQ(record_text(Record{"0.14.0", std::nullopt, {}}).value(), record_of("null", "[]"));
  // The writer refuses what the reader would not read back, naming the field.
  auto bad = record_text(Record{"0.14\xff", std::nullopt, {}});
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("version: ")) << bad.error();
  // The version alone already fills the cap, so the braces and the other fields push the record
  // over it.
  auto long_version = record_text(Record{std::string(k_max_record_bytes, 'v'), std::nullopt, {}});
  ASSERT_FALSE(long_version);
  EXPECT_TRUE(long_version.error().starts_with("version: ")) << long_version.error();
  // Just under the cap still writes and reads back.
  const std::size_t room = k_max_record_bytes - record_of("null", "[]").size() + std::string("0.14.0").size();
  auto largest = record_text(Record{std::string(room, 'v'), std::nullopt, {}});
  ASSERT_TRUE(largest) << largest.error();
  EXPECT_EQ(largest->size(), k_max_record_bytes);
  EXPECT_TRUE(parse_record(*largest));
}

TEST(GpuBackendTest, ReaderRefusesWhatIsNoRecord) {
  // No value in read means that the text as a whole is refused; there is no half-read record.
  struct Case {
    std::string text;
    std::optional<Record> read;
  };
  // Missing fields take their defaults and unknown keys are ignored, but one value of the wrong
  // type or an unknown backend name refuses the record. Names are matched in their stored form, so
  // "GL" and "opengl" fail. A backend named twice is kept once: gl, gl, metal reads as gl, metal.
  // The last two cases are text nested 200 deep and text over the size cap.
  const Case cases[] = {
      {"{}", Record{}},
      {R"({"version":"0.13.0","extra":[1,2,{"x":null}]})", Record{"0.13.0", std::nullopt, {}}},
      {R"({"trying":"vulkan","failed":["gl","gl","metal"]})", Record{"", Backend::vulkan, {Backend::gl, Backend::metal}}},
      {R"({"trying":null})", Record{}},
      {"", std::nullopt},
      {"{", std::nullopt},
      {"[]", std::nullopt},
      {R"({"version":14})", std::nullopt},
      {R"({"trying":"GL"})", std::nullopt},
      {R"({"trying":"opengl"})", std::nullopt},
      {R"({"failed":"gl"})", std::nullopt},
      {R"({"failed":["gl",null]})", std::nullopt},
      {R"({"failed":[["gl"]]})", std::nullopt},
      {std::string(200, '[') + std::string(200, ']'), std::nullopt},
      {"{\"version\":\"" + std::string(k_max_record_bytes, 'v') + "\"}", std::nullopt},
  };
  for (const Case& c : cases) {
    // Cuts the label, as one case is longer than the size cap.
    SCOPED_TRACE(c.text.substr(0, 60));
    EXPECT_EQ(parse_record(c.text), c.read);
  }
}

// One start against the record it finds: what it tries, the backend set, the notice, the record it
// leaves and what it logs.
TEST(GpuBackendTest, StartDecisionsFromTheRecord) {
  struct Case {
    std::string_view what;
    std::optional<std::string> file;  // none: no file
    std::vector<std::string> skip;
    std::vector<Backend> platform;
    Backend started;
    // The set handed to the graphics layer, as bits. It holds the started backend and also
    // OpenGL's 16, unless OpenGL itself has failed.
    std::uint32_t backends;
    // The backend blamed for the last start; it is set when the record was left with a "trying"
    // value and another backend is now tried.
    std::optional<Backend> previous;
    // The exact file text after begin returns. The started backend is already in "trying" by then,
    // so a crash from here on leaves its name behind.
    std::string written;
    base::LogLevel level;
    std::string log;
  };
  const std::string nothing_failed = "graphics: OpenGL (nothing has failed before; set VELLUMTROVE_GPU_BACKEND to choose another)";
  const std::vector<Backend> linux_list(std::begin(k_platform_list), std::end(k_platform_list));
  const std::vector<Backend> two{Backend::vulkan, Backend::gl};
  // Two cases show how the set follows from the record. With nothing failed, Vulkan starts with 2
  // + 16 = 18. With gl in the failed list, Vulkan starts with 2 alone, so OpenGL can't be picked
  // again behind the fallback's back.
  const Case cases[] = {
      {"no record", std::nullopt, {}, linux_list, Backend::gl, 16, std::nullopt, record_of("\"gl\"", "[]"),
       base::LogLevel::info, nothing_failed},
      {"not JSON", "{\"version\":", {}, linux_list, Backend::gl, 16, std::nullopt, record_of("\"gl\"", "[]"),
       base::LogLevel::info, nothing_failed},
      {"older version", R"({"version":"0.13.0","trying":"vulkan","failed":["gl"]})", {}, linux_list, Backend::gl, 16,
       std::nullopt, record_of("\"gl\"", "[]"), base::LogLevel::info, nothing_failed},
      // A crash left "trying": the only backend failed, so the list starts again with it.
      {"trying left, one backend", record_of("\"gl\"", "[]"), {}, linux_list, Backend::gl, 16, std::nullopt,
       record_of("\"gl\"", "[]"), base::LogLevel::info, nothing_failed},
      {"trying left, another backend", record_of("\"vulkan\"", "[]"), {}, linux_list, Backend::gl, 16, Backend::vulkan,
       record_of("\"gl\"", "[\n    \"vulkan\"\n  ]"), base::LogLevel::warn,
       "graphics: the last start with Vulkan never showed a frame; trying OpenGL (failed so far: [Vulkan])"},
      {"failed outside the list", record_of("null", "[\"vulkan\"]"), {}, linux_list, Backend::gl, 16, std::nullopt,
       record_of("\"gl\"", "[]"), base::LogLevel::info, nothing_failed},
      {"extra key", R"({"version":"0.14.0","trying":null,"failed":[],"note":"x"})", {}, linux_list, Backend::gl, 16,
       std::nullopt, record_of("\"gl\"", "[]"), base::LogLevel::info, nothing_failed},
      {"skipped: the default all the same", std::nullopt, {"Gl"}, linux_list, Backend::gl, 16, std::nullopt,
       record_of("\"gl\"", "[]"), base::LogLevel::info, nothing_failed},
      {"the skip list's key is exact", std::nullopt, {"gl"}, linux_list, Backend::gl, 16, std::nullopt,
       record_of("\"gl\"", "[]"), base::LogLevel::info, nothing_failed},
      // Two backends: the one tried last failed, the next is tried without the OpenGL bit only
      // when OpenGL itself failed.
      {"two: nothing failed", std::nullopt, {}, two, Backend::vulkan, 18, std::nullopt, record_of("\"vulkan\"", "[]"),
       base::LogLevel::info, "graphics: Vulkan (nothing has failed before; set VELLUMTROVE_GPU_BACKEND to choose another)"},
      {"two: vulkan crashed", record_of("\"vulkan\"", "[]"), {}, two, Backend::gl, 16, Backend::vulkan,
       record_of("\"gl\"", "[\n    \"vulkan\"\n  ]"), base::LogLevel::warn,
       "graphics: the last start with Vulkan never showed a frame; trying OpenGL (failed so far: [Vulkan])"},
      {"two: gl failed before", record_of("null", "[\"gl\"]"), {}, two, Backend::vulkan, 2, std::nullopt,
       record_of("\"vulkan\"", "[\n    \"gl\"\n  ]"), base::LogLevel::info,
       "graphics: Vulkan (the first that hasn't failed before, after [Gl]; set VELLUMTROVE_GPU_BACKEND to choose another)"},
      {"two: vulkan skipped", std::nullopt, {"Vulkan"}, two, Backend::gl, 16, std::nullopt, record_of("\"gl\"", "[]"),
       base::LogLevel::info, nothing_failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    // The variable may be set on the machine that runs the tests, and a backend named there would
    // turn the fallback off.
    ScopedEnv env({{"VELLUMTROVE_GPU_BACKEND", std::nullopt}});
    // The settings folder is made below just for cases with a file. In the others begin has to
    // create it, or the comparison of the written text fails.
    const std::filesystem::path path = tmp.path() / "settings" / "gpu.json";
    if (c.file) {
      std::filesystem::create_directories(path.parent_path());
      put(path, *c.file);
    }
    base::ScopedLogCapture capture;
    const std::optional<Fallback> f = Fallback::begin(path, k_version, skipped_backends(c.skip), c.platform);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->started(), c.started);
    EXPECT_EQ(f->backends(), c.backends);
    EXPECT_EQ(f->previous(), c.previous);
    EXPECT_EQ(read_file(path), c.written);
    const auto logged = of_target(capture.records());
    // A decision is one record: the warning about the last start replaces the info record and
    // doesn't come on top of it.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, c.level);
    EXPECT_EQ(logged[0].message, c.log);
    // The notice for the user goes with a switch away from a backend that never showed a frame. A
    // backend that failed in some earlier start gives none.
    if (c.previous)
      EXPECT_EQ(f->status_line(),
                fmt::format("Graphics: switched from {} to {} — the last start with {} never showed a frame (set "
                            "VELLUMTROVE_GPU_BACKEND to choose).",
                            name(*c.previous), name(c.started), name(*c.previous)));
    else
      EXPECT_EQ(f->status_line(), std::nullopt);
  }
}

TEST(GpuBackendTest, TheBackendVariableTurnsTheFallbackOff) {
  TempDir tmp;
  const std::filesystem::path path = tmp.path() / "gpu.json";
  {
    // The block ends this setting before the second one below begins, so each is put back in turn.
    ScopedEnv env({{"VELLUMTROVE_GPU_BACKEND", "gl"}});
    base::ScopedLogCapture capture;
    // No fallback also means no record: the file must not appear, or a later start could blame a
    // backend the user had forced.
    EXPECT_FALSE(Fallback::begin(path, k_version, {}));
    EXPECT_FALSE(std::filesystem::exists(path));
    const auto logged = of_target(capture.records());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].message.starts_with("graphics: VELLUMTROVE_GPU_BACKEND")) << logged[0].message;
    EXPECT_NE(logged[0].message.find("the start-up fallback is off"), std::string::npos);
  }
  // A value that names no backend leaves the fallback on.
  ScopedEnv env({{"VELLUMTROVE_GPU_BACKEND", "nonsense"}});
  EXPECT_TRUE(Fallback::begin(path, k_version, {}));
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(GpuBackendTest, AFailedWriteWarnsAndKeepsTheDecision) {
  TempDir tmp;
  ScopedEnv env({{"VELLUMTROVE_GPU_BACKEND", std::nullopt}});
  // A plain file stands where the folder would have to be, so the record can be neither read nor
  // written, whatever rights the test runs with.
  put(tmp.path() / "file", "x");
  const std::filesystem::path path = tmp.path() / "file" / "gpu.json";
  base::ScopedLogCapture capture;
  std::optional<Fallback> f = Fallback::begin(path, k_version, {});
  ASSERT_TRUE(f);
  EXPECT_EQ(f->record().trying, Backend::gl);
  const auto logged = of_target(capture.records());
  // The failed write is logged first and the decision second; the start goes on regardless.
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0].level, base::LogLevel::warn);
  EXPECT_TRUE(logged[0].message.starts_with(fmt::format("graphics: {}: ", path.string()))) << logged[0].message;
  // The record in memory moves on though the file can't: finished still hands back the backend
  // that was being tried.
  EXPECT_EQ(f->finished(), Backend::gl);
  EXPECT_EQ(f->record().trying, std::nullopt);
  // A folder where the record belongs: nothing read, the write refused, the same decision.
  std::filesystem::create_directories(tmp.path() / "dir" / "gpu.json");
  std::optional<Fallback> g = Fallback::begin(tmp.path() / "dir" / "gpu.json", k_version, {});
  ASSERT_TRUE(g);
  EXPECT_EQ(g->started(), Backend::gl);
}

TEST(GpuBackendTest, NoPathReadsAndWritesNothing) {
  TempDir tmp;
  ScopedEnv env({{"VELLUMTROVE_GPU_BACKEND", std::nullopt}});
  // Without a path the fallback keeps its record in memory alone, and the decision and finished
  // work as with a file.
  std::optional<Fallback> f = Fallback::begin(std::nullopt, k_version, {});
  ASSERT_TRUE(f);
  EXPECT_EQ(f->record(), (Record{"0.14.0", Backend::gl, {}}));
  EXPECT_EQ(f->finished(), Backend::gl);
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

// Gives 0 when the file can't be examined. The number shows a rewrite even if the text came out
// the same, which comparing the contents would miss.
ino_t inode(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The writes of one run in order; each one replaces the file (a new inode), and a call that changes
// nothing writes nothing.
TEST(GpuBackendTest, TheRecordMovesThroughItsWritesInOrder) {
  TempDir tmp;
  ScopedEnv env({{"VELLUMTROVE_GPU_BACKEND", std::nullopt}});
  const std::filesystem::path path = tmp.path() / "gpu.json";
  std::optional<Fallback> f = Fallback::begin(path, k_version, {});
  ASSERT_TRUE(f);
  EXPECT_EQ(read_file(path), record_of("\"gl\"", "[]"));
  ino_t last = inode(path);
  // The backend reported is the one already recorded, so nothing changes and the inode stays.
  f->started_with(Backend::gl);
  EXPECT_EQ(inode(path), last);
  // The graphics layer may end up on another backend than the one planned. The record has to name
  // the real one, or a crash would be blamed on the wrong backend.
  f->started_with(Backend::vulkan);
  EXPECT_EQ(f->started(), Backend::vulkan);
  EXPECT_EQ(read_file(path), record_of("\"vulkan\"", "[]"));
  EXPECT_NE(inode(path), last);
  last = inode(path);
  EXPECT_EQ(f->finished(), Backend::vulkan);
  EXPECT_EQ(read_file(path), record_of("null", "[]"));
  EXPECT_NE(inode(path), last);
  last = inode(path);
  // At exit, again: nothing to take out, nothing written.
  EXPECT_EQ(f->finished(), std::nullopt);
  EXPECT_EQ(inode(path), last);
  // Puts back the value that finished took out, as a refused relaunch needs.
  f->retry(Backend::vulkan);
  EXPECT_EQ(read_file(path), record_of("\"vulkan\"", "[]"));
  f->retry(Backend::vulkan);
  // The next start counts what was left as failed.
  std::optional<Fallback> next = Fallback::begin(path, k_version, {});
  ASSERT_TRUE(next);
  EXPECT_EQ(next->previous(), Backend::vulkan);
  // Vulkan is not in this build's list but is kept, since it was the backend being tried. It
  // stands there once, though retry was called twice.
  EXPECT_EQ(next->record().failed, std::vector<Backend>{Backend::vulkan});
}

TEST(GpuBackendTest, NextBackendAfterTheSetAndTheSkipped) {
  ScopedEnv env({{"VELLUMTROVE_GPU_BACKEND", std::nullopt}});
  // This build's one backend is always in the set: never a next.
  std::optional<Fallback> linux_start = Fallback::begin(std::nullopt, k_version, {});
  ASSERT_TRUE(linux_start);
  EXPECT_EQ(linux_start->next_after({}), std::nullopt);
  const std::vector<Backend> two{Backend::dx12, Backend::vulkan};
  std::optional<Fallback> f = Fallback::begin(std::nullopt, k_version, {}, two);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->started(), Backend::dx12);
  // OpenGL's bit is part of the set although the list names just DirectX 12 and Vulkan. The next
  // backend is looked for outside this set: Vulkan's 2 is not in 8 + 16, so it is next until it is
  // skipped.
  EXPECT_EQ(f->backends(), 8u | 16u);
  EXPECT_EQ(f->next_after({}), Backend::vulkan);
  EXPECT_EQ(f->next_after(std::vector<Backend>{Backend::vulkan}), std::nullopt);
}

}  // namespace
}  // namespace vt::shell::gpu::backend
