#pragma once
// Report formulas: the columns of fee statistics. TfFormulaView ("报表公式", privilege
// 80129000) shows the tree of reports (kind 1) and their formulas (kind 2) from the template
// "fFormulaView"/"TV" and the details of the chosen formula: whole fee classes, and on reports
// whose listFlag is 1 also single drugs and fee items. A fee class, drug or item appears once
// per formula (key kind_feeClass_item); saving rewrites the details in one transaction (the
// last save wins). TfFormula ("栏目") adds formulas (optionally one after another) or changes
// them, with a record navigator over the report's formulas.
//
// System nodes (sysFlag 0) offer no add, change or delete; their details stay editable.
// Ctrl+Up and Ctrl+Down move a formula among its siblings and renumber them in one
// transaction. Codes enter SQL as quoted literals, fee classes and items as parsed numbers.
//
// Call order: construct, initFm (false when the tree or the dictionary cannot be loaded),
// show. Main thread only.

#include "framework/qel_form.h"
#include "modules/startup/privilege_ids.h"

class QCheckBox;
class QLabel;
class QMenu;
class QToolButton;
class TfrRecord;
class TkivInputGrid;
class TkivLabeledEdit;
class TkivTreeView;
class TTreeNode;

namespace qel::startup
{

class TfFormula : public TQelForm
{
    Q_OBJECT
public:
    explicit TfFormula(QWidget *parent = nullptr);

    // iOpt 1 adds under the report node, 2 changes the formula selected in the tree; false
    // when the report has no code.
    bool SetTV(TkivTreeView *tv, TTreeNode *reportNode, int iOpt);
    QString QelsCode() const { return m_sCode; }
    bool Save();

    QLabel *lblReport = nullptr;
    TkivLabeledEdit *edtName = nullptr;
    TkivLabeledEdit *edtGroupNo = nullptr;
    QCheckBox *chkRepeat = nullptr;   // "允许费用种类重复"
    QCheckBox *chkContinue = nullptr; // "连续增加"
    TfrRecord *frRecord = nullptr;
    QToolButton *btnSave = nullptr, *btnClose = nullptr;

private:
    void loadFormula(TTreeNode *node);
    void reloadChildren();

    TkivTreeView *m_tv = nullptr;
    TTreeNode *m_Node = nullptr; // the report
    QString m_sPcode;
    QString m_sCode;
};

class TfFormulaView : public TQelForm
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::startup::ids::kFormulaMenu;

    explicit TfFormulaView(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    TkivTreeView *TV = nullptr;
    QLabel *lblDetail = nullptr; // "公式明细："
    TkivInputGrid *SG = nullptr;
    QToolButton *btnAdd = nullptr, *btnModify = nullptr, *btnDelete = nullptr;
    QToolButton *btnSave = nullptr, *btnRefresh = nullptr, *btnClose = nullptr;
    QMenu *pmTV = nullptr;
    QAction *miAdd = nullptr, *miModify = nullptr, *miDelete = nullptr;
    QMenu *pmSG = nullptr;
    QAction *miDeleteRow = nullptr;

    bool IsEdit() const { return m_isEdit; }
    int ReportType() const { return m_iReportType; }
    // The whole tree (pcode empty) or the children of pcode under node.
    bool LoadTree(const QString &pcode = QString(), TTreeNode *node = nullptr);
    bool SaveDetails();
    // Opens the formula dialog: 1 add, 2 change.
    void OpenFormula(int iOpt);
    void DeleteNode();
    // Moves the selected formula before its previous or after its next sibling.
    void MoveFormula(bool up);
    void DeleteCurrentRow();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void nodeChanged(TTreeNode *node);
    void loadNode(TTreeNode *node);
    void setDefaults(int row);
    void ensureTrailingRow(int row);
    TTreeNode *reportOf(TTreeNode *node) const;
    QString nodeValue(TTreeNode *node, const QString &field) const;
    void dropDownSql(QWidget *editor, int col, int row);

    int m_iReportType = 0;
    bool m_isEdit = false;
    bool m_reverting = false;
    QString m_sCode;
    QString m_spCode;
    TTreeNode *m_current = nullptr;
};

void RegisterFormulaWindows();

} // namespace qel::startup
