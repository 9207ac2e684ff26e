#pragma once
// The caption label and the red required mark ("*") placed beside an edit control. Both
// are siblings of the control while shown and go with the control when it is destroyed.

#include <QLabel>
#include <QPointer>
#include <QString>

class QEvent;
class QWidget;

enum TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };

class TEditLabels
{
public:
    // With createCaption False only the mark is made (the labelled edit brings its own
    // caption label through setCaptionLabel).
    TEditLabels(QWidget *control, bool createCaption);
    ~TEditLabels();
    TEditLabels(const TEditLabels &) = delete;
    TEditLabels &operator=(const TEditLabels &) = delete;

    // Made on first use.
    QLabel *Caption() const;
    // Null until the control is first marked as needed.
    QLabel *Mark() const { return m_mark; }

    QString CaptionText() const;
    void SetCaptionText(const QString &text);

    TLabelPosition Position() const { return m_position; }
    void SetPosition(TLabelPosition p);
    int Spacing() const { return m_spacing; }
    void SetSpacing(int s);
    bool CaptionVisible() const { return m_captionVisible; }
    void SetCaptionVisible(bool on);
    bool Needed() const { return m_needed; }
    void SetNeeded(bool on);
    // The memo aligns a left or right caption with its top instead of centring it.
    void SetTopAlignedSide(bool on) { m_topAlignedSide = on; }

    // Both labels size themselves to their text (done by Loaded).
    void AutoSize();
    // Places both labels around the control's geometry.
    void Layout();
    // Parents and shows the labels as the flags and the control's visibility say; call on
    // parent changes and when the control is shown or hidden.
    void UpdateVisibility();
    // Labels never grey out: the caption stays enabled, the mark follows it.
    void UpdateEnabled();
    // Follows the control's parent, visibility, geometry and enabled changes.
    void ControlEvent(const QEvent *e);
    // The caption follows the control's object name while it still shows the old one.
    void NameChanged(const QString &newName);

private:
    void place(QLabel *label, bool on);
    void makeMark();
    void makeCaption();

    QWidget *m_control;
    bool m_hasCaption;
    QString m_captionText;
    QPointer<QLabel> m_caption;
    QPointer<QLabel> m_mark;
    TLabelPosition m_position = lpLeft;
    int m_spacing = 3;
    bool m_captionVisible = false;
    bool m_needed = false;
    bool m_topAlignedSide = false;
    QString m_name;
};
