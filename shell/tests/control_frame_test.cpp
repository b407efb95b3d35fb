// Requests that arrive while the interface waits are all answered by the next frame.

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app-ui/app/app.h"
#include "shell/control_server.h"
#include "shell/services.h"
#include "shell/tests/control_client.h"
#include "ui/null_toolkit.h"

namespace vt::shell {
namespace {

// Sixteen client threads each send one request and block for its answer, while the test thread
// holds back the next frame until the server's callback has counted all of them. One frame is then
// run, the clients are joined, and the answers and the frame count are checked.
TEST(ControlFrameTest, SixteenQueuedRequestsAreAnsweredInOneFrame) {
  constexpr int k_clients = 16;
  ui::NullToolkit tk;
  app_ui::VellumtroveApp app(engine::core_registry(), engine::default_seams(), host_services());
  // Shared ownership keeps the counter alive for as long as the server holds the callback.
  auto queued = std::make_shared<std::atomic<int>>(0);
  control_server::Started started = control_server::start(0, [queued] { queued->fetch_add(1); });
  ASSERT_TRUE(started.port.has_value());
  app.with_control(std::move(started.receiver));
  app_ui::run_frame(app, tk);
  app_ui::run_frame(app, tk);

  // Sized before any thread starts, so each client writes its own element without a lock or a
  // reallocation.
  std::vector<std::optional<std::string>> answers(k_clients);
  std::vector<std::thread> clients;
  for (int i = 0; i < k_clients; ++i)
    clients.emplace_back([&, i] {
      testing::LineClient client(*started.port);
      answers[static_cast<std::size_t>(i)] = client.request(fmt::format(R"({{"id": {}, "method": "document.list"}})", i));
    });
  // Gives up after 1000 waits of 10 ms, about 10 s.
  for (int tries = 0; queued->load() < k_clients && tries < 1000; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(queued->load(), k_clients);
  // Read after the two earlier frames, so only the next one counts.
  const std::uint64_t before = tk.frame_count();
  app_ui::run_frame(app, tk);
  // Joining makes every write to `answers` visible before the loop below reads them.
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(tk.frame_count(), before + 1);
  for (int i = 0; i < k_clients; ++i) {
    ASSERT_TRUE(answers[static_cast<std::size_t>(i)].has_value()) << i;
    const std::string& answer = *answers[static_cast<std::size_t>(i)];
    EXPECT_NE(answer.find(fmt::format("\"id\":{}", i)), std::string::npos) << answer;
    // An unanswered request would get the server's timeout instead, after a minute.
    EXPECT_EQ(answer.find("timeout"), std::string::npos) << answer;
  }
}

}  // namespace
}  // namespace vt::shell
