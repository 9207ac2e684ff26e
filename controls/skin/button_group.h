#pragma once
// TkivButtonGroup: a scrollable grid of equal-sized buttons held in a collection. Buttons
// flow left to right and wrap into rows; a vertical scroll bar pages through the rows;
// buttons react to hover and press; with gboGroupStyle one button is the selected one; with
// gboAllowReorder buttons are reordered by dragging (with edge scrolling). Descendants (the
// card board of the inpatient register) replace PaintButton and keep per-button objects in
// Objects.
//
// The group owns its collection and items; Images is borrowed. Main thread only.

#include "controls/skin/skin_data.h"
#include "platform/vcl/color.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMimeData;
class QPainter;
class TImageList;
class TTimer;
class TGrpButtonItems;
class TkivButtonGroup;

enum TGrpButtonOption {
    gboAllowReorder = 0x1,
    gboFullSize = 0x2,
    gboGroupStyle = 0x4,
    gboShowCaptions = 0x8,
};
using TGrpButtonOptions = int;

// The state a button is drawn with (a set of these flags).
enum TButtonDrawStateFlag {
    bdsSelected = 0x1,
    bdsHot = 0x2,
    bdsFocused = 0x4,
    bdsDown = 0x8,
    bdsDragged = 0x10,
    bdsInsertLeft = 0x20,
    bdsInsertTop = 0x40,
    bdsInsertRight = 0x80,
    bdsInsertBottom = 0x100,
};
using TButtonDrawState = int;

class TGrpButtonItem
{
public:
    explicit TGrpButtonItem(TGrpButtonItems *collection);
    virtual ~TGrpButtonItem() = default;

    QString Caption() const { return m_caption; }
    void setCaption(const QString &text);
    int ImageIndex() const { return m_imageIndex; }
    void setImageIndex(int index);
    QString Hint() const { return m_hint; }
    void setHint(const QString &text) { m_hint = text; }
    // Executed on a click when no OnClick of its own is set; also adjusts the hint.
    QPointer<QAction> Action;
    std::function<void(TGrpButtonItem *item)> OnClick;
    int QelTag = 0;

    TGrpButtonItems *Collection() const { return m_collection; }
    TkivButtonGroup *ButtonGroup() const;
    int ID() const { return m_id; }
    int Index() const;
    void ScrollIntoView();

private:
    friend class TGrpButtonItems;
    TGrpButtonItems *m_collection;
    int m_id = 0;
    QString m_caption;
    int m_imageIndex = -1;
    QString m_hint;
};

class TGrpButtonItems
{
public:
    explicit TGrpButtonItems(TkivButtonGroup *group) : m_group(group) {}
    virtual ~TGrpButtonItems() = default;

    TkivButtonGroup *ButtonGroup() const { return m_group; }
    int Count() const { return static_cast<int>(m_items.size()); }
    TGrpButtonItem *Items(int index) const;
    TGrpButtonItem *operator[](int index) const { return Items(index); }
    TGrpButtonItem *Add();
    // A new item (made by the group's NewButton) at Index; the end for a negative one.
    TGrpButtonItem *Insert(int Index);
    // Places Item (taken over; a new one when null) at Index.
    TGrpButtonItem *AddItem(TGrpButtonItem *Item, int Index);
    void Delete(int index);
    void Clear();
    void Move(int from, int to);
    int IndexOf(const TGrpButtonItem *item) const;
    TGrpButtonItem *FindItemID(int id) const;
    // Copies captions, pictures, hints, tags and click handlers.
    void Assign(const TGrpButtonItems &source);

    void BeginUpdate();
    void EndUpdate();
    // The ID of the item selected when the update began (-1 for none).
    int OriginalID() const { return m_originalID; }
    // One item changed (null: the whole collection).
    void Changed(TGrpButtonItem *item);

private:
    TkivButtonGroup *m_group;
    std::vector<std::unique_ptr<TGrpButtonItem>> m_items;
    int m_nextID = 0;
    int m_updateCount = 0;
    int m_originalID = -1;
};

class TkivButtonGroup : public QAbstractScrollArea
{
    Q_OBJECT
public:
    using TGrpButtonEvent = std::function<void(QObject *Sender, int Index)>;
    using TGrpButtonDrawEvent = std::function<void(QObject *Sender, int Index, QPainter &Canvas,
                                                   const QRect &Rect, TButtonDrawState State)>;
    using TGrpButtonDrawIconEvent =
        std::function<void(QObject *Sender, int Index, QPainter &Canvas, const QRect &Rect,
                           TButtonDrawState State, int &TextOffset)>;
    using TGrpButtonReorderEvent = std::function<void(QObject *Sender, int OldIndex, int NewIndex)>;
    using TOnQelScroll = std::function<void(QObject *Sender, int FromIndex, int ToIndex)>;

    explicit TkivButtonGroup(QWidget *parent = nullptr);
    ~TkivButtonGroup() override;

    TGrpButtonItems *Items() const { return m_items.get(); }
    void setItems(const TGrpButtonItems &items);
    int ButtonWidth() const { return m_buttonWidth; }
    // Only positive values are taken.
    void setButtonWidth(int v);
    int ButtonHeight() const { return m_buttonHeight; }
    void setButtonHeight(int v);
    TGrpButtonOptions ButtonOptions() const { return m_options; }
    void setButtonOptions(TGrpButtonOptions options);
    bool BorderSingle() const { return m_borderSingle; }
    void setBorderSingle(bool on);
    int ItemIndex() const { return m_itemIndex; }
    // Takes effect only with gboGroupStyle.
    void setItemIndex(int index);
    TImageList *Images() const { return m_images; }
    void setImages(TImageList *images);
    TColor QelColor() const { return m_color; }
    void setQelColor(TColor c);
    TkivSkinData *QelSkinData() const { return m_skinData; }
    virtual void setQelSkinData(TkivSkinData *skin);

    TGrpButtonEvent OnButtonClicked, OnHotButton;
    std::function<void(QObject *Sender)> OnClick;
    TGrpButtonDrawEvent OnDrawButton, OnBeforeDrawButton, OnAfterDrawButton;
    TGrpButtonDrawIconEvent OnDrawIcon;
    TGrpButtonReorderEvent OnReorderButton;
    TOnQelScroll OnQelHScroll, OnQelVScroll;

    // Per-button objects of descendants; the group only frees the list.
    std::vector<QObject *> Objects;
    int DragIndex() const { return m_dragIndex; }
    // Sets the drag index and marks a drag as started.
    void setDragIndex(int index);
    int HotIndex() const { return m_hotIndex; }
    int DownIndex() const { return m_downIndex; }
    int FocusIndex() const { return m_focusIndex; }

    // ---- layout ----
    int Columns() const;
    int VisibleRows() const;
    int HiddenRows() const { return m_hiddenRows; }
    // The scroll bar as the platform reports it: range 0..Max with page Page (Max is the
    // total row count - 1); Visible false when every button fits.
    struct TScrollInfo {
        bool Visible = false;
        int Max = 0;
        int Page = 0;
        int Position = 0;
    };
    TScrollInfo ScrollInfo() const;

    QRect GetButtonRect(int Index) const;
    int IndexOfButtonAt(int X, int Y) const;
    // The drop position: the button under the point, plus one beyond its middle; the item
    // count past the last button; -1 elsewhere.
    int TargetIndexAt(int X, int Y) const;
    void ScrollIntoView(int Index);
    void MakeVisible(int Index);
    bool CanVisible(int Index) const;
    void InvalidateIndex(int Index);
    void ReScrollBar();
    void SetInsertionPoints(int InsertionIndex);
    void RemoveInsertionPoints();
    // The drag's data as the group's drags carry it.
    static QMimeData *DragData(int index);
    // Drops the dragged button at the point (the group dragging onto itself).
    void DragDrop(QObject *Source, int X, int Y);
    // The drag picture of the dragged button and its hot spot.
    QImage GetDragImages(QPoint *hotSpot = nullptr);
    void Assign(const TkivButtonGroup &source);
    // Runs the vertical scroll code as the scroll bar sends it, then OnQelVScroll.
    enum TScrollCode {
        scLineUp,
        scLineDown,
        scPageUp,
        scPageDown,
        scPosition,
        scTrack,
        scTop,
        scBottom
    };
    void ScrollCommand(TScrollCode code, int pos = 0);

    // ---- virtual operations ----
    virtual TGrpButtonItem *NewButton();
    virtual void PaintButton(int Index, QPainter &Canvas, TButtonDrawState State,
                             const QRect &Rect);
    // Whether PaintButton covers all of its rectangle, so the paint event need not fill
    // under the buttons first.
    virtual bool PaintsWholeButton() const { return !OnDrawButton; }
    virtual void ButtonClicked(int Index);

    // The collection's notifications.
    void itemChanged(TGrpButtonItem *item);
    void collectionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void setHiddenRows(int rows, bool fireEvent);
    void fireVScroll();
    void setHot(int index);
    int totalRows() const;
    int scrollMax() const;
    bool acceptsDrop(int target) const;
    bool ownDrag(const QMimeData *mime) const;
    void edgeScroll(const QPoint &pos);
    void moveSelection(int target);
    void startDrag();

    std::unique_ptr<TGrpButtonItems> m_items;
    int m_buttonWidth = 24;
    int m_buttonHeight = 24;
    TGrpButtonOptions m_options = gboShowCaptions;
    bool m_borderSingle = true;
    int m_itemIndex = -1;
    TImageList *m_images = nullptr;
    TColor m_color = clBtnFace;
    QPointer<TkivSkinData> m_skinData;

    int m_hotIndex = -1, m_downIndex = -1, m_focusIndex = -1, m_dragIndex = -1;
    QPoint m_dragPos;
    bool m_dragStarted = false;
    int m_insertLeft = -1, m_insertTop = -1, m_insertRight = -1, m_insertBottom = -1;
    int m_hiddenRows = 0;
    bool m_scrollBarShown = false;
    bool m_ignoreUpdates = false; // while reordering
    bool m_settingBar = false;    // the bar moves because the group moved it
    int m_panLast = 0;
    QPoint m_lastDragPos;
    TTimer *m_edgeTimer;
};
