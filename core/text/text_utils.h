#pragma once
// Text helpers the whole framework uses: cutting and splitting, SQL quoting,
// replacing without regard to case, texts between markers, date and fixed-point
// texts (the standard message box is platform/vcl/message_box.h). Positions are 1-based; 0 means not found.

#include "platform/vcl/date_time.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"

#include <QString>
#include <functional>

class QObject;

// Head := the text before the first delimiter (case-sensitive), which is removed from
// text together with the delimiter; answers its position. Without a delimiter: 0,
// head empty, text unchanged.
int CutStr(QString &text, QString &head, const QString &delimiter);

// Clears list and fills it with the pieces between delimiters. Empty inner pieces are
// kept; an empty source adds nothing and a trailing delimiter adds no empty piece.
// With trim, pieces lose leading and trailing blanks and control characters.
void StrSplitToList(const QString &source, const QString &delimiter, TStringList &list, bool trim);

// Doubles every single quote; with wrap the result is a standard SQL string literal.
// Every typed text that enters SQL goes through here.
QString SqlQuoted(const QString &text, bool wrap = true);

// Replaces every occurrence of oldText by newText, ignoring case.
void ReplaceAllText(QString &text, const QString &oldText, const QString &newText);

// False for null; otherwise whether the object has a non-empty name.
bool FormExists(const QObject *form);

// Fixed-point text of value nudged 1e-12 away from zero with the given number of decimals;
// the nudge keeps values such as 2.675 and -2.675 (stored just nearer zero) from rounding
// toward zero. A negative value that rounds to zero gives "0.00", never "-0.00".
QString FloatToFixedStr(double value, int digits);

// "yyyy-mm-dd hh:nn:ss", or "yyyy-mm-dd" with dateOnly.
QString DateTimeToStrEx(TDateTime value, bool dateOnly = false);

// Index of text in list before adding; -1 when it was missing. The text is added when
// missing, or always with force.
int AddUniqueStr(TStringList &list, const QString &text, bool force = false);

// Occurrences of sub in text, overlapping ones included.
int CountSubStr(const QString &sub, const QString &text, bool ignoreCase);

// Text between the start marker (found from position) and the next end marker. An
// empty start marker starts at position; an empty end marker runs to the end. On
// success position := where the end marker starts; when nothing is found position :=
// 2147483647 and the result is empty. With ignoreCase the result is lower-case.
QString GetStrBetweenNext(const QString &startMark, const QString &endMark, const QString &source,
                          bool ignoreCase, int &position);
QString GetStrBetween(const QString &startMark, const QString &endMark, const QString &source,
                      bool ignoreCase, int startPosition = 1);

// Case-sensitive. Answers where the enclosed text starts and sets position to its
// length; 0 when a marker is missing (position is then just behind the start marker
// when only the end marker was missing, else unchanged).
int LocateStrBetween(const QString &startMark, const QString &endMark, const QString &source,
                     int &position);

