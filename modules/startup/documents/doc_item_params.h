#pragma once
// Item parameters kept in item hints, and a few table operations of the editor.
//
// A hint is plain text or a JSON object: "kivHint" holds the plain hint text, "Richview" an
// object of the editor's own parameters ("_RecordTable"), other members are the host's. A
// hint counts as JSON exactly when it starts with "{" and ends with "}".

#include "modules/startup/documents/doc_model.h"

#include <QMap>
#include <QStringList>

bool IsJsonHint(const QString &hint);
// The hint text after a parameter change (pure; the item functions below apply it).
QString HintWithPara(const QString &hint, const QString &key, const QString &value, bool sysPara);
QString HintWithoutParas(const QString &hint, bool sysPara);
QString HintPara(const QString &hint, const QString &key, bool sysPara);
QString KivHint(const QString &hint);

// On items of a document.
QString ConvertHintParas(TQelDocument &doc, const TDocItem &item);
void SetHintPara(TQelDocument &doc, const TDocItem &item, const QString &key,
                 const QString &value, bool sysPara);
void ClearHintPara(TQelDocument &doc, const TDocItem &item, bool sysPara);

// Record tables carry "_RecordTable" = "1" among the editor's parameters of their hint.
bool QelSetRecordTable(TQelDocument &doc, QTextTable *table);
bool QelisRecordTable(const TQelDocument &doc, const QTextTable *table);
// -1 for a table without rows; otherwise the index of the row appended.
int QelAppendTableRow(TQelDocument &doc, QTextTable *table);
// One line per item of a part at any depth (a table before its cells' items), optionally
// only items with a tag: "Tag:..,StyleNo:..,ParaNo:..,TextStyle:..,Text:..,Hint:..".
void ListItemInfo(const TQelDocument &doc, TDocPartKind part, QStringList &lines,
                  bool onlyTagItem);
// The item kind's name of a style number ("rvsNormal", "rvsTable", ...).
QString ItemStyleName(int styleNo);
// A table of more than one row becomes a column of one-row tables in the order of its rows
// (cells keep their settings and content, the new ones without a top border). False, with
// no change, for one row.
bool QelSplitTableRow(TQelDocument &doc, QTextTable *table);
// Border width 1 or 0 for the table, and for its cells with cellBorder; false without table.
bool SetTableBorder(TQelDocument &doc, QTextTable *table, bool isBorder, bool cellBorder);
// The cell hint's "Diagonal" line (an empty value removes it).
void SetCellDiagonal(TQelDocument &doc, QTextTable *table, int row, int column,
                     const QString &diagonal);
// Deletes row; nothing when it is not a row of the table.
void QelDeleteTableRow(TQelDocument &doc, QTextTable *table, int row);
// The host parameter key of every field of the document: set from paras (by field name,
// empty when missing), or read into paras (empty values left out).
void SetHintParaList(TQelDocument &doc, const QString &key, const QMap<QString, QString> &paras);
QMap<QString, QString> GetHintParaList(const TQelDocument &doc, const QString &key);
