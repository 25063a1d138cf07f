// tavo-records-check: checks one recording for the records server, which starts it afresh
// for each submission under its bounds. A program of its own, without the server's
// libraries, so that it starts in a few milliseconds.
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <nlohmann/json.hpp>
#include <string>

#include "app/game.h"
#include "record/verify.h"

namespace {

using nlohmann::json;

// A game's identity: the SHA-256 of its course, in hex.
std::string identity(const std::string& course) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(course.data(), course.size(), digest, &size, EVP_sha256(), nullptr);
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < size; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

// The little-endian 16-bit number at bytes at and at + 1 of s.
int le16(const std::string& s, size_t at) {
  return int16_t(uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8));
}

// The recording on standard input, the answer on standard output (JSON: the entries, or
// the error); status 1 when it needs more memory than it is given.
int check_recording(size_t max_bytes) {
  try {
    std::string recording;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0 && recording.size() <= max_bytes)
      recording.append(buffer, n);
    host::VerifyLimits caps;
    caps.max_bytes = max_bytes;
    host::Verification v = host::verify_recording(recording, caps, game_entry);
    json answer;
    if (v.verified() && v.courses.size() != v.entries.size()) {
      answer["error"] = "an entry was made by no game";
    } else if (v.verified()) {
      answer["entries"] = json::array();
      for (size_t i = 0; i < v.entries.size(); ++i) {
        const host::EntryMade& e = v.entries[i];
        answer["entries"].push_back({e.name, e.score, e.blocks, e.seconds, e.board, e.cols, e.rows,
                                     e.speed, e.level, identity(v.courses[i])});
      }
      // Each game played to its end, as an entry without a name; its size from its course.
      answer["games"] = json::array();
      for (size_t i = 0; i < v.games.size() && i < v.game_courses.size(); ++i) {
        const host::GameEnd& g = v.games[i];
        const std::string& course = v.game_courses[i];
        if (g.result > 0 && course.size() >= 4)
          answer["games"].push_back({"", g.score, g.blocks, g.seconds, g.board, le16(course, 0),
                                     le16(course, 2), g.speed, g.level, identity(course)});
      }
    } else {
      answer["error"] = v.error;
    }
    std::cout << answer.dump(-1, ' ', true, json::error_handler_t::replace) << std::flush;
    return 0;
  } catch (const std::bad_alloc&) {
    std::cout << "it needs more memory than a recording may\n" << std::flush;
    return 1;
  }
}

}  // namespace

// tavo-records-check MAX_BYTES < RECORDING
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: tavo-records-check MAX_BYTES < RECORDING\n", stderr);
    return 64;
  }
  return check_recording(std::strtoull(argv[1], nullptr, 10));
}
