#include "records/server.h"

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <semaphore>

#include "record/replay.h"
#include "records/page.h"

namespace records {

namespace {

using nlohmann::json;

// The value of a speed or level from its word; -1 for none.
int value_of(const char* (*word)(int16_t), const std::string& text) {
  for (int16_t i = 0; i < 3; ++i)
    if (text == word(i)) return i;
  return -1;
}

json entry_json(const Stored& s) {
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

json entries_json(const std::vector<Stored>& stored) {
  json list = json::array();
  for (const Stored& s : stored) {
    list.push_back(entry_json(s));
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

}  // namespace

std::string entry_fault(const Entry& e) {
  if (e.name.size() != 10) return "the name is not 10 characters long";
  for (char c : e.name)
    if (c < 0x20 || c > 0x7A) return "the name has a character the game does not take";
  if (e.speed < 0 || e.speed > 2 || e.level < 0 || e.level > 2)
    return "a speed or level the game does not have";
  if (e.cols <= 0 || e.rows <= 0 || e.cols > 999 || e.rows > 999)
    return "a board size out of range";
  return "";
}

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
    if (res.status == 413 && res.body.empty()) refuse(res, 413, too_large);
  });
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
  // The body is read here whatever its type says (a form's type would have the library
  // parse it as a form, with a bound of its own).
  server.Post("/api/records", [&store, verify, checks, options](
                                  const httplib::Request& req, httplib::Response& res,
                                  const httplib::ContentReader& content) {
    if (std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10) >
        options.max_bytes)
      return refuse(res, 413, too_large);
    std::string body;
    bool large = false;
    bool whole = content([&](const char* data, size_t n) {
      large = large || body.size() + n > options.max_bytes;
      if (!large) body.append(data, n);
      return !large;
    });
    if (large) return refuse(res, 413, too_large);
    if (!whole) return refuse(res, 400, "the recording did not come whole");
    if (body.empty()) return refuse(res, 422, "no recording came");
    if (auto known = store.find(body)) return reply(res, 200, entries_json(*known));
    Verdict verdict;
    {
      checks->acquire();
      struct Release {
        std::counting_semaphore<>* s;
        ~Release() { s->release(); }
      } release{checks.get()};
      verdict = verify(body);
    }
    if (!verdict.ok) return refuse(res, 422, verdict.error);
    if (verdict.entries.empty()) return refuse(res, 422, "the recording made no high-score entry");
    for (const Entry& e : verdict.entries) {
      std::string fault = entry_fault(e);
      if (!fault.empty()) return refuse(res, 422, fault);
    }
    Added added = store.add(body, verdict.entries);
    if (!added.before && !added.created())
      return reply(res, 409,
                   {{"error", "this game is listed already"}, {"entry", added.entries.front().id}});
    reply(res, added.before ? 200 : 201, entries_json(added.entries));
  });

  server.Get(R"(/api/tables/(\d{1,3})x(\d{1,3})/([a-z]+)/([a-z]+))",
             [&store, options](const httplib::Request& req, httplib::Response& res) {
               Table t{std::stoi(req.matches[1]), std::stoi(req.matches[2]),
                       value_of(host::speed_word, req.matches[3]),
                       value_of(host::level_word, req.matches[4])};
               if (t.speed < 0) return refuse(res, 404, "speeds are slow, medium and fast");
               if (t.level < 0) return refuse(res, 404, "levels are beginner, normal and expert");
               reply(res, 200, entries_json(store.table(t, options.table_limit)));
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
        auto recording = store.recording(std::stoll(req.matches[1]));
        if (!recording) return refuse(res, 404, "no such entry");
        res.set_header("Content-Disposition",
                       "attachment; filename=\"tavo-" + std::string(req.matches[1]) + ".rec\"");
        res.set_header("Access-Control-Allow-Origin", "*");
        res.set_content(*recording, "text/plain; charset=us-ascii");
      });

  server.Get("/", [options](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; script-src 'self' 'unsafe-inline'; "
                   "style-src 'self' 'unsafe-inline'");
    res.set_content(leaderboard_page(!options.page.empty()), "text/html; charset=utf-8");
  });
  // The game's folder under a path of its own, which is its service worker's scope: the
  // worker never sees the interface or this page. Each file is checked with the server
  // (no-cache), so that a new version reaches the worker.
  if (options.page.empty()) return;
  server.Get("/play",
             [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/play/"); });
  server.Get(R"(/play/([^/]*))", [options](const httplib::Request& req, httplib::Response& res) {
    std::string name = req.matches[1].str();
    if (name.empty()) name = "index.html";
    auto file = options.page.find(name);
    if (file == options.page.end()) return refuse(res, 404, "no such file");
    res.set_header("Cache-Control", "no-cache");
    res.set_content(file->second, page_file_type(name));
  });
}

}  // namespace records
