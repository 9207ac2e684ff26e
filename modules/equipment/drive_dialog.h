#pragma once
// TfDrive ("设备信息"): adds or modifies a kind of equipment of T_Dev_Master (code, name,
// model (规格), unit of code class 7, class of code class 1088, pinyin and wubi initials).
// initFm(1, "", privilege) adds with the next code proposed (one above the largest
// all-digit code; 1 on an empty catalogue), initFm(2, id, privilege) modifies that row,
// initAltBySG(list grid, "", privilege) modifies the grid's current row and walks the rows.
//
// A save writes state 0 and the server's time. The same name with the same model (规格)
// is refused ("相同设备不可重复录入"); another model is another kind. The unique
// index on the code refuses a code another client saved first; the dialog then proposes
// the next one. After an add m_sOnlyid holds the new row's id (the asset dialog selects
// it). A unit or class name typed that its code class lacks is marked, but not while a
// record is being loaded. "+" beside unit and class adds a code item and selects it.

#include "modules/equipment/privilege_ids.h"
#include "modules/shared/baseforms/record_dialog.h"

class QToolButton;
class TkivButtonedEdit;
class TkivLabeledEdit;

class TfDrive : public TfRecordDialog
{
    Q_OBJECT
public:
    static constexpr qint64 kUnitAddID = qel::equipment::ids::kDevUnitQuickAdd;

    explicit TfDrive(QWidget *parent = nullptr, qint64 tag = 0);

    TkivLabeledEdit *edtcode = nullptr;
    TkivLabeledEdit *edtname = nullptr;
    TkivLabeledEdit *edtspeccode = nullptr;
    TkivLabeledEdit *edtpinyin = nullptr;
    TkivLabeledEdit *edtwb = nullptr;
    TkivButtonedEdit *btnunit = nullptr;
    TkivButtonedEdit *btnclasscode = nullptr;
    QToolButton *btnunitadd = nullptr;
    QToolButton *btnclasscodeadd = nullptr;

    void initControl() override;
    void initAdd() override;
    bool initModify(const QString &sId) override;
    bool CheckFMErr() override;
    bool FunSave();
    // The next code: one above the largest all-digit code of the catalogue.
    QString NextCode();

private:
    // A typed name its code class lacks marks the lookup (not while a record loads).
    void checkLookupName(TkivButtonedEdit *edit, const QString &classId, const QString &error);

    bool m_loading = false;
};
