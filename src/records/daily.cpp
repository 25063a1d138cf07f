/*
 * Serves the tables of the day over HTTP. A POST has a recording verified, picks out its games on
 * the board of the day in the path and stores them; one GET lists a day's tables and another the
 * games of one table. Each handler first turns the path's date into a day number and refuses a
 * malformed or future one, so the store is asked just about days up to today. The schema and the
 * column list are shared by both database back ends, and the form of the database string decides
 * which one is opened.
 */
#include "records/daily.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <semaphore>

#include "record/replay.h"
#include "run/daily.h"

namespace records {

namespace {

using nlohmann::json;

// Names can come from the request's query, so they may hold bytes that are not UTF-8; the replace
// handler puts a substitute character there, where the default handler would throw from dump().
void answer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void refuse(httplib::Response& res, int status, const std::string& why) {
  answer(res, status, {{"error", why}});
}

json game_json(const DailyGame& d) {
  json game = entry_json({d.id, d.game, d.came});
  game["date"] = host::date_text(d.day);
  game["ranked"] = d.ranked;
  return game;
}

// The day of a path's date, up to today; false (with the answer given) for another.
bool past_day(const std::string& text, int64_t today, httplib::Response& res, int64_t* day) {
  // Parsing goes first because the next check reads *day, which counts only once the parse has
  // succeeded.
  if (!host::parse_date(text, day)) {
    refuse(res, 404, "no such date");
    return false;
  }
  // Today itself passes: it is the one day on which a posted game can still rank.
  if (*day > today) {
    refuse(res, 404, "that day has not come yet");
    return false;
  }
  return true;
}

// Turns a word back into its number by trying 0, 1 and 2 on the function that gives the words; the
// match is exact, and -1 tells the caller to refuse the request.
int word_value(const char* (*word)(int16_t), const std::string& text) {
  for (int16_t i = 0; i < 3; ++i)
    if (text == word(i)) return i;
  return -1;
}

// The name a game without an entry goes under: the one asked for, up to 10 characters,
// filled with spaces as the game fills its own.
std::string padded_name(std::string name) {
  // The cut must come before the fill: 10 - name.size() is unsigned and would wrap for a longer
  // name. "ANN" gets seven spaces, and a name of 12 bytes loses its last two.
  if (name.size() > 10) name.resize(10);
  return name + std::string(10 - name.size(), ' ');
}

// The games of verdict on board, each named after the entry it made (the one of the same
// game), else after name;
// an error when one has no name or one that the game could not have made.
std::string named_games(const Verdict& verdict, int16_t board, const std::string& name,
                        std::vector<Entry>* games) {
  // Each game is a copy, so naming it leaves the verdict as it was.
  for (Entry game : verdict.games) {
    if (game.board != board) continue;
    for (const Entry& e : verdict.entries)
      if (e.game == game.game) game.name = e.name;
    if (game.name.empty()) {
      if (name.empty()) return "a game that made no high-score entry needs a name (?name=)";
      game.name = padded_name(name);
    }
    // Checked once the name is settled, so that a name taken from the request is judged with the
    // rest. On a fault, games may already hold earlier ones, and the caller drops them all.
    std::string fault = entry_fault(game);
    if (!fault.empty()) return fault;
    games->push_back(game);
  }
  return "";
}

}  // namespace

// Every statement has IF NOT EXISTS, so a back end can run this each time it opens. The index on
// key is not unique: different recordings may share a key, and the back ends compare bodies. The
// unique index on (day, game) keeps a game at most once per day. In daily_games_table the columns
// a table is chosen by come first, then score and id in the order in which it is listed.
std::string daily_schema(const std::string& id, const std::string& bytes) {
  return "CREATE TABLE IF NOT EXISTS daily_recordings (\n"
         "  id " +
         id + " PRIMARY KEY,\n  key BIGINT NOT NULL,\n  body " + bytes +
         " NOT NULL\n);\n"
         "CREATE INDEX IF NOT EXISTS daily_recordings_key ON daily_recordings (key);\n"
         "CREATE TABLE IF NOT EXISTS daily_games (\n"
         "  id " +
         id +
         " PRIMARY KEY,\n"
         "  recording BIGINT NOT NULL REFERENCES daily_recordings (id),\n"
         "  day BIGINT NOT NULL,\n"
         "  ranked SMALLINT NOT NULL,\n"
         "  came TEXT NOT NULL,\n"
         "  name TEXT NOT NULL,\n"
         "  score INTEGER NOT NULL,\n"
         "  blocks SMALLINT NOT NULL,\n"
         "  seconds SMALLINT NOT NULL,\n"
         "  board SMALLINT NOT NULL,\n"
         "  cols INTEGER NOT NULL,\n"
         "  rows INTEGER NOT NULL,\n"
         "  speed INTEGER NOT NULL,\n"
         "  level INTEGER NOT NULL,\n"
         "  game TEXT NOT NULL\n"
         ");\n"
         "CREATE INDEX IF NOT EXISTS daily_games_table ON daily_games "
         "(day, ranked, cols, rows, speed, level, score DESC, id);\n"
         "CREATE UNIQUE INDEX IF NOT EXISTS daily_games_game ON daily_games (day, game);\n";
}

// Both back ends read these by position, from 0 for id to 13 for game, so a change of order here
// must be made in their row readers too.
const char* const daily_columns =
    "id, name, score, blocks, seconds, board, cols, rows, speed, level, day, ranked, came, game "
    "FROM daily_games";

std::unique_ptr<DailyStore> open_daily_store(const std::string& db, std::string* error) {
  // rfind with position 0 can match just at the start, so this is a prefix test; a string with
  // neither prefix is taken as a SQLite file.
  for (const char* scheme : {"postgresql://", "postgres://"})
    if (db.rfind(scheme, 0) == 0) return open_daily_postgres(db, error);
  return open_daily_sqlite(db, error);
}

void install_daily_routes(httplib::Server& server, DailyStore& store, Verifier verify,
                          const DailyOptions& options) {
  std::function<int64_t()> today = options.today;
  if (!today) today = [] { return host::today_utc(); };
  // Shared because the handler outlives this function and is stored as a copyable function, while
  // a semaphore cannot be copied.
  auto checks = std::make_shared<std::counting_semaphore<>>(options.checks);
  const char* const day = R"(/api/daily/(\d{4}-\d\d-\d\d))";

  // The games of a recording on the board of the day it names. Only those that come during
  // that day rank; a late one is kept all the same.
  server.Post(
      day, [&store, verify, checks, today](const httplib::Request& req, httplib::Response& res) {
        // The day is read once, so a recording that arrives just before midnight still ranks when
        // its check ends after midnight.
        int64_t now = today(), played;
        if (!past_day(req.matches[1], now, res, &played)) return;
        if (req.is_multipart_form_data()) return refuse(res, 415, "the recording comes as it is");
        if (req.body.empty()) return refuse(res, 422, "no recording came");
        Verdict verdict;
        {
          // Waits here while options.checks recordings are being checked. The refusals above come
          // first, so they take no slot.
          checks->acquire();
          // The destructor gives the slot back even if verify throws, and the enclosing block ends
          // before the store is used, so database time holds no slot.
          struct Release {
            std::counting_semaphore<>* s;
            ~Release() { s->release(); }
          } release{checks.get()};
          verdict = verify(req.body);
        }
        if (!verdict.ok) return refuse(res, 422, verdict.error);
        std::vector<Entry> games;
        std::string error =
            named_games(verdict, host::board_of_day(played), req.get_param_value("name"), &games);
        if (!error.empty()) return refuse(res, 422, error);
        // A good recording whose games were all on other boards is refused before anything is
        // stored.
        if (games.empty())
          return refuse(res, 422,
                        "the recording played no game on the board of " + host::date_text(played));
        bool created = false;
        json list = json::array();
        // The call is ranked only if the path names today. Posting the same recording again
        // returns the games already kept, with 200 instead of 201.
        for (const DailyGame& g : store.add(req.body, played, played == now, games, &created))
          list.push_back(game_json(g));
        answer(res, created ? 201 : 200, list);
      });

  server.Get(day, [&store, today](const httplib::Request& req, httplib::Response& res) {
    int64_t played;
    if (!past_day(req.matches[1], today(), res, &played)) return;
    // Made an array explicitly, so a day without ranked games gives [] and not null.
    json tables = json::array();
    for (const Table& t : store.tables(played))
      tables.push_back({{"cols", t.cols},
                        {"rows", t.rows},
                        {"speed", host::speed_word(int16_t(t.speed))},
                        {"level", host::level_word(int16_t(t.level))},
                        {"entries", t.entries}});
    answer(res, 200,
           {{"date", host::date_text(played)},
            {"board", host::board_of_day(played)},
            {"tables", tables}});
  });

  server.Get(std::string(day) + R"(/(\d{1,3})x(\d{1,3})/([a-z]+)/([a-z]+))",
             [&store, today, options](const httplib::Request& req, httplib::Response& res) {
               int64_t played;
               if (!past_day(req.matches[1], today(), res, &played)) return;
               // The route allows one to three digits for each size, so stoi gets a number from 0
               // to 999 and cannot throw.
               Table t{std::stoi(req.matches[2]), std::stoi(req.matches[3]),
                       word_value(host::speed_word, req.matches[4]),
                       word_value(host::level_word, req.matches[5])};
               if (t.speed < 0) return refuse(res, 404, "speeds are slow, medium and fast");
               if (t.level < 0) return refuse(res, 404, "levels are beginner, normal and expert");
               json list = json::array();
               for (const DailyGame& g : store.table(played, t, options.table_limit))
                 list.push_back(game_json(g));
               answer(res, 200, list);
             });
}

}  // namespace records
