/*
 * Holds the built-in table of texts, keyed by name. It covers button and label captions, numbered
 * operator messages, help texts for settings and the serial library's error texts. All returns the
 * whole table in its written order. Find looks up one key. Both return views into a constexpr
 * array of literals, so the texts stay valid for the program's lifetime without being copied.
 */
#include "i18n/DefaultTexts.h"

#include "platform/CaselessCompare.h"

namespace inkbridge {

namespace {

// The texts are kept exactly as the suite's operators know them, wording and spelling included.
constexpr LanguageText kTexts[] = {
    // Buttons.
    {"BT_ACCEPT", "Save"},
    {"BT_HIDE", "Minimize"},
    {"BT_BROWSE", "Browse"},
    {"BT_SETTINGS", "Setting"},
    {"BT_QUIT", "Quit"},
    {"BT_OK", "Ok"},
    {"BT_CANCEL", "Cancel"},
    // Labels.
    {"ST_COM", "COM Port"},
    {"ST_REFRESH", "Refresh in"},
    {"ST_SECONDS", "Seconds"},
    {"ST_LANGUAGE", "Language"},
    {"ST_SETTINGS", "Settings"},
    {"ST_SEND", "Send File"},
    {"ST_RECEIVE", "Receive File"},
    {"ST_SYSTEM", "System"},
    {"ST_TITLE_LOOP", "Loop"},
    {"ST_COM_LOOP", "COM Port"},
    {"ST_COM_LOOP2", "COM Port CNS"},
    {"ST_PRESET_LOOP", "ColvaneJobXML Preset"},
    {"ST_SEND_LOOP", "ColvaneJobXML IN"},
    {"ST_RECEIVE_LOOP", "ColvaneJobXML OUT"},
    {"ST_SENDSCAN_LOOP", "XMLDensityFile"},
    {"ST_RECEIVESCAN_LOOP", "XMLDensityFileTMP"},
    {"ST_COMMAND_LOOP", "Exchange Command"},
    {"ST_KEYS_LOOP", "Key Status"},
    {"ST_SYNCHRONIZE", "Synchronize"},
    // Messages; the callers fill %s and %d.
    {"MSG_1", "Wait...! Communication is initializing!"},
    {"MSG_2", "Select a directory:"},
    {"MSG_3", "No template file!"},
    {"MSG_4", "Could not create the file!"},
    {"MSG_5", "No send command file!"},
    {"MSG_6", "Failed to load the send command file!"},
    {"MSG_7", "Console startup!"},
    {"MSG_8", "Starting communication with the console!"},
    {"MSG_9", "Writing data to the console!"},
    {"MSG_10", "Getting data from the console!"},
    {"MSG_11", "Unknown command!"},
    {"MSG_12", "Ready for console communication"},
    {"MSG_13", "Serial port %s not available. Choose one of this serial ports:"},
    {"MSG_14", "Select available serial port!"},
    {"MSG_15", "Select system"},
    {"MSG_16", "Unknown SYSTEM!"},
    {"MSG_17", "Incorrect Key numbers!"},
    {"MSG_18", "No Source file!"},
    {"MSG_19", "File too old."},
    {"MSG_20", "File could not be opened."},
    {"MSG_21", "File could not be readed."},
    {"MSG_22", "Invalid configuration data!"},
    {"MSG_25", "Writing problem. The process stop at unit %d."},
    {"MSG_26", "Communication failure to console!"},
    {"MSG_27", "Attention: mismatch in the number of ink units.//Check the xml file//"},
    {"MSG_28",
     "ATTENTION//Missing ink key values for all units!// // At the press console, store the job to "
     "the Job Card."},
    {"MSG_29",
     "ATTENTION//Intellitrax software has to run!// // Please press first 'Calibration' button and "
     "then use 'mouse right click' to scan a sheet."},
    {"MSG_30", "Press connection is busy!"},
    {"MSG_31",
     "Attention://Number of units, including varnish unit, do not match.//Current "
     "configuration://Units = %d//Varnish units = %s.//"},
    {"MSG_32", ""},
    // Help texts shown beside the settings.
    {"INI_LANG", "//Language selector"},
    {"INI_SYSTEM", "//System selector"},
    {"INI_DIR_PRESET", "//points to the ink preset export path from Loop"},
    {"INI_DIR_SP", "//application will save inkkeys.xml here when a new scan.xml file arrives"},
    {"INI_DIR_RP", "//Loop exports newinkkeys.xml here when pressing SEND"},
    {"INI_DIR_SS",
     "//after reading scan.xml, the xml will be moved to this folder//which is the input folder "
     "for Loop"},
    {"INI_DIR_RS", "//points to the folder where CVConvert places the scan.xml file"},
    {"INI_DIR_COMMAND", "//points to the folder where Loop send the status file"},
    {"INI_DIR_KEYS", "//points to the folder where Loop save the actual keys status"},
    {"INI_PERFECTOR", "//Perfector setup. Set last unit before perfector"},
    {"INI_COM", "//COM port"},
    {"INI_COM2", "//COM Port 2"},
    {"INI_UNITS", "//number of units"},
    {"INI_INKS", "//number of inks"},
    {"INI_MAX_RANGE", "//the maximum ink value accepted on machine"},
    {"INI_PRESET_ACTIVE", "//set preset active//0 - inactive//1 - active"},
    {"INI_MACHINE_ID", "//Console ID, set on the machine configuration"},
    {"INI_UNIT_IDS",
     "//unit IDs set on the machine "
     "configuration//unit1_ID,unit2_ID,unit3_ID,unit4_ID,unit5_ID,unit6_ID"},
    {"INI_REVERSE_INKKEYS_FRONT",
     "//set reverse ink keys front active//0 - inactive (1..24)//1 - active(24..1)"},
    {"INI_REVERSE_INKKEYS_BACK",
     "//set reverse ink keys back active//0 - inactive (1..24)//1 - active(24..1)"},
    {"INI_KBA_DRIVERNAME", "//Name of the ArcNet device"},
    {"INI_KBA_NODEID", "//ID of the ArcNet device"},
    {"INI_KBA_CONSOLE_TYPE", "//KBA Console Type//0 - Densitronic//1 - Colortronic - GMI Link"},
    {"INI_KBA_MACHINE_NODEID", "//ID of the ArcNet Machine device"},
    {"INI_KBA_IP_ADDRESS", "//IP address of the machine (x.x.x.x)"},
    {"INI_KBA_IP_PORT", "//IP port of the machine"},
    {"INI_SEND_PRESET_DATA", "//record preset data//0 - no send data//1 - send data"},
    {"INI_CONSOLE_TYPE",
     "//Type of WEB console//0 - system 90 (serial connection)//1 - system 95 (arcnet connection)"},
    {"INI_UNITS_NODEIDS",
     "//Set the ArcNet Node IDs for each Upper and Lower unit on System-95 "
     "console//"
     "unit1_Upper_nodeID,unit2_Upper_nodeID,unitX__Upper_nodeID,...,unit1_Lower_nodeID,unit2_Lower_"
     "nodeID,unitX_Lower_nodeID"},
    {"INI_KEEPALIVE_TIMER",
     "//Keep alive package sent to ArcNet nodes in seconds. Default value = 300"},
    {"INI_OVENDOOR_STATUS",
     "//set oven door status//0 - None//1 - assist open/close from software//2 - show dialog for "
     "open/close oven door//3 - (1 + 2)"},
    {"INI_DIR_SYNCHRONIZE", "//points to the folder where is received Synchronize.xml file"},
    {"INI_CONSOLE_TYPE_WIN", "//Type of MAN console//0 - system RCI//1 - system WINDOWS"},
    {"INI_KOMORI_TYPE", "//Type of Komori console"},
    {"INI_PQC_TYPE", "//PQC Type (3 or 4)"},
    {"INI_HANDSHAKE", "//Open serial port//0 - without handshake//1 - with handshake"},
    // Error numbers of the serial library.
    {"MSG_p1", "No COM port available"},
    {"MSG_p2", "COM port not open"},
    {"MSG_p3", "COM port already open"},
    {"MSG_p4", "COM port invalid"},
    {"MSG_p5", "Memory allocation error"},
    {"MSG_p6", "Invalid Driver"},
    {"MSG_p7", "Unknown Error"},
    {"MSG_p8", "VxD or Kernel driver is not loaded"},
    {"MSG_p9", "Out of resources"},
    {"MSG_p10", "Invalid character length"},
    {"MSG_p11", "Invalid parity"},
    {"MSG_p12", "Invalid stopbits"},
    {"MSG_p13", "No data available"},
    {"MSG_p14", "Buffer full"},
    {"MSG_p15", "Invalid baud rate"},
    {"MSG_p16", "Error by reading from and/or writing to serial port"},
    {"MSG_p17", "File I/O error"},
    {"MSG_p18", "Xfer protocol sequence error"},
    {"MSG_p19", "Operation is active"},
    {"MSG_p20", "Operation cancelled"},
    {"MSG_p21", "Out of memory"},
    {"MSG_p22", "No carrier detect"},
    {"MSG_p23", "Error initializing modem"},
    {"MSG_p24", "Modem string too long"},
    {"MSG_p25", "Modem dial failed"},
    {"MSG_p26", "No response from modem"},
    {"MSG_p27", "No dial tone"},
    {"MSG_p28", "Line busy"},
    {"MSG_p29", "Error, hanging up the modem"},
    {"MSG_p30", "Modem send command error"},
    {"MSG_p31", "Syntax error"},
    {"MSG_p32", "No strings were set"},
    {"MSG_p33", "No matching strings"},
    {"MSG_p34", "Event already active"},
    {"MSG_p35", "Event timeout"},
    {"MSG_p36", "Event thread error"},
    {"MSG_p37", "Event not active"},
    {"MSG_p38", "Not supported"},
};

}  // namespace

// The span covers every entry in table order, so a caller can write out or list the complete set
// of defaults.
std::span<const LanguageText> DefaultTexts::All() {
  return kTexts;
}

// Returns the text of the first entry whose key matches without case, so "msg_30" and "MSG_30"
// both find the busy message. An unknown key gives nullopt. An entry that exists returns its text
// as written, even when that text is empty, so callers can tell a missing key from an empty one.
std::optional<std::string_view> DefaultTexts::Find(std::string_view key) {
  // This is a linear scan over the whole table on each call. Since keys are compared without case,
  // two keys that differ only in case would shadow one another, and the earlier one would win.
  for (const auto& entry : kTexts) {
    if (CaselessCompare::Equal(entry.key, key)) return entry.text;
  }
  // No entry matched, so the caller chooses its own fallback.
  return std::nullopt;
}

}  // namespace inkbridge
