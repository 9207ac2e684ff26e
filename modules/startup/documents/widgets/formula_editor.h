#pragma once
// TfEditRVFomula: the formula element editor. The user picks a layout, types the texts of its
// places, chooses font size and colour and sees the result in a live preview; the formula
// control takes the composed text on OK.

#include <QDialog>

class QComboBox;
class QPushButton;
class TCrmGrid;
class TkivRVFomula;

class TfEditRVFomula : public QDialog
{
    Q_OBJECT
public:
    explicit TfEditRVFomula(QWidget *parent = nullptr);
    ~TfEditRVFomula() override;

    TCrmGrid *sgType = nullptr;
    TCrmGrid *sgValue = nullptr;
    QComboBox *cbeFontSize = nullptr;
    QComboBox *cmbFontColor = nullptr;  // first entry "自动": no colour
    TkivRVFomula *srvf = nullptr;       // the preview
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    // Fills the form for a formula control (the preview itself when null).
    void SetRVFomula(TkivRVFomula *vf);
    QString GetRVFomulaStr() const;
    // The layout of a type row becomes the current one (a click on the type grid).
    void SelectType(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshPreview();
    bool m_initing = false;
};

// Opens the editor on the formula; on OK the formula takes the composed text. False on cancel.
bool EditFomula(TkivRVFomula *formula);
