#pragma once
// TkivHttpPublic: stateless helpers around JSON objects. Every name is lower-cased before
// use; "path" names one member of the top-level object (not a nested path), empty for the
// object itself. Also the "head"/"body" result envelope and the framing of JSON plus raw
// data in one byte stream.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class TkivHttpPublic
{
public:
    // The object parsed from text ("{}" when empty). A text that does not parse gives an
    // empty object and the reason in error.
    static QJsonObject CreateJS(const QString &text, QString *error = nullptr);
    // Replaces the object's members by those parsed from text; false when it does not parse
    // (the object is then empty).
    static bool ChangeJoson(QJsonObject &object, const QString &text);

    static void SetValue(QJsonObject &object, const QString &path, const QString &field,
                         const QString &value);
    static void SetValue(QJsonObject &object, const QString &path, const QString &field,
                         qint64 value);
    static void SetValue(QJsonObject &object, const QString &path, const QString &field,
                         bool value);
    static void SetValue(QJsonObject &object, const QString &path, const QString &field,
                         double value);

    // The default when the path member or the field is missing; the text getter also when
    // the value is empty. Numbers and Booleans given as text are read as such.
    static QString GetValue(const QJsonObject &object, const QString &path, const QString &field,
                            const QString &def);
    static qint64 GetValue(const QJsonObject &object, const QString &path, const QString &field,
                           qint64 def);
    static bool GetValue(const QJsonObject &object, const QString &path, const QString &field,
                         bool def);
    static double GetValue(const QJsonObject &object, const QString &path, const QString &field,
                           double def);

    // The compact JSON text of the member at path, "{}" when missing.
    static QString GetSubJoson(const QJsonObject &object, const QString &path);
    static QByteArray Joson2Stream(const QJsonObject &object);

    static void SetResult(QJsonObject &object, bool value);
    static bool GetResult(const QJsonObject &object);
    static void SimpleError(qint64 code, const QString &text, QJsonObject &object);
    static void SimpleReturn(const QString &text, QJsonObject &object);
    static qint64 GetErrorCode(const QJsonObject &object);
    static QString GetErrorStr(const QJsonObject &object);

    // Framing: a 32-bit little-endian byte count n, n bytes of JSON text, then the data.
    // SetBinData rewrites data as the frame of json and the former data.
    static bool SetBinData(const QByteArray &json, QByteArray &data);
    static bool SetBinData(const QJsonObject &object, QByteArray &data);
    // Splits a frame: json gets the n bytes, data keeps the rest. False, with both left
    // unchanged, when the stream is shorter than its count says.
    static bool GetBinData(QByteArray &json, QByteArray &data);
    // The same into an object; false also when the JSON text does not parse.
    static bool GetBinData(QJsonObject &object, QByteArray &data);
};
