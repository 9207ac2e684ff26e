/*
 * Builds two forms: a picker of fee classes and the invoice layout window, where each invoice
 * class in SGList owns rows of formulas in SGDetail and each formula row keeps a comma list of
 * fee-class ids in "Formula" and their names in "FormulaName". The first real show opens both grid
 * dictionaries and loads the classes. A click on a class loads its formula rows, and the picker
 * edits one row's lists through StrInOrDel. After every list change CheckUnassigned puts the first
 * id its scene returns into the detail caption. Saving deletes the class's formulas and their
 * parameters and writes every named row again through one TransSQL call.
 */
#include "modules/master/invoices/invoice_layout.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/qel_print.h"
#include "framework/sql_steps.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/shared/baseforms/filter_base.h"
#include "modules/shared/guards/guarded_write.h"
#include "platform/vcl/string_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QShowEvent>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using qel::guards::RowId;

namespace qel::master::invoices
{

// Adds sValue to or removes it from a list joined by sPrefix, comparing without case. Wrapping
// both sides in the separator makes only whole items match: removing "2" from "1,2,3" turns
// ",1,2,3," into ",1,3," and then into "1,3".
QString StrInOrDel(const QString &sValueList, const QString &sValue, bool isAdd,
                   const QString &sPrefix)
{
    const QString wrapped = sPrefix + sValueList + sPrefix;
    const QString item = sPrefix + sValue + sPrefix;
    if (isAdd) {
        // An empty list takes the value as it is, without a leading separator.
        if (sValueList.isEmpty())
            return sValue;
        // An item already present is not added twice. Otherwise it goes on the end: adding "2" to
        // "1,3" gives "1,3,2".
        if (wrapped.contains(item, Qt::CaseInsensitive))
            return sValueList;
        return sValueList + sPrefix + sValue;
    }
    // Removing the only item gives an empty list.
    if (sValueList.compare(sValue, Qt::CaseInsensitive) == 0)
        return QString();
    QString out = wrapped;
    // Adjacent occurrences share a separator: replace until none is left.
    while (out.contains(item, Qt::CaseInsensitive))
        out.replace(item, sPrefix, Qt::CaseInsensitive);
    // Strips the separators added by the wrapping. When every item was removed, for example "2,2"
    // becomes ",", fewer than two separators are left and the result is empty.
    if (out.size() >= 2 * sPrefix.size())
        out = out.mid(sPrefix.size(), out.size() - 2 * sPrefix.size());
    else
        out.clear();
    return out;
}

} // namespace qel::master::invoices

using qel::master::invoices::StrInOrDel;

namespace
{
// Adds a text-under-icon button driven by the action to the bar. A non-empty text replaces the
// caption the button takes from the action.
QToolButton *invoiceBarButton(QToolBar *bar, const char *name, QAction *action, const QString &text)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setDefaultAction(action);
    if (!text.isEmpty())
        b->setText(text);
    bar->addWidget(b);
    return b;
}

} // namespace

// ---- fee-class picker

TfInvoicesFee::TfInvoicesFee(QWidget *parent, qint64 tag) : TQelForm(parent, tag)
{
    setObjectName(QStringLiteral("fInvoicesFee"));
    setWindowTitle(QStringLiteral("项目选择"));
    resize(460, 480);
    ac_Select = new TQelAction(QStringLiteral("ac_Select"), QStringLiteral("选择"),
                               QKeySequence(Qt::CTRL | Qt::Key_S), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    btnSelect = invoiceBarButton(bar, "btnSelect", ac_Select, QString());
    btnClose = invoiceBarButton(bar, "btnClose", act_Close, QStringLiteral("退出"));
    layout->addWidget(bar);
    auto *row = new QWidget(this);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(52, 4, 4, 4);
    btnsearch = new TkivButtonedEdit(row);
    btnsearch->setObjectName(QStringLiteral("btnsearch"));
    qel::baseforms::SetUpSearchEdit(btnsearch, QStringLiteral("名称"));
    btnsearch->setQelSearchWaitMs(300);
    rowLayout->addWidget(btnsearch, 1);
    layout->addWidget(row);
    sg = new TkivInputGrid(this);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setQelCheckBoxed(true);
    sg->setQelRowSelect(true);
    layout->addWidget(sg, 1);
    btnsearch->Loaded();
    sg->Loaded();
    sg->OpenDict(GetDataDictSQL(QStringLiteral("Invoices_Fee"), true));
    // Checks change the selection lists through sgJoinID. m_listing is set while a search is being
    // loaded, so the check marks restored there are not handled as user picks.
    sg->OnQelCheckBox = [this](QObject *, int row, bool checked) {
        if (m_listing)
            return;
        // A row at or above 0 is the title box. It applies the state to every non-empty data row.
        if (row <= 0) {
            // The title box: every listed row at once.
            for (int r = sg->FixedRows(); r < sg->RowCount(); ++r)
                if (!sg->IsEmptyRow(r))
                    sgJoinID(r, checked);
            return;
        }
        // Moving the cursor to the checked row keeps the selection and the cursor together.
        sg->setRow(row);
        sgJoinID(row, checked);
    };
    btnsearch->OnQelDelayChange = [this](QObject *) { btnsearchQelDelayChange(); };
    ac_Select->OnExecute = [this](QObject *) { ac_SelectExecute(); };
    Loaded();
}

// sValue is the comma list of ids that the layout window's other formula rows use. Each id is
// stored as its parsed number, and the result of the first search decides whether the dialog is
// shown.
bool TfInvoicesFee::initFm(int iTag, const QString &sValue, int iPrivilegeID)
{
    if (!TQelForm::initFm(iTag, sValue, iPrivilegeID))
        return false;
    // The ids enter the scene as a literal list: keep only the ids that parse.
    QStringList ids;
    for (const QString &id : sValue.split(u',', Qt::SkipEmptyParts))
        if (const std::optional<qint64> n = RowId(id))
            ids << QString::number(*n);
    m_sFeeClassIDList = ids.join(u',');
    return btnsearchQelDelayChange();
}

// Runs the name search through the Invoice_FeeClass scene and returns false when the template or
// the query fails. The text is trimmed, so surrounding blanks don't change the result.
bool TfInvoicesFee::btnsearchQelDelayChange()
{
    const QString sql =
        qel::sql::TemplateSql(QStringLiteral("Invoice_FeeClass"), QStringLiteral("SG"),
                              {{QStringLiteral("FeeClassIdList"), m_sFeeClassIDList},
                               {QStringLiteral("condition"), btnsearch->text().trimmed()}})
            .value_or(QString());
    // Keeps the check handler quiet while rows are loaded and marked.
    m_listing = true;
    const bool ok = !sql.isEmpty() && sg->OpenData(sql);
    // Restores the marks from m_sSelectIDList, so picks made under an earlier search stay checked
    // after the list is filtered again.
    if (ok) {
        const QString wrapped = QLatin1Char(',') + m_sSelectIDList + QLatin1Char(',');
        for (int r = sg->FixedRows(); r < sg->RowCount(); ++r) {
            const QString id = sg->GetValue(QStringLiteral("id"), QString(), r).trimmed();
            if (!id.isEmpty())
                sg->SetChecked(
                    wrapped.contains(QLatin1Char(',') + id + QLatin1Char(','), Qt::CaseInsensitive),
                    r, false);
        }
    }
    m_listing = false;
    return ok;
}

// Keeps m_sSelectIDList and m_sSelectNameList in step with the row's check box. Rows without an id
// are ignored.
void TfInvoicesFee::sgJoinID(int row, bool checked)
{
    const QString id = sg->GetValue(QStringLiteral("id"), QString(), row).trimmed();
    const QString name = sg->GetValue(QStringLiteral("name"), QString(), row).trimmed();
    if (id.isEmpty())
        return;
    const QString wrapped = QLatin1Char(',') + m_sSelectIDList + QLatin1Char(',');
    const bool has =
        wrapped.contains(QLatin1Char(',') + id + QLatin1Char(','), Qt::CaseInsensitive);
    // Does nothing when the lists already agree with the box. This stops a repeated or restored
    // check from adding or removing the id twice.
    if (checked == has)
        return;
    m_sSelectIDList = StrInOrDel(m_sSelectIDList, id, checked);
    m_sSelectNameList = StrInOrDel(m_sSelectNameList, name, checked);
}

// m_isOK tells the caller, after the modal dialog closes, to take the lists.
void TfInvoicesFee::ac_SelectExecute()
{
    m_isOK = true;
    close();
}

// ---- layout window

TfInvoices::TfInvoices(QWidget *parent) : TQelForm(parent, kMenuID)
{
    setObjectName(QStringLiteral("fInvoices"));
    setWindowTitle(QStringLiteral("票据设置"));
    m_iPrivilegeID = kMenuID;
    resize(900, 560);
    ac_Bas_Fee =
        new TQelAction(QStringLiteral("ac_Bas_Fee"), QStringLiteral("项目"), QKeySequence(), this);
    ac_Bas_clear = new TQelAction(QStringLiteral("ac_Bas_clear"), QStringLiteral("清除"),
                                  QKeySequence(), this);
    ac_Bas_OrderBy = new TQelAction(QStringLiteral("ac_Bas_OrderBy"), QStringLiteral("排序"),
                                    QKeySequence(), this);
    // Save is marked as an action that writes.
    act_Save->setWrites(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    invoiceBarButton(bar, "btnSave", act_Save, QString());
    invoiceBarButton(bar, "btnFee", ac_Bas_Fee, QStringLiteral("项目选择"));
    invoiceBarButton(bar, "btnClear", ac_Bas_clear, QStringLiteral("清除公式"));
    invoiceBarButton(bar, "btnOrderBy", ac_Bas_OrderBy, QStringLiteral("生成序号"));
    invoiceBarButton(bar, "btnDesign", act_PrintDesign, QString());
    invoiceBarButton(bar, "btnRefresh", act_Refresh, QString());
    invoiceBarButton(bar, "btnClose", act_Close, QString());
    layout->addWidget(bar);

    auto *split = new QSplitter(Qt::Horizontal, this);
    auto *left = new QWidget(split);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(2, 2, 2, 2);
    leftLayout->addWidget(new QLabel(QStringLiteral("票据分类："), left));
    SGList = new TkivInputGrid(left);
    SGList->setObjectName(QStringLiteral("SGList"));
    SGList->setQelRowSelect(true);
    leftLayout->addWidget(SGList, 1);
    auto *right = new QWidget(split);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(2, 2, 2, 2);
    grpDetail = new QLabel(QStringLiteral("公式明细："), right);
    grpDetail->setObjectName(QStringLiteral("grpDetail"));
    grpDetail->setWordWrap(true);
    rightLayout->addWidget(grpDetail);
    SGDetail = new TkivInputGrid(right);
    SGDetail->setObjectName(QStringLiteral("SGDetail"));
    SGDetail->setQelEdit(true);
    rightLayout->addWidget(SGDetail, 1);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    split->setSizes({260, 640});
    layout->addWidget(split, 1);
    SB = new TkivStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->AddPanel(QString(), 400);
    layout->addWidget(SB);
    SGList->Loaded();
    SGDetail->Loaded();
    SB->Loaded();

    pmSG = new QMenu(this);
    pmSG->setObjectName(QStringLiteral("pmSG"));
    AddLine = pmSG->addAction(QStringLiteral("增加一行"), this, [this] { AddLineClick(); });
    MoveUp = pmSG->addAction(QStringLiteral("上移一行"), this, [this] { MoveUpClick(); });
    MoveDown = pmSG->addAction(QStringLiteral("下移一行"), this, [this] { MoveDownClick(); });
    DeleteLine = pmSG->addAction(QStringLiteral("删除一行"), this, [this] { DeleteLineClick(); });
    N1 = pmSG->addAction(QStringLiteral("清除行公式"), this, [this] { N1Click(); });
    SGDetail->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SGDetail, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmSG->popup(SGDetail->mapToGlobal(at)); });
    // The filter on the grid's viewport turns a double-click into opening the fee-class picker.
    // See eventFilter.
    SGDetail->viewport()->installEventFilter(this);

    SGList->OnQelClick = [this](QObject *) { SGListClick(); };
    act_Refresh->OnExecute = [this](QObject *) { act_RefreshExecute(); };
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    act_PrintDesign->OnExecute = [this](QObject *) { act_PrintDesignExecute(); };
    ac_Bas_Fee->OnExecute = [this](QObject *) { ac_Bas_FeeExecute(); };
    ac_Bas_clear->OnExecute = [this](QObject *) { ac_Bas_clearExecute(); };
    ac_Bas_OrderBy->OnExecute = [this](QObject *) { ac_Bas_OrderByExecute(); };
    Loaded();
}

// Opens the dictionaries and loads the data only on the first show that the program causes. Later
// and spontaneous shows keep what the user has on screen.
void TfInvoices::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    if (m_shown || e->spontaneous())
        return;
    m_shown = true;
    // The column dictionaries are opened before act_RefreshExecute fills the grids with data.
    SGList->OpenDict(GetDataDictSQL(QStringLiteral("Invoices_Class"), true));
    SGDetail->OpenDict(GetDataDictSQL(QStringLiteral("Invoices_Formula"), true));
    act_RefreshExecute();
}

// A double-click on the detail grid opens the picker for the current row. Returning true keeps the
// grid from handling the double-click itself.
bool TfInvoices::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == SGDetail->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        ac_Bas_FeeExecute();
        return true;
    }
    return TQelForm::eventFilter(watched, e);
}

// The current class code, or empty while the cursor is on a fixed row.
QString TfInvoices::classCode() const
{
    return SGList->Row() >= SGList->FixedRows() ? SGList->GetValue(QStringLiteral("code")).trimmed()
                                                : QString();
}

// Reloads the classes and puts the cursor back on the remembered row if that row still exists. It
// then reloads the formulas of that class.
bool TfInvoices::act_RefreshExecute()
{
    const QString sql = qel::sql::TemplateSql(QStringLiteral("Invoices"), QStringLiteral("SG"), {})
                            .value_or(QString());
    if (sql.isEmpty() || !SGList->OpenData(sql))
        return false;
    if (m_iSGListRow >= SGList->FixedRows() && m_iSGListRow < SGList->RowCount())
        SGList->setRow(m_iSGListRow);
    SGListClick();
    return true;
}

// Loads the formula rows of the selected class. The row is remembered only when it has a code, so
// act_RefreshExecute can return to it.
void TfInvoices::SGListClick()
{
    const QString code = classCode();
    if (code.isEmpty())
        return;
    m_iSGListRow = SGList->Row();
    const QString sql =
        qel::sql::TemplateSql(QStringLiteral("Invoices_Formula"), QStringLiteral("SG"),
                              {{QStringLiteral("Invoices"), code}})
            .value_or(QString());
    if (!sql.isEmpty() && SGDetail->OpenData(sql))
        CheckUnassigned();
}

// Joins the trimmed "Formula" lists of every detail row except row. Passing -1 takes all rows, and
// an id used by two rows shows up twice.
QString TfInvoices::FormulasExcept(int row) const
{
    QStringList parts;
    for (int r = SGDetail->FixedRows(); r < SGDetail->RowCount(); ++r) {
        if (r == row)
            continue;
        const QString f = SGDetail->GetValue(QStringLiteral("Formula"), QString(), r).trimmed();
        if (!f.isEmpty())
            parts << f;
    }
    return parts.join(u',');
}

// Sends every parsed id in use to the Invoice_NotFeeClass scene and shows the "id" of the first
// record it returns in the caption. When nothing comes back, or the query fails, the plain caption
// returns.
void TfInvoices::CheckUnassigned()
{
    // The ids go into the scene as one literal: only ids that parse.
    QStringList ids;
    for (const QString &id : FormulasExcept(-1).split(u',', Qt::SkipEmptyParts))
        if (const std::optional<qint64> n = RowId(id))
            ids << QString::number(*n);
    const QString sql =
        qel::sql::TemplateSql(QStringLiteral("Invoice_NotFeeClass"), QStringLiteral("SQl"),
                              {{QStringLiteral("FeeClassIdList"), ids.join(u',')}})
            .value_or(QString());
    TDM *dm = GetDM();
    QString missing;
    if (dm && !sql.isEmpty() && OpenSQL(sql, dm->qry1))
        missing = dm->getFieldByName(QStringLiteral("id")).trimmed();
    grpDetail->setText(missing.isEmpty() ? QStringLiteral("公式明细：")
                                         : QStringLiteral("未设置ID：") + missing);
}

void TfInvoices::ac_Bas_FeeExecute()
{
    // The event lock makes a second call while one is running return at once.
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Bas_Fee);
    if (lock.Skipped())
        return;
    const int row = SGDetail->Row();
    if (row < SGDetail->FixedRows() || row >= SGDetail->RowCount())
        return;
    // The dialog has no parent and is destroyed when this method returns. Its lists are read
    // before that.
    auto dialog = std::make_unique<TfInvoicesFee>(nullptr, ComponentTag(ac_Bas_Fee));
    dialog->m_sSelectIDList =
        SGDetail->GetValue(QStringLiteral("Formula"), QString(), row).trimmed();
    dialog->m_sSelectNameList =
        SGDetail->GetValue(QStringLiteral("FormulaName"), QString(), row).trimmed();
    // The picker starts from the row's own ids and names and is given the ids of the other rows.
    // It is shown only when its first search succeeds.
    if (dialog->initFm(1, FormulasExcept(row), int(ComponentTag(ac_Bas_Fee))))
        qel::baseforms::ShowModalDialog(dialog.get());
    // Only a confirmed pick replaces the row's lists. The caption is checked again in every case.
    if (dialog->m_isOK) {
        SGDetail->SetValue(QStringLiteral("Formula"), dialog->m_sSelectIDList, row);
        SGDetail->SetValue(QStringLiteral("FormulaName"), dialog->m_sSelectNameList, row);
    }
    CheckUnassigned();
}

// Empties the ids and names of every detail row. Row names and seqno stay as they are.
void TfInvoices::ac_Bas_clearExecute()
{
    for (int r = SGDetail->FixedRows(); r < SGDetail->RowCount(); ++r) {
        SGDetail->SetValue(QStringLiteral("Formula"), QString(), r);
        SGDetail->SetValue(QStringLiteral("FormulaName"), QString(), r);
    }
    CheckUnassigned();
    ShowHintMessage(QStringLiteral("消除公式成功"), false, 1500);
}

void TfInvoices::N1Click()
{
    const int row = SGDetail->Row();
    if (row < SGDetail->FixedRows() || row >= SGDetail->RowCount())
        return;
    SGDetail->SetValue(QStringLiteral("Formula"), QString(), row);
    SGDetail->SetValue(QStringLiteral("FormulaName"), QString(), row);
    CheckUnassigned();
}

// Numbers the used rows 1, 2, 3 and so on from the first data row. Rows past GetUseRowCount keep
// whatever seqno they have.
void TfInvoices::ac_Bas_OrderByExecute()
{
    int n = 0;
    for (int r = SGDetail->FixedRows(); r < SGDetail->GetUseRowCount(); ++r)
        SGDetail->SetValue(QStringLiteral("seqno"), QString::number(++n), r);
    ShowHintMessage(QStringLiteral("序号生成成功"), false, 1500);
}

// Adds a new row to the detail grid.
void TfInvoices::AddLineClick()
{
    SGDetail->InsertRow(-2);
}

void TfInvoices::MoveUpClick()
{
    // The moved row keeps the cursor.
    const int row = SGDetail->Row();
    // The first data row cannot move up, and a row past the used ones is left alone.
    if (row > SGDetail->FixedRows() && row < SGDetail->GetUseRowCount()) {
        SGDetail->RowMoveUp(1, row);
        SGDetail->setRow(row - 1);
    }
    SGDetail->setFocus();
}

void TfInvoices::MoveDownClick()
{
    const int row = SGDetail->Row();
    // The last used row cannot move down.
    if (row >= SGDetail->FixedRows() && row < SGDetail->GetUseRowCount() - 1) {
        SGDetail->RowMoveDown(1, row);
        SGDetail->setRow(row + 1);
    }
    SGDetail->setFocus();
}

void TfInvoices::DeleteLineClick()
{
    const int row = SGDetail->Row();
    // Deletes only when there is at least one used row and the cursor is below the fixed rows.
    if (SGDetail->GetUseRowCount() > SGDetail->FixedRows() && row >= SGDetail->FixedRows())
        SGDetail->DeleteRow(row);
}

// Replaces all formulas of the current class with the rows on screen. Each saved row gets a fresh
// key from GetKeyID, so formula codes change on every save.
bool TfInvoices::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    // The window's actions carry no rights of their own: the window's right, asked again.
    if (GetQelParam()->getPrivilege(kMenuID) != 1) {
        ShowHintMessage(QStringLiteral("没有权限"), true, 1500);
        return false;
    }
    const QString code = classCode();
    TAppPara *para = GetAppPara();
    if (code.isEmpty() || !para)
        return false;
    const QString quoted = SqlQuoted(code);
    TStringList sqls;
    // The parameters are deleted before the formulas, because they are found through the formula
    // codes of the class.
    sqls.Add(QStringLiteral("delete t_sys_Formula_param  where formulacode in (select code from "
                            "t_sys_Formula where pcode =") +
             quoted + QLatin1Char(')'));
    sqls.Add(QStringLiteral("delete from t_sys_Formula where pcode =") + quoted);
    for (int r = SGDetail->FixedRows(); r < SGDetail->RowCount(); ++r) {
        const QString name = SGDetail->GetValue(QStringLiteral("name"), QString(), r).trimmed();
        // Empty rows and rows without a name are not saved, and neither are their fee ids.
        if (SGDetail->IsEmptyRow(r) || name.isEmpty())
            continue;
        const QString key = QString::number(para->GetKeyID());
        // A seqno that is not a number is saved as 0.
        const int seqno =
            SGDetail->GetValue(QStringLiteral("seqno"), QString(), r).trimmed().toInt();
        sqls.Add(QStringLiteral("insert into dbo.t_sys_Formula(code, name, pcode, type, sysflag, "
                                "seqno, groupno, listflag) values (") +
                 SqlQuoted(key) + QLatin1Char(',') + SqlQuoted(name) + QLatin1Char(',') + quoted +
                 QStringLiteral(", 2, 1, ") + QString::number(seqno) + QStringLiteral(", 0, 0)"));
        const QString formula = SGDetail->GetValue(QStringLiteral("Formula"), QString(), r);
        // Each fee-class id of the row becomes one parameter row under the new key. Text that does
        // not parse as an id is skipped.
        for (const QString &id : formula.split(u',', Qt::SkipEmptyParts)) {
            const std::optional<qint64> feeClass = RowId(id);
            if (!feeClass)
                continue;
            sqls.Add(QStringLiteral("insert into dbo.t_sys_Formula_param(Formulacode, FeeClassID, "
                                    "ItemID, type) values (") +
                     SqlQuoted(key) + QLatin1Char(',') + QString::number(*feeClass) +
                     QStringLiteral(", 0, '2')"));
        }
    }
    // All statements go to TransSQL in one call. When it fails, nothing is refreshed and the
    // screen keeps the unsaved rows.
    if (!TransSQL(sqls))
        return false;
    ShowHintMessage(QStringLiteral("增加成功！"), false, 1500);
    // The row is read before act_RefreshExecute reloads the grid. After the reload the same class
    // is selected again and its newly saved formulas are loaded.
    const int row = m_iSGListRow;
    act_RefreshExecute();
    if (row >= SGList->FixedRows() && row < SGList->RowCount()) {
        SGList->setRow(row);
        SGListClick();
    }
    return true;
}

// Opens the print design for the current class's appcode with a fixed set of parameters. It does
// nothing when no class row is selected or the print form does not accept the appcode.
void TfInvoices::act_PrintDesignExecute()
{
    const QString app = SGList->Row() >= SGList->FixedRows()
                            ? SGList->GetValue(QStringLiteral("appcode")).trimmed()
                            : QString();
    if (app.isEmpty())
        return;
    TfQelPrint *print = GetPrintStyleForm();
    if (!print || !print->setAPPCode(app))
        return;
    print->AddParam(QStringLiteral("rtid"), QStringLiteral("0"), true);
    print->AddParam(QStringLiteral("inid"), QStringLiteral("0"), false);
    print->AddParam(QStringLiteral("mode1"), QStringLiteral("0"), false);
    print->AddParam(QStringLiteral("mode2"), QStringLiteral("1"), false);
    print->AddParam(QStringLiteral("mode3"), QStringLiteral("2"), false);
    print->AddParam(QStringLiteral("mode21"), QStringLiteral("3"), false);
    print->AddParam(QStringLiteral("mode22"), QStringLiteral("4"), false);
    print->report(0, QString(), true);
}
