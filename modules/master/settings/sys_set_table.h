#pragma once
// The hospital-wide settings as one table: rows of code class 2 of t_bas_code_detail,
// codes 1 to 97. Every other part of the system reads a setting by its code, so codes,
// encodings and meanings are a contract with the whole system.
//
// Encodings of the stored value:
//   Tick     "1" ticked, "0" not
//   InvTick  "0" ticked (the option is on), "1" not; a missing row reads as on
//   Time     "HH:mm:ss"
//   IntEdit  an integer typed into an edit, stored parsed (0 when unreadable)
//   Edit     the text as typed
//   Radio    0-based item index of a radio group
//   List     the value of the chosen list item (codes 2 and 29)
//   Index    0-based item index of a drop-down list (code 88)
//   Spin     the value of a spin edit (code 87)

#include <QString>
#include <QStringList>
#include <vector>

namespace qel::master
{

enum class TSetKind { Tick, InvTick, Time, IntEdit, Edit, Radio, List, Index, Spin };

struct TSysSetting {
    int code = 0;
    QChar tab;    // R, O, C, T, X (see SysSetTabs)
    QString name; // the stored name: the control's caption
    TSetKind kind = TSetKind::Tick;
    QString control;   // object name of the control
    QString def;       // the value read when the row is missing or empty
    QStringList items; // radio and drop-down items
    QString note;      // shown beside the control
    QString group;     // caption of the group box around the control; empty: none
    bool hidden = false;
};

// The 97 settings in code order (index = code - 1).
const std::vector<TSysSetting> &SysSettings();

struct TSysSetTab {
    QChar key;
    QString caption;
};
// The settings' tabs in page order; the payment tab "P" comes last.
const std::vector<TSysSetTab> &SysSetTabs();

// "HHmmss" of a "HH:mm:ss" time, each part zero-padded; "000000" when it does not parse.
QString GetAutoAdviceTime(const QString &time);
// The call that stores one daily task running the automatic order execution.
QString GetAutoAdviceExe(const QString &taskName, const QString &time);

// The payment groups of code class 36: code, name prefix of their edits, group caption,
// error prefix, and the edits' keys and captions in control order.
struct TPayGroup {
    QString code;
    QString prefix;
    QString caption;
    QString errPrefix;
    QStringList keys;
    QStringList captions;
};
const std::vector<TPayGroup> &PayGroups();

} // namespace qel::master
