#pragma once
// TDM: the host data module, one per process. It owns the skin pack, the form style,
// the tool-bar image lists, the toast window and a query for short reads, and offers
// module windows the style, zoom, date-range, hint, field-reading and grid-dictionary
// helpers. The host creates it after the session; GetDM() answers it (null before).
// Main thread only.

#include "platform/vcl/color.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/widgets/image_list.h"

#include <QFont>
#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QImage;
class QWidget;
class TADOQuery;
class TAppPara;
class TDePageControl;
class TfHintForm;
class TkivDateRange;
class TkivInputGrid;
class TkivSkinData;
class TkivFormStyle;

class TDM : public QObject
{
public:
    explicit TDM(QObject *owner = nullptr);
    ~TDM() override;

    // ---- fields modules use ----
    TADOQuery *qry1 = nullptr;
    TkivFormStyle *kivFormStyle1 = nullptr; // the process's one form style
    TkivSkinData *kivSkinData1 = nullptr;
    TImageList ilToolBar32{32, 32};
    TImageList ilToolBarUn32{32, 32};
    TStringList FScaleSizeList; // form name=zoom of the session
    int m_iSGRowHeight = 0;     // grid row height, applied when 20 or more
    bool m_isLayout = false;    // the control-hint editor may be opened
    TfHintForm *m_fHintForm = nullptr;
    QPointer<TDePageControl> m_MainPageControl;
    bool FisAppActivate() const;

    // Binds the host context's hint seam to ShowHint.
    void BindAppPara(TAppPara *para);

    // ---- style ----
    void InitFormStyle(QWidget *form);
    void InitFrameStyle(QWidget *frame);
    void InitControlStyle(QObject *c);

    // ---- zoom ----
    // p is a percentage; relative to a base form's current zoom unless absolute. A
    // base form keeps only results from 90 to 300 (others change nothing at all).
    void ScaleForm(QWidget *form, int p, bool absolute);
    void ScaleFrame(QWidget *control, int p);
    void SaveScaleSize(const QString &formName, int p);

    // ---- date ranges ----
    void InitDateRange(TkivDateRange *range);
    void SetDateRangeByDatePri(TkivDateRange *range);
    // The seven presets of the flow parameter "79" (0 today .. 6 about a month).
    static void DateRangeChangeIndex(QObject *range, int index, TDateTime &from, TDateTime &to);
    static QStringList DatePresetTexts();
    // The day start (system parameter "1"); one day earlier (h-23, m-59, s-60) while
    // today's start is still ahead.
    void GetDayStartTime(int &h, int &m, int &s);

    // ---- hints, fields, pictures, dictionaries ----
    // An empty text hides the toast; otherwise shown only while the application is
    // active, in black or, with isErr 1, red.
    void ShowHint(const QString &text, quint8 isErr, int ms);
    // The field's text of ds (null: qry1); empty when missing.
    QString getFieldByName(const QString &name, TADOQuery *ds = nullptr) const;
    bool LoadPngFileByPicture(QImage &picture, const QString &name);
    bool LoadSGDict(TkivInputGrid *grid, const QString &text);
    bool LoadSGDictByApp(TkivInputGrid *grid, const QString &appName, int type);

    QString AppPath;      // with trailing separator
    QString MainHelpFile; // the host main window's help file, under the program folder

private:
    std::unique_ptr<TkivFormStyle> m_style;
};

// "select * from t_sys_DataDict where t_DisplayName=<quoted name> order by f_ShowOrder",
// or the name itself with flag.
QString GetDataDictSQL(const QString &name, bool flag);

// The process's data module (not owned; null until the host sets one).
TDM *GetDM();
void SetDM(TDM *dm);

// The 64-bit Tag every component carries (a Qt property; 0 when unset).
qint64 ComponentTag(const QObject *c);
void SetComponentTag(QObject *c, qint64 tag);

// A frame: a container whose components are its own; walks over a form reach them
// through the frame.
class TFrame : public QFrame
{
public:
    using QFrame::QFrame;
};

bool IsFrame(const QObject *c);

// Calls fn for every component of root: child objects, descending into containers but
// not into controls that own parts of their own (edits, grids), nor into other forms
// (top-level windows) and, unless intoFrames, not into frames.
void ForEachComponent(QObject *root, const std::function<void(QObject *)> &fn, bool intoFrames);
