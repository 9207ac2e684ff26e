#pragma once
// The demo database built from the demo files into a temporary file, with the server's
// procedures registered, and one session on it: for checks below the server's protocol.

#include "peers/appserver/demo_loader.h"
#include "peers/appserver/procedures/server_procedures.h"
#include "peers/appserver/sql_engine.h"
#include "tests/peers/appserver/server_fixture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>

struct DemoEngine {
    explicit DemoEngine(const QString &fileName = QStringLiteral("demo.sqlite"))
        : engine(QDir(qeltest::tempDir()).filePath(fileName),
                 qel::appserver::MakeSqlServerDialect(), registry),
          ready((s = engine.openSession(&error)) &&
                qel::appserver::ApplySchemaFolder(*s, DemoDir(), nullptr, &error))
    {
    }

    std::shared_ptr<qel::appserver::ProcedureRegistry> registry = [] {
        auto r = std::make_shared<qel::appserver::ProcedureRegistry>();
        qel::appserver::RegisterServerProcedures(*r);
        return r;
    }();
    qel::appserver::SqlEngine engine;
    std::unique_ptr<qel::appserver::SqlSession> s;
    QString error;
    bool ready = false;

    // The first column of the first row of sql (a failing query fails the test).
    QString scalar(const QString &sql)
    {
        const qel::appserver::SqlOutcome out = s->open(sql);
        EXPECT_TRUE(out.ok) << sql.toStdString() << ": " << out.error.toStdString();
        return out.ok && out.rows && !out.rows->rows.empty() ? out.rows->rows[0][0].toString()
                                                             : QString();
    }
};
