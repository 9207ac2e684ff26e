#pragma once
// TkivRichview: the editor in which structured documents are designed (emDesign), filled in
// (emInput: only fields are writable) and shown (emView: read-only). On the page view it adds
// the activation of the field under the caret (colours, events, Tab and Enter moving between
// fields), the document stream and RTF import, and binding fields to a data dictionary and a
// data row that the owner opens through OnQelOpenData.
//
// Call order: create, set properties and events, then Loaded() once; then load, edit, save.
// The caret handler runs on every caret move (it decides whether the document is writable
// there); the setting bracket (BeginSetting/EndSetting) keeps it from activating fields, the
// update bracket (BeginUpdate/EndUpdate) stops repainting and reformatting until it closes.
//
// Field colours of the active field (markers, a table field's cell, a control's background)
// are shown over the document as view state: moving the caret never changes the document,
// its undo steps or its modified flag. The base field colours (InitTableFieldColor) are
// document content.

#include "controls/grids/dictionary/dict_array.h"
#include "controls/grids/edits/input_para.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "modules/startup/documents/doc_fields.h"
#include "modules/startup/documents/widgets/doc_page_view.h"
#include "platform/vcl/memory_stream.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <functional>
#include <memory>

class QPrinter;
class QPushButton;
class TADOQuery;
class TkivRVPanel;

enum TEditMode { emDesign, emInput, emView };
// Which continuation line the mouse and Ctrl+Up/Down move.
enum TDrawingLine { dlNone, dlRed, dlBlue };

// States passed to the colour events (bits).
enum TFieldStateBit : int { fsNormal = 1, fsPrint = 2, fsActive = 4 };
using TFieldState = int;

class TkivRichview : public TDocPageView
{
    Q_OBJECT
public:
    // Events (single handlers; references are the original's var parameters).
    using TOnAddControl = std::function<void(QObject *sender, const QString &name, QWidget *control)>;
    // Sender is the editor's document (body, header or footer); key 0 takes the key.
    using TOnKeyEvent = std::function<void(QObject *sender, int &key, Qt::KeyboardModifiers shift)>;
    using TOnFieldChange = std::function<void(QObject *sender, TQelRVFieldType kind,
                                              const QString &field, bool isNext, bool &cancel)>;
    using TOnSetFieldColor = std::function<void(QObject *sender, QTextTable *table,
                                                TFieldState state, TColor &fieldColor,
                                                TColor &fieldFontColor)>;
    using TOnNotify = std::function<void(QObject *sender)>;
    // Sender is the table field under the mouse; x and y in viewport coordinates.
    using TOnTableMouseEvent = std::function<void(QTextTable *sender, Qt::MouseButton button,
                                                  Qt::KeyboardModifiers shift, int x, int y)>;
    using TOnFieldCanEdit =
        std::function<void(QObject *sender, const QString &field, bool &canEdit)>;
    using TOnFieldEvent =
        std::function<void(QObject *sender, const QString &field, QTextTable *table)>;
    using TOnFieldMouseMove = std::function<void(QObject *sender, const QString &field,
                                                 const TDocItem &item, int x, int y)>;
    using TOnCanEdit = std::function<void(QObject *sender, bool &canEdit)>;
    using TOnFieldSelected =
        std::function<void(QObject *sender, TQelRVFieldType kind, const QString &field,
                           const QString &justField, const QRect &rect)>;
    using TOnChangeFieldColor = std::function<void(QObject *sender, const TTextFieldInfo &field,
                                                   TFieldState state, TColor &color)>;
    using TOnFieldType = std::function<void(QObject *sender, const QString &field, int &type)>;
    using TOnFieldRequire =
        std::function<void(QObject *sender, const TTextFieldInfo &field, bool &required)>;
    // The text read from (Get) or about to be written into (Set) a field; may be changed.
    using TOnFieldData = std::function<void(QObject *sender, const QString &field, QString &data)>;

    explicit TkivRichview(QWidget *parent = nullptr);
    ~TkivRichview() override;

    // After the owner set properties: base styles, titles, copying without field tags, hidden
    // text shown; the page-number text a plain body gets is taken from now.
    void Loaded();

    // --- Documents ----------------------------------------------------------------------
    bool QelSaveDoc(TMemoryStream &stream);
    // Also clears the body's modified flag; false when the file cannot be written.
    bool QelSaveDoc(const QString &fileName);
    // Loads, then makes field names unique, normalises field styles, applies the edit mode,
    // clears the protection of all but marker styles, puts the caret at the start and leaves
    // the unlocked state. False (the reason in QelLastError) leaves the document as it was.
    bool QelLoadDoc(TMemoryStream &stream);
    // A file past QelDocMaxBytes is refused before it is read.
    bool QelLoadDoc(const QString &fileName);
    // Replaces the body with RTF (see doc_rtf.h); false and no change for malformed RTF, or
    // RTF past the limits (a file past QelRtfMaxBytes is not read).
    bool QelLoadRTF(TMemoryStream &stream);
    bool QelLoadRTF(const QString &fileName);
    // Turns the RTF held in the stream into its plain text, in place (ANSI bytes).
    bool QelRTFToText(TMemoryStream &stream);
    // One part's content and styles alone (header and footer templates the owner keeps), in
    // the fragment format. Loading makes names unique and normalises field styles; bytes that
    // do not parse answer false (the reason in QelLastError) and change nothing.
    bool LoadRichviewEdit(TDocPartKind part, TMemoryStream &stream);
    bool SaveRichviewEdit(TDocPartKind part, TMemoryStream &stream);
    bool LoadHeader(TMemoryStream &stream)
    {
        return LoadRichviewEdit(TDocPartKind::Header, stream);
    }
    bool LoadFooter(TMemoryStream &stream)
    {
        return LoadRichviewEdit(TDocPartKind::Footer, stream);
    }
    bool SaveHeader(TMemoryStream &stream)
    {
        return SaveRichviewEdit(TDocPartKind::Header, stream);
    }
    bool SaveFooter(TMemoryStream &stream)
    {
        return SaveRichviewEdit(TDocPartKind::Footer, stream);
    }
    // Lays the header and footer out again with the page margins.
    void kivFormat() { pageSetupChanged(); }
    // An empty document whose body paragraphs have 150 % line spacing.
    void Clear();
    void ClearUndo();
    // Caret to the start of the body, scrolled there.
    void JumpDocHead();

    // --- Modes and brackets -----------------------------------------------------------------
    TEditMode QelEditMode() const { return m_editMode; }
    void setQelEditMode(TEditMode mode);
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }
    void BeginSetting();
    void EndSetting();
    int SettingCount() const { return m_settingCount; }
    bool isLoading() const { return document().isLoading(); }
    // Nothing inside the update bracket; else lays out (true) or repaints (false).
    void QelReformat(bool isFormat = true);
    void ShowHiddenText(bool isShowHide);
    bool isShowHiddenText() const { return TDocPageView::isShowHiddenText(); }
    // Copies carry the fragment format with field tags (true) or plain text only.
    void SetPasteRVF(bool canRVF);
    bool PasteRVF() const { return copiesFragments(); }
    void QelChangeRVFCopy() { SetPasteRVF(!copiesFragments()); }
    // The maintenance state: styles unprotected, writable, caret handler and keys off.
    void UnLockFieldFlag();
    void LockFieldFlag();
    bool isUnlocked() const { return m_unlocked; }
    void InitAllTextFont();
    void SetEditStatus(bool value);
    // Switches the typing style of the active editor off a marker style.
    void ChangeCurrStyle(int templateStyle = -1);
    // Kept for callers; they have no effect.
    void UndoFlag(const TItemList &, int) {}
    void QelResetTextFieldStyle() {}
    TColor GetDocColor() const { return QelDocColor; }

    // --- Caret and fields -----------------------------------------------------------------
    // The item at the caret in the innermost item list: a marker next to the caret wins.
    TDocItem CurrentItem() const;
    TQelRVFieldType CurrField(QString &field) const;
    // 1 just inside after "[", 2 just inside before "]", -2 just before "[", -3 just after
    // "]", 0 elsewhere on a marker (a selection), -1 not on a marker or hidden text not shown.
    int QelTextPosition() const { return m_textPosition; }
    TQelRVFieldType isField(const TDocItem &item, QString &field) const;
    std::vector<TTextFieldInfo> ListFieldObject(TRVRange range = 0) const;
    // The style of an item (of the typing position for a negative item number).
    int GetTextStyle(const TItemList &list, int itemNo) const;
    int GetParaStyle(const TItemList &list, int itemNo) const;
    // The item under a point of the viewport, searched into table cells; not valid outside
    // every page or item.
    TDocItem GetItemInfoAt(int x, int y) const;
    bool NextField(TQelRVFieldType kind, const QString &field, bool wrap = true, int depth = 0,
                   bool backwards = false);
    bool EnterTextField(const QString &field, bool isEnd = false);
    bool EnterTextField(const TTextFieldInfo &field, bool isEnd = false);
    bool EnterTableField(const QString &field);
    bool EnterTableField(QTextTable *table);
    bool EnterControlField(const QString &field);
    bool EnterControlField(const TTextFieldInfo &field);
    bool EnterField(const TTextFieldInfo &field);
    // state: fsNormal or fsActive, plus fsPrint.
    void ChangeFieldColor(TQelRVFieldType kind, const QString &field, TFieldState state);
    // The active colour shown for a field now (clNone when none).
    TColor ShownFieldColor(TQelRVFieldType kind, const QString &field) const;
    bool QelGetFieldText(const QString &field, QString &text);
    bool QelSetFieldText(const QString &field, const QString &text);
    bool QelSetFieldText(const TTextFieldInfo &field, const QString &text);
    bool DeleteTextField(const QString &field);
    void InitTableFieldColor();
    void InitTextFieldFlag();
    void CheckFieldTextStyle();
    void CancelProtect();
    void CheckSameName();
    // The table field whose cell holds the caret, or null.
    QTextTable *QelActiveField() const;
    QString ActiveFieldName() const { return m_activeFieldName; }

    // --- Field operations ---------------------------------------------------------------------
    // Design mode only (an invalid item otherwise): a text field at the caret, as one undo step;
    // answers its content item.
    TDocItem InsertTextField(const QString &name, const QString &text);
    // A table field at the caret in the field colour; null inside a table field, with the
    // reason in QelLastError and no change.
    QTextTable *InsertTableField(const QString &name, const QString &text, bool lockHeight);
    void ChangeFieldTag(const QString &from, const QString &to);
    void ChangeItemTag(const TDocItem &item, const QString &tag);
    QString GetTableFieldTag(QTextTable *table) const;
    bool SetTableFieldTag(QTextTable *table, const QString &tag);
    std::vector<TTextFieldInfo> ListTextField(TRVRange range = 0) const;
    QVector<QTextTable *> ListTableField(TRVRange range, bool onlyField) const;
    std::vector<TTextFieldInfo> ListControl(TRVRange range = 0) const;
    QStringList ListFieldTag(TRVRange range = 0) const;
    // Of one item list; the active editor's top level when null.
    QStringList GetTableFieldList(const TItemList *list = nullptr) const;
    bool HasTextField() const;
    bool GetFieldInfo(const QString &field, TTextFieldInfo &info) const;
    // The first table field of that name (named tables are not searched inside).
    QTextTable *GetFieldTable(TRVRange range, const QString &field) const;
    bool InTableField() const { return QelActiveField() != nullptr; }
    // The table has a tag; with checkIn it also holds the caret (and is then, outside design
    // mode, not sizable).
    bool isTableField(QTextTable *table, bool checkIn);
    // Among the text fields of the active editor's top level, always wrapping: goForward moves
    // towards the front, else towards the end; entered at its end. False after a cancel.
    bool NextTextField(const QString &from, bool goForward, int depth = 0);
    // The same among table fields, from a table; answers the table entered (null after a
    // cancel or when there is none).
    QTextTable *NextTableField(QTextTable *table, int depth = 0);
    QTextTable *PriorTableField(QTextTable *table, int depth = 0);
    int QelGetFieldWidth(const TTextFieldInfo &field, bool isSet, int space = 8) const;
    void QelSetFieldWidth(const TTextFieldInfo &field, int width);
    // With QelCheckTextFieldWidth, outside view mode: in input mode (or ignoring the mode) pads
    // or trims the field to its fixed width; in design mode a fixed width becomes the
    // field's length. The caret stays in its place.
    void QelCheckFieldWidth(const TTextFieldInfo &field, bool ignoreEditMode);
    // Percent of the required fields that are filled (OnQelFieldRequire may change which).
    int GetFieldProcess(int &requireCount, int &fillCount);
    // 0, or the first failure with its message in QelLastError; autoFix repairs (doc_field_ops.h).
    int CheckDocFormat(bool autoFix);
    int CheckDocFormat(TDocPartKind part, bool autoFix);
    // A text or table field's content in the fragment format.
    bool QelGetFieldData(const QString &field, QByteArray &data);
    // Writes a fragment or RTF keeping its styles (useRTF), or its plain text.
    bool QelSetFieldData(const QString &field, const QByteArray &data, bool useRTF);
    QString GetFieldText(const QString &field);
    // One space for an empty value.
    void SetFieldText(const QString &field, const QString &value);
    // The same for the field of a descriptor.
    bool QelGetFieldText(const TTextFieldInfo &field, QString &text);
    QString GetTextFieldText(const TTextFieldInfo &field);
    void SetTextFieldText(const TTextFieldInfo &field, const QString &value);
    // The text fields of body, header and footer, into a list emptied first; the count.
    int GetTextFieldList(std::vector<TTextFieldInfo> &list) const;
    void ClearTextFieldList(std::vector<TTextFieldInfo> &list) const { list.clear(); }
    // Writes the text (the stream's ANSI bytes) into the field of that name, searched in all
    // three parts (range and allowLR are not used); true when written.
    bool SetTableFieldText(TRVRange range, const QString &field, const QString &value,
                           bool allowLR);
    bool SetTableFieldText(TRVRange range, const QString &field, const TMemoryStream &data);
    // The text of the table field of that name in the range (defaultValue is not used), or of
    // a descriptor's table field.
    QString GetTableFieldText(TRVRange range, const QString &field, const QString &defaultValue);
    QString GetTableFieldText(const TTextFieldInfo &field);
    // The cell of the named table field in the fragment format, into data; its byte count, 0
    // when the range has no such table.
    qint64 GetTableFieldText(TRVRange range, const QString &field, TMemoryStream &data);
    // True, with its descriptor, when the caret's field is a text field.
    bool isTextField(TTextFieldInfo &field) const;
    // The descriptor of the named field among one item list's items (every part when null).
    bool GetTextFieldInfo(const TItemList *list, const QString &field, TTextFieldInfo &info) const;
    // A table around an item of the active editor: the outermost for depth 0 or less, else the
    // depth-th counted from the innermost; null when there are fewer.
    QTextTable *ItemInTable(const TDocItem &item, int depth) const;
    // The item belongs to a field (a marker, a text field's content, a table field's cell, a
    // control field).
    bool isFieldItem(const TDocItem &item) const;
    // The style is a field marker's.
    bool isFieldFontInfo(const TTextStyle &style) const { return style.isMarker(); }
    // A text field's extent (the union of its lines) or another field's item, in viewport
    // coordinates.
    QRect TextFieldRect(const TTextFieldInfo &field) const { return fieldRect(field); }
    // An item's rectangle in viewport coordinates (empty when there is no such item).
    QRect GetItemRect(const TItemList &list, int itemNo) const;
    // In input mode and outside print mode, shows the table field in the active (or the
    // normal) field colour; like the caret's field, a view state that leaves the document
    // unchanged.
    void ActiveTableField(QTextTable *table, bool active);
    // Of one item list; the active editor's top level when null.
    void ClearTableFieldText(const TItemList *list = nullptr);
    bool SetTableFieldAlign(const TItemList *list, const QString &field, TParaAlign align);
    // Every cell of the table, each colour offered to OnQelSetFieldColor first.
    void SetTableFieldColor(QTextTable *table, TColor bkColor, TColor ftColor);
    // Every tagged text item's style gets these background and text colours.
    void InitFieldColor(TColor bkColor, TColor ftColor);

    // --- Printing -----------------------------------------------------------------------------
    // Print mode: fields take the document colour (markers and field backgrounds do not print).
    void QelBeginPrint();
    void QelEndPrint();
    bool isPrintMode() const { return m_printMode; }
    // A page (from 1) as printed, at 100 % into image (sized to the page), in print mode for
    // the time of drawing; false and the image unchanged for a page outside the document.
    bool QelPaintBmp(int pageNo, QImage &image);
    // What the print dialog offers and the user chose: all pages, the current page, or from-to.
    struct TPrintChoice {
        enum Range { AllPages, CurrentPage, PageRange } range = AllPages;
        int fromPage = 1;
        int toPage = 1;
        int pageCount = 1;
    };
    // Prints pages fromPage to toPage (clamped to the document) in print mode on the printer of
    // setQelPrinter, else a default one; the page setup gives the paper. With showDialog the
    // choice is preset (all pages for 1 to the count, the current page when both are it, the
    // range otherwise) and offered through OnQelPrintDialog (the system print dialog when
    // unset); a cancel answers false. Print mode is off again afterwards in every case.
    bool QelPrintRange(int fromPage, int toPage, bool showDialog);
    bool QelPrint(bool showDialog);

    // Preview: print mode on and the printed pages shown over the editor (the editor at full
    // page); a right-button click on them, or false, leaves it (print mode off, 100 %).
    void QelPrintPreview(bool preview);
    QWidget *PreviewWidget() const { return m_preview; }

    // --- Continuation lines: where a continued print starts (red) and ends (blue) ----------------
    // The red line shows once placed on a start page (page 1 at its top until then) while the
    // lines are enabled; the blue one only with the red one. Showing a line makes the mouse
    // place it: a left-button release puts it on the page under the mouse at that height.
    bool QelRedVisible() const { return m_red.shown; }
    void setQelRedVisible(bool on);
    bool QelBlueVisible() const { return m_blue.shown; }
    void setQelBlueVisible(bool on);
    TDrawingLine QelDrawingLine() const { return m_drawingLine; }
    void setQelDrawingLine(TDrawingLine line) { m_drawingLine = line; }
    void SetViewEnabled(bool on);
    // Puts a line at a viewport height (-1: where it was) on its page.
    void DrawRedLine(int y, bool isBlueLine);
    QWidget *QelRedLine() const { return m_redPanel; }
    QWidget *QelBlueLine() const { return m_bluePanel; }
    // A line's page (from 1; -1 for none) and its height on the page at 100 %.
    int LinePage(bool blue) const { return (blue ? m_blue : m_red).page; }
    double LinePosition(bool blue) const;
    // Continued printing on part-printed paper: with the blue line, the pages from the red
    // line to the blue one (in page order); without it the red line's page alone
    // (onlyCurrPage), else from it to the end (downwards) or from page 1 to it. The start
    // page is blank above the red line (below it upwards), the end page below the blue line;
    // header and footer print. False without the red line.
    bool PrintSequel(bool onlyCurrPage);
    // Continued prints without a blue line go down from the red line (else up to it).
    void setSequelDownwards(bool on) { m_sequelDown = on; }
    void setQelPrinter(QPrinter *printer) { m_printer = printer; }
    std::function<bool(QPrinter &printer, TPrintChoice &choice)> OnQelPrintDialog;

    // --- Data binding -----------------------------------------------------------------------
    TADOQuery *DataSet() const { return m_dataSet; }
    TADOQuery *DataDict() const { return m_dataDict; }
    const TDictArr &DictArr() const { return m_dictArr; }
    const TDictArr &DataArr() const { return m_dataArr; }
    TQelRowObject &RowObject() { return m_rowObject; }
    bool OpenDict(const QString &sql);
    bool OpenData(const QString &sql);
    void UpdateData();
    void SetValue(const QString &f_Name, const QString &value);
    QString GetValue(const QString &f_Name, const QString &defaultValue = QString()) const;
    QString FieldName2Tag(const QString &f_Name) const;
    bool Tag2InputPara(TInputPara &para, const QString &tag) const;

    // --- Properties -------------------------------------------------------------------------
    // The four field colours live in the document (its stream's head carries them).
    TColor QelFieldColor() const { return document().fieldColors().field; }
    void setQelFieldColor(TColor c);
    TColor QelFieldFontColor() const { return document().fieldColors().fieldFont; }
    void setQelFieldFontColor(TColor c);
    TColor QelActiveFieldColor() const { return document().fieldColors().activeField; }
    void setQelActiveFieldColor(TColor c);
    TColor QelActiveFieldFontColor() const { return document().fieldColors().activeFieldFont; }
    void setQelActiveFieldFontColor(TColor c);
    TColor QelPrintFieldColor() const { return m_printFieldColor; }
    void setQelPrintFieldColor(TColor c) { m_printFieldColor = c; }
    TColor QelPrintFieldFontColor() const { return m_printFieldFontColor; }
    void setQelPrintFieldFontColor(TColor c) { m_printFieldFontColor = c; }
    bool QelTabChangeField() const { return m_tabChangeField; }
    void setQelTabChangeField(bool on) { m_tabChangeField = on; }
    bool QelReturnChangeField() const { return m_returnChangeField; }
    void setQelReturnChangeField(bool on);
    int QelTextFieldFlagSize() const { return m_textFieldFlagSize; }
    void setQelTextFieldFlagSize(int size) { m_textFieldFlagSize = size; }
    int QelUseVersion() const { return m_useVersion; }
    void setQelUseVersion(int v) { m_useVersion = v; }
    QString QelAppEnvName() const { return m_appEnvName; }
    void setQelAppEnvName(const QString &s) { m_appEnvName = s; }
    bool QelCheckTextFieldWidth() const { return m_checkTextFieldWidth; }
    void setQelCheckTextFieldWidth(bool on) { m_checkTextFieldWidth = on; }
    TStringList &QelParaList() { return document().paraList(); }
    TStringList &QelHistoryList() { return document().historyList(); }
    QString QelLastError() const { return document().lastError(); }
    int DocVersion() const { return document().docVersion(); }
    bool Focused() const { return hasFocus() || m_actived; }

    // --- Embedded controls ----------------------------------------------------------------
    // Each inserts a control item at the caret named kind letter + name (made unique), with
    // its value as tag, and answers the live control. With sender given (rebuilding while a
    // document loads) the control is only made and named. Null when the engine refuses.
    TkivRVPanel *InsertCheckbox(const QString &name, bool checked, QObject *sender = nullptr);
    TkivRVPanel *InsertRadioButton(const QString &name, bool checked, QObject *sender = nullptr);
    TkivRVPanel *InsertFomula(const QString &name, const QString &data, QObject *sender = nullptr);
    TkivRVPanel *InsertImage(const QString &name, const QString &fileName,
                             QObject *sender = nullptr);
    QPushButton *InsertButton(const QString &name, const QString &caption,
                              QObject *sender = nullptr);
    // The name followed by a time stamp "yyyyMMddhhmmsszzz" when a control item of the
    // document already has it (ignoring case); a name handed out is never handed out again.
    QString CheckRVControlName(const QString &name);
    bool GetCtrlName(const QWidget *ctrl, QString &ctrlName) const;
    bool SetCtrlName(const QWidget *ctrl, const QString &newName);
    bool SetControlChecked(const TTextFieldInfo &field, bool checked);
    bool SetControlChecked(TRVRange range, const QString &name, bool checked);
    bool GetControlChecked(const TTextFieldInfo &field) const;
    // Descriptors of the panel controls (check boxes, radio buttons, formulas, pictures), or
    // of the pictures only, of body, header and footer, CtrlName filled.
    std::vector<TTextFieldInfo> ListRVControl() const;
    std::vector<TTextFieldInfo> ListRVImage() const;
    // Where the pictures' files are (DocPictureFolder() unless set); their names are
    // relative to it, and what lies outside is never read or written.
    QString QelPictureFolder() const { return m_pictureFolder; }
    void setQelPictureFolder(const QString &folder) { m_pictureFolder = folder; }
    // The live control of a control item (by its item name), or null.
    QWidget *LiveControl(const QString &itemName) const;
    QWidget *QelActiveCtrl() const { return m_activeCtrl; }
    std::function<void(QObject *sender, QWidget *control, Qt::KeyboardModifiers shift)>
        OnQelCtrlMouseDown;
    std::function<void(QObject *sender, QWidget *button)> OnQelControlClick;
    // A double click on a formula outside view mode; answering true takes the formula's data
    // (changed by the handler) into its item.
    std::function<bool(QObject *sender, TkivRVPanel *formula)> OnQelEditFomula;

    // --- Item parameters, tables, items and caret ---------------------------------------------
    // Parameters in item hints (see doc_item_params.h); sysPara: the editor's own ones.
    QString GetkivHint(const TDocItem &item) const;
    QString GetHintPara(const TDocItem &item, const QString &key, bool sysPara) const;
    void SetHintPara(const TDocItem &item, const QString &key, const QString &value, bool sysPara);
    void ClearHintPara(const TDocItem &item, bool sysPara);
    // The table that is the current item of the active editor, split into one-row tables.
    bool QelSplitTableRow();
    int QelAppendTableRow(QTextTable *table);
    // Deletes row of the table; a negative row deletes the rows of the selected cells (the
    // caret's cell when it is in the table and no cells are selected). Nothing for a row
    // that is not below the row count, or when the rows are every row of the table.
    void QelDeleteTableRow(QTextTable *table, int row);
    // Border width 1 or 0 for the table (null: the table field around the caret, else the
    // innermost table at the caret), and for its cells with cellBorder; false without one.
    bool SetTableBorder(QTextTable *table, bool isBorder, bool cellBorder);
    // The same for every table at any depth of body, header and footer (as range selects).
    void SetAllTableBorder(TRVRange range, bool isBorder, bool cellBorder);
    // Every row (or column) of the tables that begin inside the selection, and of the
    // tables nested in those, locked at the height (or width); nothing without a selection.
    void SetSelectTableHeight(int height);
    void SetSelectTableWidth(int width);
    // Row and column sizing by the mouse off (isLock) or on again for every table of the
    // item list (the active editor's whole part without one), at any depth.
    void LockTableSize(bool isLock);
    void LockTableSize(const TItemList &list, bool isLock);
    // The cell hint's "Diagonal" line ("/" or "\"; an empty value removes it).
    void SetCellDiagonal(QTextTable *table, int row, int column, const QString &diagonal);
    bool QelSetRecordTable(QTextTable *table);
    bool QelisRecordTable(const QTextTable *table) const;
    // Every item of the body, header and footer (a table before its cells' items).
    void ListItemInfo(QStringList &lines, bool onlyTagItem) const;
    // Every item of one part at any depth (a table before its cells' items); the count.
    int ListItemList(TDocPartKind part, QVector<TDocItem> &list) const;
    // The host parameter key of every field: set from paras by field name (empty when
    // missing), or read into paras (empty values left out). Both answer 0.
    int SetHintParaList(const QString &key, const TStringList &paras);
    int GetHintParaList(const QString &key, TStringList &paras) const;
    // ACount times what Backspace (isBackSpace) or Delete does at the caret.
    void QelCaretRemove(bool isBackSpace, int count);
    // The count characters left or right of the caret; the caret stays where it was.
    QString QelCaretText(bool isToLeft, int count);

    // --- Events -----------------------------------------------------------------------------
    TQelGetData OnQelOpenData;
    TOnAddControl OnQelAddControl;
    TOnKeyEvent OnQelKeyDown;
    TOnKeyEvent OnQelKeyUp;
    TOnFieldChange OnQelFieldBeforeChange;
    TOnFieldChange OnQelFieldAfterChange;
    TOnSetFieldColor OnQelSetFieldColor;
    TOnTableMouseEvent OnQelTableMouseDown;
    TOnTableMouseEvent OnQelTableMouseUp;
    TOnNotify OnQelChange;
    TOnFieldCanEdit OnQelFieldCanEdit;
    TOnFieldEvent OnQelFieldDblClick;
    TOnFieldMouseMove OnQelFieldMouseMove;
    TOnCanEdit OnQelCanEdit;
    TOnFieldSelected OnQelFieldSelected;
    TOnChangeFieldColor OnQelChangeFieldColor;
    TOnFieldType OnQelFieldType;
    TOnFieldData OnQelFieldGet;
    TOnFieldData OnQelFieldSet;
    TOnFieldRequire OnQelFieldRequire;

protected:
    // The live control of a control item rebuilt while loading; none here (the embedded
    // controls provide them).
    virtual QWidget *createControl(const TDocItem &item);

    void caretMoved() override;
    void contentEdited() override;
    void addOverlays(TDocPartKind part,
                     QVector<QAbstractTextDocumentLayout::Selection> &selections) const override;
    void paintOverlays(TDocPartKind part, QPainter &painter) const override;
    const QTextTable *protectedTable() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Shown;  // an active colour shown over a field
    void afterLoad();
    // The embedded controls: made and hooked, the live one kept under its item name.
    QWidget *makeControl(TControlKind kind, const QString &itemName, const QString &value);
    TkivRVPanel *insertPanel(TControlKind kind, const QString &name, const QString &value,
                             QObject *sender);
    void controlValueClicked(QWidget *control);
    void activateControl(QWidget *control);
    void clearLiveControls();
    // The control item of a name in every part (tables entered); invalid when none.
    TDocItem controlItem(const QString &itemName) const;
    // The live control under a viewport point, with its item.
    QWidget *controlAt(const QPoint &point, TDocItem *item = nullptr) const;
    bool forwardControlKey(QKeyEvent *event);
    // The mouse event to a live control, as if on its top left corner.
    void forwardMouse(QWidget *control, const QMouseEvent *event);
    // A formula's data (and its auto size) into its item.
    void storeFormula(TkivRVPanel *formula);
    // The innermost table field under a viewport point, or null.
    QTextTable *tableFieldAt(const QPoint &point) const;
    void tableMouse(const TOnTableMouseEvent &handler, const QMouseEvent *event) const;
    // The whole file when it is at most maxBytes long (checked before reading).
    bool readFile(const QString &fileName, qint64 maxBytes, TMemoryStream &stream);
    bool caretField(TTextFieldInfo &info) const;
    // The items just before and just after the caret in its paragraph (invalid at its ends).
    void caretNeighbours(TDocItem &before, TDocItem &after) const;
    void showFieldColor(const TTextFieldInfo &field, TFieldState state);
    void deactivateField(const QString &key);
    void switchTypingOffMarker();
    int computeTextPosition(int *contentStyle) const;
    bool ctrlShiftKey(int key);
    QRect fieldRect(const TTextFieldInfo &field) const;
    void setWritable(bool on);
    void setReturnsForMode();
    QTextCursor cursorAt(TDocPartKind part, int position) const;
    int fieldMarkerType(const QString &field) const;
    bool writeField(const TTextFieldInfo &field, const QString &text);
    TItemList activeTopList() const { return TItemList{activePart()}; }
    // Row (lockHeight) or column locks at size for the tables that begin in the selection.
    void lockSelectedTables(bool lockHeight, int size);
    QTextTable *moveAmongTables(QTextTable *from, bool next, int depth);
    bool printPages(QPrinter &printer, int fromPage, int toPage);
    void redrawLines();
    bool placeLine(const QPoint &at);

    TEditMode m_editMode = emDesign;
    int m_updateCount = 0;
    int m_settingCount = 0;
    bool m_opening = false;
    bool m_printMode = false;
    bool m_unlocked = false;
    bool m_caretMoving = false;
    bool m_justDeleteFieldDown = false;
    bool m_actived = false;
    bool m_loadedDone = false;
    int m_textPosition = -1;
    int m_contentStyle = -1;
    QString m_activeFieldName;
    QHash<QString, std::shared_ptr<Shown>> m_shown;

    TColor m_printFieldColor = clWhite;
    TColor m_printFieldFontColor = clWhite;
    bool m_tabChangeField = true;
    bool m_returnChangeField = false;
    int m_textFieldFlagSize = QelMarkerDefaultSize;
    int m_useVersion = 2;
    QString m_appEnvName;
    bool m_checkTextFieldWidth = false;

    QPrinter *m_printer = nullptr;
    QPointer<QWidget> m_preview;
    std::unique_ptr<QPrinter> m_previewPrinter;
    struct Line {
        bool shown = false;
        int page = -1;       // from 1
        double pos = 0;      // pixels below the page's top at zoom
        double zoom = 1;     // the zoom it was drawn at
    };
    Line m_red{false, 1, 0, 1};
    Line m_blue;
    QWidget *m_redPanel = nullptr;
    QWidget *m_bluePanel = nullptr;
    TDrawingLine m_drawingLine = dlNone;
    bool m_viewEnabled = true;
    bool m_sequelDown = true;
    // While a continued print runs: blank above (page, pos) and below the end.
    struct Sequel {
        bool active = false;
        int startPage = -1, endPage = -1;
        double startY = 0, endY = 0;  // page coordinates at 100 %
        bool blankAboveStart = true;
    } m_sequel;
    TADOQuery *m_dataSet = nullptr;
    TADOQuery *m_dataDict = nullptr;
    TDictArr m_dictArr;
    TDictArr m_dataArr;
    TQelRowObject m_rowObject;
    QHash<QString, QPointer<QWidget>> m_liveControls;  // by item name, lower case
    QString m_pictureFolder;
    QPointer<QWidget> m_activeCtrl;
    QDateTime m_lastStamp;
    bool m_activating = false;
};
