// The records server as players meet it: the real tavo-records program over HTTP, on
// recordings that the real game made, against each store.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "records/support.h"

namespace records {
namespace {

using nlohmann::json;

// The games these tests submit land in this table, as the size, speed and level asserted for
// Alice's entry show.
const char* const slow_beginner = "/api/tables/16x13/slow/beginner";

struct Client : httplib::Client {
  explicit Client(int port) : httplib::Client("127.0.0.1", port) {
    // The answer to a submission waits for its check, so reading is allowed far more time than
    // connecting.
    set_read_timeout(120, 0);
    set_connection_timeout(10, 0);
  }
  // The status and the body of a submission; status 0 when no answer came.
  std::pair<int, std::string> submit(const std::string& recording) {
    auto res = Post("/api/records", recording, "text/plain");
    // A failed connection is a result here, not a test failure: the test that kills the server
    // counts on it.
    if (!res) return {0, ""};
    return {res->status, res->body};
  }
  json get_json(const std::string& path) {
    auto res = Get(path.c_str());
    EXPECT_TRUE(res) << path;
    // EXPECT_TRUE does not leave the function, and ASSERT_TRUE cannot be used in one that returns
    // a value, so a missing answer is tested again before it is dereferenced.
    if (!res) return json();
    EXPECT_EQ(res->status, 200) << path << ": " << res->body;
    return json::parse(res->body);
  }
};

// The recordings that the tests submit, made once.
const std::string& alice() {
  static const std::string r = game_recording("ALICE", 42);
  return r;
}
const std::string& bob() {
  // A space and markup characters in the name must not stop a recording from verifying.
  static const std::string r = game_recording("Bob <b>&", 1234);
  return r;
}

using ServerTest = OnEachStore;

TEST_P(ServerTest, StoresWhatVerifiesOnceAndListsItBestFirst) {
  ServerProcess server(db_);
  ASSERT_NE(server.port(), 0) << server.output();
  Client client(server.port());

  auto [status, body] = client.submit(alice());
  ASSERT_EQ(status, 201) << body;
  json stored = json::parse(body);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["name"], "ALICE     ");
  EXPECT_EQ(stored[0]["board"], 42);
  EXPECT_EQ(stored[0]["cols"], 16);
  EXPECT_EQ(stored[0]["rows"], 13);
  EXPECT_EQ(stored[0]["speed"], "slow");
  EXPECT_EQ(stored[0]["level"], "beginner");
  EXPECT_GT(stored[0]["score"].get<int>(), 0);

  // The same bytes again are no error: 200 instead of 201, with the same entry and id as the first
  // time.
  auto [again, again_body] = client.submit(alice());
  EXPECT_EQ(again, 200);
  EXPECT_EQ(json::parse(again_body), stored);

  auto [second, second_body] = client.submit(bob());
  ASSERT_EQ(second, 201) << second_body;
  json table = client.get_json(slow_beginner);
  ASSERT_EQ(table.size(), 2u);
  // Not strictly greater, since two games may score the same.
  EXPECT_GE(table[0]["score"].get<int>(), table[1]["score"].get<int>());
  for (const json& e : table)
    for (const char* field : {"name", "score", "blocks", "seconds", "board", "id"})
      EXPECT_TRUE(e.contains(field)) << field;
  EXPECT_EQ(client.get_json("/api/tables")[0]["entries"], 2);

  std::string id = std::to_string(stored[0]["id"].get<int64_t>());
  auto recording = client.Get(("/api/records/" + id).c_str());
  ASSERT_TRUE(recording);
  EXPECT_EQ(recording->status, 200);
  // The recording comes back byte for byte as it was submitted.
  EXPECT_EQ(recording->body, alice());

  json one = client.get_json("/api/entries/" + id);
  EXPECT_EQ(one["name"], "ALICE     ");
  EXPECT_EQ(one["rules"], 1);
  EXPECT_EQ(table[0]["rank"], 1);
  auto page = client.Get(("/records/" + id).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("proven by replay"), std::string::npos);
  EXPECT_EQ(page->body.rfind("<!doctype html>\n<html", 0), 0u) << page->body.substr(0, 40);
}

// Changes the first line that starts with prefix by edit.
std::string change_line(std::string text, const std::string& prefix,
                        const std::function<std::string(const std::string&)>& edit) {
  // The prefix is sought after a newline, and the + 1 steps onto the line itself. When it is not
  // found, npos + 1 wraps to 0 and the first line is edited instead, so callers must know that the
  // line is there.
  size_t at = text.find("\n" + prefix) + 1;
  // The line must end in a newline; the edit gets it without the newline, which stays in the text
  // after it.
  size_t end = text.find('\n', at);
  return text.substr(0, at) + edit(text.substr(at, end - at)) + text.substr(end);
}

TEST_P(ServerTest, RefusesWhatDoesNotVerifyWithAReasonAndStoresNothing) {
  ServerProcess server(db_);
  ASSERT_NE(server.port(), 0) << server.output();
  Client client(server.port());
  const std::string& real = alice();
  // Two of the edits below rely on this line being there.
  ASSERT_NE(real.find("\ng "), std::string::npos);

  // The score of the game's check raised by one.
  std::string score = with_checksum(change_line(real, "g ", [](const std::string& line) {
    // Both numbers go up together, so "g 500 500 7" would become "g 501 501 7". They still agree
    // with each other and the checksum is made anew, which leaves the replay to find the lie. The
    // rest of the line is put back unchanged, its leading space included.
    std::istringstream words(line.substr(2));
    long result = 0, points = 0;
    words >> result >> points;
    std::string rest;
    std::getline(words, rest);
    return "g " + std::to_string(result + 1) + " " + std::to_string(points + 1) + rest;
  }));
  // The name typed otherwise: A (1e) becomes B (30).
  std::string input = with_checksum(change_line(real, "i 1 k2a k1e", [](std::string line) {
    // Both texts are seven characters long and hold a key's press and its release, which is the
    // press code plus 80 hex: 1e and 9e, then 30 and b0. If the pair is not found, replace throws
    // and the test fails.
    return line.replace(line.find("k1e k9e"), 7, "k30 kb0");
  }));
  std::string damaged = real;
  // One bit is flipped and the checksum is left as it was, unlike in the edits around it.
  damaged[real.size() / 2] ^= 0x01;
  // Four thousand million idle ticks asked for before the game's end.
  std::string endless = with_checksum(
      change_line(real, "g ", [](const std::string& line) { return "r 4294967295 0 1\n" + line; }));

  const std::pair<const char*, std::string> cases[] = {
      {"score", score},
      {"input", input},
      {"truncated", real.substr(0, real.size() / 2)},
      {"damaged", damaged},
      {"not a recording", "hello\n"},
      {"no game", game_recording("", -1)},
      {"endless", endless},
  };
  for (const auto& [what, text] : cases) {
    // The endless recording must be refused within the client's read timeout of 120 seconds; a
    // server that played it out would show up here as status 0.
    auto [status, body] = client.submit(text);
    EXPECT_EQ(status, 422) << what << ": " << body;
    // With exceptions turned off, a body that is not JSON gives a discarded value, so the next
    // assertion can fail and show the text.
    json answer = json::parse(body, nullptr, false);
    ASSERT_TRUE(answer.is_object()) << what << ": " << body;
    EXPECT_FALSE(answer["error"].get<std::string>().empty()) << what;
  }
  // Neither an entry nor the table itself may remain after the refusals.
  EXPECT_TRUE(client.get_json(slow_beginner).empty());
  EXPECT_TRUE(client.get_json("/api/tables").empty());
}

TEST_P(ServerTest, ListsAGameOnceHoweverItsRecordingIsSpeltOrLabelled) {
  std::string kept;
  // One run gives two texts: the recording of the whole run and the kept one. The kept one is
  // stored first, and each case below is judged against it.
  const std::string whole = game_recording("ALICE", 7, 3, "wait 4\n", &kept);
  ASSERT_FALSE(kept.empty());
  ServerProcess server(db_);
  ASSERT_NE(server.port(), 0) << server.output();
  Client client(server.port());
  auto [status, body] = client.submit(kept);
  ASSERT_EQ(status, 201) << body;
  const json stored = json::parse(body);
  const int64_t id = stored[0]["id"];

  // Makes an edit for change_line that puts text in place of the line, whatever the line was.
  auto line = [](const std::string& text) { return [text](const std::string&) { return text; }; };
  const struct {
    const char* what;
    std::string recording;
    int status;  // 409: a copy of the game stored; 201: another game
  } cases[] = {
      {"the whole run", whole, 409},
      {"another name", game_recording("MALLORY", 7, 3, "wait 4\n"), 409},
      {"keys that turn nothing", game_recording("ALICE", 7, 3, "wait 4\nkey right left up\n"), 409},
      {"a pause", game_recording("ALICE", 7, 3, "wait 4\nkey p\nwait 30\nkey p\n"), 409},
      {"another time of day", with_checksum(change_line(kept, "t ", line("t 12345"))), 409},
      {"a turn less", game_recording("ALICE", 7, 2, "wait 4\n"), 201},
      {"a turn later", game_recording("ALICE", 7, 3, "wait 5\n"), 201},
      {"the other board", game_recording("ALICE", 8, 3, "wait 4\n"), 201},
  };
  for (const auto& c : cases) {
    auto [copy_status, copy_body] = client.submit(c.recording);
    EXPECT_EQ(copy_status, c.status) << c.what << ": " << copy_body;
    json answer = json::parse(copy_body, nullptr, false);
    // A 201 answers with a list of entries, so the fields checked below belong to the 409 alone.
    if (c.status != 409) continue;
    ASSERT_TRUE(answer.is_object()) << c.what << ": " << copy_body;
    // The refusal names the entry that already holds the game.
    EXPECT_EQ(answer["entry"], id) << c.what;
    EXPECT_FALSE(answer["error"].get<std::string>().empty()) << c.what;
  }
  json table = client.get_json(slow_beginner);
  // The kept game and the three cases that expect 201.
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(std::count_if(table.begin(), table.end(), [&](const json& e) { return e["id"] == id; }),
            1);

  // Identical bytes are still a repeat and get 200, where another recording of the same game gets
  // 409. The refused copies must not have changed the stored entry.
  auto [again, again_body] = client.submit(kept);
  EXPECT_EQ(again, 200);
  EXPECT_EQ(json::parse(again_body), stored);
}

TEST_P(ServerTest, KeepsEveryAcknowledgedEntryWhenKilledDuringABurst) {
  std::vector<std::string> recordings;
  // All games are played before the server starts, so that the burst consists of submissions
  // alone. Boards 100 to 123 differ, so no game is a copy of another.
  for (int i = 0; i < 24; ++i) {
    std::string name = "P";  // not "P" + ...: a false alarm of GCC 12's -Wrestrict
    name += std::to_string(i);
    recordings.push_back(game_recording(name, 100 + i));
  }

  // Written by the client threads under lock, and read without it once they are joined.
  std::map<int64_t, std::string> acknowledged;  // entry id: its recording
  std::mutex lock;
  {
    ServerProcess server(db_);
    ASSERT_NE(server.port(), 0) << server.output();
    std::atomic<int> acks{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 8; ++c)
      clients.emplace_back([&, c] {
        Client client(server.port());
        // Client c takes recordings c, c + 8 and c + 16, so each of the 24 is sent by one client.
        for (size_t i = size_t(c); i < recordings.size(); i += 8) {
          auto [status, body] = client.submit(recordings[i]);
          // No assertion here, because failing after the kill is what the clients are expected to
          // do.
          if (status != 201) return;  // the server is gone
          std::lock_guard<std::mutex> hold(lock);
          // The entry is noted before acks is raised, so when the main thread sees eight the map
          // already holds their entries.
          for (const json& e : json::parse(body)) acknowledged[e["id"]] = recordings[i];
          ++acks;
        }
      });
    while (acks < 8) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Up to sixteen recordings are still unsent or under way at this point, and the server gets no
    // chance to finish them in order.
    server.kill_hard();
    // The threads use server, acks and recordings by reference, so they must end before the block
    // does.
    for (std::thread& t : clients) t.join();
  }
  ASSERT_GE(acknowledged.size(), 8u);

  ServerProcess again(db_);
  ASSERT_NE(again.port(), 0) << again.output();
  Client client(again.port());
  json table = client.get_json(std::string(slow_beginner));
  std::set<int64_t> listed;
  for (const json& e : table) listed.insert(e["id"].get<int64_t>());
  // Checked in this direction only: an entry may have been stored just before the kill without its
  // answer reaching the client, so the table may list more than was acknowledged.
  for (const auto& [id, recording] : acknowledged) {
    EXPECT_TRUE(listed.count(id)) << "entry " << id << " was lost";
    auto res = client.Get(("/api/records/" + std::to_string(id)).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, recording);
  }
  std::string error;
  auto store = open_store(db_, &error);
  ASSERT_TRUE(store) << error;
  // The store is also opened directly, to ask it for damage that the pages would not show; an
  // empty text means none was found.
  EXPECT_EQ(store->check(), "");
}

TEST_P(ServerTest, TwoServersOnOneDatabaseListEachGameOnce) {
  ServerProcess one(db_), two(db_);
  ASSERT_NE(one.port(), 0) << one.output();
  ASSERT_NE(two.port(), 0) << two.output();
  constexpr int games = 6;
  std::vector<std::pair<std::string, std::string>> copies;  // the whole run, its kept game
  for (int i = 0; i < games; ++i) {
    std::string name = "Q", kept;  // not "Q" + ...: GCC 12's -Wrestrict again
    name += std::to_string(i);
    std::string whole = game_recording(name, 300 + i, 2, "", &kept);
    copies.emplace_back(whole, kept);
  }
  std::vector<std::multiset<int>> answers(games);
  std::mutex lock;
  std::vector<std::thread> senders;
  // One thread sends the whole runs to the first server, the other the kept games to the second.
  // Both go through the games in the same order, so that the two copies of a game arrive close
  // together.
  for (int server = 0; server < 2; ++server)
    senders.emplace_back([&, server] {
      Client client(server ? two.port() : one.port());
      for (int i = 0; i < games; ++i) {
        // Submitted outside the lock: holding it here would make the servers take turns and there
        // would be no race to test.
        int status = client.submit(server ? copies[i].second : copies[i].first).first;
        std::lock_guard<std::mutex> hold(lock);
        answers[i].insert(status);
      }
    });
  for (std::thread& t : senders) t.join();
  // Either server may win a game, so the two answers are compared without regard to order: one
  // stores it, the other finds it there.
  for (int i = 0; i < games; ++i) EXPECT_EQ(answers[i], (std::multiset<int>{201, 409})) << i;
  // One server lists what both stored: six games, not twelve.
  EXPECT_EQ(Client(one.port()).get_json(slow_beginner).size(), size_t(games));
}

INSTANTIATE_TEST_SUITE_P(Both, ServerTest, testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

TEST(Server, RefusesWhatIsTooLargeAndAddressesItHasNot) {
  ServerProcess server(fresh_db("sqlite"), {"--max-bytes=4096"});
  ASSERT_NE(server.port(), 0) << server.output();
  Client client(server.port());
  // Alice's recording is longer than the 4096 bytes allowed here, and is refused for its size.
  auto [status, body] = client.submit(alice());
  EXPECT_EQ(status, 413) << body;
  // A speed and a level that do not exist, ids with nothing stored under them, and an id that is
  // no number. The refusal above left the database empty, so id 1 is not taken.
  for (const char* path : {"/api/tables/16x13/slower/beginner", "/api/tables/16x13/slow/easy",
                           "/api/records/1", "/api/records/x", "/api/entries/1"}) {
    auto res = client.Get(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << path;
  }
}

}  // namespace
}  // namespace records
