// The level chart's files: the picture drawn in memory as SVG or PNG, then written whole by the file writer.
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>
#include <QSvgGenerator>
#include <atomic>
#include <cstdio>
#include <string>

#include "chart/chart_texts.h"
#include "chart/level_chart.h"
#include "check/work_poll.h"
#include "common/failure.h"
#include "common/file_writer.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace tarvelin {

namespace {

namespace ct = chart_texts;

[[noreturn]] void fileFailure(const std::string& text) {
  throw FailureError(makeFailure(FailureKind::kFile, text));
}

// The picture in memory, which refuses every write once `cancel` is set: the PNG encoder and the SVG
// generator write as they go, so a cancel stops them within a row of pixels or a few elements.
class CancellableBuffer : public QBuffer {
 public:
  explicit CancellableBuffer(const std::atomic<bool>* cancel) : cancel_(cancel) {}

 protected:
  qint64 writeData(const char* data, qint64 size) override {
    if (cancel_ && cancel_->load(std::memory_order_relaxed)) return -1;
    return QBuffer::writeData(data, size);
  }

 private:
  const std::atomic<bool>* cancel_;
};

// libpng says "libpng error: Write Error" on stderr by itself when the buffer refuses its writes. While a
// cancellable picture is encoded, stderr goes to a scratch file, and what was said there is passed on unless
// a cancel refused the writes.
class EncoderStderr {
 public:
  explicit EncoderStderr(bool active) {
#ifndef _WIN32
    if (!active) return;
    std::fflush(stderr);
    scratch_ = std::tmpfile();
    if (scratch_) saved_ = ::dup(STDERR_FILENO);
    if (saved_ >= 0 && ::dup2(::fileno(scratch_), STDERR_FILENO) < 0) {
      ::close(saved_);
      saved_ = -1;
    }
#else
    static_cast<void>(active);
#endif
  }
  EncoderStderr(const EncoderStderr&) = delete;
  EncoderStderr& operator=(const EncoderStderr&) = delete;
  ~EncoderStderr() {
    restore(false);
  }

  // Gives stderr back; passes on what the encoder said there unless `drop`.
  void restore(bool drop) {
#ifndef _WIN32
    if (saved_ >= 0) {
      std::fflush(stderr);
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
      saved_ = -1;
      if (!drop) {
        std::rewind(scratch_);
        char piece[4096];
        for (size_t n; (n = std::fread(piece, 1, sizeof piece, scratch_)) > 0;)
          std::fwrite(piece, 1, n, stderr);
      }
    }
    if (scratch_) std::fclose(scratch_);
    scratch_ = nullptr;
#else
    static_cast<void>(drop);
#endif
  }

 private:
  std::FILE* scratch_ = nullptr;
  int saved_ = -1;
};

}  // namespace

bool parseChartSize(const std::string& text, ChartSize& size) {
  std::string t = text;
  // The Cyrillic х and Х are typed on a Russian layout where the Latin x would be.
  for (const std::string& cross :
       {std::string("\u00d7"), std::string("X"), std::string("\u0445"), std::string("\u0425")}) {
    const size_t at = t.find(cross);
    if (at != std::string::npos) t.replace(at, cross.size(), "x");
  }
  const size_t x = t.find('x');
  if (x == std::string::npos || x == 0 || x + 1 >= t.size() || x > 5 || t.size() - x - 1 > 5) return false;
  auto number = [](const std::string& digits, int& value) {
    value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    return true;
  };
  ChartSize read;
  if (!number(t.substr(0, x), read.width) || !number(t.substr(x + 1), read.height)) return false;
  if (read.width < kMinChartSize.width || read.height < kMinChartSize.height ||
      read.width > kMaxChartSize.width || read.height > kMaxChartSize.height)
    return false;
  size = read;
  return true;
}

void saveLevelChart(const std::string& path, const LevelChart& chart, const LevelRange& range,
                    const QSize& size, ChartView view, const std::atomic<bool>* cancel) {
  const QString name = QString::fromStdString(path);
  const bool svg = name.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
  const bool png = name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
  if (!svg && !png) fileFailure(ct::kChartUnknownFormat + path);
  // The picture is drawn in memory first, then written by the one file writer as every other file.
  CancellableBuffer picture(cancel);
  picture.open(QIODevice::WriteOnly);
  const QRectF area(0, 0, size.width(), size.height());
  bool drawn = false;
  if (svg) {
    QSvgGenerator generator;
    generator.setOutputDevice(&picture);
    generator.setSize(size);
    generator.setViewBox(area);
    generator.setTitle(QString::fromStdString(chart.title));
    QPainter painter;
    if (painter.begin(&generator)) {
      drawChart(painter, area, chart, range, view, -1, cancel);
      drawn = painter.end();
    }
  } else {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter;
    if (painter.begin(&image)) {
      drawChart(painter, area, chart, range, view, -1, cancel);
      painter.end();
      EncoderStderr quiet(cancel != nullptr);
      drawn = image.save(&picture, "PNG");
      quiet.restore(cancel && cancel->load());
    }
  }
  if (cancel && cancel->load()) throw RunCancelled{};
  if (!drawn) fileFailure(ct::kChartNotWritten + path);
  const QByteArray& bytes = picture.data();
  const WriteOutcome outcome = writeFileWhole(
      path, [&](OutputFile& file) { file.write(bytes.constData(), static_cast<size_t>(bytes.size())); },
      cancel);
  if (outcome.problem == WriteProblem::kCancelled) throw RunCancelled{};
  if (!outcome.ok()) fileFailure(writeFailureMessage(ct::kChartNotWritten, path, outcome));
}

}  // namespace tarvelin
