/*
 * Shared helpers for the contact dialogs, plus the supplier dialog itself. The helpers build the
 * two-page layout and the editable contact grid, load the grid's columns lazily and empty it, list
 * the named rows and compose one insert per contact. TfSupplier builds its widgets once in the
 * constructor. initControl prepares the lookups and the grid, then initAdd or initModify fill the
 * fields and CheckFMErr validates them. FunSave turns the fields and the named grid rows into a
 * record plus contact inserts and hands them to SaveWithChildren.
 */
#include "modules/master/dictionaries/supplier_dialog.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/vcl/message_box.h"

#include <QAction>
#include <QTabWidget>

using qel::baseforms::CountOf;
using qel::baseforms::FillInitials;

namespace qel::master
{

// Builds the grid without reading its columns: only the column dictionary's name is stored, and
// ClearContactGrid opens it later. Row selection is off, so single cells are edited. The two popup
// actions are children of the grid and go with it.
TkivInputGrid *NewContactGrid(TQelForm *form, QWidget *parent, const QString &dictName)
{
    auto *sg = new TkivInputGrid(parent);
    sg->setObjectName(QStringLiteral("SG"));
    sg->setQelEdit(true);
    sg->setQelRowSelect(false);
    sg->setQelSetAllField(true); // a chosen sex brings its code into the row
    auto *add = new QAction(QStringLiteral("增加行"), sg);
    add->setObjectName(QStringLiteral("acAddRow"));
    auto *del = new QAction(QStringLiteral("删除行"), sg);
    del->setObjectName(QStringLiteral("acDelRow"));
    sg->addAction(add);
    sg->addAction(del);
    sg->setContextMenuPolicy(Qt::ActionsContextMenu);
    sg->Loaded();
    QObject::connect(add, &QAction::triggered, sg, [sg] { sg->InsertRow(-2); });
    // Deletion acts only on a data row, at or below the fixed rows and above the used count. When
    // it removes the last data row, a fresh row is inserted so there is always one to type in.
    // Example: one fixed row, two used rows, current row 1: the row goes, the used count drops to
    // 1, which is not above the fixed rows, so a row is added.
    QObject::connect(del, &QAction::triggered, sg, [sg] {
        if (sg->Row() >= sg->FixedRows() && sg->Row() < sg->GetUseRowCount()) {
            sg->DeleteRow(sg->Row());
            if (sg->GetUseRowCount() <= sg->FixedRows())
                sg->InsertRow(-2);
        }
    });
    // The columns are read when the dialog first fills its controls (the session is bound
    // by then).
    sg->setProperty("qelContactDict", dictName);
    Q_UNUSED(form);
    return sg;
}

// Opens the column dictionary named by NewContactGrid's property on the first call only, then
// empties the grid. initControl and initAdd both call it, so a new record starts with an empty
// grid.
void ClearContactGrid(TkivInputGrid *grid)
{
    if (!grid->IsDictLoaded())
        grid->OpenDict(GetDataDictSQL(grid->property("qelContactDict").toString(), true));
    grid->ClearGrid(2);
}

// Scans the data rows from the first non-fixed row up to the used count and keeps those whose
// trimmed name is not blank. A row with a phone but no name is left out and never written.
// Example: rows 1 to 3 with names "A", "", " B " give {1, 3}.
QList<int> NamedContactRows(TkivInputGrid *grid)
{
    QList<int> rows;
    for (int r = grid->FixedRows(); r < grid->GetUseRowCount(); ++r)
        if (!grid->GetValue(QStringLiteral("name"), QString(), r).trimmed().isEmpty())
            rows << r;
    return rows;
}

// The two pages are created without a parent and taken over by the tab widget when added. The
// caller receives them through the out pointers. The tab widget gets a fixed geometry on the
// client panel instead of a layout.
QTabWidget *NewRecordPages(QWidget *client, const QString &recordCaption, QWidget **record,
                           QWidget **contacts)
{
    auto *tabs = new QTabWidget(client);
    tabs->setObjectName(QStringLiteral("pcMain"));
    tabs->setGeometry(4, 4, 624, 300);
    *record = new QWidget;
    (*record)->setObjectName(QStringLiteral("tsInfo"));
    *contacts = new QWidget;
    (*contacts)->setObjectName(QStringLiteral("tsLinkman"));
    tabs->addTab(*record, recordCaption);
    tabs->addTab(*contacts, QStringLiteral("联系人列表  "));
    return tabs;
}

// Composes one insert on the session's SQL builder. The table is set anew, then the parent column
// goes in bare so it can hold an expression, then each value follows quoted, in the order given.
// Only the text is returned; nothing runs here.
QString ContactInsert(const QString &table, const QString &parentColumn, const QString &parentId,
                      const TColumnValues &values)
{
    TResSql *res = GetQelParam()->qelResSql();
    res->setTable(table, QString(), true);
    res->AddParam(parentColumn, parentId, qelStrBare);
    for (const auto &[column, value] : values)
        res->AddParam(column, value, qelStrQuoted);
    return res->getInsert(false);
}

} // namespace qel::master


// Every widget is built here once. FormCreate runs last, after the pages, edits, grid and handlers
// exist.
TfSupplier::TfSupplier(QWidget *parent, qint64 tag) : TfDictDialog(parent, tag)
{
    setObjectName(QStringLiteral("fSupplier"));
    setWindowTitle(QStringLiteral("供应商家"));
    resize(640, 420);
    pcMain =
        qel::master::NewRecordPages(pnlClient, QStringLiteral("供应商信息  "), &tsInfo, &tsLinkman);

    // Places an edit in one of two columns 300 pixels apart, with rows 34 pixels apart starting at
    // y = 12. Example: at(1, 2) gives x 390, y 80, size 200 by 22.
    const auto at = [](int col, int row) {
        return QRect(col == 0 ? 90 : 390, 12 + row * 34, 200, 22);
    };
    // The code keeps what is typed or proposed: a longer code is refused by the check.
    edtCode = NewEditOn(tsInfo, "edtCode", QStringLiteral("编　　号："), 0, at(0, 0));
    edtCode->setQelNeeded(true);
    edtName = NewEditOn(tsInfo, "edtName", QStringLiteral("名　　称："), 50, at(1, 0));
    edtName->setQelNeeded(true);
    edtSCode = NewEditOn(tsInfo, "edtSCode", QStringLiteral("简　　码："), 1, at(0, 1));
    edtOrderNo = NewEditOn(tsInfo, "edtOrderNo", QStringLiteral("排 序 号："), 2, at(1, 1));
    edtAddress = NewEditOn(tsInfo, "edtAddress", QStringLiteral("地　　址："), 50, at(0, 2));
    // The type is a required lookup edit with a button; its lookup is bound in initControl.
    bteType = new TkivButtonedEdit(tsInfo);
    bteType->setObjectName(QStringLiteral("bteType"));
    bteType->setQelLabelPosition(lpLeft);
    bteType->setQelCaption(QStringLiteral("类　　型："));
    bteType->setQelLabelVisible(true);
    bteType->setQelHasButton(true);
    bteType->setQelNeeded(true);
    bteType->setGeometry(at(1, 2));
    bteType->Loaded();
    edtLinkName = NewEditOn(tsInfo, "edtLinkName", QStringLiteral("联 系 人："), 25, at(0, 3));
    cbbLinkSex = new TkivComboEdit(tsInfo);
    cbbLinkSex->setObjectName(QStringLiteral("cbbLinkSex"));
    cbbLinkSex->setQelLabelPosition(lpLeft);
    cbbLinkSex->setQelCaption(QStringLiteral("性　　别："));
    cbbLinkSex->setQelLabelVisible(true);
    cbbLinkSex->setGeometry(at(1, 3));
    cbbLinkSex->Loaded();
    edtLinkPhone = NewEditOn(tsInfo, "edtLinkPhone", QStringLiteral("移动电话："), 30, at(0, 4));
    edtLinkCellPhone =
        NewEditOn(tsInfo, "edtLinkCellPhone", QStringLiteral("固定电话："), 30, at(1, 4));
    edtLinkEmail = NewEditOn(tsInfo, "edtLinkEmail", QStringLiteral("邮　　件："), 50, at(0, 5));
    edtLinklFax = NewEditOn(tsInfo, "edtLinklFax", QStringLiteral("传　　真："), 30, at(1, 5));
    edtLinkMemo = NewEditOn(tsInfo, "edtLinkMemo", QStringLiteral("说　　明："), 60, at(0, 6));
    edtPinYin = NewEditOn(tsInfo, "edtPinYin", QStringLiteral("拼　　音："), 50, at(1, 6));
    edtWB = NewEditOn(tsInfo, "edtWB", QStringLiteral("五　　笔："), 50, at(0, 7));
    // The grid reads its columns from the supplier contact dictionary, which ClearContactGrid
    // opens on first use.
    SG = qel::master::NewContactGrid(this, tsLinkman, QStringLiteral("T_Bas_Suppliers_linkman"));
    SG->setGeometry(4, 4, 610, 260);
    // A name typed into the last row opens one more row below it.
    SG->OnQelEditChange = [this](QObject *, QWidget *) {
        const int row = SG->EditorRow();
        if (SG->GetFieldName(SG->EditorCol()).compare(QLatin1String("name"), Qt::CaseInsensitive) ==
                0 &&
            row == SG->GetUseRowCount() - 1)
            SG->InsertRow(-2);
    };

    // initModify sets the name before the stored pinyin and wubi, so the stored values replace
    // what this fills in when a record loads.
    connect(edtName, &QLineEdit::textChanged, this,
            [this] { FillInitials(edtName, edtPinYin, edtWB); });
    // The save action is routed to FunSave, which takes the action's own lock.
    act_Save->OnExecute = [this](QObject *) { FunSave(); };
    FormCreate();
}

// Prepares the reusable parts before each add or modify. It shows the first page and binds the
// type lookup. It fills the sex list once per dialog, guarded by m_sexFilled. It empties the grid,
// loading its columns on first use.
void TfSupplier::initControl()
{
    pcMain->setCurrentIndex(0);
    setBEdit(bteType, QStringLiteral("61"), true);
    if (!m_sexFilled) {
        m_sexFilled = true;
        // The sex list holds the code and name of the class 13 entries with state 0, ordered by
        // order number, then pinyin.
        cbbLinkSex->OpenData(QStringLiteral("select code ,name from t_bas_code_detail where "
                                            "classid=13 and state=0 order by orderno,pinyin"),
                             false);
    }
    qel::master::ClearContactGrid(SG);
}

void TfSupplier::initAdd()
{
    BeginAdd();
    pcMain->setCurrentIndex(0);
    edtCode->setText(ProposeCode());
    // The type keeps its value for the next supplier.
    for (TkivLabeledEdit *e :
         {edtName, edtSCode, edtOrderNo, edtLinkName, edtLinkEmail, edtLinklFax, edtLinkMemo,
          edtLinkPhone, edtLinkCellPhone, edtAddress, edtPinYin, edtWB})
        e->clear();
    // An empty sex list is left alone, since there is no first entry to select.
    if (cbbLinkSex->count() > 0)
        cbbLinkSex->setCurrentIndex(0);
    qel::master::ClearContactGrid(SG);
}

// Loads the record in three steps, and any failing step stops the modify with false. The row
// itself comes through scene fSupplierModifyEdt. The main contact comes through fSupplierModifyDef
// and the grid rows through fSupplierModifySG, both keyed by m_sInitValues. An empty composed SQL
// counts as a failure.
bool TfSupplier::initModify(const QString &sId)
{
    if (!OpenModifyRow(sId, QStringLiteral("fSupplierModifyEdt")))
        return false;
    TDM *dm = GetDM();
    const auto field = [dm](const char *name) {
        return dm->getFieldByName(QString::fromLatin1(name));
    };
    edtCode->setText(field("code"));
    edtName->setText(field("name"));
    edtSCode->setText(field("scode"));
    edtOrderNo->setText(field("orderno"));
    edtAddress->setText(field("address"));
    qel::baseforms::SetLookupValue(bteType, field("class").trimmed());
    edtPinYin->setText(field("pinyin"));
    edtWB->setText(field("wb"));
    pcMain->setCurrentIndex(0);

    // The main contact (flag "1"); a supplier saved without one shows empty fields.
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("fSupplierModifyDef")))
        return false;
    session->qelResSql()->AddParam(QStringLiteral("id"), m_sInitValues, qelStrQuoted);
    QString sql = session->qelResSql()->getsql();
    if (sql.isEmpty() || !OpenSQL(sql, dm->qry1))
        return false;
    edtLinkName->setText(field("name"));
    edtLinkEmail->setText(field("email"));
    edtLinklFax->setText(field("fax"));
    edtLinkMemo->setText(field("memo"));
    edtLinkCellPhone->setText(field("cellphoneno"));
    edtLinkPhone->setText(field("phoneno"));
    // The combo and the grid column use the sex code, while FunSave writes it to the column sex.
    cbbLinkSex->setQelValue(field("sexcode").trimmed());

    if (!session->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("fSupplierModifySG")))
        return false;
    session->qelResSql()->AddParam(QStringLiteral("id"), m_sInitValues, qelStrQuoted);
    sql = session->qelResSql()->getsql();
    if (sql.isEmpty() || !SG->OpenData(sql))
        return false;
    // One more row follows the loaded contacts so a further contact can be typed without the
    // popup.
    SG->InsertRow(-2);
    m_sOldName = edtName->text();
    m_sOldCode = edtCode->text();
    return true;
}

// Finds the first data row whose trimmed flag is "1". If there is none, the grid is untouched and
// false is returned. Otherwise every non-empty row is rewritten: the found row keeps "1" and the
// others get "0". Example: flags 0, 1, 1 in rows 1 to 3 become 0, 1, 0.
bool TfSupplier::NormaliseDefaultMark()
{
    int marked = -1;
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r)
        if (SG->GetValue(QStringLiteral("flag"), QString(), r).trimmed() == QLatin1String("1")) {
            marked = r;
            break;
        }
    if (marked < 0)
        return false;
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r)
        if (!SG->IsEmptyRow(r))
            SG->SetValue(QStringLiteral("flag"),
                         r == marked ? QStringLiteral("1") : QStringLiteral("0"), r);
    return true;
}

// Returns true when the input is refused. Code, name and type are checked for blanks and the code
// for its length; the grid's marks are normalised before the code check runs. On failure the first
// page is shown, where all checked fields sit.
bool TfSupplier::CheckFMErr()
{
    qel::baseforms::TEditErrors errors(this, {edtCode, edtName, bteType});
    const QString code = edtCode->text().trimmed();
    // Example: with the limit of 5, "A0001" passes and "A00012" is refused as out of range.
    if (code.size() > kCodeMaxLength)
        errors.Add(edtCode, QStringLiteral("编号超出范围"));
    if (code.isEmpty())
        errors.Add(edtCode, QStringLiteral("编号不可为空"));
    if (edtName->text().trimmed().isEmpty())
        errors.Add(edtName, QStringLiteral("名称不可为空"));
    if (bteType->QelValue().trimmed().isEmpty())
        errors.Add(bteType, QStringLiteral("类型不可为空"));
    NormaliseDefaultMark();
    // The code question is asked only for a code that could be saved.
    if (code.size() <= kCodeMaxLength)
        CheckCode(edtCode, errors, [this] { return ProposeCode(); });
    const bool failed = errors.Finish();
    if (failed)
        pcMain->setCurrentIndex(0);
    return failed;
}

// Returns false when the lock skips the call, the pre-save check on table and name refuses, or the
// combined save fails. m_iOpt 2 marks a modify; any other value saves as new.
bool TfSupplier::FunSave()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    const QString name = edtName->text().trimmed();
    if (!CheckBeforeSave(TableName(), name))
        return false;
    const auto text = [](const TkivLabeledEdit *e) { return e->text().trimmed(); };
    const bool adding = m_iOpt != 2;
    const QString id = m_sInitValues;
    // Builds the contact statements for the parent id that SaveWithChildren supplies. On modify, a
    // delete of the supplier's contacts comes first, so the inserts that follow replace them. Then
    // the main contact is written, then one insert per named grid row.
    const auto contacts = [&](const QString &parentId) {
        QStringList out;
        if (!adding)
            out << QStringLiteral("delete T_Bas_Suppliers_linkman where suppliersid = ") + id;
        const auto insert = [&](const qel::master::TColumnValues &values) {
            out << qel::master::ContactInsert(QStringLiteral("T_Bas_Suppliers_linkman"),
                                              QStringLiteral("suppliersid"), parentId, values);
        };
        insert({{QStringLiteral("name"), text(edtLinkName)},
                {QStringLiteral("sex"), cbbLinkSex->QelValue().trimmed()},
                {QStringLiteral("phoneno"), text(edtLinkPhone)},
                {QStringLiteral("cellphoneno"), text(edtLinkCellPhone)},
                {QStringLiteral("email"), text(edtLinkEmail)},
                {QStringLiteral("fax"), text(edtLinklFax)},
                {QStringLiteral("flag"), QStringLiteral("1")},
                {QStringLiteral("memo"), text(edtLinkMemo)}});
        for (int r : qel::master::NamedContactRows(SG)) {
            const auto cell = [&](const char *f) {
                return SG->GetValue(QString::fromLatin1(f), QString(), r).trimmed();
            };
            // A grid row with no sex code is saved with "0". The main contact's sex goes in as the
            // combo gives it.
            const QString sex = cell("sexcode");
            // Grid contacts are written with flag "0" whatever their flag cell holds.
            insert({{QStringLiteral("name"), cell("name")},
                    {QStringLiteral("sex"), sex.isEmpty() ? QStringLiteral("0") : sex},
                    {QStringLiteral("phoneno"), cell("phoneno")},
                    {QStringLiteral("cellphoneno"), cell("cellphoneno")},
                    {QStringLiteral("email"), cell("email")},
                    {QStringLiteral("fax"), cell("fax")},
                    {QStringLiteral("flag"), QStringLiteral("0")},
                    {QStringLiteral("memo"), cell("memo")}});
        }
        return out;
    };
    // The record's columns and the contact builder are passed together, so the record and its
    // contacts are written in one save.
    if (!SaveWithChildren({{QStringLiteral("code"), text(edtCode)},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("address"), text(edtAddress)},
                           {QStringLiteral("class"), bteType->QelValue().trimmed()},
                           {QStringLiteral("scode"), text(edtSCode)},
                           {QStringLiteral("orderno"), text(edtOrderNo)},
                           {QStringLiteral("pinyin"), text(edtPinYin)},
                           {QStringLiteral("wb"), text(edtWB)}},
                          contacts))
        return false;
    // After a save the first page is shown again, and SaveDone receives the trimmed name and the
    // name edit.
    pcMain->setCurrentIndex(0);
    SaveDone(name, edtName);
    return true;
}
