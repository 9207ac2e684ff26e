#include "modules/startup/reports/report_help.h"

#include "modules/startup/documents/doc_body.h"
#include "modules/startup/documents/widgets/richview.h"
#include "modules/startup/reports/general_report.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/widgets/message_box.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace qel::startup
{

TfReportHelp::TfReportHelp(QWidget *parent) : TQelForm(parent)
{
    setObjectName(QStringLiteral("fReportHelp"));
    setWindowTitle(QStringLiteral("报表说明"));
    resize(900, 600);
    auto *lay = new QVBoxLayout(this);
    auto *tools = new QHBoxLayout;
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    cbbZoom = new QComboBox(this);
    cbbZoom->setObjectName(QStringLiteral("cbbZoom"));
    cbbZoom->setEditable(true);
    for (int z : {25, 50, 75, 100, 150, 200, 500})
        cbbZoom->addItem(QString::number(z));
    cbbZoom->setCurrentText(QStringLiteral("100"));
    tools->addWidget(btnSave);
    tools->addWidget(cbbZoom);
    tools->addStretch(1);
    lay->addLayout(tools);
    RV = new TkivRichview(this);
    RV->setObjectName(QStringLiteral("RV"));
    RV->setQelEditMode(emDesign);
    RV->Loaded();
    lay->addWidget(RV, 1);
    connect(cbbZoom, &QComboBox::currentTextChanged, this,
            [this](const QString &text) { RV->setZoomPercent(ZoomOf(text)); });
    connect(btnSave, &QPushButton::clicked, this, [this] {
        if (Save())
            ShowHintMessage(QStringLiteral("保存成功！"), false, 1500);
    });
}

int TfReportHelp::ZoomOf(const QString &text)
{
    bool ok = false;
    const int z = text.trimmed().toInt(&ok);
    return ok && z > 0 ? z : 100;
}

bool TfReportHelp::LoadDoc(const QString &name)
{
    if (name.isEmpty())
        return false;
    m_file = name + QLatin1Char('D');
    m_oldFormat = false;
    RV->Clear();
    if (QFileInfo::exists(m_file) && !RV->QelLoadDoc(m_file)) {
        // The old engine's files: the explanation starts again rather than failing.
        m_oldFormat = true;
        RV->Clear();
        ShowHintMessage(QStringLiteral("说明文件【") + QFileInfo(m_file).fileName() +
                            QStringLiteral("】是旧格式，无法读取，已打开空白说明"),
                        true, 1500);
    }
    TPageSetup page = RV->document().pageSetup();
    if (page.width < page.height)
        std::swap(page.width, page.height);
    page.left = page.top = page.right = page.bottom = PageMarginMm;
    RV->document().setPageSetup(page);
    RV->pageSetupChanged();
    RV->setZoomPercent(ZoomOf(cbbZoom->currentText()));
    return true;
}

bool TfReportHelp::Save()
{
    if (m_file.isEmpty())
        return false;
    if (m_oldFormat &&
        QelMessageBox(QStringLiteral("说明文件【") + m_file +
                          QStringLiteral("】是旧格式，保存将替换它，是否继续？"),
                      QStringLiteral("提示"), MB_YESNO | MB_ICONQUESTION, this) != IDYES)
        return false;
    QSaveFile f(m_file);
    if (!f.open(QIODevice::WriteOnly) || f.write(WriteBody(RV->document())) < 0 || !f.commit()) {
        ShowHintMessage(QStringLiteral("说明文件【") + m_file + QStringLiteral("】无法保存"),
                        true, 1500);
        return false;
    }
    m_oldFormat = false;
    return true;
}

void RegisterReportHelpDialog()
{
    TfReport::HelpDialog = [](TfReport *form, const QString &file, const QString &caption) {
        TfReportHelp dialog(form);
        dialog.setWindowFlag(Qt::Window);
        dialog.setWindowTitle(caption);
        if (!dialog.LoadDoc(file))
            return false;
        dialog.qelShowModal(wsNormal);
        return true;
    };
}

} // namespace qel::startup
