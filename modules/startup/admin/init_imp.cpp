/*
 * Runs the data-import window: a list of data types on the left, the record grid in the middle and
 * a foldable error list on the right. initFm checks the gate query, then loads the types from the
 * app-detail cache, each with an import rule; SelectType hands a rule to the TQelImpData engine
 * and loads the grid's dictionary. Import reads a workbook into the grid through the engine. Save
 * runs the engine's checks, saves missing dictionary values after a confirmation, builds one
 * statement per row plus sub-tables and the rule's last statement, and sends them in transactions.
 * Long steps run inside TBusy, which disables the window and times the work.
 */
#include "modules/startup/admin/init_imp.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/folder.h"
#include "controls/skin/panel.h"
#include "controls/skin/rich_edit.h"
#include "controls/skin/status_bar.h"
#include "core/data/qel_data_set.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/field_text.h"
#include "framework/dm.h"
#include "framework/error_form.h"
#include "framework/form_ex.h"
#include "modules/startup/startup_table.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/sysutils.h"
#include "platform/vcl/timer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace qel::startup
{

namespace
{
// The input grid as the session's parameter builder reads it.
class TInitImpDictGrid : public IQelDictGrid
{
public:
    // Adapter that only forwards to the grid. It keeps a reference, so it must not outlive the
    // grid it wraps.
    explicit TInitImpDictGrid(const TkivInputGrid &g) : m_g(g) {}
    int DictFieldCount() const override { return m_g.GetDictCount(); }
    QString DictFieldAttr(int field, const QString &attr) const override
    {
        return m_g.GetDict(field, attr);
    }
    QString GetValue(const QString &fieldName, const QString &def, int row) const override
    {
        return m_g.GetValue(fieldName, def, row);
    }

private:
    const TkivInputGrid &m_g;
};

bool initImpIdentifier(const QString &name)
{
    // A letter or underscore, then up to 127 letters, digits or underscores: "t_user1" passes,
    // while "dbo.t" and "1t" fail.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,127}$"));
    return ident.match(name).hasMatch();
}

void initImpError(const QString &name, const QString &value)
{
    // Shows a brief error with one line and waits for the dialog to close.
    TfError *f = GetErrorForm();
    f->clearLog(TfError::BriefError)->addLog(name, value);
    f->qelShowModal(wsNormal);
}
} // namespace

// ---- the type list ----

TInitImpTypeGrid::TInitImpTypeGrid(QWidget *parent) : TStringGrid(parent) {}

void TInitImpTypeGrid::DrawCell(int col, int row, const QRect &rect, TGridDrawState state)
{
    // Without a canvas the base grid draws the cell. Otherwise every cell is painted plainly, with
    // the selected type's row in blue.
    QPainter *p = Canvas();
    if (!p)
        return TStringGrid::DrawCell(col, row, rect, state);
    p->fillRect(rect, palette().color(QPalette::Base));
    p->setPen(row == SelectedType ? QColor(Qt::blue) : palette().color(QPalette::ButtonText));
    p->drawText(rect.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, Cells(col, row));
}

void TInitImpTypeGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    int col = -1, row = -1;
    const QPoint pos = e->position().toPoint();
    // Fixed rows (the header) never reach OnRowDblClick; the base handler still runs afterwards.
    if (MouseToCell(pos.x(), pos.y(), col, row) && row >= FixedRows() && OnRowDblClick)
        OnRowDblClick(row);
    TStringGrid::mouseDoubleClickEvent(e);
}

// ---- the window ----

class TfInitImp::TBusy
{
public:
    // Counts nesting through enterBusy and leaveBusy. The QPointer skips leaveBusy when the window
    // is gone by the time the guard is destroyed.
    explicit TBusy(TfInitImp *f) : m_f(f) { f->enterBusy(); }
    ~TBusy()
    {
        if (m_f)
            m_f->leaveBusy();
    }
    TBusy(const TBusy &) = delete;
    TBusy &operator=(const TBusy &) = delete;

private:
    QPointer<TfInitImp> m_f;
};

TfInitImp::TfInitImp(QWidget *parent) : TQelForm(parent, PrivilegeID)
{
    buildForm();
}

TfInitImp::~TfInitImp()
{
    Timer1->stop();
}

TkivFolder *TfInitImp::newFolder(const QString &name, TFolderPosition position, int size)
{
    auto *folder = new TkivFolder(pnlBody);
    folder->setObjectName(name);
    folder->setQelFolderPosition(position);
    folder->setQelFolderSize(size);
    folder->resize(size, 400);
    // Resize events of the folder come back to eventFilter, which lays out the body again.
    folder->installEventFilter(this);
    // The strip takes the folder's outer edge.
    auto *layout = new QVBoxLayout(folder);
    const int strip = 12, margin = 2;
    layout->setContentsMargins(position == fpLeft ? margin : strip, margin,
                               position == fpLeft ? strip : margin, margin);
    return folder;
}

TkivGroupbox *TfInitImp::newGroup(QWidget *parent, const QString &name, const QString &caption)
{
    auto *group = new TkivGroupbox(parent);
    group->setObjectName(name);
    group->setCaption(caption);
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(4, 20, 4, 4);
    if (parent->layout())
        parent->layout()->addWidget(group);
    return group;
}

void TfInitImp::buildForm()
{
    setObjectName(QStringLiteral("fInitImp"));
    setWindowTitle(QStringLiteral("数据导入"));
    resize(1000, 640);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tbMain = new QToolBar(this);
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ac_import->setText(QStringLiteral("导入"));
    // Every action that reaches engine code runs through guarded, so an exception becomes a hint
    // instead of escaping the handler.
    ac_import->OnExecute = [this](QObject *) { guarded([this] { ac_importExecute(); }); };
    tbMain->addAction(ac_import);
    act_Save->setText(QStringLiteral("保存"));
    act_Save->OnExecute = [this](QObject *) { guarded([this] { act_SaveExecute(); }); };
    tbMain->addAction(act_Save);
    ac_Export->setText(QStringLiteral("导出"));
    tbMain->addAction(ac_Export);
    ac_Log->setText(QStringLiteral("查看错误日志清单"));
    ac_Log->OnExecute = [this](QObject *) { ac_LogExecute(); };
    tbMain->addAction(ac_Log);
    ac_help->setText(QStringLiteral("帮助"));
    tbMain->addAction(ac_help);
    act_Close->setText(QStringLiteral("关闭"));
    tbMain->addAction(act_Close);
    layout->addWidget(tbMain);

    // The folders size themselves as they fold: the body places them at its edges and gives
    // the records what is left.
    pnlBody = new QWidget(this);
    pnlBody->setObjectName(QStringLiteral("pnlBody"));
    pnlBody->installEventFilter(this);
    layout->addWidget(pnlBody, 1);

    // ---- data types ----
    fldrLeft = newFolder(QStringLiteral("fldrLeft"), fpLeft, 220);
    TkivGroupbox *grpType =
        newGroup(fldrLeft, QStringLiteral("grpType"), QStringLiteral("数据类型:"));
    auto *typeLayout = static_cast<QVBoxLayout *>(grpType->layout());
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("检索："), grpType));
    edtSearch = new QLineEdit(grpType);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->installEventFilter(this);
    searchRow->addWidget(edtSearch, 1);
    typeLayout->addLayout(searchRow);
    SGDateType = new TInitImpTypeGrid(grpType);
    SGDateType->setObjectName(QStringLiteral("SGDateType"));
    SGDateType->setColCount(2);
    SGDateType->setRowCount(2);
    SGDateType->setFixedRows(1);
    SGDateType->setFixedCols(1);
    SGDateType->setColWidths(0, 24);
    SGDateType->setColWidths(1, 170);
    SGDateType->setOptions(SGDateType->Options() | goRowSelect);
    SGDateType->OnRowDblClick = [this](int row) { guarded([this, row] { SelectType(row); }); };
    typeLayout->addWidget(SGDateType, 1);

    // ---- records ----
    grpRecord = newGroup(pnlBody, QStringLiteral("grpRecord"), QStringLiteral("数据记录："));
    SG = new TkivInputGrid(grpRecord);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelLineNumber(true);
    // The grid's own queries go through the form's OpenSQL; a null query answers false.
    SG->OnQelOpenData = [this](QObject *, TADOQuery *q) { return q && OpenSQL(q->SQL(), q); };
    SG->setContextMenuPolicy(Qt::CustomContextMenu);
    pmSG = new QMenu(this);
    nSGDel = pmSG->addAction(QStringLiteral("删除当前行(Ctrl+Del)"));
    nSGDel->setObjectName(QStringLiteral("nSGDel"));
    connect(nSGDel, &QAction::triggered, this, [this] { act_ctrl_Execute(); });
    connect(SG, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmSG->popup(SG->mapToGlobal(pos)); });
    grpRecord->layout()->addWidget(SG);

    // ---- error list ----
    fldrRight = newFolder(QStringLiteral("fldrRight"), fpRight, 300);
    TkivGroupbox *grpLog =
        newGroup(fldrRight, QStringLiteral("grpLog"), QStringLiteral("错误清单:"));
    edtLog = new TkivRichEdit(grpLog);
    edtLog->setObjectName(QStringLiteral("edtLog"));
    edtLog->setReadOnly(true);
    edtLog->viewport()->installEventFilter(this);
    grpLog->layout()->addWidget(edtLog);

    SB = new TkivStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    // Panel 1 takes the elapsed time of the last busy spell, panel 2 the engine's progress hint
    // and panel 4 the status text.
    SB->AddPanel(QString(), 50);
    SB->AddPanel(QString(), 200);
    SB->AddPanel(QString(), 300);
    SB->setPanelAlignment(2, spaRightJustify);
    SB->AddPanel(QString(), 200);
    SB->AddPanel(QString(), 500);
    layout->addWidget(SB);

    QelImpData1 = new TQelImpData(this);
    QelImpData1->setQelSG(SG);
    QelImpData1->setQelRichEditHint(edtLog);
    QelImpData1->OnQelOpenData = [this](QObject *, TADOQuery *q) {
        return q && OpenSQL(q->SQL(), q);
    };
    QelImpData1->OnQelCheckHint = [this](const QString &hint, const QString &) {
        SB->setPanelText(2, hint);
        // repaint draws the panel at once, since the checks run on the main thread without
        // returning to the event loop.
        SB->repaint();
    };

    Timer1 = new TTimer(this);
    Timer1->setInterval(TimerMs);
    Timer1->OnTimer = [this] { Timer1Timer(); };

    // The form's key preview runs it; it acts only while the data grid has the focus.
    act_ctrl_ = new TQelAction(QStringLiteral("act_ctrl_"), QString(),
                               QKeySequence(Qt::CTRL | Qt::Key_Delete), this);
    act_ctrl_->OnExecute = [this](QObject *) {
        // Ctrl+Del anywhere else on the form does nothing.
        if (SG->hasFocus() || SG->isAncestorOf(QApplication::focusWidget()))
            act_ctrl_Execute();
    };

    // Creation: no export, the engine's first key, the error list folded.
    ac_Export->setVisible(false);
    ac_Export->setEnabled(false);
    if (TAppPara *para = GetAppPara())
        QelImpData1->qelKeyId = para->GetKeyID();
    // Setting the speed to zero folds the error list at once, without animation. The previous
    // speed is then restored for later folds.
    const int speed = fldrRight->QelSpeedMs();
    fldrRight->setQelSpeedMs(0);
    fldrRight->setQelFoldered(true);
    fldrRight->setQelSpeedMs(speed);
    SetErrorList(false);
}

void TfInitImp::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    SG->setLineNumberWidth(45);
}

bool TfInitImp::eventFilter(QObject *watched, QEvent *e)
{
    // Any size change of the body or of a folder, a fold included, re-places the three areas.
    if ((watched == pnlBody || watched == fldrLeft || watched == fldrRight) &&
        e->type() == QEvent::Resize)
        layoutBody();
    if (watched == edtSearch && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        // Enter runs the search and is consumed, so the line edit never sees it; the focus stays
        // in the search box.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guarded([this] { act_SearchExecute(); });
            edtSearch->setFocus();
            return true;
        }
    }
    if (edtLog && watched == edtLog->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        // The base filter sees the double-click first; its answer is returned after the jump to
        // the logged row.
        const bool handled = TQelForm::eventFilter(watched, e);
        guarded([this] { edtLogDblClick(); });
        return handled;
    }
    return TQelForm::eventFilter(watched, e);
}

void TfInitImp::layoutBody()
{
    if (m_inLayout || !pnlBody || !fldrLeft || !grpRecord || !fldrRight)
        return;
    // setGeometry on the folders raises Resize events that re-enter this method through
    // eventFilter, and the flag turns those calls away. Example: a body 1000 wide with folders of
    // 220 and 300 gives the records 480, starting at x=220. At a width of 400 the right folder
    // shrinks to 180 and the records get 0.
    m_inLayout = true;
    const int w = pnlBody->width(), h = pnlBody->height();
    const int left = std::min(fldrLeft->width(), w);
    const int right = std::min(fldrRight->width(), std::max(0, w - left));
    fldrLeft->setGeometry(0, 0, left, h);
    fldrRight->setGeometry(w - right, 0, right, h);
    grpRecord->setGeometry(left, 0, std::max(0, w - left - right), h);
    m_inLayout = false;
}

void TfInitImp::guarded(const std::function<void()> &step)
{
    // An exception from a step ends as a hint, after unwinding has run the destructors of guards
    // such as TBusy.
    try {
        step();
    } catch (const std::exception &e) {
        ShowHintMessage(QString::fromLocal8Bit(e.what()), true);
    } catch (...) {
        ShowHintMessage(QStringLiteral("操作出错，已中止"), true);
    }
}

void TfInitImp::setStatus(const QString &text)
{
    // The hint panel belongs to the engine's progress and is cleared when the busy state
    // ends; the status stays in the last panel.
    SB->setPanelText(4, text);
}

// ---- opening ----

bool TfInitImp::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    TqelParam *session = GetQelParam();
    // The gate is SQL kept under app-detail "fInitImp1_can". Missing text refuses the opening, and
    // so does any row the query returns, showing that row's Name.
    const QString gate = session->getSqlAppDetailByID(QStringLiteral("fInitImp1_can"));
    if (gate.trimmed().isEmpty()) {
        TfError *f = GetErrorForm();
        f->clearLog(TfError::BriefError)
            ->addLog(QStringLiteral("未找到应用场合"), QStringLiteral("\rfInitImp1_can"))
            ->addLog(QStringLiteral("请联系管理员"), QString());
        f->qelShowModal(wsNormal);
        return false;
    }
    TADOQuery *q = GetDM() ? GetDM()->qry1 : nullptr;
    if (!q || !OpenSQL(gate, q))
        return false;
    if (!q->IsEmpty()) {
        q->First();
        initImpError(GetADOFieldText(q, QStringLiteral("Name")), QString());
        return false;
    }

    m_DataTypeList.Clear();
    ac_import->setEnabled(false);
    act_Save->setEnabled(false);
    SGDateType->setRowCount(200);
    SGDateType->setCells(1, 0, QStringLiteral("数据类型"));
    SGDateType->setRowHeights(0, -1);
    // The types in cache order, by their order number.
    struct TypeRow {
        int order;
        QString name, content;
    };
    std::vector<TypeRow> types;
    TQelDataSet *ds = session->appDetailDs();
    // Only rows whose appCode is fInitImp, in any letter case, become types. The name is shown and
    // the content is the import rule.
    for (int r = 0; ds && r < ds->getRecordCount(); ++r) {
        if (ds->getValueByName(QStringLiteral("appCode"), QString(), r)
                .compare(QLatin1String("fInitImp"), Qt::CaseInsensitive) != 0)
            continue;
        // An orderno that is no integer counts as 0; the stable sort keeps such rows and any ties
        // in cache order.
        types.push_back({StrToIntDef(ds->getValueByName(QStringLiteral("orderno"), QString(), r), 0),
                         ds->getValueByName(QStringLiteral("name"), QString(), r),
                         ds->getValueByName(QStringLiteral("content"), QString(), r)});
    }
    std::stable_sort(types.begin(), types.end(),
                     [](const TypeRow &a, const TypeRow &b) { return a.order < b.order; });
    for (const TypeRow &t : types) {
        // Grid row r shows type r, and m_DataTypeList holds that type's rule at r-1, since row 0
        // is the header.
        const int row = m_DataTypeList.Count() + 1;
        if (row >= SGDateType->RowCount())
            SGDateType->setRowCount(row + 1);
        m_DataTypeList.Add(t.content);
        SGDateType->setCells(1, row, t.name);
    }
    // With no types the grid keeps its header and one empty row, and initFm answers false.
    if (m_DataTypeList.Count() == 0) {
        SGDateType->setRowCount(2);
        return false;
    }
    SGDateType->setRowCount(m_DataTypeList.Count() + 1);
    SGDateType->setRow(1);
    SelectType(1);
    return true;
}

void TfInitImp::SelectType(int row)
{
    // Rows outside 1 up to the type count, such as the header, are ignored.
    if (row < 1 || row > m_DataTypeList.Count())
        return;
    m_SGDRow = row;
    m_TypeName = SGDateType->Cells(1, row);
    SGDateType->SelectedType = row;
    SGDateType->Invalidate();
    grpRecord->setCaption(QStringLiteral("数据记录【") + m_TypeName + QStringLiteral("】："));
    // The actions are disabled and the grid, errors and log cleared before parsing, so a rule that
    // fails leaves nothing to import or save.
    ac_import->setEnabled(false);
    act_Save->setEnabled(false);
    SG->ClearError();
    SG->ClearGrid(2);
    SG->setQelEdit(false);
    SetErrorList(false);

    const QString rule = m_DataTypeList[row - 1];
    if (!QelImpData1->ResolveXml(rule)) {
        TfError *f = GetErrorForm();
        f->clearLog(TfError::BriefError)
            ->addLog(QStringLiteral("数据解析时出错"), QelImpData1->sErrHint)
            ->addLog(QString(), QStringLiteral("\r\r") + rule);
        f->qelShowModal(wsNormal);
        return;
    }
    // A title node supplies the dictionary directly. Otherwise the dictionary is opened from the
    // rule's dictname, and the actions come back only if that opening succeeds.
    if (QelImpData1->HasNode(QStringLiteral("title"))) {
        GetDM()->LoadSGDict(SG, QelImpData1->GetNodeValue(QStringLiteral("title")));
        ac_import->setEnabled(true);
        act_Save->setEnabled(true);
    } else if (SG->OpenDict(GetDataDictSQL(QelImpData1->sDictName, false))) {
        ac_import->setEnabled(true);
        act_Save->setEnabled(true);
    }
    SG->ClearGrid(2);
}

// ---- busy state ----

void TfInitImp::enterBusy()
{
    // Only the outermost enter disables the window, shows the wait form, resets the start time and
    // starts the timer; nested calls only count.
    if (m_busy++ > 0)
        return;
    setEnabled(false);
    if (TAppPara *para = GetAppPara())
        para->ShowWaitForm(true);
    m_iStartTime = TickCountMs();
    Timer1->start();
    SB->setPanelText(1, QString());
}

void TfInitImp::leaveBusy()
{
    // Only the last leave undoes enterBusy and writes the elapsed seconds: 2500 ms shows as
    // 时延:2.5秒.
    if (--m_busy > 0)
        return;
    setEnabled(true);
    if (TAppPara *para = GetAppPara())
        para->ShowWaitForm(false);
    Timer1->stop();
    SB->setPanelText(1, QStringLiteral("时延:") +
                            FloatToStr(double(TickCountMs() - m_iStartTime) / 1000.0) +
                            QStringLiteral("秒"));
    SB->setPanelText(2, QString());
}

void TfInitImp::Timer1Timer()
{
    // Re-asserts the wait form on each tick, shown while the window is disabled and hidden once it
    // is enabled.
    if (TAppPara *para = GetAppPara())
        para->ShowWaitForm(!isEnabled());
}

// ---- error list ----

void TfInitImp::SetErrorList(bool on)
{
    // Turning the list off also folds it and empties the log; turning it on leaves the fold as it
    // is.
    ac_Log->setEnabled(on);
    fldrRight->setEnabled(on);
    if (!on) {
        fldrRight->setQelFoldered(true);
        edtLog->QelClear();
    }
}

void TfInitImp::ac_LogExecute()
{
    if (ac_Log->isEnabled())
        fldrRight->setQelFoldered(!fldrRight->QelFoldered());
}

void TfInitImp::edtLogDblClick()
{
    const QString line = edtLog->textCursor().block().text();
    // A log line naming 第【n】行 moves the grid to row n when n is a used data row, from 1 up to
    // GetUseRowCount minus one.
    static const QRegularExpression rowRef(QStringLiteral("第【(\\d+)】行"));
    const QRegularExpressionMatch m = rowRef.match(line);
    if (!m.hasMatch())
        return;
    const int row = StrToIntDef(m.captured(1), 0);
    if (row >= 1 && row < SG->GetUseRowCount())
        SG->setRow(row);
}

// ---- search and rows ----

void TfInitImp::act_SearchExecute()
{
    const QString text = edtSearch->text();
    if (text.isEmpty()) {
        edtSearch->setFocus();
        return;
    }
    // Searches forward from the row after the current one, then wraps to row 1. A match is a
    // case-sensitive substring of the type name.
    const int last = SGDateType->RowCount() - 1;
    auto find = [&](int from, int to) {
        for (int r = from; r <= to; ++r)
            if (SGDateType->Cells(1, r).contains(text))
                return r;
        return -1;
    };
    int hit = find(SGDateType->Row() + 1, last);
    if (hit < 0)
        hit = find(1, last);
    if (hit < 0) {
        ShowHintMessage(QStringLiteral("未找到包含【") + text + QStringLiteral("】的数据类型!"),
                        true, HintMs);
        return;
    }
    SGDateType->setRow(hit);
}

void TfInitImp::act_ctrl_Execute()
{
    // m_deleting turns away a second Ctrl+Del or menu click while a delete runs, and nothing is
    // deleted while the window is busy. The header row and rows past the used ones are never
    // deleted.
    if (m_deleting || IsBusy())
        return;
    m_deleting = true;
    const int row = SG->Row();
    if (row >= 1 && row < SG->GetUseRowCount())
        SG->DeleteRow(row);
    m_deleting = false;
}

// ---- import ----

void TfInitImp::ac_importExecute()
{
    const QString file = QelImpData1->GetOpenDialogFile(
        QStringLiteral("选择Excel文件"), QStringLiteral("xls"),
        QStringLiteral("Excel文件(*.xls *.xlsx)|*.xls;*.xlsx"));
    // A cancelled dialog shows the engine's error hint only when it holds one.
    if (file.isEmpty()) {
        if (!QelImpData1->sErrHint.isEmpty())
            ShowHintMessage(QelImpData1->sErrHint, true, HintMs);
        return;
    }
    SetErrorList(false);
    SG->ClearError();
    TBusy busy(this);
    // SetHisMainUnEnabled(-123) before the load is answered by SetHisMainUnEnabled(-120) from
    // HostBack on every way out. HostBack is destroyed before busy, so that call comes before
    // leaveBusy.
    SetHisMainUnEnabled(-123);
    struct HostBack {
        TfInitImp *f;
        ~HostBack() { f->SetHisMainUnEnabled(-120); }
    } back{this};
    // Editing is switched on only after a successful load.
    if (QelImpData1->LoadXLS(file, QelImpData1->sSheetName))
        SG->setQelEdit(true);
    else
        ShowHintMessage(QelImpData1->sErrHint, true, HintMs);
}

// ---- save ----

bool TfInitImp::SaveSqlList(const TStringList &sqls)
{
    const int total = sqls.Count();
    if (total == 0) {
        const QString text =
            QStringLiteral("没找到可执行的sql,请确认有可保存的数据,或联系管理员");
        ShowHintMessage(text, false, HintMs);
        setStatus(text);
        return false;
    }
    // Fewer than BatchSize statements go as one transaction; otherwise each batch is its own
    // transaction. Example: 2500 statements in batches of 1000 go as 1–1000, 1001–2000 and
    // 2001–2500, and a failure in the third batch reports 第3批,第2001至2500条.
    if (total < BatchSize)
        return TransSQL(sqls);
    const QString of = QLatin1Char('/') + QString::number(total) + QStringLiteral("】");
    setStatus(QStringLiteral("正在保存【0") + of);
    for (int from = 0; from < total; from += BatchSize) {
        const int size = std::min(BatchSize, total - from);
        TStringList batch;
        for (int i = from; i < from + size; ++i)
            batch.Add(sqls[i]);
        setStatus(QStringLiteral("正在保存【") + QString::number(size) + of);
        if (!TransSQL(batch)) {
            // Batches sent before stay: each was its own transaction.
            const QString text = QStringLiteral("数据在保存【") + QString::number(size) + of +
                                 QStringLiteral("时失败(第") + QString::number(from / BatchSize + 1) +
                                 QStringLiteral("批,第") + QString::number(from + 1) +
                                 QStringLiteral("至") + QString::number(from + size) +
                                 QStringLiteral("条)");
            ShowHintMessage(text, true, HintMs);
            setStatus(text);
            return false;
        }
    }
    return true;
}

bool TfInitImp::saveDictionaryValues()
{
    m_sqlList->Clear();
    auto dialog = std::make_unique<TfError>();
    dialog->clearLog(TfError::Confirm);
    dialog->resize(800, 600);
    dialog->addLog(QStringLiteral("程序检测到以下参数需先保存到数据库,才能继续"), QString());
    // The engine logs into the confirmation dialog while it collects dictionary values, then logs
    // into the error list again.
    QelImpData1->setQelRichEditHint(dialog->edtLog);
    QelImpData1->getInsertXMLValue(*m_sqlList);
    QelImpData1->setQelRichEditHint(edtLog);
    // Rows refused for a "$name$" value were logged into the dialog, which is discarded on return,
    // so their lines are copied into the error list.
    if (QelImpData1->RefusedRows() > 0) {
        for (const QString &line : QelImpData1->RefusedLines())
            edtLog->addValue(QStringLiteral(" "), line, QStringLiteral("\r"));
        return false;
    }
    // Nothing to add means the dictionary is complete, and saving goes on.
    if (m_sqlList->Count() == 0)
        return true;
    dialog->addLog(QString(), QStringLiteral("\r是否要系统自动保存\r"));
    // The question is the user's time, not the save's.
    const int busy = std::exchange(m_busy, 1);
    leaveBusy();
    const int answer = dialog->qelShowModal(wsNormal);
    enterBusy();
    m_busy = busy;
    // Any answer other than 1 saves nothing.
    if (answer == 1) {
        setStatus(QStringLiteral("正在保存参数数据.."));
        if (SaveSqlList(*m_sqlList))
            ShowHintMessage(QStringLiteral("参数己成功保存到数据库,请重新点击【保存】数据"), false,
                            HintMs);
    }
    // Every path past the question returns false, so the user saves again and the checks run
    // against the stored values.
    setStatus(QStringLiteral("保存参数数据,请重新点【保存】"));
    SG->setQelEdit(true);
    return false;
}

bool TfInitImp::buildRowStatements()
{
    TQelImpData &e = *QelImpData1;
    m_sqlList->Clear();
    const QString table = e.sTableName.trimmed();
    const QString key = e.skeyIDFName.trimmed();
    // The rule names the table and key column: they stand in the SQL only as plain names.
    if (!initImpIdentifier(table) || (!key.isEmpty() && !initImpIdentifier(key))) {
        ShowHintMessage(QStringLiteral("该类型的表名或主键名不正确,请联系管理员"), true, HintMs);
        return false;
    }
    TResSql *res = GetQelParam()->qelResSql();
    const TInitImpDictGrid grid(*SG);
    for (int r = 1; r < SG->GetUseRowCount(); ++r) {
        // A row with a key value gets the condition key='value' and is built with getUpdate; a row
        // without one is built with getInsert. The builder is reset for each row and filled from
        // that grid row, and empty output is skipped.
        const QString keyValue = key.isEmpty() ? QString() : SG->GetValue(key, QString(), r);
        const QString condition =
            keyValue.isEmpty() ? QString() : key + QLatin1Char('=') + QuotedStr(keyValue);
        res->setTable(table, condition, true);
        GetQelParam()->AddSqlParamBySG(grid, r, QStringLiteral("1"));
        const QString sql = keyValue.isEmpty() ? res->getInsert(false) : res->getUpdate(false);
        if (!sql.isEmpty())
            m_sqlList->Add(sql);
        // Sub-table statements follow their row's own statement.
        e.getInsertSubTable(*m_sqlList, r);
    }
    // Any row refused by the engine's templates stops the whole save.
    if (e.RefusedRows() > 0)
        return false;
    // The rule's saveafter statement, if there is one, is always the last in the list.
    const QString after = e.GetXMLSaveAfterBySql().trimmed();
    if (!after.isEmpty())
        m_sqlList->Add(after);
    return true;
}

void TfInitImp::act_SaveExecute()
{
    TBusy busy(this);
    SetHisMainUnEnabled(-123);
    struct HostBack {
        TfInitImp *f;
        ~HostBack() { f->SetHisMainUnEnabled(-120); }
    } back{this};
    try {
        setStatus(QStringLiteral("正在检查数据的合法性"));
        SG->ClearError();
        SetErrorList(false);
        SG->setQelEdit(false);
        TQelImpData &e = *QelImpData1;
        // Only rules of type "0" are handled by this window.
        if (e.sType != u"0") {
            ShowHintMessage(QStringLiteral("该类型在程序中没有配置,请联系管理员"), true, HintMs);
            return;
        }
        e.initErrTimes();
        // All four run, whatever the others found, so every mark shows at once.
        const bool ids = e.SetXMLToSGParamByID();
        const bool values = e.CheckValueToDict();
        const bool empty = e.CheckXMLEmpty();
        const bool repeat = e.CheckXMLRepeat();
        auto failed = [this] {
            SG->setQelEdit(true);
            SetErrorList(true);
            const QString text = QStringLiteral("数据有问题,请修改后再试");
            ShowHintMessage(text, true, HintMs);
            setStatus(text);
        };
        // The marks and the error list are shown when any of the four checks failed.
        if (!(ids && values && empty && repeat)) {
            failed();
            return;
        }
        // A false here is either a refusal, shown as a failure, or a pending dictionary save that
        // has already left the grid editable.
        if (!saveDictionaryValues()) {
            if (e.RefusedRows() > 0)
                failed();
            return;
        }
        // Without refused rows the failure was a bad table or key name, which has already been
        // hinted.
        if (!buildRowStatements()) {
            if (e.RefusedRows() > 0)
                failed();
            else
                SG->setQelEdit(true);
            return;
        }
        setStatus(QStringLiteral("正在保存数据.."));
        // A failed save leaves the grid editable for corrections.
        if (SaveSqlList(*m_sqlList)) {
            const QString text = QStringLiteral("保存【") + m_TypeName + QStringLiteral("】数据成功");
            setStatus(text);
            ShowHintMessage(text, false, HintMs);
        } else {
            SG->setQelEdit(true);
        }
    } catch (...) {
        // Swallowed: the marks and the log tell what was found.
        SG->setQelEdit(true);
    }
}

void RegisterInitImpWindows()
{
    // Registers a factory under the name "TfInitImp".
    module::SetWindow(QStringLiteral("TfInitImp"), [] { return new TfInitImp; });
}

} // namespace qel::startup
