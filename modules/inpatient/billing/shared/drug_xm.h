#pragma once
// TfDrugXM ("药品项目库"): the modal drug and fee-item library from which charge entry (and
// the master-data windows) tick many items at once. Tab 0 lists drugs of the pricing
// warehouse (template ClibaseXZSearch/sg), tab 1 fee items of a service object
// (ClibaseXZXMSearch/sg); a class tree narrows the list by the node's pid
// (DrugXMTreeFilter); each page is followed by its count (isCount 1) for the paging frame.
//
// The choice is m_DrugIdList and m_XMidList (comma lists of ids, no duplicates); it outlives
// tabs, pages, the tree and the search. "选择" refuses an empty choice and a list over 500
// characters, else sets m_actselect and closes. Writes nothing.
//
// Call order: construct, initFm(mode, service object, warehouse, privilege id), show
// modally, read m_actselect and the two lists. Main thread only.

#include "framework/qel_form.h"

#include <QPair>

class QToolButton;
class TfrSetPage;
class TkivButtonedEdit;
class TkivInputGrid;
class TkivStatusBar;
class TkivTabControl;
class TkivTreeView;
class TTreeNode;

namespace qel::billing
{
// True for a non-empty comma list of 64-bit integers without blanks.
bool IsIdList(const QString &list);
// The list filter a tree node gives on a tab: parameter name and value; empty name for none.
QPair<QString, QString> DrugXMTreeFilter(int tab, const QString &pid, const QString &id,
                                         const QString &searchpath);
} // namespace qel::billing

class TfDrugXM : public TQelForm
{
    Q_OBJECT
public:
    static constexpr int kMaxListChars = 500;

    explicit TfDrugXM(QWidget *parent = nullptr, qint64 tag = 0);

    // True (and the form filled) only for a service object below 2 and a warehouse id.
    bool initFm(int iOpt, int iType, const QString &sDwhID, int iPrivilegeID);
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    bool LoadList();
    void ac_SelectExecute();
    // Takes the tick of a data row into the current tab's list.
    void TakeRow(int row);

    int m_iType = 0;
    QString m_sDwhID, m_sPatienttype;
    QString m_DrugIdList, m_XMidList;
    bool m_actselect = false;
    bool m_bIfSwitchToXm = false;
    bool m_tcChangFlag = false;

    TkivTabControl *TC = nullptr;
    TkivTreeView *TV = nullptr;
    TkivInputGrid *sg = nullptr;
    TkivButtonedEdit *btnSearch = nullptr;
    TkivStatusBar *SB = nullptr;
    TfrSetPage *frSetPage1 = nullptr;
    QToolButton *btnSelect = nullptr, *btnRefresh = nullptr, *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool loadTree();
    QString &currentList();
    void checkChosenRows();

    bool m_loading = false;
    bool m_shown = false;
};
