#pragma once
// TfTM3000Config: the capture parameter dialog "捕获参数设置" of a device object. The video
// size (a fixed list, showing the object's current size), the recording format (MJPEG), the
// frame rate, the audio box (ticked while recordings carry sound; it gives them sound when
// the system has an audio capture device, counted at the first show) and five sliders on the
// device's picture controls with the device's ranges; a slider moves the control at once,
// "默认颜色" puts all five back to the device's defaults (a control the device lacks keeps
// its slider disabled).
//
// "确定" first checks the frame rate (a whole number from 1 to 120; otherwise the edit is
// marked and nothing is applied), then applies in this order: a size other than the
// previously chosen one (the first time: the list's first entry) reconnects the device at
// that size; the format; the frame rate, used at the next connect; a changed audio box
// (unticked: no sound; ticked with a device: sound in the next recordings). "取消"
// applies nothing (slider moves have already reached the device).

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class TQelImagingTM3000;

class TfTM3000Config : public QDialog
{
    Q_OBJECT
public:
    static constexpr int SliderCount = 5;

    explicit TfTM3000Config(TQelImagingTM3000 *pacs, QWidget *parent = nullptr);
    ~TfTM3000Config() override;

    // "W * H" of the size list; an invalid size when the text is not of that form.
    static QSize ParseSize(const QString &text);

    QComboBox *comboCapSize;
    QComboBox *comboVideoComp;
    QLineEdit *editFrameRate;
    QCheckBox *checkAudio;
    // Brightness, contrast, hue, saturation, sharpness.
    std::array<QSlider *, SliderCount> sliders{};
    std::array<QLabel *, SliderCount> sliderValues{};
    QPushButton *btnOk;
    QPushButton *btnCancel;
    QPushButton *btnDefault;

    bool HasAudioDevice() const { return m_bHasAudioDev; }
    // Whether the frame rate edit is marked as wrong.
    bool FrameRateMarked() const;

    void btnOkClick();
    void btnDefaultClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ResetPrevious();
    void markFrameRate(bool wrong);

    TQelImagingTM3000 *m_pacs;
    int m_prevSizeIndex = 0;
    int m_prevCompIndex = -1;
    bool m_prevAudio = false;
    bool m_bFirstShow = true;
    bool m_bHasAudioDev = false;
};
