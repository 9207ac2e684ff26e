/*
 * Loads the detail lines of one operation sequence into an editable grid and lets the nurse change
 * quantities of non-entrust rows. On save it writes each stay in its own transaction. Each
 * transaction inserts execution rows into T_Ihp_Advice_Exe and marks the detail lines as copied,
 * and also stops one-time lines. Row versions remembered at build time are checked before the
 * write and guarded inside it, so a stay whose lines changed is refused. Stays that went through
 * leave the grid, and the rest can be saved again. TfmCopyHint is a separate confirmation form
 * showing HTML text, with a "don't show again" flag kept in the ini file.
 */
#include "modules/inpatient/orders/nurse/nurse_copy_dialog.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/inpatient/orders/order_records.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/list_chrome.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/string_list.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QVBoxLayout>

namespace ids = qel::inpatient::ids;

using namespace qel::inpatient;

namespace
{

const QString &copyChangedText()
{
    // Shared by the version pre-check and the in-transaction guards, so both failures show the
    // same text.
    static const QString text = QStringLiteral("医嘱有变化,请重新查询后再执行");
    return text;
}

// Trims first. Text that does not parse yields a default Currency rather than an error.
Currency copyMoney(const QString &text)
{
    Currency c;
    if (!Currency::tryParse(text.trimmed(), c))
        return Currency();
    return c;
}

// A row version as the template gives it: "0x" and hexadecimal digits.
bool copyVersionText(const QString &ts)
{
    // Accepts 1 to 64 hex digits after "0x". BuildCopySql writes "0x00" in place of any other
    // text, so only this shape reaches the SQL.
    static const QRegularExpression re(QStringLiteral("^0x[0-9A-Fa-f]{1,64}$"));
    return re.match(ts).hasMatch();
}

QString copyIdText(const QString &text)
{
    // Text that is not an id becomes an empty string, which callers treat as "skip" or write as
    // null.
    const std::optional<qint64> id = RowId(text);
    return id ? QString::number(*id) : QString();
}

} // namespace

TfmNurAdviceCopy::TfmNurAdviceCopy(QWidget *parent) : TQelIhpFrom(parent)
{
    setObjectName(QStringLiteral("fmNurAdviceCopy"));
    setWindowTitle(QStringLiteral("护士抄送管理"));
    resize(760, 420);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("医嘱明细："), this));
    SG = new TkivInputGrid(this);
    SG->setObjectName(QStringLiteral("SG"));
    // Editable: OnQelCanEdit opens the quantity cell of drug and item rows only.
    SG->setQelEdit(true);
    layout->addWidget(SG, 1);
    // Save and Close are placed by the shared helper before their handlers are attached.
    qel::inpatient::AddSaveCloseRow(this, layout, act_Save, act_Close);
    act_Save->OnExecute = [this](QObject *sender) {
        // The save holds its lock: a second click while it runs sends nothing.
        TQelFormEx::TEventLock lock(QelFormEx1, sender);
        if (!lock.Skipped())
            act_SaveExecute();
    };
    act_Close->OnExecute = [this](QObject *) {
        // Close gives modal result 2 and leaves m_isOK as it is.
        setModalResult(2);
        close();
    };
    SG->OnQelCanEdit = [this](QObject *, int col, int row, bool &canEdit) {
        const QString type = SG->GetValue(QStringLiteral("type"), QString(), row).trimmed();
        canEdit = SG->GetFieldName(col).compare(QLatin1String("qt"), Qt::CaseInsensitive) == 0 &&
                  !type.isEmpty() && type != QLatin1String("2");
    };
    // A quantity typed in recomputes its row's amount when the editor leaves the cell.
    SG->OnQelLeaveEditorCell = [this](QObject *, QWidget *, int col, int row) {
        if (SG->GetFieldName(col).compare(QLatin1String("qt"), Qt::CaseInsensitive) == 0)
            CalcAmt(row);
    };
    // Runs after every grid handler is attached.
    FormCreate();
}

bool TfmNurAdviceCopy::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    // sValue is the operation sequence id. The member m_ids is handed to initCopy, which assigns
    // it back to itself, so it keeps whatever value it already had.
    TQelIhpFrom::initFm(iOpt, sValue, iPrivilegeID);
    return initCopy(sValue, m_ids);
}

bool TfmNurAdviceCopy::initCopy(const QString &optseqId, const QString &ids)
{
    m_ids = ids;
    // An id that does not parse leaves FsOptseqID empty, and the load stops before any query.
    FsOptseqID = copyIdText(optseqId);
    // Cleared first, so a failed load leaves no stays to save.
    FInidList.clear();
    TqelParam *session = GetQelParam();
    if (FsOptseqID.isEmpty() ||
        !session->setSqlAppCodeByID(QStringLiteral("fmNurAdviceCopy_SG"), true))
        return false;
    TResSql *res = session->qelResSql();
    const QString title = res->QelSTitle();
    // The grid dictionary is loaded under the template's title. An empty title stops the load.
    if (title.isEmpty() || !GetDM() || !GetDM()->LoadSGDict(SG, title))
        return false;
    // The id goes in unquoted; after copyIdText it holds only a formatted number.
    res->AddParam(QStringLiteral("optseqid"), FsOptseqID, 0);
    const QString sql = res->getsql();
    if (sql.isEmpty() || !SG->OpenData(sql, true))
        return false;
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r) {
        // Amounts are computed for every loaded row, not only for rows that are later edited.
        CalcAmt(r);
        // Stays by first appearance: rows of a stay need not be next to each other.
        const QString inid = SG->GetValue(QStringLiteral("inid"), QString(), r).trimmed();
        if (!inid.isEmpty() && !FInidList.contains(inid))
            FInidList << inid;
    }
    return true;
}

void TfmNurAdviceCopy::CalcAmt(int row)
{
    // Rows outside the data range are ignored.
    if (row < SG->FixedRows() || row >= SG->GetUseRowCount())
        return;
    // Entrust rows (type 2) show a blank amount instead of zero.
    if (SG->GetValue(QStringLiteral("type"), QString(), row).trimmed() == QLatin1String("2")) {
        SG->SetValue(QStringLiteral("amt"), QString(), row);
        return;
    }
    // Example: qt 3 at uprice 1.333 gives 3.999, shown as "4.00". An unparsable side counts as a
    // default Currency.
    const Currency amt = (copyMoney(SG->GetValue(QStringLiteral("qt"), QString(), row)) *
                          copyMoney(SG->GetValue(QStringLiteral("uprice"), QString(), row)))
                             .rounded(2);
    SG->SetValue(QStringLiteral("amt"), QString::number(amt.toDouble(), 'f', 2), row);
}

// Returns -1 when the parameters, the operator id or an execution code are missing, and 0 when no
// row has both ids. Otherwise it returns the number of rows queued. Statements are appended to
// sqls.
int TfmNurAdviceCopy::BuildCopySql(const QList<int> &rows, const QString &saveTime,
                                   TStringList &sqls)
{
    TAppPara *para = GetAppPara();
    const QString opter = copyIdText(GetQelParam()->m_opterID);
    if (!para || opter.isEmpty())
        return -1;
    // The save time is quoted once and shared by every insert and every mark of this stay.
    const QString time = SqlQuoted(saveTime);
    QString lastSheet, exeId, exeCode;
    // One insert of every charge line and one copy mark per kind of line (the stopping
    // marks of one-time lines apart): a few statements per stay instead of three per line.
    QStringList values;
    QStringList marked[2]; // "(id = <line> and ts = <version>)" of other lines, of one-time lines
    int written = 0;
    for (int r : rows) {
        auto v = [&](const char *f) { return SG->GetValue(QLatin1String(f), QString(), r).trimmed(); };
        const QString line = copyIdText(v("advdtlid"));
        const QString sheet = copyIdText(v("adviceid"));
        const QString ts = v("ts");
        if (line.isEmpty() || sheet.isEmpty())
            continue;
        // Records the version each line was loaded with, keyed by the normalized line id.
        // CheckAdviceTs compares against it before the write.
        m_sTsMap.insert(line, ts);
        // A new code and execution id are taken whenever the sheet differs from the previous row
        // in grid order. Sheets A, A, B, A therefore get three codes.
        if (sheet != lastSheet) {
            exeCode = GetQelParam()->genListCode(QString::number(ids::kNurseMenu), false);
            if (exeCode.isEmpty()) {
                ShowHintMessage(QStringLiteral("执行单号获取失败,请重新执行！"), true, 1500);
                return -1;
            }
            // exeId is shared as advexeid by the rows of one run. Each inserted row draws its own
            // id from GetKeyID below.
            exeId = QString::number(para->GetKeyID());
            lastSheet = sheet;
        }
        // Entrust rows are inserted with default quantity, price and amount.
        const bool entrust = v("type") == QLatin1String("2");
        const Currency qt = entrust ? Currency() : copyMoney(v("qt"));
        const Currency uprice = entrust ? Currency() : copyMoney(v("uprice"));
        const Currency amt = (qt * uprice).rounded(2);
        auto num = [](const QString &text) { return copyMoney(text).toString(); };
        auto id = [&](const char *f) {
            const QString t = copyIdText(v(f));
            return t.isEmpty() ? QStringLiteral("null") : t;
        };
        // The same department fills both dwhid and ExeDeptID. Columns with missing ids are written
        // as null, integer fields that do not parse as 0, and a blank unit as '0'.
        const QString deptId = id("deptid");
        values << QLatin1Char('(') + QString::number(para->GetKeyID()) + QLatin1Char(',') + line +
                      QLatin1Char(',') + sheet + QStringLiteral(",0,") + id("inid") +
                      QLatin1Char(',') + id("patientid") + QLatin1Char(',') +
                      QString::number(v("seqno").toInt()) + QLatin1Char(',') +
                      QString::number(v("AdviceType").toInt()) + QLatin1Char(',') + opter +
                      QLatin1Char(',') + time + QLatin1Char(',') +
                      QString::number(v("adviceSflag").toInt()) + QStringLiteral(",1,") + deptId +
                      QLatin1Char(',') + QString::number(v("type").toInt()) + QLatin1Char(',') +
                      id("feeclassid") + QLatin1Char(',') + id("itemid") + QLatin1Char(',') +
                      qt.toString() + QLatin1Char(',') +
                      SqlQuoted(v("unit").isEmpty() ? QStringLiteral("0") : v("unit")) +
                      QLatin1Char(',') + num(v("packingratio")) + QLatin1Char(',') +
                      uprice.toString() + QLatin1Char(',') + amt.toString() + QLatin1Char(',') +
                      amt.toString() + QStringLiteral(",1,0,0,1,") + deptId + QLatin1Char(',') +
                      exeId + QLatin1Char(',') + SqlQuoted(exeCode) + QLatin1Char(')');
        // The copy mark, only on the line as it was loaded (state and row version).
        marked[v("adviceSflag") == QLatin1String("1") ? 1 : 0]
            << QStringLiteral("(id = ") + line + QStringLiteral(" and ts = ") +
                   (copyVersionText(ts) ? ts : QStringLiteral("0x00")) + QLatin1Char(')');
        ++written;
    }
    // With no usable row nothing is added to sqls, and the caller does not run a transaction.
    if (written == 0)
        return 0;
    // At most 1000 rows to one VALUES list.
    for (qsizetype from = 0; from < values.size(); from += 1000)
        sqls.Add(QStringLiteral(
                     "insert into T_Ihp_Advice_Exe (id,advicedetailid,adviceid,ownerid,inid,"
                     "patientid,seqno,AdviceType,opterid,opttime,sflag,executeflag,dwhid,type,"
                     "feeclassid,itemid,qt,unit,packingratio,uprice,rtamt,realAmt,discount,"
                     "disamt,state,mtflag,ExeDeptID,advexeid,code) values ") +
                 values.mid(from, 1000).join(QLatin1Char(',')));
    // Pass 0 only stamps the copier and copy time. Pass 1, for lines with adviceSflag 1, also sets
    // state 2 and fills the stop columns.
    for (int once = 0; once < 2; ++once) {
        if (marked[once].isEmpty())
            continue;
        QString mark = QStringLiteral("update\tt_ihp_advice_detail set lastcopyer = ") + opter +
                       QStringLiteral(",lastcopytime = ") + time;
        if (once)
            mark += QStringLiteral(",state = 2,stopid = ") + opter + QStringLiteral(",stopdate = ") +
                    time;
        // Matches only lines still in adviceSflag 0 or 1 and state 1 or 6 whose id and version
        // pair was recorded.
        mark += QStringLiteral(" where adviceSflag in (0,1) and state in (1,6) and (") +
                marked[once].join(QStringLiteral(" or ")) + QLatin1Char(')');
        sqls.Add(mark);
        // Every line as loaded, or the stay is refused.
        sqls.Add(RowsGuardStatement(marked[once].size(), copyChangedText()));
    }
    return written;
}

bool TfmNurAdviceCopy::CheckAdviceTs()
{
    // No recorded lines means nothing to compare.
    if (m_sTsMap.isEmpty())
        return true;
    QStringList ids = m_sTsMap.keys();
    TADOQuery q;
    // Only lines still in state 1 or 6 come back. Ids are joined unquoted because they were
    // normalized when recorded.
    if (!OpenSQL(QStringLiteral("select id,ts from t_ihp_advice_detail where state in (1,6) and "
                                "id in (") +
                     ids.join(QLatin1Char(',')) + QLatin1Char(')'),
                 &q))
        return false;
    // A line that left those states or was removed makes the count differ, so the check fails.
    if (q.RecordCount() != m_sTsMap.size())
        return false;
    for (q.First(); !q.Eof(); q.Next()) {
        const QByteArray bytes = q.FieldByName(QStringLiteral("ts"))->AsBytes();
        // The version bytes are rebuilt as "0x" plus uppercase hex, e.g. 8 bytes give 16 digits.
        // The comparison ignores case, so it matches text kept in either case.
        const QString ts = QStringLiteral("0x") + QString::fromLatin1(bytes.toHex().toUpper());
        const QString kept = m_sTsMap.value(q.FieldByName(QStringLiteral("id"))->AsString());
        if (kept.compare(ts, Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

bool TfmNurAdviceCopy::CheckQuantities()
{
    const int col = SG->GetFieldCol(QStringLiteral("qt"));
    bool ok = true;
    // Every row is checked so each bad cell is flagged. Only the first one is scrolled into view
    // and named in the hint, by its grid row index.
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r) {
        const QString type = SG->GetValue(QStringLiteral("type"), QString(), r).trimmed();
        // Entrust rows and rows without a detail id are exempt.
        if (type == QLatin1String("2") ||
            copyIdText(SG->GetValue(QStringLiteral("advdtlid"), QString(), r)).isEmpty())
            continue;
        Currency qt;
        const bool number =
            Currency::tryParse(SG->GetValue(QStringLiteral("qt"), QString(), r).trimmed(), qt);
        // Zero, negative and non-numeric quantities all fail, e.g. "0", "-1" or "abc".
        const bool bad = !number || qt <= Currency();
        SG->SetError(bad, bad ? QStringLiteral("数量必须是大于零的数字") : QString(), col, r);
        if (bad && ok) {
            ok = false;
            SG->SetVisible(col, r, true, false);
            ShowHintMessage(QStringLiteral("第%1行数量必须是大于零的数字").arg(r), true, 1500);
        }
    }
    return ok;
}

bool TfmNurAdviceCopy::act_SaveExecute()
{
    if (!CheckQuantities())
        return false;
    // One save time is fetched for the whole save and shared by every stay.
    const QString saveTime = GetQelParam()->getSrcDateTime(false, true);
    const int n = int(FInidList.size());
    QList<int> doneRows;
    int copied = 0;
    // The rows of each stay in grid order, gathered in one pass.
    QHash<QString, QList<int>> stayRows;
    // Rows with a blank inid fall under an empty key. FInidList never holds that key, so those
    // rows are never copied.
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r)
        stayRows[SG->GetValue(QStringLiteral("inid"), QString(), r).trimmed()] << r;
    for (int i = 0; i < n; ++i) {
        const QString &inid = FInidList.at(i);
        ShowHintMessage(QStringLiteral("正在抄送第【%1/%2】病人处方,请稍候...").arg(i + 1).arg(n),
                        false, 1500);
        const QList<int> rows = stayRows.value(inid);
        // Cleared for each stay, so the version check covers that stay's lines only.
        m_sTsMap.clear();
        TStringList sqls;
        // A build failure stops every remaining stay, and this stay's rows stay in the grid.
        if (BuildCopySql(rows, saveTime, sqls) < 0)
            break;
        // A stay that produces no statements still counts as copied, and its rows are removed.
        if (sqls.Count() > 0) {
            // The pre-check catches changes made before the write. The guards inside sqls catch
            // changes made after this point.
            if (!CheckAdviceTs()) {
                ShowHintMessage(copyChangedText(), true, 1500);
                break;
            }
            // The optional hook runs before each stay's transaction, not once per save.
            if (OnBeforeCopyTransaction)
                OnBeforeCopyTransaction();
            if (!TransSQL(sqls))
                break;
        }
        // Set after the first stay that goes through, even if a later stay fails.
        m_isOK = true;
        doneRows += rows;
        ++copied;
    }
    if (copied == n) {
        setModalResult(1);
        close();
        return true;
    }
    // The copied stays leave the grid; the rest can be saved again.
    std::sort(doneRows.begin(), doneRows.end(), std::greater<int>());
    for (int r : doneRows)
        SG->DeleteRow(r);
    // The loop handles stays in list order and stops at the first failure. The copied stays are
    // therefore exactly the first `copied` entries.
    FInidList = FInidList.mid(copied);
    return false;
}

TfmCopyHint::TfmCopyHint(QWidget *parent) : TQelIhpFrom(parent)
{
    setObjectName(QStringLiteral("fmCopyHint"));
    setWindowTitle(QStringLiteral("是否确认抄送"));
    resize(420, 300);
    auto *layout = new QVBoxLayout(this);
    grp = new QGroupBox(this);
    auto *inner = new QVBoxLayout(grp);
    memo = new QTextEdit(grp);
    memo->setReadOnly(true);
    inner->addWidget(memo);
    layout->addWidget(grp, 1);
    auto *buttons = new QHBoxLayout;
    chkNoHint = new QCheckBox(QStringLiteral("下次不再提示"), this);
    chkNoHint->setObjectName(QStringLiteral("chkNoHint"));
    buttons->addWidget(chkNoHint);
    buttons->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto *btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(ok);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    // The flag is written on every toggle, at once, even when the form is then closed with Close.
    // Checked stores "0" and unchecked stores "1".
    connect(chkNoHint, &QCheckBox::toggled, this, [](bool on) {
        GetQelParam()->qelIni()->writeIni(QStringLiteral("COPYHINT"), QStringLiteral("ISHINT"),
                                          on ? QStringLiteral("0") : QStringLiteral("1"));
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // Only OK sets m_isOK. Close returns modal result 2 without touching it.
        m_isOK = true;
        setModalResult(1);
        close();
    });
    connect(btnClose, &QPushButton::clicked, this, [this] {
        setModalResult(2);
        close();
    });
    FormCreate();
}

bool TfmCopyHint::addLog(const QString &rangeCaption, const QString &text)
{
    // Blank or whitespace-only text returns false and leaves the caption and memo unchanged.
    if (text.trimmed().isEmpty())
        return false;
    grp->setTitle(rangeCaption);
    // The text is shown as HTML, and the caption becomes the group box title.
    memo->setHtml(text);
    return true;
}
