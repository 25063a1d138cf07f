#include "records/verify.h"

#include <nlohmann/json.hpp>

#include "app/game.h"
#include "host/verify.h"

namespace records {

using nlohmann::json;

Verdict verify(const std::string& recording, const CheckLimits& limits) {
  // The child hands its finding back as JSON.
  Outcome outcome = run_bounded(
      [&] {
        host::VerifyLimits caps;
        caps.max_bytes = limits.max_bytes;
        caps.max_ticks = limits.max_ticks;
        host::Verification v = host::verify_recording(recording, caps, game_entry);
        if (!v.verified())
          return json{{"error", v.error}}.dump(-1, ' ', true, json::error_handler_t::replace);
        json entries = json::array();
        for (const host::EntryMade& e : v.entries)
          entries.push_back(
              {e.name, e.score, e.blocks, e.seconds, e.board, e.cols, e.rows, e.speed, e.level});
        return json{{"entries", entries}}.dump(-1, ' ', true, json::error_handler_t::replace);
      },
      limits.bounds);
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
