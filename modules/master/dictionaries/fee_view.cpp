/*
 * A fee-item list window whose tree shows the fee classes, all at one level under the root. The
 * constructor names the list, sets the tree query and search hints, and adds the initials action
 * and the hide/show button. It then binds each action to a handler below before calling
 * FormCreate. Add opens Tffee preset from the tree's selected node and requeries the list only
 * when the dialog is confirmed. Hide/show flips the selected row's tx after a yes/no question,
 * then logs and refreshes the row. Modify and the initials rebuild go through the shared
 * dictionary-pattern helpers.
 */
#include "modules/master/dictionaries/fee_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "core/session/app_para.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/dictionaries/fee_dialog.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/dialog_fields.h"

#include <QToolBar>

namespace rights = qel::master::rights;

TfFeeView::TfFeeView(QWidget *parent) : TfTreeBase(parent, kMenuID)
{
    qel::master::SetUpListNames(
        this, kMenuID,
        {"fFeeView", "项目字典", QLatin1String(kTable), "fFeeView", "fFeeViewPrint"});
    m_sClassid = QStringLiteral("0");
    // Every class is given pid 0, so the tree is flat: each class hangs directly under the root
    // whose id is set to "0" below.
    m_sTVInitSql = QStringLiteral(
        "select id,name,0 pid,category from T_Bas_Fee_class where sotype<>1 and state=0");
    TV->setQelRootName(QString::fromUtf8(kRootName));
    TV->setQelRootID(QStringLiteral("0"));
    TV->setQelCheckBox(false);
    grpClassFroup->setText(QStringLiteral("费用分类："));
    bteSearch->setPlaceholderText(QStringLiteral("编号、名称、拼音、五笔"));
    bteSearch->setToolTip(bteSearch->placeholderText());

    N3 =
        new TQelAction(QStringLiteral("N3"), QStringLiteral("拼音/五笔维护"), QKeySequence(), this);
    act_Bas_Tx->setText(QStringLiteral("屏蔽/显示"));
    // The toolbar's first action is read here, before SetUpListBar runs, and is later handed to
    // AddListButton with the hide/show action.
    QAction *stateButton = ToolBar2->actions().value(0);
    qel::master::SetUpListBar(this, kMenuID, {N3});
    // Hiding an item changes it as a modify does.
    SetComponentTag(act_Bas_Tx, kMenuID + rights::kModify);
    btnTx = qel::master::AddListButton(this, "btnTx", act_Bas_Tx, stateButton);

    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    act_Bas_Tx->OnExecute = [this](QObject *s) { act_Bas_TxExecute(s); };
    N3->OnExecute = [this](QObject *s) { N3Click(s); };
    FormCreate();
}

void TfFeeView::act_AddExecute(QObject *)
{
    // A skipped lock makes the handler return without opening anything.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Add);
    if (lock.Skipped())
        return;
    Tffee dialog;
    // Mode 1 with an empty id, under the add action's tag; a false answer ends the add before the
    // dialog is shown.
    if (!dialog.initFm(1, QString(), int(ComponentTag(act_Add))))
        return;
    // The new item starts in the class chosen in the tree, with the class's category.
    TTreeNode *node = TV->Selected();
    // With no selected node the id is empty, and the class edit is reset instead of preset.
    const QString classId = node ? TV->GetValue(node, QStringLiteral("id")).trimmed() : QString();
    if (!classId.isEmpty()) {
        dialog.bteFeeClass->SetValue(classId, true);
        const QString category = TV->GetValue(node, QStringLiteral("category")).trimmed();
        if (!category.isEmpty())
            dialog.cmbdtCateGory->setQelValue(category);
    } else {
        dialog.bteFeeClass->InitValue(QString(), QString());
    }
    qel::baseforms::ShowModalDialog(&dialog);
    // Only a confirmed dialog triggers the delayed search change, so a cancelled add leaves the
    // list as it was.
    if (dialog.m_isOK)
        bteSearchQelDelayChange();
}

void TfFeeView::act_ModifyExecute(QObject *)
{
    qel::master::ModifyRecord<Tffee>(this, QStringLiteral("请选择费用项目"));
}

void TfFeeView::act_Bas_TxExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Bas_Tx);
    if (lock.Skipped() || !qel::master::HasSelectedRecord(this))
        return;
    bool isId = false;
    // The id is spliced into the update as a number, so text that does not parse as a qint64 ends
    // the action without a question.
    const qint64 id = SG->GetValue(QStringLiteral("id")).trimmed().toLongLong(&isId);
    if (!isId)
        return;
    const QString name = SG->GetValue(QStringLiteral("name"));
    const QString tx = SG->GetValue(QStringLiteral("tx")).trimmed();
    // An empty tx or "0" counts as shown and the action hides; any other value, such as "1",
    // counts as hidden and the action shows. For example, tx "1" asks "是否显示【name】" and writes 0.
    const bool hide = tx.isEmpty() || tx == QLatin1String("0");
    const QString question = (hide ? QStringLiteral("是否屏蔽【") : QStringLiteral("是否显示【")) +
                             name + QStringLiteral("】");
    TAppPara *para = GetAppPara();
    if (!para || para->qelMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The value is written whatever was there: asking twice changes nothing more.
    if (!ExecSQL(QStringLiteral("update  T_Bas_Fee_Dict set tx = ") +
                 (hide ? QStringLiteral("1") : QStringLiteral("0")) +
                 QStringLiteral(" where  id =  ") + QString::number(id)))
        return;
    // The question text doubles as the log entry, keyed by the row's id.
    SetLogByDB(question, QString::number(id));
    SetSelectedRow();
}

void TfFeeView::N3Click(QObject *)
{
    // Unlike the frequency list, this rebuild passes false and an extra set clause, so each item's
    // namelen is recomputed along with its initials.
    qel::master::RebuildInitials(this, N3, QLatin1String(kTable), false,
                                 QStringLiteral("namelen=len(name)"));
}
