/*
 * Reads and edits the skin pack format and finds skin pictures in three places: the pack, the
 * program's "images" folder and the built-in resources. setSkinDataFile opens a pack either as a
 * memory copy or as a file kept open, and walk parses its entries through a ReadAt callback into
 * m_entries and the case-folded m_keys. readEntry fetches and unpacks one entry's bytes for
 * GetFileStream, LoadImage and PackPicture. AddFile and DeleteFile edit only the memory copy, each
 * dropping the decoded-picture cache, and SaveSkinFile writes the copy back. LoadSkinBitmap,
 * DrawSkinPicture and LoadSkinImageList try the pack before or after the folder depending on
 * FirstSkin, with folder listings and decoded files kept until their file stamps change.
 */
#include "controls/skin/skin_data.h"

#include "controls/grids/trees/tree_view.h"
#include "platform/vcl/ansi_codec.h"
#include "core/transport/qel_stream.h"
#include "core/ui/picture_draw.h"
#include "core/transport/widgets/picture_loader.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/widgets/image_list.h"

#include <QBuffer>
#include <QCache>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <QtDebug>
#include <QtEndian>
#include <sys/stat.h>
#include <ctime>

namespace
{

// The order decides which extension wins when a name exists in several formats; LoadSkinBitmap
// uses its own order.
const char *const kPictureExts[] = {".png", ".bmp", ".jpg", ".gif"};
// The header is the compress-flag byte plus the 4-byte main colour, so a file shorter than this
// yields no entries.
constexpr qint64 kHeadSize = 5;

QByteArray lowerKey(const QByteArray &ansiName)
{
    // The index and every lookup go through here, so bytes above 127 must match exactly while
    // ASCII letters ignore case.
    return ansiName.toLower(); // ASCII letters only
}

QString withLeadingBackslash(const QString &name)
{
    // "images\x.png" becomes "\images\x.png", the form names are stored in; an already prefixed
    // name is kept as is.
    return name.startsWith(QLatin1Char('\\')) ? name : QLatin1Char('\\') + name;
}

// Decodes picture bytes in the given format; the reader's allocation limit bounds hostile
// sizes.
bool decode(const QByteArray &bytes, const char *format, QImage &out)
{
    // The image is decoded into a local first, so a failure leaves out as it was.
    QImage image;
    if (!image.loadFromData(bytes, format) || image.isNull())
        return false;
    out = image;
    return true;
}

void putEntry(QByteArray &out, const QByteArray &name, const QByteArray &data)
{
    // The layout walk reads: 4-byte name length, name, 8-byte data length, data. For example, name
    // "\a.png" (6 bytes) with 100 data bytes appends 118 bytes.
    char n[4];
    qToLittleEndian<qint32>(static_cast<qint32>(name.size()), n);
    char l[8];
    qToLittleEndian<qint64>(data.size(), l);
    out.append(n, 4).append(name).append(l, 8).append(data);
}

QString programFolder(const QString &programDir)
{
    return programDir.isEmpty() ? qel::path::ProgramDir() : programDir;
}

// Skin pictures are drawn on every paint of every skinned control, so neither the folder
// lookup (a directory listing for each name that is missing) nor the decoding may happen
// each time: both are kept and taken again only when the folder or the file changes.
// Main thread only, as all drawing.

// What identifies a file's state: a change of content, size or place changes it.
struct FileStamp {
    // Every field is -1 for a path that stat cannot read, so two missing files compare equal.
    qint64 ino = -1, size = -1, mtimeNs = -1;
    bool operator==(const FileStamp &o) const
    {
        return ino == o.ino && size == o.size && mtimeNs == o.mtimeNs;
    }
};

FileStamp stampOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // The modification time in nanoseconds: 5 s and 20 ns give 5000000020.
    return {qint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

qint64 nowNs()
{
    struct timespec ts;
    // This is the wall clock, the same clock as file modification times, so Stamped::take can
    // compare the two.
    clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A state read while its file was still being changed (its time stamp close to the reading,
// where the file system's coarse clock cannot tell two changes apart) is read again.
struct Stamped {
    FileStamp stamp;
    bool settled = false;
    void take(const FileStamp &now)
    {
        stamp = now;
        // A stamp settles only when the file was last changed more than 100 ms before now. A
        // missing file (mtime -1) never settles, so current() stays false and it is looked at
        // again on each call.
        settled = now.mtimeNs >= 0 && now.mtimeNs < nowNs() - 100 * 1000000;
    }
    // The kept data is reused only when the reading was settled and the stamp is unchanged.
    bool current(const FileStamp &now) const { return settled && stamp == now; }
};

// The program's "images" folder with its files by name.
struct ImagesFolder {
    Stamped program;
    QString path; // empty: no such folder
    Stamped images;
    QHash<QString, QString> exact;  // file name -> path
    QHash<QString, QString> folded; // lower-cased name -> path of the first listed
};

const ImagesFolder &imagesFolder(const QString &programDir)
{
    // There is one entry per program folder string for the life of the process; operator[] makes a
    // fresh entry with unsettled stamps, which forces the first scan.
    static QHash<QString, ImagesFolder> folders;
    ImagesFolder &f = folders[programDir];
    const FileStamp program = stampOf(programDir);
    // The program folder's stamp changes when entries in it are added, removed or renamed, such as
    // "images" being created, and then the path is resolved again.
    if (!f.program.current(program)) {
        f.program.take(program);
        const QString path = qel::path::ResolveUnder(programDir, QStringLiteral("images"));
        f.path = !path.isEmpty() && QFileInfo(path).isDir() ? path : QString();
        // A reset stamp makes the new path be listed below.
        f.images = Stamped();
    }
    if (f.path.isEmpty())
        return f;
    // Adding or removing a file inside the folder changes its stamp, which refreshes the listing.
    const FileStamp images = stampOf(f.path);
    if (!f.images.current(images)) {
        f.images.take(images);
        f.exact.clear();
        f.folded.clear();
        const QFileInfoList files =
            QDir(f.path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        // Exact names are tried first, so "A.png" and "a.png" each find themselves on a
        // case-sensitive file system; folded lets "a.PNG" find "A.png", and listing order decides
        // which file a folded name gets.
        for (const QFileInfo &fi : files) {
            f.exact.insert(fi.fileName(), fi.filePath());
            const QString key = fi.fileName().toLower();
            if (!f.folded.contains(key))
                f.folded.insert(key, fi.filePath());
        }
    }
    return f;
}

// The first existing file of "images\" + name + one of the picture extensions, tried in
// the order given.
template <size_t N>
QString findImagesFile(const QString &programDir, const QString &nameIn,
                       const char *const (&exts)[N])
{
    const QString program = programFolder(programDir);
    // Image lists ask for "\\name": a leading separator names no folder, and the kept
    // listing answers without listing the folder again.
    qsizetype lead = 0;
    // All leading separators go: "\\\\btn" and "/btn" both become "btn".
    while (lead < nameIn.size() &&
           (nameIn[lead] == QLatin1Char('\\') || nameIn[lead] == QLatin1Char('/')))
        ++lead;
    const QString name = nameIn.mid(lead);
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/'))) {
        // A name with folders of its own: the path checker decides.
        for (const char *ext : exts) {
            // Such names bypass the kept listing and touch the file system on each call.
            const QString path = qel::path::ResolveUnder(
                program, QStringLiteral("images\\") + name + QLatin1String(ext));
            if (!path.isEmpty() && QFileInfo(path).isFile())
                return path;
        }
        return {};
    }
    // For "btn" the tries are "btn" plus each extension in exts order, each first by exact name
    // and then case-folded.
    const ImagesFolder &f = imagesFolder(program);
    if (f.path.isEmpty())
        return {};
    for (const char *ext : exts) {
        const QString file = name + QLatin1String(ext);
        QString path = f.exact.value(file);
        if (path.isEmpty())
            path = f.folded.value(file.toLower());
        if (!path.isEmpty())
            return path;
    }
    return {};
}

QString findImagesFile(const QString &programDir, const QString &name)
{
    return findImagesFile(programDir, name, kPictureExts);
}

// Decoded pictures are kept below this size; larger ones are decoded for each use.
constexpr qsizetype kMaxKeptPictureBytes = 32 * 1024 * 1024;

// The decoded picture of a file (null when it does not decode).
QImage decodedFile(const QString &path)
{
    struct Decoded {
        Stamped stamp;
        QImage image;
    };
    // The cost is counted in KiB, so the budget is 64 MiB of decoded pictures; the least recently
    // used ones are dropped beyond it, and inserted entries are owned by the cache.
    static QCache<QString, Decoded> kept(64 * 1024); // KiB
    const FileStamp now = stampOf(path);
    // A changed file is decoded again, and its entry replaces the old one on insert.
    if (const Decoded *d = kept.object(path); d && d->stamp.current(now))
        return d->image;
    QImageReader reader(path);
    // The format comes from the bytes, not the extension, so a PNG named ".bmp" still decodes.
    reader.setDecideFormatFromContent(true);
    auto *d = new Decoded;
    d->stamp.take(now);
    // A failed decode is kept too (a null image with cost 1), so a broken file is not read again
    // until its stamp changes.
    d->image = reader.read();
    if (d->image.isNull())
        qWarning().noquote() << "Picture" << QFileInfo(path).fileName() << ":"
                             << reader.errorString();
    const QImage image = d->image;
    // The cost is the size in KiB with a floor of 1: a 100x100 ARGB32 picture is 40000 bytes, cost
    // 39. Larger pictures are freed here because QCache owns only what it was given.
    if (image.sizeInBytes() <= kMaxKeptPictureBytes)
        kept.insert(path, d, int(std::max<qsizetype>(1, image.sizeInBytes() / 1024)));
    else
        delete d;
    return image;
}

// A built-in picture (":/images/<name>"), decoded once; null when there is none.
QImage resourcePicture(const QString &name)
{
    // Misses are kept as null images, so a name with no resource answers at once next time.
    static QHash<QString, QImage> kept;
    if (auto it = kept.constFind(name); it != kept.cend())
        return *it;
    QImage image;
    QFile resource(QStringLiteral(":/images/") + name);
    // An empty name gives a null image without touching the resources.
    if (!name.isEmpty() && resource.open(QIODevice::ReadOnly)) {
        QImageReader reader(&resource);
        image = reader.read();
    }
    kept.insert(name, image);
    return image;
}

// Lays a strip of tiles stacked vertically side by side and adds it to the list.
void addStrip(const QImage &strip, TImageList &list, TColor maskColor)
{
    // For a list height of 16 and a 16x50 strip, k is 3, the last 2 rows are ignored and the row
    // is 48x16.
    const int h = list.Height();
    const int k = strip.height() / h;
    if (k <= 0 || strip.width() <= 0)
        return;
    QImage row(k * strip.width(), h, QImage::Format_ARGB32);
    row.fill(Qt::transparent);
    QPainter p(&row);
    // Source mode copies tile pixels with their alpha instead of blending them onto the
    // transparent fill.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (int i = 0; i < k; ++i)
        p.drawImage(i * strip.width(), 0, strip, 0, i * h, strip.width(), h);
    p.end();
    list.AddMasked(row, maskColor);
}

bool drawFromPack(TkivSkinData *skin, const QString &name, QPainter &canvas, const QRect &rect,
                  TColor transparentColor, int mode)
{
    return DrawDecodedPicture(skin->PackPicture(name), canvas, rect, mode, transparentColor, true);
}

} // namespace

TkivSkinData::TkivSkinData(QObject *parent) : QObject(parent) {}

TkivSkinData::~TkivSkinData() = default;

void TkivSkinData::clearIndex()
{
    // Cached pictures go with the index, since a name may now stand for other bytes.
    m_entries.clear();
    m_keys.clear();
    m_pictures.clear();
}

void TkivSkinData::addIndex(THashFile entry)
{
    // Any added entry drops decoded pictures: adding "\images\x.png" changes what PackPicture
    // answers for x when x.bmp was kept.
    m_pictures.clear();
    const QByteArray key = lowerKey(entry.FileNameKey);
    // The first wins: with "\A.png" and then "\a.png", find answers the first one's index.
    if (!m_keys.contains(key))
        m_keys.insert(key, static_cast<int>(m_entries.size()));
    m_entries.push_back(std::move(entry));
}

void TkivSkinData::rebuildKeys()
{
    // After DeleteFile the indices shift, so the whole map is rebuilt.
    m_keys.clear();
    m_pictures.clear();
    for (int i = 0; i < FileCount(); ++i) {
        const QByteArray key = lowerKey(m_entries[size_t(i)].FileNameKey);
        if (!m_keys.contains(key))
            m_keys.insert(key, i);
    }
}

void TkivSkinData::setSkinDataFile(const QString &fileName)
{
    // The name is kept even when opening fails, for SaveSkinFile and UnMakeSkinData's reopening.
    m_skinDataFile = fileName;
    clearIndex();
    m_fileLength = 0;
    // One source at a time: a stale memory copy would let AddFile edit an old pack.
    m_file.reset();
    m_fileData.clear();
    // Memory mode reads the whole pack; its ReadAt copies from m_fileData.
    if (m_loadFile) {
        QFile f(fileName);
        if (fileName.isEmpty() || !f.open(QIODevice::ReadOnly))
            return;
        m_fileData = f.readAll();
        m_fileLength = m_fileData.size();
        walk(
            [this](qint64 pos, char *dst, qint64 n) {
                // With 10 bytes, pos 8 and n 4, got is 2; past the end it is 0, which ends the
                // walk.
                const qint64 got = std::min(n, qint64(m_fileData.size()) - pos);
                if (got <= 0)
                    return qint64(0);
                memcpy(dst, m_fileData.constData() + pos, size_t(got));
                return got;
            },
            m_fileLength);
        return;
    }
    // m_file is set only once opening succeeds, so a null m_file sends readEntry to the memory
    // copy.
    auto file = std::make_unique<QFile>(fileName);
    if (fileName.isEmpty() || !file->open(QIODevice::ReadOnly))
        return;
    m_file = std::move(file);
    m_fileLength = m_file->size();
    walk(
        [this](qint64 pos, char *dst, qint64 n) {
            if (!m_file->seek(pos))
                return qint64(0);
            // A read error (-1) counts as 0 bytes, which stops walk.
            return std::max<qint64>(0, m_file->read(dst, n));
        },
        m_fileLength);
}

void TkivSkinData::walk(const ReadAt &readAt, qint64 size)
{
    char head[kHeadSize];
    if (size < kHeadSize || readAt(0, head, kHeadSize) != kHeadSize)
        return;
    // Any non-zero flag byte means the entries are packed.
    m_compress = head[0] != 0;
    m_mainColor = qFromLittleEndian<qint32>(head + 1);
    qint64 pos = kHeadSize;
    // Each pass reads one entry; a short read or bad length ends the walk and keeps the entries
    // indexed so far.
    while (pos < size) {
        THashFile entry;
        entry.DataPos = pos;
        char n4[4];
        if (size - pos < 4 || readAt(pos, n4, 4) != 4)
            break;
        pos += 4;
        const qint32 n = qFromLittleEndian<qint32>(n4);
        // n is checked against the remaining bytes before allocating, so a corrupt length cannot
        // ask for more than the file holds.
        if (n < 0 || n > size - pos)
            break;
        QByteArray name(n, Qt::Uninitialized);
        if (readAt(pos, name.data(), n) != n)
            break;
        pos += n;
        // A name is cut at its first zero byte while its size still counts all n bytes: n 8
        // holding "\a.png" and two zeros gives the key "\a.png".
        const qsizetype zero = name.indexOf('\0');
        if (zero >= 0)
            name.truncate(zero);
        char l8[8];
        if (size - pos < 8 || readAt(pos, l8, 8) != 8)
            break;
        pos += 8;
        const qint64 l = qFromLittleEndian<qint64>(l8);
        if (l < 0)
            break;
        entry.FileNameKey = name;
        entry.FilePos = pos;
        entry.FileLen = l;
        // The 12 is the 4-byte and 8-byte length fields: n 14 and l 1000 give 1026.
        entry.DataLen = 12 + n + l;
        // Past a truncated entry the next entry's place is unknown, so it is indexed and the walk
        // ends.
        entry.Truncated = l > size - pos;
        const bool last = entry.Truncated;
        addIndex(std::move(entry));
        if (last)
            break;
        pos += l;
    }
}

int TkivSkinData::find(const QString &fileName, bool normalise) const
{
    // With normalise, "IMAGES\X.PNG" becomes "\IMAGES\X.PNG" and, encoded and lower-cased like the
    // keys, finds "\images\x.png".
    const QString name = normalise ? withLeadingBackslash(fileName) : fileName;
    return m_keys.value(lowerKey(qel::ansi::encode(name)), -1);
}

bool TkivSkinData::QelFileExists(const QString &fileName) const
{
    return find(fileName, true) >= 0;
}

bool TkivSkinData::readEntry(int index, QByteArray &out)
{
    out.clear();
    // index must be one find answered (non-negative and within m_entries).
    const THashFile &e = m_entries[size_t(index)];
    if (e.Truncated)
        return false;
    QByteArray raw;
    // Zero-length entries give empty bytes without reading or unpacking.
    if (e.FileLen > 0) {
        if (!m_file) {
            // The entry must lie wholly inside the memory copy.
            if (e.FilePos + e.FileLen > m_fileData.size())
                return false;
            raw = m_fileData.mid(e.FilePos, e.FileLen);
        } else {
            raw.resize(e.FileLen);
            // A short read fails the entry rather than giving partial bytes.
            if (!m_file->seek(e.FilePos) || m_file->read(raw.data(), e.FileLen) != e.FileLen)
                return false;
        }
    }
    if (m_compress && !raw.isEmpty())
        return UnpackBytes(raw, out);
    out = raw;
    return true;
}

bool TkivSkinData::GetFileStream(const QString &fileName, TMemoryStream &stream)
{
    // The stream is emptied first, so every failure leaves it empty.
    stream.Clear();
    const int i = find(fileName, true);
    QByteArray bytes;
    if (i < 0 || !readEntry(i, bytes))
        return false;
    stream.setBytes(bytes);
    return true;
}

bool TkivSkinData::LoadImage(QImage &bmp, const QString &fileName)
{
    // Not normalised: callers pass the full name with its leading "\", as LoadImageList and
    // LoadDefaultBmp do.
    const int i = find(fileName, false);
    if (i < 0)
        return false;
    // The format follows the stored name, which differs from the asked one only in ASCII case.
    const QByteArray stored = m_entries[size_t(i)].FileNameKey.toLower();
    const char *format = nullptr;
    if (stored.endsWith(".png"))
        format = "PNG";
    else if (stored.endsWith(".bmp"))
        format = "BMP";
    else if (stored.endsWith(".jpg"))
        format = "JPG";
    else if (stored.endsWith(".gif"))
        format = "GIF";
    QByteArray bytes;
    if (!format || !readEntry(i, bytes))
        return false;
    return decode(bytes, format, bmp);
}

bool TkivSkinData::LoadDefaultBmp(QImage &bmp, const QString &picName)
{
    // An entry that exists but does not decode moves on to the next extension, unlike PackPicture.
    for (const char *ext : kPictureExts)
        if (LoadImage(bmp, QStringLiteral("\\images\\") + picName + QLatin1String(ext)))
            return true;
    return false;
}

QImage TkivSkinData::PackPicture(const QString &name)
{
    // The cache key is lower-cased to match the case-folding lookup.
    const QString key = name.toLower();
    if (auto it = m_pictures.constFind(key); it != m_pictures.cend())
        return *it;
    QImage image;
    for (const char *ext : kPictureExts) {
        const QString entry = QStringLiteral("\\images\\") + name + QLatin1String(ext);
        if (!QelFileExists(entry))
            continue;
        // The first entry that exists decides.
        TMemoryStream stream;
        if (GetFileStream(entry, stream)) {
            QByteArray bytes = stream.Bytes();
            QBuffer buffer(&bytes);
            if (buffer.open(QIODevice::ReadOnly)) {
                QImageReader reader(&buffer);
                image = reader.read();
                if (image.isNull())
                    qWarning().noquote() << "Picture stream:" << reader.errorString();
            }
        }
        break;
    }
    // Null answers are kept too, so a repeated miss costs one hash lookup until the index changes;
    // pictures over 32 MiB are decoded each time.
    if (image.sizeInBytes() <= kMaxKeptPictureBytes)
        m_pictures.insert(key, image);
    return image;
}

bool TkivSkinData::LoadBmpFile(QImage &bmp, const QString &fileName)
{
    TMemoryStream stream;
    // The bytes are decoded as BMP whatever the name's extension.
    return GetFileStream(fileName, stream) && decode(stream.Bytes(), "BMP", bmp);
}

bool TkivSkinData::LoadPngFile(QImage &png, const QString &fileName)
{
    TMemoryStream stream;
    return GetFileStream(fileName, stream) && decode(stream.Bytes(), "PNG", png);
}

int TkivSkinData::LoadImageList(const QString &fileName, TImageList &imageList, TColor maskColor)
{
    imageList.Clear();
    const QString name = withLeadingBackslash(fileName);
    QImage strip;
    // The pack entry comes first, then LoadSkinBitmap with this pack, which also tries the images
    // folder and the resources.
    if (!LoadImage(strip, name) && !LoadSkinBitmap(strip, this, name))
        return 0;
    addStrip(strip, imageList, maskColor);
    // The count is 0 when the strip is shorter than one tile.
    return imageList.Count();
}

bool TkivSkinData::MakeSkinData(const QString &rootPath, const QString &skinName)
{
    const QDir root(rootPath);
    if (rootPath.isEmpty() || !root.exists())
        return false;
    // The output's absolute path keeps the pack out of itself when it lies under rootPath.
    const QString outPath = QFileInfo(skinName).absoluteFilePath();
    QByteArray pack;
    // The header takes the current compress flag and main colour, as set or as read from the last
    // pack.
    pack.append(char(m_compress ? 1 : 0));
    char color[4];
    qToLittleEndian<qint32>(m_mainColor, color);
    pack.append(color, 4);

    bool ok = true;
    // Depth first, each folder where the listing meets it; linked folders are not followed
    // so a loop cannot make the walk endless.
    std::function<void(const QString &, const QString &)> walkDir = [&](const QString &dir,
                                                                        const QString &prefix) {
        // Name order ignoring case makes the entry order, and so which duplicate wins, the same on
        // every run.
        const QFileInfoList items = QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                                QDir::System | QDir::NoDotAndDotDot,
                                                            QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &fi : items) {
            // The prefix starts as "\" and gains "folder\" per level: root/images/btn.png is
            // stored as "\images\btn.png".
            const QString name = prefix + fi.fileName();
            if (fi.isDir()) {
                if (!fi.isSymLink())
                    walkDir(fi.absoluteFilePath(), name + QLatin1Char('\\'));
                continue;
            }
            if (fi.absoluteFilePath() == outPath)
                continue;
            QFile f(fi.absoluteFilePath());
            // An unreadable file is skipped and the call answers false, but the rest is still
            // written.
            if (!f.open(QIODevice::ReadOnly)) {
                ok = false;
                continue;
            }
            QByteArray data = f.readAll();
            if (m_compress) {
                QByteArray packed;
                if (!PackBytes(data, packed, TCompressionLevel::clFastest)) {
                    ok = false;
                    continue;
                }
                data = packed;
            }
            putEntry(pack, qel::ansi::encode(name), data);
        }
    };
    walkDir(root.absolutePath(), QStringLiteral("\\"));

    // QSaveFile replaces skinName only on commit, so a failed write leaves the old pack.
    QSaveFile out(skinName);
    if (!out.open(QIODevice::WriteOnly) || out.write(pack) != pack.size() || !out.commit())
        return false;
    return ok;
}

bool TkivSkinData::UnMakeSkinData(const QString &rootPath, const QString &skinName)
{
    // The current pack is reopened at the end, even on failure, because setSkinDataFile below
    // replaces the index.
    const QString remembered = m_skinDataFile;
    // mkpath also succeeds when the folder already exists.
    bool ok = !rootPath.isEmpty() && QDir().mkpath(rootPath);
    if (ok) {
        setSkinDataFile(skinName);
        const QDir root(rootPath);
        for (const THashFile &e : m_entries) {
            // Dropping the leading "\" lets SplitRelative see a relative name.
            QString name = qel::ansi::decode(e.FileNameKey);
            if (name.startsWith(QLatin1Char('\\')))
                name.remove(0, 1);
            QStringList parts;
            // The names come from the pack: none may reach outside the target folder.
            if (!qel::path::SplitRelative(name, parts) || parts.isEmpty()) {
                ok = false;
                continue;
            }
            TMemoryStream data;
            // This reads through find, so each name gets its first entry's bytes.
            if (!GetFileStream(qel::ansi::decode(e.FileNameKey), data)) {
                ok = false;
                continue;
            }
            const QString target = root.absoluteFilePath(parts.join(QLatin1Char('/')));
            QFile f(target);
            // Missing folders are made and an existing file's content is replaced.
            if (!QDir().mkpath(QFileInfo(target).absolutePath()) ||
                !f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                f.write(data.Bytes()) != data.Size())
                ok = false;
        }
    }
    // Reopening reads the remembered file again, so memory edits not yet saved by SaveSkinFile are
    // replaced.
    setSkinDataFile(remembered);
    return ok;
}

bool TkivSkinData::AddFile(const QString &fileName, const QString &localFileName, bool override)
{
    // In file mode m_fileData is empty, so only a memory pack with bytes can be edited.
    if (m_fileData.isEmpty())
        return false;
    QFile f(localFileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = f.readAll();
    // The data is packed only when the pack's flag says so, to match readEntry.
    if (m_compress) {
        QByteArray packed;
        if (!PackBytes(data, packed, TCompressionLevel::clDefault))
            return false;
        data = packed;
    }
    const QString name = withLeadingBackslash(fileName);
    // With override the old entry is deleted first, so find answers the new one.
    if (find(name, false) >= 0) {
        if (!override)
            return false;
        DeleteFile(name);
    }
    const QByteArray ansiName = qel::ansi::encode(name);
    THashFile e;
    e.FileNameKey = ansiName;
    // The entry goes at the end: with DataPos 1000 and a 14-byte name, FilePos is 1026.
    e.DataPos = m_fileData.size();
    e.FilePos = e.DataPos + 12 + ansiName.size();
    e.FileLen = data.size();
    e.DataLen = 12 + ansiName.size() + data.size();
    putEntry(m_fileData, ansiName, data);
    m_fileLength = m_fileData.size();
    // addIndex also drops the cached pack pictures.
    addIndex(std::move(e));
    return true;
}

bool TkivSkinData::DeleteFile(const QString &fileName)
{
    const int i = find(fileName, true);
    // Only a pack held in memory can be edited.
    if (i < 0 || m_fileData.isEmpty())
        return false;
    const THashFile gone = m_entries[size_t(i)];
    // end is clamped to the buffer, so a truncated last entry removes only what exists.
    const qint64 end = std::min<qint64>(gone.DataPos + gone.DataLen, m_fileData.size());
    m_fileData.remove(gone.DataPos, end - gone.DataPos);
    m_fileLength = m_fileData.size();
    // Later entries move back by the removed size, keeping offsets matched to the buffer.
    for (size_t k = size_t(i) + 1; k < m_entries.size(); ++k) {
        m_entries[k].DataPos -= gone.DataLen;
        m_entries[k].FilePos -= gone.DataLen;
    }
    m_entries.erase(m_entries.begin() + i);
    // Indices after i have shifted by one.
    rebuildKeys();
    return true;
}

bool TkivSkinData::SaveSkinFile()
{
    // Saving needs a memory pack and a file name.
    if (m_fileData.isEmpty() || m_skinDataFile.isEmpty())
        return false;
    QSaveFile out(m_skinDataFile);
    // The file is replaced only when every byte was written and commit succeeded.
    return out.open(QIODevice::WriteOnly) && out.write(m_fileData) == m_fileData.size() &&
           out.commit();
}

bool LoadSkinBitmap(QImage &bmp, TkivSkinData *skinData, const QString &name,
                    const QString &programDir)
{
    if (skinData && skinData->FirstSkin() && skinData->LoadDefaultBmp(bmp, name))
        return true;
    // The order of LoadPictureByName, through the kept listing of the images folder: every
    // buttoned edit asks for its pictures as it is made, and a fresh lookup of a missing
    // name lists the folder each time.
    static const char *const byNameExts[] = {".png", ".jpg", ".gif", ".bmp"};
    // An empty name skips the folder and the resources; the pack is tried only when it was not
    // tried above.
    if (name.isEmpty())
        return skinData && !skinData->FirstSkin() && skinData->LoadDefaultBmp(bmp, name);
    // This order differs from the pack's: jpg and gif come before bmp.
    const QString file = findImagesFile(programDir, name, byNameExts);
    // A file that does not decode falls through to the resources.
    if (const QImage picture = file.isEmpty() ? QImage() : decodedFile(file); !picture.isNull()) {
        bmp = picture;
        return true;
    }
    if (const QImage picture = resourcePicture(name); !picture.isNull()) {
        bmp = picture;
        return true;
    }
    return skinData && !skinData->FirstSkin() && skinData->LoadDefaultBmp(bmp, name);
}

bool DrawSkinPicture(TkivSkinData *skinData, const QString &name, QPainter &canvas,
                     const QRect &rect, TColor transparentColor, int mode,
                     const QString &programDir)
{
    // DrawDecodedPicture answering false, such as for a null picture, falls through to the next
    // source.
    if (skinData && skinData->FirstSkin() &&
        drawFromPack(skinData, name, canvas, rect, transparentColor, mode))
        return true;
    const QString file = findImagesFile(programDir, name);
    if (!file.isEmpty() &&
        DrawDecodedPicture(decodedFile(file), canvas, rect, mode, transparentColor, false))
        return true;
    if (skinData && !skinData->FirstSkin() &&
        drawFromPack(skinData, name, canvas, rect, transparentColor, mode))
        return true;
    // The resources come last and their answer is the function's.
    return DrawDecodedPicture(resourcePicture(name), canvas, rect, mode, transparentColor, true);
}

bool LoadSkinImageList(const QString &name, TImageList &imageList, TkivSkinData *skinData,
                       TColor maskColor, const QString &programDir)
{
    if (skinData && skinData->FirstSkin() &&
        skinData->LoadImageList(name, imageList, maskColor) > 0)
        return true;
    // The list is cleared so a failed pack attempt leaves nothing behind.
    imageList.Clear();
    QString bare = name;
    if (bare.startsWith(QLatin1Char('\\')))
        bare.remove(0, 1);
    const QString file = findImagesFile(programDir, bare);
    QImage strip;
    // strip.load picks the format from the file and bypasses decodedFile's cache.
    if (!file.isEmpty() && strip.load(file)) {
        addStrip(strip, imageList, maskColor);
        // A strip shorter than one tile adds nothing and falls through to the pack.
        if (imageList.Count() > 0)
            return true;
    }
    return skinData && !skinData->FirstSkin() &&
           skinData->LoadImageList(name, imageList, maskColor) > 0;
}

// ---- the pack as a file tree

bool TkivSkinData::InitFileTree(QObject *Sender)
{
    // qobject_cast answers null for anything that is not a TkivTreeView.
    auto *tree = qobject_cast<TkivTreeView *>(Sender);
    if (!tree)
        return false;
    tree->ClearTree(nullptr, false);
    TTreeNode *top = tree->AddChild(nullptr, QStringLiteral("\\"));
    TTreeNode *reached = nullptr;
    for (const THashFile &e : m_entries) {
        const QStringList parts =
            qel::ansi::decode(e.FileNameKey).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        // Names made only of separators are skipped.
        if (parts.isEmpty())
            continue;
        TTreeNode *node = top;
        // Each part but the last is a folder, matched case-insensitively among the node's children
        // or added.
        for (int i = 0; i + 1 < parts.size(); ++i) {
            TTreeNode *child = nullptr;
            for (int c = 0; c < node->Count() && !child; ++c)
                if (node->Item(c)->Text().compare(parts[i], Qt::CaseInsensitive) == 0)
                    child = node->Item(c);
            if (!child) {
                child = tree->AddChild(node, parts[i]);
                child->setImageIndex(0);
                child->setSelectedIndex(0);
            }
            node = child;
        }
        // Every entry gets its own file node, so duplicate names give duplicate nodes.
        TTreeNode *file = tree->AddChild(node, parts.last());
        file->setImageIndex(1);
        file->setSelectedIndex(1);
        // reached ends as the folder of the last entry that had a name.
        reached = node;
    }
    if (reached)
        reached->setExpanded(true);
    return true;
}
