// The advanced query on a department list against the stand-in server: conditions edited in
// the popup under the condition grid's cells with key events, their description, the
// predicates the list's template receives per parameter, the sort, and the search into the
// caller's grid.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/transport/log_thread.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/shared/baseforms/adv_query.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/timer.h"
#include "tests/support/module_fixture.h"
#include "tests/support/demo_server.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

using namespace qelinpatienttest;

namespace
{
// The caller: a department list with the department columns.
class DeptCaller : public TQelForm
{
public:
    DeptCaller()
    {
        // The grid is created with the form as its parent, loaded before the form itself, and then
        // given the department dictionary's columns. These are the columns that initDict matches
        // the definition's field names against, and the search fills them.
        SG = new TkivInputGrid(this);
        SG->Loaded();
        Loaded();
        SG->OpenDict(GetDataDictSQL(QStringLiteral("T_Bas_Dept"), true));
    }
    // The caller's grid: initDict is given it, and after a search the test reads the found codes
    // from its rows, starting at row 1.
    TkivInputGrid *SG;
};

// The definition: code and name in parameter cond1, order number and service object in
// cond2; code and order number in column group 1; the id (not in use) is skipped.
const char *const kDefinition =
    "字段名:id,条件名:d.id,条件组:cond1;"
    "字段名:code,条件名:d.code,排序名:d.code,条件组:cond1,列组:1,类型:编号;"
    "字段名:name,条件名:d.name,排序名:d.name,条件组:cond1;"
    "字段名:orderno,条件名:d.orderno,条件组:cond2,列组:1,类型:数字;"
    "字段名:soCode,条件名:d.soCode,条件组:cond2;";

// Wraps a condition definition in a department-list template. Each dynamic block adds its
// parameter only when the parameter is set: cond1 and cond2 each follow an "and", and advOrder
// follows "order by". With only cond1 set to X, the query ends in "where d.state = 0 and X".
QString templateOf(const QString &definition)
{
    return QStringLiteral("<sql><title>科室</title><advCondView>") + definition +
           QStringLiteral("</advCondView><value>select d.id, d.code, d.name, d.orderno, d.soCode "
                          "from T_Bas_Dept d where d.state = 0</value>"
                          "<dynamic prepend=\"and\"><param property=\"cond1!=@null\">$cond1$</param>"
                          "</dynamic><dynamic prepend=\"and\"><param property=\"cond2!=@null\">"
                          "$cond2$</param></dynamic><dynamic prepend=\"order by\"><param "
                          "property=\"advOrder!=@null\">$advOrder$</param></dynamic></sql>");
}

class AdvQuery : public ModuleWindowTest
{
protected:
    // Before the view is built, the department rows 5001 (code 11, orderno 20, soCode 2) and 5002
    // (code 13, orderno 5, soCode 4) are stored. The template fAdvDept_sg is stored too, because
    // initDict looks it up by that id.
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // A fatal failure in the base setup leaves no session to write through, so the rest is
        // skipped.
        if (HasFatalFailure())
            return;
        exec(QStringLiteral("delete from T_Bas_Dept where id >= 5000"));
        exec(QStringLiteral("insert into T_Bas_Dept(id, code, name, soCode, orderno) values "
                            "(5001, '11', '外科', '2', 20), (5002, '13', '儿科', '4', 5)"));
        addTemplate(QStringLiteral("fAdvDept_sg"), QString::fromUtf8(kDefinition));
        caller = std::make_unique<DeptCaller>();
        view = std::make_unique<TfQelCondView>();
        // A refused definition stops the test here, before any test body touches the popup.
        ASSERT_TRUE(view->initDict(caller->SG, QStringLiteral("fAdvDept_sg")));
        view->resize(760, 560);
        show(view.get());
    }
    void TearDown() override
    {
        // The view was given caller->SG, so it is destroyed before the caller that owns that grid.
        view.reset();
        caller.reset();
        exec(QStringLiteral("delete from T_Bas_Dept where id >= 5000"));
        // The like pattern removes every template these tests stored, including fAdvSo_sg and the
        // ones added inside tests.
        exec(QStringLiteral("delete from t_sys_app_detail where id like 'fAdv%'"));
        ModuleWindowTest::TearDown();
    }
    void addTemplate(const QString &id, const QString &definition)
    {
        exec(QStringLiteral("delete from t_sys_app_detail where id = '") + id +
             QStringLiteral("'"));
        QString content = templateOf(definition);
        // Doubling single quotes keeps the template's own quotes inside the SQL string literal.
        content.replace(QLatin1Char('\''), QStringLiteral("''"));
        exec(QStringLiteral("insert into t_sys_app_detail(id, code, appCode, name, content, "
                            "orderno) values ('") +
             id + QStringLiteral("', 'sg', 'fAdvDept', 'x', '") + content +
             QStringLiteral("', 1)"));
        // The session reloads its template details, so initDict can see the row that was just
        // inserted.
        ASSERT_TRUE(session->LoadApp_detail());
    }
    int col(const char *field) const { return view->SG->GetFieldCol(QString::fromUtf8(field)); }
    TfQelPupCond *pop() const { return view->m_fQelPupCond; }
    // Opens the popup on a cell; false when it did not open.
    bool open(const char *field, int row)
    {
        // Hiding first means isVisible reports only this PupCond call; a popup left open by an
        // earlier call would otherwise read as opened.
        pop()->hide();
        pop()->PupCond(col(field), row);
        return pop()->isVisible();
    }
    void typeInto(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        typeText(edit, text);
    }
    // Selects an item by its text. A missing item fails the test from inside this helper and
    // leaves the combo as it was.
    static void choose(QComboBox *box, const QString &text)
    {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
    }
    QString param(const char *name) const
    {
        // Rebuilds the parameter list from the popup's used rows and sort orders. It returns the
        // SQL of the parameter with this name, or an empty string when that parameter was not
        // produced.
        for (const auto &[n, sql] :
             pop()->Conditions().Params(pop()->UsedRows(), pop()->m_orders))
            if (n == QLatin1String(name))
                return sql;
        return QString();
    }
    QString description() const { return view->redtSql->toPlainText(); }
    // The grid gets focus before the click on the cell's centre, so the click starts an editor in
    // that cell. The test then types into the grid's focus widget.
    void clickCell(int c, int r)
    {
        view->SG->setFocus();
        QTest::mouseClick(view->SG->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->SG->CellRect(c, r).center());
    }

    // Declared before view, so even the default destruction order would destroy the view first.
    std::unique_ptr<DeptCaller> caller;
    std::unique_ptr<TfQelCondView> view;
};
} // namespace

TEST_F(AdvQuery, PopupConditionsBecomeTheTemplatesPredicates)
{
    EXPECT_EQ(pop()->Conditions().Seq().size(), 4) << "the id is not in use";

    // Two rows of the code column: alternatives in parentheses.
    ASSERT_TRUE(open("code", 1));
    // The operator is chosen before the value is typed, so the description already carries it when
    // the value arrives.
    choose(pop()->cbbOperator, QStringLiteral("左包含"));
    typeInto(pop()->edtValue, QStringLiteral("1"));
    EXPECT_EQ(description(), QStringLiteral("【科室编码】 左包含 '1'"));
    ASSERT_TRUE(open("code", 2));
    typeInto(pop()->edtValue, QStringLiteral("3"));
    // Two rows of one column become alternatives joined by "or" inside parentheses. Row 2 kept the
    // default operator, which gives '%3%'.
    EXPECT_EQ(param("cond1"), QStringLiteral("(d.code like '%1'  or d.code like '%3%' )"));
    EXPECT_EQ(description(), QStringLiteral("【科室编码】 左包含 '1'\n或者 【科室编码】 包含 '3'"));

    // A range on the name: the same parameter, joined by and.
    ASSERT_TRUE(open("name", 1));
    // From and To make a range on the name. It lands in the same cond1 parameter because the name
    // also belongs to condition group cond1.
    typeInto(pop()->edtFrom, QStringLiteral("儿"));
    typeInto(pop()->edtTo, QStringLiteral("外科"));
    EXPECT_EQ(param("cond1"), QStringLiteral("(d.code like '%1'  or d.code like '%3%' ) and "
                                             "( d.name >= '儿' and d.name  <= '外科')"));
    // Typing an operator value clears the range.
    typeInto(pop()->edtValue, QStringLiteral("科"));
    // From is cleared once a value is typed into the operator field, so a row holds either a range
    // or an operator value.
    EXPECT_TRUE(pop()->edtFrom->text().isEmpty());
    EXPECT_TRUE(description().endsWith(QStringLiteral("并且 【科室名称】 包含 '科'")))
        << description().toStdString();
    // The value is emptied with select-all and Delete before the range is typed back in, so the
    // search below filters by the range again.
    ASSERT_TRUE(open("name", 1));
    pop()->edtValue->selectAll();
    QTest::keyClick(pop()->edtValue, Qt::Key_Delete);
    typeInto(pop()->edtFrom, QStringLiteral("儿"));
    typeInto(pop()->edtTo, QStringLiteral("外科"));

    // The order number compared with the code column's own expression; the service object
    // from a list of values: the second parameter.
    ASSERT_TRUE(open("orderno", 1));
    // The code column is the only other column in column group 1, so it is the only choice; the
    // name column has no column group.
    EXPECT_EQ(pop()->cbbColumn->count(), 1) << "only the code shares the column group";
    // A column comparison takes the other column's condition expression, giving "d.orderno >
    // d.code".
    choose(pop()->cbbColOperator, QStringLiteral("大于"));
    choose(pop()->cbbColumn, QStringLiteral("科室编码"));
    ASSERT_TRUE(open("soCode", 1));
    QTableWidget *values = pop()->sgValues;
    // Rows 0 and 1 of the value list are filled through the cell editor that F2 opens in column 1.
    // Return commits each edit.
    for (int r : {0, 1}) {
        values->setFocus();
        values->setCurrentCell(r, 1);
        QTest::keyClick(values, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(values->focusWidget());
        ASSERT_NE(editor, nullptr) << "the value cell opens an editor";
        typeText(editor, r == 0 ? QStringLiteral("2") : QStringLiteral("4"));
        QTest::keyClick(editor, Qt::Key_Return);
        settle(); // the table commits an edit from its event queue
    }
    EXPECT_EQ(param("cond2").toStdString(),
              std::string("d.orderno > d.code and d.socode in('2','4' )"))
        << "the template text is read lower-cased";

    // Sort directions.
    choose(view->OrderBox(0), QStringLiteral("升序"));
    // The order boxes follow the definition's sort names in order: box 0 is the code and box 1 is
    // the name.
    choose(view->OrderBox(1), QStringLiteral("降序"));
    EXPECT_EQ(param("advOrder"), QStringLiteral("d.code asc , d.name desc "));
    EXPECT_TRUE(description().endsWith(QStringLiteral("\n\n排序: 【科室编码】升序, 【科室名称】降序")))
        << description().toStdString();

    // The search runs the template into the caller's grid: codes ending in 1 or holding 3,
    // named from 儿 to 外科, order number above the code, service object 2 or 4.
    sent.clear();
    // Clearing sent before the click makes the count below cover only the search.
    QTest::mouseClick(view->btnSearch, Qt::LeftButton);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].contains(QStringLiteral("order by d.code asc , d.name desc")))
        << sent[0].toStdString();
    EXPECT_TRUE(view->m_isOK);
    // Row 0 is skipped, and empty rows are left out.
    QStringList codes;
    for (int r = 1; r < caller->SG->RowCount(); ++r)
        if (!caller->SG->IsEmptyRow(r))
            codes << caller->SG->GetValue(QStringLiteral("code"), QString(), r);
    // Both departments pass the code, name and service-object tests. 5002 fails "d.orderno >
    // d.code" (5 against 13) while 5001 passes (20 against 11), so only code 11 remains.
    EXPECT_EQ(codes, QStringList{QStringLiteral("11")});
}

TEST_F(AdvQuery, RowsFollowEachOtherAndTypedSeparatorsAreIgnored)
{
    // Rows fill in order. Row 2 is refused while no column has a condition in row 1.
    EXPECT_FALSE(open("code", 2)) << "row 2 waits for row 1";
    ASSERT_TRUE(open("code", 1));
    typeInto(pop()->edtValue, QStringLiteral("a,b'c"));
    // A comma and a single quote typed into the popup's value are dropped as they are typed.
    EXPECT_EQ(pop()->edtValue->text(), QStringLiteral("abc"));
    // Row 2 opens for the name because row 1 is used by the code column, even though the name has
    // no row 1 of its own.
    EXPECT_TRUE(open("name", 2));
    EXPECT_FALSE(open("name", 3)) << "row 3 while row 2 is empty";
    // The id's condition is not among the usable ones, so its cells open nothing.
    EXPECT_FALSE(open("id", 1)) << "no condition on the column";

    // Text typed into a cell, with a comma and quotes: quoted literals, the pattern's
    // wildcards left to the user.
    clickCell(col("name"), 2);
    // Text typed directly into a cell keeps its comma, quotes and percent sign, unlike the popup's
    // value field.
    typeText(view->SG->focusWidget(), QStringLiteral("%科,' or '1'='1"));
    QTest::keyClick(view->SG->focusWidget(), Qt::Key_Return);
    EXPECT_EQ(view->SG->GetValue(QStringLiteral("name"), QString(), 2),
              QStringLiteral("%科,' or '1'='1"));
    // Conditions on different columns are joined by "and". The quotes from the cell are doubled
    // inside the literal, and the typed % stays as a wildcard beside the pattern's own, giving
    // '%%科...%'.
    EXPECT_EQ(param("cond1").toStdString(),
              std::string("d.code like '%abc%'  and d.name like '%%科,'' or ''1''=''1%' "));

    // Reset empties the used rows, the parameters, the description and the grid's cells together.
    QTest::mouseClick(view->btnReset, Qt::LeftButton);
    EXPECT_EQ(pop()->UsedRows(), 0);
    EXPECT_TRUE(param("cond1").isEmpty());
    EXPECT_TRUE(description().isEmpty());
    EXPECT_TRUE(view->SG->GetValue(QStringLiteral("code"), QString(), 1).isEmpty());
}

TEST_F(AdvQuery, DefinitionsWithoutAUsableConditionRefuse)
{
    struct Case {
        const char *name;
        QString definition;
    } cases[] = {
        {"only a column not in use", QStringLiteral("字段名:id,条件名:d.id,条件组:cond1;")},
        {"a field the list lacks", QStringLiteral("字段名:nosuch,条件名:x,条件组:cond1;")},
        {"empty", QString()},
    };
    // Each case overwrites the same template id and builds a new view, so every refusal comes from
    // that case's definition alone.
    for (const Case &c : cases) {
        addTemplate(QStringLiteral("fAdvNone_sg"), c.definition);
        TfQelCondView none;
        EXPECT_FALSE(none.initDict(caller->SG, QStringLiteral("fAdvNone_sg"))) << c.name;
    }
    TfQelCondView noTemplate;
    EXPECT_FALSE(noTemplate.initDict(caller->SG, QStringLiteral("fAdvMissing_sg")));
    // The refusals leave errors in the session, and these are cleared here.
    sessionErrors.clear();

    // More than 100 usable conditions: the rest is ignored with one log line.
    QString many;
    // 101 records use one field with distinct group names c0 to c100, so each one counts as a
    // separate usable condition.
    for (int i = 0; i < 101; ++i)
        many += QStringLiteral("字段名:code,条件名:d.code,条件组:c%1;").arg(i);
    // Pending system-error log lines are drained first, so the count below sees only what this
    // read logs.
    TLogThread::Instance().TakePending(ltSysError);
    TQelAdvConditions cond;
    // The lookup reports every field as present, with one caption and input type 1, so no record
    // is dropped for a missing field.
    ASSERT_TRUE(cond.ReadDefinition(many, [](const QString &) {
        return std::optional<TQelAdvConditions::FieldInfo>({true, QStringLiteral("编码"), 1});
    }));
    EXPECT_EQ(cond.Seq().size(), 100);
    EXPECT_EQ(TLogThread::Instance().TakePending(ltSysError).size(), 1);
}

TEST_F(AdvQuery, DateKindsAndPresetsReachTheDescriptionAndTheTemplate)
{
    addTemplate(QStringLiteral("fAdvDates_sg"),
                QStringLiteral("字段名:code,条件名:d.code,条件组:cond1,固定时间:入院日期_出院日期;"
                               "字段名:name,条件名:d.name,条件组:cond1,固定时间:结算日期;"));
    // The clock is fixed at 2026-03-18 10:30, so the preset ranges below have known bounds.
    SetNowSource([] { return QDateTime(QDate(2026, 3, 18), QTime(10, 30)); });
    TfQelCondView dates;
    ASSERT_TRUE(dates.initDict(caller->SG, QStringLiteral("fAdvDates_sg")));
    show(&dates);
    // The code's record names two kinds joined by an underscore. The name's single kind does not
    // add a third.
    EXPECT_EQ(dates.cbbType->count(), 2) << "the first record naming kinds gives them";
    EXPECT_TRUE(dates.cbbType->isVisible());
    // No record has a sort name, so the sort grid's container stays hidden.
    EXPECT_FALSE(dates.gOrder->parentWidget()->isVisible()) << "nothing to sort by";

    dates.dr1->setFocus();
    dates.dr1->setCurrentIndex(dates.dr1->findText(QStringLiteral("近一周")));
    // setCurrentIndex does not emit activated, so the signal is sent by hand to apply the preset.
    // The range runs from 03-12 00:00:00 to 03-18 23:59:59: six days before today at the start of
    // the day, through the end of today.
    emit dates.dr1->activated(dates.dr1->currentIndex());
    EXPECT_EQ(dates.redtSql->toPlainText(),
              QStringLiteral("【入院日期】 从 '2026-03-12 00:00:00' 到 '2026-03-18 23:59:59'"));
    // Picking the second kind renames the description's field to that kind.
    dates.cbbType->setCurrentIndex(1);
    EXPECT_TRUE(dates.redtSql->toPlainText().startsWith(QStringLiteral("【出院日期】")));
    // A date typed by hand clears the preset.
    dates.dtpStart->setFocus();
    // Changing the start date by key resets the preset combo to index 0.
    QTest::keyClick(dates.dtpStart, Qt::Key_Up);
    EXPECT_EQ(dates.dr1->currentIndex(), 0);
    SetNowSource(nullptr);

    // The kind and the range reach the template as quoted parameters.
    TResSql *res = session->qelResSql();
    // The hook runs during Search, before the query is sent. Its parameter reaches the server
    // beside the view's own, as the check on "caller" shows.
    dates.FOnResBefore = [&](TfQelCondView *) {
        res->AddParam(QStringLiteral("caller"), QStringLiteral("1"), qelStrQuoted);
    };
    sent.clear();
    EXPECT_TRUE(dates.Search());
    // The kind currently chosen in cbbType and the end of the range are both passed as template
    // parameters.
    EXPECT_EQ(res->GetParamValue(QStringLiteral("advType")), QStringLiteral("出院日期"));
    EXPECT_EQ(res->GetParamValue(QStringLiteral("adveDate")),
              QStringLiteral("2026-03-18 23:59:59"));
    EXPECT_EQ(res->GetParamValue(QStringLiteral("caller")), QStringLiteral("1"));
}

TEST_F(AdvQuery, DemoStayListDefinesEveryKind)
{
    DeptCaller stays;
    // The same caller class is reused, but its grid is given the stay list's dictionary, so the
    // definition's fields match the stay columns.
    stays.SG->OpenDict(GetDataDictSQL(QStringLiteral("fIhpStayAdv"), true));
    TfQelCondView demo;
    ASSERT_TRUE(demo.initDict(stays.SG, QStringLiteral("fIhpStayAdv_sg")));
    QList<TInputType> kinds;
    for (const TQelAdvCondInfo &c : demo.m_fQelPupCond->Conditions().Seq())
        kinds << c.it;
    // The kinds come in definition order, one per usable condition.
    EXPECT_EQ(kinds, (QList<TInputType>{itCode, itString, itFloat, itFloat, itDateTime, itSearch}));
    EXPECT_EQ(demo.cbbType->count(), 2);
    EXPECT_EQ(demo.gOrder->rowCount(), 3) << "the sort expressions of the definition";
    // The search sorts as the sort grid says, by admission date when nothing is chosen.
    demo.SetDateTime(QDateTime(QDate(2026, 12, 31), QTime(23, 59)),
                     QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    sent.clear();
    EXPECT_TRUE(demo.Search());
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_TRUE(sent.last().contains(QStringLiteral("order by i.indate")))
        << sent.last().toStdString();
    // Choosing descending on sort row 1 replaces the default sort with that row's expression.
    choose(demo.OrderBox(1), QStringLiteral("降序"));
    sent.clear();
    EXPECT_TRUE(demo.Search());
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_TRUE(sent.last().contains(QStringLiteral("order by p.name desc")))
        << sent.last().toStdString();
}

// Every demo list that offers the advanced query takes its sort ("advOrder").
TEST_F(AdvQuery, DemoListsWithAnAdvancedQueryTakeItsSort)
{
    TADOQuery q;
    // Lists every stored template that has an advanced-condition view but no $advOrder$
    // placeholder, in id order.
    ASSERT_TRUE(client->TCPOpenSQL(QStringLiteral("select id from t_sys_app_detail where content "
                                                  "like '%<advCondView>%' and content not like "
                                                  "'%$advOrder$%' order by id"),
                                   &q, QString(), false));
    QStringList without;
    for (q.First(); !q.Eof(); q.Next())
        without << q.Fields(0)->AsString();
    // The ids are joined into one string, so a failure names each offending template.
    EXPECT_EQ(without.join(u','), QString());
}

TEST(AdvConditions, EncodedConditionsOfEveryKindAsPredicates)
{
    TQelAdvConditions cond;
    // The lookup gives each field a caption equal to its upper-cased name and a type equal to its
    // letter's position: a is 1, b is 2, c is 3. Fields a and b share column group g, and c has
    // none.
    ASSERT_TRUE(cond.ReadDefinition(
        QStringLiteral("字段名:a,条件名:t.a,列组:g;字段名:b,条件名:t.b,列组:g;字段名:c,条件名:t.c;"),
        [](const QString &field) {
            return std::optional<TQelAdvConditions::FieldInfo>(
                {true, field.toUpper(), int(field.at(0).unicode() - 'a' + 1)});
        }));
    const TQelAdvCondInfo &a = cond.Seq()[0];
    const TQelAdvCondInfo &c = cond.Seq()[2];
    struct Case {
        const TQelAdvCondInfo *on;
        const char *code;
        const char *predicate;
    } cases[] = {
        {&a, "1,大于等于,5", "t.a >= '5'"},
        {&a, "1,包含,x_y%", "t.a like '%x_y%%' "},
        {&a, "1,左包含,o'k", "t.a like '%o''k' "},
        {&a, "1,没有的,5", ""},
        {&a, "2,1,9", "( t.a >= '1' and t.a  <= '9')"},
        {&a, "3,小于,B", "t.a < t.b"},
        {&c, "3,小于,B", ""}, // no column group
        {&a, "3,小于,Z", ""}, // no such column
        {&a, "4,'x','y''z'", "t.a in('x','y''z' )"},
        {&a, "5,a,b'c", "t.a like '%a,b''c%' "},
        {&a, "6,k,1'", "t.a='k,1'''"},
        {&a, "7,x", ""},
    };
    for (const Case &k : cases)
        EXPECT_EQ(cond.Predicate(*k.on, QString::fromUtf8(k.code)).toStdString(),
                  std::string(k.predicate))
            << k.code;
}

TEST_F(AdvQuery, DropDownConditionsTakeThePickedRowsKey)
{
    // Stores the choice-list template fAdvSo_sg. Its title carries the drop-down width, the hidden
    // column count and the column layout. Its query lists codes and names, filtered by #condition#
    // inside a like pattern.
    exec(QStringLiteral("delete from t_sys_app_detail where id = 'fAdvSo_sg'"));
    exec(QStringLiteral(
        "insert into t_sys_app_detail(id, code, appCode, name, content, orderno) values "
        "('fAdvSo_sg', 'sg', 'fAdvSo', 'x', '<sql><title>gWidth:240,HideCol:1|F:code;F:name,"
        "W:100</title><value>select code, name from "
        "T_Bas_code_detail where classid = 6</value><dynamic prepend=\"and\"><param "
        "property=\"condition!=@null\">name like ''%#condition#%''</param></dynamic></sql>', 1)"));
    // soCode is a drop-down condition that uses that template, showing name and keeping code. name
    // is a drop-down condition with no template.
    addTemplate(QStringLiteral("fAdvDrop_sg"),
                QStringLiteral("字段名:soCode,条件名:d.soCode,条件组:cond2,类型:下拉,"
                               "场景ID:fAdvSo_sg,显示名:name,关键字段:code;"
                               "字段名:name,条件名:d.name,条件组:cond1,类型:下拉;"));
    // With manual timers, the drop-down's delayed lookup runs only when FireAll is called, so the
    // list is filled at a known point.
    TimerControl::SetManual(true);
    TfQelCondView drop;
    ASSERT_TRUE(drop.initDict(caller->SG, QStringLiteral("fAdvDrop_sg")));
    show(&drop);
    // Clicks row 1 of the column, checks that the editor is the grid's buttoned edit, types the
    // text, and fires the pending timers so the list is filled for that text.
    auto typeIntoCell = [&](const char *field, const QString &text) {
        drop.SG->setFocus();
        const int c = drop.SG->GetFieldCol(QString::fromUtf8(field));
        QTest::mouseClick(drop.SG->viewport(), Qt::LeftButton, Qt::NoModifier,
                          drop.SG->CellRect(c, 1).center());
        QWidget *editor = QApplication::focusWidget();
        EXPECT_EQ(editor, drop.SG->ButtonedEdit()) << field;
        typeText(editor, text);
        TimerControl::FireAll();
        return editor;
    };

    QWidget *editor = typeIntoCell("soCode", QStringLiteral("住"));
    TkivButtonedEdit *lookup = drop.SG->ButtonedEdit();
    EXPECT_TRUE(lookup->QelDropVisible());
    // The scene's title shapes the list: the code column hidden, the width its own; the
    // form's companion keeps it under the cell's name.
    EXPECT_EQ(lookup->QelHideColCount, 1);
    EXPECT_EQ(lookup->QelDropDownWidth, 240);
    EXPECT_EQ(lookup->QelDropDownGrid()->Cells(0, 0), QStringLiteral("name"));
    // The form's parameter map keeps the template's title under a key built from "sgDown_", the
    // cell's column and row 1.
    EXPECT_EQ(
        drop.QelFormEx1->QelParamMap()
            .getValue(
                QStringLiteral("sgDown_%1_1").arg(drop.SG->GetFieldCol(QStringLiteral("soCode"))))
            .toLower(),
        QStringLiteral("gwidth:240,hidecol:1|f:code;f:name,w:100"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Return takes the list's top row. The cell shows its name, while the condition below uses its
    // key, 2.
    EXPECT_EQ(drop.SG->GetValue(QStringLiteral("soCode"), QString(), 1), QStringLiteral("住院"));
    TResSql res;
    drop.m_fQelPupCond->SetSqlParamSeq(res);
    EXPECT_EQ(res.GetParamValue(QStringLiteral("cond2")), QStringLiteral("d.socode='2'"));
    // The description shows the picked name without quotes, unlike the typed values elsewhere.
    EXPECT_EQ(drop.redtSql->toPlainText(), QStringLiteral("【服务对象】 等于 住院"));

    // Without a template of its choices the condition explains itself.
    typeIntoCell("name", QStringLiteral("x"));
    EXPECT_EQ(hintText(), QStringLiteral("找不到 科室名称 的应用场景"));
    TimerControl::SetManual(false);
}

TEST_F(AdvQuery, DateConditionsArePickedAndEscKeepsThePopup)
{
    addTemplate(QStringLiteral("fAdvDay_sg"),
                QStringLiteral("字段名:code,条件名:d.code,条件组:cond1;"
                               "字段名:orderno,条件名:d.created,条件组:cond1,类型:日期;"));
    TfQelCondView days;
    ASSERT_TRUE(days.initDict(caller->SG, QStringLiteral("fAdvDay_sg")));
    show(&days);
    TfQelPupCond *p = days.m_fQelPupCond;
    // The clock is fixed at 2026-05-06 08:00, so the picker starts from a known value.
    SetNowSource([] { return QDateTime(QDate(2026, 5, 6), QTime(8, 0)); });
    p->PupCond(days.SG->GetFieldCol(QStringLiteral("orderno")), 1);
    ASSERT_TRUE(p->isVisible());
    // A date condition offers only these four comparisons and disables the value list.
    EXPECT_FALSE(p->sgValues->isEnabled()) << "no value list for dates";
    QStringList offered;
    for (int i = 0; i < p->cbbOperator->count(); ++i)
        offered << p->cbbOperator->itemText(i);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("大于等于"), QStringLiteral("大于"),
                                    QStringLiteral("小于"), QStringLiteral("小于等于")}));

    // Entering the value edit brings the picker over it; what it picks is the value.
    activate(p);
    p->edtValue->setFocus();
    settle();
    SetNowSource(nullptr);
    ASSERT_TRUE(p->dtpPicker->isVisible());
    EXPECT_EQ(p->dtpPicker->geometry(), p->edtValue->geometry());
    QTest::keyClick(p->dtpPicker, Qt::Key_Up); // the year goes up
    // The picked value is written into the edit as yyyy-MM-dd HH:mm:ss.
    EXPECT_EQ(p->edtValue->text(), QStringLiteral("2027-05-06 08:00:00"));
    QTest::keyClick(p, Qt::Key_Escape);
    EXPECT_TRUE(p->isVisible()) << "Esc does not close the popup";
    // Activating the view hides the popup even though Esc did not.
    activate(&days);
    EXPECT_FALSE(p->isVisible()) << "another window taking over hides it";
    // The expected text puts the orderno column's display name from the dictionary in place of the
    // placeholder, so the check does not depend on that caption.
    EXPECT_EQ(days.Description(),
              QStringLiteral("【订单】 大于等于 '2027-05-06 08:00:00'").replace(
                  QStringLiteral("订单"), days.SG->GetDict(QStringLiteral("orderno"),
                                                           QStringLiteral("f_DisplayName"))));
}
