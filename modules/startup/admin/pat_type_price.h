#pragma once
// TfPatTypeMultiPrice ("价格管理", privilege 80160000): a second selling price of drugs (tab
// "药品") and fee items (tab "项目") per patient type (code class 15), typed directly or as a
// factor "Scale" of the normal price (Scale × uprice to four decimals, halves up, in the money
// type; F6 copies the current row's Scale down to the last row). Saving rewrites the marked
// rows of the patient type in one transaction (a row without a price loses it), writes one
// operation-log row per new price and clears the marks, so a second save writes nothing.
// Save needs 80160001, export 80160002.
//
// Call order: construct, initFm, show. Main thread only.

#include "framework/qel_form.h"
#include "modules/startup/privilege_ids.h"
#include "platform/vcl/currency.h"

class QToolButton;
class TkivButtonedEdit;
class TkivComboEdit;
class TkivInputGrid;
class TkivTabControl;

namespace qel::startup
{

class TfPatTypeMultiPrice : public TQelForm
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = qel::startup::ids::kPriceMenu;
    static constexpr qint64 kSaveID = qel::startup::ids::kPriceSave;
    static constexpr qint64 kExportID = qel::startup::ids::kPriceExport;

    explicit TfPatTypeMultiPrice(QWidget *parent = nullptr);

    TkivComboEdit *cbbesflag = nullptr; // patient type
    TkivComboEdit *cbbestate = nullptr; // 在用 0, 停用 1
    TkivButtonedEdit *btnToSearch = nullptr;
    TkivTabControl *TC = nullptr;
    TkivInputGrid *SGTo = nullptr;
    QToolButton *btnRefresh = nullptr, *btnSave = nullptr, *btnExport = nullptr;
    QToolButton *btnClose = nullptr;

    // The list of the tab, patient type, state and search text.
    void LoadPrices();
    // Recomputes a row from its Scale: Scale × uprice, or an empty price for Scale 0.
    void RecomputeRow(int row);
    // F6: the current row's Scale down to the last used row.
    void CopyScaleDown();
    void act_SaveExecute();
    void ac_ExportExecute();
    // "类型" of the patient type's connector parameter; see the class comment.
    QString ReadSflag(const QString &patientType);

    // The price Scale × uprice as the grid shows it ("15.0000"); empty for Scale 0 or text.
    static QString ScaledPrice(const QString &scale, const QString &uprice);

protected:
    bool FormKeyDown(QKeyEvent *e) override;

private:
    void setScaled(int row, Currency factor);
    bool m_loading = false;
};

void RegisterPriceWindows();

} // namespace qel::startup
