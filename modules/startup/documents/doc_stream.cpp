/*
 * Converts a document to and from the tagged stream format: saving gathers the head fields, the
 * two text lists and each control's picture and size into three zlib-packed sections, then appends
 * tag record, head, sections and the XML body. Loading reverses this. readTagged checks every
 * declared size before it unpacks anything, and fills a LoadState and its picture pool. The
 * document is touched only after ParseBody succeeds: BuildBody replaces it, then the lists, page
 * text and version are set. beginLoading and endLoading bracket the load on every return path, and
 * ReadDocFile sits in front of the file overloads.
 */
#include "modules/startup/documents/doc_stream.h"

#include "core/transport/qel_stream.h"
#include "modules/startup/documents/doc_bitmap.h"
#include "modules/startup/documents/doc_body.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/sysutils.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextDocument>
#include <QtEndian>
#include <cstring>
#include <zlib.h>

namespace {

// Written after a one-byte length, so bytes 1 to 11 of a saved stream hold it; readTagged reads
// its last two characters as the format version.
const QByteArray TagText = QByteArrayLiteral("kiv12712781");
// TagText without its last two characters: a stream is recognised as tagged by this prefix
// whatever version digits follow it.
const QByteArray TagPrefix = QByteArrayLiteral("kiv127127");

// The packed form of a section: the 32-bit unpacked length, then one zlib stream at the
// default level (the plain zlib parameters, so any zlib writes the same bytes).
QByteArray packSection(const QByteArray &data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(4 + size), '\0');
    // This unpacked length is what StreamReader::declared reads back at the start of each section
    // to check the caps before unpacking.
    qToLittleEndian<qint32>(static_cast<qint32>(data.size()), out.data());
    compress2(reinterpret_cast<Bytef *>(out.data() + 4), &size,
              reinterpret_cast<const Bytef *>(data.constData()), static_cast<uLong>(data.size()),
              Z_DEFAULT_COMPRESSION);
    out.resize(static_cast<qsizetype>(4 + size));
    return out;
}

void putInt32(QByteArray &out, qint32 v)
{
    char b[4];
    qToLittleEndian<qint32>(v, b);
    out.append(b, 4);
}

void putInt64(QByteArray &out, qint64 v)
{
    char b[8];
    qToLittleEndian<qint64>(v, b);
    out.append(b, 8);
}

// An entry of a section: 32-bit length and the ANSI name, then a 64-bit length and the data.
void putEntry(QByteArray &out, const QString &name, const QByteArray &data)
{
    const QByteArray n = qel::ansi::encode(name);
    putInt32(out, static_cast<qint32>(n.size()));
    out.append(n);
    putInt64(out, data.size());
    out.append(data);
}

// Reads the entries of an unpacked section; every length is checked against what is left.
class EntryReader
{
public:
    // Holds a reference, so the unpacked section must outlive the reader; readTagged builds a new
    // reader after each reassignment of `data`.
    explicit EntryReader(const QByteArray &data) : m_data(data) {}
    bool atEnd() const { return m_pos >= m_data.size(); }
    bool bytes32(QByteArray &out)
    {
        if (m_data.size() - m_pos < 4)
            return false;
        const qint32 n = qFromLittleEndian<qint32>(m_data.constData() + m_pos);
        m_pos += 4;
        return take(n, out);
    }
    bool bytes64(QByteArray &out)
    {
        if (m_data.size() - m_pos < 8)
            return false;
        const qint64 n = qFromLittleEndian<qint64>(m_data.constData() + m_pos);
        m_pos += 8;
        return take(n, out);
    }

private:
    // The n < 0 test catches negative 32-bit lengths read by bytes32. Example: 10 bytes, position
    // 4, n = 7 leaves only 6, so the entry is refused and the position does not move.
    bool take(qint64 n, QByteArray &out)
    {
        if (n < 0 || n > m_data.size() - m_pos)
            return false;
        out = m_data.mid(m_pos, static_cast<qsizetype>(n));
        m_pos += n;
        return true;
    }
    const QByteArray &m_data;
    qint64 m_pos = 0;
};

// The temporaries a load fills before anything of the document changes.
struct LoadState {
    // Filled during readTagged and assigned to the document only after the body parsed, so a
    // failed load leaves the document's lists untouched.
    TStringList paraList;
    TStringList historyList;
    TPicturePool pool;
};

class StreamReader
{
public:
    explicit StreamReader(const QByteArray &bytes) : m_bytes(bytes) {}

    QString error;

    // The size a section of `size` stored bytes at position `at` declares unpacked, checked
    // against the bytes present and the caps; the sections are checked together before any
    // is unpacked.
    bool declared(const char *name, qint64 at, qint64 size, qint64 cap, qint64 &length)
    {
        const QString what = QString::fromLatin1(name);
        // The checks run in this order: stored bytes present, stored size cap, room for the 4-byte
        // length, then the declared unpacked length against the section's own cap.
        if (size > m_bytes.size() - at)
            return fail(QStringLiteral("文档数据不完整：%1 段超出数据末尾").arg(what));
        if (size > QelDocMaxSection)
            return fail(QStringLiteral("文档数据过大：%1 段").arg(what));
        if (size < 4)
            return fail(QStringLiteral("文档数据已损坏：%1 段无法解压").arg(what));
        length = qFromLittleEndian<qint32>(m_bytes.constData() + at);
        if (length < 0 || length > cap)
            return fail(QStringLiteral("文档数据过大：%1 段").arg(what));
        return true;
    }

    // A section of `size` stored bytes at the current position, unpacked.
    bool section(const char *name, qint64 size, QByteArray &out)
    {
        // The position advances by the stored size even when unpacking fails; the caller stops at
        // the first failure, so the position is not used again.
        const QByteArray packed = m_bytes.mid(m_pos, static_cast<qsizetype>(size));
        m_pos += size;
        if (!UnpackBytes(packed, out))
            return fail(
                QStringLiteral("文档数据已损坏：%1 段无法解压").arg(QString::fromLatin1(name)));
        return true;
    }

    bool entryFailure(const char *name)
    {
        return fail(QStringLiteral("文档数据已损坏：%1 段的条目超出段末尾")
                        .arg(QString::fromLatin1(name)));
    }

    void seek(qint64 pos) { m_pos = pos; }
    QByteArray rest() const { return m_bytes.mid(m_pos); }

private:
    bool fail(const QString &why)
    {
        error = why;
        return false;
    }
    const QByteArray &m_bytes;
    qint64 m_pos = 0;
};

// The head as the document's current state fills it (lists and sections empty).
TkivHead currentHead(const TQelDocument &doc)
{
    // Serves two callers: QelSaveDoc starts from it, and readTagged uses its bytes as the defaults
    // a shorter head leaves in place. Its section sizes and list counts stay zero.
    TkivHead head;
    head.pageNoString = doc.pageNoString();
    head.fieldColor = doc.fieldColors().field;
    head.fieldFontColor = doc.fieldColors().fieldFont;
    head.activeFieldColor = doc.fieldColors().activeField;
    head.activeFieldFontColor = doc.fieldColors().activeFieldFont;
    return head;
}

// Walks every control of body, header and footer in listing order.
template <typename Visit> void forEachControl(const TQelDocument &doc, Visit visit)
{
    for (TDocPartKind kind : QelDocParts)
        doc.forEachObject(kind, [&](const TDocItem &item) {
            if (item.kind == TItemKind::Control)
                visit(item);
            return true;
        });
}

bool readTagged(const QByteArray &bytes, const TQelDocument &doc, LoadState &state,
                TkivHead &head, int &version, QByteArray &body, QString &error)
{
    // Byte 0 is the tag's length, capped at the 11 tag bytes that precede the 16-bit head size at
    // offsets 12 and 13.
    const int length = std::min<int>(static_cast<uchar>(bytes.at(0)), 11);
    const QByteArray tag = bytes.mid(1, length);
    // The version is the tag's last two characters; 76 when they are no number.
    version = StrToIntDef(QString::fromLatin1(tag.right(2)), 76);
    const int headSize = qFromLittleEndian<quint16>(bytes.constData() + 12);
    StreamReader reader(bytes);
    if (bytes.size() - QelDocHeadTagSize < headSize) {
        error = QStringLiteral("文档数据不完整：文档头超出数据末尾");
        return false;
    }
    // A shorter head of an older format leaves the later fields as the document has them;
    // a longer one is read to 145 bytes and the rest skipped.
    QByteArray headBytes = HeadBytes(currentHead(doc));
    // Example: a head of 117 bytes fills the text and the four colours, while the section sizes
    // keep the zero values from currentHead, so no section is read. A head of 200 bytes is read to
    // 145 and seek skips the other 55.
    const int taken = std::min(headSize, QelDocHeadSize);
    std::memcpy(headBytes.data(), bytes.constData() + QelDocHeadTagSize, taken);
    head = HeadFromBytes(headBytes);
    reader.seek(QelDocHeadTagSize + headSize);

    // What the sections unpack to, from the sizes they declare, before any is unpacked.
    const struct {
        const char *name;
        qint64 size;
        qint64 cap;
    } sections[] = {{"ListData", head.listDataSize, QelDocMaxListData},
                    {"RVImageData", head.imageDataSize, QelDocMaxSection},
                    {"RVControlPara", head.controlParaSize, QelDocMaxSection}};
    // Sections lie back to back after the head, in the order of this table; a size of zero or less
    // means the section is absent and takes no bytes.
    qint64 at = QelDocHeadTagSize + headSize;
    qint64 unpacked = 0;
    for (const auto &section : sections) {
        if (section.size <= 0)
            continue;
        qint64 length = 0;
        if (!reader.declared(section.name, at, section.size, section.cap, length)) {
            error = reader.error;
            return false;
        }
        at += section.size;
        unpacked += length;
        // The running total covers all three sections, so each one can be within its own cap while
        // together they are still refused.
        if (unpacked > QelDocMaxSections) {
            error = QStringLiteral("文档数据过大：附加数据段合计超过 %1 MB")
                        .arg(QelDocMaxSections / (1024 * 1024));
            return false;
        }
    }

    QByteArray data;
    if (head.listDataSize > 0) {
        if (!reader.section("ListData", head.listDataSize, data)) {
            error = reader.error;
            return false;
        }
        EntryReader entries(data);
        TStringList *lists[2] = {&state.paraList, &state.historyList};
        const int counts[2] = {head.paraListSize, head.historyListSize};
        // Exactly paraListSize and then historyListSize length-prefixed entries are read, in the
        // order QelSaveDoc writes them; running out of bytes first fails the load.
        for (int l = 0; l < 2; ++l)
            for (int i = 0; i < counts[l]; ++i) {
                QByteArray text;
                if (!entries.bytes32(text)) {
                    reader.entryFailure("ListData");
                    error = reader.error;
                    return false;
                }
                lists[l]->Add(qel::ansi::decode(text));
            }
    }
    // Picture data under the control's name, sizes under the name + "_Para".
    const struct {
        const char *name;
        qint64 size;
        QString suffix;
    } pooled[] = {{"RVImageData", head.imageDataSize, QString()},
                  {"RVControlPara", head.controlParaSize, QStringLiteral("_Para")}};
    // Shared by both sections, so the cap limits pictures and sizes together.
    qint64 entryCount = 0;
    for (const auto &section : pooled) {
        if (section.size <= 0)
            continue;
        if (!reader.section(section.name, section.size, data)) {
            error = reader.error;
            return false;
        }
        EntryReader entries(data);
        while (!entries.atEnd()) {
            QByteArray name, value;
            if (!entries.bytes32(name) || !entries.bytes64(value)) {
                reader.entryFailure(section.name);
                error = reader.error;
                return false;
            }
            if (++entryCount > QelDocMaxPoolEntries) {
                error = QStringLiteral("文档数据过大：%1 段的条目过多")
                            .arg(QString::fromLatin1(section.name));
                return false;
            }
            // Picture data is keyed by the control's name and its size record by the name plus
            // "_Para"; a repeated name goes to the pool's set again.
            state.pool.set(qel::ansi::decode(name) + section.suffix, value);
        }
    }
    body = reader.rest();
    // Our writer always writes a body: a tagged stream without one was cut short, and loading
    // it as an empty document would let a host save the emptied record over the real one.
    if (body.isEmpty()) {
        error = QStringLiteral("文档数据不完整");
        return false;
    }
    return true;
}

}  // namespace

QByteArray HeadBytes(const TkivHead &head)
{
    // Layout: byte 0 is the text length, bytes 1 to 100 the text, 101 to 116 the four colours, 117
    // the list section size, 125 and 127 the two counts, and 129 and 137 the picture and size
    // section sizes, ending at byte 145.
    QByteArray out(QelDocHeadSize, '\0');
    char *p = out.data();
    const QByteArray page =
        qel::ansi::encode(qel::ansi::leftBytes(head.pageNoString, QelPageNoCapacity));
    p[0] = static_cast<char>(page.size());
    std::memcpy(p + 1, page.constData(), page.size());
    qToLittleEndian<qint32>(head.fieldColor, p + 101);
    qToLittleEndian<qint32>(head.fieldFontColor, p + 105);
    qToLittleEndian<qint32>(head.activeFieldColor, p + 109);
    qToLittleEndian<qint32>(head.activeFieldFontColor, p + 113);
    qToLittleEndian<qint64>(head.listDataSize, p + 117);
    qToLittleEndian<quint16>(head.paraListSize, p + 125);
    qToLittleEndian<quint16>(head.historyListSize, p + 127);
    qToLittleEndian<qint64>(head.imageDataSize, p + 129);
    qToLittleEndian<qint64>(head.controlParaSize, p + 137);
    return out;
}

TkivHead HeadFromBytes(const QByteArray &bytes)
{
    TkivHead head;
    if (bytes.size() < QelDocHeadSize)
        return head;
    const char *p = bytes.constData();
    // The length byte is capped at 100 so the text never reads into the colour fields.
    const int length = std::min<int>(static_cast<uchar>(p[0]), QelPageNoCapacity);
    head.pageNoString = qel::ansi::decode(p + 1, length);
    head.fieldColor = qFromLittleEndian<qint32>(p + 101);
    head.fieldFontColor = qFromLittleEndian<qint32>(p + 105);
    head.activeFieldColor = qFromLittleEndian<qint32>(p + 109);
    head.activeFieldFontColor = qFromLittleEndian<qint32>(p + 113);
    head.listDataSize = qFromLittleEndian<qint64>(p + 117);
    head.paraListSize = qFromLittleEndian<quint16>(p + 125);
    head.historyListSize = qFromLittleEndian<quint16>(p + 127);
    head.imageDataSize = qFromLittleEndian<qint64>(p + 129);
    head.controlParaSize = qFromLittleEndian<qint64>(p + 137);
    return head;
}

bool QelSaveDoc(TQelDocument &doc, TMemoryStream &stream)
{
    TkivHead head = currentHead(doc);
    // The count fields hold at most 65,535 entries; a longer list keeps its first ones.
    const int paraCount = std::min(doc.paraList().Count(), 0xFFFF);
    const int historyCount = std::min(doc.historyList().Count(), 0xFFFF);
    head.paraListSize = static_cast<quint16>(paraCount);
    head.historyListSize = static_cast<quint16>(historyCount);

    QByteArray lists;
    for (int i = 0; i < paraCount; ++i) {
        const QByteArray text = qel::ansi::encode(doc.paraList()[i]);
        putInt32(lists, static_cast<qint32>(text.size()));
        lists.append(text);
    }
    for (int i = 0; i < historyCount; ++i) {
        const QByteArray text = qel::ansi::encode(doc.historyList()[i]);
        putInt32(lists, static_cast<qint32>(text.size()));
        lists.append(text);
    }
    QByteArray pictures, sizes;
    forEachControl(doc, [&](const TDocItem &item) {
        const TControlKind kind = ControlKindOf(item.name);
        if (kind == TControlKind::Button || kind == TControlKind::Unknown)
            return;
        // The first character of the control's name is dropped; the remaining name is the key used
        // for both picture data and size record, and the one readTagged restores.
        const QString name = item.name.mid(1);
        if (kind == TControlKind::Picture) {
            const QByteArray data = BitmapFileImage(doc.itemImage(item));
            // A picture control with no bitmap image gets no data entry, but it still gets its
            // size entry below.
            if (!data.isEmpty())
                putEntry(pictures, name, data);
        }
        const QSize size = doc.controlSize(item);
        putEntry(sizes, name,
                 QStringLiteral("{\"w\":%1,\"h\":%2}").arg(size.width()).arg(size.height()).toLatin1());
    });
    // Each section is packed even when it is empty, so a saved head always declares three sizes of
    // at least 4 bytes and the loader reads all three.
    const QByteArray packedLists = packSection(lists);
    const QByteArray packedPictures = packSection(pictures);
    const QByteArray packedSizes = packSection(sizes);
    head.listDataSize = packedLists.size();
    head.imageDataSize = packedPictures.size();
    head.controlParaSize = packedSizes.size();

    QByteArray out;
    out.append(static_cast<char>(TagText.size()));
    out.append(TagText);
    char headSize[2];
    qToLittleEndian<quint16>(QelDocHeadSize, headSize);
    out.append(headSize, 2);
    out.append(HeadBytes(head));
    out.append(packedLists);
    out.append(packedPictures);
    out.append(packedSizes);
    out.append(WriteBody(doc));
    stream.setBytes(std::move(out));
    // Set only after the stream is built, so the version reflects what was just written.
    doc.setDocVersion(QelDocFormatVersion);
    return true;
}

bool QelSaveDoc(TQelDocument &doc, const QString &fileName)
{
    TMemoryStream stream;
    QelSaveDoc(doc, stream);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(stream.Bytes()) != stream.Size() ||
        !file.commit()) {
        doc.setLastError(QStringLiteral("无法写入文件 %1：%2").arg(fileName, file.errorString()));
        return false;
    }
    // Cleared only after commit succeeded; on any failure the modified flag keeps its value.
    doc.document(TDocPartKind::Body)->setModified(false);
    return true;
}

bool QelLoadDoc(TQelDocument &doc, TMemoryStream &stream)
{
    doc.beginLoading();
    // Ends the loading state on every return path, including the early refusals below.
    struct Leave {
        TQelDocument &doc;
        ~Leave() { doc.endLoading(); }
    } leave{doc};

    const QByteArray &bytes = stream.Bytes();
    if (bytes.size() > QelDocMaxBytes) {
        doc.setLastError(
            QStringLiteral("文档数据过大：超过 %1 MB").arg(QelDocMaxBytes / (1024 * 1024)));
        return false;
    }
    LoadState state;
    int version = QelDocFormatVersion;
    QString pageNo = doc.formPageNoString();
    QByteArray body;
    // Streams shorter than the 14-byte tag record are neither tagged nor a plain body: they load
    // as an empty document.
    const bool tagged = bytes.size() >= QelDocHeadTagSize &&
                        bytes.mid(1, std::min<int>(static_cast<uchar>(bytes.at(0)), 11))
                            .startsWith(TagPrefix);
    if (tagged) {
        TkivHead head;
        QString error;
        if (!readTagged(bytes, doc, state, head, version, body, error)) {
            doc.setLastError(error);
            return false;
        }
        // Only a tagged stream supplies the page text; a plain body keeps the form's page text.
        pageNo = head.pageNoString;
    } else if (bytes.size() >= QelDocHeadTagSize) {
        body = bytes;  // shorter streams load as an empty body
    }

    TBodyTree tree;
    tree.page = doc.pageSetup();
    // One pixel budget is shared by parsing and building the body, so what ParseBody uses is no
    // longer available to BuildBody.
    qint64 budget = QelMaxLoadPixels;
    if (!body.isEmpty()) {
        if (!LooksLikeBody(body)) {
            doc.setLastError(QStringLiteral("文档内容格式不受支持"));
            return false;
        }
        QString error;
        if (!ParseBody(body, tree, budget, &error)) {
            doc.setLastError(error);
            return false;
        }
    }

    BuildBody(doc, tree, state.pool, budget);
    doc.paraList().Assign(state.paraList);
    doc.historyList().Assign(state.historyList);
    doc.setPageNoString(pageNo);
    doc.setDocVersion(version);
    // A plain body keeps version 81 and is never upgraded; a tagged stream whose version digits
    // are not a number counts as 76 and is.
    if (version >= 1 && version <= 78) {
        // With undo off the upgrade's changes do not become undo steps, and clearing the modified
        // flag afterwards keeps a merely upgraded document from looking edited.
        for (TDocPartKind kind : QelDocParts)
            doc.document(kind)->setUndoRedoEnabled(false);
        UpgradeDocument(doc);
        for (TDocPartKind kind : QelDocParts) {
            doc.document(kind)->setUndoRedoEnabled(true);
            doc.document(kind)->setModified(false);
        }
    }
    return true;
}

bool ReadDocFile(const QString &fileName, qint64 maxBytes, TMemoryStream &stream, QString *error)
{
    const QString tooLarge =
        QStringLiteral("文件 %1 过大：超过 %2 MB").arg(fileName).arg(maxBytes / (1024 * 1024));
    // The size is checked before the file is read: a huge file is never taken into memory.
    const QFileInfo info(fileName);
    // A missing file passes this check and fails at open below with the read error.
    if (info.exists() && info.size() > maxBytes) {
        if (error)
            *error = tooLarge;
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取文件 %1").arg(fileName);
        return false;
    }
    // What was added since the size was asked is not read.
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        if (error)
            *error = tooLarge;
        return false;
    }
    stream.setBytes(std::move(bytes));
    return true;
}

bool QelLoadDoc(TQelDocument &doc, const QString &fileName)
{
    TMemoryStream stream;
    QString error;
    // The stream overload checks the size again, with the same QelDocMaxBytes cap.
    if (!ReadDocFile(fileName, QelDocMaxBytes, stream, &error)) {
        doc.setLastError(error);
        return false;
    }
    return QelLoadDoc(doc, stream);
}
