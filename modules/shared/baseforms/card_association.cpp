/*
 * Lists the cards linked to one patient and lets the user take one. initFm keeps the patient id
 * only when it parses as a whole number, loads the list through OpenList and counts the filled
 * data rows. With exactly one row it stores that card in m_sCardNo and answers false, so the
 * caller can skip the dialog. OpenList reruns the scene's "SG" template with the id and the
 * trimmed search text, and it runs again on every edit of the search box. A left double click on
 * the grid goes to SGDblClick, which takes the current row's card and closes with modal result 1.
 */
#include "modules/shared/baseforms/card_association.h"

#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

TfCardAssociation::TfCardAssociation(QWidget *parent, qint64 tag) : TQelForm(parent, tag)
{
    setObjectName(QStringLiteral("fCardAssociation"));
    setWindowTitle(QStringLiteral("卡下属选择"));
    resize(520, 360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    grpList = new QGroupBox(QStringLiteral("卡关联列表"), this);
    grpList->setObjectName(QStringLiteral("grpList"));
    auto *inner = new QVBoxLayout(grpList);
    edtSearch = new TkivLabeledEdit(grpList);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setLabelPosition(lpLeft);
    edtSearch->setQelCaption(QStringLiteral("检索："));
    edtSearch->setFixedHeight(24);
    inner->addWidget(edtSearch);
    SG = new TkivInputGrid(grpList);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelEdit(false);
    SG->setQelRowSelect(true);
    inner->addWidget(SG, 1);
    layout->addWidget(grpList);
    edtSearch->Loaded();
    SG->Loaded();
    SG->viewport()->installEventFilter(this); // double click takes the row
    // Each change of the search text reloads the list; before initFm has stored an id, OpenList
    // returns false without building a query.
    connect(edtSearch, &QLineEdit::textChanged, this, [this] { OpenList(); });
    Loaded();
    if (TDM *dm = GetDM())
        dm->LoadSGDictByApp(SG, QStringLiteral("fCardAssociation_SG"), 0);
}

bool TfCardAssociation::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    // The patient id stands bare in the list's template: only a number goes in.
    bool isId = false;
    const qint64 patientId = sValue.trimmed().toLongLong(&isId);
    // Normalised through the number, e.g. " 0042 " becomes "42"; "12a" becomes empty, which makes
    // this method and OpenList stop.
    m_sPatientId = isId ? QString::number(patientId) : QString();
    m_sCardNo.clear();
    if (m_sPatientId.isEmpty() || !OpenList())
        return false;
    int rows = 0;
    int only = -1;
    // Only rows from FixedRows on hold data, and empty rows are skipped. E.g. two filled rows give
    // rows 2, so the method answers true and the dialog is shown.
    for (int r = SG->FixedRows(); r < SG->RowCount(); ++r)
        if (!SG->IsEmptyRow(r)) {
            ++rows;
            only = r;
        }
    if (rows == 1) {
        m_sCardNo = SG->GetValue(QStringLiteral("cardno"), QString(), only).trimmed();
        return false;
    }
    return true;
}

bool TfCardAssociation::OpenList()
{
    TqelParam *session = GetQelParam();
    if (m_sPatientId.isEmpty() ||
        !session->setSqlAppCode(QStringLiteral("SG"), QStringLiteral("fCardAssociation")))
        return false;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("PatID"), m_sPatientId, qelStrQuoted);
    res->AddParam(QStringLiteral("condition"), edtSearch->text().trimmed(), qelStrQuoted);
    const QString sql = res->getsql();
    return !sql.isEmpty() && SG->OpenData(sql, true);
}

void TfCardAssociation::SGDblClick()
{
    // A current row inside the fixed rows counts as no card and leads to the hint.
    const QString card =
        SG->Row() >= SG->FixedRows() ? SG->GetValue(QStringLiteral("cardno")).trimmed() : QString();
    if (card.isEmpty()) {
        ShowHintMessage(QStringLiteral("卡号不能为空"), true, 1500);
        return;
    }
    m_sCardNo = card;
    setModalResult(1);
    if (isVisible())
        close();
}

bool TfCardAssociation::eventFilter(QObject *watched, QEvent *e)
{
    // The filter sits on the viewport, where the mouse events arrive; returning true keeps the
    // grid itself from handling the double click.
    if (SG && watched == SG->viewport() && e->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        SGDblClick();
        return true;
    }
    return TQelForm::eventFilter(watched, e);
}
