#pragma once
// The SMS templates: the list TfMessageTemplateView ("短信模板", menu id 80180000, the message
// types of code class 122 as its tree) and the dialog TfMessageTemplate. A template is the
// text of one message type with placeholders "[column]" that TQelForm::setShortMessage fills
// from the type's scene query ("fMessageTemplate"/"sql_<type>"); the dialog offers exactly
// those columns. At most one template of a type is its default ("默认短信").

#include "modules/master/dictionaries/dict_dialog.h"
#include "modules/master/dictionaries/tree_base.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QToolButton;
class TkivComboEdit;
class TkivLabeledEdit;
class TkivTreeView;

class TfMessageTemplate : public qel::master::TfDictDialog
{
    Q_OBJECT
public:
    static constexpr int kNameMaxLength = 15;

    explicit TfMessageTemplate(QWidget *parent = nullptr, qint64 tag = 0);

    QString TableName() const override { return QStringLiteral("T_Bas_SMS_Template"); }

    TkivLabeledEdit *edtName = nullptr;
    TkivComboEdit *cbeType = nullptr;
    TkivLabeledEdit *edtDelayedtime = nullptr; // hidden: the delay stays as loaded
    QCheckBox *chkDefault = nullptr;
    QPlainTextEdit *mmoMemo = nullptr;
    TkivTreeView *TV = nullptr;
    TkivLabeledEdit *edtPinYin = nullptr;
    TkivLabeledEdit *edtwb = nullptr;

    void initControl() override;
    void initAdd() override;
    bool initModify(const QString &sId) override;
    bool CheckFMErr() override;
    bool FunSave();

    // The placeholders of the chosen type under the root "所有参数"; the tree keeps what it
    // had when the type has no query or it fails.
    bool LoadTemplateParams();
    // Puts the chosen placeholder at the text's cursor.
    void TVDblClick();

protected:
    void showEvent(QShowEvent *e) override;
};

class TfMessageTemplateView : public TfTreeBase
{
    Q_OBJECT
public:
    static constexpr qint64 kMenuID = 80180000;

    explicit TfMessageTemplateView(QWidget *parent = nullptr);
    ~TfMessageTemplateView() override;

    QToolButton *btnAdd = nullptr, *btnModify = nullptr, *btnRefresh = nullptr;
    QToolButton *btnShowCol = nullptr, *btnClose = nullptr;

    QList<QPair<QString, QString>> ListValueParams() const override;

protected:
    void TVChange() override;
};
