#pragma once
// The lookup edit TkivButtonedEdit and its drop-down grid TkivGridView. The rows come
// from an SQL the owner runs for the edit (OnQelOpenData) or from a memory cache slice
// (QelDataCacheParam); the columns from the data dictionary, QelShowField or the rows'
// own fields. The typed text reaches the lookup SQL only through FillLookupSql: a
// complete quoted literal where "{QELHISV3}" stands bare, doubled quotes inside a literal;
// SQL that puts the placeholder in a name or a comment is refused.

#include "controls/grids/edits/line_edits.h"
#include "core/data/query_cache.h"
#include "platform/vcl/color.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/string_grid.h"

#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TADOQuery;
class TkivButtonedEdit;
class TkivSkinData;
class QToolButton;

// The drop-down: a non-activating tool window over the string grid. Row 0 is the title;
// with multi-select column 0 holds the check cells ("1"/"0"; title "0" none, "1" all,
// "2" some).
class TkivGridView : public TStringGrid
{
    Q_OBJECT
public:
    explicit TkivGridView(TkivButtonedEdit *edit);

    TkivButtonedEdit *Edit() const { return m_edit; }
    TColor GradientStartColor() const { return m_gradStart; }
    void setGradientStartColor(TColor c) { m_gradStart = c; }
    // The wheel moves the selection instead of scrolling.
    bool QelScrollSelect = false;
    // Recounts the title check cell from the data rows.
    void CheckAllChecked();
    // Selected: makes the cell current (clamped to the data cells). Otherwise scrolls
    // just enough to show it, leaving the current cell alone.
    void SetVisible(int ACol, int ARow, bool Selected);

    // A form's own double-click handler; when set it replaces taking the row.
    std::function<void(TkivGridView *)> OnDblClick;
    // Moves the current row as a key would (held back by the edit's QelSelectDelay).
    void KeySelectRow(int row);
    // The list is shown anew: its first move is not held back by a move in the list before.
    void ForgetMoves() { m_moved = false; }
    // Data columns shown right-aligned without a column dictionary (number fields).
    std::vector<bool> RightAlignedCols;

protected:
    // With the edit's QelSelectDelay a move by key, click or wheel that follows the previous
    // one within 200 ms is refused; rows the program selects always pass.
    bool SelectCell(int col, int row) override;
    void DrawCell(int col, int row, const QRect &rect, TGridDrawState state) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    // Runs a move the user makes, so SelectCell applies the delay to it.
    template <class F> void userMove(F move)
    {
        const bool was = m_userMove;
        m_userMove = true;
        move();
        m_userMove = was;
    }

    TkivButtonedEdit *m_edit;
    TColor m_gradStart = clWhite;
    bool m_userMove = false;
    bool m_moved = false;
    qint64 m_lastMoveMs = 0;
};

// One list row: the values of the row's fields in the order of TkivButtonedEdit's
// ListFieldNames.
using TQelListRow = QStringList;

struct TQelDictColumn {
    QString Name; // field name, lower case
    QString DisplayName;
    int ShowLen = 0;
    int Align = 0; // 0 left, 1 right, 2 centre
};

using TkivButtonedEditBase = TQelLabelled<TQelLineEdit>;

class TkivButtonedEdit : public TkivButtonedEditBase
{
    Q_OBJECT
public:
    explicit TkivButtonedEdit(QWidget *parent = nullptr);
    ~TkivButtonedEdit() override;

    TEditKind EditKind() const override { return TEditKind::ButtonedEdit; }
    // The editor of a grid cell: the grid moves between cells, and neither the state
    // border nor the focus colours are drawn.
    bool QelkivGrid() const override { return m_kivGrid; }
    void setQelkivGrid(bool on) { m_kivGrid = on; }
    // What may be typed or pasted (esCard: the card guard); the grey hint of an empty edit.
    TEditStyle QelEditStyle() const { return style(); }
    void setQelEditStyle(TEditStyle s) { setStyle(s); }
    QString QelHintText() const { return placeholderText(); }
    void setQelHintText(const QString &text) { setPlaceholderText(text); }

    // ---- owned objects
    TADOQuery *DataSet() const { return m_dataSet.get(); }
    TADOQuery *DataDict() const { return m_dataDict.get(); }
    TQelCacheParam *QelDataCacheParam() { return &m_dataCache; }
    TQelCacheParam *QelDictCacheParam() { return &m_dictCache; }
    // The drop-down list, made when first needed (many edits never drop down).
    TkivGridView *QelDropDownGrid() const;
    TTimer &SearchTimer() { return m_timer; }
    QToolButton *Button() const { return m_button; }

    // ---- properties of the data side
    bool QelAutoOpen = true;
    bool QelAutoSearch = true;
    bool QelAutoLocate = false;
    bool QelMultiSelect = false;
    QChar QelSplitChar = QLatin1Char(',');
    QString QelCacheFilter;
    QString QelFilterField;
    QString QelShowField;
    int QelHideColCount = 0;
    int QelShowTopCount = 0;
    bool QelSelectRow = true;
    bool QelSelectedChangeEvent = false;
    QString QelDataFieldName, QelShowFieldName;
    bool QelMatchListData = true;
    bool QelTextChange = false;
    int QelMinSearchLen = 0;
    bool QelExitRead = false;
    bool QelFocusForm = false;
    bool QelReadSameText = false;
    bool QelOnlyFocusDropDown = true;
    bool QelShowTitle = true;
    bool QelGridAutoWidth = true;
    bool QelReadRealTime = false;
    bool QelGridAutoHeight = false;
    bool QelAvergeWidth = true;
    bool QelFillWidth = false;
    bool QelHorzWheel = false;
    // The system's default keyboard layout is active while the drop-down is being shown.
    bool QelTopIme = false;
    // The drop-down holds back a key, click or wheel move within 200 ms of the previous one.
    bool QelSelectDelay = true;
    bool QelDbClickNext = false;
    // Entering the edit presses the button.
    bool QelEnterClick = false;
    // The button shows with QelHasButton, and with QelHideIcon only while the edit has the
    // focus or the mouse.
    bool QelHasButton() const { return m_hasButton; }
    void setQelHasButton(bool on);
    bool QelHideIcon() const { return m_hideIcon; }
    void setQelHideIcon(bool on);
    TColor QelDropBoxColor = clBlue;
    int QelDropDownWidth = 400;
    int QelDropDownHeight = 180;
    QString QelButtonImage = QStringLiteral("Search");
    QString QelFloatFormat;
    TkivSkinData *QelSkinData() const { return m_skin; }
    void setQelSkinData(TkivSkinData *skin);
    int QelSearchWaitMs() const { return m_searchWaitMs; }
    void setQelSearchWaitMs(int ms);
    // A height applied by Loaded (when above 0); the height lock keeps 19 all the same.
    int QelHeight() const { return m_qelHeight; }
    void setQelHeight(int h);

    bool QelButtonClicking() const { return m_buttonClicking; }
    bool QelDropVisible() const { return m_gridVisible; }
    void setQelDropVisible(bool on)
    {
        if (on)
            DropDown();
        else
            CloseUp(false, false, Qt::NoModifier);
    }
    QString QelValue() const { return GetValue(QString()); }
    void setQelValue(const QString &v) { SetValue(v, false); }
    const QStringList &QelValues() const { return m_values; }
    const std::vector<TQelDictColumn> &DictColumns() const { return m_dict; }
    const QStringList &ListFieldNames() const { return m_listNames; }
    const std::vector<TQelListRow> &ListRows() const { return m_rows; }

    // ---- events
    std::function<bool(QObject *Sender, TADOQuery *DataSet)> OnQelOpenData;
    std::function<void(QObject *Sender, QString &sql)> OnQelSetDataSQL;
    std::function<void(QObject *Sender, QString &sql)> OnQelSetDictSQL;
    std::function<void(QObject *Sender, bool &AContinue)> OnQelOpenedData;
    std::function<void(QObject *Sender, const QString &NewValue, bool &Cancel)> OnQelBeforeSetValue;
    std::function<void(QObject *Sender)> OnQelSelected;
    std::function<void(QObject *Sender)> OnQelChange;
    std::function<void(QObject *Sender)> OnQelDelayChange;
    TQelPopupWindow OnQelDropDown;
    TQelPopupWindow OnQelButtonClick;
    std::function<void(QObject *Sender, bool isNext, bool &Cancel)> OnQelNextCtrl;
    std::function<void(QObject *Sender)> OnShowDropDown;
    TOnShowHideGrid OnQelShowGrid;
    TOnShowHideGrid OnQelHideGrid;
    TOnShowGridSize OnQelShowGridSize;
    TOnFormFocus OnQelFormFocus;
    // A Tab that reaches the edit (QelWantTabs) goes to the form through this, and no further.
    TOnTabKeyDown OnQelTabKeyDown;
    // Starts as DoDblClickNext; a form that sets its own handler replaces it.
    std::function<void(QObject *Sender)> OnDblClick;

    void Loaded() override;

    // ---- operations
    bool OpenDict(const QString &sql);
    // Takes the columns from an open dictionary query (copied; the query stays the caller's).
    bool UpdateDict(TADOQuery *DataSet);
    void CloseDict();
    bool OpenData(const QString &sql, bool ASQLCache);
    // Takes a copy of an open query's rows.
    bool UpdateData(TADOQuery *DataSet);
    // Takes another lookup edit's rows, hidden-column count, title flag and SQL.
    void CopyData(TkivButtonedEdit *From);
    void LoadListData(const QString &SearchText);
    void SetText(const QString &sText);
    void SetValue(const QString &value, bool ForceOpen);
    void SetValueByField(const QString &value, const QString &AField);
    void InitValue(const QString &AValue, const QString &AText);
    void SetDefaultValue();
    void ReadData(bool bNext, Qt::KeyboardModifiers Shift);
    QString GetValue(const QString &Default) const;
    QString getFieldByName(const QString &sName, const QString &Default) const;
    bool HasDictColumns() const;

    // ---- drop-down side
    virtual void DropDown();
    virtual void CloseUp(bool Accept, bool bNext, Qt::KeyboardModifiers Shift);
    enum class TSearchSource { None, Timer, Self };
    void StartSearch(TSearchSource Source);
    void RunSearch(TSearchSource Source, bool Open, bool Show);
    void FillDropDownGrid(const QString &SearchText);
    void ShowDropDown() { RunSearch(TSearchSource::Timer, true, true); }
    void QelButtonClick(bool withSender = true);
    // Leaving a required lookup: a text that matches no row is cleared and marked in error.
    void CheckTextInList();
    // With QelDbClickNext: takes the row after the drop-down's current one.
    void DoDblClickNext(QObject *Sender);
    // The lookup SQL for a search text (core/sql/lookup_sql.h); empty when the SQL puts
    // the placeholder where typed text cannot go, with *error naming the dictionary row.
    QString LookupSQL(const QString &searchText, QString *error = nullptr) const;
    // Why the last opening of the rows refused the lookup SQL; empty when it took it.
    QString LookupError() const { return m_lookupError; }
    // The picture the button shows: 0 normal and hot, 1 disabled, 3 pressed.
    int ButtonPicture() const { return m_buttonState; }

protected:
    bool FocusColoursApply() const override
    {
        return !m_kivGrid && TkivButtonedEditBase::FocusColoursApply();
    }
    bool EnterPressed(QKeyEvent *e) override;
    void TextChanged() override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void changeEvent(QEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    // While the drop-down is open: the form minimised, moved or hidden closes it.
    bool eventFilter(QObject *watched, QEvent *e) override;

    // The row source: runs before every fill of the drop-down, so an edit whose rows are
    // supplied in memory can publish them (and its columns) to the shared list machinery.
    virtual void PrepareRows() {}
    // Whether the rows stay in the data set between searches (an owner that supplies them
    // once); otherwise every search closes it before the owner is asked.
    virtual bool KeepsRowsBetweenSearches() const { return false; }

private:
    friend class TkivGridView;
    friend class TCRMButtonEdit;
    // A row was found for the text: the values are taken (m_values already holds the row),
    // the selection is announced and the text shown without a new search.
    void TakeFoundText(TInputPara *p, const QString &sText, const QString &key);
    // No row matched the text: the value is emptied and the edit marked (not inside a grid).
    void RefuseUnmatchedText(TInputPara *p);
    void RebuildDictFromCache();
    void RebuildDictFromQuery();
    void SyncCacheParam(TQelCacheParam &p) const;
    // Hands the rows SQL to the owner; false when the owner leaves the rows closed (the
    // previous search's rows are not offered again) or OnQelOpenedData stops the fill.
    bool OpenRows(const QString &sql, const QString &searchText);
    void LocateValue(const QString &value);
    QString RowValue(const TQelListRow &row, int index) const;
    bool AskBeforeSet(const QString &value);
    void WriteText(const QString &text);
    void Selected();
    // Whether QelFloatFormat applies to the rows' field of that name (float, currency, single).
    bool FloatField(const QString &name) const;
    QString FloatText(const QString &value) const;
    // Whether the rows' field of that name holds numbers (integers, floats, currency).
    bool NumberField(const QString &name) const;
    void UpdateButtonImage();
    void UpdateButtonVisible();
    void LoadButtonImages();
    // Copies an open query's recordset into target through the persisted form.
    static bool CopyRecordset(TADOQuery *from, TADOQuery *target);
    // LookupSQL for the edit's own openings: a refusal closes the rows, marks the edit in
    // error with the reason and answers false.
    bool SearchSql(const QString &searchText, QString &sql);

    std::unique_ptr<TADOQuery> m_dataSet;
    std::unique_ptr<TADOQuery> m_dataDict;
    QString m_lookupError;
    TQelCacheParam m_dataCache;
    TQelCacheParam m_dictCache;
    TkivGridView *m_grid = nullptr;
    bool m_gridLooksLoaded = false; // Loaded gave the drop-down its look
    static void giveLoadedLook(TkivGridView *grid);
    bool m_kivGrid = false;
    QToolButton *m_button = nullptr;
    TTimer m_timer;
    TkivSkinData *m_skin = nullptr;
    int m_searchWaitMs = 500;
    int m_qelHeight = 0;
    bool m_hasButton = true;
    bool m_hideIcon = false;
    std::vector<TQelDictColumn> m_dict;
    QStringList m_listNames;
    std::vector<TQelListRow> m_rows;
    QStringList m_values;
    bool m_gridVisible = false;
    QPointer<QWidget> m_watchedForm; // the form whose moves close the drop-down
    bool m_selecting = false;
    bool m_dropDowning = false;
    bool m_updating = false;
    bool m_buttonClicking = false;
    int m_buttonState = 0;
    int m_imageHeight = 0;
    QString m_imageName; // the pictures last looked for (found or not)
    QImage m_buttonImages[4];
};
