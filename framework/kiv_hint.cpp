#include "framework/kiv_hint.h"

#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/image_list.h"

#include <QAction>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolButton>

namespace
{

const QColor kTextColor(87, 87, 87);
const QColor kOutline(118, 118, 118);
const QColor kGradientEnd(227, 228, 239);

QFont boldOf(QFont f)
{
    f.setBold(true);
    return f;
}

QSize textSize(const QFont &font, const QString &text)
{
    return QFontMetrics(font).boundingRect(QRect(0, 0, 4096, 4096), Qt::AlignLeft | Qt::AlignTop, text).size();
}

} // namespace

void SplitHintText(const QString &hint, QString &title, QString &description)
{
    const int bar = hint.indexOf(QLatin1Char('|'));
    if (bar < 0) {
        title = hint;
        description.clear();
        return;
    }
    title = hint.left(bar);
    description = hint.mid(bar + 1);
}

TkivHint::TkivHint(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
{
    // Translucent in place of the colour key: only the balloon region is seen.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hideTimer = new TTimer(this);
    m_hideTimer->setInterval(3000);
    m_hideTimer->OnTimer = [this] { HideHint(); };
}

TkivHint::~TkivHint() { m_hideTimer->OnTimer = nullptr; }

int TkivHint::HideAfter() const { return m_hideTimer->Interval(); }

void TkivHint::setHideAfter(int ms) { m_hideTimer->setInterval(ms); }

void TkivHint::SetHintSize(QWidget *control)
{
    m_hintControl = control;
    QString title = Title;
    QString description = Description;
    if (auto *tool = qobject_cast<QToolButton *>(control)) {
        const QAction *action = tool->defaultAction();
        if (action && !action->shortcut().isEmpty())
            title += QStringLiteral(" (") + action->shortcut().toString(QKeySequence::PortableText) +
                     QLatin1Char(')');
    }
    if (OnQelPrepareHint)
        OnQelPrepareHint(control, this, title, description);
    Title = title;
    Description = description;

    int wi = 0, hi = 0;
    if (Images && ImageIndex >= 0 && ImageIndex < Images->Count()) {
        wi = Images->Width() + 4;
        hi = Images->Height() + 4;
    }
    int wt = 0, ht = 0;
    if (!Title.isEmpty()) {
        const QSize s = textSize(boldOf(font()), Title);
        wt = s.width() + 8;
        ht += s.height() + 4;
    }
    if (!Description.isEmpty()) {
        const QSize s = textSize(font(), Description);
        wt = qMax(wt, s.width() + 8);
        ht += s.height() + 4;
    }
    wt += 4;
    ht += 4;
    resize(wi + wt, qMax(hi, ht) + stemHeight());
}

QRect TkivHint::textArea() const
{
    if (Style != bhsBalloon)
        return rect();
    const int h = height() - 10;
    return PopAbove ? QRect(0, 0, width(), h) : QRect(0, 10, width(), h);
}

QPoint TkivHint::StemTip() const
{
    const int x = (width() - 10) / 2;
    if (Style != bhsBalloon)
        return QPoint(x, PopAbove ? height() : 0);
    return PopAbove ? QPoint(x, height() - 1) : QPoint(x, 0);
}

void TkivHint::paintHint(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect area = textArea();
    QPainterPath region;
    region.addRoundedRect(QRectF(area).adjusted(0, 0, -1, -1), 2, 2);
    if (Style == bhsBalloon) {
        const int x = (width() - 10) / 2;
        QPolygonF stem;
        if (PopAbove) {
            const int y = height() - 11; // the strip is the bottom 11 pixels
            stem << QPointF(x, y) << QPointF(x + 10, y) << QPointF(x, y + 10);
        } else {
            stem << QPointF(x, 0) << QPointF(x + 10, 10) << QPointF(x, 10);
        }
        QPainterPath tri;
        tri.addPolygon(stem);
        tri.closeSubpath();
        region = region.united(tri);
    }
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, Qt::white);
    fill.setColorAt(1, kGradientEnd);
    p.fillPath(region, fill);
    p.setPen(QPen(kOutline, 1));
    p.drawPath(region);

    QRect text = area;
    if (Images && ImageIndex >= 0 && ImageIndex < Images->Count()) {
        const QRect imageBox(area.left(), area.top(), Images->Width() + 8, area.height());
        Images->Draw(p, imageBox.left() + (imageBox.width() - Images->Width()) / 2,
                     imageBox.top() + (imageBox.height() - Images->Height()) / 2, ImageIndex);
        text = QRect(imageBox.right() + 1, area.top(), area.width() - Images->Width() - 4, area.height());
    }
    QRect titleArea = text, descArea = text;
    if (!Description.isEmpty())
        titleArea.setHeight(text.height() / 2);
    if (!Title.isEmpty())
        descArea.setTop(text.top() + text.height() / 2);

    p.setPen(kTextColor);
    if (!Title.isEmpty()) {
        p.setFont(boldOf(font()));
        const QSize s = textSize(p.font(), Title);
        const QRect r(titleArea.left() + (titleArea.width() - s.width()) / 2,
                      titleArea.top() + (titleArea.height() - s.height()) / 2, s.width(), s.height());
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop, Title);
    }
    if (!Description.isEmpty()) {
        p.setFont(font());
        const QSize s = textSize(p.font(), Description);
        const QRect r(descArea.left() + (descArea.width() - s.width()) / 2,
                      descArea.top() + (descArea.height() - s.height()) / 2, s.width(), s.height());
        p.drawText(r, Qt::AlignLeft | Qt::TextWordWrap, Description);
    }
}

void TkivHint::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintHint(p);
}

QImage TkivHint::Render()
{
    QImage img(size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    paintHint(p);
    return img;
}

void TkivHint::ShowHint(QWidget *control, const QPoint &cursorGlobal)
{
    if (!control)
        return;
    SplitHintText(control->toolTip(), Title, Description);
    // Sized once to learn the height, then turned below the point when there is no room.
    PopAbove = true;
    SetHintSize(control);
    if (Title.trimmed().isEmpty() && Description.trimmed().isEmpty())
        return;
    const QScreen *screen = control->screen();
    QPoint pt = cursorGlobal;
    if (qobject_cast<QToolButton *>(control)) {
        const QPoint topMid = control->mapToGlobal(QPoint(control->width() / 2, 0));
        pt = topMid;
    }
    if (screen && pt.y() - height() < screen->availableGeometry().top()) {
        PopAbove = false;
        if (qobject_cast<QToolButton *>(control))
            pt = control->mapToGlobal(QPoint(control->width() / 2, control->height()));
    }
    if (OnQelShowHint)
        OnQelShowHint(control, this, pt);
    const QPoint tip = StemTip();
    move(pt.x() - tip.x(), PopAbove ? pt.y() - height() : pt.y());
    show();
    raise();
    update();
    m_hideTimer->stop();
    if (m_hideTimer->Interval() > 0)
        m_hideTimer->start();
}

void TkivHint::HideHint()
{
    m_hideTimer->stop();
    hide();
}
