// The recordings of the high-score entries in files, through the machine's platform: they
// lie where the score files lie, held and made whole as those are, on every host.
#include "record/kept.h"

#include <algorithm>
#include <cstdio>

#include "pc/platform.h"
#include "record/recording.h"

namespace host {
namespace {

bool equal(const EntryMade& a, const EntryMade& b) {
  return a.name == b.name && a.score == b.score && a.blocks == b.blocks && a.seconds == b.seconds &&
         a.board == b.board;
}

}  // namespace

bool write_whole(const std::string& name, const std::string& text) {
  namespace platform = pc::platform;
  int file = platform::open(name.c_str(), platform::Open::create);
  bool ok = file >= 0;
  for (size_t done = 0; ok && done < text.size();) {
    int n = platform::write(file, text.data() + done,
                            unsigned(std::min<size_t>(text.size() - done, size_t(1) << 20)));
    ok = n > 0;
    done += ok ? size_t(n) : 0;
  }
  return file >= 0 && platform::close(file) && ok;
}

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

bool keep_recording(const EntryNote& note, const std::string& recording) {
  namespace platform = pc::platform;
  std::string name = kept_name(note.entry);
  bool kept = write_whole(name, recording);
  if (!kept)
    std::fprintf(stderr, "tavo: the recording of the high score cannot be kept as %s\n",
                 name.c_str());
  std::string stale = kept_stale(note);
  // Opened first, so that a platform that keeps its files elsewhere (the page) has it here.
  int old = stale.empty() ? -1 : platform::open(stale.c_str(), platform::Open::read);
  if (old >= 0) {
    platform::close(old);
    if (!platform::remove(stale.c_str()))
      std::fprintf(stderr, "tavo: the recording %s cannot be removed\n", stale.c_str());
  }
  return kept;
}

void keep_in_files(const EntryNote& note, const std::string& recording) {
  keep_recording(note, recording);
  if (entry_recording_hook) entry_recording_hook(recording);
}

void (*entry_recording_hook)(const std::string& recording) = nullptr;

}  // namespace host
