#pragma once
// TfMemberUpgrade ("会员等级升级"): for one member type, lists its levels and the members the
// template proposes ("所有的", "可升级", "可降级"), suggests each member the first level
// whose range holds the member's total points ("检测"), and writes the ticked suggestions
// as the patients' typeid in one transaction ("更新"). Only t_cli_patient changes; the card
// rows keep their type. Writing the same level again changes nothing, so no guard is needed.
// Main thread only; created, shown and freed by its caller.

#include "framework/qel_form.h"

#include <vector>

class QButtonGroup;
class QComboBox;
class QPushButton;
class QToolBar;
class TkivInputGrid;

namespace qel::people
{
struct TUpgradeLevel;
}

class TfMemberUpgrade : public TQelForm
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = 80150020;

    explicit TfMemberUpgrade(QWidget *parent = nullptr, qint64 tag = kPrivilegeID);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    // The member type chosen (its insertid), empty without one.
    QString MemberType() const;
    // "1,2", "2" or "1" for "所有的", "可升级", "可降级".
    QString LeveType() const;
    bool LoadLevels();
    void Detect();
    bool act_UpdateExecute();
    // The level rows of the grid, in grid order.
    std::vector<qel::people::TUpgradeLevel> Levels() const;

    QComboBox *cbeType = nullptr;
    QButtonGroup *rdgLeveType = nullptr;
    TkivInputGrid *sgType = nullptr;
    TkivInputGrid *SG = nullptr;
    QPushButton *btnCheck = nullptr; // "检测"
    TQelAction *ac_Update = nullptr; // "更新"
    QToolBar *ToolBar1 = nullptr;

private:
    void typeChanged();
};
