/*
 * Adds or modifies one knowledge-base article in t_kb_data: a title, content, and labels ticked in
 * a hidden grid that drops down below the read-only label edit. initFm parses the id. For iOpt 2,
 * initAlt loads the article and ticks its labels in the grid, which the constructor has already
 * filled. Every tick goes through FlipLabel and CollectLabels, which rebuild m_LabId and
 * m_LabNames and cap the count at kMaxLabels. act_SaveExecute inserts or updates the row and, when
 * chk1 is ticked, runs the content as free SQL.
 */
#include "modules/knowledge/kb_article_dialog.h"

#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/app_para.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/sql_steps.h"
#include "modules/knowledge/kb_sql.h"
#include "modules/knowledge/privilege_ids.h"
#include "platform/ado/ado_query.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

using namespace qel::knowledge;

namespace
{
// Rows of the label picker: every label in use, unticked.
const char *const kPickerSql = "select 0 choose ,id, name labname from  t_kb_label where state = 0";
} // namespace

TfKBDADDSG::TfKBDADDSG(QWidget *parent) : TQelForm(parent)
{
    setObjectName(QStringLiteral("fKBDADDSG"));
    setWindowTitle(QStringLiteral("数据添加"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(640, 480);
    edttitle = new TkivLabeledEdit(this);
    edttitle->setObjectName(QStringLiteral("edttitle"));
    edttitle->setLabelPosition(lpLeft);
    edttitle->setQelCaption(QStringLiteral("标题:"));
    edttitle->setQelNeeded(true);
    edttitle->setGeometry(60, 12, 560, 22);
    edttitle->Loaded();
    edtLAB = new TkivLabeledEdit(this);
    edtLAB->setObjectName(QStringLiteral("edtLAB"));
    edtLAB->setLabelPosition(lpLeft);
    edtLAB->setQelCaption(QStringLiteral("标签:"));
    // Read-only, so labels change only through the picker grid.
    edtLAB->setReadOnly(true);
    edtLAB->setGeometry(60, 42, 560, 22);
    edtLAB->Loaded();
    auto *caption = new QLabel(QStringLiteral("内容:"), this);
    caption->setGeometry(12, 74, 48, 20);
    edtrich = new TkivMemo(this);
    edtrich->setObjectName(QStringLiteral("edtrich"));
    edtrich->setGeometry(60, 74, 560, 330);
    edtrich->Loaded();
    chk1 = new TkivCheckBox(this);
    chk1->setObjectName(QStringLiteral("chk1"));
    chk1->setText(QStringLiteral("保存成功后执行"));
    chk1->setGeometry(60, 420, 140, 24);
    // Running the content after saving requires the free-SQL right.
    SetComponentTag(chk1, ids::kFreeSql);
    chk1->Loaded();
    btnSave = new TkivBitBtn(this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setText(QStringLiteral("保存(S)"));
    btnSave->setGeometry(440, 416, 80, 30);
    btnClose = new TkivBitBtn(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setText(QStringLiteral("退出"));
    btnClose->setGeometry(540, 416, 80, 30);

    SG = new TkivInputGrid(this);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelLineNumber(false);
    SG->setQelRowSelect(true);
    SG->setVisible(false);
    SG->Loaded();
    // Both the grid and the label edit are filtered, so focus changes and keys on them reach
    // eventFilter.
    SG->installEventFilter(this);
    edtLAB->installEventFilter(this);

    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    connect(btnSave, &QPushButton::clicked, this, [this] { act_Save->Execute(btnSave); });
    connect(btnClose, &QPushButton::clicked, this, [this] { act_Close->Execute(btnClose); });
    // Clicks on fixed rows (headers) do not toggle anything.
    SG->OnQelClick = [this](QObject *) {
        if (SG->Row() >= SG->FixedRows())
            FlipLabel(SG->Row());
    };
    Loaded();

    // Every row arrives with choose 0, so initAlt only has to tick.
    SG->OpenDict(GetDataDictSQL(QStringLiteral("t_kb_lab"), true));
    SG->OpenData(QString::fromUtf8(kPickerSql), true);
    // Every row whole (grid lines included), so that no scroll bar hides a label.
    int height = 0;
    for (int r = 0; r < SG->RowCount(); ++r)
        height += SG->RowHeights(r) + SG->GridLineWidth();
    // The width covers at most the first two columns, plus 10.
    int width = 10;
    for (int c = 0; c < 2 && c < SG->ColCount(); ++c)
        width += SG->ColWidths(c);
    SG->resize(width, qMin(400, height + SG->frameWidth() * 2));
}

bool TfKBDADDSG::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    // sValue must be a row id in both modes. When modifying it is the article's id, and when
    // adding it is saved as classid.
    const std::optional<qint64> id = qel::sql::ParseRowId(sValue);
    if (!id)
        return false;
    // Rebuilt from the parsed number, so only digits reach the SQL texts that embed m_rrid.
    m_rrid = QString::number(*id);
    if (iOpt == 2) {
        SetFormCaption(QStringLiteral("数据【修改】"));
        return initAlt(m_rrid);
    }
    SetFormCaption(QStringLiteral("数据【添加】"));
    return true;
}

bool TfKBDADDSG::initAlt(const QString &id)
{
    // Parsed again, so the select embeds only a number.
    const std::optional<qint64> article = qel::sql::ParseRowId(id);
    TDM *dm = GetDM();
    if (!article || !dm)
        return false;
    if (!OpenSQL(
            QStringLiteral("select title,content,labels,labelnames from t_kb_data where id = ") +
                QString::number(*article),
            dm->qry1))
        return false;
    edttitle->setText(dm->getFieldByName(QStringLiteral("title")));
    edtrich->setText(dm->getFieldByName(QStringLiteral("content")));
    m_LabNames = dm->getFieldByName(QStringLiteral("labelnames"));
    edtLAB->setText(m_LabNames);
    // The stored labels lose their first character here. CollectLabels keeps m_LabId in the same
    // form through texts.ids.mid(1).
    m_LabId = dm->getFieldByName(QStringLiteral("labels")).mid(1);
    const QStringList ids = LabelIds(m_LabId);
    // The ids are trimmed before they are compared with the stored label ids.
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r)
        if (ids.contains(SG->GetValue(QStringLiteral("id"), QString(), r).trimmed()))
            SG->SetValue(QStringLiteral("choose"), QStringLiteral("1"), r);
    return true;
}

void TfKBDADDSG::FlipLabel(int row)
{
    if (row < SG->FixedRows() || row >= SG->GetUseRowCount())
        return;
    // Any value other than "1" counts as unticked and becomes "1".
    const bool on = SG->GetValue(QStringLiteral("choose"), QString(), row) == QLatin1String("1");
    SG->SetValue(QStringLiteral("choose"), on ? QStringLiteral("0") : QStringLiteral("1"), row);
    CollectLabels(row);
}

// Every data row is recollected each time, rather than the one change being applied, so m_LabId
// and m_LabNames always match the ticks.
void TfKBDADDSG::CollectLabels(int changedRow)
{
    QStringList ids, names;
    auto collect = [&] {
        ids.clear();
        names.clear();
        for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r)
            if (SG->GetValue(QStringLiteral("choose"), QString(), r) == QLatin1String("1")) {
                ids << SG->GetValue(QStringLiteral("id"), QString(), r).trimmed();
                names << SG->GetValue(QStringLiteral("labname"), QString(), r);
            }
    };
    collect();
    // This happens only when the changed row was just ticked. If kMaxLabels labels are ticked and
    // one more is ticked, that row is unticked again, the hint is shown, and the lists are
    // recollected. Unticking never triggers it.
    if (ids.size() > kMaxLabels && changedRow >= SG->FixedRows() &&
        SG->GetValue(QStringLiteral("choose"), QString(), changedRow) == QLatin1String("1")) {
        SG->SetValue(QStringLiteral("choose"), QStringLiteral("0"), changedRow);
        ShowHintMessage(QStringLiteral("最大标签数为 : ") + QString::number(kMaxLabels), true,
                        1500);
        collect();
    }
    const TLabelTexts texts = LabelTexts(ids, names);
    m_LabId = texts.ids.mid(1);
    m_LabNames = texts.names;
    edtLAB->setText(m_LabNames);
    // Repainted so that the changed ticks show.
    SG->Invalidate();
}

void TfKBDADDSG::showPicker()
{
    // An open picker is neither moved nor raised again.
    if (SG->QWidget::isVisible())
        return;
    // Aligned left with the label edit just below its bottom edge, and raised above the content
    // editor that it overlaps.
    SG->move(edtLAB->x(), edtLAB->geometry().bottom() + 1);
    SG->raise();
    SG->show();
}

void TfKBDADDSG::hidePickerUnlessFocused()
{
    // Checked on the FocusOut of both the edit and the grid, so moving focus between them keeps
    // the picker open.
    QWidget *focus = QApplication::focusWidget();
    if (focus && (focus == SG || SG->isAncestorOf(focus)))
        return;
    SG->hide();
}

bool TfKBDADDSG::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == edtLAB) {
        if (e->type() == QEvent::FocusIn) {
            showPicker();
        } else if (e->type() == QEvent::FocusOut) {
            hidePickerUnlessFocused();
        } else if (e->type() == QEvent::KeyPress &&
                   static_cast<QKeyEvent *>(e)->key() == Qt::Key_Down) {
            showPicker();
            SG->setFocus();
            if (SG->Row() < SG->FixedRows() && SG->GetUseRowCount() > SG->FixedRows())
                SG->SetCellFocus(SG->Col(), SG->FixedRows());
            return true;
        }
    } else if (watched == SG) {
        if (e->type() == QEvent::FocusOut) {
            hidePickerUnlessFocused();
        } else if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(e)->key();
            // Space toggles the current row. Return or Enter moves on to the content, and the
            // grid's FocusOut then hides the picker.
            if (key == Qt::Key_Space) {
                FlipLabel(SG->Row());
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                edtrich->setFocus();
                return true;
            }
        }
    }
    return TQelForm::eventFilter(watched, e);
}

void TfKBDADDSG::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return;
    const QString title = edttitle->text();
    const QString content = edtrich->Text();
    // Returns silently when the title or content is blank, or only whitespace, or when there is no
    // id. The title is saved untrimmed.
    if (title.trimmed().isEmpty() || content.trimmed().isEmpty() || m_rrid.isEmpty())
        return;
    // The ids are rebuilt from m_LabId, while the names are saved from m_LabNames.
    const TLabelTexts texts = LabelTexts(LabelIds(m_LabId), QStringList());
    TResSql *res = GetQelParam()->qelResSql();
    res->setTable(QStringLiteral("t_kb_data"), QStringLiteral("id = ") + m_rrid, true);
    res->AddParam(QStringLiteral("title"), title, qelStrQuoted);
    res->AddParam(QStringLiteral("content"), content, qelStrQuoted);
    const std::optional<qint64> opter = qel::sql::ParseRowId(GetQelParam()->m_opterID);
    // optid is saved as a bare number, or as null when the operator id does not parse.
    res->AddParam(QStringLiteral("optid"), opter ? QString::number(*opter) : QStringLiteral("null"),
                  qelStrBare);
    res->AddParam(QStringLiteral("labels"), texts.ids, qelStrQuoted);
    res->AddParam(QStringLiteral("labelnames"), m_LabNames, qelStrQuoted);
    QString sql;
    QString articleId = m_rrid;
    // Adding (m_iOpt 1) takes a new key from GetKeyID, stores m_rrid as classid and sets state 0.
    // Any other mode updates the row whose id is m_rrid.
    if (m_iOpt == 1) {
        articleId = QString::number(GetAppPara()->GetKeyID());
        res->AddParam(QStringLiteral("id"), articleId, qelStrBare);
        res->AddParam(QStringLiteral("classid"), m_rrid, qelStrBare);
        res->AddParam(QStringLiteral("state"), QStringLiteral("0"), qelStrBare);
        sql = res->getInsert(true);
    } else {
        sql = res->getUpdate(false);
    }
    // When saving fails the form stays open and m_isOK is unchanged.
    if (sql.isEmpty() || !ExecSQL(sql))
        return;
    m_isOK = true;
    // The free SQL runs only after a successful save. When adding, it is given the new key.
    if (chk1->isChecked())
        RunFreeSql(this, content, QStringLiteral("执行知识库SQL"), title, articleId, QString());
    // When adding, the form stays open with the title and content emptied for the next article.
    // The label ticks and m_LabId are kept, so the next article gets the same labels.
    if (m_iOpt == 1) {
        edttitle->clear();
        edtrich->setText(QString());
        SetControlFocus(edttitle);
        return;
    }
    setModalResult(1);
}
