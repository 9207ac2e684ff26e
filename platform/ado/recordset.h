#pragma once
// TRecordset: the rows of a query result with ADO field types, a cursor, edits, locate,
// filter and sort. Storage is per column (integers, doubles, texts or bytes plus a null
// flag), so a decoded result costs little more than its values. Clones share the rows
// and have their own cursor, filter and sort, as ADO clones do.
//
// Cursor rules follow the original data sets: after Open or First the first row is
// current and Bof is true; Next on the last row sets Eof and stays; RecNo is 1-based
// (-1 when there is no row). Moving the cursor while editing posts the edit first.

#include "platform/ado/ado_types.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/date_time.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

// Column description: what ADTG column descriptors carry.
struct TFieldDef {
    QString Name;
    int DataType = adEmpty; // a TFieldType code
    int DefinedSize = 0;    // bytes for ANSI text and binary, characters for Unicode text
    int Precision = 255;
    int NumericScale = 255;
    bool Nullable = true;
    // ADTG column flags beyond what type and nullability imply (key column 0x8000,
    // row version 0x200, ...); kept so a result passes through unchanged.
    quint32 ExtraFlags = 0;
};

// A definition with the conventional size, precision and scale of the type (those a
// SQL Server provider reports). size matters for text, binary and var-numeric types;
// precision/scale only for decimal and numeric (-1 keeps the default).
TFieldDef MakeFieldDef(const QString &name, int type, int size = 0, bool nullable = true,
                       int precision = -1, int scale = -1);

// How a field's values are held.
enum class TStorageKind { Integer, Float, Text, Bytes, Unsupported };
// Integer: integers, booleans (0/1), currency (raw ten-thousandths). Float: floats and
// all date/time types (TDateTime). Text: strings, decimal/numeric (exact decimal text)
// and GUIDs ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"). Bytes: binary.
TStorageKind StorageKindOf(int adoType);

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;

class TRecordset;

// One column seen through the recordset's current row (or its edit buffer).
class TField : public IQelField
{
public:
    TField(TRecordset *owner, int index) : m_rs(owner), m_index(index) {}

    // IQelField
    QString FieldName() const override;
    int DataType() const override;
    int DefinedSize() const override;
    int Precision() const override;
    int NumericScale() const override;
    bool IsNull() const override;
    QVariant Value() const override;

    int Index() const { return m_index; }
    const TFieldDef &Def() const;
    TRecordset *Recordset() const { return m_rs; }

    // Conversions of the current value; NULL gives "", 0, 0.0, false.
    // Text that is no number gives 0. Booleans read "True"/"False"; dates read
    // "yyyy-mm-dd hh:nn:ss" ("yyyy-mm-dd" at midnight); numerics without trailing zeros.
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    TDateTime AsDateTime() const;
    Currency AsCurrency() const;
    bool AsBoolean() const;
    QByteArray AsBytes() const;

    // Setters write the edit buffer; in browse state they start an edit of the current
    // row first (as an ADO recordset does). They answer false when the value does not
    // fit the field's type (the buffer is then unchanged) or there is no row.
    bool setValue(const QVariant &v); // invalid QVariant sets NULL
    bool setAsString(const QString &v);
    bool setAsInteger(qint64 v);
    bool setAsFloat(double v);
    bool setAsDateTime(TDateTime v);
    bool setAsCurrency(Currency v);
    bool setAsBoolean(bool v);
    bool Clear(); // sets NULL

private:
    TRecordset *m_rs;
    int m_index;
};

class TRecordset
{
public:
    TRecordset();
    explicit TRecordset(std::vector<TFieldDef> defs);
    ~TRecordset();
    TRecordset(const TRecordset &) = delete;
    TRecordset &operator=(const TRecordset &) = delete;

    // Replaces the columns and drops every row; the recordset becomes active.
    void Reset(std::vector<TFieldDef> defs);
    // Drops columns and rows; the recordset becomes inactive.
    void Close();
    bool Active() const;
    TDataSetState State() const { return m_state; }

    // A new recordset on the same rows, cursor on its first row, no filter or sort.
    std::shared_ptr<TRecordset> Clone() const;

    // Fields.
    int FieldCount() const;
    TField *Fields(int index) const;              // nullptr when out of range
    TField *FindField(const QString &name) const; // case-insensitive; nullptr if missing
    // Never null: a missing name gives a detached NULL field (and a warning in the log),
    // so a caller reading a misspelt field gets an empty value instead of a crash.
    TField *FieldByName(const QString &name) const;
    int FieldIndex(const QString &name) const; // -1 when missing
    const TFieldDef &FieldDef(int index) const;
    QStringList FieldNames() const;

    // Cursor over the visible rows (after filter and sort).
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    int RecNo() const;
    bool setRecNo(int recNo); // 1-based; false when out of range
    void First();
    void Last();
    void Next();
    void Prior();
    bool MoveBy(int distance);

    // Finds the first visible row whose fields (names separated by ";") equal the values
    // (a QVariantList for several fields); the row becomes current. loPartialKey matches
    // text prefixes, loCaseInsensitive ignores case. NULL matches an invalid QVariant.
    bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = 0);

    // Filter expression in the ADO form: "name = 'x' AND (age >= 3 OR flag <> 1)", with
    // = <> < > <= >= LIKE ('*' or '%' wildcards, '_' is no wildcard), values in single quotes,
    // #dates#, numbers or NULL ("IS NULL"/"IS NOT NULL" too). Applied while Filtered is true.
    // setFilter answers false (filter unchanged) with FilterError() for a bad expression.
    QString Filter() const { return m_filter; }
    bool setFilter(const QString &expression);
    QString FilterError() const { return m_filterError; }
    bool Filtered() const { return m_filtered; }
    void setFiltered(bool on);
    // Row filter in code; combined with the expression.
    std::function<bool(const TRecordset &)> OnFilterRecord;

    // "name ASC, date DESC"; empty restores load order. Unknown fields answer false.
    QString Sort() const { return m_sort; }
    bool setSort(const QString &spec);

    // Editing. Append starts a new row (all NULL) that Post adds at the end; Edit copies
    // the current row into the buffer. Post answers false when there is nothing to post.
    void Append();
    bool Edit();
    bool Post();
    void Cancel();
    bool Delete(); // deletes the current row; the next one becomes current

    // A read-only recordset refuses Append, Edit, Delete and field assignments.
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    // For good: the rows become read-only for this recordset and every clone sharing them
    // (a pending edit is cancelled, one of a clone is refused at Post), so that readers may
    // keep them instead of copying. Filter and sort stay free; the raw writers below must
    // not be used on frozen rows.
    void Freeze();
    bool Frozen() const;

    // Appends a whole row of values in field order (missing values are NULL).
    bool AppendRecord(const QVariantList &values);

    // Low-level access for codecs and models: rows are addressed by physical index
    // (load order, deleted rows excluded by the view). Values are in storage form.
    int PhysicalRowCount() const;
    int PhysicalRow(int visibleIndex) const; // -1 when out of range
    bool RowDeleted(int physicalRow) const;
    int AddRawRow(); // a new physical row with every value NULL; not current
    void ReserveRows(int count);
    bool RawIsNull(int row, int col) const;
    qint64 RawInt(int row, int col) const;
    double RawFloat(int row, int col) const;
    QString RawText(int row, int col) const;
    // The text without a copy; valid until the recordset's rows change.
    QStringView RawTextView(int row, int col) const;
    const QByteArray &RawBytes(int row, int col) const;
    void SetRawNull(int row, int col);
    void SetRawInt(int row, int col, qint64 v);
    void SetRawFloat(int row, int col, double v);
    void SetRawText(int row, int col, QStringView v);
    // Room for a text of that many UTF-16 units, written by the caller right away.
    char16_t *SetRawTextBuffer(int row, int col, qsizetype length);
    void SetRawBytes(int row, int col, QByteArray v);
    QVariant RawValue(int row, int col) const;             // storage form, invalid when NULL
    bool SetRawValue(int row, int col, const QVariant &v); // converts; false if it cannot
    void SetRawStorage(int row, int col, const QVariant &storage); // already in storage form
    // Bytes held by values (not counting text and binary payloads).
    qint64 StorageBytes() const;
    // Call after a batch of raw additions so that cursors see the new rows.
    void RawRowsChanged();

    // Changes whenever rows are added, removed, edited or reordered, and when this
    // recordset's filter or sort changes (so views over it reset).
    quint64 Generation() const;

    // Current-row access used by TField.
    QVariant CurrentValue(int col) const;
    bool SetCurrentValue(int col, const QVariant &v);
    int CurrentPhysicalRow() const;

    // Converts a value to the storage form of an ADO type; false when it cannot.
    static bool ToStorage(int adoType, const QVariant &in, QVariant &out);
    // Whether an integer fits an integer type (booleans hold 0 and 1).
    static bool IntegerFits(int adoType, qint64 v);
    // Text of a storage-form value as AsString shows it.
    static QString StorageToString(int adoType, const QVariant &v);

private:
    struct Data;
    friend class TField;

    void ensureView() const;
    int CurrentPhysicalRowNoEnsure() const;
    void rebuildView() const;
    void resetCursor();
    bool checkBrowse(); // posts a pending edit; false when that fails
    bool matchesFilter(int physicalRow) const;

    std::shared_ptr<Data> m_data;
    std::vector<std::unique_ptr<TField>> m_fields;
    std::unique_ptr<TField> m_missingField;
    TDataSetState m_state = TDataSetState::dsInactive;
    mutable std::vector<int> m_view;
    mutable quint64 m_viewGeneration = ~quint64(0);
    quint64 m_viewChanges = 0; // filter and sort changes of this recordset's view
    mutable bool m_viewIsIdentity = true;
    int m_cursor = -1; // index into the view
    bool m_eof = true;
    bool m_bof = true;
    std::vector<QVariant> m_buffer;
    QString m_filter;
    QString m_filterError;
    struct FilterNode;
    std::shared_ptr<FilterNode> m_filterTree;
    bool m_filtered = false;
    bool m_readOnly = false;
    QString m_sort;
    std::vector<std::pair<int, bool>> m_sortKeys; // column, descending
};

using TRecordsetPtr = std::shared_ptr<TRecordset>;
