#pragma once
// TfBedLevel ("床位等级"): adds a bed grade (option 1) or edits one (option 2, the grade id as
// value; continuous modify walks a grade list through initAltBySG) with the fee items it
// charges per day. The fee grid (dictionary "T_Ihp_BadLevelView_SG") looks its items up in
// the column "name", keeps sumamt = uprice x num (two decimals) with a sum row, and keeps one
// empty row after the data; "调用" appends the items chosen in TfmIhpFee.
//
// A save writes the grade and all of its price rows in one transaction. The price rows go
// in with bedrankid 0 and the save's correlation key (Groupboxid), and the transaction's last
// statement gives them the id of the grade carrying that key; a new grade's id is read back
// by that key too, so two grades of one name keep their own rows. A zero fee total is saved
// only after the user confirms it; a negative one is refused.
//
// m_isOK is set from the opening on, so every opener refreshes after the dialog closes;
// m_sOnlyid holds the saved grade's id afterwards (empty when nothing was saved).

#include "modules/inpatient/registration/ihp_base.h"
#include "platform/vcl/currency.h"

class QAction;
class TkivLabeledEdit;

class TfBedLevel : public TfIhpBase
{
    Q_OBJECT
public:
    explicit TfBedLevel(QWidget *parent = nullptr, qint64 tag = 0);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    bool CheckFMErr();
    // False when the total stops the save (negative, or zero and not confirmed).
    bool CheckFeeTotal();
    bool act_SaveExecute();
    // "调用": the items chosen in the picker appended after the last non-empty row.
    void ac_CallExecute();

    TkivLabeledEdit *edtName = nullptr;
    TkivLabeledEdit *edtMemo = nullptr;
    TkivBitBtn *btnCall = nullptr;
    TkivInputGrid *SG = nullptr;
    QAction *acAddRow = nullptr;
    QAction *acDelRow = nullptr;

    // The item ids of a comma-separated list that are whole numbers, joined by ",".
    static QString IntegerIdList(const QString &ids);
    // uprice x num with two decimals, halves away from zero; false when either is no number.
    static bool FeeAmount(const QString &uprice, const QString &num, Currency &amount);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void initAdd();
    bool initModify(const QString &sId);
    bool openFeeRows(const QString &sql, bool append);
    void prepareLookup(QWidget *editor);
    void feeEdited();
    // The last row that holds an item, 0 when none.
    int lastFeeRow() const;

    QString m_sGradeId;
};
