#include "platform/sqldialect/field_values.h"

#include "platform/ado/recordset.h"
#include "platform/sqldialect/sql_datetime.h"

#include <QRegularExpression>
#include <cmath>

namespace qel::sqldialect
{

namespace
{

// A text in a number column is SQL Server's conversion error unless it is a number (an
// empty text is 0 where SQL Server reads it so).
bool numberText(const QVariant &stored, int adoType, QString *error)
{
    const QString t = stored.toString().trimmed();
    bool number = false;
    t.toDouble(&number);
    static const QRegularExpression digits(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    if (t.isEmpty() ? adoType != adNumeric && adoType != adDecimal
                    : number && digits.match(t).hasMatch())
        return true;
    if (error) {
        const char *type = adoType == adNumeric || adoType == adDecimal ? "numeric"
                           : adoType == adCurrency                     ? "money"
                           : adoType == adDouble || adoType == adSingle ? "float"
                           : adoType == adBigInt                        ? "bigint"
                           : adoType == adSmallInt                      ? "smallint"
                           : adoType == adInteger                       ? "int"
                                                                        : "tinyint";
        *error = QStringLiteral("Conversion failed when converting the varchar value '%1' to "
                                "data type %2.")
                     .arg(stored.toString(), QLatin1String(type));
    }
    return false;
}

} // namespace

QVariant fieldValue(const QVariant &stored, int adoType, int scale, bool *ok, QString *error)
{
    if (ok)
        *ok = true;
    const int id = stored.typeId();
    if (id == QMetaType::UnknownType)
        return QVariant();
    const bool isText = id == QMetaType::QString;
    const bool isReal = id == QMetaType::Double;
    // Texts of text columns stay as they are.
    if (isText && StorageKindOf(adoType) == TStorageKind::Text && !IsNumericFieldType(adoType))
        return stored;
    if (isText && IsNumericFieldType(adoType) && adoType != adBoolean &&
        !numberText(stored, adoType, error)) {
        if (ok)
            *ok = false;
        return QVariant();
    }
    switch (adoType) {
    case adInteger:
    case adBigInt:
    case adSmallInt:
    case adTinyInt:
    case adUnsignedTinyInt:
        if (isText) {
            bool whole = false;
            const qint64 v = stored.toString().trimmed().toLongLong(&whole);
            return whole ? QVariant(v) : QVariant(qint64(std::llround(stored.toDouble())));
        }
        if (isReal)
            return QVariant(qint64(std::llround(stored.toDouble())));
        return QVariant(stored.toLongLong());
    case adBoolean:
        return QVariant(qint64(stored.toDouble() != 0 ? 1 : 0));
    case adDouble:
    case adSingle:
        return QVariant(stored.toDouble());
    case adCurrency:
        return QVariant(qint64(std::llround(stored.toDouble() * 10000.0)));
    case adNumeric:
    case adDecimal:
        if (isReal)
            return QVariant(QString::number(stored.toDouble(), 'f', scale));
        return QVariant(stored.toString().trimmed());
    case adDBTimeStamp:
    case adDate:
    case adDBDate: {
        if (!isText && id != QMetaType::QByteArray)
            return QVariant(stored.toDouble());
        double d = 0;
        if (isText && fromDbDateTime(stored.toString(), d))
            return QVariant(d);
        if (ok)
            *ok = false;
        if (error)
            *error = QStringLiteral("Conversion failed when converting date and/or time from "
                                    "character string.");
        return QVariant();
    }
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        return QVariant(stored.toByteArray());
    default:
        return QVariant(stored.toString());
    }
}

namespace {

// True when the raw setter for the value's type writes the storage the field keeps.
bool fitsStorage(TStorageKind kind, int typeId)
{
    switch (typeId) {
    case QMetaType::UnknownType:
        return true;
    case QMetaType::LongLong:
        return kind == TStorageKind::Integer;
    case QMetaType::Double:
        return kind == TStorageKind::Float;
    case QMetaType::QString:
        return kind == TStorageKind::Text;
    case QMetaType::QByteArray:
        return kind == TStorageKind::Bytes;
    default:
        return false;
    }
}

} // namespace

bool setFieldValue(TRecordset &rs, int r, int c, const QVariant &value, QString *error)
{
    // A value of another kind than the field keeps (a stored procedure's text in a date
    // column, say) is converted as a stored value would be, or refused: the raw setters
    // write only their own storage.
    const TFieldDef &def = rs.FieldDef(c);
    const TStorageKind kind = StorageKindOf(def.DataType);
    QVariant converted;
    if (!fitsStorage(kind, value.typeId())) {
        bool ok = true;
        converted = fieldValue(value, def.DataType, def.NumericScale, &ok, error);
        if (!ok)
            return false;
        if (!fitsStorage(kind, converted.typeId())) {
            if (error)
                *error = QStringLiteral("Column %1 holds a value its type cannot keep.")
                             .arg(def.Name);
            return false;
        }
    }
    const QVariant &v = converted.isValid() ? converted : value;
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        break; // a new row is NULL already
    case QMetaType::LongLong:
        if (!TRecordset::IntegerFits(rs.FieldDef(c).DataType, v.toLongLong())) {
            if (error)
                *error = QStringLiteral("Arithmetic overflow error for column %1.")
                             .arg(rs.FieldDef(c).Name);
            return false;
        }
        rs.SetRawInt(r, c, v.toLongLong());
        break;
    case QMetaType::Double:
        rs.SetRawFloat(r, c, v.toDouble());
        break;
    case QMetaType::QString:
        rs.SetRawText(r, c, v.toString());
        break;
    case QMetaType::QByteArray:
        rs.SetRawBytes(r, c, v.toByteArray());
        break;
    default:
        rs.SetRawValue(r, c, v);
        break;
    }
    return true;
}

bool fillRecordset(const RowSet &set, TRecordset &rs, QString *error)
{
    std::vector<TFieldDef> defs;
    defs.reserve(set.columns.size());
    for (const ColumnDescription &c : set.columns) {
        SqlType t = c.type;
        if (!t.known()) {
            t.adoType = adVarWChar;
            t.size = 4000;
        }
        defs.push_back(MakeFieldDef(c.name, t.adoType, t.size, t.nullable, t.precision, t.scale));
    }
    rs.Reset(std::move(defs));
    rs.ReserveRows(int(set.rows.size()));
    const int cols = int(set.columns.size());
    for (const auto &row : set.rows) {
        const int r = rs.AddRawRow();
        for (int c = 0; c < cols; ++c) {
            const TFieldDef &def = rs.FieldDef(c);
            bool ok = true;
            const QVariant v =
                fieldValue(row[size_t(c)], def.DataType, def.NumericScale, &ok, error);
            if (!ok)
                return false;
            if (!setFieldValue(rs, r, c, v, error))
                return false;
        }
    }
    rs.RawRowsChanged();
    rs.First();
    return true;
}

} // namespace qel::sqldialect
