#include "core/transport/widgets/wait_form.h"

#include "platform/vcl/safe_path.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMovie>
#include <QScreen>

TfWaitForm::TfWaitForm(const QString &programDir, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Image1(new QLabel(this)), m_programDir(programDir), m_text(new QLabel(this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(419, 194);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::WindowText, p.color(QPalette::ToolTipText));
    setPalette(p);
    Image1->setGeometry(14, 8, 100, 88);
    Image1->setAlignment(Qt::AlignCenter);
    m_text->setGeometry(124, 8, 419 - 124 - 14, 194 - 16);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
}

void TfWaitForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (m_movie) {
        m_movie->start();
        return;
    }
    const QString dir = m_programDir.isEmpty() ? qel::path::ProgramDir() : m_programDir;
    const QString gif = qel::path::ResolveUnder(dir, QStringLiteral("Images\\Waiting.gif"));
    if (gif.isEmpty() || !QFileInfo(gif).isFile())
        return;
    m_movie = new QMovie(gif, QByteArray(), this);
    if (!m_movie->isValid()) {
        delete m_movie;
        m_movie = nullptr;
        return;
    }
    Image1->setMovie(m_movie);
    m_movie->start();
}

void TfWaitForm::ShowWait(const QString &text)
{
    const QString caption = QStringLiteral("正在处理，请稍候……");
    m_text->setText(text.isEmpty() ? caption : caption + QLatin1Char('\n') + text);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
}

void TfWaitForm::HideWait()
{
    if (m_movie)
        m_movie->stop();
    hide();
}

QString TfWaitForm::Text() const
{
    return m_text->text();
}

void InstallWaitWindow()
{
    SetWaitWindowFactory([] { return std::make_unique<TfWaitForm>(); });
}
