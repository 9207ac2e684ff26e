/*
 * Keeps discount schemes and, when opened with iOpt 4, lets the user pick one for a bill. The left
 * grid sg lists the schemes of the normal or the stopped tab. Moving its row runs ShowScheme,
 * which loads the scheme's detail rows into sgMX and fills the head controls from the first of
 * them. SetEditMode switches between view (0), add (1) and modify (2), enabling the head controls
 * and sgMX only while editing. Saving runs CheckFMErr, CheckItemRows and SaveScheme, and m_bInit
 * silences change handlers while code fills controls.
 */
#include "modules/inpatient/billing/shared/discount_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_combo_edit.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

namespace ids = qel::inpatient::ids;

namespace qel::billing
{

namespace
{

// Rounds to cents before formatting, so the text always shows two decimals: 12.345 becomes
// "12.35".
QString money2(Currency c)
{
    return FormatCurr(QStringLiteral("0.00"), c.rounded(2));
}

// Unreadable or empty text counts as zero money instead of failing.
Currency moneyOf(const QString &text)
{
    Currency c;
    return Currency::tryParse(text.trimmed(), c) ? c : Currency();
}

} // namespace

// Turns a typed factor into the row's factor, discount amount and paid amount. Example: amount
// 100, factor "0.85": raw 1000000 times 850000, rounded, gives raw 850000, so realAmt is "85.00",
// discountAmt is "15.00" and factor is "0.85".
DiscountRowValues RowFromFactor(const QString &amount, const QString &factor)
{
    DiscountRowValues v;
    DiscountFactor f;
    // Unreadable or negative factors are refused; the caller clears the cell.
    if (!DiscountFactor::parse(factor, f) || f.millionths < 0) {
        v.refused = true;
        return v;
    }
    // Factors above 1 would raise the price, so they are capped at 1, which means no discount.
    if (f.millionths > 1000000)
        f.millionths = 1000000;
    v.factor = f.toText();
    v.discountAmt = QStringLiteral("0");
    const Currency a = moneyOf(amount);
    // A zero factor or a zero amount leaves realAmt empty and discountAmt "0"; the caller then
    // keeps the old paid amount.
    if (f.millionths != 0 && a != Currency()) {
        // Factors keep six decimals, money four: the product in millionths of a yuan.
        const __int128 paid = __int128(a.raw()) * f.millionths;
        // Adds half a millionth-unit, away from zero, before the integer division. The __int128
        // product cannot overflow for any qint64 amount times a factor of at most 1000000.
        const qint64 raw = qint64((paid + (paid >= 0 ? 500000 : -500000)) / 1000000);
        const Currency real = Currency::fromRaw(raw);
        v.realAmt = money2(real);
        // The discount is the amount minus the paid amount already rounded to cents, so the two
        // shown figures add back to the amount. Example: 10.00 at factor 0.333333 gives paid
        // "3.33" and discount "6.67".
        v.discountAmt = money2(a - real.rounded(2));
    }
    return v;
}

// Turns a typed discount amount into the paid amount and a factor. A discount larger than the
// amount, or zero, resets the row to no discount with factor "1".
DiscountRowValues RowFromDiscountAmount(const QString &amount, const QString &discountAmt)
{
    DiscountRowValues v;
    const Currency a = moneyOf(amount);
    const Currency d = moneyOf(discountAmt);
    if (d > a || d == Currency()) {
        v.discountAmt = QStringLiteral("0");
        v.realAmt = money2(a);
        v.factor = QStringLiteral("1");
        return v;
    }
    // The typed text is kept as typed, only trimmed; the factor is derived from it and not the
    // other way round.
    v.discountAmt = discountAmt.trimmed();
    if (a != Currency()) {
        v.realAmt = money2(a - d);
        // The factor is printed with five decimals: amount 100, discount 15 gives paid "85.00" and
        // factor "0.85000".
        v.factor = QString::number(double((a - d).raw()) / double(a.raw()), 'f', 5);
    } else {
        v.realAmt = money2(a);
        v.factor = QStringLiteral("1");
    }
    return v;
}

// Decides whether a department may use a scheme whose controltype holds a department list. An
// empty or "0" department and an empty or "0" list both allow the call.
bool DeptMayCall(const QString &deptId, const QString &controlType)
{
    const QString dept = deptId.trimmed();
    QString list = controlType;
    list.remove(QLatin1Char('\''));
    list.remove(QLatin1Char(' '));
    if (dept.isEmpty() || dept == QLatin1String("0") || list.isEmpty() ||
        list == QLatin1String("0"))
        return true;
    // Wrapping both sides in commas makes the match exact. The list "'3','12'" becomes ",3,12,",
    // which contains ",12," for department 12 but not ",1," for department 1.
    return (QLatin1Char(',') + list + QLatin1Char(','))
        .contains(QLatin1Char(',') + dept + QLatin1Char(','));
}

} // namespace qel::billing

using namespace qel::billing;

namespace
{

// Title of the rows group; SetEditMode appends the current mode mark to it.
const char *const kRowCaption = "项目优惠明细";

// The button takes the action as its default action, so its text, enabled state and visibility
// follow the action, and a click triggers it.
QToolButton *discountButton(QWidget *parent, QAction *action)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("btn_") + action->objectName());
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setDefaultAction(action);
    return b;
}

// Only whole integers pass, so scheme, department and level values always enter SQL as printed
// numbers.
std::optional<qint64> schemeId(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

} // namespace

// Builds the list on the left and the editor on the right, then wires every action and grid event
// to the methods below. m_isflag starts at 0 and is sent by SearchList as the sflag parameter.
TfDiscountView::TfDiscountView(QWidget *parent) : TQelForm(parent, ids::kDiscountMenu)
{
    setObjectName(QStringLiteral("fDiscountView"));
    setWindowTitle(QStringLiteral("优惠策略"));
    resize(1000, 620);
    auto *layout = new QVBoxLayout(this);
    auto *tools = new QHBoxLayout;
    layout->addLayout(tools);
    auto *body = new QHBoxLayout;
    layout->addLayout(body, 1);

    auto *left = new QVBoxLayout;
    TC = new TkivTabControl(this);
    TC->setObjectName(QStringLiteral("TC"));
    TC->setTabs({QStringLiteral("正常"), QStringLiteral("停用")});
    TC->setFixedHeight(28);
    left->addWidget(TC);
    btnSearch = new TkivLabeledEdit(this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("检索："), this));
    searchRow->addWidget(btnSearch, 1);
    left->addLayout(searchRow);
    chk1 = new QCheckBox(QStringLiteral("显示过期优惠策略"), this);
    chk1->setObjectName(QStringLiteral("chk1"));
    left->addWidget(chk1);
    sg = new TkivInputGrid(this);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setQelRowSelect(true);
    sg->setQelLineNumber(true);
    left->addWidget(sg, 1);
    body->addLayout(left, 2);

    auto *right = new QVBoxLayout;
    auto *head = new QGroupBox(this);
    auto *hl = new QGridLayout(head);
    edtname = new TkivLabeledEdit(head);
    edtname->setObjectName(QStringLiteral("edtname"));
    edtname->setMaxLength(20);
    // Captions stand in the grid beside their controls.
    auto caption = [head, hl](const char *text, int row, int col) {
        hl->addWidget(new QLabel(QString::fromUtf8(text), head), row, col);
    };
    caption("名    称：", 0, 0);
    hl->addWidget(edtname, 0, 1);
    cbbScope1 = new QComboBox(head);
    cbbScope1->setObjectName(QStringLiteral("cbbScope1"));
    cbbScope1->addItems({QStringLiteral("全部"), QStringLiteral("门诊"), QStringLiteral("住院")});
    caption("范    围：", 0, 2);
    hl->addWidget(cbbScope1, 0, 3);
    btntype = new QComboBox(head);
    btntype->setObjectName(QStringLiteral("btntype"));
    btntype->addItems({QStringLiteral("整单优惠"), QStringLiteral("费用项目优惠")});
    caption("类    型：", 0, 4);
    hl->addWidget(btntype, 0, 5);
    DateBegin = new TkivDateTimeEdit(head);
    DateBegin->setObjectName(QStringLiteral("DateBegin"));
    DateBegin->QelSetDateFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    caption("开始日期：", 1, 0);
    hl->addWidget(DateBegin, 1, 1);
    DateEnd = new TkivDateTimeEdit(head);
    DateEnd->setObjectName(QStringLiteral("DateEnd"));
    DateEnd->QelSetDateFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    caption("结束日期：", 1, 2);
    hl->addWidget(DateEnd, 1, 3);
    cmbDepts = new TkivTreeComboEdit(head);
    cmbDepts->setObjectName(QStringLiteral("cmbDepts"));
    TkivTreeView *depts = cmbDepts->QelTreeView();
    depts->setQelIDName(QStringLiteral("id"));
    depts->setQelParentName(QStringLiteral("pid"));
    depts->setQelTextName(QStringLiteral("name"));
    depts->setQelRootID(QStringLiteral("-1"));
    depts->setQelCheckBox(true);
    depts->setQelAutoCheckChild(true);
    caption("权限科室：", 1, 4);
    hl->addWidget(cmbDepts, 1, 5);
    edtmemo = new TkivLabeledEdit(head);
    edtmemo->setObjectName(QStringLiteral("edtmemo"));
    edtmemo->setMaxLength(50);
    caption("说    明：", 2, 0);
    hl->addWidget(edtmemo, 2, 1, 1, 5);
    right->addWidget(head);
    gbRows = new QGroupBox(QString::fromUtf8(kRowCaption), this);
    gbRows->setObjectName(QStringLiteral("gbRows"));
    auto *rl = new QVBoxLayout(gbRows);
    sgMX = new TkivInputGrid(gbRows);
    sgMX->setObjectName(QStringLiteral("sgMX"));
    sgMX->setToolTip(QStringLiteral("检索项目名称，可填写优惠金额"));
    sgMX->setQelLineNumber(true);
    sgMX->setQelSetAllField(true);
    rl->addWidget(sgMX);
    right->addWidget(gbRows, 1);
    body->addLayout(right, 3);
    StatusBar1 = new TkivStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // Panel 0 takes hints, panel 1 the current list row and name, panel 2 the form hint, panel 3
    // the export path.
    for (int w : {200, 250, 500, 400})
        StatusBar1->AddPanel(QString(), w);
    layout->addWidget(StatusBar1);

    act_Cancell = new TQelAction(QStringLiteral("act_Cancell"), QStringLiteral("取消"),
                                 QKeySequence(Qt::Key_F2), this);
    addAction(act_Cancell);
    act_Add->setText(QStringLiteral("新增"));
    act_Modify->setText(QStringLiteral("修改"));
    act_Save->setText(QStringLiteral("保存"));
    act_Disable->setText(QStringLiteral("停用"));
    act_Disable->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    act_Enable->setText(QStringLiteral("启用"));
    act_Enable->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    ac_Call->setText(QStringLiteral("调用"));
    ac_Call->setShortcut(QKeySequence(Qt::Key_F3));
    ac_Export->setText(QStringLiteral("导出"));
    act_Refresh->setText(QStringLiteral("刷新"));
    ac_ShowCol->setText(QStringLiteral("设置"));
    act_Close->setText(QStringLiteral("退出"));
    SetComponentTag(act_Add, ids::kDiscountAdd);
    SetComponentTag(act_Modify, ids::kDiscountModify);
    SetComponentTag(act_Save, ids::kDiscountSave);
    SetComponentTag(act_Disable, ids::kDiscountDisable);
    SetComponentTag(ac_Call, ids::kDiscountCall);
    SetComponentTag(ac_Export, ids::kDiscountExport);
    SetComponentTag(ac_ShowCol, ids::kDiscountShowCol);
    // The toolbar shows one button per action, in this order.
    for (QAction *a : {static_cast<QAction *>(act_Add), static_cast<QAction *>(act_Modify),
                       static_cast<QAction *>(act_Save), static_cast<QAction *>(act_Cancell),
                       static_cast<QAction *>(act_Disable), static_cast<QAction *>(act_Enable),
                       static_cast<QAction *>(ac_Call), static_cast<QAction *>(ac_Export),
                       static_cast<QAction *>(act_Refresh), static_cast<QAction *>(ac_ShowCol),
                       static_cast<QAction *>(act_Close)})
        tools->addWidget(discountButton(this, a));
    tools->addStretch(1);

    pmsgXM = new QMenu(this);
    pmsgXM->setObjectName(QStringLiteral("pmsgXM"));
    QAction *addRow = pmsgXM->addAction(QStringLiteral("增加一行"));
    QAction *delRow = pmsgXM->addAction(QStringLiteral("删除一行"));
    connect(addRow, &QAction::triggered, this, [this] { AddRow(); });
    connect(delRow, &QAction::triggered, this, [this] { DeleteRow(); });
    sgMX->setContextMenuPolicy(Qt::CustomContextMenu);
    // The add and delete row menu is offered only while the form is editing and the type is
    // per-item discount (index 1); a whole-bill scheme has its single fixed row.
    connect(sgMX, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        if (act_Save->isEnabled() && btntype->currentIndex() != 0)
            pmsgXM->popup(sgMX->mapToGlobal(p));
    });

    act_Add->OnExecute = [this](QObject *) { act_AddExecute(); };
    act_Modify->OnExecute = [this](QObject *) { act_ModifyExecute(); };
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    act_Cancell->OnExecute = [this](QObject *) { act_CancellExecute(); };
    // The stop and start actions share SetState and differ only in the state value written.
    act_Disable->OnExecute = [this](QObject *) { SetState(1); };
    act_Enable->OnExecute = [this](QObject *) { SetState(0); };
    ac_Call->OnExecute = [this](QObject *) { ac_CallExecute(); };
    act_Refresh->OnExecute = [this](QObject *) { SearchList(); };
    // Closing sets modal result 2, unlike a successful call, which sets 1.
    act_Close->OnExecute = [this](QObject *) {
        setModalResult(2);
        close();
    };
    // Column settings apply to the list when it has focus, otherwise to the rows grid.
    ac_ShowCol->OnExecute = [this](QObject *) {
        if (sg->hasFocus())
            ShowDictShowSet(sg, QStringLiteral("t_cli_discount"), this);
        else
            ShowDictShowSet(sgMX, QStringLiteral("t_Discount_detail_mx"), this);
    };
    // The file name carries the current tab, so the normal and stopped exports do not overwrite
    // each other. An empty path means nothing was saved and nothing is shown.
    ac_Export->OnExecute = [this](QObject *) {
        const QString name = windowTitle() +
                             (TC->TabIndex() == 0 ? QStringLiteral("【正常】")
                                                  : QStringLiteral("【停用】")) +
                             QStringLiteral(".xls");
        const QString path = sg->SaveToExcellSheet(name, 0, true);
        if (path.isEmpty())
            return;
        hint(path + QStringLiteral("   导出成功！"), false);
        StatusBar1->setPanelText(3, QStringLiteral("导出文件路径：") + path);
    };

    TC->OnChange = [this](QObject *) { TabChanged(); };
    connect(chk1, &QCheckBox::clicked, this, [this] { SearchList(); });
    connect(btnSearch, &QLineEdit::textEdited, this, [this] { SearchList(); });
    connect(btntype, &QComboBox::currentIndexChanged, this, [this] { typeChanged(); });
    // Warns only; the check is skipped while code fills the dates (m_bInit) and in view mode.
    // CheckFMErr repeats these checks at save time and blocks there.
    auto dateCheck = [this] {
        if (m_bInit || m_iOpt == 0)
            return;
        if (DateEnd->DateTime() <= DateBegin->DateTime())
            hint(QStringLiteral("结束时间不能小于或等于开始时间"), true);
        else if (DateEnd->DateTime() <= Now())
            hint(QStringLiteral("结束时间不可小于或等于当前时间，否则该优惠有效时间过期"), true);
    };
    connect(DateBegin, &QDateTimeEdit::dateTimeChanged, this, dateCheck);
    connect(DateEnd, &QDateTimeEdit::dateTimeChanged, this, dateCheck);
    sg->OnQelRowChange = [this](QObject *, int) { ShowScheme(); };
    sg->viewport()->installEventFilter(this); // double-click: call, or modify
    edtmemo->installEventFilter(this);        // Enter goes on to the rows
    // 级别 is editable only for per-item schemes. 项目名称 is editable only for per-item schemes and
    // only once the row has a level, because the item picker's query depends on the level.
    sgMX->OnQelCanEdit = [this](QObject *, int col, int row, bool &canEdit) {
        const QString field = sgMX->GetFieldName(col);
        if (field == QStringLiteral("级别"))
            canEdit = canEdit && btntype->currentIndex() != 0;
        else if (field == QStringLiteral("项目名称"))
            canEdit = canEdit && btntype->currentIndex() == 1 &&
                      !sgMX->GetValue(QStringLiteral("level"), QString(), row).isEmpty();
    };
    sgMX->OnQelDropDownOpenData = [this](QObject *, QWidget *editor, int col, int row) {
        pickerSql(editor, col, row);
    };
    // A lookup cell whose lookup holds no chosen value keeps what it had.
    sgMX->OnQelBeforeEditChange = [this](QObject *, int col, int, bool &cancel) {
        cancel = qel::baseforms::LookupHoldsNoChoice(sgMX, col);
    };
    // A typed cell is taken once its editor is left (a move in the grid or the focus going
    // elsewhere); a cell only passed through changes nothing.
    sgMX->OnQelEditChange = [this](QObject *, QWidget *) {
        m_editedCol = sgMX->EditorCol();
        m_editedRow = sgMX->EditorRow();
    };
    // The pending cell is cleared before rowEdited runs, so a leave and an exit for the same edit
    // handle it only once, and a cell without a recorded edit changes nothing.
    auto takeEdited = [this] {
        const int col = m_editedCol, row = m_editedRow;
        m_editedCol = m_editedRow = -1;
        if (col >= 0)
            rowEdited(col, row);
    };
    sgMX->OnQelLeaveEditorCell = [takeEdited](QObject *, QWidget *, int, int) { takeEdited(); };
    sgMX->OnQelEditExit = [takeEdited](QObject *, QWidget *) { takeEdited(); };
    // The form hint goes to panel 2, every other hint to panel 0.
    QelFormEx1->OnQelFormHint = [this](const QString &text, const QString &) {
        StatusBar1->setPanelText(2, text);
    };
    QelFormEx1->OnQelShowHint = [this](const QString &text, const QString &) {
        StatusBar1->setPanelText(0, text);
    };
    // No department checked means every department: "所有科室", value "0".
    cmbDepts->OnQelChange = [](QObject *, QString &text, QString &value) {
        if (value.trimmed().isEmpty()) {
            text = QStringLiteral("所有科室");
            value = QStringLiteral("0");
        }
    };
    // Loaded runs only after every control and handler exists.
    Loaded();
    m_isflag = 0;
}

// Any option and value are accepted; the work happens in showEvent.
bool TfDiscountView::initFm(int iOpt_, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt_, sValue, iPrivilegeID);
    return true;
}

void TfDiscountView::hint(const QString &text, bool isErr)
{
    ShowHintMessage(text, isErr);
}

// The one-time setup runs on the first show only, because m_shown stays set. Dictionaries are
// opened only if not loaded yet. The type is reset under m_bInit so typeChanged does not clear the
// rows grid.
void TfDiscountView::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    m_iPrivilegeID = ids::kDiscountMenu;
    TqelParam *session = GetQelParam();
    Q_UNUSED(session);
    // A synthetic row with id 0, "所有科室", sits under root -1, and every department in use hangs
    // under it with pid 0. The tree is expanded only when the query succeeded.
    if (cmbDepts->OpenData(QStringLiteral("select 0 id, '所有科室' name, -1 pid union all "
                                          "select  id ,name,0 pid from T_Bas_Dept where state=0")))
        cmbDepts->QelTreeView()->expandAll();
    if (!sg->IsDictLoaded())
        sg->OpenDict(GetDataDictSQL(QStringLiteral("t_cli_discount"), true));
    if (!sgMX->IsDictLoaded())
        sgMX->OpenDict(GetDataDictSQL(QStringLiteral("t_Discount_detail_mx"), true));
    m_bInit = true;
    btntype->setCurrentIndex(0);
    m_bInit = false;
    act_Modify->setEnabled(true);
    SearchList();
    // 调用 is visible only in call mode (iOpt 4).
    ac_Call->setVisible(iOpt == 4);
    SetPrivilege();
    sgMX->setQelEdit(false);
    SetControlFocus(btnSearch);
}

// Empty while the list cursor is on a header row, which every caller treats as nothing selected.
QString TfDiscountView::selectedId() const
{
    const int row = sg->Row();
    return row >= sg->FixedRows() ? sg->GetValue(QStringLiteral("id"), QString(), row).trimmed()
                                  : QString();
}

QString TfDiscountView::selectedName() const
{
    const int row = sg->Row();
    return row >= sg->FixedRows() ? sg->GetValue(QStringLiteral("name"), QString(), row)
                                  : QString();
}

// Counts only rows that carry an id, so an empty trailing grid row is not a scheme; FormKeyDown
// uses the count.
int TfDiscountView::listedSchemes() const
{
    int n = 0;
    for (int r = sg->FixedRows(); r < sg->RowCount(); ++r)
        if (!sg->GetValue(QStringLiteral("id"), QString(), r).trimmed().isEmpty())
            ++n;
    return n;
}

// Normalises the checked departments: non-numbers and 0 are dropped. "3,x,0,12" gives "3,12", and
// nothing left gives "0", which means all departments.
QString TfDiscountView::deptValue() const
{
    const QString v = cmbDepts->QelValue().trimmed();
    QStringList ids;
    for (const QString &id : v.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const auto n = schemeId(id); n && *n != 0)
            ids << QString::number(*n);
    return ids.isEmpty() ? QStringLiteral("0") : ids.join(QLatin1Char(','));
}

// mode indexes marks, so only 0, 1 and 2 are valid. The list grid is disabled while editing, so a
// row change cannot reload the editor over unsaved input.
void TfDiscountView::SetEditMode(int mode)
{
    m_iOpt = mode;
    const bool normal = TC->TabIndex() == 0;
    const bool edit = mode != 0;
    static const char *const marks[] = {"【查看】：", "【新增】：", "【修改】："};
    gbRows->setTitle(QString::fromUtf8(kRowCaption) + QString::fromUtf8(marks[mode]));
    edtname->setEnabled(edit);
    cmbDepts->setEnabled(edit);
    // The type can be chosen only when adding; modify keeps the saved type, because changing it
    // would reset the rows.
    btntype->setEnabled(mode == 1);
    DateBegin->setEnabled(edit);
    DateEnd->setEnabled(edit);
    edtmemo->setEnabled(edit);
    cbbScope1->setEnabled(edit);
    sg->setEnabled(!edit);
    sgMX->setQelEdit(edit);
    act_Refresh->setEnabled(!edit);
    act_Save->setEnabled(edit);
    act_Cancell->setEnabled(edit);
    // Add and modify come back in view mode only on the normal tab; stopped schemes cannot be
    // edited.
    if (mode == 0) {
        if (normal) {
            act_Add->setEnabled(true);
            act_Modify->setEnabled(true);
        }
    } else {
        // In add mode, add keeps its current state; in modify mode it is turned off along with
        // modify, disable and call.
        act_Add->setEnabled(mode == 1 ? act_Add->isEnabled() : false);
        act_Modify->setEnabled(false);
        act_Disable->setEnabled(false);
        ac_Call->setEnabled(false);
        sgMX->ClearError();
        edtname->SetError(false, QString());
    }
    // A new scheme starts blank, valid from now for 365 days. typeChanged then builds the
    // whole-bill row for the default type.
    if (mode == 1) {
        edtname->clear();
        edtmemo->clear();
        cmbDepts->setQelValue(QString());
        btntype->setCurrentIndex(0);
        const TDateTime now = Now();
        DateBegin->setDateTime(now);
        DateEnd->setDateTime(IncDay(now, 365));
        m_bInit = false;
        typeChanged();
    }
    if (mode == 0) {
        act_Disable->setEnabled(normal);
        act_Enable->setEnabled(!normal);
        ac_Call->setEnabled(true);
    }
    // Privileges are applied last, so they can turn off anything enabled above.
    SetPrivilege();
}

// Switching tabs clears the search text and shows disable on the normal tab and enable on the
// stopped one before reloading the list.
void TfDiscountView::TabChanged()
{
    const bool normal = TC->TabIndex() == 0;
    btnSearch->clear();
    act_Save->setEnabled(false);
    act_Add->setEnabled(normal);
    act_Modify->setEnabled(normal);
    act_Cancell->setEnabled(normal);
    act_Disable->setVisible(normal);
    act_Enable->setVisible(!normal);
    SearchList();
    SetPrivilege();
}

// The template gets sflag, state 1 for the stopped tab and 0 otherwise, the search text only when
// present, and the expired flag only when the box is ticked. It ends in ShowScheme, so every
// reload also returns to view mode.
bool TfDiscountView::SearchList()
{
    TqelParam *session = GetQelParam();
    if (!session ||
        !session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("TfclidiscountView")))
        return false;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("sflag"), QString::number(m_isflag), qelStrQuoted);
    res->AddParam(QStringLiteral("state"), QString::number(TC->TabIndex() == 1 ? 1 : 0),
                  qelStrQuoted);
    const QString text = btnSearch->text().trimmed();
    if (!text.isEmpty())
        res->AddParam(QStringLiteral("condition"), text, qelStrQuoted);
    if (chk1->isChecked())
        res->AddParam(QStringLiteral("invalid"), QStringLiteral("过期策略"), qelStrQuoted);
    const QString sql = res->getsql();
    if (sql.isEmpty() || !sg->OpenData(sql))
        return false;
    ShowScheme();
    return true;
}

// Returns to view mode and shows the list's current scheme. The head controls are read from the
// first detail row, because the template returns the head columns on each row. With no scheme
// selected, the name and rows are cleared.
void TfDiscountView::ShowScheme()
{
    SetEditMode(0);
    const int row = sg->Row();
    const QString id = selectedId();
    if (id.isEmpty()) {
        edtname->clear();
        sgMX->ClearGrid(2);
        return;
    }
    const auto n = schemeId(id);
    TqelParam *session = GetQelParam();
    if (!n || !session ||
        !session->setSqlAppCodeByID(QStringLiteral("fDiscountSearch_sgMX"), true))
        return;
    session->qelResSql()->AddParam(QStringLiteral("id"), QString::number(*n), qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    if (sql.isEmpty() || !sgMX->OpenData(sql))
        return;
    // m_loadedOnce gates double-click modify until some scheme has been shown.
    m_loadedOnce = true;
    m_iRow = sgMX->Row();
    m_iCol = sgMX->Col();
    StatusBar1->setPanelText(1, QStringLiteral("第%1行  名称：").arg(row) + selectedName());
    const int first = sgMX->FixedRows();
    auto value = [this, first](const char *f) {
        return sgMX->GetValue(QString::fromUtf8(f), QString(), first);
    };
    // m_bInit keeps typeChanged and the date check from firing while the stored values are put
    // back.
    m_bInit = true;
    edtname->setText(value("name"));
    // sflag is clamped into the three scope entries, and any type other than 1 shows as whole
    // bill.
    cbbScope1->setCurrentIndex(std::clamp(value("sflag").toInt(), 0, 2));
    btntype->setCurrentIndex(value("类型编号").toInt() == 1 ? 1 : 0);
    // Dates that do not parse fall back to now instead of failing.
    TDateTime start = Now(), end = Now();
    TryStrToDateTime(value("startdatetime"), start);
    TryStrToDateTime(value("enddatetime"), end);
    DateBegin->setDateTime(start);
    DateEnd->setDateTime(end);
    edtmemo->setText(value("memo"));
    // A stored "0" becomes no checked department, which the tree shows as "所有科室".
    QString depts = value("权限科室");
    depts.remove(QLatin1Char('\''));
    depts = depts.trimmed();
    cmbDepts->setQelValue(depts == QLatin1String("0") ? QString() : depts);
    // Whole-bill schemes hide the level text on every row.
    if (btntype->currentIndex() == 0)
        for (int r = first; r < sgMX->RowCount(); ++r)
            sgMX->SetValue(QStringLiteral("级别"), QString(), r);
    m_bInit = false;
}

// Ignored while code fills controls. Otherwise the rows are cleared; a whole-bill scheme gets one
// row with level 0 and item 0, which SaveScheme stores as its single detail row.
void TfDiscountView::typeChanged()
{
    if (m_bInit)
        return;
    sgMX->ClearGrid(2);
    if (btntype->currentIndex() == 0) {
        const int row = sgMX->FixedRows();
        sgMX->SetValue(QStringLiteral("level"), QStringLiteral("0"), row);
        sgMX->SetValue(QStringLiteral("项目编号"), QStringLiteral("0"), row);
        sgMX->SetValue(QStringLiteral("项目名称"), QStringLiteral("整单优惠"), row);
    }
}

// Appends a row after the last non-empty one, copying its level. With no non-empty row nothing
// happens, and a last row without an item sends focus to its name cell instead.
void TfDiscountView::AddRow()
{
    int last = -1;
    for (int r = sgMX->FixedRows(); r < sgMX->RowCount(); ++r)
        if (!sgMX->IsEmptyRow(r))
            last = r;
    if (last < 0)
        return;
    if (sgMX->GetValue(QStringLiteral("项目编号"), QString(), last).isEmpty()) {
        sgMX->SetCellFocus(sgMX->GetFieldCol(QStringLiteral("项目名称")), last);
        return;
    }
    // A free empty row right after the last one is reused; otherwise a row is inserted.
    const int row = last + 1;
    if (row >= sgMX->RowCount() || !sgMX->IsEmptyRow(row))
        sgMX->InsertRow(-2);
    sgMX->SetValue(QStringLiteral("level"), sgMX->GetValue(QStringLiteral("level"), QString(), last),
                   row);
    sgMX->SetValue(QStringLiteral("级别"), sgMX->GetValue(QStringLiteral("级别"), QString(), last),
                   row);
}

// The last data row is cleared instead of deleted, so the grid always keeps one row to type in.
void TfDiscountView::DeleteRow()
{
    const int row = sgMX->Row();
    if (row < sgMX->FixedRows())
        return;
    if (sgMX->RowCount() > sgMX->FixedRows() + 1)
        sgMX->DeleteRow(row);
    else
        sgMX->ClearRow(row);
}

// Sets the query behind a lookup cell. An empty SQL leaves the picker with nothing to list, for
// columns without a lookup and for an item picked before its level.
void TfDiscountView::pickerSql(QWidget *editor, int col, int row)
{
    auto *edit = qobject_cast<TkivButtonedEdit *>(editor);
    if (!edit)
        return;
    const QString field = sgMX->GetFieldName(col);
    TqelParam *session = GetQelParam();
    QString id;
    if (field == QStringLiteral("级别")) {
        id = QStringLiteral("fDiscountSearch_Level");
    } else if (field == QStringLiteral("项目名称")) {
        if (sgMX->GetValue(QStringLiteral("level"), QString(), row).isEmpty()) {
            hint(QStringLiteral("请选择级别"), true);
            sgMX->SetCellFocus(sgMX->GetFieldCol(QStringLiteral("级别")), row);
            edit->DataSet()->setSQL(QString());
            return;
        }
        id = QStringLiteral("fDiscountSearch_sgsearch");
    }
    if (id.isEmpty() || !session || !session->setSqlAppCodeByID(id, true)) {
        edit->DataSet()->setSQL(QString());
        return;
    }
    TResSql *res = session->qelResSql();
    if (!edit->text().trimmed().isEmpty())
        res->AddParam(QStringLiteral("condition"), edit->text().trimmed(), qelStrQuoted);
    // The item search gets the row's level as flag; a non-numeric level sends 0.
    if (id.endsWith(QLatin1String("sgsearch"))) {
        const auto level = schemeId(sgMX->GetValue(QStringLiteral("level"), QString(), row));
        res->AddParam(QStringLiteral("flag"), level ? QString::number(*level) : QStringLiteral("0"),
                      qelStrQuoted);
    }
    edit->DataSet()->setSQL(res->getsql());
}

// Applies one finished cell edit to its row. Header rows are ignored, and a factor or discount
// amount recomputes the row's other figures.
void TfDiscountView::rowEdited(int col, int row)
{
    if (row < sgMX->FixedRows())
        return;
    const QString field = sgMX->GetFieldName(col);
    const QString amount = sgMX->GetValue(QStringLiteral("金额"), QString(), row);
    auto apply = [this, row](const DiscountRowValues &v) {
        sgMX->SetValue(QStringLiteral("打折系数"), v.factor, row);
        sgMX->SetValue(QStringLiteral("优惠金额"), v.discountAmt, row);
        if (!v.realAmt.isEmpty())
            sgMX->SetValue(QStringLiteral("实收金额"), v.realAmt, row);
        sgMX->Invalidate();
    };
    // An empty factor cell is left alone. A factor that does not parse or is negative is cleared
    // with a hint.
    if (field == QStringLiteral("打折系数")) {
        const QString typed = sgMX->GetValue(field, QString(), row);
        if (typed.trimmed().isEmpty())
            return;
        const DiscountRowValues v = RowFromFactor(amount, typed);
        if (v.refused) {
            sgMX->SetValue(field, QString(), row);
            hint(QStringLiteral("打折系数不能小于0"), true);
            return;
        }
        apply(v);
    } else if (field == QStringLiteral("优惠金额")) {
        apply(RowFromDiscountAmount(amount, sgMX->GetValue(field, QString(), row)));
    } else if (field == QStringLiteral("项目名称")) {
        // Picking an item on the grid's last row adds a new row right away, so the next item can
        // be typed without the menu.
        int last = -1;
        for (int r = sgMX->FixedRows(); r < sgMX->RowCount(); ++r)
            if (!sgMX->GetValue(QStringLiteral("项目编号"), QString(), r).isEmpty())
                last = r;
        if (last == row && row == sgMX->RowCount() - 1)
            AddRow();
    }
}

// True when the form has errors. Every old mark is cleared first. Each new message is added to
// m_sFMErrorHint, and focus goes to the first control marked.
bool TfDiscountView::CheckFMErr()
{
    bool err = false;
    QWidget *focus = nullptr;
    // Only labeled edits and date edits can show a mark; for the type combo box only the message
    // is added.
    auto mark = [&](QWidget *w, const QString &text) {
        if (auto *e = dynamic_cast<TkivLabeledEdit *>(w))
            e->SetError(true, text);
        else if (auto *d = dynamic_cast<TkivDateTimeEdit *>(w))
            d->SetError(true, text);
        m_sFMErrorHint += text + QLatin1Char('\n');
        if (!focus)
            focus = w;
        err = true;
    };
    m_sFMErrorHint.clear();
    edtname->SetError(false, QString());
    DateBegin->SetError(false, QString());
    DateEnd->SetError(false, QString());
    sgMX->ClearError();
    const QString name = edtname->text().trimmed();
    if (name.isEmpty()) {
        mark(edtname, QStringLiteral("名称不可为空"));
    } else {
        // The name enters as a quoted literal; the table's unique name index is the last word.
        QString sql = QStringLiteral("SELECT count(id) iname from t_cli_discount where name =") +
                      SqlQuoted(name);
        // In modify mode the scheme itself is left out of the name count, so saving under its own
        // name is allowed.
        if (m_iOpt == 2) {
            const auto id = schemeId(selectedId());
            sql += QStringLiteral(" and id <> ") + (id ? QString::number(*id) : QStringLiteral("0"));
        }
        TADOQuery q;
        // A failed query counts as an error, so the save stops without a mark.
        if (!OpenSQL(sql, &q))
            return true;
        // A duplicate name ends the check at once, and focus goes to the name.
        if (!q.IsEmpty() && q.FieldByName(QStringLiteral("iname"))->AsInteger() > 0) {
            mark(edtname, QStringLiteral("名称已存在，请重新输入名称"));
            SetControlFocus(edtname);
            return true;
        }
    }
    if (btntype->currentIndex() < 0)
        mark(btntype, QStringLiteral("类型不可为空"));
    // Both date rules repeat the warnings of the date handler, and here they block the save.
    if (DateBegin->DateTime() >= DateEnd->DateTime())
        mark(DateBegin, QStringLiteral("开始时间不能大于或等于结束时间"));
    if (DateEnd->DateTime() <= Now())
        mark(DateEnd, QStringLiteral("结束时间不可小于或等于当前时间，否则该优惠有效时间过期"));
    const int nameCol = sgMX->GetFieldCol(QStringLiteral("项目名称"));
    bool anyItem = false;
    // Only rows with an item code are checked; a named row without a code is ignored here and is
    // not saved.
    for (int r = sgMX->FixedRows(); r < sgMX->RowCount(); ++r) {
        if (sgMX->GetValue(QStringLiteral("项目编号"), QString(), r).isEmpty())
            continue;
        anyItem = true;
        if (sgMX->GetValue(QStringLiteral("项目名称"), QString(), r).isEmpty()) {
            sgMX->SetError(true, QStringLiteral("项目名称不可为空"), nameCol, r);
            if (!focus)
                focus = sgMX;
            err = true;
        }
    }
    // Marked only: the save itself refuses a scheme without rows ("请选择项目名称").
    if (!anyItem)
        sgMX->SetError(true, QStringLiteral("项目名称不可为空"), nameCol, sgMX->FixedRows());
    if (focus)
        SetControlFocus(focus);
    return err;
}

// False on a missing factor or on two rows with the same item and level. Duplicates are marked on
// both rows before the hint, so every pair is shown at once.
bool TfDiscountView::CheckItemRows()
{
    const int nameCol = sgMX->GetFieldCol(QStringLiteral("项目名称"));
    bool dup = false;
    for (int r = sgMX->FixedRows(); r < sgMX->RowCount(); ++r) {
        const QString item = sgMX->GetValue(QStringLiteral("项目编号"), QString(), r);
        if (item.isEmpty())
            continue;
        // An empty factor stops at the first such row, without a mark.
        if (sgMX->GetValue(QStringLiteral("打折系数"), QString(), r).trimmed().isEmpty()) {
            hint(QStringLiteral("打折系数不可为空"), true);
            return false;
        }
        const QString level = sgMX->GetValue(QStringLiteral("level"), QString(), r);
        for (int o = r + 1; o < sgMX->RowCount(); ++o) {
            if (sgMX->GetValue(QStringLiteral("项目编号"), QString(), o) != item ||
                sgMX->GetValue(QStringLiteral("level"), QString(), o) != level)
                continue;
            sgMX->SetError(true, QStringLiteral("和第%1】行重复").arg(o), nameCol, r);
            sgMX->SetError(true, QStringLiteral("和第%1】行重复").arg(r), nameCol, o);
            dup = true;
        }
    }
    if (dup) {
        hint(QStringLiteral("界面有错误 行内容重复"), true);
        return false;
    }
    return true;
}

// Writes the scheme: the head is inserted or updated, the detail rows are replaced, and everything
// runs as one TransSQL list. Nothing is sent unless at least one row has an item.
bool TfDiscountView::SaveScheme()
{
    // Also reached from the question before a new scheme.
    if (!TypedNumbersStored())
        return false;
    TAppPara *para = GetAppPara();
    TqelParam *session = GetQelParam();
    if (!para || !session)
        return false;
    // Modify needs a numeric selected id; adding takes a new key from GetKeyID.
    const bool adding = m_iOpt == 1;
    const auto oldId = schemeId(selectedId());
    if (!adding && !oldId)
        return false;
    // The question about member-type use is asked only when modify changed the departments since
    // act_ModifyExecute took m_sDeptIDList; answering no cancels the save.
    const QString depts = deptValue();
    if (!adding && depts != m_sDeptIDList) {
        TADOQuery used;
        if (!OpenSQL(QStringLiteral("select top 1 1 used from t_bas_member_type_score a  where "
                                    "discountid=") +
                         QString::number(*oldId),
                     &used))
            return false;
        if (!used.IsEmpty() &&
            para->qelMessageBox(QStringLiteral("该优惠策略有被用于会员自动优惠，是否修改科室权限？"),
                                MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    const QString id = adding ? QString::number(para->GetKeyID()) : QString::number(*oldId);
    const QString name = edtname->text().trimmed();
    QString wb;
    const QString pinyin = session->getPinyin(name, wb);
    const QString start = DateTimeToStr(DateBegin->DateTime());
    const QString end = DateTimeToStr(DateEnd->DateTime());
    TStringList sqls;
    if (adding)
        sqls.Add(QStringLiteral("insert into t_cli_discount(id, sflag, name, startdatetime, "
                                "enddatetime, type, pinyin, wb, state, memo, controltype) values (") +
                 id + QLatin1Char(',') + QString::number(cbbScope1->currentIndex()) +
                 QLatin1Char(',') + SqlQuoted(name) + QLatin1Char(',') + SqlQuoted(start) +
                 QLatin1Char(',') + SqlQuoted(end) + QLatin1Char(',') +
                 QString::number(btntype->currentIndex()) + QLatin1Char(',') + SqlQuoted(pinyin) +
                 QLatin1Char(',') + SqlQuoted(wb) + QStringLiteral(",0,") +
                 SqlQuoted(edtmemo->text()) + QLatin1Char(',') + SqlQuoted(depts) +
                 QLatin1Char(')'));
    else
        sqls.Add(QStringLiteral("update t_cli_discount set sflag=") +
                 QString::number(cbbScope1->currentIndex()) + QStringLiteral(", name=") +
                 SqlQuoted(name) + QStringLiteral(", startdatetime=") + SqlQuoted(start) +
                 QStringLiteral(", enddatetime=") + SqlQuoted(end) + QStringLiteral(", type=") +
                 QString::number(btntype->currentIndex()) + QStringLiteral(", pinyin=") +
                 SqlQuoted(pinyin) + QStringLiteral(", wb=") + SqlQuoted(wb) +
                 QStringLiteral(", state=0, memo=") + SqlQuoted(edtmemo->text()) +
                 QStringLiteral(", controltype=") + SqlQuoted(depts) + QStringLiteral(" where id=") +
                 id);
    // Modify deletes every stored row and inserts the grid's rows, so the grid becomes the whole
    // list.
    if (!adding)
        sqls.Add(QStringLiteral("delete from t_cli_discount_detail where discountid=") + id);
    int rows = 0;
    for (int r = sgMX->FixedRows(); r < sgMX->RowCount(); ++r) {
        const QString item = sgMX->GetValue(QStringLiteral("项目编号"), QString(), r).trimmed();
        if (item.isEmpty())
            continue;
        // The factor is stored as toText of the parsed value, and an unreadable factor is stored
        // as 1. A non-numeric level is stored as 0, like the whole-bill row.
        DiscountFactor f;
        if (!DiscountFactor::parse(sgMX->GetValue(QStringLiteral("打折系数"), QString(), r), f))
            f = DiscountFactor();
        const auto level = schemeId(sgMX->GetValue(QStringLiteral("level"), QString(), r));
        sqls.Add(QStringLiteral("insert into t_cli_discount_detail(discountid, itemid, discount, "
                                "level) values (") +
                 id + QLatin1Char(',') + SqlQuoted(item) + QLatin1Char(',') + f.toText() +
                 QLatin1Char(',') + QString::number(level ? *level : 0) + QLatin1Char(')'));
        ++rows;
    }
    // Checked after the statements are built but before anything is sent, so no partial scheme is
    // written.
    if (rows == 0) {
        hint(QStringLiteral("请选择项目名称"), true);
        return false;
    }
    SetLogByDB(QStringLiteral("增加") + id, id, &sqls);
    if (!TransSQL(sqls))
        return false;
    // On success the form returns to view mode, the list reloads, and the saved scheme's row is
    // selected again by id.
    SetEditMode(0);
    hint(QStringLiteral("保存成功"), false);
    SearchList();
    if (adding || oldId)
        sg->LocationRow(QStringLiteral("id"), id);
    return true;
}

// The event lock drops a second trigger while the first still runs. Unsaved edits prompt a
// question: yes validates and saves first, and any failure cancels the new scheme; no discards the
// edits.
void TfDiscountView::act_AddExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Add);
    if (lock.Skipped())
        return;
    if (sgMX->QelEdit() && act_Save->isEnabled()) {
        TAppPara *para = GetAppPara();
        if (para && para->qelMessageBox(QStringLiteral("新增项目优惠，是否保存原有项目优惠"),
                                        MB_YESNO | MB_ICONQUESTION) == IDYES) {
            if (CheckFMErr()) {
                hint(QStringLiteral("界面上有错误"), true);
                return;
            }
            if (!CheckItemRows() || !SaveScheme())
                return;
        }
    }
    edtname->SetError(false, QString());
    sgMX->ClearError();
    cmbDepts->setQelValue(QString());
    SetEditMode(1);
    SetControlFocus(edtname);
}

// Takes the current department list as the baseline that SaveScheme compares against.
void TfDiscountView::act_ModifyExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Modify);
    if (lock.Skipped())
        return;
    if (selectedId().isEmpty()) {
        hint(QStringLiteral("请先选择要修改的优惠策略"), true);
        return;
    }
    m_sDeptIDList = deptValue();
    SetEditMode(2);
}

void TfDiscountView::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return;
    // Save is meaningful only in add or modify mode.
    if (m_iOpt != 1 && m_iOpt != 2) {
        hint(QStringLiteral("请选择是修改还是新增?"), true);
        return;
    }
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return;
    }
    if (!CheckItemRows())
        return;
    SaveScheme();
}

// Reloading through TabChanged discards the edits and shows the stored scheme again.
void TfDiscountView::act_CancellExecute()
{
    edtname->SetError(false, QString());
    sgMX->ClearError();
    TabChanged();
    SetEditMode(0);
}

// Writes state 1 (stopped) or 0 (in use) for the selected scheme after a yes to a question that
// names it, then logs the action and reloads the list.
void TfDiscountView::SetState(int state)
{
    TQelAction *action = state == 1 ? act_Disable : act_Enable;
    TQelFormEx::TEventLock lock(QelFormEx1, action);
    if (lock.Skipped())
        return;
    const QString name = selectedName();
    const auto id = schemeId(selectedId());
    if (!id || name.isEmpty()) {
        hint(QStringLiteral("请选择相关信息"), false);
        return;
    }
    const QString verb = state == 1 ? QStringLiteral("停用") : QStringLiteral("启用");
    TAppPara *para = GetAppPara();
    if (!para || para->qelMessageBox(QStringLiteral("是否") + verb + QStringLiteral("【") + name +
                                         QStringLiteral("】"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Idempotent: stopping a stopped scheme (another operator was first) changes nothing.
    if (!ExecSQL(QStringLiteral("update  t_cli_discount  set state = ") + QString::number(state) +
                 QStringLiteral(" where id =  ") + QString::number(*id)))
        return;
    SetLogByDB(verb + name, QString::number(*id));
    SearchList();
}

// Returns the selected scheme to the caller if the prescribing department may use it. controltype
// is read again from the database instead of the grid.
void TfDiscountView::ac_CallExecute()
{
    const QString id = selectedId();
    if (id.isEmpty()) {
        hint(QStringLiteral("请选择相关信息"), false);
        return;
    }
    TADOQuery q;
    const auto n = schemeId(id);
    if (!n || !OpenSQL(QStringLiteral("select controltype from t_cli_discount where id=") +
                           QString::number(*n),
                       &q) ||
        q.IsEmpty())
        return;
    if (!DeptMayCall(m_rrDeptId, q.FieldByName(QStringLiteral("controltype"))->AsString())) {
        hint(QStringLiteral("处方科室无该优惠策略的调用权限，请使用其他优惠策略"), true);
        return;
    }
    // The caller reads m_DisCountId and m_isOK after modal result 1.
    m_DisCountId = QString::number(*n);
    m_isOK = true;
    setModalResult(1);
    close();
}

// A double-click on the list calls in call mode, and otherwise starts modify when allowed. The
// click is always consumed, even when neither applies.
bool TfDiscountView::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == sg->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        if (iOpt == 4)
            ac_CallExecute();
        else if (m_loadedOnce && TC->TabIndex() == 0 && act_Modify->isEnabled())
            act_Modify->trigger();
        return true;
    }
    // Enter in the memo while editing moves to the first row's level cell.
    if (watched == edtmemo && e->type() == QEvent::KeyPress && sgMX->QelEdit()) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            sgMX->SetCellFocus(sgMX->GetFieldCol(QStringLiteral("级别")), sgMX->FixedRows());
            return true;
        }
    }
    return TQelForm::eventFilter(watched, e);
}

bool TfDiscountView::FormKeyDown(QKeyEvent *e)
{
    // Enter in call mode picks the only scheme listed, through the same department check
    // as 调用.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && iOpt == 4 &&
        TC->TabIndex() == 0 && m_iOpt == 0 && listedSchemes() <= 1 &&
        !selectedId().isEmpty()) {
        ac_CallExecute();
        return true;
    }
    // Other keys, and Enter outside these conditions, go to the base form.
    return TQelForm::FormKeyDown(e);
}
