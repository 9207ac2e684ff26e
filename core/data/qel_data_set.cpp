#include "core/data/qel_data_set.h"

#include "core/data/qel_db.h"
#include "core/data/recordset_row_field.h"
#include "platform/vcl/ansi_codec.h"
#include "core/text/field_text.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/ado_types.h"
#include "platform/vcl/memory_stream.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/sysutils.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <zlib.h>

namespace
{

constexpr int kHeaderSize = 41;
constexpr int kNameMax = 20;
constexpr char kMagic[] = "tzqdataset";
// An uncompressed body larger than this is refused rather than inflated.
constexpr qint64 kMaxBody = qint64(1) << 31;
// Memory a file may claim: kMemoryFactor times its size, at least kMemoryFloor. What a
// load holds is estimated as the unpacked body plus kRowCost a row and kCellCost a cell
// (list, vector slot and allocation; a row of no cells still takes about 96 bytes), so
// many tiny rows packed into a small file are refused before they are made.
constexpr qint64 kMemoryFactor = 1024;
constexpr qint64 kMemoryFloor = qint64(64) << 20;
constexpr qint64 kRowCost = 96;
constexpr qint64 kCellCost = 24;

qint64 memoryBound(qint64 fileBytes)
{
    return std::max(kMemoryFloor, kMemoryFactor * fileBytes);
}

QString overMemoryBound(const char *what)
{
    return QStringLiteral("数据文件%1所需内存超过上限（文件大小的%2倍）")
        .arg(QString::fromUtf8(what))
        .arg(kMemoryFactor);
}

QString damaged(const char *why)
{
    return QStringLiteral("数据文件已损坏：") + QLatin1String(why);
}

QString decodeCell(const char *p, qsizetype n)
{
    return qel::ansi::decode(p, n);
}

void appendCell(QByteArray &out, const QString &text)
{
    const QByteArray bytes = qel::ansi::encode(text);
    char len[4];
    qToLittleEndian<qint32>(static_cast<qint32>(bytes.size()), len);
    out.append(len, 4);
    out.append(bytes);
}

void appendBlock(QByteArray &out, const QStringList &cells)
{
    const qsizetype at = out.size();
    out.append(8, '\0');
    for (const QString &c : cells)
        appendCell(out, c);
    qToLittleEndian<qint64>(out.size() - at - 8, out.data() + at);
}

// Limits no real table reaches: a result set has at most a few thousand columns, and
// fifty million cells are far beyond what a client keeps in memory.
constexpr qint64 kMaxFields = 65535;
constexpr qint64 kMaxCells = 50'000'000;

// Reads a file's body while zlib inflates it: every block and cell length is checked
// and the cells' places are noted as soon as their block has arrived, while its bytes
// are still in the cache. Nothing is decoded but the field names.
class BodyLoader
{
public:
    explicit BodyLoader(qint64 fileSize) : m_bound(memoryBound(fileSize)) {}

    // Inflates data into the body; false with the reason for a damaged or oversized file.
    bool run(const char *data, qint64 size, QString *error)
    {
        const qint64 maxBody = std::min(kMaxBody, memoryBound(size + kHeaderSize));
        z_stream zs{};
        if (inflateInit(&zs) != Z_OK)
            return fail(error, damaged("zlib init failed"));
        struct End {
            z_stream &zs;
            ~End() { inflateEnd(&zs); }
        } end{zs};
        body.resize(std::min<qint64>(std::max<qint64>(size * 8, 4096), maxBody));
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        qint64 inLeft = size;
        qint64 produced = 0;
        for (;;) {
            if (produced == body.size()) {
                if (body.size() >= maxBody)
                    return fail(error, body.size() >= kMaxBody ? damaged("body too large")
                                                               : overMemoryBound("解压后"));
                body.resize(std::min<qint64>(body.size() * 2, maxBody));
            }
            if (zs.avail_in == 0 && inLeft > 0) {
                const uInt chunk = static_cast<uInt>(std::min<qint64>(inLeft, 1 << 30));
                zs.avail_in = chunk;
                inLeft -= chunk;
            }
            zs.next_out = reinterpret_cast<Bytef *>(body.data() + produced);
            const uInt room = static_cast<uInt>(std::min<qint64>(body.size() - produced, kStep));
            zs.avail_out = room;
            const int rc = inflate(&zs, Z_NO_FLUSH);
            produced += room - zs.avail_out;
            if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && zs.avail_out == 0))
                return fail(error, damaged(rc == Z_BUF_ERROR ? "compressed body cut short"
                                                             : "compressed body corrupt"));
            if (!walk(produced, error))
                return false;
            if (rc == Z_STREAM_END)
                break;
        }
        // A body may end inside a block: the rows before it are kept.
        if (m_blocks == 0 && produced > 0)
            return fail(error, damaged("field names cut short"));
        body.resize(produced);
        body.squeeze();
        return true;
    }

    QByteArray body;
    QStringList names;
    std::vector<quint32> rowFirst; // by row: index of its first cell in cellAt
    std::vector<quint32> cellAt;   // offset of each row cell's length in the body

private:
    static constexpr qint64 kStep = 256 * 1024; // inflated between two walks

    static bool fail(QString *error, const QString &why)
    {
        if (error)
            *error = why;
        return false;
    }

    // Takes the whole blocks among the first `produced` bytes of the body.
    bool walk(qint64 produced, QString *error)
    {
        const char *p = body.constData();
        while (produced - m_pos >= 8) {
            const qint64 len = qFromLittleEndian<qint64>(p + m_pos);
            if (len < 0)
                return fail(error, damaged("negative block length"));
            if (len > produced - m_pos - 8)
                break;
            const qint64 end = m_pos + 8 + len;
            const size_t firstCell = cellAt.size();
            for (qint64 k = m_pos + 8; k < end;) {
                if (end - k < 4)
                    return fail(error, damaged("cell length cut short"));
                const qint64 n = qFromLittleEndian<qint32>(p + k);
                if (n < 0 || n > end - k - 4)
                    return fail(error, damaged("cell length out of bounds"));
                cellAt.push_back(static_cast<quint32>(k));
                k += 4 + n;
            }
            const qint64 cells = qint64(cellAt.size() - firstCell);
            if (m_blocks == 0) {
                m_fields = cells;
                if (m_fields > kMaxFields)
                    return fail(error, damaged("too many fields"));
                for (size_t c = firstCell; c < cellAt.size(); ++c) {
                    const qint64 n = qFromLittleEndian<qint32>(p + cellAt[c]);
                    names.append(n == 0 ? QString() : decodeCell(p + cellAt[c] + 4, n));
                }
                cellAt.clear();
            } else {
                if (m_fields == 0)
                    return fail(error, damaged("rows without fields"));
                rowFirst.push_back(static_cast<quint32>(firstCell));
            }
            ++m_blocks;
            m_pos = end;
            if (qint64(cellAt.size()) + m_fields + m_blocks > kMaxCells)
                return fail(error, damaged("too many cells"));
        }
        // Refused from the counts before rows are made of them.
        if (produced + m_blocks * kRowCost + (qint64(cellAt.size()) + m_fields) * kCellCost >
            m_bound)
            return fail(error, overMemoryBound("的行"));
        return true;
    }

    const qint64 m_bound;
    qint64 m_pos = 0;    // start of the next block
    qint64 m_blocks = 0; // the names block included
    qint64 m_fields = 0;
};

// A cell's bytes against a lower-cased text: 1 equal, 0 different, 2 not plain ASCII
// (decode and compare).
int asciiEquals(const char *p, qsizetype n, const QString &lowered)
{
    const bool sameSize = n == lowered.size();
    int result = sameSize ? 1 : 0;
    for (qsizetype i = 0; i < n; ++i) {
        char16_t b = static_cast<unsigned char>(p[i]);
        if (b >= 0x80)
            return 2;
        if (b >= 'A' && b <= 'Z')
            b += 32;
        if (result && lowered[i].unicode() != b)
            result = 0;
    }
    return result;
}

} // namespace

QString QelLowerAscii(const QString &text)
{
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && !(p[i].unicode() >= 'A' && p[i].unicode() <= 'Z'))
        ++i;
    if (i == n)
        return text;
    QString out = text;
    QChar *q = out.data();
    for (; i < n; ++i) {
        const char16_t u = q[i].unicode();
        if (u >= 'A' && u <= 'Z')
            q[i] = QChar(u + 32);
    }
    return out;
}

QString QelNormalizeFieldName(const QString &name)
{
    return QelLowerAscii(Trim(name));
}

void TQelDataIndex::assign(std::vector<Entry> entries)
{
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        const int c = QString::compare(a.value, b.value, Qt::CaseSensitive);
        return c < 0 || (c == 0 && a.row < b.row);
    });
    m_entries = std::move(entries);
}

int TQelDataIndex::lowerBound(const QString &value, int afterRow) const
{
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), value,
                               [afterRow](const Entry &e, const QString &v) {
                                   const int c = QString::compare(e.value, v);
                                   return c < 0 || (c == 0 && e.row <= afterRow);
                               });
    if (it == m_entries.end() || it->value != value)
        return -1;
    return static_cast<int>(it - m_entries.begin());
}

TQelDataSet::TQelDataSet() : m_currRow(0) {}

TQelDataSet::~TQelDataSet() = default;

int TQelDataSet::getFieldIndex(const QString &fieldName) const
{
    const QString name = QelNormalizeFieldName(fieldName);
    for (size_t i = 0; i < m_fieldNameList.size(); ++i)
        if (m_fieldNameList[i] == name)
            return static_cast<int>(i);
    return -1;
}

QString TQelDataSet::getFieldName(int col) const
{
    if (col < 0 || col >= getFieldCount())
        return QString();
    return m_fieldNameList[static_cast<size_t>(col)];
}

int TQelDataSet::SetFieldName(const QString &fieldName)
{
    const int col = getFieldIndex(fieldName);
    if (col >= 0)
        return col;
    m_fieldNameList.push_back(QelNormalizeFieldName(fieldName));
    return getFieldCount() - 1;
}

int TQelDataSet::resolveRow(int ARow) const
{
    const qint64 row = ARow == -2 ? m_currRow : ARow;
    return row >= 0 && row < getRecordCount() ? static_cast<int>(row) : -1;
}

QString TQelDataSet::cell(int col, int row, bool *present) const
{
    const Row &r = m_rows[static_cast<size_t>(row)];
    if (!r.raw()) {
        const bool has = col < r.cells.size();
        if (present)
            *present = has;
        return has ? r.cells[col] : QString();
    }
    const bool has = quint32(col) < r.count;
    if (present)
        *present = has;
    if (!has)
        return QString();
    const char *at = m_body.constData() + m_cellAt[r.first + quint32(col)];
    const qint32 len = qFromLittleEndian<qint32>(at);
    return len == 0 ? QString() : decodeCell(at + 4, len);
}

QStringList &TQelDataSet::writableRow(int row)
{
    Row &r = m_rows[static_cast<size_t>(row)];
    if (r.raw()) {
        QStringList cells;
        cells.reserve(r.count);
        for (quint32 c = 0; c < r.count; ++c)
            cells.append(cell(int(c), row));
        r.cells = std::move(cells);
        r.first = kDecoded;
    }
    return r.cells;
}

QString TQelDataSet::getValue(int col, const QString &def, int ARow) const
{
    const int row = resolveRow(ARow);
    if (col < 0 || col >= getFieldCount() || row < 0)
        return def;
    const QString c = cell(col, row);
    return c.isEmpty() ? def : c;
}

QString TQelDataSet::getValueByName(const QString &fieldName, const QString &def, int ARow) const
{
    const int col = getFieldIndex(fieldName);
    return col < 0 ? def : getValue(col, def, ARow);
}

QString TQelDataSet::getValueByField(const IQelField &fValue, const QString &def)
{
    if (fValue.IsNull())
        return def;
    const QString text =
        fValue.DataType() == adNumeric
            ? FixedDecimalText(fValue.Value().toString(), std::clamp(fValue.NumericScale(), 0, 18))
            : FieldValueText(fValue);
    return text.isEmpty() ? def : text;
}

void TQelDataSet::GetCurrentValue(TStringList &valueList) const
{
    valueList.Clear();
    const int row = resolveRow(-2);
    if (row < 0)
        return;
    for (int col = 0; col < getFieldCount(); ++col) {
        const QString c = cell(col, row);
        if (!c.isEmpty())
            valueList.Add(getFieldName(col) + QLatin1Char('=') + c);
    }
}

void TQelDataSet::GetValueList(int col, TStringList &valueList) const
{
    if (col < 0 || col >= getFieldCount())
        return;
    for (int row = 0; row < getRecordCount(); ++row) {
        const QString c = cell(col, row);
        if (!c.isEmpty())
            valueList.Add(c);
    }
}

QString TQelDataSet::GetMaxValue(const QString &fieldName, int &ARow) const
{
    ARow = -1;
    const int col = getFieldIndex(fieldName);
    if (col < 0)
        return QString();
    QString best;
    for (int row = 0; row < getRecordCount(); ++row) {
        bool present = false;
        const QString c = cell(col, row, &present);
        if (present && QString::compare(c, best) > 0) {
            best = c;
            ARow = row;
        }
    }
    return best;
}

QString TQelDataSet::GetMinValue(const QString &fieldName, int &ARow) const
{
    ARow = -1;
    const int col = getFieldIndex(fieldName);
    if (col < 0 || m_rows.empty())
        return QString();
    QString best = cell(col, 0);
    ARow = 0;
    for (int row = 1; row < getRecordCount(); ++row) {
        const QString value = cell(col, row);
        if (QString::compare(value, best) < 0) {
            best = value;
            ARow = row;
        }
    }
    return best;
}

QPoint TQelDataSet::GetDataRange(const QString &sfName, const QString &sValue)
{
    QPoint range(0, 0);
    const int col = getFieldIndex(sfName);
    if (col < 0)
        return range;
    const QString lowered = QelLowerAscii(sValue);
    const int count = static_cast<int>(getRecordCount());
    bool inRun = false;
    for (int row = 0; row < count; ++row) {
        m_currRow = row;
        const bool match = cellMatches(col, row, lowered);
        if (match && !inRun) {
            inRun = true;
            range = QPoint(row + 1, row + 1);
        } else if (!match && inRun) {
            range.setY(row + 1);
            return range;
        }
    }
    if (inRun)
        range.setY(count + 1);
    return range;
}

bool TQelDataSet::move(int row)
{
    if (row >= 0 && row < getRecordCount()) {
        m_currRow = row;
        return true;
    }
    m_currRow = -1;
    return false;
}

void TQelDataSet::setFindParam(const QString &fieldName, const QString &sValue)
{
    m_iFindCol = getFieldIndex(fieldName);
    m_sFindValue = QelLowerAscii(sValue);
    m_currRow = -1;
}

bool TQelDataSet::FindNext()
{
    const int row = FindRowFrom(m_iFindCol, m_sFindValue, static_cast<int>(m_currRow));
    if (row < 0)
        return false;
    m_currRow = row;
    return true;
}

bool TQelDataSet::cellMatches(int col, int row, const QString &lowered) const
{
    const Row &r = m_rows[static_cast<size_t>(row)];
    if (r.raw()) {
        // Plain ASCII cells compare from the body without being decoded.
        if (quint32(col) >= r.count)
            return lowered.isEmpty();
        const char *at = m_body.constData() + m_cellAt[r.first + quint32(col)];
        const qint32 len = qFromLittleEndian<qint32>(at);
        if (len == 0)
            return lowered.isEmpty();
        const int same = asciiEquals(at + 4, len, lowered);
        if (same != 2)
            return same == 1;
    }
    const QString c = cell(col, row);
    if (c.isEmpty())
        return lowered.isEmpty();
    return c.size() == lowered.size() && QelLowerAscii(c) == lowered;
}

int TQelDataSet::FindRowFrom(int col, const QString &lowered, int startRow) const
{
    if (col < 0)
        return -1;
    const int count = static_cast<int>(getRecordCount());
    if (col != m_iIndexCol || m_indexVersion != m_rowsVersion) {
        for (int row = std::max(startRow + 1, 0); row < count; ++row)
            if (cellMatches(col, row, lowered))
                return row;
        return -1;
    }
    // Entries are ordered by (value, row): the first one past startRow is the answer.
    const int at = m_index.lowerBound(lowered, startRow);
    return at < 0 ? -1 : m_index.at(at).row;
}

int TQelDataSet::GetRowByValue(const QString &fieldName, const QString &AValue, int ARow) const
{
    return FindRowFrom(getFieldIndex(fieldName), QelLowerAscii(AValue), ARow);
}

int TQelDataSet::GetRowByValue(const TStringList &ParamList, int ARow) const
{
    if (ParamList.Count() == 0)
        return -1;
    const int firstCol = getFieldIndex(ParamList.Names(0));
    if (firstCol < 0)
        return -1;
    const QString firstValue = QelLowerAscii(ParamList.ValueFromIndex(0));
    std::vector<int> cols;
    for (int i = 1; i < ParamList.Count(); ++i)
        cols.push_back(getFieldIndex(ParamList.Names(i)));
    int start = ARow;
    while (start < getRecordCount()) {
        const int row = FindRowFrom(firstCol, firstValue, start);
        if (row < 0)
            return -1;
        bool all = true;
        for (int i = 1; i < ParamList.Count() && all; ++i) {
            const QString value = getValue(cols[static_cast<size_t>(i - 1)], QString(), row);
            all = QString::compare(value, ParamList.ValueFromIndex(i), Qt::CaseInsensitive) == 0;
        }
        if (all)
            return row;
        start = row;
    }
    return -1;
}

void TQelDataSet::buildIndex(int col, TQelDataIndex &target) const
{
    std::vector<TQelDataIndex::Entry> entries;
    entries.reserve(m_rows.size());
    for (int row = 0; row < getRecordCount(); ++row)
        entries.push_back({QelLowerAscii(cell(col, row)), row});
    target.assign(std::move(entries));
}

int TQelDataSet::SetIndexName(const QString &sIndexName, TQelDataIndex *IndexList)
{
    TQelDataIndex &target = IndexList ? *IndexList : m_index;
    target.clear();
    const int col = getFieldIndex(sIndexName);
    if (!IndexList) {
        m_iIndexCol = col;
        m_indexVersion = m_rowsVersion;
    }
    if (col < 0)
        return -1;
    buildIndex(col, target);
    return col;
}

void TQelDataSet::rebuildIndex()
{
    if (m_iIndexCol >= 0)
        SetIndexName(getFieldName(m_iIndexCol));
}

void TQelDataSet::setValue(int iCol, const QString &sValue, int ARow)
{
    const int row = resolveRow(ARow);
    if (iCol < 0 || iCol >= getFieldCount() || row < 0)
        return;
    if (iCol == m_iIndexCol)
        ++m_rowsVersion;
    QStringList &cells = writableRow(row);
    while (cells.size() < getFieldCount())
        cells.append(QString());
    cells[iCol] = sValue;
}

void TQelDataSet::setValueByName(const QString &sName, const QString &sValue, bool isNotFoundAdd,
                                 int ARow)
{
    int col = getFieldIndex(sName);
    if (col < 0) {
        if (!isNotFoundAdd)
            return;
        col = SetFieldName(sName);
    }
    setValue(col, sValue, ARow);
}

void TQelDataSet::setValueALL(const QString &sName, const QString &sValue, bool isNotFoundAdd)
{
    int col = getFieldIndex(sName);
    if (col < 0) {
        if (!isNotFoundAdd)
            return;
        col = SetFieldName(sName);
    }
    for (int row = 0; row < getRecordCount(); ++row)
        setValue(col, sValue, row);
}

qint64 TQelDataSet::AddRow(const TStringList *List)
{
    return AddRow(List ? List->toQStringList() : QStringList());
}

qint64 TQelDataSet::AddRow(const QStringList &cells)
{
    QStringList row = cells;
    while (row.size() < getFieldCount())
        row.append(QString());
    m_rows.push_back(Row{std::move(row)});
    ++m_rowsVersion;
    m_currRow = getRecordCount() - 1;
    return m_currRow;
}

void TQelDataSet::DeleteRow(int iRow)
{
    if (iRow < 0 || iRow >= getRecordCount())
        return;
    m_rows.erase(m_rows.begin() + iRow);
    ++m_rowsVersion;
    m_currRow = -1;
}

void TQelDataSet::Clear(bool isAll)
{
    m_rows.clear();
    m_body = QByteArray();
    m_cellAt = std::vector<quint32>();
    m_index.clear();
    m_indexVersion = ++m_rowsVersion;
    if (isAll)
        m_fieldNameList.clear();
    m_currRow = -1;
}

void TQelDataSet::LoadRows(const QStringList &fieldNames, std::vector<QStringList> records)
{
    Clear(true);
    for (const QString &name : fieldNames)
        m_fieldNameList.push_back(QelNormalizeFieldName(name));
    m_rows.reserve(records.size());
    for (QStringList &cells : records)
        m_rows.push_back(Row{std::move(cells)});
    m_currRow = 0;
    rebuildIndex();
}

TADOQuery *TQelDataSet::ADOQuery() const
{
    return m_qry1.data();
}

void TQelDataSet::setADOQuery(TADOQuery *qry1, bool isrefresh)
{
    m_qry1 = qry1;
    Clear(true);
    if (isrefresh)
        refreshDate();
}

namespace
{

// Names and rows of a query's visible records; cells as text by toText.
template <typename ToText>
void readQuery(const TADOQuery &query, QStringList &names, std::vector<QStringList> &rows,
               ToText toText)
{
    const TRecordsetPtr rs = query.Recordset();
    if (!query.Active() || !rs)
        return;
    names = rs->FieldNames();
    const int count = rs->RecordCount();
    const int fields = rs->FieldCount();
    // Columns of plain text read as they are stored, plain integers as their digits: every
    // way of reading such a cell as text answers that (decimals, kept as text too, are
    // written anew; truth values, money and unsigned 64-bit numbers have texts of their own).
    enum class Read : unsigned char { Field, Text, Integer };
    std::vector<Read> reads(static_cast<size_t>(fields), Read::Field);
    for (int col = 0; col < fields; ++col) {
        const int type = rs->FieldDef(col).DataType;
        const TStorageKind kind = StorageKindOf(type);
        if (kind == TStorageKind::Text && type != adDecimal && type != adNumeric &&
            type != adVarNumeric)
            reads[size_t(col)] = Read::Text;
        else if (kind == TStorageKind::Integer && type != adBoolean && type != adCurrency &&
                 type != adUnsignedBigInt)
            reads[size_t(col)] = Read::Integer;
    }
    rows.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const int row = rs->PhysicalRow(i);
        QStringList cells;
        cells.reserve(fields);
        for (int col = 0; col < fields; ++col) {
            switch (reads[size_t(col)]) {
            case Read::Text: {
                const QStringView text =
                    rs->RawIsNull(row, col) ? QStringView() : rs->RawTextView(row, col);
                cells.append(text.isEmpty() ? QString() : text.toString());
                break;
            }
            case Read::Integer:
                cells.append(rs->RawIsNull(row, col) ? QString()
                                                     : QString::number(rs->RawInt(row, col)));
                break;
            case Read::Field:
                cells.append(toText(TRecordsetRowField(*rs, row, col)));
                break;
            }
        }
        rows.push_back(std::move(cells));
    }
}

QString asString(const IQelField &field)
{
    return field.IsNull() ? QString()
                          : TRecordset::StorageToString(field.DataType(), field.Value());
}

} // namespace

void TQelDataSet::refreshDate()
{
    Clear(true);
    QStringList names;
    std::vector<QStringList> rows;
    if (m_qry1)
        readQuery(*m_qry1, names, rows,
                  [](const IQelField &f) { return getValueByField(f, QString()); });
    LoadRows(names, std::move(rows));
}

bool TQelDataSet::UpdateData(TADOQuery &ds, const QString &sKeyName, QString *error)
{
    if (sKeyName.isEmpty() || m_rows.empty() || m_fieldNameList.empty()) {
        setADOQuery(&ds, true);
        return true;
    }
    m_qry1 = nullptr;
    QStringList names;
    std::vector<QStringList> rows;
    readQuery(ds, names, rows, asString);
    return UpdateRows(names, rows, sKeyName, error);
}

void TQelDataSet::UpdateData(TQelDB &ds)
{
    QStringList names;
    const int fields = ds.FieldCount();
    for (int col = 0; col < fields; ++col)
        names.append(ds.getFieldName(col));
    std::vector<QStringList> records;
    ds.First();
    const quint32 count = ds.RecordCount();
    records.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        QStringList cells;
        cells.reserve(fields);
        for (int col = 0; col < fields; ++col)
            cells.append(ds.GetValue(static_cast<quint16>(col), -1));
        records.push_back(std::move(cells));
        ds.Next();
    }
    LoadRows(names, std::move(records));
}

bool TQelDataSet::UpdateRows(const QStringList &fieldNames, const std::vector<QStringList> &records,
                             const QString &sKeyName, QString *error)
{
    QString key = sKeyName;
    if (m_rows.empty() || m_fieldNameList.empty())
        key.clear();
    if (key.isEmpty()) {
        LoadRows(fieldNames, records);
        return true;
    }
    if (fieldNames.size() != getFieldCount()) {
        if (error)
            *error = QStringLiteral("字段不一至,不能更新");
        return false;
    }
    TQelDataIndex keyIndex;
    const int keyCol = SetIndexName(key, &keyIndex);
    if (keyCol < 0) {
        if (error)
            *error = QStringLiteral("找不到") + key + QStringLiteral("字段,请确认sql没问题");
        return false;
    }
    for (const QStringList &record : records) {
        const QString keyText = keyCol < record.size() ? record[keyCol] : QString();
        const int at = keyIndex.lowerBound(QelLowerAscii(keyText), -1);
        if (at >= 0)
            m_rows[static_cast<size_t>(keyIndex.at(at).row)] = Row{record};
        else
            m_rows.push_back(Row{record});
    }
    ++m_rowsVersion;
    return true;
}

QByteArray TQelDataSet::bodyBytes() const
{
    QByteArray body;
    QStringList names;
    for (const QString &n : m_fieldNameList)
        names.append(n);
    appendBlock(body, names);
    for (const Row &row : m_rows) {
        if (!row.raw()) {
            appendBlock(body, row.cells);
            continue;
        }
        // A row nobody wrote to goes back as it was read: its cells lie one after the
        // other in the loaded body.
        qint64 from = 0, to = 0;
        if (row.count > 0) {
            from = m_cellAt[row.first];
            const quint32 last = m_cellAt[row.first + row.count - 1];
            to = last + 4 + qFromLittleEndian<qint32>(m_body.constData() + last);
        }
        char len[8];
        qToLittleEndian<qint64>(to - from, len);
        body.append(len, 8);
        body.append(m_body.constData() + from, to - from);
    }
    return body;
}

QByteArray TQelDataSet::SaveToBytes() const
{
    QByteArray out(kHeaderSize, '\0');
    out[0] = 10;
    std::copy(kMagic, kMagic + 10, out.data() + 1);
    const QByteArray name = qel::ansi::encode(DataSetName).left(kNameMax);
    out[12] = static_cast<char>(name.size());
    std::copy(name.begin(), name.end(), out.data() + 13);

    const QByteArray body = bodyBytes();
    uLongf packedSize = compressBound(static_cast<uLong>(body.size()));
    QByteArray packed(static_cast<qsizetype>(packedSize), '\0');
    compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef *>(body.constData()), static_cast<uLong>(body.size()),
              Z_DEFAULT_COMPRESSION);
    packed.resize(static_cast<qsizetype>(packedSize));
    out.append(packed);
    return out;
}

bool TQelDataSet::SaveToFile(const QString &FileName, QString *error) const
{
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(SaveToBytes()) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("保存文件失败：") + FileName + QStringLiteral("(") +
                     file.errorString() + QStringLiteral(")");
        return false;
    }
    return true;
}

bool TQelDataSet::LoadFromFile(const QString &FileName, QString *error)
{
    QFile file(FileName);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("打开文件失败：") + FileName + QStringLiteral("(") +
                     file.errorString() + QStringLiteral(")");
        return false;
    }
    if (file.size() > kMaxBody) {
        if (error)
            *error = damaged("file too large");
        return false;
    }
    try {
        TMemoryStream stream(file.readAll());
        return LoadStream(stream, error);
    } catch (const std::bad_alloc &) {
        if (error)
            *error = damaged("not enough memory");
        return false;
    }
}

bool TQelDataSet::LoadStream(TMemoryStream &sFileStream, QString *error)
{
    // A file within every bound may still not fit in memory: an error, not a crash.
    try {
        return loadStream(sFileStream, error);
    } catch (const std::bad_alloc &) {
        if (error)
            *error = damaged("not enough memory");
        return false;
    }
}

bool TQelDataSet::loadStream(TMemoryStream &sFileStream, QString *error)
{
    const qint64 start = sFileStream.Position();
    const char *data = sFileStream.Memory() + std::min(start, sFileStream.Size());
    const qint64 size = std::max<qint64>(sFileStream.Size() - start, 0);
    if (size < kHeaderSize || data[0] != 10 || memcmp(data + 1, kMagic, 10) != 0) {
        if (error)
            *error = QStringLiteral("文件格式不一至");
        return false;
    }
    BodyLoader loader(size);
    if (!loader.run(data + kHeaderSize, size - kHeaderSize, error))
        return false;

    Clear(true);
    for (const QString &name : loader.names)
        m_fieldNameList.push_back(QelNormalizeFieldName(name));
    m_rows.resize(loader.rowFirst.size());
    const size_t rows = loader.rowFirst.size();
    for (size_t r = 0; r < rows; ++r) {
        Row &row = m_rows[r];
        row.first = loader.rowFirst[r];
        row.count = (r + 1 < rows ? loader.rowFirst[r + 1] : quint32(loader.cellAt.size())) -
                    row.first;
    }
    m_cellAt = std::move(loader.cellAt);
    m_body = loader.body;
    m_currRow = -1;
    rebuildIndex();
    sFileStream.setBytes(std::move(loader.body));
    return true;
}

bool TQelDataSet::SaveToCSVFile(const QString &FileName, QString *error) const
{
    QString text;
    const QChar tab = QLatin1Char('\t');
    const QLatin1String crlf("\r\n");
    for (const QString &name : m_fieldNameList)
        text += name + tab;
    text += crlf;
    for (int row = 0; row < getRecordCount(); ++row) {
        for (int col = 0; col < getFieldCount(); ++col) {
            text += cell(col, row);
            text += tab;
        }
        text += crlf;
    }
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(qel::ansi::encode(text)) < 0 ||
        !file.commit()) {
        if (error)
            *error = QStringLiteral("保存文件失败：") + FileName + QStringLiteral("(") +
                     file.errorString() + QStringLiteral(")");
        return false;
    }
    return true;
}
