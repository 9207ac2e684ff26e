#pragma once
// TQelHintText: shows one text as a balloon hint at a screen point and hides it after a
// set time (3000 ms by default). The control itself is never visible; the display grid
// uses it for its cell hints.

#include <QPoint>
#include <QWidget>
#include <memory>

class TTimer;
class TkivHintPopup;

class TQelHintText : public QWidget
{
public:
    explicit TQelHintText(QWidget *parent = nullptr);
    ~TQelHintText() override;

    void SetShowTime(int Interval);
    void SetExcursion(int iX, int iY);
    // An empty text hides; otherwise shows the text at the screen point and starts the
    // timer that hides it.
    void SetHint(const QString &sHint, int iX, int iY);
    // The same at the mouse cursor moved by the excursion.
    void SetHint(const QString &sHint);
    void Hide();

    TkivHintPopup *BalloonHint() const { return FBalloonHint.get(); }
    TTimer *Timer() const { return FTimer; }
    int ExcursionX() const { return FiExcursionX; }
    int ExcursionY() const { return FiExcursionY; }

private:
    std::unique_ptr<TkivHintPopup> FBalloonHint;
    TTimer *FTimer;
    int FiExcursionX = 13;
    int FiExcursionY = 10;
};
