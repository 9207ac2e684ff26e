#pragma once
// Small text functions shared by the grids, edits, trees, transport and reports:
// cutting at a token, line-break escaping in name=value lists, splitting without
// breaking at blanks, masking confidential values, comparing dotted versions, date
// texts and the log-line prefix. No state; safe on any thread.

#include "platform/vcl/date_time.h"
#include "platform/vcl/string_list.h"

#include <QString>

// The part of s before the first token; s itself when the token does not occur.
QString TextBeforeToken(const QString &token, const QString &s);
// The part of s after the first token; empty when the token does not occur.
QString TextAfterToken(const QString &token, const QString &s);
// s without any CR or LF.
QString RemoveLineBreaks(const QString &s);

// In every item with a non-empty value: CR LF, then any lone LF, become token.
void EscapeListLineBreaks(TStringList &list, const QString &token);
// In every item with a non-empty value: token becomes CR LF.
void UnescapeListLineBreaks(TStringList &list, const QString &token);

// Fills list from s split at the list's delimiter (honouring its quote character),
// keeping blanks inside items; with deleteEmpty, empty items are dropped.
void SplitKeepSpaces(const QString &s, TStringList &list, bool deleteEmpty);

// Appends delimiter (only when s is not empty) and value; nothing for an empty value.
void AppendWithDelimiter(QString &s, const QString &value, const QString &delimiter);

// For display: "a*" for two characters, "abc****hijk" for eleven (phone numbers),
// otherwise a third kept at each end around asterisks (identity numbers keep 6 + 6).
QString MaskSecretText(const QString &s);

// Whether the four-part version a is equal to or newer than b. Texts with fewer than
// four parts are never at least anything; parts 1 to 3 compare as 16-bit numbers
// (empty or non-numeric parts count as 0), then a's fourth part must be at least b's.
bool IsVersionAtLeast(const QString &a, const QString &b);

QString FormatDateTimeText(const QString &format, TDateTime value);
// The text read as a date-time; def when it is not one. Never raises.
TDateTime TextToDateTime(const QString &s, TDateTime def);

// "hh:nn:ss.zzz->" of the current time: the start of every transport log line.
QString LogTimePrefix();
