#pragma once
// TDePageControl: the page control that hosts module windows as closable tabs. A form handed
// to AddForm loses its frame and its own caption bar and fills a new TDeTabSheet; the selected
// tab shows a close picture; closing the tab closes the form (queued or at once) and the form
// going away removes its sheet. Leading tabs below QelLockTabCount cannot be closed; AddForm
// refuses more than QelMaxPageCount pages (EPageLimit) and, with QelCaptionUnique, a second
// page of the same trimmed caption. With QelkivTab the control draws its tabs in one of five
// styles; the strip geometry is a set of pure functions (DeTabGeometry) over TTabGeometry.
//
// A hosted form is deleted when it closes (WA_DeleteOnClose) and its sheet goes with it; a
// form destroyed any other way takes its sheet along too.

#include "controls/skin/tab_control.h"

#include <QColor>
#include <QEvent>
#include <QPoint>
#include <QPointer>
#include <stdexcept>

class QMenu;
class QPainter;
class TDePageControl;
class TkivSkinData;

enum TDeTabStyle { stsDefault, stsButton, stsFlatButton, stsStandard, stsSingle };

// A rectangle as the strip geometry counts it: Right and Bottom exclusive.
struct TTabRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TTabRect &) const = default;
    bool Contains(const QPoint &p) const
    {
        return p.x() >= Left && p.x() < Right && p.y() >= Top && p.y() < Bottom;
    }
    QRect toQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
};

// What the strip geometry depends on.
struct TTabGeometry {
    TDeTabStyle style = stsStandard;
    int tabHeight = 0;
    bool pageBorder = true;
    int blankWidth = 0;    // width of two blanks in the control's font
    int pictureHeight = 0; // close picture's height + 6
    int pictureWidth = 16;
    std::vector<TTabRect> plainRects; // the plain tab rectangles
    std::vector<bool> hasState;       // close-picture state >= 0, mouse not tested
    int spacing = -1;                 // the gap between tabs; -1: the style's TabSpacing
    bool singleStandardKeepsBlank = false; // one stsStandard tab keeps the two blanks' width
};

namespace DeTabGeometry
{
int TabSpacing(TDeTabStyle style, int tabHeight);
// The gap the geometry uses: its own spacing when set, else the style's.
int Spacing(const TTabGeometry &g);
int TabOffset(const TTabGeometry &g, int n);
TTabRect TabRectEx(const TTabGeometry &g, int index);
TTabRect GetImageRect(const TTabGeometry &g, int index);
int CaclWidth(const TTabGeometry &g, int toIndex);
} // namespace DeTabGeometry

// The slanted look of stsDefault and stsSingle drawn around a tab's content: the active tab's
// corner triangles in `fill`, the separators to its neighbours and the outline (highlight for
// the active tab, button shadow otherwise). Other styles draw nothing here.
struct TSlantedTab {
    TDeTabStyle style = stsDefault;
    TTabRect rect;
    int gap = 0;
    int tabHeight = 0;
    bool active = false;
    bool first = false;
    bool last = false;
    QColor fill;
};
void DrawSlantedTabFrame(QPainter &p, const TSlantedTab &t);

// Raised by AddForm when the control holds QelMaxPageCount pages already.
class EPageLimit : public std::runtime_error
{
public:
    EPageLimit();
    QString Message() const;
};

class TDeTabSheet : public TQelTabSheet
{
    Q_OBJECT
public:
    // The message a sheet frees itself on (lParam 0); other values are ignored.
    static constexpr QEvent::Type FreeSheetEventType =
        static_cast<QEvent::Type>(QEvent::User + 6608);
    class FreeSheetEvent : public QEvent
    {
    public:
        explicit FreeSheetEvent(qintptr lParam) : QEvent(FreeSheetEventType), LParam(lParam) {}
        qintptr LParam;
    };

    explicit TDeTabSheet(QWidget *parent = nullptr);
    ~TDeTabSheet() override;

    QPointer<TDePageControl> QelPageControl;
    // Set by the hosted form when it binds itself to the sheet; the host calls it when the
    // tab becomes the active one. The control never calls it.
    std::function<void(QObject *sender)> AOnQelAction;

    // Asks OnQelTabSheetClose; a sheet without a form goes at once, one with a form has it
    // closed (now with syncClose, else queued) and goes when the form does.
    void CloseTab(bool syncClose);
    void setQelForm(QWidget *form) override;

protected:
    bool event(QEvent *event) override;
};

// Removes the sheet from its control (selecting its neighbour when it was selected) and frees
// it. A live hosted form is taken off the sheet first, not freed. Null is ignored.
void FreeTabSheet(TQelTabSheet *sheet);

class TDePageControl : public TQelPageControl
{
    Q_OBJECT
public:
    using TOnDrawTabText = std::function<void(TDePageControl *sender, QPainter &canvas,
                                              int tabIndex, QRect &rect, int &drawFlags)>;
    using TOnDrawCaption =
        std::function<void(TDePageControl *sender, QPainter &canvas, QRect &rect, int &flags)>;
    using TOnImageState = std::function<void(TDePageControl *sender, int tabIndex, int &state)>;
    using TOnTabSheetClose = std::function<void(TDePageControl *sender, int tabIndex, bool &def)>;
    using TOnClickImage =
        std::function<void(TDePageControl *sender, int x, int y, const QRect &imageRect)>;

    explicit TDePageControl(QWidget *parent = nullptr);

    QMenu *QelPopupMenu() const { return m_popup; }
    void setQelPopupMenu(QMenu *menu) { m_popup = menu; }
    TkivSkinData *QelSkinData() const { return m_skinData; }
    void setQelSkinData(TkivSkinData *skin);
    bool QelDoubleClickClose() const { return m_doubleClickClose; }
    void setQelDoubleClickClose(bool on) { m_doubleClickClose = on; }
    bool QelShowAllCloseBtn() const { return m_showAllCloseBtn; }
    void setQelShowAllCloseBtn(bool on);
    QString QelCaption() const { return m_caption; }
    void setQelCaption(const QString &caption);
    int QelLockTabCount() const { return m_lockTabCount; }
    void setQelLockTabCount(int n);
    int QelMaxPageCount() const { return m_maxPageCount; }
    void setQelMaxPageCount(int n) { m_maxPageCount = n; }
    bool QelCaptionUnique() const { return m_captionUnique; }
    void setQelCaptionUnique(bool on) { m_captionUnique = on; }
    bool QelAutoScroll() const { return m_autoScroll; }
    void setQelAutoScroll(bool on);
    int QelIndex() const { return m_index; }
    void setQelIndex(int i) { m_index = i; }
    bool QelkivTab() const { return m_kivTab; }
    void setQelkivTab(bool on);
    int QelCursorIndex() const { return m_cursorIndex; }
    QString QelCloseName() const { return m_closeName; }
    void setQelCloseName(const QString &name);
    TDeTabStyle QelkivTabStyle() const { return m_tabStyle; }
    void setQelkivTabStyle(TDeTabStyle style);
    QString QelTitleName() const { return m_titleName; }
    void setQelTitleName(const QString &name);
    bool QelPageBorder() const { return m_pageBorder; }
    void setQelPageBorder(bool on);
    QString QelActiveTabName() const { return m_activeTabName; }
    void setQelActiveTabName(const QString &name);
    bool QelTabBottomLine() const { return m_tabBottomLine; }
    void setQelTabBottomLine(bool on);
    QString QelDeActiveTabName() const { return m_deActiveTabName; }
    void setQelDeActiveTabName(const QString &name);

    TOnDrawTabText OnQelDrawTabText;
    TOnDrawCaption OnQelDrawCaption;
    TOnImageState OnQelImageState;
    TOnTabSheetClose OnQelTabSheetClose;
    TOnClickImage OnQelClickImage;

    // Hosts the form (the form's window title is the caption) on sheet, or on a new sheet when
    // null. Throws EPageLimit (the form deleted) at the page limit; null (the form deleted,
    // the open page selected) for a caption that is open already.
    TDeTabSheet *AddForm(QWidget *form, TDeTabSheet *sheet = nullptr);
    // A plain page, not selected; throws EPageLimit; null for a caption open already.
    TDeTabSheet *AddForm(const QString &caption);
    virtual void ClosePage(int index, bool syncClose);
    // The first page whose trimmed caption equals the text ignoring case.
    void ClosePage(const QString &caption, bool syncClose);
    void CloseCurr(bool syncClose);
    virtual void CloseAllPage(bool syncClose);
    // Closes the forms of the pages from the last down to retainCount (negative: the lock
    // count) without asking; errors are swallowed.
    void CloseAllForm(int retainCount);
    // First page whose trimmed caption equals the trimmed text, case-sensitive.
    TQelTabSheet *GetTabSheet(const QString &caption) const;
    void SetPageIndex(int index);

    bool IsOwnDrawn() const { return m_kivTab; }
    virtual TTabGeometry Geometry() const;
    int TabSpacing() const;
    TTabRect TabRectEx(int index) const;
    int IndexOfTabAtEx(int x, int y) const;
    int GetHitTestInfoAtEx(int x, int y) const { return IndexOfTabAtEx(x, y); }
    TTabRect GetImageRect(int index) const;
    int CaclWidth(int toIndex) const;
    // -1 (no picture) below the lock count and for tabs other than the selected one; 2 for
    // the selected tab, 1 when the mouse is over it, 0 when over its picture (testMouse).
    int GetCloseImageState(int index, bool testMouse) const;
    bool DrawCloseImage(QPainter &canvas, int tabIndex) const;
    int PictureHeight() const { return m_pictureHeight; }
    int PictureWidth() const { return m_pictureWidth; }

    void SetQelLoadState(int state);
    void QelLoadDetails(QObject *sender);
    void SetQelFormStyle(TDeTabSheet *sheet);

    void Change() override;
    QRect AdjustClientRect() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

    QString sheetCaption(const QString &caption) const;
    // AddForm's steps once the sheet is in the control: binds the form, strips its frame and
    // caption bar, selects the sheet.
    TDeTabSheet *HostForm(QWidget *form, TDeTabSheet *sheet);

private:
    void ensureMetrics() const;
    void loadPictureSize(bool heightOnly);
    void trackMouse(const QPoint &pos);
    void paintTab(QPainter &p, int index);
    void drawTabContent(QPainter &p, int index, bool active, const TTabRect &rect);
    void drawSlices(QPainter &p, const QString &name, const QRect &rect);
    void drawPlainTab(QPainter &p, int index);

    QMenu *m_popup = nullptr;
    TkivSkinData *m_skinData = nullptr;
    bool m_doubleClickClose = false;
    bool m_showAllCloseBtn = true;
    QString m_caption;
    int m_lockTabCount = 0;
    int m_maxPageCount = 12;
    bool m_captionUnique = true;
    bool m_autoScroll = false;
    int m_index = 0;
    bool m_kivTab = true;
    int m_cursorIndex = -1;
    QString m_closeName = QStringLiteral("TABCLOSE");
    TDeTabStyle m_tabStyle = stsStandard;
    QString m_titleName;
    bool m_pageBorder = true;
    QString m_activeTabName;
    bool m_tabBottomLine = true;
    QString m_deActiveTabName;

    mutable int m_pictureWidth = 16;
    mutable int m_pictureHeight = 0;
    int m_closeIndex = -1;
    QPoint m_mousePos{-1, -1};
};
