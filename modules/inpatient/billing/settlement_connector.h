#pragma once
// The insurance and tax-invoice connectors as the settlement windows drive them: the
// connector of a stay's patient type, the common call sequence (open with "类型", log in
// with operation 1000, then the operation with the stay), the result rule of each
// operation, the settlement result of operation 2506 and its 0.03 match, the insurance
// state of a stay and which state each action needs, and the tax-invoice operations of
// connector "9000". Main thread only; the connector list owns the connectors.

#include "platform/vcl/currency.h"

#include <QString>

class TConnector;
class TQelForm;

namespace qel::inpatient
{

// Operation numbers.
enum InsuranceOperation : int {
    kYbRegister = 2500,
    kYbUpload = 2503,
    kYbCancelUpload = 2504,
    kYbSettle = 2505,
    kYbResult = 2506,
    kYbConfirm = 2507,
    kYbCancelSettle = 2508,
    kYbMidSettle = 2510,
    kYbMidCancel = 2511,
    kYbCaseRecord = 5001,
    kTaxIssue = 4010,
    kTaxVoid = 4011,
};
inline constexpr const char *kTaxConnectorID = "9000";

// A stay's insurance connector found from its patient type, not yet opened.
struct YbConnector {
    TConnector *conn = nullptr;
    QString id, name;
    // -1 the patient type has no connector; 0 ready; 1 no such connector row; 2 not loaded here.
    int result = -1;
};
YbConnector OpenYbConnector(const QString &patientType);

// Opens the connector with its "类型" (defaultType when missing or no number) and logs the
// operator in (operation 1000 above 0). opened (when given) says whether it opened: a
// connector that does not open is reported ("接口打开失败！"), a login that fails is not.
bool StartConnector(TConnector *conn, int defaultType = 0, bool *opened = nullptr);
// StartConnector for a window's action: a connector that does not open is said on form,
// a failed login ends the action without a word.
bool StartConnectorOrSay(TQelForm *form, TConnector *conn);
// Parameters cleared, then the stay ("rrid", or "rtid" for tax operations) and "flag" 1,
// then the operation; answers the connector's result.
int StayOperation(TConnector *conn, int operation, const QString &inid);
// 5001 and the tax operations succeed above 0, every other operation at 0 or more.
bool OperationSucceeded(int operation, int result);
// The hint after a successful operation (the connector's name in front where it goes).
QString OperationSuccessText(int operation, const QString &name);

// The three amounts of the 2506 record text ("tcjjzfje" fund, "xjzfje" cash, "yyzfje"
// hospital; keys in any case, 0 when missing).
struct InsuranceAmounts {
    Currency fund, cash, hospital;
    Currency total() const { return fund + cash + hospital; }
};
InsuranceAmounts ReadInsuranceAmounts(const QString &resultText);
// The fees less discount match the insurance total within 0.03 either way.
bool InsuranceTotalMatches(Currency feesLessDiscount, const InsuranceAmounts &amounts);

// The insurance state of a stay: its non-void result row's state, -1 without one; false
// when the query failed.
bool ReadInsuranceState(TQelForm *form, const QString &inid, int &state);

enum class InsuranceAction { Upload, InterfaceSettle, CancelUpload, CancelSettle, MidSettle,
                             MidCancel };
struct InsuranceRefusal {
    bool refused = false;
    QString message; // empty: refused without a word
};
// Which insurance state each action needs; step is the "接口结算" step (1 to 5).
InsuranceRefusal InsuranceStateRefusal(InsuranceAction action, int state, int step = 0);

// A tax-invoice operation for the stay on connector "9000" ("类型" 30 by default), asked
// first ("  检测到税务发票接口是否调用?  "); fromList reports a missing or unloaded connector
// as the settlement list does, the settlement window stays silent. True when it succeeded.
bool TaxInvoiceOperation(TQelForm *form, int operation, const QString &inid, bool fromList);

} // namespace qel::inpatient
