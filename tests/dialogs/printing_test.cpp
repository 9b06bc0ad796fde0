// Paper output: the print dialog's choice kept for the program run, page chunks, and the canvas text.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <vector>

#include "dialogs/common_dialog.h"
#include "dialogs/form_help.h"
#include "dialogs/message_box.h"
#include "dialogs/print_canvas.h"
#include "support/fake_dialogs.h"

namespace tarvelin {
namespace {

// Bounding box of everything that is not white.
QRect inkOf(const QImage& image) {
  QRect box;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x)
      if (qGray(row[x]) < 160) box |= QRect(x, y, 1, 1);
  }
  return box;
}

// A text of `length` characters in words of six letters and blanks, lines of about 70 characters.
QString wordsOf(int length) {
  QString text;
  const QString word = "Сопрот ";
  while (text.size() < length) text += (text.size() % 72 > 64) ? QString("\r\n") : word;
  return text.left(length);
}

class PrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    pdf_ = dir_.filePath("out.pdf");
    QPrinter& printer = dialog_.currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf_);
    printer.setPageSize(QPageSize(QPageSize::A4));
    systemDialogs_.onChoosePrinter = [this](QPrinter& choice) {
      ++dialogs_;
      return confirm_ ? confirm_(choice) : true;
    };
    systemDialogs_.onMessage = [this](const QString&, const QString& text, MessageIcon) {
      messages_.push_back(text);
    };
  }

  void print(const QString& text) { dialog_.vPrint_To_Paper(dialog_, text); }

  int pages() const {
    QProcess info;
    info.start("pdfinfo", {pdf_});
    EXPECT_TRUE(info.waitForFinished(20000));
    QRegularExpressionMatch match =
        QRegularExpression(R"(Pages:\s+(\d+))").match(QString::fromUtf8(info.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
  }

  // Page `page` (from 1) at 96 dpi.
  QImage pageImage(int page) const {
    const QString png = dir_.filePath(QString("page%1").arg(page));
    QProcess render;
    render.start("pdftoppm", {"-png", "-r", "96", "-f", QString::number(page), "-l", QString::number(page),
                              "-singlefile", pdf_, png});
    EXPECT_TRUE(render.waitForFinished(20000));
    return QImage(png + ".png");
  }

  FakeDialogs systemDialogs_;
  QTemporaryDir dir_;
  QString pdf_;
  Class_Module_CommonDialog dialog_;
  int dialogs_ = 0;
  std::function<bool(QPrinter&)> confirm_;
  std::vector<QString> messages_;
};

TEST_F(PrintingTest, OnePagePerChunkOf5800Characters) {
  struct Case {
    int length;
    int pages;
  } cases[] = {{0, 1}, {5800, 1}, {5801, 2}, {11600, 2}, {11601, 3}};
  for (const Case& c : cases) {
    QFile::remove(pdf_);
    print(wordsOf(c.length));
    EXPECT_EQ(pages(), c.pages) << c.length << " characters";
  }
  EXPECT_EQ(dialogs_, 5);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(PrintingTest, EmptyTextPrintsABlankPage) {
  print(QString());
  EXPECT_EQ(pages(), 1);
  EXPECT_TRUE(inkOf(pageImage(1)).isNull());
}

TEST_F(PrintingTest, PageIsTheCanvasAtItsSizeFromTheTopLeft) {
  print(wordsOf(3000));
  const QImage page = pageImage(1);
  const QRect ink = inkOf(page);
  ASSERT_FALSE(ink.isNull());
  // A4 at 96 dpi with margins of 10 points: the printable area starts at 13 pixels; the canvas keeps its
  // 96 pixels to the inch, so a line of 750 pixels ends where the 750th pixel is.
  EXPECT_NEAR(ink.left(), 13, 2);
  EXPECT_GE(ink.top(), 13);
  EXPECT_LE(ink.top(), 24);
  EXPECT_LE(ink.right(), 13 + kCanvasWidth);
  EXPECT_GT(ink.right(), 13 + kCanvasWidth / 2);
}

// The next page starts with the very next character: a chunk ending between CR and LF leaves the LF to start
// the next page with an empty line.
TEST_F(PrintingTest, ChunkEndingBetweenCrAndLf) {
  const QString firstPage = wordsOf(kPageChunkLength - 1);
  print(firstPage + "\r" + "\nТретья страница");
  const int lowered = inkOf(pageImage(2)).top();
  print(firstPage + "\n" + "Третья страница");
  const int direct = inkOf(pageImage(2)).top();
  EXPECT_GT(lowered - direct, 10) << "one empty line of about 15 pixels";
  EXPECT_LT(lowered - direct, 25);
}

// The help goes on paper as text that can be searched and copied, on the pages of its chunks, in a small
// file; the text of every page is the text of its chunk.
TEST_F(PrintingTest, HelpPrintsAsText) {
  const QString help = loadHelpText(QDir::cleanPath(TARVELIN_FIXTURES "/../../help/Справка.txt"));
  print(help);
  const int chunks = int((help.size() + kPageChunkLength - 1) / kPageChunkLength);
  EXPECT_EQ(pages(), chunks);
  EXPECT_LT(QFileInfo(pdf_).size(), 400 * 1024) << "text, not page images";
  // Lines may break after a hyphen as well as between words: the text is compared without its blanks, and
  // laid out as printed (a hyphen at a line end stays).
  const QRegularExpression blanks(R"(\s+)");
  for (int page = 1; page <= chunks; ++page) {
    QProcess text;
    text.start("pdftotext", {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf_, "-"});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString extracted = QString::fromUtf8(text.readAllStandardOutput()).remove(blanks);
    const QString chunk = help.mid(qsizetype(page - 1) * kPageChunkLength, kPageChunkLength).remove(blanks);
    EXPECT_EQ(extracted, chunk) << "page " << page;
  }
}

TEST_F(PrintingTest, CancelPrintsNothingAndChangesNothing) {
  confirm_ = [](QPrinter& choice) {
    choice.setPageOrientation(QPageLayout::Landscape);
    choice.setCopyCount(3);
    return false;
  };
  print(wordsOf(100));
  EXPECT_EQ(dialogs_, 1);
  EXPECT_FALSE(QFile::exists(pdf_));
  EXPECT_EQ(dialog_.currentPrinter().pageLayout().orientation(), QPageLayout::Portrait);
  EXPECT_EQ(dialog_.currentPrinter().copyCount(), 1);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(PrintingTest, ConfirmedChoiceStaysCurrentAndPrimesTheNextDialog) {
  const QString chosenFile = dir_.filePath("chosen.pdf");
  confirm_ = [&](QPrinter& choice) {
    EXPECT_EQ(choice.outputFileName(), pdf_);
    choice.setOutputFileName(chosenFile);
    choice.setPageOrientation(QPageLayout::Landscape);
    choice.setPageSize(QPageSize(QPageSize::A5));
    choice.setCopyCount(2);
    choice.setColorMode(QPrinter::GrayScale);
    return true;
  };
  EXPECT_EQ(dialog_.iShowPrinter(), 0);
  QPrinter& current = dialog_.currentPrinter();
  EXPECT_EQ(current.outputFileName(), chosenFile);
  EXPECT_EQ(current.pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_EQ(current.pageLayout().pageSize().id(), QPageSize::A5);
  EXPECT_EQ(current.copyCount(), 2);
  EXPECT_EQ(current.colorMode(), QPrinter::GrayScale);

  confirm_ = [&](QPrinter& choice) {
    EXPECT_EQ(choice.outputFileName(), chosenFile);
    EXPECT_EQ(choice.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(choice.pageLayout().pageSize().id(), QPageSize::A5);
    return false;
  };
  EXPECT_EQ(dialog_.iShowPrinter(), -1);
  EXPECT_EQ(current.pageLayout().orientation(), QPageLayout::Landscape) << "cancel keeps the earlier choice";
}

TEST_F(PrintingTest, PrinterThatCannotBeUsedGivesTheFailureMessage) {
  dialog_.currentPrinter().setOutputFileName("/nonexistent/folder/out.pdf");
  print("текст");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Ошибка функции vPrint_To_Paper №482, 'Ошибка принтера', строка 3");
}

// The help file that ships with the program loses no text on paper: every page chunk fits the printable
// area of an A4 page (the paper of Russian regional settings).
TEST(PrintCanvas, ShippedHelpPrintsWithoutCuts) {
  const QString help = loadHelpText(QDir::cleanPath(TARVELIN_FIXTURES "/../../help/Справка.txt"));
  ASSERT_GT(help.size(), kPageChunkLength);
  for (QPageSize::PageSizeId size : {QPageSize::A4}) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(size));
    const PageFit fit = fitCanvasToPage(printer.resolution(), QSize(printer.width(), printer.height()));
    PrintCanvas canvas(fit.heldHeight);
    QImage page(kCanvasWidth, fit.heldHeight, QImage::Format_RGB32);
    QPainter painter(&page);
    for (qsizetype start = 0; start < help.size(); start += kPageChunkLength)
      EXPECT_TRUE(canvas.drawText(painter, help.mid(start, kPageChunkLength)))
          << QPageSize::name(size).toStdString() << ", page " << start / kPageChunkLength + 1;
  }
}

TEST(PrintCanvas, PrefixProcessing) {
  struct Case {
    QString text, shown;
    QList<int> underlined;
  } cases[] = {
      {"a&b", "ab", {1}}, {"a&&b", "a&b", {}},    {"&&&x", "&x", {1}},
      {"x&", "x", {}},    {"&Файл", "Файл", {0}}, {"нет", "нет", {}},
  };
  for (const Case& c : cases) {
    PrefixedText result = processPrefixes(c.text);
    EXPECT_EQ(result.shown, c.shown) << c.text.toStdString();
    EXPECT_EQ(result.underlined, c.underlined) << c.text.toStdString();
  }
}

QImage drawn(const QString& text, QSize size = QSize(kCanvasWidth + 200, 400)) {
  QImage image(size, QImage::Format_RGB32);
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  image.fill(Qt::white);
  QPainter painter(&image);
  drawWordBreakText(painter, QRectF(0, 0, kCanvasWidth, kCanvasHeight), text, printCanvasFont(), Qt::black);
  return image;
}

TEST(PrintCanvas, WordsWrapAtTheRightEdge) {
  const QRect oneLine = inkOf(drawn("слово"));
  const QRect wrapped = inkOf(drawn(QString("слово ").repeated(300)));
  EXPECT_LE(wrapped.right(), kCanvasWidth);
  EXPECT_GT(wrapped.right(), kCanvasWidth - 60);
  EXPECT_GT(wrapped.height(), 10 * oneLine.height());
  // A word longer than the line is not broken; the rectangle cuts it.
  EXPECT_LE(inkOf(drawn(QString("ш").repeated(400))).right(), kCanvasWidth);
}

TEST(PrintCanvas, PrefixesTabsAndNul) {
  // An underlined letter reaches lower than the plain one.
  EXPECT_GT(inkOf(drawn("&ш")).bottom(), inkOf(drawn("ш")).bottom());
  EXPECT_EQ(drawn("a&&b"), drawn(QString("a&") + "&b"));
  EXPECT_NE(drawn("a&&b"), drawn("ab"));
  // A tab takes the room of one blank: no jump to a tab stop.
  EXPECT_EQ(drawn("a\tb"), drawn(QString("a") + QChar(u'\u00A0') + "b"));
  // The text ends at its first NUL.
  EXPECT_EQ(drawn(QString("ab") + QChar(u'\0') + "cd"), drawn("ab"));
}

TEST(PrintCanvas, LineBreaksAndClipping) {
  const int lineHeight = inkOf(drawn("Ш\r\nШ")).height() - inkOf(drawn("Ш")).height();
  EXPECT_GT(lineHeight, 8);
  for (const QString& twoLines : {QString("Ш\r\nШ"), QString("Ш\rШ"), QString("Ш\nШ")})
    EXPECT_EQ(drawn(twoLines), drawn("Ш\r\nШ"));
  EXPECT_EQ(drawn("Ш\r\n\r\nШ"), drawn("Ш\n\nШ"));
  // Text below the bottom edge is not drawn.
  QImage tall = drawn(QString("Ш\r\n").repeated(400), QSize(kCanvasWidth, kCanvasHeight + 300));
  const QRect ink = inkOf(tall);
  EXPECT_LT(ink.bottom(), kCanvasHeight);
  EXPECT_GT(ink.bottom(), kCanvasHeight - 3 * lineHeight);
}

}  // namespace
}  // namespace tarvelin
