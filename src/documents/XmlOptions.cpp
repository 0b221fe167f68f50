/*
 * Holds the program-wide parse and write option instances, each built on its first use, and clears
 * a recorded parse error.
 */
#include "documents/XmlOptions.h"

namespace inkbridge {

XmlParseOptions& XmlParseOptions::Default() {
  static XmlParseOptions options;
  return options;
}

void XmlParseOptions::ResetError() {
  errorOccurred = false;
  errorPosition.reset();
  errorCode = XmlParseError::None;
  errorText.clear();
}

XmlWriteOptions& XmlWriteOptions::Default() {
  static XmlWriteOptions options;
  return options;
}

}  // namespace inkbridge
