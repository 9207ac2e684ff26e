#pragma once
// What the interface catalogue windows share: checked numbers and table names for the SQL they
// compose, the presence of optional templates, and the registration of the three windows
// (the mapping TfContrast, the catalogue TfmybContents and the launcher Tfmybitype).

#include <QString>
#include <QStringList>

class TResSql;
class TStringList;

namespace qel::startup
{
void RegisterYbWindows();

// An id or interface type code as SQL text: the parsed 64-bit integer, empty when it is none.
QString YbNumber(const QString &text);
// The catalogue table a tab names: "t_yb" or "t_yb_codedict" (case ignored), else empty.
QString YbTable(const QString &text);
// Whether the session's cached app-detail rows hold this id (no error dialog when not).
bool YbHasTemplate(const QString &id);
// The session's statement builder set to that template when it is there and has a title
// (the grid's dictionary name); null otherwise.
TResSql *YbListTemplate(const QString &id);
// The cached app-detail rows of one application code in their order, as "appCode=code"
// entries with their names (case of the code ignored).
void YbAppRows(const QString &appCode, TStringList &entries, QStringList &names);
// Runs a counted statement in blocks: ceil(count / block) runs of sql, stopping at the first
// failure; answers the runs that succeeded. A count of 0 runs nothing.
template <class Run> int YbRunBlocks(qint64 count, qint64 block, Run run)
{
    if (count <= 0 || block <= 0)
        return 0;
    const qint64 runs = (count + block - 1) / block;
    int done = 0;
    for (qint64 i = 0; i < runs; ++i) {
        if (!run())
            break;
        ++done;
    }
    return done;
}
// A tab change offers the rows of the tab being left while the grid still holds them: the
// tabs show `left` again for the offer, then `now`. loading is set while the tabs move in code
// and stays set on return.
template <class Tabs, class Offer>
void YbOfferLeftTab(Tabs *tabs, int left, int now, bool &loading, Offer offer)
{
    loading = true;
    tabs->SetTabIndex(left);
    loading = false;
    offer();
    loading = true;
    tabs->SetTabIndex(now);
}
} // namespace qel::startup
