// tavo-records: the records server. Takes recordings, keeps what verifies, serves the tables.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "records/daily.h"
#include "records/gate.h"
#include "records/page.h"
#include "records/server.h"
#include "records/store.h"
#include "records/verify.h"
#include "run/numbers.h"

namespace {

const char* const usage =
    "usage: tavo-records [OPTION]...\n"
    "The TAVO! records server: takes recordings, replays them, keeps the high-score\n"
    "entries of those that verify and serves the tables (docs/records.md).\n"
    "\n"
    "  --db=FILE            the SQLite file (default records.db), made when missing\n"
    "  --db=postgresql://...  a PostgreSQL database instead\n"
    "  --port=N             the port (default 8066; 0: any free one)\n"
    "  --listen=ADDRESS     the address to listen on (default 127.0.0.1, this machine only)\n"
    "  --page=DIR           the game's web folder (build-web), served under /play/ so\n"
    "                       that the leaderboard plays recordings\n"
    "  --max-bytes=N        the largest recording taken (default 1048576)\n"
    "  --check-seconds=N    the longest one check may take (default 10)\n"
    "  --checks=N           recordings checked at once at most (default: the cores)\n"
    "  --submissions-per-minute=N\n"
    "                       recordings taken from one client address a minute\n"
    "                       (default 60; 0: no limit)\n"
    "  --trusted-proxy=ADDRESS\n"
    "                       the reverse proxy in front: its X-Forwarded-For names the\n"
    "                       client, and its connections are not capped\n"
    "  --per-address=N      connections open at once from one address (default 16)\n"
    "  --request-seconds=N  the longest a client may take to send a request (default 10)\n"
    "  --help               this text\n"
    "Each recording is checked by tavo-records-check, beside this program.\n";

// A number as an operator may write it: leading blanks, a '+' and leading zeros are dropped.
bool number(const std::string& text, long min, long max, long* value) {
  // On a failed parse or a value outside min to max, *value is left as it was, so a caller may
  // pass a variable that already holds its default.
  int64_t v;
  if (!host::parse_signed(host::loose_number(text), min, max, &v)) return false;
  *value = long(v);
  return true;
}

// Gives 2, the exit status for a start that failed; main returns it at once. A bad option ends
// with 64 instead, the usage status of sysexits.h.
int fail(const std::string& message) {
  std::fprintf(stderr, "tavo-records: %s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string db = "records.db", listen = "127.0.0.1", page_file;
  long port = 8066;
  records::ServerOptions options;
  // hardware_concurrency() may return 0 when the count is unknown. The max keeps it at 1 or more,
  // since a semaphore that starts at 0 would let no check begin.
  options.checks = int(std::max(1u, std::thread::hardware_concurrency()));
  options.submissions_per_minute = 60;
  records::CheckLimits limits;
  records::GateOptions gate;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Only the first '=' splits: --db=a=b gives the name --db and the value a=b. Without an '='
    // the whole argument is the name and the value stays empty, which the text options refuse.
    std::string name = arg.substr(0, arg.find('=')), value;
    if (arg.find('=') != std::string::npos) value = arg.substr(arg.find('=') + 1);
    long n = 0;
    if (arg == "--help") {
      std::fputs(usage, stdout);
      return 0;
    } else if (name == "--db" && !value.empty()) {
      db = value;
    } else if (name == "--listen" && !value.empty()) {
      listen = value;
    } else if (name == "--page" && !value.empty()) {
      page_file = value;
    } else if (name == "--port" && number(value, 0, 65535, &port)) {
    } else if (name == "--max-bytes" && number(value, 1, long(64) << 20, &n)) {
      // One bound for both sides: what the HTTP routes accept and what the checkers are given. The
      // highest it may be is 64 << 20, which is 67108864 bytes.
      options.max_bytes = limits.max_bytes = size_t(n);
    } else if (name == "--check-seconds" && number(value, 1, 3600, &n)) {
      limits.bounds.seconds = double(n);
    } else if (name == "--checks" && number(value, 1, 1024, &n)) {
      options.checks = int(n);
    } else if (name == "--submissions-per-minute" && number(value, 0, 1000000, &n)) {
      options.submissions_per_minute = int(n);
    } else if (name == "--trusted-proxy" && !value.empty()) {
      // Both need it: the routes to find the client address that the rate limit counts by, the
      // gate for its own handling of connections.
      options.trusted_proxy = gate.trusted_proxy = value;
    } else if (name == "--per-address" && number(value, 1, 4096, &n)) {
      gate.per_address = int(n);
    } else if (name == "--request-seconds" && number(value, 1, 3600, &n)) {
      gate.request_seconds = double(n);
    } else {
      std::fprintf(stderr, "tavo-records: bad option %s\n%s", arg.c_str(), usage);
      return 64;
    }
  }
  std::string error;
  if (!page_file.empty() && !records::read_game_folder(page_file, &options.page, &error))
    return fail(error);
  auto store = records::open_store(db, &error);
  if (!store) return fail(error);
  auto daily = records::open_daily_store(db, &error);
  if (!daily) return fail(error);

  // SIGINT and SIGTERM end the server between requests: one thread waits for them.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  // Threads inherit the mask of the thread that makes them, so this comes before any thread is
  // started here. A thread with SIGTERM unblocked could take the signal by its default action, and
  // the process would die without the orderly stop.
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  // Writing to a peer that has closed would otherwise kill the process; ignored, the write fails
  // with EPIPE.
  signal(SIGPIPE, SIG_IGN);

  records::Checkers checkers(limits, options.checks);
  records::GatedServer server(gate);
  // Set before install_routes, whose handlers keep copies of options; a later change would not
  // reach them.
  options.in_flight = [&server] { return server.in_flight(); };
  records::install_routes(
      server, *store,
      [&checkers](const std::string& recording) { return checkers.verify(recording); }, options);
  records::DailyOptions daily_options;
  daily_options.table_limit = options.table_limit;
  daily_options.checks = options.checks;
  records::install_daily_routes(
      server, *daily,
      [&checkers](const std::string& recording) { return checkers.verify(recording); },
      daily_options);
  // With port 0 the system picks a free port and bound receives it; otherwise bound is the port
  // asked for, or -1 when binding failed.
  int bound = port == 0                                ? server.bind_to_any_port(listen)
              : server.bind_to_port(listen, int(port)) ? int(port)
                                                       : -1;
  // Must return before waiter exists: destroying a std::thread that is still joinable calls
  // std::terminate.
  if (bound < 0) return fail("cannot listen on " + listen + " port " + std::to_string(port));
  server.deepen_backlog();
  std::printf("tavo-records: listening on http://%s:%d/\n", listen.c_str(), bound);
  // Into a pipe or file stdout is fully buffered, so without the flush a program waiting for this
  // line would not see it while the server runs.
  std::fflush(stdout);
  std::thread waiter([&] {
    int sig = 0;
    sigwait(&ending, &sig);
    server.stop();
  });
  server.listen_after_bind();
  // When the listening ended for another reason than a signal, waiter still sits in sigwait; this
  // SIGTERM wakes it so that join returns.
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  return 0;
}
