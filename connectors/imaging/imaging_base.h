#pragma once
// TQelImagingBase: the device-independent part of a capture device object. It owns the
// capture folder and names the picture and video files in it; the device operations are
// virtual and do (almost) nothing here; TQelImagingTM3000 (imaging_tm3000.h) implements them.
//
// States (QelVideoState): 0 disconnected, 1 connected and running, 2 paused, 3 stopped.
//
// File naming, run first by every capture operation: an empty name becomes "Pic" (pictures)
// or "vid" (recordings) + the next file number as five digits + ".jpg" / ".avi", numbers
// whose file (or first burst file) already lies in the folder being skipped, so a folder used
// again is never overwritten; then only the name's file part is kept and put into the capture
// folder (a caller's folder is dropped), and the folder is made when missing.
//
// The capture folder starts as the host program's folder + "Capture/Public/" + the creation
// time as yyyymmddhhnnss + "/". Main thread only.

#include "connectors/imaging/video_panel.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class TQelImagingBase : public QObject
{
    Q_OBJECT
public:
    // Called once when a burst ends: true when at least one of its pictures was written.
    using TBurstDone = std::function<void(bool ok)>;

    explicit TQelImagingBase(TQelVideoPanel *video = nullptr, QObject *parent = nullptr);
    ~TQelImagingBase() override;

    // The panel that shows the live picture (may be replaced, e.g. when the window is shown).
    TQelVideoPanel *ShowVideoHandle() const { return FShowVideoHandle; }
    void setShowVideoHandle(TQelVideoPanel *video) { FShowVideoHandle = video; }
    QString QelCapturePath() const { return FCapturePath; }
    // A folder; "/" is added when missing.
    void setQelCapturePath(const QString &path);
    int QelChannel() const { return FChannel; }
    void setQelChannel(int value) { SetQelChannel(value); }
    int QelVideoState() const { return FVideoState; }
    // The files of the last burst or recording.
    const QStringList &QelCaptureFileList() const { return FCaptureFileList; }

    virtual bool QelConnectDevice();
    virtual void QelDisconnctDevice();
    virtual bool QelStartVideo();
    virtual bool QelPauseVideo();
    virtual bool QelStopVideo();
    virtual void SetQelChannel(int Value);
    // AFile: in the wanted name (empty: automatic), out the full path.
    virtual bool QelCaptureImage(QString &AFile);
    // Starts a burst of ACount pictures named after AFile; true when it started, and then
    // done runs once when it ends (false: done never runs).
    virtual bool QelCaptureImages(QString &AFile, int ACount, TBurstDone done);
    virtual bool QelCaptureVideoStart(QString &AFile);
    virtual bool QelCaptureVideoStop();
    virtual void QelConfig();

    // The host program's folder, ending with "/".
    static QString HostFolder();
    // HostFolder() + "Capture/" + kind + "/" + the current time as yyyymmddhhnnss + "/".
    static QString NewCaptureFolder(const QString &kind);

protected:
    enum class TFileKind { Picture, Video };
    void NameFile(QString &AFile, TFileKind kind);

    QPointer<TQelVideoPanel> FShowVideoHandle;
    QString FCapturePath;
    int FChannel = 0;
    int FVideoState = 0;
    int FFileIndex = 0;
    QStringList FCaptureFileList;
};
