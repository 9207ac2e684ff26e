#pragma once
// TfInHospital ("住院登记", form tag 80401001): registers a patient's stay (add) or edits one
// (modify, "住院修改"). On add it picks an existing patient or creates the patient, and a
// card row for a new card number, in the save's one transaction; it issues the admission
// and case numbers from the rules 8040030 and 8040031, records diagnoses, doctors, ward,
// department and nursing grade, offers the deposit dialog afterwards, queues the admission
// text message and registers the stay with the insurance connector of the patient type.
//
// Opening: the register creates it through the dialog registry ("TfInHospital"), sets the
// ward to preselect as the field "sWardID" and calls initFm(1 add or 2 modify, stay id,
// privilege id), which runs the admission's own initFm; then it shows it modally and reads
// m_isOK and the field "PatientID". The window factory creates it for 80401017 with option
// 0, which initialises only the base: the window stays empty until an admission request
// (form message 301) arrives.
//
// The save's transaction starts with the server's checks again (p_Ihp_IsSave, then
// p_Ihp_InHospitalGuard), so two clerks cannot admit one patient or give out one
// admission or case number twice; a failed transaction forgets the ids it generated.

#include "modules/inpatient/form_table.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/admission_rules.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/ihp_form.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QToolButton;
class QPushButton;
class TkivButtonedEdit;
class TkivComboEdit;
class TkivDateTimeEdit;
class TkivLabeledEdit;
class TkivTreeComboEdit;

class TfInHospital : public TQelIhpFrom, public qel::inpatient::IIhpDialogFields
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::inpatient::ids::kAdmissionMenu;
    static constexpr qint64 kFormTag = qel::inpatient::ids::kAdmissionForm;
    // The register's insurance operations run through this window (initFm's option).
    static constexpr int kInsurerModify = 2502, kInsurerCancel = 2501;

    explicit TfInHospital(QWidget *parent = nullptr);
    ~TfInHospital() override;

    // Option 1 or 2: the admission's initFm with the ward of the field "sWardID"; 2502 or
    // 2501 (the register's insurance modify and cancel, the stay id as value): true for a
    // stay id, and the showing then runs that operation instead of showing the window; any
    // other option: the base form's initialisation only.
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;
    // With option 2502 or 2501: the insurer's operation on the stay (the connector of its
    // patient type, login, rrid and flag "1"), the hint connector name + "登记修改成功" or
    // "撤消住院登记成功", m_isOK when it answered 0 or more; 1 then, else 2. Otherwise the
    // window shows modally.
    int qelShowModal(TWindowState wState) override;
    // The admission's own opening; false when a required list or the stay cannot be read.
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID, const QString &sWardID);
    // Type 301: the admission request (see the class comment); other types: the base form.
    int GetFmMess(QObject *Sender, TQelfmMess &ReMess) override;
    QString GetPatientID() const { return m_sPatientID; }

    // IIhpDialogFields: "sWardID" or "m_sWardid" (set before initFm), "PatientID" /
    // "m_sPatientID", "m_sInid", "m_iOpt".
    QString DialogValue(const QString &field) const override;
    void SetDialogValue(const QString &field, const QString &value) override;

    // ---- handlers (public so that the register and tests can run them as a user does)
    bool act_SaveExecute();
    void ac_ReadCardExecute();
    void ac_ybReadCardExecute();
    void btnNewPatClick();
    // The add-diagnosis buttons: a new diagnosis through the diagnosis dialog into the edit.
    void btnDiagnosisAddClick(TkivButtonedEdit *edit);
    void sbtnpaytypeless2Click();
    void cbbWardSelect();
    void cbbDeptChange();
    void cbbIntypeSelect();
    void cbbPayTypeSelect();
    void cbbbirthdayChange();
    void edtageChange();
    void edtidcardnoChange();
    void edtcardExit();
    void btnPatmClick();
    void btnMokClick();
    void btnMcancellClick();
    // Loads a patient by id or, with byCard, by card number; -1 on a failed query, else
    // the number of rows.
    int LoadPatient(const QString &sKey, bool byCard);

    // ---- controls
    TkivButtonedEdit *edtCard = nullptr, *btnName = nullptr;
    TkivLabeledEdit *edtage = nullptr, *edtCertificateno = nullptr, *edtidcardno = nullptr;
    TkivComboEdit *cbbAgeUnit = nullptr, *cbbSex = nullptr, *cbbTypeid = nullptr;
    TkivComboEdit *cbbPayType = nullptr;
    TkivDateTimeEdit *cbbbirthday = nullptr, *dtpInDate = nullptr;
    TkivLabeledEdit *edtInCode = nullptr, *edtPatientNo = nullptr, *edtAlertAmt = nullptr;
    TkivComboEdit *cbbInway = nullptr, *cbbWard = nullptr, *cbbDept = nullptr;
    TkivComboEdit *cbbInZk = nullptr, *cbbFee = nullptr, *cbbDiet = nullptr;
    TkivComboEdit *cbbIntype = nullptr, *cbbPrintDesign = nullptr;
    TkivButtonedEdit *btnInDoc = nullptr, *btnZsDoc = nullptr, *btnNurse = nullptr;
    TkivTreeComboEdit *cmbDocs = nullptr;
    TkivButtonedEdit *bteMzzd = nullptr, *bteZyzd = nullptr;
    TkivButtonedEdit *edtPnote3 = nullptr;
    TkivLabeledEdit *edtMemo = nullptr, *edtGuarantor = nullptr, *edtGuarantorTel = nullptr;
    TkivLabeledEdit *edtGuarantorUnit = nullptr, *edtPnote1 = nullptr, *edtPnote2 = nullptr;
    QCheckBox *chkDeposit = nullptr;
    QToolButton *btnNewPat = nullptr, *sbtnpaytypeless2 = nullptr, *btnPatm = nullptr;
    QToolButton *btnDiagnosisAdd1 = nullptr, *btnDiagnosisAdd2 = nullptr;
    TQelAction *ac_ybReadCard = nullptr; // Ctrl+F2
    QGroupBox *gbStay = nullptr;
    QLabel *lblAge = nullptr, *lblStatus = nullptr;
    QWidget *pnlCaption = nullptr;
    TkivLabeledEdit *edtCaption1 = nullptr, *edtCaption2 = nullptr, *edtCaption3 = nullptr;
    QPushButton *btnMok = nullptr, *btnMcancell = nullptr;

    // ---- state (see the class comment)
    QString m_sPatientID, m_sInid, m_sValue, m_sIptimes, m_sIniFlag, m_sOldIncode;
    QString m_sGetFlowParam51, m_sGetFlowParam51_InCode;
    int m_iConfig76 = 0;
    QString m_sPayType, m_sPatienttype, m_sPatienttypename, m_sInType, m_sName;
    QString m_sWardID;
    // The diagnosis texts the edits' buttons kept: the next choice is appended to them.
    QString m_sMzzd, m_szyzd;
    bool m_isMzSearch = true, m_isZySearch = true, m_isCard = false;

protected:
    bool FormKeyDown(QKeyEvent *e) override;

private:
    void buildControls();
    void setPatientMode(bool on);
    bool loadCodes(TkivComboEdit *c, const QString &classId);
    bool openTemplate(const QString &code, const QString &appCode,
                      const QList<QPair<QString, QString>> &params, TADOQuery *q,
                      QString *sqlOut = nullptr);
    QString templateSql(const QString &code, const QString &appCode,
                        const QList<QPair<QString, QString>> &params);
    bool loadStay();
    void loadSiteCaptions();
    void setAlertAmount();
    void patientLookupSql(TkivButtonedEdit *edit, QString &sql);
    void patientChosen(TkivButtonedEdit *edit);
    void docLookupSql(int kind, QString &sql);
    bool hasOpenStay(const QString &key, bool byCard);
    void registerInsurance();
    // The insurer's operation on m_sInid through the connector of the patient type: the
    // operation's answer, or -1 when there is no connector or its login fails; name gets the
    // name the type's connector row gives.
    int callInsurer(const QString &patientType, int operation, QString &name);
    bool checkRequired();
    // The save's steps (act_SaveExecute): the controls as a value, the admission number made
    // free, the server's answers the statements need.
    qel::inpatient::TAdmission admission() const;
    bool freeAdmissionNumber(qel::inpatient::TAdmission &a);
    bool findForSave(const qel::inpatient::TAdmission &a, qel::inpatient::TAdmissionFound &found);
    QString quotedOrNull(const QString &id) const;
    bool hasRight(qint64 id) const;

    // A diagnosis chosen in bteMzzd or bteZyzd: appended to the text its button kept.
    void diagnosisChosen(TkivButtonedEdit *edit);

    // Modify: the stay's state and bed (0: none) when the dialog opened.
    int m_iOpenState = -1;
    qint64 m_iOpenBed = 0;
    bool m_ageLock = false;
    bool m_loading = false;
};

namespace qel::inpatient
{
// Registers TfInHospital as a window (80401017) and as a dialog for the register.
void RegisterInHospital();
} // namespace qel::inpatient
