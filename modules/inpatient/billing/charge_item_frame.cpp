/*
 * Builds the charge-entry frame: an item grid SG above a fee-class summary grid SG1, plus an
 * optional side panel with operation history and agreed prescriptions. Rows reach SG through the
 * name lookup, the two side lists, or OpenSGData called by the owning form. Each path ends in
 * sumFeeClass, which rebuilds SG1 and the total. Cell edits go through LineEdited, which reads the
 * row into a PricingLine, recomputes it and writes it back. init must run before use because it
 * opens the column dictionaries and sets the edit flags and search settings that the other methods
 * read.
 */
#include "modules/inpatient/billing/charge_item_frame.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/rich_edit.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/kiv_hint.h"
#include "framework/qel_form.h"
#include "modules/inpatient/orders/order_grid_routines.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace qel::inpatient;
using namespace qel::inpatient::pricing_fields;

namespace
{

// Dictionary names used by init to open the columns of SG and SG1.
const QString kLineDict = QStringLiteral("处方划价明细");
const QString kSumDict = QStringLiteral("处方划价汇总");


// Ids of a list as they may enter SQL: each parsed as an integer, others dropped.
QString idList(const QStringList &ids)
{
    QStringList out;
    for (const QString &id : ids)
        if (const auto v = RowId(id))
            out << QString::number(*v);
    // Duplicates are removed after parsing, so ["3","x","3"] gives "3". An empty or all-invalid
    // list gives an empty string, which callers take as nothing to query.
    out.removeDuplicates();
    return out.join(QLatin1Char(','));
}

// Moves the seven pricing fields between a grid row and a PricingLine. storeLine writes all seven
// back, so a recompute may change any of them.
PricingLine lineOf(const TkivInputGrid *g, int row)
{
    return {g->GetValue(fQt, QString(), row),     g->GetValue(fOrigQt, QString(), row),
            g->GetValue(fPrice, QString(), row),  g->GetValue(fAmount, QString(), row),
            g->GetValue(fReal, QString(), row),   g->GetValue(fDiscount, QString(), row),
            g->GetValue(fFactor, QString(), row)};
}

void storeLine(TkivInputGrid *g, int row, const PricingLine &l)
{
    g->SetValue(fQt, l.qt, row);
    g->SetValue(fOrigQt, l.origQt, row);
    g->SetValue(fPrice, l.price, row);
    g->SetValue(fAmount, l.amount, row);
    g->SetValue(fReal, l.real, row);
    g->SetValue(fDiscount, l.discount, row);
    g->SetValue(fFactor, l.factor, row);
}

} // namespace

// Builds the widgets and connects them to the loaders and handlers below. The grids are ready only
// after init opens their dictionaries.
TfrmPricing::TfrmPricing(TQelForm *owner, QWidget *parent)
    : QWidget(parent), m_owner(owner), m_DataSet(std::make_unique<TADOQuery>())
{
    setObjectName(QStringLiteral("frmPricing"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *main = new QVBoxLayout;
    grpSG = new QGroupBox(QStringLiteral("项目信息："), this);
    auto *l1 = new QVBoxLayout(grpSG);
    l1->setContentsMargins(2, 2, 2, 2);
    SG = new TkivInputGrid(grpSG);
    SG->setObjectName(QStringLiteral("SG"));
    l1->addWidget(SG);
    grpSG1 = new QGroupBox(QStringLiteral("费用种类："), this);
    auto *l2 = new QVBoxLayout(grpSG1);
    l2->setContentsMargins(2, 2, 2, 2);
    SG1 = new TkivInputGrid(grpSG1);
    SG1->setObjectName(QStringLiteral("SG1"));
    SG1->setQelRowSelect(true);
    l2->addWidget(SG1);
    // The item grid gets three parts of the height and the fee-class grid one part.
    main->addWidget(grpSG, 3);
    main->addWidget(grpSG1, 1);
    outer->addLayout(main, 1);

    fldRight = new QWidget(this);
    fldRight->setObjectName(QStringLiteral("fldRight"));
    auto *rl = new QVBoxLayout(fldRight);
    rl->setContentsMargins(0, 0, 0, 0);
    pgcMore = new QTabWidget(fldRight);
    pgcMore->setObjectName(QStringLiteral("pgcMore"));
    tsDrugRecord = new QWidget(pgcMore);
    tsDrugRecord->setObjectName(QStringLiteral("tsDrugRecord"));
    auto *hl = new QVBoxLayout(tsDrugRecord);
    cbbHisty = new QComboBox(tsDrugRecord);
    cbbHisty->setObjectName(QStringLiteral("cbbHisty"));
    cbbHisty->addItems({QStringLiteral("时间"), QStringLiteral("频率")});
    bteHistySearch = new QLineEdit(tsDrugRecord);
    bteHistySearch->setObjectName(QStringLiteral("bteHistySearch"));
    TVPosRecord = new QTreeWidget(tsDrugRecord);
    TVPosRecord->setObjectName(QStringLiteral("TVPosRecord"));
    TVPosRecord->setHeaderHidden(true);
    hl->addWidget(cbbHisty);
    hl->addWidget(bteHistySearch);
    hl->addWidget(TVPosRecord, 1);
    tsXD = new QWidget(pgcMore);
    tsXD->setObjectName(QStringLiteral("tsXD"));
    auto *xl = new QVBoxLayout(tsXD);
    edtXdSearch = new QLineEdit(tsXD);
    edtXdSearch->setObjectName(QStringLiteral("edtXdSearch"));
    edtXdSearch->setPlaceholderText(QStringLiteral("名称、拼音、五笔"));
    TVXD = new QTreeWidget(tsXD);
    TVXD->setObjectName(QStringLiteral("TVXD"));
    TVXD->setHeaderHidden(true);
    xl->addWidget(edtXdSearch);
    xl->addWidget(TVXD, 1);
    pgcMore->addTab(tsDrugRecord, QStringLiteral("操作历史  "));
    pgcMore->addTab(tsXD, QStringLiteral("协定处方  "));
    rl->addWidget(pgcMore);
    // The side panel has a fixed width and stays hidden until SetfldRightShowType shows it.
    fldRight->setFixedWidth(220);
    fldRight->hide();
    outer->addWidget(fldRight);

    // This multiplier panel is a Qt popup, so it closes when the user clicks outside it. It
    // belongs to the agreed-prescription list, not to the form's whole-prescription multiplier.
    pnlTimes = new QWidget(this, Qt::Popup);
    pnlTimes->setObjectName(QStringLiteral("pnlTimes"));
    auto *tl = new QVBoxLayout(pnlTimes);
    lblXDName = new QLabel(pnlTimes);
    spenum = new QSpinBox(pnlTimes);
    spenum->setObjectName(QStringLiteral("spenum"));
    // The range 1 to 1000 matches the clamp in AppendTreatyLines.
    spenum->setRange(1, 1000);
    btnXDOK = new QPushButton(QStringLiteral("确定"), pnlTimes);
    tl->addWidget(lblXDName);
    tl->addWidget(new QLabel(QStringLiteral("请输入倍数："), pnlTimes));
    tl->addWidget(spenum);
    tl->addWidget(btnXDOK);
    pnlTimes->hide();

    pm = new QMenu(SG);
    AddRow = pm->addAction(QStringLiteral("增加行"), this, [this] { SG->InsertRow(-2); });
    DeleteRow = pm->addAction(QStringLiteral("删除行"), this, [this] { rowMenuDelete(); });
    // The guards keep row 1 from moving up and the last data row from moving down.
    N1 = pm->addAction(QStringLiteral("上移行"), this, [this] {
        if (SG->Row() > 1)
            SG->RowMoveUp(1);
    });
    N2 = pm->addAction(QStringLiteral("下移行"), this, [this] {
        if (SG->Row() < SG->GetUseRowCount() - 1)
            SG->RowMoveDown(1);
    });
    N3 = pm->addAction(QStringLiteral("插入行"), this, [this] { SG->InsertRow(SG->Row()); });
    // Checked rows are deleted from the bottom up, so rows not yet visited keep their indices. If
    // fewer than two rows remain, the grid is reset to three empty rows.
    N4 = pm->addAction(QStringLiteral("删除选中行"), this, [this] {
        for (int r = SG->GetUseRowCount() - 1; r >= 1; --r)
            if (SG->GetChecked(r))
                SG->DeleteRow(r);
        if (SG->GetUseRowCount() < 2)
            SG->ClearGrid(3);
        sumFeeClass();
    });
    SG->setContextMenuPolicy(Qt::CustomContextMenu);
    // The row menu appears only while the grid is editable.
    connect(SG, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (SG->QelEdit())
            pm->popup(SG->mapToGlobal(at));
    });

    // The grid's own decision is combined with canEdit, so this handler can only narrow editing,
    // never widen it.
    SG->OnQelCanEdit = [this](QObject *, int col, int row, bool &can) {
        can = can && canEdit(col, row);
    };
    SG->OnQelDropDownOpenData = [this](QObject *, QWidget *editor, int col, int row) {
        openLookup(editor, col, row);
    };
    SG->OnQelEditorGroupChange = [this](QObject *, QWidget *, int col, int row) {
        LineEdited(col, row);
    };
    // The chosen tab is saved to the ini file as "tsxd" or an empty value, and init restores it.
    // Switching tabs reloads that tab's list.
    connect(pgcMore, &QTabWidget::currentChanged, this, [this](int index) {
        if (TqelParam *s = GetQelParam())
            s->qelIni()->writeIni(QStringLiteral("frmPricing"), QStringLiteral("pgcMore"),
                                  index == 1 ? QStringLiteral("tsxd") : QString());
        if (index == 1)
            LoadTreatyList();
        else
            LoadHistory();
    });
    connect(cbbHisty, qOverload<int>(&QComboBox::activated), this, [this](int) { LoadHistory(); });
    connect(bteHistySearch, &QLineEdit::returnPressed, this, [this] { LoadHistory(); });
    connect(edtXdSearch, &QLineEdit::returnPressed, this, [this] { LoadTreatyList(); });
    connect(TVPosRecord, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item, int) { historyActivated(item); });
    connect(TVXD, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item, int) {
        showTimesFor(item, QCursor::pos());
    });
    // The prescription id is added to m_sXdIDList even when the user declines or the load fails. A
    // successful load refreshes stock figures and adds a blank row.
    connect(btnXDOK, &QPushButton::clicked, this, [this] {
        pnlTimes->hide();
        if (m_pendingXd.isEmpty())
            return;
        m_sXdIDList += m_pendingXd + QLatin1Char(',');
        if (LoadTreaty(m_pendingXd, QString(), spenum->value())) {
            AgainStock(true);
            SG->InsertRow(-2);
        }
    });
    m_hint = new TkivHint(this);
    // The hint shows as its title whatever ShowPackageHint last stored in m_hintText.
    m_hint->OnQelPrepareHint = [this](QWidget *, TkivHint *, QString &title, QString &text) {
        title = m_hintText;
        text.clear();
    };
    // Mouse tracking sends moves without a button pressed, so eventFilter sees them.
    SG->viewport()->setMouseTracking(true);
    SG->viewport()->installEventFilter(this);
    SG->Loaded();
    SG1->Loaded();
}

// While package hints are on, each mouse move over the grid stores the position and registers the
// SGMouseMove event again. ShowPackageHint then runs through the owner's form extension with the
// latest position.
bool TfrmPricing::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == SG->viewport() && e->type() == QEvent::MouseMove && m_isFeedetailShow &&
        m_owner && m_owner->QelFormEx1) {
        m_mouseAt = static_cast<QMouseEvent *>(e)->position().toPoint();
        m_owner->QelFormEx1->SetEventEx(
            QStringLiteral("SGMouseMove"), [this](QObject *) { ShowPackageHint(m_mouseAt); }, 300,
            SG);
    }
    return QWidget::eventFilter(watched, e);
}

// Shows package contents only over the name cell of a kind "1" row that has no cell error.
// Anywhere else the hint is hidden.
void TfrmPricing::ShowPackageHint(const QPoint &at)
{
    static const QString kNone = QStringLiteral("SS^^套餐内容");
    const TGridCoord cell = SG->MouseCoord(at.x(), at.y());
    const int row = cell.Y;
    QString error;
    if (!m_isFeedetailShow || row < 1 || row >= SG->GetUseRowCount() ||
        SG->GetFieldName(cell.X) != fName ||
        SG->GetValue(fKind, QString(), row).trimmed() != QLatin1String("1") ||
        SG->isErrorCell(cell.X, row, error)) {
        m_hint->HideHint();
        return;
    }
    const auto item = RowId(SG->GetValue(fItem, QString(), row));
    if (!item)
        return;
    // The content is fetched once per row and cached in the 套餐内容 column. A failed or empty lookup
    // stores the marker, so that row is not queried again.
    QString content = SG->GetValue(QStringLiteral("套餐内容"), QString(), row);
    TqelParam *s = GetQelParam();
    if (content.isEmpty() && s &&
        s->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("FeeDictDetail"))) {
        TResSql *res = s->qelResSql();
        res->AddParam(QStringLiteral("itemid"), QString::number(*item), qelStrQuoted);
        res->AddParam(QStringLiteral("type"), QStringLiteral("1"), qelStrQuoted);
        const QString sql = res->getsql();
        TADOQuery q;
        content = kNone;
        if (!sql.isEmpty() && m_owner->OpenSQL(sql, &q) && !q.Eof() &&
            !q.FieldByName(QStringLiteral("name"))->AsString().trimmed().isEmpty())
            content = q.FieldByName(QStringLiteral("name"))->AsString().trimmed();
        // Fetched once a row: the marker stands for "none".
        SG->SetValue(QStringLiteral("套餐内容"), content, row);
    }
    if (content.isEmpty() || content == kNone) {
        m_hint->HideHint();
        return;
    }
    // The text is stored before ShowHint, because the hint's prepare handler reads it.
    m_hintText = content;
    m_hint->ShowHint(SG->viewport(), SG->viewport()->mapToGlobal(at));
}

TfrmPricing::~TfrmPricing() = default;

QString TfrmPricing::sysParam(const QString &code, const QString &def) const
{
    TqelParam *s = GetQelParam();
    return s ? s->getSysParam(code, def).trimmed() : def;
}

int TfrmPricing::flowParam(const QString &code, int def) const
{
    TqelParam *s = GetQelParam();
    return s ? s->GetFlowParam(code, def) : def;
}

// Sets the mode and the warehouses, opens both grid dictionaries, and resets the grids to 3 and 10
// rows. It also reads the system parameters into edit permissions and search settings. Each
// permission flag is true only when its parameter is exactly "0". Package hints also need a 套餐内容
// column in the dictionary.
void TfrmPricing::init(int kind, const QString &type)
{
    m_iOpt = kind;
    setType(type);
    OpenGridDictByAppEnv(SG, kLineDict);
    OpenGridDictByAppEnv(SG1, kSumDict);
    SG->ClearGrid(3);
    SG1->ClearGrid(10);
    m_isChangeFeePrice = sysParam(qel::params::kSysFixedItemPrices) == QLatin1String("0");
    m_isChangeDrugPrice = sysParam(qel::params::kSysFixedDrugPrices) == QLatin1String("0");
    m_isChangeAmt = sysParam(qel::params::kSysFixedAmounts) == QLatin1String("0");
    m_isFeedetailShow = sysParam(qel::params::kSysPackageHints) == QLatin1String("0") &&
                        SG->FindDictRow(QStringLiteral("套餐内容")) >= 0;
    m_sCanZYFee = sysParam(qel::params::kSysInpatientFee);
    // Modes 10 to 19 are inpatient modes: they search with sflag "3,4", and all other modes use
    // "2,4".
    const bool inpatient = kind >= 10 && kind <= 19;
    m_sSflag = inpatient ? QStringLiteral("3,4") : QStringLiteral("2,4");
    const int memo = flowParam(qel::params::kFlowChargeMemo, 0);
    // The memo column is shown when the flow parameter is 3, or 2 in inpatient modes, or 1 in
    // other modes. Otherwise its use state is -1.
    const bool showMemo = inpatient ? (memo == 2 || memo == 3) : (memo == 1 || memo == 3);
    SG->SetDict(QStringLiteral("memo"), QStringLiteral("f_UseState"),
                showMemo ? QStringLiteral("1") : QStringLiteral("-1"));
    m_NameCol = SG->GetFieldCol(fName);
    TqelParam *session = GetQelParam();
    const QString page =
        session ? session->qelIni()->readIni(QStringLiteral("frmPricing"),
                                             QStringLiteral("pgcMore"), QString())
                : QString();
    pgcMore->setCurrentIndex(page == QLatin1String("tsxd") ? 1 : 0);
}

// Chooses the warehouses. The local WstDwh and CstDwh settings are the defaults, overridden in
// modes 10 to 19 by zyWstDwh and zyCstDwh when those are not blank. Text that is not an integer
// becomes "0", so "abc" gives warehouse "0". Type "1" uses the wst warehouse and other types use
// the cst one. A valid warehouse argument replaces the choice.
void TfrmPricing::setType(const QString &type, const QString &warehouse)
{
    m_sType = type;
    m_sWstDwhid = TqelParam::getLocalParam(QStringLiteral("WstDwh"), QStringLiteral("1"));
    m_sCstDwhid = TqelParam::getLocalParam(QStringLiteral("CstDwh"), QStringLiteral("1"));
    if (m_iOpt >= 10 && m_iOpt <= 19) {
        const QString w = TqelParam::getLocalParam(QStringLiteral("zyWstDwh"));
        const QString c = TqelParam::getLocalParam(QStringLiteral("zyCstDwh"));
        if (!w.trimmed().isEmpty())
            m_sWstDwhid = w;
        if (!c.trimmed().isEmpty())
            m_sCstDwhid = c;
    }
    // Settings are outside text: only an integer id names a warehouse.
    const auto clean = [](const QString &id) {
        const auto v = RowId(id);
        return v ? QString::number(*v) : QStringLiteral("0");
    };
    m_sWstDwhid = clean(m_sWstDwhid);
    m_sCstDwhid = clean(m_sCstDwhid);
    m_sDwhid = type == QLatin1String("1") ? m_sWstDwhid : m_sCstDwhid;
    if (RowId(warehouse))
        m_sDwhid = QString::number(*RowId(warehouse));
    // A visible side panel reloads its current list so it matches the new warehouse and type.
    if (fldRight->isVisible()) {
        if (pgcMore->currentIndex() == 1)
            LoadTreatyList();
        else
            LoadHistory();
    }
}

// Mode 0 hides the side panel. Mode 2 with a parent moves the panel into that parent's layout. Any
// other mode shows it where it is.
void TfrmPricing::SetfldRightShowType(int mode, QWidget *parent)
{
    if (mode == 0) {
        fldRight->hide();
        return;
    }
    if (mode == 2 && parent) {
        fldRight->setParent(parent);
        if (parent->layout())
            parent->layout()->addWidget(fldRight);
    }
    fldRight->show();
}

void TfrmPricing::setEditable(bool on)
{
    SG->setQelEdit(on);
}

// The name column is always editable, so an empty row can take an item. Other cells need an item.
// Price follows the drug or fee permission for kind "0" or other kinds, and real amount and factor
// follow the amount permission. Unit is editable only when uTimes is above one, so 1 locks it and
// 2.5 allows it.
bool TfrmPricing::canEdit(int col, int row) const
{
    const QString field = SG->GetFieldName(col);
    if (field.compare(fName, Qt::CaseInsensitive) == 0)
        return true;
    if (SG->GetValue(fItem, QString(), row).trimmed().isEmpty())
        return false;
    const bool drug = SG->GetValue(fKind, QString(), row).trimmed() == QLatin1String("0");
    if (field == fPrice)
        return drug ? m_isChangeDrugPrice : m_isChangeFeePrice;
    if (field == fReal || field == fFactor)
        return m_isChangeAmt;
    if (field == fUnit)
        return ParseDec(SG->GetValue(QStringLiteral("uTimes"), QString(), row)).value_or(0) >
               kDecOne;
    return true;
}

// Sets the lookup query for the edited column: item search for the name, unit search for drug
// rows, department search for the executing department. Any other column, a missing template or a
// missing session leaves the lookup as it was. Text is ignored when the lookup was opened by its
// button.
void TfrmPricing::openLookup(QWidget *editor, int col, int row)
{
    auto *lookup = qobject_cast<TkivButtonedEdit *>(editor);
    TqelParam *s = GetQelParam();
    if (!lookup || !s)
        return;
    const QString field = SG->GetFieldName(col);
    QString typed = lookup->QelButtonClicking() ? QString() : lookup->text().trimmed();
    TResSql *res = nullptr;
    if (field == fName) {
        if (!s->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("ClinSearch")))
            return;
        res = s->qelResSql();
        const bool inpatient = m_iOpt >= 10 && m_iOpt <= 19;
        // Unless the inpatient-fee parameter is "1", the search type starts as "1". Otherwise it
        // follows m_sType.
        QString type = m_sCanZYFee != QLatin1String("1") ? QStringLiteral("1") : m_sType;
        QString dwh = m_sDwhid;
        // A leading dot toggles between drugs and fee items once per dotted entry. From m_iDrugFee
        // 0 or 2, ".asp" sets 1 (type "0"), and ".aspi" keeps 1 because m_dotTyped is still set.
        // After a name is chosen or undotted text is typed, the next ".x" switches to 2 (type "1",
        // warehouse "-1").
        if (flowParam(qel::params::kFlowDotSwitchesSearch, 0) == 1 &&
            m_sCanZYFee != QLatin1String("1") && typed.startsWith(QLatin1Char('.'))) {
            typed = typed.mid(1);
            // One switch per dotted text: the searches while it is typed keep the kind.
            if (!m_dotTyped)
                m_iDrugFee = m_iDrugFee == 1 ? 2 : 1;
            m_dotTyped = true;
        } else {
            m_dotTyped = false;
        }
        if (m_iDrugFee == 1) {
            type = QStringLiteral("0");
        } else if (m_iDrugFee == 2) {
            type = QStringLiteral("1");
            dwh = QStringLiteral("-1");
        }
        res->AddParam(QStringLiteral("dwhid"), dwh, qelStrQuoted);
        res->AddParam(QStringLiteral("socode"), inpatient ? QStringLiteral("2") : QStringLiteral("1"),
                      qelStrQuoted);
        res->AddParam(QStringLiteral("sflag"), m_sSflag, qelStrQuoted);
        res->AddParam(QStringLiteral("xmyes"), m_sCanZYFee, qelStrQuoted);
        res->AddParam(QStringLiteral("type"), type, qelStrQuoted);
        res->AddParam(QStringLiteral("VALUES"), typed, qelStrQuoted);
        // When the stock-rule flow parameter is 1, the search also receives the warehouse whose
        // withheld stock is counted.
        if (flowParam(qel::params::kFlowStockRule, 0) == 1)
            res->AddParam(QStringLiteral("WithHoldDhid"), dwh, qelStrQuoted);
        lookup->QelHideColCount = 18;
    } else if (field == fUnit) {
        const auto drug = RowId(SG->GetValue(fItem, QString(), row));
        if (!drug || SG->GetValue(fKind, QString(), row).trimmed() != QLatin1String("0") ||
            !s->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("ClinUnitSearch")))
            return;
        res = s->qelResSql();
        res->AddParam(QStringLiteral("drugid"), QString::number(*drug), qelStrQuoted);
        lookup->QelHideColCount = 3;
    } else if (field == fExeDept) {
        if (!s->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("ClinDeptSearch")))
            return;
        res = s->qelResSql();
        res->AddParam(QStringLiteral("VALUES"), typed, qelStrQuoted);
        lookup->QelHideColCount = 0;
    } else {
        return;
    }
    const QString sql = res->getsql();
    if (!sql.isEmpty())
        lookup->DataSet()->setSQL(sql);
}

// Maps the edited column to a PricingEdit kind and recomputes the row through RecomputeLine, then
// refreshes the totals. A changed name resets the factor, fills in quantity 1 when none came back,
// and counts as a quantity edit.
void TfrmPricing::LineEdited(int col, int row)
{
    const QString field = SG->GetFieldName(col);
    PricingEdit edit = PricingEdit::Other;
    if (field == fQt)
        edit = PricingEdit::Quantity;
    else if (field == fPrice)
        edit = PricingEdit::Price;
    else if (field == fReal)
        edit = PricingEdit::RealAmount;
    else if (field == fFactor)
        edit = PricingEdit::Factor;
    else if (field == fUnit)
        edit = PricingEdit::Unit;
    else if (field == fName) {
        m_dotTyped = false;
        SG->SetValue(fFactor, QString(), row);
        // A chosen item starts at its quantity (1 when the search gave none).
        if (SG->GetValue(fQt, QString(), row).trimmed().isEmpty())
            SG->SetValue(fQt, QStringLiteral("1"), row);
        edit = PricingEdit::Quantity;
        // Choosing an item on the last row appends a blank row, so there is always a row left to
        // type into.
        if (row == SG->GetUseRowCount() - 1)
            SG->InsertRow(-2);
    }
    PricingLine line = lineOf(SG, row);
    RecomputeLine(line, edit);
    storeLine(SG, row, line);
    sumFeeClass();
}

// Recomputes every item row with AgainAmtLine and then the totals. Blank rows are skipped.
void TfrmPricing::AgainAmt()
{
    for (int r = 1; r < SG->GetUseRowCount(); ++r) {
        if (SG->GetValue(fItem, QString(), r).trimmed().isEmpty())
            continue;
        PricingLine line = lineOf(SG, r);
        AgainAmtLine(line);
        storeLine(SG, r, line);
    }
    sumFeeClass();
}

// Returns the rows that have an item, in grid order, each carrying its grid row so errors can be
// marked back on the grid.
QList<PricingRow> TfrmPricing::ItemRows() const
{
    QList<PricingRow> rows;
    for (int r = 1; r < SG->GetUseRowCount(); ++r) {
        const QString item = SG->GetValue(fItem, QString(), r).trimmed();
        if (item.isEmpty())
            continue;
        rows.append({r, item, SG->GetValue(fKind, QString(), r).trimmed(),
                     SG->GetValue(QStringLiteral("state"), QString(), r),
                     SG->GetValue(fQt, QString(), r), SG->GetValue(fRatio, QString(), r),
                     SG->GetValue(fPrice, QString(), r)});
    }
    return rows;
}

void TfrmPricing::markErrors(const QList<RowError> &errors, const QString &field)
{
    const int col = SG->GetFieldCol(field);
    for (const RowError &e : errors)
        SG->SetError(true, e.text, col, e.row);
}

// Recomputes amounts first, so the checks see current values. With the duplicates parameter at
// "1", nothing else is checked. Otherwise duplicates are marked on the name column.
bool TfrmPricing::checkSG()
{
    AgainAmt();
    if (sysParam(qel::params::kSysDuplicateItems) == QLatin1String("1"))
        return true;
    const QList<RowError> errors = DuplicateRowErrors(ItemRows());
    markErrors(errors, fName);
    return errors.isEmpty();
}

// Queries the fee-department for every kind "1" row. With fill false it only runs the query. With
// fill true, each such row gets its department, or "0" when the item is missing from the result.
// No kind "1" rows means success.
bool TfrmPricing::UpadeSGExeDept(bool fill)
{
    QStringList ids;
    for (const PricingRow &r : ItemRows())
        if (r.kind == QLatin1String("1"))
            ids << r.itemId;
    const QString list = idList(ids);
    if (list.isEmpty())
        return true;
    if (!m_owner->OpenSQL(QStringLiteral("select fe.id,isnull(feedept.feedept,0) feedept from "
                                         "v_bas_fee_dict fe  left join t_bas_fee_dept feedept on "
                                         "feedept.feeid=fe.id   where fe.id in(") +
                              list + QLatin1Char(')'),
                          m_DataSet.get()))
        return false;
    if (!fill)
        return true;
    for (const PricingRow &r : ItemRows()) {
        if (r.kind != QLatin1String("1"))
            continue;
        QString dept = QStringLiteral("0");
        // The whole result is scanned again for each row, stopping at the first id that matches.
        for (m_DataSet->First(); !m_DataSet->Eof(); m_DataSet->Next())
            if (m_DataSet->FieldByName(QStringLiteral("id"))->AsString().trimmed() == r.itemId) {
                dept = m_DataSet->FieldByName(QStringLiteral("feedept"))->AsString().trimmed();
                break;
            }
        SG->SetValue(QStringLiteral("feedept"), dept, r.row);
    }
    return true;
}

// Loads stock for the drug rows (kind "0") into m_DataSet, which checkSGStk then reads. With fill
// true, each drug row's stock cell gets packnum from its matching record. No drug rows means
// success without a query, and m_DataSet keeps whatever it held before.
bool TfrmPricing::AgainStock(bool fill)
{
    QStringList ids;
    for (const PricingRow &r : ItemRows())
        if (r.kind == QLatin1String("0"))
            ids << r.itemId;
    const QString list = idList(ids);
    if (list.isEmpty())
        return true;
    TqelParam *s = GetQelParam();
    if (!s || !s->setSqlAppCode(QStringLiteral("AgainStock"), QStringLiteral("DocStation")))
        return false;
    TResSql *res = s->qelResSql();
    res->AddParam(QStringLiteral("dwhid"), m_sDwhid, qelStrQuoted);
    res->AddParam(QStringLiteral("goodsid"), list, qelStrQuoted);
    if (flowParam(qel::params::kFlowStockRule, 0) == 1)
        res->AddParam(QStringLiteral("WithHoldDhid"), m_sDwhid, qelStrQuoted);
    const QString sql = res->getsql();
    if (sql.isEmpty() || !m_owner->OpenSQL(sql, m_DataSet.get()))
        return false;
    if (fill)
        for (const PricingRow &r : ItemRows()) {
            if (r.kind != QLatin1String("0"))
                continue;
            for (m_DataSet->First(); !m_DataSet->Eof(); m_DataSet->Next())
                if (m_DataSet->FieldByName(QStringLiteral("goodsid"))->AsString().trimmed() ==
                    r.itemId) {
                    SG->SetValue(fStock,
                                 m_DataSet->FieldByName(QStringLiteral("packnum"))->AsString(),
                                 r.row);
                    break;
                }
        }
    return true;
}

// Fills the executing departments from the fee-department table when the grid has no department
// column or its use state is not "1". When the short-stock parameter is "0", stock is not checked.
// Otherwise quantities are compared with stocknum, and rows over stock are marked on the quantity
// column.
bool TfrmPricing::checkSGStk()
{
    const int exeCol = SG->GetFieldCol(fExeDept);
    const int dictRow = exeCol >= 0 ? SG->GetColDictIndex(exeCol) : -1;
    const bool exeInUse = dictRow >= 0 && SG->ArrDictValue(dictRow, QStringLiteral("f_UseState"))
                                                  .trimmed() == QLatin1String("1");
    if (!exeInUse && !UpadeSGExeDept(true))
        return false;
    if (sysParam(qel::params::kSysShortStockSaves) == QLatin1String("0"))
        return true;
    if (!AgainStock(false))
        return false;
    // A drug missing from the result has no entry here, and a stock that is not a number counts as
    // 0.
    QHash<QString, ExactDec> stock;
    for (m_DataSet->First(); !m_DataSet->Eof(); m_DataSet->Next())
        stock.insert(m_DataSet->FieldByName(QStringLiteral("goodsid"))->AsString().trimmed(),
                     ParseDec(m_DataSet->FieldByName(QStringLiteral("stocknum"))->AsString())
                         .value_or(0));
    const QList<RowError> errors = StockRowErrors(ItemRows(), stock);
    markErrors(errors, fQt);
    return errors.isEmpty();
}

// With the price-limit parameter at "1", nothing is checked. Only kind "1" rows priced at 100000
// or more are checked against their maxamt and minamt limits, so a price of 99999.99 is not
// checked.
bool TfrmPricing::checkSGPrice()
{
    if (sysParam(qel::params::kSysPriceLimitsOff) == QLatin1String("1"))
        return true;
    QStringList ids;
    for (const PricingRow &r : ItemRows())
        if (r.kind == QLatin1String("1") && ParseDec(r.price).value_or(0) >= 100000)
            ids << r.itemId;
    const QString list = idList(ids);
    if (list.isEmpty())
        return true;
    TqelParam *s = GetQelParam();
    if (!s || !s->setSqlAppCode(QStringLiteral("price"), QStringLiteral("frmPricing")))
        return false;
    TResSql *res = s->qelResSql();
    res->AddParam(QStringLiteral("xmid"), list, qelStrQuoted);
    const QString sql = res->getsql();
    TADOQuery q;
    if (sql.isEmpty() || !m_owner->OpenSQL(sql, &q))
        return false;
    QHash<QString, PriceLimit> limits;
    for (q.First(); !q.Eof(); q.Next()) {
        PriceLimit l;
        l.maxText = q.FieldByName(QStringLiteral("maxamt"))->AsString().trimmed();
        l.minText = q.FieldByName(QStringLiteral("minamt"))->AsString().trimmed();
        l.maxAmt = ParseDec(l.maxText).value_or(0);
        l.minAmt = ParseDec(l.minText).value_or(0);
        limits.insert(q.FieldByName(QStringLiteral("id"))->AsString().trimmed(), l);
    }
    const QList<RowError> errors = PriceLimitErrors(ItemRows(), limits);
    markErrors(errors, fPrice);
    return errors.isEmpty();
}

// With clear true, the grid is reset and the rows replace its content. Otherwise every blank row
// is deleted first, including the trailing one, so new rows follow the last item. Callers then add
// a blank row again.
bool TfrmPricing::OpenSGData(const QString &sql, bool clear)
{
    if (sql.isEmpty())
        return false;
    if (clear)
        SG->ClearGrid(2);
    // Appending goes after the last line that holds an item.
    if (!clear)
        for (int r = SG->GetUseRowCount() - 1; r >= 1; --r)
            if (SG->GetValue(fItem, QString(), r).trimmed().isEmpty())
                SG->DeleteRow(r);
    if (!SG->OpenData(sql, clear))
        return false;
    sumFeeClass();
    return true;
}

bool TfrmPricing::LoadItem(const QString &ids, bool isDrug, bool)
{
    TqelParam *s = GetQelParam();
    // The ids pass through idList, so only integers reach the template. The other id parameter is
    // given "0".
    const QString list = idList(ids.split(QLatin1Char(','), Qt::SkipEmptyParts));
    if (!s || list.isEmpty() ||
        !s->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("ClinSearch")))
        return false;
    TResSql *res = s->qelResSql();
    res->AddParam(QStringLiteral("dwhid"), m_sDwhid, qelStrQuoted);
    res->AddParam(QStringLiteral("socode"),
                  m_iOpt >= 10 ? QStringLiteral("2") : QStringLiteral("1"), qelStrQuoted);
    res->AddParam(QStringLiteral("sflag"), m_sSflag, qelStrQuoted);
    res->AddParam(QStringLiteral("xmyes"), m_sCanZYFee, qelStrQuoted);
    res->AddParam(QStringLiteral("type"), isDrug ? QStringLiteral("0") : QStringLiteral("1"),
                  qelStrQuoted);
    res->AddParam(QStringLiteral("DrugID"), isDrug ? list : QStringLiteral("0"), qelStrQuoted);
    res->AddParam(QStringLiteral("feeID"), isDrug ? QStringLiteral("0") : list, qelStrQuoted);
    return OpenSGData(res->getsql(), false);
}

// Asks the frmPricing_checkXd template for the names of recipe lines that cannot be loaded, and
// lets the user cancel. If the template is missing or its query returns nothing, loading goes on
// without asking. Lines are appended with no pricing callback.
bool TfrmPricing::LoadTreaty(const QString &recipeId, const QString &list, int multiplier)
{
    TqelParam *s = GetQelParam();
    const auto id = RowId(recipeId);
    if (!s || !id)
        return false;
    if (s->setSqlAppCodeByID(QStringLiteral("frmPricing_checkXd"), true)) {
        TResSql *res = s->qelResSql();
        res->AddParam(QStringLiteral("recipeid"), QString::number(*id), qelStrQuoted);
        res->AddParam(QStringLiteral("dwh"), m_sDwhid, qelStrQuoted);
        res->AddParam(QStringLiteral("rdids"), idList(list.split(QLatin1Char(','))), qelStrQuoted);
        TADOQuery q;
        const QString sql = res->getsql();
        if (!sql.isEmpty() && m_owner->OpenSQL(sql, &q) && !q.Eof()) {
            const QString names = q.FieldByName(QStringLiteral("name"))->AsString().trimmed();
            if (!names.isEmpty() &&
                ShowMessageBox(names + QStringLiteral("\n\r") +
                                   QStringLiteral("调用该协定处方将无法调用这些药品/项目，是否继续？"),
                               QStringLiteral("提示"), MB_YESNO | MB_ICONQUESTION) != IDYES)
                return false;
        }
    }
    return AppendTreatyLines(QString::number(*id), list, multiplier, nullptr);
}

// Appends the recipe's lines through OpenSGData without clearing. The multiplier is clamped, so 0
// becomes 1 and 5000 becomes 1000. The pricing callback runs after the parameters are set and just
// before the rows open.
bool TfrmPricing::AppendTreatyLines(const QString &recipeId, const QString &list, int multiplier,
                                    const std::function<void()> &pricing)
{
    TqelParam *s = GetQelParam();
    const auto id = RowId(recipeId);
    if (!s || !id || !s->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("ClintTreatyLoad")))
        return false;
    TResSql *res = s->qelResSql();
    res->AddParam(QStringLiteral("recipeid"), QString::number(*id), qelStrQuoted);
    res->AddParam(QStringLiteral("Mul"), QString::number(std::clamp(multiplier, 1, 1000)),
                  qelStrQuoted);
    res->AddParam(QStringLiteral("dwh"), m_sDwhid, qelStrQuoted);
    res->AddParam(QStringLiteral("xdid"), idList(list.split(QLatin1Char(','))), qelStrQuoted);
    res->AddParam(QStringLiteral("socode"),
                  m_iOpt >= 10 ? QStringLiteral("2") : QStringLiteral("1"), qelStrQuoted);
    if (pricing)
        pricing();
    return OpenSGData(res->getsql(), false);
}

// Loads the stay's details into the memo and returns the parsed stay id. It returns nothing when
// the id is invalid, the template or load fails, or the loaded memo has no inid value.
std::optional<qint64> qel::inpatient::LoadStayMemo(TkivRichEdit *memo, const QString &stayId,
                                                   const QString &appCode)
{
    TqelParam *s = GetQelParam();
    TDM *dm = GetDM();
    const auto inid = RowId(stayId);
    if (!inid || !s || !dm || !s->setSqlAppCode(QStringLiteral("InpatientInfo"), appCode))
        return std::nullopt;
    TResSql *res = s->qelResSql();
    res->AddParam(QStringLiteral("inid"), QString::number(*inid), qelStrQuoted);
    const QString sql = res->getsql();
    if (sql.isEmpty() || !dm->setRichEditValue(memo, sql, 14, true) ||
        memo->getValue(QStringLiteral("inid"), QString()).trimmed().isEmpty())
        return std::nullopt;
    return inid;
}

// An empty stamp hides the label. Otherwise the picture comes from Images\<stamp>.png. If that
// fails, "Draft" shows draftText and any other stamp shows doneText.
void qel::inpatient::ShowStampPicture(QLabel *image, const QString &stamp,
                                      const QString &draftText, const QString &doneText)
{
    if (stamp.isEmpty()) {
        image->hide();
        return;
    }
    QImage picture;
    TDM *dm = GetDM();
    if (dm && dm->LoadPngFileByPicture(picture, QStringLiteral("Images\\") + stamp +
                                                    QStringLiteral(".png")))
        image->setPixmap(QPixmap::fromImage(picture));
    else
        image->setText(stamp == QLatin1String("Draft") ? draftText : doneText);
    image->show();
}

// Resets the grid, then adds rows until row i+1 exists for each pair. Each row shows the left
// class, plus the right class only when the right one has an id.
void qel::inpatient::ShowFeeClassRows(TkivInputGrid *grid, const QList<FeeClassRow> &rows)
{
    grid->ClearGrid(50);
    for (int i = 0; i < rows.size(); ++i) {
        const int r = i + 1;
        while (grid->GetUseRowCount() <= r)
            grid->InsertRow(-2);
        grid->SetValue(QStringLiteral("code"), rows[i].left.id, r);
        grid->SetValue(QStringLiteral("name"), rows[i].left.name, r);
        grid->SetValue(QStringLiteral("amount"), DecText(rows[i].left.amount, 2), r);
        if (!rows[i].right.id.isEmpty()) {
            grid->SetValue(QStringLiteral("code1"), rows[i].right.id, r);
            grid->SetValue(QStringLiteral("name1"), rows[i].right.name, r);
            grid->SetValue(QStringLiteral("amount1"), DecText(rows[i].right.amount, 2), r);
        }
    }
}

// Gathers class id, class name and amount from every data row. It rebuilds SG1 through
// PlaceFeeClasses, which also yields the total, and refreshes the column sums for quantity, amount
// and real amount where those columns exist. Returns the total as two-decimal text and puts it in
// the group title. Amounts that are not numbers count as 0.
QString TfrmPricing::sumFeeClass()
{
    QList<FeeClassAmount> lines;
    for (int r = 1; r < SG->GetUseRowCount(); ++r)
        lines.append({SG->GetValue(fClassId, QString(), r).trimmed(),
                      SG->GetValue(fClass, QString(), r),
                      ParseDec(SG->GetValue(fAmount, QString(), r)).value_or(0)});
    ExactDec total = 0;
    ShowFeeClassRows(SG1, PlaceFeeClasses(lines, &total));
    for (const QString &f : {fQt, fAmount, fReal})
        if (SG->GetFieldCol(f) >= 0)
            SG->SumValue(f);
    const QString text = DecText(total, 2);
    grpSG1->setTitle(QStringLiteral("费用种类(合计：") + text + QStringLiteral("):"));
    return text;
}

// Rebuilds the title from SG1's two amount columns alone. This serves after SG1 was edited without
// SG changing.
void TfrmPricing::sumSG1FeeClass()
{
    ExactDec total = 0;
    for (int r = 1; r < SG1->GetUseRowCount(); ++r)
        total += ParseDec(SG1->GetValue(QStringLiteral("amount"), QString(), r)).value_or(0) +
                 ParseDec(SG1->GetValue(QStringLiteral("amount1"), QString(), r)).value_or(0);
    grpSG1->setTitle(QStringLiteral("费用种类(合计：") + DecText(total, 2) + QStringLiteral("):"));
}

void TfrmPricing::ClearGrid()
{
    SG->ClearGrid(2);
    SG1->ClearGrid(2);
    grpSG1->setTitle(QStringLiteral("费用种类："));
}

QString TfrmPricing::getSGValue(const QString &column, const QString &def, int row) const
{
    return SG->GetValue(column, def, row);
}

void TfrmPricing::setDictShow()
{
    ShowGridColumnSettings(SG1->hasFocus() ? SG1 : SG, false, m_owner);
}

// With fewer than four rows the grid is reset to three empty rows instead of deleting. Otherwise
// the current row is removed when it is a data row.
void TfrmPricing::rowMenuDelete()
{
    if (SG->GetUseRowCount() < 4)
        SG->ClearGrid(3);
    else if (SG->Row() >= 1)
        SG->DeleteRow(SG->Row());
    sumFeeClass();
}

// Lists this operator's 20 latest entries for the warehouse, searched by the filter text. The
// order follows the combo index: 0 for time, 1 for frequency. Each entry stores its item id and
// type in the roles that historyActivated reads.
bool TfrmPricing::LoadHistory()
{
    TqelParam *s = GetQelParam();
    if (!s || !s->setSqlAppCodeByID(QStringLiteral("frmPricing_history"), true))
        return false;
    TResSql *res = s->qelResSql();
    res->AddParam(QStringLiteral("opterid"), s->m_opterID, qelStrQuoted);
    res->AddParam(QStringLiteral("dwh"), m_sDwhid, qelStrQuoted);
    res->AddParam(QStringLiteral("CanZYFee"),
                  m_sCanZYFee != QLatin1String("1") ? QStringLiteral("1") : m_sType, qelStrQuoted);
    res->AddParam(QStringLiteral("sflag"), m_iOpt < 10 ? QStringLiteral("1") : QStringLiteral("2"),
                  qelStrQuoted);
    res->AddParam(QStringLiteral("orderBy"), QString::number(std::max(0, cbbHisty->currentIndex())),
                  qelStrQuoted);
    // The count is passed bare so it enters the SQL as a number.
    res->AddParam(QStringLiteral("topNum"), QStringLiteral("20"), qelStrBare);
    res->AddParam(QStringLiteral("condition"), bteHistySearch->text().trimmed(), qelStrQuoted);
    const QString sql = res->getsql();
    TADOQuery q;
    TVPosRecord->clear();
    if (sql.isEmpty() || !m_owner->OpenSQL(sql, &q))
        return false;
    for (q.First(); !q.Eof(); q.Next()) {
        auto *item = new QTreeWidgetItem(TVPosRecord);
        item->setText(0, q.FieldByName(QStringLiteral("name"))->AsString());
        item->setData(0, Qt::UserRole, q.FieldByName(QStringLiteral("itemid"))->AsString());
        item->setData(0, Qt::UserRole + 1, q.FieldByName(QStringLiteral("type"))->AsString());
    }
    TVPosRecord->expandAll();
    if (TVPosRecord->topLevelItemCount() > 0)
        TVPosRecord->setCurrentItem(TVPosRecord->topLevelItem(0));
    return true;
}

// Lists the agreed prescriptions for the type and mode that match the filter text. Each entry
// stores the prescription id read by showTimesFor.
bool TfrmPricing::LoadTreatyList()
{
    TqelParam *s = GetQelParam();
    if (!s || !s->setSqlAppCodeByID(QStringLiteral("frmPricing_xd"), true))
        return false;
    TResSql *res = s->qelResSql();
    res->AddParam(QStringLiteral("type"), m_sType, qelStrQuoted);
    res->AddParam(QStringLiteral("socode"), m_iOpt < 10 ? QStringLiteral("1") : QStringLiteral("2"),
                  qelStrQuoted);
    res->AddParam(QStringLiteral("condition"), edtXdSearch->text().trimmed(), qelStrQuoted);
    const QString sql = res->getsql();
    TADOQuery q;
    TVXD->clear();
    if (sql.isEmpty() || !m_owner->OpenSQL(sql, &q))
        return false;
    for (q.First(); !q.Eof(); q.Next()) {
        auto *item = new QTreeWidgetItem(TVXD);
        item->setText(0, q.FieldByName(QStringLiteral("name"))->AsString());
        item->setData(0, Qt::UserRole, q.FieldByName(QStringLiteral("id"))->AsString());
    }
    return true;
}

// A leaf entry that is already in the grid only moves to that row and hints. Otherwise it is
// loaded as a drug when its type is "0". A load that adds no row counts as not found, so a
// disabled or out-of-stock item gets the error hint.
void TfrmPricing::historyActivated(QTreeWidgetItem *item)
{
    if (!item || item->childCount() > 0)
        return;
    const QString id = item->data(0, Qt::UserRole).toString().trimmed();
    const QString kind = item->data(0, Qt::UserRole + 1).toString().trimmed();
    for (const PricingRow &r : ItemRows())
        if (r.itemId == id && r.kind == kind) {
            SG->SetVisible(std::max(m_NameCol, 0), r.row, true, false);
            m_owner->ShowHintMessage(QStringLiteral("【") + item->text(0) + QStringLiteral("】己存在"),
                                     false);
            return;
        }
    const int before = static_cast<int>(ItemRows().size());
    if (!LoadItem(id, kind == QLatin1String("0"), false) ||
        static_cast<int>(ItemRows().size()) == before) {
        m_owner->ShowHintMessage(QStringLiteral("找不到该项目,请确认是否被停用或无库存"), true);
        return;
    }
    SG->InsertRow(-2);
}

// Remembers the prescription and opens the multiplier popup at 1, placed 150 px left of and 10 px
// below the cursor. If the popup would pass the screen bottom, it moves up. Example: screen height
// 1080, popup 120 high, cursor at y 1000 gives 1010+120 > 1080, so y becomes 1080-240-30 = 810.
void TfrmPricing::showTimesFor(QTreeWidgetItem *item, const QPoint &at)
{
    if (!item || item->childCount() > 0)
        return;
    m_pendingXd = item->data(0, Qt::UserRole).toString().trimmed();
    lblXDName->setText(item->text(0));
    spenum->setValue(1);
    pnlTimes->adjustSize();
    QPoint p(at.x() - 150, at.y() + 10);
    if (const QScreen *screen = this->screen()) {
        const int h = screen->geometry().height();
        if (p.y() + pnlTimes->height() > h)
            p.setY(h - 2 * pnlTimes->height() - 30);
    }
    pnlTimes->move(p);
    pnlTimes->show();
}
