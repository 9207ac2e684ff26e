// The dictionary input panel against the in-process stand-in server: the demo admission
// dictionary laid out for several widths and caption modes, a record shown, values stored
// and reported, a lookup choice, and the defaults of a new record.
#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/input_box.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "platform/ado/ado_query.h"
#include "tests/controls/grids/edits/edit_test_support.h"
#include "tests/support/demo_suite.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// Rows come back in f_ShowOrder, and that order decides which layout cell each field gets. The
// cell numbers the tests rely on depend on it: name is cell 1, the check-in time cell 6, and the
// long texts come after the eight one-cell fields.
const QString kDictSql = QStringLiteral(
    "select * from t_sys_DataDict where t_DisplayName='DemoAdmissionPanel' order by f_ShowOrder");
// %1 is filled with a pid through QString::arg; the tests use Z2026001 and Z2026002, and the
// second record has different values and a NULL history.
const QString kRecordSql = QStringLiteral("select * from t_inp_admission where pid='%1'");

// Each test gets a new TkivInputBox as a child of a shown, active Form, so focus and focus events
// work. Every query the box opens goes through the server owner of the base fixture.
class InputBox : public qeltest::DemoServerTest
{
protected:
    // If the base set-up fails fatally, gtest skips the test body and box stays null. TearDown
    // still runs, and deleting a null pointer does nothing.
    void SetUp() override
    {
        qeltest::DemoServerTest::SetUp();
        if (HasFatalFailure())
            return;
        box = new TkivInputBox(&form);
        // Dictionary, record and lookup queries all open through this hook. FailuresBuildNothing
        // clears it and then gets false from both OpenDict and OpenData.
        box->OnQelOpenData = [this](QObject *s, TADOQuery *q) { return owner->OpenData(s, q); };
    }
    // SetNowSource({}) drops the fixed clock that InsertDataPutsTheDefaults installs, so no later
    // test sees that date as now.
    void TearDown() override
    {
        delete box;
        SetNowSource({});
    }

    // The panel is resized before OpenDict, so the build sees the width that decides the column
    // count. Calling this again, as the width loop does, reopens the dictionary and lays the panel
    // out for the new width.
    void openPanel(int width)
    {
        box->resize(width, 400);
        box->show();
        ASSERT_TRUE(box->OpenDict(kDictSql));
        // OpenDict can return true and still record a reason in LastError (a dictionary without
        // the needed attributes does), so both are checked.
        ASSERT_TRUE(box->LastError().isEmpty()) << box->LastError().toStdString();
    }
    // Returns null for a field that has no control, such as operid or photo.
    QWidget *control(const char *name) const { return box->GetFieldControl(name); }
    // qobject_cast gives null both for a missing control and for one of another class, so a single
    // ASSERT_NE covers both cases.
    template <class T> T *as(const char *name) const { return qobject_cast<T *>(control(name)); }
    int captionOffset(const char *name) const
    {
        // With captions on top, a control sits this far below the top of its cell: the caption
        // height plus the panel's InputDx gap.
        return box->MakePara.InputDx + box->CaptionOf(control(name))->height();
    }

    edittest::Form form;
    TkivInputBox *box = nullptr;
};

// The cell width stays at 203 for every panel width; only the number of columns changes (two at
// 450 and 500, three at 560).
TEST_F(InputBox, ColumnsFollowThePanelWidth)
{
    struct Case {
        int width;
        int columns;
    } cases[] = {{450, 2}, {500, 2}, {560, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        openPanel(c.width);
        EXPECT_EQ(box->CellWidth(), 203);
        ASSERT_EQ(box->LayoutColumns(), c.columns);
        // Eight one-cell fields, then the varchar of show length 300 as a two-row memo on a
        // new line spanning every column.
        auto *memo = as<TkivMemo>("diagnosis");
        ASSERT_NE(memo, nullptr);
        // Rounds the eight one-cell fields up to a whole line. With 2 columns, (8+1)/2*2 = 8; with
        // 3 columns, (8+2)/3*3 = 9. The memo therefore starts on row 4 or row 3.
        const int memoCell = (8 + c.columns - 1) / c.columns * c.columns;
        EXPECT_EQ(memo->pos(),
                  QPoint(20, memoCell / c.columns * 45 + 20 + captionOffset("diagnosis")));
        // The memo spans every column less the 3 px gap: 3*203-3 = 606 with three columns.
        EXPECT_EQ(memo->width(), c.columns * 203 - 3);
        // Two rows of height, less the caption above the memo and the 3 px gap.
        EXPECT_EQ(memo->height(), 2 * 45 - captionOffset("diagnosis") - 3);
        EXPECT_FALSE(memo->WantReturns());
        // The text memo follows on the next free line, three rows high, Return accepted.
        auto *history = as<TkivMemo>("history");
        ASSERT_NE(history, nullptr);
        // The history memo starts two rows after the memo, because the memo takes two rows. With 3
        // columns: (3+2)*45+20 = 245 plus the offset.
        EXPECT_EQ(history->y(), (memoCell / c.columns + 2) * 45 + 20 + captionOffset("history"));
        EXPECT_TRUE(history->WantReturns());
        // The check-in time (cell 6) sits under its caption.
        QWidget *time = control("checktime");
        ASSERT_NE(qobject_cast<TkivDateTimeEdit *>(time), nullptr);
        // With 3 columns, cell 6 is column 0, row 2, at (20, 110); with 2 columns it is column 0,
        // row 3, at (20, 155).
        const QPoint cell((6 % c.columns) * 203 + 20, (6 / c.columns) * 45 + 20);
        EXPECT_EQ(box->CaptionOf(time)->pos(), cell);
        EXPECT_EQ(time->pos(), cell + QPoint(0, captionOffset("checktime")));
        // A one-cell control is 3 px narrower than its 203 px cell.
        EXPECT_EQ(time->width(), 200);
    }
}

// A caption placed on the left takes 100 px inside the cell, and the cell widens to 306.
TEST_F(InputBox, CaptionsOnTheLeftWidenTheCell)
{
    box->MakePara.CaptionTop = false;
    box->MakePara.CaptionAlign = taRightJustify;
    openPanel(650);
    EXPECT_EQ(box->CellWidth(), 306);
    ASSERT_EQ(box->LayoutColumns(), 2);
    QWidget *name = control("name"); // cell 1
    ASSERT_NE(name, nullptr);
    // Cell 1 of two columns starts at 306+20 = 326, and the control starts after the 100 px
    // caption, at x 426 on the top row.
    EXPECT_EQ(name->pos(), QPoint(306 + 20 + 100, 20));
    QLabel *caption = box->CaptionOf(name);
    EXPECT_EQ(caption->geometry().topLeft(), QPoint(306 + 20, 20));
    EXPECT_EQ(caption->width(), 100);
    EXPECT_TRUE(caption->alignment() & Qt::AlignRight);
    EXPECT_EQ(caption->text(), "姓名");
}

TEST_F(InputBox, ControlsByInputType)
{
    openPanel(560);
    EXPECT_NE(as<TkivEdit>("pid"), nullptr);
    EXPECT_NE(as<TkivButtonedEdit>("sex"), nullptr) << "a lookup SQL makes a lookup control";
    auto *box1 = as<TkivCheckBox>("isolated");
    ASSERT_NE(box1, nullptr);
    EXPECT_EQ(box1->text(), "需隔离");
    // The check box shows the field's caption as its own text, so its separate caption label is
    // left empty.
    EXPECT_TRUE(box->CaptionOf(box1)->text().isEmpty());
    auto *birthday = as<TkivDateTimeEdit>("birthday");
    auto *indate = as<TkivDateTimeEdit>("indate");
    ASSERT_TRUE(birthday && indate);
    EXPECT_EQ(birthday->QelValueFormat(), "yyyy-MM-dd");
    EXPECT_EQ(indate->QelValueFormat(), "yyyy-MM-dd HH:mm:ss");
    EXPECT_EQ(as<TkivDateTimeEdit>("checktime")->QelValueFormat(), "HH:mm:ss");
    // The edit's length limit comes from the binding's length for pid.
    EXPECT_EQ(as<TkivEdit>("pid")->maxLength(), 20);
    // Required fields have red captions.
    EXPECT_EQ(box->CaptionOf(control("name"))->palette().color(QPalette::WindowText),
              QColor(Qt::red));
    // This checks only that the colour is not red; any other colour passes.
    EXPECT_NE(box->CaptionOf(control("birthday"))->palette().color(QPalette::WindowText),
              QColor(Qt::red));
    // f_UseState 0: no control; an image: neither control nor caption.
    EXPECT_EQ(control("operid"), nullptr);
    EXPECT_EQ(control("photo"), nullptr);
    // Searches every label on the panel, because photo has no control whose caption could be
    // looked up.
    for (QLabel *l : box->widget()->findChildren<QLabel *>())
        EXPECT_NE(l->text(), "照片");
    QList<QWidget *> controls;
    // Ten controls but twelve fields: the field list also holds operid and photo, which have no
    // control.
    EXPECT_EQ(box->GetControlList(controls), 10);
    // The list runs from the last created control back to the first, so history, the last field
    // laid out, comes first.
    EXPECT_EQ(controls.front(), control("history")) << "the last created first";
    TStringList fields;
    EXPECT_EQ(box->GetFieldList(fields), 12);
    EXPECT_EQ(box->QelTableName(), "t_inp_admission");
    // Rebuilding frees the old controls.
    QPointer<QWidget> old = control("name");
    // CreateInput rebuilds from the dictionary already loaded. The QPointer nulls itself once the
    // old control is deleted.
    box->MakePara.UseMemo = false;
    ASSERT_TRUE(box->CreateInput());
    EXPECT_TRUE(old.isNull());
    // With memos off, the two long text fields are built as TkivEdit as well, and the count of
    // five includes them.
    EXPECT_EQ(box->widget()->findChildren<TkivEdit *>().size(), 5);
}

TEST_F(InputBox, WithoutMemosLongTextsAreOneCellEdits)
{
    box->MakePara.UseMemo = false;
    openPanel(560);
    auto *diagnosis = as<TkivEdit>("diagnosis");
    ASSERT_NE(diagnosis, nullptr);
    // At 560 px there are three columns, so cell 8 is column 2, row 2: x = 2*203+20 = 426, y =
    // 2*45+20 plus the offset.
    EXPECT_EQ(diagnosis->pos(), QPoint(2 * 203 + 20, 2 * 45 + 20 + captionOffset("diagnosis")));
    EXPECT_EQ(diagnosis->width(), 200);
    auto *history = as<TkivEdit>("history");
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->pos().x(), 20) << "cell 9 starts the fourth line";
}

TEST_F(InputBox, RecordIsShownInTheControls)
{
    openPanel(560);
    ASSERT_TRUE(box->OpenData(kRecordSql.arg("Z2026001")));
    // ALoaded is set once the record has been read into the row object.
    EXPECT_TRUE(box->QelRowObject()->ALoaded);
    EXPECT_EQ(as<TkivEdit>("name")->text(), "张伟");
    EXPECT_EQ(as<TkivEdit>("deposit")->text(), "1234.5");
    EXPECT_TRUE(as<TkivCheckBox>("isolated")->isChecked());
    EXPECT_EQ(as<TkivDateTimeEdit>("birthday")->GetValue(), "1990-01-10");
    EXPECT_EQ(as<TkivDateTimeEdit>("indate")->GetValue(), "2026-12-01 08:30:00");
    EXPECT_EQ(as<TkivDateTimeEdit>("checktime")->GetValue(), "09:15:00");
    EXPECT_EQ(as<TkivMemo>("history")->Text(), "高血压病史十年。\r\n否认手术史。");
    // No show field in the record: the lookup's rows are opened to find the text.
    auto *sex = as<TkivButtonedEdit>("sex");
    EXPECT_EQ(sex->text(), "男");
    EXPECT_EQ(sex->QelInputPara()->FieldValue, "1");
    // Sent collects the SQL the owner received. The lookup rows were opened to turn the stored
    // code 1 into its text.
    EXPECT_TRUE(owner->Sent.join('\n').contains("from t_code_detail where classid=1"));
    // photo has no value in the record, so the given default comes back.
    EXPECT_EQ(box->GetValue("photo", "none"), "none");
    EXPECT_EQ(box->GetValue("diagnosis"), "社区获得性肺炎，伴二型糖尿病");
    TStringList values;
    // GetValueList reports as many values as the row object holds, including fields without a
    // control.
    EXPECT_EQ(box->GetValueList(values), box->QelRowObject()->AValue.Count());
    EXPECT_EQ(values.Values("pid"), "Z2026001");

    // The next record replaces every value; the controls report no change meanwhile.
    int changes = 0;
    // The hook is set only after the first record is shown, so it counts changes made while the
    // second record loads.
    box->OnQelEditChange = [&](QObject *, QWidget *) { ++changes; };
    ASSERT_TRUE(box->OpenData(kRecordSql.arg("Z2026002")));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(as<TkivEdit>("name")->text(), "王芳");
    EXPECT_FALSE(as<TkivCheckBox>("isolated")->isChecked());
    EXPECT_EQ(box->GetValue("history"), "") << "a NULL removes the old value";
    EXPECT_EQ(as<TkivButtonedEdit>("sex")->text(), "女");
}

TEST_F(InputBox, LookupShowsTheRecordsShowFieldWithoutOpeningRows)
{
    openPanel(560);
    auto *sex = as<TkivButtonedEdit>("sex");
    // Naming a show field makes the lookup take its text from that column of the record.
    sex->QelShowFieldName = "sexname";
    // Sent is cleared, so the size check below counts only what this OpenData sends.
    owner->Sent.clear();
    ASSERT_TRUE(box->OpenData(
        "select c.name sexname, a.* from t_inp_admission a left join t_code_detail c on "
        "c.classid=1 and c.code=a.sex where a.pid='Z2026002'"));
    EXPECT_EQ(sex->text(), "女");
    EXPECT_EQ(sex->QelInputPara()->FieldValue, "2");
    // Exactly one statement, the record query, means the lookup rows were not opened.
    EXPECT_EQ(owner->Sent.size(), 1) << owner->Sent.join('\n').toStdString();
    EXPECT_FALSE(sex->DataSet()->Active());
}

TEST_F(InputBox, SetValueStoresReportsAndShows)
{
    openPanel(560);
    QStringList reported;
    // Field names are reported lower-cased, whatever case the caller used.
    box->OnQelSetValue = [&](QObject *s, const QString &f, const QString &v) {
        EXPECT_EQ(s, box);
        reported << f + "=" + v;
    };
    auto *isolated = as<TkivCheckBox>("isolated");
    struct Case {
        const char *value;
        bool checked;
    } cases[] = {{"True", true}, {"yes", false}, {"1", true},
                 {"0", false},   {"TRUE", true}, {"", false}};
    for (const Case &c : cases) {
        EXPECT_TRUE(box->SetValue("Isolated", c.value));
        EXPECT_EQ(isolated->isChecked(), c.checked) << c.value;
    }
    // A field without a control: stored and reported, answered False.
    reported.clear();
    // No control for WardCode, so SetValue answers false, yet the value is stored and reported
    // under the lower-cased name.
    EXPECT_FALSE(box->SetValue("WardCode", "W01"));
    EXPECT_EQ(box->GetValue("wardcode"), "W01");
    EXPECT_EQ(reported, QStringList{"wardcode=W01"});
    EXPECT_TRUE(box->SetValue("name", "李四"));
    EXPECT_EQ(as<TkivEdit>("name")->text(), "李四");
    // A date field keeps its date for an empty value.
    EXPECT_TRUE(box->SetValue("birthday", "2001-05-06"));
    // An empty value leaves a date control at its last date rather than blanking it.
    EXPECT_TRUE(box->SetValue("birthday", ""));
    EXPECT_EQ(as<TkivDateTimeEdit>("birthday")->GetValue(), "2001-05-06");
}

TEST_F(InputBox, TypingIsStoredAndReported)
{
    openPanel(560);
    QList<QWidget *> changed, entered;
    box->OnQelEditChange = [&](QObject *, QWidget *w) { changed << w; };
    box->OnQelEditEnter = [&](QObject *, QWidget *w) { entered << w; };
    auto *name = as<TkivEdit>("name");
    // The window must be active, or setFocus sends no focus-in and OnQelEditEnter never fires.
    form.activateWindow();
    edittest::focusOn(name);
    EXPECT_EQ(entered, QList<QWidget *>{name});
    edittest::typeText("Li");
    EXPECT_EQ(box->GetValue("name"), "Li");
    // Each typed character is one change report, so "Li" gives two.
    EXPECT_EQ(changed.size(), 2);
    as<TkivCheckBox>("isolated")->click();
    // Clicking the check box stores "1" and reports the change like typing does.
    EXPECT_EQ(box->GetValue("isolated"), "1");
    EXPECT_EQ(changed.back(), control("isolated"));
}

TEST_F(InputBox, LookupChoiceCopiesEveryColumn)
{
    openPanel(560);
    auto *sex = as<TkivButtonedEdit>("sex");
    QList<QWidget *> changed;
    box->OnQelEditChange = [&](QObject *, QWidget *w) { changed << w; };
    // Pressing the button opens the lookup rows into the drop-down grid. ReadData then takes the
    // current grid row as the choice.
    sex->QelButtonClick(true);
    ASSERT_TRUE(sex->DataSet()->Active());
    ASSERT_GE(sex->QelDropDownGrid()->RowCount(), 3);
    // Row 2 is the row with code 2 and the text 女.
    sex->QelDropDownGrid()->setRow(2);
    sex->ReadData(false, Qt::NoModifier);
    // Copying several columns still makes a single change report, for the lookup control.
    EXPECT_EQ(changed, QList<QWidget *>{sex});
    EXPECT_EQ(box->GetValue("sex"), "2");
    // The chosen row's name and pinyin columns are stored under their own field names, next to the
    // code.
    EXPECT_EQ(box->GetValue("sexname"), "女");
    EXPECT_EQ(box->GetValue("sexpinyin"), "N");
    EXPECT_EQ(sex->text(), "女");
}

TEST_F(InputBox, InsertDataPutsTheDefaults)
{
    // The clock is fixed at 2026-12-13 09:00, so a date field without a default shows that date.
    SetNowSource([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 0, 0)); });
    openPanel(560);
    // A loaded record is opened first, so InsertData must clear its values and not merely fill
    // blanks.
    ASSERT_TRUE(box->OpenData(kRecordSql.arg("Z2026002")));
    // The dictionary's f_Default is not read: the form gives the defaults of a new record.
    const std::pair<const char *, const char *> defaults[] = {
        {"deposit", "500"}, {"indate", "2026-12-01 08:00:00"}, {"sex", "1"}, {"isolated", "1"}};
    for (const auto &[field, value] : defaults)
        dynamic_cast<IQelEdit *>(control(field))->QelInputPara()->DefaultValue = value;
    box->InsertData();
    EXPECT_EQ(as<TkivEdit>("name")->text(), "");
    EXPECT_EQ(as<TkivEdit>("deposit")->text(), "500");
    EXPECT_TRUE(as<TkivCheckBox>("isolated")->isChecked());
    EXPECT_EQ(as<TkivDateTimeEdit>("indate")->GetValue(), "2026-12-01 08:00:00");
    EXPECT_EQ(as<TkivDateTimeEdit>("birthday")->GetValue(), "2026-12-13") << "no default: now";
    EXPECT_EQ(as<TkivMemo>("diagnosis")->Text(), "");
    auto *sex = as<TkivButtonedEdit>("sex");
    EXPECT_EQ(sex->text(), "");
    // The lookup keeps its default code but shows no text, since no lookup rows are opened to find
    // it.
    EXPECT_EQ(sex->QelInputPara()->FieldValue, "1");
    QList<QWidget *> controls;
    box->GetControlList(controls);
    for (QWidget *w : controls) {
        const TInputPara *p = dynamic_cast<IQelEdit *>(w)->QelInputPara();
        SCOPED_TRACE(p->FieldName.toStdString());
        EXPECT_FALSE(p->Modified);
        EXPECT_TRUE(p->DataNull);
        // After InsertData every control is unmodified and marked NULL, and its DataValue equals
        // its default; a control without a default gives an empty DataValue here.
        EXPECT_EQ(p->DataValue, p->DefaultValue);
    }
}

TEST_F(InputBox, FailuresBuildNothing)
{
    // With no hook nothing can be opened, so no controls are built.
    box->OnQelOpenData = nullptr;
    box->resize(560, 400);
    EXPECT_FALSE(box->OpenDict(kDictSql));
    EXPECT_FALSE(box->OpenData(kRecordSql.arg("Z2026001")));
    QList<QWidget *> controls;
    EXPECT_EQ(box->GetControlList(controls), 0);
    // A dictionary without the binding's attributes stops the build with the reason.
    box->OnQelOpenData = [this](QObject *s, TADOQuery *q) { return owner->OpenData(s, q); };
    // OpenDict returns true for this query; the missing attribute only shows up in LastError, and
    // no control is built.
    EXPECT_TRUE(box->OpenDict("select f_Name, f_UseState from t_sys_DataDict where "
                              "t_DisplayName='DemoAdmissionPanel'"));
    EXPECT_TRUE(box->LastError().contains("f_DisplayName")) << box->LastError().toStdString();
    EXPECT_EQ(box->GetControlList(controls), 0);
}

} // namespace
