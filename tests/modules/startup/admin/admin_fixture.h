#pragma once
// The administration windows' tests run on the module-window fixture of the inpatient tests;
// this adds reading a column of rows back through the client's SQL dialect.
#include "platform/ado/ado_query.h"
#include "tests/support/module_fixture.h"

#include <initializer_list>
#include <memory>

namespace qelstartuptest
{

class AdminWindowTest : public qelinpatienttest::ModuleWindowTest
{
protected:
    // The first column of every row, comma-joined.
    QString column(const QString &sql)
    {
        TADOQuery q;
        EXPECT_TRUE(client->TCPOpenSQL(sql, &q, QString(), false)) << sql.toStdString();
        QStringList values;
        for (q.First(); q.Active() && !q.Eof(); q.Next())
            values << q.Fields(0)->AsString();
        return values.join(QLatin1Char(','));
    }
    void execAll(std::initializer_list<const char *> sqls)
    {
        for (const char *sql : sqls)
            exec(QString::fromUtf8(sql));
    }
};

// One window of a class, opened as the window table opens it and shown as a tab shows it.
template <class Window> class AdminWindowFixture : public AdminWindowTest
{
protected:
    void openWindow()
    {
        view = std::make_unique<Window>();
        ASSERT_TRUE(view->initFm(0, QString(), int(Window::kPrivilegeID)));
        show(view.get());
    }
    void TearDown() override
    {
        view.reset();
        AdminWindowTest::TearDown();
    }
    std::unique_ptr<Window> view;
};

} // namespace qelstartuptest
