/*
 * Shared building blocks for settings windows. NewSettingsSave wraps a callback in a Ctrl+S action
 * owned by the form. AddSettingsFoot appends a bottom row whose save button runs that action and
 * whose close button runs the form's act_Close. ScrollingPage wraps a tab page in a frameless
 * scroll area. The save action must exist before the foot is built, because the button captures
 * it.
 */
#include "modules/master/settings/settings_foot.h"

#include "framework/qel_form.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace qel::master
{

TQelAction *NewSettingsSave(TQelForm *form, std::function<void()> run)
{
    auto *save = new TQelAction(QStringLiteral("act_Save"), QStringLiteral("保存"),
                                QKeySequence(Qt::CTRL | Qt::Key_S), form);
    save->setWrites(true);
    save->setSaves(true);
    // The callback is moved into the handler, and the sender argument passed in is ignored.
    save->OnExecute = [run = std::move(run)](QObject *) { run(); };
    // Adding the action to the form makes its Ctrl+S shortcut live while the form's window is
    // active.
    form->addAction(save);
    return save;
}

TSettingsFoot AddSettingsFoot(TQelForm *form, QBoxLayout *layout, TQelAction *save)
{
    auto *bottom = new QHBoxLayout;
    auto *hint = new QLabel(QStringLiteral("提示：重启软件后生效"), form);
    hint->setObjectName(QStringLiteral("lblRestart"));
    hint->setStyleSheet(QStringLiteral("color: red"));
    bottom->addWidget(hint);
    bottom->addStretch(1);
    TSettingsFoot foot;
    foot.btnSave = new QPushButton(QStringLiteral("保存"), form);
    foot.btnSave->setObjectName(QStringLiteral("btnSave"));
    // Each button passes itself to Execute as the sender.
    QObject::connect(foot.btnSave, &QPushButton::clicked, form,
                     [save, b = foot.btnSave] { save->Execute(b); });
    bottom->addWidget(foot.btnSave);
    foot.btnClose = new QPushButton(QStringLiteral("关闭"), form);
    foot.btnClose->setObjectName(QStringLiteral("btnClose"));
    QObject::connect(foot.btnClose, &QPushButton::clicked, form,
                     [form, b = foot.btnClose] { form->act_Close->Execute(b); });
    bottom->addWidget(foot.btnClose);
    layout->addLayout(bottom);
    return foot;
}

QScrollArea *ScrollingPage(QWidget *page)
{
    auto *scroll = new QScrollArea;
    // The page stretches to the area's width, and scroll bars appear only when the page's minimum
    // size exceeds the area.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    return scroll;
}

} // namespace qel::master
