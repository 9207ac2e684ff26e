#include "client/his_main.h"
#include "client/update_form.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "tests/client/client_fixture.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QProgressBar>

using namespace qelclienttest;

namespace
{

class UpdateFormTest : public ClientServer
{
protected:
    TStringList list(const QStringList &items)
    {
        TStringList l;
        for (const QString &s : items)
            l.Add(s);
        return l;
    }
};

TEST_F(UpdateFormTest, DownloadsEveryFileAndStopsAtTheFirstFailure)
{
    ASSERT_TRUE(client->PutStream(QByteArray("one"), QStringLiteral("\\QelvanHisV3\\u1.txt")));
    ASSERT_TRUE(client->PutStream(QByteArray("two"), QStringLiteral("\\QelvanHisV3\\u2.txt")));
    const QString dir = qeltest::tempDir() + QStringLiteral("/upd/");
    QFile::remove(dir + QStringLiteral("u1.txt"));
    QFile::remove(dir + QStringLiteral("u2.txt"));
    QFile::remove(dir + QStringLiteral("u3.txt"));
    QStringList updated;
    client->OnUpdatedFile = [&](TkivTCPClient *, const QString &local, bool &restart) {
        updated << local;
        restart = true;
    };
    {
        QPointer<TfUpdateForm> form = new TfUpdateForm(
            client.get(),
            list({QStringLiteral("\\QelvanHisV3\\u1.txt"), QStringLiteral("\\QelvanHisV3\\missing.txt"),
                  QStringLiteral("\\QelvanHisV3\\u2.txt")}),
            list({dir + QStringLiteral("u1.txt"), dir + QStringLiteral("u3.txt"),
                  dir + QStringLiteral("u2.txt")}),
            list({QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("3")}),
            list({QStringLiteral("2026-01-01 10:00:00"), QString(), QString()}));
        EXPECT_EQ(form->RowCount(), 3);
        EXPECT_EQ(form->Cell(QStringLiteral("RFileName"), 1), QStringLiteral("\\QelvanHisV3\\u1.txt"));
        EXPECT_EQ(form->Cell(QStringLiteral("ModifyTime"), 1), QStringLiteral("2026-01-01 10:00:00"));
        form->btnOKClick();
        EXPECT_EQ(form->result(), QDialog::Accepted);
        EXPECT_EQ(form->LastError,
                  QStringLiteral("升级文件：\\QelvanHisV3\\missing.txt失败，升级终止！"));
        EXPECT_EQ(form->Cell(QStringLiteral("Progress"), 1), QStringLiteral("100"));
        EXPECT_NE(form->Cell(QStringLiteral("Progress"), 3), QStringLiteral("100"));
        EXPECT_FALSE(form->pb->isVisible());
        EXPECT_TRUE(client->QelShowWaitForm);
        settle();
        EXPECT_TRUE(form.isNull()); // closing frees it
    }
    QFile f(dir + QStringLiteral("u1.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("one"));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("u2.txt")));
    EXPECT_EQ(updated, QStringList{dir + QStringLiteral("u1.txt")});
    EXPECT_TRUE(client->NeedReStart);
    client->OnUpdatedFile = nullptr;
}

TEST_F(UpdateFormTest, MainWindowFeedsTheWindowFromTheClientsEvents)
{
    TfHisMain main;
    QObject *made = nullptr;
    main.stcpcQelShowUpdateForm(main.stcpc, list({QStringLiteral("a"), QStringLiteral("b")}),
                                list({QStringLiteral("la"), QStringLiteral("lb")}),
                                list({QStringLiteral("1"), QStringLiteral("2")}),
                                list({QString(), QString()}), made);
    auto *form = qobject_cast<TfUpdateForm *>(made);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(main.m_UpdateForm, form);
    form->pb->setRange(0, 200);
    main.stcpcQelShowUpdateIndex(1);
    main.stcpcQelShowUpdateProgress(40);
    EXPECT_EQ(form->AIndex, 2);
    EXPECT_EQ(form->Cell(QStringLiteral("Progress"), 2), QStringLiteral("40"));
    EXPECT_EQ(form->Cell(QStringLiteral("Progress"), 1), QStringLiteral("0"));
    EXPECT_EQ(form->pb->value(), 140);
    delete form;
    main.m_isTerminate = true;
}

} // namespace
