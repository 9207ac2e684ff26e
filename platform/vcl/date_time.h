#pragma once
// TDateTime: days since 1899-12-30 as a double, the fraction being the time of day.
// Arithmetic and stored values depend on this form, so it is kept as is.

#include <QDateTime>
#include <QString>
#include <functional>

using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;
constexpr double SecsPerDay = 86400.0;

// Valid dates are 0001-01-01 to 9999-12-31; invalid parts answer false.
bool TryEncodeDate(int year, int month, int day, TDateTime &out);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &out);
TDateTime EncodeDate(int year, int month, int day);  // 0 when invalid
TDateTime EncodeTime(int hour, int minute, int second, int msec);  // 0 when invalid
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int msec);
void DecodeDate(TDateTime dt, int &year, int &month, int &day);
void DecodeTime(TDateTime dt, int &hour, int &minute, int &second, int &msec);
int DayOfWeek(TDateTime dt);  // 1 = Sunday .. 7 = Saturday
TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
TDateTime IncDay(TDateTime dt, int days);
TDateTime IncMonth(TDateTime dt, int months);
TDateTime IncSecond(TDateTime dt, qint64 seconds);
TDateTime IncMilliSecond(TDateTime dt, qint64 msecs);
qint64 SecondsBetween(TDateTime a, TDateTime b);
qint64 MilliSecondsBetween(TDateTime a, TDateTime b);
int DaysBetween(TDateTime a, TDateTime b);

// Local-time conversions (no time zone shift: TDateTime is wall-clock time).
QDateTime DateTimeToQDateTime(TDateTime dt);
TDateTime QDateTimeToDateTime(const QDateTime &dt);

// The process clock. Now() is the machine's local time plus the process's clock
// offset; tests replace the source. The offset never changes the machine's clock.
TDateTime Now();
TDateTime Date();
TDateTime Time();
QDateTime NowQ();
void SetNowSource(std::function<QDateTime()> source);  // empty restores the system clock
// True while no source replaces the system clock (Now() is the machine's time + offset).
bool NowFromSystemClock();
void SetClockOffsetMs(qint64 offsetMs);
qint64 ClockOffsetMs();

// Parses "yyyy-mm-dd", "yyyy-mm-dd hh:nn[:ss[.zzz]]", "yyyy/mm/dd ..." and "hh:nn[:ss]".
// Answers false for anything else (nothing is guessed).
bool TryStrToDateTime(const QString &text, TDateTime &out);
TDateTime StrToDateTimeDef(const QString &text, TDateTime def);
// Standard text forms: "yyyy-mm-dd hh:nn:ss" and "yyyy-mm-dd".
QString DateTimeToStr(TDateTime dt);
QString DateToStr(TDateTime dt);
