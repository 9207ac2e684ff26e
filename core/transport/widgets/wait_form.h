#pragma once
// TfWaitForm: the wait window of message-loop mode, with the animated picture
// Images\Waiting.gif of the program folder and the caption of the request in flight.
// InstallWaitWindow makes every client of the process use it.

#include "core/transport/wait_window.h"
#include "platform/win/widgets/wait_picture_window.h"

class TfWaitForm : public qel::win::TWaitPictureWindow, public IWaitWindow
{
public:
    // programDir: where "Images\Waiting.gif" is looked up (the program folder by default).
    explicit TfWaitForm(const QString &programDir = QString(), QWidget *parent = nullptr);
    // The picture is loaded by the first show.
    void ShowWait(const QString &text) override;
    void HideWait() override;
    bool Visible() const override { return isVisible(); }
    QString Text() const { return text(); }
    QMovie *Movie() const { return movie(); }
    QLabel *Image1() const { return pictureLabel(); }

private:
    QString m_programDir;
    bool m_pictureTried = false;
};

void InstallWaitWindow();
