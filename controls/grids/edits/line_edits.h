#pragma once
// The single-line members of the edit family: the plain edit TkivEdit and the labelled
// edit TkivLabeledEdit (the most used entry control of the forms), both on QLineEdit.

#include "controls/grids/edits/card_guard.h"
#include "controls/grids/edits/edit_base.h"

#include <QLineEdit>

// What both line edits share: the typing and paste filters of their character style and
// the card guard. QLineEdit::paste is not virtual, so the Paste shortcut, the context
// menu, the middle button and drops are filtered one by one.
class TQelLineEdit : public TQelDataEdit<QLineEdit>
{
public:
    explicit TQelLineEdit(QWidget *parent);

    QString EditValue() const override { return text(); }
    bool HasEditFrame() const override { return hasFrame(); }

    int QelMinLength() const { return m_card.MinLength(); }
    void setQelMinLength(int n) { m_card.setMinLength(n); }
    TTimer &CardTimer() { return m_card.Timer(); }

protected:
    TEditStyle style() const { return m_style; }
    void setStyle(TEditStyle s) { m_style = s; }

    // The key as it arrived, after the character filter: true when it was handled
    // (consumed) by the class, e.g. an Enter that moves on.
    virtual bool EnterPressed(QKeyEvent *e) = 0;
    virtual void TextChanged() = 0;

    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;

private:
    TEditStyle m_style = esDefault;
    TCardGuard m_card;
};

class TkivEdit : public TQelLineEdit
{
    Q_OBJECT
public:
    explicit TkivEdit(QWidget *parent = nullptr);

    TEditKind EditKind() const override { return TEditKind::Edit; }
    TEditStyle EditStyle() const { return style(); }
    void setEditStyle(TEditStyle s) { setStyle(s); }

protected:
    bool EnterPressed(QKeyEvent *e) override;
    void TextChanged() override;
};

class TkivLabeledEdit : public TQelLineEdit
{
    Q_OBJECT
public:
    explicit TkivLabeledEdit(QWidget *parent = nullptr);

    TEditKind EditKind() const override { return TEditKind::LabeledEdit; }
    TEditStyle QelEditStyle() const { return style(); }
    void setQelEditStyle(TEditStyle s) { setStyle(s); }

    // The edit's own label (above the edit by default) and the required mark.
    QLabel *EditLabel() const { return m_labels->Caption(); }
    TLabelPosition LabelPosition() const { return m_labels->Position(); }
    void setLabelPosition(TLabelPosition p) { m_labels->SetPosition(p); }
    int LabelSpacing() const { return m_labels->Spacing(); }
    void setLabelSpacing(int s) { m_labels->SetSpacing(s); }
    QString QelCaption() const { return m_caption; }
    void setQelCaption(const QString &text);
    bool QelNeeded() const { return m_labels->Needed(); }
    void setQelNeeded(bool on) { m_labels->SetNeeded(on); }
    QString QelHintText() const { return placeholderText(); }
    void setQelHintText(const QString &text);

    // Free for the form.
    QString QelValue() const { return m_value; }
    void setQelValue(const QString &v) { m_value = v; }

    int AsInteger(int def) const;
    double AsFloat(int def) const;

    void Loaded() override;

    TOnNextCtrl OnQelNextCtrl;

protected:
    bool EnterPressed(QKeyEvent *e) override;
    void TextChanged() override;
    void keyReleaseEvent(QKeyEvent *e) override;
    bool event(QEvent *e) override;

private:
    std::unique_ptr<TEditLabels> m_labels;
    QString m_caption;
    QString m_value;
};
