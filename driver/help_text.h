// The command line's texts: the usage text of --help and the hint of a
// refusal. Each system's folder defines them for its users
// (platform/*/help_text.cpp), as its platform file defines the console's
// table; the options themselves are the driver's.
#pragma once

namespace driver {

struct HelpText {
  const char* const* Rows;  // --help's rows, none wider than the screen
  int RowCount;
  const char* TryHelp;      // the refusal's second row
  bool TakesSlashQuestion;  // whether "/?" asks for the rows too, as on DOS
};

// The texts of the system the program is built for.
extern const HelpText SystemHelp;

}  // namespace driver
