#pragma once
// The statements behind the member archive's card actions, headless: the maintenance
// operations of one card (state changes, extension) and the transfers of points or cash
// between two cards, the duplicate marks of the persons on a card, and the suggested level
// of a member by total points.
//
// Every maintenance transaction opens with the member-card guard (member_card.h) for its
// operation, so a card whose state changed since the dialog checked it, or a source whose
// points or cash no longer cover the transfer, is refused inside the writer's transaction
// and nothing is written. Typed days, points and amounts enter SQL only after parsing, in
// their canonical text; card numbers as quoted literals.

#include "platform/vcl/currency.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qel::people
{

// The operations of the maintenance tree, by their ids there.
enum TMaintOp : int {
    moExtend = 1,
    moRecall = 2,
    moLose = 3,
    moReturn = 4,
    moVoid = 6,
    moRestore = 7,
    moPointTransfer = 9,
    moCashTransfer = 10,
};

// The tree's rows (ID, pid, name) in the order listed, which the dialog relies on.
QString MaintenanceTreeSql();
// The guard's operation of a tree id ("extend", "recall", ...; "transfer" for both
// transfers); empty for an id the tree lacks.
QString MaintenanceGuardOp(int op);
bool IsTransfer(int op);

// A whole number 0..max written in digits only (blanks around it allowed); nothing else.
std::optional<qint64> ParseWholeNumber(const QString &text, qint64 max);
// An amount of money: digits with at most four decimals, not negative, at most 100,000,000.
std::optional<Currency> ParseAmount(const QString &text);

// The largest typed numbers a maintenance accepts.
constexpr qint64 kMaxExtendDays = 36500;
constexpr qint64 kMaxTransferPoints = 100000000;

struct TMaintRequest {
    int op = 0;
    QString card;       // the card box: the card operated on, or the transfer's target
    QString source;     // transfers: the card that gives
    qint64 number = 0;  // days (extend) or points (point transfer)
    Currency amount;    // cash transfer
    QString targetPatient, targetType; // the member box's patientid and typeid
    QString opterId;
    // Cash transfer: the new keys of the two journal rows (id, code; id, code).
    qint64 keys[4] = {0, 0, 0, 0};
};

// The transaction of one operation, guard first; empty for an unknown operation or a
// request without its card.
QStringList MaintenanceStatements(const TMaintRequest &r);
// The operation log's text.
QString MaintenanceLogText(const TMaintRequest &r);

// ---- persons on a card ----
// For rows given by their patient ids (empty: a row without a patient, never marked), the
// row index of another row holding the same id, or -1.
QList<int> DuplicatePartners(const QStringList &ids);

// ---- level upgrade ----
struct TUpgradeLevel {
    QString id, name;
    double minscore = -1, pminscore = -1, maxscore = -1; // -1: empty or not a number
};
// A number read from a grid cell, -1 when it is none.
double LevelNumber(const QString &text);
// The index of the first level a total fits, -1 when none does.
int LevelForTotal(const std::vector<TUpgradeLevel> &levels, double total);
// "Update t_cli_patient set typeid=<level> where id=<patient>"; empty when either is no
// whole number.
QString UpgradeStatement(const QString &patientId, const QString &levelId);

} // namespace qel::people
