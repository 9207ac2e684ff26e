/*
 * Converts between TableGram (ADTG) byte streams and a TRecordset, in both directions. Read drops
 * an optional fixed envelope, then Reader parses the header and the metadata elements and builds
 * the column list, and afterwards walks the row tokens. Each row carries a presence bitmap for its
 * nullable columns, and readValue and storeFixed decode each value into raw recordset cells. If a
 * row pass fails and a Unicode column declares 128 to 255 characters, Reader rereads the rows once
 * under the other length-prefix rule. Write first plans every column with planColumn, which sets
 * wire type, width, form and nullability, and then emits header, elements and rows through
 * ByteWriter. Both directions are little-endian and share the Form rule for value framing.
 */
#include "platform/ado/adtg.h"

#include "platform/vcl/ansi_codec.h"
#include "platform/ado/value_text.h"

#include <QDebug>
#include <algorithm>
#include <cstring>

using qel::ado::UInt128;

namespace qel::adtg
{
namespace
{

// Tokens.
constexpr quint8 tHeader = 0x01, tHandler = 0x02, tResult = 0x03, tTable = 0x05, tColumn = 0x06,
                 tRow = 0x07, tChange = 0x0A, tDelete = 0x0C, tInsert = 0x0D, tDone = 0x0F,
                 tContext = 0x10;

// Wire types (DBTYPE).
constexpr int dbI2 = 0x02, dbI4 = 0x03, dbR4 = 0x04, dbR8 = 0x05, dbCY = 0x06, dbDate = 0x07,
              dbBSTR = 0x08, dbBool = 0x0B, dbDecimal = 0x0E, dbI1 = 0x10, dbUI1 = 0x11,
              dbUI2 = 0x12, dbUI4 = 0x13, dbI8 = 0x14, dbUI8 = 0x15, dbGUID = 0x48, dbBytes = 0x80,
              dbStr = 0x81, dbWStr = 0x82, dbNumeric = 0x83, dbDBDate = 0x85, dbDBTime = 0x86,
              dbDBTimeStamp = 0x87, dbChapter = 0x88, dbVarNumeric = 0x8B;

// Column flags.
constexpr quint32 fFixed = 0x10, fNullable = 0x20, fMaybeNull = 0x40, fLong = 0x80,
                  fChapter = 0x2000, fScaleNegative = 0x4000;
// Flags that follow from type, width and nullability. The reader keeps only the other bits in
// ExtraFlags, and the writer drops them from ExtraFlags before adding back the ones its plan calls
// for, so stale bits cannot contradict the written type.
constexpr quint32 fImplied = fFixed | fNullable | fMaybeNull | fLong | fChapter | fScaleNegative;

// Written as the body of the handler element, after the 16-bit size, by Write.
const unsigned char kRecordsetGuid[16] = {0xB6, 0x92, 0xF2, 0x3F, 0x04, 0xB2, 0xCF, 0x11,
                                          0x8D, 0x23, 0x00, 0xAA, 0x00, 0x5F, 0xFE, 0x58};
// Opens the result descriptor body that Write emits; the reader does not compare it.
const unsigned char kResultGuid[16] = {0xD2, 0xAD, 0x63, 0xF6, 0x02, 0xEB, 0xCF, 0x11,
                                       0xB0, 0xE3, 0x00, 0xAA, 0x00, 0x3F, 0x00, 0x0F};
// Read skips these bytes only when the input starts with exactly this sequence.
const unsigned char kEnvelope[35] = {0x09, 0x00, 0x00, 0x35, 0x05, 0x00, 0x00, 0x00, 0x00,
                                     0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E,
                                     0xA4, 0xB6, 0x92, 0xF2, 0x3F, 0x04, 0xB2, 0xCF, 0x11,
                                     0x8D, 0x23, 0x00, 0xAA, 0x00, 0x5F, 0xFE, 0x58};

// The property sets a Microsoft server writes (result descriptor, then context).
const unsigned char kResultProps[70] = {
    0x01, 0x00, 0xC1, 0x3C, 0x8E, 0xB6, 0xEB, 0x6D, 0xD0, 0x11, 0x8D, 0xF6, 0x00, 0xAA,
    0x00, 0x5F, 0xFE, 0x58, 0x07, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01, 0x00,
    0x00, 0x00, 0x13, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0D, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00};
// Written whole as the context element body when WriteOptions::adoPropertySets is set; its size
// becomes the element size.
const unsigned char kContextProps[124] = {
    0x02, 0x00, 0xBE, 0x22, 0xB5, 0xC8, 0xF3, 0x5C, 0xCE, 0x11, 0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44,
    0x77, 0x3D, 0x04, 0x00, 0x7F, 0x00, 0x00, 0x00, 0x02, 0x00, 0xFF, 0xFF, 0x86, 0x00, 0x00, 0x00,
    0x02, 0x00, 0xFF, 0xFF, 0x22, 0x00, 0x00, 0x00, 0x04, 0x00, 0x1E, 0x00, 0x00, 0x00, 0x49, 0x00,
    0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC1, 0x3C, 0x8E, 0xB6, 0xEB, 0x6D, 0xD0, 0x11,
    0x8D, 0xF6, 0x00, 0xAA, 0x00, 0x5F, 0xFE, 0x58, 0x05, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00,
    0x0F, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00,
    0x00, 0x00, 0x04, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x04, 0x00, 0x32, 0x00,
    0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x04, 0x00, 0x03, 0x00, 0x00, 0x00};

// Little-endian whatever the host order is; the caller must have checked that two bytes are in
// range.
inline quint16 rd16(const unsigned char *p)
{
    return quint16(p[0] | (p[1] << 8));
}
// Little-endian 32-bit read; four bytes must be in range.
inline quint32 rd32(const unsigned char *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
// Low half first, matching the little-endian layout of rd32.
inline quint64 rd64(const unsigned char *p)
{
    return quint64(rd32(p)) | (quint64(rd32(p + 4)) << 32);
}

// Fixed wire size of a type, 0 for the variable ones, -1 for unsupported.
int fixedSize(int db)
{
    // The sizes here decide how many bytes readValue consumes for a fixed type, so a wrong entry
    // would shift every later value in the row.
    switch (db) {
    case dbI1:
    case dbUI1:
        return 1;
    case dbI2:
    case dbUI2:
    case dbBool:
        return 2;
    case dbI4:
    case dbUI4:
    case dbR4:
        return 4;
    case dbI8:
    case dbUI8:
    case dbR8:
    case dbCY:
    case dbDate:
        return 8;
    case dbDecimal:
    case dbGUID:
    // 16 bytes: six for date, six for time and a 32-bit fraction at offset 12, as storeFixed reads
    // them.
    case dbDBTimeStamp:
        return 16;
    // Three 16-bit fields each: year, month, day for a date, or hour, minute, second for a time.
    case dbDBDate:
    case dbDBTime:
        return 6;
    // Precision byte, scale byte, sign byte and a 16-byte little-endian magnitude, the layout
    // storeFixed and writeValue both use.
    case dbNumeric:
        return 19;
    case dbBytes:
    case dbStr:
    case dbWStr:
    case dbBSTR:
    // VarNumeric returns 0 even though its values take no prefix; readValue and readRows use the
    // column's maxLength as its width instead.
    case dbVarNumeric:
        return 0;
    default:
        return -1;
    }
}

// Maps a wire type plus its flags to the recordset's ADO type. Long wins over fixed: dbStr with
// fFixed and fLong gives adLongVarChar.
int adoTypeOf(int db, quint32 flags)
{
    const bool fixed = (flags & fFixed) && !(flags & fLong);
    const bool isLong = flags & fLong;
    switch (db) {
    case dbBytes:
        return isLong ? adLongVarBinary : fixed ? adBinary : adVarBinary;
    case dbStr:
        return isLong ? adLongVarChar : fixed ? adChar : adVarChar;
    case dbWStr:
        return isLong ? adLongVarWChar : fixed ? adWChar : adVarWChar;
    case dbBSTR:
        return adBSTR;
    default:
        return db; // fixed types share their numbers with the ADO codes
    }
}

// Inverse of adoTypeOf for planning a write, with -1 for any type that cannot be written, which
// planColumn reports as an error.
int wireTypeOf(int ado)
{
    switch (ado) {
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        return dbBytes;
    case adChar:
    case adVarChar:
    case adLongVarChar:
        return dbStr;
    case adWChar:
    case adVarWChar:
    case adLongVarWChar:
        return dbWStr;
    case adBSTR:
        return dbBSTR;
    default:
        // Fixed types rely on ADO codes equalling wire numbers, so an ADO code with no entry in
        // fixedSize, such as a chapter, gives -1.
        return fixedSize(ado) > 0 || ado == adVarNumeric ? ado : -1;
    }
}

// Pads to at least four hex digits without cutting longer values: 0x1a gives "0x001A" and 0x12345
// gives "0x12345".
QString hexOffset(qsizetype off)
{
    return QStringLiteral("0x") + QString::number(off, 16).toUpper().rightJustified(4, u'0');
}

// How a variable value is framed: Fixed fills exactly the declared width with no prefix, Prefix1
// uses a one-byte byte count and Prefix4 a four-byte one.
enum class Form { Fixed, Prefix1, Prefix4 };

// Decimal and numeric values end up in the recordset as text; DecimalChars formats sign, magnitude
// and scale into buf, and the result is copied into a cell buffer sized to exactly that length.
void setDecimal(TRecordset &rs, int row, int col, bool negative, UInt128 mag, int scale)
{
    char16_t buf[qel::ado::MaxDecimalChars];
    const qsizetype len = qel::ado::DecimalChars(negative, mag, scale, buf);
    std::memcpy(rs.SetRawTextBuffer(row, col, len), buf, size_t(len) * sizeof(char16_t));
}

// One column descriptor as read. Hidden columns are kept because their values still take bytes in
// each row.
struct InColumn {
    // 1-based position on the wire; columns are sorted by it before rows are read.
    int ordinal = 0;
    TFieldDef def;
    int db = 0;
    // Raw flag word from the descriptor; formOf and the nullable test both read it.
    quint32 flags = 0;
    quint32 maxLength = 0;
    // Taken from the last two bytes of the descriptor element.
    bool visible = true;
    // Decides whether the column owns a bit in every row's presence map.
    bool nullable = false;
    int target = -1; // column in the recordset, -1 when hidden
};

// Parses one TableGram from a byte range. readMetadata fills cols and rowsAt, and readRows may
// then run once or twice over the same metadata.
class Reader
{
public:
    Reader(const unsigned char *p, qsizetype n, const ReadOptions &o) : p(p), n(n), opt(o) {}

    // Metadata failures return before rs is touched; row failures close rs.
    bool run(TRecordset &rs, QString &error)
    {
        if (!readMetadata()) {
            error = err;
            return false;
        }
        // The first pass sizes Unicode prefixes by the doubled byte count, and the retry by the
        // declared character count.
        bool specRule = false;
        if (readRows(rs, specRule)) {
            return true;
        }
        // Unicode columns of 128 to 255 characters: the prefix rule is disputed; retry
        // once with the declared-length rule before giving up.
        const QString firstError = err;
        // Only this range can frame differently under the two rules. For maxLength 200 the byte
        // rule sees 400 and picks Prefix4, while the declared rule sees 200 and picks Prefix1.
        // Below 128 both stay within 255, and above 255 both exceed it.
        const bool disputed = std::any_of(cols.begin(), cols.end(), [](const InColumn &c) {
            return (c.db == dbWStr || c.db == dbBSTR) && !(c.flags & fLong) && c.maxLength >= 128 &&
                   c.maxLength <= 255;
        });
        if (disputed) {
            // fail records only the first message, so clearing lets a failure on the retry record
            // its own message instead of keeping the stale one.
            err.clear();
            specRule = true;
            // readRows calls rs.Reset with the column definitions first, so the second pass starts
            // again from there instead of appending to the rows of the first.
            if (readRows(rs, specRule)) {
                qInfo() << "ADTG: Unicode prefix lengths follow the declared-length rule";
                return true;
            }
        }
        // The reported error is the one from the first pass, even when the retry failed at a
        // different place.
        error = firstError;
        rs.Close();
        return false;
    }

private:
    // Start of the TableGram after any envelope; n counts the bytes from there.
    const unsigned char *p;
    qsizetype n;
    ReadOptions opt;
    QString err;
    std::vector<InColumn> cols;
    // Offset of the first token after the metadata, where both row passes start.
    qsizetype rowsAt = 0;
    // Row count announced in the result descriptor. It only limits the reservation and does not
    // bound how many rows are read.
    quint32 rowHint = 0;
    // Number of nullable columns; each row's presence map holds (nullableCount + 7) / 8 bytes.
    int nullableCount = 0;
    std::vector<char16_t> m_units; // a code-page text being decoded

    // Keeping only the first message preserves the innermost failure and its offset. It always
    // returns false, so callers can write return fail(...).
    bool fail(qsizetype off, const QString &what)
    {
        if (err.isEmpty())
            err = QStringLiteral("ADTG: %1 at offset %2").arg(what, hexOffset(off));
        return false;
    }

    bool readMetadata()
    {
        // Ten bytes covers the header fields at offsets 0 to 8 that are checked below.
        if (n < 10)
            return fail(0, QStringLiteral("input too short for a TableGram"));
        if (p[0] != tHeader || p[2] != 'T' || p[3] != 'G' || p[4] != '!')
            return fail(0, QStringLiteral("not a TableGram (header signature missing)"));
        // Byte 1 is the header size after its first two bytes: 7 puts the handler token at offset
        // 9, which is what Write produces.
        const qsizetype headerEnd = 2 + p[1];
        if (p[1] < 7 || headerEnd > n)
            return fail(1, QStringLiteral("bad header size"));
        if (p[7] != 0)
            return fail(7, QStringLiteral("big-endian TableGrams are not supported"));
        if (p[8] != 0)
            return fail(8, QStringLiteral("Unicode-format TableGrams are not supported"));
        qsizetype pos = headerEnd;
        // Handler options must follow the header directly.
        if (pos >= n || p[pos] != tHandler)
            return fail(pos, QStringLiteral("handler options expected"));
        bool haveResult = false;
        int total = -1;
        // Each element is a token, a 16-bit body size and the body. The first token that is not a
        // metadata token ends the loop, and that position is where rows begin.
        while (true) {
            if (pos >= n)
                return fail(pos, QStringLiteral("unexpected end of data in the metadata"));
            const quint8 tok = p[pos];
            if (tok != tHandler && tok != tResult && tok != tContext && tok != tTable &&
                tok != tColumn)
                break;
            // The first pass through the loop is at headerEnd, so any later handler token is a
            // repeat.
            if (tok == tHandler && pos != headerEnd)
                return fail(pos, QStringLiteral("repeated handler options"));
            if (pos + 3 > n)
                return fail(pos, QStringLiteral("truncated element size"));
            const qsizetype size = rd16(p + pos + 1);
            const qsizetype body = pos + 3;
            // The whole body must lie within the data before any field inside it is read.
            if (body + size > n)
                return fail(pos, QStringLiteral("element size beyond the end of data"));
            if (tok == tResult) {
                if (haveResult)
                    return fail(pos, QStringLiteral("hierarchical recordsets are not supported"));
                if (size < 33)
                    return fail(pos, QStringLiteral("result descriptor too short"));
                haveResult = true;
                // Body offsets as Write lays them out: 16 GUID bytes, three single bytes, the
                // column count at 19 and again at 21, then three 16-bit fields and the row count
                // at 29, which ends the 33-byte minimum.
                total = rd16(p + body + 21);
                rowHint = rd32(p + body + 29);
            } else if (tok == tColumn) {
                if (!haveResult)
                    return fail(pos, QStringLiteral("column descriptor before the result "
                                                    "descriptor"));
                if (!readColumn(pos, body, body + size))
                    return false;
            }
            // Table and context elements are skipped by their size alone.
            pos = body + size;
        }
        if (!haveResult)
            return fail(pos, QStringLiteral("result descriptor missing"));
        // The number of column elements must match the count announced in the result descriptor.
        if (static_cast<int>(cols.size()) != total)
            return fail(pos, QStringLiteral("%1 column descriptors where %2 were announced")
                                 .arg(cols.size())
                                 .arg(total));
        // After sorting, the ordinals must be exactly 1 to N; ordinals 1 and 3 fail at index 1,
        // and a repeated ordinal fails the same way.
        std::sort(cols.begin(), cols.end(),
                  [](const InColumn &a, const InColumn &b) { return a.ordinal < b.ordinal; });
        for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i].ordinal != static_cast<int>(i) + 1)
                return fail(pos,
                            QStringLiteral("column ordinals are not 1 to %1").arg(cols.size()));
        // Visible columns get consecutive recordset indexes in ordinal order; hidden ones keep -1.
        int target = 0;
        for (InColumn &c : cols) {
            if (c.nullable)
                ++nullableCount;
            if (c.visible)
                c.target = target++;
            // Columns without a name become ColumnN after their ordinal.
            if (c.def.Name.isEmpty())
                c.def.Name = QStringLiteral("Column%1").arg(c.ordinal);
        }
        // The loop stopped on the first row-area token, so this is where readRows starts.
        rowsAt = pos;
        return true;
    }

    // A 16-bit count of UTF-16 units followed by the units. 0xFFFF means absent and leaves out
    // unchanged, and at is advanced past whatever was consumed.
    bool readName(qsizetype &at, qsizetype end, QString &out)
    {
        if (at + 2 > end)
            return fail(at, QStringLiteral("truncated name"));
        const quint16 count = rd16(p + at);
        at += 2;
        if (count == 0xFFFF)
            return true; // absent
        if (at + 2 * qsizetype(count) > end)
            return fail(at - 2, QStringLiteral("name longer than its element"));
        out = QString(count, Qt::Uninitialized);
        std::memcpy(out.data(), p + at, 2 * size_t(count));
        at += 2 * count;
        return true;
    }

    bool readColumn(qsizetype tokenAt, qsizetype at, qsizetype end)
    {
        // Ordinals and counts are 16-bit, which caps the number of columns.
        if (cols.size() >= 65535)
            return fail(tokenAt, QStringLiteral("too many columns"));
        InColumn c;
        if (at + 5 > end)
            return fail(tokenAt, QStringLiteral("column descriptor too short"));
        // Three presence bytes read with the first one most significant, so Write's leading 0x80
        // becomes bit 0x800000, the name.
        const quint32 presence = (quint32(p[at]) << 16) | (quint32(p[at + 1]) << 8) | p[at + 2];
        at += 3;
        if (presence & 0x000004)
            return fail(tokenAt, QStringLiteral("calculated columns are not supported"));
        c.ordinal = rd16(p + at);
        at += 2;
        QString baseName;
        if ((presence & 0x800000) && !readName(at, end, c.def.Name))
            return false;
        // A two-byte field that is present but not used here; Write emits it when a base table is
        // named.
        if (presence & 0x400000)
            at += 2;
        // Another two-byte field, skipped.
        if (presence & 0x200000)
            at += 2;
        if ((presence & 0x100000) && !readName(at, end, baseName))
            return false;
        // 18 fixed bytes follow (type 2, max length 4, precision 4, scale 4, flags 4), plus the
        // two visibility bytes at the end of the element.
        if (at + 18 + 2 > end)
            return fail(tokenAt, QStringLiteral("column descriptor too short"));
        c.db = rd16(p + at);
        c.maxLength = rd32(p + at + 2);
        const quint32 precision = rd32(p + at + 6);
        const qint32 scale = static_cast<qint32>(rd32(p + at + 10));
        c.flags = rd32(p + at + 14);
        // Read from the element's end rather than after the fixed part, so optional data between
        // them does not move it; Write puts 0xFFFF there.
        c.visible = rd16(p + end - 2) != 0;
        // Falls back to the base name when no name was given or it is empty.
        if (c.def.Name.isEmpty())
            c.def.Name = baseName;
        if (c.db == dbChapter || (c.flags & fChapter))
            return fail(tokenAt, QStringLiteral("hierarchical recordsets are not supported"));
        const int fs = fixedSize(c.db);
        if (fs < 0)
            return fail(
                tokenAt,
                QStringLiteral("unsupported column type 0x%1").arg(c.db, 4, 16, QLatin1Char('0')));
        // Only the 19-byte layout that storeFixed decodes is accepted.
        if (c.db == dbNumeric && c.maxLength != 19)
            return fail(
                tokenAt,
                QStringLiteral("numeric column of %1 bytes is not supported").arg(c.maxLength));
        // Three header bytes plus at least a sign or magnitude, with 1024 as the upper bound on
        // the width.
        if (c.db == dbVarNumeric && (c.maxLength < 3 || c.maxLength > 1024))
            return fail(
                tokenAt,
                QStringLiteral("var-numeric column of %1 bytes is not supported").arg(c.maxLength));
        // Either flag gives the column a presence bit in each row.
        c.nullable = c.flags & (fNullable | fMaybeNull);
        c.def.DataType = adoTypeOf(c.db, c.flags);
        // Clamped into int range for TFieldDef, so all ones becomes 0x7FFFFFFF.
        c.def.DefinedSize = c.maxLength > 0x7FFFFFFFu ? 0x7FFFFFFF : int(c.maxLength);
        c.def.Precision = precision > 0x7FFFFFFFu ? 0x7FFFFFFF : int(precision);
        c.def.NumericScale = scale;
        c.def.Nullable = c.nullable;
        // Keeps only the bits that the type and nullability do not already express.
        c.def.ExtraFlags = c.flags & ~fImplied;
        cols.push_back(std::move(c));
        return true;
    }

    // The order of the tests matters: fixed without long comes first, then long or an all-ones
    // length, then the 255-byte limit. dbStr with 255 gives Prefix1 and with 256 gives Prefix4;
    // dbWStr with 100 gives 200 bytes and Prefix1 under the default rule.
    Form formOf(const InColumn &c, bool specRule) const
    {
        const bool wide = c.db == dbWStr || c.db == dbBSTR;
        if ((c.flags & fFixed) && !(c.flags & fLong))
            return Form::Fixed;
        if ((c.flags & fLong) || c.maxLength == 0xFFFFFFFFu)
            return Form::Prefix4;
        const quint64 limit = specRule || !wide ? c.maxLength : quint64(c.maxLength) * 2;
        return limit <= 255 ? Form::Prefix1 : Form::Prefix4;
    }

    // One full pass over the rows. It rebuilds rs from the column definitions, so it can be
    // repeated with a different specRule.
    bool readRows(TRecordset &rs, bool specRule)
    {
        std::vector<TFieldDef> defs;
        std::vector<Form> forms;
        for (const InColumn &c : cols) {
            forms.push_back(formOf(c, specRule));
            if (c.visible)
                defs.push_back(c.def);
        }
        rs.Reset(std::move(defs));
        // One bit per nullable column, rounded up: 9 nullable columns need 2 bytes.
        const qsizetype mapBytes = (nullableCount + 7) / 8;
        // Room for the announced rows, but never more than the bytes left can hold.
        qsizetype minRow = 1 + mapBytes;
        for (size_t ci = 0; ci < cols.size(); ++ci) {
            const InColumn &c = cols[ci];
            if (c.nullable)
                continue;
            const int fs = fixedSize(c.db);
            // Fixed types add their size, VarNumeric its width, prefixed forms just their prefix,
            // and Fixed text its declared width, doubled when wide.
            minRow += fs > 0                               ? fs
                      : c.db == dbVarNumeric               ? qsizetype(c.maxLength)
                      : forms[ci] == Form::Prefix1         ? 1
                      : forms[ci] == Form::Prefix4         ? 4
                      : (c.db == dbWStr || c.db == dbBSTR) ? 2 * qsizetype(c.maxLength)
                                                           : qsizetype(c.maxLength);
        }
        // Nor more than the decode budget lets through: a reserved row costs about 16
        // bytes per column whatever the bytes present say.
        const qsizetype budgetRows =
            qsizetype(opt.maxDecodedBytes / (16 * qint64(std::max<size_t>(cols.size(), 1))));
        // The smallest of the announced count, what the remaining bytes could hold and the budget;
        // a zero row size is treated as 1.
        rs.ReserveRows(int(std::min(
            {qsizetype(rowHint), (n - rowsAt) / std::max<qsizetype>(minRow, 1), budgetRows})));
        qsizetype pos = rowsAt;
        // Charged 16 bytes per column for each row and the byte count of each variable value; it
        // failing below zero stops runaway output.
        qint64 budget = opt.maxDecodedBytes;
        while (true) {
            if (pos >= n)
                return fail(pos, QStringLiteral("end token missing"));
            const quint8 tok = p[pos];
            if (tok == tDone)
                break;
            if (tok == tChange || tok == tDelete || tok == tInsert)
                return fail(pos, QStringLiteral("pending changes are not supported"));
            // Tokens of hierarchical data, refused before anything is decoded.
            if (tok == 0x87 || tok == 0x8A || tok == 0x8C || tok == 0x80 || tok == 0x8D)
                return fail(pos, QStringLiteral("hierarchical recordsets are not supported"));
            if (tok != tRow)
                return fail(pos,
                            QStringLiteral("unknown token 0x%1").arg(tok, 2, 16, QLatin1Char('0')));
            ++pos;
            if (pos + mapBytes > n)
                return fail(pos, QStringLiteral("truncated row presence map"));
            const unsigned char *map = p + pos;
            pos += mapBytes;
            // Charged before the row is added, so the row that would go over is never created.
            budget -= 16 * qint64(cols.size());
            if (budget < 0)
                return fail(pos, QStringLiteral("decoded result exceeds the size limit"));
            // The new row starts with every cell NULL, so skipped columns need no write.
            const int row = rs.AddRawRow();
            int bit = 0;
            for (size_t ci = 0; ci < cols.size(); ++ci) {
                const InColumn &c = cols[ci];
                if (c.nullable) {
                    // Most significant bit first: bit 0 is 0x80 of byte 0 and bit 9 is 0x40 of
                    // byte 1.
                    const bool present = map[bit >> 3] & (0x80 >> (bit & 7));
                    ++bit;
                    if (!present)
                        continue; // NULL: the new row already holds NULL
                }
                if (!readValue(rs, row, c, forms[ci], pos, budget))
                    return false;
            }
        }
        // pos points at the end token, hence the -1.
        const qsizetype trailing = n - pos - 1;
        if (trailing > 0)
            qInfo() << "ADTG:" << trailing << "bytes after the end token ignored";
        // Reported once after all raw writes, then the cursor moves to the first row.
        rs.RawRowsChanged();
        rs.First();
        return true;
    }

    // A negative count or one that runs past the data fails, so callers need no separate sign
    // check.
    bool need(qsizetype pos, qsizetype count, const char *what)
    {
        if (count < 0 || pos + count > n)
            return fail(pos, QStringLiteral("truncated %1 value").arg(QLatin1String(what)));
        return true;
    }

    // Consumes one value at pos and advances it even for hidden columns, so the next column's
    // bytes line up.
    bool readValue(TRecordset &rs, int row, const InColumn &c, Form form, qsizetype &pos,
                   qint64 &budget)
    {
        const int col = c.target;
        const unsigned char *v = p + pos;
        const int fs = fixedSize(c.db);
        if (fs > 0) {
            if (!need(pos, fs, "fixed-size"))
                return false;
            pos += fs;
            if (col < 0)
                return true;
            // The value's own offset is passed on for error messages, since pos is already past
            // it.
            return storeFixed(rs, row, col, c, v, pos - fs);
        }
        qsizetype len = 0;
        if (c.db == dbVarNumeric) {
            // VarNumeric always takes maxLength bytes with no prefix.
            len = c.maxLength;
        } else if (form == Form::Fixed) {
            // Wide columns declare characters, so a width of 10 means 20 bytes.
            len = (c.db == dbWStr || c.db == dbBSTR) ? qsizetype(c.maxLength) * 2
                                                     : qsizetype(c.maxLength);
        } else if (form == Form::Prefix1) {
            if (!need(pos, 1, "length prefix"))
                return false;
            len = p[pos];
            pos += 1;
        } else {
            if (!need(pos, 4, "length prefix"))
                return false;
            // The prefix is signed, and negative lengths are refused.
            const qint32 l = static_cast<qint32>(rd32(p + pos));
            if (l < 0)
                return fail(pos, QStringLiteral("negative length prefix"));
            len = l;
            pos += 4;
        }
        if (!need(pos, len, "variable-size"))
            return false;
        // Charged before the value is stored, even for hidden columns.
        budget -= len;
        if (budget < 0)
            return fail(pos, QStringLiteral("decoded result exceeds the size limit"));
        const unsigned char *d = p + pos;
        const qsizetype at = pos;
        pos += len;
        // Checked before the hidden-column return, so an odd UTF-16 count fails the row in every
        // column.
        if ((c.db == dbWStr || c.db == dbBSTR) && (len & 1))
            return fail(at, QStringLiteral("odd byte count of a Unicode value"));
        if (col < 0)
            return true;
        switch (c.db) {
        case dbStr: {
            // When all bytes are below 0x80 they are widened one to one into the cell without the
            // code-page decoder.
            qsizetype k = 0;
            while (k < len && d[k] < 0x80)
                ++k;
            if (k == len) {
                char16_t *dst = rs.SetRawTextBuffer(row, col, len);
                for (qsizetype i = 0; i < len; ++i)
                    dst[i] = d[i];
            } else {
                // Decoded beside the rows, then placed at its exact length.
                m_units.resize(size_t(len));
                const char *bytes = reinterpret_cast<const char *>(d);
                // m_units holds len units. A negative count from decodeInto sends the text through
                // decode instead.
                const qsizetype n = qel::ansi::decodeInto(bytes, len, m_units.data());
                if (n >= 0)
                    rs.SetRawText(row, col, QStringView(m_units.data(), n));
                else
                    rs.SetRawText(row, col, qel::ansi::decode(bytes, len));
            }
            return true;
        }
        case dbWStr:
        case dbBSTR:
            // len is even here, so len / 2 units take the raw little-endian bytes.
            if (len > 0)
                std::memcpy(rs.SetRawTextBuffer(row, col, len / 2), d, size_t(len));
            else
                rs.SetRawTextBuffer(row, col, 0);
            return true;
        case dbBytes:
            rs.SetRawBytes(row, col, QByteArray(reinterpret_cast<const char *>(d), len));
            return true;
        case dbVarNumeric: {
            // Byte 1 is a signed scale and byte 2 the sign with 0 meaning negative; the magnitude
            // runs little-endian from byte 3, and byte 0 is not read.
            const int scale = static_cast<qint8>(d[1]);
            const bool negative = d[2] == 0;
            UInt128 mag = 0;
            // Built from the most significant byte down. A non-zero top byte before a shift would
            // lose bits, so such values fail; leading zero bytes pass.
            for (qsizetype k = len - 1; k >= 3; --k) {
                if (mag >> 120)
                    return fail(at, QStringLiteral("var-numeric value too large"));
                mag = (mag << 8) | d[k];
            }
            setDecimal(rs, row, col, negative, mag, scale);
            return true;
        }
        default:
            return fail(at, QStringLiteral("unsupported value"));
        }
    }

    // Decodes one fixed-size value from v into a visible cell; at is the value's offset for error
    // messages.
    bool storeFixed(TRecordset &rs, int row, int col, const InColumn &c, const unsigned char *v,
                    qsizetype at)
    {
        switch (c.db) {
        case dbI1:
            rs.SetRawInt(row, col, static_cast<qint8>(v[0]));
            return true;
        case dbUI1:
            rs.SetRawInt(row, col, v[0]);
            return true;
        case dbI2:
            rs.SetRawInt(row, col, static_cast<qint16>(rd16(v)));
            return true;
        case dbUI2:
            rs.SetRawInt(row, col, rd16(v));
            return true;
        // Any non-zero wire value becomes 1.
        case dbBool:
            rs.SetRawInt(row, col, rd16(v) != 0 ? 1 : 0);
            return true;
        case dbI4:
            rs.SetRawInt(row, col, static_cast<qint32>(rd32(v)));
            return true;
        case dbUI4:
            rs.SetRawInt(row, col, rd32(v));
            return true;
        case dbI8:
        case dbUI8:
        case dbCY:
            // All 64 bits are kept in the integer cell.
            rs.SetRawInt(row, col, static_cast<qint64>(rd64(v)));
            return true;
        case dbR4: {
            // The bits are copied, not converted, to get the IEEE value.
            float f;
            const quint32 bits = rd32(v);
            std::memcpy(&f, &bits, 4);
            rs.SetRawFloat(row, col, f);
            return true;
        }
        case dbR8:
        case dbDate: {
            double d;
            const quint64 bits = rd64(v);
            std::memcpy(&d, &bits, 8);
            rs.SetRawFloat(row, col, d);
            return true;
        }
        // Byte 2 is the scale and bit 0x80 of byte 3 the sign; the magnitude is high word at 4,
        // low at 8 and middle at 12, so mag = high<<64 | middle<<32 | low.
        case dbDecimal: {
            const int scale = v[2];
            if (scale > 28)
                return fail(at, QStringLiteral("decimal scale %1 out of range").arg(scale));
            const UInt128 mag =
                (UInt128(rd32(v + 4)) << 64) | (UInt128(rd32(v + 12)) << 32) | rd32(v + 8);
            setDecimal(rs, row, col, v[3] & 0x80, mag, scale);
            return true;
        }
        // Byte 1 is the scale and byte 2 the sign (0 = negative); the loop reads bytes 18 down to
        // 3, most significant first.
        case dbNumeric: {
            const int scale = v[1];
            if (scale > 38)
                return fail(at, QStringLiteral("numeric scale %1 out of range").arg(scale));
            UInt128 mag = 0;
            for (int k = 15; k >= 0; --k)
                mag = (mag << 8) | v[3 + k];
            setDecimal(rs, row, col, v[2] == 0, mag, scale);
            return true;
        }
        case dbGUID:
            rs.SetRawText(row, col, qel::ado::GuidText(v));
            return true;
        case dbDBDate:
        case dbDBTime:
        case dbDBTimeStamp: {
            qel::ado::DateParts dp;
            if (c.db != dbDBTime) {
                dp.year = static_cast<qint16>(rd16(v));
                dp.month = rd16(v + 2);
                dp.day = rd16(v + 4);
            }
            if (c.db != dbDBDate) {
                const unsigned char *t = c.db == dbDBTime ? v : v + 6;
                dp.hour = rd16(t);
                dp.minute = rd16(t + 2);
                dp.second = rd16(t + 4);
                // 60 and 61 become 59 so that OleDateFromParts accepts the time.
                if (dp.second >= 60 && dp.second <= 61)
                    dp.second = 59; // leap seconds are allowed on the wire
            }
            if (c.db == dbDBTimeStamp) {
                // Nanoseconds, truncated to milliseconds: 123456789 gives 123.
                const quint32 fraction = rd32(v + 12);
                if (fraction > 999999999u)
                    return fail(at, QStringLiteral("fraction out of range"));
                dp.msec = int(fraction / 1000000u);
            }
            double d = 0;
            // Date and time values are stored as OLE date doubles.
            if (!qel::ado::OleDateFromParts(dp, d))
                return fail(at, QStringLiteral("invalid date or time"));
            rs.SetRawFloat(row, col, d);
            return true;
        }
        default:
            return fail(at, QStringLiteral("unsupported value"));
        }
    }
};

// ---------------------------------------------------------------------------
// Writer

// Appends through a pointer into room made ahead: the writer puts out a few bytes at a
// time, which QByteArray::append would check and grow one call each. finish() cuts the
// array to what was written.
class ByteWriter
{
public:
    // Writing continues after whatever out already holds.
    explicit ByteWriter(QByteArray &out) : m_out(out), m_used(out.size()) {}
    char *take(qsizetype n)
    {
        // Growth is at least double plus 256, so the first one-byte take on an empty array makes
        // 256 bytes of room. A resize may move the data, so a returned pointer holds only until
        // the next take.
        if (n > m_out.size() - m_used)
            m_out.resize(std::max(m_used + n, m_out.size() * 2 + 256));
        char *p = m_out.data() + m_used;
        m_used += n;
        return p;
    }
    void append(const char *p, qsizetype n)
    {
        if (n > 0)
            std::memcpy(take(n), p, size_t(n));
    }
    void append(const QByteArray &b) { append(b.constData(), b.size()); }
    void fill(char c, qsizetype n)
    {
        if (n > 0)
            std::memset(take(n), c, size_t(n));
    }
    qsizetype size() const { return m_used; }
    // Without this, the slack left by growth stays at the end of the array.
    void finish() { m_out.resize(m_used); }

private:
    QByteArray &m_out;
    qsizetype m_used;
};

// Keeps the low byte only.
void put8(ByteWriter &o, int v)
{
    *o.take(1) = char(v & 0xFF);
}
// Little-endian, low byte first; higher bits of v are dropped.
void put16(ByteWriter &o, quint32 v)
{
    char *p = o.take(2);
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
}
// Little-endian, as rd32 reads it.
void put32(ByteWriter &o, quint32 v)
{
    char *p = o.take(4);
    for (int k = 0; k < 4; ++k)
        p[k] = char((v >> (8 * k)) & 0xFF);
}
// Little-endian, as rd64 reads it.
void put64(ByteWriter &o, quint64 v)
{
    char *p = o.take(8);
    for (int k = 0; k < 8; ++k)
        p[k] = char((v >> (8 * k)) & 0xFF);
}
void putBytes(ByteWriter &o, const unsigned char *b, int n)
{
    o.append(reinterpret_cast<const char *>(b), n);
}
// Count then UTF-16 units, the layout readName reads; Write checks lengths beforehand so the count
// fits in 16 bits.
void putName(ByteWriter &o, const QString &s)
{
    put16(o, quint32(s.size()));
    o.append(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
}

// Write's plan for one column, filled by planColumn and read by writeValue.
struct OutColumn {
    int col = 0;
    // Can differ from the field's type when code-page text has to be written as Unicode.
    int ado = 0;
    int db = 0;
    quint32 maxLength = 0;
    quint32 flags = 0;
    // Written as-is for types that planColumn does not adjust.
    int precision = 255;
    qint32 scale = 255;
    bool nullable = false;
    Form form = Form::Fixed;
    // Indexed by position in the rows vector, not by physical row number.
    std::vector<qint32> ansiLength; // bytes of STR columns' values once encoded, by visible row
};

// Chooses wire type, sizes and value form; grows declared sizes to fit the values.
bool planColumn(const TRecordset &rs, int col, const std::vector<int> &rows, OutColumn &oc,
                QString &error)
{
    const TFieldDef &d = rs.FieldDef(col);
    oc.col = col;
    oc.ado = d.DataType;
    oc.db = wireTypeOf(d.DataType);
    if (oc.db < 0) {
        error = QStringLiteral("ADTG: field \"%1\" has a type (%2) that cannot be written")
                    .arg(d.Name)
                    .arg(d.DataType);
        return false;
    }
    oc.precision = d.Precision;
    oc.scale = d.NumericScale;
    // A column holding any NULL is written as nullable even when its definition says it is not, so
    // every NULL gets a presence bit.
    bool hasNull = false;
    for (int r : rows)
        if (rs.RawIsNull(r, col)) {
            hasNull = true;
            break;
        }
    oc.nullable = d.Nullable || hasNull;
    const int fs = fixedSize(oc.db);
    // Implied bits are recomputed from this plan rather than taken from the definition.
    oc.flags = (d.ExtraFlags & ~fImplied) | (oc.nullable ? fNullable | fMaybeNull : 0);
    if (fs > 0) {
        oc.maxLength = quint32(fs);
        oc.flags |= fFixed;
        if (oc.db == dbDecimal || oc.db == dbNumeric) {
            // Values are written at the column's scale; an unset scale takes the largest
            // scale among the values.
            const int maxScale = oc.db == dbDecimal ? 28 : 38;
            // A scale outside the type's range is inferred: values "1.5" and "2.125" give 3,
            // capped at 28 or 38.
            if (oc.scale < 0 || oc.scale > maxScale) {
                int s = 0;
                for (int r : rows) {
                    if (rs.RawIsNull(r, col))
                        continue;
                    const QStringView t = rs.RawTextView(r, col);
                    const qsizetype dot = t.indexOf(u'.');
                    if (dot >= 0)
                        s = std::max(s, int(t.size() - dot - 1));
                }
                oc.scale = std::min(s, maxScale);
            }
            // Precision outside 1 to 38 becomes 38.
            if (oc.precision < 1 || oc.precision > 38)
                oc.precision = 38;
        }
        return true;
    }
    if (oc.db == dbVarNumeric) {
        // At least 19 bytes: three header bytes and a 16-byte magnitude.
        oc.maxLength = quint32(std::max(d.DefinedSize, 19));
        return true;
    }
    const bool isLong = d.DataType == adLongVarBinary || d.DataType == adLongVarChar ||
                        d.DataType == adLongVarWChar;
    const bool fixed = d.DataType == adBinary || d.DataType == adChar || d.DataType == adWChar;
    if (oc.db == dbStr) {
        // Encode once; text the code page cannot hold makes this a Unicode column.
        bool lossless = true;
        // The encoded length of each value is kept, so writeValue can write the prefix before
        // encoding.
        oc.ansiLength.assign(rows.size(), 0);
        // Stops at the first value the code page cannot hold.
        for (size_t i = 0; i < rows.size() && lossless; ++i) {
            if (rs.RawIsNull(rows[i], col))
                continue;
            const qsizetype bytes = qel::ansi::encodedLength(rs.RawTextView(rows[i], col), &lossless);
            if (bytes > 0x3FFFFFFF) {
                error = QStringLiteral("ADTG: a value of field \"%1\" is too large").arg(d.Name);
                return false;
            }
            oc.ansiLength[i] = qint32(bytes);
        }
        // The whole column switches to wide text and keeps its long or fixed kind.
        if (!lossless) {
            qInfo().noquote() << "ADTG: field" << d.Name
                              << "holds text outside the code page; written as Unicode";
            oc.ansiLength.clear();
            oc.db = dbWStr;
            oc.ado = isLong ? adLongVarWChar : fixed ? adWChar : adVarWChar;
        }
    }
    const bool wide = oc.db == dbWStr || oc.db == dbBSTR;
    // NULLs are skipped, and the string lengths count characters or bytes to match maxLength.
    qint64 longest = 0; // in units of MaxLength (bytes, or characters when wide)
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rs.RawIsNull(rows[i], col))
            continue;
        qint64 len = oc.db == dbStr     ? oc.ansiLength[i]
                     : oc.db == dbBytes ? rs.RawBytes(rows[i], col).size()
                                        : rs.RawTextView(rows[i], col).size();
        longest = std::max(longest, len);
    }
    if (longest > 0x3FFFFFFF) {
        error = QStringLiteral("ADTG: a value of field \"%1\" is too large").arg(d.Name);
        return false;
    }
    // A negative defined size counts as 0.
    qint64 declared = d.DefinedSize < 0 ? 0 : d.DefinedSize;
    // Long columns always use a 4-byte prefix, and their width grows to the longest value.
    if (isLong) {
        oc.flags |= fLong;
        oc.form = Form::Prefix4;
        oc.maxLength = quint32(std::max<qint64>(declared, longest));
        return true;
    }
    declared = std::max(declared, longest);
    // Fixed columns widen to the longest value, and shorter values are padded.
    if (fixed) {
        oc.flags |= fFixed;
        oc.form = Form::Fixed;
        oc.maxLength = quint32(declared);
        return true;
    }
    // Keep Unicode columns out of the range where readers disagree on the prefix.
    if (wide && declared >= 128 && declared <= 255)
        declared = 256;
    oc.maxLength = quint32(declared);
    // Narrow 255 gives Prefix1; wide 100 gives 200 bytes and Prefix1.
    oc.form = (wide ? declared * 2 : declared) <= 255 ? Form::Prefix1 : Form::Prefix4;
    return true;
}

// Writes one non-NULL value in oc's form; rowIndex selects the precomputed code-page length.
bool writeValue(ByteWriter &o, const TRecordset &rs, int row, size_t rowIndex, const OutColumn &oc,
                QString &error)
{
    const int col = oc.col;
    auto bad = [&](const QString &what) {
        error = QStringLiteral("ADTG: field \"%1\": %2").arg(rs.FieldDef(col).Name, what);
        return false;
    };
    // A value its column's type cannot hold is refused, never cut to fit.
    auto fits = [&](qint64 low, qint64 high) {
        const qint64 v = rs.RawInt(row, col);
        return v >= low && v <= high;
    };
    const QString outOfRange = QStringLiteral("value out of the range of its type");
    switch (oc.db) {
    case dbI1:
        if (!fits(-128, 127))
            return bad(outOfRange);
        put8(o, int(rs.RawInt(row, col)));
        return true;
    case dbUI1:
        if (!fits(0, 255))
            return bad(outOfRange);
        put8(o, int(rs.RawInt(row, col)));
        return true;
    case dbI2:
        if (!fits(-32768, 32767))
            return bad(outOfRange);
        put16(o, quint32(rs.RawInt(row, col)));
        return true;
    case dbUI2:
        if (!fits(0, 65535))
            return bad(outOfRange);
        put16(o, quint32(rs.RawInt(row, col)));
        return true;
    case dbBool:
        // 0, 1 and -1 are accepted; true is written as 0xFFFF.
        if (!fits(0, 1) && !fits(-1, -1))
            return bad(outOfRange);
        put16(o, rs.RawInt(row, col) ? 0xFFFF : 0);
        return true;
    case dbI4:
        if (!fits(INT32_MIN, INT32_MAX))
            return bad(outOfRange);
        put32(o, quint32(rs.RawInt(row, col)));
        return true;
    case dbUI4:
        // UINT32_MAX widens into qint64 here, so the test is exact.
        if (!fits(0, UINT32_MAX))
            return bad(outOfRange);
        put32(o, quint32(rs.RawInt(row, col)));
        return true;
    case dbI8:
    case dbUI8:
    case dbCY:
        put64(o, quint64(rs.RawInt(row, col)));
        return true;
    case dbR4: {
        // Rounded to float before the bits are taken.
        const float f = float(rs.RawFloat(row, col));
        quint32 bits;
        std::memcpy(&bits, &f, 4);
        put32(o, bits);
        return true;
    }
    case dbR8:
    case dbDate: {
        const double d = rs.RawFloat(row, col);
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        put64(o, bits);
        return true;
    }
    case dbDBDate:
    case dbDBTime:
    case dbDBTimeStamp: {
        qel::ado::DateParts dp;
        // Fails when the OLE date has no calendar parts; milliseconds become nanoseconds below.
        if (!qel::ado::OleDateToParts(rs.RawFloat(row, col), dp))
            return bad(QStringLiteral("date out of range"));
        if (oc.db != dbDBTime) {
            put16(o, quint16(dp.year));
            put16(o, quint32(dp.month));
            put16(o, quint32(dp.day));
        }
        if (oc.db != dbDBDate) {
            put16(o, quint32(dp.hour));
            put16(o, quint32(dp.minute));
            put16(o, quint32(dp.second));
        }
        if (oc.db == dbDBTimeStamp)
            put32(o, quint32(dp.msec) * 1000000u);
        return true;
    }
    case dbGUID: {
        unsigned char b[16];
        if (!qel::ado::GuidBytes(rs.RawTextView(row, col), b))
            return bad(QStringLiteral("\"%1\" is no GUID").arg(rs.RawText(row, col)));
        putBytes(o, b, 16);
        return true;
    }
    case dbDecimal:
    case dbNumeric:
    case dbVarNumeric: {
        bool neg = false;
        UInt128 mag = 0;
        // Decimal and numeric values use the column scale, while VarNumeric takes the value's own
        // digits after the dot: "12.50" gives 2.
        const int scale = oc.db == dbVarNumeric ? 0 : oc.scale;
        const QStringView text = rs.RawTextView(row, col);
        int valueScale = scale;
        if (oc.db == dbVarNumeric) {
            const qsizetype dot = text.indexOf(u'.');
            valueScale = dot < 0 ? 0 : int(text.size() - dot - 1);
        }
        // The text is parsed at the chosen scale and refused when it does not fit.
        if (!qel::ado::ParseDecimal(text, valueScale, neg, mag))
            return bad(QStringLiteral("\"%1\" does not fit the column").arg(text.toString()));
        if (oc.db == dbDecimal) {
            // A decimal magnitude has 96 bits.
            if (mag >> 96)
                return bad(
                    QStringLiteral("\"%1\" is too large for a decimal").arg(text.toString()));
            // The same layout storeFixed reads: two zero bytes, scale, sign, then the high, low
            // and middle words.
            put16(o, 0);
            put8(o, valueScale);
            put8(o, neg ? 0x80 : 0);
            put32(o, quint32(mag >> 64));
            put32(o, quint32(mag));
            put32(o, quint32(mag >> 32));
            return true;
        }
        // Numeric writes its precision and VarNumeric always writes 38.
        put8(o, oc.db == dbNumeric ? oc.precision : 38);
        put8(o, valueScale);
        // 1 is positive and 0 negative, as the reader expects.
        put8(o, neg ? 0 : 1);
        // Numeric always writes 16 bytes; VarNumeric fills its width, so 19 gives 16 and wider
        // ones are padded with zero bytes.
        const int bytes = oc.db == dbNumeric ? 16 : int(oc.maxLength) - 3;
        for (int k = 0; k < bytes; ++k) {
            put8(o, k < 16 ? int(mag & 0xFF) : 0);
            if (k < 16)
                mag >>= 8;
        }
        return true;
    }
    default:
        break;
    }
    // Strings and binaries; code-page text is encoded straight into the output.
    const char *data = nullptr;
    qsizetype len = 0;
    if (oc.db == dbStr) {
        // The length was computed during planning, so the prefix comes before the text and
        // encodeInto fills exactly that many bytes.
        len = oc.ansiLength[rowIndex];
        if (oc.form == Form::Prefix1)
            put8(o, int(len));
        else if (oc.form == Form::Prefix4)
            put32(o, quint32(len));
        qel::ansi::encodeInto(rs.RawTextView(row, col), o.take(len));
        // Fixed code-page text is padded with spaces to the declared width.
        if (oc.form == Form::Fixed)
            o.fill(' ', qsizetype(oc.maxLength) - len);
        return true;
    }
    if (oc.db == dbBytes) {
        const QByteArray &b = rs.RawBytes(row, col);
        data = b.constData();
        len = b.size();
    } else {
        const QStringView s = rs.RawTextView(row, col);
        data = reinterpret_cast<const char *>(s.utf16());
        len = s.size() * 2;
    }
    if (oc.form == Form::Fixed) {
        // Wide columns declare characters, so the width in bytes is doubled.
        const qsizetype width =
            (oc.db == dbWStr || oc.db == dbBSTR) ? qsizetype(oc.maxLength) * 2 : oc.maxLength;
        o.append(data, len);
        // Pad to the declared width as the database returns fixed columns.
        if (oc.db == dbBytes) {
            o.fill('\0', width - len);
        } else {
            // Padded with UTF-16 spaces, two bytes each.
            for (qsizetype k = len; k < width; k += 2)
                put16(o, ' ');
        }
        return true;
    }
    // The prefix counts bytes, so wide text gives twice its character count.
    if (oc.form == Form::Prefix1)
        put8(o, int(len));
    else
        put32(o, quint32(len));
    o.append(data, len);
    return true;
}

} // namespace

// Parses a whole TableGram into rs; on failure error holds a message with the offset.
bool Read(const char *data, qsizetype size, TRecordset &rs, QString &error,
          const ReadOptions &options)
{
    error.clear();
    auto *p = reinterpret_cast<const unsigned char *>(data);
    // The envelope is stripped only when at least 10 bytes follow it.
    if (size >= qsizetype(sizeof kEnvelope) + 10 &&
        std::memcmp(p, kEnvelope, sizeof kEnvelope) == 0) {
        p += sizeof kEnvelope;
        size -= sizeof kEnvelope;
    }
    // Null or empty input closes rs before failing.
    if (!p || size <= 0) {
        rs.Close();
        error = QStringLiteral("ADTG: no data");
        return false;
    }
    Reader reader(p, size, options);
    return reader.run(rs, error);
}

bool Read(const QByteArray &bytes, TRecordset &rs, QString &error, const ReadOptions &options)
{
    return Read(bytes.constData(), bytes.size(), rs, error, options);
}

// Serialises the recordset's rows into out; on failure out ends empty and error says why.
bool Write(const TRecordset &rs, QByteArray &out, QString &error, const WriteOptions &options)
{
    error.clear();
    out.clear();
    if (!rs.Active()) {
        error = QStringLiteral("ADTG: the recordset is not open");
        return false;
    }
    const int fieldCount = rs.FieldCount();
    if (fieldCount > 65535) {
        error = QStringLiteral("ADTG: too many columns");
        return false;
    }
    std::vector<int> rows;
    // The rows are written in the order the recordset lists them, each mapped to its physical row.
    const int count = rs.RecordCount();
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        rows.push_back(rs.PhysicalRow(i));
    // Every column is planned before any byte is written, so a planning failure leaves out empty.
    std::vector<OutColumn> cols(static_cast<size_t>(fieldCount));
    int nullableCount = 0;
    for (int c = 0; c < fieldCount; ++c) {
        if (!planColumn(rs, c, rows, cols[c], error))
            return false;
        nullableCount += cols[c].nullable;
    }
    // A base table adds a table element and the two-byte field in every column descriptor.
    const bool withTable = !options.baseTable.isEmpty();

    ByteWriter w(out);
    // Header and handler options.
    const unsigned char header[9] = {tHeader, 0x07, 'T', 'G', '!', 0, 0, 0, 0};
    putBytes(w, header, 9);
    put8(w, tHandler);
    // 25 = 16 GUID bytes, one byte and four 16-bit fields.
    put16(w, 25);
    putBytes(w, kRecordsetGuid, 16);
    put8(w, 1);
    put16(w, 0);
    put16(w, 0);
    put16(w, 0);
    put16(w, 1);
    // Result descriptor.
    put8(w, tResult);
    // 33 fixed bytes, plus the property set when asked for.
    put16(w, 33 + (options.adoPropertySets ? sizeof kResultProps : 0));
    putBytes(w, kResultGuid, 16);
    put8(w, 0);
    put8(w, 0);
    put8(w, 0);
    // The column count twice; the reader takes the second one, at body offset 21.
    put16(w, quint32(fieldCount));
    put16(w, quint32(fieldCount));
    put16(w, 0);
    put16(w, withTable ? 1 : 0);
    put16(w, 0);
    // The row count that the reader uses as its reservation hint, at body offset 29.
    put32(w, quint32(rows.size()));
    if (options.adoPropertySets)
        putBytes(w, kResultProps, sizeof kResultProps);
    // Recordset context.
    put8(w, tContext);
    if (options.adoPropertySets) {
        put16(w, sizeof kContextProps);
        putBytes(w, kContextProps, sizeof kContextProps);
    } else {
        put16(w, 0);
    }
    if (withTable) {
        // Two copies at 16000 characters come to 64000 bytes, which keeps the element size within
        // 16 bits.
        if (options.baseTable.size() > 16000) {
            error = QStringLiteral("ADTG: table name too long");
            out.clear();
            return false;
        }
        // Built in a separate buffer so its size is known before the element header is written.
        QByteArray body;
        ByteWriter b(body);
        put16(b, 1);
        putName(b, options.baseTable);
        putName(b, options.baseTable);
        put16(b, 0);
        put16(b, quint32(fieldCount));
        put16(b, 0);
        b.finish();
        put8(w, tTable);
        put16(w, quint32(body.size()));
        w.append(body);
    }
    for (int c = 0; c < fieldCount; ++c) {
        const OutColumn &oc = cols[c];
        const QString &name = rs.FieldDef(c).Name;
        // 32000 characters are 64000 bytes, which together with the fixed fields stays within the
        // 16-bit element size.
        if (name.size() > 32000) {
            error = QStringLiteral("ADTG: column name too long");
            out.clear();
            return false;
        }
        QByteArray body;
        ByteWriter b(body);
        // 0x80 marks the name as present; 0xC0 also marks the two-byte field that readColumn
        // skips.
        put8(b, withTable ? 0xC0 : 0x80);
        put8(b, 0);
        put8(b, 0);
        put16(b, quint32(c + 1));
        putName(b, name);
        if (withTable)
            put16(b, 1);
        put16(b, quint32(oc.db));
        put32(b, oc.maxLength);
        put32(b, quint32(oc.precision));
        put32(b, quint32(oc.scale));
        put32(b, oc.flags);
        // The visibility field, which the reader takes from the last two bytes; non-zero means
        // visible.
        put16(b, 0xFFFF);
        b.finish();
        put8(w, tColumn);
        put16(w, quint32(body.size()));
        w.append(body);
    }
    // Same sizing as on read: one bit per nullable column, rounded up.
    const int mapBytes = (nullableCount + 7) / 8;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = rows[i];
        put8(w, tRow);
        // The map is filled before the next take, since a take may move the buffer and leave this
        // pointer invalid.
        char *map = w.take(mapBytes);
        std::memset(map, 0, size_t(mapBytes));
        int bit = 0;
        for (const OutColumn &oc : cols) {
            if (!oc.nullable)
                continue;
            if (!rs.RawIsNull(row, oc.col))
                map[bit >> 3] = char(map[bit >> 3] | (0x80 >> (bit & 7)));
            ++bit;
        }
        for (const OutColumn &oc : cols) {
            // NULL values take no bytes; only their cleared map bit records them.
            if (rs.RawIsNull(row, oc.col)) {
                if (!oc.nullable) {
                    error = QStringLiteral("ADTG: NULL in a column declared NOT NULL");
                    out.clear();
                    return false;
                }
                continue;
            }
            if (!writeValue(w, rs, row, i, oc, error)) {
                out.clear();
                return false;
            }
        }
    }
    // The end token that readRows requires; finish trims the slack.
    put8(w, tDone);
    w.finish();
    return true;
}

} // namespace qel::adtg
