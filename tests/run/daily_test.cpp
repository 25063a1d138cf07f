#include "run/daily.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "daily_doc.h"

namespace {

// The table of docs/daily.md is what the code gives.
TEST(DailyTest, BoardsOfDays) {
  std::istringstream in(daily_doc);
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    // A row of the table: "| YYYY-MM-DD | DAY | BOARD |".
    char date[11];
    long long number = 0;
    int board = 0;
    if (std::sscanf(line.c_str(), "| %10[0-9-] | %lld | %d |", date, &number, &board) != 3)
      continue;
    SCOPED_TRACE(line);
    ++rows;
    int64_t day = -1;
    ASSERT_TRUE(host::parse_date(date, &day));
    EXPECT_EQ(day, number);
    EXPECT_EQ(host::date_text(day), date);
    EXPECT_EQ(host::board_of_day(day), board);
  }
  EXPECT_GE(rows, 8);
}

// Every day of 400 years goes to its date and back, and the boards of neighbouring days
// are not neighbours.
TEST(DailyTest, DatesRoundTripAndBoardsSpread) {
  int64_t year;
  int month, day;
  host::date_of_day(0, &year, &month, &day);
  EXPECT_EQ(year * 10000 + month * 100 + day, 19700101);
  int near = 0;
  int16_t last = host::board_of_day(0);
  for (int64_t d = 1; d < 146097; ++d) {
    host::date_of_day(d, &year, &month, &day);
    ASSERT_EQ(host::day_of_date(year, month, day), d);
    int16_t board = host::board_of_day(d);
    ASSERT_GE(board, 0);
    ASSERT_LE(board, 9999);
    if (std::abs(board - last) <= 10) ++near;
    last = board;
  }
  EXPECT_LT(near, 146097 / 200);  // random boards are that close about 1 in 476
  // Far beyond 2038 and 9999 the arithmetic stays whole.
  EXPECT_EQ(host::day_of_date(292277026596, 12, 4), 106751991167300);
  EXPECT_EQ(host::date_text(host::day_of_date(12345, 6, 7)), "12345-06-07");
}

TEST(DailyTest, BadDatesAreRefused) {
  for (const char* text : {"", "2026-12-2", "2026-12-260", "2026/12/26", "2026-13-01", "2026-00-10",
                           "2026-02-29", "1900-02-29", "1969-12-31", "2026-12-32", "2026-04-31",
                           "20a6-12-26", " 2026-12-2", "+026-12-26"}) {
    int64_t day = 42;
    EXPECT_FALSE(host::parse_date(text, &day)) << text;
    EXPECT_EQ(day, 42);
  }
  int64_t day;
  EXPECT_TRUE(host::parse_date("2000-02-29", &day));
  EXPECT_EQ(host::board_of_day_caption(20813), "Board of the day 2026-12-26");
}

}  // namespace
