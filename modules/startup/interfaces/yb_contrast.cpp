/*
 * Maps hospital data rows to interface catalogue rows for one chosen interface. The upper grid
 * SGTo lists the current tab's hospital rows with their mapping columns, and the lower read-only
 * grid SGFrom lists catalogue rows. A double-click or Space on SGFrom copies the chosen catalogue
 * row into the current SGTo row, and Save rewrites the mapping tables for every modified SGTo row
 * in one transaction. ChooseInterface derives the connector id, m_OldSflag and m_PatientType from
 * the interface combo, then rebuilds the tabs, the fee-class filter and both grids; tab and filter
 * changes offer unsaved SGTo rows before reloading. The maintenance menu runs site SQL templates
 * or batched pinyin updates keyed by m_OldSflag, and m_loading mutes the change handlers while
 * controls are filled by code.
 */
#include "modules/startup/interfaces/yb_contrast.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "core/data/qel_data_set.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/connector.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/startup/admin/admin_windows.h"
#include "modules/startup/interfaces/yb_common.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace qel::startup
{
namespace
{
// Prompt shown by OfferSave. Yes saves; No drops SGTo's modified flag.
const QString kYbAskSave = QStringLiteral("数据有更改，是否保存数据？\r\n是：保存\r\n否：不保存 ");

// Catalogue columns that are the catalogue's own bookkeeping, not copied into a mapping.
const QString kYbOwnColumnsSql =
    QStringLiteral("Select name from syscolumns Where ID=OBJECT_ID('t_yb')  and name not in "
                   "('id','creatdate','namelen','pinyin','wb','type') ");

// A labelled combo on a filter strip, at a fixed y of 4 and height 22; x and w place it along the
// strip.
TkivComboEdit *ybCombo(QWidget *parent, const char *name, const QString &caption, int x, int w)
{
    auto *c = AdminLabelled(new TkivComboEdit(parent), name, caption);
    c->setGeometry(x, 4, w, 22);
    return c;
}

// Leaves the selection unchanged when no item has that text.
void ybChooseText(TkivComboEdit *combo, const QString &text)
{
    const int i = combo->findText(text);
    if (i >= 0)
        combo->setCurrentIndex(i);
}
} // namespace

// Builds three strips (interface filters, hospital search and catalogue search), each followed by
// its tab strip or grid. Menus and events are then wired before the first load.
TfContrast::TfContrast(QWidget *parent) : TQelForm(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fContrast"));
    setWindowTitle(QStringLiteral("接口数据对应"));
    resize(1000, 680);
    qry2 = new TADOQuery(this);
    SetComponentTag(act_Save, kSaveID);
    SetComponentTag(ac_Export, kExportID);
    QList<QToolButton *> buttons;
    QVBoxLayout *layout = AdminToolBarLayout(
        this, {{"btnSave", act_Save}, {"btnExport", ac_Export}, {"btnClose", act_Close}}, buttons);
    btnSave = buttons[0];
    btnExport = buttons[1];
    btnClose = buttons[2];

    pmMaintain = new QMenu(this);
    pmMaintain->setObjectName(QStringLiteral("pmMaintain"));
    auto item = [this](QMenu *menu, const char *name, const char *caption) {
        QAction *a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        return a;
    };
    NContrastSet = item(pmMaintain, "NContrastSet", "删除对应");
    NPinyinSet = item(pmMaintain, "NPinyinSet", "拼音维护");
    Ninvoicetype = item(pmMaintain, "Ninvoicetype", "类型同步");
    NSetSame = item(pmMaintain, "NSetSame", "数据同步");
    NsyncDrugFee = item(pmMaintain, "NsyncDrugFee", "药品项目同步");
    NsyncHosPay = item(pmMaintain, "NsyncHosPay", "住院结算同步");
    NsyncCliPay = item(pmMaintain, "NsyncCliPay", "门诊结算同步");
    // The three sync items start hidden; after Loaded() they are shown only when their template
    // exists.
    for (QAction *a : {NsyncDrugFee, NsyncHosPay, NsyncCliPay})
        a->setVisible(false);
    btnMaintain = new QToolButton(btnSave->parentWidget());
    btnMaintain->setObjectName(QStringLiteral("btnMaintain"));
    btnMaintain->setText(QStringLiteral("维护"));
    btnMaintain->setPopupMode(QToolButton::InstantPopup);
    btnMaintain->setMenu(pmMaintain);
    SetComponentTag(btnMaintain, kMaintainID);
    // Maintain is inserted at index 2 of the toolbar row, only when that row's layout is a
    // QHBoxLayout.
    if (auto *bar = qobject_cast<QHBoxLayout *>(btnSave->parentWidget()->layout()))
        bar->insertWidget(2, btnMaintain);

    auto *filter = new QWidget(this);
    filter->setObjectName(QStringLiteral("pnlFilter"));
    filter->setFixedHeight(30);
    cbbesflag = ybCombo(filter, "cbbesflag", QStringLiteral("接口类型："), 76, 170);
    cbbeshow = ybCombo(filter, "cbbeshow", QStringLiteral("显示状态："), 330, 90);
    cbbestate = ybCombo(filter, "cbbestate", QStringLiteral("在用状态："), 500, 80);
    layout->addWidget(filter);
    TC = new TkivTabControl(this);
    TC->setObjectName(QStringLiteral("TC"));
    TC->setFixedHeight(TC->StripHeight());
    layout->addWidget(TC);

    auto *to = new QWidget(this);
    to->setObjectName(QStringLiteral("pnlTo"));
    to->setFixedHeight(30);
    auto *toCaption = new QLabel(QStringLiteral("医院数据"), to);
    toCaption->setGeometry(4, 4, 60, 22);
    btnToSearch = AdminSearchEdit(to);
    btnToSearch->setObjectName(QStringLiteral("btnToSearch"));
    btnToSearch->setGeometry(110, 4, 220, 22);
    btnToSearch->setQelSearchWaitMs(150);
    cbbefeeclass = ybCombo(to, "cbbefeeclass", QStringLiteral("费用分类："), 410, 140);
    layout->addWidget(to);
    SGTo = new TkivInputGrid(this);
    SGTo->setObjectName(QStringLiteral("SGTo"));
    layout->addWidget(SGTo, 3);

    auto *from = new QWidget(this);
    from->setObjectName(QStringLiteral("pnlFrom"));
    from->setFixedHeight(30);
    auto *fromCaption = new QLabel(QStringLiteral("接口数据"), from);
    fromCaption->setGeometry(4, 4, 60, 22);
    cbbeSearchfrom = AdminLabelled(new TkivComboEdit(from), "cbbeSearchfrom", QString());
    cbbeSearchfrom->setGeometry(70, 4, 80, 22);
    btnFromSearch = AdminSearchEdit(from);
    btnFromSearch->setObjectName(QStringLiteral("btnFromSearch"));
    btnFromSearch->setGeometry(200, 4, 220, 22);
    btnFromSearch->setQelSearchWaitMs(150);
    chkAuto = new QCheckBox(QStringLiteral("自动填充"), from);
    chkAuto->setObjectName(QStringLiteral("chkAuto"));
    // Auto-fill starts on. After a mapping, MapCurrent then puts the next hospital row's name into
    // the catalogue search.
    chkAuto->setChecked(true);
    chkAuto->setGeometry(430, 4, 90, 22);
    cbbeFromState = ybCombo(from, "cbbeFromState", QStringLiteral("在用状态："), 600, 80);
    layout->addWidget(from);
    SGFrom = new TkivInputGrid(this);
    SGFrom->setObjectName(QStringLiteral("SGFrom"));
    SGFrom->setQelEdit(false);
    layout->addWidget(SGFrom, 2);

    pmSGTo = new QMenu(this);
    NCancle = item(pmSGTo, "NCancle", "取消对应");
    NSearch = item(pmSGTo, "NSearch", "按名称查询对应");
    NcodeS = item(pmSGTo, "NcodeS", "按编码查询对应");
    // Right-clicking SGTo opens the cancel and search menu at the cursor.
    SGTo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SGTo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmSGTo->popup(SGTo->mapToGlobal(at)); });

    for (TkivComboEdit *c :
         {cbbesflag, cbbeshow, cbbestate, cbbefeeclass, cbbeSearchfrom, cbbeFromState})
        c->Loaded();
    btnToSearch->Loaded();
    btnFromSearch->Loaded();
    SGTo->Loaded();
    SGFrom->Loaded();
    // Both grids and their viewports are filtered. eventFilter takes double-clicks from either,
    // but keys only from the grids themselves.
    for (QWidget *w : {static_cast<QWidget *>(SGTo), SGTo->viewport(),
                       static_cast<QWidget *>(SGFrom), SGFrom->viewport()})
        w->installEventFilter(this);

    act_Save->setWrites(true);
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    ac_Export->OnExecute = [this](QObject *) { ac_ExportExecute(); };
    connect(NContrastSet, &QAction::triggered, this, [this] { DeleteMappings(); });
    connect(NPinyinSet, &QAction::triggered, this, [this] { MaintainPinyin(); });
    connect(Ninvoicetype, &QAction::triggered, this, [this] { SyncInvoiceType(); });
    connect(NSetSame, &QAction::triggered, this, [this] { SyncSame(); });
    connect(NsyncDrugFee, &QAction::triggered, this,
            [this] { SyncTemplate(QStringLiteral("syncDrugFee")); });
    connect(NsyncCliPay, &QAction::triggered, this,
            [this] { SyncTemplate(QStringLiteral("syncCliPay")); });
    connect(NsyncHosPay, &QAction::triggered, this,
            [this] { SyncTemplate(QStringLiteral("syncHosPay")); });
    connect(NCancle, &QAction::triggered, this, [this] { CancelMapping(); });
    // The search mode value 1 goes with the mapped name and 2 with the mapped code;
    // SearchFromHospital writes it into cbbeSearchfrom.
    connect(NSearch, &QAction::triggered, this, [this] {
        SearchFromHospital(SGTo->GetValue(QStringLiteral("interfacename")), QStringLiteral("1"));
    });
    connect(NcodeS, &QAction::triggered, this, [this] {
        SearchFromHospital(SGTo->GetValue(QStringLiteral("interfacecode")), QStringLiteral("2"));
    });
    TC->OnChange = [this](QObject *) { tabChanged(); };
    // Closing always proceeds; declining the save or a failed save loses the unsaved mappings.
    OnCloseQuery = [this](TQelForm *) {
        OfferSave();
        return true;
    };
    Loaded();

    // The sync items the site configured, captioned by their templates.
    TqelParam *session = GetQelParam();
    // Each configured sync item takes its caption from the appDetailDs row whose id is yb_ plus
    // its code; the current caption is kept when that row gives no name.
    const std::pair<const char *, QAction *> syncs[] = {
        {"syncDrugFee", NsyncDrugFee}, {"syncCliPay", NsyncCliPay}, {"syncHosPay", NsyncHosPay}};
    for (const auto &[code, action] : syncs) {
        const QString name = QString::fromLatin1(code);
        if (!YbHasTemplate(QStringLiteral("yb_") + name))
            continue;
        TQelDataSet *ds = session->appDetailDs();
        const int row = ds->GetRowByValue(QStringLiteral("id"), QStringLiteral("yb_") + name);
        action->setText(ds->getValueByName(QStringLiteral("name"), action->text(), row));
        action->setVisible(true);
    }

    // m_loading covers filling all combos, so none of the handlers connected below reloads on the
    // way, and ChooseInterface runs once afterwards.
    m_loading = true;
    TConnectorList::GetInstance()->SetCbbValues(cbbesflag, true, false);
    if (cbbesflag->count() == 0) {
        m_loading = false;
        return; // initFm refuses the window
    }
    cbbesflag->setCurrentIndex(0);
    fillCombo(cbbeshow, QStringLiteral("yb_show"));
    // Starts with the unmapped view when the show combo offers that item.
    ybChooseText(cbbeshow, QStringLiteral("未对应"));
    fillCombo(cbbestate, QStringLiteral("yb_state"));
    fillCombo(cbbeFromState, QStringLiteral("yb_state"));
    fillCombo(cbbeSearchfrom, QStringLiteral("yb_searchflag"));
    m_loading = false;
    ChooseInterface();

    connect(cbbesflag, &QComboBox::currentIndexChanged, this, [this] {
        if (m_loading)
            return;
        OfferSave();
        ChooseInterface();
    });
    // Interface-wide filters reload both grids, and the catalogue search text is cleared before
    // SGFrom reloads.
    auto filterChanged = [this] {
        if (m_loading)
            return;
        OfferSave();
        LoadSGTo();
        btnFromSearch->setText(QString());
        LoadSGFrom();
    };
    connect(cbbeshow, &QComboBox::currentIndexChanged, this, filterChanged);
    connect(cbbestate, &QComboBox::currentIndexChanged, this, filterChanged);
    // Hospital-side filters reload SGTo only when OfferSave did not save, because a successful
    // save already ends with LoadSGTo.
    auto hospitalChanged = [this] {
        if (m_loading)
            return;
        if (!OfferSave())
            LoadSGTo();
    };
    connect(cbbefeeclass, &QComboBox::currentIndexChanged, this, hospitalChanged);
    btnToSearch->OnQelDelayChange = [hospitalChanged](QObject *) { hospitalChanged(); };
    // Catalogue-side changes reload SGFrom alone, with no save offer; SGFrom is read-only and all
    // edits live in SGTo.
    auto catalogueChanged = [this] {
        if (!m_loading)
            LoadSGFrom();
    };
    btnFromSearch->OnQelDelayChange = [catalogueChanged](QObject *) { catalogueChanged(); };
    connect(cbbeSearchfrom, &QComboBox::currentIndexChanged, this, catalogueChanged);
    connect(cbbeFromState, &QComboBox::currentIndexChanged, this, catalogueChanged);
}

TfContrast::~TfContrast() = default;

// Refuses to open when the constructor found no interface, after telling the user why.
bool TfContrast::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    if (cbbesflag->count() == 0) {
        if (TAppPara *para = GetAppPara())
            para->qelMessageBox(QStringLiteral("未找到相关接口"), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    return TQelForm::initFm(iOpt, sValue, iPrivilegeID);
}

// Returns false when the template is missing, cannot be selected or gives empty SQL, and otherwise
// returns what OpenData returns. The SQL is read from the session's shared qelResSql straight
// after selecting it.
bool TfContrast::fillCombo(TkivComboEdit *combo, const QString &id)
{
    if (!YbHasTemplate(id))
        return false;
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCodeByID(id, true))
        return false;
    const QString sql = session->qelResSql()->getsql();
    return !sql.isEmpty() && combo->OpenData(sql, false);
}

// m_ConnectorID is the combo's value, and m_OldSflag is the 类型 column of that connector's row in
// the connector dataset. These two keep the interface's identity and its table suffix apart.
void TfContrast::ChooseInterface()
{
    m_ConnectorID = YbNumber(cbbesflag->QelValue());
    TQelDataSet *ds = TConnectorList::GetInstance()->qelDataSet();
    const int row = ds->GetRowByValue(QStringLiteral("id"), m_ConnectorID);
    m_OldSflag = YbNumber(ds->getValueByName(QStringLiteral("类型"), QString(), row));
    m_PatientType.clear();
    // m_PatientType comes from the first t_bas_code_detail row whose value is the connector id. An
    // empty id, a failed query or no row leaves it empty.
    if (!m_ConnectorID.isEmpty() &&
        OpenSQL(QStringLiteral("select code,name from t_bas_code_detail where value=") +
                    SqlQuoted(m_ConnectorID),
                qry2) &&
        !qry2->IsEmpty()) {
        qry2->First();
        m_PatientType = qry2->FieldByName(QStringLiteral("code"))->AsString();
    }
    // Without a patient type SGTo is read-only, so no mapping can be edited or saved for this
    // interface.
    SGTo->setQelEdit(!m_PatientType.isEmpty());
    buildTabs();
    setFeeClassFilter();
    LoadSGTo();
    btnFromSearch->setText(QString());
    LoadSGFrom();
}

// Interface-specific apps (t_yb_<sflag>, t_yb_codedict_<sflag>) come first; the generic t_yb and
// t_yb_codedict apps are read only when neither gave a row. With sflag 3, t_yb_3 and
// t_yb_codedict_3 are tried first.
void TfContrast::buildTabs()
{
    m_TCAppCode.Clear();
    QStringList names;
    YbAppRows(QStringLiteral("t_yb_") + m_OldSflag, m_TCAppCode, names);
    YbAppRows(QStringLiteral("t_yb_codedict_") + m_OldSflag, m_TCAppCode, names);
    if (m_TCAppCode.Count() == 0) {
        YbAppRows(QStringLiteral("t_yb"), m_TCAppCode, names);
        YbAppRows(QStringLiteral("t_yb_codedict"), m_TCAppCode, names);
    }
    // Saved and restored so that setting tabs under an outer m_loading block does not clear it.
    const bool was = m_loading;
    m_loading = true;
    TC->setTabs(names);
    if (!names.isEmpty())
        TC->SetTabIndex(0);
    m_loading = was;
    m_Tabindex = names.isEmpty() ? -1 : 0;
}

void TfContrast::tabChanged()
{
    if (m_loading || TC->TabIndex() == m_Tabindex)
        return;
    // The rows of the tab left behind are offered while the grid still holds them.
    const int now = TC->TabIndex();
    YbOfferLeftTab(TC, m_Tabindex, now, m_loading, [this] { OfferSave(); });
    // m_Tabindex is updated first, so that a nested tab change during the reload compares against
    // the new index.
    m_Tabindex = now;
    setFeeClassFilter();
    btnFromSearch->setText(QString());
    // m_loading is cleared only after the fee-class filter is rebuilt; both grids then reload for
    // the new tab.
    m_loading = false;
    LoadSGTo();
    LoadSGFrom();
}

// No tab (index -1) or an index beyond the entries gives an empty string, which makes both loaders
// stop with cleared grids.
QString TfContrast::tabAppCode() const
{
    const int i = TC->TabIndex();
    return i >= 0 && i < m_TCAppCode.Count() ? m_TCAppCode.Names(i) : QString();
}

QString TfContrast::tabCode() const
{
    const int i = TC->TabIndex();
    return i >= 0 && i < m_TCAppCode.Count() ? m_TCAppCode.ValueFromIndex(i) : QString();
}

// Item tabs are those from the generic or the interface-specific t_yb app, compared
// case-insensitively, so T_YB_3 with sflag 3 counts.
bool TfContrast::isItemTab() const
{
    const QString app = tabAppCode();
    return app.compare(QLatin1String("t_yb"), Qt::CaseInsensitive) == 0 ||
           app.compare(QStringLiteral("t_yb_") + m_OldSflag, Qt::CaseInsensitive) == 0;
}

// Only item tabs show the fee-class filter. drugdict lists the active fee classes of sotype 1 or 2
// and feedict those of 0 or 2, each after an extra row 0 for all; other item codes leave the combo
// empty. The filling runs under m_loading so that the combo's change handler does not reload.
void TfContrast::setFeeClassFilter()
{
    const bool shown = isItemTab();
    cbbefeeclass->setVisible(shown);
    const bool was = m_loading;
    m_loading = true;
    cbbefeeclass->clear();
    if (shown) {
        const QString code = tabCode().toLower();
        QString sotype;
        if (code == QLatin1String("drugdict"))
            sotype = QStringLiteral("1,2");
        else if (code == QLatin1String("feedict"))
            sotype = QStringLiteral("0,2");
        if (!sotype.isEmpty())
            cbbefeeclass->OpenData(QStringLiteral("select '0' 编号,'全部' 名称 union all select "
                                                  "id 编号,name 名称 from t_bas_fee_class where "
                                                  "state = 0 and sotype in(") +
                                       sotype + QLatin1Char(')'),
                                   false);
        // Selects row 0, the all entry, whenever the combo has any rows.
        cbbefeeclass->setCurrentIndex(cbbefeeclass->count() > 0 ? 0 : -1);
    }
    m_loading = was;
}

// Clears SGTo and its modified state before anything else, so unsaved mappings are dropped.
// Callers offer the save beforehand.
void TfContrast::LoadSGTo()
{
    SGTo->ClearGrid(2);
    SGTo->SetModified(false, -1);
    SGTo->setQelModified(false);
    const QString app = tabAppCode();
    m_app = app;
    m_histable = tabCode();
    if (app.isEmpty())
        return;
    const QString id = app + QLatin1Char('_') + m_histable;
    TResSql *res = YbListTemplate(id);
    if (!res)
        return;
    const QString title = res->QelSTitle();
    res->AddParam(QStringLiteral("sflag"), m_OldSflag, qelStrQuoted);
    res->AddParam(QStringLiteral("state"), cbbestate->QelValue(), qelStrQuoted);
    res->AddParam(QStringLiteral("contrast"), cbbeshow->QelValue(), qelStrQuoted);
    res->AddParam(QStringLiteral("Condition"), btnToSearch->text().trimmed(), qelStrQuoted);
    // isHidden also covers a window not yet shown, where isVisible is false even for a combo set
    // visible. Fee class 0 (all) or none adds no feeclass parameter.
    const QString feeclass = cbbefeeclass->isVisible() || !cbbefeeclass->isHidden()
                                 ? YbNumber(cbbefeeclass->QelValue())
                                 : QString();
    if (!feeclass.isEmpty() && feeclass != QLatin1String("0"))
        res->AddParam(QStringLiteral("feeclass"), feeclass, qelStrQuoted);
    const QString sql = res->getsql();
    TDM *dm = GetDM();
    if (!dm || !dm->LoadSGDict(SGTo, title)) {
        ShowHintMessage(QStringLiteral("加载表格字段失败！"), true, 1500);
        return;
    }
    // moreuprice is switched off (f_UseState 0) when there is no patient type, or when the reprice
    // flow parameter is 0, which is also its default.
    if (m_PatientType.isEmpty() ||
        GetQelParam()->GetFlowParam(qel::params::kFlowRepriceOnChange, 0) == 0)
        SGTo->SetDict(QStringLiteral("moreuprice"), QStringLiteral("f_UseState"),
                      QStringLiteral("0"));
    if (!sql.isEmpty())
        SGTo->OpenData(sql, true);
    SGTo->setQelModified(false);
}

// Looks for ContrastFrom_<app>. When that is missing, the _<sflag> suffix is stripped to reach the
// generic template, so app t_yb_3 with sflag 3 falls back to ContrastFrom_t_yb.
void TfContrast::LoadSGFrom()
{
    SGFrom->ClearGrid(2);
    QString name = tabAppCode();
    if (name.isEmpty())
        return;
    if (!YbHasTemplate(QStringLiteral("ContrastFrom_") + name))
        name.remove(QStringLiteral("_") + m_OldSflag);
    const QString id = QStringLiteral("ContrastFrom_") + name;
    TResSql *res = YbListTemplate(id);
    if (!res)
        return;
    const QString title = res->QelSTitle();
    // The tab's kindid is passed only to the generic code dictionary template; an
    // interface-specific one gets no kindid.
    if (name == QLatin1String("t_yb_codedict"))
        res->AddParam(QStringLiteral("kindid"), tabCode(), qelStrQuoted);
    res->AddParam(QStringLiteral("sflag"), m_OldSflag, qelStrQuoted);
    res->AddParam(QStringLiteral("state"), cbbeFromState->QelValue(), qelStrQuoted);
    res->AddParam(QStringLiteral("SearchFlag"), cbbeSearchfrom->QelValue(), qelStrQuoted);
    res->AddParam(QStringLiteral("Condition"), btnFromSearch->text().trimmed(), qelStrQuoted);
    const QString sql = res->getsql();
    TDM *dm = GetDM();
    if (!dm || !dm->LoadSGDict(SGFrom, title)) {
        ShowHintMessage(QStringLiteral("加载表格字段失败！"), true, 1500);
        return;
    }
    if (!sql.isEmpty())
        SGFrom->OpenData(sql, true);
}

// Needs a data row in both grids, a saved hospital row (one with an id) and a catalogue row with
// an id, code and name. It copies those, plus the catalogue invoicetype as invoicetypename, and
// marks the row modified.
void TfContrast::MapCurrent()
{
    const int to = SGTo->Row();
    const int from = SGFrom->Row();
    if (to < SGTo->FixedRows() || from < SGFrom->FixedRows())
        return;
    if (SGTo->GetValue(QStringLiteral("id"), QString(), to).isEmpty())
        return;
    const QString id = SGFrom->GetValue(QStringLiteral("id"), QString(), from);
    const QString code = SGFrom->GetValue(QStringLiteral("code"), QString(), from);
    const QString name = SGFrom->GetValue(QStringLiteral("name"), QString(), from);
    if (id.isEmpty() || code.isEmpty() || name.isEmpty())
        return;
    SGTo->SetValue(QStringLiteral("interfaceid"), id, to);
    SGTo->SetValue(QStringLiteral("interfacecode"), code, to);
    SGTo->SetValue(QStringLiteral("interfacename"), name, to);
    SGTo->SetValue(QStringLiteral("invoicetypename"),
                   SGFrom->GetValue(QStringLiteral("invoicetype"), QString(), from), to);
    SGTo->SetModified(true, to);
    // Stops after the last used row; otherwise the cursor moves to the next hospital row in the
    // same column.
    const int last = SGTo->GetUseRowCount() - 1;
    if (to >= last)
        return;
    const int next = to + 1;
    SGTo->SetCellFocus(std::max(SGTo->Col(), SGTo->FixedCols()), next);
    // Scrolls down one row when the mapped row was not the top row and another row exists below
    // the top.
    if (to != SGTo->TopRow() && SGTo->TopRow() + 1 < SGTo->RowCount())
        SGTo->setTopRow(SGTo->TopRow() + 1);
    const QString nextName = SGTo->GetValue(QStringLiteral("name"), QString(), next);
    // With auto-fill on, the next row's name goes into the catalogue search, whose delayed change
    // reloads SGFrom, and focus moves to that search.
    if (chkAuto->isChecked() && !nextName.isEmpty()) {
        btnFromSearch->setText(nextName);
        SetControlFocus(btnFromSearch);
    }
}

// Sets the mode and text under m_loading so that the combo's change handler does not reload. It
// then loads SGFrom once and hands focus back to SGTo.
void TfContrast::SearchFromHospital(const QString &text, const QString &field)
{
    m_loading = true;
    cbbeSearchfrom->setQelValue(field);
    btnFromSearch->setText(text);
    m_loading = false;
    LoadSGFrom();
    SetControlFocus(SGTo);
}

// Clears only the code and name; interfaceid stays in the row. Save treats an empty code as
// unmapped and only deletes the old mapping.
void TfContrast::CancelMapping()
{
    const int row = SGTo->Row();
    if (row < SGTo->FixedRows() || SGTo->GetValue(QStringLiteral("id"), QString(), row).isEmpty())
        return;
    SGTo->SetValue(QStringLiteral("interfacecode"), QString(), row);
    SGTo->SetValue(QStringLiteral("interfacename"), QString(), row);
    SGTo->SetModified(true, row);
}

// On SGFrom, a double-click or Space maps the current row and Enter jumps to the catalogue search.
// On SGTo, a double-click searches the catalogue by name and Delete cancels the mapping when no
// cell editor is open.
bool TfContrast::eventFilter(QObject *watched, QEvent *e)
{
    const bool from = watched == SGFrom || watched == SGFrom->viewport();
    const bool to = watched == SGTo || watched == SGTo->viewport();
    // Double-clicks on either grid are always consumed, even when nothing follows.
    if ((from || to) && e->type() == QEvent::MouseButtonDblClick) {
        if (from) {
            MapCurrent();
        } else if (SGTo->Row() >= SGTo->FixedRows()) {
            // By name; the name itself only with auto-fill.
            SearchFromHospital(chkAuto->isChecked() ? SGTo->GetValue(QStringLiteral("name"))
                                                    : btnFromSearch->text(),
                               QStringLiteral("1"));
        }
        return true;
    }
    // Key presses are checked only on the grids themselves, not on their viewports.
    if ((watched == SGFrom || watched == SGTo) && e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        if (from && k->key() == Qt::Key_Space) {
            MapCurrent();
            return true;
        }
        if (from && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            SetControlFocus(btnFromSearch);
            return true;
        }
        if (to && k->key() == Qt::Key_Delete && !SGTo->isShowEditor()) {
            CancelMapping();
            return true;
        }
    }
    return TQelForm::eventFilter(watched, e);
}

// For each modified row the old mapping for this sflag is deleted first, and a new one is inserted
// when the row is still mapped. All statements run in one TransSQL call.
bool TfContrast::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    QList<int> rows;
    for (int row = SGTo->FixedRows(); row < SGTo->GetUseRowCount(); ++row)
        if (SGTo->GetModified(row))
            rows << row;
    if (rows.isEmpty()) {
        ShowHintMessage(QStringLiteral("无新对应数据，不需要保存！"), true, 1500);
        return false;
    }
    const QString sflag = m_OldSflag;
    const bool items = isItemTab();
    QStringList columns;
    // Item mappings copy the t_yb columns, minus the bookkeeping ones, read from syscolumns once
    // per save.
    if (items) {
        if (!OpenSQL(kYbOwnColumnsSql, qry2))
            return false;
        for (qry2->First(); !qry2->Eof(); qry2->Next())
            columns << qry2->Fields(0)->AsString();
    }
    TResSql *res = GetQelParam()->qelResSql();
    m_sqlList->Clear();
    for (int row : rows) {
        const QString id = SGTo->GetValue(QStringLiteral("id"), QString(), row);
        const QString interfaceid = SGTo->GetValue(QStringLiteral("interfaceid"), QString(), row);
        const QString mapped = SGTo->GetValue(QStringLiteral("interfacecode"), QString(), row);
        // A cancelled mapping clears the code; the id the row was loaded with stays behind.
        const QString catalogueId = mapped.isEmpty() ? QString() : interfaceid;
        if (items) {
            const QString histype = SGTo->GetValue(QStringLiteral("histype"), QString(), row);
            const QString price = SGTo->GetValue(QStringLiteral("moreuprice"), QString(), row);
            // A price on the row replaces its t_bas_moreprice entry for this sflag and type,
            // tagged with m_PatientType.
            if (!price.trimmed().isEmpty()) {
                m_sqlList->Add(QStringLiteral("delete from t_bas_moreprice where  itemid=") +
                               SqlQuoted(id) + QStringLiteral(" and sflag=") + SqlQuoted(sflag) +
                               QStringLiteral(" and type=") + SqlQuoted(histype));
                res->setTable(QStringLiteral("t_bas_moreprice"), QString(), true);
                res->AddParam(QStringLiteral("itemid"), id, qelStrQuoted);
                res->AddParam(QStringLiteral("sflag"), sflag, qelStrQuoted);
                res->AddParam(QStringLiteral("patienttype"), m_PatientType, qelStrQuoted);
                res->AddParam(QStringLiteral("type"), histype, qelStrQuoted);
                res->AddParam(QStringLiteral("uprice"), price, qelStrQuoted);
                m_sqlList->Add(res->getInsert(0));
            }
            // The delete runs for every item row, so a row with its mapping cancelled ends with no
            // t_yb_site entry.
            m_sqlList->Add(QStringLiteral("delete from t_yb_site where  hisid=") + SqlQuoted(id) +
                           QStringLiteral(" and sflag=") + SqlQuoted(sflag) +
                           QStringLiteral(" and histype=") + SqlQuoted(histype));
            if (catalogueId.isEmpty())
                continue;
            // A catalogue id that is no number matches no catalogue row.
            const QString number = YbNumber(catalogueId);
            if (number.isEmpty())
                continue;
            if (!OpenSQL(QStringLiteral("Select * from t_yb Where ID =") + number, qry2))
                return false;
            // When no catalogue row, or more than one, has that id, the insert is skipped and the
            // row ends unmapped.
            if (qry2->RecordCount() != 1)
                continue;
            qry2->First();
            res->setTable(QStringLiteral("t_yb_site"), QString(), true);
            res->AddParam(QStringLiteral("histype"), histype, qelStrQuoted);
            // Copies each listed column that the fetched catalogue row actually has, so the
            // mapping keeps the catalogue values as they were at save time.
            for (const QString &c : columns)
                if (TField *f = qry2->FindField(c))
                    res->AddParam(c, f->AsString(), qelStrQuoted);
            res->AddParam(QStringLiteral("hisid"), id, qelStrQuoted);
            res->AddParam(QStringLiteral("sflag"), sflag, qelStrQuoted);
            m_sqlList->Add(res->getInsert(0));
        } else {
            // Code tabs keep their mappings in T_yb_list_site, keyed by hisid, sflag and the tab's
            // table code.
            m_sqlList->Add(QStringLiteral("delete from T_yb_list_site where  hisid=") +
                           SqlQuoted(id) + QStringLiteral(" and sflag=") + SqlQuoted(sflag) +
                           QStringLiteral(" and histable=") + SqlQuoted(m_histable));
            if (catalogueId.isEmpty())
                continue;
            res->setTable(QStringLiteral("T_yb_list_site"), QString(), true);
            res->AddParam(QStringLiteral("histable"), m_histable, qelStrQuoted);
            res->AddParam(QStringLiteral("code"), mapped, qelStrQuoted);
            res->AddParam(QStringLiteral("name"),
                          SGTo->GetValue(QStringLiteral("interfacename"), QString(), row),
                          qelStrQuoted);
            res->AddParam(QStringLiteral("hisid"), id, qelStrQuoted);
            res->AddParam(QStringLiteral("sflag"), sflag, qelStrQuoted);
            m_sqlList->Add(res->getInsert(0));
        }
    }
    // On failure the rows stay modified, so the save can be retried.
    if (!TransSQL(*m_sqlList)) {
        ShowHintMessage(QStringLiteral("保存失败！"), true, 1500);
        return false;
    }
    // The mapping is saved; the type follow-up is the site's and does not undo it.
    const bool typed = runTemplate(QStringLiteral("invoicetype"), QStringLiteral("50000"));
    LoadSGTo();
    if (typed)
        ShowHintMessage(QStringLiteral("保存成功！"), false, 1500);
    else
        ShowHintMessage(QStringLiteral("保存成功！\r\n未找到类型同步模板【yb_invoicetype】，"
                                       "对应的类型未同步。"),
                        false, 3000);
    return true;
}

// Returns whether a save ran and succeeded. No, or a missing app para, drops the modified flag;
// Yes saves only when TypedNumbersStored allows.
bool TfContrast::OfferSave()
{
    if (!SGTo->QelModified())
        return false;
    TAppPara *para = GetAppPara();
    if (!para ||
        para->qelMessageBox(kYbAskSave, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        SGTo->setQelModified(false);
        return false;
    }
    if (!TypedNumbersStored())
        return false;
    return act_SaveExecute();
}

// The file name joins the interface, tab caption, show state and use state texts with underscores,
// as in A_B_C_D.xls. An empty result from SaveToExcellSheet shows no hint.
void TfContrast::ac_ExportExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Export);
    if (lock.Skipped())
        return;
    const QString name = cbbesflag->currentText() + QLatin1Char('_') +
                         TC->Tabs().value(TC->TabIndex()) + QLatin1Char('_') +
                         cbbeshow->currentText() + QLatin1Char('_') + cbbestate->currentText() +
                         QStringLiteral(".xls");
    const QString file = SGTo->SaveToExcellSheet(name, 1, true);
    if (!file.isEmpty())
        ShowHintMessage(file + QStringLiteral("   导出成功！"), false, 1500);
}

// Requires the yb_<code> template and selects it through setSqlAppCode with the yb prefix. topnum
// is passed bare and only when given; sflag is always quoted. Returns false when the template is
// missing or unselectable, or when the SQL is empty or fails.
bool TfContrast::runTemplate(const QString &code, const QString &topnum)
{
    if (!YbHasTemplate(QStringLiteral("yb_") + code))
        return false;
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(code, QStringLiteral("yb")))
        return false;
    TResSql *res = session->qelResSql();
    if (!topnum.isEmpty())
        res->AddParam(QStringLiteral("topnum"), topnum, qelStrBare);
    res->AddParam(QStringLiteral("sflag"), m_OldSflag, qelStrQuoted);
    const QString sql = res->getsql();
    return !sql.isEmpty() && ExecSQL(sql);
}

void TfContrast::showOk(bool withName)
{
    ShowHintMessage((withName ? cbbesflag->currentText() : QString()) +
                        QStringLiteral("操作成功！"),
                    false, 1500);
}

// Returns -1 for a failed or empty query, otherwise the first field as a number; text that is not
// a number gives 0.
qint64 TfContrast::countOf(const QString &sql)
{
    if (!OpenSQL(sql, qry2) || qry2->IsEmpty())
        return -1;
    qry2->First();
    return qry2->Fields(0)->AsString().toLongLong();
}

// Needs an explicit OK, with Cancel as the default button. Returns 1 after the template ran and
// SGTo reloaded, and 0 otherwise.
int TfContrast::DeleteMappings()
{
    TAppPara *para = GetAppPara();
    if (!para || para->qelMessageBox(
                     QStringLiteral("慎重操作【确保接口数据存在】\r\n将删除接口数据与对应数据"
                                    "不一致的记录!"),
                     MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK)
        return 0;
    if (!runTemplate(QStringLiteral("deleteset"), QString()))
        return 0;
    LoadSGTo();
    showOk(true);
    return 1;
}

int TfContrast::SyncSame()
{
    if (!runTemplate(QStringLiteral("sameset"), QString()))
        return 0;
    showOk(true);
    return 1;
}

// Runs the invoicetype template, each run capped at kBlock rows, as often as YbRunBlocks decides
// for num. Success is shown only when every block ran: for num 2500 and a block of 1000, (2500 +
// 999) / 1000 = 3 runs. num 0 needs 0 runs and also reports success.
int TfContrast::SyncInvoiceType()
{
    const qint64 num = countOf(
        QStringLiteral("select count(1) num from t_yb_site where  invoicetypename is null "));
    if (num < 0)
        return 0;
    const QString topnum = QString::number(kBlock);
    const int runs = YbRunBlocks(
        num, kBlock, [&] { return runTemplate(QStringLiteral("invoicetype"), topnum); });
    if (runs == (num + kBlock - 1) / kBlock)
        showOk(true);
    return runs;
}

// Works in two phases. t_yb rows lacking wb get namelen, pinyin and wb in blocks of kBlock ids,
// then t_yb_codedict rows get pinyin and wb the same way. The second phase runs only when every
// first-phase block ran, and the return value is the total number of runs.
int TfContrast::MaintainPinyin()
{
    const QString top = QString::number(kBlock);
    const qint64 items = countOf(QStringLiteral("select count(1) num from t_yb where wb is null"));
    if (items < 0)
        return 0;
    int runs = YbRunBlocks(items, kBlock, [&] {
        return ExecSQL(QStringLiteral("update t_yb set namelen=len(name),pinyin= "
                                      "dbo.f_getPinyin(name,0),wb= dbo.f_getPinyin(name,1)  "
                                      "where  id in(select top ") +
                       top + QStringLiteral(" id from t_yb where wb is null)"));
    });
    if (runs != (items + kBlock - 1) / kBlock)
        return runs;
    const qint64 codes =
        countOf(QStringLiteral("select count(1) num from t_yb_codedict where wb is null"));
    if (codes < 0)
        return runs;
    const int codeRuns = YbRunBlocks(codes, kBlock, [&] {
        return ExecSQL(QStringLiteral("update t_yb_codedict set pinyin= dbo.f_getPinyin(name,0),"
                                      "wb= dbo.f_getPinyin(name,1)  where  id in(select top ") +
                       top + QStringLiteral(" id from t_yb_codedict where wb is null)"));
    });
    runs += codeRuns;
    if (codeRuns == (codes + kBlock - 1) / kBlock)
        showOk(true);
    return runs;
}

// Its hint leaves out the interface name, unlike the other maintenance items.
int TfContrast::SyncTemplate(const QString &code)
{
    if (!runTemplate(code, QString()))
        return 0;
    showOk(false);
    return 1;
}

} // namespace qel::startup
