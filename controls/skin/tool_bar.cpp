#include "controls/skin/tool_bar.h"

#include "core/ui/canvas_draw.h"
#include "platform/vcl/widgets/image_list.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

TkivToolButton::TkivToolButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
}

void TkivToolButton::setImageIndex(int index)
{
    m_imageIndex = index;
    auto *bar = qobject_cast<TkivToolBar *>(parentWidget());
    TImageList *images = bar ? bar->Images() : nullptr;
    if (!images || index < 0 || index >= images->Count()) {
        setIcon(QIcon());
        return;
    }
    setIconSize(QSize(images->Width(), images->Height()));
    setIcon(QIcon(QPixmap::fromImage(images->Image(index))));
}

TkivToolBar::TkivToolBar(QWidget *parent) : QWidget(parent), m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void TkivToolBar::setImages(TImageList *images)
{
    m_images = images;
    for (int i = 0; i < ButtonCount(); ++i)
        Button(i)->setImageIndex(Button(i)->ImageIndex());
}

void TkivToolBar::setAutoSize(bool on)
{
    m_autoSize = on;
    Resize();
}

TkivToolButton *TkivToolBar::AddButton(int imageIndex, const QString &caption)
{
    auto *button = new TkivToolButton(this);
    m_layout->addWidget(button);
    button->setImageIndex(imageIndex);
    if (m_showCaptions && !caption.isEmpty()) {
        button->setText(caption);
        button->setToolButtonStyle(imageIndex < 0 ? Qt::ToolButtonTextOnly
                                                  : Qt::ToolButtonTextBesideIcon);
    }
    Resize();
    return button;
}

int TkivToolBar::ButtonCount() const
{
    return m_layout->count();
}

TkivToolButton *TkivToolBar::Button(int index) const
{
    auto item = m_layout->itemAt(index);
    return item ? qobject_cast<TkivToolButton *>(item->widget()) : nullptr;
}

void TkivToolBar::clearButtons()
{
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void TkivToolBar::ShowMenu(QMenuBar *menu)
{
    clearButtons();
    if (menu) {
        for (QAction *action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            TkivToolButton *button = AddButton(-1, action->text());
            button->setText(action->text());
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            if (action->menu()) {
                button->setMenu(action->menu());
                button->setPopupMode(QToolButton::InstantPopup);
            } else {
                connect(button, &QToolButton::clicked, action, &QAction::trigger);
            }
        }
    }
    Resize();
}

void TkivToolBar::Resize()
{
    if (m_autoSize)
        resize(m_layout->sizeHint().expandedTo(QSize(0, 0)));
}

void TkivToolBar::setTransparent(bool on)
{
    m_transparent = on;
    update();
}

void TkivToolBar::setQelTopLine(bool on)
{
    m_topLine = on;
    update();
}

void TkivToolBar::setQelBottomLine(bool on)
{
    m_bottomLine = on;
    update();
}

void TkivToolBar::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    const QRect r = event->rect();
    // Top to bottom, over the whole bar so a partial repaint matches the rest.
    if (!m_transparent)
        DrawGradient(p, rect(), m_gradientStart, true, m_gradientEnd);
    p.setClipRect(r);
    const QColor shadow = ToQColor(clBtnShadow), window = ToQColor(clWindow);
    if (m_bottomLine) {
        p.fillRect(r.left(), r.bottom() - 1, r.width(), 1, shadow);
        p.fillRect(r.left(), r.bottom(), r.width(), 1, window);
    }
    if (m_topLine) {
        p.fillRect(r.left(), 0, r.width(), 1, shadow);
        p.fillRect(r.left(), 1, r.width(), 1, window);
    }
}
