/*
 * Runs a program in a child process under resource limits and talks to it over two pipes.
 * start_bounded() makes the pipes and forks, and the child's side sets the limits and execs.
 * run_bounded() builds on it: one poll loop feeds the input and collects the output until the
 * output ends, the deadline passes or the size cap is hit, then the child is reaped and its status
 * becomes an Outcome.
 */
#include "records/bounded.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>

namespace records {
namespace {

// The sanitizers reserve terabytes of address space: under them the memory bound is left
// to the time bound.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool bound_address_space = false;
#else
constexpr bool bound_address_space = true;
#endif

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void start(int in, int out, char* const* argv, const Bounds& bounds, bool bound_cpu,
                        const rlimit& cpu_limit) {
  dup2(in, 0);
  dup2(out, 1);
  // The copies at 0 and 1 do not carry O_CLOEXEC and survive the exec; every descriptor from 3 up
  // is closed here.
  close_range(3, ~0u, 0);
  rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  if (bound_cpu) setrlimit(RLIMIT_CPU, &cpu_limit);
  if (bound_address_space) {
    rlimit memory{bounds.memory_bytes, bounds.memory_bytes};
    setrlimit(RLIMIT_AS, &memory);
  }
  // Signals as a program starts with them, not as the server blocks or ignores them.
  signal(SIGPIPE, SIG_DFL);
  sigset_t unblocked;
  sigemptyset(&unblocked);
  sigprocmask(SIG_SETMASK, &unblocked, nullptr);
  execv(argv[0], argv);
  // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from the
  // parent.
  _exit(127);
}

}  // namespace

// On success the caller owns both descriptors and has to reap the pid.
pid_t start_bounded(char* const* argv, const Bounds& bounds, bool bound_cpu, int* to_child,
                    int* from_child, std::string* why) {
  int to[2], from[2];
  *why = "no pipe for the check";
  if (pipe2(to, O_CLOEXEC) != 0) return -1;
  if (pipe2(from, O_CLOEXEC) != 0) {
    close(to[0]);
    close(to[1]);
    return -1;
  }
  // With 10 seconds the soft limit is 11, where SIGXCPU comes, and the hard one 12, where SIGKILL
  // does.
  rlim_t cpu = rlim_t(std::ceil(bounds.seconds)) + 1;
  const rlimit cpu_limit{cpu, cpu + 1};
  pid_t pid = fork();
  if (pid == 0) start(to[0], from[1], argv, bounds, bound_cpu, cpu_limit);
  // The parent drops the child's ends: if it kept from[1], its reads would never see the end of
  // the output.
  close(to[0]);
  close(from[1]);
  if (pid < 0) {
    close(to[1]);
    close(from[0]);
    *why = "no process for the check";
    return -1;
  }
  *to_child = to[1];
  *from_child = from[0];
  return pid;
}

Outcome run_bounded(const std::vector<std::string>& args, const std::string& input,
                    const Bounds& bounds) {
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  int to[2], from[2];
  std::string why;
  pid_t pid = start_bounded(argv.data(), bounds, true, &to[1], &from[0], &why);
  if (pid < 0) return {false, why};
  // A blocking write to a full pipe would stop the loop from reading output and from looking at
  // the deadline.
  fcntl(to[1], F_SETFL, O_NONBLOCK);

  using clock = std::chrono::steady_clock;
  auto deadline = clock::now() + std::chrono::duration<double>(bounds.seconds);
  std::string output;
  size_t written = 0;
  int sink = to[1];
  if (input.empty()) {
    close(sink);
    sink = -1;
  }
  bool late = false, big = false;
  char buffer[65536];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
    if (left.count() <= 0) {
      late = true;
      break;
    }
    pollfd p[2] = {{from[0], POLLIN, 0}, {sink, POLLOUT, 0}};
    // The cast drops part of a millisecond: 5.7 left becomes 5, and waiting 6 wakes past the
    // deadline, not just before it.
    int ready = poll(p, sink >= 0 ? 2 : 1, int(left.count()) + 1);
    if (ready <= 0) continue;  // interrupted, or the deadline is looked at again
    if (sink >= 0 && (p[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(sink, input.data() + written, input.size() - written);
      if (n > 0) written += size_t(n);
      // An error other than these two ends only the feeding; the program's output and status still
      // decide the outcome.
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
        close(sink);
        sink = -1;
      }
    }
    if (p[0].revents & (POLLIN | POLLERR | POLLHUP)) {
      ssize_t n = read(from[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      if (output.size() + size_t(n) > bounds.output_bytes) {
        big = true;
        break;
      }
      output.append(buffer, size_t(n));
    }
  }
  if (sink >= 0) close(sink);
  close(from[0]);
  // Killed before the wait below, which would otherwise last as long as the program runs.
  if (late || big) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (late) return {false, "it takes longer than a recording may"};
  if (big) return {false, "it says more than a recording may"};
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    if (sig == SIGXCPU || sig == SIGKILL) return {false, "it takes longer than a recording may"};
    return {false, "the check crashed (signal " + std::to_string(sig) + ")"};
  }
  if (WEXITSTATUS(status) != 0) {
    // Without a newline, find gives npos and the whole output is the reason. A failed exec writes
    // nothing, so it reads "the check failed (status 127)".
    std::string why = output.substr(0, output.find('\n'));
    return {false, why.empty()
                       ? "the check failed (status " + std::to_string(WEXITSTATUS(status)) + ")"
                       : why};
  }
  return {true, output};
}

}  // namespace records
