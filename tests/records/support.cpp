/*
 * Gives each test a database of its own, plays games to get real recordings, and runs the records
 * server as a child process. fresh_db only names a database and test_store opens it; a server
 * process can be given the same kind of name. Unique words keep paths and schemas of parallel
 * tests apart. PostgreSQL schemas are collected in a list and dropped together when the program
 * ends.
 */
#include "records/support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <pqxx/pqxx>
#include <random>

namespace records {

namespace {

// The process id tells apart tests running at once, the random seed runs that get the same id
// again, and the counter calls within one process. Digits and underscores are all it holds, so it
// can stand unquoted in a schema name.
std::string unique_word() {
  static std::atomic<int> count{0};
  static const unsigned seed = std::random_device{}();
  return std::to_string(getpid()) + "_" + std::to_string(seed % 100000) + "_" +
         std::to_string(count++);
}

// The schemas made here, dropped when the program ends: by a handler registered after the
// database library's first use, so that it runs before the library's own statics go.
std::string schemas_uri;
std::vector<std::string> schemas;
void drop_schemas() {
  // An exception that left an exit handler would terminate the program, so a failed cleanup is
  // dropped silently.
  try {
    pqxx::connection c(schemas_uri);
    pqxx::work w(c);
    for (const std::string& name : schemas) w.exec("DROP SCHEMA IF EXISTS " + name + " CASCADE");
    w.commit();
  } catch (const std::exception&) {
  }
}

}  // namespace

std::string temp_path(const std::string& name) {
  return (std::filesystem::path(testing::TempDir()) / ("tavo_" + unique_word() + "_" + name))
      .string();
}

std::string skip_reason(const std::string& kind) {
  return kind == "postgresql"
             ? "no PostgreSQL to test on: set TAVO_TEST_POSTGRES=postgresql://... (.ci/run does)"
             : "";
}

std::string fresh_db(const std::string& kind) {
  if (kind == "sqlite") return temp_path("records.db");
  const char* uri = std::getenv("TAVO_TEST_POSTGRES");
  // Unset and empty both mean there is no PostgreSQL, and the empty answer makes the callers skip.
  if (!uri || !*uri) return "";
  std::string schema = "tavo_test_" + unique_word();
  pqxx::connection c(uri);
  pqxx::work w(c);
  w.exec("CREATE SCHEMA " + schema);
  // The store opens a connection of its own and sees the schema only once it is committed.
  w.commit();
  schemas_uri = uri;
  schemas.push_back(schema);
  // A static is initialised once, so the handler is registered once however many schemas are made.
  static const bool dropped_at_exit = std::atexit(drop_schemas) == 0;
  (void)dropped_at_exit;
  std::string with = uri;
  // The option is joined with "&" when the URI already has a query. %3D is an encoded "=", so the
  // session starts with search_path set to the new schema and unqualified table names land there.
  with += with.find('?') == std::string::npos ? "?" : "&";
  return with + "options=-csearch_path%3D" + schema;
}

std::unique_ptr<Store> test_store(const std::string& kind) {
  std::string db = fresh_db(kind);
  if (db.empty()) return nullptr;
  std::string error;
  auto store = open_store(db, &error);
  if (!store) ADD_FAILURE() << error;
  return store;
}

}  // namespace records

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "record/recording.h"

namespace records {

std::string game_recording(const std::string& name, int board, int moves, const std::string& detour,
                           std::string* kept) {
  std::string dir = temp_path("game");
  std::filesystem::create_directories(dir);
  char number[8];
  std::snprintf(number, sizeof number, "%04d", board);
  std::ofstream script(dir + "/game.tavo");
  if (board < 0) {
    script << "key x\nwait 2\nkey q\n";
  } else {
    script << "key x\nwait 2\nkey b\ntype " << number << "\nkey enter p\n" << detour;
    // Pieces 0, 7, 14 and so on get "down", the others "right".
    for (int i = 0; i < moves; ++i)
      script << "wait 9\nkey " << (i % 7 ? "right" : "down") << " space\n";
    script << "wait 20000\nkey m\nwait 2\ntype " << name
           << "\nkey enter\nwait 2\nkey enter\nwait 2\nkey q\n";
  }
  // Closing flushes the script before the program reads it.
  script.close();
  std::string command = "cd '" + dir +
                        "' && '" TAVO_PROGRAM
                        "' --headless --script=game.tavo --record=game.rec </dev/null >/dev/null";
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << "the game did not run: " << command;
  auto read = [](const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  // Takes a .rec file other than the one asked for on the command line; if there is none, kept
  // stays as it was.
  if (kept)
    for (const auto& file : std::filesystem::directory_iterator(dir))
      if (file.path().extension() == ".rec" && file.path().filename() != "game.rec")
        *kept = read(file.path());
  std::string whole = read(dir + "/game.rec");
  std::filesystem::remove_all(dir);
  return whole;
}

std::string with_checksum(std::string recording) {
  // The hash covers everything up to and including the newline before the last "sum" line. A
  // recording without such a line comes back unchanged.
  size_t sum = recording.rfind("\nsum ");
  if (sum == std::string::npos) return recording;
  recording.resize(sum + 1);
  return recording + "sum " + host::hex64(host::hash_of(recording.data(), recording.size())) + "\n";
}

ServerProcess::ServerProcess(const std::string& db, std::vector<std::string> args) {
  args.insert(args.begin(), {TAVO_RECORDS_PROGRAM, "--db=" + db, "--port=0"});
  int out[2];
  if (pipe(out) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // _exit leaves without running the exit handlers inherited from the parent; a plain exit here
    // would drop schemas still in use.
    _exit(127);
  }
  // With this end left open, the read below would never see the end of the output if the child
  // died before finishing a line.
  close(out[1]);
  // Its first line says where it listens.
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') output_ += c;
  close(out[0]);
  size_t colon = output_.rfind(':');
  if (output_.find("listening on") != std::string::npos && colon != std::string::npos)
    port_ = std::atoi(output_.c_str() + colon + 1);
}

void ServerProcess::kill_hard() {
  // The guard matters: kill with 0 or -1 would signal a whole group of processes. Resetting pid_
  // below keeps the destructor from signalling an id already given back.
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

ServerProcess::~ServerProcess() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace records
