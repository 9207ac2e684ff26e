/*
 * Lets a nurse reprice the charge items of administration routes. initFm fills SG from a resource
 * SQL for the given advice-detail ids and recomputes each amount. Grid hooks refill the item
 * dropdown and recompute rtamt when qt or the item changes, and the context menu adds rows
 * (copying the row above's keys) or removes them. FunSave emits void statements once per distinct
 * sheet and group and one insert per row with an item, then runs them all in one transaction and
 * closes confirmed.
 */
#include "modules/inpatient/orders/nurse/nur_inject.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/inpatient/orders/order_grid_routines.h"
#include "modules/inpatient/orders/order_records.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/format.h"
#include "platform/vcl/string_list.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QVBoxLayout>

using qel::inpatient::RowId;

namespace
{
// A grid number as SQL text: parsed exactly, def when empty or no number.
QString injectNumber(const QString &text, const QString &def)
{
    // Blank or unparsable text gives def, so the SQL always receives a number; "  2 " is trimmed
    // and parsed.
    Currency v;
    if (text.trimmed().isEmpty() || !Currency::tryParse(text.trimmed(), v))
        return def;
    return v.toString();
}

// The parse result is not checked: text that does not parse yields the value v was constructed
// with.
Currency injectMoney(const QString &text)
{
    Currency v;
    Currency::tryParse(text.trimmed(), v);
    return v;
}
} // namespace

namespace qel::inpatient
{
// Three statements for one group of one sheet: the guard procedure with the group, state 5 for
// that group's charged rows with seqno 999, and state 2 for their state-0 executions. Both ids are
// formatted integers, so group 3 on sheet 40 gives "exec p_Ihp_NurChargeGuard 3" and "... groupno
// = 3 and adviceid = 40 ...".
QStringList NurChargeVoidStatements(qint64 group, qint64 sheet)
{
    const QString g = QString::number(group), s = QString::number(sheet);
    return {QStringLiteral("exec p_Ihp_NurChargeGuard ") + g,
            QStringLiteral("update t_ihp_advice_detail set state = 5 where groupno = ") + g +
                QStringLiteral(" and adviceid = ") + s +
                QStringLiteral(" and ischarged = 1 and seqno = 999"),
            QStringLiteral("update exe  set exe.state = 2 from t_ihp_advice_exe exe  left join "
                           "t_ihp_advice_detail  adv on adv.id = exe.advicedetailid  where "
                           "exe.state = 0 and adv.groupno = ") +
                g + QStringLiteral(" and adv.adviceid = ") + s +
                QStringLiteral(" and adv.ischarged = 1 and adv.seqno = 999")};
}
} // namespace qel::inpatient

TfmNurInject::TfmNurInject(QWidget *parent) : TfIhpBase(parent)
{
    setObjectName(QStringLiteral("fmNurInject"));
    setWindowTitle(QStringLiteral("计价"));
    resize(760, 420);
    auto *layout = new QVBoxLayout(pnlClient);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *grp = new QGroupBox(QStringLiteral("给药途径项目计价方案："), pnlClient);
    auto *gl = new QVBoxLayout(grp);
    SG = new TkivInputGrid(grp);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelEdit(true);
    SG->setQelLineNumber(true);
    gl->addWidget(SG);
    layout->addWidget(grp);
    pmSG = new QMenu(SG);
    N_AddRow = pmSG->addAction(QStringLiteral("增加一行"), this, [this] { AddRow(); });
    N_DelRow = pmSG->addAction(QStringLiteral("删除一行"), this, [this] { DeleteRow(); });
    SG->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SG, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmSG->popup(SG->mapToGlobal(at)); });
    // Opening any cell's dropdown goes to openLookup, which acts only on the item-name column.
    SG->OnQelDropDownOpenData = [this](QObject *, QWidget *editor, int col, int row) {
        openLookup(editor, col, row);
    };
    // Only qt and itemname edits recompute rtamt; other columns leave it as it is.
    SG->OnQelEditorGroupChange = [this](QObject *, QWidget *, int col, int row) {
        const QString field = SG->GetFieldName(col);
        if (field.compare(QLatin1String("qt"), Qt::CaseInsensitive) == 0 ||
            field.compare(QLatin1String("itemname"), Qt::CaseInsensitive) == 0)
            RecalcRow(row);
    };
    SG->Loaded();
    act_Save->OnExecute = [this](QObject *) { FunSave(); };
    FormCreate();
}

// sValue must pass CheckedIdList and goes into the SQL bare as advicedetailid. The grid's columns
// come from the T_Nur_InjectCharge dictionary and its rows from resource sg/fNurInjectCharge.
// MorePriceFlag is added only when the flow parameter is 1. Any failing step returns false.
bool TfmNurInject::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TfIhpBase::initFm(iOpt, sValue, iPrivilegeID);
    const auto ids = qel::inpatient::CheckedIdList(sValue);
    if (!ids)
        return false;
    m_iOpt = iOpt;
    if (!qel::inpatient::OpenGridDictByAppEnv(SG, QStringLiteral("T_Nur_InjectCharge")))
        return false;
    TqelParam *session = GetQelParam();
    if (!session || !session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("fNurInjectCharge")))
        return false;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("advicedetailid"), *ids, qelStrBare);
    if (session->GetFlowParam(qel::params::kFlowRepriceOnChange, 0) == 1)
        res->AddParam(QStringLiteral("MorePriceFlag"), QStringLiteral("1"), qelStrQuoted);
    const QString sql = res->getsql();
    if (sql.isEmpty())
        return false;
    // The grid is cleared before the open, so a repeated initFm does not keep old rows.
    SG->ClearGrid(2);
    if (!SG->OpenData(sql, true))
        return false;
    // Amounts in the dialog's own two-decimal form.
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r)
        if (!SG->GetValue(QStringLiteral("itemid"), QString(), r).trimmed().isEmpty())
            RecalcRow(r);
    return true;
}

// Acts only for a buttoned-edit editor in the itemname column with a session. The dictionary is
// opened once per dialog, and a failed OpenDict leaves the flag false so the next dropdown tries
// again. The list SQL is rebuilt each time with VALUES; when getsql gives nothing, the dataset
// keeps its previous SQL.
void TfmNurInject::openLookup(QWidget *editor, int col, int row)
{
    Q_UNUSED(row);
    auto *lookup = qobject_cast<TkivButtonedEdit *>(editor);
    TqelParam *session = GetQelParam();
    if (!lookup || !session ||
        SG->GetFieldName(col).compare(QLatin1String("itemname"), Qt::CaseInsensitive) != 0)
        return;
    if (!m_lookupDictOpened)
        m_lookupDictOpened =
            lookup->OpenDict(GetDataDictSQL(QStringLiteral("T_Ihp_NurChargeFee"), true));
    if (!session->setSqlAppCode(QStringLiteral("SG"), QStringLiteral("fmNurChargeFee")))
        return;
    // The button lists everything; typed text narrows the list.
    const QString typed = lookup->QelButtonClicking() ? QString() : lookup->text().trimmed();
    session->qelResSql()->AddParam(QStringLiteral("VALUES"), typed, qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    lookup->QelShowTitle = true;
    if (!sql.isEmpty())
        lookup->DataSet()->setSQL(sql);
}

// rtamt is qt × uprice rounded to two decimals and written in "0.00" form, for example qt 2 and
// uprice 1.234 give 2.468, shown as "2.47".
void TfmNurInject::RecalcRow(int row)
{
    const Currency qt = injectMoney(SG->GetValue(QStringLiteral("qt"), QString(), row));
    const Currency price = injectMoney(SG->GetValue(QStringLiteral("uprice"), QString(), row));
    SG->SetValue(QStringLiteral("rtamt"), FormatCurr(QStringLiteral("0.00"), (qt * price).rounded(2)),
                 row);
}

// above is the last used row before the insert, and the code treats the last used row afterwards
// as the new one. With no data row above, or no growth in the count, the new row stays blank.
// Otherwise it copies patname, groupno and adviceid, and fills usage from Injectcode and
// advicetype from type. With one fixed row and three used rows, row 3 copies row 2.
void TfmNurInject::AddRow()
{
    const int above = SG->GetUseRowCount() - 1;
    SG->InsertRow(-2);
    const int row = SG->GetUseRowCount() - 1;
    if (above < SG->FixedRows() || row <= above) {
        return;
    }
    SG->SetValue(QStringLiteral("patname"), SG->GetValue(QStringLiteral("patname"), QString(), above),
                 row);
    SG->SetValue(QStringLiteral("groupno"), SG->GetValue(QStringLiteral("groupno"), QString(), above),
                 row);
    SG->SetValue(QStringLiteral("adviceid"),
                 SG->GetValue(QStringLiteral("adviceid"), QString(), above), row);
    SG->SetValue(QStringLiteral("usage"),
                 SG->GetValue(QStringLiteral("Injectcode"), QString(), above), row);
    SG->SetValue(QStringLiteral("advicetype"),
                 SG->GetValue(QStringLiteral("type"), QString(), above), row);
    SG->Invalidate();
}

// Only a data row is touched. When it is the only data row it is emptied instead of deleted, so
// the grid keeps one row to type into.
void TfmNurInject::DeleteRow()
{
    const int row = SG->Row();
    if (row < SG->FixedRows() || row >= SG->GetUseRowCount())
        return;
    if (SG->GetUseRowCount() - SG->FixedRows() <= 1)
        SG->ClearRowCells(row);
    else
        SG->DeleteRow(row);
    SG->Invalidate();
}

// When the event lock reports Skipped, it returns false without doing anything. An operator id
// that does not parse enters the SQL as 0. Rows lacking a group or sheet are skipped entirely. A
// row with keys but no item still voids its group, which is how clearing every item of a group
// removes its charges.
bool TfmNurInject::FunSave()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    TAppPara *para = GetAppPara();
    TqelParam *session = GetQelParam();
    if (!para || !session)
        return false;
    const QString opter = QString::number(RowId(session->m_opterID).value_or(0));
    QSet<QPair<qint64, qint64>> groups;
    TStringList voids, inserts;
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r) {
        auto v = [this, r](const char *f) {
            return SG->GetValue(QLatin1String(f), QString(), r).trimmed();
        };
        // A group is one sheet's: group numbers repeat across sheets.
        const auto group = RowId(v("groupno"));
        const auto sheet = RowId(v("adviceid"));
        if (!group || !sheet)
            continue;
        if (!groups.contains({*sheet, *group})) {
            groups.insert({*sheet, *group});
            for (const QString &s : qel::inpatient::NurChargeVoidStatements(*group, *sheet))
                voids.Add(s);
        }
        const auto item = RowId(v("itemid"));
        if (!item)
            continue;
        // The resource is selected anew for each row before that row's parameters are added.
        if (!session->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("fNurChargeInsert")))
            return false;
        TResSql *res = session->qelResSql();
        const Currency qt = injectMoney(v("qt"));
        const Currency price = injectMoney(v("uprice"));
        const auto type = RowId(v("type"));
        // keyID and exeID each come from their own GetKeyID call.
        res->AddParam(QStringLiteral("keyID"), QString::number(para->GetKeyID()), qelStrBare);
        res->AddParam(QStringLiteral("exeID"), QString::number(para->GetKeyID()), qelStrBare);
        res->AddParam(QStringLiteral("groupno"), QString::number(*group), qelStrBare);
        res->AddParam(QStringLiteral("adviceid"), QString::number(*sheet), qelStrBare);
        // A missing type enters as 1, and empty qt, uprice and packingratio enter as 0.
        res->AddParam(QStringLiteral("type"), QString::number(type.value_or(1)), qelStrBare);
        res->AddParam(QStringLiteral("itemid"), QString::number(*item), qelStrBare);
        res->AddParam(QStringLiteral("qt"), injectNumber(v("qt"), QStringLiteral("0")), qelStrBare);
        res->AddParam(QStringLiteral("uprice"), injectNumber(v("uprice"), QStringLiteral("0")),
                      qelStrBare);
        // The saved amount is recomputed from qt and uprice, not read from the grid's rtamt
        // column.
        res->AddParam(QStringLiteral("rtamt"), (qt * price).rounded(2).toString(), qelStrBare);
        res->AddParam(QStringLiteral("unit"), v("unitcode").isEmpty() ? QStringLiteral("0")
                                                                      : v("unitcode"),
                      qelStrQuoted);
        res->AddParam(QStringLiteral("packingratio"),
                      injectNumber(v("packingratio"), QStringLiteral("0")), qelStrBare);
        res->AddParam(QStringLiteral("opterid"), opter, qelStrBare);
        const QString sql = res->getsql();
        if (sql.isEmpty())
            return false;
        inserts.Add(sql);
    }
    // No void statements means no row had both a group and a sheet, so there is nothing to
    // reprice.
    if (voids.Count() == 0) {
        ShowHintMessage(QStringLiteral("没有数据，请重新计价"), true, 1500);
        return false;
    }
    // Voids and new charges in one transaction: a failed insert keeps the old charges.
    TStringList all;
    for (int i = 0; i < voids.Count(); ++i)
        all.Add(voids[i]);
    for (int i = 0; i < inserts.Count(); ++i)
        all.Add(inserts[i]);
    if (!TransSQL(all)) {
        // The server's reason (a charge executed meanwhile) stays visible under the text.
        ShowHintMessage(QStringLiteral("更新计价执行错误") +
                            (FLastError.isEmpty() ? QString() : QLatin1Char('\r') + FLastError),
                        true, 1500);
        return false;
    }
    // Without any insert the save only removed charges, and the hint says so.
    ShowHintMessage(inserts.Count() > 0 ? QStringLiteral("计价成功")
                                        : QStringLiteral("删除计价，请重新计价"),
                    false, 1500);
    // m_isOK and the modal result are set before closing, so the caller sees a confirmed save;
    // close() runs only when the dialog is visible.
    m_isOK = true;
    setModalResult(1);
    if (isVisible())
        close();
    return true;
}
