// The doctor's road through a stored sheet on the demo workstation and the stand-in
// server: a sheet written with entrust lines, changed from the order list ("修改"), copied
// whole ("调用处方") and by its ticked lines ("生成新单"), each saved and read back; the
// prescribing doctor picked from the doctors' list; the examination request of an entry line
// not saved yet.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/text/qel_map.h"
#include "modules/inpatient/orders/doctor/ihp_doc_view.h"
#include "modules/inpatient/orders/doctor/order_entry_tools.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/timer.h"
#include "tests/modules/inpatient/module_fixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{
// A window of another module that the host hands out (message type 8): records its
// message 301 and takes it (the host adds it as a tab).
class RoadHostWindow : public TQelForm
{
public:
    int GetFmMess(QObject *, TQelfmMess &mess) override
    {
        got << mess.sValue;
        return 1;
    }
    QStringList got;
};

class DocSheetRoad : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const auto &[key, value] :
             QList<QPair<const char *, const char *>>{{"WstDwh", "1"},
                                                      {"zyWstDwh", ""},
                                                      {"CstDwh", "2"},
                                                      {"zyCstDwh", ""},
                                                      {"DispenDwh", "1"},
                                                      {"ZYTocalculateType", "1"},
                                                      {"ZYDefaultType", "1"}})
            session->qelIni()->writeIni(QStringLiteral("LocalParam"), QLatin1String(key),
                                        QLatin1String(value));
        for (const char *key : {"cbbrrstate", "cbbrrtype", "chkAllPatAdv", "rgnAdvice"})
            session->qelIni()->writeIni(QStringLiteral("IhpDocParam"), QLatin1String(key),
                                        QString());
        session->initParamMap();
        previousSend = session->OnSendFormMess;
        session->OnSendFormMess = [this](QObject *s, TQelfmMess &m) {
            if (m.iMessType == 2)
                return 1;
            if (m.iMessType == 8) {
                m.outPr = static_cast<QObject *>(&host);
                return 1;
            }
            return previousSend ? previousSend(s, m) : -1;
        };
        session->onAddFormTab = [](qint64, QObject *) { return 1; };
        // The server lives for the suite: stay 9001 starts without the sheets of earlier tests.
        exec(QStringLiteral("delete from T_Ihp_Advice_Detail where adviceid in (select id from "
                            "T_Ihp_Advice where inid = 9001 and sflag = 0)"));
        exec(QStringLiteral("delete from T_Ihp_Advice where inid = 9001 and sflag = 0"));
    }
    void TearDown() override
    {
        view.reset();
        session->OnSendFormMess = previousSend;
        session->onAddFormTab = nullptr;
        GetAppPara()->m_ParamMap.setValue(QStringLiteral("Param_53"), QStringLiteral("I:1"));
        ModuleWindowTest::TearDown();
    }
    // The workstation with stay 9001 (张三) chosen as the patient search chooses it.
    void open()
    {
        view = std::make_unique<TfIhpDocView>();
        ASSERT_TRUE(view->initFm(0, QString(), int(TfIhpDocView::kPrivilegeID)));
        show(view.get());
        view->ChooseStay(QStringLiteral("9001"), QStringLiteral("7001"), QStringLiteral("张三"));
        ASSERT_EQ(view->m_sInid, QStringLiteral("9001"));
        page(TfIhpDocView::pgWst);
    }
    // A page as its tab shows it. The order pages' loading hint came and went: the window is
    // the active one again, as on a desktop, where the hint never takes the activation.
    void page(int index)
    {
        view->PC->setCurrentIndex(index);
        settle();
        activate(view.get());
    }
    // One line of an entry grid: "itemid|名称|嘱托id|类型|处方类型code|数量|单价|规格".
    static void line(TkivInputGrid *g, int row, const QString &text)
    {
        static const char *const fields[] = {"itemid",       "名称", "嘱托id", "类型",
                                             "处方类型code", "数量", "单价",   "规格"};
        while (g->GetUseRowCount() <= row + 1)
            g->InsertRow(-2);
        const QStringList v = text.split(u'|');
        for (int f = 0; f < int(std::size(fields)); ++f)
            g->SetValue(QString::fromUtf8(fields[f]), v.value(f), row);
        for (const auto &[field, value] : {std::pair{"医嘱期效code", "0"},
                                           {"单位code", "盒"},
                                           {"单位", "盒"},
                                           {"剂量", "1"},
                                           {"执行科室ID", "1"},
                                           {"执行科室", "西药房"}})
            g->SetValue(QString::fromUtf8(field), QString::fromUtf8(value), row);
        g->SetModified(true, row);
    }
    void save()
    {
        QTest::mouseClick(view->btnSave, Qt::LeftButton);
        settle();
    }
    QStringList column(const QString &sql)
    {
        TADOQuery q;
        QStringList out;
        if (!view->OpenSQL(sql, &q))
            return out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.Fields(0)->AsString().trimmed();
        return out;
    }
    QStringList sheets()
    {
        return column(QStringLiteral("select id from T_Ihp_Advice where inid = 9001 and sflag = "
                                     "0 order by id"));
    }
    QString newSheet(const QStringList &before)
    {
        for (const QString &id : sheets())
            if (!before.contains(id))
                return id;
        return QString();
    }
    // "名称=itemid" of a sheet's lines, in line order.
    QStringList codes(const QString &sheet)
    {
        return column(QStringLiteral("select ztMemo + '=' + convert(varchar(20), itemid) from "
                                     "T_Ihp_Advice_Detail where adviceid = ") +
                      sheet + QStringLiteral(" order by seqno, id"));
    }
    // The order list on the row of a sheet's first line, as a click puts it there.
    void listOn(const QString &sheet)
    {
        view->PC->setCurrentIndex(TfIhpDocView::pgAdvice);
        settle();
        TkivInputGrid *g = view->sgAdvice;
        const int row = g->FindRow(QStringLiteral("adviceid"), sheet);
        ASSERT_GT(row, 0) << sheet.toStdString();
        const QRect cell = g->CellRect(g->GetFieldCol(QStringLiteral("itemname")), row);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        settle();
        ASSERT_EQ(g->Row(), row);
    }
    QAction *menuItem(const char *caption)
    {
        for (QAction *a : view->pmAdvice->actions())
            if (a->text() == QString::fromUtf8(caption))
                return a;
        return nullptr;
    }
    QString val(TkivInputGrid *g, const char *field, int row)
    {
        return g->GetValue(QString::fromUtf8(field), QString(), row).trimmed();
    }

    std::unique_ptr<TfIhpDocView> view;
    RoadHostWindow host;
    TqelParam::TGetFormMess previousSend;
};
} // namespace

// A sheet with a drug, an entrust line on the western page and a new entrust text twice on
// the other orders' page: the texts get one code each, kept by both lines; "修改" (Ctrl+E)
// brings each line back on its page with its code and the save rewrites the same lines
// under the sheet number's log; "调用处方" and "生成新单" make new sheets whose every line,
// entrust lines too, is new and whose groups are their own.
TEST_F(DocSheetRoad, AStoredSheetIsChangedAndCopiedFromTheOrderList)
{
    open();
    line(view->sgWST(), 1, QStringLiteral("1001|阿莫西林胶囊|0|0|1|2|18.5|0.25g*24"));
    line(view->sgWST(), 2, QStringLiteral("|饭后服用|9|2|1|||"));
    line(view->sgAll(), 1, QStringLiteral("|低盐低脂饮食|9|2||||"));
    line(view->sgAll(), 2, QStringLiteral("|低盐低脂饮食|9|2||||"));
    QStringList before = sheets();
    save();
    const QString sheet = newSheet(before);
    ASSERT_FALSE(sheet.isEmpty()) << hintText().toStdString();
    const QStringList written = codes(sheet);
    ASSERT_EQ(written.size(), 4) << written.join(u';').toStdString();
    const QString diet = scalar(QStringLiteral("select code from t_bas_code_detail where "
                                               "classid = 1104 and name = '低盐低脂饮食'"));
    const QString meal = scalar(QStringLiteral("select code from t_bas_code_detail where "
                                               "classid = 1104 and name = '饭后服用'"));
    ASSERT_FALSE(diet.isEmpty());
    EXPECT_EQ(written.filter(QStringLiteral("低盐低脂饮食=") + diet).size(), 2)
        << written.join(u';').toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("饭后服用=") + meal));
    // The specification is a cell the dictionaries mark for upload.
    EXPECT_EQ(scalar(QStringLiteral("select 规格 from T_Ihp_Advice_Detail where itemid = 1001 "
                                    "and adviceid = ") +
                     sheet),
              QStringLiteral("0.25g*24"));
    const QStringList lineIds =
        column(QStringLiteral("select id from T_Ihp_Advice_Detail where adviceid = ") + sheet +
               QStringLiteral(" order by id"));

    // "修改" with its key: the entrust line of the western page comes back there.
    listOn(sheet);
    QTest::keyClick(view->sgAdvice, Qt::Key_E, Qt::ControlModifier);
    settle();
    ASSERT_EQ(view->m_iOpt, 2) << hintText().toStdString();
    EXPECT_EQ(view->PC->currentIndex(), int(TfIhpDocView::pgWst));
    TkivInputGrid *wst = view->sgWST();
    EXPECT_EQ(val(wst, "名称", 2), QStringLiteral("饭后服用"));
    EXPECT_EQ(val(wst, "嘱托id", 2), QStringLiteral("9"));
    EXPECT_EQ(val(wst, "itemid", 2), meal);
    save();
    EXPECT_EQ(codes(sheet), written) << hintText().toStdString();
    EXPECT_EQ(column(QStringLiteral("select id from T_Ihp_Advice_Detail where adviceid = ") +
                     sheet + QStringLiteral(" order by id")),
              lineIds);
    EXPECT_EQ(scalar(QStringLiteral("select AdviceType from T_Ihp_Advice_Detail where ztMemo = "
                                    "'饭后服用' and adviceid = ") +
                     sheet),
              QStringLiteral("1"));
    const QString number =
        scalar(QStringLiteral("select code from T_Ihp_Advice where id = ") + sheet);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Sys_Opt_Log where message = "
                                    "'修改 处方单：") +
                     number + QStringLiteral("'")),
              QStringLiteral("1"));

    // "调用处方" from the list's menu: a new sheet of new lines, the same codes, new groups.
    struct Copy {
        const char *menu;
        int lines;
    } copies[] = {{"调用处方", 4}, {"生成新单", 1}};
    QSet<QString> groups([&] {
        const QStringList g =
            column(QStringLiteral("select distinct groupno from T_Ihp_Advice_Detail where "
                                  "adviceid = ") +
                   sheet);
        return QSet<QString>(g.begin(), g.end());
    }());
    for (const Copy &c : copies) {
        SCOPED_TRACE(c.menu);
        listOn(sheet);
        if (c.lines == 1) {
            // A double click ticks the drug's line.
            TkivInputGrid *g = view->sgAdvice;
            const int row = g->FindRow(QStringLiteral("itemid"), QStringLiteral("1001"));
            ASSERT_GT(row, 0);
            QTest::mouseDClick(
                g->viewport(), Qt::LeftButton, Qt::NoModifier,
                g->CellRect(g->GetFieldCol(QStringLiteral("itemname")), row).center());
            ASSERT_EQ(view->m_sAdvIDLineMap->getCount(), 1);
        }
        QAction *item = menuItem(c.menu);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        settle();
        ASSERT_EQ(view->m_iOpt, c.lines == 1 ? 4 : 3) << hintText().toStdString();
        before = sheets();
        save();
        const QString copy = newSheet(before);
        ASSERT_FALSE(copy.isEmpty()) << hintText().toStdString();
        const QStringList copied = codes(copy);
        EXPECT_EQ(copied, c.lines == 1 ? written.filter(QStringLiteral("阿莫西林胶囊")) : written);
        const QStringList ids = column(
            QStringLiteral("select id from T_Ihp_Advice_Detail where adviceid = ") + copy);
        for (const QString &id : ids)
            EXPECT_FALSE(lineIds.contains(id)) << id.toStdString();
        for (const QString &g :
             column(QStringLiteral("select distinct groupno from T_Ihp_Advice_Detail where "
                                   "adviceid = ") +
                    copy)) {
            EXPECT_FALSE(groups.contains(g)) << g.toStdString();
            groups.insert(g);
        }
    }
}

// A sheet stored before entrust lines kept their codes (itemid 0) is copied: every line
// gets a new id and the entrust line its text's code.
TEST_F(DocSheetRoad, AnOldEntrustLineWithoutItsCodeIsCopied)
{
    open();
    line(view->sgWST(), 1, QStringLiteral("1001|阿莫西林胶囊|0|0|1|2|18.5|"));
    line(view->sgWST(), 2, QStringLiteral("|饭后服用|9|2|1|||"));
    QStringList before = sheets();
    save();
    const QString sheet = newSheet(before);
    ASSERT_FALSE(sheet.isEmpty()) << hintText().toStdString();
    const QString meal = scalar(QStringLiteral("select code from t_bas_code_detail where "
                                               "classid = 1104 and name = '饭后服用'"));
    exec(QStringLiteral("update T_Ihp_Advice_Detail set itemid = 0 where type = 2 and "
                        "adviceid = ") +
         sheet);
    listOn(sheet);
    QAction *whole = menuItem("调用处方");
    ASSERT_NE(whole, nullptr);
    whole->trigger();
    settle();
    before = sheets();
    save();
    const QString copy = newSheet(before);
    ASSERT_FALSE(copy.isEmpty()) << hintText().toStdString();
    EXPECT_EQ(codes(copy), (QStringList{QStringLiteral("阿莫西林胶囊=1001"),
                                        QStringLiteral("饭后服用=") + meal}));
}

// The prescribing doctor: the stay's attending doctor at first, then one picked from the
// doctors' list, whose department and status text follow; the sheet carries the pick. With
// system parameter 53 at "0" the operator prescribes and the box is shut.
TEST_F(DocSheetRoad, ThePrescriberIsPickedFromTheDoctors)
{
    open();
    TkivButtonedEdit *doc = view->bteDoc;
    ASSERT_TRUE(doc->isEnabled());
    EXPECT_EQ(doc->text(), scalar(QStringLiteral("select p.name from T_Ihp_Inhospital i join "
                                                 "T_Bas_Personnel_Files p on p.id = i.zsdocid "
                                                 "where i.id = 9001")));
    doc->setFocus();
    doc->selectAll();
    typeText(doc, QStringLiteral("赵"));
    TimerControl::FireAll();
    ASSERT_TRUE(doc->QelDropVisible());
    QTest::keyClick(doc, Qt::Key_Return);
    settle();
    EXPECT_EQ(view->m_DocId, QStringLiteral("6902"));
    EXPECT_EQ(view->m_Deptid, QStringLiteral("2"));
    EXPECT_EQ(doc->text(), QStringLiteral("赵医生"));
    const QString dept = scalar(QStringLiteral("select name from T_Bas_Dept where id = 2"));
    EXPECT_EQ(view->SB->Panel(0).Text,
              QStringLiteral(" 处方医生默认经治医生【可修改】:赵医生(") + dept + u')');

    line(view->sgWST(), 1, QStringLiteral("1001|阿莫西林胶囊|0|0|1|2|18.5|"));
    const QStringList before = sheets();
    save();
    const QString sheet = newSheet(before);
    ASSERT_FALSE(sheet.isEmpty()) << hintText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select convert(varchar(20), docid) + '/' + "
                                    "convert(varchar(20), deptid) from T_Ihp_Advice where id = ") +
                     sheet),
              QStringLiteral("6902/2"));

    // Emptied, the box names no doctor: the save asks for one.
    doc->setFocus();
    doc->selectAll();
    QTest::keyClick(doc, Qt::Key_Delete);
    line(view->sgWST(), 1, QStringLiteral("1001|阿莫西林胶囊|0|0|1|2|18.5|"));
    save();
    EXPECT_EQ(hintText(), QStringLiteral("请选择处方医生"));

    GetAppPara()->m_ParamMap.setValue(QStringLiteral("Param_53"), QStringLiteral("I:0"));
    view.reset();
    open();
    EXPECT_FALSE(view->bteDoc->isEnabled());
    EXPECT_EQ(view->m_DocId, session->m_opterID);
    EXPECT_EQ(view->bteDoc->text(), session->m_opterName);
}

// The request button of an entry line: no patient, no request; a line not saved yet takes
// the id its save writes, and the request window gets it.
TEST_F(DocSheetRoad, TheRequestOfAnUnsavedLineNamesTheLineItWillBe)
{
    open();
    page(TfIhpDocView::pgAll);
    TkivInputGrid *g = view->sgAll();
    const int col = g->GetFieldCol(QStringLiteral("名称"));
    g->SetCellFocus(col, 1);
    g->EnterEditor(true);
    QApplication::processEvents();
    TkivButtonedEdit *e = g->ButtonedEdit();
    typeText(e, QStringLiteral("胸部"));
    TimerControl::FireAll();
    ASSERT_TRUE(e->QelDropVisible());
    QTest::keyClick(e, Qt::Key_Return);
    ASSERT_EQ(val(g, "itemid", 1), QStringLiteral("101"));
    EXPECT_EQ(val(g, "id", 1), QString());
    const int report = g->GetFieldCol(QStringLiteral("report"));
    ASSERT_GT(report, 0);
    g->setLeftCol(report);
    settle();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier,
                      g->CellRect(report, 1).center());
    settle();
    const QString id = val(g, "id", 1);
    ASSERT_FALSE(id.isEmpty()) << hintText().toStdString();
    ASSERT_EQ(host.got.size(), 1);
    EXPECT_TRUE(host.got.front().startsWith(QStringLiteral("RdID:") + id +
                                            QStringLiteral(",PatID:7001,ItemID:101,")))
        << host.got.front().toStdString();

    // Saved, the line is that id.
    const QStringList before = sheets();
    save();
    const QString sheet = newSheet(before);
    ASSERT_FALSE(sheet.isEmpty()) << hintText().toStdString();
    EXPECT_EQ(
        scalar(QStringLiteral("select id from T_Ihp_Advice_Detail where adviceid = ") + sheet), id);
}
