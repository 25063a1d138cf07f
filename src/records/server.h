// The records server's HTTP interface (docs/records.md): submissions, tables, recordings
// and the leaderboard page.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "records/store.h"

namespace records {

// What a check of a recording found: the entries it made, or why it does not verify.
struct Verdict {
  bool ok = false;
  std::string error;
  std::vector<Entry> entries;
  std::vector<Entry> games;  // each game played to its end: no name, its identity in game
};
using Verifier = std::function<Verdict(const std::string& recording)>;

struct ServerOptions {
  size_t max_bytes = size_t(1) << 20;  // a larger submission is refused (413)
  int table_limit = 100;               // entries listed per table at most
  int checks = 4;                      // recordings checked at the same time at most
  // The web build's folder, served under /play/ if set: each file's name and bytes.
  std::map<std::string, std::string> page;
  int submissions_per_minute = 0;  // per client address; 0: no limit
  std::string trusted_proxy;       // the reverse proxy whose X-Forwarded-For is believed
  std::function<int()> in_flight;  // requests being read or answered, for /metrics
};

// The rank of each entry of a table listed best first: equal scores share one.
std::vector<int> ranks(const std::vector<Stored>& listed);
// The rules version a recording names in its header; 0 for none.
int rules_of(const std::string& recording);

// Why an entry cannot be listed (empty: it can): a name that is not the game's own, a
// speed or level the game has not.
std::string entry_fault(const Entry& entry);

// Installs every route of the interface on server.
void install_routes(httplib::Server& server, Store& store, Verifier verify,
                    const ServerOptions& options);

// An entry as the API shows it.
nlohmann::json entry_json(const Stored& s);

}  // namespace records
