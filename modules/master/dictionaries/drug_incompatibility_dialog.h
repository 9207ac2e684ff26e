#pragma once
// TfDrugIncompatibility ("配伍禁忌"): adds or modifies an incompatibility group of
// T_Bas_Drug_Incompatibility: drug classes of one side (kivtrcmbdt1, the subtree of the
// top-level class chosen in the tree TV) against the classes of the other side
// (kivtrcmbdt2) with the result text (kivMemo). A group is the full cross product of the
// two sides, every row with the same top-level class, result and group number. Every save
// gives the group a new number from the key generator: a modify deletes the old rows and
// writes the new ones in the same transaction. initFm(1, "", privilege) adds,
// initFm(2, group number, privilege) modifies; from the list, the reload reads the row's
// "groupno".

#include "modules/shared/baseforms/record_dialog.h"

class QLabel;
class TkivMemo;
class TkivTreeComboEdit;
class TkivTreeView;

class TfDrugIncompatibility : public TfRecordDialog
{
    Q_OBJECT
public:
    static constexpr const char *kTable = "T_Bas_Drug_Incompatibility";

    explicit TfDrugIncompatibility(QWidget *parent = nullptr, qint64 tag = 0);

    TkivTreeView *TV = nullptr;
    QLabel *gb = nullptr;
    TkivTreeComboEdit *kivtrcmbdt1 = nullptr;
    TkivTreeComboEdit *kivtrcmbdt2 = nullptr;
    TkivMemo *kivMemo = nullptr;
    // The group number the dialog was opened with (empty while adding).
    QString m_sGroupNo;

    void initControl() override;
    void initAdd() override;
    bool initModify(const QString &sGroupNo) override;
    bool CheckFMErr() override;
    // The save (the save action's handler, under its lock).
    bool FunSave();

    // The ids of a side's value (comma list), blanks and empties dropped.
    static QStringList SideIds(const QString &value);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void TVChange();
    bool m_shownOnce = false;
};
