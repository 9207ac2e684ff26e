/*
 * Runs the inpatient charge-entry window, where fee and drug lines are priced for a patient in
 * hospital, saved as one prescription, and then charged. A patient comes from btnsearch
 * (ChoosePatient fills the stay, patient, department and deposit fields through setInPatientInfo)
 * and a doctor from bteDoc; the lines live in frmPricing1's grid. Saving runs act_SaveExecute,
 * then saveSteps (form, disabled-item and stock checks), then FunSave, which writes the head and
 * every detail row in one TransSQL. ChargeExecute passes the saved m_RecipeId and m_fSumamt to
 * TChargeFlow. m_iMode is shared by all the methods: 1 for a new prescription, 2 for editing a
 * saved one, and 3 for one opened through initFm option 3. CheckChangeData stands between unsaved
 * edits and adding, charging or closing.
 */
#include "modules/inpatient/billing/charge_entry.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/rich_edit.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/connector.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/qel_print.h"
#include "modules/inpatient/billing/charge_item_frame.h"
#include "modules/inpatient/billing/charge_lines.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/orders/order_grid_routines.h"
#include "modules/inpatient/orders/order_records.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/list_chrome.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

namespace ids = qel::inpatient::ids;

using namespace qel::inpatient;
using namespace qel::inpatient::pricing_fields;

namespace
{

// Key of the insurance connector, looked up as its decimal text; both insurance pre-checks call
// through it.
constexpr int kInsuranceConnector = 3000;

// An id that may enter SQL, "0" for anything else.
QString idOr0(const QString &text)
{
    // Any text RowId rejects becomes the literal 0, so the built statement still has a value in
    // that position.
    const auto v = RowId(text);
    return v ? QString::number(*v) : QStringLiteral("0");
}

// A number cell as it may enter SQL: an exact decimal, "0" for anything else.
QString numberOr0(const QString &text, int decimals)
{
    // `decimals` is handed to DecText, which fixes the digits written; text ParseDec cannot read
    // becomes "0" rather than failing the save.
    const auto v = ParseDec(text);
    return v ? DecText(*v, decimals) : QStringLiteral("0");
}

// A column the query lacks gives empty text, the same as a blank value, and values come back
// trimmed, so callers test isEmpty for both cases.
QString field(TADOQuery &q, const char *name)
{
    TField *f = q.FindField(QString::fromUtf8(name));
    return f ? f->AsString().trimmed() : QString();
}

} // namespace

// Builds the actions, the patient panel, the pricing frame and the status bar, and wires every
// handler. FormCreate and initControl run last because initControl already uses frmPricing1,
// cbType and SB.
TfPricingmanagement::TfPricingmanagement(QWidget *parent) : TQelIhpFrom(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fPricingmanagement"));
    setWindowTitle(QStringLiteral("住院计费"));
    resize(1100, 680);
    act_Ihp_AdviceCall = new TQelAction(QStringLiteral("act_Ihp_AdviceCall"), QStringLiteral("处方"),
                                        QKeySequence(Qt::CTRL | Qt::Key_F7), this);
    act_RetryPrice = new TQelAction(QStringLiteral("act_RetryPrice"), QStringLiteral("重算价格"),
                                    QKeySequence(), this);
    ac_Ihp_Patient = new TQelAction(QStringLiteral("ac_Ihp_Patient"), QStringLiteral("病人"),
                                    QKeySequence(Qt::Key_F6), this);
    SetComponentTag(ac_Ihp_Patient, kPatientID);
    act_Add->setText(QStringLiteral("新增"));
    act_Save->setText(QStringLiteral("保存"));
    act_Save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    ac_Ihp_ChargeFree->setText(QStringLiteral("扣费"));
    ac_Ihp_ChargeFree->setToolTip(QStringLiteral("处方扣费"));
    ac_Ihp_ChargeFree->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    ac_Ihp_Treaty->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    ac_Ihp_Multiple->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F5));
    ac_Select->setText(QStringLiteral("选择"));
    ac_Select->setShortcut(QKeySequence(Qt::Key_F3));
    act_Refresh->setText(QStringLiteral("刷新"));
    act_Print->setText(QStringLiteral("打印"));
    act_PrintPreview->setText(QStringLiteral("预览"));
    act_PrintDesign->setText(QStringLiteral("设计"));
    act_Close->setText(QStringLiteral("退出"));
    SetComponentTag(act_Add, kAddID);
    SetComponentTag(act_Save, kSaveID);
    SetComponentTag(ac_Ihp_ChargeFree, kChargeID);
    SetComponentTag(ac_Ihp_Multiple, kMultipleID);
    SetComponentTag(ac_Ihp_Treaty, kTreatyID);
    SetComponentTag(ac_Select, kSelectID);

    auto *layout = NewListFormLayout(this);
    auto *bar = NewListToolBar(this);
    AddListToolBar(layout, bar,
                   {ListToolButton(bar, "btnAdd", act_Add), ListToolButton(bar, "btnSave", act_Save),
                    ListToolButton(bar, "btnCharge", ac_Ihp_ChargeFree),
                    ListToolButton(bar, "btnRefresh", act_Refresh),
                    ListToolButton(bar, "btnPrint", act_Print),
                    ListToolButton(bar, "btnPreview", act_PrintPreview),
                    ListToolButton(bar, "btnClose", act_Close)});

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlPatient"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(6, 4, 6, 4);
    // Patient lookup; its selection handler passes the chosen row's inid to ChoosePatient.
    btnsearch = new TkivButtonedEdit(panel);
    btnsearch->setObjectName(QStringLiteral("btnsearch"));
    btnsearch->setToolTip(QStringLiteral("卡号，住院号，姓名(拼音，五笔)，床号"));
    btnsearch->QelDropDownWidth = 800;
    btnsearch->QelDropDownHeight = 200;
    btnsearch->QelHideColCount = 8;
    bteDoc = new TkivButtonedEdit(panel);
    bteDoc->setObjectName(QStringLiteral("bteDoc"));
    bteDoc->setMaxLength(10);
    bteDoc->QelHideColCount = 1;
    bteDoc->QelShowTitle = false;
    kivMemo = new QLineEdit(panel);
    kivMemo->setObjectName(QStringLiteral("kivMemo"));
    kivMemo->setMaxLength(30);
    cbType = new TkivComboEdit(panel);
    cbType->setObjectName(QStringLiteral("cbType"));
    cePatienttype = new TkivComboEdit(panel);
    cePatienttype->setObjectName(QStringLiteral("cePatienttype"));
    // Shared factory for the display-only fields, which are filled from the stay memo and never
    // typed into.
    const auto readOnly = [panel](const char *name) {
        auto *e = new QLineEdit(panel);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        return e;
    };
    edtPatName = readOnly("edtPatName");
    edtSex = readOnly("edtSex");
    edtAge = readOnly("edtAge");
    edtUsb = readOnly("edtUsb");
    const auto label = [panel](const char *text) {
        return new QLabel(QString::fromUtf8(text), panel);
    };
    grid->addWidget(label("病人检索："), 0, 0);
    grid->addWidget(btnsearch, 0, 1);
    grid->addWidget(label("医生："), 0, 2);
    grid->addWidget(bteDoc, 0, 3);
    grid->addWidget(label("处方类型："), 0, 4);
    grid->addWidget(cbType, 0, 5);
    grid->addWidget(label("说明："), 0, 6);
    grid->addWidget(kivMemo, 0, 7);
    grid->addWidget(label("姓名："), 1, 0);
    grid->addWidget(edtPatName, 1, 1);
    grid->addWidget(label("性别："), 1, 2);
    grid->addWidget(edtSex, 1, 3);
    grid->addWidget(label("年龄："), 1, 4);
    grid->addWidget(edtAge, 1, 5);
    grid->addWidget(label("可用押金："), 1, 6);
    grid->addWidget(edtUsb, 1, 7);
    grid->addWidget(label("病人性质："), 2, 0);
    grid->addWidget(cePatienttype, 2, 1);
    edtMemo = new TkivRichEdit(panel);
    edtMemo->setObjectName(QStringLiteral("edtMemo"));
    edtMemo->setReadOnly(true);
    edtMemo->setMaximumHeight(48);
    grid->addWidget(edtMemo, 2, 2, 1, 5);
    Image1 = new QLabel(panel);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->hide();
    grid->addWidget(Image1, 0, 8, 3, 1);
    layout->addWidget(panel);

    // The pricing frame owns the line grid SG, which every check, the save and the print read.
    frmPricing1 = new TfrmPricing(this, this);
    frmPricing1->setObjectName(QStringLiteral("frmPricing1"));
    layout->addWidget(frmPricing1, 1);
    SB = AddListStatusBar(this, layout, "SB", {360, 300, 400});
    btnsearch->Loaded();
    bteDoc->Loaded();
    // Lets eventFilter catch Enter in the type box.
    cbType->installEventFilter(this);

    buildFillTools();

    act_Add->OnExecute = [this](QObject *) { act_AddExecute(); };
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    ac_Ihp_ChargeFree->OnExecute = [this](QObject *) { ChargeExecute(); };
    act_Refresh->OnExecute = [this](QObject *) { RefreshExecute(); };
    act_Print->OnExecute = [this](QObject *) { PrintExecute(2); };
    act_PrintPreview->OnExecute = [this](QObject *) { PrintExecute(1); };
    act_PrintDesign->OnExecute = [this](QObject *) { PrintExecute(0); };
    act_Close->OnExecute = [this](QObject *) { close(); };

    // When the lookup opens from its button, the typed text is dropped and the search runs with an
    // empty condition.
    btnsearch->OnQelSetDataSQL = [this](QObject *, QString &sql) {
        sql = searchSql(true, btnsearch->QelButtonClicking() ? QString() : btnsearch->text());
    };
    btnsearch->OnQelSelected = [this](QObject *) {
        ChoosePatient(btnsearch->getFieldByName(QStringLiteral("inid"), QString()));
    };
    // The button resets the lookup's shown value only; the stay fields stay until another patient
    // is chosen.
    btnsearch->OnQelButtonClick = [this](QObject *, int, int, QString &, QString &, bool &) {
        btnsearch->InitValue(QString(), QString());
    };
    bteDoc->OnQelSetDataSQL = [this](QObject *, QString &sql) {
        sql = searchSql(false, bteDoc->QelButtonClicking() ? QString() : bteDoc->text());
    };
    bteDoc->OnQelSelected = [this](QObject *) {
        ChooseDoctor(bteDoc->getFieldByName(QStringLiteral("id"), QString()),
                     bteDoc->getFieldByName(QStringLiteral("name"), QString()));
    };
    // Clearing the doctor also empties m_sDocid, so FunSave refuses to save until a doctor is
    // chosen again.
    bteDoc->OnQelButtonClick = [this](QObject *, int, int, QString &, QString &, bool &) {
        bteDoc->InitValue(QString(), QString());
        m_sDocid.clear();
    };
    // Changes the prescription type. m_typeChanging stops re-entry while the code itself resets
    // the combo, and picking the current type does nothing. When the system parameter is "1", or
    // no parameter object exists, the type switches at once and the lines stay. Otherwise, with
    // the window shown and row 1 named, the user is asked: No puts the old type back, Yes clears
    // the grid before setType.
    connect(cbType, qOverload<int>(&QComboBox::activated), this, [this](int) {
        const QString type = cbType->QelValue();
        if (m_typeChanging || type == m_sType)
            return;
        TqelParam *s = GetQelParam();
        const bool atOnce =
            !s ||
            s->getSysParam(qel::params::kSysTypeChangeKeepsLines, QStringLiteral("1")).trimmed() ==
                QLatin1String("1");
        const bool empty =
            frmPricing1->SG->GetValue(fName, QString(), 1).trimmed().isEmpty();
        if (!atOnce && isVisible() && !empty) {
            if (ShowMessageBox(QStringLiteral("是否更改处方类型且清空表格内数据 "),
                               QStringLiteral("提示"), MB_YESNO | MB_ICONQUESTION) != IDYES) {
                m_typeChanging = true;
                cbType->setQelValue(m_sType);
                m_typeChanging = false;
                return;
            }
            frmPricing1->ClearGrid();
        }
        setType(type);
    });
    // The frame prices with this patient type; it is only copied, with no repricing here.
    connect(cePatienttype, qOverload<int>(&QComboBox::activated), this,
            [this](int) { frmPricing1->m_sPatienttype = cePatienttype->QelValue(); });
    RouteListHints(QelFormEx1, SB, 1, QStringLiteral("    "), 2);
    FormCreate();
    initControl();
}

// Gives the lookup SQL from a named app code. For patients it passes instate 1 in edit mode (2)
// and 0 otherwise, plus the operator and the typed condition; for doctors it passes usertype 3. It
// returns empty text when there is no parameter object or the app code cannot be set.
QString TfPricingmanagement::searchSql(bool patients, const QString &typed) const
{
    TqelParam *s = GetQelParam();
    if (!s)
        return QString();
    if (patients) {
        if (!s->setSqlAppCode(QStringLiteral("InpatientInfo"),
                              QStringLiteral("fHospitalPricingmanagement")))
            return QString();
        TResSql *res = s->qelResSql();
        res->AddParam(QStringLiteral("instate"), m_iMode == 2 ? QStringLiteral("1") : QStringLiteral("0"),
                      qelStrQuoted);
        res->AddParam(QStringLiteral("suserid"), s->m_opterID, qelStrQuoted);
        res->AddParam(QStringLiteral("condition"), typed.trimmed(), qelStrQuoted);
        return res->getsql();
    }
    if (!s->setSqlAppCode(QStringLiteral("bte"), QStringLiteral("fIhpPricingDocSearch")))
        return QString();
    TResSql *res = s->qelResSql();
    res->AddParam(QStringLiteral("condition"), typed.trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("usertype"), QStringLiteral("3"), qelStrQuoted);
    return res->getsql();
}

// One-time setup after construction. The reprice action appears only when its flow parameter is 1.
// Types come from code class 26 with "1" preselected, and patient types from class 15 with the
// first selected. The patient type is editable only under its flow parameter.
void TfPricingmanagement::initControl()
{
    TqelParam *s = GetQelParam();
    act_RetryPrice->setVisible(s && s->GetFlowParam(qel::params::kFlowRepriceOnChange, 0) == 1);
    frmPricing1->init(10, QStringLiteral("1"));
    cbType->OpenData(QStringLiteral("select code,name from t_bas_code_detail where classid=26 and "
                                    "state=0"),
                     true);
    cbType->setQelValue(QStringLiteral("1"));
    if (LoadCodeDetail(cePatienttype, QStringLiteral("15")) && cePatienttype->count() > 0)
        cePatienttype->setCurrentIndex(0);
    cePatienttype->setEnabled(s && s->GetFlowParam(qel::params::kFlowPatientTypeItems, 0) == 1);
    frmPricing1->SG->SetDict(QStringLiteral("实收金额"), QStringLiteral("f_UseState"),
                             QStringLiteral("-1"));
    frmPricing1->SG->SetDict(QStringLiteral("折扣"), QStringLiteral("f_UseState"),
                             QStringLiteral("-1"));
    // The stock rule is cached here; drugQtChecks acts only when it is 1.
    m_iCongStock52 = s ? s->GetFlowParam(qel::params::kFlowStockRule, 0) : 0;
    // When the doctor-limit parameter is "0", ChoosePatient makes the operator the prescribing
    // doctor.
    m_isCurOpt = s && s->getSysParam(qel::params::kSysDoctorLimit).trimmed() == QLatin1String("0");
    const auto wst = RowId(TqelParam::getLocalParam(QStringLiteral("WstDwh"), QStringLiteral("1")));
    const auto cst = RowId(TqelParam::getLocalParam(QStringLiteral("CstDwh"), QStringLiteral("1")));
    // Both local warehouse ids must be valid before their names are read; if either is missing,
    // nothing is loaded and the user gets the hint.
    if (wst && cst) {
        m_sWstDwhid = QString::number(*wst);
        m_sCstDwhid = QString::number(*cst);
        TADOQuery q;
        if (OpenSQL(QStringLiteral("select id,name from T_Bas_Drug_Warehouse where id =") +
                        m_sWstDwhid,
                    &q) && !q.Eof())
            m_sWstDwhName = field(q, "name");
        // The same query object is reopened for the second warehouse.
        if (OpenSQL(QStringLiteral("select id,name from T_Bas_Drug_Warehouse where id =") +
                        m_sCstDwhid,
                    &q) && !q.Eof())
            m_sCstDwhName = field(q, "name");
        frmPricing1->SetfldRightShowType(1, nullptr);
    } else {
        ShowHintMessage(QStringLiteral("划价仓库不能为空"), true);
    }
    if (s)
        SB->setPanelText(0, QStringLiteral("操作员：") + s->m_opterName + QStringLiteral("  编号：") +
                                s->m_opterCode + QStringLiteral(" 科室：") + s->m_deptName);
}

// Picks the warehouse for the type: "1" uses WstDwh, any other type uses CstDwh. The "zy"-prefixed
// local value wins when it is not blank. Example: type "2" with zyCstDwh blank and CstDwh "5"
// gives m_sDwhid "5". The combo is then brought in line under m_typeChanging, so the activated
// handler ignores the change.
void TfPricingmanagement::setType(const QString &type)
{
    m_sType = type;
    const QString key = type == QLatin1String("1") ? QStringLiteral("WstDwh") : QStringLiteral("CstDwh");
    QString dwh = TqelParam::getLocalParam(QStringLiteral("zy") + key);
    if (dwh.trimmed().isEmpty())
        dwh = TqelParam::getLocalParam(key, QStringLiteral("1"));
    m_sDwhid = idOr0(dwh);
    frmPricing1->setType(type);
    if (cbType->QelValue() != type) {
        m_typeChanging = true;
        cbType->setQelValue(type);
        m_typeChanging = false;
    }
}

QString TfPricingmanagement::typeText() const
{
    return cbType->currentText();
}

void TfPricingmanagement::setStamp(const QString &stamp)
{
    m_sStamp = stamp;
    ShowStampPicture(Image1, stamp, QStringLiteral("草稿"), QStringLiteral("已扣费"));
}

// Locks or unlocks the grid and the header inputs together; a charged prescription calls this with
// false.
void TfPricingmanagement::setEditing(bool on)
{
    frmPricing1->setEditable(on);
    for (QWidget *w : std::initializer_list<QWidget *>{btnsearch, bteDoc, kivMemo, cbType})
        w->setEnabled(on);
}

// Options: 1 starts a new prescription; 2 edits the saved prescription sValue with the patient
// search locked; 3 opens sValue in mode 3; 4 marks a call (m_bCall) into the current window, whose
// mode becomes 1 if it was still 0. The privilege id argument is ignored. SetPrivilege runs for
// every option.
bool TfPricingmanagement::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    Q_UNUSED(iPrivilegeID);
    bool ok = true;
    switch (iOpt) {
    case 1:
        m_iMode = 1;
        initAdd();
        break;
    case 2:
        m_iMode = 2;
        ok = initModify(sValue);
        btnsearch->setEnabled(false);
        for (QWidget *w : std::initializer_list<QWidget *>{bteDoc, cbType, kivMemo})
            w->setEnabled(true);
        break;
    case 3:
    case 4:
        if (iOpt == 4) {
            m_bCall = true;
            if (m_iMode == 0)
                m_iMode = 1;
        } else {
            m_iMode = 3;
        }
        ok = initModify(sValue);
        cbType->setEnabled(true);
        break;
    default:
        break;
    }
    SetPrivilege();
    return ok;
}

// Opens a new prescription already bound to stayId; it fails, with a hint, when the stay cannot be
// loaded.
bool TfPricingmanagement::InitMTRecipeRepair(int, const QString &stayId, int)
{
    m_iMode = 1;
    initAdd();
    if (!setInPatientInfo(stayId)) {
        ShowHintMessage(QStringLiteral("检索不到该病人的住院信息，请确认是否已经入院"), true);
        return false;
    }
    btnsearch->InitValue(m_sInid, edtMemo->getValue(QStringLiteral("住院号"), QString()));
    setWindowTitle(QStringLiteral("住院计费【补录】"));
    return true;
}

// Resets every piece of per-prescription state. The type comes from the local TocalculateType
// value (default "1"). The modified flag is cleared last, so CheckChangeData will not ask about
// the emptied grid.
void TfPricingmanagement::initAdd()
{
    for (QAction *a : {static_cast<QAction *>(act_Save)})
        a->setEnabled(true);
    setEditing(true);
    ac_Ihp_ChargeFree->setEnabled(false);
    act_Print->setEnabled(false);
    act_PrintPreview->setEnabled(false);
    act_Refresh->setEnabled(true);
    setType(TqelParam::getLocalParam(QStringLiteral("TocalculateType"), QStringLiteral("1")));
    frmPricing1->ClearGrid();
    frmPricing1->SG->ClearGrid(3);
    m_RecipeId.clear();
    m_sInid.clear();
    m_sPatientID.clear();
    m_sPatname.clear();
    m_sDeptID.clear();
    m_sDocid.clear();
    m_fSumamt.clear();
    btnsearch->InitValue(QString(), QString());
    bteDoc->InitValue(QString(), QString());
    kivMemo->clear();
    for (QLineEdit *e : {edtPatName, edtSex, edtAge, edtUsb})
        e->clear();
    edtMemo->clear();
    if (cePatienttype->count() > 0)
        cePatienttype->setCurrentIndex(0);
    frmPricing1->spenum->setValue(1);
    m_bTimesCopied = false;
    m_sTreatyIds.clear();
    frmPricing1->SG->setQelModified(false);
    setStamp(QString());
}

// LoadStayMemo fills edtMemo and returns the stay id; every other value is then read back from the
// memo by key. The deposit is shown as two-decimal text, and patient type and attending doctor
// replace the current ones only when the memo has them.
bool TfPricingmanagement::setInPatientInfo(const QString &stayId)
{
    const auto inid = LoadStayMemo(edtMemo, stayId, QStringLiteral("fmPricing"));
    if (!inid)
        return false;
    const auto v = [this](const char *name) {
        return edtMemo->getValue(QString::fromUtf8(name), QString()).trimmed();
    };
    m_sInid = QString::number(*inid);
    m_sPatientID = v("patientid");
    m_sPatname = v("patname");
    m_sDeptID = v("deptid");
    edtPatName->setText(m_sPatname);
    edtAge->setText(v("age"));
    edtSex->setText(v("sex"));
    edtUsb->setText(numberOr0(v("usbamt"), 2));
    if (!v("pattype").isEmpty()) {
        cePatienttype->setQelValue(v("pattype"));
        frmPricing1->m_sPatienttype = v("pattype");
    }
    if (!v("zsdocid").isEmpty()) {
        m_sDocid = v("zsdocid");
        bteDoc->InitValue(m_sDocid, v("经治医生"));
    }
    return true;
}

// When m_isCurOpt is set, the operator overrides the attending doctor that setInPatientInfo just
// set. The doctor pre-check's result does not block the choice.
void TfPricingmanagement::ChoosePatient(const QString &stayId)
{
    if (!setInPatientInfo(stayId))
        return;
    TqelParam *s = GetQelParam();
    if (m_isCurOpt && s) {
        m_sDocid = s->m_opterID;
        bteDoc->InitValue(m_sDocid, s->m_opterName);
    }
    btnsearch->InitValue(m_sInid, edtMemo->getValue(QStringLiteral("住院号"), QString()));
    doctorPreCheck();
}

// An id RowId rejects leaves the previous doctor in place.
void TfPricingmanagement::ChooseDoctor(const QString &docId, const QString &docName)
{
    const auto id = RowId(docId);
    if (!id)
        return;
    m_sDocid = QString::number(*id);
    bteDoc->InitValue(m_sDocid, docName);
    doctorPreCheck();
}

// Success needs the connector to be found with `found` equal to 0, its library opened by its "类型"
// value (default 1), and Connectors to return above 0.
bool TfPricingmanagement::callConnector(int operation, const QString &json)
{
    int found = -1;
    TConnector *c = TConnectorList::GetInstance()->GetConnector(
        QString::number(kInsuranceConnector), found);
    if (!c || found != 0) {
        ShowHintMessage(QStringLiteral("【保险接口】未找到保险接口dll！"), true);
        return false;
    }
    if (!c->OpenDll(StrToIntDef(c->GetValue(QStringLiteral("类型")), 1)))
        return false;
    return c->Connectors(operation, json) > 0;
}

// Skipped, and so reported as passing, when the insurance flow parameter is not 1 or any of
// department, doctor or patient is unknown; otherwise it sends operation 6001.
bool TfPricingmanagement::doctorPreCheck()
{
    TqelParam *s = GetQelParam();
    if (!s || s->GetFlowParam(qel::params::kFlowInsuranceCheck, 0) != 1)
        return true;
    if (m_sDeptID.isEmpty() || m_sDocid.isEmpty() || m_sPatientID.isEmpty())
        return true;
    const QJsonObject o{{QStringLiteral("deptid"), m_sDeptID},
                        {QStringLiteral("docid"), m_sDocid},
                        {QStringLiteral("patientid"), m_sPatientID}};
    return callConnector(6001, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

// Sends the whole prescription as operation 6002 before saving. A missing stay row or an empty
// admission diagnosis returns false, which stops FunSave before any write. Rows whose item is
// empty or "0" are left out of advicedetails.
bool TfPricingmanagement::recipePreCheck(const QString &recipeId)
{
    TqelParam *s = GetQelParam();
    if (!s || s->GetFlowParam(qel::params::kFlowInsuranceCheck, 0) != 1 || !RowId(m_sInid))
        return true;
    TADOQuery q;
    if (!OpenSQL(QStringLiteral("select dbo.f_getDateCode('yyyymmdd',indate) indate,zyzd from "
                                "T_Ihp_Inhospital where id=") +
                     idOr0(m_sInid),
                 &q) ||
        q.Eof())
        return false;
    const QString diagnosis = field(q, "zyzd");
    if (diagnosis.isEmpty()) {
        ShowHintMessage(QStringLiteral("【保险接口】诊断不能为空！"), true);
        return false;
    }
    QJsonArray lines;
    TkivInputGrid *g = frmPricing1->SG;
    for (int r = 1; r < g->GetUseRowCount(); ++r) {
        const QString item = g->GetValue(fItem, QString(), r).trimmed();
        if (item.isEmpty() || item == QLatin1String("0"))
            continue;
        lines.append(QJsonObject{
            {QStringLiteral("itemid"), item},
            {QStringLiteral("recipeno"), recipeId},
            {QStringLiteral("price"), g->GetValue(QStringLiteral("单价"), QString(), r)},
            {QStringLiteral("number"), g->GetValue(fQt, QString(), r)},
            {QStringLiteral("unitname"), g->GetValue(fUnit, QString(), r)},
            {QStringLiteral("amount"), g->GetValue(fAmount, QString(), r)},
            {QStringLiteral("useDays"), QStringLiteral("1")},
            {QStringLiteral("dosage"), QStringLiteral("1")},
            {QStringLiteral("dosageunit"), g->GetValue(fUnitId, QString(), r)},
            {QStringLiteral("qt"), g->GetValue(fQt, QString(), r)},
            {QStringLiteral("unit"), g->GetValue(fUnitId, QString(), r)},
            {QStringLiteral("doseDay"), QStringLiteral("1")},
            {QStringLiteral("usage"), QJsonValue()},
            {QStringLiteral("frequencyid"), QJsonValue()},
            {QStringLiteral("type"), g->GetValue(fKind, QString(), r)}});
    }
    const QJsonObject o{
        {QStringLiteral("regid"), m_sInid},
        {QStringLiteral("deptid"), m_sDeptID},
        {QStringLiteral("visittype"), QStringLiteral("1")},
        {QStringLiteral("indate"), field(q, "indate")},
        {QStringLiteral("patientid"), m_sPatientID},
        {QStringLiteral("adviceno"), recipeId},
        {QStringLiteral("docid"), m_sDocid},
        {QStringLiteral("diagnoses"),
         QJsonArray{QJsonObject{{QStringLiteral("code"), QJsonValue()},
                                {QStringLiteral("desc"), diagnosis}}}},
        {QStringLiteral("advicedetails"), lines}};
    return callConnector(6002, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

// Returns true when there are errors, the opposite of most checks here. Old marks are cleared
// first, and the frame's three checks run even after an earlier failure, so every error shows at
// once. Rows with no item are not counted; if none count, row 1 is marked.
bool TfPricingmanagement::CheckFMErr()
{
    bool errors = false;
    btnsearch->SetError(false, QString());
    cbType->SetError(false, QString());
    frmPricing1->SG->ClearError();
    if (!RowId(m_sInid)) {
        btnsearch->SetError(true, QStringLiteral("请选择病人"));
        errors = true;
    }
    if (cbType->QelValue().trimmed().isEmpty()) {
        cbType->SetError(true, QStringLiteral("处方类型不可为空"));
        errors = true;
    }
    if (!frmPricing1->checkSG())
        errors = true;
    if (!frmPricing1->checkSGPrice())
        errors = true;
    if (!frmPricing1->checkSGStk())
        errors = true;
    TkivInputGrid *g = frmPricing1->SG;
    // Never targets a column below 1, even when the field is not in the grid.
    const auto mark = [g](const QString &f, const QString &text, int row) {
        g->SetError(true, text, std::max(g->GetFieldCol(f), 1), row);
    };
    int lines = 0;
    for (int r = 1; r < g->GetUseRowCount(); ++r) {
        if (g->GetValue(fItem, QString(), r).trimmed().isEmpty())
            continue;
        ++lines;
        if (g->GetValue(fName, QString(), r).trimmed().isEmpty()) {
            mark(fName, QStringLiteral("项目名称不可为空"), r);
            errors = true;
        }
        const QString qt = g->GetValue(fQt, QString(), r).trimmed();
        if (qt.isEmpty()) {
            mark(fQt, QStringLiteral("项目数量不可为空"), r);
            errors = true;
        } else if (const ExactDec v = ParseDec(qt).value_or(0); v > -100000 && v < 100000) {
            mark(fQt, QStringLiteral("项目数量不可为零"), r);
            errors = true;
        }
        if (g->GetValue(fUnit, QString(), r).trimmed().isEmpty()) {
            mark(fUnit, QStringLiteral("单位不可为空"), r);
            errors = true;
        }
    }
    if (lines == 0) {
        mark(fName, QStringLiteral("处方信息不为空"), 1);
        errors = true;
    }
    return errors;
}

// Active only under stock rule 1. Each row of kind "0" that has an item is checked against the
// pre-stock in m_sDwhid; the first row whose result "value" is not "1" stops the save with that
// row's name and the allowed amount. A call that cannot be built or opened also returns false.
bool TfPricingmanagement::drugQtChecks()
{
    if (m_iCongStock52 != 1)
        return true;
    TkivInputGrid *g = frmPricing1->SG;
    for (int r = 1; r < g->GetUseRowCount(); ++r) {
        if (g->GetValue(fKind, QString(), r).trimmed() != QLatin1String("0") ||
            g->GetValue(fItem, QString(), r).trimmed().isEmpty())
            continue;
        Currency qt;
        Currency::tryParse(numberOr0(g->GetValue(fQt, QString(), r), 2), qt);
        TADOQuery q;
        const QString call = SaveQtCheckCall(qt, g->GetValue(fItem, QString(), r), m_sDwhid,
                                             g->GetValue(fUnit, QString(), r));
        if (call.isEmpty() || !OpenSQL(call, &q))
            return false;
        if (field(q, "value") != QLatin1String("1")) {
            ShowHintMessage(g->GetValue(fName, QString(), r) +
                                QStringLiteral("   保存数据不能大于预库存数据(") +
                                field(q, "预库存") + QLatin1Char(')'),
                            true);
            return false;
        }
    }
    return true;
}

// The event lock skips a second run while one is still active.
void TfPricingmanagement::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return;
    saveSteps();
}

// Stops at the first failing stage. CheckDisabledItems returning false aborts at once; a non-empty
// message aborts after it is shown.
bool TfPricingmanagement::saveSteps()
{
    // Also reached from the question before a new prescription, a charge or closing.
    if (!TypedNumbersStored())
        return false;
    if (CheckFMErr()) {
        // A patient with nothing but empty rows is told to pick items, not given a list.
        if (RowId(m_sInid) && frmPricing1->ItemRows().isEmpty()) {
            ShowHintMessage(QStringLiteral("未检测到处方明细，请选择药品项目"), true);
            return false;
        }
        ShowFormErrors(QString());
        return false;
    }
    QString message;
    if (!CheckDisabledItems(this, frmPricing1->SG, fItem, fKind, &message,
                            std::max(frmPricing1->SG->GetFieldCol(fQt), 1)))
        return false;
    if (!message.isEmpty()) {
        ShowMessageBox(message, QStringLiteral("药品项目停用检查"), MB_OK | MB_ICONERROR);
        return false;
    }
    if (!drugQtChecks())
        return false;
    return FunSave();
}

// Writes the prescription in one transaction. A new one takes its id from GetKeyID; mode 2 with a
// valid m_RecipeId rewrites that id. The insurance pre-check and, when modifying, the audit
// release (AuditRecipeCall with 3) run before anything is built. A failed release drops the edits
// and opens a new prescription; act_AddExecute does not ask because the modified flag is already
// cleared.
bool TfPricingmanagement::FunSave()
{
    if (!CheckInHospitalState(m_sInid, -1))
        return false;
    if (!RowId(m_sDocid)) {
        ShowHintMessage(QStringLiteral("处方医生不能为空"), true);
        bteDoc->SetError(true, QStringLiteral("处方医生不能为空"));
        return false;
    }
    TqelParam *s = GetQelParam();
    TAppPara *para = GetAppPara();
    if (!s || !para)
        return false;
    const bool modifying = m_iMode == 2 && RowId(m_RecipeId).has_value();
    const QString type = idOr0(cbType->QelValue());
    const QString recipeId = modifying ? idOr0(m_RecipeId) : QString::number(para->GetKeyID());
    if (!recipePreCheck(recipeId))
        return false;
    if (modifying && !exeCommProc(AuditRecipeCall(recipeId, 3), true)) {
        frmPricing1->SG->setQelModified(false);
        act_AddExecute();
        return false;
    }
    const QString code = s->genListCode(QString::number(ids::kPrescriptionMenu), false);
    TkivInputGrid *g = frmPricing1->SG;
    ExactDec sum = 0;
    TStringList sqls;
    // The stay guard is the first statement, so a stay that has left hospital since the check
    // rolls back the whole batch.
    sqls.Add(StayGuardStatement(m_sInid, -1));
    const QString opter = idOr0(s->m_opterID);
    const QString memo = SqlQuoted(kivMemo->text().left(30));
    QStringList lines;
    // Each row with a name becomes one detail insert whose seqno is its grid row number, and its
    // amount is added to the head total. Example: rows 1 and 3 named with amounts 12.50 and 3.00
    // give seqnos 1 and 3 and a sum of 15.50.
    for (int r = 1; r < g->GetUseRowCount(); ++r) {
        if (g->GetValue(fName, QString(), r).trimmed().isEmpty())
            continue;
        sum += ParseDec(g->GetValue(fAmount, QString(), r)).value_or(0);
        lines << QStringLiteral("insert into T_Ihp_Advice_Detail(id,adviceid,seqno,feeclassid,type,"
                                "itemid,qt,unit,packingRatio,dwhid,uprice,enddate,state,opterid,"
                                "AdviceType,xdid,deptid) values(") +
                     QString::number(para->GetKeyID()) + QLatin1Char(',') + recipeId +
                     QLatin1Char(',') + QString::number(r) + QLatin1Char(',') +
                     idOr0(g->GetValue(QStringLiteral("费用种类id"), QString(), r)) +
                     QLatin1Char(',') + idOr0(g->GetValue(fKind, QString(), r)) + QLatin1Char(',') +
                     idOr0(g->GetValue(fItem, QString(), r)) + QLatin1Char(',') +
                     numberOr0(g->GetValue(fQt, QString(), r), 2) + QLatin1Char(',') +
                     SqlQuoted(g->GetValue(fUnitId, QString(), r).trimmed()) + QLatin1Char(',') +
                     numberOr0(g->GetValue(QStringLiteral("包装数"), QString(), r), 4) +
                     QLatin1Char(',') + idOr0(m_sDwhid) + QLatin1Char(',') +
                     numberOr0(g->GetValue(QStringLiteral("单价"), QString(), r), 4) +
                     QStringLiteral(",getdate(),0,") + opter + QLatin1Char(',') + type +
                     QLatin1Char(',') + idOr0(g->GetValue(QStringLiteral("xdid"), QString(), r)) +
                     QLatin1Char(',') + idOr0(g->GetValue(QStringLiteral("feedept"), QString(), r)) +
                     QLatin1Char(')');
    }
    // Rows without a name are skipped, so a grid of only nameless rows is refused here, after
    // CheckFMErr.
    if (lines.isEmpty()) {
        ShowHintMessage(QStringLiteral("未检测到处方明细，请选择药品项目"), true);
        g->SetError(true, QStringLiteral("请选择药品项目"), std::max(g->GetFieldCol(fName), 1),
                    1);
        return false;
    }
    m_fSumamt = DecText(sum, 2);
    if (modifying) {
        // Only an uncharged head is rewritten: a charge by another workstation since the
        // release refuses the whole save.
        sqls.Add(QStringLiteral("update T_Ihp_Advice set type=") + type + QStringLiteral(",docid=") +
                 idOr0(m_sDocid) + QStringLiteral(",memo=") + memo + QStringLiteral(",deptid=") +
                 idOr0(m_sDeptID) + QStringLiteral(",opterid=") + opter +
                 QStringLiteral(",optdate=getdate(),amount=") + m_fSumamt +
                 QStringLiteral(" where id=") + recipeId +
                 QStringLiteral(" and sflag=2 and state=0"));
        sqls.Add(RowsGuardStatement(1, QStringLiteral("该处方已扣费，无法修改")));
        // The old details are deleted only after the row guard has confirmed that the uncharged
        // head was updated; the current lines are then inserted in their place.
        sqls.Add(QStringLiteral("delete T_Ihp_Advice_Detail where adviceid = ") + recipeId);
    } else {
        sqls.Add(QStringLiteral("insert into T_Ihp_Advice(id,code,patientid,Babyid,inid,sflag,type,"
                                "docid,memo,deptid,state,opterid,optdate,amount) values(") +
                 recipeId + QLatin1Char(',') + SqlQuoted(code) + QLatin1Char(',') +
                 idOr0(m_sPatientID) + QStringLiteral(",0,") + idOr0(m_sInid) +
                 QStringLiteral(",2,") + type + QLatin1Char(',') + idOr0(m_sDocid) +
                 QLatin1Char(',') + memo + QLatin1Char(',') + idOr0(m_sDeptID) +
                 QStringLiteral(",0,") + opter + QStringLiteral(",getdate(),") + m_fSumamt +
                 QLatin1Char(')'));
    }
    for (const QString &l : lines)
        sqls.Add(l);
    // The log entry joins the same statement list and commits or rolls back with the save.
    SetLogByDB((modifying ? QStringLiteral("修改 处方单：") : QStringLiteral("增加 处方单：")) + code,
               recipeId, &sqls);
    if (!TransSQL(sqls))
        return false;
    // From here on the window is in mode 2 on this id, so the next save rewrites this same
    // prescription instead of adding another.
    m_RecipeId = recipeId;
    ShowHintMessage(modifying ? QStringLiteral("处方修改保存成功")
                              : m_sPatname + QStringLiteral("处方单 ") + code +
                                    QStringLiteral(" 增加保存成功"));
    ac_Ihp_ChargeFree->setEnabled(true);
    act_Print->setEnabled(true);
    act_PrintPreview->setEnabled(true);
    g->setQelModified(false);
    m_iMode = 2;
    setStamp(QStringLiteral("Draft"));
    // Broadcasts the change to other workstations; the doctor menu is also told when the
    // nurse-hint flow parameter is 0.
    s->SendTCPMess(IhpBroadcastKey(), QStringLiteral("8040201"), true);
    if (s->GetFlowParam(qel::params::kFlowNurseHintAll, 1) == 0)
        s->SendTCPMess(IhpBroadcastKey(), QString::number(ids::kDoctorMenu), true);
    SetPrivilege();
    return true;
}

// Returns true when the caller may go on. It asks only when the grid is both modified and
// editable; No goes on without saving, and Yes goes on only if saveSteps succeeds.
bool TfPricingmanagement::CheckChangeData()
{
    if (!frmPricing1->SG->QelModified() || !frmPricing1->SG->QelEdit())
        return true;
    const int answer = ShowMessageBox(
        m_sPatname + QLatin1Char(' ') + typeText() + QStringLiteral(" 费用 ") +
            frmPricing1->sumFeeClass() + QStringLiteral(",是否先保存再退出？"),
        QStringLiteral("提示"), MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES)
        return true;
    return saveSteps();
}

// Unsaved edits may cancel the new prescription; otherwise state resets and focus moves to the
// patient search.
void TfPricingmanagement::act_AddExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Add);
    if (lock.Skipped())
        return;
    if (!CheckChangeData())
        return;
    m_iMode = 1;
    m_bCall = false;
    initAdd();
    SetPrivilege();
    SetControlFocus(btnsearch);
}

// Needs a saved prescription; unsaved edits are first offered for saving. The charge amount is
// m_fSumamt, the total from the last save or load. After a successful charge the stay is reloaded
// so the available deposit shown is current.
void TfPricingmanagement::ChargeExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Ihp_ChargeFree);
    if (lock.Skipped())
        return;
    if (!CheckChangeData() || !RowId(m_RecipeId))
        return;
    Currency amount;
    Currency::tryParse(numberOr0(m_fSumamt, 2), amount);
    TChargeFlow flow(this);
    if (!flow.Charge(m_RecipeId, m_sPatname, amount, m_sPatname + QStringLiteral("处方单扣费")))
        return;
    setInPatientInfo(m_sInid);
    for (QAction *a : {static_cast<QAction *>(ac_Ihp_ChargeFree), static_cast<QAction *>(act_Save),
                       static_cast<QAction *>(ac_Ihp_Multiple), static_cast<QAction *>(ac_Ihp_Treaty),
                       static_cast<QAction *>(ac_Select), static_cast<QAction *>(ac_Ihp_Patient),
                       static_cast<QAction *>(act_Ihp_AdviceCall),
                       static_cast<QAction *>(act_Refresh)})
        a->setEnabled(false);
    setEditing(false);
    act_Print->setEnabled(true);
    act_PrintPreview->setEnabled(true);
    frmPricing1->SG->setQelModified(false);
    setStamp(QStringLiteral("Review"));
    SetPrivilege();
    // SetPrivilege enables what the user may use; a charged prescription stays read-only.
    for (QAction *a : {static_cast<QAction *>(ac_Ihp_ChargeFree), static_cast<QAction *>(act_Save),
                       static_cast<QAction *>(act_Refresh)})
        a->setEnabled(false);
}

// Loads prescription id for initFm. The head comes from PrescriptionManagement_fm. For a call or
// mode 3, the user is told of a type mismatch and may be asked to reprice.
bool TfPricingmanagement::initModify(const QString &id)
{
    TqelParam *s = GetQelParam();
    TDM *dm = GetDM();
    const auto rid = RowId(id);
    if (!s || !dm || !rid ||
        !s->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("PrescriptionManagement_fm")))
        return false;
    TResSql *res = s->qelResSql();
    res->AddParam(QStringLiteral("id"), QString::number(*rid), qelStrQuoted);
    TADOQuery head;
    QString sql = res->getsql();
    if (sql.isEmpty() || !OpenSQL(sql, &head))
        return false;
    const QString headType = field(head, "type");
    bool reprice = false;
    if (m_bCall || m_iMode == 3) {
        if (!headType.isEmpty() && headType != cbType->QelValue())
            ShowHintMessage(QStringLiteral("注意：调用处方类型与当前处方类型不同。"), false);
        if (s->GetFlowParam(qel::params::kFlowRepriceOnChange, 0) == 1)
            reprice = ShowMessageBox(QStringLiteral("是否重算处方金额？"), QStringLiteral("提示"),
                                     MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    // Outside a plain call, the head's stay, doctor and memo replace the form's. A missing head
    // falls back to a new prescription and still returns true. Only mode 2 keeps the id, so a
    // mode-3 load is saved later as a new prescription.
    if (!m_bCall || m_iMode == 3) {
        if (head.Eof() || field(head, "inid").isEmpty()) {
            ShowHintMessage(QStringLiteral("该处方不存在！可能删除或者审核了！"), true);
            m_iMode = 1;
            initAdd();
            return true;
        }
        initAdd();
        if (!setInPatientInfo(field(head, "inid")))
            return false;
        btnsearch->InitValue(m_sInid, field(head, "incode"));
        if (!field(head, "docid").isEmpty()) {
            m_sDocid = idOr0(field(head, "docid"));
            bteDoc->InitValue(m_sDocid, field(head, "docname"));
        }
        kivMemo->setText(field(head, "memo"));
        if (m_iMode == 2)
            m_RecipeId = QString::number(*rid);
    }
    if (!headType.isEmpty())
        setType(headType);
    if (!s->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("PrescriptionManagement_SG")))
        return false;
    res = s->qelResSql();
    res->AddParam(QStringLiteral("id"), QString::number(*rid), qelStrQuoted);
    res->AddParam(QStringLiteral("dwhid"), m_sDwhid, qelStrQuoted);
    // Repricing is set up on the data module before the lines query is built and opened.
    if (reprice)
        dm->SetMorePriceAndPatienttype(cePatienttype->QelValue(), true, true);
    sql = res->getsql();
    if (sql.isEmpty() || !frmPricing1->OpenSGData(sql, !m_bCall))
        return false;
    frmPricing1->SG->InsertRow(-2);
    m_fSumamt = frmPricing1->sumFeeClass();
    // Loaded lines from a call or mode 3 count as unsaved, so closing or adding offers to save
    // them.
    frmPricing1->SG->setQelModified(m_bCall || m_iMode == 3);
    if (m_iMode == 2) {
        ac_Ihp_ChargeFree->setEnabled(true);
        act_Print->setEnabled(true);
        act_PrintPreview->setEnabled(true);
    }
    setStamp(QString());
    return true;
}

// Clears only the lines after confirmation; the patient, doctor and m_RecipeId stay.
void TfPricingmanagement::RefreshExecute()
{
    if (ShowMessageBox(QStringLiteral("是否清空表格内数据 "), QStringLiteral("提示"),
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    frmPricing1->ClearGrid();
    frmPricing1->SG->ClearGrid(3);
}

// kind follows the action wiring: 2 prints, 1 previews and 0 opens the design view, all through
// the IhpAdvicePrint app code.
void TfPricingmanagement::PrintExecute(int kind)
{
    const auto id = RowId(m_RecipeId);
    if (!id) {
        ShowHintMessage(QStringLiteral("请选择处方信息"), true);
        return;
    }
    TfQelPrint *print = GetPrintStyleForm();
    if (!print || !print->setAPPCode(QStringLiteral("IhpAdvicePrint")))
        return;
    print->AddParam(QStringLiteral("adviceid"), QString::number(*id), true);
    print->AddParam(QStringLiteral("id"), QString::number(*id), false);
    print->report(kind, QString(), true);
}

// Runs once, on the first show the code requests. A window not yet set up through initFm starts as
// a new prescription, and focus goes to the memo when editing or to the search otherwise.
void TfPricingmanagement::showEvent(QShowEvent *e)
{
    TQelIhpFrom::showEvent(e);
    if (m_shown || e->spontaneous())
        return;
    m_shown = true;
    if (m_iMode == 0) {
        m_iMode = 1;
        initAdd();
        SetPrivilege();
    }
    if (m_iMode == 2 || m_iMode == 3)
        SetControlFocus(kivMemo);
    else
        SetControlFocus(btnsearch);
}

// The close is cancelled when the user chooses to save and the save fails.
void TfPricingmanagement::closeEvent(QCloseEvent *e)
{
    if (!CheckChangeData()) {
        e->ignore();
        return;
    }
    TQelIhpFrom::closeEvent(e);
}

bool TfPricingmanagement::eventFilter(QObject *watched, QEvent *e)
{
    // Enter in the type box goes on to the first line's item.
    if (watched == cbType && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            TkivInputGrid *g = frmPricing1->SG;
            g->setFocus();
            g->SetVisible(std::max(g->GetFieldCol(fName), 1), 1, true, false);
            // Consumes the key so the combo does not handle Enter itself.
            return true;
        }
    }
    return TQelIhpFrom::eventFilter(watched, e);
}

namespace qel::inpatient
{

// Each request builds a new, unparented charge-entry window.
void RegisterChargeEntryWindow()
{
    qel::module::SetWindow(QStringLiteral("TfPricingmanagement"),
                           [] { return new TfPricingmanagement(); });
}

} // namespace qel::inpatient
