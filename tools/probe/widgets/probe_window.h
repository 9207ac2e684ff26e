#pragma once
// TfMain ("软件检测"): the window of qelprobe. The server's address and port (filled from
// the first command-line argument as the client passes it), the "检测" button and the memo
// of findings; the label shows the check in progress and returns to its first text when
// the run ends.

#include "tools/probe/probe_check.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qel::probe
{

class TfMain : public QWidget
{
public:
    // programDir holds the check file and the files it lists; argument: the first
    // command-line argument (may be empty).
    TfMain(const QString &programDir, const QString &argument, QWidget *parent = nullptr);
    ~TfMain() override;

    void btnAddClick();
    TProbeRun &Run() { return *m_run; }

    QLabel *lblHint;
    QLineEdit *edtIP;
    QLineEdit *edtPort;
    QPushButton *btnAdd;
    QPlainTextEdit *mmoHint;

private:
    QString m_sLblHint;
    TProbeRun *m_run;
};

} // namespace qel::probe
