#include "framework/rp_preview.h"

#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "platform/report/widgets/report_preview.h"
#include "platform/vcl/timer.h"

#include <QVBoxLayout>

TfrRpPreview::TfrRpPreview(QWidget *parent)
    : TFrame(parent), m_frxRep(std::make_unique<TfrxReport>()),
      m_qelFrxRepEx(std::make_unique<TqelFrxRepEx>())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frxPreview1 = new TfrxPreviewWidget(this);
    frxPreview1->setObjectName(QStringLiteral("frxPreview1"));
    layout->addWidget(frxPreview1);
    Timer1 = new TTimer(this);
    Timer1->setInterval(1000);
    Timer1->OnTimer = [this] {
        if (!m_frxRep->Errors().isEmpty())
            endDoc();
    };
    ResSql = new TResSql(this);
    ResSql->OnShowError = [this](const QString &brief, const QString &detail) {
        showError(brief, detail);
        return 0;
    };
    m_frxRep->OnEndDoc = [this] { endDoc(); };
    m_qelFrxRepEx->ParentWidget = this;
    m_qelFrxRepEx->EmbeddedPreview = frxPreview1;
    m_qelFrxRepEx->OnSetReportDataSet = [this](TfrxReport *frx, int) {
        m_qelFrxRepEx->SetReportDataSet(frx, true);
        if (!m_QelForm)
            return;
        for (QObject *o : m_QelForm->findChildren<QObject *>())
            if (auto *c = dynamic_cast<TfrxUserDataSetComponent *>(o))
                frx->AddDataSet(&c->DataSet);
    };
}

TfrRpPreview::~TfrRpPreview()
{
    frxPreview1->Clear();
    m_frxRep->OnEndDoc = nullptr;
}

void TfrRpPreview::SetQelForm(QWidget *QelForm, const QString &sPrivilegeID)
{
    m_QelForm = QelForm;
    m_qelFrxRepEx->InitQelRepDataSeq(8, QStringLiteral("F") + sPrivilegeID);
}

void TfrRpPreview::showError(const QString &brief, const QString &detail)
{
    if (OnShowError)
        OnShowError(brief, detail);
    else
        ShowMessageBox(brief + QStringLiteral("\r\n") + detail, MB_ICONERROR);
}

void TfrRpPreview::endDoc()
{
    Timer1->setEnabled(false);
    if (OnEndDoc)
        OnEndDoc(this);
}

int TfrRpPreview::setFrxDateValue(const QString &sXml, int index)
{
    if (!OnQelOpenData)
        return -1;
    TQelRepData *data = m_qelFrxRepEx->GetQelRepData(index);
    if (!data)
        return -2;
    if (!ResSql->setValue(sXml, false, false))
        return -1;
    const QString sql = ResSql->getsql();
    if (sql.trimmed().isEmpty()) {
        showError(QStringLiteral("sql解析错误,解析出空值"), sXml);
        return -1;
    }
    qry1.Close();
    qry1.setSQL(sql);
    if (!OnQelOpenData(this, &qry1))
        return -1;
    data->setqelEnabled(true);
    data->setADOQuery(&qry1, ResSql->QelSTitle(), ResSql->QelIsField());
    return qry1.RecordCount();
}

bool TfrRpPreview::report(const QString &printName, int iType)
{
    Timer1->setEnabled(true);
    QString name = printName;
    if (iType == qelfrx::ptPreview && !m_qelFrxRepEx->IsPrintFileExists(printName))
        name = QStringLiteral("格式没设计.fr3");
    const bool ok = m_qelFrxRepEx->report(m_frxRep.get(), name, iType, QString(), true);
    if (!ok)
        Timer1->setEnabled(false);
    return ok;
}

void TfrRpPreview::ClearRep()
{
    frxPreview1->Clear();
    m_frxRep->Clear();
    m_frxRep->ClearDataSets();
    m_qelFrxRepEx->setFrxDateEnabled();
}
