/*
 * Edits one drug of T_Bas_Commodities_Dict in a four-page dialog: the drug's fields, a unit and
 * price grid (SG), trade names and per-warehouse stock floors (SG2, SG3), and drug grades.
 * initControl sets the lookups' queries and the grid layouts. initAdd or initModify then fill the
 * form with m_filling set, so the change handlers stay quiet until the form is whole. After that,
 * setSgValues copies the price, cost, ratio and unit boxes into grid rows 1 (base) and 2
 * (packing), and grid edits flow back through UnitRowEdited. act_SaveExecute checks the form,
 * gathers it into a commodity::TCommodity and writes its statements with the log lines in one
 * transaction.
 */
#include "modules/master/dictionaries/drug_dict.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/input_para.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/sql/res_sql.h"
#include "core/sql/sql_values.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/commodity_record.h"
#include "modules/master/dictionaries/fee_class.h"
#include "modules/master/dictionaries/frequency_dialog.h"
#include "modules/master/dictionaries/units_dialog.h"
#include "modules/master/master_table.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/code_dialog.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/format.h"
#include "platform/vcl/string_list.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace rights = qel::master::rights;

using qel::baseforms::CountOf;
using qel::baseforms::SetLookupValue;
namespace commodity = qel::master::commodity;

namespace
{
// Appended to the lookup queries of this file. It begins with " and", so the query before it must
// already be inside a where clause. It matches name, pinyin or wb against the {QELHISV3} token
// exactly as written.
const QString kDrugSearch = QStringLiteral(
    " and (name  like '%{QELHISV3}%'  or pinyin  like '%{QELHISV3}%'  or wb  like "
    "'%{QELHISV3}%' )");
// The type texts written into grid rows 1 and 2 beside their flags "0" and "1". The row checks and
// the menu compare the flags, not these texts.
const QString kBaseType = QStringLiteral("基本单位");
const QString kPriceOutOfRange = QStringLiteral("金额超出范围");
const QString kPackType = QStringLiteral("包装单位");

// Reads a money value from trimmed text. Anything Currency::tryParse rejects becomes the default
// Currency, so "abc" and "" both read as 0 instead of failing.
Currency drugMoney(const QString &text)
{
    Currency c;
    return Currency::tryParse(text.trimmed(), c) ? c : Currency();
}

// The price boxes show two decimals; the grid keeps four (Price4).
QString drugTwoDecimals(Currency c)
{
    return FormatCurr(QStringLiteral("0.00"), c);
}

// Dosage and coefficient: a decimal, 0 or unreadable counting as 1, in its shortest form.
QString drugShortDecimal(const QString &text)
{
    // Worked: "2.5000" gives "2.5"; "3" becomes "3.0000", then "3.", then "3"; "0" and "x" both
    // give "1". Only four decimals survive toFixed, so a fifth is lost before the trimming.
    Currency c;
    if (!Currency::tryParse(text.trimmed(), c) || c == Currency())
        return QStringLiteral("1");
    QString s = c.toFixed(4);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}
} // namespace

namespace qel::master::drug
{
// The grid form of a price: four decimals, with unreadable text becoming "0.0000".
QString Price4(const QString &text)
{
    return (drugMoney(text)).toFixed(4);
}

// The unit price box's value: anything above 100000 drops to 0, so "150000" becomes "0.0000" while
// "100000" itself stays.
QString UnitPriceLeft(const QString &text)
{
    Currency c = drugMoney(text);
    if (c > Currency::fromInt(100000))
        c = Currency();
    return c.toFixed(4);
}

// Whole numbers only: "12" gives 12, while "1.5", "" and "x" give 0, which CheckFMErr reports as a
// ratio below 1.
int RatioNumber(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// In-use classes with no in-use child, i.e. the tree's leaves, are the only classes the drug class
// lookup offers. The query ends inside its where clause so kDrugSearch can follow it.
QString LeafDrugClassSql()
{
    return QStringLiteral("select distinct a.id,a.name from dbo.T_Bas_Drug_Class  a where not "
                          "exists (select 1 from dbo.T_Bas_Drug_Class c where c.state=0 and "
                          "c.parentid = a.id) and a.state=0 ");
}

// Builds the filter for the grid's unit search. The trimmed typed text is passed through
// SqlLikeEscaped, wrapped in % marks and passed through SqlQuoted, then matched against name,
// pinyin or wb.
QString UnitSearchCondition(const QString &typed)
{
    const QString pattern =
        SqlQuoted(QLatin1Char('%') + SqlLikeEscaped(typed.trimmed()) + QLatin1Char('%'));
    return QStringLiteral(" and (name like ") + pattern + QStringLiteral(" or pinyin like ") +
           pattern + QStringLiteral(" or wb like ") + pattern + QLatin1Char(')');
}
} // namespace qel::master::drug

namespace drug = qel::master::drug;

// Builds all four pages by hand and wires every handler before FormCreate(). The handlers that
// test m_filling depend on initControl, initAdd and initModify to set it while they fill.
TfDrugDict::TfDrugDict(QWidget *parent, qint64 tag) : TfDictDialog(parent, tag)
{
    setObjectName(QStringLiteral("fDrugDict"));
    setWindowTitle(QStringLiteral("药品字典"));
    resize(820, 600);
    m_bKeyFromHost = true;

    PC = NewPages();
    ts1 = NewPage(PC, "ts1", QStringLiteral("药品信息  "));
    ts2 = NewPage(PC, "ts2", QStringLiteral("药品价格  "));
    ts3 = NewPage(PC, "ts3", QStringLiteral("辅助信息  "));
    ts4 = NewPage(PC, "ts4", QStringLiteral("附加信息"));

    // 药品信息: two columns of editors.
    const int l = 90, r = 470, w = 280, h = 22;
    // Row n of the first page sits at y = 8 + 30n. The "+", "=" and "月" widgets beside the editors
    // hard-code the same y (row 4 gives 128, row 5 gives 158, row 6 gives 188), so moving an
    // editor row means moving its button too.
    const auto at = [](int x, int row, int width = 280) { return QRect(x, 8 + row * 30, width, 22); };
    // kCodeMaxLength is the box's length and also the limit behind CheckFMErr's "编号超出范围".
    edtCode = edit(ts1, "edtCode", QStringLiteral("编　　号："), kCodeMaxLength, at(l, 0, 210));
    edtCode->setQelNeeded(true);
    btnCopy = button(ts1, "btnCopy", QStringLiteral("复制"), QRect(l + 220, 8, 60, h), 0);
    btnCopy->setToolTip(QStringLiteral("复制(T)"));
    BtnCommoditiesclass =
        lookup(ts1, "BtnCommoditiesclass", QStringLiteral("药品种类："), at(r, 0, w - 26));
    BtnCommoditiesclassadd = button(ts1, "BtnCommoditiesclassadd", QStringLiteral("+"),
                                    QRect(r + w - 24, 8, 24, h), rights::kCommodityClassQuickAdd);
    BtnType = lookup(ts1, "BtnType", QStringLiteral("药品类型："), at(l, 1, w - 26));
    BtnTypeadd = button(ts1, "BtnTypeadd", QStringLiteral("+"), QRect(l + w - 24, 38, 24, h),
                        rights::kDrugTypeQuickAdd);
    edtName = edit(ts1, "edtName", QStringLiteral("名　　称："), 30, at(r, 1));
    edtName->setQelNeeded(true);
    BtnForm = lookup(ts1, "BtnForm", QStringLiteral("剂　　型："), at(l, 2, w - 26));
    BtnFormadd = button(ts1, "BtnFormadd", QStringLiteral("+"), QRect(l + w - 24, 68, 24, h),
                        rights::kDosageFormQuickAdd);
    edtSpeccode = edit(ts1, "edtSpeccode", QStringLiteral("规　　格："), 30, at(r, 2));
    BtnFeeclass = lookup(ts1, "BtnFeeclass", QStringLiteral("费用种类："), at(l, 3, w - 26));
    BtnFeeclassadd = button(ts1, "BtnFeeclassadd", QStringLiteral("+"),
                            QRect(l + w - 24, 98, 24, h), rights::kFeeClassQuickAdd);
    BtnDrugclass = lookup(ts1, "BtnDrugclass", QStringLiteral("药品分类："), at(r, 3));
    BtnPackingunit = lookup(ts1, "BtnPackingunit", QStringLiteral("包装单位："), at(l, 4, w - 26));
    BtnPackingunitAdd = button(ts1, "BtnPackingunitAdd", QStringLiteral("+"),
                               QRect(l + w - 24, 128, 24, h), rights::kUnitQuickAdd);
    BtnBaseunit = lookup(ts1, "BtnBaseunit", QStringLiteral("基本单位："), at(r, 4, w - 26));
    BtnBaseunitadd = button(ts1, "BtnBaseunitadd", QStringLiteral("+"),
                            QRect(r + w - 24, 128, 24, h), rights::kUnitQuickAdd);
    // Integer-only box. Its text is the packing ratio copied into grid row 2, and both CheckFMErr
    // and UnitCellEditable test it.
    edtPackingratio = edit(ts1, "edtPackingratio", QStringLiteral("包 装 数："), 0, at(l, 5));
    edtPackingratio->setQelEditStyle(esABSInteger);
    edtPackingratio->setQelNeeded(true);
    edtUprice = edit(ts1, "edtUprice", QStringLiteral("单　　价："), 10, at(r, 5, w - 26));
    edtUprice->setQelNeeded(true);
    edtUprice->setQelEditStyle(esABSFloat);
    btnUEqual = button(ts1, "btnUEqual", QStringLiteral("="), QRect(r + w - 24, 158, 24, h), 0);
    edtcprice = edit(ts1, "edtcprice", QStringLiteral("成 本 价："), 10, at(l, 6, w - 26));
    edtcprice->setQelEditStyle(esABSFloat);
    // Sits in edtcprice's place. For users whose session lacks m_cpPri, initModify shows this one
    // instead of edtcprice and hides the "=" button, so the cost is not shown to them.
    edtcprice2 = edit(ts1, "edtcprice2", QStringLiteral("成 本 价："), 10, at(l, 6, w - 26));
    edtcprice2->setText(QStringLiteral("0.000"));
    edtcprice2->setReadOnly(true);
    edtcprice2->hide();
    btnEqual = button(ts1, "btnEqual", QStringLiteral("="), QRect(l + w - 24, 188, 24, h), 0);
    for (TkivLabeledEdit *e : {edtUprice, edtcprice, edtcprice2, edtPackingratio})
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtstockminnum = edit(ts1, "edtstockminnum", QStringLiteral("库存底数："), 5, at(r, 6));
    edtShelflifeno = edit(ts1, "edtShelflifeno", QStringLiteral("保 质 期："), 5, at(l, 7, w - 30));
    auto *month = new QLabel(QStringLiteral("月"), ts1);
    month->setGeometry(l + w - 24, 218, 24, h);
    edtScode = edit(ts1, "edtScode", QStringLiteral("简　　码："), 1, at(r, 7));
    edtBasecode = edit(ts1, "edtBasecode", QStringLiteral("目录编码："), 30, at(l, 8));
    edtBasecode->setToolTip(QStringLiteral("国家基本药品目录编码"));
    edtProducearea = edit(ts1, "edtProducearea", QStringLiteral("产　　地："), 30, at(r, 8));
    edtPinYin = edit(ts1, "edtPinYin", QStringLiteral("拼　　音："), 30, at(l, 9));
    edtWB = edit(ts1, "edtWB", QStringLiteral("五　　笔："), 30, at(r, 9));
    auto *memoCaption = new QLabel(QStringLiteral("说　　明："), ts1);
    memoCaption->setGeometry(20, 308, 70, h);
    kivMemo = new TkivMemo(ts1);
    kivMemo->setObjectName(QStringLiteral("kivMemo"));
    kivMemo->setGeometry(l, 308, 660, 50);
    auto *notice = new QLabel(
        QStringLiteral("温馨提示：入库之前请确认好包装单位、包装数、基本单位。\n"
                       "　　　　　包装数 修改会影响库存不准，要盘点掉库存。\n"
                       "　　　　　入库后调价请到 库存管理-药品调价 进行操作，否则台账调价统计不出来。"),
        ts1);
    notice->setObjectName(QStringLiteral("lblNotice"));
    notice->setStyleSheet(QStringLiteral("color: red"));
    notice->setGeometry(20, 364, 740, 60);

    // 药品价格: the drug's header over the unit grid.
    edtPriceCode = edit(ts2, "edtPriceCode", QStringLiteral("编号："), 0, QRect(60, 8, 120, h));
    // The price page's header repeats the code, name, spec and commodity class read-only;
    // nameOrKindChanged copies them over on each change.
    edtPriceName = edit(ts2, "edtPriceName", QStringLiteral("名称："), 0, QRect(240, 8, 180, h));
    edtPriceSpeccode =
        edit(ts2, "edtPriceSpeccode", QStringLiteral("规格："), 0, QRect(480, 8, 100, h));
    edtPricecommoditiesclass = edit(ts2, "edtPricecommoditiesclass",
                                    QStringLiteral("商品分类："), 0, QRect(660, 8, 110, h));
    for (TkivLabeledEdit *e :
         {edtPriceCode, edtPriceName, edtPriceSpeccode, edtPricecommoditiesclass})
        e->setReadOnly(true);
    auto *unitsCaption = new QLabel(QStringLiteral("换算单位："), ts2);
    unitsCaption->setGeometry(8, 38, 100, h);
    // The unit and price grid. Its columns come from the T_Bas_Drug_Price data dictionary that
    // initControl opens, and buildUnitGrid wires its handlers.
    SG = new TkivInputGrid(ts2);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setGeometry(8, 62, 780, 360);
    buildUnitGrid();

    // 辅助信息
    auto *namesCaption = new QLabel(QStringLiteral("商 品 名："), ts3);
    namesCaption->setGeometry(8, 8, 100, h);
    SG2 = new TkivInputGrid(ts3);
    SG2->setObjectName(QStringLiteral("SG2"));
    SG2->setGeometry(8, 30, 250, 150);
    SG2->setQelLineNumber(true);
    SG2->setQelSetAllField(true);
    // Trade-name rows: act_SaveExecute reads back each row's tnamelist value as one name.
    SG2->setQelAppEnvName(QStringLiteral("T_Bas_Commodities_Dict_tnamelist"));
    auto *namesMenu = new QMenu(SG2);
    namesMenu->setObjectName(QStringLiteral("pmSG2"));
    connect(namesMenu->addAction(QStringLiteral("增加行")), &QAction::triggered, this,
            [this] { SG2->InsertRow(-2); });
    connect(namesMenu->addAction(QStringLiteral("删除行")), &QAction::triggered, this, [this] {
        // Only a data row inside the used rows is deleted, so a click on the header or on the
        // blank tail row does nothing.
        const int row = SG2->Row();
        if (row >= SG2->FixedRows() && row < SG2->GetUseRowCount())
            SG2->DeleteRow(row);
    });
    SG2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SG2, &QWidget::customContextMenuRequested, namesMenu,
            [this, namesMenu](const QPoint &p) { namesMenu->popup(SG2->mapToGlobal(p)); });
    SG2->Loaded();
    const int x3 = 350;
    edtDosage = edit(ts3, "edtDosage", QStringLiteral("剂　　量："), 5, QRect(x3, 8, 150, h));
    btnDosageunit = lookup(ts3, "btnDosageunit", QStringLiteral("剂量单位："),
                           QRect(x3 + 240, 8, 150, h));
    btnDosageunitadd = button(ts3, "btnDosageunitadd", QStringLiteral("+"),
                              QRect(x3 + 392, 8, 24, h), rights::kUnitQuickAdd);
    BtnWay = lookup(ts3, "BtnWay", QStringLiteral("用　　法："), QRect(x3, 38, 150, h));
    btnFootnote = lookup(ts3, "btnFootnote", QStringLiteral("煎服脚注："),
                         QRect(x3 + 240, 38, 150, h));
    btnFootnote->setToolTip(QStringLiteral("中药用法才有脚注，请选择中药用法！"));
    btnFootnoteadd = button(ts3, "btnFootnoteadd", QStringLiteral("+"), QRect(x3 + 392, 38, 24, h),
                            rights::kFootnoteQuickAdd);
    // Hidden until wayChosen sees a usage outside class 66, the only usages that get an editable
    // footnote here.
    btnFootnoteadd->hide();
    BtnFrequency = lookup(ts3, "BtnFrequency", QStringLiteral("频　　次："), QRect(x3, 68, 124, h));
    BtnFrequencyadd = button(ts3, "BtnFrequencyadd", QStringLiteral("+"),
                             QRect(x3 + 126, 68, 24, h), rights::kFrequencyQuickAdd);
    edtjlxs = edit(ts3, "edtjlxs", QStringLiteral("系数："), 5, QRect(x3 + 240, 68, 150, h));
    const auto check = [this](const char *name, const QString &text, int x) {
        auto *c = new QCheckBox(text, ts3);
        c->setObjectName(QLatin1String(name));
        c->setGeometry(x, 98, 70, h);
        return c;
    };
    chkSkintestFlag = check("chkSkintestFlag", QStringLiteral("皮试"), x3);
    chkOtcflag = check("chkOtcflag", QStringLiteral("OTC"), x3 + 80);
    chkzzyflag = check("chkzzyflag", QStringLiteral("自制药"), x3 + 160);
    chkTx = check("chkTx", QStringLiteral("Tx"), x3 + 240);
    edtEBL = edit(ts3, "edtEBL", QStringLiteral("营业执照："), 60, QRect(x3, 128, 150, h));
    edtDQS = edit(ts3, "edtDQS", QStringLiteral("生产许可证："), 60, QRect(x3 + 240, 128, 150, h));
    edtGMP = edit(ts3, "edtGMP", QStringLiteral("GMP证书："), 60, QRect(x3, 158, 150, h));
    edtOther = edit(ts3, "edtOther", QStringLiteral("其　　它："), 60, QRect(x3 + 240, 158, 150, h));
    edtApprovalno = edit(ts3, "edtApprovalno", QStringLiteral("国药准字："), 60, QRect(x3, 188, 150, h));
    edtPermitmentno =
        edit(ts3, "edtPermitmentno", QStringLiteral("批准文号："), 60, QRect(x3 + 240, 188, 150, h));
    // Hidden, yet initModify still fills both and setSgValues still copies their text into the
    // base and packing rows.
    edtApprovalno->hide();
    edtPermitmentno->hide();
    // Its items come from code class 123 in initControl, and its value is saved as socode.
    cmbSoCode = new TkivComboEdit(ts3);
    cmbSoCode->setObjectName(QStringLiteral("cmbSoCode"));
    cmbSoCode->setQelLabelPosition(lpLeft);
    cmbSoCode->setQelCaption(QStringLiteral("服务对象："));
    cmbSoCode->setQelLabelVisible(true);
    cmbSoCode->setGeometry(x3, 188, 150, h);
    cmbSoCode->Loaded();
    auto *floorsCaption = new QLabel(QStringLiteral("库存底数："), ts3);
    floorsCaption->setGeometry(8, 220, 100, h);
    // Stock floors per warehouse. fillFloors lists the warehouses of item type 0, and initModify
    // replaces them with the record's own rows when the fDrugDwhStknum query can be built. Only
    // rows with a warehouse id are saved.
    SG3 = new TkivInputGrid(ts3);
    SG3->setObjectName(QStringLiteral("SG3"));
    SG3->setGeometry(8, 244, 780, 180);
    SG3->setQelLineNumber(true);
    SG3->setQelSetAllField(true);
    SG3->setQelAppEnvName(QStringLiteral("T_Bas_Drug_Warehouse_Stockminnum"));
    SG3->Loaded();

    // 附加信息
    btnkssdj = lookup(ts4, "btnkssdj", QStringLiteral("抗菌药物等级："), QRect(120, 8, 200, h));
    btnmzdj = lookup(ts4, "btnmzdj", QStringLiteral("麻醉药物等级："), QRect(480, 8, 200, h));
    btnsjdj = lookup(ts4, "btnsjdj", QStringLiteral("精神药物等级："), QRect(120, 38, 200, h));
    btnkjypcf = lookup(ts4, "btnkjypcf", QStringLiteral("抗菌药物成份："), QRect(480, 38, 200, h));
    btngzypdj = lookup(ts4, "btngzypdj", QStringLiteral("贵重药物等级："), QRect(120, 68, 200, h));
    btnkjypjl = lookup(ts4, "btnkjypjl", QStringLiteral("药物基药分类："), QRect(480, 68, 200, h));

    // Field behaviour.
    for (QLineEdit *e : {static_cast<QLineEdit *>(edtCode), static_cast<QLineEdit *>(edtName),
                         static_cast<QLineEdit *>(edtSpeccode)})
        connect(e, &QLineEdit::textChanged, this, [this] { nameOrKindChanged(); });
    // Code, name, spec and both class lookups all run nameOrKindChanged, which refreshes the
    // initials, the price page header and the unit rows.
    for (TkivButtonedEdit *e : {BtnCommoditiesclass, BtnDrugclass})
        e->OnQelChange = [this](QObject *) { nameOrKindChanged(); };
    // Checks the initials against the trimmed name's length: a four-character name with a
    // three-letter pinyin marks edtPinYin, and the hint asks for manual upkeep.
    connect(edtName, &QLineEdit::editingFinished, this, [this] {
        qel::baseforms::TEditErrors errors(this, {edtPinYin, edtWB});
        const int len = edtName->text().trimmed().size();
        if (edtPinYin->text().size() != len)
            errors.Add(edtPinYin, QStringLiteral("繁体字不生成请手工维护,名称与拼音长度不同"));
        if (edtWB->text().size() != len)
            errors.Add(edtWB, QStringLiteral("繁体字不生成请手工维护,名称与五笔长度不同"));
    });
    // Any keystroke in price, cost or ratio refills rows 1 and 2 at once. Leaving the price or
    // cost box also normalises its text, which refills them again.
    for (TkivLabeledEdit *e : {edtUprice, edtcprice, edtPackingratio})
        connect(e, &QLineEdit::textChanged, this, [this] { setSgValues(); });
    connect(edtUprice, &QLineEdit::editingFinished, this, [this] {
        // UnitPriceLeft drops a price above 100000 to 0, so "200000" becomes "0.0000".
        edtUprice->setText(drug::UnitPriceLeft(edtUprice->text()));
        setSgValues();
    });
    connect(edtcprice, &QLineEdit::editingFinished, this, [this] {
        edtcprice->setText(drug::Price4(edtcprice->text()));
        setSgValues();
    });
    connect(edtApprovalno, &QLineEdit::editingFinished, this, [this] { setSgValues(); });
    // The unit lookups refill rows 1 and 2 on a change, on a pick from the list and on a delayed
    // change, so the grid's unit names follow the lookups however they are set.
    for (TkivButtonedEdit *e : {BtnPackingunit, BtnBaseunit}) {
        e->OnQelChange = [this](QObject *) { setSgValues(); };
        e->OnQelSelected = [this](QObject *) { setSgValues(); };
        e->OnQelDelayChange = [this](QObject *) { setSgValues(); };
    }
    // Price from cost: price = cost × m_sCpriceRatio, e.g. cost 10 with ratio 1.3 gives 13.00. A
    // product the money type cannot hold leaves the price as it was and shows kPriceOutOfRange.
    connect(btnEqual, &QToolButton::clicked, this, [this] {
        Currency price;
        if (!drugMoney(edtcprice->text()).tryMultiply(drugMoney(m_sCpriceRatio), price)) {
            ShowHintMessage(kPriceOutOfRange, true, 1500);
            return;
        }
        edtUprice->setText(drugTwoDecimals(price));
        setSgValues();
    });
    // Cost from price, the reverse of btnEqual: 13 / 1.3 gives 10.00. It acts only while the price
    // box is visible. A ratio that reads as 0, such as an empty m_sCpriceRatio before the first
    // show, does nothing, so there is no division by zero.
    connect(btnUEqual, &QToolButton::clicked, this, [this] {
        if (!edtUprice->isVisible())
            return;
        const Currency ratio = drugMoney(m_sCpriceRatio);
        if (ratio == Currency())
            return;
        edtcprice->setText(drugTwoDecimals(drugMoney(edtUprice->text()) / ratio));
        setSgValues();
    });
    BtnWay->OnQelSelected = [this](QObject *) { wayChosen(); };
    // The frequency and the grades share one drop-down handler: without a usage the
    // frequency has no list.
    for (TkivButtonedEdit *e :
         {BtnFrequency, btnkssdj, btnmzdj, btnsjdj, btnkjypcf, btngzypdj, btnkjypjl})
        e->OnShowDropDown = [this, e](QObject *) {
            // Without a usage, the frequency list is emptied, since setFrequencySql filters
            // frequencies by the usage's kind; the grade lookups only get the hint.
            if (BtnWay->QelValue().trimmed().isEmpty()) {
                if (e == BtnFrequency)
                    BtnFrequency->QelInputPara()->s_SQL.clear();
                ShowHintMessage(QStringLiteral("请选择设置用法"), true, 1500);
            }
        };

    // Quick adds.
    connect(BtnTypeadd, &QToolButton::clicked, this,
            [this] { quickAddCode(BtnType, QStringLiteral("9"), QStringLiteral("药品类型")); });
    // The code quick adds use class 9 for type, 8 for form and 67 for footnote, the same classes
    // initControl builds those lookups from, so the two places must stay in step.
    connect(BtnFormadd, &QToolButton::clicked, this,
            [this] { quickAddCode(BtnForm, QStringLiteral("8"), QStringLiteral("剂型")); });
    connect(btnFootnoteadd, &QToolButton::clicked, this, [this] {
        quickAddCode(btnFootnote, QStringLiteral("67"), QStringLiteral("煎法脚注"));
    });
    // The packing and base unit adds do nothing while setUnitsLocked has disabled their lookups;
    // the dosage unit add has no such lock.
    connect(BtnPackingunitAdd, &QToolButton::clicked, this, [this] {
        if (BtnPackingunit->isEnabled())
            quickAddUnit(BtnPackingunit);
    });
    connect(BtnBaseunitadd, &QToolButton::clicked, this, [this] {
        if (BtnBaseunit->isEnabled())
            quickAddUnit(BtnBaseunit);
    });
    connect(btnDosageunitadd, &QToolButton::clicked, this, [this] { quickAddUnit(btnDosageunit); });
    // A kind below the drug top class (1); a fee class drugs may use (service object 1).
    connect(BtnCommoditiesclassadd, &QToolButton::clicked, this, [this] {
        quickAddRegistered(BtnCommoditiesclass, QStringLiteral("TfCommoditiesClass"),
                           rights::kCommodityClassMenu + rights::kAdd, QStringLiteral("1"));
    });
    // The fee class dialog's service object is set to "1" after initFm, so initialisation cannot
    // overwrite it.
    connect(BtnFeeclassadd, &QToolButton::clicked, this, [this] {
        quickAddRegistered(BtnFeeclass, QStringLiteral("TfFeeClass"),
                           rights::kFeeClassMenu + rights::kAdd, QString(),
                           [](TfInputBase *dialog) {
                               if (auto *feeClass = dynamic_cast<TfFeeClass *>(dialog))
                                   feeClass->bteSoCode->setQelValue(QStringLiteral("1"));
                           });
    });
    // A saved frequency is picked into the lookup by its new id. The dialog lives on the stack and
    // is freed when the handler returns.
    connect(BtnFrequencyadd, &QToolButton::clicked, this, [this] {
        TfFrequency dialog;
        if (!dialog.initFm(1, QString(), rights::kFrequencyMenu + rights::kAdd))
            return;
        qel::baseforms::ShowModalDialog(&dialog);
        if (!dialog.m_isOK)
            return;
        qel::master::SelectAdded(BtnFrequency, dialog.m_sOnlyid);
    });

    connect(btnCopy, &QToolButton::clicked, this, [this] { btnCopyClick(); });
    // The copy shortcut acts only while the button is shown and reads "复制". It never cancels a
    // copy, and it does nothing on an add, where initAdd hides the button.
    ac_DrugCopy->OnExecute = [this](QObject *) {
        if (btnCopy->isVisible() && btnCopy->text() == QStringLiteral("复制"))
            btnCopyClick();
    };
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    // FormCreate() runs only once every widget and handler exists, and LoadBackground() runs after
    // it.
    FormCreate();
    LoadBackground();
}

// These three only forward to the base's New…On makers, keeping the page-building calls short.
TkivLabeledEdit *TfDrugDict::edit(QWidget *page, const char *name, const QString &caption,
                                  int maxLength, const QRect &geometry)
{
    return NewEditOn(page, name, caption, maxLength, geometry);
}

TkivButtonedEdit *TfDrugDict::lookup(QWidget *page, const char *name, const QString &caption,
                                     const QRect &geometry)
{
    return NewLookupOn(page, name, caption, geometry);
}

QToolButton *TfDrugDict::button(QWidget *page, const char *name, const QString &text,
                                const QRect &geometry, qint64 privilegeId)
{
    return NewButtonOn(page, name, text, geometry, privilegeId);
}

// ---- the unit grid ----

void TfDrugDict::buildUnitGrid()
{
    SG->setQelLineNumber(true);
    SG->setQelSetAllField(true);
    SG->setQelAppEnvName(QStringLiteral("T_Bas_Drug_Price"));
    // For each cell the grid asks about, UnitCellEditable decides whether it may be edited.
    SG->OnQelCanEdit = [this](QObject *, int col, int row, bool &canEdit) {
        canEdit = UnitCellEditable(col, row);
    };
    // Only the unitname column opens a search editor, whose drop-down query is built from what has
    // been typed.
    SG->OnQelInputType = [this](QObject *, TInputType &it, int col, int) {
        if (SG->GetFieldName(col) == QLatin1String("unitname"))
            it = itSearch;
    };
    SG->OnQelDropDownOpenData = [this](QObject *, QWidget *editor, int col, int) {
        auto *e = qobject_cast<TkivButtonedEdit *>(editor);
        if (!e || SG->GetFieldName(col) != QLatin1String("unitname"))
            return;
        // The first column (the unit code) is hidden and the titles are off, so the list shows
        // names while the picked row still carries the code that UnitRowEdited reads.
        e->QelHideColCount = 1;
        e->QelShowTitle = false;
        e->DataSet()->setSQL(setUnitSearch(e->text()));
    };
    // Every cell edit goes through UnitRowEdited with the editor's own column and row.
    SG->OnQelEditChange = [this](QObject *, QWidget *) {
        UnitRowEdited(SG->EditorCol(), SG->EditorRow());
    };
    // This hint on column 1 points to the double-click that eventFilter turns into SetDefaultRow.
    SG->OnQelCellHint = [this](QObject *, int col, int row, QString &hint, QPoint &) {
        if (col == 1 && row >= SG->FixedRows() && row < SG->GetUseRowCount())
            hint = QStringLiteral("双击为默认价格");
    };
    pmSG = new QMenu(SG);
    pmSG->setObjectName(QStringLiteral("pmSG"));
    miAddRow = pmSG->addAction(QStringLiteral("增加行"));
    miDelRow = pmSG->addAction(QStringLiteral("删除行"));
    connect(miAddRow, &QAction::triggered, this, [this] { AddUnitRow(); });
    connect(miDelRow, &QAction::triggered, this, [this] { DeleteUnitRow(); });
    SG->setContextMenuPolicy(Qt::CustomContextMenu);
    // PrepareUnitMenu runs for the current row before the menu pops up, so "删除行" shows only for a
    // row that may go.
    connect(SG, &QWidget::customContextMenuRequested, pmSG, [this](const QPoint &p) {
        PrepareUnitMenu(SG->Row());
        pmSG->popup(SG->mapToGlobal(p));
    });
    // Mouse events of a scroll area arrive at its viewport, so the double-click filter is
    // installed there and not on the grid.
    SG->viewport()->installEventFilter(this);
    SG->Loaded();
}

// Data rows only. Rows 1 and 2 are addressed directly as the base and packing rows throughout,
// which holds while the grid has one fixed row.
int TfDrugDict::UnitRowCount() const
{
    return SG->GetUseRowCount() - SG->FixedRows();
}

// Columns are counted by position. Rows up to 1 open only columns above 10. The packing row 2
// opens columns above 10 when the ratio box reads "1" and columns above 6 otherwise (ratio "10"
// opens column 7 onward). Later rows are fully open. Reordering the T_Bas_Drug_Price columns
// changes which cells these numbers open.
bool TfDrugDict::UnitCellEditable(int col, int row) const
{
    if (row <= 1)
        return col > 10;
    if (row == 2)
        return edtPackingratio->text().trimmed() == QLatin1String("1") ? col > 10 : col > 6;
    return true;
}

// Lists every class 7 unit, without the state and value filter the unit lookups use; typed text
// narrows the list by name, pinyin or wb.
QString TfDrugDict::setUnitSearch(const QString &typed) const
{
    QString sql = QStringLiteral(
        "select code unit,name unitname from dbo.T_Bas_code_detail where classid=7 ");
    if (!typed.trimmed().isEmpty())
        sql += drug::UnitSearchCondition(typed);
    return sql;
}

// Rebuilds the base and packing rows from the boxes above. It does nothing while filling or before
// two data rows exist, so initAdd calls it, and initModify reaches it through nameOrKindChanged,
// only once m_filling is cleared.
void TfDrugDict::setSgValues()
{
    if (m_filling || UnitRowCount() < 2)
        return;
    const QString uprice = drug::Price4(edtUprice->text());
    const QString cprice = drug::Price4(edtcprice->text());
    const QString ratioText = edtPackingratio->text().trimmed();
    const Currency ratio = drugMoney(ratioText);
    SG->HideEditor();
    const QString baseName = lookupText(BtnBaseunit);
    // The columns both rows share: count 1, "=", the base unit's shown name, and the approval,
    // permit and origin texts.
    const auto common = [this, &baseName](int row) {
        SG->SetValue(QStringLiteral("num"), QStringLiteral("1"), row);
        SG->SetValue(QStringLiteral("Equal"), QStringLiteral("="), row);
        SG->SetValue(QStringLiteral("jbunit"), baseName, row);
        SG->SetValue(QStringLiteral("approvalno"), edtApprovalno->text().trimmed(), row);
        SG->SetValue(QStringLiteral("permitmentno"), edtPermitmentno->text().trimmed(), row);
        SG->SetValue(QStringLiteral("producearea"), edtProducearea->text().trimmed(), row);
    };
    // Row 1, the base row: the base unit, the box prices at four decimals, ratio 1 and flag "0".
    common(1);
    SG->SetValue(QStringLiteral("unit"), BtnBaseunit->QelValue().trimmed(), 1);
    SG->SetValue(QStringLiteral("unitname"), baseName, 1);
    SG->SetValue(QStringLiteral("uprice"), uprice, 1);
    SG->SetValue(QStringLiteral("cprice"), cprice, 1);
    SG->SetValue(QStringLiteral("packingratio"), QStringLiteral("1"), 1);
    SG->SetValue(QStringLiteral("flag"), QStringLiteral("0"), 1);
    SG->SetValue(QStringLiteral("type"), kBaseType, 1);
    // Row 2, the packing row: the packing unit, prices from setPackingPrices, the ratio as typed
    // and flag "1".
    common(2);
    SG->SetValue(QStringLiteral("unit"), BtnPackingunit->QelValue().trimmed(), 2);
    SG->SetValue(QStringLiteral("unitname"), lookupText(BtnPackingunit), 2);
    setPackingPrices(2, ratio);
    SG->SetValue(QStringLiteral("packingratio"), ratioText, 2);
    SG->SetValue(QStringLiteral("flag"), QStringLiteral("1"), 2);
    SG->SetValue(QStringLiteral("type"), kPackType, 2);
}

// Prices a row with commodity::PackingPrice of the box price and of the cost with the ratio. If
// either yields no value, both cells are blanked, kPriceOutOfRange is hinted, and the false result
// tells UnitRowEdited to refuse the ratio.
bool TfDrugDict::setPackingPrices(int row, Currency ratio)
{
    const std::optional<Currency> uprice =
        commodity::PackingPrice(drugMoney(drug::Price4(edtUprice->text())), ratio);
    const std::optional<Currency> cprice =
        commodity::PackingPrice(drugMoney(drug::Price4(edtcprice->text())), ratio);
    if (!uprice || !cprice) {
        SG->SetValue(QStringLiteral("uprice"), QString(), row);
        SG->SetValue(QStringLiteral("cprice"), QString(), row);
        ShowHintMessage(kPriceOutOfRange, true, 1500);
        return false;
    }
    SG->SetValue(QStringLiteral("uprice"), uprice->toFixed(4), row);
    SG->SetValue(QStringLiteral("cprice"), cprice->toFixed(4), row);
    return true;
}

// Makes row the only default: every data row's state becomes "0" except that row's, which becomes
// "1". A row outside the data rows changes nothing.
void TfDrugDict::SetDefaultRow(int row)
{
    if (row < SG->FixedRows() || row >= SG->GetUseRowCount())
        return;
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r)
        SG->SetValue(QStringLiteral("state"), r == row ? QStringLiteral("1") : QStringLiteral("0"),
                     r);
}

// Before saving, when no row is default, the base row 1 becomes the default; with no data rows,
// nothing is set.
void TfDrugDict::setDefState()
{
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r)
        if (SG->GetValue(QStringLiteral("state"), QString(), r).trimmed() == QLatin1String("1"))
            return;
    if (UnitRowCount() > 0)
        SG->SetValue(QStringLiteral("state"), QStringLiteral("1"), 1);
}

// Each row with a unit is compared with each other unit row from 3 onward. The same unit or the
// same ratio refuses the save on the price page; ratios are compared as money, so "10" and
// "10.0000" match, and two empty ratios both read 0. Rows 1 and 2 are never compared with each
// other, because a ratio of 1 requires the base and packing units to be equal.
bool TfDrugDict::CheckUnit()
{
    for (int i = SG->FixedRows(); i < SG->GetUseRowCount(); ++i) {
        const QString unit = SG->GetValue(QStringLiteral("unit"), QString(), i).trimmed();
        if (unit.isEmpty())
            continue;
        const Currency ratio = drugMoney(SG->GetValue(QStringLiteral("packingratio"), QString(), i));
        for (int j = 3; j < SG->GetUseRowCount(); ++j) {
            if (j == i || SG->GetValue(QStringLiteral("unit"), QString(), j).trimmed().isEmpty())
                continue;
            if (SG->GetValue(QStringLiteral("unit"), QString(), j).trimmed() == unit ||
                drugMoney(SG->GetValue(QStringLiteral("packingratio"), QString(), j)) == ratio) {
                PC->setCurrentWidget(ts2);
                ShowHintMessage(QStringLiteral("【药品价格】中单位 包装数不能一致"), true, 1500);
                return false;
            }
        }
    }
    return true;
}

// Counts the stored price rows of a drug, or returns -1 when the id is not a number or the query
// fails. The id goes into the SQL as the parsed number, so only digits reach it.
int TfDrugDict::CountPackNum(const QString &id)
{
    bool ok = false;
    const qint64 v = id.trimmed().toLongLong(&ok);
    if (!ok)
        return -1;
    TDM *dm = GetDM();
    if (!dm || !OpenSQL(QStringLiteral("select count(unit) num from V_Bas_Drug_Price where "
                                       "drugid=") +
                            QString::number(v),
                        dm->qry1))
        return -1;
    return dm->getFieldByName(QStringLiteral("num")).trimmed().toInt();
}

// The new row has no flag, so PrepareUnitMenu treats it as a further unit that may be deleted.
void TfDrugDict::AddUnitRow()
{
    SG->InsertRow(-2);
    SG->setQelEdit(true);
}

// Sets m_delFlag and the menu item. Delete is offered only for rows past 2 inside the used rows
// whose flag is neither "0" nor "1", so the base and packing rows stay.
void TfDrugDict::PrepareUnitMenu(int row)
{
    const QString flag = SG->GetValue(QStringLiteral("flag"), QString(), row).trimmed();
    m_delFlag = row > 2 && row < SG->GetUseRowCount() && flag != QLatin1String("0") &&
                flag != QLatin1String("1");
    miDelRow->setVisible(m_delFlag);
}

// Tests PrepareUnitMenu's rule again on the current row, so the base and packing rows cannot be
// deleted however the action is triggered.
void TfDrugDict::DeleteUnitRow()
{
    const int row = SG->Row();
    const QString flag = SG->GetValue(QStringLiteral("flag"), QString(), row).trimmed();
    if (row <= 2 || row >= SG->GetUseRowCount() || flag == QLatin1String("0") ||
        flag == QLatin1String("1"))
        return;
    SG->DeleteRow(row);
}

// Keeps a row consistent after a cell edit and copies base and packing row edits back to the
// boxes; it is ignored while filling and on the header.
void TfDrugDict::UnitRowEdited(int col, int row)
{
    if (m_filling || row < SG->FixedRows())
        return;
    const QString field = SG->GetFieldName(col);
    // Each edited row gets count 1, "=" and the base unit's name, as rows 1 and 2 do in
    // setSgValues.
    SG->SetValue(QStringLiteral("num"), QStringLiteral("1"), row);
    SG->SetValue(QStringLiteral("Equal"), QStringLiteral("="), row);
    SG->SetValue(QStringLiteral("jbunit"), lookupText(BtnBaseunit), row);
    if (field == QLatin1String("unitname")) {
        // The drop-down row chosen carries its code; a name typed alone has none.
        TkivButtonedEdit *e = SG->ButtonedEdit();
        const QString chosen = e ? e->getFieldByName(QStringLiteral("unit"), QString()).trimmed()
                                 : QString();
        if (!chosen.isEmpty())
            SG->SetValue(QStringLiteral("unit"), chosen, row);
    }
    const QString unit = SG->GetValue(QStringLiteral("unit"), QString(), row).trimmed();
    const QString unitName = SG->GetValue(QStringLiteral("unitname"), QString(), row).trimmed();
    const QString ratioText = SG->GetValue(QStringLiteral("packingratio"), QString(), row).trimmed();
    // With exactly two data rows, row 2's unit and ratio edits go back to the packing lookup and
    // the ratio box. With any other count, a ratio edit on any row reprices that row through
    // setPackingPrices.
    if (UnitRowCount() == 2) {
        if (field == QLatin1String("unitname") && row == 2)
            BtnPackingunit->InitValue(unit, unitName);
        if (field == QLatin1String("packingratio") && row == 2)
            edtPackingratio->setText(ratioText);
    } else if (field == QLatin1String("packingratio") &&
               !setPackingPrices(row, drugMoney(ratioText))) {
        // A ratio whose prices the money type cannot hold is refused; the row keeps no price,
        // so it is not saved until a ratio that fits is typed.
        SG->HideEditor();
        SG->SetValue(QStringLiteral("packingratio"), QString(), row);
        SG->SetError(true, kPriceOutOfRange, col, row);
        return;
    }
    // Ticking state makes this row the single default.
    if (field == QLatin1String("state"))
        SetDefaultRow(row);
    // Flags "0" and "1" mark the base and packing rows, whose unit, price or ratio edits are
    // copied into the boxes above. Setting edtUprice or edtPackingratio fires their textChanged
    // handlers, which rerun setSgValues and rewrite rows 1 and 2 from the boxes.
    const QString flag = SG->GetValue(QStringLiteral("flag"), QString(), row).trimmed();
    if (flag == QLatin1String("0") && field == QLatin1String("unitname")) {
        BtnBaseunit->InitValue(unit, unitName);
    } else if (flag == QLatin1String("0") && field == QLatin1String("uprice")) {
        edtUprice->setText(
            drugTwoDecimals(drugMoney(SG->GetValue(QStringLiteral("uprice"), QString(), row))));
    } else if (flag == QLatin1String("1") && field == QLatin1String("unitname")) {
        BtnPackingunit->InitValue(unit, unitName);
    } else if (flag == QLatin1String("1") && field == QLatin1String("packingratio")) {
        edtPackingratio->setText(ratioText);
    }
    // Finally, both of the row's prices are rewritten at four decimals, so a blank or unreadable
    // price becomes "0.0000".
    for (const char *price : {"uprice", "cprice"})
        SG->SetValue(QLatin1String(price),
                     drug::Price4(SG->GetValue(QLatin1String(price), QString(), row)), row);
}

// ---- filling ----

QString TfDrugDict::lookupText(TkivButtonedEdit *e) const
{
    // The lookup's shown text, not its stored code; CheckFMErr treats a lookup with a code but no
    // text as empty.
    return e->text().trimmed();
}

// New codes come from the code template; CheckFMErr also hands this to CheckCode.
QString TfDrugDict::genCode()
{
    return CodeFromTemplate();
}

// Sets every lookup's query and loads the grid layouts under m_filling, so any nameOrKindChanged
// or setSgValues these calls set off returns at once.
void TfDrugDict::initControl()
{
    m_filling = true;
    for (TkivButtonedEdit *e : {BtnDrugclass, BtnCommoditiesclass, BtnFeeclass, BtnFrequency}) {
        e->QelHideColCount = 1;
        e->QelShowTitle = false;
    }
    // Only leaf drug classes may be chosen.
    BtnDrugclass->QelInputPara()->s_SQL = drug::LeafDrugClassSql() + kDrugSearch;
    // Kinds below the drug top class; the path compared as a prefix (no wildcard in it).
    BtnCommoditiesclass->QelInputPara()->s_SQL =
        QStringLiteral("select distinct id,name from T_Bas_Commodities_Class where state=0  and "
                       " substring(searchpath,1,4) = '0_1_' and parentid <> 0") +
        kDrugSearch;
    // Fee classes in use whose sotype is 1 or 2.
    BtnFeeclass->QelInputPara()->s_SQL =
        QStringLiteral("select id,name from dbo.T_Bas_Fee_Class where sotype in (1,2) and state "
                       "=0 ") +
        kDrugSearch;
    for (TkivButtonedEdit *e : {BtnDrugclass, BtnCommoditiesclass, BtnFeeclass})
        e->SetDefaultValue();
    // Stored: class and code joined by "_"; shown: the name.
    BtnWay->QelHideColCount = 3;
    BtnWay->QelShowTitle = false;
    BtnWay->QelInputPara()->setQelShowIndex(3);
    // Class 66 with code 3 gives "66_3". wayChosen, setFrequencySql and act_SaveExecute all read
    // the part before "_": per the query's own case, class 65 is a Chinese usage and any other
    // class a Western one.
    BtnWay->QelInputPara()->s_SQL =
        QStringLiteral(" select convert(varchar(10),classid)+'_'+convert(varchar(10),code) code,  "
                       "code codeID,classid,name,case when classid=65 then '中药用法' else "
                       "'西药用法' end wadName  from t_bas_code_detail where classid in(65,66) ") +
        kDrugSearch;
    // The footnote stays empty and read-only until wayChosen or initModify sees a usage that is
    // not "66_".
    InitCodeLookupEdit(btnFootnote, QStringLiteral("67"), true);
    btnFootnote->InitValue(QString(), QString());
    btnFootnote->setReadOnly(true);
    InitCodeLookupEdit(BtnType, QStringLiteral("9"), true);
    InitCodeLookupEdit(BtnForm, QStringLiteral("8"), true);
    LoadComboCodeDetail(cmbSoCode, QStringLiteral("123"));
    // Units of drugs (type 0) and of everything (4).
    for (TkivButtonedEdit *e : {BtnPackingunit, BtnBaseunit, btnDosageunit}) {
        // Tag 7 names the same code class the query reads.
        e->QelInputPara()->setQelTag(QStringLiteral("7"));
        e->QelHideColCount = 1;
        e->QelShowTitle = false;
        e->QelInputPara()->s_SQL =
            QStringLiteral("select code,name from t_bas_code_detail where state = 0 and classid "
                           "= 7 and value in('0','4')") +
            kDrugSearch + QStringLiteral(" order by len(name),name");
    }
    // Each grade lookup is bound to its code name. initModify and the save's columns use the same
    // six names, so a new grade must be added in all three places.
    const std::pair<TkivButtonedEdit *, const char *> grades[] = {
        {btnmzdj, "mzdj"},   {btngzypdj, "gzypdj"}, {btnsjdj, "sjdj"},
        {btnkssdj, "kssdj"}, {btnkjypcf, "kjypcf"}, {btnkjypjl, "kjypjl"}};
    for (const auto &[e, code] : grades)
        InitHisCodeLookupEdit(e, QLatin1String(code), true);
    // Each grid's layout is opened from the data dictionary only once; a later initControl keeps
    // it.
    for (TkivInputGrid *g : {SG, SG2, SG3})
        if (!g->IsDictLoaded())
            g->OpenDict(GetDataDictSQL(g->QelAppEnvName(), true));
    PC->setCurrentIndex(0);
    // The warehouse rows are listed on every init, and initModify may replace them.
    fillFloors();
    m_filling = false;
}

void TfDrugDict::fillFloors()
{
    SG3->OpenData(QStringLiteral("select id,name from T_Bas_Drug_Warehouse where itemtype=0 "));
}

// Prepares a blank drug. Ratio, stock floor, dosage and coefficient keep any value left from a
// previous add and otherwise fall back to 1, 0, 1 and 1, so a run of adds after ContinueAfterSave
// keeps them.
void TfDrugDict::initAdd()
{
    BeginAdd();
    m_filling = true;
    m_bCopy = false;
    m_bInUse = false;
    m_sPackingratio.clear();
    m_sUprice.clear();
    PC->setCurrentIndex(0);
    edtCode->setText(genCode());
    // A new drug has nothing to copy from.
    btnCopy->hide();
    for (TkivLabeledEdit *e : {edtName, edtSpeccode, edtUprice, edtcprice, edtScode, edtPinYin,
                               edtWB})
        e->clear();
    for (TkivButtonedEdit *e : {BtnPackingunit, BtnBaseunit})
        e->InitValue(QString(), QString());
    if (edtPackingratio->text().trimmed().isEmpty())
        edtPackingratio->setText(QStringLiteral("1"));
    if (edtstockminnum->text().trimmed().isEmpty())
        edtstockminnum->setText(QStringLiteral("0"));
    if (edtDosage->text().trimmed().isEmpty())
        edtDosage->setText(QStringLiteral("1"));
    if (edtjlxs->text().trimmed().isEmpty())
        edtjlxs->setText(QStringLiteral("1"));
    setUnitsLocked(false);
    edtUprice->setEnabled(true);
    SG->ClearGrid(SG->FixedRows() + 3);
    SG->setQelEdit(true);
    SG2->ClearGrid(SG2->FixedRows() + 2);
    SG2->setQelEdit(true);
    // Only now, with the form blank, are the base and packing rows written.
    m_filling = false;
    setSgValues();
    // The blank name is remembered, so any name typed on an add makes act_SaveExecute check for a
    // duplicate name and spec.
    m_sShownName = edtName->text();
}

// Locking disables the ratio and both unit lookups and hides their "+" buttons; unlocking undoes
// all of it.
void TfDrugDict::setUnitsLocked(bool locked)
{
    for (QWidget *e : {static_cast<QWidget *>(edtPackingratio),
                       static_cast<QWidget *>(BtnPackingunit), static_cast<QWidget *>(BtnBaseunit)})
        e->setEnabled(!locked);
    BtnPackingunitAdd->setVisible(!locked);
    BtnBaseunitadd->setVisible(!locked);
}

// Loads the record by sId through OpenModifyRow and fills every page with m_filling set. It
// returns false, with m_filling cleared, when the record or its price rows cannot be loaded.
bool TfDrugDict::initModify(const QString &sId)
{
    if (!OpenModifyRow(sId, QStringLiteral("fBasCommoditiesDictView")))
        return false;
    m_filling = true;
    m_bCopy = false;
    PC->setCurrentIndex(0);
    btnCopy->setText(QStringLiteral("复制"));
    btnCopy->setToolTip(QStringLiteral("复制(T)"));
    btnCopy->show();
    TDM *dm = GetDM();
    TADOQuery *row = dm->qry1;
    // The record's fields, read before any other query reuses the data module's query.
    QMap<QString, QString> f;
    for (int i = 0; i < row->FieldCount(); ++i)
        f.insert(row->Fields(i)->FieldName().toLower(), row->Fields(i)->AsString());
    // Field names are compared in lower case, so v("EBL") finds the column whatever its case.
    const auto v = [&f](const char *name) { return f.value(QString::fromLatin1(name).toLower()); };
    // An empty stored value clears the lookup instead of setting an empty code.
    const auto setLookup = [](TkivButtonedEdit *e, const QString &value, const QString &text) {
        if (value.trimmed().isEmpty())
            e->InitValue(QString(), QString());
        else
            SetLookupValue(e, value.trimmed(), text);
    };
    edtCode->setText(v("code").trimmed());
    edtName->setText(v("name"));
    setLookup(BtnCommoditiesclass, v("commoditiesclassid"), v("commoditiesclass"));
    setLookup(BtnDrugclass, v("drugclassid"), v("drugclassname"));
    setLookup(BtnType, v("typecode"), v("typename"));
    setLookup(BtnForm, v("formcode"), v("formname"));
    setLookup(BtnPackingunit, v("packingunitcode"), v("packingunit"));
    // The ratio is shown as a whole number: "10.0000" gives "10" and "0" gives "1", while "2.5"
    // gives 0, which CheckFMErr later refuses. m_sPackingratio keeps this value for the change
    // test and the log.
    m_sPackingratio = QString::number(drug::RatioNumber(drugShortDecimal(v("packingratio"))));
    edtPackingratio->setText(m_sPackingratio);
    setLookup(BtnBaseunit, v("baseunitcode"), v("baseunit"));
    // Compared with the box at save time to log a price change.
    m_sUprice = drug::Price4(v("uprice"));
    edtUprice->setText(m_sUprice);
    edtcprice->setText(drug::Price4(v("cprice")));
    setLookup(BtnFeeclass, v("feeclassid"), v("feeclassname"));
    edtSpeccode->setText(v("speccode"));
    edtBasecode->setText(v("basecode"));
    edtstockminnum->setText(v("stockminnum"));
    edtDosage->setText(drugShortDecimal(v("dosage")));
    edtjlxs->setText(drugShortDecimal(v("jlxs")));
    btnDosageunit->InitValue(v("dosageunitcode").trimmed(), v("dosageunit"));
    edtScode->setText(v("scode"));
    edtPinYin->setText(v("pinyin"));
    edtWB->setText(v("wb"));
    kivMemo->setText(v("memo"));
    edtProducearea->setText(v("producearea"));
    cmbSoCode->setQelValue(v("socode").trimmed());
    edtEBL->setText(v("EBL"));
    edtDQS->setText(v("DQS"));
    edtGMP->setText(v("GMP"));
    edtOther->setText(v("Other"));
    edtApprovalno->setText(v("Approvalno"));
    edtPermitmentno->setText(v("Permitmentno"));
    edtShelflifeno->setText(v("Shelflifeno"));
    const std::pair<TkivButtonedEdit *, const char *> grades[] = {
        {btnmzdj, "mzdj"},   {btngzypdj, "gzypdj"}, {btnsjdj, "sjdj"},
        {btnkssdj, "kssdj"}, {btnkjypcf, "kjypcf"}, {btnkjypjl, "kjypjl"}};
    for (const auto &[e, code] : grades)
        setLookup(e, v(code), QString());
    // A Western usage is stored in wayid and a Chinese one in usage. Each is rebuilt into the
    // lookup's "66_" or "65_" value, and only the Chinese one leaves the footnote editable.
    const QString wayid = v("wayid").trimmed();
    if (!wayid.isEmpty()) {
        BtnWay->SetValue(QStringLiteral("66_") + wayid, true);
        btnFootnote->setReadOnly(true);
    } else {
        const QString usage = v("usage").trimmed();
        if (usage.isEmpty())
            BtnWay->InitValue(QString(), QString());
        else
            BtnWay->SetValue(QStringLiteral("65_") + usage, true);
        btnFootnote->setReadOnly(false);
    }
    setLookup(btnFootnote, v("footnote"), QString());
    // The frequency query is set from the usage before the stored frequency is shown, so the two
    // agree.
    setFrequencySql();
    setLookup(BtnFrequency, v("frequencyid"), v("frequencyname"));
    chkTx->setChecked(v("tx").trimmed() == QLatin1String("1"));
    chkOtcflag->setChecked(v("Otcflag").trimmed() == QLatin1String("1"));
    chkzzyflag->setChecked(v("zzyflag").trimmed() == QLatin1String("1"));
    chkSkintestFlag->setChecked(v("SkintestFlag").trimmed() == QLatin1String("1"));

    // The unit rows, the floors and the trade names.
    TqelParam *session = GetQelParam();
    // The price rows come from the fBasDrugPrice resource SQL with the id as its parameter;
    // without them, the modify is abandoned.
    if (!session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("fBasDrugPrice"))) {
        m_filling = false;
        return false;
    }
    session->qelResSql()->AddParam(QStringLiteral("id"), m_sInitValues, qelStrQuoted);
    const QString priceSql = session->qelResSql()->getsql();
    if (priceSql.isEmpty() || !SG->OpenData(priceSql)) {
        m_filling = false;
        return false;
    }
    // The floors are optional: if this query cannot be built, the warehouse list from fillFloors
    // stays.
    if (session->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("fDrugDwhStknum"))) {
        session->qelResSql()->AddParam(QStringLiteral("goodsid"), m_sInitValues, qelStrQuoted);
        const QString floors = session->qelResSql()->getsql();
        if (!floors.isEmpty())
            SG3->OpenData(floors);
    }
    // One row per stored name, plus one blank row for typing.
    const QStringList names = commodity::DecodeNameList(v("tnamelist"));
    SG2->ClearGrid(SG2->FixedRows() + names.size() + 1);
    for (int i = 0; i < names.size(); ++i)
        SG2->SetValue(QStringLiteral("tnamelist"), names[i], SG2->FixedRows() + i);
    SG2->setQelEdit(true);

    // Cost prices only for users who may see them.
    const bool costs = session->m_cpPri;
    edtcprice->setVisible(costs);
    edtcprice2->setVisible(!costs);
    btnEqual->setVisible(costs);
    // The price box and the unit controls are reset before the locks below, so locks from a record
    // opened earlier in this dialog do not carry over.
    edtUprice->setEnabled(true);
    setUnitsLocked(false);

    // In use: the ratio, the units and the price may be locked.
    m_bInUse = false;
    // A drug counts as in use when the DrugExist query returns a num above 0; if the query cannot
    // run, the drug counts as not in use.
    if (session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("DrugExist"))) {
        session->qelResSql()->AddParam(QStringLiteral("id"), m_sInitValues, qelStrQuoted);
        const QString sql = session->qelResSql()->getsql();
        if (!sql.isEmpty() && OpenSQL(sql, dm->qry1))
            m_bInUse = dm->getFieldByName(QStringLiteral("num")).trimmed().toInt() > 0;
    }
    // Each lock also needs its own system parameter set to "1".
    if (m_bInUse &&
        session->getSysParam(qel::params::kSysFixedPacking, QStringLiteral("0")).trimmed() ==
            QLatin1String("1"))
        setUnitsLocked(true);
    if (m_bInUse &&
        session->getSysParam(qel::params::kSysFixedDrugPrice, QStringLiteral("0")).trimmed() ==
            QLatin1String("1")) {
        edtUprice->setEnabled(false);
        btnEqual->hide();
    }
    // Up to two unit rows: exactly the base and packing rows.
    const int units = CountPackNum(m_sInitValues);
    // A drug with 0 to 2 stored price rows gets exactly two data rows; for example, one stored row
    // gains an empty packing row, which the setSgValues inside nameOrKindChanged then fills. With
    // more rows, or when counting failed (-1), the loaded rows stay as they are.
    if (units >= 0 && units <= 2) {
        while (UnitRowCount() > 2)
            SG->DeleteRow(SG->GetUseRowCount() - 1);
        while (UnitRowCount() < 2)
            SG->InsertRow(-2);
    }
    // Prices in the grid hold four decimals.
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r)
        for (const char *price : {"uprice", "cprice", "mprice"})
            if (!SG->GetValue(QLatin1String(price), QString(), r).trimmed().isEmpty())
                SG->SetValue(QLatin1String(price),
                             drug::Price4(SG->GetValue(QLatin1String(price), QString(), r)), r);
    SG->setQelEdit(true);
    m_filling = false;
    // The stored initials stand until the name is changed.
    m_sShownName = edtName->text();
    // Refills the price header and rows 1 and 2 from the loaded boxes. The stored initials stay,
    // since the name still equals m_sShownName, unless the name has focus or m_iOpt is 1.
    nameOrKindChanged();
    // Kept as the record's original name and code once loading is done.
    m_sOldName = edtName->text();
    m_sOldCode = edtCode->text();
    return true;
}

// Runs after any change of code, name, spec or class. The initials are regenerated while the name
// has focus, while adding, or once the name differs from the one last shown, so a freshly opened
// modify keeps the stored ones.
void TfDrugDict::nameOrKindChanged()
{
    if (m_filling)
        return;
    // A modify shows the stored initials; typing a name gives new ones.
    if (edtName->hasFocus() || m_iOpt == 1 || edtName->text() != m_sShownName)
        qel::baseforms::FillInitials(edtName, edtPinYin, edtWB);
    edtPriceCode->setText(edtCode->text());
    edtPricecommoditiesclass->setText(lookupText(BtnCommoditiesclass));
    edtPriceName->setText(edtName->text());
    edtPriceSpeccode->setText(edtSpeccode->text());
    setSgValues();
}

// A usage starting with "66_" clears the footnote, locks it and hides its add; any other usage
// unlocks it and shows the add; an empty usage leaves the footnote as it is. The frequency is
// cleared in every case, since its list depends on the usage.
void TfDrugDict::wayChosen()
{
    const QString way = BtnWay->QelValue().trimmed();
    const bool western = way.startsWith(QLatin1String("66_"));
    if (western) {
        btnFootnote->InitValue(QString(), QString());
        btnFootnote->setReadOnly(true);
        btnFootnoteadd->hide();
    } else if (!way.isEmpty()) {
        btnFootnote->setReadOnly(false);
        btnFootnoteadd->show();
    }
    BtnFrequency->InitValue(QString(), QString());
    setFrequencySql();
}

// Frequency type 1 for a "66_" usage and 0 for any other; with no usage the query is emptied, as
// the drop-down hint handler also does.
void TfDrugDict::setFrequencySql()
{
    const QString way = BtnWay->QelValue().trimmed();
    if (way.isEmpty()) {
        BtnFrequency->QelInputPara()->s_SQL.clear();
        return;
    }
    BtnFrequency->QelInputPara()->s_SQL =
        QStringLiteral("select id,name from dbo.T_Bas_Frequency where state=0 and type = ") +
        (way.startsWith(QLatin1String("66_")) ? QStringLiteral("1") : QStringLiteral("0")) +
        kDrugSearch;
}

// Opens a code dialog for the given code class. If the class cannot be set up, nothing is shown,
// and only a saved code is picked into target.
void TfDrugDict::quickAddCode(TkivButtonedEdit *target, const QString &classId,
                              const QString &caption)
{
    TfCode dialog;
    if (!dialog.setClassName(classId, caption))
        return;
    qel::baseforms::ShowModalDialog(&dialog);
    if (!dialog.m_isOK)
        return;
    // A code list cached before the add may lack the new code: its name comes along.
    target->SetDefaultValue();
    SetLookupValue(target, dialog.m_sOnlyid, dialog.SavedName());
}

// The new unit's type is preset to "0" before showing. Once the unit is picked into target, rows 1
// and 2 are refilled with its name.
void TfDrugDict::quickAddUnit(TkivButtonedEdit *target)
{
    TfUnitsManager units;
    if (!units.initFm(1, QString(), rights::kUnitQuickAdd))
        return;
    units.cbbType->setQelValue(QStringLiteral("0"));
    qel::baseforms::ShowModalDialog(&units);
    if (units.m_isOK && qel::master::SelectAdded(target, units.m_sOnlyid))
        setSgValues();
}

// Builds a registered window by name and owns it in form, which frees it on return; a window that
// is not a TfInputBase gives "该窗口不可用". value goes to initFm, and preset runs after it, so preset's
// settings stand over what initialisation put there.
void TfDrugDict::quickAddRegistered(TkivButtonedEdit *target, const QString &className,
                                    qint64 privilege, const QString &value,
                                    const std::function<void(TfInputBase *)> &preset)
{
    std::unique_ptr<TQelForm> form(qel::module::MakeWindow(className));
    auto *dialog = dynamic_cast<TfInputBase *>(form.get());
    if (!dialog) {
        ShowHintMessage(QStringLiteral("该窗口不可用"), true, 1500);
        return;
    }
    if (!dialog->initFm(1, value, int(privilege)))
        return;
    if (preset)
        preset(dialog);
    qel::baseforms::ShowModalDialog(dialog);
    if (dialog->m_isOK)
        qel::master::SelectAdded(target, dialog->m_sOnlyid);
}

// ---- copy, checks and save ----

void TfDrugDict::btnCopyClick()
{
    // First click: the shown drug becomes the start of a new one. m_iOpt 1 makes the save add, a
    // new code is proposed, the units are unlocked and every other field is kept. m_sInitValues
    // still names the source, but act_SaveExecute sends no id when adding.
    if (!m_bCopy) {
        m_bCopy = true;
        m_iOpt = 1;
        btnCopy->setText(QStringLiteral("取消"));
        btnCopy->setToolTip(QStringLiteral("取消"));
        SetCaptionMark(QStringLiteral("【增加】"));
        chkSeries->setChecked(false);
        chkSeries->setEnabled(false);
        SetPrivilege();
        edtCode->setText(ProposeCode());
        setUnitsLocked(false);
        return;
    }
    // Second click: back to modify, reloading the source record through initModify, so edits made
    // in copy mode are discarded.
    m_bCopy = false;
    m_iOpt = 2;
    btnCopy->setText(QStringLiteral("复制"));
    btnCopy->setToolTip(QStringLiteral("复制(T)"));
    SetCaptionMark(QStringLiteral("【修改】"));
    chkSeries->setChecked(true);
    chkSeries->setEnabled(true);
    SetPrivilege();
    initModify(m_sInitValues);
}

// Returns true when there are errors, the reverse of a success flag. Field errors are gathered in
// errors, and the unit rows other than the base row get grid errors.
bool TfDrugDict::CheckFMErr()
{
    qel::baseforms::TEditErrors errors(
        this, {edtCode, BtnCommoditiesclass, BtnType, BtnForm, BtnDrugclass, edtName, BtnFeeclass,
               BtnBaseunit, BtnPackingunit, edtPackingratio, edtUprice});
    const QString code = edtCode->text().trimmed();
    // A lookup counts as empty when either its code or its shown text is empty.
    const auto empty = [this](TkivButtonedEdit *e) {
        return e->QelValue().trimmed().isEmpty() || lookupText(e).isEmpty();
    };
    if (code.size() > kCodeMaxLength)
        errors.Add(edtCode, QStringLiteral("编号超出范围"));
    if (code.isEmpty())
        errors.Add(edtCode, QStringLiteral("编号不可为空"));
    if (empty(BtnCommoditiesclass))
        errors.Add(BtnCommoditiesclass, QStringLiteral("药品种类不可为空"));
    if (empty(BtnType))
        errors.Add(BtnType, QStringLiteral("类型不可为空"));
    if (empty(BtnForm))
        errors.Add(BtnForm, QStringLiteral("剂型不可为空"));
    if (empty(BtnDrugclass))
        errors.Add(BtnDrugclass, QStringLiteral("药品分类不可为空"));
    if (edtName->text().trimmed().isEmpty())
        errors.Add(edtName, QStringLiteral("名称不可为空"));
    if (empty(BtnFeeclass))
        errors.Add(BtnFeeclass, QStringLiteral("费用分类不可为空"));
    if (empty(BtnBaseunit))
        errors.Add(BtnBaseunit, QStringLiteral("基本单位不可为空"));
    if (empty(BtnPackingunit))
        errors.Add(BtnPackingunit, QStringLiteral("包装单位不可为空"));
    // kRatioDigits limits the ratio's length, and RatioNumber's 0 for "1.5" or "x" gives the
    // below-1 message.
    const QString ratio = edtPackingratio->text().trimmed();
    if (ratio.isEmpty())
        errors.Add(edtPackingratio, QStringLiteral("包装数不可为空"));
    if (ratio.size() > kRatioDigits)
        errors.Add(edtPackingratio, QStringLiteral("包装数超出范围"));
    if (drug::RatioNumber(ratio) <= 0)
        errors.Add(edtPackingratio, QStringLiteral("包装数不能小于1"));
    if (edtUprice->text().trimmed().isEmpty())
        errors.Add(edtUprice, QStringLiteral("单价不可为空"));
    else if (!commodity::PriceAboveZero(edtUprice->text()))
        errors.Add(edtUprice, QStringLiteral("单价必须大于0"));
    bool stop = false;
    // On a modify, a changed ratio is refused while the fRecipeStayDispense query returns rows for
    // this drug. If that query cannot be built or run, stop skips the unit pair and code checks
    // below, while the errors found so far still count.
    if (m_iOpt == 2 && ratio != m_sPackingratio) {
        TqelParam *session = GetQelParam();
        TDM *dm = GetDM();
        QString sql;
        if (session->setSqlAppCode(QStringLiteral("sql"), QStringLiteral("fRecipeStayDispense"))) {
            session->qelResSql()->AddParam(QStringLiteral("itemid"), m_sInitValues, qelStrQuoted);
            sql = session->qelResSql()->getsql();
        }
        if (sql.isEmpty() || !dm || !OpenSQL(sql, dm->qry1))
            stop = true;
        else if (!dm->qry1->IsEmpty())
            errors.Add(edtPackingratio, QStringLiteral("包装数有修改，药品正在使用中，无法修改！"));
    }
    if (!stop) {
        const QString pack = BtnPackingunit->QelValue().trimmed();
        const QString base = BtnBaseunit->QelValue().trimmed();
        // Packing and base units must agree exactly when the ratio is "1": box and tablet with
        // ratio "1" fail, and so does one unit with ratio "10".
        if (!pack.isEmpty() && pack == base && ratio != QLatin1String("1"))
            errors.Add(edtPackingratio, QStringLiteral("包装单位与基本单位相同时,包装数必须为1"));
        if (pack != base && ratio == QLatin1String("1"))
            errors.Add(edtPackingratio, QStringLiteral("包装数为1时,包装单位与基本单位必须相同"));
        // setSgValues writes the base unit's name into row 2's jbunit, so an empty cell means rows
        // 1 and 2 were never built or the base lookup shows no text.
        if (UnitRowCount() < 2 ||
            SG->GetValue(QStringLiteral("jbunit"), QString(), 2).trimmed().isEmpty())
            errors.Add(BtnBaseunit, QStringLiteral("基本单位选择错误，请重新选择！"));
        // genCode is handed to CheckCode as its source of a new code.
        CheckCode(edtCode, errors, [this] { return genCode(); });
    }
    // Every further unit row that is saved sells at a price above 0 too; the base row's price
    // is the unit price box's, checked there.
    SG->ClearError();
    // Rows without a unit or price are not saved, so they are skipped, and flag "0" marks the base
    // row. The first bad row is remembered for focusing.
    const int priceCol = SG->GetFieldCol(QStringLiteral("uprice"));
    int firstBadRow = -1;
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r) {
        const auto cell = [this, r](const char *f) {
            return SG->GetValue(QLatin1String(f), QString(), r).trimmed();
        };
        if (cell("unit").isEmpty() || cell("uprice").isEmpty() || cell("flag") == u"0" ||
            commodity::PriceAboveZero(cell("uprice")))
            continue;
        SG->SetError(true, QStringLiteral("单价必须大于0"), priceCol, r);
        if (firstBadRow < 0)
            firstBadRow = r;
    }
    // Field errors take precedence: they bring back the first page. Only grid errors alone open
    // the price page with the first bad price cell focused.
    const bool any = errors.Finish();
    if (any) {
        PC->setCurrentIndex(0);
    } else if (firstBadRow >= 0) {
        PC->setCurrentWidget(ts2);
        SG->setFocus();
        SG->SetCellFocus(priceCol, firstBadRow);
    }
    return any || firstBadRow >= 0;
}

// Saves in order: a lock against a repeated press, the default row, unit uniqueness, field checks,
// the duplicate question, the dosage fix, building the record, its statements and logs, one
// transaction, then reading back the id. Each step that fails before TransSQL returns false with
// nothing written.
bool TfDrugDict::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    PC->setCurrentIndex(0);
    // setDefState runs first, so a default row exists before the checks and the save read the
    // grid.
    setDefState();
    if (!CheckUnit())
        return false;
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    const QString name = edtName->text().trimmed();
    const QString spec = edtSpeccode->text().trimmed();
    // A count below 0 means the query failed, which ends the save.
    const qint64 sameName = CountOf(
        this, QStringLiteral("select count(*) count from T_Bas_Commodities_Dict where name = ") +
                  SqlQuoted(name) + QStringLiteral(" and speccode = ") + SqlQuoted(spec));
    if (sameName < 0)
        return false;
    TAppPara *para = GetAppPara();
    if (!para)
        return false;
    // The question comes only when the name differs from m_sShownName: re-saving a modify with its
    // name untouched never asks, while on an add every non-blank name differs from the blank one.
    if (sameName > 0 && edtName->text() != m_sShownName &&
        para->qelMessageBox(QStringLiteral("名称【") + name + QStringLiteral("】规格【") + spec +
                                QStringLiteral("】已存在是否继续保存"),
                            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    const QString base = BtnBaseunit->QelValue().trimmed();
    // When the dosage unit equals the base unit, a dosage other than "1" is set to 1 with a hint,
    // and the save goes on.
    if (btnDosageunit->QelValue().trimmed() == base &&
        edtDosage->text().trimmed() != QLatin1String("1")) {
        edtDosage->setText(QStringLiteral("1"));
        ShowHintMessage(QStringLiteral("基本单位与剂量单位一样，剂量强制变为1"), false, 1500);
    }

    // Any m_iOpt other than 2 adds, including copy mode's 1, and an add sends no id.
    const bool adding = m_iOpt != 2;
    commodity::TCommodity c;
    c.itemType = commodity::TItemType::Drug;
    c.id = adding ? QString() : m_sInitValues;
    // The name goes on untrimmed as typedName; every value in columns is trimmed or normalised.
    c.typedName = edtName->text();
    c.producearea = edtProducearea->text().trimmed();
    const auto text = [](const QLineEdit *e) { return e->text().trimmed(); };
    c.columns = {{QStringLiteral("code"), text(edtCode)},
                 {QStringLiteral("commoditiesclassid"), BtnCommoditiesclass->QelValue().trimmed()},
                 {QStringLiteral("formcode"), BtnForm->QelValue().trimmed()},
                 {QStringLiteral("typecode"), BtnType->QelValue().trimmed()},
                 {QStringLiteral("drugclassid"), BtnDrugclass->QelValue().trimmed()},
                 {QStringLiteral("feeclassid"), BtnFeeclass->QelValue().trimmed()},
                 {QStringLiteral("packingratio"), text(edtPackingratio)},
                 {QStringLiteral("baseunitcode"), base},
                 {QStringLiteral("packingunitcode"), BtnPackingunit->QelValue().trimmed()},
                 {QStringLiteral("dosageunitcode"), btnDosageunit->QelValue().trimmed()},
                 {QStringLiteral("dosage"), drugShortDecimal(edtDosage->text())},
                 {QStringLiteral("jlxs"), drugShortDecimal(edtjlxs->text())},
                 {QStringLiteral("speccode"), spec},
                 {QStringLiteral("stockminnum"), text(edtstockminnum)},
                 {QStringLiteral("shelflifeno"), text(edtShelflifeno)},
                 {QStringLiteral("EBL"), text(edtEBL)},
                 {QStringLiteral("DQS"), text(edtDQS)},
                 {QStringLiteral("GMP"), text(edtGMP)},
                 {QStringLiteral("Other"), text(edtOther)},
                 {QStringLiteral("socode"), cmbSoCode->QelValue().trimmed()},
                 {QStringLiteral("otcflag"), chkOtcflag->isChecked() ? QStringLiteral("1")
                                                                     : QStringLiteral("0")},
                 {QStringLiteral("zzyflag"), chkzzyflag->isChecked() ? QStringLiteral("1")
                                                                     : QStringLiteral("0")},
                 {QStringLiteral("tx"), chkTx->isChecked() ? QStringLiteral("1")
                                                           : QStringLiteral("0")},
                 {QStringLiteral("basecode"), text(edtBasecode)},
                 {QStringLiteral("scode"), text(edtScode)},
                 {QStringLiteral("pinyin"), text(edtPinYin)},
                 {QStringLiteral("wb"), text(edtWB)},
                 {QStringLiteral("memo"), kivMemo->Text().trimmed()},
                 {QStringLiteral("mzdj"), btnmzdj->QelValue().trimmed()},
                 {QStringLiteral("gzypdj"), btngzypdj->QelValue().trimmed()},
                 {QStringLiteral("sjdj"), btnsjdj->QelValue().trimmed()},
                 {QStringLiteral("kssdj"), btnkssdj->QelValue().trimmed()},
                 {QStringLiteral("kjypcf"), btnkjypcf->QelValue().trimmed()},
                 {QStringLiteral("kjypjl"), btnkjypjl->QelValue().trimmed()}};
    // Every used trade-name row is passed on, blank ones included.
    for (int r = SG2->FixedRows(); r < SG2->GetUseRowCount(); ++r)
        c.tradeNames << SG2->GetValue(QStringLiteral("tnamelist"), QString(), r);
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r) {
        const auto cell = [this, r](const char *f) {
            return SG->GetValue(QLatin1String(f), QString(), r).trimmed();
        };
        // Price rows without a unit or price are dropped; blank cells default to mprice "0", ratio
        // 1 and flag pfFurther.
        if (cell("unit").isEmpty() || cell("uprice").isEmpty())
            continue;
        commodity::TPriceRow p;
        p.unit = cell("unit");
        p.uprice = drugMoney(cell("uprice"));
        p.cprice = drugMoney(cell("cprice"));
        p.mprice = cell("mprice").isEmpty() ? QStringLiteral("0") : cell("mprice");
        p.packingratio = cell("packingratio").isEmpty() ? Currency::fromInt(1)
                                                         : drugMoney(cell("packingratio"));
        p.isDefault = cell("state") == QLatin1String("1");
        p.flag = cell("flag").isEmpty() ? commodity::pfFurther : cell("flag").toInt();
        p.approvalno = cell("approvalno");
        p.permitmentno = cell("permitmentno");
        p.memo = cell("memo");
        c.prices << p;
    }
    for (int r = SG3->FixedRows(); r < SG3->GetUseRowCount(); ++r) {
        commodity::TStockFloor f;
        f.warehouseId = SG3->GetValue(QStringLiteral("id"), QString(), r).trimmed();
        f.stockminnum = SG3->GetValue(QStringLiteral("Stockminnum"), QString(), r).trimmed();
        f.stockconstant = SG3->GetValue(QStringLiteral("StockConstant"), QString(), r).trimmed();
        // Floors are kept only for rows with a warehouse id.
        if (!f.warehouseId.isEmpty())
            c.floors << f;
    }
    commodity::TUsage usage;
    usage.skintest = chkSkintestFlag->isChecked();
    const QString way = BtnWay->QelValue().trimmed();
    // The code is the text after the first "_": "66_12" gives "12". A value without "_" is taken
    // whole, since indexOf gives -1 and mid(0) returns everything.
    const QString wayCode = way.mid(way.indexOf(QLatin1Char('_')) + 1);
    if (way.startsWith(QLatin1String("66_")))
        usage.wayid = wayCode;
    else if (!way.isEmpty())
        usage.usage = wayCode;
    usage.footnote = btnFootnote->QelValue().trimmed();
    usage.frequencyid = BtnFrequency->QelValue().trimmed();
    c.usage = usage;

    // key is drawn for every save and is used later to find the written row by insertid; newId is
    // drawn only when adding.
    commodity::TSaveKeys keys;
    keys.key = para->GetKeyID();
    if (adding)
        keys.newId = para->GetKeyID();
    TqelParam *session = GetQelParam();
    QString why;
    // An empty statement list means SaveStatements refused, and why is shown. The pinyin and wb
    // for names come from the session's getPinyin.
    const QStringList statements = commodity::SaveStatements(
        c, keys,
        [session](const QString &t, QString &wb) { return session->getPinyin(t, wb); }, &why);
    if (statements.isEmpty()) {
        ShowHintMessage(why, true, 1500);
        return false;
    }
    TStringList sqls;
    for (const QString &s : statements)
        sqls.Add(s);

    // The log lines join the transaction.
    const QString caption = windowTitle();
    // An add logs under key "0" and a modify under the drug's id. A ratio change and a price
    // change each add their own log line and a note to the success hint; the price note appears
    // only when the flow parameter is 1.
    const QString logKey = adding ? QStringLiteral("0") : m_sInitValues;
    QString notes;
    const QString ratio = edtPackingratio->text().trimmed();
    const QString price = drug::Price4(edtUprice->text());
    if (!adding && ratio != m_sPackingratio) {
        SetLogByDB(caption + QLatin1Char(':') + name + QStringLiteral(" 源包装数为【") +
                       m_sPackingratio + QStringLiteral("】 修改现包装数【") + ratio +
                       QStringLiteral("】"),
                   m_sInitValues, &sqls);
        notes += QStringLiteral("\r\n该药品包装数有修改会影响库存，请盘点库存！");
    }
    if (!adding && price != m_sUprice) {
        SetLogByDB(caption + QLatin1Char(':') + name + QStringLiteral(" 源单价为【") + m_sUprice +
                       QStringLiteral("】 修改现单价【") + price + QStringLiteral("】"),
                   m_sInitValues, &sqls);
        if (session->GetFlowParam(qel::params::kFlowRepriceOnChange, 0) == 1)
            notes += QStringLiteral("\r\n价格有变动 请及时维护接口价格");
    }
    SetLogByDB(caption + QLatin1Char(':') + name, logKey, &sqls);
    // All statements, the logs included, go through one TransSQL call; when it fails,
    // RecheckAfterFailedWrite runs and false is returned.
    if (!TransSQL(sqls)) {
        RecheckAfterFailedWrite();
        return false;
    }
    // Committed: the saved id by the save's own key.
    m_isOK = true;
    // m_isOK is already true, so the caller sees a save even if this id lookup fails. An add falls
    // back to newId when no row is found, and a modify always ends with its own id.
    TDM *dm = GetDM();
    if (dm && OpenSQL(QStringLiteral("select id from T_Bas_Commodities_Dict where insertid = ") +
                          SqlQuoted(QString::number(keys.key)),
                      dm->qry1))
        m_sOnlyid = dm->getFieldByName(QStringLiteral("id")).trimmed();
    if (m_sOnlyid.isEmpty() && adding)
        m_sOnlyid = QString::number(keys.newId);
    else if (!adding)
        m_sOnlyid = m_sInitValues;
    ShowHintMessage((adding ? QStringLiteral("增加成功") : QStringLiteral("修改成功")) + notes,
                    false, 1500);
    // After an add, m_sInitValues names the new drug. After a modify, the remembered ratio and
    // price move on, so the next save logs only later changes.
    if (adding) {
        m_sInitValues = m_sOnlyid;
    } else {
        m_sPackingratio = ratio;
        m_sUprice = price;
    }
    // With continuous adding chosen, the form is cleared for the next drug; otherwise it stays on
    // the saved one.
    if (ContinueAfterSave() && adding)
        initAdd();
    PC->setCurrentIndex(0);
    SetControlFocus(edtName);
    return true;
}

void TfDrugDict::showEvent(QShowEvent *e)
{
    // Only a show the program asked for reads the parameter, not a spontaneous one from the window
    // system. Worked: "1.3" is kept, while "0", "-1" and "x" become "1".
    if (!e->spontaneous()) {
        // Retail = cost × ratio; a ratio that is no number, 0 or below counts as the default
        // 1, so that a wrong setting never prices a drug at 0 or below.
        Currency ratio;
        const QString value =
            GetQelParam()
                ->getSysParam(qel::params::kSysRetailCostRatio, QStringLiteral("1"))
                .trimmed();
        m_sCpriceRatio = Currency::tryParse(value, ratio) && ratio > Currency()
                             ? value
                             : QStringLiteral("1");
    }
    TfDictDialog::showEvent(e);
}

bool TfDrugDict::eventFilter(QObject *watched, QEvent *e)
{
    // A double-click on a grid cell makes its row the default. The event is still passed on to the
    // base, so the grid's own handling of it also runs.
    if (SG && watched == SG->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        const QPoint at = static_cast<QMouseEvent *>(e)->position().toPoint();
        int col = 0, row = 0;
        if (SG->MouseToCell(at.x(), at.y(), col, row))
            SetDefaultRow(row);
    }
    return TfDictDialog::eventFilter(watched, e);
}
