// Restore and save of the main window's settings.
#include "app/window_settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <charconv>
#include <cmath>
#include <limits>

#include "app/settings_fields.h"
#include "app/window_controls.h"
#include "app/window_habits.h"
#include "app/window_texts.h"
#include "common/number_text.h"
#include "dialogs/message_box.h"
#include "settings/module_ini_functions.h"

namespace tarvelin {

namespace {

// Statement numbers of vSettings shown by its failure message.
constexpr int kLineRestoreOption = 8;
// The number tells which kind of entry failed, not which control: a bad value in one check box or
// another is reported with the same 10.
constexpr int kLineRestoreCheck = 10;
constexpr int kLineRestoreCombo = 11;
constexpr int kLineRestoreLeft = 13;
constexpr int kLineRestoreTop = 14;

// Failure number for a value outside the range of a control's property.
constexpr int kInvalidPropertyNumber = 380;

// A failure is shown here and turns into an empty string, so a caller can't tell it from an empty
// entry. For a control, restore then falls back on whenMissing where there is one.
std::string readIni(const QString& path, const std::string& section, const std::string& key) {
  try {
    return sRead_Ini(path.toStdString(), section, key);
  } catch (const FailureError& e) {
    showFailure(nullptr, "sRead_Ini", e.failure());
    return {};
  }
}

// False when the file refused the entry.
bool writeIni(const QString& path, const std::string& section, const std::string& key,
              const std::string& value) {
  try {
    return vWrite_Ini(path.toStdString(), section, key, value);
  } catch (const FailureError& e) {
    // The message has been shown at this point, so the true returned below keeps save from adding
    // its own closing message for the same entry.
    showFailure(nullptr, "vWrite_Ini", e.failure());
    return true;  // said already
  }
}

// Every path out of here throws, which lets the converters below call it without returning a value
// afterwards. vSettings catches the exception and shows it.
[[noreturn]] void fail(FailureKind kind, int line) {
  throw FailureError(makeFailure(kind, line));
}

// The text is read by the regional number rules, the counterpart of singleText, which writes with
// the regional decimal separator.
double numberOf(const std::string& text, int line) {
  std::optional<double> value = regionalValue(QString::fromStdString(text));
  if (!value) fail(FailureKind::kTypeMismatch, line);
  return *value;
}

// True and False in any letter case, or a number (non-zero is true).
bool booleanOf(const std::string& text, int line) {
  // Trimming serves only the comparison with the two words; numberOf gets the text as it was
  // stored. An entry of -1 is thus true and 0 false.
  QString trimmed = QString::fromStdString(text).trimmed();
  if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
  if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
  return numberOf(text, line) != 0;
}

Qt::CheckState checkStateOf(const std::string& text, int line) {
  // Rounding comes first, so 1.2 counts as 1. The range test must precede the cast, since casting
  // a double that int can't hold is undefined. So 40000 fails as an overflow, while 3 passes the
  // test, matches no case and fails as an invalid property value.
  double value = roundToWhole(numberOf(text, line));
  if (value < -32768 || value > 32767) fail(FailureKind::kOverflow, line);
  switch (static_cast<int>(value)) {
    case 0:
      return Qt::Unchecked;
    case 1:
      return Qt::Checked;
    case 2:
      return Qt::PartiallyChecked;
  }
  Failure failure = makeFailure(FailureKind::kOther, window_texts::kInvalidPropertyValue, line);
  // The general kind carries the text, and the number is set afterwards so that the message shows
  // this one.
  failure.number = kInvalidPropertyNumber;
  throw FailureError(failure);
}

// A window edge in layout units converted to pixels; a value too large for the screen overflows.
int edgeOf(const std::string& text, bool horizontal, int line) {
  // Narrowing to float gives the value the precision singleText stores. Something like 1e39 fits a
  // double but becomes infinite as a float, which the next line reports as an overflow.
  double units = static_cast<float>(numberOf(text, line));
  if (!std::isfinite(units)) fail(FailureKind::kOverflow, line);
  double pixels = units * (horizontal ? pixelsPerLayoutUnitX() : pixelsPerLayoutUnitY());
  // Tested on the double, before the conversion to whole pixels. Half the int range leaves room
  // for adding the window's width or height to its position later.
  if (std::fabs(pixels) > std::numeric_limits<int>::max() / 2) fail(FailureKind::kOverflow, line);
  return horizontal ? layoutToPixelsX(units) : layoutToPixelsY(units);
}

// A single-precision value with its 7 significant digits, as the settings file stores window edges.
std::string singleText(double value) {
  char buffer[64];
  auto written =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value), std::chars_format::general, 7);
  // The seven digits are parsed back into a double so that numberText formats the short decimal
  // and not the float's exact value. For 1234.5678 the float is about 1234.56775, the buffer holds
  // 1234.568, and that is what gets formatted.
  double shown = 0;
  std::from_chars(buffer, written.ptr, shown);
  return numberText(shown, regionalDecimalSeparator().toStdString());
}

// 0 not ticked, 1 ticked, 2 greyed.
std::string checkStateText(Qt::CheckState state) {
  switch (state) {
    case Qt::Unchecked:
      return "0";
    case Qt::Checked:
      return "1";
    case Qt::PartiallyChecked:
      return "2";
  }
  // Reached only for a value outside the enumeration; it is stored as not ticked.
  return "0";
}

// Qt ignores setChecked(false) on the selected button of an exclusive group, so both kinds of
// exclusivity are lifted around the call and put back after it. For a moment no option may be
// selected, until a later entry of True selects one.
void setOption(QRadioButton* option, bool selected) {
  if (selected) {
    option->setChecked(true);  // runs the selection handler and deselects the other option
  } else if (option->isChecked()) {
    QButtonGroup* group = option->group();
    if (group) group->setExclusive(false);
    option->setAutoExclusive(false);
    option->setChecked(false);
    option->setAutoExclusive(true);
    if (group) group->setExclusive(true);
  }
}

// Entries are applied one by one with nothing rolled back: when one fails, the controls before it
// keep their restored values, and the position and folder are not reached. For a window named
// Main, the control Mode is read from section Main, key Main_Mode.
void restore(const SettingsScope& scope) {
  QWidget& form = scope.window;
  const QString& path = scope.readPath;
  if (!settingsFileExists(path.toStdString())) return;
  const std::string section = form.objectName().toStdString();
  for (const WindowControl& control : scope.controls) {
    const std::string key = section + "_" + control.name.toStdString();
    // Called only in the cases that store a value, so other kinds of control cause no read. An
    // empty entry counts as missing: a text field saved empty comes back with its whenMissing text
    // if it has one.
    auto entry = [&] {
      std::string value = readIni(path, section, key);
      if (value.empty() && control.whenMissing) value = control.whenMissing->toStdString();
      return value;
    };
    switch (control.kind) {
      case ControlKind::kTextBox:
        static_cast<QLineEdit*>(control.control)->setText(QString::fromStdString(entry()));
        break;
      case ControlKind::kOptionButton:
        setOption(static_cast<QRadioButton*>(control.control), booleanOf(entry(), kLineRestoreOption));
        break;
      case ControlKind::kCheckBox: {
        auto* box = static_cast<QCheckBox*>(control.control);
        Qt::CheckState state = checkStateOf(entry(), kLineRestoreCheck);
        // A stored 2 leaves the box with three states, so clicks can reach the greyed one again; 0
        // and 1 don't change that setting.
        if (state == Qt::PartiallyChecked) box->setTristate(true);
        box->setCheckState(state);
        break;
      }
      case ControlKind::kComboBox: {
        auto* combo = static_cast<QComboBox*>(control.control);
        // Items are matched by their data, not their caption, as save writes currentData. Captions
        // can therefore be reworded, but changed data makes older entries fail here.
        const int item = combo->findData(QString::fromStdString(entry()).trimmed());
        if (item < 0) {
          Failure failure =
              makeFailure(FailureKind::kOther, window_texts::kInvalidPropertyValue, kLineRestoreCombo);
          failure.number = kInvalidPropertyNumber;
          throw FailureError(failure);
        }
        combo->setCurrentIndex(item);
        break;
      }
      default:
        break;
    }
  }
  const std::string settings = window_texts::kProgramSettings;
  form.move(edgeOf(readIni(path, settings, window_texts::kFormLeft), true, kLineRestoreLeft), form.y());
  form.move(form.x(), edgeOf(readIni(path, settings, window_texts::kFormTop), false, kLineRestoreTop));
  // Must follow both moves, as it judges the final position. A frame 800 wide restored at x 2500,
  // with a single 1920-wide screen at 0 left, goes to 1920 - 800 = 1120.
  moveOntoScreen(form);
  const QString folder = QString::fromStdString(readIni(path, settings, window_texts::kInitDir));
  // A folder that no longer exists leaves the caller's value alone; dialogFolder is a reference,
  // so the assignment reaches the caller.
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) scope.dialogFolder = folder;
}

// A refused entry is said once for the whole save, after it.
void save(const SettingsScope& scope) {
  QWidget& form = scope.window;
  const QString& path = scope.writePath;
  // Has to run before the first write: once the target file exists, nothing is copied into it.
  prepareSettingsFile(path, scope.readPath);
  bool written = true;
  auto write = [&](const std::string& section, const std::string& key, const std::string& value) {
    // writeIni stands on the left so that it runs even after a refusal; with the operands swapped,
    // the first refused entry would skip all later ones.
    written = writeIni(path, section, key, value) && written;
  };
  const std::string section = form.objectName().toStdString();
  for (const WindowControl& control : scope.controls) {
    const std::string key = section + "_" + control.name.toStdString();
    switch (control.kind) {
      case ControlKind::kTextBox:
        write(section, key, static_cast<QLineEdit*>(control.control)->text().toStdString());
        break;
      case ControlKind::kOptionButton:
        write(section, key, static_cast<QRadioButton*>(control.control)->isChecked() ? "True" : "False");
        break;
      case ControlKind::kCheckBox:
        write(section, key, checkStateText(static_cast<QCheckBox*>(control.control)->checkState()));
        break;
      case ControlKind::kComboBox:
        write(section, key, static_cast<QComboBox*>(control.control)->currentData().toString().toStdString());
        break;
      default:
        break;
    }
  }
  // The window itself is moved, not just the stored number: at x -8 it goes to 0 and 0 is saved.
  if (form.x() < 0) form.move(0, form.y());
  if (form.y() < 0) form.move(form.x(), 0);
  const std::string settings = window_texts::kProgramSettings;
  write(settings, window_texts::kFormLeft, singleText(pixelsToLayoutX(form.x())));
  write(settings, window_texts::kFormTop, singleText(pixelsToLayoutY(form.y())));
  write(settings, window_texts::kInitDir, scope.dialogFolder.toStdString());
  if (!written)
    showMessage(&form, QString::fromUtf8(window_texts::kSettingsNotSaved).arg(QDir::toNativeSeparators(path)),
                {}, MessageIcon::kError);
}

}  // namespace

void prepareSettingsFile(const QString& path, const QString& source) {
  // The folder is made before any check, because the entries written later need it even when there
  // is nothing to copy.
  QDir().mkpath(QFileInfo(path).path());
  if (source == path || settingsFileExists(path.toStdString()) || !settingsFileExists(source.toStdString()))
    return;
  QFile from(source);
  QFile to(path);
  // The source is opened first, so an unreadable one leaves no empty target behind. NewOnly
  // refuses an existing file, so a target that appeared since the check is not overwritten.
  if (from.open(QIODevice::ReadOnly) && to.open(QIODevice::NewOnly)) to.write(from.readAll());
}

// Only FailureError is caught here; any other exception passes to the caller.
void vSettings(const SettingsScope& scope, int direction) {
  try {
    if (direction == kRestore) restore(scope);
    if (direction == kSave) save(scope);
  } catch (const FailureError& e) {
    showFailure(&scope.window, "vSettings", e.failure());
  }
}

}  // namespace tarvelin
