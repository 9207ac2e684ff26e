// TkivRichview: inserting, renaming, listing, checking and filling fields through the model's
// field operations (doc_field_ops.h), inside the editor's brackets and with its events.
#include "modules/startup/documents/doc_field_ops.h"
#include "modules/startup/documents/widgets/richview.h"
#include "platform/vcl/ansi_codec.h"

#include <QTextTable>
#include <set>

namespace {

// The index after (or before) current among n, wrapping; the first (last) when not found.
int wrapStep(int current, int n, bool backwards)
{
    // Editor-level field work: most methods forward to the document's field functions, bracket
    // edits with BeginSetting/EndSetting (and BeginUpdate/EndUpdate in some), then call
    // contentChanged. Fields are text fields and tagged tables found by tag name through
    // FindField, ListTextField and ListFieldObject. NextTextField and moveAmongTables step
    // cyclically through the fields of the active part, asking OnQelFieldBeforeChange once and
    // OnQelFieldAfterChange for each target, and retry a cancelled move up to depth 50.
    // QelCheckFieldWidth refits a field and puts the caret back in the same content; the value
    // methods read and write fields by name or by descriptor.
    if (backwards)
        return current <= 0 ? n - 1 : current - 1;
    // With n 4, forward from 3 gives 0, from -1 gives 0 and from 1 gives 2; backwards from 0 or -1
    // gives 3.
    return current < 0 || current + 1 >= n ? 0 : current + 1;
}

}  // namespace

TDocItem TkivRichview::InsertTextField(const QString &name, const QString &text)
{
    // Text fields are inserted only in design mode; otherwise an invalid item comes back.
    if (m_editMode != emDesign)
        return TDocItem{};
    BeginSetting();
    BeginUpdate();
    QTextCursor c = textCursor();
    c.clearSelection();
    const TDocItem item =
        ::InsertTextField(document(), c, name, text, typingStyle(), m_textFieldFlagSize);
    // The cursor was advanced by the insert, so the caret ends after the new field.
    setTextCursor(c);
    EndUpdate();
    EndSetting();
    contentChanged();
    return item;
}

QTextTable *TkivRichview::InsertTableField(const QString &name, const QString &text,
                                           bool lockHeight)
{
    BeginSetting();
    QTextCursor c = textCursor();
    c.clearSelection();
    QString error;
    QTextTable *t = ::InsertTableField(document(), c, name, text, typingStyle(), lockHeight,
                                       QelFieldColor(), &error);
    // On failure the caret stays put and the error text is kept as the document's last error; the
    // change is signalled either way.
    if (t)
        setTextCursor(c);
    else
        document().setLastError(error);
    EndSetting();
    contentChanged();
    return t;
}

void TkivRichview::ChangeFieldTag(const QString &from, const QString &to)
{
    // Signalled only when at least one tag changed.
    if (::ChangeFieldTag(document(), from, to) > 0)
        contentChanged();
}

void TkivRichview::ChangeItemTag(const TDocItem &item, const QString &tag)
{
    document().setItemTag(item, tag);
}

QString TkivRichview::GetTableFieldTag(QTextTable *table) const
{
    // A null table gives an empty tag.
    return table ? document().tableInfo(table).tag : QString();
}

bool TkivRichview::SetTableFieldTag(QTextTable *table, const QString &tag)
{
    if (!table)
        return false;
    TTableInfo info = document().tableInfo(table);
    info.tag = tag;
    document().setTableInfo(table, info);
    return true;
}

std::vector<TTextFieldInfo> TkivRichview::ListTextField(TRVRange range) const
{
    return ::ListTextField(document(), range);
}

QVector<QTextTable *> TkivRichview::ListTableField(TRVRange range, bool onlyField) const
{
    return ::ListTableField(document(), range, onlyField);
}

std::vector<TTextFieldInfo> TkivRichview::ListControl(TRVRange range) const
{
    return ::ListControl(document(), range);
}

QStringList TkivRichview::ListFieldTag(TRVRange range) const
{
    return ::ListFieldTag(document(), range);
}

QStringList TkivRichview::GetTableFieldList(const TItemList *list) const
{
    // A null list means the active part's top-level list.
    return ::GetTableFieldList(document(), list ? *list : activeTopList());
}

bool TkivRichview::HasTextField() const
{
    return ::HasTextField(document());
}

bool TkivRichview::GetFieldInfo(const QString &field, TTextFieldInfo &info) const
{
    return FindField(document(), field, info);
}

QTextTable *TkivRichview::GetFieldTable(TRVRange range, const QString &field) const
{
    TTextFieldInfo info;
    return FindField(document(), field, info, range, rvftTable) ? info.Item.table : nullptr;
}

bool TkivRichview::isTableField(QTextTable *table, bool checkIn)
{
    // A table field is a table with a non-empty tag. With checkIn it also has to enclose the caret
    // at any nesting depth.
    if (!table || document().tableInfo(table).tag.isEmpty())
        return false;
    if (!checkIn)
        return true;
    for (QTextFrame *f = textCursor().currentFrame(); f; f = f->parentFrame())
        if (f == table) {
            // Outside design mode, entering a table field turns table sizing off.
            if (m_editMode != emDesign)
                setTableSizing(false);
            return true;
        }
    return false;
}

// --- Moving among text and table fields --------------------------------------------------------

bool TkivRichview::NextTextField(const QString &from, bool goForward, int depth)
{
    // Caps the retries that a cancelling after-change handler causes.
    if (depth > 50)
        return false;
    bool cancel = false;
    // The before-change handler is asked only on the first call, not on retries.
    if (depth == 0 && OnQelFieldBeforeChange) {
        OnQelFieldBeforeChange(this, rvftText, from, true, cancel);
        if (cancel)
            return false;
    }
    const std::vector<TTextFieldInfo> fields = ::ListTextField(document(), PartRange(activePart()));
    const int n = static_cast<int>(fields.size());
    if (n == 0)
        return false;
    // A from name that no field has leaves current at -1, so wrapStep starts from an end.
    int current = -1;
    for (int i = 0; i < n && current < 0; ++i)
        if (fields[i].TagName.compare(from, Qt::CaseInsensitive) == 0)
            current = i;
    const TTextFieldInfo &target = fields[wrapStep(current, n, goForward)];
    if (OnQelFieldAfterChange)
        OnQelFieldAfterChange(this, rvftText, target.TagName, true, cancel);
    // The retry's own result is dropped; this call reports false.
    if (cancel) {
        // The same move again; the owner's handler decides when to let it through.
        NextTextField(from, goForward, depth + 1);
        return false;
    }
    return EnterTextField(target, true);
}

QTextTable *TkivRichview::moveAmongTables(QTextTable *from, bool next, int depth)
{
    if (depth > 50)
        return nullptr;
    const QString fromName = GetTableFieldTag(from);
    bool cancel = false;
    if (depth == 0 && OnQelFieldBeforeChange) {
        OnQelFieldBeforeChange(this, rvftTable, fromName, next, cancel);
        if (cancel)
            return nullptr;
    }
    std::vector<TTextFieldInfo> fields;
    // Only table fields of the active part take part.
    for (TTextFieldInfo &f : ::ListFieldObject(document(), PartRange(activePart())))
        if (f.FieldType == rvftTable)
            fields.push_back(std::move(f));
    const int n = static_cast<int>(fields.size());
    if (n == 0)
        return nullptr;
    int current = -1;
    for (int i = 0; i < n && current < 0; ++i)
        if (fields[i].Item.table == from)
            current = i;
    QTextTable *target = fields[wrapStep(current, n, !next)].Item.table;
    if (OnQelFieldAfterChange)
        OnQelFieldAfterChange(this, rvftTable, GetTableFieldTag(target), next, cancel);
    // As with text fields, a cancelled move is retried one level deeper and this call returns
    // nullptr.
    if (cancel) {
        moveAmongTables(from, next, depth + 1);
        return nullptr;
    }
    EnterTableField(target);
    return target;
}

QTextTable *TkivRichview::NextTableField(QTextTable *table, int depth)
{
    return moveAmongTables(table, true, depth);
}

QTextTable *TkivRichview::PriorTableField(QTextTable *table, int depth)
{
    return moveAmongTables(table, false, depth);
}

// --- Fixed width, progress and checks ------------------------------------------------------------

int TkivRichview::QelGetFieldWidth(const TTextFieldInfo &field, bool isSet, int space) const
{
    return FieldWidth(document(), field, isSet, space);
}

void TkivRichview::QelSetFieldWidth(const TTextFieldInfo &field, int width)
{
    SetFieldWidth(document(), field, width);
}

void TkivRichview::QelCheckFieldWidth(const TTextFieldInfo &field, bool ignoreEditMode)
{
    // Nothing happens while width checking is off, in view mode, or for table fields.
    if (!m_checkTextFieldWidth || m_editMode == emView || field.FieldType != rvftText)
        return;
    TQelDocument &doc = document();
    BeginSetting();
    // In input mode (or when told to ignore the mode) the field is refitted now; otherwise a field
    // whose hint sets fixed characters has its width reset with -1.
    if (m_editMode == emInput || ignoreEditMode) {
        // Its place now: a cursor would move with the spaces inserted at it.
        const bool caretHere = document().partOf(textCursor().document()) == field.RVData.part;
        const int caret = textCursor().position();
        const int open = field.Item.position;
        const int close = field.EndItem.position;
        TTextFieldInfo now;
        if (FitFieldWidth(doc, field) &&
            LocateField(doc, doc.runAt(field.RVData.part, open), now)) {
            // The caret keeps its place in the content, or at its start when it was at or
            // before the opening marker; after the field it moves with it.
            if (caretHere) {
                // With the field at 10 to 20 and its end moved to 23: a caret at 5 goes to 11, one
                // at 25 goes to 28, and one at 22 in the content stays there.
                int pos = caret;
                if (pos <= open)
                    pos = open + 1;
                else if (pos > close)
                    pos += now.EndItem.position - close;
                else
                    pos = std::min(pos, now.EndItem.position);
                setTextCursor(cursorAt(field.RVData.part, pos));
            }
            contentChanged();
        }
    } else if (HintFixedChars(field.Item.hint) > 0) {
        SetFieldWidth(doc, field, -1);
    }
    EndSetting();
}

int TkivRichview::GetFieldProcess(int &requireCount, int &fillCount)
{
    std::function<void(const TTextFieldInfo &, bool &)> required;
    // Without OnQelFieldRequire the document function gets an empty callback.
    if (OnQelFieldRequire)
        required = [this](const TTextFieldInfo &f, bool &need) { OnQelFieldRequire(this, f, need); };
    return ::GetFieldProcess(document(), requireCount, fillCount, required);
}

int TkivRichview::CheckDocFormat(TDocPartKind part, bool autoFix)
{
    BeginSetting();
    BeginUpdate();
    QString error;
    const int result = ::CheckDocFormat(document(), part, autoFix, &error);
    // A non-zero result records the error text; only an auto-fix run signals a change.
    if (result)
        document().setLastError(error);
    EndUpdate();
    EndSetting();
    if (autoFix)
        contentChanged();
    return result;
}

int TkivRichview::CheckDocFormat(bool autoFix)
{
    for (TDocPartKind part : QelDocParts)
        if (const int result = CheckDocFormat(part, autoFix))
            return result;
    return 0;
}

// --- Values --------------------------------------------------------------------------------------

bool TkivRichview::QelGetFieldData(const QString &field, QByteArray &data)
{
    TTextFieldInfo info;
    // When no field matches, data is left untouched.
    if (!FindField(document(), field, info))
        return false;
    data = FieldData(document(), info);
    return true;
}

bool TkivRichview::QelSetFieldData(const QString &field, const QByteArray &data, bool useRTF)
{
    TTextFieldInfo info;
    if (!FindField(document(), field, info))
        return false;
    // Without RTF the bytes are turned into plain text and written through writeField.
    if (!useRTF)
        return writeField(info, PlainValue(data));
    BeginSetting();
    const bool ok = SetFieldData(document(), info, data);
    if (ok)
        contentChanged();
    EndSetting();
    return ok;
}

QString TkivRichview::GetFieldText(const QString &field)
{
    QString text;
    QelGetFieldText(field, text);
    return text;
}

void TkivRichview::SetFieldText(const QString &field, const QString &value)
{
    // An empty value is written as a single space.
    QelSetFieldText(field, value.isEmpty() ? QStringLiteral(" ") : value);
}

void TkivRichview::ClearTableFieldText(const TItemList *list)
{
    ::ClearTableFieldText(document(), list ? *list : activeTopList());
    contentChanged();
}

bool TkivRichview::SetTableFieldAlign(const TItemList *list, const QString &field,
                                      TParaAlign align)
{
    TQelDocument &doc = document();
    for (const TDocItem &item : doc.items(list ? *list : activeTopList())) {
        // Only the first table item in the list whose tag matches is changed.
        if (item.kind != TItemKind::Table ||
            item.tag.compare(field, Qt::CaseInsensitive) != 0)
            continue;
        const TItemList cell{item.list.part, item.table, 0, 0};
        // The alignment goes to the paragraph of the first item in the cell at row 0, column 0.
        const int paraNo = doc.item(cell, 0).paraNo;
        TParaStyle s = doc.paraStyles(item.list.part)[paraNo];
        s.align = align;
        doc.setParaStyle(item.list.part, paraNo, s);
        QelReformat(true);
        return true;
    }
    return false;
}

void TkivRichview::SetTableFieldColor(QTextTable *table, TColor bkColor, TColor ftColor)
{
    if (!table)
        return;
    TQelDocument &doc = document();
    // Print state while printing, normal otherwise; active is added only for the active field
    // shown in the active-field color.
    TFieldState state = m_printMode ? fsPrint : fsNormal;
    if (table == QelActiveField() && bkColor == QelActiveFieldColor())
        state |= fsActive;
    for (int r = 0; r < table->rows(); ++r)
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // A merged cell is visited once, at its top-left row and column.
            if (cell.row() != r || cell.column() != c)
                continue;
            TColor back = bkColor, font = ftColor;
            // The handler may change both colors; the cell keeps the back color.
            if (OnQelSetFieldColor)
                OnQelSetFieldColor(this, table, state, back, font);
            TCellInfo info = doc.cellInfo(table, r, c);
            info.color = back;
            doc.setCellInfo(table, r, c, info);
        }
    viewport()->update();
}

void TkivRichview::InitFieldColor(TColor bkColor, TColor ftColor)
{
    TQelDocument &doc = document();
    for (TDocPartKind part : QelDocParts) {
        // A set, so each style shared by tagged text is changed once.
        std::set<int> tagged;
        doc.forEachItem(part, [&](const TDocItem &item, int, int) {
            if (item.kind == TItemKind::Text && !item.tag.isEmpty())
                tagged.insert(item.styleNo);
            return true;
        });
        std::vector<std::pair<int, TTextStyle>> changes;
        for (int n : tagged) {
            TTextStyle s = doc.textStyles(part)[n];
            s.backColor = bkColor;
            s.color = ftColor;
            changes.emplace_back(n, s);
        }
        doc.setTextStyles(part, changes);
    }
    QelReformat(true);
}

// --- Values by descriptor and of table fields --------------------------------------------------

QString TkivRichview::GetTextFieldText(const TTextFieldInfo &field)
{
    QString text;
    QelGetFieldText(field, text);
    return text;
}

void TkivRichview::SetTextFieldText(const TTextFieldInfo &field, const QString &value)
{
    writeField(field, value);
}

int TkivRichview::GetTextFieldList(std::vector<TTextFieldInfo> &list) const
{
    list = ::ListTextField(document());
    return static_cast<int>(list.size());
}

// Writes by field name through QelSetFieldText.
bool TkivRichview::SetTableFieldText(TRVRange, const QString &field, const QString &value, bool)
{
    return QelSetFieldText(field, value);
}

bool TkivRichview::SetTableFieldText(TRVRange range, const QString &field,
                                     const TMemoryStream &data)
{
    // The stream's bytes are decoded with the ANSI codec before being written.
    return SetTableFieldText(range, field, qel::ansi::decode(data.Bytes()), false);
}

QString TkivRichview::GetTableFieldText(TRVRange range, const QString &field, const QString &)
{
    TTextFieldInfo info;
    return FindField(document(), field, info, range, rvftTable) ? GetTableFieldText(info)
                                                                : QString();
}

QString TkivRichview::GetTableFieldText(const TTextFieldInfo &field)
{
    // Any field that is not a table field gives an empty string.
    return field.FieldType == rvftTable ? GetTextFieldText(field) : QString();
}

qint64 TkivRichview::GetTableFieldText(TRVRange range, const QString &field, TMemoryStream &data)
{
    TTextFieldInfo info;
    // On a miss the stream is cleared and 0 is returned; otherwise the byte count.
    if (!FindField(document(), field, info, range, rvftTable)) {
        data.Clear();
        return 0;
    }
    data.setBytes(FieldData(document(), info));
    return data.Size();
}

// --- Fields at the caret, items and rectangles -------------------------------------------------

bool TkivRichview::isTextField(TTextFieldInfo &field) const
{
    TTextFieldInfo info;
    // field changes only when the caret is in a text field.
    if (!caretField(info) || info.FieldType != rvftText)
        return false;
    field = info;
    return true;
}

bool TkivRichview::GetTextFieldInfo(const TItemList *list, const QString &field,
                                    TTextFieldInfo &info) const
{
    // A null list searches the whole document; otherwise the first field in that list with a
    // matching tag name wins.
    if (!list)
        return GetFieldInfo(field, info);
    std::vector<TTextFieldInfo> fields;
    ::ListFieldObject(document(), *list, fields);
    for (TTextFieldInfo &f : fields)
        if (f.TagName.compare(field, Qt::CaseInsensitive) == 0) {
            info = std::move(f);
            return true;
        }
    return false;
}

QTextTable *TkivRichview::ItemInTable(const TDocItem &item, int depth) const
{
    if (!item.valid() || item.list.part != activePart())
        return nullptr;
    // For an item in table B nested in A, around is B then A: depth 1 gives B, 2 gives A, 3 gives
    // null, and 0 gives A.
    QVector<QTextTable *> around; // innermost first
    for (QTextFrame *f = item.list.table; f; f = f->parentFrame())
        if (auto *t = qobject_cast<QTextTable *>(f))
            around.append(t);
    if (around.isEmpty())
        return nullptr;
    if (depth <= 0)
        return around.last();
    return depth <= around.size() ? around[depth - 1] : nullptr;
}

bool TkivRichview::isFieldItem(const TDocItem &item) const
{
    QString field;
    return item.valid() && IsField(document(), item, field) != rvftNone;
}

QRect TkivRichview::GetItemRect(const TItemList &list, int itemNo) const
{
    const TDocItem item = document().item(list, itemNo);
    if (!item.valid())
        return QRect();
    // In viewport coordinates; an invalid item gives an empty rect.
    return toViewport(list.part, document().itemRect(item)).toAlignedRect();
}

void TkivRichview::ActiveTableField(QTextTable *table, bool active)
{
    TTextFieldInfo info;
    // Highlighting applies only in input mode while not printing, and only to tables that are
    // table fields.
    if (!table || m_editMode != emInput || m_printMode ||
        !LocateField(document(), TableItem(document(), table), info) || info.FieldType != rvftTable)
        return;
    showFieldColor(info, active ? fsActive : fsNormal);
}
