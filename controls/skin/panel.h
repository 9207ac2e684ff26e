#pragma once
// The skinned containers most windows are built from: TkivPanel (optional gradient, cancel-mode
// event, enable link), TkivGroupbox (drawn here: frame or engraved top line, caption ending in a
// full-width colon, optional gradient caption tab, client offsets) and the style object both
// share. TkivLabel is the plain skinned label.

#include "platform/vcl/color.h"

#include <QLabel>
#include <QObject>
#include <QWidget>
#include <functional>

// The cancel-mode notice a container sends to the controls on it (open drop-downs and popup
// panels close). Controls that care handle this event type.
int CancelModeEventType();
// Sends the notice to the widget.
void SendCancelMode(QWidget *widget);
// From the first call on, a mouse press anywhere in a window first sends the notice to that
// window's focused control, so a control that opened something learns of a click elsewhere.
void InstallCancelModeNotice();

enum TDrawingStyle { dsNormal, dsGradient };
enum TGradientDirection { gdHorizontal, gdVertical };
enum TBevelCut { bvNone, bvLowered, bvRaised };

// Drawing style of a panel or group box; every setter repaints the owner at once.
class TkivSkinStyle : public QObject
{
    Q_OBJECT
public:
    explicit TkivSkinStyle(QWidget *owner);

    TDrawingStyle QelDrawingStyle() const { return m_style; }
    void setQelDrawingStyle(TDrawingStyle v);
    TGradientDirection QelGradientDirection() const { return m_direction; }
    void setQelGradientDirection(TGradientDirection v);
    TColor QelGradientStartColor() const { return m_start; }
    void setQelGradientStartColor(TColor v);

    // With dsGradient, fills rect from the start colour to endColor; nothing otherwise.
    void PaintGradient(QPainter &painter, const QRect &rect, TColor endColor) const;

private:
    void repaintOwner();
    QWidget *m_owner;
    TDrawingStyle m_style = dsNormal;
    TGradientDirection m_direction = gdHorizontal;
    TColor m_start = clWhite;
};

// Sets the enabled flag of every widget placed directly on control (also those that came in
// through a frame on the form). Parts a control builds for itself are left alone.
void EnableChildControls(QWidget *form, QWidget *control, bool enabled);

class TkivPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TkivPanel(QWidget *parent = nullptr);

    TColor Color() const { return m_color; }
    void setColor(TColor c);
    QString Caption() const { return m_caption; }
    void setCaption(const QString &text);
    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void setBevelOuter(TBevelCut v);
    int BevelWidth() const { return m_bevelWidth; }
    void setBevelWidth(int v);

    TkivSkinStyle *QelSkinStyle() const { return m_skinStyle; }
    bool QelEnableLink() const { return m_enableLink; }
    void setQelEnableLink(bool on);
    std::function<void()> OnQelCancelMode;

    // Ends any mode the panel is in (the window lost activation, a popup took over), then
    // tells OnQelCancelMode.
    void CancelMode();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyEnableLink();
    TColor m_color = clBtnFace;
    QString m_caption;
    TBevelCut m_bevelOuter = bvRaised;
    int m_bevelWidth = 1;
    TkivSkinStyle *m_skinStyle;
    bool m_enableLink = true;
};

// The caption a group box shows: with the colon rule, a trailing ASCII colon gives way to
// the full-width one, which is added unless it is already there.
QString GroupboxCaptionText(const QString &caption, bool captionColon);

class TkivGroupbox : public QWidget
{
    Q_OBJECT
public:
    explicit TkivGroupbox(QWidget *parent = nullptr);

    TColor Color() const { return m_color; }
    void setColor(TColor c);
    QString Caption() const { return m_caption; }
    void setCaption(const QString &text);
    bool Ctl3D() const { return m_ctl3D; }
    void setCtl3D(bool on);
    bool ParentBackground() const { return m_parentBackground; }
    void setParentBackground(bool on);

    TkivSkinStyle *QelSkinStyle() const { return m_skinStyle; }
    int QelDeltaX() const { return m_deltaX; }
    void setQelDeltaX(int v);
    int QelDeltaY() const { return m_deltaY; }
    void setQelDeltaY(int v);
    bool QelFrameBorder() const { return m_frameBorder; }
    void setQelFrameBorder(bool on);
    bool QelNewStyle() const { return m_newStyle; }
    // True also sets QelDeltaY to 14.
    void setQelNewStyle(bool on);
    bool QelCaptionColon() const { return m_captionColon; }
    void setQelCaptionColon(bool on);
    bool QelEnableLink() const { return m_enableLink; }
    void setQelEnableLink(bool on);

    // The caption as drawn.
    QString ShownCaption() const { return GroupboxCaptionText(m_caption, m_captionColon); }
    // Where child controls go: below the caption line, moved by QelDeltaX and QelDeltaY.
    QRect ClientRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyClientRect();
    void applyEnableLink();
    TColor m_color = clBtnFace;
    TColor m_tabColor = clBtnFace; // follows Color
    QString m_caption;
    bool m_ctl3D = true;
    bool m_parentBackground = true;
    TkivSkinStyle *m_skinStyle;
    int m_deltaX = 0;
    int m_deltaY = 5;
    bool m_frameBorder = true;
    bool m_newStyle = false;
    bool m_captionColon = true;
    bool m_enableLink = false;
};

class TkivLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TkivLabel(QWidget *parent = nullptr);

    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    // Sets the text and, with AutoSize, the label's size to it.
    void setCaption(const QString &text);

private:
    bool m_autoSize = true;
};
