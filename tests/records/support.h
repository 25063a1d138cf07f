// Fresh stores for the records server's tests: an SQLite file of its own, or a schema of
// its own in the PostgreSQL database that TAVO_TEST_POSTGRES names (tests run in parallel).
#pragma once

#include <memory>
#include <string>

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

}  // namespace records
