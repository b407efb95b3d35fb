/*
 * Reports faults and fatal signals along with the running command. One-time installation sets a
 * fault observer and a terminate handler, which log and then call the ones they replaced, and,
 * outside fuzzing builds, signal handlers. RunningCommand keeps the current id in global storage
 * that the signal handler reads without locking or allocating. contain_worker turns an exception
 * from a thread's body into a log line, a report and a false result.
 */
#include "engine/guard.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <atomic>
#include <cstring>
#include <mutex>

#include <fmt/format.h>

#include "base/fault.h"
#include "base/log.h"

namespace vt::engine::guard {
namespace {

// Read by the signal handler, so plain storage: the interface thread alone writes it.
constexpr std::size_t k_id_size = RunningCommand::k_id_bytes;
char g_running[k_id_size];
volatile std::sig_atomic_t g_running_length = 0;

base::FaultObserver g_previous_observer = nullptr;
std::terminate_handler g_previous_terminate = nullptr;

void log_panic(std::string_view location, std::string_view message) {
  base::log(base::LogLevel::error, k_log_target, fmt::format("panic{}: {}", location, message));
}

// The earlier observer is called outside the try block, so it hears of the fault even when logging
// throws.
void observe_fault(const base::Fault& fault) {
  try {
    log_panic(fmt::format(" at {}:{}", fault.where().file_name(), fault.where().line()), fault.message());
  } catch (...) {  // an observer must not turn one fault into two
  }
  if (g_previous_observer) g_previous_observer(fault);
}

// Called with no exception in flight, it logs nothing. The abort covers an earlier handler that is
// missing or returns.
[[noreturn]] void on_terminate() {
  if (std::exception_ptr e = std::current_exception()) {
    try {
      log_panic("", panic_message(e));
    } catch (...) {
    }
  }
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

void append(char* line, std::size_t& n, std::size_t cap, const char* text, std::size_t length) {
  for (std::size_t k = 0; k < length && n < cap; ++k) line[n++] = text[k];
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

// Async-signal-safe only: one write(2), then the default action. No unwinding out of it and no
// recovery save: whatever broke may be the very state a save would read.
void on_fatal_signal(int sig, siginfo_t*, void*) {
  // Room for the longest line: 19 bytes of prefix, 7 of signal name, 24 before the id, 128 of id,
  // a backquote and a newline make 180.
  char line[256];
  std::size_t n = 0;
  const auto put = [&](const char* text) { append(line, n, sizeof line, text, std::strlen(text)); };
  put("vellumtrove: fatal ");
  put(signal_name(sig));
  const std::size_t length = static_cast<std::size_t>(g_running_length);
  if (length > 0) {
    put(" while running command `");
    append(line, n, sizeof line, g_running, length);
    put("`");
  } else {
    put(" outside any command");
  }
  put("\n");
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, n);

  // The default action must be back before the raise, or the signal would enter this handler
  // again.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  // A signal is blocked while its own handler runs; unless unblocked, the raise would stay pending
  // and the handler would return first.
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(sig);
}

// A fuzzing tree leaves fatal signals to libFuzzer and the sanitizers: their handlers keep the
// input that raised one, where this one would end the process first.
#ifdef VT_FUZZ_BUILD
constexpr bool k_own_fatal_signals = false;
#else
constexpr bool k_own_fatal_signals = true;
#endif

// A stack overflow leaves no stack to run the handler on.
alignas(16) std::array<char, 64 * 1024> g_alt_stack;

// The alternate stack comes before the handlers that use it through SA_ONSTACK; sigaltstack sets
// it for the calling thread alone.
void install_signal_handlers() {
  stack_t ss{};
  ss.ss_sp = g_alt_stack.data();
  ss.ss_size = g_alt_stack.size();
  ::sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_sigaction = on_fatal_signal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) ::sigaction(sig, &sa, nullptr);
}

}  // namespace

// Installing twice would store observe_fault as its own predecessor, and it would then call itself
// without end.
void install_panic_hook() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_previous_observer = base::set_fault_observer(observe_fault);
    g_previous_terminate = std::set_terminate(on_terminate);
    if (k_own_fatal_signals) install_signal_handlers();
  });
}

// Rethrows because only a catch clause can tell the type behind an exception_ptr.
std::string panic_message(const std::exception_ptr& fault) {
  if (!fault) return "unknown panic";
  try {
    std::rethrow_exception(fault);
  } catch (const base::Fault& f) {
    return f.message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (const char* text) {
    return text ? std::string(text) : std::string("unknown panic");
  } catch (const std::string& text) {
    return text;
  } catch (...) {
    return "unknown panic";
  }
}

// Instances must end in reverse order of creation, since each puts back the id it found.
RunningCommand::RunningCommand(std::string_view id) noexcept
    : previous_length_(static_cast<std::size_t>(g_running_length)) {
  std::memcpy(previous_, g_running, previous_length_);
  const std::size_t n = std::min(id.size(), k_id_size);
  // The length stays zero while the bytes change, so that a signal in between finds no command
  // rather than a mix of two ids.
  g_running_length = 0;
  std::memcpy(g_running, id.data(), n);
  g_running_length = static_cast<std::sig_atomic_t>(n);
}

RunningCommand::~RunningCommand() {
  g_running_length = 0;
  std::memcpy(g_running, previous_, previous_length_);
  g_running_length = static_cast<std::sig_atomic_t>(previous_length_);
}

bool contain_worker(const std::function<void()>& body, const std::function<void(std::string_view)>& report) noexcept {
  try {
    body();
    return true;
  } catch (...) {
    std::string message = "unknown panic";
    // Logging and reporting have separate try blocks, so `report` still gets the message when the
    // log throws.
    try {
      message = panic_message(std::current_exception());
      log_panic("", message);
    } catch (...) {
    }
    try {
      if (report) report(message);
    } catch (...) {
    }
    return false;
  }
}

}  // namespace vt::engine::guard
