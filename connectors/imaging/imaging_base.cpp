/*
 * Holds the device-independent behaviour: the capture folder under the host program's folder, and
 * the file naming that every capture operation runs first. Device operations here report success
 * while doing nothing beyond naming; derived device classes override them. After NameFile, AFile
 * is a full path inside FCapturePath and that folder exists. FFileIndex lives in the object, so
 * automatic numbers keep rising across calls.
 */
#include "connectors/imaging/imaging_base.h"

#include "connectors/imaging/pacs_dm.h"
#include "connectors/imaging/video_panel.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"
#include "platform/vcl/safe_path.h"

#include <QDir>
#include <QFileInfo>

namespace
{
// The search for a free number ends once the index reaches this value, whether or not that file
// exists.
constexpr int MaxFileNumber = 99999;

// Keeps the text after the last '/' or '\\'. With neither, lastIndexOf gives -1 and the whole name
// is kept. For example, "a\\b.jpg" becomes "b.jpg", and "dir/" becomes "", which NameFile then
// replaces with an automatic name.
QString filePart(const QString &name)
{
    const qsizetype cut =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return name.mid(cut + 1);
}
} // namespace

TQelImagingBase::TQelImagingBase(TQelVideoPanel *video, QObject *parent)
    : QObject(parent), FShowVideoHandle(video)
{
    FCapturePath = NewCaptureFolder(QStringLiteral("Public"));
}

TQelImagingBase::~TQelImagingBase() = default;

QString TQelImagingBase::HostFolder()
{
    // Uses the data module's application path when a data module exists, otherwise the program's
    // folder.
    QString folder = TPacsDM::Current() ? TPacsDM::Current()->AppPath() : qel::path::ProgramDir();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString TQelImagingBase::NewCaptureFolder(const QString &kind)
{
    return HostFolder() + QStringLiteral("Capture/") + kind + QLatin1Char('/') +
           FormatDateTime(QStringLiteral("yyyymmddhhnnss"), Now()) + QLatin1Char('/');
}

void TQelImagingBase::setQelCapturePath(const QString &path)
{
    FCapturePath = path;
    // An empty path stays empty instead of becoming "/".
    if (!FCapturePath.isEmpty() && !FCapturePath.endsWith(QLatin1Char('/')))
        FCapturePath += QLatin1Char('/');
}

void TQelImagingBase::NameFile(QString &AFile, TFileKind kind)
{
    QString name = filePart(AFile);
    // An empty name, such as from a path ending in a separator, and "." or ".." get the next
    // automatic name.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        const bool picture = kind == TFileKind::Picture;
        const QString prefix = picture ? QStringLiteral("Pic") : QStringLiteral("vid");
        const QString suffix = picture ? QStringLiteral(".jpg") : QStringLiteral(".avi");
        // Each pass tries the next number. A picture number is skipped when either its file or the
        // first burst file of that number exists. For example, if Pic00001.jpg exists, the next
        // call yields Pic00002.jpg.
        do {
            ++FFileIndex;
            name = prefix + QStringLiteral("%1").arg(FFileIndex, 5, 10, QLatin1Char('0'));
        } while (FFileIndex < MaxFileNumber &&
                 (QFileInfo::exists(FCapturePath + name + suffix) ||
                  (picture && QFileInfo::exists(FCapturePath + name + QStringLiteral("_001.jpg")))));
        // Only automatic names get the suffix; a caller's name keeps whatever extension it had.
        name += suffix;
    }
    AFile = FCapturePath + name;
    // The folder is made even when nothing is written into it afterwards.
    QDir().mkpath(FCapturePath);
}

bool TQelImagingBase::QelConnectDevice()
{
    return true;
}

void TQelImagingBase::QelDisconnctDevice() {}

bool TQelImagingBase::QelStartVideo()
{
    return true;
}

bool TQelImagingBase::QelPauseVideo()
{
    return true;
}

bool TQelImagingBase::QelStopVideo()
{
    return true;
}

void TQelImagingBase::SetQelChannel(int Value)
{
    FChannel = Value;
}

bool TQelImagingBase::QelCaptureImage(QString &AFile)
{
    NameFile(AFile, TFileKind::Picture);
    return true;
}

// done runs at once with true, before this returns.
bool TQelImagingBase::QelCaptureImages(QString &AFile, int, TBurstDone done)
{
    NameFile(AFile, TFileKind::Picture);
    if (done)
        done(true);
    return true;
}

bool TQelImagingBase::QelCaptureVideoStart(QString &AFile)
{
    NameFile(AFile, TFileKind::Video);
    // The list holds just the recording's own file.
    FCaptureFileList = QStringList{AFile};
    return true;
}

bool TQelImagingBase::QelCaptureVideoStop()
{
    return true;
}

void TQelImagingBase::QelConfig() {}
