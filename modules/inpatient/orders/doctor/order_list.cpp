// The order list and execution records of the doctor's workstation and the actions that
// move order lines through their states (members of TfIhpDocView).

#include "modules/inpatient/orders/doctor/order_list.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/qel_map.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/qel_print.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/orders/doctor/ihp_doc_view.h"
#include "modules/inpatient/orders/doctor/order_list_rules.h"
#include "modules/inpatient/orders/doctor/order_sheet_save.h"
#include "modules/inpatient/orders/order_grid_routines.h"
#include "modules/inpatient/orders/order_records.h"
#include "modules/inpatient/form_table.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/shared/baseforms/radio_group.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/sysutils.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace ids = qel::inpatient::ids;

namespace qel::inpatient
{

namespace
{
// Runs of two or more rows (first, last) over rows 1..n-1 where same(head, row) holds.
template <typename Same> std::vector<std::pair<int, int>> olRuns(int n, Same same)
{
    std::vector<std::pair<int, int>> runs;
    // Each row is compared with the head of its run, not with the row above it. At r == n the run
    // is always closed, so a run ending on the last row is kept. E.g. n = 5 with rows 1..3 alike
    // and row 4 different: r = 4 emits (1, 3) and moves head to 4; r = 5 closes a one-row run at
    // 4, which is dropped.
    int head = 1;
    for (int r = 2; r <= n; ++r) {
        if (r < n && same(head, r))
            continue;
        // One-row runs are not returned, because r - 1 > head needs at least two rows.
        if (r - 1 > head)
            runs.emplace_back(head, r - 1);
        head = r;
    }
    return runs;
}
} // namespace

// Merges the sheet and group cells after a load, for the order list (exeList false) or the
// execution records (true); the data rows are 1 up to GetUseRowCount() - 1.
void MergeDocListGroups(TkivInputGrid *grid, bool exeList)
{
    // The keys are read once, before any cell is merged: reading or writing a value of a
    // grid with merged cells looks through its merges, which is slow on long lists.
    // They are views of the loaded texts where the grid has them: nothing is written
    // before the runs are known.
    const int n = grid->GetUseRowCount();
    // rows is at least 1 so the vectors are never empty. Index 0 (the header row) stays an empty
    // view, since the loop starts at row 1.
    const size_t rows = size_t(std::max(n, 1));
    // Three backing strings per row, at i*3, i*3+1 and i*3+2, for code, groupno and execode. A
    // returned view may point into its copy, so copies must outlive the views and must not be
    // resized.
    std::vector<QString> copies(rows * 3);
    std::vector<QStringView> code(rows), group(rows), exe(rows);
    const QString codeName = QStringLiteral("code"), groupName = QStringLiteral("groupno"),
                  exeName = QStringLiteral("execode");
    for (int r = 1; r < n; ++r) {
        const size_t i = size_t(r);
        code[i] = grid->ValueView(r, codeName, copies[i * 3]);
        group[i] = grid->ValueView(r, groupName, copies[i * 3 + 1]);
        exe[i] = grid->ValueView(r, exeName, copies[i * 3 + 2]);
    }
    // Sheets are rows with the same non-empty code as the run's head; a row with an empty code
    // never starts a run.
    const auto sheets = olRuns(n, [&](int head, int r) {
        return !code[size_t(head)].isEmpty() && code[size_t(head)] == code[size_t(r)];
    });
    // One group: the same sheet, the same group number and the same execution code.
    const auto groups = olRuns(n, [&](int head, int r) {
        const size_t h = size_t(head), x = size_t(r);
        return !code[h].isEmpty() && !group[h].isEmpty() && code[h] == code[x] &&
               group[h] == group[x] && exe[h] == exe[x];
    });
    // Each group row gets a bracket in lpaint and rpaint: the top corner on the first row, the
    // bottom corner on the last and a vertical bar between them. A two-row group has only the two
    // corners.
    for (const auto &[first, last] : groups)
        for (int r = first; r <= last; ++r) {
            const bool top = r == first, bottom = r == last;
            grid->SetValue(QStringLiteral("lpaint"),
                           top ? QStringLiteral("┏")
                               : (bottom ? QStringLiteral("┗") : QStringLiteral("┃")),
                           r);
            grid->SetValue(QStringLiteral("rpaint"),
                           top ? QStringLiteral("┓")
                               : (bottom ? QStringLiteral("┛") : QStringLiteral("┃")),
                           r);
        }
    // The code cell of each sheet run becomes one merged cell; this is skipped when the grid has
    // no code column.
    if (const int col = grid->GetFieldCol(QStringLiteral("code")); col >= 0)
        for (const auto &[first, last] : sheets)
            grid->MergeCell(TGridRect{col, first, col, last});
    QString columns = QStringLiteral("patname|docname|frequencyname|usage|deptname|startdate|"
                                     "qxname|state|fcount|jfname");
    // The execution records also carry the merge onto the executor and execution time columns.
    if (exeList)
        columns = QStringLiteral("patname|docname|frequencyname|usage|deptname|startdate|"
                                 "qxname|eopter|eopttime|state|fcount|jfname");
    // The group runs go on a carrier column and are copied to the others: the check
    // column for the order list (one tick covers a group), the first group column for
    // the execution records.
    int carrier = 0;
    // For the execution records the carrier is the first of these columns that the grid has. If it
    // has none of them, no group merge is made.
    if (exeList) {
        for (const QString &f : columns.split(QLatin1Char('|')))
            if ((carrier = grid->GetFieldCol(f)) >= 0)
                break;
        if (carrier < 0)
            return;
    } else if (!grid->QelCheckBoxed()) {
        return;
    }
    for (const auto &[first, last] : groups)
        grid->MergeCell(TGridRect{carrier, first, carrier, last});
    // MergeCell with a column list repeats the carrier's merged runs on each named column.
    grid->MergeCell(carrier, columns);
}

} // namespace qel::inpatient

using namespace qel::inpatient;

namespace
{
// Enter in a search box searches and keeps the focus there with the text selected.
class OlSearchKeys : public QObject
{
public:
    // search is called with the edit that received the key.
    OlSearchKeys(QObject *parent, std::function<void(TkivButtonedEdit *)> search)
        : QObject(parent), m_search(std::move(search))
    {
    }
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(e)->key();
            // Both the main Return key and the keypad Enter count.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                auto *edit = qobject_cast<TkivButtonedEdit *>(watched);
                if (edit) {
                    m_search(edit);
                    // The key is consumed, so the edit does not handle it any further.
                    return true;
                }
            }
        }
        // Every other event goes on to normal handling.
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void(TkivButtonedEdit *)> m_search;
};

// A double click on a line of the order list ticks it, or unticks it (its group with it).
class OlToggleOnDoubleClick : public QObject
{
public:
    // Installed on the grid's viewport, where the mouse events arrive. m_grid is not owned.
    OlToggleOnDoubleClick(QObject *parent, TkivInputGrid *grid) : QObject(parent), m_grid(grid) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::MouseButtonDblClick ||
            static_cast<QMouseEvent *>(e)->button() != Qt::LeftButton)
            return false;
        // The position is in viewport coordinates, which are the ones MouseCoord takes.
        const QPoint at = static_cast<QMouseEvent *>(e)->position().toPoint();
        const TGridCoord cell = m_grid->MouseCoord(at.x(), at.y());
        // The empty row after the last line has nothing to tick.
        if (cell.Y < m_grid->FixedRows() || cell.Y >= m_grid->GetUseRowCount() ||
            m_grid->GetValue(QStringLiteral("advDtlID"), QString(), cell.Y).trimmed().isEmpty())
            return false;
        // The tick of the row under the pointer is flipped and the double click is consumed.
        m_grid->SetChecked(!m_grid->GetChecked(cell.Y), cell.Y, true);
        return true;
    }

private:
    TkivInputGrid *m_grid;
};

// The name under which the execution-detail load is queued, with a wait of kExeDetailWaitMs
// milliseconds.
const char kExeDetailEvent[] = "sgAdviceQelRowChangeEx";
constexpr int kExeDetailWaitMs = 200;

// The state list, kind list and other-print state list by the filters' captions.
QString olFilterValues(const QList<AdviceFilter> &filters, const QString &caption)
{
    // A caption not in the list falls back to the first filter's values; an empty list gives an
    // empty string.
    for (const AdviceFilter &f : filters)
        if (f.caption == caption)
            return f.values;
    return filters.isEmpty() ? QString() : filters.first().values;
}

QString olDate(TkivDateTimeEdit *e)
{
    // The edit's value as text, in the format that DateTimeToStrEx produces.
    return DateTimeToStrEx(e->DateTime());
}
} // namespace

// Creates the actions the form lacks and binds each list action to its handler. The widgets these
// handlers act on are made later, by ensureOrderListControls.
void TfIhpDocView::buildOrderList()
{
    // Holds the ticked line ids of the order list; rebuildAdvLineMap refills it on every tick
    // change.
    m_sAdvIDLineMap = std::make_unique<TqelMap>();
    ac_Ihp_Invalid =
        new TQelAction(QStringLiteral("ac_Ihp_Invalid"), QStringLiteral("作废"), QKeySequence(), this);
    // "退费" keeps its toolbar button: the page has no other way to it.
    SetComponentTag(act_Delete, kDeleteID);
    SetComponentTag(act_Ihp_Refund, kRefundID);
    SetComponentTag(act_Stop, kStopID);
    SetComponentTag(act_Ihp_Check, kCheckID);
    SetComponentTag(act_Print, kPrintID);
    SetComponentTag(act_UnStop, kUnStopID);
    SetComponentTag(act_Ihp_UnCheck, kUnCheckID);

    SetComponentTag(act_New, kNewID);
    SetComponentTag(act_Modify, kModifyID);
    SetComponentTag(act_Save, kSaveID);
    act_Ihp_CallItems = new TQelAction(QStringLiteral("act_Ihp_CallItems"),
                                       QStringLiteral("生成新单"), QKeySequence(), this);
    act_Ihp_CallWhole = new TQelAction(QStringLiteral("act_Ihp_CallWhole"),
                                       QStringLiteral("调用处方"), QKeySequence(), this);
    // Off until the order list shows (the page switch turns it on with the list's actions).
    act_Ihp_CallWhole->setEnabled(false);
    // The modes handed to calAdvice: 2 to modify, 3 to call the whole sheet, 4 to make a new sheet
    // from the ticked lines.
    const std::pair<TQelAction *, int> sheetActions[] = {
        {act_Modify, 2}, {act_Ihp_CallWhole, 3}, {act_Ihp_CallItems, 4}};
    for (const auto &[action, mode] : sheetActions)
        action->OnExecute = [this, action = action, mode = mode](QObject *) {
            TQelFormEx::TEventLock lock(QelFormEx1, action);
            if (!lock.Skipped())
                calAdvice(mode);
        };

    // Handlers; the lists they act on are made first when no page showed them yet.
    const std::pair<TQelAction *, void (TfIhpDocView::*)(QObject *)> listActions[] = {
        {act_Ihp_Check, &TfIhpDocView::act_Ihp_CheckExecute},
        {act_Ihp_UnCheck, &TfIhpDocView::act_Ihp_RtnCheckAdviceExecute},
        {act_Stop, &TfIhpDocView::act_Ihp_TerminateExecute},
        {act_UnStop, &TfIhpDocView::act_Ihp_Terminate_BackExecute},
        {act_Delete, &TfIhpDocView::delSelAdvice},
        {ac_Ihp_Invalid, &TfIhpDocView::ac_Ihp_InvalidExecute},
        {act_Ihp_Refund, &TfIhpDocView::act_Ihp_ReturnExecute},
        {act_Print, &TfIhpDocView::act_Ihp_AdvicePrintExecute}};
    // ensureListPages runs before each handler, because the handlers read the grids on those
    // pages.
    for (const auto &[action, handler] : listActions)
        action->OnExecute = [this, handler = handler](QObject *s) {
            ensureListPages();
            (this->*handler)(s);
        };

    // "其它打印" in the print button's drop-down, with flow parameter 60 at 1.
    if (GetQelParam()->GetFlowParam(qel::params::kFlowDoctorOtherPrints, 0) == 1) {
        // Without a toolbar button for act_Print, no menu is added.
        if (QToolButton *print = GetActionButton(act_Print)) {
            auto *menu = new QMenu(print);
            miOtherPrint = menu->addAction(QStringLiteral("其它打印"));
            connect(miOtherPrint, &QAction::triggered, this, [this] { otherPrint(); });
            print->setMenu(menu);
            // MenuButtonPopup keeps a click on the button itself for act_Print and opens the menu
            // from its arrow.
            print->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
}

void TfIhpDocView::ensureOrderListControls()
{
    // Built at the first visit of either list page: the workstation opens on its patients.
    if (rgnAdvice)
        return;
    // The list pages come first, because the controls below are put into their bars.
    ensureListPages();
    auto dateEdit = [](QWidget *parent, const char *name) {
        auto *e = new TkivDateTimeEdit(parent);
        e->setObjectName(QLatin1String(name));
        e->QelSetDateFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return e;
    };
    auto range = [](QWidget *parent, const char *name, TkivDateTimeEdit *from,
                    TkivDateTimeEdit *to) {
        auto *r = new TkivDateRange(parent);
        r->setObjectName(QLatin1String(name));
        r->setQelFromDateEdit(from);
        r->setQelToDateEdit(to);
        return r;
    };
    auto search = [](QWidget *parent, const char *name) {
        auto *e = new TkivButtonedEdit(parent);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(90);
        return e;
    };

    // Order list: "开立时间：" with its date panel, "查找:", the hidden sort choice.
    QWidget *advBar = cbbrrtype->parentWidget();
    // The new widgets go into the existing horizontal layout of the bar that holds cbbrrtype.
    auto *advLayout = qobject_cast<QHBoxLayout *>(advBar->layout());
    // This is a Qt::Popup window, so it closes on a click outside it.
    pnlMoreDate = new QWidget(this, Qt::Popup);
    pnlMoreDate->setObjectName(QStringLiteral("pnlMoreDate"));
    auto *moreLayout = new QHBoxLayout(pnlMoreDate);
    dtSDate = dateEdit(pnlMoreDate, "dtSDate");
    dtEDate = dateEdit(pnlMoreDate, "dtEDate");
    moreLayout->addWidget(new QLabel(QStringLiteral("开始时间："), pnlMoreDate));
    moreLayout->addWidget(dtSDate);
    moreLayout->addWidget(new QLabel(QStringLiteral("结束时间："), pnlMoreDate));
    moreLayout->addWidget(dtEDate);
    auto *moreOk = new QPushButton(QStringLiteral("确定"), pnlMoreDate);
    moreLayout->addWidget(moreOk);
    rgnAdvice = range(advBar, "rgnAdvice", dtSDate, dtEDate);
    btnMoreDate = new QToolButton(advBar);
    btnMoreDate->setObjectName(QStringLiteral("btnMoreDate"));
    btnMoreDate->setText(QStringLiteral("..."));
    btnAdviceSearch = search(advBar, "btnAdviceSearch");
    rdgorder = new TkivRadioGroup(advBar);
    rdgorder->setObjectName(QStringLiteral("rdgorder"));
    rdgorder->setColumns(2);
    rdgorder->setItems({QStringLiteral("升序排列"), QStringLiteral("降序排列")});
    // Descending is the default; index 0 asks for ascending.
    rdgorder->setItemIndex(1);
    // The sort choice shows only when the adviceDetail_fm SQL contains <teshu_1, in any case.
    // While it is hidden, loadAdviceList ignores it.
    rdgorder->setVisible(GetQelParam()
                             ->getSqlAppDetailByID(QStringLiteral("adviceDetail_fm"))
                             .contains(QStringLiteral("<teshu_1"), Qt::CaseInsensitive));
    // The date label, the range and the ... button go at the front of the bar in that order. The
    // search label, the edit and the sort choice go before the bar's last item, which stays last.
    int at = 0;
    advLayout->insertWidget(at++, new QLabel(QStringLiteral("开立时间："), advBar));
    advLayout->insertWidget(at++, rgnAdvice);
    advLayout->insertWidget(at++, btnMoreDate);
    advLayout->insertWidget(advLayout->count() - 1, new QLabel(QStringLiteral("查找:"), advBar));
    advLayout->insertWidget(advLayout->count() - 1, btnAdviceSearch);
    advLayout->insertWidget(advLayout->count() - 1, rdgorder);

    // Execution records: "抄送时间：" with its pop-up panel (dates and sort), "查找：".
    QWidget *exeBar = cbbexetype->parentWidget();
    auto *exeLayout = qobject_cast<QHBoxLayout *>(exeBar->layout());
    pnlPopExe = new QWidget(this, Qt::Popup);
    pnlPopExe->setObjectName(QStringLiteral("pnlPopExe"));
    auto *popLayout = new QHBoxLayout(pnlPopExe);
    dtExeStart = dateEdit(pnlPopExe, "dtExeStart");
    dtExeEdate = dateEdit(pnlPopExe, "dtExeEdate");
    rdgExeOrder = new TkivRadioGroup(pnlPopExe);
    rdgExeOrder->setObjectName(QStringLiteral("rdgExeOrder"));
    rdgExeOrder->setColumns(2);
    rdgExeOrder->setItems({QStringLiteral("升序排列"), QStringLiteral("降序排列")});
    rdgExeOrder->setItemIndex(1);
    popLayout->addWidget(new QLabel(QStringLiteral("开始时间："), pnlPopExe));
    popLayout->addWidget(dtExeStart);
    popLayout->addWidget(new QLabel(QStringLiteral("结束时间："), pnlPopExe));
    popLayout->addWidget(dtExeEdate);
    popLayout->addWidget(rdgExeOrder);
    auto *exeOk = new QPushButton(QStringLiteral("确定"), pnlPopExe);
    auto *exeCancel = new QPushButton(QStringLiteral("取消"), pnlPopExe);
    popLayout->addWidget(exeOk);
    popLayout->addWidget(exeCancel);
    // This bar has the same shape as the order list bar, but its panel also holds the sort choice
    // and a cancel button.
    rgnExe = range(exeBar, "rgnExe", dtExeStart, dtExeEdate);
    btnExcuteMore = new QToolButton(exeBar);
    btnExcuteMore->setObjectName(QStringLiteral("btnExcuteMore"));
    btnExcuteMore->setText(QStringLiteral("..."));
    btnExeSearch = search(exeBar, "btnExeSearch");
    at = 0;
    exeLayout->insertWidget(at++, new QLabel(QStringLiteral("抄送时间："), exeBar));
    exeLayout->insertWidget(at++, rgnExe);
    exeLayout->insertWidget(at++, btnExcuteMore);
    exeLayout->insertWidget(exeLayout->count() - 1, new QLabel(QStringLiteral("查找："), exeBar));
    exeLayout->insertWidget(exeLayout->count() - 1, btnExeSearch);
    for (TkivButtonedEdit *e : {btnAdviceSearch, btnExeSearch})
        e->Loaded();
    // The ranges start where the user left them ("今天" the first time).
    for (TkivDateRange *r : {rgnAdvice, rgnExe})
        r->ChangeIndex(StrToIntDef(ReadDocParam(r->objectName(), QStringLiteral("0")), 0), false);

    // When m_Events is set the change is not the user's, so nothing is stored or loaded. Otherwise
    // the range index is saved under the range's object name, the same key read above, and the
    // list reloads only when its page is current.
    auto rangeChanged = [this](TkivDateRange *r, int page) {
        if (m_Events)
            return;
        WriteDocParam(r->objectName(), QString::number(r->currentIndex()));
        if (PC->currentIndex() == page)
            PCChange();
    };
    rgnAdvice->OnQelRangeChange = [this, rangeChanged](QObject *, TDateTime, TDateTime) {
        rangeChanged(rgnAdvice, pgAdvice);
    };
    rgnExe->OnQelRangeChange = [this, rangeChanged](QObject *, TDateTime, TDateTime) {
        rangeChanged(rgnExe, pgExe);
    };
    connect(btnMoreDate, &QToolButton::clicked, this,
            [this] { QelFormEx1->PopupPanel(pnlMoreDate, btnMoreDate); });
    connect(moreOk, &QPushButton::clicked, this, [this] {
        pnlMoreDate->hide();
        loadAdviceList();
    });
    connect(btnExcuteMore, &QToolButton::clicked, this, [this] {
        // The panel is placed 2 pixels below the button by hand, unlike pnlMoreDate, which
        // PopupPanel places.
        const QPoint at = btnExcuteMore->mapToGlobal(QPoint(0, btnExcuteMore->height() + 2));
        pnlPopExe->move(at);
        pnlPopExe->show();
        pnlPopExe->raise();
    });
    connect(exeOk, &QPushButton::clicked, this, [this] {
        pnlPopExe->hide();
        loadExeList();
    });
    connect(exeCancel, &QPushButton::clicked, pnlPopExe, &QWidget::hide);
    // One filter serves both search edits: Enter finds the next match and leaves the text selected
    // for the next search.
    auto *keys = new OlSearchKeys(this, [this](TkivButtonedEdit *edit) {
        findNextAdvice();
        edit->selectAll();
        edit->setFocus();
    });
    btnAdviceSearch->installEventFilter(keys);
    btnExeSearch->installEventFilter(keys);
    // The edit's drop-down button reloads its list rather than searching.
    btnAdviceSearch->OnQelDropDown = [this](QObject *, int, int, QString &, QString &, bool &) {
        loadAdviceList();
    };
    btnExeSearch->OnQelDropDown = [this](QObject *, int, int, QString &, QString &, bool &) {
        loadExeList();
    };
}

bool TfIhpDocView::orderListKey(QKeyEvent *e)
{
    // F3 is taken only on the two list pages; returning false lets the caller handle every other
    // key.
    if (e->key() != Qt::Key_F3 || (PC->currentIndex() != pgExe && PC->currentIndex() != pgAdvice))
        return false;
    findNextAdvice();
    return true;
}

bool TfIhpDocView::loadAdviceList()
{
    // The controls are made first because the filters below read them.
    ensureOrderListControls();
    TqelParam *s = GetQelParam();
    // Returns false when the SQL app code cannot be set; nothing is loaded then.
    if (!s->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("adviceDetail")))
        return false;
    TResSql *res = s->qelResSql();
    const bool all = chkAllPatAdv->isChecked();
    // Without inid the query is not limited to one stay. A missing or unparsable m_sInid sends -1.
    if (!all) {
        const auto inid = RowId(m_sInid);
        res->AddParam(QStringLiteral("inid"), inid ? QString::number(*inid) : QStringLiteral("-1"),
                      qelStrQuoted);
    }
    // asc is sent only when the sort choice is visible and at index 0; otherwise the SQL's own
    // order holds.
    if (rdgorder->isVisible() && rdgorder->ItemIndex() == 0)
        res->AddParam(QStringLiteral("sorderby"), QStringLiteral("asc"), qelStrQuoted);
    res->AddParam(QStringLiteral("sdate"), olDate(dtSDate), qelStrQuoted);
    res->AddParam(QStringLiteral("edate"), olDate(dtEDate), qelStrQuoted);
    res->AddParam(QStringLiteral("userid"), s->m_opterID, qelStrQuoted);
    // State and kind are the values of the filters whose captions the combo boxes show.
    // olFilterValues decides what an unknown caption gives.
    res->AddParam(QStringLiteral("state"),
                  olFilterValues(AdviceStateFilters(), cbbrrstate->currentText()), qelStrQuoted);
    res->AddParam(QStringLiteral("flag"),
                  olFilterValues(AdviceKindFilters(), cbbrrtype->currentText()), qelStrQuoted);
    const QString sql = res->getsql();
    if (sql.isEmpty())
        return false;
    // The old ticks refer to rows of the old data, so the map is emptied before the reload.
    m_sAdvIDLineMap->Clear();
    // Updates are held from here to the end of the function, across both the load and the merges.
    TkivInputGrid::UpdateScope scope(sgAdvice);
    // If the grid has a patname dictionary entry, its f_UseState is set to 1 when all patients are
    // listed and to 0 for one patient.
    if (sgAdvice->IsDictLoaded() && sgAdvice->FindDictRow(QStringLiteral("patname")) >= 0)
        sgAdvice->SetDict(QStringLiteral("patname"), QStringLiteral("f_UseState"),
                          all ? QStringLiteral("1") : QStringLiteral("0"));
    if (!sgAdvice->OpenData(sql, true))
        return false;
    // The merge runs after OpenData because it reads the loaded rows.
    MergeDocListGroups(sgAdvice, false);
    // The current line may be another one now: its execution records follow.
    queueExeDetail();
    return true;
}

bool TfIhpDocView::loadExeList()
{
    ensureOrderListControls();
    TqelParam *s = GetQelParam();
    if (!s->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("fmIhpExeList")))
        return false;
    TResSql *res = s->qelResSql();
    const bool all = chkAllPatExe->isChecked();
    if (!all) {
        const auto inid = RowId(m_sInid);
        res->AddParam(QStringLiteral("inid"), inid ? QString::number(*inid) : QStringLiteral("-1"),
                      qelStrQuoted);
    }
    // Index 0 of the sort choice is ascending; any other index is descending.
    const bool desc = rdgExeOrder->ItemIndex() != 0;
    // With flow parameter kFlowExecByStart at 1 the list sorts by the order's start date,
    // otherwise by execution time. E.g. 1 with descending sends adv.startdate desc.
    const QString byStart = s->GetFlowParam(qel::params::kFlowExecByStart, 0) == 1
                                ? QStringLiteral("adv.startdate")
                                : QStringLiteral("exe.opttime");
    res->AddParam(QStringLiteral("sorderby"),
                  byStart + (desc ? QStringLiteral(" desc") : QStringLiteral(" asc")), qelStrQuoted);
    res->AddParam(QStringLiteral("userid"), s->m_opterID, qelStrQuoted);
    res->AddParam(QStringLiteral("sdate"), olDate(dtExeStart), qelStrQuoted);
    res->AddParam(QStringLiteral("edate"), olDate(dtExeEdate), qelStrQuoted);
    // The execution records filter by kind only; there is no state filter here.
    res->AddParam(QStringLiteral("type"),
                  olFilterValues(AdviceKindFilters(), cbbexetype->currentText()), qelStrQuoted);
    const QString sql = res->getsql();
    if (sql.isEmpty())
        return false;
    TkivInputGrid::UpdateScope scope(sgAdviceExe);
    if (sgAdviceExe->IsDictLoaded() && sgAdviceExe->FindDictRow(QStringLiteral("patname")) >= 0)
        sgAdviceExe->SetDict(QStringLiteral("patname"), QStringLiteral("f_UseState"),
                             all ? QStringLiteral("1") : QStringLiteral("0"));
    if (!sgAdviceExe->OpenData(sql, true))
        return false;
    MergeDocListGroups(sgAdviceExe, true);
    return true;
}

bool TfIhpDocView::findNextAdvice()
{
    ensureOrderListControls();
    // On any other page grid stays null, and nothing is searched.
    TkivInputGrid *grid = nullptr;
    QString text;
    if (PC->currentIndex() == pgExe) {
        grid = sgAdviceExe;
        text = btnExeSearch->text().trimmed();
    } else if (PC->currentIndex() == pgAdvice) {
        grid = sgAdvice;
        text = btnAdviceSearch->text().trimmed();
    }
    if (!grid || text.isEmpty())
        return false;
    const int col = grid->GetFieldCol(QStringLiteral("itemname"));
    // The search starts on the row after the current one and does not wrap. A negative Row()
    // counts as 0.
    const int current = std::max(grid->Row(), 0);
    for (int r = current + 1; r < grid->GetUseRowCount(); ++r)
        if (grid->GetValue(QStringLiteral("itemname"), QString(), r).contains(text)) {
            // Focus goes to the itemname cell, or to the current column when the grid has no
            // itemname, and the row is scrolled to the middle.
            grid->SetCellFocus(col >= 0 ? col : grid->Col(), r);
            grid->SetMiddle(col >= 0 ? col : grid->Col(), r);
            return true;
        }
    // E.g. a current row of 3 shows 从第4行..., which is the first row searched.
    ShowHintMessage(QStringLiteral("从第") + QString::number(current + 1) +
                        QStringLiteral("行往下没有检索到【") + text +
                        QStringLiteral("】相似的医嘱内容"),
                    false, 1500);
    return false;
}

void TfIhpDocView::wireOrderList()
{
    // The check column is what MergeDocListGroups uses as its carrier for the order list.
    sgAdvice->setQelCheckBoxed(true);
    // Any tick change rebuilds the whole selection map from the grid.
    sgAdvice->OnQelCheckBox = [this](QObject *, int, bool) { rebuildAdvLineMap(); };
    sgAdvice->viewport()->installEventFilter(new OlToggleOnDoubleClick(this, sgAdvice));
    // A line's colour tells its state.
    sgAdvice->OnQelDrawCell = [this](QObject *, int, int row, QString &, QPainter *canvas) {
        // Header rows and rows past the data are left as drawn. An istate that is not a number
        // becomes -1, and clDefault leaves the pen unchanged.
        if (row < sgAdvice->FixedRows() || row >= sgAdvice->GetUseRowCount())
            return;
        const TColor c = AdviceStateColor(
            StrToIntDef(sgAdvice->GetValue(QStringLiteral("istate"), QString(), row), -1));
        if (c != clDefault)
            canvas->setPen(ToQColor(c));
    };
    // Only the request button is edited, and only on a line that has a request.
    sgAdvice->setQelEdit(true);
    // A false that comes in stays false. An applyid that is empty or not an id counts as 0, so its
    // button stays read-only.
    sgAdvice->OnQelCanEdit = [this](QObject *, int col, int row, bool &canEdit) {
        const QString request = sgAdvice->GetValue(QStringLiteral("applyid"), QString(), row);
        canEdit = canEdit &&
                  sgAdvice->GetFieldName(col).compare(QLatin1String("applyid_1"),
                                                      Qt::CaseInsensitive) == 0 &&
                  RowId(request).value_or(0) != 0;
    };
    // Opens the request with the line id and the item id of the clicked row.
    sgAdvice->OnQelButtonClick = [this](QObject *, int col, int row) {
        if (sgAdvice->GetFieldName(col).compare(QLatin1String("applyid_1"), Qt::CaseInsensitive) ==
            0)
            OpenExamRequest(sgAdvice->GetValue(QStringLiteral("advDtlID"), QString(), row),
                            sgAdvice->GetValue(QStringLiteral("itemid"), QString(), row));
    };
    // Each row change only queues the detail load; loadExeDetail runs after the wait.
    sgAdvice->OnQelRowChange = [this](QObject *, int) { queueExeDetail(); };
    // The menu of the order list: the sheet of the current line changed or copied.
    pmAdvice = new QMenu(sgAdvice);
    pmAdvice->setObjectName(QStringLiteral("pmAdvice"));
    // The menu holds the same action objects as the toolbar, so their enabled state and handlers
    // are shared.
    for (QAction *a :
         {static_cast<QAction *>(act_Modify), static_cast<QAction *>(act_Ihp_CallItems),
          static_cast<QAction *>(act_Ihp_CallWhole)})
        pmAdvice->addAction(a);
    sgAdvice->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sgAdvice, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmAdvice->popup(sgAdvice->mapToGlobal(at)); });
}

void TfIhpDocView::queueExeDetail()
{
    // The event is queued on sgAdvice under kExeDetailEvent with a 200 ms wait.
    QelFormEx1->SetEventEx(
        QLatin1String(kExeDetailEvent), [this](QObject *) { loadExeDetail(); }, kExeDetailWaitMs,
        sgAdvice);
}

bool TfIhpDocView::calAdvice(int mode)
{
    ensureListPages();
    // sheet is empty when the current row is a header row or lies past the data.
    const int row = sgAdvice->Row();
    const QString sheet = row >= sgAdvice->FixedRows() && row < sgAdvice->GetUseRowCount()
                              ? sgAdvice->GetValue(QStringLiteral("adviceid"), QString(), row)
                              : QString();
    QStringList lines;
    // Only mode 4 sends the ticked line ids, joined by commas in the map's order. The other modes
    // send an empty list.
    if (mode == 4)
        for (int i = 0; i < m_sAdvIDLineMap->getCount(); ++i)
            lines << m_sAdvIDLineMap->getKeyName(i);
    return CalAdvice(this, mode, sheet.trimmed(), lines.join(QLatin1Char(',')));
}

bool TfIhpDocView::loadExeDetail()
{
    // Without the detail grid, nothing is loaded and false is returned.
    if (!SGrrexedetail)
        return false;
    const int row = sgAdvice->Row();
    const auto line = row >= sgAdvice->FixedRows() && row < sgAdvice->GetUseRowCount()
                          ? RowId(sgAdvice->GetValue(QStringLiteral("advDtlID"), QString(), row))
                          : std::nullopt;
    int count = 0;
    // With no valid line id, the detail grid is cleared and the label shows 0.
    if (!line) {
        SGrrexedetail->ClearGrid(2);
    } else {
        TqelParam *s = GetQelParam();
        if (!s->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("adviceExeRecord")))
            return false;
        s->qelResSql()->AddParam(QStringLiteral("detailid"), QString::number(*line), qelStrQuoted);
        const QString sql = s->qelResSql()->getsql();
        // An empty SQL or a failed open returns false and leaves the label as it was.
        if (sql.isEmpty() || !SGrrexedetail->OpenData(sql, true))
            return false;
        // Only rows with a valid id are counted, so an empty trailing row adds nothing. E.g. three
        // records and one blank row give （3）次.
        for (int r = SGrrexedetail->FixedRows(); r < SGrrexedetail->GetUseRowCount(); ++r)
            count += RowId(SGrrexedetail->GetValue(QStringLiteral("id"), QString(), r)) ? 1 : 0;
    }
    lblExeDetail->setText(QStringLiteral("医嘱执行记录（") + QString::number(count) +
                          QStringLiteral("）次"));
    return true;
}

void TfIhpDocView::rebuildAdvLineMap()
{
    if (!sgAdvice)
        return;
    // The map is rebuilt from scratch on each call, so lines no longer ticked drop out.
    m_sAdvIDLineMap->Clear();
    for (int r = sgAdvice->FixedRows(); r < sgAdvice->GetUseRowCount(); ++r) {
        if (!sgAdvice->GetChecked(r))
            continue;
        const QString id = sgAdvice->GetValue(QStringLiteral("advDtlID"), QString(), r).trimmed();
        if (id.isEmpty())
            continue;
        m_sAdvIDLineMap->Add(id,
                             sgAdvice->GetValue(QStringLiteral("istate"), QString(), r).trimmed() +
                                 QLatin1Char('|') + QString::number(r));
    }
}

namespace
{
QList<DocSelectionEntry> olSelection(const TqelMap &map)
{
    // The entries keep the map's order.
    QList<DocSelectionEntry> entries;
    for (int i = 0; i < map.getCount(); ++i)
        entries.append({map.getKeyName(i), map.getValue(i)});
    return entries;
}

// Sorts the ticked lines; false (the action ends) after the hint of an empty selection, a
// refusal or nothing left. *ids is the checked list of accepted lines.
bool olSortOrRefuse(TfIhpDocView *view, DocListAction action, const QString &word,
                    const QSet<QString> &executed, const QSet<QString> &copied, QString *ids)
{
    // When nothing is ticked, the hint is built from the action and the word and is shown as a
    // plain message, not an error.
    if (view->m_sAdvIDLineMap->getCount() == 0) {
        view->ShowHintMessage(DocListNothingTicked(action, word), false, 1500);
        return false;
    }
    const QList<DocSelectionEntry> entries = olSelection(*view->m_sAdvIDLineMap);
    const DocSortedSelection sorted =
        SortDocSelection(action, entries, word, executed, copied);
    // A refusal is shown as an error hint and the whole action stops, even if some lines were
    // acceptable.
    if (!sorted.refusal.isEmpty()) {
        view->ShowHintMessage(sorted.refusal, true, 1500);
        return false;
    }
    if (sorted.accepted.isEmpty()) {
        view->ShowHintMessage(DocListNothingAccepted(action, word), false, 1500);
        return false;
    }
    // If CheckedIdList rejects the joined ids, the action ends without a hint.
    const auto list = CheckedIdList(sorted.accepted.join(QLatin1Char(',')));
    if (!list)
        return false;
    *ids = *list;
    return true;
}

bool olAsk(const QString &question)
{
    TAppPara *para = GetAppPara();
    // A missing AppPara counts as No.
    return para && para->qelMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

qint64 olNewKey()
{
    TAppPara *para = GetAppPara();
    // Returns 0 when there is no AppPara.
    return para ? para->GetKeyID() : 0;
}

// After a call the server took: the ticks are gone, "<done>成功" shows and the log row
// "医嘱单<done>成功" is keyed by the ids.
void olSucceeded(TfIhpDocView *view, const QString &done, const QString &ids)
{
    // The ticks are dropped from the map; the grid itself is reloaded by the callers' PCChange.
    view->m_sAdvIDLineMap->Clear();
    view->ShowHintMessage(done + QStringLiteral("成功"), false, 1500);
    view->SetLogByDB(QStringLiteral("医嘱单") + done + QStringLiteral("成功"), ids);
}

enum class OlSent { No, Failed, Done };
// Asks the question, then sends the operation for the ids; a failed call has been shown.
OlSent olAskAndSend(TfIhpDocView *view, const QString &question, AdviceOp op, const QString &ids,
                    const QString &done)
{
    // Declining sends nothing and shows nothing.
    if (!olAsk(question))
        return OlSent::No;
    const QString call = AdviceCallForIds(op, ids, GetQelParam()->m_opterID, olNewKey());
    // An empty call also counts as a failure.
    if (call.isEmpty() || !view->exeCommProc(call, false))
        return OlSent::Failed;
    olSucceeded(view, done, ids);
    return OlSent::Done;
}

void olPush(const QString &value)
{
    // Tells other listeners on IhpBroadcastKey what changed.
    GetQelParam()->SendTCPMess(IhpBroadcastKey(), value, true);
}
} // namespace

void TfIhpDocView::act_Ihp_CheckExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Ihp_Check);
    // Does nothing when the lock is skipped or the action is disabled.
    if (lock.Skipped() || !act_Ihp_Check->isEnabled())
        return;
    // w is the action's word used in the hints and the log, chosen by m_isDocChk.
    const QString w = DocCheckWord(m_isDocChk);
    QString ids;
    // The check passes no executed or copied sets. On any early end, m_sOptseqID is cleared.
    if (!olSortOrRefuse(this, DocListAction::Check, w, {}, {}, &ids)) {
        m_sOptseqID.clear();
        return;
    }
    const QString opter = GetQelParam()->m_opterID;
    QString call;
    // With m_isDocChk the ids go straight into a submit call. Otherwise they are staged first and
    // the check call names the batch.
    if (m_isDocChk) {
        call = AdviceCallForIds(AdviceOp::Submit, ids, opter, olNewKey());
    } else {
        // One transaction stages the whole batch, the purge first.
        const auto batch = StageAdviceBatch(this, ids);
        if (!batch) {
            m_sOptseqID.clear();
            return;
        }
        // The batch number is held in m_sOptseqID while the call runs.
        m_sOptseqID = QString::number(*batch);
        call = AdviceCallForBatch(AdviceOp::Check, *batch, opter, olNewKey());
    }
    // A failed call returns with the ticks kept.
    if (call.isEmpty() || !exeCommProc(call, false))
        return;
    m_sOptseqID.clear();
    olSucceeded(this, w, ids);
    // PCChange reloads the current page. Other clients are then told, with the 80601000_ prefix
    // followed by the ids.
    PCChange();
    olPush(QStringLiteral("80601000_") + ids);
}

void TfIhpDocView::act_Ihp_RtnCheckAdviceExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Ihp_UnCheck);
    if (lock.Skipped() || !act_Ihp_UnCheck->isEnabled())
        return;
    const DocListAction action = DocListAction::RevokeCheck;
    // The empty case is tested here because the queries below run before olSortOrRefuse.
    if (m_sAdvIDLineMap->getCount() == 0) {
        ShowHintMessage(DocListNothingTicked(action, QString()), false, 1500);
        return;
    }
    QSet<QString> executed, copied;
    // Each ticked line is looked up twice: a record in state 1 puts it in executed, and one in
    // state 0 puts it in copied, so a line can be in both. Lines whose id does not parse are not
    // looked up.
    for (const DocSelectionEntry &e : olSelection(*m_sAdvIDLineMap)) {
        const auto id = RowId(e.lineId);
        if (!id)
            continue;
        for (const char *state : {"1", "0"}) {
            // The query returns 1 when any record matches and 0 otherwise.
            const QString sql =
                QStringLiteral("select case count(*) when 0 then 0 else 1 end count  from "
                               "t_ihp_advice_exe where state = ") +
                QLatin1String(state) + QStringLiteral(" and advicedetailid = ") +
                QString::number(*id);
            TADOQuery q;
            // The first failed query stops the action with the SQL shown in an error hint.
            if (!OpenSQL(sql, &q)) {
                ShowHintMessage(QStringLiteral("执行sql消息'") + sql + QStringLiteral("'失败"),
                                true, 1500);
                return;
            }
            if (!q.Eof() && qel::sql::FieldText(q, "count") == QLatin1String("1"))
                (*state == '1' ? executed : copied).insert(e.lineId);
        }
    }
    QString ids;
    // Only a failed call returns before PCChange; a refusal or an empty selection returns through
    // olSortOrRefuse.
    if (!olSortOrRefuse(this, action, QString(), executed, copied, &ids) ||
        olAskAndSend(this, QStringLiteral("是否撤销已校对的医嘱单到草稿状态"),
                     AdviceOp::RevokeCheck, ids, QStringLiteral("撤销校对")) == OlSent::Failed)
        return;
    PCChange();
}

void TfIhpDocView::act_Ihp_TerminateExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Stop);
    if (lock.Skipped() || !act_Stop->isEnabled())
        return;
    QString ids;
    if (!olSortOrRefuse(this, DocListAction::Stop, QString(), {}, {}, &ids))
        return;
    // m_isDocTermi makes the stop pending until a nurse confirms it, with its own question.
    const AdviceOp op = m_isDocTermi ? AdviceOp::StopPending : AdviceOp::Stop;
    const QString question =
        m_isDocTermi ? QStringLiteral("停止后将标记该医嘱单为待停止状态，并由护士确认停用\n"
                                      "是否确认要停止该医嘱单")
                     : QStringLiteral("停止后该医嘱单将无法继续执行\n是否确认要停止该医嘱单");
    // The page reloads and the push goes out unless the call failed.
    if (olAskAndSend(this, question, op, ids, QStringLiteral("停止")) == OlSent::Failed)
        return;
    PCChange();
    olPush(QStringLiteral("80601000_") + ids);
}

void TfIhpDocView::act_Ihp_Terminate_BackExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_UnStop);
    if (lock.Skipped() || !act_UnStop->isEnabled())
        return;
    QString ids;
    if (!olSortOrRefuse(this, DocListAction::RevokeStop, QString(), {}, {}, &ids) ||
        olAskAndSend(this, QStringLiteral("是否撤销已停止的医嘱单到校对状态"), AdviceOp::RevokeStop,
                     ids, QStringLiteral("撤销停止")) == OlSent::Failed)
        return;
    PCChange();
}

void TfIhpDocView::delSelAdvice(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Delete);
    if (lock.Skipped() || !act_Delete->isEnabled())
        return;
    QString ids;
    if (!olSortOrRefuse(this, DocListAction::Delete, QString(), {}, {}, &ids))
        return;
    if (olAsk(QStringLiteral("删除该医嘱单将无法恢复，是否继续"))) {
        // Deletion builds its own call rather than using AdviceCallForIds, and its failure gets
        // its own hint.
        const QString call = DeleteDraftsCall(ids);
        if (call.isEmpty() || !exeCommProc(call, false)) {
            ShowHintMessage(QStringLiteral("删除医嘱单时出现错误"), false, 1500);
            return;
        }
        m_sAdvIDLineMap->Clear();
    }
    PCChange();
    // The push carries the doctor menu id rather than the ids.
    olPush(QString::number(ids::kDoctorMenu));
}

void TfIhpDocView::ac_Ihp_InvalidExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Ihp_Invalid);
    if (lock.Skipped())
        return;
    // The void takes the grid's ticked advDtlID values directly, not m_sAdvIDLineMap.
    const auto ids = CheckedIdList(sgAdvice->GetCheckedValue(QStringLiteral("advDtlID")));
    if (!ids) {
        ShowHintMessage(QStringLiteral("请选择医嘱单"), false, 1500);
        return;
    }
    TADOQuery q;
    // Finds lines that have an execution record in state 1 or a dispense id above 0.
    if (!OpenSQL(QStringLiteral("SELECT distinct advicedetailid,state,dispenseid from "
                                "t_ihp_advice_exe  where (STATE =1 OR dispenseid >0) AND "
                                "advicedetailid in(") +
                     *ids + QLatin1Char(')'),
                 &q))
        return;
    QList<VoidChargeRow> charges;
    for (q.First(); !q.Eof(); q.Next())
        charges.append({qel::sql::FieldText(q, "advicedetailid"), qel::sql::FieldText(q, "state"),
                        qel::sql::FieldText(q, "dispenseid")});
    if (!charges.isEmpty()) {
        // The grid's row numbers and line ids are given to VoidRefusalText with those lines to
        // build the refusal.
        QList<VoidListRow> rows;
        for (int r = sgAdvice->FixedRows(); r < sgAdvice->GetUseRowCount(); ++r)
            rows.append({r, sgAdvice->GetValue(QStringLiteral("advDtlID"), QString(), r)});
        const QString refusal = VoidRefusalText(rows, charges);
        if (!refusal.isEmpty()) {
            ShowHintMessage(refusal, true, 1500);
            return;
        }
    }
    // The update itself holds the rule for every line, so a charge line executed or
    // dispensed after the query still refuses the whole void.
    const int count = int(ids->count(QLatin1Char(',')) + 1);
    TStringList sqls;
    // Lines get state 8 only where no execution record is in state 1 or has a dispense id above 0.
    sqls.Add(QStringLiteral("update T_Ihp_Advice_Detail set state = 8 where id in (") + *ids +
             QStringLiteral(") and not exists (select 1 from t_ihp_advice_exe e where "
                            "e.advicedetailid = T_Ihp_Advice_Detail.id and (e.state = 1 or "
                            "e.dispenseid > 0))"));
    // The guard gets count and the message to show when the data has changed.
    sqls.Add(RowsGuardStatement(count, QStringLiteral("数据有变动请刷新后再试")));
    sqls.Add(QStringLiteral("update t_ihp_advice_exe set state = 2 where advicedetailid in (") +
             *ids + QLatin1Char(')'));
    // The log row is a statement of the same transaction: no void without its log.
    sqls.Add(OptLogInsert(QStringLiteral("医嘱单作废成功"), *ids, -1));
    // All four statements run in one transaction; on failure nothing further happens here, and the
    // ticks stay.
    if (!TransSQL(sqls))
        return;
    m_sAdvIDLineMap->Clear();
    ShowHintMessage(QStringLiteral("医嘱单作废成功"), false, 1500);
    PCChange();
}

void TfIhpDocView::act_Ihp_ReturnExecute(QObject *)
{
    // Needs the action enabled and a data row current in the execution records.
    if (!act_Ihp_Refund->isEnabled() || sgAdviceExe->Row() < sgAdviceExe->FixedRows())
        return;
    const QString inid = sgAdviceExe->GetValue(QStringLiteral("inid")).trimmed();
    const QString exeId = sgAdviceExe->GetValue(QStringLiteral("advexeid")).trimmed();
    const QString amt = sgAdviceExe->GetValue(QStringLiteral("amt"), QStringLiteral("0")).trimmed();
    // An empty inid skips the in-hospital check; otherwise instate must be 1.
    if (!inid.isEmpty() && sgAdviceExe->GetValue(QStringLiteral("instate")).trimmed() !=
                               QLatin1String("1")) {
        ShowHintMessage(QStringLiteral("病人已经不是在院状态，该处方无法申请退费"), true, 1500);
        return;
    }
    // A negative amount marks a record that was already refunded. A missing amt reads as 0.
    if (amt.toDouble() < 0) {
        ShowHintMessage(QStringLiteral("已退费处方无法再申请退费"), true, 1500);
        return;
    }
    // The lock is taken only after the hints above, so a refused refund never takes it.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Ihp_Refund);
    if (lock.Skipped() ||
        !qel::module::RequireLentDialog(act_Ihp_Refund, QStringLiteral("TfReturnFee")))
        return;
    // Both ids must parse, or the action returns silently.
    const auto stay = RowId(inid), line = RowId(exeId);
    if (!stay || !line)
        return;
    TQelForm *dialog = qel::module::MakeLentDialog(QStringLiteral("TfReturnFee"), nullptr);
    if (!dialog)
        return;
    // The fee-return window takes the charge line as a field before its opening.
    if (IIhpDialogFields *f = DialogFields(dialog))
        f->SetDialogValue(QStringLiteral("m_sAdvExeID"), QString::number(*line));
    // On init failure the dialog is deleted here, because nothing else holds it yet.
    if (!dialog->initFm(1, QString::number(*stay), int(kPrivilegeID))) {
        delete dialog;
        return;
    }
    // A host without tabs keeps nothing: the window is freed.
    if (GetQelParam()->AddFormTab(dialog, kRefundID) < 0)
        delete dialog;
}

void TfIhpDocView::act_Ihp_AdvicePrintExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Print);
    if (lock.Skipped() ||
        !qel::module::RequireLentDialog(act_Print, QStringLiteral("TfPrintAdvice")))
        return;
    // The unique_ptr frees the dialog after the modal run, and also after a failed init.
    std::unique_ptr<TQelForm> dialog(
        qel::module::MakeLentDialog(QStringLiteral("TfPrintAdvice"), this));
    // initFm gets m_sInid unparsed, as it stands.
    if (dialog && dialog->initFm(1, m_sInid, 0))
        ShowModalDialog(dialog.get());
}

void TfIhpDocView::otherPrint()
{
    ensureOrderListControls();
    // The 停止 state prints nothing and shows 查无数据!.
    if (cbbrrstate->currentText() == QStringLiteral("停止")) {
        ShowHintMessage(QStringLiteral("查无数据!"), false, 1500);
        return;
    }
    TfQelPrint *print = GetPrintStyleForm();
    // Nothing happens if there is no print form or it lacks the app code.
    if (!print || !print->setAPPCode(QStringLiteral("ihp_DoctorPrint_other")))
        return;
    const auto inid = RowId(m_sInid);
    QString states = olFilterValues(AdviceStateFilters(), cbbrrstate->currentText());
    // Index 0, or no selection, prints every state that AdvicePrintAllStates lists.
    if (cbbrrstate->currentIndex() <= 0)
        states = AdvicePrintAllStates();
    // The sheet of the current row, or empty on a header row.
    const QString sheet = sgAdvice->Row() >= sgAdvice->FixedRows()
                              ? sgAdvice->GetValue(QStringLiteral("adviceid")).trimmed()
                              : QString();
    const QList<QPair<QString, QString>> params = {
        {QStringLiteral("inid"), inid ? QString::number(*inid) : QStringLiteral("-1")},
        {QStringLiteral("state"), states},
        {QStringLiteral("flag"), olFilterValues(AdviceKindFilters(), cbbrrtype->currentText())},
        {QStringLiteral("patientid"), m_sPatientID},
        {QStringLiteral("adviceid"), sheet},
        {QStringLiteral("sdate"), olDate(dtSDate)},
        {QStringLiteral("edate"), olDate(dtEDate)},
    };
    // first is true for the first parameter only, which is inid.
    bool first = true;
    for (const auto &[name, value] : params) {
        print->AddParam(name, value, first);
        first = false;
    }
    print->qelShowModal(wsNormal);
}
