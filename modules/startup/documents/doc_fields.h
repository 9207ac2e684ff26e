#pragma once
// The field conventions of structured documents over the model (no widgets): which items
// make a field, listing fields in listing order, a field's value as text, and the style
// checks a document gets after loading.
//
// A text field N is an opening marker (tag N + "_["), content items and a closing marker
// (tag N + "_]") in one item list; a table field is a table with a tag; a control field is a
// check box, radio button, formula or picture item (kind letter + name). Names compare
// ignoring case everywhere. A marker item is an item "[" or "]" in a marker (hidden) style.

#include "modules/startup/documents/doc_model.h"
#include "platform/vcl/string_list.h"

#include <QString>
#include <QVector>
#include <functional>
#include <vector>

// Field kinds; 3 is never assigned here (a host may set it in a descriptor).
enum TQelRVFieldType : quint8 {
    rvftText = 0,
    rvftTable = 1,
    rvftControl = 2,
    rvftOther = 3,
    rvftNone = 255
};

// Which parts a field operation searches (bits); 0 means all three. Searches always run
// body, header, footer.
enum TRVRangeFlag : int { rvrHead = 1, rvrFoot = 2, rvrMain = 4 };
using TRVRange = int;
QVector<TDocPartKind> RangeParts(TRVRange range);
TRVRange PartRange(TDocPartKind part);

// A snapshot of one field, valid until its part changes.
struct TTextFieldInfo {
    TQelRVFieldType FieldType = rvftNone;
    QString CtrlName;       // control fields: the item name with its kind letter
    QString TagName;        // the field's name
    TItemList RVData;       // the item list holding the field
    TDocItem Item;          // text: opening marker; table: the table; control: the control
    TDocItem EndItem;       // text: closing marker; others: the item again
    int CurrItemNo = -1;
    int BeginItemNo = -1;
    int EndItemNo = -1;
    int Tag = 0;            // free for the host
    QString QelTag;         // free for the host
    int FixedChars = 0;     // fixed width in characters, 0 for none
    TStringList ValueList;  // free for the host
};

// "0Name", "1Name", "2Name": the kind digit and the name, as the editor remembers a field.
QString FieldKey(TQelRVFieldType kind, const QString &name);

bool IsMarkerStyle(const TQelDocument &doc, TDocPartKind part, int styleNo);
bool IsMarkerItem(const TQelDocument &doc, const TDocItem &item);
// Check box, radio button, formula or picture: the embedded controls that are fields.
bool IsPanelControl(const TDocItem &item);
// Fixed width of a text field from its opening marker's hint: "FixedChars" when a number
// other than 0, else "MinWidth" / space (8 when space is not positive), halves to even.
int HintFixedChars(const QString &hint, int space = 8);

// Every field of the parts in listing order (text fields are listed at their closing
// marker, so after the fields of untagged tables inside them).
std::vector<TTextFieldInfo> ListFieldObject(const TQelDocument &doc, TRVRange range = 0);
// The fields of one item list and the untagged tables in it.
void ListFieldObject(const TQelDocument &doc, const TItemList &list,
                     std::vector<TTextFieldInfo> &out);
// The first field of that name (and kind, unless rvftNone) in listing order.
bool FindField(const TQelDocument &doc, const QString &name, TTextFieldInfo &out,
               TRVRange range = 0, TQelRVFieldType kind = rvftNone);

// The field an item belongs to: a check box or radio button item; a table with a tag; an
// item on or after an opening marker of its list with no closing marker between (the
// nearest marker before it decides, so nested markers, which the document check reports,
// do not count up); an item in a cell of a table with a tag. rvftNone and an empty name
// otherwise.
TQelRVFieldType IsField(const TQelDocument &doc, const TDocItem &item, QString &field);

// The field an item belongs to (as IsField finds it), described from the item's neighbours
// without listing the document: cheap at the caret in long documents. Its item numbers are
// QelIndexNotCounted. False when the item is in no field or the field is broken.
bool LocateField(const TQelDocument &doc, const TDocItem &item, TTextFieldInfo &out);
// The table item of a table (its index not counted).
TDocItem TableItem(const TQelDocument &doc, QTextTable *table);
// A field's value as plain text: a text field's item texts between its markers, joined
// without separators; a table field's cell, paragraphs joined by CR LF; a control "1" when
// its tag is "1", else "0".
QString FieldText(const TQelDocument &doc, const TTextFieldInfo &field);
// Writes a value (CR LF and LF start paragraphs): a text field's content is replaced in the
// format of its first content item; a table field's cell in the format of its first text; a
// check box or radio button is checked for an integer 1. False when the field is gone.
bool SetFieldText(TQelDocument &doc, const TTextFieldInfo &field, const QString &text);
// Removes a field with its markers (text), its table or its control item, as one undo step.
bool DeleteField(TQelDocument &doc, const TTextFieldInfo &field);

// A style number of the part for text typed next to a marker: a copy of base without the
// marker's look (black when base is a marker style, no background, options or protection,
// Unicode GB2312); an equal style is reused.
int PlainTypingStyle(TQelDocument &doc, TDocPartKind part, int base);

// After a load: markers' styles get style, delete and join protection; other text styles lose
// protection and the hidden option and $C0C0C0 becomes the window-text colour; in a table
// field's cell every item of style 0 after the first gets its own copy of style 0.
void CheckFieldTextStyle(TQelDocument &doc);
// Marker styles get the marker style again (size kept), every other style loses protection.
void CancelProtect(TQelDocument &doc);
// Gives every text field a marker style of its own (a copy when an earlier field used it),
// coloured $C0C0C0, or the document colour when markerType(name) answers 2.
void InitTextFieldFlag(TQelDocument &doc, const std::function<int(const QString &)> &markerType);
// Renames duplicate table fields, then check boxes and radio buttons whose names a table
// field or an earlier control has, to name + "_" + the time "hhnnsszzz" (1 ms apart).
void CheckSameName(TQelDocument &doc);
// Every text style of the three parts loses its protection (the unlocked maintenance state).
void UnprotectAllStyles(TQelDocument &doc);
// Every text style that is not a marker style gets no background and the window-text colour.
void InitAllTextFont(TQelDocument &doc);
