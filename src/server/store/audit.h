// velmora-server --audit: every account's coins against the sum of its coin
// ledger, and every settlement's ledger rows against zero apart from its tax.
#pragma once

#include <ostream>

#include "server/store/account_store.h"

namespace velmora::server {

// Writes one line per fault and a last line "audit: N accounts, M
// settlements, K faults"; returns the number of faults.
int auditStore(AccountStore& store, std::ostream& out);

}  // namespace velmora::server
