/*
 * Pops up the selection list for one report condition. Prepare reads the condition's template and
 * hint through the panel's callbacks and shows either the grid or the tree. Reload fills it from
 * the panel's SQL, using the search text as the filter. In the grid, typing reloads through a
 * waited event. Each check updates the comma lists m_sValue and m_sText, which outlive reloads and
 * re-check rows. In the tree, Enter or F3 searches by name. Confirm gathers and bounds the choice,
 * and getValue returns it only when confirmed.
 */
#include "modules/startup/reports/pop_condition_dialog.h"

#include "controls/grids/crmgrid/crm_grid.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/trees/tree_view.h"
#include "core/data/qel_recordset_db.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/control_ex.h"
#include "framework/dm.h"
#include "modules/startup/reports/general_report.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/timer.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace qel::startup
{

TfPopCondition::TfPopCondition(QWidget *parent) : TQelForm(parent)
{
    setObjectName(QStringLiteral("fPopCondition"));
    setWindowTitle(QStringLiteral("通用查询"));
    resize(460, 380);
    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    edSearch = new TkivLabeledEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setLabelPosition(lpLeft);
    edSearch->setQelCaption(QStringLiteral("检索："));
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    top->addWidget(edSearch, 1);
    top->addWidget(btnOK);
    top->addWidget(btnCancel);
    lay->addLayout(top);
    SG = new TCrmGrid(this);
    SG->setObjectName(QStringLiteral("SG"));
    TV = new TkivTreeView(this);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setQelIDName(QStringLiteral("ID"));
    TV->setQelParentName(QStringLiteral("PID"));
    TV->setQelTextName(QStringLiteral("Name"));
    TV->Loaded();
    lay->addWidget(SG, 1);
    lay->addWidget(TV, 1);
    TV->hide();

    // The window's tick, so that a test steps the wait with its own clock.
    TQelEventClock clock;
    clock.nowMs = [] { return TickCountMs(); };
    clock.sleepMs = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    m_EventEx = std::make_unique<TQelEventEx>(clock);
    m_EventEx->setQelEventWaitMs(SearchWaitMs);
    m_EventEx->OnQelEvent = [this](QObject *) { Reload(); };
    // The tree does not reload while typing; it searches with Enter or F3 instead (see
    // eventFilter). Nothing runs before Prepare has set a panel.
    connect(edSearch, &QLineEdit::textChanged, this, [this] {
        if (!isTree() && m_panel)
            m_EventEx->Execute(this);
    });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (Confirm())
            close();
    });
    // Leaves m_isOK false, so getValue returns empty and the caller keeps its earlier choice.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        setModalResult(2);
        close();
    });
    SG->OnQelCheckBox = [this](QObject *, int row, bool checked) { rowChecked(row, checked); };
    edSearch->installEventFilter(this);
    SG->viewport()->installEventFilter(this);
    TV->viewport()->installEventFilter(this);
    Loaded();
}

// Drops the callback so that no pending event reaches Reload once destruction has begun.
TfPopCondition::~TfPopCondition()
{
    m_EventEx->OnQelEvent = nullptr;
}

bool TfPopCondition::isTree() const
{
    return m_condInfo.qelType == qelCondTVRadio || m_condInfo.qelType == qelCondTVCheckBox;
}

void TfPopCondition::refuse(const QString &text)
{
    ShowHintMessage(text, true, 1500);
}

// Matches whole items, ignoring case, by wrapping the list in commas. ListAdd("a,b", "B") stays
// "a,b", and ListAdd("a,b", "c") gives "a,b,c".
QString TfPopCondition::ListAdd(const QString &list, const QString &item)
{
    if (list.isEmpty())
        return item;
    const QString wrapped = QLatin1Char(',') + list + QLatin1Char(',');
    if (wrapped.contains(QLatin1Char(',') + item + QLatin1Char(','), Qt::CaseInsensitive))
        return list;
    return list + QLatin1Char(',') + item;
}

// A single pass skips a second occurrence that shares a comma with the first. For ",a,b,b,c," and
// "b", one pass gives ",a,b,c,", the next ",a,c,", and the result is "a,c".
QString TfPopCondition::ListRemove(const QString &list, const QString &item)
{
    if (list.compare(item, Qt::CaseInsensitive) == 0)
        return QString();
    QString wrapped = QLatin1Char(',') + list + QLatin1Char(',');
    const QString needle = QLatin1Char(',') + item + QLatin1Char(',');
    // Neighbouring occurrences share a comma: replace until none is left.
    while (wrapped.contains(needle, Qt::CaseInsensitive))
        wrapped.replace(needle, QStringLiteral(","), Qt::CaseInsensitive);
    // Strips the two wrapping commas.
    return wrapped.mid(1, std::max<qsizetype>(0, wrapped.size() - 2));
}

// Check boxes appear only for the grid's check kind. A named dictionary succeeds only when its
// query has rows and gives the grid columns. Otherwise the dictionary comes from the panel's hint
// title, and an empty title fails.
bool TfPopCondition::prepareGrid()
{
    SG->setQelCheckBoxed(m_condInfo.qelType == qelCondSGCheckBox);
    if (!m_condInfo.appDictName.isEmpty()) {
        TADOQuery q;
        return OpenSQL(GetDataDictSQL(m_condInfo.appDictName, false), &q) && q.RecordCount() > 0 &&
               SG->UpdateDict(&q) && SG->GetDictCount() > 0;
    }
    QString title;
    if (m_panel->OnGetConditionHint)
        m_panel->OnGetConditionHint(m_condInfo.appID, title);
    if (title.isEmpty())
        return false;
    QString dictName;
    QelControlEx().SetSGDataDict(SG, title, dictName, true);
    return SG->GetDictCount() > 0;
}

// Resets the results first, so nothing from an earlier run leaks into this one. Returns false with
// no panel, no template from mode 1, or a broken grid dictionary; the last two cases also show a
// message.
bool TfPopCondition::Prepare(const TqelConditionInfo &info, TQelCondition *panel)
{
    m_sText.clear();
    m_sValue.clear();
    m_iSelectCount = 0;
    m_isOK = false;
    m_condInfo = info;
    m_panel = panel;
    setWindowTitle(info.caption);
    if (!panel)
        return false;
    QString tmpl;
    if (panel->OnGetQelConditionValue && !info.appID.isEmpty())
        panel->OnGetQelConditionValue(info.appID, 1, tmpl);
    if (tmpl.trimmed().isEmpty()) {
        refuse(QStringLiteral("划不到相关的sql ") + SqlQuoted(info.appID));
        return false;
    }
    QString title;
    QString hint =
        panel->OnGetConditionHint ? panel->OnGetConditionHint(info.appID, title) : QString();
    if (hint.isEmpty()) {
        // The template's own "Hint" node tells what the search box searches.
        TResSql res;
        if (res.setValue(tmpl, false, false))
            hint = res.GetNodeValue(QStringLiteral("Hint")).trimmed();
    }
    edSearch->setQelHintText(hint);
    edSearch->setToolTip(hint);
    {
        // Blocked so that clearing the box does not start a search event.
        const QSignalBlocker block(edSearch);
        edSearch->clear();
    }
    if (isTree()) {
        SG->hide();
        TV->show();
        TV->setQelCheckBox(info.qelType == qelCondTVCheckBox);
        TV->setQelRootName(info.RootName);
        // With no root id, "0" is used.
        TV->setQelRootID(info.RootID.isEmpty() ? QStringLiteral("0") : info.RootID);
    } else {
        TV->hide();
        SG->show();
        if (!prepareGrid()) {
            refuse(QStringLiteral("字典配置有问题,请联系管理员"));
            return false;
        }
    }
    return Reload();
}

// FCondition holds the search text only for getSqlByAppID and is cleared afterwards, so later
// panel SQL is not filtered by it.
bool TfPopCondition::Reload()
{
    if (!m_panel)
        return false;
    m_panel->FCondition = edSearch->text();
    const QString sql = m_panel->getSqlByAppID(m_condInfo.appID);
    m_panel->FCondition.clear();
    TADOQuery q;
    if (sql.trimmed().isEmpty() || !OpenSQL(sql, &q))
        return false;
    // Frozen, the rows are kept by the grid or tree instead of copied.
    const std::unique_ptr<TQelRecordsetDB> rows = TQelRecordsetDB::FrozenQueryRows(q);
    // m_filling makes rowChecked ignore checks raised while filling, so the lists change only by
    // the user's hand.
    m_filling = true;
    if (isTree()) {
        FillConditionTree(TV, *rows, m_condInfo);
    } else {
        SG->UpdateData(rows.get());
        recheckRows();
    }
    m_filling = false;
    return true;
}

// Re-checks each row whose result value is in m_sValue, so a choice survives a search that reloads
// the grid. With "3,7", rows holding 3 or 7 are checked.
void TfPopCondition::recheckRows()
{
    if (m_condInfo.qelType != qelCondSGCheckBox || m_sValue.isEmpty())
        return;
    const QString wrapped = QLatin1Char(',') + m_sValue + QLatin1Char(',');
    for (int r = 1; r < SG->GetUseRowCount(); ++r) {
        const QString v = SG->GetValue(m_condInfo.ResultField, QString(), r);
        if (!v.isEmpty() &&
            wrapped.contains(QLatin1Char(',') + v + QLatin1Char(','), Qt::CaseInsensitive))
            SG->SetChecked(true, r, false);
    }
}

void TfPopCondition::rowChecked(int row, bool checked)
{
    // Row 0 and rows past the used ones are not data.
    if (m_filling || m_condInfo.qelType != qelCondSGCheckBox || row < 1 ||
        row >= SG->GetUseRowCount())
        return;
    // A row checked at the bottom edge comes fully into view, so the user sees what changed.
    SG->SetVisible(std::max(SG->Col(), SG->FixedCols()), row, false, false);
    const QString value = SG->GetValue(m_condInfo.ResultField, QString(), row);
    // Rows with an empty value never enter the lists.
    if (value.isEmpty())
        return;
    const QString text = SG->GetValue(m_condInfo.displayField, QString(), row);
    if (checked) {
        m_sValue = ListAdd(m_sValue, value);
        m_sText = ListAdd(m_sText, text);
    } else {
        m_sValue = ListRemove(m_sValue, value);
        m_sText = ListRemove(m_sText, text);
    }
}

// Radio kinds read the current grid row or selected node. Tree checks build quoted, comma-joined
// values. The grid's check kind keeps its running lists. The count is commas + 1, so "'a','b','c'"
// counts 3; an empty value or more than MaxValues is refused.
bool TfPopCondition::Confirm()
{
    const QString &rf = m_condInfo.ResultField;
    const QString &df = m_condInfo.displayField;
    switch (m_condInfo.qelType) {
    case qelCondSGRadio: {
        const int r = SG->Row();
        const bool inData = r >= 1 && r < SG->GetUseRowCount();
        m_sValue = inData ? SG->GetValue(rf, QString(), r) : QString();
        m_sText = inData ? SG->GetValue(df, QString(), r) : QString();
        break;
    }
    case qelCondTVRadio: {
        const TTreeNode *node = TV->Selected();
        m_sValue = node ? TV->GetValue(node, rf) : QString();
        m_sText = node ? TV->GetValue(node, df) : QString();
        break;
    }
    case qelCondTVCheckBox: {
        QStringList values, texts;
        // The added root stands for the whole tree and is no value of its own.
        const TTreeNode *root = m_condInfo.RootName.isEmpty() ? nullptr : TV->TopItem(0);
        for (int i = 0; i < TV->NodeCount(); ++i) {
            const TTreeNode *node = TV->Node(i);
            const QString v = TV->GetValue(node, rf);
            if (node == root || !TV->GetNodeChecked(node) || v.isEmpty())
                continue;
            values << SqlQuoted(v);
            texts << TV->GetValue(node, df);
        }
        m_sValue = values.join(QLatin1Char(','));
        m_sText = texts.join(QStringLiteral(", "));
        break;
    }
    default:
        break; // the grid's lists follow every check
    }
    if (m_sValue.isEmpty()) {
        refuse(QStringLiteral("请选择要查询的数据"));
        return false;
    }
    m_iSelectCount = static_cast<int>(m_sValue.count(QLatin1Char(','))) + 1;
    if (m_iSelectCount > MaxValues) {
        refuse(QStringLiteral("选择数据不能超过【") + QString::number(MaxValues) +
               QStringLiteral("】条，否则将查询不出来"));
        return false;
    }
    m_isOK = true;
    setModalResult(1);
    return true;
}

QString TfPopCondition::getValue(const TqelConditionInfo &info, TQelCondition *panel)
{
    if (!Prepare(info, panel))
        return QString();
    // Blocks until Confirm or Cancel closes the dialog.
    qelShowModal(wsNormal);
    return m_isOK ? m_sValue : QString();
}

bool TfPopCondition::eventFilter(QObject *watched, QEvent *e)
{
    // In tree mode, Enter works only from the search box, while F3 works from any watched widget.
    // An empty search text passes the key on.
    if (e->type() == QEvent::KeyPress && isTree()) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        const bool enter = watched == edSearch && (key == Qt::Key_Return || key == Qt::Key_Enter);
        if ((enter || key == Qt::Key_F3) && !edSearch->text().isEmpty()) {
            QelControlEx().SearchTVName(TV, edSearch->text(), QStringLiteral("name"));
            TV->setFocus();
            return true;
        }
    }
    // A double-click confirms only for radio kinds, in their own viewport. A refused Confirm lets
    // the event continue.
    if (e->type() == QEvent::MouseButtonDblClick) {
        const bool confirms = (watched == SG->viewport() && m_condInfo.qelType == qelCondSGRadio) ||
                              (watched == TV->viewport() && m_condInfo.qelType == qelCondTVRadio);
        if (confirms && Confirm()) {
            close();
            return true;
        }
    }
    return TQelForm::eventFilter(watched, e);
}

void RegisterPopConditionDialog()
{
    // The dialog lives on the stack, parented to the report form but shown as its own window. It
    // writes text and value back only on a non-empty choice.
    TfReport::PopConditionDialog = [](TfReport *form, const TqelConditionInfo &info,
                                      TQelCondition *panel, QString &text, QString &value) {
        TfPopCondition dialog(form);
        dialog.setWindowFlag(Qt::Window);
        const QString chosen = dialog.getValue(info, panel);
        if (chosen.isEmpty())
            return; // cancelled or refused: the panel keeps its choice
        value = chosen;
        text = dialog.QelText();
    };
}

} // namespace qel::startup
