#pragma once
// TfmRecipeInvalid ("处方作废"): voids a charge document with a reason. initFm(mode,
// advexeid, privilege id) reads the document (template "fmRecipeInvalid"/"recipe") and
// its stay ("fInOutHospitalView"/"InpatientInfo"); mode 3 voids from the prescription list
// (the reversal of the document's returns is part of the void), mode 2 an automatic-fee
// document. The save runs VoidChargeDocument: one transaction, so a refusal or a failed
// follow-up leaves the document charged and the dialog open.
//
// Reason phrases are class 1098 of t_bas_code_detail. The pop-up menu's "使用常用语" shows
// them under the document number; a double click adds a phrase as a new line of the reason.
// "保存为常用语" stores a reason that is not blank under the next free code, once more on
// a clash of the code index.
//
// The caller sets the fields before initFm through IIhpDialogFields ("m_sInid") or directly,
// and reads m_isOK after the dialog closed.

#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/ihp_base.h"

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class TQelDisplayGrid;
class TkivInputGrid;

class TfmRecipeInvalid : public TfIhpBase, public qel::inpatient::IIhpDialogFields
{
    Q_OBJECT
public:
    explicit TfmRecipeInvalid(QWidget *parent = nullptr);

    // False with "请选择处方" without a document and "获取处方信息出错" when it cannot be
    // read.
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    void act_SaveExecute();
    // "使用常用语": refreshes the phrases and shows the pop-up.
    void UsePhrases();
    // "保存为常用语".
    void SavePhrase();
    // Adds the phrase of a row of SG as a new line of the reason.
    void TakePhrase(int row);

    QString DialogValue(const QString &field) const override;
    void SetDialogValue(const QString &field, const QString &value) override;

    TQelDisplayGrid *DG = nullptr;
    QLineEdit *edtCode = nullptr, *edtAmt = nullptr, *edtType = nullptr, *edtDoc = nullptr,
              *edtChargor = nullptr, *edtTime = nullptr;
    QLabel *kivLabel2 = nullptr;
    QPlainTextEdit *redtMemo = nullptr;
    QFrame *pnlLog = nullptr;
    TkivInputGrid *SG = nullptr;
    QMenu *pm1 = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr;

    QString m_sAdvexeid;
    QString m_sInid;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool loadPhrases();
};
