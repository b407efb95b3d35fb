/*
 * Runs external tools, either to completion with their output captured or detached and left to
 * themselves. A command first loses the AppImage variables, is turned into argument and
 * environment arrays, and is then spawned. One loop polls the output pipes and watches for the
 * tool's end, the stop flag and the time limit, while a separate thread feeds the input. The
 * process is reaped exactly where its end is noted, because its number may be reused afterwards.
 * The wrappers reduce the outcome to text or a message.
 */
#include "update/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "base/utf8.h"

extern char** environ;

namespace vt::update::process {
namespace {

using Clock = std::chrono::steady_clock;
// The pause between checks on a running tool, and so roughly how late a stop or an expired limit
// is noticed.
constexpr std::chrono::milliseconds k_tick{15};

// Owns one descriptor, with -1 meaning none. Copying is forbidden so that no number is closed
// twice, the second time perhaps after it was given to another file.
struct Fd {
  int fd = -1;
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

bool make_pipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  // Close-on-exec keeps the ends out of other programs started meanwhile, where a stray write end
  // would hold the stream open. Duplicating onto 0, 1 or 2 in the child clears the flag there.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end.fd = fds[0];
  write_end.fd = fds[1];
  return true;
}

bool names(std::string_view entry, std::string_view name) {
  // The "=" must follow directly: "PATH" matches "PATH=/bin" but not "PATHS=/bin".
  return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
}

std::vector<std::string> environment(const Command& command) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    bool dropped = false;
    for (const auto& [name, value] : command.env) dropped = dropped || names(entry, name);
    for (const std::string& name : command.unset) dropped = dropped || names(entry, name);
    if (!dropped) env.emplace_back(entry);
  }
  // Inherited entries of the same name were dropped above, so each override replaces rather than
  // duplicates. A name both set and unset ends up set, since the additions come last.
  for (const auto& [name, value] : command.env) env.push_back(name + "=" + value);
  return env;
}

// The result points into `texts`, which must stay alive and unchanged until the spawn call
// returns. The closing null marks the end of the array for exec.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

pid_t wait_for(pid_t pid, int& status) {
  pid_t r;
  // A signal handler can interrupt the wait without the child having ended, so only that error is
  // retried.
  while ((r = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  return r;
}

/// SIGTERM, up to the grace period to end, then SIGKILL; reaped either way.
void terminate(pid_t pid, int& status) {
  ::kill(pid, SIGTERM);
  const Clock::time_point until = Clock::now() + k_term_grace;
  while (Clock::now() < until) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    // Either the child has just been reaped or it can no longer be waited for; in both cases a
    // later SIGKILL might hit an unrelated process with the same number.
    if (r == pid || (r < 0 && errno != EINTR)) return;
    std::this_thread::sleep_for(k_tick);
  }
  ::kill(pid, SIGKILL);
  wait_for(pid, status);
}

// SIGPIPE from a tool that stops reading would end the whole program; blocked in the writer, the
// write fails with EPIPE instead and the pending signal is taken back.
std::optional<std::string> write_all(int fd, std::span<const std::uint8_t> bytes) {
  sigset_t pipe_set;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  // The mask belongs to the calling thread and is not restored, which is why this runs on a thread
  // of its own that ends right after.
  pthread_sigmask(SIG_BLOCK, &pipe_set, nullptr);
  std::optional<std::string> error;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      if (errno == EPIPE) {
        // The zero timeout collects the pending SIGPIPE without waiting for one.
        const timespec none{};
        sigtimedwait(&pipe_set, nullptr, &none);
      }
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return error;
}

void record_status(Outcome& outcome, int status) {
  if (WIFEXITED(status)) {
    outcome.status = WEXITSTATUS(status);
  } else {
    // A status of -1 marks an end other than a normal exit; `describe_status` relies on it to fall
    // back to the signal.
    outcome.status = -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
}

}  // namespace

// Inside an AppImage the bundle's variables would otherwise reach system tools. Each name leaves
// the overrides and joins the unset list, because `environment` adds overrides after dropping
// names. `command` calls this at creation, so overrides added later are kept.
void clean_appimage_env(Command& command) {
  if (std::getenv("APPIMAGE") == nullptr) return;
  for (const std::string_view name : k_appimage_vars) {
    std::erase_if(command.env, [&](const auto& kv) { return kv.first == name; });
    if (std::ranges::find(command.unset, name) == command.unset.end()) command.unset.emplace_back(name);
  }
}

Command command(std::string program) {
  Command c{.program = std::move(program), .args = {}, .env = {}, .unset = {}};
  clean_appimage_env(c);
  return c;
}

// Reading goes on here while the input is written by a second thread. On one thread, a tool
// blocked on a full output pipe and a writer blocked on a full input pipe would wait for each
// other forever.
std::expected<Outcome, Failure> exchange(const Command& command, const Options& options) {
  Fd in_r, in_w, out_r, out_w, err_r, err_w;
  if ((options.input && !make_pipe(in_r, in_w)) || !make_pipe(out_r, out_w) || !make_pipe(err_r, err_w))
    return std::unexpected(Failure{Failure::Stage::start, std::strerror(errno)});

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.input)
    posix_spawn_file_actions_adddup2(&actions, in_r.fd, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_w.fd, 1);
  posix_spawn_file_actions_adddup2(&actions, err_w.fd, 2);
  // Descriptors someone else left open without close-on-exec do not reach the tool either.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  std::vector<std::string> argv_texts{command.program};
  argv_texts.insert(argv_texts.end(), command.args.begin(), command.args.end());
  std::vector<std::string> env_texts = environment(command);
  std::vector<char*> argv = pointers(argv_texts), envp = pointers(env_texts);
  pid_t pid = 0;
  // The call returns its error number rather than setting errno, so the message is made from `rc`.
  const int rc = posix_spawnp(&pid, command.program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::unexpected(Failure{Failure::Stage::start, std::strerror(rc)});
  // The child's ends are closed on this side. While this process held a write end, the output
  // pipes would never report end of stream, and a held read end would keep the writer from getting
  // EPIPE.
  in_r.reset();
  out_w.reset();
  err_w.reset();

  Outcome outcome;
  std::thread writer;
  if (options.input) {
    try {
      writer = std::thread([&outcome, fd = in_w.fd, bytes = *options.input, name = options.thread_name] {
        pthread_setname_np(pthread_self(), name);
        // The result is stored in the caller's local `outcome`, which is read only after the join.
        // Closing the descriptor afterwards is what gives the tool end of input.
        outcome.input_error = write_all(fd, bytes);
        ::close(fd);
      });
      in_w.fd = -1;  // the writer closes it
    } catch (const std::system_error& e) {
      int status = 0;
      ::kill(pid, SIGKILL);
      // Without its input the tool cannot be served, so it is killed and also reaped before the
      // error is returned.
      wait_for(pid, status);
      return std::unexpected(Failure{Failure::Stage::thread, e.code().message()});
    }
  }

  const std::optional<Clock::time_point> deadline =
      options.limit ? std::optional(Clock::now() + *options.limit) : std::nullopt;
  pollfd fds[2] = {{out_r.fd, POLLIN, 0}, {err_r.fd, POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  int open_streams = 2;
  bool ended = false;
  int status = 0;
  std::optional<int> wait_errno;
  char buffer[1 << 16];
  std::optional<Clock::time_point> ended_at;
  // Both conditions are needed: a tool may close its streams and run on, and a child of the tool
  // may hold the pipes open after the tool itself has ended.
  while (open_streams > 0 || !ended) {
    // Bounds the wait for streams still held after the tool's end. With a linger of 200 ms and an
    // end noted at 1000 ms, the first pass at or after 1200 ms leaves with what has been read.
    if (ended_at && options.linger && Clock::now() - *ended_at >= *options.linger) break;
    if (!ended) {
      const pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        ended = true;
        ended_at = Clock::now();
      } else if (r < 0 && errno != EINTR) {
        // Polling itself failed: the tool is ended as if its time were up.
        wait_errno = errno;
        terminate(pid, status);
        ended = true;
        outcome.timed_out = deadline.has_value();
        break;
      }
    }
    if (options.stop && options.stop->load()) {
      // A tool already reaped must not be signalled again. The stop flag is looked at before the
      // deadline, so when both apply the outcome says stopped.
      if (!ended) terminate(pid, status);
      ended = true;
      outcome.stopped = true;
      break;
    }
    if (deadline && Clock::now() >= *deadline) {
      if (!ended) terminate(pid, status);
      ended = true;
      outcome.timed_out = true;
      break;
    }
    // Without a limit a finished tool's streams are drained to their end.
    const int timeout =
        !ended || deadline || options.stop || options.linger ? static_cast<int>(k_tick.count()) : -1;
    // With both streams at their end, only the tool's exit is still awaited, and there is nothing
    // to poll.
    if (open_streams == 0) {
      std::this_thread::sleep_for(k_tick);
      continue;
    }
    if (::poll(fds, 2, timeout) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // Hang-ups and errors appear in `revents` without being asked for, so a closed pipe also
      // gets to the read, which then returns 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        // poll skips negative entries, so a finished stream no longer wakes the loop. The
        // descriptor itself still belongs to its `Fd` and is closed there.
        fds[i].fd = -1;
        --open_streams;
        continue;
      }
      std::string& sink = *sinks[i];
      // Output beyond the cap is read and thrown away, so the tool does not stall on a full pipe.
      // With a cap of 100, 90 bytes held and 30 read, 10 are kept.
      if (sink.size() < options.cap)
        sink.append(buffer, std::min(static_cast<std::size_t>(n), options.cap - sink.size()));
    }
  }
  // Reached with the tool unreaped only when poll failed, since the other ways out of the loop
  // have `ended` set.
  if (!ended) {
    if (wait_for(pid, status) != pid) wait_errno = errno;
  }
  // A writer blocked on a tool that was killed gets EPIPE once the read end is gone.
  out_r.reset();
  err_r.reset();
  // The thread refers to `outcome`, so it has to finish before that is returned; destroying a
  // joinable thread would also end the program.
  if (writer.joinable()) writer.join();
  if (wait_errno && !outcome.timed_out)
    return std::unexpected(Failure{Failure::Stage::wait, std::strerror(*wait_errno)});
  record_status(outcome, status);
  return outcome;
}

std::string describe_status(const Outcome& outcome) {
  if (outcome.status >= 0) return fmt::format("exit status {}", outcome.status);
  if (outcome.signal != 0) return fmt::format("signal {}", outcome.signal);
  return "ended abnormally";
}

std::expected<std::string, std::string> run_command(const Command& command, std::string_view name,
                                                    std::chrono::milliseconds limit) {
  auto ran = exchange(command, Options{.input = std::nullopt, .cap = k_capture_cap, .limit = limit});
  if (!ran) {
    if (ran.error().stage == Failure::Stage::start)
      return std::unexpected(fmt::format("couldn't start {} ({})", name, ran.error().reason));
    return std::unexpected(fmt::format("{} failed ({})", name, ran.error().reason));
  }
  // Tested before the status, because a tool ended for lateness would otherwise be reported by its
  // signal.
  if (ran->timed_out)
    return std::unexpected(fmt::format("{} didn't finish within {} seconds", name,
                                       std::chrono::duration_cast<std::chrono::seconds>(limit).count()));
  if (ran->status == 0) return base::utf8::sanitize(ran->out);
  std::string err = base::utf8::sanitize(ran->err);
  const auto first = err.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return std::unexpected(fmt::format("{} failed ({})", name, describe_status(*ran)));
  // The tail is cut first, which leaves `first` valid. For "\n bad \n" `first` is 2, the text is
  // cut from 5 on, and "bad" remains.
  err.erase(err.find_last_not_of(" \t\r\n\f\v") + 1);
  return std::unexpected(err.substr(first));
}

std::expected<std::string, std::string> run(std::string_view program, const std::vector<std::string>& args,
                                            std::chrono::milliseconds limit) {
  Command c = command(std::string(program));
  c.args = args;
  return run_command(c, program, limit);
}

std::optional<std::string> capture(std::string_view program, const std::vector<std::string>& args,
                                   std::chrono::milliseconds limit) {
  auto r = run(program, args, limit);
  // The reason is dropped, but a tool that succeeds without output still yields an empty string,
  // distinct from none.
  if (!r) return std::nullopt;
  return std::move(*r);
}

std::expected<int, std::string> spawn_detached(const Command& command) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A session of its own detaches the program from the terminal, so that hang-ups and Ctrl-C there
  // do not reach it.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::vector<std::string> argv_texts{command.program};
  argv_texts.insert(argv_texts.end(), command.args.begin(), command.args.end());
  std::vector<std::string> env_texts = environment(command);
  std::vector<char*> argv = pointers(argv_texts), envp = pointers(env_texts);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, command.program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // Only a failed start is reported; how the program fares later is not passed on.
  if (rc != 0) return std::unexpected(fmt::format("couldn't start it ({})", std::strerror(rc)));
  // Reaped when it ends, so that it never lingers as a zombie; the thread is not joined.
  try {
    // The number is captured by value, since the thread outlives this call and its locals.
    std::thread([pid] {
      int status = 0;
      wait_for(pid, status);
    }).detach();
  } catch (const std::system_error&) {
    // It runs on unreaped until this process ends; nothing else is lost.
  }
  return static_cast<int>(pid);
}

}  // namespace vt::update::process
