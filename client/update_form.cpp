#include "client/update_form.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "core/transport/tcp_client.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// The grid's dictionary, in t_sys_DataDict's column order.
const char *const kUpdateDict[] = {
    "ID|t_Name|t_DisplayName|f_Order|f_ShowOrder|f_Name|f_DataType|f_Length|f_ShowLen|f_Scale|"
    "f_Required|f_Default|f_DisplayName|f_UseState|f_SQL|f_DataIndex|f_ShowIndex|f_Align|f_Tag",
    "1000|tName|tDisplayName|0|0|RFileName|varchar|100|280|0|1||远程文件|2||0|1|0|0",
    "1002|tName|tDisplayName|2|2|FileSize|varchar|4|80|0|1||文件大小|2||0|1|2|0",
    "1003|tName|tDisplayName|3|3|ModifyTime|datetime|8|140|0|1||更新时间|2||0|1|1|0",
    "1004|tName|tDisplayName|4|4|Progress|process|10|70|0|1||进度|2||0|1|1|0",
};

QString at(const TStringList &list, int i)
{
    return i < list.Count() ? list[i] : QString();
}

} // namespace

TfUpdateForm::TfUpdateForm(TkivTCPClient *client, const TStringList &RFiles,
                           const TStringList &LFiles, const TStringList &Sizes,
                           const TStringList &Times, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FTCPClient(client)
{
    setObjectName(QStringLiteral("UpdateForm"));
    setWindowTitle(QStringLiteral("系统升级"));
    setAttribute(Qt::WA_DeleteOnClose, true);
    resize(620, 380);
    RFileList.Assign(RFiles);
    LFileList.Assign(LFiles);
    RSizeList.Assign(Sizes);
    RTimeList.Assign(Times);

    auto *layout = new QVBoxLayout(this);
    sg = new TkivInputGrid(this);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setQelEdit(false);
    sg->setQelLineNumber(true);
    sg->setQelRowSelect(true);
    TStringList dict;
    for (const char *line : kUpdateDict)
        dict.Add(QString::fromUtf8(line));
    sg->InitDict(dict);
    sg->ClearGrid(RFileList.Count() + 1);
    for (int i = 0; i < RFileList.Count(); ++i) {
        sg->SetValue(QStringLiteral("RFileName"), RFileList[i], i + 1);
        sg->SetValue(QStringLiteral("FileSize"), at(RSizeList, i), i + 1);
        sg->SetValue(QStringLiteral("ModifyTime"), at(RTimeList, i), i + 1);
        sg->SetValue(QStringLiteral("Progress"), QStringLiteral("0"), i + 1);
    }
    layout->addWidget(sg, 1);
    pb = new QProgressBar(this);
    pb->setVisible(false);
    layout->addWidget(pb);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("升级"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TfUpdateForm::~TfUpdateForm() = default;

int TfUpdateForm::RowCount() const
{
    return sg->RowCount() - 1;
}

QString TfUpdateForm::Cell(const QString &field, int row) const
{
    return sg->GetValue(field, QString(), row);
}

void TfUpdateForm::SetIndex(int index)
{
    AIndex = index + 1;
    if (AIndex >= 1 && AIndex < sg->RowCount())
        sg->setRow(AIndex);
}

void TfUpdateForm::SetProgress(int percent)
{
    if (AIndex >= 1 && AIndex < sg->RowCount())
        sg->SetValue(QStringLiteral("Progress"), QString::number(percent), AIndex);
    pb->setValue(AIndex * 100 + percent - 100);
}

void TfUpdateForm::btnOKClick()
{
    TkivTCPClient *c = FTCPClient;
    LastError.clear();
    if (!c) {
        done(QDialog::Rejected);
        return;
    }
    btnOK->setEnabled(false);
    pb->setRange(0, std::max(1, RFileList.Count()) * 100);
    pb->setValue(0);
    pb->setVisible(true);
    c->setLastError(QString());
    // The client downloads, checks and puts the files in place as its own update window
    // would; this window shows which file is on its way.
    const bool installed = c->DownloadUpdateFiles(
        RFileList, LFileList,
        [this](int i) {
            SetIndex(i);
            QCoreApplication::processEvents();
        },
        [this](int) {
            sg->SetValue(QStringLiteral("Progress"), QStringLiteral("100"), AIndex);
            pb->setValue(AIndex * 100);
        },
        60000);
    if (!installed)
        LastError = c->LastError();
    pb->setVisible(false);
    done(QDialog::Accepted);
}
