#pragma once
// TfQelPopupPane: a small borderless window that shows a panel borrowed from another form as
// a drop-down. The panel moves into the pane while shown and goes back to its own parent
// when the pane hides. After the pane lost the focus a 300 ms watch hides it as soon as the
// mouse is outside it.
//
// Owned by the form that creates it (a Qt child of that form, shown as its own top-level
// window); main thread only. The watch runs on a TTimer, so tests fire it.

#include <QPointer>
#include <QWidget>

class TTimer;

class TfQelPopupPane : public QWidget
{
    Q_OBJECT
public:
    static constexpr int WatchMs = 300;

    // With an owner form the pane takes its font and palette.
    explicit TfQelPopupPane(QWidget *ownerForm = nullptr);
    ~TfQelPopupPane() override;

    void SetFormInfo(QWidget *form);
    // Shows panel at a screen position; the same panel again is only moved and shown.
    void PopupPanel(QWidget *panel, int left, int top);
    // Under site: centred on it, 5 pixels lower, never left of the screen's x 0.
    void PopupPanel(QWidget *panel, QWidget *site);
    // Hides the pane and gives the panel back to its own parent.
    void PopupPanelHide();

    QWidget *PoppedPanel() const { return m_popupPanel; }
    TTimer *WatchTimer() const { return m_timer; }
    bool PaneActive() const { return m_active; }
    // The left edge of a panel shown under a site whose (0, 5) point is at siteX.
    static int PopupLeft(int siteX, int panelWidth, int siteWidth);
    // The mouse position in the pane's coordinates; tests replace it.
    std::function<QPoint()> MousePos;

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void watchTick();

    QPointer<QWidget> m_form;
    QPointer<QWidget> m_popupPanel, m_popupPanelParent;
    TTimer *m_timer = nullptr;
    int m_left = 0, m_top = 0;
    bool m_active = false;
    bool m_destroying = false;
};
