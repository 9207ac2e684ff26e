#pragma once
// File states and times through the Linux file system.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace qel::win
{

// True when the file exists and cannot be opened for reading and writing (no write
// permission for anyone, as the read-only attribute; no right), or when some process,
// this one included, holds it open or mapped. False for a missing file.
bool isFileInUse(const QString &path);

// The files of the list that are in use by the same rule, in list order, found with one
// scan of the processes (for checks over a whole folder).
QStringList filesInUse(const QStringList &paths);

// The processes (ids) that hold the file open or mapped, as far as /proc shows them to
// this user.
QList<qint64> processesHoldingFile(const QString &path);

struct FileTimes {
    QDateTime created; // invalid when the file system keeps no creation time
    QDateTime modified;
    QDateTime accessed;
};

// Times of a file or folder in local time; false when it does not exist.
bool readFileTimes(const QString &path, FileTimes &times);

// Opens the file for reading and writing and sets its access and modification times.
// A creation time cannot be set on Linux and is not asked for. False (with the reason)
// when the file cannot be opened or the times not set.
bool writeFileTimes(const QString &path, const QDateTime &accessed, const QDateTime &modified,
                    QString *error = nullptr);

} // namespace qel::win
