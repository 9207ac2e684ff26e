// The copy action of the nurse's workstation: validation, the stock checks, the copy-count
// prompt and the copy dialog.

#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/flow_params.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "framework/form_ex.h"
#include "modules/inpatient/orders/nurse/nurse_copy_dialog.h"
#include "modules/inpatient/orders/nurse/nurse_view.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/sysutils.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <memory>

using namespace qel::inpatient;

namespace
{

// Guards and starts the copying of marked execution-list lines. copyAdvices validates and stages
// the selection through CheckSelectedAdvices, which sets m_sOptseqID. CheckCopyStock and
// CheckCopyTimes both read that key, so they must run after it, and any refusal stops the chain
// before the copy dialog opens. Flow parameters decide whether the stock check is the in-client
// comparison of CheckCongStock, the server procedure, or nothing. The dialog is held in
// m_copyDialog, and the view refreshes only when the dialog reports success.
QString copyParamId(const QString &text)
{
    const std::optional<qint64> id = RowId(text);
    return id ? QString::number(*id) : QStringLiteral("1");
}

// Unparsable text counts as zero.
Currency copyNumber(const QString &text)
{
    Currency c;
    if (!Currency::tryParse(text.trimmed(), c))
        return Currency();
    return c;
}

} // namespace

bool TfNurseView::CheckCopyStock(const QString &ids)
{
    progressHint(QStringLiteral("正在检查库存,请稍候..."));
    TqelParam *session = GetQelParam();
    // Warehouses enter the calls as integers only.
    const QString dwh = copyParamId(TqelParam::getLocalParam(QStringLiteral("DispenDwh"),
                                                             QStringLiteral("1")));
    const QString zyDwh = copyParamId(TqelParam::getLocalParam(QStringLiteral("zyDisDwh"),
                                                               QStringLiteral("1")));
    // Non-numeric values of this parameter fall back to 1.
    const int sys48 =
        StrToIntDef(session->getSysParam(qel::params::kSysOneWarehouse, QStringLiteral("1")), 1);
    // With stock rule 1 the in-client check runs, and the later switches, including the empty-ids
    // check, are never reached.
    if (session->GetFlowParam(qel::params::kFlowStockRule, 0) == 1)
        return CheckCongStock(m_sOptseqID, dwh, zyDwh);
    // The server check runs only when the no-stock-check flow parameter is explicitly 0. Its
    // default of 1 skips the check.
    if (session->GetFlowParam(qel::params::kFlowNoStockCheck, 1) != 0)
        return true;
    if (ids.trimmed().isEmpty()) {
        ShowHintMessage(QStringLiteral("明细ID不能为空"), true, 1500);
        return false;
    }
    // Needs the staging key left by CheckSelectedAdvices. Without it the check fails with no hint.
    const std::optional<qint64> key = RowId(m_sOptseqID);
    if (!key)
        return false;
    return exeCommProc(QStringLiteral("exec P_Ihp_NurCopy_ChkDispen ") + QString::number(*key) +
                           QLatin1Char(',') + dwh + QLatin1Char(',') + zyDwh + QLatin1Char(',') +
                           QString::number(sys48),
                       false);
}

bool TfNurseView::CheckCongStock(const QString &key, const QString &dwh, const QString &zyDwh)
{
    const std::optional<qint64> batch = RowId(key);
    if (!batch)
        return false;
    TADOQuery ratios;
    if (!OpenSQL(QStringLiteral("select id,packingratio from t_ihp_advice_detail adv where "
                                "adv.id in (select id from T_ihp_temp_listID where optseqid =") +
                     QString::number(*batch) + QStringLiteral(") and adv.type = 0"),
                 &ratios))
        return false;
    // Packing ratio for each staged drug line (type 0). Only a positive whole number is used, so
    // "10" gives 10, while "2.5", "0" or text give 1.
    QHash<QString, qint64> ratioOf;
    for (ratios.First(); !ratios.Eof(); ratios.Next()) {
        bool whole = false;
        const double r = ratios.FieldByName(QStringLiteral("packingratio"))->AsString().toDouble(&whole);
        const qint64 n = qint64(r);
        ratioOf.insert(ratios.FieldByName(QStringLiteral("id"))->AsString(),
                       whole && n > 0 && double(n) == r ? n : 1);
    }
    TADOQuery stock;
    if (!OpenSQL(QStringLiteral("exec P_Ihp_GetCong_stock ") + QString::number(*batch) +
                     QLatin1Char(',') + copyParamId(dwh) + QLatin1Char(',') + copyParamId(zyDwh),
                 &stock))
        return false;
    // Stock keyed "dwhid_itemid" replaces whatever an earlier check left.
    FDsCongstock.clear();
    for (stock.First(); !stock.Eof(); stock.Next())
        FDsCongstock.insert(stock.FieldByName(QStringLiteral("id"))->AsString(),
                            copyNumber(stock.FieldByName(QStringLiteral("stocknum"))->AsString()));
    QStringList rows;
    TkivInputGrid *g = sgAdviceExe1;
    // Walks every type-0 grid row that has a line, marked or not. Items absent from the stock
    // result are not checked.
    for (int r = g->FixedRows(); r < g->GetUseRowCount(); ++r) {
        const QString line = g->GetValue(QStringLiteral("advdtlid"), QString(), r).trimmed();
        if (line.isEmpty() || g->GetValue(QStringLiteral("type"), QString(), r).trimmed() != QLatin1String("0"))
            continue;
        const QString id = g->GetValue(QStringLiteral("dwhid"), QString(), r).trimmed() +
                           QLatin1Char('_') +
                           g->GetValue(QStringLiteral("itemid"), QString(), r).trimmed();
        auto it = FDsCongstock.find(id);
        if (it == FDsCongstock.end())
            continue;
        // Need is the quantity times the line's ratio, using 1 for lines that are not staged. With
        // stock 10 and two rows of the same item needing 6 each, the second row is flagged and the
        // stock ends at -2.
        const Currency need =
            copyNumber(g->GetValue(QStringLiteral("qt"), QString(), r)) * ratioOf.value(line, 1);
        if (need > it.value())
            rows << QString::number(r);
        // Later rows of the same item see what is left.
        it.value() -= need;
    }
    if (rows.isEmpty())
        return true;
    ShowHintMessage(QStringLiteral("第") + rows.join(QLatin1Char(',')) +
                        QStringLiteral("行该组医嘱单预库存不够，不能再次抄送"),
                    true, 1500);
    return false;
}

bool TfNurseView::CheckCopyTimes()
{
    // Skipped unless the copy-count option is both ticked and visible.
    if (!NCopyHint->isChecked() || !NCopyHint->isVisible())
        return true;
    progressHint(QStringLiteral("正在查询抄送次数,请稍候..."));
    const std::optional<qint64> key = RowId(m_sOptseqID);
    if (!key)
        return false;
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QString caption = cbbAdviceTimeType->currentText();
    const QString from = dtAdviceSdate->dateTime().toString(format);
    const QString to = dtAdviceEdate->dateTime().toString(format);
    TADOQuery q;
    // The procedure gets the staging key, the chosen time-type caption and both ends of the range
    // as quoted text.
    if (!OpenSQL(QStringLiteral("exec P_Ihp_NurCopy_CheckNum ") + QString::number(*key) +
                     QLatin1Char(',') + SqlQuoted(caption) + QLatin1Char(',') + SqlQuoted(from) +
                     QLatin1Char(',') + SqlQuoted(to),
                 &q))
        return false;
    // An empty result or a blank err lets the copy go on.
    const QString err = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("err"))->AsString();
    if (err.trimmed().isEmpty())
        return true;
    std::unique_ptr<TfmCopyHint> hint(new TfmCopyHint);
    hint->addLog(QStringLiteral("时间范围：【") + caption + QStringLiteral("：") + from +
                     QStringLiteral(" 至 ") + to + QStringLiteral("】"),
                 err);
    ShowModalDialog(hint.get());
    // Cancelling the dialog stops the copy.
    if (!hint->m_isOK)
        return false;
    // After the dialog, the option is read again from the COPYHINT/ISHINT ini entry and is ticked
    // only when the entry is "1".
    NCopyHint->setChecked(GetQelParam()->qelIni()->readIni(QStringLiteral("COPYHINT"),
                                                           QStringLiteral("ISHINT"),
                                                           QStringLiteral("1")) ==
                          QLatin1String("1"));
    return true;
}

void TfNurseView::copyAdvices()
{
    progressHint(QStringLiteral("正在查找抄送记录,请稍候..."));
    QString ids, message;
    // Completed, stopped and waiting-to-stop lines refuse the copy. The message is shown here,
    // with "不能继续抄送" added when some lines were accepted.
    if (!CheckSelectedAdvices(sgAdviceExe1, ids, false, QStringLiteral("2|5|6"), message)) {
        if (!message.isEmpty())
            ShowHintMessage(ids.isEmpty() ? message : message + QStringLiteral("不能继续抄送"),
                            true, 1500);
        return;
    }
    if (!CheckCopyStock(ids) || !CheckCopyTimes())
        return;
    auto *dlg = new TfmNurAdviceCopy;
    // Resetting m_copyDialog deletes the previous dialog and keeps this one even after a failed
    // initCopy.
    m_copyDialog.reset(dlg);
    if (!dlg->initCopy(m_sOptseqID, ids))
        return;
    ShowModalDialog(dlg);
    if (dlg->m_isOK)
        RefreshDelayed();
}

void TfNurseView::wireCopyActions()
{
    // Also returns while the action is disabled.
    act_Ihp_CopyExe->OnExecute = [this](QObject *sender) {
        TQelFormEx::TEventLock lock(QelFormEx1, sender);
        if (!lock.Skipped() && act_Ihp_CopyExe->isEnabled())
            copyAdvices();
    };
}
