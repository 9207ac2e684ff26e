/*
 * Builds the report-formula window and its add/change dialog. TfFormulaView loads the
 * report/formula tree. Each selection change goes through nodeChanged, which may ask before
 * discarding unsaved detail edits, and then through loadNode, which fills the detail grid for a
 * formula node. OpenFormula shows TfFormula modally; when the dialog reports m_isOK, the report's
 * children are reloaded and the selection is processed again. m_reverting silences nodeChanged
 * while the tree is rebuilt or the selection is set by code, and m_current is reset to nullptr
 * afterwards so the next nodeChanged reloads the grid. Detail saves, deletes and moves each run as
 * one transaction.
 */
#include "modules/startup/admin/formula_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "core/session/app_para.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/control_ex.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/fr_record.h"
#include "modules/startup/admin/admin_windows.h"
#include "modules/startup/startup_table.h"
#include "framework/sql_steps.h"
#include "modules/startup/admin/admin_windows.h"
#include "modules/startup/startup_table.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace qel::startup
{
namespace
{
// Restored in loadNode whenever no formula's details are shown.
const QString kDetailsCaption = QStringLiteral("公式明细：");

// Tree nodes take their ID from code, their parent from PCode and their text from name, and the
// root ID is "0".
void bindFormulaTree(TkivTreeView *tv)
{
    tv->setQelIDName(QStringLiteral("code"));
    tv->setQelParentName(QStringLiteral("PCode"));
    tv->setQelTextName(QStringLiteral("name"));
    tv->setQelRootID(QStringLiteral("0"));
}

// The tree's SQL: the whole tree, or the children of pcode.
QString formulaTreeSql(const QString &pcode)
{
    qel::sql::TemplateParams params;
    // Without pcode the template gets no pcode parameter, which yields the whole tree. A template
    // failure comes back as an empty string, and callers treat that as a reason to stop.
    if (!pcode.isEmpty())
        params << qMakePair(QStringLiteral("pcode"), pcode);
    return qel::sql::TemplateSql(QStringLiteral("fFormulaView"), QStringLiteral("TV"), params)
        .value_or(QString());
}

// Reloads the children of a node and selects code among them.
void reloadFormulaChildren(TkivTreeView *tv, TTreeNode *node, const QString &code)
{
    // The node's own sID is the pcode of the children to fetch.
    if (!tv || !node || !node->Data())
        return;
    const QString sql = formulaTreeSql(node->Data()->sID);
    if (sql.isEmpty())
        return;
    // The node's children are cleared first so that OpenData refills them under the same node.
    tv->ClearTree(node, false);
    tv->OpenData(sql, node);
    node->setExpanded(true);
    // With an empty code the selection stays wherever OpenData left it.
    if (!code.isEmpty())
        tv->SetSelectNodeID(code);
}
} // namespace

// ---------------------------------------------------------------- TfFormula

TfFormula::TfFormula(QWidget *parent) : TQelForm(parent)
{
    setObjectName(QStringLiteral("fFormula"));
    setWindowTitle(QStringLiteral("栏目"));
    resize(420, 220);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    lblReport = new QLabel(this);
    lblReport->setObjectName(QStringLiteral("lblReport"));
    layout->addWidget(lblReport);
    auto *box = new QWidget(this);
    box->setFixedHeight(92);
    edtName = new TkivLabeledEdit(box);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setLabelPosition(lpLeft);
    edtName->setQelCaption(QStringLiteral("名称："));
    // The name takes at most 15 characters and the group at most 2.
    edtName->setMaxLength(15);
    edtName->setGeometry(70, 4, 200, 22);
    edtGroupNo = new TkivLabeledEdit(box);
    edtGroupNo->setObjectName(QStringLiteral("edtGroupNo"));
    edtGroupNo->setLabelPosition(lpLeft);
    edtGroupNo->setQelCaption(QStringLiteral("分组："));
    edtGroupNo->setMaxLength(2);
    edtGroupNo->setGeometry(70, 34, 60, 22);
    chkRepeat = new QCheckBox(QStringLiteral("允许费用种类重复"), box);
    chkRepeat->setObjectName(QStringLiteral("chkRepeat"));
    chkRepeat->setGeometry(150, 34, 160, 22);
    chkContinue = new QCheckBox(QStringLiteral("连续增加"), box);
    chkContinue->setObjectName(QStringLiteral("chkContinue"));
    chkContinue->setGeometry(70, 64, 120, 22);
    layout->addWidget(box);
    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    frRecord = new TfrRecord(bar);
    frRecord->setObjectName(QStringLiteral("frRecord"));
    barLayout->addWidget(frRecord);
    barLayout->addStretch(1);
    btnSave = AdminToolButton(bar, "btnSave", act_Save);
    btnClose = AdminToolButton(bar, "btnClose", act_Close);
    barLayout->addWidget(btnSave);
    barLayout->addWidget(btnClose);
    layout->addWidget(bar);
    // The record navigator stays hidden in add mode; SetTV shows it only for changes.
    frRecord->setVisible(false);
    edtName->Loaded();
    edtGroupNo->Loaded();
    act_Save->setWrites(true);
    act_Save->OnExecute = [this](QObject *) { Save(); };
    Loaded();
}

bool TfFormula::SetTV(TkivTreeView *tv, TTreeNode *reportNode, int iOpt)
{
    // These fields are stored before the check below, so they are set even when SetTV returns
    // false.
    m_tv = tv;
    m_Node = reportNode;
    m_iOpt = iOpt;
    if (!tv || !reportNode || !reportNode->Data() || reportNode->Data()->sID.isEmpty())
        return false;
    m_sPcode = reportNode->Data()->sID;
    lblReport->setText(QStringLiteral("报表【") + reportNode->Text() + QStringLiteral("】："));
    // The repeat box appears only when the report's RepeatFlag is "1". It starts unchecked, and in
    // change mode loadFormula sets it from the formula.
    const bool repeat =
        tv->GetValue(reportNode, QStringLiteral("RepeatFlag")) == QLatin1String("1");
    chkRepeat->setVisible(repeat);
    chkRepeat->setChecked(false);
    // Any iOpt other than 2 means adding. Clearing the code makes Save take a fresh key.
    if (iOpt != 2) {
        m_sCode.clear();
        return true;
    }
    chkContinue->setVisible(false);
    chkContinue->setChecked(false);
    TTreeNode *selected = tv->Selected();
    // Navigator positions are 1-based. If the selected node is a formula of this report,
    // navigation starts there: the third child (Index 2) gives start 3. Otherwise it starts at the
    // first formula.
    const int start = selected && selected->Parent() == reportNode ? selected->Index() + 1 : 1;
    frRecord->setVisible(true);
    frRecord->setIndex(
        start,
        [this](int index, int &count) {
            // The callback reports the report's current formula count through count and refuses
            // any index outside 1..count. It selects the node in the tree as well as loading it,
            // which lets Save recognise the selected node later.
            count = m_Node ? m_Node->Count() : 0;
            if (index < 1 || index > count)
                return false;
            TTreeNode *node = m_Node->Item(index - 1);
            m_tv->setSelected(node);
            loadFormula(node);
            return true;
        },
        true);
    return true;
}

void TfFormula::loadFormula(TTreeNode *node)
{
    if (!node || !node->Data())
        return;
    // Save in change mode updates the row with this code.
    m_sCode = node->Data()->sID;
    edtName->setText(m_tv->GetValue(node, QStringLiteral("name")));
    // A missing groupNo is shown as "0".
    edtGroupNo->setText(m_tv->GetValue(node, QStringLiteral("groupNo"), QStringLiteral("0")));
    // RepeatFlag is read only when the box is visible, that is, when the report allows repeats.
    if (chkRepeat->isVisible())
        chkRepeat->setChecked(m_tv->GetValue(node, QStringLiteral("RepeatFlag")) ==
                              QLatin1String("1"));
}

void TfFormula::reloadChildren()
{
    // After a continued add, this reloads the report's formulas and selects the newly saved one.
    reloadFormulaChildren(m_tv, m_Node, m_sCode);
}

bool TfFormula::Save()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    const QString name = edtName->text().trimmed();
    if (name.isEmpty()) {
        edtName->SetError(true, QStringLiteral("名称不能为空"));
        ShowHintMessage(QStringLiteral("名称不能为空"), true, 1500);
        return false;
    }
    // The flag stays "0" unless the box is visible and checked and the user confirms. Answering
    // No, or having no app parameters, abandons the whole save.
    QString flag = QStringLiteral("0");
    if (chkRepeat->isVisible() && chkRepeat->isChecked()) {
        TAppPara *para = GetAppPara();
        if (!para ||
            para->qelMessageBox(QStringLiteral("选择【允许费用种类重复】,如果费用重复了会多次统计,"
                                               "确定要继续?"),
                                MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        flag = QStringLiteral("1");
    }
    // Non-numeric group text becomes 0 and is written back into the edit, so the SQL and the tree
    // both get the normalised text. For example, " 3 " becomes "3" and "ab" becomes "0".
    bool numeric = false;
    const int group = edtGroupNo->text().trimmed().toInt(&numeric);
    edtGroupNo->setText(QString::number(numeric ? group : 0));
    TResSql *res = GetQelParam()->qelResSql();
    // A new formula gets a fresh key from GetKeyID, written as decimal text.
    const bool adding = m_iOpt != 2;
    if (adding) {
        TAppPara *para = GetAppPara();
        if (!para)
            return false;
        m_sCode = QString::number(para->GetKeyID());
    }
    // The code= where clause identifies the row that getUpdate changes.
    res->setTable(QStringLiteral("t_sys_Formula"), QStringLiteral("code=") + SqlQuoted(m_sCode),
                  true);
    res->AddParam(QStringLiteral("name"), name, qelStrQuoted);
    res->AddParam(QStringLiteral("PCode"), m_sPcode, qelStrQuoted);
    res->AddParam(QStringLiteral("groupNo"), edtGroupNo->text(), qelStrQuoted);
    // Type "2" is the formula kind tested throughout the view.
    res->AddParam(QStringLiteral("type"), QStringLiteral("2"), qelStrQuoted);
    res->AddParam(QStringLiteral("RepeatFlag"), flag, qelStrQuoted);
    if (adding) {
        res->AddParam(QStringLiteral("Code"), m_sCode, qelStrQuoted);
        // New formulas go to the end of the report.
        res->AddParam(QStringLiteral("seqno"), QString::number(m_Node ? m_Node->Count() : 0),
                      qelStrQuoted);
    }
    if (!ExecSQL(adding ? res->getInsert(0) : res->getUpdate(0)))
        return false;
    // Set by the first successful write, even if the dialog stays open for more adds. OpenFormula
    // reloads the tree only when this is true.
    m_isOK = true;
    if (adding) {
        // Once an add succeeds, the name is cleared. In continued mode the list is refreshed and
        // the dialog stays open; otherwise it closes with modal result 1.
        edtName->clear();
        if (chkContinue->isChecked()) {
            reloadChildren();
            return true;
        }
        setModalResult(1);
        close();
        return true;
    }
    // In change mode the dialog stays open. The tree node is patched in place only if it is still
    // the formula that was edited.
    ShowHintMessage(QStringLiteral("修改成功"), false, 1500);
    if (TTreeNode *node = m_tv->Selected(); node && node->Data() && node->Data()->sID == m_sCode) {
        m_tv->SetValue(node, QStringLiteral("name"), name);
        m_tv->SetValue(node, QStringLiteral("groupNo"), edtGroupNo->text());
        m_tv->SetValue(node, QStringLiteral("RepeatFlag"), flag);
    }
    // After a change the navigator moves to the next formula unless the current one is the last.
    if (frRecord->Index() < frRecord->Count())
        frRecord->imgNext->OnClick();
    return true;
}

// ---------------------------------------------------------------- TfFormulaView

TfFormulaView::TfFormulaView(QWidget *parent) : TQelForm(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fFormulaView"));
    setWindowTitle(QStringLiteral("报表公式"));
    resize(900, 560);
    act_Add->setText(QStringLiteral("栏目"));
    QList<QToolButton *> buttons;
    QVBoxLayout *layout = AdminToolBarLayout(this,
                                             {{"btnRefresh", act_Refresh},
                                              {"btnAdd", act_Add},
                                              {"btnModify", act_Modify},
                                              {"btnDelete", act_Delete},
                                              {"btnSave", act_Save},
                                              {"btnClose", act_Close}},
                                             buttons);
    // These indexes follow the order of the list passed to AdminToolBarLayout.
    btnRefresh = buttons[0];
    btnAdd = buttons[1];
    btnModify = buttons[2];
    btnDelete = buttons[3];
    btnSave = buttons[4];
    btnClose = buttons[5];
    auto *split = new QSplitter(Qt::Horizontal, this);
    TV = new TkivTreeView(split);
    TV->setObjectName(QStringLiteral("TV"));
    bindFormulaTree(TV);
    TV->setQelCheckBox(false);
    TV->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *right = new QWidget(split);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(4, 4, 4, 4);
    lblDetail = new QLabel(kDetailsCaption, right);
    lblDetail->setObjectName(QStringLiteral("lblDetail"));
    rightLayout->addWidget(lblDetail);
    SG = new TkivInputGrid(right);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelSetAllField(true);
    SG->setContextMenuPolicy(Qt::CustomContextMenu);
    rightLayout->addWidget(SG, 1);
    split->setSizes({300, 600});
    layout->addWidget(split, 1);

    pmTV = new QMenu(this);
    miAdd = pmTV->addAction(QStringLiteral("增加 "));
    miModify = pmTV->addAction(QStringLiteral("修改  "));
    miDelete = pmTV->addAction(QStringLiteral("删除  "));
    pmSG = new QMenu(this);
    miDeleteRow = pmSG->addAction(QStringLiteral("删除当前行"));
    TV->Loaded();
    SG->Loaded();
    // The filter catches Ctrl+Up and Ctrl+Down for MoveFormula.
    TV->installEventFilter(this);

    act_Refresh->OnExecute = [this](QObject *) { LoadTree(); };
    act_Add->OnExecute = [this](QObject *) { OpenFormula(1); };
    act_Modify->OnExecute = [this](QObject *) { OpenFormula(2); };
    act_Delete->OnExecute = [this](QObject *) { DeleteNode(); };
    act_Save->setWrites(true);
    act_Save->OnExecute = [this](QObject *) { SaveDetails(); };
    connect(miAdd, &QAction::triggered, this, [this] { OpenFormula(1); });
    connect(miModify, &QAction::triggered, this, [this] { OpenFormula(2); });
    connect(miDelete, &QAction::triggered, this, [this] { DeleteNode(); });
    connect(miDeleteRow, &QAction::triggered, this, [this] { DeleteCurrentRow(); });
    connect(TV, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (TTreeNode *node = TV->GetNodeAt(pos)) {
            TV->setSelected(node);
            // Selecting can be refused: nodeChanged puts the old node back if the user will not
            // discard edits. The menu opens only when the selection really moved to the clicked
            // node.
            if (TV->Selected() == node)
                pmTV->popup(TV->viewport()->mapToGlobal(pos));
        }
    });
    connect(SG, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The row menu is offered only while the grid is editable, which means a formula is shown.
        if (SG->QelEdit())
            pmSG->popup(SG->viewport()->mapToGlobal(pos));
    });
    TV->OnChange = [this](QObject *, TTreeNode *node) { nodeChanged(node); };
    // The type column is editable only in listFlag 1 reports, the fee class only on type "2" rows,
    // and the item only on type "0" or "1" rows. The && keeps any refusal made earlier.
    SG->OnQelCanEdit = [this](QObject *, int col, int row, bool &canEdit) {
        const QString field = SG->GetFieldName(col).toLower();
        const QString type = SG->GetValue(QStringLiteral("type"), QString(), row);
        if (field == QLatin1String("typename"))
            canEdit = canEdit && m_iReportType == 1;
        else if (field == QLatin1String("feeclassname"))
            canEdit = canEdit && type == QLatin1String("2");
        else if (field == QLatin1String("itemname"))
            canEdit = canEdit && (type == QLatin1String("0") || type == QLatin1String("1"));
    };
    SG->OnQelDropDownOpenData = [this](QObject *, QWidget *editor, int col, int row) {
        dropDownSql(editor, col, row);
    };
    // Any cell edit marks the details as unsaved, and nodeChanged checks that flag before
    // switching nodes.
    SG->OnQelEditChange = [this](QObject *, QWidget *) { m_isEdit = true; };
    // Leaving a row or an editor may add a new blank row at the end.
    SG->OnQelRowChange = [this](QObject *, int row) { ensureTrailingRow(row); };
    SG->OnQelEditExit = [this](QObject *, QWidget *) { ensureTrailingRow(SG->Row()); };
    Loaded();
}

bool TfFormulaView::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    SG->setQelEdit(true);
    // The grid's columns come from the data dictionary of sys_Formula_param. If that fails, initFm
    // returns false before the tree is loaded.
    if (!SG->OpenDict(GetDataDictSQL(QStringLiteral("sys_Formula_param"), true)))
        return false;
    // Until a formula is selected, the grid shows one defaulted data row at row 1.
    SG->ClearGrid(2);
    setDefaults(1);
    return LoadTree();
}

QString TfFormulaView::nodeValue(TTreeNode *node, const QString &field) const
{
    return node ? TV->GetValue(node, field) : QString();
}

bool TfFormulaView::LoadTree(const QString &pcode, TTreeNode *node)
{
    const QString sql = formulaTreeSql(pcode);
    if (sql.isEmpty())
        return false;
    // m_reverting keeps the clear-and-fill steps from running nodeChanged node by node.
    m_reverting = true;
    TV->ClearTree(node, false);
    const bool ok = TV->OpenData(sql, node);
    TV->expandAll();
    m_reverting = false;
    // m_current is cleared so that the node == m_current test in nodeChanged cannot skip the
    // reload.
    m_current = nullptr;
    if (!TV->Selected() && TV->GetFirstNode())
        TV->setSelected(TV->GetFirstNode());
    // The grid is reloaded even when OpenData failed. The return value reports only the tree load.
    nodeChanged(TV->Selected());
    return ok;
}

TTreeNode *TfFormulaView::reportOf(TTreeNode *node) const
{
    if (!node)
        return nullptr;
    // A report returns itself, a formula returns its parent, and anything else returns null. A
    // null report makes nodeValue return an empty string, so listFlag reads as 0.
    const int kind = nodeValue(node, QStringLiteral("type")).toInt();
    if (kind == 1)
        return node;
    if (kind == 2)
        return node->Parent();
    return nullptr;
}

void TfFormulaView::nodeChanged(TTreeNode *node)
{
    // Ignored during programmatic selection, while the form is being destroyed, or when the node
    // is already the one shown.
    if (m_reverting || m_isFormDestroy || node == m_current)
        return;
    // When details are unsaved, a refusal puts the tree's selection back on m_current under
    // m_reverting, so the unsaved grid stays on screen.
    if (m_isEdit && m_current) {
        TAppPara *para = GetAppPara();
        if (!para || para->qelMessageBox(QStringLiteral("是否切换栏目且不保存数据"),
                                         MB_YESNO | MB_ICONQUESTION) != IDYES) {
            m_isEdit = false;
            m_reverting = true;
            TV->setSelected(m_current);
            m_reverting = false;
            return;
        }
    }
    loadNode(node);
}

void TfFormulaView::loadNode(TTreeNode *node)
{
    m_current = node;
    const int kind = nodeValue(node, QStringLiteral("type")).toInt();
    // A sysFlag of "0" hides add, change and delete. Whether the grid is editable depends only on
    // the node being a formula.
    const bool system = nodeValue(node, QStringLiteral("sysFlag")) == QLatin1String("0");
    const bool editable = node && kind == 2;
    SG->setQelEdit(editable);
    act_Save->setEnabled(editable);
    // Add is offered on reports and on formulas, and it always adds under the report (see
    // reportOf). Change and delete are offered on formulas only.
    act_Add->setVisible(!system && (kind == 1 || kind == 2));
    act_Modify->setVisible(!system && kind == 2);
    act_Delete->setVisible(!system && kind == 2);
    // The menu items and toolbar buttons follow the actions' visibility.
    miAdd->setVisible(act_Add->isVisible());
    miModify->setVisible(act_Modify->isVisible());
    miDelete->setVisible(act_Delete->isVisible());
    btnAdd->setVisible(act_Add->isVisible());
    btnModify->setVisible(act_Modify->isVisible());
    btnDelete->setVisible(act_Delete->isVisible());
    m_sCode = node && node->Data() ? node->Data()->sID : QString();
    m_spCode = node && node->Data() ? node->Data()->sParentID : QString();
    // m_iReportType is the listFlag of the owning report. It controls the type column and the
    // single-item rows.
    m_iReportType = nodeValue(reportOf(node), QStringLiteral("listFlag")).toInt();
    SG->ClearGrid(2);
    setDefaults(1);
    m_isEdit = false;
    lblDetail->setText(kDetailsCaption);
    // The grid's context menu is switched off until a formula's details have loaded.
    SG->setContextMenuPolicy(Qt::NoContextMenu);
    TqelParam *session = GetQelParam();
    // Non-formula nodes, or a missing SG template, stop here with the empty defaulted grid.
    if (!editable || !session->setSqlAppCode(QStringLiteral("SG"), QStringLiteral("fFormulaView")))
        return;
    lblDetail->setText(QStringLiteral("公式明细【") + node->Text() + QStringLiteral("】："));
    session->qelResSql()->AddParam(QStringLiteral("code"), m_sCode, qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    if (!sql.isEmpty())
        SG->OpenData(sql, true);
    SG->setContextMenuPolicy(Qt::CustomContextMenu);
    // With fewer than 2 rows there is no data row, so the grid is reset to the single one.
    if (SG->RowCount() < 2)
        SG->ClearGrid(2);
    if (SG->GetValue(QStringLiteral("type"), QString(), 1).isEmpty())
        setDefaults(1);
    // Cleared again after loading so that the filled grid counts as unchanged.
    m_isEdit = false;
}

void TfFormulaView::setDefaults(int row)
{
    // A new row defaults to a whole fee class (type "2"). Marking it unmodified keeps the defaults
    // alone from counting as a change.
    SG->SetValue(QStringLiteral("type"), QStringLiteral("2"), row);
    SG->SetValue(QStringLiteral("typename"), QStringLiteral("费用种类"), row);
    SG->SetModified(false, row);
}

void TfFormulaView::ensureTrailingRow(int row)
{
    // A defaulted row is appended only when the grid is editable, the row is the last one and it
    // has a fee class. This keeps exactly one trailing blank row once the last row is filled.
    if (!SG->QelEdit() || row != SG->RowCount() - 1 ||
        SG->GetValue(QStringLiteral("feeClassID"), QString(), row).trimmed().isEmpty())
        return;
    SG->setRowCount(SG->RowCount() + 1);
    setDefaults(SG->RowCount() - 1);
}

void TfFormulaView::dropDownSql(QWidget *editor, int col, int row)
{
    auto *edit = qobject_cast<TkivButtonedEdit *>(editor);
    if (!edit)
        return;
    // Opening a drop-down counts as an edit.
    m_isEdit = true;
    const QString field = SG->GetFieldName(col).toLower();
    const QString type = SG->GetValue(QStringLiteral("type"), QString(), row);
    QString code;
    // The fee class and type columns have their own templates. The item column uses the drug
    // template on type "0" rows and the fee template on type "1" rows, and gets none on type "2"
    // rows.
    if (field == QLatin1String("feeclassname"))
        code = QStringLiteral("feeClass");
    else if (field == QLatin1String("typename"))
        code = QStringLiteral("type");
    else if (field == QLatin1String("itemname") && type == QLatin1String("0"))
        code = QStringLiteral("drug");
    else if (field == QLatin1String("itemname") && type == QLatin1String("1"))
        code = QStringLiteral("fee");
    TqelParam *session = GetQelParam();
    if (code.isEmpty() || !session->setSqlAppCode(code, QStringLiteral("fFormulaView"))) {
        // With no template, the drop-down's SQL is emptied instead of keeping the previous
        // column's query.
        edit->DataSet()->setSQL(QString());
        return;
    }
    // The other rows' fee classes, as numbers only.
    QStringList others;
    for (int r = SG->FixedRows(); r < SG->RowCount(); ++r) {
        const QString id =
            qel::sql::RowIdText(SG->GetValue(QStringLiteral("feeClassID"), QString(), r));
        if (r != row && !id.isEmpty())
            others << id;
    }
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("pcode"), m_spCode, qelStrQuoted);
    res->AddParam(QStringLiteral("formulacode"), m_sCode, qelStrQuoted);
    // The text typed in the editor is passed as the search condition.
    res->AddParam(QStringLiteral("condition"), edit->text(), qelStrQuoted);
    res->AddParam(QStringLiteral("feeclassid"),
                  qel::sql::RowIdText(SG->GetValue(QStringLiteral("feeClassID"), QString(), row)),
                  qelStrQuoted);
    // Written ",1,2," so that it stays one text the template searches.
    res->AddParam(QStringLiteral("feeclassidList"),
                  others.isEmpty()
                      ? QString()
                      : QLatin1Char(',') + others.join(QLatin1Char(',')) + QLatin1Char(','),
                  qelStrQuoted);
    // RepeatFlag is passed only when the shown formula allows repeated fee classes.
    if (nodeValue(m_current, QStringLiteral("RepeatFlag")) == QLatin1String("1"))
        res->AddParam(QStringLiteral("RepeatFlag"), QStringLiteral("1"), qelStrQuoted);
    // The template's title is stored under sgDown_ plus the field name. When the title is not
    // empty it also configures the editor's drop-down grid.
    const QString title = res->QelSTitle();
    if (TAppPara *para = GetAppPara())
        para->m_ParamMap.setValue(QStringLiteral("sgDown_") + SG->GetFieldName(col), title,
                                  nullptr);
    if (!title.isEmpty())
        QelControlEx().SetButtonedEditGrid(edit, title);
    edit->DataSet()->setSQL(res->getsql());
}

void TfFormulaView::DeleteCurrentRow()
{
    const int row = SG->Row();
    // Nothing happens on header rows or while the grid is read-only.
    if (!SG->QelEdit() || row < SG->FixedRows())
        return;
    m_isEdit = true;
    // The last data row is cleared rather than deleted, so one row always remains, and its
    // defaults are then restored.
    if (SG->RowCount() > 2)
        SG->DeleteRow(row);
    else
        SG->ClearGrid(2);
    if (SG->GetValue(QStringLiteral("type"), QString(), 1).isEmpty())
        setDefaults(1);
}

bool TfFormulaView::SaveDetails()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped() || !SG->QelEdit() || m_sCode.isEmpty())
        return false;
    SG->ClearError();
    // The list begins by deleting every existing detail of the formula, so the inserts below
    // replace them completely.
    m_sqlList->Clear();
    m_sqlList->Add(QStringLiteral("delete from t_sys_Formula_param where FormulaCode =") +
                   SqlQuoted(m_sCode));
    // Seen keys kind_feeClass_item with their position among the rows with a fee class.
    QHash<QString, int> seen;
    int position = 0;
    bool errors = false;
    const int firstCol = SG->GetSysColCount();
    for (int row = SG->FixedRows(); row < SG->RowCount(); ++row) {
        const QString feeClass =
            qel::sql::RowIdText(SG->GetValue(QStringLiteral("feeClassID"), QString(), row));
        // Rows without a fee class are skipped and not counted. As a result, position is not the
        // grid row: if rows 1 and 3 are filled, row 3 is position 2.
        if (feeClass.isEmpty())
            continue;
        ++position;
        QString type = QStringLiteral("2");
        QString item = QStringLiteral("0");
        const QString rowType = SG->GetValue(QStringLiteral("type"), QString(), row);
        // Single drug or item rows exist only in listFlag 1 reports. Everywhere else a row is
        // saved as type "2" with item 0, whatever its type column says.
        const bool single =
            m_iReportType == 1 && (rowType == QLatin1String("0") || rowType == QLatin1String("1"));
        if (single) {
            type = rowType;
            item = qel::sql::RowIdText(SG->GetValue(QStringLiteral("itemID"), QString(), row));
            // A single row without an item is marked as an error and left out of the SQL.
            if (item.isEmpty()) {
                SG->SetError(true, QStringLiteral("名称不能为空"),
                             SG->GetFieldCol(QStringLiteral("itemname")), row);
                errors = true;
                continue;
            }
        }
        // For example, fee class 5 as a whole gives "2_5_0", and drug 12 in class 5 gives
        // "0_5_12".
        const QString key = type + QLatin1Char('_') + feeClass + QLatin1Char('_') + item;
        if (const auto it = seen.constFind(key); it != seen.constEnd()) {
            // The error goes on the first non-system column, or in listFlag 1 reports on the item
            // or fee class column.
            int col = firstCol;
            if (m_iReportType == 1)
                col = SG->GetFieldCol(single ? QStringLiteral("itemname")
                                             : QStringLiteral("feeclassname"));
            SG->SetError(true,
                         QStringLiteral("跟第【") + QString::number(*it) +
                             QStringLiteral("】行数据重复请重新设置"),
                         col, row);
            errors = true;
            continue;
        }
        // Only the first occurrence is recorded, so every later duplicate refers to that row's
        // position.
        seen.insert(key, position);
        // The fee class and item are inserted unquoted, as parsed numbers.
        m_sqlList->Add(QStringLiteral("insert into t_sys_Formula_param(FormulaCode, feeClassID, "
                                      "type, itemID) values(") +
                       SqlQuoted(m_sCode) + QStringLiteral(", ") + feeClass + QStringLiteral(", ") +
                       SqlQuoted(type) + QStringLiteral(", ") + item + QLatin1Char(')'));
    }
    // If any row has an error, no SQL runs, so the stored details stay untouched.
    if (errors) {
        ShowFormErrors(QString());
        return false;
    }
    if (!TransSQL(*m_sqlList))
        return false;
    ShowHintMessage(QStringLiteral("保存成功"), false, 1500);
    m_isEdit = false;
    return true;
}

void TfFormulaView::OpenFormula(int iOpt)
{
    TTreeNode *node = TV->Selected();
    const int kind = nodeValue(node, QStringLiteral("type")).toInt();
    const bool system = nodeValue(node, QStringLiteral("sysFlag")) == QLatin1String("0");
    // These are the same rules that decide action visibility in loadNode.
    if (!node || system || (iOpt == 1 && kind != 1 && kind != 2) || (iOpt == 2 && kind != 2))
        return;
    // A change is blocked while details are unsaved; an add is not.
    if (iOpt == 2 && m_isEdit) {
        ShowHintMessage(QStringLiteral("请先保存改变的公式"), true, 1500);
        return;
    }
    // The dialog always receives the report, so adding from a formula node adds to that formula's
    // report.
    TTreeNode *report = reportOf(node);
    TfFormula dialog(this);
    dialog.setWindowFlag(Qt::Window);
    if (!dialog.SetTV(TV, report, iOpt))
        return;
    if (TDM *dm = GetDM())
        dm->qelShowModal(&dialog, wsNormal);
    else
        dialog.qelShowModal(wsNormal);
    // m_isOK is true when at least one save in the dialog succeeded.
    if (!dialog.m_isOK)
        return;
    m_reverting = true;
    // The report's children are reloaded and the dialog's last code is selected. Then m_current is
    // cleared so that nodeChanged shows the selection's details.
    reloadFormulaChildren(TV, report, dialog.QelsCode());
    m_reverting = false;
    m_current = nullptr;
    nodeChanged(TV->Selected());
}

void TfFormulaView::DeleteNode()
{
    TTreeNode *node = TV->Selected();
    if (!node)
        return;
    const QString name = node->Text();
    // Only formulas are deletable, and system formulas (sysFlag "0") are not.
    const bool formula = nodeValue(node, QStringLiteral("type")) == QLatin1String("2") &&
                         nodeValue(node, QStringLiteral("sysFlag")) != QLatin1String("0");
    if (!formula) {
        ShowHintMessage(QStringLiteral("不能删除【") + name + QStringLiteral("】"), true, 1500);
        return;
    }
    TAppPara *para = GetAppPara();
    if (!para || para->qelMessageBox(QStringLiteral("确定要删除【") + name +
                                         QStringLiteral("】,注意删除后不能再还原"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The formula and its details are deleted in one transaction.
    const QString code = SqlQuoted(node->Data()->sID);
    TStringList sqls;
    sqls.Add(QStringLiteral("Delete t_sys_Formula where code =") + code);
    sqls.Add(QStringLiteral("Delete t_sys_Formula_param where FormulaCode =") + code);
    if (!TransSQL(sqls))
        return;
    // m_isEdit is cleared so that reprocessing the new selection does not ask to discard edits.
    m_isEdit = false;
    m_reverting = true;
    TV->DeleteNode(node);
    m_reverting = false;
    m_current = nullptr;
    nodeChanged(TV->Selected());
}

void TfFormulaView::MoveFormula(bool up)
{
    TTreeNode *node = TV->Selected();
    if (!node || nodeValue(node, QStringLiteral("type")) != QLatin1String("2"))
        return;
    // A formula already at that end of its report has no sibling, and nothing changes.
    TTreeNode *other = up ? node->getPrevSibling() : node->getNextSibling();
    TTreeNode *report = node->Parent();
    if (!other || !report)
        return;
    QStringList order;
    // IDs are collected in tree order, the two formulas are swapped, and every seqno is rewritten
    // from 0. For example, moving C up in A, B, C gives A 0, C 1, B 2.
    for (int i = 0; i < report->Count(); ++i)
        order << report->Item(i)->Data()->sID;
    order.swapItemsAt(node->Index(), other->Index());
    TStringList sqls;
    for (int i = 0; i < order.size(); ++i)
        sqls.Add(QStringLiteral("update t_sys_Formula set seqno = ") + QString::number(i) +
                 QStringLiteral(" where code=") + SqlQuoted(order[i]));
    if (!TransSQL(sqls))
        return;
    const QString code = node->Data()->sID;
    m_reverting = true;
    reloadFormulaChildren(TV, report, code);
    m_reverting = false;
    // m_current is set to the reselected node, so the grid and any unsaved details are not
    // reloaded.
    m_current = TV->Selected();
}

bool TfFormulaView::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == TV && e->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(e);
        // The modifiers must be Ctrl alone, and the key is consumed. Every other key goes to the
        // base filter.
        if (key->modifiers() == Qt::ControlModifier &&
            (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            MoveFormula(key->key() == Qt::Key_Up);
            return true;
        }
    }
    return TQelForm::eventFilter(watched, e);
}

void RegisterFormulaWindows()
{
    // Each request for "TfFormulaView" creates a new window.
    module::SetWindow(QStringLiteral("TfFormulaView"), [] { return new TfFormulaView; });
}

} // namespace qel::startup
