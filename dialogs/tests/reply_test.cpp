#include "dialogs/reply.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace vt::dialogs {
namespace {

struct Counted {
  std::shared_ptr<std::atomic<int>> wakes = std::make_shared<std::atomic<int>>(0);
  Wake wake() const {
    return std::make_shared<const std::function<void()>>([w = wakes] { w->fetch_add(1); });
  }
};

TEST(Reply, EndsOnceAndWakesOnceWhateverBecomesOfIt) {
  // Sent: the answer is in the channel before the wake, and a second send changes nothing.
  {
    Counted c;
    auto [reply, receiver] = channel(c.wake());
    EXPECT_EQ(receiver.try_receive(), std::nullopt);
    reply.send(answer::Paths{{"/a"}});
    EXPECT_EQ(c.wakes->load(), 1);
    reply.send(answer::Cancelled{});
    EXPECT_EQ(receiver.try_receive(), std::optional<Answer>(answer::Paths{{"/a"}}));
    EXPECT_EQ(receiver.try_receive(), std::nullopt);
    { Reply gone = std::move(reply); }
    EXPECT_EQ(c.wakes->load(), 1);
  }
  // Dropped unsent: the receiver sees the channel closed without an answer, once.
  {
    Counted c;
    auto [reply, receiver] = channel(c.wake());
    { Reply moved = std::move(reply); }
    EXPECT_EQ(c.wakes->load(), 1);
    EXPECT_EQ(receiver.try_receive(), std::optional<Answer>(answer::Failed{std::string(k_no_answer)}));
    EXPECT_EQ(receiver.try_receive(), std::nullopt);
  }
  // The receiver gone first: the answer is dropped, the wake still comes once.
  {
    Counted c;
    std::optional<Reply> reply;
    {
      auto [r, receiver] = channel(c.wake());
      reply.emplace(std::move(r));
    }
    reply->send(answer::Cancelled{});
    reply.reset();
    EXPECT_EQ(c.wakes->load(), 1);
  }
  // Sent from another thread, as the workers do.
  {
    Counted c;
    auto [reply, receiver] = channel(c.wake());
    std::thread([r = std::move(reply)]() mutable { r.send(answer::Pressed{answer::Button::no}); }).join();
    EXPECT_EQ(c.wakes->load(), 1);
    EXPECT_EQ(receiver.try_receive(), std::optional<Answer>(answer::Pressed{answer::Button::no}));
  }
}

TEST(PanicText, AnExceptionsTextOrNone) {
  const auto of = [](auto thrown) {
    try {
      throw thrown;
    } catch (...) {
      return panic_text(std::current_exception());
    }
  };
  EXPECT_EQ(of(std::runtime_error("broken")), std::optional<std::string>("broken"));
  EXPECT_EQ(of(std::out_of_range("index 9")), std::optional<std::string>("index 9"));
  EXPECT_EQ(of("a fixed text"), std::optional<std::string>("a fixed text"));
  EXPECT_EQ(of(std::string("an owned text")), std::optional<std::string>("an owned text"));
  EXPECT_EQ(of(42), std::nullopt);
  EXPECT_EQ(panic_text(nullptr), std::nullopt);
}

TEST(FilterPatterns, LowerCaseWithoutDotsOrRepeats) {
  EXPECT_EQ(save_patterns(Filter{"PDF", {".PDF", "pdf", "..Pdf", "", ".", "tif"}}),
            (std::vector<std::string>{"pdf", "tif"}));
}

}  // namespace
}  // namespace vt::dialogs
