// The demo bed card layout on the card board with the demo skin pack: the register's
// template from the demo database, its pictures found in the pack, a used and an empty bed.

#include "controls/skin/card_board.h"
#include "controls/skin/skin_data.h"
#include "tests/controls/skin/rows_cursor.h"
#include "tests/support/module_fixture.h"

#include <QCoreApplication>
#include <QPainter>

using namespace qelinpatienttest;

TEST_F(ModuleWindowTest, DemoBedCardLayoutDrawsFromTheSkinPack)
{
    const QString layout = scalar(QStringLiteral(
        "select content from t_sys_app_detail where id = 'fInOutHospitalView_cardset'"));
    ASSERT_FALSE(layout.isEmpty());
    TkivSkinData skin;
    skin.setSkinDataFile(QCoreApplication::applicationDirPath() +
                         QStringLiteral("/skin/Default.skin"));
    TqelButtonGroup board;
    board.m_isSkinColor = false;
    board.m_sPath = QStringLiteral("no_such_folder\\"); // pictures from the pack
    board.setQelSkinData(&skin);
    board.ResolveStr(layout);
    EXPECT_EQ(board.CardItems().size(), 7u);
    EXPECT_EQ(board.ButtonHeight(), 124);
    for (const TqelCardParamet &p : board.CardParams())
        if (p.TX.endsWith(QStringLiteral(".png"))) {
            TMemoryStream stream;
            EXPECT_TRUE(skin.GetFileStream(QStringLiteral("\\images\\") + p.TX, stream))
                << p.TX.toStdString();
        }

    RowsCursor rows({QStringLiteral("bedno"), QStringLiteral("patientid"), QStringLiteral("name"),
                     QStringLiteral("nurselevel"), QStringLiteral("incode"),
                     QStringLiteral("docname")},
                    {{QStringLiteral("01"), QStringLiteral("7001"), QStringLiteral("钱进"),
                      QStringLiteral("1"), QStringLiteral("ZY0001"), QStringLiteral("王医生")},
                     {QStringLiteral("02"), QString(), QString(), QString(), QString(),
                      QString()}});
    board.refreshDate(rows);
    auto paint = [&](int index) {
        QImage img(110, 120, QImage::Format_RGB32);
        QPainter p(&img);
        board.PaintButton(index, p, 0, QRect(0, 0, 110, 120));
        return img;
    };
    const QImage used = paint(0), empty = paint(1);
    // The sleeper's blanket (green) only on the used bed; the nursing mark (red) beside it.
    const QPoint blanket(4 + 6 + 14, 4 + 6 + 12);
    EXPECT_EQ(QColor(used.pixel(blanket)), QColor(60, 150, 90));
    EXPECT_NE(QColor(empty.pixel(blanket)), QColor(60, 150, 90));
    EXPECT_EQ(QColor(used.pixel(4 + 80 + 2, 4 + 6 + 12)), QColor(200, 40, 40));
    QString text;
    board.ItemParam(board.CardItems()[3], 1, &text);
    EXPECT_EQ(text, QStringLiteral("空床"));
}
