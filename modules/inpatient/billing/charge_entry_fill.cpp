// Charge entry's ways to fill its lines besides typing: the item library, the patient
// picker, an earlier prescription, an agreed prescription, the multiplier and new prices.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/rich_edit.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/inpatient/billing/charge_entry.h"
#include "modules/inpatient/billing/charge_item_frame.h"
#include "modules/inpatient/billing/recipe_pickers.h"
#include "modules/inpatient/billing/shared/drug_xm.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/list_chrome.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/sysutils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

using namespace qel::inpatient;
using namespace qel::inpatient::pricing_fields;

namespace
{
// Reads one column of the current record, trimmed. A column the result set lacks gives an empty
// string instead of an error, so a template without "state" or "DrugType" leaves that row unsorted
// rather than stopping the load.
QString fillField(TADOQuery &q, const char *name)
{
    TField *f = q.FindField(QString::fromUtf8(name));
    return f ? f->AsString().trimmed() : QString();
}
} // namespace

namespace qel::inpatient
{
// Sorts the reported lines into four groups, testing state first. A row with state "1" is listed
// as disabled whatever its drug type. Otherwise drugType "1" goes under the warehouse named
// wstName, "0" under cstName, "2" under not-for-inpatients, and any other value is dropped. Only
// non-empty groups add a paragraph. For example, rows {state 1, type 0, A} and {state 0, type 1,
// B} give a disabled paragraph naming A and a wstName paragraph naming B. No rows gives an empty
// string, which callers read as nothing to warn about.
QString TreatyMissingMessage(const QList<TreatyMissing> &rows, const QString &wstName,
                             const QString &cstName)
{
    QString wst, cst, disabled, notInpatient;
    // Each name begins on its own indented line under its heading. The paragraphs are joined with
    // the same break minus the indent.
    const QString sep = QStringLiteral("\n\r  ");
    for (const TreatyMissing &r : rows) {
        if (r.state.trimmed() == QLatin1String("1"))
            disabled += sep + r.name;
        else if (r.drugType.trimmed() == QLatin1String("1"))
            wst += sep + r.name;
        else if (r.drugType.trimmed() == QLatin1String("0"))
            cst += sep + r.name;
        else if (r.drugType.trimmed() == QLatin1String("2"))
            notInpatient += sep + r.name;
    }
    QStringList parts;
    if (!wst.isEmpty())
        parts << QStringLiteral("划价仓库【") + wstName + QStringLiteral("】中不存在以下药品：") + wst;
    if (!cst.isEmpty())
        parts << QStringLiteral("划价仓库【") + cstName + QStringLiteral("】中不存在以下药品：") + cst;
    if (!disabled.isEmpty())
        parts << QStringLiteral("被停用的药品、项目：") + disabled;
    if (!notInpatient.isEmpty())
        parts << QStringLiteral("服务对象不属于住院的项目：") + notInpatient;
    return parts.join(QStringLiteral("\n\r"));
}
} // namespace qel::inpatient

// Puts the six fill actions on the tool bar, builds the hidden multiplier panel and binds each
// action's OnExecute to its handler below.
void TfPricingmanagement::buildFillTools()
{
    // The tool bar keeps its buttons before a final stretch.
    if (QWidget *bar = findChild<QWidget *>(QStringLiteral("pnlTool"))) {
        if (auto *bl = qobject_cast<QHBoxLayout *>(bar->layout())) {
            // Insertion starts at layout index 3 and moves on by one per button, so the six
            // buttons keep this order, sitting after the first three layout items and ahead of the
            // closing stretch.
            int at = 3;
            for (auto [name, action] : {std::pair<const char *, QAction *>{"btnSelect", ac_Select},
                                        {"btnPatient", ac_Ihp_Patient},
                                        {"btnAdviceCall", act_Ihp_AdviceCall},
                                        {"btnTreaty", ac_Ihp_Treaty},
                                        {"btnMultiple", ac_Ihp_Multiple},
                                        {"btnRetryPrice", act_RetryPrice}})
            {
                // The button is made from the action. The connection below keeps the button's
                // visibility tied to the action whenever that visibility changes later.
                QToolButton *b = ListToolButton(bar, name, action);
                // A button follows its action's visibility (re-pricing is off by default).
                connect(action, &QAction::visibleChanged, b,
                        [b, action] { b->setVisible(action->isVisible()); });
                bl->insertWidget(at++, b);
            }
        }
    }
    ac_Ihp_Treaty->setText(QStringLiteral("协定处方"));
    ac_Ihp_Multiple->setText(QStringLiteral("倍数"));
    // The actions are also added to the form itself, so they belong to it and not only to their
    // tool buttons.
    for (QAction *a : {static_cast<QAction *>(ac_Select), static_cast<QAction *>(ac_Ihp_Treaty),
                       static_cast<QAction *>(ac_Ihp_Multiple), static_cast<QAction *>(ac_Ihp_Patient),
                       static_cast<QAction *>(act_Ihp_AdviceCall),
                       static_cast<QAction *>(act_RetryPrice)})
        addAction(a);

    // The panel for the whole-prescription multiplier is a hidden child of the form.
    // MultipleExecute centres and shows it, and OK or Cancel hides it again.
    pnlTimes = new QWidget(this);
    pnlTimes->setObjectName(QStringLiteral("pnlTimes"));
    pnlTimes->setAutoFillBackground(true);
    auto *tl = new QHBoxLayout(pnlTimes);
    tl->setContentsMargins(6, 4, 6, 4);
    tl->addWidget(new QLabel(QStringLiteral("处方项目药品倍数："), pnlTimes));
    seTimes = new QSpinBox(pnlTimes);
    seTimes->setObjectName(QStringLiteral("seTimes"));
    // The spin box accepts negative values, but the OK handler turns anything below 1 into 1.
    seTimes->setRange(-1000, 1000);
    seTimes->setValue(1);
    tl->addWidget(seTimes);
    bitnOK = new QPushButton(QStringLiteral("确定"), pnlTimes);
    bitnOK->setObjectName(QStringLiteral("bitnOK"));
    bitnCancel = new QPushButton(QStringLiteral("取消"), pnlTimes);
    bitnCancel->setObjectName(QStringLiteral("bitnCancel"));
    tl->addWidget(bitnOK);
    tl->addWidget(bitnCancel);
    pnlTimes->adjustSize();
    pnlTimes->hide();
    // Finishing an edit in the spin box moves focus to OK while the panel is shown, so the value
    // can be confirmed from the keyboard.
    connect(seTimes, &QAbstractSpinBox::editingFinished, this, [this] {
        if (pnlTimes->isVisible())
            bitnOK->setFocus();
    });
    connect(bitnOK, &QPushButton::clicked, this, [this] {
        // Examples: -5 becomes 1, 0 becomes 1, and 3 stays 3.
        const int times = seTimes->value() < 0 ? 1 : std::max(1, seTimes->value());
        // The panel is hidden before the grid is rewritten, so it no longer covers the form when
        // the totals change.
        pnlTimes->hide();
        ApplyMultiplier(times);
    });
    connect(bitnCancel, &QPushButton::clicked, this, [this] { pnlTimes->hide(); });

    ac_Select->OnExecute = [this](QObject *) { SelectExecute(); };
    ac_Ihp_Patient->OnExecute = [this](QObject *) { PatientExecute(); };
    act_Ihp_AdviceCall->OnExecute = [this](QObject *) { AdviceCallExecute(); };
    ac_Ihp_Treaty->OnExecute = [this](QObject *) { TreatyExecute(); };
    ac_Ihp_Multiple->OnExecute = [this](QObject *) { MultipleExecute(); };
    act_RetryPrice->OnExecute = [this](QObject *) { RetryPriceExecute(); };
}

// Opens the item library for the current patient type and warehouse. Chosen drugs are appended as
// kind "0". Chosen items are appended as kind "1", but only when m_sType is "1" or the
// inpatient-fee system parameter is "0". When either load added rows, a blank row is appended, the
// total is recomputed and the grid is marked modified.
void TfPricingmanagement::SelectExecute()
{
    if (!ac_Select->isEnabled())
        return;
    // The lock lives until the handler returns, so it covers the dialog and the loads. When it
    // reports Skipped, nothing is done. Each handler here that opens a dialog takes one.
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Select);
    if (lock.Skipped())
        return;
    const qint64 tag = ComponentTag(ac_Select);
    TfDrugXM picker(nullptr, tag);
    picker.m_sPatienttype = cePatienttype->QelValue();
    // If the picker cannot be initialised for this warehouse and tag, nothing is shown.
    if (!picker.initFm(1, 1, m_sDwhid, int(tag)))
        return;
    ShowModalDialog(&picker);
    if (!picker.m_actselect)
        return;
    bool loaded = false;
    // The call is written before "|| loaded", so the drug load runs whatever an earlier result
    // was.
    if (!picker.m_DrugIdList.isEmpty())
        loaded = LoadPicked(picker.m_DrugIdList, QStringLiteral("0")) || loaded;
    TqelParam *s = GetQelParam();
    // With no session, or with any parameter value other than "0", item ids are loaded only for
    // type "1".
    const bool feesByType =
        s && s->getSysParam(qel::params::kSysInpatientFee, QStringLiteral("0")).trimmed() ==
                 QLatin1String("0");
    if (!picker.m_XMidList.isEmpty() && (m_sType == QLatin1String("1") || feesByType))
        loaded = LoadPicked(picker.m_XMidList, QStringLiteral("1")) || loaded;
    if (!loaded)
        return;
    TkivInputGrid *grid = frmPricing1->SG;
    grid->InsertRow(-2);
    m_fSumamt = frmPricing1->sumFeeClass();
    grid->setQelModified(true);
    grid->setFocus();
    if (const int col = grid->GetFieldCol(fName); col >= 0)
        grid->SetVisible(col, 1, false, false);
}

// Fills the fClinDrugXM template with the warehouse, the ids, sflag "2,4" and the kind ("0" for
// drugs, "1" for items). The rows are appended to the grid through OpenSGData without clearing it.
// Returns false when the ids are not a plain id list, the template is missing, the SQL comes out
// empty or the grid load fails.
bool TfPricingmanagement::LoadPicked(const QString &ids, const QString &kind)
{
    // Only a plain list of numbers reaches the template.
    if (!qel::billing::IsIdList(ids))
        return false;
    TqelParam *s = GetQelParam();
    TDM *dm = GetDM();
    if (!s || !s->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("fClinDrugXM")))
        return false;
    TResSql *res = s->qelResSql();
    res->AddParam(QStringLiteral("dwhid"), m_sDwhid, qelStrQuoted);
    res->AddParam(QStringLiteral("drugxmid"), ids, qelStrQuoted);
    res->AddParam(QStringLiteral("sflag"), QStringLiteral("2,4"), qelStrQuoted);
    res->AddParam(QStringLiteral("type"), kind, qelStrQuoted);
    // The DM is given the patient type and price mode before the rows are opened.
    if (dm)
        dm->SetMorePriceAndPatienttype(cePatienttype->QelValue(), true, true);
    const QString sql = res->getsql();
    return !sql.isEmpty() && frmPricing1->OpenSGData(sql, false);
}

// Opens the inpatient picker. The form switches patient only when a stay was picked and its id is
// not empty.
void TfPricingmanagement::PatientExecute()
{
    if (!ac_Ihp_Patient->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Ihp_Patient);
    if (lock.Skipped())
        return;
    TfHospitalPatient picker;
    if (!picker.initFm(1, QString(), int(ComponentTag(ac_Ihp_Patient))))
        return;
    ShowModalDialog(&picker);
    if (picker.m_isPickUpEd && !picker.m_sInid.isEmpty())
        ChoosePatient(picker.m_sInid);
}

// The picker lives in its own block, so it is destroyed before the confirmation box and the
// reload. A flag of 1 reopens the form in mode 3 with the prescription id. Any other flag uses
// mode 4.
void TfPricingmanagement::AdviceCallExecute()
{
    if (!act_Ihp_AdviceCall->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Ihp_AdviceCall);
    if (lock.Skipped())
        return;
    QString recipe;
    int way = 0;
    {
        TfmAdviceCall picker;
        if (!picker.initFm(1, QString(), int(kPrivilegeID)))
            return;
        ShowModalDialog(&picker);
        if (!picker.m_isCalled || picker.m_sAdviceID.isEmpty())
            return;
        recipe = picker.m_sAdviceID;
        way = picker.m_iFlag;
    }
    // Any answer other than Yes leaves the form as it was.
    if (ShowMessageBox(QStringLiteral(" 调用处方只会调用本机划价仓库库存大于零的明细信息， "
                                      "并且药品未停用。是否继续调用\r选否放弃调用该处方"),
                       QStringLiteral("提示"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // initFm reloads the whole form from the prescription, so the total is read again afterwards.
    initFm(way == 1 ? 3 : 4, recipe, int(kPrivilegeID));
    m_fSumamt = frmPricing1->sumFeeClass();
}

// Uses the TfTreatyRecipeView dialog to pick an agreed prescription with a multiplier and an
// optional set of its line ids. The dialog fields are preset before it is shown. After OK, a
// recipe id that is not a valid row id, or a multiplier that is not a positive number, only shows
// an error hint.
void TfPricingmanagement::TreatyExecute()
{
    if (!ac_Ihp_Treaty->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Ihp_Treaty);
    if (lock.Skipped() ||
        !qel::module::RequireLentDialog(ac_Ihp_Treaty, QStringLiteral("TfTreatyRecipeView")))
        return;
    std::unique_ptr<TQelForm> chooser(
        qel::module::MakeLentDialog(QStringLiteral("TfTreatyRecipeView"), nullptr));
    IIhpDialogFields *f = DialogFields(chooser.get());
    if (!chooser || !f)
        return;
    f->SetDialogValue(QStringLiteral("m_soCode"), QStringLiteral("2"));
    f->SetDialogValue(QStringLiteral("iOpt"), QStringLiteral("4"));
    f->SetDialogValue(QStringLiteral("isStationFlag"), QStringLiteral("0"));
    f->SetDialogValue(QStringLiteral("m_type"), cbType->QelValue());
    ShowModalDialog(chooser.get());
    if (!chooser->m_isOK)
        return;
    const auto id = RowId(f->DialogValue(QStringLiteral("m_Recipeid")));
    // The default is 0, so blank or non-numeric text such as "x" is rejected by the check below.
    const int times = StrToIntDef(f->DialogValue(QStringLiteral("m_Times")).trimmed(), 0);
    if (!id || times <= 0) {
        ShowHintMessage(QStringLiteral("调用协定处方错误,请重新选择协定处方"), true);
        return;
    }
    // The id and a comma are added to m_sTreatyIds before TreatyLoad runs, so the id stays
    // recorded even if the user later declines the load or it fails.
    m_sTreatyIds += QString::number(*id) + QLatin1Char(',');
    TreatyLoad(QString::number(*id), f->DialogValue(QStringLiteral("m_XDIDList")), times);
}

// Runs two checks and then appends. First the AgreePreJudge template lists lines that the two
// warehouses lack, or that are disabled or not for inpatients, and the user may cancel. Then the
// DM checks the patient type against the recipe; this also yields isPattype, which sets the price
// mode. Lines are then appended with the multiplier. Afterwards a blank row is added, the total is
// recomputed and the grid is marked modified.
bool TfPricingmanagement::TreatyLoad(const QString &recipeId, const QString &lineIds,
                                     int multiplier)
{
    TqelParam *s = GetQelParam();
    TDM *dm = GetDM();
    const auto id = RowId(recipeId);
    const QString lines = lineIds.trimmed();
    // An empty line list is accepted. A non-empty one must pass IsIdList.
    if (!s || !id || (!lines.isEmpty() && !qel::billing::IsIdList(lines)))
        return false;
    // If the template cannot be set, the missing-lines check is skipped and loading goes on. If
    // the template's query fails, nothing is loaded.
    if (s->setSqlAppCode(QStringLiteral("AgreePreJudge"), QStringLiteral("DocStation"))) {
        TResSql *res = s->qelResSql();
        res->AddParam(QStringLiteral("recipeid"), QString::number(*id), qelStrQuoted);
        res->AddParam(QStringLiteral("cstdwhId"), m_sCstDwhid, qelStrQuoted);
        res->AddParam(QStringLiteral("wstdwhId"), m_sWstDwhid, qelStrQuoted);
        res->AddParam(QStringLiteral("rdids"), lines, qelStrQuoted);
        res->AddParam(QStringLiteral("socode"), QStringLiteral("1,2"), qelStrQuoted);
        const QString sql = res->getsql();
        TADOQuery q;
        if (sql.isEmpty() || !OpenSQL(sql, &q))
            return false;
        QList<TreatyMissing> missing;
        for (q.First(); !q.Eof(); q.Next())
            missing.append({fillField(q, "state"), fillField(q, "DrugType"), fillField(q, "name")});
        const QString body = TreatyMissingMessage(missing, m_sWstDwhName, m_sCstDwhName);
        if (!body.isEmpty() &&
            ShowMessageBox(body + QStringLiteral("\n\r") +
                               QStringLiteral("调用该协定处方将无法调用这些药品/项目，是否继续？"),
                           QStringLiteral("提示"), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    bool isPattype = true;
    if (dm && !dm->ChkPatTypeMatchTreaty(QString::number(*id), lines, cePatienttype->QelValue(),
                                         isPattype))
        return false;
    const QString patientType = cePatienttype->QelValue();
    // AppendTreatyLines calls this lambda after building its SQL and before opening the rows. The
    // DM therefore holds the price mode from the patient-type check during the load. Capturing by
    // reference is fine because the call finishes before the locals go away.
    if (!frmPricing1->AppendTreatyLines(QString::number(*id), lines, multiplier, [&] {
            if (dm)
                dm->SetMorePriceAndPatienttype(patientType, isPattype, true);
        }))
        return false;
    frmPricing1->SG->InsertRow(-2);
    m_fSumamt = frmPricing1->sumFeeClass();
    frmPricing1->SG->setQelModified(true);
    // The reminder appears only when the flow parameter is 1 and the DM reports something for this
    // patient type.
    if (s->GetFlowParam(qel::params::kFlowPatientTypeItems, 0) == 1 && dm &&
        !dm->ChkpatTypeIfInInterface(cePatienttype->QelValue()).isEmpty())
        ShowHintMessage(QStringLiteral("调用成功 请确认处方内容、处方信息、病人性质是否正确！"));
    return true;
}

// The spin box is reset to 1 and the panel is centred over the form. The text is selected so
// typing replaces it.
void TfPricingmanagement::MultipleExecute()
{
    if (!ac_Ihp_Multiple->isEnabled())
        return;
    seTimes->setValue(1);
    pnlTimes->adjustSize();
    pnlTimes->move((width() - pnlTimes->width()) / 2, (height() - pnlTimes->height()) / 2);
    pnlTimes->show();
    pnlTimes->raise();
    seTimes->setFocus();
    seTimes->selectAll();
}

void TfPricingmanagement::ApplyMultiplier(int times)
{
    if (times < 1)
        times = 1;
    TkivInputGrid *grid = frmPricing1->SG;
    // Rows 1 up to GetUseRowCount()-1 are the data rows, as in the other loops over this grid.
    const int last = grid->GetUseRowCount();
    if (!m_bTimesCopied) {
        for (int r = 1; r < last; ++r)
            if (!grid->GetValue(fItem, QString(), r).trimmed().isEmpty())
                grid->SetValue(fOrigQt, grid->GetValue(fQt, QString(), r), r);
        m_bTimesCopied = true;
    }
    const ExactDec mul = ExactDec(times) * kDecOne;
    for (int r = 1; r < last; ++r) {
        const ExactDec orig = ParseDec(grid->GetValue(fOrigQt, QString(), r)).value_or(0);
        // A row whose original quantity is blank, non-numeric or zero is left unchanged.
        if (orig == 0)
            continue;
        const ExactDec price = ParseDec(grid->GetValue(fPrice, QString(), r)).value_or(0);
        const ExactDec qt = MulDec(mul, orig);
        grid->SetValue(fQt, DecText(qt, 2), r);
        grid->SetValue(fAmount, DecText(MulDec(qt, price), 2), r);
        // The real amount gets the same product only when the grid has that column. No discount is
        // applied here.
        if (grid->GetFieldCol(fReal) >= 0)
            grid->SetValue(fReal, DecText(MulDec(qt, price), 2), r);
    }
    grid->setQelModified(true);
    m_fSumamt = frmPricing1->sumFeeClass();
}

// Needs a visible, enabled action, no form error from CheckFMErr and a patient type. The
// TfRetryPrice dialog grid receives one row per item line. Each row carries its source row in ARow
// and the grid name plus "&&" plus that row in ID. After OK, each checked row takes the dialog's
// reprice as its price and is recomputed as if the price had been typed.
void TfPricingmanagement::RetryPriceExecute()
{
    if (!act_RetryPrice->isEnabled() || !act_RetryPrice->isVisible())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_RetryPrice);
    if (lock.Skipped() || CheckFMErr())
        return;
    if (cePatienttype->QelValue().trimmed().isEmpty()) {
        ShowHintMessage(QStringLiteral("病人性质不能为空！"), true);
        cePatienttype->setFocus();
        return;
    }
    if (!qel::module::RequireLentDialog(act_RetryPrice, QStringLiteral("TfRetryPrice")))
        return;
    std::unique_ptr<TQelForm> dlg(
        qel::module::MakeLentDialog(QStringLiteral("TfRetryPrice"), nullptr));
    IIhpDialogFields *fields = DialogFields(dlg.get());
    TkivInputGrid *target = fields ? fields->DialogGrid() : nullptr;
    if (!dlg || !target)
        return;
    const QString patient = m_sPatname + QStringLiteral("(") + edtSex->text() +
                            QStringLiteral(")") + edtAge->text();
    fields->SetDialogValue(QStringLiteral("m_sPatientType"), cePatienttype->QelValue());
    fields->SetDialogValue(QStringLiteral("m_sPaienttypeName"), cePatienttype->currentText());
    fields->SetDialogValue(QStringLiteral("m_sPatName"), patient);
    fields->SetDialogValue(QStringLiteral("m_iType"), QStringLiteral("0"));
    fields->SetDialogValue(QStringLiteral("m_sNo"), edtMemo->getValue(QStringLiteral("卡号"), QString()));
    TkivInputGrid *grid = frmPricing1->SG;
    const int last = grid->GetUseRowCount();
    // The dialog grid is cleared and sized for every source row, although blank rows are skipped.
    target->ClearGrid(last + 1);
    // out counts dialog rows separately from r because blank lines are skipped. Only ARow maps a
    // dialog row back to the source row.
    int out = 1;
    for (int r = 1; r < last; ++r) {
        if (grid->GetValue(fItem, QString(), r).trimmed().isEmpty())
            continue;
        // The lambda captures out by value and is rebuilt on each pass, so it writes to the
        // current dialog row.
        const auto put = [target, out](const char *f, const QString &v) {
            target->SetValue(QString::fromUtf8(f), v, out);
        };
        put("OrderNo", m_RecipeId);
        put("dept", grid->GetValue(QStringLiteral("科室"), QString(), r));
        put("doc", bteDoc->text());
        put("fee", grid->GetValue(fClass, QString(), r));
        put("itemid", grid->GetValue(fItem, QString(), r));
        put("item", grid->GetValue(fName, QString(), r));
        put("space", grid->GetValue(QStringLiteral("规格"), QString(), r));
        put("qt", grid->GetValue(fQt, QString(), r));
        put("unit", grid->GetValue(fUnit, QString(), r));
        put("price", grid->GetValue(fPrice, QString(), r));
        put("je", grid->GetValue(fAmount, QString(), r));
        put("itype", grid->GetValue(fKind, QString(), r));
        put("recipeobject", m_sPatname);
        put("sgName", grid->objectName());
        put("ARow", QString::number(r));
        put("ID", grid->objectName() + QStringLiteral("&&") + QString::number(r));
        ++out;
    }
    ShowModalDialog(dlg.get());
    if (!dlg->m_isOK)
        return;
    int changed = 0;
    for (int r = 1; r < target->GetUseRowCount(); ++r) {
        if (!target->GetChecked(r) || target->GetValue(QStringLiteral("ID"), QString(), r).isEmpty())
            continue;
        const int row = StrToIntDef(target->GetValue(QStringLiteral("ARow"), QString(), r), 0);
        // An ARow outside the grid's present data rows, or text that does not parse (which gives
        // 0), is ignored.
        if (row < 1 || row >= grid->GetUseRowCount())
            continue;
        // A row with no reprice writes "0" as the price.
        grid->SetValue(fPrice, target->GetValue(QStringLiteral("reprice"), QStringLiteral("0"), r),
                       row);
        const int col = grid->GetFieldCol(fPrice);
        if (col >= 0) {
            grid->SetVisible(col, row, false, false);
            // LineEdited on the price column recomputes the amounts just as a typed price would.
            frmPricing1->LineEdited(col, row);
        }
        ++changed;
    }
    m_fSumamt = frmPricing1->sumFeeClass();
    ShowHintMessage(QStringLiteral("重算价格成功，影响[") + QString::number(changed) +
                    QStringLiteral("]行。"));
    // The log entry names the patient and the stay id. Its privilege is Tag(), or kPrivilegeID
    // when Tag() is 0.
    SetLogByDB(windowTitle() + QStringLiteral("【") + patient + QStringLiteral("(住院ID:") +
                   m_sInid + QStringLiteral(")】重算了价格。"),
               QString::number(Tag() ? Tag() : kPrivilegeID));
}
