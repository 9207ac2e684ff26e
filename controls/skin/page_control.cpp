/*
 * Hosts forms in owner-drawn tabs, each form on its own sheet, and closes them from the keyboard,
 * the mouse or by call. AddForm and HostForm make the sheet, reparent the form into it and select
 * it; TDeTabSheet watches its form's destroyed signal, so a form that goes by any path takes its
 * sheet with it on a later turn of the event loop. Tab rectangles come from the pure functions in
 * DeTabGeometry, fed by the TTabGeometry snapshot that Geometry() builds from the plain tab
 * rectangles, so hit testing and painting use the same numbers. trackMouse records the hovered
 * tab, the hovered close picture and the mouse position; GetCloseImageState reads them to choose
 * which close picture to draw and whether a release closes the tab.
 */
#include "controls/skin/page_control.h"

#include "controls/skin/form_bar.h"
#include "controls/skin/skin_data.h"
#include "core/system/system_functions.h"
#include "platform/vcl/widgets/image_list.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyleOptionButton>
#include <cmath>

namespace
{
// The message every EPageLimit carries; both AddForm overloads throw it once the page count
// reaches the maximum.
const char *const kPageLimitMessage = "超过最大标签页数，请关闭部分不用的标签页！";

// Frees the sheet; from inside the form's destruction or the sheet's own event handling the
// object is freed once control returns to the event loop.
void freeTabSheet(TQelTabSheet *sheet, bool later)
{
    if (!sheet)
        return;
    // A TDeTabSheet keeps its own pointer to its control, which is preferred; any other sheet
    // falls back to PageControl().
    TQelPageControl *control = nullptr;
    if (auto *de = qobject_cast<TDeTabSheet *>(sheet))
        control = de->QelPageControl;
    if (!control)
        control = sheet->PageControl();
    // A new tab is chosen only when the freed sheet is the current one: the tab to its right, or
    // the one to its left when it is the last. With 3 tabs and tab 2 current, next is 1; with one
    // tab, next is -1.
    if (control && control->TabIndex() >= 0 && sheet->TabIndex() == control->TabIndex()) {
        const int tab = sheet->TabIndex();
        const int count = control->TabCount();
        const int next = tab < count - 1 ? tab + 1 : count - 2;
        // A TDePageControl goes through SetPageIndex, so Change fires when the index really moves.
        if (auto *de = qobject_cast<TDePageControl *>(control)) {
            if (next >= 0)
                de->SetPageIndex(next);
        } else if (next >= 0) {
            control->setTabIndex(next);
        }
        // The only tab: nothing is left to select.
        if (next < 0)
            control->setActivePage(nullptr);
    }
    // The form leaves the sheet before the sheet is deleted, so Qt does not delete it as one of
    // the sheet's children.
    if (QWidget *form = sheet->QelForm()) {
        form->hide();
        form->setParent(nullptr);
    }
    sheet->hide();
    sheet->setPageControl(nullptr);
    // With later set, the sheet is freed from the event loop, for callers running inside the
    // sheet's own event or its form's destroyed signal, where deleting it at once would free code
    // still on the stack.
    if (later)
        sheet->deleteLater();
    else
        delete sheet;
    // Change runs after the sheet is gone, so the control repaints without it.
    if (control)
        control->Change();
}

// A run of n spaces; zero or a negative n gives an empty string.
QString blanks(int n)
{
    return QString(qMax(0, n), QLatin1Char(' '));
}

} // namespace

EPageLimit::EPageLimit() : std::runtime_error(kPageLimitMessage) {}

QString EPageLimit::Message() const
{
    // The message was stored as UTF-8 bytes and is decoded the same way.
    return QString::fromUtf8(what());
}

// ---- geometry ----------------------------------------------------------------------------

namespace DeTabGeometry
{

// The gap between tabs for each style. With tabHeight 24: default 12, both button styles 4,
// standard 0, single 26.
int TabSpacing(TDeTabStyle style, int tabHeight)
{
    switch (style) {
    case stsDefault:
        return tabHeight / 2;
    case stsButton:
    case stsFlatButton:
        return 4;
    case stsStandard:
        return 0;
    case stsSingle:
        return tabHeight + 2;
    }
    return 0;
}

int Spacing(const TTabGeometry &g)
{
    // A negative spacing in the snapshot means the style's default gap.
    return g.spacing >= 0 ? g.spacing : TabSpacing(g.style, g.tabHeight);
}

// The extra shift built up by the n tabs before tab n: each adds the gap less the width of two
// blanks, plus pictureHeight + 2 when it shows a close picture. Gap 12, blank width 8, picture
// height 20, states true then false: TabOffset(g, 2) = (12 - 8 + 22) + (12 - 8) = 30.
int TabOffset(const TTabGeometry &g, int n)
{
    const int spacing = Spacing(g);
    int offset = 0;
    // Bounded by hasState, so a count beyond the recorded tabs stops at the last one.
    for (int i = 0; i < n && i < static_cast<int>(g.hasState.size()); ++i)
        offset += spacing - g.blankWidth + (g.hasState[i] ? g.pictureHeight + 2 : 0);
    return offset;
}

// Turns the plain tab rectangle into the drawn one. Example, default style, plain 0..60, gap 12,
// offset 0, close picture, tabHeight 24, blank width 8, page border: Left 0 + 12 - 1 = 11, Right
// 60 + 12 + 26 - 8 - 1 = 89.
TTabRect TabRectEx(const TTabGeometry &g, int index)
{
    // An index outside the recorded tabs yields a default rectangle.
    if (index < 0 || index >= static_cast<int>(g.plainRects.size()))
        return {};
    TTabRect r = g.plainRects[index];
    const int spacing = Spacing(g);
    const bool image = index < static_cast<int>(g.hasState.size()) && g.hasState[index];
    const int offset = TabOffset(g, index);
    // Default tabs move right by gap and offset; button tabs keep their left edge shifted by
    // offset and grow by one gap; standard tabs only get the blank width back; single tabs grow by
    // 4. A close picture widens all but standard by tabHeight + 2.
    switch (g.style) {
    case stsDefault:
        r.Left += spacing + offset;
        r.Right += spacing + offset;
        if (image)
            r.Right += g.tabHeight + 2;
        r.Bottom += 2;
        break;
    case stsButton:
    case stsFlatButton:
        r.Left += offset;
        if (image)
            r.Right += g.tabHeight + 2;
        r.Right += spacing + offset;
        break;
    case stsStandard:
        r.Right += g.blankWidth;
        r.Bottom += 2;
        break;
    case stsSingle:
        r.Left += offset;
        if (image)
            r.Right += g.tabHeight + 2;
        r.Right += offset + 4;
        r.Bottom += 2;
        break;
    }
    // The two trailing blanks of the caption are cut from the right edge; for standard style this
    // cancels the earlier addition, except when singleStandardKeepsBlank is set and exactly one
    // tab is shown.
    if (!(g.singleStandardKeepsBlank && g.style == stsStandard && g.plainRects.size() == 1))
        r.Right -= g.blankWidth;
    // Everything shifts left by 1 with a page border and by 2 without.
    const int shift = g.pageBorder ? 1 : 2;
    r.Left -= shift;
    r.Right -= shift;
    return r;
}

// The close picture takes the right pictureHeight pixels of the tab, then is inset on all sides by
// half the difference of height and width. Height 22, width 16: inset 3, so a 22-wide square at
// the right end becomes 16 wide, and the tab's top and bottom move in by 3.
TTabRect GetImageRect(const TTabGeometry &g, int index)
{
    TTabRect r = TabRectEx(g, index);
    // Button styles first step inside their one-pixel frame.
    if (g.style == stsButton || g.style == stsFlatButton)
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    r.Left = r.Right - g.pictureHeight;
    const int d = (g.pictureHeight - g.pictureWidth) / 2;
    return {r.Left + d, r.Top + d, r.Right - d, r.Bottom - d};
}

// Span from the left of the first tab to the right of tab toIndex - 1, plus one gap; toIndex of
// zero or less measures all tabs.
int CaclWidth(const TTabGeometry &g, int toIndex)
{
    if (toIndex <= 0)
        toIndex = static_cast<int>(g.plainRects.size());
    return TabRectEx(g, toIndex - 1).Right - TabRectEx(g, 0).Left + Spacing(g);
}

} // namespace DeTabGeometry

// Only default and single styles get a slanted frame; the others return at once. Default tabs
// slant out by the gap on both sides; single tabs keep a straight left edge and slant only on the
// right.
void DrawSlantedTabFrame(QPainter &p, const TSlantedTab &t)
{
    if (t.style != stsDefault && t.style != stsSingle)
        return;
    const TTabRect &r = t.rect;
    const int a = t.gap;
    const QColor shadow = ToQColor(clBtnShadow);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    if (t.style == stsDefault) {
        // The active tab fills its slanted corners with its fill colour so it covers the
        // neighbours' edges; paintEvent paints it last.
        if (t.active) {
            p.setPen(Qt::NoPen);
            p.setBrush(t.fill);
            p.drawPolygon(QPolygon(
                {QPoint(r.Left - a, r.Top), QPoint(r.Left, r.Top), QPoint(r.Left - a, r.Bottom)}));
            p.drawPolygon(QPolygon({QPoint(r.Right, r.Top), QPoint(r.Right + a, r.Top),
                                    QPoint(r.Right + a, r.Bottom)}));
        }
        p.setPen(shadow);
        // Each tab but the first draws a short divider down its left slant; the active tab, unless
        // last, also draws the one on its right, because it is painted over its neighbour.
        if (!t.first)
            p.drawLine(r.Left - a, r.Top + 1, r.Left - a / 2, r.Bottom - t.tabHeight / 2);
        if (t.active && !t.last)
            p.drawLine(r.Right + a, r.Top + 1, r.Right + a / 2, r.Bottom - t.tabHeight / 2);
    } else if (t.active) {
        p.setPen(Qt::NoPen);
        p.setBrush(t.fill);
        p.drawPolygon(QPolygon({QPoint(r.Right, r.Top), QPoint(r.Right + a, r.Top),
                                QPoint(r.Right + a, r.Bottom - 4)}));
        if (!t.last) {
            p.setPen(shadow);
            p.drawLine(r.Right + a - 4, r.Top + 1, r.Right + a - 4, r.Bottom - 4);
            p.drawLine(r.Right + a - 4, r.Top + 1, r.Right + a + 1, r.Top + 1);
        }
    }
    // The outline uses the highlight colour on the active tab and the shadow colour elsewhere.
    p.setPen(t.active ? ToQColor(clHighlight) : shadow);
    if (t.style == stsDefault)
        p.drawLine(r.Left, r.Top, r.Left - a, r.Bottom);
    else
        p.drawLine(r.Left, r.Top, r.Left, r.Bottom);
    p.drawLine(r.Left, r.Top, r.Right, r.Top);
    p.drawLine(r.Right, r.Top, r.Right + a, r.Bottom);
    p.restore();
}

// ---- sheet -------------------------------------------------------------------------------

TDeTabSheet::TDeTabSheet(QWidget *parent) : TQelTabSheet(parent) {}

TDeTabSheet::~TDeTabSheet()
{
    // The hosted form dies with the sheet here; it must not free the sheet a second time.
    if (m_form)
        disconnect(m_form, &QObject::destroyed, this, nullptr);
}

void TDeTabSheet::setQelForm(QWidget *form)
{
    // The connection to the previous form is cut so that form's later destruction does not free
    // this sheet.
    if (m_form)
        disconnect(m_form, &QObject::destroyed, this, nullptr);
    TQelTabSheet::setQelForm(form);
    if (form) {
        // However the form goes (its close, a module deleting it, an error path), the sheet
        // must not outlive it with a dangling form.
        // A widget reports its destruction while still alive: forget it before anything
        // touches it.
        connect(form, &QObject::destroyed, this, [this] {
            m_form = nullptr;
            // The sheet is freed on a later turn of the event loop, since the signal is emitted
            // from inside the form's destruction.
            freeTabSheet(this, true);
        });
    }
}

void FreeTabSheet(TQelTabSheet *sheet)
{
    // Deletes the sheet at once, so it must not be called from within the sheet's own event
    // handling.
    freeTabSheet(sheet, false);
}

void TDeTabSheet::CloseTab(bool syncClose)
{
    // Guarded, so a control that is deleted during the handler or the close is not touched
    // afterwards.
    QPointer<TDePageControl> control = QelPageControl;
    bool def = true;
    // The handler can keep the tab open by clearing def.
    if (control && control->OnQelTabSheetClose)
        control->OnQelTabSheetClose(control, TabIndex(), def);
    if (!def)
        return;
    // Closing the form deletes it (HostForm sets WA_DeleteOnClose), and its destroyed signal then
    // frees the sheet; a sheet without a form is freed here directly.
    if (QWidget *form = QelForm()) {
        // syncClose closes now; otherwise the close is queued and runs after the current event
        // returns.
        if (syncClose)
            form->close();
        else
            QMetaObject::invokeMethod(form, "close", Qt::QueuedConnection);
    } else {
        FreeTabSheet(this);
    }
    if (control)
        control->Change();
}

bool TDeTabSheet::event(QEvent *event)
{
    // A free request with LParam 0 frees the sheet later and counts as handled; any other LParam
    // is refused and reported as unhandled.
    if (event->type() == FreeSheetEventType) {
        if (static_cast<FreeSheetEvent *>(event)->LParam != 0)
            return false;
        event->accept();
        freeTabSheet(this, true);
        return true;
    }
    return TQelTabSheet::event(event);
}

// ---- control -----------------------------------------------------------------------------

TDePageControl::TDePageControl(QWidget *parent) : TQelPageControl(parent)
{
    // Owner drawing turns on the DeTabGeometry layout; mouse tracking lets hover states change
    // without a pressed button; both close picture width and height are read once here.
    setOwnerDraw(true);
    setMouseTracking(true);
    loadPictureSize(false);
}

// kiv tabs get the trimmed caption plus two blanks; other captions are padded with spaces wide
// enough for the close picture. Tab height 26 and space width 4: ceil(20 / 4) = 5 blanks.
QString TDePageControl::sheetCaption(const QString &caption) const
{
    if (m_kivTab)
        return caption.trimmed() + QStringLiteral("  ");
    // Room for the close picture in blanks.
    const int blank = qMax(1, fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    return caption + blanks(static_cast<int>(
                         std::ceil((EffectiveTabHeight() - 6) / static_cast<double>(blank))));
}

TDeTabSheet *TDePageControl::AddForm(QWidget *form, TDeTabSheet *sheet)
{
    if (!form)
        return nullptr;
    // At the limit the form is deleted before the throw, so the caller must not use it afterwards.
    if (PageCount() >= m_maxPageCount) {
        delete form;
        throw EPageLimit();
    }
    // With unique captions, a form whose title matches an open tab is deleted, that tab is shown
    // if visible, and nullptr is answered.
    if (m_captionUnique) {
        if (TQelTabSheet *open = GetTabSheet(form->windowTitle())) {
            delete form;
            if (open->TabVisible())
                SetPageIndex(open->TabIndex());
            return nullptr;
        }
    }
    // A caller-supplied sheet keeps its caption and control as given.
    if (!sheet) {
        sheet = new TDeTabSheet(this);
        sheet->setCaption(sheetCaption(form->windowTitle()));
        sheet->setPageControl(this);
    }
    return HostForm(form, sheet);
}

TDeTabSheet *TDePageControl::HostForm(QWidget *form, TDeTabSheet *sheet)
{
    sheet->setQelForm(form);
    if (Images()) {
        // The form's icon is added to the image list once, scaled to the list's size; a sheet
        // still without an image gets index 0.
        if (!form->windowIcon().isNull() && sheet->ImageIndex() < 0) {
            const QImage icon =
                form->windowIcon().pixmap(Images()->Width(), Images()->Height()).toImage();
            const int at = Images()->Add(icon.scaled(Images()->Width(), Images()->Height()));
            sheet->setImageIndex(at);
        }
        if (sheet->ImageIndex() < 0)
            sheet->setImageIndex(0);
    }
    // A form in a tab wears no caption bar of its own.
    if (auto *bar = form->findChild<TkivFormBar *>())
        bar->setQelActive(false);
    form->setParent(sheet, Qt::Widget);
    form->setProperty("AutoScroll", m_autoScroll);
    form->setContentsMargins(0, 0, 0, 0);
    // Closing the form now deletes it, which is what frees its sheet through the connection
    // setQelForm made.
    form->setAttribute(Qt::WA_DeleteOnClose, true);
    form->setGeometry(0, 0, sheet->width(), sheet->height());
    // Selects the new tab.
    setTabIndex(sheet->TabIndex());
    form->show();
    // Set here so CloseTab and freeTabSheet reach this control through the sheet.
    sheet->QelPageControl = this;
    sheet->setGeometry(AdjustClientRect());
    return sheet;
}

TDeTabSheet *TDePageControl::AddForm(const QString &caption)
{
    // A sheet without a form; at the limit it throws, and a duplicate caption answers nullptr
    // without selecting the existing tab.
    if (PageCount() >= m_maxPageCount)
        throw EPageLimit();
    if (m_captionUnique && GetTabSheet(caption))
        return nullptr;
    auto *sheet = new TDeTabSheet(this);
    sheet->setCaption(sheetCaption(caption));
    sheet->setPageControl(this);
    if (Images())
        sheet->setImageIndex(0);
    sheet->QelPageControl = this;
    return sheet;
}

TQelTabSheet *TDePageControl::GetTabSheet(const QString &caption) const
{
    // Both sides are trimmed and compared case-sensitively, so the blank padding from sheetCaption
    // does not matter.
    const QString wanted = caption.trimmed();
    for (int i = 0; i < PageCount(); ++i)
        if (Pages(i)->Caption().trimmed() == wanted)
            return Pages(i);
    return nullptr;
}

void TDePageControl::SetPageIndex(int index)
{
    // Out-of-range indexes are ignored; Change fires only when the current tab really changed.
    if (index < 0 || index >= TabCount())
        return;
    const int before = TabIndex();
    setTabIndex(index);
    if (TabIndex() != before)
        Change();
}

void TDePageControl::ClosePage(int index, bool syncClose)
{
    // Locked tabs, those below the lock count, and indexes past the last tab are never closed.
    if (index < m_lockTabCount || index > TabCount() - 1)
        return;
    if (auto *sheet = qobject_cast<TDeTabSheet *>(PageFromTabIndex(index)))
        sheet->CloseTab(syncClose);
}

void TDePageControl::ClosePage(const QString &caption, bool syncClose)
{
    for (int i = 0; i < PageCount(); ++i) {
        // The first page whose trimmed caption matches, ignoring case, is closed; the argument
        // itself is not trimmed.
        if (Pages(i)->Caption().trimmed().compare(caption, Qt::CaseInsensitive) == 0) {
            const int tab = Pages(i)->TabIndex();
            if (tab >= 0)
                ClosePage(tab, syncClose);
            return;
        }
    }
}

void TDePageControl::CloseCurr(bool syncClose)
{
    ClosePage(TabIndex(), syncClose);
}

void TDePageControl::CloseAllPage(bool syncClose)
{
    // With locked tabs, the last locked one is selected first, so the selection stays on a tab
    // that cannot close.
    if (m_lockTabCount - 1 != -1)
        SetPageIndex(m_lockTabCount - 1);
    // Closing from the end keeps lower indexes in place while tabs go.
    for (int i = PageCount() - 1; i >= m_lockTabCount; --i)
        ClosePage(i, syncClose);
}

void TDePageControl::CloseAllForm(int retainCount)
{
    try {
        setActivePageIndex(0);
        // A negative count keeps the locked tabs.
        if (retainCount < 0)
            retainCount = m_lockTabCount;
        for (int i = PageCount() - 1; i >= retainCount; --i) {
            // Only forms are closed; sheets without a form remain.
            TQelTabSheet *page = Pages(i);
            if (page && page->QelForm())
                page->QelForm()->close();
        }
    } catch (...) {
        // Shutting the forms down must not stop on one that fails.
    }
}

void TDePageControl::SetQelLoadState(int state)
{
    // Every page gets the same state; QelLoadDetails later hands the active page's state to that
    // page's handler.
    for (int i = 0; i < PageCount(); ++i)
        Pages(i)->QelLoadState = state;
}

void TDePageControl::QelLoadDetails(QObject *)
{
    TQelTabSheet *page = ActivePage();
    if (page && page->OnQelLoadDetails)
        page->OnQelLoadDetails(page, page->QelLoadState);
}

void TDePageControl::SetQelFormStyle(TDeTabSheet *sheet)
{
    if (!sheet || !sheet->QelForm())
        return;
    QWidget *form = sheet->QelForm();
    if (form->isWindow())
        form->setParent(sheet, Qt::Widget);
    form->setGeometry(0, 0, sheet->width(), sheet->height());
}

void TDePageControl::Change()
{
    TQelPageControl::Change();
    // The plain path repaints through the base class; own drawing also needs a repaint of the
    // strip.
    if (IsOwnDrawn())
        update();
}

QRect TDePageControl::AdjustClientRect() const
{
    // The area under the tab strip; a page border takes 3 pixels off the left, right and bottom.
    // 400 by 300 with a 30-pixel strip and a border gives x 3, y 30, width 394, height 267.
    QRect r(0, StripHeight(), width(), qMax(0, height() - StripHeight()));
    if (m_pageBorder)
        r.adjust(3, 0, -3, -3);
    return r;
}

// ---- properties --------------------------------------------------------------------------

void TDePageControl::setQelSkinData(TkivSkinData *skin)
{
    m_skinData = skin;
    // A new pack reloads only the picture height; the width read in the constructor stays.
    loadPictureSize(true);
    update();
}

void TDePageControl::loadPictureSize(bool heightOnly)
{
    QImage picture;
    // The size comes from the close picture with suffix 2, the state drawn on a current tab not
    // under the mouse; a missing picture leaves both sizes unchanged.
    if (!LoadSkinBitmap(picture, m_skinData, m_closeName + QLatin1Char('2')) || picture.isNull())
        return;
    m_pictureHeight = picture.height() + 6;
    if (!heightOnly)
        m_pictureWidth = picture.width();
}

void TDePageControl::setQelShowAllCloseBtn(bool on)
{
    if (m_showAllCloseBtn == on)
        return;
    m_showAllCloseBtn = on;
    update();
}

void TDePageControl::setQelCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void TDePageControl::setQelLockTabCount(int n)
{
    m_lockTabCount = n;
    update();
}

void TDePageControl::setQelAutoScroll(bool on)
{
    m_autoScroll = on;
    // Only forms on unlocked tabs take the new scroll setting.
    for (int tab = m_lockTabCount; tab < TabCount(); ++tab)
        if (TQelTabSheet *page = PageFromTabIndex(tab); page && page->QelForm())
            page->QelForm()->setProperty("AutoScroll", on);
}

void TDePageControl::setQelkivTab(bool on)
{
    m_kivTab = on;
    for (int i = 0; i < PageCount(); ++i) {
        const QString c = Pages(i)->Caption().trimmed();
        // Turning kiv tabs off trims every caption, which also drops the padding sheetCaption
        // added.
        Pages(i)->setCaption(on ? c + QStringLiteral("  ") : c);
    }
    update();
}

void TDePageControl::setQelCloseName(const QString &name)
{
    m_closeName = name;
    update();
}

void TDePageControl::setQelkivTabStyle(TDeTabStyle style)
{
    m_tabStyle = style;
    update();
}

void TDePageControl::setQelTitleName(const QString &name)
{
    m_titleName = name;
    update();
}

void TDePageControl::setQelPageBorder(bool on)
{
    m_pageBorder = on;
    // The border changes AdjustClientRect, so the pages are placed again.
    placePages();
    update();
}

void TDePageControl::setQelActiveTabName(const QString &name)
{
    m_activeTabName = name;
    update();
}

void TDePageControl::setQelTabBottomLine(bool on)
{
    m_tabBottomLine = on;
    update();
}

void TDePageControl::setQelDeActiveTabName(const QString &name)
{
    m_deActiveTabName = name;
    update();
}

// ---- geometry of this control ------------------------------------------------------------

void TDePageControl::ensureMetrics() const
{
    // A tab is as high as the close picture, and that at least a line of text + 6.
    m_pictureHeight = qMax(m_pictureHeight, fontMetrics().height() + 6);
    // The height is raised to the larger of picture height and font height + 6, and set on the
    // control only when it differs. Font height 16, picture height 26: stays 26.
    if (TabHeight() != m_pictureHeight)
        const_cast<TDePageControl *>(this)->setTabHeight(m_pictureHeight);
}

TTabGeometry TDePageControl::Geometry() const
{
    ensureMetrics();
    TTabGeometry g;
    g.style = m_tabStyle;
    g.tabHeight = EffectiveTabHeight();
    g.pageBorder = m_pageBorder;
    g.blankWidth = fontMetrics().horizontalAdvance(QStringLiteral("  "));
    g.pictureHeight = m_pictureHeight;
    g.pictureWidth = m_pictureWidth;
    // The snapshot is rebuilt on every call from the current plain rectangles and close states,
    // taken without the mouse test.
    for (int i = 0; i < TabCount(); ++i) {
        const QRect r = TabRect(i);
        g.plainRects.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
        g.hasState.push_back(GetCloseImageState(i, false) >= 0);
    }
    return g;
}

int TDePageControl::TabSpacing() const
{
    ensureMetrics();
    return DeTabGeometry::TabSpacing(m_tabStyle, EffectiveTabHeight());
}

TTabRect TDePageControl::TabRectEx(int index) const
{
    // Plain drawing uses the control's own tab rectangle unchanged.
    if (!IsOwnDrawn()) {
        const QRect r = TabRect(index);
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    return DeTabGeometry::TabRectEx(Geometry(), index);
}

int TDePageControl::IndexOfTabAtEx(int x, int y) const
{
    if (!IsOwnDrawn())
        return IndexOfTabAt(x, y);
    const TTabGeometry g = Geometry();
    for (int i = 0; i < TabCount(); ++i)
        if (DeTabGeometry::TabRectEx(g, i).Contains(QPoint(x, y)))
            return i;
    return -1;
}

TTabRect TDePageControl::GetImageRect(int index) const
{
    TTabGeometry g = Geometry();
    // For plain drawing the picture sits at the right end of the plain tab, moved 2 right and 2 up
    // from the bottom.
    if (!IsOwnDrawn()) {
        // Plain drawing: the picture sits at the right end of the plain tab.
        g.style = stsStandard;
        g.blankWidth = 0;
        g.pageBorder = false;
        for (auto &r : g.plainRects)
            r.Right += 2, r.Left += 2, r.Bottom -= 2;
    }
    return DeTabGeometry::GetImageRect(g, index);
}

int TDePageControl::CaclWidth(int toIndex) const
{
    return DeTabGeometry::CaclWidth(Geometry(), toIndex);
}

int TDePageControl::GetCloseImageState(int index, bool testMouse) const
{
    // Answers -1 for no picture, 2 on the current tab, 1 when that tab is also under the mouse, 0
    // when the mouse is on the picture itself (testMouse only). Locked tabs always answer -1;
    // other non-current tabs answer -1 unless the handler changes it.
    if (index < m_lockTabCount)
        return -1;
    int state = -1;
    if (index == TabIndex()) {
        state = 2;
        if (index == m_cursorIndex) {
            state = 1;
            if (testMouse && GetImageRect(index).Contains(m_mousePos))
                state = 0;
        }
    }
    if (OnQelImageState)
        OnQelImageState(const_cast<TDePageControl *>(this), index, state);
    return state;
}

bool TDePageControl::DrawCloseImage(QPainter &canvas, int tabIndex) const
{
    const int state = GetCloseImageState(tabIndex, true);
    if (state < 0)
        return false;
    // Picture name is the close name plus the state, capped at 2.
    DrawSkinPicture(m_skinData, m_closeName + QString::number(qMin(state, 2)), canvas,
                    GetImageRect(tabIndex).toQRect(), clWhite, 0);
    return true;
}

// ---- keys and mouse ----------------------------------------------------------------------

void TDePageControl::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape closes the current tab; locked tabs stay because ClosePage refuses them.
        ClosePage(TabIndex(), false);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        auto *sheet = qobject_cast<TDeTabSheet *>(ActivePage());
        QWidget *form = sheet ? sheet->QelForm() : nullptr;
        if (form) {
            QWidget *focus = form->focusWidget();
            // F1 shows the form's help topic only when the focused widget has no help keyword of
            // its own; the key still goes on to the base class.
            if (!focus || focus->property("HelpKeyword").toString().isEmpty()) {
                ShowHtmlHelpTopic(QCoreApplication::instance()->property("HelpFile").toString(),
                                  258, form->property("HelpKeyword").toString());
            }
        }
    }
    TQelPageControl::keyPressEvent(event);
}

void TDePageControl::trackMouse(const QPoint &pos)
{
    m_mousePos = pos;
    const int cursor = IndexOfTabAtEx(pos.x(), pos.y());
    int close = -1;
    // A close picture counts as hovered only on an unlocked, owner-drawn tab inside a parent, with
    // the point inside its rectangle.
    if (cursor >= m_lockTabCount && parentWidget() && IsOwnDrawn() &&
        GetImageRect(cursor).Contains(pos))
        close = cursor;
    const bool changed = cursor != m_cursorIndex || close != m_closeIndex;
    m_cursorIndex = cursor;
    m_closeIndex = close;
    // Repaints only when the hovered tab or picture changed, not on every move.
    if (changed && IsOwnDrawn())
        update();
}

void TDePageControl::mousePressEvent(QMouseEvent *event)
{
    trackMouse(event->position().toPoint());
    // The right button pops the menu; the left selects the tab under the mouse when CanChange
    // allows.
    if (event->button() == Qt::RightButton && m_popup)
        m_popup->popup(event->globalPosition().toPoint());
    if (event->button() == Qt::LeftButton) {
        const int index = IndexOfTabAtEx(event->position().x(), event->position().y());
        if (index >= 0 && index != TabIndex() && CanChange())
            SetPageIndex(index);
    }
    TQelPageControl::mousePressEvent(event);
}

void TDePageControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    // With double-click closing on, the current tab closes; otherwise the double click acts as
    // another press.
    if (m_doubleClickClose && event->button() == Qt::LeftButton) {
        ClosePage(TabIndex(), false);
        return;
    }
    mousePressEvent(event);
}

void TDePageControl::mouseMoveEvent(QMouseEvent *event)
{
    trackMouse(event->position().toPoint());
    TQelPageControl::mouseMoveEvent(event);
}

void TDePageControl::leaveEvent(QEvent *event)
{
    // Clearing the hover state removes the hovered and pressed close pictures on the next paint.
    m_cursorIndex = -1;
    m_closeIndex = -1;
    m_mousePos = QPoint(-1, -1);
    update();
    TQelPageControl::leaveEvent(event);
}

void TDePageControl::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    trackMouse(pos);
    if (IsOwnDrawn() && event->button() == Qt::LeftButton) {
        const int index = IndexOfTabAtEx(pos.x(), pos.y());
        // A release on a picture in state 0 goes to OnQelClickImage when set, which then replaces
        // closing the tab.
        if (index >= 0 && GetCloseImageState(index, true) == 0) {
            const TTabRect image = GetImageRect(index);
            if (image.Contains(pos)) {
                if (OnQelClickImage)
                    OnQelClickImage(this, pos.x(), pos.y(), image.toQRect());
                else
                    ClosePage(index, false);
            }
        }
    }
    TQelPageControl::mouseReleaseEvent(event);
}

// ---- painting ----------------------------------------------------------------------------

void TDePageControl::paintEvent(QPaintEvent *)
{
    ensureMetrics();
    QPainter p(this);
    const QColor color = ToQColor(Color());
    p.fillRect(rect(), color);
    // Plain drawing paints every tab in order with the simpler look.
    if (!IsOwnDrawn()) {
        for (int i = 0; i < TabCount(); ++i)
            drawPlainTab(p, i);
        return;
    }
    // The active tab is painted last so its fill and slants cover its neighbours.
    for (int i = 0; i < TabCount(); ++i)
        if (i != TabIndex())
            paintTab(p, i);
    if (TabIndex() >= 0)
        paintTab(p, TabIndex());

    const int th = EffectiveTabHeight();
    const TTabRect first = TabRectEx(0);
    // The line under the tabs follows the first drawn tab's bottom, or th + 3 when there are no
    // tabs.
    const int lineY = TabCount() > 0 ? first.Bottom - 1 : th + 3;
    if (m_tabBottomLine) {
        const int x0 = m_tabStyle == stsDefault ? 1 : 2;
        const int x1 = m_tabStyle == stsDefault ? width() - 1 : width() - 2;
        p.setPen(ToQColor(clBtnShadow));
        p.drawLine(x0, lineY, x1, lineY);
        p.setPen(ToQColor(clWindow));
        p.drawLine(x0, lineY + 1, x1, lineY + 1);
    }
    // A two-tone border, shadow inside and window colour outside, down both sides and along the
    // bottom.
    if (m_pageBorder) {
        const int top = th + 4;
        const int right = width() - 1, bottom = height() - 1;
        p.setPen(ToQColor(clBtnShadow));
        p.drawLine(1, top, 1, bottom);
        p.drawLine(right - 2, top, right - 2, bottom);
        p.drawLine(1, bottom - 2, right - 2, bottom - 2);
        p.setPen(ToQColor(clWindow));
        p.drawLine(2, top, 2, bottom);
        p.drawLine(right - 1, top, right - 1, bottom);
        p.drawLine(1, bottom - 1, right - 1, bottom - 1);
    }
    if (!m_caption.isEmpty()) {
        // The caption sits right of the last tab, right-aligned and elided; the handler may change
        // its rectangle and flags.
        QRect r(TabSpacing() + CaclWidth(TabCount()), 4, 0, th - 4);
        r.setRight(width() - 1);
        r.adjust(2, 1, -2, 0);
        int flags = Qt::AlignRight | Qt::AlignVCenter;
        if (OnQelDrawCaption)
            OnQelDrawCaption(this, p, r, flags);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r, flags, fontMetrics().elidedText(m_caption, Qt::ElideRight, r.width()));
    }
    if (!m_titleName.isEmpty())
        DrawSkinPicture(m_skinData, m_titleName, p, QRect(0, 4, width(), th - 4), clWhite, 4);
}

void TDePageControl::paintTab(QPainter &p, int index)
{
    const bool active = index == TabIndex();
    const int a = TabSpacing();
    const int th = EffectiveTabHeight();
    TTabRect r = TabRectEx(index);
    const bool buttonStyle = m_tabStyle == stsButton || m_tabStyle == stsFlatButton;
    // A non-button active tab rises by one pixel.
    if (active && !buttonStyle)
        r.Top -= 1;
    const QColor shadow = ToQColor(clBtnShadow);
    const QColor color = ToQColor(Color());
    const bool skinned = !m_activeTabName.isEmpty() || !m_deActiveTabName.isEmpty();
    const bool last = index == TabCount() - 1;
    p.save();
    switch (m_tabStyle) {
    case stsDefault:
        drawTabContent(p, index, active, r);
        if (!skinned)
            DrawSlantedTabFrame(p, {m_tabStyle, r, a, th, active, index == 0, last, color});
        break;
    case stsButton:
    case stsFlatButton:
        // Plain button style frames every tab; otherwise only the active tab gets a frame, sunken
        // when active.
        if (Style() == tsButtons || active) {
            TTabRect frame{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1};
            QStyleOptionButton option;
            option.initFrom(this);
            option.rect = frame.toQRect();
            option.state |= active ? QStyle::State_Sunken | QStyle::State_On : QStyle::State_Raised;
            style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &p, this);
            r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
        } else {
            r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
        }
        drawTabContent(p, index, active, r);
        // Flat buttons get a separator line one gap plus 2 right of each tab.
        if (Style() == tsFlatButtons) {
            p.setPen(shadow);
            p.drawLine(r.Right + a + 2, r.Top + 2, r.Right + a + 2, r.Bottom - 2);
        }
        break;
    case stsStandard:
        drawTabContent(p, index, active, r);
        p.setPen(shadow);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
        break;
    case stsSingle:
        drawTabContent(p, index, active, r);
        if (!skinned)
            DrawSlantedTabFrame(p, {m_tabStyle, r, a, th, active, index == 0, last, color});
        break;
    }
    p.restore();
}

void TDePageControl::drawTabContent(QPainter &p, int index, bool active, const TTabRect &rect)
{
    ensureMetrics();
    const int imagesWidth = Images() ? Images()->Width() : 0;
    const QString text = TabText(index).trimmed();
    const int a = TabSpacing();
    QRect back = rect.toQRect();
    // The background spreads one gap to each side for default tabs and to the right for single
    // tabs, to cover their slanted parts.
    if (m_tabStyle == stsDefault)
        back.adjust(-a, 0, a, 0);
    else if (m_tabStyle == stsSingle)
        back.adjust(0, 0, a, 0);
    const QColor color = ToQColor(Color());
    // The active tab uses the skin picture, else a white-to-colour gradient (not for button
    // styles); inactive tabs use their picture, else the plain colour, except stsButton.
    if (active) {
        if (!m_activeTabName.isEmpty()) {
            drawSlices(p, m_activeTabName, back);
        } else if (m_tabStyle != stsButton && m_tabStyle != stsFlatButton) {
            QLinearGradient g(0, back.top(), 0, back.bottom());
            g.setColorAt(0, Qt::white);
            g.setColorAt(1, color);
            p.fillRect(back, g);
        }
    } else if (!m_deActiveTabName.isEmpty()) {
        drawSlices(p, m_deActiveTabName, back);
    } else if (m_tabStyle != stsButton) {
        p.fillRect(back, color);
    }
    QRect textRect = rect.toQRect().adjusted(0, 2, 0, 0);
    // When the close picture is drawn, the text area gives up its width plus 2.
    if (DrawCloseImage(p, index))
        textRect.setRight(textRect.right() - (m_pictureWidth + 2));
    p.setFont(font());
    p.setPen(active ? ToQColor(clBlue) : palette().color(QPalette::WindowText));
    if (m_tabStyle == stsDefault || m_tabStyle == stsStandard || m_tabStyle == stsSingle)
        textRect.setTop(textRect.top() + 2);
    textRect.setLeft(textRect.left() + imagesWidth);
    int flags = Qt::AlignCenter | Qt::TextSingleLine;
    if (OnQelDrawTabText)
        OnQelDrawTabText(this, p, index, textRect, flags);
    p.drawText(textRect, flags, text);
    TQelTabSheet *page = PageFromTabIndex(index);
    if (Images() && page && page->ImageIndex() >= 0 && page->ImageIndex() < Images()->Count())
        Images()->Draw(p, rect.Left + 4, rect.Top + 4, page->ImageIndex());
}

void TDePageControl::drawSlices(QPainter &p, const QString &name, const QRect &rect)
{
    QImage picture;
    if (!LoadSkinBitmap(picture, m_skinData, name) || picture.isNull())
        return;
    // The picture is cut into three equal columns: the two ends keep their width and stretch only
    // vertically, with fuchsia masked; the middle stretches across. A 90-wide picture on a
    // 200-wide rect gives 30-pixel ends and a 140-pixel middle; below 3 pixels wide nothing is
    // drawn.
    const int w = picture.width() / 3;
    if (w <= 0)
        return;
    const QImage masked = MaskedImage(picture, clFuchsia);
    const int h = picture.height();
    p.drawImage(QRect(rect.left(), rect.top(), w, rect.height()), masked, QRect(0, 0, w, h));
    p.drawImage(QRect(rect.right() + 1 - w, rect.top(), w, rect.height()), masked,
                QRect(picture.width() - w, 0, w, h));
    p.drawImage(QRect(rect.left() + w, rect.top(), qMax(0, rect.width() - 2 * w), rect.height()),
                picture, QRect(w, 0, qMax(1, picture.width() - 2 * w), h));
}

void TDePageControl::drawPlainTab(QPainter &p, int index)
{
    const bool active = index == TabIndex();
    const QRect r = TabRect(index);
    if (active) {
        QLinearGradient g(0, r.top(), 0, r.bottom());
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, ToQColor(Color()));
        p.fillRect(r, g);
    } else {
        p.fillRect(r, ToQColor(Color()));
    }
    // Plain tabs show the close picture only when every tab should have one, and never on locked
    // tabs.
    if (index >= m_lockTabCount && m_showAllCloseBtn)
        DrawCloseImage(p, index);
    const int imagesWidth = Images() ? Images()->Width() : 0;
    QRect textRect = r.adjusted(imagesWidth + 10, 2, 0, 0);
    int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    // Locked tabs centre their text.
    if (index < m_lockTabCount)
        flags |= Qt::AlignHCenter;
    p.setPen(active ? ToQColor(clBlue) : palette().color(QPalette::WindowText));
    p.drawText(textRect, flags, TabText(index).trimmed());
    TQelTabSheet *page = PageFromTabIndex(index);
    if (Images() && page && page->ImageIndex() >= 0 && page->ImageIndex() < Images()->Count())
        Images()->Draw(p, r.left() + 4, r.top() + 4, page->ImageIndex());
}
