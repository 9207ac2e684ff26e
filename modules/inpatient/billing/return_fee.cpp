/*
 * Runs the inpatient fee-return window: choose a stay, list its returnable charge lines, type the
 * quantities to return, save a return application and optionally refund it. A patient comes from
 * btnSearch, or from another window through initFm. setInPatientInfo fills the patient fields from
 * the stay memo, and LoadList puts detail lines, or summarised lines in the by-item mode, into SG,
 * narrowed by the document, fee class or item picked in edtsearch. Editing qt recalculates the row
 * and the fee-class summary in SG1. SaveReturn hands the typed quantities to TFeeReturnSave and
 * then enables the refund that TChargeFlow performs. m_loading silences the grid and combo
 * handlers while code fills them.
 */
#include "modules/inpatient/billing/return_fee.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/rich_edit.h"
#include "controls/skin/status_bar.h"
#include "core/session/flow_params.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/qel_print.h"
#include "modules/inpatient/billing/charge_item_frame.h"
#include "modules/inpatient/billing/charge_lines.h"
#include "modules/inpatient/billing/hospital_view_base.h"
#include "modules/inpatient/orders/order_records.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/list_chrome.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/sysutils.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

namespace ids = qel::inpatient::ids;

using namespace qel::inpatient;

namespace
{
// The application code under which LoadList and conditionSql look up their SQL templates.
constexpr char kReturnApp[] = "fIhpRecipeReturn";
const QString kQt = QStringLiteral("qt");

// Normalises a number to a fixed count of decimals. Empty or unparsable text becomes zero, so
// "abc" and "" both give zero at the requested precision.
QString returnFeeDec(const QString &text, int decimals)
{
    return DecText(ParseDec(text).value_or(0), decimals);
}
} // namespace

TfReturnFee::TfReturnFee(QWidget *parent) : TQelIhpFrom(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fReturnFee"));
    setWindowTitle(QStringLiteral("住院退费"));
    resize(1100, 680);
    // The three fill actions all funnel into FillQuantities, as kinds 0, 1 and 2.
    act_ClearQt = new TQelAction(QStringLiteral("act_ClearQt"), QStringLiteral("清空重填"),
                                 QKeySequence(Qt::Key_F8), this);
    act_ReturnAll = new TQelAction(QStringLiteral("act_ReturnAll"), QStringLiteral("全部退费"),
                                   QKeySequence(Qt::Key_F7), this);
    act_FillDown = new TQelAction(QStringLiteral("act_FillDown"), QStringLiteral("向下填充"),
                                  QKeySequence(Qt::Key_F6), this);
    act_Add->setText(QStringLiteral("新增"));
    act_Add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    act_Save->setText(QStringLiteral("保存"));
    act_Save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    ac_Ihp_ReturnPay->setText(QStringLiteral("退费"));
    ac_Ihp_ReturnPay->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    act_Refresh->setText(QStringLiteral("刷新"));
    act_Print->setText(QStringLiteral("打印"));
    act_PrintPreview->setText(QStringLiteral("预览"));
    act_PrintDesign->setText(QStringLiteral("设计"));
    act_Close->setText(QStringLiteral("退出"));
    SetComponentTag(act_Add, kAddID);
    SetComponentTag(act_Save, kSaveID);
    SetComponentTag(ac_Ihp_ReturnPay, kRefundID);

    auto *layout = NewListFormLayout(this);
    auto *bar = NewListToolBar(this);
    AddListToolBar(layout, bar,
                   {ListToolButton(bar, "btnAdd", act_Add),
                    ListToolButton(bar, "btnSave", act_Save),
                    ListToolButton(bar, "btnRefund", ac_Ihp_ReturnPay),
                    ListToolButton(bar, "btnReturnAll", act_ReturnAll),
                    ListToolButton(bar, "btnClearQt", act_ClearQt),
                    ListToolButton(bar, "btnFillDown", act_FillDown),
                    ListToolButton(bar, "btnRefresh", act_Refresh),
                    ListToolButton(bar, "btnPrint", act_Print),
                    ListToolButton(bar, "btnPreview", act_PrintPreview),
                    ListToolButton(bar, "btnClose", act_Close)});

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlPatient"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(6, 4, 6, 4);
    const auto label = [panel](const char *text) {
        return new QLabel(QString::fromUtf8(text), panel);
    };
    btnSearch = new TkivButtonedEdit(panel);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setQelHintText(QStringLiteral("卡号，住院号，姓名(拼音，五笔)，床号"));
    btnSearch->QelDropDownWidth = 800;
    btnSearch->QelDropDownHeight = 200;
    btnSearch->QelHideColCount = 8;
    const auto readOnly = [panel](const char *name) {
        auto *e = new QLineEdit(panel);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        return e;
    };
    edtName = readOnly("edtName");
    edtPatType = readOnly("edtPatType");
    edtUsb = readOnly("edtUsb");
    cbReturnType = new TkivComboEdit(panel);
    cbReturnType->setObjectName(QStringLiteral("cbReturnType"));
    edtsearch = new TkivButtonedEdit(panel);
    edtsearch->setObjectName(QStringLiteral("edtsearch"));
    edtsearch->setQelHintText(QStringLiteral("按病人该检索框不可使用"));
    edtsearch->setMaxLength(20);
    cbType = new TkivComboEdit(panel);
    cbType->setObjectName(QStringLiteral("cbType"));
    bteReason = new TkivButtonedEdit(panel);
    bteReason->setObjectName(QStringLiteral("bteReason"));
    bteReason->QelHideColCount = 1;
    bteReason->QelShowTitle = false;
    cbSaveToCast = new QCheckBox(QStringLiteral("保存扣费"), panel);
    cbSaveToCast->setObjectName(QStringLiteral("cbSaveToCast"));
    grid->addWidget(label("病人检索："), 0, 0);
    grid->addWidget(btnSearch, 0, 1);
    grid->addWidget(label("条件："), 0, 2);
    grid->addWidget(cbReturnType, 0, 3);
    grid->addWidget(edtsearch, 0, 4);
    grid->addWidget(label("处方类型:"), 0, 5);
    grid->addWidget(cbType, 0, 6);
    grid->addWidget(label("姓名："), 1, 0);
    grid->addWidget(edtName, 1, 1);
    grid->addWidget(label("病人性质："), 1, 2);
    grid->addWidget(edtPatType, 1, 3);
    grid->addWidget(label("可用押金："), 1, 4);
    grid->addWidget(edtUsb, 1, 5);
    grid->addWidget(label("退费原因："), 2, 0);
    grid->addWidget(bteReason, 2, 1);
    grid->addWidget(cbSaveToCast, 2, 2);
    edtmemo = new TkivRichEdit(panel);
    edtmemo->setObjectName(QStringLiteral("edtmemo"));
    edtmemo->setReadOnly(true);
    edtmemo->setMaximumHeight(48);
    grid->addWidget(edtmemo, 2, 3, 1, 4);
    Image1 = new QLabel(panel);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->hide();
    grid->addWidget(Image1, 0, 7, 3, 1);
    layout->addWidget(panel);

    auto *split = new QSplitter(Qt::Vertical, this);
    gbSG = new QGroupBox(QStringLiteral("处方信息："), split);
    gbSG->setObjectName(QStringLiteral("gbSG"));
    auto *l1 = new QVBoxLayout(gbSG);
    l1->setContentsMargins(2, 2, 2, 2);
    SG = new TkivInputGrid(gbSG);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelSumVisible(true);
    l1->addWidget(SG);
    gbSG1 = new QGroupBox(QStringLiteral("费用种类："), split);
    gbSG1->setObjectName(QStringLiteral("gbSG1"));
    auto *l2 = new QVBoxLayout(gbSG1);
    l2->setContentsMargins(2, 2, 2, 2);
    SG1 = new TkivInputGrid(gbSG1);
    SG1->setObjectName(QStringLiteral("SG1"));
    SG1->setQelSumVisible(true);
    l2->addWidget(SG1);
    // Gives the lines grid three parts of the height for each part the fee-class summary gets.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    // Hidden, but showEvent still writes the operator details into its first panel.
    SB = AddListStatusBar(this, layout, "SB", {360, 300, 400});
    SB->hide();
    for (TkivButtonedEdit *e : {btnSearch, edtsearch, bteReason})
        e->Loaded();
    SG->Loaded();
    SG1->Loaded();

    act_Add->OnExecute = [this](QObject *) { act_AddExecute(); };
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    ac_Ihp_ReturnPay->OnExecute = [this](QObject *) { RefundExecute(); };
    act_Refresh->OnExecute = [this](QObject *) { RefreshExecute(); };
    // PrintReturn receives 2 to print, 1 to preview and 0 to design.
    act_Print->OnExecute = [this](QObject *) { PrintReturn(2); };
    act_PrintPreview->OnExecute = [this](QObject *) { PrintReturn(1); };
    act_PrintDesign->OnExecute = [this](QObject *) { PrintReturn(0); };
    act_Close->OnExecute = [this](QObject *) { close(); };
    act_ClearQt->OnExecute = [this](QObject *) { FillQuantities(0); };
    act_ReturnAll->OnExecute = [this](QObject *) { FillQuantities(1); };
    act_FillDown->OnExecute = [this](QObject *) { FillQuantities(2); };
    ac_ShowCol->OnExecute = [this](QObject *) { ShowDictShowSet(SG, m_sAppName, this); };

    // Patient search uses template "InpatientInfo" of "fHospitalPricingmanagement" with instate
    // "0" and the operator id. When the list is opened by the button the condition is blank, so
    // the unfiltered list comes back; otherwise the typed text filters it.
    btnSearch->OnQelSetDataSQL = [this](QObject *, QString &sql) {
        TqelParam *s = GetQelParam();
        if (!s || !s->setSqlAppCode(QStringLiteral("InpatientInfo"),
                                    QStringLiteral("fHospitalPricingmanagement")))
            return;
        TResSql *res = s->qelResSql();
        res->AddParam(QStringLiteral("instate"), QStringLiteral("0"), qelStrQuoted);
        res->AddParam(QStringLiteral("suserid"), s->m_opterID, qelStrQuoted);
        res->AddParam(QStringLiteral("condition"),
                      btnSearch->QelButtonClicking() ? QString() : btnSearch->text().trimmed(),
                      qelStrQuoted);
        sql = res->getsql();
    };
    btnSearch->OnQelSelected = [this](QObject *) {
        // The picked row's "inid" is the stay id that ChoosePatient validates.
        ChoosePatient(btnSearch->getFieldByName(QStringLiteral("inid"), QString()));
    };
    btnSearch->OnQelButtonClick = [this](QObject *, int, int, QString &, QString &, bool &) {
        btnSearch->InitValue(QString(), QString());
    };
    edtsearch->OnQelSetDataSQL = [this](QObject *, QString &sql) {
        // As with btnSearch, a button-opened list gets an empty condition, and conditionSql
        // returns nothing while no stay is loaded.
        sql = conditionSql(edtsearch->QelButtonClicking() ? QString() : edtsearch->text());
    };
    edtsearch->OnQelSelected = [this](QObject *) {
        // Indexed by the return-type value. Values below zero, above ByItem or equal to ByPatient
        // are rejected before the array is read.
        static const char *const kPicked[] = {"advexeid", "feeclassid", "", "itemid"};
        const int type = ReturnType();
        if (type < 0 || type > ByItem || type == ByPatient)
            return;
        // The picked id becomes the filter LoadList applies for the current mode.
        m_sCondition = edtsearch->getFieldByName(QString::fromLatin1(kPicked[type]), QString());
        LoadList();
    };
    bteReason->OnQelSelected = [this](QObject *) {
        // The reason's code becomes the value and its name the text, which saveInput later reads
        // as reasonCode and reasonText.
        bteReason->InitValue(bteReason->getFieldByName(QStringLiteral("code"), QString()),
                             bteReason->getFieldByName(QStringLiteral("name"), QString()));
        if (SG->QelEdit() && SG->isEnabled()) {
            SG->setFocus();
            // Jumps to the qt cell of the first data row. If the qt column index is below 1,
            // column 1 is used instead.
            SG->SetVisible(std::max(SG->GetFieldCol(kQt), 1), 1, true, false);
        }
    };
    connect(cbReturnType, qOverload<int>(&QComboBox::activated), this, [this](int) {
        // Programmatic index changes run under m_loading and must not trigger a reload.
        if (m_loading)
            return;
        // A new mode drops the old filter and reloads unfiltered. The filter box is enabled only
        // for filtering modes and only when the window was not opened by another one.
        edtsearch->InitValue(QString(), QString());
        m_sCondition.clear();
        LoadList();
        SetControlFocus(cbReturnType);
        edtsearch->setEnabled(ReturnType() != ByPatient && !m_isFrom);
    });
    connect(cbType, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (!m_loading)
            LoadList();
    });
    connect(cbSaveToCast, &QCheckBox::clicked, this, [this](bool on) {
        // Stored under section "Ihp" keyed by the window's Tag, as "1" or "0". The end of the
        // constructor reads it back.
        if (TqelParam *s = GetQelParam(); s && s->qelIni())
            s->qelIni()->writeIni(QStringLiteral("Ihp"), QString::number(Tag()),
                                  on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    SG->OnQelEditorGroupChange = [this](QObject *, QWidget *, int col, int row) {
        // Ignored while code fills the grid and for every column other than qt.
        if (m_loading || col != SG->GetFieldCol(kQt))
            return;
        // The recalculation may already reset an excessive quantity to "0". The rewrite then shows
        // it as "0.00", while a typed "3" becomes "3.00".
        RecalcReturnRow(row, true);
        SG->SetValue(kQt, returnFeeDec(value("qt", row), 2), row);
    };
    // The quantity to return stands out: a blue title and larger bold figures.
    EmphasizeQtColumn(SG, kQt);
    RouteListHints(QelFormEx1, SB, 1, QStringLiteral("    "), 2);

    FormCreate();
    initControl();
    // Refund and printing stay off until a save and then a refund enable them.
    ac_Ihp_ReturnPay->setEnabled(false);
    act_Print->setEnabled(false);
    act_PrintPreview->setEnabled(false);
    act_PrintDesign->setEnabled(false);
    SetPrivilege();
    TqelParam *s = GetQelParam();
    // Checked only when a stored value exists and differs from "0". Without a session or ini file
    // it starts unchecked.
    cbSaveToCast->setChecked(s && s->qelIni() &&
                             s->qelIni()->readIni(QStringLiteral("Ihp"), QString::number(Tag()),
                                                  QStringLiteral("0")) != QLatin1String("0"));
}

bool TfReturnFee::initControl()
{
    m_sAppName = QStringLiteral("PrescriptionManagement_Return");
    SG->OpenDict(GetDataDictSQL(m_sAppName, true));
    SG1->OpenDict(GetDataDictSQL(QStringLiteral("处方划价汇总"), true));
    SG->ClearGrid(3);
    SG1->ClearGrid(2);
    SG->setQelEdit(true);
    // Guards the combo filling and default selection against the activated handlers.
    m_loading = true;
    const bool types = cbType->OpenData(QStringLiteral("select code,name from t_bas_code_detail "
                                                       "where classid=26 and state=0"),
                                        true);
    const bool returnTypes =
        cbReturnType->OpenData(QStringLiteral("select code,name from t_bas_code_detail where "
                                              "classid=82 and state=0"),
                               true);
    // Defaults to ByPatient, or to the last entry if the list is shorter. An empty list yields
    // index -1, which the per-mode code rejects.
    cbReturnType->setCurrentIndex(std::min(int(ByPatient), cbReturnType->count() - 1));
    // The prescription type comes from local parameter "TocalculateType", defaulting to "1".
    cbType->setQelValue(TqelParam::getLocalParam(QStringLiteral("TocalculateType"),
                                                 QStringLiteral("1")));
    m_loading = false;
    edtsearch->setEnabled(false);
    bteReason->OpenData(QStringLiteral("select code,name from t_bas_code_detail where classid = "
                                       "1100 and state = 0 order by orderno"),
                        false);
    // Reports success only when both combo queries opened. The reason list does not count.
    return types && returnTypes;
}

int TfReturnFee::ReturnType() const
{
    // The mode is the combo's row index, so the order of the classid 82 rows must line up with
    // ByDocument through ByItem. -1 means nothing is selected.
    return cbReturnType->currentIndex();
}

void TfReturnFee::setReturnType(int type)
{
    // The index is set under m_loading so the reload happens only where the caller asks for it.
    m_loading = true;
    cbReturnType->setCurrentIndex(type);
    m_loading = false;
    edtsearch->InitValue(QString(), QString());
    m_sCondition.clear();
    edtsearch->setEnabled(type != ByPatient && !m_isFrom);
}

bool TfReturnFee::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    // Reuses any document id already handed in through SetDialogValue.
    return initFm(iOpt, sValue, iPrivilegeID, m_sExeID);
}

bool TfReturnFee::initFm(int iOpt, const QString &stayId, int iPrivilegeID, const QString &exeId)
{
    TQelIhpFrom::initFm(iOpt, stayId, iPrivilegeID);
    // Opening on its own, or with this window's own privilege id, preloads nothing.
    if (iOpt == 0 || iPrivilegeID == kPrivilegeID) {
        m_iPrivilegeID = int(kPrivilegeID);
        SetPrivilege();
        return true;
    }
    // Opened by another window: its log rows go under the opener's id plus 7.
    m_iPrivilegeID = iPrivilegeID + 7;
    Image1->hide();
    // Both ids pass through RowId, so only whole numbers reach the later SQL. If either fails, the
    // window opens empty, still under the opener's id plus 7, for example 107 for opener 100, and
    // still returns true.
    const auto stay = RowId(stayId), doc = RowId(exeId);
    if (stay && doc) {
        m_isFrom = true;
        m_sExeID = QString::number(*doc);
        if (setInPatientInfo(QString::number(*stay))) {
            btnSearch->InitValue(m_sInid, edtmemo->getValue(QStringLiteral("住院号"), QString()));
            // Locks the mode to the handed-over document and disables both mode and filter, so the
            // list cannot drift to other charges.
            setReturnType(ByDocument);
            LoadList();
            cbReturnType->setEnabled(false);
            edtsearch->setEnabled(false);
        }
    }
    SetPrivilege();
    return true;
}

bool TfReturnFee::setInPatientInfo(const QString &stayId)
{
    // Cleared before loading, so a failed load leaves an empty memo while the previous m_sInid and
    // patient fields stay as they were.
    edtmemo->clear();
    const auto inid = LoadStayMemo(edtmemo, stayId, QStringLiteral("fmPricingReturn"));
    if (!inid)
        return false;
    const auto v = [this](const char *name) {
        return edtmemo->getValue(QString::fromUtf8(name), QString()).trimmed();
    };
    m_sInid = QString::number(*inid);
    m_sPatientID = v("patientid");
    m_sPatName = v("patname");
    // The age is appended directly after the name, and the usable deposit is shown with two
    // decimals.
    edtName->setText(m_sPatName + v("age"));
    edtUsb->setText(returnFeeDec(v("usbamt"), 2));
    edtPatType->setText(v("pattype"));
    return true;
}

void TfReturnFee::ChoosePatient(const QString &stayId)
{
    const auto stay = RowId(stayId);
    // The backfill below runs only for a stay that loaded successfully, and m_sInid then holds
    // RowId's number, so only digits are concatenated into the statement.
    if (!stay || !setInPatientInfo(QString::number(*stay)))
        return;
    // Lines charged before their item had a fee class take it from the dictionaries.
    ExecSQL(QStringLiteral("update adv set adv.feeclassid = isnull(yp.feeclassid,fee.feeclassid) "
                           "from t_ihp_advice_exe adv left join t_bas_commodities_dict yp on "
                           "yp.id=adv.itemid and adv.type=0 left join t_bas_fee_dict fee on "
                           "fee.id=adv.itemid and adv.type=1 where adv.type in(0,1) and "
                           "adv.feeclassid is null and adv.inid =") +
            m_sInid);
    // The stay id becomes the value and the memo's inpatient number becomes the visible text,
    // which saveInput later sends as stayNo.
    btnSearch->InitValue(m_sInid, edtmemo->getValue(QStringLiteral("住院号"), QString()));
    LoadList();
    SetControlFocus(cbType);
}

QString TfReturnFee::conditionSql(const QString &typed)
{
    // Template keys per mode, spelled as stored. The empty entry is never used because ByPatient
    // is rejected below.
    static const char *const kKeys[] = {"code", "Itme", "", "ItemSum"};
    const int type = ReturnType();
    const auto stay = RowId(m_sInid);
    TqelParam *s = GetQelParam();
    // Without a loaded stay, focus goes back to the patient search and the filter list gets no
    // SQL.
    if (!stay) {
        ShowHintMessage(QStringLiteral("请选择要退费的病人"));
        SetControlFocus(btnSearch);
        return QString();
    }
    if (!s || type < 0 || type > ByItem || type == ByPatient ||
        !s->setSqlAppCode(QString::fromLatin1(kKeys[type]), QLatin1String(kReturnApp)))
        return QString();
    TResSql *res = s->qelResSql();
    res->AddParam(QStringLiteral("inid"), QString::number(*stay), qelStrQuoted);
    res->AddParam(QStringLiteral("condition"), typed.trimmed(), qelStrQuoted);
    return res->getsql();
}

void TfReturnFee::LoadList()
{
    // Re-enabled on every call, even when the checks below return early. The default branch turns
    // it off again for non-filtering modes.
    if (!m_isFrom)
        edtsearch->setEnabled(true);
    TqelParam *s = GetQelParam();
    const auto stay = RowId(m_sInid);
    const int type = ReturnType();
    if (!stay || !s ||
        !s->setSqlAppCode(type == ByItem ? QStringLiteral("summary") : QStringLiteral("detail"),
                          QLatin1String(kReturnApp)))
        return;
    TResSql *res = s->qelResSql();
    res->AddParam(QStringLiteral("inid"), QString::number(*stay), qelStrQuoted);
    // A window opened for a document always filters by that document, not by anything picked
    // later.
    const QString picked = type == ByDocument && m_isFrom ? m_sExeID : m_sCondition;
    const auto pickedId = RowId(picked);
    switch (type) {
    case ByDocument:
        // An id that does not parse adds no filter, so the whole stay is listed.
        if (pickedId)
            res->AddParam(QStringLiteral("advExeID"), QString::number(*pickedId), qelStrQuoted);
        break;
    case ByFeeClass:
        if (pickedId)
            res->AddParam(QStringLiteral("feeclassid"), QString::number(*pickedId), qelStrQuoted);
        break;
    case ByItem:
        if (pickedId)
            res->AddParam(QStringLiteral("itemid"), QString::number(*pickedId), qelStrQuoted);
        break;
    default:
        edtsearch->setEnabled(false);
        break;
    }
    res->AddParam(
        QStringLiteral("mtExt"),
        QString::number(StrToIntDef(
            s->getSysParam(qel::params::kSysReturnExtent, QStringLiteral("1")).trimmed(), 1)),
        qelStrQuoted);
    const QString advType = cbType->QelValue().trimmed();
    res->AddParam(QStringLiteral("advType"), advType.isEmpty() ? QStringLiteral("1") : advType,
                  qelStrQuoted);
    const QString sql = res->getsql();
    m_sAppName = type == ByItem ? QStringLiteral("PrescriptionManagement_ReturnSum")
                                : QStringLiteral("PrescriptionManagement_Return");
    // The dictionary and data are loaded under m_loading so the qt edit hook stays silent, and the
    // fresh grid is then marked unmodified.
    m_loading = true;
    SG->OpenDict(GetDataDictSQL(m_sAppName, true));
    if (!sql.isEmpty())
        SG->OpenData(sql, true);
    m_loading = false;
    SG->SumValue(QStringLiteral("rtAmt"));
    SG->setQelModified(false);
    BuildFeeClassSummary();
    SetPrivilege();
}

QString TfReturnFee::value(const char *field, int row) const
{
    return SG->GetValue(QString::fromLatin1(field), QString(), row).trimmed();
}

bool TfReturnFee::rowHasKey(int row) const
{
    // Summarised rows are keyed by itemid and detail rows by id. A row with neither is left out of
    // the fills.
    return !value(ReturnType() == ByItem ? "itemid" : "id", row).isEmpty();
}

void TfReturnFee::RecalcReturnRow(int row, bool rebuild)
{
    // An out-of-range row falls back to the current row. If that is also outside the used rows,
    // nothing changes.
    if (row < SG->FixedRows() || row >= SG->GetUseRowCount())
        row = SG->Row();
    if (row < SG->FixedRows() || row >= SG->GetUseRowCount())
        return;
    ExactDec q = ParseDec(value("qt", row)).value_or(0);
    const ExactDec u = ParseDec(value("uprice", row)).value_or(0);
    const ExactDec r = ParseDec(value("returnqt", row)).value_or(0);
    // A missing discount counts as 1, while a missing quantity, price or returnable count counts
    // as 0.
    const ExactDec d = ParseDec(value("Discount", row)).value_or(kDecOne);
    // Asking for more than the returnable count marks the qt cell, shows the hint and resets the
    // quantity to 0, so the row's amount becomes 0.00.
    if (q > r) {
        const QString text = QStringLiteral("退药数量不能超过最大药品数目");
        SG->SetError(true, text, std::max(SG->GetFieldCol(kQt), 1), row);
        ShowHintMessage(text, true);
        SG->SetValue(kQt, QStringLiteral("0"), row);
        q = 0;
    }
    // Quantity × unit price × discount, rounded to two places. For example 2 × 3.335 × 0.9 =
    // 6.003, which becomes "6.00", written to both rtAmt and realamt.
    const QString amount = DecText(RoundDec(MulDec(MulDec(q, u), d), 2), 2);
    SG->SetValue(QStringLiteral("rtAmt"), amount, row);
    SG->SetValue(QStringLiteral("realamt"), amount, row);
    SG->SumValue(QStringLiteral("rtAmt"));
    // Bulk fills pass false and rebuild the summary once at the end.
    if (rebuild)
        BuildFeeClassSummary();
}

void TfReturnFee::BuildFeeClassSummary()
{
    QList<FeeClassAmount> lines;
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r) {
        // Rows without a fee class or with a blank qt are skipped, and so are rows whose amount is
        // zero.
        if (value("feeclassid", r).isEmpty() || value("qt", r).isEmpty())
            continue;
        const ExactDec amount = ParseDec(value("rtAmt", r)).value_or(0);
        if (amount != 0)
            lines.append({value("feeclassid", r), value("feeclass", r), amount});
    }
    ExactDec total = 0;
    // PlaceFeeClasses also yields the total that goes into the group title, for example
    // "(合计：12.50)".
    ShowFeeClassRows(SG1, PlaceFeeClasses(lines, &total));
    gbSG1->setTitle(QStringLiteral("费用分类(合计：") + DecText(total, 2) + QStringLiteral(")："));
    SG->SumValue(QStringLiteral("rtAmt"));
    SG1->SumValue(QStringLiteral("amount"));
    SG1->SumValue(QStringLiteral("amount1"));
}

void TfReturnFee::FillQuantities(int kind)
{
    QAction *a = kind == 0 ? act_ClearQt : kind == 1 ? act_ReturnAll : act_FillDown;
    // Honoured only while entering is on, since setEntering toggles these actions, and while the
    // grid is editable.
    if (!a->isEnabled() || !SG->QelEdit())
        return;
    // Fill-down starts at the current row and the other kinds start at the first data row.
    const int from = kind == 2 ? SG->Row() : SG->FixedRows();
    if (from < SG->FixedRows() || from >= SG->GetUseRowCount())
        return;
    // For fill-down, the current row's qt normalised to two decimals, for example "2" becomes
    // "2.00", is copied to every keyed row below it.
    const QString down = returnFeeDec(value("qt", from), 2);
    // Return-all first moves the focus to the qt cell of row 1 when that row has a key.
    if (kind == 1 && rowHasKey(1)) {
        SG->setFocus();
        SG->SetVisible(std::max(SG->GetFieldCol(kQt), 1), 1, true, false);
    }
    // Silences the qt edit hook. Each row is recalculated without a summary rebuild, and one
    // rebuild follows the loop. Clearing leaves qt blank, which counts as zero.
    m_loading = true;
    for (int r = from; r < SG->GetUseRowCount(); ++r) {
        if (!rowHasKey(r))
            continue;
        SG->SetValue(kQt,
                     kind == 0   ? QString()
                     : kind == 1 ? returnFeeDec(value("returnqt", r), 2)
                                 : down,
                     r);
        SG->SetModified(true, r);
        RecalcReturnRow(r, false);
    }
    m_loading = false;
    SG->setQelModified(true);
    BuildFeeClassSummary();
    if (kind == 1)
        SetControlFocus(bteReason);
}

QList<ReturnRequest> TfReturnFee::requests(bool *excess)
{
    QList<ReturnRequest> out;
    *excess = false;
    const bool byItem = ReturnType() == ByItem;
    const int qtCol = std::max(SG->GetFieldCol(kQt), 1);
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r) {
        const ExactDec q = ParseDec(value("qt", r)).value_or(0);
        // Quantities below 0.001 and rows without an item are not returned.
        if (q < kDecOne / 1000 || value("itemid", r).isEmpty())
            continue;
        const ExactDec can = ParseDec(value("returnqt", r)).value_or(0);
        // Excess rows are marked and skipped, not returned early, so every offending row is
        // flagged at once. The caller then abandons the whole save.
        if (q > can) {
            SG->SetError(true,
                         QStringLiteral("该项目数量【") + DecText(q, 2) +
                             QStringLiteral("】超过可退数【") + DecText(can, 2) +
                             QStringLiteral("】"),
                         qtCol, r);
            *excess = true;
            continue;
        }
        // In the by-item mode a line is identified by a composite key of item, type, fee class,
        // unit, packing ratio, price and discount; otherwise by its line id.
        out.append({r,
                    byItem ? ReturnLineKey(value("itemid", r), value("adtype", r),
                                           value("feeclassid", r), value("unitid", r),
                                           value("packingratio", r), value("uprice", r),
                                           value("Discount", r))
                           : value("id", r),
                    q});
    }
    return out;
}

void TfReturnFee::markMatchErrors(const QList<ReturnMatchError> &errors)
{
    const int qtCol = std::max(SG->GetFieldCol(kQt), 1);
    for (const ReturnMatchError &e : errors)
        SG->SetError(true, ReturnMatchText(e.fault), qtCol, e.row);
}

// stayNo is the search box's visible text, which ChoosePatient and initFm set to the inpatient
// number.
FeeReturnInput TfReturnFee::saveInput() const
{
    FeeReturnInput in;
    in.inid = m_sInid;
    in.patientId = m_sPatientID;
    in.stayNo = btnSearch->text().trimmed();
    in.reasonCode = bteReason->QelValue().trimmed();
    in.reasonText = bteReason->text().trimmed();
    in.byItemKey = ReturnType() == ByItem;
    return in;
}

bool TfReturnFee::SaveReturn()
{
    // Also reached from the question before closing or a new return.
    if (!TypedNumbersStored())
        return false;
    // Clears earlier error marks so that only this attempt's problems show.
    SG->ClearError();
    if (!RowId(m_sInid)) {
        ShowHintMessage(QStringLiteral("请选择要退费的住院病人"), true);
        return false;
    }
    bool excess = false;
    FeeReturnInput in = saveInput();
    in.requests = requests(&excess);
    // Any over-return stops the save before anything is stored.
    if (excess) {
        ShowFormErrors(QString());
        return false;
    }
    TFeeReturnSave save(this);
    save.OnBeforeCommit = OnBeforeCommit;
    QList<ReturnMatchError> errors;
    // A failed preparation without match errors returns with no message from this method.
    if (!save.Prepare(in, &errors)) {
        if (!errors.isEmpty()) {
            markMatchErrors(errors);
            ShowFormErrors(QString());
        }
        return false;
    }
    if (!save.Save(in))
        return false;
    // The application id and sum are kept for the refund question and for printing.
    m_sAdvExeID = save.applicationId();
    m_fSumamt = save.sumText();
    ShowHintMessage(QStringLiteral("保存成功！"));
    m_isOK = true;
    SG->setQelModified(false);
    // Locks editing and swaps Save for Refund, so a saved application cannot be saved again.
    setEntering(false);
    act_Save->setEnabled(false);
    ac_Ihp_ReturnPay->setEnabled(true);
    setStamp(QStringLiteral("Draft"));
    SetPrivilege();
    // Broadcasts only when the flow parameter is 0. Its default of 1 sends nothing.
    if (TqelParam *s = GetQelParam(); s && s->GetFlowParam(qel::params::kFlowNurseHintAll, 1) == 0)
        s->SendTCPMess(IhpBroadcastKey(), QString::number(ids::kDoctorMenu), true);
    // With the checkbox on, the refund follows at once. Its outcome does not change the true
    // returned for the save.
    if (cbSaveToCast->isChecked())
        RefundReturn();
    return true;
}

bool TfReturnFee::RefundReturn()
{
    // Needs a saved application id and the refund step to be enabled.
    if (!ac_Ihp_ReturnPay->isEnabled() || !RowId(m_sAdvExeID))
        return false;
    ExactDec total = 0;
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r)
        total += ParseDec(value("rtAmt", r)).value_or(0);
    // Shows the saved sum next to the grid's total of rtAmt, for example "-12.50(… -12.50)".
    const QString question = m_sPatName + QStringLiteral(" 该处方单扣费 -") + m_fSumamt +
                             QStringLiteral("(实收-") + DecText(total, 2) +
                             QStringLiteral("),是否确定");
    TChargeFlow flow(this);
    if (!flow.Refund(m_sAdvExeID, btnSearch->text().trimmed(), question))
        return false;
    ShowHintMessage(QStringLiteral("扣费成功"));
    ac_Ihp_ReturnPay->setEnabled(false);
    for (QAction *a : {act_Print, act_PrintPreview, act_PrintDesign})
        a->setEnabled(true);
    // Reloads the patient fields so the deposit reflects the refund.
    setInPatientInfo(m_sInid);
    setStamp(QStringLiteral("Review"));
    SetPrivilege();
    return true;
}

void TfReturnFee::setStamp(const QString &stamp)
{
    m_sStamp = stamp;
    ShowStampPicture(Image1, stamp, QStringLiteral("已保存"), QStringLiteral("已退费"));
}

void TfReturnFee::setEntering(bool on)
{
    SG->setQelEdit(on);
    for (QAction *a : {act_ClearQt, act_ReturnAll, act_FillDown})
        a->setEnabled(on);
    // The patient search and prescription type are frozen together with the grid.
    for (QWidget *w : std::initializer_list<QWidget *>{btnSearch, cbType})
        w->setEnabled(on);
    cbReturnType->setEnabled(on && !m_isFrom);
    // The filter box additionally needs a filtering mode and a window not opened by another one.
    edtsearch->setEnabled(on && !m_isFrom && ReturnType() != ByPatient);
}

bool TfReturnFee::AskSaveChanges()
{
    // True means go ahead. The question is asked only for modified, editable, still-unsaved data.
    if (!SG->QelModified() || !SG->QelEdit() || !act_Save->isEnabled())
        return true;
    if (ShowMessageBox(QStringLiteral("表格内数据已变化，是否先保存再退出？"),
                       QStringLiteral("提示"), MB_YESNO | MB_ICONQUESTION) == IDNO)
        return true;
    return SaveReturn();
}

void TfReturnFee::act_AddExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Add);
    // A skipped lock, or a declined or failed save of pending changes, leaves everything as it
    // was.
    if (lock.Skipped() || !AskSaveChanges())
        return;
    SG->ClearGrid(3);
    SG1->ClearGrid(2);
    // Leaves handed-over mode entirely, so a new return is never tied to the opener's document.
    m_isFrom = false;
    m_sExeID.clear();
    m_sAdvExeID.clear();
    m_sInid.clear();
    m_sPatientID.clear();
    m_sPatName.clear();
    m_fSumamt.clear();
    setReturnType(ByPatient);
    for (QLineEdit *e : {edtName, edtUsb, edtPatType})
        e->clear();
    edtmemo->clear();
    btnSearch->InitValue(QString(), QString());
    act_Save->setEnabled(true);
    ac_Ihp_ReturnPay->setEnabled(false);
    for (QAction *a : {act_Print, act_PrintPreview, act_PrintDesign})
        a->setEnabled(false);
    setEntering(true);
    SG->setQelModified(false);
    setStamp(QString());
    SetPrivilege();
    SetControlFocus(btnSearch);
}

void TfReturnFee::act_SaveExecute()
{
    // The enabled check comes before the lock, so a disabled Save takes no lock at all.
    if (!act_Save->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return;
    SaveReturn();
}

void TfReturnFee::RefundExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Ihp_ReturnPay);
    if (lock.Skipped())
        return;
    RefundReturn();
}

void TfReturnFee::RefreshExecute()
{
    // Asks only when a stay is loaded, because reloading drops every typed quantity.
    if (RowId(m_sInid) &&
        ShowMessageBox(QStringLiteral("注意 刷新之后 你当前填写的值都会没有掉的"),
                       QStringLiteral("提示"), MB_YESNO | MB_ICONQUESTION) == IDNO)
        return;
    LoadList();
}

bool TfReturnFee::PrintReturn(int printType)
{
    // Printing needs a saved application. The "IhpRecipePrint" report is keyed by its advexeid.
    const auto id = RowId(m_sAdvExeID);
    if (!id) {
        ShowHintMessage(QStringLiteral("请选择处方信息"), true);
        return false;
    }
    TfQelPrint *print = GetPrintStyleForm();
    if (!print || !print->setAPPCode(QStringLiteral("IhpRecipePrint")))
        return false;
    print->AddParam(QStringLiteral("advexeid"), QString::number(*id), true);
    print->report(printType, QString(), true);
    return true;
}

QString TfReturnFee::DialogValue(const QString &field) const
{
    // Names are matched without regard to case. m_sAdvExeID returns the id made by a save, not the
    // value a caller set.
    if (field.compare(QLatin1String("m_sAdvExeID"), Qt::CaseInsensitive) == 0)
        return m_sAdvExeID;
    if (field.compare(QLatin1String("m_sExeID"), Qt::CaseInsensitive) == 0)
        return m_sExeID;
    if (field.compare(QLatin1String("m_sInid"), Qt::CaseInsensitive) == 0)
        return m_sInid;
    return QString();
}

void TfReturnFee::SetDialogValue(const QString &field, const QString &value)
{
    // Callers hand over the charge document to return from; the application's own key is
    // only ever made by a save.
    if (field.compare(QLatin1String("m_sAdvExeID"), Qt::CaseInsensitive) == 0 ||
        field.compare(QLatin1String("m_sExeID"), Qt::CaseInsensitive) == 0)
        m_sExeID = value.trimmed();
}

void TfReturnFee::showEvent(QShowEvent *e)
{
    TQelIhpFrom::showEvent(e);
    // Acts once, on the first show triggered by code. Later shows and system re-shows only run the
    // base handler.
    if (m_shown || e->spontaneous())
        return;
    m_shown = true;
    // A window opened for a document keeps its preloaded focus.
    if (!m_isFrom)
        SetControlFocus(btnSearch);
    if (TqelParam *s = GetQelParam())
        SB->setPanelText(0, QStringLiteral("操作员：") + s->m_opterName + QStringLiteral("  编号：") +
                                s->m_opterCode + QStringLiteral(" 科室：") + s->m_deptName);
    SetPrivilege();
}

void TfReturnFee::closeEvent(QCloseEvent *e)
{
    // Declining to save still closes. Choosing to save and then failing keeps the window open.
    if (!AskSaveChanges()) {
        e->ignore();
        return;
    }
    TQelIhpFrom::closeEvent(e);
}

namespace qel::inpatient
{
void RegisterReturnFeeWindow()
{
    // The stand-alone window has no parent.
    qel::module::SetWindow(QStringLiteral("TfReturnFee"), [] { return new TfReturnFee(); });
    qel::module::SetLentDialog(QStringLiteral("TfReturnFee"), [](QWidget *owner) {
        // A window of its own (a tab of the host), freed with its owner.
        auto *w = new TfReturnFee(owner);
        if (owner)
            w->setWindowFlag(Qt::Window);
        return w;
    });
}
} // namespace qel::inpatient
