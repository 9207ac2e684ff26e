#pragma once
// Parts of the main window: the plain status bar it shows until the skinned one takes its
// place behind the same field, the builder of the navigation desk, and the interface of
// the extra menu actions.

#include "client/menu_item.h"
#include "controls/skin/navigate.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
struct TQelfmMess;

// The status bar: owner-drawn panels by index, status image 0 that can flash.
class THisStatusBar : public QWidget
{
public:
    explicit THisStatusBar(QWidget *parent = nullptr);
    void SetPanels(const QList<int> &widths);
    int PanelCount() const { return static_cast<int>(m_panels.size()); }
    int PanelWidth(int index) const;
    void SetPanelWidth(int index, int width);
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString &text);
    bool ImageFlashing() const { return m_flashing; }
    QString ImageHint() const { return m_imageHint; }
    void SetImageFlashing(bool on, const QString &hint);
    std::function<void(int imageIndex)> OnImageDblClick;

private:
    QList<QLabel *> m_panels;
    bool m_flashing = false;
    QString m_imageHint;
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
