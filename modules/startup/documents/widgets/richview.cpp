/*
 * Implements the editor widget that loads and saves structured documents, activates the field
 * under the caret, and turns keys and mouse events into field moves and control actions. Each load
 * runs inside three nested brackets: the document's loading state, the setting count and the
 * update count. Together they keep the caret handler, the change notification and the reformatting
 * quiet until the load is done. Every caret move goes through caretMoved, which recomputes the
 * caret's position against field markers, switches the active field and its colour, and decides
 * whether the document is writable there. Tab and Enter are swallowed on key press and acted on at
 * key release, so moving between fields happens once per key.
 */
#include "modules/startup/documents/widgets/richview.h"

#include "core/ui/picture_draw.h"
#include "core/ui/toast.h"
#include "modules/startup/documents/doc_body.h"
#include "modules/startup/documents/doc_objects.h"
#include "modules/startup/documents/doc_rtf.h"
#include "modules/startup/documents/doc_stream.h"
#include "modules/startup/documents/widgets/formula_editor.h"
#include "modules/startup/documents/widgets/rv_controls.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/ansi_codec.h"

#include <QKeyEvent>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

// Both queries are parented to the widget, so Qt deletes them with it.
TkivRichview::TkivRichview(QWidget *parent)
    : TDocPageView(parent), m_dataSet(new TADOQuery(this)), m_dataDict(new TADOQuery(this)),
      m_pictureFolder(DocPictureFolder())
{
    // Pictures inline are placed as the picture controls place them.
    document().controlHandler().drawPicture = [](const QImage &picture, QPainter &painter,
                                                 const QRect &rect, int mode, TColor key) {
        return DrawBitmapPicture(picture, painter, rect, mode, key);
    };
    // Each part's contentsChanged reaches OnQelChange except while the document is loading, so a
    // load raises no change event; this is why contentEdited stays empty.
    for (TDocPartKind part : QelDocParts)
        connect(document().document(part), &QTextDocument::contentsChanged, this, [this] {
            if (!isLoading() && OnQelChange)
                OnQelChange(this);
        });
}

TkivRichview::~TkivRichview() = default;

void TkivRichview::Loaded()
{
    TQelDocument &doc = document();
    for (TDocPartKind part : QelDocParts) {
        // Style 0 of every part is rewritten: 14 for the body, 10 for header and footer, with the
        // same unicode and charset values that switchTypingOffMarker enforces later.
        TTextStyle s = doc.textStyles(part)[0];
        s.fontName = QStringLiteral("宋体");
        s.size = part == TDocPartKind::Body ? 14 : 10;
        s.unicode = true;
        s.charset = 134;
        doc.setTextStyle(part, 0, s);
    }
    setHeaderTitle(QStringLiteral("页眉"));
    setFooterTitle(QStringLiteral("页脚"));
    setPageHintPrefix(QStringLiteral("页码"));
    setMarginsVisible(true);
    SetPasteRVF(false);
    ShowHiddenText(true);
    // The page-number text that a plain body gets is fixed from the document's current string at
    // this point.
    doc.setFormPageNoString(doc.pageNoString());
    // Undo and the modified flags are cleared last, so none of the setup above counts as an edit.
    ClearUndo();
    for (TDocPartKind part : QelDocParts)
        doc.document(part)->setModified(false);
    m_loadedDone = true;
    contentChanged();
}

// --- Documents ---------------------------------------------------------------------------

bool TkivRichview::QelSaveDoc(TMemoryStream &stream)
{
    return ::QelSaveDoc(document(), stream);
}

bool TkivRichview::QelSaveDoc(const QString &fileName)
{
    return ::QelSaveDoc(document(), fileName);
}

void TkivRichview::afterLoad()
{
    TQelDocument &doc = document();
    // The page setup is applied before controls are rebuilt and before field names are checked, so
    // later steps see the final layout.
    pageSetupChanged();
    // Controls are rebuilt by their kind letter; the owner hears of each one.
    clearLiveControls();
    for (TDocPartKind part : QelDocParts)
        doc.forEachObject(part, [&](const TDocItem &item) {
            if (item.kind != TItemKind::Control)
                return true;
            QWidget *control = createControl(item);
            if (OnQelAddControl)
                OnQelAddControl(this, item.name.mid(1), control);
            return true;
        });
    ::CheckSameName(doc);
    ::CheckFieldTextStyle(doc);
    // The active field and the shown colours refer to the previous document, so both are dropped
    // before the edit mode is applied again.
    m_activeFieldName.clear();
    m_shown.clear();
    setQelRedVisible(false);
    QelPrintPreview(false);
    // This runs inside QelLoadDoc's loading bracket, so setQelEditMode skips its reformat;
    // EndUpdate does that once later.
    setQelEditMode(m_editMode);
    ::CancelProtect(doc);
    // Loading always leaves the maintenance state that UnLockFieldFlag enters.
    m_unlocked = false;
    ClearUndo();
    for (TDocPartKind part : QelDocParts)
        doc.document(part)->setModified(false);
}

bool TkivRichview::QelLoadDoc(TMemoryStream &stream)
{
    TQelDocument &doc = document();
    // The brackets open as loading, setting, update and close in reverse order. EndUpdate
    // reformats once (if visible) while the document is still marked as loading, so no change
    // event fires.
    doc.beginLoading();
    BeginSetting();
    BeginUpdate();
    const bool ok = ::QelLoadDoc(doc, stream);
    if (ok)
        afterLoad();
    EndUpdate();
    EndSetting();
    doc.endLoading();
    // Only a successful load moves the caret to the head; a failed one just refreshes the view.
    if (ok)
        JumpDocHead();
    else
        contentChanged();
    return ok;
}

bool TkivRichview::readFile(const QString &fileName, qint64 maxBytes, TMemoryStream &stream)
{
    QString error;
    if (ReadDocFile(fileName, maxBytes, stream, &error))
        return true;
    // The reason from ReadDocFile becomes QelLastError; the stream is not loaded.
    document().setLastError(error);
    return false;
}

bool TkivRichview::QelLoadDoc(const QString &fileName)
{
    TMemoryStream stream;
    // The short-circuit means a file that cannot be read, or is too large, never reaches the
    // stream loader.
    return readFile(fileName, QelDocMaxBytes, stream) && QelLoadDoc(stream);
}

bool TkivRichview::QelLoadRTF(TMemoryStream &stream)
{
    TQelDocument &doc = document();
    doc.beginLoading();
    BeginSetting();
    BeginUpdate();
    // Unlike QelLoadDoc, this path neither rebuilds controls, nor cancels protection, nor clears
    // modified flags.
    const bool ok = LoadRtfBody(doc, stream.Bytes());
    if (ok) {
        pageSetupChanged();
        ::CheckSameName(doc);
        ::CheckFieldTextStyle(doc);
        {
            // Laid out once afterwards, not once a table.
            TDocLayoutPause pause(doc.document(activePart()));
            // Only the active part's tables lose their borders; every one of them gets border
            // width 0.
            for (QTextTable *table : doc.tables(activePart())) {
                TTableInfo info = doc.tableInfo(table);
                info.borderWidth = 0;
                doc.setTableInfo(table, info);
            }
        }
        m_activeFieldName.clear();
        m_shown.clear();
        setQelRedVisible(false);
        QelPrintPreview(false);
        setQelEditMode(m_editMode);
        ClearUndo();
    }
    EndUpdate();
    EndSetting();
    doc.endLoading();
    if (ok)
        JumpDocHead();
    return ok;
}

bool TkivRichview::QelLoadRTF(const QString &fileName)
{
    TMemoryStream stream;
    return readFile(fileName, QelRtfMaxBytes, stream) && QelLoadRTF(stream);
}

bool TkivRichview::QelRTFToText(TMemoryStream &stream)
{
    QString text;
    QString error;
    // On failure the stream keeps its RTF bytes and only the error is recorded.
    if (!RtfToText(stream.Bytes(), text, &error)) {
        document().setLastError(error);
        return false;
    }
    // The stream's content is replaced by the ANSI encoding of the extracted text.
    stream.setBytes(qel::ansi::encode(text));
    return true;
}

bool TkivRichview::LoadRichviewEdit(TDocPartKind part, TMemoryStream &stream)
{
    TQelDocument &doc = document();
    QString error;
    doc.beginLoading();
    // Unlike the whole-document loads, there is no update bracket here, so repainting continues
    // during the read.
    BeginSetting();
    const bool ok = ReadPart(doc, part, stream.Bytes(), &error);
    if (ok) {
        ::CheckSameName(doc);
        ::CheckFieldTextStyle(doc);
        // The caret jumps to the body head only when the loaded part is the one being edited.
        if (activePart() == part)
            JumpDocHead();
    } else {
        doc.setLastError(error);
    }
    EndSetting();
    doc.endLoading();
    // Header and footer are laid out again with the margins whether or not the read succeeded.
    kivFormat();
    return ok;
}

bool TkivRichview::SaveRichviewEdit(TDocPartKind part, TMemoryStream &stream)
{
    // The result is always true; the position is reset so the caller can read the bytes from the
    // start.
    stream.setBytes(WritePart(document(), part));
    stream.setPosition(0);
    return true;
}

void TkivRichview::Clear()
{
    TMemoryStream empty;
    // The result of loading an empty stream is not checked; the line-spacing pass below runs
    // either way.
    QelLoadDoc(empty);
    TQelDocument &doc = document();
    const auto styles = doc.paraStyles(TDocPartKind::Body);
    for (size_t n = 0; n < styles.size(); ++n) {
        TParaStyle s = styles[n];
        // Every body paragraph style gets line spacing 150.
        s.lineSpacing = 150;
        doc.setParaStyle(TDocPartKind::Body, static_cast<int>(n), s);
    }
    ClearUndo();
    // Only the body's modified flag is cleared here.
    doc.document(TDocPartKind::Body)->setModified(false);
    contentChanged();
}

void TkivRichview::ClearUndo()
{
    clearUndo();
}

void TkivRichview::JumpDocHead()
{
    // A cursor built on the body document sits at position 0, so the caret lands at the body's
    // start even when another part was active.
    setTextCursor(QTextCursor(document().document(TDocPartKind::Body)));
    verticalScrollBar()->setValue(0);
}

// --- Modes and brackets ------------------------------------------------------------------

void TkivRichview::setQelEditMode(TEditMode mode)
{
    // The mode is stored first, because setReturnsForMode and InitTextFieldFlag read m_editMode.
    m_editMode = mode;
    // Tables are sized and show their grid only while the document is designed.
    setTableSizing(mode == emDesign);
    setReturnsForMode();
    InitTextFieldFlag();
    if (!isLoading())
        QelReformat(true);
}

void TkivRichview::setReturnsForMode()
{
    // Enter inserts line breaks except in input mode with Enter moving between fields. For
    // example, emInput with m_returnChangeField true gives wantReturns false.
    setWantReturns(!(m_editMode == emInput && m_returnChangeField));
}

void TkivRichview::setQelReturnChangeField(bool on)
{
    m_returnChangeField = on;
    setReturnsForMode();
}

const QTextTable *TkivRichview::protectedTable() const
{
    // In input mode the base view is given the table field holding the caret; in every other mode
    // it gets null.
    return m_editMode == emInput ? QelActiveField() : nullptr;
}

void TkivRichview::BeginUpdate()
{
    // Only the first Begin turns viewport updates off. Two Begins followed by one End keep them
    // off.
    if (m_updateCount++ == 0)
        viewport()->setUpdatesEnabled(false);
}

void TkivRichview::EndUpdate()
{
    // The count never goes below zero, but an unmatched End still reaches the zero branch,
    // re-enabling updates and reformatting.
    if (m_updateCount > 0)
        --m_updateCount;
    if (m_updateCount == 0) {
        viewport()->setUpdatesEnabled(true);
        if (isVisible())
            QelReformat(true);
    }
}

void TkivRichview::BeginSetting()
{
    ++m_settingCount;
}

void TkivRichview::EndSetting()
{
    if (m_settingCount > 0)
        --m_settingCount;
    // With the count still above zero, caretMoved takes its early return, so this only refreshes
    // the text position and the typing style.
    if (m_settingCount > 0)
        caretMoved();
}

void TkivRichview::QelReformat(bool isFormat)
{
    // Requests inside the update bracket are dropped; the closing EndUpdate makes up for them with
    // one reformat.
    if (m_updateCount > 0)
        return;
    if (isFormat)
        contentChanged();
    else
        viewport()->update();
}

void TkivRichview::ShowHiddenText(bool isShowHide)
{
    setShowHiddenText(isShowHide);
    // computeTextPosition answers -1 whenever hidden text is not shown, so the position must be
    // recomputed after the flag changes.
    m_textPosition = computeTextPosition(&m_contentStyle);
}

void TkivRichview::SetPasteRVF(bool canRVF)
{
    setCopiesFragments(canRVF);
}

void TkivRichview::UnLockFieldFlag()
{
    // While m_unlocked is set, caretMoved returns early and keyPressEvent hands every key straight
    // to the base view.
    m_unlocked = true;
    UnprotectAllStyles(document());
    setReadOnly(false);
}

void TkivRichview::LockFieldFlag()
{
    m_unlocked = false;
    ::CancelProtect(document());
    // Rerunning the caret handler applies the mode's writability again after protection is
    // cancelled.
    caretMoved();
}

void TkivRichview::InitAllTextFont()
{
    ::InitAllTextFont(document());
    QelReformat(true);
}

void TkivRichview::SetEditStatus(bool value)
{
    // false does nothing; true cancels protection and makes the view writable.
    if (!value)
        return;
    ::CancelProtect(document());
    setReadOnly(false);
}

void TkivRichview::ChangeCurrStyle(int templateStyle)
{
    // A negative template style falls back to style 0. Nothing changes unless the typing style is
    // a marker style.
    if (IsMarkerStyle(document(), activePart(), typingStyle()))
        setTypingStyle(PlainTypingStyle(document(), activePart(),
                                        templateStyle >= 0 ? templateStyle : 0));
}

void TkivRichview::switchTypingOffMarker()
{
    TQelDocument &doc = document();
    const TDocPartKind part = activePart();
    if (IsMarkerStyle(doc, part, typingStyle()))
        setTypingStyle(PlainTypingStyle(doc, part, m_contentStyle >= 0 ? m_contentStyle : 0));
    const int n = typingStyle();
    TTextStyle s = doc.textStyles(part)[n];
    // The style is written only when it differs, which avoids a style change on every key and
    // caret move.
    if (!s.unicode || s.charset != 134) {
        s.unicode = true;
        s.charset = 134;
        doc.setTextStyle(part, n, s);
    }
}

// --- Caret -------------------------------------------------------------------------------

void TkivRichview::caretNeighbours(TDocItem &before, TDocItem &after) const
{
    const QTextCursor c = textCursor();
    const QTextBlock block = c.block();
    const int pos = c.position();
    // A block's length counts its separator, so its last character sits at position + length − 1.
    // For a block at 10 holding "abc" (length 4), a caret at 10 has only an after item (runAt 10).
    // A caret at 13 has only a before item (runAt 12).
    if (pos > block.position())
        before = document().runAt(activePart(), pos - 1);
    if (pos < block.position() + block.length() - 1)
        after = document().runAt(activePart(), pos);
}

TDocItem TkivRichview::CurrentItem() const
{
    const TQelDocument &doc = document();
    TDocItem before, after;
    caretNeighbours(before, after);
    auto marker = [&](const TDocItem &i) { return i.valid() && IsMarkerItem(doc, i); };
    // Priority is a marker before the caret, a marker after it, any item before, any item after,
    // and finally the run at the caret, which covers an empty paragraph.
    if (marker(before))
        return before;
    if (marker(after))
        return after;
    if (before.valid())
        return before;
    if (after.valid())
        return after;
    return doc.runAt(activePart(), textCursor().position());
}

int TkivRichview::computeTextPosition(int *contentStyle) const
{
    if (contentStyle)
        *contentStyle = -1;
    if (!TDocPageView::isShowHiddenText())
        return -1;
    const TQelDocument &doc = document();
    const QTextCursor c = textCursor();
    TDocItem before, after;
    caretNeighbours(before, after);
    auto marker = [&](const TDocItem &i) {
        return i.valid() && !i.tag.isEmpty() && IsMarkerItem(doc, i);
    };
    auto content = [&](const TDocItem &i) {
        if (contentStyle && i.valid() && i.kind == TItemKind::Text && !IsMarkerItem(doc, i))
            *contentStyle = i.styleNo;
    };
    // The item before the caret is tested first. A "[" there means the caret is inside the field's
    // start (1); any other marker there means it is just after "]" (-3). A selection touching a
    // marker gives 0.
    if (marker(before)) {
        if (c.hasSelection())
            return 0;
        if (before.text == QLatin1String("[")) {
            content(after);
            return 1;
        }
        return -3;
    }
    // The same rule with the item after the caret: "]" means inside the end (2); any other marker
    // means just before "[" (-2).
    if (marker(after)) {
        if (c.hasSelection())
            return 0;
        if (after.text == QLatin1String("]")) {
            content(before);
            return 2;
        }
        return -2;
    }
    return -1;
}

TQelRVFieldType TkivRichview::isField(const TDocItem &item, QString &field) const
{
    return IsField(document(), item, field);
}

bool TkivRichview::caretField(TTextFieldInfo &info) const
{
    // When the item at the caret belongs to no field, the top-level table around it is tried.
    if (LocateField(document(), CurrentItem(), info))
        return true;
    // The top-level item around the caret: the outermost table holding it.
    QTextTable *outer = nullptr;
    // Walking to the root overwrites outer at each table found, so the last table kept is the
    // outermost one.
    for (QTextFrame *f = textCursor().currentFrame(); f; f = f->parentFrame())
        if (auto *t = qobject_cast<QTextTable *>(f))
            outer = t;
    return outer && LocateField(document(), TableItem(document(), outer), info);
}

TQelRVFieldType TkivRichview::CurrField(QString &field) const
{
    TTextFieldInfo info;
    if (!caretField(info)) {
        field.clear();
        return rvftNone;
    }
    field = info.TagName;
    return info.FieldType;
}

QTextTable *TkivRichview::QelActiveField() const
{
    // The walk starts at the caret's frame, so the innermost tagged table wins.
    for (QTextFrame *f = textCursor().currentFrame(); f; f = f->parentFrame())
        if (auto *t = qobject_cast<QTextTable *>(f))
            if (!document().tableInfo(t).tag.isEmpty())
                return t;
    return nullptr;
}

void TkivRichview::setWritable(bool on)
{
    setReadOnly(!on);
}

void TkivRichview::caretMoved()
{
    // Any selection change other than a control's activation deactivates the controls.
    if (!m_activating && m_activeCtrl) {
        for (const QPointer<QWidget> &c : std::as_const(m_liveControls))
            if (auto *panel = qobject_cast<TkivRVPanel *>(c.data()))
                panel->setQelActived(false);
        m_activeCtrl = nullptr;
    }
    // This is computed before the early return, so QelTextPosition stays current even inside
    // brackets or while loading.
    m_textPosition = computeTextPosition(&m_contentStyle);
    // The calls and handlers below can move the caret again; m_caretMoving makes those nested
    // calls return here.
    if (m_settingCount > 0 || isLoading() || m_printMode || m_caretMoving || m_unlocked) {
        switchTypingOffMarker();
        return;
    }
    m_caretMoving = true;
    // Only design mode is editable by default; OnQelCanEdit may change this.
    bool canEdit = m_editMode == emDesign;
    if (OnQelCanEdit)
        OnQelCanEdit(this, canEdit);
    TTextFieldInfo info;
    const bool inField = caretField(info);
    const TQelRVFieldType kind = inField ? info.FieldType : rvftNone;
    const QString name = inField ? info.TagName : QString();
    const QString key = FieldKey(kind, name);
    // Keys compare without case. Leaving all fields counts as a change only when some field was
    // active.
    const bool changed = kind == rvftNone ? !m_activeFieldName.isEmpty()
                                          : key.compare(m_activeFieldName, Qt::CaseInsensitive) != 0;
    QString justField;
    if (changed && !m_activeFieldName.isEmpty()) {
        // The key's first character is the kind, so justField is the bare name of the field just
        // left. It is passed to OnQelFieldSelected only when the field changed.
        justField = m_activeFieldName.mid(1);
        deactivateField(m_activeFieldName);
    }
    setReturnsForMode();
    if (kind == rvftNone) {
        m_activeFieldName.clear();
    } else {
        if (changed)
            showFieldColor(info, fsActive);
        m_activeFieldName = key;
        // Text and table fields are editable in every mode at this point; the marker rule below
        // can still take that back.
        canEdit = canEdit || kind == rvftText || kind == rvftTable;
        if (kind == rvftText && m_checkTextFieldWidth && m_textPosition != 0 &&
            info.FixedChars > 0) {
            QelCheckFieldWidth(info, false);
            // Fixing the width can shift the field's items, so its descriptor is read again.
            caretField(info);
        }
        // An empty text field is entered automatically on arrival in input mode. This happens only
        // when the caret is not outside a marker (-2, -3) and no selection touches a marker (0).
        if (kind == rvftText && m_editMode == emInput && changed &&
            FieldText(document(), info).trimmed().isEmpty() &&
            (m_textPosition == -1 || m_textPosition == 1 || m_textPosition == 2))
            EnterTextField(info, true);
        if (OnQelFieldSelected)
            OnQelFieldSelected(this, kind, name, changed ? justField : QString(), fieldRect(info));
        // Outside design mode, a caret on a marker's outer side or a selection over a marker
        // (positions 0, -2, -3) is never writable.
        if ((m_textPosition == 0 || m_textPosition < -1) && m_editMode != emDesign)
            canEdit = false;
        if (m_editMode == emInput && OnQelFieldCanEdit)
            OnQelFieldCanEdit(this, name, canEdit);
    }
    if (m_unlocked)
        canEdit = true;
    // View mode is never writable, whatever the handlers answered.
    setWritable(canEdit && m_editMode != emView);
    m_caretMoving = false;
    switchTypingOffMarker();
}

QRect TkivRichview::fieldRect(const TTextFieldInfo &field) const
{
    const TQelDocument &doc = document();
    // Non-text fields use their single item's rectangle.
    if (field.FieldType != rvftText)
        return toViewport(field.RVData.part, doc.itemRect(field.Item)).toAlignedRect();
    // The union of the field's lines, paragraph by paragraph.
    QRectF r;
    const TDocPartKind part = field.RVData.part;
    const int from = field.Item.position;
    const int to = field.EndItem.position + field.EndItem.length;
    QTextDocument *d = doc.document(part);
    for (QTextBlock b = d->findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
        TDocItem stretch;
        stretch.list = field.RVData;
        stretch.position = std::max(from, b.position());
        // Each stretch runs from max(field start, block start) to min(field end, block end without
        // its separator). For a field from 5 to 25 over blocks at 0 (length 12) and 12 (length
        // 20), this gives 5 + 6 and 12 + 13.
        stretch.length = std::min(to, b.position() + b.length() - 1) - stretch.position;
        r = r.united(toViewport(part, doc.itemRect(stretch)));
    }
    return r.toAlignedRect();
}

void TkivRichview::contentEdited()
{
    // OnQelChange comes from the documents' change signals.
}

// --- Keys and mouse ------------------------------------------------------------------------

namespace {
bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
bool isTabKey(int key)
{
    return key == Qt::Key_Tab || key == Qt::Key_Backtab;
}
}  // namespace

bool TkivRichview::ctrlShiftKey(int key)
{
    // Ctrl+Shift shortcuts. The caller does not use the answer, so the key still goes through the
    // rest of keyPressEvent.
    switch (key) {
    case Qt::Key_U: UnLockFieldFlag(); return true;
    case Qt::Key_L: LockFieldFlag(); return true;
    case Qt::Key_I: InitAllTextFont(); return true;
    case Qt::Key_R: QelChangeRVFCopy(); return true;
    case Qt::Key_F12:
        ShowToastHint(QStringLiteral("当前文档版本号：%1").arg(DocVersion()), 500, 500, clBtnFace);
        return true;
    default: return false;
    }
}

void TkivRichview::keyPressEvent(QKeyEvent *event)
{
    // Masking drops the keypad flag, so only an exact Ctrl+Shift combination reaches the
    // shortcuts.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier |
                              Qt::MetaModifier);
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier))
        ctrlShiftKey(event->key());
    if (m_unlocked) {
        TDocPageView::keyPressEvent(event);
        return;
    }
    // Space goes to an active embedded control first when it takes it.
    if (event->key() == Qt::Key_Space && forwardControlKey(event)) {
        event->accept();
        return;
    }
    const int original = event->key();
    int key = original;
    // The typing style leaves a marker style before the key types, so typed text never takes
    // marker formatting.
    switchTypingOffMarker();
    m_justDeleteFieldDown = false;
    // Key 0 means swallowed: Tab and Enter that move between fields act on key release instead.
    if ((isTabKey(key) && m_tabChangeField) || (isEnterKey(key) && m_returnChangeField))
        key = 0;
    if (key) {
        // The handler receives the key by reference and may replace it or set it to 0.
        if (OnQelKeyDown)
            OnQelKeyDown(document().document(activePart()), key, event->modifiers());
        // Ctrl+Up and Ctrl+Down move the line being placed by a pixel.
        Line *line = m_drawingLine == dlBlue ? &m_blue : m_drawingLine == dlRed ? &m_red : nullptr;
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && line && line->shown &&
            (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            const QRectF page = pageRect(line->page);
            // The line's page offset is rescaled from the zoom it was drawn at to the current one,
            // then moved one pixel. For example, pos 200 drawn at zoom 1, viewed at 1.5, with Up
            // gives page top + 300 − 1.
            DrawRedLine(qRound(page.top() + line->pos * zoomFactor() / line->zoom) +
                            (key == Qt::Key_Up ? -1 : 1),
                        line == &m_blue);
            key = 0;
        }
        QString field;
        // In design mode, Delete just before "[" or Backspace just after "]" of a text field is
        // held back and marked. The release then deletes the whole field.
        if (key && m_editMode == emDesign && CurrField(field) == rvftText &&
            ((key == Qt::Key_Delete && m_textPosition == -2) ||
             (key == Qt::Key_Backspace && m_textPosition == -3))) {
            m_justDeleteFieldDown = true;
            key = 0;
        }
    }
    // A key taken above does nothing more; text without a key (an input method's) types.
    if (original && !key) {
        event->accept();
        return;
    }
    if (key != original) {
        // A key replaced by OnQelKeyDown reaches the base view as a new event with only the key
        // and modifiers, and no text.
        QKeyEvent changed(QEvent::KeyPress, key, event->modifiers());
        TDocPageView::keyPressEvent(&changed);
        return;
    }
    TDocPageView::keyPressEvent(event);
}

void TkivRichview::keyReleaseEvent(QKeyEvent *event)
{
    // Auto-repeat releases are skipped, so a held Tab moves to the next field only once.
    if (m_unlocked || event->isAutoRepeat()) {
        TDocPageView::keyReleaseEvent(event);
        return;
    }
    int key = event->key();
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Shift is not masked, so Backtab also moves; NextField's backwards argument stays at its
    // default.
    if (mods == Qt::NoModifier &&
        ((isTabKey(key) && m_tabChangeField) || (isEnterKey(key) && m_returnChangeField))) {
        key = 0;
        const auto kind = m_activeFieldName.isEmpty()
                              ? rvftNone
                              : static_cast<TQelRVFieldType>(m_activeFieldName.left(1).toInt());
        NextField(kind, m_activeFieldName.mid(1), true);
    }
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        QString field;
        if (CurrField(field) == rvftText) {
            if (TTextFieldInfo info; m_checkTextFieldWidth && caretField(info))
                QelCheckFieldWidth(info, false);
            // Deletion needs both the mark set on press and the same caret position now, so a
            // caret moved in between deletes nothing.
            if (m_justDeleteFieldDown && m_editMode == emDesign &&
                ((key == Qt::Key_Delete && m_textPosition == -2) ||
                 (key == Qt::Key_Backspace && m_textPosition == -3)))
                DeleteTextField(field);
            QelReformat(true);
        }
        m_justDeleteFieldDown = false;
    }
    if (key && OnQelKeyUp)
        OnQelKeyUp(document().document(activePart()), key, event->modifiers());
    event->accept();
}

QTextTable *TkivRichview::tableFieldAt(const QPoint &point) const
{
    const TDocItem item = GetItemInfoAt(point.x(), point.y());
    // The item itself may be a table; otherwise the table holding its item list is tried.
    QTextFrame *f = item.kind == TItemKind::Table ? item.table : item.list.table;
    for (; f; f = f->parentFrame())
        if (auto *t = qobject_cast<QTextTable *>(f); t && !document().tableInfo(t).tag.isEmpty())
            return t;
    return nullptr;
}

void TkivRichview::tableMouse(const TOnTableMouseEvent &handler, const QMouseEvent *event) const
{
    // Without a handler, or away from a table field, nothing is reported.
    if (!handler)
        return;
    const QPoint p = event->position().toPoint();
    if (QTextTable *table = tableFieldAt(p))
        handler(table, event->button(), event->modifiers(), p.x(), p.y());
}

void TkivRichview::mousePressEvent(QMouseEvent *event)
{
    // The base view runs first, so the caret and caretMoved have already settled before the
    // control sees the click.
    TDocPageView::mousePressEvent(event);
    if (QWidget *control = controlAt(event->position().toPoint())) {
        if (OnQelCtrlMouseDown)
            OnQelCtrlMouseDown(this, control, event->modifiers());
        // The live control takes the click (a check box flips) outside view mode.
        if (m_editMode != emView) {
            // The synthetic press lands at the control's local point (1, 1), so a check box or
            // button reacts as if clicked inside.
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1),
                              event->button(), event->buttons(), event->modifiers());
            QCoreApplication::sendEvent(control, &press);
        }
    }
    tableMouse(OnQelTableMouseDown, event);
}

void TkivRichview::mouseReleaseEvent(QMouseEvent *event)
{
    TDocPageView::mouseReleaseEvent(event);
    if (QWidget *control = controlAt(event->position().toPoint())) {
        activateControl(control);
        // A picture's menu opens where the right button was released.
        if (m_editMode != emView && qobject_cast<TkivRVImage *>(control) &&
            event->button() == Qt::RightButton)
            forwardMouse(control, event);
    }
    // A left-button release may place the red or blue continuation line at the mouse.
    if (event->button() == Qt::LeftButton)
        placeLine(event->position().toPoint());
    tableMouse(OnQelTableMouseUp, event);
}

void TkivRichview::mouseMoveEvent(QMouseEvent *event)
{
    TDocPageView::mouseMoveEvent(event);
    // Only plain hovering, with no buttons and no modifiers, reports fields.
    if (event->buttons() != Qt::NoButton || event->modifiers() != Qt::NoModifier ||
        !OnQelFieldMouseMove)
        return;
    const QPoint p = event->position().toPoint();
    const TDocItem item = GetItemInfoAt(p.x(), p.y());
    QString field;
    if (item.valid() && isField(item, field) != rvftNone)
        OnQelFieldMouseMove(this, field, item, p.x(), p.y());
}

void TkivRichview::forwardMouse(QWidget *control, const QMouseEvent *event)
{
    // The local point is (1, 1), but the global position stays the real one, so menus open where
    // the mouse is.
    QMouseEvent copy(event->type(), QPointF(1, 1), event->globalPosition(), event->button(),
                     event->buttons(), event->modifiers());
    QCoreApplication::sendEvent(control, &copy);
}

void TkivRichview::mouseDoubleClickEvent(QMouseEvent *event)
{
    TDocPageView::mouseDoubleClickEvent(event);
    // A picture opens its settings.
    if (auto *picture = qobject_cast<TkivRVImage *>(controlAt(event->position().toPoint()))) {
        if (m_editMode != emView)
            forwardMouse(picture, event);
        return;
    }
    if (auto *formula = qobject_cast<TkivRVFomula *>(controlAt(event->position().toPoint()))) {
        // Without the owner's handler the formula's own editor opens.
        if (m_editMode != emView &&
            (OnQelEditFomula ? OnQelEditFomula(this, formula) : EditFomula(formula)))
            storeFormula(formula);
        return;
    }
    // Field double clicks are reported only in input mode and only on a table field holding the
    // caret.
    if (m_editMode != emInput || !OnQelFieldDblClick)
        return;
    if (QTextTable *table = QelActiveField())
        OnQelFieldDblClick(this, document().tableInfo(table).tag, table);
}

void TkivRichview::focusInEvent(QFocusEvent *event)
{
    // m_actived mirrors focus; Focused() also checks hasFocus().
    m_actived = true;
    TDocPageView::focusInEvent(event);
}

void TkivRichview::focusOutEvent(QFocusEvent *event)
{
    m_actived = false;
    TDocPageView::focusOutEvent(event);
}

TDocItem TkivRichview::GetItemInfoAt(int x, int y) const
{
    TDocPartKind part;
    QPointF point;
    int page;
    // hitPart turns the viewport point into a part and a point in that part's document; a point
    // outside every page gives an invalid item.
    if (!hitPart(QPointF(x, y), part, point, page))
        return TDocItem{};
    return document().itemAt(part, point);
}

int TkivRichview::GetTextStyle(const TItemList &list, int itemNo) const
{
    // A negative item number means the typing position, so the current typing style is answered.
    if (itemNo < 0)
        return typingStyle();
    return document().item(list, itemNo).styleNo;
}

int TkivRichview::GetParaStyle(const TItemList &list, int itemNo) const
{
    // A negative item number reads the paragraph style number stored in the caret block's ParaNo
    // property.
    if (itemNo < 0)
        return textCursor().blockFormat().intProperty(qeldoc::ParaNo);
    return document().item(list, itemNo).paraNo;
}
