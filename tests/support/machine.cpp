#include "support/machine.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "host/headless/headless.h"
#include "support/files.h"

namespace test {
namespace {

// The headless host with the program's text kept in strings and console input from one.
// Its delays move virtual time only: no other process holds a test's files.
class CaptureHost : public host::HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;

  void wait_real(unsigned) override {}

  void write_stdout(const char* s, size_t n) override { out.append(s, n); }
  void write_console(const char* s, size_t n) override { console.append(s, n); }

  int console_getch() override {
    if (in_pos >= in.size()) return -1;
    return static_cast<unsigned char>(in[in_pos++]);
  }

  std::string out, console, in;
  size_t in_pos = 0;
};

// The process's own empty working directory, removed when the process ends.
std::filesystem::path work_dir;

void leave_work_dir() {
  std::error_code ignored;
  std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
  std::filesystem::remove_all(work_dir, ignored);
}

void enter_work_dir() {
  if (!work_dir.empty()) return;
  work_dir = make_temp_dir("tavo-test");
  std::filesystem::current_path(work_dir);
  std::atexit(leave_work_dir);
}

}  // namespace

struct Machine::Impl {
  explicit Impl(host::Script script) : host(std::move(script), host::HeadlessOptions{}) {}
  CaptureHost host;
};

static host::Script parse(const std::string& text) {
  host::Script script;
  std::string error;
  if (!host::parse_script(text, &script, &error))
    throw std::invalid_argument("test::Machine script: " + error);
  return script;
}

Machine::Machine(pc::Config config, std::string script) : impl_(new Impl(parse(script))) {
  enter_work_dir();
  pc::boot(config, &impl_->host);
}

Machine::~Machine() {
  pc::teardown();
  delete impl_;
}

std::string Machine::stdout_text() const {
  return impl_->host.out;
}
std::string Machine::console_text() const {
  return impl_->host.console;
}
uint64_t Machine::ticks() const {
  return impl_->host.ticks();
}

void Machine::set_console_input(std::string text) {
  impl_->host.in = std::move(text);
  impl_->host.in_pos = 0;
}

}  // namespace test
