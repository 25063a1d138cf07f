// The settings parser on any text: a damaged file says so and leaves the settings as they
// were; a file taken writes back to a text that reads to the same settings and writes the
// same again, keeping every line it could not take.
#include "run/settings.h"

#include <string>
#include <vector>

#include "check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  host::Settings settings;
  settings.view = host::View::tritanopia;
  settings.mode_w = 640;
  settings.mode_h = 480;
  const std::string before = host::format_settings(settings);
  std::vector<std::string> problems;
  if (!host::parse_settings(text, &settings, &problems)) {
    FUZZ_CHECK(host::format_settings(settings) == before);
    FUZZ_CHECK(!problems.empty() && problems.back().rfind("damaged: ", 0) == 0);
    return 0;
  }
  FUZZ_CHECK(problems.size() == settings.kept.size());
  const std::string written = host::format_settings(settings);
  host::Settings again;
  std::vector<std::string> again_problems;
  FUZZ_CHECK(host::parse_settings(written, &again, &again_problems));
  FUZZ_CHECK(host::format_settings(again) == written);
  return 0;
}
