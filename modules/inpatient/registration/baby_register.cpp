/*
 * Builds the newborn registration form for a stay: a read-only summary grid, a parity choice and
 * an editable grid of babies, which it validates and saves. initFM loads the summary and the
 * stay's stored babies in SeqNO order and pads the grid to four rows. CheckRows marks missing
 * names and sexes and future birthdays. act_SaveExecute then rebuilds all of the stay's babies as
 * one statement list run through TransSQL. lastUsedRow bounds both the check and the save. The sex
 * lookup copies its code into the sex column as a row is picked, and the row menu opens over the
 * grid's viewport through eventFilter.
 */
#include "modules/inpatient/registration/baby_register.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/skin/display_grid.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/stay_summary.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/string_list.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

using namespace qel::inpatient;

namespace
{
// Item texts for cbeParity; item i stores i + 1 as its data, which is the value Parity holds and
// the save writes.
const char *const kParities[] = {"第一胎", "第二胎", "第三胎", "第四胎", "第五胎",
                                 "第六胎", "第七胎", "第八胎", "第九胎", "第十胎"};

// A birthday as typed; now when it cannot be read.
QDateTime babyBirthday(const QString &text)
{
    // Three formats are tried, longest first: with seconds, then without seconds, then a bare date
    // at midnight. A text with hours and minutes but no seconds fails the first and is read by the
    // second.
    QDateTime t = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid())
        t = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!t.isValid())
        t = QDateTime(QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd")), QTime());
    // Unreadable text, empty text included, becomes the current time, which the save then stores
    // as the birthday.
    return t.isValid() ? t : NowQ();
}
} // namespace

TfBabyRegister::TfBabyRegister(QWidget *parent) : TfIhpBase(parent)
{
    setObjectName(QStringLiteral("fBabyRegister"));
    setWindowTitle(QStringLiteral("婴儿登记"));
    auto *layout = new QVBoxLayout(pnlClient);
    DG = new TQelDisplayGrid(pnlClient);
    DG->setObjectName(QStringLiteral("DG"));
    DG->setqeliCols(3);
    DG->setqeliHideCount(9);
    DG->setQelValueFontColor(clBlue);
    DG->setMinimumHeight(100);
    layout->addWidget(DG);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("胎次:"), pnlClient));
    cbeParity = new QComboBox(pnlClient);
    cbeParity->setObjectName(QStringLiteral("cbeParity"));
    // Ten items, one for each entry of kParities, with data "1" to "10".
    for (int i = 0; i < 10; ++i)
        cbeParity->addItem(QString::fromUtf8(kParities[i]), QString::number(i + 1));
    row->addWidget(cbeParity);
    row->addStretch(1);
    layout->addLayout(row);
    SG = new TkivInputGrid(pnlClient);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelEdit(true);
    layout->addWidget(SG, 1);
    pmRow = new QMenu(this);
    pmRow->setObjectName(QStringLiteral("pmRow"));
    connect(pmRow->addAction(QStringLiteral("增加一行")), &QAction::triggered, this,
            [this] { N1Click(); });
    connect(pmRow->addAction(QStringLiteral("删除一行")), &QAction::triggered, this,
            [this] { N2Click(); });
    // Only sexname and birthday get their own editors, a search lookup and a date-time editor;
    // every other column keeps the grid's default.
    SG->OnQelInputType = [this](QObject *, TInputType &it, int col, int) {
        const QString f = SG->GetFieldName(col);
        if (f == QLatin1String("sexname"))
            it = itSearch;
        else if (f == QLatin1String("birthday"))
            it = itDateTime;
    };
    // The lookup's SQL lists the active codes of class 13, with code as sex and name as sexname,
    // the field names OnQelEditChange reads back.
    SG->OnQelDropDownOpenData = [this](QObject *, QWidget *editor, int col, int) {
        auto *lookup = qobject_cast<TkivButtonedEdit *>(editor);
        if (!lookup || SG->GetFieldName(col) != QLatin1String("sexname"))
            return;
        lookup->QelShowTitle = false;
        lookup->QelHideColCount = 1;
        lookup->DataSet()->setSQL(QStringLiteral(
            "select code sex,name sexname from t_bas_code_detail where classid=13 and state = 0"));
    };
    // A pick in the sexname editor copies the row's sex code into the sex column of the current
    // row. An empty code leaves the stored one, so CheckRows tests sex rather than the shown name.
    SG->OnQelEditChange = [this](QObject *, QWidget *editor) {
        auto *lookup = qobject_cast<TkivButtonedEdit *>(editor);
        if (!lookup || SG->GetFieldName(SG->Col()) != QLatin1String("sexname"))
            return;
        const QString sex = lookup->getFieldByName(QStringLiteral("sex"), QString());
        if (!sex.isEmpty())
            SG->SetValue(QStringLiteral("sex"), sex, SG->Row());
    };
    // The filter lets eventFilter pop up pmRow on a right-click over the cells.
    SG->viewport()->installEventFilter(this);
    SG->Loaded();
    ac_ShowCol->OnExecute = [this](QObject *) { ac_ShowColExecute(); };
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    // Reload does nothing on this form.
    ac_Reload->OnExecute = [](QObject *) {};
    FormCreate();
}

bool TfBabyRegister::initFM(int iOpt, const QString &sInid, int iPrivilegeID)
{
    // The base init runs before the id check, so it also runs for a value RowId rejects.
    TfIhpBase::initFm(iOpt, sInid, iPrivilegeID);
    m_sInid = sInid.trimmed();
    const auto id = RowId(m_sInid);
    if (!id)
        return false;
    TADOQuery q;
    if (!LoadStaySummary(this, DG, *id, q))
        return false;
    SG->OpenDict(GetDataDictSQL(m_sAppName, true));
    // SeqNO order gives back the row order of the last save, because the save writes each baby's
    // grid row number as SeqNO.
    SG->OpenData(QStringLiteral("select b.id,b.sex,b.name,b.birthday,b.weight,b.height,s.name "
                                "sexname,b.memo,b.Parity from t_ihp_baby b left join (select "
                                "code,name from t_bas_code_detail where classid = 13) s on "
                                "s.code = b.sex where b.inid = ") +
                     QString::number(*id) + QStringLiteral(" order by b.SeqNO"),
                 true);
    // At least four rows, so a stay with fewer babies still has empty rows to type into.
    if (SG->RowCount() < 4)
        SG->setRowCount(4);
    // Parity is written the same for every baby, so the first data row's value chooses the item. A
    // missing value reads as "1", and a value with no matching item falls back to the first item.
    const int parity = cbeParity->findData(
        SG->GetValue(QStringLiteral("Parity"), QStringLiteral("1"), 1).trimmed());
    cbeParity->setCurrentIndex(parity >= 0 ? parity : 0);
    return true;
}

int TfBabyRegister::lastUsedRow() const
{
    // The highest non-empty row at or below the fixed rows, or 0 when every data row is empty;
    // callers treat 0 as no babies.
    int last = 0;
    for (int r = SG->FixedRows(); r < SG->RowCount(); ++r)
        if (!SG->IsEmptyRow(r))
            last = r;
    return last;
}

bool TfBabyRegister::CheckRows()
{
    // Marks from an earlier check are cleared first, so only this pass decides the result.
    SG->ClearError();
    const QDateTime now = NowQ();
    const int last = lastUsedRow();
    // Empty rows between used ones are skipped, and rows after the last used one are never
    // checked.
    for (int r = SG->FixedRows(); r <= last; ++r) {
        if (SG->IsEmptyRow(r))
            continue;
        if (SG->GetValue(QStringLiteral("name"), QString(), r).trimmed().isEmpty())
            SG->SetError(true, QStringLiteral("姓名不能为空"),
                         SG->GetFieldCol(QStringLiteral("name")), r);
        if (babyBirthday(SG->GetValue(QStringLiteral("birthday"), QString(), r)) > now)
            SG->SetError(true, QStringLiteral("时间不能晚于现在"),
                         SG->GetFieldCol(QStringLiteral("birthday")), r);
        // Sex is tested in its code column, but the error goes on sexname, the cell where it is
        // picked.
        if (SG->GetValue(QStringLiteral("sex"), QString(), r).trimmed().isEmpty())
            SG->SetError(true, QStringLiteral("性别不能为空"),
                         SG->GetFieldCol(QStringLiteral("sexname")), r);
    }
    // With no used row at all, the no-baby error is put on the name cell of row 1.
    if (last == 0)
        SG->SetError(true, QStringLiteral("没有找到婴儿信息，无法保存"),
                     SG->GetFieldCol(QStringLiteral("name")), 1);
    // The result comes from scanning for any marked cell, not from the tests above, and the scan
    // stops at the first mark.
    bool marked = false;
    for (int r = 1; r < SG->RowCount() && !marked; ++r)
        for (int c = 0; c < SG->ColCount() && !marked; ++c) {
            QString hint;
            marked = SG->isErrorCell(c, r, hint);
        }
    if (marked)
        ShowFormErrors(QString());
    return !marked;
}

void TfBabyRegister::act_SaveExecute()
{
    if (!act_Save->isEnabled())
        return;
    // When the lock reports Skipped, the save returns without doing anything.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return;
    const auto id = RowId(m_sInid);
    if (!id || !CheckRows())
        return;
    const QString inid = QString::number(*id);
    QString parity = cbeParity->currentData().toString();
    if (parity.isEmpty())
        parity = QStringLiteral("1");
    TAppPara *para = GetAppPara();
    QStringList kept, inserts;
    const int last = lastUsedRow();
    for (int r = SG->FixedRows(); r <= last; ++r) {
        const QString name = SG->GetValue(QStringLiteral("name"), QString(), r).trimmed();
        // Once CheckRows has passed, only an empty row can lack a name, so skipping by name leaves
        // out the empty rows.
        if (name.isEmpty())
            continue;
        // A row read from the database keeps its positive id and is listed in kept. A new row
        // takes a fresh key from GetKeyID, or 0 when there are no app parameters.
        const auto rowId = RowId(SG->GetValue(QStringLiteral("id"), QString(), r));
        const QString babyId = rowId && *rowId > 0 ? QString::number(*rowId)
                                                   : QString::number(para ? para->GetKeyID() : 0);
        if (rowId && *rowId > 0)
            kept << babyId;
        // The birthday is normalised to seconds, and an unreadable one is saved as the current
        // time.
        const QString birthday =
            babyBirthday(SG->GetValue(QStringLiteral("birthday"), QString(), r))
                .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        auto cell = [&](const char *f) {
            return SqlQuoted(SG->GetValue(QLatin1String(f), QString(), r).trimmed());
        };
        // SeqNO is the grid row r, so gaps left by empty rows stay in the numbering; babies on
        // rows 1 and 3 get SeqNO 1 and 3.
        inserts << QStringLiteral("insert into t_ihp_baby(id, inid, SeqNO, Parity, name, sex, "
                                  "birthday, weight, height, memo) values (") +
                       babyId + QStringLiteral(", ") + inid + QStringLiteral(", ") +
                       QString::number(r) + QStringLiteral(", ") + parity + QStringLiteral(", ") +
                       SqlQuoted(name) + QStringLiteral(", ") + cell("sex") + QStringLiteral(", ") +
                       SqlQuoted(birthday) + QStringLiteral(", ") + cell("weight") +
                       QStringLiteral(", ") + cell("height") + QStringLiteral(", ") + cell("memo") +
                       QLatin1Char(')');
    }
    // The order of statements matters: the guard sees the stored babies before the delete removes
    // them, and kept passes the surviving ids joined by commas.
    TStringList list;
    // The guard refuses when a baby the grid leaves out already has orders.
    list.Add(QStringLiteral("exec p_Ihp_BabyOrderGuard ") + inid + QStringLiteral(", ") +
             SqlQuoted(kept.join(QLatin1Char(','))));
    // Delete then insert replaces the stay's babies as a whole. Kept ids are inserted again
    // unchanged, so the Babyid of existing T_Ihp_Advice rows still finds its baby.
    list.Add(QStringLiteral("delete t_ihp_baby where inid =") + inid);
    for (const QString &s : inserts)
        list.Add(s);
    // A failed transaction leaves the form open and m_isOK unchanged.
    if (!TransSQL(list))
        return;
    m_isOK = true;
    ShowHintMessage(QStringLiteral("婴儿信息登记成功"), false, 1500);
    SetLogByDB(QStringLiteral(" 婴儿信息增加成功"), inid);
    setModalResult(1);
}

void TfBabyRegister::N1Click()
{
    // Acts only when the grid or an editor inside it has focus.
    if (!SG->hasFocus() && !SG->isAncestorOf(QApplication::focusWidget()))
        return;
    // The new row goes right after the last used row, and the grid grows by one row only when that
    // position is past the end. Otherwise an existing empty row is reused.
    const int at = lastUsedRow() + 1;
    if (at >= SG->RowCount())
        SG->setRowCount(at + 1);
    SG->setRow(at);
}

void TfBabyRegister::N2Click()
{
    const int row = SG->Row();
    if (row < SG->FixedRows())
        return;
    // A stored baby (positive id) is looked up in T_Ihp_Advice for this stay. Any order row
    // refuses the delete, and so does a failed query.
    const auto babyId = RowId(SG->GetValue(QStringLiteral("id"), QString(), row));
    const auto inid = RowId(m_sInid);
    if (babyId && *babyId > 0 && inid) {
        TADOQuery q;
        if (!OpenSQL(QStringLiteral("select Babyid from T_Ihp_Advice where inid= ") +
                         QString::number(*inid) + QStringLiteral(" and Babyid =") +
                         QString::number(*babyId),
                     &q))
            return;
        if (!q.Eof()) {
            ShowHintMessage(QStringLiteral("该婴儿已经有处方无法删除"), true, 1500);
            return;
        }
    }
    // With fewer than three rows, the grid is reset through ClearGrid(3) instead of losing a row.
    if (SG->RowCount() < 3) {
        SG->ClearGrid(3);
        return;
    }
    // Only the grid changes here; the database follows at the next save, under the order guard.
    SG->DeleteRow(row);
}

void TfBabyRegister::ac_ShowColExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_ShowCol);
    if (lock.Skipped())
        return;
    ShowDictShowSet(SG, m_sAppName, this);
}

bool TfBabyRegister::eventFilter(QObject *watched, QEvent *e)
{
    // The context-menu event on the viewport is consumed and pmRow is shown at the mouse position;
    // every other event goes to the base filter.
    if (watched == SG->viewport() && e->type() == QEvent::ContextMenu) {
        pmRow->popup(static_cast<QContextMenuEvent *>(e)->globalPos());
        return true;
    }
    return TfIhpBase::eventFilter(watched, e);
}
