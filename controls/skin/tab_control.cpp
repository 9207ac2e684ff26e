#include "controls/skin/tab_control.h"

#include "platform/vcl/widgets/image_list.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QPainter>
#include <algorithm>

TQelCustomTabControl::TQelCustomTabControl(QWidget *parent) : QWidget(parent)
{
    resize(289, 193);
    setFocusPolicy(Qt::StrongFocus);
}

void TQelCustomTabControl::setColor(TColor c)
{
    m_color = c;
    update();
}

void TQelCustomTabControl::setTabHeight(int h)
{
    if (m_tabHeight == h)
        return;
    m_tabHeight = h;
    update();
}

void TQelCustomTabControl::setStyle(TTabStyle s)
{
    m_style = s;
    update();
}

void TQelCustomTabControl::setImages(TImageList *images)
{
    m_images = images;
    update();
}

int TQelCustomTabControl::EffectiveTabHeight() const
{
    return m_tabHeight > 0 ? m_tabHeight : fontMetrics().height() + 6;
}

void TQelCustomTabControl::setTabIndex(int index)
{
    m_tabIndex = index >= 0 && index < TabCount() ? index : -1;
    update();
}

QRect TQelCustomTabControl::TabRect(int index) const
{
    if (index < 0 || index >= TabCount())
        return QRect();
    const QFontMetrics fm = fontMetrics();
    const int extra = 12 + (m_images ? m_images->Width() + 3 : 0);
    int x = 2;
    for (int i = 0; i < index; ++i)
        x += fm.horizontalAdvance(m_tabs[i]) + extra;
    return QRect(x, 2, fm.horizontalAdvance(m_tabs[index]) + extra, EffectiveTabHeight());
}

int TQelCustomTabControl::IndexOfTabAt(int x, int y) const
{
    if (!rect().contains(x, y))
        return -1;
    for (int i = 0; i < TabCount(); ++i)
        if (TabRect(i).contains(x, y))
            return i;
    return -1;
}

bool TQelCustomTabControl::CanChange()
{
    bool allow = true;
    if (OnChanging)
        OnChanging(this, allow);
    return allow;
}

void TQelCustomTabControl::Change()
{
    if (OnChange)
        OnChange(this);
}

TQelTabSheet::TQelTabSheet(QWidget *parent) : QWidget(parent)
{
    hide();
}

TQelTabSheet::~TQelTabSheet()
{
    if (m_pageControl)
        m_pageControl->removePage(this);
}

void TQelTabSheet::setPageControl(TQelPageControl *control)
{
    if (m_pageControl == control)
        return;
    if (m_pageControl)
        m_pageControl->removePage(this);
    m_pageControl = control;
    if (control) {
        setParent(control);
        control->insertPage(this);
    }
}

void TQelTabSheet::setCaption(const QString &caption)
{
    m_caption = caption;
    if (m_pageControl)
        m_pageControl->updateTabs();
}

void TQelTabSheet::setTabVisible(bool on)
{
    m_tabVisible = on;
    if (m_pageControl)
        m_pageControl->updateTabs();
}

void TQelTabSheet::setImageIndex(int index)
{
    m_imageIndex = index;
    if (m_pageControl)
        m_pageControl->update();
}

int TQelTabSheet::PageIndex() const
{
    if (!m_pageControl)
        return -1;
    for (int i = 0; i < m_pageControl->PageCount(); ++i)
        if (m_pageControl->Pages(i) == this)
            return i;
    return -1;
}

int TQelTabSheet::TabIndex() const
{
    if (!m_pageControl || !m_tabVisible)
        return -1;
    int tab = 0;
    for (int i = 0; i < m_pageControl->PageCount(); ++i) {
        TQelTabSheet *page = m_pageControl->Pages(i);
        if (page == this)
            return tab;
        if (page->TabVisible())
            ++tab;
    }
    return -1;
}

void TQelTabSheet::setQelForm(QWidget *form)
{
    m_form = form;
}

void TQelTabSheet::paintEvent(QPaintEvent *)
{
    // A page of a control takes the control's colour, no themed pane.
    if (!m_pageControl)
        return;
    QPainter p(this);
    p.fillRect(rect(), ToQColor(m_pageControl->Color()));
}

void TQelTabSheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_form)
        m_form->setGeometry(0, 0, width(), height());
}

TQelPageControl::TQelPageControl(QWidget *parent) : TQelCustomTabControl(parent) {}

TQelPageControl::~TQelPageControl()
{
    // Pages are children and go with the control; they must not reach back into it.
    for (TQelTabSheet *page : m_pages)
        page->m_pageControl = nullptr;
    m_pages.clear();
}

TQelTabSheet *TQelPageControl::Pages(int index) const
{
    return index >= 0 && index < PageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

void TQelPageControl::setActivePage(TQelTabSheet *page)
{
    if (page && page->PageControl() != this)
        return;
    if (m_activePage == page)
        return;
    if (m_activePage)
        m_activePage->hide();
    m_activePage = page;
    if (page) {
        page->setGeometry(AdjustClientRect());
        page->show();
        page->raise();
    }
    m_tabIndex = page ? page->TabIndex() : -1;
    update();
}

int TQelPageControl::ActivePageIndex() const
{
    return m_activePage ? m_activePage->PageIndex() : -1;
}

void TQelPageControl::setActivePageIndex(int index)
{
    setActivePage(Pages(index));
}

int TQelPageControl::PageIndexFromTabIndex(int tabIndex) const
{
    if (tabIndex < 0)
        return -1;
    int tab = 0;
    for (int i = 0; i < PageCount(); ++i) {
        if (!m_pages[static_cast<size_t>(i)]->TabVisible())
            continue;
        if (tab == tabIndex)
            return i;
        ++tab;
    }
    return -1;
}

TQelTabSheet *TQelPageControl::FindNextPage(TQelTabSheet *current, bool goForward,
                                            bool checkTabVisible) const
{
    const int n = PageCount();
    if (n == 0)
        return nullptr;
    int start = current ? current->PageIndex() : -1;
    if (start < 0)
        start = goForward ? n - 1 : 0;
    int i = start;
    for (int step = 0; step < n; ++step) {
        i = goForward ? (i + 1) % n : (i + n - 1) % n;
        TQelTabSheet *page = m_pages[static_cast<size_t>(i)];
        if (!checkTabVisible || page->TabVisible())
            return page;
    }
    return nullptr;
}

void TQelPageControl::SelectNextPage(bool goForward, bool checkTabVisible)
{
    TQelTabSheet *page = FindNextPage(m_activePage, goForward, checkTabVisible);
    if (page && page != m_activePage && CanChange()) {
        setActivePage(page);
        Change();
    }
}

void TQelPageControl::setTabIndex(int index)
{
    if (index < 0 || index >= TabCount()) {
        setActivePage(nullptr);
        return;
    }
    setActivePage(PageFromTabIndex(index));
}

QRect TQelPageControl::AdjustClientRect() const
{
    return QRect(0, StripHeight(), width(), qMax(0, height() - StripHeight()));
}

void TQelPageControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePages();
}

void TQelPageControl::insertPage(TQelTabSheet *page)
{
    m_pages.push_back(page);
    updateTabs();
}

void TQelPageControl::removePage(TQelTabSheet *page)
{
    auto it = std::find(m_pages.begin(), m_pages.end(), page);
    if (it == m_pages.end())
        return;
    m_pages.erase(it);
    page->m_pageControl = nullptr;
    if (m_activePage == page)
        m_activePage = nullptr;
    updateTabs();
}

void TQelPageControl::updateTabs()
{
    m_tabs.clear();
    for (TQelTabSheet *page : m_pages)
        if (page->TabVisible())
            m_tabs << page->Caption();
    m_tabIndex = m_activePage ? m_activePage->TabIndex() : -1;
    update();
}

void TQelPageControl::placePages()
{
    if (m_activePage)
        m_activePage->setGeometry(AdjustClientRect());
}
