#pragma once
// The shared half of every edit control, as mixins over the Qt widget each one wraps:
//  - TQelEditBase: background colour, focus colours, the state border, Tab handling and
//    the height lock;
//  - TQelDataEdit: the input parameters, error marking and value tracking;
//  - TQelLabelled: the caption label and required mark beside the control.
// A control derives from one chain, e.g. TQelLabelled<TQelDataEdit<QSpinBox>>, through a
// type alias (moc needs a plain base name).
//
// Call order for owners: construct, set properties, then call Loaded() once (there is no
// form streaming, so nothing else does).

#include "controls/grids/edits/edit_labels.h"
#include "controls/grids/edits/edit_shared.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>
#include <memory>
#include <type_traits>

template <class Base> class TQelEditBase : public Base, public IQelEdit
{
public:
    explicit TQelEditBase(QWidget *parent) : Base(parent)
    {
        if constexpr (std::is_base_of_v<QLineEdit, Base>)
            this->QWidget::setStyle(EditFrameStyle());
    }

    // Background colour (the original's Color).
    TColor Color() const { return m_color; }
    void setColor(TColor c)
    {
        m_color = c;
        ApplyColor(ToQColor(ColorToRGB(c)));
        this->update();
    }

    bool QelkivFocus() const override { return m_kivFocus; }
    void setQelkivFocus(bool on)
    {
        m_kivFocus = on;
        this->update();
    }
    TColor QelFocusColor() const { return m_focusColor; }
    void setQelFocusColor(TColor c) { m_focusColor = c; }
    TColor QelFocusBorderColor() const { return m_focusBorderColor; }
    void setQelFocusBorderColor(TColor c) { m_focusBorderColor = c; }
    bool QelWantTabs() const { return m_wantTabs; }
    void setQelWantTabs(bool on) { m_wantTabs = on; }
    bool QelLockHeight() const { return m_lockHeight; }
    void setQelLockHeight(bool on)
    {
        m_lockHeight = on;
        ApplyLockHeight();
    }

    // Stored only; the border shown always follows the state rules.
    TColor BorderColor() const { return m_borderColor; }
    void SetBorderColor(TColor c)
    {
        m_borderColor = c;
        if (this->parentWidget() && m_kivFocus)
            PaintStateBorder(this, QelErrorState());
    }

    bool EditFocused() const override { return this->hasFocus(); }
    bool PaintsOwnBorder() const override
    {
        if (!PaintsBorderInPaintEvent() || !m_kivFocus || !this->parentWidget())
            return false;
        // Only a check box's border depends on the colour.
        return EditBorderPainted(*this, this->EditKind() == TEditKind::CheckBox
                                            ? StateBorderColor(this, this->QelErrorState())
                                            : clHighlight);
    }

    // End of setting up: the stored focus colours go back to the system's.
    virtual void Loaded()
    {
        m_focusColor = clWindow;
        m_focusBorderColor = clHighlight;
    }

protected:
    // Colour a focused control takes and returns to.
    virtual bool FocusColoursApply() const { return m_kivFocus && !QelErrorState(); }
    virtual TColor ExitColor() const { return clWindow; }
    // The memo paints its border from its frame's paint event instead.
    virtual bool PaintsBorderInPaintEvent() const { return true; }
    // Whether Tab reaches the control (the original's dialog code).
    virtual bool WantsTab(Qt::KeyboardModifiers mods) const
    {
        return m_wantTabs &&
               !(m_tabNeedsNoCtrlAlt && (mods & (Qt::ControlModifier | Qt::AltModifier)));
    }

    virtual void ApplyColor(const QColor &c)
    {
        QPalette pal = this->palette();
        pal.setColor(QPalette::Base, c);
        if constexpr (std::is_base_of_v<QComboBox, Base>)
            pal.setColor(QPalette::Button, c);
        this->setPalette(pal);
    }

    virtual void ApplyLockHeight()
    {
        if (!m_heightLockable)
            return;
        if (m_lockHeight) {
            this->setFixedHeight(kLockedHeight);
        } else {
            this->setMinimumHeight(0);
            this->setMaximumHeight(QWIDGETSIZE_MAX);
        }
    }

    // Draws the state border with a painter on the control itself.
    void PaintBorderNow()
    {
        if (!m_kivFocus || !this->parentWidget())
            return;
        QPainter p(this);
        PaintEditBorder(this, p, StateBorderColor(this, QelErrorState()));
    }

    static bool NoModifiers(Qt::KeyboardModifiers mods)
    {
        return !(mods &
                 (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    }

    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto *ke = static_cast<QKeyEvent *>(e);
            if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
                if (WantsTab(ke->modifiers())) {
                    // The control keeps the Tab even when it has no use for it.
                    this->keyPressEvent(ke);
                    ke->accept();
                    return true;
                }
                // Tab leaves the control (pickers would otherwise walk their sections);
                // with Ctrl or Alt it is the form's (page controls switch pages).
                if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
                    ke->ignore();
                    return false;
                }
                const bool back =
                    ke->key() == Qt::Key_Backtab || (ke->modifiers() & Qt::ShiftModifier);
                this->QWidget::focusNextPrevChild(!back);
                return true;
            }
        }
        return Base::event(e);
    }

    void focusInEvent(QFocusEvent *e) override
    {
        Base::focusInEvent(e);
        if (!isUserFocusChange(e))
            return;
        if (FocusColoursApply()) {
            setColor(m_focusColor);
            SetBorderColor(m_focusBorderColor);
        }
        this->update();
    }

    void focusOutEvent(QFocusEvent *e) override
    {
        Base::focusOutEvent(e);
        if (!isUserFocusChange(e))
            return;
        if (FocusColoursApply()) {
            setColor(ExitColor());
            SetBorderColor(kNormalBorder);
        }
        this->update();
    }

    void enterEvent(QEnterEvent *e) override
    {
        Base::enterEvent(e);
        if (m_kivFocus)
            this->update();
    }

    void leaveEvent(QEvent *e) override
    {
        Base::leaveEvent(e);
        if (m_kivFocus)
            this->update();
    }

    void changeEvent(QEvent *e) override
    {
        Base::changeEvent(e);
        if (e->type() == QEvent::EnabledChange && m_kivFocus)
            this->update();
    }

    void paintEvent(QPaintEvent *e) override
    {
        Base::paintEvent(e);
        if (PaintsBorderInPaintEvent())
            PaintBorderNow();
    }

    TColor m_color = clWindow;
    TColor m_borderColor = kNormalBorder;
    bool m_kivFocus = true;
    TColor m_focusColor = clWindow;
    TColor m_focusBorderColor = clHighlight;
    bool m_wantTabs = false;
    bool m_returnKeyDown = false;
    bool m_lockHeight = true;
    bool m_heightLockable = true;
    bool m_tabNeedsNoCtrlAlt = false;

private:
    // A context menu or another application taking the keyboard is not leaving the
    // control: the original sees no exit then.
    static bool isUserFocusChange(const QFocusEvent *e)
    {
        return e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason;
    }
};

template <class Base> class TQelDataEdit : public TQelEditBase<Base>
{
public:
    explicit TQelDataEdit(QWidget *parent) : TQelEditBase<Base>(parent) {}

    TInputPara *QelInputPara() override { return &m_para; }
    bool QelErrorState() const override { return m_error; }

    // Marks the control in error with the hint, or clears the mark and brings the old
    // hint back.
    void SetError(bool isError, const QString &hintText)
    {
        TColor c = this->m_color;
        ApplyErrorState(this, isError, hintText, c, m_oldHint, m_error);
        this->setColor(c);
    }

    TQelEditorChange OnQelEditorChange;

protected:
    // After a change: store the value, clear the error mark and tell the form when the
    // value differs from what was stored.
    void TrackValue(const QString &value, bool clearAfterStore = true)
    {
        const bool differs = value != m_para.DataValue;
        if (m_error)
            SetError(false, m_oldHint);
        m_para.DataValue = value;
        m_para.DataNull = false;
        m_para.Modified = true;
        if (clearAfterStore)
            SetError(false, QString());
        if (differs && OnQelEditorChange)
            OnQelEditorChange(this, value);
    }

    TInputPara m_para;
    bool m_error = false;
    QString m_oldHint;
};

template <class Base> class TQelLabelled : public Base
{
public:
    explicit TQelLabelled(QWidget *parent) : Base(parent)
    {
        m_labels = std::make_unique<TEditLabels>(this, true);
        QObject::connect(this, &QObject::objectNameChanged, this,
                         [this](const QString &name) { m_labels->NameChanged(name); });
    }

    QLabel *QelEditLabel() const { return m_labels->Caption(); }
    QString QelCaption() const { return m_labels->CaptionText(); }
    void setQelCaption(const QString &text) { m_labels->SetCaptionText(text); }
    TLabelPosition QelLabelPosition() const { return m_labels->Position(); }
    void setQelLabelPosition(TLabelPosition p) { m_labels->SetPosition(p); }
    int QelLabelSpacing() const { return m_labels->Spacing(); }
    void setQelLabelSpacing(int s) { m_labels->SetSpacing(s); }
    bool QelLabelVisible() const { return m_labels->CaptionVisible(); }
    void setQelLabelVisible(bool on) { m_labels->SetCaptionVisible(on); }
    bool QelNeeded() const { return m_labels->Needed(); }
    void setQelNeeded(bool on) { m_labels->SetNeeded(on); }

    void Loaded() override
    {
        Base::Loaded();
        m_labels->AutoSize();
    }

protected:
    bool event(QEvent *e) override
    {
        const bool result = Base::event(e);
        if (m_labels)
            m_labels->ControlEvent(e);
        return result;
    }

    std::unique_ptr<TEditLabels> m_labels;
};
