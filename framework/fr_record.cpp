/*
 * Shows a row of four picture buttons that step through records someone else owns. The owner
 * passes a callback through setIndex, and each click calls goTo, which hands the wanted index to
 * that callback and gets the record count back. After each move the end buttons are disabled as
 * needed, and every button's picture is reloaded from a file chosen by its enabled state. Until a
 * callback is set, the buttons stay hidden and goTo does nothing.
 */
#include "framework/fr_record.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

TQelPictureButton::TQelPictureButton(QWidget *parent) : QWidget(parent)
{
    setFixedSize(24, 24);
    setCursor(Qt::PointingHandCursor);
}

void TQelPictureButton::setPicture(const QImage &picture, const QString &name)
{
    m_picture = picture;
    m_name = name;
    update();
}

void TQelPictureButton::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    // Scales the picture to fit 24 by 24, keeping its proportions, and centres it. A 48 by 32
    // image becomes 24 by 16 drawn at (0, 4).
    const QSize s = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
    p.drawImage(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s),
                m_picture);
}

void TQelPictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A click counts only when the left button is released inside the widget while it is enabled
    // and has a handler.
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->pos()) &&
        OnClick)
        OnClick();
}

TfrRecord::TfrRecord(QWidget *parent) : TFrame(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto make = [&](const char *name, const QString &hint) {
        auto *b = new TQelPictureButton(this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        // Buttons stay hidden until setIndex receives a non-empty callback.
        b->hide();
        layout->addWidget(b);
        return b;
    };
    imgFirst = make("imgFirst", QStringLiteral("第一条"));
    imgPrevious = make("imgPrevious", QStringLiteral("上一条"));
    imgNext = make("imgNext", QStringLiteral("下一条"));
    imgLast = make("imgLast", QStringLiteral("最后一条"));
    layout->addStretch();
    imgFirst->OnClick = [this] { goTo(1); };
    imgPrevious->OnClick = [this] { goTo(std::max(1, m_Index - 1)); };
    imgNext->OnClick = [this] { goTo(std::min(m_iCount, m_Index + 1)); };
    imgLast->OnClick = [this] { goTo(m_iCount); };
    drawButtons();
}

void TfrRecord::setIndex(int Index, TOnQelRecord AOnQelRecord, bool isEvents)
{
    m_Index = Index;
    FOnQelRecord = std::move(AOnQelRecord);
    if (!FOnQelRecord)
        return;
    for (TQelPictureButton *b : {imgFirst, imgPrevious, imgNext, imgLast})
        b->show();
    if (isEvents)
        goTo(Index);
}

void TfrRecord::goTo(int i)
{
    if (!FOnQelRecord)
        return;
    m_Index = i;
    // The callback runs first, so m_iCount holds the count it just reported before the end buttons
    // are enabled from it.
    FOnQelRecord(i, m_iCount);
    imgNext->setEnabled(i != m_iCount);
    imgPrevious->setEnabled(i != 1);
    imgFirst->setEnabled(imgPrevious->isEnabled());
    imgLast->setEnabled(imgNext->isEnabled());
    drawButtons();
}

void TfrRecord::drawButtons()
{
    const std::pair<TQelPictureButton *, const char *> buttons[] = {
        {imgFirst, "First"}, {imgPrevious, "Previous"}, {imgNext, "Next"}, {imgLast, "Last"}};
    for (const auto &[b, name] : buttons) {
        // imgNext enabled loads Images\btn_PageNext1.png; disabled, it loads
        // Images\btn_PageNext0.png.
        const QString file = QStringLiteral("Images\\btn_Page") + QLatin1String(name) +
                             (b->isEnabled() ? QStringLiteral("1.png") : QStringLiteral("0.png"));
        QImage picture;
        // Without a data module the picture stays null and paintEvent draws nothing.
        if (TDM *dm = GetDM())
            dm->LoadPngFileByPicture(picture, file);
        b->setPicture(picture, file);
    }
}
