#pragma once
// TfListCode ("单号管理"): edits one document-number rule of t_sys_ListCode (prefix, date
// format of code class 10, sequence length 1 to 9, the operator's short code, reset type of
// code class 12) and can restart its sequence: a starting number n stores n - 1 in
// t_sys_listcode_seqno, stamped with the server's time, so the next number drawn is n. The
// rule and the restart are saved in one transaction. setValue loads the rule; a rule that
// is gone answers false with a hint and the dialog is not shown.

#include "modules/shared/baseforms/input_base.h"

class QLabel;
class TkivButtonedEdit;
class TkivCheckBox;
class TkivLabeledEdit;
class TkivSpinEdit;

class TfListCode : public TfInputBase
{
    Q_OBJECT
public:
    static constexpr int kSeqNoMaxLength = 5;
    static constexpr int kDefaultLength = 3;

    explicit TfListCode(QWidget *parent = nullptr);

    QLabel *gbSet = nullptr;
    TkivLabeledEdit *edtValue = nullptr;
    TkivButtonedEdit *edtFormat = nullptr;
    TkivSpinEdit *edtLength = nullptr;
    TkivCheckBox *chkUserJM = nullptr;
    TkivButtonedEdit *edtLoop = nullptr;
    TkivLabeledEdit *edtSeqNo = nullptr;
    // The rule's id.
    QString m_sID;

    // Loads rule sID for editing under the privilege iTag; sName names it in the group
    // caption. False when the query failed or the rule is gone.
    bool setValue(const QString &sID, const QString &sName, int iTag);
    // The save (the save action's handler, under its lock).
    bool FunSave();

    // The length as left in its edit: a number outside 1 to 9 gives 3.
    static int LengthAfterLeaving(int length);

private:
    void formatChanged();
    void lengthChanged();
};
