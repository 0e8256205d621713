/*
 * Runs nginx as a child process of the test. Start picks a free port, writes a configuration for
 * it, forks, and polls the port until a connection succeeds; when the child ends early or stays
 * silent, it begins again with another port. The child's pid is the state Start and Stop share:
 * above 0 there is a process to kill and reap, otherwise Stop does nothing.
 */
#include "test-support/web_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace testsupport {
namespace {

// A port nothing listens on now: the system's pick for a socket bound to 0.
int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  // Port 0 makes the system choose; getsockname then reads the choice back. A failed call leaves
  // the result at 0.
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  close(s);
  return port;
}

// A completed TCP connection is the whole test; no request is sent.
bool Accepts(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(s);
  return connected;
}

}  // namespace

WebServer::WebServer(std::string root, std::string work)
    : root_(std::move(root)), work_(std::move(work)) {}

WebServer::~WebServer() {
  Stop();
}

bool WebServer::Available() {
  return access(kNginxPath, X_OK) == 0;
}

bool WebServer::Start(std::string& error) {
  std::filesystem::create_directories(work_ + "/tmp");
  // A port taken between its pick and the server's bind is tried again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // The socket that found the port is closed again by now, so another process can take it before
    // nginx binds.
    port_ = FreePort();
    const std::string conf = work_ + "/nginx.conf";
    // Without daemon and master process the forked child is itself the server, so killing that one
    // pid ends it. The stream is a temporary, closed at the end of this statement, so the file is
    // complete before the fork.
    std::ofstream(conf) << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                        << "pid " << work_ << "/nginx.pid;\n"
                        << "error_log " << work_ << "/error.log;\n"
                        << "events { worker_connections 64; }\n"
                        << "http {\n  access_log off;\n"
                        << "  client_body_temp_path " << work_ << "/tmp;\n"
                        << "  proxy_temp_path " << work_ << "/tmp;\n"
                        << "  fastcgi_temp_path " << work_ << "/tmp;\n"
                        << "  server {\n    listen 127.0.0.1:" << port_ << ";\n"
                        << "    root " << root_ << ";\n"
                        << "    location /slow/ { alias " << root_ << "/; limit_rate 4; }\n"
                        << "    location /elsewhere/ { return 302 file://" << root_
                        << "/USERS.SIG; }\n"
                        << "    location /ftp/ { return 302 ftp://127.0.0.1:" << port_
                        << "/USERS.SIG; }\n"
                        << "    location /secure/ { return 302 https://127.0.0.1:" << port_
                        << "/USERS.SIG; }\n"
                        << "  }\n}\n";
    pid_ = fork();
    if (pid_ == 0) {
      execl(kNginxPath, "nginx", "-p", work_.c_str(), "-e", (work_ + "/error.log").c_str(), "-c",
            conf.c_str(), static_cast<char*>(nullptr));
      // Reached only when execl failed. _exit skips the exit handlers and stream buffers copied
      // from the test process.
      _exit(127);
    }
    if (pid_ < 0) {
      error = "fork failed";
      return false;
    }
    // 250 waits of 20 ms give each attempt about 5 seconds.
    for (int wait = 0; wait < 250; ++wait) {
      if (Accepts(port_)) return true;
      int status = 0;
      // The child has ended and is reaped here; the pid is forgotten so that Stop cannot signal a
      // later process with the same number.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Stop();
  }
  std::ifstream log(work_ + "/error.log");
  std::getline(log, error);
  error = "nginx did not start: " + error;
  return false;
}

void WebServer::Stop() {
  // kill treats 0 and -1 as groups of processes, so neither may reach it.
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string WebServer::Url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

}  // namespace testsupport
