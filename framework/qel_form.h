#pragma once
// TQelForm: the base of every module window and of most client dialogs. It lives in a
// tab of the host's page control (SetTabSheet) or modally (qelShowModal). It carries
// the standard actions with form-scoped shortcuts, applies privileges and the shared
// style at creation, binds the data-loading events of its grids and edits so that all
// SQL runs through OpenSQL/ExecSQL/TransSQL (one retry after a deadlock), writes the
// operation log, shows hints and gathered input errors, keeps a zoom per form name and
// talks to the host through form messages.
//
// Call order: construct (the form's own controls and handlers are set up by the
// descendant's constructor), then Loaded() once, then initFm. A form shown without
// Loaded() runs it at its first show. Host objects come from GetAppPara(), GetDM() and
// GetQelParam(); none of them is owned. Main thread only.

#include "controls/skin/form_bar.h"
#include "core/session/qel_param.h"
#include "platform/vcl/string_list.h"

#include <QAction>
#include <QEvent>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QToolButton;
class TADOQuery;
class TDeTabSheet;
class TkivButtonedEdit;
class TkivComboEdit;
class TkivFormBar;
class TkivInputGrid;
class TkivTCPClient;
class TQelForm;
class TQelFormEx;

// A standard action: OnExecute is its handler (null: none). Triggering runs it with the
// action as sender.
class TQelAction : public QAction
{
    Q_OBJECT
public:
    TQelAction(const QString &name, const QString &caption, const QKeySequence &shortcut,
               QObject *parent);
    std::function<void(QObject *Sender)> OnExecute;
    // Runs the handler when there is one, the action is enabled and the session still grants
    // RequiredPrivilege (a refusal shows a red hint); answers whether it ran.
    bool Execute(QObject *Sender = nullptr);
    // The privilege the handler needs: the action's tag; without one, for an action that
    // changes data (Writes), the privilege of its form; 0 for none.
    qint64 RequiredPrivilege() const;
    bool Writes() const { return m_writes; }
    void setWrites(bool on) { m_writes = on; }
    // An action that stores what the form's grids hold (the form's act_Save and any other
    // save a form marks): before its handler runs the form's TypedNumbersStored is asked,
    // and a refusal keeps the handler from running.
    bool Saves() const { return m_saves; }
    void setSaves(bool on) { m_saves = on; }

private:
    bool m_writes = false;
    bool m_saves = false;
};

class TQelForm : public QWidget
{
    Q_OBJECT
public:
    // The private message the host posts after re-activating itself (WM_USER + 61).
    static constexpr QEvent::Type RefocusEventType = static_cast<QEvent::Type>(QEvent::User + 61);

    // tag: the window's privilege id (also readable as Tag()).
    explicit TQelForm(QWidget *parent = nullptr, qint64 tag = 0);
    ~TQelForm() override;

    // The creation steps (under the client's SQL sleep): style, data binding,
    // privileges, unused shortcuts cleared. Runs once.
    void Loaded();
    bool IsLoaded() const { return m_loaded; }

    qint64 Tag() const;
    void setTag(qint64 tag);

    // ---- fields (see the class comment) ----
    TkivFormBar *m_kivFormBar = nullptr;
    QPointer<TQelForm> m_ParentForm;
    QPointer<QWidget> m_FocusControl;
    QString FLastError;
    QPoint m_ControlHintRange;
    QString m_sFromName;
    QString m_sFromCaption;
    QString m_sCurrentKeyID;
    QString m_sFMErrorHint;
    qint32 m_iPrivilegeID = 0;
    bool m_isLock = false;
    bool m_isFormDestroy = false;
    qint32 m_iOpt = 1;
    QString m_sInitValues;
    QString m_sql;
    std::unique_ptr<TStringList> m_sqlList;
    QString m_sFileName;
    QPointer<TDeTabSheet> QelTabSheet;
    int m_ParentScaleSize = 0;
    int m_ScaleSize = 100;
    bool m_isOK = false;
    bool m_isNoErr = false;
    int qelTab = 0;
    std::function<int(QObject *Sender, TQelfmMess &ReMess)> onGetFormMess;
    // Asked before the form closes (its close action, the tab's close button, the host
    // shutting down); false keeps it open. Unset, the form closes.
    std::function<bool(TQelForm *Sender)> OnCloseQuery;
    TQelFormEx *QelFormEx1 = nullptr;

    TQelForm *qelParentForm() const { return m_ParentForm; }
    void setQelParentForm(TQelForm *f) { m_ParentForm = f; }
    QString qelCurrentKeyID() const { return m_sCurrentKeyID; }

    // ---- standard actions (children of the form) ----
    TQelAction *act_Close, *act_Add, *act_Modify, *act_Delete, *act_Disable, *act_Enable;
    TQelAction *act_Search, *act_Refresh, *act_Save, *ac_Up, *ac_Down, *ac_Reload, *ac_Select;
    TQelAction *ac_ShowCol, *ac_Export, *ac_First, *ac_Prev, *ac_Next, *ac_Last;
    TQelAction *act_Print, *act_PrintPreview, *act_PrintDesign, *ac_Verify;
    TQelAction *ac_drug, *ac_Edit, *ac_NewBill, *ac_Call, *ac_relative, *ac_Browse;
    TQelAction *ac_import, *ac_help, *ac_Expand, *ac_Collapse, *ac_sysFMSet, *ac_Log;
    TQelAction *act_PFormRefresh, *act_tsQelAction, *ac_AdvQuery, *ac_ReadCard, *act_Message;
    TQelAction *act_FormZoom_Orig, *act_FormZoom_In, *act_FormZoom_Out;
    QList<TQelAction *> Actions() const;

    // ---- virtual operations ----
    // Called right after creation with the open mode, value text and privilege id;
    // false refuses opening (the caller frees the window).
    virtual bool initFm(int iOpt, const QString &sValue, int iPrivilegeID);
    // A form message from the host or another window; the base answers 0.
    virtual int GetFmMess(QObject *Sender, TQelfmMess &ReMess);
    // Shows the form modally with its own caption bar, which takes room above the form's
    // controls whatever their layout; answers the modal result (ModalResult, or 2 when the
    // form closed without one). The host's main window is disabled meanwhile and enabled
    // again on every way out.
    virtual int qelShowModal(TWindowState wState);
    // The result of a modal showing: 1 OK, 2 cancel, 0 none yet. Setting a result other than
    // 0 while the form is shown modally closes it.
    int ModalResult() const { return m_modalResult; }
    void setModalResult(int result);
    // The form's own help file name (under the program folder; empty: the host's). At its
    // showing the form's properties "HelpFile" and "HelpKeyword" (its name) are set.
    QString HelpFile;
    // Caption + "【" + privilege id + "】": the request tag of every SQL call.
    virtual QString GetFromCaption() const;

    // ---- SQL ----
    bool OpenSQL(const QString &sql, TADOQuery *Query, bool SQLCache = false);
    bool ExecSQL(const QString &sql);
    // ASQLTimeOut 0 keeps the client's time-out.
    bool TransSQL(const TStringList &sqls, quint16 ASQLTimeOut = 0);
    // A procedure call answering status rows ("type", "err"): 0 ends with success, 2 asks
    // the user (No fails), others fail with the error shown. With sqlList the call is only
    // added to it.
    bool exeCommProc(const QString &sql, bool isAddOPterId, TStringList *sqlList = nullptr);
    // Writes one operation-log row; iPrivilegeID < 0 means the window's. With a server from
    // "1.0.24." it goes as a business-log message, else into sqlList or executed at once.
    void SetLogByDB(const QString &sLog, const QString &KeyID, TStringList *sqlList = nullptr,
                    int iPrivilegeID = -1);
    // The insert SetLogByDB sends (local time now).
    QString OptLogInsert(const QString &sLog, const QString &KeyID, int iPrivilegeID) const;
    // Queues a text message of type sMessType for the patient of sCode.
    void setShortMessage(const QString &sCode, const QString &sMessType);

    // ---- data binding ----
    // root: the form, or a part of it built after the form's creation.
    void InitDataControls(QObject *root = nullptr);
    bool DoQelOpenData(QObject *Sender, TADOQuery *Query);
    void DoQelOpenedData(QObject *Sender);
    void DoQelEditEnter(QObject *Sender, QWidget *Editor);
    void SetPrivilege();
    void ReScaleSize(QWidget *c);

    // ---- code lists ----
    bool LoadCodeDetail(TkivComboEdit *Ctrl, const QString &ClassID);
    bool LoadCodeDetail(TkivButtonedEdit *Ctrl, const QString &ClassID);
    bool LoadCacheData(TkivButtonedEdit *Ctrl, const QString &ACachName, const QString &AFilter);
    // Binds a lookup edit to the codes of a class ("6", "@sys_6") or to the template
    // "ParamSql_" + class; with isSearch the typed text filters name, pinyin and wb.
    void InitCodeLookupEdit(TkivButtonedEdit *Edit, const QString &ClassID, bool isSearch);
    // The combo's entries from the cached codes of the class (root entry first); false when
    // the cache or the class is missing.
    bool LoadComboCodeDetail(TkivComboEdit *Ctrl, const QString &ClassID);
    // Binds a lookup edit to the codes of one class of t_his_code_record (no cache, no
    // default); the class code enters the SQL as a quoted literal.
    void InitHisCodeLookupEdit(TkivButtonedEdit *Edit, const QString &ClassCode, bool isSearch);

    // ---- hints and errors ----
    // Whether every number cell of the form's grids (those of its frames and of forms placed
    // inside it included, not those of its dialogs) holds the number typed into it. When a
    // cell holds typed text that stands for no number, its page comes to the front, the cell
    // takes the focus with that text in its editor, its mark ("第【row】行【caption】的【text】
    // 不是数字") is shown as a red hint, and the answer is false: a save asks this before it
    // writes anything.
    bool TypedNumbersStored();
    void ShowHintMessage(const QString &text, bool isErr = false, int ms = 1500);
    void ShowFormErrors(const QString &text);
    void SetControlFocus(QWidget *control);
    void LoadControlHint(const QString &sFromName = QString(),
                         const QString &sFromCaption = QString());
    QString GetFormHint();
    void SetFormCaption(const QString &text);

    // ---- host messages ----
    void SetHisMainMess(int AMessType, qint64 APrivilegeID);
    void SetHisMainUnEnabled(int iEventMs);
    QObject *SendMainFormMess(qint64 APrivilegeID, int AMessType, const QString &AValue);
    int SetMainPCActivePage(const QString &ATabSheetName);
    void SetTabSheet(TDeTabSheet *ts, int ATag);
    void RefreshParentForm();
    void SetHisMainText(const QString &text, int number);
    TQelForm *OpenHisMainForm(qint64 APrivilegeID, bool activate);
    QToolButton *GetActionButton(QAction *action) const;
    bool IsFrontForm();

    // Hooks for the zoom dialog and the control-hint editor; unset, the framework's own
    // dialogs open.
    std::function<void(TQelForm *form)> OnOpenZoomDialog;
    std::function<void(TQelForm *form)> OnOpenHintEditor;

    // Published handlers.
    void act_CloseExecute(QObject *Sender);
    void ac_helpExecute(QObject *Sender);
    void ac_sysFMSetExecute(QObject *Sender);
    void act_FormZoom_OutExecute(QObject *Sender);
    void act_FormZoom_InExecute(QObject *Sender);
    void act_FormZoom_OrigExecute(QObject *Sender);
    void QelFormEx1QelShowWaitForm(bool isShow, int times, const QString &hint);
    void QelFormEx1PopupForm();

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    // Key preview: true when the key was consumed.
    virtual bool FormKeyDown(QKeyEvent *e);

private:
    friend class TQelFormKeyPreview;
    // The form's key preview, fed by a small application-wide filter of its own: a
    // descendant's eventFilter sees only the objects it watches itself, and never runs for
    // the application's events while its own members are still being constructed.
    bool previewKey(QObject *watched, QEvent *e);
    void createActions();
    void ClearUnusedShortCuts();
    void FormShow();
    void FormDestroy();
    bool tryShortcut(QKeyEvent *e);
    bool hasOpenDropDown(QWidget *receiver) const;
    bool closeDropDown(QWidget *receiver);
    bool runSql(const std::function<bool(TkivTCPClient *)> &send, bool hideRetryNotice);
    TkivTCPClient *tcpClient() const;
    void DoTabAction(QObject *Sender);

    bool m_loaded = false;
    bool m_zoomApplied = false;
    int m_modalResult = 0;
    bool m_showingModal = false;
    qint64 m_tag = 0;

    void createFormEx();

    // What the form asks of its companion: event locks, the Esc flag, zoom, hints,
    // action states and control infos.
    bool formExLocked() const;
    void formExSetEsc(bool on);
    void formExSetZoom(int percent);
    void formExShowHint(const QString &text);
    void formExSetActionEnabled(QAction *action, bool enabled);
    void formExSetControlInfo(QObject *c, const QString &hint, const QString &shortCut);
};
