#include "controls/skin/hint_text.h"

#include "controls/skin/hint_popup.h"
#include "platform/vcl/timer.h"

#include <QCursor>

TQelHintText::TQelHintText(QWidget *parent)
    : QWidget(parent), FBalloonHint(std::make_unique<TkivHintPopup>()), FTimer(new TTimer(this))
{
    QWidget::hide();
    FTimer->setEnabled(false);
    FTimer->setInterval(3000);
    FTimer->OnTimer = [this] { Hide(); };
}

TQelHintText::~TQelHintText() = default;

void TQelHintText::SetShowTime(int Interval)
{
    FTimer->setInterval(Interval);
}

void TQelHintText::SetExcursion(int iX, int iY)
{
    FiExcursionX = iX;
    FiExcursionY = iY;
}

void TQelHintText::SetHint(const QString &sHint, int iX, int iY)
{
    if (sHint.isEmpty()) {
        Hide();
        return;
    }
    FTimer->setEnabled(false);
    FBalloonHint->ShowHint(QPoint(iX, iY), sHint);
    FTimer->setEnabled(true);
}

void TQelHintText::SetHint(const QString &sHint)
{
    const QPoint p = QCursor::pos();
    SetHint(sHint, p.x() + FiExcursionX, p.y() + FiExcursionY);
}

void TQelHintText::Hide()
{
    FTimer->setEnabled(false);
    FBalloonHint->HideHint();
}
