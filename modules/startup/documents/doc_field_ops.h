#pragma once
// Operations on the fields of a structured document (no widgets): inserting, renaming and
// listing fields, fixed widths counted in ANSI bytes, the fill progress, and the check of a
// part's field structure with its repairs. The editor wraps them with its brackets, modes
// and events (richview.h); the field conventions are in doc_fields.h.

#include "modules/startup/documents/doc_fields.h"

#include <QStringList>
#include <functional>

// --- Inserting and renaming -------------------------------------------------------------------

// A text field at the cursor, as one undo step: "[" tagged name + "_[" in a new marker style
// of size flagSize, the content (one space when text is empty) tagged with the name in a copy
// of typingStyle without background and with insert protection, and "]" in a copy of the
// opening marker's style. The cursor ends after the field. Answers the content item.
TDocItem InsertTextField(TQelDocument &doc, QTextCursor &cursor, const QString &name,
                         const QString &text, int typingStyle, int flagSize);
// A table field of one cell at the cursor, as one undo step: the cell in cellColor, its text
// in a copy of typingStyle in the window-text colour without background, the row locked at
// its height with lockHeight; then names are made unique. Null, with the reason in error and
// no change, inside a table field.
QTextTable *InsertTableField(TQelDocument &doc, QTextCursor &cursor, const QString &name,
                             const QString &text, int typingStyle, bool lockHeight,
                             TColor cellColor, QString *error = nullptr);
// Renames fields in the body, footer and header at any depth: tables tagged from, and marker
// items tagged from, from + "_[" or from + "_]". Answers how many items changed.
int ChangeFieldTag(TQelDocument &doc, const QString &from, const QString &to);

// --- Listings -----------------------------------------------------------------------------------

// Text fields alone: untagged tables are entered, table fields are not, and every table or
// control item ends an open field.
std::vector<TTextFieldInfo> ListTextField(const TQelDocument &doc, TRVRange range = 0);
// Tables at any depth; with onlyField the table fields alone.
QVector<QTextTable *> ListTableField(const TQelDocument &doc, TRVRange range, bool onlyField);
// Control fields at any depth, also inside table fields.
std::vector<TTextFieldInfo> ListControl(const TQelDocument &doc, TRVRange range = 0);
// Kind digit + name of every field in listing order.
QStringList ListFieldTag(const TQelDocument &doc, TRVRange range = 0);
// Names of the table fields among one item list's items.
QStringList GetTableFieldList(const TQelDocument &doc, const TItemList &list);
// Some text item of the three parts, at any depth, carries a tag.
bool HasTextField(const TQelDocument &doc);

// --- Rich values ------------------------------------------------------------------------------

// A field's content in the fragment format (doc_body.h): a text field's items between its
// markers, a table field's cell; a control's "1" or "0" as plain text.
QByteArray FieldData(const TQelDocument &doc, const TTextFieldInfo &field);
// Replaces a text or table field's content with a fragment, or with RTF read by our reader,
// keeping their styles; other bytes are written as ANSI text. One undo step. False when the
// field is gone or the bytes do not parse.
bool SetFieldData(TQelDocument &doc, const TTextFieldInfo &field, const QByteArray &data);
// The plain text of a value: a fragment's or RTF's text (paragraphs joined by CR LF), else
// the bytes as ANSI text.
QString PlainValue(const QByteArray &data);
// Every table field of an item list (depth first into untagged tables) gets an empty cell.
void ClearTableFieldText(TQelDocument &doc, const TItemList &list);

// --- Fixed width ----------------------------------------------------------------------------

// With isSet the fixed width from the opening marker's hint (HintFixedChars); otherwise the
// length of the field's text in bytes of the ANSI code page.
int FieldWidth(const TQelDocument &doc, const TTextFieldInfo &field, bool isSet, int space = 8);
// The opening marker's hint gets "FixedChars" = width (the current length when negative) and
// loses "MinWidth".
void SetFieldWidth(TQelDocument &doc, const TTextFieldInfo &field, int width);
// Brings a text field with a fixed width to it, as one undo step: pads with spaces before the
// closing marker in the last content item's format, or deletes characters before it (80 at
// most) and pads again. False when the field has no fixed width or is gone.
bool FitFieldWidth(TQelDocument &doc, const TTextFieldInfo &field);

// --- Fill progress and checks -------------------------------------------------------------------

// Percent of required fields that hold text, halves to even; 100 when none is required. Every
// kind but 3 starts required; required(field, flag) may change it. A required text or table
// field without any character is not filled.
int GetFieldProcess(const TQelDocument &doc, int &requireCount, int &fillCount,
                    const std::function<void(const TTextFieldInfo &, bool &)> &required = {});

// Checks one part's fields and styles in order: duplicate names (-1), text styles that are not
// Unicode (-3) or delete-protected outside markers (-2), the nesting of markers and table
// fields (-4), and marker styles on untagged items (-4). Answers 0 or the first failure with
// its message in error. With autoFix each failure is repaired and the check goes on; renamed
// fields take name + "_" + the clock's "hhnnsszzz", a millisecond apart.
int CheckDocFormat(TQelDocument &doc, TDocPartKind part, bool autoFix, QString *error = nullptr);
// Body, header, footer; the first failure.
int CheckDocFormat(TQelDocument &doc, bool autoFix, QString *error = nullptr);
