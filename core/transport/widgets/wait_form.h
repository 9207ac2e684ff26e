#pragma once
// TfWaitForm: the wait window of message-loop mode, with the animated picture
// Images\Waiting.gif of the program folder and the caption of the request in flight.
// InstallWaitWindow makes every client of the process use it.

#include "core/transport/wait_window.h"

#include <QWidget>

class QLabel;
class QMovie;

class TfWaitForm : public QWidget, public IWaitWindow
{
public:
    // programDir: where "Images\Waiting.gif" is looked up (the program folder by default).
    explicit TfWaitForm(const QString &programDir = QString(), QWidget *parent = nullptr);
    void ShowWait(const QString &text) override;
    void HideWait() override;
    bool Visible() const override { return isVisible(); }
    QString Text() const;
    // The picture's animation; nullptr until a show found the picture.
    QMovie *Movie() const { return m_movie; }

    QLabel *Image1;

protected:
    void showEvent(QShowEvent *e) override;

private:
    QString m_programDir;
    QLabel *m_text;
    QMovie *m_movie = nullptr;
};

void InstallWaitWindow();
