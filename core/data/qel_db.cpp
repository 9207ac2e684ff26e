/*
 * Implements the navigation and lookup that every record cursor shares, on top of the counts,
 * names, texts and move that a source supplies. Each step goes through SetRecNo, which clamps the
 * number and asks the source's move before changing FRecNo. Next is the one place that sets FRecNo
 * past the last record, which is what makes EoF true. Lookups by name go through getFieldIndex,
 * and getField refills the single owned TQelField on every call.
 */
#include "core/data/qel_db.h"

#include "platform/vcl/string_list.h"

TQelDB::TQelDB(QObject *owner) : QObject(owner), FField(std::make_unique<TQelField>()) {}

TQelDB::~TQelDB() = default;

void TQelDB::SetRecNo(quint32 value)
{
    const quint32 count = GetRecordCount();
    if (value == FRecNo || count == 0)
        return;
    // Example: with 5 records, SetRecNo(9) becomes 4.
    if (value >= count)
        value = count - 1;
    // A source that refuses the move keeps the old number.
    if (move(value))
        FRecNo = value;
}

void TQelDB::First()
{
    SetRecNo(0);
}

void TQelDB::Last()
{
    const quint32 count = GetRecordCount();
    if (count > 0)
        SetRecNo(count - 1);
}

bool TQelDB::Next()
{
    const quint32 count = GetRecordCount();
    if (count > 0 && FRecNo < count - 1) {
        SetRecNo(FRecNo + 1);
        return true;
    }
    // Example: 3 records on record 2 gives FRecNo 3, so EoF is true and BoF false; a later Prev
    // goes back to 2 through SetRecNo.
    FRecNo = count;
    return false;
}

bool TQelDB::Prev()
{
    if (FRecNo > 0) {
        SetRecNo(FRecNo - 1);
        return true;
    }
    return false;
}

bool TQelDB::BoF() const
{
    return GetRecordCount() == 0 || FRecNo == 0;
}

bool TQelDB::EoF() const
{
    const quint32 count = GetRecordCount();
    return count == 0 || FRecNo >= count;
}

bool TQelDB::FieldExist(const QString &fieldName) const
{
    return getFieldIndex(fieldName) >= 0;
}

void TQelDB::GetValueList(TStringList &strList, bool isKeyValue, qint64 recNo)
{
    if (recNo >= 0)
        SetRecNo(static_cast<quint32>(qMin<qint64>(recNo, 0xFFFFFFFFLL)));
    const int fields = GetFieldCount();
    for (int col = 0; col < fields; ++col) {
        const QString value = GetValue(static_cast<quint16>(col), -1);
        if (isKeyValue)
            strList.Add(getFieldName(col) + QLatin1Char('=') + value);
        else
            strList.Add(value);
    }
}

QString TQelDB::GetValueByName(const QString &fieldName, qint64 recNo) const
{
    const int col = getFieldIndex(fieldName);
    if (col < 0)
        return QString();
    return GetValue(static_cast<quint16>(col), recNo);
}

TQelField *TQelDB::getField(int col)
{
    if (col < 0 || col >= GetFieldCount())
        return nullptr;
    // Each call overwrites the previous cell's name and text, while type and size are always the
    // string defaults and the number is 1-based.
    FField->setAsString(GetValue(static_cast<quint16>(col), -1));
    FField->setFieldName(getFieldName(col));
    FField->SetQelDataType(adVarChar);
    FField->setDataSize(100);
    FField->setFieldNo(col + 1);
    return FField.get();
}
