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
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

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
constexpr int kStatementRestoreOption = 8;
constexpr int kStatementRestoreCheck = 10;
constexpr int kStatementRestoreCombo = 11;
constexpr int kStatementRestoreLeft = 13;
constexpr int kStatementRestoreTop = 14;
constexpr int kStatementRestoreSize = 15;

// Failure number for a value outside the range of a control's property.
constexpr int kInvalidPropertyNumber = 380;

// None when the entry is missing.
std::optional<std::string> readIni(const QString& path, const std::string& section, const std::string& key) {
  try {
    return readIniEntry(path.toStdString(), section, key);
  } catch (const FailureError& e) {
    showFailure(nullptr, "sRead_Ini", e.failure());
    return std::string();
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

// The text a save writes for a control, none for the kinds the file does not keep.
std::optional<std::string> savedText(const WindowControl& control) {
  switch (control.kind) {
    case ControlKind::kTextBox:
      return static_cast<QLineEdit*>(control.control)->text().toStdString();
    case ControlKind::kOptionButton:
      return static_cast<QRadioButton*>(control.control)->isChecked() ? "True" : "False";
    case ControlKind::kCheckBox:
      return checkStateText(static_cast<QCheckBox*>(control.control)->checkState());
    case ControlKind::kComboBox:
      return static_cast<QComboBox*>(control.control)->currentData().toString().toStdString();
    default:
      return std::nullopt;
  }
}

// The window's edges as a save writes them: never below 0.
std::string leftText(const QWidget& form) {
  return singleText(pixelsToLayoutX(std::max(0, form.x())));
}
std::string topText(const QWidget& form) {
  return singleText(pixelsToLayoutY(std::max(0, form.y())));
}

// The window's size as a save writes it: the size it comes back to when it is maximised.
std::pair<std::string, std::string> sizeTexts(const QWidget& form) {
  const QSize size = form.isMaximized() || form.isFullScreen() ? form.normalGeometry().size() : form.size();
  return {singleText(pixelsToLayoutX(size.width())), singleText(pixelsToLayoutY(size.height()))};
}

// Every entry the scope keeps, with the text a save would write for it now.
std::vector<std::pair<SettingsEntry, std::string>> savedEntries(const SettingsScope& scope) {
  std::vector<std::pair<SettingsEntry, std::string>> entries;
  const std::string section = scope.window.objectName().toStdString();
  for (const WindowControl& control : scope.controls)
    if (std::optional<std::string> text = savedText(control))
      entries.push_back({{section, section + "_" + control.name.toStdString()}, std::move(*text)});
  const std::string settings = window_texts::kProgramSettings;
  entries.push_back({{settings, window_texts::kFormLeft}, leftText(scope.window)});
  entries.push_back({{settings, window_texts::kFormTop}, topText(scope.window)});
  entries.push_back({{settings, window_texts::kInitDir}, scope.dialogFolder.toStdString()});
  const auto [width, height] = sizeTexts(scope.window);
  entries.push_back({{settings, window_texts::kFormWidth}, width});
  entries.push_back({{settings, window_texts::kFormHeight}, height});
  return entries;
}

// An entry that did not restore, for the message: its key and, shortened, the text it holds.
std::string entryShown(const std::string& key, const std::string& text) {
  constexpr qsizetype kShownChars = 40;
  QString value = QString::fromStdString(text);
  if (value.size() > kShownChars) value = value.left(kShownChars) + QChar(0x2026);
  return key + "=" + value.toStdString();
}

// The standard failure message of the first entry that did not restore, naming it, and naming the others
// after it.
void showRestoreFailures(QWidget& form, const std::vector<std::pair<std::string, Failure>>& failures) {
  if (failures.empty()) return;
  Failure failure = failures.front().second;
  QString description =
      QString::fromUtf8(window_texts::kSettingsBadEntry)
          .arg(QString::fromStdString(failure.description), QString::fromStdString(failures.front().first));
  if (failures.size() > 1) {
    QStringList others;
    for (size_t i = 1; i < failures.size(); ++i) others << QString::fromStdString(failures[i].first);
    description +=
        QString::fromUtf8(window_texts::kSettingsMoreBadEntries).arg(others.join(QStringLiteral(", ")));
  }
  failure.description = description.toStdString();
  showFailure(&form, "vSettings", failure);
}

// Sets the control to the entry's text `value`; throws FailureError when the text does not fit it.
void applyEntry(const WindowControl& control, const std::string& value) {
  switch (control.kind) {
    case ControlKind::kTextBox:
      static_cast<QLineEdit*>(control.control)->setText(QString::fromStdString(value));
      break;
    case ControlKind::kOptionButton:
      setOption(static_cast<QRadioButton*>(control.control), booleanOf(value, kStatementRestoreOption));
      break;
    case ControlKind::kCheckBox: {
      auto* box = static_cast<QCheckBox*>(control.control);
      Qt::CheckState state = checkStateOf(value, kStatementRestoreCheck);
      if (state == Qt::PartiallyChecked) box->setTristate(true);
      box->setCheckState(state);
      break;
    }
    case ControlKind::kComboBox: {
      auto* combo = static_cast<QComboBox*>(control.control);
      const int item = combo->findData(QString::fromStdString(value).trimmed());
      if (item < 0) {
        Failure failure =
            makeFailure(FailureKind::kOther, window_texts::kInvalidPropertyValue, kStatementRestoreCombo);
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

// Each entry is restored on its own. One that is missing leaves its control as it is (a file cut short by a
// full disk gives the initial values, not empty fields). One whose text does not fit its control leaves the
// control as it is too, goes into the one message of the restore and, when it held a text, is kept in the
// file at the save (scope.unrestored).
void restore(const SettingsScope& scope) {
  QWidget& form = scope.window;
  const QString& path = scope.readPath;
  scope.unrestored.clear();
  if (!settingsFileExists(path.toStdString())) return;
  std::vector<std::pair<std::string, Failure>> failures;
  // Runs `apply` for the entry holding `stored`; a failure is noted, and kept when the entry has a text.
  auto attempt = [&](const std::string& section, const std::string& key, const std::string& stored,
                     const std::function<void()>& apply) {
    try {
      apply();
    } catch (const FailureError& e) {
      failures.push_back({entryShown(key, stored), e.failure()});
      if (!stored.empty()) scope.unrestored[{section, key}] = {};
    }
  };
  const std::string section = form.objectName().toStdString();
  for (const WindowControl& control : scope.controls) {
    const std::string key = section + "_" + control.name.toStdString();
    if (!savedText(control)) continue;
    const std::optional<std::string> stored = readIni(path, section, key);
    if (!stored) continue;
    std::string value = *stored;
    if (value.empty() && control.whenMissing) value = control.whenMissing->toStdString();
    attempt(section, key, *stored, [&] { applyEntry(control, value); });
  }
  const std::string settings = window_texts::kProgramSettings;
  if (const std::optional<std::string> left = readIni(path, settings, window_texts::kFormLeft))
    attempt(settings, window_texts::kFormLeft, *left,
            [&] { form.move(edgeOf(*left, true, kStatementRestoreLeft), form.y()); });
  if (const std::optional<std::string> top = readIni(path, settings, window_texts::kFormTop))
    attempt(settings, window_texts::kFormTop, *top,
            [&] { form.move(form.x(), edgeOf(*top, false, kStatementRestoreTop)); });
  // The size is taken as stored, no smaller than the window's smallest; the window cuts it to the screen.
  if (const std::optional<std::string> width = readIni(path, settings, window_texts::kFormWidth))
    attempt(settings, window_texts::kFormWidth, *width, [&] {
      form.resize(std::max(form.minimumWidth(), edgeOf(*width, true, kStatementRestoreSize)), form.height());
    });
  if (const std::optional<std::string> height = readIni(path, settings, window_texts::kFormHeight))
    attempt(settings, window_texts::kFormHeight, *height, [&] {
      form.resize(form.width(),
                  std::max(form.minimumHeight(), edgeOf(*height, false, kStatementRestoreSize)));
    });
  moveOntoScreen(form);
  const std::optional<std::string> folder = readIni(path, settings, window_texts::kInitDir);
  const QString folderPath = QString::fromStdString(folder.value_or(std::string()));
  if (!folderPath.isEmpty() && QFileInfo(folderPath).isDir())
    scope.dialogFolder = folderPath;
  else if (!folderPath.isEmpty())
    scope.unrestored[{settings, window_texts::kInitDir}] = {};  // a folder away for now (a removed disk)
  showRestoreFailures(form, failures);
}

// A refused entry is said once for the whole save, after it. An entry the restore could not apply is written
// only when its control has changed since the start.
void save(const SettingsScope& scope) {
  QWidget& form = scope.window;
  const QString& path = scope.writePath;
  prepareSettingsFile(path, scope.readPath);
  if (form.x() < 0) form.move(0, form.y());
  if (form.y() < 0) form.move(form.x(), 0);
  bool written = true;
  for (const auto& [entry, text] : savedEntries(scope)) {
    const auto kept = scope.unrestored.find(entry);
    if (kept != scope.unrestored.end() && kept->second == text) continue;
    written = writeIni(path, entry.first, entry.second, text) && written;
  }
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

void noteUnrestoredAtStart(const SettingsScope& scope) {
  for (const auto& [entry, text] : savedEntries(scope)) {
    const auto kept = scope.unrestored.find(entry);
    if (kept != scope.unrestored.end()) kept->second = text;
  }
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
