#pragma once
// TkivHttpPublic: stateless helpers around JSON objects. Every name is lower-cased before
// use; "path" names one member of the top-level object (not a nested path), empty for the
// object itself. Also the "head"/"body" result envelope and the framing of JSON plus raw
// data in one byte stream.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSslCertificate>
#include <QString>

class TADOQuery;

class TkivHttpPublic
{
public:
    // The object parsed from text ("{}" when empty). A text that does not parse gives an
    // empty object and the reason in error.
    static QJsonObject CreateJS(const QString &text, QString *error = nullptr);
    // Replaces the object's members by those parsed from text; false when it does not parse
    // (the object is then empty).
    static bool ChangeJoson(QJsonObject &object, const QString &text);
    // A new, empty stream for UTF-8 text (the argument is not read).
    static QByteArray CreateStream(const QString &text);
    // The object itself as JSON: "{}", the class keeping nothing (context is not read).
    QString ToJson(const QString &context = QString()) const;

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

    // The query's rows as JSON: head.result, body.recordcount and body.fieldcount; with
    // withFields the member "fields" (name, index, datatype as the field type's name such
    // as "ftString", size, datasize, require); the member "datas" with one object per row
    // (lower-cased field names, values in the display form of ADOFieldValueToText). The
    // query's cursor stays. A closed query gives error 1000 "数据集未打开" and false.
    static bool DataSet2Joson(const TADOQuery &query, QJsonObject &object, bool withFields);
    // The field type name of a column type ("ftWideString" for adVarWChar).
    static QString FieldTypeName(int adoType);
    // The query's rows as an ADTG stream. False, with the stream empty and the reason in
    // error, when the query is closed or its rows cannot be written.
    static bool DataSet2Stream(const TADOQuery &query, QByteArray &stream,
                               QString *error = nullptr);
    // Opens the query on the rows of an ADTG stream; false (query unchanged) when it does
    // not read.
    static bool Stream2DataSet(TADOQuery &query, const QByteArray &stream,
                               QString *error = nullptr);
    // A request with no body: the data (or the part of url after its first "?") travels
    // as the URL's query, through the system's proxy settings; HTTPS verifies the server
    // against trusted (empty: the system's CAs). The answer's body goes into result, with
    // any status. False when nothing was answered (no connection, TLS, 30-second time-out).
    static bool SendHttp(const QString &url, const QString &data, const QString &method,
                         QByteArray &result, const QList<QSslCertificate> &trusted = {});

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
