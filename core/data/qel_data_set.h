#pragma once
// TQelDataSet: an in-memory table of text cells (field names + rows of cell texts),
// searched linearly or through a sorted index on one column, filled from queries,
// data sets or record cursors, and saved to its own compressed file or as TAB text.
// Main thread only; a plain object without events.
//
// Names are trimmed and lower-cased (A-Z only). Searches compare the cell lower-cased
// (A-Z only) with the lower-cased search value exactly. A missing cell reads as empty.
// Row numbers are 0-based; the cell readers and writers take -2 for the current row.

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

class IQelField;
class TADOQuery;
class TMemoryStream;
class TQelDB;
class TStringList;

// Lower-cases the ASCII letters A-Z only (Chinese text and other letters stay).
QString QelLowerAscii(const QString &text);
// Trims blanks and control characters, then lower-cases A-Z.
QString QelNormalizeFieldName(const QString &name);

// A sorted index of one column: (lower-cased cell text, row) pairs, ordered by text
// then row, so that rows holding equal values need not lie next to each other.
class TQelDataIndex
{
public:
    struct Entry {
        QString value;
        int row = 0;
    };

    void clear() { m_entries.clear(); }
    int count() const { return static_cast<int>(m_entries.size()); }
    const Entry &at(int i) const { return m_entries[static_cast<size_t>(i)]; }
    // Takes the entries in any order and sorts them.
    void assign(std::vector<Entry> entries);
    // Position of the first entry with value (already lower-cased) and a row above
    // afterRow; -1 when there is none.
    int lowerBound(const QString &value, int afterRow) const;

private:
    std::vector<Entry> m_entries;
};

class TQelDataSet
{
public:
    TQelDataSet();
    ~TQelDataSet();
    TQelDataSet(const TQelDataSet &) = delete;
    TQelDataSet &operator=(const TQelDataSet &) = delete;

    // Public fields the owner may use freely.
    int DsUpDateFlag = 0;
    QString sTag;
    QString DataSetName; // written into the file header (cut to 20 ANSI bytes)

    // Reading
    int getFieldCount() const { return static_cast<int>(m_fieldNameList.size()); }
    int getFieldIndex(const QString &fieldName) const;
    QString getFieldName(int col) const;
    int SetFieldName(const QString &fieldName);
    qint64 getRecordCount() const { return static_cast<qint64>(m_rows.size()); }
    int getRecNo() const { return static_cast<int>(m_currRow); }
    QString getValue(int col, const QString &def = QString(), int ARow = -2) const;
    QString getValueByName(const QString &fieldName, const QString &def = QString(),
                           int ARow = -2) const;
    // Text of a recordset field: null gives def; adNumeric is written in fixed
    // notation with the field's scale.
    static QString getValueByField(const IQelField &fValue, const QString &def);
    void GetCurrentValue(TStringList &valueList) const;
    void GetValueList(int col, TStringList &valueList) const;
    QString GetMaxValue(const QString &fieldName, int &ARow) const;
    QString GetMinValue(const QString &fieldName, int &ARow) const;
    // 1-based first row of the first run of matching adjacent rows, and the row
    // after that run; (0, 0) when nothing matches. Leaves the current row on the last
    // row examined.
    QPoint GetDataRange(const QString &sfName, const QString &sValue);

    // Cursor
    void first() { m_currRow = 0; }
    void last() { m_currRow = getRecordCount() - 1; }
    bool move(int row);
    bool next() { return move(static_cast<int>(m_currRow) + 1); }

    // Searching
    void setFindParam(const QString &fieldName, const QString &sValue);
    bool FindNext();
    int GetRowByValue(const QString &fieldName, const QString &AValue, int ARow = -1) const;
    int GetRowByValue(const TStringList &ParamList, int ARow = -1) const;
    // Indexes the named column into IndexList, or, when it is nullptr, into the
    // table's own index (whose column it then becomes). Answers the column, -1 when
    // the field is missing. The index is a snapshot: after AddRow, DeleteRow or a
    // write to the indexed column, searches scan the rows until it is built again.
    int SetIndexName(const QString &sIndexName, TQelDataIndex *IndexList = nullptr);
    int IndexColumn() const { return m_iIndexCol; }

    // Writing
    void setValue(int iCol, const QString &sValue, int ARow = -2);
    void setValueByName(const QString &sName, const QString &sValue, bool isNotFoundAdd = false,
                        int ARow = -2);
    void setValueALL(const QString &sName, const QString &sValue, bool isNotFoundAdd = false);
    qint64 AddRow(const TStringList *List);
    qint64 AddRow(const QStringList &cells);
    void DeleteRow(int iRow);
    void Clear(bool isAll);

    // Binds the query (not owned; forgotten when it is destroyed), drops names and
    // rows, and with isrefresh reloads them from it.
    void setADOQuery(TADOQuery *qry1, bool isrefresh);
    TADOQuery *ADOQuery() const;
    // Reloads names and rows from the bound query when it is open (its cursor does
    // not move); current row 0; index rebuilt.
    void refreshDate();
    // Loading from a record cursor: field names and every record; current row 0.
    void UpdateData(TQelDB &ds);
    // Without a key (or into an empty table): bind and reload from the query. With a
    // key: unbinds, then replaces the rows whose key text matches a record and appends
    // the others (see UpdateRows). False with the reason on a field mismatch.
    bool UpdateData(TADOQuery &ds, const QString &sKeyName, QString *error = nullptr);
    // Keyed update from rows given as field names + records (the rows of a data set
    // in its own field order). A record whose key text is found replaces that row,
    // others are appended. Errors leave the rows unchanged.
    bool UpdateRows(const QStringList &fieldNames, const std::vector<QStringList> &records,
                    const QString &sKeyName, QString *error = nullptr);
    // Replaces everything by these names and rows; current row 0; index rebuilt.
    void LoadRows(const QStringList &fieldNames, std::vector<QStringList> records);

    // Files. Errors are answered as false with the reason; a failed load leaves the
    // table as it was.
    bool SaveToFile(const QString &FileName, QString *error = nullptr) const;
    // The file image (header and compressed body) SaveToFile writes.
    QByteArray SaveToBytes() const;
    // A missing file changes nothing and answers true.
    bool LoadFromFile(const QString &FileName, QString *error = nullptr);
    // Reads the file image at the stream's position; the stream holds the
    // uncompressed body afterwards. Cells are decoded when first read. Counts are checked before rows are allocated: more
    // than 65535 fields, rows without fields or more than 50 million cells and rows
    // are a damaged file, and so is a file that does not fit in memory. A file may claim
    // at most 1024 times its size in memory (64 MiB at least), the unpacked body and
    // its rows (about 96 bytes each) and cells (24 bytes each) counted: a small file of
    // many tiny rows is refused before they are made.
    bool LoadStream(TMemoryStream &sFileStream, QString *error = nullptr);
    bool SaveToCSVFile(const QString &FileName, QString *error = nullptr) const;

private:
    // A row holds its texts, or, while nobody wrote to it since it was loaded from a file,
    // only where its cells lie in the file's body: reading such a cell decodes it then.
    struct Row {
        QStringList cells;
        quint32 first = kDecoded; // index of its first cell in m_cellAt while raw
        quint32 count = 0;        // its cells while raw
        bool raw() const { return first != kDecoded; }
    };
    static constexpr quint32 kDecoded = 0xFFFFFFFFu;

    QPointer<TADOQuery> m_qry1;
    std::vector<QString> m_fieldNameList;
    std::vector<Row> m_rows;
    QByteArray m_body;             // the loaded file's plain body, while raw rows point into it
    std::vector<quint32> m_cellAt; // offsets of raw cells (their length) in m_body
    TQelDataIndex m_index;
    // Row edits after the index was built make it stale; stale searches scan instead.
    quint64 m_rowsVersion = 0;
    quint64 m_indexVersion = 0;
    int m_iFindCol = 0;
    int m_iIndexCol = -1;
    QString m_sFindValue;
    qint64 m_currRow = -1;

    int resolveRow(int ARow) const;
    // The cell's text; *present is false for a cell past the end of its row.
    QString cell(int col, int row, bool *present = nullptr) const;
    // The row's texts to write to (a raw row is decoded first).
    QStringList &writableRow(int row);
    bool cellMatches(int col, int row, const QString &lowered) const;
    int FindRowFrom(int col, const QString &lowered, int startRow) const;
    void buildIndex(int col, TQelDataIndex &target) const;
    void rebuildIndex();
    QByteArray bodyBytes() const;
    bool loadStream(TMemoryStream &sFileStream, QString *error);
};
