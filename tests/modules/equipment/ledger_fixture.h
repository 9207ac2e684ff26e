#pragma once
// The asset ledger and its dialog on the stand-in server, over the catalogue of eq_fixture.h
// and a register written afresh for every test: asset i has code i, kind (i - 1) % 7 + 1,
// department (i - 1) % 3 + 1 (信息科, 住院处, 内科), keeper 813, 814 or 811 with it, state
// (i - 1) % 5 (空闲, 占用, 故障, 维修, 报废), amount 1000 + i, purchased 2025-03-15 09:00:00.

#include "controls/grids/edits/buttoned_edit.h"
#include "modules/equipment/dev_purch_dialog.h"
#include "modules/equipment/dev_purch_view.h"
#include "tests/modules/equipment/eq_fixture.h"

namespace qeleqtest
{

class LedgerTest : public EqWindowTest
{
protected:
    void SetUp() override
    {
        EqWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        assets(5);
    }
    void TearDown() override
    {
        ledgers.clear();
        EqWindowTest::TearDown();
    }
    void assets(int n)
    {
        exec(QStringLiteral("delete from T_Dev_Detail"));
        static const char *const keepers[] = {"813", "814", "811"};
        QStringList rows;
        for (int i = 1; i <= n; ++i)
            rows << QStringLiteral("(%1, '%1', %2, '1', 'SN%1', '2025-03-15 09:00:00', %3, '%4', "
                                   "'%5', %6)")
                        .arg(i)
                        .arg((i - 1) % 7 + 1)
                        .arg(1000 + i)
                        .arg((i - 1) % 3 + 1)
                        .arg(QLatin1String(keepers[(i - 1) % 3]))
                        .arg((i - 1) % 5);
        for (qsizetype at = 0; at < rows.size(); at += 200)
            exec(QStringLiteral("insert into T_Dev_Detail(id, code, devid, unit, machinecode, "
                                "purchasetime, cprice, deptid, keeperid, state) values ") +
                 rows.mid(at, 200).join(QLatin1Char(',')));
    }
    TfDevPurchView *openLedger()
    {
        ledgers.push_back(std::make_unique<TfDevPurchView>());
        show(ledgers.back().get());
        return ledgers.back().get();
    }
    // Opens the lookup's list with its button and takes the row showing `name`, by keys.
    static void pick(TkivButtonedEdit *edit, const QString &name)
    {
        activate(edit->window());
        edit->setFocus();
        edit->QelButtonClick(true);
        settle();
        ASSERT_TRUE(edit->QelDropVisible()) << edit->objectName().toStdString();
        TkivGridView *g = edit->QelDropDownGrid();
        int row = -1;
        for (int r = 0; r < g->RowCount() && row < 0; ++r)
            for (int c = 0; c < g->ColCount(); ++c)
                if (g->Cells(c, r) == name)
                    row = r;
        ASSERT_GE(row, 0) << name.toStdString() << " is not listed";
        g->setRow(row);
        QTest::keyClick(edit, Qt::Key_Return);
        settle();
    }
    // What the lookup's list offers (the last column of each row under the title row, which
    // the list has hidden or not).
    static QStringList offered(TkivButtonedEdit *edit)
    {
        activate(edit->window());
        edit->setFocus();
        edit->QelButtonClick(true);
        settle();
        QStringList out;
        if (!edit->QelDropVisible())
            return {QStringLiteral("(no list)")};
        TkivGridView *g = edit->QelDropDownGrid();
        for (int r = 1; r < g->RowCount(); ++r)
            out << g->Cells(g->ColCount() - 1, r);
        QTest::keyClick(edit, Qt::Key_Escape);
        settle();
        return out;
    }
    QString asset(const char *field, const QString &where)
    {
        return scalar(QStringLiteral("select %1 from T_Dev_Detail where ").arg(QLatin1String(field)) +
                      where);
    }

    std::vector<std::unique_ptr<TfDevPurchView>> ledgers;
};

} // namespace qeleqtest
