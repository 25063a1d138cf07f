#include "records/store.h"

#include <ctime>

#include "host/recording.h"

namespace records {

std::unique_ptr<Store> open_store(const std::string& db, std::string* error) {
  for (const char* scheme : {"postgresql://", "postgres://"})
    if (db.rfind(scheme, 0) == 0) return open_postgres(db, error);
  return open_sqlite(db, error);
}

uint64_t recording_key(const std::string& recording) {
  return host::hash_of(recording.data(), recording.size());
}

std::string utc_now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

}  // namespace records
