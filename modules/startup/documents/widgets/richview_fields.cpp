// TkivRichview: moving between fields, field colours, field values and the data binding.
#include "modules/startup/documents/doc_objects.h"
#include "modules/startup/documents/widgets/richview.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

// An active colour shown over a field: its markers, its cell or its control. The cursors
// select the marked characters and follow edits of the document.
struct TkivRichview::Shown {
    // showFieldColor fills open and close for text fields, table for table fields and control for
    // every other kind; the other members stay empty and are ignored for that kind.
    TQelRVFieldType kind = rvftNone;
    TDocPartKind part = TDocPartKind::Body;
    // When color equals stored, addOverlays and paintOverlays skip the entry and ShownFieldColor
    // reports clNone, so only colours that differ from the document's own are drawn.
    TColor color = clNone;
    TColor stored = clNone;  // the colour the document itself gives the field
    QTextCursor open;
    QTextCursor close;
    // QPointer becomes null when the table object is destroyed, and deactivateField and
    // paintOverlays test it before use.
    QPointer<QTextTable> table;
    // Selects the single object character that stands for the control in the text.
    QTextCursor control;
};

namespace {

// Anchor at position and cursor at position + 1 select exactly one character. As a QTextCursor on
// the document, the selection moves with later insertions and removals before it.
QTextCursor selectChar(QTextDocument *doc, int position)
{
    QTextCursor c(doc);
    c.setPosition(position);
    c.setPosition(position + 1, QTextCursor::KeepAnchor);
    return c;
}

}  // namespace

// Positions are clamped to 0 … characterCount() - 1, the valid cursor range. For example, in a
// part with characterCount() 10 (which counts the final paragraph separator), a request for 15
// lands on 9 and one for -3 on 0.
QTextCursor TkivRichview::cursorAt(TDocPartKind part, int position) const
{
    QTextCursor c(document().document(part));
    c.setPosition(std::clamp(position, 0, document().document(part)->characterCount() - 1));
    return c;
}

// Gives 0 unless the view is in input mode and a handler is set; the handler may write any type.
// showFieldColor gives type 2 the document colour for the markers.
int TkivRichview::fieldMarkerType(const QString &field) const
{
    int type = 0;
    if (m_editMode == emInput && OnQelFieldType)
        OnQelFieldType(const_cast<TkivRichview *>(this), field, type);
    return type;
}

std::vector<TTextFieldInfo> TkivRichview::ListFieldObject(TRVRange range) const
{
    return ::ListFieldObject(document(), range);
}

// --- Moving between fields ----------------------------------------------------------------

bool TkivRichview::NextField(TQelRVFieldType kind, const QString &field, bool wrap, int depth,
                             bool backwards)
{
    // Caps the chain of retries made at the cancel branch below, so a handler that cancels every
    // field cannot recurse without end.
    if (depth > 50)
        return false;
    // The before-change handler is asked only on the outermost call, not again for each retry
    // after a cancel.
    if (depth == 0 && OnQelFieldBeforeChange) {
        bool cancel = false;
        OnQelFieldBeforeChange(this, kind, field, !backwards, cancel);
        if (cancel)
            return false;
    }
    // Only fields of the part that has the caret take part in the search and in the wrap-around.
    const std::vector<TTextFieldInfo> fields = ListFieldObject(PartRange(activePart()));
    const int n = static_cast<int>(fields.size());
    if (n == 0)
        return false;
    // current is the first field whose tag matches case-insensitively and, unless kind is
    // rvftNone, whose type matches; it stays -1 when none does.
    int current = -1;
    for (int i = 0; i < n && current < 0; ++i)
        if (fields[i].TagName.compare(field, Qt::CaseInsensitive) == 0 &&
            (kind == rvftNone || fields[i].FieldType == kind))
            current = i;
    // Forward from an unknown field starts at the first field; backward from it gives -2 and so
    // wraps to the last one. Example with 3 fields: forward from index 2 gives 3, which wraps to 0
    // only when wrap is set, otherwise the call returns false.
    int target;
    if (backwards) {
        target = current - 1;
        if (target < 0) {
            if (!wrap)
                return false;
            target = n - 1;
        }
    } else {
        target = current < 0 ? 0 : current + 1;
        if (target >= n) {
            if (!wrap)
                return false;
            target = 0;
        }
    }
    const TTextFieldInfo &t = fields[target];
    bool cancel = false;
    if (OnQelFieldAfterChange)
        OnQelFieldAfterChange(this, t.FieldType, t.TagName, !backwards, cancel);
    // A cancel skips the target: the search goes on from it with wrap forced on, and this call
    // returns false whatever the retry does.
    if (cancel) {
        NextField(t.FieldType, t.TagName, true, depth + 1, backwards);
        return false;
    }
    // Text fields are entered with the caret after their last non-blank character, tables with
    // their first cell selected, any other type after its control character.
    switch (t.FieldType) {
    case rvftText: return EnterTextField(t, true);
    case rvftTable: return EnterTableField(t.Item.table);
    default: return EnterControlField(t);
    }
}

bool TkivRichview::EnterTextField(const QString &field, bool isEnd)
{
    TTextFieldInfo info;
    return FindField(document(), field, info, 0, rvftText) && EnterTextField(info, isEnd);
}

// from is the first character after the opening marker. With isEnd the content up to the closing
// marker is scanned from the end for the last character that is neither whitespace nor an object
// character. Example: marker at 10 of length 1, closing marker at 16, content "ab  " at 11–14: i =
// 1 is 'b', so pos = 11 + 1 + 1 = 13. Blank content leaves pos at from.
bool TkivRichview::EnterTextField(const TTextFieldInfo &field, bool isEnd)
{
    const TDocPartKind part = field.RVData.part;
    const int from = field.Item.position + field.Item.length;
    int pos = from;
    if (isEnd) {
        // After the last character of the content that is not blank.
        QTextCursor c = cursorAt(part, from);
        // std::max keeps the selection from running backwards if the closing marker position lies
        // before from.
        c.setPosition(std::max(from, field.EndItem.position), QTextCursor::KeepAnchor);
        const QString text = c.selectedText();
        for (qsizetype i = text.size() - 1; i >= 0; --i) {
            const QChar ch = text.at(i);
            if (!ch.isSpace() && ch != QChar::ObjectReplacementCharacter) {
                pos = from + static_cast<int>(i) + 1;
                break;
            }
        }
    }
    setTextCursor(cursorAt(part, pos));
    return true;
}

bool TkivRichview::EnterTableField(const QString &field)
{
    TTextFieldInfo info;
    return FindField(document(), field, info, PartRange(activePart()), rvftTable) &&
           EnterTableField(info.Item.table);
}

// Selects the whole content of cell (0, 0); the part is taken from the table's own document, so
// the active part does not need to match.
bool TkivRichview::EnterTableField(QTextTable *table)
{
    if (!table)
        return false;
    const QTextTableCell cell = table->cellAt(0, 0);
    QTextCursor c = cursorAt(document().partOf(table->document()), cell.firstPosition());
    c.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
    setTextCursor(c);
    return true;
}

bool TkivRichview::EnterControlField(const QString &field)
{
    TTextFieldInfo info;
    return FindField(document(), field, info, 0, rvftControl) && EnterControlField(info);
}

bool TkivRichview::EnterControlField(const TTextFieldInfo &field)
{
    // + 1 puts the caret just after the control's object character.
    setTextCursor(cursorAt(field.RVData.part, field.Item.position + 1));
    return true;
}

// BeginUpdate and EndUpdate bracket the move; rvftNone enters nothing and returns false.
bool TkivRichview::EnterField(const TTextFieldInfo &field)
{
    BeginUpdate();
    bool ok = false;
    switch (field.FieldType) {
    case rvftText: ok = EnterTextField(field, false); break;
    case rvftTable: ok = EnterTableField(field.Item.table); break;
    case rvftControl:
    case rvftOther: ok = EnterControlField(field); break;
    case rvftNone: break;
    }
    EndUpdate();
    return ok;
}

// --- Colours ---------------------------------------------------------------------------------

void TkivRichview::ChangeFieldColor(TQelRVFieldType kind, const QString &field, TFieldState state)
{
    // An empty name or a field that cannot be found leaves every colour as it is.
    TTextFieldInfo info;
    if (!field.isEmpty() && FindField(document(), field, info, 0, kind))
        showFieldColor(info, state);
}

// Works out the colour to show and the colour the document stores, then lists the field in m_shown
// or drops it. An entry is dropped only when it is not active and its colour matches the stored
// one; the painting reads the list on the next update.
void TkivRichview::showFieldColor(const TTextFieldInfo &info, TFieldState state)
{
    TQelDocument &doc = document();
    // fsPrint overrides fsActive, so a printed field always takes the normal colours.
    const bool active = (state & fsActive) && !(state & fsPrint);
    auto shown = std::make_shared<Shown>();
    shown->kind = info.FieldType;
    shown->part = info.RVData.part;
    QTextDocument *d = doc.document(info.RVData.part);
    TColor stored = clNone;
    TColor color = clNone;
    if (info.FieldType == rvftText) {
        // For text fields the colour applies to the markers: silver when inactive, and marker type
        // 2 gives the document colour even for the active field. The handler sees the result last
        // and may change it.
        color = active ? QelActiveFieldFontColor() : clSilver;
        if (fieldMarkerType(info.TagName) == 2)
            color = QelDocColor;
        if (OnQelChangeFieldColor)
            OnQelChangeFieldColor(this, info, state, color);
        shown->open = selectChar(d, info.Item.position);
        shown->close = selectChar(d, info.EndItem.position);
        // The stored colour of a text field is the font colour of its opening marker's text style.
        stored = doc.textStyles(info.RVData.part)[info.Item.styleNo].color;
    } else {
        color = active ? QelActiveFieldColor() : QelFieldColor();
        if (OnQelChangeFieldColor)
            OnQelChangeFieldColor(this, info, state, color);
        if (info.FieldType == rvftTable) {
            shown->table = info.Item.table;
            stored = doc.cellInfo(info.Item.table, 0, 0).color;
        } else {
            shown->control = selectChar(d, info.Item.position);
            const TControlKind k = ControlKindOf(info.Item.name);
            // For controls other than check boxes and radio buttons, stored is set equal to color,
            // so such an entry is never painted and is kept only while active.
            stored = k == TControlKind::CheckBox || k == TControlKind::Radio
                         ? doc.controlColor(info.Item)
                         : color;  // only check boxes and radio buttons show it
        }
    }
    shown->color = color;
    shown->stored = stored;
    // The active field stays listed even in its stored colour: leaving it finds it here.
    const QString key = FieldKey(info.FieldType, info.TagName).toLower();
    if (color == stored && !active)
        m_shown.remove(key);
    else
        m_shown.insert(key, shown);
    viewport()->update();
}

// The key holds the field type as its first character, read as a number, followed by the field
// name. Without an entry the field is looked up by name; with one, its saved cursors or table say
// where it now is, which still works after edits that renamed or moved it.
void TkivRichview::deactivateField(const QString &key)
{
    const auto shown = m_shown.value(key.toLower());
    const auto kind = static_cast<TQelRVFieldType>(key.left(1).toInt());
    const QString name = key.mid(1);
    if (!shown) {
        ChangeFieldColor(kind, name, fsNormal);
        return;
    }
    // Where the field is now: its markers, table or control, followed through edits.
    TQelDocument &doc = document();
    TTextFieldInfo info;
    bool found = false;
    if (shown->kind == rvftText) {
        const TDocItem open = doc.runAt(shown->part, shown->open.selectionStart());
        const TDocItem close = doc.runAt(shown->part, shown->close.selectionStart());
        // The runs under both saved cursors must still carry the tags name_[ and name_];
        // chopped(2) strips the two-character suffix to get the tag name back.
        if (open.tag.compare(name + QStringLiteral("_["), Qt::CaseInsensitive) == 0 &&
            close.tag.compare(name + QStringLiteral("_]"), Qt::CaseInsensitive) == 0) {
            info.FieldType = rvftText;
            info.TagName = open.tag.chopped(2);
            info.RVData = open.list;
            info.Item = open;
            info.EndItem = close;
            info.FixedChars = HintFixedChars(open.hint);
            found = true;
        }
    } else if (shown->kind == rvftTable && shown->table) {
        found = LocateField(doc, TableItem(doc, shown->table), info);
    } else if (shown->kind == rvftControl) {
        found = LocateField(doc, doc.runAt(shown->part, shown->control.selectionStart()), info);
    }
    // The entry is removed before recolouring, so a field found neither way leaves no stale entry
    // behind; showFieldColor relists it if its colours still differ.
    m_shown.remove(key.toLower());
    if (found)
        showFieldColor(info, fsNormal);
    else
        ChangeFieldColor(kind, name, fsNormal);
}

TColor TkivRichview::ShownFieldColor(TQelRVFieldType kind, const QString &field) const
{
    const auto it = m_shown.constFind(FieldKey(kind, field).toLower());
    // Reports clNone both for fields not listed and for fields whose shown colour equals the
    // stored one.
    return it == m_shown.constEnd() || (*it)->color == (*it)->stored ? clNone : (*it)->color;
}

// Adds one extra selection per marker for each listed text field in this part, so the markers are
// drawn in the shown colour without changing the document's styles.
void TkivRichview::addOverlays(TDocPartKind part,
                               QVector<QAbstractTextDocumentLayout::Selection> &selections) const
{
    for (const auto &shown : m_shown) {
        if (shown->kind != rvftText || shown->part != part || shown->color == shown->stored)
            continue;
        // Edits may have removed the markers: only marker characters are coloured.
        if (shown->open.selectedText() != QLatin1String("[") ||
            shown->close.selectedText() != QLatin1String("]"))
            continue;
        QAbstractTextDocumentLayout::Selection sel;
        sel.format.setForeground(QelColor(shown->color));
        sel.cursor = shown->open;
        selections.append(sel);
        sel.cursor = shown->close;
        selections.append(sel);
    }
}

// First draws the design grid of borderless tables, then the shown colours of table cells and
// controls in this part; text markers are handled by addOverlays instead.
void TkivRichview::paintOverlays(TDocPartKind part, QPainter &painter) const
{
    const TQelDocument &doc = document();
    QTextDocument *d = doc.document(part);
    QAbstractTextDocumentLayout *layout = d->documentLayout();
    const QRectF clip = painter.clipBoundingRect();
    // Tables without cell borders show their grid while the document is designed.
    if (m_editMode == emDesign && !m_printMode) {
        // Width 0 is a cosmetic pen, one device pixel wide at any zoom.
        painter.setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 0, Qt::DotLine));
        for (QTextTable *table : doc.tables(part)) {
            // Tables with borders need no grid, and tables outside a valid clip rectangle are
            // skipped to save drawing.
            if (doc.tableInfo(table).cellBorderWidth > 0 ||
                (clip.isValid() && !layout->frameBoundingRect(table).intersects(clip)))
                continue;
            for (int r = 0; r < table->rows(); ++r)
                for (int c = 0; c < table->columns(); ++c) {
                    const QTextTableCell cell = table->cellAt(r, c);
                    // cellAt returns a merged cell for every position it spans; drawing it only at
                    // its own row and column draws each merged cell once.
                    if (cell.row() == r && cell.column() == c)
                        painter.drawRect(doc.cellRect(table, r, c));
                }
        }
    }
    for (const auto &shown : m_shown) {
        if (shown->part != part || shown->color == shown->stored)
            continue;
        if (shown->kind == rvftTable && shown->table) {
            // The cell in the shown colour, then its text again (with the selection).
            QTextTable *table = shown->table;
            // Filling the cell covers its text, so each block of the cell is drawn again on top of
            // the fill.
            painter.fillRect(doc.cellRect(table, 0, 0), QelColor(shown->color));
            const QTextTableCell cell = table->cellAt(0, 0);
            const QTextCursor caret = textCursor();
            for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                const QTextBlock b = it.currentBlock();
                // Child frames inside the cell yield invalid blocks and are skipped.
                if (!b.isValid() || !b.layout())
                    continue;
                const QPointF at = layout->blockBoundingRect(b).topLeft();
                QList<QTextLayout::FormatRange> ranges;
                if (activePart() == part && caret.hasSelection()) {
                    // The caret's selection is cut to this block and made block-relative. Example:
                    // block at 100 of length 20, selection 110–130: from 110, to 120, giving start
                    // 10 and length 10.
                    const int from = std::max(caret.selectionStart(), b.position());
                    const int to = std::min(caret.selectionEnd(), b.position() + b.length());
                    if (from < to) {
                        QTextLayout::FormatRange range;
                        range.start = from - b.position();
                        range.length = to - from;
                        range.format.setBackground(palette().brush(QPalette::Highlight));
                        range.format.setForeground(palette().brush(QPalette::HighlightedText));
                        ranges.append(range);
                    }
                }
                b.layout()->draw(&painter, at, ranges);
                // The caret is redrawn only in the focused view and only in the block that holds
                // it, since the fill has covered it.
                if (activePart() == part && hasFocus() && caret.block() == b)
                    b.layout()->drawCursor(&painter, at, caret.positionInBlock());
            }
        } else if (shown->kind == rvftControl &&
                   shown->control.selectedText() == QString(QChar::ObjectReplacementCharacter)) {
            const int pos = shown->control.selectionStart();
            const TDocItem item = doc.itemAtPosition(part, pos);
            QTextCharFormat f = shown->control.charFormat();
            // The control is drawn again through the document's control handler, with the shown
            // colour passed in the ObjectColor property of a copy of its format.
            f.setProperty(qeldoc::ObjectColor, static_cast<int>(shown->color));
            doc.controlHandler().drawObject(&painter, doc.itemRect(item), d, pos, f);
        }
    }
}

// Sets the document's base field colours. Markers and cells take the document colour while
// printing and silver or the field colour otherwise, and only check boxes and radio buttons among
// controls are recoloured. Afterwards m_shown is rebuilt from the active field alone.
void TkivRichview::InitTableFieldColor()
{
    TQelDocument &doc = document();
    // With m_useVersion 1 every text style whose background differs from the document colour gets
    // the document colour as background first.
    if (m_useVersion == 1)
        for (TDocPartKind part : QelDocParts) {
            std::vector<std::pair<int, TTextStyle>> changes;
            const auto &styles = doc.textStyles(part);
            for (size_t n = 0; n < styles.size(); ++n)
                if (styles[n].backColor != QelDocColor) {
                    TTextStyle s = styles[n];
                    s.backColor = QelDocColor;
                    changes.emplace_back(static_cast<int>(n), s);
                }
            doc.setTextStyles(part, changes);
        }
    const TColor markers = m_printMode ? QelDocColor : clSilver;
    const TColor cells = m_printMode ? QelDocColor : QelFieldColor();
    // Marker style changes are gathered per part and written after the loop; cell and control
    // colours are written at once.
    std::vector<std::pair<int, TTextStyle>> changes[QelDocPartCount];
    for (const TTextFieldInfo &f : ::ListFieldObject(doc)) {
        const TDocPartKind part = f.RVData.part;
        if (f.FieldType == rvftText) {
            for (int n : {f.Item.styleNo, f.EndItem.styleNo}) {
                TTextStyle s = doc.textStyles(part)[n];
                if (s.color != markers) {
                    s.color = markers;
                    changes[static_cast<int>(part)].emplace_back(n, s);
                }
            }
        } else if (f.FieldType == rvftTable) {
            TCellInfo ci = doc.cellInfo(f.Item.table, 0, 0);
            if (ci.color != cells) {
                ci.color = cells;
                doc.setCellInfo(f.Item.table, 0, 0, ci);
            }
        } else {
            const TControlKind k = ControlKindOf(f.Item.name);
            if ((k == TControlKind::CheckBox || k == TControlKind::Radio) &&
                doc.controlColor(f.Item) != cells)
                doc.setControlColor(f.Item, cells);
        }
    }
    for (TDocPartKind part : QelDocParts)
        doc.setTextStyles(part, changes[static_cast<int>(part)]);
    // Every earlier overlay is dropped, since the base colours have just changed.
    m_shown.clear();
    // m_activeFieldName uses the same type-digit-plus-name form as the keys of m_shown; the print
    // view shows no active field.
    if (!m_activeFieldName.isEmpty() && !m_printMode)
        ChangeFieldColor(static_cast<TQelRVFieldType>(m_activeFieldName.left(1).toInt()),
                         m_activeFieldName.mid(1), fsActive);
    if (!isLoading())
        pageSetupChanged();
}

void TkivRichview::setQelFieldColor(TColor c)
{
    // The field colour and the field font colour change the base colours, so both rerun
    // InitTableFieldColor.
    document().fieldColors().field = c;
    InitTableFieldColor();
}

void TkivRichview::setQelFieldFontColor(TColor c)
{
    document().fieldColors().fieldFont = c;
    InitTableFieldColor();
}

void TkivRichview::setQelActiveFieldColor(TColor c)
{
    // The active colours are only stored; they show the next time showFieldColor runs for a field.
    document().fieldColors().activeField = c;
}

void TkivRichview::setQelActiveFieldFontColor(TColor c)
{
    document().fieldColors().activeFieldFont = c;
}

void TkivRichview::InitTextFieldFlag()
{
    ::InitTextFieldFlag(document(), [this](const QString &f) { return fieldMarkerType(f); });
    QelReformat(true);
}

void TkivRichview::CheckFieldTextStyle()
{
    ::CheckFieldTextStyle(document());
    // Reformatting is skipped while the document loads.
    if (!isLoading())
        QelReformat(true);
}

void TkivRichview::CancelProtect()
{
    ::CancelProtect(document());
}

void TkivRichview::CheckSameName()
{
    ::CheckSameName(document());
}

// --- Field values ------------------------------------------------------------------------------

bool TkivRichview::QelGetFieldText(const QString &field, QString &text)
{
    // Returns false only when the field cannot be found.
    TTextFieldInfo info;
    return FindField(document(), field, info) && QelGetFieldText(info, text);
}

bool TkivRichview::QelGetFieldText(const TTextFieldInfo &info, QString &text)
{
    BeginSetting();
    // The handler may replace the text read from the document before the caller gets it.
    text = FieldText(document(), info);
    if (OnQelFieldGet)
        OnQelFieldGet(this, info.TagName, text);
    EndSetting();
    return true;
}

// Writes a value through the OnQelFieldSet handler, which may change it first, and marks the
// content changed on success.
bool TkivRichview::writeField(const TTextFieldInfo &field, const QString &text)
{
    BeginSetting();
    QString data = text;
    if (OnQelFieldSet)
        OnQelFieldSet(this, field.TagName, data);
    const bool ok = ::SetFieldText(document(), field, data);
    if (ok)
        contentChanged();
    TTextFieldInfo now;
    // Writing can replace the field's items, so the field is located again from the run at its
    // opening marker's old position before its width is checked; the check runs only for text
    // fields and only when m_checkTextFieldWidth is set.
    if (ok && m_checkTextFieldWidth && field.FieldType == rvftText &&
        LocateField(document(), document().runAt(field.RVData.part, field.Item.position), now))
        QelCheckFieldWidth(now, true);
    EndSetting();
    return ok;
}

bool TkivRichview::QelSetFieldText(const QString &field, const QString &text)
{
    TTextFieldInfo info;
    return FindField(document(), field, info) && writeField(info, text);
}

bool TkivRichview::QelSetFieldText(const TTextFieldInfo &field, const QString &text)
{
    return writeField(field, text);
}

bool TkivRichview::DeleteTextField(const QString &field)
{
    TTextFieldInfo info;
    if (!FindField(document(), field, info))
        return false;
    BeginUpdate();
    const bool ok = DeleteField(document(), info);
    EndUpdate();
    // contentChanged is called once the field was found, whether or not the deletion succeeded.
    contentChanged();
    return ok;
}

// --- Data binding --------------------------------------------------------------------------------

bool TkivRichview::OpenDict(const QString &sql)
{
    // Opening is left to the OnQelOpenData handler; without it nothing opens. Success is judged
    // only by whether the data set is active afterwards.
    if (!OnQelOpenData)
        return false;
    m_dataDict->setSQL(sql);
    OnQelOpenData(this, m_dataDict);
    if (!m_dataDict->Active())
        return false;
    // The dictionary rows in m_dictArr are what FieldName2Tag and Tag2InputPara search.
    DataSetToDictArr(m_dataDict, m_dictArr);
    return true;
}

bool TkivRichview::OpenData(const QString &sql)
{
    if (!OnQelOpenData)
        return false;
    m_dataSet->setSQL(sql);
    // m_opening makes UpdateData return at once while the handler runs; the values are loaded
    // once, by the call below, after the data set is positioned.
    m_opening = true;
    OnQelOpenData(this, m_dataSet);
    const bool ok = m_dataSet->Active();
    if (ok) {
        DataSetToDictArr(m_dataSet, m_dataArr);
        // A query just opened stands on its first record, whatever reading it left behind.
        m_dataSet->First();
    }
    m_opening = false;
    UpdateData();
    return ok;
}

// Replaces the row values with those of the current record and writes each into its field. An
// empty data set or one past its end leaves the values cleared, yet the row still counts as
// loaded.
void TkivRichview::UpdateData()
{
    if (m_opening || !m_dataSet->Active())
        return;
    m_rowObject.AValue.Clear();
    if (!m_dataSet->IsEmpty() && !m_dataSet->Eof()) {
        BeginUpdate();
        for (int i = 0; i < m_dataSet->FieldCount(); ++i) {
            const TField *f = m_dataSet->Fields(i);
            SetValue(f->FieldName(), f->AsString());
        }
        EndUpdate();
    }
    m_rowObject.ALoaded = true;
}

// Every call stores the value, writes it into the matching field if the dictionary maps the name
// to a tag that exists, reformats and marks the row modified.
void TkivRichview::SetValue(const QString &f_Name, const QString &value)
{
    if (f_Name.isEmpty())
        return;
    m_rowObject.AValue.setValues(f_Name, value);
    const QString tag = FieldName2Tag(f_Name);
    TTextFieldInfo info;
    if (!tag.isEmpty() && FindField(document(), tag, info))
        writeField(info, value);
    QelReformat(true);
    m_rowObject.AModified = true;
}

QString TkivRichview::GetValue(const QString &f_Name, const QString &defaultValue) const
{
    // An empty stored value is treated like a missing one and gives the default.
    const QString v = m_rowObject.AValue.Values(f_Name);
    return v.isEmpty() ? defaultValue : v;
}

namespace {
// The tag is display name, order and field name joined by hyphens; for example display name "Age",
// order "3" and f_Name "age" give "Age-3-age".
QString dictTag(const TDictArr &arr, int row)
{
    const QString name = DictArrValue(arr, row, GetDictArrFieldIndex(arr, QStringLiteral("f_Name")));
    return DictArrValue(arr, row, GetDictArrFieldIndex(arr, QStringLiteral("t_DisplayName"))) +
           QLatin1Char('-') +
           DictArrValue(arr, row, GetDictArrFieldIndex(arr, QStringLiteral("f_Order"))) +
           QLatin1Char('-') + name;
}
}  // namespace

QString TkivRichview::FieldName2Tag(const QString &f_Name) const
{
    // Dictionary data rows start at 1, so a row below 1 counts as not found and gives an empty
    // tag.
    const int row = FindDictArrRow(m_dictArr, QStringLiteral("f_Name"), f_Name);
    return row < 1 ? QString() : dictTag(m_dictArr, row);
}

bool TkivRichview::Tag2InputPara(TInputPara &para, const QString &tag) const
{
    // Scans the data rows in order and takes the first whose built tag matches, ignoring case.
    for (int row = 1; row < static_cast<int>(m_dictArr.size()); ++row)
        if (dictTag(m_dictArr, row).compare(tag, Qt::CaseInsensitive) == 0) {
            DictArr2InputPara(m_dictArr, row, para);
            return true;
        }
    return false;
}
