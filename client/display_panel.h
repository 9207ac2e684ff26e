#pragma once
// TQelDisplayPanel: a panel that lays out labels and pictures from one layout string over a
// background picture. A layout string is a list of records separated by ";", each of
// "key:value," pairs: IT item type (0 label, 1 picture, others nothing), SC text, SN name,
// SH hint, L/T position (added to the start point), W/H size (or R/B edges when below 2),
// FS/FC/FB/FU font size, colour, bold, underline, FSC hover colour, OC click value.
// An item placed at or before the start point continues from the previous item's right or
// bottom edge and takes its size when it gives none. The panel owns its items.
//
// TqelDPLabel: a label that changes colour under the mouse and reports a click value.

#include "platform/vcl/color.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPoint>
#include <functional>
#include <vector>

class TkivSkinData;

using TQelCellCick = std::function<void(QObject *Sender, const QString &sCickValue)>;

class TqelDPLabel : public QLabel
{
public:
    explicit TqelDPLabel(QWidget *parent = nullptr);

    bool CanSelect() const { return FCanSelect; }
    void setCanSelect(bool on) { FCanSelect = on; }
    TColor FontColor() const { return FFontColor; }
    TColor SelectFontColor() const { return FSelectFontColor; }
    QString CickValue() const { return FsCickValue; }
    // The colour the label is drawn in now.
    TColor CurrentColor() const { return m_current; }
    void setTextColor(TColor c);
    // Hover only when the colour text (empty: the current colour) differs from the current.
    void SetSelectCole(const QString &sColor);
    // A non-empty value makes a click call onCick with the label and the value.
    void SetQelCellCick(const TQelCellCick &onCick, const QString &sCickValue);
    bool HasHover() const { return m_hover; }

protected:
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    bool FCanSelect = true;
    TColor FFontColor = 0;
    TColor FSelectFontColor = 0;
    QString FsCickValue;
    TQelCellCick FOnQelCellCick;
    TColor m_current = 0;
    bool m_hover = false;
};

class TQelDisplayPanel : public QFrame
{
public:
    explicit TQelDisplayPanel(QWidget *parent = nullptr);

    QImage Picture() const { return m_picture; }
    void setPicture(const QImage &picture);
    TkivSkinData *QelSkinData() const { return FSkinData; }
    void setQelSkinData(TkivSkinData *s) { FSkinData = s; }
    TQelCellCick OnQelCellCick;

    // Frees the items and builds them from the layout string.
    void AnalyStr(const QString &AStr);
    void SetStartPoint(int X, int Y) { FStartPoint = QPoint(X, Y); }
    QPoint StartPoint() const { return FStartPoint; }
    // The items in creation order (labels and pictures).
    const std::vector<QWidget *> &Items() const { return FItemList; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    void clearItems();
    std::vector<QWidget *> FItemList;
    TkivSkinData *FSkinData = nullptr;
    QPoint FStartPoint;
    QImage m_picture;
};
