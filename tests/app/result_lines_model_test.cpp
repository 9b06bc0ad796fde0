// The result list's storage in blocks: lines that fill a block, start the next one or need one of their own,
// removed across blocks and cleared, read back as they were stored.
#include "app/result_lines_model.h"

#include <gtest/gtest.h>

#include <QSize>
#include <random>
#include <string>
#include <vector>

namespace tarvelin {
namespace {

constexpr size_t kBlock = 8;

// The model's lines, read one by one and joined, against the lines it should hold.
void expectLines(const ResultLinesModel& model, const std::vector<std::string>& expected) {
  ASSERT_EQ(model.count(), static_cast<int>(expected.size()));
  std::string joined;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(model.line(static_cast<int>(i)), expected[i]) << "line " << i;
    joined += (i > 0 ? "\r" : "") + expected[i];
  }
  EXPECT_EQ(model.joined('\r').toStdString(), joined);
}

TEST(ResultLinesModel, LinesAtTheEdgesOfBlocks) {
  ResultLinesModel model(nullptr, kBlock);
  std::vector<std::string> lines;
  auto append = [&](const std::string& line) {
    model.append(line);
    lines.push_back(line);
  };
  auto removeLast = [&] {
    model.removeLast();
    lines.pop_back();
  };
  append("abc");
  append("defgh");  // fills the first block to its last byte
  append("");       // an empty line still fits in the full block
  append("ij");     // starts the second block
  expectLines(model, lines);

  append("0123456789abcdef");  // longer than a block: a block of its own
  append("k");                 // and the line after it gets a new block
  expectLines(model, lines);

  removeLast();  // the block of "k" goes
  removeLast();  // and the long line's
  expectLines(model, lines);
  append("lmnopq");  // fits in the second block after "ij"
  append("rs");      // does not: a new block, the one emptied before
  expectLines(model, lines);

  removeLast();
  removeLast();
  removeLast();  // "ij": back to the full first block with its empty line
  expectLines(model, lines);
  append("tu");
  expectLines(model, lines);

  // Down to nothing and up again; a removal from an empty list does nothing.
  while (!lines.empty()) removeLast();
  model.removeLast();
  expectLines(model, lines);
  EXPECT_TRUE(model.joined('\r').isEmpty());
  append("vw");
  append(std::string(3 * kBlock, 'x'));
  expectLines(model, lines);
}

TEST(ResultLinesModel, ClearForgetsLinesAndShownRows) {
  ResultLinesModel model(nullptr, kBlock);
  for (const std::string& line : {std::string("first"), std::string("second"), std::string(20, 'y')})
    model.append(line);
  model.publish();
  EXPECT_EQ(model.rowCount(), 3);
  model.clear();
  EXPECT_EQ(model.rowCount(), 0);
  expectLines(model, {});
  model.append("after");
  model.publish();
  EXPECT_EQ(model.rowCount(), 1);
  expectLines(model, {"after"});
}

// Rows have indexes once they are shown, never past them, nor under a parent or in another column.
TEST(ResultLinesModel, IndexesOnlyForShownRows) {
  ResultLinesModel model(nullptr, kBlock);
  model.append("one");
  model.append("two");
  EXPECT_FALSE(model.index(0).isValid());
  model.publish();
  model.append("three");
  EXPECT_EQ(model.index(1).row(), 1);
  EXPECT_EQ(model.data(model.index(1)).toString(), QStringLiteral("two"));
  for (const QModelIndex& none :
       {model.index(-1), model.index(2), model.index(0, 1), model.index(0, 0, model.index(0))})
    EXPECT_FALSE(none.isValid());
}

// Every row's size is that of the line with the most characters (not bytes: Cyrillic takes two), the first
// of equals, counted over short lines and over lines of several hundred bytes.
TEST(ResultLinesModel, RowSizeIsThatOfTheLineWithTheMostCharacters) {
  const std::string cyrillic = "Строка";  // 6 characters, 12 bytes
  struct Case {
    std::vector<std::string> lines;
    size_t longest;
  };
  const std::vector<Case> cases = {
      {{cyrillic, "abcde"}, 0},
      {{cyrillic, "abcdefg"}, 1},
      {{"abcdefghijkl", cyrillic + cyrillic + "x"}, 1},  // 12 characters against 13 in 25 bytes
      {{std::string(300, 'a'),
        [&] {
          std::string many;
          for (int i = 0; i < 50; ++i) many += cyrillic;  // 300 characters in 600 bytes
          return many;
        }()},
       0},
      {{std::string(300, 'a'),
        [&] {
          std::string many = "b";
          for (int i = 0; i < 50; ++i) many += cyrillic;
          return many;
        }()},
       1},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    ResultLinesModel model(nullptr, kBlock);
    ResultLinesModel alone(nullptr, kBlock);
    for (const std::string& line : cases[c].lines) model.append(line);
    alone.append(cases[c].lines[cases[c].longest]);
    model.publish();
    alone.publish();
    EXPECT_EQ(model.data(model.index(0), Qt::SizeHintRole).toSize(),
              alone.data(alone.index(0), Qt::SizeHintRole).toSize());
  }
}

// Appends and removals in any order, over many blocks and index chunks, keep every line as it was stored.
TEST(ResultLinesModel, RandomAppendsAndRemovalsMatchAListOfStrings) {
  for (size_t block : {size_t{1}, size_t{5}, size_t{64}}) {
    SCOPED_TRACE("block " + std::to_string(block));
    ResultLinesModel model(nullptr, block);
    std::vector<std::string> lines;
    std::mt19937 random(static_cast<unsigned>(block));
    for (int step = 0; step < 200000; ++step) {
      if (!lines.empty() && random() % 4 == 0) {
        model.removeLast();
        lines.pop_back();
      } else {
        std::string line(random() % (2 * block + 2), 'a');
        for (char& c : line) c = static_cast<char>('a' + random() % 26);
        model.append(line);
        lines.push_back(line);
      }
      if (step % 40000 == 0) expectLines(model, lines);
    }
    expectLines(model, lines);
  }
}

}  // namespace
}  // namespace tarvelin
