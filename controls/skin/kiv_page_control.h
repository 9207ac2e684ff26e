#pragma once
// The skinned tab strip and page control module windows use inside themselves.
//
// TkivTabControl: a tab strip (the "在用" / "停用" strip of list windows) with five painted
// looks (QelkivTab), a hover highlight (QelCursorIndex), a cancellable change
// (OnQelBeforeChange) and selection on mouse-down (QelHookChange).
//
// TkivPageControl: the form-hosting page control of TDePageControl with this family's
// defaults (platform drawing, stsDefault) and its differences: AddForm makes TkivTabSheet
// pages, a page that is not a TkivTabSheet is only reported to OnQelTabSheetClose, a single
// stsStandard tab keeps its trailing blanks, and in platform mode the close picture under
// the mouse is a floating TkivRGNButton on the control's parent. The strip geometry is
// DeTabGeometry's, shared with TDePageControl.
//
// A TkivTabSheet follows its hosted form: when the form is destroyed the sheet goes too.

#include "controls/skin/page_control.h"

#include <QPointer>

class TkivPageControl;
class TkivRGNButton;
class TkivSkinStyle;

class TkivTabControl : public TQelCustomTabControl
{
    Q_OBJECT
public:
    using TOnBeforeChange = std::function<void(QObject *sender, bool &cancel)>;
    using TOnDrawTabText = std::function<void(TkivTabControl *sender, QPainter &canvas,
                                              int tabIndex, QRect &rect, int &drawFlags)>;

    explicit TkivTabControl(QWidget *parent = nullptr);

    QStringList Tabs() const { return m_tabs; }
    void setTabs(const QStringList &tabs);
    void AddTab(const QString &caption);

    TkivSkinStyle *QelSkinStyle() const { return m_skinStyle; }
    bool QelkivTab() const { return m_kivTab; }
    void setQelkivTab(bool on);
    int QelCursorIndex() const { return m_cursorIndex; }
    TDeTabStyle QelkivTabStyle() const { return m_tabStyle; }
    void setQelkivTabStyle(TDeTabStyle style);
    TColor QelTabColor() const { return m_tabColor; }
    void setQelTabColor(TColor c);
    bool QelHookChange() const { return m_hookChange; }
    void setQelHookChange(bool on) { m_hookChange = on; }
    void SetColor(TColor c) { setColor(c); }

    TOnDrawTabText OnQelDrawTabText;
    TOnBeforeChange OnQelBeforeChange;

    // Ignored outside the tabs; OnQelBeforeChange may cancel; OnChange fires on a change.
    void SetTabIndex(int index);
    // The gap painted mode spreads the tabs by: half the tab height for tabs, 4 for buttons.
    int TabSpacing() const;
    TTabGeometry Geometry() const;
    // The current mode's rectangle and hit test.
    TTabRect TabRectEx(int index) const;
    int IndexOfTabAtEx(int x, int y) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setCursorIndex(int index);
    void paintTab(QPainter &p, int index);
    void drawTabContent(QPainter &p, int index, bool active, const QRect &rect);
    void drawPlainTab(QPainter &p, int index);

    TkivSkinStyle *m_skinStyle;
    bool m_kivTab = false;
    int m_cursorIndex = -1;
    TDeTabStyle m_tabStyle = stsDefault;
    TColor m_tabColor;
    bool m_hookChange = true;
};

class TkivTabSheet : public TDeTabSheet
{
    Q_OBJECT
public:
    explicit TkivTabSheet(QWidget *parent = nullptr) : TDeTabSheet(parent) {}

    TkivPageControl *QelPageControl() const;
    // Asks OnQelTabSheetClose, then queues the hosted form's close.
    void CloseTab();
};

class TkivPageControl : public TDePageControl
{
    Q_OBJECT
public:
    explicit TkivPageControl(QWidget *parent = nullptr);

    TColor QelTabColor() const { return m_tabColor; }
    void setQelTabColor(TColor c);
    void SetColor(TColor c) { setColor(c); }
    TkivRGNButton *CloseButton() const { return m_closeButton; }

    // Throws EPageLimit (the form deleted) at the page limit; null (the form deleted, the
    // open page selected) for an open caption; else the new, selected page.
    TkivTabSheet *AddForm(QWidget *form);
    using TDePageControl::ClosePage;
    void ClosePage(int index) { ClosePage(index, false); }
    void ClosePage(int index, bool syncClose) override;
    void CloseCurr() { ClosePage(TabIndex(), false); }
    void CloseAllPage() { CloseAllPage(false); }
    void CloseAllPage(bool syncClose) override;
    TTabGeometry Geometry() const override;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeCloseButton(const QPoint &pos);
    void setButtonPicture(int state);

    TColor m_tabColor;
    TkivRGNButton *m_closeButton;
};
