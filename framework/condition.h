#pragma once
// TQelCondition: the condition panel of report and query windows. The window describes its
// search conditions as XML; the panel builds the entry controls for them on QelParent (edits,
// number edits, date pickers, drop-down lists, pop-up pickers with a grid or a tree, a date
// range preset box, fixed values), fills lists through the window's events, tells the window
// (debounced) when a condition changes, checks required conditions and turns the values into
// the parameter sequence of the window's SQL templates.
//
// Condition XML: any root; each child element "condition" describes one condition by the
// attributes name, caption, type, displayField, ResultField, appID, appDictName, hint,
// RootName, RootID, ShowField, Privilege, IsNotNULL ("1": required) and Format. The whole text
// is lower-cased before parsing.
//
// Values enter the parameter sequence as typed text (quoted when the SQL is built); only the
// multiple-choice lists the picker composes (quoted items, quotes doubled) go in as ready
// lists.
//
// Lists come from onGetQELDB (a cursor the window owns and gets back through OnReleaseQelDB)
// or, without it, from the SQL of the appID's template opened through OnQelOpenData.

#include "controls/grids/edits/input_para.h"
#include "core/sql/qel_xml.h"
#include "core/sql/res_sql.h"
#include "core/system/event_ex.h"
#include "platform/vcl/color.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QWidget;
class TkivButtonedEdit;
class TkivDateRange;
class TQelDB;
class TStringList;
class TTimer;
class TfQelPopCondition;

enum TqelConditionType {
    qelCondFixed,
    qelCondEdit,
    qelCondDateTime,
    qelCondCbb,
    qelCondSGRadio,
    qelCondSGCheckBox,
    qelCondTVRadio,
    qelCondTVCheckBox,
    qelDateRange,
    qelFloatEdit
};

// Ordinal of an XML type name (any case); unknown names give qelCondEdit.
TqelConditionType GetConditionType(const QString &sName);
// XML or Chinese name; an ordinal out of range gives qelCondEdit's.
QString GetTypeName(int rType, bool isCN);

struct TqelConditionInfo {
    QString caption;
    QString name;
    TqelConditionType qelType = qelCondEdit;
    QString displayField;
    QString ResultField;
    QString appID;
    QString appDictName;
    QString RootName;
    QString RootID;
    QString ShowField;
    QString Privilege;
    QString Format;
    QString Hint;
    bool IsNotNULL = false;
    QPointer<QWidget> cm; // the created control, null for fixed values
    int index = -1;       // its slot
};
using TqelConditionSeq = QList<TqelConditionInfo>;

class TQelCondition : public QObject
{
    Q_OBJECT
public:
    // Screens narrower than this get three columns instead of four.
    static constexpr int NarrowScreenWidth = 1010;
    static constexpr int MaxChoices = 100;

    // clock: time source of the refresh debounce (tests); empty members use the system's.
    explicit TQelCondition(QObject *owner = nullptr, TQelEventClock clock = {});
    ~TQelCondition() override;

    // Width of the screen the panel lays out for; tests replace it (empty restores).
    static void SetScreenWidthSource(std::function<int()> source);
    static int ScreenWidth();

    // ---- building ----
    // False for an empty text or bad XML (GetErrMessage then holds the parser's text); True
    // at once when the text is the one already loaded.
    bool SetXML(const QString &sXML);
    QString GetErrMessage() const { return m_sErrMessage; }
    QString XML() const { return m_sXML; }
    void SetPosition(QWidget *oj, int index, bool isWidth);
    QPoint GetPosition(int index) const;
    int QelHeight() const;

    // ---- values ----
    QString GetValue(const QString &AName, const QString &sDef, bool isShowValue) const;
    bool SetValue(const QString &AName, const QString &AText, const QString &AValue);
    bool SetValue(const TQelCondition *cod);
    QString getCompValue(const TqelConditionInfo &condInfo, bool isShowValue) const;
    TqelDataSeq getConditionSeq(bool &AIsOK, bool checkNull);
    bool GetConditionList(TStringList &strList, bool checkNull);
    TqelDataSeq getShowConditionSeq() const;
    bool SetResSqlParamSeq();
    QString getSqlByAppID(const QString &appID);
    void SetDateTimeEdit(const QString &sDate, const QString &eDate);
    // The condition of a control (nullptr when none).
    const TqelConditionInfo *FindCondition(const QWidget *cm) const;
    const TqelConditionInfo *FindCondition(const QString &name) const;

    // ---- lists ----
    TQelDB *GetQelDB(const QString &AppDID, int Atype);
    void ReleaseQelDB(TQelDB *ADB);

    // ---- picker ----
    // Creates the picker window once and makes it the answer to every pop-up button.
    void CreatePopCondition();
    TfQelPopCondition *PopCondition() const { return m_popCondition; }
    // The picker's search text, appended to the sequence as "Condition".
    QString FCondition;

    // ---- properties ----
    TColor Color() const { return m_color; }
    void setColor(TColor c) { m_color = c; }
    QWidget *QelParent() const { return m_parent; }
    void setQelParent(QWidget *p) { m_parent = p; }
    int iLoadXMLTimes() const { return m_iLoadXMLTimes; }
    int QelILeft() const { return m_iLeft; }
    void setQelILeft(int v) { m_iLeft = v; }
    int QelITop() const { return m_iTop; }
    void setQelITop(int v) { m_iTop = v; }
    int QelIBottom() const { return m_iBottom; }
    void setQelIBottom(int v) { m_iBottom = v; }
    int QelIColCount() const { return m_iColCount; }
    void setQelIColCount(int v) { m_iColCount = v > 0 ? v : 1; }
    int QelOjWidth() const { return m_iOjWidth; }
    void setQelOjWidth(int v) { m_iOjWidth = v; }
    int QelOjHeight() const { return m_iOjHeight; }
    void setQelOjHeight(int v) { m_iOjHeight = v; }
    int QellbWidth() const { return m_ilbWidth; }
    void setQellbWidth(int v) { m_ilbWidth = v; }
    int QelEventWaitMs() const;
    void setQelEventWaitMs(int ms);
    int QeliStartOJIndex() const { return m_iStartOJIndex; }
    void setQeliStartOJIndex(int v) { m_iStartOJIndex = v; }
    int QeliEndOJCount() const { return m_iEndOjCount; }
    void setQeliEndOJCount(int v) { m_iEndOjCount = v; }
    const TqelConditionSeq &QelCondSeq() const { return m_qelConditionSeq; }
    QString QelsErr() const { return m_sErr; }
    TkivDateRange *DateRange() const { return m_drDate; }
    TTimer *RefreshTimer() const { return m_timer; }
    TQelEventEx &QelEventEx() { return *m_eventEx; }
    bool isLocked() const { return m_isLock; }
    TResSql &ResSql() { return m_ResSql; }

    // Fixed parameters every sequence starts with (usually the session's).
    TqelDataSeq m_SqlParamSeq;

    // ---- events ----
    // Kind 0: initial value of the condition; 1: SQL template of an appID; 2: initial display
    // text of a pop-up condition.
    std::function<void(const QString &name, int iType, QString &sValue)> OnGetQelConditionValue;
    std::function<void(const TqelConditionInfo &condInfo, QString &Text, QString &Value)>
        OnGetQelButtonEditValue;
    TQelGetData OnQelOpenData;
    // Kind 1: list rows of an appID; 2: dictionary rows of a grid. The window keeps the cursor.
    std::function<TQelDB *(QObject *Sender, const QString &AppDID, int Atype)> onGetQELDB;
    std::function<void(QObject *Sender, TQelDB *ADB)> OnReleaseQelDB;
    TQelNotify onRefreshData;
    std::function<void(const QString &sHint, bool isErr)> OnQelShowHint;
    std::function<QString(const QString &Appid, QString &ASGTitle)> OnGetConditionHint;

    // Refresh request of a changed condition: debounced, nothing while locked.
    void RequestRefresh();

private:
    class LockScope;
    void freeControls();
    void addCondition(const TqelConditionInfo &info);
    void buildControls();
    QWidget *createControl(TqelConditionInfo &c, int slot);
    void fillList(TqelConditionInfo &c);
    QString initialValue(const QString &name, int kind) const;
    int usedSlots() const;
    void buttonClick(TkivButtonedEdit *edit, QString &text, QString &value);

    TColor m_color;
    QPointer<TkivDateRange> m_drDate;
    int m_iColCount = 4;
    int m_iLoadXMLTimes = 0;
    int m_iOjWidth = 165;
    int m_iOjHeight = 34;
    int m_ilbWidth = 80;
    int m_iStartOJIndex = 0;
    int m_iEndOjCount = 0;
    bool m_isLock = false;
    TTimer *m_timer = nullptr;
    QString m_sXML;
    QString m_sErr;
    QPointer<TfQelPopCondition> m_popCondition;
    int m_iLeft = 10;
    int m_iTop = 10;
    int m_iBottom = 10;
    TqelConditionSeq m_qelConditionSeq;
    TQelXml m_qelXMl;
    TResSql m_ResSql;
    QPointer<QWidget> m_parent;
    std::unique_ptr<TQelEventEx> m_eventEx;
    QString m_sErrMessage;
    QList<QPointer<QWidget>> m_labels; // captions of pop-up edits, freed with the controls
};
