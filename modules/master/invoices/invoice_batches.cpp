/*
 * Manages invoice number batches handed out to recipients. The free functions turn a start and end
 * number into a count, a digit width, zero padding and a range caption. TfInvoiceEdit adds or
 * edits one batch of t_cli_invoice_record, recomputing these values once edits settle. A batch
 * already referenced by receipts lets only its current number change, and an edit is written only
 * while the row keeps the version that was read. TfSetInvoiceSotype ticks which types need batches
 * and saves the ticks in one transaction. TfInvoiceView lists batches by type, recipient and
 * in-use or disabled tab, opens both dialogs, switches a batch's state, and refreshes whenever a
 * dialog reports success.
 */
#include "modules/master/invoices/invoice_batches.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/sql/res_sql.h"
#include "core/system/event_ex.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/sql_steps.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/shared/guards/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace rights = qel::master::rights;

using qel::guards::RowId;

namespace qel::master::invoices
{

// Counts the numbers from start to end inclusive; "0001" to "0100" gives 100. Either text not
// being a whole number, or end below start, gives 0. The count is capped at 1000000000 so it fits
// an int.
int FormsOf(const QString &start, const QString &end)
{
    bool okStart = false, okEnd = false;
    const qint64 s = start.trimmed().toLongLong(&okStart);
    const qint64 e = end.trimmed().toLongLong(&okEnd);
    if (!okStart || !okEnd || e < s)
        return 0;
    return int(std::min<qint64>(e - s + 1, 1000000000));
}

// The width is that of the longer trimmed text, leading zeros included: "0001" and "100" give 4.
int WidthOf(const QString &start, const QString &end)
{
    return int(std::max(start.trimmed().size(), end.trimmed().size()));
}

// Left-pads with zeros and never shortens: "7" at width 4 becomes "0007", while "12345" at width 4
// stays as it is.
QString Padded(const QString &number, int width)
{
    const QString n = number.trimmed();
    return n.size() >= width ? n : QString(width - n.size(), QLatin1Char('0')) + n;
}

// Prefix "A", start "1", end "100" and suffix "B" give width 3, so the caption reads 从 【A001B】 到
// 【A100B】.
QString RangeLabel(const QString &prefix, const QString &start, const QString &end,
                   const QString &suffix)
{
    const int width = WidthOf(start, end);
    return QStringLiteral("从 【") + prefix + Padded(start, width) + suffix +
           QStringLiteral("】 到 【") + prefix + Padded(end, width) + suffix + QStringLiteral("】");
}

} // namespace qel::master::invoices

namespace
{
using namespace qel::master::invoices;

// The types that need batches (state "0") or all of them, from the site's template.
QString invoiceSotypeSql(bool enabledOnly)
{
    qel::sql::TemplateParams params;
    // Without the state parameter the template lists every type. The switchboard needs all of them
    // to tick; the combos need only the state "0" ones.
    if (enabledOnly)
        params << qMakePair(QStringLiteral("state"), QStringLiteral("0"));
    // An unknown template gives an empty string, and every caller then opens nothing.
    return qel::sql::TemplateSql(QStringLiteral("fSetInvoiceSotype"), QStringLiteral("SG"), params)
        .value_or(QString());
}

QString invoiceBatchField(TADOQuery &q, const char *name)
{
    // A column missing from the query reads as empty rather than failing.
    TField *f = q.FindField(QString::fromLatin1(name));
    return f ? f->AsString() : QString();
}

TkivComboEdit *invoiceCombo(QWidget *parent, const char *name, const QString &caption)
{
    auto *c = new TkivComboEdit(parent);
    c->setObjectName(QLatin1String(name));
    c->setQelLabelPosition(lpLeft);
    c->setQelCaption(caption);
    c->setQelLabelVisible(true);
    return c;
}
} // namespace

// ---- batch dialog

TfInvoiceEdit::TfInvoiceEdit(QWidget *parent, qint64 tag) : TfInputBase(parent, tag)
{
    setObjectName(QStringLiteral("fInvoiceEdit"));
    setWindowTitle(QStringLiteral("票据领用"));
    resize(560, 300);
    cbbSotype = invoiceCombo(pnlClient, "cbbSotype", QStringLiteral("票据类型："));
    cbbSotype->setGeometry(90, 12, 170, 22);
    cbbSotype->setQelNeeded(true);
    cbbSotype->Loaded();
    betUesr = NewLookup("betUesr", QStringLiteral("领 用 人："), QRect(350, 12, 170, 22));
    betUesr->QelHideColCount = 1;
    betUesr->QelShowTitle = false;
    edtPrefix = NewEdit("edtPrefix", QStringLiteral("前　　缀："), 8, QRect(90, 46, 170, 22));
    edtSuffix = NewEdit("edtSuffix", QStringLiteral("后　　缀："), 8, QRect(350, 46, 170, 22));
    edtStartno = NewEdit("edtStartno", QStringLiteral("起 始 号："), 0, QRect(90, 80, 170, 22));
    edtEndno = NewEdit("edtEndno", QStringLiteral("结 束 号："), 0, QRect(350, 80, 170, 22));
    edtCurrNo = NewEdit("edtCurrNo", QStringLiteral("当前编号："), 0, QRect(90, 114, 170, 22));
    edtNum = NewEdit("edtNum", QStringLiteral("张　　数："), 0, QRect(350, 114, 170, 22));
    // Count and width are display only; Recompute writes both.
    edtNum->setReadOnly(true);
    edtLength = NewEdit("edtLength", QStringLiteral("位数："), 0, QRect(90, 148, 60, 22));
    edtLength->setReadOnly(true);
    for (TkivLabeledEdit *e : {edtStartno, edtEndno, edtCurrNo})
        e->setQelNeeded(true);
    lblCode = new QLabel(pnlClient);
    lblCode->setObjectName(QStringLiteral("lblCode"));
    lblCode->setGeometry(170, 148, 360, 22);

    // Edits to prefix, end or suffix schedule a delayed recompute instead of recomputing on each
    // keystroke.
    for (TkivLabeledEdit *e : {edtPrefix, edtEndno, edtSuffix})
        connect(e, &QLineEdit::textEdited, this, [this] { requestRecompute(); });
    connect(edtStartno, &QLineEdit::textEdited, this, [this] {
        // Typing a start number also sets the current number, so a fresh batch begins at its
        // start.
        edtCurrNo->setText(edtStartno->text());
        requestRecompute();
    });
    // The recipient lookup builds its query from the "Uesr" template. Typed text becomes the
    // condition unless the button opened the lookup. A missing template leaves the query empty.
    betUesr->OnQelSetDataSQL = [this](QObject *, QString &sql) {
        TqelParam *session = GetQelParam();
        sql.clear();
        if (!session->setSqlAppCode(QStringLiteral("Uesr"), QStringLiteral("fInvoiceView")))
            return;
        if (!betUesr->QelButtonClicking())
            session->qelResSql()->AddParam(QStringLiteral("condition"), betUesr->text().trimmed(),
                                           qelStrQuoted);
        sql = session->qelResSql()->getsql();
    };
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    FormCreate();
    LoadBackground();
}

void TfInvoiceEdit::requestRecompute()
{
    // Schedules Recompute under the event name edtChangeEx, after kChangeWaitMs.
    QelFormEx1->SetEventEx(
        QStringLiteral("edtChangeEx"), [this](QObject *) { Recompute(); }, kChangeWaitMs, this);
}

void TfInvoiceEdit::Recompute()
{
    const QString start = edtStartno->text().trimmed(), end = edtEndno->text().trimmed();
    // With start "0001", end "0100" and no prefix or suffix, this shows 100 forms, width 4 and the
    // caption 从 【0001】 到 【0100】.
    edtNum->setText(QString::number(FormsOf(start, end)));
    m_width = WidthOf(start, end);
    lblCode->setText(RangeLabel(edtPrefix->text(), start, end, edtSuffix->text()));
    // The digits of one number: what the billing side pads the current number to.
    edtLength->setText(QString::number(m_width));
}

bool TfInvoiceEdit::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    // The version and used flag are cleared before the base setup, so values from an earlier batch
    // cannot carry into this one.
    FsTs.clear();
    m_bUsed = false;
    if (!TfInputBase::initFm(iOpt, sValue, iPrivilegeID))
        return false;
    // Any option other than 2 is treated as an add.
    m_iOpt = iOpt == 2 ? 2 : 1;
    SetCaptionMark(m_iOpt == 1 ? QStringLiteral("【增加】") : QStringLiteral("【修改】"));
    const QString types = invoiceSotypeSql(true);
    // Only types with state "0" are offered, and the first one is chosen. A failed or empty
    // template makes no selection here.
    if (!types.isEmpty() && cbbSotype->OpenData(types, false))
        cbbSotype->setCurrentIndex(0);
    lblCode->clear();
    m_sInitValues.clear();
    if (m_iOpt == 2) {
        // An id that does not parse refuses to open the dialog.
        const std::optional<qint64> id = RowId(sValue);
        if (!id)
            return false;
        // Besides holding the id, m_sInitValues is how act_SaveExecute tells an add (empty) from
        // an edit.
        m_sInitValues = QString::number(*id);
        // A batch that cannot be read is not opened: its save would overwrite it.
        if (!loadBatch(m_sInitValues))
            return false;
    }
    return true;
}

bool TfInvoiceEdit::loadBatch(const QString &id)
{
    // The series box is hidden for edits, so continuing after a save only applies to adds.
    chkSeries->setChecked(false);
    chkSeries->hide();
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("SG"), QStringLiteral("fInvoiceView")))
        return false;
    session->qelResSql()->AddParam(QStringLiteral("invoiceid"), id, qelStrQuoted);
    TADOQuery q;
    const QString sql = session->qelResSql()->getsql();
    // A missing template, a failed query or no row fails the load, and initFm then refuses the
    // dialog.
    if (sql.isEmpty() || !OpenSQL(sql, &q) || q.IsEmpty())
        return false;
    cbbSotype->setQelValue(invoiceBatchField(q, "sotype").trimmed());
    qel::baseforms::SetLookupValue(betUesr, invoiceBatchField(q, "userid").trimmed(),
                                   invoiceBatchField(q, "userName"));
    edtPrefix->setText(invoiceBatchField(q, "Prefix"));
    edtSuffix->setText(invoiceBatchField(q, "suffix"));
    // Start and end are numbers in the table; the batch's width pads them back.
    const int width = std::max(invoiceBatchField(q, "iLength").trimmed().toInt(),
                               int(invoiceBatchField(q, "CurrNo").trimmed().size()));
    // With iLength 4, a stored start of 1 shows as "0001". When iLength is empty it reads as 0,
    // and the current number's length decides the width.
    edtStartno->setText(Padded(invoiceBatchField(q, "Startno"), width));
    edtEndno->setText(Padded(invoiceBatchField(q, "endno"), width));
    edtCurrNo->setText(invoiceBatchField(q, "CurrNo").trimmed());
    // The row version, as text, is kept for the version condition in act_SaveExecute.
    FsTs = invoiceBatchField(q, "ts").trimmed();
    TADOQuery used;
    // Any receipt referring to this batch marks it used. A failed check fails the whole load.
    if (!OpenSQL(QStringLiteral("select top 1 * from t_cli_receipt_invoice where invoiceID=") + id,
                 &used))
        return false;
    if (!used.IsEmpty()) {
        m_bUsed = true;
        ShowHintMessage(QStringLiteral("票据己使用,只能修改当前编号"), false, 1500);
        // Every field except the current number is disabled, and act_SaveExecute then writes only
        // CurrNo.
        for (QWidget *w : {static_cast<QWidget *>(cbbSotype), static_cast<QWidget *>(betUesr),
                           static_cast<QWidget *>(edtPrefix), static_cast<QWidget *>(edtStartno),
                           static_cast<QWidget *>(edtEndno), static_cast<QWidget *>(edtSuffix)})
            w->setEnabled(false);
    }
    // Refreshes count, width and caption from the loaded values.
    Recompute();
    return true;
}

bool TfInvoiceEdit::CheckFMErr()
{
    // A true result from Finish means errors were added, and act_SaveExecute takes that as a
    // refusal to save.
    qel::baseforms::TEditErrors errors(this, {betUesr, edtNum, edtStartno, edtCurrNo});
    if (betUesr->QelValue().trimmed().isEmpty())
        errors.Add(betUesr, QStringLiteral("领用人不能为空"));
    // Recompute runs first so count and width match the current text.
    Recompute();
    if (edtNum->text().toInt() <= 0)
        errors.Add(edtNum, QStringLiteral("领用张数不能为0"));
    if (edtStartno->text().trimmed().isEmpty())
        errors.Add(edtStartno, QStringLiteral("起始号不能为空"));
    // The three numbers are padded to the batch width whether or not errors were found, so the
    // fields show what would be saved.
    edtStartno->setText(Padded(edtStartno->text(), m_width));
    edtEndno->setText(Padded(edtEndno->text(), m_width));
    edtCurrNo->setText(Padded(edtCurrNo->text(), m_width));
    const QString current = edtCurrNo->text().trimmed();
    bool ok = false;
    const qint64 cur = current.toLongLong(&ok);
    // After padding, a current number longer than the width has more digits than start and end.
    // With width 4, "12345" is refused.
    if (current.size() > m_width)
        errors.Add(edtCurrNo, QStringLiteral("当前编号位数不能超过【") + QString::number(m_width) +
                                  QStringLiteral("】"));
    // A current number that is not a whole number is reported as being below the start. The bounds
    // are compared as numbers, so "0012" between "0001" and "0100" passes.
    if (!ok || cur < edtStartno->text().trimmed().toLongLong())
        errors.Add(edtCurrNo, QStringLiteral("当前编号 不能小于 起始号"));
    if (ok && cur > edtEndno->text().trimmed().toLongLong())
        errors.Add(edtCurrNo, QStringLiteral("当前编号 不能大于 结束号"));
    return errors.Finish();
}

bool TfInvoiceEdit::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    const bool adding = m_sInitValues.isEmpty();
    TResSql res;
    // A batch read with its version is written only while it still has that version.
    res.setTable(QStringLiteral("t_cli_invoice_record"),
                 QStringLiteral("id=") + m_sInitValues +
                     QStringLiteral(" and dbo.f_varbin2hexstr(ts)=") + SqlQuoted(FsTs),
                 true);
    // A used batch skips all these fields, so its update writes only CurrNo.
    if (!m_bUsed) {
        bool typeOk = false;
        const qint64 type = cbbSotype->QelValue().trimmed().toLongLong(&typeOk);
        const std::optional<qint64> user = RowId(betUesr->QelValue());
        // A type or recipient that is not a whole number ends the save with no message.
        if (!typeOk || !user)
            return false;
        res.AddParam(QStringLiteral("sotype"), QString::number(type), qelStrQuoted);
        res.AddParam(QStringLiteral("type"), QStringLiteral("0"), qelStrQuoted);
        res.AddParam(QStringLiteral("userid"), QString::number(*user), qelStrQuoted);
        res.AddParam(QStringLiteral("Prefix"), edtPrefix->text(), qelStrQuoted);
        res.AddParam(QStringLiteral("Startno"), edtStartno->text().trimmed(), qelStrQuoted);
        res.AddParam(QStringLiteral("endno"), edtEndno->text().trimmed(), qelStrQuoted);
        res.AddParam(QStringLiteral("suffix"), edtSuffix->text(), qelStrQuoted);
        res.AddParam(QStringLiteral("Num"), edtNum->text().trimmed(), qelStrQuoted);
        // iLength stores the width Recompute derived; loadBatch reads it back to pad start and
        // end.
        res.AddParam(QStringLiteral("iLength"), QString::number(m_width), qelStrQuoted);
    }
    res.AddParam(QStringLiteral("CurrNo"), edtCurrNo->text().trimmed(), qelStrQuoted);
    bool saved = false;
    if (adding) {
        const std::optional<qint64> opter = RowId(GetQelParam()->m_opterID);
        // An operator id that does not parse is written as an empty value.
        res.AddParam(QStringLiteral("opterid"), opter ? QString::number(*opter) : QString(),
                     qelStrQuoted);
        res.AddParam(QStringLiteral("state"), QStringLiteral("0"), qelStrQuoted);
        // The table's id is no identity column: the host gives the key.
        TAppPara *para = GetAppPara();
        if (!para)
            return false;
        res.AddParam(QStringLiteral("id"), QString::number(para->GetKeyID()), qelStrQuoted);
        saved = ExecSQL(res.getInsert(false));
    } else {
        // The update must touch exactly one row. When the version no longer matches, nothing is
        // written and kChangedText is shown.
        saved = qel::guards::ExecGuarded(this, res.getUpdate(false), 1,
                                            QString::fromUtf8(kChangedText));
    }
    if (!saved)
        return false;
    m_isOK = true;
    ShowHintMessage(adding ? QStringLiteral("增加成功") : QStringLiteral("修改成功"), false, 1500);
    // An edit closes the dialog. An add keeps it open, and clears the recipient for the next batch
    // only when the series box is shown and ContinueAfterSave agrees.
    if (adding && chkSeries->isVisible() && ContinueAfterSave()) {
        betUesr->clear();
        SetControlFocus(betUesr);
    } else if (!adding) {
        close();
    }
    return true;
}

// ---- type switchboard

TfSetInvoiceSotype::TfSetInvoiceSotype(QWidget *parent, qint64 tag) : TQelForm(parent, tag)
{
    setObjectName(QStringLiteral("fSetInvoiceSotype"));
    setWindowTitle(QStringLiteral("票据启用配置"));
    resize(420, 360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    btnSave = new QToolButton(bar);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefaultAction(act_Save);
    bar->addWidget(btnSave);
    btnClose = new QToolButton(bar);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefaultAction(act_Close);
    bar->addWidget(btnClose);
    layout->addWidget(bar);
    SG = new TkivInputGrid(this);
    SG->setObjectName(QStringLiteral("SG"));
    // Each row's check box is the type's on/off switch; initFm ticks the boxes and act_SaveExecute
    // reads them back.
    SG->setQelCheckBoxed(true);
    SG->setQelRowSelect(true);
    layout->addWidget(SG, 1);
    SB = new TkivStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->AddPanel(QString(), 300);
    layout->addWidget(SB);
    SG->Loaded();
    SB->Loaded();
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    Loaded();
}

bool TfSetInvoiceSotype::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    if (!TQelForm::initFm(iOpt, sValue, iPrivilegeID))
        return false;
    SB->setPanelText(0, QStringLiteral("  在列表前面打勾为启用"));
    if (TDM *dm = GetDM())
        dm->LoadSGDictByApp(SG, QStringLiteral("fSetInvoiceSotype_SG"), 0);
    const QString sql = invoiceSotypeSql(false);
    // Without the template or its rows the dialog does not open.
    if (sql.isEmpty() || !SG->OpenData(sql))
        return false;
    // Each non-empty row is ticked when its state is "0", meaning the type needs batches.
    for (int r = SG->FixedRows(); r < SG->RowCount(); ++r)
        if (!SG->IsEmptyRow(r))
            SG->SetChecked(SG->GetValue(QStringLiteral("state"), QString(), r).trimmed() ==
                               QLatin1String("0"),
                           r, false);
    return true;
}

bool TfSetInvoiceSotype::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    TStringList sqls;
    // Writes one update per row that has a code: state 0 when ticked, 1 when not. Rows without a
    // code are skipped.
    for (int r = SG->FixedRows(); r < SG->RowCount(); ++r) {
        const QString code = SG->GetValue(QStringLiteral("code"), QString(), r).trimmed();
        if (SG->IsEmptyRow(r) || code.isEmpty())
            continue;
        sqls.Add(QStringLiteral("update T_Bas_code_detail set state=") +
                 (SG->GetChecked(r) ? QStringLiteral("0") : QStringLiteral("1")) +
                 QStringLiteral(" where classid=112 and code=") + SqlQuoted(code));
    }
    // With nothing to write or a failed transaction, m_isOK stays false and the list does not
    // reload its types.
    if (sqls.Count() == 0 || !TransSQL(sqls))
        return false;
    m_isOK = true;
    ShowHintMessage(QStringLiteral("保存成功,重启窗体后生效"), false, 1500);
    return true;
}

// ---- list

TfInvoiceView::TfInvoiceView(QWidget *parent) : TQelForm(parent, kMenuID)
{
    setObjectName(QStringLiteral("fInvoiceView"));
    setWindowTitle(QStringLiteral("票据号领用管理"));
    m_iPrivilegeID = kMenuID;
    resize(900, 560);
    ac_Conf =
        new TQelAction(QStringLiteral("ac_Conf"), QStringLiteral("配置"), QKeySequence(), this);
    ac_Conf->setToolTip(QStringLiteral("配置哪些票据需要领用"));
    act_Add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    act_Modify->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    act_Disable->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    act_Enable->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    // Add and modify rights are offsets from the menu id; disable, enable and configure use fixed
    // right ids.
    SetComponentTag(act_Add, kMenuID + rights::kAdd);
    SetComponentTag(act_Modify, kMenuID + rights::kModify);
    SetComponentTag(act_Disable, rights::kInvoiceDisable);
    SetComponentTag(act_Enable, rights::kInvoiceEnable);
    SetComponentTag(ac_Conf, rights::kInvoiceConfigure);
    for (TQelAction *a : {act_Disable, act_Enable})
        a->setWrites(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const auto button = [bar](const char *name, QAction *action) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setDefaultAction(action);
        bar->addWidget(b);
        return b;
    };
    btnAdd = button("btnAdd", act_Add);
    btnModify = button("btnModify", act_Modify);
    btnDisable = button("btnDisable", act_Disable);
    btnRefresh = button("btnRefresh", act_Refresh);
    btnConf = button("btnConf", ac_Conf);
    btnClose = button("btnClose", act_Close);
    layout->addWidget(bar);

    auto *filters = new QWidget(this);
    filters->setFixedHeight(30);
    auto *row = new QHBoxLayout(filters);
    row->setContentsMargins(70, 4, 4, 4);
    cbbSotype = invoiceCombo(filters, "cbbSotype", QStringLiteral("票据类型："));
    // The root item 所有票据 has the value "0", which RefreshList treats as no type filter.
    cbbSotype->setQelRootText(QStringLiteral("所有票据"));
    cbbSotype->setQelRootValue(QStringLiteral("0"));
    cbbSotype->setFixedWidth(200);
    row->addWidget(cbbSotype);
    row->addSpacing(70);
    betUser = new TkivButtonedEdit(filters);
    betUser->setObjectName(QStringLiteral("betUser"));
    betUser->setQelLabelPosition(lpLeft);
    betUser->setQelCaption(QStringLiteral("领用人："));
    betUser->setQelLabelVisible(true);
    betUser->setQelHasButton(true);
    betUser->setFixedWidth(180);
    betUser->QelHideColCount = 1;
    betUser->QelShowTitle = false;
    row->addWidget(betUser);
    row->addStretch(1);
    layout->addWidget(filters);
    TC = new TkivTabControl(this);
    TC->setObjectName(QStringLiteral("TC"));
    // Tab 1 lists disabled batches. TCChange and RefreshList test only for index 1, so any other
    // index counts as in use.
    TC->setTabs({QStringLiteral("在用"), QStringLiteral("停用")});
    TC->setFixedHeight(TC->StripHeight());
    layout->addWidget(TC);
    SG = new TkivInputGrid(this);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelRowSelect(true);
    SG->setQelLineNumber(true);
    layout->addWidget(SG, 1);
    SB = new TkivStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->AddPanel(QString(), 300);
    SB->AddPanel(QString(), 300);
    layout->addWidget(SB);
    cbbSotype->Loaded();
    betUser->Loaded();
    SG->Loaded();
    SB->Loaded();

    act_Add->OnExecute = [this](QObject *) { act_AddExecute(); };
    act_Modify->OnExecute = [this](QObject *) { act_ModifyExecute(); };
    act_Disable->OnExecute = [this](QObject *) { act_DisableExecute(); };
    act_Enable->OnExecute = [this](QObject *) { act_EnableExecute(); };
    act_Refresh->OnExecute = [this](QObject *) { RefreshList(); };
    ac_Conf->OnExecute = [this](QObject *) { btnConfClick(); };
    TC->OnChange = [this](QObject *) { TCChange(); };
    // Changing the type, choosing a recipient or switching tabs all go through TCChange.
    connect(cbbSotype, &QComboBox::activated, this, [this] { TCChange(); });
    betUser->OnQelSelected = [this](QObject *) { TCChange(); };
    betUser->OnQelSetDataSQL = [this](QObject *, QString &sql) {
        TqelParam *session = GetQelParam();
        sql.clear();
        if (!session->setSqlAppCode(QStringLiteral("Uesr"), QStringLiteral("fInvoiceView")))
            return;
        // The list's lookup adds isAll=1, which the dialog's lookup leaves out.
        session->qelResSql()->AddParam(QStringLiteral("isAll"), QStringLiteral("1"), qelStrQuoted);
        if (!betUser->QelButtonClicking())
            session->qelResSql()->AddParam(QStringLiteral("condition"), betUser->text().trimmed(),
                                           qelStrQuoted);
        sql = session->qelResSql()->getsql();
    };
    // Typing drops the chosen recipient and keeps the text.
    connect(betUser, &QLineEdit::textEdited, this, [this] {
        // Acts only when a recipient was chosen. Clearing the value and restoring the text keeps
        // what was typed, and the list reloads without the recipient filter.
        if (!betUser->QelValue().isEmpty()) {
            const QString text = betUser->text();
            betUser->setQelValue(QString());
            betUser->setText(text);
            TCChange();
        }
    });
    Loaded();
}

bool TfInvoiceView::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    if (!TQelForm::initFm(iOpt, sValue, iPrivilegeID))
        return false;
    SG->ClearGrid(2);
    SG->OpenDict(GetDataDictSQL(QStringLiteral("fInvoiceView_sg"), true));
    // LoadSotypes ends with TCChange, which only schedules the refresh event.
    LoadSotypes();
    // The window opens listed: the tab change's request is served at once.
    if (TQelEventEx *e = QelFormEx1->QelEventList().GetEventEx(QLatin1String(kRefreshEvent)))
        e->EndEvent();
    RefreshList();
    return true;
}

void TfInvoiceView::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    // Runs once, on the first show that does not come from the window system.
    if (m_shown || e->spontaneous())
        return;
    m_shown = true;
    // Opened without the factory (a test host): set up as it would.
    if (!SG->IsDictLoaded())
        initFm(1, QString(), int(kMenuID));
}

void TfInvoiceView::LoadSotypes()
{
    // The chosen type is kept across the reload. If that type is no longer offered, the first item
    // is chosen.
    const QString kept = cbbSotype->QelValue();
    const QString sql = invoiceSotypeSql(true);
    if (!sql.isEmpty())
        cbbSotype->OpenData(sql, false);
    cbbSotype->setQelValue(kept);
    if (cbbSotype->currentIndex() < 0)
        cbbSotype->setCurrentIndex(0);
    TCChange();
}

void TfInvoiceView::TCChange()
{
    const bool inUse = TC->TabIndex() != 1;
    // Modify is allowed only on the in-use tab, and only with privilege exactly 1.
    act_Modify->setEnabled(inUse && GetQelParam()->getPrivilege(kMenuID + rights::kModify) == 1);
    // The one button runs disable on the in-use tab and enable on the disabled tab.
    btnDisable->setDefaultAction(inUse ? act_Disable : act_Enable);
    // Filter changes and dialog successes all schedule this one named event, so RefreshList runs
    // after the wait rather than on each change.
    QelFormEx1->SetEventEx(
        QLatin1String(kRefreshEvent), [this](QObject *) { RefreshList(); }, -1,
        TC); // the list's default wait
}

bool TfInvoiceView::RefreshList()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Refresh);
    if (lock.Skipped())
        return false;
    SG->ClearGrid(2);
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("SG"), QStringLiteral("fInvoiceView")))
        return false;
    TResSql *res = session->qelResSql();
    const QString type = cbbSotype->QelValue().trimmed();
    // An empty type or "0" (the root item) adds no Sotype parameter, so every type is listed.
    if (!type.isEmpty() && type != QLatin1String("0"))
        res->AddParam(QStringLiteral("Sotype"), type, qelStrQuoted);
    res->AddParam(QStringLiteral("state"), QString::number(TC->TabIndex() == 1 ? 1 : 0),
                  qelStrQuoted);
    // The recipient filter applies only when a valid id was chosen; typed text on its own filters
    // nothing.
    if (const std::optional<qint64> user = RowId(betUser->QelValue()))
        res->AddParam(QStringLiteral("userid"), QString::number(*user), qelStrQuoted);
    const QString sql = res->getsql();
    return !sql.isEmpty() && SG->OpenData(sql);
}

void TfInvoiceView::openBatch(int iOpt, const QString &id, qint64 privilege)
{
    // The dialog has no parent and is owned here, so it is destroyed when this method returns.
    auto dialog = std::make_unique<TfInvoiceEdit>(nullptr, privilege);
    // A failed setup, such as a batch that cannot be read, returns without showing the dialog.
    if (!dialog->initFm(iOpt, id, int(privilege)))
        return;
    qel::baseforms::ShowModalDialog(dialog.get());
    if (dialog->m_isOK)
        TCChange();
}

void TfInvoiceView::act_AddExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Add);
    if (lock.Skipped())
        return;
    // Otherwise a hint is shown, and the type switchboard is scheduled to open after
    // kSwitchboardWaitMs under kSwitchboardEvent.
    if (cbbSotype->count() > 1) {
        openBatch(1, QString(), kMenuID + rights::kAdd);
        return;
    }
    ShowHintMessage(QStringLiteral("请先配置票据类型"), false, 1500);
    QelFormEx1->SetEventEx(
        QLatin1String(kSwitchboardEvent), [this](QObject *) { btnConfClick(); }, kSwitchboardWaitMs,
        act_Add);
}

void TfInvoiceView::act_ModifyExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Modify);
    if (lock.Skipped())
        return;
    // Only a row below the fixed rows with a valid id counts as selected.
    const std::optional<qint64> id =
        SG->Row() >= SG->FixedRows() ? RowId(SG->GetValue(QStringLiteral("id"))) : std::nullopt;
    if (!id) {
        ShowHintMessage(QStringLiteral("请选择要修改的记录"), true, 1500);
        return;
    }
    openBatch(2, QString::number(*id), kMenuID + rights::kModify);
}

// Sets the selected batch to state 1 (disable) or 0 (enable) after confirmation; setState is
// shared by both actions.
void TfInvoiceView::setState(int state)
{
    const bool disable = state == 1;
    const std::optional<qint64> id =
        SG->Row() >= SG->FixedRows() ? RowId(SG->GetValue(QStringLiteral("id"))) : std::nullopt;
    if (!id) {
        ShowHintMessage(disable ? QStringLiteral("请选择要停用的记录")
                                : QStringLiteral("请选择要启用的记录"),
                        true, 1500);
        return;
    }
    TAppPara *para = GetAppPara();
    if (!para || para->qelMessageBox(disable ? QStringLiteral("确定要停用当前选择的记录")
                                             : QStringLiteral("确定要启用当前选择的记录"),
                                     MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return;
    // A successful write schedules a refresh; a failed one leaves the list as it is.
    if (ExecSQL(QStringLiteral("update t_cli_invoice_record set state=") + QString::number(state) +
                QStringLiteral(" where id=") + QString::number(*id)))
        TCChange();
}

void TfInvoiceView::act_DisableExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Disable);
    if (!lock.Skipped())
        setState(1);
}

void TfInvoiceView::act_EnableExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Enable);
    if (!lock.Skipped())
        setState(0);
}

void TfInvoiceView::btnConfClick()
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Conf);
    if (lock.Skipped())
        return;
    // The switchboard dialog has no parent and lives only for this call.
    auto dialog = std::make_unique<TfSetInvoiceSotype>(nullptr, rights::kInvoiceConfigure);
    if (!dialog->initFm(1, QString(), rights::kInvoiceConfigure))
        return;
    qel::baseforms::ShowModalDialog(dialog.get());
    if (dialog->m_isOK)
        LoadSotypes();
}
