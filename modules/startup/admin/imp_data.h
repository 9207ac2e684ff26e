#pragma once
// TQelImpData: the import engine beside an input grid. It reads one worksheet of a workbook
// into the grid (columns matched to the grid's dictionary fields by display name), then works
// through an import rule text: an XML document naming the target table and worksheet, the key
// and id fills, the checks and the SQL of dictionary values, sub-tables and a last statement.
//
// The engine runs no SQL itself: every query goes out through OnQelOpenData, and statements
// it builds are handed back in a string list. Checks mark offending cells in error, write a
// log line into the rich edit and stop once the error budget (iMaxErrCount) is spent.
//
// Rule text: lower-cased whole before parsing, "\<" and "\>" stand for "<" and ">". Children
// of the root, found by name: main (type, table, sheetname, dictname, keyidfname), title,
// setkeyid, checkempty, checkrepeat, insertvalue, subtable, saveafter. Children of a
// container are taken by position: GetNodeCount collects them in one pass and the index
// accessors read that list, so a container of n children costs n steps, not n squared.
// Budget: a rule at MaxRuleChars (about 250,000 children) parses and walks in about a
// second and within 200 MB.
//
// SQL placeholders of the templates: "#name#" is the value quoted for SQL; "$name$" takes a
// value only when it is a plain number (anything else marks the row "【值】不能用作$参数" and
// builds no statement for it). Templates are filled in one pass, so a marker inside a value
// is data.
//
// Call order: ResolveXml, LoadXLS, initErrTimes, SetXMLToSGParamByID, CheckValueToDict,
// CheckXMLEmpty, CheckXMLRepeat, getInsertXMLValue, per row getInsertSubTable,
// GetXMLSaveAfterBySql. The grid and the rich edit are not owned. Main thread only.

#include "platform/vcl/string_list.h"

#include <QDomElement>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TADOQuery;
class TkivInputGrid;
class TkivRichEdit;
class TQelXml;
class TWorksheet;

namespace qel::startup
{

class TQelImpData : public QObject
{
public:
    using TOpenData = std::function<bool(QObject *Sender, TADOQuery *DataSet)>;
    using TOnQelCheckHint = std::function<void(const QString &sHint, const QString &sHintType)>;
    // (title, default extension, filter) -> chosen file, empty when cancelled.
    using TFileDialog =
        std::function<QString(const QString &, const QString &, const QString &)>;

    // Rule texts come from the database; longer ones are refused before parsing.
    static constexpr qsizetype MaxRuleChars = 1 << 20;
    static constexpr int HintIntervalMs = 100;

    explicit TQelImpData(QObject *owner = nullptr);
    ~TQelImpData() override;

    TkivInputGrid *qelSG() const;
    void setQelSG(TkivInputGrid *g);
    TkivRichEdit *qelRichEditHint() const;
    void setQelRichEditHint(TkivRichEdit *e);

    qint64 qelKeyId = 0;
    QString sTableName, sSheetName, sDictName, skeyIDFName, sType;
    QString sErrHint;
    int iMaxErrCount = 100;
    TOpenData OnQelOpenData;
    TOnQelCheckHint OnQelCheckHint;
    // The file-open dialog; tests replace it (empty: the system's dialog).
    static TFileDialog OpenFileDialog;

    QString GetOpenDialogFile(const QString &sTitle, const QString &sDefaultExt,
                              const QString &sFilter);
    // Reads the worksheet (sheet name empty: the rule's) into the grid; false with sErrHint.
    bool LoadXLS(const QString &sFileName, const QString &sSheetName = QString());
    // Fills the grid from a worksheet: first row column names, then the records.
    void LoadSheet(const TWorksheet &sheet);

    bool ResolveXml(const QString &sXml);
    bool SetMainParam();
    int GetNodeCount(const QString &NodeName);
    QString GetNodeValue(const QString &NodeName);
    QString GetXMLAttrValue(int index, const QString &sName) const;
    QString GetXMLValue(int index) const;
    QString GetXMLSaveAfterBySql();
    bool HasNode(const QString &NodeName);

    void initErrTimes()
    {
        m_errCount = 0;
        m_refused = 0;
        m_refusedLines.clear();
    }
    bool IsErrContinue();
    int ErrTimes() const { return m_errCount; }

    bool SetXMLToSGParamByID();
    bool CheckValueToDict();
    bool CheckXMLEmpty();
    bool CheckXMLRepeat();

    int CheckEmpty(const QString &sSGFNameList, const QString &SGErrFNameList,
                   const QString &errHit);
    int CheckRepeat(const QString &sSGFNameList, const QString &SGErrFNameList,
                    const QString &errHit);
    int LoadRepeatValueList(const QString &sFileNameList, TADOQuery *qry, bool isClear);
    int LoadParamData(const QString &sFileNameList, const QString &sIDFileName, bool isClear,
                      TADOQuery *qry);
    int SetSGParamByID(const QString &sSGFNameList, const QString &sSGFNameByID);
    void SetSGParamByKeyID(const QString &sSGFNameByID, qint64 KeyID);

    int getInsertXMLValue(TStringList &sqlList);
    int getInsertValue(TStringList &sqlList, const QString &SGFNameList, const QString &sql,
                       const QString &errHit, const QString &SGFNameByID);
    int getInsertSubTable(TStringList &sqlList, int ARow);
    // Rows refused since the last initErrTimes because a "$name$" value was no number.
    int RefusedRows() const { return m_refused; }
    // Their log lines, for a caller whose log was elsewhere meanwhile.
    const QStringList &RefusedLines() const { return m_refusedLines; }

    // Marks a row in error: its error columns with the text, a log line, a hint, the line
    // number cell.
    void SetSGError(int ARow, const QList<int> &cols, const QString &text);
    void Hint(const QString &sHint, const QString &sHintType = QString());
    // Whether a hint now would be delivered (callers skip composing one that would not).
    bool HintDue() const;
    void Log(const QString &sName, const QString &sValue);

    // A value may stand for "$name$" in SQL: a plain decimal number.
    static bool IsPlainNumber(const QString &value);
    // Fills "$name$" and "#name#" of a template in one pass; names ignore case. A "$" value
    // that is no plain number fails (false, *refused = its value).
    static bool FillTemplate(const QString &tmpl, const QHash<QString, QString> &values,
                             bool wrapQuoted, QString &out, QString *refused = nullptr);

private:
    QStringList knownFields(const QString &list) const;
    QList<int> errorCols(const QString &errList, const QString &list) const;
    QString joinedKey(int row, const QStringList &fields) const;
    // Whether row's joinedKey would be non-empty, answered without building it.
    bool anyValue(int row, const QStringList &fields) const;
    bool runQuery(const QString &sql);
    bool needOpenData();
    // Adds the statement unless the list holds it already; answers whether it was added.
    bool addUnique(TStringList &sqlList, const QString &sql);
    void refuseRow(int row, const QStringList &fields, const QString &value);

    QPointer<TkivInputGrid> m_sg;
    QPointer<TkivRichEdit> m_log;
    std::unique_ptr<TQelXml> m_xml;
    QDomElement m_root;
    QDomElement m_subTable;              // the rules' "subtable" container, read per row
    QDomElement m_selected;              // the container GetNodeCount chose
    QString m_selectedName;              // its name, lower-cased
    std::vector<QDomElement> m_children; // its child elements, in order
    std::unique_ptr<TADOQuery> m_qry;
    QHash<QString, QString> m_idMap;
    // Known values of the repeat check: first position of each value plus one (0 marks a
    // key just entered), and how many.
    QHash<QString, int> m_valueFirst;
    int m_valueCount = 0;
    // Statements of the list seen so far (a list holds thousands: no linear searches).
    QSet<QString> m_listed;
    const TStringList *m_listedOf = nullptr;
    int m_listedCount = 0;
    int m_errCount = 0;
    int m_refused = 0;
    QStringList m_refusedLines;
    qint64 m_lastHintMs = 0;
    bool m_hinted = false;
};

} // namespace qel::startup
