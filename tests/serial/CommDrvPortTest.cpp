/*
 * Checks the text lookup for driver result codes and the port check, which opens and lets go of a
 * numbered line found under <folder>/dev/COMn, here a linked pseudo-terminal.
 */
#include "serial/CommDrvPort.h"

#include <gtest/gtest.h>

#include "PseudoTerminal.h"
#include "TempFolder.h"
#include "platform/SerialDevice.h"
#include "serial/CommDrvErrorText.h"

namespace inkbridge {
namespace {

TEST(CommDrvErrorTextTest, CodesGiveTheLibraryTexts) {
  struct Case {
    int code;
    bool ok;
    const char* text;
  };
  const Case cases[] = {
      {5, true, ""},
      {0, true, ""},
      {-1, false, "Port already open!"},
      {-2, false, "No port available!"},
      {-7, false, "VxD or Kernel driver is not loaded!"},
      {-12, false, "Invalid stopbits!"},
      {-13, false, ""},
      {-14, false, "No data available!"},
      {-19, false, "Xfer Protocol Sequence Error!"},
      {-23, false, "No carrier detect!"},
      {-33, false, "No Strings were set!"},
      {-39, false, "Not supported!"},
      {-40, false, ""},
      {-1000, false, ""},
  };
  // Each case starts from "stale", so an empty expected text proves the call clears it. Codes 0
  // and above give true with no text, and unknown negative codes such as -13, -40 or -1000 give
  // false with no text.
  for (const Case& c : cases) {
    std::string text = "stale";
    EXPECT_EQ(CommDrvErrorText(c.code, text), c.ok) << c.code;
    EXPECT_EQ(text, c.text) << c.code;
  }
}

TEST(CommDrvPortTest, ChecksWhetherAPortOpens) {
  test::TempFolder folder;
  test::PseudoTerminal line;
  ASSERT_TRUE(line.ok());
  ASSERT_TRUE(line.LinkAs(folder / "dev/COM3"));
  const CommDrvPort checker(folder.path());
  std::string error;

  EXPECT_FALSE(checker.CheckPort(0, error));
  EXPECT_EQ(error, "Invalid port number! Please use a com port number bigger than 0!");
  EXPECT_TRUE(checker.CheckPort(3, error));
  EXPECT_EQ(error, "");
  // The check lets the line go again.
  EXPECT_TRUE(checker.CheckPort(3, error));

  // While a second holder has the same line open, the check must fail with the text for an open
  // port. A number with no device behind it gives the text for no port.
  SerialDevice holder;
  ASSERT_EQ(holder.Open(folder / "dev/COM3", {}), SerialStatus::Ok);
  EXPECT_FALSE(checker.CheckPort(3, error));
  EXPECT_EQ(error, "Port already open!");
  EXPECT_FALSE(checker.CheckPort(77, error));
  EXPECT_EQ(error, "No port available!");
}

}  // namespace
}  // namespace inkbridge
