/*
 * Hosts the advanced query dialog and its popup cell editor. TfQelCondView builds a condition grid
 * SG from the calling grid's dictionary, plus an optional date panel, a sort grid and a read-only
 * description. initDict loads the template by id and has the popup read its definition; Search
 * composes the template's SQL and opens it in the calling grid. TfQelPupCond owns the conditions
 * and the sort rows. A cell button or a double click opens it under a cell, and its four ways of
 * stating a condition are encoded, stored per cell and written into the grid as words. Typed text
 * and drop-down picks go into the same store through the view, and changes refresh the
 * description.
 */
#include "modules/shared/baseforms/adv_query.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/qel_param.h"
#include "core/sql/lookup_sql.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/control_ex.h"
#include "framework/form_ex.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/sysutils.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace
{
// The number of value-list rows in the popup. kOrderRows caps the sort rows, and SG gets
// kConditionRows rows plus row 0, since conditions use rows from 1.
constexpr int kValueRows = 20;
constexpr int kOrderRows = 30;
constexpr int kConditionRows = 10;
// The date pickers display this format, and the same format is used for the date text stored,
// parsed in eventFilter and sent as parameters.
const char *const kDateFormat = "yyyy-MM-dd hh:mm:ss";

// Commas and single quotes separate the stored parts of a condition: they cannot be typed.
QValidator *noSeparators(QObject *parent)
{
    // The pattern accepts an empty text, so clearing a field is never refused.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^,']*")), parent);
}

QValidator *decimals(QObject *parent)
{
    // An optional sign, digits and one optional point. Partial input such as "-" or "1." stays
    // acceptable while typing.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d*\\.?\\d*")),
                                           parent);
}

class AdvValueDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Value-list cells edit through a line edit that refuses the separators, like the other
    // fields.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            edit->setValidator(noSeparators(edit));
        return w;
    }
};
} // namespace

// ---- the popup editor ----

TfQelPupCond::TfQelPupCond(QWidget *parent) : TQelForm(parent)
{
    setObjectName(QStringLiteral("fQelPupCond"));
    setWindowTitle(QStringLiteral("条件查询"));
    // A frameless tool window that is shown without being activated.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(330, 300);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    cbbOperator = new QComboBox(this);
    cbbOperator->setObjectName(QStringLiteral("cbbOperator"));
    edtValue = new QLineEdit(this);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    grid->addWidget(new QLabel(QStringLiteral("条件"), this), 0, 0);
    grid->addWidget(cbbOperator, 0, 1);
    grid->addWidget(edtValue, 0, 2, 1, 2);
    edtFrom = new QLineEdit(this);
    edtFrom->setObjectName(QStringLiteral("edtFrom"));
    edtTo = new QLineEdit(this);
    edtTo->setObjectName(QStringLiteral("edtTo"));
    grid->addWidget(new QLabel(QStringLiteral("范围"), this), 1, 0);
    grid->addWidget(edtFrom, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("至"), this), 1, 2);
    grid->addWidget(edtTo, 1, 3);
    pnlColumn = new QWidget(this);
    auto *col = new QHBoxLayout(pnlColumn);
    col->setContentsMargins(0, 0, 0, 0);
    cbbColOperator = new QComboBox(pnlColumn);
    cbbColOperator->setObjectName(QStringLiteral("cbbColOperator"));
    cbbColumn = new QComboBox(pnlColumn);
    cbbColumn->setObjectName(QStringLiteral("cbbColumn"));
    col->addWidget(new QLabel(QStringLiteral("列比较"), pnlColumn));
    col->addWidget(cbbColOperator);
    col->addWidget(cbbColumn, 1);
    grid->addWidget(pnlColumn, 2, 0, 1, 4);
    // Column 0 holds fixed, non-editable numbers 1..20; the values go in column 1.
    sgValues = new QTableWidget(kValueRows, 2, this);
    sgValues->setObjectName(QStringLiteral("sgValues"));
    sgValues->horizontalHeader()->hide();
    sgValues->verticalHeader()->hide();
    sgValues->setItemDelegate(new AdvValueDelegate(sgValues));
    sgValues->setColumnWidth(0, 50);
    sgValues->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < kValueRows; ++r) {
        auto *no = new QTableWidgetItem(QString::number(r + 1));
        no->setFlags(Qt::ItemIsEnabled);
        sgValues->setItem(r, 0, no);
    }
    grid->addWidget(new QLabel(QStringLiteral("属于"), this), 3, 0);
    grid->addWidget(sgValues, 3, 1, 1, 3);
    // One shared picker that is laid over whichever line edit gets focus while the type is a date.
    dtpPicker = new QDateTimeEdit(this);
    dtpPicker->setObjectName(QStringLiteral("dtpPicker"));
    dtpPicker->setDisplayFormat(QString::fromLatin1(kDateFormat));
    dtpPicker->hide();

    // The popup watches the three line edits so it can swap in the date picker; see eventFilter.
    for (QLineEdit *e : {edtValue, edtFrom, edtTo}) {
        e->setValidator(noSeparators(e));
        e->installEventFilter(this);
    }
    dtpPicker->installEventFilter(this);
    // The popup goes away when another window takes over (a tool window counts as active
    // while its owner is, so the focus window tells), not by Esc.
    act_Close->OnExecute = [](QObject *) {};
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focused) {
        if (isVisible() && focused && focused != windowHandle())
            hide();
    });
    // Each way's change clears the other ways; see wayChanged.
    connect(edtValue, &QLineEdit::textChanged, this, [this] { wayChanged(edtValue); });
    connect(edtFrom, &QLineEdit::textChanged, this, [this] { wayChanged(edtFrom); });
    // edtTo reports as edtFrom, so wayChanged treats both ends as one way and leaves the other end
    // alone.
    connect(edtTo, &QLineEdit::textChanged, this, [this] { wayChanged(edtFrom); });
    connect(cbbColumn, &QComboBox::currentIndexChanged, this, [this] { wayChanged(cbbColumn); });
    connect(sgValues, &QTableWidget::itemChanged, this, [this] { wayChanged(sgValues); });
    // Switching an operator only rewrites the current condition. m_loading keeps this quiet while
    // the combo boxes are being filled.
    for (QComboBox *b : {cbbOperator, cbbColOperator})
        connect(b, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_loading && isVisible())
                rebuild();
        });
    // The picker writes into the edit it covers only while it is shown. The resulting text change
    // then runs wayChanged, as typing would.
    connect(dtpPicker, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &v) {
        if (m_edtFocus && dtpPicker->isVisible())
            m_edtFocus->setText(v.toString(QString::fromLatin1(kDateFormat)));
    });
    Loaded();
}

bool TfQelPupCond::initAdvCondSeq(const QString &templateText)
{
    // The input grid must be set first. Returns false for an unparsable template, an empty
    // advCondView node, or a definition with no usable condition.
    if (!m_InputGrid)
        return false;
    TResSql *res = GetQelParam()->qelResSql();
    if (!res->setValue(templateText, true, true))
        return false;
    const QString definition = res->GetNodeValue(QStringLiteral("advCondView"));
    if (definition.trimmed().isEmpty())
        return false;
    TkivInputGrid *grid = m_InputGrid;
    return m_cond.ReadDefinition(
        definition, [grid](const QString &field) -> std::optional<TQelAdvConditions::FieldInfo> {
            // Fields with no dictionary row give nullopt. A non-numeric f_UseState counts as 0,
            // that is, not in use.
            if (grid->FindDictRow(field) < 0)
                return std::nullopt;
            TQelAdvConditions::FieldInfo info;
            info.inUse = StrToIntDef(grid->GetDict(field, QStringLiteral("f_UseState")), 0) > 0;
            info.caption = grid->GetDict(field, QStringLiteral("f_DisplayName"));
            info.col = grid->GetFieldCol(field);
            return info;
        });
}

QList<TQelAdvOrder> TfQelPupCond::InitgOrder() const
{
    // One row per condition that has a 排序名, in definition order and capped at 30 rows. Directions
    // start empty.
    QList<TQelAdvOrder> rows;
    for (const TQelAdvCondInfo &c : m_cond.Seq())
        if (!c.fOname.isEmpty())
            rows << TQelAdvOrder{c.caption, c.fOname, QString()};
    return rows.mid(0, kOrderRows);
}

void TfQelPupCond::SetEquationParam(const QString &text)
{
    m_cond.Equation().setText(text);
}

void TfQelPupCond::SetInputType(TInputType it)
{
    // Only the four special types are kept; anything else is treated as text.
    if (it != itFloat && it != itCode && it != itDateTime && it != itSearch)
        it = itString;
    m_InputType = it;
    // Value lists are not offered for dates.
    sgValues->setEnabled(it != itDateTime);
    for (QLineEdit *e : {edtValue, edtFrom, edtTo})
        e->setValidator(it == itFloat ? decimals(e) : noSeparators(e));
    // m_loading is saved and restored, so a caller that already set it, as PupCond does, keeps it
    // set. The combo refills then do not call rebuild.
    const bool loading = m_loading;
    m_loading = true;
    cbbOperator->clear();
    cbbOperator->addItems(m_cond.Equation().Labels(it));
    cbbOperator->setCurrentIndex(cbbOperator->count() > 0 ? 0 : -1);
    cbbColOperator->clear();
    // The column comparison always offers the operators of the number section.
    cbbColOperator->addItems(m_cond.Equation().Labels(itFloat));
    cbbColOperator->setCurrentIndex(cbbColOperator->count() > 0 ? 0 : -1);
    m_loading = loading;
}

int TfQelPupCond::UsedRows() const
{
    if (!m_InputGrid)
        return 0;
    // Counts rows from 1 up to the first row with no condition in any column. That row ends the
    // count, so rows after a gap are not counted. Example: rows 1 and 2 filled and row 3 empty
    // gives 2.
    for (int row = 1; row < m_InputGrid->RowCount(); ++row) {
        bool empty = true;
        for (const TQelAdvCondInfo &c : m_cond.Seq())
            if (!m_cond.CondCode(c.iCol, row).isEmpty())
                empty = false;
        if (empty)
            return row - 1;
    }
    return 0;
}

void TfQelPupCond::PupCond(int iCol, int iRow)
{
    // Does nothing when no grid is set, for cells the grid refuses to edit, for cells whose
    // rectangle does not start at a positive x and y, and for columns without a condition.
    if (!m_InputGrid || !m_InputGrid->CanEditCell(iCol, iRow, false))
        return;
    const QRect cell = m_InputGrid->CellRect(iCol, iRow);
    if (cell.left() <= 0 || cell.top() <= 0)
        return;
    const int index = m_cond.IndexByCol(iCol);
    if (index < 0)
        return;
    const TQelAdvCondInfo &info = m_cond.Seq()[index];
    m_iCol = iCol;
    m_iRow = iRow;
    m_loading = true;
    SetInputType(info.it);
    cbbColumn->clear();
    // The column list holds the other conditions of the same 列组, shown by caption, the name
    // Predicate later looks them up by. With none, the comparison row is hidden.
    if (!info.fGroup.isEmpty())
        for (const TQelAdvCondInfo &other : m_cond.Seq())
            if (other.iCol != info.iCol && other.fGroup == info.fGroup)
                cbbColumn->addItem(other.caption);
    cbbColumn->setCurrentIndex(-1);
    pnlColumn->setVisible(cbbColumn->count() > 0);
    edtValue->clear();
    edtFrom->clear();
    edtTo->clear();
    // Fresh items empty the value list.
    for (int r = 0; r < kValueRows; ++r)
        sgValues->setItem(r, 1, new QTableWidgetItem());
    // load runs under m_loading, so filling the fields neither lets wayChanged clear the other
    // ways nor stores anything.
    load();
    m_loading = false;
    // The popup opens one pixel below the cell's bottom-left corner, in screen coordinates.
    move(m_InputGrid->viewport()->mapToGlobal(cell.bottomLeft() + QPoint(0, 1)));
    show();
    edtValue->setFocus();
}

void TfQelPupCond::load()
{
    // Restores the fields from the stored code, the reverse of rebuild. An empty code, or any
    // other kind, leaves the fields cleared.
    const QString code = m_cond.CondCode(m_iCol, m_iRow);
    const QString kind = code.section(QLatin1Char(','), 0, 0);
    if (kind == QLatin1String("1")) {
        cbbOperator->setCurrentText(code.section(QLatin1Char(','), 1, 1));
        // section(',', 2) takes everything from the third part on, like afterComma.
        edtValue->setText(code.section(QLatin1Char(','), 2));
    } else if (kind == QLatin1String("2")) {
        edtFrom->setText(code.section(QLatin1Char(','), 1, 1));
        edtTo->setText(code.section(QLatin1Char(','), 2));
    } else if (kind == QLatin1String("3")) {
        cbbColOperator->setCurrentText(code.section(QLatin1Char(','), 1, 1));
        cbbColumn->setCurrentIndex(cbbColumn->findText(code.section(QLatin1Char(','), 2)));
    } else if (kind == QLatin1String("4")) {
        // Example: "4,'a','b'" splits on "'," into "'a" and "'b'", and removing the quotes leaves
        // a and b. At most 20 values are shown.
        const QStringList values = code.section(QLatin1Char(','), 1).split(QStringLiteral("',"));
        for (int r = 0; r < values.size() && r < kValueRows; ++r) {
            QString v = values[r];
            v.remove(QLatin1Char('\''));
            sgValues->item(r, 1)->setText(v);
        }
    }
}

QStringList TfQelPupCond::listValues() const
{
    QStringList values;
    // Returns the trimmed non-empty values in row order, each already quoted for both the code and
    // the words.
    for (int r = 0; r < kValueRows; ++r)
        if (const QTableWidgetItem *it = sgValues->item(r, 1); it && !it->text().trimmed().isEmpty())
            values << SqlQuoted(it->text().trimmed());
    return values;
}

void TfQelPupCond::wayChanged(QObject *way)
{
    if (m_loading)
        return;
    // Clearing the other ways fires the same signals again; m_loading stops that from recursing.
    m_loading = true;
    if (way != edtValue)
        edtValue->clear();
    if (way != edtFrom) {
        edtFrom->clear();
        edtTo->clear();
    }
    if (way != cbbColumn)
        cbbColumn->setCurrentIndex(-1);
    if (way != sgValues)
        for (int r = 0; r < kValueRows; ++r)
            if (QTableWidgetItem *it = sgValues->item(r, 1))
                it->setText(QString());
    m_loading = false;
    // A hidden popup stores nothing. While it is visible, the way that remains is encoded at once.
    if (isVisible())
        rebuild();
}

void TfQelPupCond::rebuild()
{
    QString code, words;
    const QString value = edtValue->text().trimmed();
    const QString from = edtFrom->text().trimmed(), to = edtTo->text().trimmed();
    // The ways are tried in the order value, range, column, list, and the first filled one wins.
    // The range needs both ends. Example: label 等于 with value 5 gives code "1,等于,5". With nothing
    // filled, code and words stay empty and the cell's condition is removed.
    if (!value.isEmpty()) {
        const QString label = cbbOperator->currentText();
        words = QLatin1Char(' ') + label + QLatin1Char(' ') + SqlQuoted(value);
        code = QStringLiteral("1,") + label + QLatin1Char(',') + value;
    } else if (!from.isEmpty() && !to.isEmpty()) {
        words = QStringLiteral(" 从 ") + SqlQuoted(from) + QStringLiteral(" 到 ") + SqlQuoted(to);
        code = QStringLiteral("2,") + from + QLatin1Char(',') + to;
    } else if (cbbColumn->currentIndex() >= 0 && !cbbColumn->currentText().isEmpty()) {
        const QString label = cbbColOperator->currentText();
        words = QLatin1Char(' ') + label + QStringLiteral(" 【") + cbbColumn->currentText() +
                QStringLiteral("】");
        code = QStringLiteral("3,") + label + QLatin1Char(',') + cbbColumn->currentText();
    } else if (const QStringList values = listValues(); !values.isEmpty()) {
        const QString list = values.join(QLatin1Char(','));
        words = QStringLiteral(" 属于 (") + list + QLatin1Char(')');
        code = QStringLiteral("4,") + list;
    }
    // -1, -1 stands for the cell the popup was opened on.
    SetCondValue(-1, -1, code, words);
}

void TfQelPupCond::SetCondValue(int iCol, int iRow, const QString &code, const QString &words)
{
    if (iCol < 0 || iRow < 0) {
        iCol = m_iCol;
        iRow = m_iRow;
    }
    // Still negative when the popup has not yet been opened on a cell.
    if (iCol < 0 || iRow < 0)
        return;
    m_cond.SetCond(iCol, iRow, code, words);
    const int index = m_cond.IndexByCol(iCol);
    // The grid cell shows the words, not the code.
    if (m_InputGrid && index >= 0)
        m_InputGrid->SetValue(m_cond.Seq()[index].Field, words, iRow);
    // The view hooks this to refresh its description.
    if (OnChangeCond)
        OnChangeCond(this);
}

void TfQelPupCond::ClearCond()
{
    // Only the stored conditions are dropped; the grid texts stay as they are.
    m_cond.Clear();
}

QString TfQelPupCond::GetCondS(const QString &startText) const
{
    return m_cond.Description(startText, UsedRows(), m_orders);
}

void TfQelPupCond::SetSqlParamSeq(TResSql &res) const
{
    m_cond.AddParams(res, UsedRows(), m_orders);
}

bool TfQelPupCond::eventFilter(QObject *watched, QEvent *e)
{
    // For dates, focus entering one of the line edits covers that edit with the picker and gives
    // the picker focus. The picker starts from the edit's text, or from the current time when that
    // text does not parse.
    if (m_InputType == itDateTime && e->type() == QEvent::FocusIn && watched != dtpPicker) {
        if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
            m_edtFocus = edit;
            const QDateTime at =
                QDateTime::fromString(edit->text(), QString::fromLatin1(kDateFormat));
            dtpPicker->setDateTime(at.isValid() ? at : NowQ());
            dtpPicker->setGeometry(edit->geometry());
            dtpPicker->show();
            dtpPicker->setFocus();
        }
    } else if (watched == dtpPicker && e->type() == QEvent::FocusOut && m_edtFocus) {
        // Leaving the picker writes its value back in the fixed format and hides the picker again.
        m_edtFocus->setText(dtpPicker->dateTime().toString(QString::fromLatin1(kDateFormat)));
        dtpPicker->hide();
    }
    return TQelForm::eventFilter(watched, e);
}

// ---- the view ----

TfQelCondView::TfQelCondView(QWidget *parent) : TQelForm(parent)
{
    setObjectName(QStringLiteral("fQelCondView"));
    setWindowTitle(QStringLiteral("高级查询"));
    resize(760, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *bar = new QToolBar(this);
    btnReset = new QToolButton(bar);
    btnReset->setObjectName(QStringLiteral("btnReset"));
    btnReset->setText(QStringLiteral("重置"));
    btnSearch = new QToolButton(bar);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setText(QStringLiteral("检索"));
    bar->addWidget(btnReset);
    bar->addWidget(btnSearch);
    layout->addWidget(bar);

    pnlDate = new QWidget(this);
    auto *dates = new QHBoxLayout(pnlDate);
    cbbType = new QComboBox(pnlDate);
    cbbType->setObjectName(QStringLiteral("cbbType"));
    dr1 = new QComboBox(pnlDate);
    dr1->setObjectName(QStringLiteral("dr1"));
    // Index 0 is blank, meaning no preset; the other indexes match the cases of applyPreset.
    dr1->addItems({QString(), QStringLiteral("今天"), QStringLiteral("昨天"),
                   QStringLiteral("近三天"), QStringLiteral("近一周"), QStringLiteral("近两周"),
                   QStringLiteral("近三周"), QStringLiteral("近一月"), QStringLiteral("近两月"),
                   QStringLiteral("本季度"), QStringLiteral("半年来"), QStringLiteral("今年以来")});
    dtpStart = new QDateTimeEdit(pnlDate);
    dtpStart->setObjectName(QStringLiteral("dtpStart"));
    dtpEnd = new QDateTimeEdit(pnlDate);
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    for (QDateTimeEdit *d : {dtpStart, dtpEnd})
        d->setDisplayFormat(QString::fromLatin1(kDateFormat));
    dates->addWidget(cbbType);
    dates->addWidget(dr1);
    dates->addWidget(new QLabel(QStringLiteral("日期:"), pnlDate));
    dates->addWidget(dtpStart);
    dates->addWidget(new QLabel(QStringLiteral("至："), pnlDate));
    dates->addWidget(dtpEnd);
    layout->addWidget(pnlDate);

    auto *conditions = new QGroupBox(QStringLiteral("条件区"), this);
    auto *cl = new QVBoxLayout(conditions);
    SG = new TkivInputGrid(conditions);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelEdit(true);
    cl->addWidget(SG);
    layout->addWidget(conditions, 3);

    auto *bottom = new QHBoxLayout();
    auto *orders = new QGroupBox(QStringLiteral("排序"), this);
    orders->setObjectName(QStringLiteral("grpOrder"));
    auto *ol = new QVBoxLayout(orders);
    // The columns are the caption, one direction combo box per row, and the hidden expression.
    gOrder = new QTableWidget(0, 3, orders);
    gOrder->setObjectName(QStringLiteral("gOrder"));
    gOrder->setHorizontalHeaderLabels(
        {QStringLiteral("字段"), QStringLiteral("排序"), QStringLiteral("字段值")});
    gOrder->setColumnWidth(0, 200);
    gOrder->setColumnWidth(1, 80);
    gOrder->setColumnHidden(2, true);
    gOrder->verticalHeader()->hide();
    ol->addWidget(gOrder);
    auto *described = new QGroupBox(QStringLiteral("条件描述"), this);
    auto *dl = new QVBoxLayout(described);
    redtSql = new QPlainTextEdit(described);
    redtSql->setObjectName(QStringLiteral("redtSql"));
    redtSql->setReadOnly(true);
    dl->addWidget(redtSql);
    bottom->addWidget(orders);
    bottom->addWidget(described, 1);
    layout->addLayout(bottom, 2);

    SG->Loaded();
    // The popup is a child of the view and works on SG; its condition changes refresh the
    // description.
    m_fQelPupCond = new TfQelPupCond(this);
    m_fQelPupCond->SetInputGrid(SG);
    m_fQelPupCond->OnChangeCond = [this](QObject *) { RefreshDescription(); };
    // The grid asks canEditCell before each edit.
    SG->OnQelCanEdit = [this](QObject *, int col, int row, bool &can) {
        can = canEditCell(col, row);
    };
    // The cell button (and a double click) opens the popup editor under the cell.
    SG->OnQelButtonClick = [this](QObject *, int col, int row) {
        m_fQelPupCond->PupCond(col, row);
    };
    // For each edit in a cell, plain types become a contains condition through typedText, and
    // drop-down cells record the picked row's key.
    SG->OnQelEditChange = [this](QObject *, QWidget *editor) {
        const int col = SG->Col(), row = SG->Row();
        const int index = m_fQelPupCond->GetAdvCondSeqIndex(col);
        if (index < 0)
            return;
        const TQelAdvCondInfo info = m_fQelPupCond->Conditions().Seq()[index];
        if (info.it != itSearch) {
            typedText(col, row, SG->GetValue(info.Field, QString(), row));
            return;
        }
        // A row picked from the drop-down: the cell shows its display field, the condition
        // compares the key field.
        auto *lookup = qobject_cast<TkivButtonedEdit *>(editor);
        if (!lookup)
            return;
        const QString shown = lookup->getFieldByName(info.sShowName, QString());
        const QString key = lookup->getFieldByName(info.sFieldName, QString());
        if (key.isEmpty())
            return;
        // The kind 6 code holds the key, while the words and the cell show the display field.
        m_fQelPupCond->Conditions().SetCond(col, row, QStringLiteral("6,") + key,
                                            QStringLiteral(" 等于 ") + shown);
        SG->SetValue(info.Field, shown, row);
        RefreshDescription();
    };
    SG->OnQelDropDownOpenData = [this](QObject *, QWidget *editor, int col, int row) {
        dropDownOpened(qobject_cast<TkivButtonedEdit *>(editor), col, row);
    };
    // Double clicks on the grid are caught in eventFilter, which opens the popup.
    SG->viewport()->installEventFilter(this);
    connect(btnReset, &QToolButton::clicked, this, [this] { Reset(); });
    connect(btnSearch, &QToolButton::clicked, this, [this] { Search(); });
    connect(dr1, &QComboBox::activated, this, [this](int i) { applyPreset(i); });
    connect(cbbType, &QComboBox::currentIndexChanged, this, [this] { RefreshDescription(); });
    // A manual date change no longer matches the chosen preset, so dr1 goes back to blank.
    // applyPreset sets m_presetting so its own changes do not do that.
    for (QDateTimeEdit *d : {dtpStart, dtpEnd})
        connect(d, &QDateTimeEdit::dateTimeChanged, this, [this] {
            if (!m_presetting)
                dr1->setCurrentIndex(0);
            RefreshDescription();
        });
    Loaded();
}

TfQelCondView::~TfQelCondView() = default;

bool TfQelCondView::initDict(TkivInputGrid *grid, const QString &templateId)
{
    // m_gQuery is kept even when false is returned. The order of steps matters: SG's dictionary,
    // then its rows, then the definition read against SG, then the date panel and the sort rows. A
    // false return leaves the later steps undone.
    m_gQuery = grid;
    if (!grid || templateId.trimmed().isEmpty())
        return false;
    m_sXML = GetQelParam()->getSqlAppDetailByID(templateId.trimmed());
    if (m_sXML.trimmed().isEmpty())
        return false;
    // The condition grid gets the caller grid's columns.
    TStringList fields;
    // Each dictionary row of the calling grid becomes one '|'-joined line, so SG gets the same
    // fields.
    for (const TStringList &row : grid->QelDictArr()) {
        QStringList parts;
        for (int i = 0; i < row.Count(); ++i)
            parts << row[i];
        fields.Add(parts.join(QLatin1Char('|')));
    }
    if (!SG->InitDict(fields))
        return false;
    // Row 0 plus kConditionRows condition rows.
    SG->setRowCount(kConditionRows + 1);
    if (!m_fQelPupCond->initAdvCondSeq(m_sXML))
        return false;
    // Drop-down conditions edit through the grid's lookup; its rows come from the
    // condition's own template when the list opens.
    for (const TQelAdvCondInfo &info : m_fQelPupCond->Conditions().Seq())
        if (info.it == itSearch)
            SG->SetDict(info.Field, QStringLiteral("f_SQL"),
                        QStringLiteral("select '%1' x").arg(LookupPlaceholder()));
    // FixedDate gives one date kind per line. The kind list is shown only when there is a choice
    // between kinds.
    const QString fixed = m_fQelPupCond->Conditions().FixedDate();
    m_datePanel = !fixed.isEmpty();
    pnlDate->setVisible(m_datePanel);
    if (m_datePanel) {
        cbbType->clear();
        cbbType->addItems(fixed.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        cbbType->setVisible(cbbType->count() > 1);
        cbbType->setCurrentIndex(0);
    }
    const QList<TQelAdvOrder> rows = m_fQelPupCond->InitgOrder();
    gOrder->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        gOrder->setItem(r, 0, new QTableWidgetItem(rows[r].caption));
        gOrder->setItem(r, 2, new QTableWidgetItem(rows[r].expr));
        // Each row gets its own direction box, and any change copies all directions into the
        // popup's rows.
        auto *box = new QComboBox(gOrder);
        box->addItems({QString(), QStringLiteral("升序"), QStringLiteral("降序")});
        connect(box, &QComboBox::currentIndexChanged, this, [this] { ordersChanged(); });
        gOrder->setCellWidget(r, 1, box);
    }
    // The sort group box is hidden when no condition is sortable.
    gOrder->parentWidget()->setVisible(!rows.isEmpty());
    // The popup's sort rows are the table's rows in the same order, which ordersChanged relies on.
    m_fQelPupCond->m_orders = rows;
    return true;
}

QComboBox *TfQelCondView::OrderBox(int row) const
{
    return qobject_cast<QComboBox *>(gOrder->cellWidget(row, 1));
}

void TfQelCondView::ordersChanged()
{
    // Row r of the table matches m_orders[r]. A blank text means no sort on that row.
    QList<TQelAdvOrder> &orders = m_fQelPupCond->m_orders;
    for (int r = 0; r < orders.size(); ++r)
        if (QComboBox *box = OrderBox(r))
            orders[r].direction = box->currentText();
    RefreshDescription();
}

void TfQelCondView::SetDateTime(const QDateTime &endDate, const QDateTime &startDate)
{
    // The arguments come end date first. Setting the editors here also resets dr1 to blank through
    // dateTimeChanged.
    dtpEnd->setDateTime(endDate);
    dtpStart->setDateTime(startDate);
    RefreshDescription();
}

QString TfQelCondView::dropDownSql(const TQelAdvCondInfo &info, QString *title)
{
    // Builds a drop-down's list query from its scene template (appID). Returns empty when the
    // scene has no content or does not parse. title, when given, receives the scene's title.
    TResSql *res = GetQelParam()->qelResSql();
    const QString content = GetQelParam()->getSqlAppDetailByID(info.appID);
    if (content.isEmpty() || !res->setValue(content, true, true))
        return QString();
    if (title)
        *title = res->QelSTitle();
    // The typed text goes in where the lookup puts it (its placeholder, filled safely).
    res->AddParam(QStringLiteral("condition"), LookupPlaceholder(), qelStrNoDouble);
    // The current conditions go in too, so the other cells narrow the list. dropDownOpened clears
    // this cell's own condition first, so that condition does not filter its own list.
    m_fQelPupCond->SetSqlParamSeq(*res);
    return res->getsql();
}

void TfQelCondView::dropDownOpened(TkivButtonedEdit *lookup, int col, int row)
{
    const int index = m_fQelPupCond->GetAdvCondSeqIndex(col);
    if (!lookup || index < 0)
        return;
    const TQelAdvCondInfo info = m_fQelPupCond->Conditions().Seq()[index];
    // Opening the list drops the cell's old choice; a new pick stores kind 6 again through
    // OnQelEditChange.
    m_fQelPupCond->Conditions().SetCond(col, row, QString(), QString());
    QString sql;
    if (info.appID.isEmpty())
        ShowHintMessage(QStringLiteral("找不到 ") + info.caption + QStringLiteral(" 的应用场景"),
                        true, 1500);
    else if (QString title, listSql = dropDownSql(info, &title); !listSql.isEmpty()) {
        // The typed text fills the placeholder and gives the final sql. Without a scene or a
        // query, sql stays empty, and the dataset gets that empty text.
        FillLookupSql(listSql, lookup->text().trimmed(), sql);
        // The scene's title shapes the list: its size, the hidden and the shown columns. The
        // companion keeps it under the cell's name.
        QelFormEx1->QelParamMap().setValue(QStringLiteral("sgDown_") + QString::number(col) +
                                               QLatin1Char('_') + QString::number(row),
                                           title);
        QelControlEx().SetButtonedEditGrid(lookup, title);
    }
    lookup->DataSet()->setSQL(sql);
    RefreshDescription();
}

bool TfQelCondView::canEditCell(int col, int row) const
{
    // Only condition columns qualify, and only rows from 1. Row 1 is always open; a later row
    // opens only when the row above holds some condition, which keeps the used rows contiguous for
    // UsedRows.
    if (m_fQelPupCond->GetAdvCondSeqIndex(col) < 0 || row < 1)
        return false;
    if (row == 1)
        return true;
    const TQelAdvConditions &c = m_fQelPupCond->Conditions();
    for (const TQelAdvCondInfo &info : c.Seq())
        if (!c.CondCode(info.iCol, row - 1).isEmpty())
            return true;
    return false;
}

void TfQelCondView::typedText(int col, int row, const QString &text)
{
    if (!canEditCell(col, row))
        return;
    // The cell keeps the text as typed; the condition "包含" it.
    const QString t = text.trimmed();
    // The kind 5 code keeps the raw text, and an empty text removes the condition.
    m_fQelPupCond->Conditions().SetCond(
        col, row, t.isEmpty() ? QString() : QStringLiteral("5,") + t,
        t.isEmpty() ? QString() : QStringLiteral(" 包含 ") + SqlQuoted(t));
    RefreshDescription();
}

void TfQelCondView::Reset()
{
    // Clears the grid texts, the stored conditions and the sort directions, then hides the popup.
    // Boxes that change run ordersChanged.
    TQelAdvConditions &c = m_fQelPupCond->Conditions();
    for (int row = 1; row < SG->RowCount(); ++row)
        for (const TQelAdvCondInfo &info : c.Seq())
            SG->SetValue(info.Field, QString(), row);
    c.Clear();
    for (int r = 0; r < gOrder->rowCount(); ++r)
        if (QComboBox *box = OrderBox(r))
            box->setCurrentIndex(0);
    m_fQelPupCond->hide();
    RefreshDescription();
}

QString TfQelCondView::Description() const
{
    QString start;
    if (m_datePanel) {
        // The kind name labels the range when there are several kinds; otherwise the generic 日期 is
        // used.
        start = cbbType->isVisible() || cbbType->count() > 1
                    ? QStringLiteral("【") + cbbType->currentText() + QStringLiteral("】")
                    : QStringLiteral("【日期】");
        start += QStringLiteral(" 从 ") +
                 SqlQuoted(dtpStart->dateTime().toString(QString::fromLatin1(kDateFormat))) +
                 QStringLiteral(" 到 ") +
                 SqlQuoted(dtpEnd->dateTime().toString(QString::fromLatin1(kDateFormat)));
    }
    // The date range leads, followed by the conditions and the sorting.
    return m_fQelPupCond->GetCondS(start);
}

void TfQelCondView::RefreshDescription()
{
    // A hidden view skips the work; showEvent fills in the text when the view is shown.
    if (isVisible())
        redtSql->setPlainText(Description());
}

void TfQelCondView::applyPreset(int index)
{
    // Presets start at midnight and end today at 23:59:59, except 昨天 (2), which spans only
    // yesterday. Example: in May, 本季度 (9) starts at month (5-1)/3*3+1 = 4, that is, April 1.
    const QDate today = NowQ().date();
    QDate from = today;
    switch (index) {
    case 1: break;
    case 2: from = today.addDays(-1); break;
    case 3: from = today.addDays(-2); break;
    case 4: from = today.addDays(-6); break;
    case 5: from = today.addDays(-13); break;
    case 6: from = today.addDays(-20); break;
    case 7: from = today.addMonths(-1); break;
    case 8: from = today.addMonths(-2); break;
    case 9: from = QDate(today.year(), (today.month() - 1) / 3 * 3 + 1, 1); break;
    case 10: from = today.addMonths(-6); break;
    case 11: from = QDate(today.year(), 1, 1); break;
    // Index 0, or an unknown index, leaves the dates alone.
    default: return;
    }
    const QDate to = index == 2 ? from : today;
    // m_presetting keeps the two date changes from resetting dr1 to blank.
    m_presetting = true;
    dtpStart->setDateTime(QDateTime(from, QTime(0, 0)));
    dtpEnd->setDateTime(QDateTime(to, QTime(23, 59, 59)));
    m_presetting = false;
    RefreshDescription();
}

bool TfQelCondView::Search()
{
    if (!m_gQuery)
        return false;
    // Steps run in this order: the template, then the FOnResBefore hook, then the condition and
    // sort parameters, then the quoted date parameters.
    TResSql *res = GetQelParam()->qelResSql();
    if (!res->setValue(m_sXML, true, true))
        return false;
    if (FOnResBefore)
        FOnResBefore(this);
    m_fQelPupCond->SetSqlParamSeq(*res);
    if (m_datePanel) {
        // advType is added only when there is a choice of kinds.
        if (cbbType->count() > 1)
            res->AddParam(QStringLiteral("advType"), cbbType->currentText(), qelStrQuoted);
        res->AddParam(QStringLiteral("advsDate"),
                      dtpStart->dateTime().toString(QString::fromLatin1(kDateFormat)),
                      qelStrQuoted);
        res->AddParam(QStringLiteral("adveDate"),
                      dtpEnd->dateTime().toString(QString::fromLatin1(kDateFormat)),
                      qelStrQuoted);
    }
    const QString sql = res->getsql();
    // An empty query or a failed open keeps the dialog open and returns false.
    if (sql.isEmpty() || !m_gQuery->OpenData(sql, true))
        return false;
    m_isOK = true;
    setModalResult(1);
    if (isVisible())
        close();
    return true;
}

void TfQelCondView::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    // Spontaneous shows from the window system are skipped. A programmatic show refreshes the
    // description that was held back while the view was hidden.
    if (e->spontaneous())
        return;
    RefreshDescription();
}

bool TfQelCondView::eventFilter(QObject *watched, QEvent *e)
{
    // Consumes double clicks on the grid and opens the popup on the current cell instead.
    if (watched == SG->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        m_fQelPupCond->PupCond(SG->Col(), SG->Row());
        return true;
    }
    return TQelForm::eventFilter(watched, e);
}
