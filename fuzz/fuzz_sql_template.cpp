// Template texts come from the database: parse and build arbitrary ones with hostile
// parameter values, evaluate them as conditions and split them as scripts.
#include "core/sql/qel_ado.h"
#include "core/sql/qel_expr.h"
#include "core/sql/res_sql.h"
#include "core/sql/sql_redact.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    TResSql res;
    res.setIsNewResSql(size % 2 == 1);
    res.OnGetXML = [](TResSql *, const QString &name, const QString &param, QString &result) {
        result = QStringLiteral(" $") + name + QLatin1Char('(') + param + QLatin1Char(')');
        return name.size() % 3 - 1;
    };
    res.AddParam(QStringLiteral("a"), QStringLiteral("x' or 1=1 --"), 0);
    res.AddParam(QStringLiteral("b"), QStringLiteral("$a$#a#[str#"), 1);
    res.AddParam(QStringLiteral("c"), QStringLiteral("1,2"), 2);
    res.AddParam(QStringLiteral("d"), QString(), 3);
    // The typed value of "a" never leaves a literal: its quote is doubled wherever it
    // goes, so its raw text can only come from the template itself.
    const bool templateHasIt = text.contains(QStringLiteral("or 1=1"), Qt::CaseInsensitive);
    auto check = [&](const QString &sql) {
        if (!templateHasIt && sql.contains(QStringLiteral("x' or 1=1")))
            __builtin_trap();
    };
    if (res.setValue(text, false, size % 3 == 0)) {
        check(res.getsql());
        check(res.GetPageSql(2, 10));
        check(res.GetPageSqlByCount());
    }
    check(res.ReplaceByParamSeq(text));
    res.GetPageSql(text, 3, 5);
    res.setTable(QStringLiteral("t"), QString(), false);
    res.getInsert(true);
    res.getUpdate(false, true);

    TQelExpr expr;
    expr.OnGetExprValue = [](TQelExpr *, const QString &name) { return name; };
    expr.IsEqualParam(text);
    expr.IfExpr(text);

    QStringList out;
    TQelExpr::SplitMysql(text, out);
    TQelExpr::semicolonSql(text, out);
    TQelADO::SplitGo(text, out);
    RedactSqlSecrets(text);
    return 0;
}
