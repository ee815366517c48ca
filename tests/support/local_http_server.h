#pragma once
// A small HTTP/1.0 server on 127.0.0.1 for tests that download: started by the test on a free port,
// it answers GET requests for the files it was given (404 otherwise), or, while Stall() is set,
// accepts connections and never answers. Stopped (and its thread joined) by Stop() or destruction.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testenv {

class LocalHttpServer {
 public:
  LocalHttpServer();
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // Serves `body` at `path` ("/update.ini").
  void Serve(const std::string& path, const std::string& body);
  void Stall(bool stall) { stall_ = stall; }
  // "http://127.0.0.1:<port>" + path.
  std::string Url(const std::string& path) const;
  int Port() const { return port_; }
  // How many requests arrived so far.
  int Requests() const { return requests_; }
  void Stop();

  // An address on 127.0.0.1 where nothing listens (a port that was free a moment ago).
  static std::string UnreachableUrl(const std::string& path);

 private:
  void Run();
  void Answer(int client);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> stall_{false};
  std::atomic<int> requests_{0};
  std::mutex lock_;
  std::map<std::string, std::string> files_;
  std::vector<int> stalled_;
  std::thread thread_;
};

}  // namespace testenv
