// The headless script parser on any text: a refused script names a line of the text and
// leaves the caller's commands as they were; a script taken prints back to a text that
// parses to the same commands, and that text prints the same again.
#include "host/headless/script.h"

#include <cstdio>
#include <string>

#include "check.h"

namespace {

bool same(const host::Command& a, const host::Command& b) {
  return a.kind == b.kind && a.ticks == b.ticks && a.code == b.code && a.dx == b.dx &&
         a.dy == b.dy && a.button == b.button && a.down == b.down && a.file == b.file;
}

bool same(const host::Script& a, const host::Script& b) {
  if (a.commands.size() != b.commands.size()) return false;
  for (size_t i = 0; i < a.commands.size(); i++)
    if (!same(a.commands[i], b.commands[i])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  host::Script script;
  script.commands.emplace_back(host::Command::wait, 0);
  script.commands.back().ticks = 12345;
  const host::Script before = script;
  std::string error;
  if (!host::parse_script(text, &script, &error)) {
    FUZZ_CHECK(same(script, before));
    int line = 0;
    FUZZ_CHECK(std::sscanf(error.c_str(), "line %d: ", &line) == 1 &&
               error.find(": ") != std::string::npos);
    int lines = 0;
    for (size_t i = 0; i < size; i++) lines += data[i] == '\n';
    FUZZ_CHECK(line >= 1 && line <= lines + 1);
    return 0;
  }
  int lines = 0;
  for (const host::Command& c : script.commands) {
    FUZZ_CHECK(c.line >= lines);
    lines = c.line;
  }

  std::string printed;
  FUZZ_CHECK(host::print_script(script, &printed));
  host::Script again;
  FUZZ_CHECK(host::parse_script(printed, &again, &error));
  FUZZ_CHECK(same(again, script));
  std::string printed_again;
  FUZZ_CHECK(host::print_script(again, &printed_again) && printed_again == printed);
  return 0;
}
