#include "controls/grids/edits/edit_labels.h"

#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QWidget>

TEditLabels::TEditLabels(QWidget *control, bool createCaption)
    : m_control(control), m_hasCaption(createCaption), m_captionText(control->objectName()),
      m_name(control->objectName())
{
    // The caption label is made when it is first shown or asked for, the "needed" mark when
    // the control is first marked: most controls never show either.
}

QLabel *TEditLabels::Caption() const
{
    if (m_hasCaption && !m_caption)
        const_cast<TEditLabels *>(this)->makeCaption();
    return m_caption;
}

void TEditLabels::makeCaption()
{
    m_caption = new QLabel(m_captionText, m_control);
    m_caption->setObjectName(QStringLiteral("SubLabel"));
    m_caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_caption->setBuddy(m_control);
    m_caption->adjustSize();
    m_caption->hide();
    place(m_caption, m_captionVisible);
    Layout();
}

void TEditLabels::makeMark()
{
    m_mark = new QLabel(QStringLiteral("*"), m_control);
    QPalette pal = m_mark->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    m_mark->setPalette(pal);
    m_mark->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_mark->setBuddy(m_control);
    m_mark->adjustSize();
    m_mark->hide();
}

TEditLabels::~TEditLabels()
{
    // Labels shown beside the control belong to its parent; they go with the control.
    for (QLabel *label : {m_caption.data(), m_mark.data()})
        if (label && label->parentWidget() != m_control)
            delete label;
}

QString TEditLabels::CaptionText() const
{
    if (m_caption)
        return m_caption->text();
    return m_hasCaption ? m_captionText : QString();
}

void TEditLabels::SetCaptionText(const QString &text)
{
    if (!m_hasCaption)
        return;
    m_captionText = text;
    if (!m_caption)
        return;
    m_caption->setText(text);
    m_caption->adjustSize();
    Layout();
}

void TEditLabels::SetPosition(TLabelPosition p)
{
    m_position = p;
    Layout();
}

void TEditLabels::SetSpacing(int s)
{
    m_spacing = s;
    Layout();
}

void TEditLabels::SetCaptionVisible(bool on)
{
    m_captionVisible = on;
    if (on && m_hasCaption && !m_caption)
        makeCaption();
    UpdateVisibility();
}

void TEditLabels::SetNeeded(bool on)
{
    if (on && !m_mark)
        makeMark();
    m_needed = on;
    UpdateVisibility();
    Layout();
}

void TEditLabels::AutoSize()
{
    if (m_caption)
        m_caption->adjustSize();
    if (m_mark)
        m_mark->adjustSize();
    Layout();
}

void TEditLabels::Layout()
{
    const QRect g = m_control->geometry();
    const int s = m_spacing;
    if (m_mark)
        m_mark->move(g.left() + g.width() + s, g.top() + (g.height() - m_mark->height()) / 2);
    if (!m_caption)
        return;
    const int w = m_caption->width();
    const int h = m_caption->height();
    const int sideTop = m_topAlignedSide ? g.top() : g.top() + (g.height() - h) / 2;
    switch (m_position) {
    case lpAbove:
        m_caption->move(g.left(), g.top() - h - s);
        break;
    case lpBelow:
        m_caption->move(g.left(), g.top() + g.height() + s);
        break;
    case lpLeft:
        m_caption->move(g.left() - w - s, sideTop);
        break;
    case lpRight:
        m_caption->move(g.left() + g.width() + s, sideTop);
        break;
    }
}

void TEditLabels::place(QLabel *label, bool on)
{
    if (!label)
        return;
    QWidget *parent = m_control->parentWidget();
    QWidget *home = on && parent ? parent : m_control;
    if (label->parentWidget() != home)
        label->setParent(home);
    // A control on a form that is not shown yet is hidden without being hidden
    // explicitly: its labels show with the form.
    label->setVisible(on && parent && m_control->isVisibleTo(parent));
}

void TEditLabels::UpdateVisibility()
{
    place(m_caption, m_captionVisible);
    place(m_mark, m_needed);
    Layout();
    UpdateEnabled();
}

void TEditLabels::UpdateEnabled()
{
    // A label that is a child of a disabled control is disabled with it; that one is
    // never shown, so only the shown ones need it.
    if (m_caption)
        m_caption->setEnabled(true);
    if (m_mark)
        m_mark->setEnabled(m_caption ? m_caption->isEnabled() : true);
}

void TEditLabels::NameChanged(const QString &newName)
{
    if (m_hasCaption && CaptionText() == m_name)
        SetCaptionText(newName);
    m_name = newName;
}

void TEditLabels::ControlEvent(const QEvent *e)
{
    switch (e->type()) {
    case QEvent::ParentChange:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        UpdateVisibility();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        Layout();
        break;
    case QEvent::EnabledChange:
        UpdateEnabled();
        break;
    default:
        break;
    }
}
