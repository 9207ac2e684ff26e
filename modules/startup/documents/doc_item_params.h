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
// SetTableBorder on every table at any depth of each part, in the order given.
void SetAllTableBorder(TQelDocument &doc, const QVector<TDocPartKind> &parts, bool isBorder,
                       bool cellBorder);
// The tables of a part that begin inside [from, to), with every table nested in them, in
// listing order.
QVector<QTextTable *> TablesBeginningIn(const TQelDocument &doc, TDocPartKind part, int from,
                                        int to);
// Every row (lockHeight) or every column of each table locked at size: a "LockHeight" or
// "LockWidth" line in each cell's hint. One undo step per part.
void LockTablesAt(TQelDocument &doc, const QVector<QTextTable *> &tables, bool lockHeight,
                  int size);
// Row and column sizing off (isLock) or on again for every table of the item list, at any
// depth.
void LockTableSize(TQelDocument &doc, const TItemList &list, bool isLock);
// Every item of a part at any depth (a table before its cells' items).
QVector<TDocItem> ListItemList(const TQelDocument &doc, TDocPartKind part);
// The cell hint's "Diagonal" line (an empty value removes it).
void SetCellDiagonal(TQelDocument &doc, QTextTable *table, int row, int column,
                     const QString &diagonal);
// Deletes row; nothing when it is not a row of the table.
void QelDeleteTableRow(TQelDocument &doc, QTextTable *table, int row);
// Deletes count rows from first; nothing when they are not all rows of the table, or are
// every row of it (a table keeps at least one row).
bool QelDeleteTableRows(TQelDocument &doc, QTextTable *table, int first, int count);
// The host parameter key of every field of the document: set from paras (by field name,
// empty when missing), or read into paras (empty values left out).
void SetHintParaList(TQelDocument &doc, const QString &key, const QMap<QString, QString> &paras);
QMap<QString, QString> GetHintParaList(const TQelDocument &doc, const QString &key);
