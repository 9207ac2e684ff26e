#pragma once
// The payment clients' HTTP hooks for tests: any request bound for a host other than
// 127.0.0.1 fails the test and is refused, and every wait is handed to onWaiting (an empty
// URL is a pause between follow-up calls, otherwise a request awaiting its reply).

#include "modules/inpatient/billing/payments/http_post.h"

#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

class TTimer;

inline void KeepPaymentsLocal(std::function<void(TTimer &, const QUrl &)> onWaiting)
{
    qel::pay::httpHooks().allowUrl = [](const QUrl &u, QString &reason) {
        if (u.host() == QLatin1String("127.0.0.1"))
            return true;
        ADD_FAILURE() << "request bound elsewhere: " << u.toString().toStdString();
        reason = QStringLiteral("refused by the test");
        return false;
    };
    qel::pay::httpHooks().onWaiting = std::move(onWaiting);
}
