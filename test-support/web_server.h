#pragma once
// A real web server for the tests of the network's channel: nginx, started
// by the test on 127.0.0.1 at a free port with a configuration, temporary
// files, pid and log of its own, as a child that never becomes a daemon and
// is killed when the server object ends. /slow/ serves the same directory at
// a few bytes a second, for a server that answers too slowly; /elsewhere/
// redirects every request to the file:// URL of the served USERS.SIG, /ftp/
// and /secure/ to an ftp:// and an https:// URL of this server.

#include <sys/types.h>

#include <string>

namespace testsupport {

inline constexpr char kNginxPath[] = "/usr/sbin/nginx";

class WebServer {
 public:
  // Serves `root` (a host directory); `work` holds the server's own files.
  WebServer(std::string root, std::string work);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Whether nginx is installed here; the tests skip without it.
  static bool Available();
  // Starts it and waits until it takes connections; false (with `error`
  // saying why) when it did not come up.
  bool Start(std::string& error);
  // Kills it and waits for it; the port then refuses connections.
  void Stop();
  // "http://127.0.0.1:PORT", the root of what it serves.
  std::string Url() const;

 private:
  std::string root_, work_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace testsupport
