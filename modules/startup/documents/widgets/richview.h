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

#include <QHash>
#include <functional>
#include <memory>

class TADOQuery;

enum TEditMode { emDesign, emInput, emView };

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
    bool QelLoadDoc(const QString &fileName);
    // Replaces the body with RTF (see doc_rtf.h); false and no change for malformed RTF.
    bool QelLoadRTF(TMemoryStream &stream);
    bool QelLoadRTF(const QString &fileName);
    // Turns the RTF held in the stream into its plain text, in place (ANSI bytes).
    bool QelRTFToText(TMemoryStream &stream);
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
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Shown;  // an active colour shown over a field
    void afterLoad();
    // The innermost table field under a viewport point, or null.
    QTextTable *tableFieldAt(const QPoint &point) const;
    void tableMouse(const TOnTableMouseEvent &handler, const QMouseEvent *event) const;
    bool readFile(const QString &fileName, TMemoryStream &stream);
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

    TADOQuery *m_dataSet = nullptr;
    TADOQuery *m_dataDict = nullptr;
    TDictArr m_dictArr;
    TDictArr m_dataArr;
    TQelRowObject m_rowObject;
};
