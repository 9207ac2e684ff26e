/*
 * Builds the workstation parameter window from one static table of key descriptors, LocalKeys.
 * buildControls makes one control per key on that key's tab and group box, and registers it by
 * lower-case key. initFm fills the list controls from queries or fixed items and refreshes the
 * printer lists. It then sets every control from the session's settings file, using the key's
 * default where no value is stored. KeyValue reverses SetKeyValue, and act_SaveExecute writes
 * every key in table order, then saves the connector tab if that tab was ever opened.
 * buildControls must run before initFm, because every later step finds controls by key.
 */
#include "modules/master/settings/local_param.h"

#include "core/session/flow_params.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "framework/connector.h"
#include "modules/master/settings/connector_view.h"
#include "modules/master/settings/settings_foot.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qel::master
{

namespace
{

// initFm reads this section name and act_SaveExecute writes it, so both always touch the same
// section.
const char *const kLocalSection = "LocalParam";
// This is the dynamic property under which a Radio key's container widget keeps its QButtonGroup.
// localRadio reads it back from the widget alone.
const char *const kRadioButtons = "qelLocalRadio";
// fillList stores column 0 as each item's data, which is the value saved, and shows column 1 as
// the text.
const char *const kWarehouseSql =
    "select id,name from T_Bas_Drug_Warehouse where state = 0 and itemtype = 0 ";
// This list has the same two-column shape as the warehouse list: column 0 is the saved value and
// column 1 the shown text.
const char *const kRecipeTypeSql =
    "select code,name from t_bas_code_detail where classid=26 and state=0";
// The format lists are shared by every "默认格式：" key on tabs 1 and 2.
const char *const kFormatSql = "select code,name from t_bas_code_detail where classid=83";

// The six print pairs: "打印" key, its "预览" key. The second charging format's "打印" runs
// the first format's rule.
const char *const kPrintPairs[][2] = {
    {"MZRegPrint", "MZRegPrintPreview"},       {"MZChargePrint", "MZChargePrintPreview"},
    {"MZDispenPrint", "MZDispenPrintPreview"}, {"ZYAccountPrint", "ZYAccountPrintPreview"},
    {"ZYAmtPrint", "ZYAmtPrintPreview"},       {"ZYDispenPrint", "ZYDispenPrintPreview"},
};

// Packs one descriptor. Names, control names, defaults and SQL are read as Latin-1, and group,
// caption and item texts as UTF-8 because they hold Chinese text. Keys that are neither Sql nor
// Fixed/Radio leave sql and items at their empty defaults.
TLocalKey key(const char *name, int tab, const char *group, const char *caption,
              const char *control, TLocalKind kind, const char *def, const char *sql = "",
              std::initializer_list<const char *> items = {})
{
    TLocalKey k;
    k.key = QString::fromLatin1(name);
    k.tab = tab;
    k.group = QString::fromUtf8(group);
    k.caption = QString::fromUtf8(caption);
    k.control = QString::fromLatin1(control);
    k.kind = kind;
    k.def = QString::fromLatin1(def);
    k.sql = QString::fromLatin1(sql);
    // The order of items fixes the stored values: item i is saved as the text of i, for example
    // "高级" saves "1".
    for (const char *i : items)
        k.items << QString::fromUtf8(i);
    return k;
}

// The returned order is the save order and also the order in which rows are added to each page.
// The first key of a tab/group pair creates that pair's group box, and the later keys of the pair
// join it.
QList<TLocalKey> buildKeys()
{
    using K = TLocalKind;
    const char *wh = kWarehouseSql;
    const char *fmt = kFormatSql;
    // These two captions are shared, so every key of tab 0 that uses one of them lands in one box.
    const char *dis = "配药";
    const char *price = "划价";
    // These item lists are reused by the paired outpatient and inpatient keys, so each pair always
    // offers the same choices.
    const std::initializer_list<const char *> account = {"历史记录信息", "系统默认信息"};
    const std::initializer_list<const char *> mode = {"精简", "高级"};
    const std::initializer_list<const char *> dflt = {"上条记录信息", "基础资料设定",
                                                      "历史记录信息"};
    // An empty default, as on the four inpatient warehouse keys, matches no item data, so the
    // combo starts with no selection and saves an empty value.
    return {
        key("TocalculateType", 0, "", "划价处方类型：", "cbeTocalculateType", K::Sql, "1",
            kRecipeTypeSql),
        key("DispenType", 0, "", "发药处方类型：", "cbeDispenType", K::Sql, "1", kRecipeTypeSql),
        key("DispenDwh", 0, dis, "门诊西药默认：", "cbeDispenDwh", K::Sql, "1", wh),
        key("zyDisDwh", 0, dis, "门诊中药默认：", "cbezyDisDwh", K::Sql, "1", wh),
        key("WstDwh", 0, price, "门诊西药默认：", "cbeWstDwh", K::Sql, "1", wh),
        key("CstDwh", 0, price, "门诊中药默认：", "cbeCstDwh", K::Sql, "1", wh),
        key("zyDispenDwh", 0, dis, "住院西药默认：", "cbezyDispenDwh", K::Sql, "", wh),
        key("zyzyDisDwh", 0, dis, "住院中药默认：", "cbezyzyDisDwh", K::Sql, "", wh),
        key("zyWstDwh", 0, price, "住院西药默认：", "cbezyWstDwh", K::Sql, "", wh),
        key("zyCstDwh", 0, price, "住院中药默认：", "cbezyCstDwh", K::Sql, "", wh),
        key("MzAccount", 0, "", "门诊个人跟随：", "cbeMzAccount", K::Fixed, "1", "", account),
        key("ZyAccount", 0, "", "住院个人跟随：", "cbeZyAccount", K::Fixed, "1", "", account),
        key("SearchType", 0, "", "本机检索方式：", "cbeSearchType", K::Fixed, "1", "",
            {"拼音简码", "五笔简码", "拼音五笔"}),
        key("SGRowHeight", 0, "", "表格行高：", "SGRowHeight", K::Spin, "20"),
        key("MZRegForm", 1, "挂号打印", "默认格式：", "cbeMZRegForm", K::Sql, "1", fmt),
        key("MZRegPrintName", 1, "挂号打印", "打印机：", "cbbClighPrint", K::Printer, ""),
        key("MZRegPrint", 1, "挂号打印", "打印", "cbbMZRegPrint", K::Tick, "1"),
        key("MZRegPrintPreview", 1, "挂号打印", "预览", "cbbMZRegPrintPreView", K::Tick, "1"),
        key("MZChargeForm", 1, "收费打印", "默认格式：", "cbeMZChargeForm", K::Sql, "1", fmt),
        key("MZChargePrintName", 1, "收费打印", "格式一：", "cbbCliChargePrint", K::Printer, ""),
        key("MZChargePrintName2", 1, "收费打印", "格式二：", "cbbCliChargePrint2", K::Printer, ""),
        key("MZChargePrint", 1, "收费打印", "打印", "cbbMZChargePrint", K::Tick, "1"),
        key("MZChargePrintPreview", 1, "收费打印", "预览", "cbbMZChargePrintPreView", K::Tick, "1"),
        key("MZChargePrint2", 1, "收费打印", "打印", "cbbMZChargePrint2", K::Tick, "1"),
        key("MZChargePrintPreview2", 1, "收费打印", "预览", "cbbMZChargePrintPreView2", K::Tick,
            "1"),
        key("MZDispenForm", 1, "发药打印", "默认格式：", "cbeMZDispenForm", K::Sql, "1", fmt),
        key("MZDispenPrintName", 1, "发药打印", "打印机：", "cbbCliDispensPrint", K::Printer, ""),
        key("MZDispenPrint", 1, "发药打印", "打印", "cbbMZDispenPrint", K::Tick, "1"),
        key("MZDispenPrintPreview", 1, "发药打印", "预览", "cbbMZDispenPrintPreView", K::Tick, "1"),
        key("SysReportPrintName", 1, "系统报表", "打印机：", "cbbSysReportPrint", K::Printer, ""),
        key("SysReportChoicePrint", 1, "系统报表", "弹出选择打印机", "chkSysReportPrint", K::Tick,
            "0"),
        key("MZPlayTypeMode", 1, "", "收费付款方式提示：", "rdgrpPlayType", K::Radio, "1", "",
            {"是", "否"}),
        key("ZYAccountForm", 2, "押金打印", "默认格式：", "cbeZYAccountForm", K::Sql, "1", fmt),
        key("ZYDepositPrintName", 2, "押金打印", "打印机：", "cbbIhpDeposit", K::Printer, ""),
        key("ZYAccountPrint", 2, "押金打印", "打印", "cbbZYAccountPrint", K::Tick, "1"),
        key("ZYAccountPrintPreview", 2, "押金打印", "预览", "cbbZYAccountPrintPreview", K::Tick,
            "1"),
        key("ZYAmtForm", 2, "结算打印", "默认格式：", "cbeZYAmtForm", K::Sql, "1", fmt),
        key("ZYCheckoutPrintName", 2, "结算打印", "打印机：", "cbbIhpCheckout", K::Printer, ""),
        key("ZYAmtPrint", 2, "结算打印", "打印", "cbbZYAmtPrint", K::Tick, "1"),
        key("ZYAmtPrintPreview", 2, "结算打印", "预览", "cbbZYAmtPrintPreview", K::Tick, "1"),
        key("ZYDispenForm", 2, "发药打印", "默认格式：", "cbeZYDispenForm", K::Sql, "1", fmt),
        key("ZYDispenPrintName", 2, "发药打印", "打印机：", "cbbIhpDispensing", K::Printer, ""),
        key("ZYDispenPrint", 2, "发药打印", "打印", "cbbZYDispenPrint", K::Tick, "1"),
        key("ZYDispenPrintPreview", 2, "发药打印", "预览", "cbbZYDispenPrintPreview", K::Tick, "1"),
        key("MZTocalculateType", 3, "", "处方开立模式：", "cbeMZTocalculateType", K::Fixed, "1", "",
            mode),
        key("ZYTocalculateType", 4, "", "处方开立模式：", "cbeZYTocalculateType", K::Fixed, "1", "",
            mode),
        key("MZDefaultType", 3, "", "用法用量默认值跟随：", "cbeMZDefaultType", K::Fixed, "1", "",
            dflt),
        key("ZYDefaultType", 4, "", "用法用量默认值跟随：", "cbeZYDefaultType", K::Fixed, "1", "",
            dflt),
        key("MZDefaultOptHistCount", 3, "", "默认操作历史显示个数：", "speMZDefaultOptHistCount",
            K::Spin, "20"),
        key("ZYDefaultOptHistCount", 4, "", "默认操作历史显示个数：", "speZYDefaultOptHistCount",
            K::Spin, "20"),
        key("WKSDownFill", 3, "", "工作站是否自动向下填充", "chkWKSDownFill", K::Tick, "0"),
        key("lockScreenTimes", 0, "", "锁屏时间（分）：", "edtlockScreenTimes", K::Edit, "0"),
        key("SGResetIME", 0, "", "表格下拉检索默认输入法", "chkSGResetIME", K::Tick, "0"),
    };
}

// Returns the group stored by buildControls, or null for a null widget. A widget without the
// property also gives null, because an invalid QVariant converts to a null pointer.
QButtonGroup *localRadio(QWidget *w)
{
    return w ? w->property(kRadioButtons).value<QButtonGroup *>() : nullptr;
}

} // namespace

// The function-local static is built once, on first use, and every later caller gets that same
// list. This keeps the control hash, the loading and the save order aligned.
const QList<TLocalKey> &LocalKeys()
{
    static const QList<TLocalKey> keys = buildKeys();
    return keys;
}

// The save action is made before buildControls because the foot's save button captures it.
TfParam::TfParam(QWidget *parent) : TQelForm(parent, PrivilegeID)
{
    setObjectName(QStringLiteral("fParam"));
    setWindowTitle(QStringLiteral("本机配置"));
    resize(760, 600);
    // The bool result is dropped here, because act_SaveExecute reports failure through its own
    // hint.
    act_Save = NewSettingsSave(this, [this] { act_SaveExecute(); });
    buildControls();
}

// Creates the five parameter tabs and the connector tab, then one control per key, and finally
// wires the print/preview pairs and the foot.
void TfParam::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    pc = new QTabWidget(this);
    pc->setObjectName(QStringLiteral("pc"));
    layout->addWidget(pc, 1);
    // The tab order gives the index that TLocalKey::tab holds, so tab must be 0 to 4 because it
    // indexes forms and pages.
    const QStringList tabs = {QStringLiteral("基本信息"), QStringLiteral("门诊管理"),
                              QStringLiteral("住院管理"), QStringLiteral("门诊工作站"),
                              QStringLiteral("住院工作站")};
    // Each page has one form at the top for ungrouped rows, and its group boxes are stacked
    // beneath it through pages.
    QList<QFormLayout *> forms;
    QList<QVBoxLayout *> pages;
    for (const QString &t : tabs) {
        auto *page = new QWidget;
        auto *v = new QVBoxLayout(page);
        auto *form = new QFormLayout;
        v->addLayout(form);
        pages << v;
        forms << form;
        // A page taller than the window scrolls instead of squeezing its rows.
        pc->addTab(ScrollingPage(page), t);
    }
    // The connector tab starts with an empty layout, and PCChange adds the TfConnector into it
    // later.
    tsConnector = new QWidget;
    tsConnector->setObjectName(QStringLiteral("tsConnector"));
    new QVBoxLayout(tsConnector);
    pc->addTab(tsConnector, QStringLiteral("接口配置"));

    // Boxes are keyed by tab number plus caption, so "发药打印" makes two separate boxes: "1发药打印" on
    // tab 1 and "2发药打印" on tab 2.
    QHash<QString, QFormLayout *> groups;
    for (const TLocalKey &k : LocalKeys()) {
        QFormLayout *form = forms[k.tab];
        if (!k.group.isEmpty()) {
            const QString id = QString::number(k.tab) + k.group;
            form = groups.value(id);
            if (!form) {
                auto *box = new QGroupBox(k.group);
                form = new QFormLayout(box);
                pages[k.tab]->addWidget(box);
                groups.insert(id, form);
            }
        }
        QWidget *c = nullptr;
        switch (k.kind) {
        case TLocalKind::Sql:
        case TLocalKind::Fixed:
            c = new QComboBox;
            break;
        case TLocalKind::Printer: {
            auto *cbb = new QComboBox;
            // A printer no longer installed stays as the list's text.
            cbb->setEditable(true);
            c = cbb;
            break;
        }
        case TLocalKind::Tick:
            c = new QCheckBox(k.caption);
            break;
        case TLocalKind::Spin: {
            auto *spin = new QSpinBox;
            // QSpinBox clamps out-of-range values. A stored 50 shows as 30 and is then saved as
            // 30, and a non-number reads as 0 and becomes 20.
            spin->setRange(20, 30);
            c = spin;
            break;
        }
        case TLocalKind::Edit: {
            auto *e = new QLineEdit;
            // This gives at most two digits in the range 0 to 99. Only lockScreenTimes uses this
            // kind.
            e->setMaxLength(2);
            e->setValidator(new QIntValidator(0, 99, e));
            c = e;
            break;
        }
        case TLocalKind::Radio: {
            // Button ids are the item indexes, so checkedId is the stored value: "是" is 0 and "否"
            // is 1.
            c = new QWidget;
            auto *row = new QHBoxLayout(c);
            row->setContentsMargins(0, 0, 0, 0);
            auto *group = new QButtonGroup(c);
            for (int i = 0; i < k.items.size(); ++i) {
                auto *b = new QRadioButton(k.items[i], c);
                group->addButton(b, i);
                row->addWidget(b);
            }
            c->setProperty(kRadioButtons, QVariant::fromValue(group));
            break;
        }
        }
        c->setObjectName(k.control);
        // Ticks carry their caption as their own text and fill a whole row. Other kinds get a
        // buddy label, kept in m_labels so initFm can hide or retitle it.
        if (k.kind == TLocalKind::Tick) {
            form->addRow(c);
        } else {
            auto *label = new QLabel(k.caption);
            label->setBuddy(c);
            m_labels.insert(k.key.toLower(), label);
            form->addRow(label, c);
        }
        // Both this insert and Control() lower-case the key, so lookups ignore case.
        m_controls.insert(k.key.toLower(), c);
    }
    // Each print tick re-evaluates only its own preview when clicked.
    for (const auto &pair : kPrintPairs) {
        const QString print = QString::fromLatin1(pair[0]);
        auto *box = qobject_cast<QCheckBox *>(Control(print));
        connect(box, &QCheckBox::clicked, this, [this, print] { printPairClick(print); });
    }
    // The second charging "打印" tick has no entry in kPrintPairs, so its click is routed to the
    // first pair's rule.
    connect(qobject_cast<QCheckBox *>(Control(QStringLiteral("MZChargePrint2"))),
            &QCheckBox::clicked, this, [this] { printPairClick(QStringLiteral("MZChargePrint")); });
    // The stretch goes after all rows and boxes, so the content stays at the top of each page.
    for (QVBoxLayout *v : pages)
        v->addStretch(1);
    // DispenDwh's label is kept so initFm can change its text to match the warehouse mode.
    lblDispenDwh = m_labels.value(QStringLiteral("dispendwh"));

    connect(pc, &QTabWidget::currentChanged, this, [this] { PCChange(); });
    TConnectorList *list = TConnectorList::GetInstance();
    // The connector tab is shown only when the process-wide list exists and holds at least one
    // connector.
    pc->setTabVisible(pc->indexOf(tsConnector), list && list->GetConnectorCount() > 0);

    const TSettingsFoot foot = AddSettingsFoot(this, layout, act_Save);
    btnSave = foot.btnSave;
    btnClose = foot.btnClose;
}

// Fixed lists get the data "0", "1", and so on, and Sql lists get the trimmed column 0. The combo
// is cleared first, so a repeated initFm does not duplicate items. If the query fails, the list
// stays empty, and the key then loads with no selection and saves empty.
void TfParam::fillList(const TLocalKey &k)
{
    auto *cbb = qobject_cast<QComboBox *>(Control(k.key));
    cbb->clear();
    if (k.kind == TLocalKind::Fixed) {
        for (int i = 0; i < k.items.size(); ++i)
            cbb->addItem(k.items[i], QString::number(i));
        return;
    }
    QString sql = k.sql;
    // With setting 48 off any prescription type may be dispensed: 9 "全部".
    if (k.key == QLatin1String("DispenType") && !m_bRecipeFollowsDwh)
        sql = QStringLiteral("select 9 code, '全部' name union all ") + sql;
    TADOQuery q;
    if (!OpenSQL(sql, &q))
        return;
    // The data is trimmed so it matches the trimmed value that SetKeyValue searches for.
    for (q.First(); !q.Eof(); q.Next())
        cbb->addItem(q.Fields(1)->AsString(), q.Fields(0)->AsString().trimmed());
}

bool TfParam::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    pc->setCurrentIndex(0);
    TqelParam *session = GetQelParam();
    // The default "1" makes an unset parameter count as one warehouse, giving false. A stored "0",
    // or having no session, gives true.
    m_bRecipeFollowsDwh =
        !session || session->getSysParam(qel::params::kSysOneWarehouse, QStringLiteral("1")) !=
                        QLatin1String("1");
    // This is set before the lists are filled, because fillList reads m_bRecipeFollowsDwh for
    // DispenType. In one-warehouse mode the second dispensing warehouse and its label are hidden.
    Control(QStringLiteral("zyDisDwh"))->setVisible(m_bRecipeFollowsDwh);
    m_labels.value(QStringLiteral("zydisdwh"))->setVisible(m_bRecipeFollowsDwh);
    lblDispenDwh->setText(m_bRecipeFollowsDwh ? QStringLiteral("门诊西药默认：")
                                              : QStringLiteral("配药默认仓库"));
    // The lists must be filled before values are set, because SetKeyValue selects by item data.
    for (const TLocalKey &k : LocalKeys())
        if (k.kind == TLocalKind::Sql || k.kind == TLocalKind::Fixed)
            fillList(k);
    // Installed printers are listed before values are loaded, so a stored printer that is
    // installed selects its item.
    InitPrint();
    // Without a session or settings file, every control shows its key's default.
    TqelINI *ini = session ? session->qelIni() : nullptr;
    for (const TLocalKey &k : LocalKeys())
        SetKeyValue(k.key,
                    ini ? ini->readIni(QString::fromLatin1(kLocalSection), k.key, k.def) : k.def);
    // This runs after loading, so a stored print value of 0 disables its preview and unticks it.
    // For example, MZRegPrint=0 with MZRegPrintPreview=1 shows the preview unticked, and the next
    // save writes 0.
    for (const auto &pair : kPrintPairs)
        printPairClick(QString::fromLatin1(pair[0]));
    return true;
}

// Refills each printer combo with the installed printers while keeping the text it showed before,
// so a printer that is not installed stays visible.
void TfParam::InitPrint()
{
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    for (const TLocalKey &k : LocalKeys()) {
        if (k.kind != TLocalKind::Printer)
            continue;
        auto *cbb = qobject_cast<QComboBox *>(Control(k.key));
        const QString keep = cbb->currentText();
        cbb->clear();
        cbb->addItems(printers);
        cbb->setCurrentText(keep);
    }
}

// A case-insensitive linear search. An unknown key changes nothing.
void TfParam::SetKeyValue(const QString &keyName, const QString &value)
{
    for (const TLocalKey &k : LocalKeys()) {
        if (k.key.compare(keyName, Qt::CaseInsensitive) != 0)
            continue;
        QWidget *c = Control(k.key);
        switch (k.kind) {
        case TLocalKind::Sql:
        case TLocalKind::Fixed: {
            auto *cbb = static_cast<QComboBox *>(c);
            // findData returning -1 clears the selection, so an unlisted code leaves the combo
            // empty.
            cbb->setCurrentIndex(cbb->findData(value.trimmed()));
            break;
        }
        case TLocalKind::Printer: {
            auto *cbb = static_cast<QComboBox *>(c);
            const int at = cbb->findText(value);
            if (at >= 0)
                cbb->setCurrentIndex(at);
            else
                cbb->setCurrentText(value);
            break;
        }
        case TLocalKind::Tick:
            // Only "1" ticks the box, so "true" or "2" leave it unticked.
            static_cast<QCheckBox *>(c)->setChecked(value.trimmed() == QLatin1String("1"));
            break;
        case TLocalKind::Spin:
            static_cast<QSpinBox *>(c)->setValue(value.trimmed().toInt());
            break;
        case TLocalKind::Edit:
            static_cast<QLineEdit *>(c)->setText(value.trimmed());
            break;
        case TLocalKind::Radio:
            // An id with no button, for example "5" or a non-number read as 0 on a one-item group,
            // leaves the current selection unchanged.
            if (QAbstractButton *b = localRadio(c)->button(value.trimmed().toInt()))
                b->setChecked(true);
            break;
        }
        // Keys are unique, so the first match ends the search.
        return;
    }
}

// An unknown key, a list with no selection, or a radio group with nothing checked all give an
// empty string.
QString TfParam::KeyValue(const QString &keyName) const
{
    for (const TLocalKey &k : LocalKeys()) {
        if (k.key.compare(keyName, Qt::CaseInsensitive) != 0)
            continue;
        QWidget *c = Control(k.key);
        switch (k.kind) {
        case TLocalKind::Sql:
        case TLocalKind::Fixed:
            return static_cast<QComboBox *>(c)->currentData().toString();
        case TLocalKind::Printer:
            return static_cast<QComboBox *>(c)->currentText().trimmed();
        case TLocalKind::Tick:
            return static_cast<QCheckBox *>(c)->isChecked() ? QStringLiteral("1")
                                                            : QStringLiteral("0");
        case TLocalKind::Spin:
            return QString::number(static_cast<QSpinBox *>(c)->value());
        case TLocalKind::Edit:
            return static_cast<QLineEdit *>(c)->text().trimmed();
        case TLocalKind::Radio: {
            const int id = localRadio(c)->checkedId();
            return id < 0 ? QString() : QString::number(id);
        }
        }
    }
    return QString();
}

// The preview tick is enabled only while its print tick is on. Turning print off also unticks
// preview, so a save then writes 0 for it. The key is compared with exact case, unlike Control().
void TfParam::printPairClick(const QString &printKey)
{
    for (const auto &pair : kPrintPairs) {
        if (printKey != QLatin1String(pair[0]))
            continue;
        const bool on = qobject_cast<QCheckBox *>(Control(printKey))->isChecked();
        auto *preview = qobject_cast<QCheckBox *>(Control(QString::fromLatin1(pair[1])));
        preview->setEnabled(on);
        if (!on)
            preview->setChecked(false);
    }
}

// The connector view is created the first time its tab is shown and is owned by tsConnector.
// m_connector is a QPointer, so if the view is destroyed it reads null and would be created again.
void TfParam::PCChange()
{
    if (pc->currentWidget() != tsConnector || m_connector)
        return;
    m_connector = new TfConnector(tsConnector);
    tsConnector->layout()->addWidget(m_connector);
    m_connector->show();
}

// All keys are written as key=value lines in table order, with one write of the section. A missing
// session or settings file counts as a write failure.
bool TfParam::act_SaveExecute()
{
    TqelParam *session = GetQelParam();
    TqelINI *ini = session ? session->qelIni() : nullptr;
    TStringList lines;
    for (const TLocalKey &k : LocalKeys())
        lines.Add(k.key + QLatin1Char('=') + KeyValue(k.key));
    if (!ini || !ini->writeIniValues(QString::fromLatin1(kLocalSection), lines)) {
        ShowHintMessage(QStringLiteral("保存失败：本机配置文件不能写入"), true, 1500);
        return false;
    }
    // The connector view saves only if it was ever created. The parameter section has already been
    // written by then, so this message concerns the connector key alone.
    if (m_connector && !m_connector->act_SaveExecute()) {
        ShowHintMessage(QStringLiteral("保存失败：接口配置不能写入"), true, 1500);
        return false;
    }
    SetLogByDB(QStringLiteral("修改系统参数设置成功"), QString());
    ShowHintMessage(QStringLiteral("保存成功"), false, 1500);
    return true;
}

} // namespace qel::master
