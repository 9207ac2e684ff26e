/*
 * Stateless helpers that read and write one level of a JSON object, lower-casing every member
 * name, and build the reply envelope of "head.result" and "body.errorcode", "body.errorstr" or
 * "body.retstr". CreateJS is the single parser: ChangeJoson and the object overload of GetBinData
 * decide success by whether it filled in an error text. The typed getters share memberOf and the
 * setters share setMember, so a value written under a path is read back from the same place. The
 * framing pair prefixes JSON text with its 32-bit little-endian length, so a JSON header and raw
 * bytes can travel as one stream.
 */
#include "modules/inpatient/billing/payments/http_public.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

namespace
{
// An empty path reads the field from the object itself; otherwise it reads from the member named
// by path. When that member is missing or is not an object, Undefined is returned, and each getter
// turns that into its default.
QJsonValue memberOf(const QJsonObject &object, const QString &path, const QString &field)
{
    if (path.isEmpty())
        return object.value(field.toLower());
    const QJsonValue sub = object.value(path.toLower());
    if (!sub.isObject())
        return QJsonValue(QJsonValue::Undefined);
    return sub.toObject().value(field.toLower());
}

void setMember(QJsonObject &object, const QString &path, const QString &field,
               const QJsonValue &value)
{
    if (path.isEmpty()) {
        object.insert(field.toLower(), value);
        return;
    }
    // If the member at path exists but is not an object, toObject gives an empty object, so the
    // old value is replaced by an object holding only the new field. Fields already in an object
    // member are kept.
    const QString p = path.toLower();
    QJsonObject sub = object.value(p).toObject();
    sub.insert(field.toLower(), value);
    object.insert(p, sub);
}
} // namespace

QJsonObject TkivHttpPublic::CreateJS(const QString &text, QString *error)
{
    // Blank or whitespace-only text is not a parse error: it gives an empty object and leaves
    // error untouched.
    if (text.trimmed().isEmpty())
        return {};
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &pe);
    // Valid JSON whose top level is an array or a scalar is refused with a fixed message, because
    // callers need an object.
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error)
            *error = pe.error != QJsonParseError::NoError ? pe.errorString()
                                                          : QStringLiteral("不是JSON对象");
        return {};
    }
    return doc.object();
}

bool TkivHttpPublic::ChangeJoson(QJsonObject &object, const QString &text)
{
    QString error;
    object = CreateJS(text, &error);
    // Success is judged only by the error text, so blank text counts as success and leaves the
    // object empty.
    return error.isEmpty();
}

QByteArray TkivHttpPublic::CreateStream(const QString &)
{
    return {};
}

QString TkivHttpPublic::ToJson(const QString &) const
{
    return QString::fromUtf8(QJsonDocument(QJsonObject()).toJson(QJsonDocument::Compact));
}

void TkivHttpPublic::SetValue(QJsonObject &o, const QString &p, const QString &f, const QString &v)
{
    setMember(o, p, f, v);
}
void TkivHttpPublic::SetValue(QJsonObject &o, const QString &p, const QString &f, qint64 v)
{
    setMember(o, p, f, v);
}
void TkivHttpPublic::SetValue(QJsonObject &o, const QString &p, const QString &f, bool v)
{
    setMember(o, p, f, v);
}
void TkivHttpPublic::SetValue(QJsonObject &o, const QString &p, const QString &f, double v)
{
    setMember(o, p, f, v);
}

QString TkivHttpPublic::GetValue(const QJsonObject &o, const QString &p, const QString &f,
                                 const QString &def)
{
    const QJsonValue v = memberOf(o, p, f);
    QString s;
    if (v.isString())
        s = v.toString();
    else if (v.isDouble())
        s = QString::number(v.toDouble(), 'g', 15);
    else if (v.isBool())
        s = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    else if (v.isObject() || v.isArray())
        s = QString::fromUtf8(v.isObject() ? QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)
                                           : QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    return s.isEmpty() ? def : s;
}

qint64 TkivHttpPublic::GetValue(const QJsonObject &o, const QString &p, const QString &f, qint64 def)
{
    const QJsonValue v = memberOf(o, p, f);
    if (v.isDouble())
        return v.toInteger(def);
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        return ok ? n : def;
    }
    return def;
}

bool TkivHttpPublic::GetValue(const QJsonObject &o, const QString &p, const QString &f, bool def)
{
    const QJsonValue v = memberOf(o, p, f);
    if (v.isBool())
        return v.toBool();
    if (v.isString()) {
        // Only "true" and "false" in any case are accepted, so "TRUE" gives true while "1" or
        // "yes" gives def.
        const QString s = v.toString().toLower();
        if (s == QLatin1String("true"))
            return true;
        if (s == QLatin1String("false"))
            return false;
    }
    return def;
}

double TkivHttpPublic::GetValue(const QJsonObject &o, const QString &p, const QString &f, double def)
{
    const QJsonValue v = memberOf(o, p, f);
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        return ok ? d : def;
    }
    return def;
}

QString TkivHttpPublic::GetSubJoson(const QJsonObject &o, const QString &p)
{
    const QJsonValue v = o.value(p.toLower());
    if (v.isObject())
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    if (v.isArray())
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    return QStringLiteral("{}");
}

QByteArray TkivHttpPublic::Joson2Stream(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void TkivHttpPublic::SetResult(QJsonObject &o, bool value)
{
    setMember(o, QStringLiteral("head"), QStringLiteral("result"), value);
}

bool TkivHttpPublic::GetResult(const QJsonObject &o)
{
    // Unlike the bool getter, this accepts only a real JSON Boolean, so a result stored as the
    // text "true" counts as false.
    return memberOf(o, QStringLiteral("head"), QStringLiteral("result")).toBool(false);
}

void TkivHttpPublic::SimpleError(qint64 code, const QString &text, QJsonObject &o)
{
    // Because setMember keeps an existing body object, other body members survive; only
    // head.result, errorcode and errorstr are overwritten.
    SetResult(o, false);
    setMember(o, QStringLiteral("body"), QStringLiteral("errorcode"), code);
    setMember(o, QStringLiteral("body"), QStringLiteral("errorstr"), text);
}

void TkivHttpPublic::SimpleReturn(const QString &text, QJsonObject &o)
{
    SetResult(o, true);
    setMember(o, QStringLiteral("body"), QStringLiteral("retstr"), text);
}

qint64 TkivHttpPublic::GetErrorCode(const QJsonObject &o)
{
    return GetValue(o, QStringLiteral("body"), QStringLiteral("errorcode"), qint64(0));
}

QString TkivHttpPublic::GetErrorStr(const QJsonObject &o)
{
    return GetValue(o, QStringLiteral("body"), QStringLiteral("errorstr"), QString());
}

bool TkivHttpPublic::SetBinData(const QByteArray &json, QByteArray &data)
{
    // The limit keeps the count plus its 4-byte prefix within a signed 32-bit size. Only the JSON
    // length is checked, not the data.
    if (json.size() > 0x7fffffff - 4)
        return false;
    // For json "{}" and data "AB", the frame is the bytes 02 00 00 00, then "{}", then "AB".
    QByteArray frame(4, '\0');
    qToLittleEndian<quint32>(static_cast<quint32>(json.size()), frame.data());
    frame += json;
    frame += data;
    data = frame;
    return true;
}

bool TkivHttpPublic::SetBinData(const QJsonObject &object, QByteArray &data)
{
    return SetBinData(Joson2Stream(object), data);
}

bool TkivHttpPublic::GetBinData(QByteArray &json, QByteArray &data)
{
    if (data.size() < 4)
        return false;
    const quint32 n = qFromLittleEndian<quint32>(data.constData());
    // The comparison is done in 64 bits, and data.size() is at least 4 here. An 8-byte stream
    // whose count says 5 is refused because only 4 bytes follow the prefix.
    if (n > static_cast<quint64>(data.size()) - 4)
        return false;
    json = data.mid(4, n);
    data = data.mid(4 + qsizetype(n));
    return true;
}

bool TkivHttpPublic::GetBinData(QJsonObject &object, QByteArray &data)
{
    QByteArray json;
    // The split works on a copy, so a frame whose JSON does not parse leaves both object and data
    // unchanged.
    QByteArray rest = data;
    if (!GetBinData(json, rest))
        return false;
    QString error;
    const QJsonObject parsed = CreateJS(QString::fromUtf8(json), &error);
    if (!error.isEmpty())
        return false;
    object = parsed;
    data = rest;
    return true;
}
