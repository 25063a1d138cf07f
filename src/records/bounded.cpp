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
#include <cstdio>
#include <new>

namespace records {
namespace {

// The sanitizers reserve terabytes of address space: under them the memory bound is left
// to the time bound.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool bound_address_space = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool bound_address_space = false;
#else
constexpr bool bound_address_space = true;
#endif
#else
constexpr bool bound_address_space = true;
#endif

void write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += size_t(n);
  }
}

[[noreturn]] void child(int fd, const std::function<std::string()>& work, const Bounds& bounds) {
  rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  rlim_t cpu = rlim_t(std::ceil(bounds.seconds)) + 1;
  rlimit cpu_limit{cpu, cpu + 1};
  setrlimit(RLIMIT_CPU, &cpu_limit);
  if (bound_address_space) {
    rlimit memory{bounds.memory_bytes, bounds.memory_bytes};
    setrlimit(RLIMIT_AS, &memory);
  }
  // "o" and what work returned, or "e" and why it failed.
  std::string reply;
  try {
    reply = "o" + work();
  } catch (const std::bad_alloc&) {
    reply = "eit needs more memory than a recording may";
  } catch (const std::exception& e) {
    reply = std::string("e") + e.what();
  } catch (...) {
    reply = "eit failed";
  }
  write_all(fd, reply);
  _exit(0);
}

}  // namespace

Outcome run_bounded(const std::function<std::string()>& work, const Bounds& bounds) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {false, "no pipe for the check"};
  std::fflush(nullptr);  // else the child's exit could write the parent's buffers again
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return {false, "no process for the check"};
  }
  if (pid == 0) {
    close(fds[0]);
    child(fds[1], work, bounds);
  }
  close(fds[1]);

  using clock = std::chrono::steady_clock;
  auto deadline = clock::now() + std::chrono::duration<double>(bounds.seconds);
  std::string reply;
  bool late = false, big = false;
  char buffer[65536];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
    if (left.count() <= 0) {
      late = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    int ready = poll(&p, 1, int(left.count()) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;  // the deadline is looked at again
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (reply.size() + size_t(n) > bounds.output_bytes + 1) {
      big = true;
      break;
    }
    reply.append(buffer, size_t(n));
  }
  close(fds[0]);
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
  if (reply.empty()) return {false, "the check ended without an answer"};
  if (reply[0] == 'e') return {false, reply.substr(1)};
  return {true, reply.substr(1)};
}

}  // namespace records
