/*
 * Reads, applies and writes the settings file. Loading passes a bounded read to a line parser that
 * works on a copy, so damage on one line leaves the caller's defaults whole, while a line with a
 * bad value or an unknown key is only set aside to be written back. Saving formats the complete
 * text and moves a finished temporary file over the old one. save_settings does not look at what
 * it replaces, so a caller must heed load_settings and settings_read_only before it saves.
 */
#include "run/settings.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <system_error>

#include "run/data_dir.h"
#include "run/numbers.h"
#include "run/paths.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace host {

namespace {

namespace fs = std::filesystem;

constexpr size_t settings_max_bytes = 64 * 1024;  // far more than the keys need

// Carriage returns go too, so a file with CRLF line ends reads like one with LF. A string of
// nothing else gives an empty one.
std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

bool whole(const std::string& s, int min, int max, int* out) {
  // Six characters hold the widest bound used here, -65535.
  if (s.empty() || s.size() > 6) return false;
  int64_t v;
  if (!parse_signed(loose_number(s), min, max, &v)) return false;
  *out = int(v);
  return true;
}

// "A<sep>B" of two whole numbers into *a and *b, which stay as they were when it is not.
bool pair(const std::string& s, char sep, int min, int max, int* a, int* b) {
  // The first separator splits, and both halves are trimmed: "800 x 600" gives 800 and 600.
  size_t at = s.find(sep);
  int x, y;
  if (at == std::string::npos || !whole(trim(s.substr(0, at)), min, max, &x) ||
      !whole(trim(s.substr(at + 1)), min, max, &y))
    return false;
  *a = x;
  *b = y;
  return true;
}

// "PWxPH:WxH ..." into *sizes, which stays as it was when it is not.
bool picture_sizes(const std::string& s, std::vector<Settings::PictureSize>* sizes) {
  std::vector<Settings::PictureSize> found;
  std::istringstream in(s);
  // White space separates the items, so none may have a space inside it; an empty value gives an
  // empty list.
  for (std::string item; in >> item;) {
    size_t colon = item.find(':');
    Settings::PictureSize p{};
    // A seventeenth item refuses the whole list, not just itself.
    if (found.size() == max_picture_sizes || colon == std::string::npos ||
        !pair(item.substr(0, colon), 'x', 1, 65535, &p.picture_w, &p.picture_h) ||
        !pair(item.substr(colon + 1), 'x', 1, 65535, &p.w, &p.h))
      return false;
    found.push_back(p);
  }
  *sizes = std::move(found);
  return true;
}

bool yes_no(const std::string& s, bool* out) {
  if (s != "yes" && s != "no") return false;
  *out = s == "yes";
  return true;
}

// One known key's value into *s; false when it is no good value for the key.
bool take(const std::string& key, const std::string& value, Settings* s, bool* known) {
  *known = true;
  if (key == "window-size") return pair(value, 'x', 1, 65535, &s->window_w, &s->window_h);
  // 0 x 0: not known
  if (key == "window-picture") return pair(value, 'x', 0, 65535, &s->picture_w, &s->picture_h);
  if (key == "window-position") return pair(value, ',', -65535, 65535, &s->window_x, &s->window_y);
  if (key == "window-sizes") return picture_sizes(value, &s->sizes);
  if (key == "fullscreen") return yes_no(value, &s->fullscreen);
  if (key == "pointer") {
    if (value != "relative" && value != "direct") return false;
    s->pointer = value;
    return true;
  }
  if (key == "view") return parse_view(value, &s->view);
  if (key == "pause-when-away") return yes_no(value, &s->pause_when_away);
  if (key == "view-snapshots") return yes_no(value, &s->view_snapshots);
  if (key == "scaling") return parse_scaling(value, &s->scaling);
  if (key == "name") {
    if (!value.empty() && !player_name_ok(value)) return false;
    s->name = value;
    return true;
  }
  if (key == "mode") {
    // "ask" is stored as 0 x 0, which no written size can be, since the lower bound here is 1.
    if (value != "ask") return pair(value, 'x', 1, 65535, &s->mode_w, &s->mode_h);
    s->mode_w = s->mode_h = 0;
    return true;
  }
  *known = false;
  // An unknown key is no failure: false is for bad values, and the caller tells the two apart by
  // *known.
  return true;
}

}  // namespace

bool parse_settings(const std::string& text, Settings* settings,
                    std::vector<std::string>* problems) {
  if (text.size() > settings_max_bytes) {
    problems->push_back("damaged: larger than a settings file can be");
    return false;
  }
  // Work on a copy, so that damage found on a late line does not leave the earlier keys applied.
  Settings s = *settings;
  // The kept lines come from this text alone; without this, parsing into settings already loaded
  // would double them.
  s.kept.clear();
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::string where = "line " + std::to_string(number) + ": ";
    // Unsigned, so that bytes from 0x80 up, as in UTF-8, are not negative and taken for control
    // characters.
    for (unsigned char c : line) {
      if (c < 0x20 && c != '\t' && c != '\r') {
        problems->push_back("damaged: " + where + "not text");
        return false;
      }
    }
    std::string t = trim(line);
    // Comments and blank lines are dropped, not kept: format_settings writes its own.
    if (t.empty() || t[0] == '#') continue;
    // The first = splits, so a value may hold more of them: "name = a=b" has the value "a=b".
    size_t eq = t.find('=');
    if (eq == std::string::npos) {
      problems->push_back("damaged: " + where + "no \"key = value\"");
      return false;
    }
    std::string key = trim(t.substr(0, eq)), value = trim(t.substr(eq + 1));
    bool known;
    // Where a key comes twice, the later good line wins.
    if (!take(key, value, &s, &known)) {
      problems->push_back(where + "bad value for " + key + ": the default is used");
      // Written back after the regular keys, so the next load reports this line again until the
      // player mends or deletes it.
      s.kept.push_back(t);
    } else if (!known) {
      problems->push_back(where + "unknown key " + key + ": not used");
      s.kept.push_back(t);
    }
  }
  *settings = std::move(s);
  return true;
}

std::string format_settings(const Settings& s) {
  std::ostringstream out;
  out << "# TAVO! settings of the window, kept between runs; options on the command line\n"
         "# win over them. Delete a line for its default.\n\n"
         "# The window's last size and place on the desktop, and the picture (mode) it showed:\n"
         "# the size is taken again for that picture, the place for any.\n";
  // Width 0 means that no window was kept. The keys are then left out, because window-size takes
  // no 0 when read back.
  if (s.window_w > 0) {
    out << "window-size = " << s.window_w << "x" << s.window_h << "\n"
        << "window-position = " << s.window_x << "," << s.window_y << "\n"
        << "window-picture = " << s.picture_w << "x" << s.picture_h << "\n";
  }
  if (!s.sizes.empty()) {
    out << "# Its size for each picture it showed (PICTURE:SIZE):\nwindow-sizes =";
    // Only the last 16 are written, since picture_sizes refuses a longer list: with 20 held, i
    // starts at 4.
    for (size_t i = s.sizes.size() - std::min(s.sizes.size(), max_picture_sizes);
         i < s.sizes.size(); ++i) {
      const Settings::PictureSize& p = s.sizes[i];
      out << " " << p.picture_w << "x" << p.picture_h << ":" << p.w << "x" << p.h;
    }
    out << "\n";
  }
  out << "# Start in fullscreen: yes or no.\n"
      << "fullscreen = " << (s.fullscreen ? "yes" : "no") << "\n"
      << "# The mouse: relative (the pointer taken by the window) or direct.\n"
      << "pointer = " << s.pointer << "\n"
      << "# Colours shown: normal, protanopia, deuteranopia, tritanopia or high-contrast.\n"
      << "view = " << view_name(s.view) << "\n"
      << "# Snapshots in those colours too: yes or no (no: the game's own).\n"
      << "view-snapshots = " << (s.view_snapshots ? "yes" : "no") << "\n"
      << "# The picture at whole multiples, every pixel the same size (whole), as large as\n"
      << "# fits (fill), or whole where that keeps 90% of the height (auto).\n"
      << "scaling = " << scaling_name(s.scaling) << "\n"
      << "# Stop the game's clock while the window is not in front: yes or no.\n"
      << "pause-when-away = " << (s.pause_when_away ? "yes" : "no") << "\n"
      << "# The video mode chosen in the /V dialogue (WIDTHxHEIGHT), or ask.\n"
      << "mode = ";
  if (s.mode_w > 0) {
    out << s.mode_w << "x" << s.mode_h << "\n";
  } else {
    out << "ask\n";
  }
  out << "# The name of a game on the board of the day that made no high-score entry, as the\n"
         "# records server lists it: up to 10 characters; empty: none.\n"
      << "name = " << s.name << "\n";
  if (!s.kept.empty()) out << "\n# Not taken by this version of the program:\n";
  for (const std::string& line : s.kept) out << line << "\n";
  return out.str();
}

std::string default_settings_file() {
#ifdef _WIN32
  // Beside the data directory, in the per-user application data folder.
  std::string dir = default_data_dir();
  return dir.empty() ? "" : utf8_of(path_of(dir) / "settings");
#else
  std::string dir = xdg_folder("XDG_CONFIG_HOME", ".config");
  // With no folder the result stays empty instead of becoming "/settings" at the root.
  return dir.empty() ? "" : dir + "/settings";
#endif
}

namespace {

// At most settings_max_bytes + 1 bytes of a regular file (a link is followed to one), so
// that a larger one is known for larger; nothing is waited for: a fifo, a device or a
// folder is refused at once. "" or why not.
std::string read_bounded(const std::string& file, std::string* text) {
  char buf[4096];
#ifdef _WIN32
  std::error_code ec;
  if (!fs::is_regular_file(path_of(file), ec)) return "is not a file; the defaults are used";
  FILE* f = open_file(file, "rb");
  if (!f) return "cannot be read; the defaults are used";
  size_t n;
  while (text->size() <= settings_max_bytes && (n = std::fread(buf, 1, sizeof buf, f)) > 0)
    text->append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
#else
  // O_NONBLOCK lets the open of a fifo without a writer return at once instead of waiting for one.
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "cannot be read; the defaults are used";
  struct stat sb;
  // The open descriptor is examined, not the name, so the file checked is the one read even if the
  // name is moved meanwhile.
  if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
    ::close(fd);
    return "is not a file; the defaults are used";
  }
  bool ok = true;
  // Ends at the end of the file or once the text is past the limit, which parse_settings then
  // reports as damage.
  while (ok && text->size() <= settings_max_bytes) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal came before any byte was read: try again.
    if (n < 0 && errno == EINTR) continue;
    ok = n >= 0;
    // Zero is the end of the file and leaves ok true; an error has just made it false.
    if (n <= 0) break;
    text->append(buf, size_t(n));
  }
  ::close(fd);
#endif
  return ok ? "" : "cannot be read; the defaults are used";
}

// What programs killed while writing the settings left: their temporary files, long
// older than any write takes (a live one is another program's, about to be moved).
void sweep_temporaries(const fs::path& path) {
  std::error_code ec;
  fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // Must match the names save_settings makes: for "settings" they start with "settings.new".
  const std::string prefix = path.filename().string() + ".new";
  auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // A code apart from the loop's ec: a file that vanishes during the sweep is passed over and
    // does not end it.
    std::error_code stat;
    auto written = fs::last_write_time(it->path(), stat);
    if (!stat && now - written > std::chrono::minutes(1)) fs::remove(it->path(), stat);
  }
}

}  // namespace

bool load_settings(const std::string& file, Settings* settings,
                   std::vector<std::string>* problems) {
  std::error_code ec;
  // A missing file is a success that leaves the defaults; when even that cannot be found out, ec
  // is set and the file counts as unreadable.
  if (!fs::exists(path_of(file), ec) && !ec) return true;
  std::string text;
  std::string why = ec ? "cannot be read; the defaults are used" : read_bounded(file, &text);
  std::vector<std::string> found;
  bool good = why.empty();
  if (!good) {
    found.push_back(why);
  } else if (!parse_settings(text, settings, &found)) {
    // parse_settings adds its damage message last before it returns false, so back() exists and is
    // that message.
    found.back() += "; the defaults are used, and the file is left as it is";
    good = false;
  }
  for (const std::string& p : found) problems->push_back(file + ": " + p);
  return good;
}

void apply_settings(const Settings& s, const std::vector<char*>& game_args, Options* o) {
  o->fullscreen = s.fullscreen;
  o->view = s.view;
  o->view_snapshots = s.view_snapshots;
  o->scaling = s.scaling;
  o->player_name = s.name;
  o->pause_when_away = s.pause_when_away;
  o->direct_pointer = s.pointer == "direct";
  // When /V asks again, the mode in *o stays as the caller set it.
  if (!asks_mode(game_args)) {
    o->mode_w = s.mode_w;
    o->mode_h = s.mode_h;
  }
}

bool asks_mode(const std::vector<char*>& game_args) {
  // Item 0 is passed over as the program's own name, which may be a path starting with a slash.
  for (size_t i = 1; i < game_args.size(); ++i) {
    const char* a = game_args[i];
    // Only the first two characters count, so "/v" and "/V2" both ask.
    if (a && a[0] == '/' && (a[1] == 'V' || a[1] == 'v')) return true;
  }
  return false;
}

bool settings_read_only(const std::string& file) {
  std::error_code ec;
  fs::file_status status = fs::status(path_of(file), ec);
  // A file that is missing or cannot be examined is not read-only, so a first save can create it.
  if (ec || !fs::is_regular_file(status)) return false;
  // On POSIX a rename needs the right to write the folder, not the file, so save_settings would
  // replace a protected file; this has to be asked first.
  return (status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

bool save_settings(const std::string& file, const Settings& settings, std::string* error) {
  std::error_code ec;
  fs::path path = path_of(file);
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  // A name of its own, so that two programs ending at once never write into one file.
  fs::path temporary = path;
  temporary += ".new" + std::to_string(std::random_device{}());
  std::string text = format_settings(settings);
  // Written and synced under a temporary name, then moved into place: the file is always
  // either the old one or the new one whole.
  if (FILE* f = open_file(utf8_of(temporary), "wb")) {
    // A short write or a failed flush, as on a full disk, counts as failure and keeps the old file
    // in place.
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
#ifndef _WIN32
    // After the flush, because fsync covers only what has left the stream's buffer; before the
    // rename, so that a crash does not leave the final name on unwritten data.
    ok = ok && fsync(fileno(f)) == 0;
#endif
    // fclose stands first so that the file is closed even when an earlier step failed.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) ec = std::make_error_code(std::errc::io_error);
  } else {
    ec = std::error_code(errno, std::generic_category());
  }
  if (!ec) fs::rename(temporary, path, ec);
  // Done after failed saves too. This call's own temporary file is too young to be swept, so a
  // failure removes it below.
  sweep_temporaries(path);
  if (ec) {
    // A separate code, so that the removal does not replace the error to be reported.
    std::error_code ignored;
    fs::remove(temporary, ignored);
    *error = "cannot write " + file + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace host
