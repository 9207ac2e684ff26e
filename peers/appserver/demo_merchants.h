#pragma once
// The payment peer's demo merchants (the folder `qelpaypeer --init-demo` made) written into
// the demo database as the merchants of flow parameters 103 (WeChat Pay) and 104 (Alipay),
// packed as the scan-code payment dialog reads them. Key files are named inside that
// folder; the client finds them through "[Payment] MerchantKeyFolder". The API key goes
// into the database only, never into a log line.

#include <QString>
#include <QStringList>

namespace qel::appserver
{

class SqlSession;

// The two updates; empty with the reason when the folder's merchants file or a key file is
// missing or unreadable.
QStringList DemoMerchantStatements(const QString &peerFolder, QString *error);

// Runs them in one transaction through the dialect, as a client's update would run.
bool ApplyDemoMerchants(SqlSession &session, const QString &peerFolder, QString *error);

} // namespace qel::appserver
