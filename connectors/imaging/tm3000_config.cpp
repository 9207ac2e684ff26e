#include "connectors/imaging/tm3000_config.h"

#include "connectors/imaging/imaging_tm3000.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QVBoxLayout>

namespace
{
const char *const CaptureSizes[] = {"720 * 576", "720 * 480", "720 * 288", "720 * 240",
                                    "704 * 576", "640 * 480", "640 * 288", "640 * 240",
                                    "352 * 288", "352 * 240", "320 * 240", "240 * 180",
                                    "240 * 176", "176 * 144", "160 * 120"};
const char *const SliderCaptions[TfTM3000Config::SliderCount] = {"亮度：", "对比度：", "色度：",
                                                                  "饱和度：", "锐度："};
constexpr int MaxFrameRate = 120;
} // namespace

TfTM3000Config::TfTM3000Config(TQelImagingTM3000 *pacs, QWidget *parent)
    : QDialog(parent), m_pacs(pacs)
{
    setObjectName(QStringLiteral("fTM3000Config"));
    setWindowTitle(QStringLiteral("捕获参数设置"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    comboCapSize = new QComboBox(this);
    comboCapSize->setObjectName(QStringLiteral("comboCapSize"));
    for (const char *s : CaptureSizes)
        comboCapSize->addItem(QString::fromLatin1(s));
    int shown = comboCapSize->findText(QStringLiteral("640 * 480"));
    if (m_pacs) {
        const int current = comboCapSize->findText(QStringLiteral("%1 * %2")
                                                       .arg(m_pacs->g_szVidSize.width())
                                                       .arg(m_pacs->g_szVidSize.height()));
        if (current >= 0)
            shown = current;
    }
    comboCapSize->setCurrentIndex(shown);
    comboVideoComp = new QComboBox(this);
    comboVideoComp->setObjectName(QStringLiteral("comboVideoComp"));
    editFrameRate = new QLineEdit(this);
    editFrameRate->setObjectName(QStringLiteral("editFrameRate"));
    checkAudio = new QCheckBox(QStringLiteral("录制音频"), this);
    checkAudio->setObjectName(QStringLiteral("checkAudio"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("视频尺寸大小："), this), 0, 0);
    grid->addWidget(comboCapSize, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("压缩格式："), this), 1, 0);
    grid->addWidget(comboVideoComp, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("捕获帧率："), this), 2, 0);
    grid->addWidget(editFrameRate, 2, 1);
    grid->addWidget(checkAudio, 2, 2);

    CaptureDevice *device = m_pacs ? m_pacs->Device() : nullptr;
    for (int i = 0; i < SliderCount; ++i) {
        const auto control = TPictureControl(i);
        auto *slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QStringLiteral("slider%1").arg(i));
        auto *value = new QLabel(this);
        value->setMinimumWidth(32);
        const TControlRange range = device ? device->controlRange(control) : TControlRange();
        slider->setEnabled(range.present);
        if (range.present) {
            slider->setRange(range.minimum, range.maximum);
            slider->setSingleStep(range.step);
            slider->setPageStep(std::max(range.step, (range.maximum - range.minimum) / 8));
            slider->setValue(device->isOpen() ? device->control(control) : range.defaultValue);
        }
        value->setText(QString::number(slider->value()));
        connect(slider, &QSlider::valueChanged, this, [this, value, control](int v) {
            value->setText(QString::number(v));
            if (CaptureDevice *d = m_pacs ? m_pacs->Device() : nullptr)
                if (d->isOpen())
                    d->setControl(control, v);
        });
        sliders[size_t(i)] = slider;
        sliderValues[size_t(i)] = value;
        grid->addWidget(new QLabel(QString::fromUtf8(SliderCaptions[i]), this), 3 + i, 0);
        grid->addWidget(slider, 3 + i, 1);
        grid->addWidget(value, 3 + i, 2);
    }

    btnDefault = new QPushButton(QStringLiteral("默认颜色"), this);
    btnDefault->setObjectName(QStringLiteral("btnDefault"));
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnDefault);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *page = new QVBoxLayout(this);
    page->addLayout(grid);
    page->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnDefault, &QPushButton::clicked, this, [this] { btnDefaultClick(); });
    connect(editFrameRate, &QLineEdit::textEdited, this, [this] { markFrameRate(false); });
    ResetPrevious();
    // The box starts as recordings are now: a dialog made afresh would otherwise show sound
    // off while it is on, and unticking the box could never turn it off.
    m_prevAudio = m_pacs && m_pacs->AudioWanted();
}

TfTM3000Config::~TfTM3000Config() = default;

void TfTM3000Config::ResetPrevious()
{
    m_prevSizeIndex = 0;
    m_prevCompIndex = -1;
    m_prevAudio = false;
    m_bFirstShow = true;
    m_bHasAudioDev = false;
}

QSize TfTM3000Config::ParseSize(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,5})\\s*\\*\\s*(\\d{1,5})\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
}

void TfTM3000Config::showEvent(QShowEvent *event)
{
    if (m_pacs)
        editFrameRate->setText(QString::number(m_pacs->g_nFrameRate));
    checkAudio->setChecked(m_prevAudio);
    if (m_bFirstShow) {
        m_bFirstShow = false;
        m_bHasAudioDev = m_pacs && m_pacs->AudioDeviceCount() > 0;
        comboVideoComp->clear();
        comboVideoComp->addItems(TQelImagingTM3000::Compressors());
        const int preset = comboVideoComp->findText(
            m_pacs ? m_pacs->g_strCurComp : TQelImagingTM3000::Compressors().constFirst());
        m_prevCompIndex = preset < 0 ? 0 : preset;
        comboVideoComp->setCurrentIndex(m_prevCompIndex);
    }
    QDialog::showEvent(event);
}

void TfTM3000Config::markFrameRate(bool wrong)
{
    editFrameRate->setProperty("qelWrong", wrong);
    editFrameRate->setStyleSheet(wrong ? QStringLiteral("QLineEdit { background: #FFD8D8; }")
                                       : QString());
    editFrameRate->setToolTip(wrong ? QStringLiteral("捕获帧率须为1到%1的整数").arg(MaxFrameRate)
                                    : QString());
}

bool TfTM3000Config::FrameRateMarked() const
{
    return editFrameRate->property("qelWrong").toBool();
}

void TfTM3000Config::btnOkClick()
{
    bool number = false;
    const int frameRate = editFrameRate->text().trimmed().toInt(&number);
    if (!number || frameRate < 1 || frameRate > MaxFrameRate) {
        markFrameRate(true);
        editFrameRate->setFocus();
        editFrameRate->selectAll();
        return;
    }
    markFrameRate(false);
    if (!m_pacs) {
        accept();
        return;
    }
    const int sizeIndex = comboCapSize->currentIndex();
    if (sizeIndex != m_prevSizeIndex) {
        m_prevSizeIndex = sizeIndex;
        const QSize size = ParseSize(comboCapSize->currentText());
        if (size.isValid()) {
            m_pacs->g_szVidSize = size;
            m_pacs->QelConnectDevice();
        }
    }
    const int compIndex = comboVideoComp->currentIndex();
    if (compIndex != m_prevCompIndex) {
        if (compIndex >= 0)
            m_pacs->g_strCurComp = comboVideoComp->currentText();
        m_prevCompIndex = compIndex;
    }
    if (frameRate != m_pacs->g_nFrameRate)
        m_pacs->g_nFrameRate = frameRate;
    if (checkAudio->isChecked() != m_prevAudio) {
        if (!checkAudio->isChecked())
            m_pacs->SetAudioCompressorNum(-1);
        else if (m_bHasAudioDev)
            m_pacs->SetAudioCompressorNum(0);
        m_prevAudio = checkAudio->isChecked();
    }
    accept();
}

void TfTM3000Config::btnDefaultClick()
{
    CaptureDevice *device = m_pacs ? m_pacs->Device() : nullptr;
    if (!device)
        return;
    for (int i = 0; i < SliderCount; ++i) {
        const TControlRange range = device->controlRange(TPictureControl(i));
        if (range.present)
            sliders[size_t(i)]->setValue(range.defaultValue);
    }
}
