#pragma once
// TfFrequency ("频次管理"): adds and modifies a dosing frequency of T_Bas_Frequency: how many
// times (ctimes) an order runs within a cycle of a length (clength) and unit (cunit, code
// class 59), and how many hours one unit lasts (conversionclength, which follows the unit:
// 小时 1, 天 24, 周 168). The type is a code of class 60. Lengths, times and hours above 1000
// become 0 when their field is left. The dictionary-window pattern's dialog otherwise.

#include "modules/master/dictionaries/dict_dialog.h"

class TkivComboEdit;
class TkivLabeledEdit;
class QLabel;

class TfFrequency : public qel::master::TfDictDialog
{
    Q_OBJECT
public:
    static constexpr int kCodeMaxLength = 5;
    static constexpr double kRangeMax = 1000;

    explicit TfFrequency(QWidget *parent = nullptr, qint64 tag = 0);

    QString TableName() const override { return QStringLiteral("T_Bas_Frequency"); }

    QLabel *lblGroup = nullptr;
    TkivLabeledEdit *edtCode = nullptr;
    TkivLabeledEdit *edtName = nullptr;
    TkivLabeledEdit *edtChineseName = nullptr;
    TkivComboEdit *btetype = nullptr;
    TkivLabeledEdit *edtclength = nullptr;
    TkivComboEdit *btecunit = nullptr;
    TkivLabeledEdit *edtctimes = nullptr;
    TkivLabeledEdit *edtconversionclength = nullptr;
    TkivLabeledEdit *edtscode = nullptr;
    TkivLabeledEdit *edtorderno = nullptr;
    TkivLabeledEdit *edtPinYin = nullptr;
    TkivLabeledEdit *edtwb = nullptr;

    void initControl() override;
    void initAdd() override;
    bool initModify(const QString &sId) override;
    bool CheckFMErr() override;
    // The save (the save action's handler, under its lock).
    bool FunSave();

    // The hours of one unit shown as text, empty for a unit the rule does not know.
    static QString HoursOfUnit(const QString &unitName);
    // A field's text after it was left: above 1000, no number, or (asInteger) a fraction
    // gives "0".
    static QString InRange(const QString &text, bool asInteger);

private:
    void unitChanged();
};
