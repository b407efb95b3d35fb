// The control channel's plumbing alone: a consumer that answers every request at once stands in
// for the interface thread, so the figures are the server's own cost (framing, queue, reply, the
// peer lookup) over real loopback TCP.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "shell/bench/stats.h"
#include "shell/control_server.h"
#include "shell/tests/control_client.h"

namespace {

namespace control = vt::shell::control_server;
using vt::app_ui::control::ControlMessage;
using vt::app_ui::control::ControlRequest;
using Clock = std::chrono::steady_clock;
using vt::shell::testing::connect_to;

// One server per process, with a consumer that answers at once.
std::uint16_t server_port() {
  // The static's initialiser runs on the first call only, even when threads race to it, so later
  // calls inside timed code cost just a read of the stored port.
  static const std::uint16_t port = [] {
    control::Started s = control::start(0, [] {});
    std::thread([r = std::move(s.receiver)]() mutable {
      // The loop has no exit: an empty wait goes round again, which is why the thread is detached
      // and lives until the process ends.
      while (true) {
        std::optional<ControlMessage> m = r.receive_for(std::chrono::seconds(1));
        if (!m) continue;
        // Setting the promise is what releases the answer to the client; a message of another kind
        // is dropped unanswered.
        if (auto* q = std::get_if<ControlRequest>(&*m)) q->reply.set_value(vt::base::json::Value{{"ok", true}});
      }
    }).detach();
    return s.port.value_or(0);
  }();
  return port;
}

// One request and its answer line; false when the connection failed.
bool round_trip(int fd) {
  static constexpr std::string_view request = "{\"id\":1,\"method\":\"m\"}\n";
  // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE that would
  // end the benchmark. A short send counts as a failure too.
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return false;
  char buffer[256];
  // TCP may split the answer, so reading goes on until a chunk ends in the newline. That suffices
  // because a connection has one request in flight, so nothing can follow its answer.
  while (true) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    if (buffer[n - 1] == '\n') return true;
  }
}

void BM_SequentialRoundTrips(benchmark::State& state) {
  const int fd = connect_to(server_port());
  constexpr int k_requests = 10'000;
  for (auto _ : state) {
    std::vector<double> us(k_requests);
    const auto start = Clock::now();
    for (int i = 0; i < k_requests; ++i) {
      const auto before = Clock::now();
      if (!round_trip(fd)) state.SkipWithError("round trip failed");
      us[i] = std::chrono::duration<double, std::micro>(Clock::now() - before).count();
    }
    // The time covers the whole batch: 500 ms here would mean 50 µs for each of the 10,000 round
    // trips.
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    state.counters["p50_us"] = vt::shell::bench::percentile(us, 0.50);
    state.counters["p99_us"] = vt::shell::bench::percentile(us, 0.99);
  }
  ::close(fd);
}

void BM_SixteenClients(benchmark::State& state) {
  constexpr int k_clients = 16;
  constexpr int k_requests = 2'000;
  for (auto _ : state) {
    std::vector<int> fds;
    // Connecting before the clock starts keeps connection setup out of the request rate.
    for (int c = 0; c < k_clients; ++c) fds.push_back(connect_to(server_port()));
    std::atomic<int> failed{0};
    const auto start = Clock::now();
    std::vector<std::thread> clients;
    // Each thread copies its own descriptor; reading it through the captured c would race with the
    // loop's increment. The failure count is shared, hence atomic.
    for (int c = 0; c < k_clients; ++c)
      clients.emplace_back([&, fd = fds[c]] {
        for (int i = 0; i < k_requests; ++i)
          if (!round_trip(fd)) ++failed;
      });
    for (std::thread& t : clients) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    // 16 clients with 2,000 requests each make 32,000, so half a second gives 64,000 per second.
    state.counters["requests_per_s"] = k_clients * k_requests / seconds;
    if (failed) state.SkipWithError("a round trip failed");
    for (int fd : fds) ::close(fd);
  }
}

// A new connection's first answer (connect, the server's peer lookup, one round trip), beside the
// peer lookup alone on a live connection: the lookup's share of a connect.
void BM_ConnectAndPeerLookup(benchmark::State& state) {
  constexpr int k_connects = 1'000;
  // A listener apart from the server's, so that the benchmark itself accepts the connection and
  // holds the descriptor that peer_uid needs.
  std::expected<control::Listener, std::string> listener = control::bind_listener(0);
  for (auto _ : state) {
    std::vector<double> connect_us;
    for (int i = 0; i < k_connects; ++i) {
      const auto before = Clock::now();
      const int fd = connect_to(server_port());
      // A connect can return before the server has accepted, so only the answer shows that the
      // server's part is done.
      if (fd < 0 || !round_trip(fd)) state.SkipWithError("connect failed");
      connect_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - before).count());
      ::close(fd);
    }
    // The kernel completes the connection from the listen queue, so one thread can connect first
    // and accept afterwards.
    const int client = connect_to(listener->port);
    const int accepted = ::accept4(listener->fd, nullptr, nullptr, SOCK_CLOEXEC);
    std::vector<double> lookup_us;
    for (int i = 0; i < k_connects; ++i) {
      const auto before = Clock::now();
      if (!control::peer_uid(accepted)) state.SkipWithError("peer lookup failed");
      lookup_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - before).count());
    }
    ::close(client);
    ::close(accepted);
    // Manual timing needs a value, so this is a constant; the results are the counters.
    state.SetIterationTime(1);
    const double connect = vt::shell::bench::percentile(connect_us, 0.5);
    const double lookup = vt::shell::bench::percentile(lookup_us, 0.5);
    state.counters["connect_p50_us"] = connect;
    state.counters["lookup_p50_us"] = lookup;
    // With medians of 200 µs and 20 µs the share is 0.1.
    state.counters["lookup_share"] = lookup / connect;
  }
  ::close(listener->fd);
}

// One iteration is already a full batch, and the repetitions show the spread between batches.
BENCHMARK(BM_SequentialRoundTrips)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SixteenClients)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConnectAndPeerLookup)->UseManualTime()->Iterations(1)->Repetitions(3);

}  // namespace
