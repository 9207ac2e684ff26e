#pragma once
// TfTM3000Browser: the capture workstation, picture source "天敏3000". The live picture of the
// capture device fills the panel on the left (its patient box takes the request's "patInfo");
// single pictures, bursts of ten and recordings go into a capture folder of this request and
// into the thumbnail list on the right (pictures checked, recordings unchecked); "确定"
// answers the checked files. A foot switch on a serial port takes a picture on each change of
// its CTS line, at most one a second.
//
// The request's config: "脚踏开关COM" (port number, else [App] ComPort of
// "QelImagingVideo.ini" beside the host program, else 1), "视频输入通道号" (the device's
// input), "本地路径" (the capture folder becomes <path>/<yyyymmddhhnnss>/; otherwise
// Capture/TM3000/<time>/ beside the host program).
//
// The device connects 100 ms after the window shows, and again 100 ms after the last resize
// of the live panel while connected (a debounced event, clocked by TickCountMs). The device
// actions also sit in the live panel's context menu. Closing with pictures listed but not
// confirmed asks whether to keep them. While a burst runs "确定" is disabled and a close
// waits for the burst to end, so its pictures are listed (and asked about) first.

#include "connectors/imaging/browser_mb.h"

#include <memory>

class TFootSwitch;
class TkivGroupbox;
class TkivImageSelect;
class TkivStatusBar;
class TQelEventEx;
class TQelImagingTM3000;
class TQelVideoPanel;
class QMenu;
class QToolBar;

class TfTM3000Browser : public TQelBrowserMB
{
    Q_OBJECT
public:
    static constexpr int ReconnectWaitMs = 100;

    explicit TfTM3000Browser(QWidget *parent = nullptr);
    ~TfTM3000Browser() override;

    std::unique_ptr<TQelImagingTM3000> APacs;
    std::unique_ptr<TFootSwitch> AMSComm;
    std::unique_ptr<TQelEventEx> FAgainEventEx;

    QToolBar *ToolBar1;
    TkivGroupbox *grpPatInfo;
    TQelVideoPanel *spl_Video;
    TkivGroupbox *grpList; // "拍照列表"
    TkivImageSelect *sis;
    TkivStatusBar *ssb1;
    QMenu *pmVideo; // the live panel's context menu

    QAction *act_ConnectDevice;
    QAction *act_DisconnectDevice;
    QAction *act_CapturePhoto;
    QAction *act_Capture10Photos;
    QAction *act_CaptureVideoStart;
    QAction *act_CaptureVideoStop;
    QAction *act_VideoStart;
    QAction *act_VideoPause;
    QAction *act_VideoStop;

    bool InitPacs(const QJsonObject &request) override;
    QString GetPacsResult() override;

    // Disconnects and connects again unless the window is closing; the list is kept.
    void ReconnectDevice();
    // Takes this foot switch in place of the current one (tests hand in one over a fake CTS
    // source); its port is left as it is.
    void UseFootSwitch(std::unique_ptr<TFootSwitch> footSwitch);
    // Closes the port when open, opens it on that number; true when open afterwards.
    bool OpenFootSwitchPort(int port);
    // The serial control's event: a CTS change takes a picture, at most one a second.
    void FootSwitchComm(TFootSwitch *sender);
    // The third status panel.
    void ShowStatus(const QString &text);
    QString SettingsFile() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void connectDevice();
    void disconnectDevice(bool emptyList);
    void capturePhoto();
    void capture10Photos();
    void captureVideoStart();
    void captureVideoStop();
    void addRecording(const QString &file);
    void videoStart();
    void videoPause();
    void setDeviceActions(bool connected);
    // False when the window must stay open (the question was answered yes or cancel).
    bool closeQuery();

    bool m_inClose = false;
    bool m_closeAfterBurst = false; // a close came while a burst ran
    bool burstHoldsClose();
};
