// The checker's result list: what it writes, and what it answers before, equals a list that keeps every
// line, whatever the size of its writes.
#include "run/streamed_list.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <vector>

#include "run/line_list.h"

namespace tarvelin {
namespace {

std::string contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  return text;
}

// Rows as the run writes them: a few lines, or a row line removed again with the line before it (good
// results only), then "." unless the last line is one already.
TEST(StreamedList, WritesWhatAListOfEveryLineHolds) {
  for (size_t chunk : {size_t{0}, size_t{1}, size_t{100}, StreamedList::kChunk}) {
    SCOPED_TRACE(chunk);
    std::mt19937 random(5);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    LineList all;
    {
      StreamedList streamed(file, chunk);
      for (int row = 0; row < 3000; ++row) {
        const bool dropped = random() % 3 == 0;
        const int lines = dropped ? 1 : 1 + static_cast<int>(random() % 5);
        for (int i = 0; i < lines; ++i) {
          // Lines of every length, the empty one and lines longer than the chunk among them.
          const std::string line(random() % 4 == 0 ? random() % 300 : random() % 20,
                                 static_cast<char>('a' + i));
          all.append(line);
          streamed.append(line);
        }
        if (dropped) {
          for (int i = 0; i < 2; ++i) {
            all.removeLast();
            streamed.removeLast();
          }
        }
        ASSERT_EQ(streamed.count(), all.count());
        ASSERT_EQ(streamed.last(), all.last());
        ASSERT_EQ(streamed.lastIs("."), all.lastIs("."));
        if (!all.lastIs(".")) {
          all.append(".");
          streamed.append(".");
        }
        ASSERT_TRUE(streamed.lastIs("."));
      }
      streamed.flush();
      EXPECT_EQ(streamed.count(), all.count());
      streamed.append("after the flush");
      all.append("after the flush");
    }
    std::string expected;
    for (const std::string& line : all.lines()) expected += line + "\n";
    EXPECT_EQ(contents(file), expected);
    std::fclose(file);
  }
}

// Every held line can go again, down to none, after lines written before them or not; without a stream the
// lines are only counted.
TEST(StreamedList, HeldLinesGoDownToNone) {
  for (size_t chunk : {size_t{0}, StreamedList::kChunk}) {
    SCOPED_TRACE(chunk);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    StreamedList list(file, chunk);
    for (const char* line : {"first", "2", "three", "4", "five"}) list.append(line);
    for (int i = 0; i < 4; ++i) list.removeLast();
    EXPECT_EQ(list.count(), 1);
    list.append("x");
    EXPECT_EQ(list.last(), "x");
    list.flush();
    EXPECT_EQ(contents(file), "first\nx\n");
    std::fclose(file);
  }
  StreamedList counted(nullptr);
  EXPECT_EQ(counted.count(), 0);
  for (int i = 0; i < 10; ++i) counted.append(std::to_string(i));
  counted.removeLast();
  EXPECT_EQ(counted.count(), 9);
  EXPECT_EQ(counted.last(), "8");
  counted.flush();
  EXPECT_EQ(counted.count(), 9);
}

// A stream that takes nothing: the first failing write, in the middle or at the final flush, is told once
// with its cause, and the list goes on answering from its lines.
TEST(StreamedList, TellsTheFirstFailedWriteOnce) {
  for (size_t chunk : {size_t{0}, StreamedList::kChunk}) {
    SCOPED_TRACE(chunk);
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::vector<int> errors;
    {
      StreamedList list(full, chunk, [&](int error) { errors.push_back(error); });
      for (int i = 0; i < 100000; ++i) list.append("line " + std::to_string(i));
      EXPECT_EQ(list.count(), 100000);
      EXPECT_EQ(list.last(), "line 99999");
      list.flush();
    }
    EXPECT_EQ(errors, std::vector<int>{ENOSPC});
    std::fclose(full);
  }
}

}  // namespace
}  // namespace tarvelin
