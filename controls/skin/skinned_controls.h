#pragma once
// The smaller skinned controls: picture buttons and a picture control fed from the skin pack,
// buttons of a fixed height, a combo box with a caption label, a check-list box and a list view
// that read and write their checked items as comma lists, a scroll box with its own wheel
// handling, a radio button with its own painting, a splitter and a popup panel that notices
// when the user leaves it.

#include "controls/grids/edits/edit_labels.h"
#include "controls/skin/panel.h"
#include "controls/skin/splitter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <vector>

class TADOQuery;
class TImageList;
class TkivSkinData;

class TkivSpeedButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TkivSpeedButton(QWidget *parent = nullptr);

    TkivSkinData *QelSkinData() const { return m_skin; }
    void setQelSkinData(TkivSkinData *skin) { m_skin = skin; }
    TColor QelTransparentColor() const { return m_transparent; }
    void setQelTransparentColor(TColor c);
    QString QelEnableImageName() const { return m_enableName; }
    void setQelEnableImageName(const QString &name);
    QString QelDisableImageName() const { return m_disableName; }
    void setQelDisableImageName(const QString &name);
    bool QelAutoFlat() const { return m_autoFlat; }
    void setQelAutoFlat(bool on);
    bool QelStretch() const { return m_stretch; }
    void setQelStretch(bool on) { m_stretch = on; }
    QString QelShowText() const { return m_showText; }
    void setQelShowText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TkivSkinData *m_skin = nullptr;
    TColor m_transparent = clWhite;
    QString m_enableName;
    QString m_disableName;
    bool m_autoFlat = true;
    bool m_stretch = false;
    QString m_showText;
};

class TkivButton : public QPushButton
{
    Q_OBJECT
public:
    explicit TkivButton(QWidget *parent = nullptr);
};

class TkivBitBtn : public QPushButton
{
    Q_OBJECT
public:
    explicit TkivBitBtn(QWidget *parent = nullptr);

    TImageList *QelImages() const { return m_images; }
    void setQelImages(TImageList *list);
    TImageList *QelDisableImages() const { return m_disableImages; }
    void setQelDisableImages(TImageList *list);
    int QelImageIndex() const { return m_imageIndex; }
    void setQelImageIndex(int index);
    // The 24 x 24 glyph now shown (null when none).
    QImage Glyph() const { return m_glyph; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuildGlyph();
    TImageList *m_images = nullptr;
    TImageList *m_disableImages = nullptr;
    int m_imageIndex = -1;
    QImage m_glyph;
};

class TkivComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TkivComboBox(QWidget *parent = nullptr);
    ~TkivComboBox() override;

    TkivLabel *QelEditLabel() const { return m_label; }
    bool QelLabelVisible() const { return m_labelVisible; }
    void setQelLabelVisible(bool on);
    QString QelCaption() const;
    void setQelCaption(const QString &text);
    TLabelPosition QelLabelPosition() const { return m_labelPosition; }
    void setQelLabelPosition(TLabelPosition p);
    int QelLabelSpacing() const { return m_labelSpacing; }
    void setQelLabelSpacing(int s);
    bool QelLockHeight() const { return m_lockHeight; }
    void setQelLockHeight(bool on);

    // Locked: selects the item (added at the end when missing); otherwise sets the edit text.
    void SetText(const QString &text);

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void placeLabel();
    void applyLabelVisibility();
    QPointer<TkivLabel> m_label;
    bool m_labelVisible = false;
    TLabelPosition m_labelPosition = lpLeft;
    int m_labelSpacing = 3;
    bool m_lockHeight = true;
};

class TkivCheckListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit TkivCheckListBox(QWidget *parent = nullptr);

    bool QelkivStyle() const { return m_kivStyle; }
    void setQelkivStyle(bool on);
    int QelVisibleRows() const { return m_visibleRows; }
    // 0 is stored as 1.
    void setQelVisibleRows(int rows);
    bool AllowGrayed() const { return m_allowGrayed; }
    void setAllowGrayed(bool on) { m_allowGrayed = on; }
    std::function<void()> OnQelCancelMode;
    std::function<void(int index)> OnClickCheck;

    // Adds an unchecked item.
    QListWidgetItem *AddItem(const QString &text);
    Qt::CheckState State(int index) const;
    void setChecked(int index, bool on);
    // deftInit + index of every checked item, joined with ",".
    QString GetSelectItem(int deftInit) const;
    int ItemHeight() const { return m_itemHeight; }

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyItemHeight();
    bool m_kivStyle = false;
    int m_visibleRows = 1;
    bool m_allowGrayed = false;
    int m_itemHeight = 0;
};

class TkivListview : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TkivListview(QWidget *parent = nullptr);

    int SubCount() const { return m_subCount; }
    int QelDefaultImageIndex() const { return m_defaultImage; }
    void setQelDefaultImageIndex(int i) { m_defaultImage = i; }
    QString QelCaptionField() const { return m_captionField; }
    void setQelCaptionField(const QString &name) { m_captionField = name; }
    // The owner opens the query (for instance through the application server).
    std::function<bool(TkivListview *sender, TADOQuery &dataSet)> OnQelOpenData;

    // Clears the items and fills them from the query the owner opens for sql.
    void OpenData(const QString &sql);
    // Checks every item whose sub-item is in the comma list (items with an empty sub-item
    // keep their check).
    void SetCheckedValue(int subIndex, const QString &value);
    // The non-empty sub-items of the checked items, joined with ",".
    QString GetCheckedValue(int subIndex) const;
    // Sub-item texts of an item (tests and callers filling by hand).
    QStringList SubItems(int item) const;
    void AddItem(const QString &caption, const QStringList &subItems);

private:
    int m_subCount = 0;
    int m_defaultImage = -1;
    QString m_captionField = QStringLiteral("Name");
};

class TkivScrollBox : public QScrollArea
{
    Q_OBJECT
public:
    explicit TkivScrollBox(QWidget *parent = nullptr);

    bool QelFocusScroll() const { return m_focusScroll; }
    void setQelFocusScroll(bool on) { m_focusScroll = on; }
    // Runs before the box's own wheel handling.
    std::function<void(int wheelDelta)> OnMouseWheel;
    // Scrolls up by wheelDelta pixels (never above the top) and tells the controls on the box
    // to cancel their modes.
    virtual void QelMouseWheel(int wheelDelta);

protected:
    void wheelEvent(QWheelEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool m_focusScroll = true;
};

class TkivRadioButton : public QRadioButton
{
    Q_OBJECT
public:
    explicit TkivRadioButton(QWidget *parent = nullptr);

    TColor Color() const { return m_color; }
    void setColor(TColor c);
    bool QelkivStyle() const { return m_kivStyle; }
    void setQelkivStyle(bool on);
    int QelDeltaWidth() const { return m_deltaWidth; }
    void setQelDeltaWidth(int w);
    bool QelLockHeight() const { return m_lockHeight; }
    // Locked, the button is 19 high whatever bounds it gets.
    void setQelLockHeight(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TColor m_color = clBtnFace;
    bool m_kivStyle = false;
    int m_deltaWidth = 0;
    bool m_lockHeight = true;
};

// A container a window shows over its other controls; a memo underneath (it takes the focus,
// shows no caret once the mouse was on it, no scroll bars). When a control on it, or the panel
// itself, gets the cancel-mode notice (the user pressed the mouse elsewhere in the window)
// while the mouse is outside, OnQelCancelMode fires; the window hides the panel there.
class TkivPopupPanel : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TkivPopupPanel(QWidget *parent = nullptr);
    ~TkivPopupPanel() override;

    TColor Color() const { return m_color; }
    void setColor(TColor c);
    std::function<void()> OnQelCancelMode;

    // Watches every control on the panel (earlier watches end first); answers their number.
    int SetAllSubProc();
    int HookedCount() const;
    virtual void DoCancelMode();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void removeHooks();
    TColor m_color = clBtnFace;
    // Watched controls; a control destroyed meanwhile took its filter with it.
    std::vector<QPointer<QWidget>> m_hooked;
    bool m_ignoreCancel = false;
};

// Renders a picture file the image control cannot decode itself (".Qelecg" recordings) into a
// bitmap; False when it cannot.
using TPictureRenderer = std::function<bool(const QString &fileName, QImage &bitmap)>;
// Registers the renderer for an extension (with its dot, compared ignoring case); an empty
// renderer removes it.
void RegisterPictureRenderer(const QString &extension, TPictureRenderer renderer);

class TkivImage : public QWidget
{
    Q_OBJECT
public:
    explicit TkivImage(QWidget *parent = nullptr);

    QString QelImageName() const { return m_imageName; }
    void setQelImageName(const QString &name);
    TkivSkinData *QelSkinData() const { return m_skin; }
    void setQelSkinData(TkivSkinData *skin);
    bool Stretch() const { return m_stretch; }
    void setStretch(bool on) { m_stretch = on; }
    const QImage &Picture() const { return m_picture; }

    // False for a missing file or one that cannot be read; the picture is then left.
    bool QelLoadPicture(const QString &fileName);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void loadSkinPicture();
    void takePicture(const QImage &bitmap);
    QString m_imageName;
    TkivSkinData *m_skin = nullptr;
    bool m_stretch = false;
    QImage m_picture;
};
