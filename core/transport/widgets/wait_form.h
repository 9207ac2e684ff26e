#pragma once
// The plain wait window the client shows while a request waits longer than its
// ShowWaitTime. InstallWaitWindow makes every client of the process use it.

#include "core/transport/wait_window.h"

#include <QWidget>

class QLabel;

class TWaitWindowWidget : public QWidget, public IWaitWindow
{
public:
    explicit TWaitWindowWidget(QWidget *parent = nullptr);
    void ShowWait(const QString &text) override;
    void HideWait() override;
    bool Visible() const override { return isVisible(); }
    QString Text() const;

private:
    QLabel *m_label;
};

void InstallWaitWindow();
