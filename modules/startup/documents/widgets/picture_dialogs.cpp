/*
 * Builds the three picture dialogs of document pictures. The settings dialog places its controls
 * at fixed positions and keeps the transparent-colour edit's shown colour in step with its
 * hexadecimal text; a double click on that edit, caught by the dialog's event filter, opens a
 * colour chooser. The paint window puts a TkivImageEdit in a scroll area, sends every menu item
 * through one helper that calls UpdateActions afterwards, and runs bitmap filters through
 * RunFilter, which brackets them with BeginSelectBmp and EndSelectBmp so each filter is one undo
 * step. The preview scales a TkivImage between MinZoom and MaxZoom and closes itself when its
 * window is deactivated.
 */
#include "modules/startup/documents/widgets/picture_dialogs.h"

#include "charts/bitmap_filters.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/skinned_controls.h"
#include "controls/skin/status_bar.h"
#include "modules/startup/documents/widgets/image_edit.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/widgets/qt_color.h"

#include <QActionGroup>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace
{

// "caption|*.a;*.b" to Qt's "caption (*.a *.b)".
QString qtPictureFilter(const QString &filter)
{
    // Only the first bar splits the text, and a filter without one is passed on unchanged;
    // FileFilter, for example, becomes "图片文件(png/jpg/gif/bmp) (*.png *.jpg *.gif *.bmp)".
    const int bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return filter;
    QString patterns = filter.mid(bar + 1);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    return filter.left(bar) + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

} // namespace

// ---- settings of a picture element ----

const QString TfrmImageConfig::FileFilter =
    QStringLiteral("图片文件(png/jpg/gif/bmp)|*.png;*.jpg;*.gif;*.bmp");

TfrmImageConfig::TfrmImageConfig(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("图片设置"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(400, 230);
    // Each labelled edit shows its caption on the left at a fixed geometry; the dialog has a fixed
    // size, so these positions stay valid.
    auto labelled = [this](const QString &caption, QRect at) {
        auto *edit = new TkivLabeledEdit(this);
        edit->setQelCaption(caption);
        edit->setLabelPosition(lpLeft);
        edit->setGeometry(at);
        return edit;
    };
    sle_File = labelled(QStringLiteral("图片文件："), QRect(90, 16, 250, 22));
    kivSpeedButton1 = new TkivSpeedButton(this);
    kivSpeedButton1->setText(QStringLiteral("..."));
    kivSpeedButton1->setGeometry(344, 16, 28, 22);
    scb_AutoSize = new TkivCheckBox(this);
    scb_AutoSize->setText(QStringLiteral("自适应大小"));
    scb_AutoSize->setGeometry(90, 48, 120, 20);
    sle_Width = labelled(QStringLiteral("宽："), QRect(90, 78, 90, 22));
    sle_Height = labelled(QStringLiteral("高："), QRect(250, 78, 90, 22));
    scbb_Scale = new TkivComboBox(this);
    scbb_Scale->addItems({QStringLiteral("等比例缩放"), QStringLiteral("拉伸"),
                          QStringLiteral("居中"), QStringLiteral("左对齐"),
                          QStringLiteral("右对齐")});
    scbb_Scale->setCurrentIndex(0);
    scbb_Scale->setGeometry(90, 110, 120, 22);
    sle_IgnoreColor = labelled(QStringLiteral("透明色："), QRect(90, 142, 120, 22));
    // The edit shows the colour it holds, also while it has the focus.
    sle_IgnoreColor->setQelkivFocus(false);
    // With this filter installed, a double click on the colour edit goes to
    // sle_IgnoreColorDblClick, and eventFilter consumes it.
    sle_IgnoreColor->installEventFilter(this);
    scb_Border = new TkivCheckBox(this);
    scb_Border->setText(QStringLiteral("编辑显示边框"));
    scb_Border->setGeometry(230, 142, 140, 20);
    kivBitBtn2 = new TkivBitBtn(this);
    kivBitBtn2->setText(QStringLiteral("确定"));
    kivBitBtn2->setGeometry(200, 186, 80, 28);
    kivBitBtn1 = new TkivBitBtn(this);
    kivBitBtn1->setText(QStringLiteral("取消"));
    kivBitBtn1->setGeometry(292, 186, 80, 28);

    // Auto size disables the width and height edits. The box starts unchecked and the edits start
    // enabled, so no initial call is needed.
    connect(scb_AutoSize, &QCheckBox::toggled, this, [this](bool on) {
        sle_Width->setEnabled(!on);
        sle_Height->setEnabled(!on);
    });
    connect(kivSpeedButton1, &QToolButton::clicked, this, [this] { kivSpeedButton1Click(); });
    connect(sle_IgnoreColor, &QLineEdit::textChanged, this, [this] { colorTextChanged(); });
    connect(kivBitBtn2, &QPushButton::clicked, this, &QDialog::accept);
    connect(kivBitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    // Runs once so that the edit's colour matches its starting text before any change is made.
    colorTextChanged();
}

TColor TfrmImageConfig::IgnoreColor() const
{
    // Reads the colour that colorTextChanged last set on the edit, not a fresh parse of its text.
    return sle_IgnoreColor->Color();
}

void TfrmImageConfig::colorTextChanged()
{
    bool ok = false;
    // The text is parsed as hexadecimal, so "0000FF" gives 255. Negative values, values above
    // 0xFFFFFFFF and non-hex text all show white instead.
    const qint64 value = sle_IgnoreColor->text().trimmed().toLongLong(&ok, 16);
    const bool valid = ok && value >= 0 && value <= 0xFFFFFFFFLL;
    sle_IgnoreColor->setColor(valid ? TColor(quint32(value)) : clWhite);
}

void TfrmImageConfig::kivSpeedButton1Click()
{
    const QString current = sle_File->text();
    const QString dir = QFileInfo(current).path();
    QString chosen;
    // The hook receives the raw caption|patterns filter, while the platform dialog gets Qt's form;
    // an empty answer keeps the old file name.
    if (OnChooseFile)
        chosen = OnChooseFile(dir, current, FileFilter);
    else
        chosen = QFileDialog::getOpenFileName(this, QString(), current,
                                              qtPictureFilter(FileFilter));
    if (!chosen.isEmpty())
        sle_File->setText(chosen);
}

void TfrmImageConfig::sle_IgnoreColorDblClick()
{
    TColor color = IgnoreColor();
    bool chosen = false;
    if (OnChooseColor) {
        chosen = OnChooseColor(color);
    } else {
        // The colour goes to Qt through ToQColorRGB and comes back through FromQColor only when
        // the dialog is accepted.
        QColorDialog dialog(ToQColorRGB(color), this);
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        chosen = dialog.exec() == QDialog::Accepted;
        if (chosen)
            color = FromQColor(dialog.selectedColor());
    }
    if (chosen)
        sle_IgnoreColor->setText(
            QStringLiteral("%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper());
}

bool TfrmImageConfig::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == sle_IgnoreColor && event->type() == QEvent::MouseButtonDblClick) {
        sle_IgnoreColorDblClick();
        // Returning true keeps the double click from reaching the edit's own handling.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- the paint window ----

TfrmRVImageEdit::TfrmRVImageEdit(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("图片编辑"));
    resize(931, 718);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MainMenu1 = new QMenuBar(this);
    layout->setMenuBar(MainMenu1);
    ssb = new QScrollArea(this);
    ssb->setAlignment(Qt::AlignCenter);
    // The scroll area does not resize simg: the control sizes itself (auto size is on), and the
    // area scrolls when it is larger.
    ssb->setWidgetResizable(false);
    layout->addWidget(ssb, 1);
    StatusBar1 = new TkivStatusBar(this);
    // There are three panels: the mouse-down position, the mouse-move position and the scale
    // percent, each filled by a callback below.
    StatusBar1->AddPanel(QString(), 180);
    StatusBar1->AddPanel(QString(), 180);
    StatusBar1->AddPanel(QString(), 50);
    StatusBar1->setFixedHeight(22);
    layout->addWidget(StatusBar1);

    simg = new TkivImageEdit;
    simg->setQelAutoSize(true);
    // The control's call order requires Loaded after its properties are set and before it is used.
    simg->Loaded();
    ssb->setWidget(simg);
    // Positions arrive in control coordinates, so in a fitted view they are not picture pixels.
    simg->OnMouseDown = [this](QObject *, Qt::MouseButton, QPoint p) {
        StatusBar1->setPanelText(0, QStringLiteral("Down(X:%1:%2)").arg(p.x()).arg(p.y()));
    };
    simg->OnMouseMove = [this](QObject *, QPoint p) {
        StatusBar1->setPanelText(1, QStringLiteral("Move(X:%1:%2)").arg(p.x()).arg(p.y()));
    };
    simg->OnQelChangeScaleSize = [this](QObject *) {
        StatusBar1->setPanelText(2, QString::number(simg->ScaleSize()) + QLatin1Char('%'));
    };

    // Menus.
    auto item = [this](QMenu *menu, const QString &caption, const QKeySequence &key,
                       std::function<void()> run) {
        // An action without a menu is added to the dialog itself so that its shortcut still fires;
        // the window context limits keys to this dialog. Every item runs UpdateActions after its
        // handler and is recorded in m_actions for Action().
        QAction *a = menu ? menu->addAction(caption) : new QAction(caption, this);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        if (!menu)
            addAction(a);
        connect(a, &QAction::triggered, this, [this, run] {
            run();
            UpdateActions();
        });
        m_actions << a;
        return a;
    };
    // Turns a bitmap function into a menu handler that goes through RunFilter, so the function
    // acts on the selection and gets one snapshot.
    auto filter = [this](std::function<void(QImage &)> f) {
        return [this, f] { RunFilter(f); };
    };
    QMenu *picture = MainMenu1->addMenu(QStringLiteral("图片"));
    // Opening the picture menu refreshes the enabled state of the undo item.
    connect(picture, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
    item(picture, QStringLiteral("打开"), Qt::Key_F2, [this] {
        const QString file =
            OnOpenPicture ? OnOpenPicture()
                          : QFileDialog::getOpenFileName(
                                this, QString(), QString(),
                                qtPictureFilter(TfrmImageConfig::FileFilter));
        if (!file.isEmpty())
            simg->LoadImage(file);
    });
    item(picture, QStringLiteral("撤销"), QKeySequence(Qt::CTRL | Qt::Key_Z),
         [this] { simg->UndoCanvas(); });
    item(picture, QStringLiteral("应用"), Qt::Key_F10, [this] {
        // ApplyCanvas folds drawn shapes and the floating piece into the picture before accept, so
        // a caller reading QelBackBmp gets them.
        simg->ApplyCanvas();
        accept();
    });
    QMenu *edit = MainMenu1->addMenu(QStringLiteral("编辑"));
    item(edit, QStringLiteral("复制"), QKeySequence(Qt::CTRL | Qt::Key_C),
         [this] { simg->CopySelect(); });
    item(edit, QStringLiteral("粘贴"), QKeySequence(Qt::CTRL | Qt::Key_V),
         [this] { simg->PasteImage(); });
    item(edit, QStringLiteral("剪切"), QKeySequence(Qt::CTRL | Qt::Key_X),
         [this] { simg->CutSelect(); });
    item(edit, QStringLiteral("删除"), Qt::Key_Delete, [this] { simg->DeleteSelect(); });
    QMenu *select = MainMenu1->addMenu(QStringLiteral("选择"));
    item(select, QStringLiteral("取消选择"), {}, [this] { simg->CancelSelect(); });
    item(select, QStringLiteral("全选"), QKeySequence(Qt::CTRL | Qt::Key_A),
         [this] { simg->SelectAll(); });
    item(select, QStringLiteral("反选"), {}, [this] { simg->InvertSelect(); });
    item(select, QStringLiteral("画笔画布设置"), {}, [this] {
        simg->QelFont().setPointSize(20);
        simg->setQelFontColor(clRed);
        simg->QelPen().setWidth(2);
        simg->QelBrush() = QBrush(ToQColorRGB(clYellow));
    });
    // Captions follow enum order, so index i casts straight to the enum: index 4 "文本" is omText
    // and index 7 "多边形" is osPolygon.
    auto radios = [&](QMenu *menu, const QStringList &captions, int checked,
                      std::function<void(int)> set) {
        auto *group = new QActionGroup(this);
        for (int i = 0; i < captions.size(); ++i) {
            QAction *a = item(menu, captions[i], {}, [set, i] { set(i); });
            a->setCheckable(true);
            a->setChecked(i == checked);
            group->addAction(a);
        }
    };
    radios(select->addMenu(QStringLiteral("操作方式")),
           {QStringLiteral("无"), QStringLiteral("选择"), QStringLiteral("绘制"),
            QStringLiteral("填充"), QStringLiteral("文本"), QStringLiteral("擦除"),
            QStringLiteral("取色")},
           1, [this](int i) { simg->SetOprMethod(TOprMethod(i)); });
    radios(select->addMenu(QStringLiteral("操作风格")),
           {QStringLiteral("无"), QStringLiteral("点"), QStringLiteral("直线"),
            QStringLiteral("正方形"), QStringLiteral("矩形"), QStringLiteral("圆形"),
            QStringLiteral("椭圆形"), QStringLiteral("多边形")},
           1, [this](int i) { simg->SetOprStyle(TOprStyle(i)); });
    QMenu *process = MainMenu1->addMenu(QStringLiteral("图形处理"));
    QMenu *zoom = process->addMenu(QStringLiteral("缩放"));
    // Doubling and halving use the control's current size, not the picture's. SetCanvasSize takes
    // a snapshot and ignores sizes beyond MaxSide or MaxPixels, so repeated doubling stops there.
    item(zoom, QStringLiteral("放大"), {},
         [this] { simg->SetCanvasSize(simg->width() * 2, simg->height() * 2); });
    item(zoom, QStringLiteral("缩小"), {},
         [this] { simg->SetCanvasSize(simg->width() / 2, simg->height() / 2); });
    QMenu *geometry = process->addMenu(QStringLiteral("几何变换"));
    item(geometry, QStringLiteral("旋转90度"), {},
         filter([](QImage &b) { BitmapRotate(b, 90); }));
    // Rotating by an arbitrary angle asks for the angle first, then uses the same filter path.
    item(geometry, QStringLiteral("任意角度旋转"), {}, [this] { rotateAnyAngle(); });
    QMenu *effects = process->addMenu(QStringLiteral("图形效果"));
    item(effects, QStringLiteral("彩色浮雕"), {}, filter(BitmapColorRelief));
    item(effects, QStringLiteral("灰度浮雕"), {}, filter(BitmapGrayRelief));
    item(effects, QStringLiteral("扩散"), {}, filter([](QImage &b) { BitmapScatter(b); }));
    item(effects, QStringLiteral("通道"), {}, filter([](QImage &b) { BitmapChannel(b, 1); }));
    QMenu *colours = process->addMenu(QStringLiteral("色彩处理"));
    item(colours, QStringLiteral("锐化"), {}, filter(BitmapSharpen));
    item(colours, QStringLiteral("平滑"), {}, filter(BitmapSmooth));
    item(colours, QStringLiteral("灰度线性"), {},
         filter([](QImage &b) { BitmapGrayLinear(b, true); }));
    item(colours, QStringLiteral("灰度非线性"), {}, filter(BitmapGrayNonlinear));
    item(colours, QStringLiteral("灰度拉伸"), {}, filter(BitmapGrayStretch));
    item(colours, QStringLiteral("伪色彩增强"), {}, filter(BitmapIncPseudoColor));
    item(colours, QStringLiteral("中值滤波"), {}, filter(BitmapFilterMidValue));
    item(colours, QStringLiteral("反色"), {}, filter(BitmapInvert));
    item(colours, QStringLiteral("着色"), {}, filter([](QImage &b) { BitmapHighlight(b, clLime); }));
    // Offered by no menu.
    item(nullptr, QStringLiteral("颜色填充"), {},
         filter([](QImage &b) { BitmapFloodFill(b, QPoint(1, 1), clRed); }));

    // A blank canvas the size of the scroll box's client area.
    // (Computed: a hidden window has not laid out its children yet.)
    const int frame = 2 * ssb->frameWidth();
    // The client height is the window height minus the menu bar's size hint, the status bar's
    // fixed 22 pixels and both frame sides. std::max keeps each side at least 1 pixel.
    const QSize client(width() - frame, height() - MainMenu1->sizeHint().height() -
                                            StatusBar1->height() - frame);
    simg->SetCanvasSize(std::max(client.width(), 1), std::max(client.height(), 1));
}

QAction *TfrmRVImageEdit::Action(const QString &caption) const
{
    // This is a linear search by caption text, and the first match is returned.
    for (QAction *a : m_actions)
        if (a->text() == caption)
            return a;
    return nullptr;
}

void TfrmRVImageEdit::UpdateActions()
{
    // Undo is enabled only while the pool holds at least one snapshot.
    if (QAction *undo = Action(QStringLiteral("撤销")))
        undo->setEnabled(simg->QelUndoList().QelStreamCount() > 0);
}

void TfrmRVImageEdit::RunFilter(const std::function<void(QImage &bitmap)> &filter)
{
    simg->BeginSelectBmp();
    // If BeginSelectBmp leaves no pixels, RunFilter returns before the filter runs and before
    // EndSelectBmp, so no snapshot is taken.
    if (simg->QelCurrBmp().isNull())
        return;
    filter(simg->QelCurrBmp());
    simg->EndSelectBmp();
}

void TfrmRVImageEdit::rotateAnyAngle()
{
    const QString title = QStringLiteral("图片旋转");
    const QString prompt = QStringLiteral("请输入顺时针旋转角度：");
    QString value = QStringLiteral("90");
    bool ok = false;
    if (OnInputQuery) {
        ok = OnInputQuery(title, prompt, value);
    } else {
        value = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, value, &ok);
    }
    // Cancelling returns before any change is made to the picture.
    if (!ok)
        return;
    bool number = false;
    double angle = value.trimmed().toDouble(&number);
    // Text that is not a number, or is infinite, falls back to 90 degrees: "abc" rotates by 90,
    // while "45.5" rotates by 45.5.
    if (!number || !std::isfinite(angle))
        angle = 90;
    RunFilter([angle](QImage &b) { BitmapRotate(b, angle); });
}

void TfrmRVImageEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each showing starts with an empty undo pool. This drops the snapshot from the constructor's
    // SetCanvasSize and any from an earlier session, and the undo item is then disabled.
    simg->ClearUndoList();
    UpdateActions();
}

// ---- the preview ----

TfShowImage::TfShowImage(QWidget *parent) : TQelForm(parent)
{
    // The form frees itself when it is closed, so callers must not keep its pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("图片预览"));
    resize(800, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // SetPreviewWH may make the form smaller than its tool bar.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    layout->addWidget(ToolBar1);
    sbx1 = new QScrollArea(this);
    sbx1->setFrameShape(QFrame::NoFrame);
    sbx1->setBackgroundRole(QPalette::Base);
    QPalette pal = sbx1->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Window, Qt::white);
    sbx1->setPalette(pal);
    sbx1->setWidgetResizable(false);
    layout->addWidget(sbx1, 1);
    imgPic = new TkivImage;
    sbx1->setWidget(imgPic);

    // "原图" resets the zoom to 1; zoom in and out multiply or divide by 1.2 with clamping in
    // SetZoom. From 1, zooming in gives 1.2, then 1.44, and zooming out at 0.1 stays at 0.1.
    act_Orig = ToolBar1->addAction(QStringLiteral("原图"), this, [this] { SetZoom(1); });
    act_ZoomIn =
        ToolBar1->addAction(QStringLiteral("放大"), this, [this] { SetZoom(m_zoom * 1.2); });
    act_ZoomOut =
        ToolBar1->addAction(QStringLiteral("缩小"), this, [this] { SetZoom(m_zoom / 1.2); });
    act_Close->setShortcut(Qt::Key_Escape);
    act_Close->OnExecute = [this](QObject *sender) { act_CloseExecute(sender); };
    ToolBar1->addAction(act_Close);
    act_Album = new QAction(QStringLiteral("相册"), this);
}

void TfShowImage::SetZoom(double z)
{
    // A zoom within 0.0001 of 1 restores the picture's own size and records it in FPicWidth and
    // FPicHeight as the base for later zooms. Other zooms stretch to base times z (400×300 at 1.44
    // gives 576×432), except while the control is 29 pixels wide or less, where only the zoom and
    // title change.
    z = std::clamp(z, MinZoom, MaxZoom);
    m_zoom = z;
    // The title shows the rounded percent, so 1.44 appears as 144%.
    setWindowTitle(QStringLiteral("图片预览-%1%").arg(std::lround(100 * z)));
    if (std::abs(z - 1) < 0.0001) {
        imgPic->setStretch(false);
        imgPic->resize(imgPic->Picture().size());
        FPicWidth = imgPic->width();
        FPicHeight = imgPic->height();
        m_zoom = 1;
    } else if (imgPic->width() > 29) {
        imgPic->setStretch(true);
        imgPic->resize(int(std::lround(FPicWidth * z)), int(std::lround(FPicHeight * z)));
    }
    imgPic->update();
}

void TfShowImage::setpicFileName(const QString &name)
{
    FpicFileName = name;
    // The name is stored as given; only the path resolved under the program folder is loaded.
    showPicture(qel::path::ProgramPath(name));
}

void TfShowImage::setpicFilePath(const QString &path)
{
    FpicFileName = path;
    showPicture(path);
}

void TfShowImage::showPicture(const QString &path)
{
    imgPic->setStretch(false);
    // With an empty path nothing is loaded, and the current picture is shown again at its own
    // size.
    if (!path.isEmpty())
        imgPic->QelLoadPicture(path);
    imgPic->resize(imgPic->Picture().size());
    SetZoom(1);
}

void TfShowImage::SetPreviewWH(int maxWidth, int maxHeight)
{
    // The form gets 25 pixels beyond the picture control, capped by the maximum: a 400×300 control
    // with a 1024×768 maximum gives 425×325.
    resize(std::min(maxWidth, imgPic->width() + 25), std::min(maxHeight, imgPic->height() + 25));
}

void TfShowImage::QelShow()
{
    // The flag is set before show, so it applies when the window first appears.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
}

bool TfShowImage::event(QEvent *event)
{
    // Deactivation while visible closes the form, which then deletes itself because of
    // WA_DeleteOnClose; the base class sees the event first, and its answer is returned.
    if (event->type() == QEvent::WindowDeactivate && isVisible()) {
        const bool handled = TQelForm::event(event);
        close();
        return handled;
    }
    return TQelForm::event(event);
}
