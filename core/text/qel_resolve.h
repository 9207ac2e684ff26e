#pragma once
// TQelResolve reads the system's record texts and reads and writes at-key texts.
//
// Record text: records separated by ";", fields by ",", name and value by ":", e.g.
// "Name:Zhang,Age:30;Name:Li". Separators inside values are written "\:", "\,", "\;";
// the sequences "\n", "\t", "\r" are dropped before reading. Internally, and in the
// at-key form, they are the entities "&#colon&", "&#comma&" and "&#semi&".
// At-key text: entries "@" + key + ":" + value + ",", keys trimmed and lower-cased.

#include "platform/vcl/string_list.h"

#include <QString>

class TQelResolve
{
public:
    TQelResolve() = default;

    // Loads a record text; with isTran names and values are lower-cased. No record is
    // current until next().
    void init(const QString &sValue, bool isTran = false);
    // Makes the next record current. False when no text is left, and also at an empty
    // record ("a:1;;b:2" reads one record): that is how writers end a list.
    bool next();

    // Fields of the current record; names compared without regard to case. A missing
    // or empty value gives the default.
    QString getValue(const QString &sName, const QString &defaultV = QString()) const;
    QString getValue(int index, const QString &defaultV = QString()) const;
    QString getName(int index, const QString &defaultV = QString()) const;
    int getIndexByName(const QString &sName, int defaultV = -1) const;
    int getQelDataSize() const { return m_DataList.Count(); }
    // The fields as name=value lines in record order.
    const TStringList &DataList() const { return m_DataList; }
    // The text as handed to init.
    QString toString() const { return m_sInitValue; }

    // At-key texts. A missing entry, one without a closing "," or an empty value gives
    // the default; values are stored with separators as entities and read back plain.
    static QString getQelValue(const QString &str, const QString &key,
                               const QString &defaultV = QString());
    // Appends an entry; an existing entry of the key stays (the key then occurs twice).
    static void addQelValue(QString &str, const QString &key, const QString &value);
    // Removes the first entry of the key.
    static void delQelValue(QString &str, const QString &key);
    // Removes the first entry and appends the new one (the entry moves to the end).
    static void setQelValue(QString &str, const QString &key, const QString &value);

    // isTurn: "\:" "\," "\;" become entities; otherwise ":" "," ";" do.
    static QString escape(const QString &str, bool isTurn);
    // Entities become "\:" "\," "\;" (isTurn) or ":" "," ";".
    static QString deEscape(const QString &str, bool isTurn);
    // Replaces every occurrence, ignoring case.
    static void strReplace(QString &str, const QString &oldPattern, const QString &newPattern);
    // sSub := the text before the first sPlit (case-sensitive), removed from sValue
    // with the separator; answers its 1-based position, 0 when absent.
    static int strSplit(QString &sValue, QString &sSub, const QString &sPlit);

    // When false, a field with an empty name is stored under " ".
    bool FIsTrim = true;

private:
    void addField(const QString &piece);

    QString m_sValue;
    QString m_sInitValue;
    TStringList m_DataList;
};
