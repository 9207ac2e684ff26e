#pragma once
// The page-control family the closable form tabs stand on: TQelCustomTabControl keeps the tab
// strings, the selected tab and the plain tab rectangles; TQelPageControl keeps the pages,
// one tab per page whose TabVisible is set (so tab and page indices differ) and puts the
// active page into the page area; TQelTabSheet is a page with a tag text, a load state, a
// load-details event and the form it hosts. Nothing here draws tabs: subclasses do.

#include "platform/vcl/color.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class TImageList;
class TQelPageControl;

enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };

class TQelCustomTabControl : public QWidget
{
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject *sender)>;
    using TTabChangingEvent = std::function<void(QObject *sender, bool &allowChange)>;

    explicit TQelCustomTabControl(QWidget *parent = nullptr);

    TColor Color() const { return m_color; }
    void setColor(TColor c);
    // 0: the font's height + 6.
    int TabHeight() const { return m_tabHeight; }
    void setTabHeight(int h);
    TTabStyle Style() const { return m_style; }
    void setStyle(TTabStyle s);
    TImageList *Images() const { return m_images; }
    void setImages(TImageList *images); // not owned
    bool OwnerDraw() const { return m_ownerDraw; }
    void setOwnerDraw(bool on) { m_ownerDraw = on; }

    int TabCount() const { return static_cast<int>(m_tabs.size()); }
    QString TabText(int index) const { return m_tabs.value(index); }
    int TabIndex() const { return m_tabIndex; }
    virtual void setTabIndex(int index);
    // The plain tab rectangle: tabs side by side from x 2, each as wide as its text + 12 (and
    // the image list's width + 3 with images), TabHeight high from y 2; empty outside.
    QRect TabRect(int index) const;
    int IndexOfTabAt(int x, int y) const;
    // Height of the strip above the page area.
    int StripHeight() const { return EffectiveTabHeight() + 4; }
    int EffectiveTabHeight() const;

    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;

    // Whether the selection may leave the current tab (OnChanging).
    virtual bool CanChange();
    virtual void Change();

protected:
    QStringList m_tabs;
    int m_tabIndex = -1;

private:
    TColor m_color = clBtnFace;
    int m_tabHeight = 0;
    TTabStyle m_style = tsTabs;
    TImageList *m_images = nullptr;
    bool m_ownerDraw = false;
};

class TQelTabSheet : public QWidget
{
    Q_OBJECT
    friend class TQelPageControl;

public:
    using TTabLoadDetails = std::function<void(QObject *sender, int &loadState)>;

    explicit TQelTabSheet(QWidget *parent = nullptr);
    ~TQelTabSheet() override;

    TQelPageControl *PageControl() const { return m_pageControl; }
    // Puts the sheet into the control (null takes it out).
    void setPageControl(TQelPageControl *control);
    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);
    bool TabVisible() const { return m_tabVisible; }
    void setTabVisible(bool on);
    int ImageIndex() const { return m_imageIndex; }
    void setImageIndex(int index);
    int PageIndex() const;
    // The sheet's tab, -1 when it has none.
    int TabIndex() const;

    QString QelTag;
    TTabLoadDetails OnQelLoadDetails;
    int QelLoadState = 0;
    QWidget *QelForm() const { return m_form; }
    virtual void setQelForm(QWidget *form);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    QPointer<QWidget> m_form;

private:
    QPointer<TQelPageControl> m_pageControl;
    QString m_caption;
    bool m_tabVisible = true;
    int m_imageIndex = -1;
};

class TQelPageControl : public TQelCustomTabControl
{
    Q_OBJECT
    friend class TQelTabSheet;

public:
    explicit TQelPageControl(QWidget *parent = nullptr);
    ~TQelPageControl() override;

    int PageCount() const { return static_cast<int>(m_pages.size()); }
    TQelTabSheet *Pages(int index) const;
    TQelTabSheet *ActivePage() const { return m_activePage; }
    void setActivePage(TQelTabSheet *page);
    int ActivePageIndex() const;
    void setActivePageIndex(int index);
    int PageIndexFromTabIndex(int tabIndex) const;
    TQelTabSheet *PageFromTabIndex(int tabIndex) const
    {
        return Pages(PageIndexFromTabIndex(tabIndex));
    }
    // Wraps round; null when no page qualifies.
    TQelTabSheet *FindNextPage(TQelTabSheet *current, bool goForward, bool checkTabVisible) const;
    void SelectNextPage(bool goForward, bool checkTabVisible = true);

    void setTabIndex(int index) override;
    // The page area inside the client rectangle.
    virtual QRect AdjustClientRect() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void insertPage(TQelTabSheet *page);
    void removePage(TQelTabSheet *page);
    void updateTabs();
    void placePages();

private:
    std::vector<TQelTabSheet *> m_pages;
    TQelTabSheet *m_activePage = nullptr;
};
