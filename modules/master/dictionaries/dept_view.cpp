/*
 * Wires the department list to the shared dictionary helpers. The constructor sets names and tools
 * and binds handlers before FormCreate. Add, modify and the initials rebuild go straight to
 * qel::master helpers. Disable is the one action handled here: it reads the selected row, counts
 * the department's staff records and asks the user. It then writes the state change under the same
 * staff condition, with an expected count of one.
 */
#include "modules/master/dictionaries/dept_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/shared/baseforms/dept_dialog.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/shared/guards/guarded_write.h"
#include "platform/vcl/message_box.h"

TfDeptView::TfDeptView(QWidget *parent) : TfFilterBase(parent, kMenuID)
{
    qel::master::SetUpListNames(this, kMenuID,
                                {"fDeptView", "科室管理", QLatin1String(kTable), "fDeptView",
                                 "fDeptViewPrint", "编号、名称、拼音、五笔"});
    // The tools must exist before the handlers below are bound, because ac_PinYin is reached
    // through them.
    tools = qel::master::BuildListTools(this, kMenuID);

    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    act_Disable->OnExecute = [this](QObject *s) { act_DeptDisableExecute(s); };
    tools.ac_PinYin->OnExecute = [this](QObject *s) { ac_PinYinExecute(s); };
    FormCreate();
}

void TfDeptView::act_AddExecute(QObject *)
{
    qel::master::AddRecord<TfDept>(this);
}

void TfDeptView::act_ModifyExecute(QObject *)
{
    qel::master::ModifyRecord<TfDept>(this, QStringLiteral("请选择科室"));
}

void TfDeptView::act_DeptDisableExecute(QObject *)
{
    if (!act_Disable->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Disable);
    if (lock.Skipped())
        return;
    // The current row must lie between the fixed header rows and the row count. Otherwise name and
    // id stay empty and the hint below is shown.
    const bool hasRow = SG->Row() >= SG->FixedRows() && SG->Row() < SG->RowCount();
    const QString name = hasRow ? SG->GetValue(QStringLiteral("name")).trimmed() : QString();
    const std::optional<qint64> id =
        hasRow ? qel::guards::RowId(SG->GetValue(QStringLiteral("id"))) : std::nullopt;
    // An id that RowId rejects, an empty name or the name "0" all count as no record.
    if (!id || name.isEmpty() || name == QLatin1String("0")) {
        ShowHintMessage(QStringLiteral("选中行无信息"), false, 1500);
        return;
    }
    const QString key = QString::number(*id);
    const QString inUse = QStringLiteral("已使用的科室不可停用");
    const qint64 staff = qel::baseforms::CountOf(
        this,
        QStringLiteral("select count(*) count from T_Bas_Personnel_Files where deptid = ") + key);
    // A negative count is taken as a failed query, and the handler ends without a hint.
    if (staff < 0)
        return;
    // A single staff record is enough to keep the department in use.
    if (staff >= 1) {
        ShowHintMessage(inUse, false, 1500);
        return;
    }
    TAppPara *para = GetAppPara();
    if (!para || para->qelMessageBox(QStringLiteral("是否停用【") + name + QStringLiteral("】"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // A staff record moved here since the count keeps the department in use.
    if (!qel::guards::ExecGuarded(
            this,
            QStringLiteral("update T_Bas_Dept set state = 1 where id = ") + key +
                QStringLiteral(" and not exists (select 1 from T_Bas_Personnel_Files where "
                               "deptid = ") +
                key + QLatin1Char(')'),
            1, inUse))
        return;
    // The log entry and the row refresh follow only a write that passed the guard.
    SetLogByDB(QStringLiteral("停用") + name, key);
    SetSelectedRow();
}

void TfDeptView::ac_PinYinExecute(QObject *)
{
    // false: the list is not queried again after the rebuild.
    qel::master::RebuildInitials(this, tools.ac_PinYin, QLatin1String(kTable), false);
}
