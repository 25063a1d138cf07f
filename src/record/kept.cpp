// The recordings of the high-score entries in files, through the machine's platform: they
// lie where the score files lie, held and made whole as those are, on every host.
#include "record/kept.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "pc/little_endian.h"
#include "pc/platform.h"
#include "record/recording.h"

namespace host {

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

namespace {

namespace platform = pc::platform;

// The score file of entry's table, held as the program holds it (another copy may have it
// for a moment: tried for about as long as the program tries), or -1.
int hold_score_file(const EntryMade& entry) {
  char name[32];
  std::snprintf(name, sizeof name, "TAVO%02d%02d.SCO", entry.rows, entry.cols);
  for (int tries = 0; tries < 44; ++tries) {
    int file = platform::open(name, platform::Open::update);
    if (file >= 0 || platform::last_error() != platform::Error::held) return file;
    platform::sleep_ms(100);
  }
  return -1;
}

// The names of the recordings that the table of entry's speed and level keeps now, read
// from the held score file; false when it cannot be read whole.
bool kept_by_table(int file, const EntryMade& entry, std::set<std::string>* names) {
  constexpr int entry_size = 21, table_size = 9 * entry_size, file_size = 9 * table_size;
  uint8_t table[file_size];
  int got = 0, n;
  while (got < file_size && (n = platform::read(file, table + got, unsigned(file_size - got))) > 0)
    got += n;
  if (got != file_size || entry.speed < 0 || entry.speed > 2 || entry.level < 0 || entry.level > 2)
    return false;
  for (int r = 0; r < 9; ++r) {
    const uint8_t* e = table + (entry.level * 3 + entry.speed) * table_size + r * entry_size;
    EntryMade kept = entry;
    kept.name.assign(reinterpret_cast<const char*>(e), 10);
    kept.score = int32_t(pc::get_le32(e + 11));
    kept.blocks = int16_t(pc::get_le16(e + 15));
    kept.seconds = int16_t(pc::get_le16(e + 17));
    kept.board = int16_t(pc::get_le16(e + 19));
    names->insert(kept_name(kept));
  }
  return true;
}

// Removes the recordings of entry's table that the table no longer keeps: one whose entry
// fell off, whether by this entry or by another copy's, and one that a copy killed before
// its removal left.
void sweep_table(const EntryMade& entry, const std::set<std::string>& keep) {
  std::string prefix = kept_name(entry);
  prefix.resize(prefix.find('-', prefix.find('-', prefix.find('-') + 1) + 1) + 1);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
    std::string file = it->path().filename().string();
    if (file.compare(0, prefix.size(), prefix) != 0 || file.size() < 4 ||
        file.compare(file.size() - 4, 4, ".rec") != 0 || keep.count(file))
      continue;
    // Opened first, so that a platform that keeps its files elsewhere (the page) has it here.
    int old = platform::open(file.c_str(), platform::Open::read);
    if (old < 0) continue;  // another copy's, still being made under its own hold
    platform::close(old);
    if (!platform::remove(file.c_str()))
      std::fprintf(stderr, "tavo: the recording %s cannot be removed\n", file.c_str());
  }
}

}  // namespace

bool keep_recording(const EntryNote& note, const std::string& recording) {
  std::string name = kept_name(note.entry);
  // Under the score file's hold, as every copy keeps and removes recordings: a copy's sweep
  // never meets a recording whose table another copy has not written yet.
  int scores = hold_score_file(note.entry);
  bool kept = write_whole(name, recording);
  if (!kept)
    std::fprintf(stderr, "tavo: the recording of the high score cannot be kept as %s\n",
                 name.c_str());
  std::set<std::string> keep;
  if (scores >= 0 && kept_by_table(scores, note.entry, &keep)) sweep_table(note.entry, keep);
  if (scores >= 0) platform::close(scores);
  return kept;
}

void keep_in_files(const EntryNote& note, const std::string& recording) {
  keep_recording(note, recording);
  if (entry_recording_hook) entry_recording_hook(recording);
}

void (*entry_recording_hook)(const std::string& recording) = nullptr;

}  // namespace host
