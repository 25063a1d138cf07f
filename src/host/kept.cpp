// The recordings of the high-score entries in files.
#include "host/kept.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/recording.h"

namespace host {
namespace {

bool equal(const EntryMade& a, const EntryMade& b) {
  return a.name == b.name && a.score == b.score && a.blocks == b.blocks && a.seconds == b.seconds &&
         a.board == b.board;
}

// The whole text under name, or false with errno set: written under a temporary name of
// its own (another copy may keep the same entry at the same time) and synced before it
// takes the name, so that a crash leaves the old file or the new one.
bool write_whole(const std::string& name, const std::string& text) {
  std::string temp = name + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  ::fchmod(fd, 0644);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  bool ok = done == text.size() && ::fsync(fd) == 0;
  int saved = errno;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temp.c_str(), name.c_str()) == 0) return true;
  saved = ok ? errno : saved;
  ::unlink(temp.c_str());
  errno = saved;
  return false;
}

}  // namespace

std::string kept_name(const EntryMade& e) {
  std::string held = escape(e.name) + " " + std::to_string(e.score) + " " +
                     std::to_string(e.blocks) + " " + std::to_string(e.seconds) + " " +
                     std::to_string(e.board);
  char name[128];
  std::snprintf(name, sizeof name, "TAVO%02d%02d-%s-%s-%ld-%04d-%s.rec", e.rows, e.cols,
                speed_word(e.speed), level_word(e.level), long(e.score), e.board,
                hex64(hash_of(held.data(), held.size())).c_str());
  return name;
}

std::string kept_stale(const EntryNote& note) {
  for (const EntryMade& e : note.table)
    if (equal(e, note.dropped)) return "";
  return kept_name(note.dropped);
}

void keep_in_files(const EntryNote& note, const std::string& recording) {
  std::string name = kept_name(note.entry);
  if (!write_whole(name, recording))
    std::fprintf(stderr, "tavo: the recording of the high score cannot be kept as %s: %s\n",
                 name.c_str(), std::strerror(errno));
  std::string stale = kept_stale(note);
  if (!stale.empty() && ::unlink(stale.c_str()) != 0 && errno != ENOENT)
    std::fprintf(stderr, "tavo: %s: %s\n", stale.c_str(), std::strerror(errno));
  if (entry_recording_hook) entry_recording_hook(recording);
}

void (*entry_recording_hook)(const std::string& recording) = nullptr;

}  // namespace host
