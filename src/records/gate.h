// The HTTP server's connections: each request read whole by a deadline, at most so many
// connections per client address, idle connections closed soon, and the address a request
// comes from (behind a trusted proxy, the one it forwards).
#pragma once

#include <httplib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace records {

struct GateOptions {
  int threads = 256;            // connections served at once, in all
  int per_address = 16;         // connections open at once from one address
  double request_seconds = 10;  // to send a request's headers and body
  double idle_seconds = 2;      // a kept-alive connection waits this long for the next
  double write_seconds = 10;    // to take an answer
  std::string trusted_proxy;    // its connections are not capped; it says who it serves
};

class GatedServer : public httplib::Server {
 public:
  explicit GatedServer(const GateOptions& options);
  // After a bind: lets the system queue as many new connections as it may (the library asks
  // for 5, and a burst of connections past them waits seconds).
  void deepen_backlog();
  // Requests being read or answered now.
  int in_flight() const { return in_flight_; }

 private:
  bool process_and_close_socket(socket_t sock) override;
  bool take(const std::string& address);
  void give_back(const std::string& address);

  GateOptions options_;
  std::mutex lock_;
  std::map<std::string, int> open_;  // connections open per address
  std::atomic<int> in_flight_{0};
};

// The client's address of a request: X-Forwarded-For's last address when the request came
// from the trusted proxy, else the peer's.
std::string client_address(const httplib::Request& req, const std::string& trusted_proxy);

}  // namespace records
