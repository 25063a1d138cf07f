/*
 * Posts recordings to a server from one worker thread, in the order they were queued, and keeps
 * one line of answer for each post. Callers and worker share the queue, the busy flag and the
 * answers under one lock, and a single condition variable tells of both new and finished work.
 */
#include "host/submit/submit.h"

#include <httplib.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <regex>

namespace host {

namespace {

// run() relies on the group numbers: 1 is scheme, host and port, 4 is the path. A query or
// fragment fails the match.
const std::regex url_form(
    R"((https?://[A-Za-z0-9.\-]+(:\d{1,5})?|https?://\[[0-9A-Fa-f:.]+\](:\d{1,5})?)(/[^\s?#]*)?)");

}  // namespace

bool records_server_url(const std::string& url) {
  return std::regex_match(url, url_form);
}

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

void RecordsSender::send(std::string recording) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    queue_.push_back(std::move(recording));
  }
  changed_.notify_all();
}

void RecordsSender::flush() {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return queue_.empty() && !busy_; });
}

std::vector<std::string> RecordsSender::answers() {
  std::lock_guard<std::mutex> hold(lock_);
  return answers_;
}

void RecordsSender::run() {
  std::smatch m;
  std::regex_match(url_, m, url_form);
  // Trailing slashes go, so that a path of /a/ posts to /a/api/records.
  std::string prefix = m[4].matched ? m[4].str() : "";
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  httplib::Client client(m[1].str());
  client.set_connection_timeout(3, 0);
  client.set_read_timeout(10, 0);
  client.set_write_timeout(10, 0);
  for (;;) {
    std::string recording;
    {
      std::unique_lock<std::mutex> hold(lock_);
      changed_.wait(hold, [this] { return ending_ || !queue_.empty(); });
      // Ending wins over waiting work: recordings still queued are dropped unless flush() was
      // called first.
      if (ending_) return;
      recording = std::move(queue_.front());
      queue_.pop_front();
      // Set under the same lock as the pop, or flush() could return before this recording is
      // posted.
      busy_ = true;
    }
    std::string answer;
    // Posted without the lock, so send() and answers() need not wait for the network.
    auto res = client.Post((prefix + "/api/records").c_str(), recording, "text/plain");
    if (!res) {
      answer = "no answer: " + httplib::to_string(res.error());
    } else {
      answer = std::to_string(res->status);
      // With exceptions off, a body that is not JSON is no object, and the answer stays the bare
      // status.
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
