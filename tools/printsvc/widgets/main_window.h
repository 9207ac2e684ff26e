#pragma once
// TfMain: the print service's window, normally hidden. A log memo ("运行日志") that keeps
// the last TServiceLog::MaxLines lines, and the actions show, hide, debug lines (a check
// item) and exit, offered in the tray icon's menu where the desktop has a tray and in the
// window's tool bar. Closing the window only hides it; the exit action ends the program.

#include <QWidget>

class QAction;
class QGroupBox;
class QMenu;
class QPlainTextEdit;
class QSystemTrayIcon;

namespace qel::printsvc
{

class TQelReportService;

class TfMain : public QWidget
{
public:
    // The service must outlive the window.
    explicit TfMain(TQelReportService &service, QWidget *parent = nullptr);
    ~TfMain() override;

    // "QelvanHIS打印服务-V<version> Build<program time>".
    static QString CaptionText();

    void ShowLog(const QString &line);
    void act_ShowExecute();
    void act_HideExecute();
    void act_DebugExecute();
    void act_ExitExecute();
    bool Exiting() const { return FExit; }

    QAction *act_Show, *act_Hide, *act_Debug, *act_Exit;
    QMenu *pm_ti;
    QSystemTrayIcon *ti = nullptr;  // none where the desktop has no tray
    QGroupBox *kivGroupbox1;
    QPlainTextEdit *smo_Log;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TQelReportService &m_service;
    bool FExit = false;
};

} // namespace qel::printsvc
