/*
 * Maintains member level settings. Each setting pairs a card class (code class 93) with a member
 * type (code class 94) and owns level rows that share one insertid, which is the id shown in the
 * list grid. Clicking a list row reloads the right-hand fields and level grid through ShowSetting,
 * which always returns the form to view mode. Add or modify unlocks them, and save validates with
 * CheckLevels and LevelErrors, refuses a second setting for the same class and type, then writes
 * one insert or update per named level. Disable and enable switch every level of a setting at
 * once, and the two discount actions set or clear the discount scheme of the selected level.
 */
#include "modules/master/dictionaries/member_type_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/inpatient/billing/shared/discount_view.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/code_dialog.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/vcl/string_list.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace rights = qel::master::rights;

namespace qel::master
{
// Walks the levels in order and compares each named row's minimum score with the last readable
// one, starting from -1. For example, minscores "0", "100", "50" flag the third row with
// "请设置积分大于100！". Rows with a blank name are skipped entirely, and each error's row is the index
// within levels, not a grid row.
QList<TLevelError> LevelErrors(const QList<TMemberLevel> &levels)
{
    QList<TLevelError> bad;
    double previous = -1;
    for (int i = 0; i < levels.size(); ++i) {
        if (levels[i].name.trimmed().isEmpty())
            continue;
        const QString text = levels[i].minscore.trimmed();
        // Blank text counts as readable with minimum 0. A first blank row therefore passes the
        // ordering (0 > -1) but gets "积分不能为空！", while a later blank row fails the ordering against
        // any bar of 0 or more.
        bool ok = text.isEmpty();
        const double min = ok ? 0 : text.toDouble(&ok);
        if (!ok || min <= previous)
            bad << TLevelError{i, QStringLiteral("请设置积分大于") + QString::number(previous, 'g', 15) +
                                      QStringLiteral("！")};
        else if (text.isEmpty())
            bad << TLevelError{i, QStringLiteral("积分不能为空！")};
        // Any readable value becomes the bar for the next named row. Text that is not a number is
        // flagged and leaves the bar where it was.
        if (ok)
            previous = min;
    }
    return bad;
}

// Keeps only the row indices of LevelErrors, dropping the messages.
QList<int> CheckMemberLevels(const QList<TMemberLevel> &levels)
{
    QList<int> rows;
    for (const TLevelError &e : LevelErrors(levels))
        rows << e.row;
    return rows;
}
} // namespace qel::master

namespace
{
// Privilege ids of the card menu. The save and the discount link ask for these again at run time.
constexpr qint64 kAddTag = rights::kCardMenu + rights::kAdd;
constexpr qint64 kModifyTag = rights::kCardMenu + rights::kModify;
constexpr qint64 kStateTag = rights::kCardMenu + rights::kState;

// Normalises typed numbers for bare SQL values. " 12.50 " gives "12.5", while "", "abc" or any
// unreadable text gives "0".
QString levelNumber(const QString &typed)
{
    bool ok = false;
    const double v = typed.trimmed().toDouble(&ok);
    return ok ? QString::number(v, 'g', 15) : QStringLiteral("0");
}
} // namespace

TfMarketingStrategy::TfMarketingStrategy(QWidget *parent) : TfFilterBase(parent, kMenuID)
{
    setObjectName(QStringLiteral("fMarketingStrategy"));
    setWindowTitle(QStringLiteral("会员设置"));
    resize(1100, 600);
    m_iPrivilegeID = kMenuID;
    s_AppEnvName = QLatin1String(kTable);
    m_sInitAppName = QStringLiteral("fMarketingStrategy");
    bteSearch->setPlaceholderText(QStringLiteral("会员类型、拼音"));
    bteSearch->setToolTip(bteSearch->placeholderText());

    act_Add->setText(QStringLiteral("新增"));
    act_Modify->setText(QStringLiteral("修改"));
    act_Save->setText(QStringLiteral("保存"));
    act_Save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    act_Save->setWrites(true);
    ac_Bas_Favorable = new TQelAction(QStringLiteral("ac_Bas_Favorable"),
                                      QStringLiteral("优惠策略"), QKeySequence(), this);
    ac_Bas_NotFavorable = new TQelAction(QStringLiteral("ac_Bas_NotFavorable"),
                                         QStringLiteral("取消优惠"), QKeySequence(), this);
    ac_Bas_Favorable->setWrites(true);
    ac_Bas_NotFavorable->setWrites(true);
    SetComponentTag(act_Add, kAddTag);
    SetComponentTag(act_Modify, kModifyTag);
    SetComponentTag(act_Disable, kStateTag);
    SetComponentTag(act_Enable, kStateTag);
    SetComponentTag(act_Refresh, rights::kCardMenu + rights::kRefresh);
    SetComponentTag(ac_ShowCol, rights::kCardMenu + rights::kShowCol);
    SetComponentTag(ac_Export, kMenuID);

    using qel::master::AddListButton;
    btnAdd = AddListButton(this, "btnAdd", act_Add, nullptr);
    btnModify = AddListButton(this, "btnModify", act_Modify, nullptr);
    btnSave = AddListButton(this, "btnSave", act_Save, nullptr);
    btnFavorable = AddListButton(this, "btnFavorable", ac_Bas_Favorable, nullptr);
    btnNotFavorable = AddListButton(this, "btnNotFavorable", ac_Bas_NotFavorable, nullptr);
    btnRefresh = AddListButton(this, "btnRefresh", act_Refresh, nullptr);
    btnExport = AddListButton(this, "btnExport", ac_Export, nullptr);
    btnShowCol = AddListButton(this, "btnShowCol", ac_ShowCol, nullptr);
    // Hides the toolbar entry that holds btnShowCol. ac_ShowCol itself stays reachable through its
    // action.
    for (QAction *a : ToolBar2->actions())
        if (ToolBar2->widgetForAction(a) == btnShowCol)
            a->setVisible(false);
    btnClose = AddListButton(this, "btnClose", act_Close, nullptr);

    // The list's class filter beside the search box.
    cbbSearchType = new TkivComboEdit(kivPanel1);
    cbbSearchType->setObjectName(QStringLiteral("cbbSearchType"));
    cbbSearchType->setQelLabelPosition(lpLeft);
    cbbSearchType->setQelCaption(QStringLiteral("卡分类："));
    cbbSearchType->setQelLabelVisible(true);
    cbbSearchType->setFixedWidth(150);
    // The class filter is placed only when the top panel's layout is a QHBoxLayout. It goes at
    // position 2, after the spacing inserted at position 1.
    if (auto *row = qobject_cast<QHBoxLayout *>(kivPanel1->layout())) {
        row->insertSpacing(1, 70); // room for the combo's caption on its left
        row->insertWidget(2, cbbSearchType);
    }
    cbbSearchType->Loaded();

    // The levels of the selected setting on the right of the list.
    gbLevels = new QGroupBox(QStringLiteral("会员类型【查看】："), this);
    gbLevels->setObjectName(QStringLiteral("gbLevels"));
    auto *right = new QVBoxLayout(gbLevels);
    auto *fields = new QGridLayout();
    cbbClassID = new TkivComboEdit(gbLevels);
    cbbClassID->setObjectName(QStringLiteral("cbbClassID"));
    cbbClassID->setQelLabelPosition(lpLeft);
    cbbClassID->setQelCaption(QStringLiteral("卡分类："));
    cbbClassID->setQelLabelVisible(true);
    cbbClassID->setFixedHeight(22);
    cbbClassID->Loaded();
    btnMarket = new TkivButtonedEdit(gbLevels);
    btnMarket->setObjectName(QStringLiteral("btnMarket"));
    btnMarket->setQelLabelPosition(lpLeft);
    btnMarket->setQelCaption(QStringLiteral("会员类型："));
    btnMarket->setQelLabelVisible(true);
    btnMarket->QelHideColCount = 1;
    btnMarket->setFixedHeight(22);
    btnMarket->Loaded();
    btnMarketAdd = new QToolButton(gbLevels);
    btnMarketAdd->setObjectName(QStringLiteral("btnMarketAdd"));
    btnMarketAdd->setText(QStringLiteral("+"));
    btnMarketAdd->setToolTip(QStringLiteral("添加会员类型"));
    SetComponentTag(btnMarketAdd, rights::kMarketingQuickAdd);
    edtscorerate = new TkivLabeledEdit(gbLevels);
    edtscorerate->setObjectName(QStringLiteral("edtscorerate"));
    edtscorerate->setLabelPosition(lpLeft);
    edtscorerate->setQelCaption(QStringLiteral("积分率："));
    // The rate takes whole numbers from 0 to 1000000. The save still passes it through
    // levelNumber, so a field left blank while hidden is stored as 0.
    edtscorerate->setValidator(new QIntValidator(0, 1000000, edtscorerate));
    edtscorerate->setText(QStringLiteral("0"));
    edtscorerate->setFixedHeight(22);
    edtscorerate->Loaded();
    fields->setContentsMargins(70, 4, 4, 4);
    fields->setHorizontalSpacing(80);
    fields->addWidget(cbbClassID, 0, 0);
    auto *marketRow = new QHBoxLayout();
    marketRow->addWidget(btnMarket, 1);
    marketRow->addWidget(btnMarketAdd);
    fields->addLayout(marketRow, 0, 1);
    fields->addWidget(edtscorerate, 1, 0);
    auto *note = new QLabel(QStringLiteral("提示：积分率是1元等于多少积分（以元为单位）"), gbLevels);
    note->setObjectName(QStringLiteral("lblNote"));
    fields->addWidget(note, 1, 1);
    right->addLayout(fields);
    SG2 = new TkivInputGrid(gbLevels);
    SG2->setObjectName(QStringLiteral("SG2"));
    SG2->setQelLineNumber(true);
    SG2->setQelEdit(false);
    SG2->Loaded();
    right->addWidget(SG2, 1);
    auto *levelMenu = new QMenu(SG2);
    levelMenu->setObjectName(QStringLiteral("pmLevels"));
    QAction *nAdd = levelMenu->addAction(QStringLiteral("增加一行"));
    nAdd->setObjectName(QStringLiteral("NAdd"));
    QAction *nInsert = levelMenu->addAction(QStringLiteral("插入一行"));
    nInsert->setObjectName(QStringLiteral("N2"));
    SG2->setContextMenuPolicy(Qt::CustomContextMenu);
    // The add and insert row menu pops up only while adding or modifying.
    connect(SG2, &QWidget::customContextMenuRequested, this, [this, levelMenu](const QPoint &p) {
        if (m_mode != mView)
            levelMenu->popup(SG2->mapToGlobal(p));
    });
    connect(nAdd, &QAction::triggered, this, [this] { SG2->InsertRow(-2); });
    connect(nInsert, &QAction::triggered, this, [this] { SG2->InsertRow(SG2->Row()); });

    // The list grid and the levels side by side.
    if (auto *box = qobject_cast<QVBoxLayout *>(layout())) {
        auto *split = new QSplitter(Qt::Horizontal, this);
        split->setObjectName(QStringLiteral("splitLevels"));
        box->replaceWidget(SG, split);
        split->addWidget(SG);
        split->addWidget(gbLevels);
        split->setStretchFactor(0, 2);
        split->setStretchFactor(1, 3);
    }

    // Disable writes state 1 and enable writes state 0, for every level of the selected setting.
    act_Disable->OnExecute = [this](QObject *) { setSettingState(act_Disable, 1); };
    act_Enable->OnExecute = [this](QObject *) { setSettingState(act_Enable, 0); };
    act_Add->OnExecute = [this](QObject *) { act_AddExecute(); };
    act_Modify->OnExecute = [this](QObject *) { act_ModifyExecute(); };
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    ac_Bas_Favorable->OnExecute = [this](QObject *) { LinkDiscount(true); };
    ac_Bas_NotFavorable->OnExecute = [this](QObject *) { LinkDiscount(false); };
    // Column setup opens for whichever grid has focus. The level grid keeps its columns under its
    // own key, separate from the list's key.
    ac_ShowCol->OnExecute = [this](QObject *) {
        if (SG2->hasFocus())
            ShowDictShowSet(SG2, QStringLiteral("T_Bas_Member_Type_Score_SG2"), this);
        else
            ShowDictShowSet(SG, QLatin1String(kTable), this);
    };
    cbbClassID->setQelSelectChange(true);
    connect(cbbClassID, &QComboBox::currentIndexChanged, this, [this] { classChanged(); });
    // Searching waits until the form is loaded, so filling the combo during construction starts no
    // list query.
    connect(cbbSearchType, &QComboBox::currentIndexChanged, this, [this] {
        if (IsLoaded())
            bteSearchQelDelayChange();
    });
    // Changing row and clicking both reach appendRowAtEnd, which keeps a blank row after the last
    // named level while editing.
    SG2->OnQelRowChange = [this](QObject *, int row) { appendRowAtEnd(row); };
    SG2->OnQelClick = [this](QObject *) {
        m_levelClicked = true;
        if (m_mode == mView) {
            // The discount actions are enabled in view mode only for a clicked data row that is
            // not empty.
            const bool on = SG2->Row() >= SG2->FixedRows() && !SG2->IsEmptyRow(SG2->Row());
            ac_Bas_Favorable->setEnabled(on);
            ac_Bas_NotFavorable->setEnabled(on);
        }
        appendRowAtEnd(SG2->Row());
    };
    // Quick add of a member type code. If setClassName fails or the dialog is not confirmed,
    // nothing changes; otherwise the new code's onlyid becomes the member type value.
    connect(btnMarketAdd, &QToolButton::clicked, this, [this] {
        auto code = std::make_unique<TfCode>(nullptr, rights::kMarketingQuickAdd);
        if (!code->setClassName(QStringLiteral("94"), QStringLiteral("会员类型")))
            return;
        qel::baseforms::ShowModalDialog(code.get());
        if (!code->m_isOK)
            return;
        btnMarket->SetValue(code->m_sOnlyid, true);
    });

    // The id, state, scorerate and discountname columns are never editable. Every other column can
    // be edited only outside view mode.
    SG2->OnQelCanEdit = [this](QObject *, int col, int, bool &canEdit) {
        const QString f = SG2->GetFieldName(col).toLower();
        canEdit = m_mode != mView && f != QLatin1String("id") && f != QLatin1String("state") &&
                  f != QLatin1String("scorerate") && f != QLatin1String("discountname");
    };
    FormCreate();
    // The lookups run their SQL through the form, bound by the creation step.
    const QString classes = QStringLiteral("select code,name from t_bas_code_detail where "
                                           "classid = 93 and state =0");
    cbbClassID->OpenData(classes, false);
    // "全部" comes first with an empty code, so choosing it sends an empty classid through
    // ListValueParams.
    cbbSearchType->OpenData(QStringLiteral("select '' code, '全部' name union all ") + classes,
                            false);
    const QString markets = QStringLiteral("select code,name from t_bas_code_detail where "
                                           "classid = 94 and state =0");
    btnMarket->QelInputPara()->setQelFieldSQL(markets);
    // The level grid's dictionary is opened once. It is skipped when already loaded.
    if (!SG2->IsDictLoaded())
        SG2->OpenDict(GetDataDictSQL(QStringLiteral("T_Bas_Member_Type_Score_SG2"), true));
    setMode(mView);
}

QList<QPair<QString, QString>> TfMarketingStrategy::ListValueParams() const
{
    // The list query's classid is the filter's code, which is empty for "全部" or before the combo
    // exists.
    return {{QStringLiteral("classid"), cbbSearchType ? cbbSearchType->QelValue().trimmed() : QString()}};
}

// A right counts only when the session reports exactly 1. Having no session means having no right.
bool TfMarketingStrategy::hasRight(qint64 id) const
{
    TqelParam *session = GetQelParam();
    return session && session->getPrivilege(id) == 1;
}

// The list row's id is the insertid shared by that setting's levels. This returns 0 when no data
// row is selected or the id is not a number, and callers treat 0 as nothing selected.
qint64 TfMarketingStrategy::currentInsertId() const
{
    if (SG->Row() < SG->FixedRows() || SG->Row() >= SG->RowCount())
        return 0;
    bool ok = false;
    const qint64 id = SG->GetValue(QStringLiteral("id")).trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

void TfMarketingStrategy::SGClick()
{
    // The base click handling runs first. The right side is redrawn only after loading, because
    // ShowSetting reads the list's current row.
    TfFilterBase::SGClick();
    if (IsLoaded())
        ShowSetting();
}

void TfMarketingStrategy::setMode(TMode mode)
{
    m_mode = mode;
    const bool edit = mode != mView;
    gbLevels->setTitle(mode == mAdd      ? QStringLiteral("会员类型【增加】：")
                       : mode == mModify ? QStringLiteral("会员类型【修改】：")
                                         : QStringLiteral("会员类型【查看】："));
    cbbClassID->setEnabled(edit);
    btnMarket->setEnabled(edit);
    btnMarketAdd->setEnabled(edit);
    edtscorerate->setEnabled(edit);
    SG2->setQelEdit(edit);
    act_Save->setEnabled(edit);
    // Add stays available while adding, and modify stays available while modifying. Only switching
    // between the two is blocked until a save or reload returns the form to view mode.
    act_Add->setEnabled(mode != mModify);
    act_Modify->setEnabled(mode != mAdd);
    // In view mode, disable follows the state button. Disable is enabled only when act_Disable is
    // that button's default action.
    if (edit)
        act_Disable->setEnabled(false);
    else
        act_Disable->setEnabled(btnstate->defaultAction() == act_Disable);
    // The discount actions stay off until a level row is clicked in view mode.
    ac_Bas_Favorable->setEnabled(false);
    ac_Bas_NotFavorable->setEnabled(false);
    // SetPrivilege runs after every enable above, so whatever it sets on tagged actions is not
    // overwritten here.
    SetPrivilege();
}

void TfMarketingStrategy::classChanged()
{
    // Whether the rate is shown depends on the class. Its visibility also decides whether
    // CheckLevels requires a rate.
    edtscorerate->setVisible(qel::master::ScoreRateApplies(cbbClassID->QelValue()));
}

void TfMarketingStrategy::appendRowAtEnd(int row)
{
    // Works only while editing and only on the last grid row. For example, with one fixed row and
    // three rows in all, typing a name in row 2 appends row 3, and an empty row 2 appends nothing.
    if (m_mode == mView || row != SG2->RowCount() - 1 || row < SG2->FixedRows())
        return;
    if (!SG2->GetValue(QStringLiteral("name"), QString(), row).trimmed().isEmpty())
        SG2->InsertRow(-2);
}

// Reloads the right side from the selected list row. With no data row, it leaves the class and
// member type empty and the levels cleared.
void TfMarketingStrategy::ShowSetting()
{
    SG2->ClearGrid(2);
    SG2->ClearError();
    m_levelClicked = false;
    const int row = SG->Row();
    const bool hasRow = row >= SG->FixedRows() && row < SG->RowCount();
    cbbClassID->setQelValue(hasRow ? SG->GetValue(QStringLiteral("classID")).trimmed() : QString());
    if (hasRow)
        qel::baseforms::SetLookupValue(btnMarket, SG->GetValue(QStringLiteral("marketid")).trimmed(),
                                       SG->GetValue(QStringLiteral("market")));
    else
        btnMarket->SetText(QString());
    btnMarket->SetError(false, QString());
    // The rate is reset to "0" first. A setting whose levels fail to load, or that has none,
    // therefore shows 0 and not the previous setting's rate.
    edtscorerate->setText(QStringLiteral("0"));
    const qint64 insertId = currentInsertId();
    if (insertId > 0) {
        TqelParam *session = GetQelParam();
        // The levels come from the "fm"/"fMemberTypeScoreSG2" SQL template, with insertid passed
        // as a quoted literal.
        if (session->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("fMemberTypeScoreSG2"))) {
            session->qelResSql()->AddParam(QStringLiteral("insertid"), QString::number(insertId),
                                           qelStrQuoted);
            const QString sql = session->qelResSql()->getsql();
            if (!sql.isEmpty() && SG2->OpenData(sql)) {
                // The rate is stored on every level row, and the first data row's value is the one
                // shown.
                const QString rate = SG2->GetValue(QStringLiteral("scorerate"), QString(),
                                                   SG2->FixedRows())
                                         .trimmed();
                edtscorerate->setText(rate.isEmpty() ? QStringLiteral("0") : levelNumber(rate));
            }
        }
    }
    // View mode is set before classChanged, so the rate's visibility reflects the class just
    // loaded.
    setMode(mView);
    classChanged();
}

void TfMarketingStrategy::act_AddExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Add);
    if (lock.Skipped())
        return;
    // Only the levels are cleared. The class, member type and rate keep the last shown setting's
    // values, and SettingExists refuses the save if both class and member type stay the same.
    SG2->ClearGrid(2);
    SG2->ClearError();
    setMode(mAdd);
    SetControlFocus(cbbClassID);
}

void TfMarketingStrategy::act_ModifyExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Modify);
    if (lock.Skipped())
        return;
    // Modify needs a selected setting. Without one it shows a hint and the mode does not change.
    if (currentInsertId() <= 0) {
        ShowHintMessage(QStringLiteral("选择会员类型"), false, 1500);
        return;
    }
    setMode(mModify);
    // Adds a blank row to type into when the grid has no data rows or its last row already has a
    // name.
    if (SG2->RowCount() <= SG2->FixedRows() ||
        !SG2->GetValue(QStringLiteral("name"), QString(), SG2->RowCount() - 1).trimmed().isEmpty())
        SG2->InsertRow(-2);
}

// Returns true when something is wrong. Level errors are marked on the minscore column, and the
// rate error on the rate field.
bool TfMarketingStrategy::CheckLevels()
{
    SG2->ClearError();
    btnMarket->SetError(false, QString());
    QList<qel::master::TMemberLevel> levels;
    const int first = SG2->FixedRows();
    for (int r = first; r < SG2->RowCount(); ++r)
        levels << qel::master::TMemberLevel{SG2->GetValue(QStringLiteral("name"), QString(), r),
                                            SG2->GetValue(QStringLiteral("minscore"), QString(), r)};
    const int col = SG2->GetFieldCol(QStringLiteral("minscore"));
    const QList<qel::master::TLevelError> errors = qel::master::LevelErrors(levels);
    for (const qel::master::TLevelError &e : errors)
        SG2->SetError(true, e.text, col, first + e.row);
    bool bad = !errors.isEmpty();
    // An empty rate would be stored as no number: checked whenever the rate is shown.
    if (edtscorerate->isVisible() && edtscorerate->text().trimmed().isEmpty()) {
        edtscorerate->SetError(true, QStringLiteral("积分率不能为空！"));
        // The rate takes focus only when no level row was flagged.
        if (!bad)
            SetControlFocus(edtscorerate);
        bad = true;
    }
    return bad;
}

bool TfMarketingStrategy::act_SaveExecute()
{
    // Covers calls made while save is disabled or the form is in view mode, since act_SaveExecute
    // is public and returns a result.
    if (!act_Save->isEnabled() || m_mode == mView)
        return false;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    // The save writes what add or modify opened: their privilege is asked for again.
    if (!hasRight(m_mode == mAdd ? kAddTag : kModifyTag)) {
        ShowHintMessage(QStringLiteral("没有操作权限"), true, 1500);
        return false;
    }
    if (CheckLevels()) {
        ShowFormErrors(QString());
        return false;
    }
    TAppPara *para = GetAppPara();
    TDM *dm = GetDM();
    if (!para || !dm)
        return false;
    // Adding takes a fresh key for the new setting's insertid. Modifying reuses the selected
    // setting's insertid.
    const qint64 key = m_mode == mAdd ? para->GetKeyID() : currentInsertId();
    if (key <= 0) {
        ShowHintMessage(QStringLiteral("请选择保存的信息！"), false, 1500);
        return false;
    }
    const QString classId = cbbClassID->QelValue().trimmed();
    const QString marketId = btnMarket->QelValue().trimmed();
    if (classId.isEmpty() || marketId.isEmpty()) {
        // The class is reported first when both values are empty. Only the member type field gets
        // an error mark, and only when it is the one that is empty.
        const QString text = classId.isEmpty() ? QStringLiteral("卡分类不能为空！")
                                               : QStringLiteral("会员类型不能为空！");
        if (marketId.isEmpty())
            btnMarket->SetError(true, text);
        ShowHintMessage(text, true, 1500);
        return false;
    }
    // The setting's own rows are excluded through its key, so re-saving an unchanged setting
    // passes.
    if (SettingExists(classId, marketId, key)) {
        const QString text = QStringLiteral("会员类型已存在查看(在用、停用)！请选择或添加会员类型！");
        btnMarket->SetError(true, QLatin1Char(' ') + text);
        ShowHintMessage(text, true, 1500);
        SetControlFocus(btnMarket);
        return false;
    }
    // Collects the level ids already stored under this key. A new key finds none, so every row of
    // an added setting becomes an insert.
    if (!OpenSQL(QStringLiteral("select id from  T_Bas_Member_Type_Score where insertid = ") +
                     QString::number(key),
                 dm->qry1))
        return false;
    QSet<qint64> stored;
    for (dm->qry1->First(); !dm->qry1->Eof(); dm->qry1->Next())
        stored.insert(dm->qry1->FieldByName(QStringLiteral("id"))->AsString().trimmed().toLongLong());
    TStringList sqls;
    TResSql *res = GetQelParam()->qelResSql();
    const QString rate = levelNumber(edtscorerate->text());
    for (int r = SG2->FixedRows(); r < SG2->RowCount(); ++r) {
        const QString name = SG2->GetValue(QStringLiteral("name"), QString(), r).trimmed();
        if (name.isEmpty())
            continue;
        bool ok = false;
        qint64 id = SG2->GetValue(QStringLiteral("id"), QString(), r).trimmed().toLongLong(&ok);
        // A row updates only when its id is stored under this key. For example, a grid id of 700
        // that is not under this key, or a blank id, gets a fresh id and an insert.
        const bool update = ok && id > 0 && stored.contains(id);
        if (!update)
            id = para->GetKeyID();
        QString wb;
        const QString pinyin = GetQelParam()->getPinyin(name, wb);
        const QString stateName = SG2->GetValue(QStringLiteral("statename"), QString(), r).trimmed();
        QString state = SG2->GetValue(QStringLiteral("state"), QString(), r).trimmed();
        // Maps the state. "停用" gives 1, "在用" gives 0, and otherwise a state of "1" is kept while
        // anything else becomes 0.
        if (stateName == QStringLiteral("停用"))
            state = QStringLiteral("1");
        else if (stateName == QStringLiteral("在用") || state != QLatin1String("1"))
            state = QStringLiteral("0");
        // Every statement targets the row with this id. An update leaves id out of its values, and
        // an insert sets it explicitly.
        res->setTable(QLatin1String(kTable), QStringLiteral(" id = ") + QString::number(id), true);
        if (!update)
            res->AddParam(QStringLiteral("id"), QString::number(id), qelStrBare);
        res->AddParam(QStringLiteral("name"), name, qelStrQuoted);
        // The same rate goes on every level of the setting, which is why ShowSetting can read it
        // from the first row.
        res->AddParam(QStringLiteral("scorerate"), rate, qelStrBare);
        res->AddParam(QStringLiteral("minscore"),
                      levelNumber(SG2->GetValue(QStringLiteral("minscore"), QString(), r)),
                      qelStrBare);
        res->AddParam(QStringLiteral("maxscore"),
                      levelNumber(SG2->GetValue(QStringLiteral("maxscore"), QString(), r)),
                      qelStrBare);
        // The rank is the grid position, so blank-name rows still use up a number. With one fixed
        // row and row 2 blank, rows 1 and 3 get ranks 1 and3.
        res->AddParam(QStringLiteral("scorerank"), QString::number(r - SG2->FixedRows() + 1),
                      qelStrBare);
        res->AddParam(QStringLiteral("insertid"), QString::number(key), qelStrBare);
        res->AddParam(QStringLiteral("ClassID"), classId, qelStrQuoted);
        res->AddParam(QStringLiteral("MarketID"), marketId, qelStrQuoted);
        res->AddParam(QStringLiteral("state"), state, qelStrBare);
        res->AddParam(QStringLiteral("pinyin"), pinyin, qelStrQuoted);
        res->AddParam(QStringLiteral("wb"), wb, qelStrQuoted);
        const QString sql = update ? res->getUpdate(false) : res->getInsert(false);
        // An empty statement stops the save before anything is sent, so no row of this setting is
        // written.
        if (sql.isEmpty())
            return false;
        sqls.Add(sql);
    }
    if (sqls.Count() == 0) {
        ShowHintMessage(QStringLiteral("请确认是否有可保存数据"), false, 1500);
        return false;
    }
    // All statements go to TransSQL together, and the success hint and reselection follow only
    // when it returns true.
    if (!TransSQL(sqls))
        return false;
    ShowHintMessage(QStringLiteral("保存成功！"), false, 1500);
    SetSelectedRow();
    return true;
}

QString TfMarketingStrategy::pickDiscountScheme()
{
    // A PickDiscount hook answers when it is set. Otherwise the discount scheme view opens modally
    // and returns its id, or an empty id when not confirmed.
    if (PickDiscount)
        return PickDiscount();
    auto view = std::make_unique<TfDiscountView>();
    view->iOpt = 4;
    view->m_bIsCall = true;
    view->initFm(4, QString(), rights::kDiscountSchemes);
    qel::baseforms::ShowModalDialog(view.get());
    return view->m_isOK ? view->m_DisCountId : QString();
}

void TfMarketingStrategy::LinkDiscount(bool link)
{
    // Linking and unlinking take the same lock, keyed on ac_Bas_Favorable.
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Bas_Favorable);
    if (lock.Skipped())
        return;
    // Linking changes a setting's level: the modify privilege is asked for again.
    if (!hasRight(kModifyTag)) {
        ShowHintMessage(QStringLiteral("没有操作权限"), true, 1500);
        return;
    }
    const int row = SG2->Row();
    bool ok = false;
    const qint64 levelId = row >= SG2->FixedRows()
                               ? SG2->GetValue(QStringLiteral("id"), QString(), row).trimmed().toLongLong(&ok)
                               : 0;
    // The level must be a saved row with a numeric id above 0. A freshly typed row has no id yet
    // and is refused.
    if (!ok || levelId <= 0) {
        ShowHintMessage(QStringLiteral("请选择会员类型"), true, 1500);
        return;
    }
    // Unlinking writes discountid 0. Linking stops quietly when the picker returns nothing or a
    // non-positive id.
    qint64 scheme = 0;
    if (link) {
        scheme = pickDiscountScheme().trimmed().toLongLong(&ok);
        if (!ok || scheme <= 0)
            return;
    }
    if (!ExecSQL(QStringLiteral("update T_Bas_Member_Type_Score set discountid=") +
                 QString::number(scheme) + QStringLiteral(" where id=") + QString::number(levelId)))
        return;
    // Remembers the list cell, re-runs the list query and returns to that cell.
    const int listRow = SG->Row();
    iRow = listRow;
    iCol = SG->Col();
    bteSearchQelDelayChange();
    GoToRememberedCell();
    // Puts the level grid back on the same row if it still exists, at no column left of the first
    // non-fixed one.
    if (row < SG2->RowCount())
        SG2->GoToCell(std::max(SG2->FixedCols(), SG2->Col()), row);
}

// Counts rows with the same class and member type under a different insertid. For example, while
// modifying setting 500, a row of setting 501 with the same pair makes this true.
bool TfMarketingStrategy::SettingExists(const QString &classId, const QString &marketId,
                                        qint64 exceptInsertId)
{
    TDM *dm = GetDM();
    const QString sql = QStringLiteral("select count(*) n from ") + QLatin1String(kTable) +
                        QStringLiteral(" where ClassID = ") + SqlQuoted(classId.trimmed()) +
                        QStringLiteral(" and MarketID = ") + SqlQuoted(marketId.trimmed()) +
                        QStringLiteral(" and insertid <> ") + QString::number(exceptInsertId);
    // An unreadable answer counts as taken: a duplicate setting splits a card's levels.
    if (!dm || !OpenSQL(sql, dm->qry1))
        return true;
    bool ok = false;
    const int n = dm->getFieldByName(QStringLiteral("n")).trimmed().toInt(&ok);
    // A count that cannot be read is also treated as taken.
    return !ok || n > 0;
}

// The whole setting (every level sharing insertid) changes state, whatever it was.
void TfMarketingStrategy::setSettingState(TQelAction *action, int state)
{
    // The action may arrive here while disabled, and in that case nothing happens.
    if (!action->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, action);
    if (lock.Skipped())
        return;
    const bool hasRow = SG->Row() >= SG->FixedRows() && SG->Row() < SG->RowCount();
    const qint64 insertId = currentInsertId();
    const QString name = hasRow ? SG->GetValue(QStringLiteral("name")) : QString();
    // A state change needs a selected setting. Without one it shows a hint and writes nothing.
    if (insertId <= 0) {
        ShowHintMessage(QStringLiteral("选中行无信息"), false, 1500);
        return;
    }
    const QString verb = state == 1 ? QStringLiteral("停用") : QStringLiteral("启用");
    TAppPara *para = GetAppPara();
    // The change runs only after the user answers yes to the question, which shows the list row's
    // name.
    if (!para || para->qelMessageBox(QStringLiteral("是否") + verb + QStringLiteral("【") + name +
                                         QStringLiteral("】"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const QString key = QString::number(insertId);
    // The log entry, with the verb, the name and the insertid as key, is written only when the
    // update succeeds. The list row is reselected either way.
    if (ExecSQL(QStringLiteral("update ") + QLatin1String(kTable) + QStringLiteral(" set state = ") +
                QString::number(state) + QStringLiteral(" where insertid = ") + key))
        SetLogByDB(verb + name, key);
    SetSelectedRow();
}
