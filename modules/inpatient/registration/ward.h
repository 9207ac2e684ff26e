#pragma once
// TfWard ("病区设置"): adds a ward or edits one with the users who may work on it. The name,
// the deposit alert amount (two decimals), the departments the ward serves (a tree drop-down
// with check boxes) and the staff tree (departments and their users, checked: may work on
// the ward). A save writes the ward and all of its rights rows in one transaction; a new
// ward's rights rows are written with the ward's correlation key (Groupboxid) and get the id
// the database gives the ward from the last statement of that transaction.
//
// initFm(1, "", privilege) adds, initFm(2, ward id, privilege) edits; initAltBySG edits the
// current row of a ward list ("id") and walks its rows. m_isOK is set once a save worked.

#include "modules/inpatient/registration/ihp_base.h"

class QCheckBox;
class TkivLabeledEdit;
class TkivTreeComboEdit;
class TkivTreeView;
class TTreeNode;

namespace qel::inpatient
{
// The staff tree of every user (departments "dept_" + id under "0", users under them).
QString AllUsersTreeSql();
// The same for the users who may work on the ward.
QString WardUsersTreeSql(qint64 wardId);
// Sets a tree up for the rows of those queries and the department template: "id" under
// "pid", captions from "name", "0" the root.
void BindIdTree(TkivTreeView *tree);
// An amount as the ward forms show it: two decimals, halves rounded up (away from zero);
// empty for a text that is no number.
QString TwoDecimals(const QString &amount);
} // namespace qel::inpatient

class TfWard : public TfIhpBase
{
    Q_OBJECT
public:
    explicit TfWard(QWidget *parent = nullptr, qint64 tag = 0);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    TkivLabeledEdit *edtWardName = nullptr;
    TkivLabeledEdit *edtAccount = nullptr;
    TkivTreeComboEdit *cmbDepts = nullptr;
    TkivLabeledEdit *edtSearch = nullptr;
    QCheckBox *chkAll = nullptr;
    TkivTreeView *TV = nullptr;

    QString WardId() const { return m_sWardId; }
    QString Groupboxid() const { return m_sGroupboxid; }

    // Checks the required fields; false with the errors shown.
    bool CheckFMErr();
    // The save; false when nothing was written.
    bool FunSave();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool OpenUser();
    bool openDepts();
    void initAdd();
    bool initModify(const QString &sWardId);
    bool traverseuser();
    // The user nodes (under a department) that are checked.
    QList<TTreeNode *> checkedUsers() const;
    void searchTree();

    QString m_sWardId = QStringLiteral("0");
    QString m_sGroupboxid;
};
