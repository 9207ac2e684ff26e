// The update windows driven as a user would (keys and clicks through the test hook), and a
// whole update against the stand-in server with the real windows.
#include "controls/grids/inputgrid/input_grid.h"
#include "core/transport/tcp_client.h"
#include "core/transport/widgets/update_forms.h"
#include "peers/appserver/app_server.h"
#include "tests/support/test_support.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace
{

// Creates the parent folders first; ASSERT_TRUE here ends only this helper, so a failed open marks
// the test failed without stopping it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Even i exist on disk and odd i are new; every file but the first starts ticked, and sizes run 0,
// 100, 200, 300.
std::vector<TUpdateItem> fourFiles()
{
    std::vector<TUpdateItem> items;
    for (int i = 0; i < 4; ++i) {
        TUpdateItem it;
        it.remote = QStringLiteral("Update\\f%1.txt").arg(i);
        it.local = QStringLiteral("/app/f%1.txt").arg(i);
        it.size = QString::number(100 * i);
        it.time = QStringLiteral("2026-12-01 10:00:0%1").arg(i);
        it.exists = i % 2 == 0;
        it.ticked = i != 0;
        items.push_back(it);
    }
    return items;
}

// Clears the static confirm-window hook when the scope ends, also after a failed ASSERT returns
// early, so no hook reaches later tests.
struct HookGuard {
    ~HookGuard() { TfUpdateConfirm::SetTestHook(nullptr); }
};

Qt::CheckState state(TfUpdateConfirm &f, int row)
{
    return f.slv_File->topLevelItem(row)->checkState(0);
}

} // namespace

TEST(UpdateConfirm, TicksFollowTheUserAndAllBox)
{
    HookGuard guard;
    InstallUpdateUi();
    std::unique_ptr<IUpdateUi> ui = CreateUpdateUi();
    ASSERT_TRUE(ui);

    std::vector<TUpdateItem> items = fourFiles();
    // The hook receives the confirm window while Confirm is running and drives it with real clicks
    // and keys; its checks run before the window gives its answer.
    TfUpdateConfirm::SetTestHook([](TfUpdateConfirm &f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("升级确认"));
        ASSERT_EQ(f.slv_File->topLevelItemCount(), 4);
        EXPECT_TRUE(f.slv_File->isColumnHidden(2)) << "local file column";
        // Row 0 has exists true and row 1 false, so the two rows carry different type labels.
        EXPECT_EQ(f.slv_File->topLevelItem(0)->text(5), QStringLiteral("更新"));
        EXPECT_EQ(f.slv_File->topLevelItem(1)->text(5), QStringLiteral("新增"));
        // Column 0 numbers rows from 1, so the fourth row reads 4.
        EXPECT_EQ(f.slv_File->topLevelItem(3)->text(0), QStringLiteral("4"));
        // The boxes start from each item's ticked value: row 0 off, row 1 on.
        EXPECT_EQ(state(f, 0), Qt::Unchecked);
        EXPECT_EQ(state(f, 1), Qt::Checked);
        // "全选" off and on again ticks everything; then the user unticks the third file.
        QTest::mouseClick(f.scb_All, Qt::LeftButton);
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(state(f, r), Qt::Unchecked) << r;
        QTest::mouseClick(f.scb_All, Qt::LeftButton);
        f.slv_File->setFocus();
        f.slv_File->setCurrentItem(f.slv_File->topLevelItem(2));
        // Space toggles the current row, unticking the third file after the all box has ticked
        // everything.
        QTest::keyClick(f.slv_File, Qt::Key_Space);
        QTest::mouseClick(f.btn_OK, Qt::LeftButton);
    });
    ASSERT_TRUE(ui->Confirm(items, true));
    const bool expected[] = {true, true, false, true};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(items[i].ticked, expected[i]) << i;

    // Without select there is nothing to tick and every file is taken.
    items = fourFiles();
    // Without select there is no all box and rows cannot be ticked, so the space key changes
    // nothing and Confirm reports every item ticked, row 0 included.
    TfUpdateConfirm::SetTestHook([](TfUpdateConfirm &f) {
        EXPECT_FALSE(f.scb_All->isVisible());
        EXPECT_FALSE(f.slv_File->topLevelItem(0)->flags() & Qt::ItemIsUserCheckable);
        f.slv_File->setCurrentItem(f.slv_File->topLevelItem(1));
        QTest::keyClick(f.slv_File, Qt::Key_Space);
        QTest::mouseClick(f.btn_OK, Qt::LeftButton);
    });
    ASSERT_TRUE(ui->Confirm(items, false));
    for (const TUpdateItem &i : items)
        EXPECT_TRUE(i.ticked);

    TfUpdateConfirm::SetTestHook(
        [](TfUpdateConfirm &f) { QTest::mouseClick(f.btn_Cancel, Qt::LeftButton); });
    EXPECT_FALSE(ui->Confirm(items, true));
    TfUpdateConfirm::SetTestHook([](TfUpdateConfirm &) {});
    EXPECT_FALSE(ui->Confirm(items, true)) << "a window left open counts as cancelled";
    SetUpdateUiFactory(nullptr);
}

TEST(UpdateProcess, GridFromItsDictionary)
{
    TfUpdateProcess form;
    EXPECT_EQ(form.size(), QSize(621, 344));
    form.Fill(fourFiles());
    TkivInputGrid &sg = *form.sg;
    // Five rows are the header row plus the four files; AUpdateRow starts at 1, the first file
    // row.
    EXPECT_EQ(sg.RowCount(), 5);
    EXPECT_EQ(form.AUpdateRow, 1);
    // GetFieldCol answers a negative column for a field the grid does not show.
    const int remote = sg.GetFieldCol(QStringLiteral("RFileName"));
    const int progress = sg.GetFieldCol(QStringLiteral("Progress"));
    ASSERT_GE(remote, 0);
    ASSERT_GE(progress, 0);
    EXPECT_LT(sg.GetFieldCol(QStringLiteral("LFileName")), 0) << "local file is not shown";
    EXPECT_EQ(sg.Cells(remote, 0), QStringLiteral("远程文件"));
    // Row r holds file r - 1, so row 3 is f2.
    EXPECT_EQ(sg.Cells(remote, 3), QStringLiteral("Update\\f2.txt"));
    EXPECT_EQ(sg.Cells(progress, 4), QStringLiteral("0"));
    unsigned fmt = 0;
    // The format handler is called directly for row 2 and fills the flags through its last
    // argument.
    sg.OnQelCellTextFormat(&sg, remote, 2, fmt);
    EXPECT_EQ(fmt & 0x4000u, 0x4000u) << "path ellipsis on remote names";
    fmt = 0;
    sg.OnQelCellTextFormat(&sg, progress, 2, fmt);
    EXPECT_EQ(fmt, 0u);
    // SetProgress writes into the row chosen by SetRow, and the grid's current row follows it.
    form.SetRow(3);
    form.SetProgress(40);
    EXPECT_EQ(sg.Cells(progress, 3), QStringLiteral("40"));
    EXPECT_EQ(sg.Row(), 3);
}

TEST(UpdateProcess, ProgressCellsFillDuringARealUpdate)
{
    HookGuard guard;
    using qel::appserver::QelAppServer;
    qel::appserver::QelAppServerOptions o;
    o.port = 0;
    o.log = [](qel::appserver::ServerLogLevel, const QString &) {};
    QelAppServer server(o);
    ASSERT_TRUE(server.start());
    // Random bytes do not shrink, so the large file arrives over many socket reads.
    QByteArray big(6 << 20, '\0');
    QRandomGenerator rng(3);
    rng.fillRange(reinterpret_cast<quint32 *>(big.data()), big.size() / 4);
    writeFile(server.filesDir() + "/Upd/small.txt", "small");
    writeFile(server.filesDir() + "/Upd/big.bin", big);
    const QString app = qeltest::tempDir() + QLatin1Char('/');
    TkivTCPClient c;
    c.setAppPath(app);
    c.setFileTimeOut(60);
    c.SetHostPort(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_TRUE(c.SyncConnected(5000));
    c.UpdateRDir = QStringLiteral("Upd");
    c.ReadDataTime = 1; // the blocked wait handles the worker's notices every millisecond
    InstallUpdateUi();
    TfUpdateConfirm::SetTestHook(
        [](TfUpdateConfirm &f) { QTest::mouseClick(f.btn_OK, Qt::LeftButton); });

    QList<int> seen; // percents of the big file's row while it downloads
    int rows = 0;
    // OnQelReadWork fires during reads; while the listing is read there is no progress window yet,
    // so it returns early.
    c.OnQelReadWork = [&](TkivTCPClient *, int) {
        TfUpdateProcess *form = QelfrmUpdateProcess();
        if (!form)
            return; // the listing before the downloads
        // Three rows are the header, small.txt and big.bin.
        rows = form->sg->RowCount();
        const int row = form->AUpdateRow;
        if (form->sg->GetValue(QStringLiteral("RFileName"), QString(), row).endsWith("big.bin"))
            seen << form->sg->GetValue(QStringLiteral("Progress"), QString(), row).toInt();
    };
    QString doneCell;
    // Called once a file has arrived; for big.bin the row is found by its remote name and its
    // progress cell must already read 100.
    c.OnUpdatedFile = [&](TkivTCPClient *, const QString &file, bool &) {
        TkivInputGrid *sg = QelfrmUpdateProcess()->sg;
        for (int r = 1; file.endsWith(QLatin1String("big.bin")) && r < sg->RowCount(); ++r)
            if (sg->GetValue(QStringLiteral("RFileName"), QString(), r).endsWith("big.bin"))
                doneCell = sg->GetValue(QStringLiteral("Progress"), QString(), r);
    };
    EXPECT_TRUE(c.CheckUpdate(true, true)) << c.LastError().toStdString();
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(doneCell, QStringLiteral("100"));
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int p) { return p > 0 && p < 100; }))
        << "the cell fills while the file arrives";
    EXPECT_EQ(QelfrmUpdateProcess(), nullptr) << "the progress window goes at the end";
    QFile f(app + QStringLiteral("big.bin"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The downloaded file in the program folder must equal the served bytes exactly.
    EXPECT_TRUE(f.readAll() == big);
    SetUpdateUiFactory(nullptr);
}
