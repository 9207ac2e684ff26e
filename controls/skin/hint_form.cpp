#include "controls/skin/hint_form.h"

#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/app_state.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace
{

QRect workArea(const QWidget *w)
{
    QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

QPoint centredIn(const QRect &work, const QSize &size)
{
    return QPoint(work.left() + (work.width() - size.width()) / 2,
                  work.top() + (work.height() - size.height()) / 2);
}

} // namespace

TfHintForm::TfHintForm(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The teal shows as a one-pixel frame around the text picture.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(clTeal));
    setPalette(pal);
    QFont f;
    f.setFamilies({QStringLiteral("楷体_GB2312"), QStringLiteral("KaiTi"),
                   QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(19);
    setFont(f);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setAutoFillBackground(true);
    m_image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The form's size follows the text, never the last picture's.
    m_image->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_image->installEventFilter(this);
    layout->addWidget(m_image);
    resize(302, 77);

    m_timer = new TTimer(this);
    m_timer->setInterval(30);
    m_timer->OnTimer = [this] { tick(); };
}

TfHintForm::~TfHintForm()
{
    m_timer->stop();
}

QWidget *TfHintForm::Image1() const
{
    return m_image;
}

void TfHintForm::QelInit(int fontSize, bool autoActivate)
{
    QFont f;
    f.setFamilies(
        {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPointSize(fontSize <= 5 ? 10 : fontSize);
    setFont(f);
    m_autoFree = false;
    m_backColor = 0xF3F3F3;
    move(centredIn(workArea(this), size()));
    m_autoActivate = autoActivate;
}

void TfHintForm::QelShowHint(const QString &sHint, bool isErr, int showMSeconds)
{
    SetAppActivate(ApplicationActive());
    if (!sHint.isEmpty()) {
        m_showMs = showMSeconds;
        m_fontColor = isErr ? QColor(Qt::red) : QColor(Qt::black);
        m_lines.Clear();
        m_lines.AddStrings(sHint.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))));
        if (ApplicationActive())
            QelShow();
    } else {
        m_lines.Clear();
        hide();
    }
    // Paints at once even inside a long operation of the caller, without a nested loop.
    if (isVisible())
        repaint();
}

void TfHintForm::setAlpha(int alpha)
{
    m_alpha = std::clamp(alpha, 0, 255);
    setWindowOpacity(m_alpha / 255.0);
}

void TfHintForm::startShowing()
{
    DrawHintText();
    m_start = TickCountMs();
}

void TfHintForm::QelShow()
{
    setAlpha(255);
    startShowing();
    m_timer->setEnabled(m_showMs > 0);
    if (isHidden())
        show();
    raise();
}

void TfHintForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    startShowing();
    m_timer->start();
}

void TfHintForm::closeEvent(QCloseEvent *event)
{
    m_timer->stop();
    QWidget::closeEvent(event);
    if (m_autoFree)
        deleteLater();
}

void TfHintForm::DrawHintText()
{
    const QFontMetrics fm(font());
    int lineHeight = fm.height();
    const int n = m_lines.Count();
    const QRect work = workArea(this);
    if (m_autoWidth || m_autoHeight) {
        int w = m_minWidth;
        int h = 2 * m_margin;
        for (int i = 0; i < n; ++i) {
            w = std::max(w, fm.horizontalAdvance(m_lines[i]) + 2 * m_margin);
            h += fm.height() + (i > 0 ? 3 : 0);
        }
        QSize size = this->size();
        if (m_autoWidth)
            size.setWidth(std::min(w, work.width()));
        if (m_autoHeight)
            size.setHeight(std::min(std::max(h, m_minHeight), work.height()));
        resize(size);
        move(centredIn(work, size));
    }
    // The picture fills the form less its one-pixel frame.
    const QSize pictureSize(std::max(1, width() - 2), std::max(1, height() - 2));
    QImage picture(pictureSize, QImage::Format_RGB32);
    picture.fill(ToQColor(m_backColor));
    QPainter p(&picture);
    p.setFont(font());
    p.setPen(m_fontColor);
    const int block = n * (lineHeight + 3) - 3;
    const int top = (picture.height() - block) / 2;
    for (int i = 0; i < n; ++i) {
        const QString &line = m_lines[i];
        const int textWidth = fm.horizontalAdvance(line);
        const int x = (m_centreLines || n == 1) ? (picture.width() - textWidth) / 2 : m_margin;
        const int y = i * lineHeight + top + 3;
        p.drawText(QRect(x, y, textWidth + 1, lineHeight), Qt::AlignLeft | Qt::AlignTop, line);
    }
    p.end();
    m_picture = picture;
    m_image->setPixmap(QPixmap::fromImage(picture));
}

void TfHintForm::SetAppActivate(bool appActivate)
{
    if (appActivate == m_lastActive)
        return;
    m_lastActive = appActivate;
    if (!appActivate) {
        hide();
        return;
    }
    if (m_lines.Count() == 0)
        return;
    const qint64 t = TickCountMs() - m_start;
    if (t - m_showMs > 0) {
        m_showMs = static_cast<int>(t - m_showMs);
        QelShow();
        repaint();
    }
}

void TfHintForm::tick()
{
    if (m_autoActivate) {
        const bool active = ApplicationActive();
        if (active != m_lastActive) {
            SetAppActivate(active);
            return;
        }
    }
    const qint64 t = TickCountMs() - m_start;
    if (t > qint64(m_showMs) + m_hideMs)
        close();
    else if (t > m_showMs)
        setAlpha(
            static_cast<int>(std::nearbyint(double(m_hideMs + m_showMs - t) * 255 / m_hideMs)));
}

bool TfHintForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_image) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            close();
            return true;
        case QEvent::Enter:
            if (m_alpha > 1) {
                m_timer->stop();
                setAlpha(255);
            }
            break;
        case QEvent::Leave:
            if (m_alpha > 1) {
                m_start = TickCountMs();
                m_timer->start();
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
