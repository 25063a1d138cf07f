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

std::string unique_word() {
  static std::atomic<int> count{0};
  static const unsigned seed = std::random_device{}();
  return std::to_string(getpid()) + "_" + std::to_string(seed % 100000) + "_" +
         std::to_string(count++);
}

// The schemas made here go when the test program ends.
struct Schemas {
  std::string uri;
  std::vector<std::string> names;
  ~Schemas() {
    if (names.empty()) return;
    try {
      pqxx::connection c(uri);
      pqxx::work w(c);
      for (const std::string& name : names) w.exec("DROP SCHEMA IF EXISTS " + name + " CASCADE");
      w.commit();
    } catch (const std::exception&) {
    }
  }
};
Schemas schemas;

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
  if (!uri || !*uri) return "";
  std::string schema = "tavo_test_" + unique_word();
  pqxx::connection c(uri);
  pqxx::work w(c);
  w.exec("CREATE SCHEMA " + schema);
  w.commit();
  schemas.uri = uri;
  schemas.names.push_back(schema);
  std::string with = uri;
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
