#pragma once
// TkivRadioGroup: the radio group of the skinned controls (the register's sort and filter
// choices, the deposit window's "预交"/"退款", ...). Items are radio buttons laid out in
// columns as the classic radio group lays them out: equal cells below the caption line,
// filled column by column. It adds:
//   - its own painting: a double frame (QelFrameBorder, default), else an engraved top line
//     (QelTopLine), else no border; the caption over the frame at x 8; last, with a gradient
//     skin style, the gradient over everything painted before;
//   - offsets of the client area for other child controls (QelDeltaX, QelDeltaY);
//   - a name=value list (QelValueList): every line with a name is an item, and QelValue
//     reads and writes the selection by value (values compared without case);
//   - with an empty caption, the buttons centred vertically (kivArrange) after every new
//     layout: font, caption and size changes, showing, ReadState and Loaded.
// Main thread only.

#include "platform/vcl/string_list.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QButtonGroup;
class QRadioButton;
class TkivSkinStyle;

class TkivRadioGroup : public QWidget
{
    Q_OBJECT
public:
    explicit TkivRadioGroup(QWidget *parent = nullptr);
    ~TkivRadioGroup() override;

    // ---- the classic radio group ----
    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);
    QStringList Items() const { return m_items; }
    void setItems(const QStringList &items);
    int Columns() const { return m_columns; }
    void setColumns(int columns);
    // -1: none. An index past the last button selects the last one.
    int ItemIndex() const { return m_itemIndex; }
    void setItemIndex(int index);
    QRadioButton *Buttons(int index) const;
    int ButtonCount() const { return static_cast<int>(m_buttons.size()); }
    TColor Color() const { return m_color; }
    void setColor(TColor c);
    // Raised when the user or the code changes the selection.
    std::function<void(QObject *Sender)> OnClick;

    // ---- the additions ----
    TkivSkinStyle *QelSkinStyle() const { return m_skinStyle; }
    int QelDeltaX() const { return m_deltaX; }
    void setQelDeltaX(int v) { m_deltaX = v; } // takes effect on the next layout
    int QelDeltaY() const { return m_deltaY; }
    void setQelDeltaY(int v);
    bool QelFrameBorder() const { return m_frameBorder; }
    void setQelFrameBorder(bool v);
    bool QelTopLine() const { return m_topLine; }
    // Stores v or QelFrameBorder: with a frame the top line stays on.
    void setQelTopLine(bool v);
    const TStringList &QelValueList() const { return m_valueList; }
    void setQelValueList(const QStringList &lines);
    // The value of the selected item's line; empty without a selection.
    QString QelValue() const;
    // Selects the first line holding value (without case); none when no line does.
    void setQelValue(const QString &value);

    // The items are the names of the value list's lines that have one; item 0 selected.
    void UpdateItems();
    QString GetText() const;
    int GetItemIndexByValue(const QString &value) const;
    // Where other child controls go: the area below the caption line, inset by the border,
    // moved by QelDeltaX and QelDeltaY.
    QRect ClientRect() const;

    // Centres the buttons vertically when the caption is empty (not while reading).
    void kivArrange();
    // The stored properties read by read(): no centring meanwhile, then one.
    void ReadState(const std::function<void()> &read);
    // After the form that holds the group has set it up.
    void Loaded();
    bool Reading() const { return m_reading; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The classic layout, then the centring.
    void arrange();
    void rebuildButtons();

    QString m_caption;
    QStringList m_items;
    int m_columns = 1;
    int m_itemIndex = -1;
    TColor m_color = clBtnFace;
    QButtonGroup *m_group = nullptr;
    std::vector<QRadioButton *> m_buttons;

    TStringList m_valueList;
    bool m_reading = false;
    TkivSkinStyle *m_skinStyle = nullptr;
    int m_deltaX = 0;
    int m_deltaY = 5;
    bool m_topLine = true;
    bool m_frameBorder = true;
};
