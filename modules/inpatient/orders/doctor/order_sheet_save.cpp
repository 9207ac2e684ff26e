/*
 * Builds, checks and runs the save of a doctor's order sheet, and loads stored sheets into the
 * entry grids for editing or copying. On the save path, ChkBeforeSave runs CheckSheetGrids, which
 * marks faults per grid through CheckEntryGrid. The doctor's usage is recorded, split grids are
 * merged into the new-advice grid, and SaveAdviceSheet gathers SheetWriteFacts and runs
 * SheetWriteStatements' list in one TransSQL call. The view's m_iOpt, m_sAdviceID and m_sTS carry
 * mode, sheet and version from loading (CalAdvice, nurse entries) to saving. Loads end by marking
 * grids unmodified, so AskSaveChanges asks only about later edits.
 */
#include "modules/inpatient/orders/doctor/order_sheet_save.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/connector.h"
#include "framework/dm.h"
#include "framework/error_form.h"
#include "framework/form_ex.h"
#include "modules/inpatient/billing/charge_lines.h"
#include "modules/inpatient/orders/doctor/ihp_doc_view.h"
#include "modules/inpatient/orders/doctor/order_entry_amounts.h"
#include "modules/inpatient/orders/doctor/order_entry_tools.h"
#include "modules/inpatient/orders/order_grid_routines.h"
#include "modules/inpatient/orders/order_records.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/sqldialect/sqlite_functions.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/sysutils.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSet>
#include <map>

namespace ids = qel::inpatient::ids;

namespace qel::inpatient
{

namespace
{

QString sheetLineVal(const EntryLine &l, const char *field)
{
    // Field names are passed as UTF-8 literals because the grid columns are named in Chinese;
    // every value is trimmed, so a blank cell reads as empty.
    return l.value(QString::fromUtf8(field)).trimmed();
}

bool sheetEntrustLine(const EntryLine &l)
{
    // An entrust line holds free text in 名称 and the code of that text in itemid, so the save and
    // the checks treat it apart from item lines.
    return sheetLineVal(l, "嘱托id") == QLatin1String("9");
}

// A number cell as SQL: text that is no number gives 0.
QString sheetNumberSql(const QString &text)
{
    // Written in 'g' form with up to 15 significant digits: " 2.50 " gives "2.5", while "abc" or
    // an empty cell gives "0" rather than breaking the statement.
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? QString::number(v, 'g', 15) : QStringLiteral("0");
}

// An id cell as SQL, or null when it is no integer (an empty cell included).
QString sheetIdOrNull(const QString &text)
{
    // "null" is written bare into the SQL, so a blank patient or doctor id stores a database null
    // instead of 0.
    const std::optional<qint64> id = RowId(text);
    return id ? QString::number(*id) : QStringLiteral("null");
}

QString sheetTextOr(const QString &text, const char *fallback)
{
    // Only an empty text is replaced; callers pass trimmed cells, so a cell of blanks also takes
    // the fallback.
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

} // namespace

// Returns the whole ordered statement list of one save, or an empty list with *error set. It
// touches no database and draws every new id and entrust code through keys, so it can run alone.
// Order: the sheet header (an insert, or for mode 2 a guard, update, row guard and delete of the
// old details), then each kept line's insert followed by any entrust-code rows it needs, then the
// optional submit call, then the applyid update. *lineIds receives the detail ids only on success.
QStringList SheetWriteStatements(const SheetWriteFacts &f, const QList<EntryLine> &lines,
                                 SheetWriteKeys &keys, qint64 submitKey, QStringList *lineIds,
                                 QString *error)
{
    // error may be null; the empty list alone tells the caller the save failed.
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QStringList();
    };
    // The sheet id must parse as an integer and is rewritten in canonical form for every statement
    // below.
    const std::optional<qint64> sheet = RowId(f.sheetId);
    if (!sheet)
        return fail(QStringLiteral("医嘱单号错误"));
    const QString sheetId = QString::number(*sheet);

    bool herbal = false;
    Currency amount;
    // The header amount and type count item lines only: entrust lines and lines without an itemid
    // add nothing, and an unparsable amount adds nothing rather than failing.
    for (const EntryLine &l : lines) {
        // An entrust line's itemid is its text's code, not an item.
        if (sheetEntrustLine(l) || RowId(sheetLineVal(l, "itemid")).value_or(0) == 0)
            continue;
        // One herbal item line (处方类型code "0") is enough to give the header type 0; otherwise it is
        // 1.
        herbal = herbal || sheetLineVal(l, "处方类型code") == QLatin1String("0");
        Currency a;
        if (Currency::tryParse(sheetLineVal(l, "金额"), a))
            amount = amount + a;
    }
    // Summed as Currency and printed with two decimals, so lines of 1.5 and 2 give "3.50".
    const QString amountText = QString::number(amount.rounded(2).toDouble(), 'f', 2);

    QStringList sqls;
    // The insert always writes memo2, as empty quoted text when the reason box is not in use; the
    // update sets memo2 only when withMemo2, leaving the stored value otherwise.
    const QString memo2 = SqlQuoted(f.withMemo2 ? f.memo2 : QString());
    if (f.mode == 2) {
        // The update carries the version accepted when the sheet was checked; an empty guard or
        // update is reported as the sheet having been changed by someone else.
        const QString guard = AdviceEditGuardStatement(sheetId);
        const QString update = SheetUpdateStatement(
            QStringLiteral("patientid = ") + sheetIdOrNull(f.patientId) +
                QStringLiteral(", Babyid = ") + sheetIdOrNull(sheetTextOr(f.babyId, "0")) +
                QStringLiteral(", inid = ") + sheetIdOrNull(f.inid) +
                QStringLiteral(", sflag = 0, type = ") + (herbal ? u'0' : u'1') +
                QStringLiteral(", docid = ") + sheetIdOrNull(f.docId) +
                QStringLiteral(", memo = ") + SqlQuoted(f.memo) +
                (f.withMemo2 ? QStringLiteral(", memo2 = ") + memo2 : QString()) +
                QStringLiteral(", deptid = ") + sheetIdOrNull(f.deptId) +
                QStringLiteral(", state = 0, opterid = ") + sheetIdOrNull(f.opterId) +
                QStringLiteral(", optdate = ") + SqlQuoted(f.now) +
                QStringLiteral(", amount = ") + amountText,
            sheetId, f.acceptedTs);
        if (guard.isEmpty() || update.isEmpty())
            return fail(QStringLiteral("该医嘱单已被其它人修改，请重新打开后再保存"));
        // The old detail lines are deleted after the guards, and every line of the grid is
        // inserted again below, kept ids included.
        sqls << guard << update
             << RowsGuardStatement(1, QStringLiteral("该医嘱单已被其它人修改，请重新打开后再保存"))
             << QStringLiteral("delete from T_Ihp_Advice_Detail where adviceid = ") + sheetId;
    } else {
        // A new sheet needs its generated number; SaveAdviceSheet stops earlier when generation
        // fails, so this catches direct callers.
        if (f.code.isEmpty())
            return fail(QStringLiteral("生成单号错误"));
        sqls << QStringLiteral("insert into T_Ihp_Advice(id, code, patientid, Babyid, inid, "
                               "sflag, type, docid, memo, memo2, deptid, state, opterid, "
                               "optdate, amount) values (") +
                    sheetId + u',' + SqlQuoted(f.code) + u',' + sheetIdOrNull(f.patientId) +
                    u',' + sheetIdOrNull(sheetTextOr(f.babyId, "0")) + u',' +
                    sheetIdOrNull(f.inid) + QStringLiteral(",0,") + (herbal ? u'0' : u'1') +
                    u',' + sheetIdOrNull(f.docId) + u',' + SqlQuoted(f.memo) + u',' + memo2 +
                    u',' + sheetIdOrNull(f.deptId) + QStringLiteral(",0,") +
                    sheetIdOrNull(f.opterId) + u',' + SqlQuoted(f.now) + u',' + amountText +
                    u')';
    }

    // One group number per save is shared by every herbal line, so all herbal lines of a sheet
    // form one group; it is drawn even when the sheet has no herbal line.
    const QString herbalGroup = QString::number(keys.newKey());
    // Group numbers are drawn anew at every save: lines loaded from another sheet, a
    // favourite or an agreed prescription bring numbers that other sheets hold, and the
    // nurse's statements find a group by its number.
    QMap<QString, QString> groups;
    // Entrust texts this save adds, keyed as the database compares texts (case, width and
    // trailing blanks aside): a second line with the same text takes its code.
    const auto sameText = [](const QString &a, const QString &b) {
        // Used as a strict ordering, so texts that compareTextCi finds equal fall on one map key.
        return qel::sqldialect::compareTextCi(a, b) < 0;
    };
    std::map<QString, QString, decltype(sameText)> addedTexts(sameText);
    QStringList ids;
    QString typeAbove;
    // Runs up from the highest code class 1104 held when the save began; each new text raises it.
    qint64 entrustCode = keys.lastEntrustCode;
    for (const EntryLine &l : lines) {
        const bool entrust = sheetEntrustLine(l);
        // An entrust line without a type takes the type of the line above, even when that line was
        // skipped below, because typeAbove is set before the skip.
        QString adviceType = sheetLineVal(l, "处方类型code");
        if (entrust && adviceType.isEmpty())
            adviceType = typeAbove;
        // With nothing above, the entrust type itself: an empty type reads as 0 (herbal).
        if (entrust && adviceType.isEmpty())
            adviceType = QStringLiteral("9");
        typeAbove = adviceType;
        const QString name = sheetLineVal(l, "名称");
        QString itemId = sheetLineVal(l, "itemid");
        // Lines with nothing to store are skipped: entrust lines with no text and item lines with
        // no itemid.
        if (entrust ? name.isEmpty() : RowId(itemId).value_or(0) == 0)
            continue;
        const std::optional<qint64> kept = RowId(sheetLineVal(l, "id"));
        // A stored nonzero id is kept so an edited sheet keeps its line ids; an empty or zero id,
        // as on new lines and copies, draws a new key.
        const QString id = QString::number(kept && *kept != 0 ? *kept : keys.newKey());
        // An entrust line that inherited type "0" is herbal too and joins the herbal group.
        const bool isHerbal = adviceType == QLatin1String("0");
        QString group = sheetLineVal(l, "groupno");
        if (isHerbal) {
            group = herbalGroup;
        } else if (RowId(group).value_or(0) == 0) {
            // A line with no group, or group 0, gets a group of its own.
            group = QString::number(keys.newKey());
        } else {
            // Old numbers are normalised before lookup, so "017" and "17" meet; two lines in old
            // group 17 share one new key, and a line in old group 18 gets another.
            const QString old = QString::number(*RowId(group));
            auto it = groups.constFind(old);
            if (it == groups.constEnd())
                it = groups.insert(old, QString::number(keys.newKey()));
            group = *it;
        }
        QStringList after;
        if (entrust) {
            // The code follows the text, not the line: a text changed on a loaded line is
            // another text. A known text has its code; one the class lacks gets a new one.
            if (const auto added = addedTexts.find(name); added != addedTexts.end()) {
                // The same text earlier in this save reuses the code just given, so no second code
                // row is inserted.
                itemId = added->second;
            } else {
                // nullopt means the lookup failed and fails the whole save; an empty string means
                // class 1104 has no row for this text.
                const std::optional<QString> known = keys.entrustCode(name, itemId);
                if (!known)
                    return fail(QStringLiteral("嘱托查询失败，请重试"));
                if (!known->isEmpty()) {
                    itemId = *known;
                } else {
                    // The text's code comes from the line's position, as before; the unique
                    // code index refuses a second save that drew the same one.
                    entrustCode += l.value(QStringLiteral("_row")).toLongLong();
                    itemId = QString::number(entrustCode);
                    addedTexts.emplace(name, itemId);
                    // The code row and its pinyin update are queued in after, so they follow this
                    // line's insert in the returned list.
                    after << QStringLiteral("insert into t_bas_code_detail(code,classid,name,"
                                            "type,state,orderno) values(") +
                                 SqlQuoted(itemId) + QStringLiteral(",1104,") + SqlQuoted(name) +
                                 QStringLiteral(",1,0,100)")
                          << QStringLiteral("update t_bas_code_detail set pinyin = "
                                            "dbo.f_getPinyin(name,0),wb = "
                                            "dbo.f_getPinyin(name,1) where classid = 1104 and "
                                            "code = ") +
                                 SqlQuoted(itemId);
                }
            }
        }
        // Herbal lines take the kind chosen in the herbal header; other lines take their own
        // 医嘱期效code, "1" when blank.
        const QString kind =
            isHerbal ? f.herbalKind : sheetTextOr(sheetLineVal(l, "医嘱期效code"), "1");
        QString dept = sheetLineVal(l, "执行科室ID");
        // Only herbal lines fall back to the herbal warehouse; other lines without an executing
        // department store null.
        if (isHerbal && dept.isEmpty())
            dept = f.herbalDept;
        const QString start = sheetLineVal(l, "开始时间");

        TResSql row;
        row.setTable(QStringLiteral("T_Ihp_Advice_Detail"), QString(), true);
        // The cells the dictionaries mark for upload go first, so that a column the save
        // writes itself keeps the save's value.
        for (const QString &field : f.uploadFields) {
            const QString v = l.value(field).trimmed();
            if (!v.isEmpty())
                row.AddParam(field, v, qelStrQuoted);
        }
        // bare writes the value unquoted (numbers, null, getdate()), text quotes it; every column
        // below is added after the upload fields.
        auto bare = [&row](const char *column, const QString &v) {
            row.AddParam(QLatin1String(column), v, qelStrBare);
        };
        auto text = [&row](const char *column, const QString &v) {
            row.AddParam(QLatin1String(column), v, qelStrQuoted);
        };
        bare("id", id);
        bare("adviceid", sheetId);
        // seqno keeps the line's position from _row, 0 when it is no number.
        bare("seqno", sheetNumberSql(l.value(QStringLiteral("_row"))));
        bare("adviceSflag", sheetIdOrNull(kind));
        // Entrust lines are stored with type 2 whatever their type column holds.
        bare("type", entrust ? QStringLiteral("2")
                             : sheetIdOrNull(sheetTextOr(sheetLineVal(l, "类型"), "0")));
        text("ztMemo", name);
        bare("feeclassid", sheetIdOrNull(sheetTextOr(sheetLineVal(l, "费用种类id"), "0")));
        text("AdviceType", adviceType);
        // Only herbal lines store a dose count; others store null.
        bare("count", isHerbal ? sheetNumberSql(sheetLineVal(l, "付数")) : QStringLiteral("null"));
        text("ItemDef1", sheetLineVal(l, "ItemDef1"));
        text("ItemDef2", sheetLineVal(l, "ItemDef2"));
        text("ItemDef3", sheetLineVal(l, "ItemDef3"));
        bare("qt", sheetNumberSql(sheetLineVal(l, "数量")));
        text("unit", sheetTextOr(sheetLineVal(l, "单位code"), "0"));
        bare("packingRatio", sheetNumberSql(sheetLineVal(l, "包装数")));
        bare("jl", sheetNumberSql(sheetLineVal(l, "剂量")));
        text("ljunit", sheetLineVal(l, "剂量单位code"));
        text("usage", sheetLineVal(l, "用法code"));
        bare("frequencyid", sheetIdOrNull(sheetLineVal(l, "频次ID")));
        text("psflag", sheetLineVal(l, "皮试"));
        text("footnote", sheetLineVal(l, "煎服脚注code"));
        text("decoction", sheetLineVal(l, "煎法code"));
        bare("deptid", sheetIdOrNull(dept));
        text("memo", sheetLineVal(l, "memo"));
        text("memo1", sheetLineVal(l, "备注"));
        bare("xdid", sheetIdOrNull(sheetTextOr(sheetLineVal(l, "xdid"), "0")));
        // The warehouse follows the herbal flag, not the line's executing department.
        bare("dwhid", sheetIdOrNull(isHerbal ? f.cstDwh : f.wstDwh));
        // Only advice type "1" stores an infusion rate; every other type writes null.
        if (adviceType == QLatin1String("1"))
            text("InfusionRate", sheetLineVal(l, "滴速"));
        else
            bare("InfusionRate", QStringLiteral("null"));
        bare("uprice", sheetNumberSql(sheetTextOr(sheetLineVal(l, "单价"), "0")));
        // A line without a start time starts when the database runs the insert; enddate is always
        // the database time.
        if (start.isEmpty())
            bare("startdate", QStringLiteral("getdate()"));
        else
            text("startdate", start);
        bare("enddate", QStringLiteral("getdate()"));
        // group always holds a drawn key by this point, from the herbal number, a fresh key or the
        // group map.
        bare("groupno", sheetIdOrNull(group));
        bare("state", QStringLiteral("0"));
        bare("opterid", sheetIdOrNull(f.opterId));
        text("optdatetime", f.now);
        bare("itemid", sheetIdOrNull(itemId));
        // An insert that cannot be built stops the whole save and names the grid row and the
        // builder's message.
        const QString insert = row.getInsert(true);
        if (insert.isEmpty())
            return fail(QStringLiteral("第") + l.value(QStringLiteral("_row")) +
                        QStringLiteral("行医嘱无法保存：") + row.GetErrmsg());
        // The line's insert comes first, then the code rows its entrust text needs.
        sqls << insert << after;
        ids << id;
    }
    // Every line was skipped, so the sheet header alone is not written.
    if (ids.isEmpty())
        return fail(QStringLiteral("未检测到处方明细，请选择药品项目"));
    // Submitting draws its own key and covers all detail ids of the sheet in one call.
    if (submitKey != 0)
        sqls << AdviceCallForIds(AdviceOp::Submit, ids.join(u','), f.opterId, submitKey);
    // Last, so it sees the new detail ids: a line whose id matches a report row with sflag 1 and
    // state 0 takes that row's id as applyid.
    sqls << QStringLiteral("UPDATE a SET a.applyid = isnull(b.id,0) FROM T_Ihp_Advice_Detail a, "
                           "t_mt_report_main b WHERE a.id=b.ExeID and b.sflag=1 and "
                           "b.state=0 and a.adviceid = ") +
                sheetId;
    if (lineIds)
        *lineIds = ids;
    return sqls;
}

// ---- checks ----

namespace
{

void sheetMark(TkivInputGrid *g, const char *field, int row, const QString &text)
{
    // A field the grid does not show has no column, so nothing is marked and only the returned
    // flag tells of the fault.
    const int col = g->GetFieldCol(QString::fromUtf8(field));
    if (col >= 0)
        g->SetError(true, text, col, row);
}

QString sheetCell(const TkivInputGrid *g, const char *field, int row)
{
    return g->GetValue(QString::fromUtf8(field), QString(), row).trimmed();
}

// Without a session the default stands for every parameter.
QString sheetSysParam(QLatin1String key, const char *def)
{
    TqelParam *session = GetQelParam();
    return session ? session->getSysParam(key, QString::fromUtf8(def)) : QString::fromUtf8(def);
}

} // namespace

namespace
{

// Runs a template of frmPricing with one quoted parameter per pair; false when it cannot
// be built or run.
bool sheetOpenPricing(TQelForm *form, const char *key, const QList<QPair<QString, QString>> &params,
                 TADOQuery *q)
{
    // A template the session cannot select, or one that builds an empty SQL, fails the check like
    // a failed query.
    TqelParam *session = GetQelParam();
    if (!session || !session->setSqlAppCode(QString::fromUtf8(key), QStringLiteral("frmPricing")))
        return false;
    TResSql *res = session->qelResSql();
    for (const auto &[name, value] : params)
        res->AddParam(name, value, qelStrQuoted);
    const QString sql = res->getsql();
    return !sql.isEmpty() && form->OpenSQL(sql, q);
}

double sheetCellNumber(const TkivInputGrid *g, const char *field, int row)
{
    // A cell that is no number reads as 0.
    return g->GetValue(QString::fromUtf8(field), QString(), row).trimmed().toDouble();
}

bool sheetCheckStock(TQelForm *form, TkivInputGrid *grid, const QString &dwh)
{
    // Drug rows are those with an item, 类型 "0" and no entrust mark; only they are looked up.
    QStringList drugs;
    const int last = grid->GetUseRowCount() - 1;
    for (int row = 1; row <= last; ++row)
        if (RowHasItem(grid, row) && sheetCell(grid, "类型", row) == QLatin1String("0") &&
            sheetCell(grid, "嘱托id", row) != QLatin1String("9"))
            drugs << QString::number(RowId(sheetCell(grid, "itemid", row)).value_or(0));
    // With no drug row nothing is queried and the check passes.
    if (drugs.isEmpty())
        return true;
    TADOQuery q;
    // An empty warehouse list fails the check without marking a cell.
    if (dwh.trimmed().isEmpty() ||
        !sheetOpenPricing(form, "stock",
                     {{QStringLiteral("dwhid"), dwh}, {QStringLiteral("Drugid"), drugs.join(u',')}},
                     &q))
        return false;
    QMap<QString, double> stock;
    // Stock is summed per goods id over all rows returned, so stock in several of the listed
    // warehouses counts together.
    for (q.First(); !q.Eof(); q.Next())
        stock[q.FieldByName(QStringLiteral("goodsid"))->AsString().trimmed()] +=
            q.FieldByName(QStringLiteral("stocknum"))->AsString().toDouble();
    bool ok = true;
    for (int row = 1; row <= last; ++row) {
        if (!RowHasItem(grid, row) || sheetCell(grid, "类型", row) != QLatin1String("0") ||
            sheetCell(grid, "嘱托id", row) == QLatin1String("9"))
            continue;
        const double qt = sheetCellNumber(grid, "数量", row);
        // A quantity under 0.001 needs no stock.
        if (qt < 0.001)
            continue;
        double ratio = sheetCellNumber(grid, "包装数", row);
        if (ratio < 0.001)
            ratio = 1;
        const QString item = QString::number(RowId(sheetCell(grid, "itemid", row)).value_or(0));
        // Need is quantity times packing ratio, with a ratio of 1 when missing: 2 packs of 10 need
        // 20 units.
        const double need = qt * ratio;
        // Rows of one drug draw on the same stock, in row order.
        if (stock.value(item) < need) {
            sheetMark(grid, "数量", row, QStringLiteral("库存不足，请重新录入"));
            ok = false;
        }
        // The stock is lowered even after a shortage, so with 15 units and two rows needing 20 and
        // 5, both rows are marked.
        stock[item] = stock.value(item) - need;
    }
    return ok;
}

// A drug line's quantity against the stock its warehouse has left after what other sheets
// hold back; marks the quantity when it does not fit. Nothing when the check cannot run.
std::optional<bool> sheetWithheldFits(TQelForm *form, TkivInputGrid *grid, int row,
                                      const EntryGridKind &kind)
{
    // Herbal lines are checked against the herbal warehouse and others against the western one; an
    // unparsed quantity stays at Currency's default.
    const bool herbal = sheetCell(grid, "处方类型code", row) == QLatin1String("0");
    Currency qt;
    Currency::tryParse(sheetCell(grid, "数量", row), qt);
    QString unit = sheetCell(grid, "单位code", row);
    // The unit code is preferred; the shown unit is the fallback.
    if (unit.isEmpty())
        unit = sheetCell(grid, "单位", row);
    const QString call = SaveQtCheckCall(qt, sheetCell(grid, "itemid", row),
                                         herbal ? kind.cstDwh : kind.wstDwh, unit);
    TADOQuery q;
    // An empty call means no warehouse was chosen, and that is marked; a failed or empty query
    // returns nothing without a mark.
    if (call.isEmpty()) {
        sheetMark(grid, "数量", row, QStringLiteral("未选择药房，无法检查预库存"));
        return std::nullopt;
    }
    if (!form->OpenSQL(call, &q) || q.Eof())
        return std::nullopt;
    // Only a value of "1" fits; anything else marks the quantity with the withheld stock the call
    // returned.
    if (q.FieldByName(QStringLiteral("value"))->AsString().trimmed() == QLatin1String("1"))
        return true;
    sheetMark(grid, "数量", row,
              QStringLiteral("数量不能大于预库存数(") +
                  q.FieldByName(QStringLiteral("预库存"))->AsString().trimmed() + u')');
    return false;
}

// One required field of a row: asked when the parameter is "1" and the grid shows the
// column; a value in either the code or the shown field answers it.
bool sheetRequired(TkivInputGrid *grid, int row, QLatin1String param, const char *column,
                   const char *codeField, const QString &text)
{
    // With the parameter not "1", or the column not shown, the field is not required.
    if (sheetSysParam(param, "0") != QLatin1String("1") ||
        grid->GetFieldCol(QString::fromUtf8(column)) < 0)
        return true;
    if (!sheetCell(grid, codeField, row).isEmpty() || !sheetCell(grid, column, row).isEmpty())
        return true;
    sheetMark(grid, column, row, text);
    return false;
}

} // namespace

bool CheckRequiredByParams(TkivInputGrid *grid, int row)
{
    // Entrust rows have no required fields.
    if (sheetCell(grid, "嘱托id", row) == QLatin1String("9"))
        return true;
    const QString type = sheetCell(grid, "类型", row);
    const QString recipe = sheetCell(grid, "处方类型code", row);
    const QString frequency = QStringLiteral("频次不能为空");
    const QString route = QStringLiteral("用法不能为空");
    bool ok = true;
    auto need = [&](QLatin1String param, const char *column, const char *code, const QString &t) {
        // sheetRequired is evaluated before ok, so every required field is checked and marked even
        // after the first fault.
        ok = sheetRequired(grid, row, param, column, code, t) && ok;
    };
    // Type "1" rows need frequency and executing department; drug rows (type "0") follow the
    // recipe type, "1" western and "0" herbal; other combinations require nothing here.
    if (type == QLatin1String("1")) {
        need(qel::params::kSysWardExamFrequency, "频次", "频次ID", frequency);
        need(qel::params::kSysWardExamDept, "执行科室", "执行科室ID",
             QStringLiteral("执行科室不能为空"));
    } else if (type == QLatin1String("0") && recipe == QLatin1String("1")) {
        need(qel::params::kSysWardWesternFrequency, "频次", "频次ID", frequency);
        need(qel::params::kSysWardWesternRoute, "用法", "用法code", route);
    } else if (type == QLatin1String("0") && recipe == QLatin1String("0")) {
        need(qel::params::kSysWardHerbFrequency, "频次", "频次ID", frequency);
        need(qel::params::kSysWardHerbRoute, "用法", "用法code", route);
        // The negated test also marks a 付数 that is no number, since it reads as 0.
        if (sheetSysParam(qel::params::kSysWardHerbDoses, "0") == QLatin1String("1") &&
            grid->GetFieldCol(QStringLiteral("付数")) >= 0 &&
            !(sheetCellNumber(grid, "付数", row) > 0)) {
            sheetMark(grid, "付数", row, QStringLiteral("付数必须大于零"));
            ok = false;
        }
        need(qel::params::kSysWardHerbFootnote, "煎服脚注", "煎服脚注code",
             QStringLiteral("煎服脚不能为空"));
        need(qel::params::kSysWardHerbDecoction, "煎法", "煎法code",
             QStringLiteral("煎法不能为空"));
    }
    return ok;
}

bool CheckChineseHeader(TfIhpDocView *view)
{
    // A name is required on each herbal item line; the header edits are checked only when the grid
    // has such a line and the entry panel exists.
    TkivInputGrid *g = view->sgCst();
    bool ok = true, lines = false;
    for (int row = 1; row < g->GetUseRowCount(); ++row) {
        if (!RowHasItem(g, row) || sheetCell(g, "嘱托id", row) == QLatin1String("9"))
            continue;
        lines = true;
        if (sheetCell(g, "名称", row).isEmpty()) {
            sheetMark(g, "名称", row, QStringLiteral("名称不可为空"));
            ok = false;
        }
    }
    TDocOrderEntry *e = view->m_entry;
    if (!lines || !e)
        return ok;
    // When the dose edit is another widget type the cast gives null and its requirement is
    // skipped.
    auto *doses = dynamic_cast<TQelLineEdit *>(e->edtZyFs);
    const struct {
        QLatin1String param;
        TQelLineEdit *edit;
        const char *text;
        bool filled;
    } header[] = {
        {qel::params::kSysWardHerbFrequency, e->btnZyFrequency, "频次必填！",
         !e->btnZyFrequency->text().trimmed().isEmpty()},
        {qel::params::kSysWardHerbRoute, e->btnZyUsage, "用法必填！",
         !e->btnZyUsage->text().trimmed().isEmpty()},
        {qel::params::kSysWardHerbDecoction, e->btnZyFriedFrance, "煎法必填！",
         !e->btnZyFriedFrance->text().trimmed().isEmpty()},
        {qel::params::kSysWardHerbDoses, doses, "付数必填！",
         doses && doses->text().trimmed().toDouble() > 0},
    };
    for (const auto &h : header) {
        // Each header field is required only when its parameter is "1"; all failures are marked
        // before returning.
        if (!h.edit || h.filled || sheetSysParam(h.param, "0") != QLatin1String("1"))
            continue;
        h.edit->SetError(true, QString::fromUtf8(h.text));
        ok = false;
    }
    return ok;
}

bool CheckPriceLimits(TQelForm *form, TkivInputGrid *grid)
{
    // The parameter at "1" switches the limit check off entirely.
    if (sheetSysParam(qel::params::kSysPriceLimitsOff, "0") == QLatin1String("1"))
        return true;
    QStringList items;
    const int last = grid->GetUseRowCount() - 1;
    // Only type "1" rows with a price of at least 0.001 are checked, so free items pass.
    auto priced = [&](int row) {
        return RowHasItem(grid, row) && sheetCell(grid, "类型", row) == QLatin1String("1") &&
               sheetCellNumber(grid, "单价", row) >= 0.001;
    };
    for (int row = 1; row <= last; ++row)
        if (priced(row))
            items << QString::number(RowId(sheetCell(grid, "itemid", row)).value_or(0));
    if (items.isEmpty())
        return true;
    TADOQuery q;
    if (!sheetOpenPricing(form, "price", {{QStringLiteral("xmid"), items.join(u',')}}, &q))
        return false;
    QMap<QString, QPair<Currency, Currency>> limits;
    // Limits are read per item id; a failed parse leaves a limit at Currency's default.
    for (q.First(); !q.Eof(); q.Next()) {
        Currency max, min;
        Currency::tryParse(q.FieldByName(QStringLiteral("maxamt"))->AsString(), max);
        Currency::tryParse(q.FieldByName(QStringLiteral("minamt"))->AsString(), min);
        limits.insert(q.FieldByName(QStringLiteral("id"))->AsString().trimmed(), {max, min});
    }
    bool ok = true;
    for (int row = 1; row <= last; ++row) {
        if (!priced(row))
            continue;
        const auto it = limits.constFind(QString::number(RowId(sheetCell(grid, "itemid", row)).value_or(0)));
        // A maximum equal to the default Currency means no limits for the item, the minimum
        // included.
        if (it == limits.constEnd() || it->first == Currency())
            continue;
        Currency price;
        Currency::tryParse(sheetCell(grid, "单价", row), price);
        // With limits 50 and 10, a price of 60 marks the upper limit and 5 the lower; 50 and 10
        // themselves pass.
        if (it->first < price) {
            sheetMark(grid, "单价", row,
                     QStringLiteral("单价不能超过价格上限【'") + it->first.toString() +
                         QStringLiteral("'】，请重新录入"));
            ok = false;
        } else if (price < it->second) {
            sheetMark(grid, "单价", row,
                     QStringLiteral("单价不能低于价格下限【'") + it->second.toString() +
                         QStringLiteral("'】，请重新录入"));
            ok = false;
        }
    }
    return ok;
}

bool CheckEntryGrid(TQelForm *form, TkivInputGrid *grid, const EntryGridKind &gridKind,
                    QString *zeroList)
{
    // The herbal flag lifts the 期效 requirement and the western flag adds the executing-department
    // requirement; sgNewAdvice and sgAll have neither flag.
    const bool herbalGrid = gridKind.herbal, westernGrid = gridKind.western;
    // The withheld-stock check runs only when a session exists and its flow parameter is 1.
    const bool withHold =
        GetQelParam() && GetQelParam()->GetFlowParam(qel::params::kFlowStockRule, 0) == 1;
    // Marks from earlier runs are cleared first, so the grid shows only this run's faults.
    grid->ClearError();
    bool ok = true;
    const int last = grid->GetUseRowCount() - 1;
    for (int row = 1; row <= last; ++row) {
        const bool item = RowHasItem(grid, row);
        const bool entrust = sheetCell(grid, "嘱托id", row) == QLatin1String("9");
        // The first pass also covers entrust lines that carry text; lines with neither item nor
        // text are blank and ignored.
        if (!item && !(entrust && !sheetCell(grid, "名称", row).isEmpty()))
            continue;
        if (!herbalGrid && sheetCell(grid, "医嘱期效code", row).isEmpty()) {
            sheetMark(grid, "医嘱期效", row, QStringLiteral("期效不能为空"));
            ok = false;
        }
        if (item && sheetCell(grid, "类型", row) == QLatin1String("0") &&
            sheetCell(grid, "处方类型code", row).isEmpty()) {
            sheetMark(grid, "处方类型", row, QStringLiteral("处方类型不能为空"));
            ok = false;
        }
    }
    // The later checks assume period and recipe type are set, so a fault here stops before them.
    if (!ok)
        return false;
    for (int row = 1; row <= last; ++row) {
        if (!RowHasItem(grid, row))
            continue;
        const bool entrust = sheetCell(grid, "嘱托id", row) == QLatin1String("9");
        if (entrust)
            continue;
        // A zero quantity is not a fault: the row is listed in *zeroList for a later question; row
        // 4 adds "\r    第4行 " and the name.
        if (sheetCell(grid, "数量", row).toDouble() < 0.001 && zeroList)
            *zeroList += QStringLiteral("\r    第") + QString::number(row) + QStringLiteral("行 ") +
                         sheetCell(grid, "名称", row);
        if (sheetCell(grid, "单位", row).isEmpty() && sheetCell(grid, "单位code", row).isEmpty()) {
            sheetMark(grid, "单位", row, QStringLiteral("单位不能为空"));
            ok = false;
        }
        if (westernGrid && sheetCell(grid, "执行科室", row).isEmpty() &&
            sheetCell(grid, "执行科室ID", row).isEmpty()) {
            sheetMark(grid, "执行科室", row, QStringLiteral("执行科室不能为空"));
            ok = false;
        }
        // Dose is required only on drug rows and only when the grid shows the column; a dose that
        // is no number reads as 0 and is marked.
        if (sheetCell(grid, "类型", row) == QLatin1String("0") &&
            grid->GetFieldCol(QStringLiteral("剂量")) >= 0 &&
            sheetCell(grid, "剂量", row).toDouble() == 0) {
            sheetMark(grid, "剂量", row, QStringLiteral("剂量必须大于零"));
            ok = false;
        }
        if (!CheckRequiredByParams(grid, row))
            ok = false;
        if (withHold && sheetCell(grid, "类型", row) == QLatin1String("0")) {
            const std::optional<bool> fits = sheetWithheldFits(form, grid, row, gridKind);
            if (!fits)
                return false; // the check could not run: no save past it
            ok = ok && *fits;
        }
    }
    if (!ok)
        return false;
    // A positive result from CheckClampedQuantities stops the save.
    if (CheckClampedQuantities(grid) > 0)
        return false;
    // Any value other than "0" turns the duplicate check off; price limits still run, and stock
    // only when kSysShortStockSaves is "1".
    if (sheetSysParam(qel::params::kSysDuplicateItems, "0") != QLatin1String("0"))
        return CheckPriceLimits(form, grid) &&
               (sheetSysParam(qel::params::kSysShortStockSaves, "0") != QLatin1String("1") ||
                sheetCheckStock(form, grid, gridKind.stockDwh));
    // Duplicates: one item once per group; an ungrouped line counts as group 0. An entrust
    // line's code is a text's, no item: the same advice may stand twice.
    QStringList seen;
    // Keys are kept in row order; the number shown for a duplicate is the earlier key's position
    // in this list plus 1.
    for (int row = 1; row <= last; ++row) {
        if (!RowHasItem(grid, row) || sheetCell(grid, "嘱托id", row) == QLatin1String("9"))
            continue;
        QString group = QStringLiteral("0");
        // Herbal drug lines all count as group "0", and their groupno cell is set to "0" in the
        // grid as a side effect. Other lines keep their group only when it is nonzero and the grid
        // reports a merged cell at column 0 of the row.
        if (sheetCell(grid, "类型", row) == QLatin1String("0") &&
            sheetCell(grid, "处方类型code", row) == QLatin1String("0"))
            grid->SetValue(QStringLiteral("groupno"), group, row);
        else if (RowId(sheetCell(grid, "groupno", row)).value_or(0) != 0 &&
                 [&] { TGridRect gr; return grid->GetMergeCell(0, row, gr); }())
            group = sheetCell(grid, "groupno", row);
        // Two ungrouped rows of item 1001, type 0 and an empty 嘱托id both give "_1001_0_0", so the
        // second is marked.
        const QString key = sheetCell(grid, "嘱托id", row) + u'_' + sheetCell(grid, "itemid", row) + u'_' +
                            sheetCell(grid, "类型", row) + u'_' + group;
        const qsizetype at = seen.indexOf(key);
        if (at >= 0) {
            sheetMark(grid, "名称", row,
                     QStringLiteral("和 第【") + QString::number(at + 1) +
                         QStringLiteral("】行重复"));
            ok = false;
        }
        seen << key;
    }
    // Duplicates stop the save before the price query runs.
    if (!ok || !CheckPriceLimits(form, grid))
        return false;
    if (sheetSysParam(qel::params::kSysShortStockSaves, "0") == QLatin1String("1"))
        return sheetCheckStock(form, grid, gridKind.stockDwh);
    return true;
}

namespace
{

// Stopped drugs and items of a grid under its heading; nothing when the check could not run.
std::optional<QString> sheetStoppedItems(TfIhpDocView *view, TkivInputGrid *grid,
                                         const char *heading)
{
    // nullopt when CheckDisabledItems could not run, empty text when nothing is stopped, otherwise
    // the heading followed by its message.
    QString message;
    if (!CheckDisabledItems(view, grid, QStringLiteral("itemid"), QStringLiteral("类型"),
                            &message, grid->GetFieldCol(QStringLiteral("名称"))))
        return std::nullopt;
    return message.isEmpty() ? QString() : QString::fromUtf8(heading) + message;
}

void sheetShowStopped(const QString &message)
{
    // Without an error form nothing is shown, but callers still refuse the save.
    if (TfError *err = GetErrorForm())
        err->clearLog(TfError::BriefError)
            ->addLog(QStringLiteral("药品项目停用检查"), message)
            ->qelShowModal(wsNormal);
}

} // namespace

bool CheckSheetGrids(TfIhpDocView *view, QString *zeroMessage)
{
    QString zero;
    // Layout 0 enters everything in sgNewAdvice; any other value splits the sheet into sgWST,
    // sgCst and sgAll.
    if (view->m_iMZTocalculateType == 0) {
        const std::optional<QString> stopped =
            sheetStoppedItems(view, view->sgNewAdvice(), "【医嘱开立】");
        if (!stopped)
            return false;
        if (!stopped->isEmpty()) {
            sheetShowStopped(*stopped);
            return false;
        }
        const EntryGridKind kind{false, false, view->m_sWstDwhid + u',' + view->m_sCstDwhid,
                                 view->m_sWstDwhid, view->m_sCstDwhid};
        // Errors are shown under the grid's heading; zero quantities are reported only when the
        // grid passes.
        if (!CheckEntryGrid(view, view->sgNewAdvice(), kind, &zero)) {
            view->ShowFormErrors(QStringLiteral("【医嘱开立】\r"));
            return false;
        }
        if (!zero.isEmpty() && zeroMessage)
            *zeroMessage = QStringLiteral("【医嘱开立】") + zero + u'\r';
        return true;
    }
    struct Part {
        TkivInputGrid *grid;
        const char *heading;
        EntryGridKind kind;
    };
    const QString wst = view->m_sWstDwhid, cst = view->m_sCstDwhid;
    // All three grids are checked for stopped items before any is checked for entry faults, so the
    // stopped items of every grid appear in one dialog.
    const Part parts[] = {
        {view->sgWST(), "【西药处方】", {false, true, wst, wst, cst}},
        {view->sgCst(), "【中药处方】", {true, false, cst, wst, cst}},
        {view->sgAll(), "【检查治疗】", {false, false, wst + u',' + cst, wst, cst}}};
    QStringList stopped;
    for (const Part &p : parts) {
        const std::optional<QString> m = sheetStoppedItems(view, p.grid, p.heading);
        if (!m)
            return false;
        if (!m->isEmpty())
            stopped << *m;
    }
    if (!stopped.isEmpty()) {
        sheetShowStopped(stopped.join(u'\r'));
        return false;
    }
    QString message;
    for (const Part &p : parts) {
        QString z;
        const QString heading = QString::fromUtf8(p.heading) + u'\r';
        // A herbal grid with lines but no herbal warehouse is refused before its rows are checked,
        // and the warehouse button is enabled to take the choice.
        if (p.kind.herbal && ItemRowCount(p.grid) > 0 && cst.trimmed().isEmpty()) {
            if (view->m_entry && view->m_entry->btnZyCk) {
                view->m_entry->btnZyCk->setEnabled(true);
                view->m_entry->btnZyCk->SetError(true, QStringLiteral(" 仓库不能为空"));
            }
            view->ShowFormErrors(heading);
            return false;
        }
        // Both checks run so every fault of the herbal grid is marked at once.
        const bool entered = CheckEntryGrid(view, p.grid, p.kind, &z);
        if (!(p.kind.herbal ? CheckChineseHeader(view) && entered : entered)) {
            view->ShowFormErrors(heading);
            return false;
        }
        // Zero quantities of each grid are gathered under its heading with a blank line between
        // grids; the first grid that fails ends the check.
        if (!z.isEmpty())
            message += QString::fromUtf8(p.heading) + z + QStringLiteral("\r\r");
    }
    // Written only when all grids pass; an empty message means no zero quantities.
    if (zeroMessage)
        *zeroMessage = message;
    return true;
}

void MergeEntryGrids(TfIhpDocView *view)
{
    // Lines are copied in the order sgAll, sgWST, sgCst; the target is cleared to the line count
    // plus two rows and filled from row 1.
    TkivInputGrid *target = view->sgNewAdvice();
    QList<EntryLine> all;
    for (TkivInputGrid *g : {view->sgAll(), view->sgWST(), view->sgCst()})
        all << EntryGridLines(g);
    target->ClearGrid(int(all.size()) + 2);
    int row = 1;
    for (const EntryLine &l : all) {
        // Keys starting with '_', such as _row, are not written as cells.
        for (auto it = l.constBegin(); it != l.constEnd(); ++it)
            if (!it.key().startsWith(u'_'))
                target->SetValue(it.key(), it.value(), row);
        ++row;
    }
}

bool RememberDoctorUsage(TQelForm *form, TkivInputGrid *grid)
{
    TqelParam *session = GetQelParam();
    TAppPara *para = GetAppPara();
    // Without an app parameter object or a numeric operator id nothing is recorded and false is
    // returned.
    const std::optional<qint64> opter = session ? RowId(session->m_opterID) : std::nullopt;
    if (!para || !opter)
        return false;
    QList<EntryLine> lines;
    QStringList drugs;
    for (const EntryLine &l : EntryGridLines(grid)) {
        const qint64 item = RowId(sheetLineVal(l, "itemid")).value_or(0);
        // Entrust lines and lines without an itemid are skipped; lines and drugs stay in step by
        // index.
        if (sheetEntrustLine(l) || item == 0)
            continue; // an entrust text's code is no drug
        lines << l;
        drugs << QString::number(item);
    }
    // Nothing to record counts as success.
    if (lines.isEmpty())
        return true;
    const QString mine = QStringLiteral("iIhpCli = 1 and opterid = ") + QString::number(*opter);
    TADOQuery q;
    if (!form->OpenSQL(QStringLiteral("select drugid, count(1) num from t_ihp_docoptcustom "
                                      "where ") +
                           mine + QStringLiteral(" and drugid in (") + drugs.join(u',') +
                           QStringLiteral(") group by drugid"),
                       &q))
        return false;
    QSet<QString> crowded;
    // Drugs that already have more than one row for this doctor are marked to be cleared before
    // the new row.
    for (q.First(); !q.Eof(); q.Next())
        if (q.FieldByName(QStringLiteral("num"))->AsInteger() > 1)
            crowded.insert(q.FieldByName(QStringLiteral("drugid"))->AsString().trimmed());
    const QString now = session->getSrcDateTime(false, true);
    TStringList sqls;
    for (int i = 0; i < lines.size(); ++i) {
        const EntryLine &l = lines[i];
        const QString &drug = drugs[i];
        // remove returns true only the first time, so a drug on two lines is deleted once and then
        // gets both inserts; a drug with one stored row gets a second, cleared on a later save.
        if (crowded.remove(drug))
            sqls.Add(QStringLiteral("delete from t_ihp_docoptcustom where ") + mine +
                     QStringLiteral(" and drugid = ") + drug);
        // Fee items (类型 "1") store no dosage and no dosage unit.
        const bool fee = sheetLineVal(l, "类型") == QLatin1String("1");
        const QString usage = SqlQuoted(sheetLineVal(l, "用法code"));
        // The usage code fills both usage and wayid; each row draws a new key.
        sqls.Add(QStringLiteral("insert into t_ihp_docoptcustom(id, drugid, stType, "
                                "skintestflag, usage, wayid, footnote, frequencyid, dosage, "
                                "dosagecode, iIhpCli, opttime, opterid) values (") +
                 QString::number(para->GetKeyID()) + u',' + drug + u',' +
                 sheetIdOrNull(sheetTextOr(sheetLineVal(l, "类型"), "0")) + u',' +
                 SqlQuoted(sheetLineVal(l, "皮试")) + u',' + usage + u',' + usage + u',' +
                 SqlQuoted(sheetLineVal(l, "煎服脚注code")) + u',' +
                 sheetIdOrNull(sheetLineVal(l, "频次ID")) + u',' +
                 SqlQuoted(fee ? QString() : sheetLineVal(l, "剂量")) + u',' +
                 SqlQuoted(fee ? QString() : sheetLineVal(l, "剂量单位code")) +
                 QStringLiteral(",1,") + SqlQuoted(now) + u',' + QString::number(*opter) +
                 u')');
    }
    // All deletes and inserts go in one TransSQL call; its result is the return value, which
    // SaveSheet does not use.
    return form->TransSQL(sqls);
}

// ---- the window's steps ----

bool ChkBeforeSave(TfIhpDocView *view)
{
    // Returns true to stop the save and false to let it go on. Without an integer stay id the user
    // is sent to the patient search.
    if (!RowId(view->m_sInid)) {
        view->ShowHintMessage(QStringLiteral("请先选择病人"));
        view->SetControlFocus(view->edtSearch);
        return true;
    }
    // A missing doctor id is reported before a bad department, both on the doctor box.
    const QString doctorFault = !RowId(view->m_DocId)    ? QStringLiteral("请选择处方医生")
                                : !RowId(view->m_Deptid) ? QStringLiteral("处方医生数据有问题,请重新选择")
                                                         : QString();
    if (!doctorFault.isEmpty()) {
        view->ShowHintMessage(doctorFault);
        view->bteDoc->SetError(true, doctorFault);
        view->SetControlFocus(view->bteDoc);
        return true;
    }
    QString zero;
    if (!CheckSheetGrids(view, &zero))
        return true;
    // Zero quantities pass only on a Yes; without an app parameter object the save is stopped.
    if (!zero.isEmpty()) {
        TAppPara *para = GetAppPara();
        if (!para ||
            para->qelMessageBox(QStringLiteral("医嘱内容数量为零，是否确认保存？\r") + zero,
                                MB_YESNO | MB_ICONQUESTION) != IDYES)
            return true;
    }
    return false;
}

namespace
{

// An entrust text's code in class 1104 (empty when it has none); nothing when the lookup
// failed. A class that holds the text twice (rows an older save left) answers the line's own
// code when it is one of them, so a line nobody retyped keeps its code.
std::optional<QString> sheetEntrustCode(TQelForm *form, const QString &text,
                                        const QString &lineCode)
{
    // Codes are read in code order; the line's own code wins when the text holds it, otherwise the
    // first code, and an empty string when the text has no row.
    TADOQuery q;
    if (!form->OpenSQL(QStringLiteral("select code from t_bas_code_detail where classid = 1104 "
                                      "and name = ") +
                           SqlQuoted(text) + QStringLiteral(" order by code"),
                       &q))
        return std::nullopt;
    QString first;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString code = q.FieldByName(QStringLiteral("code"))->AsString().trimmed();
        if (code == lineCode.trimmed())
            return code;
        if (first.isEmpty())
            first = code;
    }
    return first;
}

} // namespace

// ---- opening and copying stored sheets ----

namespace
{

// The stay, patient and name of a stored sheet; false when the sheet or its stay is missing.
bool sheetPatient(TfIhpDocView *view, qint64 sheet, QString *inid, QString *patientId,
                  QString *name)
{
    // The outputs are filled whenever the sheet row exists, but true needs an integer stay id.
    TADOQuery q;
    if (!view->OpenSQL(QStringLiteral("select ad.inid, ad.patientid, pat.name from t_ihp_advice "
                                      "ad left join t_cli_patient pat on pat.id = ad.patientid "
                                      "where ad.id = ") +
                           QString::number(sheet),
                       &q) ||
        q.Eof())
        return false;
    *inid = q.FieldByName(QStringLiteral("inid"))->AsString().trimmed();
    *patientId = q.FieldByName(QStringLiteral("patientid"))->AsString().trimmed();
    *name = q.FieldByName(QStringLiteral("name"))->AsString().trimmed();
    return RowId(*inid).has_value();
}

void sheetMarkUnmodified(TfIhpDocView *view)
{
    // Clears the modified flag on every used row, row 0 included, of each made-order grid.
    for (TkivInputGrid *g : view->madeOrderGrids())
        for (int r = 0; r < g->GetUseRowCount(); ++r)
            g->SetModified(false, r);
}

// Makes a sheet's stay the current patient; false when the header cannot show it.
bool sheetTakePatient(TfIhpDocView *view, qint64 sheet)
{
    QString inid, patientId, name;
    if (!sheetPatient(view, sheet, &inid, &patientId, &name))
        return false;
    view->ChooseStay(inid, patientId, name);
    // ChooseStay may keep the previous patient; only a stay id equal to the sheet's counts as
    // taken.
    if (view->m_sInid != inid)
        return false;
    view->ShowStayInSearch();
    return true;
}

} // namespace

namespace
{

// An empty herbal header takes the usage of the loaded herbal lines (the last one wins);
// true when it did, and the lines are to get it back. The warehouse box stays: the lines
// move to the chosen warehouse anyway.
bool sheetHeaderFromLines(TfIhpDocView *view)
{
    TDocOrderEntry *e = view->m_entry;
    auto *doses = e ? qobject_cast<QLineEdit *>(e->edtZyFs) : nullptr;
    // Only an empty dose box is filled, so a header the user already typed is kept.
    if (!doses || !doses->text().trimmed().isEmpty())
        return false;
    TkivInputGrid *g = view->sgCst();
    bool any = false;
    // Each herbal item row overwrites the header, so the last row's frequency, usage, decoction
    // and doses remain.
    for (int r = 1; r < g->GetUseRowCount(); ++r) {
        if (!RowHasItem(g, r) || sheetCell(g, "嘱托id", r) == QLatin1String("9"))
            continue;
        any = true;
        e->btnZyFrequency->InitValue(sheetCell(g, "频次id", r), sheetCell(g, "频次", r));
        e->btnZyUsage->InitValue(sheetCell(g, "用法code", r), sheetCell(g, "用法", r));
        e->btnZyFriedFrance->InitValue(sheetCell(g, "煎法code", r), sheetCell(g, "煎法", r));
        doses->setText(sheetCell(g, "付数", r));
    }
    return any;
}

} // namespace

bool GetZT(TfIhpDocView *view, const QString &sheetId)
{
    TqelParam *session = GetQelParam();
    const std::optional<qint64> sheet = RowId(sheetId);
    // With no session, no integer sheet id, no entrust button or no template, nothing is changed
    // and false is returned.
    if (!session || !sheet || !view->m_entry || !view->m_entry->btnEntrust ||
        !session->setSqlAppCode(QStringLiteral("GetZT"), QStringLiteral("adviceModify")))
        return false;
    session->qelResSql()->AddParam(QStringLiteral("adviceid"), QString::number(*sheet),
                                   qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    TADOQuery q;
    if (sql.isEmpty() || !view->OpenSQL(sql, &q))
        return false;
    // No row clears the entrust text; the button gets the text only, with an empty code.
    view->m_entry->btnEntrust->InitValue(
        QString(), q.Eof() ? QString() : q.FieldByName(QStringLiteral("嘱托"))->AsString());
    return true;
}

int SgModifyOpenData(TfIhpDocView *view, const QString &sheetId, const QString &lineIds,
                     int mode)
{
    // The entry panel must exist before the header and the totals below are touched.
    view->ensureOrderEntry();
    TqelParam *session = GetQelParam();
    const std::optional<qint64> sheet = RowId(sheetId);
    const std::optional<QString> lines = CheckedIdList(lineIds);
    bool recalc = false;
    // Modes 3 and 4 may reprice; the question is asked once for all four grids.
    if ((mode == 3 || mode == 4) && session &&
        session->GetFlowParam(qel::params::kFlowRepriceOnChange, 0) == 1) {
        TAppPara *para = GetAppPara();
        recalc = para && para->qelMessageBox(QStringLiteral("是否重算处方金额？"),
                                             MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    const QString both = view->m_sWstDwhid + u',' + view->m_sCstDwhid;
    const struct {
        const char *key;
        TkivInputGrid *grid;
        QList<QPair<QString, QString>> params;
    } loads[] = {
        {"wst",
         view->sgWST(),
         {{QStringLiteral("Type"), QStringLiteral("0")},
          {QStringLiteral("adviceType"), QStringLiteral("1")},
          {QStringLiteral("dwhid"), view->m_sWstDwhid}}},
        {"cst",
         view->sgCst(),
         {{QStringLiteral("Type"), QStringLiteral("0")},
          {QStringLiteral("adviceType"), QStringLiteral("0")},
          {QStringLiteral("dwhid"), view->m_sCstDwhid}}},
        {"all", view->sgAll(), {{QStringLiteral("Type"), QStringLiteral("1")}}},
        {"newadvice", view->sgNewAdvice(), {{QStringLiteral("dwhid"), both}}},
    };
    // Each template loads its own grid; one that fails leaves its grid as it was and the others
    // still load.
    for (const auto &l : loads) {
        if (!session || !sheet ||
            !session->setSqlAppCode(QString::fromUtf8(l.key), QStringLiteral("adviceModify")))
            continue; // a template that cannot be loaded skips its grid
        TResSql *res = session->qelResSql();
        // Mode 4 with a valid id list loads only the chosen detail lines; otherwise the whole
        // sheet loads.
        if (mode == 4 && lines)
            res->AddParam(QStringLiteral("advicedetailid"), *lines, qelStrQuoted);
        else
            res->AddParam(QStringLiteral("adviceid"), QString::number(*sheet), qelStrQuoted);
        for (const auto &[name, value] : l.params)
            res->AddParam(name, value, qelStrQuoted);
        // Yes to the question: the templates price the lines as of today.
        if (TDM *dm = GetDM())
            dm->SetMorePriceAndPatienttype(view->cePatienttype->currentData().toString(), false,
                                           recalc);
        // The pricing setting above is applied before each getsql, so every template prices with
        // the same patient type and answer.
        const QString sql = res->getsql();
        if (sql.isEmpty() || !l.grid->OpenData(sql))
            continue;
        // The header first: merging the herbal groups below fills their doses from it.
        const bool header = l.grid == view->sgCst() && sheetHeaderFromLines(view);
        // Drug lines (not type "1", not entrust) get the view's current warehouse as executing
        // department, herbal or western by recipe type.
        for (int r = 1; r < l.grid->GetUseRowCount(); ++r) {
            if (!RowHasItem(l.grid, r) || sheetCell(l.grid, "类型", r) == QLatin1String("1") ||
                sheetCell(l.grid, "嘱托id", r) == QLatin1String("9"))
                continue;
            const bool herbal = sheetCell(l.grid, "处方类型code", r) == QLatin1String("0");
            l.grid->SetValue(QStringLiteral("执行科室ID"),
                             herbal ? view->m_sCstDwhid : view->m_sWstDwhid, r);
            l.grid->SetValue(QStringLiteral("执行科室"),
                             herbal ? view->m_sCstDwhName : view->m_sWstDwhName, r);
        }
        // Group marks are redrawn after loading; the second argument is true only for the herbal
        // grid.
        RemarkOrderGroups(l.grid, l.grid == view->sgCst());
        // The header read from the lines is written back onto the herbal lines after the groups
        // are merged.
        if (header)
            view->m_entry->applyZyHeader(-1);
    }
    // The entrust text is loaded after the grids; its failure does not stop the load.
    if (sheet)
        GetZT(view, QString::number(*sheet));
    if (view->m_entry)
        view->m_entry->sumWholeSGFee();
    // The page to show: sgNewAdvice in layout 0, else the first split grid with item lines,
    // western first.
    if (view->m_iMZTocalculateType == 0)
        return TfIhpDocView::pgNewAdvice;
    if (ItemRowCount(view->sgWST()) > 0)
        return TfIhpDocView::pgWst;
    if (ItemRowCount(view->sgCst()) > 0)
        return TfIhpDocView::pgCst;
    if (ItemRowCount(view->sgAll()) > 0)
        return TfIhpDocView::pgAll;
    return TfIhpDocView::pgWst;
}

// Mode 2 opens the stored sheet for editing; any other mode loads it as a copy, mode 4 only the
// listed lines. Every false return comes before the grids are cleared.
bool CalAdvice(TfIhpDocView *view, int mode, const QString &sheetId, const QString &lineIds)
{
    const std::optional<qint64> sheet = RowId(sheetId);
    if (!sheet) {
        view->ShowHintMessage(QStringLiteral("请先选择医嘱单"));
        return false;
    }
    const QString id = QString::number(*sheet);
    // Only editing is refused for a locked sheet; copying a locked sheet is allowed.
    if (mode == 2 && SheetLockedStateCount(view, id) > 0) {
        view->ShowHintMessage(QStringLiteral("该医嘱单已提交,无法再修改"));
        return false;
    }
    if (mode == 4 && !CheckedIdList(lineIds)) {
        view->ShowHintMessage(QStringLiteral("请选择要调用的医嘱单"));
        return false;
    }
    // The grids are emptied for the sheet: lines typed and not saved are asked about first.
    if (!AskSaveChanges(view, false))
        return false;
    QString ts;
    // The version read here becomes m_sTS and is checked again when the edit is saved.
    if (ReadSheetVersion(view, id, &ts) != SheetVersionRead::Found)
        return false;
    // Only editing switches to the sheet's patient; a copy stays with the current one.
    if (mode == 2 && !sheetTakePatient(view, *sheet))
        return false;
    view->SGClear();
    view->m_iOpt = mode;
    view->m_sAdviceID = id;
    view->m_sTS = ts;
    // Editing loads with mode -1, so the reprice question is asked only for copies.
    const int page = SgModifyOpenData(view, id, lineIds, mode == 2 ? -1 : mode);
    if (mode != 2) {
        // A copy is a new sheet: every line, entrust lines too, gets a new id and starts now.
        const QString now = GetQelParam() ? GetQelParam()->getSrcDateTime(false, true) : QString();
        // Rows with an item or a name qualify, so entrust lines are reset too; the empty id makes
        // SheetWriteStatements draw a new one.
        for (TkivInputGrid *g : {view->sgWST(), view->sgCst(), view->sgAll(), view->sgNewAdvice()})
            for (int r = 1; r < g->GetUseRowCount(); ++r)
                if (RowHasItem(g, r) || !sheetCell(g, "名称", r).isEmpty()) {
                    g->SetValue(QStringLiteral("开始时间"), now, r);
                    g->SetValue(QStringLiteral("id"), QString(), r);
                }
    }
    // The sheet as loaded is the grids' starting point: only what the user changes next is
    // asked about.
    sheetMarkUnmodified(view);
    view->showPage(page);
    return true;
}

// ---- insurance pre-check ----

namespace
{

bool sheetPreCheckOn()
{
    // Off when there is no session.
    TqelParam *s = GetQelParam();
    return s && s->GetFlowParam(qel::params::kFlowInsuranceCheck, 0) == 1;
}

// Compact JSON to connector 3000; the connector layer turns it into the ANSI code page.
bool sheetCallInsurer(TfIhpDocView *view, int operation, const QJsonObject &o)
{
    int found = -1;
    // found 0 means the connector was found; anything else is reported as a missing interface.
    TConnector *c = TConnectorList::GetInstance()->GetConnector(QStringLiteral("3000"), found);
    if (!c || found != 0) {
        view->ShowHintMessage(QStringLiteral("【保险接口】未找到保险接口dll！"));
        return false;
    }
    // The connector's 类型 value is passed to OpenDll, 1 when it is no number.
    if (!c->OpenDll(StrToIntDef(c->GetValue(QStringLiteral("类型")), 1)))
        return false;
    // Success is any result above 0 from the connector call.
    return c->Connectors(operation,
                         QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))) > 0;
}

} // namespace

bool PreCheckDoctor(TfIhpDocView *view)
{
    // When the check is off, or doctor, department or patient is missing, it is skipped and counts
    // as passed.
    if (!sheetPreCheckOn() || view->m_DocId.trimmed().isEmpty() ||
        view->m_Deptid.trimmed().isEmpty() || view->m_sPatientID.trimmed().isEmpty())
        return true;
    return sheetCallInsurer(view, 6001,
                            QJsonObject{{QStringLiteral("deptid"), view->m_Deptid},
                                        {QStringLiteral("docid"), view->m_DocId},
                                        {QStringLiteral("patientid"), view->m_sPatientID}});
}

bool PreCheckAdvice(TfIhpDocView *view, const QString &sheetId)
{
    const std::optional<qint64> stay = RowId(view->m_sInid);
    if (!sheetPreCheckOn() || !stay)
        return true;
    int found = -1;
    // The connector is looked up before the stay is read, so a missing interface is reported
    // first.
    if (!TConnectorList::GetInstance()->GetConnector(QStringLiteral("3000"), found) ||
        found != 0) {
        view->ShowHintMessage(QStringLiteral("【保险接口】未找到保险接口dll！"));
        return false;
    }
    TADOQuery q;
    if (!view->OpenSQL(QStringLiteral("select dbo.f_getDateCode('yyyymmdd',indate) indate,zyzd "
                                      "from T_Ihp_Inhospital where id=") +
                           QString::number(*stay),
                       &q) ||
        q.Eof())
        return false;
    const QString diagnosis = q.FieldByName(QStringLiteral("zyzd"))->AsString().trimmed();
    // The insurer needs the admission diagnosis; an empty one stops the save.
    if (diagnosis.isEmpty()) {
        view->ShowHintMessage(QStringLiteral("【保险接口】诊断不能为空！"));
        return false;
    }
    // Use days come from the herbal dose box, "1" when it is absent or no number; 7 doses give
    // "7".
    QString days = QStringLiteral("1");
    if (view->m_entry)
        if (auto *doses = qobject_cast<QLineEdit *>(view->m_entry->edtZyFs)) {
            bool ok = false;
            const double n = doses->text().trimmed().toDouble(&ok);
            if (ok)
                days = QString::number(n);
        }
    QJsonArray details;
    // Only sgNewAdvice is read: in the split layout SaveSheet has merged the grids into it before
    // this runs.
    TkivInputGrid *g = view->sgNewAdvice();
    for (int r = 1; r < g->GetUseRowCount(); ++r) {
        const QString item = sheetCell(g, "itemid", r);
        if (item.isEmpty() || item == QLatin1String("0"))
            continue;
        const QString kind = sheetTextOr(sheetCell(g, "类型", r), "0");
        // Type "1" items always count one day.
        const QString rowDays = kind == QLatin1String("1") ? QStringLiteral("1") : days;
        details.append(QJsonObject{
            {QStringLiteral("itemid"), item},
            {QStringLiteral("recipeno"), sheetId},
            {QStringLiteral("price"), sheetTextOr(sheetCell(g, "单价", r), "0")},
            {QStringLiteral("number"), sheetTextOr(sheetCell(g, "数量", r), "0")},
            {QStringLiteral("unitname"), sheetCell(g, "单位", r)},
            {QStringLiteral("amount"), sheetTextOr(sheetCell(g, "金额", r), "0")},
            {QStringLiteral("useDays"), rowDays},
            {QStringLiteral("dosage"), sheetCell(g, "剂量", r)},
            {QStringLiteral("dosageunit"), sheetCell(g, "剂量单位code", r)},
            {QStringLiteral("qt"), sheetTextOr(sheetCell(g, "数量", r), "0")},
            {QStringLiteral("unit"), sheetCell(g, "单位code", r)},
            {QStringLiteral("doseDay"), rowDays},
            {QStringLiteral("usage"), sheetCell(g, "用法code", r)},
            {QStringLiteral("frequencyid"), sheetCell(g, "频次ID", r)},
            {QStringLiteral("type"), kind}});
    }
    const QJsonObject o{
        {QStringLiteral("regid"), QString::number(*stay)},
        {QStringLiteral("deptid"), view->m_Deptid},
        {QStringLiteral("visittype"), QStringLiteral("2")},
        {QStringLiteral("indate"), q.FieldByName(QStringLiteral("indate"))->AsString().trimmed()},
        {QStringLiteral("patientid"), view->m_sPatientID},
        {QStringLiteral("adviceno"), sheetId},
        {QStringLiteral("docid"), view->m_DocId},
        {QStringLiteral("diagnoses"),
         QJsonArray{QJsonObject{{QStringLiteral("code"), QString()},
                                {QStringLiteral("desc"), diagnosis}}}},
        {QStringLiteral("advicedetails"), details}};
    // The advice number sent is the sheet id, which for a new sheet is drawn already.
    return sheetCallInsurer(view, 6002, o);
}

bool SaveAdviceSheet(TfIhpDocView *view)
{
    TqelParam *session = GetQelParam();
    TAppPara *para = GetAppPara();
    if (!session || !para)
        return false;
    // Only m_iOpt 2 edits a stored sheet; every other mode writes a new one, copies included.
    const bool modify = view->m_iOpt == 2;
    SheetWriteFacts f;
    f.mode = modify ? 2 : 1;
    if (modify) {
        const int locked = SheetLockedStateCount(view, view->m_sAdviceID);
        // A negative count means the sheet could not be read; a positive one is reported with its
        // count.
        if (locked != 0) {
            view->ShowHintMessage(locked < 0 ? QStringLiteral("该医嘱单无法读取")
                                             : QStringLiteral("该医嘱单已经有") +
                                                   QString::number(locked) +
                                                   QStringLiteral("组校对或者抄送执行过,无法再修改"),
                                  true);
            return false;
        }
        // The accepted version goes into the update statement, so a sheet changed since loading is
        // refused there.
        if (!CheckSheetVersion(view, view->m_sAdviceID, view->m_sTS, &f.acceptedTs))
            return false;
        f.sheetId = view->m_sAdviceID;
        // The log names the sheet by its number, as the new sheet's does.
        TADOQuery number;
        // The stored number is read only to name the sheet in the log, as a new sheet's generated
        // number does.
        if (!view->OpenSQL(QStringLiteral("select code from T_Ihp_Advice where id = ") +
                               QString::number(RowId(f.sheetId).value_or(0)),
                           &number))
            return false;
        f.code = number.Eof() ? QString() : number.FieldByName(QStringLiteral("code"))->AsString();
    } else {
        // A new sheet's id is drawn before any check, so a refused save still draws a key.
        f.sheetId = QString::number(para->GetKeyID());
    }
    // The insurer pre-check runs before the lines are read and may stop the save.
    if (!PreCheckAdvice(view, f.sheetId))
        return false;
    const QList<EntryLine> lines = EntryGridLines(view->sgNewAdvice());
    // With no detail lines the name cell of row 1 is marked.
    if (lines.isEmpty()) {
        view->ShowHintMessage(QStringLiteral("未检测到处方明细，请选择药品项目"), true);
        const int col = view->sgNewAdvice()->GetFieldCol(QStringLiteral("名称"));
        if (col >= 0)
            view->sgNewAdvice()->SetError(true, QStringLiteral("请选择药品项目"), col, 1);
        return false;
    }
    if (!modify) {
        // A number is generated only for a new sheet and only once lines exist.
        f.code = session->genListCode(QString::number(ids::kDoctorMenu), false);
        if (f.code.isEmpty()) {
            view->ShowHintMessage(QStringLiteral("生成单号错误"), true);
            return false;
        }
    }
    f.now = session->getSrcDateTime(false, true);
    f.patientId = view->m_sPatientID;
    f.babyId = view->cbBaby->currentData().toString();
    f.inid = view->m_sInid;
    f.docId = view->m_DocId;
    f.deptId = view->m_Deptid;
    f.opterId = session->m_opterID;
    if (view->m_entry && view->m_entry->btnEntrust)
        f.memo = view->m_entry->btnEntrust->text().trimmed();
    // memo2 is written only when the reason box is shown.
    f.withMemo2 = view->bteReason && view->bteReason->isVisible();
    f.memo2 = view->bteReason ? view->bteReason->text() : QString();
    f.wstDwh = view->m_sWstDwhid;
    f.cstDwh = view->m_sCstDwhid;
    const QList<TkivInputGrid *> sources =
        view->m_iMZTocalculateType == 0
            ? QList<TkivInputGrid *>{view->sgNewAdvice()}
            : QList<TkivInputGrid *>{view->sgWST(), view->sgCst(), view->sgAll()};
    // Upload fields are gathered from every source grid; a name already present in any letter case
    // is not added twice.
    for (TkivInputGrid *g : sources)
        for (const QString &field : GridUploadFields(g))
            if (!f.uploadFields.contains(field, Qt::CaseInsensitive))
                f.uploadFields << field;
    f.herbalDept = view->m_sCstDwhid;
    // Without the period box the herbal kind keeps the facts' default.
    if (view->m_entry && view->m_entry->rcstsflag)
        f.herbalKind = QString::number(view->m_entry->rcstsflag->currentIndex() == 1 ? 1 : 0);

    SheetWriteKeys keys;
    // New keys come from the app parameter object and entrust codes from the database, one lookup
    // per text not yet seen in this save.
    keys.newKey = [para] { return para->GetKeyID(); };
    keys.entrustCode = [view](const QString &t, const QString &lineCode) {
        return sheetEntrustCode(view, t, lineCode);
    };
    TADOQuery codes;
    if (!view->OpenSQL(QStringLiteral("select isnull(max(convert(int,code)),0) code from "
                                      "t_bas_code_detail where classid = 1104 "),
                       &codes))
        return false;
    // The highest numeric code of class 1104, 0 when the class is empty; new texts count up from
    // here.
    keys.lastEntrustCode = codes.Eof() ? 0 : codes.FieldByName(QStringLiteral("code"))->AsLargeInt();

    // Submits only when the save-and-submit action is enabled and checked; 0 tells
    // SheetWriteStatements not to submit.
    const bool submit = view->act_Inp_SaveAndSub && view->act_Inp_SaveAndSub->isEnabled() &&
                        view->act_Inp_SaveAndSub->isChecked();
    QStringList ids;
    QString error;
    const QStringList sqls =
        SheetWriteStatements(f, lines, keys, submit ? para->GetKeyID() : 0, &ids, &error);
    if (sqls.isEmpty()) {
        view->ShowHintMessage(error, true);
        return false;
    }
    TStringList list;
    for (const QString &s : sqls)
        list.Add(s);
    // Every statement runs in one TransSQL call; a failure leaves the view's mode and sheet as
    // they were.
    if (!view->TransSQL(list))
        return false;
    // Set only after the write, so a new sheet becomes the current sheet only on success.
    view->m_sAdviceID = f.sheetId;
    view->SetLogByDB((modify ? QStringLiteral("修改 处方单：") : QStringLiteral("增加 处方单：")) +
                         f.code,
                     f.sheetId);
    view->ShowHintMessage(modify ? QStringLiteral("处方修改保存成功")
                                 : view->m_sPatName + QStringLiteral(" 新增处方单保存成功"));
    // The version is re-read so a later edit-save is checked against the version just written; its
    // result is not checked.
    ReadSheetVersion(view, f.sheetId, &view->m_sTS);
    return true;
}

bool SaveSheet(TfIhpDocView *view)
{
    // Also reached from the questions before closing or starting a new sheet.
    if (!view->TypedNumbersStored())
        return false;
    view->ensureOrderEntry();
    // ChkBeforeSave returns true when the save must stop.
    if (ChkBeforeSave(view))
        return false;
    // Habits are kept even when the write below fails: they are the doctor's, not the sheet's.
    if (view->m_iMZTocalculateType != 0) {
        for (TkivInputGrid *g : {view->sgWST(), view->sgCst(), view->sgAll()})
            RememberDoctorUsage(view, g);
        // The merge fills sgNewAdvice, which SaveAdviceSheet and the insurer check then read.
        MergeEntryGrids(view);
    } else {
        RememberDoctorUsage(view, view->sgNewAdvice());
    }
    if (!SaveAdviceSheet(view))
        return false; // grids, mode and sheet stay for a retry; nothing is announced
    // After a save the sheet is open for editing, so a second save updates it instead of inserting
    // again.
    view->m_iOpt = 2;
    sheetMarkUnmodified(view);
    const QString sheet = view->m_sAdviceID;
    // With the parameter at "0" the view is reset for a new sheet; otherwise the saved sheet stays
    // open in edit mode.
    if (sheetSysParam(qel::params::kSysKeepSheetAfterSave, "0") == QLatin1String("0")) {
        view->SGClear();
        view->m_iOpt = 1;
        view->m_sAdviceID.clear();
        view->m_sTS.clear();
        view->showPage(view->m_iMZTocalculateType == 0 ? TfIhpDocView::pgNewAdvice
                                                       : TfIhpDocView::pgWst);
    }
    // The broadcast carries the sheet id, taken before the reset clears it.
    if (TqelParam *session = GetQelParam())
        session->SendTCPMess(IhpBroadcastKey(), QStringLiteral("80601000_") + sheet, true);
    return true;
}

bool AskSaveChanges(TfIhpDocView *view, bool exit)
{
    // Returns true when the caller may go on: no changes, a No answer, or a successful save; only
    // a failed save returns false.
    if (!view->isSGModified())
        return true;
    TAppPara *para = GetAppPara();
    // Without an app parameter object the answer counts as No, so the caller goes on without
    // saving.
    const int answer =
        para ? para->qelMessageBox(QStringLiteral("是否先保存病人【") + view->m_sPatName +
                                       QStringLiteral("】该医嘱单") +
                                       (exit ? QStringLiteral("再退出？") : QString()),
                                   MB_YESNO | MB_ICONQUESTION)
             : IDNO;
    if (answer != IDYES)
        return true;
    if (!SaveSheet(view))
        return false;
    // The grids are cleared after a save here even when the keep-after-save parameter left them.
    view->SGClear();
    return true;
}

bool StartNewSheet(TfIhpDocView *view)
{
    if (!AskSaveChanges(view, false))
        return false;
    // Mode, sheet and version are reset together, so the next save inserts a new sheet.
    view->resetFirstTime();
    view->m_iOpt = 1;
    view->m_sAdviceID.clear();
    view->m_sTS.clear();
    view->SGClear();
    view->showPage(view->m_iMZTocalculateType == 0 ? TfIhpDocView::pgNewAdvice
                                                   : TfIhpDocView::pgWst);
    return true;
}

void BindSheetSave(TfIhpDocView *view)
{
    view->act_Save->OnExecute = [view](QObject *) {
        // The save runs only when the lock reports it is not skipped.
        TQelFormEx::TEventLock lock(view->QelFormEx1, view->act_Save);
        if (!lock.Skipped())
            SaveSheet(view);
    };
    // Closing asks with the exit wording; a failed save keeps the window open.
    view->OnCloseQuery = [view](TQelForm *) { return AskSaveChanges(view, true); };
    view->act_New->OnExecute = [view](QObject *) {
        // The doctor pre-check runs only after a new sheet has started.
        if (StartNewSheet(view))
            PreCheckDoctor(view); // the insurer only sees the context; its answer is not used
    };
}

// ---- nurse station entries ----

bool NurNewAdvice(TfIhpDocView *view, const QString &inid, const QString &name)
{
    // The stay's patient is read and chosen; false when the stay is unknown or ChooseStay keeps
    // another patient.
    const std::optional<qint64> stay = RowId(inid);
    if (!stay)
        return false;
    TADOQuery q;
    if (!view->OpenSQL(QStringLiteral("select patientid from T_Ihp_Inhospital where id = ") +
                           QString::number(*stay),
                       &q) ||
        q.Eof())
        return false;
    view->ChooseStay(QString::number(*stay), q.FieldByName(QStringLiteral("patientid"))->AsString(),
                     name);
    if (view->m_sInid != QString::number(*stay))
        return false;
    view->ShowStayInSearch();
    return true;
}

bool NurUptAdvice(TfIhpDocView *view, int mode, const QString &sheetId)
{
    // Like CalAdvice's edit path without the lock check or the question about unsaved lines; the
    // given mode becomes m_iOpt and the sheet loads with mode -1.
    const std::optional<qint64> id = RowId(sheetId);
    if (!id) {
        view->ShowHintMessage(QStringLiteral("请先选择要修改的医嘱单"));
        return false;
    }
    QString ts;
    if (ReadSheetVersion(view, QString::number(*id), &ts) != SheetVersionRead::Found ||
        !sheetTakePatient(view, *id))
        return false;
    view->SGClear();
    view->m_iOpt = mode;
    view->m_sAdviceID = QString::number(*id);
    view->m_sTS = ts;
    const int page = SgModifyOpenData(view, view->m_sAdviceID, QString(), -1);
    sheetMarkUnmodified(view);
    view->showPage(page);
    return true;
}

namespace
{

// A doctor view that nurse dialogs drive through named fields: setting a field runs its action and
// stores "1" or "0" to be read back.
class TfIhpDocViewNurseEntry : public TfIhpDocView, public IIhpDialogFields
{
public:
    explicit TfIhpDocViewNurseEntry(QWidget *owner) : TfIhpDocView(owner) {}
    QString DialogValue(const QString &field) const override
    {
        const auto it = m_answers.constFind(field);
        return it == m_answers.constEnd() ? QString() : *it;
    }
    void SetDialogValue(const QString &field, const QString &value) override
    {
        bool ok = false;
        // nurUptAdvice opens the sheet id in value for editing; nurNewAdvice takes the stay id and
        // the name separated by a tab.
        if (field == QLatin1String("nurUptAdvice"))
            ok = NurUptAdvice(this, 2, value);
        else if (field == QLatin1String("nurNewAdvice"))
            ok = NurNewAdvice(this, value.section(u'\t', 0, 0), value.section(u'\t', 1));
        else
            return;
        // Unknown fields returned above without storing, so DialogValue gives an empty string for
        // them.
        m_answers.insert(field, ok ? QStringLiteral("1") : QStringLiteral("0"));
    }

private:
    // The last answer per field, "1" or "0".
    QMap<QString, QString> m_answers;
};

} // namespace

void RegisterDoctorSheetDialog()
{
    // Dialogs lent under this name are built as the nurse-entry view.
    qel::module::SetLentDialog(QStringLiteral("TfIhpDocView"),
                               [](QWidget *owner) { return new TfIhpDocViewNurseEntry(owner); });
}

} // namespace qel::inpatient
