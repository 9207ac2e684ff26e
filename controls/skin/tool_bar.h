#pragma once
// TkivToolBar: the skinned tool bar, as far as the caption bar uses it: a row of flat buttons
// that show pictures of an image list by index, or captions, or the top items of a menu bar
// (each button pops its item's menu). With AutoSize the bar sizes itself to its buttons. The
// bar is drawn as a vertical gradient between its two gradient colours. Menus drop down from
// Qt's own tool buttons, which need no switch of the system locale around the check.

#include "platform/vcl/color.h"

#include <QToolButton>
#include <QWidget>

class QHBoxLayout;
class QMenuBar;
class TImageList;

class TkivToolButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TkivToolButton(QWidget *parent = nullptr);
    int ImageIndex() const { return m_imageIndex; }
    // Shows that picture of the bar's image list (none outside the list).
    void setImageIndex(int index);

private:
    int m_imageIndex = -1;
};

class TkivToolBar : public QWidget
{
    Q_OBJECT
public:
    explicit TkivToolBar(QWidget *parent = nullptr);

    TImageList *Images() const { return m_images; }
    // The list is not owned; buttons pick their pictures again.
    void setImages(TImageList *images);
    bool ShowCaptions() const { return m_showCaptions; }
    void setShowCaptions(bool on) { m_showCaptions = on; }
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    // Transparent: no gradient, the parent shows through.
    bool Transparent() const { return m_transparent; }
    void setTransparent(bool on);
    TColor GradientStartColor() const { return m_gradientStart; }
    void setGradientStartColor(TColor c) { m_gradientStart = c; }
    TColor GradientEndColor() const { return m_gradientEnd; }
    void setGradientEndColor(TColor c) { m_gradientEnd = c; }

    int QelDeltaColor() const { return m_deltaColor; }
    void setQelDeltaColor(int v) { m_deltaColor = v; }
    // Engraved lines (shadow over window colour) along the top or bottom.
    bool QelTopLine() const { return m_topLine; }
    void setQelTopLine(bool on);
    bool QelBottomLine() const { return m_bottomLine; }
    void setQelBottomLine(bool on);

    TkivToolButton *AddButton(int imageIndex, const QString &caption = QString());
    int ButtonCount() const;
    TkivToolButton *Button(int index) const;
    // Replaces the buttons by one per top item of the menu bar (none for null).
    void ShowMenu(QMenuBar *menu);
    void Resize();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void clearButtons();
    QHBoxLayout *m_layout;
    TImageList *m_images = nullptr;
    bool m_showCaptions = true;
    bool m_transparent = false;
    bool m_autoSize = true;
    TColor m_gradientStart = clBtnFace;
    TColor m_gradientEnd = clBtnFace;
    int m_deltaColor = -17;
    bool m_topLine = false;
    bool m_bottomLine = false;
};
