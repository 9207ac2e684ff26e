// The template exchange against two in-process stand-in servers: the hospital's (the
// session's connection, where the export reads its rows) and the knowledge base's (the
// download window's own connection, where packages go up and templates come down). Both
// run on the demo database; the knowledge base's file store gets the demo files.

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/startup/documents/widgets/picture_dialogs.h"
#include "modules/startup/kbm/kbm_export.h"
#include "modules/startup/kbm/user_to_use.h"
#include "peers/appserver/app_server.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/app_state.h"
#include "platform/vcl/widgets/message_box.h"
#include "platform/vcl/widgets/qt_color.h"
#include "tests/support/demo_server.h"
#include "tests/support/test_support.h"
#include "tests/support/when_shown.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace qel::startup;

namespace
{

const QString kKbmTxt = QStringLiteral("门诊日报表说明\r\n");

// Written as the published template's document. The download test compares the copied readme
// against these UTF-8 bytes to show that a second download replaced a local edit.
void kbmPutFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

QByteArray kbmReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

int kbmSqlRows(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *q = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(db, "select count(*) from t_UpdateSql", -1, &q, nullptr) == SQLITE_OK &&
        sqlite3_step(q) == SQLITE_ROW)
        n = sqlite3_column_int(q, 0);
    sqlite3_finalize(q);
    sqlite3_close(db);
    return n;
}

QStringList kbmFilesUnder(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

class KbmExchange : public ::testing::Test
{
protected:
    // Runs once for the whole suite. It starts both servers on the demo database, then seeds the
    // rows and files the tests read. Every test shares these two servers, so a test that adds rows
    // must remove them.
    static void SetUpTestSuite()
    {
        QString error;
        qel::appserver::QelAppServerOptions o;
        o.log = [](qel::appserver::ServerLogLevel, const QString &) {};
        // release() moves ownership into the static raw pointer, which TearDownTestSuite deletes.
        hospital = qeltest::startDemoServer(o, &error).release();
        ASSERT_NE(hospital, nullptr) << error.toStdString();
        // The files folder is set only after the hospital server has started, so only the
        // knowledge base is given this file store.
        o.filesDir = qeltest::tempDir() + QStringLiteral("/kbfiles");
        kb = qeltest::startDemoServer(o, &error).release();
        ASSERT_NE(kb, nullptr) << error.toStdString();
        // Reports of the hospital: one without app-detail ids, one after it with ids, one
        // without master rows (its package is never written).
        for (const char *sql : {
                 "insert into t_sys_privilege(id, code, name, parentid, appcode, orderno, type, "
                 "rifelyflag) values (8039180, 8039180, '无明细报表', 1, 'RPT', 90, 1, 1), "
                 "(8039181, 8039181, '有明细报表', 1, 'RPT', 91, 1, 1), "
                 "(8039182, 8039182, '无主行报表', 1, 'RPT', 92, 1, 1)",
                 "insert into t_sys_app_master(id, appcode, code, name, printName, DetailIDList, "
                 "condition) values ('8039180_1', '8039180', '1', '无明细', 'InpIncome_Item.fr3', "
                 "'', ''), ('8039181_1', '8039181', '1', '有明细', 'none.fr3', "
                 "'T181_1|T181_2', ' T181_cond ')",
                 "insert into t_sys_app_detail(id, code, appCode, name, content, orderno) values "
                 "('T181_1', '1', 'T181', 'a', '<sql/>', 1), ('T181_2', '2', 'T181', 'b', "
                 "'<sql/>', 2), ('T181_cond', 'cond', 'T181', 'c', '<conditions/>', 3)"})
            ASSERT_TRUE(hospital->execSql(QString::fromUtf8(sql), &error)) << error.toStdString();
        // The knowledge base: a row whose document is a program.
        ASSERT_TRUE(kb->execSql(QStringLiteral(
                                    "insert into t_mould(id, code, name, mouldid, markid, roleid, "
                                    "document, state, orderno) values (1355104, 'M4', '工具', "
                                    "'1355012', '1355033', '1', 'KBM\\mould\\1355104\\tool.exe', "
                                    "1355021, 4)"),
                                &error))
            << error.toStdString();
        // The download tests treat 1355101 as published with a document, a thumbnail and a
        // package, 1355102 as unpublished, and 1355103 as holding only a thumbnail. These files
        // back those rows under the server-relative paths the rows name.
        const QString files = kb->filesDir() + QStringLiteral("/KBM/mould/");
        kbmPutFile(files + QStringLiteral("1355101/readme.txt"), kKbmTxt.toUtf8());
        kbmPutFile(files + QStringLiteral("1355101/thumb.png"), pngBytes());
        // Only the SQLite header text. The download tests copy it as a file and never open it as a
        // database.
        kbmPutFile(files + QStringLiteral("1355101/daily.rDB"), QByteArray("SQLite format 3"));
        kbmPutFile(files + QStringLiteral("1355102/readme.txt"), "unpublished");
        kbmPutFile(files + QStringLiteral("1355102/thumb.png"), pngBytes());
        kbmPutFile(files + QStringLiteral("1355103/thumb.png"), pngBytes());
        // The file named by the program row inserted above. The preview test checks that it is
        // never fetched into the cache.
        kbmPutFile(files + QStringLiteral("1355104/tool.exe"), "\x7f" "ELF");
    }
    static void TearDownTestSuite()
    {
        delete kb;
        delete hospital;
        // Both pointers are cleared so no later suite sees a deleted server.
        kb = hospital = nullptr;
    }
    // Builds a real 4x4 red PNG in memory. The thumbnail preview test checks the decoded size, so
    // these bytes must form a valid image.
    static QByteArray pngBytes()
    {
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        return bytes;
    }

    void SetUp() override
    {
        // Per-test setup. The order matters: the app parameters get the hospital connection before
        // they are installed, and the DM is installed before the session logs in through initData.
        SetApplicationActiveSource([] { return true; });
        // With manual timers nothing fires by itself. openDownload and the unreachable-server test
        // call Fire() to step the connect wait.
        TimerControl::SetManual(true);
        para = std::make_unique<TAppPara>(qeltest::tempDir() + QStringLiteral("/host"), false);
        client = qeltest::connectClient(*hospital);
        ASSERT_NE(client, nullptr);
        client->QelShowWaitForm = false;
        para->ATCPClient = client.get();
        SetAppPara(para.get());
        dm = std::make_unique<TDM>();
        SetDM(dm.get());
        session = GetQelParam();
        // The settings file name is saved here and restored in TearDown. Meanwhile the
        // knowledge-base address and the stored host go to a file in the temp folder.
        savedIniName = session->qelIni()->IniFileName();
        session->qelIni()->setIniFileName(qeltest::tempDir() + QStringLiteral("/qelclient3.conf"));
        session->m_sysCode = QStringLiteral("HIS");
        ASSERT_TRUE(session->initData(QStringLiteral("admin"), QStringLiteral("admin123")))
            << session->getErrMsg().toStdString();
        session->m_sHospitalName = QStringLiteral("演示医院");
        // The host's answer: untagged controls and the download window are granted.
        session->onGetPrivilege = [](qint64 id) {
            // Grants ids below 700 and the download window's own privilege, and refuses the rest.
            // For example, 699 gives 1 and 700 gives 0.
            return id < 700 || id == TfmUserToUse::PrivilegeID ? 1 : 0;
        };
        // Address text in the "ip:…,Port:…" form that ParseConnectText reads. It points the
        // download window at the knowledge-base server's port.
        setKbAddress(QStringLiteral("ip:127.0.0.1,Port:%1").arg(kb->port()));
        appDir = qeltest::tempDir() + QStringLiteral("/app");
        // The app folder is emptied every test, so the pack folder an export writes holds only
        // that export's files.
        QDir(appDir).removeRecursively();
        cacheDir = qeltest::tempDir() + QStringLiteral("/user/data/kbm");
        // Removes the temp "user" folder two levels above cacheDir. This lets the later check that
        // nothing lies beside the cache folder see only what the current test made.
        QDir(cacheDir + QStringLiteral("/../..")).removeRecursively();
        // Report templates in the app folder's reports folder. The export test expects the
        // "Report_" file to be packed for the master row whose printName is InpIncome_Item.fr3.
        kbmPutFile(appDir + QStringLiteral("/reports/住院处方.fr3"), "<TfrxReport/>");
        kbmPutFile(appDir + QStringLiteral("/reports/Report_InpIncome_Item.fr3"), "<TfrxReport/>");
        // Every message box is answered with 1 instead of waiting on a dialog.
        SetMessageBoxAnswer([](const QString &, const QString &, int) { return 1; });
    }

    void TearDown() override
    {
        // Forms go first, while the DM, app parameters and connection they were opened over still
        // exist. The rest is undone in the reverse order of SetUp.
        forms.clear();
        SetMessageBoxAnswer(nullptr);
        session->qelIni()->setIniFileName(savedIniName);
        session->onGetPrivilege = nullptr;
        SetDM(nullptr);
        dm.reset();
        SetAppPara(nullptr);
        client.reset();
        para.reset();
        TimerControl::SetManual(false);
        SetApplicationActiveSource(nullptr);
    }

    void setKbAddress(const QString &text)
    {
        session->qelIni()->writeIni(QStringLiteral("KnowledgeBase"), QStringLiteral("Server"), text);
    }

    // The download window as the host opens it, connected (Ready) or given up (Failed).
    TfmUserToUse *openDownload()
    {
        // Returns null when initFm refuses the window. Otherwise each round waits 5 ms only while
        // the client has not yet connected, then fires the connect timer once. This moves the
        // state from Connecting to Ready or Failed within at most 1000 rounds. The shown form is
        // owned by forms.
        auto f = std::make_unique<TfmUserToUse>();
        f->m_sCacheDir = cacheDir;
        f->KBClient()->QelShowWaitForm = false;
        f->OnOpenDocument = [this](const QString &file) {
            opened << file;
            return true;
        };
        f->OnChooseFolder = [this](const QString &) { return target; };
        if (!f->initFm(0, QString(), int(TfmUserToUse::PrivilegeID)))
            return nullptr;
        // The connection comes up on the client's own thread; the wait steps are the timer's.
        for (int i = 0; i < 1000 && f->ConnectState() == TfmUserToUse::TConnectState::Connecting;
             ++i) {
            if (!f->KBClient()->Connected())
                QTest::qWait(5);
            f->ConnectTimer()->Fire();
        }
        f->resize(900, 600);
        f->show();
        forms.push_back(std::move(f));
        // The cast is exact, because the element just stored is this type.
        return static_cast<TfmUserToUse *>(forms.back().get());
    }

    // A click on the button drawn in the cell of that column, as the user clicks it.
    static void clickCell(TfmUserToUse *f, const char *field, int row)
    {
        // Finds the column by field name and that row's cell rectangle. An empty rectangle means
        // the cell is not laid out, so the assertion stops the test before clicking at a
        // meaningless point. The click lands at the cell's centre in viewport coordinates.
        const int col = f->sgMould->GetFieldCol(QString::fromLatin1(field));
        const QRect r = f->sgMould->CellRect(col, row);
        ASSERT_FALSE(r.isEmpty()) << field << " row " << row;
        QTest::mouseClick(f->sgMould->viewport(), Qt::LeftButton, {}, r.center());
    }

    int rowOf(TfmUserToUse *f, const QString &id)
    {
        // Row 0 is never searched; rows are matched on the ID field. Returns -1 when no row has
        // the id, which the search test uses to show that a row was filtered out.
        for (int r = 1; r < f->sgMould->RowCount(); ++r)
            if (f->sgMould->GetValue(QStringLiteral("ID"), QString(), r) == id)
                return r;
        return -1;
    }

    // The export window over the session's connection, tree filled, with kbm as its client.
    TfKBMExport *openExport(TkivTCPClient *kbm)
    {
        // kbm may be null; the export test without a knowledge base then expects packing only. The
        // wait for exposure lets the tree be filled before the test reads it.
        auto f = std::make_unique<TfKBMExport>();
        f->m_sAppDir = appDir;
        f->KBMCli = kbm;
        f->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        forms.push_back(std::move(f));
        return static_cast<TfKBMExport *>(forms.back().get());
    }

    static void check(TfKBMExport *f, const QStringList &ids)
    {
        // Only ticks the nodes whose ID is listed and leaves every other node as it was. Callers
        // that want a new selection clear all checks first.
        for (int i = 0; i < f->TVTemplet->NodeCount(); ++i) {
            TTreeNode *n = f->TVTemplet->Node(i);
            if (ids.contains(f->TVTemplet->GetValue(n, QStringLiteral("ID"))))
                f->TVTemplet->SetNodeChecked(n, true);
        }
    }

    // Static inline, so the static suite setup can assign them and every test in the suite reads
    // the same two servers.
    static inline qel::appserver::QelAppServer *hospital = nullptr;
    static inline qel::appserver::QelAppServer *kb = nullptr;
    std::unique_ptr<TAppPara> para;
    std::unique_ptr<TkivTCPClient> client;
    std::unique_ptr<TDM> dm;
    TqelParam *session = nullptr;
    QString savedIniName;
    QString cacheDir;
    QString appDir;
    // Returned by OnChooseFolder; it stays empty until a test sets it.
    QString target;
    // Files handed to OnOpenDocument, which records each one and reports success without opening
    // anything.
    QStringList opened;
    std::vector<std::unique_ptr<TQelForm>> forms;
};

TEST_F(KbmExchange, ExportPacksReceiptsAndReportsAndSendsThemUp)
{
    // A second connection, to the knowledge base, used only for sending the packages up.
    std::unique_ptr<TkivTCPClient> kbm = qeltest::connectClient(*kb);
    ASSERT_NE(kbm, nullptr);
    kbm->QelShowWaitForm = false;
    TfKBMExport *f = openExport(kbm.get());
    // The receipt group, the report group and their members.
    QStringList ids;
    for (int i = 0; i < f->TVTemplet->NodeCount(); ++i)
        ids << f->TVTemplet->GetValue(f->TVTemplet->Node(i), QStringLiteral("ID"));
    // The tree holds both groups and their members. The ids checked are two group nodes and three
    // templates.
    for (const char *id : {"PJ_1", "QEL_2", "TfRecipeView2Print_fr3", "8039101", "8039180"})
        EXPECT_TRUE(ids.contains(QString::fromUtf8(id))) << id;

    check(f, {QStringLiteral("TfRecipeView2Print_fr3"), QStringLiteral("8039180"),
              QStringLiteral("8039181")});
    QTest::mouseClick(f->btnExport, Qt::LeftButton);
    const QString pack = appDir + QStringLiteral("/pack");
    // One folder per group and one package per template, named after the template's name.
    EXPECT_EQ(kbmFilesUnder(pack), (QStringList{QStringLiteral("报表/无明细报表.rDB"),
                                             QStringLiteral("报表/有明细报表.rDB"),
                                             QStringLiteral("票据/处方笺.rDB")}));
    // The receipt: its master row and its template file.
    EXPECT_EQ(kbmSqlRows(pack + QStringLiteral("/票据/处方笺.rDB")), 2);
    // No app-detail ids: the master rows (and the "Report_" file) still packed, and the next
    // report exported with its app-detail rows.
    EXPECT_EQ(kbmSqlRows(pack + QStringLiteral("/报表/无明细报表.rDB")), 2);
    EXPECT_EQ(kbmSqlRows(pack + QStringLiteral("/报表/有明细报表.rDB")), 4);
    // Three templates were chosen and each wrote a package, so three files go up.
    EXPECT_EQ(f->LastSentCount(), 3);
    EXPECT_EQ(f->LastHint(), QStringLiteral("导出成功"));
    // The uploaded files land in the knowledge base's file store under the hospital name set in
    // SetUp, laid out exactly as the pack folder.
    EXPECT_EQ(kbmFilesUnder(kb->filesDir() + QStringLiteral("/KBM/模版信息/演示医院")),
              kbmFilesUnder(pack));

    // A second export replaces the work folder; a report without master rows writes no
    // package, so fewer files go up than were chosen.
    for (int i = 0; i < f->TVTemplet->NodeCount(); ++i)
        f->TVTemplet->SetNodeChecked(f->TVTemplet->Node(i), false);
    check(f, {QStringLiteral("8039181"), QStringLiteral("8039182")});
    // Runs the same action the button triggers, without a click.
    f->ac_ExportExecute();
    EXPECT_EQ(kbmFilesUnder(pack), QStringList{QStringLiteral("报表/有明细报表.rDB")});
    EXPECT_EQ(f->LastSentCount(), 1);
    // The numbers in the hint match the one package sent and the two templates chosen.
    EXPECT_EQ(f->LastHint(), QStringLiteral("发送到知识库模版文件不完全(1|2"));
}

TEST_F(KbmExchange, ExportWithoutKnowledgeBaseOnlyPacks)
{
    // With no knowledge-base client the export still writes its package, while LastSentCount stays
    // -1.
    TfKBMExport *f = openExport(nullptr);
    check(f, {QStringLiteral("8039180")});
    f->ac_ExportExecute();
    EXPECT_EQ(f->LastSentCount(), -1);
    EXPECT_EQ(f->LastHint(), QStringLiteral("导出成功"));
    EXPECT_TRUE(QFile::exists(appDir + QStringLiteral("/pack/报表/无明细报表.rDB")));
}

TEST_F(KbmExchange, ExportSearchSelectsTheNextMatchingTemplate)
{
    TfKBMExport *f = openExport(nullptr);
    // Reads the ID of the tree's current selection.
    auto selected = [f] {
        return f->TVTemplet->GetValue(f->TVTemplet->Selected(), QStringLiteral("ID"));
    };
    f->edtSearch->setFocus();
    f->edtSearch->setText(QStringLiteral("明细报表"));
    // "明细报表" occurs in the names of both 8039180 and 8039181. Return selects the first match and
    // moves focus to the tree, and F3 then steps to the next match.
    QTest::keyClick(f->edtSearch, Qt::Key_Return);
    EXPECT_EQ(selected(), QStringLiteral("8039180"));
    EXPECT_TRUE(f->TVTemplet->hasFocus());
    QTest::keyClick(f->TVTemplet, Qt::Key_F3);
    EXPECT_EQ(selected(), QStringLiteral("8039181"));
    // Past the last match the search starts again from the top.
    QTest::keyClick(f->TVTemplet, Qt::Key_F3);
    EXPECT_EQ(selected(), QStringLiteral("8039180"));
}

TEST_F(KbmExchange, DownloadListsTemplatesAndFetchesPublishedOnes)
{
    TfmUserToUse *f = openDownload();
    ASSERT_NE(f, nullptr);
    // On failure the window's hint is printed, showing why the connection was given up.
    ASSERT_EQ(f->ConnectState(), TfmUserToUse::TConnectState::Ready) << f->LastHint().toStdString();
    const int published = rowOf(f, QStringLiteral("1355101"));
    const int unpublished = rowOf(f, QStringLiteral("1355102"));
    const int thumbOnly = rowOf(f, QStringLiteral("1355103"));
    ASSERT_GT(published, 0);
    ASSERT_GT(unpublished, 0);
    ASSERT_GT(thumbOnly, 0);
    // Button captions drawn in the package and document columns of a published row.
    EXPECT_EQ(f->sgMould->GetValue(QStringLiteral("templatepacktmp"), QString(), published),
              QStringLiteral("下载"));
    EXPECT_EQ(f->sgMould->GetValue(QStringLiteral("documenttmp"), QString(), published),
              QStringLiteral("预览"));
    // The address that connected is kept, scrambled, under the window's privilege.
    EXPECT_EQ(session->qelIni()->readIni(QStringLiteral("80129001"), QStringLiteral("Host"),
                                         QString(), true),
              QStringLiteral("ip:127.0.0.1,Port:%1").arg(kb->port()));

    target = qeltest::tempDir() + QStringLiteral("/downloads");
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    // Not published: refused with the red hint, nothing copied.
    EXPECT_EQ(f->DownloadRow(unpublished, target), -1);
    EXPECT_EQ(f->LastHint(), QStringLiteral("未发布无法下载"));
    // Published: document, thumbnail and package; twice overwrites the copies.
    const QString folder = target + QStringLiteral("/住院收入日报表");
    // Clicking the button cell downloads into target, which the window gets through
    // OnChooseFolder.
    clickCell(f, "templatepacktmp", published);
    EXPECT_EQ(kbmFilesUnder(folder), (QStringList{QStringLiteral("daily.rDB"),
                                               QStringLiteral("readme.txt"),
                                               QStringLiteral("thumb.png")}));
    // The local copy is changed, then downloaded again, to show that the second download
    // overwrites it.
    kbmPutFile(folder + QStringLiteral("/readme.txt"), "changed here");
    EXPECT_EQ(f->DownloadRow(published, target), 3);
    EXPECT_EQ(kbmReadFile(folder + QStringLiteral("/readme.txt")), kKbmTxt.toUtf8());
    // Only a thumbnail: that one file.
    EXPECT_EQ(f->DownloadRow(thumbOnly, target), 1);
    EXPECT_EQ(kbmFilesUnder(target + QStringLiteral("/科室工作量")), QStringList{QStringLiteral("thumb.png")});
    // Fetched files stay in the user's cache folder under their server names.
    EXPECT_TRUE(QFile::exists(cacheDir + QStringLiteral("/KBM/mould/1355101/daily.rDB")));
}

// The preview shows the thumbnail as fetched into the user's cache, not a file of that name
// in the program folder.
TEST_F(KbmExchange, DoubleClickingAThumbnailPreviewsTheCachedPicture)
{
    TfmUserToUse *f = openDownload();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->ConnectState(), TfmUserToUse::TConnectState::Ready);
    const int row = rowOf(f, QStringLiteral("1355101"));
    ASSERT_GT(row, 0);
    // Grabbing forces a paint, and painting the row fetches its thumbnail into the cache.
    f->sgMould->grab(); // painting the row fetches its thumbnail
    const QString cached = cacheDir + QStringLiteral("/KBM/mould/1355101/thumb.png");
    ASSERT_TRUE(QFile::exists(cached));
    QSize shown;
    QString file;
    // Runs when a TfShowImage window shows. It records the picture's size and file, then closes
    // the window so the test is not left waiting on it.
    qeltest::WhenShown<TfShowImage> preview([&](TfShowImage *w) {
        shown = w->imgPic->Picture().size();
        file = w->picFileName();
        w->close();
    });
    const QRect cell = f->sgMould->CellRect(f->sgMould->GetFieldCol("thumbnail"), row);
    QTest::mouseDClick(f->sgMould->viewport(), Qt::LeftButton, {}, cell.center());
    // Exactly one preview window was shown for the double-click.
    EXPECT_EQ(preview.shown, 1);
    EXPECT_EQ(shown, QSize(4, 4));
    EXPECT_EQ(file, cached);
}

TEST_F(KbmExchange, PreviewOpensDocumentsButNoPrograms)
{
    TfmUserToUse *f = openDownload();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->ConnectState(), TfmUserToUse::TConnectState::Ready);
    // The document is fetched into the cache and handed to OnOpenDocument by its cached path.
    clickCell(f, "documenttmp", rowOf(f, QStringLiteral("1355101")));
    EXPECT_EQ(opened, QStringList{cacheDir + QStringLiteral("/KBM/mould/1355101/readme.txt")});
    opened.clear();
    // A program file is refused. The hint quotes the document name as the server row holds it.
    EXPECT_FALSE(f->PreviewRow(rowOf(f, QStringLiteral("1355104"))));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(f->LastHint(), QStringLiteral("无法预览KBM\\mould\\1355104\\tool.exe"));
    // The program is not even fetched.
    EXPECT_FALSE(QFile::exists(cacheDir + QStringLiteral("/KBM/mould/1355104/tool.exe")));
    // Previewability follows the file's extension. "a.PDF" shows that case does not matter, and
    // "a" shows that no extension means no preview.
    const struct {
        const char *name;
        bool previewable;
    } kinds[] = {{"a.PDF", true}, {"a.docx", true}, {"a.xlsx", true}, {"a.gif", true},
                 {"a.exe", false}, {"a.sh", false},  {"a.desktop", false}, {"a", false}};
    for (const auto &k : kinds)
        EXPECT_EQ(TfmUserToUse::IsPreviewable(QString::fromUtf8(k.name)), k.previewable) << k.name;
}

// Files the knowledge base names come down only into the user's cache folder, only of the
// kind their column holds, and never by a name that climbs out or is absolute: merely
// painting the list once replaced the client's own module library with the server's bytes.
TEST_F(KbmExchange, ServerNamesReachOnlyTheUsersCacheAndOnlyTheirKinds)
{
    QString error;
    // The rows name a settings file, a library, paths climbing with "..\\", the file store's own
    // absolute path, a drive path, and one ordinary thumbnail under KBM\\mould.
    ASSERT_TRUE(kb->execSql(
        QStringLiteral(
            "insert into t_mould(id, code, name, mouldid, markid, roleid, document, thumbnail, "
            "templatepack, state, orderno) values "
            "(1355105, 'M5', '恶意一', '1355012', '1355031', '1', 'qelclient3.conf', "
            "'libQelStartup.so', '..\\..\\evil.rDB', 1355021, 5), "
            "(1355106, 'M6', '恶意二', '1355012', '1355031', '1', '', '..\\..\\..\\evil.png', "
            "'', 1355021, 6), "
            "(1355107, 'M7', '恶意三', '1355012', '1355031', '1', '', '%1/evil.png', '', "
            "1355021, 7), "
            "(1355108, 'M8', '恶意四', '1355012', '1355031', '1', '', 'C:\\evil.png', '', "
            "1355021, 8), "
            "(1355109, 'M9', '正常缩略图', '1355012', '1355031', '1', '', "
            "'KBM\\mould\\1355109\\ok.png', '', 1355021, 9)")
            .arg(kb->filesDir()),
        &error))
        << error.toStdString();
    // The destructor deletes the added rows even when an ASSERT returns early. Later tests
    // therefore see only the suite's seeded rows.
    struct Cleanup {
        qel::appserver::QelAppServer *kb;
        ~Cleanup() { kb->execSql(QStringLiteral("delete from t_mould where id >= 1355105")); }
    } cleanup{kb};
    // These files sit at the store's root, so each name in the rows above would find real bytes if
    // it were followed.
    kbmPutFile(kb->filesDir() + QStringLiteral("/libQelStartup.so"), "EVIL");
    kbmPutFile(kb->filesDir() + QStringLiteral("/qelclient3.conf"), "[EVIL]");
    kbmPutFile(kb->filesDir() + QStringLiteral("/evil.png"), pngBytes());
    kbmPutFile(kb->filesDir() + QStringLiteral("/KBM/mould/1355109/ok.png"), pngBytes());
    // The program folder's library is read before the window opens and compared again afterwards.
    const QString program = qel::path::ProgramDir() + QStringLiteral("/libQelStartup.so");
    const QByteArray programBefore = kbmReadFile(program);

    TfmUserToUse *f = openDownload();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->ConnectState(), TfmUserToUse::TConnectState::Ready);
    ASSERT_GT(rowOf(f, QStringLiteral("1355109")), 0);
    // Painting fetches every row's thumbnail, including the refused names.
    f->sgMould->grab(); // the grid paints every row's thumbnail
    const QStringList cached = kbmFilesUnder(cacheDir);
    EXPECT_TRUE(cached.contains(QStringLiteral("KBM/mould/1355109/ok.png")))
        << cached.join(' ').toStdString();
    // Every file that reached the cache lies under KBM/mould/ and ends in .png.
    for (const QString &file : cached)
        EXPECT_TRUE(file.startsWith(QLatin1String("KBM/mould/")) && file.endsWith(".png"))
            << file.toStdString();
    // A refused thumbnail leaves its cell on the grid's colour, also in the chosen row.
    const int refusedRow = rowOf(f, QStringLiteral("1355106"));
    const QRect nameCell = f->sgMould->CellRect(f->sgMould->GetFieldCol("name"), refusedRow);
    QTest::mouseClick(f->sgMould->viewport(), Qt::LeftButton, {}, nameCell.center());
    const QImage shot = f->sgMould->viewport()->grab().toImage();
    const QRect thumbCell = f->sgMould->CellRect(f->sgMould->GetFieldCol("thumbnail"), refusedRow);
    EXPECT_EQ(shot.pixelColor(thumbCell.center()), ToQColor(f->sgMould->Color()));
    EXPECT_NE(shot.pixelColor(nameCell.center() + QPoint(nameCell.width() / 2 - 3, 0)),
              ToQColor(f->sgMould->Color()))
        << "the chosen row's other cells are marked";
    // Nothing beside the cache folder, nothing in the program folder.
    EXPECT_EQ(QDir(cacheDir + QStringLiteral("/../.."))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("data")});
    EXPECT_EQ(kbmReadFile(program), programBefore);
    EXPECT_FALSE(QFile::exists(qel::path::ProgramDir() + QStringLiteral("/qelclient3.conf.bak")));

    // Its document (a settings file) neither previews nor downloads, nor do the others.
    EXPECT_FALSE(f->PreviewRow(rowOf(f, QStringLiteral("1355105"))));
    target = qeltest::tempDir() + QStringLiteral("/user-downloads");
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    // 0 means nothing was copied. Neither the target nor the cache changed.
    EXPECT_EQ(f->DownloadRow(rowOf(f, QStringLiteral("1355105")), target), 0);
    EXPECT_TRUE(kbmFilesUnder(target).isEmpty());
    EXPECT_EQ(kbmFilesUnder(cacheDir), cached);

    // A download never goes into the program folder, even when the user picks it.
    const QString intoProgram = qel::path::ProgramDir() + QStringLiteral("/kbm-download-test");
    // The program folder is refused with -1 even though the caller chose it, and the folder is not
    // created. The removal clears it in case it was.
    EXPECT_EQ(f->DownloadRow(rowOf(f, QStringLiteral("1355101")), intoProgram), -1);
    EXPECT_EQ(f->LastHint(), QStringLiteral("不能下载到程序文件夹，请另选文件夹"));
    EXPECT_FALSE(QFileInfo::exists(intoProgram));
    QDir(intoProgram).removeRecursively();

    // Without a folder set by the host, the cache is the user's data folder.
    EXPECT_TRUE(TfmUserToUse::DefaultCacheDir().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + '/'));
    EXPECT_FALSE(qel::path::IsInside(qel::path::ProgramDir(), TfmUserToUse::DefaultCacheDir()));
}

TEST_F(KbmExchange, SearchTextFiltersAsATypedValue)
{
    TfmUserToUse *f = openDownload();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->ConnectState(), TfmUserToUse::TConnectState::Ready);
    // Setting the text refills the grid straight away. Only 1355103 matches, so it becomes row 1.
    f->edtSearch->setText(QStringLiteral("工作量"));
    EXPECT_EQ(rowOf(f, QStringLiteral("1355103")), 1);
    EXPECT_EQ(rowOf(f, QStringLiteral("1355101")), -1);
    // Quotes in the search text are matched as characters, so this text matches no template
    // instead of every one.
    f->edtSearch->setText(QStringLiteral("x' or '1'='1"));
    EXPECT_EQ(rowOf(f, QStringLiteral("1355101")), -1);
    EXPECT_EQ(rowOf(f, QStringLiteral("1355103")), -1);
}

TEST_F(KbmExchange, UnreachableServerGivesUpAfterTheWaitSteps)
{
    // Listening and then closing yields a local port with nothing behind it, so connecting is
    // refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    setKbAddress(QStringLiteral("ip:127.0.0.1,Port:%1").arg(closed));
    auto f = std::make_unique<TfmUserToUse>();
    f->m_sCacheDir = cacheDir;
    f->KBClient()->QelShowWaitForm = false;
    ASSERT_TRUE(f->initFm(0, QString(), int(TfmUserToUse::PrivilegeID)));
    // ConnectSteps minus one fires keep the window Connecting, and the last fire gives up.
    for (int i = 0; i < TfmUserToUse::ConnectSteps - 1; ++i)
        f->ConnectTimer()->Fire();
    EXPECT_EQ(f->ConnectState(), TfmUserToUse::TConnectState::Connecting);
    f->ConnectTimer()->Fire();
    EXPECT_EQ(f->ConnectState(), TfmUserToUse::TConnectState::Failed);
    // The hint quotes the address as the window rebuilt it, ending with a comma.
    EXPECT_EQ(f->LastHint(), QStringLiteral("无法联接知识库服务器【ip:127.0.0.1,Port:%1,】,请稍候再试")
                                 .arg(closed));
    // After giving up, the close timer is running.
    EXPECT_TRUE(f->CloseTimer()->Enabled());
}

TEST_F(KbmExchange, NoAddressSettingRefusesTheWindow)
{
    // With no address setting, initFm refuses the window and it never leaves Idle.
    session->qelIni()->DelIniKey(QStringLiteral("KnowledgeBase"), QStringLiteral("Server"));
    TfmUserToUse f;
    EXPECT_FALSE(f.initFm(0, QString(), int(TfmUserToUse::PrivilegeID)));
    EXPECT_EQ(f.ConnectState(), TfmUserToUse::TConnectState::Idle);
    QString host;
    quint16 port = 0;
    // Keys are read regardless of case, and extra fields such as SalerID are ignored.
    EXPECT_TRUE(TfmUserToUse::ParseConnectText(QStringLiteral("IP:10.0.0.5,port:5001,SalerID:1001,"),
                                               host, port, 6608));
    EXPECT_EQ(host, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(port, 5001);
    // A port that is not a number falls back to the given default, 6608. A text without an ip key
    // is rejected.
    EXPECT_TRUE(TfmUserToUse::ParseConnectText(QStringLiteral("ip:kb.local,Port:x,"), host, port, 6608));
    EXPECT_EQ(port, 6608);
    EXPECT_FALSE(TfmUserToUse::ParseConnectText(QStringLiteral("Port:5001,"), host, port, 6608));
}

} // namespace
