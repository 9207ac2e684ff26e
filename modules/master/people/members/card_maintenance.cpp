/*
 * Drives the card maintenance dialog. The constructor fills the operation tree from
 * MaintenanceTreeSql, storing each row's ID under Qt::UserRole, and opChanged relabels and shows
 * the input fields to fit the selected id. Leaving the card box reloads the member grid. Leaving
 * the source box during a transfer shows the source card's balance. Save runs CheckFMErr, whose
 * checks query the card through check(). It then builds a TMaintRequest from the fields and the
 * member grid, turns it into statements with MaintenanceStatements and runs them with TransSQL as
 * one transaction. Finally it logs, clears the inputs and keeps the dialog open.
 */
#include "modules/master/people/members/card_maintenance.h"

#include "controls/grids/edits/line_edits.h"
#include "controls/skin/display_grid.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "framework/form_ex.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "framework/sql_steps.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/master/master_table.h"
#include "modules/master/people/members/member_ops.h"
#include "modules/master/people/widgets/set_password.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"

#include <QEvent>
#include <QLabel>
#include <QTreeWidget>

using namespace qel::people;

namespace
{
} // namespace

TfCardMaintenance::TfCardMaintenance(QWidget *parent, qint64 tag) : TfInputBase(parent, tag)
{
    setObjectName(QStringLiteral("fCardMaintenance"));
    setWindowTitle(QStringLiteral("卡维护"));
    // The privilege is set to kPrivilegeID whatever tag was passed to the constructor.
    m_iPrivilegeID = int(kPrivilegeID);
    resize(560, 360);
    auto *optCaption = new QLabel(QStringLiteral("维护方式"), pnlClient);
    optCaption->setGeometry(8, 4, 120, 18);
    tvOpt = new QTreeWidget(pnlClient);
    tvOpt->setObjectName(QStringLiteral("tvOpt"));
    tvOpt->setHeaderHidden(true);
    tvOpt->setRootIsDecorated(false);
    tvOpt->setGeometry(8, 24, 120, 250);
    auto *memberCaption = new QLabel(QStringLiteral("会员信息"), pnlClient);
    memberCaption->setGeometry(140, 4, 120, 18);
    DG = new TQelDisplayGrid(pnlClient);
    DG->setObjectName(QStringLiteral("DG"));
    DG->setqeliCols(2);
    DG->setqeliHideCount(2);
    DG->setQeliCaptionWidth(70);
    DG->setQeliValueWidth(120);
    DG->setQelValueFontColor(clBlue);
    DG->setGeometry(140, 24, 400, 120);
    btnCardNo = NewEdit("btnCardNo", QStringLiteral("延期卡号："), 20, QRect(230, 160, 190, 22));
    edtInfo = NewEdit("edtInfo", QString(), 20, QRect(230, 194, 190, 22));
    edtVal = NewEdit("edtVal", QString(), 12, QRect(230, 228, 190, 22));
    lbl1 = new QLabel(pnlClient);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setGeometry(230, 256, 300, 18);
    // Focus-out on these two boxes reaches eventFilter, which reloads the member or shows the
    // source balance.
    btnCardNo->installEventFilter(this);
    edtInfo->installEventFilter(this);
    chkSeries->hide();
    connect(tvOpt, &QTreeWidget::currentItemChanged, this, [this] { opChanged(); });
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    FormCreate();

    TADOQuery q;
    // If the query fails the tree stays empty. CurrentOp then returns 0, and every save stops at
    // "请选择维护方式".
    if (OpenSQL(MaintenanceTreeSql(), &q))
        for (q.First(); !q.Eof(); q.Next()) {
            auto *item = new QTreeWidgetItem(tvOpt, {qel::sql::FieldText(q, "name")});
            item->setData(0, Qt::UserRole, qel::sql::FieldText(q, "ID").toInt());
        }
    // With more than two items the second one (index 1) is preselected. With two or fewer, nothing
    // is selected.
    if (tvOpt->topLevelItemCount() > 2)
        tvOpt->setCurrentItem(tvOpt->topLevelItem(1));
    // Called directly because no currentItemChanged signal fires when nothing was selected above.
    // Without this call the extra fields would keep their defaults.
    opChanged();
}

bool TfCardMaintenance::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    // A privilege of 0 or below falls back to kPrivilegeID. The member grid is loaded at once
    // because the card box has not lost focus yet.
    TQelForm::initFm(iOpt, sValue, iPrivilegeID > 0 ? iPrivilegeID : int(kPrivilegeID));
    chkSeries->hide();
    btnCardNo->setText(sValue.trimmed());
    LoadMember();
    return true;
}

int TfCardMaintenance::CurrentOp() const
{
    const QTreeWidgetItem *item = tvOpt->currentItem();
    // Returns 0 without a current item; CheckFMErr treats 0 as "no operation chosen".
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

void TfCardMaintenance::SelectOp(int op)
{
    // The loop does not stop at the first match, so with duplicate ids the last matching item ends
    // up selected. With no match the selection is unchanged.
    for (int i = 0; i < tvOpt->topLevelItemCount(); ++i)
        if (tvOpt->topLevelItem(i)->data(0, Qt::UserRole).toInt() == op)
            tvOpt->setCurrentItem(tvOpt->topLevelItem(i));
}

void TfCardMaintenance::opChanged()
{
    // Indexed by the tree id 1..7. Entries 0 and 5 hold empty captions.
    static const char *const cardCaptions[] = {"",           "延期卡号：", "回收卡号：",
                                               "挂失卡号：", "退卡卡号：", "",
                                               "作废卡号：", "恢复卡号："};
    const int op = CurrentOp();
    // Both extra fields and the balance label are cleared and hidden on every change, so text
    // typed for one operation never carries into another.
    edtInfo->clear();
    edtVal->clear();
    edtInfo->hide();
    edtVal->hide();
    lbl1->clear();
    // For a transfer the card box is the receiver and edtInfo is the source. edtVal holds points
    // for moPointTransfer and cash otherwise.
    if (IsTransfer(op)) {
        btnCardNo->setQelCaption(QStringLiteral("目标卡号："));
        edtInfo->setQelCaption(QStringLiteral("源 卡 号："));
        edtVal->setQelCaption(op == moPointTransfer ? QStringLiteral("转移积分：")
                                                    : QStringLiteral("转移金额："));
        edtInfo->show();
        edtVal->show();
    } else if (op > 0 && op < 8) {
        btnCardNo->setQelCaption(QString::fromUtf8(cardCaptions[op]));
        if (op == moExtend) {
            edtInfo->setQelCaption(QStringLiteral("延期天数："));
            edtInfo->show();
        }
    }
}

bool TfCardMaintenance::eventFilter(QObject *watched, QEvent *e)
{
    // Queries run on focus-out, not on each edit, so typing a number does not query per key. The
    // event is always passed on to the base class.
    if (e->type() == QEvent::FocusOut) {
        if (watched == btnCardNo)
            LoadMember();
        else if (watched == edtInfo && IsTransfer(CurrentOp()))
            sourceLeft();
    }
    return TfInputBase::eventFilter(watched, e);
}

void TfCardMaintenance::LoadMember()
{
    // The grid is cleared first, so a blank card, an empty template or a failed query leaves it
    // empty. The save reads patientid and typeid from this grid.
    DG->Clear(true);
    const QString sql =
        qel::sql::TemplateSql(QStringLiteral("fCardPatient"), QStringLiteral("Info"),
                              {{QStringLiteral("cardno"), btnCardNo->text().trimmed()}})
            .value_or(QString());
    TADOQuery q;
    if (!sql.isEmpty() && OpenSQL(sql, &q))
        DG->LoadData(&q, true);
}

std::optional<TfCardMaintenance::TCheckRow>
TfCardMaintenance::check(const QString &card, const QString &state, bool &failed)
{
    // failed starts true so that an empty template or a failed query reports failure. It turns
    // false once OpenSQL succeeds, so nullopt with failed false means "no row for this card in
    // that state". Only the first row is read.
    failed = true;
    const QString sql =
        qel::sql::TemplateSql(
            QStringLiteral("fCardPatient"), QStringLiteral("Check"),
            {{QStringLiteral("cardno"), card.trimmed()}, {QStringLiteral("state"), state}})
            .value_or(QString());
    TADOQuery q;
    if (sql.isEmpty() || !OpenSQL(sql, &q))
        return std::nullopt;
    failed = false;
    if (q.IsEmpty())
        return std::nullopt;
    return TCheckRow{qel::sql::FieldText(q, "cliamt"), qel::sql::FieldText(q, "validity"),
                     qel::sql::FieldText(q, "score")};
}

void TfCardMaintenance::sourceLeft()
{
    bool failed = false;
    // The source must be in state "1". If it is not found or the query fails, the label is cleared
    // so no stale balance stays visible.
    const auto row = check(edtInfo->text(), QStringLiteral("1"), failed);
    if (!row) {
        lbl1->clear();
        return;
    }
    lbl1->setText(CurrentOp() == moPointTransfer ? QStringLiteral("可用积分：") + row->score
                                                 : QStringLiteral("现金余额：") + row->cliamt);
}

bool TfCardMaintenance::CheckFMErr()
{
    // Each branch ends in errors.Finish(), which returns true when any error was added. The checks
    // run in order: operation, card, transfer sameness and value, restore, issued target, cash,
    // days, source, amount.
    qel::baseforms::TEditErrors errors(this, {btnCardNo, edtInfo, edtVal});
    const int op = CurrentOp();
    const QString card = btnCardNo->text().trimmed();
    const QString source = edtInfo->text().trimmed();
    const QString value = edtVal->text().trimmed();
    if (op == 0) {
        errors.Add(btnCardNo, QStringLiteral("请选择维护方式"));
        return errors.Finish();
    }
    if (card.isEmpty()) {
        errors.Add(btnCardNo, QStringLiteral("请输入卡号"));
        return errors.Finish();
    }
    if (IsTransfer(op)) {
        // The comparison ignores case, so "ab01" as source and "AB01" as target is refused.
        if (source.compare(card, Qt::CaseInsensitive) == 0) {
            errors.Add(btnCardNo, QStringLiteral("目标卡号与源卡号不能一样"));
            return errors.Finish();
        }
        if (value.isEmpty()) {
            errors.Add(btnCardNo, QStringLiteral("不能为空"));
            return errors.Finish();
        }
    }
    bool failed = false;
    if (op == moRestore) {
        // Restore looks for the card in state "2". A failed query returns true even when no
        // message was added.
        if (!check(card, QStringLiteral("2"), failed) && !failed)
            errors.Add(btnCardNo, QStringLiteral("请输入要恢复卡号"));
        return errors.Finish() || failed;
    }
    const auto target = check(card, QStringLiteral("1"), failed);
    // A failed query stops the save without marking any field.
    if (failed)
        return true;
    if (!target) {
        errors.Add(btnCardNo, QStringLiteral("请输入已发行卡号"));
        return errors.Finish();
    }
    if (op == moRecall || op == moLose || op == moReturn) {
        Currency cash;
        // A cliamt that does not parse counts as no cash, so the operation goes on to the guard.
        // Exactly 0 passes.
        if (Currency::tryParse(target->cliamt, cash) && cash > Currency())
            errors.Add(btnCardNo, QStringLiteral("该卡号有余额不可操作,请先退款"));
        return errors.Finish();
    }
    if (op == moExtend) {
        // After validity "0", the days are only accepted as a whole number up to kMaxExtendDays.
        if (target->validity == QLatin1String("0"))
            errors.Add(btnCardNo, QStringLiteral("该卡号没有期效限制"));
        else if (source.isEmpty())
            errors.Add(btnCardNo, QStringLiteral("请输入延期天数"));
        else if (!ParseWholeNumber(source, kMaxExtendDays))
            errors.Add(edtInfo, QStringLiteral("延期天数须为不大于36500的整数"));
        return errors.Finish();
    }
    if (!IsTransfer(op))
        return errors.Finish();
    if (source.isEmpty()) {
        errors.Add(edtInfo, QStringLiteral("请输入源卡号"));
        return errors.Finish();
    }
    const auto giver = check(source, QStringLiteral("1"), failed);
    if (failed)
        return true;
    if (!giver) {
        errors.Add(edtInfo, QStringLiteral("输入有源卡号有误"));
        return errors.Finish();
    }
    if (op == moPointTransfer) {
        const auto points = ParseWholeNumber(value, kMaxTransferPoints);
        if (!points)
            errors.Add(edtVal, QStringLiteral("转移积分须为整数"));
        else if (LevelNumber(giver->score) < double(*points))
            errors.Add(edtVal, QStringLiteral("请输入的积分转移不能大于积分"));
    } else {
        const auto amount = ParseAmount(value);
        Currency cash;
        if (!amount)
            errors.Add(edtVal, QStringLiteral("转移金额须为不小于0的金额"));
        else if (!Currency::tryParse(giver->cliamt, cash) || cash < *amount)
            errors.Add(edtVal, QStringLiteral("请输入的转移金额不能大于卡现金余额"));
    }
    return errors.Finish();
}

bool TfCardMaintenance::askSourcePin(const QString &card)
{
    // A blank source returns false, which ends the save without writing anything.
    if (card.trimmed().isEmpty())
        return false;
    TfSetPassword dialog;
    // Opens in mode 3 for the source card. m_isOK from the closed dialog decides whether the save
    // goes on, and the dialog is destroyed when this returns.
    if (!dialog.initFm(3, card.trimmed(), int(kPrivilegeID)))
        return false;
    qel::baseforms::ShowModalDialog(&dialog);
    return dialog.m_isOK;
}

bool TfCardMaintenance::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    // A save already in progress, or one the lock otherwise skips, returns false without checks.
    if (lock.Skipped())
        return false;
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    TqelParam *session = GetQelParam();
    TAppPara *para = GetAppPara();
    if (!session || !para)
        return false;
    TMaintRequest r;
    r.op = CurrentOp();
    r.card = btnCardNo->text().trimmed();
    r.opterId = session->m_opterID;
    // Patient and type come from the member grid as last loaded for the card box.
    r.targetPatient = DG->QelDataSet().getValue(QStringLiteral("patientid")).trimmed();
    r.targetType = DG->QelDataSet().getValue(QStringLiteral("typeid")).trimmed();
    if (r.op == moExtend)
        r.number = ParseWholeNumber(edtInfo->text(), kMaxExtendDays).value_or(0);
    if (IsTransfer(r.op)) {
        r.source = edtInfo->text().trimmed();
        if (r.op == moPointTransfer)
            r.number = ParseWholeNumber(edtVal->text(), kMaxTransferPoints).value_or(0);
        else {
            r.amount = ParseAmount(edtVal->text()).value_or(Currency());
            // The PIN is asked only for cash transfers, after validation and before any key is
            // drawn. A refusal writes nothing.
            if (!askSourcePin(r.source))
                return false;
            // Each slot of r.keys gets its own id from GetKeyID before the statements are built.
            for (qint64 &k : r.keys)
                k = para->GetKeyID();
        }
    }
    const QStringList statements = MaintenanceStatements(r);
    // No statements for the request means nothing to run, and the save reports false.
    if (statements.isEmpty())
        return false;
    TStringList sqls;
    for (const QString &s : statements)
        sqls.Add(s);
    // On failure nothing is logged and the inputs are kept for another try.
    if (!TransSQL(sqls))
        return false;
    SetLogByDB(BaseCaption() + QLatin1Char(':') + MaintenanceLogText(r), QString());
    ShowHintMessage(QStringLiteral("保存成功"), false, 1500);
    m_isOK = true;
    // Only the inputs are cleared. The selected operation and the member grid stay, so another
    // operation can follow. m_isOK tells the caller that at least one save succeeded.
    btnCardNo->clear();
    edtInfo->clear();
    edtVal->clear();
    return true;
}
