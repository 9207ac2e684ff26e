#pragma once
// The two date controls of the edit family: TkivDateTimeEdit, a date-time picker bound to
// a field, and TkivDateRange, a list of eleven date-range presets that computes a from-
// and a to-date and can feed two linked date-time edits.

#include "controls/grids/edits/edit_base.h"
#include "platform/vcl/date_time.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QPointer>

enum TDateTimeKind { dtkDate, dtkTime };

using TkivDateTimeEditBase = TQelLabelled<TQelDataEdit<QDateTimeEdit>>;

class TkivDateTimeEdit : public TkivDateTimeEditBase
{
    Q_OBJECT
public:
    explicit TkivDateTimeEdit(QWidget *parent = nullptr);

    TEditKind EditKind() const override { return TEditKind::DateTimeEdit; }
    QString EditValue() const override { return GetValue(); }
    QString CopyValueText() const override;
    bool QelkivGrid() const override { return m_kivGrid; }
    void setQelkivGrid(bool on) { m_kivGrid = on; }

    TDateTime DateTime() const;
    void setDateTime(TDateTime dt);
    using QDateTimeEdit::setDateTime;

    // The picker's format in the original picture codes (d M y h H m s t, quoted
    // literals); " " shows an empty field until the first key or change.
    QString Format() const;
    void setFormat(const QString &format);
    TDateTimeKind Kind() const { return m_kind; }
    void setKind(TDateTimeKind kind) { m_kind = kind; }

    // Sets the picker format and the value format; the kind follows the format's parts
    // (case-sensitive: "yy" "MM" "dd" for a date, "HH" "hh" "mm" "ss" "nn" for a time).
    void QelSetDateFormat(const QString &format);
    bool isDateTime() const { return m_isDateTime; }
    QString QelValueFormat() const { return m_valueFormat; }
    void setQelValueFormat(const QString &f) { m_valueFormat = f; }
    // After a typed change the caret moves on to the next part.
    bool QelInputSerial() const { return m_inputSerial; }
    void setQelInputSerial(bool on) { m_inputSerial = on; }

    // The date-time formatted with QelValueFormat (FormatDateTime codes).
    QString GetValue() const;
    // The part the caret is in: 5 second, 4 minute, 3 hour, 2 day, 1 month, 0 year or
    // none, -1 another part (AM/PM, milliseconds).
    int CheckPos() const;
    // Moves the caret right, part by part, until it is in posType; at most six moves.
    // Answers the number of moves made.
    int EnterPos(int posType);

    void Loaded() override;

    TOnTabKeyDown OnQelTabKeyDown;

    // Picture codes to Qt display formats and back.
    static QString PickerFormatToQt(const QString &format);
    static QString QtFormatToPicker(const QString &format);

protected:
    bool FocusColoursApply() const override
    {
        return !m_kivGrid && TkivDateTimeEditBase::FocusColoursApply();
    }
    TColor ExitColor() const override { return clWhite; }
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    QString textFromDateTime(const QDateTime &dt) const override;

private:
    void changed();
    void applyDisplayFormat(const QString &qtFormat);
    void leaveBlankLook();
    void moveToNextSection();

    bool m_isDateTime = false;
    bool m_kivGrid = false;
    bool m_inputSerial = false;
    bool m_keyDowning = false;
    bool m_blank = false;
    TDateTimeKind m_kind = dtkDate;
    QString m_valueFormat = QStringLiteral("yyyy-mm-dd hh:nn:ss");
};

using TkivDateRangeBase = TQelLabelled<TQelEditBase<QComboBox>>;

class TkivDateRange : public TkivDateRangeBase
{
    Q_OBJECT
public:
    explicit TkivDateRange(QWidget *parent = nullptr);

    TEditKind EditKind() const override { return TEditKind::DateRange; }
    TInputPara *QelInputPara() override { return nullptr; }
    QString EditValue() const override { return currentText(); }

    // The eleven preset texts, in item order.
    static QStringList PresetTexts();

    TkivDateTimeEdit *QelFromDateEdit() const { return m_fromEdit; }
    void setQelFromDateEdit(TkivDateTimeEdit *e) { m_fromEdit = e; }
    TkivDateTimeEdit *QelToDateEdit() const { return m_toEdit; }
    void setQelToDateEdit(TkivDateTimeEdit *e) { m_toEdit = e; }

    // Read: the from-day at 00:00:00 (to-day at 23:59:59) plus the offsets. Write: the
    // plain value is stored.
    TDateTime QelFromDate() const;
    void setQelFromDate(TDateTime d) { m_fromDate = d; }
    TDateTime QelToDate() const;
    void setQelToDate(TDateTime d) { m_toDate = d; }
    int QelDeltaHours() const { return m_deltaHours; }
    void setQelDeltaHours(int v) { m_deltaHours = v; }
    int QelDeltaMinutes() const { return m_deltaMinutes; }
    void setQelDeltaMinutes(int v) { m_deltaMinutes = v; }
    int QelDeltaSeconds() const { return m_deltaSeconds; }
    void setQelDeltaSeconds(int v) { m_deltaSeconds = v; }

    bool QelInitItems() const { return m_initItems; }
    void setQelInitItems(bool on) { m_initItems = on; }
    // Builds the preset list once (when the control gets its parent); a later write
    // takes effect only after QelInitListed has been cleared.
    int QelShowCount() const { return m_showCount; }
    void setQelShowCount(int n);
    bool QelInitListed() const { return m_initListed; }
    void setQelInitListed(bool on) { m_initListed = on; }
    int QelTag() const { return m_tag; }
    void setQelTag(int v) { m_tag = v; }

    // Makes the item current and recomputes the range; nothing for an index out of range.
    void ChangeIndex(int index, bool tigerEvent);
    // The built-in computation for the current item.
    void DoDefChange();
    void kivChange(QObject *sender, bool tigerEvent);

    void Loaded() override;

    TOnRangeChange OnQelRangeChange;
    TOnChangeIndex OnQelChangeIndex;

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void parentSet();
    TDateTime withOffsets(TDateTime day, int h, int m, int s) const;

    bool m_initListed = false;
    int m_deltaHours = 0;
    int m_deltaMinutes = 0;
    int m_deltaSeconds = 0;
    TDateTime m_fromDate = 0;
    TDateTime m_toDate = 0;
    QPointer<TkivDateTimeEdit> m_fromEdit;
    QPointer<TkivDateTimeEdit> m_toEdit;
    int m_showCount = 0;
    bool m_initItems = true;
    int m_tag = 0;
};
