/*
 * Turns the port check's negative result codes into texts through a table indexed by -code - 1.
 * Codes of zero and above count as success and give empty text.
 */
#include "serial/CommDrvErrorText.h"

namespace inkbridge {

namespace {

// Index: -code - 1. Code -13 has no text.
constexpr const char* kTexts[] = {
    "Port already open!",                   // -1
    "No port available!",                   // -2
    "Port invalid!",                        // -3
    "Memory allocation error!",             // -4
    "Invalid Driver!",                      // -5
    "Unknown Error!",                       // -6
    "VxD or Kernel driver is not loaded!",  // -7
    "Out of resources!",                    // -8
    "Port not open!",                       // -9
    "Invalid character length!",            // -10
    "Invalid parity!",                      // -11
    "Invalid stopbits!",                    // -12
    "",                                     // -13
    "No data available!",                   // -14
    "Buffer full!",                         // -15
    "Invalid baudrate!",                    // -16
    "Error reading/writing serial port!",   // -17
    "File I/O Error!",                      // -18
    "Xfer Protocol Sequence Error!",        // -19
    "Operation Busy!",                      // -20
    "Operation Cancelled!",                 // -21
    "Out of memory!",                       // -22
    "No carrier detect!",                   // -23
    "Error initializing modem!",            // -24
    "Modem string too long!",               // -25
    "Modem dial failed!",                   // -26
    "No response from modem!",              // -27
    "No dial tone!",                        // -28
    "Line Busy!",                           // -29
    "Error hanging up modem!",              // -30
    "Modem Sendcommand error!",             // -31
    "Syntax error!",                        // -32
    "No Strings were set!",                 // -33
    "No matching strings!",                 // -34
    "Event already active!",                // -35
    "Event timeout!",                       // -36
    "Event Thread error!",                  // -37
    "Event not active!",                    // -38
    "Not supported!",                       // -39
};

}  // namespace

// The text is cleared first, so a caller never keeps the text of an earlier call; every negative
// code returns false, even one with no text.
bool CommDrvErrorText(int code, std::string& text) {
  text.clear();
  // Zero and positive codes are success.
  if (code >= 0) return true;
  // Code -1 gives index 0 and "Port already open!"; code -9 gives index 8 and "Port not open!".
  const int index = -code - 1;
  // An index past the table (any code below -39) leaves the text empty, and the -13 entry is
  // itself empty.
  if (index < static_cast<int>(sizeof kTexts / sizeof kTexts[0])) text = kTexts[index];
  return false;
}

}  // namespace inkbridge
