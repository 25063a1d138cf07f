// The records server as an operator runs it: slow and idle clients, the limits per client
// address, a trusted proxy, and the health and metrics endpoints, against each store.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <vector>

#include "records/support.h"

namespace records {
namespace {

using nlohmann::json;

// A TCP connection to the server on loopback from the address from (127.0.0.N).
class Connection {
 public:
  // The one sockaddr serves twice. First it is the source address, with port 0 so that the kernel
  // picks a free port; then the port and address are overwritten with the server's for connect.
  // bind must come before connect, or the kernel would choose the source address itself and the
  // tests could not pose as different clients.
  Connection(const std::string& from, int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &a.sin_addr);
    // ADD_FAILURE rather than ASSERT, because the fatal assertions return from the function and
    // cannot be used in a constructor.
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ADD_FAILURE() << from;
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ADD_FAILURE() << "connect";
  }
  ~Connection() { close(fd_); }
  // A copy would close the same descriptor a second time, perhaps after it had been given to
  // another connection.
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void send_text(const std::string& text) {
    // MSG_NOSIGNAL turns a write to a connection the server has closed into an error that the
    // assertion reports; without it SIGPIPE would end the whole test program.
    ASSERT_EQ(send(fd_, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size()));
  }
  // What the server sends until it closes the connection or seconds pass; closed says
  // whether it closed it.
  std::string receive(int seconds, bool* closed = nullptr) {
    std::string got;
    char buffer[4096];
    bool ended = false;
    pollfd p{fd_, POLLIN, 0};
    // The wait starts anew for each piece that arrives, so seconds bounds the silence between
    // pieces, not the total time.
    while (!ended && poll(&p, 1, seconds * 1000) > 0) {
      ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      // 0 is an orderly close and a negative result an error such as a reset; both count as ended.
      if (n <= 0) ended = true;
      if (n > 0) got.append(buffer, size_t(n));
      // A caller that does not ask about the close gets what has come once the blank line after
      // the headers is in; one that does ask reads on to the end.
      if (!closed && got.find("\r\n\r\n") != std::string::npos) break;
    }
    if (closed) *closed = ended;
    return got;
  }
  // Whether the server has neither answered nor closed it yet.
  bool held() {
    char c;
    // MSG_DONTWAIT returns at once and MSG_PEEK leaves the byte for a later receive. A waiting
    // answer gives 1 and a closed connection 0, so EAGAIN is left for one that is open and silent.
    return recv(fd_, &c, 1, MSG_DONTWAIT | MSG_PEEK) < 0 && errno == EAGAIN;
  }

 private:
  int fd_;
};

// One request on a connection of its own; the status and body of the answer (status 0:
// none came in 20 s).
std::pair<int, std::string> request(const std::string& from, int port, const std::string& method,
                                    const std::string& path, const std::string& body = "",
                                    const std::string& headers = "") {
  Connection c(from, port);
  // With Connection: close the end of the connection marks the end of the body, so the answer's
  // own length need not be parsed.
  c.send_text(method + " " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + headers +
              "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  bool closed = false;
  std::string answer = c.receive(20, &closed);
  // The prefix is nine characters long, so in "HTTP/1.1 200 OK" atoi below starts at the 2 and
  // stops at the space. A connection closed without an answer gives status 0.
  if (answer.rfind("HTTP/1.1 ", 0) != 0) return {0, answer};
  size_t start = answer.find("\r\n\r\n");
  return {std::atoi(answer.c_str() + 9),
          start == std::string::npos ? "" : answer.substr(start + 4)};
}

using OperatorTest = OnEachStore;

TEST_P(OperatorTest, AnswersAtOnceWhileIdleAndSlowClientsHoldConnections) {
  // A deadline of ten minutes keeps the server from ending the slow requests while the test still
  // needs them.
  ServerProcess server(db_, {"--request-seconds=600"});
  ASSERT_NE(server.port(), 0) << server.output();
  std::vector<std::unique_ptr<Connection>> idle, slow;
  for (int i = 0; i < 100; ++i)
    idle.push_back(
        std::make_unique<Connection>("127.0.0." + std::to_string(2 + i % 10), server.port()));
  for (int i = 0; i < 20; ++i) {
    slow.push_back(
        std::make_unique<Connection>("127.0.0." + std::to_string(20 + i % 5), server.port()));
    // Stops in the middle of a header name, so the server cannot take the request as complete.
    slow.back()->send_text("POST /api/records HTTP/1.1\r\nHost: x\r\nContent-Le");
  }
  auto [status, body] = request("127.0.0.1", server.port(), "GET", "/api/tables");
  EXPECT_EQ(status, 200) << body;
  // Without this the quick answer above could be had by dropping the slow clients.
  for (auto& c : slow) EXPECT_TRUE(c->held());
}

// Waits (at most 20 s) until /metrics says that count requests are in flight, this one too.
bool in_flight(int port, int count) {
  // The newline at the end keeps a count of 3 from matching 30.
  const std::string line = "tavo_records_requests_in_flight " + std::to_string(count) + "\n";
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end)
    if (request("127.0.0.1", port, "GET", "/metrics").second.find(line) != std::string::npos)
      return true;
  return false;
}

TEST_P(OperatorTest, EndsARequestAtItsDeadline) {
  ServerProcess server(db_, {"--request-seconds=1"});
  ASSERT_NE(server.port(), 0) << server.output();
  Connection late("127.0.0.3", server.port());
  // An unfinished request again: what ends it must be the deadline of one second, well inside the
  // 30 seconds that receive waits.
  late.send_text("GET /livez HTTP/1.1\r\nHo");
  bool closed = false;
  late.receive(30, &closed);
  EXPECT_TRUE(closed);
}

TEST_P(OperatorTest, CapsConnectionsPerAddressButTheTrustedProxys) {
  ServerProcess server(db_, {"--per-address=2", "--trusted-proxy=127.0.0.9"});
  ASSERT_NE(server.port(), 0) << server.output();
  const int port = server.port();
  Connection a("127.0.0.4", port), b("127.0.0.4", port);
  a.send_text("GET /livez HTTP/1.1\r\nHo");
  b.send_text("GET /livez HTTP/1.1\r\nHo");
  ASSERT_TRUE(in_flight(port, 3));
  auto [status, body] = request("127.0.0.4", port, "GET", "/livez");
  EXPECT_EQ(status, 0) << "a third connection from one address: " << body;
  EXPECT_EQ(request("127.0.0.5", port, "GET", "/livez").first, 200);

  Connection p("127.0.0.9", port), q("127.0.0.9", port);
  p.send_text("GET /livez HTTP/1.1\r\nHo");
  q.send_text("GET /livez HTTP/1.1\r\nHo");
  // 5 is a, b, p, q and the metrics request; a and b are still open.
  ASSERT_TRUE(in_flight(port, 5));
  EXPECT_EQ(request("127.0.0.9", port, "GET", "/livez").first, 200) << "the proxy";
}

TEST_P(OperatorTest, LimitsSubmissionsPerClientBelievingOnlyTheTrustedProxy) {
  ServerProcess server(db_, {"--submissions-per-minute=1", "--trusted-proxy=127.0.0.9"});
  ASSERT_NE(server.port(), 0) << server.output();
  // A text that does not verify still uses up the client's allowance, so the limit can be tested
  // without playing a game.
  const std::string not_a_recording = "hello\n";
  auto submit = [&](const std::string& from, const std::string& forwarded) {
    std::string headers = forwarded.empty() ? "" : "X-Forwarded-For: " + forwarded + "\r\n";
    return request(from, server.port(), "POST", "/api/records", not_a_recording, headers).first;
  };
  const struct {
    const char* from;
    const char* forwarded;
    int status;
  } cases[] = {
      {"127.0.0.2", "", 422},
      {"127.0.0.2", "", 429},
      {"127.0.0.3", "", 422},  // another client
      {"127.0.0.9", "10.0.0.1", 422},
      {"127.0.0.9", "10.0.0.2, 10.0.0.1", 429},  // the proxy's word: the last address
      {"127.0.0.9", "10.0.0.1, 10.0.0.2", 422},
      {"127.0.0.4", "10.0.0.3", 422},  // not the proxy: its header is not believed
      {"127.0.0.4", "10.0.0.4", 429},
  };
  for (const auto& c : cases)
    EXPECT_EQ(submit(c.from, c.forwarded), c.status) << c.from << " for " << c.forwarded;
}

// Takes the tables away under the server, as a database that no longer answers.
void break_store(const std::string& db) {
  // rfind from position 0 tests for a prefix; any other text is taken as the path of an SQLite
  // file.
  if (db.rfind("postgresql://", 0) == 0) {
    pqxx::connection c(db);
    pqxx::work w(c);
    w.exec("DROP TABLE entries, recordings");
    // Without the commit the transaction would be rolled back when w is destroyed, and the tables
    // would stay.
    w.commit();
    return;
  }
  sqlite3* s = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &s), SQLITE_OK);
  // The server has the same file open, so wait up to ten seconds for a lock instead of failing at
  // once.
  sqlite3_busy_timeout(s, 10000);
  EXPECT_EQ(sqlite3_exec(s, "DROP TABLE entries; DROP TABLE recordings", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(s);
}

TEST_P(OperatorTest, SaysItsHealthAndCountsSubmissions) {
  ServerProcess server(db_);
  ASSERT_NE(server.port(), 0) << server.output();
  const int port = server.port();
  EXPECT_EQ(request("127.0.0.1", port, "GET", "/livez").first, 200);
  EXPECT_EQ(request("127.0.0.1", port, "GET", "/readyz").first, 200);
  const std::string game = game_recording("ALICE", 42);
  EXPECT_EQ(request("127.0.0.1", port, "POST", "/api/records", game).first, 201);
  EXPECT_EQ(request("127.0.0.1", port, "POST", "/api/records", game).first, 200);
  EXPECT_EQ(request("127.0.0.1", port, "POST", "/api/records", "hello\n").first, 422);

  // The counts are exact because this server process is new and took just the three submissions
  // above. Two checks for three submissions means that one was answered without a check.
  auto [status, metrics] = request("127.0.0.1", port, "GET", "/metrics");
  EXPECT_EQ(status, 200);
  for (const char* line : {
           "tavo_records_submissions_total{result=\"201\",reason=\"stored\"} 1\n",
           "tavo_records_submissions_total{result=\"200\",reason=\"stored_before\"} 1\n",
           "tavo_records_submissions_total{result=\"422\",reason=\"unverified\"} 1\n",
           "tavo_records_check_seconds_count 2\n",
           "tavo_records_check_seconds_bucket{le=\"+Inf\"} 2\n",
           "tavo_records_requests_in_flight 1\n",  // this one
       })
    EXPECT_NE(metrics.find(line), std::string::npos) << line << " in\n" << metrics;

  break_store(db_);
  auto [ready, why] = request("127.0.0.1", port, "GET", "/readyz");
  EXPECT_EQ(ready, 503) << why;
  EXPECT_FALSE(json::parse(why)["error"].get<std::string>().empty());
  // A lost store makes the server unready but not dead: /livez must not depend on the database.
  EXPECT_EQ(request("127.0.0.1", port, "GET", "/livez").first, 200);
}

INSTANTIATE_TEST_SUITE_P(Both, OperatorTest, testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace records
