/*
 * Keeps a library of agreed prescriptions: a searchable list on the left, and on the right the
 * selected prescription's header edits and detail grid. Users add, modify, save, disable or
 * enable, export and group detail rows, and in call mode hand a prescription back to the caller.
 * SearchList fills SGList, and a row change runs SetSelectedRow, which loads the header and the
 * detail rows; in the clinical flavour it also checks each row's quantity. Detail edits pass
 * through the grid callbacks into DetailLookupFor, DetailCellEdited and DetailValueChanged, which
 * use the treaty_recipe_rules functions for quantities and executing departments. Callers set
 * iOpt, m_soCode, m_type and the flags through SetDialogValue before the first show and read the
 * results back through DialogValue; m_bInit silences setType and the range handler while
 * InitViewFm runs.
 */
#include "modules/inpatient/orders/recipes/treaty_recipe_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/inpatient/orders/order_grid_routines.h"
#include "modules/inpatient/orders/recipes/treaty_recipe_rules.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/inpatient/registration/ward.h"
#include "modules/inpatient/registration/list_chrome.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"

#include <QDateTime>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QShowEvent>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace ids = qel::inpatient::ids;

using namespace qel::inpatient;

namespace
{

// The four owner ranges as a literal union for cbbRange: 0 personal, 1 own department, 2 whole
// hospital, 3 all. Code 3 is also the fallback wherever no range is chosen.
const char *const kRangeSql =
    " select '0' code,'个人' name  union all  select '1' code,'本科室' name   union all select "
    "'2' code,'全院' name   union all select '3' code,'全部' name  ";

// A buttoned lookup edit owned by parent, named so the form can find it; the caller sets up its
// data later through InitCodeLookupEdit.
TkivButtonedEdit *recipeLookup(QWidget *parent, const char *name)
{
    auto *e = new TkivButtonedEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Local time in the same text form the header query reports, shown as the operator time of a new
// prescription before it is saved.
QString recipeNow()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

// Creates the three actions the base form lacks, builds the toolbar, the list panel and the
// header-and-detail panel, and wires every callback before FormCreate runs last.
TfTreatyRecipeView::TfTreatyRecipeView(QWidget *parent) : TQelIhpFrom(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fTreatyRecipeView"));
    setWindowTitle(QStringLiteral("协定处方"));
    resize(1100, 640);
    act_cancell = new TQelAction(QStringLiteral("act_cancell"), QStringLiteral("取消"),
                                 QKeySequence(Qt::Key_F2), this);
    act_Ihp_TurnGrp = new TQelAction(QStringLiteral("act_Ihp_TurnGrp"), QStringLiteral("成组"),
                                     QKeySequence(), this);
    act_ihp_disgrp = new TQelAction(QStringLiteral("act_ihp_disgrp"), QStringLiteral("解组"),
                                    QKeySequence(), this);
    act_Add->setText(QStringLiteral("新增"));
    act_Modify->setText(QStringLiteral("修改"));
    act_Save->setText(QStringLiteral("保存"));
    act_Disable->setText(QStringLiteral("停用"));
    act_Enable->setText(QStringLiteral("启用"));
    ac_Call->setText(QStringLiteral("调用"));
    act_Refresh->setText(QStringLiteral("刷新"));
    ac_Export->setText(QStringLiteral("导出"));
    ac_ShowCol->setText(QStringLiteral("设置"));
    act_Close->setText(QStringLiteral("退出"));
    act_Disable->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    act_Enable->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    SetComponentTag(act_Add, kAddID);
    SetComponentTag(act_Modify, kModifyID);
    SetComponentTag(act_Save, kSaveID);
    SetComponentTag(act_cancell, kCancelID);
    SetComponentTag(act_Disable, kDisableID);
    // Enable is tagged with kDisableID like Disable, so one privilege governs both state changes.
    SetComponentTag(act_Enable, kDisableID);
    SetComponentTag(ac_Call, kCallID);
    SetComponentTag(act_Refresh, kRefreshID);
    SetComponentTag(ac_ShowCol, kShowColID);
    SetComponentTag(ac_Export, kExportID);

    auto *layout = NewListFormLayout(this);
    auto *bar = NewListToolBar(this);
    auto *btnAdd = ListToolButton(bar, "btnAdd", act_Add);
    auto *btnModify = ListToolButton(bar, "btnModify", act_Modify);
    auto *btnSave = ListToolButton(bar, "btnSave", act_Save);
    auto *btnCancel = ListToolButton(bar, "btnCancel", act_cancell);
    // These four buttons are kept as members because showEvent hides the call and group buttons,
    // and tabLogic swaps the action behind the disable button.
    btnDisable = ListToolButton(bar, "btnDisable", act_Disable);
    btnCall = ListToolButton(bar, "btnCall", ac_Call);
    btnTurnGrp = ListToolButton(bar, "btnTurnGrp", act_Ihp_TurnGrp);
    btnDisGrp = ListToolButton(bar, "btnDisGrp", act_ihp_disgrp);
    auto *btnRefresh = ListToolButton(bar, "btnRefresh", act_Refresh);
    auto *btnExport = ListToolButton(bar, "btnExport", ac_Export);
    auto *btnSet = ListToolButton(bar, "btnSet", ac_ShowCol);
    auto *btnClose = ListToolButton(bar, "btnClose", act_Close);
    AddListToolBar(layout, bar,
                   {btnAdd, btnModify, btnSave, btnCancel, btnDisable, btnCall, btnTurnGrp,
                    btnDisGrp, btnRefresh, btnExport, btnSet, btnClose});

    auto *split = new QSplitter(Qt::Horizontal, this);
    auto *left = new QWidget(split);
    left->setObjectName(QStringLiteral("pnlLeft"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(4, 4, 4, 4);
    cbbRange = new TkivComboEdit(left);
    cbbRange->setObjectName(QStringLiteral("cbbRange"));
    leftLayout->addWidget(new QLabel(QStringLiteral("范围："), left));
    leftLayout->addWidget(cbbRange);
    bteSearch = AddListSearchRow(left, leftLayout, QStringLiteral("检索："));
    // Tab 0 lists prescriptions in use and tab 1 the disabled ones; SearchList sends state 1 only
    // for tab 1.
    TC = AddListStateTabs(left, leftLayout, {QStringLiteral("在用"), QStringLiteral("停用")});
    SGList = new TkivInputGrid(left);
    SGList->setObjectName(QStringLiteral("SGList"));
    SGList->setQelRowSelect(true);
    SGList->setToolTip(QStringLiteral("调用时双击调用 其他为双击修改处方明细"));
    leftLayout->addWidget(SGList, 1);

    auto *right = new QWidget(split);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(4, 4, 4, 4);
    auto *head = new QWidget(right);
    auto *form = new QFormLayout(head);
    edtname = new TkivLabeledEdit(head);
    edtname->setObjectName(QStringLiteral("edtname"));
    edtname->setMaxLength(30);
    edtcode = new TkivLabeledEdit(head);
    edtcode->setObjectName(QStringLiteral("edtcode"));
    edtcode->setMaxLength(10);
    edtmemo = new QLineEdit(head);
    edtmemo->setObjectName(QStringLiteral("edtmemo"));
    edtmemo->setMaxLength(50);
    bteRecipeStylePick = recipeLookup(head, "bteRecipeStylePick");
    bteSubPick = recipeLookup(head, "bteSubPick");
    bteStylepick = recipeLookup(head, "bteStylepick");
    bteStatePick = recipeLookup(head, "bteStatePick");
    cbbScode = new TkivComboEdit(head);
    cbbScode->setObjectName(QStringLiteral("cbbScode"));
    cbbScode->addItems({QStringLiteral("门诊与住院"), QStringLiteral("门诊"), QStringLiteral("住院")});
    // The call multiplier, from 0 to 1000, stays disabled until showEvent finds call mode;
    // ac_CallExecute raises anything below 1 to 1.
    spenum = new QSpinBox(head);
    spenum->setObjectName(QStringLiteral("spenum"));
    spenum->setRange(0, 1000);
    spenum->setValue(1);
    spenum->setEnabled(false);
    form->addRow(QStringLiteral("处方名称："), edtname);
    form->addRow(QStringLiteral("编    号："), edtcode);
    form->addRow(QStringLiteral("类    型："), bteRecipeStylePick);
    form->addRow(QStringLiteral("科    室："), bteSubPick);
    form->addRow(QStringLiteral("范围："), bteStylepick);
    form->addRow(QStringLiteral("状态："), bteStatePick);
    form->addRow(QStringLiteral("服务对象："), cbbScode);
    form->addRow(QStringLiteral("处方摘要："), edtmemo);
    form->addRow(QStringLiteral("倍数："), spenum);
    rightLayout->addWidget(head);
    SGDetail = new TkivInputGrid(right);
    SGDetail->setObjectName(QStringLiteral("SGDetail"));
    rightLayout->addWidget(SGDetail, 1);
    split->setSizes({330, 770});
    layout->addWidget(split, 1);

    sbMain = AddListStatusBar(this, layout, "sbMain", {200, 200, 500, 400});

    SGList->Loaded();
    SGDetail->Loaded();
    bteSearch->Loaded();
    // The filter handles double clicks on the list body and Return in the summary edit; see
    // eventFilter.
    SGList->viewport()->installEventFilter(this);
    edtmemo->installEventFilter(this);

    act_Add->OnExecute = [this](QObject *) { act_AddExecute(); };
    act_Modify->OnExecute = [this](QObject *) { act_ModifyExecute(); };
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    act_cancell->OnExecute = [this](QObject *) { act_cancellExecute(); };
    // The number passed is the state written to t_cli_xd_recipe: 1 disables, 0 enables.
    act_Disable->OnExecute = [this](QObject *) { act_DisableExecute(1); };
    act_Enable->OnExecute = [this](QObject *) { act_DisableExecute(0); };
    ac_Call->OnExecute = [this](QObject *) { ac_CallExecute(); };
    ac_Export->OnExecute = [this](QObject *) { ac_ExportExecute(); };
    act_Close->OnExecute = [this](QObject *) { act_CloseExecute(); };
    act_Refresh->OnExecute = [this](QObject *) { SearchList(); };
    // The settings go to the list when it has focus, otherwise to the detail grid under the
    // dictionary of the current flavour, the same name CheckRecipeStyle opens.
    ac_ShowCol->OnExecute = [this](QObject *) {
        if (SGList->hasFocus())
            ShowDictShowSet(SGList, QStringLiteral("T_Cli_Xd_Recipe"), this);
        else
            ShowDictShowSet(SGDetail,
                            m_station ? QStringLiteral("T_Xd_Recipe_Detail_Wst")
                                      : QStringLiteral("T_Cli_Xd_Recipe_Normal"),
                            this);
    };
    // A refused group has already marked its cells, so the error display is called with no text of
    // its own; a refusal with no errors shows nothing.
    act_Ihp_TurnGrp->OnExecute = [this](QObject *) {
        QList<RecipeCellError> errors;
        if (!GroupRecipeRows(SGDetail, &errors) && !errors.isEmpty())
            ShowFormErrors(QString());
    };
    act_ihp_disgrp->OnExecute = [this](QObject *) { UngroupRecipeRows(SGDetail); };
    TC->OnChange = [this](QObject *) { tabLogic(); };
    bteSearch->OnQelDelayChange = [this](QObject *) { SearchList(); };
    // Ignored while InitViewFm runs. A range change clears the header edits so they do not show a
    // prescription from the old list, then reloads the list.
    connect(cbbRange, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (m_bInit)
            return;
        edtname->clear();
        edtcode->clear();
        edtmemo->clear();
        SearchList();
    });
    // The service object decides the warehouse ids, so setType reads them again.
    connect(cbbScode, qOverload<int>(&QComboBox::activated), this, [this](int) {
        setType(bteRecipeStylePick->QelValue());
    });
    // A new prescription type changes the current warehouse and the group actions, then the detail
    // dictionary is reopened.
    bteRecipeStylePick->OnQelSelected = [this](QObject *) {
        setType(bteRecipeStylePick->QelValue());
        CheckRecipeStyle();
    };
    // Hidden views skip the detail load; showEvent fills the list once the form is visible.
    SGList->OnQelRowChange = [this](QObject *, int) {
        if (isVisible())
            SetSelectedRow();
    };
    // Only the clinical flavour asks the rules, and their answer is combined with AND, so it can
    // make an editable cell read-only but never the reverse; nullopt keeps the grid's own answer.
    SGDetail->OnQelCanEdit = [this](QObject *, int col, int row, bool &canEdit) {
        if (!m_station)
            return;
        if (const auto e = RecipeCellEditable(SGDetail, row, SGDetail->GetFieldName(col)))
            canEdit = canEdit && *e;
    };
    SGDetail->OnQelChangeEditCell = [this](QObject *, int col, int row, bool &) {
        DetailCellEdited(col, row);
    };
    // A click on the button queries without the typed text, and typing filters by it. An empty SQL
    // leaves the lookup's data set as it was.
    SGDetail->OnQelDropDownOpenData = [this](QObject *, QWidget *editor, int col, int row) {
        auto *lookup = qobject_cast<TkivButtonedEdit *>(editor);
        if (!lookup)
            return;
        const DetailLookup l =
            DetailLookupFor(col, row, lookup->QelButtonClicking() ? QString() : lookup->text());
        if (l.sql.isEmpty())
            return;
        lookup->QelShowTitle = l.showTitle;
        lookup->QelHideColCount = l.hiddenColumns;
        lookup->DataSet()->setSQL(l.sql);
    };
    // The entrust check reads the row's own 处方类型code, so a note's name may hold free text even
    // when the lookup chose nothing.
    SGDetail->OnQelBeforeEditChange = [this](QObject *, int col, int row, bool &cancel) {
        // A lookup that holds no chosen value leaves the cell as it was; an entrust note's
        // text may be a new one.
        const bool entrustName =
            SGDetail->GetFieldName(col).compare(QStringLiteral("名称"), Qt::CaseInsensitive) == 0 &&
            SGDetail->GetValue(QStringLiteral("处方类型code"), QString(), row).trimmed() ==
                QLatin1String("9");
        if (!entrustName && qel::baseforms::LookupHoldsNoChoice(SGDetail, col)) {
            cancel = true;
            return;
        }
        DetailBeforeEdit(col, row);
    };
    SGDetail->OnQelEditEnter = [this](QObject *, QWidget *) {
        // The entrust list offers texts; a typed new text is kept as it is.
        const bool entrustName =
            SGDetail->GetFieldName(SGDetail->Col()).compare(QStringLiteral("名称"),
                                                             Qt::CaseInsensitive) == 0 &&
            SGDetail->GetValue(QStringLiteral("处方类型code")).trimmed() == QLatin1String("9");
        SGDetail->setQelCheckButtonedEdit(entrustName);
    };
    // The row menu opens only while the detail grid is in edit mode (see the context menu handler
    // below).
    pmx = new QMenu(SGDetail);
    N_AddRow = pmx->addAction(QStringLiteral("增加一行"), this, [this] {
        SGDetail->InsertRow(-2);
    });
    N_InsertRow = pmx->addAction(QStringLiteral("插入一行"), this, [this] {
        SGDetail->InsertRow(SGDetail->Row());
    });
    N_RowUp = pmx->addAction(QStringLiteral("上移一行"), this, [this] {
        // Row 1 is the first data row and cannot move up; afterwards the cursor follows the moved
        // row to its new index.
        if (SGDetail->Row() < 2)
            return;
        const int to = SGDetail->Row() - 1;
        SGDetail->RowMoveUp(1);
        SGDetail->SetVisible(1, to, true, false);
    });
    N_RowDown = pmx->addAction(QStringLiteral("下移一行"), this, [this] {
        // The row moves only when more than two rows remain from it to RowCount: with RowCount 6,
        // row 3 moves (6 − 3 = 3) and row 4 does not (6 − 4 = 2).
        if (SGDetail->RowCount() - SGDetail->Row() <= 2)
            return;
        const int to = SGDetail->Row() + 1;
        SGDetail->RowMoveDown(1);
        SGDetail->SetVisible(1, to, true, false);
    });
    N_DeleteRow = pmx->addAction(QStringLiteral("删除一行"), this, [this] {
        // Row 0 is the fixed title row and is never deleted; after a deletion the amount total is
        // summed again.
        if (SGDetail->Row() < 1)
            return;
        SGDetail->DeleteRow(SGDetail->Row());
        recomputeAmounts();
    });
    SGDetail->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SGDetail, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (SGDetail->QelEdit())
            pmx->popup(SGDetail->mapToGlobal(at));
    });
    // Each finished editor change recomputes quantity and amount through DetailValueChanged.
    SGDetail->OnQelEditorGroupChange = [this](QObject *, QWidget *, int col, int row) {
        DetailValueChanged(col, row);
    };
    RouteListHints(QelFormEx1, sbMain, 2, QString(), 0);
    FormCreate();
}

// m_station picks the detail dictionary and turns on the edit rules, the load-time quantity
// checks, the group actions and the clinical save checks. showEvent reads it only at the first
// show to show or hide the group buttons.
void TfTreatyRecipeView::SetisStationFlag(bool on)
{
    m_station = on;
    setWindowTitle(on ? QStringLiteral("临床协定处方") : QStringLiteral("协定处方"));
}

// The combo index is the service object code: 0 outpatient and inpatient, 1 outpatient, 2
// inpatient. No selection (−1) is clamped to 0.
int TfTreatyRecipeView::serviceObject() const
{
    return std::max(0, cbbScode->currentIndex());
}

// Fixed rows and rows at or past GetUseRowCount give an empty id, so every caller's RowId check
// fails on them.
QString TfTreatyRecipeView::currentId() const
{
    if (SGList->Row() < SGList->FixedRows() || SGList->Row() >= SGList->GetUseRowCount())
        return QString();
    return SGList->GetValue(QStringLiteral("id")).trimmed();
}

// Runs its setup only once, on the first non-spontaneous show, because it depends on dialog values
// set before showing. A non-zero iOpt at that moment means call mode, which shows the call action
// and enables the multiplier at 1.
void TfTreatyRecipeView::showEvent(QShowEvent *e)
{
    TQelIhpFrom::showEvent(e);
    if (m_shown || e->spontaneous())
        return;
    m_shown = true;
    m_CallFlag = iOpt != 0;
    ac_Call->setVisible(m_CallFlag);
    btnCall->setVisible(m_CallFlag);
    if (m_CallFlag) {
        spenum->setEnabled(true);
        spenum->setValue(1);
        m_Times = QStringLiteral("1");
    }
    // m_bInit is true only around InitViewFm, so the range and type handlers it may trigger do
    // nothing.
    m_bInit = true;
    InitViewFm();
    m_bInit = false;
    act_Ihp_TurnGrp->setVisible(m_station);
    act_ihp_disgrp->setVisible(m_station);
    btnTurnGrp->setVisible(m_station);
    btnDisGrp->setVisible(m_station);
    // Adding into a new prescription starts in add mode at once; otherwise save and cancel stay
    // off until an add or modify, and privileges are applied to the buttons.
    if (m_isAddToNewXD) {
        act_AddExecute();
        SearchList();
    } else {
        SearchList();
        act_Save->setEnabled(false);
        act_cancell->setEnabled(false);
        SetPrivilege();
    }
    SetControlFocus(bteSearch);
}

// Loads the combo and lookup data, opens the list dictionary, resets both grids and unlocks and
// clears the header, with the detail grid read-only.
void TfTreatyRecipeView::InitViewFm()
{
    cbbRange->OpenData(QString::fromUtf8(kRangeSql), true);
    InitCodeLookupEdit(bteRecipeStylePick, QStringLiteral("26"), true);
    InitCodeLookupEdit(bteSubPick, QStringLiteral("deptid"), true);
    InitCodeLookupEdit(bteStylepick, QStringLiteral("recipestyle"), true);
    InitCodeLookupEdit(bteStatePick, QStringLiteral("recipestate"), true);
    SGList->OpenDict(GetDataDictSQL(QStringLiteral("T_Cli_Xd_Recipe"), true));
    SGList->ClearGrid(2);
    InitEdt(true, true);
    SGDetail->setQelEdit(false);
    // A service object given by the caller is fixed: the combo shows it and cannot be changed.
    if (!m_soCode.isEmpty()) {
        cbbScode->setCurrentIndex(m_soCode.toInt());
        cbbScode->setEnabled(false);
    }
    TqelParam *session = GetQelParam();
    TDM *dm = GetDM();
    QString range;
    // The range this operator last used is stored against the menu id kTreatyMenu and read through
    // the optCustom template; rememberRange writes it.
    if (session && dm && session->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("optCustom"))) {
        TResSql *res = session->qelResSql();
        res->AddParam(QStringLiteral("code"), QString::number(ids::kTreatyMenu), qelStrQuoted);
        res->AddParam(QStringLiteral("optid"), session->m_opterID, qelStrQuoted);
        const QString sql = res->getsql();
        if (!sql.isEmpty() && OpenSQL(sql, dm->qry1))
            range = dm->getFieldByName(QStringLiteral("xdflag")).trimmed();
    }
    // Nothing remembered yet: every prescription the user may see.
    cbbRange->setQelValue(range.isEmpty() ? QStringLiteral("3") : range);
}

// Enables or locks the header edits, and with clear resets them to a new prescription's defaults:
// type 1 western, state 0 in use, range 0 personal.
void TfTreatyRecipeView::InitEdt(bool enable, bool clear)
{
    for (QWidget *w : std::initializer_list<QWidget *>{edtname, edtcode, edtmemo,
                                                        bteRecipeStylePick, bteSubPick,
                                                        bteStatePick})
        w->setEnabled(enable);
    // The owner range may be changed only with the kRangeID privilege, and the service object only
    // when the caller did not fix it.
    bteStylepick->setEnabled(enable && GetQelParam()->getPrivilege(kRangeID) == 1);
    cbbScode->setEnabled(enable && m_soCode.isEmpty());
    if (!clear)
        return;
    edtname->clear();
    edtmemo->clear();
    edtcode->clear();
    bteRecipeStylePick->InitValue(QStringLiteral("1"), QStringLiteral("西药处方"));
    bteStatePick->InitValue(QStringLiteral("0"), QStringLiteral("在用"));
    bteStylepick->InitValue(QStringLiteral("0"), QStringLiteral("个人"));
}

// Fills the list from the ftreatyrecipeview template with the tab's state, the service object, the
// range (3 when empty), the flavour, the search text, the operator and the department. False when
// the template cannot be set or the query fails.
bool TfTreatyRecipeView::SearchList()
{
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("ftreatyrecipeview")))
        return false;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("state"), QString::number(TC->TabIndex() == 1 ? 1 : 0),
                  qelStrQuoted);
    res->AddParam(QStringLiteral("socode"), m_soCode.isEmpty() ? QString::number(serviceObject())
                                                                : m_soCode,
                  qelStrQuoted);
    const QString range = cbbRange->QelValue();
    res->AddParam(QStringLiteral("flag"), range.isEmpty() ? QStringLiteral("3") : range,
                  qelStrQuoted);
    res->AddParam(QStringLiteral("sflag"), m_station ? QStringLiteral("1") : QStringLiteral("0"),
                  qelStrQuoted);
    res->AddParam(QStringLiteral("condition"), bteSearch->text().trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("opterid"), session->m_opterID, qelStrQuoted);
    res->AddParam(QStringLiteral("deptid"), session->m_deptID, qelStrQuoted);
    // The type filter applies only in call mode, so a caller that set m_type sees only
    // prescriptions of that type.
    if (m_CallFlag && !m_type.isEmpty())
        res->AddParam(QStringLiteral("type"), m_type, qelStrQuoted);
    const QString sql = res->getsql();
    const bool ok = !sql.isEmpty() && SGList->OpenData(sql, true);
    // The current row may have changed with the new data, so the header and details are reloaded.
    if (isVisible())
        SetSelectedRow();
    return ok;
}

// Loads the current prescription into the header and detail grid. It starts by locking both and
// resetting the quantity mark count, so a row without an id leaves an empty, read-only view.
void TfTreatyRecipeView::SetSelectedRow()
{
    InitEdt(false, false);
    SGDetail->setQelEdit(false);
    m_quantityMarks = 0;
    const auto id = RowId(currentId());
    if (!id) {
        SGDetail->ClearGrid(2);
        return;
    }
    TqelParam *session = GetQelParam();
    TDM *dm = GetDM();
    if (!session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("fTreatyRecipe")))
        return;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("id"), QString::number(*id), qelStrQuoted);
    QString sql = res->getsql();
    // A failed or empty header query ends the load silently and leaves the detail grid as it was.
    if (sql.isEmpty() || !OpenSQL(sql, dm->qry1) || dm->qry1->Eof())
        return;
    const auto f = [dm](const char *name) {
        return dm->getFieldByName(QString::fromUtf8(name)).trimmed();
    };
    edtname->setText(f("处方名称"));
    edtcode->setText(f("处方编号"));
    edtmemo->setText(f("摘要"));
    static const QStringList ranges = {QStringLiteral("个人"), QStringLiteral("本科室"),
                                       QStringLiteral("全院")};
    // 所属 0 to 2 index the range names; any other code keeps its value with an empty name, because
    // QStringList::value answers an empty string out of range.
    bteStylepick->InitValue(f("所属"), ranges.value(f("所属").toInt()));
    bteStatePick->InitValue(f("rstate"), f("处方状态"));
    bteSubPick->InitValue(f("科室id"), f("科室"));
    // Type "0" is shown as herbal; every other code is shown as western.
    bteRecipeStylePick->InitValue(f("处方类型"), f("处方类型") == QLatin1String("0")
                                                    ? QStringLiteral("中药处方")
                                                    : QStringLiteral("西药处方"));
    cbbScode->setCurrentIndex(f("socode").toInt());
    m_sOpterID = f("操作员id");
    sbMain->setPanelText(3, QStringLiteral("操作员：") + f("操作员") +
                                QStringLiteral("  操作时间：") + f("操作时间"));
    const bool inUse = TC->TabIndex() != 1;
    if (inUse) {
        act_Add->setEnabled(true);
        // Modify is allowed for the operator's own prescriptions, or for anyone with the kOthersID
        // privilege; act_ModifyExecute checks the same rule again.
        act_Modify->setEnabled(m_sOpterID == session->m_opterID ||
                               session->getPrivilege(kOthersID) == 1);
        act_Save->setEnabled(false);
    }
    CheckRecipeStyle();
    if (!session->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("TmpTreatyLoad")))
        return;
    res = session->qelResSql();
    const RecipeWarehouses w = RecipeWarehouseIds(serviceObject());
    res->AddParam(QStringLiteral("RecipeID"), QString::number(*id), qelStrQuoted);
    // The detail query gets both warehouses as "herbal,western", in that order.
    res->AddParam(QStringLiteral("dwh"), w.herbalId + QLatin1Char(',') + w.westernId,
                  qelStrQuoted);
    sql = res->getsql();
    if (sql.isEmpty() || !SGDetail->OpenData(sql, true))
        return;
    if (m_station) {
        // Clinical loads merge the stored groups first, then fill the dosage and frequency cache
        // columns in two queries. The result is not checked, because CalcRecipeQuantity queries
        // whatever the cache lacks.
        XDSGMergeCell(false);
        LoadDosageCache(this, SGDetail);
        const RecipeDosageLookups lookups = FormDosageLookups(this);
        for (int r = 1; r < SGDetail->GetUseRowCount(); ++r) {
            // Entrust notes carry no quantity or unit and are not checked.
            if (SGDetail->GetValue(QStringLiteral("处方类型code"), QString(), r) == QLatin1String("9"))
                continue;
            // A row without a unit code has its unit name cleared and the cell marked, so it
            // cannot be saved with a stale name.
            if (SGDetail->GetValue(QStringLiteral("单位code"), QString(), r).trimmed().isEmpty()) {
                SGDetail->SetValue(QStringLiteral("单位"), QString(), r);
                if (const int c = SGDetail->GetFieldCol(QStringLiteral("单位")); c >= 0)
                    SGDetail->SetError(true, QStringLiteral("单位有问题"), c, r);
            }
            const QString stored = SGDetail->GetValue(QStringLiteral("数量"), QString(), r);
            const QString computed = CalcRecipeQuantity(SGDetail, r, lookups);
            // Only a difference of 1 or more is marked: stored 10 against computed 10.5 passes,
            // and stored 10 against computed 12 gets the mark with the text 【12】.
            if (std::abs(stored.toDouble() - computed.toDouble()) >= 1) {
                ++m_quantityMarks;
                if (const int c = SGDetail->GetFieldCol(QStringLiteral("数量")); c >= 0)
                    SGDetail->SetError(true,
                                       QStringLiteral("数量有问题,计算出应该为【") + computed +
                                           QStringLiteral("】"),
                                       c, r);
            }
        }
        if (m_quantityMarks > 0)
            ShowHintMessage(QStringLiteral("当前协定明细的数量有问题,有可能是药品字典更新引起,"
                                           "请及时校对数量"),
                            true, 1500);
    }
    sbMain->setPanelText(1, QStringLiteral("第") + QString::number(SGList->Row()) +
                                QStringLiteral("行  名称：") + edtname->text());
}

// Clears and reopens the detail dictionary. The choice depends only on the clinical flag, not on
// the prescription type; the answer is OpenDict's result.
bool TfTreatyRecipeView::CheckRecipeStyle()
{
    SGDetail->ClearDict();
    const bool ok = SGDetail->OpenDict(GetDataDictSQL(
        m_station ? QStringLiteral("T_Xd_Recipe_Detail_Wst") : QStringLiteral("T_Cli_Xd_Recipe_Normal"),
        true));
    return ok;
}

// Reads the two warehouse ids of the current service object and their names. It then picks the
// current one by type ("0" herbal, anything else western) and allows grouping only for non-herbal
// prescriptions. Skipped during initialisation.
void TfTreatyRecipeView::setType(const QString &recipeType)
{
    if (m_bInit)
        return;
    const RecipeWarehouses w = RecipeWarehouseIds(serviceObject());
    m_sWstDwhid = w.westernId;
    m_sCstDwhid = w.herbalId;
    m_sWstDwhName = getDispenName(m_sWstDwhid);
    m_sCstDwhName = getDispenName(m_sCstDwhid);
    const bool herbal = recipeType == QLatin1String("0");
    m_sDwhid = herbal ? m_sCstDwhid : m_sWstDwhid;
    m_sDwhName = herbal ? m_sCstDwhName : m_sWstDwhName;
    act_Ihp_TurnGrp->setEnabled(!herbal);
    act_ihp_disgrp->setEnabled(!herbal);
}

// The warehouse name for an id; an id that is not an integer, a missing data module or a failed
// query gives an empty name. The id enters the SQL as the number RowId parsed, not as the raw
// text.
QString TfTreatyRecipeView::getDispenName(const QString &warehouseId)
{
    const auto id = RowId(warehouseId);
    TDM *dm = GetDM();
    if (!id || !dm ||
        !OpenSQL(QStringLiteral("select id,name from T_Bas_Drug_Warehouse where id =") +
                     QString::number(*id),
                 dm->qry1))
        return QString();
    return dm->getFieldByName(QStringLiteral("name"));
}

// true groups the checked rows just as 成组 does; false merges the cells of groups already stored in
// loaded rows.
void TfTreatyRecipeView::XDSGMergeCell(bool isInsertNo)
{
    if (isInsertNo) {
        QList<RecipeCellError> errors;
        if (!GroupRecipeRows(SGDetail, &errors) && !errors.isEmpty())
            ShowFormErrors(QString());
    } else {
        MergeLoadedRecipeGroups(SGDetail);
    }
}

// Resets the buttons for the selected tab, swaps the disable button's action between Disable and
// Enable, applies privileges and reloads the list. Cancel uses it as well, to leave edit mode.
void TfTreatyRecipeView::tabLogic()
{
    const bool inUse = TC->TabIndex() != 1;
    act_Save->setEnabled(false);
    act_cancell->setEnabled(false);
    act_Add->setEnabled(inUse);
    act_Modify->setEnabled(inUse);
    btnDisable->setDefaultAction(inUse ? act_Disable : act_Enable);
    act_Disable->setEnabled(inUse);
    act_Enable->setEnabled(!inUse);
    SetPrivilege();
    SearchList();
}

// Enters add mode. Add stays enabled and Modify disabled, the pair act_SaveExecute reads as add
// (iOpt 1).
void TfTreatyRecipeView::act_AddExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Add);
    if (lock.Skipped())
        return;
    act_Modify->setEnabled(false);
    act_Save->setEnabled(true);
    act_cancell->setEnabled(true);
    spenum->setEnabled(false);
    InitEdt(true, true);
    TDM *dm = GetDM();
    // The next code is the largest numeric custcode plus 1: with codes "3", "17" and "A1" it
    // proposes 18, because ISNUMERIC drops "A1". If the query fails the code stays empty, and
    // CheckFMErr refuses the save.
    if (dm && OpenSQL(QStringLiteral("select isnull(max(convert(int,custcode)), 0)+1 code from  "
                                     "t_cli_xd_recipe where ISNUMERIC(custcode) = 1"),
                      dm->qry1))
        edtcode->setText(dm->getFieldByName(QStringLiteral("code")));
    if (m_type == QLatin1String("0"))
        bteRecipeStylePick->InitValue(QStringLiteral("0"), QStringLiteral("中药处方"));
    // A specific range chosen in the list (not 3 or empty) becomes the new prescription's owner
    // range.
    if (cbbRange->QelValue() != QLatin1String("3") && !cbbRange->QelValue().isEmpty())
        bteStylepick->InitValue(cbbRange->QelValue(), cbbRange->currentText());
    CheckRecipeStyle();
    TqelParam *session = GetQelParam();
    bteSubPick->InitValue(session->m_deptID, session->m_deptName);
    SGDetail->setQelEdit(true);
    sbMain->setPanelText(3, QStringLiteral("操作员：") + session->m_opterName +
                                QStringLiteral("  操作时间：") + recipeNow());
    // When adding into a new prescription the grid keeps the rows OpenSGData loaded.
    if (!m_isAddToNewXD)
        SGDetail->ClearGrid(2);
    // The list stays locked until a save succeeds or cancel runs, so the current row cannot change
    // under the edit.
    SGList->setEnabled(false);
    SetControlFocus(edtname);
    // Runs last so the warehouses follow the type set above.
    setType(bteRecipeStylePick->QelValue());
}

// Enters modify mode for the current list row. Add is disabled and Modify enabled, which
// act_SaveExecute reads as modify (iOpt 2).
void TfTreatyRecipeView::act_ModifyExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Modify);
    if (lock.Skipped())
        return;
    if (!RowId(currentId())) {
        ShowHintMessage(QStringLiteral("请先选择一个协定处方！"));
        return;
    }
    TqelParam *session = GetQelParam();
    // Another user's prescription needs its own right, whatever the button showed.
    if (m_sOpterID != session->m_opterID && session->getPrivilege(kOthersID) != 1) {
        ShowHintMessage(QStringLiteral("无权修改其他人的协定处方"), true);
        return;
    }
    InitEdt(true, false);
    SGDetail->setQelEdit(true);
    act_Add->setEnabled(false);
    act_Save->setEnabled(true);
    act_cancell->setEnabled(true);
    act_Modify->setEnabled(true);
    spenum->setEnabled(false);
    SGList->setEnabled(false);
    cbbScode->setEnabled(false);
    setType(bteRecipeStylePick->QelValue());
    SetControlFocus(edtname);
}

void TfTreatyRecipeView::act_cancellExecute()
{
    // The header's error marks go with the edit they belonged to.
    qel::baseforms::TEditErrors cleared(
        this, {edtname, edtcode, bteStylepick, bteRecipeStylePick, bteStatePick});
    SGDetail->ClearError();
    SGList->setEnabled(true);
    tabLogic();
}

// Checks that the six header fields are filled, and in add mode (iOpt 1) that the code is not
// taken yet. Answers true only when nothing was marked.
bool TfTreatyRecipeView::CheckFMErr()
{
    // Each error marks its edit; the first marked edit takes the focus.
    qel::baseforms::TEditErrors marks(
        this, {edtname, edtcode, bteStylepick, bteStatePick, bteSubPick, bteRecipeStylePick});
    QStringList errors;
    const auto need = [&](QWidget *edit, bool empty, const char *text) {
        if (!empty)
            return;
        errors << QString::fromUtf8(text);
        marks.Add(edit, QString::fromUtf8(text));
    };
    need(edtname, edtname->text().trimmed().isEmpty(), "名称不可为空");
    need(edtcode, edtcode->text().trimmed().isEmpty(), "编号不可为空");
    need(bteStylepick, bteStylepick->QelValue().trimmed().isEmpty(), "所属不可为空");
    need(bteStatePick, bteStatePick->QelValue().trimmed().isEmpty(), "状态不可为空");
    need(bteSubPick, bteSubPick->QelValue().trimmed().isEmpty(), "科室不可为空");
    need(bteRecipeStylePick, bteRecipeStylePick->QelValue().trimmed().isEmpty(), "类型不可为空");
    TDM *dm = GetDM();
    if (iOpt == 1 && !edtcode->text().trimmed().isEmpty() && dm &&
        OpenSQL(QStringLiteral("SELECT count(id) id from t_cli_xd_recipe where custcode =") +
                    SqlQuoted(edtcode->text().trimmed()),
                dm->qry1) &&
        dm->getFieldByName(QStringLiteral("id")).toInt() > 0)
        need(edtcode, true, "编号已存在，请重新输入编号");
    if (!errors.isEmpty())
        ShowFormErrors(errors.join(QLatin1Char('\r')));
    marks.Finish();
    return errors.isEmpty();
}

// Stores the chosen range (3 when empty) for this operator under kTreatyMenu. It updates the
// existing row, or inserts one with a new key when none is found.
bool TfTreatyRecipeView::rememberRange(TStringList *sqls)
{
    TqelParam *session = GetQelParam();
    TDM *dm = GetDM();
    TAppPara *para = GetAppPara();
    const auto opter = RowId(session->m_opterID);
    // False without a data module, without app parameters or when the operator id is not an
    // integer, so a save that calls it stops there.
    if (!dm || !para || !opter)
        return false;
    const QString range = cbbRange->QelValue().isEmpty() ? QStringLiteral("3")
                                                         : cbbRange->QelValue();
    if (!OpenSQL(QStringLiteral("select count(*) count,id  from T_Cli_OptCustom where optid=") +
                     QString::number(*opter) + QStringLiteral(" and code=") +
                     QString::number(ids::kTreatyMenu) + QStringLiteral("  group by id"),
                 dm->qry1))
        return false;
    QString sql;
    if (!dm->qry1->Eof())
        sql = QStringLiteral("update T_Cli_OptCustom set xdflag = ") + SqlQuoted(range) +
              QStringLiteral(" where id=") + QString::number(RowId(dm->getFieldByName(QStringLiteral("id"))).value_or(0));
    else
        sql = QStringLiteral("insert into T_Cli_OptCustom(id,code,optid,xdflag) values(") +
              QString::number(para->GetKeyID()) + QStringLiteral(",'") +
              QString::number(ids::kTreatyMenu) + QStringLiteral("',") + QString::number(*opter) +
              QLatin1Char(',') + SqlQuoted(range) + QLatin1Char(')');
    // With a list, the statement joins the caller's transaction; with null it runs at once.
    if (sqls) {
        sqls->Add(sql);
        return true;
    }
    return ExecSQL(sql);
}

// Saves the header and details as one transaction: the detail check, the header check, the
// statements, the range memory, the log, then TransSQL.
void TfTreatyRecipeView::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return;
    // Add is recognised by the button states act_AddExecute leaves, Add on and Modify off, or by
    // an add into a new prescription; anything else is treated as modify.
    if ((act_Add->isEnabled() && !act_Modify->isEnabled()) || m_isAddToNewXD)
        iOpt = 1;
    else
        iOpt = 2;
    // The detail check marks the faulty cells itself, so the message box gets no text.
    if (!CheckRecipeDetailRows(SGDetail, m_station).isEmpty()) {
        ShowFormErrors(QString());
        return;
    }
    if (!CheckFMErr())
        return;
    TAppPara *para = GetAppPara();
    TqelParam *session = GetQelParam();
    RecipeHeader h;
    h.id = iOpt == 1 ? QString() : currentId();
    // A modify needs a current list row with an integer id; without one the save ends silently.
    if (iOpt == 2 && !RowId(h.id))
        return;
    h.custcode = edtcode->text().trimmed();
    h.name = edtname->text().trimmed();
    h.memo = edtmemo->text().trimmed();
    h.flag = bteStylepick->QelValue();
    h.deptid = bteSubPick->QelValue();
    h.type = bteRecipeStylePick->QelValue();
    h.state = bteStatePick->QelValue();
    h.socode = QString::number(serviceObject());
    h.clinical = m_station;
    TStringList sqls;
    const int rows = AppendRecipeSaveStatements(this, SGDetail, h, session->m_opterID,
                                                [para] { return para->GetKeyID(); }, sqls);
    // −1 means the entrust code query failed; nothing is saved.
    if (rows < 0)
        return;
    // No detail row written means no named item in the grid. The first row's name cell is marked
    // and shown.
    if (rows == 0) {
        ShowHintMessage(QStringLiteral("请选择药品名称"), true, 1500);
        if (const int c = SGDetail->GetFieldCol(QStringLiteral("名称")); c >= 0) {
            SGDetail->SetError(true, QStringLiteral("请选择药品名称"), c, 1);
            SGDetail->SetVisible(c, 1, true, true);
        }
        return;
    }
    if (!rememberRange(&sqls))
        return;
    // For a new prescription the id is read from the first statement, as the text between
    // "values(" and the next comma. This depends on the header insert being appended first, with
    // its key as the first value.
    const QString newId = iOpt == 1 ? sqls.Strings(0).section(QStringLiteral("values("), 1).section(QLatin1Char(','), 0, 0)
                                    : h.id;
    SetLogByDB(QStringLiteral("增加") + newId, newId, &sqls);
    if (!TransSQL(sqls))
        return;
    ShowHintMessage(QStringLiteral("保存成功"), false, 1500);
    act_Modify->setEnabled(true);
    act_Add->setEnabled(true);
    act_Disable->setEnabled(true);
    act_Save->setEnabled(false);
    m_isAddToNewXD = false;
    SGList->setEnabled(true);
    SearchList();
    // The list is reloaded and the cursor put on the saved id; iOpt 3 marks that no add or modify
    // is pending.
    SGList->LocationRow(QStringLiteral("id"), newId);
    iOpt = 3;
    SetPrivilege();
}

// Sets the current prescription's state, 1 to disable and 0 to enable, after a yes/no
// confirmation, writes it with a log entry in one transaction, then reloads the list.
void TfTreatyRecipeView::act_DisableExecute(int state)
{
    TQelAction *action = state == 1 ? act_Disable : act_Enable;
    TQelFormEx::TEventLock lock(QelFormEx1, action);
    if (lock.Skipped())
        return;
    const auto id = RowId(currentId());
    const QString name = SGList->GetValue(QStringLiteral("名称")).trimmed();
    TAppPara *para = GetAppPara();
    if (!id || name.isEmpty() || !para)
        return;
    const QString verb = state == 1 ? QStringLiteral("停用") : QStringLiteral("启用");
    if (para->qelMessageBox(QStringLiteral("是否") + verb + QStringLiteral("【") + name +
                                QStringLiteral("】"),
                            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    TStringList sqls;
    sqls.Add(QStringLiteral("update  t_cli_xd_recipe  set state = ") + QString::number(state) +
             QStringLiteral(" where id =  ") + QString::number(*id));
    SetLogByDB(verb + name, QString::number(*id), &sqls);
    if (!TransSQL(sqls))
        return;
    SearchList();
    ShowHintMessage(verb + QStringLiteral("【") + name + QStringLiteral("】成功"), false, 1500);
}

// Hands the current prescription to the caller, only in call mode. RecipeCall collects the checked
// detail ids and the multiplier, and the results are kept for DialogValue before the dialog closes
// with result 1.
void TfTreatyRecipeView::ac_CallExecute()
{
    if (!m_CallFlag)
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Call);
    if (lock.Skipped())
        return;
    const QString id = currentId();
    if (!RowId(id)) {
        ShowHintMessage(QStringLiteral("请选择处方"), true, 1500);
        return;
    }
    if (spenum->value() < 1)
        spenum->setValue(1);
    const RecipeCallResult r = RecipeCall(SGDetail, id, spenum->value());
    m_Recipeid = r.recipeId;
    m_XDIDList = r.detailIds;
    m_Times = r.times;
    m_isOK = true;
    setModalResult(1);
    close();
}

// Whichever grid has focus is exported: the list under the title and the tab's state, or the
// details under the title and the prescription name. An empty path gives no hint.
void TfTreatyRecipeView::ac_ExportExecute()
{
    const bool list = SGList->hasFocus();
    const QString name =
        list ? windowTitle() + (TC->TabIndex() != 1 ? QStringLiteral("【正常】") : QStringLiteral("【停用】")) +
                   QStringLiteral(".xls")
             : windowTitle() + QStringLiteral("_") + edtname->text().trimmed() +
                   QStringLiteral("明细.xls");
    TkivInputGrid *g = list ? SGList : SGDetail;
    const QString path = g->SaveToExcellSheet(name, 0, true);
    if (path.isEmpty())
        return;
    ShowHintMessage(path + QStringLiteral("   导出成功！"), false, 1500);
    sbMain->setPanelText(3, QStringLiteral("导出文件路径：") + path);
}

// Closing stores the range at once. Only when that succeeds is the flavour reset to non-clinical,
// which also restores the plain title.
void TfTreatyRecipeView::act_CloseExecute()
{
    if (rememberRange(nullptr))
        SetisStationFlag(false);
    close();
}

// Loads the given detail rows into the grid for adding into a new prescription. A blank SQL or a
// failed load answers false and leaves m_isAddToNewXD unchanged.
bool TfTreatyRecipeView::OpenSGData(const QString &sql, bool isNewXD)
{
    if (sql.trimmed().isEmpty() || !SGDetail->OpenData(sql, true))
        return false;
    m_isAddToNewXD = isNewXD;
    const RecipeDosageLookups lookups = FormDosageLookups(this);
    bool moved = false;
    for (int r = 1; r < SGDetail->GetUseRowCount(); ++r) {
        const QString kind = SGDetail->GetValue(QStringLiteral("类型"), QString(), r).trimmed();
        // Only drug rows are recalculated: an empty 类型 counts as "0", and only a single "0"
        // qualifies, so "01" or "1" are skipped.
        if (!(kind.isEmpty() ? QStringLiteral("0") : kind).startsWith(QLatin1Char('0')) ||
            kind.size() > 1)
            continue;
        const double before = SGDetail->GetValue(QStringLiteral("数量"), QString(), r).toDouble();
        // The quantity is set to 1 before the calculation so a row without an applicable rule
        // falls back to 1, not to the incoming value.
        SGDetail->SetValue(QStringLiteral("数量"), QStringLiteral("1"), r);
        const QString q = CalcRecipeQuantity(SGDetail, r, lookups);
        SGDetail->SetValue(QStringLiteral("数量"), q, r);
        // The amount is unit price times quantity with two decimals: 2.5 × 3 gives "7.50".
        SGDetail->SetValue(QStringLiteral("金额"),
                           FloatToFixedStr(SGDetail->GetValue(QStringLiteral("单价"), QString(), r)
                                                   .toDouble() * q.toDouble(),
                                           2),
                           r);
        // A change above 0.001 in any row triggers the hint to check the quantities again.
        if (std::abs(before - q.toDouble()) > 0.001)
            moved = true;
    }
    if (moved)
        ShowHintMessage(QStringLiteral("数量有根据剂量*频次做调整,请再次核对"), true, 1500);
    SGDetail->SumValue(QStringLiteral("金额"));
    return true;
}

void TfTreatyRecipeView::recomputeAmounts()
{
    SGDetail->SumValue(QStringLiteral("金额"));
}

// Reacts to a finished cell edit. A name entered on the last used row appends a new empty row, and
// non-entrust rows also get a price flag, a prescription type derived from the chosen item, and an
// executing department.
void TfTreatyRecipeView::DetailCellEdited(int col, int row)
{
    const QString field = SGDetail->GetFieldName(col);
    const bool entrust =
        SGDetail->GetValue(QStringLiteral("处方类型code"), QString(), row).trimmed() == QLatin1String("9");
    const bool lastRow = row == SGDetail->GetUseRowCount() - 1;
    if (entrust) {
        if (field.compare(QStringLiteral("名称"), Qt::CaseInsensitive) == 0 && lastRow)
            SGDetail->InsertRow(SGDetail->GetUseRowCount());
        return;
    }
    SGDetail->SetValue(QStringLiteral("priceflag"), QStringLiteral("1"), row);
    if (field.compare(QStringLiteral("名称"), Qt::CaseInsensitive) == 0) {
        if (lastRow)
            SGDetail->InsertRow(SGDetail->GetUseRowCount());
        const QString kind = SGDetail->GetValue(QStringLiteral("类型"), QString(), row).trimmed();
        const QString dwh = SGDetail->GetValue(QStringLiteral("dwhID"), QString(), row).trimmed();
        // The type follows the item's warehouse only when the herbal and western warehouses
        // differ: herbal gives 0 中药, western gives 1 西药. A fee item (类型 1) always gives 2 项目; with
        // equal warehouses a drug keeps its type.
        if (kind != QLatin1String("1") && m_sCstDwhid != m_sWstDwhid) {
            if (!dwh.isEmpty() && dwh == m_sCstDwhid) {
                SGDetail->SetValue(QStringLiteral("处方类型code"), QStringLiteral("0"), row);
                SGDetail->SetValue(QStringLiteral("处方类型"), QStringLiteral("中药"), row);
            } else if (!dwh.isEmpty() && dwh == m_sWstDwhid) {
                SGDetail->SetValue(QStringLiteral("处方类型code"), QStringLiteral("1"), row);
                SGDetail->SetValue(QStringLiteral("处方类型"), QStringLiteral("西药"), row);
            }
        } else if (kind == QLatin1String("1")) {
            SGDetail->SetValue(QStringLiteral("处方类型code"), QStringLiteral("2"), row);
            SGDetail->SetValue(QStringLiteral("处方类型"), QStringLiteral("项目"), row);
        }
    }
    // Runs on every non-entrust edit and may show the missing-warehouse box; its result is not
    // used here.
    FillRecipeExecDept(this, SGDetail, row, serviceObject());
}

// Chooses the SQL and display settings of the lookup opened on a detail cell, by field and by the
// row's prescription type. An empty sql means no lookup for that cell.
TfTreatyRecipeView::DetailLookup TfTreatyRecipeView::DetailLookupFor(int col, int row,
                                                                   const QString &typed)
{
    DetailLookup l;
    const QString field = SGDetail->GetFieldName(col);
    const auto is = [&field](const char *name) {
        return field.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0;
    };
    const auto value = [this, row](const char *f) {
        return SGDetail->GetValue(QString::fromUtf8(f), QString(), row).trimmed();
    };
    const QString typeCode = value("处方类型code");
    TqelParam *session = GetQelParam();
    // A named template with its parameters; typed text goes in with the quoting type.
    const auto fromTemplate = [&](const QString &key, const QString &app,
                                  const QList<QPair<QString, QString>> &params) {
        const bool ok = key.isEmpty() ? session->setSqlAppCodeByID(app, true)
                                      : session->setSqlAppCode(key, app);
        if (!ok)
            return QString();
        TResSql *res = session->qelResSql();
        for (const auto &[name, v] : params)
            res->AddParam(name, v, qelStrQuoted);
        return res->getsql();
    };
    QList<QPair<QString, QString>> cond;
    if (!typed.isEmpty())
        cond.append({QStringLiteral("condition"), typed});
    if (is("名称")) {
        // Entrust notes pick from the advice memo texts, with no title and the first column
        // hidden.
        if (typeCode == QLatin1String("9")) {
            l.sql = fromTemplate(QStringLiteral("sg"), QStringLiteral("adviceMemo"), cond);
            l.showTitle = false;
            l.hiddenColumns = 1;
            return l;
        }
        // A type code that is not an integer becomes −1. The type goes in unless 类型, read on the
        // grid's current row with "3" as the fallback argument, is "3" and the code is −1.
        bool ok = false;
        int t = typeCode.toInt(&ok);
        if (!ok)
            t = -1;
        const QString kind = SGDetail->GetValue(QStringLiteral("类型"), QStringLiteral("3"), SGDetail->Row()).trimmed();
        auto params = cond;
        if (!(kind == QLatin1String("3") && t == -1))
            params.append({QStringLiteral("type"), QString::number(t)});
        if (serviceObject() != 0)
            params.append({QStringLiteral("socode"), QString::number(serviceObject())});
        // The warehouse follows the type: 0 herbal, 1 western, anything else the current one from
        // setType.
        params.append({QStringLiteral("dwhid"), t == 0 ? m_sCstDwhid : t == 1 ? m_sWstDwhid : m_sDwhid});
        l.sql = fromTemplate(QStringLiteral("sg"), QStringLiteral("ftreatyrecipedrug"), params);
        l.hiddenColumns = 12;
        return l;
    }
    if (is("执行科室")) {
        const QString kind = value("类型");
        // Drug rows (类型 0 or empty) choose between the two warehouses; both ids must be integers,
        // or no lookup is offered.
        if (kind == QLatin1String("0") || kind.isEmpty()) {
            // The two warehouses as a literal union; ids as integers, names quoted.
            const auto w = RowId(m_sWstDwhid), c = RowId(m_sCstDwhid);
            if (!w || !c)
                return l;
            l.sql = QStringLiteral("select ") + QString::number(*w) + QStringLiteral(" 执行科室ID,") +
                    SqlQuoted(m_sWstDwhName) + QStringLiteral(" 执行科室 union all select ") +
                    QString::number(*c) + QStringLiteral(" 执行科室ID,") + SqlQuoted(m_sCstDwhName) +
                    QStringLiteral(" 执行科室 ");
        } else if (kind == QLatin1String("1")) {
            // Fee items (类型 1) use the department template; other kinds get no lookup.
            l.sql = fromTemplate(QStringLiteral("sg"), QStringLiteral("ftreatyrecipedept"), cond);
        }
        return l;
    }
    if (is("煎服脚注"))
        l.sql = fromTemplate(QStringLiteral("sg"), QStringLiteral("ftreatyrecipejfjz"), {});
    else if (is("煎法"))
        l.sql = fromTemplate(QStringLiteral("sg"), QStringLiteral("ftreatyrecipejf"), {});
    else if (is("用法"))
        l.sql = fromTemplate(QStringLiteral("sg"),
                             typeCode == QLatin1String("0")   ? QStringLiteral("cstuse")
                             : typeCode == QLatin1String("1") ? QStringLiteral("wstuse")
                                                              : QStringLiteral("XDuse"),
                             {});
    else if (is("频次")) {
        auto params = cond;
        params.append({QStringLiteral("SearchType"), QStringLiteral("2")});
        params.append({QStringLiteral("stype"), typeCode.isEmpty() ? QStringLiteral("2") : typeCode});
        l.sql = fromTemplate(QString(), QStringLiteral("Frequency_CliDocStation"), params);
    } else if (is("单位")) {
        // Fee items and rows without an item have no unit lookup. The warehouse falls back to "0"
        // when the one for the type is unset.
        if (value("itemid").isEmpty() || typeCode == QLatin1String("2"))
            return l;
        const QString dwh = typeCode == QLatin1String("0") ? m_sCstDwhid : m_sWstDwhid;
        l.sql = fromTemplate(QString(), QStringLiteral("fTreatyRecipeView_UnitSearch"),
                             {{QStringLiteral("drugid"), value("itemid")},
                              {QStringLiteral("dwhId"), dwh.isEmpty() ? QStringLiteral("0") : dwh}});
        l.hiddenColumns = 2;
    } else if (is("处方类型")) {
        // The types are the active codes of class 1101, plus 2 项目 and 9 嘱托, the codes
        // DetailCellEdited and the entrust checks use.
        l.sql = QStringLiteral("select code 处方类型code,name 处方类型 from t_bas_code_detail where "
                               "classid = 1101 and state = 0 union all select 2 处方类型code, '项目' "
                               "处方类型 union all select 9 处方类型code, '嘱托' 处方类型 ");
    } else if (is("医嘱期效")) {
        l.sql = QStringLiteral("select code 医嘱期效code,name 医嘱期效 from t_bas_code_detail where "
                               "classid = 1102");
    }
    return l;
}

// Editing the prescription type first empties the whole row, so no values chosen under the old
// type remain. Validity codes 0 and 1 then get their names 长 and 临 again; other codes are left as
// they are.
void TfTreatyRecipeView::DetailBeforeEdit(int col, int row)
{
    if (SGDetail->GetFieldName(col).compare(QStringLiteral("处方类型"), Qt::CaseInsensitive) == 0)
        SGDetail->ClearRow(row);
    const QString validity = SGDetail->GetValue(QStringLiteral("医嘱期效code"), QString(), row).trimmed();
    if (validity == QLatin1String("0") || validity == QLatin1String("1")) {
        SGDetail->SetValue(QStringLiteral("医嘱期效"),
                           validity == QLatin1String("0") ? QStringLiteral("长") : QStringLiteral("临"),
                           row);
        SGDetail->SetValue(QStringLiteral("医嘱期效code"), validity, row);
    }
}

// Recomputes a non-entrust row after an editor change. The quantity is recalculated only for the
// fields it depends on, while the amount and the total are updated on every change.
void TfTreatyRecipeView::DetailValueChanged(int col, int row)
{
    if (SGDetail->GetValue(QStringLiteral("处方类型code"), QString(), row).trimmed() == QLatin1String("9"))
        return;
    const QString field = SGDetail->GetFieldName(col);
    static const QStringList quantityFields = {QStringLiteral("名称"), QStringLiteral("剂量"),
                                               QStringLiteral("频次"), QStringLiteral("天数"),
                                               QStringLiteral("单位"), QStringLiteral("付数")};
    if (quantityFields.contains(field, Qt::CaseInsensitive))
        SGDetail->SetValue(QStringLiteral("数量"),
                           CalcRecipeQuantity(SGDetail, row, FormDosageLookups(this)), row);
    SGDetail->SetValue(QStringLiteral("金额"),
                       FloatToFixedStr(SGDetail->GetValue(QStringLiteral("单价"), QString(), row)
                                               .toDouble() *
                                           SGDetail->GetValue(QStringLiteral("数量"), QString(), row)
                                               .toDouble(),
                                       2),
                       row);
    recomputeAmounts();
}

bool TfTreatyRecipeView::eventFilter(QObject *watched, QEvent *e)
{
    // A double click on a list row with an id is consumed. In call mode it calls, on the in-use
    // tab it modifies, and on the disabled tab it does nothing beyond disabling Save.
    if (watched == SGList->viewport() && e->type() == QEvent::MouseButtonDblClick &&
        RowId(currentId())) {
        act_Save->setEnabled(false);
        if (m_CallFlag) {
            spenum->setFocus();
            ac_CallExecute();
        } else if (TC->TabIndex() != 1) {
            act_ModifyExecute();
        }
        return true;
    }
    // Return in the summary edit moves the cursor to the first detail row's name and is consumed.
    if (watched == edtmemo && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(e)->key() == Qt::Key_Return) {
        if (const int c = SGDetail->GetFieldCol(QStringLiteral("名称")); c >= 0)
            SGDetail->SetVisible(c, 1, true, true);
        return true;
    }
    return TQelIhpFrom::eventFilter(watched, e);
}

// Exposes the dialog's options and results as text: flags become "1" or "0", and unknown fields
// give an empty string.
QString TfTreatyRecipeView::DialogValue(const QString &field) const
{
    const auto is = [&field](const char *name) {
        return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    if (is("iOpt"))
        return QString::number(iOpt);
    if (is("m_soCode"))
        return m_soCode;
    if (is("m_type"))
        return m_type;
    if (is("isStationFlag"))
        return flag(m_station);
    if (is("m_isAddToNewXD"))
        return flag(m_isAddToNewXD);
    if (is("m_isOK"))
        return flag(m_isOK);
    if (is("m_Recipeid"))
        return m_Recipeid;
    if (is("m_XDIDList"))
        return m_XDIDList;
    if (is("m_Times"))
        return m_Times;
    return QString();
}

// Sets dialog options from text before the first show; a flag is on for "1" or "true" in any case.
// Unknown fields are ignored, and isStationFlag goes through SetisStationFlag so the title
// follows.
void TfTreatyRecipeView::SetDialogValue(const QString &field, const QString &value)
{
    const auto is = [&field](const char *name) {
        return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    const bool on = value.trimmed() == QLatin1String("1") ||
                    value.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    if (is("iOpt"))
        iOpt = value.toInt();
    else if (is("m_soCode"))
        m_soCode = value;
    else if (is("m_type"))
        m_type = value;
    else if (is("isStationFlag"))
        SetisStationFlag(on);
    else if (is("m_isAddToNewXD"))
        m_isAddToNewXD = on;
    else if (is("m_ScaleSize"))
        m_ScaleSize = value.toInt();
}

namespace qel::inpatient
{

// Registers the view as a lendable dialog under its class name. A view made for an owner gets the
// Window flag, so it opens as its own top-level window.
void RegisterTreatyRecipeDialog()
{
    qel::module::SetLentDialog(QStringLiteral("TfTreatyRecipeView"),
                               [](QWidget *owner) -> TQelForm * {
                                   auto *view = new TfTreatyRecipeView(owner);
                                   if (owner)
                                       view->setWindowFlag(Qt::Window);
                                   return view;
                               });
}

} // namespace qel::inpatient
