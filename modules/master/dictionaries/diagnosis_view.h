#pragma once
// TfDiagnosisView ("诊断管理", menu id 80118000): the diagnoses of T_Bas_Diagnosis in the
// paged list of the dictionary-window pattern, added and modified through TfDiagnosis, and
// each operator's personal library (T_Bas_Diagnosis_Pro, one row per user and diagnosis).
// The scope combo cbbType lists every diagnosis ("全部") or the operator's library ("个人",
// the list parameter opterid). "加入个人库" and "从删除个人库" sit on the tool button "个人库"
// and in the grid's popup menu, each enabled by whether the row is in the library; a
// removal lists again. A diagnosis added twice at once is refused by the unique pair and
// answered as already there. Rights: add 80118001, modify 80118002 (also the initials
// rebuild), disable and enable 80118003, export 80118005, print 80118006, refresh 80118007,
// column settings 80118008.

#include "modules/master/dictionaries/list_tools.h"

class QAction;
class TkivComboEdit;

class TfDiagnosisView : public TfFilterBase
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = 80118000;
    static constexpr const char *kTable = "t_bas_Diagnosis";

    explicit TfDiagnosisView(QWidget *parent = nullptr);

    qel::master::TListTools tools;
    TkivComboEdit *cbbType = nullptr;
    QToolButton *btnPersonalvault = nullptr;
    QMenu *pmPro = nullptr;
    QAction *ac_Personalvault = nullptr, *ac_AddPro = nullptr, *ac_DelPro = nullptr;

    // Empties the sequence; under "个人" adds opterid = the operator's id.
    void SetCondition() override;
    // Whether the selected diagnosis is in the operator's library (false on a failed query).
    bool isExistPro();
    // Enables the library entries as the selected row says (the popup's opening).
    void UpdateProActions();

    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);
    void ac_PinYinExecute(QObject *Sender);
    void ac_AddProExecute();
    void ac_DelProExecute();

private:
    QString selectedId() const;
    QString selectedName() const;
    QString opterId() const;
};
