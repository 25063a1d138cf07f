// tavo-records-check: checks recordings for the records server, in a program of its own
// under bounds, without the server's libraries. With --serve it stays warm and checks one
// recording after another; with the bound on a recording's size, the one on its standard
// input.
#include <openssl/evp.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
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

// The answer for a recording (JSON: the entries, or the error); false, with the reason, when
// it needs more memory than the program is given.
bool check(const std::string& recording, size_t max_bytes, std::string* out) {
  try {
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
    *out = answer.dump(-1, ' ', true, json::error_handler_t::replace);
    return true;
  } catch (const std::bad_alloc&) {
    *out = "it needs more memory than a recording may\n";
    return false;
  }
}

// The recording on standard input, the answer on standard output; status 1 when it needs
// more memory than it is given.
int check_recording(size_t max_bytes) {
  std::string recording, answer;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0 && recording.size() <= max_bytes)
    recording.append(buffer, n);
  bool checked = check(recording, max_bytes, &answer);
  std::cout << answer << std::flush;
  return checked ? 0 : 1;
}

// Reads n bytes of fd 0; false at its end.
bool read_exactly(char* p, size_t n) {
  while (n > 0) {
    ssize_t got = read(0, p, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= size_t(got);
  }
  return true;
}

bool write_all(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    ssize_t n = write(1, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += size_t(n);
  }
  return true;
}

// The warm checker: one request after another on standard input ("MAX_BYTES LENGTH\n" and
// the recording), each answered on standard output ("DONE LENGTH\n" and the answer, or why
// there is none). Its starter bounds its time and memory and starts it afresh after a few
// checks; it ends at the end of its input, and after running out of memory.
int serve() {
  signal(SIGPIPE, SIG_IGN);
  for (;;) {
    std::string head;
    char c;
    while (head.size() < 100 && read_exactly(&c, 1) && c != '\n') head += c;
    unsigned long long max_bytes = 0, length = 0;
    if (std::sscanf(head.c_str(), "%llu %llu", &max_bytes, &length) != 2 || length > max_bytes + 1)
      return head.empty() ? 0 : 64;
    std::string recording(length, '\0'), answer;
    if (!read_exactly(recording.data(), length)) return 64;
    bool checked = check(recording, size_t(max_bytes), &answer);
    if (!write_all(std::string(checked ? "1 " : "0 ") + std::to_string(answer.size()) + "\n" +
                   answer) ||
        !checked)
      return 0;
  }
}

}  // namespace

// tavo-records-check MAX_BYTES < RECORDING, or tavo-records-check --serve
int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--serve") return serve();
  if (argc != 2) {
    std::fputs("usage: tavo-records-check MAX_BYTES < RECORDING | --serve\n", stderr);
    return 64;
  }
  return check_recording(std::strtoull(argv[1], nullptr, 10));
}
