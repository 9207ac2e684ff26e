/*
 * Builds the two favourites dialogs over T_Bas_Sf_Recipe, neither of which writes the table.
 * TfDocStationCollect loads a tree of the given root class plus the operator's own classes under
 * it. When shown it preselects the first node, takes a double-clicked node into edtpid, and
 * confirms only when edtpid holds both a name and an id. TfDocStationCollectClass switches its
 * layout between add (mode 1) and rename (mode 2) in initFm, then reads the parent and the current
 * name from the table on the first show after each initFm. It derives 拼音/五笔 from a name when that
 * field is left, and confirms only when checkError passes; callers read the getters afterwards.
 */
#include "modules/inpatient/orders/doctor/station_collect_dialogs.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/qel_param.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/shared/baseforms/radio_group.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"

#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>

using qel::inpatient::RowId;

namespace
{

// A column of the current record as text; a field name the query does not have gives an empty
// string.
QString collectField(TADOQuery &q, const char *name)
{
    TField *f = q.FieldByName(QLatin1String(name));
    return f ? f->AsString() : QString();
}

// Labels are 80 wide at x 12 while the edits start at x 92, so each label sits just left of its
// edit on the same y.
QLabel *collectLabel(QWidget *parent, const QString &text, int x, int y)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(x, y, 80, 22);
    return l;
}

} // namespace

// ---- TfDocStationCollect ----

TfDocStationCollect::TfDocStationCollect(QWidget *parent) : TfIhpBase(parent)
{
    setObjectName(QStringLiteral("fDocStationCollect"));
    setWindowTitle(QStringLiteral("存入常用收藏"));
    resize(420, 460);
    collectLabel(pnlClient, QStringLiteral("上级分类："), 12, 10);
    edtpid = new TkivButtonedEdit(pnlClient);
    edtpid->setObjectName(QStringLiteral("edtpid"));
    edtpid->setReadOnly(true);
    edtpid->setGeometry(92, 10, 300, 22);
    TV = new TkivTreeView(pnlClient);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setQelIDName(QStringLiteral("ID"));
    TV->setQelParentName(QStringLiteral("PID"));
    TV->setQelTextName(QStringLiteral("Name"));
    TV->setQelCheckBox(false);
    TV->setGeometry(12, 40, 380, 270);
    rgGroupno = new TkivRadioGroup(pnlClient);
    rgGroupno->setObjectName(QStringLiteral("rgGroupno"));
    rgGroupno->setCaption(QStringLiteral("将同组同时收藏："));
    rgGroupno->setItems({QStringLiteral("是"), QStringLiteral("否")});
    rgGroupno->setColumns(2);
    rgGroupno->setItemIndex(0);
    rgGroupno->setGeometry(12, 318, 380, 44);
    edtpid->Loaded();
    TV->Loaded();
    btnSave->setText(QStringLiteral("确定"));
    btnClose->setText(QStringLiteral("取消"));
    connect(TV, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &i) { TakeNode(TV->TreeModel()->nodeOf(i)); });
    act_Save->OnExecute = [this](QObject *) { save(); };
    FormCreate();
}

// Both sValue and m_sOpterid must parse as row ids, otherwise it returns false with the tree left
// as it was. They enter the SQL as re-formatted integers, so with root "101" and operator "7" the
// query selects classType=1 rows where id=101 or (rootid=101 and opterid=7).
bool TfDocStationCollect::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TfIhpBase::initFm(iOpt, sValue, iPrivilegeID);
    const auto root = RowId(sValue);
    const auto opter = RowId(m_sOpterid);
    if (!root || !opter)
        return false;
    const QString r = QString::number(*root);
    TV->ClearTree(nullptr, true);
    const bool ok =
        TV->OpenData(QStringLiteral(" select id,name,pid from T_Bas_Sf_Recipe  where "
                                    "classType=1  and (id=") +
                     r + QStringLiteral(" or (rootid=") + r + QStringLiteral(" and opterid=") +
                     QString::number(*opter) + QStringLiteral(")) "));
    // The first node (normally the root) is expanded whenever the tree holds one, even if OpenData
    // reported failure.
    if (TTreeNode *first = TV->GetFirstNode())
        first->setExpanded(true);
    return ok;
}

// Only show events the program itself causes pick the default. A spontaneous one, such as
// restoring a minimized window, returns early so it does not overwrite a node the user already
// chose.
void TfDocStationCollect::showEvent(QShowEvent *e)
{
    TfIhpBase::showEvent(e);
    if (e->spontaneous())
        return;
    if (TTreeNode *first = TV->GetFirstNode()) {
        TV->setSelected(first);
        TakeNode(first);
    }
}

// Nodes with no data or a blank sID are ignored and edtpid keeps its previous class. Otherwise the
// node's id becomes the value and its "name" column the text.
void TfDocStationCollect::TakeNode(TTreeNode *node)
{
    if (!node || !node->Data() || node->Data()->sID.trimmed().isEmpty())
        return;
    edtpid->InitValue(node->Data()->sID, TV->GetValue(node, QStringLiteral("name")));
}

QString TfDocStationCollect::ClassId() const
{
    return edtpid->QelValue();
}

// 0 is "是" (the constructor's default) and 1 is "否".
int TfDocStationCollect::GroupChoice() const
{
    return rgGroupno->ItemIndex();
}

// m_isOK is cleared first, so a rejected save never leaves an earlier true behind. Focus goes to
// the tree because a class can only be picked there, since edtpid is read-only.
void TfDocStationCollect::save()
{
    m_isOK = false;
    if (edtpid->QelValue().trimmed().isEmpty() || edtpid->text().trimmed().isEmpty()) {
        ShowHintMessage(QStringLiteral("上级分类不能为空！"), true);
        SetControlFocus(TV);
        return;
    }
    m_isOK = true;
    setModalResult(1);
}

// ---- TfDocStationCollectClass ----

TfDocStationCollectClass::TfDocStationCollectClass(QWidget *parent) : TfIhpBase(parent)
{
    setObjectName(QStringLiteral("fDocStationCollectClass"));
    setWindowTitle(QStringLiteral("常用收藏分类"));
    resize(380, 260);
    collectLabel(pnlClient, QStringLiteral("上级分类："), 12, 10);
    edtpid = new TkivButtonedEdit(pnlClient);
    edtpid->setObjectName(QStringLiteral("edtpid"));
    edtpid->setReadOnly(true);
    edtpid->setGeometry(92, 10, 250, 22);
    // Every line edit shares edtpid's x and width; only the y differs.
    auto line = [this](const char *name, int y) {
        auto *e = new QLineEdit(pnlClient);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(92, y, 250, 22);
        return e;
    };
    lblName = collectLabel(pnlClient, QStringLiteral("分类名称："), 12, 40);
    leCollectClassName = line("leCollectClassName", 40);
    lblNewName = collectLabel(pnlClient, QStringLiteral("现分类名："), 12, 70);
    leCollectClassNewName = line("leCollectClassNewName", 70);
    lblPinyin = collectLabel(pnlClient, QStringLiteral("拼　　音："), 12, 100);
    lePinyin = line("lePinyin", 100);
    lblWb = collectLabel(pnlClient, QStringLiteral("五　　笔："), 12, 130);
    leWb = line("leWb", 130);
    edtpid->Loaded();
    // Leaving a name fills the codes from it (the old name of a rename does not count).
    connect(leCollectClassName, &QLineEdit::editingFinished, this, [this] {
        if (m_iOpt == 1)
            FillCodes(leCollectClassName->text());
    });
    // The new-name field always refills the codes; in mode 1 it is hidden, so it does not fire
    // there.
    connect(leCollectClassNewName, &QLineEdit::editingFinished, this,
            [this] { FillCodes(leCollectClassNewName->text()); });
    // A failed check keeps the dialog open with its hint shown; only a passed check closes it as
    // confirmed.
    act_Save->OnExecute = [this](QObject *) {
        if (checkError())
            setModalResult(1);
    };
    FormCreate();
}

// sValue must parse as an id in both modes, and mode 2 also needs m_sPid to parse, otherwise it
// returns false. m_loaded is cleared so the next show reads the names for this call.
bool TfDocStationCollectClass::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TfIhpBase::initFm(iOpt, sValue, iPrivilegeID);
    m_iOpt = iOpt;
    const auto id = RowId(sValue);
    if (!id || (iOpt == 2 && !RowId(m_sPid)))
        return false;
    m_sValue = QString::number(*id);
    m_loaded = false;
    initControl();
    return true;
}

// In add mode the new-name row is hidden and 拼音/五笔 move up to y 70/100 to close the gap; rename
// puts them at 100/130 below the new name. The first name is only editable when adding.
void TfDocStationCollectClass::initControl()
{
    const bool add = m_iOpt == 1;
    lblNewName->setVisible(!add);
    leCollectClassNewName->setVisible(!add);
    if (add) {
        lblWb->move(12, 100);
        leWb->move(92, 100);
        lblPinyin->move(12, 70);
        lePinyin->move(92, 70);
    } else {
        lblPinyin->move(12, 100);
        lePinyin->move(92, 100);
        lblWb->move(12, 130);
        leWb->move(92, 130);
    }
    SetCaptionMark(add ? QStringLiteral("【增加】") : QStringLiteral("【修改】"));
    lblName->setText(add ? QStringLiteral("分类名称：") : QStringLiteral("原分类名："));
    leCollectClassName->setReadOnly(!add);
    SetControlFocus(add ? leCollectClassName : leCollectClassNewName);
}

void TfDocStationCollectClass::showEvent(QShowEvent *e)
{
    TfIhpBase::showEvent(e);
    if (!m_loaded)
        loadParents();
}

// m_loaded is set before the query, so a failed query is not retried on every show. In add mode
// m_sValue is itself the parent and one row is read. For a rename of class 12 with m_sPid "5", the
// query reads id=12 or id=5: row 5 fills edtpid and row 12 the read-only old-name field.
void TfDocStationCollectClass::loadParents()
{
    m_loaded = true;
    const bool add = m_iOpt == 1;
    // initFm has already rejected mode 2 when m_sPid does not parse, so the 0 fallback is not
    // reached there.
    const QString parent = add ? m_sValue : QString::number(RowId(m_sPid).value_or(0));
    QString sql = QStringLiteral(" select id,name from t_bas_sf_recipe  where id=") +
                  (add ? m_sValue : m_sValue + QStringLiteral(" or id=") + parent);
    TADOQuery q;
    if (!OpenSQL(sql, &q))
        return;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString id = collectField(q, "id").trimmed();
        const QString name = collectField(q, "name");
        if (id == parent)
            edtpid->InitValue(id, name);
        if (!add && id == m_sValue) {
            leCollectClassName->setText(name);
            leCollectClassName->setProperty("classId", id);
        }
    }
}

// getPinyin returns the pinyin and writes the 五笔 code into wb. Without a session both fields keep
// their text.
void TfDocStationCollectClass::FillCodes(const QString &name)
{
    TqelParam *session = GetQelParam();
    if (!session)
        return;
    QString wb;
    lePinyin->setText(session->getPinyin(name.trimmed(), wb));
    leWb->setText(wb);
}

// m_isOK is false until every check passes. An empty parent cannot be fixed in this dialog, so
// that hint gets no focus target; the name checks depend on the mode (name for 1, old and new
// names for 2).
bool TfDocStationCollectClass::checkError()
{
    m_isOK = false;
    if (edtpid->text().trimmed().isEmpty() || edtpid->QelValue().trimmed().isEmpty()) {
        ShowHintMessage(QStringLiteral("上级分类为空，操作有误，请关闭本窗口重试！"), true);
        return false;
    }
    if (m_iOpt == 1 && leCollectClassName->text().trimmed().isEmpty()) {
        ShowHintMessage(QStringLiteral("分类名称不能为空！"), true);
        SetControlFocus(leCollectClassName);
        return false;
    }
    if (m_iOpt == 2) {
        if (leCollectClassName->text().trimmed().isEmpty()) {
            ShowHintMessage(QStringLiteral("原分类名为空，操作有误！"), true);
            return false;
        }
        if (leCollectClassNewName->text().trimmed().isEmpty()) {
            ShowHintMessage(QStringLiteral("现分类名不能为空！"), true);
            SetControlFocus(leCollectClassNewName);
            return false;
        }
    }
    m_isOK = true;
    return true;
}

// The name getters trim their text, while Pinyin() and Wb() return the fields as they stand.
QString TfDocStationCollectClass::ClassName() const
{
    return leCollectClassName->text().trimmed();
}

QString TfDocStationCollectClass::NewName() const
{
    return leCollectClassNewName->text().trimmed();
}

QString TfDocStationCollectClass::Pinyin() const
{
    return lePinyin->text();
}

QString TfDocStationCollectClass::Wb() const
{
    return leWb->text();
}
