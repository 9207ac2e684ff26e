#include "controls/grids/edits/line_edits.h"

#include "platform/vcl/sysutils.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>

TQelLineEdit::TQelLineEdit(QWidget *parent)
    : TQelDataEdit<QLineEdit>(parent), m_card([this] { return text(); }, [this] { clear(); })
{
    ApplyLockHeight();
    connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
}

void TQelLineEdit::keyPressEvent(QKeyEvent *e)
{
    // Key-down part.
    m_returnKeyDown = IsEnterKey(e->key());
    if (m_style == esCard)
        m_card.KeyDown();
    if (e->matches(QKeySequence::Paste)) {
        if (CanPasteForEditStyle(m_style))
            TQelDataEdit<QLineEdit>::keyPressEvent(e);
        else
            e->accept();
        return;
    }
    // Key-press part: the character filter; Enter never reaches the edit.
    if (IsEnterKey(e->key())) {
        if (!EnterPressed(e))
            e->accept();
        return;
    }
    if (KeyRefusedByStyle(m_style, text(), cursorPosition(), e)) {
        e->accept();
        return;
    }
    TQelDataEdit<QLineEdit>::keyPressEvent(e);
}

void TQelLineEdit::keyReleaseEvent(QKeyEvent *e)
{
    TQelDataEdit<QLineEdit>::keyReleaseEvent(e);
    if (!e->isAutoRepeat())
        m_returnKeyDown = false;
}

void TQelLineEdit::contextMenuEvent(QContextMenuEvent *e)
{
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    const QString pasteText = QLineEdit::tr("&Paste");
    for (QAction *action : menu->actions()) {
        if (!action->text().startsWith(pasteText))
            continue;
        action->disconnect();
        connect(action, &QAction::triggered, this, [this] {
            if (CanPasteForEditStyle(m_style))
                paste();
        });
    }
    menu->exec(e->globalPos());
}

void TQelLineEdit::mouseReleaseEvent(QMouseEvent *e)
{
    // The middle button pastes the selection clipboard.
    if (e->button() == Qt::MiddleButton && !CanPasteForEditStyle(m_style, QClipboard::Selection)) {
        e->accept();
        return;
    }
    TQelDataEdit<QLineEdit>::mouseReleaseEvent(e);
}

void TQelLineEdit::dropEvent(QDropEvent *e)
{
    if (e->mimeData()->hasText() && !IsPasteTextAllowed(m_style, e->mimeData()->text())) {
        e->ignore();
        return;
    }
    TQelDataEdit<QLineEdit>::dropEvent(e);
}

void TQelLineEdit::inputMethodEvent(QInputMethodEvent *e)
{
    // Text from an input method is typed text too.
    if (!e->commitString().isEmpty()) {
        if (m_style == esCard)
            m_card.KeyDown();
        if (!IsTypedTextAllowed(m_style, text(), cursorPosition(), e->commitString())) {
            QInputMethodEvent stripped(e->preeditString(), e->attributes());
            TQelDataEdit<QLineEdit>::inputMethodEvent(&stripped);
            return;
        }
    }
    TQelDataEdit<QLineEdit>::inputMethodEvent(e);
}

// ---- TkivEdit

TkivEdit::TkivEdit(QWidget *parent) : TQelLineEdit(parent)
{
    m_focusColor = clSkyBlue;
}

bool TkivEdit::EnterPressed(QKeyEvent *e)
{
    if (NoModifiers(e->modifiers()) && !m_wantTabs)
        SelectNextDlgControl(this, false);
    e->accept();
    return true;
}

void TkivEdit::TextChanged()
{
    if (parentWidget())
        TrackValue(text());
}

// ---- TkivLabeledEdit

TkivLabeledEdit::TkivLabeledEdit(QWidget *parent) : TQelLineEdit(parent)
{
    m_labels = std::make_unique<TEditLabels>(this, true);
    m_labels->Caption()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_labels->SetPosition(lpAbove);
    m_labels->SetCaptionVisible(true);
    m_caption = m_labels->CaptionText();
    QPalette pal = palette();
    pal.setColor(QPalette::PlaceholderText, ToQColor(kHintTextColor));
    setPalette(pal);
}

void TkivLabeledEdit::setQelCaption(const QString &text)
{
    m_caption = text;
    m_labels->SetCaptionText(text);
}

void TkivLabeledEdit::setQelHintText(const QString &text)
{
    setPlaceholderText(text);
    update();
}

int TkivLabeledEdit::AsInteger(int def) const
{
    return StrToIntDef(text(), def);
}

double TkivLabeledEdit::AsFloat(int def) const
{
    return StrToFloatDef(text(), def);
}

void TkivLabeledEdit::Loaded()
{
    TQelLineEdit::Loaded();
    m_labels->AutoSize();
    m_labels->SetCaptionText(m_caption);
}

bool TkivLabeledEdit::EnterPressed(QKeyEvent *)
{
    return false; // moves on when the key comes up
}

void TkivLabeledEdit::TextChanged()
{
    TrackValue(text(), false);
}

void TkivLabeledEdit::keyReleaseEvent(QKeyEvent *e)
{
    if (IsEnterKey(e->key()) && !e->isAutoRepeat()) {
        const bool wentDownHere = m_returnKeyDown;
        m_returnKeyDown = false;
        if (wentDownHere && !(e->modifiers() & Qt::ShiftModifier) && !m_wantTabs)
            MoveToNextControl(this, OnQelNextCtrl);
        e->accept();
        return;
    }
    TQelLineEdit::keyReleaseEvent(e);
}

bool TkivLabeledEdit::event(QEvent *e)
{
    const bool result = TQelLineEdit::event(e);
    if (m_labels)
        m_labels->ControlEvent(e);
    return result;
}
