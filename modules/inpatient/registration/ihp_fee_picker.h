#pragma once
// TfmIhpFee ("住院项目"): the multi-select item picker of the bed grade dialog. A class tree
// (template Clibase_XMselect_SQL/sql: item kinds under the node 8888, fee classes under 9999)
// narrows a paged item list (template fIhpFeeDict/fm, one page for isCount 0, its "count" for
// isCount 1) with check boxes; the search edit filters by code, name and pinyin.
//
// The choice is m_XMidList, the comma-separated "项目名称id" of the checked rows without
// duplicates. It outlives paging, the tree and the search: every loaded page shows its rows
// that are in the list checked, and a box (a row's, or the title's for the whole page) adds
// or removes only the rows of the page. "选择" (F5) closes with m_actselect set when the list
// is not empty; "刷新" empties it.
//
// Call order: construct, initFm(option, item kind, privilege id) (loads tree and list), show
// modally, then read m_actselect and m_XMidList.

#include "framework/qel_form.h"
#include "framework/sql_steps.h"

#include <QStringList>

class QToolButton;
class TfrSetPage;
class TkivButtonedEdit;
class TkivInputGrid;
class TkivStatusBar;
class TkivTreeView;

class TfmIhpFee : public TQelForm
{
    Q_OBJECT
public:
    explicit TfmIhpFee(QWidget *parent = nullptr, qint64 tag = 0);

    // iType is the item kind passed to the list as socode.
    bool initFm(int iOpt, int iType, int iPrivilegeID);
    // The same with the kind as text (a whole number; anything else is kind 0).
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    // The current page of the tree node, search text and paging; false when it failed.
    bool LoadList();
    void ac_SelectExecute();

    int m_iType = 0;
    QString m_XMidList;
    bool m_actselect = false;

    TkivButtonedEdit *bteSearch = nullptr;
    TkivTreeView *TV = nullptr;
    TkivInputGrid *sg = nullptr;
    TkivStatusBar *SB = nullptr;
    TfrSetPage *frSetPage1 = nullptr;
    QToolButton *btnSelect = nullptr, *btnRefresh = nullptr, *btnSet = nullptr;
    QToolButton *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // The list follows the page's boxes.
    void syncPageChoice();
    void checkChosenRows();

    qel::sql::TCheckedIdSet m_chosen; // ticked on any page
    bool m_loading = false;
    bool m_shown = false;
};
