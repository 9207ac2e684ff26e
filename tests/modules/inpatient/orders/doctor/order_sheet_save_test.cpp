// Saving the doctor's order sheets on the demo workstation and the stand-in server: a new
// sheet from the advanced grids with its groups and entrust texts, a modified sheet under
// the row version and the modification lock, a failed write that keeps everything, the
// grid checks and the nurse station's entries; then the doctor's road through a stored
// sheet from the window: changed and copied from the order list, the prescriber picked, the
// request of an unsaved line.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/rich_edit.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/text/qel_map.h"
#include "framework/error_form.h"
#include "framework/tcp_client_ex.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/orders/doctor/ihp_doc_view.h"
#include "modules/inpatient/orders/doctor/order_entry_amounts.h"
#include "modules/inpatient/orders/doctor/order_entry_tools.h"
#include "modules/inpatient/orders/doctor/order_sheet_save.h"
#include "modules/inpatient/orders/order_records.h"
#include "peers/appserver/procedure_registry.h"
#include "peers/appserver/procedures/advice_procedures.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/timer.h"
#include "tests/support/module_fixture.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace qel::inpatient;
using namespace qelinpatienttest;

namespace
{

class SheetSave : public ModuleWindowTest
{
protected:
    // The insurer's connector 3000 of the demo's connector rows, loaded for this user as the
    // client loads it (a FakeConnectorLib then answers for it).
    bool loadInsurer(TTCPClientEx &ex)
    {
        session->qelIni()->writeIni(QStringLiteral("user"), QStringLiteral("Connector"),
                                    QStringLiteral("3000"), true);
        ex.setTCPClient(client.get());
        QString loaded;
        return ex.LoadDBConnector(loaded);
    }
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const auto &[key, value] :
             QList<QPair<const char *, const char *>>{{"WstDwh", "1"},
                                                      {"CstDwh", "2"},
                                                      {"DispenDwh", "1"},
                                                      {"ZYTocalculateType", "1"},
                                                      {"ZYDefaultType", "1"}})
            session->qelIni()->writeIni(QStringLiteral("LocalParam"), QLatin1String(key),
                                        QLatin1String(value));
        session->initParamMap();
        previousMess = session->OnSendFormMess;
        session->OnSendFormMess = [this](QObject *s, TQelfmMess &m) {
            if (m.iMessType == 2) {
                announced << m.sValue;
                return 1;
            }
            return previousMess ? previousMess(s, m) : -1;
        };
        exec(QStringLiteral("delete from T_Ihp_Advice_Detail where adviceid in (select id "
                            "from T_Ihp_Advice where inid = 9001 and sflag = 0 and code like "
                            "'YZ%')"));
    }
    void TearDown() override
    {
        view.reset();
        session->OnSendFormMess = previousMess;
        ModuleWindowTest::TearDown();
    }
    void sysParam(const char *key, const char *value)
    {
        GetAppPara()->m_ParamMap.setValue(QStringLiteral("Param_") + QLatin1String(key),
                                          QStringLiteral("I:") + QLatin1String(value));
    }
    void open()
    {
        view = std::make_unique<TfIhpDocView>();
        ASSERT_TRUE(view->initFm(0, QString(), int(TfIhpDocView::kPrivilegeID)));
        show(view.get());
        // Each entry page opens its grid's dictionary once, as the user's first visit does.
        for (int page : {TfIhpDocView::pgAll, TfIhpDocView::pgCst, TfIhpDocView::pgWst})
            view->PC->setCurrentIndex(page);
        view->m_sInid = QStringLiteral("9001");
        view->m_sPatientID = QStringLiteral("7001");
        view->m_sPatName = QStringLiteral("张三");
        view->m_DocId = QStringLiteral("1");
        view->m_Deptid = QStringLiteral("1");
    }
    // Rows "itemid|名称|嘱托id|类型|处方类型code|数量|金额|groupno|id".
    static void fill(TkivInputGrid *g, const QStringList &rows)
    {
        static const char *const fields[] = {"itemid", "名称", "嘱托id",  "类型", "处方类型code",
                                             "数量",   "金额", "groupno", "id"};
        g->ClearGrid(int(rows.size()) + 2);
        for (int i = 0; i < rows.size(); ++i) {
            const QStringList v = rows[i].split(u'|');
            for (int f = 0; f < int(std::size(fields)); ++f)
                g->SetValue(QString::fromUtf8(fields[f]), v.value(f), i + 1);
            for (const auto &[field, value] : {std::pair{"医嘱期效code", "1"},
                                               {"单位code", "盒"}, {"单位", "盒"},
                                               {"剂量", "1"}, {"执行科室ID", "1"},
                                               {"执行科室", "西药房"}, {"单价", "2"}})
                g->SetValue(QString::fromUtf8(field), QString::fromUtf8(value), i + 1);
            g->SetModified(true, i + 1);
        }
    }
    void fillSheet()
    {
        fill(view->sgWST(),
             {"1001|阿莫西林胶囊|0|0|1|2|37|0|", "1002|布洛芬缓释胶囊|0|0|1|1|22||"});
        fill(view->sgCst(), {"1101|当归|0|0|0|10|1.2||", "1102|黄芪|0|0|0|10|0.8||"});
        fill(view->sgAll(), {"|卧床休息，勿'下地|9|2|9|||||"});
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
            out << q.Fields(0)->AsString();
        return out;
    }
    QString firstRow(const QString &sql)
    {
        TADOQuery q;
        QStringList out;
        if (view->OpenSQL(sql, &q) && !q.Eof())
            for (int i = 0; q.Fields(i); ++i)
                out << q.Fields(i)->AsString();
        return out.join(u'/');
    }
    // Sheet ids are keys, not a sequence: the newest is the one a save added.
    QStringList sheets()
    {
        return column(QStringLiteral("select id from T_Ihp_Advice where inid = 9001"));
    }
    QString newSheet(const QStringList &before)
    {
        for (const QString &id : sheets())
            if (!before.contains(id))
                return id;
        return QString();
    }

    std::unique_ptr<TfIhpDocView> view;
    QStringList announced;
    std::function<int(QObject *, TQelfmMess &)> previousMess;
};

// The main road: the three grids become one sheet; herbal lines share a group, ungrouped
// western lines get one each, an entrust text with a quote joins class 1104 once; the grids
// empty for the next sheet and the sheet is announced.
TEST_F(SheetSave, ANewSheetIsWrittenFromTheEntryGrids)
{
    open();
    fillSheet();
    const QStringList before = sheets();
    save();
    const QString sheet = newSheet(before);
    ASSERT_FALSE(sheet.isEmpty()) << hintText().toStdString();
    EXPECT_EQ(firstRow(QStringLiteral("select type, amount, docid, patientid from T_Ihp_Advice "
                                      "where id = ") +
                       sheet),
              QStringLiteral("0/61/1/7001"));
    const QStringList lines =
        column(QStringLiteral("select ztMemo from "
                              "T_Ihp_Advice_Detail where adviceid = ") +
               sheet + QStringLiteral(" order by seqno, AdviceType"));
    EXPECT_EQ(lines.size(), 5) << lines.join(u';').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct groupno) from T_Ihp_Advice_Detail "
                                    "where AdviceType = '0' and adviceid = ") +
                     sheet),
              QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct groupno) from T_Ihp_Advice_Detail "
                                    "where AdviceType = '1' and adviceid = ") +
                     sheet),
              QStringLiteral("2"));
    const QString code = scalar(QStringLiteral("select itemid from T_Ihp_Advice_Detail where "
                                               "type = 2 and adviceid = ") +
                                sheet);
    EXPECT_EQ(scalar(QStringLiteral("select name from t_bas_code_detail where classid = 1104 "
                                    "and code = '") +
                     code + u'\''),
              QStringLiteral("卧床休息，勿'下地"));
    EXPECT_EQ(ItemRowCount(view->sgWST()), 0); // a new empty sheet follows
    EXPECT_EQ(view->m_iOpt, 1);
    EXPECT_EQ(announced, QStringList{QStringLiteral("Ihp:80601000_") + sheet + u','});

    // The same text again keeps its code: the class holds it once.
    fill(view->sgAll(), {"|卧床休息，勿'下地|9|2|9|||||"});
    save();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_bas_code_detail where classid = "
                                    "1104 and name = '卧床休息，勿''下地'")),
              QStringLiteral("1"));
}

// A modified sheet is written under its version: a change elsewhere is asked about, and a
// nurse's check after the question refuses the whole write; the lines stay.
TEST_F(SheetSave, AModifiedSheetKeepsWhatOthersChanged)
{
    sysParam("54", "1"); // the sheet stays open after saving
    open();
    fillSheet();
    save();
    ASSERT_EQ(view->m_iOpt, 2) << hintText().toStdString();
    const QString sheet = view->m_sAdviceID;
    const QString firstTs = view->m_sTS;
    ASSERT_FALSE(firstTs.isEmpty());

    // Saved again unchanged elsewhere: no question, the version moves on.
    save();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u';').toStdString();
    EXPECT_NE(view->m_sTS, firstTs);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Advice_Detail where adviceid = ") +
                     sheet),
              QStringLiteral("5"));

    // Another client changed the memo: No keeps it.
    exec(QStringLiteral("update T_Ihp_Advice set memo = '他人' where id = ") + sheet);
    announced.clear();
    boxAnswer = IDNO;
    save();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select memo from T_Ihp_Advice where id = ") + sheet),
              QStringLiteral("他人"));

    // Yes, but the nurse checks a line between the question and the write.
    boxes.clear();
    onBox = [&](const QString &) {
        exec(QStringLiteral("update T_Ihp_Advice_Detail set state = 1 where id = (select "
                            "min(id) from T_Ihp_Advice_Detail where adviceid = ") +
             sheet + u')');
        return IDYES;
    };
    save();
    onBox = nullptr;
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select memo from T_Ihp_Advice where id = ") + sheet),
              QStringLiteral("他人"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_Ihp_Advice_Detail where adviceid = ") +
                     sheet),
              QStringLiteral("5"));
    EXPECT_EQ(view->m_iOpt, 2);
    EXPECT_EQ(ItemRowCount(view->sgNewAdvice()), 4);
    EXPECT_TRUE(announced.isEmpty());

    // Once the line is checked the sheet cannot be modified at all.
    boxes.clear();
    save();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(hintText().contains(QStringLiteral("校对或者抄送执行过"))) << hintText().toStdString();

    // A deleted sheet is refused.
    exec(QStringLiteral("delete from T_Ihp_Advice_Detail where adviceid = ") + sheet);
    exec(QStringLiteral("delete from T_Ihp_Advice where id = ") + sheet);
    save();
    EXPECT_EQ(hintText(), QStringLiteral("该医嘱单已被他人删除，无法继续保存"));
}

// A line insert that fails rolls the sheet back; the grids and mode stay, no new sheet
// starts and nothing is announced.
TEST_F(SheetSave, AFailedWriteKeepsTheInput)
{
    open();
    fillSheet();
    exec(QStringLiteral("insert into T_Ihp_Advice_Detail(id, adviceid, seqno, itemid) values "
                        "(97600001, 1, 1, 1001)"));
    view->sgWST()->SetValue(QStringLiteral("id"), QStringLiteral("97600001"), 2);
    const QStringList before = sheets();
    save();
    EXPECT_EQ(newSheet(before), QString());
    EXPECT_EQ(ItemRowCount(view->sgWST()), 2);
    EXPECT_EQ(ItemRowCount(view->sgCst()), 2);
    EXPECT_EQ(view->m_iOpt, 1);
    EXPECT_TRUE(announced.isEmpty());
    exec(QStringLiteral("delete from T_Ihp_Advice_Detail where id = 97600001"));
}

// The save needs a stay and a prescribing doctor with a department; a doctor fault marks
// the doctor box.
TEST_F(SheetSave, NoSaveWithoutStayOrDoctor)
{
    const struct {
        const char *name;
        const char *clear; // inid, doc, dept
        const char *hint;
    } cases[] = {{"no stay", "inid", "请先选择病人"},
                 {"no doctor", "doc", "请选择处方医生"},
                 {"a doctor without department", "dept", "处方医生数据有问题,请重新选择"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        fillSheet();
        const std::string_view clear = c.clear;
        (clear == "inid" ? view->m_sInid : clear == "doc" ? view->m_DocId : view->m_Deptid).clear();
        const QStringList before = sheets();
        save();
        EXPECT_EQ(newSheet(before), QString());
        EXPECT_EQ(hintText(), QString::fromUtf8(c.hint));
        EXPECT_EQ(view->bteDoc->QelErrorState(), clear != "inid");
        if (clear != "inid") {
            EXPECT_EQ(view->bteDoc->toolTip(), QString::fromUtf8(c.hint));
        }
        view.reset();
    }
}

// Grid checks: duplicates under system parameter 19, zero quantities listed, a missing
// period refused.
TEST_F(SheetSave, EntryGridChecks)
{
    open();
    TkivInputGrid *g = view->sgWST();
    const EntryGridKind western{false, true, QStringLiteral("1"), QStringLiteral("1"),
                                QStringLiteral("2")};
    struct Case {
        const char *name;
        QStringList rows;
        const char *param19;
        bool pass;
        bool zero;
    };
    const Case cases[] = {
        {"two ungrouped lines of one drug", {"1001|甲|0|0|1|1|1||", "1001|甲|0|0|1|1|1||"}, "0",
         false, false},
        {"allowed by parameter 19", {"1001|甲|0|0|1|1|1||", "1001|甲|0|0|1|1|1||"}, "1", true,
         false},
        {"different drugs", {"1001|甲|0|0|1|1|1||", "1002|乙|0|0|1|1|1||"}, "0", true, false},
        {"zero quantity is only listed", {"1001|甲|0|0|1|0|0||"}, "0", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sysParam("19", c.param19);
        fill(g, c.rows);
        QString zero;
        EXPECT_EQ(CheckEntryGrid(view.get(), g, western, &zero), c.pass);
        EXPECT_EQ(!zero.isEmpty(), c.zero) << zero.toStdString();
    }
    // Two groups of one drug pass: the rows sit in merged blocks of different groups.
    sysParam("19", "0");
    fill(g, {"1001|甲|0|0|1|1|1|11|", "1002|乙|0|0|1|1|1|11|", "1001|甲|0|0|1|1|1|12|",
             "1002|乙|0|0|1|1|1|12|"});
    g->AddMerge(TGridRect{0, 1, 0, 2});
    g->AddMerge(TGridRect{0, 3, 0, 4});
    EXPECT_TRUE(CheckEntryGrid(view.get(), g, western, nullptr));

    fill(g, {"1001|甲|0|0|1|1|1||"});
    g->SetValue(QStringLiteral("医嘱期效code"), QString(), 1);
    EXPECT_FALSE(CheckEntryGrid(view.get(), g, western, nullptr));
    QString hint;
    EXPECT_TRUE(g->isErrorCell(g->GetFieldCol(QStringLiteral("医嘱期效")), 1, hint));
    EXPECT_EQ(hint, QStringLiteral("期效不能为空"));
}

// Fee-item prices against their limits (a limit of 0 does not limit, parameter 38 lifts
// them) and stock under parameter 32, shared by two rows of one drug.
TEST_F(SheetSave, PriceLimitsAndStock)
{
    open();
    exec(QStringLiteral("update T_Bas_Fee_Dict set minamt = 50 where id = 101"));
    TkivInputGrid *g = view->sgAll();
    const EntryGridKind kind{false, false, QStringLiteral("1"), QStringLiteral("1"),
                             QStringLiteral("2")};
    sysParam("19", "1");
    struct Case {
        const char *name;
        QStringList rows; // "itemid|类型|单价|数量|包装数"
        const char *param38, *param32;
        int refusedRow; // 0: passes
        const char *text;
    };
    const Case cases[] = {
        {"above the upper limit", {"102|1|35|1|1"}, "0", "0", 1, "单价不能超过价格上限【'30'】，请重新录入"},
        {"below the lower limit", {"102|1|5|1|1"}, "0", "0", 1, "单价不能低于价格下限【'10'】，请重新录入"},
        {"within the limits", {"102|1|20|1|1"}, "0", "0", 0, ""},
        {"no upper limit, no lower one", {"101|1|5|1|1"}, "0", "0", 0, ""},
        {"parameter 38 lifts the limits", {"102|1|35|1|1"}, "1", "0", 0, ""},
        {"stock for one row", {"1003|0|1|6|6"}, "0", "1", 0, ""},
        {"the second row finds the stock used", {"1003|0|1|6|6", "1003|0|1|6|6"}, "0", "1", 2,
         "库存不足，请重新录入"},
        {"no stock check without parameter 32", {"1003|0|1|6|6", "1003|0|1|6|6"}, "0", "0", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sysParam("38", c.param38);
        sysParam("32", c.param32);
        QStringList rows;
        for (const QString &r : c.rows) {
            const QStringList v = r.split(u'|');
            rows << v[0] + QStringLiteral("|项|0|") + v[1] + QStringLiteral("|1|") + v[3] +
                        QStringLiteral("|1||");
        }
        fill(g, rows);
        for (int i = 0; i < c.rows.size(); ++i) {
            const QStringList v = c.rows[i].split(u'|');
            g->SetValue(QStringLiteral("单价"), v[2], i + 1);
            g->SetValue(QStringLiteral("包装数"), v[4], i + 1);
        }
        EXPECT_EQ(CheckEntryGrid(view.get(), g, kind, nullptr), c.refusedRow == 0);
        if (c.refusedRow) {
            const char *field = QString::fromUtf8(c.text).startsWith(QStringLiteral("库存"))
                                    ? "数量"
                                    : "单价";
            QString hint;
            EXPECT_TRUE(g->isErrorCell(g->GetFieldCol(QString::fromUtf8(field)), c.refusedRow,
                                       hint));
            EXPECT_EQ(hint, QString::fromUtf8(c.text));
        }
    }
    exec(QStringLiteral("update T_Bas_Fee_Dict set minamt = 0 where id = 101"));
}

// Save-then-submit sends the submission in the same transaction: the lines are submitted,
// and a refused submission writes no sheet.
TEST_F(SheetSave, SubmitAfterSaveIsPartOfTheWrite)
{
    flow(QStringLiteral("3"), 0); // the doctor submits
    open();
    ASSERT_TRUE(view->act_Inp_SaveAndSub->isEnabled());
    view->act_Inp_SaveAndSub->setChecked(true);
    fillSheet();
    QStringList before = sheets();
    save();
    const QString sheet = newSheet(before);
    EXPECT_EQ(column(QStringLiteral("select distinct state from T_Ihp_Advice_Detail where "
                                    "adviceid = ") +
                     sheet),
              QStringList{QStringLiteral("7")});

    // A submission the server refuses takes the sheet with it.
    server->procedures().addProcedure(
        QStringLiteral("P_Ihp_DocNur_Advice"),
        [](qel::appserver::ProcContext &, const qel::appserver::ProcedureCall &) {
            return qel::appserver::ProcResult::Fail(QStringLiteral("提交被拒绝"));
        });
    fillSheet();
    before = sheets();
    save();
    qel::appserver::RegisterAdviceProcedures(server->procedures());
    EXPECT_EQ(newSheet(before), QString());
    EXPECT_EQ(ItemRowCount(view->sgWST()), 2);
}

// The insurer sees the sheet before it is written and may refuse it: 6002 member by member,
// drug rows taking the herbal doses as days, the fee item 1; a refusal, a missing
// diagnosis and a missing connector write nothing; with flow 85 off nothing is called.
TEST_F(SheetSave, TheInsurerPreChecksTheSheet)
{
    TTCPClientEx ex;
    ASSERT_TRUE(loadInsurer(ex));
    FakeConnectorLib fake;
    ASSERT_TRUE(fake.loaded());
    const QString diagnosis = scalar(QStringLiteral("select zyzd from T_Ihp_Inhospital where id = 9001"));
    ASSERT_FALSE(diagnosis.isEmpty());
    auto writeSheet = [&] {
        open();
        fill(view->sgWST(), {"1001|阿莫西林胶囊|0|0|1|2|37||"});
        fill(view->sgAll(), {"102|换药|1|1|2|1|20||"});
        view->sgAll()->SetValue(QStringLiteral("单价"), QStringLiteral("20"), 1); // within limits
        fill(view->sgCst(), {"1101|当归|0|0|0|10|1.2||"});
        qobject_cast<QLineEdit *>(view->m_entry->edtZyFs)->setText(QStringLiteral("3"));
    };
    struct Case {
        const char *name;
        int flow85;
        const char *script;
        bool clearDiagnosis;
        bool saved;
        bool called;
    } cases[] = {{"flow 85 off", 0, "Connectors=0", false, true, false},
                 {"the insurer refuses", 1, "Connectors=0", false, false, true},
                 {"the insurer passes", 1, "Connectors=1", false, true, true},
                 {"no admission diagnosis", 1, "Connectors=1", true, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        flow(QStringLiteral("85"), c.flow85);
        fake.reset();
        fake.script(c.script);
        if (c.clearDiagnosis)
            exec(QStringLiteral("update T_Ihp_Inhospital set zyzd = '' where id = 9001"));
        writeSheet();
        const QStringList before = sheets();
        save();
        exec(QStringLiteral("update T_Ihp_Inhospital set zyzd = ") + u'\'' + diagnosis +
             QStringLiteral("' where id = 9001"));
        EXPECT_EQ(!newSheet(before).isEmpty(), c.saved) << hintText().toStdString();
        const QStringList calls =
            qel::ansi::decode(QByteArray(fake.calls())).split(u'\n', Qt::SkipEmptyParts);
        const QStringList sheetCalls = calls.filter(QStringLiteral("Connectors:6002:"));
        EXPECT_EQ(sheetCalls.size(), c.called ? 1 : 0) << calls.join(u';').toStdString();
        if (c.clearDiagnosis) {
            EXPECT_EQ(hintText(), QStringLiteral("【保险接口】诊断不能为空！"));
        }
        if (sheetCalls.isEmpty())
            continue;
        const QJsonObject o =
            QJsonDocument::fromJson(sheetCalls.front().mid(16).toUtf8()).object();
        EXPECT_EQ(o.value(QStringLiteral("regid")).toString(), QStringLiteral("9001"));
        EXPECT_EQ(o.value(QStringLiteral("visittype")).toString(), QStringLiteral("2"));
        EXPECT_EQ(o.value(QStringLiteral("patientid")).toString(), QStringLiteral("7001"));
        EXPECT_EQ(o.value(QStringLiteral("diagnoses")).toArray().at(0).toObject().value(
                      QStringLiteral("desc")).toString(),
                  diagnosis);
        QStringList days;
        for (const QJsonValue &d : o.value(QStringLiteral("advicedetails")).toArray())
            days << d.toObject().value(QStringLiteral("itemid")).toString() + u'=' +
                        d.toObject().value(QStringLiteral("useDays")).toString();
        days.sort();
        EXPECT_EQ(days, (QStringList{QStringLiteral("1001=3"), QStringLiteral("102=1"),
                                     QStringLiteral("1101=3")}));
    }
}

// Stored sheets back into the grids: a change keeps the line ids and rewrites the same
// lines; copies become new sheets, mode 4 by its line ids; the recalculation question in
// copies only (flow 88); an items-only sheet on the items page; a locked sheet stays shut.
TEST_F(SheetSave, OpeningAndCopyingStoredSheets)
{
    sysParam("54", "1");
    open();
    fillSheet();
    save();
    const QString sheet = view->m_sAdviceID;
    ASSERT_EQ(view->m_iOpt, 2);
    const QStringList ids = column(
        QStringLiteral("select id from T_Ihp_Advice_Detail where adviceid = ") + sheet +
        QStringLiteral(" and type <> 2 order by id"));
    ASSERT_EQ(ids.size(), 4);

    flow(QStringLiteral("88"), 1);
    struct Case {
        const char *name;
        int mode;
        int lines; // how many of the sheet's lines mode 4 takes
        int asked;
        int wst, cst, all; // item rows per grid
    } cases[] = {{"change", 2, 0, 0, 2, 2, 0},
                 {"copy the sheet", 3, 0, 1, 2, 2, 0},
                 {"copy two lines", 4, 2, 1, -1, -1, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        sent.clear();
        const QString lineIds = QStringList(ids.mid(0, c.lines)).join(u',');
        ASSERT_TRUE(CalAdvice(view.get(), c.mode, sheet, lineIds)) << hintText().toStdString();
        EXPECT_EQ(int(boxes.size()), c.asked);
        EXPECT_EQ(view->m_iOpt, c.mode);
        if (c.wst >= 0) {
            EXPECT_EQ(ItemRowCount(view->sgWST()), c.wst);
            EXPECT_EQ(ItemRowCount(view->sgCst()), c.cst);
        } else {
            EXPECT_EQ(ItemRowCount(view->sgWST()) + ItemRowCount(view->sgCst()) +
                          ItemRowCount(view->sgAll()),
                      c.lines);
            EXPECT_FALSE(sent.filter(ids.front()).isEmpty()) << sent.join(u';').toStdString();
        }
        const bool keepsIds = c.mode == 2;
        EXPECT_EQ(view->sgWST()->GetValue(QStringLiteral("id"), QString(), 1).isEmpty(), !keepsIds);
    }

    // Changed and saved: the same lines, rewritten under the sheet's id.
    ASSERT_TRUE(CalAdvice(view.get(), 2, sheet, QString()));
    EXPECT_EQ(view->PC->currentIndex(), int(TfIhpDocView::pgWst));
    save();
    EXPECT_EQ(column(QStringLiteral("select id from T_Ihp_Advice_Detail where adviceid = ") +
                     sheet + QStringLiteral(" and type <> 2 order by id")),
              ids)
        << hintText().toStdString();

    // An items-only sheet opens on the items page.
    sysParam("54", "0");
    fill(view->sgAll(), {"101|静脉采血|1|1|2|1|5||"});
    view->sgWST()->ClearGrid(3);
    view->sgCst()->ClearGrid(3);
    view->m_iOpt = 1;
    const QStringList before = sheets();
    save();
    const QString items = newSheet(before);
    ASSERT_TRUE(CalAdvice(view.get(), 3, items, QString()));
    EXPECT_EQ(view->PC->currentIndex(), int(TfIhpDocView::pgAll));

    // A checked line locks the sheet against change.
    exec(QStringLiteral("update T_Ihp_Advice_Detail set state = 1 where adviceid = ") + items);
    EXPECT_FALSE(CalAdvice(view.get(), 2, items, QString()));
    EXPECT_EQ(hintText(), QStringLiteral("该医嘱单已提交,无法再修改"));
}

// The nurse station's entries answer False for an unknown stay or sheet and open nothing.
TEST_F(SheetSave, NurseEntries)
{
    open();
    EXPECT_FALSE(NurNewAdvice(view.get(), QString(), QStringLiteral("张三")));
    EXPECT_TRUE(NurNewAdvice(view.get(), QStringLiteral("9001"), QStringLiteral("张三")));
    EXPECT_EQ(view->m_sPatientID, QStringLiteral("7001"));

    exec(QStringLiteral("insert into T_Ihp_Advice(id, code, patientid, inid, state) values "
                        "(97600010, 'T1', 7001, 99999999, 0)"));
    exec(QStringLiteral("insert into T_Ihp_Advice(id, code, patientid, inid, state) values "
                        "(97600011, 'T2', 7001, 9001, 0)"));
    view->m_iOpt = 1;
    EXPECT_FALSE(NurUptAdvice(view.get(), 2, QStringLiteral("97600010")));
    EXPECT_EQ(view->m_iOpt, 1);
    EXPECT_TRUE(NurUptAdvice(view.get(), 2, QStringLiteral("97600011")));
    EXPECT_EQ(view->m_iOpt, 2);
    EXPECT_FALSE(view->m_sTS.isEmpty());

    // The same entries as the nurse station reaches them: the lent dialog's fields.
    RegisterDoctorSheetDialog();
    std::unique_ptr<TQelForm> doc(
        qel::module::MakeLentDialog(QStringLiteral("TfIhpDocView"), nullptr));
    ASSERT_TRUE(doc && doc->initFm(1, QString(), int(TfIhpDocView::kPrivilegeID)));
    IIhpDialogFields *fields = DialogFields(doc.get());
    ASSERT_NE(fields, nullptr);
    for (const auto &[sheet, answer] : {std::pair{"97600010", "0"}, {"97600011", "1"}}) {
        fields->SetDialogValue(QStringLiteral("nurUptAdvice"), QLatin1String(sheet));
        EXPECT_EQ(fields->DialogValue(QStringLiteral("nurUptAdvice")), QLatin1String(answer))
            << sheet;
    }
    fields->SetDialogValue(QStringLiteral("nurNewAdvice"), QStringLiteral("9001\t张三"));
    EXPECT_EQ(fields->DialogValue(QStringLiteral("nurNewAdvice")), QStringLiteral("1"));
    qel::module::SetLentDialog(QStringLiteral("TfIhpDocView"), nullptr);
    exec(QStringLiteral("delete from T_Ihp_Advice where id in (97600010, 97600011)"));
}

// Fields system parameters make required, by line kind: each parameter asks only its kind's
// lines, and a given value answers it.
TEST_F(SheetSave, FieldsRequiredByParameters)
{
    open();
    sysParam("32", "0");
    const char *const params[] = {"71", "72", "75", "76", "77", "79", "80", "81", "82"};
    struct Case {
        const char *name;
        int grid; // 0 western, 1 herbal, 2 items
        const char *param;
        const char *given; // "field=value" set on the row, or ""
        const char *cleared;
        const char *column; // the marked column, "" when the row passes
        const char *text;
    };
    const char *western = "1001|甲|0|0|1|1|1||", *herbal = "1101|当归|0|0|0|10|1||",
               *item = "101|静脉采血|1|1|2|1|5||";
    const Case cases[] = {
        {"western frequency", 0, "71", "", "", "频次", "频次不能为空"},
        {"western frequency given", 0, "71", "频次ID=1", "", "", ""},
        {"western route", 0, "72", "", "", "用法", "用法不能为空"},
        {"herbal frequency", 1, "75", "", "", "频次", "频次不能为空"},
        {"herbal route", 1, "76", "", "", "用法", "用法不能为空"},
        {"herbal doses", 1, "77", "", "", "付数", "付数必须大于零"},
        {"herbal doses given", 1, "77", "付数=3", "", "", ""},
        {"herbal footnote", 1, "79", "", "", "煎服脚注", "煎服脚不能为空"},
        {"herbal decoction", 1, "80", "", "", "煎法", "煎法不能为空"},
        {"item frequency", 2, "81", "", "", "频次", "频次不能为空"},
        {"item department", 2, "82", "", "执行科室", "执行科室", "执行科室不能为空"},
        {"a western parameter leaves herbal lines", 1, "71", "", "", "", ""},
        {"an herbal parameter leaves items", 2, "77", "", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *p : params)
            sysParam(p, p == std::string_view(c.param) ? "1" : "0");
        TkivInputGrid *g = c.grid == 0   ? view->sgWST()
                           : c.grid == 1 ? view->sgCst()
                                         : view->sgAll();
        fill(g, {c.grid == 0 ? western : c.grid == 1 ? herbal : item});
        if (*c.given) {
            const QString given = QString::fromUtf8(c.given);
            g->SetValue(given.section(u'=', 0, 0), given.section(u'=', 1), 1);
        }
        if (*c.cleared) {
            g->SetValue(QString::fromUtf8(c.cleared), QString(), 1);
            g->SetValue(QString::fromUtf8(c.cleared) + QStringLiteral("ID"), QString(), 1);
        }
        const EntryGridKind kind{c.grid == 1, c.grid == 0,
                                 c.grid == 1 ? QStringLiteral("2") : QStringLiteral("1"),
                                 QStringLiteral("1"), QStringLiteral("2")};
        const bool refused = *c.column;
        EXPECT_EQ(CheckEntryGrid(view.get(), g, kind, nullptr), !refused);
        if (refused) {
            QString hint;
            EXPECT_TRUE(g->isErrorCell(g->GetFieldCol(QString::fromUtf8(c.column)), 1, hint));
            EXPECT_EQ(hint, QString::fromUtf8(c.text));
        }
    }
    for (const char *p : params)
        sysParam(p, "0");
}

// Flow parameter 52: a drug line may take only what its warehouse has left after the
// stock other sheets hold back; a check that cannot run refuses.
TEST_F(SheetSave, WithheldStockUnderFlow52)
{
    open();
    sysParam("32", "0");
    flow(QStringLiteral("52"), 1);
    // Drug 1003 has 60 tablets (10 boxes of 6) in warehouse 1.
    struct Case {
        const char *name;
        const char *qt;
        bool held;
        const char *wstDwh;
        bool pass;
        const char *text;
    } cases[] = {
        {"all the stock", "10", false, "1", true, ""},
        {"more than the stock", "11", false, "1", false, "数量不能大于预库存数(60)"},
        {"another sheet holds one box", "10", true, "1", false, "数量不能大于预库存数(54)"},
        {"what is left after it", "9", true, "1", true, ""},
        {"no warehouse to ask", "1", false, "", false, "未选择药房，无法检查预库存"},
    };
    auto dropHeld = [this] {
        exec(QStringLiteral("delete from T_Ihp_Advice_Detail where id = 97600020"));
        exec(QStringLiteral("delete from T_Ihp_Advice where id = 97600021"));
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dropHeld();
        if (c.held) {
            exec(QStringLiteral("insert into T_Ihp_Advice(id, code, patientid, inid, sflag, "
                                "state) values (97600021, 'H1', 7001, 9001, 2, 0)"));
            exec(QStringLiteral("insert into T_Ihp_Advice_Detail(id, adviceid, seqno, type, "
                                "itemid, qt, packingRatio, dwhid, state) values (97600020, "
                                "97600021, 1, 0, 1003, 1, 6, 1, 0)"));
        }
        fill(view->sgWST(), {QStringLiteral("1003|头孢克肟片|0|0|1|") + QLatin1String(c.qt) +
                             QStringLiteral("|1||")});
        const EntryGridKind kind{false, true, QStringLiteral("1"), QLatin1String(c.wstDwh),
                                 QStringLiteral("2")};
        EXPECT_EQ(CheckEntryGrid(view.get(), view->sgWST(), kind, nullptr), c.pass);
        QString hint;
        view->sgWST()->isErrorCell(view->sgWST()->GetFieldCol(QStringLiteral("数量")), 1, hint);
        EXPECT_EQ(hint, QString::fromUtf8(c.text));
    }
    dropHeld();
}

// The herbal page's own faults stop the save with the fields marked: the header fields the
// parameters ask for, a line without a name, and no herbal warehouse chosen.
TEST_F(SheetSave, HerbalHeaderAndWarehouseAreChecked)
{
    open();
    TDocOrderEntry *e = view->m_entry;
    auto *doses = dynamic_cast<TkivEdit *>(e->edtZyFs);
    ASSERT_NE(doses, nullptr);
    sysParam("75", "1");
    sysParam("77", "1");
    fillSheet();
    for (int row : {1, 2}) { // the lines have what the header would give them
        view->sgCst()->SetValue(QStringLiteral("频次ID"), QStringLiteral("1"), row);
        view->sgCst()->SetValue(QStringLiteral("付数"), QStringLiteral("3"), row);
    }
    QStringList before = sheets();
    save();
    EXPECT_EQ(newSheet(before), QString());
    EXPECT_TRUE(e->btnZyFrequency->QelErrorState());
    EXPECT_EQ(e->btnZyFrequency->toolTip(), QStringLiteral("频次必填！"));
    EXPECT_TRUE(doses->QelErrorState());
    EXPECT_FALSE(e->btnZyUsage->QelErrorState()); // parameter 76 is off
    EXPECT_TRUE(hintText().contains(QStringLiteral("【中药处方】"))) << hintText().toStdString();

    // Filled in, but a line lost its name.
    e->btnZyFrequency->setText(QStringLiteral("每日一次"));
    doses->setText(QStringLiteral("3"));
    view->sgCst()->SetValue(QStringLiteral("名称"), QString(), 2);
    save();
    EXPECT_EQ(newSheet(before), QString());
    QString hint;
    EXPECT_TRUE(
        view->sgCst()->isErrorCell(view->sgCst()->GetFieldCol(QStringLiteral("名称")), 2, hint));
    EXPECT_EQ(hint, QStringLiteral("名称不可为空"));

    // No herbal warehouse: its box is offered and marked.
    view->sgCst()->SetValue(QStringLiteral("名称"), QStringLiteral("黄芪"), 2);
    const QString herbalDwh = view->m_sCstDwhid;
    view->m_sCstDwhid.clear();
    e->btnZyCk->setEnabled(false);
    save();
    EXPECT_EQ(newSheet(before), QString());
    EXPECT_TRUE(e->btnZyCk->isEnabled());
    EXPECT_TRUE(e->btnZyCk->QelErrorState());
    EXPECT_EQ(e->btnZyCk->toolTip(), QStringLiteral(" 仓库不能为空"));

    view->m_sCstDwhid = herbalDwh;
    save();
    EXPECT_NE(newSheet(before), QString()) << hintText().toStdString();
    sysParam("75", "0");
    sysParam("77", "0");
}

// Stopped drugs or items are listed in the shared error dialog and nothing is written.
TEST_F(SheetSave, StoppedItemsAreListedInTheErrorDialog)
{
    open();
    fillSheet();
    fill(view->sgWST(), {"1006|安乃近片|0|0|1|1|3.2||"});
    QString caption, log;
    WhenShown<TfError> dialog([&](TfError *err) {
        caption = err->m_HintList.Text();
        log = err->edtLog->toPlainText();
        err->btExitClick();
    });
    const QStringList before = sheets();
    save();
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_TRUE(caption.contains(QStringLiteral("药品项目停用检查"))) << caption.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("【西药处方】"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("安乃近片"))) << log.toStdString();
    EXPECT_EQ(newSheet(before), QString());
    EXPECT_EQ(ItemRowCount(view->sgWST()), 1);
}

// Each save remembers the doctor's usage per drug or item: a drug the doctor already has
// two rows for starts over with the new one, another doctor's rows stay, entrust texts are
// no drugs.
TEST_F(SheetSave, TheDoctorsUsageIsRemembered)
{
    const QString me = session->m_opterID;
    ASSERT_FALSE(me.isEmpty());
    exec(QStringLiteral("delete from t_ihp_docoptcustom"));
    for (const auto &[id, opter, drug] : {std::tuple{1, "me", 1001}, {2, "me", 1001},
                                          {3, "me", 1002}, {4, "other", 1001},
                                          {5, "other", 1001}})
        exec(QStringLiteral("insert into t_ihp_docoptcustom(id, opterid, drugid, iIhpCli, "
                            "usage) values (") +
             QString::number(id) + u',' +
             (opter == std::string_view("me") ? me : QStringLiteral("99999")) + u',' +
             QString::number(drug) + QStringLiteral(",1,'old')"));
    open();
    fillSheet();
    view->sgWST()->SetValue(QStringLiteral("用法code"), QStringLiteral("01"), 1);
    view->sgWST()->SetValue(QStringLiteral("频次ID"), QStringLiteral("2"), 1);
    const QStringList before = sheets();
    save();
    ASSERT_NE(newSheet(before), QString()) << hintText().toStdString();
    auto rows = [&](const QString &opter, const char *drug) {
        return column(QStringLiteral("select usage from t_ihp_docoptcustom where opterid = ") +
                      opter + QStringLiteral(" and drugid = ") + QLatin1String(drug) +
                      QStringLiteral(" order by id"));
    };
    EXPECT_EQ(rows(me, "1001"), QStringList{QStringLiteral("01")});
    EXPECT_EQ(rows(me, "1002").size(), 2);
    EXPECT_EQ(rows(me, "1101").size(), 1);
    EXPECT_EQ(rows(QStringLiteral("99999"), "1001").size(), 2);
    EXPECT_EQ(firstRow(QStringLiteral("select stType, wayid, frequencyid, iIhpCli from "
                                      "t_ihp_docoptcustom where opterid = ") +
                       me + QStringLiteral(" and drugid = 1001")),
              QStringLiteral("0/01/2/1"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_ihp_docoptcustom where drugid not "
                                    "in (1001, 1002, 1101, 1102)")),
              QStringLiteral("0"));
}

// The sheet's entrust text is written with it and comes back into the box when the sheet is
// opened or copied, the herbal header from its herbal lines; a copy recalculated at the
// question takes today's prices.
TEST_F(SheetSave, EntrustTextAndTodaysPricesForCopies)
{
    sysParam("54", "1");
    open();
    fillSheet();
    TkivButtonedEdit *entrust = view->m_entry->btnEntrust;
    entrust->setText(QStringLiteral("饭后'服用"));
    for (const auto &[field, value] :
         {std::pair{"频次ID", "1"}, {"用法code", "1"}, {"煎法code", "2"}, {"付数", "3"}})
        for (int row : {1, 2})
            view->sgCst()->SetValue(QString::fromUtf8(field), QString::fromUtf8(value), row);
    save();
    const QString sheet = view->m_sAdviceID;
    ASSERT_EQ(view->m_iOpt, 2) << hintText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select memo from T_Ihp_Advice where id = ") + sheet),
              QStringLiteral("饭后'服用"));

    flow(QStringLiteral("88"), 1);
    exec(QStringLiteral("update T_Bas_Commodities_Dict set uprice = 20 where id = 1001"));
    struct Case {
        const char *name;
        int mode;
        int answer;
        const char *price, *amount; // of the amoxicillin line, 2 boxes
    } cases[] = {{"copy at the stored price", 3, IDNO, "2", "4"},
                 {"copy at today's price", 3, IDYES, "20", "40"},
                 {"a change keeps the stored price", 2, IDYES, "2", "4"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        entrust->clear();
        boxAnswer = c.answer;
        ASSERT_TRUE(CalAdvice(view.get(), c.mode, sheet, QString())) << hintText().toStdString();
        EXPECT_EQ(entrust->text(), QStringLiteral("饭后'服用"));
        // The herbal header comes back from the herbal lines, names and codes.
        TDocOrderEntry *e = view->m_entry;
        EXPECT_EQ(e->btnZyFrequency->text() + u'=' + e->btnZyFrequency->QelValue(),
                  QStringLiteral("每日一次=1"));
        EXPECT_EQ(e->btnZyUsage->text(), QStringLiteral("口服"));
        EXPECT_EQ(e->btnZyFriedFrance->text() + u'=' + e->btnZyFriedFrance->QelValue(),
                  QStringLiteral("后下=2"));
        EXPECT_EQ(qobject_cast<QLineEdit *>(e->edtZyFs)->text().toDouble(), 3);
        EXPECT_EQ(view->sgCst()->GetValue(QStringLiteral("煎法"), QString(), 2),
                  QStringLiteral("后下"));
        EXPECT_EQ(view->sgCst()->GetValue(QStringLiteral("付数"), QString(), 2).toDouble(), 3);
        int row = 1;
        while (row < view->sgWST()->GetUseRowCount() &&
               view->sgWST()->GetValue(QStringLiteral("itemid"), QString(), row) != "1001")
            ++row;
        EXPECT_EQ(view->sgWST()->GetValue(QStringLiteral("单价"), QString(), row).toDouble(),
                  QString::fromUtf8(c.price).toDouble());
        EXPECT_EQ(view->sgWST()->GetValue(QStringLiteral("金额"), QString(), row).toDouble(),
                  QString::fromUtf8(c.amount).toDouble());
    }
    // Saved again as opened, the herbal lines keep their doses.
    save();
    EXPECT_EQ(column(QStringLiteral("select distinct count from T_Ihp_Advice_Detail where "
                                    "AdviceType = '0' and adviceid = ") +
                     sheet),
              QStringList{QStringLiteral("3")})
        << hintText().toStdString();
    boxAnswer = IDYES;
    exec(QStringLiteral("update T_Bas_Commodities_Dict set uprice = 18.5 where id = 1001"));
}

// Closing the workstation with unsaved lines asks first: No closes without writing, Yes
// closes only when the save went through.
TEST_F(SheetSave, ClosingAsksAboutUnsavedLines)
{
    struct Case {
        const char *name;
        bool modified;
        int answer;
        bool saveFails;
        bool closed;
        int asked;
        bool written;
    } cases[] = {{"nothing changed", false, IDYES, false, true, 0, false},
                 {"No discards the lines", true, IDNO, false, true, 1, false},
                 {"Yes but the save is refused", true, IDYES, true, false, 1, false},
                 {"Yes saves, then closes", true, IDYES, false, true, 1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        if (c.modified)
            fillSheet();
        if (c.saveFails)
            view->m_DocId.clear();
        boxes.clear();
        boxAnswer = c.answer;
        const QStringList before = sheets();
        EXPECT_EQ(view->close(), c.closed);
        EXPECT_EQ(view->isVisible(), !c.closed);
        EXPECT_EQ(int(boxes.size()), c.asked);
        if (c.asked) {
            EXPECT_TRUE(boxes.value(0).endsWith(QStringLiteral("再退出？")))
                << boxes.value(0).toStdString();
        }
        EXPECT_EQ(!newSheet(before).isEmpty(), c.written) << hintText().toStdString();
        view->OnCloseQuery = nullptr;
        view.reset();
    }
    boxAnswer = IDYES;
}

// A quantity typed as text that is no number stops every save of the sheet on its cell
// before anything is written: the 保存 button with the editor still open, Ctrl+S after it
// was left, and Yes to the question before closing. Typed again as a number, it is saved.
TEST_F(SheetSave, AQuantityThatIsNoNumberStopsTheSave)
{
    open();
    fillSheet();
    TkivInputGrid *g = view->sgWST();
    const int qtyCol = g->GetFieldCol(QStringLiteral("数量"));
    const QString mark = QStringLiteral("第【1】行【数量】的【0x10】不是数字");
    QWidget *memo = cellEditor(view.get(), g, qtyCol, 1);
    ASSERT_NE(memo, nullptr);
    typeText(memo, QStringLiteral("0x10"));
    const QStringList before = sheets();
    save();
    EXPECT_EQ(newSheet(before), QString());
    EXPECT_EQ(hintText(), mark);
    activate(view.get()); // the hint came and went
    auto *editor = qobject_cast<QPlainTextEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("0x10"));

    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    view->ShowHintMessage(QString());
    activate(view.get());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    settle();
    EXPECT_EQ(newSheet(before), QString());
    EXPECT_EQ(hintText(), mark);

    boxAnswer = IDYES;
    EXPECT_FALSE(view->close());
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(newSheet(before), QString());

    activate(view.get());
    editor = qobject_cast<QPlainTextEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    typeText(editor, QStringLiteral("３"));
    save();
    const QString sheet = newSheet(before);
    ASSERT_FALSE(sheet.isEmpty()) << hintText().toStdString();
    const QStringList qt = column(
        QStringLiteral("select qt from T_Ihp_Advice_Detail where itemid = 1001 and adviceid = ") +
        sheet);
    ASSERT_EQ(qt.size(), 1);
    EXPECT_EQ(qt[0].toDouble(), 3);
}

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

// The doctor's road through a stored sheet: written with entrust lines, changed from the
// order list ("修改"), copied whole ("调用处方") and by its ticked lines ("生成新单"), each
// saved and read back; the prescribing doctor picked from the doctors' list; the request of
// an entry line not saved yet. Windows of other modules are the host's doubles.
class DocSheetRoad : public SheetSave
{
protected:
    void SetUp() override
    {
        SheetSave::SetUp();
        if (HasFatalFailure())
            return;
        for (const char *key : {"cbbrrstate", "cbbrrtype", "chkAllPatAdv", "rgnAdvice"})
            session->qelIni()->writeIni(QStringLiteral("IhpDocParam"), QLatin1String(key),
                                        QString());
        auto announce = session->OnSendFormMess;
        session->OnSendFormMess = [this, announce](QObject *s, TQelfmMess &m) {
            if (m.iMessType != 8)
                return announce(s, m);
            m.outPr = static_cast<QObject *>(&host);
            return 1;
        };
        session->onAddFormTab = [](qint64, QObject *) { return 1; };
    }
    void TearDown() override
    {
        view.reset();
        session->onAddFormTab = nullptr;
        sysParam("53", "1");
        SheetSave::TearDown();
    }
    // The workstation with stay 9001 (张三) chosen as the patient search chooses it.
    void openStay()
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
    // "修改" (Ctrl+E) on the order list's row of the sheet.
    void modifyFromList(const QString &sheet)
    {
        listOn(sheet);
        QTest::keyClick(view->sgAdvice, Qt::Key_E, Qt::ControlModifier);
        settle();
        ASSERT_EQ(view->m_iOpt, 2) << hintText().toStdString();
    }
    // An entrust row's text on the western page retyped through its name cell's editor.
    void retypeEntrust(int row, const QString &text)
    {
        TkivInputGrid *wst = view->sgWST();
        ASSERT_EQ(val(wst, "嘱托id", row), QStringLiteral("9"));
        wst->SetCellFocus(wst->GetFieldCol(QStringLiteral("名称")), row);
        wst->EnterEditor(true);
        QApplication::processEvents();
        TkivButtonedEdit *e = wst->ButtonedEdit();
        ASSERT_TRUE(e->isVisible());
        e->selectAll();
        typeText(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        settle();
        ASSERT_EQ(val(wst, "名称", row), text);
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

    RoadHostWindow host;
};

// A sheet with a drug, an entrust line on the western page and a new entrust text twice on
// the other orders' page: the texts get one code each, kept by both lines; "修改" (Ctrl+E)
// brings each line back on its page with its code and the save rewrites the same lines
// under the sheet number's log; "调用处方" and "生成新单" make new sheets whose every line,
// entrust lines too, is new and whose groups are their own.
TEST_F(DocSheetRoad, AStoredSheetIsChangedAndCopiedFromTheOrderList)
{
    openStay();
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
    // The strength and pack size ("规格") is a cell the dictionaries mark for upload.
    EXPECT_EQ(scalar(QStringLiteral("select 规格 from T_Ihp_Advice_Detail where itemid = 1001 "
                                    "and adviceid = ") +
                     sheet),
              QStringLiteral("0.25g*24"));
    const QStringList lineIds =
        column(QStringLiteral("select id from T_Ihp_Advice_Detail where adviceid = ") + sheet +
               QStringLiteral(" order by id"));

    // "修改" with its key: the entrust line of the western page comes back there.
    ASSERT_NO_FATAL_FAILURE(modifyFromList(sheet));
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
        const QStringList ids =
            column(QStringLiteral("select id from T_Ihp_Advice_Detail where adviceid = ") + copy);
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

// An entrust text retyped while modifying a sheet is another text: the line takes that
// text's code, a new code of class 1104 for a text the class lacks, the known code of one it
// has, each time the sheet is changed again from the order list.
TEST_F(DocSheetRoad, AnEntrustTextRetypedOnModifyTakesItsOwnCode)
{
    openStay();
    line(view->sgWST(), 1, QStringLiteral("1001|阿莫西林胶囊|0|0|1|2|18.5|"));
    line(view->sgWST(), 2, QStringLiteral("|饭后服用|9|2|1|||"));
    const QStringList before = sheets();
    save();
    const QString sheet = newSheet(before);
    ASSERT_FALSE(sheet.isEmpty()) << hintText().toStdString();
    const auto codeOf = [this](const char *text) {
        return scalar(QStringLiteral("select code from t_bas_code_detail where classid = 1104 "
                                     "and name = '") +
                      QString::fromUtf8(text) + QStringLiteral("'"));
    };
    const QString meal = codeOf("饭后服用");
    ASSERT_FALSE(meal.isEmpty());
    ASSERT_TRUE(codeOf("睡前服用").isEmpty());
    for (const char *typed : {"睡前服用", "饭后服用"}) {
        SCOPED_TRACE(typed);
        ASSERT_NO_FATAL_FAILURE(modifyFromList(sheet));
        ASSERT_NO_FATAL_FAILURE(retypeEntrust(2, QString::fromUtf8(typed)));
        save();
        const QString code = codeOf(typed);
        ASSERT_FALSE(code.isEmpty()) << "the text joined class 1104";
        EXPECT_EQ(codes(sheet), (QStringList{QStringLiteral("阿莫西林胶囊=1001"),
                                             QString::fromUtf8(typed) + u'=' + code}));
    }
    EXPECT_EQ(codeOf("饭后服用"), meal);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_bas_code_detail where classid = 1104 "
                                    "and name in ('饭后服用', '睡前服用')")),
              QStringLiteral("2"));
}

// Entrust texts that differ only in letter case are one text to the database: typed on two
// lines of one modify they get one code, and a later modify that retypes only the first
// leaves the second line's code. A class that holds a text twice (rows an older save left)
// recodes no line nobody retyped.
TEST_F(DocSheetRoad, EntrustTextsDifferingInCaseShareOneCodeAndUntouchedLinesKeepIt)
{
    openStay();
    line(view->sgWST(), 1, QStringLiteral("1001|阿莫西林胶囊|0|0|1|2|18.5|"));
    line(view->sgWST(), 2, QStringLiteral("|饭后服用|9|2|1|||"));
    line(view->sgWST(), 3, QStringLiteral("|睡前服用|9|2|1|||"));
    const QStringList before = sheets();
    save();
    const QString sheet = newSheet(before);
    ASSERT_FALSE(sheet.isEmpty()) << hintText().toStdString();
    // "修改" from the order list, the named rows' texts retyped, "保存".
    const auto modify = [&](const QList<std::pair<int, QString>> &typed) {
        ASSERT_NO_FATAL_FAILURE(modifyFromList(sheet));
        for (const auto &[row, text] : typed)
            ASSERT_NO_FATAL_FAILURE(retypeEntrust(row, text));
        save();
    };
    const auto classRows = [this] {
        return scalar(QStringLiteral("select count(*) from t_bas_code_detail where classid = "
                                     "1104 and name = 'abc'"));
    };

    ASSERT_NO_FATAL_FAILURE(modify({{2, QStringLiteral("Abc")}, {3, QStringLiteral("abc")}}));
    const QStringList lines = codes(sheet);
    ASSERT_EQ(lines.size(), 3) << hintText().toStdString();
    const QString abc = lines[1].section(u'=', 1);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("阿莫西林胶囊=1001"), QStringLiteral("Abc=") + abc,
                                  QStringLiteral("abc=") + abc}));
    EXPECT_EQ(classRows(), QStringLiteral("1")) << "one text, one code";

    ASSERT_NO_FATAL_FAILURE(modify({{2, QStringLiteral("it's")}}));
    const QString its = scalar(QStringLiteral("select code from t_bas_code_detail where classid "
                                              "= 1104 and name = 'it''s'"));
    EXPECT_EQ(codes(sheet),
              (QStringList{QStringLiteral("阿莫西林胶囊=1001"), QStringLiteral("it's=") + its,
                           QStringLiteral("abc=") + abc}));

    // An older save left the text twice, the other row first by code.
    exec(QStringLiteral("insert into t_bas_code_detail(code, classid, name, type, state, "
                        "orderno) values ('10', 1104, 'ABC', 1, 0, 100)"));
    ASSERT_EQ(classRows(), QStringLiteral("2"));
    ASSERT_EQ(scalar(QStringLiteral("select min(code) from t_bas_code_detail where classid = "
                                    "1104 and name = 'abc'")),
              QStringLiteral("10"));
    ASSERT_NO_FATAL_FAILURE(modify({{2, QStringLiteral("饭后服用")}}));
    EXPECT_EQ(codes(sheet).value(2), QStringLiteral("abc=") + abc);
}

// A sheet stored before entrust lines kept their codes (itemid 0) is copied: every line
// gets a new id and the entrust line its text's code.
TEST_F(DocSheetRoad, AnOldEntrustLineWithoutItsCodeIsCopied)
{
    openStay();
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
    // The insurer's pre-check is on and passes everything.
    TTCPClientEx ex;
    ASSERT_TRUE(loadInsurer(ex));
    FakeConnectorLib fake;
    ASSERT_TRUE(fake.loaded());
    fake.reset();
    fake.script("Connectors=1");
    flow(QStringLiteral("85"), 1);
    openStay();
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
    // The insurer saw the new context.
    const QStringList calls = qel::ansi::decode(QByteArray(fake.calls()))
                                  .split(u'\n', Qt::SkipEmptyParts)
                                  .filter(QStringLiteral("Connectors:6001:"));
    ASSERT_EQ(calls.size(), 1);
    const QJsonObject context = QJsonDocument::fromJson(calls.front().mid(16).toUtf8()).object();
    EXPECT_EQ(context.value(QStringLiteral("docid")).toString(), QStringLiteral("6902"));
    EXPECT_EQ(context.value(QStringLiteral("deptid")).toString(), QStringLiteral("2"));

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

    sysParam("53", "0");
    view.reset();
    openStay();
    EXPECT_FALSE(view->bteDoc->isEnabled());
    EXPECT_EQ(view->m_DocId, session->m_opterID);
    EXPECT_EQ(view->bteDoc->text(), session->m_opterName);
}

// The request button of an entry line: no patient, no request; a line not saved yet takes
// the id its save writes, and the request window gets it.
TEST_F(DocSheetRoad, TheRequestOfAnUnsavedLineNamesTheLineItWillBe)
{
    openStay();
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

} // namespace
