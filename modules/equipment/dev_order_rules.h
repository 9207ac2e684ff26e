#pragma once
// Equipment orders: turnover (assets move from an out department to an in department with
// new keepers), repair (assets go to repair and come back) and scrap (assets are written
// off). The three kinds share one storage model (one table per kind, one row per asset
// line, the order number in "code", state 0 draft or under repair, 1 audited or received,
// 2 deleted), one order dialog (TfDevOrder) and one order list (TfDevOrderView); TOrderKind
// holds what differs: table, number code, dictionaries, templates, print code and texts.
//
// Every writing transaction of an order (save, audit, receive, delete) starts with the
// server's guard p_Dev_CheckOrder, so an order another client audited, received or deleted
// meanwhile, or an asset that changed under it, is refused whole ("数据有变动请刷新后再试" or
// the asset's own text) instead of being written over. Two saves of one draft: the last
// one wins (each save rewrites the order's rows).
//
// SQL: search texts reach the templates as typed (quoted) values; asset codes and order
// numbers only as quoted literals; asset ids and department ids only as parsed numbers.
// Main thread only.

#include <QString>
#include <QStringList>

namespace qel::equipment
{

enum class TOrderKind { Turnover, Repair, Scrap };

struct TOrderKindInfo {
    TOrderKind kind;
    const char *guardKind;   // the guard's kind argument
    QString table;           // T_Dev_Turnover, ...
    QString numberCode;      // the number generator's code
    QString dialogName, dialogCaption;
    QString listName, listCaption;
    qint64 listID;           // the list's privilege id; its buttons follow it
    QStringList tabs;        // state 0, state 1
    QString lineDict;        // the dialog's line grid
    QString searchCode;      // device search, key "sgsearch"
    QString listCode, ordersDict;
    QString linesCode, linesDict, linesDictDone; // lines dictionary on tab 0 and tab 1
    QString modifyCode;      // key "fm"; empty: no modify
    QString printCode;
    QString numberField;     // order number in the list
    QString newQuestion, noLineText, deleteQuestion, chooseText;
    QString sheet, sheetHint, linesSheet, linesHint;
    bool hasAudit;
};

const TOrderKindInfo &OrderKind(TOrderKind kind);

// The server guard that starts every writing transaction of an order (step "save",
// "audit", "receive", "delete"): an order or asset changed meanwhile refuses it whole.
QString OrderGuardStatement(const TOrderKindInfo &info, const QString &number,
                            const char *step, const QString &ids = QString());

// Sets back to idle the assets still in repair (state 3) on the repair order's draft rows; a
// scrapped asset stays scrapped.
QString ReleaseRepairAssets(const QString &number);

// The statements of an audit, in one transaction: the guard, the assets of the order's draft
// rows as the database holds them (a grid may show lines another client has replaced since),
// then the rows themselves. A turnover moves each asset to its row's in department and
// keeper; a scrap scraps each asset, the dialog's audit also writing "0" for a missing keeper.
QStringList AuditStatements(const TOrderKindInfo &info, const QString &number, const QString &opter,
                            bool fromDialog);

// What an audit says of an asset in this state (taken, fault, repair, scrapped); empty when idle.
QString AssetStateText(const QString &state);

} // namespace qel::equipment
