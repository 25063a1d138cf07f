#include "record/program.h"

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "record/daily_run.h"
#include "record/kept.h"
#include "record/replay.h"
#include "run/exit.h"
#include "run/paths.h"
#include "run/untrusted.h"

namespace host {

namespace {

// Takes what is written and keeps nothing.
class Discard final : public std::streambuf {
 protected:
  int overflow(int c) override { return c == EOF ? 0 : c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The run recorded to out; after --daily, kept as the day's run too when it is over.
int record_to(const Options& options, pc::Host* host, std::ostream& out, Entry entry, int argc,
              char** argv) {
  if (!options.daily)
    return record_run(options.config, host, out, entry, argc, argv, keep_in_files);
  std::ostringstream run;
  int status = record_run(options.config, host, run, entry, argc, argv, keep_in_files);
  std::string text = run.str();
  keep_daily_run(text, options.daily_day);
  out << text;
  return status;
}

}  // namespace

// Every run is recorded, so that each high-score entry keeps its recording.
int run_program(const Options& options, pc::Host* host, Entry entry, int argc, char** argv) {
  if (options.record.empty()) {
    Discard discard;
    std::ostream out(&discard);
    return record_to(options, host, out, entry, argc, argv);
  }
  std::ofstream out(path_of(options.record), std::ios::binary | std::ios::trunc);
  if (!out) {
    std::fprintf(stderr, "tavo: cannot write the recording %s\n", options.record.c_str());
    return record_uncreated;
  }
  int status = record_to(options, host, out, entry, argc, argv);
  out.close();  // what the last write left to the system may fail only now
  if (!out && status != record_unwritten) {
    std::fputs("tavo: the recording could not be written\n", stderr);
    return record_unwritten;
  }
  return status;
}

int replay_file(const Options& options, pc::Host* view, Entry entry, const char* argv0) {
  std::string text, error;
  if (!read_untrusted(options.replay, "recording", &text, &error)) {
    std::fprintf(stderr, "tavo: %s\n", error.c_str());
    return replay_refused;
  }
  RecordingPtr rec = read_recording(text, &error, options.replay_bounds);
  std::string().swap(text);  // the text goes; the replay has the records
  if (!rec) {
    std::fprintf(stderr, "tavo: %s: %s\n", terminal_text(options.replay).c_str(), error.c_str());
    return replay_refused;
  }
  std::vector<GameEnd> games;
  ReplayOptions replaying{view, options.replay_speed};
  if (options.view_snapshots) replaying.snapshot_view = options.view;
  int status = replay(*rec, replaying, entry, argv0, &games);
  for (size_t i = 0; i < games.size(); ++i)
    std::printf("%s\n", game_line(int(i) + 1, games[i]).c_str());
  std::fflush(stdout);
  return status;
}

}  // namespace host
