#pragma once
// TfTacticsView ("周期管理", privilege 80133000): the cycle plans in the paged list, added and
// modified through TfTactics. In pick mode (initFm(1, ...)) "调用" takes the current row's
// id into m_sID, sets m_isOK and closes; elsewhere it stays disabled.

#include "modules/inpatient/privilege_ids.h"
#include "modules/shared/baseforms/filter_base.h"

class QMenu;
class QToolButton;

class TfTacticsView : public TfFilterBase
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::inpatient::ids::kCyclePlanMenu;
    static constexpr int kPickMode = 1;

    explicit TfTacticsView(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    QToolButton *btnAdd = nullptr, *btnModify = nullptr, *btnCall = nullptr;
    QToolButton *btnRefresh = nullptr, *btnExport = nullptr, *btnPrint = nullptr;
    QToolButton *btnShowCol = nullptr, *btnHelp = nullptr, *btnClose = nullptr;
    QMenu *pmModify = nullptr, *pmPrint = nullptr;
    TQelAction *ac_PinYin = nullptr, *ac_Call = nullptr;

    // The picked plan's id (pick mode).
    QString m_sID;

    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);
    void ac_CallExecute(QObject *Sender);
    void ac_PinYinExecute(QObject *Sender);

private:
    QToolButton *addButton(const char *name, QAction *action, QAction *before = nullptr);
};
