#include "platform/ado/adtg.h"
#include "platform/ado/ado_types.h"
#include "platform/ado/recordset.h"
#include "peers/appserver/recordset_reply.h"
#include "peers/appserver/result_set.h"

#include <gtest/gtest.h>

using qel::appserver::EncodeRecordset;
using qel::appserver::ResultColumn;
using qel::appserver::ResultSet;

// A stored procedure may hand the reply a value of another kind than its column keeps (a
// text in a date column); the reply converts it as a stored value or refuses the result,
// and never writes the wrong storage.
TEST(RecordsetReply, ValuesOfAnotherKindAreConvertedOrRefused)
{
    struct Case {
        int type;
        QVariant value;
        bool ok;
        QString text; // the decoded cell as text when ok
    };
    const Case cases[] = {
        {adDBTimeStamp, QStringLiteral("abc"), false, {}},
        {adDBTimeStamp, QStringLiteral("2024-03-06 08:05:00"), true, {}},
        {adDBTimeStamp, QByteArray("raw"), false, {}},
        {adInteger, QStringLiteral("12"), true, QStringLiteral("12")},
        {adInteger, QStringLiteral("x"), false, {}},
        {adInteger, 3.6, true, QStringLiteral("4")},
        {adVarWChar, qint64(7), true, QStringLiteral("7")},
        {adVarBinary, QStringLiteral("ab"), true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.value.toString().toStdString());
        ResultSet rs;
        ResultColumn col;
        col.name = QStringLiteral("v");
        col.type = c.type;
        col.definedSize = 20;
        rs.columns.push_back(col);
        rs.rows.push_back({c.value});
        QByteArray out;
        QString error;
        ASSERT_EQ(EncodeRecordset(rs, out, &error), c.ok) << error.toStdString();
        if (!c.ok) {
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        TRecordset back;
        QString err;
        ASSERT_TRUE(qel::adtg::Read(out, back, err)) << err.toStdString();
        ASSERT_EQ(back.RecordCount(), 1);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(back.Fields(0)->AsString(), c.text);
        }
    }
}
