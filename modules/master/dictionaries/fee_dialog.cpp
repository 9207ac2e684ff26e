/*
 * Provides the dialog for adding or modifying one fee item: basic data, a composition grid,
 * clinical settings and an optional material-mapping grid, saved together in one transaction.
 * initModify loads the item row and both grids and records what was loaded: the price, the class
 * name, the version numbers and a hidden copy of the composition. The save path compares against
 * those values to decide what to rewrite, what to log and which hint to show. All composition and
 * mapping rules and statements come from the fee namespace. m_iOpt equal to 2 marks a modify, and
 * m_sInitValues then holds the item id.
 */
#include "modules/master/dictionaries/fee_dialog.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/form_messages.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/lookup_title.h"
#include "modules/master/dictionaries/units_dialog.h"
#include "modules/master/master_table.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/format.h"
#include "platform/vcl/string_list.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace rights = qel::master::rights;

using qel::baseforms::CountOf;
using qel::baseforms::FillInitials;
using qel::baseforms::SetLookupValue;
namespace fee = qel::master::fee;

namespace
{
// These are the grid column names looked up by field name; the composition grid uses all of them,
// while the mapping grid does without an amount.
const QString kName = QStringLiteral("名称");
const QString kQt = QStringLiteral("数量");
const QString kPrice = QStringLiteral("单价");
const QString kAmount = QStringLiteral("金额");
// This text is appended to each lookup query so that the typed text is matched against name,
// pinyin or wb.
const QString kSearch = QStringLiteral(" and (name  like '%{QELHISV3}%'  or pinyin  like "
                                       "'%{QELHISV3}%'  or wb  like '%{QELHISV3}%' )");

// Unparsable text comes back unchanged; a number is shown with two decimals, so "12.5" becomes
// "12.50".
QString feeTwoDecimals(const QString &text)
{
    Currency c;
    if (!Currency::tryParse(text.trimmed(), c))
        return text;
    return FormatCurr(QStringLiteral("0.00"), c);
}

Currency feeMoney(const QString &text)
{
    Currency c;
    return Currency::tryParse(text.trimmed(), c) ? c : Currency();
}

// Empty and unparsable text both count as zero, so a blank quantity fails the quantity checks.
bool feeIsZero(const QString &text)
{
    return feeMoney(text) == Currency();
}
} // namespace

Tffee::Tffee(QWidget *parent, qint64 tag) : TfDictDialog(parent, tag)
{
    setObjectName(QStringLiteral("ffee"));
    setWindowTitle(QStringLiteral("项目字典"));
    resize(780, 560);
    m_bKeyFromHost = true;

    // The order in which the pages are added fixes their tab order; the clinical page comes after
    // the composition page.
    PC = NewPages();
    ts1 = NewPage(PC, "ts1", QStringLiteral("基本信息"));
    ts4 = NewPage(PC, "ts4", QStringLiteral("收费对照"));
    ts3 = NewPage(PC, "ts3", QStringLiteral("临床信息"));
    ts5 = NewPage(PC, "ts5", QStringLiteral("物质对照"));

    // 基本信息
    edtCode = edit(ts1, "edtCode", QStringLiteral("编　　号："), 0, QRect(90, 10, 190, 22));
    edtCode->setQelNeeded(true);
    btnCopy = button(ts1, "btnCopy", QStringLiteral("复制"), QRect(295, 10, 50, 22), 0);
    btnCopy->setToolTip(QStringLiteral("复制(T)"));
    edtName = edit(ts1, "edtName", QStringLiteral("名　　称："), 100, QRect(450, 10, 280, 22));
    edtName->setQelNeeded(true);
    edtSpecCode = edit(ts1, "edtSpecCode", QStringLiteral("规　　格："), 30, QRect(90, 42, 255, 22));
    edtConnotation =
        edit(ts1, "edtConnotation", QStringLiteral("内　　涵："), 150, QRect(450, 42, 280, 22));
    edtUprice = edit(ts1, "edtUprice", QStringLiteral("金　　额："), 10, QRect(90, 74, 255, 22));
    edtUprice->setQelNeeded(true);
    edtUprice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtScode = edit(ts1, "edtScode", QStringLiteral("简　　码："), 1, QRect(450, 74, 280, 22));
    edtMinAmt = edit(ts1, "edtMinAmt", QStringLiteral("最低限价："), 10, QRect(90, 106, 255, 22));
    edtMaxAmt = edit(ts1, "edtMaxAmt", QStringLiteral("最高限价："), 10, QRect(450, 106, 280, 22));
    for (TkivLabeledEdit *e : {edtMinAmt, edtMaxAmt})
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bteFeeClass = lookup(ts1, "bteFeeClass", QStringLiteral("费用种类："), QRect(90, 138, 230, 22));
    btnFeeClassAdd = button(ts1, "btnFeeClassAdd", QStringLiteral("+"), QRect(322, 138, 23, 22),
                            rights::kFeeClassQuickAdd);
    bteUnit = lookup(ts1, "bteUnit", QStringLiteral("单　　位："), QRect(450, 138, 255, 22));
    btnUnitAdd = button(ts1, "btnUnitAdd", QStringLiteral("+"), QRect(707, 138, 23, 22),
                        rights::kUnitQuickAdd);
    bteSoCode = lookup(ts1, "bteSoCode", QStringLiteral("服务对象："), QRect(90, 170, 255, 22));
    // The category is a combo box rather than a line edit, so it is built here instead of through
    // the edit helper.
    cmbdtCateGory = new TkivComboEdit(ts1);
    cmbdtCateGory->setObjectName(QStringLiteral("cmbdtCateGory"));
    cmbdtCateGory->setQelLabelPosition(lpLeft);
    cmbdtCateGory->setQelCaption(QStringLiteral("类　　别："));
    cmbdtCateGory->setQelLabelVisible(true);
    cmbdtCateGory->setGeometry(450, 170, 280, 22);
    cmbdtCateGory->Loaded();
    edtPinYin = edit(ts1, "edtPinYin", QStringLiteral("拼　　音："), 30, QRect(90, 202, 255, 22));
    edtWb = edit(ts1, "edtWb", QStringLiteral("五　　笔："), 30, QRect(450, 202, 280, 22));
    edtReportingPeriod =
        edit(ts1, "edtReportingPeriod", QStringLiteral("报告周期："), 5, QRect(90, 234, 255, 22));
    edtBaseCode = edit(ts1, "edtBaseCode", QStringLiteral("目录编号："), 50, QRect(450, 234, 280, 22));
    btedisposalOfProperty =
        lookup(ts1, "btedisposalOfProperty", QStringLiteral("处置性质："), QRect(90, 266, 255, 22));
    bteExeClass = lookup(ts1, "bteExeClass", QStringLiteral("执行分类："), QRect(450, 266, 280, 22));
    auto *memoCaption = new QLabel(QStringLiteral("说　　明："), ts1);
    memoCaption->setGeometry(20, 298, 70, 22);
    mmoMeMo = new TkivMemo(ts1);
    mmoMeMo->setObjectName(QStringLiteral("mmoMeMo"));
    mmoMeMo->setGeometry(90, 298, 640, 70);

    // 收费对照 and 物质对照: the item's header over the grid.
    const auto header = [this](QWidget *p, const char *n1, const char *n2, const char *n3,
                               const char *n4, TkivLabeledEdit *&name, TkivLabeledEdit *&spec,
                               TkivLabeledEdit *&price, TkivLabeledEdit *&cls) {
        name = edit(p, n1, QStringLiteral("名称："), 0, QRect(60, 8, 220, 22));
        spec = edit(p, n2, QStringLiteral("规格："), 0, QRect(340, 8, 120, 22));
        price = edit(p, n3, QStringLiteral("金额："), 0, QRect(520, 8, 70, 22));
        cls = edit(p, n4, QStringLiteral("种类："), 0, QRect(650, 8, 90, 22));
        for (TkivLabeledEdit *e : {name, spec, price, cls})
            e->setReadOnly(true);
    };
    header(ts4, "edtP2Name", "edtP2SpecCode", "edtP2Uprice", "bteP2FeeClass", edtP2Name,
           edtP2SpecCode, edtP2Uprice, bteP2FeeClass);
    header(ts5, "edtP3Name", "edtP3SpecCode", "edtP3Uprice", "bteP3FeeClass", edtP3Name,
           edtP3SpecCode, edtP3Uprice, bteP3FeeClass);
    SG = grid(ts4, "SG", QStringLiteral("T_Bas_Fee_Composition"));
    buildGrid(SG, true);
    // The composition as loaded, to tell whether it changed; never shown.
    OldSG = new TkivInputGrid(ts4);
    OldSG->setObjectName(QStringLiteral("OldSG"));
    OldSG->hide();
    OldSG->Loaded();
    SGCSPD = grid(ts5, "SGCSPD", QStringLiteral("T_Bas_Fee_CSPD"));
    buildGrid(SGCSPD, false);

    // 临床信息
    rdgrpExeDemand = new QGroupBox(QStringLiteral("执行要求："), ts3);
    rdgrpExeDemand->setObjectName(QStringLiteral("rdgrpExeDemand"));
    rdgrpExeDemand->setGeometry(20, 8, 710, 56);
    // The button ids 0 to 3 are the execution-requirement index saved as technoloyflag; id 1 is
    // the only one that enables the department lookup.
    exeDemand = new QButtonGroup(rdgrpExeDemand);
    const QStringList demands{QStringLiteral("不跟踪执行叮嘱 "), QStringLiteral("由指定科室执行 "),
                              QStringLiteral("由处方科室执行 "), QStringLiteral("操作员所在科室 ")};
    for (int i = 0; i < demands.size(); ++i) {
        auto *r = new QRadioButton(demands[i], rdgrpExeDemand);
        r->setObjectName(QStringLiteral("rbExeDemand%1").arg(i));
        r->setGeometry(12 + i * 170, 24, 160, 22);
        exeDemand->addButton(r, i);
    }
    bteExeDept = lookup(ts3, "bteExeDept", QStringLiteral("执行科室："), QRect(90, 76, 255, 22));
    chk1 = new QCheckBox(ts3);
    chk1->setObjectName(QStringLiteral("chk1"));
    chk1->setGeometry(360, 76, 380, 22);
    bteMtReport = lookup(ts3, "bteMtReport", QStringLiteral("医技报告："), QRect(90, 108, 230, 22));
    bteMtReportAdd = button(ts3, "bteMtReportAdd", QStringLiteral("…"), QRect(322, 108, 23, 22),
                            kReportWindowID);
    bteApplyReport =
        lookup(ts3, "bteApplyReport", QStringLiteral("申请报告："), QRect(90, 140, 230, 22));
    bteApplyReportAdd = button(ts3, "bteApplyReportAdd", QStringLiteral("…"),
                               QRect(322, 140, 23, 22), kReportWindowID);
    chk2 = new QCheckBox(ts3);
    chk2->setObjectName(QStringLiteral("chk2"));
    chk2->setGeometry(360, 140, 380, 22);
    bteSample = lookup(ts3, "bteSample", QStringLiteral("检验标本："), QRect(90, 172, 255, 22));

    connect(edtName, &QLineEdit::textChanged, this,
            [this] { FillInitials(edtName, edtPinYin, edtWb); });
    // Each price field is normalised once editing ends, so the value checked and saved is the
    // two-decimal text produced by PriceLeft.
    for (TkivLabeledEdit *e : {edtUprice, edtMaxAmt, edtMinAmt})
        connect(e, &QLineEdit::editingFinished, e, [e] { e->setText(PriceLeft(e->text())); });
    connect(exeDemand, &QButtonGroup::idClicked, this, [this] { exeDemandChanged(); });
    connect(PC, &QTabWidget::currentChanged, this, [this] { PCChange(); });
    connect(btnCopy, &QToolButton::clicked, this, [this] { btnCopyClick(); });
    connect(btnUnitAdd, &QToolButton::clicked, this, [this] { btnUnitAddClick(); });
    connect(btnFeeClassAdd, &QToolButton::clicked, this, [this] { btnFeeClassAddClick(); });
    connect(bteMtReportAdd, &QToolButton::clicked, this, [this] { OpenReportTemplates(false); });
    connect(bteApplyReportAdd, &QToolButton::clicked, this, [this] { OpenReportTemplates(true); });
    // The copy shortcut works only while the copy button is shown, which happens only in modify.
    ac_DrugCopy->OnExecute = [this](QObject *) {
        if (btnCopy->isVisible())
            btnCopyClick();
    };
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    FormCreate();
    LoadBackground();
}

TkivLabeledEdit *Tffee::edit(QWidget *page, const char *name, const QString &caption,
                             int maxLength, const QRect &geometry)
{
    auto *e = new TkivLabeledEdit(page);
    e->setObjectName(QLatin1String(name));
    e->setLabelPosition(lpLeft);
    e->setQelCaption(caption);
    // A length of 0 leaves the editor's default limit unchanged.
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    e->setGeometry(geometry);
    e->Loaded();
    return e;
}

QToolButton *Tffee::button(QWidget *page, const char *name, const QString &text,
                           const QRect &geometry, qint64 privilegeId)
{
    return NewButtonOn(page, name, text, geometry, privilegeId);
}

TkivButtonedEdit *Tffee::lookup(QWidget *page, const char *name, const QString &caption,
                                const QRect &geometry)
{
    auto *e = new TkivButtonedEdit(page);
    e->setObjectName(QLatin1String(name));
    e->setQelLabelPosition(lpLeft);
    e->setQelCaption(caption);
    e->setQelLabelVisible(true);
    e->setQelHasButton(true);
    e->setGeometry(geometry);
    e->Loaded();
    return e;
}

TkivInputGrid *Tffee::grid(QWidget *page, const char *name, const QString &dict)
{
    auto *g = new TkivInputGrid(page);
    g->setObjectName(QLatin1String(name));
    g->setGeometry(8, 40, 740, 380);
    g->setQelLineNumber(true);
    g->setQelSetAllField(true);
    g->setQelAppEnvName(dict);
    return g;
}

void Tffee::buildGrid(TkivInputGrid *g, bool composition)
{
    if (composition) {
        g->setQelSumVisible(true);
        g->setQelAutoSum(true);
    }
    // The name column opens a search list and the quantity column takes word input; only the
    // composition grid restricts the amount to an absolute float.
    g->OnQelInputType = [g, composition](QObject *, TInputType &it, int col, int) {
        const QString field = g->GetFieldName(col);
        if (field == kName)
            it = itSearch;
        else if (field == kQt)
            it = itWord;
        else if (composition && field == kAmount)
            it = itABSFloat;
    };
    g->OnQelDropDownOpenData = [this, g](QObject *, QWidget *editor, int col, int) {
        if (g->GetFieldName(col) == kName)
            searchSql(g, editor);
    };
    qel::master::BindLookupTitle(this, g);
    // Every cell change goes to gridEdited with the editor's current column and row.
    g->OnQelEditChange = [this, g](QObject *, QWidget *) {
        gridEdited(g, g->EditorCol(), g->EditorRow());
    };
    // A name typed but not chosen from the list cannot be left.
    g->OnQelChangeEditCell = [g](QObject *, int, int, bool &cancel) {
        // The cell is locked only when the name editor holds text but the row has no chosen
        // component id; an emptied name may still be left.
        TkivButtonedEdit *e = g->ButtonedEdit();
        if (!e || !e->isVisible() || g->GetFieldName(g->EditorCol()) != kName)
            return;
        fee::TFeePart chosen;
        chosen.detailId = g->GetValue(QStringLiteral("detailfeeid"), QString(), g->EditorRow());
        cancel = !e->text().trimmed().isEmpty() && !fee::HasComponent(chosen);
    };
    // The amount total is refreshed whenever an editor closes in the composition grid.
    if (composition)
        g->OnQelEditExit = [g](QObject *, QWidget *) { g->SumValue(kAmount); };
    QMenu *menu = new QMenu(g);
    menu->setObjectName(composition ? QStringLiteral("pmSG") : QStringLiteral("pmSGCSPD"));
    QAction *add = menu->addAction(QStringLiteral("增加行"));
    QAction *del = menu->addAction(QStringLiteral("删除行"));
    connect(add, &QAction::triggered, this, [this, g] { AddGridRow(g); });
    connect(del, &QAction::triggered, this, [this, g] { DeleteGridRow(g); });
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(g, &QWidget::customContextMenuRequested, menu,
            [menu, g](const QPoint &p) { menu->popup(g->mapToGlobal(p)); });
    (composition ? pmSG : pmSGCSPD) = menu;
    g->Loaded();
}

void Tffee::searchSql(TkivInputGrid *g, QWidget *editor)
{
    auto *e = qobject_cast<TkivButtonedEdit *>(editor);
    if (!e)
        return;
    TqelParam *session = GetQelParam();
    const bool composition = g == SG;
    // The first two result columns are hidden from the list.
    e->QelHideColCount = 2;
    e->QelShowTitle = true;
    // When the query scene is missing, the dataset is cleared so no list from an earlier search
    // remains.
    if (!session->setSqlAppCode(composition ? QStringLiteral("sgSearch") : QStringLiteral("sg"),
                                composition ? QStringLiteral("FeeSearch")
                                            : QStringLiteral("FeeCSPDSearch"))) {
        e->DataSet()->setSQL(QString());
        return;
    }
    TResSql *res = session->qelResSql();
    const QString typed = e->text().trimmed();
    // The condition is added only when something is typed.
    if (!typed.isEmpty())
        res->AddParam(QStringLiteral("condition"), typed, qelStrQuoted);
    bool isId = false;
    // The item's own id is passed as selfcode when modifying; when adding, or when the id does not
    // parse, 0 is passed.
    const qint64 self = m_iOpt == 2 ? m_sInitValues.toLongLong(&isId) : 0;
    res->AddParam(QStringLiteral("selfcode"), QString::number(isId ? self : 0), qelStrQuoted);
    qel::master::StoreLookupTitle(this, g, kName, res->QelSTitle());
    e->DataSet()->setSQL(res->getsql());
}

void Tffee::gridEdited(TkivInputGrid *g, int col, int row)
{
    // Any edit to the mapping grid, including fixed rows, marks the mapping for rewriting on save.
    if (g == SGCSPD)
        m_bCSPDEdited = true;
    if (row < g->FixedRows())
        return;
    const QString field = g->GetFieldName(col);
    // Typing a name into the last used row appends an empty row, so there is always one row to
    // type the next component into.
    if (field == kName && row == g->GetUseRowCount() - 1 &&
        !g->GetValue(kName, QString(), row).isEmpty())
        AddGridRow(g);
    if (g != SG)
        return;
    const QString qt = g->GetValue(kQt, QString(), row);
    // Nothing is derived while the quantity is zero or the row has no name, because a division by
    // zero or an orphan value would result.
    if (feeIsZero(qt) || g->GetValue(kName, QString(), row).trimmed().isEmpty())
        return;
    // Only two edits drive a calculation. Example: quantity 3 with an amount of 30 sets the price
    // to 10.0000; changing the quantity to 4 with a price of 10 sets the amount to 40.0000.
    if (field == kAmount) {
        const QString price = fee::PriceOfAmount(g->GetValue(kAmount, QString(), row), qt);
        if (!price.isEmpty())
            g->SetValue(kPrice, price, row);
    } else if (field == kQt) {
        const QString amount = fee::AmountOfPrice(qt, g->GetValue(kPrice, QString(), row));
        if (!amount.isEmpty())
            g->SetValue(kAmount, amount, row);
    }
    g->SumValue(kAmount);
}

void Tffee::AddGridRow(TkivInputGrid *g)
{
    // Before the sum row, when the grid shows one.
    g->InsertRow(-2);
}

void Tffee::DeleteGridRow(TkivInputGrid *g)
{
    const int row = g->Row();
    // Fixed rows and rows past the used area are ignored.
    if (row < g->FixedRows() || row >= g->GetUseRowCount())
        return;
    // The last data row is emptied instead of removed, so the grid keeps a row to type into.
    if (g->GetUseRowCount() - g->FixedRows() <= 1)
        g->ClearRow(row);
    else
        g->DeleteRow(row);
    // Deleting a mapping row counts as a mapping edit; the composition total is recomputed
    // instead.
    if (g == SGCSPD)
        m_bCSPDEdited = true;
    else
        g->SumValue(kAmount);
}

void Tffee::clearGrid(TkivInputGrid *g)
{
    g->ClearGrid(2);
    g->ClearError();
}

QList<fee::TFeePart> Tffee::GridParts(TkivInputGrid *g) const
{
    QList<fee::TFeePart> parts;
    // Rows without a name are skipped, and each part keeps its grid row number so that errors can
    // be set back on that row.
    for (int r = g->FixedRows(); r < g->GetUseRowCount(); ++r) {
        if (g->GetValue(kName, QString(), r).trimmed().isEmpty())
            continue;
        fee::TFeePart p;
        p.row = r;
        p.detailId = g->GetValue(QStringLiteral("detailfeeid"), QString(), r);
        p.type = g->GetValue(QStringLiteral("type"), QString(), r);
        p.qt = g->GetValue(kQt, QString(), r);
        p.uprice = g->GetValue(kPrice, QString(), r);
        p.amount = g->GetValue(kAmount, QString(), r);
        p.state = g->GetValue(QStringLiteral("state"), QString(), r);
        parts.append(p);
    }
    return parts;
}

QString Tffee::PriceLeft(const QString &text)
{
    // An empty price stays empty, so the required-field check still catches it.
    if (text.trimmed().isEmpty())
        return text;
    Currency c;
    // Text that does not parse, or that exceeds 999999, becomes 0.00. Example: "1234567" gives
    // "0.00" and "12.3" gives "12.30".
    if (!Currency::tryParse(text.trimmed(), c) || c > Currency::fromInt(999999))
        c = Currency();
    return FormatCurr(QStringLiteral("0.00"), c);
}

int Tffee::ExeDemand() const
{
    // With no button checked, checkedId is -1, which is read as requirement 0.
    return std::max(0, exeDemand->checkedId());
}

void Tffee::setExeDemand(int index)
{
    // An index outside 0 to 3 checks the first button.
    if (QAbstractButton *b = exeDemand->button(index < 0 || index > 3 ? 0 : index))
        b->setChecked(true);
    exeDemandChanged();
}

void Tffee::exeDemandChanged()
{
    bteExeDept->setEnabled(ExeDemand() == 1);
    SetPrivilege();
}

void Tffee::setLookup(TkivButtonedEdit *e, const QString &value, const QString &text)
{
    // An empty value clears both the id and the text, so an unset lookup never keeps stale text.
    if (value.trimmed().isEmpty()) {
        e->InitValue(QString(), QString());
        return;
    }
    SetLookupValue(e, value.trimmed(), text);
}

QString Tffee::lookupText(TkivButtonedEdit *e) const
{
    return e->text().trimmed();
}

QString Tffee::genOnlyCode()
{
    return CodeFromTemplate();
}

void Tffee::initControl()
{
    // These are the code-class lookups for service object, disposal, execution class, sample and
    // department.
    InitCodeLookupEdit(bteSoCode, QStringLiteral("@sys_6"), true);
    InitCodeLookupEdit(btedisposalOfProperty, QStringLiteral("68"), true);
    InitCodeLookupEdit(bteExeClass, QStringLiteral("69"), true);
    InitCodeLookupEdit(bteSample, QStringLiteral("103"), true);
    InitCodeLookupEdit(bteExeDept, QStringLiteral("deptid"), true);
    // Units of fee items (type 3) and of everything (4).
    bteUnit->QelInputPara()->setQelTag(QStringLiteral("7"));
    bteUnit->QelHideColCount = 1;
    bteUnit->QelShowTitle = false;
    bteUnit->QelInputPara()->s_SQL =
        QStringLiteral("select code 编号,name 名称  from t_bas_code_detail  where state = 0  and "
                       "classid = 7 and value in('3','4')") +
        kSearch + QStringLiteral(" order by len(name),name");
    for (TkivButtonedEdit *e : {bteFeeClass, bteMtReport, bteApplyReport}) {
        e->QelHideColCount = 1;
        e->QelShowTitle = false;
    }
    // Classes whose sotype is 1, and disabled classes, are excluded from the list.
    bteFeeClass->QelInputPara()->s_SQL =
        QStringLiteral("select id,name from dbo.T_Bas_Fee_Class where  sotype<>1 and state =0 ") +
        kSearch;
    bteMtReport->QelInputPara()->s_SQL =
        QStringLiteral("select id,name from T_MT_Report_Templet where type=1 and sflag=0 and "
                       "state =0 and webname is not null ") +
        kSearch;
    bteApplyReport->QelInputPara()->s_SQL =
        QStringLiteral("select id,name from T_MT_Report_Templet where type=1 and sflag=1  and "
                       "state =0 and webname is not null ") +
        kSearch;
    // The class lookup is cleared with a load; when that load returns rows, the first class
    // becomes the default.
    bteFeeClass->SetValue(QString(), true);
    TADOQuery *classes = bteFeeClass->DataSet();
    if (classes->Active() && !classes->IsEmpty()) {
        classes->First();
        bteFeeClass->SetValue(classes->Fields(0)->AsString(), false);
    }
    TqelParam *session = GetQelParam();
    // The category list is filled only when the scene exists and yields SQL.
    if (session->setSqlAppCode(QStringLiteral("CommBox"), QStringLiteral("ffeeViewCateGory"))) {
        const QString sql = session->qelResSql()->getsql();
        if (!sql.isEmpty())
            cmbdtCateGory->OpenData(sql, false);
    }
    // Each grid's column dictionary is opened only once; OldSG uses the composition dictionary.
    for (TkivInputGrid *g : {SG, OldSG, SGCSPD})
        if (!g->IsDictLoaded())
            g->OpenDict(GetDataDictSQL(g == SGCSPD ? QStringLiteral("T_Bas_Fee_CSPD")
                                                   : QStringLiteral("T_Bas_Fee_Composition"),
                                       true));
    // The mapping tab is visible only when the flow parameter is 1.
    PC->setTabVisible(PC->indexOf(ts5),
                      session->GetFlowParam(qel::params::kFlowMaterialMapping, 0) == 1);
    // The "+" button is shown only when the fee-class window can be made, which
    // btnFeeClassAddClick needs.
    btnFeeClassAdd->setVisible(qel::module::IsWindow(QStringLiteral("TfFeeClass")));
}

void Tffee::initAdd()
{
    // Version numbers 0 and the cleared loaded price and class mean nothing is compared on an add;
    // the save writes the composition only when rows exist.
    BeginAdd();
    m_bCopy = false;
    m_bCSPDEdited = false;
    iCompositionNum = iCSPDNum = 0;
    m_sFeeClass.clear();
    m_sUprice.clear();
    btnCopy->hide();
    edtCode->setEnabled(true);
    // An add always starts with a new code from the template and an editable code field.
    edtCode->setText(genOnlyCode());
    for (TkivLabeledEdit *e : {edtName, edtSpecCode, edtConnotation, edtUprice, edtScode,
                               edtMaxAmt, edtMinAmt, edtPinYin, edtWb, edtReportingPeriod,
                               edtBaseCode})
        e->clear();
    mmoMeMo->setText(QString());
    setExeDemand(0);
    // Department "0" stands for all departments, the same convention initModify reads back.
    bteExeDept->InitValue(QStringLiteral("0"), QStringLiteral("所有科室"));
    cmbdtCateGory->setQelValue(QStringLiteral("0"));
    // Every list starts empty: the next item of a continuous add inherits none of them.
    for (TkivInputGrid *g : {SG, OldSG, SGCSPD})
        clearGrid(g);
    for (TkivButtonedEdit *e : {bteSample, bteMtReport, bteApplyReport})
        e->InitValue(QString(), QString());
    // The disposal and execution-class lookups start with value 1, resolved by SetLookupValue.
    setLookup(btedisposalOfProperty, QStringLiteral("1"), QString());
    setLookup(bteExeClass, QStringLiteral("1"), QString());
    chk1->setChecked(false);
    chk2->setChecked(false);
    PC->setCurrentIndex(0);
}

bool Tffee::loadGrid(TkivInputGrid *g, const QString &scene, const QString &versionField,
                     int &num, TkivInputGrid *copy)
{
    TqelParam *session = GetQelParam();
    // Editing stays off while the grid is refilled so that loading raises no edit events; on any
    // failure it stays off.
    g->setQelEdit(false);
    if (!session->setSqlAppCode(QStringLiteral("SG"), scene))
        return false;
    session->qelResSql()->AddParam(QStringLiteral("id"), m_sInitValues, qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    if (sql.isEmpty() || !g->OpenData(sql))
        return false;
    // OldSG receives the same rows, which makes it an exact copy of the composition as loaded.
    if (copy && !copy->OpenData(sql))
        return false;
    // The version is read from the first data row, since all rows of the loaded version share it;
    // an empty grid gives 0.
    num = g->GetUseRowCount() > g->FixedRows()
              ? g->GetValue(versionField, QStringLiteral("0"), g->FixedRows()).trimmed().toInt()
              : 0;
    // One empty row to type the next component into.
    if (g->GetUseRowCount() <= g->FixedRows() ||
        !g->GetValue(kName, QString(), g->GetUseRowCount() - 1).trimmed().isEmpty())
        AddGridRow(g);
    g->ClearError();
    g->setQelEdit(true);
    if (g == SG)
        g->SumValue(kAmount);
    return true;
}

bool Tffee::initModify(const QString &sId)
{
    // OpenModifyRow loads the item into the data module; every field below is read from it.
    if (!OpenModifyRow(sId, QStringLiteral("ffeeModify")))
        return false;
    m_bCopy = false;
    m_bCSPDEdited = false;
    btnCopy->setText(QStringLiteral("复制"));
    btnCopy->setToolTip(QStringLiteral("复制(T)"));
    btnCopy->show();
    TDM *dm = GetDM();
    const auto field = [dm](const char *name) {
        return dm->getFieldByName(QString::fromLatin1(name));
    };
    edtCode->setText(field("code").trimmed());
    edtName->setText(field("name"));
    edtSpecCode->setText(field("speccode"));
    edtConnotation->setText(field("connotation"));
    // The loaded price is kept with two decimals so that the save can detect a price change.
    m_sUprice = feeTwoDecimals(field("uprice"));
    edtUprice->setText(m_sUprice);
    edtScode->setText(field("scode"));
    edtMaxAmt->setText(feeTwoDecimals(field("maxamt")));
    edtMinAmt->setText(feeTwoDecimals(field("minamt")));
    // The stored initials stand, whatever the name's give.
    edtPinYin->setText(field("pinyin"));
    edtWb->setText(field("wb"));
    mmoMeMo->setText(field("memo"));
    setLookup(bteSoCode, field("socode"), field("socodename"));
    // When the stored class is not in the lookup list, for example a disabled class or one with
    // sotype 1, the lookup does not take the value, and the stored id and name are set directly so
    // the class still shows.
    bteFeeClass->SetValue(field("feeclassid").trimmed(), true);
    if (bteFeeClass->QelValue() != field("feeclassid").trimmed())
        bteFeeClass->InitValue(field("feeclassid").trimmed(), field("feeclassname"));
    // The class name as loaded is used by the save to log a change of class.
    m_sFeeClass = lookupText(bteFeeClass);
    setLookup(bteUnit, field("unit"), field("unitname"));
    cmbdtCateGory->setQelValue(field("category").trimmed());
    edtReportingPeriod->setText(field("reportingperiod"));
    edtBaseCode->setText(field("basecode"));
    setLookup(btedisposalOfProperty, field("disposalofproperty"), field("disposalofpropertyname"));
    setLookup(bteExeClass, field("execlass"), field("execlassname"));
    setLookup(bteMtReport, field("ReportId"), field("reportname"));
    setLookup(bteApplyReport, field("applyid"), field("applyname"));
    setLookup(bteSample, field("Sample"), field("samplename"));
    const int demand = field("technoloyflag").trimmed().toInt();
    const QString name = edtName->text();
    const QString code = edtCode->text();
    // The requirement is set first because it enables or disables the department lookup filled
    // below.
    setExeDemand(demand);
    if (demand == 1) {
        // Only requirement 1 reads a department, and only the first row is read; an empty or "0"
        // department shows as all departments.
        if (!OpenSQL(QStringLiteral("select top 1 feedept,feeid from T_Bas_Fee_Dept where feeid =") +
                         m_sInitValues,
                     dm->qry1))
            return false;
        const QString dept = dm->getFieldByName(QStringLiteral("feedept")).trimmed();
        if (dept.isEmpty() || dept == QLatin1String("0"))
            bteExeDept->InitValue(QStringLiteral("0"), QStringLiteral("所有科室"));
        else
            setLookup(bteExeDept, dept, QString());
    } else {
        bteExeDept->InitValue(QStringLiteral("0"), QStringLiteral("所有科室"));
    }
    SetPrivilege();
    // Both grids must load or the modify fails; the composition load also fills OldSG and
    // iCompositionNum, the mapping load iCSPDNum.
    if (!loadGrid(SG, QStringLiteral("Tffee_FeeDept"), QStringLiteral("compositionnum"),
                  iCompositionNum, OldSG) ||
        !loadGrid(SGCSPD, QStringLiteral("Tffee_CSPD"), QStringLiteral("CSPDNum"), iCSPDNum))
        return false;
    // The class-wide boxes always start unchecked, so a modify changes other items only when
    // asked.
    chk1->setChecked(false);
    chk2->setChecked(false);
    // The code of an item whose id is in the system list cannot be edited; the id is compared as
    // exact text.
    const QStringList system = QString::fromLatin1(kSystemItems).split(QLatin1Char(','));
    edtCode->setEnabled(!system.contains(m_sInitValues));
    m_sOldName = name;
    m_sOldCode = code;
    PCChange();
    return true;
}

void Tffee::PCChange()
{
    // The class name is read from the lookup's text, so both grid headers and both checkbox
    // captions follow the current choice.
    const QString cls = lookupText(bteFeeClass);
    for (auto [n, s, p, c] : {std::tuple{edtP2Name, edtP2SpecCode, edtP2Uprice, bteP2FeeClass},
                              std::tuple{edtP3Name, edtP3SpecCode, edtP3Uprice, bteP3FeeClass}}) {
        n->setText(edtName->text());
        s->setText(edtSpecCode->text());
        p->setText(edtUprice->text());
        c->setText(cls);
    }
    chk1->setText(QStringLiteral("应用范围：属于分类【") + cls + QStringLiteral("】的所有项目"));
    chk2->setText(QStringLiteral("申请报告应用范围：属于分类【") + cls +
                  QStringLiteral("】的所有项目"));
}

bool Tffee::CheckFMErr()
{
    // True means errors; TEditErrors gathers the field errors and Finish reports whether any were
    // added.
    qel::baseforms::TEditErrors errors(this, {edtCode, bteFeeClass, edtName, bteUnit, edtUprice,
                                             bteSoCode, edtMinAmt, edtMaxAmt});
    SG->ClearError();
    const QString code = edtCode->text().trimmed();
    // Codes longer than kCodeMaxLength, which is 5, are refused.
    if (code.size() > kCodeMaxLength)
        errors.Add(edtCode, QStringLiteral("编号超出范围"));
    if (code.isEmpty())
        errors.Add(edtCode, QStringLiteral("编号不可为空"));
    // The class and the unit need both an id and a shown text, so a value that is set but
    // unresolved is refused.
    if (bteFeeClass->QelValue().trimmed().isEmpty() || lookupText(bteFeeClass).isEmpty())
        errors.Add(bteFeeClass, QStringLiteral("费用分类不可为空"));
    if (edtName->text().trimmed().isEmpty())
        errors.Add(edtName, QStringLiteral("名称不可为空"));
    if (bteUnit->QelValue().trimmed().isEmpty() || lookupText(bteUnit).isEmpty())
        errors.Add(bteUnit, QStringLiteral("单位不可为空"));
    if (edtUprice->text().trimmed().isEmpty())
        errors.Add(edtUprice, QStringLiteral("单价不可为空"));
    if (bteSoCode->QelValue().trimmed().isEmpty())
        errors.Add(bteSoCode, QStringLiteral("服务对象不可为空"));
    const Currency price = feeMoney(edtUprice->text());
    const Currency lowest = feeMoney(edtMinAmt->text());
    const Currency highest = feeMoney(edtMaxAmt->text());
    // A zero limit means no limit. Example: price 10 with a minimum of 12 is an error, and price
    // 10 with a maximum of 0 passes.
    if (lowest != Currency() && lowest > price)
        errors.Add(edtMinAmt, QStringLiteral("最小金额不能大于单价"));
    if (highest != Currency() && highest < price)
        errors.Add(edtMaxAmt, QStringLiteral("最大金额不能小于单价"));
    // CheckCode gets the generator so it can propose a new code.
    CheckCode(edtCode, errors, [this] { return genOnlyCode(); });
    bool rowErrors = false;
    const int nameCol = SG->GetFieldCol(kName), qtCol = SG->GetFieldCol(kQt);
    for (const fee::TFeePart &p : GridParts(SG)) {
        // An empty quantity reads as zero and is refused too.
        if (feeIsZero(p.qt)) {
            SG->SetError(true, QStringLiteral("物质对照数量不能为零"), qtCol, p.row);
            rowErrors = true;
        }
        // Any state other than empty or "0" marks the component as disabled.
        if (!p.state.trimmed().isEmpty() && p.state.trimmed() != QLatin1String("0")) {
            SG->SetError(true, QStringLiteral("该项目已停用"), nameCol, p.row);
            rowErrors = true;
        }
    }
    const bool fieldErrors = errors.Finish();
    // Field errors move to the basic page first; the composition page is shown only when the rows
    // alone are wrong.
    if (fieldErrors)
        PC->setCurrentWidget(ts1);
    else if (rowErrors)
        PC->setCurrentWidget(ts4);
    return fieldErrors || rowErrors;
}

bool Tffee::CheckSGRepeat()
{
    bool ok = true;
    for (TkivInputGrid *g : {SG, SGCSPD}) {
        // In the mapping grid two rows repeat only when their kinds also match.
        const auto pairs = fee::RepeatedRows(GridParts(g), g == SGCSPD);
        if (pairs.isEmpty())
            continue;
        const int nameCol = g->GetFieldCol(kName);
        // Each row of a pair names the other row, so both rows carry an error.
        for (const auto &[a, b] : pairs) {
            g->SetError(true, QStringLiteral("和第%1】行重复").arg(a), nameCol, b);
            g->SetError(true, QStringLiteral("和第%1】行重复").arg(b), nameCol, a);
        }
        // Only the first grid with repeats is brought to the front.
        if (ok)
            PC->setCurrentWidget(g == SG ? ts4 : ts5);
        ok = false;
    }
    if (!ok)
        ShowHintMessage(QStringLiteral("界面有错误 行内容重复"), true, 1500);
    return ok;
}

bool Tffee::CheckSGRtamt()
{
    // The item price is compared after parsing, so an unparsable price counts as zero.
    if (fee::AmountsMatch(GridParts(SG), feeMoney(edtUprice->text())))
        return true;
    PC->setCurrentWidget(ts4);
    const QString text = QStringLiteral("项目明细金额总和不等于项目金额");
    const int col = SG->GetFieldCol(kAmount);
    // Every named row is marked, because the total, not a single row, is wrong.
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r)
        if (!SG->GetValue(kName, QString(), r).trimmed().isEmpty())
            SG->SetError(true, text, col, r);
    ShowHintMessage(text, true, 1500);
    return false;
}

bool Tffee::CheckSGChange()
{
    // Returns true when the composition is unchanged, so the save writes a new version only on
    // false.
    return fee::SameComposition(GridParts(SG), GridParts(OldSG));
}

void Tffee::btnCopyClick()
{
    // Turning copy on proposes a new editable code; turning it off reloads the item and discards
    // the edits.
    m_bCopy = !m_bCopy;
    SetCopyMode(btnCopy, m_bCopy);
    if (m_bCopy) {
        edtCode->setEnabled(true);
        edtCode->setText(ProposeCode());
        return;
    }
    initModify(m_sInitValues);
}

void Tffee::OpenReportTemplates(bool applyReport)
{
    auto *window = dynamic_cast<TQelForm *>(
        SendMainFormMess(kReportWindowID, qel::fmmess::kWindowOf, QString()));
    if (!window)
        return;
    TQelfmMess mess;
    // Message type 301 opens the apply-report templates and 302 the medical-technology report; the
    // current template id goes along.
    mess.iMessType = applyReport ? 301 : 302;
    mess.iPrivilegeID = kReportWindowID;
    mess.sValue = (applyReport ? bteApplyReport : bteMtReport)->QelValue().trimmed();
    window->GetFmMess(this, mess);
    window->qelShowModal(wsNormal);
    // The window is deleted later, after the modal call returns.
    window->deleteLater();
}

void Tffee::btnUnitAddClick()
{
    TfUnitsManager units;
    if (!units.initFm(1, QString(), rights::kUnitQuickAdd))
        return;
    // The new unit is preset to type 3, one of the two unit types the unit lookup lists.
    units.cbbType->setQelValue(QStringLiteral("3"));
    qel::baseforms::ShowModalDialog(&units);
    if (!units.m_isOK)
        return;
    // The unit lookup is set to the id the dialog reports.
    qel::master::SelectAdded(bteUnit, units.m_sOnlyid);
}

void Tffee::btnFeeClassAddClick()
{
    // The fee-class dialog is a window of its own list; the item dialog only borrows it.
    std::unique_ptr<TQelForm> form(qel::module::MakeWindow(QStringLiteral("TfFeeClass")));
    auto *dialog = dynamic_cast<TfInputBase *>(form.get());
    if (!dialog) {
        ShowHintMessage(QStringLiteral("费用种类窗口不可用"), true, 1500);
        return;
    }
    if (!dialog->initFm(1, QString(), rights::kFeeClassMenu + rights::kAdd))
        return;
    qel::baseforms::ShowModalDialog(dialog);
    if (!dialog->m_isOK)
        return;
    // Fee items list the classes of service objects other than 1.
    if (qel::master::SelectAdded(bteFeeClass, dialog->m_sOnlyid))
        PCChange();
}

bool Tffee::act_SaveExecute()
{
    // The lock skips a save that starts while another is still running.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    const QString name = edtName->text().trimmed();
    const QString spec = edtSpecCode->text().trimmed();
    TAppPara *para = GetAppPara();
    // The user may stop here on the name and spec confirmation.
    if (!para || !ConfirmNameAndSpec(name, spec))
        return false;
    if (!CheckSGRepeat() || !CheckSGRtamt())
        return false;
    // The class-wide boxes rewrite other items too: the class's own right is asked.
    if ((chk1->isChecked() || chk2->isChecked()) &&
        GetQelParam()->getPrivilege(kFeeClassModifyID) <= 0) {
        ShowHintMessage(QStringLiteral("没有修改费用种类的权限，不能应用到分类的所有项目"), true,
                        1500);
        return false;
    }
    bool classOk = false;
    // An unparsable class id aborts without a message; CheckFMErr has already required a value.
    const qint64 classId = bteFeeClass->QelValue().trimmed().toLongLong(&classOk);
    if (!classOk)
        return false;
    const bool adding = m_iOpt != 2;
    bool idOk = adding;
    // An add takes a fresh key as its id; a modify parses the loaded id.
    const qint64 id = adding ? para->GetKeyID() : m_sInitValues.toLongLong(&idOk);
    if (!idOk)
        return false;
    // A further key is taken for insertid.
    const qint64 key = para->GetKeyID();
    const auto text = [](const TkivLabeledEdit *e) { return e->text().trimmed(); };
    const auto orZero = [](const QString &t) { return t.isEmpty() ? QStringLiteral("0") : t; };
    TResSql *res = GetQelParam()->qelResSql();
    // The condition selects the item's row; the id is passed as a value only on an insert.
    res->setTable(TableName(), QStringLiteral(" id = ") + QString::number(id), true);
    if (adding)
        res->AddParam(QStringLiteral("id"), QString::number(id), qelStrQuoted);
    // Money goes through feeMoney, so unparsable text is saved as zero. Empty limits and an empty
    // reporting period become "0". namelen counts the untrimmed name. baseflag is 1 exactly when a
    // catalogue number is given.
    const qel::master::TColumnValues values{
        {QStringLiteral("code"), text(edtCode)},
        {QStringLiteral("name"), name},
        {QStringLiteral("namelen"), QString::number(edtName->text().size())},
        {QStringLiteral("speccode"), spec},
        {QStringLiteral("connotation"), text(edtConnotation)},
        {QStringLiteral("uprice"), feeMoney(edtUprice->text()).toString()},
        {QStringLiteral("scode"), text(edtScode)},
        {QStringLiteral("maxamt"), feeMoney(orZero(text(edtMaxAmt))).toString()},
        {QStringLiteral("minamt"), feeMoney(orZero(text(edtMinAmt))).toString()},
        {QStringLiteral("pinyin"), text(edtPinYin)},
        {QStringLiteral("wb"), text(edtWb)},
        {QStringLiteral("memo"), mmoMeMo->Text().trimmed()},
        {QStringLiteral("soCode"), bteSoCode->QelValue().trimmed()},
        {QStringLiteral("feeclassid"), QString::number(classId)},
        {QStringLiteral("unit"), bteUnit->QelValue().trimmed()},
        {QStringLiteral("category"), cmbdtCateGory->QelValue().trimmed()},
        {QStringLiteral("reportingperiod"), orZero(text(edtReportingPeriod))},
        {QStringLiteral("basecode"), text(edtBaseCode)},
        {QStringLiteral("disposalofproperty"), btedisposalOfProperty->QelValue().trimmed()},
        {QStringLiteral("execlass"), bteExeClass->QelValue().trimmed()},
        {QStringLiteral("technoloyflag"), QString::number(ExeDemand())},
        {QStringLiteral("insertid"), QString::number(key)},
        {QStringLiteral("ReportId"), bteMtReport->QelValue().trimmed()},
        {QStringLiteral("applyid"), bteApplyReport->QelValue().trimmed()},
        {QStringLiteral("Sample"), bteSample->QelValue().trimmed()},
        {QStringLiteral("baseflag"),
         text(edtBaseCode).isEmpty() ? QStringLiteral("0") : QStringLiteral("1")}};
    for (const auto &[column, value] : values)
        res->AddParam(column, value, qelStrQuoted);
    // An empty statement aborts before anything is written.
    const QString row = adding ? res->getInsert(false) : res->getUpdate(false);
    if (row.isEmpty())
        return false;

    // Item, department, class-wide settings, composition and mapping: all or nothing.
    TStringList sqls;
    sqls.Add(row);
    const QString dept = bteExeDept->QelValue().trimmed();
    // The item's own requirement and department rows are rewritten on every save.
    for (const QString &s : fee::ExeDeptStatements(id, false, ExeDemand(), dept))
        sqls.Add(s);
    if (chk1->isChecked())
        for (const QString &s : fee::ExeDeptStatements(classId, true, ExeDemand(), dept))
            sqls.Add(s);
    // The apply report is pushed to every item of the class, even when it is empty.
    if (chk2->isChecked())
        sqls.Add(QStringLiteral("update  T_Bas_Fee_Dict set applyid=") +
                 SqlQuoted(bteApplyReport->QelValue().trimmed()) +
                 QStringLiteral(" where feeclassid= ") + QString::number(classId));
    const QList<fee::TFeePart> parts = GridParts(SG);
    // An add writes a composition only when rows exist, and a modify only when CheckSGChange sees
    // a change, so emptying a composition still writes an empty version.
    if (adding ? !parts.isEmpty() : !CheckSGChange())
        for (const QString &s :
             fee::CompositionStatements(id, feeMoney(edtUprice->text()), parts))
            sqls.Add(s);
    // The mapping is written on every add and on a modify only after an edit; an empty mapping
    // produces no statements.
    if (adding || m_bCSPDEdited)
        for (const QString &s : fee::MappingStatements(id, GridParts(SGCSPD)))
            sqls.Add(s);
    if (!TransSQL(sqls)) {
        // Nothing was written, so the dialog stays as it is for another try.
        RecheckAfterFailedWrite();
        return false;
    }

    const QString caption = windowTitle();
    const QString newClass = lookupText(bteFeeClass);
    // A class change on a modify gets its own log entry naming the old and the new class.
    if (!adding && newClass != m_sFeeClass)
        SetLogByDB(caption + QLatin1Char(':') + name + QStringLiteral(" 源费用种类为【") +
                       m_sFeeClass + QStringLiteral("】 修改现费用种类【") + newClass +
                       QStringLiteral("】"),
                   m_sInitValues);
    if (adding) {
        // The new id is kept in m_sInitValues and in m_sOnlyid, where callers of the quick add
        // read it.
        m_sInitValues = QString::number(id);
        m_sOnlyid = m_sInitValues;
    }
    // An add is logged under "0".
    SetLogByDB(caption + QLatin1Char(':') + name, adding ? QStringLiteral("0") : m_sInitValues);
    const QString price = feeTwoDecimals(edtUprice->text());
    if (adding)
        ShowHintMessage(QStringLiteral("增加成功"), false, 1500);
    else if (GetQelParam()->GetFlowParam(qel::params::kFlowRepriceOnChange, 0) == 1 &&
             price != m_sUprice)
        ShowHintMessage(QStringLiteral("修改成功\r\n价格有变动 请及时维护接口价格"), false, 1500);
    else
        ShowHintMessage(QStringLiteral("修改成功"), false, 1500);
    m_isOK = true;
    if (!adding) {
        // What is stored now is what the next save compares with.
        m_sUprice = price;
        m_sFeeClass = newClass;
        m_bCSPDEdited = false;
        // Reloading refreshes OldSG and the version numbers, so the next save compares with the
        // version just written.
        loadGrid(SG, QStringLiteral("Tffee_FeeDept"), QStringLiteral("compositionnum"),
                 iCompositionNum, OldSG);
        loadGrid(SGCSPD, QStringLiteral("Tffee_CSPD"), QStringLiteral("CSPDNum"), iCSPDNum);
    }
    // A continuous add resets the form for the next item; a modify stays on the saved item.
    if (ContinueAfterSave() && adding)
        initAdd();
    PC->setCurrentIndex(0);
    SetControlFocus(edtName);
    return true;
}
