#include "core/transport/widgets/wait_window_widget.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TWaitWindowWidget::TWaitWindowWidget(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_label(new QLabel(this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label);
    setStyleSheet(QStringLiteral("background:#FFFFE1;border:1px solid #808080;"));
}

void TWaitWindowWidget::ShowWait(const QString &text)
{
    const QString caption = QStringLiteral("正在处理，请稍候……");
    m_label->setText(text.isEmpty() ? caption : caption + QLatin1Char('\n') + text);
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    // A semaphore wait runs no event loop: paint now so the window is not blank.
    repaint();
}

void TWaitWindowWidget::HideWait()
{
    hide();
}

QString TWaitWindowWidget::Text() const
{
    return m_label->text();
}

void InstallWaitWindow()
{
    SetWaitWindowFactory([] { return std::make_unique<TWaitWindowWidget>(); });
}
