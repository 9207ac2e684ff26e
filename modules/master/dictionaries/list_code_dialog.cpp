/*
 * A dialog that edits one numbering rule and can restart its sequence. setValue must run before
 * the dialog is shown: it loads the row and sets m_sID, which FunSave's statements are keyed on.
 * The length spin and the start-number edit are linked: each length change clears the start number
 * and caps its digits. FunSave corrects the length, checks the start number, and sends the rule
 * update plus any restart in one TransSQL batch.
 */
#include "modules/master/dictionaries/list_code_dialog.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/vcl/string_list.h"

#include <QLabel>
#include <QRegularExpressionValidator>

TfListCode::TfListCode(QWidget *parent) : TfInputBase(parent, 0)
{
    setObjectName(QStringLiteral("fListCode"));
    setWindowTitle(QStringLiteral("单号管理"));
    resize(420, 300);
    gbSet = new QLabel(QStringLiteral("单号设置："), pnlClient);
    gbSet->setObjectName(QStringLiteral("gbSet"));
    gbSet->setGeometry(16, 4, 360, 18);
    // The prefix is limited to 8 characters.
    edtValue = NewEdit("edtValue", QStringLiteral("前缀："), 8, QRect(90, 30, 200, 22));
    edtFormat = NewLookup("edtFormat", QStringLiteral("格式："), QRect(90, 62, 200, 22));
    edtFormat->setQelNeeded(true);
    edtLength = new TkivSpinEdit(pnlClient);
    edtLength->setObjectName(QStringLiteral("edtLength"));
    edtLength->setQelLabelPosition(lpLeft);
    edtLength->setQelCaption(QStringLiteral("长度："));
    edtLength->setQelLabelVisible(true);
    // Out-of-range lengths may be typed; leaving the edit puts them right.
    edtLength->setRange(0, 99);
    // This default is set before valueChanged is connected, so it does not trigger lengthChanged;
    // the start edit keeps its five-digit limit.
    edtLength->setValue(6);
    edtLength->setGeometry(90, 94, 80, 22);
    edtLength->Loaded();
    chkUserJM = new TkivCheckBox(pnlClient);
    chkUserJM->setObjectName(QStringLiteral("chkUserJM"));
    chkUserJM->setText(QStringLiteral("用户简码"));
    chkUserJM->setToolTip(QStringLiteral("是否加入操作用户简码"));
    chkUserJM->setGeometry(200, 94, 100, 22);
    chkUserJM->Loaded();
    edtLoop = NewLookup("edtLoop", QStringLiteral("类型："), QRect(90, 126, 200, 22));
    edtLoop->setQelNeeded(true);
    edtSeqNo = NewEdit("edtSeqNo", QStringLiteral("初始号："), kSeqNoMaxLength, QRect(90, 158, 200, 22));
    // The start number accepts only digits, and an empty start is allowed.
    edtSeqNo->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edtSeqNo));
    chkSeries->hide();

    connect(edtFormat, &QLineEdit::editingFinished, this, [this] { formatChanged(); });
    // Every value change clears the start number, including the correction made when the spin is
    // left. For example, typing 12 and leaving gives 3, which then clears the start and caps it at
    // 3 digits.
    connect(edtLength, &QSpinBox::valueChanged, this, [this] { lengthChanged(); });
    connect(edtLength, &QSpinBox::editingFinished, this,
            [this] { edtLength->setValue(LengthAfterLeaving(edtLength->value())); });
    act_Save->OnExecute = [this](QObject *) { FunSave(); };
    FormCreate();
    InitCodeLookupEdit(edtFormat, QStringLiteral("@sys_10"), false);
    InitCodeLookupEdit(edtLoop, QStringLiteral("@sys_12"), false);
    LoadBackground();
}

int TfListCode::LengthAfterLeaving(int length)
{
    // Examples: 5 stays 5, while 0 or 12 give kDefaultLength, 3.
    return length >= 1 && length <= 9 ? length : kDefaultLength;
}

void TfListCode::lengthChanged()
{
    edtSeqNo->clear();
    // The digit cap is clamped to 1 through 5: a length of 9 gives 5, and a length of 0 gives 1.
    edtSeqNo->setMaxLength(qBound(1, edtLength->value(), kSeqNoMaxLength));
}

void TfListCode::formatChanged()
{
    const QString format = edtFormat->text().trimmed();
    // An empty format skips the lookup; the field's needed flag deals with it.
    if (format.isEmpty())
        return;
    TDM *dm = GetDM();
    if (!dm || !OpenSQL(QStringLiteral("select count(id) sumid from  t_bas_code_detail where "
                                       "classid = 10 and name=") +
                            SqlQuoted(format),
                        dm->qry1))
        return;
    // A count of "0" means the typed name is not a format of class 10. The error is shown, but the
    // text is left in place. A failed query returns without any message.
    if (dm->getFieldByName(QStringLiteral("sumid")).trimmed() == QLatin1String("0")) {
        qel::baseforms::TEditErrors errors(this, {edtFormat});
        errors.Add(edtFormat, QStringLiteral("请选择恰当的格式"));
        errors.Finish();
    }
}

bool TfListCode::setValue(const QString &sID, const QString &sName, int iTag)
{
    m_iPrivilegeID = iTag;
    gbSet->setText(sName + QStringLiteral("："));
    m_sID = sID.trimmed();
    TDM *dm = GetDM();
    if (!dm ||
        !OpenSQL(QStringLiteral("select value,format,length,userjm,loop ,lo.name loopName from "
                                "t_sys_ListCode li left join (select code,name from "
                                "t_bas_code_detail where classid=12 ) lo on lo.code = li.loop "
                                "where id=") +
                     SqlQuoted(m_sID),
                 dm->qry1))
        return false;
    // A missing row shows a 1500 ms hint, and the caller must not show the dialog.
    if (dm->qry1->IsEmpty()) {
        ShowHintMessage(QStringLiteral("找不到可修改的记录,可能该记录己被禁用,请重新查询后再试"),
                        true, 1500);
        return false;
    }
    const auto field = [dm](const char *name) {
        return dm->getFieldByName(QString::fromLatin1(name)).trimmed();
    };
    edtValue->setText(field("value"));
    edtFormat->setText(field("format"));
    // Signals are blocked so loading the stored length neither clears the start nor caps it. The
    // cap is then set to the full five digits directly, and a stored length outside 1 to 9 is not
    // corrected until the spin is left or the rule is saved.
    edtLength->blockSignals(true);
    edtLength->setValue(field("length").toInt());
    edtLength->blockSignals(false);
    edtSeqNo->setMaxLength(kSeqNoMaxLength);
    // Only a stored "1" checks the box.
    chkUserJM->setChecked(field("userjm") == QLatin1String("1"));
    edtLoop->InitValue(field("loop"), field("loopName"));
    return true;
}

bool TfListCode::FunSave()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    // A length outside 1 to 9 is put right as leaving its editor does (which clears the
    // start), also when the save comes while the editor still has the focus.
    const int length = LengthAfterLeaving(edtLength->value());
    if (length != edtLength->value())
        edtLength->setValue(length);
    const QString seqText = edtSeqNo->text().trimmed();
    // An empty start is accepted as 0 and skips the restart. Otherwise the text must parse as a
    // qint64, or the error is shown and nothing is written.
    bool seqOk = seqText.isEmpty();
    const qint64 seq = seqOk ? 0 : seqText.toLongLong(&seqOk);
    if (!seqOk) {
        qel::baseforms::TEditErrors errors(this, {edtSeqNo});
        errors.Add(edtSeqNo, QStringLiteral("初始号须为数字"));
        return !errors.Finish();
    }
    const QString id = SqlQuoted(m_sID);
    TStringList sqls;
    // The prefix is saved untrimmed, so leading or trailing spaces are kept, while the format and
    // reset type are trimmed. The length written is the corrected one.
    sqls.Add(QStringLiteral("update t_sys_ListCode set value = ") +
             SqlQuoted(edtValue->text()) + QStringLiteral(", format = ") +
             SqlQuoted(edtFormat->text().trimmed()) + QStringLiteral(", length = ") +
             QString::number(edtLength->value()) + QStringLiteral(", userJM = ") +
             (chkUserJM->isChecked() ? QStringLiteral("'1'") : QStringLiteral("'0'")) +
             QStringLiteral(", loop = ") + SqlQuoted(edtLoop->QelValue().trimmed()) +
             QStringLiteral(" where id=") + id);
    if (!seqText.isEmpty()) {
        TqelParam *session = GetQelParam();
        // Without a session the stamp is an empty string.
        const QString now = session ? session->getSrcDateTime(false, true) : QString();
        // Deleting before inserting leaves at most one sequence row per rule. The stored value is
        // the start minus one: "0001" parses to 1 and stores 0; "100" stores 99.
        sqls.Add(QStringLiteral("delete t_sys_listcode_seqno where listID =") + id);
        sqls.Add(QStringLiteral("insert into t_sys_listcode_seqno(listID, seqno, tmpvalue) values (") +
                 id + QStringLiteral(", ") + QString::number(seq - 1) + QStringLiteral(", ") +
                 SqlQuoted(now) + QLatin1Char(')'));
    }
    // If the transaction fails, the handler returns false before logging or m_isOK, and the dialog
    // stays open.
    if (!TransSQL(sqls))
        return false;
    // The log entry reads the title, ":修改", the group caption (the rule's name with "：") and
    // "流水号", keyed by the rule's id.
    SetLogByDB(windowTitle() + QStringLiteral(":修改") + gbSet->text() + QStringLiteral("流水号"),
               m_sID);
    m_isOK = true;
    setModalResult(1);
    return true;
}
