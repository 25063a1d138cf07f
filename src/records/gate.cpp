/*
 * Puts a cap and time limits around each connection of an httplib server. A connection is counted
 * against its peer's address, then its requests are served one after another, each through a new
 * DeadlineStream whose reads share one deadline, and at the end the count is given back and the
 * socket closed. The counts are shared by the pool's threads under a lock, and each successful
 * take() needs exactly one give_back(). Apart from this, client_address() works on a parsed
 * request and decides which address stands for the client.
 */
#include "records/gate.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>

namespace records {
namespace {

using clock = std::chrono::steady_clock;

clock::time_point after(double seconds) {
  return clock::now() +
         std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
}

// Waits for events on sock until deadline; false when the deadline passed first.
bool wait_for(int sock, short events, clock::time_point deadline) {
  for (;;) {
    // Worked out anew each round, so a poll cut short by a signal does not extend the deadline.
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left <= 0) return false;
    pollfd p{sock, events, 0};
    // The cast above drops the fraction, so 1500.7 ms left gives 1500; polling for 1501 keeps the
    // wait from ending just before the deadline.
    int n = poll(&p, 1, int(left) + 1);
    // poll also reports a hang-up or an error this way; the recv or send that follows finds out
    // which.
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

// For another address family the text is empty and *port stays as it was.
std::string address_of(const sockaddr_storage& a, int* port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (a.ss_family == AF_INET) {
    auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    *port = ntohs(v4->sin_port);
  } else if (a.ss_family == AF_INET6) {
    auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    *port = ntohs(v6->sin6_port);
  }
  return text;
}

std::string peer(int sock, int* port) {
  sockaddr_storage a{};
  socklen_t n = sizeof a;
  if (getpeername(sock, reinterpret_cast<sockaddr*>(&a), &n) != 0) return "";
  return address_of(a, port);
}

// One request's stream: reading ends at the request's deadline, each write has its own.
class DeadlineStream : public httplib::Stream {
 public:
  DeadlineStream(int sock, clock::time_point deadline, double write_seconds)
      : sock_(sock), deadline_(deadline), write_seconds_(write_seconds) {}
  bool is_readable() const override {
    // Once late, the stream stays late and later reads fail at once, without waiting again.
    late_ = late_ || !wait_for(sock_, POLLIN, deadline_);
    return !late_;
  }
  bool is_writable() const override { return wait_for(sock_, POLLOUT, after(write_seconds_)); }
  ssize_t read(char* ptr, size_t size) override {
    if (!is_readable()) return -1;
    ssize_t n;
    while ((n = recv(sock_, ptr, size, 0)) < 0 && errno == EINTR) {
    }
    return n;
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    ssize_t n;
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would by
    // default end the process.
    while ((n = send(sock_, ptr, size, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    return n;
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = peer(sock_, &port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    ip = getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &n) == 0 ? address_of(a, &port) : "";
  }
  socket_t socket() const override { return sock_; }
  bool late() const { return late_; }  // the request did not come by its deadline

 private:
  int sock_;
  mutable bool late_ = false;
  clock::time_point deadline_;
  double write_seconds_;
};

}  // namespace

GatedServer::GatedServer(const GateOptions& options) : options_(options) {
  // A connection keeps its thread until it is closed, idle waits included, so the number of
  // threads is also the number of connections served at once.
  new_task_queue = [threads = options.threads] { return new httplib::ThreadPool(size_t(threads)); };
}

// Calling listen on a socket that already listens just changes the length of its queue.
void GatedServer::deepen_backlog() {
  ::listen(svr_sock_, SOMAXCONN);
}

bool GatedServer::take(const std::string& address) {
  if (!options_.trusted_proxy.empty() && address == options_.trusted_proxy) return true;
  std::lock_guard<std::mutex> hold(lock_);
  int& open = open_[address];
  // With a cap of 16, the sixteenth connection raises the count from 15 to 16 and the next one is
  // refused.
  if (open >= options_.per_address) return false;
  ++open;
  return true;
}

// Must skip the same address as take(), or it would lower a count that was never raised.
void GatedServer::give_back(const std::string& address) {
  if (!options_.trusted_proxy.empty() && address == options_.trusted_proxy) return;
  std::lock_guard<std::mutex> hold(lock_);
  // Erasing at zero keeps the map to addresses with open connections.
  if (--open_[address] <= 0) open_.erase(address);
}

bool GatedServer::process_and_close_socket(socket_t sock) {
  int port = 0;
  const std::string address = peer(sock, &port);
  if (take(address)) {
    // The first request may take as long as a kept-alive one waits, and then its deadline.
    auto waiting = after(options_.idle_seconds);
    for (size_t count = keep_alive_max_count_; count > 0; --count) {
      if (!wait_for(sock, POLLIN, waiting)) break;
      char byte;
      // A closed connection also polls as readable, and then recv returns 0. Peeking leaves the
      // byte in place for the request parser.
      if (recv(sock, &byte, 1, MSG_PEEK) <= 0) break;  // closed by the client
      // The request's time starts at its first byte, not during the idle wait.
      DeadlineStream stream(sock, after(options_.request_seconds), options_.write_seconds);
      bool closed = false;
      ++in_flight_;
      // count == 1 marks the last request allowed on this connection.
      bool served = process_request(stream, count == 1, closed, nullptr);
      --in_flight_;
      if (!served || closed || stream.late()) break;
      waiting = after(options_.idle_seconds);
    }
    give_back(address);
  }
  // Reached by refused connections too, which are closed without an answer.
  shutdown(sock, SHUT_RDWR);
  close(sock);
  return true;
}

// The header counts only when the peer is the trusted proxy, since any client can send one. From
// "a, b" it takes b, the part after the last comma; an empty or absent value falls back to the
// peer.
std::string client_address(const httplib::Request& req, const std::string& trusted_proxy) {
  if (trusted_proxy.empty() || req.remote_addr != trusted_proxy) return req.remote_addr;
  std::string forwarded = req.get_header_value("X-Forwarded-For");
  size_t comma = forwarded.rfind(',');
  std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
  while (!last.empty() && last.front() == ' ') last.erase(0, 1);
  while (!last.empty() && last.back() == ' ') last.pop_back();
  return last.empty() ? req.remote_addr : last;
}

}  // namespace records
