// Serial day numbers of the 1900 date system.
#include "workbook/calendar.h"

namespace tarvelin {

std::optional<double> dateSerial(int year, int month, int day) {
  if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1) return std::nullopt;
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
  // Days since 1970-01-01 (the inverse of civil-from-days), then moved to the system's day 0, 1899-12-30.
  int y = year - (month <= 2 ? 1 : 0);
  int era = y / 400;
  int yoe = y - era * 400;
  int mp = (month + 9) % 12;
  int doy = (153 * mp + 2) / 5 + day - 1;
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  long days = static_cast<long>(era) * 146097 + doe - 719468 + 25569;
  if (days < 61) --days;  // before 1 March 1900 the system is one day behind the calendar
  return static_cast<double>(days);
}

}  // namespace tarvelin
