#pragma once
// The pieces of a general report that come from the database, each a small step of its
// own: the angle list's query and the angle record it yields, the data-source templates an
// angle takes from the session's template cache, and the row limits of a run.

#include <QString>
#include <vector>

class TQelDataSet;

namespace qel::startup
{

// One angle (an alternative layout of the report), read from its angle record. The record
// is read lower-cased, so every value here is lower-case.
struct TReportAngle {
    QString printName;    // template file: "Report_" + printName in the reports folder
    QString dictPCode;    // carried along, not used by the window
    QString detailPCode;  // appCode of the sources when the id list is empty
    QString detailIDList; // comma-separated template ids (travelled with "&" for ",")
    QString condition;    // template id of the condition XML
    QString hint;         // first status panel
};

// The angle list of a report: first column the angle record, second the angle's name, in
// the order of code and orderNo. The id goes in as a quoted literal.
QString AngleListSql(qint64 privilegeID);
// False for an empty record (no field read).
bool ReadAngle(const QString &record, TReportAngle &angle);

// A data-source template of the cache.
struct TSourceTemplate {
    QString id;
    QString content;
};
// The cache rows an angle prints from: with an id list the templates of those ids, else those
// whose appCode is detailPCode (ids and codes compared without regard to case), in the
// cache's own order (user variants first, then appCode, orderno, code) whatever the order of
// the list; at most `limit`.
std::vector<TSourceTemplate> SourceTemplates(const TQelDataSet &cache, const TReportAngle &angle,
                                             int limit);
// The first template of the id list whose content holds "<sgtype/>" (any case); empty when
// none.
QString GridSourceID(const TQelDataSet &cache, const QString &idList);

// What a run does with a source of `rows` rows: go on, ask once whether to go on (5001 rows
// and more, when not asked yet in this run), or stop (more than 20000). Design has no limits.
enum class TRowCheck { Go, Ask, TooMany };
constexpr int kAskRows = 5001;
constexpr int kMaxRows = 20000;
TRowCheck CheckRows(qint64 rows, bool alreadyAsked, bool designing);

} // namespace qel::startup
