/*
 * Builds the knowledge base's class dialogs and the helpers that fill a class tree. TKbADDTV
 * writes t_kb_class. initClass parses the id and stores it with the mode, and act_SaveExecute then
 * either inserts a row with a fresh key under that id or renames the row with that id.
 * TfChangKBDSG gets the article id and its present class text through setvalue, which also loads
 * the target tree. Its save points the t_kb_data row's classid at the selected node. Both saves
 * run under an event lock on act_Save, and they set m_isOK and modal result 1 only once the
 * statement has run.
 */
#include "modules/knowledge/kb_dialogs.h"

#include "controls/grids/edits/line_edits.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/app_para.h"
#include "core/sql/res_sql.h"
#include "framework/form_ex.h"
#include "framework/sql_steps.h"
#include "modules/knowledge/kb_sql.h"

#include <QLabel>
#include <QShowEvent>

namespace qel::knowledge
{

int ShowKbDialog(TQelForm *dialog)
{
    // A null dialog is not shown and gives 0, the same result as a dialog closed without a save.
    return dialog ? dialog->qelShowModal(wsNormal) : 0;
}

void BindClassTree(TkivTreeView *tree)
{
    tree->setQelIDName(QStringLiteral("ID"));
    tree->setQelParentName(QStringLiteral("PID"));
    tree->setQelTextName(QStringLiteral("Name"));
    // The root is a node with id "0", so the tree's node 0 is the root and a class with pid 0
    // hangs directly below it.
    tree->setQelRootID(QStringLiteral("0"));
    tree->setQelRootName(QStringLiteral("知识库"));
    tree->setQelCheckBox(false);
    tree->setQelOpenDelay(false);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

QString ClassTreeSql()
{
    // Only classes in state 0 are listed; deleting a class in TfKbTool sets its state to 1, so it
    // drops out here.
    return QStringLiteral("select  id, PID,Name  from t_kb_Class where state = 0");
}

bool LoadClassTree(TkivTreeView *tree)
{
    tree->ClearTree(nullptr, true);
    if (!tree->OpenData(ClassTreeSql()))
        return false;
    tree->expandAll();
    // More than one node means at least one class besides the root. When only the root exists,
    // nothing is selected.
    if (tree->NodeCount() > 1)
        tree->setSelected(tree->Node(1));
    return true;
}

} // namespace qel::knowledge

using namespace qel::knowledge;

namespace
{
TkivBitBtn *kbDialogButton(QWidget *parent, const char *name, const QString &text, const QRect &r)
{
    auto *b = new TkivBitBtn(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setGeometry(r);
    return b;
}
} // namespace

// ---- TKbADDTV ----

TKbADDTV::TKbADDTV(QWidget *parent) : TQelForm(parent)
{
    setObjectName(QStringLiteral("KbADDTV"));
    setWindowTitle(QStringLiteral("增加"));
    resize(360, 130);
    edtname = new TkivLabeledEdit(this);
    edtname->setObjectName(QStringLiteral("edtname"));
    edtname->setLabelPosition(lpLeft);
    edtname->setQelCaption(QStringLiteral("分类名称:"));
    edtname->setQelNeeded(true);
    edtname->setGeometry(90, 24, 240, 22);
    edtname->Loaded();
    btnSave = kbDialogButton(this, "btnSave", QStringLiteral("保存"), QRect(150, 76, 80, 30));
    btnClose = kbDialogButton(this, "btnClose", QStringLiteral("退出"), QRect(250, 76, 80, 30));
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    connect(btnSave, &QPushButton::clicked, this, [this] { act_Save->Execute(btnSave); });
    connect(btnClose, &QPushButton::clicked, this, [this] { act_Close->Execute(btnClose); });
    Loaded();
}

bool TKbADDTV::initClass(int opt, const QString &tvid, const QString &name)
{
    // m_rrid is rebuilt from the parsed number, so the text later put after " id = " is only ever
    // a number.
    const std::optional<qint64> id = qel::sql::ParseRowId(tvid);
    if (!id)
        return false;
    m_opt = opt;
    m_rrid = QString::number(*id);
    if (opt == 2) {
        edtname->setText(name);
        SetFormCaption(QStringLiteral("分类【修改】"));
    } else {
        SetFormCaption(QStringLiteral("分类【增加】"));
    }
    return true;
}

void TKbADDTV::act_SaveExecute()
{
    // When the lock reports Skipped, nothing is checked or written.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return;
    const QString name = edtname->text().trimmed();
    if (name.isEmpty()) {
        ShowHintMessage(QStringLiteral("分类名称不能为空"), true, 1500);
        SetControlFocus(edtname);
        return;
    }
    TResSql *res = GetQelParam()->qelResSql();
    // In mode 2 the where text picks the class to rename. In mode 1 m_rrid is the parent and goes
    // in as pid below, so a class added under the root gets pid 0.
    res->setTable(QStringLiteral("t_kb_Class"), QStringLiteral(" id = ") + m_rrid, true);
    res->AddParam(QStringLiteral("name"), name, qelStrQuoted);
    QString sql;
    if (m_opt == 1) {
        // The new row's key comes from GetAppPara()->GetKeyID() and is written unquoted, like the
        // parent id.
        res->AddParam(QStringLiteral("id"), QString::number(GetAppPara()->GetKeyID()), qelStrBare);
        res->AddParam(QStringLiteral("pid"), m_rrid, qelStrBare);
        sql = res->getInsert(true);
    } else {
        sql = res->getUpdate(false);
    }
    // An empty statement means the builder refused. Both that and a failed execution keep the
    // dialog open with only the hint.
    if (sql.isEmpty() || !ExecSQL(sql)) {
        ShowHintMessage(QStringLiteral("保存失败"), true, 1500);
        return;
    }
    // The caller reads m_isOK to learn that a row was written.
    m_isOK = true;
    setModalResult(1);
}

// ---- TfChangKBDSG ----

TfChangKBDSG::TfChangKBDSG(QWidget *parent) : TQelForm(parent)
{
    setObjectName(QStringLiteral("fChangKBDSG"));
    setWindowTitle(QStringLiteral("分类修改"));
    resize(360, 440);
    edtold = new TkivLabeledEdit(this);
    edtold->setObjectName(QStringLiteral("edtold"));
    edtold->setLabelPosition(lpLeft);
    edtold->setQelCaption(QStringLiteral("原始分类:"));
    edtold->setReadOnly(true);
    edtold->setGeometry(80, 12, 260, 22);
    edtold->Loaded();
    auto *caption = new QLabel(QStringLiteral("目的分类:"), this);
    caption->setGeometry(12, 44, 80, 20);
    TVnew = new TkivTreeView(this);
    TVnew->setObjectName(QStringLiteral("TVnew"));
    // The same tree settings as the main window's class tree, so ids and the root read the same in
    // both.
    BindClassTree(TVnew);
    TVnew->setGeometry(12, 66, 336, 310);
    TVnew->Loaded();
    btnSave = kbDialogButton(this, "btnSave", QStringLiteral("保存(S)"), QRect(160, 390, 80, 30));
    btnClose = kbDialogButton(this, "btnClose", QStringLiteral("退出"), QRect(260, 390, 80, 30));
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    connect(btnSave, &QPushButton::clicked, this, [this] { act_Save->Execute(btnSave); });
    connect(btnClose, &QPushButton::clicked, this, [this] { act_Close->Execute(btnClose); });
    Loaded();
}

void TfChangKBDSG::setvalue(const QString &id, const QString &value)
{
    m_kb_classid = id;
    edtold->setText(value);
    // The tree is loaded here rather than in the constructor, so its rows arrive when the caller
    // hands over the article.
    LoadClassTree(TVnew);
}

void TfChangKBDSG::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    // Only a show that the program asks for moves the focus into the tree, so the arrow keys
    // change the target at once. A spontaneous show from the window system leaves the focus where
    // it was.
    if (!e->spontaneous())
        SetControlFocus(TVnew);
}

void TfChangKBDSG::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return;
    TTreeNode *node = TVnew->Selected();
    // The root parses to 0, which is why target 0 is refused below along with a missing node or an
    // unparsable id.
    const std::optional<qint64> target = qel::sql::ParseRowId(TVnew->GetSelectNodeID());
    const std::optional<qint64> article = qel::sql::ParseRowId(m_kb_classid);
    // The root is no class: an article filed under it would show nowhere.
    if (!node || !target || *target == 0 || !article) {
        ShowHintMessage(QStringLiteral("目的分类未选中"), true, 1500);
        return;
    }
    TResSql *res = GetQelParam()->qelResSql();
    // The article id is also rebuilt from its parsed number before it goes into the where text.
    res->setTable(QStringLiteral("t_kb_data"), QStringLiteral(" id = ") + QString::number(*article),
                  true);
    res->AddParam(QStringLiteral("classid"), QString::number(*target), qelStrBare);
    const QString sql = res->getUpdate(false);
    // A failed update shows no hint of its own here, and the dialog stays open for another try.
    if (sql.isEmpty() || !ExecSQL(sql))
        return;
    ShowHintMessage(QStringLiteral("保存成功"), false, 1500);
    m_isOK = true;
    setModalResult(1);
}
