#pragma once
// TkivTreeComboEdit: a read-only edit whose drop-down is a tree. The user picks one node
// (check boxes off: the value is its ID) or ticks several (the value is the IDs of the
// checked leaves); the edit shows the matching captions, comma-separated. The drop-down,
// TkivComboView, is a TkivTreeView in a tool window that never takes activation, loading its
// nodes through OnQelOpenData like every data-bound control.

#include "controls/grids/edits/edit_base.h"
#include "controls/grids/trees/tree_view.h"

#include <QImage>
#include <QLineEdit>
#include <QPointer>

class QToolButton;
class TkivTreeComboEdit;
class TkivSkinData;

class TkivComboView : public TkivTreeView
{
    Q_OBJECT
public:
    explicit TkivComboView(TkivTreeComboEdit *edit);

    TkivTreeComboEdit *Edit() const { return m_edit; }

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    qint64 m_prevClick = 0;                   // tick of the previous press
    const TTreeNode *m_preDownNode = nullptr; // node under that press, compared only
    TkivTreeComboEdit *m_edit;
};

using TOnQelChange = std::function<void(QObject *sender, QString &AText, QString &AValue)>;
using TOnQelInput = std::function<void(QObject *sender, const QString &AText)>;
using TOnFormFocus = std::function<void(QObject *sender, bool &FormFocus)>;
using TEditNotify = std::function<void(QObject *sender)>;

using TTreeComboEditBase = TQelLabelled<TQelDataEdit<QLineEdit>>;

class TkivTreeComboEdit : public TTreeComboEditBase
{
    Q_OBJECT
public:
    explicit TkivTreeComboEdit(QWidget *parent = nullptr);
    ~TkivTreeComboEdit() override;

    TEditKind EditKind() const override { return TEditKind::ComboEdit; }
    QString EditValue() const override { return m_value; }
    void Loaded() override;

    TkivComboView *QelTreeView() const { return m_popupList; }
    int QelListHeight() const;
    void setQelListHeight(int h);
    TkivSkinData *QelSkinData() const;
    void setQelSkinData(TkivSkinData *skin);
    bool QelHideIcon() const { return m_hideIcon; }
    void setQelHideIcon(bool on);
    bool QelFocusForm() const { return m_focusForm; }
    void setQelFocusForm(bool on) { m_focusForm = on; }
    bool ListVisible() const { return m_listVisible; }
    QToolButton *Button() const { return m_button; }
    // Picture n of the button (0 normal and hot, 1 disabled, 3 pressed).
    QImage ButtonImage(int n) const { return n >= 0 && n < 4 ? m_buttonImages[n] : QImage(); }

    QString QelValue() const { return m_value; }
    // Check boxes on: checks the listed IDs, then text and value become the checked leaves.
    // Off: selects the first node with that ID and shows its caption; an ID no node has
    // clears both text and value.
    void setQelValue(const QString &value);

    // The drop-down tree's loading; its OnQelOpenData is the edit's.
    TQelGetData OnQelOpenData() const { return m_popupList->OnQelOpenData; }
    void setOnQelOpenData(TQelGetData handler) { m_popupList->OnQelOpenData = std::move(handler); }
    bool OpenData(const QString &sql, TTreeNode *FromNode = nullptr, bool ASQLCache = false);
    bool UpdateData(TADOQuery *DataSet);
    bool UpdateData(TQelDB *DataSet);

    virtual void DropDown();
    virtual void CloseUp();
    // Takes the tree's choice into text and value.
    void ReadData();

    TEditNotify OnDropDown;
    TEditNotify OnCloseUp;
    TOnQelChange OnQelChange;
    TOnQelInput OnQelInput; // for forms; never raised
    TOnFormFocus OnQelFormFocus;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void ToggleDropDown();
    void LoadButtonImages();
    void UpdateButtonImage();
    void ApplyHideIcon();

    TkivComboView *m_popupList = nullptr;
    QToolButton *m_button = nullptr;
    QImage m_buttonImages[4];
    int m_buttonState = 0;
    int m_imageHeight = 0;
    bool m_listVisible = false;
    QString m_value;
    QPointer<TkivSkinData> m_skinData;
    bool m_hideIcon = false;
    bool m_focusForm = false;
    bool m_destroying = false;
    bool m_settingValue = false;
};
