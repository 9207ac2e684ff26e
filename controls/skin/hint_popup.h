#pragma once
// TkivHintPopup: the balloon hint of grids and bars. A translucent, click-through window
// with a rounded body and a stem pointing at a screen point, an optional picture, a bold
// title and a description. ShowHint may wait QelShowDelay before showing and hides again
// after QelShowHold; both in milliseconds, 0 for at once and for never. The owner creates
// it without a parent and deletes it.

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>

class TImageList;
class TTimer;

class TkivHintPopup : public QWidget
{
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject *sender)>;

    explicit TkivHintPopup(QWidget *parent = nullptr);
    ~TkivHintPopup() override;

    bool QelHintVisible() const { return m_hintVisible; }
    quint16 QelShowDelay() const { return m_showDelay; }
    void setQelShowDelay(quint16 ms) { m_showDelay = ms; }
    quint16 QelShowHold() const { return m_showHold; }
    void setQelShowHold(quint16 ms) { m_showHold = ms; }
    // The stem's tip in window coordinates, as last placed.
    QPoint QelStemPoint() const { return m_stemTip; }
    QString QelTitle() const { return m_title; }
    void setQelTitle(const QString &title) { m_title = title; }
    QString QelDescription() const { return m_description; }
    void setQelDescription(const QString &text) { m_description = text; }
    TImageList *QelImages() const { return m_images; }
    void setQelImages(TImageList *images) { m_images = images; }
    int QelImageIndex() const { return m_imageIndex; }
    void setQelImageIndex(int index) { m_imageIndex = index; }
    // True: the balloon sits above the point with its stem at the bottom.
    bool QelPopAbove() const { return m_popAbove; }
    void setQelPopAbove(bool on) { m_popAbove = on; }
    quint16 QelBalloonStemHeight() const { return m_stemHeight; }
    void setQelBalloonStemHeight(quint16 h) { m_stemHeight = h; }

    TNotifyEvent OnQelShowHint;
    TNotifyEvent OnQelHideHint;

    // Takes the text and the screen point; shows at once or after the show delay.
    void ShowHint(const QPoint &pt, const QString &hint);
    // Shows the current text at the current point (nothing for a blank text).
    void ShowHint();
    void HideHint();

    TTimer *Timer() const { return m_timer; }
    // The balloon as drawn, for checks of its look.
    QImage Render();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sizeBalloon();
    void placeBalloon();
    void paintBalloon(QPainter &p);
    void tick();

    bool m_hintVisible = false;
    quint16 m_showDelay = 0;
    quint16 m_showHold = 0;
    QPoint m_stemTip;
    bool m_stemMirrored = false;
    QString m_title;
    QString m_description;
    TImageList *m_images = nullptr;
    int m_imageIndex = -1;
    bool m_popAbove = true;
    quint16 m_stemHeight = 10;
    QPoint m_point;
    bool m_destroying = false;
    TTimer *m_timer = nullptr;
};
