#include "platform/vcl/widgets/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

// The headless ShowMessageBox reaches the widget box, and a test answer replaces it.
TEST(MessageBox, TestAnswerStandsInForTheUser)
{
    QString caption;
    int flags = -1;
    SetMessageBoxAnswer([&](const QString &c, const QString &, int f) {
        caption = c;
        flags = f;
        return IDYES;
    });
    EXPECT_EQ(ShowMessageBox("确定出院吗？", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(caption, "提示");
    EXPECT_EQ(flags, MB_YESNO | MB_ICONQUESTION);
    SetMessageBoxAnswer(nullptr);
}

namespace
{

// Clicks the button with the given role text of the next modal box, once it is shown.
void clickWhenShown(QMessageBox::StandardButton which, QStringList *buttons,
                    QMessageBox::StandardButton *defaultButton)
{
    QTimer::singleShot(0, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton *b : box->buttons())
            buttons->append(QString::number(box->standardButton(b)));
        *defaultButton = box->standardButton(box->defaultButton());
        if (which == QMessageBox::NoButton)
            box->reject();
        else
            box->button(which)->click();
    });
}

} // namespace

TEST(MessageBox, FlagsChooseButtonsDefaultAndAnswer)
{
    struct Case {
        int flags;
        QMessageBox::StandardButton click;
        int expected;
        int buttonCount;
        QMessageBox::StandardButton defaultButton;
    };
    const Case cases[] = {
        {MB_OK, QMessageBox::Ok, IDOK, 1, QMessageBox::Ok},
        {MB_YESNO, QMessageBox::No, IDNO, 2, QMessageBox::Yes},
        {MB_YESNO | MB_DEFBUTTON2, QMessageBox::Yes, IDYES, 2, QMessageBox::No},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, QMessageBox::Cancel, IDCANCEL, 3, QMessageBox::Cancel},
        {MB_OKCANCEL, QMessageBox::NoButton, IDCANCEL, 2, QMessageBox::Ok},
        {MB_YESNO, QMessageBox::NoButton, IDNO, 2, QMessageBox::Yes},
        {MB_RETRYCANCEL, QMessageBox::Retry, IDRETRY, 2, QMessageBox::Retry},
        {MB_ABORTRETRYIGNORE, QMessageBox::Ignore, IDIGNORE, 3, QMessageBox::Abort},
    };
    for (const Case &c : cases) {
        QStringList buttons;
        QMessageBox::StandardButton def = QMessageBox::NoButton;
        clickWhenShown(c.click, &buttons, &def);
        EXPECT_EQ(QelMessageBox("text", "提示", c.flags), c.expected) << c.flags;
        EXPECT_EQ(buttons.size(), c.buttonCount) << c.flags;
        EXPECT_EQ(def, c.defaultButton) << c.flags;
    }
}
