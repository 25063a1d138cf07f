// The tables of the day: in the server itself, with recordings checked by a stand-in and a
// clock the test sets, against each store; then the real programs end to end.
#include "records/daily.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "record/daily_run.h"
#include "records/support.h"
#include "run/daily.h"

namespace records {
namespace {

using nlohmann::json;

constexpr int64_t boxing_day = 20813;  // 2026-12-26, board 4479; the next day's is 7905

Entry game(int32_t score, int16_t board, int speed = 0, const std::string& name = "") {
  Entry g;
  g.name = name;
  g.score = score;
  g.blocks = 100;
  g.seconds = 60;
  g.board = board;
  g.cols = 16;
  g.rows = 13;
  g.speed = speed;
  g.game = "game " + std::to_string(score);  // each score a game of its own here
  return g;
}

// What the stand-in checker finds in each recording the test sends.
std::map<std::string, Verdict> verdicts() {
  std::map<std::string, Verdict> v;
  v["ann"] = {true, "", {}, {game(500, 4479)}};
  v["ann again"] = {true, "", {}, {game(500, 4479)}};  // the same game in another recording
  // Bob's game made an entry: it keeps the name typed there.
  v["bob"] = {true, "", {game(900, 4479, 0, "Bob       ")}, {game(300, 4479), game(900, 4479)}};
  v["medium"] = {true, "", {}, {game(700, 4479, 1)}};
  v["other board"] = {true, "", {}, {game(800, 1234)}};
  v["cy"] = {true, "", {}, {game(600, 7905)}};
  v["late"] = {true, "", {}, {game(999, 4479)}};
  v["broken"] = {false, "the recording is damaged", {}, {}};
  return v;
}

class DailyServerTest : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    std::string db = fresh_db(GetParam());
    if (db.empty()) GTEST_SKIP() << skip_reason(GetParam());
    std::string error;
    store_ = open_daily_store(db, &error);
    ASSERT_TRUE(store_) << error;
    DailyOptions options;
    options.today = [this] { return today_.load(); };
    static const std::map<std::string, Verdict> found = verdicts();
    install_daily_routes(
        server_, *store_, [](const std::string& r) { return found.at(r); }, options);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  void TearDown() override {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  // The status and the body.
  std::pair<int, json> post(const std::string& path, const std::string& recording) {
    httplib::Client c("127.0.0.1", port_);
    auto res = c.Post(path.c_str(), recording, "text/plain");
    if (!res) return {0, json()};
    return {res->status, json::parse(res->body)};
  }
  std::pair<int, json> get(const std::string& path) {
    httplib::Client c("127.0.0.1", port_);
    auto res = c.Get(path.c_str());
    if (!res) return {0, json()};
    return {res->status, json::parse(res->body)};
  }
  std::vector<std::string> names(const std::string& path) {
    auto [status, list] = get(path);
    EXPECT_EQ(status, 200) << path;
    std::vector<std::string> out;
    for (const json& g : list) out.push_back(g["name"].get<std::string>());
    return out;
  }

  std::unique_ptr<DailyStore> store_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<int64_t> today_{boxing_day};
};

TEST_P(DailyServerTest, RanksTheGamesOfEachDaysBoardThatCameThatDay) {
  const std::string first = "/api/daily/2026-12-26", second = "/api/daily/2026-12-27";
  auto [ann, ann_games] = post(first + "?name=Ann", "ann");
  ASSERT_EQ(ann, 201) << ann_games;
  ASSERT_EQ(ann_games.size(), 1u);
  EXPECT_EQ(ann_games[0]["name"], "Ann       ");
  EXPECT_EQ(ann_games[0]["ranked"], true);
  EXPECT_EQ(ann_games[0]["date"], "2026-12-26");
  for (const char* copy : {"ann", "ann again"}) {
    auto [again, again_games] = post(first + "?name=Anna", copy);
    EXPECT_EQ(again, 200) << copy;
    EXPECT_EQ(again_games, ann_games) << copy;
  }
  // Both of Bob's games count; the one that made an entry goes under the entry's name.
  EXPECT_EQ(post(first + "?name=Robert", "bob").first, 201);
  EXPECT_EQ(post(first + "?name=Mo", "medium").first, 201);

  // Games on no board of the day, or without a name, or that do not verify: nothing kept.
  for (auto [path, recording] :
       std::vector<std::pair<std::string, std::string>>{{first + "?name=Ot", "other board"},
                                                        {first, "ann"},
                                                        {first + "?name=Ab%01", "cy"},
                                                        {first + "?name=Br", "broken"},
                                                        {first + "?name=Cy", "cy"}}) {
    auto [status, why] = post(path, recording);
    EXPECT_EQ(status, 422) << path << " " << recording;
    EXPECT_TRUE(why.contains("error"));
  }

  // The next day: its own board, and a game of the day before comes late.
  today_ = boxing_day + 1;
  EXPECT_EQ(post(second + "?name=Cy", "cy").first, 201);
  auto [late, late_games] = post(first + "?name=Lou", "late");
  ASSERT_EQ(late, 201);
  EXPECT_EQ(late_games[0]["ranked"], false);

  const std::vector<std::string> first_table = {"Bob       ", "Ann       ", "Robert    "};
  EXPECT_EQ(names(first + "/16x13/slow/beginner"), first_table);
  EXPECT_EQ(names(first + "/16x13/medium/beginner"), std::vector<std::string>{"Mo        "});
  EXPECT_EQ(names(second + "/16x13/slow/beginner"), std::vector<std::string>{"Cy        "});
  EXPECT_TRUE(names(second + "/16x13/medium/beginner").empty());

  auto [listed, day] = get(first);
  ASSERT_EQ(listed, 200);
  EXPECT_EQ(day["board"], 4479);
  EXPECT_EQ(day["tables"],
            json::parse(R"([{"cols":16,"rows":13,"speed":"slow","level":"beginner","entries":3},
                            {"cols":16,"rows":13,"speed":"medium","level":"beginner","entries":1}])"));

  // A day still to come, and dates that are none.
  for (const std::string path :
       {"/api/daily/2026-12-28", "/api/daily/2026-12-28/16x13/slow/beginner",
        "/api/daily/2026-02-30", "/api/daily/1969-12-31", "/api/daily/2026-12-26/16x13/slow/easy"})
    EXPECT_EQ(get(path).first, 404) << path;
  EXPECT_EQ(post("/api/daily/2026-12-28?name=Cy", "cy").first, 404);
}

INSTANTIATE_TEST_SUITE_P(Both, DailyServerTest, testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

// One game on today's board, played by the real program after --daily: with moves pieces
// turned, and an entry under name; with no name, on a score file whose every entry is
// better, so that the game makes none.
// args: more options; *left (when not null): the names of the files the run left.
std::string todays_game(const std::string& name, int moves, const std::string& args = "",
                        std::vector<std::string>* left = nullptr) {
  std::string dir = temp_path("daily");
  std::filesystem::create_directories(dir);
  if (name.empty()) {
    std::ofstream scores(dir + "/TAVO1316.SCO", std::ios::binary);
    const char high[21] = {'H', 'I',  'G',  'H',  ' ',       ' ', ' ', ' ', ' ', ' ', 0,
                           0,   0x28, 0x6B, 0x6E, char(208), 0,   1,   0,   0,   0};
    for (int i = 0; i < 81; ++i) scores.write(high, sizeof high);
  }
  std::ofstream script(dir + "/game.tavo");
  script << "wait 5\nkey p\n";
  for (int i = 0; i < moves; ++i)
    script << "wait 9\nkey " << (i % 7 ? "right" : "down") << " space\n";
  script << "wait 20000\nkey m\nwait 2\n";
  if (!name.empty()) script << "type " << name << "\nkey enter\nwait 2\nkey enter\nwait 2\n";
  script << "key q\n";
  script.close();
  std::string command = "cd '" + dir +
                        "' && '" TAVO_PROGRAM
                        "' --headless --daily --script=game.tavo --record=game.rec " +
                        args + " </dev/null >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(dir + "/game.rec", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  for (const auto& f : std::filesystem::directory_iterator(dir))
    if (left) left->push_back(f.path().filename().string());
  std::filesystem::remove_all(dir);
  return text.str();
}

// Two games on today's board sent today both rank, the one that made no entry too.
TEST(DailyServer, RanksTodaysGamesOfTheRealProgram) {
  ServerProcess server(fresh_db("sqlite"));
  ASSERT_NE(server.port(), 0) << server.output();
  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(120, 0);
  const std::string today = "/api/daily/" + host::date_text(host::today_utc());
  auto entered = client.Post((today + "?name=Dan").c_str(), todays_game("ALICE", 12), "text/plain");
  ASSERT_TRUE(entered);
  EXPECT_EQ(entered->status, 201) << entered->body;
  auto unentered = client.Post((today + "?name=Dan").c_str(), todays_game("", 0), "text/plain");
  ASSERT_TRUE(unentered);
  EXPECT_EQ(unentered->status, 201) << unentered->body;

  auto table = client.Get((today + "/16x13/slow/beginner").c_str());
  ASSERT_TRUE(table);
  json games = json::parse(table->body);
  ASSERT_EQ(games.size(), 2u) << table->body;
  std::multiset<std::string> names;
  for (const json& g : games) {
    names.insert(g["name"].get<std::string>());
    EXPECT_EQ(g["board"], host::board_of_day(host::today_utc()));
  }
  EXPECT_EQ(names, (std::multiset<std::string>{"ALICE     ", "Dan       "}));
}

// The program sends its run on the day's board itself, under the name it is given, and
// keeps it beside the score files.
TEST(DailyServer, TheProgramSendsAndKeepsItsRunOfTheDay) {
  ServerProcess server(fresh_db("sqlite"));
  ASSERT_NE(server.port(), 0) << server.output();
  std::vector<std::string> left;
  std::string recording = todays_game(
      "", 3, "--name=Eve --records-server=http://127.0.0.1:" + std::to_string(server.port()),
      &left);
  int64_t today = host::today_utc();
  EXPECT_NE(std::find(left.begin(), left.end(), host::daily_kept_name(today, recording)),
            left.end());

  httplib::Client client("127.0.0.1", server.port());
  auto table =
      client.Get(("/api/daily/" + host::date_text(today) + "/16x13/slow/beginner").c_str());
  ASSERT_TRUE(table);
  json games = json::parse(table->body);
  ASSERT_EQ(games.size(), 1u) << table->body;
  EXPECT_EQ(games[0]["name"], "Eve       ");

  EXPECT_EQ(host::daily_path(today, "Eve O'Hara"),
            "/api/daily/" + host::date_text(today) + "?name=Eve%20O%27Hara");
}

}  // namespace
}  // namespace records
