#pragma once
// Parts of the main window: its status bar, the builder of the navigation desk, and the
// interface of the extra menu actions.

#include "client/menu_item.h"
#include "controls/skin/skin_data.h" // the status bar keeps its pack in a QPointer
#include "controls/skin/status_bar.h"
#include "controls/skin/navigate.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class TImageList;
struct TQelfmMess;

// The main window's status bar: the skinned bar with the panel and announcement calls the
// main window uses (status image 0 flashes while an announcement waits).
class THisStatusBar : public TkivStatusBar
{
public:
    explicit THisStatusBar(QWidget *parent = nullptr);
    ~THisStatusBar() override;
    // Panels of these widths; 0, 1 and 6 right-aligned as the main window shows them.
    void SetPanels(const QList<int> &widths);
    int PanelWidth(int index) const;
    void SetPanelWidth(int index, int width);
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString &text);
    bool ImageFlashing() const { return m_flashing; }
    QString ImageHint() const { return m_imageHint; }
    void SetImageFlashing(bool on, const QString &hint);
    std::function<void(int imageIndex)> OnImageDblClick;

private:
    bool m_flashing = false;
    QString m_imageHint;
    // Status image 0 (the announcement bell) and its flash picture.
    std::unique_ptr<TImageList> ilSB;
    std::unique_ptr<TImageList> ilSB2;
};

// The navigation desk of the first page: the top bar over the left module column, the flow
// area (with a hidden second bar below it) and the report column, laid out on page and set up
// with their skin pictures. The bars are children of page.
struct THisNavigationDesk {
    TkivNavigate *nvTop, *nvReport, *nvModule, *sn_Flow, *kivNavigate2;
};
THisNavigationDesk BuildNavigationDesk(QWidget *page);

// The extra menu actions and system announcements of the site (TQelDefine, qel_define.h).
class IQelDefine
{
public:
    virtual ~IQelDefine() = default;
    virtual int GetFormMess(QObject *Sender, TQelfmMess &mess) = 0;
    virtual int GetClassMess(int type) = 0;
    virtual QString Value(const QString &name) const = 0;
    virtual void SetMenu(TMenuItem *item) = 0;
    virtual void InitPro() = 0;
};
