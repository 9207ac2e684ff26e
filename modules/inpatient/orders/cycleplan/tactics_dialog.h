#pragma once
// TfTactics ("周期设置"): the edit dialog of one cycle plan of t_ihp_advice_tactics: code
// (proposed by p_genOnlyCode, unique), name, initials, unit (code class 59) with its times
// (hours for "天", weekdays for "周") and the dosing frequency. Changing the unit to "天" or
// "周" clears and disables the other group's boxes. A modify of a plan that order lines use
// asks first.

#include "modules/shared/baseforms/record_dialog.h"

#include <QList>

class QCheckBox;
class QGroupBox;
class QLabel;
class TkivComboEdit;
class TkivInputGrid;
class TkivLabeledEdit;

class TfTactics : public TfRecordDialog
{
    Q_OBJECT
public:
    static constexpr const char *kTable = "t_ihp_advice_tactics";

    explicit TfTactics(QWidget *parent = nullptr, qint64 tag = 0);

    TkivLabeledEdit *edtCode = nullptr, *edtName = nullptr;
    TkivLabeledEdit *edtwb = nullptr, *edtPinYin = nullptr;
    TkivComboEdit *btecunit = nullptr, *bteFreType = nullptr;
    QGroupBox *grpWeek = nullptr, *grpDay = nullptr;
    QList<QCheckBox *> weekBoxes; // chk1w..chk7w
    QList<QCheckBox *> hourBoxes; // chkChk0h..chkChk23h
    QLabel *lblNote = nullptr;

    void initControl() override;
    // Modify from the plan list: the unit and frequency lookups are loaded before the first
    // row is, as initFm loads them.
    bool initAltBySG(TkivInputGrid *sg, const QString &sValue, int iPrivilegeID) override;
    void initAdd() override;
    bool initModify(const QString &sId) override;
    bool CheckFMErr() override;
    bool FunSave();

    // The checked times of the current unit as stored; SetExeTime checks exactly the boxes
    // the stored text names and unchecks the unit's others.
    QString GetExeTime() const;
    void SetExeTime(const QString &text);
    // Enables and clears the boxes by the unit's name.
    void ApplyUnitRule();
};
