#include "records/verify.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <new>
#include <nlohmann/json.hpp>

#include "app/game.h"
#include "host/verify.h"

namespace records {

using nlohmann::json;

int check_recording(const CheckLimits& limits) {
  try {
    std::string recording;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0 &&
           recording.size() <= limits.max_bytes)
      recording.append(buffer, n);
    host::VerifyLimits caps;
    caps.max_bytes = limits.max_bytes;
    caps.max_ticks = limits.max_ticks;
    host::Verification v = host::verify_recording(recording, caps, game_entry);
    json answer;
    if (v.verified()) {
      answer["entries"] = json::array();
      for (const host::EntryMade& e : v.entries)
        answer["entries"].push_back(
            {e.name, e.score, e.blocks, e.seconds, e.board, e.cols, e.rows, e.speed, e.level});
    } else {
      answer["error"] = v.error;
    }
    std::cout << answer.dump(-1, ' ', true, json::error_handler_t::replace) << std::flush;
    return 0;
  } catch (const std::bad_alloc&) {
    std::cout << "it needs more memory than a recording may\n" << std::flush;
    return 1;
  }
}

Verdict verify(const std::string& recording, const CheckLimits& limits) {
  Outcome outcome = run_bounded(
      {limits.program, "--check-recording", "--max-bytes=" + std::to_string(limits.max_bytes)},
      recording, limits.bounds);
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
    for (const json& e : found["entries"]) {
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
      verdict.entries.push_back(entry);
    }
  } catch (const json::exception&) {
    verdict.error = "the check gave no answer that can be read";
    return verdict;
  }
  verdict.ok = true;
  return verdict;
}

}  // namespace records
