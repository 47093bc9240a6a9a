/*
 * Feeds zeroPaddedDay dates in the compiler's form and checks that the blank before a one-digit
 * day becomes a zero while a two-digit day stays as written.
 */
#include "app/build_info.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(BuildDate, TheCompilersDayIsZeroPadded) {
  for (const auto& [written, shown] : std::initializer_list<std::pair<const char*, const char*>>{
           {"Jul  5 1995", "Jul 05 1995"},
           {"Jan  1 2000", "Jan 01 2000"},
           {"Sep  9 2031", "Sep 09 2031"},
           {"Feb 10 2001", "Feb 10 2001"},
           {"Dec 31 2026", "Dec 31 2026"},
       }) {
    EXPECT_EQ(zeroPaddedDay(written), shown) << written;
  }
}

}  // namespace
