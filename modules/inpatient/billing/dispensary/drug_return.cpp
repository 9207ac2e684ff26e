/*
 * Runs the return window for dispensed drugs. initFm lists the warehouses the session role may
 * use, loads the batch rows of the chosen charge lines and pre-fills each batch's quantity through
 * AutoFillReturnQt and CheckBatchSplit. Editing the quantity column re-runs the split check, and
 * changing the warehouse re-runs SetStockInfo, which gates the save action. save validates with
 * CheckReturnRows, resolves stock rows with MatchStockRows, then builds one statement list and
 * commits it. m_loading is set around every programmatic grid or combo change so that the edit and
 * index handlers ignore them.
 */
#include "modules/inpatient/billing/dispensary/drug_return.h"

#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/billing/hospital_view_base.h"
#include "modules/inpatient/orders/order_records.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/stay_dialogs.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/string_list.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ids = qel::inpatient::ids;

using namespace qel::inpatient;

namespace
{
// Currency keeps four decimals in its raw integer, so raw 50 is 0.005 and raw 10 is 0.001. The
// first is the rounding tolerance of the split check; the second is the smallest quantity that
// counts.
const Currency kHalfCent = Currency::fromRaw(50);  // 0.005
const Currency kTenthCent = Currency::fromRaw(10); // 0.001

// Magnitude of a quantity; signs vary between stored and typed values, so comparisons go through
// this.
Currency absQt(Currency c)
{
    return c < Currency() ? -c : c;
}

// Name of the signed-in operator for the status bar, or empty when no session exists.
QString opterName()
{
    TqelParam *s = GetQelParam();
    return s ? s->m_opterName : QString();
}

// A fresh key from the application's key source as text; empty when no application parameters
// exist.
QString newKeyText()
{
    TAppPara *para = GetAppPara();
    return para ? QString::number(para->GetKeyID()) : QString();
}
} // namespace

// Rounds to two places first, then works on the magnitude in hundredths. For example, 1.5 gives
// raw 15000, cents 150, then "1" and "50", so "1.50". -0.5 gives raw -5000, cents 50 and a leading
// minus, so "-0.50". A value that rounds to zero never gets a minus sign.
QString QtText(Currency qt)
{
    const std::int64_t raw = qt.rounded(2).raw();
    const std::int64_t cents = (raw < 0 ? -raw : raw) / 100;
    return QStringLiteral("%1%2.%3")
        .arg(raw < 0 ? QStringLiteral("-") : QString())
        .arg(cents / 100)
        .arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// Surrounding blanks are ignored; any text that fails to parse, including an empty cell, reads as
// zero.
Currency QtOf(const QString &text)
{
    Currency c;
    return Currency::tryParse(text.trimmed(), c) ? c : Currency();
}

TfReturnDrug::TfReturnDrug(QWidget *parent) : TfIhpBase(parent)
{
    setObjectName(QStringLiteral("fReturnDrug"));
    setWindowTitle(QStringLiteral("退药窗口"));
    resize(900, 560);
    auto *layout = new QVBoxLayout(pnlClient);
    auto *top = new QFormLayout;
    cbeDispenDwh = new TkivComboEdit(pnlClient);
    cbeDispenDwh->setObjectName(QStringLiteral("cbeDispenDwh"));
    cbeDispenDwh->setEnabled(false);
    bteReason = new TkivComboEdit(pnlClient);
    bteReason->setObjectName(QStringLiteral("bteReason"));
    edtReason = new QLineEdit(pnlClient);
    edtReason->setObjectName(QStringLiteral("edtReason"));
    edtReason->setReadOnly(true);
    top->addRow(QStringLiteral("退药仓库："), cbeDispenDwh);
    top->addRow(QStringLiteral("退药原因："), bteReason);
    top->addRow(QStringLiteral("退费原因："), edtReason);
    layout->addLayout(top);
    SG = AddQtDetailGroup(pnlClient, layout, QStringLiteral("退药明细："));
    lblWarning = new QLabel(
        QStringLiteral("退药警示：\n"
                       "   1、退回药品应在购买后15天内，超出期限，不得退回。\n"
                       "   2、没有购药发票者，一律不得退药\n"
                       "   3、药品应保持包装整洁，药品名称、批号、有效期字迹完整、清晰。\n"
                       "   4、为了保证药品包装的完整性，片剂必须以盒或瓶为包装单位退回，"
                       "拆零和启封的片剂不得退回。\n"
                       "   5、生物制品、需冷藏保存的药品一经售出，严禁退回。"),
        pnlClient);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    lblWarning->setStyleSheet(QStringLiteral("color: red"));
    layout->addWidget(lblWarning);
    SB->setVisible(true);

    // Fires for user edits of the quantity column only. The typed quantity is capped at what the
    // batch gave out, and the whole charge line's split is then rechecked without refilling.
    SG->OnQelChangeEditCell = [this](QObject *, int col, int row, bool &) {
        if (m_loading || col != SG->GetFieldCol(QStringLiteral("qt")))
            return;
        const Currency out = QtOf(value("outstocknum", row));
        if (QtOf(value("qt", row)) > out)
            SG->SetValue(QStringLiteral("qt"), QtText(out), row);
        CheckBatchSplit(row, false);
    };
    // Choosing another warehouse revalidates the rows against its class list, which also enables
    // or disables saving.
    connect(cbeDispenDwh, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            SetStockInfo(cbeDispenDwh->QelValue());
    });
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    // Reload is intentionally bound to nothing; the data only comes from initFm.
    ac_Reload->OnExecute = [](QObject *) {};
    FormCreate();
}

// Every grid read is trimmed, so blank cells compare as empty strings throughout.
QString TfReturnDrug::value(const char *field, int row) const
{
    return SG->GetValue(QString::fromLatin1(field), QString(), row).trimmed();
}

// Returns false on any setup failure, with a hint where one applies. Option 2 saves during this
// call, and the result of that save is only visible through m_isOK.
bool TfReturnDrug::initFm(int iOpt, const QString &inid, const QString &ids, const QString &dwh,
                          int iPrivilegeID)
{
    m_iOpt = iOpt;
    m_iPrivilegeID = iPrivilegeID;
    m_isOK = false;
    // The grid's column dictionary is opened once and reused on later calls.
    if (!SG->IsDictLoaded() &&
        !SG->OpenDict(GetDataDictSQL(QStringLiteral("DispensaryHospitalView_Return_SG"), true)))
        return false;
    TqelParam *session = GetQelParam();
    // The warehouse list needs a numeric role id; without one, the list is not opened and setup
    // fails.
    const auto role = RowId(session ? session->m_roleid : QString());
    // Filling and preselecting the combo would otherwise trigger SetStockInfo through
    // currentIndexChanged before any rows exist.
    m_loading = true;
    const bool listed =
        role && cbeDispenDwh->OpenData(
                    QStringLiteral("select dw.id,dw.name,classlist  from T_Bas_Drug_Warehouse dw "
                                   "left join T_Sys_Role_Dwh rdw on dw.id= rdw.dwhid where "
                                   "dw.state = 0 and dw.itemtype = 0 and rdw.roleid = ") +
                        QString::number(*role),
                    false);
    if (!listed) {
        m_loading = false;
        return false;
    }
    if (cbeDispenDwh->count() == 0) {
        m_loading = false;
        ShowHintMessage(QStringLiteral("没找到可配药的仓库,请联系管理分配权限"), true);
        return false;
    }
    cbeDispenDwh->setQelValue(dwh);
    // A requested warehouse that is not in the role's list falls back to the first listed one.
    if (cbeDispenDwh->QelValue().isEmpty() && cbeDispenDwh->count() > 0)
        cbeDispenDwh->setCurrentIndex(0);
    m_loading = false;
    if (cbeDispenDwh->QelValue().isEmpty()) {
        ShowHintMessage(QStringLiteral("没找到可配药的仓库,请联系管理2"), true);
        return false;
    }
    m_sDwh = cbeDispenDwh->QelValue();
    showDefaultDwhInfo();
    // A blank requested warehouse still stops here after the fallback, so the user must pick one
    // explicitly.
    if (dwh.trimmed().isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择要退药的仓库"));
        return false;
    }
    const auto list = CheckedIdList(ids);
    // CheckedIdList must accept the id text; its result becomes the charge-line filter of the
    // template query.
    if (ids.trimmed().isEmpty() || !list) {
        ShowHintMessage(QStringLiteral("请选择要退药的处方单"));
        return false;
    }
    m_sAdvExeIDList = *list;
    const QString sql =
        qel::sql::TemplateSql(QStringLiteral("DispensingDrug_Return_SG"), QStringLiteral("sg"),
                              {{QStringLiteral("inid"), inid.trimmed()},
                               {QStringLiteral("advexeid"), m_sAdvExeIDList},
                               {QStringLiteral("dwhid"), dwh.trimmed()}})
            .value_or(QString());
    // The same query runs twice: once here to read the return memo from its first row, then to
    // fill the grid.
    TADOQuery first;
    if (sql.isEmpty() || !OpenSQL(sql, &first))
        return false;
    const QString memo =
        first.IsEmpty() ? QString() : first.FieldByName(QStringLiteral("returnmemo"))->AsString();
    m_loading = true;
    const bool filled = SG->OpenData(sql);
    m_loading = false;
    if (!filled)
        return false;
    // Pre-filling happens before the reason list loads and before the memo is shown, and in option
    // 2 it happens before the save that follows.
    AutoFillReturnQt();
    bteReason->OpenData(QStringLiteral("select code,name from t_bas_code_detail where classid = "
                                       "1100 and state = 0 order by orderno"),
                        false);
    edtReason->setText(memo);
    if (m_iOpt == 2)
        save();
    return true;
}

void TfReturnDrug::showDefaultDwhInfo()
{
    SB->setPanelText(0, QStringLiteral(" 退药仓库默认为本机发药仓库【当前退药仓库：") +
                            cbeDispenDwh->currentText() + QStringLiteral(" 配药员：") +
                            opterName() + QStringLiteral("】"));
}

// Collects every batch row of row's charge line (same "id" and "itemid", with a stock number),
// caps each quantity at its "outstocknum" and compares the sum to |zqt|. With fill, the gap is
// pushed onto row itself, capped at its batch, and the check runs once more without fill. Example
// with zqt 3 and two batches of 2 each: filling the first gives 2, leaving a gap of 1 that cannot
// fit, so returnqt is 1.00 with an error. Filling the second gives 2, then the sum of 4 is reduced
// by 1 to 1, and returnqt becomes 0.00 with no error.
bool TfReturnDrug::CheckBatchSplit(int row, bool fill)
{
    const QString id = value("id", row), item = value("itemid", row);
    if (item.isEmpty())
        return false;
    const Currency z = QtOf(value("zqt", row)).rounded(2);
    m_iRowList.clear();
    Currency sum;
    m_loading = true;
    // Row 0 is skipped here and in every other grid loop of this file.
    for (int r = 1; r < SG->GetUseRowCount(); ++r) {
        if (value("id", r) != id || value("itemid", r) != item || value("stockno", r).isEmpty())
            continue;
        m_iRowList.append(r);
        Currency qt = QtOf(value("qt", r)).rounded(2);
        const Currency out = QtOf(value("outstocknum", r));
        if (qt > out) {
            qt = out;
            SG->SetValue(QStringLiteral("qt"), QtText(qt), r);
        }
        sum += qt;
    }
    m_loading = false;
    // Positive when more must come back, negative when too much was typed; a gap within 0.005 is
    // treated as balanced.
    const Currency d = absQt(z) - sum;
    const bool inError = absQt(d) > kHalfCent;
    const QString text = QStringLiteral("退药数与准退数不符");
    if (fill && inError) {
        const Currency out = QtOf(value("outstocknum", row));
        const Currency want = QtOf(value("qt", row)) + d;
        m_loading = true;
        SG->SetValue(QStringLiteral("qt"), QtText(std::min(out, want)), row);
        m_loading = false;
        CheckBatchSplit(row, false);
        return false;
    }
    const int qtCol = SG->GetFieldCol(QStringLiteral("qt"));
    // Every batch of the line gets the same error state and the same leftover, and CheckReturnRows
    // and AutoFillReturnQt later read that leftover.
    for (int r : m_iRowList) {
        SG->SetError(inError, inError ? text : QString(), qtCol, r);
        SG->SetValue(QStringLiteral("returnqt"), QtText(d), r);
    }
    return !inError;
}

// Rows are visited in grid order, so earlier batches of a line fill first and later ones absorb
// the remainder.
void TfReturnDrug::AutoFillReturnQt()
{
    for (int r = 1; r < SG->GetUseRowCount(); ++r) {
        if (value("stockno", r).isEmpty())
            continue;
        const QString left = value("returnqt", r);
        // A line that an earlier batch already balanced (leftover below 0.005) keeps its
        // quantities.
        if (!left.isEmpty() && QtOf(left) < kHalfCent)
            continue;
        m_loading = true;
        // Starts from the whole owed quantity, capped by what this batch gave out, and lets
        // CheckBatchSplit trim it.
        SG->SetValue(QStringLiteral("qt"),
                     QtText(std::min(absQt(QtOf(value("zqt", r))), QtOf(value("outstocknum", r)))),
                     r);
        m_loading = false;
        CheckBatchSplit(r, true);
    }
}

// Saving is disabled first and re-enabled only if every check passes, so a failed check leaves the
// save action off.
bool TfReturnDrug::SetStockInfo(const QString &dwh)
{
    act_Save->setEnabled(false);
    if (cbeDispenDwh->currentIndex() < 0) {
        cbeDispenDwh->SetError(true, QStringLiteral("请选择仓库"));
        ShowHintMessage(QStringLiteral("请选择仓库"), true);
        return false;
    }
    // Row -1 reads the class list of the selected warehouse. An empty list means the warehouse
    // accepts every class.
    const QString classes = cbeDispenDwh->GetValue(QStringLiteral("classlist"), -1, QString());
    bool refused = false;
    if (!classes.trimmed().isEmpty()) {
        const QStringList allowed = classes.split(QLatin1Char(','), Qt::SkipEmptyParts);
        const int nameCol = SG->GetFieldCol(QStringLiteral("name"));
        for (int r = 1; r < SG->GetUseRowCount(); ++r) {
            if (value("stockno", r).isEmpty())
                continue;
            // Earlier marks are cleared first so that switching to a permissive warehouse clears
            // stale errors.
            SG->SetError(false, QString(), nameCol, r);
            bool fits = false;
            for (const QString &c : allowed)
                fits = fits || c.trimmed() == value("commoditiesclassid", r);
            if (!fits) {
                SG->SetError(true, QStringLiteral("该药品不允许入到本仓库"), nameCol, r);
                refused = true;
            }
        }
    }
    if (refused) {
        const QString text = QStringLiteral("该仓库为限制仓库,部分药品不能入到本仓库");
        cbeDispenDwh->SetError(true, text);
        ShowHintMessage(text, true);
        return false;
    }
    cbeDispenDwh->SetError(false, QString());
    SB->setPanelText(0, QStringLiteral("当前退药仓库：【") + cbeDispenDwh->currentText() +
                            QStringLiteral("】 配药员：【") + opterName() + QStringLiteral("】"));
    // m_sDwh only changes after a successful check.
    m_sDwh = dwh;
    act_Save->setEnabled(true);
    return true;
}

// Stock rows are matched on item id plus stock number within the warehouse. Rows with no match get
// an empty "stockid", and save then creates a new stock row for them.
bool TfReturnDrug::MatchStockRows(const QString &dwh)
{
    if (!SetStockInfo(dwh))
        return false;
    // Kept disabled during the lookup; any failure below leaves saving disabled.
    act_Save->setEnabled(false);
    const auto warehouse = RowId(dwh);
    if (!warehouse)
        return false;
    QStringList numbers;
    for (int r = 1; r < SG->GetUseRowCount(); ++r)
        if (!value("stockno", r).isEmpty())
            numbers << SqlQuoted(value("stockno", r));
    if (!numbers.isEmpty()) {
        // The server builds the same "goodsid_stockno" key that is compared below; the match
        // ignores case and takes the first hit of a linear scan.
        if (!OpenSQL(QStringLiteral("select CONVERT(varchar,goodsid)+'_'+ CONVERT(varchar,stockno) "
                                    "stockno,id  from T_Stk_Stock where dwhid=") +
                         QString::number(*warehouse) + QStringLiteral(" and stockno in (") +
                         numbers.join(QLatin1Char(',')) +
                         QStringLiteral(") order by goodsid,stockno"),
                     &m_dsStock))
            return false;
        for (int r = 1; r < SG->GetUseRowCount(); ++r) {
            if (value("stockno", r).isEmpty())
                continue;
            const QString key = value("itemid", r) + QLatin1Char('_') + value("stockno", r);
            QString found;
            for (m_dsStock.First(); !m_dsStock.Eof(); m_dsStock.Next())
                if (m_dsStock.FieldByName(QStringLiteral("stockno"))->AsString().trimmed().compare(
                        key, Qt::CaseInsensitive) == 0) {
                    found = m_dsStock.FieldByName(QStringLiteral("id"))->AsString();
                    break;
                }
            SG->SetValue(QStringLiteral("stockid"), found, r);
        }
    }
    act_Save->setEnabled(true);
    return true;
}

// Three checks. First, a batch quantity above what it gave out (beyond 0.001) stops at that row.
// Second, every line with a non-zero leftover is marked before failing. Third, a warehouse whose
// lot flag is "1" refuses lines spread over several lot numbers.
bool TfReturnDrug::CheckReturnRows()
{
    bool mismatch = false, severalLots = false;
    const int qtCol = SG->GetFieldCol(QStringLiteral("qt"));
    for (int r = 1; r < SG->GetUseRowCount(); ++r) {
        // Rows without advice or item are not checked.
        if (value("adviceid", r).isEmpty() || value("itemid", r).isEmpty())
            continue;
        if (QtOf(value("qt", r)) - QtOf(value("outstocknum", r)) > kTenthCent) {
            const QString text = QStringLiteral("该批次退药数不能大于发药数");
            SB->setPanelText(0, text);
            ShowHintMessage(text);
            SG->SetError(true, text, qtCol, r);
            return false;
        }
        // Two rows count as the same line when all five fields match; differing lot numbers among
        // them mean several lots.
        for (int o = 1; o < SG->GetUseRowCount(); ++o) {
            if (o == r)
                continue;
            bool same = true;
            for (const char *f : {"dispenseid", "adviceid", "id", "itemid", "groupno"})
                same = same && value(f, o) == value(f, r);
            if (same && value("lotno", o) != value("lotno", r))
                severalLots = true;
        }
        if (absQt(QtOf(value("returnqt", r))) > kTenthCent) {
            SB->setPanelText(0, QStringLiteral("退药数量与可退数量不符"));
            SG->SetError(true, QStringLiteral("该单退药数量与可退数量不符"), qtCol, r);
            mismatch = true;
        }
    }
    if (mismatch) {
        ShowHintMessage(QStringLiteral("请检查退药数量与可退数量是否一致"));
        return false;
    }
    const auto warehouse = RowId(m_sDwh);
    if (!warehouse) {
        ShowHintMessage(QStringLiteral("仓库不能为空"), true);
        return false;
    }
    TADOQuery q;
    if (!OpenSQL(QStringLiteral("select lotnoflag from T_Bas_Drug_Warehouse where id = ") +
                     QString::number(*warehouse),
                 &q))
        return false;
    // A missing warehouse row or any flag other than "1" allows several lots.
    if (!q.IsEmpty() &&
        q.FieldByName(QStringLiteral("lotnoflag"))->AsString().trimmed() == QLatin1String("1") &&
        severalLots) {
        ShowHintMessage(QStringLiteral("【") + cbeDispenDwh->currentText() +
                        QStringLiteral("】仓库不支持多批号,无法继续退药"));
        return false;
    }
    return true;
}

void TfReturnDrug::act_SaveExecute()
{
    // The action's enabled state is the gate set by SetStockInfo and MatchStockRows; option 2
    // bypasses it by calling save directly.
    if (!act_Save->isEnabled())
        return;
    save();
}

void TfReturnDrug::save()
{
    const QString box = cbeDispenDwh->QelValue();
    if (m_sDwh.isEmpty() || box.isEmpty() || cbeDispenDwh->currentText().isEmpty()) {
        cbeDispenDwh->SetError(true, QStringLiteral("退药仓库不能为空"));
        ShowHintMessage(QStringLiteral("退药仓库不能为空"), true);
        return;
    }
    if (!CheckReturnRows())
        return;
    // Only the interactive option asks for confirmation; option 2 saves without a dialog.
    if (m_iOpt == 1) {
        TAppPara *para = GetAppPara();
        if (!para || para->qelMessageBox(QStringLiteral("是否确认将药品退到仓库【") +
                                             cbeDispenDwh->currentText() + QStringLiteral("】"),
                                         MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    // The warehouse is taken from the combo again, so the stock lookup and the bookings use the
    // current selection.
    m_sDwh = box;
    if (!MatchStockRows(m_sDwh))
        return;
    // A save already running holds the lock, and a second trigger is dropped.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return;
    TqelParam *session = GetQelParam();
    const auto opter = RowId(session ? session->m_opterID : QString());
    const auto dwh = RowId(m_sDwh);
    // Nothing has been written yet, so leaving here writes nothing.
    if (!opter || !dwh)
        return;
    // One key serves as the return document id, the dispense id on the charge lines and the
    // argument of the booking procedure.
    m_skeyID = newKeyText();
    const QString code = session->genListCode(QString::number(ids::kSettleMenu), false);
    TStringList sqls;
    sqls.Add(QStringLiteral("insert into t_cli_clin_outstock(id, type, code, dwhId, opter) values (") +
             m_skeyID + QStringLiteral(",1,") + SqlQuoted(code) + QLatin1Char(',') +
             QString::number(*dwh) + QLatin1Char(',') + QString::number(*opter) +
             QLatin1Char(')'));
    for (int r = 1; r < SG->GetUseRowCount(); ++r) {
        const Currency qt = absQt(QtOf(value("qt", r)));
        // Zero quantities (under 0.001) produce no record and no stock change.
        if (qt < kTenthCent)
            continue;
        const auto line = RowId(value("id", r));
        const auto item = RowId(value("itemid", r));
        // An unparsable id abandons the whole save before anything runs.
        if (!line || !item)
            return;
        Currency ratio = QtOf(value("packingratio", r));
        // A missing or unparsable packing ratio counts as 1.
        if (ratio == Currency())
            ratio = Currency::fromInt(1);
        // Quantities are booked in base units. For example, qt 2 with ratio 10 gives base 20: the
        // record stores -20.00 and the stock gains 20.00. With uprice 0.15 and discount 1, realamt
        // is -3.00.
        const Currency base = qt * ratio;
        const Currency uprice = QtOf(value("uprice", r));
        const Currency discount = QtOf(value("discount", r));
        const Currency realamt = discount * -(uprice * base);
        sqls.Add(QStringLiteral("insert into t_cli_clin_outstock_record(id, type, raId, rdid, "
                                "dispenseId, dwhId, drugid, qt, uprice, cprice, discount, realamt, "
                                "producearea, lotno, stockno, baseunitcode, packingunit, "
                                "packingratio) values (") +
                 newKeyText() + QStringLiteral(",1,") + QString::number(*line) +
                 QLatin1Char(',') + QString::number(*line) + QLatin1Char(',') + m_skeyID +
                 QLatin1Char(',') + QString::number(*dwh) + QLatin1Char(',') +
                 QString::number(*item) + QLatin1Char(',') + QtText(-base) + QLatin1Char(',') +
                 QtText(uprice) + QLatin1Char(',') + QtText(QtOf(value("cprice", r))) +
                 QLatin1Char(',') + QtText(discount) + QLatin1Char(',') + QtText(realamt) +
                 QLatin1Char(',') + SqlQuoted(value("producearea", r)) + QLatin1Char(',') +
                 SqlQuoted(value("lotno", r)) + QLatin1Char(',') +
                 SqlQuoted(value("stockno", r)) + QLatin1Char(',') +
                 SqlQuoted(value("baseunitcode", r)) + QLatin1Char(',') +
                 SqlQuoted(value("unit", r)) + QLatin1Char(',') + QtText(ratio) +
                 QLatin1Char(')'));
        // A matched stock row is increased in place; otherwise a new stock row is inserted
        // carrying the cost price.
        if (const auto stock = RowId(value("stockid", r)))
            sqls.Add(QStringLiteral("update t_stk_stock set stocknum = stocknum + ") +
                     QtText(base) + QStringLiteral(" where id = ") + QString::number(*stock));
        else
            sqls.Add(QStringLiteral("insert into t_stk_stock(id, stocknum, goodsid, lotno, dwhId, "
                                    "stockno, realcPrice, validitydate) values (") +
                     newKeyText() + QLatin1Char(',') + QtText(base) + QLatin1Char(',') +
                     QString::number(*item) + QLatin1Char(',') + SqlQuoted(value("lotno", r)) +
                     QLatin1Char(',') + QString::number(*dwh) + QLatin1Char(',') +
                     SqlQuoted(value("stockno", r)) + QLatin1Char(',') +
                     QtText(QtOf(value("cprice", r))) + QStringLiteral(",'3000-01-01')"));
    }
    const auto reason = RowId(bteReason->QelValue());
    // Every row with a valid line id is stamped, including rows with zero quantity. A missing
    // reason writes flag 0, and the memo takes the reason's display text.
    for (int r = 1; r < SG->GetUseRowCount(); ++r) {
        const auto line = RowId(value("id", r));
        if (!line)
            continue;
        sqls.Add(QStringLiteral("update t_Ihp_advice_exe set dispenseid = ") + m_skeyID +
                 QStringLiteral(", returnflag = ") + QString::number(reason.value_or(0)) +
                 QStringLiteral(", returnmemo = ") + SqlQuoted(bteReason->currentText()) +
                 QStringLiteral(" where id = ") + QString::number(*line));
    }
    // The booking joins the transaction: its refusal rolls the whole return back.
    if (!exeCommProc(QStringLiteral("exec P_Ihp_ReturnStock ") + m_skeyID, true, &sqls))
        return;
    // TransSQL commits the statement list built above as one transaction.
    if (!TransSQL(sqls))
        return;
    ShowHintMessage(QStringLiteral("退药成功"));
    // The log entry names the advice execution of the current grid row.
    SetLogByDB(QStringLiteral("退药") + value("AdvExeid", SG->Row()), m_skeyID);
    m_isOK = true;
    act_Save->setEnabled(false);
    // The dialog closes with result 1 only after a successful commit.
    setModalResult(1);
}
