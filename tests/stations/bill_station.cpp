// Another copy of the program running bills: makes new invoices for a range
// of project cards, while other copies do the same for other cards, so that
// tests can check that no invoice number is given twice.
//
//   calvenor_bill_station <data dir> <initials> <texts file> invoices <first> <last> <day>
//       makes the new invoice of cards <first> .. <last> of the project
//       cards with <day> (a day number) as today, printing
//       "invoice <card> <number>" for each, or "not <card> <status>".
//
// Exit code 0 on success, 2 for bad arguments, 3 without the texts.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cards/billprint.h"
#include "cards/projtrans.h"
#include "core/cards.h"
#include "core/cfgstore.h"
#include "core/entries.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/texts.h"
#include "platform/application.h"
#include "tests/stations/station.h"

int main(int argc, char** argv) {
  using namespace calvenor;
  if (!test::HasArguments(argc, argv, 8, "<data dir> <initials> <texts file> invoices <first> <last> <day>")) return 2;
  platform::InitApplication(argc, argv);  // the bill formats may set the printer's font
  test::StartStation();
  test::JoinDataDir(argv[1], argv[2]);
  test::EchoMessageBoxes();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (!LoadTexts(argv[3])) return 3;  // a station without its texts cannot say what it saw
  if (std::string(argv[4]) != "invoices") return test::WrongArguments(argv[0]);
  FillNameTables();
  State.Today = std::atoi(argv[7]);
  if (!ReadMainConfig("station")) return 1;
  FormEntries.ProjectTransactions = &ListProjectTransactions;
  Cards.CardFileKind = kProjectCards;
  AssignCardFiles();
  TBillRequest request;
  request.ReportType = 3;
  request.Mode = kNewBill;
  request.StatementDate = State.Today;
  request.Destination = 1;
  for (int n = std::atoi(argv[5]); n <= std::atoi(argv[6]); ++n) {
    const TBillOutcome o = RunCardBill(n, request);
    if (o.Status == TBillStatus::kPrinted && o.Posted) std::printf("invoice %d %d\n", n, int(o.InvoiceNumber));
    else std::printf("not %d %d\n", n, int(o.Status));
  }
  return 0;
}
