#include "support/machine.h"

#include <stdexcept>

#include "host/headless/headless.h"

namespace test {
namespace {

// The headless host with the program's text kept in strings and console input from one.
class CaptureHost : public host::HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;

  void write_stdout(const char* s, size_t n) override { out.append(s, n); }
  void write_console(const char* s, size_t n) override { console.append(s, n); }

  int console_getch() override {
    if (in_pos >= in.size()) return -1;
    return static_cast<unsigned char>(in[in_pos++]);
  }

  int console_read_line(char* buf, int max) override {
    if (in_pos >= in.size()) return -1;
    int len = 0;
    while (in_pos < in.size()) {
      char c = in[in_pos++];
      if (c == '\n' || c == '\r') break;
      if (len < max) buf[len++] = c;
    }
    buf[len] = 0;
    out.append(buf, size_t(len));
    out += '\n';
    return len;
  }

  std::string out, console, in;
  size_t in_pos = 0;
};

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
