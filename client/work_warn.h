#pragma once
// TfmWorkWarn: the user's work reminders, computed by the procedure p_sys_alert for the
// user and department; columns from the dictionary "SysWorkWarn". A row's "level" colours
// its text: 1 blue, 2 red, anything else the grid's colour. F5 reloads with a new key.
// Shown modally by the main window for one showing.

#include "framework/qel_form.h"

class TkivInputGrid;
class TkivStatusBar;

class TfmWorkWarn : public TQelForm
{
    Q_OBJECT
public:
    explicit TfmWorkWarn(QWidget *parent = nullptr, qint64 tag = 80189002);

    TkivInputGrid *SG;
    TkivStatusBar *sbMain;

    // Opens the dictionary and the reminders (once, at the first showing).
    bool LoadReminders();
    void act_RefreshExecute(QObject *Sender);
    // The procedure call with a fresh key.
    QString ReminderCall() const;

public slots:
    void reject() { close(); }

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool m_loadedOnce = false;
};
