#pragma once
// The definitions of the drill-down step reports, as plain objects: the five report codes,
// the links of a main grid (TStepMain), the tabs below it (TBottomTag), the link columns of a
// tab page (TBottomField), the two-level scene lists of a tab (TStrResolve), the parameter
// texts that carry clicked values from one grid to the next, and the expansion of
// " $getsubxml(" markers in page SQL. Nothing here touches a widget or the server: the
// windows read the rows and hand them in.
//
// Definitions and sub-templates come from the database, so every reader here bounds what it
// produces by TResSql::MaxExpandedSize and fails past it.

#include "core/sql/res_sql.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qel::startup
{

// ---- report codes ----
constexpr int StepCodeDean = 80010;
constexpr int StepCodePatient = 80020;
constexpr int StepCodeDept = 80030;
constexpr int StepCodeDoc = 80040;
constexpr int StepCodeFee = 80050;

// The condition scene of a code ("StepReport_80010_Condition" ...); empty for other codes.
QString StepReportConditionScene(int code);
// The privilege id of a code's window (8039001 ...); 0 for other codes.
qint64 StepReportPrivilegeOf(int code);

// ---- definition objects ----

// A link of the main grid (one per distinct MID).
struct TStepMain {
    qint64 ID = 0;
    int Code = 0;
    int Row = 0; // 0: every row
    QString DictFName;
    QString Hint;
    QString TraParams;
};

// A tab below the main grid (one per distinct BTID).
struct TBottomTag {
    qint64 ID = 0;
    qint64 MainID = 0;
    int Code = 0;
    QString TagName;
    int TagShow = 0;
    int TagNature = 0; // 0 fixed, 1 drill-down
    int OrderNo = 0;
    int iType = 0; // page kind 0..4
    QString ConditionAngle;
    QString App01;
    QString App02;
    QString ConditionApp;
    int IsSum1 = 0;
    int IsSum2 = 0;
    int IsMoreSearch = 0;
    QString DictApp01;
    QString DictApp02;
};

// A link column of a tab page (one per distinct BFID).
struct TBottomField {
    qint64 ID = 0;
    qint64 BottomTagID = 0;
    int Code = 0;
    QString DictFName;
    int LinkCode = 0;
    QString Hint;
    QString DictFName2;
    int LinkCode2 = 0;
    QString Hint2;
    QString TraParams;
    QString TraParams2;
};

// Objects kept under their id text, in the order they were added; owns them.
template <typename T> class TStepObjList
{
public:
    T *Find(const QString &key) const
    {
        for (const auto &[k, obj] : m_items)
            if (k == key)
                return obj.get();
        return nullptr;
    }
    T *Add(const QString &key, std::unique_ptr<T> obj)
    {
        m_items.emplace_back(key, std::move(obj));
        return m_items.back().second.get();
    }
    int Count() const { return static_cast<int>(m_items.size()); }
    T *At(int i) const { return m_items[static_cast<size_t>(i)].second.get(); }
    QString KeyAt(int i) const { return m_items[static_cast<size_t>(i)].first; }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::pair<QString, std::unique_ptr<T>>> m_items;
};

// One result row: the text of a column by name (empty when the column is missing).
using TStepRow = std::function<QString(const QString &column)>;

// A row of scene fStepReportForm_MainData: a new MID makes a TStepMain, a new BTID (with a
// MID) a TBottomTag; a row without MID, and ids already kept, change nothing.
void AddMainDataRow(const TStepRow &row, TStepObjList<TStepMain> &mains,
                    TStepObjList<TBottomTag> &tags);
// A row of scene fStepReportTag_BottomData for the tab: a new BFID makes a TBottomField.
void AddBottomDataRow(const TStepRow &row, const TBottomTag &tag,
                      TStepObjList<TBottomField> &fields);

// ---- lists ----

// Reads a delimited list: items end at the delimiter or a blank (codes 1 to 32), blanks
// around items are skipped, an item starting with a double quote runs to its closing quote
// (a doubled quote inside stands for one), an empty item between delimiters or after a final
// delimiter is kept. False (out empty) for a text longer than the cap.
bool ReadDelimited(const QString &text, QChar delimiter, QStringList &out);
// Splits at every delimiter exactly (no blank splitting, no trimming); a final empty part is
// dropped.
QStringList SplitExact(const QString &text, QChar delimiter = QLatin1Char('|'));

// A two-level list of scene names: groups separated by "|", names in a group by ",".
class TStrResolve
{
public:
    // An empty (trimmed) text changes nothing. False when the text is past the cap.
    bool Init(const QString &str);
    // Clears sl; fills it with group i when there is one and it is not blank.
    void GetSLByIndex(int iIndex, QStringList &sl) const;
    int GetSlCount() const { return m_count; }

private:
    QStringList m_groups;
    int m_count = 0;
};

// ---- parameter texts ----

// The value of a field of the clicked row (empty when none).
using TRowValue = std::function<QString(const QString &field)>;

// Clears list and adds the items of a ","-delimited text (nothing for a blank text).
bool SplitParamText(const QString &text, QStringList &list);
// The items of a template with empty values filled from the row; an item whose value stays
// empty is left out; items without a name or with a value stay as they are.
QStringList FillTransferParams(const QString &templ, const TRowValue &row);
// One item of a parameter text: quoted as a whole (inner quotes doubled) when it holds a
// blank, a comma or a quote, so that the reader takes it back as one item; NUL characters,
// which end a text for the reader, are left out.
QString ParamTextItem(const QString &item);
// FillTransferParams joined with ",".
QString BuildTransferParams(const QString &templ, const TRowValue &row);
// The text with the "SelfVal=" item of the clicked value appended.
QString AppendSelfVal(const QString &text, const QString &value);
// Same length, same item count and every item of a found whole (without regard to case) in b.
bool SameParamText(const QString &a, const QString &b);
// Every item as a quoted parameter named by the part before its first "=", the rest its value;
// items without a name are skipped.
void AddParamText(TResSql &res, const QString &text);

// ---- sub-templates ----

// The content of an app-detail row by id (empty when none).
using TSubXmlLookup = std::function<QString(const QString &id)>;
// Expands " $getsubxml(id)" markers into a line break, the content of id and a line break,
// then turns "\<", "\>" and "\'" into "<", ">" and "'". False when the result would pass
// the cap (result empty).
bool ResolveSubXml(const QString &sql, const TSubXmlLookup &lookup, QString &result);

// ---- per-user layout statements ----

// A number written into layout SQL: an integer, or nothing.
std::optional<qint64> LayoutNumber(const QString &text);

// The main window's grid height: the query and the statements that store it, or nothing when
// the user id is no integer.
std::optional<QString> MainLayoutQuery(int code, const QString &userID);
std::optional<QStringList> MainLayoutStatements(int code, const QString &userID, int sgHeight);
// A tab page's layout (columns in order, values numbers).
std::optional<QString> BottomLayoutQuery(int code, qint64 tagID, const QString &userID,
                                         const QStringList &columns);
std::optional<QStringList> BottomLayoutStatements(int code, qint64 tagID, const QString &userID,
                                                  const QList<QPair<QString, int>> &columns);

} // namespace qel::startup
