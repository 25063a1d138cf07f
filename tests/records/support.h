// Fresh stores for the records server's tests: an SQLite file of its own, or a schema of
// its own in the PostgreSQL database that TAVO_TEST_POSTGRES names (tests run in parallel).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "records/store.h"

namespace records {

// A new path under the test's temporary directory.
std::string temp_path(const std::string& name);

// What --db takes for a fresh store of kind "sqlite" or "postgresql"; empty when there is no
// PostgreSQL to test on.
std::string fresh_db(const std::string& kind);
std::string skip_reason(const std::string& kind);

// A fresh store opened on fresh_db(kind); null when there is none to test on.
std::unique_ptr<Store> test_store(const std::string& kind);

// A test run on each kind of store: db_ is a fresh one, else the test is skipped.
class OnEachStore : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    db_ = fresh_db(GetParam());
    if (db_.empty()) GTEST_SKIP() << skip_reason(GetParam());
  }
  std::string db_;
};

}  // namespace records

namespace records {

// The recording of one game on board (at the 320 x 200 mode, slow, beginner) that ends with
// an entry under name, played by the real program headless; board -1: a run of no game.
// moves: pieces turned during the game; detour: script lines played as the game starts
// (keys that turn nothing); kept: where the entry's own kept recording goes.
std::string game_recording(const std::string& name, int board, int moves = 0,
                           const std::string& detour = "", std::string* kept = nullptr);

// The recording with its checksum made right again after a change.
std::string with_checksum(std::string recording);

// tavo-records running on db, on a free port of loopback; killed at the end.
class ServerProcess {
 public:
  explicit ServerProcess(const std::string& db, std::vector<std::string> args = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  int port() const { return port_; }  // 0: it did not start
  void kill_hard();                   // SIGKILL, and waits for it
  std::string output() const { return output_; }

 private:
  int pid_ = -1, port_ = 0;
  std::string output_;
};

}  // namespace records
