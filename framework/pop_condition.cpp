/*
 * Implements the condition panel's drop-down picker and a small cursor over rows held in memory.
 * SetCondInfo takes the condition and the edit to write into. PopupShow then shows either the grid
 * or the tree under that edit and calls FillData. FillData gets rows through withRows (a window's
 * cursor, the template's SQL run through the panel's open-data hook, or an empty cursor) and loads
 * the visible control. Each edit of the search text goes through m_EventEx, which is set to wait
 * SearchWaitMs and whose event runs FillData. Clicks and checks end in ChooseRow, ChooseNode or
 * CollectChecked, and each of these writes text and value into the edit through setEdit.
 */
#include "framework/pop_condition.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/crmgrid/crm_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "core/data/qel_recordset_db.h"
#include "core/text/field_text.h"
#include "framework/control_ex.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

// ---- rows in memory ----

TQelRowsDB::TQelRowsDB(QStringList names_, std::vector<QStringList> rows_)
    : names(std::move(names_)), rows(std::move(rows_))
{
}

QString TQelRowsDB::GetValue(quint16 fieldIndex, qint64 recNo) const
{
    // A negative recNo means the current record FRecNo. A record past the end (recNo 5 with 3
    // rows) answers an empty string. So does a field index beyond that row's length, through
    // QStringList::value.
    const qint64 r = recNo < 0 ? FRecNo : recNo;
    return r < qint64(rows.size()) ? rows[size_t(r)].value(fieldIndex) : QString();
}

int TQelRowsDB::getFieldIndex(const QString &fieldName) const
{
    // Linear search that ignores case: with names {ID, PID, Name}, "name" gives 2 and an unknown
    // name gives -1.
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// ---- the picker ----

TfQelPopCondition::TfQelPopCondition(TQelCondition *owner)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), m_QelCondition(owner)
{
    setObjectName(QStringLiteral("fQelPopCondition"));
    setWindowTitle(QStringLiteral("通用查询"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto *top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(60, 2, 2, 2);
    btnsearch = new TkivLabeledEdit(pnlTop);
    btnsearch->setObjectName(QStringLiteral("btnsearch"));
    btnsearch->setLabelPosition(lpLeft);
    btnsearch->setQelCaption(QStringLiteral("检索："));
    btnExit = new QPushButton(QStringLiteral("重置"), pnlTop);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setToolTip(QStringLiteral("重置当前选中条件"));
    top->addWidget(btnsearch, 1);
    top->addWidget(btnExit);
    layout->addWidget(pnlTop);

    // Grid and tree are both built once and share the layout below the top panel; PopupShow shows
    // only the one the condition type asks for.
    SG = new TCrmGrid(this);
    SG->setObjectName(QStringLiteral("SG"));
    TV = new TkivTreeView(this);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setQelIDName(QStringLiteral("ID"));
    TV->setQelParentName(QStringLiteral("PID"));
    TV->setQelTextName(QStringLiteral("Name"));
    TV->setQelCheckBox(false);
    TV->Loaded();
    layout->addWidget(SG, 1);
    layout->addWidget(TV, 1);
    TV->hide();
    resize(460, 320);

    // The helper measures time with the tick counter and sleeps the thread when it waits; its
    // event refills the list with the current search text.
    TQelEventClock clock;
    clock.nowMs = [] { return TickCountMs(); };
    clock.sleepMs = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    m_EventEx = std::make_unique<TQelEventEx>(clock);
    m_EventEx->setQelEventWaitMs(SearchWaitMs);
    m_EventEx->OnQelEvent = [this](QObject *) { FillData(); };

    // textEdited fires only for user typing, so the clear() calls in SetCondInfo and prepareTree
    // do not start a search.
    connect(btnsearch, &QLineEdit::textEdited, this, [this] { m_EventEx->Execute(this); });
    connect(btnExit, &QPushButton::clicked, this, [this] { Reset(); });
    // The filter watches the search box for Enter and watches the grid's viewport and the top
    // panel for double clicks (see eventFilter).
    btnsearch->installEventFilter(this);
    pnlTop->installEventFilter(this);
    SG->viewport()->installEventFilter(this);

    // Single-choice grid: a click writes the clicked row at once, and ChooseRow closes the picker
    // only when the row carried a value.
    SG->OnQelClick = [this](QObject *) {
        if (m_condInfo.qelType == qelCondSGRadio)
            ChooseRow(SG->Row());
    };
    // A row check that completes the list also checks the title box: both raise the event,
    // so the collection runs once after the whole change.
    SG->OnQelCheckBox = [this](QObject *, int, bool) {
        if (m_condInfo.qelType == qelCondSGCheckBox)
            scheduleCollect();
    };
    // A check changes the node's children and parents as well, each raising the event.
    TV->OnQelCheckNode = [this](QObject *) {
        if (m_condInfo.qelType == qelCondTVCheckBox)
            scheduleCollect();
    };
    TV->OnQelCheck = [this](QObject *, TTreeNode *) {
        if (m_condInfo.qelType == qelCondTVCheckBox)
            scheduleCollect();
    };
    // A single-choice tree writes the clicked node. A check-box tree may have changed a check on
    // the click, so a collection is scheduled.
    connect(TV, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (m_condInfo.qelType == qelCondTVRadio)
            ChooseNode(TV->TreeModel()->nodeOf(index));
        else if (m_condInfo.qelType == qelCondTVCheckBox)
            scheduleCollect();
    });
}

// Coalesces a burst of check events into one collection. The first call sets m_collectPending and
// posts a queued call, and later calls return until that call runs; it clears the flag before
// collecting, so checks made during CollectChecked schedule again. The call is bound to this as
// context, so Qt drops it if the picker is destroyed first.
void TfQelPopCondition::scheduleCollect()
{
    if (m_collectPending)
        return;
    m_collectPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_collectPending = false;
            CollectChecked();
        },
        Qt::QueuedConnection);
}

TfQelPopCondition::~TfQelPopCondition()
{
    // m_EventEx is destroyed only after this body, as a member. Clearing its event first keeps a
    // late event from calling FillData on a picker that is being torn down.
    m_EventEx->OnQelEvent = nullptr;
}

bool TfQelPopCondition::isTree() const
{
    // Only the two TV types use the tree; every other condition type, including unknown ones, uses
    // the grid.
    return m_condInfo.qelType == qelCondTVRadio || m_condInfo.qelType == qelCondTVCheckBox;
}

bool TfQelPopCondition::isMulti() const
{
    return m_condInfo.qelType == qelCondSGCheckBox || m_condInfo.qelType == qelCondTVCheckBox;
}

void TfQelPopCondition::SetCondInfo(const TqelConditionInfo &condInfo, TkivButtonedEdit *edit)
{
    // A panel colour other than clBtnFace tints the picker's background. The palette is never set
    // back, so a later condition in clBtnFace keeps the previous tint.
    if (m_QelCondition && m_QelCondition->Color() != clBtnFace) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, ToQColor(ColorToRGB(m_QelCondition->Color())));
        setPalette(pal);
    }
    m_condInfo = condInfo;
    btnsearch->clear();
    setWindowTitle(condInfo.caption);
    m_ButtonedEdit = edit;
    // The edit's current value is remembered so that FillData can select the matching row or node
    // when the picker opens.
    m_ButtonedEditValue = edit ? edit->GetValue(QString()) : QString();
    FAppID = condInfo.appID;
    // FSGTitle is cleared before the hint callback is asked; prepareGrid falls back to it when the
    // condition names no dictionary.
    FSGTitle.clear();
    QString hint;
    if (m_QelCondition && m_QelCondition->OnGetConditionHint)
        hint = m_QelCondition->OnGetConditionHint(FAppID, FSGTitle);
    btnsearch->setQelHintText(hint);
    btnsearch->setToolTip(hint);
}

// Builds the grid's columns either from each record of the dictionary cursor named by appDictName
// (its values go to SetDict) or from FSGTitle through the control helper. Answers whether any
// column resulted. It is false too when the cursor cannot be had or neither source is set, and
// PopupShow then shows a hint and nothing else.
bool TfQelPopCondition::prepareGrid()
{
    SG->setQelCheckBoxed(m_condInfo.qelType == qelCondSGCheckBox);
    if (!m_condInfo.appDictName.isEmpty()) {
        TQelDB *db = m_QelCondition->GetQelDB(m_condInfo.appDictName, 2);
        if (!db)
            return false;
        SG->BeginUpdate();
        SG->InitDefaultDictHead();
        if (db->RecordCount() > 0) {
            // The RecordCount test keeps an empty cursor from being read at all; the do/while
            // walks from First until Next answers false.
            db->First();
            do {
                TStringList lines;
                db->GetValueList(lines, true);
                SG->SetDict(lines, false);
            } while (db->Next());
        }
        SG->EndUpdate();
        // The cursor goes back to the panel before the answer, whatever the column count.
        m_QelCondition->ReleaseQelDB(db);
        return SG->GetDictCount() > 0;
    }
    if (!FSGTitle.isEmpty()) {
        QString dictName;
        QelControlEx().SetSGDataDict(SG, FSGTitle, dictName, true);
        return SG->GetDictCount() > 0;
    }
    return false;
}

void TfQelPopCondition::prepareTree()
{
    TV->setQelCheckBox(m_condInfo.qelType == qelCondTVCheckBox);
    TV->setQelRootName(m_condInfo.RootName);
    // Rows under this parent ID are the first level (the tree's own default without one).
    TV->setQelRootID(m_condInfo.RootID.isEmpty() ? QStringLiteral("0") : m_condInfo.RootID);
    // Clearing the search text makes FillData store an empty condition for the first fill of the
    // tree.
    btnsearch->clear();
}

// Places the picker 10 pixels left of the edit and 1 pixel below its bottom, but never left of the
// screen's edge. An edit at (300, 100) of height 24 gives (290, 125); one at x=5 on a screen
// starting at 0 gives x=0.
QPoint TfQelPopCondition::PopupPos(const QRect &editGlobal, int screenLeft)
{
    return QPoint(std::max(screenLeft, editGlobal.left() - 10),
                  editGlobal.top() + editGlobal.height() + 1);
}

bool TfQelPopCondition::PopupShow()
{
    // The control not in use is hidden before the other one is prepared, so only one of them takes
    // the layout's room.
    if (isTree()) {
        SG->hide();
        TV->show();
        prepareTree();
    } else {
        TV->hide();
        SG->show();
        if (!prepareGrid()) {
            if (m_QelCondition && m_QelCondition->OnQelShowHint)
                m_QelCondition->OnQelShowHint(QStringLiteral("表格标题不能为空"), true);
            return false;
        }
    }
    if (m_ButtonedEdit) {
        // The edit's top-left corner in global coordinates with its size. Without a screen, the
        // screen's left edge is taken as 0.
        const QRect r(m_ButtonedEdit->mapToGlobal(QPoint(0, 0)), m_ButtonedEdit->size());
        const QScreen *screen = m_ButtonedEdit->screen();
        move(PopupPos(r, screen ? screen->geometry().left() : 0));
    }
    // The picker is shown, activated and given focus in the search box before it is filled, so
    // typing goes straight to the filter.
    show();
    activateWindow();
    btnsearch->setFocus();
    FillData();
    return true;
}

void TfQelPopCondition::withRows(const QString &appID, const std::function<void(TQelDB &)> &fill)
{
    // The rows go to the grid or tree straight from where they are: a window's cursor is
    // read once (kept when its rows are frozen), query rows are frozen and kept.
    if (m_QelCondition && !appID.isEmpty()) {
        if (m_QelCondition->onGetQELDB) {
            // The cursor is released as soon as fill returns, so fill must not keep it.
            if (TQelDB *db = m_QelCondition->GetQelDB(appID, 1)) {
                fill(*db);
                m_QelCondition->ReleaseQelDB(db);
                return;
            }
        } else {
            // Without a cursor source the template's SQL runs through the window.
            const QString sql = m_QelCondition->getSqlByAppID(appID);
            if (!sql.isEmpty() && m_QelCondition->OnQelOpenData) {
                TADOQuery query;
                query.setSQL(sql);
                if (m_QelCondition->OnQelOpenData(this, &query)) {
                    fill(*TQelRecordsetDB::FrozenQueryRows(query));
                    return;
                }
            }
        }
    }
    // Every failed path ends here, so fill runs exactly once on each call, given an empty cursor
    // when no rows were got.
    TQelRowsDB none;
    fill(none);
}

void TfQelPopCondition::FillData()
{
    if (!m_QelCondition)
        return;
    // The search text is stored as the panel's condition before the rows are asked for.
    m_QelCondition->FCondition = btnsearch->text();
    withRows(FAppID, [this](TQelDB &db) {
        // While m_filling is set, CollectChecked ignores calls, so check changes caused by the
        // refill are not taken as choices.
        m_filling = true;
        if (isTree())
            fillTree(db);
        else
            fillGrid(db);
        m_filling = false;
    });
    // With a remembered value, a single-choice picker returns to it: the grid row whose
    // ResultField matches, or for a radio tree the matching node. Grid rows start at 1, so 0 or
    // less means no match. Check-box pickers are not restored.
    if (m_ButtonedEditValue.isEmpty())
        return;
    if (!isTree()) {
        const int row = SG->GetRowByValue(m_condInfo.ResultField, m_ButtonedEditValue, 1);
        if (row > 0)
            SG->setRow(row);
    } else if (m_condInfo.qelType == qelCondTVRadio) {
        if (TTreeNode *node = TV->FindTreeNode(m_condInfo.ResultField, m_ButtonedEditValue, 0))
            TV->setSelected(node);
    }
}

void TfQelPopCondition::fillGrid(TQelDB &db)
{
    SG->UpdateData(&db);
}

void FillConditionTree(TkivTreeView *TV, TQelDB &db, const TqelConditionInfo &condInfo)
{
    // Rows whose parent is neither the root ID nor another row (cycles included) are left
    // out by the tree.
    TV->UpdateData(&db);
    if (!condInfo.RootName.isEmpty()) {
        // The tree's first top item is taken as the added root entry. Its ID and text are set to
        // the root ID and RootName, so it reads like a row.
        if (TTreeNode *root = TV->TopItem(0)) {
            TV->SetValue(root, TV->QelIDName(), TV->QelRootID());
            TV->SetValue(root, TV->QelTextName(), condInfo.RootName);
        }
    }
    TV->expandAll();
}

void TfQelPopCondition::fillTree(TQelDB &db)
{
    FillConditionTree(TV, db, m_condInfo);
}

// Does nothing once the edit is gone, because the QPointer clears itself when the edit is
// destroyed. Otherwise it writes value and text, remembers the value for the next fill and asks
// the panel to refresh.
void TfQelPopCondition::setEdit(const QString &text, const QString &value)
{
    if (!m_ButtonedEdit)
        return;
    m_ButtonedEdit->InitValue(value, text);
    m_ButtonedEditValue = value;
    if (m_QelCondition)
        m_QelCondition->RequestRefresh();
}

// Walks the checked tree nodes or grid rows in order. Entries with an empty value are skipped and
// not counted. Each other value is quoted with its inner quotes doubled, and its shown text is
// collected beside it. Past MaxChoices the walk stops and a hint is shown, so the first MaxChoices
// are kept.
void TfQelPopCondition::CollectChecked()
{
    if (m_filling || !isMulti())
        return;
    QString value, text;
    int count = 0;
    bool over = false;
    auto add = [&](QString v, const QString &t) {
        if (v.isEmpty())
            return true;
        // The count is raised before the test, so the entry that would be number MaxChoices+1 sets
        // over and is not added.
        if (++count > TQelCondition::MaxChoices) {
            over = true;
            return false;
        }
        value += QStringLiteral(",'") + v.replace(QLatin1Char('\''), QStringLiteral("''")) +
                 QLatin1Char('\'');
        text += QStringLiteral(", ") + t;
        return true;
    };
    const QString &rf = m_condInfo.ResultField;
    const QString &df = m_condInfo.displayField;
    if (isTree()) {
        // The root entry stands for everything and is no choice of its own.
        const TTreeNode *root = m_condInfo.RootName.isEmpty() ? nullptr : TV->TopItem(0);
        for (int i = 0; i < TV->NodeCount(); ++i) {
            const TTreeNode *node = TV->Node(i);
            if (node == root || !TV->GetNodeChecked(node))
                continue;
            if (!add(TV->GetValue(node, rf), TV->GetValue(node, df)))
                break;
        }
    } else {
        // Row 0 is the title row; GetUseRowCount bounds the rows in use.
        for (int r = 1; r < SG->GetUseRowCount(); ++r) {
            if (!SG->GetChecked(r))
                continue;
            if (!add(SG->GetValue(rf, QString(), r), SG->GetValue(df, QString(), r)))
                break;
        }
    }
    if (over && m_QelCondition && m_QelCondition->OnQelShowHint)
        m_QelCondition->OnQelShowHint(QStringLiteral("数据只能选择【") +
                                          QString::number(TQelCondition::MaxChoices) +
                                          QStringLiteral("】条"),
                                      true);
    // Drops the leading comma of each list: values a and O'b build ",'a','O''b'", which becomes
    // "'a','O''b'".
    value.remove(0, 1);
    text.remove(0, 1);
    // After an overflow, count stands at MaxChoices+1, so the stored count is capped.
    m_iSelectCount = std::min(count, TQelCondition::MaxChoices);
    // Nothing checked any more: the edit must not keep the last choice.
    setEdit(value.isEmpty() ? QString() : text, value);
}

// Ignores the title row and rows past those in use. The edit gets the row's fields even when the
// value is empty, but only a row with a value closes the picker.
void TfQelPopCondition::ChooseRow(int row)
{
    if (row < 1 || row >= SG->GetUseRowCount())
        return;
    const QString value = SG->GetValue(m_condInfo.ResultField, QString(), row);
    setEdit(SG->GetValue(m_condInfo.displayField, QString(), row), value);
    if (!value.isEmpty())
        hide();
}

void TfQelPopCondition::ChooseNode(TTreeNode *node)
{
    // A node that belongs to another tree view is ignored.
    if (!node || node->TreeView() != TV)
        return;
    setEdit(TV->GetValue(node, m_condInfo.displayField),
            TV->GetValue(node, m_condInfo.ResultField));
}

// Clears both the text and the value of the edit, then closes the picker.
void TfQelPopCondition::Reset()
{
    setEdit(QString(), QString());
    hide();
}

// Enter in the search box of a tree picker searches node names for the typed text, moves focus to
// the tree and is consumed. A double click on the grid's rows closes a single-choice grid picker,
// and one on the top panel closes a single-choice tree picker. Those clicks still pass on to the
// base filter.
bool TfQelPopCondition::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == btnsearch && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && isTree()) {
            QelControlEx().SearchTVName(TV, btnsearch->text(), QStringLiteral("name"));
            TV->setFocus();
            return true;
        }
    }
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (watched == SG->viewport() && m_condInfo.qelType == qelCondSGRadio)
            hide();
        else if (watched == pnlTop && m_condInfo.qelType == qelCondTVRadio)
            hide();
    }
    return QWidget::eventFilter(watched, e);
}
