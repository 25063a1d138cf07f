/*
 * Posts queued recordings over HTTP from a worker thread, in the order they were queued. The
 * callers and the worker share the queue, the answers and two flags under lock_, and one condition
 * variable wakes both sides. The lock is not held during a request, so queuing does not wait for
 * the network.
 */
#include "record/submit.h"

#include <httplib.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <tuple>

namespace host {

RecordsSender::RecordsSender(std::string url) : url_(std::move(url)) {
  thread_ = std::thread([this] { run(); });
}

RecordsSender::~RecordsSender() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void RecordsSender::send(std::string recording, std::string path) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    queue_.emplace_back(std::move(recording), std::move(path));
  }
  changed_.notify_all();
}

void RecordsSender::flush() {
  std::unique_lock<std::mutex> hold(lock_);
  // An empty queue is not enough: the worker pops a recording before posting it, and busy_ covers
  // the time until its answer is noted.
  changed_.wait(hold, [this] { return queue_.empty() && !busy_; });
}

std::vector<std::string> RecordsSender::answers() {
  std::lock_guard<std::mutex> hold(lock_);
  return answers_;
}

void RecordsSender::run() {
  // "http://host:port" and the path of the server's root under it.
  size_t path = url_.find('/', url_.find("://") + 3);
  std::string prefix = path == std::string::npos ? "" : url_.substr(path);
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  httplib::Client client(url_.substr(0, path));
  client.set_connection_timeout(3, 0);
  client.set_read_timeout(10, 0);
  client.set_write_timeout(10, 0);
  for (;;) {
    std::string recording, where;
    {
      std::unique_lock<std::mutex> hold(lock_);
      changed_.wait(hold, [this] { return ending_ || !queue_.empty(); });
      // Tests the queue, not ending_, so what is still queued at destruction is sent before the
      // thread returns.
      if (queue_.empty()) return;
      std::tie(recording, where) = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
    }
    std::string answer;
    auto res = client.Post((prefix + where).c_str(), recording, "text/plain");
    if (!res) {
      answer = "no answer: " + httplib::to_string(res.error());
    } else {
      answer = std::to_string(res->status);
      // With exceptions off, a body that is not JSON gives a discarded value, which is no object:
      // the answer stays the bare status.
      auto body = nlohmann::json::parse(res->body, nullptr, false);
      if (body.is_object() && body.contains("error") && body["error"].is_string())
        answer += ": " + body["error"].get<std::string>();
    }
    std::lock_guard<std::mutex> hold(lock_);
    answers_.push_back(answer);
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace host
