#include "client/his_main_parts.h"

#include <QHBoxLayout>
#include <QLabel>

THisStatusBar::THisStatusBar(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
}

void THisStatusBar::SetPanels(const QList<int> &widths)
{
    qDeleteAll(m_panels);
    m_panels.clear();
    for (int w : widths) {
        auto *label = new QLabel(this);
        label->setFixedWidth(w);
        layout()->addWidget(label);
        m_panels << label;
    }
}

int THisStatusBar::PanelWidth(int index) const
{
    return index >= 0 && index < PanelCount() ? m_panels[index]->width() : 0;
}

void THisStatusBar::SetPanelWidth(int index, int width)
{
    if (index >= 0 && index < PanelCount())
        m_panels[index]->setFixedWidth(qMax(0, width));
}

QString THisStatusBar::PanelText(int index) const
{
    return index >= 0 && index < PanelCount() ? m_panels[index]->text() : QString();
}

void THisStatusBar::SetPanelText(int index, const QString &text)
{
    if (index >= 0 && index < PanelCount())
        m_panels[index]->setText(text);
}

void THisStatusBar::SetImageFlashing(bool on, const QString &hint)
{
    m_flashing = on;
    m_imageHint = on ? hint : QString();
    setToolTip(m_imageHint);
}

std::function<QList<TImageModule>(const QString &)> THisNavBar::FlowPageSource;

THisNavBar::THisNavBar(QWidget *parent) : QWidget(parent) {}

void THisNavBar::Clear()
{
    Modules.clear();
    Selected = -1;
}

TImageModule *THisNavBar::Add(const TImageModule &button)
{
    Modules.push_back(std::make_unique<TImageModule>(button));
    return Modules.back().get();
}

TImageModule *THisNavBar::Find(const QString &name) const
{
    for (const auto &m : Modules)
        if (m->Name == name)
            return m.get();
    return nullptr;
}

int THisNavBar::IndexOf(const TImageModule *button) const
{
    for (size_t i = 0; i < Modules.size(); ++i)
        if (Modules[i].get() == button)
            return static_cast<int>(i);
    return -1;
}

void THisNavBar::Select(TImageModule *button)
{
    Selected = IndexOf(button);
}

TImageModule *THisNavBar::SelectedModule() const
{
    return Selected >= 0 && Selected < static_cast<int>(Modules.size()) ? Modules[Selected].get()
                                                                         : nullptr;
}

void THisNavBar::Click(TImageModule *button)
{
    if (button && button->Enabled && button->Visible && OnQelClickModule)
        OnQelClickModule(this, button);
}

void THisNavBar::QelFlowName(const QString &name)
{
    Clear();
    FlowName = name;
    if (FlowPageSource)
        for (const TImageModule &b : FlowPageSource(name))
            Add(b);
}
