#include "records/verify.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

namespace records {

using nlohmann::json;

namespace {

// tavo-records-check in the folder of the running program.
std::string checker_beside() {
  char path[4096];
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

}  // namespace

Verdict verify(const std::string& recording, const CheckLimits& limits) {
  std::string program = limits.program.empty() ? checker_beside() : limits.program;
  Outcome outcome =
      run_bounded({program, std::to_string(limits.max_bytes)}, recording, limits.bounds);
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

}  // namespace records
