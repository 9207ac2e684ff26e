#pragma once
// TfDataLock: the data-lock list. It asks the server for every current lock (message 50,
// head -1), shows one row per holding client with all its keys in the hidden "Key" cell
// ("|k1|k2..."), and clears the locks of the ticked clients (message 50, head 1). Both
// buttons work only while the host runs with data locks. Shown modally by the main window.

#include "framework/qel_form.h"

class TkivInputGrid;

class TfDataLock : public TQelForm
{
    Q_OBJECT
public:
    explicit TfDataLock(QWidget *parent = nullptr, qint64 tag = 80189004);

    TkivInputGrid *SG;
    QToolButton *btnRefresh, *btnClear;

    // Reloads the list (empty unless refresh is enabled and the server answers).
    void act_RefreshExecute(QObject *Sender);
    void btnClearClick();
    // Places the lines of a lock list into the grid (lines with fewer than five fields are
    // skipped).
    void FillLocks(const QString &reply);

public slots:
    void reject() { close(); }
};
