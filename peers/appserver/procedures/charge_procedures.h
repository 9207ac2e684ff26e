#pragma once
// The charge-line procedures of inpatient billing. Each answers status rows (type, err) and
// changes all it names or nothing: a refusal (type 1) returns its row and an error, so a
// surrounding transaction rolls back. Amounts are computed in the money type (qt × uprice,
// two decimals, halves away from zero) and written as decimal text.
//
//   P_Ihp_check_Audit_InRecipe id, 0 [, opterId, key]
//     type 0 for an uncharged prescription (T_Ihp_Advice state 0, sflag 2) with lines, of a
//     stay in bed; else a refusal.
//   P_Ihp_Audit_InRecipe id, op, flag [, opterId, key]
//     0 charge: the head 0 -> 1 (a charged or deleted head refuses), its lines become charge
//       lines (state 1) of the document `key`, then the stay's account is recomputed;
//     1 delete an uncharged prescription with its lines;
//     2 void the document `id`: its lines 1 -> 2 and their heads 1 -> 2, then the account;
//       refuses a stay not in bed, a dispensed drug line, a return line (state 0 or 1)
//       owned by one of its lines and a document voided already;
//     3 release an uncharged prescription for rewriting (refuses once charged).
//   P_Ihp_Audit_InRecipe_Return advexeid, op [, opterId, key]
//     0 submit: the application's lines (sflag 4, state 0) reserve their quantities on the
//       owner lines (returnqt), never beyond qt + returnqt;
//     1 refund once: the lines 0 -> 1, then the account;
//     2 delete: releases the reservations and deletes the lines; refuses when the pharmacy
//       took back more of an owner line's drug (drugreturnqt) than would stay returned;
//     3 reverse a voided document: marks its lines returned (returnflag 1).
//   P_Ihp_OutStock 'advexeid[,advexeid...]', type, dwhid [, opterId, key]
//     books the documents' charged drug lines out of T_Stk_Stock of the warehouse (base
//     units = what is still charged, qt less the refunded return lines, × packingratio,
//     oldest stock number first; the refunded part counts as back in drugreturnqt),
//     records each batch taken in
//     t_cli_clin_outstock_record (type 0, positive base units) under the dispensing
//     document t_cli_clin_outstock `key` and stamps dispenseid; refuses an id that is no
//     integer, a line dispensed already and stock that would go negative.
//   P_inh_SaveQtCheck qt, itemid, dwhid, 'unit name'
//     one row: value "1" when qt (in the drug's pack unit when the unit name is it, else base
//     units) fits the reservable stock, "0" otherwise, and 预库存 the reservable base units
//     (stock minus the lines of uncharged prescriptions).
//   p_his_to_lis, p_his_to_lis_return, p_his_to_lis_cancel 'key', '住院'
//     the hand-offs to the laboratory system: each logs its call in t_lis_call_log.
//
// The account is recomputed through "exec p_Ihp_setAccount <inid>" in the same transaction.

#include "peers/appserver/procedure_registry.h"

#include <QList>

#include <optional>

namespace qel::appserver
{

class ProcedureRegistry;

// The ids of a comma list ("1,2"), each a positive integer; nothing when one is not.
std::optional<QList<qint64>> DispenseDocuments(const QString &list);
// The dispensing of P_Ihp_OutStock: the documents under one dispensing key, or a refusal.
ProcResult DispenseDocumentsOut(ProcContext &ctx, const QList<qint64> &docs, qint64 dwh,
                                qint64 dispense, qint64 opter);

void RegisterChargeProcedures(ProcedureRegistry &registry);

} // namespace qel::appserver
