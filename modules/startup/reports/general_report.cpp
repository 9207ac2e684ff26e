// TfReport: building the window, opening a report and applying an angle.
#include "modules/startup/reports/general_report.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/folder.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/status_bar.h"
#include "core/data/qel_data_set.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/form_messages.h"
#include "core/text/text_utils.h"
#include "framework/condition.h"
#include "framework/dm.h"
#include "framework/error_form.h"
#include "framework/form_ex.h"
#include "framework/frx_rep_ex.h"
#include "framework/pop_condition.h"
#include "framework/rp_preview.h"
#include "modules/startup/startup_table.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/timer.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qel::startup
{

// Static hook for editing related reports. While it is empty, open disables the "配置" item and
// EditRelations does nothing; when it returns true, the related menu is filled again from
// m_sRelatedSql.
std::function<bool(TfReport *form, qint64 privilegeID)> TfReport::RelationDialog;
// Static help hook. It gets the file m_sName + ".rp" resolved under the report layer's path and a
// caption. For example, a report named Sales passes "Sales.rp" and "【Sales】说明". ac_help is
// disabled while the hook is empty.
std::function<bool(TfReport *form, const QString &file, const QString &caption)>
    TfReport::HelpDialog;
// When set, this replaces the condition panel's own pop-up for buttoned edits. Otherwise the
// handler that was captured before the replacement in buildForm is called.
std::function<void(TfReport *, const TqelConditionInfo &, TQelCondition *, QString &, QString &)>
    TfReport::PopConditionDialog;

namespace
{
// Toolbar pictures of the table switch: grid view, report view.
constexpr int kGridViewPicture = 57;
// Indexes into the data module's ilToolBar32 list. setTableView gives the switch kGridViewPicture
// while the grid is shown and kReportViewPicture while the report is shown.
constexpr int kReportViewPicture = 106;

QString idText(qint64 id)
{
    return QString::number(id);
}

QIcon toolIcon(int index)
{
    TDM *dm = GetDM();
    // Without a data module, or with a null image at that index, the action gets an empty icon and
    // nothing fails.
    if (!dm)
        return QIcon();
    const QImage image = dm->ilToolBar32.Image(index);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// Keeps a window from repainting while it is rebuilt.
class TFrozen
{
public:
    // The earlier state is recorded so the destructor restores it rather than forcing updates on.
    // In nested freezes, only the outermost one turns repainting back on.
    explicit TFrozen(QWidget *w) : m_w(w), m_was(w->updatesEnabled()) { w->setUpdatesEnabled(false); }
    ~TFrozen()
    {
        if (m_w)
            m_w->setUpdatesEnabled(m_was);
    }
    TFrozen(const TFrozen &) = delete;
    TFrozen &operator=(const TFrozen &) = delete;

private:
    // A QPointer, so a widget destroyed during the rebuild is not touched by the destructor.
    QPointer<QWidget> m_w;
    bool m_was;
};
} // namespace

// The busy state: nested steps enter it once; leaving happens on every way out.
class TfReport::TBusy
{
public:
    // enterBusy counts nesting, so only the outermost TBusy shows the wait form and blocks the
    // host.
    explicit TBusy(TfReport *f) : m_f(f) { f->enterBusy(); }
    ~TBusy()
    {
        if (m_f)
            m_f->leaveBusy();
    }
    TBusy(const TBusy &) = delete;
    TBusy &operator=(const TBusy &) = delete;

private:
    // If the form is destroyed before the guard ends, the QPointer is null and leaveBusy is
    // skipped.
    QPointer<TfReport> m_f;
};

// The whole widget tree is made here. initFm only fills it, so no widget pointer is null once
// construction returns.
TfReport::TfReport(QWidget *parent) : TQelForm(parent)
{
    buildForm();
}

TfReport::~TfReport()
{
    // A preparation still running stops before the report objects go.
    if (TfrxReport *r = Report()) {
        // Terminated stops a preparation still in progress. The callbacks capture this, so they
        // are cleared before members are destroyed.
        r->Terminated = true;
        r->OnBeginDoc = nullptr;
        r->OnProgress = nullptr;
    }
    // Stopped so that progressTick cannot run against a form that is being destroyed.
    tmProgress->stop();
    frPreview->OnEndDoc = nullptr;
}

TfrxReport *TfReport::Report() const
{
    return frPreview->frxRep();
}

TqelFrxRepEx *TfReport::FrxRepEx() const
{
    return frPreview->FrxRepEx();
}

void TfReport::buildForm()
{
    setObjectName(QStringLiteral("fReport"));
    setWindowTitle(QStringLiteral("通用报表"));
    resize(1000, 680);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // ---- tool bar ----
    tbMain = new QToolBar(this);
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pmRelated = new QMenu(this);
    pmRelated->setObjectName(QStringLiteral("pmRelated"));
    // "配置" and the separator after it are the first two actions of pmRelated. FillRelatedMenu
    // keeps these two and rebuilds everything after them.
    miRelationSet = pmRelated->addAction(QStringLiteral("配置"));
    miRelationSet->setObjectName(QStringLiteral("miRelationSet"));
    connect(miRelationSet, &QAction::triggered, this, [this] { EditRelations(); });
    pmRelated->addSeparator();
    btnRelated = new QToolButton(tbMain);
    btnRelated->setObjectName(QStringLiteral("btnRelated"));
    btnRelated->setText(QStringLiteral("报表"));
    btnRelated->setMenu(pmRelated);
    btnRelated->setPopupMode(QToolButton::InstantPopup);
    tbMain->addWidget(btnRelated);

    act_Refresh->setText(QStringLiteral("查询"));
    // Every toolbar handler runs through guarded. An exception then ends as a red hint instead of
    // leaving the slot.
    act_Refresh->OnExecute = [this](QObject *) { guarded([this] { Query(); }); };
    tbMain->addAction(act_Refresh);
    ac_Export->setText(QStringLiteral("导出"));
    SetComponentTag(ac_Export, ExportPrivilege);
    ac_Export->OnExecute = [this](QObject *) { guarded([this] { Export(); }); };
    tbMain->addAction(ac_Export);
    // Hidden from the start. findGridSource shows it only when the current angle has a grid source
    // with a title.
    ac_Table = new TQelAction(QStringLiteral("ac_Table"), QStringLiteral("表格"), QKeySequence(),
                              this);
    ac_Table->setIcon(toolIcon(kReportViewPicture));
    ac_Table->OnExecute = [this](QObject *) { guarded([this] { SwitchTable(); }); };
    ac_Table->setVisible(false);
    tbMain->addAction(ac_Table);
    ac_Continuous = new TQelAction(QStringLiteral("ac_Continuous"), QStringLiteral("连续"),
                                   QKeySequence(), this);
    ac_Continuous->OnExecute = [this](QObject *) { guarded([this] { SwitchContinuous(); }); };
    tbMain->addAction(ac_Continuous);
    act_Print->setText(QStringLiteral("打印"));
    SetComponentTag(act_Print, PrintPrivilege);
    // Printing and designing share PrintRun but carry separate privileges through SetComponentTag,
    // so a user may print without being allowed to design.
    act_Print->OnExecute = [this](QObject *) { guarded([this] { PrintRun(qelfrx::ptPrint); }); };
    act_PrintDesign->setText(QStringLiteral("设计"));
    SetComponentTag(act_PrintDesign, DesignPrivilege);
    act_PrintDesign->OnExecute = [this](QObject *) {
        guarded([this] { PrintRun(qelfrx::ptDesign); });
    };
    btnPrint = new QToolButton(tbMain);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setDefaultAction(act_Print);
    auto *printMenu = new QMenu(btnPrint);
    printMenu->addAction(act_PrintDesign);
    btnPrint->setMenu(printMenu);
    // MenuButtonPopup: clicking the button prints, and the arrow opens the design entry.
    btnPrint->setPopupMode(QToolButton::MenuButtonPopup);
    tbMain->addWidget(btnPrint);
    ac_help->setText(QStringLiteral("帮助"));
    ac_help->OnExecute = [this](QObject *) {
        guarded([this] {
            if (!HelpDialog)
                return;
            const QString file = qel::path::ResolveUnder(FrxRepEx()->path(),
                                                         m_sName + QStringLiteral(".rp"));
            HelpDialog(this, file, QStringLiteral("【") + m_sName + QStringLiteral("】说明"));
        });
    };
    tbMain->addAction(ac_help);
    act_Close->setText(QStringLiteral("关闭"));
    tbMain->addAction(act_Close);
    layout->addWidget(tbMain);

    // ---- conditions ----
    fdCondition = new TkivFolder(this);
    fdCondition->setObjectName(QStringLiteral("fdCondition"));
    fdCondition->setQelFolderPosition(fpTop);
    fdCondition->setQelFolderWidth(10);
    fdCondition->setQelShowSplitter(false);
    // The data-scope locks disable single conditions: enabling the window must not undo them.
    fdCondition->setQelEnableLink(false);
    // The filter installed here is eventFilter below, which pins the folder's height after it
    // resizes.
    fdCondition->installEventFilter(this);
    layout->addWidget(fdCondition);
    qelCondition = new TQelCondition(this);
    qelCondition->setObjectName(QStringLiteral("qelCondition"));
    qelCondition->setQelParent(fdCondition);
    qelCondition->setQelOjWidth(170);
    qelCondition->setQelILeft(5);
    // Conditions start below the folder's strip, at the folder width plus 9 pixels. With the width
    // of 10 set above, that is 19.
    qelCondition->setQelITop(fdCondition->QelFolderWidth() + 9);
    // Reports run on "查询" only: a changed condition has nothing to wait for.
    qelCondition->setQelEventWaitMs(0);
    // Values requested while the condition XML loads come from conditionValue. Kind 1 reads an app
    // detail by name; the other kinds read the values saved before the last rebuild.
    qelCondition->OnGetQelConditionValue = [this](const QString &name, int kind, QString &value) {
        conditionValue(name, kind, value);
    };
    qelCondition->OnQelOpenData = [this](QObject *, TADOQuery *q) {
        return q && OpenSQL(q->SQL(), q);
    };
    qelCondition->OnGetConditionHint = [](const QString &appID, QString &title) {
        title = GetQelParam()->GetTitleByAppDetail(appID, QString(), 2);
        return QString();
    };
    qelCondition->OnQelShowHint = [this](const QString &text, bool isErr) {
        ShowHintMessage(text, isErr);
    };
    qelCondition->CreatePopCondition();
    // The default pop-up handler is captured before it is replaced, so the replacement can fall
    // back to it when PopConditionDialog is empty.
    const auto popup = qelCondition->OnGetQelButtonEditValue;
    qelCondition->OnGetQelButtonEditValue = [this, popup](const TqelConditionInfo &info,
                                                          QString &text, QString &value) {
        // The lock is keyed "PopCondition". A second request that arrives while one pop-up is
        // still being handled is skipped rather than opening another.
        TQelFormEx::TEventLock lock(QelFormEx1, qelCondition, QStringLiteral("PopCondition"));
        if (lock.Skipped())
            return;
        guarded([&] {
            if (PopConditionDialog)
                PopConditionDialog(this, info, qelCondition, text, value);
            else
                popup(info, text, value);
        });
    };
    TResSql &res = qelCondition->ResSql();
    // Sub-templates named in the condition SQL resolve through subTemplate. SQL errors are shown
    // through showSqlError, and the handler returns 0.
    res.OnGetXML = [this](TResSql *, const QString &name, const QString &arg, QString &result) {
        return subTemplate(name, arg, result);
    };
    res.OnShowError = [this](const QString &brief, const QString &detail) {
        showSqlError(brief, detail);
        return 0;
    };
    cbbAngle = new TkivComboEdit(fdCondition);
    cbbAngle->setObjectName(QStringLiteral("cbbAngle"));
    cbbAngle->setEditable(false);
    cbbAngle->setQelLabelPosition(lpLeft);
    cbbAngle->setQelCaption(QStringLiteral("报表角度："));
    cbbAngle->setQelLabelVisible(true);
    cbbAngle->OnQelOpenData = [this](QObject *, TADOQuery *q) {
        return q && OpenSQL(q->SQL(), q);
    };
    cbbAngle->hide();
    // m_angleLocked is set while open loads the angles and selects the first one, so those index
    // changes apply nothing. open calls ApplyAngle itself once loading is done.
    connect(cbbAngle, &QComboBox::currentIndexChanged, this, [this] {
        if (m_angleLocked)
            return;
        guarded([this] { ApplyAngle(); });
    });

    // ---- report, grid and explanation ----
    pnlView = new QStackedWidget(this);
    pnlView->setObjectName(QStringLiteral("pnlView"));
    frPreview = new TfrRpPreview(pnlView);
    frPreview->setObjectName(QStringLiteral("frPreview"));
    pnlView->addWidget(frPreview);
    // The preview's own export buttons are exports too: under the same right as the tool
    // bar's (the privilege walk hides them for users without it).
    SetComponentTag(frPreview->frxPreview1->ExportPdfAction(), ExportPrivilege);
    SetComponentTag(frPreview->frxPreview1->ExportXlsxAction(), ExportPrivilege);
    sgMain = new TkivInputGrid(pnlView);
    sgMain->setObjectName(QStringLiteral("sgMain"));
    sgMain->OnQelOpenData = [this](QObject *, TADOQuery *q) { return q && OpenSQL(q->SQL(), q); };
    pnlView->addWidget(sgMain);
    // The report view is shown first; only setTableView switches between the preview and the grid.
    pnlView->setCurrentWidget(frPreview);
    // The explanation document stands in front of the preview once the document loader can
    // show it; until then the box stays hidden.
    pnlExplain = new QWidget(frPreview);
    pnlExplain->setObjectName(QStringLiteral("pnlExplain"));
    pnlExplain->hide();
    layout->addWidget(pnlView, 1);
    lbProgress = new QLabel(this);
    lbProgress->setObjectName(QStringLiteral("lbProgress"));
    lbProgress->setStyleSheet(
        QStringLiteral("QLabel { background: #2f6fb5; color: white; padding: 3px; }"));
    lbProgress->hide();
    layout->addWidget(lbProgress);
    sbMain = new TkivStatusBar(this);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    sbMain->AddPanel(QString(), 420);
    sbMain->AddPanel(QString(), 560);
    layout->addWidget(sbMain);

    // The report layer gets this window as its parent widget.
    FrxRepEx()->ParentWidget = this;
    dsVariables = new TfrxUserDataSetComponent(this);
    dsVariables->setObjectName(QStringLiteral("dsVariables"));
    // Field names are matched case-insensitively, and the first match in m_variables wins. A field
    // that is not listed gives a null QVariant.
    dsVariables->DataSet.OnGetValue = [this](const TfrxUserDataSet &, const QString &field) {
        for (const auto &[name, value] : std::as_const(m_variables))
            if (name.compare(field, Qt::CaseInsensitive) == 0)
                return QVariant(value);
        return QVariant();
    };

    // ---- generation progress ----
    tmProgress = new TTimer(this);
    // ProgressMs is both the timer interval and the minimum gap OnProgress waits before firing a
    // tick directly.
    tmProgress->setInterval(ProgressMs);
    tmProgress->OnTimer = [this] { progressTick(); };
    // At the start of a document, the page count and the tick time are reset and the timer starts.
    // m_isGenerating is set here, and the wait-form override below reads it.
    Report()->OnBeginDoc = [this] {
        m_isGenerating = true;
        m_pages = 0;
        m_lastTickMs = TickCountMs();
        tmProgress->start();
    };
    // The layer prepares on this thread: a tick is due whenever a page ends late enough.
    Report()->OnProgress = [this](int pages) {
        m_pages = pages;
        // Preparation blocks this thread, so the timer cannot fire by itself. A tick is forced
        // when at least ProgressMs has passed since m_lastTickMs.
        if (TickCountMs() - m_lastTickMs >= ProgressMs)
            tmProgress->Fire();
    };
    frPreview->OnEndDoc = [this](QObject *) {
        tmProgress->stop();
        m_isGenerating = false;
        lbProgress->hide();
    };
    // No wait indication while pages are being made.
    const auto wait = QelFormEx1->OnQelShowWaitForm;
    // Wraps the earlier handler. While pages are being made, isShow is forced false first, and the
    // earlier handler still runs with that value.
    QelFormEx1->OnQelShowWaitForm = [this, wait](bool &isShow, int times, const QString &hint) {
        if (m_isGenerating)
            isShow = false;
        if (wait)
            wait(isShow, times, hint);
    };
}

bool TfReport::eventFilter(QObject *watched, QEvent *e)
{
    // The folder sizes itself when it folds or takes the panel's height.
    if (watched == fdCondition && e->type() == QEvent::Resize &&
        fdCondition->height() != fdCondition->maximumHeight())
        fdCondition->setFixedHeight(fdCondition->height());
    return TQelForm::eventFilter(watched, e);
}

void TfReport::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    // Date limits are applied again on every show, because ApplyAngle applies them only when the
    // window is already visible.
    limitDates();
}

void TfReport::guarded(const std::function<void()> &step)
{
    try {
        step();
    } catch (const std::exception &e) {
        // A std::exception shows its message, decoded from the local 8-bit encoding. Any other
        // exception shows a generic hint. Whatever the step did before throwing stays done.
        ShowHintMessage(QString::fromLocal8Bit(e.what()), true);
    } catch (...) {
        ShowHintMessage(QStringLiteral("操作出错，已中止"), true);
    }
}

void TfReport::enterBusy()
{
    // Only the step from 0 to 1 acts. Nested entries just count.
    if (m_busy++ > 0)
        return;
    QelFormEx1->ShowWaitForm(true, QString());
    ac_Export->setEnabled(false);
    // While the window is being opened the host has nothing to wait for.
    m_hostHeld = isVisible();
    if (m_hostHeld)
        SetHisMainUnEnabled(0);
}

void TfReport::leaveBusy()
{
    // Only the last leave undoes the busy state.
    if (--m_busy > 0)
        return;
    QelFormEx1->ShowWaitForm(false, QString());
    ac_Export->setEnabled(true);
    // Continuous is enabled again only outside table view. SetPrivilege then reapplies the rights,
    // which may disable actions once more.
    ac_Continuous->setEnabled(!m_isTableView);
    SetPrivilege();
    if (m_hostHeld)
        SetHisMainUnEnabled(10);
    m_hostHeld = false;
}

// ---- opening ----

bool TfReport::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    // initFm never throws: an exception inside open ends as a hint and a false result.
    bool ok = false;
    guarded([&] { ok = open(iOpt, sValue, iPrivilegeID); });
    return ok;
}

bool TfReport::open(int iOpt, const QString &sValue, int iPrivilegeID)
{
    m_id = iPrivilegeID;
    setTag(m_id);
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    TqelParam *session = GetQelParam();
    // The privilege must have a "pri_" + id record; for example, id 1203 looks up "pri_1203". Its
    // "N" field is the window name, and its "rf" field must be "1" for a general report.
    if (!session->findBasicParamByKey(QStringLiteral("pri_") + idText(m_id)))
        return false;
    m_sName = session->getBasicParam(QStringLiteral("N"));
    const QString kind = session->getBasicParam(QStringLiteral("rf")).trimmed();
    if (!m_sName.isEmpty())
        SetFormCaption(m_sName);
    if (kind != QLatin1String("1")) {
        ShowHintMessage(QStringLiteral("【") + idText(m_id) +
                            QStringLiteral("】不是通用报表,请重新设置"),
                        true);
        return false;
    }
    // The report reads the variables as the data set with this name, for example "G1203".
    dsVariables->DataSet.UserName = QStringLiteral("G") + idText(m_id);
    frPreview->SetQelForm(this, idText(m_id));
    qelCondition->m_SqlParamSeq = session->qelSqlParamSeq();
    miRelationSet->setEnabled(static_cast<bool>(RelationDialog));
    ac_help->setEnabled(static_cast<bool>(HelpDialog));
    // When the print privilege is not exactly 1, the preview's print button is removed.
    if (!PrintAllowed())
        frPreview->frxPreview1->RemovePrintButton();
    sbMain->setPanelText(1, session->getSqlAppDetailByID(QStringLiteral("Report_explain")));

    // Related reports.
    if (!session->setSqlAppCode(QStringLiteral("pmRelated"), QStringLiteral("fReport"), true))
        return false;
    TResSql *related = session->qelResSql();
    related->AddParam(QStringLiteral("userID"), session->m_opterID, qelStrQuoted);
    related->AddParam(QStringLiteral("PrivilegeID"), idText(m_id), qelStrQuoted);
    m_sRelatedSql = related->getsql();
    if (m_sRelatedSql.isEmpty() || !FillRelatedMenu())
        return false;

    // Angles.
    bool opened = false;
    {
        // The rollback restores m_angleLocked when the scope ends, even if OpenData throws.
        const QScopedValueRollback<bool> quiet(m_angleLocked, true);
        opened = cbbAngle->OpenData(AngleListSql(m_id), false);
    }
    if (!opened)
        return false;
    // With no angles the open fails. With one angle the combo stays hidden and the conditions
    // start at index 0. With several, the combo takes position 0 and the conditions start at index
    // 1.
    if (cbbAngle->count() == 0) {
        ShowHintMessage(QStringLiteral("没找到报表【") + idText(m_id) +
                            QStringLiteral("】,请联系管理员"),
                        true);
        return false;
    }
    if (cbbAngle->count() == 1) {
        cbbAngle->hide();
        qelCondition->setQeliStartOJIndex(0);
    } else {
        qelCondition->setQeliStartOJIndex(1);
        qelCondition->SetPosition(cbbAngle, 0, true);
        cbbAngle->show();
    }
    {
        const QScopedValueRollback<bool> quiet(m_angleLocked, true);
        cbbAngle->setCurrentIndex(0);
    }
    // Set true before ApplyAngle, which clears it on every failure, so open returns whether the
    // first angle was applied.
    m_isNoErr = true;
    ApplyAngle();
    return m_isNoErr;
}

bool TfReport::PrintAllowed() const
{
    return GetQelParam()->getPrivilege(PrintAllowedPrivilege) == 1;
}

bool TfReport::FillRelatedMenu()
{
    // Actions from index 2 on are removed and deleted, which keeps "配置" and the separator.
    const QList<QAction *> items = pmRelated->actions();
    for (int i = 2; i < items.size(); ++i) {
        pmRelated->removeAction(items[i]);
        delete items[i];
    }
    TADOQuery query;
    if (!OpenSQL(m_sRelatedSql, &query))
        return false;
    for (query.First(); !query.Eof(); query.Next()) {
        // A non-numeric "code" parses as 0. Each item sends kOpenTab with its code to the main
        // form.
        const qint64 code = query.FieldByName(QStringLiteral("code"))->AsString().toLongLong();
        QAction *item = pmRelated->addAction(query.FieldByName(QStringLiteral("name"))->AsString());
        item->setData(code);
        connect(item, &QAction::triggered, this, [this, code] {
            guarded([&] { SendMainFormMess(code, qel::fmmess::kOpenTab, QString()); });
        });
    }
    return true;
}

void TfReport::EditRelations()
{
    guarded([this] {
        if (RelationDialog && RelationDialog(this, m_id))
            FillRelatedMenu();
    });
}

// ---- angles ----

void TfReport::ApplyAngle()
{
    const QString record = cbbAngle->QelValue();
    const QString text = cbbAngle->currentText();
    TReportAngle angle;
    // An empty record or one ReadAngle rejects clears m_isNoErr, shows a hint, and keeps the
    // previous angle in m_angle.
    if (record.isEmpty() || !ReadAngle(record, angle)) {
        m_isNoErr = false;
        ShowHintMessage(QStringLiteral("没找到报表配置参数【T_Sys_App_Master，") + text +
                            QStringLiteral("  ") + idText(m_id) +
                            QStringLiteral("】,请联系管理员"),
                        true);
        return;
    }
    m_angle = angle;
    sbMain->setPanelText(0, angle.hint);
    const QString xml = GetQelParam()->getSqlAppDetailByID(angle.condition);
    if (xml.isEmpty()) {
        m_isNoErr = false;
        ShowHintMessage(QStringLiteral("没找到报表条件区参数【") + text + QStringLiteral("  ") +
                            idText(m_id) + QStringLiteral("】,请联系管理员"),
                        true);
        return;
    }
    // The busy and frozen guards are destroyed in reverse order at every return below, so
    // repainting resumes before the busy state is left.
    TBusy busy(this);
    TFrozen frozen(this);
    // Must come before SetXML. conditionValue and defaultDates read the old panel's values while
    // the new panel loads.
    saveConditions();
    if (!qelCondition->SetXML(xml)) {
        m_isNoErr = false;
        ShowHintMessage(qelCondition->GetErrMessage(), true);
        return;
    }
    defaultDates();
    scopeLocks();
    findGridSource();
    // The folder's size is the condition height plus the strip width. A folded folder keeps its
    // current height instead.
    fdCondition->setQelFolderSize(qelCondition->QelHeight() + fdCondition->QelFolderWidth());
    fdCondition->setFixedHeight(fdCondition->QelFoldered() ? fdCondition->height()
                                                           : fdCondition->QelFolderSize());
    if (TDM *dm = GetDM())
        for (QWidget *w : fdCondition->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            dm->InitControlStyle(w);
    if (isVisible())
        limitDates();
}

void TfReport::saveConditions()
{
    m_saved.clear();
    for (const TqelConditionInfo &c : qelCondition->QelCondSeq())
        m_saved.append({c.name, qelCondition->getCompValue(c, false),
                        qelCondition->getCompValue(c, true)});
    TkivDateRange *range = qelCondition->DateRange();
    // A range index below 0 means no preset was chosen, so the dates were entered by hand.
    m_savedCustomDates = range && range->currentIndex() < 0;
}

void TfReport::conditionValue(const QString &name, int kind, QString &value) const
{
    if (kind == 1) {
        value = GetQelParam()->getSqlAppDetailByID(name);
        return;
    }
    // The search runs from the end, so with duplicate names the later condition wins. Names match
    // case-insensitively, and no match leaves value as it was.
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
        if (it->name.compare(name, Qt::CaseInsensitive) == 0) {
            value = kind == 2 ? it->text : it->value;
            return;
        }
    }
}

QString TfReport::savedValue(const QString &name) const
{
    QString v;
    conditionValue(name, 0, v);
    return v;
}

void TfReport::defaultDates()
{
    if (!qelCondition->DateRange())
        return;
    // Only the first XML load applies the system default. Later loads carry over dates entered by
    // hand, and only when the saved sdate is not empty.
    if (qelCondition->iLoadXMLTimes() != 1) {
        // A panel built again takes the preset of the previous one; chosen dates stay too.
        if (m_savedCustomDates && !savedValue(QStringLiteral("sdate")).isEmpty())
            qelCondition->SetDateTimeEdit(savedValue(QStringLiteral("sdate")),
                                          savedValue(QStringLiteral("edate")));
        return;
    }
    TkivDateRange *range = qelCondition->DateRange();
    // Mode "1" means today from 00:00:00 to 23:59:59. Any other mode selects preset 0. Mode "0"
    // stops there; other modes then restore the dates written by storeDates.
    const QString mode = GetQelParam()->getSysParam(qel::params::kSysReportDates).trimmed();
    if (mode == QLatin1String("1")) {
        const QString today = DateTimeToStrEx(Now(), true);
        qelCondition->SetDateTimeEdit(today + QStringLiteral(" 00:00:00"),
                                      today + QStringLiteral(" 23:59:59"));
        return;
    }
    range->ChangeIndex(0, false);
    if (mode == QLatin1String("0"))
        return;
    TAppPara *para = GetAppPara();
    const QString from = para ? para->m_ParamMap.getValue(QStringLiteral("fReport_sDate")) : QString();
    if (!from.isEmpty())
        qelCondition->SetDateTimeEdit(from,
                                      para->m_ParamMap.getValue(QStringLiteral("fReport_eDate")));
}

void TfReport::limitDates()
{
    TkivDateRange *range = qelCondition->DateRange();
    TqelParam *session = GetQelParam();
    // Limits apply only when the flow parameter is 1 and the user lacks m_datePri.
    if (!range || session->GetFlowParam(qel::params::kFlowReportDateLimits, 0) != 1 ||
        session->m_datePri)
        return;
    if (TDM *dm = GetDM())
        dm->SetDateRangeByDatePri(range);
}

void TfReport::storeDates()
{
    TkivDateRange *range = qelCondition->DateRange();
    TAppPara *para = GetAppPara();
    if (!range || !para || !range->QelFromDateEdit() || !range->QelToDateEdit())
        return;
    // These two values are what defaultDates restores on a later first load when the date mode is
    // neither "0" nor "1".
    para->m_ParamMap.setValue(QStringLiteral("fReport_sDate"),
                              DateTimeToStrEx(range->QelFromDateEdit()->DateTime()));
    para->m_ParamMap.setValue(QStringLiteral("fReport_eDate"),
                              DateTimeToStrEx(range->QelToDateEdit()->DateTime()));
}

void TfReport::scopeLocks()
{
    TqelParam *session = GetQelParam();
    // A scope outside 0..2 counts as 0. Departments are locked unless the scope is 1, and
    // operators only at scope 0. For example, scope 2 locks the department but leaves the operator
    // free.
    int scope = session->m_reportPri.trimmed().toInt();
    if (scope < 0 || scope > 2)
        scope = 0;
    for (const TqelConditionInfo &c : qelCondition->QelCondSeq()) {
        auto *edit = qobject_cast<TkivButtonedEdit *>(c.cm);
        QString kind = c.Privilege.trimmed().toLower();
        // Only buttoned edits that carry a privilege kind can be locked.
        if (!edit || kind.isEmpty())
            continue;
        auto lockTo = [edit](const QString &value, const QString &text) {
            edit->InitValue(value, text);
            edit->setEnabled(false);
        };
        // Without the cashier right, a "收银" condition is locked to the current operator. With it,
        // the condition follows the operator rule below.
        if (kind == QStringLiteral("收银")) {
            if (!session->m_cashiPri) {
                lockTo(session->m_opterID, session->m_opterName);
                continue;
            }
            kind = QStringLiteral("opter");
        }
        if (kind == QLatin1String("dept") && scope != 1)
            lockTo(session->m_deptID, session->m_deptName);
        else if (kind == QLatin1String("opter") && scope == 0)
            lockTo(session->m_opterID, session->m_opterName);
    }
}

void TfReport::findGridSource()
{
    // Each angle starts in report view with the table switch hidden, and it shows the switch only
    // when a grid source and a title are both found.
    setTableView(false);
    ac_Table->setVisible(false);
    m_sGridSourceID.clear();
    if (m_angle.detailIDList.trimmed().isEmpty())
        return;
    TqelParam *session = GetQelParam();
    m_sGridSourceID = qel::startup::GridSourceID(*session->appDetailDs(), m_angle.detailIDList);
    if (m_sGridSourceID.isEmpty())
        return;
    const QString title = session->GetTitleByAppDetail(m_sGridSourceID, QString(), 2);
    if (title.isEmpty())
        return;
    // A hidden action reads as disabled, and the privilege walk may have kept it so.
    ac_Table->setVisible(true);
    ac_Table->setEnabled(true);
    if (TDM *dm = GetDM())
        dm->LoadSGDict(sgMain, title);
    sgMain->ClearGrid(2);
}

void TfReport::setTableView(bool on)
{
    m_isTableView = on;
    pnlView->setCurrentWidget(on ? static_cast<QWidget *>(sgMain) : frPreview);
    act_Print->setEnabled(!on);
    // Continuous is enabled only in report view and outside a busy step; leaveBusy applies the
    // same rule.
    ac_Continuous->setEnabled(!on && m_busy == 0);
    ac_Table->setText(on ? QStringLiteral("报表") : QStringLiteral("表格"));
    ac_Table->setIcon(toolIcon(on ? kGridViewPicture : kReportViewPicture));
    // Returning to report view re-enabled printing without checking the right, so the privileges
    // are applied again.
    if (!on)
        SetPrivilege();
}

// ---- the window table ----

void RegisterReportWindows()
{
    // Registered under "TfReport"; each request makes a new window without a parent.
    module::SetWindow(QStringLiteral("TfReport"), [] { return new TfReport; });
}

} // namespace qel::startup
