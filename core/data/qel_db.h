#pragma once
// TQelDB: the abstract record cursor through which the data set, trees, grids and
// lookup edits take rows from sources that are not queries. A source supplies the
// record and field counts, field names and cell texts; the cursor adds navigation,
// lookup by name, whole-record lists and a field view of one cell (TQelField).

#include "platform/ado/ado_types.h"

#include <QObject>
#include <QString>
#include <memory>

class TRecordset;
class TStringList;

// The string field a cursor hands out for one cell. It belongs to no data set.
class TQelField : public IQelField
{
public:
    TQelField() = default;

    int FieldNo() const { return FFieldNo; } // 1-based column
    void setFieldNo(int no) { FFieldNo = no; }
    int DataSize() const { return FDataSize; }
    void setDataSize(int size) { FDataSize = size; }
    QString AsString() const { return FValue; }
    void setAsString(const QString &value) { FValue = value; }
    void setFieldName(const QString &name) { FName = name; }
    void SetQelDataType(int type) { FDataType = type; }

    QString FieldName() const override { return FName; }
    int DataType() const override { return FDataType; }
    int DefinedSize() const override { return FDataSize; }
    int Precision() const override { return 0; }
    int NumericScale() const override { return 0; }
    bool IsNull() const override { return false; }
    QVariant Value() const override { return FValue; }

private:
    int FFieldNo = 0;
    int FDataSize = 100;
    int FDataType = adVarChar;
    QString FName;
    QString FValue;
};

// A source must stand on record 0 when it is created: First does not move a
// cursor whose record number is already 0. Main thread only.
class TQelDB : public QObject
{
public:
    explicit TQelDB(QObject *owner = nullptr);
    ~TQelDB() override;

    quint32 RecNo() const { return FRecNo; }
    void setRecNo(quint32 value) { SetRecNo(value); }
    quint32 RecordCount() const { return GetRecordCount(); }
    quint16 FieldCount() const { return GetFieldCount(); }
    bool Active() const { return GetActive(); }

    // Nothing when value is the current record or there are no records; a value at
    // or beyond the count means the last record; the number changes only when the
    // source could move there.
    virtual void SetRecNo(quint32 value);
    virtual quint32 GetRecordCount() const = 0;
    virtual quint16 GetFieldCount() const = 0;
    virtual bool GetActive() const { return GetFieldCount() != 0; }
    virtual void First();
    virtual void Last();
    // Past the last record (or on an empty cursor) the number becomes the record
    // count and the answer is false.
    virtual bool Next();
    virtual bool Prev();
    bool BoF() const;
    bool EoF() const;
    virtual bool FieldExist(const QString &fieldName) const;
    virtual bool move(quint32 recNo) = 0;
    // recNo >= 0 moves there first; then appends every field of the current record
    // as "name=value" (isKeyValue) or the value alone. The list is not cleared.
    virtual void GetValueList(TStringList &strList, bool isKeyValue, qint64 recNo = -1);
    virtual QString GetValueByName(const QString &fieldName, qint64 recNo = -1) const;
    // recNo -1 is the current record.
    virtual QString GetValue(quint16 fieldIndex, qint64 recNo = -1) const = 0;
    virtual QString getFieldName(int col) const = 0;
    virtual int getFieldIndex(const QString &fieldName) const = 0;
    // The one shared field object, filled for the cell of the current record;
    // nullptr when col is out of range. Copy what you need before the next call.
    virtual TQelField *getField(int col);
    // A source whose records are frozen rows (TRecordset::Freeze) hands them out, its
    // records being their visible rows in order and its texts the ones their fields show,
    // so that a reader may keep them instead of copying every cell. Null for the others.
    virtual std::shared_ptr<const TRecordset> FrozenRecords() const { return nullptr; }

protected:
    quint32 FRecNo = 0;
    std::unique_ptr<TQelField> FField;
};
