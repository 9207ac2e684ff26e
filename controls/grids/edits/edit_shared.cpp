/*
 * Turns an edit style into rules for what may be typed or pasted, and for how typed text reads as
 * a number; it also holds the drawing and focus helpers the edit family shares. Key filtering goes
 * through FilterEditKey: IsTypedTextAllowed replays it one character at a time, and
 * KeyRefusedByStyle feeds it from key events. Pastes go through IsPasteCharAllowed with 1-based
 * positions, and ReadTypedNumber turns finished text into plain decimal text. ApplyErrorState,
 * StateBorderColor and PaintEditBorder pick and draw the two-pixel border, while TEditFrameStyle
 * keeps the platform frame from being drawn under an edit that paints its own. Focus moves walk
 * the form's focus chain but leave grid cell editors alone.
 */
#include "controls/grids/edits/edit_shared.h"

#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/widgets/qt_color.h"
#include "platform/win/widgets/system_widgets.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QWidget>
#include <algorithm>

namespace
{

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Control characters that pass every style: Ctrl+C, Backspace, Enter, Ctrl+V .. Ctrl+Z.
bool isPassingControl(QChar c)
{
    const ushort u = c.unicode();
    return u == 3 || u == 8 || u == 13 || (u >= 22 && u <= 26);
}

// A minus is allowed only with the caret at 0, so in esInteger typing "-" into "12" with the caret
// at 2 is refused.
bool keyAllowed(TEditStyle style, const QString &text, int selStart, QChar key)
{
    const QChar dot = QLatin1Char('.');
    const QChar minus = QLatin1Char('-');
    switch (style) {
    case esDefault:
        return true;
    case esInteger:
        if (key == minus)
            return selStart == 0;
        return isDigit(key);
    case esABSInteger:
    case esCard:
        return isDigit(key);
    case esFloat:
        if (key == minus)
            return selStart == 0;
        // The whole text is searched for a point, so a selection covering the old point still
        // refuses a new one. Caret 0, and caret 1 behind a leading minus, are refused so that a
        // point never opens the number: "-" then "." gives no "-.".
        if (key == dot)
            return !text.contains(dot) && selStart != 0 &&
                   !(selStart == 1 && text.startsWith(minus));
        return isDigit(key);
    case esABSFloat:
        if (key == dot)
            return !text.contains(dot) && selStart != 0;
        return isDigit(key);
    case esCode:
        return key == dot || isDigit(key) || isAsciiLetter(key);
    }
    return true;
}

} // namespace

// Any input type not listed falls through to esDefault, which lets every key and paste through.
TEditStyle InputTypeToEditStyle(const TInputPara &para)
{
    switch (para.InputType) {
    case itInteger:
        return esInteger;
    case itWord:
    case itCount:
        return esABSInteger;
    case itFloat:
    case itMoney:
        return esFloat;
    case itABSFloat:
        return esABSFloat;
    case itCode:
        return esCode;
    case itCard:
        return esCard;
    default:
        return esDefault;
    }
}

// Passing control keys skip the style check. Enter passes that check but is then cleared anyway,
// so the caller sees QChar(0) for it in every style.
void FilterEditKey(TEditStyle style, const QString &text, int selStart, QChar &key)
{
    if (!isPassingControl(key) && !keyAllowed(style, text, selStart, key))
        key = QChar(0);
    // No single-line control may beep or take a line break; Enter is handled on key-down
    // and key-up.
    if (key.unicode() == 13)
        key = QChar(0);
}

// text is taken by value so each accepted character can be inserted and the next one judged
// against the grown text and the advanced caret; for example, esFloat typing "1.2" at pos 0 checks
// "." against "1" at caret 1.
bool IsTypedTextAllowed(TEditStyle style, QString text, int pos, const QString &typed)
{
    for (QChar c : typed) {
        QChar k = c;
        FilterEditKey(style, text, pos, k);
        if (k.isNull())
            return false;
        // The original character is inserted, not the filtered copy; the two are equal here,
        // because a refused character has already returned false.
        text.insert(pos++, c);
    }
    return true;
}

// Ctrl or Meta chords, and keys whose first character is not printable, are never refused here, so
// shortcuts and editing keys reach the control.
bool KeyRefusedByStyle(TEditStyle style, const QString &text, int pos, const QKeyEvent *e)
{
    if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    const QString typed = e->text();
    if (typed.isEmpty() || !typed.at(0).isPrint())
        return false;
    return !IsTypedTextAllowed(style, text, pos, typed);
}

bool IsNumberStyle(TEditStyle style)
{
    return style == esInteger || style == esABSInteger || style == esFloat || style == esABSFloat;
}

namespace
{
// The full-width forms an input method gives for ASCII ("１２", "１．５", "1，000", "－５")
// read as their ASCII forms, as Unicode's compatibility mapping has them. Only that block:
// the mapping would also make "1²" read as 12.
QString asciiForms(const QString &typed)
{
    // Only the full-width ASCII block and the ideographic space are mapped; every other character
    // is copied as it is.
    QString out = typed;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFEE0));
        else if (u == 0x3000)
            c = QLatin1Char(' ');
    }
    return out;
}
} // namespace

// Worked through: for esFloat, "1,234.5e-2" gives whole "1234" (grouped), fraction "5" and
// exponent -2. That makes digits "12345" and at 4-2=2, so intPart is "12", fracPart is "345" and
// the result is "12.345".
std::optional<QString> ReadTypedNumber(TEditStyle style, const QString &typed)
{
    constexpr int kMaxExponent = 30;
    const QString text = asciiForms(typed).trimmed();
    if (text.isEmpty())
        return text;
    int i = 0;
    bool negative = false;
    // A sign is taken only as the first character; a "+" just leaves negative false.
    if (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))
        negative = text[i++] == QLatin1Char('-');
    const int unsignedFrom = i;
    // Whole part: digits, or groups of three behind a first group of one to three digits.
    QString whole;
    bool grouped = false;
    int groupDigits = 0;
    // A comma is accepted after a first group of one to three digits that does not start with 0,
    // and after exactly three digits for later groups. "1,000" passes; "0,123", "1234,567" and
    // ",5" are refused.
    for (; i < text.size() && (isDigit(text[i]) || text[i] == QLatin1Char(',')); ++i) {
        if (text[i] == QLatin1Char(',')) {
            const bool firstGroupFits = !grouped && groupDigits >= 1 && groupDigits <= 3 &&
                                        whole.front() != QLatin1Char('0');
            if (!(firstGroupFits || (grouped && groupDigits == 3)))
                return std::nullopt;
            grouped = true;
            groupDigits = 0;
            continue;
        }
        whole += text[i];
        ++groupDigits;
    }
    // The last group must also have three digits, so "1,00" is refused.
    if (grouped && groupDigits != 3)
        return std::nullopt;
    QString fraction;
    bool point = false;
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        point = true;
        for (++i; i < text.size() && isDigit(text[i]); ++i)
            fraction += text[i];
    }
    // A lone point or sign with no digits on either side is no number; ".5" and "5." pass.
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    int exponent = 0;
    bool hasExponent = false;
    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        hasExponent = true;
        bool minus = false;
        if (++i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
            minus = text[i++] == QLatin1Char('-');
        const int start = i;
        // The loop stops as soon as the exponent exceeds the limit, so "e31" ends at 31 and is
        // refused rather than growing without bound. Leading zeros, as in "e030", still read as
        // 30.
        for (; i < text.size() && isDigit(text[i]) && exponent <= kMaxExponent; ++i)
            exponent = exponent * 10 + text[i].digitValue();
        if (i == start || exponent > kMaxExponent)
            return std::nullopt;
        if (minus)
            exponent = -exponent;
    }
    if (i != text.size())
        return std::nullopt;

    // The digits with the point moved by the exponent.
    const QString digits = whole + fraction;
    // at is where the point lands in digits. Zero or less pads zeros in front of the fraction;
    // past the end pads zeros after the whole part. For example, "1.5e3" gives digits "15", at 4
    // and intPart "1500".
    const int at = int(whole.size()) + exponent;
    QString intPart, fracPart;
    if (at <= 0) {
        fracPart = QString(-at, QLatin1Char('0')) + digits;
    } else if (at >= digits.size()) {
        intPart = digits + QString(at - int(digits.size()), QLatin1Char('0'));
    } else {
        intPart = digits.left(at);
        fracPart = digits.mid(at);
    }
    const auto allZero = [](const QString &t) {
        return std::all_of(t.begin(), t.end(), [](QChar c) { return c == QLatin1Char('0'); });
    };
    // Zero is judged on all the digits, so "-0.0" counts as zero: it loses its minus and is not
    // refused by the ABS styles.
    const bool zero = allZero(digits);
    const bool wholeOnly = style == esInteger || style == esABSInteger;
    const bool fractionZero = allZero(fracPart);
    // Whole-number styles accept a point only with a zero fraction: "5." and "5.0" give "5", while
    // "5.1" gives none.
    if (wholeOnly && !fractionZero)
        return std::nullopt;
    if (negative && !zero && (style == esABSInteger || style == esABSFloat))
        return std::nullopt;
    // The plain branch below needs a whole part, so ".5" goes on to be written as "0.5", while
    // "0012" in esFloat comes back unchanged.
    const QString sign = negative && !zero ? QStringLiteral("-") : QString();
    // A plain decimal keeps its digits as typed.
    if (!grouped && !hasExponent && !(wholeOnly && point) && !whole.isEmpty())
        return sign + text.mid(unsignedFrom);
    // Leading zeros are trimmed but one is kept, so "000" becomes "0"; an empty intPart is then
    // set to "0".
    while (intPart.size() > 1 && intPart.front() == QLatin1Char('0'))
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    if (wholeOnly || fracPart.isEmpty())
        return sign + intPart;
    return sign + intPart + QLatin1Char('.') + fracPart;
}

// index is 1-based, so a minus passes only as the first character. esCard refuses every character,
// leaving only an empty paste allowed.
bool IsPasteCharAllowed(TEditStyle style, QChar c, int index)
{
    const QChar minus = QLatin1Char('-');
    switch (style) {
    case esDefault:
        return true;
    case esInteger:
        return isDigit(c) || (c == minus && index == 1);
    case esABSInteger:
        return isDigit(c);
    case esFloat:
        return isDigit(c) || c == QLatin1Char('.') || (c == minus && index == 1);
    case esABSFloat:
        return isDigit(c) || c == QLatin1Char('.');
    case esCode:
        return isDigit(c) || c == QLatin1Char('.') || isAsciiLetter(c);
    case esCard:
        return false;
    }
    return true;
}

bool IsPasteTextAllowed(TEditStyle style, const QString &input)
{
    // The characters checked are those that come back from the ANSI round trip, which need not be
    // the ones given.
    const QString text = qel::ansi::decode(qel::ansi::encode(input));
    if (text.isEmpty())
        return true;
    for (int i = 0; i < text.size(); ++i)
        if (!IsPasteCharAllowed(style, text.at(i), i + 1))
            return false;
    return true;
}

bool CanPasteForEditStyle(TEditStyle style, QClipboard::Mode mode)
{
    // Without a clipboard the empty text is checked, and an empty text is always allowed.
    if (style == esDefault)
        return true;
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return IsPasteTextAllowed(style, clipboard ? clipboard->text(mode) : QString());
}

void ApplyErrorState(QWidget *control, bool isError, const QString &hintText, TColor &color,
                     QString &oldHint, bool &errorState)
{
    const IQelEdit *edit = dynamic_cast<const IQelEdit *>(control);
    const bool checkBox = edit && edit->EditKind() == TEditKind::CheckBox;
    if (isError) {
        oldHint = control->toolTip();
        // An empty tool tip is stored as a single blank so that oldHint is non-empty while the
        // error shows; clearing the error trims it back to the empty tip.
        if (oldHint.isEmpty())
            oldHint = QStringLiteral(" ");
        control->setToolTip(hintText);
        color = kErrorColor;
    } else {
        if (!oldHint.isEmpty())
            control->setToolTip(oldHint.trimmed());
        // A check box keeps its tint after the mark is cleared.
        if (!checkBox)
            color = clWindow;
    }
    errorState = isError;
    // A check box drawn in the Qelkiv style gets no repaint request here.
    if (!(checkBox && edit->QelkivStyle()))
        PaintStateBorder(control, isError);
}

// The checks run in a fixed order: disabled wins over error, error over the mouse, and the mouse
// over the focus, which a check box ignores.
TColor StateBorderColor(const QWidget *control, bool isError)
{
    if (!control->isEnabled())
        return clInactiveBorder;
    if (isError)
        return clRed;
    const IQelEdit *edit = dynamic_cast<const IQelEdit *>(control);
    if (IsMouseInControl(control, true))
        return clHighlight;
    const bool checkBox = edit && edit->EditKind() == TEditKind::CheckBox;
    const bool focused = edit ? edit->EditFocused() : control->hasFocus();
    if (!checkBox && focused)
        return clHighlight;
    return kNormalBorder;
}

void PaintStateBorder(QWidget *control, bool /*isError*/)
{
    const IQelEdit *edit = dynamic_cast<const IQelEdit *>(control);
    if (control && (!edit || edit->QelkivFocus()))
        control->update();
}

bool EditBorderPainted(const IQelEdit &edit, TColor color)
{
    switch (edit.EditKind()) {
    case TEditKind::Memo:
    case TEditKind::DateTimeEdit:
        return !edit.QelkivGrid();
    case TEditKind::ButtonedEdit:
        return !edit.QelkivGrid() && edit.HasEditFrame();
    case TEditKind::Edit:
    case TEditKind::LabeledEdit:
        return edit.HasEditFrame();
    case TEditKind::CheckBox:
        // A check box is framed only while highlighted, which StateBorderColor gives it only under
        // the mouse.
        return color == clHighlight;
    default:
        return true;
    }
}

void PaintEditBorder(QWidget *control, QPainter &painter, TColor color)
{
    const IQelEdit *edit = dynamic_cast<const IQelEdit *>(control);
    if (edit && !EditBorderPainted(*edit, color))
        return;
    const TColor rgb = ColorToRGB(color);
    TColor inner = clWindow;
    if (color == clHighlight) {
        // With the highlight colour, the inner frame has each channel lifted by 40 and capped at
        // 255, so a channel of 230 becomes 255. Any other colour gets a window-coloured inner
        // frame.
        auto lighter = [](int v) { return std::min(255, v + 40); };
        inner = RGBColor(lighter(GetRValue(rgb)), lighter(GetGValue(rgb)), lighter(GetBValue(rgb)));
    }
    const QRect r = control->rect();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(ToQColor(rgb));
    // With antialiasing off and a one-pixel pen, a drawn rectangle covers one pixel more than its
    // size; the -1 and -2 keep both frames inside rect().
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.setPen(ToQColor(inner));
    painter.drawRect(r.adjusted(1, 1, -2, -2));
    painter.restore();
}

// Walks up the parents. A grid ancestor makes the control a cell editor, and the walk goes past a
// widget only when it is the viewport of a scroll area. So an editor on a grid's viewport is
// found, and any other parent ends the walk with false.
bool IsGridCellEditor(const QWidget *control)
{
    // In-cell editors live on the grid or on its viewport.
    for (const QWidget *w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (w->inherits("TStringGrid") || w->inherits("TCustomGrid"))
            return true;
        const auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget());
        if (!area || area->viewport() != w)
            return false;
    }
    return false;
}

void SelectNextDlgControl(QWidget *control, bool previous)
{
    if (!control || IsGridCellEditor(control))
        return;
    QWidget *form = control->window();
    if (!form || form == control)
        return;
    QWidget *w = control;
    // The chain is a ring; a broken ring must not loop for ever.
    for (int guard = 0; guard < 100000; ++guard) {
        // Stops without moving when the chain ends or wraps back to the control, so a form with no
        // other tab stop keeps its focus where it is.
        w = previous ? w->previousInFocusChain() : w->nextInFocusChain();
        if (!w || w == control)
            return;
        // The control's own children (a grid's cell editor) are not the next control.
        if (w == form || w->window() != form || w->focusProxy() || control->isAncestorOf(w))
            continue;
        // A candidate must be enabled, visible within the form and accept tab focus; widgets with
        // a focus proxy were already skipped above.
        if (!w->isEnabled() || !w->isVisibleTo(form) || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        w->setFocus(previous ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return;
    }
}

// The handler gets the control and True and may set cancel; without a handler the focus always
// moves on.
void MoveToNextControl(QWidget *control, const TOnNextCtrl &askNext)
{
    bool cancel = false;
    if (askNext)
        askNext(control, true, cancel);
    if (!cancel)
        SelectNextDlgControl(control, false);
}

// Lookup edits return their parameters without copying the value, whatever copyValue says. The
// other listed kinds copy CopyValueText into DataValue only when they have parameters.
TInputPara *GetControlInputPara(QWidget *control, bool copyValue)
{
    IQelEdit *edit = dynamic_cast<IQelEdit *>(control);
    if (!edit)
        return nullptr;
    switch (edit->EditKind()) {
    case TEditKind::ButtonedEdit:
    case TEditKind::CRMButtonEdit:
        return edit->QelInputPara();
    case TEditKind::Edit:
    case TEditKind::LabeledEdit:
    case TEditKind::Memo:
    case TEditKind::CheckBox:
    case TEditKind::DateTimeEdit:
        if (TInputPara *para = edit->QelInputPara()) {
            if (copyValue)
                para->DataValue = edit->CopyValueText();
            return para;
        }
        return nullptr;
    default:
        return nullptr;
    }
}

bool IsEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

namespace
{
class TEditFrameStyle : public QProxyStyle
{
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        // Only the line-edit panel is replaced, and only for an edit that paints its own border.
        // There just the Base brush fills the rect, and the border drawn from the paint event
        // covers the edge.
        if (element == PE_PanelLineEdit) {
            const auto *edit = dynamic_cast<const IQelEdit *>(widget);
            if (edit && edit->PaintsOwnBorder()) {
                painter->fillRect(option->rect, option->palette.brush(QPalette::Base));
                return;
            }
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};
} // namespace

QStyle *EditFrameStyle()
{
    // One for the application, gone with it; an edit that outlives it falls back to the
    // application's style.
    static QPointer<QStyle> style;
    // The style is made lazily once qApp exists and is parented to it, so the QPointer turns null
    // when the application deletes it. Before an application exists the result is null.
    if (!style && qApp) {
        style = new TEditFrameStyle;
        style->setParent(qApp);
    }
    return style;
}
