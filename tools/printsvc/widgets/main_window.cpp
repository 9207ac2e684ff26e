#include "tools/printsvc/widgets/main_window.h"

#include "core/transport/transport_helpers.h"
#include "tools/printsvc/print_service.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QVBoxLayout>

namespace qel::printsvc
{

namespace
{

// A small printer picture for the tray and the window.
QIcon printerIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(Qt::white);
    p.drawRect(9, 3, 14, 10);
    p.setBrush(QColor(70, 110, 170));
    p.drawRoundedRect(3, 12, 26, 12, 3, 3);
    p.setBrush(Qt::white);
    p.drawRect(9, 20, 14, 9);
    return QIcon(pixmap);
}

} // namespace

QString TfMain::CaptionText()
{
    const QString program = QCoreApplication::applicationFilePath();
    return QStringLiteral("QelvanHIS打印服务-V") + GetFileVersionStr(program) +
           QStringLiteral(" Build") +
           QFileInfo(program).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

TfMain::TfMain(TQelReportService &service, QWidget *parent) : QWidget(parent), m_service(service)
{
    setWindowTitle(CaptionText());
    setWindowIcon(printerIcon());
    resize(720, 420);

    act_Show = new QAction(QStringLiteral("显示界面"), this);
    act_Hide = new QAction(QStringLiteral("隐藏界面"), this);
    act_Hide->setVisible(false);
    act_Debug = new QAction(QStringLiteral("显示调试信息"), this);
    act_Debug->setCheckable(true);
    act_Exit = new QAction(QStringLiteral("退出服务"), this);
    connect(act_Show, &QAction::triggered, this, [this] { act_ShowExecute(); });
    connect(act_Hide, &QAction::triggered, this, [this] { act_HideExecute(); });
    // The check mark flips before triggered: the handler reads it.
    connect(act_Debug, &QAction::triggered, this, [this] { act_DebugExecute(); });
    connect(act_Exit, &QAction::triggered, this, [this] { act_ExitExecute(); });

    pm_ti = new QMenu(this);
    pm_ti->addAction(act_Show);
    pm_ti->addAction(act_Hide);
    pm_ti->addAction(act_Debug);
    pm_ti->addSeparator();
    pm_ti->addAction(act_Exit);

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->addAction(act_Debug);
    bar->addAction(act_Hide);
    bar->addAction(act_Exit);
    layout->addWidget(bar);
    kivGroupbox1 = new QGroupBox(QStringLiteral("运行日志"), this);
    auto *box = new QVBoxLayout(kivGroupbox1);
    smo_Log = new QPlainTextEdit(kivGroupbox1);
    smo_Log->setReadOnly(true);
    smo_Log->setLineWrapMode(QPlainTextEdit::NoWrap);
    smo_Log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    smo_Log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A service that runs for months must not grow its memo without end.
    smo_Log->setMaximumBlockCount(TServiceLog::MaxLines);
    box->addWidget(smo_Log);
    layout->addWidget(kivGroupbox1);

    m_service.Log().OnLine = [this](const QString &line) { ShowLog(line); };

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        ti = new QSystemTrayIcon(printerIcon(), this);
        ti->setToolTip(QStringLiteral("QelvanHIS打印服务"));
        ti->setContextMenu(pm_ti);
        connect(ti, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::DoubleClick)
                act_ShowExecute();
        });
        ti->show();
    }
}

TfMain::~TfMain()
{
    m_service.Log().OnLine = nullptr;
    if (ti)
        ti->hide();
    // Queued tasks are dropped; the worker ends after the task in progress.
    m_service.Stop();
}

void TfMain::ShowLog(const QString &line)
{
    smo_Log->appendPlainText(line);
}

void TfMain::act_ShowExecute()
{
    act_Show->setVisible(false);
    act_Hide->setVisible(true);
    showNormal();
    raise();
    activateWindow();
}

void TfMain::act_HideExecute()
{
    act_Hide->setVisible(false);
    act_Show->setVisible(true);
    hide();
}

void TfMain::act_DebugExecute()
{
    m_service.setDebug(act_Debug->isChecked());
}

void TfMain::act_ExitExecute()
{
    FExit = true;
    close();
    QCoreApplication::quit();
}

void TfMain::closeEvent(QCloseEvent *event)
{
    if (FExit) {
        event->accept();
        return;
    }
    event->ignore();
    act_HideExecute();
}

} // namespace qel::printsvc
