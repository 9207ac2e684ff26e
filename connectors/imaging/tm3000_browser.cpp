#include "connectors/imaging/tm3000_browser.h"

#include "connectors/imaging/foot_switch.h"
#include "connectors/imaging/image_select.h"
#include "connectors/imaging/imaging_tm3000.h"
#include "connectors/imaging/pacs_dm.h"
#include "connectors/imaging/video_panel.h"
#include "controls/skin/panel.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/status_bar.h"
#include "core/session/qel_ini.h"
#include "core/system/event_ex.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/message_box.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHash>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QMenu>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>
#include <exception>
#include <utility>

namespace
{
const QString VideoCategory = QStringLiteral("视频");
const QString InitHint = QStringLiteral("正在初始化设备,请稍候...");
const QString StampFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

void showHint(const QString &text)
{
    if (TPacsDM *dm = TPacsDM::Current())
        dm->ShowHint(text);
}

// A number the host may send as a number or as its text.
int configNumber(const QJsonObject &config, const QString &key)
{
    const QJsonValue v = config.value(key);
    return v.isString() ? v.toString().trimmed().toInt() : v.toInt();
}

void logLine(const QString &text)
{
    if (TPacsDM *dm = TPacsDM::Current())
        dm->Log(text);
}
} // namespace

TfTM3000Browser::TfTM3000Browser(QWidget *parent) : TQelBrowserMB(parent)
{
    setObjectName(QStringLiteral("fTM3000Browser"));
    resize(1024, 680);
    showHint(InitHint);

    const auto makeAction = [this](const char *name, const QString &caption, auto handler) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setProperty("Category", VideoCategory);
        a->setEnabled(false);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    act_ConnectDevice = makeAction("act_ConnectDevice", QStringLiteral("连接设备"),
                                   [this] { connectDevice(); });
    act_ConnectDevice->setEnabled(true);
    act_DisconnectDevice = makeAction("act_DisconnectDevice", QStringLiteral("断开设备"),
                                      [this] { disconnectDevice(true); });
    act_CapturePhoto =
        makeAction("act_CapturePhoto", QStringLiteral("图片拍照"), [this] { capturePhoto(); });
    act_Capture10Photos = makeAction("act_Capture10Photos", QStringLiteral("连抓10张"),
                                     [this] { capture10Photos(); });
    act_CaptureVideoStart = makeAction("act_CaptureVideoStart", QStringLiteral("开始捕获"),
                                       [this] { captureVideoStart(); });
    act_CaptureVideoStop = makeAction("act_CaptureVideoStop", QStringLiteral("停止捕获"),
                                      [this] { captureVideoStop(); });
    act_VideoStart =
        makeAction("act_VideoStart", QStringLiteral("启动视频"), [this] { videoStart(); });
    act_VideoPause =
        makeAction("act_VideoPause", QStringLiteral("暂停视频"), [this] { videoPause(); });
    act_VideoStop = makeAction("act_VideoStop", QStringLiteral("停止视频"), [this] {
        if (APacs)
            APacs->QelStopVideo();
    });
    connect(act_Config, &QAction::triggered, this, [this] {
        if (APacs)
            APacs->QelConfig();
    });
    act_Save->setIcon(ToolIcon(0));
    act_CapturePhoto->setIcon(ToolIcon(5));
    act_Capture10Photos->setIcon(ToolIcon(6));
    act_Config->setIcon(ToolIcon(7));
    act_Close->setIcon(ToolIcon(4));

    ToolBar1 = MakeToolBar({act_Save, nullptr, act_CapturePhoto, nullptr, act_Capture10Photos,
                            act_Config, nullptr, act_Close});
    for (QAction *a : ToolBar1->actions())
        if (QWidget *button = ToolBar1->widgetForAction(a); button && !a->isSeparator())
            button->setFixedSize(60, 44);

    grpPatInfo = new TkivGroupbox(this);
    grpPatInfo->setObjectName(QStringLiteral("grpPatInfo"));
    grpPatInfo->setCaption(QStringLiteral("病人信息"));
    spl_Video = new TQelVideoPanel(grpPatInfo);
    spl_Video->setObjectName(QStringLiteral("spl_Video"));
    auto *videoBox = new QVBoxLayout(grpPatInfo);
    videoBox->addWidget(spl_Video);

    grpList = MakePictureList(sis);
    grpList->setMinimumWidth(2 * (128 + 20) + 40);

    ssb1 = new TkivStatusBar(this);
    ssb1->setObjectName(QStringLiteral("ssb1"));
    ssb1->AddPanel(QString(), 150);
    ssb1->AddPanel(QString(), 100);
    ssb1->AddPanel(QString(), 50);

    auto *middle = new QHBoxLayout;
    middle->addWidget(grpPatInfo, 1);
    middle->addWidget(grpList);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(4, 4, 4, 0);
    page->addWidget(ToolBar1);
    page->addLayout(middle, 1);
    page->addWidget(ssb1);

    pmVideo = new QMenu(this);
    pmVideo->addActions({act_ConnectDevice, act_DisconnectDevice});
    pmVideo->addSeparator();
    pmVideo->addActions({act_VideoStart, act_VideoPause, act_VideoStop});
    pmVideo->addSeparator();
    pmVideo->addActions({act_CaptureVideoStart, act_CaptureVideoStop});
    pmVideo->addSeparator();
    pmVideo->addAction(act_Config);
    spl_Video->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(spl_Video, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmVideo->popup(spl_Video->mapToGlobal(at)); });
    spl_Video->OnPointerMove = [this](const QPoint &at) {
        ssb1->setPanelText(1, QString::asprintf("X:%d Y:%d", at.x(), at.y()));
    };
    spl_Video->OnResize = [this] {
        if (APacs && APacs->QelVideoState() != 0 && FAgainEventEx)
            FAgainEventEx->Execute(spl_Video);
    };

    TQelEventClock clock;
    clock.nowMs = [] { return TickCountMs(); };
    clock.sleepMs = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    FAgainEventEx = std::make_unique<TQelEventEx>(clock);
    FAgainEventEx->setQelEventWaitMs(ReconnectWaitMs);
    FAgainEventEx->OnQelEvent = [this](QObject *) { ReconnectDevice(); };

    UseFootSwitch(std::make_unique<TFootSwitch>());
    bool number = false;
    int port = TqelINI(SettingsFile())
                   .readIni(QStringLiteral("App"), QStringLiteral("ComPort"), QStringLiteral("1"))
                   .trimmed()
                   .toInt(&number);
    OpenFootSwitchPort(number ? port : 1);
}

TfTM3000Browser::~TfTM3000Browser()
{
    showHint(QStringLiteral("正在关闭设备,请稍候..."));
    disconnectDevice(true);
    if (AMSComm)
        AMSComm->setPortOpen(false);
    FAgainEventEx.reset();
    AMSComm.reset();
    APacs.reset();
}

QString TfTM3000Browser::SettingsFile() const
{
    return TQelImagingBase::HostFolder() + QStringLiteral("QelImagingVideo.ini");
}

void TfTM3000Browser::UseFootSwitch(std::unique_ptr<TFootSwitch> footSwitch)
{
    AMSComm = std::move(footSwitch);
    if (!AMSComm)
        return;
    AMSComm->SettingsFile = SettingsFile();
    AMSComm->OnComm = [this](TFootSwitch *sender) { FootSwitchComm(sender); };
    AMSComm->OnLog = logLine;
}

bool TfTM3000Browser::OpenFootSwitchPort(int port)
{
    if (!AMSComm)
        return false;
    if (AMSComm->PortOpen())
        AMSComm->setPortOpen(false);
    AMSComm->setCommPort(port);
    return AMSComm->setPortOpen(true);
}

bool TfTM3000Browser::InitPacs(const QJsonObject &request)
{
    try {
        disconnectDevice(true);
        if (!APacs)
            APacs = std::make_unique<TQelImagingTM3000>(spl_Video);
        ssb1->setPanelText(0, QStringLiteral("设备：") +
                                  request.value(QStringLiteral("PacsName")).toString());
        const QString patInfo = request.value(QStringLiteral("patInfo")).toString();
        if (!patInfo.isEmpty())
            grpPatInfo->setCaption(patInfo);
        const QJsonValue configValue = request.value(QStringLiteral("config"));
        if (configValue.isObject()) {
            const QJsonObject config = configValue.toObject();
            const int port = configNumber(config, QStringLiteral("脚踏开关COM"));
            if (port > 0)
                OpenFootSwitchPort(port);
            const int channel = configNumber(config, QStringLiteral("视频输入通道号"));
            if (channel > 0)
                APacs->setQelChannel(channel);
            QString folder = config.value(QStringLiteral("本地路径")).toString();
            if (!folder.isEmpty()) {
                // A folder written the Windows way names the same folder with forward slashes.
                folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
                if (!folder.endsWith(QLatin1Char('/')))
                    folder += QLatin1Char('/');
                APacs->setQelCapturePath(folder +
                                         FormatDateTime(QStringLiteral("yyyymmddhhnnss"), Now()) +
                                         QLatin1Char('/'));
            }
        }
        return true;
    } catch (const std::exception &e) {
        logLine(QStringLiteral("采集工作站无法开始：") + QString::fromLocal8Bit(e.what()));
        return false;
    } catch (...) {
        return false;
    }
}

QString TfTM3000Browser::GetPacsResult()
{
    return SelectedFilesToJson(sis);
}

void TfTM3000Browser::showEvent(QShowEvent *event)
{
    TQelBrowserMB::showEvent(event);
    if (APacs)
        APacs->setShowVideoHandle(spl_Video);
    FAgainEventEx->Execute(spl_Video);
    showHint(QString());
}

void TfTM3000Browser::ReconnectDevice()
{
    if (FCloseIng)
        return;
    disconnectDevice(false);
    connectDevice();
}

void TfTM3000Browser::setDeviceActions(bool connected)
{
    act_ConnectDevice->setEnabled(!connected);
    for (QAction *a : {act_DisconnectDevice, act_VideoPause, act_VideoStop, act_CaptureVideoStart,
                       act_CapturePhoto, act_Capture10Photos, act_Config})
        a->setEnabled(connected);
    for (QAction *a : {act_VideoStart, act_CaptureVideoStop})
        a->setEnabled(false);
}

void TfTM3000Browser::connectDevice()
{
    if (!APacs)
        return;
    showHint(InitHint);
    if (!APacs->QelConnectDevice())
        return;
    setDeviceActions(true);
    // The folder's pictures join the list checked; those listed already keep their check.
    QHash<QString, bool> listed;
    for (int i = 0; i < sis->count(); ++i)
        listed.insert(sis->GetImageName(sis->item(i)), sis->Checked(sis->item(i)));
    sis->LoadImagePath(APacs->QelCapturePath(), false);
    for (int i = 0; i < sis->count() && !listed.isEmpty(); ++i) {
        const auto it = listed.constFind(sis->GetImageName(sis->item(i)));
        if (it != listed.constEnd())
            sis->setChecked(sis->item(i), it.value());
    }
}

void TfTM3000Browser::disconnectDevice(bool emptyList)
{
    if (APacs) {
        // A recording running now ends here; its file joins the list like a stopped one.
        const bool recording = APacs->Recording();
        const QString file = APacs->QelCaptureFileList().value(0);
        APacs->QelDisconnctDevice();
        if (recording && !emptyList)
            addRecording(file);
    }
    setDeviceActions(false);
    if (emptyList)
        sis->ClearImageList();
}

void TfTM3000Browser::capturePhoto()
{
    if (!APacs)
        return;
    QString file;
    if (!APacs->QelCaptureImage(file)) {
        ShowStatus(QStringLiteral("拍照失败：") + file);
        return;
    }
    if (QListWidgetItem *item = sis->AddImageFile(QFileInfo(file).completeBaseName(), file))
        sis->setChecked(item, true);
}

void TfTM3000Browser::capture10Photos()
{
    if (!APacs)
        return;
    QString file;
    const auto failed = [this](const QString &name) {
        ShowStatus(QStringLiteral("连续拍照失败：") + name);
    };
    const bool started = APacs->QelCaptureImages(file, 10, [this, file, failed](bool ok) {
        act_Save->setEnabled(true);
        if (!ok) {
            failed(file);
        } else {
            QList<QPair<QString, QString>> entries;
            for (const QString &f : APacs->QelCaptureFileList())
                entries.append({QFileInfo(f).completeBaseName(), f});
            sis->AddImageEntries(entries, true);
        }
        // A close that waited for the burst goes on now, with its pictures listed.
        if (std::exchange(m_closeAfterBurst, false))
            QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
    });
    if (!started) {
        failed(file);
        return;
    }
    // The burst's pictures join the list only when it ends: nothing is confirmed before.
    if (APacs->BurstRunning())
        act_Save->setEnabled(false);
}

bool TfTM3000Browser::burstHoldsClose()
{
    if (!APacs || !APacs->BurstRunning())
        return false;
    m_closeAfterBurst = true;
    ShowStatus(QStringLiteral("正在连续拍照，结束后关闭"));
    return true;
}

void TfTM3000Browser::captureVideoStart()
{
    if (!APacs)
        return;
    QString file;
    if (!APacs->QelCaptureVideoStart(file)) {
        ShowStatus(QStringLiteral("录像失败：") + file);
        return;
    }
    act_CaptureVideoStart->setEnabled(false);
    act_CaptureVideoStop->setEnabled(true);
}

void TfTM3000Browser::addRecording(const QString &file)
{
    if (!file.isEmpty() && QFileInfo::exists(file))
        sis->AddImageFile(QFileInfo(file).completeBaseName(), file);
}

void TfTM3000Browser::captureVideoStop()
{
    if (!APacs || !APacs->QelCaptureVideoStop() || APacs->QelCaptureFileList().isEmpty())
        return;
    addRecording(APacs->QelCaptureFileList().constFirst());
    act_CaptureVideoStart->setEnabled(true);
    act_CaptureVideoStop->setEnabled(false);
}

void TfTM3000Browser::videoStart()
{
    if (!APacs || !APacs->QelStartVideo())
        return;
    act_VideoStart->setEnabled(false);
    act_VideoPause->setEnabled(true);
    act_VideoStop->setEnabled(true);
}

void TfTM3000Browser::videoPause()
{
    if (!APacs || !APacs->QelPauseVideo())
        return;
    act_VideoStart->setEnabled(true);
    act_VideoStop->setEnabled(true);
    act_VideoPause->setEnabled(false);
}

void TfTM3000Browser::FootSwitchComm(TFootSwitch *sender)
{
    if (!sender || sender->CommEvent() != TFootSwitch::CtsChanged)
        return;
    const QDateTime now = NowQ();
    if (!sender->Hint.isEmpty()) {
        // The stored press has whole seconds only, so the pause counts from its second.
        const QDateTime last = QDateTime::fromString(sender->Hint, StampFormat);
        const qint64 since = last.isValid() ? last.msecsTo(now) : -1;
        if (since >= 0 && since < 1000)
            return;
    }
    sender->Hint = now.toString(StampFormat);
    act_CapturePhoto->trigger();
}

void TfTM3000Browser::ShowStatus(const QString &text)
{
    ssb1->setPanelText(2, text);
}

bool TfTM3000Browser::closeQuery()
{
    if (FSaved || sis->count() == 0)
        return true;
    const int answer = QelMessageBox(QStringLiteral("已采集图片，是否需要保存？"),
                                     QStringLiteral("提示"), MB_YESNOCANCEL | MB_ICONQUESTION, this);
    if (answer == IDYES) {
        act_Save->trigger();
        return false;
    }
    return answer == IDNO;
}

void TfTM3000Browser::closeEvent(QCloseEvent *event)
{
    if (burstHoldsClose() || !closeQuery()) {
        event->ignore();
        return;
    }
    m_inClose = true;
    TQelBrowserMB::closeEvent(event);
    m_inClose = false;
}

void TfTM3000Browser::reject()
{
    if (!m_inClose) {
        if (burstHoldsClose() || !closeQuery())
            return;
        FCloseIng = true;
    }
    TQelBrowserMB::reject();
}
