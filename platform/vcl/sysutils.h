#pragma once
// Number and text helpers with the original names and edge rules.

#include <QString>
#include <QStringView>

// Integers: optional blanks around, optional sign, decimal or "$"/"0x" hexadecimal.
bool TryStrToInt(const QString &s, int &out);
bool TryStrToInt64(const QString &s, qint64 &out);
int StrToIntDef(const QString &s, int def);
qint64 StrToInt64Def(const QString &s, qint64 def);
// Floats use "." as the decimal separator; blanks around are allowed.
bool TryStrToFloat(const QString &s, double &out);
double StrToFloatDef(const QString &s, double def);
bool StrToBoolDef(const QString &s, bool def);  // "true"/"false"/"1"/"0"/numbers

QString IntToStr(qint64 v);
QString IntToHex(quint64 v, int digits);  // upper case, at least digits wide
// Shortest text that reads back to the same double, "." separator, no exponent
// for magnitudes from 1e-5 to 1e15 (as the original's FloatToStr).
QString FloatToStr(double v);
QString BoolToStr(bool v, bool useText = false);

// Trim removes every character up to and including the blank (code < 33).
QString Trim(const QString &s);
QString TrimLeft(const QString &s);
QString TrimRight(const QString &s);
bool SameText(const QString &a, const QString &b);
// The same answer as Qt's case-insensitive comparison; Latin letters are compared in place
// (the hot case: field names), texts differing elsewhere go to Qt.
bool SameText(QStringView a, QStringView b);
int CompareText(const QString &a, const QString &b);
QString QuotedStr(const QString &s, QChar quote = QLatin1Char('\''));
// Original's Copy: 1-based start, count cut at the end; start < 1 counts from 1.
QString Copy(const QString &s, int start, int count);
int Pos(const QString &sub, const QString &s);  // 1-based, 0 when absent
