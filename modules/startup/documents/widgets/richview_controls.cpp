// The editor's embedded controls (inserting, naming, rebuilding on load, the user's clicks and
// keys on them, their checked state), and its item parameters, table and caret helpers.

#include "modules/startup/documents/doc_item_params.h"
#include "modules/startup/documents/widgets/richview.h"
#include "modules/startup/documents/widgets/rv_controls.h"

#include "platform/vcl/date_time.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

namespace {

// Pairs the editor's embedded controls (check boxes, radio buttons, formulas, pictures and push
// buttons) with control items in the document, whose names begin with a kind letter. makeControl
// builds a hidden live widget for an item name and registers it in m_liveControls under the
// lower-cased name; the document draws the item, and the widget takes clicks and keys. The Insert*
// methods, when given no sender, make the name unique with CheckRVControlName, build the widget
// and insert the item at the caret between BeginSetting and EndSetting. createControl rebuilds
// widgets for items loaded from a stream. Clicks, picture changes and formula edits write back to
// the item's tag, size or look and then call contentChanged. The rest forwards item-parameter,
// table and caret work to document-level functions and signals the change.
QString controlKindLetter(TControlKind kind)
{
    switch (kind) {
    case TControlKind::Button: return QStringLiteral("B");
    case TControlKind::CheckBox: return QStringLiteral("C");
    case TControlKind::Formula: return QStringLiteral("F");
    case TControlKind::Picture: return QStringLiteral("I");
    case TControlKind::Radio: return QStringLiteral("R");
    case TControlKind::Unknown: break;
    }
    // Unknown has no letter, so the empty string comes back and a prefixed name stays just the
    // bare name.
    return {};
}

}  // namespace

// Walks each part in QelDocParts order and returns the first control item whose full name, kind
// letter included, matches case-insensitively; an invalid item means none matched.
TDocItem TkivRichview::controlItem(const QString &itemName) const
{
    TDocItem found;
    for (TDocPartKind part : QelDocParts) {
        document().forEachObject(part, [&](const TDocItem &item) {
            if (item.kind == TItemKind::Control &&
                item.name.compare(itemName, Qt::CaseInsensitive) == 0) {
                found = item;
                // Returning false stops this part's walk; the outer loop then breaks on
                // found.valid().
                return false;
            }
            return true;
        });
        if (found.valid())
            break;
    }
    return found;
}

// Returns name unchanged when no control item in any part has it, ignoring case. Otherwise it
// appends a 17-digit timestamp down to milliseconds; the suffixed name is not checked again.
QString TkivRichview::CheckRVControlName(const QString &name)
{
    bool taken = false;
    for (TDocPartKind part : QelDocParts)
        document().forEachObject(part, [&](const TDocItem &item) {
            if (item.kind == TItemKind::Control &&
                item.name.compare(name, Qt::CaseInsensitive) == 0)
                taken = true;
            // Once a match is seen, every later callback returns false, so the remaining parts end
            // at once.
            return !taken;
        });
    if (!taken)
        return name;
    QDateTime now = NowQ();
    // Two names asked for within one millisecond still differ.
    if (m_lastStamp.isValid() && now <= m_lastStamp)
        now = m_lastStamp.addMSecs(1);
    // Remembered so that the next stamp is at least one millisecond later than this one.
    m_lastStamp = now;
    return name + now.toString(QStringLiteral("yyyyMMddhhmmsszzz"));
}

// Returns a hidden widget named itemName and registered under its lower-cased name, or nullptr for
// Unknown, which registers nothing. Panels get a paint hook that reports m_printMode.
QWidget *TkivRichview::makeControl(TControlKind kind, const QString &itemName,
                                   const QString &value)
{
    QWidget *control = nullptr;
    auto hookPanel = [this](TkivRVPanel *panel) {
        panel->OnQelRVPaint = [this](QObject *, const QRect &, bool &printing) {
            // Panels learn through this out-parameter whether the editor is printing.
            printing = m_printMode;
        };
    };
    switch (kind) {
    case TControlKind::CheckBox:
    case TControlKind::Radio: {
        auto *box = new TkivRVCheckBox(this);
        box->setQelRadioButton(kind == TControlKind::Radio);
        // The value "1" means checked; any other value, the empty string included, means
        // unchecked.
        box->setQelChecked(value == QLatin1String("1"));
        box->setQelBackColor(QelActiveFieldColor());
        // A click writes the box's new value into the item's tag through controlValueClicked.
        box->OnQelRVClick = [this](QObject *sender) {
            controlValueClicked(static_cast<QWidget *>(sender));
        };
        hookPanel(box);
        control = box;
        break;
    }
    case TControlKind::Formula: {
        auto *f = new TkivRVFomula(this);
        // The formula text is split on '|'.
        f->SetData(value, QLatin1Char('|'));
        hookPanel(f);
        control = f;
        break;
    }
    case TControlKind::Picture: {
        auto *image = new TkivRVImage(this);
        image->setQelPictureFolder(m_pictureFolder);
        // An empty value leaves the picture with no file loaded.
        if (!value.isEmpty())
            image->setQelImageFile(value);
        // The item is found by the widget's name; the image, size, file name and look are written
        // under one edit group for the item's part, then contentChanged is called. A control whose
        // item is gone is ignored.
        image->OnQelPictureChanged = [this](QObject *sender) {
            auto *picture = static_cast<TkivRVImage *>(sender);
            const TDocItem item = controlItem(picture->objectName());
            if (!item.valid())
                return;
            // Held until the end of the lambda, so it spans all four writes below.
            TDocEditGroup group(document(), item.list.part);
            document().setControlImage(item, picture->bitmap());
            document().setControlSize(controlItem(picture->objectName()), picture->size());
            document().setItemTag(controlItem(picture->objectName()), picture->QelImageFile());
            document().setPictureLook(controlItem(picture->objectName()),
                                      TPictureLook{picture->QelImageScale(),
                                                   picture->QelIgnoreColor(), picture->QelBorder(),
                                                   picture->QelImageAutoSize()});
            contentChanged();
        };
        hookPanel(image);
        control = image;
        break;
    }
    case TControlKind::Button: {
        auto *button = new QPushButton(value, this);
        // Same 50 by 21 size that InsertButton gives the item.
        button->resize(50, 21);
        connect(button, &QPushButton::clicked, this, [this, button] {
            // Nothing happens on a click unless the owner set OnQelControlClick.
            if (OnQelControlClick)
                OnQelControlClick(this, button);
        });
        control = button;
        break;
    }
    case TControlKind::Unknown: return nullptr;
    }
    // The document draws the items; the live controls take clicks and keys.
    control->hide();
    control->setObjectName(itemName);
    // A widget already registered under the same lower-cased name is deleted first, so the map
    // keeps one widget per name; QPointer yields null when that widget was already destroyed.
    if (QPointer<QWidget> old = m_liveControls.take(itemName.toLower()))
        delete old.data();
    m_liveControls.insert(itemName.toLower(), control);
    return control;
}

// With a sender, only the widget is built: the name is used as given and nothing enters the
// document. Without one, the item is inserted at the caret at 14 by 14 for check boxes and radios,
// or 80 by 40 otherwise, with formulas measured. It returns nullptr when no control item shows up
// at the insertion point.
TkivRVPanel *TkivRichview::insertPanel(TControlKind kind, const QString &name,
                                       const QString &value, QObject *sender)
{
    const QString itemName = sender ? controlKindLetter(kind) + name
                                    : CheckRVControlName(controlKindLetter(kind) + name);
    auto *panel = static_cast<TkivRVPanel *>(makeControl(kind, itemName, value));
    if (sender)
        return panel;
    BeginSetting();
    QTextCursor c = textCursor();
    c.clearSelection();
    const QSize initial = kind == TControlKind::CheckBox || kind == TControlKind::Radio
                              ? QSize(14, 14)
                              : QSize(80, 40);
    QImage picture;
    if (auto *image = qobject_cast<TkivRVImage *>(panel))
        picture = image->bitmap();
    // Taken before the insert, because the new item is looked for at this position afterwards.
    const int at = c.position();
    QSize size = initial;
    if (auto *formula = qobject_cast<TkivRVFomula *>(panel))
        size = MeasureFormula(formula->FomulaData(), formula->font(), size);
    document().insertControl(c, itemName, value, size, picture);
    const TDocItem item = document().itemAtPosition(activePart(), at);
    // The insert did not leave a control item at the caret, so the registration is undone and the
    // widget deleted. EndSetting still closes the bracket.
    if (item.kind != TItemKind::Control) {
        EndSetting();
        m_liveControls.remove(itemName.toLower());
        delete panel;
        return nullptr;
    }
    // The panel keeps the item list it lives in, for later lookups.
    panel->RVData = item.list;
    setTextCursor(c);
    EndSetting();
    contentChanged();
    return panel;
}

TkivRVPanel *TkivRichview::InsertCheckbox(const QString &name, bool checked, QObject *sender)
{
    // Checked state is stored in the item's tag as "1" or "0", the form GetControlChecked reads.
    return insertPanel(TControlKind::CheckBox, name, checked ? QStringLiteral("1") : QStringLiteral("0"),
                       sender);
}

TkivRVPanel *TkivRichview::InsertRadioButton(const QString &name, bool checked, QObject *sender)
{
    return insertPanel(TControlKind::Radio, name, checked ? QStringLiteral("1") : QStringLiteral("0"),
                       sender);
}

TkivRVPanel *TkivRichview::InsertFomula(const QString &name, const QString &data, QObject *sender)
{
    TFormulaData d;
    d.setText(data);
    // The stored value is what TFormulaData returns after taking data, not data itself.
    return insertPanel(TControlKind::Formula, name, d.text(), sender);
}

TkivRVPanel *TkivRichview::InsertImage(const QString &name, const QString &fileName,
                                       QObject *sender)
{
    return insertPanel(TControlKind::Picture, name, fileName, sender);
}

// Follows the same path as insertPanel, but with a fixed 50 by 21 item and no check that a control
// item arrived at the caret.
QPushButton *TkivRichview::InsertButton(const QString &name, const QString &caption,
                                        QObject *sender)
{
    const QString itemName = sender ? QStringLiteral("B") + name
                                    : CheckRVControlName(QStringLiteral("B") + name);
    auto *button = static_cast<QPushButton *>(makeControl(TControlKind::Button, itemName, caption));
    if (sender)
        return button;
    BeginSetting();
    QTextCursor c = textCursor();
    c.clearSelection();
    document().insertControl(c, itemName, caption, QSize(50, 21));
    setTextCursor(c);
    EndSetting();
    contentChanged();
    return button;
}

QWidget *TkivRichview::createControl(const TDocItem &item)
{
    // Rebuilt by kind letter; sizes and picture data came with the item from the stream.
    const TControlKind kind = ControlKindOf(item.name);
    if (kind == TControlKind::Unknown)
        return nullptr;
    QWidget *control = makeControl(kind, item.name, item.tag);
    if (auto *panel = qobject_cast<TkivRVPanel *>(control)) {
        panel->RVData = item.list;
        const QSize size = document().controlSize(item);
        // A stored size with a zero or negative side leaves the panel at its default size.
        if (size.width() > 0 && size.height() > 0)
            panel->resize(size);
    }
    if (auto *image = qobject_cast<TkivRVImage *>(control)) {
        // The stored pixels replace what the file gave; none leaves the picture empty.
        const TPictureLook look = document().pictureLook(item);
        // BeginUpdate and EndUpdate bracket the five settings.
        image->BeginUpdate();
        image->setStoredPicture(document().itemImage(item));
        image->setQelImageScale(look.scale);
        image->setQelIgnoreColor(look.keyColor);
        image->setQelBorder(look.border);
        image->setQelImageAutoSize(look.autoSize);
        image->EndUpdate();
    }
    return control;
}

// Only formulas are handled. The formula's data goes into the item's tag, and when AutoSize is on
// the item is re-measured, starting from its stored size.
void TkivRichview::storeFormula(TkivRVPanel *panel)
{
    auto *formula = qobject_cast<TkivRVFomula *>(panel);
    if (!formula)
        return;
    const TDocItem item = controlItem(formula->objectName());
    if (!item.valid())
        return;
    TDocEditGroup group(document(), item.list.part);
    document().setItemTag(item, formula->GetData());
    if (formula->AutoSize())
        document().setControlSize(controlItem(formula->objectName()),
                                  MeasureFormula(formula->FomulaData(), formula->font(),
                                                 document().controlSize(item)));
    contentChanged();
}

void TkivRichview::clearLiveControls()
{
    // Deleting a null QPointer target does nothing, so entries whose widgets are already gone are
    // harmless.
    for (const QPointer<QWidget> &c : std::as_const(m_liveControls))
        delete c.data();
    m_liveControls.clear();
    // Cleared because the active control was one of the deleted widgets.
    m_activeCtrl = nullptr;
}

QWidget *TkivRichview::LiveControl(const QString &itemName) const
{
    // Lookup ignores case; it returns null for an unknown name or a destroyed widget.
    return m_liveControls.value(itemName.toLower()).data();
}

void TkivRichview::controlValueClicked(QWidget *control)
{
    // Only check boxes and radios carry a value to store; other widgets are ignored.
    auto *box = qobject_cast<TkivRVCheckBox *>(control);
    if (!box)
        return;
    const TDocItem item = controlItem(control->objectName());
    if (!item.valid())
        return;
    document().setItemTag(item, box->QelValue());
    contentChanged();
}

// m_activating stays true while focus and selection change. A control item in the active part
// becomes selected, and only this panel is marked active.
void TkivRichview::activateControl(QWidget *control)
{
    m_activating = true;
    if (!hasFocus())
        setFocus();
    const TDocItem item = controlItem(control->objectName());
    if (item.valid() && item.list.part == activePart()) {
        QTextCursor c = textCursor();
        c.setPosition(item.position);
        // A control item spans one character, so this selects exactly that item.
        c.setPosition(item.position + 1, QTextCursor::KeepAnchor);
        setTextCursor(c);
    }
    for (const QPointer<QWidget> &c : std::as_const(m_liveControls))
        if (auto *panel = qobject_cast<TkivRVPanel *>(c.data()))
            panel->setQelActived(panel == control);
    m_activeCtrl = control;
    m_activating = false;
}

// Hit-tests the point; it returns null when no control item is there or its widget is not live.
// itemOut is written only on a hit.
QWidget *TkivRichview::controlAt(const QPoint &point, TDocItem *itemOut) const
{
    const TDocItem item = GetItemInfoAt(point.x(), point.y());
    if (!item.valid() || item.kind != TItemKind::Control)
        return nullptr;
    if (itemOut)
        *itemOut = item;
    return LiveControl(item.name);
}

bool TkivRichview::forwardControlKey(QKeyEvent *event)
{
    // In view mode keys are never handed to controls.
    if (m_editMode == emView)
        return false;
    // The check box just after the caret, or the selected one.
    QTextCursor c = textCursor();
    const int at = c.hasSelection() ? c.selectionStart() : c.position();
    const TDocItem item = document().itemAtPosition(activePart(), at);
    if (item.kind != TItemKind::Control)
        return false;
    auto *box = qobject_cast<TkivRVCheckBox *>(LiveControl(item.name));
    if (!box)
        return false;
    // DoKeyDown takes the key by reference; a result of 0 means the box used the key, and only
    // then does this return true.
    int key = event->key();
    box->DoKeyDown(key, event->modifiers());
    return key == 0;
}

// Controls from ListControl(0), leaving out buttons and names with no known kind letter; CtrlName
// gets the full name, letter included.
std::vector<TTextFieldInfo> TkivRichview::ListRVControl() const
{
    std::vector<TTextFieldInfo> out;
    for (TTextFieldInfo &f : ListControl(0)) {
        const TControlKind kind = ControlKindOf(f.Item.name);
        if (kind == TControlKind::Button || kind == TControlKind::Unknown)
            continue;
        f.CtrlName = f.Item.name;
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<TTextFieldInfo> TkivRichview::ListRVImage() const
{
    std::vector<TTextFieldInfo> out;
    // Only pictures are kept from the filtered list.
    for (TTextFieldInfo &f : ListRVControl())
        if (ControlKindOf(f.Item.name) == TControlKind::Picture)
            out.push_back(std::move(f));
    return out;
}

bool TkivRichview::GetCtrlName(const QWidget *ctrl, QString &ctrlName) const
{
    if (!ctrl)
        return false;
    const TDocItem item = controlItem(ctrl->objectName());
    if (!item.valid())
        return false;
    // The name is reported without its leading kind letter.
    ctrlName = item.name.mid(1);
    return true;
}

// Renames only check boxes and radios, keeping the kind letter: newName "Agree" on a radio becomes
// "RAgree". The new name is not made unique.
bool TkivRichview::SetCtrlName(const QWidget *ctrl, const QString &newName)
{
    const auto *box = qobject_cast<const TkivRVCheckBox *>(ctrl);
    if (!box)
        return false;
    const TDocItem item = controlItem(ctrl->objectName());
    if (!item.valid())
        return false;
    const QString name = (box->QelRadioButton() ? QStringLiteral("R") : QStringLiteral("C")) + newName;
    document().setControlName(item, name);
    // Re-keyed under the new lower-cased name, so LiveControl finds the widget by its new name.
    QPointer<QWidget> live = m_liveControls.take(ctrl->objectName().toLower());
    if (live) {
        live->setObjectName(name);
        m_liveControls.insert(name.toLower(), live);
    }
    contentChanged();
    return true;
}

bool TkivRichview::SetControlChecked(const TTextFieldInfo &field, bool checked)
{
    const TControlKind kind = ControlKindOf(field.Item.name);
    // The kind comes from the name's letter, so only check boxes and radios can change.
    if (kind != TControlKind::CheckBox && kind != TControlKind::Radio)
        return false;
    const TDocItem item = controlItem(field.Item.name);
    if (!item.valid())
        return false;
    document().setItemTag(item, checked ? QStringLiteral("1") : QStringLiteral("0"));
    // The live box, if any, is updated too, so it matches the tag at once.
    if (auto *box = qobject_cast<TkivRVCheckBox *>(LiveControl(item.name))) {
        box->setQelChecked(checked);
        box->update();
    }
    contentChanged();
    return true;
}

// Searches the parts of range for a control whose name, without its first letter, matches
// case-insensitively. The first hit of any kind is handed to the other overload; true means an
// item was found.
bool TkivRichview::SetControlChecked(TRVRange range, const QString &name, bool checked)
{
    TDocItem found;
    for (TDocPartKind part : RangeParts(range)) {
        document().forEachItem(part, [&](const TDocItem &item, int, int) {
            if (item.kind == TItemKind::Control &&
                item.name.mid(1).compare(name, Qt::CaseInsensitive) == 0) {
                found = item;
                return false;
            }
            return true;
        });
        if (found.valid())
            break;
    }
    if (!found.valid())
        return false;
    TTextFieldInfo info;
    info.Item = found;
    SetControlChecked(info, checked);
    return true;
}

bool TkivRichview::GetControlChecked(const TTextFieldInfo &field) const
{
    const TDocItem item = controlItem(field.Item.name);
    // Checked only when the item exists and its tag is exactly "1".
    return item.valid() && item.tag == QLatin1String("1");
}

// --- Item parameters, tables, items and caret ---------------------------------------------

QString TkivRichview::GetkivHint(const TDocItem &item) const
{
    return KivHint(item.hint);
}

QString TkivRichview::GetHintPara(const TDocItem &item, const QString &key, bool sysPara) const
{
    return HintPara(item.hint, key, sysPara);
}

// The document function makes the write; the editor then signals the change.
void TkivRichview::SetHintPara(const TDocItem &item, const QString &key, const QString &value,
                               bool sysPara)
{
    ::SetHintPara(document(), item, key, value, sysPara);
    contentChanged();
}

void TkivRichview::ClearHintPara(const TDocItem &item, bool sysPara)
{
    ::ClearHintPara(document(), item, sysPara);
    contentChanged();
}

bool TkivRichview::QelSplitTableRow()
{
    // Uses the table that holds the caret, else the table of the item at the caret.
    const QTextCursor c = textCursor();
    QTextTable *table = c.currentTable();
    if (!table)
        table = document().itemAtPosition(activePart(), c.position()).table;
    if (!::QelSplitTableRow(document(), table))
        return false;
    contentChanged();
    return true;
}

int TkivRichview::QelAppendTableRow(QTextTable *table)
{
    const int row = ::QelAppendTableRow(document(), table);
    // A negative row means nothing was appended, so no change is signalled.
    if (row >= 0)
        contentChanged();
    return row;
}

void TkivRichview::QelDeleteTableRow(QTextTable *table, int row)
{
    // A row at or past the last row is ignored. A negative row means the selected rows, for
    // example cells selected in rows 2 and 3 give first 2 and count 2.
    if (!table || row >= table->rows())
        return;
    int first = row;
    int count = 1;
    if (row < 0) {
        const QTextCursor c = textCursor();
        int firstCol = 0;
        int cols = 0;
        c.selectedTableCells(&first, &count, &firstCol, &cols);
        if (c.currentTable() != table || count < 1) {
            // No cells of this table selected: the row of the cell holding the caret, which
            // may sit in a table nested in that cell.
            const QTextTableCell cell = table->cellAt(c.position());
            if (!cell.isValid())
                return;
            first = cell.row();
            count = 1;
        }
    }
    // Nothing is signalled or reformatted when the deletion fails.
    if (!::QelDeleteTableRows(document(), table, first, count))
        return;
    contentChanged();
    kivFormat();
}

bool TkivRichview::SetTableBorder(QTextTable *table, bool isBorder, bool cellBorder)
{
    if (!table) {
        // The table field around the caret, else the innermost table at the caret.
        const QTextCursor c = textCursor();
        // The active table field comes first, then the table holding the caret, then the table of
        // the item at the caret.
        table = QelActiveField();
        if (!table)
            table = c.currentTable();
        if (!table)
            table = document().itemAtPosition(activePart(), c.position()).table;
    }
    if (!::SetTableBorder(document(), table, isBorder, cellBorder))
        return false;
    contentChanged();
    return true;
}

void TkivRichview::SetAllTableBorder(TRVRange range, bool isBorder, bool cellBorder)
{
    ::SetAllTableBorder(document(), RangeParts(range), isBorder, cellBorder);
    contentChanged();
    kivFormat();
}

void TkivRichview::SetSelectTableHeight(int height)
{
    lockSelectedTables(true, height);
}

void TkivRichview::SetSelectTableWidth(int width)
{
    lockSelectedTables(false, width);
}

void TkivRichview::lockSelectedTables(bool lockHeight, int size)
{
    const QTextCursor c = textCursor();
    // Without a selection no table changes. Only tables that begin inside the selection are
    // locked.
    if (!c.hasSelection())
        return;
    ::LockTablesAt(document(),
                   TablesBeginningIn(document(), activePart(), c.selectionStart(),
                                     c.selectionEnd()),
                   lockHeight, size);
    contentChanged();
}

void TkivRichview::LockTableSize(bool isLock)
{
    // Applies to the top-level list of the active part.
    LockTableSize(activeTopList(), isLock);
}

void TkivRichview::LockTableSize(const TItemList &list, bool isLock)
{
    ::LockTableSize(document(), list, isLock);
}

void TkivRichview::SetCellDiagonal(QTextTable *table, int row, int column,
                                   const QString &diagonal)
{
    ::SetCellDiagonal(document(), table, row, column, diagonal);
    contentChanged();
}

int TkivRichview::ListItemList(TDocPartKind part, QVector<TDocItem> &list) const
{
    list = ::ListItemList(document(), part);
    // Returns how many items were listed.
    return int(list.size());
}

int TkivRichview::SetHintParaList(const QString &key, const TStringList &paras)
{
    QMap<QString, QString> values;
    // Each entry is split into name and value; for a name given twice, the later value wins in the
    // map. The method always returns 0.
    for (int i = 0; i < paras.Count(); ++i)
        values.insert(paras.Names(i), paras.ValueFromIndex(i));
    ::SetHintParaList(document(), key, values);
    contentChanged();
    return 0;
}

int TkivRichview::GetHintParaList(const QString &key, TStringList &paras) const
{
    // Cleared first; names come back in the map's sorted key order.
    paras.Clear();
    const QMap<QString, QString> values = ::GetHintParaList(document(), key);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        paras.setValues(it.key(), it.value());
    return 0;
}

bool TkivRichview::QelSetRecordTable(QTextTable *table)
{
    const bool on = ::QelSetRecordTable(document(), table);
    // The change is signalled whatever the result.
    contentChanged();
    return on;
}

bool TkivRichview::QelisRecordTable(const QTextTable *table) const
{
    return ::QelisRecordTable(document(), table);
}

void TkivRichview::ListItemInfo(QStringList &lines, bool onlyTagItem) const
{
    // Items of every part are appended in QelDocParts order.
    lines.clear();
    for (TDocPartKind part : QelDocParts)
        ::ListItemInfo(document(), part, lines, onlyTagItem);
}

void TkivRichview::QelCaretRemove(bool isBackSpace, int count)
{
    // As the user's keys, so that protected text and fields stay protected.
    const int key = isBackSpace ? Qt::Key_Backspace : Qt::Key_Delete;
    for (int i = 0; i < count; ++i) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(this, &press);
    }
}

QString TkivRichview::QelCaretText(bool isToLeft, int count)
{
    // Works on a copy, so the editor's caret and selection stay as they were.
    const QTextCursor start = textCursor();
    QTextCursor c = start;
    c.clearSelection();
    c.movePosition(isToLeft ? QTextCursor::Left : QTextCursor::Right, QTextCursor::KeepAnchor,
                   std::max(0, count));
    QString text = c.selectedText();
    // Paragraph breaks come back as CR LF pairs.
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text;
}
