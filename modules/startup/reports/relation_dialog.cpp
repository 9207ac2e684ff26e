/*
 * Lists the reports that can be related to one report in a two-column table and writes the checked
 * ones back. The constructor builds the table and a name search field, and wires the save button.
 * initFm then fills the column captions through openDict and the rows through the session's SQL
 * template, and it keeps the privilege id in m_id, which Save later uses for its delete and
 * inserts. FindName and eventFilter give Enter and F3 searching by name. RegisterRelationDialog
 * installs the whole sequence as the report's relation callback, so initFm must succeed before the
 * dialog is shown.
 */
#include "modules/startup/reports/relation_dialog.h"

#include "core/session/qel_param.h"
#include "framework/dm.h"
#include "modules/startup/reports/general_report.h"
#include "core/sql/res_sql.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/widgets/message_box.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qel::startup
{

TfRelation::TfRelation(QWidget *parent) : TQelForm(parent)
{
    setWindowTitle(QStringLiteral("相关报表设置"));
    resize(420, 520);
    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("报表名称："), this));
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    top->addWidget(edName, 1);
    auto *save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("btnSave"));
    top->addWidget(save);
    lay->addLayout(top);
    // Column 0 stretches and holds the name with its check box, and column 1 holds the code. With
    // no edit triggers, the check box is the only thing the user can change.
    SG = new QTableWidget(0, 2, this);
    SG->setObjectName(QStringLiteral("SG"));
    SG->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    SG->setSelectionBehavior(QAbstractItemView::SelectRows);
    SG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(SG, 1);
    // Both filters lead to eventFilter, which turns Enter in the name field and F3 in the table
    // into FindName calls.
    edName->installEventFilter(this);
    SG->installEventFilter(this);
    // On success a hint shows for 1500 ms, the modal result becomes 1 and the dialog closes. If
    // Save returns false the dialog stays open with the checks as they were.
    connect(save, &QPushButton::clicked, this, [this] {
        if (Save()) {
            ShowHintMessage(QStringLiteral("保存成功！"), false, 1500);
            setModalResult(1);
            close();
        }
    });
}

bool TfRelation::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    m_id = iPrivilegeID;
    // Captions load before rows. A dictionary with no rows, or without name and caption fields,
    // makes initFm return false, and the registered callback then returns false without showing
    // anything.
    if (!openDict())
        return false;
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("fRelation"), true))
        return false;
    TResSql *res = session->qelResSql();
    // The operator id goes through toLongLong and QString::number, so only digits (or 0 for a
    // non-number) reach the quoted parameter. PrivilegeID enters unquoted as a number.
    res->AddParam(QStringLiteral("userID"), QString::number(session->m_opterID.toLongLong()),
                  qelStrQuoted);
    res->AddParam(QStringLiteral("PrivilegeID"), QString::number(m_id), qelStrBare);
    const QString sql = res->getsql();
    TADOQuery q;
    if (sql.trimmed().isEmpty() || !OpenSQL(sql, &q))
        return false;
    // Finds a result column by name, ignoring case, and returns null when it is absent, so a
    // missing type, code or name column leaves that cell empty or unchecked.
    auto field = [&q](const char *name) -> TField * {
        for (int i = 0; i < q.FieldCount(); ++i)
            if (q.Fields(i)->FieldName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return q.Fields(i);
        return nullptr;
    };
    TField *type = field("type"), *code = field("code"), *name = field("name");
    SG->setRowCount(0);
    for (q.First(); !q.Eof(); q.Next()) {
        const int r = SG->rowCount();
        SG->insertRow(r);
        auto *item = new QTableWidgetItem(name ? name->AsString() : QString());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // A row starts checked only when its trimmed type is exactly "1". For example " 1 " is
        // checked, while "0", "" or a missing column are not.
        item->setCheckState(type && type->AsString().trimmed() == QLatin1String("1")
                                ? Qt::Checked
                                : Qt::Unchecked);
        SG->setItem(r, 0, item);
        auto *c = new QTableWidgetItem(code ? code->AsString() : QString());
        c->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        SG->setItem(r, 1, c);
    }
    return true;
}

bool TfRelation::openDict()
{
    TADOQuery q;
    if (!OpenSQL(GetDataDictSQL(QStringLiteral("fRelation_sg"), false), &q) || q.RecordCount() == 0)
        return false;
    TField *name = q.FindField(QStringLiteral("f_Name"));
    TField *caption = q.FindField(QStringLiteral("f_DisplayName"));
    TField *width = q.FindField(QStringLiteral("f_ShowLen"));
    if (!name || !caption)
        return false;
    // The grid's two columns take the captions and widths of "name" and "code".
    const QString fields[] = {QStringLiteral("name"), QStringLiteral("code")};
    for (q.First(); !q.Eof(); q.Next()) {
        for (int c = 0; c < 2; ++c) {
            if (name->AsString().trimmed().compare(fields[c], Qt::CaseInsensitive) != 0)
                continue;
            SG->setHorizontalHeaderItem(c, new QTableWidgetItem(caption->AsString()));
            const int w = width ? width->AsString().toInt() : 0;
            // Only column 1 gets a width, since column 0 is stretched. A width of 0 or a
            // non-number is ignored.
            if (c > 0 && w > 0)
                SG->setColumnWidth(c, w);
        }
    }
    return true;
}

bool TfRelation::Save()
{
    TStringList sqls;
    // The delete comes first, so the transaction replaces every relation of this report. With
    // nothing checked, only the delete runs and the report ends with no relations.
    sqls.Add(QStringLiteral("delete from T_Sys_Relation where PrivilegeID=") +
             QString::number(m_id));
    int kept = 0;
    for (int r = 0; r < SG->rowCount(); ++r) {
        if (SG->item(r, 0)->checkState() != Qt::Checked)
            continue;
        bool ok = false;
        // Codes that do not parse as integers are skipped and do not count toward MaxRelations.
        const qint64 code = SG->item(r, 1)->text().trimmed().toLongLong(&ok);
        if (!ok)
            continue; // only numbers reach the statement
        // The question comes at the 16th numeric checked row. Yes keeps the first 15 and saves
        // them. No returns false and nothing is written.
        if (kept == MaxRelations) {
            const int answer = QelMessageBox(QStringLiteral("相关报表己超出【") +
                                                 QString::number(MaxRelations) +
                                                 QStringLiteral("】是否只取前面几条\n"),
                                             QStringLiteral("提示"), MB_YESNO, this);
            if (answer != IDYES)
                return false;
            break;
        }
        // orderno is the grid row plus one, not the kept count. For example, checked rows 2 and 5
        // are stored with orderno 3 and 6.
        sqls.Add(QStringLiteral("insert into T_Sys_Relation(PrivilegeID, RelationID, orderno) "
                                "values(%1, %2, %3)")
                     .arg(m_id)
                     .arg(code)
                     .arg(r + 1));
        ++kept;
    }
    // All statements run as one transaction. On failure m_isOK stays as it was and the dialog
    // stays open.
    if (!TransSQL(sqls))
        return false;
    m_isOK = true;
    return true;
}

bool TfRelation::FindName(const QString &text, bool fromCurrent)
{
    if (text.isEmpty())
        return false;
    // With no current row, currentRow() is -1, so a continued search starts at row 0. The std::max
    // guards any lower value.
    const int start = fromCurrent ? SG->currentRow() + 1 : 0;
    for (int r = std::max(0, start); r < SG->rowCount(); ++r) {
        // Matches a substring of the name, ignoring case. The search does not wrap, so F3 after
        // the last match returns false and leaves the current row unchanged.
        if (SG->item(r, 0)->text().contains(text, Qt::CaseInsensitive)) {
            SG->setCurrentCell(r, 0);
            SG->setFocus();
            return true;
        }
    }
    return false;
}

bool TfRelation::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        // Enter in the name field always searches from the top. Returning true keeps the key from
        // reaching the form.
        if (watched == edName && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            FindName(edName->text(), false);
            return true;
        }
        // F3 in the table continues from the row after the current one.
        if (watched == SG && key == Qt::Key_F3) {
            FindName(edName->text(), true);
            return true;
        }
    }
    return TQelForm::eventFilter(watched, e);
}

void RegisterRelationDialog()
{
    // The report pointer is not used, and the privilege id is narrowed to int. The callback
    // returns false when initFm fails, and otherwise returns whether Save succeeded before the
    // dialog closed.
    TfReport::RelationDialog = [](TfReport *, qint64 privilegeID) {
        TfRelation dialog;
        if (!dialog.initFm(0, QString(), static_cast<int>(privilegeID)))
            return false;
        dialog.qelShowModal(wsNormal);
        return dialog.IsOK();
    };
}

} // namespace qel::startup
