// Date-time edit formats, empty look and caret parts; date-range presets from a fixed
// "today", offsets, linked edits and the preset list.
#include "controls/grids/edits/date_edits.h"
#include "tests/controls/grids/edits/edit_test_support.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace edittest;

namespace
{

// Fixes "today" for one test.
class FixedToday
{
public:
    // Replaces the clock with one fixed at 15:30 on the given day, so presets and "today" defaults
    // are computed from that date.
    FixedToday(int y, int m, int d)
    {
        SetNowSource([=] { return QDateTime(QDate(y, m, d), QTime(15, 30, 0)); });
    }
    // An empty source restores the normal clock for later tests.
    ~FixedToday() { SetNowSource({}); }
};

TEST(DateTimeEdit, DateFormatKinds)
{
    struct Case {
        const char *format;
        TDateTimeKind kind;
        bool isDateTime;
    };
    // Lower-case "mm" reads as minutes, so "yyyy-mm-dd" stays a date kind but counts as date-time.
    // "hh:nn:ss" is a time kind, and every format is kept unchanged as the value format.
    const Case cases[] = {
        {"yyyy-MM-dd HH:mm", dtkDate, true}, {"HH:mm", dtkTime, false},
        {"yyyy-mm-dd", dtkDate, true}, // lower-case "mm" is a time part
        {"yyyy-MM-dd", dtkDate, false},      {"hh:nn:ss", dtkTime, false},
    };
    for (const Case &c : cases) {
        TkivDateTimeEdit edit;
        edit.QelSetDateFormat(c.format);
        EXPECT_EQ(edit.Kind(), c.kind) << c.format;
        EXPECT_EQ(edit.isDateTime(), c.isDateTime) << c.format;
        EXPECT_EQ(edit.QelValueFormat(), c.format) << c.format;
    }
}

TEST(DateTimeEdit, FormatCodesBothWays)
{
    struct Case {
        const char *picker;
        const char *qt;
        const char *back; // Qt to picker
    };
    // "tt" maps to Qt's "AP" and back, "yyy" widens to "yyyy", and a lone "z" is quoted so Qt
    // shows it as a literal letter.
    const Case cases[] = {
        {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss"},
        {"yyyy'年'M'月'd'日'", "yyyy'年'M'月'd'日'", "yyyy'年'M'月'd'日'"},
        {"hh:mm tt", "hh:mm AP", "hh:mm tt"},
        {"yyy/MMM/ddd", "yyyy/MMM/ddd", "yyyy/MMM/ddd"},
        // A letter Qt would read as a code is quoted; quoting is valid for the picker too.
        {"yy.MM.dd z", "yy.MM.dd 'z'", "yy.MM.dd 'z'"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TkivDateTimeEdit::PickerFormatToQt(c.picker), c.qt) << c.picker;
        EXPECT_EQ(TkivDateTimeEdit::QtFormatToPicker(c.qt), c.back) << c.qt;
    }
    // The picker has no milliseconds.
    EXPECT_EQ(TkivDateTimeEdit::QtFormatToPicker("HH:mm:ss.zzz ap"), "HH:mm:ss. tt");
    TkivDateTimeEdit edit;
    edit.setFormat("yyyy-MM-dd HH:mm");
    edit.setDateTime(EncodeDateTime(2024, 3, 5, 7, 8, 0, 0));
    // Zero-padded parts: March 5 at 07:08 shows as "2024-03-05 07:08".
    EXPECT_EQ(edit.text(), "2024-03-05 07:08");
    EXPECT_EQ(edit.Format(), "yyyy-MM-dd HH:mm");
}

TEST(DateTimeEdit, ValueFormatUsesTheOriginalCodes)
{
    TkivDateTimeEdit edit;
    edit.setDateTime(EncodeDateTime(2023, 11, 2, 14, 5, 9, 0));
    // The default value format is "yyyy-MM-dd HH:mm:ss".
    EXPECT_EQ(edit.GetValue(), "2023-11-02 14:05:09");
    edit.QelSetDateFormat("yyyy-MM-dd");
    edit.setQelValueFormat("yyyymmdd");
    // With the value format "yyyymmdd", 2 November 2023 gives "20231102", so "mm" yields the month
    // here.
    EXPECT_EQ(edit.GetValue(), "20231102");
}

TEST(DateTimeEdit, BlankFormatShowsTheDateAfterTheFirstKey)
{
    FixedToday today(2024, 3, 5);
    Form form;
    auto *edit = new TkivDateTimeEdit(&form);
    edit->setGeometry(10, 10, 120, 19);
    edit->show();
    // A single-space format shows a blank field.
    edit->setFormat(" ");
    EXPECT_EQ(edit->Format(), " ");
    EXPECT_EQ(edit->text().trimmed(), "");
    focusOn(edit);
    typeKey(Qt::Key_Up);
    // The first key restores the "yyyy-MM-dd" format and shows the fixed today, 2024-03-05.
    EXPECT_EQ(edit->Format(), "yyyy-MM-dd");
    EXPECT_EQ(edit->text(), "2024-03-05");

    // A change shows the date too.
    edit->setFormat(" ");
    edit->setDateTime(EncodeDate(2024, 4, 1));
    EXPECT_EQ(edit->text(), "2024-04-01");
}

TEST(DateTimeEdit, CaretPartsAndEnterPos)
{
    TkivDateTimeEdit dateOnly;
    dateOnly.QelSetDateFormat("yyyy-MM-dd");
    dateOnly.setCurrentSectionIndex(0);
    EXPECT_EQ(dateOnly.CheckPos(), 0);
    // EnterPos moves the caret to the asked part and returns the part reached; CheckPos then
    // reports it.
    EXPECT_EQ(dateOnly.EnterPos(2), 2);
    EXPECT_EQ(dateOnly.CheckPos(), 2);
    // No hour part: gives up after six moves.
    EXPECT_EQ(dateOnly.EnterPos(3), 6);

    TkivDateTimeEdit full;
    full.QelSetDateFormat("yyyy-MM-dd HH:mm:ss");
    full.setCurrentSectionIndex(0);
    // With the full format, section indexes 0 to 5 map one to one onto parts 0 to 5.
    const int expected[] = {0, 1, 2, 3, 4, 5};
    for (int i = 0; i < 6; ++i) {
        full.setCurrentSectionIndex(i);
        EXPECT_EQ(full.CheckPos(), expected[i]) << "section " << i;
    }
    full.setCurrentSectionIndex(0);
    EXPECT_EQ(full.EnterPos(3), 3);
    EXPECT_EQ(full.CheckPos(), 3);
}

TEST(DateTimeEdit, SerialInputMovesOnAndTracksTheValue)
{
    Form form;
    auto *edit = new TkivDateTimeEdit(&form);
    auto *next = new TkivDateTimeEdit(&form);
    edit->setGeometry(10, 10, 120, 19);
    next->setGeometry(10, 40, 120, 19);
    edit->show();
    next->show();
    edit->setDateTime(EncodeDateTime(2024, 3, 5, 10, 0, 0, 0));
    std::vector<QString> changes;
    edit->OnQelEditorChange = [&](QWidget *, const QString &v) { changes.push_back(v); };
    // Serial input moves the caret to the next part after each change.
    edit->setQelInputSerial(true);
    focusOn(edit);
    edit->setCurrentSectionIndex(0);
    typeKey(Qt::Key_Up);
    // Up raises the year from 2024 to 2025 and moves on to the month part.
    EXPECT_EQ(edit->CheckPos(), 1); // moved on to the month
    ASSERT_FALSE(changes.empty());
    // The change event and the data value both use the full default value format.
    EXPECT_EQ(changes.back(), "2025-03-05 10:00:00");
    EXPECT_EQ(edit->QelInputPara()->DataValue, "2025-03-05 10:00:00");

    typeEnter();
    EXPECT_EQ(focused(), next);
}

// The picker drops its calendar down; a day chosen there is the value.
TEST(DateTimeEdit, CalendarDropsDownAndChoosesADay)
{
    Form form;
    auto *edit = new TkivDateTimeEdit(&form);
    edit->setGeometry(10, 10, 120, 19);
    edit->show();
    edit->setDateTime(EncodeDateTime(2024, 3, 5, 10, 0, 0, 0));
    edit->setQelInputSerial(true);
    focusOn(edit);
    edit->setCurrentSectionIndex(0);
    // The drop-down button at the right end.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 6, edit->height() / 2));
    QCalendarWidget *calendar = edit->calendarWidget();
    ASSERT_NE(calendar, nullptr);
    ASSERT_TRUE(calendar->isVisible());
    // Keys go to the calendar's day table, as they do from the keyboard.
    QWidget *days = calendar->findChild<QAbstractItemView *>();
    ASSERT_NE(days, nullptr);
    QTest::keyClick(days, Qt::Key_Right); // the day after
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_FALSE(calendar->isVisible());
    // Right moves from the 5th to the 6th, Return closes the calendar, and the time of day is
    // kept.
    EXPECT_EQ(edit->GetValue(), "2024-03-06 10:00:00");
}

TEST(DateTimeEdit, LoadedTurnsWhite)
{
    TkivDateTimeEdit edit;
    // A new edit is 19 px high.
    EXPECT_EQ(edit.height(), 19);
    edit.Loaded();
    EXPECT_EQ(edit.Color(), clWhite);
}

struct PresetCase {
    QDate today;
    int index;
    QDate from;
    QDate to;
};

TEST(DateRange, PresetsFromAnInjectedToday)
{
    // Index 0 is today, and index 1 is yesterday, crossing to 29 February in 2024. Indexes 2 to 5
    // run 3, 7, 14 and 21 days back to today. Index 6 starts on the first of the month, 7 on the
    // first of the previous month, and 8 at quarter start (August gives 1 July, March gives 1
    // January). Index 9 gives 1 January for May 10 but 1 June for June 6, and 10 starts on 1
    // January.
    const PresetCase cases[] = {
        {{2024, 5, 10}, 0, {2024, 5, 10}, {2024, 5, 10}},
        {{2024, 3, 1}, 1, {2024, 2, 29}, {2024, 2, 29}},
        {{2024, 5, 10}, 2, {2024, 5, 8}, {2024, 5, 10}},
        {{2024, 5, 10}, 3, {2024, 5, 4}, {2024, 5, 10}},
        {{2024, 5, 10}, 4, {2024, 4, 27}, {2024, 5, 10}},
        {{2024, 5, 10}, 5, {2024, 4, 20}, {2024, 5, 10}},
        {{2023, 3, 31}, 6, {2023, 3, 1}, {2023, 3, 31}},
        {{2024, 3, 31}, 6, {2024, 3, 1}, {2024, 3, 31}},
        {{2024, 4, 30}, 7, {2024, 3, 1}, {2024, 4, 30}},
        {{2024, 8, 15}, 8, {2024, 7, 1}, {2024, 8, 15}},
        {{2024, 3, 3}, 8, {2024, 1, 1}, {2024, 3, 3}},
        {{2024, 12, 31}, 8, {2024, 10, 1}, {2024, 12, 31}},
        {{2024, 5, 10}, 9, {2024, 1, 1}, {2024, 5, 10}},
        {{2024, 6, 6}, 9, {2024, 6, 1}, {2024, 6, 6}},
        {{2024, 11, 20}, 10, {2024, 1, 1}, {2024, 11, 20}},
    };
    for (const PresetCase &c : cases) {
        FixedToday today(c.today.year(), c.today.month(), c.today.day());
        QWidget form;
        TkivDateRange *range = new TkivDateRange(&form);
        // -1 marks that no event has arrived.
        TDateTime from = -1, to = -1;
        range->OnQelRangeChange = [&](QObject *, TDateTime f, TDateTime t) {
            from = f;
            to = t;
        };
        // true asks for the range-change event.
        range->ChangeIndex(c.index, true);
        const QString what =
            c.today.toString(Qt::ISODate) + " " + TkivDateRange::PresetTexts().at(c.index);
        EXPECT_EQ(from, EncodeDate(c.from.year(), c.from.month(), c.from.day()))
            << what.toStdString();
        EXPECT_EQ(to, EncodeDate(c.to.year(), c.to.month(), c.to.day())) << what.toStdString();
    }
}

TEST(DateRange, OffsetsLinkedEditsAndPlainDatesInTheEvent)
{
    FixedToday today(2024, 5, 10);
    QWidget form;
    auto *range = new TkivDateRange(&form);
    auto *fromEdit = new TkivDateTimeEdit(&form);
    auto *toEdit = new TkivDateTimeEdit(&form);
    range->setQelFromDateEdit(fromEdit);
    range->setQelToDateEdit(toEdit);
    // Days are shifted by 8 hours: a range runs from 08:00 on its first day to 07:59:59 on the day
    // after its last.
    range->setQelDeltaHours(8);
    TDateTime from = -1, to = -1;
    range->OnQelRangeChange = [&](QObject *, TDateTime f, TDateTime t) {
        from = f;
        to = t;
    };
    range->ChangeIndex(2, true);
    EXPECT_EQ(DateTimeToStr(range->QelFromDate()), "2024-05-08 08:00:00");
    // For index 2 on 10 May, the range ends at 07:59:59 on 11 May, and the linked edits get the
    // same shifted times.
    EXPECT_EQ(DateTimeToStr(range->QelToDate()), "2024-05-11 07:59:59");
    EXPECT_EQ(DateTimeToStr(fromEdit->DateTime()), "2024-05-08 08:00:00");
    EXPECT_EQ(DateTimeToStr(toEdit->DateTime()), "2024-05-11 07:59:59");
    // The event carries plain dates without the hour shift, ending on today.
    EXPECT_EQ(from, EncodeDate(2024, 5, 8));
    EXPECT_EQ(to, EncodeDate(2024, 5, 10));

    // No event without the flag; an index out of range changes nothing.
    from = -1;
    range->ChangeIndex(0, false);
    EXPECT_EQ(from, -1);
    // Without the flag, the range still moves to today at 08:00; only the event is skipped.
    EXPECT_EQ(DateTimeToStr(range->QelFromDate()), "2024-05-10 08:00:00");
    // Eleven presets means indexes 0 to 10, so 11 leaves index 0 selected and sends no event.
    range->ChangeIndex(11, true);
    EXPECT_EQ(range->currentIndex(), 0);
    EXPECT_EQ(from, -1);

    // The form's own computation replaces the built-in one.
    int askedIndex = -1;
    // The handler gets the index and the computed dates by reference and may change them before
    // the event is sent.
    range->OnQelChangeIndex = [&](QObject *, int index, TDateTime &f, TDateTime &) {
        askedIndex = index;
        f = IncDay(f, -100);
    };
    range->ChangeIndex(3, true);
    EXPECT_EQ(askedIndex, 3);
    // The event reports the handler's start, 100 days before today, and the unchanged end.
    EXPECT_EQ(from, IncDay(EncodeDate(2024, 5, 10), -100));
    EXPECT_EQ(to, EncodeDate(2024, 5, 10));
    delete fromEdit; // a freed linked edit is forgotten
    range->ChangeIndex(0, true);
}

TEST(DateRange, PresetListIsBuiltOnceWithItsParent)
{
    QWidget form;
    auto *placed = new TkivDateRange(&form);
    // Placing the control on a parent at construction builds all eleven presets and selects the
    // first.
    EXPECT_EQ(placed->count(), 11);
    EXPECT_EQ(placed->currentIndex(), 0);
    EXPECT_EQ(placed->itemText(10), "今年以来");
    placed->setQelShowCount(3);
    // While QelInitListed is set, a new show count does not rebuild the list.
    EXPECT_EQ(placed->count(), 11);
    placed->setQelInitListed(false);
    placed->setQelShowCount(3);
    // Once it is cleared, the list is rebuilt with the first three presets.
    ASSERT_EQ(placed->count(), 3);
    EXPECT_EQ(placed->itemText(0), "今天");
    EXPECT_EQ(placed->itemText(1), "昨天");
    EXPECT_EQ(placed->itemText(2), "近三天");
    EXPECT_EQ(placed->QelShowCount(), 3);

    // A list left to the form: nothing is built and the count is not stored.
    auto *own = new TkivDateRange;
    own->setQelInitItems(false);
    own->setParent(&form);
    // With QelInitItems off, giving the control a parent builds no entries.
    EXPECT_EQ(own->count(), 0);
}

TEST(DateRange, ParentLaterBuildsTheList)
{
    QWidget form;
    auto *range = new TkivDateRange;
    // Without a parent, no entries are built yet.
    EXPECT_EQ(range->count(), 0);
    range->setParent(&form);
    EXPECT_EQ(range->count(), 11);

    // A count set before the control is placed is used when it is.
    auto *cut = new TkivDateRange;
    cut->setQelShowCount(2);
    // A show count set before placing is stored, not applied, and QelInitListed stays false.
    EXPECT_EQ(cut->count(), 0);
    EXPECT_FALSE(cut->QelInitListed());
    cut->setParent(&form);
    // On placing, the stored count of 2 limits the list.
    EXPECT_EQ(cut->count(), 2);
    EXPECT_EQ(range->height(), 19);
    range->setQelLockHeight(false);
    // Unlocking the height lifts the 19 px maximum.
    EXPECT_NE(range->maximumHeight(), 19);
}

TEST(DateRange, ChoosingAPresetMovesOn)
{
    FixedToday today(2024, 5, 10);
    Form form;
    auto *range = new TkivDateRange(&form);
    auto *next = new TkivDateTimeEdit(&form);
    range->setGeometry(10, 10, 120, 19);
    next->setGeometry(10, 40, 120, 19);
    range->show();
    next->show();
    int events = 0;
    range->OnQelRangeChange = [&](QObject *, TDateTime, TDateTime) { ++events; };
    focusOn(range);
    // A focused range is painted sky blue.
    EXPECT_EQ(range->Color(), clSkyBlue);
    typeKey(Qt::Key_Down);
    EXPECT_EQ(range->currentIndex(), 1);
    EXPECT_EQ(events, 1);
    // Down selects index 1, sends exactly one event and moves focus to the next control.
    EXPECT_EQ(focused(), next);
    // Leaving the range returns its colour to clWindow.
    EXPECT_EQ(range->Color(), clWindow);
}

} // namespace
