/*
 * Reads the print protocol's JSON bodies. Text is parsed as UTF-8 and only a top-level object
 * counts. Numbers are accepted as JSON numbers or as numeric text through wholeNumber.
 * ParsePrintTask fills a fresh TPrintTask with the task type, the server, the "D" variables,
 * record sets A0 to A4 and, for SQL batches, the statements.
 */
#include "tools/printsvc/print_task.h"

#include "platform/vcl/string_list.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace qel::printsvc
{

namespace
{

QJsonObject objectOf(const QString &text, bool &ok)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // A parse error, an array or a scalar at the top all give ok false and an empty object.
    ok = error.error == QJsonParseError::NoError && doc.isObject();
    return ok ? doc.object() : QJsonObject();
}

// A whole number written as a JSON number or as numeric text.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // The bound keeps the value within the range where doubles hold every integer exactly, so
        // the cast is exact. NaN, 3.5 and 1e16 are refused.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    if (value.isString()) {
        bool ok = false;
        // Numeric text is trimmed, so " 1802 " gives 1802, while "1802.0" fails toLongLong and
        // gives nothing.
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

} // namespace

QString JsonValueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // 5.0 gives "5", 2.5 gives "2.5", and 1e20 falls through to "1e+20".
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 15);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    default:
        return QString();
    }
}

void CopyJsonPairsToList(const QJsonObject &object, TStringList &list)
{
    // QJsonObject iterates its keys in sorted order, so the names are set in that order.
    for (auto it = object.begin(); it != object.end(); ++it)
        list.setValues(it.key(), JsonValueText(it.value()));
}

std::optional<quint16> PortValue(const QJsonValue &value)
{
    const auto n = wholeNumber(value);
    // 0, "65536" or "abc" give nothing; 80 or "80" give 80.
    if (!n || *n < 1 || *n > 65535)
        return std::nullopt;
    return static_cast<quint16>(*n);
}

bool ParseServerParam(const QString &text, TServerParam &out)
{
    bool ok = false;
    const QJsonObject o = objectOf(text, ok);
    if (!ok)
        return false;
    // A missing Host gives an empty host and a bad Port gives no port, yet the message still
    // counts as parsed.
    out.host = JsonValueText(o.value(QStringLiteral("Host")));
    out.port = PortValue(o.value(QStringLiteral("Port")));
    return true;
}

bool ParsePrintTask(const QString &text, TPrintTask &out, QString *why)
{
    bool ok = false;
    const QJsonObject o = objectOf(text, ok);
    if (!ok) {
        if (why)
            *why = QStringLiteral("任务不是JSON对象");
        return false;
    }
    // The reset keeps nothing from an earlier task in out.
    out = TPrintTask();
    out.text = text;
    const QJsonValue type = o.value(QStringLiteral("TaskType"));
    if (type.isUndefined() || type.isNull()) {
        out.taskType = 0;
    } else {
        const auto n = wholeNumber(type);
        // A missing or null TaskType gives 0, 1 or "1" gives 1, and 2, 1.5 or "abc" give -1.
        out.taskType = n && *n >= 0 && *n <= 1 ? static_cast<int>(*n) : -1;
    }
    out.printName = JsonValueText(o.value(QStringLiteral("printName")));
    out.path = JsonValueText(o.value(QStringLiteral("path")));
    out.host = JsonValueText(o.value(QStringLiteral("TCPHost")));
    out.portText = JsonValueText(o.value(QStringLiteral("TCPPort")));
    out.port = PortValue(o.value(QStringLiteral("TCPPort")));
    const QJsonValue d = o.value(QStringLiteral("Data_D"));
    // A "Data_D" that is not an object, such as a string, is ignored.
    out.hasDataD = d.isObject();
    if (out.hasDataD)
        out.dataD = d.toObject();
    for (int i = 0; i < RecordSetCount; ++i) {
        const QJsonValue v = o.value(QStringLiteral("Data_A") + QString::number(i));
        TTaskDataSet &set = out.dataSets[static_cast<size_t>(i)];
        set.present = v.isObject();
        if (!set.present)
            continue;
        const QJsonObject a = v.toObject();
        set.sql = JsonValueText(a.value(QStringLiteral("sql")));
        // Only a JSON true counts; the text "true" gives false.
        set.isField = a.value(QStringLiteral("IsField")).toBool(false);
        set.json = QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
    }
    if (out.taskType == 1) {
        // Every statement needs a member of its own: a count beyond the members present
        // would only make empty statements, and could ask for billions of them.
        const qint64 count = wholeNumber(o.value(QStringLiteral("sqlCount"))).value_or(0);
        // o.size() counts every member, TaskType included: an object of 4 members allows a
        // sqlCount up to 4 even if only "sql0" exists, and each missing member gives an empty
        // statement.
        out.sqlCountValid = count >= 0 && count <= o.size();
        if (out.sqlCountValid)
            for (qint64 i = 0; i < count; ++i)
                out.sqls << JsonValueText(o.value(QStringLiteral("sql") + QString::number(i)));
    }
    return true;
}

bool IsPlainFileName(const QString &name)
{
    // "a.fr3" passes; "../x" fails on its "/", and a name with a tab fails as a control character.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 ||
            c.unicode() == 0x7f)
            return false;
    return true;
}

} // namespace qel::printsvc
