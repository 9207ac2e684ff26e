// The inpatient doctor's workstation on the stand-in server: opening (warehouses, page mode,
// flow parameters), the page and action table, remembered choices, the patient list and the
// choice of patient, pushes and the discharge application. Dialogs of other features are
// test doubles registered by class name.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/card_board.h"
#include "controls/skin/skinned_controls.h"
#include "controls/skin/status_bar.h"
#include "core/session/qel_ini.h"
#include "framework/connector.h"
#include "framework/dm.h"
#include "modules/inpatient/orders/doctor/ihp_doc_view.h"
#include "modules/inpatient/orders/order_grid_routines.h"
#include "modules/inpatient/form_table.h"
#include "modules/shared/baseforms/radio_group.h"
#include "peers/appserver/procedure_registry.h"
#include "modules/inpatient/form_table.h"
#include "modules/shared/baseforms/radio_group.h"
#include "peers/appserver/procedure_registry.h"
#include "platform/vcl/message_box.h"
#include "tests/support/module_fixture.h"
#include "tests/support/demo_server.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <QTimer>
#include <QToolButton>

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{
// A dialog of another feature: records its opening and answers OK as told.
class DocFakeDialog : public TQelIhpFrom, public IIhpDialogFields
{
public:
    explicit DocFakeDialog(bool ok) : m_ok(ok) { FormCreate(); }
    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override
    {
        TQelIhpFrom::initFm(iOpt, sValue, iPrivilegeID);
        opened << QString::number(iOpt) + QLatin1Char(':') + sValue + QLatin1Char('@') +
                      QString::number(iPrivilegeID);
        return true;
    }
    int qelShowModal(TWindowState) override
    {
        m_isOK = m_ok;
        return m_ok ? 1 : 2;
    }
    QString DialogValue(const QString &field) const override { return values.value(field); }
    void SetDialogValue(const QString &field, const QString &value) override
    {
        values[field] = value;
    }
    QMap<QString, QString> values;
    static QStringList opened;

private:
    bool m_ok;
};
QStringList DocFakeDialog::opened;

// A window of another module that the host hands out (message type 8): records its
// message 301 and answers as told.
class DocHostWindow : public TQelForm
{
public:
    explicit DocHostWindow(int answer) : m_answer(answer) {}
    int GetFmMess(QObject *, TQelfmMess &mess) override
    {
        got << QString::number(mess.iMessType) + QLatin1Char(':') + mess.sValue;
        return m_answer;
    }
    QStringList got;

private:
    int m_answer;
};

class DoctorStation : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char *sql : {
                 "delete from t_ihp_user_ward",
                 "insert into t_ihp_user_ward(wardId, userId, Groupboxid) values (1, 1, 1001), "
                 "(2, 1, 1002)",
                 "update T_Ihp_Inhospital set zsdocid = 1 where id in (9001, 9002)",
                 "update T_Bas_code_detail set value = '1' where classid = 2 and code = '40'",
             })
            ASSERT_TRUE(exec(QString::fromUtf8(sql))) << sql;
        for (const char *key : {"WstDwh", "zyWstDwh", "CstDwh", "zyCstDwh", "DispenDwh",
                                "ZYTocalculateType", "ZYDefaultType"})
            session->qelIni()->writeIni(QStringLiteral("LocalParam"), QLatin1String(key),
                                        QString());
        for (const char *key :
             {"lstSearch", "rgpLstorCard", "rgOrder", "rgRange", "cbbSearchType", "chkPatchg",
              "ckListState", "chkBoxLong", "lstsg1options0", "chkAllPatExe", "chkAllPatAdv",
              "pcAdvEx", "SaveAndSub", "cbbexetype", "cbbrrstate", "cbbrrtype", "cbbTV"})
            session->qelIni()->writeIni(QStringLiteral("IhpDocParam"), QLatin1String(key),
                                        QString());
        session->initParamMap();
        DocFakeDialog::opened.clear();
        pushed.clear();
        pushText.clear();
        // The host's side of pushes and other modules' windows; the rest goes on as before.
        previousSend = session->OnSendFormMess;
        session->OnSendFormMess = [this](QObject *sender, TQelfmMess &m) {
            switch (m.iMessType) {
            case 2:
                pushed << m.sValue;
                return 1;
            case 3:
                m.sOut = pushText;
                return 1;
            case 8:
                m.outPr = static_cast<QObject *>(hostWindows.value(m.iPrivilegeID));
                return 1;
            case 14:
                m.sOut = interfaceSettings.value(m.iPrivilegeID);
                return 1;
            default:
                return previousSend ? previousSend(sender, m) : -1;
            }
        };
        server->procedures().addProcedure(
            QStringLiteral("p_Ihp_CheckOutHospital"),
            [](qel::appserver::ProcContext &, const qel::appserver::ProcedureCall &) {
                return qel::appserver::ProcResult::Rows(qel::appserver::StatusRow(0, QString()));
            });
    }
    void TearDown() override
    {
        view.reset();
        for (const char *name : {"TfApplyLeavHospital", "TfHospitalPatient"})
            qel::module::SetLentDialog(QLatin1String(name), nullptr);
        session->OnSendFormMess = previousSend;
        TfIhpDocView::OpenYbConnector = nullptr;
        ModuleWindowTest::TearDown();
    }
    void setLocal(const char *key, const QString &value)
    {
        session->qelIni()->writeIni(QStringLiteral("LocalParam"), QLatin1String(key), value);
    }
    bool open()
    {
        view = std::make_unique<TfIhpDocView>();
        if (!view->initFm(0, QString(), int(TfIhpDocView::kPrivilegeID)))
            return false;
        show(view.get());
        return true;
    }
    QString docParam(const char *key) const
    {
        return session->qelIni()->readIni(QStringLiteral("IhpDocParam"), QLatin1String(key),
                                          QStringLiteral("<none>"));
    }
    // The last patient-list query the window sent.
    QString lastPatientQuery() const
    {
        for (auto it = sent.crbegin(); it != sent.crend(); ++it)
            if (it->contains(QStringLiteral("i.state in (1, 2)")) &&
                it->contains(QStringLiteral("patname")))
                return *it;
        return QString();
    }
    void registerDialog(const char *name, bool ok)
    {
        qel::module::SetLentDialog(QLatin1String(name),
                                   [ok](QWidget *) { return new DocFakeDialog(ok); });
    }
    void clickRadio(TkivRadioGroup *group, int index)
    {
        QTest::mouseClick(group->Buttons(index), Qt::LeftButton, {},
                          QPoint(6, group->Buttons(index)->height() / 2));
    }
    std::unique_ptr<TfIhpDocView> view;
    QMap<qint64, TQelForm *> hostWindows;
    TqelParam::TGetFormMess previousSend;
    QMap<qint64, QString> interfaceSettings;
    QStringList pushed;
    QString pushText;
};
} // namespace

// Warehouses: "zyWstDwh" overrides "WstDwh", neither gives "1" (the settings file reads an
// empty value as unset); one that names no warehouse id refuses the window.
TEST_F(DoctorStation, WarehousesComeFromTheLocalParameters)
{
    struct Case {
        const char *name;
        QString wst, zyWst, dispen;
        bool opens;
        QString wstId, hint;
    };
    const Case cases[] = {
        {"defaults", {}, {}, {}, true, QStringLiteral("1"), {}},
        {"WstDwh", QStringLiteral("2"), {}, {}, true, QStringLiteral("2"), {}},
        {"zyWstDwh over WstDwh",
         QStringLiteral("1"),
         QStringLiteral("2"),
         {},
         true,
         QStringLiteral("2"),
         {}},
        {"dispensing names none",
         {},
         {},
         QStringLiteral("x"),
         false,
         {},
         QStringLiteral("配药仓库不能为空")},
        {"pricing names none",
         {},
         QStringLiteral("1;2"),
         {},
         false,
         {},
         QStringLiteral("划价仓库不能为空")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setLocal("WstDwh", c.wst);
        setLocal("zyWstDwh", c.zyWst);
        setLocal("DispenDwh", c.dispen);
        view = std::make_unique<TfIhpDocView>();
        sent.clear();
        EXPECT_EQ(view->initFm(0, QString(), int(TfIhpDocView::kPrivilegeID)), c.opens);
        if (c.opens) {
            // Each warehouse is asked for once, however many settings name it.
            const QStringList asked = sent.filter(QStringLiteral("T_Bas_Drug_Warehouse"));
            EXPECT_EQ(asked.size(), c.wstId == QLatin1String("1") ? 1 : 2)
                << asked.join('\n').toStdString();
            EXPECT_EQ(view->m_sWstDwhid, c.wstId);
            EXPECT_EQ(view->m_sDispenDwh, QStringLiteral("1"));
            EXPECT_TRUE(view->SB->Panel(2).Text.contains(QStringLiteral(" 西药划价仓库：") +
                                                         view->m_sWstDwhName));
        } else {
            EXPECT_EQ(hintText(), c.hint);
        }
        view.reset();
    }
}

// A warehouse that cannot be read refuses the window with the server's reason; asked once.
TEST_F(DoctorStation, AFailedWarehouseQueryRefusesTheWindow)
{
    ASSERT_TRUE(exec(QStringLiteral("alter table T_Bas_Drug_Warehouse rename to t_wh_away")));
    view = std::make_unique<TfIhpDocView>();
    sent.clear();
    EXPECT_FALSE(view->initFm(0, QString(), int(TfIhpDocView::kPrivilegeID)));
    EXPECT_FALSE(hintText().isEmpty());
    EXPECT_EQ(sent.filter(QStringLiteral("T_Bas_Drug_Warehouse")).size(), 1);
    view.reset();
    ASSERT_TRUE(exec(QStringLiteral("alter table t_wh_away rename to T_Bas_Drug_Warehouse")));
}

TEST_F(DoctorStation, PageModeAndDefaultUsageFollowTheLocalParameters)
{
    EXPECT_EQ(DocViewModeText(0, 0), QStringLiteral("【精简模式】用法用量跟随：上条记录信息"));
    EXPECT_EQ(DocViewModeText(1, 1), QStringLiteral("【高级模式】用法用量跟随：基础资料设定"));
    EXPECT_EQ(DocViewModeText(1, 2), QStringLiteral("【高级模式】用法用量跟随：历史记录信息"));
    struct Case {
        QString mode;
        bool simple;
        int newPage;
    };
    for (const Case &c : {Case{QStringLiteral("0"), true, TfIhpDocView::pgNewAdvice},
                          Case{QStringLiteral("1"), false, TfIhpDocView::pgWst}}) {
        SCOPED_TRACE(c.mode.toStdString());
        setLocal("ZYTocalculateType", c.mode);
        setLocal("ZYDefaultType", QStringLiteral("2"));
        ASSERT_TRUE(open());
        EXPECT_EQ(view->PC->isTabVisible(TfIhpDocView::pgNewAdvice), c.simple);
        for (int p : {TfIhpDocView::pgWst, TfIhpDocView::pgCst, TfIhpDocView::pgAll})
            EXPECT_EQ(view->PC->isTabVisible(p), !c.simple);
        EXPECT_EQ(view->PC->tabText(TfIhpDocView::pgPatients), QStringLiteral("我的病人  "));
        EXPECT_EQ(view->PC->tabText(TfIhpDocView::pgAdvice), QStringLiteral("医嘱记录  "));
        EXPECT_EQ(view->PC->tabText(TfIhpDocView::pgWst), QStringLiteral("西药医嘱"));
        EXPECT_EQ(view->PC->tabText(TfIhpDocView::pgNewAdvice), QStringLiteral("医嘱开立  "));
        EXPECT_EQ(view->SB->Panel(1).Text, DocViewModeText(c.simple ? 0 : 1, 2));
        EXPECT_EQ(view->miNew->isVisible(), c.simple);
        EXPECT_EQ(view->miWst->isVisible(), !c.simple);
        view->act_New->trigger();
        EXPECT_EQ(view->PC->currentIndex(), c.newPage);
        view.reset();
    }
}

// The list pages are made when first needed: by an action on them before any visit, or by
// the visit; made late, they are styled, bound to the window's queries and shown.
TEST_F(DoctorStation, ListPagesAreMadeWhenFirstNeeded)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(view->sgAdvice, nullptr);
    EXPECT_EQ(view->sgAdviceExe, nullptr);
    // (The page disables the action; its handler is what a caller reaches.)
    view->act_Ihp_Check->OnExecute(view->act_Ihp_Check); // nothing ticked: only the hint
    ASSERT_NE(view->sgAdvice, nullptr);
    view.reset();

    ASSERT_TRUE(open());
    view->PC->setCurrentIndex(TfIhpDocView::pgExe);
    for (TkivInputGrid *g : {view->sgAdviceExe, view->sgAdvice, view->SGrrexedetail}) {
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(bool(g->OnQelOpenData)) << g->objectName().toStdString();
        EXPECT_NE(g->QelSkinData(), nullptr) << g->objectName().toStdString();
    }
    EXPECT_TRUE(static_cast<QWidget *>(view->sgAdviceExe)->isVisible());
    EXPECT_TRUE(view->chkAllPatExe->isVisible());
    EXPECT_TRUE(view->sgAdvice->QelCheckBoxed());
}

// The order pages' grids are made with the first order page or the first caller that asks
// for one; until then the patient change neither asks about nor makes them.
TEST_F(DoctorStation, OrderPagesAreMadeWhenFirstNeeded)
{
    ASSERT_TRUE(open());
    EXPECT_TRUE(view->madeOrderGrids().isEmpty());
    EXPECT_EQ(view->PC->count(), 7);
    EXPECT_EQ(view->PC->tabText(TfIhpDocView::pgPatients), QStringLiteral("我的病人  "));
    EXPECT_EQ(view->PC->tabText(TfIhpDocView::pgAdvice), QStringLiteral("医嘱记录  "));
    EXPECT_EQ(view->PC->tabText(TfIhpDocView::pgWst), QStringLiteral("西药医嘱"));
    EXPECT_EQ(view->PC->tabText(TfIhpDocView::pgNewAdvice), QStringLiteral("医嘱开立  "));
    view->chkPatchg->setChecked(true);
    boxes.clear();
    view->clearOnPatientChange();
    view->chkPatchg->setChecked(false);
    view->clearOnPatientChange();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(view->madeOrderGrids().isEmpty());

    view->PC->setCurrentIndex(TfIhpDocView::pgCst);
    ASSERT_EQ(view->madeOrderGrids().size(), 4);
    for (TkivInputGrid *g : view->madeOrderGrids()) {
        SCOPED_TRACE(g->objectName().toStdString());
        EXPECT_TRUE(bool(g->OnQelOpenData));
        EXPECT_TRUE(g->QelEdit());
        EXPECT_FALSE(g->QelRowSelect());
        EXPECT_EQ(g->parentWidget(),
                  view->PC->widget(view->madeOrderGrids().indexOf(g) + TfIhpDocView::pgWst));
    }
    EXPECT_TRUE(static_cast<QWidget *>(view->sgCst())->isVisible());
    EXPECT_TRUE(view->sgCst()->QelCheckBoxed());
    EXPECT_TRUE(view->sgAll()->QelCheckBoxed());
    EXPECT_FALSE(view->sgWST()->QelCheckBoxed());
    // Asked for by a caller first (a sheet loaded from the lists): the same grids.
    view.reset();
    ASSERT_TRUE(open());
    TkivInputGrid *g = view->sgNewAdvice();
    EXPECT_EQ(view->madeOrderGrids().size(), 4);
    EXPECT_TRUE(g->QelEdit());
    EXPECT_EQ(g->objectName(), QStringLiteral("sgNewAdvice"));
}

// The grids of the list and order pages and the patients' list, built when first needed,
// get what the grids built with the window got at its creation: number format, title
// colours, skin, background and row height.
TEST_F(DoctorStation, LateGridsLookLikeTheWindowsOwn)
{
    ASSERT_TRUE(open());
    view->ensureListPages();
    // The cards show: the list grid comes with the list.
    EXPECT_EQ(view->SGPatients, nullptr);
    ASSERT_GT(view->btgCard->Records().getRecordCount(), 0);
    const QString firstStay = view->btgCard->getValue(0, QStringLiteral("inid")).trimmed();
    clickRadio(view->rgpLstorCard, 1);
    ASSERT_NE(view->SGPatients, nullptr);
    EXPECT_EQ(view->pnlPatients->currentWidget(), view->SGPatients);
    const TkivInputGrid *own = view->SGFeeClass;
    for (const TkivInputGrid *g :
         {view->SGPatients, view->sgAdvice, view->sgAdviceExe, view->SGrrexedetail, view->sgWST(), view->sgCst(),
          view->sgAll(), view->sgNewAdvice()}) {
        SCOPED_TRACE(g->objectName().toStdString());
        EXPECT_EQ(g->QelFloatFormat(), QStringLiteral("%g"));
        EXPECT_TRUE(g->QelFormatAllFloat());
        EXPECT_EQ(g->QelSkinData(), own->QelSkinData());
        EXPECT_NE(g->QelSkinData(), nullptr);
        EXPECT_EQ(g->QelBackGround(), own->QelBackGround());
        EXPECT_EQ(g->GradientStartColor(), own->GradientStartColor());
        EXPECT_EQ(g->GradientEndColor(), own->GradientEndColor());
        EXPECT_EQ(g->DefaultRowHeight(), own->DefaultRowHeight());
    }
    // A reload (another sort order) lists the patients through the window's queries.
    clickRadio(view->rgOrder, 1);
    EXPECT_GE(view->SGPatients->FindRow(QStringLiteral("inid"), firstStay), 1);
}

// Flow parameter 66 at 1: orders carry a reason, picked from code list 1107 in a box beside
// the doctor on the order pages, styled and served like the doctor box; otherwise neither the
// box nor its caption is there.
TEST_F(DoctorStation, TheReasonBoxComesWhereOrdersCarryAReason)
{
    const auto toOrderPage = [this] {
        QTabBar *bar = view->PC->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(TfIhpDocView::pgWst).center());
        EXPECT_EQ(view->PC->currentIndex(), int(TfIhpDocView::pgWst));
    };
    ASSERT_TRUE(open());
    toOrderPage();
    EXPECT_TRUE(view->pnlDoc->isVisible());
    EXPECT_EQ(view->bteReason, nullptr);
    EXPECT_FALSE(view->lblReason->isVisible());
    view.reset();

    flow(QStringLiteral("66"), 1);
    ASSERT_TRUE(open());
    toOrderPage();
    ASSERT_NE(view->bteReason, nullptr);
    EXPECT_TRUE(view->bteReason->isVisible());
    EXPECT_TRUE(view->lblReason->isVisible());
    EXPECT_EQ(view->pnlDoc->layout()->indexOf(view->bteReason),
              view->pnlDoc->layout()->indexOf(view->lblReason) + 1);
    EXPECT_EQ(view->bteReason->QelSkinData(), view->bteDoc->QelSkinData());
    EXPECT_NE(view->bteReason->QelSkinData(), nullptr);
    EXPECT_TRUE(bool(view->bteReason->OnQelOpenData));
    QString sql;
    view->bteReason->OnQelSetDataSQL(view->bteReason, sql);
    EXPECT_TRUE(sql.contains(QStringLiteral("classid = 1107"))) << sql.toStdString();
}

// Flow parameter 2 at 0: stop requests and stop columns; 3 at 0: the doctor submits.
TEST_F(DoctorStation, FlowParametersTwoAndThreeChangeCaptionsStatesAndColumns)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(view->ckListState, nullptr) << "the list pages wait until they are needed";
    view->ensureListPages();
    EXPECT_EQ(view->act_Ihp_Check->text(), QStringLiteral("校对"));
    EXPECT_EQ(view->ckListState->count(), 4);
    EXPECT_EQ(view->ckListState->item(0)->text(), QStringLiteral("待校对 "));
    view->PC->setCurrentIndex(TfIhpDocView::pgAdvice);
    const int stopCol = view->sgAdvice->GetFieldCol(QStringLiteral("stopdocname"));
    ASSERT_GE(stopCol, 0);
    EXPECT_LT(view->sgAdvice->ColWidths(stopCol), 0);
    EXPECT_LT(view->sgAdvice->ColWidths(view->sgAdvice->GetFieldCol(QStringLiteral("enddate"))), 0);
    view.reset();

    flow(QStringLiteral("2"), 0);
    flow(QStringLiteral("3"), 0);
    ASSERT_TRUE(open());
    view->ensureListPages();
    EXPECT_TRUE(view->m_isDocTermi);
    EXPECT_EQ(view->act_Ihp_Check->text(), QStringLiteral("提交"));
    EXPECT_EQ(view->ckListState->item(0)->text(), QStringLiteral("待提交"));
    EXPECT_EQ(view->ckListState->item(1)->text(), QStringLiteral("已提交"));
    EXPECT_EQ(view->ckListState->item(3)->text(), QStringLiteral("待停止"));
    ASSERT_EQ(view->ckListState->count(), 5);
    EXPECT_EQ(view->ckListState->item(4)->text(), QStringLiteral("已停止"));
    EXPECT_TRUE(view->act_Inp_SaveAndSub->isVisible());
    view->PC->setCurrentIndex(TfIhpDocView::pgAdvice);
    EXPECT_GT(view->sgAdvice->ColWidths(view->sgAdvice->GetFieldCol(QStringLiteral("stopdocname"))),
              0);
}

TEST_F(DoctorStation, PagesSwitchTheirActionsAsTheTableSays)
{
    struct Row {
        int page;
        bool listShown;
        DocPageActions want;
    };
    const Row table[] = {
        {0, false, {false, false, false, false, false}},
        {0, true, {false, false, false, false, true}},
        {1, false, {false, false, true, false, true}},
        {2, false, {true, false, false, false, true}},
        {3, false, {false, true, false, true, true}},
        {4, false, {false, true, false, false, true}},
        {5, false, {false, true, false, false, true}},
        {6, false, {false, true, false, true, true}},
    };
    for (const Row &r : table) {
        SCOPED_TRACE(r.page);
        const DocPageActions a = DocViewPageActions(r.page, r.listShown);
        EXPECT_EQ(a.listActions, r.want.listActions);
        EXPECT_EQ(a.entryActions, r.want.entryActions);
        EXPECT_EQ(a.refund, r.want.refund);
        EXPECT_EQ(a.group, r.want.group);
        EXPECT_EQ(a.columns, r.want.columns);
    }
    // The window follows it (the demo user holds every right).
    ASSERT_TRUE(open());
    // The order list's copy, off until the list shows, goes with its actions.
    EXPECT_FALSE(view->act_Ihp_CallWhole->isEnabled());
    view->PC->setCurrentIndex(TfIhpDocView::pgAdvice);
    EXPECT_TRUE(view->act_Modify->isEnabled());
    EXPECT_TRUE(view->act_Ihp_CallWhole->isEnabled());
    EXPECT_TRUE(view->act_Ihp_CallItems->isEnabled());
    EXPECT_FALSE(view->act_Save->isEnabled());
    EXPECT_FALSE(view->act_Ihp_Refund->isEnabled());
    // Both list searches ask for an order's text.
    for (TkivButtonedEdit *e : {view->btnAdviceSearch, view->btnExeSearch})
        EXPECT_EQ(e->QelHintText(), QStringLiteral("医嘱内容（中文检索）"));
    view->PC->setCurrentIndex(TfIhpDocView::pgExe);
    EXPECT_TRUE(view->act_Ihp_Refund->isEnabled());
    EXPECT_FALSE(view->act_Modify->isEnabled());
    EXPECT_FALSE(view->act_Ihp_CallWhole->isEnabled());
    view->PC->setCurrentIndex(TfIhpDocView::pgWst);
    // The history and favourites reload under their hint.
    EXPECT_EQ(view->SB->Panel(4).Text, QStringLiteral("  正在查询操作历史记录,请稍候..."));
    EXPECT_TRUE(view->act_Save->isEnabled());
    EXPECT_TRUE(view->act_Group->isEnabled());
    EXPECT_TRUE(view->fldrRight->isVisible());
    EXPECT_EQ(view->pnlDoc->height(), 30);
    view->PC->setCurrentIndex(TfIhpDocView::pgCst);
    EXPECT_FALSE(view->act_Group->isEnabled());
    EXPECT_EQ(view->pnlDoc->height(), 80);
}

// Choices are written under [IhpDocParam] as the user makes them and restored at opening.
TEST_F(DoctorStation, ChoicesRoundTripThroughTheSettings)
{
    ASSERT_TRUE(open());
    view->ensureListPages();
    clickRadio(view->rgOrder, 1);
    clickRadio(view->rgRange, 2);
    view->chkPatchg->setChecked(true);
    view->ckListState->setChecked(1, false);
    view->ckListState->OnClickCheck(1);
    view->lstSearch->setChecked(4, true);
    view->lstSearch->OnClickCheck(4);
    view->chkAllPatAdv->setChecked(true);
    // The right-hand folder is made with the first order page.
    EXPECT_EQ(view->findChild<QTabWidget *>(QStringLiteral("pcAdvEx")), nullptr);
    view->PC->setCurrentIndex(TfIhpDocView::pgWst);
    QTabBar *folder = view->pcAdvEx()->tabBar();
    QTest::mouseClick(folder, Qt::LeftButton, {}, folder->tabRect(1).center());
    EXPECT_EQ(docParam("pcAdvEx"), QStringLiteral("1"));
    EXPECT_EQ(docParam("rgOrder"), QStringLiteral("1"));
    EXPECT_EQ(docParam("rgRange"), QStringLiteral("2"));
    EXPECT_EQ(docParam("chkPatchg"), QStringLiteral("0"));
    EXPECT_EQ(docParam("ckListState"), QStringLiteral("(0,2,3)"));
    EXPECT_EQ(docParam("lstSearch"), QStringLiteral("(4)"));
    EXPECT_EQ(docParam("chkAllPatAdv"), QStringLiteral("0"));
    view.reset();

    ASSERT_TRUE(open());
    EXPECT_EQ(view->rgOrder->ItemIndex(), 1);
    // The list pages built after the opening take the kept choices as well.
    view->ensureListPages();
    EXPECT_EQ(view->rgRange->ItemIndex(), 2);
    EXPECT_TRUE(view->chkPatchg->isChecked());
    EXPECT_EQ(CheckListToIndexText(view->ckListState), QStringLiteral("(0,2,3)"));
    EXPECT_EQ(CheckListToIndexText(view->lstSearch), QStringLiteral("(4)"));
    EXPECT_TRUE(view->chkAllPatAdv->isChecked());
    EXPECT_EQ(view->pcAdvEx()->currentIndex(), 1);
    // Restoring writes only the format (as a click on it would).
    EXPECT_EQ(docParam("rgpLstorCard"), QStringLiteral("0"));
    EXPECT_EQ(docParam("pcAdvEx"), QStringLiteral("1"));
}

// The list's parameters by range, sort and ward; typed text stays a quoted literal.
TEST_F(DoctorStation, PatientListParametersFollowTheConditions)
{
    ASSERT_TRUE(open());
    EXPECT_TRUE(lastPatientQuery().contains(QStringLiteral("i.zsdocid = 1")));
    clickRadio(view->rgRange, 1);
    QString q = lastPatientQuery();
    EXPECT_FALSE(q.contains(QStringLiteral("i.zsdocid =")));
    EXPECT_TRUE(q.contains(QStringLiteral("i.deptid =")));
    clickRadio(view->rgRange, 2);
    q = lastPatientQuery();
    EXPECT_FALSE(q.contains(QStringLiteral("i.zsdocid =")));
    EXPECT_FALSE(q.contains(QStringLiteral("i.deptid =")));
    clickRadio(view->rgOrder, 1);
    EXPECT_TRUE(lastPatientQuery().contains(QStringLiteral("order by p.name")));
    // The ward list is read when its panel opens, and opening it reloads nothing.
    EXPECT_EQ(view->cbWard->count(), 0);
    const auto patientQueries = [this] {
        return std::count_if(sent.cbegin(), sent.cend(), [](const QString &sql) {
            return sql.contains(QStringLiteral("patname"));
        });
    };
    const auto listsBefore = patientQueries();
    QTest::mouseClick(view->btnPatMore, Qt::LeftButton);
    EXPECT_TRUE(view->pnlPatMore->isVisible());
    EXPECT_EQ(view->cbWard->currentText(), QStringLiteral("全部"));
    EXPECT_GT(view->cbWard->count(), 1);
    EXPECT_EQ(patientQueries(), listsBefore);
    EXPECT_TRUE(lastPatientQuery().contains(QStringLiteral("order by p.name")));
    view->cbWard->setCurrentIndex(view->cbWard->findData(QStringLiteral("2")));
    EXPECT_TRUE(lastPatientQuery().contains(QStringLiteral("i.wardid = 2")));
    view->btnsearch->setText(QStringLiteral("x' or 1=1 --"));
    view->loadPatients();
    EXPECT_TRUE(lastPatientQuery().contains(QStringLiteral("'%x'' or 1=1 --%'")));
    EXPECT_EQ(view->btgCard->Records().getRecordCount(), 0);
    // Switching the format does not reload: the list still holds nothing.
    const int before = int(sent.size());
    clickRadio(view->rgpLstorCard, 1);
    EXPECT_EQ(int(sent.size()), before);
    EXPECT_EQ(view->pnlPatients->currentWidget(), view->SGPatients);
}

// The first card is picked at opening; newborns show "处方对象"; a bad stay keeps the patient.
TEST_F(DoctorStation, PickingAPatientLoadsHeaderDoctorAndNewborns)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(view->m_sInid, QStringLiteral("9001"));
    EXPECT_EQ(view->m_sPatName, QStringLiteral("钱进"));
    EXPECT_FALSE(view->MemoHint->isVisible());
    EXPECT_TRUE(view->cbBaby->isVisible());
    EXPECT_TRUE(view->reZD->toPlainText().contains(QStringLiteral("住院诊断：社区获得性肺炎")));
    EXPECT_TRUE(
        view->SB->Panel(0).Text.startsWith(QStringLiteral(" 处方医生默认经治医生【可修改】:")));
    // The pick runs no patient search; the search box shows the stay and the name.
    EXPECT_FALSE(view->edtSearch->DataSet()->Active());
    EXPECT_EQ(view->edtSearch->text(), QStringLiteral("9001 钱进"));

    int second = -1;
    for (int i = 0; i < int(view->btgCard->Records().getRecordCount()); ++i)
        if (view->btgCard->getValue(i, QStringLiteral("inid")) == QLatin1String("9002"))
            second = i;
    ASSERT_GE(second, 0);
    // The first click of a double click selects the card.
    const QPoint at = view->btgCard->GetButtonRect(second).center();
    QTest::mouseClick(view->btgCard->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->btgCard->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(view->m_sInid, QStringLiteral("9002"));
    EXPECT_TRUE(view->edtSearch->text().startsWith(QStringLiteral("9002 ")));
    EXPECT_FALSE(view->cbBaby->isVisible());

    view->ChooseStay(QStringLiteral("999999"), QStringLiteral("1"), QStringLiteral("无"));
    EXPECT_EQ(view->m_sInid, QStringLiteral("9002"));
}

// "更换病人提示清空处方": unticked clears at once; ticked asks only for a modified row.
TEST_F(DoctorStation, PatientChangeClearsOrKeepsTheOrderGrids)
{
    ASSERT_TRUE(open());
    view->PC->setCurrentIndex(TfIhpDocView::pgWst);
    auto edit = [this] {
        view->sgWST()->setRow(1);
        view->sgWST()->SetValue(QStringLiteral("itemname"), QStringLiteral("阿莫西林"), 1);
    };
    auto kept = [this] {
        return view->sgWST()->GetValue(QStringLiteral("itemname"), QString(), 1) ==
               QStringLiteral("阿莫西林");
    };
    struct Case {
        bool ticked;
        int answer;
        bool asked, keeps;
    };
    for (const Case &c : {Case{false, IDYES, false, false}, Case{true, IDYES, true, true},
                          Case{true, IDNO, true, false}}) {
        SCOPED_TRACE(c.ticked * 10 + c.answer);
        view->chkPatchg->setChecked(c.ticked);
        edit();
        ASSERT_TRUE(kept());
        boxes.clear();
        boxAnswer = c.answer;
        view->clearOnPatientChange();
        EXPECT_EQ(!boxes.isEmpty(), c.asked);
        EXPECT_EQ(kept(), c.keeps);
    }
    // Ticked and nothing modified: no question.
    view->SGClear();
    boxes.clear();
    view->clearOnPatientChange();
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(DoctorStation, NewForgetsThePatient)
{
    ASSERT_TRUE(open());
    ASSERT_EQ(view->m_sInid, QStringLiteral("9001"));
    view->PC->setCurrentIndex(TfIhpDocView::pgAdvice);
    QTest::keyClick(view.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(view->m_sInid.isEmpty());
    EXPECT_TRUE(view->m_sPatientID.isEmpty());
    EXPECT_TRUE(view->edtSearch->text().isEmpty());
    EXPECT_TRUE(view->reZD->toPlainText().isEmpty());
    EXPECT_TRUE(view->SB->Panel(0).Text.isEmpty());
    EXPECT_EQ(view->PC->currentIndex(), TfIhpDocView::pgPatients);
}

// The search's template gets the typed text quoted and the five flags.
TEST_F(DoctorStation, PatientSearchQuotesTheTextAndSendsTheFlags)
{
    ASSERT_TRUE(open());
    QString sql = view->SearchSql(QStringLiteral("qj'"));
    EXPECT_TRUE(sql.contains(QStringLiteral("'qj''%'")));
    EXPECT_TRUE(sql.contains(QStringLiteral("lower('True') = 'true' and i.incode")));
    view->lstSearch->setChecked(3, true);
    sql = view->SearchSql(QStringLiteral("钱"));
    EXPECT_TRUE(sql.contains(QStringLiteral("lower('True') = 'true' and p.name")));
    EXPECT_TRUE(sql.contains(QStringLiteral("lower('False') = 'true' and i.incode")));
    view->ChooseStay(QStringLiteral("9002"), QStringLiteral("7002"), QStringLiteral("孙丽"));
    EXPECT_EQ(view->m_sInid, QStringLiteral("9002"));
    EXPECT_EQ(view->m_sPatientID, QStringLiteral("7002"));
}

TEST_F(DoctorStation, OnlyTheNurseStationsPushRefreshes)
{
    ASSERT_TRUE(open());
    auto headerReads = [this] {
        return int(std::count_if(sent.cbegin(), sent.cend(), [](const QString &s) {
            return s.contains(QStringLiteral("[入院日期]"));
        }));
    };
    struct Case {
        QString text;
        bool refreshes;
    };
    for (const Case &c :
         {Case{QStringLiteral("80601000_97300101,97300102"), false},
          Case{QStringLiteral("80601000"), false}, Case{QStringLiteral("80602000"), true}}) {
        SCOPED_TRACE(c.text.toStdString());
        pushText = c.text;
        const int before = headerReads();
        TQelfmMess mess;
        mess.iMessType = 3;
        view->GetFmMess(nullptr, mess);
        EXPECT_EQ(headerReads() > before, c.refreshes);
    }
}

TEST_F(DoctorStation, DischargeApplicationChecksThenOpensTheDialogAndPushes)
{
    registerDialog("TfApplyLeavHospital", true);
    ASSERT_TRUE(open());
    ASSERT_EQ(view->m_sInid, QStringLiteral("9001"));
    // Discharged stay.
    ASSERT_TRUE(exec(QStringLiteral("update T_Ihp_Inhospital set state = 4 where id = 9001")));
    view->ac_Ihp_OutHospital->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("已出院病人不允许重复出院"));
    ASSERT_TRUE(exec(QStringLiteral("update T_Ihp_Inhospital set state = 1 where id = 9001")));
    // Two unpaid bed-fee days with the check on (the pending daily-fee heads count with
    // system parameter 93 at 0).
    ASSERT_TRUE(exec(QStringLiteral("update T_Bas_code_detail set value = '0' where classid = 2 "
                                    "and code in ('40', '93')")));
    session->initParamMap();
    ASSERT_TRUE(exec(QStringLiteral(
        "insert into T_Ihp_Advice(id, code, patientid, Babyid, inid, sflag, type, docid, deptid, "
        "state, opterid, optdate, amount, ischarged) values (9291, 'ZD1', 7001, 0, 9001, '3', '1', "
        "1, 3, '0', 1, '2026-12-10 00:00:00', 50, 0), (9292, 'ZD2', 7001, 0, 9001, '3', '1', 1, 3, "
        "'0', 1, '2026-12-11 00:00:00', 50, 0)")));
    view->ac_Ihp_OutHospital->trigger();
    EXPECT_EQ(hintText(), QStringLiteral("还有2单未扣费的床位费, 请先到自动扣费处扣除床位费"));
    EXPECT_TRUE(DocFakeDialog::opened.isEmpty());
    EXPECT_TRUE(pushed.isEmpty());
    // Paid: the server's check passes, the dialog opens and the change is pushed.
    ASSERT_TRUE(
        exec(QStringLiteral("update T_Ihp_Advice set ischarged = 1 where id in (9291, 9292)")));
    view->ac_Ihp_OutHospital->trigger();
    EXPECT_EQ(DocFakeDialog::opened, QStringList{QStringLiteral("1:9001@80601006")});
    EXPECT_EQ(pushed, QStringList{QStringLiteral("Ihp:8040101,")});
    exec(QStringLiteral("update T_Bas_code_detail set value = '1' where classid = 2 and code = "
                        "'93'"));
}

// The examination request: the request of the line and patient goes to the host's window.
TEST_F(DoctorStation, ExamRequestFindsTheRequestAndHandsItToTheHostsWindow)
{
    ASSERT_TRUE(exec(QStringLiteral("insert into t_mt_report_main(id, ExeID, state, patientid) "
                                    "values (9401, 555, 1, 7001), (9402, 555, 2, 7001), "
                                    "(9403, 556, 1, 7002)")));
    ASSERT_TRUE(open());
    ASSERT_EQ(view->m_sPatientID, QStringLiteral("7001"));
    EXPECT_FALSE(view->OpenExamRequest(QStringLiteral("555"), QStringLiteral("1001")));
    EXPECT_EQ(hintText(), QStringLiteral("无法创建报告申请窗体，请联系管理员是否有报告录入的权限"));
    QList<qint64> tabs;
    session->onAddFormTab = [&tabs](qint64 tag, QObject *) {
        tabs << tag;
        return 1;
    };
    auto window = std::make_unique<DocHostWindow>(1);
    hostWindows[82101002] = window.get();
    EXPECT_TRUE(view->OpenExamRequest(QStringLiteral("555"), QStringLiteral("1001")));
    EXPECT_EQ(window->got,
              QStringList{QStringLiteral(
                  "301:RdID:555,PatID:7001,ItemID:1001,InidID:9001,ReportID:9401,Flag:2")});
    EXPECT_EQ(tabs, QList<qint64>{82101002});
    EXPECT_FALSE(view->OpenExamRequest(QStringLiteral("555"), QString()));
    EXPECT_EQ(hintText(), QStringLiteral("没取到病人信息或者项目信息"));
    session->onAddFormTab = nullptr;
}

// An interface item: its settings name the operation; the connector gets the stay's fields.
TEST_F(DoctorStation, InterfaceItemCallsTheConnectorWithTheStaysFields)
{
    TConnector conn;
    QStringList askedTypes;
    TfIhpDocView::OpenYbConnector = [&](TQelForm *, const QString &type) {
        askedTypes << type;
        return &conn;
    };
    interfaceSettings[81106101] = QStringLiteral("sflag=1|ConnectNO=2601");
    interfaceSettings[81106102] = QStringLiteral("ConnectNO=26;01");
    ASSERT_TRUE(open());
    QAction item(QStringLiteral("上传"), nullptr), bad(QStringLiteral("坏"), nullptr);
    SetComponentTag(&item, 81106101);
    SetComponentTag(&bad, 81106102);
    // No library is loaded behind the double: the call answers -2 after the fields were set.
    EXPECT_EQ(view->RunInterfaceMenuItem(&item), std::optional<int>(-2));
    const QString fields = conn.ParamText();
    for (const char *want : {"inid:9001", "patientid:7001", "sflag:1", "loginid:1"})
        EXPECT_TRUE(fields.contains(QLatin1String(want))) << want << " in " << fields.toStdString();
    EXPECT_EQ(askedTypes.size(), 1);
    EXPECT_EQ(view->RunInterfaceMenuItem(&bad), std::nullopt);
    EXPECT_EQ(askedTypes.size(), 1);
    QTest::keyClick(view.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(view->RunInterfaceMenuItem(&item), std::nullopt);
    EXPECT_EQ(hintText(), QStringLiteral("请先选择住院病人"));
}

// The patient menu picks the selected card's patient, then goes to its page; the order list
// item also unticks "所有病人".
TEST_F(DoctorStation, PatientMenuPicksThePatientAndGoesToItsPage)
{
    ASSERT_TRUE(open());
    view->ensureListPages();
    view->chkAllPatAdv->setChecked(true);
    struct Case {
        QAction *TfIhpDocView::*item;
        int page;
    };
    for (const Case &c : {Case{&TfIhpDocView::miAdvice, TfIhpDocView::pgAdvice},
                          Case{&TfIhpDocView::miWst, TfIhpDocView::pgWst}}) {
        SCOPED_TRACE(c.page);
        view->PC->setCurrentIndex(TfIhpDocView::pgPatients);
        int card = -1;
        for (int i = 0; i < int(view->btgCard->Records().getRecordCount()); ++i)
            if (view->btgCard->getValue(i, QStringLiteral("inid")) ==
                (view->m_sInid == QLatin1String("9001") ? QLatin1String("9002")
                                                        : QLatin1String("9001")))
                card = i;
        ASSERT_GE(card, 0);
        const QString want = view->btgCard->getValue(card, QStringLiteral("inid"));
        QTest::mouseClick(view->btgCard->viewport(), Qt::LeftButton, {},
                          view->btgCard->GetButtonRect(card).center());
        (view.get()->*c.item)->trigger();
        EXPECT_EQ(view->m_sInid, want);
        EXPECT_EQ(view->PC->currentIndex(), c.page);
    }
    EXPECT_FALSE(view->chkAllPatAdv->isChecked());
}

// The tool bar row of a narrow window leaves the buttons that do not fit out of sight and
// offers their actions (and the drop-down menus of menu buttons) in the "»" button's menu; a
// wide window shows every button and no "»". What the menu offers runs the action.
TEST_F(DoctorStation, ToolButtonsThatDoNotFitAreOfferedInTheMoreMenu)
{
    ASSERT_TRUE(open());
    auto *more = view->findChild<QToolButton *>(QStringLiteral("btnMore"));
    ASSERT_NE(more, nullptr);
    QWidget *row = more->parentWidget();
    auto *refresh = view->findChild<QToolButton *>(QStringLiteral("btnRefresh"));
    auto *join = view->findChild<QToolButton *>(QStringLiteral("btnJoin"));
    auto *add = view->findChild<QToolButton *>(QStringLiteral("btnNew"));
    ASSERT_TRUE(refresh && join && add);
    auto inSight = [row](const QWidget *b) {
        return b->isVisible() && row->rect().contains(b->geometry());
    };
    struct Case {
        int width;
        bool narrow;
    };
    for (const Case &c : {Case{400, true}, Case{1280, false}}) {
        SCOPED_TRACE(c.width);
        view->resize(c.width, 760);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(more->isVisible(), c.narrow);
        EXPECT_TRUE(inSight(add));
        EXPECT_EQ(inSight(refresh), !c.narrow);
        EXPECT_EQ(inSight(join), !c.narrow);
        // The buttons in sight end before the "»" button.
        for (const QToolButton *b : row->findChildren<QToolButton *>()) {
            if (b != more && inSight(b) && c.narrow) {
                EXPECT_LE(b->geometry().right(), more->geometry().left())
                    << b->objectName().toStdString();
            }
        }
    }

    view->resize(400, 760);
    QCoreApplication::sendPostedEvents();
    const qsizetype before = sent.size();
    QStringList offered;
    // Picked with the mouse from inside the menu's own loop.
    QTimer::singleShot(0, view.get(), [&offered, refresh] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction *a : menu->actions())
            offered << a->text();
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(refresh->defaultAction()).center());
    });
    QTest::mouseClick(more, Qt::LeftButton);
    EXPECT_TRUE(offered.contains(QStringLiteral("刷新"))) << offered.join(u',').toStdString();
    EXPECT_TRUE(offered.contains(QStringLiteral("相关"))) << offered.join(u',').toStdString();
    EXPECT_FALSE(offered.contains(QStringLiteral("开立"))) << offered.join(u',').toStdString();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The refresh read the patient's header again.
    EXPECT_GT(sent.size(), before);
}
