/*
 * Builds and runs the inpatient doctor's workstation: a patient list (cards or grid), execution
 * and order-record lists, and four order-entry pages, all in one tab widget. The side panels show
 * only with the order pages. The constructor builds the lasting controls; the list pages, order
 * grids, right panel, order entry and its sources are built on first need. PCChange is the central
 * refresh: it ensures the page exists, sets panels and actions from DocViewPageActions and reloads
 * the page. While m_Events is set, most handlers neither write settings nor reload. Settings
 * persist in the "IhpDocParam" ini section.
 */
#include "modules/inpatient/orders/doctor/ihp_doc_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/card_board.h"
#include "controls/skin/display_grid.h"
#include "controls/skin/skinned_controls.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/form_messages.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/qel_map.h"
#include "core/text/text_utils.h"
#include "framework/connector.h"
#include "framework/dm.h"
#include "framework/error_form.h"
#include "framework/form_ex.h"
#include "framework/form_style.h"
#include "modules/inpatient/form_table.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/orders/doctor/doc_skin_test.h"
#include "modules/inpatient/orders/doctor/order_entry_tools.h"
#include "modules/inpatient/orders/doctor/order_sheet_save.h"
#include "modules/inpatient/orders/doctor/order_sources.h"
#include "modules/inpatient/orders/order_grid_routines.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/shared/baseforms/radio_group.h"
#include "modules/inpatient/registration/list_chrome.h"
#include "modules/shared/baseforms/radio_group.h"
#include "modules/inpatient/registration/stay_summary.h"
#include "modules/inpatient/registration/yb_connectors.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/sysutils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace ids = qel::inpatient::ids;

namespace qel::inpatient
{

// The page numbers follow the tab insertion order in buildLayout: 0 patients, 1 execution records,
// 2 order records, 3 to 5 the western, Chinese and other order pages, and 6 the 医嘱开立 page. Page 0
// enables the column settings only when the list grid is shown. Page 1 enables refund, and page 2
// the list actions. Pages 3 to 6 enable the entry actions, with grouping only on 3 and 6. Any
// other page keeps the defaults.
DocPageActions DocViewPageActions(int page, bool listShown)
{
    DocPageActions a{false, false, false, false, true};
    switch (page) {
    case 0:
        a.columns = listShown;
        break;
    case 1:
        a.refund = true;
        break;
    case 2:
        a.listActions = true;
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        a.entryActions = true;
        a.group = page == 3 || page == 6;
        break;
    default:
        break;
    }
    return a;
}

// A calculateType of 0 gives the simple-mode prefix and any other value the advanced one. A
// defaultType of 0, 1 or 2 appends the dosage source; other values append nothing. Example: (0, 2)
// gives "【精简模式】用法用量跟随：历史记录信息", and (1, 7) gives only "【高级模式】".
QString DocViewModeText(int calculateType, int defaultType)
{
    QString text =
        calculateType == 0 ? QStringLiteral("【精简模式】") : QStringLiteral("【高级模式】");
    switch (defaultType) {
    case 0:
        text += QStringLiteral("用法用量跟随：上条记录信息");
        break;
    case 1:
        text += QStringLiteral("用法用量跟随：基础资料设定");
        break;
    case 2:
        text += QStringLiteral("用法用量跟随：历史记录信息");
        break;
    default:
        break;
    }
    return text;
}

} // namespace qel::inpatient

using namespace qel::inpatient;

namespace
{
// The ini section holding every setting this window remembers, read and written only through
// ReadDocParam and WriteDocParam.
const char kDocParam[] = "IhpDocParam";

// All items sit in one row (the column count equals the item count) at a fixed height of 36.
TkivRadioGroup *docRadio(QWidget *parent, const char *name, const QStringList &items, int width)
{
    auto *r = new TkivRadioGroup(parent);
    r->setObjectName(QLatin1String(name));
    r->setColumns(int(items.size()));
    r->setItems(items);
    r->setFixedSize(width, 36);
    return r;
}

TkivCheckListBox *docCheckList(QWidget *parent, const char *name, const QStringList &items)
{
    auto *l = new TkivCheckListBox(parent);
    l->setObjectName(QLatin1String(name));
    for (const QString &t : items)
        l->AddItem(t);
    // The height grows with the item count as 24 + (18 × n) / 3, using integer division after the
    // multiply. Five items give 24 + 90/3 = 54, and two items give 24 + 36/3 = 36.
    l->setFixedHeight(24 + 18 * int(items.size()) / 3);
    return l;
}

QComboBox *docCombo(QWidget *parent, const char *name, const QStringList &items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    return c;
}

TkivInputGrid *docGrid(QWidget *parent, const char *name)
{
    auto *g = new TkivInputGrid(parent);
    g->setObjectName(QLatin1String(name));
    // Grids start in row-select mode; buildOrderPages turns it off again for the four entry grids.
    g->setQelRowSelect(true);
    return g;
}
} // namespace

// The controls, actions and handlers are built first, because the flow and system parameters read
// below set the visibility, enabled state and captions of actions and buttons that must already
// exist. The window comes up on the patients' side; the costly pages stay empty until needed.
TfIhpDocView::TfIhpDocView(QWidget *parent) : TQelIhpFrom(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fIhpDocView"));
    setWindowTitle(QStringLiteral("住院医生工作站"));
    resize(1280, 760);
    // The form's colour before its controls exist (FormCreate styles the rest).
    if (TDM *dm = GetDM(); dm && dm->kivFormStyle1)
        dm->kivFormStyle1->InitFormColor(this);
    buildLayout();
    bindHandlers();
    buildOrderList();

    // Creation steps of the workstation, after the base form's.
    TqelParam *s = GetQelParam();
    // The reprice action is visible only when its flow parameter is 1, and it is enabled exactly
    // when it is visible.
    act_ReCalcPrice->setVisible(s->GetFlowParam(qel::params::kFlowRepriceOnChange, 0) == 1);
    act_ReCalcPrice->setEnabled(act_ReCalcPrice->isVisible());
    // The more-conditions button appears only when the card template's SQL contains "<teshu_1",
    // compared without case.
    btnPatMore->setVisible(s->getSqlAppDetailByID(QStringLiteral("fIhpStationView_cardPat"))
                               .contains(QStringLiteral("<teshu_1"), Qt::CaseInsensitive));
    FormCreate();
    resetFirstTime();
    InitInterfaceMenu();
    // Any system value except "0" (the default is "1") turns the doctor limit on.
    // LoadPatientDoctorAndDiagnosis then defaults the prescriber to the stay's attending doctor
    // instead of the operator.
    m_isDocLimit =
        s->getSysParam(qel::params::kSysDoctorLimit, QStringLiteral("1")) != QLatin1String("0");
    const QString searchType =
        TqelParam::getLocalParam(QStringLiteral("SearchType"), QStringLiteral("2"));
    // A SearchType of "1" disables the first search option (拼音), and "0" disables the second (五笔).
    // The default "2", or any other value, leaves both enabled.
    if (searchType == QLatin1String("1"))
        lstSearch->item(0)->setFlags(lstSearch->item(0)->flags() & ~Qt::ItemIsEnabled);
    else if (searchType == QLatin1String("0"))
        lstSearch->item(1)->setFlags(lstSearch->item(1)->flags() & ~Qt::ItemIsEnabled);
    m_iOpt = 1;
    // Flow parameter 2 at 0: the doctor's stop only asks for it.
    // (The state filter of the order list takes both when its page is built.)
    m_isDocTermi = s->GetFlowParam(qel::params::kFlowStopNeedsNurse, 1) == 0;
    // Flow parameter 3 at 0: the doctor submits instead of checking.
    m_isDocChk = s->GetFlowParam(qel::params::kFlowOrdersNeedCheck, 1) == 0;
    // With the check flag set, the same action is captioned 提交. ensureListPages renames the state
    // filter items to match.
    if (m_isDocChk) {
        act_Ihp_Check->setText(QStringLiteral("提交"));
        act_Ihp_Check->setToolTip(QStringLiteral("提交"));
    }
    SetPrivilege();
    // The patient-type box is editable only when its flow parameter is 1, but it is filled either
    // way, because the header and the insurance connector read its current code.
    cePatienttype->setEnabled(s->GetFlowParam(qel::params::kFlowPatientTypeItems, 0) == 1);
    TADOQuery types;
    // Fills the patient types with the name shown and the code as item data; a failed query leaves
    // the box empty. ShowPatientHeader selects an entry by code, and openPatientTypeConnector
    // looks up the connector by the same code.
    if (OpenSQL(QStringLiteral("select code, name from T_Bas_code_detail where classid = 15 and "
                               "state = 0 order by orderno, code"),
                &types))
        for (types.First(); !types.Eof(); types.Next())
            cePatienttype->addItem(qel::sql::FieldText(types, "name"),
                                   qel::sql::FieldText(types, "code"));
}

TfIhpDocView::~TfIhpDocView() = default;

// Creates the workstation's own actions, the toolbar, and the left and centre panes of the
// splitter. The record pages, order grids and right panel stay empty widgets here, and the methods
// named in the comments below fill them later.
void TfIhpDocView::buildLayout()
{
    act_New = new TQelAction(QStringLiteral("act_New"), QStringLiteral("开立"),
                             QKeySequence(Qt::CTRL | Qt::Key_K), this);
    act_Ihp_Check = new TQelAction(QStringLiteral("act_Ihp_Check"), QStringLiteral("校对"),
                                   QKeySequence(), this);
    act_Ihp_UnCheck = new TQelAction(QStringLiteral("act_Ihp_UnCheck"), QStringLiteral("撤销校对"),
                                     QKeySequence(), this);
    act_Ihp_Patient = new TQelAction(QStringLiteral("act_Ihp_Patient"), QStringLiteral("病人"),
                                     QKeySequence(), this);
    act_Ihp_Refund = new TQelAction(QStringLiteral("act_Ihp_Refund"), QStringLiteral("退费"),
                                    QKeySequence(), this);
    act_Group =
        new TQelAction(QStringLiteral("act_Group"), QStringLiteral("成组"), QKeySequence(), this);
    act_UnGroup =
        new TQelAction(QStringLiteral("act_UnGroup"), QStringLiteral("解组"), QKeySequence(), this);
    act_Stop =
        new TQelAction(QStringLiteral("act_Stop"), QStringLiteral("停止"), QKeySequence(), this);
    act_UnStop = new TQelAction(QStringLiteral("act_UnStop"), QStringLiteral("撤销停止"),
                                QKeySequence(), this);
    act_Ihp_PatientRecord = new TQelAction(QStringLiteral("act_Ihp_PatientRecord"),
                                           QStringLiteral("过往史记录"), QKeySequence(), this);
    act_Inp_SaveAndSub = new TQelAction(QStringLiteral("act_Inp_SaveAndSub"),
                                        QStringLiteral("保存后提交"), QKeySequence(), this);
    act_Inp_SaveAndSub->setCheckable(true);
    act_ReCalcPrice = new TQelAction(QStringLiteral("act_ReCalcPrice"), QStringLiteral("重算价格"),
                                     QKeySequence(), this);
    act_DiedEdit = new TQelAction(QStringLiteral("act_DiedEdit"), QStringLiteral("死亡记录"),
                                  QKeySequence(), this);
    act_CaseHistory = new TQelAction(QStringLiteral("act_CaseHistory"), QStringLiteral("病历书写"),
                                     QKeySequence(), this);
    act_InOut = new TQelAction(QStringLiteral("act_InOut"), QStringLiteral("入出管理"),
                               QKeySequence(), this);
    act_IhpRefundWindow = new TQelAction(QStringLiteral("act_IhpRefundWindow"),
                                         QStringLiteral("住院退费"), QKeySequence(), this);
    // These actions come from the base form; only their captions and the add shortcut are set
    // here.
    act_Add->setText(QStringLiteral("新增"));
    act_Add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    act_Modify->setText(QStringLiteral("修改"));
    act_Delete->setText(QStringLiteral("删除"));
    act_Save->setText(QStringLiteral("保存"));
    ac_Edit->setText(QStringLiteral("编辑"));
    act_Print->setText(QStringLiteral("打印"));
    ac_ShowCol->setText(QStringLiteral("设置"));
    act_Refresh->setText(QStringLiteral("刷新"));
    ac_Ihp_OutHospital->setText(QStringLiteral("出院申请"));

    auto *layout = NewListFormLayout(this);
    auto *bar = new TWideToolRow(this);
    // Each call creates the button for an action and appends it to the toolbar, so the order of
    // the calls is the order of the buttons.
    auto add = [&](const char *name, QAction *a) {
        QToolButton *b = ListToolButton(bar, name, a);
        bar->addWidget(b);
        return b;
    };
    btnNew = add("btnNew", act_New);
    add("btnModify", act_Modify);
    add("btnDelete", act_Delete);
    btnSave = add("btnSave", act_Save);
    // The save menu is made here, but initFm attaches it to the button only when the doctor
    // submits.
    pmSave = new QMenu(btnSave);
    pmSave->addAction(act_Inp_SaveAndSub);
    add("btnCheck", act_Ihp_Check);
    add("btnUnCheck", act_Ihp_UnCheck);
    add("btnPatient", act_Ihp_Patient);
    add("btnRefund", act_Ihp_Refund);
    add("btnEdit", ac_Edit);
    auto *btnJoin = new QToolButton(bar);
    btnJoin->setObjectName(QStringLiteral("btnJoin"));
    btnJoin->setText(QStringLiteral("相关"));
    btnJoin->setPopupMode(QToolButton::InstantPopup);
    pmJoin = new QMenu(btnJoin);
    pmJoin->setObjectName(QStringLiteral("pmJoin"));
    for (QAction *a :
         {static_cast<QAction *>(act_CaseHistory), static_cast<QAction *>(act_InOut),
          static_cast<QAction *>(act_IhpRefundWindow), static_cast<QAction *>(ac_Ihp_OutHospital),
          static_cast<QAction *>(act_Ihp_PatientRecord), static_cast<QAction *>(act_DiedEdit)})
        pmJoin->addAction(a);
    btnJoin->setMenu(pmJoin);
    bar->addWidget(btnJoin);
    btnInterface = new QToolButton(bar);
    btnInterface->setObjectName(QStringLiteral("btnInterface"));
    btnInterface->setText(QStringLiteral("接口"));
    btnInterface->setPopupMode(QToolButton::InstantPopup);
    pmyb = new QMenu(btnInterface);
    pmyb->setObjectName(QStringLiteral("pmyb"));
    btnInterface->setMenu(pmyb);
    // The interface button's tag is the insurance-registration id; InitInterfaceMenu sends that
    // tag to the main form to get the menu filled.
    SetComponentTag(btnInterface, ids::kInsuranceRegister);
    bar->addWidget(btnInterface);
    add("btnPrint", act_Print);
    add("btnGroup", act_Group);
    add("btnUnGroup", act_UnGroup);
    add("btnStop", act_Stop);
    add("btnUnStop", act_UnStop);
    add("btnReCalc", act_ReCalcPrice);
    add("btnRefresh", act_Refresh);
    add("btnSet", ac_ShowCol);
    add("btnClose", act_Close);
    layout->addWidget(bar);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("splMain"));
    // The three panes join the splitter while empty: each pane joining works out the sizes
    // of the panes already there, with everything in them.
    auto *left = new QWidget(split);
    auto *centre = new QWidget(split);
    fldrRight = new QWidget(split);
    // Sizes too while empty: setting them works out each pane's smallest size.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 5);
    split->setStretchFactor(2, 1);
    split->setSizes({240, 820, 220});
    // The patients' page comes first: the order pages' panels show with those pages.
    fldrRight->setVisible(false);
    // Left: patient header, diagnoses, search, hint, fee box and patient type.
    left->setMinimumWidth(230);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(2, 2, 2, 2);
    auto *searchRow = new QWidget(left);
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->addWidget(new QLabel(QStringLiteral("检索："), searchRow));
    edtSearch = new TkivButtonedEdit(searchRow);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    // The same hidden-column setting is given to bteDoc in initControl.
    edtSearch->QelHideColCount = 2;
    searchLayout->addWidget(edtSearch, 1);
    leftLayout->addWidget(searchRow);
    lstSearch =
        docCheckList(left, "lstSearch",
                     {QStringLiteral("拼　音"), QStringLiteral("五　笔"), QStringLiteral("卡　号"),
                      QStringLiteral("姓　名"), QStringLiteral("住院号")});
    lstSearch->setToolTip(QStringLiteral("模糊检索范围"));
    leftLayout->addWidget(lstSearch);
    dG = new TQelDisplayGrid(left);
    dG->setObjectName(QStringLiteral("dG"));
    dG->setqeliCols(1);
    dG->setqeliHideCount(5);
    dG->setMinimumHeight(160);
    leftLayout->addWidget(dG, 2);
    auto *babyRow = new QWidget(left);
    auto *babyLayout = new QHBoxLayout(babyRow);
    babyLayout->setContentsMargins(0, 0, 0, 0);
    lblBaby = new QLabel(QStringLiteral("处方对象"), babyRow);
    cbBaby = new QComboBox(babyRow);
    cbBaby->setObjectName(QStringLiteral("cbBaby"));
    babyLayout->addWidget(lblBaby);
    babyLayout->addWidget(cbBaby, 1);
    leftLayout->addWidget(babyRow);
    // The baby selector stays hidden until ShowPatientHeader finds more than one entry for the
    // stay.
    lblBaby->setVisible(false);
    cbBaby->setVisible(false);
    leftLayout->addWidget(new QLabel(QStringLiteral("诊断信息："), left));
    reZD = new QTextEdit(left);
    reZD->setObjectName(QStringLiteral("reZD"));
    reZD->setReadOnly(true);
    reZD->setMaximumHeight(90);
    // eventFilter watches this viewport: a left double click on the diagnosis toggles the
    // visibility of the 医嘱开立 tab.
    reZD->viewport()->installEventFilter(this);
    leftLayout->addWidget(reZD);
    MemoHint =
        new QLabel(QStringLiteral("请通过上方的检索框检\n索病人信息，并在右侧\n开立处方"), left);
    MemoHint->setObjectName(QStringLiteral("MemoHint"));
    leftLayout->addWidget(MemoHint);
    auto *typeRow = new QWidget(left);
    auto *typeLayout = new QHBoxLayout(typeRow);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    typeLayout->addWidget(new QLabel(QStringLiteral("性质："), typeRow));
    cePatienttype = new QComboBox(typeRow);
    cePatienttype->setObjectName(QStringLiteral("cePatienttype"));
    typeLayout->addWidget(cePatienttype, 1);
    leftLayout->addWidget(typeRow);
    leftLayout->addStretch(1);

    // Centre: the seven pages, the doctor panel over the order pages, the fee classes.
    auto *centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(2, 2, 2, 2);
    pnlDoc = new QWidget(centre);
    pnlDoc->setObjectName(QStringLiteral("pnlDoc"));
    auto *docLayout = new QHBoxLayout(pnlDoc);
    docLayout->setContentsMargins(0, 0, 0, 0);
    docLayout->addWidget(new QLabel(QStringLiteral("医嘱医生："), pnlDoc));
    bteDoc = new TkivButtonedEdit(pnlDoc);
    bteDoc->setObjectName(QStringLiteral("bteDoc"));
    docLayout->addWidget(bteDoc);
    // The reason box comes where orders carry a reason (initControl).
    lblReason = new QLabel(QStringLiteral("原因："), pnlDoc);
    docLayout->addWidget(lblReason);
    cbbTV = docCombo(pnlDoc, "cbbTV", {});
    docLayout->addWidget(cbbTV);
    docLayout->addStretch(1);
    pnlDoc->setVisible(false);
    centreLayout->addWidget(pnlDoc);
    PC = new QTabWidget(centre);
    PC->setObjectName(QStringLiteral("PC"));
    // 我的病人
    auto *tsMyPatient = new QWidget(PC);
    tsMyPatient->setObjectName(QStringLiteral("tsMyPatient"));
    // 执行记录 and 医嘱记录 are built when first needed (ensureListPages), the order pages'
    // grids too (buildOrderPages).
    m_tsExe = new QWidget(PC);
    m_tsExe->setObjectName(QStringLiteral("tsEXE"));
    m_tsAdvice = new QWidget(PC);
    m_tsAdvice->setObjectName(QStringLiteral("tsAdvice"));
    // The object names of the four order pages, in the same order as m_orderPages and the grid
    // names in buildOrderPages.
    const char *const orderPages[] = {"tsWst", "tsCst", "tsAll", "tsNewAdvice"};
    for (std::size_t i = 0; i < m_orderPages.size(); ++i) {
        m_orderPages[i] = new QWidget(PC);
        m_orderPages[i]->setObjectName(QLatin1String(orderPages[i]));
    }
    // The tabs go in before the patients' page is filled: the first tab shows as it goes
    // in, which lays its page out, and an empty page costs nothing. They go in without
    // captions: the bar lays every tab out again on each insertion,
    // and a caption set later only marks it for the next layout.
    const std::pair<QWidget *, QString> pages[] = {{tsMyPatient, QStringLiteral("我的病人  ")},
                                                   {m_tsExe, QStringLiteral("执行记录  ")},
                                                   {m_tsAdvice, QStringLiteral("医嘱记录  ")},
                                                   {m_orderPages[0], QStringLiteral("西药处方")},
                                                   {m_orderPages[1], QStringLiteral("中药处方")},
                                                   {m_orderPages[2], QStringLiteral("检查治疗")},
                                                   {m_orderPages[3], QStringLiteral("医嘱开立  ")}};
    for (const auto &page : pages)
        PC->addTab(page.first, QString());
    for (const auto &page : pages)
        PC->setTabText(PC->indexOf(page.first), page.second);
    auto *patLayout = new QVBoxLayout(tsMyPatient);
    patLayout->setContentsMargins(2, 2, 2, 2);
    auto *conds = new QWidget(tsMyPatient);
    auto *condLayout = new QHBoxLayout(conds);
    condLayout->setContentsMargins(0, 0, 0, 0);
    condLayout->addWidget(new QLabel(QStringLiteral("格式："), conds));
    rgpLstorCard =
        docRadio(conds, "rgpLstorCard", {QStringLiteral("卡片"), QStringLiteral("清单")}, 130);
    condLayout->addWidget(rgpLstorCard);
    condLayout->addWidget(new QLabel(QStringLiteral("排序："), conds));
    rgOrder = docRadio(conds, "rgOrder", {QStringLiteral("床位"), QStringLiteral("姓名")}, 130);
    condLayout->addWidget(rgOrder);
    chkPatchg = new QCheckBox(QStringLiteral("更换病人提示清空处方"), conds);
    chkPatchg->setObjectName(QStringLiteral("chkPatchg"));
    condLayout->addWidget(chkPatchg);
    condLayout->addStretch(1);
    patLayout->addWidget(conds);
    // The range and the search on a second row, so that both rows fit a narrow tab.
    conds = new QWidget(tsMyPatient);
    condLayout = new QHBoxLayout(conds);
    condLayout->setContentsMargins(0, 0, 0, 0);
    condLayout->addWidget(new QLabel(QStringLiteral("范围："), conds));
    rgRange =
        docRadio(conds, "rgRange",
                 {QStringLiteral("个人"), QStringLiteral("科室"), QStringLiteral("全部")}, 180);
    condLayout->addWidget(rgRange);
    cbbSearchType = new QComboBox(conds);
    cbbSearchType->setObjectName(QStringLiteral("cbbSearchType"));
    condLayout->addWidget(cbbSearchType);
    condLayout->addWidget(new QLabel(QStringLiteral("检索："), conds));
    btnsearch = new TkivButtonedEdit(conds);
    btnsearch->setObjectName(QStringLiteral("btnsearch"));
    btnsearch->setMinimumWidth(100);
    condLayout->addWidget(btnsearch, 1);
    btnPatMore = new QToolButton(conds);
    btnPatMore->setObjectName(QStringLiteral("btnPatMore"));
    btnPatMore->setText(QStringLiteral("..."));
    condLayout->addWidget(btnPatMore);
    patLayout->addWidget(conds);
    pnlPatMore = new QWidget(tsMyPatient);
    pnlPatMore->setObjectName(QStringLiteral("pnlPatMore"));
    auto *moreLayout = new QHBoxLayout(pnlPatMore);
    moreLayout->setContentsMargins(0, 0, 0, 0);
    moreLayout->addWidget(new QLabel(QStringLiteral("病区:"), pnlPatMore));
    cbWard = new QComboBox(pnlPatMore);
    cbWard->setObjectName(QStringLiteral("cbWard"));
    moreLayout->addWidget(cbWard);
    moreLayout->addStretch(1);
    pnlPatMore->setVisible(false);
    patLayout->addWidget(pnlPatMore);
    // The stack starts with the card view only; patientGrid adds the list grid the first time the
    // list is chosen.
    pnlPatients = new QStackedWidget(tsMyPatient);
    btgCard = new TqelButtonGroup(pnlPatients);
    btgCard->setObjectName(QStringLiteral("btgCard"));
    pnlPatients->addWidget(btgCard);
    patLayout->addWidget(pnlPatients, 1);
    centreLayout->addWidget(PC, 1);
    pnlBottom = new QWidget(centre);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *bottomLayout = new QHBoxLayout(pnlBottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(new QLabel(QStringLiteral("费用种类："), pnlBottom));
    SGFeeClass = docGrid(pnlBottom, "SGFeeClass");
    SGFeeClass->setMaximumHeight(70);
    bottomLayout->addWidget(SGFeeClass, 1);
    centreLayout->addWidget(pnlBottom);

    // Right: history and favourites of the order pages (ensureRightPanel).
    fldrRight->setObjectName(QStringLiteral("fldrRight"));
    layout->addWidget(split, 1);

    // Five status panels. Panel 0 takes the prescriber rule, panel 1 the mode text and panel 2 the
    // warehouse names.
    SB = AddListStatusBar(this, layout, "SB", {330, 280, 300, 200, 200});

    pmPatients = new QMenu(this);
    pmPatients->setObjectName(QStringLiteral("pmPatients"));
    // One context menu serves both the cards and the list grid. bindHandlers connects its items.
    miPick = pmPatients->addAction(QStringLiteral("选择病人"));
    miView = pmPatients->addAction(QStringLiteral("查看病人"));
    miAdvice = pmPatients->addAction(QStringLiteral("医嘱记录"));
    miExe = pmPatients->addAction(QStringLiteral("执行记录"));
    miSeparator = pmPatients->addSeparator();
    miWst = pmPatients->addAction(QStringLiteral("西药开立"));
    miCst = pmPatients->addAction(QStringLiteral("中药开立"));
    miAll = pmPatients->addAction(QStringLiteral("检查治疗"));
    miNew = pmPatients->addAction(QStringLiteral("医嘱开立"));

    // Each grid and edit built here gets Loaded now. Controls made later call Loaded themselves
    // when they are created (patientGrid, buildOrderPages, initControl).
    SGFeeClass->Loaded();
    for (TkivButtonedEdit *e : {edtSearch, btnsearch, bteDoc})
        e->Loaded();
    // A right press on the card viewport selects the card under it and pops up the patient menu,
    // through eventFilter and cardMenu.
    btgCard->viewport()->installEventFilter(this);
}

TkivInputGrid *TfIhpDocView::patientGrid()
{
    if (SGPatients)
        return SGPatients;
    // Most doctors keep the cards: the list grid is made when the list is first chosen,
    // and takes then what the opening gave the other controls.
    SGPatients = docGrid(pnlPatients, "SGPatients");
    pnlPatients->addWidget(SGPatients);
    SGPatients->Loaded();
    InitLateGrid(SGPatients);
    // The walk gives the controls under its root (not the root) the form's queries.
    InitDataControls(pnlPatients);
    // The viewport is watched in eventFilter for the right-press menu and for the double click
    // that picks a patient.
    SGPatients->viewport()->installEventFilter(this);
    return SGPatients;
}

// Fills the execution and order-record pages. In this code only ensureListPages calls it, and only
// while sgAdvice is still null, so the pages are built at most once.
void TfIhpDocView::buildListPages()
{
    // 执行记录
    QWidget *tsEXE = m_tsExe;
    auto *exeLayout = new QVBoxLayout(tsEXE);
    exeLayout->setContentsMargins(2, 2, 2, 2);
    auto *exeBar = new QWidget(tsEXE);
    auto *exeBarLayout = new QHBoxLayout(exeBar);
    exeBarLayout->setContentsMargins(0, 0, 0, 0);
    chkAllPatExe = new QCheckBox(QStringLiteral("所有病人"), exeBar);
    chkAllPatExe->setObjectName(QStringLiteral("chkAllPatExe"));
    exeBarLayout->addWidget(chkAllPatExe);
    exeBarLayout->addWidget(new QLabel(QStringLiteral("医嘱类型："), exeBar));
    cbbexetype = docCombo(exeBar, "cbbexetype",
                          {QStringLiteral("全部"), QStringLiteral("长期"), QStringLiteral("临时")});
    exeBarLayout->addWidget(cbbexetype);
    lstsg1options0 =
        docCheckList(exeBar, "lstsg1options0", {QStringLiteral("长期"), QStringLiteral("临时")});
    exeBarLayout->addWidget(lstsg1options0);
    exeBarLayout->addStretch(1);
    exeLayout->addWidget(exeBar);
    sgAdviceExe = docGrid(tsEXE, "sgAdviceExe");
    exeLayout->addWidget(sgAdviceExe, 1);
    // 医嘱记录
    QWidget *tsAdvice = m_tsAdvice;
    auto *advLayout = new QVBoxLayout(tsAdvice);
    advLayout->setContentsMargins(2, 2, 2, 2);
    auto *advBar = new QWidget(tsAdvice);
    auto *advBarLayout = new QHBoxLayout(advBar);
    advBarLayout->setContentsMargins(0, 0, 0, 0);
    advBarLayout->addWidget(new QLabel(QStringLiteral("医嘱类型："), advBar));
    cbbrrtype = docCombo(advBar, "cbbrrtype",
                         {QStringLiteral("全部"), QStringLiteral("长期"), QStringLiteral("临时")});
    advBarLayout->addWidget(cbbrrtype);
    advBarLayout->addWidget(new QLabel(QStringLiteral("医嘱状态："), advBar));
    QStringList states;
    // The state combo's captions come from AdviceStateFilters in that order, so a stored
    // cbbrrstate index refers to that order.
    for (const AdviceFilter &f : AdviceStateFilters())
        states << f.caption;
    cbbrrstate = docCombo(advBar, "cbbrrstate", states);
    advBarLayout->addWidget(cbbrrstate);
    chkBoxLong =
        docCheckList(advBar, "chkBoxLong", {QStringLiteral("长期"), QStringLiteral("临时")});
    advBarLayout->addWidget(chkBoxLong);
    // Four states to begin with; ensureListPages may rename items 0, 1 and 3 and append a fifth.
    ckListState = docCheckList(advBar, "ckListState",
                               {QStringLiteral("待校对 "), QStringLiteral("己校对 "),
                                QStringLiteral("己完成"), QStringLiteral("已停止")});
    advBarLayout->addWidget(ckListState);
    chkAllPatAdv = new QCheckBox(QStringLiteral("所有病人"), advBar);
    chkAllPatAdv->setObjectName(QStringLiteral("chkAllPatAdv"));
    advBarLayout->addWidget(chkAllPatAdv);
    advBarLayout->addStretch(1);
    advLayout->addWidget(advBar);
    sgAdvice = docGrid(tsAdvice, "sgAdvice");
    advLayout->addWidget(sgAdvice, 2);
    lblExeDetail = new QLabel(QStringLiteral("医嘱执行记录："), tsAdvice);
    lblExeDetail->setObjectName(QStringLiteral("lblExeDetail"));
    advLayout->addWidget(lblExeDetail);
    SGrrexedetail = docGrid(tsAdvice, "SGrrexedetail");
    advLayout->addWidget(SGrrexedetail, 1);
    // Made while the window may be showing: the new controls show with their pages.
    for (QWidget *page : {m_tsExe, m_tsAdvice})
        for (QWidget *w : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            w->show();
    // Skin-test results open for viewing from the execution lists.
    qel::inpatient::WireDocSkinTestCells(this);
}

// Most handlers here return early, or skip their write and reload, while m_Events is set, so
// filling and restoring controls in code neither rewrites settings nor reloads data.
void TfIhpDocView::bindHandlers()
{
    act_Refresh->OnExecute = [this](QObject *s) { act_RefreshExecute(s); };
    act_tsQelAction->OnExecute = [this](QObject *s) { act_RefreshExecute(s); };
    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_New->OnExecute = [this](QObject *s) { act_NewExecute(s); };
    act_Ihp_Patient->OnExecute = [this](QObject *s) { act_Ihp_PatientExecute(s); };
    act_Ihp_PatientRecord->OnExecute = [this](QObject *s) { act_Ihp_PatientRecordExecute(s); };
    ac_Ihp_OutHospital->OnExecute = [this](QObject *s) { ac_Ihp_OutHospitalExecute(s); };
    act_DiedEdit->OnExecute = [this](QObject *s) { act_DiedEditExecute(s); };
    ac_ShowCol->OnExecute = [this](QObject *s) { ac_ShowColExecute(s); };
    act_CaseHistory->OnExecute = [this](QObject *) {
        // Opens the EMR host window with the stay id when it is a valid row id, and with an empty
        // value otherwise.
        openHostWindow(ids::kEmr, RowId(m_sInid) ? m_sInid : QString());
    };
    act_InOut->OnExecute = [this](QObject *) { OpenHisMainForm(ids::kInOutMenu, true); };
    act_IhpRefundWindow->OnExecute = [this](QObject *) {
        OpenHisMainForm(ids::kReturnFeeMenu, true);
    };
    act_Inp_SaveAndSub->OnExecute = [this](QObject *) {
        WriteDocParam(QStringLiteral("SaveAndSub"),
                      act_Inp_SaveAndSub->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    };
    // Saving sheets and starting new ones (order_sheet_save.h).
    BindSheetSave(this);
    PC->setTabBarAutoHide(false);
    connect(PC, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == pgExe || page == pgAdvice)
            ensureListPages();
        PCChange();
    });

    // Patient list conditions: each reloads unless the window is restoring its settings.
    auto reloadOn = [this](const char *key, int index) {
        if (m_Events)
            return;
        WriteDocParam(QLatin1String(key), QString::number(index));
        loadPatients();
    };
    rgOrder->OnClick = [this, reloadOn](QObject *) { reloadOn("rgOrder", rgOrder->ItemIndex()); };
    rgRange->OnClick = [this, reloadOn](QObject *) { reloadOn("rgRange", rgRange->ItemIndex()); };
    connect(cbbSearchType, &QComboBox::currentIndexChanged, this,
            [reloadOn](int i) { reloadOn("cbbSearchType", i); });
    rgpLstorCard->OnClick = [this](QObject *) {
        const int i = rgpLstorCard->ItemIndex();
        // Any index other than 1 is stored as 0, which means cards.
        WriteDocParam(QStringLiteral("rgpLstorCard"), QString::number(i == 1 ? 1 : 0));
        // The view switches without reloading: it keeps what it last held.
        setListOrCard(m_Events);
    };
    btnsearch->OnQelDelayChange = [this](QObject *) {
        if (!m_Events)
            loadPatients();
    };
    connect(cbWard, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_Events)
            loadPatients();
    });
    // The ward list is read when its panel first opens.
    connect(btnPatMore, &QToolButton::clicked, this, [this] {
        fillWards();
        pnlPatMore->setVisible(!pnlPatMore->isVisible());
    });
    // The stored value is inverted: "0" when ticked and "1" when not. RestoreDocParams ticks the
    // box only when it reads "0".
    connect(chkPatchg, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_Events)
            WriteDocParam(QStringLiteral("chkPatchg"),
                          on ? QStringLiteral("0") : QStringLiteral("1"));
    });
    lstSearch->OnClickCheck = [this](int) {
        if (!m_Events)
            WriteDocParam(QStringLiteral("lstSearch"), CheckListToIndexText(lstSearch));
    };
    // The frequency/time combo both remembers its index and refreshes the current page.
    connect(cbbTV, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_Events)
            return;
        WriteDocParam(cbbTV->objectName(), QString::number(i));
        PCChange();
    });

    // Patient search: the template's rows in the drop-down, a choice makes the stay current.
    edtSearch->OnQelSetDataSQL = [this](QObject *, QString &sql) {
        // The drop-down's SQL is rebuilt from the current text each time the control asks for it.
        sql = SearchSql(edtSearch->text());
    };
    edtSearch->OnQelSelected = [this](QObject *) {
        // The chosen row's inid, patientid and 姓名 fields go to ChooseStay, which ignores an inid
        // that is not a valid row id.
        ChooseStay(edtSearch->getFieldByName(QStringLiteral("inid"), QString()),
                   edtSearch->getFieldByName(QStringLiteral("patientid"), QString()),
                   edtSearch->getFieldByName(QStringLiteral("姓名"), QString()));
    };
    // The search box's button only clears the text; it does not change the current stay.
    edtSearch->OnQelButtonClick = [this](QObject *, int, int, QString &, QString &, bool &) {
        edtSearch->SetText(QString());
    };

    connect(miPick, &QAction::triggered, this, [this] { pickPatient(); });
    // Picks the selected patient first, then opens the lent admission dialog in mode 3 for that
    // stay. Without the dialog or a valid stay, nothing opens. The view refreshes only when the
    // dialog reports OK.
    connect(miView, &QAction::triggered, this, [this] {
        pickPatient();
        if (!qel::module::RequireLentDialog(nullptr, QStringLiteral("TfInHospital")) ||
            !RowId(m_sInid))
            return;
        std::unique_ptr<TQelForm> dialog(
            qel::module::MakeLentDialog(QStringLiteral("TfInHospital"), nullptr));
        if (dialog && dialog->initFm(3, m_sInid, ids::kAdmissionForm)) {
            ShowModalDialog(dialog.get());
            if (dialog->m_isOK)
                act_RefreshExecute(nullptr);
        }
    });
    // The menu items that pick the patient and go to a page; the two lists first untick
    // "所有病人" (without writing the setting).
    const std::pair<QAction *, int> pageItems[] = {{miAdvice, pgAdvice}, {miExe, pgExe},
                                                   {miWst, pgWst},       {miCst, pgCst},
                                                   {miAll, pgAll},       {miNew, pgNewAdvice}};
    for (const auto &[item, page] : pageItems)
        connect(item, &QAction::triggered, this, [this, page = page] {
            pickPatient();
            if (page == pgAdvice || page == pgExe)
                ensureListPages();
            if (QCheckBox *all = page == pgAdvice ? chkAllPatAdv
                                 : page == pgExe  ? chkAllPatExe
                                                  : nullptr) {
                // Setting m_Events around setChecked keeps the toggled handler from writing the
                // setting or refreshing the page.
                m_Events = true;
                all->setChecked(false);
                m_Events = false;
            }
            showPage(page);
        });
    // A double click on a card picks that patient, like the menu's 选择病人 item.
    btgCard->OnDblClick = [this](QObject *) { pickPatient(); };

    RouteListHints(QelFormEx1, SB, 3, QStringLiteral("    "), 4);
}

// Zeroes every entry of m_iFirstTime; the constructor, act_AddExecute and act_NewExecute call it.
void TfIhpDocView::resetFirstTime()
{
    std::fill(std::begin(m_iFirstTime), std::end(m_iFirstTime), 0);
}

QString TfIhpDocView::ReadDocParam(const QString &key, const QString &def) const
{
    return GetQelParam()->qelIni()->readIni(QLatin1String(kDocParam), key, def);
}

// Returns the stored index when it lies in [0, count) and 0 otherwise; a value that is not a
// number also reads as 0. With count 3, "5" gives 0 and "2" gives 2.
int TfIhpDocView::ReadDocIndex(const QString &key, int count) const
{
    const int i = StrToIntDef(ReadDocParam(key, QStringLiteral("0")), 0);
    return i >= 0 && i < count ? i : 0;
}

void TfIhpDocView::WriteDocParam(const QString &key, const QString &value)
{
    // Each write rewrites the settings file: a value kept already is not written again.
    TqelINI *ini = GetQelParam()->qelIni();
    if (ini->readIni(QLatin1String(kDocParam), key, QString()) != value)
        ini->writeIni(QLatin1String(kDocParam), key, value);
}

// Runs the base initFm and tags the actions, then resolves the warehouses; a failure there ends
// the opening with false. It fills and restores the controls with m_Events set, so no handler
// writes or reloads. Then it loads the patients and shows the patients' tab.
bool TfIhpDocView::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelIhpFrom::initFm(iOpt, sValue, iPrivilegeID);
    // A positive privilege id from the caller overrides the class id, and the discharge-request
    // action's tag is that id plus 6. Example: with 0 passed, the tag is kPrivilegeID + 6.
    const qint64 id = iPrivilegeID > 0 ? iPrivilegeID : kPrivilegeID;
    SetComponentTag(act_Ihp_Patient, kPatientID);
    SetComponentTag(act_Refresh, kRefreshID);
    SetComponentTag(ac_ShowCol, kShowColID);
    SetComponentTag(act_Ihp_PatientRecord, kPatientRecordID);
    SetComponentTag(ac_Ihp_OutHospital, id + 6);
    // If any of the three warehouses is missing or unreadable, the window does not open.
    if (!setDespenDwh())
        return false;
    m_isTimePri = GetQelParam()->m_datePri;
    m_Events = true;
    initControl();
    // The card control's path is the executable's folder with a trailing slash.
    btgCard->m_sPath =
        QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() + QLatin1Char('/');
    btgCard->ResolveStr(GetQelParam()->getSqlAppDetailByID(QStringLiteral("fIhpStationView_card")));
    RestoreDocParams();
    // Shows the cards or the list as restored, before loadPatients fills whichever one is shown.
    setListOrCard(true);
    loadPatients();
    // Renames three order tabs. applyPageMode then shows either those three or 医嘱开立, depending on
    // the mode.
    PC->setTabText(pgWst, QStringLiteral("西药医嘱"));
    PC->setTabText(pgCst, QStringLiteral("中药医嘱"));
    PC->setTabText(pgAll, QStringLiteral("其它医嘱"));
    btnNew->setPopupMode(QToolButton::DelayedPopup);
    TqelParam *s = GetQelParam();
    m_iCongStock52 = s->GetFlowParam(qel::params::kFlowStockRule, 0);
    // Both local settings default to 1, meaning the advanced mode and dosage following the base
    // data. A value that is not a number also gives 1.
    m_iMZTocalculateType = StrToIntDef(
        TqelParam::getLocalParam(QStringLiteral("ZYTocalculateType"), QStringLiteral("1")), 1);
    m_iMZDefaultType = StrToIntDef(
        TqelParam::getLocalParam(QStringLiteral("ZYDefaultType"), QStringLiteral("1")), 1);
    applyPageMode();
    // The entry's recalculation needs its dialog; the button shows that from the start.
    qel::module::RequireLentDialog(act_ReCalcPrice, QStringLiteral("TfRetryPrice"));
    // ensureOrderEntry builds nothing until this flag is set, so no order entry exists before
    // initFm has reached this point.
    m_entryDue = true;
    // The same text is set on status panel 1 right away, as described in DocViewModeText.
    m_sCfgHint = DocViewModeText(m_iMZTocalculateType, m_iMZDefaultType);
    SB->setPanelText(1, m_sCfgHint);
    // Save-then-submit exists only where the doctor submits.
    if (m_isDocChk) {
        btnSave->setMenu(pmSave);
        btnSave->setPopupMode(QToolButton::MenuButtonPopup);
        act_Inp_SaveAndSub->setVisible(true);
        act_Inp_SaveAndSub->setEnabled(true);
        act_Inp_SaveAndSub->setChecked(
            ReadDocParam(QStringLiteral("SaveAndSub"), QStringLiteral("0")) == QLatin1String("1"));
    } else {
        act_Inp_SaveAndSub->setVisible(false);
    }
    m_Events = false;
    // Switching to the patients' tab with signals blocked keeps the currentChanged handler from
    // running, so PCChange runs once, directly. It does nothing while the window is hidden;
    // showEvent then runs it on the first show.
    PC->blockSignals(true);
    PC->setCurrentIndex(pgPatients);
    PC->blockSignals(false);
    PCChange();
    // When the cards are shown and hold at least one record, the first card is selected and picked
    // at once. Otherwise the left-hand hint stays visible.
    if (btgCard->Records().getRecordCount() > 0 && pnlPatients->currentWidget() == btgCard) {
        MemoHint->setVisible(false);
        btgCard->SetSelect(QString(), QString(), 0);
        pickPatient();
    } else {
        MemoHint->setVisible(true);
    }
    return true;
}

// Mode 0 (simple) shows only the 医嘱开立 tab and its menu item. Any other mode shows the three
// specific tabs, their menu items and the separator, and hides 医嘱开立.
void TfIhpDocView::applyPageMode()
{
    const bool simple = m_iMZTocalculateType == 0;
    PC->setTabVisible(pgNewAdvice, simple);
    PC->setTabVisible(pgWst, !simple);
    PC->setTabVisible(pgCst, !simple);
    PC->setTabVisible(pgAll, !simple);
    miSeparator->setVisible(!simple);
    miWst->setVisible(!simple);
    miCst->setVisible(!simple);
    miAll->setVisible(!simple);
    miNew->setVisible(simple);
}

// Each pricing warehouse's key falls back from its zy-prefixed name to the plain name, and then to
// "1". The ids and names go into the warehouse members, and the two pricing names go on status
// panel 2. Returns false, after a hint, as soon as any warehouse is missing or its query fails.
bool TfIhpDocView::setDespenDwh()
{
    const QString wst = TqelParam::getLocalParam(
        QStringLiteral("zyWstDwh"),
        TqelParam::getLocalParam(QStringLiteral("WstDwh"), QStringLiteral("1")));
    const QString cst = TqelParam::getLocalParam(
        QStringLiteral("zyCstDwh"),
        TqelParam::getLocalParam(QStringLiteral("CstDwh"), QStringLiteral("1")));
    // A warehouse id from the settings enters SQL only as an integer; one that is not names
    // no warehouse and is refused like an empty one.
    const auto wstId = RowId(wst), cstId = RowId(cst);
    if (!wstId || !cstId) {
        ShowHintMessage(QStringLiteral("划价仓库不能为空"), true, 1500);
        return false;
    }
    // The settings usually name one warehouse for all three: each is asked for once.
    QHash<qint64, QString> names;
    auto nameOf = [this, &names](qint64 id, QString *idText, QString *name) {
        // Ids already asked for come from the cache. A query with no row caches an empty name, so
        // the id is still accepted, with no name. A failed query returns false, which ends
        // setDespenDwh.
        auto known = names.constFind(id);
        if (known == names.constEnd()) {
            TADOQuery q;
            if (!OpenSQL(QStringLiteral("select id,name from T_Bas_Drug_Warehouse where id =") +
                             QString::number(id),
                         &q))
                return false;
            known = names.insert(id, q.Eof() ? QString() : qel::sql::FieldText(q, "name"));
        }
        *idText = QString::number(id);
        *name = *known;
        return true;
    };
    if (!nameOf(*wstId, &m_sWstDwhid, &m_sWstDwhName) ||
        !nameOf(*cstId, &m_sCstDwhid, &m_sCstDwhName))
        return false;
    SB->setPanelText(2, QStringLiteral(" 西药划价仓库：") + m_sWstDwhName +
                            QStringLiteral(" 中药划价仓库：") + m_sCstDwhName);
    // The dispensing warehouse is checked after panel 2 is set, so a failure here still leaves the
    // pricing names shown.
    const auto dispen =
        RowId(TqelParam::getLocalParam(QStringLiteral("DispenDwh"), QStringLiteral("1")));
    if (!dispen) {
        ShowHintMessage(QStringLiteral("配药仓库不能为空"), true, 1500);
        return false;
    }
    return nameOf(*dispen, &m_sDispenDwh, &m_sDispenDwhName);
}

// initFm calls this while m_Events is set, so the controls filled here fire no handler that writes
// or reloads.
void TfIhpDocView::initControl()
{
    TqelParam *s = GetQelParam();
    SGFeeClass->OpenDict(GetDataDictSQL(QStringLiteral("T_ihp_Docstation_FeeClass"), true));
    // madeOrderGrids is empty until the order pages are built, so this clears nothing before then.
    for (TkivInputGrid *g : madeOrderGrids())
        g->ClearGrid(3);
    const bool reason = s->GetFlowParam(qel::params::kFlowOrderReason, 0) == 1;
    lblReason->setVisible(reason);
    // The reason edit is created only once, the first time the parameter is 1. It goes right after
    // its label in pnlDoc's layout.
    if (reason && !bteReason) {
        bteReason = new TkivButtonedEdit(pnlDoc);
        bteReason->setObjectName(QStringLiteral("bteReason"));
        auto *docLayout = static_cast<QBoxLayout *>(pnlDoc->layout());
        docLayout->insertWidget(docLayout->indexOf(lblReason) + 1, bteReason);
        bteReason->Loaded();
        // What the opening gave the doctor box: the style, the form's queries.
        InitLateControl(bteReason);
        InitDataControls(pnlDoc);
    }
    // On each call, a reason box that exists follows the parameter and is hidden when the
    // parameter is 0.
    if (bteReason)
        bteReason->setVisible(reason);
    if (reason) {
        bteReason->QelHideColCount = 1;
        bteReason->OnQelSetDataSQL = [](QObject *, QString &sql) {
            sql = QStringLiteral("select code,name from t_bas_code_detail where classid = 1107 "
                                 "and state = 0 order by orderno");
        };
    }
    // The prescribing doctor: the doctors' list (lookup 9), the id kept, the name shown.
    bteDoc->QelHideColCount = 2;
    bteDoc->QelInputPara()->setQelShowIndex(2);
    bteDoc->QelInputPara()->DataIndex = 0;
    bteDoc->OnQelSetDataSQL = [this](QObject *, QString &sql) {
        AdviceLookupParams p;
        // A button click lists every doctor, because the typed text is left out; typing filters by
        // the text.
        p.typed = bteDoc->QelButtonClicking() ? QString() : bteDoc->text().trimmed();
        sql = AdviceLookupSql(this, SetAdviceLookupSql(9, 0, p));
    };
    bteDoc->OnQelSelected = [this](QObject *) { ChooseDoctor(); };
    // An emptied box names no doctor: the save asks for one.
    bteDoc->OnQelChange = [this](QObject *) {
        if (bteDoc->text().trimmed().isEmpty())
            m_DocId.clear();
    };
    // With an empty stay id, this only clears the prescriber fields, status panel 0 and the
    // diagnosis.
    LoadPatientDoctorAndDiagnosis(QString());
    // The item data is "1" for 频率 and "0" for 时间.
    cbbTV->clear();
    cbbTV->addItem(QStringLiteral("频率"), QStringLiteral("1"));
    cbbTV->addItem(QStringLiteral("时间"), QStringLiteral("0"));
    TADOQuery types;
    // The search types come from the form's IhpSearchFlag template, with the code as item data.
    // loadPatients sends the current code as SearchFlag.
    if (qel::sql::OpenTemplate(this, QStringLiteral("fmIhpDocView"),
                               QStringLiteral("IhpSearchFlag"), {}, types))
        for (types.First(); !types.Eof(); types.Next())
            cbbSearchType->addItem(qel::sql::FieldText(types, "name"),
                                   qel::sql::FieldText(types, "code"));
}

// A combo that already has entries returns at once, so the ward list is read only once per window.
void TfIhpDocView::fillWards()
{
    if (cbWard->count() > 0)
        return;
    // Filling chooses the first entry, all wards: no reload.
    const bool was = m_Events;
    m_Events = true;
    // Data "0" is the all-wards entry, and loadPatients sends no wardid for it.
    cbWard->addItem(QStringLiteral("全部"), QStringLiteral("0"));
    TADOQuery wards;
    if (qel::sql::OpenTemplate(this, QStringLiteral("fOutHospitalBalance"), QStringLiteral("ward"),
                               {{QStringLiteral("userid"), GetQelParam()->m_opterID}}, wards))
        for (wards.First(); !wards.Eof(); wards.Next())
            cbWard->addItem(qel::sql::FieldText(wards, "name"), qel::sql::FieldText(wards, "id"));
    m_Events = was;
}

// Restores the patient-side controls from the ini with m_Events set. It then puts back the
// caller's m_Events value rather than clearing it, so initFm's own setting survives.
void TfIhpDocView::RestoreDocParams()
{
    const bool was = m_Events;
    m_Events = true;
    CheckListFromIndexText(lstSearch, ReadDocParam(QStringLiteral("lstSearch"), QString()));
    // The counts bound the indexes: 2 for the two-choice groups and 3 for the range.
    rgpLstorCard->setItemIndex(ReadDocIndex(QStringLiteral("rgpLstorCard"), 2));
    rgOrder->setItemIndex(ReadDocIndex(QStringLiteral("rgOrder"), 2));
    rgRange->setItemIndex(ReadDocIndex(QStringLiteral("rgRange"), 3));
    // The search type is restored only once initControl has filled the combo; an empty combo keeps
    // no index.
    if (cbbSearchType->count() > 0)
        cbbSearchType->setCurrentIndex(
            ReadDocIndex(QStringLiteral("cbbSearchType"), cbbSearchType->count()));
    chkPatchg->setChecked(ReadDocParam(QStringLiteral("chkPatchg"), QString()) ==
                          QLatin1String("0"));
    if (m_pcAdvEx)
        m_pcAdvEx->setCurrentIndex(ReadDocIndex(QStringLiteral("pcAdvEx"), m_pcAdvEx->count()));
    m_Events = was;
    // The list pages take their settings now, or when they are built.
    m_listStateDue = true;
    // The list pages get their state at once if they exist. Otherwise ensureListPages applies it
    // when it builds them, because m_listStateDue is set.
    if (sgAdvice)
        initListPageState();
}

// Restores the list pages' filters with m_Events set. Each check list gets its default first, and
// a non-empty stored text then replaces it. The combos are restored only when m_isTimePri is set.
void TfIhpDocView::initListPageState()
{
    const bool was = m_Events;
    m_Events = true;
    TqelParam *s = GetQelParam();
    SGrrexedetail->setQelSortTitle(s->GetFlowParam(qel::params::kFlowSortableDetails, 0) == 1);
    for (TkivCheckListBox *l : {ckListState, chkBoxLong, lstsg1options0})
        SetCheckListChecks(l, -1, true);
    if (m_isTimePri)
        for (QComboBox *box : {cbbexetype, cbbrrstate, cbbrrtype})
            box->setCurrentIndex(ReadDocIndex(box->objectName(), box->count()));
    for (TkivCheckListBox *l : {chkBoxLong, ckListState, lstsg1options0}) {
        const QString kept = ReadDocParam(l->objectName(), QString());
        if (!kept.isEmpty())
            CheckListFromIndexText(l, kept);
    }
    // Ticked when the stored value is "0", the same inverted encoding that the toggle handlers
    // write.
    chkAllPatExe->setChecked(ReadDocParam(chkAllPatExe->objectName(), QString()) ==
                             QLatin1String("0"));
    chkAllPatAdv->setChecked(ReadDocParam(chkAllPatAdv->objectName(), QString()) ==
                             QLatin1String("0"));
    m_Events = was;
}

// A non-null sgAdvice marks the list pages as built, so every later call returns here.
void TfIhpDocView::ensureListPages()
{
    if (sgAdvice)
        return;
    buildListPages();
    // When the doctor's stop is only a request, item 3 becomes 待停止 and a fifth item 已停止 is added,
    // giving five states.
    if (m_isDocTermi) {
        ckListState->item(3)->setText(QStringLiteral("待停止"));
        ckListState->AddItem(QStringLiteral("已停止"));
    }
    // Where the doctor submits, items 0 and 1 read 待提交 and 已提交.
    if (m_isDocChk) {
        ckListState->item(0)->setText(QStringLiteral("待提交"));
        ckListState->item(1)->setText(QStringLiteral("已提交"));
    }
    // The list filters reload the lists and are remembered.
    for (TkivCheckListBox *list : {chkBoxLong, ckListState, lstsg1options0})
        list->OnClickCheck = [this, list](int) {
            if (m_Events)
                return;
            WriteDocParam(list->objectName(), CheckListToIndexText(list));
            PCChange();
        };
    for (QCheckBox *all : {chkAllPatExe, chkAllPatAdv})
        connect(all, &QCheckBox::toggled, this, [this, all](bool on) {
            if (m_Events)
                return;
            // The same inverted encoding: "0" means ticked.
            WriteDocParam(all->objectName(), on ? QStringLiteral("0") : QStringLiteral("1"));
            PCChange();
        });
    for (QComboBox *box : {cbbexetype, cbbrrstate, cbbrrtype})
        connect(box, &QComboBox::currentIndexChanged, this, [this, box](int i) {
            if (m_Events)
                return;
            WriteDocParam(box->objectName(), QString::number(i));
            PCChange();
        });
    // Grids made here get Loaded and InitLateGrid, like the grids built at opening.
    for (TkivInputGrid *g : {sgAdviceExe, sgAdvice, SGrrexedetail}) {
        g->Loaded();
        InitLateGrid(g);
    }
    wireOrderList();
    // Applies the state that RestoreDocParams stored if it ran before the pages existed.
    if (m_listStateDue)
        initListPageState();
    // What the opening gave the other controls: the style, the owner's queries.
    TDM *dm = GetDM();
    for (QWidget *page : {m_tsExe, m_tsAdvice}) {
        if (dm)
            dm->InitFrameStyle(page);
        InitDataControls(page);
    }
}

// Never returns null, because the panel is built on the first call.
QTabWidget *TfIhpDocView::pcAdvEx()
{
    ensureRightPanel();
    return m_pcAdvEx;
}

// Builds the right panel once: a two-tab folder plus an item memo. A non-null m_pcAdvEx marks it
// as built.
void TfIhpDocView::ensureRightPanel()
{
    if (m_pcAdvEx)
        return;
    auto *rightLayout = new QVBoxLayout(fldrRight);
    rightLayout->setContentsMargins(2, 2, 2, 2);
    m_pcAdvEx = new QTabWidget(fldrRight);
    m_pcAdvEx->setObjectName(QStringLiteral("pcAdvEx"));
    m_pcAdvEx->addTab(new QWidget(m_pcAdvEx), QStringLiteral("操作历史  "));
    m_pcAdvEx->addTab(new QWidget(m_pcAdvEx), QStringLiteral("协定/收藏  "));
    rightLayout->addWidget(m_pcAdvEx, 1);
    rightLayout->addWidget(new QLabel(QStringLiteral("项目说明："), fldrRight));
    auto *memo = new QTextEdit(fldrRight);
    memo->setObjectName(QStringLiteral("rdtMemo"));
    memo->setMaximumHeight(80);
    rightLayout->addWidget(memo);
    for (QWidget *w : fldrRight->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->show(); // the folder may be showing
    if (TDM *dm = GetDM())
        dm->InitFrameStyle(fldrRight);
    // The remembered page, then each change remembered.
    m_pcAdvEx->setCurrentIndex(ReadDocIndex(QStringLiteral("pcAdvEx"), m_pcAdvEx->count()));
    connect(m_pcAdvEx, &QTabWidget::currentChanged, this, [this](int i) {
        if (!m_Events)
            WriteDocParam(QStringLiteral("pcAdvEx"), QString::number(i));
    });
}

const std::array<TkivInputGrid *, 4> &TfIhpDocView::orderGrids() const
{
    // Made on first use, as a cache is: asking for a grid changes nothing a caller sees.
    if (!m_orderGrids[0])
        const_cast<TfIhpDocView *>(this)->buildOrderPages();
    return m_orderGrids;
}

// Empty until the pages are built. Unlike orderGrids, it never builds them, so callers can act
// only on grids that already exist.
QList<TkivInputGrid *> TfIhpDocView::madeOrderGrids() const
{
    if (!m_orderGrids[0])
        return {};
    return {m_orderGrids.begin(), m_orderGrids.end()};
}

void TfIhpDocView::buildOrderPages()
{
    // All four first: whatever the set-up below reaches finds them.
    static const char *const names[] = {"sgWST", "sgCst", "sgAll", "sgNewAdvice"};
    for (std::size_t i = 0; i < m_orderPages.size(); ++i) {
        auto *l = new QVBoxLayout(m_orderPages[i]);
        l->setContentsMargins(2, 2, 2, 2);
        m_orderGrids[i] = docGrid(m_orderPages[i], names[i]);
        // The entry grids leave the row-select mode that docGrid gives every grid.
        m_orderGrids[i]->setQelRowSelect(false);
        l->addWidget(m_orderGrids[i], 1);
    }
    for (std::size_t i = 0; i < m_orderPages.size(); ++i) {
        TkivInputGrid *g = m_orderGrids[i];
        g->Loaded();
        InitLateGrid(g);
        InitDataControls(m_orderPages[i]);
        // What the opening and the first showing leave on the grids.
        g->ClearGrid(3);
        // Editing is on only if the window has already been shown.
        g->setQelEdit(m_shown);
        g->show(); // the page may be showing
    }
    // Only the grids at indexes 1 and 2 (中药 and 检查治疗) get check boxes.
    m_orderGrids[1]->setQelCheckBoxed(true);
    m_orderGrids[2]->setQelCheckBoxed(true);
}

// Index 1 shows the list grid, creating it on demand; anything else shows the cards. The
// column-settings action follows the list view only while the patients' tab is current.
void TfIhpDocView::setListOrCard(bool reapply)
{
    (void)reapply;
    const bool list = rgpLstorCard->ItemIndex() == 1;
    pnlPatients->setCurrentWidget(list ? static_cast<QWidget *>(patientGrid()) : btgCard);
    if (PC->currentIndex() == pgPatients)
        QelFormEx1->SetActionEnabled(ac_ShowCol, list);
}

// Builds the cardPat template's SQL from the current conditions and fills whichever view is shown.
// Returns false when the template or the built SQL is unavailable.
bool TfIhpDocView::loadPatients()
{
    TqelParam *s = GetQelParam();
    if (!s->setSqlAppCode(QStringLiteral("cardPat"), QStringLiteral("fIhpStationView")))
        return false;
    TResSql *res = s->qelResSql();
    res->AddParam(QStringLiteral("userid"), s->m_opterID, qelStrQuoted);
    // An unset order group (index -1) falls back to the stored value, and "1" selects name order.
    int order = rgOrder->ItemIndex();
    if (order < 0)
        order = StrToIntDef(ReadDocParam(QStringLiteral("rgOrder"), QStringLiteral("0")), 0);
    res->AddParam(QStringLiteral("order"), order == 1 ? QStringLiteral("1") : QStringLiteral("0"),
                  qelStrQuoted);
    // Range 0 limits the list to the operator as attending doctor, 1 to the operator's department,
    // and 2 adds neither.
    if (rgRange->ItemIndex() == 0)
        res->AddParam(QStringLiteral("zsdocid"), s->m_opterID, qelStrQuoted);
    else if (rgRange->ItemIndex() == 1)
        res->AddParam(QStringLiteral("optdept"), s->m_deptID, qelStrQuoted);
    if (cbbSearchType->currentIndex() >= 0)
        res->AddParam(QStringLiteral("SearchFlag"), cbbSearchType->currentData().toString(),
                      qelStrQuoted);
    const QString ward = cbWard->currentData().toString();
    if (!ward.isEmpty() && ward != QLatin1String("0"))
        res->AddParam(QStringLiteral("wardid"), ward, qelStrQuoted);
    // A stay id that is not a valid row id is sent as "0".
    const auto inid = RowId(m_sInid);
    res->AddParam(QStringLiteral("inid"), inid ? QString::number(*inid) : QStringLiteral("0"),
                  qelStrQuoted);
    res->AddParam(QStringLiteral("condition"), btnsearch->text().trimmed(), qelStrQuoted);
    const QString sql = res->getsql();
    if (sql.isEmpty())
        return false;
    // The list view opens the grid's dictionary before its data. The cards take a query directly,
    // and a failed query leaves the cards as they were.
    if (rgpLstorCard->ItemIndex() == 1) {
        OpenGridDictByAppEnv(patientGrid(), QStringLiteral("sgIhpDocViewPatients"));
        SGPatients->OpenData(sql, true);
    } else {
        TADOQuery q;
        if (OpenSQL(sql, &q))
            btgCard->refreshDate(q);
    }
    return true;
}

// Runs PCChange itself when the page is already current, because setCurrentIndex does not emit
// currentChanged then.
void TfIhpDocView::showPage(int page)
{
    if (PC->currentIndex() == page)
        PCChange();
    else
        PC->setCurrentIndex(page);
}

// The entry grid of the current order tab; every other tab gives null.
TkivInputGrid *TfIhpDocView::getEditSG() const
{
    switch (PC->currentIndex()) {
    case pgWst:
        return sgWST();
    case pgCst:
        return sgCst();
    case pgAll:
        return sgAll();
    case pgNewAdvice:
        return sgNewAdvice();
    default:
        return nullptr;
    }
}

// On the patients' tab, this gives the list grid only when the list is the shown view; the cards
// give null.
TkivInputGrid *TfIhpDocView::getPageSG() const
{
    switch (PC->currentIndex()) {
    case pgPatients:
        return pnlPatients->currentWidget() == SGPatients ? SGPatients : nullptr;
    case pgExe:
        return sgAdviceExe;
    case pgAdvice:
        return sgAdvice;
    default:
        return getEditSG();
    }
}

// Does nothing while the window is hidden; showEvent runs it on the first show.
void TfIhpDocView::PCChange()
{
    if (!isVisible())
        return;
    const int page = PC->currentIndex();
    if (page == pgExe || page == pgAdvice)
        ensureListPages();
    // Every page from pgWst on counts as an order page, which matches the order tabs being
    // inserted last.
    const bool orderPage = page >= pgWst;
    if (orderPage)
        orderGrids();
    // Editing is switched off on every grid made so far during the switch, and back on at the end.
    for (TkivInputGrid *g : madeOrderGrids())
        g->setQelEdit(false);
    if (orderPage)
        ensureOrderEntry(); // under the hidden header panel: its controls show with it
    pnlDoc->setVisible(orderPage);
    pnlBottom->setVisible(!orderPage);
    fldrRight->setVisible(orderPage);
    // The 中药 page gets a taller doctor panel: 80 instead of 30.
    if (orderPage)
        pnlDoc->setFixedHeight(page == pgCst ? 80 : 30);
    // The column-settings flag depends on whether the list grid, rather than the cards, is the
    // shown view.
    const DocPageActions a = DocViewPageActions(page, pnlPatients->currentWidget() == SGPatients);
    for (QAction *x :
         {static_cast<QAction *>(act_Modify), static_cast<QAction *>(act_Delete),
          static_cast<QAction *>(act_Print), static_cast<QAction *>(act_Stop),
          static_cast<QAction *>(act_UnStop), static_cast<QAction *>(act_Ihp_Check),
          static_cast<QAction *>(act_Ihp_UnCheck), static_cast<QAction *>(act_Ihp_CallItems),
          static_cast<QAction *>(act_Ihp_CallWhole)})
        QelFormEx1->SetActionEnabled(x, a.listActions);
    QelFormEx1->SetActionEnabled(act_Save, a.entryActions);
    QelFormEx1->SetActionEnabled(ac_Edit, a.entryActions);
    QelFormEx1->SetActionEnabled(act_Ihp_Refund, a.refund);
    QelFormEx1->SetActionEnabled(act_Group, a.group);
    QelFormEx1->SetActionEnabled(act_UnGroup, a.group);
    QelFormEx1->SetActionEnabled(ac_ShowCol, a.columns);
    SetPrivilege();
    switch (page) {
    case pgPatients:
        // While m_Events is set, as during the first show, the card or list view is not reapplied.
        if (!m_Events)
            setListOrCard(true);
        break;
    case pgExe:
        ShowHintMessage(QStringLiteral("正在查询执行记录,请稍候..."), false, 500);
        OpenGridDictByAppEnv(sgAdviceExe, QStringLiteral("T_ihp_ExcuteList"));
        loadExeList();
        break;
    case pgAdvice: {
        ShowHintMessage(QStringLiteral("正在医嘱记录,请稍候..."), false, 500);
        OpenGridDictByAppEnv(sgAdvice, QStringLiteral("T_ihp_Docstation_Adv"));
        loadAdviceList();
        // The stop-doctor and end-date columns get width -1 unless the doctor's stop is only a
        // request; fields missing from the grid are skipped.
        for (const char *field : {"stopdocname", "enddate"}) {
            const int col = sgAdvice->GetFieldCol(QLatin1String(field));
            if (col >= 0 && !m_isDocTermi)
                sgAdvice->setColWidths(col, -1);
        }
        OpenGridDictByAppEnv(SGrrexedetail, QStringLiteral("T_ihp_advice_exe_Record"));
        break;
    }
    case pgWst:
        OpenGridDictByAppEnv(sgWST(), QStringLiteral("T_ihp_Docstation_wst"));
        break;
    case pgCst:
        OpenGridDictByAppEnv(sgCst(), QStringLiteral("T_ihp_Docstation_cst"));
        break;
    case pgAll:
        OpenGridDictByAppEnv(sgAll(), QStringLiteral("T_ihp_Docstation_All"));
        break;
    case pgNewAdvice:
        OpenGridDictByAppEnv(sgNewAdvice(), QStringLiteral("T_ihp_Docstation_AdvRecord"));
        break;
    default:
        break;
    }
    for (TkivInputGrid *g : madeOrderGrids())
        g->setQelEdit(true);
    // The two list searches look for an order's text.
    for (TkivButtonedEdit *e : {btnAdviceSearch, btnExeSearch})
        if (e)
            e->setQelHintText(QStringLiteral("医嘱内容（中文检索）"));
    // The order sources load after the grids are editable again, with a hint shown meanwhile and
    // cleared afterwards.
    if (orderPage) {
        ShowHintMessage(QStringLiteral("正在查询操作历史记录,请稍候..."), false, 500);
        ensureOrderSources();
        ShowHintMessage(QString());
    }
}

// Created once, and only after initFm has set m_entryDue. The right panel comes first. m_Events is
// set during construction so that handlers fired by it do nothing, and the caller's value is then
// put back.
void TfIhpDocView::ensureOrderEntry()
{
    if (m_entry || !m_entryDue)
        return;
    ensureRightPanel();
    const bool was = m_Events;
    m_Events = true;
    m_entry = new TDocOrderEntry(this);
    m_Events = was;
}

void TfIhpDocView::ensureOrderSources()
{
    ensureOrderEntry();
    // Without an entry (before initFm) no sources are built; once built, a non-null m_sources
    // returns here.
    if (m_sources || !m_entry)
        return;
    const bool was = m_Events;
    m_Events = true;
    m_sources = new qel::inpatient::TDocOrderSources(this);
    m_Events = was;
    // Made under a shown folder, the pages' new controls show with them.
    QTabWidget *folder = pcAdvEx();
    // Widgets hidden on purpose stay hidden; only those never explicitly shown or hidden are
    // shown.
    for (int i = 0; i < folder->count(); ++i)
        for (QWidget *w : folder->widget(i)->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)))
                w->show();
    // Its menu items are rights too.
    SetPrivilege();
    // Tells the sources which tab is showing.
    m_sources->pageShown(PC->currentIndex());
}

// Reloads the header when a stay is chosen, then the current page. On the patients' tab, focus
// goes to the list search.
void TfIhpDocView::act_RefreshExecute(QObject *)
{
    if (RowId(m_sInid))
        ShowPatientHeader(m_sInid);
    PCChange();
    if (PC->currentIndex() == pgPatients)
        SetControlFocus(btnsearch);
}

int TfIhpDocView::GetFmMess(QObject *Sender, TQelfmMess &ReMess)
{
    const int result = TQelIhpFrom::GetFmMess(Sender, ReMess);
    // Only a pushed-text message that the base handled with result 0 is inspected. The refresh
    // needs the first comma-separated field of the Ihp TCP message to equal the nurse menu id.
    if (result == 0 && ReMess.iMessType == qel::fmmess::kPushedText) {
        // Only the nurse station's changes refresh; the doctor's own ("80601000_...") do not.
        const QString text = GetQelParam()->GetTCPMess(QStringLiteral("Ihp"), true);
        if (text.section(QLatin1Char(','), 0, 0).trimmed() == QString::number(ids::kNurseMenu))
            act_RefreshExecute(this);
    }
    return result;
}

// Returns false and changes nothing for an id that is not a valid row id, a failed query or no
// row. Otherwise it loads the header grid, selects the patient type by code when the code is
// found, and refills the baby list.
bool TfIhpDocView::ShowPatientHeader(const QString &inid)
{
    const auto id = RowId(inid);
    if (!id)
        return false;
    TADOQuery q;
    if (!qel::sql::OpenTemplate(this, QStringLiteral("fIhpDocView"), QStringLiteral("PatientInfo"),
                                {{QStringLiteral("Inid"), QString::number(*id)}}, q) ||
        q.Eof())
        return false;
    dG->LoadData(&q, true);
    dG->refreshData();
    const int type = cePatienttype->findData(qel::sql::FieldText(q, "patienttype"));
    if (type >= 0)
        cePatienttype->setCurrentIndex(type);
    cbBaby->clear();
    TADOQuery babies;
    if (qel::sql::OpenTemplate(this, QStringLiteral("fIhpBaby"), QStringLiteral("cb"),
                               {{QStringLiteral("Inid"), QString::number(*id)}}, babies))
        for (babies.First(); !babies.Eof(); babies.Next())
            cbBaby->addItem(qel::sql::FieldText(babies, "name"), qel::sql::FieldText(babies, "id"));
    // The selector shows only for two or more entries.
    const bool many = cbBaby->count() > 1;
    lblBaby->setVisible(many);
    cbBaby->setVisible(many);
    return true;
}

// An invalid id clears the prescriber and the diagnosis. A failed query returns and keeps the
// previous values. m_isDocLimit chooses between the stay's attending doctor, which can be changed,
// and the operator, which cannot.
void TfIhpDocView::LoadPatientDoctorAndDiagnosis(const QString &inid)
{
    const auto id = RowId(inid);
    if (!id) {
        m_DocId.clear();
        m_DocName.clear();
        m_Deptid.clear();
        m_DeptName.clear();
        bteDoc->InitValue(QString(), QString());
        m_sDocRule.clear();
        SB->setPanelText(0, QString());
        if (!reZD->document()->isEmpty())
            reZD->clear();
        return;
    }
    TADOQuery q;
    if (!qel::sql::OpenTemplate(this, QStringLiteral("fInhDocZd"), QStringLiteral("fm"),
                                {{QStringLiteral("inid"), QString::number(*id)}}, q))
        return;
    TqelParam *s = GetQelParam();
    if (m_isDocLimit) {
        // With no row, the doctor fields end up empty, but the rule text and the diagnosis labels
        // are still built.
        m_DocId = q.Eof() ? QString() : qel::sql::FieldText(q, "zsdocid");
        m_DocName = q.Eof() ? QString() : qel::sql::FieldText(q, "name");
        m_Deptid = q.Eof() ? QString() : qel::sql::FieldText(q, "deptid");
        m_DeptName = q.Eof() ? QString() : qel::sql::FieldText(q, "deptName");
        bteDoc->setEnabled(true);
        m_sDocRule = QStringLiteral(" 处方医生默认经治医生【可修改】:") + m_DocName +
                     QLatin1Char('(') + m_DeptName + QLatin1Char(')');
    } else {
        m_DocId = s->m_opterID;
        m_DocName = s->m_opterName;
        m_Deptid = s->m_deptID;
        m_DeptName = s->m_deptName;
        bteDoc->setEnabled(false);
        m_sDocRule = QStringLiteral(" 处方医生默认操作员【不可修改】:") + m_DocName +
                     QLatin1Char('(') + m_DeptName + QLatin1Char(')');
    }
    bteDoc->InitValue(m_DocId, m_DocName);
    SB->setPanelText(0, m_sDocRule);
    reZD->setPlainText(QStringLiteral("门诊诊断：") +
                       (q.Eof() ? QString() : qel::sql::FieldText(q, "mzzd")) + QLatin1Char('\n') +
                       QStringLiteral("住院诊断：") +
                       (q.Eof() ? QString() : qel::sql::FieldText(q, "zyzd")));
}

// Ignores a selection whose value is not a valid id. The doctor's name falls back to the box text,
// and the department fields to empty.
void TfIhpDocView::ChooseDoctor()
{
    const QString id = bteDoc->QelValue().trimmed();
    if (!RowId(id))
        return;
    m_DocId = id;
    m_DocName = bteDoc->getFieldByName(QStringLiteral("医生"), bteDoc->text()).trimmed();
    m_Deptid = bteDoc->getFieldByName(QStringLiteral("deptid"), QString()).trimmed();
    m_DeptName = bteDoc->getFieldByName(QStringLiteral("科室"), QString()).trimmed();
    m_sDocRule = QStringLiteral(" 处方医生默认经治医生【可修改】:") + m_DocName + QLatin1Char('(') +
                 m_DeptName + QLatin1Char(')');
    SB->setPanelText(0, m_sDocRule);
    PreCheckDoctor(this); // the insurer only sees the context; its answer is not used
}

// True when the current row of an active entry grid is modified: only sgNewAdvice in simple mode,
// any of the other three otherwise. Row 0 never counts. With no grids made, nothing is modified.
bool TfIhpDocView::isSGModified() const
{
    if (madeOrderGrids().isEmpty())
        return false;
    if (m_iMZTocalculateType == 0)
        return sgNewAdvice()->Row() >= 1 && sgNewAdvice()->GetModified(sgNewAdvice()->Row());
    for (TkivInputGrid *g : {sgWST(), sgCst(), sgAll()})
        if (g->Row() >= 1 && g->GetModified(g->Row()))
            return true;
    return false;
}

void TfIhpDocView::SGClear()
{
    for (TkivInputGrid *g : madeOrderGrids())
        g->ClearGrid(3);
    if (m_entry)
        m_entry->clearEntry();
}

// With no current stay, nothing happens. An unticked box clears without asking. A ticked box asks
// only when something changed, and any answer but Yes clears. Without an AppPara the answer counts
// as No.
void TfIhpDocView::clearOnPatientChange()
{
    if (m_sInid.trimmed().isEmpty())
        return;
    if (!chkPatchg->isChecked()) {
        SGClear();
        return;
    }
    if (!isSGModified())
        return;
    TAppPara *para = GetAppPara();
    const int answer = para
                           ? para->qelMessageBox(QStringLiteral("病人信息已经改变是否保留处方信息"),
                                                 MB_YESNO | MB_ICONQUESTION)
                           : IDNO;
    if (answer != IDYES)
        SGClear();
}

// The card index or the list row gives the stay; finding nothing leaves the strings empty, which
// ShowPatientHeader rejects. The entry is cleared, or the doctor asked, before it is known whether
// the pick succeeds. The doctor and diagnosis load runs in every case.
void TfIhpDocView::pickPatient()
{
    MemoHint->setVisible(false);
    clearOnPatientChange();
    m_iOpt = 1;
    QString inid, patientId, name;
    if (pnlPatients->currentWidget() == btgCard) {
        const int i = btgCard->ItemIndex();
        if (i >= 0) {
            inid = btgCard->getValue(i, QStringLiteral("inid")).trimmed();
            patientId = btgCard->getValue(i, QStringLiteral("patientid")).trimmed();
            name = btgCard->getValue(i, QStringLiteral("patname")).trimmed();
        }
    } else if (SGPatients && SGPatients->Row() >= SGPatients->FixedRows()) {
        inid = SGPatients->GetValue(QStringLiteral("inid")).trimmed();
        patientId = SGPatients->GetValue(QStringLiteral("patientid")).trimmed();
        name = SGPatients->GetValue(QStringLiteral("patname")).trimmed();
    }
    // A stay whose header cannot be read leaves the current patient as it was.
    if (ShowPatientHeader(inid)) {
        m_sInid = inid;
        m_sPatientID = patientId;
        m_sPatName = name;
        ShowStayInSearch();
        PCChange();
    }
    LoadPatientDoctorAndDiagnosis(inid);
}

void TfIhpDocView::ShowStayInSearch()
{
    // The text and the stay only: no search runs for it (typing searches anew).
    edtSearch->InitValue(m_sInid, m_sInid + QLatin1Char(' ') + m_sPatName);
}

// Returns empty SQL when the template is unavailable. Each of py, wb, kh, xm and zyh is "True"
// when its option is ticked, and all five are "True" when none is ticked. Example: with only 姓名
// ticked, xm is True and the other four are False.
QString TfIhpDocView::SearchSql(const QString &text) const
{
    TqelParam *s = GetQelParam();
    if (!s->setSqlAppCode(QStringLiteral("edtSearch"), QStringLiteral("fIhpDocView")))
        return QString();
    TResSql *res = s->qelResSql();
    res->AddParam(QStringLiteral("userid"), s->m_opterID, qelStrQuoted);
    res->AddParam(QStringLiteral("condition"), text.trimmed(), qelStrQuoted);
    bool any = false;
    for (int i = 0; i < lstSearch->count(); ++i)
        any = any || lstSearch->State(i) == Qt::Checked;
    const char *keys[] = {"py", "wb", "kh", "xm", "zyh"};
    for (int i = 0; i < 5; ++i)
        res->AddParam(QLatin1String(keys[i]),
                      !any || (i < lstSearch->count() && lstSearch->State(i) == Qt::Checked)
                          ? QStringLiteral("True")
                          : QStringLiteral("False"),
                      qelStrQuoted);
    return res->getsql();
}

// An invalid id does nothing. A header that cannot be read still loads the doctor and diagnosis
// for that id, but keeps the current stay.
void TfIhpDocView::ChooseStay(const QString &inid, const QString &patientId, const QString &name)
{
    if (!RowId(inid))
        return;
    MemoHint->setVisible(false);
    clearOnPatientChange();
    if (!ShowPatientHeader(inid)) {
        LoadPatientDoctorAndDiagnosis(inid);
        return;
    }
    m_sInid = inid.trimmed();
    m_sPatientID = patientId.trimmed();
    m_sPatName = name.trimmed();
    LoadPatientDoctorAndDiagnosis(m_sInid);
    PCChange();
}

// Resets to no patient: it clears the stay fields, the header and the entry, then shows the
// patients' tab with focus on the search.
void TfIhpDocView::act_AddExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Add);
    if (lock.Skipped())
        return;
    resetFirstTime();
    m_iOpt = 1;
    m_sInid.clear();
    m_sPatName.clear();
    m_sPatientID.clear();
    m_sAdviceID.clear();
    m_sTS.clear();
    edtSearch->InitValue(QString(), QString());
    LoadPatientDoctorAndDiagnosis(QString());
    dG->Clear(true);
    SGClear();
    SetControlFocus(edtSearch);
    SetPrivilege();
    showPage(pgPatients);
}

void TfIhpDocView::act_NewExecute(QObject *)
{
    resetFirstTime();
    // Goes to the entry tab of the current mode: 医嘱开立 in simple mode, the western page otherwise.
    showPage(m_iMZTocalculateType == 0 ? pgNewAdvice : pgWst);
}

// Opens the lent patient picker in mode 1. Its dialog fields give the stay, and the search box is
// updated only when ChooseStay has actually taken that stay.
void TfIhpDocView::act_Ihp_PatientExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Ihp_Patient);
    if (lock.Skipped())
        return;
    if (!qel::module::RequireLentDialog(act_Ihp_Patient, QStringLiteral("TfHospitalPatient")))
        return;
    std::unique_ptr<TQelForm> picker(
        qel::module::MakeLentDialog(QStringLiteral("TfHospitalPatient"), nullptr));
    if (!picker || !picker->initFm(1, QString(), int(kPatientID)))
        return;
    ShowModalDialog(picker.get());
    IIhpDialogFields *f = DialogFields(picker.get());
    if (!picker->m_isOK || !f)
        return;
    ChooseStay(f->DialogValue(QStringLiteral("m_sInid")),
               f->DialogValue(QStringLiteral("m_sPatientID")),
               f->DialogValue(QStringLiteral("m_sPatName")));
    if (m_sInid == f->DialogValue(QStringLiteral("m_sInid")).trimmed())
        ShowStayInSearch();
}

// Needs a valid stay. The dialog gets the stay id and the discharge action's tag, and its m_sflag,
// m_PatientID and m_Inid fields are set before the modal call.
void TfIhpDocView::act_Ihp_PatientRecordExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Ihp_PatientRecord);
    if (lock.Skipped())
        return;
    const auto id = RowId(m_sInid);
    if (!id) {
        ShowHintMessage(QStringLiteral("请选择病人"), false, 1500);
        return;
    }
    if (!qel::module::RequireLentDialog(act_Ihp_PatientRecord, QStringLiteral("TfPatientRecord")))
        return;
    std::unique_ptr<TQelForm> dialog(
        qel::module::MakeLentDialog(QStringLiteral("TfPatientRecord"), nullptr));
    if (!dialog || !dialog->initFm(1, QString::number(*id), int(ComponentTag(ac_Ihp_OutHospital))))
        return;
    if (IIhpDialogFields *f = DialogFields(dialog.get())) {
        f->SetDialogValue(QStringLiteral("m_sflag"), QStringLiteral("2"));
        f->SetDialogValue(QStringLiteral("m_PatientID"), m_sPatientID);
        f->SetDialogValue(QStringLiteral("m_Inid"), QString::number(*id));
    }
    ShowModalDialog(dialog.get());
}

// Needs a valid stay; the dialog opens with the stay id and the action's own tag.
void TfIhpDocView::act_DiedEditExecute(QObject *)
{
    const auto id = RowId(m_sInid);
    if (!id) {
        ShowHintMessage(QStringLiteral("请选择病人"), false, 1500);
        return;
    }
    if (!qel::module::RequireLentDialog(act_DiedEdit, QStringLiteral("TfIhpDiedEdit")))
        return;
    std::unique_ptr<TQelForm> dialog(
        qel::module::MakeLentDialog(QStringLiteral("TfIhpDiedEdit"), nullptr));
    if (dialog && dialog->initFm(1, QString::number(*id), int(ComponentTag(act_DiedEdit))))
        ShowModalDialog(dialog.get());
}

// Refuses a stay already in state 4, with the 已出院 hint. It then needs the bed-fee check and the
// out-hospital check call to pass. A nonzero check type shows its error in the error form. After
// an OK dialog, the page refreshes and a TCP message goes out.
void TfIhpDocView::ac_Ihp_OutHospitalExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Ihp_OutHospital);
    if (lock.Skipped())
        return;
    const auto id = RowId(m_sInid);
    if (!id) {
        ShowHintMessage(QStringLiteral("请选择病人"), false, 1500);
        return;
    }
    const QString sid = QString::number(*id);
    TADOQuery out;
    if (!OpenSQL(QStringLiteral("select * from t_ihp_inhospital  where state = 4 and id = ") + sid,
                 &out))
        return;
    if (!out.Eof()) {
        ShowHintMessage(QStringLiteral("已出院病人不允许重复出院"), true, 1500);
        return;
    }
    if (!BedFeesCharged(this, *id, false))
        return;
    TADOQuery check;
    if (!OpenSQL(CheckOutHospitalCall(*id), &check))
        return;
    // No row counts as type "0", which passes.
    const QString type = check.Eof() ? QStringLiteral("0") : qel::sql::FieldText(check, "type");
    if (!type.isEmpty() && type != QLatin1String("0")) {
        if (TfError *err = GetErrorForm())
            err->clearLog(0)
                ->addLog(QStringLiteral("出院申请审查："), qel::sql::FieldText(check, "err"))
                ->qelShowModal(wsNormal);
        return;
    }
    if (!qel::module::RequireLentDialog(ac_Ihp_OutHospital, QStringLiteral("TfApplyLeavHospital")))
        return;
    std::unique_ptr<TQelForm> dialog(
        qel::module::MakeLentDialog(QStringLiteral("TfApplyLeavHospital"), nullptr));
    if (!dialog || !dialog->initFm(1, sid, int(ComponentTag(ac_Ihp_OutHospital))))
        return;
    ShowModalDialog(dialog.get());
    if (!dialog->m_isOK)
        return;
    PCChange();
    GetQelParam()->SendTCPMess(QStringLiteral("Ihp"), QStringLiteral("8040101"), true);
}

void TfIhpDocView::ac_ShowColExecute(QObject *)
{
    // Shows the column settings of the grid that getPageSG gives; the cards and any tab without a
    // grid do nothing.
    if (TkivInputGrid *g = getPageSG())
        ShowGridColumnSettings(g, false, this);
}

// Asks the main form for the window of the privilege. A window that answers 1 to the hand-value
// message is added as a tab; no window gives a hint.
void TfIhpDocView::openHostWindow(qint64 privilegeId, const QString &value301)
{
    auto *window =
        dynamic_cast<TQelForm *>(SendMainFormMess(privilegeId, qel::fmmess::kWindowOf, QString()));
    if (!window) {
        ShowHintMessage(QStringLiteral("请联系管理员是否有该窗体查看的权限"), true, 1500);
        return;
    }
    TQelfmMess mess;
    mess.iMessType = qel::fmmess::kHandValue;
    mess.iPrivilegeID = privilegeId;
    mess.sValue = value301;
    if (window->GetFmMess(this, mess) == 1)
        GetQelParam()->AddFormTab(window, privilegeId);
}

bool TfIhpDocView::OpenExamRequest(const QString &lineId, const QString &itemId)
{
    const auto line = RowId(lineId), patient = RowId(m_sPatientID), item = RowId(itemId);
    if (!patient || !item) {
        ShowHintMessage(QStringLiteral("没取到病人信息或者项目信息"), true, 1500);
        return false;
    }
    QString request;
    if (line) {
        TADOQuery q;
        if (!OpenSQL(QStringLiteral("select id from T_MT_Report_Main where state in(0,1,4) and "
                                    "ExeID=") +
                         QString::number(*line) + QStringLiteral(" and patientid=") +
                         QString::number(*patient),
                     &q))
            return false;
        if (!q.Eof())
            request = qel::sql::FieldText(q, "id");
    }
    auto *window = dynamic_cast<TQelForm *>(
        SendMainFormMess(ids::kExamRequest, qel::fmmess::kWindowOf, QString()));
    if (!window) {
        ShowHintMessage(QStringLiteral("无法创建报告申请窗体，请联系管理员是否有报告录入的权限"),
                        true, 1500);
        return false;
    }
    TQelfmMess mess;
    mess.iMessType = qel::fmmess::kHandValue;
    mess.iPrivilegeID = ids::kExamRequest;
    mess.sValue = QStringLiteral("RdID:") + (line ? QString::number(*line) : QString()) +
                  QStringLiteral(",PatID:") + QString::number(*patient) +
                  QStringLiteral(",ItemID:") + QString::number(*item) + QStringLiteral(",InidID:") +
                  m_sInid + QStringLiteral(",ReportID:") + request + QStringLiteral(",Flag:2");
    if (window->GetFmMess(this, mess) == 1) {
        GetQelParam()->AddFormTab(window, ids::kExamRequest);
        return true;
    }
    // A window that declines the message is deleted here.
    delete window;
    return false;
}

// The window is shown modally only if it accepts, and it is deleted in either case. The line id
// travels as ItemID.
bool TfIhpDocView::OpenReportViewer(const QString &lineId)
{
    const auto line = RowId(lineId);
    if (!line)
        return false;
    auto *window = dynamic_cast<TQelForm *>(
        SendMainFormMess(ids::kReportViewer, qel::fmmess::kWindowOf, QString()));
    if (!window) {
        ShowHintMessage(QStringLiteral("无法创建报告查看窗体，请联系管理员是否有该窗体查看的权限"),
                        true, 1500);
        return false;
    }
    TQelfmMess mess;
    mess.iMessType = qel::fmmess::kHandValue;
    mess.iPrivilegeID = ids::kReportViewer;
    mess.sValue = QStringLiteral("PatID:") + m_sPatientID + QStringLiteral(",ItemID:") +
                  QString::number(*line) + QStringLiteral(",iFlag:1");
    const bool shown = window->GetFmMess(this, mess) == 1;
    if (shown)
        window->qelShowModal(wsNormal);
    delete window;
    return shown;
}

// The button shows only if it is enabled at this point. The main form fills pmyb for the button's
// tag, and each item that results then gets its handler.
void TfIhpDocView::InitInterfaceMenu()
{
    btnInterface->setVisible(btnInterface->isEnabled());
    TQelfmMess mess;
    mess.iMessType = qel::fmmess::kLoadMenu;
    mess.iPrivilegeID = ComponentTag(btnInterface);
    mess.outPr = pmyb;
    GetQelParam()->SendMessToMain(this, mess);
    for (QAction *item : pmyb->actions())
        connect(item, &QAction::triggered, this, [this, item] { RunInterfaceMenuItem(item); });
}

// Needs a stay. The main form returns the item's memo as "|"-separated name=value pairs; ConnectNO
// and sflag are taken, matched without case. Example: "ConnectNO=3|sflag=1" runs operation 3 with
// sflag "1". A set OpenYbConnector is used before the patient-type lookup.
std::optional<int> TfIhpDocView::RunInterfaceMenuItem(QAction *item)
{
    const auto id = RowId(m_sInid);
    if (!id) {
        ShowHintMessage(QStringLiteral("请先选择住院病人"), true, 1500);
        return std::nullopt;
    }
    TQelfmMess mess;
    mess.iMessType = qel::fmmess::kPrivilegeInfo;
    mess.iPrivilegeID = ComponentTag(item);
    mess.sValue = QStringLiteral("memo");
    GetQelParam()->SendMessToMain(this, mess);
    QString connectNo, sflag;
    for (const QString &pair : mess.sOut.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QString name = pair.section(QLatin1Char('='), 0, 0).trimmed();
        const QString value = pair.section(QLatin1Char('='), 1).trimmed();
        if (name.compare(QLatin1String("ConnectNO"), Qt::CaseInsensitive) == 0)
            connectNo = value;
        else if (name.compare(QLatin1String("sflag"), Qt::CaseInsensitive) == 0)
            sflag = value;
    }
    // The connector's number is an integer; anything else names no operation.
    const auto number = RowId(connectNo);
    if (!number)
        return std::nullopt;
    TConnector *conn =
        OpenYbConnector ? OpenYbConnector(this, cePatienttype->currentData().toString())
                        : openPatientTypeConnector();
    if (!conn) {
        ShowHintMessage(QStringLiteral("该病人性质没有配置医保接口"), true, 1500);
        return std::nullopt;
    }
    TqelParam *s = GetQelParam();
    conn->clearParam();
    conn->AddParam(QStringLiteral("loginid"), s->m_opterID);
    conn->AddParam(QStringLiteral("logincode"), s->m_opterCode);
    conn->AddParam(QStringLiteral("loginname"), s->m_opterName);
    conn->AddParam(QStringLiteral("sflag"), sflag);
    conn->AddParam(QStringLiteral("inid"), QString::number(*id));
    conn->AddParam(QStringLiteral("rrid"), m_sAdviceID);
    conn->AddParam(QStringLiteral("PatientID"), m_sPatientID);
    // The current entry row's item id and type are added only when the item id is non-empty.
    if (TkivInputGrid *g = getEditSG(); g && g->Row() >= g->FixedRows()) {
        const QString itemId = g->GetValue(QStringLiteral("itemid")).trimmed();
        if (!itemId.isEmpty()) {
            conn->AddParam(QStringLiteral("itemid"), itemId);
            conn->AddParam(QStringLiteral("Type"), g->GetValue(QStringLiteral("type")).trimmed());
        }
    }
    return conn->Connectors(int(*number), QString());
}

TConnector *TfIhpDocView::openPatientTypeConnector()
{
    // A patient type's code row names its connector (class 15, value = connector id).
    TADOQuery q;
    if (!OpenSQL(QStringLiteral("select value from T_Bas_code_detail where classid = 15 and "
                                "code = ") +
                     SqlQuoted(cePatienttype->currentData().toString().trimmed()),
                 &q) ||
        q.Eof())
        return nullptr;
    const QString id = qel::sql::FieldText(q, "value");
    // An empty value gives no connector.
    return id.isEmpty() ? nullptr : OpenInsuranceConnector(id);
}

// Selects the card under the point first; a point over no card opens nothing.
void TfIhpDocView::cardMenu(const QPoint &viewportPos)
{
    if (btgCard->SetIndexByXY(viewportPos.x(), viewportPos.y()) < 0)
        return;
    pmPatients->popup(btgCard->viewport()->mapToGlobal(viewportPos) + QPoint(1, 1));
}

// A right press on the cards is consumed after the menu pops up. On the list grid the press passes
// on, so the grid still moves its row. A left double click picks a patient on the list and toggles
// the 医嘱开立 tab on the diagnosis.
bool TfIhpDocView::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(e)->button() == Qt::RightButton &&
        watched == btgCard->viewport()) {
        cardMenu(static_cast<QMouseEvent *>(e)->position().toPoint());
        return true;
    }
    if (e->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(e)->button() == Qt::RightButton &&
        SGPatients && watched == SGPatients->viewport()) {
        pmPatients->popup(SGPatients->viewport()->mapToGlobal(
                              static_cast<QMouseEvent *>(e)->position().toPoint()) +
                          QPoint(1, 1));
        return false;
    }
    if (e->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        if (SGPatients && watched == SGPatients->viewport()) {
            pickPatient();
            return true;
        }
        if (watched == reZD->viewport()) {
            PC->setTabVisible(pgNewAdvice, !PC->isTabVisible(pgNewAdvice));
            return true;
        }
    }
    return TQelIhpFrom::eventFilter(watched, e);
}

bool TfIhpDocView::FormKeyDown(QKeyEvent *e)
{
    // The order list's key handler runs only when the base form did not handle the key.
    return TQelIhpFrom::FormKeyDown(e) || orderListKey(e);
}

// The first show that is not spontaneous sets m_shown and runs PCChange with m_Events set. Later
// shows do nothing extra here.
void TfIhpDocView::showEvent(QShowEvent *e)
{
    TQelIhpFrom::showEvent(e);
    if (m_shown || e->spontaneous())
        return;
    m_shown = true;
    m_Events = true;
    PCChange();
    m_Events = false;
}
