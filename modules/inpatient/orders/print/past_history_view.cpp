/*
 * Builds and runs the past-history form: a read-only patient header sits above a tab widget, and
 * each of its three pages splits an editable record grid over a row-select history grid. The first
 * showing loads the patient, which yields the patient id, and then loads the current tab. Every
 * other tab loads its records and earlier stays the first time it is selected; a tab counts as
 * loaded once its record grid has columns. Double clicks and context menus on the grids reach
 * eventFilter, which copies an earlier stay or edits rows. Saving checks the grids, turns each tab
 * into SQL in BuildSaveStatements and runs the statements through TransSQL.
 */
#include "modules/inpatient/orders/print/past_history_view.h"

#include "modules/inpatient/orders/print/ihp_died_edit.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/rich_edit.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{
// These three tables are indexed by Tab value (0 allergy, 1 diagnosis, 2 other), so their order
// must follow the enum.
const char *const kRecordTemplate[] = {"fPatientRecord_allergy_record",
                                       "fPatientRecord_diagnosis_record",
                                       "fPatientRecord_OtherFields_record"};
const char *const kHistoryTemplate[] = {"fPatientRecord_allergy_History",
                                        "fPatientRecord_diagnosis_history",
                                        "fPatientRecord_OtherFields_history"};
// The table each tab's save writes to, also in Tab order.
const char *const kHistoryTable[] = {"T_His_allergy_record", "T_His_diagnosis",
                                     "T_Cli_OtherFields"};
// Columns written from the grid's fields of the same name, per tab.
const QStringList kAllergyColumns = {
    QStringLiteral("allergy"),     QStringLiteral("symptomcode"),
    QStringLiteral("symptomName"), QStringLiteral("symptomtime"),
    QStringLiteral("allergycode"), QStringLiteral("allergyname"),
    QStringLiteral("allergydrugname"), QStringLiteral("statecode"), QStringLiteral("code")};
// Fields that must be filled on each non-empty allergy row. CheckRecords skips any field the grid
// has no column for.
const QStringList kAllergyRequired = {QStringLiteral("allergy"), QStringLiteral("symptomname"),
                                      QStringLiteral("symptomtime"), QStringLiteral("allergyname"),
                                      QStringLiteral("allergydrugname")};
// Written by name as they are. The western, Chinese and ICD code and name fields are mapped
// separately in BuildSaveStatements.
const QStringList kDiagnosisColumns = {
    QStringLiteral("describe"), QStringLiteral("diagtime"), QStringLiteral("diagttype"),
    QStringLiteral("basis"), QStringLiteral("brzghxkdm"), QStringLiteral("day")};
const QStringList kOtherColumns = {QStringLiteral("AttackTime"), QStringLiteral("DBP"),
                                   QStringLiteral("SBP"), QStringLiteral("AnimalHeat")};
// Format of the ModTime and CreatTime literals of a save.
const QString kRecordTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// Grid fields picked from the drop-down list (template "fPatientRecord_allergy_Dropdown").
const QStringList kRecordLookupFields = {
    QStringLiteral("allergy"),         QStringLiteral("symptomName"), QStringLiteral("allergyname"),
    QStringLiteral("allergydrugname"), QStringLiteral("xdiagname"),   QStringLiteral("zdiagname"),
    QStringLiteral("ICDName")};

// A grid value as a quoted literal, NULL when empty (a diagnosis of one kind only).
QString quotedOrNull(const QString &text)
{
    // Trims first, so "  " becomes NULL and " A01 " becomes the quoted A01.
    return text.trimmed().isEmpty() ? QStringLiteral("NULL") : SqlQuoted(text.trimmed());
}

// Record grids are edited cell by cell, while history grids select whole rows.
TkivInputGrid *newRecordGrid(QWidget *parent, const char *name, bool edit)
{
    auto *grid = new TkivInputGrid(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setQelEdit(edit);
    grid->setQelRowSelect(!edit);
    return grid;
}
} // namespace

TfPatientRecord::TfPatientRecord(QWidget *parent) : TfIhpBase(parent, 0)
{
    setObjectName(QStringLiteral("fPatientRecord"));
    setWindowTitle(QStringLiteral("过往史录入"));
    resize(900, 600);
    auto *layout = new QVBoxLayout(pnlClient);
    layout->setContentsMargins(0, 0, 0, 0);
    edtPatInfo = new TkivRichEdit(pnlClient);
    edtPatInfo->setObjectName(QStringLiteral("edtPatInfo"));
    edtPatInfo->setReadOnly(true);
    edtPatInfo->setFixedHeight(60);
    layout->addWidget(edtPatInfo);
    pcMain = new QTabWidget(pnlClient);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    // The grid references are the member pointers, so assigning them here sets SGAllergy,
    // SGAllergyHis and the rest. The splitter becomes the tab page.
    auto page = [this](const QString &caption, const char *records, const char *history,
                       TkivInputGrid *&grid, TkivInputGrid *&his) {
        auto *split = new QSplitter(Qt::Vertical, pcMain);
        grid = newRecordGrid(split, records, true);
        his = newRecordGrid(split, history, false);
        grid->Loaded();
        his->Loaded();
        // The filter goes on the viewport because mouse and context-menu events of a scrolling
        // grid arrive there, not at the grid itself.
        his->viewport()->installEventFilter(this); // double click copies a stay
        grid->viewport()->installEventFilter(this); // row menu
        pcMain->addTab(split, caption);
    };
    page(QStringLiteral("过敏史"), "SGAllergy", "SGAllergyHis", SGAllergy, SGAllergyHis);
    page(QStringLiteral("诊断记录"), "SGDiag", "SGDiagHis", SGDiag, SGDiagHis);
    page(QStringLiteral("其它字段"), "SGOther", "SGOtherHis", SGOther, SGOtherHis);
    layout->addWidget(pcMain, 1);
    // m_loaded stays false until the first showing, so tab changes during construction load
    // nothing.
    connect(pcMain, &QTabWidget::currentChanged, this, [this](int tab) {
        if (m_loaded)
            RefreshTab(tab);
    });
    // Leaving a cell of the allergy or diagnosis grid keeps an empty row at the end.
    for (TkivInputGrid *grid : {SGAllergy, SGDiag})
        grid->OnQelChangeEditCell = [this, grid](QObject *, int, int, bool &) {
            ensureEmptyLastRow(grid);
        };
    for (TkivInputGrid *grid : {SGAllergy, SGDiag}) {
        // Matching ignores case, so any spelling of these field names gets a search editor.
        grid->OnQelInputType = [grid](QObject *, TInputType &it, int col, int) {
            if (kRecordLookupFields.contains(grid->GetFieldName(col), Qt::CaseInsensitive))
                it = itSearch;
        };
        grid->OnQelDropDownOpenData = [this, grid](QObject *, QWidget *editor, int col, int) {
            auto *lookup = qobject_cast<TkivButtonedEdit *>(editor);
            if (!lookup)
                return;
            // A button click ignores the typed text, so the whole list is shown. Typing filters
            // the list by the text.
            const QString sql = LookupSql(grid->GetFieldName(col),
                                          lookup->QelButtonClicking() ? QString() : lookup->text());
            if (sql.isEmpty())
                return;
            lookup->QelShowTitle = false;
            lookup->QelHideColCount = 1;
            lookup->DataSet()->setSQL(sql);
        };
        // A cleared text clears the chosen value as well.
        if (TkivButtonedEdit *lookup = grid->ButtonedEdit())
            lookup->QelTextChange = true;
    }
    // Reload only sets m_isNoErr; the grids are not reopened here.
    act_Save->OnExecute = [this](QObject *) { SaveRecords(); };
    ac_Reload->OnExecute = [this](QObject *) { m_isNoErr = true; };
    FormCreate();
}

TkivInputGrid *TfPatientRecord::recordGrid(int tab) const
{
    // Any tab value other than 0 or 1 maps to the other-fields grid.
    return tab == tabAllergy ? SGAllergy : tab == tabDiagnosis ? SGDiag : SGOther;
}

TkivInputGrid *TfPatientRecord::historyGrid(int tab) const
{
    return tab == tabAllergy ? SGAllergyHis : tab == tabDiagnosis ? SGDiagHis : SGOtherHis;
}

void TfPatientRecord::showEvent(QShowEvent *e)
{
    TfIhpBase::showEvent(e);
    if (!m_loaded)
        LoadPatient();
}

void TfPatientRecord::LoadPatient()
{
    // m_loaded is set before setCurrentIndex, so a tab change it causes already loads the allergy
    // tab. The RefreshTab call at the end then returns early because the grid has columns.
    m_loaded = true;
    pcMain->setCurrentIndex(tabAllergy);
    edtPatInfo->QelClear();
    // When m_Inid is not an integer the header stays empty, and the hint below is shown.
    if (const auto inid = qel::inpatient::RowId(m_Inid))
        qel::inpatient::LoadPatientEdit(edtPatInfo, QStringLiteral("fPatientRecord_patient"),
                                        {{QStringLiteral("inid"), QString::number(*inid)},
                                         {QStringLiteral("sflag"), m_sflag}});
    // When the patient is not found, m_PatientID keeps whatever the caller set. Otherwise the
    // header's patientid replaces it.
    if (edtPatInfo->getValue(QStringLiteral("Inid"), QString()).trimmed().isEmpty())
        ShowHintMessage(QStringLiteral("找不到病人的处方记录"));
    else
        m_PatientID = edtPatInfo->getValue(QStringLiteral("patientid"), m_PatientID).trimmed();
    // Runs even when the patient was not found, so the grids open with the ids as they are.
    RefreshTab(pcMain->currentIndex());
}

QString TfPatientRecord::LookupSql(const QString &field, const QString &typed)
{
    TqelParam *session = GetQelParam();
    // Empty when there is no session or the template cannot be selected. The drop-down handler
    // then leaves the lookup untouched.
    if (!session || !session->setSqlAppCode(QStringLiteral("allergy_Dropdown"),
                                            QStringLiteral("fPatientRecord")))
        return QString();
    TResSql *res = session->qelResSql();
    // Typed text goes in quoted, never as SQL.
    res->AddParam(QStringLiteral("FieldName"), field, qelStrQuoted);
    // Without typed text the condition parameter is not added, so the template's unfiltered form
    // is used.
    if (!typed.isEmpty())
        res->AddParam(QStringLiteral("condition"), typed, qelStrQuoted);
    return res->getsql();
}

bool TfPatientRecord::openRecords(TkivInputGrid *grid, const QString &id, const QString &inid)
{
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCodeByID(id, true))
        return false;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("sflag"), m_sflag, qelStrQuoted);
    res->AddParam(QStringLiteral("PatientID"), m_PatientID, qelStrQuoted);
    // A null inid leaves the parameter out, as for the history templates. RefreshTab passes "0"
    // when m_Inid is invalid, so the record templates always get one.
    if (!inid.isNull())
        res->AddParam(QStringLiteral("inid"), inid, qelStrQuoted);
    const QString sql = res->getsql();
    return !sql.isEmpty() && grid->OpenData(sql, true);
}

void TfPatientRecord::RefreshTab(int tab)
{
    TkivInputGrid *grid = recordGrid(tab);
    // Once loaded, a tab is not queried again here, so switching tabs keeps unsaved edits.
    if (grid->GetDictCount() > 0)
        return;
    TDM *dm = GetDM();
    if (!dm)
        return;
    const QString records = QLatin1String(kRecordTemplate[tab]);
    dm->LoadSGDictByApp(grid, records, 0);
    const auto inid = qel::inpatient::RowId(m_Inid);
    openRecords(grid, records, inid ? QString::number(*inid) : QStringLiteral("0"));
    // The other-fields grid gets no trailing empty row, matching the constructor, which hooks cell
    // changes only on the allergy and diagnosis grids.
    if (tab != tabOther)
        ensureEmptyLastRow(grid);
    TkivInputGrid *his = historyGrid(tab);
    dm->LoadSGDictByApp(his, QLatin1String(kHistoryTemplate[tab]), 0);
    // The history query carries no stay, only sflag and the patient.
    openRecords(his, QLatin1String(kHistoryTemplate[tab]), QString());
}

void TfPatientRecord::ensureEmptyLastRow(TkivInputGrid *grid)
{
    // Example: with FixedRows 1 and one used row (the header only), last is 0 and a row is added.
    // With three used rows and row 2 empty, nothing changes.
    const int last = grid->GetUseRowCount() - 1;
    if (last >= grid->FixedRows() && grid->IsEmptyRow(last))
        return;
    AddEmptyRow(grid);
}

void TfPatientRecord::AddEmptyRow(TkivInputGrid *grid)
{
    grid->setRowCount(grid->RowCount() + 1);
    grid->ClearRow(grid->GetUseRowCount() - 1);
}

void TfPatientRecord::RemoveRow(TkivInputGrid *grid, int row)
{
    if (row < grid->FixedRows() || row >= grid->GetUseRowCount())
        return;
    // The last data row is cleared rather than deleted, so the grid keeps at least one editable
    // row. Example: FixedRows 1 with 2 used rows leaves one data row, which is cleared.
    if (grid->GetUseRowCount() - grid->FixedRows() <= 1)
        grid->ClearRow(row);
    else
        grid->DeleteRow(row);
}

void TfPatientRecord::MoveDiagnosis(int row, int to)
{
    // Out-of-range rows and a move onto the same row do nothing. Focus then follows the moved row,
    // in column 1.
    const int first = SGDiag->FixedRows();
    if (row < first || row >= SGDiag->GetUseRowCount() || to < first ||
        to >= SGDiag->GetUseRowCount() || to == row)
        return;
    SGDiag->MoveRow(row, to);
    SGDiag->SetCellFocus(1, to);
}

void TfPatientRecord::CopyHistory(int tab, int row)
{
    TkivInputGrid *his = historyGrid(tab);
    // The history row's ID is the earlier stay. A non-integer ID, or the other-fields tab, copies
    // nothing.
    const auto stay = qel::inpatient::RowId(his->GetValue(QStringLiteral("ID"), QString(), row));
    if (!stay || tab == tabOther)
        return;
    if (tab == tabAllergy) {
        if (ShowMessageBox(QStringLiteral("调用历史过敏记录将清空当前已录入过敏史记录，是否确定调"
                                          "用历史过敏记录？"),
                           MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    } else if (!SGDiag->IsEmptyRow(SGDiag->FixedRows())) {
        return;
    }
    TkivInputGrid *grid = recordGrid(tab);
    // Reopens the record grid with the earlier stay's records in place of the current rows.
    // Clearing their IDs makes the save insert them. This stay's old records are no longer in the
    // grid, so the save marks them state 1.
    if (!openRecords(grid, QLatin1String(kRecordTemplate[tab]), QString::number(*stay)))
        return;
    // Saved as new records of this stay.
    for (int r = grid->FixedRows(); r < grid->GetUseRowCount(); ++r)
        grid->SetValue(QStringLiteral("ID"), QString(), r);
    ensureEmptyLastRow(grid);
}

bool TfPatientRecord::CheckRecords()
{
    bool ok = true;
    // Skips fields the grid lacks (col < 0) and filled ones. Otherwise it marks the cell with its
    // caption and the message, and fails the check.
    auto require = [&](TkivInputGrid *grid, int row, const QString &field) {
        const int col = grid->GetFieldCol(field);
        if (col < 0 || !grid->GetValue(field, QString(), row).trimmed().isEmpty())
            return;
        grid->SetError(true, grid->GetFieldCaption(col) + QStringLiteral("数据不能为空！"), col,
                       row);
        ok = false;
    };
    SGAllergy->ClearError();
    SGDiag->ClearError();
    for (int r = SGAllergy->FixedRows(); r < SGAllergy->GetUseRowCount(); ++r)
        if (!SGAllergy->IsEmptyRow(r))
            for (const QString &f : kAllergyRequired)
                require(SGAllergy, r, f);
    // Diagnoses are checked only once their tab was opened, just as the save skips an unopened
    // tab.
    if (SGDiag->GetDictCount() > 0)
        for (int r = SGDiag->FixedRows(); r < SGDiag->GetUseRowCount(); ++r) {
            if (SGDiag->IsEmptyRow(r))
                continue;
            const bool west = !SGDiag->GetValue(QStringLiteral("xdiagname"), QString(), r)
                                   .trimmed()
                                   .isEmpty();
            const bool chinese = !SGDiag->GetValue(QStringLiteral("zdiagname"), QString(), r)
                                      .trimmed()
                                      .isEmpty();
            // Exactly one of the western and Chinese names may be set. Both filled gives west true
            // and the first message; neither gives the second. The error sits on the xdiagname
            // column, or on column 1 when that column is missing (GetFieldCol returns -1).
            if (west == chinese) {
                const int col = std::max(SGDiag->GetFieldCol(QStringLiteral("xdiagname")), 1);
                SGDiag->SetError(true,
                                 SGDiag->GetFieldCaption(col) +
                                     (west ? QStringLiteral("西医诊断与中医诊断不能同时设置！")
                                           : QStringLiteral(
                                                 "西医诊断与中医诊断至少设置一个诊断！")),
                                 col, r);
                ok = false;
            }
            require(SGDiag, r, QStringLiteral("ICDName"));
            require(SGDiag, r, QStringLiteral("diagtime"));
        }
    // Errors from every row are collected first and shown together once.
    if (!ok)
        ShowFormErrors(QString());
    return ok;
}

bool TfPatientRecord::BuildSaveStatements(TStringList &sqls) const
{
    // All three ids must be integers, or nothing is built. SaveRecords then discards sqls, so
    // statements already added for earlier tabs are never run.
    const auto patient = qel::inpatient::RowId(m_PatientID);
    const auto inid = qel::inpatient::RowId(m_Inid);
    const auto sflag = qel::inpatient::RowId(m_sflag);
    if (!patient || !inid || !sflag)
        return false;
    // One timestamp serves every statement of the save.
    const QString now = SqlQuoted(Now().toString(kRecordTimeFormat));
    // Example: patient 15, stay 301 and sflag 2 give "15,301,2", the leading values of each
    // insert.
    const QString owner = QString::number(*patient) + QLatin1Char(',') + QString::number(*inid) +
                          QLatin1Char(',') + QString::number(*sflag);
    for (int tab = tabAllergy; tab <= tabOther; ++tab) {
        TkivInputGrid *grid = recordGrid(tab);
        // The allergy tab is always saved, since LoadPatient opens it.
        if (tab != tabAllergy && grid->GetDictCount() <= 0)
            continue; // never opened: its records stay as they are
        const QString table = QLatin1String(kHistoryTable[tab]);
        QStringList ids;
        // Collects the ids of rows still in the grid. A non-integer ID stops the whole build, so
        // each later dereference of RowId(idText) is valid.
        for (int r = grid->FixedRows(); r < grid->GetUseRowCount(); ++r) {
            const QString text = grid->GetValue(QStringLiteral("ID"), QString(), r).trimmed();
            if (text.isEmpty())
                continue;
            const auto id = qel::inpatient::RowId(text);
            if (!id)
                return false;
            ids << QString::number(*id);
        }
        // Example: kept ids 7 and 9 add "and id not in (7,9)". With no ids, every record of the
        // stay is marked state 1. This must come before the inserts, which carry no id and would
        // otherwise be marked as well.
        QString remove = QStringLiteral("update ") + table +
                         QStringLiteral(" set state=1 where PatientID=") +
                         QString::number(*patient) + QStringLiteral(" and sflag=") +
                         QString::number(*sflag) + QStringLiteral(" and inid=") +
                         QString::number(*inid);
        if (!ids.isEmpty())
            remove += QStringLiteral(" and id not in (") + ids.join(QLatin1Char(',')) +
                      QLatin1Char(')');
        sqls.Add(remove);
        // Counts non-empty rows by 10 (10, 20, ...), so the saved order follows the grid order,
        // including rows moved by MoveDiagnosis. Allergies get no seqno.
        int seqno = 0;
        for (int r = grid->FixedRows(); r < grid->GetUseRowCount(); ++r) {
            if (grid->IsEmptyRow(r))
                continue;
            auto value = [&](const QString &f) { return grid->GetValue(f, QString(), r).trimmed(); };
            QStringList names, values;
            auto put = [&](const QString &name, const QString &literal) {
                names << name;
                values << literal;
            };
            if (tab == tabAllergy) {
                for (const QString &c : kAllergyColumns)
                    put(c, SqlQuoted(value(c)));
            } else if (tab == tabDiagnosis) {
                put(QStringLiteral("xdiagcode"), quotedOrNull(value(QStringLiteral("xdiagcode"))));
                put(QStringLiteral("xdiagname"), quotedOrNull(value(QStringLiteral("xdiagname"))));
                put(QStringLiteral("zdiagcode"), quotedOrNull(value(QStringLiteral("zdiagcode"))));
                put(QStringLiteral("zdiagname"), quotedOrNull(value(QStringLiteral("zdiagname"))));
                // The grid's ICDCode and ICDName fields are stored in the columns code and Name.
                put(QStringLiteral("code"), SqlQuoted(value(QStringLiteral("ICDCode"))));
                put(QStringLiteral("Name"), SqlQuoted(value(QStringLiteral("ICDName"))));
                for (const QString &c : kDiagnosisColumns)
                    put(c, SqlQuoted(value(c)));
            } else {
                for (const QString &c : kOtherColumns)
                    put(c, SqlQuoted(value(c)));
                // The operator id is 0 when the session's id is not an integer.
                put(QStringLiteral("opterid"),
                    QString::number(
                        qel::inpatient::RowId(GetQelParam()->m_opterID).value_or(0)));
            }
            if (tab != tabAllergy)
                put(QStringLiteral("seqno"), QString::number(seqno += 10));
            // A state of '0' also revives a kept row that was marked 1 earlier.
            put(QStringLiteral("state"), QStringLiteral("'0'"));
            put(QStringLiteral("ModTime"), now);
            const QString idText = value(QStringLiteral("ID"));
            // A row with an ID is updated in place. A new row is inserted with the owner columns
            // and CreatTime.
            if (!idText.isEmpty()) {
                QStringList sets;
                for (int i = 0; i < names.size(); ++i)
                    sets << names[i] + QLatin1Char('=') + values[i];
                sqls.Add(QStringLiteral("update ") + table + QStringLiteral(" set ") +
                         sets.join(QLatin1Char(',')) + QStringLiteral(" where ID=") +
                         QString::number(*qel::inpatient::RowId(idText)));
            } else {
                sqls.Add(QStringLiteral("insert into ") + table +
                         QStringLiteral("(PatientID,inid,sflag,") + names.join(QLatin1Char(',')) +
                         QStringLiteral(",CreatTime) values (") + owner + QLatin1Char(',') +
                         values.join(QLatin1Char(',')) + QLatin1Char(',') + now +
                         QLatin1Char(')'));
            }
        }
    }
    return true;
}

bool TfPatientRecord::SaveRecords()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    // A skipped lock means the save returns at once and does nothing.
    if (lock.Skipped())
        return false;
    if (!CheckRecords())
        return false;
    TStringList sqls;
    if (!BuildSaveStatements(sqls)) {
        ShowHintMessage(QStringLiteral("病人或记录的编号不对，不能保存"), true);
        return false;
    }
    // When the transaction fails, the form stays open with its edits.
    if (!TransSQL(sqls))
        return false;
    // m_isOK and modal result 1 tell the caller the save happened. The form closes only if it is
    // shown.
    m_isOK = true;
    setModalResult(1);
    if (isVisible())
        close();
    ShowHintMessage(QStringLiteral("数据保存成功！"), false, 1500);
    return true;
}

bool TfPatientRecord::eventFilter(QObject *watched, QEvent *e)
{
    // Events arrive while the pages are still being built.
    for (int tab = tabAllergy; tab <= tabDiagnosis && SGOtherHis; ++tab) {
        TkivInputGrid *his = historyGrid(tab);
        if (watched == his->viewport() && e->type() == QEvent::MouseButtonDblClick) {
            // A double click on a fixed row is consumed without copying.
            if (his->Row() >= his->FixedRows())
                CopyHistory(tab, his->Row());
            return true;
        }
        TkivInputGrid *grid = recordGrid(tab);
        if (watched == grid->viewport() && e->type() == QEvent::ContextMenu) {
            const int row = grid->Row();
            QMenu menu(this);
            if (tab == tabDiagnosis) {
                // The last non-empty row, but never above the first data row. Example: 5 used
                // rows, FixedRows 1, rows 3 and 4 empty gives 2.
                const int last = [&] {
                    int r = SGDiag->GetUseRowCount() - 1;
                    while (r > SGDiag->FixedRows() && SGDiag->IsEmptyRow(r))
                        --r;
                    return r;
                }();
                const int first = SGDiag->FixedRows();
                // The captured row is the grid's current row when the menu opens, not necessarily
                // the row under the pointer.
                menu.addAction(QStringLiteral("置顶"), this, [=, this] { MoveDiagnosis(row, first); });
                if (row > first)
                    menu.addAction(QStringLiteral("上移一行"), this,
                                   [=, this] { MoveDiagnosis(row, row - 1); });
                // Moving down is offered even into the trailing empty row.
                if (row + 1 < SGDiag->GetUseRowCount())
                    menu.addAction(QStringLiteral("下移一行"), this,
                                   [=, this] { MoveDiagnosis(row, row + 1); });
                if (row > first)
                    menu.addAction(QStringLiteral("置底"), this, [=, this] { MoveDiagnosis(row, last); });
            }
            // Remove and add act on whichever of the allergy or diagnosis grids was clicked.
            menu.addAction(QStringLiteral("移除行"), this, [=, this] { RemoveRow(grid, row); });
            menu.addAction(tab == tabDiagnosis ? QStringLiteral("增加一行")
                                               : QStringLiteral("增加行"),
                           this, [=, this] { AddEmptyRow(grid); });
            // exec blocks until the menu closes, and the event is consumed so the grid shows no
            // menu of its own.
            menu.exec(static_cast<QContextMenuEvent *>(e)->globalPos());
            return true;
        }
    }
    return TfIhpBase::eventFilter(watched, e);
}

QString TfPatientRecord::DialogValue(const QString &field) const
{
    // Field names are matched exactly. An unknown name reads as empty here and is ignored by
    // SetDialogValue.
    if (field == QLatin1String("m_sflag"))
        return m_sflag;
    if (field == QLatin1String("m_PatientID"))
        return m_PatientID;
    if (field == QLatin1String("m_Inid"))
        return m_Inid;
    return QString();
}

void TfPatientRecord::SetDialogValue(const QString &field, const QString &value)
{
    if (field == QLatin1String("m_sflag"))
        m_sflag = value;
    else if (field == QLatin1String("m_PatientID"))
        m_PatientID = value;
    else if (field == QLatin1String("m_Inid"))
        m_Inid = value;
}
