/*
 * Lists drugs (commodities of item type 0) under a tree of commodity kinds, filtered by drug type,
 * dosage form and a second tree of drug classes. The constructor builds the filters, wires the
 * actions and filter signals, and calls FormCreate last. The first non-spontaneous showEvent fills
 * the filters. TVChange and ListValueParams then feed each query with the kind's search path and
 * the typecode, formcode and drugclassid values. Add and modify open TfDrugDict. Disable, enable
 * and the Tx toggle each write one column of T_Bas_Commodities_Dict for the selected row, log it
 * and reselect the row.
 */
#include "modules/master/dictionaries/drug_dict_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "core/session/app_para.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/dictionaries/drug_dict.h"
#include "modules/shared/baseforms/dialog_fields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QToolBar>

TfDrugDictView::TfDrugDictView(QWidget *parent) : TfTreeBase(parent, kMenuID)
{
    qel::master::SetUpListNames(this, kMenuID,
                                {"fDrugDictView", "药品字典", QStringLiteral("T_Bas_Drug_Dict"),
                                 "fBasCommoditiesDictViewNew", "fDrugDictViewPrint"});
    // "1" is the kind used until a kind with a search path is chosen; TVChange falls back to it,
    // and act_AddExecute presets no kind for id "1".
    m_sClassid = QStringLiteral("1");
    // Only active kinds (state=0) of item type 0 form the tree; searchpath is read back in
    // TVChange.
    m_sTVInitSql = QStringLiteral("select parentid pid, id,name,searchpath from "
                                  "dbo.T_Bas_Commodities_Class where state=0 and itemtype=0 ");
    TV->setQelCheckBox(false);
    grpClassFroup->setText(QStringLiteral("药品种类："));
    bteSearch->setPlaceholderText(QStringLiteral("编号、名称、拼音、五笔、商品名"));
    bteSearch->setToolTip(bteSearch->placeholderText());

    // 条件查询: type and form in a row under the search; the drug class in a tree under the
    // kinds. The captions stand left of their editors, in the spacing before them.
    QHBoxLayout *filters = qel::master::AddFilterRow(this);
    QWidget *filterPanel = filters->parentWidget();
    filters->addWidget(new QLabel(QStringLiteral("条件查询："), filterPanel));
    // Reserves the caption's text width plus 16 pixels; a caption 70 pixels wide gets 86 pixels of
    // spacing.
    const auto captionSpace = [this, filters](const QString &caption) {
        filters->addSpacing(fontMetrics().horizontalAdvance(caption) + 16);
    };
    const QString typeCaption = QStringLiteral("类    型：");
    cbbType = new TkivComboEdit(filterPanel);
    cbbType->setObjectName(QStringLiteral("cbbType"));
    cbbType->setQelLabelPosition(lpLeft);
    cbbType->setQelCaption(typeCaption);
    cbbType->setQelLabelVisible(true);
    // The first entry, "全部" with the value " ", filters no type.
    cbbType->setQelRootText(QStringLiteral("全部"));
    // ListValueParams compares against exactly this single space to leave typecode out, so the two
    // must change together.
    cbbType->setQelRootValue(QStringLiteral(" "));
    cbbType->setFixedWidth(150);
    captionSpace(typeCaption);
    filters->addWidget(cbbType);
    cbbType->Loaded();
    const QString formCaption = QStringLiteral("剂    型：");
    BtnForm = new TkivButtonedEdit(filterPanel);
    BtnForm->setObjectName(QStringLiteral("BtnForm"));
    BtnForm->setQelLabelPosition(lpLeft);
    BtnForm->setQelCaption(formCaption);
    BtnForm->setQelLabelVisible(true);
    BtnForm->setQelHasButton(true);
    BtnForm->setFixedWidth(180);
    BtnForm->QelHideColCount = 1;
    BtnForm->QelShowTitle = false;
    // The leading row with a null code gives the user a choice of all forms.
    BtnForm->QelInputPara()->s_SQL = QStringLiteral(
        "select null code,'所有剂型' name union all   select code,name from t_bas_code_detail "
        "where classid = 8 and state =0");
    captionSpace(formCaption);
    filters->addWidget(BtnForm);
    BtnForm->Loaded();
    filters->addStretch(1);
    // The drug-class tree under the kinds.
    auto *classCaption = new QLabel(QStringLiteral("药品分类："), pnlTree);
    pnlTree->layout()->addWidget(classCaption);
    tv1 = new TkivTreeView(pnlTree);
    tv1->setObjectName(QStringLiteral("tv1"));
    tv1->setQelIDName(QStringLiteral("ID"));
    tv1->setQelParentName(QStringLiteral("pid"));
    tv1->setQelTextName(QStringLiteral("name"));
    tv1->setQelRootName(QStringLiteral("所有分类"));
    tv1->setQelRootID(QStringLiteral("0"));
    tv1->setQelCheckBox(false);
    tv1->Loaded();
    pnlTree->layout()->addWidget(tv1);

    N3 = new TQelAction(QStringLiteral("N3"), QStringLiteral("拼音/五笔维护"), QKeySequence(), this);
    act_Bas_Tx->setText(QStringLiteral("Tx"));
    // Taken before SetUpListBar runs, so btnTx is placed against the toolbar's first action as it
    // was then.
    QAction *stateButton = ToolBar2->actions().value(0);
    qel::master::SetUpListBar(this, kMenuID, {N3});
    // Tx carries no right of its own: its handler asks for the modify right.
    SetComponentTag(act_Bas_Tx, 0);
    btnTx = qel::master::AddListButton(this, "btnTx", act_Bas_Tx, stateButton);

    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    act_Bas_Tx->OnExecute = [this](QObject *s) { act_Bas_TxExecute(s); };
    // Disable and enable share SetState and differ only in the state written: 1 or 0.
    act_Disable->OnExecute = [this](QObject *) { SetState(1); };
    act_Enable->OnExecute = [this](QObject *) { SetState(0); };
    N3->OnExecute = [this](QObject *s) { N3Click(s); };
    connect(cbbType, &QComboBox::currentIndexChanged, this, [this] {
        // The visibility check means that changes made while the form is hidden start no query.
        if (isVisible())
            bteSearchQelDelayChange();
    });
    BtnForm->OnQelSelected = [this](QObject *) {
        if (isVisible())
            bteSearchQelDelayChange();
    };
    // Typing in the form box and choosing from it take the same path.
    BtnForm->OnQelDelayChange = BtnForm->OnQelSelected;
    // A drug-class change queries even while hidden, with no visibility check.
    tv1->OnChange = [this](QObject *, TTreeNode *) { bteSearchQelDelayChange(); };
    FormCreate();
}

void TfDrugDictView::showEvent(QShowEvent *e)
{
    // The base opens the grid's columns and requests the first (debounced) query.
    TfTreeBase::showEvent(e);
    // The filters are loaded on the first shown event only; spontaneous show events, such as a
    // restore by the window system, are skipped.
    if (m_filtersOpened || e->spontaneous())
        return;
    m_filtersOpened = true;
    // Without the cost-price right the cost column stays off.
    TqelParam *session = GetQelParam();
    // With no session the cost column is left as the grid set it.
    if (session && !session->m_cpPri)
        SG->SetDict(QStringLiteral("cprice"), QStringLiteral("f_UseState"), QStringLiteral("0"));
    cbbType->OpenData(QStringLiteral("select code,name from t_bas_code_detail where classid = 9 "
                                     "and state =0"),
                      false);
    // The check keeps index 0 from being set on an empty list.
    if (cbbType->count() > 0)
        cbbType->setCurrentIndex(0);
    BtnForm->SetDefaultValue();
    tv1->OpenData(QStringLiteral("select ID,parentid pid ,name,searchpath from T_Bas_Drug_Class "
                                 "cl where  state = 0"));
    tv1->expandAll();
}

void TfDrugDictView::TVChange()
{
    // The base requests the query (100 ms later); the kind's path replaces its id first.
    TfTreeBase::TVChange();
    // With no selected node, m_sClassid keeps its earlier value.
    TTreeNode *node = TV->Selected();
    if (!node)
        return;
    const QString path = TV->GetValue(node, QStringLiteral("searchpath")).trimmed();
    // The kind's search path filters the list; an empty path falls back to "1", the same as the
    // start.
    m_sClassid = path.isEmpty() ? QStringLiteral("1") : path;
    QString name = TV->GetValue(node, QStringLiteral("name"), node->Text()).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("药品分类");
    gbDetial->setText(QStringLiteral("明细信息【") + name + QStringLiteral("】："));
}

QList<QPair<QString, QString>> TfDrugDictView::ListValueParams() const
{
    QList<QPair<QString, QString>> out = TfTreeBase::ListValueParams();
    const QString type = cbbType->QelValue();
    // A type code is sent only when a real type is chosen. formcode is always sent, empty when no
    // form is chosen.
    if (type != QLatin1String(" "))
        out.append({QStringLiteral("typecode"), type.trimmed()});
    out.append({QStringLiteral("formcode"), BtnForm->QelValue().trimmed()});
    TTreeNode *node = tv1->Selected();
    // drugclassid is empty when no class node is selected or the node carries no data.
    out.append({QStringLiteral("drugclassid"),
                node && node->Data() ? node->Data()->sID.trimmed() : QString()});
    return out;
}

void TfDrugDictView::act_AddExecute(QObject *)
{
    TTreeNode *node = TV->Selected();
    // The selected kind's id is captured by value for the preset that runs on the new dialog.
    const QString kind = node ? TV->GetValue(node, QStringLiteral("id")).trimmed() : QString();
    qel::master::AddRecord<TfDrugDict>(this, [kind](TfDrugDict &d) {
        if (!kind.isEmpty() && kind != QLatin1String("1"))
            d.BtnCommoditiesclass->SetValue(kind, true);
    });
}

void TfDrugDictView::act_ModifyExecute(QObject *)
{
    qel::master::ModifyRecord<TfDrugDict>(this, QStringLiteral("请选择药品"));
}

void TfDrugDictView::SetState(int state)
{
    TQelAction *action = state == 1 ? act_Disable : act_Enable;
    TQelFormEx::TEventLock lock(QelFormEx1, action);
    if (lock.Skipped())
        return;
    bool isId = false;
    // A row without a numeric, non-zero id gets a hint shown for 1500 ms and nothing is written.
    const qint64 id = SG->GetValue(QStringLiteral("id"), QStringLiteral("0")).trimmed().toLongLong(&isId);
    if (!isId || id == 0) {
        ShowHintMessage(QStringLiteral("选中行无信息"), true, 1500);
        return;
    }
    TqelParam *session = GetQelParam();
    // The state change needs the state right kStateID, checked after the row so that an empty
    // selection reports first.
    if (!session || session->getPrivilege(kStateID) <= 0) {
        ShowHintMessage(QStringLiteral("没有停用启用的权限"), true, 1500);
        return;
    }
    const QString name = SG->GetValue(QStringLiteral("name"));
    const QString verb = state == 1 ? QStringLiteral("停用") : QStringLiteral("启用");
    TAppPara *para = GetAppPara();
    if (!para || para->qelMessageBox(QStringLiteral("是否") + verb + QStringLiteral("【") + name +
                                         QStringLiteral("】"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The state is written whatever it was: asking twice changes nothing more.
    if (!ExecSQL(QStringLiteral("update  T_Bas_Commodities_Dict set state = ") +
                 QString::number(state) + QStringLiteral(" where  id =  ") + QString::number(id)))
        return;
    // The log entry is the verb plus the drug's name, keyed by its id; SetSelectedRow then
    // reselects the row.
    SetLogByDB(verb + name, QString::number(id));
    SetSelectedRow();
}

void TfDrugDictView::act_Bas_TxExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Bas_Tx);
    if (lock.Skipped())
        return;
    bool isId = false;
    const qint64 id = SG->GetValue(QStringLiteral("id"), QStringLiteral("0")).trimmed().toLongLong(&isId);
    if (!isId || id == 0)
        return;
    TqelParam *session = GetQelParam();
    if (!session || session->getPrivilege(kModifyID) <= 0) {
        ShowHintMessage(QStringLiteral("没有修改药品的权限"), true, 1500);
        return;
    }
    const QString name = SG->GetValue(QStringLiteral("name"));
    // A missing tx reads as "0". Any other non-empty value counts as hidden, so the toggle offers
    // to show it: tx "1" asks 是否显示 and writes 0, while "0" or empty asks 是否屏蔽 and writes 1.
    const QString tx = SG->GetValue(QStringLiteral("tx"), QStringLiteral("0")).trimmed();
    const bool show = !tx.isEmpty() && tx != QLatin1String("0");
    const QString question = (show ? QStringLiteral("是否显示【") : QStringLiteral("是否屏蔽【")) +
                             name + QStringLiteral("】");
    TAppPara *para = GetAppPara();
    if (!para || para->qelMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!ExecSQL(QStringLiteral("update  T_Bas_Commodities_Dict set tx = ") +
                 (show ? QStringLiteral("0") : QStringLiteral("1")) +
                 QStringLiteral(" where  id =  ") + QString::number(id)))
        return;
    // The question that was confirmed is also the log text.
    SetLogByDB(question, QString::number(id));
    SetSelectedRow();
}

void TfDrugDictView::N3Click(QObject *)
{
    // Consumables and materials share the table: drugs only.
    qel::master::RebuildInitials(this, N3, QLatin1String(kTable), true,
                                 QStringLiteral("namelen=len(name) where itemtype=0"));
}
