// The dictionary dialog's save of a record with child rows, on a fixture dialog over two
// fixture tables: the children are bound through the record's insertid key in the same
// transaction.

#include "controls/grids/edits/line_edits.h"
#include "modules/master/dictionaries/dict_dialog.h"
#include "core/text/text_utils.h"
#include "tests/modules/master/master_fixture.h"
#include "tests/support/demo_server.h"

using namespace qelmastertest;

namespace
{
class TfFixParent : public qel::master::TfDictDialog
{
public:
    TfFixParent()
    {
        setWindowTitle(QStringLiteral("分组"));
        edtName = NewEdit("edtName", QStringLiteral("名称："), 20, QRect(90, 16, 160, 22));
        FormCreate();
    }
    QString TableName() const override { return QStringLiteral("t_fix_parent"); }
    void initControl() override {}
    void initAdd() override { BeginAdd(); }
    bool initModify(const QString &) override { return false; }
    bool CheckFMErr() override { return false; }
    // Each child name becomes one insert that carries the parentId SaveWithChildren hands to the
    // lambda. For example, children {甲, 乙} give two inserts, both with that id as pid, and the
    // test later counts them by m_sOnlyid.
    bool save(const QStringList &children)
    {
        return SaveWithChildren({{QStringLiteral("name"), edtName->text()}},
                                [&children](const QString &parentId) {
                                    QStringList sqls;
                                    for (const QString &c : children)
                                        sqls << QStringLiteral("insert into t_fix_child(pid, "
                                                               "name) values (") +
                                                    parentId + QStringLiteral(", ") +
                                                    SqlQuoted(c) + QLatin1Char(')');
                                    return sqls;
                                });
    }
    TkivLabeledEdit *edtName = nullptr;
};

class DictDialog : public MasterWindowTest
{
protected:
    void SetUp() override
    {
        MasterWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // One server per suite: the tables are made once.
        static bool made = false;
        if (!made)
            made = exec(QStringLiteral("create table t_fix_parent (id integer primary key "
                                       "autoincrement, name nvarchar(20), insertid bigint)")) &&
                   exec(QStringLiteral("create table t_fix_child (pid bigint, name "
                                       "nvarchar(20))"));
        // Both tables are emptied before each test so that the row counts checked afterwards start
        // from zero.
        exec(QStringLiteral("delete from t_fix_parent"));
        exec(QStringLiteral("delete from t_fix_child"));
    }
};
} // namespace

// The first save must store the record and bind its children. The second save has its child insert
// made to fail, so its parent record must roll back with it.
TEST_F(DictDialog, ChildRowsAreBoundToTheNewRecordInOneTransaction)
{
    TfFixParent d;
    ASSERT_TRUE(d.initFm(1, QString(), 0));
    d.edtName->setText(QStringLiteral("一组"));
    ASSERT_TRUE(d.save({QStringLiteral("甲"), QStringLiteral("乙")}));
    EXPECT_FALSE(d.m_sOnlyid.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_fix_child where pid = ") + d.m_sOnlyid),
              QStringLiteral("2"));

    d.edtName->setText(QStringLiteral("二组"));
    {
        // StatementFault makes the matching child insert fail and counts it in hits(). The tables
        // must then still hold only the first save's one parent row and two child rows.
        qeltest::StatementFault fault(*server, QStringLiteral("insert into t_fix_child"));
        EXPECT_FALSE(d.save({QStringLiteral("丙")}));
        EXPECT_EQ(fault.hits(), 1);
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_fix_parent")), QStringLiteral("1"))
        << "a failing child leaves no record";
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_fix_child")), QStringLiteral("2"));
}
