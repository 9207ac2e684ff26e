#pragma once
// TfmSkinTestEnter ("皮试情况"): the skin-test result of one order line, entered by the
// nurse (mode 2) or viewed by the doctor (mode 4: nothing editable, no save). One current
// record per line in t_cli_skintest_record (type 1): a save replaces it in one transaction,
// so a failed insert keeps the old record. The memo's pop-up "历史记录" lists the results
// written for the same drug; a double click appends one to the memo.
// Lent to the workstations as the dialog "TfmSkinTestEnter": initFm(mode, line id, 0).

#include "modules/inpatient/registration/ihp_base.h"

#include <QDateTime>
#include <functional>

class QAction;
class QPlainTextEdit;
class TkivLabeledEdit;
class TkivRadioGroup;
class TQelDisplayGrid;

class TfmSkinTestEnter : public TfIhpBase
{
    Q_OBJECT
public:
    static constexpr int kEnter = 2;
    static constexpr int kView = 4;

    explicit TfmSkinTestEnter(QWidget *parent = nullptr);

    // Mode kEnter or kView and the order line's id; false for an empty or non-numeric id or a
    // failed load.
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    TQelDisplayGrid *DG = nullptr;
    TkivLabeledEdit *edtDrug = nullptr, *edtSpec = nullptr, *edtLotNo = nullptr;
    TkivRadioGroup *rgResult = nullptr; // 0 阴性, 1 阳性
    QPlainTextEdit *mmoResult = nullptr;
    QAction *acHistory = nullptr;
    QWidget *pnlHistory = nullptr;
    TkivInputGrid *SGHistory = nullptr;

    QString m_sAdvDetailID;
    // The workstation's clock of the record's times; tests fix it.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    bool FunSave();
    void ShowHistory();
    void TakeHistoryRow(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
};
