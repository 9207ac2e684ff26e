#include "platform/win/widgets/wait_picture_window.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMovie>
#include <QScreen>

namespace qel::win
{

TWaitPictureWindow::TWaitPictureWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_picture(new QLabel(this)), m_text(new QLabel(this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(419, 194);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::WindowText, p.color(QPalette::ToolTipText));
    setPalette(p);
    m_picture->setGeometry(14, 8, 100, 88);
    m_picture->setAlignment(Qt::AlignCenter);
    m_text->setGeometry(124, 8, 419 - 124 - 14, 194 - 16);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
}

bool TWaitPictureWindow::setPicture(const QString &file)
{
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    auto *movie = new QMovie(file, QByteArray(), this);
    if (!movie->isValid()) {
        delete movie;
        return false;
    }
    delete m_movie;
    m_movie = movie;
    m_picture->setMovie(m_movie);
    if (isVisible())
        m_movie->start();
    return true;
}

void TWaitPictureWindow::setText(const QString &text)
{
    m_text->setText(text);
}

QString TWaitPictureWindow::text() const
{
    return m_text->text();
}

void TWaitPictureWindow::showCentred()
{
    if (const QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        move(area.left() + (area.width() - width()) / 2,
             area.top() + (area.height() - height()) / 2);
    }
    show();
    raise();
    if (m_movie)
        m_movie->start();
}

void TWaitPictureWindow::hideWindow()
{
    if (m_movie)
        m_movie->stop();
    hide();
}

} // namespace qel::win
