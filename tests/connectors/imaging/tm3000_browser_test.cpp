// The capture workstation offscreen, driven through its actions, keys and mouse as a user
// would, on fake capture devices.
#include "connectors/imaging/image_select.h"
#include "connectors/imaging/picture_request.h"
#include "connectors/imaging/video_panel.h"
#include "controls/skin/panel.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/status_bar.h"
#include "framework/connector.h"
#include "platform/vcl/ansi_codec.h"
#include "tests/connectors/imaging/workstation_fixture.h"

#include <QAction>
#include <QJsonDocument>
#include <QTest>

using imagingtest::Workstation;

namespace
{
// Enabled actions, in a fixed order, as a text a failure shows whole.
QString enabledActions(const TfTM3000Browser &w)
{
    QStringList on;
    for (QAction *a : {w.act_ConnectDevice, w.act_DisconnectDevice, w.act_CapturePhoto,
                       w.act_Capture10Photos, w.act_CaptureVideoStart, w.act_CaptureVideoStop,
                       w.act_VideoStart, w.act_VideoPause, w.act_VideoStop, w.act_Config})
        if (a->isEnabled())
            on << a->text();
    return on.join(' ');
}

const QString Disconnected = "连接设备";
const QString Connected = "断开设备 图片拍照 连抓10张 开始捕获 暂停视频 停止视频 设置";

QStringList captions(const TkivImageSelect *list, bool checked)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->Checked(list->item(i)) == checked)
            out << list->item(i)->text();
    return out;
}
} // namespace

TEST_F(Workstation, ActionsFollowConnectAndDisconnect)
{
    auto w = open({{"patInfo", "张三 男 45岁"}});
    EXPECT_EQ(w->grpPatInfo->Caption(), "张三 男 45岁");
    EXPECT_EQ(w->ssb1->Panel(0).Text, "设备：天敏3000");
    EXPECT_EQ(enabledActions(*w), Disconnected);
    tick += 99;
    w->FAgainEventEx->Tick();
    EXPECT_EQ(fake->opens, 0) << "the connect waits 100 ms after the show";
    tick += 1;
    w->FAgainEventEx->Tick();
    EXPECT_EQ(fake->opens, 1);
    EXPECT_EQ(enabledActions(*w), Connected);
    EXPECT_EQ(FakeCaptureDevice::PatternNumber(w->spl_Video->frame()), 1) << "live picture";

    w->act_VideoPause->trigger();
    EXPECT_EQ(enabledActions(*w), "断开设备 图片拍照 连抓10张 开始捕获 启动视频 停止视频 设置");
    w->act_VideoStart->trigger();
    EXPECT_EQ(enabledActions(*w), Connected);

    QTest::mouseMove(w->spl_Video, QPoint(10, 20));
    EXPECT_EQ(w->ssb1->Panel(1).Text, "X:10 Y:20");

    w->act_CapturePhoto->trigger();
    ASSERT_EQ(w->sis->count(), 1);
    w->act_DisconnectDevice->trigger();
    EXPECT_EQ(enabledActions(*w), Disconnected);
    EXPECT_EQ(w->sis->count(), 0) << "disconnecting empties the list";
    EXPECT_FALSE(fake->isOpen());

    // A connect that fails changes nothing; the folder's pictures come with a good one.
    fake->failing = FakeCaptureDevice::OpenStep;
    w->act_ConnectDevice->trigger();
    EXPECT_EQ(enabledActions(*w), Disconnected);
    fake->failing = 0;
    w->act_ConnectDevice->trigger();
    EXPECT_EQ(enabledActions(*w), Connected);
    EXPECT_EQ(captions(w->sis, true), QStringList{"Pic00001"});
}

TEST_F(Workstation, PicturesComeCheckedAndRecordingsUnchecked)
{
    imagingtest::ManualTimers manual;
    auto w = connected({{"config", QJsonObject{{"本地路径", qeltest::tempDir()}}}});
    w->act_CapturePhoto->trigger();
    w->act_Capture10Photos->trigger();
    for (int i = 0; i < 9; ++i)
        w->APacs->BurstTimer()->Fire();
    w->act_CaptureVideoStart->trigger();
    EXPECT_FALSE(w->act_CaptureVideoStart->isEnabled());
    EXPECT_TRUE(w->act_CaptureVideoStop->isEnabled());
    fake->deliverFrames(3);
    w->act_CaptureVideoStop->trigger();
    EXPECT_TRUE(w->act_CaptureVideoStart->isEnabled());
    EXPECT_FALSE(w->act_CaptureVideoStop->isEnabled());

    QStringList pictures = {"Pic00001"};
    for (int k = 1; k <= 10; ++k)
        pictures << QStringLiteral("Pic00002_%1").arg(k, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(captions(w->sis, true), pictures);
    EXPECT_EQ(captions(w->sis, false), QStringList{"vid00003"});
    const QJsonObject answer = QJsonDocument::fromJson(w->GetPacsResult().toUtf8()).object();
    EXPECT_EQ(answer.value("file_Count").toInt(), 11);
    EXPECT_EQ(answer.value("file0").toString(), w->APacs->QelCapturePath() + "Pic00001.jpg");

    // Failures are shown in the third panel and add nothing.
    w->act_VideoPause->trigger();
    w->act_CapturePhoto->trigger();
    EXPECT_EQ(w->ssb1->Panel(2).Text, "拍照失败：" + w->APacs->QelCapturePath() + "Pic00004.jpg");
    w->act_Capture10Photos->trigger();
    EXPECT_EQ(w->ssb1->Panel(2).Text,
              "连续拍照失败：" + w->APacs->QelCapturePath() + "Pic00005.jpg");
    EXPECT_EQ(w->sis->count(), 12);
}

TEST_F(Workstation, TheRequestsChannelSelectsTheInput)
{
    const struct {
        const char *name;
        QJsonValue channel;
        int input;
    } cases[] = {
        {"missing", QJsonValue(), 0},
        {"zero", 0, 0},
        {"two", 2, 2},
        {"as text", "3", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject config;
        if (!c.channel.isUndefined() && !c.channel.isNull())
            config.insert("视频输入通道号", c.channel);
        auto w = connected({{"config", config}});
        EXPECT_EQ(w->APacs->QelChannel(), c.input);
        EXPECT_EQ(fake->input(), c.input);
    }
    // Switching while connected reaches the device at once.
    auto w = connected();
    w->APacs->setQelChannel(2);
    EXPECT_EQ(fake->input(), 2);
}

TEST_F(Workstation, TheRequestsFolderGetsATimeStampedCaptureFolder)
{
    const QString base = qeltest::tempDir();
    const struct {
        const char *name;
        QJsonObject request;
        QString folder;
    } cases[] = {
        {"a folder", {{"config", QJsonObject{{"本地路径", base + "/Img"}}}},
         base + "/Img/20240305080910/"},
        {"written the Windows way", {{"config", QJsonObject{{"本地路径", base + "\\Img2\\"}}}},
         base + "/Img2/20240305080910/"},
        {"none", {}, appDir + "Capture/TM3000/20240305080910/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto w = connected(c.request);
        EXPECT_EQ(w->APacs->QelCapturePath(), c.folder);
        w->act_CapturePhoto->trigger();
        EXPECT_TRUE(QFileInfo::exists(c.folder + "Pic00001.jpg"));
    }
}

TEST_F(Workstation, ClosingWithPicturesAsksWhetherToKeepThem)
{
    const struct {
        const char *name;
        int answer;
        bool open;
        int result;
    } cases[] = {
        {"yes keeps them", IDYES, false, QDialog::Accepted},
        {"no drops them", IDNO, false, QDialog::Rejected},
        {"cancel stays", IDCANCEL, true, QDialog::Rejected},
    };
    const auto ownFolder = [] {
        return QJsonObject{{"config", QJsonObject{{"本地路径", qeltest::tempDir()}}}};
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto w = connected(ownFolder());
        w->act_CapturePhoto->trigger();
        boxes.clear();
        answer = c.answer;
        w->act_Close->trigger();
        EXPECT_EQ(boxes, QStringList{"提示|已采集图片，是否需要保存？"});
        EXPECT_EQ(w->isVisible(), c.open);
        EXPECT_EQ(w->result(), c.result);
        EXPECT_EQ(w->FSaved, c.answer == IDYES);
        // Esc asks the same.
        if (c.open) {
            QTest::keyClick(w.get(), Qt::Key_Escape);
            EXPECT_EQ(boxes.size(), 2);
            EXPECT_TRUE(w->isVisible());
        }
    }
    boxes.clear();
    auto empty = connected(ownFolder());
    empty->act_Close->trigger();
    EXPECT_TRUE(boxes.isEmpty()) << "nothing taken, nothing asked";
    EXPECT_FALSE(empty->isVisible());
}

// A burst of ten runs on its timer: "确定" waits until it ends, and a close (button or
// Esc) waits too, then asks about the pictures with the burst's among them.
TEST_F(Workstation, ConfirmAndCloseWaitForARunningBurst)
{
    imagingtest::ManualTimers manual;
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Esc" : "close");
        auto w = connected({{"config", QJsonObject{{"本地路径", qeltest::tempDir()}}}});
        w->act_CapturePhoto->trigger();
        w->act_Capture10Photos->trigger();
        ASSERT_TRUE(w->APacs->BurstRunning());
        EXPECT_FALSE(w->act_Save->isEnabled());
        w->act_Save->trigger();
        EXPECT_TRUE(w->isVisible()) << "confirmed before the burst ended";
        boxes.clear();
        answer = IDYES;
        if (escape)
            QTest::keyClick(w.get(), Qt::Key_Escape);
        else
            w->act_Close->trigger();
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(boxes.isEmpty()) << "asked before the burst ended";
        for (int i = 0; i < 9; ++i)
            w->APacs->BurstTimer()->Fire();
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes, QStringList{"提示|已采集图片，是否需要保存？"});
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->result(), QDialog::Accepted);
        const QJsonObject result = QJsonDocument::fromJson(w->GetPacsResult().toUtf8()).object();
        EXPECT_EQ(result.value("file_Count").toInt(), 11);
        EXPECT_EQ(result.value("file10").toString(),
                  w->APacs->QelCapturePath() + "Pic00002_010.jpg");
    }
}

TEST_F(Workstation, ResizingReconnectsOnce100msAfterTheLastResize)
{
    auto w = connected();
    w->act_CapturePhoto->trigger();
    w->sis->setChecked(w->sis->item(0), false);
    ASSERT_EQ(fake->opens, 1);
    for (const QSize size : {QSize(900, 600), QSize(950, 620), QSize(1000, 650)}) {
        w->resize(size);
        tick += 30;
        w->FAgainEventEx->Tick();
    }
    tick += 100 - 30 - 1;
    w->FAgainEventEx->Tick();
    EXPECT_EQ(fake->opens, 1) << "99 ms after the last resize";
    tick += 1;
    w->FAgainEventEx->Tick();
    EXPECT_EQ(fake->opens, 2);
    tick += 500;
    w->FAgainEventEx->Tick();
    EXPECT_EQ(fake->opens, 2) << "once";
    EXPECT_EQ(enabledActions(*w), Connected);
    EXPECT_EQ(captions(w->sis, false), QStringList{"Pic00001"}) << "the list and its checks stay";

    w->act_DisconnectDevice->trigger();
    w->resize(700, 500);
    EXPECT_FALSE(w->FAgainEventEx->isPending()) << "no reconnect while disconnected";
}

TEST_F(Workstation, APictureRequestAnswersTheCheckedPictures)
{
    RegisterBrowsers(*dm.QelFuncManager1);
    const QString base = qeltest::tempDir();
    QString caption;
    imagingtest::WhenShown window("TfTM3000Browser", [&](QWidget *shown) {
        auto *w = static_cast<TfTM3000Browser *>(shown);
        caption = w->grpPatInfo->Caption();
        settle(*w);
        w->act_CapturePhoto->trigger();
        fake->deliverFrames(1);
        w->act_CapturePhoto->trigger();
        w->sis->setChecked(w->sis->item(0), false);
        w->act_Save->trigger();
    });
    const QJsonObject request{{"PacsName", "天敏3000"},
                              {"patInfo", "李四"},
                              {"config", QJsonObject{{"本地路径", base}}}};
    std::vector<char> out(ConnectorBufferSize, 'x');
    const QByteArray input = QJsonDocument(request).toJson(QJsonDocument::Compact);
    EXPECT_EQ(ServeConnectors(dm, 10, qel::ansi::encode(QString::fromUtf8(input)).constData(),
                              out.data()),
              1);
    EXPECT_EQ(window.shown, 1);
    EXPECT_EQ(caption, "李四");
    const QJsonObject answer =
        QJsonDocument::fromJson(qel::ansi::decode(QByteArray(out.data())).toUtf8()).object();
    EXPECT_EQ(answer.value("file_Count").toInt(), 1);
    EXPECT_EQ(answer.value("file0").toString(), base + "/20240305080910/Pic00002.jpg");
    EXPECT_EQ(FakeCaptureDevice::PatternNumber(QImage(answer.value("file0").toString())), 2);
    EXPECT_TRUE(boxes.isEmpty());
}
