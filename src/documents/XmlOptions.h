#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "documents/XmlEntityTable.h"

namespace inkbridge {

enum class XmlParseError {
  None = 0,
  AloneNotClosed = 1,
  NotClosed = 2,
  NotNested = 3,
  AttributeNoValue = 4,
  TooDeep = 5,
  TooManyElements = 6,
};

// How markup is parsed, and the record of the first parse error. One default instance serves the
// whole program; its error fields are written only while errorOccurred is false.
struct XmlParseOptions {
  bool trimValues = false;
  bool decodeEntities = true;
  const XmlEntityTable* entityTable = &XmlEntityTable::Default();
  char escapeChar = '\\';  // '\0' turns escaping off
  bool forceParse = false;
  // Bounds on what one text may build. The parser descends one call per level and every element
  // is a node in memory, so a file nested or repeated without end (a broken export, or one made to
  // hurt) must end as a parse error, not as an exhausted stack or memory. Real ink-key jobs and
  // the suite's settings are a few levels deep and a few thousand elements large.
  std::size_t maxDepth = 256;
  std::size_t maxElements = 200000;

  bool errorOccurred = false;
  std::optional<std::size_t> errorPosition;
  XmlParseError errorCode = XmlParseError::None;
  std::string errorText;

  // The instance every reader of the bridge passes.
  static XmlParseOptions& Default();
  // Forget the recorded error so that the next failure is recorded again.
  void ResetError();
};

// How a tree is printed. indentLevel is raised and lowered while the tree is walked.
struct XmlWriteOptions {
  bool newline = true;
  bool escapeValues = true;
  char quoteChar = '"';
  const XmlEntityTable* entityTable = &XmlEntityTable::Default();
  int indentLevel = 0;

  // The instance every writer of the bridge passes.
  static XmlWriteOptions& Default();
};

}  // namespace inkbridge
