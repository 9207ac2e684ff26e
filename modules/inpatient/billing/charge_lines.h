#pragma once
// Charge lines (T_Ihp_Advice_Exe) and charge documents as the charge entry, the
// prescription list and fee return share them: the calls of the charging, return,
// dispensing and laboratory procedures, the reading of their result rows, the flows of
// charging, refunding and deleting, and the void of a charge document.
//
// Ids enter the calls parsed as 64-bit integers (a builder answers an empty text for any
// other id, and nothing is sent); typed texts go through SqlQuoted. Amounts are the money
// type and their texts have two decimals, halves rounded up.
//
// Money writes run as one transaction that starts with the stay guard
// (StayGuardStatement); the procedure units repeat every check the window made, so a
// condition that changed meanwhile refuses inside the transaction and nothing is written.

#include "platform/vcl/currency.h"

#include <QString>

class TQelForm;
class TADOQuery;

namespace qel::inpatient
{

// Two decimals, a half rounding up (towards plus infinity), as the windows show amounts.
QString MoneyText(Currency amount);

// ---- calls (empty when an id is no integer) ----
// "exec P_Ihp_check_Audit_InRecipe <id>,0"
QString CheckRecipeCall(const QString &recipeId);
// "exec P_Ihp_Audit_InRecipe <id>,0,1,<opter>,<document key>"
QString ChargeRecipeCall(const QString &recipeId, const QString &opterId, qint64 documentKey);
// op 1 delete, 2 void (the id is the document), 3 release: "exec P_Ihp_Audit_InRecipe
// <id>,<op>,0", to which exeCommProc appends operator and key.
QString AuditRecipeCall(const QString &id, int op);
// "exec P_Ihp_Audit_InRecipe_Return <advexeid>,0,<opter>,<key>" (submit)
QString SubmitReturnCall(const QString &advexeid, const QString &opterId, qint64 key);
// op 1 refund, 2 delete, 3 reverse a voided document: "exec P_Ihp_Audit_InRecipe_Return
// <advexeid>,<op>", appended.
QString ReturnCall(const QString &advexeid, int op);
// "exec p_Ihp_setAccount <inid>"
QString SetAccountCall(const QString &inid);
// "exec P_Ihp_OutStock '<advexeid>',<type>,<dwhid>", appended.
QString OutStockCall(const QString &advexeid, const QString &recipeType, const QString &dwhId);
// "exec P_inh_SaveQtCheck <qt>,<itemid>,<dwhid>,'<unit name>'"
QString SaveQtCheckCall(Currency qt, const QString &itemId, const QString &dwhId,
                        const QString &unitName);
// "exec p_his_to_lis '<key>','住院'" and its return and cancel forms.
enum class LisCall { HandOff, Return, Cancel };
QString LisProcCall(LisCall kind, const QString &key);

// ---- result rows (type, err) ----
// Examines the rows in order: type 0 passes, type 2 asks Yes/No (caption "提示"), any
// other shows err as an error hint and fails. strictCharge: a type-2 row is still shown
// but fails whatever the answer (the charging call). No rows: true unless emptyRefuses.
bool ReadStatusRows(TQelForm *form, TADOQuery &rows, bool strictCharge, bool emptyRefuses);

// ---- flows ----
// The shared flows of charge entry, the prescription list and fee return. Each holds the
// form's messages and hints; the caller holds the form's event lock around a call.
class TChargeFlow
{
public:
    explicit TChargeFlow(TQelForm *form);

    // Charges one prescription: question, pre-check, charge under a new document key, log
    // (logText, key the prescription id), automatic dispensing under system parameter 97,
    // LIS hand-off, push "8040202". True when the charge itself went through (a failed
    // dispensing or hand-off is only shown). documentKey() is the new document.
    bool Charge(const QString &recipeId, const QString &patientName, Currency amount,
                const QString &logText);
    // Refunds a return application after `question` (Yes/No).
    bool Refund(const QString &advexeid, const QString &stayNo, const QString &question);
    // Deletes an uncharged prescription or a return application.
    bool DeleteRecipe(const QString &recipeId, const QString &stayId);
    bool DeleteReturn(const QString &advexeid, const QString &stayId);

    QString documentKey() const { return m_documentKey; }

private:
    bool autoDispense(const QString &documentKey);
    bool lisHandOff(const QString &recipeId);
    bool deleteWith(const QString &call, const QString &id, const QString &stayId);

    TQelForm *m_form;
    QString m_documentKey;
};

// ---- void ----
// The four checks before a void, on the document's advexeid; empty when it may be voided,
// else the refusal text (shown by the caller). A failed query answers "获取处方信息出错".
QString VoidRefusal(TQelForm *form, const QString &advexeid);
// Voids the document in one transaction: the stay guard, the void call (its unit repeats
// the checks), the account, in mode 3 the reversal, the LIS cancel and the drop marks with
// the reason. False (the form shows why) when any of it is refused: nothing is written.
bool VoidChargeDocument(TQelForm *form, const QString &advexeid, const QString &inid, int mode,
                        const QString &reason);

} // namespace qel::inpatient
