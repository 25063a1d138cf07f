// The records server's costs: verifying one typical recording in this process, by a checker
// started afresh and by a warm one (goal: at most twice the first), and submissions
// verified per second with 8 clients at once against each store (PostgreSQL when
// TAVO_TEST_POSTGRES names one).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "app/game.h"
#include "record/verify.h"
#include "records/support.h"
#include "records/verify.h"

namespace {

// A game with pieces turned all through it: about 20 KB.
const std::string& typical() {
  static const std::string r = records::game_recording("BENCH", 42, 200);
  return r;
}

void BM_VerifyInProcess(benchmark::State& state) {
  const std::string& text = typical();
  for (auto _ : state) {
    host::Verification v = host::verify_recording(text, {}, game_entry);
    if (!v.verified() || v.entries.empty()) state.SkipWithError(v.error.c_str());
  }
  state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_VerifyInProcess)->Unit(benchmark::kMillisecond);

// The same by a checking program of its own, as the server checks a submission.
void BM_VerifyBounded(benchmark::State& state) {
  records::CheckLimits limits;
  limits.program = TAVO_RECORDS_CHECK;
  for (auto _ : state) {
    records::Verdict v = records::verify(typical(), limits);
    if (!v.ok) state.SkipWithError(v.error.c_str());
  }
}
BENCHMARK(BM_VerifyBounded)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same by a warm checker, which forks a child for each check: as the server checks.
void BM_VerifyWarm(benchmark::State& state) {
  records::CheckLimits limits;
  limits.program = TAVO_RECORDS_CHECK;
  records::Checkers checkers(limits, 1);
  for (auto _ : state) {
    records::Verdict v = checkers.verify(typical());
    if (!v.ok) state.SkipWithError(v.error.c_str());
  }
}
BENCHMARK(BM_VerifyWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

// A checking program that does no work: what starting one costs.
void BM_BoundedNothing(benchmark::State& state) {
  for (auto _ : state) records::run_bounded({TAVO_RECORDS_CHECK, "0"}, "", {});
}
BENCHMARK(BM_BoundedNothing)->Unit(benchmark::kMillisecond)->UseRealTime();

void submissions(benchmark::State& state, const char* kind) {
  std::string db = records::fresh_db(kind);
  if (db.empty()) return state.SkipWithError(records::skip_reason(kind).c_str());
  constexpr int clients = 8, each = 16;
  static std::vector<std::string> recordings;
  for (int i = int(recordings.size()); i < clients * each; ++i)
    recordings.push_back(records::game_recording(std::to_string(i), i, 120));
  records::ServerProcess server(db, {"--submissions-per-minute=0"});
  if (server.port() == 0) return state.SkipWithError("the server did not start");
  std::atomic<int> refused{0};
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
      threads.emplace_back([&, c] {
        httplib::Client client("127.0.0.1", server.port());
        client.set_read_timeout(60, 0);
        for (int i = 0; i < each; ++i) {
          auto res = client.Post("/api/records", recordings[size_t(c * each + i)], "text/plain");
          if (!res || (res->status != 201 && res->status != 200)) ++refused;
        }
      });
    for (std::thread& t : threads) t.join();
  }
  if (refused) state.SkipWithError("submissions were refused");
  state.SetItemsProcessed(state.iterations() * clients * each);
}
// One pass each: every submission is new, so each is verified and written.
BENCHMARK_CAPTURE(submissions, sqlite, "sqlite")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(submissions, postgresql, "postgresql")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
