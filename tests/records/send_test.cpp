// The game's side: a headless game with --records-server sends its entry's recording, and a
// server that is down changes nothing in the game.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "record/submit.h"
#include "records/support.h"

namespace records {
namespace {

// Runs the game of game_recording's script headless in a fresh directory with more
// arguments; its status and standard output.
std::pair<int, std::string> play(const std::string& args) {
  std::string dir = temp_path("play");
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/game.tavo") << "key x\nwait 2\nkey b\ntype 0042\nkey enter p\n"
                                       "wait 20000\nkey m\nwait 2\ntype CAROL\nkey enter\n"
                                       "wait 2\nkey enter\nwait 2\nkey q\n";
  std::string command = "cd '" + dir + "' && '" TAVO_PROGRAM "' --headless --script=game.tavo " +
                        args + " </dev/null >out.txt 2>&1";
  int status = std::system(command.c_str());
  std::ifstream in(dir + "/out.txt");
  std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);
  return {WEXITSTATUS(status), out};
}

TEST(SendEntries, AGameSendsItsEntryAndAServerDownDisturbsNothing) {
  ServerProcess server(fresh_db("sqlite"));
  ASSERT_NE(server.port(), 0) << server.output();
  std::string url = "http://127.0.0.1:" + std::to_string(server.port());
  auto alone = play("");
  EXPECT_EQ(play("--records-server=" + url), alone);

  httplib::Client client("127.0.0.1", server.port());
  auto res = client.Get("/api/tables/16x13/slow/beginner");
  ASSERT_TRUE(res);
  auto table = nlohmann::json::parse(res->body);
  ASSERT_EQ(table.size(), 1u) << res->body;
  EXPECT_EQ(table[0]["name"], "CAROL     ");

  server.kill_hard();
  EXPECT_EQ(play("--records-server=" + url), alone);
}

TEST(SendEntries, NotesWhatTheServerAnswered) {
  ServerProcess server(fresh_db("sqlite"));
  ASSERT_NE(server.port(), 0) << server.output();
  host::RecordsSender sender("http://127.0.0.1:" + std::to_string(server.port()) + "/");
  sender.send("not a recording");
  sender.flush();
  ASSERT_EQ(sender.answers().size(), 1u);
  EXPECT_EQ(sender.answers()[0].substr(0, 5), "422: ");
  server.kill_hard();
  sender.send("anything");
  sender.flush();
  EXPECT_EQ(sender.answers().at(1).substr(0, 10), "no answer:");
}

}  // namespace
}  // namespace records
