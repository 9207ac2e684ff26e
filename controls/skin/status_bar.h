#pragma once
// TkivStatusBar: the status bar of the main window and the module windows. Owner-drawn text
// panels on a flat background with engraved separators and edge lines; a row of image buttons
// in the last panel (tooltips in a balloon, clicks, a flashing alternative picture); a group of
// navigation buttons in one chosen panel with enabled and disabled pictures from the skin pack.
//
// Panels are laid out left to right by width; the last one reaches the right edge. Rectangles
// use exclusive right and bottom edges, as the image rectangle list stores them.

#include "controls/skin/skin_data.h" // QPointer needs the complete type
#include "platform/vcl/color.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QToolButton;
class TImageList;
class TkivHintPopup;
class TStringList;
class TTimer;

enum TStatusPanelAlignment { spaLeftJustify, spaRightJustify, spaCenter };

struct TStatusPanel {
    QString Text;
    int Width = 50;
    TStatusPanelAlignment Alignment = spaLeftJustify;
};

class TkivStatusBar : public QWidget
{
    Q_OBJECT
public:
    using TNavigateClick = std::function<void(QObject *sender, int index)>;
    using TOnImageHint = std::function<void(QObject *sender, int index, QString &hintText)>;
    using TOnImageHintPos = std::function<void(QObject *sender, int index, QPoint &pt)>;
    // The platform bar's own panel drawing, run before the panel is painted over.
    using TDrawPanelEvent = std::function<void(TkivStatusBar *sender, int panel, const QRect &rect)>;

    explicit TkivStatusBar(QWidget *parent = nullptr);
    ~TkivStatusBar() override;

    // Panels.
    int PanelCount() const { return static_cast<int>(m_panels.size()); }
    TStatusPanel &AddPanel(const QString &text = QString(), int width = 50);
    void ClearPanels();
    const TStatusPanel &Panel(int index) const { return m_panels.at(index); }
    void setPanelText(int index, const QString &text);
    void setPanelWidth(int index, int width);
    void setPanelAlignment(int index, TStatusPanelAlignment alignment);
    QRect PanelRect(int index) const;

    TColor Color() const { return m_color; }
    void setColor(TColor c);

    TImageList *QelImageList() const { return m_imageList; }
    void setQelImageList(TImageList *list); // not owned
    TImageList *QelImageChange() const { return m_imageChange; }
    void setQelImageChange(TImageList *list); // not owned
    TkivSkinData *QelSkinData() const { return m_skinData; }
    void setQelSkinData(TkivSkinData *skin); // not owned
    int QelNavigateIndex() const { return m_navigateIndex; }
    void setQelNavigateIndex(int index);
    int QelNavigateCount() const { return m_navCount; }
    void setQelNavigateCount(int count);
    QString QelEnablePicName() const { return m_enablePicName; }
    void setQelEnablePicName(const QString &name);
    QString QelDisablePicName() const { return m_disablePicName; }
    void setQelDisablePicName(const QString &name);
    int QelFlashInterval() const;
    void setQelFlashInterval(int ms);
    bool QelTopLine() const { return m_topLine; }
    void setQelTopLine(bool on);
    bool QelLeftLine() const { return m_leftLine; }
    void setQelLeftLine(bool on);
    bool QelRightLine() const { return m_rightLine; }
    void setQelRightLine(bool on);
    bool QelBottomLine() const { return m_bottomLine; }
    void setQelBottomLine(bool on);

    TNavigateClick OnQelNavigateClick;
    TNavigateClick OnQelImageClick;
    TNavigateClick OnQelImageDblClick;
    TOnImageHint OnQelImageHint;
    TOnImageHintPos OnQelImageHintPos;
    TDrawPanelEvent OnDrawPanel;

    void SetImageHint(int index, const QString &hint);
    QString GetImageHint(int index) const;
    void ClearImageHint();
    void SetImageFlash(bool flash, int index);
    bool GetImageFlash(int index) const;
    void ClearImageFlash();
    // The first image (in index order) whose last painted rectangle holds the client point.
    int GetImageIndex(const QPoint &pt) const;
    void SetEnable(int index, bool enabled);

    // After the owner has set the properties: pictures and navigation buttons applied.
    void Loaded();

    // For the owner and tests: the flash timer, the balloon, a navigation button (nullptr
    // outside the buttons) and whether the flash phase is on.
    TTimer *FlashTimer() const { return m_flashTimer.get(); }
    TkivHintPopup *HintPopup() const { return m_hint; }
    QToolButton *NavigateButton(int index) const;
    bool FlashPhase() const { return m_flashPhase; }
    // The last painted rectangle of an image (empty before painting).
    QRect ImageRect(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void drawPanel(QPainter &p, int index, const QRect &rect);
    void flashTick();
    void imageListsChanged();
    bool anyFlashMark() const;
    void placeNavigateButtons();
    void makeNavigateButtons();
    bool navigateShown() const;
    void drawNavigateGlyph(QToolButton *button);
    void applyPicName(bool enabled);
    bool imageIndexValid(int index) const;

    std::vector<TStatusPanel> m_panels;
    TColor m_color = clBtnFace;
    TImageList *m_imageList = nullptr;
    TImageList *m_imageChange = nullptr;
    QPointer<TkivSkinData> m_skinData;
    int m_navigateIndex = -1;
    QString m_enablePicName;
    QString m_disablePicName;
    bool m_topLine = true;
    bool m_leftLine = false;
    bool m_rightLine = false;
    bool m_bottomLine = false;
    bool m_flashPhase = false;
    bool m_clickArmed = false; // a press began on the bar (a double click's release is no click)

    std::unique_ptr<TTimer> m_flashTimer;
    std::unique_ptr<TImageList> m_enableImages;
    std::unique_ptr<TImageList> m_disableImages;
    TkivHintPopup *m_hint = nullptr; // no parent: a top-level balloon
    // Made when they first show or are asked for: most bars never show them.
    std::vector<QToolButton *> m_navButtons;
    int m_navCount = 0;
    std::unique_ptr<TStringList> m_flashList;
    std::unique_ptr<TStringList> m_rectList;
    std::unique_ptr<TStringList> m_hintList;
};
