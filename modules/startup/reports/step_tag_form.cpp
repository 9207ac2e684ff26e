// TfStepReportTagForm and its five kinds.
#include "modules/startup/reports/step_tag_form.h"

#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/folder.h"
#include "core/session/app_para.h"
#include "core/session/form_messages.h"
#include "core/session/qel_param.h"
#include "framework/condition.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/frx_rep_ex.h"
#include "framework/rp_preview.h"
#include "modules/startup/reports/step_widgets.h"
#include "platform/ado/ado_query.h"
#include "platform/report/widgets/report_preview.h"
#include "platform/vcl/date_time.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QVBoxLayout>

namespace qel::startup
{

namespace
{
// kFoldBar is the strip left when a folder is folded: the condition panel's folded height and the
// chart's folded width. It is also added to the condition height.
constexpr int kFoldBar = 6;

// The scene of the angle in a group; empty when the group is too short.
QString sceneAt(const QStringList &list, int index)
{
    // For example, {"a", " b"} at index 1 gives "b"; index 2 gives empty, which callers treat as
    // "no scene for this angle".
    return index >= 0 && index < list.size() ? list[index].trimmed() : QString();
}

// The text of a date condition as a date-time (now when unreadable).
TDateTime dateOf(const QString &text)
{
    TDateTime d;
    // An unreadable date counts as the current time, so Tag02's date check still compares two
    // values.
    return TryStrToDateTime(text.trimmed(), d) ? d : Now();
}
} // namespace

// The base page builds the condition folder, the angle combo, the search buttons and an empty
// pnlClient, which each kind fills with its grids or preview.
TfStepReportTagForm::TfStepReportTagForm(int kind, QWidget *parent)
    : TQelForm(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("fStepReportTagForm"));
    setWindowTitle(QStringLiteral("辅页公共窗体"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    fSearchCondition = new TkivFolder(this);
    fSearchCondition->setObjectName(QStringLiteral("fSearchCondition"));
    fSearchCondition->setQelFolderPosition(fpTop);
    fSearchCondition->setQelFolderWidth(kFoldBar);
    fSearchCondition->setQelShowSplitter(false);
    fSearchCondition->setQelFolderSize(54);
    fSearchCondition->setFixedHeight(54);
    fSearchCondition->OnQelAfterFolder = [this] {
        // Folding or unfolding resizes the panel to the strip or to the folder's stored size.
        fSearchCondition->setFixedHeight(fSearchCondition->QelFoldered()
                                             ? kFoldBar
                                             : fSearchCondition->QelFolderSize());
    };
    layout->addWidget(fSearchCondition);

    ceSearchAngle = new TkivComboEdit(fSearchCondition);
    ceSearchAngle->setObjectName(QStringLiteral("ceSearchAngle"));
    ceSearchAngle->setEditable(false);
    ceSearchAngle->setQelLabelPosition(lpLeft);
    ceSearchAngle->setQelCaption(QStringLiteral("查询角度："));
    ceSearchAngle->setQelLabelVisible(true);
    // The angle combo stays hidden until SetupAngles finds angle captions.
    ceSearchAngle->hide();
    connect(ceSearchAngle, &QComboBox::currentIndexChanged, this, [this] {
        // Changes made while m_angleLocked is set (SetupAngles filling the list) are ignored; a
        // user's choice reloads the condition and searches.
        if (!m_angleLocked)
            ceSearchAngleChange(true);
    });

    pnlSearchBtn = new QWidget(fSearchCondition);
    pnlSearchBtn->setObjectName(QStringLiteral("pnlSearchBtn"));
    auto *buttons = new QHBoxLayout(pnlSearchBtn);
    buttons->setContentsMargins(0, 0, 0, 0);
    btnSearch = new QPushButton(QStringLiteral("检索"), pnlSearchBtn);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearchMore = new QPushButton(QStringLiteral("更多检索"), pnlSearchBtn);
    btnSearchMore->setObjectName(QStringLiteral("btnSearchMore"));
    buttons->addWidget(btnSearch);
    buttons->addWidget(btnSearchMore);
    pnlSearchBtn->resize(170, 26);
    act_Search->setText(QStringLiteral("检索"));
    // Both actions call the same handler; AddSearchParams tells them apart by the sender.
    act_Search->OnExecute = [this](QObject *sender) { act_SearchExecute(sender); };
    act_SearchMore = new TQelAction(QStringLiteral("act_SearchMore"), QStringLiteral("更多检索"),
                                    QKeySequence(), this);
    act_SearchMore->OnExecute = [this](QObject *sender) { act_SearchExecute(sender); };
    connect(btnSearch, &QPushButton::clicked, this, [this] { act_Search->Execute(btnSearch); });
    connect(btnSearchMore, &QPushButton::clicked, this,
            [this] { act_SearchMore->Execute(btnSearchMore); });

    pnlClient = new QWidget(this);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    layout->addWidget(pnlClient, 1);

    // The condition uses the same layout values as the main window's; SetupAngles moves its start
    // index to 1 when the angle combo takes the first slot.
    QelCondition1 = new TQelCondition(this);
    QelCondition1->setObjectName(QStringLiteral("QelCondition1"));
    QelCondition1->setQelParent(fSearchCondition);
    QelCondition1->setQelOjWidth(170);
    QelCondition1->setQelOjHeight(30);
    QelCondition1->setQelITop(10);
    QelCondition1->setQelILeft(0);
    QelCondition1->setQeliStartOJIndex(0);
    QelCondition1->setQeliEndOJCount(1);
    if (TqelParam *session = GetQelParam())
        QelCondition1->m_SqlParamSeq = session->qelSqlParamSeq();
    BindStepCondition(this, QelCondition1, &m_ConditionSeq);
}

TfStepReportTagForm::~TfStepReportTagForm() = default;

void TfStepReportTagForm::ShowHint(const QString &text, bool isErr)
{
    // Page hints may be errors and last 1500.
    ShowHintMessage(text, isErr, 1500);
}

void TfStepReportTagForm::BumpDataVer()
{
    // Searches the page starts itself raise its version. Searches driven by the main window
    // (RefreshSearchData, first show) run with m_bSelfSearch cleared and then take the main
    // window's version. After a user search the versions differ, so the next refresh reloads.
    if (m_bSelfSearch)
        ++m_iDataVer;
}

// ---- settings ----

bool TfStepReportTagForm::InitData()
{
    // The main window sets tb before calling; a missing or zero-ID definition stops initialisation
    // with an error hint.
    if (!tb || tb->ID == 0) {
        ShowHint(QStringLiteral("非法操作！"));
        return false;
    }
    // A resolver is initialised only from non-empty text; SelectAngle skips any resolver whose
    // count is 0.
    if (!tb->App01.isEmpty())
        m_StrResolve01.Init(tb->App01);
    if (!tb->App02.isEmpty())
        m_StrResolve02.Init(tb->App02);
    SetupAngles();
    // With a condition scene and a visible panel, the current angle's condition is loaded without
    // searching (fromUser false), and that selects the angle. Otherwise angle 0 is selected
    // directly.
    if (!tb->ConditionApp.isEmpty() && fSearchCondition->isVisibleTo(this))
        ceSearchAngleChange(false);
    else
        SelectAngle(0);
    // The page starts from the main window's condition values.
    if (m_QelCondition1)
        QelCondition1->SetValue(m_QelCondition1.data());

    TqelParam *session = GetQelParam();
    // If the field-definition scene cannot be selected, InitData returns false before the
    // search-more setting and the dictionary lists are set.
    if (!session->setSqlAppCodeByID(QStringLiteral("fStepReportTag_BottomData"), true))
        return false;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("BTID"), QString::number(tb->ID), qelStrQuoted);
    const QString sql = res->getsql();
    TDM *dm = GetDM();
    // As in the main window, the shared dm->qry1 is closed, reloaded and read at once.
    if (!sql.isEmpty() && dm && dm->qry1) {
        TADOQuery *q = dm->qry1;
        q->Close();
        q->setSQL(sql);
        if (OpenSQL(sql, q)) {
            const TStepRow row = StepRowOf(q);
            for (q->First(); !q->Eof(); q->Next())
                AddBottomDataRow(row, *tb, m_FieldObjList);
        }
    }
    // The search-more action and button are shown only when IsMoreSearch is 0.
    act_SearchMore->setVisible(tb->IsMoreSearch == 0);
    btnSearchMore->setVisible(tb->IsMoreSearch == 0);
    // The dictionary lists hold one scene per angle, at the same index as the data scene lists.
    m_DictAppList01 = SplitExact(tb->DictApp01);
    m_DictAppList02 = SplitExact(tb->DictApp02);
    return true;
}

void TfStepReportTagForm::SetupAngles()
{
    if (tb->ConditionApp.isEmpty()) {
        // Without a condition scene the panel hides, and AddSearchParams then adds only the main
        // window's conditions.
        fSearchCondition->hide();
        return;
    }
    // m_sl first holds the angle captions that fill the combo, then the condition scenes.
    // ceSearchAngleChange requires both to have the same count; for example, two angles need two
    // scenes.
    m_sl = SplitExact(tb->ConditionAngle);
    if (!m_sl.isEmpty()) {
        const QScopedValueRollback<bool> quiet(m_angleLocked, true);
        ceSearchAngle->clear();
        ceSearchAngle->addItems(m_sl);
        ceSearchAngle->setCurrentIndex(0);
        ceSearchAngle->show();
        // The combo takes the first slot of the condition layout, so the conditions start at index
        // 1 after it.
        QelCondition1->setQeliStartOJIndex(1);
        QelCondition1->SetPosition(ceSearchAngle, 0, true);
    } else {
        ceSearchAngle->hide();
        QelCondition1->setQeliStartOJIndex(0);
    }
    m_sl = SplitExact(tb->ConditionApp);
}

void TfStepReportTagForm::SelectAngle(int i)
{
    // m_iAngleIndex is the index sceneAt uses for all four scene lists. The data scene lists are
    // reloaded from the resolvers for this angle.
    m_iAngleIndex = i;
    if (m_StrResolve01.GetSlCount() > 0)
        m_StrResolve01.GetSLByIndex(i, m_AppList01);
    if (m_StrResolve02.GetSlCount() > 0)
        m_StrResolve02.GetSLByIndex(i, m_AppList02);
}

void TfStepReportTagForm::ceSearchAngleChange(bool fromUser)
{
    if (!tb || tb->ConditionApp.isEmpty()) {
        ShowHint(QStringLiteral("未配置条件场景，请联系管理员！"), true);
        return;
    }
    // No current item (-1) counts as angle 0.
    const int i = std::max(0, ceSearchAngle->currentIndex());
    QString scene = tb->ConditionApp;
    if (ceSearchAngle->count() > 0) {
        // A combo whose item count differs from the scene count, or an index past the scenes,
        // shows an error and keeps the old condition.
        if (ceSearchAngle->count() != m_sl.size() || i >= m_sl.size()) {
            ShowHint(QStringLiteral("条件场景与角度数量不一致，请联系管理员"), true);
            return;
        }
        // Without angles the single ConditionApp scene is used as it stands.
        scene = m_sl[i];
    }
    const QString xml = GetQelParam()->getSqlAppDetailByID(scene);
    if (xml.isEmpty() || !QelCondition1->SetXML(xml))
        return;
    // As in the main window, the buttons sit after the last condition, 70 left and 7 up, and are
    // raised above the condition controls.
    QelCondition1->SetPosition(pnlSearchBtn, -1, false);
    pnlSearchBtn->move(pnlSearchBtn->x() - 70, pnlSearchBtn->y() - 7);
    pnlSearchBtn->raise();
    // The folder size follows the condition height plus the strip. A folded panel keeps the strip
    // height until it is unfolded.
    const int needed = QelCondition1->QelHeight() + kFoldBar;
    if (needed != fSearchCondition->QelFolderSize()) {
        fSearchCondition->setQelFolderSize(needed);
        if (!fSearchCondition->QelFoldered())
            fSearchCondition->setFixedHeight(needed);
    }
    if (TDM *dm = GetDM())
        for (QWidget *w : fSearchCondition->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            dm->InitControlStyle(w);
    // The angle changes only after its condition loaded; an early return above keeps the previous
    // angle's scene lists.
    SelectAngle(i);
    // Only a user's choice searches, and with a null sender, so neither SearchMode nor the main
    // transfer text is added.
    if (fromUser)
        act_SearchExecute(nullptr);
}

// ---- searching ----

void TfStepReportTagForm::AddSearchParams(TResSql &res, QObject *sender)
{
    bool ok = true;
    // The main window's conditions come first, then the page's own, which are added only when its
    // panel is not hidden.
    if (m_QelCondition1)
        res.AddParamSeq(m_QelCondition1->getConditionSeq(ok, true));
    if (!fSearchCondition->isHidden()) {
        m_ConditionSeq = QelCondition1->getConditionSeq(ok, true);
        res.AddParamSeq(m_ConditionSeq);
    }
    // The sender picks the mode. "更多检索" adds SearchMode 1 without the main window's transfer text.
    // "检索" adds SearchMode 0 with it. Any other sender, such as null, adds neither.
    if (sender && (sender == btnSearchMore || sender == act_SearchMore)) {
        res.AddParam(QStringLiteral("SearchMode"), QStringLiteral("1"), qelStrBare);
    } else if (sender && (sender == btnSearch || sender == act_Search)) {
        res.AddParam(QStringLiteral("SearchMode"), QStringLiteral("0"), qelStrBare);
        AddParamText(res, m_sMainTraParams);
    }
}

void TfStepReportTagForm::RunWithHint(const std::function<void()> &step)
{
    // The loading hint is shown for 60000; THide's destructor clears it when the step ends,
    // whether it returns or throws.
    ShowHintMessage(QStringLiteral("正在加载数据..."), false, 60000);
    struct THide {
        TfStepReportTagForm *f;
        ~THide() { f->ShowHintMessage(QString()); }
    } hide{this};
    step();
}

bool TfStepReportTagForm::GridSearch(TStepGrid *g, const QStringList &appList,
                                     const QStringList &dictList, QObject *sender,
                                     const TExtraParams &extra)
{
    // GridSearch takes the current angle's data scene; with none, nothing is searched or counted.
    const QString scene = sceneAt(appList, m_iAngleIndex);
    if (scene.isEmpty())
        return false;
    ++m_searchCount;
    TqelParam *session = GetQelParam();
    TResSql *res = session->qelResSql();
    TDM *dm = GetDM();
    // The scene's title, then the user's own layout kept under the tab id.
    const QString title =
        session->GetTitleByAppDetail(scene, tb ? QString::number(tb->ID) : QString(), 2);
    bool columns = false;
    if (!title.isEmpty() && dm) {
        g->setQelAppEnvName(scene);
        // Columns come from the scene's title, or the user's layout stored under the tab ID, when
        // the data module loads them. Otherwise the dictionary scene opens them with the same
        // parameters.
        columns = dm->LoadSGDict(g, title);
    }
    if (!columns) {
        const QString dictScene = sceneAt(dictList, m_iAngleIndex);
        // Without a dictionary scene for the angle, the search fails before the grid is cleared.
        if (dictScene.isEmpty() || !session->setSqlAppCodeByID(dictScene, true))
            return false;
        AddSearchParams(*res, sender);
        if (extra)
            extra(*res);
        if (!g->OpenDict(res->getsql()))
            return false;
    }
    // The data scene is selected after the dictionary, since that replaced the resolver, and its
    // parameters are added again.
    if (!session->setSqlAppCodeByID(scene, true))
        return false;
    AddSearchParams(*res, sender);
    if (extra)
        extra(*res);
    QString sql;
    // Sub-template references are expanded through the session's scene texts; a result reported as
    // too long fails with an error hint.
    const bool expanded = ResolveSubXml(
        res->getsql(),
        [session](const QString &id) { return session->getSqlAppDetailByID(id); }, sql);
    // The grid is cleared before the expansion result is checked, so a failed expansion leaves an
    // empty grid.
    g->ClearGrid(2);
    if (!expanded) {
        ShowHint(QStringLiteral("子模板展开后过长"), true);
        return false;
    }
    // Empty SQL leaves the grid empty but still counts as success, so the version is still raised.
    if (!sql.isEmpty())
        g->OpenData(sql, true, false);
    return true;
}

QString TfStepReportTagForm::TemplateName() const
{
    // For example, Code 5 and TagName "X" give "StepReport_5_X.fr3"; without tb the name is
    // "StepReport_0_.fr3".
    return QStringLiteral("StepReport_") + QString::number(tb ? tb->Code : 0) +
           QLatin1Char('_') + (tb ? tb->TagName : QString()) + QStringLiteral(".fr3");
}

bool TfStepReportTagForm::ReportSearch(TfrRpPreview *preview, const QStringList &appList,
                                       QObject *sender, int mode, const TExtraParams &extra)
{
    TqelParam *session = GetQelParam();
    TResSql *res = session->qelResSql();
    TDM *dm = GetDM();
    if (appList.isEmpty() || !dm || !dm->qry1)
        return false;
    ++m_searchCount;
    bool lastOpened = false;
    // Scene i feeds report dataset i, and any scene that cannot be selected aborts the whole
    // report.
    for (int i = 0; i < appList.size(); ++i) {
        if (!session->setSqlAppCodeByID(appList[i].trimmed(), true))
            return false;
        AddSearchParams(*res, sender);
        if (extra)
            extra(*res);
        const QString title = res->QelSTitle();
        const bool isField = res->QelIsField();
        QString sql;
        if (!ResolveSubXml(res->getsql(),
                           [session](const QString &id) { return session->getSqlAppDetailByID(id); },
                           sql)) {
            ShowHint(QStringLiteral("子模板展开后过长"), true);
            return false;
        }
        TADOQuery *q = dm->qry1;
        q->Close();
        q->setSQL(sql);
        // A scene whose SQL is empty or fails to open is skipped. Only the last scene's result
        // decides whether the report runs.
        lastOpened = !sql.isEmpty() && OpenSQL(sql, q);
        if (!lastOpened)
            continue;
        // Dataset i must already exist (InitQelRepDataSeq in InitData sizes them to the scene
        // list); a missing one aborts.
        TQelRepData *data = preview->FrxRepEx()->GetQelRepData(i);
        if (!data)
            return false;
        data->setqelEnabled(true);
        data->setADOQuery(q, title, isField);
    }
    if (!lastOpened)
        return false;
    if (TAppPara *para = GetAppPara())
        preview->FrxRepEx()->setpath(para->AppPath + QStringLiteral("reports/"));
    // The mode passes through as given: searches use 1, and the report menu's design item passes
    // ptDesign.
    return preview->FrxRepEx()->report(preview->frxRep(), TemplateName(), mode);
}

void TfStepReportTagForm::act_SearchExecute(QObject *sender)
{
    // Each kind supplies Search, so every path that calls act_SearchExecute reaches the kind's own
    // search.
    Search(sender);
}

void TfStepReportTagForm::RefreshSearchData(TBottomTag *tag, TQelCondition *condition,
                                            const QString &sTraParams, int iDataVer)
{
    // The page reloads only when the main window's data version or its link text has changed since
    // the page last took them.
    if (iDataVer == m_iDataVer && SameParamText(sTraParams, m_sMainTraParams))
        return;
    tb = tag;
    m_QelCondition1 = condition;
    if (condition)
        QelCondition1->SetValue(condition);
    m_sMainTraParams = sTraParams;
    // Refresh searches do not raise the version; the main window's version is copied afterwards,
    // even if the search failed.
    const QScopedValueRollback<bool> notSelf(m_bSelfSearch, false);
    // As "检索": the main window's state includes the transfer text of its link.
    act_SearchExecute(act_Search);
    m_iDataVer = iDataVer;
}

void TfStepReportTagForm::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    // The first show folds the condition panel. UIControlSet may unfold it from the stored
    // SearchShow, and then the first search runs as a main-driven "检索".
    fSearchCondition->setQelFoldered(true);
    fSearchCondition->setFixedHeight(kFoldBar);
    const QScopedValueRollback<bool> notSelf(m_bSelfSearch, false);
    UIControlSet();
    act_SearchExecute(act_Search);
}

void TfStepReportTagForm::closeEvent(QCloseEvent *e)
{
    // Closing stores the layout and clears m_shown, so the next show restores the layout and
    // searches again.
    if (m_shown)
        UIControlSave();
    m_shown = false;
    TQelForm::closeEvent(e);
}

// ---- links ----

const TBottomField *TfStepReportTagForm::LinkField(const QString &fieldName, int side) const
{
    if (fieldName.isEmpty())
        return nullptr;
    for (int i = 0; i < m_FieldObjList.Count(); ++i) {
        const TBottomField *f = m_FieldObjList.At(i);
        // Side 0 matches DictFName and side 1 DictFName2, ignoring case; the first matching field
        // in load order wins.
        const QString &name = side == 0 ? f->DictFName : f->DictFName2;
        if (name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return f;
    }
    return nullptr;
}

void TfStepReportTagForm::SetupGrid(TStepGrid *g, int side)
{
    // The side is also stored as the grid property "side".
    g->setProperty("side", side);
    g->setQelMoveHint(true);
    g->ClearGrid(2);
    g->OnQelOpenData = [this](QObject *, TADOQuery *q) { return q && OpenSQL(q->SQL(), q); };
    g->OnQelDrawCell = [this, g, side](QObject *, int col, int row, QString &, QPainter *canvas) {
        if (row < 1 || row >= g->GetUseRowCount() || col < 1)
            return;
        const QString field = g->GetFieldName(col);
        if (LinkField(field, side))
            canvas->setPen(QColor(Qt::blue));
        // The 合计 column gets a pale background except in the current cell, or the current row when
        // the grid selects rows.
        if (field == QStringLiteral("合计") &&
            !(row == g->Row() && (g->QelRowSelect() || col == g->Col())))
            canvas->setBrush(QColor(0xFF, 0xFF, 0xE1));
    };
    g->OnQelMoveCursor = [this, g, side](QObject *, int col, int row, Qt::CursorShape &cursor) {
        if (row < 1 || row >= g->GetUseRowCount() || col < 1)
            return;
        const TBottomField *f = LinkField(g->GetFieldName(col), side);
        // Blank cells get neither the hand cursor nor the side's Hint.
        if (!f || g->GetCellData(col, row).trimmed().isEmpty())
            return;
        cursor = Qt::PointingHandCursor;
        g->SetError(false, side == 0 ? f->Hint : f->Hint2, col, row);
    };
    // Left presses open the linked report. TfStepReportTagMaster later wraps this handler rather
    // than replacing it.
    g->OnMouseDown = [this, side](TStepGrid *grid, Qt::MouseButton button) {
        if (button == Qt::LeftButton)
            OpenLinkedReport(grid, side, grid->PressedCol(), grid->PressedRow());
    };
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(g, &QWidget::customContextMenuRequested, this,
            [this, g, side](const QPoint &at) { ContextMenu(g, side)->popup(g->mapToGlobal(at)); });
}

QMenu *TfStepReportTagForm::GridMenu(TStepGrid *g, int side)
{
    // Each grid gets its menu once, as a child named pmGrid, which is reused for every popup. The
    // settings item's visibility is recomputed each time: it shows only when the current angle has
    // no dictionary scene for that side.
    auto *menu = g->findChild<QMenu *>(QStringLiteral("pmGrid"), Qt::FindDirectChildrenOnly);
    if (!menu) {
        menu = new QMenu(g);
        menu->setObjectName(QStringLiteral("pmGrid"));
        QAction *exportAction = menu->addAction(QStringLiteral("导出"));
        exportAction->setObjectName(QStringLiteral("miExport"));
        connect(exportAction, &QAction::triggered, this, [this, g, side] { ExportGrid(g, side); });
        QAction *setting = menu->addAction(QStringLiteral("设置"));
        setting->setObjectName(QStringLiteral("miSetting"));
        connect(setting, &QAction::triggered, this,
                [this, g, side] { ShowGridSetting(g, side); });
    }
    const QStringList &dicts = side == 0 ? m_DictAppList01 : m_DictAppList02;
    menu->findChild<QAction *>(QStringLiteral("miSetting"))
        ->setVisible(sceneAt(dicts, m_iAngleIndex).isEmpty());
    return menu;
}

void TfStepReportTagForm::ExportGrid(TStepGrid *g, int side)
{
    if (!tb)
        return;
    ShowHint(QStringLiteral("正在导出..."));
    QString why;
    // For example, tag "X" on side 1 exports as "X_明细.xls".
    const QString name =
        tb->TagName + (side == 1 ? QStringLiteral("_明细") : QString()) + QStringLiteral(".xls");
    const QString file = g->SaveToExcellSheet(name, 1, true, &why);
    ShowHint(file.isEmpty() ? QStringLiteral("导出失败！") : QStringLiteral("导出完成。"));
}

void TfStepReportTagForm::ShowGridSetting(TStepGrid *g, int side)
{
    if (!tb)
        return;
    // Grid settings are stored under the tab ID, like the layouts GridSearch loads.
    ShowSetSGDictByApp(g, tb->TagName + (side == 1 ? QStringLiteral("_明细") : QString()),
                       QString::number(tb->ID));
}

void TfStepReportTagForm::SetupReportMenu(TfrRpPreview *preview,
                                          const std::function<void(int mode)> &run,
                                          const QString &suffix)
{
    auto *menu = new QMenu(preview);
    menu->setObjectName(QStringLiteral("pmReport"));
    QAction *design = menu->addAction(QStringLiteral("设计"));
    design->setObjectName(QStringLiteral("miDesign"));
    // Design reruns the kind's report search in design mode.
    connect(design, &QAction::triggered, this, [run] { run(qelfrx::ptDesign); });
    QAction *exportAction = menu->addAction(QStringLiteral("导出"));
    exportAction->setObjectName(QStringLiteral("miExport"));
    connect(exportAction, &QAction::triggered, this, [this, preview, suffix] {
        TfrxReport *report = preview->frxRep();
        // Export works only after pages were prepared; the report is then prepared again and
        // handed back to the preview.
        if (!report->PreparedPages() || !tb)
            return;
        preview->FrxRepEx()->expXLS(report, tb->TagName + suffix);
        QString why;
        if (report->PrepareReport(&why))
            preview->frxPreview1->SetReport(report);
    });
    preview->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(preview, &QWidget::customContextMenuRequested, this, [preview, menu](const QPoint &at) {
        menu->popup(preview->mapToGlobal(at));
    });
}

void TfStepReportTagForm::OpenLinkedReport(TStepGrid *g, int side, int col, int row)
{
    // Nothing happens for headers, out-of-range cells, blank values, non-link fields or a LinkCode
    // of 0.
    if (col < 1 || row < 1 || row >= g->GetUseRowCount() || col >= g->ColCount())
        return;
    const QString field = g->GetFieldName(col);
    const QString value = g->GetValue(field, QString(), row);
    if (value.trimmed().isEmpty())
        return;
    const TBottomField *f = LinkField(field, side);
    if (!f)
        return;
    const int code = side == 0 ? f->LinkCode : f->LinkCode2;
    if (code == 0)
        return;
    const TRowValue values = [g, row](const QString &name) {
        return g->GetValue(name, QString(), row);
    };
    // The transfer text is built like the main window's: the link's TraParams filled from the
    // pressed row, plus the pressed value.
    const QString text =
        AppendSelfVal(BuildTransferParams(side == 0 ? f->TraParams : f->TraParams2, values), value);
    // A target code with no privilege ID shows a hint and opens nothing.
    const qint64 privilege = StepReportPrivilegeOf(code);
    if (privilege == 0) {
        ShowHint(QStringLiteral("获取模块权限失败，请联系管理员！"));
        return;
    }
    // The main form opens the target's tab. If it answers with a form, the text goes straight to
    // that form's GetFmMess as kHandValue, which the step-report window handles by searching with
    // it.
    QObject *target = SendMainFormMess(privilege, qel::fmmess::kOpenTab, QString());
    if (auto *form = dynamic_cast<TQelForm *>(target)) {
        TQelfmMess mess;
        mess.iMessType = qel::fmmess::kHandValue;
        mess.iPrivilegeID = privilege;
        mess.sValue = text;
        form->GetFmMess(this, mess);
    }
}

// ---- layout ----

QList<QPair<QString, int>> TfStepReportTagForm::LayoutValues() const
{
    // The base page stores no layout values of its own, queries no extra columns and applies
    // nothing; kinds 2 to 4 override all three.
    return {};
}

QStringList TfStepReportTagForm::LayoutColumns() const
{
    return {};
}

void TfStepReportTagForm::ApplyLayout(const TStepRow &) {}

void TfStepReportTagForm::UIControlSave()
{
    if (!tb)
        return;
    // SearchShow is 0 when the condition panel is folded and 1 otherwise; the kind's values
    // follow, stored by code, tab ID and operator.
    QList<QPair<QString, int>> columns{
        {QStringLiteral("SearchShow"), fSearchCondition->QelFoldered() ? 0 : 1}};
    columns += LayoutValues();
    const auto sqls = BottomLayoutStatements(tb->Code, tb->ID, GetQelParam()->m_opterID, columns);
    if (!sqls)
        return;
    TStringList list;
    for (const QString &s : *sqls)
        list.Add(s);
    TransSQL(list);
}

void TfStepReportTagForm::UIControlSet()
{
    if (!tb)
        return;
    const auto sql = BottomLayoutQuery(tb->Code, tb->ID, GetQelParam()->m_opterID,
                                       QStringList{QStringLiteral("SearchShow")} + LayoutColumns());
    if (!sql)
        return;
    TADOQuery q;
    if (!OpenSQL(*sql, &q) || q.RecordCount() == 0)
        return;
    q.First();
    const TStepRow row = StepRowOf(&q);
    // Anything but "0", including a missing value, counts as shown.
    const bool show = row(QStringLiteral("SearchShow")).trimmed() != QLatin1String("0");
    // A hidden panel (no condition scene) is neither folded nor resized.
    if (!fSearchCondition->isHidden()) {
        fSearchCondition->setQelFoldered(!show);
        fSearchCondition->setFixedHeight(show ? fSearchCondition->QelFolderSize() : kFoldBar);
    }
    ApplyLayout(row);
}

// ---- kind 0 ----

TfStepReportTag00::TfStepReportTag00(QWidget *parent) : TfStepReportTagForm(0, parent)
{
    setObjectName(QStringLiteral("fStepReportTag00"));
    auto *layout = new QVBoxLayout(pnlClient);
    layout->setContentsMargins(0, 0, 0, 0);
    SG = new TStepGrid(pnlClient);
    SG->setObjectName(QStringLiteral("SG"));
    layout->addWidget(SG);
    SetupGrid(SG, 0);
}

bool TfStepReportTag00::InitData()
{
    if (!TfStepReportTagForm::InitData())
        return false;
    // The sum row shows when IsSum1 is 0.
    SG->setQelSumVisible(tb->IsSum1 == 0);
    SG->setQelAppEnvName(sceneAt(m_AppList01, m_iAngleIndex));
    return true;
}

void TfStepReportTag00::Search(QObject *sender)
{
    RunWithHint([&] {
        // The version rises only after a successful grid search.
        if (GridSearch(SG, m_AppList01, m_DictAppList01, sender))
            BumpDataVer();
    });
}

// ---- kind 1 ----

TfStepReportTag01::TfStepReportTag01(QWidget *parent) : TfStepReportTagForm(1, parent)
{
    setObjectName(QStringLiteral("fStepReportTag01"));
    auto *layout = new QVBoxLayout(pnlClient);
    layout->setContentsMargins(0, 0, 0, 0);
    frPreview = new TfrRpPreview(pnlClient);
    frPreview->setObjectName(QStringLiteral("frPreview"));
    layout->addWidget(frPreview);
    SetupReportMenu(
        frPreview, [this](int mode) { ReportSearch(frPreview, m_AppList01, act_Search, mode); },
        QString());
}

bool TfStepReportTag01::InitData()
{
    const bool ok = TfStepReportTagForm::InitData();
    // One dataset is made per data scene, under a name built from "SR", the tag name and the code.
    if (tb)
        frPreview->FrxRepEx()->InitQelRepDataSeq(
            static_cast<int>(m_AppList01.size()),
            QStringLiteral("SR") + tb->TagName + QString::number(tb->Code));
    return ok;
}

void TfStepReportTag01::Search(QObject *sender)
{
    RunWithHint([&] {
        if (ReportSearch(frPreview, m_AppList01, sender, 1))
            BumpDataVer();
    });
}

// ---- kind 2 ----

TfStepReportTag02::TfStepReportTag02(QWidget *parent) : TfStepReportTagForm(2, parent)
{
    setObjectName(QStringLiteral("fStepReportTag02"));
    auto *layout = new QHBoxLayout(pnlClient);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    SG = new TStepGrid(pnlClient);
    SG->setObjectName(QStringLiteral("SG"));
    layout->addWidget(SG, 1);
    SetupGrid(SG, 0);
    SG->OnQelRowChange = [this](QObject *, int row) {
        // Selecting a data row redraws the chart for that row; header or out-of-range rows are
        // ignored.
        if (row < 1 || row >= SG->GetUseRowCount())
            return;
        m_iRow = row;
        ShowChart(1);
    };

    fldChart = new TkivFolder(pnlClient);
    fldChart->setObjectName(QStringLiteral("fldChart"));
    fldChart->setQelFolderPosition(fpRight);
    fldChart->setQelFolderWidth(kFoldBar);
    fldChart->setQelFolderSize(420);
    fldChart->setFixedWidth(420);
    fldChart->OnQelAfterFolder = [this] {
        fldChart->setFixedWidth(fldChart->QelFoldered() ? kFoldBar : fldChart->QelFolderSize());
    };
    layout->addWidget(fldChart);
    auto *chartLayout = new QVBoxLayout;
    chartLayout->setContentsMargins(kFoldBar + 2, 2, 2, 2);
    fldChart->setLayout(chartLayout);
    auto *bar = new QHBoxLayout;
    cbChartType = new QComboBox(fldChart);
    cbChartType->setObjectName(QStringLiteral("cbChartType"));
    cbChartType->addItems({QStringLiteral("曲线图"), QStringLiteral("饼　图")});
    cbChartType->setFocusPolicy(Qt::StrongFocus);
    // eventFilter swallows wheel events on the chart-type combo while it has focus.
    cbChartType->installEventFilter(this);
    connect(cbChartType, &QComboBox::currentIndexChanged, this, [this] {
        // Changes made while ApplyLayout restores the type are ignored.
        if (!m_typeLocked)
            ShowChart(1);
    });
    btnShowAll = new QPushButton(QStringLiteral("显示全部"), fldChart);
    btnShowAll->setObjectName(QStringLiteral("btnShowAll"));
    connect(btnShowAll, &QPushButton::clicked, this, [this] {
        // Row -1 draws the chart without row parameters, that is, for all rows.
        m_iRow = -1;
        ShowChart(1);
    });
    btnZoomIn = new QPushButton(QStringLiteral("放大"), fldChart);
    btnZoomIn->setObjectName(QStringLiteral("btnZoomIn"));
    btnZoomOut = new QPushButton(QStringLiteral("缩小"), fldChart);
    btnZoomOut->setObjectName(QStringLiteral("btnZoomOut"));
    btnZoomNormal = new QPushButton(QStringLiteral("正常比例显示"), fldChart);
    btnZoomNormal->setObjectName(QStringLiteral("btnZoomNormal"));
    for (QPushButton *b : {btnZoomIn, btnZoomOut, btnZoomNormal})
        SetComponentTag(b, ZoomPrivilege);
    connect(btnZoomIn, &QPushButton::clicked, this, [this] {
        // m_zoom tracks the steps separately from the preview, keeping them between 0.5 and 2.0 in
        // steps of 0.1.
        if (m_zoom < 2.0) {
            m_zoom += 0.1;
            frPreview->frxPreview1->ZoomIn();
        }
    });
    connect(btnZoomOut, &QPushButton::clicked, this, [this] {
        if (m_zoom > 0.5) {
            m_zoom -= 0.1;
            frPreview->frxPreview1->ZoomOut();
        }
    });
    connect(btnZoomNormal, &QPushButton::clicked, this, [this] {
        // The normal view fits the page to the width and resets the step counter to 1.0.
        m_zoom = 1.0;
        frPreview->frxPreview1->FitToWidth();
    });
    bar->addWidget(cbChartType);
    bar->addWidget(btnShowAll);
    bar->addWidget(btnZoomIn);
    bar->addWidget(btnZoomOut);
    bar->addWidget(btnZoomNormal);
    chartLayout->addLayout(bar);
    frPreview = new TfrRpPreview(fldChart);
    frPreview->setObjectName(QStringLiteral("frPreview"));
    chartLayout->addWidget(frPreview, 1);
    // The chart menu exports with the suffix _图表, and design reruns ShowChart in design mode.
    SetupReportMenu(frPreview, [this](int mode) { ShowChart(mode); }, QStringLiteral("_图表"));
}

bool TfStepReportTag02::InitData()
{
    const bool ok = TfStepReportTagForm::InitData();
    if (!tb)
        return ok;
    SG->setQelSumVisible(tb->IsSum1 == 0);
    SG->setQelAppEnvName(sceneAt(m_AppList01, m_iAngleIndex));
    // The chart's datasets follow the second scene list, which ShowChart uses.
    frPreview->FrxRepEx()->InitQelRepDataSeq(
        static_cast<int>(m_AppList02.size()),
        QStringLiteral("SR") + tb->TagName + QString::number(tb->Code));
    // Zoom is enabled only when the privilege value is exactly 1.
    const bool zoom = GetQelParam()->getPrivilege(ZoomPrivilege) == 1;
    for (QPushButton *b : {btnZoomIn, btnZoomOut, btnZoomNormal})
        b->setEnabled(zoom);
    return ok;
}

void TfStepReportTag02::Search(QObject *sender)
{
    const QString from = QelCondition1->GetValue(QStringLiteral("sdate"), QString(), false);
    const QString to = QelCondition1->GetValue(QStringLiteral("edate"), QString(), false);
    // The dates are checked only when the panel is shown and both are filled. A start after the
    // end shows the hint with duration 0 and does not search.
    if (!fSearchCondition->isHidden() && !from.isEmpty() && !to.isEmpty() &&
        dateOf(from) > dateOf(to)) {
        ShowHintMessage(QStringLiteral("开始时间不能小于结束时间！"), false, 0);
        return;
    }
    RunWithHint([&] {
        // The sender is kept so that charts redrawn on row changes use the same SearchMode and
        // parameters.
        m_Obj = sender;
        // A new search starts with the all-rows chart.
        m_iRow = -1;
        const bool ok = GridSearch(SG, m_AppList01, m_DictAppList01, sender);
        // The chart is redrawn even when the grid search failed.
        ShowChart(1);
        if (ok)
            BumpDataVer();
    });
}

void TfStepReportTag02::ShowChart(int mode)
{
    // The row is captured when the call is made; -1 adds no row fields.
    const int row = m_iRow;
    ReportSearch(frPreview, m_AppList02, m_Obj, mode, [this, row](TResSql &res) {
        if (row != -1)
            for (const char *name :
                 {"ID", "typeid", "deptid", "patientid", "docid", "feeclassid", "rq"}) {
                const QString field = QString::fromLatin1(name);
                res.AddParam(field, SG->GetValue(field, QString(), row), qelStrQuoted);
            }
        // TBType is the chart type index, added unquoted.
        res.AddParam(QStringLiteral("TBType"), QString::number(cbChartType->currentIndex()),
                     qelStrBare);
    });
}

bool TfStepReportTag02::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == cbChartType && e->type() == QEvent::Wheel && cbChartType->hasFocus())
        return true;
    return TfStepReportTagForm::eventFilter(watched, e);
}

QList<QPair<QString, int>> TfStepReportTag02::LayoutValues() const
{
    return {{QStringLiteral("ChartType"), cbChartType->currentIndex()},
            {QStringLiteral("FLDWidth"), fldChart->QelFolderSize()},
            {QStringLiteral("FLDShow"), fldChart->QelFoldered() ? 0 : 1}};
}

QStringList TfStepReportTag02::LayoutColumns() const
{
    return {QStringLiteral("ChartType"), QStringLiteral("FLDWidth"), QStringLiteral("FLDShow")};
}

void TfStepReportTag02::ApplyLayout(const TStepRow &row)
{
    bool ok = false;
    const int width = row(QStringLiteral("FLDWidth")).trimmed().toInt(&ok);
    // A stored width is used only when it is wider than the strip; otherwise the folder keeps its
    // size.
    if (ok && width > kFoldBar)
        fldChart->setQelFolderSize(width);
    const QString show = row(QStringLiteral("FLDShow")).trimmed();
    // "0" folds the chart; any other value, including a missing one, unfolds it.
    const bool folded = show == QLatin1String("0");
    fldChart->setQelFoldered(folded);
    fldChart->setFixedWidth(folded ? kFoldBar : fldChart->QelFolderSize());
    const int type = row(QStringLiteral("ChartType")).trimmed().toInt(&ok);
    // An in-range type is applied with m_typeLocked set, so restoring it does not redraw the
    // chart.
    if (ok && type >= 0 && type < cbChartType->count()) {
        const QScopedValueRollback<bool> quiet(m_typeLocked, true);
        cbChartType->setCurrentIndex(type);
    }
}

// ---- kinds 3 and 4 ----

TfStepReportTagMaster::TfStepReportTagMaster(int kind, QWidget *parent)
    : TfStepReportTagForm(kind, parent)
{
    setObjectName(kind == 3 ? QStringLiteral("fStepReportTag03")
                            : QStringLiteral("fStepReportTag04"));
    auto *layout = new QVBoxLayout(pnlClient);
    layout->setContentsMargins(0, 0, 0, 0);
    // Kind 3 stacks SG1 above SG2; kind 4 puts them side by side.
    splitter = new QSplitter(kind == 3 ? Qt::Vertical : Qt::Horizontal, pnlClient);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);
    SG1 = new TStepGrid(splitter);
    SG1->setObjectName(QStringLiteral("SG1"));
    SG2 = new TStepGrid(splitter);
    SG2->setObjectName(QStringLiteral("SG2"));
    // The master keeps its size; the detail takes what the page gains or loses.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    SetupGrid(SG1, 0);
    SetupGrid(SG2, 1);
    // Any press makes its grid the one the page's menu acts on.
    for (TStepGrid *g : {SG1, SG2}) {
        // Each press first records its grid in m_SG, then runs the link handler SetupGrid
        // installed.
        auto linked = g->OnMouseDown;
        g->OnMouseDown = [this, linked](TStepGrid *grid, Qt::MouseButton button) {
            m_SG = grid;
            if (linked)
                linked(grid, button);
        };
    }
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("pmGrid"));
    QAction *exportAction = m_menu->addAction(QStringLiteral("导出"));
    exportAction->setObjectName(QStringLiteral("miExport"));
    connect(exportAction, &QAction::triggered, this, [this] {
        if (m_SG)
            ExportGrid(m_SG, m_SG == SG2 ? 1 : 0);
    });
    QAction *setting = m_menu->addAction(QStringLiteral("设置"));
    setting->setObjectName(QStringLiteral("miSetting"));
    connect(setting, &QAction::triggered, this, [this] {
        if (m_SG)
            ShowGridSetting(m_SG, m_SG == SG2 ? 1 : 0);
    });
    // The detail loads after SG1 opens its data. Row changes during the master search itself are
    // skipped by m_loading, since the opened-data event loads the detail anyway.
    SG1->OnQelOpenedData = [this](QObject *) { LoadDetail(); };
    SG1->OnQelRowChange = [this](QObject *, int) {
        if (!m_loading)
            LoadDetail();
    };
}

QMenu *TfStepReportTagMaster::ContextMenu(TStepGrid *, int)
{
    // One menu serves both grids and acts on m_SG, the last grid pressed.
    QAction *exportAction = m_menu->findChild<QAction *>(QStringLiteral("miExport"));
    QAction *setting = m_menu->findChild<QAction *>(QStringLiteral("miSetting"));
    // Export comes back once a grid was pressed (a popup shown before any press would
    // otherwise leave it hidden for good).
    exportAction->setVisible(m_SG != nullptr);
    const QStringList &dicts = m_SG == SG2 ? m_DictAppList02 : m_DictAppList01;
    // Settings show only after a press, and only when that grid's side has no dictionary scene for
    // the current angle.
    setting->setVisible(m_SG && sceneAt(dicts, m_iAngleIndex).isEmpty());
    return m_menu;
}

bool TfStepReportTagMaster::InitData()
{
    const bool ok = TfStepReportTagForm::InitData();
    if (!tb)
        return ok;
    SG1->setQelSumVisible(tb->IsSum1 == 0);
    // The detail grid's sum row follows IsSum2.
    SG2->setQelSumVisible(tb->IsSum2 == 0);
    SG1->setQelAppEnvName(sceneAt(m_AppList01, m_iAngleIndex));
    SG2->setQelAppEnvName(sceneAt(m_AppList02, m_iAngleIndex));
    return ok;
}

void TfStepReportTagMaster::Search(QObject *sender)
{
    RunWithHint([&] {
        m_Obj = sender;
        // Both grids are cleared first, so no detail of an old master row stays on screen when the
        // master search fails.
        SG1->ClearGrid(2);
        SG2->ClearGrid(2);
        bool ok = false;
        {
            const QScopedValueRollback<bool> loading(m_loading, true);
            ok = GridSearch(SG1, m_AppList01, m_DictAppList01, sender);
        }
        if (ok)
            BumpDataVer();
    });
}

void TfStepReportTagMaster::LoadDetail()
{
    // Without a second scene the detail never loads.
    if (!tb || tb->App02.isEmpty() || m_AppList02.isEmpty())
        return;
    const int row = SG1->Row();
    const QString id = SG1->GetValue(QStringLiteral("ID"), QStringLiteral("0"), row);
    const QString doc = SG1->GetValue(QStringLiteral("docid"), QString(), row);
    ++m_searchCount;
    GridSearch(SG2, m_AppList02, m_DictAppList02, m_Obj, [&](TResSql &res) {
        // The selected master row's ID, or "0" when it is empty, always goes in; docid goes in
        // only when present.
        res.AddParam(QStringLiteral("ID"), id.isEmpty() ? QStringLiteral("0") : id, qelStrQuoted);
        if (!doc.isEmpty())
            res.AddParam(QStringLiteral("docid"), doc, qelStrQuoted);
    });
    --m_searchCount; // the detail is no search of its own
}

QList<QPair<QString, int>> TfStepReportTagMaster::LayoutValues() const
{
    const QList<int> sizes = splitter->sizes();
    const int first = sizes.isEmpty() ? 0 : sizes.first();
    // The column is SG1Height for kind 3 and SG1Width for kind 4, holding the splitter's first
    // size (0 when it has none).
    return {{m_kind == 3 ? QStringLiteral("SG1Height") : QStringLiteral("SG1Width"), first}};
}

QStringList TfStepReportTagMaster::LayoutColumns() const
{
    return {m_kind == 3 ? QStringLiteral("SG1Height") : QStringLiteral("SG1Width")};
}

void TfStepReportTagMaster::ApplyLayout(const TStepRow &row)
{
    bool ok = false;
    const int size = row(LayoutColumns().first()).trimmed().toInt(&ok);
    if (!ok || size <= 0)
        return;
    int total = 0;
    for (int part : splitter->sizes())
        total += part;
    if (total <= 0)
        total = m_kind == 3 ? std::max(splitter->height(), 400) : std::max(splitter->width(), 600);
    splitter->setSizes({size, std::max(total - size, 1)});
}

TfStepReportTagForm *CreateStepReportTag(int iType)
{
    switch (iType) {
    case 0: return new TfStepReportTag00;
    case 1: return new TfStepReportTag01;
    case 2: return new TfStepReportTag02;
    case 3: return new TfStepReportTag03;
    case 4: return new TfStepReportTag04;
    // Any iType outside 0..4 gives null, which PCChange treats as "no page for this tab".
    default: return nullptr;
    }
}

} // namespace qel::startup
