// Sending proof recordings to a records server (docs/records.md) beside the game: one
// thread of its own takes them in turn, so a server that is slow, down or refusing never
// holds the game up; what it answered is only noted.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace host {

class RecordsSender {
 public:
  // url: "http://HOST[:PORT][/PATH]" or "https://...", as --records-server checks it.
  explicit RecordsSender(std::string url);
  // Sends what is still queued: each at once when the server is down, in seconds at most
  // when it does not answer.
  ~RecordsSender();
  RecordsSender(const RecordsSender&) = delete;
  RecordsSender& operator=(const RecordsSender&) = delete;

  // Queues one recording for path under the server's address; returns at once.
  void send(std::string recording, std::string path = "/api/records");
  // Waits until the queue is empty (tests).
  void flush();
  // One line per recording sent: "201", "422: reason", "no answer: ...".
  std::vector<std::string> answers();

 private:
  void run();
  std::string url_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::pair<std::string, std::string>> queue_;  // recording, path
  std::vector<std::string> answers_;
  bool busy_ = false, ending_ = false;
  std::thread thread_;
};

}  // namespace host
