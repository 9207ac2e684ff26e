/*
 * TqelDPLabel is a label whose colour lives in its palette and in m_current, with an optional
 * hover colour and a click callback that carries a value. TQelDisplayPanel parses a description
 * string into absolutely positioned labels (IT 0) or plain widgets (IT 1), offset by FStartPoint.
 * A missing position or size is taken from the previous item. Label clicks go to the panel's
 * OnQelCellCick. Each AnalyStr call replaces all items, and an optional picture is stretched over
 * the whole panel.
 */
#include "client/display_panel.h"

#include "core/text/color_text.h"
#include "core/text/qel_resolve.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QMouseEvent>
#include <QPainter>

// ---- TqelDPLabel ----

TqelDPLabel::TqelDPLabel(QWidget *parent) : QLabel(parent)
{
    setTextColor(clBlack);
}

void TqelDPLabel::setTextColor(TColor c)
{
    m_current = c;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, ToQColor(c));
    setPalette(pal);
}

void TqelDPLabel::SetSelectCole(const QString &sColor)
{
    // The normal colour is whatever is current at call time. An unparsable colour falls back to
    // it, and equal colours leave hover off.
    FFontColor = m_current;
    FSelectFontColor = StrToColorDef(sColor, FFontColor);
    m_hover = FSelectFontColor != FFontColor;
}

void TqelDPLabel::SetQelCellCick(const TQelCellCick &onCick, const QString &sCickValue)
{
    FsCickValue = sCickValue;
    FOnQelCellCick = onCick;
}

void TqelDPLabel::enterEvent(QEnterEvent *e)
{
    QLabel::enterEvent(e);
    if (!m_hover)
        return;
    setCursor(Qt::PointingHandCursor);
    setTextColor(FSelectFontColor);
}

void TqelDPLabel::leaveEvent(QEvent *e)
{
    QLabel::leaveEvent(e);
    if (m_hover)
        setTextColor(FFontColor);
}

void TqelDPLabel::mouseReleaseEvent(QMouseEvent *e)
{
    QLabel::mouseReleaseEvent(e);
    // Fires only on a left release still inside the label, and only when both a value and a
    // callback exist.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) &&
        !FsCickValue.isEmpty() && FOnQelCellCick)
        FOnQelCellCick(this, FsCickValue);
}

// ---- TQelDisplayPanel ----

TQelDisplayPanel::TQelDisplayPanel(QWidget *parent) : QFrame(parent)
{
    setWindowTitle(QStringLiteral(" "));
    setFrameShape(QFrame::NoFrame);
}

void TQelDisplayPanel::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void TQelDisplayPanel::clearItems()
{
    // The items are children of the panel and are deleted directly here.
    for (QWidget *w : FItemList)
        delete w;
    FItemList.clear();
}

void TQelDisplayPanel::AnalyStr(const QString &AStr)
{
    clearItems();
    TQelResolve r;
    r.init(AStr);
    while (r.next()) {
        // IT defaults to 0 (label). Other types are skipped entirely and never become the previous
        // item.
        const int type = r.getValue(QStringLiteral("IT"), QStringLiteral("0")).trimmed().toInt();
        QWidget *item = nullptr;
        TqelDPLabel *label = nullptr;
        if (type == 0) {
            label = new TqelDPLabel(this);
            label->setWordWrap(false);
            label->setText(r.getValue(QStringLiteral("SC")));
            item = label;
        } else if (type == 1) {
            item = new QWidget(this);
        } else {
            continue;
        }
        const QString name = r.getValue(QStringLiteral("SN"));
        if (!name.isEmpty())
            item->setObjectName(name);
        item->setToolTip(r.getValue(QStringLiteral("SH")));
        auto num = [&r](const char *key) {
            return r.getValue(QString::fromLatin1(key), QStringLiteral("0")).trimmed().toInt();
        };
        // left already includes the offset, so with L=10, start x=5 and R=110, left is 15 and
        // width is 95.
        int left = num("L") + FStartPoint.x();
        int top = num("T") + FStartPoint.y();
        int width = num("W");
        if (width < 2)
            width = num("R") - left;
        int height = num("H");
        if (height < 2)
            height = num("B") - top;
        if (!FItemList.empty()) {
            const QRect prev = FItemList.back()->geometry();
            if (left <= FStartPoint.x())
                left = prev.x() + prev.width();
            if (top <= FStartPoint.y())
                top = prev.y() + prev.height();
            if (width <= 0)
                width = prev.width();
            if (height <= 0)
                height = prev.height();
        }
        item->setGeometry(left, top, qMax(width, 0), qMax(height, 0));

        QFont font = this->font();
        // Labels start from their current colour (black from the constructor). FC overrides it
        // only when it parses.
        TColor color = label ? label->CurrentColor() : clBlack;
        if (const int fs = num("FS"); fs > 0)
            font.setPointSize(fs);
        const QString fc = r.getValue(QStringLiteral("FC"));
        if (!fc.isEmpty())
            color = StrToColorDef(fc, color);
        // Anything but exactly "1" clears bold and underline, even if the panel font has them.
        font.setBold(r.getValue(QStringLiteral("FB")).trimmed() == QLatin1String("1"));
        font.setUnderline(r.getValue(QStringLiteral("FU")).trimmed() == QLatin1String("1"));
        item->setFont(font);
        if (label) {
            label->setTextColor(color);
            // Called after setTextColor so that FC becomes the normal colour the hover colour is
            // compared against.
            label->SetSelectCole(r.getValue(QStringLiteral("FSC")));
            label->SetQelCellCick(
                [this](QObject *s, const QString &v) {
                    if (OnQelCellCick)
                        OnQelCellCick(s, v);
                },
                r.getValue(QStringLiteral("OC")));
        }
        item->show();
        FItemList.push_back(item);
    }
    update();
}

void TQelDisplayPanel::paintEvent(QPaintEvent *e)
{
    QFrame::paintEvent(e);
    if (m_picture.isNull())
        return;
    QPainter p(this);
    // Stretched to the full rectangle. The items are child widgets and paint over it.
    p.drawImage(rect(), m_picture);
}
