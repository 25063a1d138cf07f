#include "run/pckeys.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string_view>

namespace {

// A row written twice, or a name given to two keys, would make a host's lookup pick one of
// them and lose the other without a word.
TEST(NamedKeys, EachNameAndUsageIsOnceAndEachKeyOnceButTheIsoKey) {
  std::set<std::string_view> codes, scripts;
  std::set<int> usages;
  std::map<host::PcKey, int> rows_of;
  for (const host::NamedKey& k : host::named_keys()) {
    SCOPED_TRACE(k.usage);
    EXPECT_NE(k.key, host::key_none);
    EXPECT_TRUE(usages.insert(k.usage).second);
    if (!k.code.empty()) {
      EXPECT_TRUE(codes.insert(k.code).second) << k.code;
    }
    if (!k.script.empty()) {
      EXPECT_TRUE(scripts.insert(k.script).second) << k.script;
    }
    rows_of[k.key]++;
  }
  for (auto [key, rows] : rows_of) EXPECT_EQ(rows, key == 0x2B ? 2 : 1) << std::hex << key;
  EXPECT_EQ(host::named_by_code("Backslash")->key, 0x2B);
  EXPECT_EQ(host::named_by_code(""), nullptr);  // the ISO key's row has no code
  EXPECT_EQ(host::named_by_script(""), nullptr);
}

}  // namespace
