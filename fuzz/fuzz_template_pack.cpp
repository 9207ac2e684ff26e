// Template package reader on untrusted packages: UnPack never crashes and never writes
// outside its target folder. Inputs starting with 'S' are the package file's own bytes (a
// damaged SQLite file); any other input is cut at NUL bytes into rows of t_file: a name,
// then its blob, packed with zlib when the blob starts with 'Z' (so the inflater is reached
// past its header) and stored raw otherwise, plus one script row per input.
#include "modules/startup/reports/qel_pack.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sqlite3.h>
#include <unistd.h>
#include <zlib.h>

namespace
{

QString fuzzRoot()
{
    static const QString root = [] {
        const QString r = QDir::temp().filePath(QStringLiteral("fuzz_template_pack.%1").arg(getpid()));
        QDir(r).removeRecursively();
        QDir().mkpath(r + QStringLiteral("/pkg"));
        QDir().mkpath(r + QStringLiteral("/out/inside"));
        // The work folder goes with the process (libFuzzer ends it through exit()); its name
        // outlives the static text, which may be gone when the handler runs.
        static const std::string *gone = new std::string(r.toStdString());
        std::atexit([] { QDir(QString::fromStdString(*gone)).removeRecursively(); });
        return r;
    }();
    return root;
}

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
    const QString root = fuzzRoot();
    const QString pkg = root + QStringLiteral("/pkg/p.rDB");
    const QString out = root + QStringLiteral("/out/inside");
    QFile::remove(pkg);
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (input.startsWith('S')) {
        QFile f(pkg);
        if (!f.open(QIODevice::WriteOnly) || f.write(input.mid(1)) != input.size() - 1)
            abort();
    } else {
        writeRows(pkg, input);
    }
    {
        TQelPack pack;
        if (pack.PackInit(root + QStringLiteral("/pkg"), QStringLiteral("p.rDB"), QString(), false))
            pack.UnPack(out, QStringLiteral("s"));
    }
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
