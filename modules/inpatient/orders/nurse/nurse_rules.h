#pragma once
// The rules of the nurse's workstation that need no window: the modes the flow parameters
// switch, the patient-list filter of the more-conditions check list, the order lists'
// parameter values, the planned stop time of a group, the start of the new-order message
// query and the copy-history caption. The window (nurse_view.h) applies them.

#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

namespace qel::inpatient
{

// Flow parameter reader: (code, default) -> value.
using FlowParamReader = std::function<int(const QString &code, int defaultValue)>;

struct NurseModes {
    bool docTermi = false;     // 2 = 0: the nurse stops only lines the doctor asked to stop
    bool showStopping = false; // "待停" shown: 2 is 0, or missing (read with default 0)
    bool docChk = false;       // 3 = 0: the doctor submits, the nurse checks state 7
    bool nurCharge = false;    // 4 = 0: "计价" shown
    bool showMessage = false;  // 12 = 0: "消息" shown, full new-order message
    bool congStock = false;    // 52 = 1: the copy checks reservable stock
    bool plainCopy = false;    // 67 = 1: "抄送" without its drop-down and copy hint
    bool applyTime = false;    // 82 = 1: "申请时间" among the order-sheet time types
    bool retryPrice = false;   // 88 = 1: "重算价格" shown
};
NurseModes ReadNurseModes(const FlowParamReader &flow);

// The patient filter of the check list's index text ("(0,1,3)"): "我的病人" (index 0)
// sends the operator as "mynurid"; the rest picks "counttype" ("(1,2,3)" 0, "(1)" 1, "(2)"
// 2, "(3)" 3, "(1,2)" 4, "(1,3)" 5, "(2,3)" 6; any other text none).
struct PatientFilter {
    bool mine = false;
    std::optional<QString> countType;
};
PatientFilter PatientFilterFor(const QString &indexText);

// Period value (code class 51) as the order-kind list "flag": "0" (0,1), "1" (0), "2" (1);
// nothing for another value.
std::optional<QString> PeriodFlag(const QString &period);
// "ispy" of the execution list's filter index: 1..5 give "0".."4"; 0 (全部) none.
std::optional<QString> DispenseFilter(int index);
// The usage filter: only the herbal list → "cstusg"; only the western list → "wstusg";
// both or neither → "cwstusg" 1 with "cwstusgc" and "cwstusgw".
QList<QPair<QString, QString>> UsageParams(const QString &cstList, const QString &wstList);
// The names of the order-sheet tab's time range by time-type index.
QPair<QString, QString> AdviceTimeParamNames(int index);

// The condition that picks the lines of a line's group on its own sheet: group numbers
// are only unique within a sheet (copies and loaded favourites once kept theirs).
QString LineGroupCondition(qint64 lineId);
// The planned stop of the whole group of a line: nothing for an empty value, the empty
// date "1900-01-01 00:00:00", a value that is no date-time or a line id that is no integer.
std::optional<QString> PlannedStopStatement(const QString &value, const QString &lineId);

// The start of the first new-order message query: server time minus system parameter 34
// minutes (a text that is no number counts as 1), as "yyyy-MM-dd HH:mm:ss".
QString MessageQueryStart(const QString &serverTime, const QString &sysParam34);

// "抄送记录（n）次"; a single empty row counts 0.
QString CopyHistoryCaption(int usedRows, bool onlyRowEmpty);

// How the execution list shows a line's skin-test cell ("psflag": "0" needs no test,
// otherwise the test is needed or its result is the text). Until a result is recorded
// ("sktid" empty or 0) the cell is a picture; afterwards its text.
struct SkinTestCellLook {
    bool asImage = false;
    QString picture;         // "list_edit" where a test is needed
    bool handCursor = false; // the value read as a whole number is 0 or 1
    QString hint;            // "皮试情况" where a test is needed
};
SkinTestCellLook SkinTestCell(const QString &psflag, const QString &sktid);

} // namespace qel::inpatient
