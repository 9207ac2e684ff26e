/*
 * Builds and runs the incompatibility-group dialog. The tree TV shows the top-level drug classes;
 * picking one reloads the first-side combo with that class's subtree, matched by search-path
 * prefix. initModify reads a group's header fields through the resource SQL, then rebuilds each
 * side's checked ids with a grouped select over the group's rows. FunSave checks both sides and
 * the result text, then writes the cross product of the two id lists under one new group number in
 * a single transaction. When modifying, that transaction first deletes the old group's rows.
 */
#include "modules/master/dictionaries/drug_incompatibility_dialog.h"

#include "controls/grids/edits/plain_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_combo_edit.h"
#include "controls/grids/trees/tree_view.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/shared/guards/guarded_write.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"

#include <QLabel>
#include <QShowEvent>

namespace
{
// Every class with state 0. The query ends with a space so callers can append "and ..." directly,
// as initControl does to get the top-level classes.
const QString kAllClasses = QStringLiteral(
    "select ID,parentid pid ,searchpath,name  from T_Bas_Drug_Class where state =0 ");

// Maps the class query's columns onto a tree: id is the node key and pid its parent. "0" is the
// root id, matching the parentid='0' of top-level classes.
void bindClassTree(TkivTreeView *tree)
{
    tree->setQelIDName(QStringLiteral("id"));
    tree->setQelParentName(QStringLiteral("pid"));
    tree->setQelTextName(QStringLiteral("name"));
    tree->setQelRootID(QStringLiteral("0"));
}

// A left-labelled tree combo over the class tree, with check boxes. Checking a node also checks
// its children. Its value is read and written as a comma list of ids (see SideIds and initModify).
// Loaded() runs after every setting is in place.
TkivTreeComboEdit *classCombo(QWidget *parent, const char *name, const QString &caption,
                              const QRect &geometry)
{
    auto *combo = new TkivTreeComboEdit(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setQelLabelPosition(lpLeft);
    combo->setQelCaption(caption);
    combo->setQelLabelVisible(true);
    combo->setGeometry(geometry);
    bindClassTree(combo->QelTreeView());
    combo->QelTreeView()->setQelCheckBox(true);
    combo->QelTreeView()->setQelAutoCheckChild(true);
    combo->Loaded();
    return combo;
}
} // namespace

TfDrugIncompatibility::TfDrugIncompatibility(QWidget *parent, qint64 tag)
    : TfRecordDialog(parent, tag)
{
    setObjectName(QStringLiteral("fDrugIncompatibility"));
    setWindowTitle(QStringLiteral("配伍禁忌"));
    resize(640, 330);
    TV = new TkivTreeView(pnlClient);
    TV->setObjectName(QStringLiteral("TV"));
    bindClassTree(TV);
    TV->setGeometry(8, 8, 180, 250);
    TV->Loaded();
    gb = new QLabel(QStringLiteral("配伍禁忌："), pnlClient);
    gb->setObjectName(QStringLiteral("gb"));
    gb->setGeometry(200, 8, 400, 18);
    kivtrcmbdt1 = classCombo(pnlClient, "kivtrcmbdt1", QStringLiteral("药品分类："),
                             QRect(280, 36, 320, 22));
    kivtrcmbdt2 = classCombo(pnlClient, "kivtrcmbdt2", QStringLiteral("配伍分类："),
                             QRect(280, 70, 320, 22));
    kivMemo = new TkivMemo(pnlClient);
    kivMemo->setObjectName(QStringLiteral("kivMemo"));
    kivMemo->setQelLabelPosition(lpLeft);
    kivMemo->setQelCaption(QStringLiteral("配伍结果："));
    kivMemo->setQelLabelVisible(true);
    kivMemo->setGeometry(280, 104, 320, 120);
    kivMemo->Loaded();

    // A node change in TV re-filters the first-side combo through TVChange.
    TV->OnChange = [this](QObject *, TTreeNode *) { TVChange(); };
    // The reload of continuous modify reads the list row's group, not its id.
    ac_Reload->OnExecute = [this](QObject *) {
        TkivInputGrid *sg = BoundGrid();
        // m_isNoErr is false when no grid is bound or the group fails to load.
        m_isNoErr = sg && initModify(sg->GetValue(QStringLiteral("groupno")));
    };
    act_Save->OnExecute = [this](QObject *) { FunSave(); };
    FormCreate();
    LoadBackground();
}

// Example: " 12, 5,,12 " gives ["12","5"]. Parts are trimmed, empty parts are dropped, and a
// repeated id is kept once, in first-seen order.
QStringList TfDrugIncompatibility::SideIds(const QString &value)
{
    QStringList ids;
    for (const QString &part : value.split(QLatin1Char(','))) {
        const QString id = part.trimmed();
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
    }
    return ids;
}

void TfDrugIncompatibility::initControl()
{
    // TV gets only the top-level classes. Both combos get every active class, and TVChange later
    // narrows the first one to the chosen subtree.
    TV->ClearTree(nullptr, true);
    TV->OpenData(kAllClasses + QStringLiteral("and parentid='0'"));
    kivtrcmbdt1->QelTreeView()->ClearTree(nullptr, true);
    kivtrcmbdt1->OpenData(kAllClasses);
    kivtrcmbdt2->QelTreeView()->ClearTree(nullptr, true);
    kivtrcmbdt2->OpenData(kAllClasses);
}

void TfDrugIncompatibility::TVChange()
{
    TTreeNode *node = TV->Selected();
    const QString path = node ? TV->GetValue(node, QStringLiteral("searchpath")).trimmed() : QString();
    // A prefix compare: "_" in a path would be a wildcard of like.
    const QString literal = SqlQuoted(path.isEmpty() ? QStringLiteral("0") : path);
    kivtrcmbdt1->QelTreeView()->ClearTree(nullptr, true);
    kivtrcmbdt1->OpenData(QStringLiteral("select id,parentid PID,searchpath,name from "
                                         "T_Bas_Drug_Class where left(searchpath, len(") +
                          literal + QStringLiteral(")) = ") + literal);
    kivtrcmbdt1->QelTreeView()->expandAll();
    // The first side is emptied on every class change. initModify sets it again after calling
    // this.
    kivtrcmbdt1->setQelValue(QString());
    // The heading uses the node's name column, with the node's text as the default.
    gb->setText(QStringLiteral("配伍禁忌：") +
                (node ? TV->GetValue(node, QStringLiteral("name"), node->Text()) : QString()));
}

void TfDrugIncompatibility::initAdd()
{
    BeginAdd();
    m_sGroupNo.clear();
    kivMemo->clear();
}

bool TfDrugIncompatibility::initModify(const QString &sGroupNo)
{
    // RowId rejects group text that is not a number. The normalized number becomes both m_sGroupNo
    // and m_sInitValues, and m_iOpt 2 marks modify mode.
    const std::optional<qint64> group = qel::guards::RowId(sGroupNo);
    TqelParam *session = GetQelParam();
    TDM *dm = GetDM();
    if (!group || !session || !dm)
        return false;
    m_iOpt = 2;
    m_sGroupNo = QString::number(*group);
    m_sInitValues = m_sGroupNo;
    SetCaptionMark(QStringLiteral("【修改】"));
    // The header query comes from the resource SQL keyed "fm"/"fBasDrugIncompatibility", with the
    // group number as a quoted parameter.
    if (!session->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("fBasDrugIncompatibility")))
        return false;
    session->qelResSql()->AddParam(QStringLiteral("groupno"), m_sGroupNo, qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    // An empty query, a failed open or an empty result each make the modify fail.
    if (sql.isEmpty() || !OpenSQL(sql, dm->qry1) || dm->qry1->IsEmpty())
        return false;
    // The header fields are copied into locals first, because sideOf reuses dm->qry1 and replaces
    // its result.
    const QString classId = dm->getFieldByName(QStringLiteral("classid")).trimmed();
    const QString className = dm->getFieldByName(QStringLiteral("ClassName")).trimmed();
    const QString result = dm->getFieldByName(QStringLiteral("result"));
    // Selecting the stored class and calling TVChange loads that class's subtree into the first
    // side before its ids are set. The heading TVChange writes is then replaced with the stored
    // ClassName.
    TV->SetSelectNodeID(classId);
    TVChange();
    gb->setText(QStringLiteral("配伍禁忌：") + className);
    kivMemo->setPlainText(result);
    // Collects the distinct values of one column over the group's rows (group by) and joins them
    // with commas, the form SideIds reads back. A failed query gives an empty side.
    const auto sideOf = [&](const char *field) {
        const QString f = QString::fromLatin1(field);
        QStringList ids;
        if (OpenSQL(QStringLiteral("select ") + f +
                        QStringLiteral(" from T_Bas_Drug_Incompatibility where groupno = '") +
                        m_sGroupNo + QStringLiteral("' group by ") + f,
                    dm->qry1))
            for (dm->qry1->First(); !dm->qry1->Eof(); dm->qry1->Next())
                ids << dm->qry1->Fields(0)->AsString().trimmed();
        return ids.join(QLatin1Char(','));
    };
    kivtrcmbdt1->setQelValue(QString());
    kivtrcmbdt1->setQelValue(sideOf("drugclassid"));
    kivtrcmbdt2->setQelValue(QString());
    kivtrcmbdt2->setQelValue(sideOf("cdrugclassid"));
    return true;
}

bool TfDrugIncompatibility::CheckFMErr()
{
    // The tree combos and the memo carry their own marks (the shared error list marks
    // line, lookup and combo edits only).
    const bool noFirst = SideIds(kivtrcmbdt1->QelValue()).isEmpty();
    const bool noOther = SideIds(kivtrcmbdt2->QelValue()).isEmpty();
    const bool noResult = kivMemo->toPlainText().trimmed().isEmpty();
    kivtrcmbdt1->SetError(noFirst, noFirst ? QStringLiteral("药品分类不能为空") : QString());
    kivtrcmbdt2->SetError(noOther, noOther ? QStringLiteral("配伍分类不能为空") : QString());
    kivMemo->SetError(noResult, noResult ? QStringLiteral("配伍结果不可为空") : QString());
    if (noFirst)
        SetControlFocus(kivtrcmbdt1);
    else if (noOther)
        SetControlFocus(kivtrcmbdt2);
    else if (noResult)
        SetControlFocus(kivMemo);
    return noFirst || noOther || noResult;
}

bool TfDrugIncompatibility::FunSave()
{
    // A save entered while the lock is held returns false without writing.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    TAppPara *para = GetAppPara();
    if (!para)
        return false;
    // Every save, add or modify, takes a fresh group number from the key generator. The modify's
    // delete below removes the rows of the old m_sGroupNo in the same batch.
    const QString group = QString::number(para->GetKeyID());
    const bool adding = m_iOpt != 2;
    TStringList sqls;
    if (!adding)
        sqls.Add(QStringLiteral("delete T_Bas_Drug_Incompatibility where groupno=") + m_sGroupNo);
    TTreeNode *node = TV->Selected();
    // The class id comes from the current TV node. It is "0" when no node is selected.
    const QString classId = node ? TV->GetValue(node, QStringLiteral("id")).trimmed() : QString();
    const QString result = kivMemo->toPlainText();
    // Example: sides "1,2" and "7" give two inserts, (1,7) and (2,7). Both rows share the same
    // class, result and group number.
    for (const QString &a : SideIds(kivtrcmbdt1->QelValue()))
        for (const QString &b : SideIds(kivtrcmbdt2->QelValue()))
            sqls.Add(QStringLiteral("insert into T_Bas_Drug_Incompatibility(classid, drugclassid, "
                                    "cdrugclassid, result, groupno) values (") +
                     SqlQuoted(classId.isEmpty() ? QStringLiteral("0") : classId) +
                     QStringLiteral(", ") + SqlQuoted(a) + QStringLiteral(", ") + SqlQuoted(b) +
                     QStringLiteral(", ") + SqlQuoted(result) + QStringLiteral(", ") + group +
                     QLatin1Char(')'));
    // If the transaction fails, the method returns false and SaveDone is not called.
    if (!TransSQL(sqls))
        return false;
    // SaveDone is passed the first side's text when adding and the second side's text when
    // modifying, with kivtrcmbdt1 as the control.
    SaveDone(adding ? kivtrcmbdt1->text() : kivtrcmbdt2->text(), kivtrcmbdt1);
    return true;
}

void TfDrugIncompatibility::showEvent(QShowEvent *e)
{
    TfRecordDialog::showEvent(e);
    // Only the first show that Qt did not mark spontaneous runs the set-up below. Later shows only
    // reach the base handler.
    if (m_shownOnce || e->spontaneous())
        return;
    m_shownOnce = true;
    // While adding, the node at index 1 is selected when the tree holds more than one node.
    if (m_iOpt != 2 && TV->NodeCount() > 1)
        TV->setSelected(TV->Node(1));
    SetControlFocus(kivtrcmbdt1);
}
