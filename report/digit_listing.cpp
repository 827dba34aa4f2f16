// The listing is laid out for the console's 80-column rows: "PI:=3." and a
// block of fifty digits with its ten group blanks take 66 columns, and the
// trailer after every fifty ("  ", the count in 4 columns, "  PL" and ten
// blanks) fills the row and the first six columns of the next, so that every
// block starts in column 7. No line end is written until the listing is done.
#include "console/console.h"
#include "engine/digit_register.h"
#include "report/report.h"

namespace report {

using console::CheckIO;

void PrintDigits() {
  console::WriteText("PI:=3.", 0);
  CheckIO();
  for (int i = 1; i <= engine::Sizes.N; i++) {
    console::WriteInt(engine::Acc.Cell[i], 0);
    CheckIO();
    if (i % 5 == 0) {
      console::WriteChar(' ', 0);
      CheckIO();
    }
    if (i % 50 == 0) {
      console::WriteText("  ", 0);
      console::WriteInt(i, 4);
      console::WriteText("  PL          ", 0);
      CheckIO();
    }
  }
  console::EndLine();
  CheckIO();
  console::EndLine();
  CheckIO();
}

}  // namespace report
