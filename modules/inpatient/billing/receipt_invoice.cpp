/*
 * Asks, before a receipt is printed, which receipt number it takes, and writes the choice.
 * ConfirmReceiptInvoiceNO skips the dialog when the cached class 112 state marks numbering off for
 * the type; otherwise SetReceipt checks numbering (IsNumberingOn), loads any unvoided number the
 * record already has, and fills the edit from either that number's batch (qryOld) or the
 * operator's current batch (qryCurrNo). The checkbox picks which of the two queries every
 * batchField read uses. On OK, BuildSaveSql builds the statements and TransSQL runs them as one
 * transaction; m_isOK is what the caller finally reads.
 */
#include "modules/inpatient/billing/receipt_invoice.h"

#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/form_ex.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/string_list.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

using namespace qel::inpatient;

namespace
{

// Shown both when the batch's row version read back before saving differs and by the affected-row
// guard inside the transaction.
const QString kBatchChanged = QStringLiteral("票据领用记录有变动,请重新再试一下");

// Zero-pads on the left but never cuts: padNumber(37, 6) gives "000037", padNumber(12345, 4) keeps
// "12345".
QString padNumber(qint64 n, int length)
{
    return QString::number(n).rightJustified(length, QLatin1Char('0'));
}

QString receiptField(TADOQuery &q, const char *name)
{
    // A closed or empty query and a missing field all read as empty text, so reading a batch that
    // failed to load yields "" rather than an error.
    if (!q.Active() || q.IsEmpty())
        return QString();
    TField *f = q.FieldByName(QString::fromLatin1(name));
    return f ? f->AsString() : QString();
}

} // namespace

bool ConfirmReceiptInvoiceNO(int sotype, const QString &rtid, QWidget *owner)
{
    TAppPara *para = GetAppPara();
    // A cached "1" means numbering is off for this type: print at once, with no dialog and no
    // query.
    if (para && para->m_ParamMap.getValue(QStringLiteral("InvoiceNO_") + QString::number(sotype)) ==
                    QLatin1String("1"))
        return true;
    auto dlg = std::make_unique<TfSetReceiptInvoiceNO>(owner);
    // When SetReceipt returns false the dialog is never shown and m_isOK already holds the answer:
    // true when numbering is off, false when no number could be offered.
    if (dlg->SetReceipt(sotype, rtid))
        TQelIhpFrom::ShowModalDialog(dlg.get());
    return dlg->m_isOK;
}

TfSetReceiptInvoiceNO::TfSetReceiptInvoiceNO(QWidget *parent) : TQelIhpFrom(parent)
{
    setObjectName(QStringLiteral("fSetReceiptInvoiceNO"));
    setWindowTitle(QStringLiteral("确定要打印票据"));
    resize(400, 220);
    auto *layout = new QVBoxLayout(this);
    gbNo = new QGroupBox(QStringLiteral("票据号"), this);
    gbNo->setObjectName(QStringLiteral("gbNo"));
    auto *form = new QFormLayout(gbNo);
    chkNew = new QCheckBox(QStringLiteral("新票据号"), gbNo);
    chkNew->setObjectName(QStringLiteral("chkNew"));
    form->addRow(chkNew);
    edtNo = new QLineEdit(gbNo);
    edtNo->setObjectName(QStringLiteral("edtNo"));
    // Digits only, at most nine, so the number always parses into the qint64 arithmetic of
    // BuildSaveSql.
    edtNo->setValidator(new QIntValidator(0, 999999999, edtNo));
    form->addRow(QStringLiteral("当前编号："), edtNo);
    edtExplain = new QLineEdit(gbNo);
    edtExplain->setObjectName(QStringLiteral("edtExplain"));
    edtExplain->setMaxLength(50);
    form->addRow(QStringLiteral("说　　明:"), edtExplain);
    layout->addWidget(gbNo);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setToolTip(QStringLiteral("确定后,打印票据"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setToolTip(QStringLiteral("不打印票据"));
    btnPrint = new QPushButton(QStringLiteral("直接打印"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setToolTip(QStringLiteral("打印票据"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnPrint);
    layout->addLayout(buttons);
    connect(chkNew, &QCheckBox::clicked, this, [this] { chkNewClicked(); });
    connect(edtNo, &QLineEdit::textChanged, this, [this] { edtNoChanged(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { act_OKExecute(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { act_CancelExecute(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { act_PrintExecute(); });
    // Runs after every control exists and is connected.
    FormCreate();
}

QString TfSetReceiptInvoiceNO::GetSflagBySotype(int sotype)
{
    // Types 11 and 12 get sflag "1"; BuildSaveSql then stores the new receipt id on t_cli_receipt
    // instead of T_Ihp_Inhospital.
    return sotype == 11 || sotype == 12 ? QStringLiteral("1") : QStringLiteral("0");
}

bool TfSetReceiptInvoiceNO::IsNumberingOn()
{
    TAppPara *para = GetAppPara();
    const QString key = QStringLiteral("InvoiceNO_") + QString::number(FSotype);
    QString state = para ? para->m_ParamMap.getValue(key) : QString();
    // A negative index after the lookup sends the code down the load path: every class 112 code is
    // cached with its trimmed state, then the key is read again. With no parameter object the
    // state stays empty and numbering counts as on.
    if (para && para->m_ParamMap.getIndex() < 0) {
        TADOQuery q;
        if (!OpenSQL(QStringLiteral("select code,state from T_Bas_code_detail where classid=112"),
                     &q)) {
            // A failed query leaves m_isOK false, so SetReceipt stops and ConfirmReceiptInvoiceNO
            // answers false.
            m_isOK = false;
            return false;
        }
        for (q.First(); !q.Eof(); q.Next())
            para->m_ParamMap.setValue(QStringLiteral("InvoiceNO_") + receiptField(q, "code"),
                                      receiptField(q, "state").trimmed());
        state = para->m_ParamMap.getValue(key);
        // A type absent from class 112 is cached as "1", so from now on it counts as numbering off
        // without another query.
        if (para->m_ParamMap.getIndex() < 0) {
            para->m_ParamMap.setValue(key, QStringLiteral("1"));
            state = QStringLiteral("1");
        }
    }
    // Numbering off is reported as false with m_isOK true, which callers pass on as "print without
    // a number".
    if (state == QLatin1String("1")) {
        m_isOK = true;
        return false;
    }
    return true;
}

bool TfSetReceiptInvoiceNO::GetCurrNo(TADOQuery &query, const QString &batchId)
{
    TqelParam *session = GetQelParam();
    if (!session ||
        !session->setSqlAppCodeByID(QStringLiteral("fSetReceiptInvoiceNO_GetCurrNo"), true))
        return false;
    TResSql *res = session->qelResSql();
    const std::optional<qint64> batch = RowId(batchId);
    // A given batch id must parse as an integer, else false with no hint. An empty one selects the
    // operator's current batch for FSotype, with userid 0 when the operator id does not parse.
    if (!batchId.isEmpty()) {
        if (!batch)
            return false;
        res->AddParam(QStringLiteral("Invoiceid"), QString::number(*batch), qelStrQuoted);
    } else {
        const std::optional<qint64> opter = RowId(session->m_opterID);
        res->AddParam(QStringLiteral("userid"), opter ? QString::number(*opter) : QStringLiteral("0"),
                      qelStrQuoted);
        res->AddParam(QStringLiteral("sotype"), QString::number(FSotype), qelStrQuoted);
    }
    const QString sql = res->getsql();
    if (sql.isEmpty() || !OpenSQL(sql, &query))
        return false;
    // The hint tells apart no usable batch for the operator from a stored number whose batch
    // record is gone.
    if (query.IsEmpty()) {
        ShowHintMessage(batchId.isEmpty()
                            ? QStringLiteral("没找到可用的该票据号,请联系管理,到【基础资料】->"
                                             "【票据号领取管理】领取新的票据号")
                            : QStringLiteral("没找到该票据号的领取记录,请联系管理"),
                        true);
        return false;
    }
    return true;
}

bool TfSetReceiptInvoiceNO::SetReceipt(int sotype, const QString &rtid)
{
    // Reset so that every return path below leaves a defined answer.
    m_isOK = false;
    FSotype = sotype;
    const std::optional<qint64> record = RowId(rtid);
    FRtid = record ? QString::number(*record) : QString();
    // Checked before rtid, so a type with numbering off returns false with m_isOK true even for an
    // unparsable rtid.
    if (!IsNumberingOn())
        return false;
    if (!record) {
        m_isOK = false;
        return false;
    }
    FSflag = GetSflagBySotype(sotype);
    TADOQuery q;
    if (!OpenSQL(QStringLiteral("select id,invoiceno,invoiceid,explain,CurrNo from "
                                "t_cli_receipt_invoice where state =0 and sflag=") +
                     SqlQuoted(FSflag) + QStringLiteral(" and rtid=") + FRtid,
                 &q))
        return false;
    FinvoiceID.clear();
    Finvoiceno.clear();
    FCurrNo.clear();
    // The record already holds an unvoided number: its batch is loaded into qryOld and the box
    // starts unchecked but may be ticked to take a new number. With no such number a new one is
    // the only choice.
    if (!q.IsEmpty()) {
        FinvoiceID = receiptField(q, "id");
        Finvoiceno = receiptField(q, "invoiceno");
        FCurrNo = receiptField(q, "CurrNo");
        edtExplain->setText(receiptField(q, "explain"));
        if (!GetCurrNo(qryOld, receiptField(q, "invoiceid")))
            return false;
        chkNew->setChecked(false);
        chkNew->setEnabled(true);
    } else {
        chkNew->setChecked(true);
        chkNew->setEnabled(false);
    }
    chkNewClicked();
    // True only when a number was filled in; empty means the batch lookup failed, and m_isOK is
    // still false.
    return !edtNo->text().isEmpty();
}

TADOQuery &TfSetReceiptInvoiceNO::batch()
{
    return chkNew->isChecked() ? qryCurrNo : qryOld;
}

QString TfSetReceiptInvoiceNO::batchField(const char *name)
{
    return receiptField(batch(), name);
}

void TfSetReceiptInvoiceNO::chkNewClicked()
{
    edtNo->setEnabled(chkNew->isChecked());
    QString number;
    if (chkNew->isChecked()) {
        // A failed lookup closes qryCurrNo so later batchField reads return empty instead of a
        // stale batch.
        if (GetCurrNo(qryCurrNo, QString()))
            number = batchField("currNo");
        else
            qryCurrNo.Close();
    } else {
        number = FCurrNo;
    }
    bool ok = false;
    // Example: currNo "37" with iLength "6" shows "000037"; a missing or non-positive iLength
    // falls back to 4, and a non-numeric number is shown trimmed and unpadded.
    const int length = batchField("iLength").trimmed().toInt(&ok);
    FiLength = ok && length > 0 ? length : 4;
    const qint64 n = number.trimmed().toLongLong(&ok);
    edtNo->setText(number.trimmed().isEmpty() ? QString()
                   : ok                       ? padNumber(n, FiLength)
                                              : number.trimmed());
    // Rebuilds the full number and title from the prefix and suffix of the batch now selected.
    edtNoChanged();
}

void TfSetReceiptInvoiceNO::edtNoChanged()
{
    bool ok = false;
    const int length = batchField("iLength").trimmed().toInt(&ok);
    const int digits = ok && length > 0 ? length : 4;
    // Example: prefix "A", iLength 6, text "37", empty suffix give "A000037"; BuildSaveSql inserts
    // this text as invoiceno.
    FcurrSnvoiceno = batchField("prefix") +
                     edtNo->text().rightJustified(digits, QLatin1Char('0')) +
                     batchField("Suffix");
    gbNo->setTitle(QStringLiteral("票据号【") + FcurrSnvoiceno + QStringLiteral("】"));
}

bool TfSetReceiptInvoiceNO::BuildSaveSql(TStringList &sqls)
{
    TqelParam *session = GetQelParam();
    TAppPara *para = GetAppPara();
    if (!session || !para || FRtid.isEmpty())
        return false;
    // Keeping the existing number writes only its explanation.
    if (!chkNew->isChecked()) {
        sqls.Add(QStringLiteral("update t_cli_receipt_invoice set Explain=") +
                 SqlQuoted(edtExplain->text()) + QStringLiteral(" where state=0 and sflag=") +
                 SqlQuoted(FSflag) + QStringLiteral(" and rtid=") + FRtid);
        return true;
    }
    const std::optional<qint64> batchId = RowId(batchField("id"));
    if (!batchId)
        return false;
    const QString text = edtNo->text().trimmed();
    bool ok = false;
    // Unparsable text counts as 0, which the start-number check below refuses whenever the batch
    // starts above 0.
    qint64 n = text.toLongLong(&ok);
    if (!ok)
        n = 0;
    // In the hints the limits are padded to the width the operator typed.
    const qint64 start = batchField("Startno").trimmed().toLongLong();
    const qint64 end = batchField("Endno").trimmed().toLongLong();
    if (n < start) {
        ShowHintMessage(QStringLiteral("当前编号【") + text + QStringLiteral("】 不能小于 起始号【") +
                            padNumber(start, int(text.size())) + QStringLiteral("】"),
                        true);
        return false;
    }
    if (n > end) {
        ShowHintMessage(QStringLiteral("当前编号【") + text + QStringLiteral("】 不能大于 结束号【") +
                            padNumber(end, int(text.size())) + QStringLiteral("】"),
                        true);
        return false;
    }
    const QString batch = QString::number(*batchId);
    TADOQuery used;
    // A number already recorded in this batch is refused before any statement is added.
    if (!OpenSQL(QStringLiteral("select top 1 currNo from t_cli_receipt_invoice where invoiceid =") +
                     batch + QStringLiteral(" and currNo=") + QString::number(n),
                 &used))
        return false;
    if (!used.IsEmpty()) {
        ShowHintMessage(QStringLiteral("当前编号己存在"), true);
        return false;
    }
    const QString opter = RowId(session->m_opterID) ? QString::number(*RowId(session->m_opterID))
                                                     : QStringLiteral("null");
    // The batch first, guarded by the version read with it: a confirmation from the same
    // batch in between rolls this one back before anything else is written.
    const QString version = batchField("ts").trimmed();
    // Example: with Endno 1000 and n 1000, CurrNo becomes "1001" and state=1 closes the used-up
    // batch.
    QString next = QStringLiteral("CurrNo=") + SqlQuoted(padNumber(n + 1, FiLength));
    if (n + 1 > end)
        next += QStringLiteral(", state=1");
    sqls.Add(QStringLiteral("update t_cli_invoice_record set ") + next + QStringLiteral(" where id=") +
             batch + QStringLiteral(" and dbo.f_varbin2hexstr(ts)=") + SqlQuoted(version));
    sqls.Add(RowsGuardStatement(1, kBatchChanged));
    // A record that already had a number has it voided, with reason '票据补打', before the new one is
    // inserted.
    if (!FinvoiceID.isEmpty())
        sqls.Add(QStringLiteral("update t_cli_receipt_invoice set state=1, DelExplain='票据补打', "
                                "Delerid=") +
                 opter + QStringLiteral(", Deltime=getdate() where state=0 and sflag=") +
                 SqlQuoted(FSflag) + QStringLiteral(" and rtid=") + FRtid);
    const QString newId = QString::number(para->GetKeyID());
    sqls.Add(QStringLiteral("insert into t_cli_receipt_invoice(id, sotype, sflag, rtid, invoiceID, "
                            "currNo, invoiceno, explain, opterid, optdate) values (") +
             newId + QLatin1Char(',') + SqlQuoted(QString::number(FSotype)) + QLatin1Char(',') +
             SqlQuoted(FSflag) + QLatin1Char(',') + FRtid + QLatin1Char(',') + batch +
             QLatin1Char(',') + QString::number(n) + QLatin1Char(',') + SqlQuoted(FcurrSnvoiceno) +
             QLatin1Char(',') + SqlQuoted(edtExplain->text()) + QLatin1Char(',') + opter +
             QStringLiteral(", getdate())"));
    // sflag "0" puts the new receipt id on the T_Ihp_Inhospital row, otherwise on the
    // t_cli_receipt row.
    sqls.Add(QStringLiteral("update ") +
             (FSflag == QLatin1String("0") ? QStringLiteral("T_Ihp_Inhospital")
                                           : QStringLiteral("t_cli_receipt")) +
             QStringLiteral(" set invoiceID=") + newId + QStringLiteral(" where id=") + FRtid);
    // The batch may have moved since it was read: say so now and offer its next number.
    TADOQuery again;
    if (!OpenSQL(QStringLiteral("select dbo.f_varbin2hexstr(ts) ts from t_cli_invoice_record "
                                "where id=") +
                     batch,
                 &again))
        return false;
    // Nothing has run yet when this refuses; chkNewClicked reloads the operator's batch so its
    // current next number is offered.
    if (receiptField(again, "ts").trimmed() != version) {
        ShowHintMessage(kBatchChanged, true);
        chkNewClicked();
        return false;
    }
    return true;
}

void TfSetReceiptInvoiceNO::act_OKExecute()
{
    // Blocks a second confirmation while one is being built or run.
    if (m_running)
        return;
    m_running = true;
    TStringList sqls;
    bool ok = BuildSaveSql(sqls) && TransSQL(sqls);
    // A new number gets statements only after the range and uniqueness checks pass, so this reload
    // runs only when the version check or the transaction refused.
    if (!ok && chkNew->isChecked() && sqls.Count() > 0)
        chkNewClicked(); // refused by the server: show the batch as it is now
    m_running = false;
    if (!ok)
        return;
    m_isOK = true;
    setModalResult(1);
    close();
}

void TfSetReceiptInvoiceNO::act_PrintExecute()
{
    // Confirms with nothing written, so the caller prints without a receipt number.
    m_isOK = true;
    setModalResult(1);
    close();
    ShowHintMessage(QStringLiteral("直接打印票据,不生成票据号"));
}

void TfSetReceiptInvoiceNO::act_CancelExecute()
{
    // m_isOK keeps the false set by SetReceipt, so the caller does not print.
    setModalResult(2);
    close();
    ShowHintMessage(QStringLiteral("您取消打印票据,本单尚未打印"));
}
