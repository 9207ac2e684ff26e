#include "platform/vcl/widgets/message_box.h"

#include <QApplication>
#include <QDebug>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QThread>
#include <vector>

namespace
{

QMutex g_answerLock;
TMessageBoxReply g_answer;

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int id;
};

std::vector<ButtonSpec> buttonsFor(int flags)
{
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT},
                {QMessageBox::Retry, IDRETRY},
                {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {
            {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon iconFor(int flags)
{
    switch (flags & MB_ICONMASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The box closed by Esc or its title bar: what Windows answers then.
int escapeAnswer(const std::vector<ButtonSpec> &buttons)
{
    for (const ButtonSpec &b : buttons)
        if (b.id == IDCANCEL)
            return IDCANCEL;
    return buttons.size() == 1 ? buttons.front().id : IDNO;
}

// Makes the widget box the one behind ShowMessageBox as soon as the library loads.
const bool g_installed = [] {
    SetMessageBoxHandler([](const QString &caption, const QString &text, int flags) {
        return QelMessageBox(text, caption, flags);
    });
    return true;
}();

} // namespace

void SetMessageBoxAnswer(TMessageBoxReply answer)
{
    QMutexLocker lock(&g_answerLock);
    g_answer = std::move(answer);
}

int QelMessageBox(const QString &text, const QString &caption, int flags, QWidget *parent)
{
    TMessageBoxReply answer;
    {
        QMutexLocker lock(&g_answerLock);
        answer = g_answer;
    }
    if (answer)
        return answer(caption, text, flags);
    // Widgets live on the GUI thread only; elsewhere no box can be shown.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) ||
        QThread::currentThread() != QCoreApplication::instance()->thread()) {
        qWarning().noquote() << caption << text;
        return 0;
    }

    QMessageBox box(iconFor(flags), caption, text, QMessageBox::NoButton,
                    parent ? parent : QApplication::activeWindow());
    const std::vector<ButtonSpec> buttons = buttonsFor(flags);
    for (const ButtonSpec &b : buttons)
        box.addButton(b.button);
    const std::size_t def = static_cast<std::size_t>((flags & MB_DEFMASK) >> 8);
    box.setDefaultButton(buttons[def < buttons.size() ? def : 0].button);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    for (const ButtonSpec &b : buttons)
        if (clicked == box.button(b.button))
            return b.id;
    return escapeAnswer(buttons);
}
