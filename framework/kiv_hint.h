#pragma once
// TkivHint: the balloon hint the form style hands to every form. Our own window: a rounded
// body with a white-to-lavender gradient, a bold title over a wrapped description, an
// optional picture, and a stem whose tip sits on the control that asked for the hint. A tool
// button's shortcut is added to the title. It hides again after HideAfter milliseconds.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class TImageList;
class TTimer;

class TkivHint : public QWidget
{
    Q_OBJECT
public:
    enum THintStyle { bhsStandard, bhsBalloon };
    // Lets the owner change the texts before they are measured.
    using TOnQelPrepareHint = std::function<void(QWidget *hintControl, TkivHint *hintWindow,
                                                 QString &title, QString &description)>;
    // Lets the owner move the screen point the stem ends on.
    using TOnQelShowHint =
        std::function<void(QWidget *hintControl, TkivHint *hintWindow, QPoint &stemPos)>;

    explicit TkivHint(QWidget *parent = nullptr);
    ~TkivHint() override;

    QString Title;
    QString Description;
    TImageList *Images = nullptr; // not owned
    int ImageIndex = -1;
    THintStyle Style = bhsBalloon;
    // Above the point with the stem at the bottom; ShowHint turns it when there is no room.
    bool PopAbove = true;
    int HideAfter() const;
    void setHideAfter(int ms);

    TOnQelPrepareHint OnQelPrepareHint;
    TOnQelShowHint OnQelShowHint;

    // The control the last hint was sized for.
    QWidget *HintControl() const { return m_hintControl; }

    // Takes title and description from the control's tool tip ("title|description"; without
    // a bar the whole text is the title), sizes, places on the control and shows.
    // cursorGlobal is where the mouse is (the point for controls other than tool buttons).
    void ShowHint(QWidget *control, const QPoint &cursorGlobal);
    void HideHint();

    // Sizing: the shortcut title, the prepare event, then the window size.
    void SetHintSize(QWidget *control);
    // Where the stem ends, in window coordinates (its tip), for the current size.
    QPoint StemTip() const;
    // The hint as drawn, for checks of its look.
    QImage Render();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintHint(QPainter &p);
    QRect textArea() const;
    int stemHeight() const { return Style == bhsBalloon ? 10 : 0; }

    QPointer<QWidget> m_hintControl;
    TTimer *m_hideTimer = nullptr;
};

// "title|description" split as the hint reads a control's tool tip.
void SplitHintText(const QString &hint, QString &title, QString &description);
