#pragma once
// QelMaster's windows on the stand-in server with the module-window fixture. Frequencies
// are written afresh for every test:
//
//   1 QD 每日一次  2 BID 每日两次  3 TID 每日三次 (all 1 天, 24 hours) in use; 4 ST 立即
//   disabled.

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/status_bar.h"
#include "tests/core/sql/qstring_printer.h"
#include "tests/support/module_fixture.h"

#include <QTest>
#include <memory>
#include <utility>

namespace qelmastertest
{

class MasterWindowTest : public qelinpatienttest::ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        exec(QStringLiteral("delete from T_Sys_Opt_Log"));
        exec(QStringLiteral("delete from T_Bas_Frequency"));
        exec(QString::fromUtf8(
            "insert into T_Bas_Frequency(id, code, name, ChineseName, type, clength, cunit, "
            "ctimes, conversionclength, orderno, pinyin, wb, state) values "
            "(1, 'QD', '每日一次', '', '1', 1, '1', 1, 24, 1, 'MRYC', '', 0), "
            "(2, 'BID', '每日两次', '', '1', 1, '1', 2, 24, 2, 'MRLC', '', 0), "
            "(3, 'TID', '每日三次', '', '1', 1, '1', 3, 24, 3, 'MRSC', '', 0), "
            "(4, 'ST', '立即', '', '2', 1, '1', 1, 24, 4, 'LJ', '', 1)"));
    }
    // The names the grid lists, in order.
    static QStringList listed(TkivInputGrid *sg, const char *field = "name")
    {
        QStringList out;
        for (int r = sg->FixedRows(); r < sg->RowCount(); ++r)
            if (!sg->IsEmptyRow(r))
                out << sg->GetValue(QString::fromUtf8(field), QString(), r);
        return out;
    }
    // SQL sent since the last call that contains the text.
    QStringList takeSent(const QString &containing)
    {
        QStringList out;
        for (const QString &s : std::as_const(sent))
            if (s.contains(containing, Qt::CaseInsensitive))
                out << s;
        sent.clear();
        return out;
    }
    static void ctrlKey(QWidget *w, Qt::Key key)
    {
        QTest::keyClick(w, key, Qt::ControlModifier);
        settle();
    }
    // Another workstation's statement, run once just before this workstation's next
    // transaction reaches the server: the race between a dialog's checks and its write.
    void otherWorkstationFirst(const QString &sql)
    {
        TkivTCPClient *c = client.get();
        auto pending = std::make_shared<bool>(true);
        client->TransSQL = [c, pending, sql, trans = client->TransSQL](const TStringList &sqls,
                                                                       const QString &memo) {
            if (std::exchange(*pending, false))
                c->TCPExecSQL(sql, QString());
            return trans(sqls, memo);
        };
    }
    // The width of the lookup's drop-down column titled title; -99 when none is titled so.
    static int dropDownWidth(TkivButtonedEdit *e, const QString &title)
    {
        TkivGridView *grid = e->QelDropDownGrid();
        for (int c = 0; c < grid->ColCount(); ++c)
            if (grid->Cells(c, 0) == title)
                return grid->ColWidths(c);
        return -99;
    }
};

} // namespace qelmastertest
