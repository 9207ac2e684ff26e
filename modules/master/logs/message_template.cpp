/*
 * Implements the SMS template dialog and the template list. The dialog loads one template row by
 * id for editing, rebuilds its placeholder tree from the chosen type's scene query whenever the
 * type changes or the form is shown, and saves with an insert or an update. That save runs in one
 * transaction, which can first clear the default flag of the type's other templates. The list
 * shows the message types as a flat tree, passes the chosen type to its query as classid, and
 * opens the dialog to add (preset to that type) or to modify. m_sInitValues holds the edited row's
 * id, and m_iOpt equal to 2 marks a modify.
 */
#include "modules/master/logs/message_template.h"

#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>

using qel::baseforms::FillInitials;

namespace
{
// The combo's value is the code column, so cbeType holds a type code as text; only rows with state
// 0 are offered.
const char *const kSmsTemplateTypesSql =
    " select code,name from t_bas_code_detail where classid=122 and state=0 ";
} // namespace

TfMessageTemplate::TfMessageTemplate(QWidget *parent, qint64 tag) : TfDictDialog(parent, tag)
{
    setObjectName(QStringLiteral("fMessageTemplate"));
    setWindowTitle(QStringLiteral("短信模板"));
    resize(640, 400);
    edtName =
        NewEdit("edtName", QStringLiteral("名　　称："), kNameMaxLength, QRect(80, 12, 200, 22));
    edtName->setQelNeeded(true);
    cbeType = new TkivComboEdit(pnlClient);
    cbeType->setObjectName(QStringLiteral("cbeType"));
    cbeType->setQelLabelPosition(lpLeft);
    cbeType->setQelCaption(QStringLiteral("类　　型："));
    cbeType->setQelNeeded(true);
    cbeType->setQelLabelVisible(true);
    cbeType->setGeometry(80, 46, 200, 22);
    cbeType->Loaded();
    edtDelayedtime =
        NewEdit("edtDelayedtime", QStringLiteral("延时发送："), 1, QRect(80, 80, 200, 22));
    // The delay edit sits where chkDefault sits and stays hidden, so only initAdd and initModify
    // change its text, and FunSave writes that text back.
    edtDelayedtime->hide();
    chkDefault = new QCheckBox(QStringLiteral("默认短信"), pnlClient);
    chkDefault->setObjectName(QStringLiteral("chkDefault"));
    chkDefault->setGeometry(80, 80, 120, 22);
    auto *memoLabel = new QLabel(QStringLiteral("短信内容："), pnlClient);
    memoLabel->setGeometry(12, 112, 70, 22);
    mmoMemo = new QPlainTextEdit(pnlClient);
    mmoMemo->setObjectName(QStringLiteral("mmoMemo"));
    mmoMemo->setGeometry(80, 112, 330, 170);
    edtPinYin = NewEdit("edtPinYin", QStringLiteral("拼　　音："), 30, QRect(80, 290, 130, 22));
    edtwb = NewEdit("edtwb", QStringLiteral("五　　笔："), 30, QRect(280, 290, 130, 22));
    auto *paramLabel = new QLabel(QStringLiteral("参数（双击插入）："), pnlClient);
    paramLabel->setGeometry(424, 12, 190, 22);
    TV = new TkivTreeView(pnlClient);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setQelCheckBox(false);
    TV->setGeometry(424, 36, 190, 276);
    TV->Loaded();

    // Every change to the name recomputes both initials. initModify sets the name before the
    // stored pinyin and wb, so the stored values replace the computed ones on load.
    connect(edtName, &QLineEdit::textChanged, this,
            [this] { FillInitials(edtName, edtPinYin, edtwb); });
    // The visibility guard skips the reloads caused by filling or presetting the combo before the
    // form is shown; showEvent does the first load.
    connect(cbeType, &QComboBox::currentIndexChanged, this, [this] {
        if (isVisible())
            LoadTemplateParams();
    });
    connect(TV, &QTreeView::doubleClicked, this, [this] { TVDblClick(); });
    act_Save->OnExecute = [this](QObject *) { FunSave(); };
    FormCreate();
    LoadBackground();
}

void TfMessageTemplate::initControl()
{
    cbeType->OpenData(QString::fromUtf8(kSmsTemplateTypesSql), false);
}

void TfMessageTemplate::initAdd()
{
    // BeginAdd runs before the fields are cleared. m_sOldName is left empty because an added row
    // has no earlier name.
    BeginAdd();
    m_sOldName.clear();
    for (TkivLabeledEdit *e : {edtName, edtDelayedtime, edtPinYin, edtwb})
        e->clear();
    mmoMemo->clear();
    chkDefault->setChecked(false);
}

bool TfMessageTemplate::initModify(const QString &sId)
{
    // When the row cannot be opened the fields keep whatever they held, and the caller gets false.
    if (!OpenModifyRow(sId, QStringLiteral("TfMessageTemplate")))
        return false;
    TDM *dm = GetDM();
    // Reads a column of the current row that OpenModifyRow left in the data module.
    const auto field = [dm](const char *name) {
        return dm->getFieldByName(QString::fromLatin1(name));
    };
    edtName->setText(field("name"));
    edtDelayedtime->setText(field("delayedtime"));
    mmoMemo->setPlainText(field("memo"));
    cbeType->setQelValue(field("classid").trimmed());
    // Any nonzero number ticks the box, for example "1" or "1.0". Empty or non-numeric text
    // converts to 0 and leaves it unticked.
    chkDefault->setChecked(field("flag").trimmed().toDouble() != 0);
    edtPinYin->setText(field("pinyin"));
    edtwb->setText(field("wb"));
    // Taken after setText, so it holds the name exactly as loaded.
    m_sOldName = edtName->text();
    return true;
}

void TfMessageTemplate::showEvent(QShowEvent *e)
{
    TfDictDialog::showEvent(e);
    // Spontaneous shows come from the window system, such as restoring a minimised window. They
    // keep the tree, and only shows the application triggers reload it.
    if (!e->spontaneous())
        LoadTemplateParams();
}

bool TfMessageTemplate::LoadTemplateParams()
{
    TqelParam *session = GetQelParam();
    const QString type = cbeType->QelValue().trimmed();
    // The query is looked up by type: a type code of 3, for example, resolves app
    // "fMessageTemplate", code "sql_3". With no type or no such query, nothing changes.
    if (type.isEmpty() ||
        !session->setSqlAppCode(QStringLiteral("sql_") + type, QStringLiteral("fMessageTemplate")))
        return false;
    // Only the result's column names are used, never its rows, so the code parameter is bound to
    // '0' just to make the query complete.
    session->qelResSql()->AddParam(QStringLiteral("code"), QStringLiteral("0"), qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    TDM *dm = GetDM();
    if (!dm || sql.isEmpty() || !OpenSQL(sql, dm->qry1))
        return false;
    // The tree is cleared only after the query has opened.
    TV->ClearTree(nullptr, true);
    TTreeNode *root = TV->AddChild(nullptr, QStringLiteral("所有参数"));
    for (int i = 0; i < dm->qry1->FieldCount(); ++i)
        TV->AddChild(root, QLatin1Char('[') + dm->qry1->Fields(i)->FieldName() + QLatin1Char(']'));
    TV->expandAll();
    return true;
}

void TfMessageTemplate::TVDblClick()
{
    TTreeNode *node = TV->Selected();
    // Level 0 is the root "所有参数", which is a heading and not a placeholder.
    if (!node || node->Level() == 0)
        return;
    mmoMemo->insertPlainText(node->Text());
    // Focus goes back to the text so typing continues after the inserted placeholder.
    mmoMemo->setFocus();
}

bool TfMessageTemplate::CheckFMErr()
{
    // Both checks run before errors.Finish() gives the result, so a form missing both name and
    // type has both errors collected.
    qel::baseforms::TEditErrors errors(this, {edtName, cbeType});
    if (edtName->text().trimmed().isEmpty())
        errors.Add(edtName, QStringLiteral("名称不可为空"));
    if (cbeType->QelValue().trimmed().isEmpty())
        errors.Add(cbeType, QStringLiteral("类型不可为空"));
    return errors.Finish();
}

bool TfMessageTemplate::FunSave()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    // A save triggered again while one is still running is skipped and returns false.
    if (lock.Skipped())
        return false;
    const QString name = edtName->text().trimmed();
    if (!CheckBeforeSave(TableName(), name))
        return false;
    bool typeOk = false;
    // The combo's code must parse as a whole number. A modify also needs the row id in
    // m_sInitValues, or nothing is written.
    const qint64 type = cbeType->QelValue().trimmed().toLongLong(&typeOk);
    const bool adding = m_iOpt != 2;
    if (!typeOk || (!adding && m_sInitValues.isEmpty()))
        return false;
    TStringList sqls;
    // The new default unticks the others of its type in the same transaction.
    if (chkDefault->isChecked())
        sqls.Add(QStringLiteral(" update T_Bas_SMS_Template set flag=0 where classid=") +
                 QString::number(type) +
                 (adding ? QString() : QStringLiteral("    and id <>") + m_sInitValues));
    TResSql *res = GetQelParam()->qelResSql();
    res->setTable(TableName(), QStringLiteral(" id = ") + m_sInitValues, true);
    res->AddParam(QStringLiteral("name"), name, qelStrQuoted);
    res->AddParam(QStringLiteral("classid"), QString::number(type), qelStrQuoted);
    res->AddParam(QStringLiteral("memo"), mmoMemo->toPlainText(), qelStrQuoted);
    res->AddParam(QStringLiteral("delayedtime"), edtDelayedtime->text().trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("flag"),
                  chkDefault->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                  qelStrQuoted);
    res->AddParam(QStringLiteral("pinyin"), edtPinYin->text().trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("wb"), edtwb->text().trimmed(), qelStrQuoted);
    // An empty statement means generation failed, and then no SQL runs at all.
    const QString row = adding ? res->getInsert(false) : res->getUpdate(false);
    if (row.isEmpty())
        return false;
    sqls.Add(row);
    // The default reset and the row write commit together, so a failed write keeps the type's
    // previous default.
    if (!TransSQL(sqls)) {
        RecheckAfterFailedWrite();
        return false;
    }
    // Called only after a successful commit.
    SaveDone(name, edtName);
    return true;
}

// ---- list

TfMessageTemplateView::TfMessageTemplateView(QWidget *parent) : TfTreeBase(parent, kMenuID)
{
    setObjectName(QStringLiteral("fMessageTemplateView"));
    setWindowTitle(QStringLiteral("短信模板"));
    // The view's privilege id and its menu id are the same.
    m_iPrivilegeID = kMenuID;
    s_AppEnvName = QStringLiteral("T_Bas_SMS_Template");
    m_sInitAppName = QStringLiteral("fMessageTemplateView");
    m_sTVInitSql = QStringLiteral(
        "select code id,0 pid,name from t_bas_code_detail where classid = 122 and state =0");
    grpClassFroup->setText(QStringLiteral("短信类型"));
    bteSearch->setPlaceholderText(QStringLiteral("名称、拼音、五笔"));
    bteSearch->setToolTip(bteSearch->placeholderText());
    act_Add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    act_Modify->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    qel::master::TagShortListRights(this, kMenuID);

    using qel::master::AddListButton;
    // The add and modify buttons are placed against the toolbar's first action, the state button.
    QAction *stateButton = ToolBar2->actions().value(0);
    btnAdd = AddListButton(this, "btnAdd", act_Add, stateButton);
    btnModify = AddListButton(this, "btnModify", act_Modify, stateButton);
    btnRefresh = AddListButton(this, "btnRefresh", act_Refresh);
    btnShowCol = AddListButton(this, "btnShowCol", ac_ShowCol);
    btnClose = AddListButton(this, "btnClose", act_Close);

    act_Add->OnExecute = [this](QObject *) {
        // m_sClassid is read when Add is clicked, so the new dialog starts on the type selected in
        // the tree at that moment.
        const QString type = m_sClassid;
        qel::master::AddRecord<TfMessageTemplate>(
            this, [type](TfMessageTemplate &d) { d.cbeType->setQelValue(type); });
    };
    act_Modify->OnExecute = [this](QObject *) {
        qel::master::ModifyRecord<TfMessageTemplate>(this, QStringLiteral("请选择模板"));
    };
    FormCreate();
}

TfMessageTemplateView::~TfMessageTemplateView()
{
    // Unhooks the tree so selection changes during teardown no longer reach TVChange.
    TV->OnChange = nullptr;
}

QList<QPair<QString, QString>> TfMessageTemplateView::ListValueParams() const
{
    bool ok = false;
    const qint64 type = m_sClassid.trimmed().toLongLong(&ok);
    // " 4 " gives "4". Empty text, text that is not a number, or a value of 0 or below falls back
    // to "1".
    return {
        {QStringLiteral("classid"), ok && type > 0 ? QString::number(type) : QStringLiteral("1")}};
}

// Updates the detail caption after the base handling. It uses the node's name column, falls back
// to the node text, and uses "短信模板" when there is no node.
void TfMessageTemplateView::TVChange()
{
    TfTreeBase::TVChange();
    TTreeNode *node = TV->Selected();
    const QString name =
        node ? TV->GetValue(node, QStringLiteral("name"), node->Text()) : QString();
    gbDetial->setText(QStringLiteral("明细信息【") +
                      (name.isEmpty() ? QStringLiteral("短信模板") : name) +
                      QStringLiteral("】："));
}
