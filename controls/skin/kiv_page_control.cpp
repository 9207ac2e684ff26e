#include "controls/skin/kiv_page_control.h"

#include "controls/skin/panel.h"
#include "controls/skin/rgn_button.h"
#include "controls/skin/skin_data.h"
#include "core/ui/canvas_draw.h"
#include "platform/vcl/widgets/image_list.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

// ---- tab control -------------------------------------------------------------------------

TkivTabControl::TkivTabControl(QWidget *parent)
    : TQelCustomTabControl(parent), m_skinStyle(new TkivSkinStyle(this)), m_tabColor(Color())
{
    setOwnerDraw(true);
    setMouseTracking(true);
}

void TkivTabControl::setTabs(const QStringList &tabs)
{
    m_tabs = tabs;
    if (m_tabIndex >= TabCount())
        m_tabIndex = TabCount() - 1;
    if (m_tabIndex < 0 && TabCount() > 0)
        m_tabIndex = 0;
    update();
}

void TkivTabControl::AddTab(const QString &caption)
{
    setTabs(m_tabs + QStringList{caption});
}

void TkivTabControl::setQelkivTab(bool on)
{
    m_kivTab = on;
    update();
}

void TkivTabControl::setQelkivTabStyle(TDeTabStyle style)
{
    m_tabStyle = style;
    update();
}

void TkivTabControl::setQelTabColor(TColor c)
{
    m_tabColor = c;
    update();
}

void TkivTabControl::SetTabIndex(int index)
{
    if (index < 0 || index >= TabCount())
        return;
    bool cancel = false;
    if (OnQelBeforeChange)
        OnQelBeforeChange(this, cancel);
    if (cancel)
        return;
    const int before = TabIndex();
    setTabIndex(index);
    if (TabIndex() != before)
        Change();
}

int TkivTabControl::TabSpacing() const
{
    return Style() == tsTabs ? EffectiveTabHeight() / 2 : 4;
}

TTabGeometry TkivTabControl::Geometry() const
{
    // The page control's rules with no blanks, no close pictures and no page border.
    TTabGeometry g;
    g.style = m_tabStyle;
    g.tabHeight = EffectiveTabHeight();
    g.pageBorder = false;
    g.spacing = TabSpacing();
    for (int i = 0; i < TabCount(); ++i) {
        const QRect r = TabRect(i);
        g.plainRects.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
        g.hasState.push_back(false);
    }
    return g;
}

TTabRect TkivTabControl::TabRectEx(int index) const
{
    if (!m_kivTab) {
        const QRect r = TabRect(index);
        if (r.isNull())
            return {};
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    return DeTabGeometry::TabRectEx(Geometry(), index);
}

int TkivTabControl::IndexOfTabAtEx(int x, int y) const
{
    if (!m_kivTab)
        return IndexOfTabAt(x, y);
    const TTabGeometry g = Geometry();
    for (int i = 0; i < TabCount(); ++i)
        if (DeTabGeometry::TabRectEx(g, i).Contains(QPoint(x, y)))
            return i;
    return -1;
}

void TkivTabControl::setCursorIndex(int index)
{
    if (index == m_cursorIndex)
        return;
    m_cursorIndex = index;
    update();
}

void TkivTabControl::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        const int index = IndexOfTabAtEx(pos.x(), pos.y());
        if (m_hookChange) {
            SetTabIndex(index);
        } else if (index >= 0 && index != TabIndex() && CanChange()) {
            setTabIndex(index);
            Change();
        }
    }
    TQelCustomTabControl::mousePressEvent(event);
}

void TkivTabControl::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    setCursorIndex(IndexOfTabAtEx(pos.x(), pos.y()));
    TQelCustomTabControl::mouseMoveEvent(event);
}

void TkivTabControl::leaveEvent(QEvent *event)
{
    setCursorIndex(-1);
    TQelCustomTabControl::leaveEvent(event);
}

void TkivTabControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ToQColor(Color()));
    if (!m_kivTab) {
        for (int i = 0; i < TabCount(); ++i)
            drawPlainTab(p, i);
        return;
    }
    for (int i = 0; i < TabCount(); ++i)
        if (i != TabIndex())
            paintTab(p, i);
    if (TabIndex() >= 0)
        paintTab(p, TabIndex());
    const int lineY = TabCount() > 0 ? TabRectEx(0).Bottom - 1 : EffectiveTabHeight() + 3;
    p.setPen(ToQColor(clBtnShadow));
    p.drawLine(0, lineY, width() - 1, lineY);
    p.setPen(ToQColor(clWindow));
    p.drawLine(0, lineY + 1, width() - 1, lineY + 1);
}

void TkivTabControl::paintTab(QPainter &p, int index)
{
    const bool active = index == TabIndex();
    const int a = TabSpacing();
    const TTabRect t = TabRectEx(index);
    QRect r = t.toQRect();
    const QColor shadow = ToQColor(clBtnShadow);
    p.save();
    switch (m_tabStyle) {
    case stsDefault:
        drawTabContent(p, index, active, r);
        DrawSlantedTabFrame(p, {m_tabStyle, t, a, EffectiveTabHeight(), active, index == 0,
                                index == TabCount() - 1, ToQColor(m_tabColor)});
        break;
    case stsButton:
    case stsFlatButton:
        if (m_tabStyle == stsButton || active) {
            QStyleOptionButton option;
            option.initFrom(this);
            option.rect = r;
            option.state |= active ? QStyle::State_Sunken | QStyle::State_On : QStyle::State_Raised;
            style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &p, this);
        }
        drawTabContent(p, index, active, r.adjusted(1, 1, -1, -1));
        if (m_tabStyle == stsFlatButton) {
            p.setPen(shadow);
            p.drawLine(t.Right + a / 2, t.Top + 2, t.Right + a / 2, t.Bottom - 2);
        }
        break;
    case stsStandard:
        drawTabContent(p, index, active, r);
        p.setPen(shadow);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, active ? -1 : 0, -1, -1));
        break;
    case stsSingle:
        drawTabContent(p, index, active, r);
        DrawSlantedTabFrame(p, {m_tabStyle, t, a, EffectiveTabHeight(), active, index == 0,
                                index == TabCount() - 1, ToQColor(Color())});
        break;
    }
    p.restore();
}

void TkivTabControl::drawTabContent(QPainter &p, int index, bool active, const QRect &rect)
{
    const int a = TabSpacing();
    QRect back = rect;
    if (m_tabStyle == stsDefault)
        back.adjust(-a, 0, a, 0);
    else if (m_tabStyle == stsSingle)
        back.adjust(0, 0, a, 0);
    if (active && m_tabStyle != stsButton && m_tabStyle != stsFlatButton)
        DrawGradient(p, back, clWhite, true, m_tabColor);
    else if (!active && m_tabStyle != stsButton)
        DrawGradient(p, back, Color(), true, m_tabColor);
    const int imagesWidth = Images() ? Images()->Width() : 0;
    const bool low = m_tabStyle == stsDefault || m_tabStyle == stsStandard ||
                     m_tabStyle == stsSingle;
    QRect textRect = rect.adjusted(imagesWidth, low ? 4 : 2, 0, 0);
    int flags = Qt::AlignCenter | Qt::TextSingleLine;
    p.setFont(font());
    p.setPen(index == m_cursorIndex ? ToQColor(clBlue) : palette().color(QPalette::WindowText));
    if (OnQelDrawTabText)
        OnQelDrawTabText(this, p, index, textRect, flags);
    p.drawText(textRect, flags, TabText(index));
    if (Images() && index < Images()->Count())
        Images()->Draw(p, rect.left() + 4, rect.top() + 2, index);
}

void TkivTabControl::drawPlainTab(QPainter &p, int index)
{
    const QRect r = TabRect(index);
    const bool active = index == TabIndex();
    if (active)
        DrawGradient(p, r, clWhite, true, Color());
    else
        p.fillRect(r, ToQColor(Color()));
    p.setPen(ToQColor(clBtnShadow));
    p.drawRect(r.adjusted(0, 0, -1, 0));
    const int imagesWidth = Images() ? Images()->Width() : 0;
    p.setFont(font());
    p.setPen(active ? ToQColor(clBlue) : palette().color(QPalette::WindowText));
    p.drawText(r.adjusted(imagesWidth, 0, 0, 0), Qt::AlignCenter | Qt::TextSingleLine,
               TabText(index));
    if (Images() && index < Images()->Count())
        Images()->Draw(p, r.left() + 4, r.top() + 2, index);
}

// ---- sheet -------------------------------------------------------------------------------

TkivPageControl *TkivTabSheet::QelPageControl() const
{
    return qobject_cast<TkivPageControl *>(TDeTabSheet::QelPageControl.data());
}

void TkivTabSheet::CloseTab()
{
    TDeTabSheet::CloseTab(false);
}

// ---- page control ------------------------------------------------------------------------

TkivPageControl::TkivPageControl(QWidget *parent)
    : TDePageControl(parent), m_tabColor(Color()), m_closeButton(new TkivRGNButton(this))
{
    setQelkivTab(false);
    setQelkivTabStyle(stsDefault);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setToolTip(QStringLiteral("&Close"));
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->hide();
    m_closeButton->installEventFilter(this);
    connect(m_closeButton, &QPushButton::pressed, this, [this] { setButtonPicture(0); });
    connect(m_closeButton, &QPushButton::released, this, [this] { setButtonPicture(1); });
    connect(m_closeButton, &QPushButton::clicked, this,
            [this] { ClosePage(m_closeButton->Tag, false); });
}

void TkivPageControl::setQelTabColor(TColor c)
{
    m_tabColor = c;
    update();
}

TTabGeometry TkivPageControl::Geometry() const
{
    TTabGeometry g = TDePageControl::Geometry();
    g.singleStandardKeepsBlank = true;
    return g;
}

TkivTabSheet *TkivPageControl::AddForm(QWidget *form)
{
    if (!form)
        return nullptr;
    if (PageCount() >= QelMaxPageCount() ||
        (QelCaptionUnique() && GetTabSheet(form->windowTitle()))) {
        // The base frees the form and raises the limit or brings the open page forward.
        TDePageControl::AddForm(form, nullptr);
        return nullptr;
    }
    auto *sheet = new TkivTabSheet(this);
    sheet->setCaption(sheetCaption(form->windowTitle()));
    sheet->setPageControl(this);
    HostForm(form, sheet);
    return sheet;
}

void TkivPageControl::ClosePage(int index, bool syncClose)
{
    m_closeButton->hide();
    if (index < QelLockTabCount() || index > TabCount() - 1)
        return;
    TQelTabSheet *page = PageFromTabIndex(index);
    if (auto *sheet = qobject_cast<TkivTabSheet *>(page)) {
        sheet->TDeTabSheet::CloseTab(syncClose);
    } else if (page && OnQelTabSheetClose) {
        // A page the control did not make is the owner's to close.
        bool def = true;
        OnQelTabSheetClose(this, index, def);
    }
}

void TkivPageControl::CloseAllPage(bool syncClose)
{
    SetPageIndex(0);
    for (int i = PageCount() - 1; i >= QelLockTabCount(); --i)
        ClosePage(i, syncClose);
    if (!ActivePage())
        m_closeButton->hide();
}

void TkivPageControl::setButtonPicture(int state)
{
    m_closeButton->setQelSkinData(QelSkinData());
    m_closeButton->setQelRgnEnableImage(QelCloseName() + QString::number(state));
}

void TkivPageControl::placeCloseButton(const QPoint &pos)
{
    const int index = IndexOfTabAtEx(pos.x(), pos.y());
    QWidget *host = parentWidget();
    if (index < 0 || index < QelLockTabCount() || !host) {
        m_closeButton->hide();
        return;
    }
    if (m_closeButton->QelRgnEnableImage().isEmpty())
        setButtonPicture(2);
    const TTabRect tab = TabRectEx(index);
    const int x = tab.Right - m_closeButton->width() - 4;
    int y = (EffectiveTabHeight() - m_closeButton->height()) / 2 + 1;
    if (QelkivTabStyle() == stsDefault || QelkivTabStyle() == stsStandard ||
        QelkivTabStyle() == stsSingle)
        y += 2;
    if (m_closeButton->parentWidget() != host) {
        m_closeButton->setParent(host);
        m_closeButton->installEventFilter(this);
    }
    m_closeButton->move(mapTo(host, QPoint(x, y)));
    m_closeButton->Tag = index;
    m_closeButton->show();
    m_closeButton->raise();
}

void TkivPageControl::mouseMoveEvent(QMouseEvent *event)
{
    TDePageControl::mouseMoveEvent(event);
    if (!IsOwnDrawn())
        placeCloseButton(event->position().toPoint());
}

void TkivPageControl::leaveEvent(QEvent *event)
{
    TDePageControl::leaveEvent(event);
    if (!m_closeButton->rect().contains(m_closeButton->mapFromGlobal(QCursor::pos())))
        m_closeButton->hide();
}

bool TkivPageControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_closeButton) {
        if (event->type() == QEvent::Enter)
            setButtonPicture(1);
        else if (event->type() == QEvent::Leave)
            setButtonPicture(2);
    }
    return TDePageControl::eventFilter(watched, event);
}
