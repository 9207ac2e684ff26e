#pragma once
// TkivDockTabSet: a tab strip that forms are docked into, one tab per form. Clicking a tab
// shows or hides its form beside the strip. With QelAutoHide the strip is visible exactly
// while it has tabs; a docked form that is destroyed takes its tab along. The skin pack
// (not owned) gives the strip and the docked forms its main colour.

#include "platform/vcl/color.h"

#include <QPointer>
#include <QTabBar>
#include <functional>
#include <vector>

class TkivSkinData;

class TkivDockTabSet : public QTabBar
{
    Q_OBJECT
public:
    using TOnDockForm = std::function<void(TkivDockTabSet *sender, QWidget *frm)>;

    explicit TkivDockTabSet(QWidget *parent = nullptr);

    bool QelAutoHide() const { return m_autoHide; }
    void setQelAutoHide(bool on);
    TkivSkinData *QelSkinData() const { return m_skinData; }
    // Takes the pack's main colour as background (nothing for null).
    void setQelSkinData(TkivSkinData *skin);
    TColor Color() const { return m_color; }

    TOnDockForm OnQelDockForm;

    // Makes the form a tool window docked as a new tab (reported to OnQelDockForm first);
    // answers the new tab's index.
    int AddDockForm(QWidget *frm);
    // Takes the form's tab away; the form stays as it is.
    void RemoveDockForm(QWidget *frm);
    QWidget *DockClient(int index) const;
    // Where a dragged form would land, in screen coordinates: 150 pixels wide from the
    // strip's top-left corner, as high as the strip.
    QRect DockPreviewRect() const;

protected:
    void tabRemoved(int index) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyColor(QWidget *w) const;
    void showClient(int index);

    bool m_autoHide = true;
    TkivSkinData *m_skinData = nullptr;
    TColor m_color = clBtnFace;
    std::vector<QPointer<QWidget>> m_clients;
};
