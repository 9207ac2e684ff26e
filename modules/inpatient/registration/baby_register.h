#pragma once
// TfBabyRegister ("婴儿登记"): the newborns of a mother's stay in a grid (dictionary
// "fmBabyReg": name, sex through a lookup of code class 13, birthday as a date and time,
// weight, height, memo) with the parity "胎次". A save replaces the stay's newborns as a
// whole by the grid's rows that have a name, keeping the ids of rows read from the database
// and the grid row number as SeqNO, in one transaction that starts with the server's guard
// p_Ihp_BabyOrderGuard: a stored baby left out of the grid that already has orders refuses
// the save ("该婴儿已经有处方无法删除"). The row menu adds a row and deletes one (refused for
// a baby with orders).

#include "modules/inpatient/registration/ihp_base.h"

class QComboBox;
class QMenu;
class TQelDisplayGrid;

class TfBabyRegister : public TfIhpBase
{
    Q_OBJECT
public:
    explicit TfBabyRegister(QWidget *parent = nullptr);

    // False for an empty stay id or when the summary query fails.
    bool initFM(int iOpt, const QString &sInid, int iPrivilegeID);
    // Marks the rows' errors; false (with the errors shown) when anything is marked.
    bool CheckRows();
    void act_SaveExecute();
    void N1Click(); // "增加一行"
    void N2Click(); // "删除一行"
    void ac_ShowColExecute();

    TQelDisplayGrid *DG = nullptr;
    QComboBox *cbeParity = nullptr;
    TkivInputGrid *SG = nullptr;
    QMenu *pmRow = nullptr;
    QString m_sInid;
    const QString m_sAppName = QStringLiteral("fmBabyReg");

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    int lastUsedRow() const;
};
