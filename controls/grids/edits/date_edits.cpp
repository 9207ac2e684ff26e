/*
 * Implements the date-time picker and the date-range preset list. The picker turns picture codes
 * into Qt display formats and back by walking a format in runs of one letter. Because Qt cannot
 * show an empty format, it keeps a blank look as a flag, and it reports each change through
 * TrackValue using the value format. Key presses set m_keyDowning and m_returnKeyDown before the
 * base handles them, so changed() and keyReleaseEvent can move the caret or the focus on. The
 * range list builds its preset items once it has a parent, computes from- and to-dates for the
 * current item (or through the owner's handler), and pushes them into the linked picker edits.
 */
#include "controls/grids/edits/date_edits.h"

#include "platform/vcl/format.h"

#include <QCalendarWidget>
#include <QLineEdit>

namespace
{

// A single space as a picker format stands for the blank look; Format() answers it while m_blank
// is set.
const QString kBlankFormat = QStringLiteral(" ");
// The Qt format shown after construction and whenever the blank look ends.
const QString kShownDateFormat = QStringLiteral("yyyy-MM-dd");

// Runs of one letter; quoted literals kept whole.
template <class Emit> void walkFormat(const QString &f, Emit onRun)
{
    // A quote opens a literal that runs to the next lone quote; a doubled quote inside is skipped
    // as an escaped quote, and an unclosed literal runs to the end. Literals are passed with a
    // null QChar. Example: "dd'of'MM" gives (d,"dd"), (null,"'of'"), (M,"MM").
    int i = 0;
    while (i < f.size()) {
        const QChar c = f.at(i);
        if (c == QLatin1Char('\'')) {
            int j = i + 1;
            while (j < f.size()) {
                if (f.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < f.size() && f.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // For an unclosed literal j stops at the size, and qMin keeps the length inside the
            // string.
            onRun(QChar(), f.mid(i, qMin(j + 1, int(f.size())) - i));
            i = j + 1;
            continue;
        }
        int j = i;
        while (j < f.size() && f.at(j) == c)
            ++j;
        onRun(c, f.mid(i, j - i));
        i = j;
    }
}

// Wraps s as a literal, doubling each quote inside: it's becomes 'it''s'.
QString quoted(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

} // namespace

// ---- TkivDateTimeEdit

TkivDateTimeEdit::TkivDateTimeEdit(QWidget *parent) : TkivDateTimeEditBase(parent)
{
    // With this set, Tab reaches the picker only without Ctrl or Alt (see WantsTab).
    m_tabNeedsNoCtrlAlt = true;
    // A date picker drops its month calendar down (F4 or Alt+Down, or its button).
    setCalendarPopup(true);
    QDateTimeEdit::setDateTime(NowQ());
    applyDisplayFormat(kShownDateFormat);
    ApplyLockHeight();
    // Every change, typed or set by code, goes through changed(), which ends the blank look and
    // tracks the value.
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] { changed(); });
}

QString TkivDateTimeEdit::CopyValueText() const
{
    // Copied text always uses this full date-time format, whatever QelValueFormat holds.
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), DateTime());
}

TDateTime TkivDateTimeEdit::DateTime() const
{
    return QDateTimeToDateTime(dateTime());
}

void TkivDateTimeEdit::setDateTime(TDateTime dt)
{
    QDateTimeEdit::setDateTime(DateTimeToQDateTime(dt));
}

QString TkivDateTimeEdit::Format() const
{
    // While blank, the Qt format still holds the last shown one, so the blank marker is answered
    // instead.
    return m_blank ? kBlankFormat : QtFormatToPicker(displayFormat());
}

void TkivDateTimeEdit::setFormat(const QString &format)
{
    // Qt needs at least one part, so the empty look is a flag over the shown date.
    m_blank = format == kBlankFormat;
    if (!m_blank)
        applyDisplayFormat(PickerFormatToQt(format));
    // The text is refreshed by hand so it follows the blank flag at once; textFromDateTime answers
    // a space while blank.
    lineEdit()->setText(textFromDateTime(dateTime()));
}

void TkivDateTimeEdit::QelSetDateFormat(const QString &format)
{
    setFormat(format);
    m_valueFormat = format;
    // Example: "yyyy-MM-dd" has a date part and no time part, so the kind is dtkDate and
    // isDateTime is false; "HH:nn" gives dtkTime.
    auto has = [&format](const char *part) { return format.contains(QLatin1String(part)); };
    const bool datePart = has("yy") || has("MM") || has("dd");
    // Lower-case "mm" counts as a time part: "yyyy-mm-dd" is a date-time.
    const bool timePart = has("HH") || has("hh") || has("mm") || has("ss") || has("nn");
    // A format with neither part counts as a time.
    m_kind = datePart ? dtkDate : dtkTime;
    m_isDateTime = datePart && timePart;
}

QString TkivDateTimeEdit::GetValue() const
{
    return FormatDateTime(m_valueFormat, DateTime());
}

int TkivDateTimeEdit::CheckPos() const
{
    switch (currentSection()) {
    case SecondSection:
        return 5;
    case MinuteSection:
        return 4;
    case HourSection:
        return 3;
    case DaySection:
        return 2;
    case MonthSection:
        return 1;
    case YearSection:
    case NoSection:
        return 0;
    default:
        return -1;
    }
}

int TkivDateTimeEdit::EnterPos(int posType)
{
    int moves = 0;
    // The cap ends the loop when posType is not in the format. Example: in "yyyy-MM-dd" no part
    // answers 3, so EnterPos(3) makes six moves, two full turns of three parts, and ends where it
    // began.
    while (moves < 6 && CheckPos() != posType) {
        moveToNextSection();
        ++moves;
    }
    return moves;
}

void TkivDateTimeEdit::moveToNextSection()
{
    // As the right arrow of the original picker: the last part wraps to the first.
    const int count = sectionCount();
    // With no parts there is nothing to move to, and the modulo would divide by zero.
    if (count > 0)
        setCurrentSectionIndex((currentSectionIndex() + 1) % count);
}

void TkivDateTimeEdit::Loaded()
{
    TkivDateTimeEditBase::Loaded();
    // The base Loaded resets the focus colours; the picker then starts white, as its ExitColor.
    setColor(clWhite);
}

void TkivDateTimeEdit::applyDisplayFormat(const QString &qtFormat)
{
    // Qt drops the parts a format does not show; the picker's value keeps them.
    const QDateTime keep = dateTime();
    // Blocking signals keeps the format switch and the restored value from reaching changed(), so
    // nothing is tracked and the blank look stays.
    const QSignalBlocker block(this);
    setDisplayFormat(qtFormat);
    QDateTimeEdit::setDateTime(keep);
}

void TkivDateTimeEdit::leaveBlankLook()
{
    if (!m_blank)
        return;
    m_blank = false;
    applyDisplayFormat(kShownDateFormat);
    lineEdit()->setText(textFromDateTime(dateTime()));
}

QString TkivDateTimeEdit::textFromDateTime(const QDateTime &dt) const
{
    // Qt asks this for the shown text; a space keeps the field looking empty.
    return m_blank ? kBlankFormat : TkivDateTimeEditBase::textFromDateTime(dt);
}

void TkivDateTimeEdit::changed()
{
    leaveBlankLook();
    // While the calendar is dropped down, the change comes from it, so the caret stays where it
    // is.
    const bool dropped = calendarPopup() && calendarWidget() && calendarWidget()->isVisible();
    // Only a change caused by a key press moves the caret, and only once per press, since the flag
    // is cleared here.
    if (m_keyDowning && m_inputSerial && !dropped) {
        moveToNextSection();
        m_keyDowning = false;
    }
    TrackValue(GetValue());
}

void TkivDateTimeEdit::keyPressEvent(QKeyEvent *e)
{
    // Reached when WantsTab lets Tab through: the owner's handler gets it, and it never walks the
    // picker's sections.
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        if (OnQelTabKeyDown)
            OnQelTabKeyDown(this, e->modifiers() & Qt::ShiftModifier);
        e->accept();
        return;
    }
    // Set before the picker handles the key, so the change it causes sees it.
    m_keyDowning = true;
    m_returnKeyDown = IsEnterKey(e->key());
    if (m_blank && !m_returnKeyDown) {
        // The empty field has no part a key could change; the key only shows the date.
        leaveBlankLook();
        e->accept();
        return;
    }
    TkivDateTimeEditBase::keyPressEvent(e);
    if (m_returnKeyDown)
        e->accept(); // no default button: Enter moves on when it comes up
}

void TkivDateTimeEdit::keyReleaseEvent(QKeyEvent *e)
{
    // Auto-repeat releases leave m_returnKeyDown set, so only the real release acts on Enter.
    if (e->isAutoRepeat()) {
        TkivDateTimeEditBase::keyReleaseEvent(e);
        return;
    }
    // Enter counts only if it went down in this control, so an Enter that moved focus here does
    // not move it on again.
    const bool wentDownHere = m_returnKeyDown;
    m_returnKeyDown = false;
    if (IsEnterKey(e->key()) && wentDownHere) {
        // With a modifier, or when the control wants Tabs, Enter is swallowed without moving
        // focus.
        if (NoModifiers(e->modifiers()) && !m_wantTabs)
            SelectNextDlgControl(this, false);
        e->accept();
        return;
    }
    TkivDateTimeEditBase::keyReleaseEvent(e);
}

// Example: "dddddd tt" gives "dddd AP": the d run is capped at four, the space is kept as it is,
// and the t run becomes AP. An unknown letter such as x is quoted.
QString TkivDateTimeEdit::PickerFormatToQt(const QString &format)
{
    QString out;
    walkFormat(format, [&out](QChar c, const QString &run) {
        const int n = run.size();
        switch (c.unicode()) {
        case 0: // quoted literal
            out += run;
            break;
        case 'd':
            out += QString(qMin(n, 4), QLatin1Char('d'));
            break;
        case 'M':
            out += QString(qMin(n, 4), QLatin1Char('M'));
            break;
        case 'y':
            // One or two y's give the two-digit year; three or more give the four-digit year.
            out += n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        case 'h':
        case 'H':
        case 'm':
        case 's':
            out += QString(qMin(n, 2), c);
            break;
        case 't':
            out += QStringLiteral("AP");
            break;
        default:
            // Letters the picker shows as they are may be codes to Qt.
            out += c.isLetter() ? quoted(run) : run;
            break;
        }
    });
    return out;
}

// Example: "hh:mm AP" gives "hh:mm tt": A makes tt, and the P right after it adds nothing, since
// out already ends with tt.
QString TkivDateTimeEdit::QtFormatToPicker(const QString &format)
{
    QString out;
    walkFormat(format, [&out](QChar c, const QString &run) {
        switch (c.unicode()) {
        case 0:
            out += run;
            break;
        case 'd':
        case 'M':
        case 'y':
        case 'h':
        case 'H':
        case 'm':
        case 's':
            out += run;
            break;
        case 'A':
        case 'a':
        case 'P':
        case 'p':
            if (!out.endsWith(QLatin1String("tt")))
                out += QStringLiteral("tt");
            break;
        case 'z':
        case 't':
            break; // the picker has no milliseconds or zones
        default:
            out += c.isLetter() ? quoted(run) : run;
            break;
        }
    });
    return out;
}

// ---- TkivDateRange

TkivDateRange::TkivDateRange(QWidget *parent) : TkivDateRangeBase(parent)
{
    m_fromDate = m_toDate = Date();
    m_focusColor = clSkyBlue;
    // Choosing from the list recomputes the range, raises the range event and moves focus on
    // unless the control wants Tabs.
    connect(this, &QComboBox::activated, this, [this] {
        kivChange(this, true);
        if (!m_wantTabs)
            SelectNextDlgControl(this, false);
    });
    // A control built with a parent gets its list now; otherwise event() builds it when a parent
    // arrives.
    if (parent)
        parentSet();
}

QStringList TkivDateRange::PresetTexts()
{
    return {QStringLiteral("今天"),   QStringLiteral("昨天"),    QStringLiteral("近三天"),
            QStringLiteral("近一周"), QStringLiteral("近两周"),  QStringLiteral("近三周"),
            QStringLiteral("近一月"), QStringLiteral("近两月"),  QStringLiteral("本季度"),
            QStringLiteral("半年来"), QStringLiteral("今年以来")};
}

TDateTime TkivDateRange::withOffsets(TDateTime day, int h, int m, int s) const
{
    int y, mo, d;
    DecodeDate(day, y, mo, d);
    // The day's time is replaced by h:m:s, then the offsets are added as 64-bit seconds. Example:
    // deltas of 8 h and 30 min give a from-date at 08:30:00 and a to-date at 08:29:59 of the next
    // day.
    const TDateTime base = EncodeDateTime(y, mo, d, h, m, s, 0);
    return IncSecond(base,
                     qint64(m_deltaHours) * 3600 + qint64(m_deltaMinutes) * 60 + m_deltaSeconds);
}

TDateTime TkivDateRange::QelFromDate() const
{
    return withOffsets(m_fromDate, 0, 0, 0);
}

TDateTime TkivDateRange::QelToDate() const
{
    return withOffsets(m_toDate, 23, 59, 59);
}

void TkivDateRange::setQelShowCount(int n)
{
    // A built list is not rebuilt here until QelInitListed is cleared.
    if (m_initListed)
        return;
    // Items need a window: before the control is placed the count waits for SetParent.
    if (!parentWidget()) {
        m_showCount = n;
        return;
    }
    m_initListed = true;
    // With QelInitItems off, the list counts as built but keeps its items, and n is not stored.
    if (!m_initItems)
        return;
    m_showCount = n;
    QStringList texts = PresetTexts();
    // A count outside 1 to 11 shows all presets; 3 keeps the first three.
    const int keep = n >= 1 && n <= texts.size() ? n : int(texts.size());
    texts = texts.mid(0, keep);
    // Signals are blocked so that clearing and refilling raise no index change.
    const QSignalBlocker block(this);
    clear();
    addItems(texts);
    setCurrentIndex(0);
}

void TkivDateRange::ChangeIndex(int index, bool tigerEvent)
{
    if (index < 0 || index >= count())
        return;
    setCurrentIndex(index);
    kivChange(this, tigerEvent);
}

void TkivDateRange::DoDefChange()
{
    const TDateTime today = Date();
    int y, m, d;
    DecodeDate(today, y, m, d);
    // The to-date is today for every item except item 1 (yesterday).
    m_toDate = today;
    switch (currentIndex()) {
    case 0:
        m_fromDate = today;
        break;
    case 1:
        m_fromDate = m_toDate = IncDay(today, -1);
        break;
    case 2:
        m_fromDate = IncDay(today, -2);
        break;
    case 3:
    case 4:
    case 5:
        // Items 3 to 5 are one to three weeks ending today: item 3 starts six days back, item 5
        // twenty days back.
        m_fromDate = IncDay(today, -7 * (currentIndex() - 2) + 1);
        break;
    case 6:
        // A month back plus one day: on 15 March the range starts on 16 February.
        m_fromDate = IncDay(IncMonth(today, -1), 1);
        break;
    case 7:
        m_fromDate = IncDay(IncMonth(today, -2), 1);
        break;
    case 8:
        // The first month of the quarter: month 8 gives 8 - (7 % 3) = 7.
        m_fromDate = EncodeDate(y, m - (m - 1) % 3, 1);
        break;
    case 9:
        // Months from June on start at 1 June, earlier ones at 1 January.
        m_fromDate = EncodeDate(y, m >= 6 ? 6 : 1, 1);
        break;
    case 10:
        m_fromDate = EncodeDate(y, 1, 1);
        break;
    default:
        break;
    }
}

void TkivDateRange::kivChange(QObject *, bool tigerEvent)
{
    if (OnQelChangeIndex) {
        // The owner's handler gets both dates set to today and replaces the built-in computation.
        m_fromDate = m_toDate = Date();
        OnQelChangeIndex(this, currentIndex(), m_fromDate, m_toDate);
    } else {
        DoDefChange();
    }
    // The linked edits get the dates with offsets, while the range event gets the plain stored
    // days.
    if (m_toEdit)
        m_toEdit->setDateTime(QelToDate());
    if (m_fromEdit)
        m_fromEdit->setDateTime(QelFromDate());
    if (tigerEvent && OnQelRangeChange)
        OnQelRangeChange(this, m_fromDate, m_toDate);
}

void TkivDateRange::Loaded()
{
    TkivDateRangeBase::Loaded();
    ApplyLockHeight();
}

void TkivDateRange::parentSet()
{
    // The list can be built only once the control is placed on a form.
    setQelShowCount(m_showCount);
    // Owner-drawn items 13 px high made a 19 px box (QelLockHeight); off, a plain list.
    ApplyLockHeight();
}

bool TkivDateRange::event(QEvent *e)
{
    const bool result = TkivDateRangeBase::event(e);
    // Each new parent calls parentSet; once the list is built, setQelShowCount ignores it.
    if (e->type() == QEvent::ParentChange && parentWidget())
        parentSet();
    return result;
}

void TkivDateRange::keyPressEvent(QKeyEvent *e)
{
    // Enter never reaches the combo box; without modifiers and with Tabs off, it moves to the next
    // control.
    if (IsEnterKey(e->key())) {
        if (NoModifiers(e->modifiers()) && !m_wantTabs)
            SelectNextDlgControl(this, false);
        e->accept();
        return;
    }
    TkivDateRangeBase::keyPressEvent(e);
}
