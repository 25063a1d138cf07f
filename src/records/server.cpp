/*
 * Sets up the HTTP side of the records: the JSON interface, the two pages, the game's files and
 * the probes and metrics. A submission passes the rate limit, the size bound, a look for the same
 * bytes in the store, the verifier and a check of each entry before it is stored, and each way out
 * is counted. The read routes turn rows of the store into JSON through entry_json. Handlers run on
 * several threads, so the rate limit and the metrics each lock a mutex of their own, and a
 * semaphore bounds the checks running at once.
 */
#include "records/server.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <semaphore>
#include <sstream>

#include "record/replay.h"
#include "records/gate.h"
#include "records/page.h"

namespace records {

namespace {

using nlohmann::json;

// The value of a speed or level from its word; -1 for none.
int value_of(const char* (*word)(int16_t), const std::string& text) {
  // The words are asked of the same function that writes them into the JSON, so reading and
  // writing cannot drift apart.
  for (int16_t i = 0; i < 3; ++i)
    if (text == word(i)) return i;
  return -1;
}

json entries_json(const std::vector<Stored>& stored) {
  json list = json::array();
  for (const Stored& s : stored) {
    list.push_back(entry_json(s));
    // The key is there only when true; a reader takes its absence for an entry newly stored or
    // simply read.
    if (s.listed) list.back()["listed"] = true;
  }
  return list;
}

// JSON with anything that is not UTF-8 replaced, never thrown on.
std::string text(const json& j) {
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

void reply(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(text(body), "application/json");
}

void refuse(httplib::Response& res, int status, const std::string& why) {
  reply(res, status, {{"error", why}});
}

const char* const too_large = "the recording is larger than this server takes";

// Submissions by answer and reason, and how long checks took.
class Metrics {
 public:
  // The reason goes into a metrics label as it is, so it has to be a plain word without quotes or
  // backslashes.
  void count(int status, const char* reason) {
    std::lock_guard<std::mutex> hold(lock_);
    ++submissions_[{status, reason}];
  }
  void checked(double seconds) {
    std::lock_guard<std::mutex> hold(lock_);
    // Buckets are cumulative, as Prometheus histograms want them: a check of 0.03 seconds raises
    // 0.05 and every larger bound, but not 0.025. One longer than 10 seconds raises none and shows
    // only in checks_, the +Inf bucket.
    for (size_t i = 0; i < std::size(bounds); ++i)
      if (seconds <= bounds[i]) ++buckets_[i];
    ++checks_;
    check_seconds_ += seconds;
  }
  std::string text(int in_flight) {
    std::lock_guard<std::mutex> hold(lock_);
    std::ostringstream out;
    out << "# HELP tavo_records_submissions_total Recordings submitted, by answer and reason.\n"
           "# TYPE tavo_records_submissions_total counter\n";
    for (const auto& [key, n] : submissions_)
      out << "tavo_records_submissions_total{result=\"" << key.first << "\",reason=\"" << key.second
          << "\"} " << n << "\n";
    out << "# HELP tavo_records_check_seconds How long the check of a recording took.\n"
           "# TYPE tavo_records_check_seconds histogram\n";
    for (size_t i = 0; i < std::size(bounds); ++i)
      out << "tavo_records_check_seconds_bucket{le=\"" << bounds[i] << "\"} " << buckets_[i]
          << "\n";
    out << "tavo_records_check_seconds_bucket{le=\"+Inf\"} " << checks_ << "\n"
        << "tavo_records_check_seconds_sum " << check_seconds_ << "\n"
        << "tavo_records_check_seconds_count " << checks_ << "\n"
        << "# HELP tavo_records_requests_in_flight Requests being read or answered.\n"
           "# TYPE tavo_records_requests_in_flight gauge\n"
        << "tavo_records_requests_in_flight " << in_flight << "\n";
    return out.str();
  }

 private:
  // Ascending bounds in seconds. buckets_ takes its size from this array, so a bound can be added
  // here alone.
  static constexpr double bounds[] = {0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};
  std::mutex lock_;
  std::map<std::pair<int, std::string>, uint64_t> submissions_;
  uint64_t buckets_[std::size(bounds)] = {};
  uint64_t checks_ = 0;
  double check_seconds_ = 0;
};

// Submissions per client address: a bucket of per_minute that fills again over a minute.
class RateLimit {
 public:
  explicit RateLimit(int per_minute) : per_minute_(per_minute) {}
  // With 60 a minute an address may send 60 at once; the next is refused, and after that one token
  // comes back each second. A refusal costs no token. A limit of 0 turns the counting off.
  bool take(const std::string& address) {
    if (per_minute_ <= 0) return true;
    using clock = std::chrono::steady_clock;
    const clock::time_point now = clock::now();
    std::lock_guard<std::mutex> hold(lock_);
    // The sweep runs before the lookup below, so it cannot erase the bucket that is then in use.
    // If it drops this very address, try_emplace makes it again, just as full.
    if (buckets_.size() > 100000) forget_full(now);
    auto [it, fresh] = buckets_.try_emplace(address, Bucket{double(per_minute_), now});
    Bucket& b = it->second;
    if (!fresh) refill(&b, now);
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
  }

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point at;
  };
  // Adds the share of a minute that has passed, up to the full amount: 12 tokens at 60 a minute
  // become 42 after 30 seconds, and 60 after a minute or more.
  void refill(Bucket* b, std::chrono::steady_clock::time_point now) {
    double minutes = std::chrono::duration<double>(now - b->at).count() / 60;
    b->tokens = std::min(double(per_minute_), b->tokens + minutes * per_minute_);
    b->at = now;
  }
  // Addresses whose bucket is full again are as good as new.
  void forget_full(std::chrono::steady_clock::time_point now) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      refill(&it->second, now);
      it = it->second.tokens >= per_minute_ ? buckets_.erase(it) : std::next(it);
    }
  }
  int per_minute_;
  std::mutex lock_;
  std::map<std::string, Bucket> buckets_;
};

}  // namespace

// Speed and level go out as words, not numbers. They are 0 to 2 for what came in by the submission
// route, because entry_fault refuses the rest.
nlohmann::json entry_json(const Stored& s) {
  const Entry& e = s.entry;
  return {{"id", s.id},
          {"name", e.name},
          {"score", e.score},
          {"blocks", e.blocks},
          {"seconds", e.seconds},
          {"board", e.board},
          {"cols", e.cols},
          {"rows", e.rows},
          {"speed", host::speed_word(int16_t(e.speed))},
          {"level", host::level_word(int16_t(e.level))},
          {"came", s.came}};
}

// Equal scores share a rank and the next one skips: 900, 700, 700, 500 gives 1, 2, 2, 4. Expects
// the list sorted by score, since each is compared only with the one before.
std::vector<int> ranks(const std::vector<Stored>& listed) {
  std::vector<int> rank;
  for (size_t i = 0; i < listed.size(); ++i)
    rank.push_back(i > 0 && listed[i].entry.score == listed[i - 1].entry.score ? rank.back()
                                                                               : int(i) + 1);
  return rank;
}

int rules_of(const std::string& recording) {
  // The leading newline ties the match to the start of a line. The text searched for is 7
  // characters long, so at + 7 is where the number begins; atoi reads up to the first non-digit
  // and gives 0 if there is none.
  size_t at = recording.find("\nrules ");
  if (at > 4096) return 0;  // not in the header, or not at all (npos)
  return std::atoi(recording.c_str() + at + 7);
}

// Returns the reason or an empty string.
std::string entry_fault(const Entry& e) {
  if (e.name.size() != 10) return "the name is not 10 characters long";
  // The highest character allowed is 0x7A, the letter z. Bytes from 0x80 up fail whichever way
  // char is signed: negative ones are below 0x20, positive ones above 0x7A.
  for (char c : e.name)
    if (c < 0x20 || c > 0x7A) return "the name has a character the game does not take";
  if (e.speed < 0 || e.speed > 2 || e.level < 0 || e.level > 2)
    return "a speed or level the game does not have";
  // The bound of 999 matches the table route, whose pattern takes at most three digits for each
  // side.
  if (e.cols <= 0 || e.rows <= 0 || e.cols > 999 || e.rows > 999)
    return "a board size out of range";
  return "";
}

// The handlers outlive this call: they hold store by reference, so it must live as long as the
// server, and they copy options and the verifier. The semaphore, metrics and limiter are shared
// pointers for the same reason.
void install_routes(httplib::Server& server, Store& store, Verifier verify,
                    const ServerOptions& options) {
  server.set_payload_max_length(options.max_bytes);
  server.set_default_headers({{"X-Content-Type-Options", "nosniff"}});
  // Any page may use the interface: the game's page sends its entries from wherever it is.
  server.set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    if (req.path.rfind("/api/", 0) == 0) res.set_header("Access-Control-Allow-Origin", "*");
  });
  server.Options(R"(/api/.*)", [](const httplib::Request&, httplib::Response& res) {
    res.status = 204;
    res.set_header("Access-Control-Allow-Methods", "GET, POST");
    res.set_header("Access-Control-Allow-Headers", "Content-Type");
  });
  // A request larger than the bound never reaches a handler: 413 with the reason.
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // A handler that answers 413 itself has already written a body, which is kept.
    if (res.status == 413 && res.body.empty()) refuse(res, 413, too_large);
  });
  // The text of a StoreError goes to the client; any other exception is reported only as an
  // internal error.
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr e) {
        std::string why = "internal error";
        try {
          std::rethrow_exception(e);
        } catch (const StoreError& error) {
          why = error.what();
        } catch (...) {
        }
        refuse(res, 503, why);
      });

  auto checks = std::make_shared<std::counting_semaphore<>>(options.checks);
  auto metrics = std::make_shared<Metrics>();
  auto limiter = std::make_shared<RateLimit>(options.submissions_per_minute);
  // The body is read here whatever its type says (a form's type would have the library
  // parse it as a form, with a bound of its own).
  server.Post("/api/records", [&store, verify, checks, options, metrics, limiter](
                                  const httplib::Request& req, httplib::Response& res,
                                  const httplib::ContentReader& content) {
    // Submissions are answered through this, so that none of those that return normally goes
    // uncounted.
    auto answer = [&](int status, const char* reason, const json& body) {
      metrics->count(status, reason);
      reply(res, status, body);
    };
    auto error = [&](int status, const char* reason, const std::string& why) {
      answer(status, reason, {{"error", why}});
    };
    // Comes before the body is read, so a refused client costs no reading, lookup or check.
    if (!limiter->take(client_address(req, options.trusted_proxy))) {
      res.set_header("Retry-After", "60");
      return error(429, "rate_limited", "too many recordings from this address: try later");
    }
    // Refuses early on the announced length. Without the header the value is 0 and the count made
    // while reading decides.
    if (std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10) >
        options.max_bytes)
      return error(413, "too_large", too_large);
    std::string body;
    bool large = false;
    // The size is tested before appending, so body stays within max_bytes: with a bound of 10 and
    // 8 bytes held, a piece of 3 is dropped and the reading stops.
    bool whole = content([&](const char* data, size_t n) {
      large = large || body.size() + n > options.max_bytes;
      if (!large) body.append(data, n);
      return !large;
    });
    // Asked before whole, because stopping the reader makes whole false too and the answer would
    // wrongly be 400.
    if (large) return error(413, "too_large", too_large);
    if (!whole) return error(400, "incomplete", "the recording did not come whole");
    if (body.empty()) return error(422, "empty", "no recording came");
    // Bytes already stored were verified when they came, so sending them again takes no check
    // slot.
    if (auto known = store.find(body)) return answer(200, "stored_before", entries_json(*known));
    Verdict verdict;
    {
      // Blocks this request's thread until a slot is free. Release gives the slot back even if
      // verify throws, and the block ends before the store is used. The clock starts after the
      // wait, so the metric holds only the check itself.
      checks->acquire();
      struct Release {
        std::counting_semaphore<>* s;
        ~Release() { s->release(); }
      } release{checks.get()};
      auto start = std::chrono::steady_clock::now();
      verdict = verify(body);
      metrics->checked(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (!verdict.ok) return error(422, "unverified", verdict.error);
    if (verdict.entries.empty())
      return error(422, "no_entry", "the recording made no high-score entry");
    // One bad entry refuses the whole recording, before anything is written.
    for (const Entry& e : verdict.entries) {
      std::string fault = entry_fault(e);
      if (!fault.empty()) return error(422, "bad_entry", fault);
    }
    Added added = store.add(body, verdict.entries);
    // Reached when the same bytes were stored between find() and here: the lookup above holds no
    // lock, and add() looks again.
    if (added.before) return answer(200, "stored_before", entries_json(added.entries));
    // Verified but not stored. front() is valid as long as add() returns an entry for each one
    // given, and the list given is not empty.
    if (!added.created())
      return answer(
          409, "listed",
          {{"error", "this game is listed already"}, {"entry", added.entries.front().id}});
    answer(201, "stored", entries_json(added.entries));
  });

  // Does not ask the store, so a database that is down makes the server not ready but still live.
  server.Get("/livez", [](const httplib::Request&, httplib::Response& res) {
    reply(res, 200, {{"live", true}});
  });
  server.Get("/readyz", [&store](const httplib::Request&, httplib::Response& res) {
    std::string why = store.ready();
    if (why.empty()) return reply(res, 200, {{"ready", true}});
    reply(res, 503, {{"ready", false}, {"error", why}});
  });
  server.Get("/metrics", [metrics, options](const httplib::Request&, httplib::Response& res) {
    res.set_content(metrics->text(options.in_flight ? options.in_flight() : 0),
                    "text/plain; version=0.0.4");
  });

  server.Get(R"(/api/tables/(\d{1,3})x(\d{1,3})/([a-z]+)/([a-z]+))",
             [&store, options](const httplib::Request& req, httplib::Response& res) {
               // The pattern allows one to three digits, so stoi can neither fail nor overflow.
               Table t{std::stoi(req.matches[1]), std::stoi(req.matches[2]),
                       value_of(host::speed_word, req.matches[3]),
                       value_of(host::level_word, req.matches[4])};
               if (t.speed < 0) return refuse(res, 404, "speeds are slow, medium and fast");
               if (t.level < 0) return refuse(res, 404, "levels are beginner, normal and expert");
               std::vector<Stored> listed = store.table(t, options.table_limit);
               json list = entries_json(listed);
               std::vector<int> rank = ranks(listed);
               // list was built from listed in the same order, so one index serves both.
               for (size_t i = 0; i < listed.size(); ++i) list[i]["rank"] = rank[i];
               reply(res, 200, list);
             });

  server.Get("/api/tables", [&store](const httplib::Request&, httplib::Response& res) {
    json list = json::array();
    for (const Table& t : store.tables())
      list.push_back({{"cols", t.cols},
                      {"rows", t.rows},
                      {"speed", host::speed_word(int16_t(t.speed))},
                      {"level", host::level_word(int16_t(t.level))},
                      {"entries", t.entries}});
    reply(res, 200, list);
  });

  server.Get(
      R"(/api/records/(\d{1,18}))", [&store](const httplib::Request& req, httplib::Response& res) {
        // Eighteen digits at most fit into 64 bits, so stoll cannot overflow. The id is that of an
        // entry.
        auto recording = store.recording(std::stoll(req.matches[1]));
        if (!recording) return refuse(res, 404, "no such entry");
        res.set_header("Content-Disposition",
                       "attachment; filename=\"tavo-" + std::string(req.matches[1]) + ".rec\"");
        res.set_header("Access-Control-Allow-Origin", "*");
        res.set_content(*recording, "text/plain; charset=us-ascii");
      });

  // An entry with the rules its recording was proven under.
  server.Get(R"(/api/entries/(\d{1,18}))",
             [&store](const httplib::Request& req, httplib::Response& res) {
               const int64_t id = std::stoll(req.matches[1]);
               auto entry = store.entry(id);
               auto recording = store.recording(id);
               if (!entry || !recording) return refuse(res, 404, "no such entry");
               json answer = entry_json(*entry);
               answer["rules"] = rules_of(*recording);
               reply(res, 200, answer);
             });

  // Both pages carry their script and style inline, which needs 'unsafe-inline'; everything else
  // may load only from this server.
  const char* const page_policy =
      "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'";
  server.Get("/", [options, page_policy](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Security-Policy", page_policy);
    res.set_content(leaderboard_page(!options.page.empty()), "text/html; charset=utf-8");
  });
  // The id is not looked up here. The page's script asks the interface and shows the message for
  // an unknown one.
  server.Get(R"(/records/\d{1,18})",
             [options, page_policy](const httplib::Request&, httplib::Response& res) {
               res.set_header("Content-Security-Policy", page_policy);
               res.set_content(entry_page(!options.page.empty()), "text/html; charset=utf-8");
             });
  // The game's folder under a path of its own, which is its service worker's scope: the
  // worker never sees the interface or this page. Each file is checked with the server
  // (no-cache), so that a new version reaches the worker.
  if (options.page.empty()) return;
  // The redirect adds the slash so that relative addresses in the game's page resolve inside
  // /play/.
  server.Get("/play",
             [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/play/"); });
  server.Get(R"(/play/([^/]*))", [options](const httplib::Request& req, httplib::Response& res) {
    std::string name = req.matches[1].str();
    if (name.empty()) name = "index.html";
    // Files come from the map filled at the start, not from the disk, so a name can reach only
    // what was loaded; a changed folder shows after a restart.
    auto file = options.page.find(name);
    if (file == options.page.end()) return refuse(res, 404, "no such file");
    res.set_header("Cache-Control", "no-cache");
    res.set_content(file->second, page_file_type(name));
  });
}

}  // namespace records
