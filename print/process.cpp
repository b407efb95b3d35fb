#include "print/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

extern char** environ;

namespace vt::print::process {
namespace {

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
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
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end.fd = fds[0];
  write_end.fd = fds[1];
  return true;
}

std::vector<std::string> environment(const Command& command) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    bool replaced = false;
    for (const auto& [name, value] : command.env)
      replaced = replaced || (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=');
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& [name, value] : command.env) env.push_back(name + "=" + value);
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

pid_t wait_for(pid_t pid, int& status) {
  pid_t r;
  while ((r = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  return r;
}

// SIGPIPE from a spooler that stops reading would end the whole program; blocked in the writer,
// the write fails with EPIPE instead and the pending signal is taken back.
std::optional<std::string> write_all(int fd, std::span<const std::uint8_t> bytes) {
  sigset_t pipe_set;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_set, nullptr);
  std::optional<std::string> error;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      if (errno == EPIPE) {
        const timespec none{};
        sigtimedwait(&pipe_set, nullptr, &none);
      }
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return error;
}

}  // namespace

std::expected<Outcome, Failure> run(const Command& command, std::optional<std::span<const std::uint8_t>> input,
                                    std::size_t cap, const char* thread_name) {
  Fd in_r, in_w, out_r, out_w, err_r, err_w;
  if ((input && !make_pipe(in_r, in_w)) || !make_pipe(out_r, out_w) || !make_pipe(err_r, err_w))
    return std::unexpected(Failure{Failure::Stage::start, std::strerror(errno)});

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input)
    posix_spawn_file_actions_adddup2(&actions, in_r.fd, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_w.fd, 1);
  posix_spawn_file_actions_adddup2(&actions, err_w.fd, 2);

  std::vector<std::string> argv_texts{command.program};
  argv_texts.insert(argv_texts.end(), command.args.begin(), command.args.end());
  std::vector<std::string> env_texts = environment(command);
  std::vector<char*> argv = pointers(argv_texts), envp = pointers(env_texts);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, command.program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::unexpected(Failure{Failure::Stage::start, std::strerror(rc)});
  in_r.reset();
  out_w.reset();
  err_w.reset();

  Outcome outcome;
  std::thread writer;
  if (input) {
    try {
      writer = std::thread([&outcome, fd = in_w.fd, bytes = *input, thread_name] {
        pthread_setname_np(pthread_self(), thread_name);
        outcome.input_error = write_all(fd, bytes);
        ::close(fd);
      });
      in_w.fd = -1;  // the writer closes it
    } catch (const std::system_error& e) {
      ::kill(pid, SIGKILL);
      int status = 0;
      wait_for(pid, status);
      return std::unexpected(Failure{Failure::Stage::thread, e.code().message()});
    }
  }

  pollfd fds[2] = {{out_r.fd, POLLIN, 0}, {err_r.fd, POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  int open_streams = 2;
  char buffer[1 << 16];
  while (open_streams > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fds[i].fd = -1;
        --open_streams;
        continue;
      }
      std::string& sink = *sinks[i];
      if (sink.size() < cap) sink.append(buffer, std::min(static_cast<std::size_t>(n), cap - sink.size()));
    }
  }

  int status = 0;
  const bool waited = wait_for(pid, status) == pid;
  const int wait_errno = errno;
  if (writer.joinable()) writer.join();
  if (!waited) return std::unexpected(Failure{Failure::Stage::wait, std::strerror(wait_errno)});
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

}  // namespace vt::print::process
