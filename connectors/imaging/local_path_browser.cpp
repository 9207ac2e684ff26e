/*
 * Lists the pictures of a local folder in a TkivImageSelect and answers a request with the checked
 * files. InitPacs takes the folder from the request's config, and the first showEvent after it
 * loads that folder. The browse button picks a file and loads its folder. The toolbar checks all
 * items, unchecks all, or empties the list.
 */
#include "connectors/imaging/local_path_browser.h"

#include "connectors/imaging/image_select.h"
#include "connectors/imaging/pacs_dm.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/skin/panel.h"
#include "controls/skin/skinned_controls.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QToolBar>
#include <QVBoxLayout>

namespace
{
// Shared by the edit's caption and the spacing that leaves room for it.
const QString PathCaption = QStringLiteral("本地路径：");
} // namespace

TfLocalPathBrowser::TfLocalPathBrowser(QWidget *parent) : TQelBrowserMB(parent)
{
    setObjectName(QStringLiteral("fLocalPathBrowser"));
    resize(860, 600);

    btnSelect = new QAction(QStringLiteral("全选"), this);
    btnNotSelect = new QAction(QStringLiteral("全否"), this);
    btnConfig = new QAction(QStringLiteral("清除"), this);
    act_Save->setIcon(ToolIcon(0));
    btnSelect->setIcon(ToolIcon(1));
    btnNotSelect->setIcon(ToolIcon(2));
    btnConfig->setIcon(ToolIcon(3));
    act_Close->setIcon(ToolIcon(4));

    ToolBar1 = MakeToolBar({act_Save, nullptr, btnSelect, btnNotSelect, btnConfig, nullptr,
                            act_Close});
    // Gives every tool button the same minimum size.
    for (QAction *a : ToolBar1->actions())
        if (QWidget *button = ToolBar1->widgetForAction(a))
            button->setMinimumSize(31, 48);

    grpPatInfo = new TkivGroupbox(this);
    grpPatInfo->setObjectName(QStringLiteral("grpPatInfo"));
    grpPatInfo->setCaption(QStringLiteral("病人信息"));
    sle_Path = new TkivLabeledEdit(grpPatInfo);
    sle_Path->setObjectName(QStringLiteral("sle_Path"));
    sle_Path->setLabelPosition(lpLeft);
    sle_Path->setQelCaption(PathCaption);
    kivSpeedButton1 = new TkivSpeedButton(grpPatInfo);
    kivSpeedButton1->setObjectName(QStringLiteral("kivSpeedButton1"));
    kivSpeedButton1->setText(QStringLiteral("浏览"));
    kivSpeedButton1->setMinimumWidth(60);
    auto *pathRow = new QHBoxLayout(grpPatInfo);
    // The edit's caption sits left of it, outside the layout.
    pathRow->addSpacing(QFontMetrics(font()).horizontalAdvance(PathCaption) + 12);
    pathRow->addWidget(sle_Path, 1);
    pathRow->addWidget(kivSpeedButton1);

    grpList = MakePictureList(sis);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(4, 4, 4, 4);
    page->addWidget(ToolBar1);
    page->addWidget(grpPatInfo);
    page->addWidget(grpList, 1);

    connect(btnSelect, &QAction::triggered, sis, &TkivImageSelect::SelectAll);
    connect(btnNotSelect, &QAction::triggered, sis, &TkivImageSelect::UnSelectAll);
    // Emptying also drops the pictures and redraws the placeholder.
    connect(btnConfig, &QAction::triggered, sis, &TkivImageSelect::ClearImageList);
    connect(kivSpeedButton1, &QToolButton::clicked, this, [this] { kivSpeedButton1Click(); });

    // Replaceable; the default dialog opens at the edit's folder and answers an empty string when
    // cancelled.
    OnChooseFile = [](QWidget *owner, const QString &folder) {
        return QFileDialog::getOpenFileName(owner, QStringLiteral("请选择图片路径"), folder,
                                            QStringLiteral("图片 (*.bmp *.jpg *.png)"));
    };
}

TfLocalPathBrowser::~TfLocalPathBrowser() = default;

bool TfLocalPathBrowser::InitPacs(const QJsonObject &request)
{
    // Cleared so a request without a configured folder loads nothing.
    FImagePath.clear();
    const QString patInfo = request.value(QStringLiteral("patInfo")).toString();
    // An empty patInfo keeps the previous caption.
    if (!patInfo.isEmpty())
        grpPatInfo->setCaption(patInfo);
    const QJsonValue config = request.value(QStringLiteral("config"));
    if (config.isObject())
        FImagePath = config.toObject().value(QStringLiteral("本地路径")).toString();
    // A folder written the Windows way names the same folder with forward separators.
    if (FImagePath.contains(QLatin1Char('\\')) && !QFileInfo::exists(FImagePath))
        FImagePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Loading waits for the window to be shown.
    m_folderPending = true;
    return true;
}

QString TfLocalPathBrowser::GetPacsResult()
{
    return SelectedFilesToJson(sis);
}

void TfLocalPathBrowser::LoadFolder(const QString &folder)
{
    // An empty folder leaves the edit and the list unchanged.
    if (folder.isEmpty())
        return;
    sle_Path->setText(folder);
    // Adds the folder's own pictures, without subfolders, checked, to those already listed. The
    // list is not emptied, and files already listed update their item when QelRedoLoad is off.
    sis->LoadImagePath(folder, false);
}

void TfLocalPathBrowser::kivSpeedButton1Click()
{
    const QString file = OnChooseFile ? OnChooseFile(this, sle_Path->text()) : QString();
    // Loads the chosen file's folder with a trailing "/"; a cancelled dialog changes nothing.
    if (!file.isEmpty())
        LoadFolder(QFileInfo(file).absolutePath() + QLatin1Char('/'));
}

void TfLocalPathBrowser::showEvent(QShowEvent *event)
{
    TQelBrowserMB::showEvent(event);
    // The request's folder once, when the window first comes up for it.
    if (m_folderPending) {
        // The flag is cleared first, so later shows do not load the folder again.
        m_folderPending = false;
        LoadFolder(FImagePath);
    }
}
