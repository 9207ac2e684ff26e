#pragma once
// TkivPanel and TkivLabel: the skinned panel and label, as far as the caption bar dresses
// them. The panel fills itself with a vertical gradient from GradientStartColor at the top to
// Color at the bottom (one colour when both are equal); the label sizes itself to its text.

#include "platform/vcl/color.h"

#include <QLabel>
#include <QWidget>

class TkivPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TkivPanel(QWidget *parent = nullptr);

    TColor Color() const { return m_color; }
    void setColor(TColor c);
    TColor GradientStartColor() const { return m_gradientStart; }
    void setGradientStartColor(TColor c);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TColor m_color = clBtnFace;
    TColor m_gradientStart = clBtnFace;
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
