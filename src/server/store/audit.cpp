#include "server/store/audit.h"

#include "server/table/settlement_rules.h"

namespace velmora::server {

int auditStore(AccountStore& store, std::ostream& out) {
  const AuditFigures figures = store.auditFigures();
  int faults = 0;
  for (const auto& a : figures.accounts) {
    if (a.coins == a.ledgerSum) continue;
    ++faults;
    out << "account " << a.name << ": coins " << a.coins << " but the ledger adds up to " << a.ledgerSum << "\n";
  }
  for (const auto& s : figures.settlements) {
    // The losers' payments go to the winners, less the winners' tax: the
    // round's ledger rows add up to minus the tax, and the tax is at most
    // its share of what the winners won before it.
    if (s.deltaSum + s.tax != 0) {
      ++faults;
      out << "settlement " << s.roundId << ": the ledger rows add up to " << s.deltaSum << ", not minus its tax "
          << s.tax << "\n";
    } else if (s.tax < 0 || s.tax > (s.gains + s.tax) * kTaxPercent / 100) {
      ++faults;
      out << "settlement " << s.roundId << ": a tax of " << s.tax << " on winnings of " << (s.gains + s.tax) << "\n";
    }
  }
  out << "audit: " << figures.accounts.size() << " accounts, " << figures.settlementCount << " settlements, " << faults
      << " faults\n";
  return faults;
}

}  // namespace velmora::server
