/*
 * Builds SystemProfile records: Unknown sets only the system name, and Named starts from that and
 * adds the timer, the status file and the five loop log lines.
 */
#include "app/SystemProfile.h"

namespace inkbridge {

SystemProfile SystemProfile::Named(std::string_view system, unsigned timerId, std::string_view word,
                                   std::string_view statusFileName) {
  SystemProfile p = Unknown(system);
  p.timerId = timerId;
  p.statusFileName = std::string(statusFileName);
  // With word "KBA" the infix is "KBA ", giving "Start LOOP KBA Getting data from the console"; an
  // empty word gives "Start LOOP Getting data from the console".
  const std::string infix = word.empty() ? "" : std::string(word) + " ";
  p.writePresetStart = "Start LOOP " + infix + "Writing preset file data to the console";
  p.writeUpdateStart = "Start LOOP " + infix + "Writing update file data to the console";
  p.writeStop = "Stop LOOP " + infix + "Writing preset file data to the console";
  p.readStart = "Start LOOP " + infix + "Getting data from the console";
  p.readStop = "Stop LOOP " + infix + "Getting data from the console";
  return p;
}

SystemProfile SystemProfile::Unknown(std::string_view system) {
  SystemProfile p;
  p.system = std::string(system);
  return p;
}

}  // namespace inkbridge
