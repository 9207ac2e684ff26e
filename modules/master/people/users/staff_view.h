#pragma once
// TfPersonnelFilesView ("人事档案", menu id 80119000): staff records of T_Bas_Personnel_Files
// in the paged list of the dictionary-window pattern, edited through TfPersonnelFiles. Its
// own: disabling, enabling, leaving ("离职", stamps quittime) and rejoining ("复职", entry
// date set to now) switch the staff record and its account together in one transaction,
// whatever state they held; disabling the system's default account "752" asks first
// whether that is meant. Rights: add 80119001, modify 80119002 (also "拼音/五笔维护"),
// disable and enable 80119003, import 80119004, export 80119005, print 80119006, refresh
// 80119007, column settings 80119008, leave and rejoin 80119009.

#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/filter_base.h"

class QMenu;
class QToolButton;

class TfPersonnelFilesView : public TfFilterBase
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = qel::master::rights::kStaffMenu;
    static constexpr const char *kTable = "T_Bas_Personnel_Files";

    explicit TfPersonnelFilesView(QWidget *parent = nullptr);

    QToolButton *btnAdd = nullptr, *btnModify = nullptr, *btnRefresh = nullptr,
                *btnquit = nullptr;
    QToolButton *btnExport = nullptr, *btnPrint = nullptr, *btnShowCol = nullptr;
    QToolButton *btnHelp = nullptr, *btnClose = nullptr;
    QMenu *pmModify = nullptr, *pmPrint = nullptr;
    TQelAction *ac_PinYin = nullptr;

    void act_AddExecute(QObject *Sender);
    void act_ModifyExecute(QObject *Sender);
    void act_DisableExecute(QObject *Sender);
    void act_EnableExecute(QObject *Sender);
    void ac_DimissionExecute(QObject *Sender);
    void ac_PinYinExecute(QObject *Sender);

protected:
    void SGClick() override;

private:
    // The selected row's id and name; false (nothing selected) leaves them empty.
    bool selected(qint64 &id, QString &name) const;
    // The staff statement and the account following it, one transaction, then the log,
    // the refresh and the row again. True when written.
    bool switchState(const QString &staffSet, int accountState, const QString &log, qint64 id);
    // Disable (1) or enable (0) the selected row, the default account asked about first.
    void switchRow(TQelAction *action, int state);
    void tabChanged();
};
