// The program in a real window on a virtual X server, typed at through XTEST.
#include <gtest/gtest.h>

#include "host/sdl/sdl_host.h"

// After the test framework: the X headers define macros such as None and Bool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/sdl/png_file.h"
#include "host/sdl/view.h"
#include "run/png.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool on_path(const std::string& tool) {
  std::istringstream path(getenv("PATH") ? getenv("PATH") : "");
  for (std::string dir; std::getline(path, dir, ':');) {
    if (access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// A child process, killed if still running at the end.
class Process {
 public:
  // env: "NAME=value" sets, "NAME" unsets. Output goes to out_file; keep_fd stays open.
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const fs::path& dir, const fs::path& out_file, int keep_fd = -1) {
    pid_ = fork();
    if (pid_ != 0) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // goes with the test, however the test ends
    for (const std::string& e : env) {
      size_t eq = e.find('=');
      if (eq == std::string::npos) {
        unsetenv(e.c_str());
      } else {
        setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
      }
    }
    if (chdir(dir.c_str()) != 0) _exit(126);
    int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    for (int fd = 3; fd < 256; ++fd) {
      if (fd != keep_fd) close(fd);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  ~Process() {
    if (pid_ > 0 && !done_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The exit status, or -1 when the process is still running after seconds.
  int wait(double seconds) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (!done_) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        done_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else if (Clock::now() > end) {
        return -1;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  bool done_ = false;
  int status_ = -1;
};

std::string slurp(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool eventually(const std::function<bool()>& condition, double seconds = 15) {
  auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

struct Rgb {
  int r, g, b;
};

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    tavo_ = fs::current_path() / "tavo";
    program_ = {tavo_.string()};
    // TAVO_WINDOW_PROGRAM: another command for the program (words separated by ';'), such
    // as tavo.exe under Wine, for the tests that start it without arguments.
    if (const char* other = getenv("TAVO_WINDOW_PROGRAM")) {
      program_.clear();
      std::istringstream words(other);
      for (std::string w; std::getline(words, w, ';');) program_.push_back(w);
    } else if (!fs::exists(tavo_)) {
      GTEST_SKIP() << "skipped: no tavo program in " << fs::current_path();
    }
    dir_ = fs::temp_directory_path() / ("tavo-window-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (image_) XDestroyImage(image_);
    if (display_) XCloseDisplay(display_);
    tavo_process_.reset();
    wm_.reset();
    xvfb_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // A virtual X server of 1024x768; false when it cannot be started.
  bool start_x() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    xvfb_ = std::make_unique<Process>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                 "1024x768x24", "-nolisten", "tcp"},
        std::vector<std::string>{}, dir_, dir_ / "xvfb.log", fds[1]);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    display_name_ = ":" + number;
    display_ = XOpenDisplay(display_name_.c_str());
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // a window may go away
    return display_ != nullptr;
  }

  // A window manager on the virtual X server (started by the first), as a desktop has;
  // false when there is none to start.
  bool start_wm() {
    if (!on_path("openbox")) return false;
    if (!display_ && !start_x()) return false;
    wm_ = std::make_unique<Process>(
        std::vector<std::string>{"openbox", "--sm-disable"},
        std::vector<std::string>{"DISPLAY=" + display_name_, "HOME=" + dir_.string()}, dir_,
        dir_ / "openbox.log");
    Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    return eventually([&] {
      Atom type;
      int format;
      unsigned long count = 0, left;
      unsigned char* data = nullptr;
      XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False, AnyPropertyType,
                         &type, &format, &count, &left, &data);
      if (data) XFree(data);
      return count > 0;
    });
  }

  // The window's inside on the screen: its place and size.
  sdlhost::Rect inside() {
    XWindowAttributes a;
    Window child;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(display_, window_, &a) ||
        !XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y,
                               &child))
      return {};
    return {x, y, a.width, a.height};
  }

  // The program on the virtual X server (started by the first), its window focused: by
  // default the program itself, started in dir_; env as for Process, on top of what X
  // needs.
  void start_program(std::vector<std::string> argv = {}, std::vector<std::string> env = {},
                     const fs::path& cwd = {}) {
    if (!display_) {
      ASSERT_TRUE(start_x()) << slurp(dir_ / "xvfb.log");
    }
    // Under the leak checker: the system's D-Bus library, which SDL loads, keeps a buffer.
    std::ofstream(dir_ / "leaks.supp") << "leak:libdbus-1.so\n";
    if (argv.empty()) argv = program_;
    // The settings file of a run of its own.
    env.insert(env.end(), {"DISPLAY=" + display_name_, "SDL_VIDEODRIVER=x11",
                           "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
                           "LSAN_OPTIONS=suppressions=" + (dir_ / "leaks.supp").string()});
    tavo_process_ =
        std::make_unique<Process>(argv, env, cwd.empty() ? dir_ : cwd, dir_ / "out.txt");
    std::string id = xdotool("search --sync --onlyvisible --name '^TAVO!( - .*)?$'");
    window_ = Window(std::strtoul(id.c_str(), nullptr, 10));
    ASSERT_NE(window_, 0u) << id << slurp(dir_ / "out.txt");
    xdotool("windowfocus --sync " + std::to_string(window_));
  }

  // Another window, which takes the focus.
  void focus_another_window() {
    Window other =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 100, 100, 0, 0, 0);
    XMapWindow(display_, other);
    XSync(display_, False);
    xdotool("windowfocus --sync " + std::to_string(other));
  }

  // Closes the window as a window manager does.
  void close_window() {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window_;
    e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window_, False, NoEventMask, &e);
    XFlush(display_);
  }

  // True while another client, the program, holds the pointer. SDL tries its own grab again
  // when it meets this short one.
  bool pointer_taken() {
    int r = XGrabPointer(display_, DefaultRootWindow(display_), False, 0, GrabModeAsync,
                         GrabModeAsync, None, None, CurrentTime);
    if (r == GrabSuccess) XUngrabPointer(display_, CurrentTime);
    XSync(display_, False);
    return r == AlreadyGrabbed;
  }

  // The window's title as the X server has it.
  std::string title() {
    char* name = nullptr;
    std::string t;
    if (XFetchName(display_, window_, &name) && name) t = name;
    if (name) XFree(name);
    return t;
  }

  // Every pixel of the window's last screenshot.
  std::vector<unsigned long> pixels() {
    std::vector<unsigned long> all;
    for (int y = 0; image_ && y < image_->height; ++y)
      for (int x = 0; x < image_->width; ++x) all.push_back(XGetPixel(image_, x, y));
    return all;
  }

  std::string xdotool(const std::string& args) {
    std::string cmd = "DISPLAY=" + display_name_ + " timeout 20 xdotool " + args + " 2>&1";
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
      char buf[256];
      while (fgets(buf, sizeof buf, f)) out += buf;
      pclose(f);
    }
    return out;
  }
  void key(const std::string& name) { xdotool("key " + name); }

  // The window's picture as the X server shows it; false while the window is not shown.
  bool screenshot() {
    XWindowAttributes a;
    Window child;
    int x, y;
    if (!XGetWindowAttributes(display_, window_, &a) || a.map_state != IsViewable ||
        !XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y,
                               &child)) {
      return false;
    }
    if (image_) XDestroyImage(image_);
    image_ = XGetImage(display_, DefaultRootWindow(display_), x, y, unsigned(a.width),
                       unsigned(a.height), AllPlanes, ZPixmap);
    place_ = sdlhost::picture_place(picture_, {a.width, a.height}, host::Scaling::automatic);
    return image_ != nullptr;
  }
  // The share of the window pixels showing picture pixels x..x+w-1, y..y+h-1 that have
  // colour c.
  double share(int x, int y, int w, int h, Rgb c) {
    if (!image_) return 0;
    int x0 = place_.x + x * place_.w / picture_.w, x1 = place_.x + (x + w) * place_.w / picture_.w;
    int y0 = place_.y + y * place_.h / picture_.h, y1 = place_.y + (y + h) * place_.h / picture_.h;
    int hits = 0, all = 0;
    for (int wy = y0; wy < y1; ++wy) {
      for (int wx = x0; wx < x1; ++wx, ++all) {
        unsigned long p = XGetPixel(image_, wx, wy);
        hits += int((p >> 16) & 255) == c.r && int((p >> 8) & 255) == c.g && int(p & 255) == c.b;
      }
    }
    return all ? double(hits) / all : 0;
  }

  double menu_button_red(int index) {
    return share(8, 8 + 20 * index, 17, 18, {162, 20, 20});  // a highlighted button's face
  }

  fs::path tavo_, dir_;
  std::vector<std::string> program_;  // the command that starts the program
  std::unique_ptr<Process> xvfb_, wm_, tavo_process_;
  std::string display_name_;
  Display* display_ = nullptr;
  Window window_ = 0;
  XImage* image_ = nullptr;
  sdlhost::Size picture_{320, 200};  // of the mode shown, for share()
  sdlhost::Rect place_;
};

TEST_F(WindowTest, WithoutADisplayTheProgramSaysSoAndEnds) {
  Process p({tavo_.string()}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, dir_,
            dir_ / "out.txt");
  EXPECT_EQ(p.wait(20), 2);
  EXPECT_NE(slurp(dir_ / "out.txt").find("--headless"), std::string::npos)
      << slurp(dir_ / "out.txt");
}

// SDL wakes its event wait with an event sent to its window; when the window is gone by
// the time the server takes it, the error that comes back must not end the program. The
// window host runs in a child, which ends without the leak check (SDL keeps buffers).
TEST_F(WindowTest, AnEventForAWindowAlreadyGoneDoesNotEndTheProgram) {
  if (!on_path("Xvfb")) GTEST_SKIP() << "skipped: needs Xvfb";
  ASSERT_TRUE(start_x()) << slurp(dir_ / "xvfb.log");
  pid_t pid = fork();
  if (pid == 0) {
    XSetErrorHandler(nullptr);  // Xlib's own: it ends the process with status 1
    setenv("DISPLAY", display_name_.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::string error;
    auto host = sdlhost::SdlHost::open({}, &error);
    Display* d = XOpenDisplay(display_name_.c_str());
    if (!host || !d) _exit(2);
    Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(d, gone);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = gone;
    e.xclient.format = 32;
    XSendEvent(d, gone, False, NoEventMask, &e);
    XSync(d, False);  // the error comes in here
    host.reset();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the X error ended it; 2: no window host";
}

TEST_F(WindowTest, RunsInARealWindowUntilItIsClosed) {
  if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "skipped: needs Xvfb and xdotool";
  ASSERT_NO_FATAL_FAILURE(start_program({tavo_.string(), "--record=closed.rec"}));

  EXPECT_TRUE(eventually([&] {
    return screenshot() && share(0, 0, 320, 200, {0, 0, 0}) < 0.5;
  })) << "a picture in the window";
  EXPECT_EQ(place_, (sdlhost::Rect{0, 0, 960, 720})) << "three times 320x240 fits 1024x768";

  key("Print");
  int w = 0, h = 0;
  EXPECT_TRUE(eventually([&] { return test::png_size(dir_ / "tavo0001.png", &w, &h); }));
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);

  close_window();
  EXPECT_EQ(tavo_process_->wait(20), 0) << slurp(dir_ / "out.txt");

  // Its recording ends there too, with the newline that the closed window wrote.
  fs::create_directories(dir_ / "replay");
  Process replay({tavo_.string(), "--headless", "--replay=../closed.rec"}, {}, dir_ / "replay",
                 dir_ / "replay.txt");
  EXPECT_EQ(replay.wait(60), 0);
  EXPECT_EQ(slurp(dir_ / "replay.txt"), "\n");
  EXPECT_EQ(slurp(dir_ / "replay" / "tavo0001.png"), slurp(dir_ / "tavo0001.png"));
}

TEST_F(WindowTest, KeysLeadFromTheTitleThroughTheMenu) {
  if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "skipped: needs Xvfb and xdotool";
  ASSERT_NO_FATAL_FAILURE(start_program());

  EXPECT_TRUE(eventually([&] {
    return screenshot() && share(16, 10, 288, 106, {0, 121, 0}) > 0.3;
  })) << "the title board's green box";

  key("space");  // any key: the menu, PLAY highlighted
  EXPECT_TRUE(eventually([&] {
    return screenshot() && menu_button_red(0) > 0.3 && menu_button_red(1) == 0;
  })) << "PLAY highlighted";
  EXPECT_GT(share(120, 60, 100, 100, {121, 121, 121}), 0.95) << "the grey of the game area";
  EXPECT_GT(share(243, 11, 68, 12, {0, 0, 0}), 0.7) << "the black inside of the score box";

  key("Down");
  EXPECT_TRUE(eventually([&] {
    return screenshot() && menu_button_red(0) == 0 && menu_button_red(1) > 0.3;
  })) << "QUIT highlighted";

  key("Return");  // QUIT
  EXPECT_EQ(tavo_process_->wait(20), 0) << slurp(dir_ / "out.txt");
}

// One mickey per pixel of pointer motion: with the menu's step of 40, 150 pixels down make
// four steps. The click that takes the pointer does not reach the menu, where it would
// start a game.
TEST_F(WindowTest, ThePointerMovesTheMenuOnceTaken) {
  if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "skipped: needs Xvfb and xdotool";
  ASSERT_NO_FATAL_FAILURE(start_program());
  key("space");
  ASSERT_TRUE(eventually([&] { return screenshot() && menu_button_red(0) > 0.3; }));

  std::string w = std::to_string(window_);
  xdotool("mousemove --window " + w + " 400 300 click 1");
  // Motion that comes before the program has taken the pointer is not counted.
  ASSERT_TRUE(eventually([&] { return pointer_taken(); })) << "the click takes the pointer";
  for (int i = 0; i < 6; ++i) xdotool("mousemove_relative -- 0 25");
  EXPECT_TRUE(eventually([&] {
    return screenshot() && menu_button_red(4) > 0.3 && menu_button_red(0) == 0;
  })) << "LEVEL highlighted";
  EXPECT_GT(share(120, 60, 100, 100, {121, 121, 121}), 0.95) << "still the menu";
}

// With --pointer=direct the pointer is never taken: a move over a menu button highlights
// it, a click on a button acts at once, and a click on a piece selects and turns exactly
// that piece: two clicks show it two ways, four bring it back.
TEST_F(WindowTest, DirectPointingClicksOnWhatItPointsAt) {
  if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "skipped: needs Xvfb and xdotool";
  ASSERT_NO_FATAL_FAILURE(start_program({tavo_.string(), "--pointer=direct"}));
  key("space");
  ASSERT_TRUE(eventually([&] { return screenshot() && menu_button_red(0) > 0.3; }));
  const std::string w = std::to_string(window_);
  // The window point of picture pixel (x, y).
  auto at = [&](int x, int y) {
    return std::to_string(place_.x + (2 * x + 1) * place_.w / (2 * picture_.w)) + " " +
           std::to_string(place_.y + (2 * y + 1) * place_.h / (2 * picture_.h));
  };
  xdotool("mousemove --window " + w + " " + at(40, 115));  // BOARD's caption
  EXPECT_TRUE(eventually([&] {
    return screenshot() && menu_button_red(5) > 0.3 && menu_button_red(0) == 0;
  })) << "BOARD highlighted";
  EXPECT_FALSE(pointer_taken());
  // Board 0011, then a click on PLAY starts the game at once.
  for (const char* k : {"b", "0", "0", "1", "1", "Return"}) key(k);
  xdotool("mousemove --window " + w + " " + at(12, 12) + " click 1");
  // Block (3, 8) of the 14-pixel grid from (8, 9), far from the fire in the left column.
  const int bx = 8 + 14 * 8, by = 9 + 14 * 3;
  ASSERT_TRUE(eventually([&] {
    return screenshot() && share(bx, by, 14, 14, {0, 121, 0}) > 0.2;
  })) << "the board";
  auto block_picture = [&] {
    std::vector<unsigned long> p;
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 14; ++x)
        p.push_back(XGetPixel(image_, place_.x + (2 * (bx + x) + 1) * place_.w / (2 * picture_.w),
                              place_.y + (2 * (by + y) + 1) * place_.h / (2 * picture_.h)));
    return p;
  };
  std::vector<std::vector<unsigned long>> shown;
  for (int click = 0; click < 4; ++click) {
    xdotool("mousemove --window " + w + " " + at(bx + 4 + click, by + 6) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(screenshot());
    shown.push_back(block_picture());
  }
  xdotool("mousemove --window " + w + " " + at(bx + 7, by + 7) + " click 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(screenshot());
  EXPECT_NE(shown[0], shown[1]) << "the second click turned the piece";
  EXPECT_EQ(block_picture(), shown[0]) << "four turns bring it back";
  EXPECT_FALSE(pointer_taken());
  key("p");
  key("m");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  key("q");
  EXPECT_EQ(tavo_process_->wait(20), 0) << slurp(dir_ / "out.txt");
}

// Text cells of the text screen: 8 x 14 pixels of its 640 x 350.
constexpr sdlhost::Size text_screen{640, 350};
constexpr Rgb text_grey{0xAA, 0xAA, 0xAA};

TEST_F(WindowTest, TheModeDialogueIsShownAndTypedInTheWindow) {
  if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "skipped: needs Xvfb and xdotool";
  ASSERT_NO_FATAL_FAILURE(start_program({tavo_.string(), "/V"}));
  picture_ = text_screen;
  auto cell_lit = [&](int row, int column) {
    return share(column * 8, row * 14, 8, 14, text_grey);
  };
  EXPECT_TRUE(eventually([&] { return screenshot() && cell_lit(13, 0) > 0.1; }))
      << "the prompt in row 13";
  EXPECT_EQ(place_, (sdlhost::Rect{0, 0, 640, 480})) << "640 x 350 at 4:3 fits 1024 x 768 once";
  EXPECT_GT(cell_lit(0, 0), 0.1) << "the C of Checking";
  EXPECT_GT(cell_lit(5, 0), 0.05) << "mode 3 is marked";
  EXPECT_EQ(cell_lit(4, 0), 0) << "mode 2 is not";
  EXPECT_EQ(share(0, 15 * 14, 640, 10 * 14, text_grey), 0) << "nothing below the prompt";

  key("2");
  EXPECT_TRUE(eventually([&] { return screenshot() && cell_lit(13, 26) > 0.05; }))
      << "the 2 echoed after the prompt";
  key("Return");
  picture_ = {640, 480};
  EXPECT_TRUE(eventually([&] {
    return screenshot() && share(0, 0, 640, 480, {0, 0, 0}) < 0.5;
  })) << "the game's picture";
  key("Print");
  int w = 0, h = 0;
  EXPECT_TRUE(eventually([&] { return test::png_size(dir_ / "tavo0001.png", &w, &h); }));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);

  close_window();
  EXPECT_EQ(tavo_process_->wait(20), 0) << slurp(dir_ / "out.txt");
}

// A start-up that fails before the graphics (no VGA) or after them (memory) leaves its
// message in the window until a key or a click; the terminal has it too.
class FailedStartTest : public WindowTest {
 protected:
  void expect_message_until_input(const std::vector<std::string>& options,
                                  const std::string& message, bool click) {
    std::vector<std::string> argv{tavo_.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    ASSERT_NO_FATAL_FAILURE(start_program(argv));
    picture_ = text_screen;
    // Row 1 is the message, row 3 "SORRY: Could not start TAVO!".
    EXPECT_TRUE(eventually([&] {
      return screenshot() && share(0, 14, 8 * 20, 14, text_grey) > 0.05 &&
             share(0, 3 * 14, 8 * 20, 14, text_grey) > 0.05;
    }));
    EXPECT_EQ(tavo_process_->wait(1.5), -1) << "still showing it";
    EXPECT_NE(slurp(dir_ / "out.txt").find(message), std::string::npos) << slurp(dir_ / "out.txt");
    if (click) {
      xdotool("mousemove --window " + std::to_string(window_) + " 300 200 click 1");
    } else {
      key("space");
    }
    EXPECT_EQ(tavo_process_->wait(20), 2) << slurp(dir_ / "out.txt");
  }
};

TEST_F(FailedStartTest, WithoutVgaTheMessageStaysUntilAKey) {
  if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "skipped: needs Xvfb and xdotool";
  // Recorded too: the recording passes the end of the run on to the window.
  expect_message_until_input({"--card=novga", "--record=novga.rec"},
                             "ERROR: VGA card not available", false);
}

TEST_F(FailedStartTest, AfterTheGraphicsTheMessageStaysUntilAClick) {
  if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "skipped: needs Xvfb and xdotool";
  expect_message_until_input({"--fail-alloc=13"},
                             "ERROR: Insufficient RAM for gameboard data pointers", true);
}

// Started as the desktop entry's Exec= line says, with the program on the PATH, the game
// keeps its score file in the data directory under HOME, not where it was started. The
// board and the turn that cuts the fire off after its first piece make a short game (and
// without the turn it still ends within seconds).
TEST_F(WindowTest, StartedAsTheDesktopEntrySaysItKeepsScoresInTheDataDirectory) {
  if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "skipped: needs Xvfb and xdotool";
  std::istringstream entry(slurp(TAVO_DESKTOP_ENTRY));
  std::vector<std::string> exec;
  for (std::string line; exec.empty() && std::getline(entry, line);) {
    if (line.rfind("Exec=", 0) != 0) continue;  // the first is the entry's own
    std::istringstream words(line.substr(5));
    for (std::string w; words >> w;) exec.push_back(w);
  }
  ASSERT_FALSE(exec.empty()) << "no Exec= line in " << TAVO_DESKTOP_ENTRY;
  ASSERT_EQ(exec[0], "tavo") << "the program by its name, found on the PATH";
  fs::path home = dir_ / "home", start = dir_ / "elsewhere";
  fs::create_directories(home);
  fs::create_directories(start);
  std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
  ASSERT_NO_FATAL_FAILURE(start_program(exec,
                                        {"PATH=" + tavo_.parent_path().string() + ":" + path,
                                         "HOME=" + home.string(), "XDG_DATA_HOME"},
                                        start));

  ASSERT_TRUE(eventually([&] {
    return screenshot() && share(16, 10, 288, 106, {0, 121, 0}) > 0.3;
  })) << "the title";
  key("space");
  ASSERT_TRUE(eventually([&] { return screenshot() && menu_button_red(0) > 0.3; }));
  xdotool("type 'b0524'");
  key("Return");
  xdotool("type 'ssp'");  // FAST, then play
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  key("Down");
  key("space");  // the straight piece below the first one turns across: the fire stops
  ASSERT_TRUE(eventually(
      [&] {
        return screenshot() && share(263, 179, 29, 7, {121, 0, 0}) > 0.2;
      },
      40))
      << "the fire out: the MENU button";
  key("m");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  xdotool("type ZOE");
  key("Return");

  fs::path scores = home / ".local/share/tavo/TAVO1316.SCO";
  EXPECT_TRUE(eventually([&] {
    return fs::exists(scores) && slurp(scores).find("ZOE") != std::string::npos;
  })) << "ZOE in "
      << scores << "\n"
      << slurp(dir_ / "out.txt");
  EXPECT_TRUE(fs::is_empty(start)) << "nothing where it was started";
  key("Return");  // the table back to the menu
  key("q");
  EXPECT_EQ(tavo_process_->wait(20), 0) << slurp(dir_ / "out.txt");
  std::error_code ec;
  EXPECT_EQ(fs::file_size(scores, ec), 1701u);
}

// A game played in the window in real time, keys and pointer, and recorded: replayed
// headless, it ends with the same game, the same picture at the table of high scores (the
// Print Screen of the window is taken again where it was taken) and the same score-file
// entry, which the replay checks without writing it.
TEST_F(WindowTest, AGamePlayedInTheWindowReplaysHeadless) {
  if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "skipped: needs Xvfb and xdotool";
  ASSERT_NO_FATAL_FAILURE(start_program({tavo_.string(), "--record=game.rec"}));
  ASSERT_TRUE(eventually([&] {
    return screenshot() && share(16, 10, 288, 106, {0, 121, 0}) > 0.3;
  })) << "the title";
  key("space");
  ASSERT_TRUE(eventually([&] { return screenshot() && menu_button_red(0) > 0.3; }));
  // FAST, board 0011 on BEGINNER: a fire of some 15 seconds.
  for (const char* k : {"s", "s", "b", "0", "0", "1", "1", "Return", "p"}) key(k);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  std::string w = std::to_string(window_);
  xdotool("mousemove --window " + w + " 400 300 click 1");
  ASSERT_TRUE(eventually([&] { return pointer_taken(); })) << "the click takes the pointer";
  for (int i = 0; i < 4; ++i) xdotool("mousemove_relative -- 20 15");
  for (const char* k : {"Right", "Down", "space", "Down", "space"}) key(k);
  // M leaves the finished game; the score file appears as the entry of a name begins.
  const fs::path scores = dir_ / "TAVO1316.SCO";
  ASSERT_TRUE(eventually(
      [&] {
        key("m");
        return fs::exists(scores);
      },
      90))
      << slurp(dir_ / "out.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (const char* k : {"BackSpace", "BackSpace", "BackSpace", "W", "I", "N", "Return"}) key(k);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  key("Print");
  ASSERT_TRUE(eventually([&] { return fs::exists(dir_ / "tavo0001.png"); }));
  key("Return");  // the table, then QUIT
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  key("q");
  ASSERT_EQ(tavo_process_->wait(20), 0) << slurp(dir_ / "out.txt");

  // The entry the window wrote: name, score, blocks, seconds, board.
  std::string file = slurp(scores);
  size_t at = file.find("WIN       ");
  ASSERT_NE(at, std::string::npos);
  auto le = [&](size_t off, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | uint8_t(file[at + off + size_t(i)]);
    return bytes == 2 ? int32_t(int16_t(v)) : int32_t(v);
  };
  std::ostringstream entry;
  entry << "game 1: score " << le(11, 4) << ", blocks " << le(15, 2) << ", seconds " << le(17, 2)
        << ", board " << std::setw(4) << std::setfill('0') << le(19, 2) << "\n";

  fs::create_directories(dir_ / "replay");
  Process replay({tavo_.string(), "--headless", "--replay=../game.rec"}, {}, dir_ / "replay",
                 dir_ / "replay.txt");
  ASSERT_EQ(replay.wait(60), 0) << slurp(dir_ / "replay.txt");
  std::string out = slurp(dir_ / "replay.txt");
  EXPECT_NE(out.find(entry.str()), std::string::npos) << out << "expected " << entry.str();
  EXPECT_EQ(slurp(dir_ / "replay" / "tavo0001.png"), slurp(dir_ / "tavo0001.png"));
  EXPECT_FALSE(fs::exists(dir_ / "replay" / "TAVO1316.SCO"));

  // The entry kept the recording of the game up to it, which verifies to that entry.
  fs::path kept;
  for (const auto& f : fs::directory_iterator(dir_))
    if (f.path().filename().string().rfind("TAVO1316-fast-beginner-", 0) == 0) kept = f.path();
  ASSERT_FALSE(kept.empty()) << "no recording kept for the entry";
  Process verify({tavo_.string(), "--verify=" + kept.string()}, {}, dir_ / "replay",
                 dir_ / "verify.txt");
  ASSERT_EQ(verify.wait(60), 0) << slurp(dir_ / "verify.txt");
  out = slurp(dir_ / "verify.txt");
  EXPECT_EQ(out.rfind(entry.str(), 0), 0u) << out;
  EXPECT_NE(out.find("entry 1: \"WIN       \", score " + std::to_string(le(11, 4))),
            std::string::npos)
      << out;

  // In a window too, as fast as it goes.
  fs::create_directories(dir_ / "shown");
  Process shown({tavo_.string(), "--replay=../game.rec", "--replay-speed=0"},
                {"DISPLAY=" + display_name_, "SDL_VIDEODRIVER=x11",
                 "LSAN_OPTIONS=suppressions=" + (dir_ / "leaks.supp").string()},
                dir_ / "shown", dir_ / "shown.txt");
  ASSERT_EQ(shown.wait(60), 0) << slurp(dir_ / "shown.txt");
  EXPECT_NE(slurp(dir_ / "shown.txt").find(entry.str()), std::string::npos);
  EXPECT_EQ(slurp(dir_ / "shown" / "tavo0001.png"), slurp(dir_ / "tavo0001.png"));
  std::string rec = slurp(dir_ / "game.rec");
  bool motion = false;  // a safe point with pointer motion: "i D ... mDX,DY"
  std::istringstream lines(rec);
  for (std::string l; std::getline(lines, l);)
    motion = motion || (l.rfind("i ", 0) == 0 && l.find(" m") != std::string::npos);
  EXPECT_TRUE(motion) << "pointer motion recorded";
  std::cerr << "recording of the window game: " << rec.size() << " bytes\n";
}

// The timer ticks a recording delivered between the snapshots from and to: how far the
// machine's clock moved between the two moments.
uint64_t recorded_ticks(const std::string& recording, const std::string& from,
                        const std::string& to) {
  std::istringstream lines(recording);
  uint64_t ticks = 0;
  bool counting = false;
  for (std::string l; std::getline(lines, l);) {
    if (l == "s " + from) counting = true;
    if (l == "s " + to) break;
    std::istringstream words(l);
    std::string kind;
    uint64_t a = 0, b = 0, c = 0;
    words >> kind;
    if (counting && kind == "i" && words >> a) ticks += a;
    if (counting && kind == "r" && words >> a >> b >> c) ticks += a * c;
  }
  return ticks;
}

// A game left in a window that lost the focus, or was minimised (without a window manager
// the test does the manager's part: the window is unmapped), keeps its clock still while
// away and goes on on return; the recording of the run replays exactly. Snapshots (Print)
// mark moments in the recording, so that it says how far the machine's clock moved
// between two of them: about 18 ticks a second while the window is there, none while away.
TEST_F(WindowTest, AGameLeftInAnUnfocusedOrMinimisedWindowKeepsItsClockStill) {
  if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "skipped: needs Xvfb and xdotool";
  ASSERT_NO_FATAL_FAILURE(start_program({tavo_.string(), "--record=away.rec"}));
  ASSERT_TRUE(eventually([&] {
    return screenshot() && share(16, 10, 288, 106, {0, 121, 0}) > 0.3;
  })) << "the title";
  key("space");
  ASSERT_TRUE(eventually([&] { return screenshot() && menu_button_red(0) > 0.3; }));
  key("p");  // a game at the slow speed
  int snapshots = 0;
  auto snapshot = [&] {  // the name of the snapshot taken
    std::string name = "tavo000" + std::to_string(++snapshots) + ".png";
    xdotool("key --window " + std::to_string(window_) + " Print");
    int w = 0, h = 0;
    EXPECT_TRUE(eventually([&] { return test::png_size(dir_ / name, &w, &h); }, 5)) << name;
    return name;
  };
  auto wait_ms = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  const std::string here_from = snapshot();
  wait_ms(500);
  const std::string here_to = snapshot();

  // Another window takes the focus.
  focus_another_window();
  // It says so: the title, the picture dimmed; a snapshot then is the game's own picture.
  EXPECT_TRUE(eventually([&] { return title() == "TAVO! - paused"; }, 5)) << title();
  ASSERT_TRUE(eventually(
      [&] {
        return screenshot() && share(0, 0, 320, 200, {0, 48, 0}) > 0.1;
      },
      5))
      << "the board's green dimmed";
  EXPECT_EQ(share(0, 0, 320, 200, {0, 121, 0}), 0) << "no board green at full strength";
  // A tick that fell due just before the host heard it was away comes with the next input;
  // a first snapshot takes it, so that the count runs from the second.
  snapshot();
  const std::string unfocused_from = snapshot();
  wait_ms(500);
  const std::string unfocused_to = snapshot();
  host::Picture picture;
  std::string error;
  ASSERT_TRUE(host::read_png((dir_ / unfocused_from).string(), &picture, &error)) << error;
  int board = 0, dimmed = 0;
  for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
    board += picture.rgb[i] == 0 && picture.rgb[i + 1] == 121 && picture.rgb[i + 2] == 0;
    dimmed += picture.rgb[i] == 0 && picture.rgb[i + 1] == 48 && picture.rgb[i + 2] == 0;
  }
  EXPECT_GT(board, 320 * 200 / 10);
  EXPECT_EQ(dimmed, 0);
  std::vector<unsigned long> away = pixels();
  xdotool("windowfocus --sync " + std::to_string(window_));
  EXPECT_TRUE(eventually([&] { return screenshot() && pixels() != away; }, 5))
      << "and goes on with the focus back";
  EXPECT_TRUE(eventually([&] { return title() == "TAVO!"; }, 5)) << title();

  // Minimised.
  xdotool("windowunmap --sync " + std::to_string(window_));
  EXPECT_TRUE(eventually([&] { return title() == "TAVO! - paused"; }, 5)) << title();
  snapshot();  // as above
  const std::string hidden_from = snapshot();
  wait_ms(500);
  const std::string hidden_to = snapshot();
  xdotool("windowmap --sync " + std::to_string(window_));
  xdotool("windowfocus --sync " + std::to_string(window_));
  EXPECT_TRUE(eventually([&] { return title() == "TAVO!"; }, 5)) << title();
  close_window();
  ASSERT_EQ(tavo_process_->wait(20), 0) << slurp(dir_ / "out.txt");

  const std::string rec = slurp(dir_ / "away.rec");
  uint64_t here = recorded_ticks(rec, here_from, here_to);
  EXPECT_GE(here, 5u) << "the clock runs while the window is there (half a second)";
  EXPECT_EQ(recorded_ticks(rec, unfocused_from, unfocused_to), 0u) << "without the focus";
  EXPECT_EQ(recorded_ticks(rec, hidden_from, hidden_to), 0u) << "minimised";
  std::cerr << "ticks in half a second: " << here << " with the window there\n";
  fs::create_directories(dir_ / "replay");
  Process replay({tavo_.string(), "--headless", "--replay=../away.rec"}, {}, dir_ / "replay",
                 dir_ / "replay.txt");
  EXPECT_EQ(replay.wait(60), 0) << slurp(dir_ / "replay.txt");
}

// The mode chosen in the dialogue answers it at the next starts, until the player asks
// for the dialogue again (/V, the desktop entry's second action); --mode answers it for one
// run. The window keeps its place and its size for the same picture.
TEST_F(WindowTest, TheModeChosenInTheDialogueIsRememberedAndModeAnswersIt) {
  if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "skipped: needs Xvfb and xdotool";
  const fs::path settings = dir_ / "config" / "tavo" / "settings";
  auto picture_size = [&](const std::vector<std::string>& args, const std::string& typed) {
    std::vector<std::string> argv{tavo_.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    fs::remove(dir_ / "tavo0001.png");
    start_program(argv);
    if (!typed.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      xdotool("type " + typed);
      key("Return");
    }
    picture_ = {1, 1};
    EXPECT_TRUE(eventually([&] { return screenshot() && share(0, 0, 1, 1, {0, 0, 0}) < 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    key("Print");
    int w = 0, h = 0;
    EXPECT_TRUE(eventually([&] { return test::png_size(dir_ / "tavo0001.png", &w, &h); }));
    EXPECT_TRUE(eventually([&] { return title() == "TAVO! - picture saved as tavo0001.png"; }))
        << title();
    close_window();
    EXPECT_EQ(tavo_process_->wait(20), 0) << slurp(dir_ / "out.txt");
    return std::to_string(w) + "x" + std::to_string(h);
  };
  EXPECT_EQ(picture_size({"/V"}, "3"), "800x600") << "chosen in the dialogue";
  EXPECT_NE(slurp(settings).find("\nmode = 800x600\n"), std::string::npos) << slurp(settings);
  EXPECT_EQ(picture_size({}, ""), "800x600") << "remembered";
  EXPECT_EQ(picture_size({"--mode=1024x768"}, ""), "1024x768");
  EXPECT_NE(slurp(settings).find("\nmode = 800x600\n"), std::string::npos) << "kept";
  EXPECT_NE(slurp(settings).find("\nwindow-size = 1024x768\n"), std::string::npos)
      << "the window fitted to the mode: 1024 x 768 fits the screen once";
  EXPECT_NE(slurp(settings).find("\nwindow-picture = 1024x768\n"), std::string::npos);
  EXPECT_EQ(picture_size({"/V"}, "0"), "320x200") << "asked again";
  EXPECT_NE(slurp(settings).find("\nwindow-size = 960x720\n"), std::string::npos)
      << "the text screen fitted anew, then the game's 320 x 200: " << slurp(settings);
  EXPECT_NE(slurp(settings).find("\nmode = ask\n"), std::string::npos) << slurp(settings);
}

// A damaged settings file: the program says so, in the title too, starts with the
// defaults and leaves the file as it was; a file with a bad line is written again with
// that line kept; a read-only one is left as it is.
TEST_F(WindowTest, ADamagedSettingsFileGivesAMessageAndIsLeftAlone) {
  if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "skipped: needs Xvfb and xdotool";
  const fs::path settings = dir_ / "config" / "tavo" / "settings";
  fs::create_directories(settings.parent_path());
  const std::string damaged = "view = deuteranopia\n\x01\x02 no line\n";
  std::ofstream(settings, std::ios::binary) << damaged;
  ASSERT_NO_FATAL_FAILURE(start_program());
  EXPECT_TRUE(eventually([&] {
    return screenshot() && share(16, 10, 288, 106, {0, 121, 0}) > 0.3;
  })) << "the title in the game's own colours: the file's view is not taken";
  EXPECT_EQ(title(), "TAVO! - settings damaged: defaults used") << "where the player sees it";
  close_window();
  EXPECT_EQ(tavo_process_->wait(20), 0);
  EXPECT_NE(slurp(dir_ / "out.txt").find(settings.string() + ": damaged: line 2: not text"),
            std::string::npos)
      << slurp(dir_ / "out.txt");
  EXPECT_EQ(slurp(settings), damaged);

  std::ofstream(settings, std::ios::binary) << "fullscreen = maybe\n";
  ASSERT_NO_FATAL_FAILURE(start_program());
  close_window();
  EXPECT_EQ(tavo_process_->wait(20), 0);
  EXPECT_NE(slurp(dir_ / "out.txt").find("line 1: bad value for fullscreen"), std::string::npos);
  std::string rewritten = slurp(settings);
  EXPECT_NE(rewritten.find("\nfullscreen = no\n"), std::string::npos) << rewritten;
  EXPECT_NE(rewritten.find("\nfullscreen = maybe\n"), std::string::npos) << "kept";

  // Made read-only by the player: never replaced, and the player is told once.
  const std::string kept = "view = deuteranopia\n";
  std::ofstream(settings, std::ios::binary) << kept;
  fs::permissions(settings, fs::perms::owner_read);
  ASSERT_NO_FATAL_FAILURE(start_program());
  EXPECT_TRUE(eventually([&] { return title() == "TAVO! - settings read-only: changes not kept"; }))
      << title();
  key("ctrl+shift+v");  // a change the run would keep
  EXPECT_TRUE(eventually([&] { return title() == "TAVO! - colours: tritanopia"; })) << title();
  close_window();
  EXPECT_EQ(tavo_process_->wait(20), 0);
  std::string out = slurp(dir_ / "out.txt");
  const std::string told = settings.string() + ": read-only: the changes of this run are not kept";
  size_t said = out.find(told);
  EXPECT_NE(said, std::string::npos) << out;
  EXPECT_EQ(out.find("read-only", said + told.size()), std::string::npos) << "once: " << out;
  EXPECT_EQ(slurp(settings), kept);
  EXPECT_EQ(fs::status(settings).permissions(), fs::perms::owner_read);
}

// Under a window manager, which puts frames around windows: ten starts leave the window
// where it was put, a size is kept for each mode, another window in front pauses the game
// visibly, and a mode changed in the dialogue is shown centred as the window was.
TEST_F(WindowTest, UnderAWindowManagerTheWindowStaysPutKeepsSizesAndCentres) {
  if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "skipped: needs Xvfb and xdotool";
  if (!start_wm()) GTEST_SKIP() << "skipped: needs openbox";
  const fs::path settings = dir_ / "config" / "tavo" / "settings";
  fs::create_directories(settings.parent_path());
  std::ofstream(settings) << "window-size = 640x480\nwindow-position = 200,150\n"
                             "window-picture = 320x200\n";
  for (int start = 0; start < 10; ++start) {
    SCOPED_TRACE(start);
    ASSERT_NO_FATAL_FAILURE(start_program());
    EXPECT_TRUE(eventually([&] { return screenshot() && inside().w == 640; })) << inside().w;
    sdlhost::Rect at = inside();
    EXPECT_EQ(at.x, 200);
    EXPECT_EQ(at.y, 150);
    close_window();
    ASSERT_EQ(tavo_process_->wait(20), 0) << slurp(dir_ / "out.txt");
    EXPECT_NE(slurp(settings).find("\nwindow-position = 200,150\n"), std::string::npos)
        << slurp(settings);
  }

  // A size for each mode: 640 x 480 remembered, its window made 900 x 675, at the next start
  // is 900 x 675 again, though QUIT ended the run on the text screen.
  std::ofstream(settings) << "mode = 640x480\n";
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    ASSERT_NO_FATAL_FAILURE(start_program());
    if (start == 0) {
      EXPECT_TRUE(eventually([&] { return inside().w == 640; })) << inside().w;
      xdotool("windowsize --sync " + std::to_string(window_) + " 900 675");
    }
    EXPECT_TRUE(eventually([&] { return inside().w == 900 && inside().h == 675; }, 5))
        << inside().w << "x" << inside().h;
    key("x");  // the menu, and QUIT
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    key("q");
    ASSERT_EQ(tavo_process_->wait(20), 0) << slurp(dir_ / "out.txt");
    EXPECT_NE(slurp(settings).find(" 640x480:900x675"), std::string::npos) << slurp(settings);
  }

  // Another window in front: the title says paused, the picture is dimmed, and a snapshot
  // taken meanwhile is the game's own picture.
  fs::remove(settings);
  ASSERT_NO_FATAL_FAILURE(start_program());
  ASSERT_TRUE(eventually([&] {
    return screenshot() && share(16, 10, 288, 106, {0, 121, 0}) > 0.3;
  }));
  focus_another_window();
  EXPECT_TRUE(eventually([&] { return title() == "TAVO! - paused"; }, 5)) << title();
  EXPECT_TRUE(eventually(
      [&] {
        return screenshot() && share(16, 10, 288, 106, {0, 48, 0}) > 0.3;
      },
      5))
      << "the board dimmed";
  xdotool("key --window " + std::to_string(window_) + " Print");
  ASSERT_TRUE(eventually([&] { return fs::exists(dir_ / "tavo0001.png"); }, 5));
  host::Picture snapshot;
  std::string error;
  EXPECT_TRUE(eventually(
      [&] {
        return host::read_png((dir_ / "tavo0001.png").string(), &snapshot, &error) &&
               snapshot.rgb.size() > 3 * (12 * 320 + 18) + 2 &&
               snapshot.rgb[3 * (12 * 320 + 18) + 1] == 121;
      },
      5))
      << "the game's own green in the snapshot";
  xdotool("windowactivate --sync " + std::to_string(window_));
  EXPECT_TRUE(eventually([&] { return title() == "TAVO!"; }, 5)) << title();
  close_window();
  EXPECT_EQ(tavo_process_->wait(20), 0);
  fs::remove(dir_ / "tavo0001.png");

  // The text screen's dialogue shown centred, then 800 x 600: centred too.
  fs::remove(settings);
  ASSERT_NO_FATAL_FAILURE(start_program({tavo_.string(), "/V"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  xdotool("type 3");
  key("Return");
  EXPECT_TRUE(eventually(
      [&] {
        sdlhost::Rect r = inside();
        return r.w == 800 && std::abs(r.x + r.w / 2 - 512) <= 2;
      },
      5))
      << inside().w;
  sdlhost::Rect at = inside();
  EXPECT_LE(std::abs(at.x + at.w / 2 - 512), 2) << at.x;
  EXPECT_LE(std::abs(at.y + at.h / 2 - 384), 20) << at.y << ", a frame's title bar above";
  close_window();
  EXPECT_EQ(tavo_process_->wait(20), 0);
}

// The window carries the game's icon, 64 x 64.
TEST_F(WindowTest, TheWindowHasTheGamesIcon) {
  if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "skipped: needs Xvfb and xdotool";
  ASSERT_NO_FATAL_FAILURE(start_program());
  Atom type;
  int format;
  unsigned long count = 0, left;
  unsigned char* data = nullptr;
  XGetWindowProperty(display_, window_, XInternAtom(display_, "_NET_WM_ICON", False), 0, 2, False,
                     AnyPropertyType, &type, &format, &count, &left, &data);
  ASSERT_EQ(count, 2u);
  const long* words = reinterpret_cast<const long*>(data);
  EXPECT_EQ(words[0], 64);
  EXPECT_EQ(words[1], 64);
  EXPECT_EQ(left, 64u * 64u * 4) << "the pixels follow, in bytes of 32-bit items";
  XFree(data);
  close_window();
  EXPECT_EQ(tavo_process_->wait(20), 0);
}

}  // namespace
