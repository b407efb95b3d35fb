#pragma once
// Local servers for the download tests, started by the test and stopped by their pids: a test CA
// with a host certificate it signed and a self-signed one (made by `openssl`), nginx serving a
// folder over HTTPS, the fault-injecting Python server of testdata/http, and tinyproxy. Nothing
// here reaches the network; the CA reaches the client only through `http::TestHook`. A server that
// takes a port of our choosing can find it taken by another program before it binds it: it is then
// started again on another port, and only a server that itself listens counts as started.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "update/http.h"
#include "update/process.h"
#include "update/tests/files.h"

extern char** environ;

namespace vt::update::test_https {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

/// payload(i) of the fault server.
inline std::string payload(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 7 + (i >> 8)) % 251);
  return out;
}

/// How long a server may take to start: far above its usual time even on a loaded machine.
inline constexpr std::chrono::seconds k_start_limit{120};

inline std::uint16_t free_port() {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

/// A loopback port held by this process for as long as the object lives: bound (so that nobody
/// else can listen there) and, with `listening`, accepting; else a connection to it is refused.
class HeldPort {
 public:
  explicit HeldPort(bool listening) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        (listening && ::listen(fd_, 8) != 0) || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("couldn't hold a loopback port");
    port_ = ntohs(a.sin_port);
  }
  ~HeldPort() { ::close(fd_); }
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  [[nodiscard]] std::uint16_t port() const { return port_; }

 private:
  int fd_;
  std::uint16_t port_ = 0;
};

/// Whether process `pid` itself holds a socket listening on 127.0.0.1:`port`: another program that
/// took the port first answers there too, so answering alone proves nothing.
inline bool listens(pid_t pid, std::uint16_t port) {
  std::set<std::string> sockets;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", ec)) {
    const std::string target = fs::read_symlink(e.path(), ec).string();
    if (!ec && target.starts_with("socket:[") && target.ends_with(']'))
      sockets.insert(target.substr(8, target.size() - 9));
  }
  char local[16];
  std::snprintf(local, sizeof local, "0100007F:%04X", unsigned{port});
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, address, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> address >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    if (address == local && state == "0A" && sockets.contains(inode)) return true;
  }
  return false;
}

/// A program of ours, ended by SIGTERM to its pid and reaped.
class Daemon {
 public:
  Daemon() = default;
  explicit Daemon(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ < 0) throw std::runtime_error("couldn't start " + argv[0]);
  }
  Daemon(Daemon&& o) noexcept : pid_(std::exchange(o.pid_, -1)) {}
  Daemon& operator=(Daemon&& o) noexcept {
    stop();
    pid_ = std::exchange(o.pid_, -1);
    return *this;
  }
  ~Daemon() { stop(); }
  [[nodiscard]] pid_t pid() const { return pid_; }
  /// Whether it still runs (reaping it once it has ended).
  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    pid_ = -1;
    return false;
  }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

/// Starts the server `start` makes for a port, first on `first` (when not 0), until one of them
/// itself listens on its port: a server that ends instead found its port taken and is started again
/// on another. The daemon and its port.
inline std::pair<Daemon, std::uint16_t> listening(const std::function<Daemon(std::uint16_t)>& start,
                                                  std::uint16_t first = 0) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::uint16_t port = attempt == 0 && first != 0 ? first : free_port();
    Daemon d = start(port);
    const auto end = std::chrono::steady_clock::now() + k_start_limit;
    while (d.running() && !listens(d.pid(), port) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(20ms);
    if (d.running() && listens(d.pid(), port)) return {std::move(d), port};
    if (d.running()) break;  // running but not listening, however long it was given
  }
  throw std::runtime_error("no server could listen on a port of its own");
}

/// The certificates, made once per test process.
struct Pki {
  test_files::TempDir dir;
  Pki() {
    const std::string script =
        "set -e; cd '" + dir.path.string() +
        "'\n"
        "k='-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes'\n"
        "openssl req -x509 $k -keyout ca.key -out ca.crt -days 2 -subj /CN=vt-test-ca "
        "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign\n"
        "openssl req $k -keyout host.key -out host.csr -subj /CN=localhost\n"
        "printf 'subjectAltName=DNS:localhost,IP:127.0.0.1,IP:127.0.0.2\\nbasicConstraints=CA:FALSE\\n"
        "extendedKeyUsage=serverAuth\\n' > ext.cnf\n"
        "openssl x509 -req -in host.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out host.crt -days 2 "
        "-extfile ext.cnf\n"
        "openssl req -x509 $k -keyout self.key -out self.crt -days 2 -subj /CN=localhost "
        "-addext subjectAltName=DNS:localhost,IP:127.0.0.1\n";
    auto c = process::command("sh");
    c.arg("-c").arg(script);
    if (!process::run_command(c, "openssl", 30s)) throw std::runtime_error("couldn't make the test certificates");
  }
  [[nodiscard]] fs::path ca() const { return dir.path / "ca.crt"; }
  [[nodiscard]] http::TestHook hook(std::chrono::milliseconds second = 2ms) const {
    return http::TestHook{.ca_file = ca().string(), .second = second};
  }
};

inline const Pki& pki() {
  static const Pki p;
  return p;
}

/// The Python server of testdata/http, over TLS with the CA's host certificate (or the
/// self-signed one), or over plain HTTP.
class FaultServer {
 public:
  enum class Tls : std::uint8_t { ca_signed, self_signed, none };
  /// `address` is where it listens: 127.0.0.2 is this machine too, under a name no proxy bypasses.
  explicit FaultServer(Tls tls = Tls::ca_signed, std::string address = "127.0.0.1")
      : tls_(tls), address_(std::move(address)) {
    const fs::path port_file = dir_.path / "port";
    std::vector<std::string> argv = {"/usr/bin/python3", std::string(VT_TESTDATA_DIR) + "/http/fault_server.py",
                                     port_file.string(), log().string(), address_};
    const fs::path& d = pki().dir.path;
    if (tls == Tls::ca_signed) argv.insert(argv.end(), {(d / "host.crt").string(), (d / "host.key").string()});
    if (tls == Tls::self_signed) argv.insert(argv.end(), {(d / "self.crt").string(), (d / "self.key").string()});
    // It binds a port the system chooses and names it in `port_file` once it listens.
    daemon_ = Daemon(argv);
    const auto end = std::chrono::steady_clock::now() + k_start_limit;
    while (!fs::exists(port_file) && daemon_.running() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(10ms);
    if (!fs::exists(port_file)) throw std::runtime_error("the fault server never listened");
    port_ = static_cast<std::uint16_t>(std::stoi(test_files::read_file(port_file)));
  }
  /// "/p/<mode>/<size>" on this server.
  [[nodiscard]] std::string url(std::string_view mode, std::size_t size) const {
    const std::string name = address_ == "127.0.0.1" ? (tls_ == Tls::none ? "127.0.0.1" : "localhost") : address_;
    return std::string(tls_ == Tls::none ? "http://" : "https://") + name + ":" + std::to_string(port_) +
           "/p/" + std::string(mode) + "/" + std::to_string(size);
  }
  /// One line per request: "<path> <Range or ->".
  [[nodiscard]] std::vector<std::string> requests() const {
    std::vector<std::string> lines;
    const std::string text = test_files::read_file(log());
    std::size_t from = 0;
    for (std::size_t lf; (lf = text.find('\n', from)) != std::string::npos; from = lf + 1)
      lines.push_back(text.substr(from, lf - from));
    return lines;
  }
  [[nodiscard]] std::uint16_t port() const { return port_; }

 private:
  [[nodiscard]] fs::path log() const { return dir_.path / "requests.log"; }
  test_files::TempDir dir_;
  Tls tls_;
  std::string address_;
  Daemon daemon_;
  std::uint16_t port_ = 0;
};

/// nginx serving `root()` over HTTPS with the CA's host certificate.
class Nginx {
 public:
  /// `first`, when not 0, is the port it tries first.
  explicit Nginx(std::uint16_t first = 0) {
    fs::create_directories(root());
    std::tie(daemon_, port_) = listening([&](std::uint16_t port) { return start(port); }, first);
  }
  [[nodiscard]] fs::path root() const { return dir_.path / "www"; }
  [[nodiscard]] std::string url(std::string_view name) const {
    return "https://localhost:" + std::to_string(port_) + "/" + std::string(name);
  }
  [[nodiscard]] std::string access_log() const { return test_files::read_file(dir_.path / "access.log"); }
  [[nodiscard]] std::uint16_t port() const { return port_; }

 private:
  Daemon start(std::uint16_t port) const {
    const std::string d = dir_.path.string(), k = pki().dir.path.string();
    test_files::write_file(dir_.path / "nginx.conf",
                           "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + d +
                               "/nginx.pid;\nerror_log " + d + "/error.log;\nevents { worker_connections 64; }\n"
                               "http {\n  access_log " + d + "/access.log;\n  client_body_temp_path " + d +
                               "/body;\n  server {\n    listen 127.0.0.1:" + std::to_string(port) +
                               " ssl;\n    server_name localhost;\n    ssl_certificate " + k +
                               "/host.crt;\n    ssl_certificate_key " + k + "/host.key;\n    root " + root().string() +
                               ";\n    sendfile on;\n  }\n}\n");
    return Daemon({"/usr/sbin/nginx", "-e", d + "/error.log", "-p", d, "-c", d + "/nginx.conf"});
  }
  test_files::TempDir dir_;
  Daemon daemon_;
  std::uint16_t port_ = 0;
};

/// tinyproxy on loopback; its log names each tunnel it opened.
class Tinyproxy {
 public:
  /// `first`, when not 0, is the port it tries first.
  explicit Tinyproxy(std::uint16_t first = 0) {
    std::tie(daemon_, port_) = listening([&](std::uint16_t port) { return start(port); }, first);
  }
  [[nodiscard]] std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  [[nodiscard]] std::string log() const { return test_files::read_file(dir_.path / "tinyproxy.log"); }
  [[nodiscard]] std::uint16_t port() const { return port_; }

 private:
  Daemon start(std::uint16_t port) const {
    const std::string d = dir_.path.string();
    test_files::write_file(dir_.path / "tinyproxy.conf", "Port " + std::to_string(port) +
                                                             "\nListen 127.0.0.1\nTimeout 60\nLogFile \"" + d +
                                                             "/tinyproxy.log\"\nLogLevel Connect\nMaxClients 10\n"
                                                             "Allow 127.0.0.1\n");
    return Daemon({"/usr/bin/tinyproxy", "-d", "-c", d + "/tinyproxy.conf"});
  }
  test_files::TempDir dir_;
  Daemon daemon_;
  std::uint16_t port_ = 0;
};

}  // namespace vt::update::test_https
