/*
 * Reads a whole file into memory up to a fixed bound, judges a proposed snapshot name, and
 * rewrites text so that a terminal shows its control bytes instead of obeying them. read_untrusted
 * passes the path through terminal_text before it goes into a message. snapshot_name_refused gives
 * its reason as text, and an empty result means the name is accepted. No state is kept between
 * calls.
 */
#include "run/untrusted.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "run/paths.h"

namespace host {

bool read_untrusted(const std::string& path, const char* what, std::string* text,
                    std::string* error) {
  std::error_code ec;
  const std::filesystem::path file = path_of(path);
  if (std::filesystem::is_directory(file, ec)) {
    *error = terminal_text(path) + " is a folder, not a " + what;
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  text->clear();
  uintmax_t size = std::filesystem::file_size(file, ec);
  if (!ec && size <= untrusted_max_bytes) text->reserve(size_t(size));  // no room doubled
  char chunk[65536];
  // The bytes received are counted, not the size asked for above, so a file that grows meanwhile
  // still stops at most one chunk past the bound. A file of exactly the bound takes one more read,
  // which gets nothing and sets eof, and is accepted.
  while (in && text->size() <= untrusted_max_bytes) {
    in.read(chunk, sizeof chunk);
    text->append(chunk, size_t(in.gcount()));
  }
  if (text->size() > untrusted_max_bytes) {
    *error = terminal_text(path) + ": not a " + what + ": it is larger than " +
             std::to_string(untrusted_max_bytes >> 20) + " MB";
    return false;
  }
  // The last short read sets the fail bit together with eof, so fail alone is no sign of an error.
  // A file that never opened has no eof and ends up here.
  if (in.bad() || !in.eof()) {
    *error = std::string("cannot read the ") + what + " " + terminal_text(path);
    return false;
  }
  return true;
}

std::string snapshot_name_refused(const std::string& name) {
  const std::string ending = ".png";
  if (name.empty() || name.size() > 64) return "not a name of 1 to 64 bytes";
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '_' && c != '-' && c != '.')
      return "not a plain name: only letters, digits, '_', '-' and '.'";
  if (name[0] == '.' || name[0] == '-') return "a name that begins with '.' or '-'";
  if (name.size() <= ending.size() || name.compare(name.size() - ending.size(), 4, ending) != 0)
    return "not a name ending in .png";
  std::string stem;
  // The stem ends at the first dot: "con.x.png" gives "con" and is refused, while "console.png"
  // passes.
  for (char c : name.substr(0, name.find('.'))) stem += char(std::tolower((unsigned char)c));
  for (const char* device : {"con", "prn", "aux", "nul", "clock$"})
    if (stem == device) return "a device name";
  if (stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) &&
      std::isdigit((unsigned char)stem[3]))
    return "a device name";
  return "";
}

namespace {

// The length of the UTF-8 sequence of one character at s[i] (not overlong, no surrogate),
// or 0 when the bytes there are not one.
size_t utf8_length(const std::string& s, size_t i) {
  // Past the end it gives 0, which no continuation range holds, so a sequence cut short is
  // refused.
  auto at = [&](size_t k) { return i + k < s.size() ? (unsigned char)s[i + k] : 0u; };
  unsigned c = at(0);
  size_t n = c >= 0xC2 && c <= 0xDF   ? 2
             : c >= 0xE0 && c <= 0xEF ? 3
             : c >= 0xF0 && c <= 0xF4 ? 4
                                      : 0;
  if (n == 0) return 0;
  // Only the second byte has special limits. ED A0 80 would be the surrogate U+D800; ED lowers the
  // upper limit to 9F, so A0 fails.
  unsigned low = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
  unsigned high = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
  if (at(1) < low || at(1) > high) return 0;
  for (size_t k = 2; k < n; ++k)
    if (at(k) < 0x80 || at(k) > 0xBF) return 0;
  return n;
}

}  // namespace

std::string terminal_text(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = (unsigned char)s[i];
    size_t n = c < 0x80 ? 1 : utf8_length(s, i);
    // A terminal takes U+0080 to U+009F (CSI, OSC...) for controls too, in UTF-8 or as a
    // lone byte: those and bytes that are no character are shown, not sent.
    bool control = n == 0 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F ||
                   (c == 0xC2 && (unsigned char)s[i + 1] <= 0x9F);
    // A byte that starts no character counts as one long; with 0 the loop would never advance.
    n = std::max<size_t>(n, 1);
    for (size_t k = 0; control && k < n; ++k) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", (unsigned char)s[i + k]);
      out += buf;
    }
    if (!control) out.append(s, i, n);
    i += n;
  }
  return out;
}

}  // namespace host
