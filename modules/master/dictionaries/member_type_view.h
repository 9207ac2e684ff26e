#pragma once
// TfMarketingStrategy ("会员类型设置", menu id 80113000): the member-type settings of
// T_Bas_Member_Type_Score, one list row per setting (card class and member type, keyed by
// the levels' shared insertid). Disable and enable switch every level of the setting at
// once. The level rules the edit grid applies live in CheckMemberLevels.

#include "modules/inpatient/registration/shared/filter_base.h"

#include <QList>
#include <QString>

class QToolButton;

namespace qel::master
{
struct TMemberLevel
{
    QString name;
    QString minscore; // as typed
};

// Rows (0-based) whose minimum score is wrong: not a number, below zero on the first named
// row, or not above the previous named row. Unnamed rows are not saved and not checked, but
// do not stop the check of the named rows after them.
QList<int> CheckMemberLevels(const QList<TMemberLevel> &levels);

// The score rate is kept only for visit cards (class "0").
inline bool ScoreRateApplies(const QString &classId) { return classId.trimmed() == QLatin1String("0"); }
} // namespace qel::master

class TfMarketingStrategy : public TfFilterBase
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = 80113000;
    static constexpr const char *kTable = "T_Bas_Member_Type_Score";

    explicit TfMarketingStrategy(QWidget *parent = nullptr);

    QToolButton *btnRefresh = nullptr, *btnExport = nullptr, *btnShowCol = nullptr;
    QToolButton *btnClose = nullptr;

    // True when another setting (any state) already has this card class and member type.
    bool SettingExists(const QString &classId, const QString &marketId, qint64 exceptInsertId = 0);

private:
    void setSettingState(TQelAction *action, int state);
};
