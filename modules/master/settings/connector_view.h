#pragma once
// TfConnector ("接口配置"): which of the site's connector libraries this workstation loads
// at start-up, and each connector's own settings dialog ("配置"). The rows are those of the
// process-wide connector list the client read at login; the only stored data is the key
// "Connector" of section "user" (scrambled): "1_," and then "," + id for every ticked row.
// A list in the older code format (without "1_,") ticks the rows whose id equals a listed
// code and is rewritten in the id format on saving.
//
// A library is loaded only as a plain file name in the program folder
// (ConnectorLibraryPath); any other name is marked missing and never loaded.
// Hosted in the workstation parameters' connector tab, which runs act_SaveExecute.

#include "framework/qel_form.h"

class QComboBox;
class TkivInputGrid;

namespace qel::master
{

class TfConnector : public TQelForm
{
    Q_OBJECT
public:
    explicit TfConnector(QWidget *parent = nullptr);

    // The load list as saving writes it.
    QString LoadList() const;
    bool act_SaveExecute();
    void cbbTypeChange();
    void SGQelButtonClick(int col, int row);

    TkivInputGrid *SG = nullptr;
    QComboBox *cbbType = nullptr;

private:
    void FormCreate();
};

} // namespace qel::master
