#pragma once
// TfMarketingStrategy ("会员设置", menu id 80113000): the member-type settings of
// T_Bas_Member_Type_Score. The list on the left has one row per setting (card class and
// member type, keyed by the levels' shared insertid); the levels of the selected setting
// are edited in place on the right. View mode after every list click; add and modify until
// a save. Disable and enable switch every level of a setting at once (idempotent). A level
// may be linked to a discount scheme picked in the schemes' call mode.
//
// Writing handlers ask the session again for their action's privilege before they write:
// save for add (80120001) or modify (80120002), the discount link for modify.

#include "modules/shared/baseforms/filter_base.h"

#include <QList>
#include <QString>
#include <functional>

class QGroupBox;
class QLabel;
class QToolButton;
class TkivButtonedEdit;
class TkivComboEdit;
class TkivLabeledEdit;

namespace qel::master
{
struct TMemberLevel
{
    QString name;
    QString minscore; // as typed
};

struct TLevelError
{
    int row = 0; // index into the levels
    QString text;
};

// What is wrong with the minimum scores: a named row's minimum must be above the previous
// named row's (-1 before the first), and may not be empty. Unnamed rows are not saved and
// not checked, but do not stop the check of the named rows after them.
QList<TLevelError> LevelErrors(const QList<TMemberLevel> &levels);
// The rows of LevelErrors.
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
    enum TMode { mView = 0, mAdd = 1, mModify = 2 };

    explicit TfMarketingStrategy(QWidget *parent = nullptr);

    QToolButton *btnRefresh = nullptr, *btnExport = nullptr, *btnShowCol = nullptr;
    QToolButton *btnClose = nullptr, *btnAdd = nullptr, *btnModify = nullptr;
    QToolButton *btnSave = nullptr, *btnFavorable = nullptr, *btnNotFavorable = nullptr;
    TkivComboEdit *cbbSearchType = nullptr; // class filter of the list, "全部" first
    QGroupBox *gbLevels = nullptr;          // "会员类型【查看】：" and the mode
    TkivComboEdit *cbbClassID = nullptr;
    TkivButtonedEdit *btnMarket = nullptr;
    QToolButton *btnMarketAdd = nullptr;
    TkivLabeledEdit *edtscorerate = nullptr;
    TkivInputGrid *SG2 = nullptr;
    TQelAction *ac_Bas_Favorable = nullptr, *ac_Bas_NotFavorable = nullptr;

    // The discount picker: answers the chosen scheme's id, empty when none was chosen.
    // Unset: the discount schemes in call mode, shown modally.
    std::function<QString()> PickDiscount;

    TMode Mode() const { return m_mode; }

    // True when another setting (any state) already has this card class and member type.
    // An unreadable answer counts as taken.
    bool SettingExists(const QString &classId, const QString &marketId, qint64 exceptInsertId = 0);

    void act_AddExecute();
    void act_ModifyExecute();
    bool act_SaveExecute();
    void LinkDiscount(bool link);
    // Loads the levels of the list's current setting in view mode.
    void ShowSetting();
    // Marks the level errors in the grid; true when there are any.
    bool CheckLevels();

    QList<QPair<QString, QString>> ListValueParams() const override;

protected:
    void SGClick() override;

private:
    void setSettingState(TQelAction *action, int state);
    void setMode(TMode mode);
    void classChanged();
    void appendRowAtEnd(int row);
    bool hasRight(qint64 id) const;
    qint64 currentInsertId() const;
    QString pickDiscountScheme();
    TMode m_mode = mView;
    bool m_levelClicked = false;
};
