/*
 * Edits one bed grade and the fee items it charges per day. initFm opens the grid's dictionary
 * once, then either clears the form for a new grade or loads the grade's name, remark and fee rows
 * through two resource statements. Grid edits recompute the row amount and the sum row, and keep
 * an empty row at the end. The picker button appends rows after the last item. act_SaveExecute
 * checks the name and the total, then builds a statement list in m_sqlList and runs it with
 * TransSQL. It then reads back the saved id, writes the log and, when continuing, resets for the
 * next entry.
 */
#include "modules/inpatient/registration/bed_level.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/app_para.h"
#include "core/sql/lookup_sql.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/ihp_fee_picker.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/format.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"

#include <QAction>
#include <QMouseEvent>

using namespace qel::inpatient;

namespace
{
// Builds a left-labelled edit with its caption, length limit and fixed geometry. Loaded() is
// called only after every property is set.
TkivLabeledEdit *gradeEdit(QWidget *parent, const char *name, const QString &caption, int maxLength,
                           const QRect &geometry)
{
    auto *e = new TkivLabeledEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setLabelPosition(lpLeft);
    e->setQelCaption(caption);
    e->setMaxLength(maxLength);
    e->setGeometry(geometry);
    e->Loaded();
    return e;
}

// Case-insensitive, so "Num" or "UPRICE" from the dictionary still counts as one of the two
// columns that drive a row's amount.
bool isAmountField(const QString &field)
{
    return field.compare(QLatin1String("num"), Qt::CaseInsensitive) == 0 ||
           field.compare(QLatin1String("uprice"), Qt::CaseInsensitive) == 0;
}
} // namespace

// Builds the name and remark edits, the call button and the fee grid with its add/delete context
// menu, then binds the grid hooks and the actions. FormCreate runs last, so it sees every control
// and handler already in place.
TfBedLevel::TfBedLevel(QWidget *parent, qint64 tag) : TfIhpBase(parent, tag)
{
    setObjectName(QStringLiteral("fBedLevel"));
    setWindowTitle(QStringLiteral("床位等级"));
    resize(640, 500);
    edtName =
        gradeEdit(pnlClient, "edtName", QStringLiteral("等级名称："), 10, QRect(80, 12, 200, 22));
    edtName->setQelNeeded(true);
    // The remark sits on the name's row.
    edtMemo =
        gradeEdit(pnlClient, "edtMemo", QStringLiteral("备注："), 20, QRect(340, 12, 200, 22));
    btnCall = new TkivBitBtn(pnlClient);
    btnCall->setObjectName(QStringLiteral("btnCall"));
    btnCall->setText(ac_Call->text());
    btnCall->setGeometry(550, 10, 70, 26);
    // The button runs the same ac_Call action as its shortcut, with the button as sender.
    connect(btnCall, &QPushButton::clicked, this, [this] { ac_Call->Execute(btnCall); });

    SG = new TkivInputGrid(pnlClient);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setGeometry(8, 44, 616, 330);
    SG->setQelEdit(true);
    SG->setQelRowSelect(false);
    SG->setQelSumVisible(true);
    // A chosen item brings its code, unit and price into the row.
    SG->setQelSetAllField(true);
    acAddRow = new QAction(QStringLiteral("增加行"), SG);
    acAddRow->setObjectName(QStringLiteral("acAddRow"));
    acDelRow = new QAction(QStringLiteral("删除行"), SG);
    acDelRow->setObjectName(QStringLiteral("acDelRow"));
    SG->addAction(acAddRow);
    SG->addAction(acDelRow);
    SG->setContextMenuPolicy(Qt::ActionsContextMenu);
    SG->Loaded();
    SG->viewport()->installEventFilter(this); // a click on the current cell opens its editor
    // Uses the same insert that openFeeRows uses to add the empty row after the data.
    connect(acAddRow, &QAction::triggered, this, [this] { SG->InsertRow(-2); });
    connect(acDelRow, &QAction::triggered, this, [this] {
        // Header rows and rows beyond the used count are never deleted. The sum row is recomputed
        // so the total drops the removed amount.
        if (SG->Row() >= SG->FixedRows() && SG->Row() < SG->GetUseRowCount()) {
            SG->DeleteRow(SG->Row());
            SG->SumValue(QStringLiteral("sumamt"));
        }
    });
    SG->OnQelEditEnter = [this](QObject *, QWidget *editor) { prepareLookup(editor); };
    SG->OnQelEditChange = [this](QObject *, QWidget *) { feeEdited(); };
    // A typed name that found no item may not be left behind.
    SG->OnQelChangeEditCell = [this](QObject *, int, int, bool &cancel) {
        TkivButtonedEdit *lookup = SG->ButtonedEdit();
        // The id is filled only when an item is picked from the list, because setQelSetAllField
        // copies the item's fields. Text typed in the name column without a pick therefore keeps
        // the editor open.
        if (lookup->isVisible() && SG->GetFieldName(SG->EditorCol()) == QLatin1String("name") &&
            !lookup->text().trimmed().isEmpty() &&
            SG->GetValue(QStringLiteral("id"), QString(), SG->EditorRow()).trimmed().isEmpty())
            cancel = true;
    };

    chkSeries->setVisible(true);
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    ac_Call->OnExecute = [this](QObject *) { ac_CallExecute(); };
    ac_Reload->OnExecute = [this](QObject *) { ReloadBoundRow(); };
    FormCreate();
}

bool TfBedLevel::eventFilter(QObject *watched, QEvent *e)
{
    // A click on the current cell selects nothing new, so its editor is placed here.
    if (watched == SG->viewport() && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        const QPoint at = static_cast<QMouseEvent *>(e)->position().toPoint();
        int col = -1, row = -1;
        // Only a release on the cell that is already current, while the grid has focus, re-places
        // the editor. The event is always passed on to the base class, so normal selection still
        // happens.
        if (SG->MouseToCell(at.x(), at.y(), col, row) && col == SG->Col() && row == SG->Row() &&
            SG->hasFocus())
            SG->SetCellFocus(col, row);
    }
    return TfIhpBase::eventFilter(watched, e);
}

// The dictionary is opened only if it is not loaded yet, so continuous modify does not reload it
// for each grade. Option 2 edits; any other option adds.
bool TfBedLevel::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    // Every opener refreshes after the dialog closes.
    m_isOK = true;
    if (!SG->IsDictLoaded() &&
        !SG->OpenDict(GetDataDictSQL(QStringLiteral("T_Ihp_BadLevelView_SG"), true)))
        return false;
    m_sqlList->Clear();
    if (iOpt == 2)
        return initModify(sValue);
    initAdd();
    return true;
}

// An empty m_sGradeId marks the add case for the rest of the form. The sum is recomputed so the
// cleared grid's sum row shows zero.
void TfBedLevel::initAdd()
{
    SetCaptionMark(QStringLiteral("【增加】"));
    m_sGradeId.clear();
    edtName->clear();
    edtMemo->clear();
    SG->ClearGrid(2);
    SG->SumValue(QStringLiteral("sumamt"));
}

// Fails when the id does not parse, when either resource code cannot be set, or when the grade row
// is not found. In those cases the caller does not show the dialog for a grade that has vanished.
// The fee rows replace the grid's contents (append false).
bool TfBedLevel::initModify(const QString &sId)
{
    SetCaptionMark(QStringLiteral("【修改】"));
    const std::optional<qint64> id = RowId(sId);
    TqelParam *session = GetQelParam();
    TDM *dm = GetDM();
    if (!id || !dm ||
        !session->setSqlAppCode(QStringLiteral("grade"), QStringLiteral("T_Ihp_BadLevelView_SG1")))
        return false;
    m_sGradeId = QString::number(*id);
    m_sInitValues = m_sGradeId;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("id"), m_sGradeId, qelStrQuoted);
    const QString sql = res->getsql();
    if (sql.isEmpty() || !OpenSQL(sql, dm->qry1) || dm->qry1->IsEmpty())
        return false;
    edtName->setText(dm->getFieldByName(QStringLiteral("bedrandname")).trimmed());
    edtMemo->setText(dm->getFieldByName(QStringLiteral("Memo")).trimmed());
    if (!session->setSqlAppCode(QStringLiteral("fees"), QStringLiteral("T_Ihp_BadLevelView_SG2")))
        return false;
    res = session->qelResSql();
    res->AddParam(QStringLiteral("id"), m_sGradeId, qelStrQuoted);
    const QString fees = res->getsql();
    return !fees.isEmpty() && openFeeRows(fees, false);
}

// A row counts as used when it has either an id or a name. For example, items on rows 1 and 3 with
// rows 2 and 4 empty give 3.
int TfBedLevel::lastFeeRow() const
{
    int last = 0;
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r)
        if (!SG->GetValue(QStringLiteral("id"), QString(), r).trimmed().isEmpty() ||
            !SG->GetValue(QStringLiteral("name"), QString(), r).trimmed().isEmpty())
            last = r;
    return last;
}

// from is taken before opening. When appending, the hook makes new rows start right after the last
// item: with the last item on row 3 they start at row 4, over the empty row. The hook is cleared
// straight after, so later opens start at the grid's own first row.
bool TfBedLevel::openFeeRows(const QString &sql, bool append)
{
    const int from = lastFeeRow() + 1;
    if (append)
        SG->OnQelInitFrom = [from](QObject *, int &fromRow) { fromRow = from; };
    const bool ok = SG->OpenData(sql, !append);
    SG->OnQelInitFrom = nullptr;
    if (!ok)
        return false;
    // One empty row follows the data.
    if (lastFeeRow() >= SG->GetUseRowCount() - 1)
        SG->InsertRow(-2);
    SG->SumValue(QStringLiteral("sumamt"));
    return true;
}

// Only the lookup editor in the name column is prepared; other columns keep their plain editors.
// The dictionary columns are opened only the first time.
void TfBedLevel::prepareLookup(QWidget *editor)
{
    TkivButtonedEdit *lookup = SG->ButtonedEdit();
    if (editor != lookup || SG->GetFieldName(SG->EditorCol()) != QLatin1String("name"))
        return;
    lookup->QelDropDownWidth = 350;
    lookup->QelDropDownHeight = 200;
    lookup->QelShowTitle = true;
    if (lookup->DictColumns().empty())
        lookup->OpenDict(GetDataDictSQL(QStringLiteral("T_Ihp_BadLevelView_BE"), true));
    // The template is filled with the placeholder; the lookup puts the typed text in its
    // place as a quoted literal.
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("T_Ihp_BadLevelView_Search")))
        return;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("VALUES"), LookupPlaceholder(), qelStrQuoted);
    lookup->QelInputPara()->s_SQL = res->getsql();
}

// For example, uprice "12.5" and num "3" give 37.50. Input is trimmed before parsing. When either
// part fails to parse, the result is false and amount is left untouched.
bool TfBedLevel::FeeAmount(const QString &uprice, const QString &num, Currency &amount)
{
    Currency price, count;
    if (!Currency::tryParse(uprice.trimmed(), price) || !Currency::tryParse(num.trimmed(), count))
        return false;
    amount = (price * count).rounded(2);
    return true;
}

// Rows without an item id are ignored, as are header rows and rows past the used count. Only price
// or quantity edits recompute the amount, but every edit of an item row updates the sum row.
void TfBedLevel::feeEdited()
{
    const int row = SG->EditorRow();
    const int col = SG->EditorCol();
    if (row < SG->FixedRows() || row >= SG->GetUseRowCount() ||
        SG->GetValue(QStringLiteral("id"), QString(), row).trimmed().isEmpty())
        return;
    const QString field = SG->GetFieldName(col).toLower();
    // The flag is set for any edited column of the row, including memo, not only for the price.
    SG->SetValue(QStringLiteral("upriceflag"), QStringLiteral("1"), row);
    if (isAmountField(field)) {
        const struct {
            const char *field;
            const char *error;
        } checks[] = {{"uprice", "单价必须大于等于零"}, {"num", "数量必须大于等于零"}};
        for (const auto &c : checks) {
            const QString name = QLatin1String(c.field);
            Currency value;
            // Only a value that parses and is below zero is reset to 0 and marked. Text that does
            // not parse is left as typed, and the row's amount then becomes "0.00" through the
            // failed FeeAmount.
            if (Currency::tryParse(SG->GetValue(name, QString(), row).trimmed(), value) &&
                value < Currency()) {
                SG->SetValue(name, QStringLiteral("0"), row);
                SG->SetError(true, QString::fromUtf8(c.error), SG->GetFieldCol(name), row);
            }
        }
        Currency amount;
        SG->SetValue(QStringLiteral("sumamt"),
                     FeeAmount(SG->GetValue(QStringLiteral("uprice"), QString(), row),
                               SG->GetValue(QStringLiteral("num"), QString(), row), amount)
                         ? FormatCurr(QStringLiteral("0.00"), amount)
                         : QStringLiteral("0.00"),
                     row);
    }
    SG->SumValue(QStringLiteral("sumamt"));
    // Filling the last row with an item, price or quantity adds a new empty row below it, so there
    // is always a row to type into.
    if ((isAmountField(field) || field == QLatin1String("name")) && row == SG->GetUseRowCount() - 1)
        SG->InsertRow(-2);
}

// Empty pieces are dropped by the split, and pieces RowId rejects are dropped too. If RowId
// accepts "12" and "7" and rejects "abc", then "12,abc,7" gives "12,7".
QString TfBedLevel::IntegerIdList(const QString &ids)
{
    QStringList out;
    for (const QString &piece : ids.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const std::optional<qint64> id = RowId(piece))
            out << QString::number(*id);
    return out.join(QLatin1Char(','));
}

// Nothing changes when the picker fails to open, is closed without selecting, or returns no valid
// ids. The chosen items are read through "fIhpFeeDict" and appended after the last item.
void TfBedLevel::ac_CallExecute()
{
    TfmIhpFee picker;
    if (!picker.initFm(1, 1, 0))
        return;
    ShowModalDialog(&picker);
    if (!picker.m_actselect)
        return;
    const QString ids = IntegerIdList(picker.m_XMidList);
    TqelParam *session = GetQelParam();
    if (ids.isEmpty() ||
        !session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("fIhpFeeDict")))
        return;
    TResSql *res = session->qelResSql();
    // Whole numbers only, and written as a literal all the same.
    res->AddParam(QStringLiteral("feexmid"), ids, qelStrQuoted);
    const QString sql = res->getsql();
    if (sql.isEmpty() || !openFeeRows(sql, true))
        return;
    SetControlFocus(SG);
}

// Any earlier error mark is cleared first, so a corrected name stops showing it. An empty name is
// marked, the errors are shown and focus moves to the name.
bool TfBedLevel::CheckFMErr()
{
    edtName->SetError(false, QString());
    if (!edtName->text().trimmed().isEmpty())
        return true;
    edtName->SetError(true, QStringLiteral("床位等级不可为空"));
    ShowFormErrors(QString());
    SetControlFocus(edtName);
    return false;
}

// A sum the grid reports as not exact is refused in the same way as a negative one.
bool TfBedLevel::CheckFeeTotal()
{
    bool exact = true;
    const Currency total = SG->GetSumValue(QStringLiteral("sumamt"), &exact);
    if (!exact || total < Currency()) {
        ShowHintMessage(QStringLiteral("费用合计不能小于零"), true, 1500);
        return false;
    }
    // A zero total needs an explicit Yes. Without the application parameters it is treated as
    // refused.
    if (total == Currency()) {
        TAppPara *para = GetAppPara();
        return para && para->qelMessageBox(QStringLiteral("是否确认该床位等级不产生固定费用"),
                                           MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    return true;
}

// The event lock skips a second save that starts while one is still running. Validation comes
// before any statement is built, and modify also needs a stored grade id that parses.
bool TfBedLevel::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped() || !CheckFMErr() || !CheckFeeTotal())
        return false;
    TAppPara *para = GetAppPara();
    TDM *dm = GetDM();
    if (!para || !dm)
        return false;
    const bool adding = m_iOpt != 2;
    if (!adding && !RowId(m_sGradeId))
        return false;
    const QString name = edtName->text().trimmed();
    // The same key value is written to the grade and to every price row of this save, which is how
    // the final statement links them.
    const QString groupbox = QString::number(para->GetKeyID());
    m_sqlList->Clear();
    if (adding) {
        m_sqlList->Add(QStringLiteral("insert into T_Ihp_Bed_Rank(bedrandname, memo, Groupboxid, "
                                      "state) values (") +
                       SqlQuoted(name) + QLatin1Char(',') + SqlQuoted(edtMemo->text().trimmed()) +
                       QLatin1Char(',') + groupbox + QStringLiteral(", '0')"));
    } else {
        m_sqlList->Add(QStringLiteral("update T_Ihp_Bed_Rank set bedrandname = ") +
                       SqlQuoted(name) + QStringLiteral(", memo = ") +
                       SqlQuoted(edtMemo->text().trimmed()) + QStringLiteral(", Groupboxid = ") +
                       groupbox + QStringLiteral(" where id = ") + m_sGradeId);
        // All of the grade's price rows are deleted and then re-inserted from the grid. Both steps
        // are in one transaction, so a failed save keeps the old rows.
        m_sqlList->Add(QStringLiteral("delete T_Ihp_Bed_Price where bedrankid = ") + m_sGradeId);
    }
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r) {
        const std::optional<qint64> item = RowId(SG->GetValue(QStringLiteral("id"), QString(), r));
        // Rows without a valid item id are skipped, such as the trailing empty row and names that
        // were never picked.
        if (!item)
            continue;
        QStringList cols{QStringLiteral("bedrankid"), QStringLiteral("freeid")};
        // bedrankid starts as 0 and is filled in by the last statement of the transaction.
        QStringList values{QStringLiteral("0"), QString::number(*item)};
        // Empty values are left to the columns' defaults; numbers go in as numbers only.
        for (const char *f : {"num", "uprice"}) {
            Currency v;
            if (Currency::tryParse(SG->GetValue(QLatin1String(f), QString(), r).trimmed(), v)) {
                cols << QLatin1String(f);
                values << v.toString();
            }
        }
        const QString flag = SG->GetValue(QStringLiteral("upriceflag"), QString(), r).trimmed();
        cols << QStringLiteral("priceflag");
        // Only the first character of the flag is stored, with "0" when it is empty.
        values << SqlQuoted(flag.isEmpty() ? QStringLiteral("0") : flag.left(1));
        const QString memo = SG->GetValue(QStringLiteral("memo"), QString(), r).trimmed();
        if (!memo.isEmpty()) {
            cols << QStringLiteral("memo");
            values << SqlQuoted(memo);
        }
        cols << QStringLiteral("Groupboxid");
        values << groupbox;
        m_sqlList->Add(QStringLiteral("insert into T_Ihp_Bed_Price(") +
                       cols.join(QLatin1Char(',')) + QStringLiteral(") values (") +
                       values.join(QLatin1Char(',')) + QLatin1Char(')'));
    }
    // Price rows of this key still at bedrankid 0 take the id of the grade carrying the key. If no
    // grade carries it, isnull over the left join leaves 0. This statement must stay after the
    // grade insert so that the grade already exists.
    m_sqlList->Add(QStringLiteral("update uw set bedrankid = isnull(wa.id,0) from T_Ihp_Bed_Price "
                                  "uw left join (select id,groupboxid from T_Ihp_Bed_Rank where "
                                  "groupboxid=") +
                   groupbox +
                   QStringLiteral(" ) wa on wa.groupboxid = uw.groupboxid where uw.groupboxid=") +
                   groupbox + QStringLiteral(" and bedrankid=0"));
    // The list is cleared whether or not the transaction succeeded, so a retry builds it fresh.
    const bool written = TransSQL(*m_sqlList);
    m_sqlList->Clear();
    if (!written)
        return false;
    m_isOK = true;
    if (adding) {
        // This save's key names the new grade, whatever other grades share its name.
        m_sOnlyid.clear();
        // When the read fails or finds nothing, m_sOnlyid stays empty even though the save went
        // through.
        if (OpenSQL(QStringLiteral("select id from T_Ihp_Bed_Rank where Groupboxid = ") + groupbox,
                    dm->qry1) &&
            !dm->qry1->IsEmpty())
            m_sOnlyid = dm->getFieldByName(QStringLiteral("id")).trimmed();
    } else {
        m_sOnlyid = m_sGradeId;
    }
    SetLogByDB((adding ? QStringLiteral("增加 床位等级:") : QStringLiteral("修改 床位等级:")) +
                   name,
               adding ? m_sOnlyid : m_sGradeId);
    ShowHintMessage(adding ? QStringLiteral("增加成功") : QStringLiteral("修改成功"), false, 1500);
    // Without continuing, the save ends here. With continuing, add clears the form for the next
    // grade, while modify keeps the fields and only refocuses the name.
    if (!ContinueAfterSave())
        return true;
    if (adding)
        initAdd();
    SetControlFocus(edtName);
    return true;
}
