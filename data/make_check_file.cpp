// qelmakecheckfile SCRIPT OUT: makes an SQLite file from an SQL script (the demo check file
// of qelprobe). OUT is written anew; on any error nothing is left at OUT.
#include <QFile>
#include <cstdio>
#include <sqlite3.h>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qelmakecheckfile SCRIPT OUT\n");
        return 2;
    }
    QFile script(QString::fromLocal8Bit(argv[1]));
    if (!script.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "qelmakecheckfile: cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray sql = script.readAll();
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QString part = out + QStringLiteral(".part");
    QFile::remove(part);
    sqlite3 *db = nullptr;
    char *error = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(part).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) == SQLITE_OK;
    if (!ok)
        std::fprintf(stderr, "qelmakecheckfile: %s\n", error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    sqlite3_close(db);
    if (ok) {
        QFile::remove(out);
        ok = QFile::rename(part, out);
    }
    if (!ok)
        QFile::remove(part);
    return ok ? 0 : 1;
}
