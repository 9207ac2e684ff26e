// The past history against the stand-in server: soft deletes and in-place updates in one
// transaction, tabs never opened left alone, the diagnosis checks, copies of an earlier
// stay's allergies, and a failed insert that changes nothing.

#include "modules/inpatient/orders/print/past_history_view.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "platform/vcl/timer.h"
#include "tests/support/module_fixture.h"
#include "tests/support/demo_server.h"

#include <QTabWidget>

using namespace qelinpatienttest;

namespace
{

// Checks the past-history window TfPatientRecord for stay 9001. The fixture deletes that stay's
// allergy, diagnosis and other-field rows before and after each test, and leaves other stays' demo
// rows alone. allergy() inserts an active allergy (state 0) and returns its new id. open() loads
// the window, sets its patient keys and pins Now, so the ModTime a save writes can be compared
// exactly. The tests edit the grids, save through Ctrl+S or SaveRecords and read the tables back.
class PatientRecordTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        clear();
    }
    void TearDown() override
    {
        clear();
        ModuleWindowTest::TearDown();
    }
    void clear()
    {
        // Only rows of stay 9001 go; the earlier stay 9006 that the copy test reads keeps its
        // allergy.
        for (const char *table : {"T_His_allergy_record", "T_His_diagnosis", "T_Cli_OtherFields"})
            exec(QStringLiteral("delete from %1 where inid = 9001").arg(QLatin1String(table)));
    }
    QString allergy(const QString &name)
    {
        exec(QStringLiteral("insert into T_His_allergy_record(PatientID, inid, sflag, allergy, "
                            "symptomName, symptomtime, allergyname, allergydrugname, state, "
                            "ModTime) values (7001, 9001, 2, '药物过敏', '皮疹', "
                            "'2026-12-08 10:00:00', '%1', '%1药', 0, '2026-12-08 10:00:00')")
                 .arg(name));
        // The largest id is the row just inserted, since the tests insert one allergy at a time.
        return scalar(QStringLiteral("select max(id) from T_His_allergy_record"));
    }
    std::unique_ptr<TfPatientRecord> open()
    {
        auto d = std::make_unique<TfPatientRecord>();
        EXPECT_TRUE(d->initFm(1, QStringLiteral("9001"), 0));
        d->m_sflag = QStringLiteral("2");
        d->m_PatientID = QStringLiteral("7001");
        d->m_Inid = QStringLiteral("9001");
        // Every save in these tests stamps ModTime as 2026-12-14 09:30:00.
        d->Now = [] { return QDateTime(QDate(2026, 12, 14), QTime(9, 30, 0)); };
        show(d.get());
        return d;
    }
    static int rowOf(TkivInputGrid *grid, const QString &field, const QString &value)
    {
        // The search starts below the fixed rows, so a header cell never matches.
        return grid->FindRow(field, value, grid->FixedRows());
    }
    QString count(const char *table, const QString &where)
    {
        // The condition is pasted into the SQL as written; callers pass constant text.
        return scalar(QStringLiteral("select count(*) from %1 where %2")
                          .arg(QLatin1String(table), where));
    }
};

} // namespace

TEST_F(PatientRecordTest, RemovedAllergyIsMarkedAndTheOthersUpdatedInPlace)
{
    const QString kept = allergy(QStringLiteral("青霉素"));
    const QString removed = allergy(QStringLiteral("头孢"));
    exec(QStringLiteral("insert into T_His_diagnosis(PatientID, inid, sflag, xdiagname, Name, "
                        "diagtime, seqno, state, ModTime) values (7001, 9001, 2, '肺炎', '肺炎', "
                        "'2026-12-08', 10, 0, '2026-12-08 10:00:00')"));
    auto d = open();
    // Two records and the entry row.
    ASSERT_EQ(d->SGAllergy->GetUseRowCount() - d->SGAllergy->FixedRows(), 3);
    EXPECT_TRUE(d->SGAllergy->IsEmptyRow(d->SGAllergy->GetUseRowCount() - 1));
    // RemoveRow only marks the row in the grid. The save then sets the record's state to 1 instead
    // of deleting it, so the count below stays 2.
    d->RemoveRow(d->SGAllergy, rowOf(d->SGAllergy, QStringLiteral("ID"), removed));
    d->SGAllergy->SetValue(QStringLiteral("allergyname"), QStringLiteral("青霉素G"),
                           rowOf(d->SGAllergy, QStringLiteral("ID"), kept));
    QTest::keyClick(d.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(d->m_isOK);
    EXPECT_EQ(scalar(QStringLiteral("select state from T_His_allergy_record where id = ") + removed),
              QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select allergyname from T_His_allergy_record where id = ") +
                     kept),
              QStringLiteral("青霉素G"));
    // left(19) drops fractional seconds from the stored time.
    EXPECT_EQ(scalar(QStringLiteral("select ModTime from T_His_allergy_record where id = ") + kept)
                  .left(19),
              QStringLiteral("2026-12-14 09:30:00"));
    EXPECT_EQ(count("T_His_allergy_record", QStringLiteral("inid = 9001")), QStringLiteral("2"));
    // The diagnosis tab was never opened: its record is as it was.
    EXPECT_EQ(scalar(QStringLiteral("select state from T_His_diagnosis where inid = 9001")),
              QStringLiteral("0"));
    // A tab that was never opened is not written at all, so even its ModTime keeps the inserted
    // value.
    EXPECT_EQ(scalar(QStringLiteral("select ModTime from T_His_diagnosis where inid = 9001"))
                  .left(19),
              QStringLiteral("2026-12-08 10:00:00"));
}

TEST_F(PatientRecordTest, DiagnosisNeedsExactlyOneKind)
{
    struct Case {
        // west fills xdiagname and chinese fills zdiagname. Setting both is refused, and so is
        // setting neither.
        const char *west, *chinese, *refusal;
    } cases[] = {
        {"肺炎", "风温", "西医诊断与中医诊断不能同时设置！"},
        {"", "", "西医诊断与中医诊断至少设置一个诊断！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refusal);
        auto d = open();
        // The tab is opened first so its grid takes part in the save.
        d->pcMain->setCurrentIndex(TfPatientRecord::tabDiagnosis);
        const int row = d->SGDiag->FixedRows();
        d->SGDiag->SetValue(QStringLiteral("xdiagname"), QString::fromUtf8(c.west), row);
        d->SGDiag->SetValue(QStringLiteral("zdiagname"), QString::fromUtf8(c.chinese), row);
        d->SGDiag->SetValue(QStringLiteral("ICDName"), QStringLiteral("肺炎"), row);
        d->SGDiag->SetValue(QStringLiteral("diagtime"), QStringLiteral("2026-12-09"), row);
        EXPECT_FALSE(d->SaveRecords());
        // contains is used because the hint may carry more text than the refusal; the full hint is
        // printed when the check fails.
        EXPECT_TRUE(hintText().contains(QString::fromUtf8(c.refusal))) << hintText().toStdString();
        EXPECT_FALSE(d->m_isOK);
        EXPECT_EQ(count("T_His_diagnosis", QStringLiteral("inid = 9001")), QStringLiteral("0"));
    }
}

TEST_F(PatientRecordTest, EarlierStayAllergiesAreCopiedAsNewRecords)
{
    // Joins the id, state and ModTime (style 120, yyyy-mm-dd hh:mi:ss) of the earlier stay's
    // allergy, so one string shows whether any of them changed.
    const QString earlier = QStringLiteral(
        "select convert(varchar(20), id) + '/' + convert(varchar(20), state) + '/' + "
        "convert(varchar(19), ModTime, 120) from T_His_allergy_record where inid = 9006");
    const QString before = scalar(earlier);
    ASSERT_FALSE(before.isEmpty());
    auto d = open();
    TkivInputGrid *his = d->SGAllergyHis;
    const int row = rowOf(his, QStringLiteral("ID"), QStringLiteral("9006"));
    ASSERT_GT(row, 0);
    // Double-clicking a history row asks first, and the answer the box returns decides whether the
    // row is copied.
    boxAnswer = 7; // IDNO: nothing copied
    QTest::mouseDClick(his->viewport(), Qt::LeftButton, {},
                       his->CellRect(his->FixedCols(), row).center());
    EXPECT_TRUE(d->SGAllergy->IsEmptyRow(d->SGAllergy->FixedRows()));
    // With answer 6, the same double-click fills the first entry row.
    boxAnswer = 6;
    QTest::mouseDClick(his->viewport(), Qt::LeftButton, {},
                       his->CellRect(his->FixedCols(), row).center());
    EXPECT_EQ(d->SGAllergy->GetValue(QStringLiteral("allergyname"), QString(),
                                     d->SGAllergy->FixedRows()),
              QStringLiteral("青霉素类"));
    ASSERT_TRUE(d->SaveRecords());
    // The copy is a new active record of stay 9001, while the earlier stay's record keeps its id,
    // state and time.
    EXPECT_EQ(count("T_His_allergy_record",
                    QStringLiteral("inid = 9001 and state = 0 and allergyname = '青霉素类'")),
              QStringLiteral("1"));
    EXPECT_EQ(scalar(earlier), before);
}

TEST_F(PatientRecordTest, FailedInsertChangesNothing)
{
    const QString old = allergy(QStringLiteral("青霉素"));
    auto d = open();
    d->RemoveRow(d->SGAllergy, rowOf(d->SGAllergy, QStringLiteral("ID"), old));
    const int row = d->SGAllergy->FixedRows();
    for (const auto &[field, value] :
         {std::pair{"allergy", "食物过敏"}, std::pair{"symptomName", "荨麻疹"},
          std::pair{"symptomtime", "2026-12-10"}, std::pair{"allergyname", "海鲜"},
          std::pair{"allergydrugname", "无"}})
        d->SGAllergy->SetValue(QLatin1String(field), QString::fromUtf8(value), row);
    {
        // While fault is in scope the matching insert fails; hits() shows that the save reached it
        // once.
        qeltest::StatementFault fault(*server, QStringLiteral("insert into t_his_allergy_record"));
        EXPECT_FALSE(d->SaveRecords());
        EXPECT_EQ(fault.hits(), 1);
    }
    sessionErrors.clear(); // the injected failure was shown
    EXPECT_FALSE(d->m_isOK);
    // The removal and the insert share one transaction. The failed insert leaves the removed
    // record active and adds no row.
    EXPECT_EQ(scalar(QStringLiteral("select state from T_His_allergy_record where id = ") + old),
              QStringLiteral("0"));
    EXPECT_EQ(count("T_His_allergy_record", QStringLiteral("inid = 9001")), QStringLiteral("1"));
}

TEST_F(PatientRecordTest, LookupListsFilterByTypedTextAsData)
{
    auto d = open();
    d->pcMain->setCurrentIndex(TfPatientRecord::tabDiagnosis);
    struct Case {
        TkivInputGrid *grid;
        const char *field, *typed;
        int rows;
    } cases[] = {
        {d->SGAllergy, "allergyname", "男", 1},
        // A quote stays inside the pattern: no SQL error, no match, nothing else run.
        {d->SGAllergy, "allergyname", "男' or '1'='1", 0},
        {d->SGDiag, "xdiagname", "", 3}, // nothing typed: the whole list
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        TkivInputGrid *grid = c.grid;
        // The column must exist before its input type and its lookup can be checked.
        const int col = grid->GetFieldCol(QLatin1String(c.field));
        ASSERT_GE(col, 0);
        EXPECT_EQ(grid->GetCellInputType(col, grid->FixedRows()), itSearch);
        TkivButtonedEdit *lookup = grid->ButtonedEdit();
        ASSERT_TRUE(lookup);
        EXPECT_TRUE(lookup->QelTextChange);
        // The SQL is emptied so OnQelDropDownOpenData has to build it from the typed text;
        // OnQelOpenData then runs it.
        lookup->setText(QString::fromUtf8(c.typed));
        lookup->DataSet()->setSQL(QString());
        grid->OnQelDropDownOpenData(grid, lookup, col, grid->FixedRows());
        ASSERT_TRUE(grid->OnQelOpenData(lookup, lookup->DataSet()));
        // On failure the built SQL is printed. The cases expect one row for 男, none for the quoted
        // text, and the whole list of 3 for an empty xdiagname.
        EXPECT_EQ(lookup->DataSet()->RecordCount(), c.rows)
            << lookup->DataSet()->SQL().toStdString();
        // Each list hides exactly one column.
        EXPECT_EQ(lookup->QelHideColCount, 1);
    }
}

TEST_F(PatientRecordTest, TypedTextInAnAllergyCellPicksFromTheList)
{
    // While this object lives, timers fire only through FireAll. The destructor turns that off
    // even when an ASSERT ends the test early.
    struct ManualTimers {
        ManualTimers() { TimerControl::SetManual(true); }
        ~ManualTimers() { TimerControl::SetManual(false); }
    } manual;
    auto d = open();
    TkivInputGrid *grid = d->SGAllergy;
    const int row = grid->FixedRows();
    grid->setFocus();
    // Clicking the cell opens its buttoned editor with focus, as the next assertion checks.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->CellRect(grid->GetFieldCol(QStringLiteral("allergyname")), row).center());
    QWidget *editor = QApplication::focusWidget();
    ASSERT_EQ(editor, grid->ButtonedEdit());
    typeText(editor, QStringLiteral("女"));
    // The drop-down list opens only once the pending timers run.
    TimerControl::FireAll();
    EXPECT_TRUE(grid->ButtonedEdit()->QelDropVisible());
    // Return takes the list's row into the cell.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid->GetValue(QStringLiteral("allergyname"), QString(), row), QStringLiteral("女"));
}
