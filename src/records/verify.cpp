/*
 * Has recordings checked by a separate program and turns its JSON answer into a Verdict. verify
 * runs the program once for one recording; Checkers keeps several running and lends each to one
 * check at a time. There, ask sends the recording over a pipe and reads an answer of stated length
 * before a deadline. A process that failed or has done its share of checks is stopped, and its
 * empty slot starts a new one when next used.
 */
#include "records/verify.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace records {

using nlohmann::json;

namespace {

// tavo-records-check in the folder of the running program.
std::string checker_beside() {
  char path[4096];
  // readlink adds no terminator, so the length bounds the string. "/srv/bin/app" gives
  // "/srv/bin/tavo-records-check"; if the link cannot be read, rfind gives npos, npos + 1 is 0,
  // and the bare name remains.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string self = n > 0 ? std::string(path, size_t(n)) : "";
  return self.substr(0, self.rfind('/') + 1) + "tavo-records-check";
}

// An entry, or a game with neither name nor identity, as the checker lists them.
Entry entry_of(const json& e) {
  Entry entry;
  entry.name = e[0].get<std::string>();
  entry.score = e[1].get<int32_t>();
  entry.blocks = e[2].get<int16_t>();
  entry.seconds = e[3].get<int16_t>();
  entry.board = e[4].get<int16_t>();
  entry.cols = e[5].get<int>();
  entry.rows = e[6].get<int>();
  entry.speed = e[7].get<int>();
  entry.level = e[8].get<int>();
  if (e.size() > 9) entry.game = e[9].get<std::string>();
  return entry;
}

// The verdict of a check's outcome.
Verdict verdict_of(const Outcome& outcome) {
  // ok stays false until everything has been read. After a JSON error, entries may hold those read
  // so far, so look at ok first.
  Verdict verdict;
  if (!outcome.done) {
    verdict.error = "the recording cannot be checked: " + outcome.output;
    return verdict;
  }
  try {
    json found = json::parse(outcome.output);
    if (found.contains("error")) {
      verdict.error = found["error"].get<std::string>();
      return verdict;
    }
    for (const json& e : found["entries"]) verdict.entries.push_back(entry_of(e));
    for (const json& g : found.value("games", json::array())) verdict.games.push_back(entry_of(g));
  } catch (const json::exception&) {
    verdict.error = "the check gave no answer that can be read";
    return verdict;
  }
  verdict.ok = true;
  return verdict;
}

// A pipe may take only part of the text, so at moves on by what was written; a signal only repeats
// the call.
bool write_all(int fd, const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    ssize_t n = write(fd, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += size_t(n);
  }
  return true;
}

}  // namespace

Verdict verify(const std::string& recording, const CheckLimits& limits) {
  std::string program = limits.program.empty() ? checker_beside() : limits.program;
  return verdict_of(
      run_bounded({program, std::to_string(limits.max_bytes)}, recording, limits.bounds));
}

// The slots start without a process; ask starts one when a slot is first used.
Checkers::Checkers(const CheckLimits& limits, int count) : limits_(limits), idle_(size_t(count)) {
  if (limits_.program.empty()) limits_.program = checker_beside();
}

Checkers::~Checkers() {
  for (Warm& w : idle_) stop(&w);
}

void Checkers::stop(Warm* w) {
  // Without a process there is nothing to stop, and kill with 0 or -1 would signal a whole group
  // or more. waitpid collects the killed child so that no zombie stays.
  if (w->pid > 0) {
    close(w->to);
    close(w->from);
    kill(w->pid, SIGKILL);
    while (waitpid(w->pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  *w = Warm();
}

// broken is true from the start, so each early return makes verify discard the process, whose
// pipes may still hold part of this exchange.
Outcome Checkers::ask(Warm* w, const std::string& recording, bool* broken) {
  *broken = true;
  if (w->pid <= 0) {
    std::string program = limits_.program, why;
    char serve[] = "--serve";
    char* argv[] = {program.data(), serve, nullptr};
    // Its processor time is bounded check by check, by the deadline below.
    w->pid = start_bounded(argv, limits_.bounds, false, &w->to, &w->from, &why);
    if (w->pid < 0) return {false, why};
    w->checks = 0;
  }
  ++w->checks;
  char head[64];
  std::snprintf(head, sizeof head, "%zu %zu\n", limits_.max_bytes, recording.size());
  if (!write_all(w->to, head + recording)) return {false, "the checker is gone"};
  using clock = std::chrono::steady_clock;
  auto deadline = clock::now() + std::chrono::duration<double>(limits_.bounds.seconds);
  std::string answer;
  size_t want = std::string::npos, body = 0;
  char buffer[65536];
  while (answer.size() < want) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
    if (left.count() <= 0) return {false, "it takes longer than a recording may"};
    pollfd p{w->from, POLLIN, 0};
    // The cast cut off part of a millisecond, so one is added: 12.7 left waits 13, not 12. A
    // timeout or signal goes back to the deadline test.
    if (poll(&p, 1, int(left.count()) + 1) <= 0) continue;
    ssize_t n = read(w->from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {false, "the checker is gone"};
    answer.append(buffer, size_t(n));
    // The answer is a digit, a separator, the body's length and a newline, then the body. For "1
    // 17" the newline is at 4, so want is 4 + 1 + 17 = 22 bytes.
    if (want == std::string::npos && (body = answer.find('\n')) != std::string::npos) {
      want = body + 1 + std::strtoull(answer.c_str() + 2, nullptr, 10);
      if (answer.size() < 3 || want > body + 1 + limits_.bounds.output_bytes)
        return {false, "the checker says more than it may"};
    }
  }
  // Extra bytes would be taken for the start of the next answer.
  if (answer.size() != want) return {false, "the checker says more than it was asked"};
  // One that failed ends; one that checked enough is started afresh.
  *broken = answer[0] != '1' || w->checks >= checks_per_checker;
  return {answer[0] == '1', answer.substr(body + 1)};
}

Verdict Checkers::verify(const std::string& recording) {
  // The slot leaves idle_ while in use, so ask runs without the lock and checks go on side by
  // side. A stopped one goes back too, or the number of slots would shrink.
  Warm w;
  {
    std::unique_lock<std::mutex> hold(lock_);
    freed_.wait(hold, [&] { return !idle_.empty(); });
    w = idle_.back();
    idle_.pop_back();
  }
  bool broken = false;
  Outcome outcome = ask(&w, recording, &broken);
  if (broken) stop(&w);  // started afresh for the next check
  {
    std::lock_guard<std::mutex> hold(lock_);
    idle_.push_back(w);
  }
  freed_.notify_one();
  return verdict_of(outcome);
}

}  // namespace records
