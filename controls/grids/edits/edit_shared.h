#pragma once
// Behaviour shared by the data-bound edit controls: the typing and paste filters, error
// marking, the two-pixel state border, moving to the next control of the form, and the
// interface through which grids and forms reach any member of the family.

#include "controls/grids/edits/input_para.h"
#include "platform/vcl/color.h"

#include <QClipboard>
#include <QString>
#include <optional>

class QKeyEvent;
class QPainter;
class QStyle;
class QWidget;

// The members of the family, for the few rules that differ between them.
enum class TEditKind {
    Edit,
    LabeledEdit,
    Memo,
    CheckBox,
    SpinEdit,
    DateTimeEdit,
    DateRange,
    ButtonedEdit,
    CRMButtonEdit,
    ComboEdit
};

// Implemented by every edit control of the family; reached from a QWidget with
// dynamic_cast (see GetControlInputPara).
class IQelEdit
{
public:
    virtual ~IQelEdit() = default;
    virtual TEditKind EditKind() const = 0;
    // The control's parameters; null on controls without (the date range).
    virtual TInputPara *QelInputPara() = 0;
    // The value as value tracking stores it in DataValue.
    virtual QString EditValue() const = 0;
    // The value GetControlInputPara copies (a date-time edit uses one fixed form).
    virtual QString CopyValueText() const { return EditValue(); }
    virtual bool QelErrorState() const { return false; }
    virtual bool QelkivGrid() const { return false; }
    virtual bool QelkivFocus() const = 0;
    virtual bool QelkivStyle() const { return false; }
    // False when the edit is drawn without a frame (BorderStyle bsNone).
    virtual bool HasEditFrame() const { return true; }
    // The lookup edit also counts as focused while its drop-down has the focus.
    virtual bool EditFocused() const = 0;
    // Whether the control's next paint draws the state border over its whole edge.
    virtual bool PaintsOwnBorder() const { return false; }
};

constexpr TColor kErrorColor = 0xD9D9FF;    // light red
constexpr TColor kNormalBorder = 0x808000;  // border of an idle control
constexpr TColor kHintTextColor = 0xD8D8D8; // grey hint text of an empty edit
constexpr int kLockedHeight = 19;
constexpr int kCardGuardMs = 300;

TEditStyle InputTypeToEditStyle(const TInputPara &para);

// Typing filter: a refused key becomes QChar(0). selStart is the 0-based caret position in
// text (a selection is not considered). Enter always becomes QChar(0).
void FilterEditKey(TEditStyle style, const QString &text, int selStart, QChar &key);

// Typed text (one key's text or an input method's commit) checked as if typed one
// character at a time from pos.
bool IsTypedTextAllowed(TEditStyle style, QString text, int pos, const QString &typed);

// Whether a key event's character is refused by the style. Shortcuts (Ctrl held) and
// keys without a printable character (Delete, Escape, arrows) are not typing.
bool KeyRefusedByStyle(TEditStyle style, const QString &text, int pos, const QKeyEvent *e);

// The number styles: esInteger, esABSInteger, esFloat and esABSFloat.
bool IsNumberStyle(TEditStyle style);

// The number a text typed for a number style stands for, as plain decimal text, or none when
// the text is no number of the style (a letter, a grouping that is none, a fraction where a
// whole number goes, a minus where no negative goes, an exponent past 30). Blanks around it
// are dropped, a leading "+" too; a plain decimal keeps its digits as typed; a thousands
// grouping ("1,000") and an exponent ("1e3") are written out ("1000"); a zero loses its
// minus ("-0" gives "0"). Full-width forms read as their ASCII forms ("１．５" is 1.5,
// "1，000" is 1000); other characters stay what they are ("。" is no point). An empty text
// stays empty.
std::optional<QString> ReadTypedNumber(TEditStyle style, const QString &text);

// Paste filter for one character at 1-based position index.
bool IsPasteCharAllowed(TEditStyle style, QChar c, int index);
// Whether the text may be pasted; it is taken through the ANSI code page first, and an
// empty text may always be pasted.
bool IsPasteTextAllowed(TEditStyle style, const QString &text);
// The same for the clipboard's current text.
bool CanPasteForEditStyle(TEditStyle style, QClipboard::Mode mode = QClipboard::Clipboard);

// Error marking: the control's tool tip is its hint. color, oldHint and errorState are the
// control's own fields; the caller applies color afterwards and repaints.
void ApplyErrorState(QWidget *control, bool isError, const QString &hintText, TColor &color,
                     QString &oldHint, bool &errorState);

// The colour the state border shows now (red in error, highlight under the mouse or with
// the focus, else $808000; the disabled colour on a disabled control).
TColor StateBorderColor(const QWidget *control, bool isError);
// Asks for a repaint; the border itself is drawn from the control's paint event.
void PaintStateBorder(QWidget *control, bool isError);
// Draws the two one-pixel frames on a painter opened on the control, following the
// class rules (nothing on in-cell editors or frameless edits; a check box only highlights).
void PaintEditBorder(QWidget *control, QPainter &painter, TColor color);
// Whether PaintEditBorder draws on this member of the family in that colour.
bool EditBorderPainted(const IQelEdit &edit, TColor color);
// The style of the family's line edits: the platform's, except that an edit whose own
// border covers its edge gets only its background under it (the platform's antialiased
// frame there would be painted over anyway, and costs more than the rest of the edit).
QStyle *EditFrameStyle();

// Moves the focus to the next (or previous) control in the tab order of the control's
// form. Nothing happens for an in-cell editor of a string grid or without a form.
void SelectNextDlgControl(QWidget *control, bool previous);
// Asks the control's OnQelNextCtrl handler (isNext True) and, unless it cancels, moves
// the focus to the next control.
void MoveToNextControl(QWidget *control, const TOnNextCtrl &askNext);
// Whether the control is an in-cell editor of a string grid.
bool IsGridCellEditor(const QWidget *control);

// The parameters of a lookup edit, plain, labelled or memo edit, check box or date-time
// edit; null for any other control. With copyValue the control's value is first copied
// into DataValue (a date-time as "yyyy-mm-dd hh:nn:ss"; lookup edits are not copied).
TInputPara *GetControlInputPara(QWidget *control, bool copyValue);

// Enter or keypad Enter.
bool IsEnterKey(int key);
