// Template package reader on untrusted packages: UnPack never crashes and never writes
// outside its target folder. Inputs starting with 'S' are the package file's own bytes (a
// damaged SQLite file); any other input is cut at NUL bytes into rows of t_file: a name,
// then its blob, packed with zlib when the blob starts with 'Z' (so the inflater is reached
// past its header) and stored raw otherwise, plus one script row per input. Seeds carry the
// hostile shapes: generated columns that would yield hundreds of MB per row, a view in place
// of a table, and names outside the target folder or given twice.
#include "modules/startup/kbm/qel_pack.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <sqlite3.h>
#include <unistd.h>
#include <zlib.h>

namespace
{

// The work folder of this process, made fresh for every input and removed after it. A run
// that libFuzzer ends on a timeout or out of memory (through _Exit, no handler runs) leaves
// its folder; the next run removes the folders of processes that are gone.
QString fuzzRoot()
{
    static const QString root = [] {
        const QString prefix = QStringLiteral("fuzz_template_pack.");
        for (const QString &old : QDir::temp().entryList({prefix + QLatin1Char('*')}, QDir::Dirs)) {
            bool ok = false;
            const pid_t pid = pid_t(old.mid(prefix.size()).toLongLong(&ok));
            if (ok && pid > 0 && kill(pid, 0) != 0 && errno == ESRCH)
                QDir(QDir::temp().filePath(old)).removeRecursively();
        }
        return QDir::temp().filePath(prefix + QString::number(getpid()));
    }();
    return root;
}

struct WorkFolder {
    WorkFolder()
    {
        QDir(fuzzRoot()).removeRecursively();
        QDir().mkpath(fuzzRoot() + QStringLiteral("/pkg"));
        QDir().mkpath(fuzzRoot() + QStringLiteral("/out/inside"));
    }
    ~WorkFolder() { QDir(fuzzRoot()).removeRecursively(); }
};

QByteArray zipped(const QByteArray &raw)
{
    uLongf packed = compressBound(static_cast<uLong>(raw.size()));
    QByteArray z(static_cast<qsizetype>(packed), '\0');
    compress2(reinterpret_cast<Bytef *>(z.data()), &packed,
              reinterpret_cast<const Bytef *>(raw.constData()), static_cast<uLong>(raw.size()),
              Z_DEFAULT_COMPRESSION);
    z.resize(static_cast<qsizetype>(packed));
    return z;
}

void writeRows(const QString &file, const QByteArray &input)
{
    TQelPack maker;
    if (!maker.PackInit(QFileInfo(file).path(), QFileInfo(file).fileName(), QString(), true))
        abort();
    maker.Close();
    sqlite3 *db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK)
        abort();
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt *script = nullptr;
    sqlite3_prepare_v2(db, "insert into t_UpdateSql(type, sql) values(1, ?)", -1, &script,
                       nullptr);
    sqlite3_bind_blob(script, 1, input.constData(), int(std::min<qsizetype>(input.size(), 256)),
                      SQLITE_TRANSIENT);
    sqlite3_step(script);
    sqlite3_finalize(script);
    const QList<QByteArray> parts = input.split('\0');
    // A few dozen rows reach every path; thousands would only slow each run down.
    for (qsizetype i = 0; i + 1 < parts.size() && i < 128; i += 2) {
        QByteArray blob = parts[i + 1];
        if (blob.startsWith('Z'))
            blob = zipped(blob.mid(1));
        sqlite3_stmt *row = nullptr;
        sqlite3_prepare_v2(db,
                           "insert into t_file(name, modtime, crtTime, File) values(?, '', '', ?)",
                           -1, &row, nullptr);
        sqlite3_bind_text(row, 1, parts[i].constData(), int(parts[i].size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(row, 2, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
        sqlite3_step(row);
        sqlite3_finalize(row);
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const WorkFolder work;
    const QString root = fuzzRoot();
    const QString pkg = root + QStringLiteral("/pkg/p.rDB");
    const QString out = root + QStringLiteral("/out/inside");
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (input.startsWith('S')) {
        QFile f(pkg);
        if (!f.open(QIODevice::WriteOnly) || f.write(input.mid(1)) != input.size() - 1)
            abort();
    } else {
        writeRows(pkg, input);
    }
    bool refused = false;
    {
        TQelPack pack;
        if (pack.PackInit(root + QStringLiteral("/pkg"), QStringLiteral("p.rDB"), QString(),
                          false)) {
            refused = !pack.UnPack(out, QStringLiteral("s"));
            // A refusal carries its reason.
            if (refused && pack.LastError().isEmpty())
                abort();
        }
    }
    // A refused package is refused whole: nothing of it was written.
    if (refused && !QDir(out).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        abort();
    // Nothing lands beside the target folder: only "inside" is in "out", only the package
    // (and SQLite's journal) in "pkg", and the target holds plain files.
    const QStringList outside = QDir(root + QStringLiteral("/out"))
                                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (outside != QStringList{QStringLiteral("inside")})
        abort();
    const QStringList top = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (top != QStringList({QStringLiteral("out"), QStringLiteral("pkg")}))
        abort();
    QDirIterator it(out, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        if (!it.fileInfo().isFile() || it.fileInfo().isSymLink())
            abort();
    }
    return 0;
}
